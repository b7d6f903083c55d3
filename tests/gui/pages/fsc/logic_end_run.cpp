// The End page's actions on a fake port, without a display: nothing on the start page; pellwick at
// once without the work-flow head; the option's picture of the installation shown with its
// quotation, or none when it is no regular file; a press while pellwick runs is its Abort.
#include <gtest/gtest.h>

#include "../common/fake_run.h"
#include "pages/fsc/end_logic.h"
#include "pages/fsc/end_run.h"
#include "shell/globals.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace gl_test;

namespace {

using V = std::vector<std::string>;

class EndRun : public FakeRunTest {
protected:
    void SetUp() override {
        startPage(25, "p", ".korvex_project_end", "0000_SINGLE_PARTICLES_ANALYIS:\n");
        const char* home = std::getenv("FLTK_HOME");
        if (home != nullptr) savedHome = home;
        hadHome = home != nullptr;
        ::setenv("FLTK_HOME", dir.c_str(), 1);
        port.clear = [this] { calls.push_back("clear"); };
        port.show = [this](const std::string& picture, const std::string& quotation) {
            calls.push_back("show " + picture);
            shownQuotation = quotation;
        };
        port.redraw = [this] { calls.push_back("redraw"); };
        services.execute = [this](ProgramLists& l, int jobId) {
            calls.push_back(l.command.back() + (jobId == 0 ? "" : " in a job"));
            command = l.command;
            answers = l.answers;
            return true;
        };
        services.jobHeader = [](int) { return 7; };   // a Spawn mode: pellwick still runs at once
        services.abort = [this](const std::vector<std::string>& entries) {
            calls.push_back("abort " + std::to_string(entries.size()));
        };
    }
    void TearDown() override {
        if (hadHome)
            ::setenv("FLTK_HOME", savedHome.c_str(), 1);
        else
            ::unsetenv("FLTK_HOME");
        FakeRunTest::TearDown();
    }

    EndPagePort port;
    std::string savedHome, shownQuotation;
    bool hadHome = false;
    V command, answers;
};

}  // namespace

TEST_F(EndRun, AnOptionRunsPellwickAndShowsItsPicture) {
    spit(dir / endPictureOf("SMILE"), "not read here");
    ASSERT_TRUE(endOptionRun("SMILE", port, services));
    EXPECT_EQ(calls, (V{"clear", "pellwick", "show " + (dir / endPictureOf("SMILE")).string()}));
    EXPECT_EQ(command, (V{"misc", "pellwick"}));
    EXPECT_EQ(answers, pellwickAnswers("SMILE")) << "no work-flow head";
    EXPECT_EQ(shownQuotation, endQuotationOf("SMILE"));

    // No picture of that option (a folder of its name is none): the shown one goes, none follows.
    std::filesystem::create_directory(dir / endPictureOf("KILL"));
    calls.clear();
    ASSERT_TRUE(endOptionRun("KILL", port, services));
    EXPECT_EQ(calls, (V{"clear", "pellwick", "show "}));
    EXPECT_EQ(answers, pellwickAnswers("KILL"));
}

TEST_F(EndRun, NothingOnTheStartPageAndAnAbortWhilePellwickRuns) {
    WizardChild = 0;
    EXPECT_FALSE(endOptionRun("SMILE", port, services));
    EXPECT_TRUE(calls.empty());
    WizardChild = 25;
    services.programRunning = [](int page) { return page == 25; };
    EXPECT_FALSE(endOptionRun("SMILE", port, services));
    EXPECT_EQ(calls, (V{"redraw", "abort 0"})) << "the Abort removes no page entries";
}
