// The micrograph-preparation page's run on a fake port, without a display: its refusals before
// dovrance, dovrance's command and answers after the head, the page dump, the result key read for
// the show and the plan handed to it, a show refused for a missing or unreadable result, and the
// load-only replay.
#include <gtest/gtest.h>

#include "../../viewers/pair_fixture.h"
#include "../common/fake_run.h"
#include "pages/movie/prepare_run.h"
#include "pages/movie/prepare_state.h"
#include "store/project_file.h"
#include "shell/globals.h"

#include <string>
#include <vector>

using namespace gl_test;

namespace {

using V = std::vector<std::string>;

// Sets up page 5 with a small image pair as input and another as the finished result. The fake
// program writes the result's name into the project file, and the run has to read it back from
// there to show it. A test steers the outcome through values and result before it starts the run.
class PrepareRun : public FakeRunTest {
protected:
    void SetUp() override {
        startPage(5, "p", ".korvex_project_prep", "0000_SINGLE_PARTICLES_ANALYIS:\n");
        label = "Run";
        pair_fixture::PairSpec spec;
        spec.width = spec.height = 8;
        spec.count = 3;
        // Input and result have the same 3 images of 8 by 8, the numbers that inputRecord reports
        // as well. The show test relies on this when it builds its expected plan.
        pair_fixture::writePair("mics", spec);
        pair_fixture::writePair("p_prepared", spec);
        values.input = "mics";
        port.values = [this] { return values; };
        port.inputRecord = [] { return std::optional<PrepareRecord>(PrepareRecord{3, 8, 8, 0}); };
        port.leftPaneShown = [] { return true; };
        port.clear = [this] { calls.push_back("clear"); };
        port.store = [this](const std::string& run) {
            calls.push_back("store " + run);
            return true;
        };
        port.output = [this](const std::string& name) { calls.push_back("output " + name); };
        port.show = [this](const PrepareResultPlan& p, const std::string& name) {
            calls.push_back("show " + name);
            plan = p;
            return true;
        };
        port.button = button();
        services.alert = [this](const std::string& m) { calls.push_back("alert" + m); };
        // Logs the program's name, the last word of the command, and keeps command and answers for
        // comparison. With a name in result it then stores that name under the result key, which
        // is all the run learns about the output.
        services.execute = [this](ProgramLists& l, int) {
            calls.push_back(l.command.back());
            command = l.command;
            answers = l.answers;
            if (!result.empty()) writeProjectFile(projectFile, kPrepareResultKey, result);
            return true;
        };
    }

    PrepareValues values;
    PreparePagePort port;
    PrepareResultPlan plan;
    V command, answers;
    // Names the pair written in SetUp. Any other name makes the run find a result whose files a
    // test has left out or spoiled.
    std::string result = "p_prepared";
};

}  // namespace

TEST_F(PrepareRun, RunFromItsChecksToItsShow) {
    ASSERT_TRUE(prepareMicrographRun(port, false, services));
    // The order matters: the page is cleared before the program starts, and the run is stored
    // before its result is looked at, so a bad result still leaves the dump behind.
    EXPECT_EQ(calls, (V{"clear", "dovrance", std::string("store ") + kPrepareRunName, "output p_prepared",
                        "show p_prepared"}));
    EXPECT_EQ(command, (V{"zuno", "dovrance"}));
    // The program gets the common head first and the page's own answers after it; the order is
    // compared as well as the content.
    V expected = workFlowHead("p");
    for (const std::string& a : prepareAnswers(values, true)) expected.push_back(a);
    EXPECT_EQ(answers, expected);
    EXPECT_EQ(plan.summary, prepareResultPlan(values, PrepareRecord{3, 8, 8, 0}, PrepareRecord{3, 8, 8, 0}).summary);
    EXPECT_EQ(label, "Run");
    // Set by a run whose result was shown; the runs with a bad result leave this bit off.
    EXPECT_TRUE(resetInputFileName.test(6));
}

TEST_F(PrepareRun, RefusalsStartNothing) {
    struct Case {
        const char* what;
        std::string input;
        bool loadOnly, resizeFinal;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"no input", "", false, false, std::string("popup") + kPrepareEmptyInputPopup},
        {"replay of a final resize without its result", "mics", true, true,
         std::string("alert") + kPrepareMissingOutputAlert},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is shared by all rows, so the log of the row before has to go.
        calls.clear();
        values.input = c.input;
        values.resizeFinal = c.resizeFinal;
        EXPECT_FALSE(prepareMicrographRun(port, c.loadOnly, services));
        // The message is the only entry: a refused run neither clears the page nor starts the
        // program. The second row fails because the project file has no result key yet.
        EXPECT_EQ(calls, V{c.told});
        EXPECT_EQ(label, "Run");
    }
}

TEST_F(PrepareRun, AMissingOrUnreadableResultIsNotShown) {
    result = "p_gone";
    EXPECT_FALSE(prepareMicrographRun(port, false, services));
    // Clearing, program, store and the alert. Neither the output name nor the show follows.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3], "alert" + prepareMissingResultAlert("p_gone"));

    calls.clear();
    result = "p_bad";
    // Both files exist but are empty, so the check for existence passes and the header cannot be
    // read. The alert must be the one for an unreadable result, not the one for a missing one.
    spit(dir / "p_bad.hed", "");
    spit(dir / "p_bad.img", "");
    EXPECT_FALSE(prepareMicrographRun(port, false, services));
    EXPECT_EQ(calls.back(), "alert" + prepareUnreadableResultAlert("p_bad"));
    EXPECT_FALSE(resetInputFileName.test(6));
}

TEST_F(PrepareRun, ReplayShowsTheStoredResultWithoutRunning) {
    // The key is written by hand because no program runs here. It is also what lets the replay of
    // a final resize pass the check that refuses it otherwise.
    writeProjectFile(projectFile, kPrepareResultKey, "p_prepared");
    values.resizeFinal = true;
    ASSERT_TRUE(prepareMicrographRun(port, true, services));
    // Neither the program nor a store appears in the log, so a replay leaves the stored dump as it
    // was.
    EXPECT_EQ(calls, (V{"clear", "output p_prepared", "show p_prepared"}));
}
