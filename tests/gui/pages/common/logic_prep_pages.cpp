// The particle-image pages 10, 13 and 14 as data: a press of each on fake runs (the empty-input
// pop-up, the prefix answer, what a failed program does to the page's entries), and the full load's
// handling of the stored run name.
#include "../../shell/logic_utilities_support.h"
#include "pages/common/prep_pages.h"
#include "shell/auto_values.h"
#include "shell/globals.h"

using namespace gl_test;

namespace {

// Stored project that a press starts from. Page 14 alone has a run name and a job status, so a
// removal that takes too much or too little shows up when the file is compared as a whole.
const char* const kProject =
    "0000_SINGLE_PARTICLES_ANALYIS\n"
    "0250_PICK_REFERENCE: ref\n"
    "PAGE_10_000_title: t10\n"
    "PAGE_13_000_title: t13\n"
    "PAGE_14_000_title: t14\n"
    "PAGE_14_045_runButtonName: runAll\n"
    "PAGE_14_777_jobStatus: completed\n";

// The pages read their project file, prefix and appendix from globals, so the fixture sets these
// for each test and clears them afterwards; otherwise they would leak into later tests.
class PrepPages : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        projectFile = (dir / "proj").string();
        spit(projectFile, kProject);
        iPrefix = "pp";
        // This appendix is what turns the prefix "pp" into "pp_mod" on page 10; pages 13 and 14
        // must type plain "pp" although it is set.
        modulationAutoValues.entries = {{"PREFIX_APPENDIX", "_mod"}};
    }
    void TearDown() override {
        modulationAutoValues.entries.clear();
        projectFile.clear();
        iPrefix.clear();
        ScratchTest::TearDown();
    }

    // One press of `page` with one program named `run` that succeeds or fails; the typed answers
    // and the pop-ups are recorded.
    bool press(int page, const std::string& input, const std::string& run, bool succeeds) {
        // The services are fakes except the entry removal, which is the shell's own and really
        // edits the project file. A press that never reaches execute leaves the recorded answers
        // as they were, so callers clear them first.
        RunServices s;
        s.execute = [this, succeeds](ProgramLists& l, int) {
            typed = l.answers;
            return succeeds;
        };
        s.popup = [this](const std::string& m) { popups.push_back(m); };
        s.programRunning = [](int) { return false; };
        s.removeEntries = shellRunServices().removeEntries;
        WizardChild = page;   // the page whose entries the removal takes
        PageRunSteps steps;
        steps.page = page;
        // Counts its calls, so a test can tell whether the press got past the input check.
        steps.check = [this] {
            ownChecks++;
            return true;
        };
        steps.failed = [this](const std::string& r) { failedRuns.push_back(r); };
        ProgramStep p;
        p.run = run;
        // Gives only the program's own two answers; the work-flow head adds three in front of
        // them. The empty string returned means that the build does not refuse.
        p.build = [](ProgramLists& l) {
            l.command = {"zuno", "prog"};
            l.answers = {"x", "*"};
            return std::string();
        };
        steps.programs = {p};
        // Has to follow the filling of the steps and precede the cycle: it adds the page's input
        // check and failure handling to the check and failed hooks set above.
        applyPrepPage(*prepPage(page), steps, [input] { return input; }, s);
        std::string label = "Run";
        RunButtonPort button{[&] { return label; }, [&](const std::string& l) { label = l; }};
        const bool ok = runPageCycle(steps, button, false, s);
        WizardChild = 0;
        // Holds on every path: a refused press never leaves "Run", and a success or a failure must
        // put it back.
        EXPECT_EQ(label, "Run");
        return ok;
    }

    std::vector<std::string> typed, popups, failedRuns;
    int ownChecks = 0;
};

}  // namespace

TEST_F(PrepPages, RowsOfThePages) {
    for (int page : {10, 13, 14}) {
        const PrepPage* p = prepPage(page);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->page, page);
        EXPECT_FALSE(p->title.empty());
        EXPECT_EQ(p->leftEntries.front(), page == 14 ? "inputFile" : "input");
    }
    EXPECT_EQ(prepPage(13)->title, "Prepare Particle Images");
    EXPECT_EQ(prepPage(10)->lastOrdinal, 28);
    EXPECT_EQ(prepPage(13)->lastOrdinal, 39);
    EXPECT_EQ(prepPage(14)->lastOrdinal, 45);
    EXPECT_EQ(prepPage(13)->printOut, PrintOutEmptying::whenAsked);
    EXPECT_EQ(prepPage(14)->printOut, PrintOutEmptying::always);
    // A page without a row gives null, so callers have to test the pointer before using it.
    EXPECT_EQ(prepPage(12), nullptr);
}

TEST_F(PrepPages, EmptyInputGivesThePopupAndChangesNothing) {
    for (int page : {10, 13, 14}) {
        popups.clear();
        typed.clear();
        // The program is set to succeed, so the false result can only come from the refusal of the
        // empty input.
        EXPECT_FALSE(press(page, "", "runAll", true)) << page;
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0], page == 14 ? "\nPlease browse for the input particles file.\n\n"
                                        : "\nPlease browse for micrograph file to be processed.\n\n");
        EXPECT_TRUE(typed.empty());
        EXPECT_EQ(ownChecks, 0);   // the page's own checks come after the input check
        // A refusal is not a failed run: page 14 keeps its stored run name here, while a failed
        // "runAll" loses it.
        EXPECT_EQ(slurp(projectFile), kProject);
    }
}

