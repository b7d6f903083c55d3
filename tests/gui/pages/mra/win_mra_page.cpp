// The multi-reference alignment page's panes in a window, run against the quorrin and plintor
// stand-ins of the build root: the 3D tab of a stack of volumes with its counter, a generation, an
// extraction of marked class averages and an alignment, the hand-off to the next page, the Load
// with its choosers answered or closed, and the refusals of bad input.
#include "../../shell/win_fixture.h"
#include "../../viewers/pair_fixture.h"
#include "../common/page_workdir.h"
#include "../common/shell_wizard.h"

#include "pages/common/page_load.h"
#include "pages/mra/mra_page.h"
#include "pages/mra/mra_run.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/continue_window.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <csignal>
#include <array>
#include <cmath>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using Strings = std::vector<std::string>;

// A pair of `count` images of side x side, `sections` to a volume, with a blob moving by image.
void stack(const std::string& name, int count, int side, int sections = 1, std::map<int, std::uint32_t> words = {}) {
    pair_fixture::PairSpec spec;
    spec.width = spec.height = side;
    spec.count = count;
    spec.sections = sections;
    spec.words = std::move(words);
    std::vector<double> values;
    for (int k = 0; k < count; ++k)
        for (int x = 1; x <= side; ++x)
            for (int y = 1; y <= side; ++y)
                values.push_back(1 + k + 20 * std::exp(-((x - side / 2 - k % 3) * (x - side / 2 - k % 3) +
                                                         (y - side / 2) * (y - side / 2)) / 8.0));
    pair_fixture::writePair(name, spec, values);
}

// The shown "How to continue?" window, null when none is.
continueWindowClass* chooserShown() {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (auto* c = dynamic_cast<continueWindowClass*>(w); c && c->shown()) return c;
    return nullptr;
}

// Answers the next chooser from a timer: radio `index` and "&Continue" clicked; -1: closed by the
// window manager.
struct ChooserAnswer {
    int index = 0;
    bool answered = false;
    int tries = 0;
};
void answerChooser(void* data) {
    auto* a = static_cast<ChooserAnswer*>(data);
    continueWindowClass* w = chooserShown();
    if (!w || !w->visible()) {
        Fl::repeat_timeout(0.02, answerChooser, data);
        return;
    }
    if (a->index < 0) {
        a->answered = true;
        // the window manager's close as the toolkit hands it to the window (a message through the
        // X server could arrive after the chooser's loop had gone to sleep for good)
        Fl::handle(FL_CLOSE, w);
        return;
    }
    clickThroughWindow(w->buttons[static_cast<std::size_t>(a->index)]);
    clickThroughWindow(w->continueButton);
    // a window the clicks reached before it took them is clicked again; one that never takes
    // them is closed, so that the test fails instead of waiting for ever
    if (chooserShown() == w) {
        if (++a->tries < 50) Fl::repeat_timeout(0.05, answerChooser, data);
        else w->hide();
        return;
    }
    a->answered = true;
}

class MraPageTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dir.emplace("mra_page", "P", ".korvex_project_mra", "0000_SINGLE_PARTICLES_ANALYIS:\n");
        loadMRAAutoValues();
        resetInputFileName.reset();
        window = new Fl_Double_Window(1530, 850, "multi-reference alignment");
        makeMultiReferenceAlignmentLeft(15, 55, 640, 400);
        makeMultiReferenceAlignmentMiddle(665, 55, 280, 785);
        panel = new KorvexOutput(15, 460, 640, 380);
        makeMultiReferenceAlignmentRight(955, 55, 565, 785);
        window->end();
        outputDisplay[19] = panel;
        WizardChild = 19;
        window->show();
        settle();
        left = multiReferenceAlignmentLeftBox;
        middle = multiReferenceAlignmentMiddleBox;
        right = multiReferenceAlignmentRightBox;
    }
    void TearDown() override {
        wizardCtrlFunction = nullptr;
        wizardCtrlConfirm = false;
        setRunMode(RunMode::Interactive);
        outputDisplay[19] = nullptr;
        WizardChild = 0;
        delete window;
        dir.reset();
        resetInputFileName.reset();
        DialogTest::TearDown();
    }
    // A source of the references chosen: one chosen already is left for another and chosen again,
    // as a user does to have the page take it up anew.
    void source(Fl_Round_Button* b) {
        if (b->value()) clickThroughWindow(b == left->referencesFromFile ? left->referencesFromClassAverages : left->referencesFromFile);
        clickThroughWindow(b);
        settle();
    }
    // Types over a number field and leaves it with Tab.
    void typeAndLeave(Fl_Input_* field, const std::string& text) {
        ASSERT_TRUE(field->visible_r() && field->active_r()) << "no field to type " << text << " into";
        ASSERT_TRUE(typeOver(window, field, text)) << text;
        pressKey(window, FL_Tab);
        settle();
    }
    void type(KorvexInpFile* f, const std::string& name) {
        f->input->take_focus();
        f->text(name);
        settle();
    }
    // The alignment number typed over the field's text and left with Tab.
    void number(const std::string& n) {
        ASSERT_TRUE(typeOver(window, middle->alignmentNumber, n)) << n;
        pressKey(window, FL_Tab);
        settle();
    }
    bool press(Fl_Button* b) {
        const bool ok = multiReferenceAlignmentPress(b);
        settle();
        return ok;
    }
    bool load() {
        const bool ok = loadPage(multiReferenceAlignmentLoad());
        settle();
        return ok;
    }
    // The inputs of an alignment: moved and original particles and two references, 16 x 16.
    void alignmentInputs() {
        stack("moved", 6, 16);
        stack("orig", 6, 16);
        stack("refs", 2, 16);
        source(left->referencesFromFile);
        type(left->particlesFile, "moved");
        type(left->originalParticlesFile, "orig");
        type(left->referencesFile, "refs");
        number("2");
    }

    std::string printOut() const {
        char* t = panel->buffer()->text();
        std::string s(t);
        std::free(t);
        return s;
    }

    std::optional<pagetest::PageWorkDir> dir;
    Fl_Double_Window* window = nullptr;
    KorvexOutput* panel = nullptr;
    KorvexMultiReferenceAlignmentLeft* left = nullptr;
    KorvexMultiReferenceAlignmentMiddle* middle = nullptr;
    KorvexMultiReferenceAlignmentRight* right = nullptr;
};

