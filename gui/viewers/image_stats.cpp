#include "viewers/image_stats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>

#include <algorithm>
#include <chrono>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "shell/dialogs.h"
#include "shell/header_access.h"
#include "viewers/image_data.h"
#include "viewers/image_header.h"

std::function<void(ReadStats&)> readStatsImageHook;
int readStatsRuns = 0;

StatsRange statsRange(std::int64_t imageCount, std::int64_t sections, int volume) {
    StatsRange r;
    if (volume <= 0) {
        r.first = 0;
        r.end = imageCount;
    } else {
        r.first = (volume - 1) * sections;
        r.end = volume * sections;
    }
    const std::int64_t n = r.end - r.first;
    int k = 0;
    for (std::int64_t m = n; m >= 10; m /= 10) ++k;
    for (int i = 3; i < k; ++i) r.step *= 10;
    return r;
}

bool statsWarningNeeded(std::int64_t imageCount, std::int64_t rangeImages, std::int64_t bytesPerImage) {
    if (imageCount > 4096) return true;
    return bytesPerImage > 0 && rangeImages > 1073741824 / bytesPerImage;
}

namespace {

bool readFully(int fd, unsigned char* out, std::int64_t n, std::int64_t offset) {
    std::int64_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, out + done, static_cast<std::size_t>(n - done), offset + done);
        if (got <= 0) return false;
        done += got;
    }
    return true;
}

// The passes work on sixteen values at a time, in vectors the compiler maps onto the machine's
// registers; the sums are kept in double precision, in independent lanes. The extremes are kept in
// vectors of eight: the comparisons and selections of wider ones the compiler splits value by
// value on a machine without 512-bit registers, which made the pass several times slower.
using Float8 = float __attribute__((vector_size(32)));
using Int8 = std::int32_t __attribute__((vector_size(32)));
using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));
struct RealQuarters {
    using V = Float4;
};
struct IntegerQuarters {
    using V = Int4;
};

// Adds the four values at p less c to the lanes of sum, and their squares to the lanes of squares.
template <typename Quarters>
[[gnu::always_inline]] inline void addShifted(Double4& sum, Double4& squares, const unsigned char* p, const Double4& c) {
    typename Quarters::V x;
    std::memcpy(&x, p, sizeof x);
    const Double4 d = __builtin_convertvector(x, Double4) - c;
    sum += d;
    squares += d * d;
}
// Adds the squared deviations from mean of the four values at p to the lanes of sum.
template <typename Quarters>
[[gnu::always_inline]] inline void addSquares(Double4& sum, const unsigned char* p, const Double4& mean) {
    typename Quarters::V x;
    std::memcpy(&x, p, sizeof x);
    const Double4 d = __builtin_convertvector(x, Double4) - mean;
    sum += d * d;
}

struct RealLanes {
    using T = float;
    using V = Float8;
    using H = RealQuarters;
};
struct IntegerLanes {
    using T = std::int32_t;
    using V = Int8;
    using H = IntegerQuarters;
};

// The moments of one image in one pass.
struct ImageMoments {
    double first = 0;    // the image's first value, the shift of the two sums
    double shifted = 0;  // the sum of (v - first)
    double squares = 0;  // the sum of (v - first)^2
    bool finite = true;  // false: the image holds a NaN or an infinity, and nothing was taken in
};

