// Whole-process benchmark of volcmp: the FSC of two 256^3 volumes, each run a process of its own,
// timed on the wall clock with its peak resident memory, against two independent programs that
// compute the same curve from the same files:
//
//   Volcmp/Program     the installed volcmp (KORVEX_ROOT/threed/volcmp.e) in batch mode, one
//                      reference, no CSV file, answers on its standard input;
//   Volcmp/Numpy       /usr/bin/python3 with numpy: both data files read, fftn of each, the shell
//                      sums with bincount;
//   Volcmp/FftwProgram a minimal FFTW program (a child process of this one): both data files
//                      read and expanded to complex doubles, one forward 3D plan made with
//                      FFTW_ESTIMATE and run on each, the shell sums in one pass.
//
// The time shown is the wall-clock time of one process; the counter peak_MiB is its largest
// resident set (getrusage of the child). Aims: volcmp at most 1.3 x the FFTW program, and faster
// than numpy. The volumes are written once, in a scratch directory under ${TMPDIR:-/tmp} that is
// removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fftw3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "imagefile/idat_lib.h"
#include "inc3d/inc3d_io_lib.h"

namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kN = 256;

struct Scratch {
    fs::path dir;
    bool ready = false;
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/kx_bench_volcmp.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return;
        dir = pattern;
        // Two volumes of correlated noise, as REAL pairs.
        std::vector<double> a(static_cast<std::size_t>(kN * kN * kN)), b(a.size());
        std::uint64_t state = 12345;
        const auto next = [&state] {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
        };
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i] = next();
            b[i] = a[i] + 0.7 * next();
        }
        for (const auto& [name, v] : {std::pair<const char*, std::vector<double>*>{"va", &a}, {"vb", &b}}) {
            kx::Idat idat;
            std::int64_t num = 0;
            kx::inc3d_open_save3d_close(num, (dir / name).string(), "NEW", "REAL", idat, 1, kN, kN, kN, *v, "bench",
                                        "", "BENCH");
            if (num == 0) return;
        }
        ready = true;
    }
    ~Scratch() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

struct Outcome {
    bool ok = false;
    double seconds = 0.0;
    double peak_mib = 0.0;
};

