// The micrograph-preparation page's result displays on a 4096 x 4096 REAL input of two micrographs
// (128 MiB in /tmp, kept in the page cache) and their prepared 1024 x 1024 pair, built as the
// result step builds them: the input above, shown at the output's size, linked with the output.
// - a location change of the forced-size input display (read 4096 x 4096, scale to 1024 x 1024,
//   show, flush); the aim: under 200 ms;
// - a location change of the output display, which the input display follows; the aim: under
//   200 ms for both.
// Every case needs an X display (run under xvfb-run); without one it is skipped.
#include <FL/Fl.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui_bench_support.h"
#include "pages/movie/prepare_logic.h"
#include "shell/dialogs.h"
#include "viewers/display.h"

namespace {

benchsupport::QuietDialogs quiet;

std::string micrographs(const std::string& name, int n, int count) {
    return benchsupport::micrographs(name, n, n, count);
}

// The two displays of the right pane (765, 55, 755, 785), as the result step makes them.
struct ResultDisplays {
    Fl_Double_Window* window = nullptr;
    KorvexDisplay* top = nullptr;
    KorvexDisplay* bottom = nullptr;
    bool make() {
        if (std::getenv("DISPLAY") == nullptr) return false;
        setDialogLayer(&quiet);
        const std::string input = micrographs("kx_bench_prepare_4096", 4096, 2);
        const std::string output = micrographs("kx_bench_prepare_1024", 1024, 2);
        benchsupport::warm(input + ".img");
        benchsupport::warm(output + ".img");
        PrepareValues v;
        v.testRun = PrepareTestRun::all;
        const PrepareResultPlan plan = prepareResultPlan(v, PrepareRecord{2, 4096, 4096, 1}, PrepareRecord{2, 1024, 1024, 1});
        if (!plan.linked || plan.inputWidth != 1024) return false;
        window = new Fl_Double_Window(1530, 850, "bench prepare");
        top = new KorvexDisplay(765, 55, 755, 392, nullptr, input.c_str(), false, plan.inputWidth, plan.inputHeight, 0, 0,
                                0, 0, 0, 1, plan.topControls);
        bottom = new KorvexDisplay(765, 447, 755, 392, nullptr, output.c_str(), false, 0, 0, 0, 0, 0, 0, 0, 1, true);
        window->end();
        window->show();
        top->linkedDisplays.push_back(bottom);
        bottom->linkedDisplays.push_back(top);
        const auto start = std::chrono::steady_clock::now();
        while (!(top->loads >= 1 && bottom->loads >= 1 && !top->loadPending() && !bottom->loadPending())) {
            Fl::wait(0.01);
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) return false;
        }
        return top->headerRead && bottom->headerRead;
    }
    ~ResultDisplays() { delete window; }
};

void change(benchmark::State& state, bool fromOutput) {
    ResultDisplays shown;
    if (!shown.make()) {
        state.SkipWithError(("no X display or no display: " + quiet.last).c_str());
        return;
    }
    KorvexDisplay* d = fromOutput ? shown.bottom : shown.top;
    int location = 1;
    for (auto _ : state) {
        location = 3 - location;
        d->locationCounter->value(location);
        d->counter_cb2();
        // The partner loads through its own timer: run it to the end of the change.
        while (shown.top->loadPending() || shown.bottom->loadPending()) Fl::wait(0.0);
        Fl::flush();
    }
    state.counters["top_loads"] = static_cast<double>(shown.top->loads);
    state.counters["bottom_loads"] = static_cast<double>(shown.bottom->loads);
    state.counters["top_width"] = shown.top->file.width;
}
void LocationChangeForcedSizeInput(benchmark::State& state) { change(state, false); }
void LocationChangeOutputFollowedByInput(benchmark::State& state) { change(state, true); }
BENCHMARK(LocationChangeForcedSizeInput)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(LocationChangeOutputFollowedByInput)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
