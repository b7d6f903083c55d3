// The correlation page's resize and filter runs on a fake port, without a display: the refusals
// before trammelon, its command and answers after the head, the page dump, the result keys read for
// the shows, a show refused for a missing file, the resized files of an earlier run removed just
// before an unresized filter starts, and the search with the final files and lorvane's rescaling.
#include <gtest/gtest.h>

#include "../common/fake_run.h"
#include "../extraction/fake_results_port.h"
#include "pages/corrpick/corrpick_run.h"
#include "store/project_file.h"
#include "shell/globals.h"

#include <string>
#include <vector>

using namespace gl_test;

namespace {

using V = std::vector<std::string>;

// The callbacks of the port and the fake program append to one list, `calls`, so a test can
// compare the order of page updates and program starts in a single expectation.
class CorrelationRun : public FakeRunTest {
protected:
    void SetUp() override {
        startPage(12, "p", ".korvex_project_corr", "0000_SINGLE_PARTICLES_ANALYIS:\n");
        label = "Resize";
        writePair("mics");
        writePair("refs");
        port.settings.summing = 3;
        port.settings.cutOff = 0.5;
        port.micrographs = "mics";
        port.references = "refs";
        // The two flags become words in the log, so "clear keep empty" tells a search's clearing
        // from the plain "clear" of the resize and filter runs.
        port.clear = [this](bool keepFiltered, bool emptyInput) {
            calls.push_back(std::string("clear") + (keepFiltered ? " keep" : "") + (emptyInput ? " empty" : ""));
        };
        port.inputLabel = [this](const std::string& l) { calls.push_back("label " + l); };
        // This callback and the show callbacks below report success, so a run that returns false
        // in a test was refused by the run's own checks and not by the port.
        port.store = [this](const std::string& run) {
            calls.push_back("store " + run);
            return true;
        };
        port.showResized = [this](const std::string& name) {
            calls.push_back("resized " + name);
            return true;
        };
        port.offerFiltered = [this] { calls.push_back("offer"); };
        port.showFiltered = [this](const std::string& name) {
            calls.push_back("filtered " + name);
            return true;
        };
        port.showSearch = [this](const SearchDisplayPlan& plan, const std::string& ccf, const std::string& filtered) {
            calls.push_back("search " + plan.firstTab + " " + plan.micrographs + " " + plan.peaks + " " + ccf + " " +
                            filtered);
            return true;
        };
        port.button = button();
        // Stands in for starting a program: it logs the last word of the command, keeps the
        // answers, and then writes the result keys that the program would leave behind.
        services.execute = [this](ProgramLists& l, int) {
            calls.push_back(l.command.back());
            runs.push_back(l.answers);
            command = l.command;
            answers = l.answers;
            // Has to be read before the loop below, which may write the same key again. Only so
            // does it show what the run left in the project file at the moment trammelon started.
            resizedAtStart = readProjectFile(projectFile, kResizedMicrographKey);
            for (const auto& [key, value] : written) writeProjectFile(projectFile, key, value);
            return true;
        };
    }

    CorrelationPagePort port;
    V command, answers;
    // Keeps the answers of each program start in order, while `answers` holds only the latest; a
    // search followed by lorvane needs both lists.
    std::vector<V> runs;
    std::string resizedAtStart;
    // Written again at every program start until a test replaces it, so results carry over from
    // one run to the next within a test.
    std::vector<std::pair<std::string, std::string>> written;
    // Built from the current defaults instead of a fixed text, so the expectations follow the
    // appendix in use.
    std::string head() const { return "p" + trammelonValues().PREFIX_APPENDIX; }
};

}  // namespace

