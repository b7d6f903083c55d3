// The first MSA page's runs: "Use all" copying a pair of 2 GiB of images beside `cp` copying the
// same pair (the aim: within 1.5 times cp's time; counter cp_ratio), and the share of a core the
// page takes while its eigenimages watcher waits 60 s for a key that never comes (the aim: under
// 2 %; counter cpu_percent). The watcher case needs an X display (run under xvfb-run); without one
// it is skipped. The pair is written into $KX_BENCH_DIR (else /tmp) and removed afterwards.
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gui_bench_support.h"
#include "pages/msa1/msa1_answers.h"
#include "pages/msa1/msa1_page.h"
#include "pages/msa1/msa1_run.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/globals.h"

extern char** environ;

namespace {

benchsupport::QuietDialogs quiet;

// A pair of 2 GiB of REAL images written in full (not sparse): 32,768 images of 128 x 128.
std::string bigPair(const std::filesystem::path& dir) {
    const std::string root = (dir / "cls").string();
    constexpr int side = 128;
    constexpr std::int64_t count = 32768;
    benchsupport::writeHeaderRecords(root + ".hed", benchsupport::realRecord(side, side, count), 1);
    std::ofstream img(root + ".img", std::ios::binary | std::ios::trunc);
    std::vector<float> block(static_cast<std::size_t>(side * side) * 256);
    for (std::size_t k = 0; k < block.size(); ++k) block[k] = static_cast<float>(k % 977) * 0.5f;
    for (std::int64_t written = 0; written < count; written += 256)
        img.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * sizeof(float)));
    return root;
}

double seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// cp of both files, as a user would copy the pair.
bool copyWithCp(const std::string& from, const std::string& to) {
    for (const char* ext : {".hed", ".img"}) {
        const std::string a = from + ext, b = to + ext;
        char* argv[] = {const_cast<char*>("cp"), const_cast<char*>(a.c_str()), const_cast<char*>(b.c_str()), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv, environ) != 0) return false;
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    }
    return true;
}

void UseAllOf2GiBPair(benchmark::State& state) {
    benchsupport::ScratchDir scratch("msa1_useall");
    const std::string source = bigPair(scratch.dir);
    benchsupport::warm(source + ".img");
    const std::string ours = (scratch.dir / "final").string(), theirs = (scratch.dir / "bycp").string();
    double own = 0, cp = 0;
    for (auto _ : state) {
        std::string error;
        bool ok = true;
        own += seconds([&] { ok = msaCopyPair(source, ours, error); });
        if (!ok) return state.SkipWithError(error.c_str());
        state.PauseTiming();
        std::filesystem::remove(ours + ".img");
        cp += seconds([&] { ok = copyWithCp(source, theirs); });
        std::filesystem::remove(theirs + ".img");
        state.ResumeTiming();
        if (!ok) return state.SkipWithError("cp failed");
    }
    state.counters["cp_ratio"] = own / cp;
    state.counters["GiB"] = 2;
}
BENCHMARK(UseAllOf2GiBPair)->Unit(benchmark::kMillisecond)->Iterations(3);

void WatcherWaitingForAnAbsentKeyOver60s(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) return state.SkipWithError("no X display");
    setDialogLayer(&quiet);
    benchsupport::ScratchDir scratch("msa1_watch");
    projectFile = (scratch.dir / "proj").string();
    std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n";
    iPrefix = "bench";
    frontEnv().timers.watcherFirst = 0.0;
    auto* window = new Fl_Double_Window(1600, 900, "bench first MSA watcher");
    makeFirstMSAandClassificationLeft(10, 10, 640, 420);
    makeFirstMSAandClassificationMiddle(660, 10, 280, 785);
    makeFirstMSAandClassificationRight(950, 10, 640, 880);
    window->end();
    window->show();
    firstMSAandClassificationArmWatcher();
    double cpu = 0;
    for (auto _ : state) cpu = benchsupport::idleCpuPercent(60);
    state.counters["cpu_percent"] = cpu;
    KorvexFirstMSAandClassificationWatchDog_stop();
    delete window;
    projectFile.clear();
    iPrefix.clear();
}
BENCHMARK(WatcherWaitingForAnAbsentKeyOver60s)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
