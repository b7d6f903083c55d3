// The selection page's presses on fake services: what each run types into darmesk after the
// work-flow head, "Run all" in turn and stopped by a failure, the dump and results after each run,
// the marks files of an interactive extraction and the Abort press.
#include "../../shell/logic_utilities_support.h"
#include "../../viewers/pair_fixture.h"
#include "pages/startup3d/select_answers.h"
#include "pages/startup3d/select_run.h"
#include "store/project_file.h"
#include "shell/globals.h"

using namespace gl_test;

namespace {

using Calls = std::vector<std::string>;

// The three-record header and the 3 * 48 image bytes belong together, as the page looks for its
// input and its results as pairs.
void makePair(const std::string& name) {
    pair_fixture::PairSpec s;
    s.count = 3;
    pair_fixture::spitBytes(name + ".hed", pair_fixture::headerBytes(s));
    pair_fixture::spitBytes(name + ".img", std::string(3 * 48, '\0'));
}

// The fakes write what they are asked into one list, calls, so a test can compare the order across
// page and services as well as the content. They capture this, so a member changed between two
// presses, or during a run, is seen at the next call.
class SelectRun : public ScratchTest {
protected:
    void SetUp() override {
        // The base class comes first because the project file's path is built from dir.
        ScratchTest::SetUp();
        iPrefix = "run";
        projectFile = (dir / "proj").string();
        spit("proj", "");
        makePair("cls");
        s.input = "cls";
        s.option = ExtractOption::range;
        s.rangeMin = 1;
        s.rangeMax = 2;
    }
    void TearDown() override {
        // The prefix and the project file are globals, so they are emptied here to keep one test's
        // run out of the next.
        iPrefix.clear();
        projectFile.clear();
        ScratchTest::TearDown();
    }
    SelectPagePort port() {
        SelectPagePort p;
        p.settings = [this] { return s; };
        p.pointGroup = [this] { return group; };
        p.sortAppendix = [] { return std::string("_2d_start_sort"); };
        p.alert = [this](const std::string& m) { calls.push_back("alert " + m); };
        p.store = [this](const std::string& run) { calls.push_back("store " + run); return true; };
        p.prepareSort = [this] { calls.push_back("prepare sort"); };
        p.prepareExtract = [this](bool sort) { calls.push_back(std::string("prepare extract ") + (sort ? "sorted" : "input")); };
        // No value means that no gallery takes marks, an empty list that none is marked. The
        // extraction answers the two with different alerts.
        p.linkedMarks = [this] { return linked; };
        p.restoreMarks = [this](const std::vector<int>& m) { calls.push_back("restore " + std::to_string(m.size())); };
        // The answer tells the press whether the gallery could be shown; false makes a self search
        // fail although darmesk succeeded.
        p.showSelfSearch = [this] { calls.push_back("show angles"); return gallery; };
        p.showSorted = [this](const std::string& n) { calls.push_back("show sorted " + n); };
        p.showSelected = [this](const std::string& n) { calls.push_back("show selected " + n); };
        p.button = {[this] { return label; }, [this](const std::string& l) { label = l; }};
        return p;
    }
    RunServices services() {
        RunServices r;
        // Job 0 is a run whose results are shown at once. Another number makes the press finish
        // with the trailer instead.
        r.jobHeader = [this](int) { return jobId; };
        r.execute = [this](ProgramLists& l, int) {
            // The last command and all answers are joined with bars, so one string shows the whole
            // dialogue and its order.
            std::string line = l.command.back();
            for (const std::string& a : l.answers) line += "|" + a;
            calls.push_back(line);
            // Results are used up one per run, and an empty list means success. With true and
            // false queued, the first run succeeds and the second fails.
            const bool ok = results.empty() || results.front();
            if (!results.empty()) results.erase(results.begin());
            // darmesk's keys, as a good run leaves them.
            if (ok && l.answers[3] == "START_SORT") {
                makePair("run_sorted");
                writeProjectFile(projectFile, "0428_CLASSUMS_3D_STARTUP_SORT", "run_sorted");
            }
            // Answers 0 to 2 are the work-flow head, so number 3 names the step. The index needs
            // at least four answers.
            if (ok && l.answers[3] == "START_EXTRACT") {
                makePair("run_extract");
                writeProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP", "run_extract");
            }
            // This comes after the keys are written, so a test can replace the result darmesk
            // named, or press a button while the run is still going on.
            if (during) during();
            return ok;
        };
        r.jobTrailer = [this](int id) { calls.push_back("trailer " + std::to_string(id)); return true; };
        r.abort = [this](const std::vector<std::string>& e) { calls.push_back("abort " + std::to_string(e.size())); };
        // Only the first 20 characters are kept, so a test depends on the start of the text and
        // not on its full wording.
        r.popup = [this](const std::string& m) { calls.push_back("popup " + m.substr(0, 20)); };
        r.programRunning = [this](int) { return running; };
        r.discardJob = [](int, std::string&) { return true; };
        r.alert = [this](const std::string& m) { calls.push_back("alert " + m); };
        return r;
    }
    bool press(const std::vector<SelectStep>& steps, bool loadOnly = false) {
        // Port and services are built anew for each press, but pressMarks is a member and outlives
        // it. A press made while darmesk runs therefore works on the same string as the run it
        // aborts.
        return selectPress(steps, port(), loadOnly, services(), pressMarks);
    }

