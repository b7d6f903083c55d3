// The 3D pages' writes: the required header values stored into a header of 100,000 records (goal:
// under 1 s), and the selection page's 21 page keys dumped into a project file of 10,000 lines
// (goal: under 50 ms). KX_BENCH_DIR chooses the file system (default /tmp).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pages/common/page_keys.h"
#include "pages/volumes/required_header.h"
#include "pages/startup3d/select_state.h"
#include "shell/header_access.h"

#include "gui_bench_support.h"

namespace {

constexpr int kRecords = 100000;
constexpr int kProjectLines = 10000;

using Scratch = benchsupport::ScratchDir;

void BM_RequiredValuesInto100000Records(benchmark::State& state) {
    Scratch s("startup3d");
    std::vector<std::uint32_t> record(kHeaderRecordWords, 0);
    record[3] = 1;
    record[12] = 64;
    record[13] = 64;
    record[kRealTypeWord - 1] = kRealTypeLittle;
    benchsupport::writeHeaderRecords(s.dir / "cls.hed", record, kRecords);
    const std::string name = (s.dir / "cls").string();
    float pixel = 1.0f;
    for (auto _ : state) {
        std::string error;
        pixel += 0.5f;   // a new value each time, so every record is written
        if (!storeRequiredHeaderValues(name, pixel, 5, error)) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_RequiredValuesInto100000Records)->Unit(benchmark::kMillisecond);

void BM_SelectPageDumpInto10000Lines(benchmark::State& state) {
    Scratch s("startup3d");
    const std::string project = (s.dir / "project").string();
    {
        std::ofstream out(project);
        for (int i = 0; i < kProjectLines; ++i) out << "0" << (1000 + i) << "_RESULT_KEY_" << i << ": value_" << i << "\n";
    }
    SelectSettings settings;
    settings.input = "final_class_averages";
    settings.option = ExtractOption::random;
    settings.seed = 2147483647;
    for (auto _ : state)
        if (!writePageKeys(project, selectPageKeys(settings, 15, "selectClassAverages").entries()))
            state.SkipWithError("dump failed");
}
BENCHMARK(BM_SelectPageDumpInto10000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
