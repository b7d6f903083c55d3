// The out-of-core 2D transform of an image file against the in-core transform of the same image.
//
// A REAL pair of one N x N image (N = 4096 unless KX_BENCH_FFT_N says otherwise) is written once
// into a temporary directory; then
//   - OutOfCore/L: ec_fft2d forward into a COMP pair with a transposition buffer of L lines
//     (L = N: one pass, the image in core; smaller L: two passes over the file);
//   - InCore: the image read with read_imag, its transform by inc2d_fft2d (scaled, transposed)
//     and the COMP result written with write_imag, the same file traffic in one go.
// Needs KORVEX_ROOT (logical names and the version stamp of the headers).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/io_clib.h"
#include "fft/cuda_dummy.h"
#include "fft/fft_lib.h"
#include "fft/fft_lib_excore.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"

namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kIxlp = 13, kIylp = 14, kReadonly = 99;

std::int64_t size_n() {
    const char* v = std::getenv("KX_BENCH_FFT_N");
    return v ? std::max<std::int64_t>(2, std::atoll(v)) : 4096;
}

// The temporary directory with the input pair, made once.
struct Workdir {
    fs::path dir;
    std::int64_t n = size_n();
    Workdir() {
        dir = fs::temp_directory_path() / ("kx_bench_fft_excore_" + std::to_string(getpid()));
        fs::create_directories(dir);
        fs::current_path(dir);
        kx::fftw_module.use_fftw = true;
        kx::Idat h;
        put_idat_img_size_2d(h, n, n);
        std::string t = "REAL";
        std::int64_t num = 0, lbuf = 0;
        kx::openim(num, "img", h, lbuf, "NEW", t);
        kx::put_into_idat_type(h, "REAL");
        std::vector<double> d(static_cast<std::size_t>(n * n));
        for (std::size_t i = 0; i < d.size(); ++i) d[i] = std::sin(0.001 * static_cast<double>(i % 7919));
        kx::write_imag(num, 1, h, d);
        kx::write_head(num, 1, h, "REAL", "bench", "", "NEW", "");
        kx::closeim(num, h);
    }
    ~Workdir() {
        std::error_code ec;
        fs::current_path("/", ec);
        fs::remove_all(dir, ec);
    }
};

Workdir& work() {
    static Workdir w;
    return w;
}

void OutOfCore(benchmark::State& state) {
    const std::int64_t n = work().n;
    const std::int64_t lines = std::min<std::int64_t>(n, state.range(0));
    const std::int64_t lbig = lines * n * 2;
    std::vector<double> big(static_cast<std::size_t>(lbig)), params(8, 0.0);
    for (auto _ : state) {
        kx::Idat hi, ho;
        std::int64_t f = 1, l = 1, fo = 1, lo = 1, ierr = 0;
        std::string h1(228, ' '), t1(4, ' '), s1(8, ' '), n1(80, ' '), h2(228, ' '), n2(80, ' '), t2(4, ' '),
            s2(8, ' '), label(40, ' '), entry(40, ' ');
        bool scale = false;
        kx::ec_fft2d(6, "img", {}, false, hi, f, l, h1, t1, s1, n1, "ft", h2, n2, ho, fo, lo, -1, t2, s2, label, "",
                     big, lbig, true, false, entry, params, scale, false, ierr);
        if (ierr != 0) state.SkipWithError("ec_fft2d failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * n * n * 4);
}

void InCore(benchmark::State& state) {
    const std::int64_t n = work().n;
    std::vector<double> r(static_cast<std::size_t>(n * n)), z(static_cast<std::size_t>(2 * n * n));
    for (auto _ : state) {
        kx::Idat h;
        h.idat(kReadonly) = 1;
        std::string t(4, ' ');
        std::int64_t num = 0, lbuf = 0, err = 0;
        kx::openim(num, "img", h, lbuf, "OLD", t);
        kx::read_imag(num, 1, "REAL", h, r);
        kx::closeim(num, h);
        for (std::size_t i = 0; i < r.size(); ++i) z[2 * i] = r[i], z[2 * i + 1] = 0.0;
        std::int64_t nx = n, ny = n;
        kx::inc2d_fft2d(z, nx, ny, true, true, true, err);
        kx::Idat o;
        put_idat_img_size_2d(o, n, n);
        std::string c = "COMP";
        std::int64_t out = 0, l2 = 0;
        kx::openim(out, "ftin", o, l2, "NEW", c);
        kx::put_into_idat_type(o, "COMP");
        kx::write_imag(out, 1, o, z);
        kx::write_head(out, 1, o, "COMP", "bench", "", "NEW", "");
        kx::closeim(out, o);
        if (err != 0 || out == 0) state.SkipWithError("in-core transform failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * n * n * 4);
}

BENCHMARK(OutOfCore)->Arg(64)->Arg(4096)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(InCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