    SelectSettings s;
    std::int32_t group = 0;
    bool gallery = true, running = false;
    int jobId = 0;
    std::optional<std::vector<int>> linked;
    std::vector<bool> results;
    std::function<void()> during;
    std::string label = "Run", pressMarks;
    Calls calls;
};

// The project file's path is known only after SetUp, so each test adds it to this part itself.
const std::string kHead = "darmesk|GUI_MODE|run|";

}  // namespace

TEST_F(SelectRun, EachRunTypesItsAnswersAfterTheHead) {
    const std::string head = kHead + projectFile + "|";
    // Group 1 has no symmetry to ask for, so the increment follows the input directly. With group
    // 5 below, the group comes before the increment and the stay-away angle after it.
    group = 1;
    ASSERT_TRUE(press({SelectStep::selfSearch}));
    EXPECT_EQ(calls, (Calls{head + "AR_SELF_SEARCH|cls|1|*", "store selfSearch", "show angles"}));
    EXPECT_EQ(label, "Run");

    calls.clear();
    group = 5;
    s.betaStayAway = 10;
    ASSERT_TRUE(press({SelectStep::selfSearch}));
    EXPECT_EQ(calls[0], head + "AR_SELF_SEARCH|cls|5|1|10|*");

    calls.clear();
    s.criterion = {false, true, false};
    s.keep = {0.8, 0.9, 0.8};
    ASSERT_TRUE(press({SelectStep::sort}));
    EXPECT_EQ(calls, (Calls{"prepare sort", head + "START_SORT|cls|NO|YES|0.9|NO|*", "store sortExtractClassAverages",
                            "show sorted run_sorted"}));

    calls.clear();
    ASSERT_TRUE(press({SelectStep::extract}));   // while sorting, answer 5 is the sorted file
    EXPECT_EQ(calls, (Calls{"prepare extract sorted", head + "START_EXTRACT|run_sorted|RANGE|1,2|*",
                            "store selectClassAverages", "show selected run_extract"}));
    // The key holds the page's own input, not the sorted file that the extraction read.
    EXPECT_EQ(readProjectFile(projectFile, "0427_CLASSUMS_3D_STARTUP"), "cls");
}

TEST_F(SelectRun, RunAllStopsAtAFailedSort) {
    s.selfSearch = false;
    // Steps that are switched off drop out of the list, and the extraction stays last.
    EXPECT_EQ(runAllSteps(s), (std::vector<SelectStep>{SelectStep::sort, SelectStep::extract}));
    s.selfSearch = true;
    s.sort = false;
    EXPECT_EQ(runAllSteps(s), (std::vector<SelectStep>{SelectStep::selfSearch, SelectStep::extract}));
    s.sort = true;
    // The self search succeeds and the sort fails, so the list of calls must end with the sort's
    // own line.
    results = {true, false};
    label = "Run all";
    EXPECT_FALSE(press(runAllSteps(s)));
    // The count must hold before the calls are indexed, and it also proves that nothing followed
    // the failed sort.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_NE(calls[0].find("AR_SELF_SEARCH"), std::string::npos);
    EXPECT_EQ(calls[1], "store selfSearch");
    EXPECT_EQ(calls[2], "show angles");
    EXPECT_EQ(calls[3], "prepare sort");
    EXPECT_NE(calls[4].find("START_SORT"), std::string::npos);   // no extraction started
    EXPECT_EQ(label, "Run all");
}

