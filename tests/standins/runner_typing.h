// Types a stand-in's answers through the front end's runner core as korvexExecute does, for the
// tests of stand-ins (header only; the test program links the runner core):
//
//   const standintest::Typed t = standintest::typeThroughRunner(root + "/zuno/halvorn.e", {},
//       standintest::environment(root), {"MODE", "GUI_MODE", "mic_", project, "*"});
//   t.errorFound   // "**ERROR" in the print-out: the front end ends the run and fails it
//   t.exitStatus   // the exit status (-1: ended by a signal or not reaped)
//   t.printOut     // the cleaned print-out, the echo of the typed answers included
//
// Each answer is typed as one line, all of them ahead as the terminal takes them; a list the
// front end refuses (a "*" before its end, a "$" or "!" answer, an empty one) fails the test. The
// program runs in the current working directory. On "**ERROR" the terminal is closed and the
// program ended within the front end's limits.
#pragma once

#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/runner_core.h"

namespace standintest {

struct Typed {
  bool started = false;
  bool errorFound = false;
  int exitStatus = -1;
  std::string printOut;
};

// What the front end gives a program: KORVEX_ROOT, LD_LIBRARY_PATH, PATH, KORVEX_PLAIN_ANSWERS (and
// KORVEX_PID for a job id above 0).
inline std::vector<std::string> environment(const std::string& root, int jobId = 0) {
  return programEnvironment(root, "", "/usr/bin:/bin", jobId);
}

inline Typed typeThroughRunner(const std::string& path, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& env, std::vector<std::string> answers,
                               double limitSeconds = 60) {
  Typed t;
  EXPECT_EQ(firstEmptyAnswer(answers), -1) << "an empty answer";
  for (std::string& a : answers) a += '\n';
  if (const auto refused = refusedAnswer(answers)) {
    ADD_FAILURE() << "the front end refuses the answer " << *refused;
    return t;
  }
  ProgramRun run;
  std::string reason;
  if (!run.openTerminal(reason) || !run.start(path, arguments, env, answers, reason)) {
    ADD_FAILURE() << "cannot start " << path << ": " << reason;
    return t;
  }
  t.started = true;
  ErrorMarkerScanner scanner;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
  bool overdue = false;
  for (;;) {
    if (std::chrono::steady_clock::now() > end) {
      overdue = true;
      break;
    }
    std::string chunk;
    const ProgramRun::Step s = run.step(chunk, 0.05);
    if (s == ProgramRun::Step::Quiet) continue;
    if (s != ProgramRun::Step::Output) break;
    cleanPrintOut(chunk);
    t.printOut += chunk;
    if (scanner.feed(chunk)) {
      t.errorFound = true;
      break;
    }
  }
  int status = -1;
  if (t.errorFound || overdue) {
    // The rest of the print-out while the program ends by itself (a program that has told its
    // error exits at once; a slow machine may take a moment): closing the terminal before it has
    // would end it by the hang-up, and its exit status would be lost.
    bool ended = false;
    const auto grace = std::chrono::steady_clock::now() + std::chrono::seconds(overdue ? 0 : 5);
    while (!ended && std::chrono::steady_clock::now() < grace) {
      std::string chunk;
      const ProgramRun::Step s = run.step(chunk, 0.05);
      if (s == ProgramRun::Step::Output) {
        cleanPrintOut(chunk);
        t.printOut += chunk;
      } else if (s != ProgramRun::Step::Quiet) {
        ended = true;
      }
    }
    status = ended ? run.reap(sleepWait) : run.endWithin(2.0, 2.0, sleepWait);
  } else {
    status = run.reap(sleepWait);
  }
  EXPECT_FALSE(overdue) << path << " ran past " << limitSeconds << " s:\n" << t.printOut;
  if (status != -1 && WIFEXITED(status)) t.exitStatus = WEXITSTATUS(status);
  return t;
}

}  // namespace standintest
