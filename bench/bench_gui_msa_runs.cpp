// The MSA and classification pages: the page dump of the refinement page (48 entries) into a
// project file of 10,000 lines (the aim: under 50 ms a dump), and the eigenimage watcher's rebuild
// of the eigenimage tab for 69 eigenimages of 256 x 256 (the aim: under 100 ms). Both need an X
// display (run under xvfb-run); without one they are skipped. The files go into $KX_BENCH_DIR (else
// /tmp) and are removed afterwards.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Wizard.H>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "gui_bench_support.h"
#include "pages/msa/msa_page.h"
#include "pages/msa/msa_run.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/pages.h"
#include "viewers/gallery.h"

namespace {

benchsupport::QuietDialogs quiet;

// The refinement page's panes in a window of their own, in the scratch folder.
struct Page {
    explicit Page(const benchsupport::ScratchDir& scratch) {
        std::filesystem::current_path(scratch.dir);
        iPrefix = "run";
        projectFile = "proj";
        window = new Fl_Double_Window(1530, 850, "MSA bench");
        iWizard = new Fl_Wizard(10, 30, 1520, 820);
        for (int n = 0; n < kWizardPages; ++n) {
            auto* page = new Fl_Group(10, 30, 1520, 820);
            if (n == 18) {
                makeMSAandClassificationLeft(15, 55, 640, 480);
                makeMSAandClassificationMiddle(665, 55, 280, 785);
                makeMSAandClassificationRight(955, 55, 565, 785);
            }
            page->end();
        }
        iWizard->end();
        window->end();
        window->show();
        WizardChild = 18;
        while (Fl::wait(0) > 0) {
        }
    }
    ~Page() {
        iWizard = nullptr;
        WizardChild = 0;
        delete window;
        Fl::wait(0);
        std::filesystem::current_path("/");
    }
    Fl_Double_Window* window = nullptr;
};

bool display() { return std::getenv("DISPLAY") != nullptr; }

void PageDumpIntoA10000LineProjectFile(benchmark::State& state) {
    if (!display()) return state.SkipWithError("needs an X display");
    setDialogLayer(&quiet);
    benchsupport::ScratchDir scratch("msa_dump");
    Page page(scratch);
    {
        std::ofstream out("proj");
        out << "0000_SINGLE_PARTICLES_ANALYIS:\n";
        for (int k = 0; k < 9999; ++k) out << "PAGE_" << (k % 2 ? "07" : "25") << "_" << k % 1000 << "_entry" << k << ": value\n";
    }
    for (auto _ : state)
        if (!msaDump(18, "msaANDclassify")) return state.SkipWithError("the dump failed");
    state.counters["lines"] = 10000;
}
BENCHMARK(PageDumpIntoA10000LineProjectFile)->Unit(benchmark::kMillisecond);

void WatcherRebuildOf69Eigenimages(benchmark::State& state) {
    if (!display()) return state.SkipWithError("needs an X display");
    setDialogLayer(&quiet);
    benchsupport::ScratchDir scratch("msa_watch");
    Page page(scratch);
    const std::string eigen = benchsupport::micrographs("kx_bench_msa_eigen", 256, 256, 69);
    std::ofstream("proj") << "0000_SINGLE_PARTICLES_ANALYIS:\n0340_LAST_EIGENIMAGES: " << eigen << "\n";
    for (auto _ : state) {
        KorvexMSAandClassificationWatchDog_cb("0340_LAST_EIGENIMAGES", 1);
        if (msaAndClassificationRightBox->eigenimagesTab->children() == 0) return state.SkipWithError("no gallery");
    }
    std::filesystem::remove(eigen + ".hed");
    std::filesystem::remove(eigen + ".img");
}
BENCHMARK(WatcherRebuildOf69Eigenimages)->Unit(benchmark::kMillisecond);

}  // namespace