TEST_F(MraPageTest, VolumeTabOfThreeVolumesWithItsCounter) {
    stack("vols", 3 * 64, 96, 64);   // more sections than a page of tiles: the location counter shows
    source(left->referencesFrom3DVolume);
    type(left->threeDVolumeFile, "vols");
    ASSERT_TRUE(right->volumeTabs->visible());
    ASSERT_EQ(multiReferenceAlignment3DVolumeGallery.size(), 3u);
    Fl_Counter* c = multiReferenceAlignment3DVolumeGalleryCounter;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->minimum(), 1);
    EXPECT_EQ(c->maximum(), 3);
    KorvexGallery* first = multiReferenceAlignment3DVolumeGallery[0];
    KorvexGallery* second = multiReferenceAlignment3DVolumeGallery[1];
    EXPECT_TRUE(first->visible() && !second->visible());
    EXPECT_EQ(c->parent(), first->spareGroup);
    ASSERT_TRUE(waitFor([&] { return first->ready; }));
    // The first volume a page of tiles on and at a smaller size; the second then shows its own
    // sections there.
    clickCounterArrow(first->locationCounter, true);
    settle();
    const int at = first->location();
    ASSERT_GT(at, 1);
    const double zoom = first->zoomSlider->value();
    clickThroughWindow(first->zoomSlider, first->zoomSlider->w() / 4);
    settle();
    const double zoomed = first->zoomSlider->value();
    ASSERT_NE(zoomed, zoom);
    // One click on the right arrow steps one volume: the counter does not run on by itself (its
    // repeat starts half a second after a press whose release it missed).
    clickCounterArrow(c, true);
    settle();
    EXPECT_FALSE(waitFor([&] { return c->value() != 2; }, 0.8)) << c->value();
    EXPECT_TRUE(second->visible() && !first->visible());
    EXPECT_EQ(c->parent(), second->spareGroup);
    EXPECT_EQ(second->firstLocation, 1);
    EXPECT_EQ(second->lastLocation, 64);
    EXPECT_EQ(second->locationOffset, -64);   // images 65 to 128
    ASSERT_FALSE(second->tiles.empty());
    EXPECT_EQ(second->tiles.front()->location - second->locationOffset, 64 + at);
    EXPECT_EQ(second->location(), at);
    EXPECT_DOUBLE_EQ(second->zoomSlider->value(), zoomed);
    if (const char* shots = std::getenv("KX_SHOTS")) writeWindowPicture(window, std::string(shots) + "/page19_volumes.ppm");
    // The arrow keys step it too, the gallery with it.
    click(c);
    ASSERT_EQ(Fl::focus(), c);
    pressKey(window, FL_Right);
    settle();
    EXPECT_EQ(c->value(), 3);
    EXPECT_TRUE(multiReferenceAlignment3DVolumeGallery[2]->visible() && !second->visible());

    // One volume: one gallery, no counter; a header that cannot be read: the alert, an empty tab.
    stack("one", 16, 16, 16);
    type(left->threeDVolumeFile, "one");
    EXPECT_EQ(multiReferenceAlignment3DVolumeGallery.size(), 1u);
    EXPECT_EQ(multiReferenceAlignment3DVolumeGalleryCounter, nullptr);
    std::ofstream("bad.hed") << "not a header";
    std::ofstream("bad.img") << "x";
    type(left->threeDVolumeFile, "bad");
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "Error reading KORVEX header file: bad.hed");
    EXPECT_EQ(right->volumeTab->children(), 0);
}

