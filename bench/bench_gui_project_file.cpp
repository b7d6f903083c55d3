// The project file under a page dump: a page writes its 60 entries one by one (each a locked
// read-modify-write of the whole file) and then sorts its entries, into a file of 1,000 lines.
// The dump must stay well under 50 ms, so that pressing Next or Run never lags. KX_BENCH_DIR
// chooses the file system (default /tmp).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "store/project_file.h"

namespace {

std::string makeProject(const std::filesystem::path& dir, int lines) {
    const std::string file = (dir / ".korvex_project_XXXXbench1").string();
    std::ofstream out(file, std::ios::trunc);
    out << "0000_SINGLE_PARTICLES_ANALYIS:\n";
    int n = 1;
    for (int i = 0; n < lines / 2; ++i, ++n) out << (1000 + i) << "_RESULT_ENTRY: /data/run/micrographs_" << i << ".hed\n";
    for (int page = 1; n < lines; ++page) {
        for (int k = 0; k < 40 && n < lines; ++k, ++n) {
            char key[64];
            std::snprintf(key, sizeof key, "PAGE_%02d_%03d_widget%d", page, k, k);
            out << key << ": " << (k * 3.25) << "\n";
        }
    }
    return file;
}

void BM_PageDumpInto1000Lines(benchmark::State& state) {
    std::string where = std::getenv("KX_BENCH_DIR") ? std::getenv("KX_BENCH_DIR") : "/tmp";
    std::string pattern = where + "/kx_bench_project_XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern.data());
    for (auto _ : state) {
        state.PauseTiming();
        const std::string file = makeProject(dir, 1000);
        state.ResumeTiming();
        bool ok = writeProjectFile(file, "PAGE_09_000_title", "Pick Particles");
        for (int i = 1; i < 59; ++i) {
            ok = writeProjectFile(file, "PAGE_09_" + std::to_string(100 + i).substr(1) + "_field" + std::to_string(i),
                                  std::to_string(i * 1.5)) && ok;
        }
        ok = writeProjectFile(file, "PAGE_09_059_runButtonName", "Pick") && ok;
        ok = sortProjectFile(file, "PAGE_") && ok;
        if (!ok) state.SkipWithError("a write failed");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PageDumpInto1000Lines)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same dump as one locked rewrite (writeProjectFileEntries).
void BM_PageDumpInOneRewrite(benchmark::State& state) {
    std::string where = std::getenv("KX_BENCH_DIR") ? std::getenv("KX_BENCH_DIR") : "/tmp";
    std::string pattern = where + "/kx_bench_project_XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern.data());
    std::vector<std::pair<std::string, std::string>> dump = {{"PAGE_09_000_title", "Pick Particles"}};
    for (int i = 1; i < 59; ++i) {
        dump.emplace_back("PAGE_09_" + std::to_string(100 + i).substr(1) + "_field" + std::to_string(i),
                          std::to_string(i * 1.5));
    }
    dump.emplace_back("PAGE_09_059_runButtonName", "Pick");
    for (auto _ : state) {
        state.PauseTiming();
        const std::string file = makeProject(dir, 1000);
        state.ResumeTiming();
        if (!writeProjectFileEntries(file, dump, "PAGE_")) state.SkipWithError("the write failed");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PageDumpInOneRewrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
