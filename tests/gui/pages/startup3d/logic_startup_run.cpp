// The random start-up run on a fake port and fake services, without a display: what the page is
// told, in which order, for a press, a replay, an unreadable input and the Abort press.
#include <gtest/gtest.h>

#include "pages/startup3d/startup_run.h"
#include "shell/globals.h"

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Fakes the page, the services and the button in one object, so that a single calls list shows the
// order across them. The lambdas hold this, so the probe must outlive the ports made from it.
struct StartupPortProbe {
    Calls calls;
    StartupSettings settings;
    bool readable = true, running = false;
    // abortEntries starts with an entry of its own, so an empty list later means that abort was
    // called with no entries, not that it was never called.
    std::vector<std::string> answers, abortEntries = {"not asked"};
    std::string label = "Run all";

    StartupPagePort port() {
        StartupPagePort p;
        p.settings = [this] { return settings; };
        p.checkInputs = [this](Fl_Widget*) {
            calls.push_back("check");
            return true;
        };
        // Not logged in calls. An empty optional stands for a header that cannot be read, and the
        // run then ends before the watchers are armed.
        p.pointGroup = [this]() -> std::optional<std::int32_t> {
            if (!readable) return std::nullopt;
            return 1;
        };
        p.inputName = [] { return std::string("cls"); };
        p.clear = [this] { calls.push_back("clear"); };
        p.armWatchers = [this](bool refinement) { calls.push_back(refinement ? "arm with refinement" : "arm"); };
        p.stopWatchers = [this] { calls.push_back("stop"); };
        p.store = [this](const char* run) {
            calls.push_back(std::string("store ") + run);
            return true;
        };
        p.showResults = [this] {
            calls.push_back("show");
            return true;
        };
        p.runDone = [this](bool done) { calls.push_back(done ? "done" : "not done"); };
        return p;
    }
    RunServices services() {
        RunServices s;
        s.execute = [this](ProgramLists& l, int) {
            calls.push_back("execute " + l.command.back());
            answers = l.answers;
            return true;
        };
        s.programRunning = [this](int page) { return running && page == kStartupPage; };
        s.abort = [this](const std::vector<std::string>& entries) { abortEntries = entries; };
        s.popup = [this](const std::string& m) { calls.push_back("popup " + m); };
        return s;
    }
    RunButtonPort button() {
        return {[this] { return label; }, [this](const std::string& l) { label = l; }, nullptr};
    }
};

}  // namespace

TEST(StartupRun, APressAReplayAnUnreadableInputAndTheAbortPress) {
    // The prefix is a global, hence the clear at the end: later tests in the same process would
    // otherwise start with it.
    iPrefix = "r1_";
    // Each list begins with "not done", so a run that stops early leaves the page told so. A press
    // arms the watchers before darmesk starts and stops them once it has ended; a replay does
    // neither and stores nothing.
    const struct {
        const char* name;
        bool loadOnly, refine, readable;
        Calls calls;
    } cases[] = {
        {"press", false, false, true,
         {"not done", "check", "clear", "arm", "execute darmesk", "stop", "store threeDRunAllButton", "show"}},
        {"press that refines", false, true, true,
         {"not done", "check", "clear", "arm with refinement", "execute darmesk", "stop", "store threeDRunAllButton",
          "show"}},
        {"replay", true, false, true, {"not done", "check", "clear", "show"}},
        // No header record: darmesk is not started.
        {"unreadable input", false, false, false, {"not done", "check", "clear"}},
    };
    for (const auto& c : cases) {
        StartupPortProbe p;
        resetStartupValues(p.settings, kResetEverything, DarmeskStruct{});
        p.settings.multiple.refine = c.refine;
        p.readable = c.readable;
        const StartupPagePort port = p.port();
        EXPECT_EQ(startupRunAll(port, p.button(), c.loadOnly, p.services()), c.readable) << c.name;
        EXPECT_EQ(p.calls, c.calls) << c.name;
        // Holds for the unreadable input too, where the run ends early.
        EXPECT_EQ(p.label, "Run all") << c.name;
        if (!c.loadOnly && c.readable) {
            // Guards the begin() + 3 below, which would run past the end of a shorter list.
            ASSERT_GT(p.answers.size(), 3u) << c.name;
            // Three leading answers come before the page's own, so the comparison starts at index
            // 3; the 1 is what the probe's pointGroup gives.
            EXPECT_EQ(std::vector<std::string>(p.answers.begin() + 3, p.answers.end()),
                      startupAnswers(p.settings, darmeskDefaults(), 1))
                << c.name;
        }
    }
    // The Abort press while darmesk runs stops it and leaves the stored run's name.
    StartupPortProbe p;
    p.running = true;
    p.label = "Abort";
    const StartupPagePort port = p.port();
    EXPECT_FALSE(startupRunAll(port, p.button(), false, p.services()));
    // Neither "check" nor "clear" is logged: an Abort press ends before the page's inputs and
    // results are touched.
    EXPECT_EQ(p.calls, (Calls{"not done", "stop"}));
    EXPECT_TRUE(p.abortEntries.empty());
    iPrefix.clear();
}
