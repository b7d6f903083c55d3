// The main window built in process as korvex_gui builds it, in a working directory and a home of
// its own, and its pages run as a user runs them: shown as the page menu shows them, a file named
// in an input field as a chooser names it, a run's button pressed until the run has ended.
#pragma once

#include "../shell/win_fixture.h"

#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "app/startup.h"
#include "viewers/file_fields.h"
#include "../viewers/pair_fixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace mainwindow_test {

// A stack of `count` images of side x side pixels, each a blob on a ground of its own level.
inline void writeStack(const std::string& name, int count, int side, int sections = 1, std::map<int, std::uint32_t> words = {}) {
    pair_fixture::PairSpec spec;
    spec.width = spec.height = side;
    spec.count = count;
    spec.sections = sections;
    spec.words = std::move(words);
    std::vector<double> values;
    for (int k = 0; k < count; ++k)
        for (int x = 0; x < side; ++x)
            for (int y = 0; y < side; ++y) {
                const double dx = x - side / 2.0 - k % 3, dy = y - side / 2.0;
                values.push_back(1 + k % 7 + 20 * std::exp(-(dx * dx + dy * dy) / (side * side / 32.0)));
            }
    pair_fixture::writePair(name, spec, values);
}

// Point group 1 and pixel size 2.5: nothing for the 3D pages' header window to ask.
inline std::map<int, std::uint32_t> threeDWords(int sections = 0, int volumes = 0) {
    std::map<int, std::uint32_t> w = {{60, 1}, {123, pair_fixture::realBits(2.5f)}};
    if (sections) w[61] = static_cast<std::uint32_t>(sections), w[62] = static_cast<std::uint32_t>(volumes);
    return w;
}

class MainWindowTest : public wintest::DialogTest {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        DialogTest::SetUp();
        base_ = fs::temp_directory_path() / ("kx_layout_" + std::to_string(getpid()));
        fs::create_directories(base_ / "home");
        fs::create_directories(base_ / "work");
        setenv("HOME", (base_ / "home").c_str(), 1);
        setenv("KORVEX_ROOT", (std::string(KX_SOURCE_DIR) + "/root").c_str(), 1);
        setenv("FLTK_HOME", (std::string(KX_INSTALL_ROOT) + "/gui").c_str(), 1);
        savedEnv_ = frontEnv();
        frontEnv().osReleasePath = (base_ / "os-release").string();
        std::ofstream(frontEnv().osReleasePath) << "NAME=\"Debian GNU/Linux\"\n";
        old_ = fs::current_path();
        fs::current_path(base_ / "work");
        iCWD = (base_ / "work").string() + "/";
    }
    void TearDown() override {
        wizardCtrlConfirm = false;
        wizardCtrlFunction = nullptr;
        iPrefix.clear();
        projectFile.clear();
        tearDownMainWindow();
        FL_NORMAL_SIZE = 14;
        iCWD.clear();
        frontEnv() = savedEnv_;
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(base_);
        DialogTest::TearDown();
    }
    // The pages' runs start the stand-ins of the installation root under test, and their
    // watchers look often.
    void useTheStandins() {
        const char* root = std::getenv("KX_TEST_ROOT");
        setenv("KORVEX_ROOT", root ? root : KX_INSTALL_ROOT, 1);
        frontEnv().timers.watcherFirst = 0.05;
        frontEnv().timers.watcherEvery = 0.05;
        frontEnv().timers.watcherIdle = 0.01;
    }
    // The suite's font setting the next start reads from the settings file (the toolkit's size
    // as before any start).
    void setFont(int size) {
        std::ofstream(base_ / "home" / ".korvex_gui_settings") << "FONTSIZE: " << size << "\n";
        FL_NORMAL_SIZE = 14;
    }
    void start(const std::string& option) {
        mode_ = option;
        std::vector<std::string> words{"korvex_gui"};
        if (!option.empty()) words.push_back(option);
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        startKorvexGUI(static_cast<int>(words.size()), argv.data());
        ASSERT_TRUE(wintest::waitDrawn(iWindow));
    }
    // The guided mode at a font setting, in a project of its own.
    void startAtFont(int size) {
        setFont(size);
        start("");
        iPrefix = "lay";
        projectFile = ".korvex_project_layout";
        std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n";
    }
    // The page shown as the page menu shows it.
    void show(int n) {
        wizardCtrlConfirm = false;
        wizardCtrlFunction = nullptr;
        WizardCtrl(n);
        wintest::settle();
    }
    // A press of a page's button that runs a program: true when the run ended and nothing was alerted.
    bool run(Fl_Button* b) {
        const std::size_t alerts = dialogs_.alerts.size();
        wintest::clickThroughWindow(b);
        wintest::settle();
        const bool ended = wintest::waitFor([b] { return std::string(b->label()) != "Abort"; }, 60);
        wintest::settle();
        return ended && dialogs_.alerts.size() == alerts;
    }
    // A file name put into a page's input field as a chooser puts it there.
    void name(KorvexInpFile* f, const std::string& text) {
        f->input->take_focus();
        f->text(text);
        wintest::settle();
    }
    std::string alerted() const { return dialogs_.alerts.empty() ? "" : dialogs_.alerts.back(); }

    std::filesystem::path base_, old_;
    FrontEnv savedEnv_;
    std::string mode_;
};

}  // namespace mainwindow_test
