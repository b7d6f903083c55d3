// The correlation-picking page's Load over result pairs whose data file was cut short of what the
// header promises: each is named in one alert, the press reports the failure, and no file changes.
#include "../../shell/win_fixture.h"
#include "../common/load_files.h"
#include "../common/page_workdir.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/page_load.h"
#include "pages/corrpick/corrpick_page.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Round_Button.H>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using namespace wintest;
using pair_fixture::PairSpec;

// Builds the page's three panes, an output panel and a Load button in one window and enters them
// in the globals the page works through. The test runs the page's programs once, then presses Load
// over damaged results.
class CorrpickCutPairs : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dir.emplace("corrpick_cut", "p", ".korvex_project_corr");
        loadTrammelonAutoValues();
        loadTolvaneAutoValues();
        window = new Fl_Double_Window(1540, 880, "correlation page");
        makeCorrelationPickingLeft(15, 55, 640, 380);
        makeCorrelationPickingMiddle(665, 55, 280, 785);
        panel = new KorvexOutput(15, 440, 640, 400);
        makeCorrelationPickingRight(955, 55, 565, 785);
        bar = new Fl_Button(15, 850, 90, 25, "Load");
        // Ends the group, so that widgets made later do not become children of this window.
        window->end();
        outputDisplay[12] = panel;
        WizardChild = 12;
        window->show();
        settle();
        // The global Load button is replaced for the whole test. The swap stands before
        // bindPageLoad, so the page's Load is bound while the global already points at this
        // window's button.
        saved = loadButton;
        loadButton = bar;
        bindPageLoad(correlationPageLoad());
    }
    void TearDown() override {
        // The old button goes back before the window is deleted. `bar` is a child of the window
        // and dies with it, so the global would otherwise point at freed memory. The same holds
        // for the panel in slot 12.
        loadButton = saved;
        setRunMode(RunMode::Interactive);
        outputDisplay[12] = nullptr;
        WizardChild = 0;
        resetInputFileName.reset();
        delete window;
        settle();
        dir.reset();
        DialogTest::TearDown();
    }
    // Three micrographs of 192 x 192 with four particles each (PUPSIZE 30), and one round reference.
    static void files() {
        const int count = 3, side = 192;
        PairSpec s;
        s.width = s.height = side;
        s.count = count;
        s.words = {{75, 30}, {77, 0}};
        std::vector<double> v;
        // Scales the layout from a 96 pixel square: with side 192, f is 2, and the blob at 25, 70
        // lands at 50, 140.
        const double f = side / 96.0;
        const double blobs[4][2] = {{25 * f, 25 * f}, {25 * f, 70 * f}, {70 * f, 30 * f}, {70 * f, 70 * f}};
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < side; ++i)
                for (int j = 0; j < side; ++j) {
                    // A weak background that repeats every five steps and shifts with the image
                    // number, from 0 to 0.2. For i = 1, j = 0, k = 0 it is 0.05 * 2 = 0.1, against
                    // a blob height of 3.
                    double d = 0.05 * ((i * 7 + j * 3 + k) % 5);
                    for (const auto& b : blobs)
                        d += 3 * std::exp(-((i - b[0]) * (i - b[0]) + (j - b[1]) * (j - b[1])) / (32.0 * f * f));
                    v.push_back(d);
                }
        pair_fixture::writePair("mics", s, v);
        PairSpec r;
        r.width = r.height = 24;
        std::vector<double> ref;
        for (int i = 0; i < 24; ++i)
            for (int j = 0; j < 24; ++j) ref.push_back(3 * std::exp(-((i - 12) * (i - 12) + (j - 12) * (j - 12)) / 32.0));
        pair_fixture::writePair("refs", r, ref);
    }
    // Runs a widget's callback directly. FLTK's value() and setonly() change the state without
    // calling it, so the test fires the callback wherever the page has to react to a new value.
    static void fire(Fl_Widget* w) { w->do_callback(w, w->user_data()); }
    bool pressLoad() {
        // The panel is emptied first, so a success message from an earlier press cannot count for
        // this one.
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

TEST_F(CorrpickCutPairs, EachCutResultPairIsNamedOnceAndTheLoadFails) {
    auto* left = pickCorrelationPickingLeftBox;
    auto* middle = pickCorrelationPickingMiddleBox;
    auto* right = pickCorrelationPickingRightBox;
    files();
    left->inputMicrograph->text("mics");
    left->inputReferences->text("refs");
    // the search with resizing and filtering, the extraction and the polishing, as the page test runs them
    middle->resizeMicrographsButton->value(1);
    fire(middle->resizeMicrographsButton);
    middle->resizeMicrographsSummingParameterValue->value(3);
    middle->filterMicrographsButton->value(1);
    fire(middle->filterMicrographsButton);
    middle->filterMicrographsCutOffValue->value(0.8);
    fire(middle->filterMicrographsCutOffValue);
    middle->objectParameters_1->value(80);
    fire(middle->objectParameters_1);
    middle->objectParameters_2->value(50);
    fire(middle->objectParameters_2);
    middle->objectParameters_4->value(100);
    fire(middle->objectParameters_4);
    middle->findParticlesButton_3->setonly();
    fire(middle->findParticlesButton_3);
    fire(middle->runAllButton);
    // The streamed alerts[0] is evaluated only when the assertion fails, that is when there is an
    // alert, so an empty list is not indexed.
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    right->extractParticlesOption_1->value(1);
    right->extractParticlesOption_2->value(0);
    right->extractParticlesOption_3->value(0);
    fire(right->extractParticlesButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    right->furtherPolishingFirstImages->value(2);
    right->furtherPolishingLastImages->value(3);
    fire(right->removeParticlesButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // The undamaged results must load before any file is cut. Without this, a failing Load further
    // down could have another cause than the damage.
    ASSERT_TRUE(pressLoad()) << pagetest::panelText(panel);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // the pairs the Load shows: the resized and filtered micrographs, the correlation maps, the good and the final particles
    const std::vector<std::string> shown = {"p_corr_coarse_mic", "p_corr_lowpass_mic", "p_corr_ccf", "p_corr_particles_good", "p_corr_particles_final"};
    const auto named = pagetest::namedPairs(projectFile, {"mics", "refs"});
    // Each listed pair must first be found among those namedPairs collects, so a renamed result
    // stops the test here with its name.
    for (const std::string& pair : shown) {
        ASSERT_NE(std::find(named.begin(), named.end(), pair), named.end()) << pair;
        pagetest::expectEachDamageFailsLoad(pair, [&] { return pressLoad(); }, panel, dialogs_.alerts);
    }
    // the input micrographs' header too short for its first record: the Load puts the name back
    // into the input field, which names the pair, and reports the failure
    {
        // The whole header is kept in memory, because the cut is undone from these bytes at the
        // end of the block.
        const std::string header = pagetest::fileBytes("mics.hed");
        std::filesystem::resize_file("mics.hed", 300);
        // Taken after the cut, so the comparison below sees only what Load itself changes and not
        // the shortened header.
        const auto before = pagetest::workFiles();
        dialogs_.alerts.clear();
        EXPECT_FALSE(pressLoad()) << "mics.hed cut";
        EXPECT_TRUE(pagetest::reportsLoadFailed(panel)) << "mics.hed cut";
        ASSERT_EQ(dialogs_.alerts.size(), 1u) << testing::PrintToString(dialogs_.alerts);
        EXPECT_NE(dialogs_.alerts[0].find("mics.hed"), std::string::npos) << dialogs_.alerts[0];
        EXPECT_EQ(pagetest::changedFiles(before), std::vector<std::string>{});
        // The temporary stream closes at the end of the statement, so the full header is on disk
        // before the next press.
        std::ofstream("mics.hed", std::ios::binary | std::ios::trunc) << header;
    }
    dialogs_.alerts.clear();
    // With the last header restored, Load succeeds again, which also shows that the damage rounds
    // left the result files usable.
    EXPECT_TRUE(pressLoad()) << pagetest::panelText(panel);
}

}  // namespace