// The parameter pane follows the projection mode, the alignment mode and the filter; the angle
// pair keeps min below max.
TEST_F(MraPageTest, ParameterPaneFollowsItsRules) {
    source(left->referencesFrom3DVolume);
    EXPECT_TRUE(middle->generationGroup->visible());
    EXPECT_FALSE(middle->angularLimitGroup->visible() || middle->randomSeedGroup->visible());
    EXPECT_TRUE(middle->useMirrorViews->visible());
    const int triangleRow = middle->useMirrorViews->y();
    const auto pick = [this](Fl_Round_Button* b) {
        clickThroughWindow(b);
        settle();
    };
    pick(middle->modeOfProjectionRandom);
    EXPECT_TRUE(middle->randomSeedGroup->visible() && middle->useMirrorViews->visible());
    EXPECT_EQ(middle->useMirrorViews->y(), triangleRow + 30);
    pick(middle->modeOfProjectionTomography);
    EXPECT_TRUE(middle->angularLimitGroup->visible() && !middle->useMirrorViews->visible());
    typeAndLeave(&middle->angularLimitMax->input, "20");
    typeAndLeave(&middle->angularLimitMin->input, "10");
    ASSERT_EQ(middle->angularLimitMin->value(), 10);
    typeAndLeave(&middle->angularLimitMin->input, "25");
    EXPECT_NEAR(middle->angularLimitMin->value(), 19.9, 1e-9);

    source(left->referencesFromFile);
    EXPECT_TRUE(middle->alignmentGroup->visible() && !middle->generationGroup->visible());
    pick(middle->alignRotOnly);
    EXPECT_FALSE(middle->orderGroup->active() || middle->iterationsGroup->active());
    EXPECT_TRUE(middle->radiusGroup->active());
    pick(middle->filterReferencesHPFilter);
    EXPECT_TRUE(middle->filterReferencesHPFilter_DropOff->active() && !middle->filterReferencesLPFilter_HFCutOff->active());
    clickToState(middle->filterReferencesButton, false);
    EXPECT_FALSE(middle->filterGroup->active());
    source(left->referencesFromClassAverages);
    EXPECT_TRUE(middle->selectionGroup->visible() && !middle->alignmentGroup->visible());
}

TEST_F(MraPageTest, GenerationThroughQuorrinEndsOnGetFromFile) {
    stack("vols", 2 * 16, 16, 16, {{60, 5}});
    source(left->referencesFrom3DVolume);
    type(left->threeDVolumeFile, "vols");
    number("3");
    clickThroughWindow(middle->generationAutomatic);   // quorrin's defaults
    middle->numberOfReferences->value(4);
    ASSERT_TRUE(press(middle->generateReferences));
    const auto runs = pagetest::standinAnswers("quorrin");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (Strings{"GUI_MODE", "P", ".korvex_project_mra", "3", "ONLY_FORWARD", "vols",
                                "ASYMMETRIC_TRIANGLE", "0.01", "5", "4", "YES", "1", "YES", "NO"}));
    EXPECT_TRUE(left->referencesFromFile->value());
    EXPECT_TRUE(middle->alignmentGroup->visible() && !middle->generationGroup->visible());
    EXPECT_EQ(left->referencesFile->text(), "P_mraref_3");
    EXPECT_EQ(readProjectFile(projectFile, "0400_MRA_REF_OPTION"), "3D_VOLUME");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_19_045_runButtonName"), "generateReferences");
    EXPECT_TRUE(resetInputFileName.test(20) && resetInputFileName.test(21));
    EXPECT_STREQ(middle->generateReferences->label(), "Generate references");
}

TEST_F(MraPageTest, ExtractionOfMarkedClassAveragesThroughPlintor) {
    stack("classes", 12, 16);
    source(left->referencesFromClassAverages);
    type(left->classAveragesFile, "classes");
    number("2");
    KorvexGallery* g = KorvexMultiReferenceAlignmentRight::gallery(right->classTab);
    ASSERT_NE(g, nullptr);
    g->markedLocations = {9, 4, 12};
    ASSERT_TRUE(press(middle->extractButton));
    // the page's marks under its own name; plintor's marker went with its run
    std::ifstream plt("classes.page19.plt");
    std::stringstream text;
    text << plt.rdbuf();
    EXPECT_EQ(text.str(), "9\n4\n12\n");
    EXPECT_FALSE(fs::exists("classes.plt"));
    const auto runs = pagetest::standinAnswers("plintor");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (Strings{"2D_IMAGES", "EXTRACT", "classes", "P_mraref_2", "PLT_FILE", "classes.plt"}));
    EXPECT_EQ(left->referencesFile->text(), "P_mraref_2");
    // The references are class averages 4, 9 and 12, in ascending order, copied exactly.
    const auto bytes = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string classes = bytes("classes.img"), refs = bytes("P_mraref_2.img");
    const std::size_t image = 16 * 16 * 4;
    ASSERT_EQ(refs.size(), 3 * image);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(refs.substr(i * image, image), classes.substr(static_cast<std::size_t>((std::array{4, 9, 12}[i] - 1)) * image, image)) << i;
    EXPECT_TRUE(left->referencesFromFile->value() && middle->alignmentGroup->visible());
    EXPECT_EQ(readProjectFile(projectFile, "0410_LAST_REFERENCES"), "P_mraref_2");
    EXPECT_EQ(readProjectFile(projectFile, "0400_MRA_REF_OPTION"), "CLASS_AVERAGES");
    EXPECT_TRUE(resetInputFileName.test(20) && resetInputFileName.test(21));

    // An unwritable marker file: the alert, plintor not started.
    source(left->referencesFromClassAverages);
    fs::remove("classes.plt");
    fs::create_directory("classes.plt");
    g = KorvexMultiReferenceAlignmentRight::gallery(right->classTab);
    ASSERT_NE(g, nullptr);
    g->markedLocations = {3};
    EXPECT_FALSE(press(middle->extractButton));
    EXPECT_EQ(dialogs_.alerts.back(), "Error opening file: classes.plt");
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 1);
}

