// The random start-up page's live display: a watcher's rebuild of "3D sections" for 20 volumes of
// 128^3 until the first tiles are drawn (aim: under 500 ms) and its refresh (under 200 ms); the
// surface views of 20 volumes of 10 views of 256^2 (under 300 ms); 1,000 re-projections of 128^2
// coupled with as many class averages (under 300 ms); and six armed watchers that see nothing
// change, over 30 s (under 1 % of a core). The pairs are written once in /tmp.
// Needs an X display (run under xvfb-run); without one the cases are skipped.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Wizard.H>
#include <FL/x.H>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gui_bench_support.h"
#include "pages/startup3d/startup_page.h"
#include "pages/startup3d/startup_run.h"
#include "store/project_file.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

namespace fs = std::filesystem;

namespace {

// The visual must be chosen before the first window is shown, so every case calls this before it
// makes its Page.
bool haveDisplay() {
    if (std::getenv("DISPLAY") == nullptr) return false;
    Fl::visual(FL_RGB);
    return true;
}

// A start-up page in a window of its own, over a new scratch project, made afresh by each case.
// The window is the first member, so the widgets made in the constructor become its children, and
// it is destroyed last, after the destructor body has stopped the watchers and cleared the
// globals.
struct Page {
    Fl_Double_Window window{1530, 850, "bench"};
    benchsupport::QuietDialogs dialogs;
    std::string dir;
    Page() {
        setDialogLayer(&dialogs);
        std::string pattern = "/tmp/kx_bench_startup_XXXXXX";
        dir = ::mkdtemp(pattern.data());
        fs::current_path(dir);
        iPrefix = "run";
        projectFile = dir + "/project";
        // Starts the project file with one heading line, so that it exists before a case writes
        // keys to it.
        std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n";
        auto* wizard = new Fl_Wizard(0, 0, 1530, 850);
        Fl_Group* page = nullptr;
        // Makes 17 pages, 0 to 16, of which only the last has content. Its position then agrees
        // with WizardChild and with the panel's slot, both 16, and after the loop the page pointer
        // is left on it.
        for (int i = 0; i <= 16; ++i) {
            page = new Fl_Group(0, 0, 1530, 850);
            if (i == 16) {
                make3DReconstructionStartUpLeft(15, 55, 640, 380);
                make3DReconstructionStartUpMiddle(665, 55, 280, 785);
                make3DReconstructionStartUpRight(955, 55, 565, 785);
                outputDisplay[16] = new KorvexOutput(15, 440, 640, 400);
            }
            page->end();
        }
        wizard->end();
        wizard->value(page);
        iWizard = wizard;
        WizardChild = 16;
        window.end();
        window.show();
        // Waits until the window is really on the screen, so that the cost of its first appearance
        // stays out of the timed loops.
        window.wait_for_expose();
        Fl::flush();
    }
    ~Page() {
        // Comes first, so that no watcher is still armed while the widgets and the project
        // directory go away.
        threeDReconstructionStartUpStopWatchers();
        outputDisplay[16] = nullptr;
        iWizard = nullptr;
        WizardChild = 0;
        // Leaves the scratch directory before it is removed.
        fs::current_path("/tmp");
        // With an error code the removal reports failure without throwing, which matters in a
        // destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
        setDialogLayer(nullptr);
    }
};

// Runs the event loop until the gallery's first images are loaded, then draws.
void drawn(KorvexGallery* g) {
    while (g && !g->ready) Fl::wait(0.0);
    // Flushing only sends the drawing requests; XSync waits until the X server has handled them,
    // so the drawing falls within the measured time. A null gallery skips the wait for images but
    // is still flushed.
    Fl::flush();
    XSync(fl_display, False);
}

// The page's live callbacks as a run arms them, taken from its watchers, which are then disarmed:
// each benchmark calls them as the watchers would, without their timers.
struct LiveCallbacks {
    // Each callback takes a project file key and a number; the cases here pass 1 to rebuild the
    // galleries and 0 to refresh those that exist.
    void (*sections)(const std::string&, int);
    void (*reprojections)(const std::string&, int);
    void (*surfaces)(const std::string&, int);
};
// The pointers are copied between arming and stopping, so the callbacks remain usable once the
// watchers are disarmed.
LiveCallbacks liveCallbacks() {
    threeDReconstructionStartUpArmWatchers(false);
    auto* r = threeDReconstructionStartUpRightBox;
    const LiveCallbacks c{r->threeDWatchDog.modified, r->reprojectionsWatchDog.modified, r->surfaceViewsWatchDog.modified};
    threeDReconstructionStartUpStopWatchers();
    return c;
}

void BM_SectionsRebuildTwentyVolumes(benchmark::State& state) {
    if (!haveDisplay()) return state.SkipWithError("no X display");
    const std::string vol = benchsupport::volumeStack("kx_bench_startup_vol128x20", 128, 128, 20);
    benchsupport::warm(vol + ".img");
    Page p;
    const LiveCallbacks live = liveCallbacks();
    // The callback is given only the key, so the stack's name has to stand in the project file
    // before the loop.
    writeProjectFile(projectFile, "0460_LAST_3D_STARTUP", vol);
    for (auto _ : state) {
        live.sections("0460_LAST_3D_STARTUP", 1);
        // Waits for the first gallery alone, as the aim is the time to the first tiles; the other
        // 19 may still be loading when the iteration ends.
        drawn(threeDReconstructionStartUp3DVolumeGallery.empty() ? nullptr : threeDReconstructionStartUp3DVolumeGallery[0]);
    }
    // Checked after the timing, so that a rebuild which made too few or too many galleries does
    // not pass as a result.
    if (threeDReconstructionStartUp3DVolumeGallery.size() != 20) state.SkipWithError("not 20 galleries");
}
BENCHMARK(BM_SectionsRebuildTwentyVolumes)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SectionsRefreshTwentyVolumes(benchmark::State& state) {
    if (!haveDisplay()) return state.SkipWithError("no X display");
    const std::string vol = benchsupport::volumeStack("kx_bench_startup_vol128x20", 128, 128, 20);
    benchsupport::warm(vol + ".img");
    Page p;
    const LiveCallbacks live = liveCallbacks();
    writeProjectFile(projectFile, "0460_LAST_3D_STARTUP", vol);
    // One rebuild outside the timing gives the refresh its galleries to work on.
    live.sections("0460_LAST_3D_STARTUP", 1);
    drawn(threeDReconstructionStartUp3DVolumeGallery[0]);
    for (auto _ : state) {
        live.sections("0460_LAST_3D_STARTUP", 0);
        // Unlike the rebuild case, this waits for every gallery, so an iteration covers the
        // refresh of all of them.
        for (KorvexGallery* g : threeDReconstructionStartUp3DVolumeGallery) drawn(g);
    }
}
BENCHMARK(BM_SectionsRefreshTwentyVolumes)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SurfaceViewsTwentyVolumes(benchmark::State& state) {
    if (!haveDisplay()) return state.SkipWithError("no X display");
    // 20 volumes of 10 views each make 200 images of 256 x 256.
    const std::string surf = benchsupport::volumeStack("kx_bench_startup_surf256", 256, 10, 20);
    benchsupport::warm(surf + ".img");
    Page p;
    const LiveCallbacks live = liveCallbacks();
    writeProjectFile(projectFile, "0480_LAST_3D_STARTUP_SURFACE", surf);
    for (auto _ : state) {
        live.surfaces("0480_LAST_3D_STARTUP_SURFACE", 1);
        drawn(threeDReconstructionStartUp3DSurfaceGallery.empty() ? nullptr : threeDReconstructionStartUp3DSurfaceGallery[0]);
    }
}
BENCHMARK(BM_SurfaceViewsTwentyVolumes)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ThousandCoupledReprojections(benchmark::State& state) {
    if (!haveDisplay()) return state.SkipWithError("no X display");
    const std::string cls = benchsupport::micrographs("kx_bench_startup_cls128", 128, 128, 1000);
    benchsupport::warm(cls + ".img");
    Page p;
    const LiveCallbacks live = liveCallbacks();
    // The same pair serves as class averages and as re-projections, so the two sides match in
    // number and size.
    threeDReconstructionStartUpLeftBox->inputMultiple3D->text(cls);
    // The class averages must be loaded before the loop, or their loading would count towards the
    // first iteration.
    drawn(static_cast<KorvexGallery*>(threeDReconstructionStartUpRightBox->classAveragesTab->child(0)));
    writeProjectFile(projectFile, "0470_LAST_3D_STARTUP_REPRO", cls);
    Fl_Group* tab = threeDReconstructionStartUpRightBox->reprojectionsTab;
    for (auto _ : state) {
        live.reprojections("0470_LAST_3D_STARTUP_REPRO", 1);
        // An empty tab gives null, which is flushed without a wait; child(0) is asked for only
        // when there is a child.
        drawn(tab->children() ? static_cast<KorvexGallery*>(tab->child(0)) : nullptr);
    }
}
BENCHMARK(BM_ThousandCoupledReprojections)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SixQuietWatchersOver30s(benchmark::State& state) {
    if (!haveDisplay()) return state.SkipWithError("no X display");
    const std::string cls = benchsupport::micrographs("kx_bench_startup_cls128", 128, 128, 1000);
    Page p;
    // Set before any watcher starts, as the delay is meant for their first look.
    frontEnv().timers.watcherFirst = 0.0;
    for (const char* key : {"0460_LAST_3D_STARTUP", "0470_LAST_3D_STARTUP_REPRO", "0480_LAST_3D_STARTUP_SURFACE"})
        writeProjectFile(projectFile, key, cls);
    auto* r = threeDReconstructionStartUpRightBox;
    for (KorvexWatchDog* d : {&r->threeDWatchDog, &r->reprojectionsWatchDog, &r->surfaceViewsWatchDog}) {
        // Picks the key by the watcher's address: the re-projections watcher, for instance, gets
        // 0470_LAST_3D_STARTUP_REPRO. The keys must be those written to the project file just
        // above.
        d->key = d == &r->threeDWatchDog ? "0460_LAST_3D_STARTUP" : d == &r->reprojectionsWatchDog ? "0470_LAST_3D_STARTUP_REPRO"
                                                                                                  : "0480_LAST_3D_STARTUP_SURFACE";
        d->watchModified = true;
        d->active = true;
        d->start();
    }
    for (KorvexWatchDog2* d : {&r->threeDWatchDog2, &r->reprojectionsWatchDog2, &r->surfaceViewsWatchDog2}) {
        // These three share one key, which this case does not write to the project file.
        d->key = "6000_LAST_3D";
        d->active = true;
        d->start();
    }
    // Runs the event loop for up to 50 x 0.02 = 1 s, so that the watchers' first work is done
    // before the quiet time is measured.
    for (int i = 0; i < 50; ++i) Fl::wait(0.02);   // the file watchers find their pairs
    double cpu = 0;
    for (auto _ : state) cpu = benchsupport::idleCpuPercent(30);
    state.counters["cpu_percent"] = cpu;
}
// One iteration is the whole 30 s measurement; the result is the cpu_percent counter, not the
// time.
BENCHMARK(BM_SixQuietWatchersOver30s)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