// Lowers the minimum and raises the maximum by the n values at b (native numbers), and gives their
// sums about the first value. Real values are watched for NaN and infinities on the way: an image
// holding one leaves the extremes as they were and comes back marked, for the slower pass over its
// finite values alone.
template <typename Lanes>
[[gnu::always_inline]] inline ImageMoments momentsOf(const unsigned char* b, std::int64_t n, double& minimum,
                                                     double& maximum) {
    using T = typename Lanes::T;
    using V = typename Lanes::V;
    using H = typename Lanes::H;
    constexpr std::int64_t L = 16;
    constexpr int W = 8;   // the lanes of an extremes vector
    T first;
    std::memcpy(&first, b, sizeof first);
    const Double4 c = Double4{} + static_cast<double>(first);
    V lo0 = V{} + first;
    V hi0 = lo0, lo1 = lo0, hi1 = lo0, lo2 = lo0, hi2 = lo0, lo3 = lo0, hi3 = lo0;
    Double4 s0{}, s1{}, s2{}, s3{}, q0{}, q1{}, q2{}, q3{};
    constexpr bool real = std::is_floating_point_v<T>;
    // x - x is 0 for a finite value and NaN for NaN and the infinities.
    [[maybe_unused]] Int8 finite = Int8{} - 1;
    std::int64_t i = 0;
    // Two steps of sixteen at a time: the chains of minima, maxima and sums stay independent.
    for (; i + 2 * L <= n; i += 2 * L) {
        const unsigned char* p = b + i * sizeof(T);
        V x0, x1, x2, x3;
        std::memcpy(&x0, p, sizeof x0);
        std::memcpy(&x1, p + W * sizeof(T), sizeof x1);
        std::memcpy(&x2, p + 2 * W * sizeof(T), sizeof x2);
        std::memcpy(&x3, p + 3 * W * sizeof(T), sizeof x3);
        if constexpr (real)
            finite &= (((x0 - x0) == V{}) & ((x1 - x1) == V{})) & (((x2 - x2) == V{}) & ((x3 - x3) == V{}));
        lo0 = x0 < lo0 ? x0 : lo0;
        hi0 = x0 > hi0 ? x0 : hi0;
        lo1 = x1 < lo1 ? x1 : lo1;
        hi1 = x1 > hi1 ? x1 : hi1;
        lo2 = x2 < lo2 ? x2 : lo2;
        hi2 = x2 > hi2 ? x2 : hi2;
        lo3 = x3 < lo3 ? x3 : lo3;
        hi3 = x3 > hi3 ? x3 : hi3;
        addShifted<H>(s0, q0, p, c);
        addShifted<H>(s1, q1, p + 4 * sizeof(T), c);
        addShifted<H>(s2, q2, p + 8 * sizeof(T), c);
        addShifted<H>(s3, q3, p + 12 * sizeof(T), c);
        addShifted<H>(s0, q0, p + 16 * sizeof(T), c);
        addShifted<H>(s1, q1, p + 20 * sizeof(T), c);
        addShifted<H>(s2, q2, p + 24 * sizeof(T), c);
        addShifted<H>(s3, q3, p + 28 * sizeof(T), c);
    }
    lo0 = lo1 < lo0 ? lo1 : lo0;
    lo2 = lo3 < lo2 ? lo3 : lo2;
    const V lo = lo2 < lo0 ? lo2 : lo0;
    hi0 = hi1 > hi0 ? hi1 : hi0;
    hi2 = hi3 > hi2 ? hi3 : hi2;
    const V hi = hi2 > hi0 ? hi2 : hi0;
    T tailLo = first, tailHi = first;
    ImageMoments m;
    m.first = static_cast<double>(first);
    [[maybe_unused]] bool tailFinite = true;
    for (; i < n; ++i) {
        T x;
        std::memcpy(&x, b + i * sizeof(T), sizeof x);
        if constexpr (real) tailFinite = tailFinite && std::isfinite(x);
        tailLo = x < tailLo ? x : tailLo;
        tailHi = x > tailHi ? x : tailHi;
        const double d = static_cast<double>(x) - m.first;
        m.shifted += d;
        m.squares += d * d;
    }
    if constexpr (real) {
        bool all = tailFinite && std::isfinite(first);
        for (int j = 0; j < W; ++j) all = all && finite[j] != 0;
        if (!all) {
            m.finite = false;
            return m;
        }
    }
    const Double4 s = (s0 + s1) + (s2 + s3);
    const Double4 q = (q0 + q1) + (q2 + q3);
    for (int j = 0; j < W; ++j) {
        if (static_cast<double>(lo[j]) < minimum) minimum = static_cast<double>(lo[j]);
        if (static_cast<double>(hi[j]) > maximum) maximum = static_cast<double>(hi[j]);
    }
    for (int j = 0; j < 4; ++j) {
        m.shifted += s[j];
        m.squares += q[j];
    }
    if (static_cast<double>(tailLo) < minimum) minimum = static_cast<double>(tailLo);
    if (static_cast<double>(tailHi) > maximum) maximum = static_cast<double>(tailHi);
    return m;
}