TEST_F(MraPageTest, AlignmentShowsItsParticlesAndNextOpensTheChooser) {
    pagetest::ShellWizard wizard;
    alignmentInputs();
    ASSERT_TRUE(press(middle->runButton));
    EXPECT_EQ(pagetest::standinRunCount("quorrin"), 1);
    EXPECT_EQ(left->alignedParticlesOutput->text(), "P_mra_aligned_2");
    EXPECT_NE(KorvexMultiReferenceAlignmentRight::gallery(right->alignedTab), nullptr);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_19_045_runButtonName"), "MRA-RUN");
    EXPECT_EQ(wizardCtrlFunction, right->wizardBox);
    // Next: the chooser with page 20 preselected; "&Continue" goes there.
    // (the start page that names the project is not built here: Next checks the working directory only)
    const bool taku = takuMode;
    takuMode = false;
    wizard.next->callback(nextButton_cb);
    click(wizard.next);
    takuMode = taku;
    continueWindowClass* w = chooserShown();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->buttons.size(), 2u);
    EXPECT_TRUE(w->buttons[0]->value());
    EXPECT_STREQ(w->buttons[0]->label(), "MSA and Classification of Aligned Particle Images");
    clickThroughWindow(w->continueButton);
    EXPECT_TRUE(waitFor([&] { return iWizard->value() == iWizard->child(20); }));

    // quorrin failing: by an error in its print-out, and by its exit status alone.
    for (const char* control : {"ERROR: no references today\n", "EXIT: 2\n"}) {
        std::ofstream(".standin_quorrin.ctl") << control;
        const int before = pagetest::standinRunCount("quorrin");
        fs::remove("P_mra_aligned_2.hed");
        writeProjectFile(projectFile, "PAGE_19_045_runButtonName", "keep");
        EXPECT_FALSE(press(middle->runButton)) << control;
        EXPECT_EQ(pagetest::standinRunCount("quorrin"), before + 1);
        EXPECT_EQ(readProjectFile(projectFile, "PAGE_19_045_runButtonName"), "keep") << control;
        EXPECT_STREQ(middle->runButton->label(), "Run");
    }
}

TEST_F(MraPageTest, LoadReplaysThroughItsChoosersWithoutStartingAnything) {
    alignmentInputs();
    ASSERT_TRUE(press(middle->runButton));
    writeProjectFile(projectFile, "PAGE_19_045_runButtonName", "MRA-RUN-GetFrom3DVolume");
    const int quorrin = pagetest::standinRunCount("quorrin");
    // Closed by the window manager: no replay.
    ChooserAnswer closed{-1};
    Fl::add_timeout(0.02, answerChooser, &closed);
    EXPECT_FALSE(load());
    EXPECT_TRUE(closed.answered);
    // "Multi-reference alignment": the alignment shown again.
    left->alignedParticlesOutput->text("");
    ChooserAnswer align{1};
    Fl::add_timeout(0.02, answerChooser, &align);
    EXPECT_TRUE(load());
    EXPECT_TRUE(align.answered);
    EXPECT_EQ(left->alignedParticlesOutput->text(), "P_mra_aligned_2");
    EXPECT_EQ(std::string(middle->alignmentNumber->value()), "2");
    EXPECT_EQ(pagetest::standinRunCount("quorrin"), quorrin);

    // The selection's chooser answered "Select references from class averages": the marks come
    // back from the marker file into the class averages' gallery.
    stack("classes", 12, 16);
    std::ofstream("classes.plt") << "9\n4\n12\n";
    writeProjectFile(projectFile, "PAGE_19_003_classAveragesFile", "classes");
    writeProjectFile(projectFile, "PAGE_19_045_runButtonName", "MRA-RUN-SelectClassAverages");
    ChooserAnswer select{0};
    Fl::add_timeout(0.02, answerChooser, &select);
    EXPECT_TRUE(load());
    EXPECT_TRUE(select.answered);
    EXPECT_TRUE(left->referencesFromClassAverages->value());
    KorvexGallery* g = KorvexMultiReferenceAlignmentRight::gallery(right->classTab);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->markedLocations, (std::vector<int>{9, 4, 12}));
    EXPECT_EQ(pagetest::standinRunCount("quorrin"), quorrin);
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 0);
}

