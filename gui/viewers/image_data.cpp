#include "viewers/image_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <FL/Fl_RGB_Image.H>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <type_traits>

#include "shell/dialogs.h"
#include "shell/file_door.h"
#include "shell/utilities.h"
#include "shell/header_access.h"

unsigned char* iIcon = nullptr;
Fl_RGB_Image* iImage = nullptr;
double latestLocalMinimum = 0;
double latestLocalMaximum = 0;

ElementKind elementKind(const char* type) {
    if (std::memcmp(type, "PACK", 4) == 0) return ElementKind::Pack;
    if (std::memcmp(type, "INTG", 4) == 0) return ElementKind::Intg;
    if (std::memcmp(type, "LONG", 4) == 0) return ElementKind::Long;
    if (std::memcmp(type, "REAL", 4) == 0) return ElementKind::Real;
    if (std::memcmp(type, "COMP", 4) == 0) return ElementKind::Comp;
    return ElementKind::Unsupported;
}

bool isIntegerKind(ElementKind kind) {
    return kind == ElementKind::Pack || kind == ElementKind::Intg || kind == ElementKind::Long;
}

namespace {

std::uint32_t load32(const unsigned char* p, bool reversed) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return reversed ? reverseBytes32(w) : w;
}

}  // namespace

void decodeIntegers(const unsigned char* b, std::int64_t pixels, ElementKind kind, bool reversed, std::int32_t* out) {
    for (std::int64_t i = 0; i < pixels; ++i) {
        switch (kind) {
        case ElementKind::Pack:
            out[i] = b[i];
            break;
        case ElementKind::Intg: {
            std::uint16_t u;
            std::memcpy(&u, b + 2 * i, 2);
            out[i] = static_cast<std::int16_t>(reversed ? reverseBytes16(u) : u);
            break;
        }
        default:
            out[i] = static_cast<std::int32_t>(load32(b + 4 * i, reversed));
            break;
        }
    }
}

void decodeReals(const unsigned char* b, std::int64_t pixels, ElementKind kind, bool reversed, float* out) {
    for (std::int64_t i = 0; i < pixels; ++i) {
        if (kind == ElementKind::Comp) {
            const double re = std::bit_cast<float>(load32(b + 8 * i, reversed));
            const double im = std::bit_cast<float>(load32(b + 8 * i + 4, reversed));
            out[i] = static_cast<float>(std::sqrt(re * re + im * im));
        } else {
            out[i] = std::bit_cast<float>(load32(b + 4 * i, reversed));
        }
    }
}

bool locationReversed(const HeaderAccess& header, std::int64_t k, bool& vax) {
    vax = false;
    auto order = header.order(k);
    if (!order) order = header.order(1);
    if (!order) return false;
    vax = *order == WordOrder::Vax;
    return *order == WordOrder::Reversed;
}

namespace {

// Truncation toward zero into the 32-bit range (NaN gives 0).
std::int32_t truncToInt32(double x) {
    if (!(x == x)) return 0;
    if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(x);
}

// The byte of a grey level g (truncated; below 0 and NaN give 0, above 255 gives 255).
inline unsigned char greyByte(double g, bool inverse) {
    const int level = g >= 255.0 ? 255 : (g > 0.0 ? static_cast<int>(g) : 0);
    return static_cast<unsigned char>(inverse ? 255 - level : level);
}

// The passes below work on the values without a branch per value, in vectors the compiler maps
// onto the machine's registers, and are built for the wider vector units too where the processor
// has them.
using Float16 = float __attribute__((vector_size(64)));
using Int16 = std::int32_t __attribute__((vector_size(64)));
template <typename T>
struct Lanes;
template <>
struct Lanes<float> {
    using V = Float16;
};
template <>
struct Lanes<std::int32_t> {
    using V = Int16;
};

// Lane by lane a where the mask m is set, else b. Done on the bits: the compiler builds the
// conditional form `m ? a : b` of such vectors lane by lane out of scalar compares.
template <typename V>
[[gnu::always_inline]] inline void choose(const Int16& m, const V& a, V& b) {
    Int16 ai, bi;
    std::memcpy(&ai, &a, sizeof ai);
    std::memcpy(&bi, &b, sizeof bi);
    const Int16 r = (ai & m) | (bi & ~m);
    std::memcpy(&b, &r, sizeof r);
}

// The smallest and largest of the n values (n > 0). Of real values only the finite ones count
// (x - x is 0 for them, NaN for NaN and the infinities); with none, lo comes back above hi.
template <typename T>
[[gnu::always_inline]] inline void valueRangeOf(const T* v, std::int64_t n, T& lo, T& hi) {
    using V = typename Lanes<T>::V;
    constexpr std::int64_t L = sizeof(V) / sizeof(T);
    constexpr bool real = std::is_floating_point_v<T>;
    const T start = real ? std::numeric_limits<T>::infinity() : v[0];
    const V up = V{} + start, down = real ? V{} - start : up;
    V l0 = up, h0 = down, l1 = up, h1 = down;
    std::int64_t i = 0;
    for (; i + 2 * L <= n; i += 2 * L) {
        V x, y;
        std::memcpy(&x, v + i, sizeof x);
        std::memcpy(&y, v + i + L, sizeof y);
        if constexpr (real) {
            // The values that are not finite count as the start values, which change nothing.
            const Int16 fx = (x - x) == V{};
            const Int16 fy = (y - y) == V{};
            V xl = up, xh = down, yl = up, yh = down;
            choose(fx, x, xl);
            choose(fx, x, xh);
            choose(fy, y, yl);
            choose(fy, y, yh);
            choose(xl < l0, xl, l0);
            choose(xh > h0, xh, h0);
            choose(yl < l1, yl, l1);
            choose(yh > h1, yh, h1);
        } else {
            choose(x < l0, x, l0);
            choose(x > h0, x, h0);
            choose(y < l1, y, l1);
            choose(y > h1, y, h1);
        }
    }
    choose(l1 < l0, l1, l0);
    choose(h1 > h0, h1, h0);
    T a = l0[0], b = h0[0];
    for (std::int64_t j = 1; j < L; ++j) {
        a = l0[j] < a ? l0[j] : a;
        b = h0[j] > b ? h0[j] : b;
    }
    for (; i < n; ++i) {
        if constexpr (real) {
            if (!std::isfinite(v[i])) continue;
        }
        a = v[i] < a ? v[i] : a;
        b = v[i] > b ? v[i] : b;
    }
    lo = a;
    hi = b;
}

[[gnu::target_clones("avx512f", "avx2", "default")]] void valueRange(const float* v, std::int64_t n, float& lo,
                                                                     float& hi) {
    valueRangeOf(v, n, lo, hi);
}
[[gnu::target_clones("avx512f", "avx2", "default")]] void valueRange(const std::int32_t* v, std::int64_t n,
                                                                     std::int32_t& lo, std::int32_t& hi) {
    valueRangeOf(v, n, lo, hi);
}

// Every value into [lo, hi] (a NaN stays).
template <typename T>
[[gnu::always_inline]] inline void clipOf(T* v, std::int64_t n, T lo, T hi) {
    for (std::int64_t i = 0; i < n; ++i) {
        T x = v[i];
        x = x < lo ? lo : x;
        v[i] = x > hi ? hi : x;
    }
}

[[gnu::target_clones("avx512f", "avx2", "default")]] void clip(float* v, std::int64_t n, float lo, float hi) {
    clipOf(v, n, lo, hi);
}
[[gnu::target_clones("avx512f", "avx2", "default")]] void clip(std::int32_t* v, std::int64_t n, std::int32_t lo,
                                                               std::int32_t hi) {
    clipOf(v, n, lo, hi);
}

// The grey bytes of the n values: (v - lo) / r in single precision, times 255 in double, truncated
// into 0 ... 255 (NaN gives 0), inverted on request.
template <typename T>
[[gnu::always_inline]] inline void greyLevelsOf(const T* v, std::int64_t n, T lo, float r, bool inverse,
                                                unsigned char* out) {
    const int flip = inverse ? 255 : 0;
    for (std::int64_t p = 0; p < n; ++p) {
        float q;
        if constexpr (std::is_integral_v<T>) {
            q = static_cast<float>(static_cast<long long>(v[p]) - lo) / r;
        } else {
            q = (v[p] - lo) / r;
        }
        double g = 255.0 * static_cast<double>(q);
        g = g >= 255.0 ? 255.0 : g;
        g = g > 0.0 ? g : 0.0;
        out[p] = static_cast<unsigned char>(static_cast<int>(g) ^ flip);
    }
}

[[gnu::target_clones("avx512f", "avx2", "default")]] void greyLevels(const float* v, std::int64_t n, float lo,
                                                                     float r, bool inverse, unsigned char* out) {
    greyLevelsOf(v, n, lo, r, inverse, out);
}
[[gnu::target_clones("avx512f", "avx2", "default")]] void greyLevels(const std::int32_t* v, std::int64_t n,
                                                                     std::int32_t lo, float r, bool inverse,
                                                                     unsigned char* out) {
    greyLevelsOf(v, n, lo, r, inverse, out);
}

template <typename T>
GreyLimits scale(T* v, std::int64_t pixels, int images, const GreyMode& m, unsigned char* out) {
    constexpr bool integer = std::is_integral_v<T>;
    const std::int64_t total = pixels * images;
    const bool given = !(m.minimum == 0 && m.maximum == 0);
    const bool sigma = !given && m.sigmaContrast;
    T lo{}, hi{};
    if (given) {
        if constexpr (integer) {
            lo = truncToInt32(m.minimum);
            hi = truncToInt32(m.maximum);
        } else {
            lo = static_cast<float>(m.minimum);
            hi = static_cast<float>(m.maximum);
        }
    } else if (sigma) {
        // Over the finite values only: one NaN would otherwise take the whole image to one level.
        double sum = 0;
        std::int64_t finite = 0;
        for (std::int64_t i = 0; i < total; ++i) {
            const double x = static_cast<double>(v[i]);
            if (integer || std::isfinite(x)) {
                sum += x;
                ++finite;
            }
        }
        const double mean = finite > 0 ? sum / static_cast<double>(finite) : 0.0;
        double squares = 0;
        for (std::int64_t i = 0; i < total; ++i) {
            const double x = static_cast<double>(v[i]);
            if (!integer && !std::isfinite(x)) continue;
            const double d = x - mean;
            squares += d * d;
        }
        const double s = finite > 0 ? std::sqrt(squares / static_cast<double>(finite)) : 0.0;
        const float low = static_cast<float>(mean - m.sigmaFactor * s);
        const float high = static_cast<float>(mean + m.sigmaFactor * s);
        if constexpr (integer) {
            lo = truncToInt32(low);
            hi = truncToInt32(high);
        } else {
            lo = low;
            hi = high;
        }
    } else if (total > 0) {
        valueRange(v, total, lo, hi);
        if (hi < lo) lo = hi = T{};  // no finite value: every pixel at the lowest level
    }
    if (given || sigma) clip(v, total, lo, hi);
    float r;
    if constexpr (integer) {
        r = static_cast<float>(std::llabs(static_cast<long long>(hi) - lo));
    } else {
        r = std::fabs(hi - lo);
    }
    if (r == 0.0f) {
        // No range: every pixel at the lowest level.
        for (std::int64_t p = 0; p < pixels; ++p) out[p] = greyByte(0.0, m.inverse);
    } else if (images == 1) {
        greyLevels(v, pixels, lo, r, m.inverse, out);
    } else {
        for (std::int64_t p = 0; p < pixels; ++p) {
            double a = 0;
            for (int i = 0; i < images; ++i) a += static_cast<double>(v[static_cast<std::int64_t>(i) * pixels + p]);
            a /= images;
            out[p] = greyByte(255.0 * ((a - static_cast<double>(lo)) / static_cast<double>(r)), m.inverse);
        }
    }
    GreyLimits result;
    result.lo = static_cast<double>(lo);
    result.hi = static_cast<double>(hi);
    result.worked = !given;
    return result;
}

bool readFully(int fd, unsigned char* out, std::int64_t n, std::int64_t offset) {
    std::int64_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, out + done, static_cast<std::size_t>(n - done), offset + done);
        if (got <= 0) return false;
        done += got;
    }
    return true;
}