TEST_F(SelectRun, ResultsThatAreNotThere) {
    // A self search without an input: the pop-up, nothing started.
    s.input = "missing";
    EXPECT_FALSE(press({SelectStep::selfSearch}));
    EXPECT_EQ(calls, (Calls{"popup Browse for the input"}));
    // darmesk named no pair: the alert, the press fails after the dump.
    s.input = "cls";
    calls.clear();
    // The fake run has just stored run_sorted under this key; the hook then replaces it with a
    // name that has no files.
    during = [] { writeProjectFile(projectFile, "0428_CLASSUMS_3D_STARTUP_SORT", "gone"); };
    EXPECT_FALSE(press({SelectStep::sort}));
    EXPECT_EQ(calls.back(), "alert Error opening file with sorted class averages:\ngone");
    calls.clear();
    during = [] { writeProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP", ""); };
    EXPECT_FALSE(press({SelectStep::extract}));
    EXPECT_EQ(calls.back(), "alert Error opening file with last (final) classums to be used in next 3D random start-up:\n");
    // A self search whose gallery is gone fails after its dump.
    calls.clear();
    // The hook is emptied first, so that the failure below comes from the gallery alone.
    during = nullptr;
    gallery = false;
    EXPECT_FALSE(press({SelectStep::selfSearch}));
    // A run darmesk fails: no dump, no results.
    calls.clear();
    results = {false};
    EXPECT_FALSE(press({SelectStep::sort}));
    // The two calls are the preparation and the run itself; a store or a show would make it three.
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(SelectRun, InteractiveExtractionWritesItsMarksFile) {
    s.option = ExtractOption::interactive;
    s.sort = false;
    // No gallery takes marks, or none is marked: refused before darmesk.
    EXPECT_FALSE(press({SelectStep::extract}));
    EXPECT_EQ(calls.back(), "alert INTERNAL ERROR: Class averages gallery not accessible.\n");
    linked = std::vector<int>{};
    EXPECT_FALSE(press({SelectStep::extract}));
    EXPECT_EQ(calls.back(), "alert No class averages selected for extraction.\n");
    calls.clear();
    linked = std::vector<int>{7, 3, 12};
    ASSERT_TRUE(press({SelectStep::extract}));
    EXPECT_EQ(slurp("cls.plt"), "3\n7\n12\n");
    // Index 1 is the run, since the preparation is recorded before it.
    EXPECT_NE(calls[1].find("|PLT_FILE|cls.plt|*"), std::string::npos);

    // A marks file that cannot be written: the alert with its name, darmesk never starts.
    calls.clear();
    fs::remove("cls.plt");
    // A directory at the file's name stops the write even for root, which a read-only mode would
    // not.
    fs::create_directory("cls.plt");
    EXPECT_FALSE(press({SelectStep::extract}));
    EXPECT_EQ(calls, (Calls{"prepare extract input", "alert Error opening file: cls.plt"}));
    fs::remove("cls.plt");

    // The replay restores the marks from the file and starts nothing; it writes no key (0427, the
    // start-up page's input, stays what the last run handed over).
    writeMarksFile("cls.plt", {3, 7, 12});
    makePair("run_extract");
    writeProjectFile(projectFile, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP", "run_extract");
    // The old value differs from the input cls, so a replay that wrote the key would be noticed
    // when the whole project file is compared.
    writeProjectFile(projectFile, "0427_CLASSUMS_3D_STARTUP", "old");
    const std::string keys = slurp(projectFile);
    calls.clear();
    ASSERT_TRUE(press({SelectStep::extract}, true));
    // The number is the count of marks read back from the file, and no darmesk line may stand
    // between the calls.
    EXPECT_EQ(calls, (Calls{"prepare extract input", "restore 3", "show selected run_extract"}));
    EXPECT_EQ(slurp(projectFile), keys);
    // A run hands its input over.
    linked = std::vector<int>{3};
    ASSERT_TRUE(press({SelectStep::extract}));
    EXPECT_EQ(readProjectFile(projectFile, "0427_CLASSUMS_3D_STARTUP"), "cls");
}

TEST_F(SelectRun, SortsDeleteTheOldMarksOnlyAfterARealRun) {
    makePair("run_sorted");
    writeProjectFile(projectFile, "0428_CLASSUMS_3D_STARTUP_SORT", "run_sorted");
    spit("run_sorted.plt", "1\n");
    // The replay shows the same sort again, so marks made on it still fit; a real run replaces the
    // sorted file they refer to.
    ASSERT_TRUE(press({SelectStep::sort}, true));
    EXPECT_TRUE(fs::exists("run_sorted.plt"));
    ASSERT_TRUE(press({SelectStep::sort}));
    EXPECT_FALSE(fs::exists("run_sorted.plt"));
}

TEST_F(SelectRun, AbortPressesRemoveWhatTheirRunNames) {
    s.option = ExtractOption::interactive;
    s.sort = false;
    linked = std::vector<int>{2};
    // The extraction's Abort press, while darmesk runs: its marks file goes.
    during = [this] {
        // The flag is up only around the inner press. Were it set earlier, the outer press would
        // find a program running and start no extraction.
        running = true;
        EXPECT_FALSE(press({SelectStep::extract}));
        running = false;
    };
    results = {false};   // the aborted run fails
    EXPECT_FALSE(press({SelectStep::extract}));
    EXPECT_FALSE(fs::exists("cls.plt"));
    // The number is the length of the list given to abort: the extraction passes no entry, while
    // the self search further down passes one.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "abort 0"), calls.end());
    // The self search's removes the stored run name.
    calls.clear();
    results = {false};
    EXPECT_FALSE(press({SelectStep::selfSearch}));
    during = nullptr;
    running = true;
    // No run is under way to change the label, so it is set by hand. With Run on the button, as in
    // the last case, a press while darmesk runs is ignored.
    label = "Abort";
    EXPECT_FALSE(press({SelectStep::selfSearch}));
    EXPECT_EQ(calls.back(), "abort 1");
    // Another button while darmesk runs does nothing.
    label = "Run";
    calls.clear();
    EXPECT_FALSE(press({SelectStep::sort}));
    EXPECT_TRUE(calls.empty());
}

TEST_F(SelectRun, RecordedRunsStoreAndShowNothing) {
    // With a job number the run is still stored once, but its sorted gallery is not shown, and the
    // trailer with that number is the last call.
    jobId = 12;
    ASSERT_TRUE(press({SelectStep::sort}));
    EXPECT_EQ(calls.back(), "trailer 12");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "show sorted run_sorted"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "store sortExtractClassAverages"), 1);
}