// The Load shows the page's own alignment, also when the shared result keys name other pairs by
// then (a later page's run, as the MSA page after the 3D leaves its moved particles under
// "0320_LAST_PARTICLES_MOVED"); a pair of its own that was rewritten since is told, not shown.
TEST_F(MraPageTest, LoadShowsThePagesOwnAlignmentAfterTheSharedKeysMovedOn) {
    pagetest::ShellWizard wizard;
    alignmentInputs();
    stack("cls", 4, 16);
    type(left->classAveragesFile, "cls");
    ASSERT_TRUE(press(middle->runButton));
    const std::string aligned = left->alignedParticlesOutput->text();
    ASSERT_EQ(aligned, "P_mra_aligned_2");
    stack("later_aligned", 3, 16);
    stack("later_moved", 3, 16);
    stack("later_refs", 5, 16);
    writeProjectFile(projectFile, kMraAlignedKey, "later_aligned");
    writeProjectFile(projectFile, kMraMovedKey, "later_moved");
    writeProjectFile(projectFile, kMraReferencesKey, "later_refs");

    Fl_Button load(0, 0, 10, 10, "Load");
    window->add(load);
    loadButton = &load;
    iWizard->value(iWizard->child(19));
    window->hide();
    window->show();
    settle();
    const auto pressLoad = [&] {
        panel->buffer()->text("");
        dialogs_.alerts.clear();
        clickThroughWindow(&load);
        waitFor([&] { return printOut().find("loaded previous results") != std::string::npos ||
                             printOut().find("Loading old results failed") != std::string::npos; });
        settle();
    };
    const auto shown = [&](Fl_Group* tab) {
        KorvexGallery* g = KorvexMultiReferenceAlignmentRight::gallery(tab);
        return g ? g->file.headerFileName : std::string("(no gallery)");
    };
    pressLoad();
    EXPECT_NE(printOut().find("Successfully loaded previous results."), std::string::npos) << printOut();
    EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts.front();
    EXPECT_EQ(left->alignedParticlesOutput->text(), aligned);
    EXPECT_EQ(shown(right->alignedTab), aligned + ".hed");
    EXPECT_EQ(left->referencesFile->text(), "refs");
    EXPECT_EQ(shown(right->referencesTab), "refs.hed");

    // the page's own aligned particles written anew by another run
    const std::string alignedHeader = pagetest::fileBytes(aligned + ".hed"), alignedData = pagetest::fileBytes(aligned + ".img");
    stack(aligned, 4, 16);
    pressLoad();
    EXPECT_NE(printOut().find("Loading old results failed."), std::string::npos) << printOut();
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_NE(dialogs_.alerts[0].find(aligned + " was rewritten"), std::string::npos) << dialogs_.alerts[0];
    std::ofstream(aligned + ".hed", std::ios::binary | std::ios::trunc) << alignedHeader;
    std::ofstream(aligned + ".img", std::ios::binary | std::ios::trunc) << alignedData;
    pressLoad();
    ASSERT_NE(printOut().find("Successfully loaded previous results."), std::string::npos) << printOut();

    // a pair the fields show, its header made a link to a device since: the field's name is the
    // same, and the Load still names the header and why
    for (const std::string pair : {"refs", "cls"}) {
        SCOPED_TRACE(pair);
        const std::string header = pagetest::fileBytes(pair + ".hed");
        std::filesystem::remove(pair + ".hed");
        std::filesystem::create_symlink("/dev/zero", pair + ".hed");
        pressLoad();
        EXPECT_NE(printOut().find("Loading old results failed."), std::string::npos) << printOut();
        EXPECT_EQ(dialogs_.alerts.size(), 1u) << testing::PrintToString(dialogs_.alerts);
        EXPECT_NE(dialogs_.alerts.empty() ? std::string::npos : dialogs_.alerts[0].find(pair + ".hed: not a regular file"),
                  std::string::npos) << testing::PrintToString(dialogs_.alerts);
        std::filesystem::remove(pair + ".hed");
        std::ofstream(pair + ".hed", std::ios::binary) << header;
    }
    window->remove(load);
    loadButton = nullptr;
}

TEST_F(MraPageTest, ChecksPopUpAndMoveTheFocus) {
    alignmentInputs();
    struct C { const char* number; const char* particles; const char* message; Fl_Widget* focus; };
    for (const C& c : {C{"", "moved", "\nPlease give this alignment a number.\n\n", middle->alignmentNumber},
                       C{"0", "moved", "\nAlignment number must be greater than ZERO.\n\n", middle->alignmentNumber},
                       C{"2", "gone", "\nPlease specify the input (moved) particles file.\n\n", left->particlesFile->input}}) {
        number(c.number);
        left->particlesFile->text(c.particles);
        dialogs_.popups.clear();
        EXPECT_FALSE(press(middle->runButton));
        ASSERT_FALSE(dialogs_.popups.empty()) << c.message;
        EXPECT_EQ(dialogs_.popups.back().first, c.message);
        EXPECT_EQ(Fl::focus(), c.focus) << c.message;
    }

    // The number that would name the moved particles as the input: one alert, then raised.
    left->particlesFile->text("P_mra_3");
    dialogs_.alerts.clear();
    typeAndLeave(middle->alignmentNumber, "3");
    EXPECT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(std::string(middle->alignmentNumber->value()), "4");
}

