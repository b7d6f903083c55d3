// The viewers on large inputs, generated in /tmp:
// - a gallery page change of 4,096 tiles of 128 x 128 images and of 10,000 (the most a page
//   holds) of 64 x 64, with the pointer resting over the tiles and without it; the aim: with the
//   pointer within twice the time without;
// - the Plot viewer page showing a PLT file of 10,000 curves of one point each (read, plot built,
//   curve menus filled, drawn); the aim: under 1 s;
// - the check of a file field naming a pair whose header file is 1 GiB (sparse); the aim: as for
//   a header of one record.
// The window cases need an X display (run under xvfb-run); without one they are skipped.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/x.H>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plot/plot_widget.h"
#include "shell/dialogs.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/gallery_layout.h"
#include "viewers/image_header.h"
#include "viewers/plot_page.h"
#include "viewers/plot_page_logic.h"

namespace {

namespace fs = std::filesystem;

std::string scratch(const std::string& name) {
    return (fs::temp_directory_path() / ("kx_bench_" + name + "_" + std::to_string(::getpid()))).string();
}

struct Cleanup {
    std::vector<std::string> files;
    ~Cleanup() {
        for (const auto& f : files) fs::remove(f);
    }
} cleanup;

// Alerts of the viewers counted, not shown: a benchmark waits on no window.
class CountingDialogs : public DialogLayer {
public:
    void alert(const std::string&) override { ++alerts; }
    int alerts = 0;
} dialogLayer;

bool haveDisplay() {
    static const bool ok = [] {
        if (std::getenv("DISPLAY") == nullptr) return false;
        Fl::visual(FL_RGB);
        setDialogLayer(&dialogLayer);
        return true;
    }();
    return ok;
}

// A pair of `count` PACK images of w x h, the suite's own layout: one 1024-byte record an image
// (the words the viewers read), the images one after the other.
std::string writePair(const std::string& name, int count, int w, int h) {
    const std::string base = scratch(name);
    if (fs::exists(base + ".img")) return base;
    std::vector<std::uint32_t> record(256, 0);
    std::ofstream hed(base + ".hed", std::ios::binary);
    for (int k = 1; k <= count; ++k) {
        std::fill(record.begin(), record.end(), 0u);
        record[0] = static_cast<std::uint32_t>(k);                    // IMN
        record[1] = k == 1 ? static_cast<std::uint32_t>(count - 1) : 0;  // IFOL
        record[12] = static_cast<std::uint32_t>(h);                   // IXLP, lines
        record[13] = static_cast<std::uint32_t>(w);                   // IYLP, pixels a line
        std::memcpy(&record[14], "PACK", 4);                         // TYPE
        record[60] = 1;                                               // IZLP
        record[61] = k == 1 ? static_cast<std::uint32_t>(count) : 0;  // I4LP
        record[64] = 1;                                               // NBLOCKS
        record[67] = 33686018;                                        // REALTYPE: little-endian IEEE
        hed.write(reinterpret_cast<const char*>(record.data()), 1024);
    }
    std::ofstream img(base + ".img", std::ios::binary);
    std::vector<char> image(static_cast<std::size_t>(w) * h);
    for (int k = 0; k < count; ++k) {
        for (std::size_t p = 0; p < image.size(); ++p) image[p] = static_cast<char>((k + p % w + p / w) & 0xff);
        img.write(image.data(), static_cast<std::streamsize>(image.size()));
    }
    cleanup.files.push_back(base + ".hed");
    cleanup.files.push_back(base + ".img");
    return base;
}

// Pages of side x side tiles of `image` x `image` pictures at zoom 0.1, changed back and forth.
void BM_GalleryPageChange(benchmark::State& state, int image, int side, bool pointerOverTiles) {
    if (!haveDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    const int perPage = side * side;
    const std::string base = writePair("gallery" + std::to_string(image), 2 * perPage, image, image);
    const TileGeometry t = galleryTiles(image, image, 10000, 10000, 0.1);
    const int width = side * t.tileWidth, height = side * t.tileHeight;
    Fl_Double_Window window(width + 40, height + 60, "bench");
    window.begin();
    auto* gallery = new KorvexGallery(10, 10, width + 6, height + 24, nullptr, (base + ".hed").c_str(), "stack", 0, 0,
                                      nullptr, 0, 0, 0, false, false, false, 0, false, false, false, false, false,
                                      false, 4);
    window.end();
    window.show();
    Fl::flush();
    gallery->zoomSlider->value(0.1);
    KorvexGallery::slider_cb(gallery->zoomSlider, gallery);
    if (static_cast<int>(gallery->tiles.size()) != perPage) {
        state.SkipWithError(("the page holds " + std::to_string(gallery->tiles.size()) + " tiles").c_str());
        return;
    }
    int first = 1;
    for (auto _ : state) {
        if (pointerOverTiles) {
            // The pointer rests over the middle of the tiles, as the toolkit learns it from the server.
            Fl::e_x = window.w() / 2;
            Fl::e_y = window.h() / 2;
            Fl::e_x_root = window.x_root() + Fl::e_x;
            Fl::e_y_root = window.y_root() + Fl::e_y;
            Fl::handle(FL_MOVE, &window);
        }
        first = first == 1 ? perPage + 1 : 1;
        gallery->loadImages(first, gallery);
        benchmark::DoNotOptimize(gallery->tiles.size());
    }
    state.counters["tiles"] = static_cast<double>(gallery->tiles.size());
    window.remove(gallery);
    delete gallery;
}
BENCHMARK_CAPTURE(BM_GalleryPageChange, tiles_4096_of_128_pointer_away, 128, 64, false)
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_GalleryPageChange, tiles_4096_of_128_pointer_over_tiles, 128, 64, true)
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_GalleryPageChange, tiles_10000_of_64_pointer_away, 64, 100, false)
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_GalleryPageChange, tiles_10000_of_64_pointer_over_tiles, 64, 100, true)
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The Plot viewer page shows a PLT file of 10,000 curves of one point each, drawn at once.
void BM_PlotPageTenThousandCurves(benchmark::State& state) {
    if (!haveDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    const std::string plt = scratch("curves") + ".plt";
    {
        std::ofstream out(plt);
        out << "Title\nVertical\nHorizontal\n";
        for (int c = 1; c <= 10000; ++c) out << c * 0.5 << " " << c << " " << c << "\n";
    }
    cleanup.files.push_back(plt);
    Fl_Double_Window window(1540, 900, "plot page");
    makeKorvexFilePlotTopLeft(15, 55, 560, 100);
    makeKorvexFilePlotBottomLeft(15, 160, 560, 680);
    makeKorvexFilePlotRight(585, 55, 935, 785);
    window.end();
    window.show();
    Fl::flush();
    for (auto _ : state) {
        korvexPlotColorsVector.clear();
        korvexPlotStylesVector.clear();
        korvexFilePlotTop->inputFile->text(plt);   // the field's change shows the file
        window.make_current();
        if (korvexFilePlot != nullptr) {
            korvexFilePlot->damage(FL_DAMAGE_ALL);
            korvexFilePlot->draw();
        }
        XSync(fl_display, False);
    }
    if (korvexFilePlot == nullptr || dialogLayer.alerts != 0) state.SkipWithError("the file was not shown");
    state.counters["menu_items"] = korvexFilePlotBottom != nullptr ? korvexFilePlotBottom->colourMenu->size() : 0;
    state.counters["points"] =
        korvexFilePlot != nullptr && korvexFilePlot->data != nullptr ? static_cast<double>(korvexFilePlot->data->xValues.size()) : 0;
}
BENCHMARK(BM_PlotPageTenThousandCurves)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The check of a file field: record 1 of the pair read, whatever the header file's size.
void BM_FieldCheckOfAPair(benchmark::State& state) {
    const std::string base = writePair(state.range(0) != 0 ? "huge_header" : "small_header", 1, 64, 64);
    if (state.range(0) != 0) fs::resize_file(base + ".hed", std::uintmax_t{1} << 30);   // sparse
    for (auto _ : state) {
        GetHeader header((base + ".img").c_str(), 1);
        benchmark::DoNotOptimize(header.file.valid);
    }
}
BENCHMARK(BM_FieldCheckOfAPair)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
