// The camera-correction page's panes in a window: the layout of every method and mode with its
// tabs, the runs through the built root's halvorn pressed on the page (statistics, measure, correct,
// measure and correct, gain) with their results, coupling and stored state, Load replaying each run
// without halvorn, and the refusals and failures that keep the page's earlier state.
#include "../../shell/win_fixture.h"
#include "../common/load_files.h"
#include "../common/type_name.h"
#include "../common/pane_window.h"
#include "../../shell/win_label_fit.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/page_load.h"
#include "pages/import/camera_checks.h"
#include "pages/import/camera_page.h"
#include "plot/cartesian.h"
#include "plot/plot_widget.h"
#include "store/project_file.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/display.h"
#include "viewers/file_fields.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace wintest;

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `count` micrographs of 16 x 12: image i alternates 10 -/+ (i + 1) over its pixels, so that its
// sigma is i + 1.
void writeMicrographs(const std::string& base, int count, int width = 16, int height = 12) {
    pair_fixture::PairSpec s;
    s.width = width;
    s.height = height;
    s.count = count;
    std::vector<double> v;
    for (int i = 0; i < count; ++i)
        for (int p = 0; p < width * height; ++p) v.push_back(10.0 + ((p + p / width) % 2 ? 1 : -1) * (i % 8 + 1));
    pair_fixture::writePair(base, s, v);
}

class CameraPageTest : public pagetest::PaneWindowTest {
protected:
    CameraPageTest() : PaneWindowTest(3) {}
    void SetUp() override {
        DialogTest::SetUp();
        dir.emplace("camera_page", "p", ".korvex_project_abcdefghij");
        window = new Fl_Double_Window(1530, 850, "camera page");
        makeCameraCorrectionLeft(15, 55, 410, 380);
        makeCameraCorrectionMiddle(435, 55, 320, 380);
        panel = new KorvexOutput(15, 440, 740, 400);
        makeCameraCorrectionRight(765, 55, 755, 785);
        load = new Fl_Button(1460, 20, 60, 25, "Load");   // the bottom bar's Load, above the right pane
        window->end();
        fitLabelsToBoxes(window);   // as the main window does with every page
        bindPage();
        left = cameraCorrectionLeftBox;
        middle = cameraCorrectionMiddleBox;
        right = cameraCorrectionRightBox;
        // The page's first show lays it out for the selected mode: the page's show handler calls
        // the mode's callback (no press of the user).
        middle->measureAndCorrect1Button->do_callback();
        window->show();
        settle();
        barLoad = loadButton;
        loadButton = load;
        bindPageLoad(cameraPageLoad());
    }
    void TearDown() override {
        loadButton = barLoad;
        PaneWindowTest::TearDown();
    }
    // A radio button clicked as a user clicks it (one already chosen stays as it is).
    void choose(Fl_Round_Button* b) {
        clickThroughWindow(b);
        settle();
    }
    // A file name typed over what the field held, as a user types it.
    void typeName(KorvexInpFile* field, const std::string& name) {
        ASSERT_TRUE(pagetest::typeFileName(field, name)) << "the field shows \"" << field->text() << "\"";
    }
    void showTab(Fl_Group* tab) {
        ASSERT_TRUE(clickTab(right->displayTabs, tab));
        settle();
        ASSERT_EQ(right->displayTabs->value(), tab);
    }
    std::vector<std::string> tabLabels() const {
        std::vector<std::string> l;
        for (int i = 0; i < right->displayTabs->children(); ++i)
            l.emplace_back(right->displayTabs->child(i)->label() ? right->displayTabs->child(i)->label() : "");
        return l;
    }
    std::string key(const std::string& k) const { return readProjectFile(projectFile, k); }
    KorvexDisplay* displayOf(CameraTab t) const {
        Fl_Group* tab = right->tab(t);
        return tab->children() == 1 ? dynamic_cast<KorvexDisplay*>(tab->child(0)) : nullptr;
    }
    bool loaded(KorvexDisplay* d) const {
        return d && waitFor([d] { return d->loads >= 1 && !d->loadPending(); }, 10);
    }
    // Each sigma field's text is its whole value and fits the field.
    void expectWholeSigmaValues() const {
        for (Fl_Spinner* s : {middle->findCameraStatisticsMinSigma, middle->findCameraStatisticsMaxSigma}) {
            auto* in = dynamic_cast<Fl_Input*>(s->child(0));
            ASSERT_NE(in, nullptr);
            const std::string text = in->value();
            EXPECT_NEAR(std::stod(text), s->value(), 1e-5 * s->value()) << text;
            fl_font(in->textfont(), in->textsize());
            EXPECT_LE(fl_width(text.c_str()), in->w() - Fl::box_dw(in->box()) - 6) << text;
        }
    }
    KorvexCameraCorrectionLeft* left = nullptr;
    KorvexCameraCorrectionMiddle* middle = nullptr;
    KorvexCameraCorrectionRight* right = nullptr;
    Fl_Button* barLoad = nullptr;
};

// The panes as the main window builds them, before the page's first show lays them out.
class CameraPaneBuiltTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dir.emplace("camera_built", "p", ".korvex_project_abcdefghij");
        window = new Fl_Double_Window(1530, 850, "camera page as built");
        makeCameraCorrectionLeft(15, 55, 410, 380);
        makeCameraCorrectionMiddle(435, 55, 320, 380);
        makeCameraCorrectionRight(765, 55, 755, 785);
        window->end();
        window->resizable(window);
        middle = cameraCorrectionMiddleBox;
        window->show();
        settle();
    }
    void TearDown() override {
        delete window;
        settle();
        dir.reset();
        DialogTest::TearDown();
    }
    static bool meet(const Fl_Widget* a, const Fl_Widget* b) {
        return a->x() < b->x() + b->w() && b->x() < a->x() + a->w() && a->y() < b->y() + b->h() && b->y() < a->y() + a->h();
    }
    std::optional<pagetest::PageWorkDir> dir;
    Fl_Double_Window* window = nullptr;
    KorvexCameraCorrectionMiddle* middle = nullptr;
};