// The sum of the squared deviations from m of the n values at b (native numbers).
template <typename Lanes>
[[gnu::always_inline]] inline double squaredDeviationsOf(const unsigned char* b, std::int64_t n, double m) {
    using T = typename Lanes::T;
    using H = typename Lanes::H;
    constexpr std::int64_t L = 16;
    Double4 s0{}, s1{}, s2{}, s3{}, s4{}, s5{}, s6{}, s7{};
    const Double4 mean = Double4{} + m;
    std::int64_t i = 0;
    for (; i + 2 * L <= n; i += 2 * L) {
        const unsigned char* p = b + i * sizeof(T);
        addSquares<H>(s0, p, mean);
        addSquares<H>(s1, p + 4 * sizeof(T), mean);
        addSquares<H>(s2, p + 8 * sizeof(T), mean);
        addSquares<H>(s3, p + 12 * sizeof(T), mean);
        addSquares<H>(s4, p + 16 * sizeof(T), mean);
        addSquares<H>(s5, p + 20 * sizeof(T), mean);
        addSquares<H>(s6, p + 24 * sizeof(T), mean);
        addSquares<H>(s7, p + 28 * sizeof(T), mean);
    }
    double total = 0;
    for (; i < n; ++i) {
        T x;
        std::memcpy(&x, b + i * sizeof(T), sizeof x);
        const double d = static_cast<double>(x) - m;
        total += d * d;
    }
    const Double4 s = ((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7));
    for (int j = 0; j < 4; ++j) total += s[j];
    return total;
}

// The spread of the finite values among the n single-precision values at b, for the images that
// hold NaN or infinities: their count, their mean and their mean squared deviation from it, in two
// passes; the extremes are lowered and raised by the finite values only.
struct FiniteSpread {
    std::int64_t count = 0;
    double mean = 0;
    double variance = 0;
};
FiniteSpread finiteSpread(const unsigned char* b, std::int64_t n, double& minimum, double& maximum) {
    FiniteSpread f;
    double sum = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        float x;
        std::memcpy(&x, b + i * sizeof x, sizeof x);
        if (!std::isfinite(x)) continue;
        const double d = x;
        minimum = d < minimum ? d : minimum;
        maximum = d > maximum ? d : maximum;
        sum += d;
        ++f.count;
    }
    if (f.count == 0) return f;
    f.mean = sum / static_cast<double>(f.count);
    double squares = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        float x;
        std::memcpy(&x, b + i * sizeof x, sizeof x);
        if (!std::isfinite(x)) continue;
        const double d = static_cast<double>(x) - f.mean;
        squares += d * d;
    }
    f.variance = squares / static_cast<double>(f.count);
    return f;
}

// The passes proper, built for the wider vector units too where the processor has them.
[[gnu::target_clones("avx512f", "avx2", "default")]] ImageMoments realMoments(const unsigned char* b, std::int64_t n,
                                                                   double& minimum, double& maximum) {
    return momentsOf<RealLanes>(b, n, minimum, maximum);
}
[[gnu::target_clones("avx512f", "avx2", "default")]] ImageMoments integerMoments(const unsigned char* b, std::int64_t n,
                                                                      double& minimum, double& maximum) {
    return momentsOf<IntegerLanes>(b, n, minimum, maximum);
}
[[gnu::target_clones("avx512f", "avx2", "default")]] double realDeviations(const unsigned char* b, std::int64_t n, double m) {
    return squaredDeviationsOf<RealLanes>(b, n, m);
}
[[gnu::target_clones("avx512f", "avx2", "default")]] double integerDeviations(const unsigned char* b, std::int64_t n,
                                                                   double m) {
    return squaredDeviationsOf<IntegerLanes>(b, n, m);
}

