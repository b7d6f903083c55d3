// The kit's dialogue typed through the front end's runner core: questions that follow earlier
// answers (a list with conditions, a step function with request words and blocks), the "zuno"
// head after a program's own first words, one transcript line per answer, and the end of the
// answers held to: a list one short, one long or without its closing "*" ends with "**ERROR",
// status 1 and no output.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "standins/runner_typing.h"
#include "standins/standin_log.h"

namespace {

namespace fs = std::filesystem;
using Answers = std::vector<std::pair<std::string, std::string>>;

struct Case {
  const char* what;
  std::vector<std::string> answers;  // without the project file after "GUI_MODE" and the prefix
  std::vector<std::string> codes;    // the questions asked, in order
  const char* result;
};

class KitDialogue : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() /
            ("kx_kit_dialogue_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_ / "root" / "zuno");
    fs::create_directories(base_ / "work");
    // The installation's files (the dialogue needs its logical names and driver files).
    for (const auto& entry : fs::directory_iterator(KX_INSTALL_ROOT))
      if (entry.path().filename() != "zuno")
        fs::create_symlink(entry.path(), base_ / "root" / entry.path().filename());
    for (const char* name : {"kx_branching", "kx_requests"}) {
      const fs::path driver = fs::path(KX_DRIVER_DIR) / name;
      ASSERT_TRUE(fs::exists(driver)) << driver;
      fs::create_symlink(driver, base_ / "root" / "zuno" / (std::string(name) + ".e"));
    }
    old_ = fs::current_path();
    fs::current_path(base_ / "work");
    project_ = (base_ / "work" / ".korvex_project_XXXXtest01").string();
    std::ofstream(project_) << "0000_SINGLE_PARTICLES_ANALYIS\n";
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(base_);
  }

  standintest::Typed type(const std::string& program, const std::vector<std::string>& answers) {
    return standintest::typeThroughRunner((base_ / "root" / "zuno" / (program + ".e")).string(), {},
                                          standintest::environment((base_ / "root").string()), answers);
  }
  standinlog::Run lastRun(const std::string& program) {
    const auto runs = standinlog::read((base_ / "work" / (".standin_" + program + ".log")).string());
    return runs.empty() ? standinlog::Run{} : runs.back();
  }
  // The value of a result key in the project file, "(none)" when it has none.
  std::string key(const std::string& code) {
    std::ifstream in(project_);
    std::string line, value = "(none)";
    while (std::getline(in, line))
      if (line.rfind(code + ": ", 0) == 0) value = line.substr(code.size() + 2);
    return value;
  }

  void expectGoodRun(const std::string& program, const Case& c, const std::string& result);

  fs::path base_, old_;
  std::string project_;
};

// The answers a list typed the run took, {code, answer}, for the codes in order.
Answers pairsOf(const std::vector<std::string>& codes, const std::vector<std::string>& answers) {
  Answers out;
  for (std::size_t i = 0; i < codes.size(); ++i) out.emplace_back(codes[i], answers[i]);
  return out;
}

std::vector<std::string> withProject(std::vector<std::string> answers, const std::string& project) {
  for (std::size_t i = 0; i < answers.size(); ++i)
    if (answers[i] == "GUI_MODE") {
      answers.insert(answers.begin() + static_cast<std::ptrdiff_t>(i) + 2, project);
      break;
    }
  return answers;
}

std::vector<std::string> withHead(std::vector<std::string> codes) {
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == "GUI_MODE") {
      codes.insert(codes.begin() + static_cast<std::ptrdiff_t>(i) + 1, {"FILE_PREFIX", "PROJECT_FILE"});
      break;
    }
  return codes;
}

// The case's list with its closing "*" typed through the runner: taken whole, one transcript line
// per answer under the codes of the questions asked, and the result key written.
void KitDialogue::expectGoodRun(const std::string& program, const Case& c, const std::string& result) {
  std::vector<std::string> typed = withProject(c.answers, project_);
  const std::vector<std::string> codes = withHead(c.codes);
  ASSERT_EQ(typed.size(), codes.size());
  typed.push_back("*");
  const standintest::Typed t = type(program, typed);
  EXPECT_FALSE(t.errorFound) << t.printOut;
  EXPECT_EQ(t.exitStatus, 0) << t.printOut;
  const standinlog::Run r = lastRun(program);
  EXPECT_EQ(r.answers, pairsOf(codes, typed));
  EXPECT_TRUE(r.exited && r.status == 0);
  EXPECT_EQ(key(result), c.result);
}

