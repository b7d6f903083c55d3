// The first MSA page's costs: a change of a mask field, which redraws the mask on every tile of the
// input gallery (10,000 REAL particles of 128 x 128 in /tmp, 35 tiles shown); the aim: under
// 100 ms. Counters: the presets a drawing ran (at most one; none while the fields fit the image)
// and the gallery's loadings per change (one).
// It needs an X display (run under xvfb-run); without one it is skipped.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Value_Input.H>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "gui_bench_support.h"
#include "pages/msa1/msa1_page.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

namespace {

benchsupport::QuietDialogs quiet;

struct Page {
    Fl_Double_Window* window = nullptr;
    KorvexGallery* gallery = nullptr;
    ~Page() {
        delete window;
        iPrefix.clear();
        WizardChild = 0;
    }
};

// The page with the input shown; null gallery (and the state skipped) when it could not be built.
bool openPage(benchmark::State& state, Page& page) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display");
        return false;
    }
    setDialogLayer(&quiet);
    const std::string base = benchsupport::micrographs("kx_bench_msa1_10000", 128, 128, 10000);
    benchsupport::warm(base + ".img");
    iPrefix = "bench";
    WizardChild = 14;
    // A Right pane wide and high enough for 7 x 5 tiles of 128 pixels.
    page.window = new Fl_Double_Window(1900, 1040, "bench first MSA");
    makeFirstMSAandClassificationLeft(10, 10, 640, 420);
    makeFirstMSAandClassificationMiddle(660, 10, 280, 785);
    makeFirstMSAandClassificationRight(950, 10, 940, 1020);
    page.window->end();
    page.window->show();
    firstMSAandClassificationLeftBox->inputFile->text(base);
    for (int i = 0; i < 50; ++i) Fl::wait(0.01);
    Fl_Group* tab = firstMSAandClassificationRightBox->inputParticlesTab;
    page.gallery = tab->children() ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
    if (page.gallery == nullptr || !page.gallery->valid) {
        state.SkipWithError(("the input gallery was not built: " + quiet.last).c_str());
        return false;
    }
    return true;
}

// A radius typed into its field: the circle redrawn on every tile.
void MaskFieldChange(benchmark::State& state) {
    Page page;
    if (!openPage(state, page)) return;
    Fl_Value_Input* radius = firstMSAandClassificationMiddleBox->msaCircularRadius;
    double r = 20;
    long presets = 0, mostPresets = 0, loadings = 0, fewestLoadings = 1 << 30, mostLoadings = 0;
    for (auto _ : state) {
        r = r == 20 ? 30 : 20;
        const long p0 = firstMSAandClassificationPresetCount();
        const int l0 = page.gallery->loadings;
        radius->value(r);
        radius->do_callback();
        Fl::flush();
        const long p = firstMSAandClassificationPresetCount() - p0;
        const long l = page.gallery->loadings - l0;
        presets += p;
        mostPresets = std::max(mostPresets, p);
        loadings += l;
        fewestLoadings = std::min(fewestLoadings, l);
        mostLoadings = std::max(mostLoadings, l);
    }
    state.counters["tiles"] = static_cast<double>(page.gallery->tiles.size());
    state.counters["presets_max"] = static_cast<double>(mostPresets);
    state.counters["loadings_min"] = static_cast<double>(fewestLoadings);
    state.counters["loadings_max"] = static_cast<double>(mostLoadings);
    if (mostLoadings != 1 || fewestLoadings != 1 || mostPresets != 0) state.SkipWithError("a change did not load once");
}
BENCHMARK(MaskFieldChange)->Unit(benchmark::kMillisecond)->Iterations(10);

// A drawing whose radius does not fit the image (a value put in without its callback): one preset
// brings it back and the gallery loads once.
void DrawingThatPresets(benchmark::State& state) {
    Page page;
    if (!openPage(state, page)) return;
    Fl_Value_Input* radius = firstMSAandClassificationMiddleBox->msaCircularRadius;
    long mostPresets = 0, mostLoadings = 0;
    for (auto _ : state) {
        const long p0 = firstMSAandClassificationPresetCount();
        const int l0 = page.gallery->loadings;
        radius->value(1000);
        firstMSAandClassificationDrawMSAMask();
        Fl::flush();
        mostPresets = std::max(mostPresets, firstMSAandClassificationPresetCount() - p0);
        mostLoadings = std::max(mostLoadings, static_cast<long>(page.gallery->loadings - l0));
    }
    state.counters["presets_max"] = static_cast<double>(mostPresets);
    state.counters["loadings_max"] = static_cast<double>(mostLoadings);
    state.counters["radius"] = radius->value();
    if (mostPresets != 1 || mostLoadings != 1) state.SkipWithError("a drawing did not preset and load once");
}
BENCHMARK(DrawingThatPresets)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