// The computations under way (nested when a second display starts one from the event checks of
// the first).
std::vector<ReadStats*>& runningStats() {
    static std::vector<ReadStats*> running;
    return running;
}

}  // namespace

std::string nonFiniteMessage(std::int64_t count) {
    if (count <= 0) return "";
    return std::to_string(count) + (count == 1 ? " value is" : " values are") +
           " not a finite number (NaN or infinite) and left out of the global statistics";
}

void ReadStats::abandon(const ReadHeader* h) {
    if (h == nullptr) return;
    for (ReadStats* s : runningStats())
        if (s->header.get() == h) s->cancelled.store(true);
}

bool ReadStats::running() { return !runningStats().empty(); }

ReadStats::ReadStats(std::shared_ptr<ReadHeader> h, int volume, bool warnLargeFiles) : header(std::move(h)) {
    ++readStatsRuns;
    cancelled.store(false);
    if (header == nullptr || header->file == nullptr) return;
    range = statsRange(header->file->imageCount, header->file->sections, volume);
    runningStats().push_back(this);
    compute(warnLargeFiles);
    std::erase(runningStats(), this);
    closeWarning();
    Fl::remove_timeout(warnMessage, this);
    if (cancelled.load() || !done) {
        const std::int64_t nonFinite = stats.nonFinite;
        stats = imStats{};
        if (!cancelled.load()) stats.nonFinite = nonFinite;
    }
}

ReadStats::~ReadStats() {
    Fl::remove_timeout(warnMessage, this);
    closeWarning();
}