TEST_F(CorrelationRun, ResizeFromItsChecksToItsShow) {
    // Only the micrograph's pair is created. The reference named in the next line has no file, and
    // the resize must still succeed, since only the micrograph is shown.
    writePair("p_small_mic");
    written = {{kResizedMicrographKey, "p_small_mic"}, {kResizedReferenceKey, "p_small_ref"}};
    ASSERT_TRUE(correlationResizeRun(port, false, services));
    EXPECT_EQ(calls, (V{"clear", "trammelon", "store resizeMicrographs", "label Resized micrograph",
                        "resized p_small_mic"}));
    EXPECT_EQ(command, (V{"zuno", "trammelon"}));
    // The first three rows are the head (mode, run prefix, project file); the rest are the resize
    // rows. The second YES is there because the cut-off of 0.5 asks for a filter as well.
    EXPECT_EQ(answers, (V{"GUI_MODE", head(), ".korvex_project_corr", "YES", "YES", "RESIZE", "mics", "refs", "3",
                          "NO", "*"}));
    // The button must carry its own label again once the run is over.
    EXPECT_EQ(label, "Resize");

    // The refusals: no references named (the pop-up), no project; a resize that left no file.
    calls.clear();
    port.references = "";
    EXPECT_FALSE(correlationResizeRun(port, false, services));
    // The pop-up is the only entry: the check comes before the page is cleared and before any
    // program starts.
    EXPECT_EQ(calls, (V{"popup\nPlease browse for references file to be processed.\n\n"}));
    port.references = "refs";
    // An empty name stands for no open project. This refusal goes to the alerts and not to the
    // pop-up, so `calls` stays empty.
    projectFile.clear();
    calls.clear();
    EXPECT_FALSE(correlationResizeRun(port, false, services));
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(dialog.alerts.size(), 1u);
    EXPECT_EQ(dialog.alerts[0], "KORVEX project file not found");
    projectFile = ".korvex_project_corr";
    written = {{kResizedMicrographKey, "gone"}};
    // Here trammelon does run; the refusal comes after it, because the key it wrote names a file
    // that does not exist.
    EXPECT_FALSE(correlationResizeRun(port, false, services));
    EXPECT_EQ(dialog.alerts.back(), "Error opening KORVEX file: gone");
}

TEST_F(CorrelationRun, FilterOnResizedOrOnInputFiles) {
    label = "Filter";
    writePair("p_small_mic");
    writePair("p_small_ref");
    writePair("p_low_mic");
    // Resizing on: the resized files of the keys, read in one pass; missing ones are refused.
    writeProjectFile(projectFile, kResizedMicrographKey, "p_small_mic");
    EXPECT_FALSE(correlationFilterRun(port, false, services));
    ASSERT_EQ(dialog.alerts.size(), 1u);
    // The references key is not set yet, so the message ends after its blank with no name.
    EXPECT_EQ(dialog.alerts[0], "Error opening resized references file ");
    EXPECT_TRUE(calls.empty());
    writeProjectFile(projectFile, kResizedReferenceKey, "p_small_ref");
    written = {{kFilteredMicrographKey, "p_low_mic"}};
    ASSERT_TRUE(correlationFilterRun(port, false, services));
    EXPECT_EQ(calls, (V{"label Resized micrograph", "clear", "trammelon", "store filterMicrographs", "offer",
                        "filtered p_low_mic"}));
    // The filter gets the resized files as its input, although the first row still answers YES to
    // resizing.
    EXPECT_EQ(answers, (V{"GUI_MODE", head(), ".korvex_project_corr", "YES", "YES", "LOWPASS", "p_small_mic",
                          "p_small_ref", "0.5", "NO", "*"}));
    EXPECT_EQ(resizedAtStart, "p_small_mic");

    // Without resizing: the input files, the resized keys gone before trammelon starts.
    port.settings.resize = false;
    calls.clear();
    // `written` still holds the filtered file of the run before, so this run ends in the same
    // show.
    ASSERT_TRUE(correlationFilterRun(port, false, services));
    EXPECT_EQ(calls, (V{"label Input micrograph", "clear", "trammelon", "store filterMicrographs", "offer",
                        "filtered p_low_mic"}));
    EXPECT_EQ(answers[5], "LOWPASS");
    EXPECT_EQ(answers[6], "mics");
    EXPECT_EQ(resizedAtStart, "");
    EXPECT_EQ(readProjectFile(projectFile, kResizedReferenceKey), "");

    // A filter that left no file: the tab offered, the show refused with the alert.
    written = {{kFilteredMicrographKey, "none"}};
    EXPECT_FALSE(correlationFilterRun(port, false, services));
    EXPECT_EQ(dialog.alerts.back(), "Error opening filtered micrograph file: none");
}

