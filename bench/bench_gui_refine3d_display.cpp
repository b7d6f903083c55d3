// The refinement page's display of a finished run: 20 volumes of 128^3 in "3D sections" and their
// 20 x 10 surface views of 256^2 in "3D surface views", with 200 class averages and re-projections
// of 128^2 coupled, from the result keys until the first tiles of both volume tabs are drawn (aim:
// under 1 s). The pairs are written in /tmp and removed afterwards.
// Needs an X display (run under xvfb-run); without one the case is skipped.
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
#include "pages/refine3d/refine_page.h"
#include "pages/refine3d/refine_run.h"
#include "pages/refine3d/refine_state.h"
#include "store/project_file.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

namespace fs = std::filesystem;

namespace {

// Times how long the refinement page takes to show a finished run, using the real page inside a
// wizard. The stacks are generated first, then the page's globals are pointed at a scratch project
// and a window, and the result keys are written. Each timed round calls the page's own show
// function and runs the event loop until the first gallery of each volume tab is drawn. The
// globals must be set before the panes are built and reset before the window and scratch folder
// go.
bool haveDisplay() {
    if (std::getenv("DISPLAY") == nullptr) return false;
    Fl::visual(FL_RGB);
    return true;
}

// A null gallery skips the wait and only flushes. XSync blocks until the X server has handled the
// requests, so the server's share of the drawing is counted too.
void drawn(KorvexGallery* g) {
    while (g && !g->ready) Fl::wait(0.0);
    Fl::flush();
    XSync(fl_display, False);
}

void BM_RefineDisplayTwentyVolumesWithSurfaceViews(benchmark::State& state) {
    if (!haveDisplay()) return state.SkipWithError("no X display");
    const std::string vol = benchsupport::volumeStack("kx_bench_refine_vol128x20", 128, 128, 20);
    const std::string surf = benchsupport::volumeStack("kx_bench_refine_surf256x20", 256, 10, 20);
    const std::string cls = benchsupport::micrographs("kx_bench_refine_cls128", 128, 128, 200);
    for (const std::string& f : {vol, surf, cls}) benchsupport::warm(f + ".img");
    {
        benchsupport::ScratchDir s("refine3d_display");
        benchsupport::QuietDialogs dialogs;
        setDialogLayer(&dialogs);
        fs::current_path(s.dir);
        iPrefix = "run";
        projectFile = (s.dir / "project").string();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the page uses it.
        std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n";
        Fl_Double_Window window(1530, 850, "bench");
        auto* wizard = new Fl_Wizard(0, 0, 1530, 850);
        Fl_Group* page = nullptr;
        // The wizard needs kRefinePage + 1 children for the page to sit at its own index; the
        // earlier groups stay empty.
        for (int i = 0; i <= kRefinePage; ++i) {
            page = new Fl_Group(0, 0, 1530, 850);
            if (i == kRefinePage) {
                make3DReconstructionLeft(15, 55, 640, 380);
                make3DReconstructionMiddle(665, 55, 280, 785);
                make3DReconstructionRight(955, 55, 565, 785);
                outputDisplay[kRefinePage] = new KorvexOutput(15, 440, 640, 400);
            }
            page->end();
        }
        wizard->end();
        wizard->value(page);
        iWizard = wizard;
        WizardChild = kRefinePage;
        window.end();
        window.show();
        // FLTK draws nothing in a window before its first expose, so without this wait the first
        // round could finish undrawn.
        window.wait_for_expose();
        threeDReconstructionLeftBox->input->text(cls);
        // Waits for the class averages gallery before the loop, which keeps its first loading out
        // of the timing.
        drawn(static_cast<KorvexGallery*>(threeDReconstructionRightBox->classAveragesTab->child(0)));
        writeProjectFile(projectFile, "0490_LAST_3D", vol);
        writeProjectFile(projectFile, "0500_LAST_3D_REPRO", cls);
        writeProjectFile(projectFile, "0510_LAST_3D_SURFACE", surf);
        for (auto _ : state) {
            if (!Korvex3DReconstructionShowResults()) state.SkipWithError("display failed");
            // Only the first gallery of each tab is awaited; the count of 20 is checked after the
            // loop.
            drawn(threeDReconstruction3DVolumeGallery.empty() ? nullptr : threeDReconstruction3DVolumeGallery[0]);
            drawn(threeDReconstruction3DSurfaceGallery.empty() ? nullptr : threeDReconstruction3DSurfaceGallery[0]);
        }
        if (threeDReconstruction3DVolumeGallery.size() != 20 || threeDReconstruction3DSurfaceGallery.size() != 20)
            state.SkipWithError("not 20 volumes");
        window.hide();
        // The panel belongs to the window, which is destroyed at the end of this block, so the
        // globals must let go of it and the wizard first.
        outputDisplay[kRefinePage] = nullptr;
        iWizard = nullptr;
        WizardChild = 0;
        // Leaves the scratch folder before its destructor runs, so the process is not left in a
        // removed directory.
        fs::current_path("/tmp");
        setDialogLayer(nullptr);
    }
    // The stacks are not made in the scratch folder, so they are removed by hand; a failure is
    // ignored.
    for (const std::string& f : {vol, surf, cls}) {
        std::error_code ec;
        fs::remove(f + ".hed", ec);
        fs::remove(f + ".img", ec);
    }
}
BENCHMARK(BM_RefineDisplayTwentyVolumesWithSurfaceViews)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
