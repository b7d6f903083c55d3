// The run cycle of the work-flow pages on fake services: one program, several in order with their
// steps, the Abort press, the widget handed to the runner, load-only replays, job runs and the
// work-flow head.
#include "../../shell/logic_utilities_support.h"
#include "pages/common/pane_parts.h"
#include "pages/common/run_cycle.h"
#include "shell/globals.h"
#include "shell/runner.h"

#include <FL/Fl_Box.H>

using namespace gl_test;

namespace {

using Calls = std::vector<std::string>;

// Fake services and steps that write what they are asked into one list.
struct CycleProbe {
    Calls calls;
    std::string label = "Run";
    bool running = false;
    std::vector<bool> executeResults;   // per execute call, true when the list is shorter
    int executes = 0;
    int jobId = 0;
    bool discardOk = true;
    std::string refuseStart;   // the program the runner would not start
    RunButtonPort button() {
        return {[this] { return label; }, [this](const std::string& l) { label = l; calls.push_back("label " + l); }};
    }
    RunServices services() {
        RunServices s;
        s.jobHeader = [this](int) { calls.push_back("header"); return jobId; };
        s.execute = [this](ProgramLists& l, int id) {
            std::string answers;
            for (const std::string& a : l.answers) answers += (answers.empty() ? "" : ",") + a;
            calls.push_back("execute " + l.command.back() + " " + std::to_string(id) + " " + answers);
            const std::size_t n = static_cast<std::size_t>(executes++);
            return n < executeResults.size() ? static_cast<bool>(executeResults[n]) : true;
        };
        s.jobTrailer = [this](int id) { calls.push_back("trailer " + std::to_string(id)); return true; };
        s.abort = [this](const std::vector<std::string>& entries) {
            std::string e;
            for (const std::string& x : entries) e += " " + x;
            calls.push_back("abort" + e);
        };
        s.popup = [this](const std::string& m) { calls.push_back("popup " + m.substr(0, 12)); };
        s.programRunning = [this](int) { return running; };
        s.discardJob = [this](int id, std::string& kept) {
            calls.push_back("discard " + std::to_string(id));
            if (!discardOk) kept = "acc_" + std::to_string(id) + ".b (Permission denied)";
            return discardOk;
        };
        s.alert = [this](const std::string& m) { calls.push_back("alert " + m.substr(0, 40)); };
        if (!refuseStart.empty())
            s.mayStart = [this](const ProgramLists& l) {
                calls.push_back("may start " + l.command.back());
                return l.command.back() != refuseStart;
            };
        return s;
    }
    ProgramStep program(const std::string& name, std::vector<std::string> answers = {"a", "*"}) {
        ProgramStep p;
        p.run = name;
        p.head = false;
        p.build = [this, name, answers](ProgramLists& l) {
            calls.push_back("build " + name);
            l.command = {"zuno", name};
            l.answers = answers;
            return std::string();
        };
        p.before = [this, name](const PressState& s) {
            calls.push_back("before " + name + " " + std::to_string(s.jobId));
            return true;
        };
        p.after = [this, name](const PressState&) {
            calls.push_back("after " + name);
            return AfterRun::next;
        };
        return p;
    }
    PageRunSteps steps(std::vector<ProgramStep> programs) {
        PageRunSteps p;
        p.page = 7;
        p.check = [this] { calls.push_back("check"); return true; };
        p.clear = [this] { calls.push_back("clear"); };
        p.programs = std::move(programs);
        p.refused = [this](const std::string& e) { calls.push_back("refused " + e); };
        p.store = [this] { calls.push_back("store"); return true; };
        p.show = [this] { calls.push_back("show"); return true; };
        p.abort = [this] { calls.push_back("page abort"); };
        p.failed = [this](const std::string& run) { calls.push_back("failed " + run); };
        p.resetPage = 8;
        return p;
    }
    PageRunSteps one() { return steps({program("fx")}); }
    PageRunSteps three() { return steps({program("velquist"), program("brenvik"), program("tolvane")}); }
};

class RunCycle : public ScratchTest {
protected:
    void TearDown() override {
        resetInputFileName.reset();
        iPrefix.clear();
        projectFile.clear();
        ScratchTest::TearDown();
    }
};

}  // namespace