TEST_F(MraPageTest, HowToContinuePresetsTheTwoBuiltRows) {
    stack("vols", 32, 16, 16);
    stack("classes", 4, 16);
    writeProjectFile(projectFile, "0490_LAST_3D", "vols");
    writeProjectFile(projectFile, "0380_LAST_CLASSUMS_FINAL", "classes");
    loadKorvexOption(19, {"get3DVolumeFromFileButton", "0490_LAST_3D"});
    settle();
    EXPECT_TRUE(left->referencesFrom3DVolume->value() && left->threeDVolumeGroup->visible());
    EXPECT_TRUE(middle->generationGroup->visible());
    EXPECT_EQ(left->threeDVolumeFile->text(), "vols");
    EXPECT_EQ(multiReferenceAlignment3DVolumeGallery.size(), 2u);
    loadKorvexOption(19, {"selectFromClassAveragesButton", "0380_LAST_CLASSUMS_FINAL"});
    settle();
    EXPECT_TRUE(left->referencesFromClassAverages->value() && middle->selectionGroup->visible());
    EXPECT_EQ(left->classAveragesFile->text(), "classes");
    EXPECT_NE(KorvexMultiReferenceAlignmentRight::gallery(right->classTab), nullptr);
}

// The page shown: empty inputs preset from the project's results, the defaults and the proposed
// number on the first showing, the Load button bound.
TEST_F(MraPageTest, FirstShowingPresetsInputsDefaultsAndTheNumber) {
    pagetest::ShellWizard wizard;
    stack("all", 4, 16);
    stack("orig", 6, 16);
    for (const auto& [key, value] : {std::pair<const char*, const char*>{"0360_LAST_CLASSUMS_ALIGNED", "gone"},
                                     {"0350_LAST_CLASSUMS_ALL", "all"}, {"0295_PARTICLES_ORIGINAL", "orig"},
                                     {"0330_LAST_NUMBER_MSA", "2"}, {"0390_LAST_NUMBER_ALIGN", "5"}})
        writeProjectFile(projectFile, key, value);
    Fl_Button load(0, 0, 10, 10, "Load");
    window->add(load);
    loadButton = &load;
    iWizard->value(iWizard->child(19));
    window->hide();
    window->show();
    settle();
    EXPECT_EQ(left->classAveragesFile->text(), "all");
    EXPECT_EQ(left->particlesFile->text(), "orig");
    EXPECT_EQ(left->originalParticlesFile->text(), "orig");
    EXPECT_EQ(Fl::focus(), left->originalParticlesFile->input);
    EXPECT_EQ(std::string(middle->alignmentNumber->value()), "6");
    EXPECT_EQ(middle->numberOfReferences->value(), 50);   // quorrin's defaults
    EXPECT_DOUBLE_EQ(middle->threshold->value(), 0.01);
    // Load without any entry of the page: the failure banner.
    clickThroughWindow(&load);
    settle();
    EXPECT_NE(printOut().find("Loading old results failed."), std::string::npos);
    window->remove(load);
    loadButton = nullptr;
}

// Without the project's numbers the field stays empty and takes the focus.
TEST_F(MraPageTest, FirstShowingWithoutNumbersFocusesTheNumber) {
    pagetest::ShellWizard wizard;
    iWizard->value(iWizard->child(19));
    window->hide();
    window->show();
    settle();
    EXPECT_EQ(std::string(middle->alignmentNumber->value()), "");
    EXPECT_EQ(Fl::focus(), middle->alignmentNumber);
}

// While quorrin runs, the other run button does nothing; "Run", now "Abort", stops quorrin and the
// processes it started.
TEST_F(MraPageTest, AbortStopsQuorrinAndItsChildren) {
    alignmentInputs();
    std::ofstream(".standin_quorrin.ctl") << "WAIT: 20\nCHILD: 30\n";
    writeProjectFile(projectFile, "PAGE_19_045_runButtonName", "MRA-RUN");
    struct Presses {
        KorvexMultiReferenceAlignmentMiddle* middle = nullptr;
        bool refused = false, aborted = false;
        static void press(void* data) {
            auto* p = static_cast<Presses*>(data);
            if (childPID[19] == 0 || pagetest::standinRunCount("quorrin") == 0) {   // forked is not started
                Fl::repeat_timeout(0.1, press, data);
                return;
            }
            p->refused = !multiReferenceAlignmentPress(p->middle->generateReferences) &&
                         std::string(p->middle->generateReferences->label()) == "Generate references";
            clickThroughWindow(p->middle->runButton);   // labelled "Abort"
            p->aborted = true;
        }
    } presses;
    presses.middle = middle;
    Fl::add_timeout(0.2, Presses::press, &presses);
    EXPECT_FALSE(press(middle->runButton));
    ASSERT_TRUE(waitFor([&] { return presses.aborted && std::string(middle->runButton->label()) == "Run"; }, 30));
    EXPECT_TRUE(presses.refused);
    EXPECT_EQ(childPID[19], 0);
    EXPECT_NE(printOut().find("P R O C E S S   A B O R T E D"), std::string::npos);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_19_045_runButtonName"), "");
    EXPECT_EQ(pagetest::standinRunCount("quorrin"), 1);
    for (const auto& run : pagetest::standinRuns("quorrin"))
        for (const std::string& pid : run.eventValues("CHILD"))
            EXPECT_TRUE(waitFor([&] { return ::kill(std::stoi(pid), 0) != 0; }, 10)) << "child " << pid << " left";
}

