// Whole-job timings of the out-of-core operations on files larger than the memory they may use,
// next to a plain sequential read and write of the same file (bench/bench-excore-jobs runs them
// under an address-space limit below the file's size and compares).
//
//   bench_excore_jobs DIR stack MIB          writes DIR/stack: a REAL stack of MIB MiB in sections
//                                            of 1024 x 1024
//   bench_excore_jobs DIR volume N [Z]       writes DIR/vol: one REAL volume of N x N x Z (Z: N)
//   bench_excore_jobs DIR stream NAME        reads DIR/NAME.img in 4 MiB pieces and writes them to
//                                            DIR/stream.bin (synchronised), then removes it
//   bench_excore_jobs DIR arithm             ec_arithm MULTIPLY 2 of DIR/stack into DIR/out
//   bench_excore_jobs DIR convert            ec_convert of DIR/stack to INTG with global scaling
//   bench_excore_jobs DIR norm3d             ec_norm3d NORMVAR 1 of DIR/vol into DIR/norm
//   bench_excore_jobs DIR rotate A B G       ec_rotate3d of DIR/vol by the Euler angles A, B, G
//   bench_excore_jobs DIR filt               ec_3dfilt GAUSSIAN 0.5 of DIR/vol into DIR/filt (kept
//                                            with KX_BENCH_KEEP set)
// The 2D jobs and the copies and arithmetic of the filter move whole sections (LBUF 0;
// KX_BENCH_LBUF -1 for line by line). Each timed job
// prints "JOB seconds=S bytes=B rchar=R wchar=W" (B: the input's data bytes; R and W: the bytes
// the process read and wrote through system calls, from /proc/self/io), removes what it
// wrote and ends with status 0, or prints its failure and ends with status 1. Needs KORVEX_ROOT
// (logical names, the settings with the buffer limit the 3D jobs size their caches from).
// Without arguments it only says so: it is not a Google Benchmark program.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "excore/3d_excorelib_filters.h"
#include "excore/3d_excorelib_geometry.h"
#include "excore/excorelib.h"
#include "excore/excorelib_arith.h"
#include "fft/cuda_dummy.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::int64_t data_bytes(const std::string& base) {
    std::error_code ec;
    const auto n = fs::file_size(base + ".img", ec);
    return ec ? 0 : static_cast<std::int64_t>(n);
}

void remove_pair(const std::string& base) {
    std::int64_t e = 0;
    kx::delete_image_files(base, e);
}

// A REAL pair of `count` sections of ix x iy with IZLP izlp.
bool write_real(const std::string& base, std::int64_t ix, std::int64_t iy, std::int64_t count, std::int64_t izlp) {
    kx::Idat h;
    kx::put_idat_img_size_3d(h, ix, iy, izlp);
    std::string t = "REAL";
    std::int64_t num = 0, lbuf = 0;
    kx::openim(num, base, h, lbuf, "NEW", t);
    if (num == 0) return false;
    kx::put_into_idat_type(h, "REAL");
    std::vector<double> d(static_cast<std::size_t>(ix * iy));
    for (std::int64_t loc = 1; loc <= count && num != 0; ++loc) {
        for (std::size_t i = 0; i < d.size(); ++i)
            d[i] = std::sin(0.001 * static_cast<double>((i + static_cast<std::size_t>(loc) * 37) % 7919)) * 100.0;
        kx::write_imag(num, loc, h, d);
        if (num != 0) kx::write_head(num, loc, h, "REAL", "bench", "", "NEW", "");
    }
    if (num == 0) return false;
    kx::closeim(num, h);
    return num != 0;
}

// The plain stream: every byte of the file read once and written once, synchronised at the end.
bool stream(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) return false;
    std::vector<char> b(4 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, b.data(), b.size());
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, b.data() + done, static_cast<std::size_t>(n - done));
            if (w <= 0) return false;
            done += w;
        }
    }
    ok = ok && ::fsync(out) == 0;
    ::close(in);
    ::close(out);
    return ok;
}

std::int64_t lbuf() {
    const char* v = std::getenv("KX_BENCH_LBUF");
    return v ? std::atoll(v) : 0;
}

// The bytes the process has read and written through system calls so far (/proc/self/io).
void moved(long long& read, long long& written) {
    read = written = -1;
    if (std::FILE* f = std::fopen("/proc/self/io", "r")) {
        char key[32];
        long long v = 0;
        while (std::fscanf(f, "%31s %lld", key, &v) == 2) {
            if (std::string(key) == "rchar:") read = v;
            if (std::string(key) == "wchar:") written = v;
        }
        std::fclose(f);
    }
}

