// The wizard's FSC page's run on a fake port, without a display: the refusals before ostrevan (no
// input, missing header values, an unreadable header), its command and answers with the input's
// symmetry code, the page dump, the result keys read for the show of either way, and the shows
// refused for missing results or a gallery that could not read its stack.
#include <gtest/gtest.h>

#include "../common/fake_run.h"
#include "pages/fsc/wizard_run.h"
#include "store/project_file.h"
#include "shell/globals.h"

#include <optional>
#include <string>
#include <vector>

using namespace gl_test;

namespace {

using V = std::vector<std::string>;

// Runs wizardFscRun without a window: the port and the services are lambdas that leave one string
// per step in calls, so a test can compare the whole order of a run. SetUp builds a state in which
// the run succeeds; a test then changes a value or a flag and runs again. The fake execute puts
// the entries of written into the project file, and the run takes the names it shows from there.
// calls grows from run to run until a test clears it.
class WizardFscRun : public FakeRunTest {
protected:
    void SetUp() override {
        startPage(22, "p", ".korvex_project_fsc", "0000_SINGLE_PARTICLES_ANALYIS:\n");
        label = "Run";
        port.values.classAverages = "avg";
        port.values.subVolumes = "subs";
        port.values.number = 3;
        port.input = "avg";
        // Reads the flag at the time of the call, so a test can change complete after SetUp; the
        // same holds for code and galleriesRead.
        port.headerValuesComplete = [this] {
            calls.push_back("header");
            return complete;
        };
        port.symmetryCode = [this] { return code; };
        port.clear = [this] { calls.push_back("clear"); };
        port.store = [this](const std::string& run) {
            calls.push_back("store " + run);
            return true;
        };
        // The enumerator's value is the index into what, so the three names must stay in the
        // enumerators' order, and a further enumerator needs a name here.
        port.setOutput = [this](WizardFscOutput f, const std::string& name) {
            const char* what[] = {"volumes", "repro", "plt"};
            calls.push_back(std::string("out ") + what[static_cast<int>(f)] + " " + name);
        };
        port.galleryTabs = [this](bool shown) { calls.push_back(shown ? "tabs shown" : "tabs parked"); };
        port.showGalleries = [this](const std::string& a, const std::string& b) {
            calls.push_back("galleries " + a + " " + b);
            return galleriesRead;
        };
        port.showCurves = [this](const std::string& plt) {
            calls.push_back("curves " + plt);
            return true;
        };
        port.button = button();
        services.execute = [this](ProgramLists& l, int) {
            calls.push_back(l.command.back());
            command = l.command;
            answers = l.answers;
            // Keys are written only when the program is run, so a replay finds those that an
            // earlier run in the same test left.
            for (const auto& [key, value] : written) writeProjectFile(projectFile, key, value);
            return true;
        };
        for (const char* pair : {"avg", "p_vol", "p_rep"}) writePair(pair);
        spit(dir / "p_fsc.plt", "");
    }
    bool run(bool loadOnly = false) { return wizardFscRun(port, loadOnly, services); }
    // Drops the three answers of the work-flow head; with fewer than three it gives an empty list
    // instead of a range that starts past the end.
    V tail() const { return answers.size() < 3 ? V{} : V(answers.begin() + 3, answers.end()); }

    WizardFscPort port;
    bool complete = true, galleriesRead = true;
    // An empty optional stands for a header that could not be read; 0 is a valid code.
    std::optional<long long> code = 5;
    V command, answers;
    // ShowsRefusedForMissingResults changes these entries by index, so their order matters. The
    // PLT name has no extension: p_fsc is shown as p_fsc.plt.
    std::vector<std::pair<std::string, std::string>> written = {
        {kFscVolumesKey, "p_vol"}, {kFscReprojectionsKey, "p_rep"}, {kFscPltKey, "p_fsc"}};
};

}  // namespace

