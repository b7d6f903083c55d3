// The command page's run fixture: a test root of small programs (a recording test program, the
// dictionary programs), a work directory with a blank and a quote in its name, a shown command page,
// and the helpers of its tests (the programs' transcript, a pass, the built root in place of the test
// root, pairs written by the tests' own writer). The command page's and the camera page's window tests
// share it.
#pragma once

#include "../shell/win_fixture.h"

#include "command/accumulate_script.h"
#include "command/command_page.h"
#include "command/conversion_window.h"
#include "command/fsc_services.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/job_ids.h"
#include "shell/output_panel.h"
#include "shell/runner.h"
#include "shell/shell_quote.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Toggle_Button.H>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

namespace runpage {

using namespace wintest;
namespace fs = std::filesystem;

inline std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string panelText(KorvexKorvexCommand* page) {
    char* t = page->printout()->buffer()->text();
    std::string s = t ? t : "";
    std::free(t);
    return s;
}

inline int countOf(const std::string& text, const std::string& piece) {
    int n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

inline bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The test program: in a question-record pass it prints records.txt of the root; in a recording
// run it appends a record of itself to the open script; in a real run (also from a script) the
// first answer decides: "fail" prints an error and exits 1, "quiet" exits 1 silently, anything
// else is made as a pair of that name, with the plots the root's "plots" lists.
inline const char* const kTestProgram =
    "t=\"$KORVEX_ROOT/transcript\"\n"
    "echo \"pid=$KORVEX_PID args=$*\" >> \"$t\"\n"
    "if [ -n \"$KORVEX_PID\" ] && [ -f \"acc_${KORVEX_PID}.gui\" ]; then cat \"$KORVEX_ROOT/records.txt\"; exit 0; fi\n"
    "first=''; all=''\n"
    "while IFS= read -r a; do [ \"$a\" = '*' ] && break; [ -z \"$all\" ] && first=$a; all=\"$all$a;\"; done\n"
    "echo \"answers=$all\" >> \"$t\"\n"
    "if [ -n \"$KORVEX_PID\" ] && [ -f \"acc_${KORVEX_PID}.b\" ]; then\n"
    "  { echo \"'$0' <<'EOF'\"; echo \"$all\" | tr ';' '\\n' | sed '/^$/d'; echo '*'; echo EOF; } >> \"acc_${KORVEX_PID}.b\"\n"
    "  exit 0\n"
    "fi\n"
    "case \"$first\" in\n"
    "  fail) echo ' **ERROR: the test program fails'; exit 1;;\n"
    "  quiet) exit 1;;\n"
    "esac\n"
    "[ -n \"$first\" ] && : > \"$first.hed\" && : > \"$first.img\"\n"
    "[ -f \"$KORVEX_ROOT/plots\" ] && for p in $(cat \"$KORVEX_ROOT/plots\"); do echo 'FSC - 1/2 Bit' > \"$p\"; done\n"
    "exit 0\n";

// A pass's records: a file row for the output pair and a text row.
inline std::string records(const std::string& output, const std::string& text) {
    return " READFIL:\n OUT:/x.hlp\n Output file\n " + output + "\n !KX!\n \n \n KORVEX\n"
           " INPUTCH:\n TEXT:/x.hlp\n Title\n " + text + "\n ENDUIB:\n 0\n";
}

// Records the message windows too (the program's information of a first pass).
class RunDialogs : public RecordingDialogs {
public:
    std::vector<std::string> messages;
    void message(const std::string& title, const std::string&, bool) override { messages.push_back(title); }
};

class RunPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        setDialogLayer(&dialogs_);
        saved_ = {takuMode, fx2fxMode, fscMode, fscFX2FXMode, cameraCorrectionMode};
        takuMode = fx2fxMode = fscMode = fscFX2FXMode = cameraCorrectionMode = false;
        singleCommand = SingleCommandRecord();
        char stem[] = "/tmp/kx_win_run_XXXXXX";
        base_ = ::mkdtemp(stem);
        root_ = base_ + "/root";
        work_ = base_ + "/it's a work dir";   // a blank and a quote
        for (const char* d : {"/misc", "/test", "/threed", "/fx2fx"}) fs::create_directories(root_ + d);
        fs::create_directories(work_);
        ::setenv("KORVEX_ROOT", root_.c_str(), 1);
        char here[4096];
        cwd_ = ::getcwd(here, sizeof here) ? here : "/";
        ASSERT_EQ(::chdir(work_.c_str()), 0);
        iCWD = work_ + "/";
        frontEnv().jobIdSeed = 2727;
        resetJobIdAllocator();
        program("test", "rec", kTestProgram);
        program("misc", "opsearch",
                "f=\"$KORVEX_ROOT/search_$1\"\nif [ -f \"$f\" ]; then cat \"$f\"; else echo ' Unknown command'; fi\n");
        program("misc", "opslist", "echo ' REC test rec'\n");
        write("records.txt", records("outA", "hello"));
        // the lookup of each letter typed: the list scrolls to REC, the whole name fills the field
        write("search_r", "# REC test rec\n");
        write("search_re", "# REC test rec\n");
        write("search_rec", " REC test rec\n");
        window_ = new Fl_Double_Window(20, 20, 1200, 800, "command page");
        page_ = new KorvexKorvexCommand(0, 0, 1200, 800, nullptr, false, 0, nullptr);
        window_->end();
        window_->show();
        page_->loadCommands_cb();   // the list as the Command toggle loads it: REC
        settle();
    }
    // The built root's programs in place of the test root: false when `program` is not installed.
    static bool useBuiltRoot(const std::string& program) {
        const std::string real = KX_INSTALL_ROOT;
        if (!fs::exists(real + "/" + program)) return false;
        ::setenv("KORVEX_ROOT", real.c_str(), 1);
        return true;
    }
    // Writes the pair "in" in the work directory: the images of the numpy expression (a list of 2D
    // float32 arrays, numpy as np), by the tests' own pair writer.
    bool writePair(const std::string& images) const {
        return std::system((python() + shellQuote("import numpy as np, korvex_pair as kp; kp.write_pair(\"in\", " + images + ")")).c_str()) == 0;
    }
    // The start of a shell line running a python text in the work directory, the tests' modules at hand.
    std::string python() const {
        return "cd " + shellQuote(work_) + " && PYTHONPATH='" KX_SOURCE_DIR "/tests/pylib' /usr/bin/python3 -c ";
    }
    void TearDown() override {
        if (korvexConvertViaFX2FX) delete korvexConvertViaFX2FX;
        delete window_;
        settle();
        for (int i = 0; i < kSlotCount; ++i) outputDisplay[i] = nullptr;
        setFscPlotter(nullptr);
        iCWD.clear();
        frontEnv() = FrontEnv();
        resetJobIdAllocator();
        [[maybe_unused]] int r = ::chdir(cwd_.c_str());
        ::chmod(base_.c_str(), 0700);
        fs::remove_all(base_);
        std::tie(takuMode, fx2fxMode, fscMode, fscFX2FXMode, cameraCorrectionMode) = saved_;
        singleCommand = SingleCommandRecord();
        windowSizeX = windowSizeY = 0;
        setDialogLayer(nullptr);
    }
    void program(const std::string& dir, const std::string& name, const std::string& body) {
        const std::string path = root_ + "/" + dir + "/" + name + ".e";
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0755);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(root_ + "/" + name) << text; }
    std::vector<std::string> transcript() const {
        std::vector<std::string> lines;
        std::istringstream in(slurp(root_ + "/transcript"));
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    // Chooses the command `name` as a user does: "New command" when a command is open, the name
    // typed into the command field in small letters (each letter looked up, the lookup fills the
    // field with the command's name), then Enter; true once its question pass has prepared a run.
    bool choose(const std::string& name) {
        if (!page_->commandListGroup->visible()) press(page_->newCommandButton);
        std::string typed = name;
        std::transform(typed.begin(), typed.end(), typed.begin(), [](unsigned char c) { return std::tolower(c); });
        if (!typeOver(window_, page_->commandInput, typed)) return false;
        pressKey(window_, FL_Enter, "\r");
        settle();
        return waitFor([&] { return !page_->repeatPending() && page_->preparedRun(); }, 60);
    }
    bool pass() { return choose("REC"); }
    // A click on a button through the window, as a user clicks it.
    void press(Fl_Button* b) {
        clickThroughWindow(b);
        settle();
    }
    // The accumulate button clicked when it does not show `value` already.
    void toggle(int value) {
        clickToState(page_->accumulateButton, value != 0);
        settle();
    }
    std::string script() const { return accumulateScriptPath(iCWD, page_->accumulateJobId); }
    // The Display button of the first file row.
    Fl_Button* displayButton() const {
        for (const auto& r : page_->passRecords())
            if (r->actionButton) return r->actionButton;
        return nullptr;
    }

    RunDialogs dialogs_;
    std::tuple<bool, bool, bool, bool, bool> saved_;
    std::string base_, root_, work_, cwd_;
    Fl_Double_Window* window_ = nullptr;
    KorvexKorvexCommand* page_ = nullptr;
};

// The embedded page keeps the preset: its first file row starts empty, and the user names the
// file; leaving the field stores it and the pass runs again.
inline bool fillEmptyFileRow(KorvexKorvexCommand* page, const std::string& name) {
    Fl_Input* field = nullptr;
    for (const auto& r : page->passRecords())
        if (r->fileInput && !*r->fileInput->value()) field = r->fileInput;
    if (!field || !typeOver(field->window(), field, name)) return false;
    pressKey(field->window(), FL_Tab);   // leaving the field
    if (!waitFor([page] { return !page->repeatPending() && page->preparedRun(); }, 60)) return false;
    const std::vector<std::string>& answers = page->preparedRun()->answers;
    return std::find(answers.begin(), answers.end(), name) != answers.end();
}

}  // namespace runpage
