// Whole-process benchmark of volcmp: the FSC of two 256^3 volumes, each run a process of its own,
// timed on the wall clock with its peak resident memory, against two independent programs that
// compute the same curve from the same files, in the same run:
//
//   volcmp   the installed volcmp (KORVEX_ROOT/threed/volcmp.e) in batch mode, one reference, its
//            curve written to a CSV file, answers on its standard input;
//   numpy    /usr/bin/python3 with numpy: both data files read, fftn of each (centred), the shell
//            sums with bincount;
//   fftw     a minimal FFTW program (a child process of this one): both data files read into
//            doubles, one real-to-complex 3D plan made with FFTW_ESTIMATE (the planner flag of
//            volcmp's transforms) and run in place on each, the shell sums in one pass over the
//            half spectra.
//
//   bench_volcmp [ROUNDS]      (default KX_BENCH_ROUNDS, or 3)
//
// Each round runs the three processes one after another; the figures are the medians of the
// rounds: wall-clock seconds, the ratios of volcmp's time to numpy's and to the FFTW program's,
// and the largest resident set of each (the child's maximum resident set size, the figure
// /usr/bin/time -v shows). The processor time (user and system) of each is shown beside its
// wall-clock time, with its ratios: a figure that other work on the machine shifts less. The load
// average is shown before and after, since other work on the machine shifts the figures. The curves of volcmp and of the FFTW program are checked against
// numpy's. Aims: volcmp faster than numpy and at most 1.3 x the FFTW program. The volumes are
// written once, in a scratch directory under ${TMPDIR:-/tmp} that is removed at the end. Needs
// KORVEX_ROOT.
#include <fcntl.h>
#include <fftw3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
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

struct Outcome {
    bool ok = false;
    double seconds = 0.0;
    double cpu = 0.0;  // user and system time
    double peak_mib = 0.0;
};

// Runs child() in a new process in directory `dir` with `input` on its standard input.
Outcome run_process(const fs::path& dir, const std::function<void()>& child, const std::string& input) {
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
        if (chdir(dir.c_str()) != 0) _exit(127);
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
    o.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    o.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return o;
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
fsc[0] = abs(fsc[0])
np.savetxt("numpy_fsc.txt", fsc)
)";

// The same curve with FFTW directly: real-to-complex transforms in place, the shell sums over the
// half spectra, the planes of the half axis that stand for two voxels of the whole transform
// counted twice. The centring of the origin multiplies both transforms by the same phases: the
// curve does not see it.
void fftw_fsc() {
    const std::int64_t h = kN / 2 + 1;
    const std::size_t count = static_cast<std::size_t>(kN * kN * kN);
    const std::size_t padded = static_cast<std::size_t>(kN * kN * 2 * h);
    std::vector<float> v(count);
    std::vector<double*> ft;
    fftw_plan plan = nullptr;
    for (const char* name : {"va.img", "vb.img"}) {
        std::ifstream in(name, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(count * sizeof(float))))
            _exit(1);
        double* a = fftw_alloc_real(padded);
        if (a == nullptr) _exit(1);
        if (plan == nullptr)
            plan = fftw_plan_dft_r2c_3d(kN, kN, kN, a, reinterpret_cast<fftw_complex*>(a), FFTW_ESTIMATE);
        for (std::size_t line = 0; line < static_cast<std::size_t>(kN * kN); ++line)
            for (std::size_t y = 0; y < static_cast<std::size_t>(kN); ++y)
                a[line * static_cast<std::size_t>(2 * h) + y] = static_cast<double>(v[line * kN + y]);
        fftw_execute_dft_r2c(plan, a, reinterpret_cast<fftw_complex*>(a));
        ft.push_back(a);
    }
    fftw_destroy_plan(plan);
    const std::int64_t nring = kN / 2;
    std::vector<double> cross(static_cast<std::size_t>(nring)), p1(cross.size()), p2(cross.size());
    const auto signed_frequency = [](std::int64_t k) { return k < kN - kN / 2 ? k : k - kN; };
    for (std::int64_t z = 0; z < kN; ++z)
        for (std::int64_t x = 0; x < kN; ++x)
            for (std::int64_t y = 0; y < h; ++y) {
                const double dz = static_cast<double>(signed_frequency(z)),
                             dx = static_cast<double>(signed_frequency(x)), dy = static_cast<double>(y);
                const auto s = static_cast<std::int64_t>(std::floor(std::sqrt(dx * dx + dy * dy + dz * dz) + 0.5));
                if (s >= nring) continue;
                const double w = y == 0 || 2 * y == kN ? 1.0 : 2.0;
                const std::size_t k = static_cast<std::size_t>(2 * ((z * kN + x) * h + y));
                const double a = ft[0][k], b = ft[0][k + 1], c = ft[1][k], d = ft[1][k + 1];
                cross[static_cast<std::size_t>(s)] += w * (a * c + b * d);
                p1[static_cast<std::size_t>(s)] += w * (a * a + b * b);
                p2[static_cast<std::size_t>(s)] += w * (c * c + d * d);
            }
    std::FILE* out = std::fopen("fftw_fsc.txt", "w");
    if (out == nullptr) _exit(1);
    for (std::int64_t s = 0; s < nring; ++s) {
        const auto k = static_cast<std::size_t>(s);
        const double fsc = cross[k] / std::sqrt(p1[k] * p2[k]);
        std::fprintf(out, "%.10f\n", s == 0 ? std::fabs(fsc) : fsc);
    }
    std::fclose(out);
    for (double* a : ft) fftw_free(a);
}