TEST_F(CorrelationRun, SearchOnTheFinalFilesThenLorvaneOrRunAllOnTheInputs) {
    label = "Find particles";
    writePair("p_low_mic");
    writePair("p_low_ref");
    // The names in the final keys differ from the inputs "mics" and "refs", so the answers below
    // prove which pair the search reads.
    writeProjectFileEntries(projectFile, {{kFinalMicrographKey, "p_low_mic"}, {kFinalReferenceKey, "p_low_ref"}}, "");
    port.settings.box = 60;
    port.settings.peakDistance = 30;
    port.settings.edgeDistance = 30;
    // The project key holds the name without its ending while the file on disk has it; the run
    // must add the ending before it hands the name on.
    const std::string peaks = head() + trammelonValues().PLT_PEAKS_SUFFIX;
    spit(dir / (peaks + ".plt"), "1 2 1\n");
    written = {{kCorrelationImageKey, "p_ccf"}, {kFinalPeaksKey, peaks}, {kResizedMicrographKey, "p_small_mic"},
               {kFilteredMicrographKey, "p_low_mic"}};
    ASSERT_TRUE(correlationSearchRun(port, false, false, services));
    const std::string uncoarse = uncoarsePeaksFile(head(), trammelonValues());
    // lorvane runs before the page is stored. The show still gets trammelon's own peaks, because
    // they fit the resized micrograph on display, while the rescaled file goes to the project key
    // checked below.
    EXPECT_EQ(calls, (V{"clear keep empty", "trammelon", "lorvane", "store findParticles",
                        "search Resized micrograph p_small_mic " + peaks + ".plt p_ccf p_low_mic"}));
    ASSERT_EQ(runs.size(), 2u);
    // Skips the three head rows and compares the five after them. The ",1" comes from the
    // untouched default settings, which pick the first location.
    EXPECT_EQ(V(runs[0].begin() + 3, runs[0].begin() + 8), (V{"YES", "YES", "CCF_MATCHING", "p_low_mic,1", "p_low_ref"}));
    // lorvane gets no head rows, so its whole list is compared. The 3 is the summing parameter
    // that scales the coordinates back.
    EXPECT_EQ(runs[1], (V{"COORDINATES_ONLY", "UNCOARSE", peaks + ".plt", uncoarse, "3", "*"}));
    // The fake program never writes this name, so it can only have come from the run itself.
    EXPECT_EQ(readProjectFile(projectFile, kCorrelationPeaksKey), uncoarse);

    // Run All: the inputs become the final files before trammelon, the resized ones go; no lorvane.
    calls.clear();
    // Without this, runs[0] below would still be the search before and not Run All.
    runs.clear();
    label = "Run All";
    ASSERT_TRUE(correlationSearchRun(port, true, false, services));
    EXPECT_EQ(calls, (V{"clear keep empty", "trammelon", "store runAll",
                        "search Resized micrograph p_small_mic " + peaks + ".plt p_ccf p_low_mic"}));
    // Three head rows and then YES, YES and the operation put the micrograph's name at index 6.
    EXPECT_EQ(runs[0][6], "mics,1");
    // The search before had left p_small_mic under this key, so the empty text proves that the run
    // removed it ahead of trammelon.
    EXPECT_EQ(resizedAtStart, "");
    EXPECT_EQ(readProjectFile(projectFile, kFinalMicrographKey), "mics");
    EXPECT_EQ(readProjectFile(projectFile, kFinalReferenceKey), "refs");

    // A search that left no correlation image: the show refused with the alert.
    written = {{kCorrelationImageKey, ""}};
    // Clears the p_ccf of the runs before, which would otherwise count as a result.
    writeProjectFile(projectFile, kCorrelationImageKey, "");
    EXPECT_FALSE(correlationSearchRun(port, true, false, services));
    EXPECT_EQ(dialog.alerts.back(), "Correlation image file not found");
}

