// What the runner's and job scripts' logic tests share: a dialog layer that records alerts and
// answers questions from a list, and a temporary installation root and working directory.
#pragma once

#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/globals.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Stands in for the real dialogs without ever waiting for a user. Messages are kept in the order
// they came, so a test can compare whole lists and has to clear them between runs.
class RunnerDialogs : public DialogLayer {
public:
    void alert(const std::string& message) override { alerts.push_back(message); }
    int choice(const std::string& message, const char*, const char*, const char*) override {
        questions.push_back(message);
        // Without a queued answer every question gets 1; queued answers are used up from the
        // front, one for each question.
        if (answers.empty()) return 1;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    void popup(const std::string& message, double) override { popups.push_back(message); }
    std::vector<std::string> chooseFiles(const FileChooserRequest& request) override {
        requests.push_back(request);
        // The same list is given for each request and is not used up; left empty, it stands for no
        // file chosen.
        return chosen;
    }
    std::string allAlerts() const {
        std::string all;
        for (const auto& a : alerts) all += a + "\n----\n";
        return all;
    }

    std::vector<std::string> alerts, questions, popups;
    std::deque<int> answers;
    std::vector<FileChooserRequest> requests;
    std::vector<std::string> chosen;
};

// Binary mode keeps the bytes as they are. A file that is missing reads as "", the same as an
// empty one.
inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeText(const std::string& path, const std::string& text, int mode = 0644) {
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), static_cast<mode_t>(mode));
}

// A temporary root (KORVEX_ROOT) and working directory (the current directory, iCWD), a project
// file, wizard page 3 and the recording dialog layer; everything is put back afterwards.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        char stem[] = "/tmp/kx_gui_runner_XXXXXX";
        base_ = ::mkdtemp(stem);
        root = base_ + "/root";
        // The blank in the name puts every path below the working directory to the test with a
        // space in it.
        work = base_ + "/work dir";
        std::filesystem::create_directories(root + "/zuno");
        std::filesystem::create_directories(work);
        const char* oldRoot = std::getenv("KORVEX_ROOT");
        savedRoot_ = oldRoot ? oldRoot : "";
        // Tells an unset variable from an empty one, so that TearDown can restore either.
        hadRoot_ = oldRoot != nullptr;
        ::setenv("KORVEX_ROOT", root.c_str(), 1);
        char here[4096];
        savedCwd_ = ::getcwd(here, sizeof here) ? here : "/";
        ASSERT_EQ(::chdir(work.c_str()), 0);
        iCWD = work + "/";
        projectFile = ".korvex_project_XXXXabcdef";
        writeText(work + "/" + projectFile, "0000_SINGLE_PARTICLES_ANALYIS:\n");
        WizardChild = 3;
        // The layer is a member of the fixture, so TearDown has to take it out before the fixture
        // is destroyed.
        setDialogLayer(&dialogs_);
        // Short limits keep tests with programs that ignore signals quick; TearDown brings the
        // defaults back with a fresh FrontEnv.
        frontEnv().timers.killTerm = 0.1;
        frontEnv().timers.killKill = 0.2;
    }
    void TearDown() override {
        setDialogLayer(nullptr);
        frontEnv() = FrontEnv();
        if (hadRoot_) ::setenv("KORVEX_ROOT", savedRoot_.c_str(), 1);
        else ::unsetenv("KORVEX_ROOT");
        // Leaves the working directory before it is removed with the rest of base_.
        [[maybe_unused]] int r = ::chdir(savedCwd_.c_str());
        std::filesystem::remove_all(base_);
        iCWD.clear();
        projectFile.clear();
        WizardChild = 0;
    }

    // A program <root>/zuno/<name>.e: a /bin/sh script with the body.
    std::string program(const std::string& name, const std::string& body, int mode = 0755) {
        // The name is given without ".e". A mode such as 0644 makes a program that exists but
        // cannot be executed.
        const std::string path = root + "/zuno/" + name + ".e";
        writeText(path, "#!/bin/sh\n" + body, mode);
        return path;
    }

    RunnerDialogs dialogs_;
    std::string root, work;

private:
    std::string base_, savedRoot_, savedCwd_;
    bool hadRoot_ = false;
};
