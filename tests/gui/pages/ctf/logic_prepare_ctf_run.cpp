// The CTF-preparation page's runs on a fake port, without a display: what the page is told in which
// order (the header check, the fresh start, the output field, the views, the follow-up buttons),
// pellanor's command and answers after the head, the page dump with the kept results and the input
// option of the CTF page, the refusals before pellanor starts, a show refused for a missing result,
// and a replay that finds a result rewritten since the page's run.
#include <gtest/gtest.h>

#include "../../viewers/pair_fixture.h"
#include "../common/fake_run.h"
#include "pages/common/kept_results.h"
#include "pages/ctf/prepare_ctf_run.h"
#include "store/project_file.h"
#include "shell/globals.h"

#include <string>
#include <vector>

using namespace gl_test;

namespace {

using V = std::vector<std::string>;

const char* const kAmplitudesKey = "0165_MICROGRAPH_AMPLITUDES_PREPARED";
const char* const kEigenimagesKey = "0170_MICROGRAPH_AMPLITUDES_EIGENIMAGES";
const char* const kOptionKey = "0210_CTF_CORRECT_INPUT_OPTION";

// Most port and service callbacks are replaced by lambdas that append a word to `calls`, so a test
// compares the order of the page's steps as one list of strings. `settings` and `panes` answer
// without leaving a trace.
class PrepareCTFRunTest : public FakeRunTest {
protected:
    void SetUp() override {
        startPage(6, "p", ".korvex_project_pctf", "0000_SINGLE_PARTICLES_ANALYIS:\n");
        label = "Run all";
        writePair("mics");
        s.input = "mics";
        // Reads `s` at the time of the call, so a test may change the settings after SetUp and the
        // run still sees them.
        port.settings = [this] { return s; };
        // `press` tells a run started by the button from a replay. The two recorded words differ,
        // so a test can check which one prepareCTFRun asked for.
        port.headerValues = [this](bool press) {
            calls.push_back(press ? "header press" : "header replay");
            return headerGood;
        };
        port.clear = [this] { calls.push_back("clear"); };
        port.stored = [this] { calls.push_back("stored"); };
        port.panes = [] { return true; };
        port.amplitudes = [this](const std::string& n) { calls.push_back("amplitudes " + n); };
        port.views = [this](PrepareCTFMode m) {
            calls.push_back(std::string("views ") + prepareCTFModeWord(m));
            return true;
        };
        port.followUps = [this](const PrepareCTFFollowUps& f) {
            calls.push_back(std::string("follow-ups") + (f.msaRunActive ? " msa" : "") + (f.msaOnlyActive ? " only" : ""));
        };
        port.button = button();
        services.alert = [this](const std::string& m) { calls.push_back("alert" + m); };
        // Stands in for starting pellanor: it keeps the command and the answers, then leaves the
        // pairs and project keys that `written` names. Returning true reports success, so whatever
        // fails afterwards comes from the page's own look at the results.
        services.execute = [this](ProgramLists& l, int) {
            command = l.command;
            answers = l.answers;
            calls.push_back("pellanor");
            for (const auto& [key, pair] : written) {
                pair_fixture::writePair(pair, results);
                writeProjectFile(projectFile, key, pair);
            }
            return true;
        };
    }

    PrepareCTFSettings s;
    PrepareCTFPagePort port;
    pair_fixture::PairSpec results;   // the pairs pellanor writes
    // What the faked header check returns; false makes the run stop there.
    bool headerGood = true;
    V command, answers;
    // Project key and pair name of each result the fake execute writes, the same two whatever the
    // mode.
    std::vector<std::pair<std::string, std::string>> written = {{kAmplitudesKey, "p_amps"},
                                                                 {kEigenimagesKey, "p_eigen"}};
};

}  // namespace

TEST_F(PrepareCTFRunTest, RunFromItsChecksToItsShow) {
    s.msaEigenfilter = true;
    const PrepareCTFMode mode = PrepareCTFMode::doItAll;
    ASSERT_TRUE(prepareCTFRun(port, mode, false, services));
    const PrepareCTFFollowUps f = prepareCTFFollowUps(mode);
    // The header check comes before the clearing, so a refused input leaves the old results on
    // display. The views follow `stored`, because the names shown are read from the keys pellanor
    // wrote. The follow-up words are built from prepareCTFFollowUps, so this pins their place in
    // the order and not which buttons are active.
    EXPECT_EQ(calls, (V{"header press", "clear", "pellanor", "stored", "amplitudes p_amps",
                        std::string("views ") + prepareCTFModeWord(mode),
                        std::string("follow-ups") + (f.msaRunActive ? " msa" : "") + (f.msaOnlyActive ? " only" : "")}));
    EXPECT_EQ(command, (V{"zuno", "pellanor"}));
    // The answers are the work-flow head for prefix p followed by the mode's own answers. Both
    // halves come from the functions the page uses, so the check is on how they are joined.
    V expected = workFlowHead("p");
    for (const std::string& a : prepareCTFAnswers(mode, s, prepareCTFValues())) expected.push_back(a);
    EXPECT_EQ(answers, expected);
    EXPECT_NE(slurp(dir / projectFile).find(prepareCTFModeWord(mode)), std::string::npos);
    EXPECT_EQ(readProjectFile(projectFile, kOptionKey), prepareCTFInputOption(mode, true, false));
    // The run recorded the state of its result, and the pair has not changed since. The replay
    // test below relies on the same record to notice a change.
    EXPECT_EQ(keptResult(projectFile, 6, kAmplitudesKey).state, KeptResult::same);
    EXPECT_EQ(label, "Run all");
    // Bit 7 asks page 7 to take its inputs anew from the project at its next show.
    EXPECT_TRUE(resetInputFileName.test(7));
}

