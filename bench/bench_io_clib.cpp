// Throughput of the large-file layer: positioned writes and reads of one block straight from
// and into the caller's buffer, against a file in the temporary directory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/io_clib.h"

namespace {

struct TempFile {
  std::string dir;
  std::string name;
  TempFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kx_bench_io_XXXXXX").string();
    dir = mkdtemp(pattern.data());
    name = dir + "/bench.img";
  }
  ~TempFile() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_WriteImfileAt(benchmark::State& state) {
  const std::int64_t bytes = state.range(0);
  TempFile file;
  std::int64_t ierr = 0;
  kx::open_imfile(2, file.name, 1, ierr);
  std::vector<char> block(static_cast<std::size_t>(bytes), 'x');
  for (auto _ : state) {
    kx::write_imfile_at(2, 1, bytes, block.data(), ierr);
    benchmark::DoNotOptimize(ierr);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  std::int64_t unit = 2;
  kx::close_imfile(unit);
}

void BM_ReadImfileAt(benchmark::State& state) {
  const std::int64_t bytes = state.range(0);
  TempFile file;
  std::int64_t ierr = 0;
  kx::open_imfile(2, file.name, 1, ierr);
  std::vector<char> block(static_cast<std::size_t>(bytes), 'x');
  kx::write_imfile_at(2, 1, bytes, block.data(), ierr);
  for (auto _ : state) {
    kx::read_imfile_at(2, 1, bytes, block.data(), ierr);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  std::int64_t unit = 2;
  kx::close_imfile(unit);
}

// One header block, one 4k section, one 64 MiB volume.
BENCHMARK(BM_WriteImfileAt)->Arg(1024)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadImfileAt)->Arg(1024)->Arg(16 << 20)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