namespace {

// Adds the port of the results side to the fixture, for the extraction and polishing that start
// from the peaks of a finished search.
class CorrelationResults : public CorrelationRun {
protected:
    void SetUp() override {
        // Must come first: it starts the project whose file is written to below.
        CorrelationRun::SetUp();
        label = "Extract Particles";
        writeProjectFile(projectFile, "0247_PICK_CORRELATION_PEAKS", "p_uncoarse.plt");
        results = fakeResultsPort(correlationColumn(), o, calls);
        results.takeAllParticles = [this] {
            calls.push_back("take");
            return true;
        };
        results.allParticles = [] { return std::string("p_all"); };
        results.button = button();
    }
    PickingResultsPort results;
    ExtractionOptions o;
};

}  // namespace

TEST_F(CorrelationResults, ExtractionWithTolvaneOrUseAllThenPolishing) {
    // The key of the cut-out stack is written at each program start, as kelvarn would leave it.
    written = {{"0285_PICK_CORRELATION_PARTICLES_ALL", "p_all"}};
    ASSERT_TRUE(correlationExtractionRun(results, false, services));
    EXPECT_EQ(calls, (V{"clear", "kelvarn", "store extractParticles", "take", "tolvane", "show extraction"}));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(V(runs[0].begin() + 3, runs[0].end()),
              (V{"CUT_IMAGES", "CORRELATION_PICKING", "mics", "p_uncoarse.plt", "40,40", "*"}));
    EXPECT_EQ(runs[1][3], "PARTICLES_CORRELATION");
    EXPECT_EQ(runs[1][4], "p_all");
    // Counted from the end, where the star is last and the selected peaks file stands just before
    // it, so the rows in between do not matter to this check.
    EXPECT_EQ(runs[1][runs[1].size() - 2], head() + trammelonValues().PLT_PEAKS_SELECTED_SUFFIX + ".plt");

    // "Use all": every particle good, no tolvane.
    o.useAll = true;
    // The port was built from `o` in SetUp and is not built again; the changed option must still
    // reach the run.
    calls.clear();
    ASSERT_TRUE(correlationExtractionRun(results, false, services));
    EXPECT_EQ(calls, (V{"clear", "kelvarn", "store extractParticles", "take", "show extraction"}));
    // With no selection made, the stack of all particles is entered both as the good one and as
    // the last one picked.
    EXPECT_EQ(readProjectFile(projectFile, "0286_PICK_CORRELATION_PARTICLES_GOOD"), "p_all");
    EXPECT_EQ(readProjectFile(projectFile, "0294_LAST_PARTICLES_PICKED"), "p_all");

    // The polishing of a range; then a polishing that left no final stack.
    writePair("p_all");
    writePair("p_final");
    written = {{"0287_PICK_CORRELATION_PARTICLES_FINAL", "p_final"}};
    calls.clear();
    runs.clear();
    // The range arrives as doubles and must be typed without decimals, as "2,5".
    ASSERT_TRUE(correlationPolishingRun(results, std::pair{2.0, 5.0}, false, services));
    EXPECT_EQ(calls, (V{"clear", "kelvarn", "store removeParticles", "show p_all p_final"}));
    EXPECT_EQ(V(runs[0].begin() + 3, runs[0].end()),
              (V{"EXTRACT_IMAGES", "CORRELATION_PICKING", "p_all", "RANGE_OF_IMAGES", "2,5", "*"}));
    written = {{"0287_PICK_CORRELATION_PARTICLES_FINAL", "none"}};
    // Without a range kelvarn still runs; the refusal comes afterwards, when the file named by the
    // final key is not found.
    EXPECT_FALSE(correlationPolishingRun(results, std::nullopt, false, services));
    EXPECT_EQ(dialog.alerts.back(), "File with final particles not found.");

    // No peaks of a search: refused before kelvarn.
    writeProjectFile(projectFile, "0247_PICK_CORRELATION_PEAKS", "");
    calls.clear();
    // `useAll` is still set here, so the missing peaks stop the extraction in that mode too,
    // before the page is cleared.
    EXPECT_FALSE(correlationExtractionRun(results, false, services));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(dialog.alerts.back(), "Correlation peaks (PLT) file not found");
}