std::vector<double> read_numbers(const fs::path& file) {
    std::vector<double> v;
    std::ifstream in(file);
    double x = 0;
    while (in >> x) v.push_back(x);
    return v;
}

// The FSC column of volcmp's CSV file.
std::vector<double> read_csv_curve(const fs::path& file) {
    std::vector<double> v;
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);  // the column titles
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string f;
        for (int k = 0; k < 3 && std::getline(fields, f, ';'); ++k) {
        }
        v.push_back(std::strtod(f.c_str(), nullptr));
    }
    return v;
}

double largest_difference(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size() || a.empty()) return INFINITY;
    double d = 0.0;
    for (std::size_t k = 0; k < a.size(); ++k) d = std::max(d, std::fabs(a[k] - b[k]));
    return d;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    if (!(in >> a >> b >> c)) return "unknown";
    return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv) {
    const char* env_rounds = std::getenv("KX_BENCH_ROUNDS");
    const int rounds = std::max(1, std::atoi(argc > 1 ? argv[1] : env_rounds != nullptr ? env_rounds : "3"));
    const char* root = std::getenv("KORVEX_ROOT");
    if (root == nullptr) {
        std::printf("bench_volcmp: KORVEX_ROOT is not set\n");
        return 1;
    }
    const std::string prog = std::string(root) + "/threed/volcmp.e";
    if (access(prog.c_str(), X_OK) != 0) {
        std::printf("bench_volcmp: %s is not installed\n", prog.c_str());
        return 1;
    }
    Scratch scratch;
    if (!scratch.ready) {
        std::printf("bench_volcmp: the volumes could not be written\n");
        return 1;
    }
    std::printf("== bench_volcmp: FSC of two %lld^3 REAL volumes, %d rounds\n", static_cast<long long>(kN), rounds);
    std::printf("load average before: %s\n", load_average().c_str());
    const char* names[3] = {"volcmp", "numpy", "fftw"};
    const std::function<void()> children[3] = {
        [&] {
            setenv("KORVEX_BATCH", "T", 1);
            execl(prog.c_str(), prog.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        },
        [] {
            execl("/usr/bin/python3", "python3", "-c", kNumpy, static_cast<char*>(nullptr));
            _exit(127);
        },
        fftw_fsc};
    const std::string inputs[3] = {"FSC\nNO\nONE_REFERENCE\nva,1\nvb,1\nout\nYES\n3\nC1\n.66\n2\nNO\n", "", ""};
    std::vector<double> seconds[3], cpu[3], peak[3];
    for (int r = 1; r <= rounds; ++r) {
        std::printf("round %d:", r);
        for (int p = 0; p < 3; ++p) {
            const Outcome o = run_process(scratch.dir, children[p], inputs[p]);
            if (!o.ok) {
                std::printf("\nbench_volcmp: the %s process failed\n", names[p]);
                return 1;
            }
            seconds[p].push_back(o.seconds);
            cpu[p].push_back(o.cpu);
            peak[p].push_back(o.peak_mib);
            std::printf("  %s %.3f s (cpu %.3f s) %.0f MiB", names[p], o.seconds, o.cpu, o.peak_mib);
            std::fflush(stdout);
        }
        std::printf("  | volcmp / numpy %.2f  volcmp / fftw %.2f\n", seconds[0].back() / seconds[1].back(),
                    seconds[0].back() / seconds[2].back());
    }
    std::printf("load average after: %s\n", load_average().c_str());
    const std::vector<double> want = read_numbers(scratch.dir / "numpy_fsc.txt");
    const double dv = largest_difference(read_csv_curve(scratch.dir / "out.csv"), want);
    const double df = largest_difference(read_numbers(scratch.dir / "fftw_fsc.txt"), want);
    std::printf("curves against numpy's: volcmp max |diff| %.2e, fftw max |diff| %.2e\n", dv, df);
    for (int p = 0; p < 3; ++p)
        std::printf("%-7s median %.3f s  cpu %.3f s  peak %.0f MiB\n", names[p], median(seconds[p]), median(cpu[p]),
                    median(peak[p]));
    std::printf("ratios (medians): volcmp / numpy %.2f (aim < 1), volcmp / fftw %.2f (aim <= 1.3)\n",
                median(seconds[0]) / median(seconds[1]), median(seconds[0]) / median(seconds[2]));
    std::printf("cpu-time ratios (medians): volcmp / numpy %.2f, volcmp / fftw %.2f\n",
                median(cpu[0]) / median(cpu[1]), median(cpu[0]) / median(cpu[2]));
    return dv < 1e-5 && df < 1e-5 ? 0 : 1;
}
