// The runs of the get-references page on a fake page port and fake services, without a display:
// what the run-all and its removal type and show, the entries and the kept results they leave, and
// the extraction's checks of the marks before plintor.
#include <gtest/gtest.h>

#include <map>

#include "../common/fake_run.h"
#include "../common/placed_files.h"
#include "pages/common/kept_results.h"
#include "pages/particles/references_runs.h"
#include "store/project_file.h"

using namespace gl_test;

namespace {

using Strings = std::vector<std::string>;

class ReferencesRunTest : public FakeRunTest {
protected:
    void SetUp() override {
        startPage(10, "rf", "proj", "0000_SINGLE_PARTICLES_ANALYIS:\n");
        writePair("mods");
        settings.input = "mods";
        settings.prefix = "rf_mod";
        services.execute = [this](ProgramLists& l, int) {
            typed.push_back(l.command.back());
            answers[l.command.back()] = l.answers;
            if (l.command.back() == "brenvik") {
                for (const char* k : {"0283_PICK_MODULATION_PARTICLES_CENTRED", "0340_LAST_EIGENIMAGES",
                                      "0350_LAST_CLASSUMS_ALL"}) {
                    const std::string name = std::string("rf_") + k;
                    writePair(name);
                    writeProjectFile(projectFile, k, name);
                }
            } else if (l.command.back() == "tolvane") {
                writePair("rf_good");
                writeProjectFile(projectFile, "0370_LAST_CLASSUMS_GOOD", "rf_good");
            }
            return true;
        };
    }
    void note(const std::string& call) { calls.push_back(call); }
    ReferencesPagePort port() {
        ReferencesPagePort p;
        p.settings = [this] { return settings; };
        p.output = [this](ReferencesOutput o) { return outputs[o]; };
        p.setOutput = [this](ReferencesOutput o, const std::string& n) { outputs[o] = n; };
        p.clearTab = [](ReferencesTab) {};
        p.showGallery = [this](ReferencesTab t, const std::string& pair, const ReferencesGallery&) {
            note("gallery " + std::to_string(static_cast<int>(t)) + " " + pair);
            return true;
        };
        p.linkCentring = [] {};
        p.selectTab = [this](ReferencesTab t) { note("tab " + std::to_string(static_cast<int>(t))); };
        p.extractImages = [](bool) {};
        p.chooseSource = [this](bool classAverages) { note(classAverages ? "source classes" : "source centred"); };
        p.classAveragesChosen = [] { return true; };
        p.sourceOff = [](bool) {};
        p.setRunActive = [](ReferencesButton, bool) {};
        p.button = [this](ReferencesButton) { return button(); };
        p.focus = [](ReferencesButton) {};
        p.syncGalleries = [] {};
        p.centredLoaded = [] {};
        p.marks = [this](bool) { return marks; };
        p.shownRewritten = [this](bool, std::string& shown) {
            shown = "rf_good";
            return rewritten;
        };
        p.restoreMarks = [](bool, const std::string&) { return true; };
        p.dump = [this](const std::string& run) {
            note("dump " + run);
            return true;
        };
        p.clearPrintOut = [] {};
        p.redraw = [] {};
        return p;
    }

    ReferencesSettings settings;
    std::map<ReferencesOutput, std::string> outputs;
    std::optional<ReferencesMarks> marks;
    bool rewritten = false;
    Strings typed;
    std::map<std::string, Strings> answers;
};

}  // namespace

// The run-all with the removal: brenvik, then tolvane from the show, each list typed from the
// work-flow head on; the class averages after the removal shown and kept as the page's own.
TEST_F(ReferencesRunTest, RunAllWithTheRemovalTypesBothListsAndShowsTheGoodClassAverages) {
    label = "Run All";
    ASSERT_TRUE(referencesRunAll(port(), button(), false, services)) << dialog.alerts.size();
    EXPECT_EQ(typed, (Strings{"brenvik", "tolvane"}));
    const Strings head = {"GUI_MODE", "rf_mod", "proj"};
    ASSERT_GE(answers["brenvik"].size(), 5u);
    EXPECT_EQ(Strings(answers["brenvik"].begin(), answers["brenvik"].begin() + 5),
              (Strings{"GUI_MODE", "rf_mod", "proj", "0", "MOD_MSA_AND_CLASSIFY"}));
    EXPECT_EQ(answers["tolvane"], (Strings{"GUI_MODE", "rf_mod", "proj", "CLASS_AVERAGES", "0",
                                           "rf_0350_LAST_CLASSUMS_ALL", "YES", "2", "YES", "NO", "NO", "NO", "NO",
                                           "NO", "*"}));
    EXPECT_EQ(calls, (Strings{"dump runAll", "dump msaClassificationRunRemove", "source classes", "tab 3",
                              "gallery 1 rf_0283_PICK_MODULATION_PARTICLES_CENTRED", "gallery 2 rf_0340_LAST_EIGENIMAGES",
                              "gallery 3 rf_good", "source classes", "tab 3"}));
    EXPECT_EQ(outputs[ReferencesOutput::goodClassAverages], "rf_good");
    EXPECT_EQ(label, "Run All");
    EXPECT_TRUE(dialog.alerts.empty());
}

