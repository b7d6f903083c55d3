// The runs of the multi-reference alignment page on fake services: what each run types, stores and
// shows, its refusals, the job modes, the Abort of an extraction, and the Load with its choosers.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "../../shell/logic_utilities_support.h"
#include "../common/placed_files.h"
#include "pages/mra/mra_run.h"
#include "store/project_file.h"
#include "shell/globals.h"

using namespace gl_test;

namespace {

using Strings = std::vector<std::string>;

class MraRun19 : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        iPrefix = "P";
        WizardChild = 19;
        resetInputFileName.reset();
        projectFile = (dir / "proj").string();
        spit(projectFile, "0000_SINGLE_PARTICLES_ANALYIS\n");
        defaults.OUT_MRA_SUFFIX = "_mra";
        for (const char* p : {"vol", "classes", "moved", "orig", "refs"}) pair(p);
        s.alignmentNumber = "2";
        s.threeDVolumeFile = "vol";
        s.classAveragesFile = "classes";
        s.particlesFile = "moved";
        s.originalParticlesFile = "orig";
        s.referencesFile = "refs";
    }
    void TearDown() override {
        projectFile.clear();
        iPrefix.clear();
        WizardChild = 0;
        resetInputFileName.reset();
        ScratchTest::TearDown();
    }
    void pair(const std::string& name) {
        spit(dir / (name + ".hed"), "h");
        spit(dir / (name + ".img"), "i");
    }

    MraRunPort port() {
        MraRunPort p;
        p.state = &s;
        p.defaults = defaults;
        p.button = [this](MraButton b) {
            return RunButtonPort{[this, b] { return labels[b]; }, [this, b](const std::string& l) { labels[b] = l; }};
        };
        p.clearPrintOut = [this] { calls.push_back("clear"); };
        p.focus = [this](MraFocus f) { calls.push_back("focus " + std::to_string(static_cast<int>(f))); };
        p.selectSource = [this](MraSource src) {
            calls.push_back(std::string("source ") + mraSourceWord(src));
            if (src == MraSource::file) mraPresetReferences(s, nullptr);
        };
        p.volumePointGroup = [this] { return pointGroup; };
        p.marks = [this] { return marks; };
        p.restoreMarks = [this](const std::vector<int>& m) {
            restored = m;
            return true;
        };
        p.showAligned = [this] {
            calls.push_back("show " + s.alignedParticlesOutput);
            return true;
        };
        p.installHandOff = [this] { calls.push_back("hand-off"); };
        p.chooser = [this](MraChooser c) {
            calls.push_back(c == MraChooser::generation ? "chooser generation" : "chooser selection");
            return choice;
        };
        return p;
    }

    // The programs as fakes: what they were typed, the outputs they leave when they succeed.
    RunServices services() {
        RunServices r;
        r.jobHeader = [this](int) { return jobId; };
        r.jobTrailer = [this](int) {
            calls.push_back("trailer");
            return true;
        };
        r.execute = [this](ProgramLists& l, int id) {
            typed.push_back(l.command.back());
            answers = l.answers;
            if (!succeeds) return false;
            if (id != 0) return true;
            if (l.command.back() == "quorrin" && l.answers[4] == "ONLY_FORWARD") {
                pair("P_mraref_2");
                writeProjectFile(projectFile, "0410_LAST_REFERENCES", "P_mraref_2");
            } else if (l.command.back() == "quorrin") {
                if (leaveResults) {
                    pair("P_mra_aligned_2");
                    pair("P_mra_2");
                }
                writeProjectFile(projectFile, "0310_LAST_PARTICLES_ALIGNED", "P_mra_aligned_2");
                writeProjectFile(projectFile, "0320_LAST_PARTICLES_MOVED", "P_mra_2");
            } else if (!succeedsWithoutOutput) {
                markerAtRun = slurp(dir / l.answers[5]);
                pair(l.answers[3]);
            }
            return true;
        };
        r.abort = [this](const Strings&) { calls.push_back("abort"); };
        r.popup = [this](const std::string& m) { dialog.alerts.push_back(m); };
        r.programRunning = [this](int) { return running; };
        r.discardJob = [](int, std::string&) { return true; };
        r.alert = [this](const std::string& m) { dialog.alerts.push_back(m); };
        r.mayStart = [](const ProgramLists&) { return true; };
        return r;
    }
    bool run(MraButton b, bool loadOnly = false) { return mraRun(port(), b, loadOnly, services()); }
    bool has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    bool stored() const { return !readProjectFile(projectFile, "PAGE_19_045_runButtonName").empty(); }

    MraState s;
    QuorrinStruct defaults;
    std::map<MraButton, std::string> labels{{MraButton::generate, "Generate references"},
                                            {MraButton::extract, "Extract"}, {MraButton::align, "Run"}};
    Strings calls, typed, answers;
    std::optional<long long> pointGroup = 5;
    std::optional<std::vector<int>> marks = std::vector<int>{9, 4, 12};
    std::vector<int> restored;
    int jobId = 0, choice = 0;
    bool succeeds = true, running = false, leaveResults = true, succeedsWithoutOutput = false;
    std::string markerAtRun;   // the marker plintor was given, as it read it
};

}  // namespace

