// The interactive-picking page's cost: a location change of the picking view whose coordinates file
// holds 100,000 lines (2,000 micrographs of 50 picks): the shown micrograph's picks written into the
// file and the next one's read from it (aim: under 100 ms). Needs an X display (run under xvfb-run);
// skipped without one.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gui_bench_support.h"
#include "shell/dialogs.h"
#include "shell/widgets.h"
#include "viewers/display.h"
#include "viewers/display_logic.h"

namespace {

namespace fs = std::filesystem;

benchsupport::QuietDialogs quiet;

void BM_PickingLocationChangeOver100000Picks(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display");
        return;
    }
    setDialogLayer(&quiet);
    const std::string mics = benchsupport::micrographs("kx_bench_int_mics", 1024, 1024, 2);
    benchsupport::warm(mics + ".img");
    std::string pattern = (fs::temp_directory_path() / "kx_bench_interactive_XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const std::string picks = (dir / "p_int_picks.plt").string();
    {
        std::FILE* f = std::fopen(picks.c_str(), "w");
        for (int location = 1; location <= 2000; ++location)
            for (int n = 0; n < 50; ++n)
                std::fputs((formatPickLine(1 + (n * 37) % 1000, 1 + (n * 101) % 1000, location) + "\n").c_str(), f);
        std::fclose(f);
    }
    auto* window = new Fl_Double_Window(1540, 850);
    auto* boxSize = new KorvexValueInput(10, 10, 60, 20);
    boxSize->value(64);
    auto* d = new KorvexDisplay(800, 80, 720, 700, nullptr, mics.c_str(), false, 0, 0, 0.0, 0.0, 0, 0, 0, 1, true);
    window->end();
    window->show();
    Scroll_Box* view = d->pickingView;
    view->data->pickFileName = picks;
    view->pickingEnabled = state.range(0) != 0;   // 0: the same change without picking, for reference
    view->user_data(boxSize);
    if (view->pickingEnabled) view->readPickedParticles(1);
    int location = 1;
    double worst = 0;
    for (auto _ : state) {
        location = location == 1 ? 2 : 1;
        const double ms = benchsupport::timedLocationChange({d}, location);
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms"] = worst;
    state.counters["picks_shown"] = static_cast<double>(view->data->picks.x.size());
    delete window;
    Fl::flush();
    std::error_code ec;
    fs::remove_all(dir, ec);
    setDialogLayer(nullptr);
}
BENCHMARK(BM_PickingLocationChangeOver100000Picks)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
