// The refinement run on a fake port and fake services, without a display: what the page is told,
// in which order, for a press, a replay and the failures.
#include <gtest/gtest.h>

#include "pages/refine3d/refine_run.h"
#include "pages/refine3d/refine_state.h"
#include "shell/globals.h"

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Records what a run asks of the page and the services in one shared list, so the order between
// the two can be checked. The flags decide which step fails. The callbacks hold a pointer to the
// probe, so it must stay in place while they are in use.
struct RefinePortProbe {
    Calls calls;
    RefineSettings settings;
    bool inputsGood = true, ran = true, stored = true, shown = true;
    std::vector<std::string> answers;
    std::string label = "Run all";

    RefinePagePort port() {
        RefinePagePort p;
        p.settings = [this] { return settings; };
        p.checkInputs = [this](Fl_Widget*) {
            calls.push_back("check");
            return inputsGood;
        };
        // The same point group is passed to refineAnswers when the test builds its expected
        // answers, so the two must change together.
        p.pointGroup = [] { return 1; };
        p.clear = [this] { calls.push_back("clear"); };
        p.armWatchers = [this] { calls.push_back("arm"); };
        p.stopWatchers = [this] { calls.push_back("stop"); };
        p.store = [this](const char* run) {
            calls.push_back(std::string("store ") + run);
            return stored;
        };
        p.showResults = [this] {
            calls.push_back("show");
            return shown;
        };
        p.handOver = [this] { calls.push_back("hand over"); };
        p.offerRecalculations = [this](bool f, bool m, bool s) {
            // Each offered recalculation shows as its letter and a withheld one as a dash: false,
            // true, true is logged as "offer -ms".
            calls.push_back(std::string("offer ") + (f ? "f" : "-") + (m ? "m" : "-") + (s ? "s" : "-"));
        };
        p.runDone = [this](bool done) { calls.push_back(done ? "done" : "not done"); };
        return p;
    }
    RunServices services() {
        RunServices s;
        // Nothing is started. The first and last parts of the command are logged, and the answers
        // are copied for the checks after the run.
        s.execute = [this](ProgramLists& l, int) {
            calls.push_back("execute " + l.command.front() + "/" + l.command.back());
            answers = l.answers;
            return ran;
        };
        return s;
    }
    RunButtonPort button() {
        return {[this] { return label; }, [this](const std::string& l) { label = l; }, nullptr};
    }
};

}  // namespace

TEST(RefineRun, APressAReplayAndTheirFailuresAsThePortSeesThem) {
    // The prefix is a global that the run types as its second answer. It is emptied again at the
    // end so that it does not carry over into other tests.
    iPrefix = "r1_";
    const struct {
        const char* name;
        bool loadOnly, inputsGood, ran, stored, shown, lowPass;
        // The complete list of calls in order, so an extra, missing or swapped call fails the
        // case. A failed step ends the run: refused inputs never reach "clear", and missing
        // results are not handed over. A replay skips the watchers, the program and the store.
        Calls calls;
    } cases[] = {
        {"press", false, true, true, true, true, false,
         {"not done", "check", "clear", "arm", "execute zuno/darmesk", "stop", "store threeDRunAllButton", "show",
          "hand over", "offer -ms"}},
        {"press with the low-pass filter", false, true, true, true, true, true,
         {"not done", "check", "clear", "arm", "execute zuno/darmesk", "stop", "store threeDRunAllButton", "show",
          "hand over", "offer -ms", "offer fms", "done"}},
        {"replay", true, true, true, true, true, false, {"not done", "check", "clear", "show", "hand over", "offer -ms"}},
        {"refused inputs", false, false, true, true, true, false, {"not done", "check"}},
        {"darmesk failed", false, true, false, true, true, false, {"not done", "check", "clear", "arm", "execute zuno/darmesk", "stop"}},
        {"dump failed", false, true, true, false, true, false,
         {"not done", "check", "clear", "arm", "execute zuno/darmesk", "stop", "store threeDRunAllButton", "stop"}},
        {"results missing", false, true, true, true, false, false,
         {"not done", "check", "clear", "arm", "execute zuno/darmesk", "stop", "store threeDRunAllButton", "show"}},
    };
    for (const auto& c : cases) {
        RefinePortProbe p;
        // The reset writes the low-pass box, so the case's own value has to be set after it.
        resetRefineValues(p.settings, DarmeskStruct{}, true);
        p.settings.multiple.lowPass = c.lowPass;
        p.inputsGood = c.inputsGood;
        p.ran = c.ran;
        p.stored = c.stored;
        p.shown = c.shown;
        const RefinePagePort port = p.port();
        const bool ok = refineRunAll(port, p.button(), c.loadOnly, p.services());
        EXPECT_EQ(ok, c.inputsGood && c.ran && c.stored && c.shown) << c.name;
        EXPECT_EQ(p.calls, c.calls) << c.name;
        // The label must be back to its first text however the run ended.
        EXPECT_EQ(p.label, "Run all") << c.name;
        // A replay and a refused press never execute the program, so there are no answers to
        // compare.
        if (!c.loadOnly && c.inputsGood) {
            // The head, then darmesk's answers for the page's values.
            ASSERT_GE(p.answers.size(), 4u) << c.name;
            EXPECT_EQ(p.answers[0], "GUI_MODE") << c.name;
            EXPECT_EQ(p.answers[1], "r1_") << c.name;
            const std::vector<std::string> expected = refineAnswers(p.settings, darmeskDefaults(), 1);
            // Three head entries come before darmesk's own answers, hence the offset. The third of
            // them is not checked here.
            EXPECT_EQ(std::vector<std::string>(p.answers.begin() + 3, p.answers.end()), expected) << c.name;
        }
    }
    iPrefix.clear();
}