TEST_F(MraRun19, GenerationEndsOnGetFromFileWithItsReferences) {
    s.source = MraSource::volume;
    ASSERT_TRUE(run(MraButton::generate));
    EXPECT_EQ(answers, (Strings{"GUI_MODE", "P", projectFile, "2", "ONLY_FORWARD", "vol", "ASYMMETRIC_TRIANGLE",
                                "0", "5", "1", "YES", "1", "YES", "NO", "*"}));
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_19_045_runButtonName"), "generateReferences");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_19_001_choiceOfReferences"), "get3DVolumeFromFile");
    EXPECT_EQ(s.source, MraSource::file);
    EXPECT_EQ(s.referencesFile, "P_mraref_2");
    EXPECT_EQ(readProjectFile(projectFile, "0400_MRA_REF_OPTION"), "3D_VOLUME");
    EXPECT_TRUE(s.fromVolume && !s.fromClassAverages);
    EXPECT_TRUE(resetInputFileName.test(20) && resetInputFileName.test(21));
    EXPECT_EQ(labels[MraButton::generate], "Generate references");
    EXPECT_EQ(s.alignmentRunName(), "MRA-RUN-GetFrom3DVolume");
}

TEST_F(MraRun19, GenerationRefusalsAndJobModes) {
    s.source = MraSource::volume;
    // A volume without a header record in the asymmetric triangle types nothing.
    pointGroup.reset();
    EXPECT_FALSE(run(MraButton::generate));
    EXPECT_TRUE(typed.empty());
    EXPECT_EQ(dialog.alerts.back(), "Error reading KORVEX header file: vol.hed");
    // No mode: the seventh answer is an empty line.
    s.modeAsymTriangle = false;
    ASSERT_TRUE(run(MraButton::generate));
    EXPECT_EQ(answers[6], "\n");
    // A refused check: the pop-up, the focus, nothing typed.
    typed.clear();
    s.alignmentNumber = "0";
    EXPECT_FALSE(run(MraButton::generate));
    EXPECT_EQ(dialog.alerts.back(), "\nAlignment number must be greater than ZERO.\n\n");
    EXPECT_TRUE(has("focus 1"));
    EXPECT_TRUE(typed.empty());
    // Spawn or Script: the job trailer, no switch, no reference option.
    s.alignmentNumber = "2";
    s.source = MraSource::volume;
    spit(projectFile, "0000_SINGLE_PARTICLES_ANALYIS\n");
    jobId = 7;
    ASSERT_TRUE(run(MraButton::generate));
    EXPECT_TRUE(has("trailer"));
    EXPECT_EQ(s.source, MraSource::volume);
    EXPECT_TRUE(readProjectFile(projectFile, "0400_MRA_REF_OPTION").empty());
    EXPECT_TRUE(stored());
}

TEST_F(MraRun19, ExtractionWritesMarksInMarkingOrderAndRunsPlintorAtOnce) {
    defaults.OUT_MRAREF_SUFFIX = "";
    jobId = 7;   // plintor is never recorded into a job
    // the marks another page keeps of the same class averages under the marker's name
    spit(dir / "classes.plt", "1\n3\n");
    ASSERT_TRUE(run(MraButton::extract));
    EXPECT_EQ(markerAtRun, "9\n4\n12\n");
    EXPECT_EQ(answers, (Strings{"2D_IMAGES", "EXTRACT", "classes", "P_2", "PLT_FILE", "classes.plt", "*"}));
    // the page keeps its marks under its own name; the other page's are back as they were
    EXPECT_EQ(slurp(dir / "classes.page19.plt"), "9\n4\n12\n");
    EXPECT_EQ(slurp(dir / "classes.plt"), "1\n3\n");
    // where nothing was, the run's marker goes with the run
    std::filesystem::remove(dir / "classes.plt");
    ASSERT_TRUE(run(MraButton::extract));
    EXPECT_EQ(markerAtRun, "9\n4\n12\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "classes.plt"));
    EXPECT_FALSE(has("trailer"));
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_19_045_runButtonName"), "extractClassAverages");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_19_006_referencesFile"), "P_2");
    EXPECT_EQ(readProjectFile(projectFile, "0400_MRA_REF_OPTION"), "CLASS_AVERAGES");
    EXPECT_EQ(readProjectFile(projectFile, "0410_LAST_REFERENCES"), "P_2");
    EXPECT_EQ(s.source, MraSource::file);
    EXPECT_TRUE(s.fromClassAverages && !s.fromVolume);
    EXPECT_TRUE(resetInputFileName.test(20) && resetInputFileName.test(21));
}

