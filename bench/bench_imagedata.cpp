// Conversion speed of image data between double-precision memory and the file's element types
// and byte orders, next to a plain memcpy of the same bytes. Every case moves 1 GiB on the memory
// side (134217728 doubles); the figure reported is that side's bytes per second.
//
//   Memcpy                        1 GiB copied
//   Encode/<type>[/big]           doubles -> file elements (the conversion of a write)
//   Decode/<type>[/big]           file elements -> doubles (the conversion of a read)
//   SwapInPlace/REAL              conv_fp_type_real4 big -> little on 1 GiB of REAL in place
//   FileRaw/write|read_raw        1 GiB moved raw through the large-file layer, on /dev/shm
//   File/write|read_<type>[_big]  the whole typed transfer through the large-file layer, on /dev/shm
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "imagefile/imagedata_lib.h"

namespace {

// A full run keeps three buffers of this size alive, and the raw file cases add a fourth GiB in
// /dev/shm, so doubling it adds 4 GiB to the memory needed.
constexpr std::size_t kBytes = std::size_t{1} << 30;
constexpr std::size_t kValues = kBytes / sizeof(double);

// Buffers made once and kept for the whole run; pages touched before timing.
std::vector<double>& doubles() {
    // Built on the first call and shared by later cases. The callers reach it before their timing
    // loop, so the sines are not timed. The values stay within -20000 ... 20000 and repeat about
    // every 6283 elements (2 pi / 1e-3).
    static std::vector<double> data = [] {
        std::vector<double> d(kValues);
        for (std::size_t i = 0; i < kValues; ++i) d[i] = 20000.0 * std::sin(static_cast<double>(i) * 1e-3);
        return d;
    }();
    return data;
}

// Sized at 8 bytes for each of the kValues elements; narrower types fill only the front, REAL for
// instance the first 512 MiB. Encode, Decode and SwapInPlace all overwrite this one buffer, so a
// case that needs particular contents must write them itself.
std::vector<std::byte>& file_bytes() {
    static std::vector<std::byte> data(kBytes, std::byte{0});
    return data;
}

std::vector<double>& output_doubles() {
    // Filling with zeros writes to the pages, which keeps first-touch page faults out of the first
    // timed iteration.
    static std::vector<double> data(kValues, 0.0);
    return data;
}

// Call it after the timing loop, when iterations() is the final count. `bytes` is the memory side
// of one iteration: encoding to REAL counts 1 GiB although it produces 512 MiB.
void report_bytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void BM_Memcpy(benchmark::State& state) {
    const std::vector<double>& in = doubles();
    std::vector<double>& out = output_doubles();
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), kBytes);
        // The pair makes the compiler treat the output as read after each pass; without it the
        // copy could be dropped, since nothing here uses the result.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report_bytes(state, kBytes);
}

