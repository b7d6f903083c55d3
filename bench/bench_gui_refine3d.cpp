// The refinement page's dump: its 58 page keys written into a project file of 10,000 lines in one
// locked rewrite (goal: under 50 ms). KX_BENCH_DIR chooses the file system (default /tmp).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "pages/common/page_keys.h"
#include "pages/refine3d/refine_state.h"

#include "gui_bench_support.h"

namespace {

constexpr int kProjectLines = 10000;

void BM_RefinePageDumpInto10000Lines(benchmark::State& state) {
    benchsupport::ScratchDir s("refine3d");
    const std::string project = (s.dir / "project").string();
    {
        std::ofstream out(project);
        for (int i = 0; i < kProjectLines; ++i) out << "0" << (1000 + i) << "_RESULT_KEY_" << i << ": value_" << i << "\n";
    }
    RefineSettings settings;
    resetRefineValues(settings, DarmeskStruct{}, true);
    settings.input = "final_class_averages";
    settings.input3D = "last_volumes";
    for (auto _ : state)
        if (!writePageKeys(project, refinePageEntries(settings, "threeDRunAllButton")))
            state.SkipWithError("dump failed");
}
BENCHMARK(BM_RefinePageDumpInto10000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
