// The control file of the stand-ins and the name a stand-in runs under.
#include <csignal>
#include <string>

#include <gtest/gtest.h>

#include "kit/standin.h"

namespace {

TEST(StandinControl, EveryDirectiveIsRead) {
  const std::string text =
      "# a comment, then an empty line\n"
      "\n"
      "ERROR: Cannot read: the file\n"
      "ERROR_GO_ON:   half done  \n"
      "ERROR_REASK: again\n"
      "EXIT: 3\n"
      "SIGNAL: SIGTERM\n"
      "WAIT: 1.5\n"
      "CHILD: 0\n"
      "IGNORE: HUP TERM 10\n"
      "PRINT_BEFORE: 1000000\n"
      "PAUSE: 0.25\n"
      "ROUNDS: 4\n"
      "KEY: 0100_A  a value: with colon ! and comment\n"
      "KEY: 0200_B x\n"
      "PAIR: mic 10 20 3\n"
      "PAIR: plain\n"
      "PROJECT: .korvex_project_XXXXabcdef\n"
      "QUESTIONS: 12\n"
      "ZUNO_HEAD: YES\r\n";
  standin::Control c;
  std::string error;
  ASSERT_TRUE(standin::parseControl(text, c, error)) << error;
  EXPECT_EQ(c.error, "Cannot read: the file");
  EXPECT_EQ(c.error_go_on, "half done");
  EXPECT_EQ(c.error_reask, "again");
  EXPECT_EQ(c.exit_status, 3);
  EXPECT_EQ(c.signal, SIGTERM);
  EXPECT_DOUBLE_EQ(c.wait, 1.5);
  EXPECT_DOUBLE_EQ(c.child, 0);
  EXPECT_EQ(c.ignore, (std::vector<int>{SIGHUP, SIGTERM, SIGUSR1}));
  EXPECT_EQ(c.print_before, 1000000);
  EXPECT_DOUBLE_EQ(c.pause, 0.25);
  EXPECT_EQ(c.rounds, 4);
  ASSERT_EQ(c.keys.size(), 2u);
  EXPECT_EQ(c.keys[0], (std::pair<std::string, std::string>{"0100_A", "a value: with colon ! and comment"}));
  ASSERT_EQ(c.pairs.size(), 2u);
  EXPECT_EQ(c.pairs[0].name, "mic");
  EXPECT_EQ(c.pairs[0].nx, 10);
  EXPECT_EQ(c.pairs[0].ny, 20);
  EXPECT_EQ(c.pairs[0].n, 3);
  EXPECT_EQ(c.pairs[1].nx, 64);
  EXPECT_EQ(c.project, ".korvex_project_XXXXabcdef");
  EXPECT_EQ(c.questions, 12);
  EXPECT_EQ(c.zuno_head, true);
}

TEST(StandinControl, WithoutDirectivesNothingChanges) {
  standin::Control c;
  std::string error;
  ASSERT_TRUE(standin::parseControl("", c, error));
  EXPECT_FALSE(c.error || c.exit_status || c.signal || c.rounds || c.questions);
  EXPECT_LT(c.child, 0);
  EXPECT_EQ(c.wait, 0);
  EXPECT_EQ(c.pause, 0);
}

TEST(StandinControl, LinesNotUnderstoodNameTheirLine) {
  const char* bad[] = {"EXIT: -1",    "EXIT: 256",      "EXIT: 1x",       "SIGNAL: CHLD", "SIGNAL: 0",
                       "WAIT: 1e9",   "WAIT: soon",     "CHILD: -2",      "IGNORE:",      "IGNORE: KILL",
                       "PAIR:",       "PAIR: a 1",      "PAIR: a 0 5",    "PAIR: a 5 5 0", "KEY: nospace",
                       "ERROR:",      "ZUNO_HEAD: yes", "PRINT_BEFORE: -5", "ROUNDS: 0",   "UNKNOWN: 1",
                       "no colon at all"};
  for (const char* line : bad) {
    standin::Control c;
    std::string error;
    EXPECT_FALSE(standin::parseControl(std::string("EXIT: 0\n") + line + "\n", c, error)) << line;
    EXPECT_EQ(error.rfind(std::string("line 2 (") + line + ")", 0), 0u) << error;
  }
}

TEST(StandinControl, NamesAndSignals) {
  EXPECT_EQ(standin::programName("/root/fx2fx/fx2fx.e"), "fx2fx");
  EXPECT_EQ(standin::programName("halvorn.e"), "halvorn");
  EXPECT_EQ(standin::programName("dir.e/kx_standin"), "kx_standin");
  // The parallel form writes the serial program's transcript.
  EXPECT_EQ(standin::programName("/root/zuno/darmesk.e_mpi"), "darmesk");
  EXPECT_EQ(standin::programName(".e_mpi"), ".e_mpi");
  EXPECT_EQ(standin::signalNumber("hup"), SIGHUP);
  EXPECT_EQ(standin::signalNumber("SIGKILL"), SIGKILL);
  EXPECT_EQ(standin::signalNumber("15"), SIGTERM);
  EXPECT_EQ(standin::signalNumber("65"), 0);
  EXPECT_EQ(standin::signalNumber("NOPE"), 0);
}

TEST(StandinControl, ParallelRankFromTheLauncher) {
  struct Case {
    const char* ompi;
    const char* pmi;
    int rank;
  };
  for (const Case& c : {Case{nullptr, nullptr, -1}, Case{"0", nullptr, 0}, Case{"2", "5", 2}, Case{nullptr, "3", 3},
                        Case{"", "1", 1}, Case{"x", nullptr, -1}, Case{"-1", nullptr, -1}, Case{"1x", nullptr, -1}}) {
    if (c.ompi) ::setenv("OMPI_COMM_WORLD_RANK", c.ompi, 1);
    else ::unsetenv("OMPI_COMM_WORLD_RANK");
    if (c.pmi) ::setenv("PMI_RANK", c.pmi, 1);
    else ::unsetenv("PMI_RANK");
    EXPECT_EQ(standin::parallelRank(), c.rank) << (c.ompi ? c.ompi : "-") << " " << (c.pmi ? c.pmi : "-");
  }
  ::unsetenv("OMPI_COMM_WORLD_RANK");
  ::unsetenv("PMI_RANK");
}

}  // namespace