// Spawn: the alignment's answers go into a job script and nothing is shown; an extraction still
// runs plintor at once, with no job script.
TEST_F(MraPageTest, SpawnRecordsTheAlignmentAndExtractsAtOnce) {
    stack("classes", 6, 16);
    source(left->referencesFromClassAverages);
    type(left->classAveragesFile, "classes");
    number("5");
    KorvexGallery* g = KorvexMultiReferenceAlignmentRight::gallery(right->classTab);
    ASSERT_NE(g, nullptr);
    g->markedLocations = {2, 5};
    setRunMode(RunMode::Spawn);
    ASSERT_TRUE(press(middle->extractButton)) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    for (const auto& e : fs::directory_iterator(".")) EXPECT_NE(e.path().extension(), ".b") << e.path();
    EXPECT_EQ(pagetest::standinRunCount("plintor"), 1);
    EXPECT_EQ(left->referencesFile->text(), "P_mraref_5");

    alignmentInputs();
    setRunMode(RunMode::Spawn);
    EXPECT_TRUE(press(middle->runButton));
    EXPECT_STREQ(middle->runButton->label(), "Run");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_19_045_runButtonName"), "MRA-RUN-SelectClassAverages");
    EXPECT_EQ(left->alignedParticlesOutput->text(), "");
    std::string script;
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().filename().string().rfind("acc_", 0) == 0 && e.path().extension() == ".b") script = e.path();
    ASSERT_FALSE(script.empty());
    std::ifstream in(script);
    std::stringstream text;
    text << in.rdbuf();
    for (const char* answer : {"REFERENCE_FILE\n", "refs\n", "moved\n", "orig\n", "-180,180\n"})
        EXPECT_NE(text.str().find(answer), std::string::npos) << answer;
    // The job ends before its folder is removed (it would write into it while it goes): its last
    // step removes the script.
    EXPECT_TRUE(waitFor([&] {
        return readProjectFile(projectFile, jobStatusKey(19)) == "completed" && !fs::exists(script);
    }, 60)) << readProjectFile(projectFile, jobStatusKey(19));
}

}  // namespace

namespace {

bool holds(const Strings& answers, const std::string& answer) {
    return std::find(answers.begin(), answers.end(), answer) != answers.end();
}

// The tomographic limits as a user types them: a pair is corrected when an edit is finished (Tab,
// Enter, the run pressed), never on a key, and the run reads the corrected pair.
TEST_F(MraPageTest, TheAngularLimitsAreCorrectedWhenAnEditIsFinished) {
    stack("vols", 2 * 16, 16, 16, {{60, 5}});
    source(left->referencesFrom3DVolume);
    type(left->threeDVolumeFile, "vols");
    number("3");
    click(middle->modeOfProjectionTomography);
    settle();
    ASSERT_TRUE(middle->angularLimitGroup->visible());
    ASSERT_TRUE(typeOver(window, &middle->angularLimitMax->input, "200"));
    pressKey(window, FL_Tab);
    ASSERT_TRUE(typeOver(window, &middle->angularLimitMin->input, "20"));
    pressKey(window, FL_Tab);
    ASSERT_TRUE(typeOver(window, &middle->angularLimitMax->input, "100"));
    EXPECT_STREQ(middle->angularLimitMax->input.value(), "100") << "no correction while typing";
    pressKey(window, FL_Tab);
    settle();
    EXPECT_EQ(middle->angularLimitMin->value(), 20);
    EXPECT_EQ(middle->angularLimitMax->value(), 100);
    // A Max below Min, finished with Enter: Max just above Min.
    ASSERT_TRUE(typeOver(window, &middle->angularLimitMax->input, "10"));
    pressKey(window, FL_Enter);
    settle();
    EXPECT_NEAR(middle->angularLimitMax->value(), 20.1, 1e-9);
    // A Max below Min and the run pressed at once: quorrin gets the corrected pair.
    ASSERT_TRUE(typeOver(window, &middle->angularLimitMax->input, "15"));
    click(middle->generateReferences);
    settle();
    const auto runs = pagetest::standinAnswers("quorrin");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(holds(runs[0], "20,20.1")) << testing::PrintToString(runs[0]);
    EXPECT_NEAR(middle->angularLimitMax->value(), 20.1, 1e-9);
}

// The random seed is a whole number: shown, typed to quorrin and stored in full.
TEST_F(MraPageTest, TheRandomSeedIsTypedWhole) {
    stack("vols", 2 * 16, 16, 16, {{60, 5}});
    source(left->referencesFrom3DVolume);
    type(left->threeDVolumeFile, "vols");
    click(middle->modeOfProjectionRandom);
    settle();
    ASSERT_TRUE(middle->randomSeedGroup->visible());
    int runs = 0;
    for (const char* seed : {"1234567", "2147483647"}) {
        SCOPED_TRACE(seed);
        number("3");
        ASSERT_TRUE(typeOver(window, &middle->randomSeed->input, seed));
        pressKey(window, FL_Tab);
        settle();
        EXPECT_STREQ(middle->randomSeed->input.value(), seed);
        click(middle->generateReferences);
        settle();
        const auto answers = pagetest::standinAnswers("quorrin");
        ASSERT_EQ(answers.size(), static_cast<std::size_t>(++runs));
        EXPECT_TRUE(holds(answers.back(), seed)) << testing::PrintToString(answers.back());
        const std::vector<std::string> lines = pagetest::pageLines(projectFile, 19);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find("_randomSeed: " + std::string(seed)) != std::string::npos;
        })) << testing::PrintToString(lines);
        source(left->referencesFrom3DVolume);
    }
}

