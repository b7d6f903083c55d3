// The camera-correction page's coupled displays: a location change in one of four displays of
// 4096 x 4096 REAL stacks coupled as the page couples them (input, average, sigma and corrected,
// each in a tab of its own, one of them shown), against the same change in one display alone. The
// aim: the coupled change within 4 times the single one (the counter "ratio" of the coupled case
// divides by the single case of the run). Needs an X display (run under xvfb-run); without one it is
// skipped.
#include <FL/Fl.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tabs.H>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui_bench_support.h"
#include "shell/dialogs.h"
#include "viewers/display.h"

namespace {

benchsupport::QuietDialogs quiet;

const std::string& stack4096() {
    static const std::string base = benchsupport::micrographs("kx_bench_camera_4096", 4096, 4096, 2);
    benchsupport::warm(base + ".img");
    return base;
}

// `count` displays of the stack, each in a tab of one tab group over a shown window, coupled.
struct Tabs {
    Fl_Double_Window* window = nullptr;
    std::vector<KorvexDisplay*> displays;
    bool make(const std::string& base, int count) {
        if (std::getenv("DISPLAY") == nullptr) return false;
        setDialogLayer(&quiet);
        window = new Fl_Double_Window(1000, 850, "bench camera");
        auto* tabs = new Fl_Tabs(10, 10, 980, 830);
        for (int i = 0; i < count; ++i) {
            auto* tab = new Fl_Group(10, 35, 980, 805, "tab");
            displays.push_back(new KorvexDisplay(10, 35, 980, 805, nullptr, base.c_str(), false, 0, 0, 0, 0, 0, 0, 0, 1,
                                                 true));
            tab->end();
        }
        tabs->end();
        window->end();
        window->show();
        coupleDisplays(displays, true);
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            Fl::wait(0.01);
            bool ready = true;
            for (KorvexDisplay* d : displays) ready = ready && d->loads >= 1 && !d->loadPending();
            if (ready) break;
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) return false;
        }
        for (KorvexDisplay* d : displays)
            if (!d->headerRead) return false;
        return true;
    }
    ~Tabs() { delete window; }
};

double singleChange = 0;   // ms of the one-display location change in this run

void LocationChange(benchmark::State& state, int count) {
    const std::string& base = stack4096();
    Tabs shown;
    if (!shown.make(base, count)) {
        state.SkipWithError(("no X display or no display: " + quiet.last).c_str());
        return;
    }
    int location = 1;
    double total = 0;
    for (auto _ : state) {
        location = 3 - location;
        total += benchsupport::timedLocationChange(shown.displays, location);
    }
    const double mean = total / static_cast<double>(state.iterations());
    if (count == 1) singleChange = mean;
    if (count > 1 && singleChange > 0) state.counters["ratio"] = mean / singleChange;
    state.counters["followed"] = static_cast<double>(shown.displays.back()->locationCounter->value() == location);
}
void LocationChangeOneDisplay(benchmark::State& state) { LocationChange(state, 1); }
void LocationChangeFourCoupled(benchmark::State& state) { LocationChange(state, 4); }
BENCHMARK(LocationChangeOneDisplay)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(LocationChangeFourCoupled)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
