// The interactive-picking page's runs on fake ports, without a display. The cut: the refusals
// before kelvarn, the shown picks written before it reads them, the picks past the micrograph's
// locations left out of the file it reads, its answers, the page dump and the result key read for
// the show. The final extraction: the refusals of "Extract good" (no cut, no gallery, no marks),
// the marked list it reads, "Use all", and a failed run eroding the page's keys.
#include <gtest/gtest.h>

#include "../common/fake_run.h"
#include "pages/picking/interactive_run.h"
#include "pages/picking/pirellon_struct.h"
#include "store/project_file.h"
#include "shell/globals.h"

#include <optional>
#include <string>
#include <vector>

using namespace gl_test;

namespace {

using V = std::vector<std::string>;

class InteractiveRuns : public FakeRunTest {
protected:
    void SetUp() override {
        startPage(9, "p", ".korvex_project_pick", "0000_SINGLE_PARTICLES_ANALYIS:\n");
        prefix = "p" + pirellonValues().PREFIX_APPENDIX;
        picks = interactivePicksFile("p", pirellonValues());
        marked = interactiveMarkedListFile("p", pirellonValues());
        label = "Run";
        writePair("mics");
        cut.input = "mics";
        cut.box = 64.7;
        cut.locations = [this] { return locations; };
        cut.writePicks = [this] { calls.push_back("picks"); };
        cut.clear = [this] { calls.push_back("clear"); };
        cut.store = [this](const std::string& run) {
            calls.push_back("store " + run);
            return true;
        };
        cut.show = [this](const std::string& name) {
            calls.push_back("show " + name);
            return true;
        };
        cut.button = button();
        final.marks = [this] { return marks; };
        final.store = cut.store;
        final.show = cut.show;
        final.button = button();
        services.execute = [this](ProgramLists& l, int jobId) {
            calls.push_back(l.command.back() + (jobId == 0 ? "" : " in a job"));
            command = l.command;
            answers = l.answers;
            for (const auto& [key, value] : written) writeProjectFile(projectFile, key, value);
            return ok;
        };
        services.jobHeader = [](int) { return 7; };   // a Spawn mode: kelvarn still runs at once
    }
    V tail(std::size_t head = 3) const { return answers.size() < head ? V{} : V(answers.begin() + head, answers.end()); }

    InteractiveCutPort cut;
    InteractiveFinalPort final;
    std::optional<long long> locations = 2;
    CutGalleryMarks marks;
    bool ok = true;
    std::string prefix, picks, marked;
    V command, answers;
    std::vector<std::pair<std::string, std::string>> written = {{kInteractiveAllKey, "p_cut"}};
};

}  // namespace

TEST_F(InteractiveRuns, ACutFromItsChecksToItsShowAndItsReplay) {
    writePair("p_cut");
    spit(dir / picks, "10 20 1\n30 40 2\n");
    ASSERT_TRUE(interactiveCutRun(cut, false, services));
    EXPECT_EQ(calls, (V{"picks", "clear", "picks", "kelvarn", "store extractParticlesRun", "show p_cut"}));
    EXPECT_EQ(command, (V{"zuno", "kelvarn"}));
    ASSERT_GE(answers.size(), 3u);
    EXPECT_EQ(V(answers.begin(), answers.begin() + 3), (V{"GUI_MODE", prefix, ".korvex_project_pick"}));
    EXPECT_EQ(tail(), interactiveCutAnswers("mics", picks, 64.7));
    EXPECT_TRUE(dialog.alerts.empty());
    EXPECT_EQ(label, "Run");

    // A replay shows what the key names, without kelvarn and without writing picks.
    calls.clear();
    ASSERT_TRUE(interactiveCutRun(cut, true, services));
    EXPECT_EQ(calls, (V{"clear", "show p_cut"}));
}

TEST_F(InteractiveRuns, PicksPastTheLocationsAreLeftOutOfTheFileTheCutReads) {
    writePair("p_cut");
    spit(dir / picks, "10 20 1\n30 40 3\n50 60 4\n");
    ASSERT_TRUE(interactiveCutRun(cut, false, services));
    const std::string inRange = picks.substr(0, picks.size() - 4) + "_in_range.plt";
    EXPECT_EQ(tail(), interactiveCutAnswers("mics", inRange, 64.7));
    EXPECT_EQ(slurp(dir / inRange), "10 20 1\n");
    EXPECT_EQ(slurp(dir / picks), "10 20 1\n30 40 3\n50 60 4\n") << "the picks themselves stay";
    ASSERT_EQ(dialog.alerts.size(), 1u);
    EXPECT_NE(dialog.alerts[0].find("holds 2 picks on locations past the 2 of the micrographs mics"), std::string::npos)
        << dialog.alerts[0];

    // A header that cannot be read: the picks file as it is.
    locations.reset();
    ASSERT_TRUE(interactiveCutRun(cut, false, services));
    EXPECT_EQ(tail(), interactiveCutAnswers("mics", picks, 64.7));
}

