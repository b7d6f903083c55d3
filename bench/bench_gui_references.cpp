// The get-references page's four coupled galleries (input, centred particles, eigenimages, class
// averages): a zoom change in one of them, over stacks of 10,000 images of 128 x 128 REAL (sparse
// files in /tmp), applied to all four; the aim: under 300 ms, each gallery loading its tiles once.
// Needs an X display (run under xvfb-run); without one the case is skipped.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gui_bench_support.h"
#include "shell/dialogs.h"
#include "viewers/gallery.h"

namespace {

benchsupport::QuietDialogs quiet;

void CoupledGalleriesZoom(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display");
        return;
    }
    const std::string base = (std::filesystem::temp_directory_path() / "kx_bench_references").string();
    benchsupport::sparsePair(base, 128, 10000);
    setDialogLayer(&quiet);
    auto* window = new Fl_Double_Window(1400, 900, "bench references");
    std::array<KorvexGallery*, 4> g{};
    for (int k = 0; k < 4; ++k)
        g[k] = new KorvexGallery(10 + (k % 2) * 690, 10 + (k / 2) * 445, 680, 435, nullptr, base.c_str(), "", 0, 0,
                                 nullptr, 0, 0, 0, false, false, false, 0, false, false, false, false, false, false, 4);
    window->end();
    window->show();
    for (int i = 0; i < 20; ++i) Fl::wait(0.01);
    for (KorvexGallery* a : g)
        for (KorvexGallery* b : g)
            if (a != b) a->syncControls(b);
    bool valid = true;
    for (KorvexGallery* a : g) valid = valid && a->valid;
    if (!valid) {
        state.SkipWithError("no gallery");
        delete window;
        return;
    }
    double zoom = 0.5;
    bool followed = true, once = true;
    for (auto _ : state) {
        zoom = zoom == 0.5 ? 0.6 : 0.5;
        std::array<int, 4> before{};
        for (int k = 0; k < 4; ++k) before[static_cast<std::size_t>(k)] = g[static_cast<std::size_t>(k)]->loadings;
        g[1]->zoomSlider->value(zoom);
        KorvexGallery::slider_cb(g[1]->zoomSlider, g[1]);
        Fl::flush();
        for (int k = 0; k < 4; ++k) {
            KorvexGallery* a = g[static_cast<std::size_t>(k)];
            followed = followed && a->zoom == zoom;
            once = once && a->loadings == before[static_cast<std::size_t>(k)] + 1;
        }
    }
    if (!followed) state.SkipWithError("a coupled gallery did not follow the zoom");
    if (!once) state.SkipWithError("a coupled gallery loaded its tiles more than once for one change");
    state.counters["tiles_each"] = static_cast<double>(g[0]->tiles.size());
    delete window;
    std::filesystem::remove(base + ".hed");
    std::filesystem::remove(base + ".img");
}
BENCHMARK(CoupledGalleriesZoom)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