TEST_F(RunCycle, PressesAsATable) {
    const Calls head = {"check", "label Abort", "clear"};
    const auto with = [&](Calls tail) {
        Calls all = head;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    struct Case {
        const char* what;
        std::function<void(CycleProbe&, PageRunSteps&)> setUp;
        bool result;
        Calls calls;
        bool resetSet;
    };
    const Case cases[] = {
        {"one program", [](CycleProbe& p, PageRunSteps& s) { s = p.one(); }, true,
         with({"build fx", "header", "before fx 0", "execute fx 0 a,*", "after fx", "store", "label Run", "show"}),
         true},
        {"three in order, a step before and after each", [](CycleProbe& p, PageRunSteps& s) { s = p.three(); }, true,
         with({"build velquist", "header", "before velquist 0", "execute velquist 0 a,*", "after velquist",
               "build brenvik", "header", "before brenvik 0", "execute brenvik 0 a,*", "after brenvik",
               "build tolvane", "header", "before tolvane 0", "execute tolvane 0 a,*", "after tolvane", "store",
               "label Run", "show"}),
         true},
        {"the first fails: the second never runs",
         [](CycleProbe& p, PageRunSteps& s) {
             s = p.three();
             p.executeResults = {false};
         },
         false, with({"build velquist", "header", "before velquist 0", "execute velquist 0 a,*", "label Run",
                      "failed velquist"}),
         false},
        {"the first's step stops the press: the rest skipped, the page stored",
         [](CycleProbe& p, PageRunSteps& s) {
             s = p.three();
             s.programs[0].after = [&p](const PressState&) {
                 p.calls.push_back("after velquist");
                 return AfterRun::stop;
             };
         },
         true,
         with({"build velquist", "header", "before velquist 0", "execute velquist 0 a,*", "after velquist", "store",
               "label Run", "show"}),
         true},
        {"the first's step fails the press (a result key missing)",
         [](CycleProbe& p, PageRunSteps& s) {
             s = p.three();
             s.programs[0].after = [&p](const PressState&) {
                 p.calls.push_back("after velquist");
                 return AfterRun::fail;
             };
         },
         false,
         with({"build velquist", "header", "before velquist 0", "execute velquist 0 a,*", "after velquist",
               "label Run", "failed velquist"}),
         false},
        {"a failure that does not end the press (fenwold's)",
         [](CycleProbe& p, PageRunSteps& s) {
             s = p.steps({p.program("kelvarn"), p.program("fenwold")});
             s.programs[1].failureEndsPress = false;
             p.executeResults = {true, false};
         },
         true,
         with({"build kelvarn", "header", "before kelvarn 0", "execute kelvarn 0 a,*", "after kelvarn",
               "build fenwold", "header", "before fenwold 0", "execute fenwold 0 a,*", "store", "label Run", "show"}),
         true},
        {"a step before the second fails the press",
         [](CycleProbe& p, PageRunSteps& s) {
             s = p.steps({p.program("velquist"), p.program("brenvik")});
             s.programs[1].before = [&p](const PressState&) {
                 p.calls.push_back("before brenvik");
                 return false;
             };
         },
         false,
         with({"build velquist", "header", "before velquist 0", "execute velquist 0 a,*", "after velquist",
               "build brenvik", "header", "before brenvik", "label Run", "failed brenvik"}),
         false},
        {"the second's build refuses: no failure step", [](CycleProbe& p, PageRunSteps& s) {
             s = p.steps({p.program("velquist"), p.program("brenvik")});
             s.programs[1].build = [](ProgramLists&) { return std::string("Moved particles file does not exist."); };
         },
         false,
         with({"build velquist", "header", "before velquist 0", "execute velquist 0 a,*", "after velquist",
               "refused Moved particles file does not exist.", "label Run"}),
         false},
        {"the store fails", [](CycleProbe& p, PageRunSteps& s) {
             s = p.one();
             s.store = [&p] { p.calls.push_back("store"); return false; };
         },
         false, with({"build fx", "header", "before fx 0", "execute fx 0 a,*", "after fx", "store", "label Run", "failed "}),
         false},
        {"load-only: the builds and the show, nothing runs or is stored",
         [](CycleProbe& p, PageRunSteps& s) {
             s = p.three();
             (void)p;
         },
         true, with({"build velquist", "build brenvik", "build tolvane", "label Run", "show"}), true},
        {"a show that fails sets no reset bit", [](CycleProbe& p, PageRunSteps& s) {
             s = p.one();
             s.show = [&p] { p.calls.push_back("show"); return false; };
         },
         false, with({"build fx", "header", "before fx 0", "execute fx 0 a,*", "after fx", "store", "label Run", "show"}),
         false},
        {"a value that cannot be typed: a pop-up, nothing runs",
         [](CycleProbe& p, PageRunSteps& s) { s = p.steps({p.program("fx", {"2D", "$HOME", "*"})}); }, false,
         with({"build fx", "popup \nThe value\n\n", "label Run"}), false},
        {"the runner would not start the second: no step before it, no failure step",
         [](CycleProbe& p, PageRunSteps& s) {
             s = p.steps({p.program("velquist"), p.program("brenvik")});
             p.refuseStart = "brenvik";
         },
         false,
         with({"build velquist", "may start velquist", "header", "before velquist 0", "execute velquist 0 a,*",
               "after velquist", "build brenvik", "may start brenvik", "label Run"}),
         false},
        {"the pane checks refuse", [](CycleProbe& p, PageRunSteps& s) {
             s = p.one();
             s.check = [&p] { p.calls.push_back("check"); return false; };
         },
         false, {"check"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CycleProbe p;
        PageRunSteps s;
        c.setUp(p, s);
        const bool loadOnly = std::string(c.what).rfind("load-only", 0) == 0;
        resetInputFileName.reset();
        EXPECT_EQ(runPageCycle(s, p.button(), loadOnly, p.services()), c.result);
        EXPECT_EQ(p.calls, c.calls);
        EXPECT_EQ(resetInputFileName.test(8), c.resetSet);
        EXPECT_EQ(p.label, "Run");
    }
}

TEST_F(RunCycle, AbortComesFirstWhileTheProgramRuns) {
    // Abort pressed while the second of three programs runs: the press re-enters the cycle from
    // inside the running execute, with a pane check that would now fail (the program made an
    // output the check refuses). The Abort stops it at once; the first press then fails.
    CycleProbe p;
    PageRunSteps steps = p.three();
    bool checksFail = false;
    steps.check = [&] {
        p.calls.push_back("check");
        return !checksFail;
    };
    RunServices services = p.services();
    const auto execute = services.execute;
    services.execute = [&](ProgramLists& l, int id) {
        const bool second = l.command.back() == "brenvik";
        execute(l, id);
        if (!second) return true;
        p.running = true;
        checksFail = true;
        // Another run button of the page: nothing at all.
        std::string other = "Run selection";
        EXPECT_FALSE(runPageCycle(steps, {[&] { return other; }, [&](const std::string& l2) { other = l2; }}, false,
                                  services));
        EXPECT_EQ(other, "Run selection");
        // The Abort press.
        EXPECT_FALSE(runPageCycle(steps, p.button(), false, services));
        p.running = false;
        return false;   // the killed program
    };
    EXPECT_FALSE(runPageCycle(steps, p.button(), false, services));
    EXPECT_EQ(p.calls, (Calls{"check", "label Abort", "clear", "build velquist", "header", "before velquist 0",
                              "execute velquist 0 a,*", "after velquist", "build brenvik", "header",
                              "before brenvik 0", "execute brenvik 0 a,*", "page abort", "abort runButtonName",
                              "label Run", "failed brenvik"}));
    // A page whose Part names other entries removes those.
    p.calls.clear();
    p.running = true;
    p.label = "Abort";
    steps.abortEntries = {"runButtonName", "marks"};
    EXPECT_FALSE(runPageCycle(steps, p.button(), false, p.services()));
    EXPECT_EQ(p.calls, (Calls{"page abort", "abort runButtonName marks"}));
}

// The busy test of a re-run menu (its entry starts its run later): a label that begins with
// "Abort" asks the page's slot; any other is a pick, whatever runs.
TEST(RunCycleBusy, ThePagesSlotAndTheAbortLabel) {
    std::vector<int> asked;
    RunServices s;
    EXPECT_EQ(reRunMenuPress(16, "Abort", s), ReRunPress::idle);   // no runner: nothing runs
    s.programRunning = [&](int page) {
        asked.push_back(page);
        return page == 17;
    };
    EXPECT_EQ(reRunMenuPress(17, "Abort", s), ReRunPress::abort);
    EXPECT_EQ(reRunMenuPress(16, "Abort", s), ReRunPress::idle);
    EXPECT_EQ(reRunMenuPress(17, "Re-run starting with ...", s), ReRunPress::pick);
    EXPECT_EQ(asked, (std::vector<int>{17, 16}));
    for (const char* label : {"Abort", "Abort run", "Abort "}) EXPECT_TRUE(abortLabel(label)) << label;
    for (const char* label : {"", "abort", "Re-run starting with ...", " Abort"}) EXPECT_FALSE(abortLabel(label)) << label;
}

// The run button's widget is the runner's widget that stops the program, for each program of the
// press and only while it runs; it takes presses then even where the page keeps it inactive.
TEST_F(RunCycle, TheButtonsWidgetStopsEachProgramWhileItRuns) {
    CycleProbe probe;
    Fl_Box widget(0, 0, 10, 10);
    widget.deactivate();
    std::vector<std::pair<Fl_Widget*, bool>> seen;
    RunServices services = probe.services();
    widget.copy_label("Run all");
    std::string during;
    services.execute = [&](ProgramLists&, int) {
        seen.emplace_back(runAbortWidget(), widget.active() != 0);
        during = widget.label();
        return true;
    };
    const RunButtonPort button = buttonPort(&widget);   // the pages' port of a run button
    EXPECT_EQ(button.widget, &widget);
    EXPECT_TRUE(runPageCycle(probe.three(), button, false, services));
    const std::vector<std::pair<Fl_Widget*, bool>> each(3, {&widget, true});
    EXPECT_EQ(seen, each);
    EXPECT_EQ(during, "Abort");
    EXPECT_STREQ(widget.label(), "Run all");
    EXPECT_EQ(runAbortWidget(), nullptr);
    EXPECT_FALSE(widget.active());
    // A port without a widget hands none: the runner keeps its focus rule.
    seen.clear();
    EXPECT_TRUE(runPageCycle(probe.one(), probe.button(), false, services));
    EXPECT_EQ(buttonPort(nullptr).widget, nullptr);
    EXPECT_EQ(seen, (std::vector<std::pair<Fl_Widget*, bool>>{{nullptr, false}}));
}

TEST_F(RunCycle, JobRuns) {
    // Spawn or Script: the recorded programs share one job id and one trailer; a program that is
    // never recorded runs at once.
    CycleProbe p;
    p.jobId = 123456;
    PageRunSteps steps = p.three();
    steps.programs[2].recorded = false;
    EXPECT_TRUE(runPageCycle(steps, p.button(), false, p.services()));
    EXPECT_EQ(p.calls, (Calls{"check", "label Abort", "clear", "build velquist", "header", "before velquist 123456",
                              "execute velquist 123456 a,*", "after velquist", "build brenvik",
                              "before brenvik 123456", "execute brenvik 123456 a,*", "after brenvik",
                              "build tolvane", "before tolvane 123456", "execute tolvane 0 a,*", "after tolvane",
                              "store", "label Run", "trailer 123456"}));
    // An execute that fails after the header: the job's files go, or the alert names them.
    for (const bool removable : {true, false}) {
        SCOPED_TRACE(removable);
        CycleProbe q;
        q.jobId = 123457;
        q.discardOk = removable;
        q.executeResults = {true, false};
        EXPECT_FALSE(runPageCycle(q.three(), q.button(), false, q.services()));
        Calls tail(q.calls.end() - (removable ? 3 : 4), q.calls.end());
        Calls expected = {"label Run", "discard 123457"};
        if (!removable) expected.push_back("alert \n**WARNING: The files of the failed job ");
        expected.push_back("failed brenvik");
        EXPECT_EQ(tail, expected);
    }
    // A header that could not make the job: nothing runs, nothing to remove.
    CycleProbe r;
    r.jobId = -1;
    EXPECT_FALSE(runPageCycle(r.one(), r.button(), false, r.services()));
    EXPECT_EQ(r.calls, (Calls{"check", "label Abort", "clear", "build fx", "header", "label Run", "failed fx"}));
    // A later program refused before it starts (its build, a value that cannot be typed, the
    // runner's refusal) once the first was recorded: the job is given up as on a failure.
    for (int refusal = 0; refusal < 3; ++refusal) {
        SCOPED_TRACE(refusal);
        CycleProbe v;
        v.jobId = 123459;
        PageRunSteps second = v.steps({v.program("velquist"), v.program("brenvik", {"$HOME", "*"})});
        if (refusal == 0) second.programs[1].build = [](ProgramLists&) { return std::string("No input."); };
        if (refusal == 2) {
            second.programs[1] = v.program("brenvik");
            v.refuseStart = "brenvik";
        }
        EXPECT_FALSE(runPageCycle(second, v.button(), false, v.services()));
        EXPECT_EQ(Calls(v.calls.end() - 3, v.calls.end()), (Calls{"label Run", "discard 123459", "failed brenvik"}));
    }
    // The store fails in a job run: the job's files go too.
    CycleProbe t;
    t.jobId = 123458;
    PageRunSteps failing = t.one();
    failing.store = [] { return false; };
    EXPECT_FALSE(runPageCycle(failing, t.button(), false, t.services()));
    EXPECT_EQ(Calls(t.calls.end() - 3, t.calls.end()), (Calls{"label Run", "discard 123458", "failed "}));
}

TEST_F(RunCycle, TheWorkFlowHeadComesFromOnePlace) {
    iPrefix = "proj";
    projectFile = ".korvex_project_abcdefghij";
    CycleProbe p;
    PageRunSteps steps = p.steps({p.program("ostenmar", {"x", "*"}), p.program("lorvane", {"y", "*"}),
                                  p.program("trammelon", {"z", "*"})});
    steps.programs[0].head = true;
    steps.programs[2].head = true;
    steps.programs[2].prefixAppendix = "_corr";
    EXPECT_TRUE(runPageCycle(steps, p.button(), false, p.services()));
    Calls executes;
    for (const std::string& c : p.calls)
        if (c.rfind("execute", 0) == 0) executes.push_back(c);
    EXPECT_EQ(executes, (Calls{"execute ostenmar 0 GUI_MODE,proj,.korvex_project_abcdefghij,x,*",
                               "execute lorvane 0 y,*",
                               "execute trammelon 0 GUI_MODE,proj_corr,.korvex_project_abcdefghij,z,*"}));
    EXPECT_EQ(workFlowHead("p_x"), (std::vector<std::string>{"GUI_MODE", "p_x", projectFile}));
}

TEST_F(RunCycle, ValuesThatCannotBeTypedAreRefusedByAPopUp) {
    for (const char* value : {"$HOME", "!ls", "*", " $x", "*x"}) {
        CycleProbe p;
        EXPECT_FALSE(runPageCycle(p.steps({p.program("fx", {"2D", value, "*"})}), p.button(), false, p.services()))
            << value;
        EXPECT_EQ(p.executes, 0) << value;
    }
    for (const char* value : {"./$HOME", "a$b", "./*", "x!"}) {
        CycleProbe p;
        EXPECT_TRUE(runPageCycle(p.steps({p.program("fx", {"2D", value, "*"})}), p.button(), false, p.services()))
            << value;
    }
    EXPECT_NE(refusedValueMessage({"$x", "*"}).find("\"./$x\""), std::string::npos);
    EXPECT_EQ(refusedValueMessage({"$x", "*"}).rfind("\nThe value\n\n   $x\n\n", 0), 0u);
    // Control bytes act on the program's terminal before it reads the line; the pop-up shows them.
    CycleProbe p;
    EXPECT_FALSE(runPageCycle(p.steps({p.program("fx", {"\x15!touch f", "*"})}), p.button(), false, p.services()));
    EXPECT_EQ(p.executes, 0);
    EXPECT_EQ(refusedValueMessage({"\x15!touch f", "*"}).rfind("\nThe value\n\n   ^U!touch f\n\n", 0), 0u);
}

// A failed press removes the page's failure entries (never its parameters) and, like a refusal
// after the fresh start, tells the page its results are gone; a good press or a refusal by the
// pane checks does neither.
TEST_F(RunCycle, AFailedPressForgetsItsRunAndTellsThePageItsResultsAreGone) {
    struct Case {
        const char* what;
        std::function<void(CycleProbe&, PageRunSteps&)> setUp;
        bool removes, emptied;
    };
    const Case cases[] = {
        {"good", [](CycleProbe&, PageRunSteps&) {}, false, false},
        {"a program fails", [](CycleProbe& p, PageRunSteps&) { p.executeResults = {true, false}; }, true, true},
        {"the store fails", [](CycleProbe&, PageRunSteps& s) { s.store = [] { return false; }; }, true, true},
        {"a build refuses", [](CycleProbe&, PageRunSteps& s) {
             s.programs[1].build = [](ProgramLists&) { return std::string("No input."); };
         }, false, true},
        {"the checks refuse", [](CycleProbe&, PageRunSteps& s) { s.check = [] { return false; }; }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CycleProbe p;
        PageRunSteps s = p.three();
        s.failureEntries = {"runButtonName"};
        bool emptied = false;
        s.emptied = [&] { emptied = true; };
        c.setUp(p, s);
        RunServices services = p.services();
        Calls removed;
        services.removeEntries = [&](const std::vector<std::string>& e) { removed = e; };
        runPageCycle(s, p.button(), false, services);
        EXPECT_EQ(removed, c.removes ? Calls{"runButtonName"} : Calls{});
        EXPECT_EQ(emptied, c.emptied);
    }
    // The shell's removal takes the named entries of the shown page and nothing else.
    projectFile = (dir / "proj").string();
    spit(projectFile, "0340_LAST_EIGENIMAGES: e\nPAGE_14_000_title: t\nPAGE_14_008_msaInnerRadius: 2\n"
                      "PAGE_14_045_runButtonName: runAll\nPAGE_15_020_runButtonName: x\n");
    WizardChild = 14;
    shellRunServices().removeEntries({"runButtonName"});
    WizardChild = 0;
    EXPECT_EQ(slurp(projectFile), "0340_LAST_EIGENIMAGES: e\nPAGE_14_000_title: t\nPAGE_14_008_msaInnerRadius: 2\n"
                                  "PAGE_15_020_runButtonName: x\n");
}

// A press whose good show makes several later pages take their input again sets each of their
// bits, and only after a good show; a show that fails sets none.
TEST_F(RunCycle, AGoodShowSetsEveryResetBitOfThePage) {
    for (const bool good : {true, false}) {
        SCOPED_TRACE(good ? "good show" : "failed show");
        CycleProbe p;
        PageRunSteps s = p.one();
        s.resetPages = {9, 10};
        s.show = [good] { return good; };
        resetInputFileName.reset();
        EXPECT_EQ(runPageCycle(s, p.button(), false, p.services()), good);
        for (const int bit : {8, 9, 10}) EXPECT_EQ(resetInputFileName.test(static_cast<std::size_t>(bit)), good) << bit;
    }
    // Bits beyond the set are ignored; the same list set by a run that does not go through the cycle.
    resetInputFileName.reset();
    setResetBits({11, -1, 100000});
    EXPECT_TRUE(resetInputFileName.test(11));
    EXPECT_EQ(resetInputFileName.count(), 1u);
}

// The Abort press of a re-run menu on its own: the page's abort step, then its entries removed and
// the program stopped; the same press the cycle makes.
TEST_F(RunCycle, TheAbortPressOnItsOwn) {
    CycleProbe p;
    PageRunSteps s = p.one();
    s.abortEntries = {"runButtonName", "marks"};
    abortPagePress(s, p.services());
    EXPECT_EQ(p.calls, (Calls{"page abort", "abort runButtonName marks"}));
}