TEST_F(InteractiveRuns, TheCutsRefusalsAndAMissingStack) {
    cut.input = "";
    EXPECT_FALSE(interactiveCutRun(cut, false, services));
    EXPECT_EQ(calls, (V{"popup\nPlease browse for micrograph file to be processed.\n\n"}));
    cut.input = "gone";
    calls.clear();
    EXPECT_FALSE(interactiveCutRun(cut, false, services));
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(dialog.alerts.size(), 1u);
    EXPECT_EQ(dialog.alerts[0], "\nMicrograph gone\nfile does not exist.\n\n");
    // kelvarn left no stack: stored, the show refused with the alert.
    cut.input = "mics";
    EXPECT_FALSE(interactiveCutRun(cut, false, services));
    EXPECT_EQ(calls, (V{"picks", "clear", "picks", "kelvarn", "store extractParticlesRun"}));
    ASSERT_EQ(dialog.alerts.size(), 2u);
    EXPECT_EQ(dialog.alerts[1], "Error opening particles file p_cut");
    EXPECT_EQ(label, "Run");
}

TEST_F(InteractiveRuns, TheFinalExtractionsRefusalsAndItsMarkedList) {
    // No cut stack.
    EXPECT_FALSE(interactiveFinalRun(final, false, services));
    ASSERT_EQ(dialog.alerts.size(), 1u);
    EXPECT_EQ(dialog.alerts[0], "Error opening interactive picked particles file: ");
    writeProjectFile(projectFile, kInteractiveAllKey, "p_cut");
    writePair("p_cut");
    // The cut's tab empty: refused without a word; a tab without its gallery; no marks.
    EXPECT_FALSE(interactiveFinalRun(final, false, services));
    EXPECT_EQ(dialog.alerts.size(), 1u);
    marks.tabEmpty = false;
    EXPECT_FALSE(interactiveFinalRun(final, false, services));
    ASSERT_EQ(dialog.alerts.size(), 2u);
    EXPECT_EQ(dialog.alerts[1], "INTERNAL ERROR: Gallery not accessible.\n");
    marks.gallery = true;
    EXPECT_FALSE(interactiveFinalRun(final, false, services));
    ASSERT_EQ(dialog.alerts.size(), 3u);
    EXPECT_EQ(dialog.alerts[2], "No particles selected for extraction.\n");
    EXPECT_TRUE(calls.empty());

    // Marks kept ("Mark good particles"): the sorted list kelvarn reads, then the final stack.
    marks.marked = {5, 2, 5};
    final.markBad = false;
    written = {{kInteractiveFinalKey, "p_final"}};
    writePair("p_final");
    ASSERT_TRUE(interactiveFinalRun(final, false, services));
    EXPECT_EQ(calls, (V{"kelvarn", "store extractFinalParticlesRun", "show p_final"}));
    EXPECT_EQ(tail(), interactiveFinalAnswers("p_cut", FinalChoice::ExtractGood, false, marked));
    EXPECT_EQ(slurp(dir / marked), "2\n5\n");

    // "Use all" needs no gallery.
    marks = {};
    final.choice = FinalChoice::UseAll;
    calls.clear();
    ASSERT_TRUE(interactiveFinalRun(final, false, services));
    EXPECT_EQ(calls, (V{"kelvarn", "store useAllFinalParticlesRun", "show p_final"}));
    EXPECT_EQ(tail(), interactiveFinalAnswers("p_cut", FinalChoice::UseAll, true, marked));
}

TEST_F(InteractiveRuns, AFailedFinalExtractionErodesThePagesKeys) {
    writeProjectFile(projectFile, kInteractiveAllKey, "p_cut");
    writePair("p_cut");
    spit(dir / projectFile, slurp(dir / projectFile) + "PAGE_09_001_boxSizeBox: 64\n");
    final.choice = FinalChoice::UseAll;
    ok = false;
    written.clear();
    EXPECT_FALSE(interactiveFinalRun(final, false, services));
    EXPECT_EQ(calls, (V{"kelvarn"}));
    EXPECT_EQ(slurp(dir / projectFile).find("PAGE_09_"), std::string::npos) << "the page's keys go with the failed run";
    EXPECT_NE(readProjectFile(projectFile, kInteractiveAllKey), "") << "the cut stays";
    EXPECT_EQ(label, "Run");
}
