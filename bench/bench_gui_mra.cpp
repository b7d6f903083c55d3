// The multi-reference alignment page's costs: the "3D volume" tab of a stack of 20 volumes of
// 128 x 128 x 128 (2,560 REAL images; the data are holes, so the file takes no disk) built with the
// first volume's tiles drawn (aim: under 1 s), and a switch of the volume counter with the new
// volume's tiles drawn (aim: under 200 ms). It needs an X display (run under xvfb-run); without one
// it is skipped.
#include <FL/Fl.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "gui_bench_support.h"
#include "pages/mra/mra_page.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

namespace {

benchsupport::QuietDialogs quiet;
constexpr int kSide = 128, kVolumes = 20;

struct Page {
    Fl_Double_Window* window = nullptr;
    ~Page() {
        delete window;
        iPrefix.clear();
        WizardChild = 0;
        setDialogLayer(nullptr);
    }
};

// The stack: record 1 with 128 sections a volume and 20 volumes.
std::string volumes(const benchsupport::ScratchDir& dir) {
    const std::string stem = (dir.dir / "volumes").string();
    benchsupport::sparsePair(stem, kSide, static_cast<std::int64_t>(kSide) * kVolumes);
    std::fstream hed(stem + ".hed", std::ios::in | std::ios::out | std::ios::binary);
    const std::uint32_t words[2] = {kSide, kVolumes};   // IZLP, I4LP
    hed.seekp(60 * 4);
    hed.write(reinterpret_cast<const char*>(words), sizeof words);
    return stem;
}

bool openPage(benchmark::State& state, Page& page, const std::string& stem) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display");
        return false;
    }
    setDialogLayer(&quiet);
    iPrefix = "bench";
    WizardChild = 19;
    page.window = new Fl_Double_Window(1530, 850, "bench multi-reference alignment");
    makeMultiReferenceAlignmentLeft(15, 55, 640, 400);
    makeMultiReferenceAlignmentMiddle(665, 55, 280, 785);
    makeMultiReferenceAlignmentRight(955, 55, 565, 785);
    page.window->end();
    page.window->show();
    for (int i = 0; i < 20; ++i) Fl::wait(0.01);
    multiReferenceAlignmentLeftBox->threeDVolumeFile->text(stem);
    return true;
}

// The tab built and its first volume drawn.
void VolumeTabOf20Volumes(benchmark::State& state) {
    benchsupport::ScratchDir dir("mra_volumes");
    const std::string stem = volumes(dir);
    Page page;
    if (!openPage(state, page, stem)) return;
    for (auto _ : state) {
        KorvexMultiReferenceAlignmentDisplay3DVolume();
        Fl::flush();
        if (multiReferenceAlignment3DVolumeGallery.size() != kVolumes) {
            state.SkipWithError(("the tab holds no 20 galleries: " + quiet.last).c_str());
            return;
        }
    }
    state.counters["galleries"] = static_cast<double>(multiReferenceAlignment3DVolumeGallery.size());
}
BENCHMARK(VolumeTabOf20Volumes)->Unit(benchmark::kMillisecond)->Iterations(5);

// The counter moved to the next volume: it takes the sections and size shown and draws.
void VolumeCounterSwitch(benchmark::State& state) {
    benchsupport::ScratchDir dir("mra_counter");
    const std::string stem = volumes(dir);
    Page page;
    if (!openPage(state, page, stem)) return;
    KorvexMultiReferenceAlignmentDisplay3DVolume();
    Fl_Counter* c = multiReferenceAlignment3DVolumeGalleryCounter;
    if (c == nullptr) {
        state.SkipWithError("no volume counter");
        return;
    }
    Fl::flush();
    int v = 1;
    for (auto _ : state) {
        v = v % kVolumes + 1;
        c->value(v);
        c->do_callback();
        Fl::flush();
    }
}
BENCHMARK(VolumeCounterSwitch)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