// A window made smaller before the page is first shown (as on a small screen at start-up) keeps
// the run button below the statistics rows it is built under, not over them; the first show's
// layout for "Correct" then places it below the method rows there, and at the full size again.
TEST_F(CameraPaneBuiltTest, TheRunButtonLiesOverNoRowBeforeAndAfterTheFirstLayout) {
    Fl_Button* run = middle->cameraCorrectionRunButton;
    EXPECT_EQ(run->y(), 55 + 350);
    window->resize(window->x(), window->y(), 1255, 700);
    settle();
    ASSERT_LT(middle->h(), 330);
    EXPECT_TRUE(middle->micrographStatisticsGroup->visible());
    EXPECT_FALSE(meet(run, middle->micrographStatisticsGroup));
    EXPECT_FALSE(meet(run, middle->findCameraStatisticsGroup));
    EXPECT_LE(run->y() + run->h(), middle->y() + middle->h());
    middle->measureAndCorrect1Button->do_callback();   // the first show's layout (the show handler), "Correct" selected
    settle();
    EXPECT_FALSE(middle->micrographStatisticsGroup->visible());
    EXPECT_EQ(run->y(), middle->methodGroup->y() + middle->methodGroup->h() + 10);
    window->resize(window->x(), window->y(), 1530, 850);
    settle();
    EXPECT_EQ(run->y(), 55 + 150);
}

// Each method and mode: the left pane's groups, the run button's label, place and state, and the
// result tabs in order; every label fits; one picture per layout under KX_SHOTS.
TEST_F(CameraPageTest, LayoutOfEveryMethodAndMode) {
    struct Case {
        const char* name;
        Fl_Round_Button* KorvexCameraCorrectionMiddle::*button;
        std::vector<Fl_Group* KorvexCameraCorrectionLeft::*> shown;
        const char* run;   // null: the gain run button instead
        int runY;          // below the method group (150) or the camera-statistics group (345)
        std::vector<std::string> tabs;
    };
    using L = KorvexCameraCorrectionLeft;
    using M = KorvexCameraCorrectionMiddle;
    const Case cases[] = {
        {"correct", &M::measureAndCorrect2Button,
         {&L::inputCameraAverageGroup, &L::inputCameraSigmaGroup, &L::outputCameraCorrectedGroup}, "Correct", 150,
         {"Input Micrographs", "Corrected Micrographs", "Average", "Sigma"}},
        {"measure", &M::measureAndCorrect1Button, {&L::outputCameraAverageGroup, &L::outputCameraSigmaGroup}, "Measure",
         345, {"Input Micrographs", "Micrograph Statistic", "Camera Statistics", "Average", "Sigma"}},
        {"measure_and_correct", &M::measureAndCorrect3Button,
         {&L::outputCameraAverageGroup, &L::outputCameraSigmaGroup, &L::outputCameraCorrectedGroup},
         "Measure and Correct", 345,
         {"Input Micrographs", "Micrograph Statistic", "Camera Statistics", "Corrected Micrographs", "Average",
          "Sigma"}},
        {"gain", &M::gainCorrection, {&L::inputGainReferenceGroup, &L::outputGainCorrectedGroup}, nullptr, 150,
         {"Input Micrographs", "Corrected Micrographs", "Gain"}},
    };
    const std::vector<Fl_Group* L::*> all = {&L::inputCameraAverageGroup,    &L::outputCameraAverageGroup,
                                             &L::inputCameraSigmaGroup,      &L::outputCameraSigmaGroup,
                                             &L::outputCameraCorrectedGroup, &L::inputGainReferenceGroup,
                                             &L::outputGainCorrectedGroup};
    // At start: camera normalisation, "Correct".
    EXPECT_EQ(middle->Mode(), CameraMode::correct);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.button == &M::gainCorrection) {
            choose(middle->gainCorrection);
        } else {
            choose(middle->cameraNormalization);
            choose(middle->*c.button);
        }
        for (auto g : all) {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), g) != c.shown.end();
            EXPECT_EQ((left->*g)->visible() != 0, expected) << (left->*g)->child(0)->label();
        }
        EXPECT_TRUE(left->inputMicrographGroup->visible());
        // Export buttons only in the camera-correction mode.
        EXPECT_FALSE(left->exportCameraAverageButton->visible());
        if (c.run) {
            EXPECT_TRUE(middle->cameraCorrectionRunButton->visible());
            EXPECT_FALSE(middle->gainCorrectionRunButton->visible());
            EXPECT_STREQ(middle->cameraCorrectionRunButton->label(), c.run);
            EXPECT_EQ(middle->cameraCorrectionRunButton->y() - middle->y(), c.runY);
            // Measuring waits for the statistics: the run button and the window are inactive.
            EXPECT_EQ(middle->cameraCorrectionRunButton->active() != 0, std::string(c.run) == "Correct");
            EXPECT_EQ(middle->findCameraStatisticsGroup->visible() != 0, std::string(c.run) != "Correct");
            EXPECT_FALSE(middle->findCameraStatisticsGroup->active());
            EXPECT_TRUE(middle->modeGroup->active());
        } else {
            EXPECT_FALSE(middle->cameraCorrectionRunButton->visible());
            EXPECT_TRUE(middle->gainCorrectionRunButton->visible());
            EXPECT_EQ(middle->gainCorrectionRunButton->y() - middle->y(), c.runY);
            EXPECT_FALSE(middle->modeGroup->active());
            EXPECT_FALSE(middle->micrographStatisticsGroup->visible());
        }
        EXPECT_EQ(tabLabels(), c.tabs);
        EXPECT_EQ(right->displayTabs->value(), right->inputMicrographsTab);
        ASSERT_TRUE(waitDrawn(window));
        std::string cut;
        for (const auto& l : cutLabels(window, window->w(), window->h())) cut += l + "\n";
        EXPECT_TRUE(cut.empty()) << cut;
        if (const char* shots = std::getenv("KX_SHOTS"))
            writeWindowPicture(window, std::string(shots) + "/camera_" + c.name + ".ppm");
    }
    // Selecting a statistics tab gives it its long label; leaving it gives the short one back.
    choose(middle->cameraNormalization);
    choose(middle->measureAndCorrect1Button);
    showTab(right->averageTab);
    EXPECT_STREQ(right->averageTab->label(), "Statistics Average File");
    showTab(right->sigmaTab);
    EXPECT_STREQ(right->averageTab->label(), "Average");
    EXPECT_STREQ(right->sigmaTab->label(), "Statistics Sigma File");
    // Before any statistics run the outlier choice takes no click: "Use all micrographs" stays
    // unchosen and the run button inactive.
    choose(middle->findCameraStatistics1Button);
    EXPECT_FALSE(middle->findCameraStatistics1Button->value());
    EXPECT_FALSE(middle->cameraCorrectionRunButton->active());
}

