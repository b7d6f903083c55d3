// The viewers' costs on generated large pairs (sparse files in /tmp):
// - get_image of one 4096 x 4096 REAL location, against a plain read of it with a min/max scaling
//   to bytes (what numpy's fromfile and a scaling do); the aims: under 150 ms and within 2 times;
// - ReadStats over 1 GiB (4096 images of 256 x 256 REAL) against two plain sequential reads of the
//   file; the aim: within 1.5 times;
// - a page change of a gallery on 100,000 images of 128 x 128 REAL at zoom 1.0 (about 35 tiles) and
//   0.1 (about 4,000 tiles); the aims: under 100 ms and under 1.5 s;
// - the share of a core a shown, idle gallery takes over 10 s; the aim: under 1 %.
// The gallery cases need an X display (run under xvfb-run); without one they are skipped.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Image.H>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gui_bench_support.h"
#include "shell/dialogs.h"
#include "viewers/gallery.h"
#include "viewers/image_data.h"
#include "viewers/image_header.h"
#include "viewers/image_stats.h"

namespace {

benchsupport::QuietDialogs quiet;

// A pair of `count` REAL images of w x h: record 1 in full, the rest of the header and the data
// sparse (zeros), with a ramp in the first image so that the scaling has work to do.
std::string sparsePair(const std::string& name, int w, int h, std::int64_t count) {
    const std::string base = std::filesystem::temp_directory_path() / name;
    const std::vector<std::uint32_t> record = benchsupport::realRecord(w, h, count);
    {
        std::ofstream hed(base + ".hed", std::ios::binary | std::ios::trunc);
        hed.write(reinterpret_cast<const char*>(record.data()), 1024);
    }
    std::filesystem::resize_file(base + ".hed", static_cast<std::uintmax_t>(count) * 1024);
    {
        std::ofstream img(base + ".img", std::ios::binary | std::ios::trunc);
        std::vector<float> first(static_cast<std::size_t>(w) * h);
        for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<float>(i % 1000);
        img.write(reinterpret_cast<const char*>(first.data()), static_cast<std::streamsize>(first.size() * 4));
    }
    std::filesystem::resize_file(base + ".img", static_cast<std::uintmax_t>(count) * w * h * 4);
    return base;
}


void GetImage4096(benchmark::State& state) {
    setDialogLayer(&quiet);
    static const std::string base = sparsePair("kx_bench_view_4096", 4096, 4096, 2);
    benchsupport::warm(base + ".img");
    ReadHeader header(base, 1);
    for (auto _ : state) {
        Fl_Image* image = get_image(*header.file, 1, 0, 0, 1, false, false, false, 3);
        if (image == nullptr) state.SkipWithError(quiet.last.c_str());
        delete image;
    }
}
BENCHMARK(GetImage4096)->Unit(benchmark::kMillisecond)->Iterations(10);

// The reference: what numpy's fromfile and a min/max scaling do, a new array for the values and one
// for the bytes at every read.
void PlainReadAndScale4096(benchmark::State& state) {
    static const std::string base = sparsePair("kx_bench_view_4096", 4096, 4096, 2);
    benchsupport::warm(base + ".img");
    const std::size_t n = 4096u * 4096u;
    for (auto _ : state) {
        std::unique_ptr<float[]> values(new float[n]);
        std::unique_ptr<unsigned char[]> bytes(new unsigned char[n]);
        float* v = values.get();
        unsigned char* out = bytes.get();
        const int fd = ::open((base + ".img").c_str(), O_RDONLY);
        if (::pread(fd, v, n * 4, 0) != static_cast<ssize_t>(n * 4)) state.SkipWithError("short read");
        ::close(fd);
        const auto [lo, hi] = std::minmax_element(v, v + n);
        const float l = *lo, r = *hi - *lo;
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(255.0f * ((v[i] - l) / r));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(PlainReadAndScale4096)->Unit(benchmark::kMillisecond)->Iterations(10);

void ReadStats1GiB(benchmark::State& state) {
    setDialogLayer(&quiet);
    static const std::string base = sparsePair("kx_bench_view_stats", 256, 256, 4096);
    benchsupport::warm(base + ".img");
    for (auto _ : state) {
        auto header = std::make_shared<ReadHeader>(base, 1);
        ReadStats stats(header, 0, false);
        if (!stats.done) state.SkipWithError("statistics not done");
    }
}
BENCHMARK(ReadStats1GiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void TwoPlainReads1GiB(benchmark::State& state) {
    static const std::string base = sparsePair("kx_bench_view_stats", 256, 256, 4096);
    benchsupport::warm(base + ".img");
    std::vector<char> buffer(256 * 256 * 4);
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            const int fd = ::open((base + ".img").c_str(), O_RDONLY);
            while (::read(fd, buffer.data(), buffer.size()) > 0) benchmark::DoNotOptimize(buffer.data());
            ::close(fd);
        }
    }
}
BENCHMARK(TwoPlainReads1GiB)->Unit(benchmark::kMillisecond)->Iterations(3);

struct Shown {
    Fl_Double_Window* window = nullptr;
    KorvexGallery* gallery = nullptr;
    bool make(const std::string& base, double zoom) {
        if (std::getenv("DISPLAY") == nullptr) return false;
        setDialogLayer(&quiet);
        window = new Fl_Double_Window(1000, 700, "bench gallery");
        gallery = new KorvexGallery(10, 10, 980, 680, nullptr, base.c_str(), "", 0, 0, nullptr, 0, 0, 0, false, false,
                                    false, 0, false, false, false, false, false, false, 4);
        window->end();
        window->show();
        if (zoom != 1.0) {
            gallery->zoomSlider->value(zoom);
            gallery->zoom = zoom;
            gallery->loadImages(1, gallery);
        }
        for (int i = 0; i < 20; ++i) Fl::wait(0.01);
        return gallery->valid;
    }
    ~Shown() { delete window; }
};

void GalleryPageChange(benchmark::State& state) {
    static const std::string base = sparsePair("kx_bench_view_gallery", 128, 128, 100000);
    const double zoom = state.range(0) / 10.0;
    Shown shown;
    if (!shown.make(base, zoom)) {
        state.SkipWithError("no X display or no gallery");
        return;
    }
    int next = 1;
    for (auto _ : state) {
        next += shown.gallery->pageStep;
        shown.gallery->loadImages(next, shown.gallery);
        Fl::flush();
    }
    state.counters["tiles"] = static_cast<double>(shown.gallery->tiles.size());
}
BENCHMARK(GalleryPageChange)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void IdleGallery(benchmark::State& state) {
    static const std::string base = sparsePair("kx_bench_view_gallery", 128, 128, 100000);
    Shown shown;
    if (!shown.make(base, 1.0)) {
        state.SkipWithError("no X display or no gallery");
        return;
    }
    double share = 0;
    for (auto _ : state) {
        share = benchsupport::idleCpuPercent(10);
    }
    state.counters["cpu_percent"] = share;
}
BENCHMARK(IdleGallery)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