// Runs child() in a new process in the scratch directory with `input` on its standard input.
Outcome run_process(const std::function<void()>& child, const std::string& input) {
    Outcome o;
    int pipefd[2];
    if (pipe(pipefd) != 0) return o;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return o;
    if (pid == 0) {
        dup2(pipefd[0], 0);
        close(pipefd[0]);
        close(pipefd[1]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        if (chdir(scratch().dir.c_str()) != 0) _exit(127);
        child();
        _exit(0);
    }
    close(pipefd[0]);
    if (!input.empty() && write(pipefd[1], input.data(), input.size()) < 0) {
        // the child did not read its answers; its status says so
    }
    close(pipefd[1]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return o;
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    o.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    o.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return o;
}

void measure(benchmark::State& state, const std::function<void()>& child, const std::string& input) {
    if (!scratch().ready) {
        state.SkipWithError("the volumes could not be written");
        return;
    }
    double peak = 0.0;
    for (auto _ : state) {
        const Outcome o = run_process(child, input);
        if (!o.ok) {
            state.SkipWithError("the process failed");
            return;
        }
        state.SetIterationTime(o.seconds);
        peak = std::max(peak, o.peak_mib);
    }
    state.counters["peak_MiB"] = peak;
}

void VolcmpProgram(benchmark::State& state) {
    const char* root = std::getenv("KORVEX_ROOT");
    if (root == nullptr) {
        state.SkipWithError("KORVEX_ROOT is not set");
        return;
    }
    const std::string prog = std::string(root) + "/threed/volcmp.e";
    measure(
        state,
        [&] {
            setenv("KORVEX_BATCH", "T", 1);
            execl(prog.c_str(), prog.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        },
        "FSC\nNO\nONE_REFERENCE\nva,1\nvb,1\nout\nNO\n3\nC1\n.66\n2\nNO\n");
}

const char* const kNumpy = R"(
import numpy as np
n = 256
def load(name):
    v = np.fromfile(name + ".img", dtype="<f4").reshape(n, n, n).astype(np.float64)
    return np.fft.fftshift(np.fft.fftn(np.fft.ifftshift(v)))
f1, f2 = load("va"), load("vb")
g = np.arange(n) - n // 2
r = np.sqrt(g[:, None, None] ** 2 + g[None, :, None] ** 2 + g[None, None, :] ** 2)
shell = np.floor(r + 0.5).astype(np.int64).ravel()
nring = n // 2
keep = shell < nring
s = shell[keep]
c = np.bincount(s, (f1 * np.conj(f2)).real.ravel()[keep], nring)
p1 = np.bincount(s, (np.abs(f1) ** 2).ravel()[keep], nring)
p2 = np.bincount(s, (np.abs(f2) ** 2).ravel()[keep], nring)
fsc = c / np.sqrt(p1 * p2)
np.savetxt("numpy_fsc.txt", fsc)
)";

void VolcmpNumpy(benchmark::State& state) {
    measure(
        state,
        [] {
            execl("/usr/bin/python3", "python3", "-c", kNumpy, static_cast<char*>(nullptr));
            _exit(127);
        },
        "");
}

// The same transforms and shell sums with FFTW directly.
void fftw_fsc() {
    const std::size_t count = static_cast<std::size_t>(kN * kN * kN);
    std::vector<fftw_complex*> ft;
    for (const char* name : {"va.img", "vb.img"}) {
        std::vector<float> v(count);
        std::ifstream in(name, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(count * sizeof(float))))
            _exit(1);
        auto* c = fftw_alloc_complex(count);
        // The origin at n/2 on every axis: a checkerboard of signs centres the transform.
        for (std::int64_t z = 0; z < kN; ++z)
            for (std::int64_t x = 0; x < kN; ++x)
                for (std::int64_t y = 0; y < kN; ++y) {
                    const std::size_t k = static_cast<std::size_t>((z * kN + x) * kN + y);
                    c[k][0] = ((x + y + z) % 2 ? -1.0 : 1.0) * static_cast<double>(v[k]);
                    c[k][1] = 0.0;
                }
        fftw_plan p = fftw_plan_dft_3d(kN, kN, kN, c, c, FFTW_FORWARD, FFTW_ESTIMATE);
        fftw_execute(p);
        fftw_destroy_plan(p);
        ft.push_back(c);
    }
    const std::int64_t nring = kN / 2;
    std::vector<double> cross(static_cast<std::size_t>(nring)), p1(cross.size()), p2(cross.size());
    for (std::int64_t z = 0; z < kN; ++z)
        for (std::int64_t x = 0; x < kN; ++x)
            for (std::int64_t y = 0; y < kN; ++y) {
                const double dz = static_cast<double>(z - kN / 2), dx = static_cast<double>(x - kN / 2),
                             dy = static_cast<double>(y - kN / 2);
                const auto s = static_cast<std::int64_t>(std::floor(std::sqrt(dx * dx + dy * dy + dz * dz) + 0.5));
                if (s >= nring) continue;
                const std::size_t k = static_cast<std::size_t>((z * kN + x) * kN + y);
                const double a = ft[0][k][0], b = ft[0][k][1], c = ft[1][k][0], d = ft[1][k][1];
                cross[static_cast<std::size_t>(s)] += a * c + b * d;
                p1[static_cast<std::size_t>(s)] += a * a + b * b;
                p2[static_cast<std::size_t>(s)] += c * c + d * d;
            }
    std::FILE* out = std::fopen("fftw_fsc.txt", "w");
    if (out == nullptr) _exit(1);
    for (std::int64_t s = 0; s < nring; ++s) {
        const auto k = static_cast<std::size_t>(s);
        std::fprintf(out, "%.8f\n", cross[k] / std::sqrt(p1[k] * p2[k]));
    }
    std::fclose(out);
    for (auto* c : ft) fftw_free(c);
}

void VolcmpFftwProgram(benchmark::State& state) { measure(state, fftw_fsc, ""); }

BENCHMARK(VolcmpProgram)->Name("Volcmp/Program")->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(VolcmpNumpy)->Name("Volcmp/Numpy")->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(VolcmpFftwProgram)->Name("Volcmp/FftwProgram")->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
