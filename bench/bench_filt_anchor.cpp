// The anchor of the Fourier filter benchmark: the same Gaussian filter as ec_3dfilt GAUSSIAN 0.5
// of a REAL cube, done the plain way in memory by one single-threaded program with FFTW (double
// precision, real-to-complex and back, FFTW_ESTIMATE, the plans made in the timed run).
//
//   bench_filt_anchor DIR NAME OUT [JOB]
//
// reads DIR/NAME.img (an n x n x n volume of little-endian 32-bit floats, as a REAL pair holds it),
// transforms it, multiplies every frequency (kx, ky, kz) by exp(-(kx^2 + ky^2 + kz^2) / a^2) with
// a = 0.5 * n / 2 (ec_arithm's semi-axis of a width of 0.5), transforms back, divides by n^3 and
// writes DIR/OUT.img (synchronised), then prints "anchor seconds=S bytes=B". With JOB, the
// output of the job (DIR/JOB.img) is compared with it afterwards, outside the timing, and the
// largest difference is printed relative to the largest value ("compare max_abs=... max_rel=...").
// Without arguments it only says so: it is not a Google Benchmark program.
#include <fcntl.h>
#include <fftw3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

bool read_all(const std::string& name, void* to, std::size_t bytes) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) return false;
    auto* p = static_cast<char*>(to);
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::read(fd, p + done, bytes - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == bytes;
}

bool write_all(const std::string& name, const void* from, std::size_t bytes) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const auto* p = static_cast<const char*>(from);
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::write(fd, p + done, bytes - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool ok = done == bytes && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::printf("bench_filt_anchor: run by bench/bench-excore-jobs (DIR NAME OUT [JOB])\n");
        return 0;
    }
    const std::string dir = argv[1];
    const std::string in = dir + "/" + argv[2] + ".img", out = dir + "/" + argv[3] + ".img";
    const auto t0 = std::chrono::steady_clock::now();
    // The cube's edge from the file's length.
    const int fd = ::open(in.c_str(), O_RDONLY);
    if (fd < 0) return 1;
    const off_t length = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    const auto n = static_cast<std::size_t>(std::llround(std::cbrt(static_cast<double>(length / 4))));
    const std::size_t voxels = n * n * n, half = n * n * (n / 2 + 1);
    if (n < 2 || voxels * 4 != static_cast<std::size_t>(length)) return 1;

    std::vector<float> floats(voxels);
    if (!read_all(in, floats.data(), voxels * 4)) return 1;
    auto* real = static_cast<double*>(fftw_malloc(voxels * sizeof(double)));
    auto* spectrum = static_cast<fftw_complex*>(fftw_malloc(half * sizeof(fftw_complex)));
    const int ni = static_cast<int>(n);
    const fftw_plan forward = fftw_plan_dft_r2c_3d(ni, ni, ni, real, spectrum, FFTW_ESTIMATE);
    const fftw_plan reverse = fftw_plan_dft_c2r_3d(ni, ni, ni, spectrum, real, FFTW_ESTIMATE);
    std::copy(floats.begin(), floats.end(), real);
    fftw_execute(forward);
    // The filter, with the scale of the round trip.
    const double a = 0.5 * static_cast<double>(n) / 2, scale = 1.0 / static_cast<double>(voxels);
    const auto freq = [n](std::size_t i) {
        return static_cast<double>(i <= n / 2 ? static_cast<std::int64_t>(i) : static_cast<std::int64_t>(i) - static_cast<std::int64_t>(n));
    };
    std::size_t i = 0;
    for (std::size_t z = 0; z < n; ++z)
        for (std::size_t y = 0; y < n; ++y) {
            const double zy = (freq(z) * freq(z) + freq(y) * freq(y)) / (a * a);
            for (std::size_t x = 0; x <= n / 2; ++x, ++i) {
                const double f = std::exp(-(zy + static_cast<double>(x * x) / (a * a))) * scale;
                spectrum[i][0] *= f;
                spectrum[i][1] *= f;
            }
        }
    fftw_execute(reverse);
    std::transform(real, real + voxels, floats.begin(), [](double v) { return static_cast<float>(v); });
    if (!write_all(out, floats.data(), voxels * 4)) return 1;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("anchor seconds=%.3f bytes=%lld\n", s, static_cast<long long>(length));
    fftw_destroy_plan(forward);
    fftw_destroy_plan(reverse);
    fftw_free(real);
    fftw_free(spectrum);

    if (argc > 4) {
        std::vector<float> job(voxels);
        if (!read_all(dir + "/" + argv[4] + ".img", job.data(), voxels * 4)) {
            std::printf("compare failed: no job output\n");
            return 1;
        }
        double max_abs = 0, top = 0;
        for (std::size_t k = 0; k < voxels; ++k) {
            max_abs = std::max(max_abs, std::abs(static_cast<double>(job[k]) - static_cast<double>(floats[k])));
            top = std::max(top, std::abs(static_cast<double>(floats[k])));
        }
        std::printf("compare max_abs=%.3g max_rel=%.3g\n", max_abs, top > 0 ? max_abs / top : max_abs);
    }
    return 0;
}