TEST_F(PrepareCTFRunTest, RefusalsStartNothing) {
    struct Case {
        const char* what;
        std::string input;
        bool header;
        PrepareCTFMode mode;
        V told;
    };
    // The three refusals stop at successive points: before the header check, at it, and after it
    // at the look-up of the eigenimages. None of the lists holds "clear" or "pellanor", so old
    // results stay and nothing starts.
    const std::vector<Case> cases = {
        {"no input", "", true, PrepareCTFMode::createAmplitudes,
         {"popup\nPlease browse for files to be prepared.\n\n"}},
        {"header values refused", "mics", false, PrepareCTFMode::createAmplitudes, {"header press"}},
        {"eigenfilter without eigenimages", "mics", true, PrepareCTFMode::eigenfilterAmplitudes,
         {"header press", "alert**ERROR, Prepared micrograph eigenfiltered amplitudes file does not exist\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One fixture serves all the cases, so the calls of the case before are dropped. No case
        // gets as far as pellanor, so no eigenimages key is written that would let the last one
        // pass.
        calls.clear();
        s.input = c.input;
        headerGood = c.header;
        EXPECT_FALSE(prepareCTFRun(port, c.mode, false, services));
        EXPECT_EQ(calls, c.told);
        EXPECT_EQ(label, "Run all");
    }
}

TEST_F(PrepareCTFRunTest, EigenfilterTypesTheStoredEigenimages) {
    // Pair and key together stand in for an earlier run that left eigenimages; the refusal case
    // above shows the alert when the key is absent.
    writePair("p_eigen");
    writeProjectFile(projectFile, kEigenimagesKey, "p_eigen");
    s.msaEigenfilter = true;
    ASSERT_TRUE(prepareCTFRun(port, PrepareCTFMode::eigenfilterAmplitudes, false, services));
    V expected = workFlowHead("p");
    // The stored name p_eigen goes in as the last argument and must appear among the answers typed
    // to pellanor.
    for (const std::string& a : prepareCTFAnswers(PrepareCTFMode::eigenfilterAmplitudes, s, prepareCTFValues(), "p_eigen"))
        expected.push_back(a);
    EXPECT_EQ(answers, expected);
}

TEST_F(PrepareCTFRunTest, AMissingResultIsNotShown) {
    written = {{kAmplitudesKey, "p_amps"}};
    // pellanor reports success here, but its key names p_gone, for which no files are written.
    // Success of the program alone must not count as a result.
    services.execute = [this](ProgramLists&, int) {
        calls.push_back("pellanor");
        writeProjectFile(projectFile, kAmplitudesKey, "p_gone");
        return true;
    };
    EXPECT_FALSE(prepareCTFRun(port, PrepareCTFMode::createAmplitudes, false, services));
    // The name from the key follows the message. In the refusal case, with no key, the same kind
    // of alert ends at the line break. As the alert is the last call, neither views nor follow-ups
    // came after it.
    EXPECT_EQ(calls.back(), "alert**ERROR, Prepared micrograph amplitudes file does not exist\np_gone");
    EXPECT_FALSE(resetInputFileName.test(7));
}

TEST_F(PrepareCTFRunTest, ReplayRefusesAResultRewrittenSinceTheRun) {
    ASSERT_TRUE(prepareCTFRun(port, PrepareCTFMode::createAmplitudes, false, services));
    // Another run of pellanor outside the page writes the amplitudes anew.
    pair_fixture::PairSpec more = results;
    // The pair keeps its name and the project key stays as it is, so the replay can notice the
    // change from the files alone.
    more.count = 2;
    pair_fixture::writePair("p_amps", more);
    calls.clear();
    EXPECT_FALSE(prepareCTFRun(port, PrepareCTFMode::createAmplitudes, true, services));
    // Guards the three index accesses below, since a shorter list would be read past its end.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "header replay");
    EXPECT_EQ(calls[1], "clear");
    // A match at position 0 tests the prefix, so the wording of the alert is left open.
    EXPECT_EQ(calls[2].rfind("alert", 0), 0u);
    EXPECT_EQ(command, (V{"zuno", "pellanor"}));   // from the first run: the replay starts nothing
}

TEST_F(PrepareCTFRunTest, AViewThatCannotBeBuiltLeavesTheFollowUpsAndTheCTFOption) {
    port.views = [this](PrepareCTFMode) {
        calls.push_back("views");
        return false;
    };
    s.msaEigenfilter = true;
    EXPECT_FALSE(prepareCTFRun(port, PrepareCTFMode::doItAll, false, services));
    EXPECT_EQ(calls.back(), "views");
    // The key was never written and so reads as empty: the option for page 7 is stored after the
    // views have succeeded.
    EXPECT_EQ(readProjectFile(projectFile, kOptionKey), "");
    EXPECT_FALSE(resetInputFileName.test(7));
}
