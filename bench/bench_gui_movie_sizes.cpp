// The movie page's particle-size store into a header of 100,000 records, against a plain copy of
// that header file (read and written in 1 MiB pieces): the store should take under 1 s and stay
// within twice the copy. KX_BENCH_DIR chooses the file system (default /tmp).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pages/movie/movie_sizes.h"
#include "shell/header_access.h"

#include "gui_bench_support.h"

namespace {

constexpr int kRecords = 100000;

// The scratch folder with a header of kRecords records.
struct Scratch : benchsupport::ScratchDir {
    Scratch() : ScratchDir("movie_sizes") {
        std::vector<std::uint32_t> record(kHeaderRecordWords, 0);
        record[3] = 1;
        record[12] = 64;
        record[13] = 64;
        record[73] = 10;
        record[kRealTypeWord - 1] = kRealTypeLittle;
        benchsupport::writeHeaderRecords(dir / "movies.hed", record, kRecords);
    }
};

void BM_SizeStoreInto100000Records(benchmark::State& state) {
    Scratch s;
    const std::string name = (s.dir / "movies").string();
    double lower = 30;
    for (auto _ : state) {
        std::string error;
        lower = lower == 30 ? 31 : 30;   // a change every round
        if (!storeParticleSizes({name, "", ""}, lower, 60, error)) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_SizeStoreInto100000Records)->Unit(benchmark::kMillisecond);

void BM_PlainCopyOf100000Records(benchmark::State& state) {
    Scratch s;
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        std::ifstream in(s.dir / "movies.hed", std::ios::binary);
        std::ofstream out(s.dir / "copy.hed", std::ios::binary | std::ios::trunc);
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
            out.write(buffer.data(), in.gcount());
    }
}
BENCHMARK(BM_PlainCopyOf100000Records)->Unit(benchmark::kMillisecond);

}  // namespace