std::string format(const char* pattern, auto... args) {
    const int n = std::snprintf(nullptr, 0, pattern, args...);
    std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(s.data(), s.size() + 1, pattern, args...);
    return s;
}

// A data file opened through the reading door (a regular file only, never waited on); fd -1
// when it could not be.
class Descriptor {
public:
    explicit Descriptor(const std::string& path) : file(path), fd(file.descriptor()) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    const InputFile file;
    const int fd;
};

}  // namespace

namespace {

std::unique_ptr<std::uint32_t[]>& scratchArea() {
    static std::unique_ptr<std::uint32_t[]> area;
    return area;
}
std::size_t& scratchAreaWords() {
    static std::size_t words = 0;
    return words;
}

}  // namespace

std::size_t imageScratchBytes() { return scratchAreaWords() * sizeof(std::uint32_t); }

void releaseImageScratch() {
    scratchArea().reset();
    scratchAreaWords() = 0;
}

GreyLimits scaleToGrey(std::vector<std::int32_t>& values, std::int64_t pixels, int images, const GreyMode& mode,
                       unsigned char* out) {
    return scale(values.data(), pixels, images, mode, out);
}

GreyLimits scaleToGrey(std::vector<float>& values, std::int64_t pixels, int images, const GreyMode& mode,
                       unsigned char* out) {
    return scale(values.data(), pixels, images, mode, out);
}

