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
#include "viewers/header_access.h"

namespace {

constexpr int kRecords = 100000;

struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        std::string where = std::getenv("KX_BENCH_DIR") ? std::getenv("KX_BENCH_DIR") : "/tmp";
        std::string pattern = where + "/kx_bench_movie_sizes_XXXXXX";
        dir = ::mkdtemp(pattern.data());
        std::vector<std::uint32_t> record(kHeaderRecordWords, 0);
        record[3] = 1;
        record[12] = 64;
        record[13] = 64;
        record[73] = 10;
        record[kRealTypeWord - 1] = kRealTypeLittle;
        std::ofstream out(dir / "movies.hed", std::ios::binary);
        for (int r = 0; r < kRecords; ++r) {
            record[0] = static_cast<std::uint32_t>(r + 1);
            record[1] = r == 0 ? kRecords - 1 : 0;
            out.write(reinterpret_cast<const char*>(record.data()), kHeaderRecordBytes);
        }
        std::ofstream(dir / "movies.img") << "data";
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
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
