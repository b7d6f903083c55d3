// korvexExecute against the kit's stand-in (a dialogue program of the suite): what it took from
// the terminal, its environment, a large print-out before its first question, a question asked
// again after an error, and a program that ignores the hang-up and SIGTERM.
#include "logic_runner_fixture.h"

#include "../../standins/standin_log.h"
#include "project/project_file.h"
#include "shell/runner.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>

namespace fs = std::filesystem;

class StandinRun : public RunnerTest {
protected:
    void SetUp() override {
        RunnerTest::SetUp();
        const std::string standin = std::string(KX_DRIVER_DIR) + "/kx_standin";
        if (!fs::exists(standin)) GTEST_SKIP() << "the kit's stand-in is not built";
        // The installation's files (the dialogue needs its lognames and driver files).
        for (const auto& entry : fs::directory_iterator(KX_INSTALL_ROOT))
            if (entry.path().filename() != "zuno") fs::create_symlink(entry.path(), root + "/" + entry.path().filename().string());
        fs::create_symlink(standin, root + "/zuno/probe.e");
    }
    void control(const std::string& text) { writeText(work + "/.standin_probe.ctl", text); }
    bool run(std::vector<std::string> answers, int jobId = 0) {
        std::vector<std::string> command = {"zuno", "probe"};
        const bool ok = korvexExecute(command, answers, {}, false, 0, work + "/run.log", jobId, false, true, false);
        EXPECT_EQ(childPID[WizardChild], 0);
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1) << "a child is left";
        return ok;
    }
    standinlog::Run lastRun() {
        const auto runs = standinlog::read(work + "/.standin_probe.log");
        return runs.empty() ? standinlog::Run{} : runs.back();
    }
};

// The installed programs themselves.
using KorvexExecuteInstalled = RunnerTest;

TEST_F(StandinRun, TakesTheListTypedBeforeItsFirstQuestion) {
    control("PRINT_BEFORE: 20000\n");
    ASSERT_TRUE(run({"first", "second value", "*"})) << dialogs_.allAlerts() << readText(work + "/run.log");
    const auto r = lastRun();
    EXPECT_TRUE(r.tty);
    EXPECT_EQ(r.mode, "interactive");
    EXPECT_EQ(r.answers, (std::vector<std::pair<std::string, std::string>>{
                             {"QUESTION_1", "first"}, {"QUESTION_2", "second value"}}));
    EXPECT_TRUE(r.exited && r.status == 0);
    EXPECT_EQ(r.env.size(), 3u);
    EXPECT_EQ(r.env.count("KORVEX_ROOT") + r.env.count("LD_LIBRARY_PATH") + r.env.count("PATH"), 3u);
    // Echo is on: the typed answers are part of the print-out.
    EXPECT_NE(readText(work + "/run.log").find("second value"), std::string::npos);

    ASSERT_TRUE(run({"one", "*"}, 7));
    EXPECT_EQ(lastRun().env.size(), 4u);
    EXPECT_EQ(lastRun().env.at("KORVEX_PID"), "7");
}

TEST_F(StandinRun, HundredLongAnswersAgainstAMegabyteBeforeTheFirstQuestion) {
    control("PRINT_BEFORE: 1000000\n");
    std::vector<std::string> answers;
    for (int i = 0; i < 100; ++i) answers.push_back(std::string(199, 'a' + i % 26) + std::to_string(i % 10));
    answers.push_back("*");
    ASSERT_TRUE(run(answers)) << dialogs_.allAlerts();
    const auto r = lastRun();
    ASSERT_EQ(r.answers.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(r.answers[i].second, answers[i].substr(0, 200)) << i;
}

TEST_F(StandinRun, QuestionAskedAgainAfterAnErrorGetsNoFurtherAnswers) {
    // The answers behind would be taken for the question asked again, and the run would write
    // its key after a moment of work.
    control("QUESTIONS: 1\nERROR_REASK: not an image\nWAIT: 1\nPROJECT: " + projectFile +
            "\nKEY: 0100_RESULT written\n");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(run({"bad", "good"}));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 3.0);
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"An KORVEX error has occurred.\n"});
    EXPECT_EQ(readProjectFile(projectFile, "0100_RESULT"), "");
    EXPECT_TRUE(lastRun().eventValues("KEY").empty());
}

TEST_F(StandinRun, ProgramIgnoringHangupAndTermIsEndedWithinTheLimits) {
    control("QUESTIONS: 1\nIGNORE: HUP TERM\nERROR_GO_ON: going on regardless\nROUNDS: 30\nPAUSE: 1\n");
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(run({"x"}));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 3.0);
    EXPECT_FALSE(lastRun().exited);
}

TEST_F(KorvexExecuteInstalled, RealFx2fxConvertsWithItsListTypedBeforeItsFirstPrompt) {
    const std::string fx2fx = std::string(KX_INSTALL_ROOT) + "/fx2fx/fx2fx.e";
    if (!fs::exists(fx2fx)) GTEST_SKIP() << "fx2fx is not installed";
    ::setenv("KORVEX_ROOT", KX_INSTALL_ROOT, 1);
    // A 5 x 4 MRC image written by the field's own library.
    ASSERT_EQ(std::system("/usr/bin/python3 -c \"import mrcfile, numpy as np\n"
                          "with mrcfile.new('in.mrc') as m: m.set_data(np.arange(20, dtype=np.float32).reshape(4, 5))\""),
              0);
    std::vector<std::string> command = {"fx2fx", "fx2fx"};
    std::vector<std::string> answers = {"2D", "MRC", "MRC_2000/2014", "SINGLE_IMAGE_FILE", "in.mrc", "KORVEX",
                                        "out", "1.5", "YES", "THRESHOLD_DENSITIES", "NO", "*"};
    EXPECT_TRUE(korvexExecute(command, answers, {}, false, 0, work + "/run.log", 0, false, true, false))
        << dialogs_.allAlerts() << readText(work + "/run.log");
    EXPECT_NE(readText(work + "/run.log").find("Converted image: out"), std::string::npos);
    EXPECT_EQ(fs::file_size(work + "/out.img"), 20u * 4u);
    EXPECT_TRUE(fs::exists(work + "/out.hed"));
}