Fl_Image* get_image(imFile file, int location, double minimum, double maximum, int count, bool inverseGreyValues,
                    bool greyValuesFromHeader, bool sigmaContrast, double sigmaFactor) {
    Descriptor data(file.imageFileName);
    if (data.fd < 0) return nullptr;
    const std::int64_t W = file.resized ? file.dataWidth : file.width;
    const std::int64_t H = file.resized ? file.dataHeight : file.height;
    HeaderAccess header(file.headerFileName);
    if (greyValuesFromHeader && header.isOpen() && header.hasRecord(location)) {
        const auto low = header.realWord(location, 23);
        const auto high = header.realWord(location, 22);
        if (low && high) {
            minimum = *low;
            maximum = *high;
        }
    }
    const ElementKind kind = elementKind(file.type);
    const int size = elementSize(file.type);
    if (W < 1 || H < 1 || kind == ElementKind::Unsupported || file.bytesPerImage != imageBytes(static_cast<std::int32_t>(W), static_cast<std::int32_t>(H), size)) {
        dialogs().alert(format("**ERROR: Can not read KORVEX file %s W:%ld H:%ld\n", file.imageFileName.c_str(),
                               static_cast<long>(W), static_cast<long>(H)));
        return nullptr;
    }
    const std::int64_t first = static_cast<std::int64_t>(location) - 1;
    if (first < 0) {
        dialogs().alert(format("**ERROR: Incorrect file size (file %s size:%ld)\n", file.imageFileName.c_str(),
                               static_cast<long>(file.bytesPerImage)));
        return nullptr;
    }
    struct stat st {};
    const std::int64_t fileSize = ::fstat(data.fd, &st) == 0 ? st.st_size : 0;
    // Whole images only: those of the request that the file holds.
    std::int64_t n = std::max(count, 1);
    n = std::min<std::int64_t>(n, static_cast<std::int64_t>(file.imageCount) - first);
    const std::int64_t inFile = first <= fileSize / file.bytesPerImage ? fileSize / file.bytesPerImage - first : 0;
    n = std::min(n, inFile);
    const auto noData = [&] {
        dialogs().alert(format("**ERROR: Can not read data (%ld bytes at pos %ld) from KORVEX file %s (loc # %d)\n",
                               static_cast<long>(file.bytesPerImage),
                               static_cast<long>(first > std::numeric_limits<std::int64_t>::max() / file.bytesPerImage
                                                     ? -1
                                                     : first * file.bytesPerImage),
                               file.imageFileName.c_str(), location));
        return nullptr;
    };
    if (n < 1) return noData();
    // The picture and its copy at the shown size count their bytes in an int: a size from a
    // damaged header (or another pair's) would overflow them.
    if (!pictureSizeFits(W, H) || !pictureSizeFits(file.width, file.height)) {
        dialogs().alert(format("**ERROR: Can not show KORVEX file %s at %ld x %ld pixels (data %ld x %ld)\n",
                               file.imageFileName.c_str(), static_cast<long>(file.width),
                               static_cast<long>(file.height), static_cast<long>(W), static_cast<long>(H)));
        return nullptr;
    }
    bool vax = false;
    std::vector<bool> reversed(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        reversed[static_cast<std::size_t>(i)] = header.isOpen() && locationReversed(header, first + i + 1, vax);
        if (vax) {
            dialogs().alert(kVaxRefused);
            return nullptr;
        }
    }
    const std::int64_t pixels = W * H;
    const std::size_t values = static_cast<std::size_t>(pixels * n);
    // Values of the n images (uninitialised: every one is read before use). REAL and LONG are read
    // straight into them; the other types pass through one image's bytes.
    const bool direct = kind == ElementKind::Real || kind == ElementKind::Long;
    // The values live in a scratch area kept from call to call: the viewers read images of one size
    // again and again, and fresh pages of memory cost more than the reading itself. An area four
    // times larger than needed (and larger by more than 8 MiB) is given back for one of the size.
    std::unique_ptr<std::uint32_t[]>& scratch = scratchArea();
    std::size_t& scratchWords = scratchAreaWords();
    const bool oversized = scratchWords / 4 > values && (scratchWords - values) > (std::size_t{8} << 20) / 4;
    if (scratchWords < values || oversized) {
        scratch.reset();
        scratchWords = 0;
        scratch.reset(new (std::nothrow) std::uint32_t[values]);
        if (scratch) scratchWords = values;
    }
    std::int32_t* integers = isIntegerKind(kind) ? reinterpret_cast<std::int32_t*>(scratch.get()) : nullptr;
    float* reals = isIntegerKind(kind) ? nullptr : reinterpret_cast<float*>(scratch.get());
    std::unique_ptr<unsigned char[]> raw;
    std::unique_ptr<unsigned char[]> icon(new (std::nothrow) unsigned char[static_cast<std::size_t>(pixels)]);
    if (!direct) raw.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(file.bytesPerImage)]);
    if (!icon || !scratch || (!direct && !raw)) {
        dialogs().alert(format("**ERROR: Can not allocate intermediate memory (size: %lu)\n",
                               static_cast<unsigned long>(n * file.bytesPerImage)));
        return nullptr;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        const bool r = reversed[static_cast<std::size_t>(i)];
        const std::int64_t offset = (first + i) * file.bytesPerImage;
        if (direct) {
            auto* target = reinterpret_cast<unsigned char*>(scratch.get() + i * pixels);
            if (!readFully(data.fd, target, file.bytesPerImage, offset)) return noData();
            if (r) {
                auto* words = reinterpret_cast<std::uint32_t*>(target);
                for (std::int64_t p = 0; p < pixels; ++p) words[p] = reverseBytes32(words[p]);
            }
            continue;
        }
        if (!readFully(data.fd, raw.get(), file.bytesPerImage, offset)) return noData();
        if (isIntegerKind(kind)) {
            decodeIntegers(raw.get(), pixels, kind, r, integers + i * pixels);
        } else {
            decodeReals(raw.get(), pixels, kind, r, reals + i * pixels);
        }
    }
    raw.reset();
    GreyMode mode;
    mode.minimum = minimum;
    mode.maximum = maximum;
    mode.sigmaContrast = sigmaContrast;
    mode.sigmaFactor = sigmaFactor;
    mode.inverse = inverseGreyValues;
    const int images = static_cast<int>(n);
    const GreyLimits limits = isIntegerKind(kind) ? scale(integers, pixels, images, mode, icon.get())
                                                  : scale(reals, pixels, images, mode, icon.get());
    if (limits.worked) {
        latestLocalMinimum = limits.lo;
        latestLocalMaximum = limits.hi;
    }
    auto* image = new Fl_RGB_Image(icon.get(), static_cast<int>(W), static_cast<int>(H), 1);
    delete iImage;
    delete[] iIcon;
    iIcon = icon.release();
    iImage = image;
    return iImage->copy(file.width, file.height);
}