void ReadStats::compute(bool warnLargeFiles) {
    imFile& file = *header->file;
    const int fd = InputFile(file.imageFileName).release();   // a regular file only, never waited on
    if (fd < 0) return;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const ElementKind kind = elementKind(file.type);
    const std::int64_t pixels = static_cast<std::int64_t>(file.width) * file.height;
    const std::int64_t N = range.end - range.first;
    if (kind == ElementKind::Unsupported || pixels < 1 || file.bytesPerImage != imageBytes(file.width, file.height, elementSize(file.type))) return;
    if (N < 1 || range.first < 0) return;  // an empty range: nothing to report
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !imagesWithinFile(0, range.end, file.bytesPerImage, st.st_size)) {
        // A data file shorter than its header promises is named as every viewer names it, once
        // for the damage: the gallery that read the pair before told of it already.
        const PairHolding holding = pairHolding(file);
        if (!holding.whole()) namePairShortfall(file, holding);
        else dialogs().alert("Too small file: " + file.imageFileName);
        return;
    }
    if (warnLargeFiles && statsWarningNeeded(file.imageCount, N, file.bytesPerImage)) {
        Fl::remove_timeout(warnMessage, this);
        Fl::add_timeout(0.0, warnMessage, this);
    }
    HeaderAccess records(file.headerFileName);
    // Consecutive images are read a block of a quarter megabyte at a time (at least one image):
    // few calls, and a block that stays in the processor's cache for the pass over it.
    constexpr std::int64_t kBlockBytes = 1 << 18;
    const std::int64_t blockImages =
        range.step == 1 ? std::max<std::int64_t>(1, std::min(N, kBlockBytes / file.bytesPerImage)) : 1;
    const bool integer = isIntegerKind(kind);
    const bool native = kind == ElementKind::Real || kind == ElementKind::Long;
    // The block starts on a page boundary: the kernel's copy into the buffer runs at full speed
    // there, and several times slower into a destination a few bytes past a page start.
    struct PageFree {
        void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t(4096)); }
    };
    std::unique_ptr<unsigned char[], PageFree> buffer;
    std::vector<float> values;
    std::vector<std::int32_t> integers;
    try {
        buffer.reset(static_cast<unsigned char*>(
            ::operator new[](static_cast<std::size_t>(blockImages * file.bytesPerImage), std::align_val_t(4096))));
        if (integer) {
            integers.resize(static_cast<std::size_t>(pixels));
        } else {
            values.resize(static_cast<std::size_t>(pixels));
        }
    } catch (const std::exception&) {
        return;
    }
    std::int64_t blockFirst = 0, blockCount = 0;
    // The number formats of the records of the images visited next, read a run of records at a time.
    constexpr std::int64_t kOrderRun = 256;
    std::vector<std::optional<WordOrder>> orders;
    std::int64_t ordersFirst = 0;  // the record of orders[0]
    std::optional<WordOrder> firstOrder;
    if (records.isOpen()) firstOrder = records.order(1);
    const auto recordOrder = [&](std::int64_t k) {
        if (orders.empty() || k < ordersFirst || k >= ordersFirst + static_cast<std::int64_t>(orders.size())) {
            orders = records.orders(k, kOrderRun);
            ordersFirst = k;
        }
        const std::optional<WordOrder> o = orders[static_cast<std::size_t>(k - ordersFirst)];
        return o ? o : firstOrder;  // a location without its record follows record 1
    };
    // The window's events are looked at every few milliseconds, and at the first image.
    auto lastCheck = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    // The values of image i as native numbers (REAL and the moduli of COMP as single-precision
    // numbers, the integer types as 32-bit integers), or null when the pass must stop.
    const auto load = [&](std::int64_t i) -> const unsigned char* {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastCheck >= std::chrono::milliseconds(10)) {
            Fl::check();
            lastCheck = now;
        }
        if (readStatsImageHook) readStatsImageHook(*this);
        if (cancelled.load()) return nullptr;
        if (blockCount == 0 || i < blockFirst || i >= blockFirst + blockCount) {
            const std::int64_t count = std::min(blockImages, range.end - i);
            if (!readFully(fd, buffer.get(), count * file.bytesPerImage, i * file.bytesPerImage)) return nullptr;
            blockFirst = i;
            blockCount = count;
        }
        const unsigned char* bytes = buffer.get() + (i - blockFirst) * file.bytesPerImage;
        const std::optional<WordOrder> order = records.isOpen() ? recordOrder(i + 1) : std::nullopt;
        if (order == WordOrder::Vax) return nullptr;
        const bool reversed = order == WordOrder::Reversed;
        if (native && !reversed) return bytes;
        if (integer) {
            decodeIntegers(bytes, pixels, kind, reversed, integers.data());
            return reinterpret_cast<const unsigned char*>(integers.data());
        }
        decodeReals(bytes, pixels, kind, reversed, values.data());
        return reinterpret_cast<const unsigned char*>(values.data());
    };
    // One read of every visited image: while it is in the cache, its extremes and its sums about its
    // first value, which give its mean and its mean squared deviation from that mean. Only where the
    // first value lies far from the mean, so that the difference of the two sums would lose digits,
    // a second pass over the image in the cache sums the squared deviations from the mean itself.
    // An image holding NaN or infinities is taken again over its finite values alone. The spread
    // about the global mean m follows exactly, image by image, each weighted by its count of finite
    // values: the mean of (v - m)^2 over an image is its own variance plus (its mean - m)^2.
    double minimum = DBL_MAX, maximum = -DBL_MAX;
    struct ImageSpread {
        double count, mean, variance;
    };
    std::vector<ImageSpread> spreads;
    const std::int64_t toVisit = (N + range.step - 1) / range.step;
    spreads.reserve(static_cast<std::size_t>(toVisit));
    std::int64_t images = 0, nonFinite = 0;
    double finiteValues = 0, weightedMeans = 0;
    const double n = static_cast<double>(pixels);
    for (std::int64_t i = range.first; i < range.end; i += range.step) {
        const unsigned char* v = load(i);
        if (v == nullptr) return;
        const ImageMoments moments = integer ? integerMoments(v, pixels, minimum, maximum) : realMoments(v, pixels, minimum, maximum);
        ImageSpread spread{n, 0, 0};
        if (moments.finite) {
            const double offset = moments.shifted / n;
            spread.mean = moments.first + offset;
            spread.variance = moments.squares / n - offset * offset;
            if (moments.squares == 0) {
                spread.variance = 0;  // every value equals the first
            } else if (!(spread.variance > 0) || offset * offset > 1e4 * spread.variance) {
                const double squares = integer ? integerDeviations(v, pixels, spread.mean) : realDeviations(v, pixels, spread.mean);
                spread.variance = squares / n;
            }
        } else {
            const FiniteSpread f = finiteSpread(v, pixels, minimum, maximum);
            nonFinite += pixels - f.count;
            spread = {static_cast<double>(f.count), f.mean, f.variance};
        }
        if (spread.count > 0) {
            spreads.push_back(spread);
            finiteValues += spread.count;
            weightedMeans += spread.count * spread.mean;
        }
        ++images;
        visited = images;
    }
    stats.nonFinite = nonFinite;
    if (finiteValues == 0) {
        // Nothing to take the extremes of: no result, rather than a minimum above the maximum.
        dialogs().alert("No finite value in file: " + file.imageFileName);
        return;
    }
    const double m = weightedMeans / finiteValues;
    double varianceSum = 0;
    for (const ImageSpread& k : spreads) {
        const double d = k.mean - m;
        varianceSum += k.count * (k.variance + d * d);
    }
    const double s = std::sqrt(varianceSum / finiteValues);
    stats.minimum = minimum;
    stats.maximum = maximum;
    stats.lower3Sigma = m - 3 * s;
    stats.upper3Sigma = m + 3 * s;
    stats.lower4Sigma = m - 4 * s;
    stats.upper4Sigma = m + 4 * s;
    file.densMin = minimum;
    file.densMax = maximum;
    done = true;
}

