// The correlation-picking page's cost: a location change in three linked 4096 x 4096 views (the
// micrograph, the filtered micrograph and the correlation image) with the boxes of a 200,000-line
// peaks file, circles on the correlation view; aim: within 3 x the same change in one view without
// boxes (Arg 0). The images are the picking benchmark's (reused in the temporary folder). Needs
// an X display (run under xvfb-run); skipped without one.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gui_bench_support.h"
#include "shell/dialogs.h"
#include "viewers/display.h"

namespace {

namespace fs = std::filesystem;

benchsupport::QuietDialogs quiet;

void BM_CorrelationLinkedViewsWithBoxes(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display");
        return;
    }
    setDialogLayer(&quiet);
    const std::string mics = benchsupport::micrographs("kx_bench_pick_mics", 4096, 4096, 2);
    const std::string ccf = benchsupport::micrographs("kx_bench_pick_modvar", 4096, 4096, 2);
    std::string pattern = (fs::temp_directory_path() / "kx_bench_corrpick_XXXXXX").string();
    const fs::path dir = ::mkdtemp(pattern.data());
    const std::string peaks = (dir / "peaks.plt").string();
    {
        std::FILE* f = std::fopen(peaks.c_str(), "w");
        for (std::int64_t n = 0; n < 200000; ++n)
            std::fprintf(f, "%10lld %10lld %10lld\n", static_cast<long long>((n * 37) % 4096),
                         static_cast<long long>((n * 101) % 4096), static_cast<long long>(1 + n % 2000));
        std::fclose(f);
    }
    benchsupport::warm(mics + ".img");
    benchsupport::warm(ccf + ".img");
    const bool linked = state.range(0) != 0;
    auto* window = new Fl_Double_Window(1540, 850);
    std::vector<KorvexDisplay*> views;
    const std::vector<std::string> files = linked ? std::vector<std::string>{mics, mics, ccf} : std::vector{mics};
    for (const std::string& file : files)
        views.push_back(new KorvexDisplay(800, 80, 720, 500, nullptr, file.c_str(), false, 0, 0, 0.0, 0.0, 0, 0, 0, 1,
                                          true));
    window->end();
    window->show();
    if (linked) {
        for (KorvexDisplay* d : views) {
            const double radius = d == views.back() ? 5 : 0;
            d->KorvexDisplayPltFileMarkers(peaks.c_str(), 1, 33, 88, true, radius, false, 0);
        }
        coupleDisplays(views, true);
    }
    int location = 1;
    double worst = 0;
    for (auto _ : state) {
        location = location == 1 ? 2 : 1;
        const double ms = benchsupport::timedLocationChange(views, location);
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms"] = worst;
    delete window;
    Fl::flush();
    std::error_code ec;
    fs::remove_all(dir, ec);
    setDialogLayer(nullptr);
}
BENCHMARK(BM_CorrelationLinkedViewsWithBoxes)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
