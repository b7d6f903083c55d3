// The CTF-correction runs on a fake port, without a display: what the page is told in which order
// (the checks, the fresh start, the output fields, the gallery), varnick's command and head, the
// page dump and result keys of a good run, the refusals before varnick starts, a failed run, and
// the copy of the good micrographs with its marker file.
#include <gtest/gtest.h>

#include "../common/fake_run.h"
#include "pages/ctf/correct_ctf_run.h"
#include "store/project_file.h"
#include "shell/globals.h"

#include <optional>
#include <string>
#include <vector>

using namespace gl_test;

namespace {

using V = std::vector<std::string>;

// The fixture plays both the page and varnick. The port callbacks and the fake varnick append to
// the one list `calls`, so a single vector comparison checks which events came and in what order.
// The fields below are read when a callback fires, not when SetUp runs, so a test may change them
// between runs.
class CorrectCTFRunTest : public FakeRunTest {
protected:
    void SetUp() override {
        startPage(7, "p", ".korvex_project_ctf", "0000_SINGLE_PARTICLES_ANALYIS:\n");
        label = "Run all";
        // Both inputs must exist as files, or a run ends with a popup before the header check.
        for (const char* pair : {"amps", "mics"}) writePair(pair);
        s.inputAmplitude = "amps";
        s.inputMicrograph = "mics";
        // Option 3 gets by without a classification file; option 1 asks for one, as the refusal
        // cases show.
        s.fileOption = 3;
        port.settings = [this] { return s; };
        // The word is logged as it arrives, line feed included, which is why the expected calls
        // hold "header DO_IT_ALL\n".
        port.headerValues = [this](const char* word) {
            calls.push_back(std::string("header ") + word);
            return headerGood;
        };
        // The two flags become suffixes: both set gives "clear print-out results", neither gives a
        // bare "clear". With only the second flag set the text is "clear results", the same as
        // from clearResults.
        port.clear = [this](bool printOut, bool results) {
            calls.push_back(std::string("clear") + (printOut ? " print-out" : "") + (results ? " results" : ""));
        };
        port.clearResults = [this] { calls.push_back("clear results"); };
        port.correctInactive = [this] { calls.push_back("correct inactive"); };
        port.correctActive = [this] { calls.push_back("correct active"); };
        port.selectionInactive = [this] { calls.push_back("selection inactive"); };
        port.halfHalf = [this](const std::string& t) { calls.push_back("half-half " + t); };
        port.flipped = [this](const std::string& t) { calls.push_back("flipped " + t); };
        port.good = [this](const std::string& t) { calls.push_back("good " + t); };
        port.show = [this](const std::string& h, bool selection) {
            calls.push_back("show " + h + (selection ? " with selection" : ""));
            return true;
        };
        // An unset optional stands for a gallery that cannot be read, an empty vector for a
        // gallery without a selection. The copy answers these with different popups.
        port.marks = [this] { return marks; };
        port.stored = [this] { calls.push_back("stored"); };
        port.button = button();
        // Takes varnick's place. Command and answers are saved before success is decided, so a
        // test can inspect them after a failed run too.
        services.execute = [this](ProgramLists& l, int) {
            command = l.command;
            answers = l.answers;
            calls.push_back("varnick");
            // Leaving here writes neither result pairs nor result keys, so a failed run has
            // nothing to show.
            if (!varnickGood) return false;
            for (const char* pair : {"p_hh", "p_fl", "p_final"}) writePair(pair);
            // The names are made up here alone, so "half-half p_hh" in the calls means that the
            // page got the name from what the run left behind.
            writeProjectFileEntries(projectFile, {{kCorrectCTFHalfHalfKey, "p_hh"}, {kCorrectCTFFlipAllKey, "p_fl"},
                                                  {kCorrectCTFFlipFinalKey, "p_final"}}, "");
            return true;
        };
    }
    bool run(CorrectCTFMode mode) { return correctCTFRun(port, mode, false, services); }
    bool copy(bool useAll) { return correctCTFCopyRun(port, useAll, false, services); }

    CorrectCTFSettings s;
    CorrectCTFPagePort port;
    V command, answers;
    std::optional<std::vector<int>> marks;
    bool headerGood = true, varnickGood = true;
};

}  // namespace

