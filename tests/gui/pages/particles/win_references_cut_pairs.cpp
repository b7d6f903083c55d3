// The get-references page's Load over result pairs whose data file was cut short of what the header
// promises: each is named in one alert, the press reports the failure, and no file changes.
#include "../../shell/win_fixture.h"
#include "../common/load_files.h"
#include "../common/page_workdir.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/kept_results.h"
#include "pages/common/page_load.h"
#include "pages/particles/references_page.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/output_panel.h"
#include "viewers/file_fields.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Round_Button.H>

#include <sys/stat.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using namespace wintest;

// Builds the get-references page as page 10 in a window of its own, with a synthetic particle pair
// as input and a separate button bound to the page's Load. The test makes real result pairs with
// one Run All, proves that they load, then damages them one at a time and presses Load after each
// damage. Every damage made here is undone before the next one, so a failed Load can be put down
// to a single file.
class ReferencesCutPairs : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dir.emplace("references_cut", "rf", ".korvex_project_references");
        loadModulationAutoValues();
        loadMSAAutoValues();
        loadTolvaneAutoValues();
        pair_fixture::PairSpec spec;
        spec.width = spec.height = 48;
        spec.count = 24;
        // Word 75 carries the particle size, from which the page derives automatic values; 30
        // gives a reduce value of 4 * 30 / 3 = 40.
        spec.words[75] = 30;
        std::vector<double> values;
        for (int k = 0; k < 24; ++k)
            for (int x = 1; x <= 48; ++x)
                for (int y = 1; y <= 48; ++y) {
                    // The blob's centre moves with the image: k = 8 puts it at x = 20 + 1 = 21 and
                    // y = 26 - 3 = 23, with height (2 + 1) * 40 = 120. Centring and classification
                    // thus get images that differ.
                    const double dx = x - 20 - k % 7, dy = y - 26 + k % 5;
                    values.push_back(5 + 0.05 * y + (k % 3 + 1) * 40 * std::exp(-(dx * dx + dy * dy) / 30.0));
                }
        pair_fixture::writePair("mods", spec, values);
        window = new Fl_Double_Window(1530, 880, "get references");
        makePickParticlesPretreatLeft(15, 55, 640, 380);
        makePickParticlesPretreatMiddle(665, 55, 280, 785);
        panel = new KorvexOutput(15, 440, 640, 400);
        makePickParticlesPretreatRight(955, 55, 565, 785);
        bar = new Fl_Button(15, 850, 90, 25, "Load");
        window->end();
        outputDisplay[10] = panel;
        WizardChild = 10;
        window->show();
        settle();
        // The global button is kept for TearDown, and the swap comes before the binding so that
        // the page's Load lands on this window's button.
        saved = loadButton;
        loadButton = bar;
        bindPageLoad(pickParticlesPretreatLoad());
    }
    void TearDown() override {
        // Put back before the window goes, since deleting the window also deletes the bar, its
        // child.
        loadButton = saved;
        setRunMode(RunMode::Interactive);
        outputDisplay[10] = nullptr;
        WizardChild = 0;
        delete window;
        dir.reset();
        DialogTest::TearDown();
    }
    bool pressLoad() {
        // Emptied first, so that a success message from an earlier press can't count for this one.
        panel->buffer()->text("");
        click(bar);
        settle();
        return pagetest::reportsLoaded(panel);
    }

    std::optional<pagetest::PageWorkDir> dir;
    Fl_Double_Window* window = nullptr;
    KorvexOutput* panel = nullptr;
    Fl_Button* bar = nullptr;
    Fl_Button* saved = nullptr;
};

