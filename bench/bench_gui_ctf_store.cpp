// The prepare-CTF page's writes: the missing microscope values stored into a header of 100,000
// records (should stay under 1 s), and the page's 26 keys with the run's radii dumped into a
// project file of 10,000 lines (should stay under 50 ms). KX_BENCH_DIR chooses the file system
// (default /tmp).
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
#include "pages/ctf/prepare_ctf_state.h"
#include "pages/ctf/required_header_values.h"
#include "store/project_file.h"
#include "shell/header_access.h"

#include "gui_bench_support.h"

namespace {

constexpr int kRecords = 100000;
constexpr int kProjectLines = 10000;

using Scratch = benchsupport::ScratchDir;

void BM_MissingValuesInto100000Records(benchmark::State& state) {
    Scratch s("ctf");
    std::vector<std::uint32_t> record(kHeaderRecordWords, 0);
    record[3] = 1;
    // Indices count from 0 while header words are numbered from 1, as the subtraction for
    // kRealTypeWord shows; these are words 13 and 14.
    record[12] = 256;
    record[13] = 256;
    record[kRealTypeWord - 1] = kRealTypeLittle;
    const std::string name = (s.dir / "mic.hed").string();
    // The header is written once, outside the timing, with the same record repeated, so the loop
    // measures only the storing.
    benchsupport::writeHeaderRecords(name, record, kRecords);
    RequiredValuesFields f;
    f.voltage = 300;
    f.sphericalAberration = 2.7;
    f.focalDistance = 3.4;
    f.pixelSize = 1.1;
    f.aperture = 100;
    f.defocus1 = 20000;
    f.defocus2 = 19000;
    f.defocusAngle = 30;
    f.withDefocus = true;
    std::string error;
    for (auto _ : state)
        if (!storeRequiredHeaderValues(name, f, error)) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_MissingValuesInto100000Records)->Unit(benchmark::kMillisecond);

void BM_PageDumpInto10000Lines(benchmark::State& state) {
    Scratch s("ctf");
    const std::string name = (s.dir / "project").string();
    std::string lines;
    for (int i = 0; i < kProjectLines; ++i)
        lines += (i % 2 ? "PAGE_" + std::to_string(10 + i % 12) + "_" : std::string("0")) + std::to_string(i) +
                 "_KEY: value of line " + std::to_string(i) + "\n";
    PrepareCTFSettings settings;
    settings.input = "p_micrographs.hed";
    settings.msaClassify = true;
    for (auto _ : state) {
        // The dump changes the file, so it is restored, untimed, to the same 10,000 lines before
        // each iteration. The temporary stream closes at the end of its statement, so the text is
        // written out before timing resumes.
        state.PauseTiming();
        std::ofstream(name, std::ios::trunc) << lines;
        state.ResumeTiming();
        // Both writes are timed together, the page keys first; the radii are written only if the
        // keys succeeded.
        if (!writePageKeys(name, prepareCTFPageKeys(settings, "DO_IT_ALL").entries()) ||
            !writeProjectFileEntries(name, prepareCTFRadiusEntries(settings), ""))
            state.SkipWithError("dump failed");
    }
}
BENCHMARK(BM_PageDumpInto10000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