std::string transformOneDimensionKorvexFileToPlt(const std::string& fileName, const ReadHeader& readHeader,
                                                 int curvesPerPlot) {
    if (readHeader.file == nullptr) return "";
    const imFile& file = *readHeader.file;
    const std::string base = cutExtension(fileName);
    Descriptor data(base + ".img");
    if (data.fd < 0) return "";
    const ElementKind kind = elementKind(file.type);
    // No temporary name can be made (a folder the user may not write): no curve file.
    const std::string temporary = returnTemporaryFileName(".", "temporary");
    if (temporary.empty()) return "";
    const std::string path = temporary + ".plt";
    // Written beside its name and renamed over it once whole: nothing planted under the name is
    // written through, and no caller is left a partial curve file.
    ReplacingFile out(path);
    std::string pending;
    const auto flush = [&] {
        const bool ok = out.write(pending);
        pending.clear();
        return ok;
    };
    const auto fail = [] { return std::string(); };
    if (!out.isOpen()) return fail();
    HeaderAccess header(base + ".hed");
    const std::int64_t width = file.width;
    if (kind == ElementKind::Unsupported || width < 1 || file.bytesPerImage < width * elementSize(file.type)) return fail();
    // The first line of the first image must lie in the data file before a line buffer is sized.
    struct stat dataStat {};
    if (::fstat(data.fd, &dataStat) != 0 || width * elementSize(file.type) > dataStat.st_size) return fail();
    std::vector<unsigned char> raw;
    try {
        raw.resize(static_cast<std::size_t>(width * elementSize(file.type)));
    } catch (const std::exception&) {
        return fail();
    }
    char line[96];   // two numbers of at most 17 characters, a curve number and the blanks
    std::vector<std::int32_t> integers(static_cast<std::size_t>(width));
    std::vector<float> reals(static_cast<std::size_t>(width));
    for (std::int64_t i = 0; i < file.imageCount; ++i) {
        // Only the first line of each image is written.
        if (i > std::numeric_limits<std::int64_t>::max() / file.bytesPerImage ||
            !readFully(data.fd, raw.data(), static_cast<std::int64_t>(raw.size()), i * file.bytesPerImage)) {
            return fail();
        }
        bool vax = false;
        const bool reversed = header.isOpen() && locationReversed(header, i + 1, vax);
        if (vax) return fail();
        const int c = curvesPerPlot < 2 ? 1 : static_cast<int>(i % curvesPerPlot) + 1;
        if (c == 1) pending += "Plot title\nVertical axis\nHorizontal axis\n";
        if (isIntegerKind(kind)) {
            decodeIntegers(raw.data(), width, kind, reversed, integers.data());
        } else {
            decodeReals(raw.data(), width, kind, reversed, reals.data());
        }
        for (std::int64_t j = 0; j < width; ++j) {
            double value;
            if (isIntegerKind(kind)) {
                value = integers[static_cast<std::size_t>(j)];
            } else if (kind == ElementKind::Comp) {
                float re, im;
                std::memcpy(&re, raw.data() + 8 * j, 4);
                std::memcpy(&im, raw.data() + 8 * j + 4, 4);
                if (reversed) {
                    re = std::bit_cast<float>(reverseBytes32(std::bit_cast<std::uint32_t>(re)));
                    im = std::bit_cast<float>(reverseBytes32(std::bit_cast<std::uint32_t>(im)));
                }
                value = std::sqrt(static_cast<double>(re) * re + static_cast<double>(im) * im);
            } else {
                value = reals[static_cast<std::size_t>(j)];
            }
            // As "%.10g" does, without the stream's per-number formatting cost.
            char* at = line;
            at = std::to_chars(at, line + sizeof line, value, std::chars_format::general, 10).ptr;
            *at++ = ' ';
            // The abscissa is a whole number below 2^31, which "%.10g" writes as its plain digits.
            at = std::to_chars(at, line + sizeof line, j).ptr;
            if (at == line + sizeof line) return fail();  // never: the line holds the longest numbers
            *at++ = ' ';
            at = std::to_chars(at, line + sizeof line, c).ptr;
            *at++ = '\n';
            pending.append(line, static_cast<std::size_t>(at - line));
            if (pending.size() >= (std::size_t{1} << 20) && !flush()) return fail();
        }
    }
    if (!flush() || !out.commit()) return fail();
    return path;
}