void ReadStats::closeWarning() {
    if (warningWindow == nullptr) return;
    warningWindow->hide();
    Fl::delete_widget(warningWindow);
    warningWindow = nullptr;
}

namespace {

// The warning keeps Escape to itself: it cancels, as Cancel does, and never goes on to the window
// below the pointer (the main window would ask whether to quit the program).
class StatsWarningWindow : public Fl_Window {
public:
    StatsWarningWindow(int w, int h, ReadStats* stats) : Fl_Window(w, h), stats_(stats) {}
    int handle(int event) override {
        if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_key() == FL_Escape) {
            ReadStats::cancel_cb(this, stats_);
            return 1;
        }
        return Fl_Window::handle(event);
    }

private:
    ReadStats* stats_;
};

}  // namespace

void ReadStats::warnMessage(void* data) {
    auto* self = static_cast<ReadStats*>(data);
    if (self->warningWindow != nullptr) return;
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    auto* w = new StatsWarningWindow(600, 200, self);
    w->callback(ok_cb, self);   // closed by the window manager: the pass goes on, as before
    auto* text = new Fl_Box(0, 0, 600, 150,
                            "The image file you are working on is very large.\n\n"
                            "The calculation of the global image statistics may take some time.\n\n"
                            "Click \"OK\" to proceed and get the global statistics values.\n"
                            "Click \"Cancel\" to cancel the calculations and use the local (single image) statistics "
                            "values.\n\n"
                            "Anyway, once the calculation has completed, this window will be closed automatically.\n");
    text->align(FL_ALIGN_INSIDE);
    auto* cancel = new Fl_Button(235, 160, 60, 25, "Cancel");
    cancel->callback(cancel_cb, self);
    auto* ok = new Fl_Return_Button(305, 160, 60, 25, "OK");
    ok->callback(ok_cb, self);
    w->end();
    Fl_Group::current(current);
    self->warningWindow = w;
    w->show();
    w->set_non_modal();
}

void ReadStats::ok_cb(Fl_Widget*, void* data) { static_cast<ReadStats*>(data)->closeWarning(); }

void ReadStats::cancel_cb(Fl_Widget*, void* data) {
    auto* self = static_cast<ReadStats*>(data);
    self->cancelled.store(true, std::memory_order_seq_cst);
    self->closeWarning();
}
