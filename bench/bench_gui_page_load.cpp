// Load of a page from the project file: a page of 60 keys read back from a file of 5,000 lines,
// against one read of that file. The page's reader reads the file once, so the load should take
// at most twice one read (the old way, one read a key, took 60). The ratio is printed as the
// counter "loadPerRead" of BM_PageLoad60Keys. KX_BENCH_DIR chooses the file system (default /tmp).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui_bench_support.h"
#include "pages/common/page_keys.h"
#include "store/project_file.h"
#include "store/project_lock.h"

namespace {

constexpr int kLines = 5000;
constexpr int kPage = 9;

// The project of a long work flow: result keys, then the page keys of 25 pages, the loaded page's
// 60 among them.
std::string makeProject(const std::filesystem::path& dir) {
    const std::string file = (dir / ".korvex_project_XXXXbench2").string();
    std::ofstream out(file, std::ios::trunc);
    out << "0000_SINGLE_PARTICLES_ANALYIS:\n";
    int n = 1;
    for (int i = 0; n < kLines / 5; ++i, ++n) out << (1000 + i) << "_RESULT_ENTRY: /data/run/micrographs_" << i << ".hed\n";
    for (int page = 1; n < kLines; page = page % 25 + 1) {
        for (int k = 0; k < 60 && n < kLines; ++k, ++n) {
            char key[80];
            std::snprintf(key, sizeof key, "PAGE_%02d_%03d_widget%d_%d", page, k, k, n);
            out << key << ": " << (k * 3.25) << "\n";
        }
    }
    return file;
}

// The loaded page's layout: 60 entries whose keys are spread over the file.
PageKeyEntries layout(const std::string& file) {
    PageKeyEntries keys;
    std::vector<std::string> lines;
    readTextLines(file, lines);
    char head[16];
    std::snprintf(head, sizeof head, "PAGE_%02d_", kPage);
    for (const std::string& l : lines) {
        if (l.rfind(head, 0) != 0 || keys.size() == 60) continue;
        keys.emplace_back(l.substr(0, l.find(':')), "");
    }
    return keys;
}

struct Fixture {
    Fixture() {
        const char* where = std::getenv("KX_BENCH_DIR");
        std::string pattern = std::string(where ? where : "/tmp") + "/kx_bench_load_XXXXXX";
        dir = ::mkdtemp(pattern.data());
        file = makeProject(dir);
        keys = layout(file);
        benchsupport::warm(file);
    }
    ~Fixture() { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
    std::string file;
    PageKeyEntries keys;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_OneReadOfTheFile(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) benchmark::DoNotOptimize(readProjectFile(f.file, f.keys.back().first));
}
BENCHMARK(BM_OneReadOfTheFile)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_PageLoad60Keys(benchmark::State& state) {
    Fixture& f = fixture();
    if (f.keys.size() != 60) state.SkipWithError("the page has not 60 keys");
    // One read, timed here too, so that the ratio comes from one run.
    const auto start = std::chrono::steady_clock::now();
    int reads = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300)) {
        benchmark::DoNotOptimize(readProjectFile(f.file, f.keys.back().first));
        ++reads;
    }
    const double timeOfOneRead = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reads;
    const auto loadStart = std::chrono::steady_clock::now();
    std::int64_t loads = 0;
    for (auto _ : state) {
        PageKeyReader r(f.file, f.keys);
        for (int k = 0; k < 60; ++k) benchmark::DoNotOptimize(r.real(k));
        ++loads;
    }
    const double perLoad =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count() / static_cast<double>(loads);
    state.counters["loadPerRead"] = perLoad / timeOfOneRead;
}
BENCHMARK(BM_PageLoad60Keys)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace
