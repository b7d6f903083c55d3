// The modulation search and the result pane's runs on fake ports, without a display: the refusals
// before ostenmar, the stale particle stacks removed just before it starts, its command and head,
// the page dump, the result keys read for the show, a show refused for a missing key; the
// extraction with tolvane or with "Use all" and fenwold, the polishing, and the next page's reset.
#include <gtest/gtest.h>

#include "../common/fake_run.h"
#include "../common/permission_override.h"
#include "../extraction/fake_results_port.h"
#include "pages/picking/modulation_run.h"
#include "store/project_file.h"
#include "shell/globals.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace gl_test;

namespace {

using V = std::vector<std::string>;

// Stands in for the page and the program at once: the port's functions and services.execute append
// to calls, so one vector shows their order relative to each other. The lambdas read the members
// when they run, so a test can change s or written between two runs without setting the port up
// again.
class ModulationRun : public FakeRunTest {
protected:
    void SetUp() override {
        // The project file starts with an old stack in 0280, so that both its removal before a run
        // and its survival of a refused run can be seen.
        startPage(8, "p", ".korvex_project_pick", "0000_SINGLE_PARTICLES_ANALYIS:\n0280_PICK_MODULATION_PARTICLES_ALL: old\n");
        label = "Find Particles";
        s.input = "mics";
        port.settings = [this] { return s; };
        port.clear = [this] { calls.push_back("clear"); };
        port.store = [this](const std::string& run) {
            calls.push_back("store " + run);
            return true;
        };
        port.show = [this](const std::string& input, const std::string& image, const std::string& peaks) {
            calls.push_back("show " + input + " " + image + " " + peaks);
            return true;
        };
        port.button = button();
        services.execute = [this](ProgramLists& l, int) {
            calls.push_back("ostenmar");
            command = l.command;
            answers = l.answers;
            allAtStart = readProjectFile(projectFile, "0280_PICK_MODULATION_PARTICLES_ALL");
            for (const auto& [key, value] : written) writeProjectFile(projectFile, key, value);
            return true;
        };
    }
    bool run() { return modulationSearchRun(port, false, services, "MODULATION"); }

    ModulationSettings s;
    ModulationPagePort port;
    std::string allAtStart;
    V command, answers;
    std::vector<std::pair<std::string, std::string>> written = {{kModulationImageKey, "p_mod_modvar"},
                                                                {kModulationPeaksKey, "p_mod_peaks"}};
};

}  // namespace

TEST_F(ModulationRun, ASearchFromItsChecksToItsShow) {
    ASSERT_TRUE(run());
    // The name under the peaks key gets ".plt" added before the show, while the image name is
    // passed as stored.
    EXPECT_EQ(calls, (V{"clear", "ostenmar", "store findParticles", "show mics p_mod_modvar p_mod_peaks.plt"}));
    EXPECT_EQ(command, (V{"zuno", "ostenmar"}));
    // "mics,1" is the input with its location: the untouched settings ask for the first one.
    EXPECT_EQ(V(answers.begin(), answers.begin() + 5),
              (V{"GUI_MODE", "p" + ostenmarValues().PREFIX_APPENDIX, ".korvex_project_pick", "MODULATION", "mics,1"}));
    EXPECT_EQ(allAtStart, "") << "the stale stack is removed before ostenmar starts";
    EXPECT_EQ(label, "Find Particles");
}

TEST_F(ModulationRun, RefusalsAndAMissingResultKey) {
    s.input.clear();
    EXPECT_FALSE(run());
    // A popup is recorded in calls, an alert in dialog.alerts, which is why the next refusal
    // leaves calls empty. No "clear" stands here, as the check comes before it.
    EXPECT_EQ(calls, (V{"popup\nPlease browse for micrograph file to be processed.\n\n"}));
    s.input = "mics";
    projectFile.clear();
    calls.clear();
    EXPECT_FALSE(run());
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(dialog.alerts.size(), 1u);
    EXPECT_EQ(dialog.alerts[0], "KORVEX project file not found");
    EXPECT_EQ(readProjectFile(".korvex_project_pick", "0280_PICK_MODULATION_PARTICLES_ALL"), "old");

    // ostenmar wrote no peaks: the show is refused with the alert
    projectFile = ".korvex_project_pick";
    // Both runs above were refused before the program started, so no earlier run has left a peaks
    // key that would hide the missing one.
    written.pop_back();
    calls.clear();
    EXPECT_FALSE(run());
    // The run is stored before the show is tried, so a refused show still leaves it stored while
    // the run returns false.
    EXPECT_EQ(calls, (V{"clear", "ostenmar", "store findParticles"}));
    EXPECT_EQ(dialog.alerts.back(), "Modulation peaks (plt) file not found");
}

namespace {

// Carries the extraction and polishing runs on from a finished search. The member all plays two
// parts: it is what the port returns as the stack of all particles, and it tells the fake kelvarn
// which of its two jobs it is doing.
class PickingResults : public ModulationRun {
protected:
    void SetUp() override {
        // Comes first, since the lines below use its port.button and replace its services.execute.
        ModulationRun::SetUp();
        writeProjectFile(projectFile, "0243_PICK_MODULATION_PEAKS", "p_mod_peaks");
        results = fakeResultsPort(modulationColumn(), o, calls);
        results.takeAllParticles = [this] {
            all = readProjectFile(projectFile, "0280_PICK_MODULATION_PARTICLES_ALL");
            calls.push_back("take " + all);
            return !all.empty();
        };
        results.allParticles = [this] { return all; };
        results.goodParticles = [] { return std::string(); };
        results.button = port.button;
        // each program leaves its stack and key
        services.execute = [this](ProgramLists& l, int) {
            const std::string program = l.command.back();
            calls.push_back(program);
            answers = l.answers;
            if (program == "fenwold") return false;
            // kelvarn serves both runs: with all empty it is the extraction, writing p_all under
            // 0280; with all filled it is the polishing, writing p_final under 0282. A test that
            // extracts a second time must clear all first.
            const std::string stack = program == "tolvane" ? "p_good" : all.empty() ? "p_all" : "p_final";
            writePair(stack);
            const char* key = program == "tolvane" ? "0281_PICK_MODULATION_PARTICLES_GOOD"
                              : all.empty()       ? "0280_PICK_MODULATION_PARTICLES_ALL"
                                                  : "0282_PICK_MODULATION_PARTICLES_FINAL";
            writeProjectFile(projectFile, key, stack);
            return true;
        };
        writeProjectFile(projectFile, "0280_PICK_MODULATION_PARTICLES_ALL", "");
    }
    PickingResultsPort results;
    ExtractionOptions o;
    std::string all;
};

}  // namespace

TEST_F(PickingResults, ExtractionWithTolvaneOrUseAllThenPolishing) {
    ASSERT_TRUE(pickingExtractionRun(results, false, services));
    EXPECT_EQ(calls, (V{"clear", "kelvarn", "store extractParticles", "take p_all", "tolvane", "show extraction"}));
    EXPECT_NE(std::find(answers.begin(), answers.end(), "p_all"), answers.end()) << "tolvane selects from all";
    // Bit 9 stands for the page after the 8 given to startPage. The test resets it before the next
    // run, so that each run has to set it anew.
    EXPECT_TRUE(resetInputFileName.test(9));

    // "Use all": every particle is good; fenwold's failure still shows the particles
    resetInputFileName.reset();
    all.clear();
    writeProjectFile(projectFile, "0280_PICK_MODULATION_PARTICLES_ALL", "");
    o.useAll = true;
    calls.clear();
    ASSERT_TRUE(pickingExtractionRun(results, false, services));
    EXPECT_EQ(calls, (V{"clear", "kelvarn", "store extractParticles", "take p_all", "fenwold", "show extraction"}));
    // tolvane, which writes this key on the other path, did not run: the extraction itself names
    // the whole stack as the good one and as the last one picked.
    EXPECT_EQ(readProjectFile(projectFile, "0281_PICK_MODULATION_PARTICLES_GOOD"), "p_all");
    EXPECT_EQ(readProjectFile(projectFile, "0294_LAST_PARTICLES_PICKED"), "p_all");
    EXPECT_TRUE(resetInputFileName.test(9));

    resetInputFileName.reset();
    calls.clear();
    // all still holds p_all from the extraction, so the fake kelvarn takes its polishing branch.
    // The pair (2.0, 4.0) is typed as "2,4" after RANGE_OF_IMAGES.
    ASSERT_TRUE(pickingPolishingRun(results, std::make_pair(2.0, 4.0), false, services));
    EXPECT_EQ(calls, (V{"clear", "kelvarn", "store removeParticles", "show p_all p_final"}));
    EXPECT_EQ(V(answers.end() - 4, answers.end()), (V{"p_all", "RANGE_OF_IMAGES", "2,4", "*"}));
    EXPECT_TRUE(resetInputFileName.test(9));
    EXPECT_EQ(label, "Find Particles");
}

TEST_F(PickingResults, NoPeaksNoRunAndAMissingFinalStackNoReset) {
    writeProjectFile(projectFile, "0243_PICK_MODULATION_PEAKS", "");
    EXPECT_FALSE(pickingExtractionRun(results, false, services));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(dialog.alerts.back(), modulationColumn().peaksMissing);

    writeProjectFile(projectFile, "0281_PICK_MODULATION_PARTICLES_GOOD", "p_good");
    writePair("p_good");
    all = "p_all";   // the polishing's kelvarn names p_final, which it leaves without its data file
    services.execute = [this](ProgramLists&, int) {
        calls.push_back("kelvarn");
        writeProjectFile(projectFile, "0282_PICK_MODULATION_PARTICLES_FINAL", "p_final");
        spit(dir / "p_final.hed", std::string(1024, '\0'));
        return true;
    };
    // The run is stored before the final stack is looked for, so the failure shows as a false
    // return, an alert and bit 9 left unset.
    EXPECT_FALSE(pickingPolishingRun(results, std::nullopt, false, services));
    EXPECT_EQ(calls, (V{"clear", "kelvarn", "store removeParticles"}));
    EXPECT_EQ(dialog.alerts.back(), "File with final particles not found.");
    EXPECT_FALSE(resetInputFileName.test(9));
}

TEST_F(PickingResults, UseAllWhoseGoodKeysCannotBeWrittenFailsThePress) {
    // The project folder turns read-only once the stack of all particles is taken: the good keys
    // cannot be written, and the press must not go on to fenwold and the show as if they were.
    permission_test::WithoutPermissionOverride noOverride;
    o.useAll = true;
    // kelvarn and the store have run by now, while the folder could still be written; the good
    // keys come after the change.
    results.takeAllParticles = [this] {
        all = "p_all";
        calls.push_back("take");
        ::chmod(dir.c_str(), 0555);
        return true;
    };
    // Kept in a variable so that the folder is writable again before a check can end the test; a
    // read-only folder could not be emptied afterwards.
    const bool ran = pickingExtractionRun(results, false, services);
    ::chmod(dir.c_str(), 0755);
    EXPECT_FALSE(ran);
    EXPECT_EQ(calls, (V{"clear", "kelvarn", "store extractParticles", "take"}));
    ASSERT_FALSE(dialog.alerts.empty());
    EXPECT_EQ(dialog.alerts.back(), "\n**ERROR: Cannot update project file " + projectFile + "\n\n");
    EXPECT_EQ(readProjectFile(projectFile, "0281_PICK_MODULATION_PARTICLES_GOOD"), "");
    EXPECT_FALSE(resetInputFileName.test(9));
}
