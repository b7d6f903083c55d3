#include "viewers/image_stats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Window.H>

#include <cfloat>
#include <cmath>
#include <vector>

#include "shell/dialogs.h"
#include "viewers/header_access.h"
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

bool readImage(int fd, std::vector<unsigned char>& buffer, std::int64_t offset) {
    std::int64_t done = 0;
    const auto n = static_cast<std::int64_t>(buffer.size());
    while (done < n) {
        const ssize_t got = ::pread(fd, buffer.data() + done, static_cast<std::size_t>(n - done), offset + done);
        if (got <= 0) return false;
        done += got;
    }
    return true;
}

// Lowers the minimum, raises the maximum and sums the values of one image, in eight lanes.
template <typename T>
void firstMoments(const T* v, std::int64_t n, double& minimum, double& maximum, double& sum) {
    constexpr int L = 8;
    T lo[L], hi[L];
    double s[L] = {};
    for (int j = 0; j < L; ++j) lo[j] = hi[j] = v[0];
    std::int64_t i = 0;
    for (; i + L <= n; i += L) {
        for (int j = 0; j < L; ++j) {
            const T x = v[i + j];
            lo[j] = x < lo[j] ? x : lo[j];
            hi[j] = x > hi[j] ? x : hi[j];
            s[j] += static_cast<double>(x);
        }
    }
    for (; i < n; ++i) {
        lo[0] = v[i] < lo[0] ? v[i] : lo[0];
        hi[0] = v[i] > hi[0] ? v[i] : hi[0];
        s[0] += static_cast<double>(v[i]);
    }
    for (int j = 0; j < L; ++j) {
        if (static_cast<double>(lo[j]) < minimum) minimum = static_cast<double>(lo[j]);
        if (static_cast<double>(hi[j]) > maximum) maximum = static_cast<double>(hi[j]);
        sum += s[j];
    }
}

// The sum of the squared deviations of one image's values from m, in eight lanes.
template <typename T>
double squaredDeviations(const T* v, std::int64_t n, double m) {
    constexpr int L = 8;
    double s[L] = {};
    std::int64_t i = 0;
    for (; i + L <= n; i += L) {
        for (int j = 0; j < L; ++j) {
            const double d = static_cast<double>(v[i + j]) - m;
            s[j] += d * d;
        }
    }
    for (; i < n; ++i) {
        const double d = static_cast<double>(v[i]) - m;
        s[0] += d * d;
    }
    double total = 0;
    for (int j = 0; j < L; ++j) total += s[j];
    return total;
}

}  // namespace

ReadStats::ReadStats(ReadHeader* h, int volume, bool warnLargeFiles) : header(h) {
    ++readStatsRuns;
    cancelled.store(false);
    if (header == nullptr || header->file == nullptr) return;
    range = statsRange(header->file->imageCount, header->file->sections, volume);
    compute(warnLargeFiles);
    closeWarning();
    Fl::remove_timeout(warnMessage, this);
    if (cancelled.load() || !done) stats = imStats{};
}

ReadStats::~ReadStats() {
    Fl::remove_timeout(warnMessage, this);
    closeWarning();
}

void ReadStats::compute(bool warnLargeFiles) {
    imFile& file = *header->file;
    const int fd = ::open(file.imageFileName.c_str(), O_RDONLY | O_CLOEXEC);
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
        dialogs().alert("Too small file: " + file.imageFileName);
        return;
    }
    if (warnLargeFiles && statsWarningNeeded(file.imageCount, N, file.bytesPerImage)) {
        Fl::remove_timeout(warnMessage, this);
        Fl::add_timeout(0.0, warnMessage, this);
    }
    HeaderAccess records(file.headerFileName);
    std::vector<unsigned char> buffer;
    std::vector<float> values;
    try {
        buffer.resize(static_cast<std::size_t>(file.bytesPerImage));
        values.resize(static_cast<std::size_t>(pixels));
    } catch (const std::exception&) {
        return;
    }
    std::vector<std::int32_t> integers(isIntegerKind(kind) ? static_cast<std::size_t>(pixels) : 0);
    // Values of image i as single-precision numbers (integers are exact there up to 2^24).
    // Reads image i into `integers` or `values`.
    const auto load = [&](std::int64_t i) -> bool {
        Fl::check();
        if (readStatsImageHook) readStatsImageHook(*this);
        if (cancelled.load()) return false;
        if (!readImage(fd, buffer, i * file.bytesPerImage)) return false;
        bool vax = false;
        const bool reversed = records.isOpen() && locationReversed(records, i + 1, vax);
        if (vax) return false;
        if (isIntegerKind(kind)) {
            decodeIntegers(buffer.data(), pixels, kind, reversed, integers.data());
        } else {
            decodeReals(buffer.data(), pixels, kind, reversed, values.data());
        }
        return true;
    };
    double minimum = DBL_MAX, maximum = -DBL_MAX, meanSum = 0;
    std::int64_t images = 0;
    for (std::int64_t i = range.first; i < range.end; i += range.step) {
        if (!load(i)) return;
        double sum = 0;
        if (isIntegerKind(kind)) {
            firstMoments(integers.data(), pixels, minimum, maximum, sum);
        } else {
            firstMoments(values.data(), pixels, minimum, maximum, sum);
        }
        meanSum += sum / static_cast<double>(pixels);
        ++images;
        visited = images;
    }
    const double m = meanSum / static_cast<double>(images);
    double varianceSum = 0;
    for (std::int64_t i = range.first; i < range.end; i += range.step) {
        if (!load(i)) return;
        const double squares = isIntegerKind(kind) ? squaredDeviations(integers.data(), pixels, m)
                                                   : squaredDeviations(values.data(), pixels, m);
        varianceSum += squares / static_cast<double>(pixels);
    }
    const double s = std::sqrt(varianceSum / static_cast<double>(images));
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

void ReadStats::warnMessage(void* data) {
    auto* self = static_cast<ReadStats*>(data);
    if (self->warningWindow != nullptr) return;
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    auto* w = new Fl_Window(600, 200);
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
