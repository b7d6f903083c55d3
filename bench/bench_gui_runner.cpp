// The program runner's costs: 16 MiB of print-out read from a pseudo-terminal plainly, and the
// same through korvexExecute into a shown print-out panel (the aim: within 3 times the plain read);
// and the share of a core the front end uses while a running program is quiet (the aim: under 2 %).
// The panel cases need an X display (run under xvfb-run); without one they are skipped.
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "shell/runner.h"
#include "shell/runner_core.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Wizard.H>
#include <FL/Fl_Group.H>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Keeps the last alert's text in place of showing a window, so that no run waits on a click.
// ShownPanel hands that text on as its error message when a run fails.
class QuietDialogs : public DialogLayer {
public:
    void alert(const std::string& message) override { last = message; }
    std::string last;
};

// Holds what the three cases share: a scratch root with two shell scripts, the dialog layer and,
// where there is a display, one window. The root and the dialog layer are set before any case
// starts a program.
struct Fixture {
    std::string base, root;
    Fl_Double_Window* window = nullptr;
    QuietDialogs dialogs;

    Fixture() {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char stem[] = "/tmp/kx_bench_runner_XXXXXX";
        base = ::mkdtemp(stem);
        root = base + "/root";
        std::filesystem::create_directories(root + "/zuno");
        ::setenv("KORVEX_ROOT", root.c_str(), 1);
        [[maybe_unused]] int r = ::chdir(base.c_str());
        iCWD = base + "/";
        setDialogLayer(&dialogs);
        // 16 MiB of 64-byte lines.
        program("flood", "yes 'print-out line of a busy program ...................... 123' | head -c \"${KX_BENCH_BYTES:-16777216}\"\n");
        program("quiet", "sleep 2\n");
    }
    ~Fixture() {
        // The layer points at a member of this object, so it is taken back before that member is
        // destroyed.
        setDialogLayer(nullptr);
        // Deleting the window also deletes the wizard, page and panel inside it. A null window,
        // where no display was found, is fine to delete.
        delete window;
        std::filesystem::remove_all(base);
    }
    void program(const std::string& name, const std::string& body) {
        const std::string path = root + "/zuno/" + name + ".e";
        // The stream is a temporary, closed at the end of this statement. The script is thus
        // complete, and no longer open for writing, when it is made executable and run.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0755);
    }
    // Builds the window at the first call that finds a display; later calls return at once, so
    // cases share the panel.
    bool showWindow() {
        if (window) return true;
        if (!std::getenv("DISPLAY")) return false;
        // A new FLTK group becomes the parent of the widgets made after it until its end(). Hence
        // the nesting window, wizard, page, panel, closed in the reverse order.
        window = new Fl_Double_Window(900, 700, "bench");
        iWizard = new Fl_Wizard(0, 0, 900, 700);
        auto* page = new Fl_Group(0, 0, 900, 700);
        outputDisplay[0] = new KorvexOutput(10, 10, 880, 680);
        page->end();
        iWizard->end();
        window->end();
        window->show();
        Fl::wait(0.1);
        WizardChild = 0;
        return true;
    }
    bool run(const std::string& name, bool show) {
        std::vector<std::string> command = {"zuno", name}, answers = {"*"};
        return korvexExecute(command, answers, {}, show, 0, "", 0, false, true, false);
    }
};

// Built at the first call and destroyed at program exit, so the scripts are written once for all
// cases.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void PlainPtyRead(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        ProgramRun run;
        std::string reason;
        if (!run.start(f.root + "/zuno/flood.e", {}, {"PATH=/usr/bin:/bin"}, {}, reason)) {
            state.SkipWithError(reason.c_str());
            return;
        }
        std::size_t bytes = 0;
        // Only Ended leaves the loop. A step that brings neither output nor the end counts nothing
        // and is tried again.
        for (;;) {
            std::string chunk;
            const auto s = run.step(chunk, 0.1);
            if (s == ProgramRun::Step::Output) bytes += chunk.size();
            if (s == ProgramRun::Step::Ended) break;
        }
        run.reap(sleepWait);
        benchmark::DoNotOptimize(bytes);
    }
    // The count is fixed, not measured: 16 x 1024 x 1024 = 16777216, the default of the flood
    // script. The two must change together.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16777216);
}
BENCHMARK(PlainPtyRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void ShownPanel(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.showWindow()) {
        state.SkipWithError("no X display");
        return;
    }
    for (auto _ : state) {
        // Each run starts with an empty panel, so text of earlier iterations does not add to the
        // cost of later ones.
        outputDisplay[0]->clear();
        if (!f.run("flood", true)) state.SkipWithError(f.dialogs.last.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16777216);
}
BENCHMARK(ShownPanel)->Unit(benchmark::kMillisecond)->Iterations(3);

// Runs without a display too, then with the panel not shown.
void QuietProgramCpuShare(benchmark::State& state) {
    Fixture& f = fixture();
    const bool shown = f.showWindow();
    double share = 0;
    for (auto _ : state) {
        rusage before {}, after {};
        ::getrusage(RUSAGE_SELF, &before);
        const auto t0 = std::chrono::steady_clock::now();
        f.run("quiet", shown);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ::getrusage(RUSAGE_SELF, &after);
        // Joins seconds and microseconds: 1 s and 250000 us give 1.25.
        const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        const double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                           seconds(before.ru_stime);
        // User plus system time of this process alone, since RUSAGE_SELF leaves out child
        // processes. For example, 0.02 s of processor time over 2 s of wall time gives 0.01,
        // reported as 1 percent.
        share = cpu / wall;
    }
    state.counters["cpu_share_percent"] = 100.0 * share;
}
BENCHMARK(QuietProgramCpuShare)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
