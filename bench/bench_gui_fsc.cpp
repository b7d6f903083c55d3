// The FSC pages' costs on generated files in /tmp:
// - a PLT file of volcmp with 50 comparisons of 128 shells read into the "1/2 Bit" and "Sigma"
//   tabs (100 plots built) and the window drawn; the aim: under 0.5 s;
// - a redraw of one FSC plot; the aim: under 30 ms;
// - the grey range of a 256^3 REAL volume read from its data file; the aim: within twice what
//   numpy takes for np.fromfile and min/max of the same file (measured once, in a child process,
//   and shown as the counters numpy_ms and ratio).
// The drawing cases need an X display (run under xvfb-run); without one they are skipped.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/x.H>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui_bench_support.h"
#include "pages/fsc/fsc_plot.h"
#include "pages/fsc/volume_range.h"
#include "shell/dialogs.h"
#include "viewers/image_header.h"

namespace {

namespace fs = std::filesystem;

std::string scratch(const std::string& name) {
    return (fs::temp_directory_path() / ("kx_bench_" + name + "_" + std::to_string(::getpid()))).string();
}

struct Cleanup {
    std::vector<std::string> files;
    ~Cleanup() {
        for (const auto& f : files) fs::remove(f);
    }
} cleanup;

// Alerts counted, not shown: a benchmark waits on no window.
class CountingDialogs : public DialogLayer {
public:
    void alert(const std::string&) override { ++alerts; }
    int alerts = 0;
} dialogLayer;

bool haveDisplay() {
    static const bool ok = [] {
        if (std::getenv("DISPLAY") == nullptr) return false;
        Fl::visual(FL_RGB);
        return true;
    }();
    return ok;
}

// What volcmp writes: per comparison a "1/2 Bit" and a "3 Sigma" section, each the FSC curve
// (curve 1) and its threshold (curve 2) over `shells` shells.
std::string fscPlt(int comparisons, int shells) {
    const std::string path = scratch("fsc") + ".plt";
    if (fs::exists(path)) return path;
    std::ofstream out(path);
    char line[96];
    for (int k = 1; k <= comparisons; ++k)
        for (const char* kind : {"1/2 Bit", "3 Sigma"}) {
            out << "FSC - " << kind << " (loc #" << k << ")\nFSC\n1 / Resolution [1/A]\n";
            for (int curve = 1; curve <= 2; ++curve)
                for (int i = 0; i < shells; ++i) {
                    const double value = curve == 1 ? std::exp(-3.0 * i / shells) * (1.0 - 0.01 * k)
                                                    : 0.2 + 0.6 / (1.0 + i);
                    std::snprintf(line, sizeof line, " %12.6g  %12.6g %12d\n", value, i / (2.4 * shells), curve);
                    out << line;
                }
        }
    cleanup.files.push_back(path);
    return path;
}

// A single REAL volume of n^3 voxels, little-endian IEEE: one 1024-byte header record, the
// sections one after the other.
std::string realVolume(int n) {
    const std::string base = scratch("volume" + std::to_string(n));
    if (fs::exists(base + ".img")) return base;
    std::vector<std::uint32_t> record(256, 0);
    record[0] = 1;                                     // IMN
    record[12] = static_cast<std::uint32_t>(n);        // IXLP, lines
    record[13] = static_cast<std::uint32_t>(n);        // IYLP, pixels a line
    std::memcpy(&record[14], "REAL", 4);               // TYPE
    record[60] = static_cast<std::uint32_t>(n);        // IZLP, sections
    record[61] = 1;                                    // I4LP, volumes
    record[64] = 1;                                    // NBLOCKS
    record[67] = 33686018;                             // REALTYPE: little-endian IEEE
    std::ofstream(base + ".hed", std::ios::binary).write(reinterpret_cast<const char*>(record.data()), 1024);
    std::ofstream img(base + ".img", std::ios::binary);
    std::vector<float> section(static_cast<std::size_t>(n) * n);
    for (int z = 0; z < n; ++z) {
        for (std::size_t p = 0; p < section.size(); ++p)
            section[p] = std::sin(0.001f * static_cast<float>(p) + static_cast<float>(z)) * (1.0f + z);
        img.write(reinterpret_cast<const char*>(section.data()),
                  static_cast<std::streamsize>(section.size() * sizeof(float)));
    }
    cleanup.files.push_back(base + ".hed");
    cleanup.files.push_back(base + ".img");
    return base;
}

// numpy's best of five for reading the data file and taking its min and max, in milliseconds; a
// negative value when python3 or numpy is not there.
double numpyMilliseconds(const std::string& imgPath) {
    static const char* kNumpy =
        "import sys, time\n"
        "import numpy as np\n"
        "best = 1e9\n"
        "for _ in range(5):\n"
        "    t = time.perf_counter()\n"
        "    a = np.fromfile(sys.argv[1], dtype='<f4')\n"
        "    lo, hi = a.min(), a.max()\n"
        "    best = min(best, time.perf_counter() - t)\n"
        "print(best * 1000.0)\n";
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl("/usr/bin/python3", "python3", "-c", kNumpy, imgPath.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::atof(text.c_str());
}

struct TabWindow {
    Fl_Double_Window window{1000, 760, "bench"};
    Fl_Group* halfBit;
    Fl_Group* sigma;
    TabWindow() {
        halfBit = new Fl_Group(0, 0, 1000, 760);
        halfBit->end();
        sigma = new Fl_Group(0, 0, 1000, 760);
        sigma->end();
        sigma->hide();
        window.end();
        window.show();
        Fl::flush();
    }
    void drawNow() {
        window.make_current();
        window.damage(FL_DAMAGE_ALL);
        Fl::flush();
        XSync(fl_display, False);
    }
};

void BM_PltIntoTabs(benchmark::State& state) {
    if (!haveDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    setDialogLayer(&dialogLayer);
    const std::string file = fscPlt(50, 128);
    benchsupport::warm(file);
    TabWindow tabs;
    FSCPlotStruct plots;
    for (auto _ : state) {
        if (!fillFscTabs(file, *tabs.halfBit, *tabs.sigma, FscWording::FscPages, plots)) {
            state.SkipWithError("the PLT file was refused");
            return;
        }
        tabs.drawNow();
    }
    state.counters["plots"] = static_cast<double>(plots.halfBit.size() + plots.sigma.size());
}
BENCHMARK(BM_PltIntoTabs)->Unit(benchmark::kMillisecond);

void BM_RedrawOnePlot(benchmark::State& state) {
    if (!haveDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    setDialogLayer(&dialogLayer);
    const std::string file = fscPlt(50, 128);
    TabWindow tabs;
    FSCPlotStruct plots;
    if (!fillFscTabs(file, *tabs.halfBit, *tabs.sigma, FscWording::FscPages, plots) || plots.halfBit.empty()) {
        state.SkipWithError("the PLT file was refused");
        return;
    }
    tabs.drawNow();
    FSCPlot* plot = nullptr;
    for (int i = 0; i < plots.halfBit.front()->children() && plot == nullptr; ++i)
        plot = dynamic_cast<FSCPlot*>(plots.halfBit.front()->child(i));
    if (plot == nullptr) {
        state.SkipWithError("no FSC plot in the tab");
        return;
    }
    // A full drawing through the plot's off-screen image, finished by the server.
    for (auto _ : state) {
        tabs.window.make_current();
        plot->damage(FL_DAMAGE_ALL);
        plot->draw();
        XSync(fl_display, False);
    }
}
BENCHMARK(BM_RedrawOnePlot)->Unit(benchmark::kMillisecond);

void BM_GreyRange256(benchmark::State& state) {
    setDialogLayer(&dialogLayer);
    const int n = 256;
    const std::string base = realVolume(n);
    benchsupport::warm(base + ".img");
    GetHeader header(base.c_str(), 0);
    if (!header.file.valid) {
        state.SkipWithError("the volume's header was not read");
        return;
    }
    VolumeRange range;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        range = FSCGet3DVolumeMinMaxValues(header.file, 0, n);
        benchmark::DoNotOptimize(range);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (!range.found) state.SkipWithError("no value was read");
    const double numpy = numpyMilliseconds(base + ".img");
    if (numpy > 0 && state.iterations() > 0) {
        state.counters["numpy_ms"] = numpy;
        state.counters["ratio"] = seconds * 1000.0 / static_cast<double>(state.iterations()) / numpy;
    }
}
BENCHMARK(BM_GreyRange256)->Unit(benchmark::kMillisecond);

}  // namespace
