// The runner's window tests, as they share their set-up: a fresh folder under /tmp entered as the
// working directory with a single-particle project file, a root of its own (KORVEX_ROOT) whose
// zuno programs a test writes as shell scripts, and the window the test builds there. Leaving
// stops the job tracker, deletes the window, restores the front end's state and the folder the
// test came from, and removes the fresh one.
#pragma once

#include "win_fixture.h"

#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/job_status.h"
#include "shell/output_panel.h"
#include "shell/job_scripts.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Text_Buffer.H>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace wintest {

class ProgramWindowTest : public DialogTest {
protected:
    // The folder /tmp/kx_<tag>_XXXXXX made and entered, with the project file `project`.
    void enterScratch(const std::string& tag, const std::string& project) {
        std::string stem = "/tmp/kx_" + tag + "_XXXXXX";
        ASSERT_NE(::mkdtemp(stem.data()), nullptr) << stem;
        base_ = stem;
        root_ = base_ + "/root";
        std::filesystem::create_directories(root_ + "/zuno");
        ::setenv("KORVEX_ROOT", root_.c_str(), 1);
        saved_ = std::filesystem::current_path();
        std::filesystem::current_path(base_);
        iCWD = base_ + "/";
        projectFile = project;
        std::ofstream(base_ + "/" + projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n";
    }
    // A test unbinds the output panels it bound (outputDisplay) before this runs.
    void TearDown() override {
        Fl::remove_timeout(jobTracker);
        iWizard = nullptr;
        delete window_;
        WizardChild = 0;
        iCWD.clear();
        projectFile.clear();
        frontEnv() = FrontEnv();
        setRunMode(RunMode::Interactive);
        if (!saved_.empty()) {
            std::error_code ignored;
            std::filesystem::current_path(saved_, ignored);
            std::filesystem::remove_all(base_, ignored);
        }
        DialogTest::TearDown();
    }
    // The zuno program `name` of the test's root: `body` under "#!/bin/sh".
    void program(const std::string& name, const std::string& body) {
        const std::string path = root_ + "/zuno/" + name + ".e";
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0755);
    }

public:
    static std::string panelText(KorvexOutput* panel) {
        char* t = panel->buffer()->text();
        std::string s = t;
        std::free(t);
        return s;
    }

    std::string base_, root_;
    std::filesystem::path saved_;
    Fl_Double_Window* window_ = nullptr;
};

}  // namespace wintest