// The extraction refuses a press without marks, or on images rewritten since they were shown,
// before plintor starts; with marks it writes the marker file and types the copy.
TEST_F(ReferencesRunTest, ExtractionChecksTheMarksBeforePlintor) {
    outputs[ReferencesOutput::goodClassAverages] = "rf_good";
    writePair("rf_good");
    struct Case {
        const char* what;
        std::optional<ReferencesMarks> marks;
        bool rewritten;
        const char* alert;
    };
    const Case cases[] = {
        {"no gallery", std::nullopt, false, "INTERNAL ERROR: Gallery not accessible.\n"},
        {"no marks", ReferencesMarks{}, false, "No particles selected for extraction.\n"},
        {"rewritten", ReferencesMarks{{3}, 0}, true, "The images shown were rewritten"},
    };
    for (const Case& c : cases) {
        marks = c.marks;
        rewritten = c.rewritten;
        dialog.alerts.clear();
        EXPECT_FALSE(referencesExtract(port(), button(), false, services)) << c.what;
        ASSERT_EQ(dialog.alerts.size(), 1u) << c.what;
        EXPECT_EQ(dialog.alerts[0].rfind(c.alert, 0), 0u) << c.what << ": " << dialog.alerts[0];
        EXPECT_TRUE(typed.empty()) << c.what;
    }
    marks = ReferencesMarks{{2, 5}, 0};
    rewritten = false;
    dialog.alerts.clear();
    referencesExtract(port(), button(), false, services);
    EXPECT_EQ(typed, (Strings{"plintor"}));
    const Strings& a = answers["plintor"];
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(a[2], "rf_good");
    EXPECT_EQ(readProjectFile(projectFile, "0270_PICK_REFERENCE_TYPE"), "MODULATION_CLASSUMS");
    EXPECT_TRUE(fs::exists(dir / a[5])) << a[5];
}

// A shown pair whose header does not read has no stamp: the page's copy of that key goes, so that
// its Load never names the pair of an earlier run the page no longer shows.
TEST_F(ReferencesRunTest, AResultShownWithoutAStampDropsThePagesOlderCopy) {
    for (const char* name : {"rf_eigen", "rf_all"}) writePair(name);
    writeProjectFile(projectFile, "0340_LAST_EIGENIMAGES", "rf_eigen");
    writeProjectFile(projectFile, "0350_LAST_CLASSUMS_ALL", "rf_all");
    writeProjectFile(projectFile, keptResultKey(10, "0340_LAST_EIGENIMAGES"), "old_eigen");
    writeProjectFile(projectFile, keptStampKey(10, "0340_LAST_EIGENIMAGES"), "1 2 3");
    ASSERT_TRUE(keptPairStamp("rf_eigen").empty());
    ASSERT_TRUE(referencesRemoval(port(), button(), false, services)) << dialog.alerts.size();
    EXPECT_EQ(outputs[ReferencesOutput::eigenimages], "rf_eigen");
    EXPECT_EQ(readProjectFile(projectFile, keptResultKey(10, "0340_LAST_EIGENIMAGES")), "");
    EXPECT_EQ(readProjectFile(projectFile, keptStampKey(10, "0340_LAST_EIGENIMAGES")), "");
}

// The Load of an extraction puts the marks back from the marker file; whatever stands in its place
// (a named pipe, a device link, a directory, a file of gigabytes, a line of megabytes, a file the
// user may not read) ends the Load at once with one alert naming the file and why.
TEST_F(ReferencesRunTest, TheLoadOfAnExtractionTakesTheMarkerOnlyFromARegularFileWithinBounds) {
    writeProjectFile(projectFile, "0250_PICK_REFERENCE", "refs");
    marks = ReferencesMarks{{3}, 0};
    fs::permissions(fs::current_path(), fs::perms::owner_all | fs::perms::others_exec);
    const std::map<placed::Kind, const char*> reasons = {
        {placed::Kind::fifo, "not a regular file"},  {placed::Kind::devZero, "not a regular file"},
        {placed::Kind::directory, "not a regular file"}, {placed::Kind::sparse, "too large"},
        {placed::Kind::longLine, "too large"},      {placed::Kind::unreadable, "not readable"},
    };
    for (const placed::Placed& p : placed::kAll) {
        SCOPED_TRACE(p.what);
        placed::place("refs.plt", p.kind);
        EXPECT_EQ(placed::watched(10, [&] {
                      if (p.kind == placed::Kind::unreadable && !placed::asNobody()) return 9;
                      dialog.alerts.clear();
                      if (referencesLoadExtracted(port(), "extractParticlesFromClassAverages", services)) return 1;
                      return dialog.alerts == Strings{std::string("Error reading marker plt file:\nrefs.plt: ") +
                                                      reasons.at(p.kind)}
                                 ? 0
                                 : 2;
                  }),
                  0);
    }
}
