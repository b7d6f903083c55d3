// The plot widget's costs on generated PLT files in /tmp:
// - reading 100,000 points in four curves and building the plot, and that plus the first drawing;
//   the aim: under 300 ms;
// - a redraw of that plot; the aim: under 30 ms;
// - 10,000 bars read, built and drawn; the aim: under 50 ms.
// The drawing cases need an X display (run under xvfb-run); without one they are skipped.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plot/plot_widget.h"
#include "plot/plt_reader.h"

namespace {

std::string pltFile(const char* name, int points, int curves) {
    const std::string path = (std::filesystem::temp_directory_path() / (std::string(name) + "_" +
                              std::to_string(::getpid()) + ".plt")).string();
    if (std::filesystem::exists(path)) return path;
    std::ofstream out(path);
    out << "Title\nVertical\nHorizontal\n";
    const int per = points / curves;
    char line[96];
    for (int c = 1; c <= curves; ++c)
        for (int i = 0; i < per; ++i) {
            std::snprintf(line, sizeof line, "%.6g %.6g %d\n", std::sin(i * 0.001 * c) * 100.0 + c, i * 0.01, c);
            out << line;
        }
    return path;
}

struct Cleanup {
    std::vector<std::string> files;
    ~Cleanup() {
        for (const auto& f : files) std::filesystem::remove(f);
    }
} cleanup;

bool haveDisplay() {
    static const bool ok = [] {
        if (std::getenv("DISPLAY") == nullptr) return false;
        Fl::visual(FL_RGB);
        return true;
    }();
    return ok;
}

KorvexPlot* makePlot(Fl_Window* window, const std::string& file, bool bars) {
    std::vector<int> styles{CA_SIMPLE};
    window->begin();
    auto* plot = new KorvexPlot(0, 0, window->w(), window->h(), nullptr, nullptr, 0, "x", file.c_str(), nullptr,
                                nullptr, 0, 0, bars, true, 0, {FL_RED, FL_BLUE, FL_GREEN, FL_MAGENTA}, styles, 0, 0, 0,
                                0, 0, "y", false, nullptr, nullptr, nullptr, 1, true, true, false, false, 0, 0, 0, 0,
                                false, false, 4.0);
    window->end();
    return plot;
}

// One full drawing of the plot through its offscreen, finished by the server.
void drawNow(Fl_Window* window, KorvexPlot* plot) {
    window->make_current();
    plot->damage(FL_DAMAGE_ALL);
    plot->draw();
    XSync(fl_display, False);
}

void BM_ReadOnly(benchmark::State& state) {
    const std::string file = pltFile("kx_bench_curves", 100000, 4);
    cleanup.files.push_back(file);
    for (auto _ : state) {
        imPlot data;
        std::string message;
        benchmark::DoNotOptimize(readPltFile(file, 0, data, message));
    }
}
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond);

void BM_ReadBuildDraw(benchmark::State& state, bool bars, int points) {
    if (!haveDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    const std::string file = pltFile(bars ? "kx_bench_bars" : "kx_bench_curves", points, bars ? 1 : 4);
    cleanup.files.push_back(file);
    Fl_Double_Window window(1000, 700, "bench");
    window.show();
    Fl::flush();
    for (auto _ : state) {
        KorvexPlot* plot = makePlot(&window, file, bars);
        drawNow(&window, plot);
        state.PauseTiming();
        window.remove(plot);
        delete plot;
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_ReadBuildDraw, curves_100k, false, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadBuildDraw, bars_10k, true, 10000)->Unit(benchmark::kMillisecond);

void BM_Redraw(benchmark::State& state) {
    if (!haveDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    const std::string file = pltFile("kx_bench_curves", 100000, 4);
    Fl_Double_Window window(1000, 700, "bench");
    KorvexPlot* plot = makePlot(&window, file, false);
    window.show();
    drawNow(&window, plot);
    for (auto _ : state) drawNow(&window, plot);
}
BENCHMARK(BM_Redraw)->Unit(benchmark::kMillisecond);

}  // namespace