void BM_Encode(benchmark::State& state, kx::ElementType type, bool swap) {
    const std::vector<double>& in = doubles();
    std::vector<std::byte>& out = file_bytes();
    for (auto _ : state) {
        kx::imagedata_detail::encode_from_real8(in.data(), out.data(), static_cast<std::int64_t>(kValues), type,
                                                false, swap);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report_bytes(state, kBytes);
}

void BM_Decode(benchmark::State& state, kx::ElementType type, bool swap) {
    std::vector<std::byte>& in = file_bytes();
    // The shared buffer may hold another case's elements, so it is refilled here, untimed, with
    // the same type and swap flag that the loop decodes with.
    kx::imagedata_detail::encode_from_real8(doubles().data(), in.data(), static_cast<std::int64_t>(kValues), type,
                                            false, swap);
    std::vector<double>& out = output_doubles();
    for (auto _ : state) {
        kx::imagedata_detail::decode_to_real8(in.data(), out.data(), static_cast<std::int64_t>(kValues), type, false,
                                              swap);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report_bytes(state, kBytes);
}

void BM_SwapInPlace(benchmark::State& state) {
    std::vector<std::byte>& data = file_bytes();
    // 2^30 / 4 = 268435456 elements, twice kValues, because here the whole buffer is REAL.
    const std::int64_t count = static_cast<std::int64_t>(kBytes / 4);
    std::int64_t ierr = 0;
    for (auto _ : state) {
        // The result is the next iteration's input, so the byte order flips on each pass; the
        // contents don't matter, only that every pass covers the same 1 GiB.
        kx::conv_fp_type_real4(kx::kRealTypeBigEndian, kx::kRealTypeLittleEndian, data, count, ierr);
        benchmark::DoNotOptimize(data.data());
        benchmark::ClobberMemory();
    }
    if (ierr != 0) state.SkipWithError("conversion failed");
    report_bytes(state, kBytes);
}

// The whole transfer: 1 GiB of doubles written as `type` to a file in /dev/shm, or read back.
void BM_File(benchmark::State& state, const char* type, std::int64_t realtype, bool write) {
    // The process id keeps two runs at the same time from sharing a file.
    const std::string path = "/dev/shm/kx_bench_imagedata_" + std::to_string(::getpid()) + ".img";
    std::int64_t unit = 2, ierr = 0;
    kx::open_imfile(unit, path, 1, ierr);
    if (ierr != 0) {
        state.SkipWithError("cannot open the file in /dev/shm");
        return;
    }
    // `num` is the transfer calls' own copy of the unit and is tested for 0 below as their failure
    // sign; `unit` stays apart so that close_imfile still gets the number that was opened.
    std::int64_t num = unit, format = realtype;
    const std::int64_t count = static_cast<std::int64_t>(kValues);
    // This untimed write gives the read case something to read. For the write case it means that
    // the timed passes overwrite a file already at full size instead of growing it.
    kx::write_real_data_to_file(num, doubles(), count, type, false, format, 1);
    std::vector<double>& out = output_doubles();
    for (auto _ : state) {
        // The direction is tested once per whole transfer, which costs nothing measurable beside
        // it.
        if (write) kx::write_real_data_to_file(num, doubles(), count, type, false, format, 1);
        else kx::read_real_data_from_file(num, out, count, type, false, format, 1, false);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (num == 0) state.SkipWithError("transfer failed");
    kx::close_imfile(unit);
    // /dev/shm is held in memory, so a file left behind would go on occupying it after the run. A
    // failed transfer passes through here too.
    std::remove(path.c_str());
    report_bytes(state, kBytes);
}

// The floor of the transfers: the same 1 GiB moved raw through the large-file layer.
void BM_FileRaw(benchmark::State& state, bool write) {
    const std::string path = "/dev/shm/kx_bench_imagedata_raw_" + std::to_string(::getpid()) + ".img";
    std::int64_t unit = 2, ierr = 0;
    kx::open_imfile(unit, path, 1, ierr);
    if (ierr != 0) {
        state.SkipWithError("cannot open the file in /dev/shm");
        return;
    }
    const std::int64_t bytes = static_cast<std::int64_t>(kBytes);
    // As in BM_File, the file is filled before timing: reads find their data and timed writes
    // replace existing bytes.
    kx::write_imfile_at(unit, 1, bytes, doubles().data(), ierr);
    std::vector<double>& out = output_doubles();
    for (auto _ : state) {
        if (write) kx::write_imfile_at(unit, 1, bytes, doubles().data(), ierr);
        else kx::read_imfile_at(unit, 1, bytes, out.data(), ierr);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (ierr != 0) state.SkipWithError("transfer failed");
    kx::close_imfile(unit);
    std::remove(path.c_str());
    report_bytes(state, kBytes);
}

using kx::ElementType;
// Byte orders for BM_File, which takes a format code; BM_Encode and BM_Decode take a swap flag
// instead.
constexpr std::int64_t kBig = kx::kRealTypeBigEndian;
constexpr std::int64_t kLittle = kx::kRealTypeLittleEndian;

// UseRealTime bases the rate on wall-clock time rather than the main thread's processor time, so
// time spent waiting or in other threads counts as well.
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
// The second argument only names the case, here BM_Encode/INTG; those after it are passed to the
// function behind `state`.
BENCHMARK_CAPTURE(BM_Encode, INTG, ElementType::kIntg, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Decode, INTG, ElementType::kIntg, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Encode, REAL, ElementType::kReal, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Decode, REAL, ElementType::kReal, false)->Unit(benchmark::kMillisecond)->UseRealTime();
// The final true is `swap`, which yields big-endian elements on a little-endian machine.
BENCHMARK_CAPTURE(BM_Encode, INTG_big, ElementType::kIntg, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Decode, INTG_big, ElementType::kIntg, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Encode, REAL_big, ElementType::kReal, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Decode, REAL_big, ElementType::kReal, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Encode, DBLE_big, ElementType::kDble, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Decode, DBLE_big, ElementType::kDble, true)->Unit(benchmark::kMillisecond)->UseRealTime();
// Name() replaces the function name, so a filter must look for SwapInPlace, not BM_SwapInPlace.
BENCHMARK(BM_SwapInPlace)->Name("SwapInPlace/REAL")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FileRaw, write_raw, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FileRaw, read_raw, false)->Unit(benchmark::kMillisecond)->UseRealTime();
// The last argument picks the direction: true times the write, false the read back. Type and byte
// order must agree with the label by hand, as nothing checks them against it.
BENCHMARK_CAPTURE(BM_File, write_INTG, "INTG", kLittle, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_File, read_INTG, "INTG", kLittle, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_File, write_REAL_big, "REAL", kBig, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_File, read_REAL_big, "REAL", kBig, false)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
