// The single-image display's costs on a 4096 x 4096 REAL micrograph pair in /tmp (two images of
// real data, 128 MiB, kept in the page cache):
// - a location change (read, scale, show and flush to the server); the aim: under 200 ms;
// - a zoom step between 0.5 and 0.25 of the shown picture; the aim: under 50 ms;
// - the same location change with a second display linked to it (both follow); the aim: within 3
//   times one display (the counter "ratio" of the linked case divides by the single case of the run);
// - the share of a core that four shown, idle displays take over 10 s; the aim: under 1 %.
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
#include "shell/dialogs.h"
#include "viewers/display.h"

namespace {

benchsupport::QuietDialogs quiet;

const std::string& pair4096() {
    static const std::string base = benchsupport::micrographs("kx_bench_display_4096", 4096, 4096, 2);
    benchsupport::warm(base + ".img");
    return base;
}

// Displays side by side in one shown window, the first `linked` of them linked with each other.
struct Shown {
    Fl_Double_Window* window = nullptr;
    std::vector<KorvexDisplay*> displays;
    bool make(const std::string& base, int count, int linked) {
        if (std::getenv("DISPLAY") == nullptr) return false;
        setDialogLayer(&quiet);
        window = new Fl_Double_Window(1640, 700, "bench display");
        const int w = 1600 / count;
        for (int i = 0; i < count; ++i)
            displays.push_back(new KorvexDisplay(10 + i * w, 10, w - 10, 680, nullptr, base.c_str(), false, 0, 0, 0, 0,
                                                 0, 0, 0, 1, true));
        window->end();
        window->show();
        for (int i = 0; i < linked; ++i)
            for (int j = 0; j < linked; ++j)
                if (i != j) displays[i]->linkedDisplays.push_back(displays[j]);
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            Fl::wait(0.01);
            bool ready = true;
            for (KorvexDisplay* d : displays) ready = ready && d->loads >= 1 && !d->loadPending();
            if (ready) break;
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) return false;
        }
        for (KorvexDisplay* d : displays)
            if (!d->headerRead) return false;
        return true;
    }
    ~Shown() { delete window; }
};

double singleChange = 0;   // ms of the one-display location change in this run

void LocationChange(benchmark::State& state, int linked) {
    const std::string& base = pair4096();
    Shown shown;
    if (!shown.make(base, linked > 1 ? linked : 1, linked > 1 ? linked : 0)) {
        state.SkipWithError(("no X display or no display: " + quiet.last).c_str());
        return;
    }
    KorvexDisplay* d = shown.displays[0];
    int location = 1;
    double total = 0;
    for (auto _ : state) {
        location = 3 - location;
        total += benchsupport::timedLocationChange(shown.displays, location);
    }
    const double mean = total / static_cast<double>(state.iterations());
    if (linked <= 1) singleChange = mean;
    if (linked > 1 && singleChange > 0) state.counters["ratio"] = mean / singleChange;
    state.counters["loads"] = static_cast<double>(d->loads);
    if (shown.displays.size() > 1) state.counters["loads2"] = static_cast<double>(shown.displays[1]->loads);
}
void LocationChangeOneDisplay(benchmark::State& state) { LocationChange(state, 1); }
void LocationChangeTwoLinked(benchmark::State& state) { LocationChange(state, 2); }
BENCHMARK(LocationChangeOneDisplay)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(LocationChangeTwoLinked)->Unit(benchmark::kMillisecond)->Iterations(10);

void ZoomStep(benchmark::State& state) {
    const std::string& base = pair4096();
    Shown shown;
    if (!shown.make(base, 1, 0)) {
        state.SkipWithError("no X display or no display");
        return;
    }
    KorvexDisplay* d = shown.displays[0];
    double zoom = 0.5;
    for (auto _ : state) {
        zoom = zoom == 0.5 ? 0.25 : 0.5;
        d->zoomSlider->value(zoom);
        KorvexDisplay::slider_cb(d->zoomSlider, d);
        Fl::flush();
    }
    state.counters["zoom"] = d->zoom;
}
BENCHMARK(ZoomStep)->Unit(benchmark::kMillisecond)->Iterations(10);

void IdleDisplays(benchmark::State& state) {
    const std::string& base = pair4096();
    Shown shown;
    if (!shown.make(base, 4, 0)) {
        state.SkipWithError("no X display or no display");
        return;
    }
    // The first draws of the four pictures belong to showing them, not to idling.
    const auto settle = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - settle < std::chrono::seconds(2)) Fl::wait(0.1);
    double share = 0;
    for (auto _ : state) {
        share = benchsupport::idleCpuPercent(10);
    }
    state.counters["cpu_percent"] = share;
}
BENCHMARK(IdleDisplays)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
