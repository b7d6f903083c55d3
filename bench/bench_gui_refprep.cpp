// The reference-preparation page's six coupled reference galleries (input, centred, mirrored,
// aligned, symmetrised, final), coupled by the page itself: a zoom change in one of them, over
// stacks of 1,000 images of 128 x 128 REAL (a sparse file in a scratch folder), applied to all six;
// the aim: under 300 ms, each gallery loading its tiles once. Needs an X display (run under
// xvfb-run); without one the case is skipped.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <string>

#include "gui_bench_support.h"
#include "pages/common/pane_parts.h"
#include "pages/corrpick/refprep_page.h"
#include "shell/dialogs.h"
#include "viewers/gallery.h"

namespace {

benchsupport::QuietDialogs quiet;

void RefPrepCoupledGalleriesZoom(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display");
        return;
    }
    benchsupport::ScratchDir scratch("refprep");
    const std::string base = (scratch.dir / "refs").string();
    benchsupport::sparsePair(base, 128, 1000);
    setDialogLayer(&quiet);
    auto* window = new Fl_Double_Window(740, 800, "bench reference preparation");
    auto* right = static_cast<KorvexPickPrepareCorrelationRight*>(makePickPrepareCorrelationRight(10, 10, 720, 785));
    window->end();
    window->show();
    const std::array<Fl_Group*, 6> tabs = {right->inputReferencesTab,       right->centredReferencesTab,
                                           right->mirroredReferencesTab,    right->alignedReferencesTab,
                                           right->symmetrisedReferencesTab, right->finalReferencesTab};
    std::array<KorvexGallery*, 6> g{};
    for (std::size_t k = 0; k < tabs.size(); ++k) g[k] = tabGallery(right->referencesTabs, tabs[k], base, "bench");
    for (int i = 0; i < 20; ++i) Fl::wait(0.01);
    KorvexPickPrepareCorrelationSyncGalleries();
    bool valid = true;
    for (KorvexGallery* a : g) valid = valid && a->valid && a->linkedGalleries.size() == 5;
    if (!valid) {
        state.SkipWithError("no coupled gallery");
        delete window;
        return;
    }
    double zoom = 0.5;
    bool followed = true, once = true;
    for (auto _ : state) {
        zoom = zoom == 0.5 ? 0.6 : 0.5;
        std::array<int, 6> before{};
        for (std::size_t k = 0; k < g.size(); ++k) before[k] = g[k]->loadings;
        g[3]->zoomSlider->value(zoom);
        KorvexGallery::slider_cb(g[3]->zoomSlider, g[3]);
        Fl::flush();
        for (std::size_t k = 0; k < g.size(); ++k) {
            followed = followed && g[k]->zoom == zoom;
            once = once && g[k]->loadings == before[k] + 1;
        }
    }
    if (!followed) state.SkipWithError("a coupled gallery did not follow the zoom");
    if (!once) state.SkipWithError("a coupled gallery loaded its tiles more than once for one change");
    state.counters["tiles_each"] = static_cast<double>(g[0]->tiles.size());
    delete window;
}
BENCHMARK(RefPrepCoupledGalleriesZoom)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