TEST_F(PrepPages, PrefixAnswerAndFailureHookByPage) {
    struct Case {
        int page;
        std::string run;
        bool succeeds;
        std::string prefix;
        bool entriesKept;
    };
    const std::vector<Case> cases = {
        {10, "centerParticlesRun", true, "pp_mod", true},
        {10, "centerParticlesRun", false, "pp_mod", true},
        {13, "nasRun", false, "pp", true},
        {14, "runAll", true, "pp", true},
        {14, "runAll", false, "pp", false},          // a failed run of page 14 removes its run name only
        {14, "bandpassFilter", false, "pp", true},   // but not the band-pass run
    };
    for (const Case& c : cases) {
        // Written anew for each case, since a failed "runAll" on page 14 takes a line out of the
        // file.
        spit(projectFile, kProject);
        typed.clear();
        failedRuns.clear();
        EXPECT_EQ(press(c.page, "in", c.run, c.succeeds), c.succeeds) << c.page << " " << c.run;
        ASSERT_GE(typed.size(), 3u);
        EXPECT_EQ(typed[0], "GUI_MODE");
        EXPECT_EQ(typed[1], c.prefix) << c.page;
        EXPECT_EQ(typed[2], projectFile);
        const std::string now = slurp(projectFile);
        if (c.entriesKept) {
            EXPECT_EQ(now, kProject) << c.page << " " << c.run;
        } else {
            // Only the PAGE_14_045_runButtonName line is gone; the job status of the same page
            // stays.
            EXPECT_EQ(now, "0000_SINGLE_PARTICLES_ANALYIS\n0250_PICK_REFERENCE: ref\nPAGE_10_000_title: t10\n"
                           "PAGE_13_000_title: t13\nPAGE_14_000_title: t14\nPAGE_14_777_jobStatus: completed\n");
        }
        // the page's own failure hook still runs
        EXPECT_EQ(failedRuns, c.succeeds ? std::vector<std::string>{} : std::vector<std::string>{c.run});
    }
}

TEST_F(PrepPages, FullLoadSettlesTheStoredRunName) {
    struct Case {
        int page;
        std::string stored;
        bool result;
        std::string replayed;   // "" none, "job" the job's print-out
    };
    // The same stored name can settle differently by page: "extractParticles2" replays
    // "extractParticles" on page 10 but the job's print-out on page 14. Unknown names fail the
    // load on pages 10 and 13, and an empty name fails it on page 14 too.
    const std::vector<Case> cases = {
        {13, "nasRun", true, "nasRun"},
        {13, "centerParticlesRun", true, "centerParticlesRun"},
        {13, "refineOnly", false, ""},              // a run of another page
        {13, "", false, ""},
        {13, "runAllx", false, ""},
        {10, "extractParticles2", true, "extractParticles"},
        {10, "extractParticle", false, ""},
        {10, "msaClassificationRunRemove", true, "msaClassificationRunRemove"},
        {14, "extractParticles", true, "extractParticles"},
        {14, "extractParticles2", true, "job"},     // unknown on page 14: the job's print-out
        {14, "nothing", true, "job"},
        {14, "", false, ""},
        {14, "useAllParticles", false, ""},         // known, but the page gave no replay for it
    };
    for (const Case& c : cases) {
        std::string replayed;
        PageLoad load;
        load.page = c.page;
        load.restore = [&c](std::string& run) {
            run = c.stored;
            return true;
        };
        // Every page gets the same four replays, so differences between pages come from
        // prepPageLoad alone. Each lambda holds its own copy of the name, because the loop
        // variable ends with its pass.
        for (const std::string name : {"nasRun", "centerParticlesRun", "extractParticles", "msaClassificationRunRemove"})
            load.replay[name] = [&replayed, name] {
                replayed = name;
                return true;
            };
        // The job replay returns false, yet the page 14 cases that reach it expect a load that
        // succeeds.
        const PageLoad settled = prepPageLoad(*prepPage(c.page), load, [&replayed] {
            replayed = "job";
            return false;   // its result is not the load's
        });
        EXPECT_EQ(loadPage(settled), c.result) << c.page << " " << c.stored;
        EXPECT_EQ(replayed, c.replayed) << c.page << " " << c.stored;
    }
    // a failed restore replays nothing
    PageLoad failing;
    // Hands over a name that page 13 would replay, so only the false result can stop the load.
    failing.restore = [](std::string& run) {
        run = "nasRun";
        return false;
    };
    bool ran = false;
    // The assignment yields true, so this replay would make the load succeed if it were reached.
    failing.replay["nasRun"] = [&ran] { return ran = true; };
    EXPECT_FALSE(loadPage(prepPageLoad(*prepPage(13), failing, nullptr)));
    EXPECT_FALSE(ran);
}