// A number the user typed is not replaced by the proposed one after an extraction.
TEST_F(MraPageTest, ATypedAlignmentNumberStaysAfterTheExtraction) {
    writeProjectFile(projectFile, "0390_LAST_NUMBER_ALIGN", "5");
    stack("classes", 12, 16);
    source(left->referencesFromClassAverages);
    type(left->classAveragesFile, "classes");
    EXPECT_STREQ(middle->alignmentNumber->value(), "6") << "the proposal";
    ASSERT_TRUE(typeOver(window, middle->alignmentNumber, "2"));
    pressKey(window, FL_Tab);
    settle();
    KorvexGallery* g = KorvexMultiReferenceAlignmentRight::gallery(right->classTab);
    ASSERT_NE(g, nullptr);
    g->markedLocations = {4};
    click(middle->extractButton);
    settle();
    ASSERT_EQ(pagetest::standinRunCount("plintor"), 1);
    EXPECT_EQ(left->referencesFile->text(), "P_mraref_2");
    EXPECT_STREQ(middle->alignmentNumber->value(), "2");
}

// The alignment number, a cell of the alignment and the threshold take a number of their kind only:
// a typo typed with keys and left with Tab is refused by the field's name and the field keeps what
// it held; a good one is taken.
TEST_F(MraPageTest, TheNumberFieldsRefuseATypoByName) {
    struct Field {
        Fl_Input_* input;
        const char* name;
        const char* kind;
        std::function<std::string()> held;
        const char* good;
    };
    const auto text = [](Fl_Input_* in) { return std::function<std::string()>([in] { return std::string(in->value()); }); };
    const auto number = [](Fl_Valuator* v) { return std::function<std::string()>([v] { return std::to_string(v->value()); }); };
    const auto check = [&](const Field& f, std::initializer_list<const char*> typos) {
        SCOPED_TRACE(f.name);
        const std::string kept = f.held();
        for (const char* typo : typos) {
            SCOPED_TRACE(typo);
            dialogs_.alerts.clear();
            ASSERT_TRUE(typeOver(window, f.input, typo));
            pressKey(window, FL_Tab);
            settle();
            EXPECT_EQ(f.held(), kept);
            ASSERT_EQ(dialogs_.alerts.size(), 1u);
            EXPECT_EQ(dialogs_.alerts[0].rfind(std::string(f.name) + ": \"" + typo + "\" is not " + f.kind, 0), 0u)
                << dialogs_.alerts[0];
        }
        dialogs_.alerts.clear();
        ASSERT_TRUE(typeOver(window, f.input, f.good));
        pressKey(window, FL_Tab);
        settle();
        EXPECT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    };
    alignmentInputs();
    ASSERT_TRUE(middle->alignmentGroup->visible_r());
    check({middle->alignmentNumber, "Give this alignment a number", "a whole number", text(middle->alignmentNumber), "3"},
          {"1..5", "2,5", "1e", "--3", "-3", " 1 5", "0x10", "2.5"});
    EXPECT_STREQ(middle->alignmentNumber->value(), "3");
    Fl_Value_Input* shift = middle->alignmentParametersMaxShiftOverall;
    check({&shift->input, "Overall", "a number", number(shift), "1.5e-1"},
          {"0..5", "0,5", "0.5.", "1e", "--3", " 1 5", "0x10"});
    EXPECT_DOUBLE_EQ(shift->value(), 0.15);

    stack("vols", 2 * 16, 16, 16, {{60, 5}});
    source(left->referencesFrom3DVolume);
    type(left->threeDVolumeFile, "vols");
    ASSERT_TRUE(middle->threshold->visible_r());
    check({&middle->threshold->input, "Threshold", "a number", number(middle->threshold), "-99999"},
          {"1..5", "1,5", "1.5.", "1e", "--3", " 1 5", "0x10"});
    EXPECT_EQ(middle->threshold->value(), -99999);
}

}  // namespace