// Three runs share one project file and one settings object, so each later step starts from what
// the earlier ones left.
TEST_F(CorrectCTFRunTest, RunAllFindOnlyAndCorrectOnly) {
    ASSERT_TRUE(run(CorrectCTFMode::doItAll));
    // The correct button is locked before the first check and freed only after the results are
    // stored. The old output goes before varnick starts, the new names come after it.
    EXPECT_EQ(calls, (V{"correct inactive", "header DO_IT_ALL\n", "clear print-out results", "varnick", "stored",
                        "correct active", "clear results", "half-half p_hh", "flipped p_fl",
                        "show p_hh with selection"}));
    EXPECT_EQ(command, (V{"zuno", "varnick"}));
    // Only the first seven answers are compared; the list must hold at least that many for the
    // range to be valid.
    EXPECT_EQ(V(answers.begin(), answers.begin() + 7),
              (V{"DO_IT_ALL\n", "AMPLITUDES", "INDIVIDUAL_MICROGRAPHS", "GUI_MODE", "p", ".korvex_project_ctf", "amps"}));
    EXPECT_EQ(label, "Run all");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_07_023_runButtonName"), "runAll");
    EXPECT_EQ(readProjectFile(projectFile, "0210_CTF_CORRECT_INPUT_OPTION"), "PREPARED_AMPLITUDES");
    EXPECT_EQ(readProjectFile(projectFile, "0212_CTF_CORRECT_INPUT_MICROGRAPH"), "mics");

    // A test search: "Correct only" stays as it was, no flipped micrographs, no selection.
    calls.clear();
    s.testRun = true;
    ASSERT_TRUE(run(CorrectCTFMode::findCTF));
    EXPECT_EQ(calls, (V{"correct inactive", "header FIND_CTF\n", "clear results", "varnick", "stored", "clear results",
                        "half-half p_hh", "show p_hh"}));
    // The test search changes varnick's first answer only; the header check above still got the
    // plain FIND_CTF word.
    EXPECT_EQ(answers.front(), "TEST_FIND_CTF");

    // The flip keeps the gallery until its results are shown.
    calls.clear();
    s.testRun = false;
    ASSERT_TRUE(run(CorrectCTFMode::ctfFlip));
    // The first "clear" carries neither flag, so the results stay until "clear results" after
    // varnick.
    EXPECT_EQ(calls, (V{"correct inactive", "header CTF_FLIP\n", "clear", "varnick", "stored", "correct active",
                        "clear results", "half-half p_hh", "flipped p_fl", "show p_hh with selection"}));
    // The mode ctfFlip is stored under the button name correctCTF, replacing the runAll of the
    // first run.
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_07_023_runButtonName"), "correctCTF");
}

TEST_F(CorrectCTFRunTest, RefusalsBeforeVarnickAndAFailedRun) {
    // Each case spoils one condition of a good run. The expected calls show how far the run gets:
    // the missing files stop it before the header check, refused header values before anything is
    // cleared, and a failing varnick before "stored".
    const struct {
        const char* what;
        std::function<void()> change;
        V calls;
    } cases[] = {
        {"no amplitudes", [&] { s.inputAmplitude = "gone"; },
         {"correct inactive", "popup\nThe input amplitude file does not exist.\n\n"}},
        {"no micrographs", [&] { s.inputMicrograph = ""; },
         {"correct inactive", "popup\nThe input micrograph file does not exist.\n\n"}},
        {"no classification", [&] { s.fileOption = 1; },
         {"correct inactive", "popup\nThe input classification file does not exist.\n\n"}},
        {"header values refused", [&] { headerGood = false; }, {"correct inactive", "header DO_IT_ALL\n"}},
        {"varnick fails", [&] { varnickGood = false; },
         {"correct inactive", "header DO_IT_ALL\n", "clear print-out results", "varnick", "correct inactive"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Everything a case may have changed is put back first, so that only its own change
        // counts.
        s.inputAmplitude = "amps";
        s.inputMicrograph = "mics";
        s.fileOption = 3;
        headerGood = varnickGood = true;
        calls.clear();
        c.change();
        EXPECT_FALSE(run(CorrectCTFMode::doItAll));
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(label, "Run all");
        // The key stays empty even after varnick has failed: the page dump belongs to a good run.
        // The cases share the file, so a key written by one would also show up in the next.
        EXPECT_EQ(readProjectFile(projectFile, "PAGE_07_023_runButtonName"), "");
    }
}

TEST_F(CorrectCTFRunTest, TheCopyWritesTheMarksAndRunsAtOnce) {
    // The copy builds on a finished run, which supplies p_fl as its input and p_hh as the name of
    // its marker file.
    ASSERT_TRUE(run(CorrectCTFMode::doItAll));
    // Any call of this hook fails the test, so passing proves that the copy starts without asking
    // for a job.
    services.jobHeader = [](int) -> int { ADD_FAILURE() << "the copy asked for a job"; return 0; };
    // no gallery, no marks: nothing runs
    calls.clear();
    EXPECT_FALSE(copy(false));
    marks = std::vector<int>{};
    EXPECT_FALSE(copy(false));
    // The log is not cleared between the two refusals, so it holds both popups, and no "varnick"
    // among them.
    EXPECT_EQ(calls, (V{"popup\nGallery not accessible.\n\n", "popup\nNo images selected for extraction.\n\n"}));
    marks = std::vector<int>{7, 2, 5};
    s.selectGood = true;
    calls.clear();
    ASSERT_TRUE(copy(false));
    // The marks 7, 2, 5 are written in ascending order, one per line, right-aligned in ten
    // columns.
    EXPECT_EQ(slurp(dir / "p_hh.plt"), "         2\n         5\n         7\n");
    EXPECT_EQ(answers, (V{"EXCLUSIVE_COPY", "GUI_MODE", "p", ".korvex_project_ctf", "p_fl", "EXTRACT", "p_hh.plt", "*"}));
    EXPECT_EQ(calls, (V{"varnick", "stored", "flipped p_fl", "good p_final"}));
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_07_023_runButtonName"), "extractMicrographs");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_07_102_selectGoodMicrographsButton"), "1");
    // "Use all" takes no marks; a failed copy leaves the selection inactive
    marks.reset();
    varnickGood = false;
    calls.clear();
    EXPECT_FALSE(copy(true));
    // USE_ALL stands in place of EXTRACT and the marker file name.
    EXPECT_EQ(answers, (V{"EXCLUSIVE_COPY", "GUI_MODE", "p", ".korvex_project_ctf", "p_fl", "USE_ALL", "*"}));
    EXPECT_EQ(calls, (V{"varnick", "selection inactive"}));
}