TEST_F(MraRun19, ExtractionRefusalsAndAbort) {
    s.source = MraSource::classAverages;
    marks = std::vector<int>{};
    EXPECT_FALSE(run(MraButton::extract));
    EXPECT_EQ(dialog.alerts.back(), "No particles selected for extraction.\n");
    marks.reset();
    EXPECT_FALSE(run(MraButton::extract));
    EXPECT_EQ(dialog.alerts.back(), "INTERNAL ERROR: Gallery not accessible.\n");
    // A marker file that cannot be written: no plintor on an older list.
    marks = std::vector<int>{3};
    std::filesystem::create_directory(dir / "classes.plt");
    EXPECT_FALSE(run(MraButton::extract));
    EXPECT_EQ(dialog.alerts.back(), "Error opening file: classes.plt");
    EXPECT_TRUE(typed.empty());
    EXPECT_FALSE(stored());
    std::filesystem::remove(dir / "classes.plt");
    // plintor succeeding without its references: nothing recorded.
    succeedsWithoutOutput = true;
    EXPECT_FALSE(run(MraButton::extract));
    EXPECT_EQ(dialog.alerts.back(), "Error opening references file: P_2");   // the fixture's defaults have no suffix
    EXPECT_FALSE(stored());
    EXPECT_TRUE(readProjectFile(projectFile, "0410_LAST_REFERENCES").empty());
    succeedsWithoutOutput = false;
    // The Abort press removes the marker file.
    spit(dir / "classes.plt", "3\n");
    running = true;
    labels[MraButton::extract] = "Abort";
    EXPECT_FALSE(run(MraButton::extract));
    EXPECT_TRUE(has("abort"));
    EXPECT_FALSE(std::filesystem::exists(dir / "classes.plt"));
}

TEST_F(MraRun19, AlignmentShowsItsResultsOrStoresNothing) {
    s.source = MraSource::file;
    leaveResults = false;
    EXPECT_FALSE(run(MraButton::align));
    EXPECT_EQ(dialog.alerts.back(), "Error opening aligned particles file: P_mra_aligned_2");
    EXPECT_FALSE(stored());
    EXPECT_EQ(labels[MraButton::align], "Run");
    pair("P_mra_aligned_2");
    EXPECT_FALSE(run(MraButton::align));
    EXPECT_EQ(dialog.alerts.back(), "Error opening moved particles file: P_mra_2");
    EXPECT_FALSE(stored());

    leaveResults = true;
    s.fromClassAverages = true;
    ASSERT_TRUE(run(MraButton::align));
    EXPECT_EQ(answers[4], "REFERENCE_FILE");
    EXPECT_EQ(s.alignedParticlesOutput, "P_mra_aligned_2");
    EXPECT_TRUE(has("show P_mra_aligned_2") && has("hand-off"));
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_19_045_runButtonName"), "MRA-RUN-SelectClassAverages");
    EXPECT_TRUE(resetInputFileName.test(20) && resetInputFileName.test(21));
    // Without a reference source the page has nothing to be restored to: an earlier run's entries stay.
    writeProjectFile(projectFile, "PAGE_19_045_runButtonName", "earlier");
    s.source = MraSource::none;
    ASSERT_TRUE(run(MraButton::align));
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_19_045_runButtonName"), "earlier");
    s.source = MraSource::file;
    // A recorded job stores as written, with nothing to test yet.
    spit(projectFile, "0000_SINGLE_PARTICLES_ANALYIS\n");
    jobId = 3;
    ASSERT_TRUE(run(MraButton::align));
    EXPECT_TRUE(stored());
}