TEST_F(WizardFscRun, EitherWayFromItsChecksToItsShow) {
    ASSERT_TRUE(run());
    EXPECT_EQ(calls, (V{"header", "clear", "ostrevan", "store run3DReconstructionAndFSC", "out volumes p_vol",
                        "out repro p_rep", "out plt p_fsc.plt", "tabs shown", "galleries avg p_rep", "curves p_fsc.plt"}));
    EXPECT_EQ(command, (V{"zuno", "ostrevan"}));
    ASSERT_GE(answers.size(), 3u);
    EXPECT_EQ(V(answers.begin(), answers.begin() + 3), (V{"GUI_MODE", "p", ".korvex_project_fsc"}));
    // The expected answers come from the same function the page uses, so this checks that the
    // values, the way and the symmetry code reach it, not the wording of the answers.
    EXPECT_EQ(tail(), wizardFscAnswers(port.values, true, 5));
    EXPECT_EQ(label, "Run");

    // FSC only: the sub-volumes' curves, the galleries' tabs parked.
    port.reconstruction = false;
    port.input = "subs";
    code = 0;
    calls.clear();
    ASSERT_TRUE(run());
    // The fake still writes all three keys, yet only the PLT file is put out in this way.
    EXPECT_EQ(calls, (V{"header", "clear", "ostrevan", "store runFSCOnly", "out plt p_fsc.plt", "tabs parked",
                        "curves p_fsc.plt"}));
    EXPECT_EQ(tail(), wizardFscAnswers(port.values, false, 0));

    // A replay shows what the keys name, without ostrevan.
    port.reconstruction = true;
    port.input = "avg";
    calls.clear();
    ASSERT_TRUE(run(true));
    EXPECT_EQ(calls, (V{"header", "clear", "out volumes p_vol", "out repro p_rep", "out plt p_fsc.plt", "tabs shown",
                        "galleries avg p_rep", "curves p_fsc.plt"}));
}

TEST_F(WizardFscRun, RefusalsBeforeOstrevan) {
    port.input = "";
    EXPECT_FALSE(run());
    EXPECT_EQ(calls, (V{"popup\nPlease browse for input (best) class averages file.\n\n"}));
    port.reconstruction = false;
    calls.clear();
    // The input is still empty; only the way has changed, and with it the file the popup asks for.
    EXPECT_FALSE(run());
    EXPECT_EQ(calls, (V{"popup\nPlease browse for input 3D sub-volumes file.\n\n"}));
    // The header window asked for the values: refused without a word more.
    port.input = "subs";
    complete = false;
    calls.clear();
    EXPECT_FALSE(run());
    // Neither clear nor ostrevan follows, so the page's former results stay when the header check
    // refuses.
    EXPECT_EQ(calls, (V{"header"}));
    EXPECT_TRUE(dialog.alerts.empty());
    // A header that cannot be read.
    complete = true;
    code.reset();
    EXPECT_FALSE(run());
    ASSERT_EQ(dialog.alerts.size(), 1u);
    EXPECT_EQ(dialog.alerts[0], "Error reading KORVEX header file: subs");
    EXPECT_EQ(label, "Run");
}

TEST_F(WizardFscRun, ShowsRefusedForMissingResults) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* alert;
    };
    const std::vector<Case> cases = {
        {"no sub-volumes", [this] { written[0].second = "gone"; }, "Error opening output file with 3D sub-volumes: KORVEX image file does not exist (gone.hed, gone.img)"},
        {"no re-projections", [this] { written[1].second = "gone"; },
         "Error opening output file with reprojections of the 3D sub-volumes: KORVEX image file does not exist "
         "(gone.hed, gone.img)"},
        {"no curves", [this] { written[2].second = "gone"; }, "Error opening PLT file with the output FSC curves: gone.plt: missing"},
        {"no class averages", [this] { port.values.classAverages = "lost"; }, "Error opening KORVEX file: lost"},
    };
    // Each case spoils one thing in a state that otherwise succeeds, and exactly one alert must
    // follow. With written[1] set to gone, the run looks for gone.hed and gone.img.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A spoil changes either written or port.values, so both are kept and put back; otherwise
        // the next case would meet the earlier fault first. In the last case port.input stays avg,
        // so only the show misses the class averages.
        const auto keep = written;
        const WizardFscValues values = port.values;
        c.spoil();
        dialog.alerts.clear();
        EXPECT_FALSE(run());
        ASSERT_EQ(dialog.alerts.size(), 1u);
        EXPECT_EQ(dialog.alerts[0], c.alert);
        written = keep;
        port.values = values;
    }
    // A gallery that could not read its stack: the curves still shown, the press failed.
    galleriesRead = false;
    calls.clear();
    EXPECT_FALSE(run());
    EXPECT_EQ(calls.back(), "curves p_fsc.plt");
}