TEST_F(KitDialogue, ConditionalQuestionsAskWhatTheAnswersBring) {
  const std::vector<Case> cases = {
      {"outliers ignored, normalised",
       {"MEASURE_AND_CORRECT", "GUI_MODE", "mic_", "mics", "YES", "MINIMUM_MAXIMUM_SIGMA", "2.5,7", "NO", "YES"},
       {"MODE", "GUI_MODE", "INPUT_FILE", "IGNORE_OUTLIERS", "METHOD", "SIGMA_RANGE", "NORMALISE", "CONFIRM"},
       "MEASURE_AND_CORRECT"},
      {"all micrographs, statistics only",
       {"CAMERA_STATISTICS_ONLY", "GUI_MODE", "mic_", "mics", "NO", "YES"},
       {"MODE", "GUI_MODE", "INPUT_FILE", "IGNORE_OUTLIERS", "CONFIRM"},
       "CAMERA_STATISTICS_ONLY"},
      {"outliers ignored, statistics only",
       {"CAMERA_STATISTICS_ONLY", "GUI_MODE", "p_", "m", "YES", "MINIMUM_MAXIMUM_SIGMA", "1,3", "YES"},
       {"MODE", "GUI_MODE", "INPUT_FILE", "IGNORE_OUTLIERS", "METHOD", "SIGMA_RANGE", "CONFIRM"},
       "CAMERA_STATISTICS_ONLY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectGoodRun("kx_branching", c, "0100_BRANCH_DONE");
  }
}

TEST_F(KitDialogue, AStepFunctionAsksPerRequestWordAndBlock) {
  const std::vector<Case> cases = {
      {"three requests and two blocks",
       {"ALIGN", "MOVIES", "GUI_MODE", "run_", "FILTER", "3", "MASK", "10", "2", "MASK", "0", "END", "2", "b1", "b2"},
       {"TASK", "SOURCE", "GUI_MODE", "REQUEST", "FILTER_RADIUS", "REQUEST", "MASK_RADIUS", "MASK_DROPOFF", "REQUEST",
        "MASK_RADIUS", "REQUEST", "BLOCKS", "BLOCK_1", "BLOCK_2"},
       "FILTER,MASK,MASK"},
      {"no request, no block",
       {"ALIGN", "MICROGRAPHS", "GUI_MODE", "run_", "END", "0"},
       {"TASK", "SOURCE", "GUI_MODE", "REQUEST", "BLOCKS"},
       "NONE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectGoodRun("kx_requests", c, "0200_REQUESTS");
  }
}

struct Wrong {
  const char* what;
  const char* program;
  std::vector<std::string> answers;  // as typed, "*" included where the page would type it
  const char* message;
  std::size_t taken;  // answers the transcript shows
};

TEST_F(KitDialogue, AListOneShortOneLongOrWithoutItsStarEndsWithAnError) {
  const std::vector<Wrong> cases = {
      {"one short: the star lands on the last question", "kx_branching",
       {"CAMERA_STATISTICS_ONLY", "GUI_MODE", "mic_", "mics", "NO", "*"},
       "**ERROR: The answers end before question CONFIRM", 6},
      {"one short: the outlier answers typed for a list without them", "kx_branching",
       {"MEASURE_AND_CORRECT", "GUI_MODE", "mic_", "mics", "YES", "YES", "*"},
       "**ERROR: The answers end before question SIGMA_RANGE", 7},
      {"one short inside a request", "kx_requests",
       {"ALIGN", "MOVIES", "GUI_MODE", "run_", "MASK", "10", "*"},
       "**ERROR: The answers end before question MASK_DROPOFF", 7},
      {"one long", "kx_branching",
       {"CAMERA_STATISTICS_ONLY", "GUI_MODE", "mic_", "mics", "NO", "YES", "EXTRA", "*"},
       "**ERROR: The answers run on past the last question (CONFIRM): \"EXTRA\"", 7},
      {"one long: a block too many", "kx_requests",
       {"ALIGN", "MOVIES", "GUI_MODE", "run_", "END", "1", "b1", "b2", "*"},
       "**ERROR: The answers run on past the last question (BLOCK_1): \"b2\"", 8},
      {"without the closing star", "kx_branching",
       {"CAMERA_STATISTICS_ONLY", "GUI_MODE", "mic_", "mics", "NO", "YES"},
       "**ERROR: No closing \"*\" within 10 seconds after the answer of CONFIRM", 7},
  };
  for (const Wrong& c : cases) {
    SCOPED_TRACE(c.what);
    const standintest::Typed t = type(c.program, withProject(c.answers, project_));
    EXPECT_TRUE(t.errorFound) << t.printOut;
    EXPECT_EQ(t.exitStatus, 1) << t.printOut;
    EXPECT_NE(t.printOut.find(c.message), std::string::npos) << t.printOut;
    const standinlog::Run r = lastRun(c.program);
    EXPECT_EQ(r.answers.size(), c.taken);
    EXPECT_TRUE(r.exited && r.status == 1);
    EXPECT_TRUE(r.eventValues("KEY").empty());
    EXPECT_EQ(key("0100_BRANCH_DONE"), "(none)");
    EXPECT_EQ(key("0200_REQUESTS"), "(none)");
  }
}

}  // namespace
