// The command page's costs: a keystroke's look-up (opsearch run and its answer read), 200 question
// rows rebuilt from a reading, and an answer change to rebuilt rows against fx2fx's own run of the
// same pass. The aims: the look-up under 50 ms (median), the rows under 30 ms, the answer change
// within fx2fx's run plus 60 ms. KORVEX_ROOT names the installation root (default: the build's
// root beside this program).
#include "command/command_page.h"
#include "command/question_records.h"
#include "shell/dialogs.h"
#include "shell/defaults_file.h"
#include "shell/globals.h"
#include "shell/job_ids.h"
#include "shell/runner_core.h"
#include "shell/utilities.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Button.H>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Stands in for the dialog windows and keeps only the latest text, so an alert or message raised
// during a benchmark waits for no click.
class QuietDialogs : public DialogLayer {
public:
    void alert(const std::string& m) override { last = m; }
    void message(const std::string&, const std::string& m, bool) override { last = m; }
    std::string last;
};

// Process-wide state for one benchmark: working folder, iCWD, environment and dialog layer. Two
// fixtures alive together would overwrite each other's settings, so each benchmark holds one on
// its stack.
struct Fixture {
    std::string base;
    QuietDialogs dialogs;
    Fixture() {
        // A root set by the caller wins. Otherwise the path goes up two levels from the
        // executable: /build/bench/prog gives /build/root. The value stays in the environment, so
        // later fixtures find it set.
        if (!std::getenv("KORVEX_ROOT")) {
            const fs::path root = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "root";
            ::setenv("KORVEX_ROOT", root.c_str(), 1);
        }
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char stem[] = "/tmp/kx_bench_command_XXXXXX";
        base = ::mkdtemp(stem);
        [[maybe_unused]] int r = ::chdir(base.c_str());
        iCWD = base + "/";
        takuMode = false;
        setDialogLayer(&dialogs);
    }
    ~Fixture() {
        // The layer points at the member `dialogs`, which dies with this object, so it is detached
        // first.
        setDialogLayer(nullptr);
        fs::remove_all(base);
    }
    // Call it only once a Fixture exists: the constructor guarantees the variable, and a
    // std::string built from a null getenv result is undefined.
    static std::string root() { return std::getenv("KORVEX_ROOT"); }
};

void BM_KeystrokeLookup(benchmark::State& state) {
    Fixture f;
    if (!fs::exists(Fixture::root() + "/misc/opsearch.e")) {
        state.SkipWithError("no installed opsearch");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(KorvexKorvexCommand::returnFullCommand("FX"));
}
BENCHMARK(BM_KeystrokeLookup)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The question text is built and parsed once before timing. The loop then measures the rebuild
// alone, from the second iteration on over the rows the previous one left.
void BM_Rebuild200Rows(benchmark::State& state) {
    Fixture f;
    std::string printOut;
    for (int i = 0; i < 200; ++i) {
        const std::string code = "Q" + std::to_string(i) + ":/none.hlp\n";
        // Four record kinds in turn, so 200 records hold 50 of each; the running number keeps the
        // codes distinct, Q0 to Q199.
        switch (i % 4) {
        case 0: printOut += "INPUTCH:\n" + code + "A text question\nvalue\n"; break;
        case 1: printOut += "INPUT_I:\n" + code + "Numbers\n2\n4\n5\n\n"; break;
        case 2: printOut += "INPUTOP:\n" + code + "An option\nB\n3\nA\nB\nC/D\n"; break;
        default: printOut += "ANSWER:\n" + code + "Yes or no\nY\nNO\n"; break;
        }
    }
    printOut += "ENDUIB:\n0\n";
    const PassReading reading = readQuestionRecords(printOut, false, false);
    KorvexKorvexCommand page(0, 0, 1200, 800, nullptr, false, 0, nullptr);
    page.commands = {{"BENCH", "test", "bench"}};
    for (auto _ : state) page.rebuildRows(reading, 0);
    state.counters["rows"] = static_cast<double>(page.questionScroll->rows().size());
}
BENCHMARK(BM_Rebuild200Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

// fx2fx's own run of a question-record pass: the program on a pseudo-terminal, read to its end.
void BM_Fx2fxPassAlone(benchmark::State& state) {
    Fixture f;
    const std::string program = Fixture::root() + "/fx2fx/fx2fx.e";
    if (!fs::exists(program)) {
        state.SkipWithError("no installed fx2fx");
        return;
    }
    const int id = 123457;
    for (auto _ : state) {
        ::close(::open(jobFileName(iCWD, id, ".gui").c_str(), O_CREAT | O_WRONLY, 0644));
        ProgramRun run;
        std::string reason;
        run.openTerminal(reason);
        run.start(program, {}, programEnvironment(Fixture::root(), "", "/usr/bin:/bin", id), {}, reason);
        // Output is read and dropped until the program ends, because a child blocks once its
        // terminal's buffer is full.
        std::string chunk;
        while (run.step(chunk, 1.0) != ProgramRun::Step::Ended) chunk.clear();
        run.reap(sleepWait);
        ::unlink(jobFileName(iCWD, id, ".gui").c_str());
    }
}
// Wall time is what counts here, since the work happens in a child process that this process's own
// CPU time leaves out.
BENCHMARK(BM_Fx2fxPassAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// An answer change (the output format picked in its menu) to the rows of the repeated pass.
void BM_AnswerChangeToRows(benchmark::State& state) {
    Fixture f;
    if (!fs::exists(Fixture::root() + "/fx2fx/fx2fx.e")) {
        state.SkipWithError("no installed fx2fx");
        return;
    }
    // Declared after the fixture, so destroyed before it, while the dialog layer and the folder
    // still exist.
    KorvexKorvexCommand page(0, 0, 1200, 800, nullptr, false, 0, nullptr);
    page.commands = {{"FX2FX", "fx2fx", "fx2fx"}};
    // The first pass runs outside the timing; its rows must be there before an answer can be
    // changed.
    page.runProgramModeGUI(0, true);
    while (page.repeatPending()) Fl::wait(0.01);
    bool flip = false;
    for (auto _ : state) {
        // Looked up again in each iteration, because a repeated pass can rebuild the rows and
        // leave an older pointer dangling.
        Fl_Menu_Button* menu = nullptr;
        for (Fl_Widget* row : page.questionScroll->rows()) {
            Fl_Group* g = row->as_group();
            if (!g || g->children() < 2 || !g->child(0)->label()) continue;
            if (std::string(g->child(0)->label()) == "Export to which data format")
                menu = dynamic_cast<Fl_Menu_Button*>(g->child(1));
        }
        if (!menu) {
            state.SkipWithError("no output format row");
            return;
        }
        // The choice alternates, SPIDER first and then MRC, so each iteration picks a format other
        // than the one before.
        const int item = menu->find_index(flip ? "MRC" : "SPIDER");
        flip = !flip;
        // value() only moves the selection; picked() then handles the item as a user's choice
        // would be, and the wait below lasts until the repeated pass is over.
        menu->value(item);
        menu->picked(menu->mvalue());
        while (page.repeatPending()) Fl::wait(0.01);
    }
}
BENCHMARK(BM_AnswerChangeToRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