// The transcript reader the front end's tests use.
#include <cstdio>
#include <fstream>

#include "standin_log.h"

namespace {

TEST(StandinLog, RunsAnswersEnvironmentAndEnds) {
  const std::string path = ::testing::TempDir() + "standin_log_test.log";
  {
    std::ofstream out(path, std::ios::binary);
    out << "@RUN: 10\n@ARGV0: /r/zuno/halvorn.e\n@ENV: PATH=/bin\n@ENV: ODD=a\\nb=c\\\\\n@TTY: yes\n"
           "@MODE: interactive\nGUI_MODE: GUI_MODE\nFILE_PREFIX: a: b\n@CHILD: 11\n@KEY: 0100_X: 1\n@EXIT: 3\n"
           "@RUN: 12\n@MODE: batch\nQUESTION_1: x\n@SIGNAL: 15\n"
           "@RUN: 13\nQUESTION_1: y\n";
  }
  const auto runs = standinlog::read(path);
  std::remove(path.c_str());
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].pid, 10);
  EXPECT_EQ(runs[0].argv0, "/r/zuno/halvorn.e");
  EXPECT_EQ(runs[0].env.at("ODD"), "a\nb=c\\");
  EXPECT_TRUE(runs[0].tty);
  EXPECT_EQ(runs[0].answer("FILE_PREFIX"), "a: b");
  EXPECT_EQ(runs[0].eventValues("KEY"), std::vector<std::string>{"0100_X: 1"});
  EXPECT_TRUE(runs[0].exited);
  EXPECT_EQ(runs[0].status, 3);
  EXPECT_EQ(runs[1].mode, "batch");
  EXPECT_FALSE(runs[1].exited);
  EXPECT_EQ(runs[1].signal, 15);
  EXPECT_FALSE(runs[2].exited);  // still running, or killed
  EXPECT_EQ(runs[2].signal, 0);
  EXPECT_TRUE(standinlog::read(path).empty());
}

}  // namespace

// Outputs of later stand-ins written through a run.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "base/pltlib.h"

namespace {

class StandinOutputs : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("KORVEX_ROOT", KX_INSTALL_ROOT, 0);
    dir_ = std::filesystem::path(::testing::TempDir()) / ("standin_outputs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_, old_;
};

TEST_F(StandinOutputs, PltCurveReadsBack) {
  standin::Run run;
  run.plt("fsc_curve", {0.0, 0.1, 0.2}, {1.0, 0.5, 0.25});
  std::vector<double> v(3), h(3), c3(3), c4(3), c5(3);
  std::int64_t nread = 0, nvalues = 2;
  kx::plt_xget("fsc_curve", v, h, c3, c4, c5, 3, nread, nvalues);
  ASSERT_EQ(nread, 3);
  EXPECT_EQ(v, (std::vector<double>{1.0, 0.5, 0.25}));
  EXPECT_EQ(h, (std::vector<double>{0.0, 0.1, 0.2}));
}

TEST_F(StandinOutputs, KeyWithoutProjectFileEndsTheRun) {
  standin::Run run;
  EXPECT_EXIT(run.key("0100_X", "1"), ::testing::ExitedWithCode(1), "");
}

}  // namespace