TEST_F(ReferencesCutPairs, EachCutResultPairIsNamedOnceAndTheLoadFails) {
    auto* left = pickParticlesPretreatLeftBox;
    auto* middle = pickParticlesPretreatMiddleBox;
    left->input->text("mods");
    settle();
    // All locations must be chosen, because the test range keeps the MSA block off and Run All
    // would have no class averages to make.
    if (!middle->centerParticlesTestButton2->value()) clickThroughWindow(middle->centerParticlesTestButton2);
    middle->msaClassificationMSANumberBox->value(4);
    clickThroughWindow(middle->runAllButton);
    settle();
    // The message may index the first alert because it is evaluated only when the assertion fails,
    // that is, when the list is not empty.
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // A Load over undamaged pairs has to succeed first; otherwise the failures below would prove
    // nothing.
    ASSERT_TRUE(pressLoad()) << pagetest::panelText(panel);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // the pairs the Load shows: the centred particles, the eigenimages and the good class averages
    const std::vector<std::string> shown = {"rf_mod_centred", "rf_mod_eigenimages", "rf_mod_classums_good"};
    const auto named = pagetest::namedPairs(projectFile, {"mods"});
    for (const std::string& pair : shown) {
        ASSERT_NE(std::find(named.begin(), named.end(), pair), named.end()) << pair;
        pagetest::expectEachDamageFailsLoad(pair, [&] { return pressLoad(); }, panel, dialogs_.alerts);
    }
    dialogs_.alerts.clear();
    EXPECT_TRUE(pressLoad()) << pagetest::panelText(panel);
    // another tab shown when the class averages are cut, or made a FIFO, or their header a
    // directory: the Load names them all the same
    ASSERT_TRUE(clickTabsTo(pickParticlesPretreatRightBox->eigenTab));
    settle();
    const std::string averages = "rf_mod_classums_good";
    const std::string whole = pagetest::fileBytes(averages + ".img");
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "cut");
        // Chosen again in each pass, whatever tab the previous press left shown.
        ASSERT_TRUE(clickTabsTo(pickParticlesPretreatRightBox->eigenTab));
        settle();
        // The name must be free, as mkfifo fails on an existing path.
        std::filesystem::remove(averages + ".img");
        // Opening a FIFO for reading blocks until a writer comes, so a Load that simply opened the
        // data file would hang here.
        if (fifo) ASSERT_EQ(::mkfifo((averages + ".img").c_str(), 0600), 0);
        else std::ofstream(averages + ".img", std::ios::binary) << whole.substr(0, whole.size() / 2);
        dialogs_.alerts.clear();
        EXPECT_FALSE(pressLoad());
        EXPECT_TRUE(pagetest::reportsLoadFailed(panel)) << pagetest::panelText(panel);
        ASSERT_EQ(dialogs_.alerts.size(), 1u) << testing::PrintToString(dialogs_.alerts);
        EXPECT_NE(dialogs_.alerts[0].find(averages + ".img"), std::string::npos) << dialogs_.alerts[0];
        // The FIFO has to go before the bytes are written back: opening it for writing would wait
        // for a reader.
        std::filesystem::remove(averages + ".img");
        std::ofstream(averages + ".img", std::ios::binary) << whole;
    }
    // and so with a directory in the header's place of all class averages, which the page keeps
    // for a tab not shown
    {
        // Reads the page's own copy of the result key, which a later page writing the shared key
        // leaves alone.
        const std::string all = readProjectFile(projectFile, keptResultKey(10, "0350_LAST_CLASSUMS_ALL"));
        ASSERT_EQ(all, "rf_mod_classums_all");
        ASSERT_TRUE(clickTabsTo(pickParticlesPretreatRightBox->eigenTab));
        settle();
        const std::string header = pagetest::fileBytes(all + ".hed");
        std::filesystem::remove(all + ".hed");
        // The name still exists, so a mere existence test would pass; only a check for a regular
        // file catches it.
        std::filesystem::create_directory(all + ".hed");
        dialogs_.alerts.clear();
        EXPECT_FALSE(pressLoad());
        EXPECT_TRUE(pagetest::reportsLoadFailed(panel)) << pagetest::panelText(panel);
        EXPECT_EQ(dialogs_.alerts.size(), 1u) << testing::PrintToString(dialogs_.alerts);
        // The count above is only expected, not asserted, so that the header is restored even on
        // failure; an empty list therefore gets here and must not be indexed.
        EXPECT_NE(dialogs_.alerts.empty() ? std::string::npos : dialogs_.alerts[0].find(all + ".hed: not a regular file"),
                  std::string::npos) << testing::PrintToString(dialogs_.alerts);
        std::filesystem::remove(all + ".hed");
        std::ofstream(all + ".hed", std::ios::binary) << header;
    }
    dialogs_.alerts.clear();
    EXPECT_TRUE(pressLoad()) << pagetest::panelText(panel);
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
}

}  // namespace