TEST_F(MraRun19, LoadReplaysWithoutStartingAnything) {
    s.source = MraSource::file;
    s.fromVolume = true;
    ASSERT_TRUE(run(MraButton::align));
    marks = std::vector<int>{9, 4, 12};
    ASSERT_TRUE(run(MraButton::extract, false));   // leaves classes.page19.plt
    s.source = MraSource::file;
    s.fromVolume = true;
    s.fromClassAverages = false;
    ASSERT_TRUE(run(MraButton::align));
    ASSERT_EQ(readProjectFile(projectFile, "PAGE_19_045_runButtonName"), "MRA-RUN-GetFrom3DVolume");
    struct C { int choice; bool ok; const char* chooser; MraSource source; };
    for (const C& c : {C{-1, false, "chooser generation", MraSource::file}, C{1, true, "chooser generation", MraSource::file},
                       C{0, true, "chooser generation", MraSource::volume}}) {
        typed.clear();
        calls.clear();
        choice = c.choice;
        s.alignmentNumber = "99";
        const bool ok = loadPage(mraPageLoad(port(), services()));
        EXPECT_EQ(ok, c.ok) << c.choice;
        EXPECT_TRUE(has(c.chooser));
        EXPECT_TRUE(typed.empty()) << c.choice;
        EXPECT_EQ(s.source, c.source) << c.choice;
        if (c.ok) {
            EXPECT_EQ(s.alignmentNumber, "2");
        }
    }
    // The extraction's replay gives the marks back from the marker file.
    writeProjectFile(projectFile, "PAGE_19_045_runButtonName", "MRA-RUN-SelectClassAverages");
    choice = 0;
    ASSERT_TRUE(loadPage(mraPageLoad(port(), services())));
    EXPECT_EQ(restored, (std::vector<int>{9, 4, 12}));
    EXPECT_EQ(s.source, MraSource::classAverages);
    // A marker file that cannot be taken (a named pipe, a device link, a directory, a file of
    // gigabytes, one the user may not read, none at all): the load ends at once and fails with one
    // alert naming the file and what is wrong with it.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_exec);
    const std::map<placed::Kind, const char*> reasons = {
        {placed::Kind::fifo, "classes.page19.plt: not a regular file"},
        {placed::Kind::devZero, "classes.page19.plt: not a regular file"},
        {placed::Kind::directory, "classes.page19.plt: not a regular file"},
        {placed::Kind::sparse, "classes.page19.plt: too large"},
        {placed::Kind::longLine, "classes.page19.plt: too large"},
        {placed::Kind::unreadable, "classes.page19.plt: not readable"},
    };
    for (const placed::Placed& p : placed::kAll) {
        SCOPED_TRACE(p.what);
        placed::place((dir / "classes.page19.plt").string(), p.kind);
        EXPECT_EQ(placed::watched(10, [&] {
                      if (p.kind == placed::Kind::unreadable && !placed::asNobody()) return 9;
                      dialog.alerts.clear();
                      if (loadPage(mraPageLoad(port(), services()))) return 1;
                      if (dialog.alerts.size() != 1) return 2;
                      return dialog.alerts[0] == std::string("Error reading marker plt file:\n") + reasons.at(p.kind) ? 0 : 3;
                  }),
                  0);
    }
    fs::remove_all(dir / "classes.page19.plt");
    dialog.alerts.clear();
    EXPECT_FALSE(loadPage(mraPageLoad(port(), services())));
    EXPECT_EQ(dialog.alerts, Strings{"The marker plt file does not exist:\nclasses.page19.plt"});
    // a project stored before the page kept its own marks: the source's marker
    spit(dir / "classes.plt", "4\n12\n");
    restored.clear();
    ASSERT_TRUE(loadPage(mraPageLoad(port(), services())));
    EXPECT_EQ(restored, (std::vector<int>{4, 12}));
    // An unknown word fails.
    writeProjectFile(projectFile, "PAGE_19_045_runButtonName", "somethingElse");
    EXPECT_FALSE(loadPage(mraPageLoad(port(), services())));
    EXPECT_TRUE(typed.empty());
}

TEST_F(MraRun19, DefaultTakesTheLastRunsValuesOverTheDefaults) {
    s.source = MraSource::file;
    s.mpiNodes = 17;
    s.maxRotSingle = 90;
    ASSERT_TRUE(run(MraButton::align));
    s.mpiNodes = 5;
    s.maxRotSingle = 45;
    mraReset(port(), false);   // "Automatic"
    EXPECT_EQ(s.mpiNodes, 3);
    EXPECT_DOUBLE_EQ(s.maxRotSingle, 180);
    mraReset(port(), true);    // "Default": the stored run wins, the node count included
    EXPECT_EQ(s.mpiNodes, 17);
    EXPECT_DOUBLE_EQ(s.maxRotSingle, 90);
    projectFile.clear();       // without a project file it is "Automatic"
    mraReset(port(), true);
    EXPECT_EQ(s.mpiNodes, 3);
}