// The whole round through halvorn: statistics (the sigma histogram and its window), measure,
// measure and correct with coupled displays, correct with the measured images, gain; the keys
// stored; Load replaying each run name without halvorn.
TEST_F(CameraPageTest, RunsThroughHalvornAndTheirLoads) {
    writeMicrographs("p_mics", 8);
    typeName(left->inputMicrograph, "p_mics");
    ASSERT_TRUE(loaded(displayOf(CameraTab::inputMicrographs)));
    choose(middle->measureAndCorrect1Button);

    press(middle->calculateStatisticsButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(pagetest::standinRunCount("halvorn"), 1);
    EXPECT_TRUE(middle->RunCameraCorrection);
    EXPECT_TRUE(middle->cameraCorrectionRunButton->active());
    EXPECT_TRUE(middle->findCameraStatisticsGroup->active());
    EXPECT_STREQ(middle->calculateStatisticsButton->label(), "Calculate Statistics");
    EXPECT_EQ(key("PAGE_03_015_runButtonName"), "MicrographStatisticsOnly");
    EXPECT_EQ(key("PAGE_03_000_title"), "Camera Correction");
    EXPECT_EQ(right->displayTabs->value(), right->micrographStatisticsTab);
    ASSERT_NE(cameraCorrectionOutlierPlot, nullptr);
    EXPECT_EQ(cameraCorrectionOutlierPlot->parent(), right->micrographStatisticsTab);
    ASSERT_NE(cameraCorrectionOutlierPlot_1, nullptr);
    ASSERT_NE(cameraCorrectionOutlierPlot_2, nullptr);
    // The window from the 20 bars of the histogram file: the 6th and the 14th bar.
    const double lower = middle->findCameraStatisticsMinSigma->value();
    const double upper = middle->findCameraStatisticsMaxSigma->value();
    const double step = middle->findCameraStatisticsMinSigma->step();
    EXPECT_GT(step, 0);
    EXPECT_NEAR(lower, cameraCorrectionOutlierPlot->MinX() + 6 * step, 1e-6);
    EXPECT_NEAR(upper, cameraCorrectionOutlierPlot->MinX() + 14 * step, 1e-6);
    // The red markers stand at the two values.
    EXPECT_DOUBLE_EQ(cameraCorrectionOutlierPlot_1->x, lower);
    EXPECT_DOUBLE_EQ(cameraCorrectionOutlierPlot_2->x, upper);
    EXPECT_EQ(cameraCorrectionOutlierPlot_1->color, 88u);
    if (const char* shots = std::getenv("KX_SHOTS")) {
        ASSERT_TRUE(waitDrawn(window));
        writeWindowPicture(window, std::string(shots) + "/camera_sigma_window.ppm");
    }
    // The lower spinner pushed up to the upper value goes back to its minimum.
    // Typed, the upper value stops one step below it (the spinner's maximum); its up arrow then
    // wraps it round.
    Fl_Spinner* lowerSpinner = middle->findCameraStatisticsMinSigma;
    ASSERT_TRUE(typeIntoSpinner(window, lowerSpinner,
                                dynamic_cast<Fl_Input*>(middle->findCameraStatisticsMaxSigma->child(0))->value()));
    EXPECT_NEAR(lowerSpinner->value(), upper - step, 1e-6);
    clickThroughWindow(lowerSpinner->child(1));   // the up arrow
    settle();
    EXPECT_DOUBLE_EQ(middle->findCameraStatisticsMinSigma->value(), middle->findCameraStatisticsMinSigma->minimum());
    ASSERT_NE(cameraCorrectionOutlierPlot_1, nullptr);
    // Its load draws the histogram again without halvorn.
    showTab(right->inputMicrographsTab);
    press(load);
    EXPECT_NE(printOut().find("Successfully loaded previous results."), std::string::npos);
    EXPECT_EQ(right->displayTabs->value(), right->micrographStatisticsTab);
    ASSERT_NE(cameraCorrectionOutlierPlot, nullptr);
    EXPECT_EQ(pagetest::standinRunCount("halvorn"), 1);

    // Measure with all micrographs: 8 images ask first.
    choose(middle->findCameraStatistics1Button);
    dialogs_.answers = {1};
    press(middle->cameraCorrectionRunButton);
    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(dialogs_.questions[0].message, kCameraSmallStackQuestion);
    EXPECT_EQ(dialogs_.questions[0].buttons, (std::vector<std::string>{"Cancel", "Continue anyway", ""}));
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(pagetest::standinRunCount("halvorn"), 2);
    EXPECT_EQ(key("PAGE_03_015_runButtonName"), "CAMERA_CORRECTION_MODE_MEASURE_ONLY");
    const std::string average = key("0050_MICROGRAPH_CAMERA_AVDENS"), sigma = key("0060_MICROGRAPH_CAMERA_SIGMA");
    EXPECT_EQ(left->outputCameraAverage->text(), average);
    EXPECT_EQ(left->outputCameraSigma->text(), sigma);
    EXPECT_EQ(right->cameraStatisticsTab->children(), 2);
    EXPECT_EQ(right->displayTabs->value(), right->cameraStatisticsTab);
    EXPECT_TRUE(loaded(displayOf(CameraTab::average)));
    EXPECT_TRUE(loaded(displayOf(CameraTab::sigma)));

    // Measure and correct, then the coupled displays: a location chosen in one moves the others,
    // "Interactive" is off on each.
    dialogs_.answers = {1};
    choose(middle->measureAndCorrect3Button);
    EXPECT_FALSE(middle->cameraCorrectionRunButton->active());   // a mode change waits for statistics again
    EXPECT_FALSE(middle->findCameraStatisticsGroup->active());
    press(middle->calculateStatisticsButton);
    EXPECT_EQ(pagetest::standinRunCount("halvorn"), 3);
    choose(middle->findCameraStatistics1Button);
    ASSERT_TRUE(middle->cameraCorrectionRunButton->active());
    press(middle->cameraCorrectionRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(pagetest::standinRunCount("halvorn"), 4);
    const std::string corrected = key("0040_MICROGRAPH_CAMERA_CORRECTED");
    EXPECT_EQ(left->outputCameraCorrected->text(), corrected);
    EXPECT_EQ(right->displayTabs->value(), right->cameraCorrectedTab);
    KorvexDisplay* in = displayOf(CameraTab::inputMicrographs);
    KorvexDisplay* out = displayOf(CameraTab::cameraCorrected);
    ASSERT_TRUE(loaded(in));
    ASSERT_TRUE(loaded(out));
    EXPECT_STREQ(out->pickingView->tooltip(), cameraTabTooltip(CameraTab::cameraCorrected));
    EXPECT_EQ(in->linkedDisplays.size(), 3u);
    for (KorvexDisplay* d : {in, out, displayOf(CameraTab::average), displayOf(CameraTab::sigma)})
        EXPECT_FALSE(d->contrastMenu->menu()[6].active());
    // A press on the counter's "+1" arrow of the corrected display.
    showTab(right->cameraCorrectedTab);
    ASSERT_TRUE(waitDrawn(window));
    Fl_Counter* counter = out->locationCounter;
    clickCounterArrow(counter, true);
    EXPECT_EQ(counter->value(), 2);
    EXPECT_TRUE(waitFor([&] { return in->locationCounter->value() == 2 && !in->loadPending(); }));
    // The input display, out of sight, reads its new location when its tab is shown.
    const int inLoads = in->loads;
    EXPECT_TRUE(in->locationOnShow);
    showTab(right->inputMicrographsTab);
    EXPECT_TRUE(waitFor([&] { return in->loads > inLoads && !in->loadPending(); }));
    EXPECT_EQ(in->pickingView->data->location, 2);
    // The corrected display's zoom slider moved to 0.5 zooms the input display out of sight too.
    showTab(right->cameraCorrectedTab);
    ASSERT_TRUE(slideTo(out->zoomSlider, 0.5)) << out->zoomSlider->value();
    EXPECT_DOUBLE_EQ(in->zoom, 0.5);

    // Correct with the measured images (preset from 0050 and 0060).
    choose(middle->measureAndCorrect2Button);
    EXPECT_EQ(left->inputCameraAverage->text(), average);
    EXPECT_EQ(left->inputCameraSigma->text(), sigma);
    press(middle->cameraCorrectionRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(pagetest::standinRunCount("halvorn"), 5);
    EXPECT_EQ(key("PAGE_03_015_runButtonName"), "CAMERA_CORRECTION_MODE_CORRECT_ONLY");
    EXPECT_EQ(key("0050_MICROGRAPH_CAMERA_AVDENS"), average);
    EXPECT_TRUE(loaded(displayOf(CameraTab::cameraCorrected)));

    // Load for each stored camera run name: the results again, halvorn not started.
    for (const char* run : {"CAMERA_CORRECTION_MODE_CORRECT_ONLY", "CAMERA_CORRECTION_MODE_MEASURE_AND_CORRECT",
                            "CAMERA_CORRECTION_MODE_MEASURE_ONLY"}) {
        SCOPED_TRACE(run);
        writeProjectFile(projectFile, "PAGE_03_015_runButtonName", run);
        left->outputCameraCorrected->text("");
        right->cameraCorrectedTab->clear();
        panel->buffer()->text("");
        press(load);
        EXPECT_NE(printOut().find("Successfully loaded previous results."), std::string::npos);
        EXPECT_TRUE(loaded(displayOf(CameraTab::cameraCorrected)));
        EXPECT_EQ(left->outputCameraCorrected->text(), key("0040_MICROGRAPH_CAMERA_CORRECTED"));
        EXPECT_EQ(pagetest::standinRunCount("halvorn"), 5);
        EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    }

    // The gain division by the sigma image; its load shows the three images.
    choose(middle->gainCorrection);
    typeName(left->inputGainReference, sigma);
    EXPECT_TRUE(loaded(displayOf(CameraTab::gain)));
    press(middle->gainCorrectionRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(pagetest::standinRunCount("halvorn"), 6);
    EXPECT_EQ(key("PAGE_03_015_runButtonName"), "GAIN_CORRECTION");
    EXPECT_EQ(left->outputGainCorrected->text(), key("0040_MICROGRAPH_CAMERA_CORRECTED"));
    EXPECT_EQ(right->displayTabs->value(), right->gainCorrectedTab);
    typeName(left->inputGainReference, "");   // erased while it shows, then another mode
    choose(middle->cameraNormalization);
    press(load);
    EXPECT_TRUE(middle->gainCorrection->value());
    EXPECT_EQ(left->inputGainReference->text(), sigma);
    for (CameraTab t : {CameraTab::inputMicrographs, CameraTab::gainCorrected, CameraTab::gain})
        EXPECT_TRUE(loaded(displayOf(t)));
    EXPECT_EQ(pagetest::standinRunCount("halvorn"), 6);
}

// Refusals before halvorn: the pop-ups of missing inputs, the single-image alert, the small-stack
// question (499 images ask, 500 do not), camera statistics of another size emptied with their
// alert, a missing sigma histogram named in its alert.
TEST_F(CameraPageTest, RefusalsBeforeHalvornStarts) {
    // No input at all: "Correct", the mode at start, then the statistics of "Measure".
    press(middle->cameraCorrectionRunButton);
    choose(middle->measureAndCorrect1Button);
    press(middle->calculateStatisticsButton);
    EXPECT_EQ(dialogs_.alerts, (std::vector<std::string>{kCameraNoInputAlert, kCameraNoInputAlert}));
    // A single image: the statistics refuse.
    writeMicrographs("p_one", 1);
    typeName(left->inputMicrograph, "p_one");
    dialogs_.alerts.clear();
    press(middle->calculateStatisticsButton);
    EXPECT_EQ(dialogs_.alerts, (std::vector<std::string>{kCameraSingleImageAlert}));
    // "Correct" with an empty average, then with names that are no pairs.
    choose(middle->measureAndCorrect2Button);
    dialogs_.alerts.clear();
    press(middle->cameraCorrectionRunButton);
    typeName(left->inputCameraAverage, "nothing");
    typeName(left->inputCameraSigma, "");
    press(middle->cameraCorrectionRunButton);
    writeMicrographs("p_av", 1);
    typeName(left->inputCameraAverage, "p_av");
    typeName(left->inputCameraSigma, "nothing");
    press(middle->cameraCorrectionRunButton);
    ASSERT_EQ(dialogs_.popups.size(), 3u);
    EXPECT_EQ(dialogs_.popups[0].first, "\nPlease enter the input camera average file.\n\n");
    EXPECT_EQ(dialogs_.popups[1].first, "\nPlease enter a valid input camera average file.\n\n");
    EXPECT_EQ(dialogs_.popups[2].first, "\nPlease enter a valid input camera sigma file.\n\n");
    // The single image makes "Correct" the only mode; "Correct" runs on (here into the size
    // check of an average of another size, which empties both fields).
    EXPECT_FALSE(middle->measureAndCorrect1Button->active());
    EXPECT_FALSE(middle->measureAndCorrect3Button->active());
    writeMicrographs("p_big", 1, 20, 12);
    typeName(left->inputCameraAverage, "p_big");
    typeName(left->inputCameraSigma, "p_big");
    dialogs_.alerts.clear();
    press(middle->cameraCorrectionRunButton);
    EXPECT_EQ(dialogs_.alerts, (std::vector<std::string>{kCameraAverageSizeAlert}));
    EXPECT_EQ(left->inputCameraAverage->text(), "");
    EXPECT_EQ(left->inputCameraSigma->text(), "");
    typeName(left->inputCameraAverage, "p_av");
    typeName(left->inputCameraSigma, "p_big");
    dialogs_.alerts.clear();
    press(middle->cameraCorrectionRunButton);
    EXPECT_EQ(dialogs_.alerts, (std::vector<std::string>{kCameraSigmaSizeAlert}));
    EXPECT_EQ(left->inputCameraAverage->text(), "p_av");
    EXPECT_EQ(left->inputCameraSigma->text(), "");
    EXPECT_EQ(pagetest::standinRunCount("halvorn"), 0);

    // 499 images of 16 x 16 ask (here "Cancel": nothing runs), 500 do not. "Correct" pressed with
    // a stack gives the measuring modes back (the average, of another size, is refused); the
    // measurement waits for the statistics of each input.
    writeMicrographs("p_499", 499, 16, 16);
    writeMicrographs("p_500", 500, 16, 16);
    typeName(left->inputMicrograph, "p_499");
    press(middle->cameraCorrectionRunButton);
    EXPECT_EQ(dialogs_.alerts.back(), kCameraAverageSizeAlert);
    EXPECT_TRUE(middle->measureAndCorrect1Button->active());
    dialogs_.alerts.clear();
    choose(middle->measureAndCorrect1Button);
    ASSERT_EQ(middle->Mode(), CameraMode::measure);
    press(middle->calculateStatisticsButton);
    ASSERT_EQ(pagetest::standinRunCount("halvorn"), 1);
    choose(middle->findCameraStatistics1Button);
    ASSERT_TRUE(middle->findCameraStatistics1Button->value());
    ASSERT_TRUE(middle->cameraCorrectionRunButton->active());
    dialogs_.answers = {0};
    press(middle->cameraCorrectionRunButton);
    EXPECT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(pagetest::standinRunCount("halvorn"), 1);
    typeName(left->inputMicrograph, "p_500");
    press(middle->calculateStatisticsButton);
    ASSERT_EQ(pagetest::standinRunCount("halvorn"), 2);
    choose(middle->findCameraStatistics1Button);
    ASSERT_TRUE(middle->cameraCorrectionRunButton->active());
    press(middle->cameraCorrectionRunButton);
    EXPECT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(pagetest::standinRunCount("halvorn"), 3);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];

    // A load whose sigma histogram has gone names its PLT file.
    const std::string plt = key("0061_MICROGRAPH_SIGMA_HISTOGRAM") + ".plt";
    ASSERT_TRUE(fs::remove(plt));
    press(load);
    EXPECT_EQ(dialogs_.alerts,
              (std::vector<std::string>{"Error opening PLT file with histogram of sigmas from densities: " + plt}));
    EXPECT_EQ(printOut(), loadProjectFileFailure());
    EXPECT_EQ(pagetest::standinRunCount("halvorn"), 3);
}

// Sigmas close together (1.15516 and up by 0.00004 a micrograph): the window's steps have many
// decimals, and its fields still show their whole values.
TEST_F(CameraPageTest, TheSigmaFieldsShowTheirWholeValues) {
    constexpr int kCount = 12, kW = 16, kH = 12;
    pair_fixture::PairSpec spec;
    spec.width = kW;
    spec.height = kH;
    spec.count = kCount;
    std::vector<double> v;
    for (int i = 0; i < kCount; ++i)
        for (int p = 0; p < kW * kH; ++p) v.push_back(10.0 + ((p + p / kW) % 2 ? 1 : -1) * (1.15516 + 0.00004 * i));
    pair_fixture::writePair("p_close", spec, v);
    ASSERT_TRUE(typeOver(window, left->inputMicrograph->input, "p_close"));
    click(middle->measureAndCorrect1Button);
    settle();
    click(middle->calculateStatisticsButton);
    ASSERT_TRUE(waitFor([&] { return middle->cameraCorrectionRunButton->active() != 0; }, 30)) << printOut();
    expectWholeSigmaValues();
}

// Micrographs whose sigmas fall in two groups far apart (as of movies taken in two sessions): the
// default window from the histogram keeps at most one of them. The window's fields show their whole
// values, and the refusal of the measurement says what to do in lines that fit the print-out.
TEST_F(CameraPageTest, ANarrowDefaultWindowIsRefusedInLinesThatFit) {
    constexpr int kCount = 18, kW = 16, kH = 12;
    pair_fixture::PairSpec spec;
    spec.width = kW;
    spec.height = kH;
    spec.count = kCount;
    std::vector<double> v;
    for (int i = 0; i < kCount; ++i) {
        const double a = i < kCount / 2 ? 1.0 + 0.00731 * i : 2.31 + 0.00917 * (i - kCount / 2);
        for (int p = 0; p < kW * kH; ++p) v.push_back(10.0 + ((p + p / kW) % 2 ? a : -a));
    }
    pair_fixture::writePair("p_two", spec, v);
    ASSERT_TRUE(typeOver(window, left->inputMicrograph->input, "p_two"));
    click(middle->measureAndCorrect1Button);
    settle();
    click(middle->calculateStatisticsButton);
    ASSERT_TRUE(waitFor([&] { return middle->cameraCorrectionRunButton->active() != 0; }, 30)) << printOut();
    expectWholeSigmaValues();
    dialogs_.answers = {1};   // the small-stack question: "Continue anyway"
    click(middle->cameraCorrectionRunButton);
    ASSERT_TRUE(waitFor([&] { return std::string(middle->cameraCorrectionRunButton->label()) != "Abort"; }, 30));
    settle();
    const std::string out = printOut();
    const std::size_t at = out.find("**ERROR: The sigma window");
    ASSERT_NE(at, std::string::npos) << out;
    std::istringstream lines(out.substr(at));
    std::vector<std::string> refusal;
    for (std::string l; refusal.size() < 4 && std::getline(lines, l);) refusal.push_back(l);
    ASSERT_EQ(refusal.size(), 4u);
    EXPECT_NE(refusal[1].find(" of 18 "), std::string::npos) << refusal[1];
    EXPECT_NE(refusal[3].find("\"Use all micrographs\""), std::string::npos) << refusal[3];
    KorvexTextDisplay* shown = panel->display();
    fl_font(shown->textfont(), shown->textsize());
    for (const std::string& l : refusal)
        EXPECT_LE(fl_width(l.c_str()), shown->w() - shown->scrollbar_width() - 10) << l;
}

// A pair whose header is shorter than one record: typing its name and pressing a statistics
// button each give the reader's one alert, and the press stops there (no single-image alert, no
// halvorn).
TEST_F(CameraPageTest, ADamagedPairGivesOneAlertAPress) {
    writeMicrographs("p_cut", 12);
    fs::resize_file("p_cut.hed", 512);
    choose(middle->measureAndCorrect1Button);
    dialogs_.alerts.clear();
    ASSERT_TRUE(typeOver(window, left->inputMicrograph->input, "p_cut"));
    settle();
    EXPECT_EQ(dialogs_.alerts.size(), 1u) << ::testing::PrintToString(dialogs_.alerts);
    dialogs_.alerts.clear();
    click(middle->calculateStatisticsButton);
    settle();
    EXPECT_EQ(dialogs_.alerts.size(), 1u) << ::testing::PrintToString(dialogs_.alerts);
    for (const std::string& a : dialogs_.alerts) EXPECT_EQ(a.find("single image"), std::string::npos) << a;
    EXPECT_EQ(pagetest::standinRunCount("halvorn"), 0);
}

// The camera-correction front end has no project page: its micrographs field takes the import's
// result when the page lays itself out; the guided work flow keeps to the project page's key.
TEST_F(CameraPageTest, TheCameraFrontEndTakesTheImportedMicrographs) {
    writeMicrographs("p_import", 4);
    writeProjectFile(projectFile, "0020_MICROGRAPH_IMPORT", "p_import");
    click(middle->measureAndCorrect3Button);
    settle();
    EXPECT_EQ(left->inputMicrograph->text(), "");
    cameraCorrectionMode = true;
    click(middle->measureAndCorrect1Button);
    settle();
    cameraCorrectionMode = false;
    EXPECT_EQ(left->inputMicrograph->text(), "p_import");
}

// The section titles of the middle pane read whole at the font size 14 on a large window (the
// mode "Measure" before any statistics run, its camera statistics inactive).
TEST_F(CameraPageTest, TheSectionTitlesReadWholeAtFont14) {
    const int normal = FL_NORMAL_SIZE;
    FL_NORMAL_SIZE = 14;
    auto* big = new Fl_Double_Window(1920, 1200, "camera page at 14");
    makeCameraCorrectionLeft(15, 55, 410, 380);
    makeCameraCorrectionMiddle(435, 55, 320, 380);
    makeCameraCorrectionRight(765, 55, 755, 785);
    big->end();
    fitLabelsToBoxes(big);
    KorvexCameraCorrectionMiddle* m = cameraCorrectionMiddleBox;
    m->measureAndCorrect1Button->do_callback();   // the first show's layout (the show handler)
    big->show();
    settle();
    click(m->measureAndCorrect1Button);
    settle();
    EXPECT_FALSE(m->findCameraStatisticsGroup->active());
    ASSERT_TRUE(waitDrawn(big));
    std::string cut;
    for (const auto& l : cutLabels(m, big->w(), big->h())) cut += l + "\n";
    EXPECT_TRUE(cut.empty()) << cut;
    for (const char* title : {"Find Camera Statistics", "Micrograph Statistics"}) {
        bool found = false;
        std::vector<Shown> all;
        shownWidgets(m, m, all);
        for (const Shown& w : all)
            if (w.widget->label() && std::string(w.widget->label()) == title) {
                found = true;
                EXPECT_GE(w.widget->labelsize(), 14) << title;
                EXPECT_LE(w.lx + w.lw, w.x + w.w) << title;
            }
        EXPECT_TRUE(found) << title;
    }
    delete big;
    settle();
    FL_NORMAL_SIZE = normal;
    // The fixture's panes again.
    cameraCorrectionLeftBox = left;
    cameraCorrectionMiddleBox = middle;
    cameraCorrectionRightBox = right;
}

// Presses the button once its label reads "Abort".
struct AbortPress {
    Fl_Button* button;
    bool sent = false;
};
void pressAbortWhenShown(void* data) {
    auto* a = static_cast<AbortPress*>(data);
    if (std::string(a->button->label()) != "Abort") {
        Fl::repeat_timeout(0.05, pressAbortWhenShown, data);
        return;
    }
    a->sent = true;
    clickThroughWindow(a->button);
}

// halvorn failing by its control file: the runner's alert, the label back, nothing stored and the
// page's earlier keys kept (after a statistics request too); an Abort press stops a waiting run.
TEST_F(CameraPageTest, HalvornFailingKeepsThePagesState) {
    writeMicrographs("p_mics", 8);
    typeName(left->inputMicrograph, "p_mics");
    choose(middle->measureAndCorrect1Button);
    press(middle->useFromHeaderButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    // The page's own lines (halvorn may write its result keys before it fails).
    const auto pageLines = [this] {
        std::istringstream in(slurp(projectFile));
        std::string lines;
        for (std::string l; std::getline(in, l);)
            if (l.rfind("PAGE_", 0) == 0) lines += l + "\n";
        return lines;
    };
    const std::string stored = pageLines();
    ASSERT_NE(stored.find("PAGE_03_015_runButtonName: MicrographStatisticsOnly"), std::string::npos);

    struct Case {
        const char* control;
        const char* alert;
    };
    const Case cases[] = {{"ERROR: the camera is gone\n", "An KORVEX error has occurred.\nPlease see output for details.\n"},
                          {"EXIT: 2\n", "An KORVEX error has occurred.\nPlease see output for details.\n\nProgram "
                                        "terminated with exit code 2"}};
    for (const Case& c : cases) {
        for (Fl_Button* b : {middle->calculateStatisticsButton, middle->cameraCorrectionRunButton}) {
            SCOPED_TRACE(std::string(c.control) + b->label());
            std::ofstream(".standin_halvorn.ctl") << c.control;
            const std::string label = b->label();
            dialogs_.alerts.clear();
            dialogs_.answers = {1};
            choose(middle->findCameraStatistics1Button);
            press(b);
            ASSERT_EQ(dialogs_.alerts.size(), 1u);
            EXPECT_EQ(dialogs_.alerts[0], c.alert);
            EXPECT_EQ(b->label(), label);
            EXPECT_EQ(pageLines(), stored);
        }
    }
    // Abort: halvorn holds after its last answer; the second press stops it and removes the run's
    // name, so that a later load fails at it.
    std::ofstream(".standin_halvorn.ctl") << "WAIT: 30\n";
    dialogs_.alerts.clear();
    Fl_Button* run = middle->calculateStatisticsButton;
    AbortPress abort{run};
    // The second press, once the page shows the run going (the event loop runs while halvorn does).
    Fl::add_timeout(0.05, pressAbortWhenShown, &abort);
    press(run);
    Fl::remove_timeout(pressAbortWhenShown, &abort);
    EXPECT_TRUE(abort.sent);
    EXPECT_STREQ(run->label(), "Calculate Statistics");
    EXPECT_EQ(key("PAGE_03_015_runButtonName"), "");
    EXPECT_EQ(key("PAGE_03_006_inputMicrograph"), "p_mics");
}

// The sigma fields take a number only: a typo typed with keys and left with Tab is refused by the
// field's name and the spinner keeps its value; a good one is taken.
TEST_F(CameraPageTest, TheSigmaFieldsRefuseATypoByName) {
    writeMicrographs("p_mics", 8);
    typeName(left->inputMicrograph, "p_mics");
    ASSERT_TRUE(loaded(displayOf(CameraTab::inputMicrographs)));
    choose(middle->measureAndCorrect1Button);
    click(middle->calculateStatisticsButton);
    ASSERT_TRUE(waitFor([&] { return middle->sigmaGroup->active_r() != 0; }, 30)) << printOut();
    const std::pair<Fl_Spinner*, const char*> fields[] = {
        {middle->findCameraStatisticsMinSigma, "Minimum sigma"},
        {middle->findCameraStatisticsMaxSigma, "Maximum sigma"},
    };
    for (const auto& [field, name] : fields) {
        SCOPED_TRACE(name);
        const double kept = field->value();
        for (const char* typo : {"1..5", "1,5", "1.5.", "1e", "--3", " 1 5", "0x10"}) {
            SCOPED_TRACE(typo);
            dialogs_.alerts.clear();
            ASSERT_TRUE(typeIntoSpinner(window, field, typo));
            EXPECT_EQ(field->value(), kept);
            ASSERT_EQ(dialogs_.alerts.size(), 1u);
            EXPECT_EQ(dialogs_.alerts[0].rfind(std::string(name) + ": \"" + typo + "\" is not a number", 0), 0u)
                << dialogs_.alerts[0];
        }
    }
    // A good value between the two: taken (the lower one a step up, written with an exponent).
    const double lower = middle->findCameraStatisticsMinSigma->value();
    const double step = middle->findCameraStatisticsMinSigma->step();
    char typed[64];
    std::snprintf(typed, sizeof typed, "%.6e", lower + step);
    dialogs_.alerts.clear();
    ASSERT_TRUE(typeIntoSpinner(window, middle->findCameraStatisticsMinSigma, typed));
    EXPECT_NEAR(middle->findCameraStatisticsMinSigma->value(), lower + step, 1e-5);
    EXPECT_TRUE(dialogs_.alerts.empty());
}

// A Load over a hand-edited project file: a number that is not one, or the run's name cut short,
// is named in one alert with the failure banner, and the file is left as it was.
TEST_F(CameraPageTest, ALoadOverADamagedEntryNamesIt) {
    writeMicrographs("p_mics", 8);
    left->inputMicrograph->text("p_mics");
    ASSERT_TRUE(loaded(displayOf(CameraTab::inputMicrographs)));
    choose(middle->measureAndCorrect1Button);
    press(middle->calculateStatisticsButton);
    choose(middle->findCameraStatistics1Button);
    dialogs_.answers = {1};
    press(middle->cameraCorrectionRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    ASSERT_EQ(key("PAGE_03_015_runButtonName"), "CAMERA_CORRECTION_MODE_MEASURE_ONLY");
    const std::string stored = slurp(projectFile);
    // The line of `key` with the value `value`, its line end kept or not.
    const auto edited = [&](const std::string& k, const std::string& value, bool lineEnd) {
        const std::size_t at = stored.find(k + ":");
        const std::size_t end = stored.find('\n', at);
        return stored.substr(0, at) + k + ": " + value + (lineEnd ? "\n" : "") +
               (end == std::string::npos ? "" : stored.substr(end + 1));
    };
    const struct {
        std::string text;
        const char* named;
    } cases[] = {
        {stored, nullptr},
        {edited("PAGE_03_012_findCameraStatisticsMinSigma", "0,33x", true),
         "PAGE_03_012_findCameraStatisticsMinSigma: 0,33x"},
        {edited("PAGE_03_015_runButtonName", "CAMERA_CO", false), "CAMERA_CO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named ? c.named : "as stored");
        std::ofstream(projectFile, std::ios::binary | std::ios::trunc) << c.text;
        panel->buffer()->text("");
        dialogs_.alerts.clear();
        press(load);
        EXPECT_EQ(slurp(projectFile), c.text);
        EXPECT_EQ(pagetest::standinRunCount("halvorn"), 2);
        if (!c.named) {
            EXPECT_NE(printOut().find("Successfully loaded previous results."), std::string::npos) << printOut();
            EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
            continue;
        }
        EXPECT_EQ(printOut().find("Successfully loaded"), std::string::npos) << printOut();
        EXPECT_NE(printOut().find(loadProjectFileFailure()), std::string::npos) << printOut();
        ASSERT_EQ(dialogs_.alerts.size(), 1u);
        EXPECT_NE(dialogs_.alerts[0].find(c.named), std::string::npos) << dialogs_.alerts[0];
    }
}

// A Load over results it cannot show, or over a project file emptied, removed or made a FIFO
// while the page is shown: one alert naming the file (and why), the failure banner, the files as
// they were; the results put back, the Load succeeds without an alert again.
TEST_F(CameraPageTest, ALoadOverWhatItCannotReadTellsItOnceAndFails) {
    writeMicrographs("p_mics", 8);
    typeName(left->inputMicrograph, "p_mics");
    ASSERT_TRUE(loaded(displayOf(CameraTab::inputMicrographs)));
    choose(middle->measureAndCorrect1Button);
    press(middle->calculateStatisticsButton);
    choose(middle->findCameraStatistics1Button);
    dialogs_.answers = {1};
    press(middle->cameraCorrectionRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    ASSERT_EQ(key("PAGE_03_015_runButtonName"), "CAMERA_CORRECTION_MODE_MEASURE_ONLY");
    const std::string average = key("0050_MICROGRAPH_CAMERA_AVDENS");
    ASSERT_TRUE(fs::is_regular_file(average + ".plt")) << average;
    const std::string project = projectFile, stored = slurp(project);
    const std::string histogram = slurp(average + ".plt");
    const auto restore = [&] {
        fs::remove(project);
        std::ofstream(project, std::ios::binary) << stored;
        fs::remove_all(average + ".plt");
        std::ofstream(average + ".plt", std::ios::binary) << histogram;
    };
    const struct {
        const char* what;
        std::function<void()> damage;
        std::string named;   // in the one alert
    } cases[] = {
        {"the average's histogram removed", [&] { fs::remove(average + ".plt"); }, average},
        {"the project file emptied", [&] { std::ofstream(project, std::ios::trunc); }, project + ": empty"},
        {"the project file removed", [&] { fs::remove(project); }, project + ": missing"},
        {"the project file a FIFO",
         [&] {
             fs::remove(project);
             ASSERT_EQ(::mkfifo(project.c_str(), 0600), 0);
         },
         project + ": not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        const auto before = pagetest::workFiles();
        panel->buffer()->text("");
        dialogs_.alerts.clear();
        press(load);
        EXPECT_EQ(printOut().find("Successfully loaded"), std::string::npos) << printOut();
        EXPECT_NE(printOut().find(loadProjectFileFailure()), std::string::npos) << printOut();
        ASSERT_EQ(dialogs_.alerts.size(), 1u) << testing::PrintToString(dialogs_.alerts);
        EXPECT_NE(dialogs_.alerts[0].find(c.named), std::string::npos) << dialogs_.alerts[0];
        EXPECT_EQ(pagetest::changedFiles(before), std::vector<std::string>{});
        restore();
        panel->buffer()->text("");
        dialogs_.alerts.clear();
        press(load);
        EXPECT_NE(printOut().find("Successfully loaded previous results."), std::string::npos) << printOut();
        EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    }
    EXPECT_EQ(pagetest::standinRunCount("halvorn"), 2);
}

// Presses the bar's Load once the run button reads "Abort", notes what the press left, then
// presses Abort.
struct LoadDuringRun {
    Fl_Button* run = nullptr;
    Fl_Button* load = nullptr;
    KorvexCameraCorrectionMiddle* middle = nullptr;
    bool pressed = false;
    std::string fileBefore, fileAfter;
    bool measureAfter = false;
};
void pressLoadDuringRun(void* data) {
    auto* l = static_cast<LoadDuringRun*>(data);
    if (std::string(l->run->label()) != "Abort") {
        Fl::repeat_timeout(0.05, pressLoadDuringRun, data);
        return;
    }
    l->pressed = true;
    l->fileBefore = slurp(projectFile);
    clickThroughWindow(l->load);
    l->fileAfter = slurp(projectFile);
    l->measureAfter = l->middle->measureAndCorrect1Button->value() != 0 &&
                      l->middle->measureAndCorrect3Button->value() == 0;
    clickThroughWindow(l->run);
}

// While the page's own program runs, Load is refused with the running job's alert: the page's
// mode and the project file stay as they are, and nothing is added to the running print-out.
TEST_F(CameraPageTest, LoadIsRefusedWhileThePagesProgramRuns) {
    writeMicrographs("p_mics", 8);
    left->inputMicrograph->text("p_mics");
    ASSERT_TRUE(loaded(displayOf(CameraTab::inputMicrographs)));
    choose(middle->measureAndCorrect3Button);
    press(middle->calculateStatisticsButton);
    ASSERT_EQ(key("PAGE_03_005_measureAndCorrect3Button"), "1");
    choose(middle->measureAndCorrect1Button);
    std::ofstream(".standin_halvorn.ctl") << "WAIT: 30\n";
    dialogs_.alerts.clear();
    LoadDuringRun during;
    during.run = middle->calculateStatisticsButton;
    during.load = load;
    during.middle = middle;
    Fl::add_timeout(0.05, pressLoadDuringRun, &during);
    press(middle->calculateStatisticsButton);
    Fl::remove_timeout(pressLoadDuringRun, &during);
    ASSERT_TRUE(during.pressed);
    EXPECT_EQ(during.fileAfter, during.fileBefore);
    EXPECT_TRUE(during.measureAfter);
    EXPECT_TRUE(middle->measureAndCorrect1Button->value());
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts[0],
              "\nA job is running for this page.\nPlease wait for the job to complete.\nThen try to load this page again.\n");
    EXPECT_EQ(printOut().find(loadProjectFileFailure()), std::string::npos) << printOut();
}

}  // namespace