int report(const std::string& job, Clock::time_point t0, std::int64_t bytes, bool ok) {
    const double s = seconds_since(t0);
    if (!ok) {
        std::printf("%s failed\n", job.c_str());
        return 1;
    }
    long long r = 0, w = 0;
    moved(r, w);
    std::printf("%s seconds=%.3f bytes=%lld rchar=%lld wchar=%lld\n", job.c_str(), s, static_cast<long long>(bytes), r,
                w);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::printf("bench_excore_jobs: run by bench/bench-excore-jobs (DIR JOB [ARGS])\n");
        return 0;
    }
    fs::current_path(argv[1]);
    const std::string job = argv[2];
    kx::fftw_module.use_fftw = true;
    int rc = 1;
    if (job == "stack" && argc > 3) {
        const std::int64_t mib = std::atoll(argv[3]);
        rc = write_real("stack", 1024, 1024, mib / 4, 1) ? 0 : 1;
    } else if (job == "volume" && argc > 3) {
        const std::int64_t n = std::atoll(argv[3]), z = argc > 4 ? std::atoll(argv[4]) : n;
        rc = write_real("vol", n, n, z, z) ? 0 : 1;
    } else if (job == "stream" && argc > 3) {
        const std::string base = argv[3];
        const auto t0 = Clock::now();
        const bool ok = stream(base + ".img", "stream.bin");
        rc = report(job, t0, data_bytes(base), ok);
        fs::remove("stream.bin");
    } else if (job == "arithm") {
        kx::EcFile a, b;
        a.file = "stack", b.file = "out", a.first = 0, a.last = 0, b.first = 1;
        std::string label(80, ' ');
        bool sq = false, print = false;
        std::int64_t ierr = 1;
        const auto t0 = Clock::now();
        kx::ec_arithm(6, false, lbuf(), a, b, label, "MULTIPLY", std::vector<double>{2}, false, sq, ierr, print);
        rc = report(job, t0, data_bytes("stack"), ierr == 0);
        remove_pair("out");
    } else if (job == "convert") {
        kx::Idat a, b;
        std::int64_t f = 0, l = 0, fo = 1, lo = 0, ierr = 1;
        std::string lab(40, ' '), h1(228, ' '), t1(4, ' '), s1(8, ' '), n1(80, ' '), h2(228, ' '), n2(80, ' '),
            to = "INTG", st(8, ' '), md(24, ' ');
        std::vector<double> pr(8, 0.0);
        bool scale = true;
        const auto t0 = Clock::now();
        kx::ec_convert(6, lbuf(), lab, false, "stack", {}, a, f, l, h1, t1, s1, n1, "intg", {}, b, fo, lo, h2, to, st, n2,
                       md, pr, scale, false, ierr);
        rc = report(job, t0, data_bytes("stack"), ierr == 0 && scale);
        remove_pair("intg");
    } else if (job == "norm3d") {
        std::int64_t f = 1, l = 1, ierr = 1;
        std::string mode = "NORMVAR";
        double target = 1;
        const auto t0 = Clock::now();
        kx::ec_norm3d("vol", "norm", {}, lbuf(), f, l, mode, target, 0, false, 6, ierr);
        rc = report(job, t0, data_bytes("vol"), ierr == 0);
        remove_pair("norm");
    } else if (job == "rotate" && argc > 5) {
        std::int64_t f = 1, l = 1, fo = 1, lo = 0, ierr = 1;
        const kx::vec3 euler{std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5])};
        kx::vec3 centre{0, 0, 0};
        const auto t0 = Clock::now();
        kx::ec_rotate3d("vol", f, l, "rot", fo, lo, euler, centre, false, false, ierr);
        rc = report(job, t0, data_bytes("vol"), ierr == 0);
        remove_pair("rot");
    } else if (job == "filt") {
        std::int64_t n = 0, kind = 0, x = 0, y = 0, z = 0, i4 = 0, i5 = 0;
        std::string t(4, ' ');
        kx::get_korvex_file_basics("vol", kind, x, y, z, i4, i5, t, n);
        // A section buffer of one block and a transposition buffer of 16 complex sections.
        const std::int64_t ll_dens = 2 * z * std::max(x, y), lbig = 32 * x * y;
        std::vector<double> buffer(static_cast<std::size_t>(ll_dens)), big(static_cast<std::size_t>(lbig));
        kx::EcFile a, b;
        a.file = "vol", a.buffer = buffer, a.first = 0, a.last = 0;
        b.file = "filt", b.first = 1;
        std::string label(40, ' ');
        bool print = false;
        std::int64_t ierr = 1;
        const auto t0 = Clock::now();
        kx::ec_3dfilt(6, false, "GAUSSIAN", std::vector<double>{0.5}, a, b, "ftvol", label, false, lbuf(), big, lbig,
                      ll_dens, print, ierr);
        rc = report(job, t0, data_bytes("vol"), ierr == 0);
        // KX_BENCH_KEEP keeps the output for a comparison (bench_filt_anchor).
        if (std::getenv("KX_BENCH_KEEP") == nullptr) remove_pair("filt");
        remove_pair("ftvol");
    } else {
        std::printf("bench_excore_jobs: unknown job %s\n", job.c_str());
    }
    kx::close_imfiles();
    return rc;
}
