// The stand-alone FSC page's panes in a window: the mode switch (inputs, tabs, the conversion mode
// word, the output groups), the point-group menu and its n field, the reload of volcmp's stored
// answers, the galleries of a file of five volumes, and runs of the real volcmp from the Run button
// with their refusals.
#include "fsc_page_fixture.h"
#include "../../shell/win_label_fit.h"
#include "../../viewers/pair_fixture.h"

#include "pages/fsc/standalone_page.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using pair_fixture::PairSpec;

// `count` volumes of n^3: one smooth object, independent noise in each.
void writeVolumes(const std::string& base, int n, int count, unsigned seed, float pixelSize = 1.2f) {
    PairSpec s;
    s.width = n;
    s.height = n;
    // The file counts its images over the volumes together and `sections` gives the images of one
    // volume: n = 8 and count = 5 make 40 images in volumes of 8. The product width x height x
    // count must equal the number of values pushed into `v` below.
    s.count = n * count;
    s.sections = n;
    s.words = {{123, pair_fixture::realBits(pixelSize)}};
    // One generator runs through the volumes, so each gets its own noise, while a fixed seed gives
    // the same file on every run. Files to be compared take different seeds: the object is the
    // same and the noise is not.
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 0.05);
    std::vector<double> v;
    // The cast comes first so that the product is formed in size_t and not in int.
    v.reserve(static_cast<std::size_t>(n) * n * n * count);
    for (int c = 0; c < count; ++c)
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x)
                for (int y = 0; y < n; ++y) {
                    // The object is a Gaussian centred on voxel n / 2, with a width that grows
                    // with the volume: its deviation is 1 voxel for n = 8 and 4 voxels for n = 32.
                    // The peak is 1, against noise of deviation 0.05.
                    const double r2 = std::pow(x - n / 2, 2) + std::pow(y - n / 2, 2) + std::pow(z - n / 2, 2);
                    v.push_back(std::exp(-r2 / (2.0 * (n / 8.0) * (n / 8.0))) + noise(rng));
                }
    pair_fixture::writePair(base, s, v);
}

// The tests work on the three panes through `left`, `middle` and `right`, which are borrowed from
// the globals and not deleted here. The panes must exist before the pointers are read, so SetUp
// shows the page first.
class StandalonePage : public fsc_fixture::FscPageTest {
protected:
    void SetUp() override {
        // The tests use bare file names and check that `_volcmp.dff` is absent, so each has to
        // begin in a directory without another test's files.
        enterScratch("/tmp/kx_fsc_page_XXXXXX");
        showPage(23, "FSC page", makeVolcmpCorrelationStandaloneLeft, makeVolcmpCorrelationStandaloneMiddle,
                 makeVolcmpCorrelationStandaloneRight);
        left = volcmpCorrelationStandaloneLeftBox;
        middle = volcmpCorrelationStandaloneMiddleBox;
        right = volcmpCorrelationStandaloneRightBox;
    }
    void press(FscMode mode) { middle->chooseMode(mode); }
    // Calls the run function directly for its result; the test of the pixel sizes clicks the
    // button instead and judges the refusal by its alert.
    bool run() { return FSCRunStandalone(middle->runButton); }
    KorvexVolcmpCorrelationStandaloneLeft* left = nullptr;
    KorvexVolcmpCorrelationStandaloneMiddle* middle = nullptr;
    KorvexVolcmpCorrelationStandaloneRight* right = nullptr;
};

TEST_F(StandalonePage, ModesShowTheirInputsTabsAndConversionWord) {
    EXPECT_EQ(middle->mode(), FscMode::Sequential);
    EXPECT_TRUE(left->subVolumesGroup->visible());
    EXPECT_TRUE(right->subVolumes.tabs->visible());
    EXPECT_EQ(singleCommand.modeWord, "GUI_FSC_SEQ");
    press(FscMode::SequentialPairs);
    // Both sequential modes share one conversion word, so the word alone does not tell them apart;
    // `mode()` does.
    EXPECT_EQ(singleCommand.modeWord, "GUI_FSC_SEQ");
    press(FscMode::Parallel);
    EXPECT_EQ(singleCommand.modeWord, "GUI_FSC");
    EXPECT_TRUE(left->twoVolumesGroup->visible() && !left->subVolumesGroup->visible());
    EXPECT_TRUE(right->twoVolumes.tabs->visible() && !right->subVolumes.tabs->visible());
    // The output groups are placed from the bottom of the input group in view, 10 pixels apart, so
    // a change of that group's height has to move both.
    EXPECT_EQ(left->pltGroup->y(), left->twoVolumesGroup->y() + left->twoVolumesGroup->h() + 10);
    EXPECT_EQ(left->csvGroup->y(), left->pltGroup->y() + left->pltGroup->h() + 10);
    EXPECT_EQ(right->twoVolumes.tabs->value(), right->twoVolumes.galleryTabs[0]);
    // Font 1 is FLTK's bold Helvetica: the tab in front is marked by its label.
    EXPECT_EQ(right->twoVolumes.galleryTabs[0]->labelfont(), 1);
    press(FscMode::OneReference);
    EXPECT_TRUE(left->oneReferenceGroup->visible() && right->oneReference.tabs->visible());

    // the n field follows the point group
    const Fl_Menu_Item* cn = middle->pointGroupButton->find_item("Cyclic/CN");
    ASSERT_NE(cn, nullptr);
    ASSERT_TRUE(pickMenuItem(middle->pointGroupButton, cn));
    settle();
    EXPECT_STREQ(middle->pointGroupButton->label(), "CN");
    EXPECT_TRUE(middle->nField->visible());
    ASSERT_TRUE(pickMenuItem(middle->pointGroupButton, middle->pointGroupButton->find_item("Cyclic/C5")));
    settle();
    EXPECT_STREQ(middle->pointGroupButton->label(), "C5");
    // C5 fixes the order of the axis, so the field that CN needed goes away again. With C5 the
    // anisotropic choice and its views are inactive; the reload test below has the views active
    // with an icosahedral group.
    EXPECT_FALSE(middle->nField->visible());
    EXPECT_FALSE(middle->anisotropicButton->active());
    EXPECT_FALSE(middle->viewsGroup->active());
    if (const char* shots = std::getenv("KX_SHOTS")) writeWindowPicture(window, std::string(shots) + "/fsc_standalone.ppm");
    std::string cut;
    // The cut labels are joined into one string so that a failure prints their texts.
    for (const std::string& c : cutLabels(window, window->w(), window->h())) cut += c + "\n";
    EXPECT_EQ(cut, "");
}

TEST_F(StandalonePage, ReloadFromTheStoredAnswers) {
    writeVolumes("pa", 8, 1, 1);
    // `pa` exists and `gone` does not: the reload has to fill the first field and leave the second
    // empty. The stored voxel size 2.5 also differs from the 1.2 in the header of `pa`, so the
    // check below shows that the stored answer wins over the header.
    std::ofstream("_volcmp.dff") << "ANISOTROPIC_FSC: YES\nLOOK_AT_TOPVIEWS: TOP_VIEWS\nREF_OPT: PARALLEL_COMPARISON\n"
                                    "INP_PARA_FILE_1_3D: pa\nINP_PARA_FILE_2_3D: gone\nPOINTGROUP_SYMMETRY: I\n"
                                    "FILL_DEGREE: 0.5\nANGSTROM_PER_VOXEL: 2.5\n";
    ASSERT_EQ(resetVolcmpStandaloneValues(true), 1);
    EXPECT_EQ(middle->mode(), FscMode::Parallel);
    EXPECT_EQ(left->first.field->text(), "pa");
    EXPECT_EQ(left->second.field->text(), "");
    EXPECT_TRUE(middle->anisotropicButton->value());
    EXPECT_TRUE(middle->viewsGroup->active());
    EXPECT_TRUE(middle->topViewsButton->value());
    EXPECT_STREQ(middle->pointGroupButton->label(), "Icosahedral");
    EXPECT_DOUBLE_EQ(middle->fillDegree->value(), 0.5);
    EXPECT_DOUBLE_EQ(middle->voxelSize->value(), 2.5);
    EXPECT_EQ(right->twoVolumes.galleries[0].galleries.size(), 1u);
}

TEST_F(StandalonePage, FiveVolumesFiveGalleriesAndOneCounter) {
    writeVolumes("five", 8, 5, 2);
    set(left->subVolumes.field, "five");
    // The reference is to the struct, not to its widgets: choosing another file replaces the
    // galleries and the counter, so they are read through `g` each time and not kept in locals.
    FSCGalleryStruct& g = right->subVolumes.galleries[0];
    ASSERT_EQ(g.galleries.size(), 5u);
    ASSERT_NE(g.counter, nullptr);
    EXPECT_EQ(g.counter->maximum(), 5);
    // The counter starts at 1 and the galleries are indexed from 0: three clicks lead to 4, which
    // shows gallery 3.
    for (int i = 0; i < 3; ++i) clickCounterArrow(g.counter, true);
    EXPECT_EQ(g.counter->value(), 4);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g.galleries[static_cast<std::size_t>(i)]->visible() != 0, i == 3) << i;
    writeVolumes("one", 8, 1, 3);
    set(left->subVolumes.field, "one");
    EXPECT_EQ(g.galleries.size(), 1u);
    // A single volume has no counter, so code that uses the pointer must allow for null.
    EXPECT_EQ(g.counter, nullptr);
}

TEST_F(StandalonePage, RunsOfTheRealVolcmpAndTheirRefusals) {
    // the refusals come first, as pop-ups, and nothing runs
    EXPECT_FALSE(run());
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_EQ(dialogs_.popups[0].first, "\nPlease browse for input 3D sub-volumes file.\n\n");
    writeVolumes("halves", 32, 2, 4, 0.0f);   // no pixel size in the header: none is offered
    set(left->subVolumes.field, "halves.hed");
    EXPECT_FALSE(run());
    EXPECT_EQ(dialogs_.popups.back().first, "\nPlease specify the pointgroup.\n\n");
    middle->choosePointGroup("No symmetry");
    EXPECT_FALSE(run());
    EXPECT_EQ(dialogs_.popups.back().first, "\nPlease specify the voxel size.\n\n");
    // The answers file is still absent after three refusals: the checks come before anything is
    // written.
    EXPECT_FALSE(fs::exists("_volcmp.dff"));

    ASSERT_TRUE(typeOver(window, &middle->voxelSize->input, "1.2"));
    pressKey(window, FL_Tab);
    press(FscMode::SequentialPairs);
    set(left->subVolumes.field, "halves.hed");
    // The last alert is added to the message only if there is one, since back() on an empty vector
    // is undefined.
    ASSERT_TRUE(run()) << panel->buffer()->text() << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    // The output names are built from the input name without its `.hed`.
    EXPECT_EQ(left->pltOutput->text(), "halves_fsc.plt");
    EXPECT_EQ(left->csvOutput->text(), "halves_fsc.csv");
    EXPECT_TRUE(fs::exists("halves_fsc.plt") && fs::exists("halves_fsc.csv"));
    EXPECT_TRUE(fs::exists("halves.hed") && fs::exists("halves.img"));   // not overwritten
    // Two volumes form one pair, hence one plot.
    EXPECT_EQ(right->subVolumes.plots.halfBit.size(), 1u);
    EXPECT_EQ(right->subVolumes.tabs->value(), right->subVolumes.halfBitTab);
    EXPECT_STREQ(middle->runButton->label(), "Run");

    // two files of three volumes: three plots a tab and the counters stepping together
    writeVolumes("pa", 32, 3, 5);
    // Both files carry the default pixel size 1.2, which agrees with the voxel size typed above;
    // another value would be refused before volcmp starts.
    writeVolumes("pb", 32, 3, 6);
    press(FscMode::Parallel);
    set(left->first.field, "pa");
    set(left->second.field, "pb");
    ASSERT_TRUE(run()) << panel->buffer()->text();
    FSCPlotStruct& plots = right->twoVolumes.plots;
    ASSERT_EQ(plots.halfBit.size(), 3u);
    ASSERT_NE(plots.sigmaCounter, nullptr);
    ASSERT_TRUE(clickTab(right->twoVolumes.tabs, right->twoVolumes.sigmaTab));
    // From 1, two clicks give 3, and the counter of the half-bit tab must follow although its own
    // arrows were not touched. Plot 2 is then the one in view.
    for (int i = 0; i < 2; ++i) clickCounterArrow(plots.sigmaCounter, true);
    EXPECT_EQ(plots.sigmaCounter->value(), 3);
    EXPECT_EQ(plots.halfBitCounter->value(), 3);
    EXPECT_TRUE(plots.halfBit[2]->visible() && !plots.halfBit[0]->visible());
    EXPECT_EQ(right->twoVolumes.galleries[0].galleries.size(), 3u);
    ASSERT_TRUE(clickTab(right->twoVolumes.tabs, right->twoVolumes.galleryTabs[0]));
    clickCounterArrow(right->twoVolumes.galleries[0].counter, true);
    EXPECT_EQ(right->twoVolumes.galleries[1].counter->value(), 2);

    // three volumes beside two: the galleries step alone
    writeVolumes("pc", 32, 2, 8);
    set(left->second.field, "pc");
    ASSERT_EQ(right->twoVolumes.galleries[1].galleries.size(), 2u);
    // The counter stood at 2 for the previous file; a new file starts again at 1.
    ASSERT_EQ(right->twoVolumes.galleries[1].counter->value(), 1);   // the new file's first volume
    ASSERT_TRUE(clickTab(right->twoVolumes.tabs, right->twoVolumes.galleryTabs[0]));
    clickCounterArrow(right->twoVolumes.galleries[0].counter, true);
    // The first counter goes from 2 to 3, a volume the second file does not have, so the second
    // stays at 1.
    EXPECT_EQ(right->twoVolumes.galleries[0].counter->value(), 3);
    EXPECT_EQ(right->twoVolumes.galleries[1].counter->value(), 1);
    EXPECT_TRUE(right->twoVolumes.galleries[0].galleries[2]->visible());
    EXPECT_TRUE(right->twoVolumes.galleries[1].galleries[0]->visible());

    // a failing volcmp: volumes of two sizes
    writeVolumes("small", 16, 3, 7);
    set(left->second.field, "small");
    EXPECT_FALSE(run());
    EXPECT_NE(std::string(panel->buffer()->text()).find("**ERROR"), std::string::npos);
    // The plots of the earlier successful run must go, or its curves would stand beside inputs
    // they do not belong to.
    EXPECT_TRUE(plots.halfBit.empty());
    EXPECT_STREQ(middle->runButton->label(), "Run");
}

// Volumes sampled differently are never compared: the pixel sizes of the two headers, or of the
// headers and the typed voxel size, must agree; equal header sizes fill an empty voxel field.
TEST_F(StandalonePage, PixelSizesOfTheInputsMustAgree) {
    writeVolumes("fine", 8, 1, 1, 1.2f);
    writeVolumes("coarse", 8, 1, 2, 2.0f);
    writeVolumes("fine2", 8, 1, 3, 1.2f);
    press(FscMode::Parallel);
    ASSERT_TRUE(typeOver(window, left->first.field->input, "fine"));
    ASSERT_TRUE(typeOver(window, left->second.field->input, "coarse"));
    // The headers say 1.2 and 2.0, so neither is put in the field and it stays 0.
    EXPECT_EQ(middle->voxelSize->value(), 0.0);   // nothing to offer
    click(middle->runButton);
    settle();
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0],
              "The pixel sizes of the input file fine (1.200000) and the input file coarse (2.000000) are different.");
    EXPECT_FALSE(fs::exists("_volcmp.dff"));
    EXPECT_FALSE(fs::exists("fine_fsc.plt"));

    // equal header sizes: offered in the voxel field; another typed size is refused
    ASSERT_TRUE(typeOver(window, left->second.field->input, "fine2"));
    // The header holds a float and the field a double; the comparison is made in float because
    // 1.2f widened to double is not 1.2.
    EXPECT_FLOAT_EQ(static_cast<float>(middle->voxelSize->value()), 1.2f);
    ASSERT_TRUE(typeOver(window, &middle->voxelSize->input, "2"));
    EXPECT_EQ(middle->voxelSize->value(), 2.0);
    click(middle->runButton);
    settle();
    // The alerts add up over the test, so the second refusal is entry 1.
    ASSERT_EQ(dialogs_.alerts.size(), 2u);
    EXPECT_EQ(dialogs_.alerts[1],
              "The pixel sizes of the input files (1.200000) and the voxel size (2.000000) are different.");
    EXPECT_FALSE(fs::exists("_volcmp.dff"));
    EXPECT_FALSE(fs::exists("fine_fsc.plt"));
}

// The voxel size takes a number only: a typo typed with keys and left with Tab is refused by the
// field's name and the field keeps its value; a good one, with an exponent too, is taken.
TEST_F(StandalonePage, TheVoxelSizeRefusesATypoByName) {
    press(FscMode::Parallel);
    ASSERT_TRUE(typeOver(window, &middle->voxelSize->input, "1.2"));
    pressKey(window, FL_Tab);
    settle();
    ASSERT_DOUBLE_EQ(middle->voxelSize->value(), 1.2);
    // Several of these begin with a valid number: strtod would read 1 from "1,5" and 16 from
    // "0x10". The whole text has to be judged, not its first part.
    for (const char* typo : {"1..5", "1,5", "1.5.", "1e", "--3", " 1 5", "0x10"}) {
        SCOPED_TRACE(typo);
        // Cleared for each typo so that the count of one below also shows that leaving the field
        // does not repeat the alert.
        dialogs_.alerts.clear();
        ASSERT_TRUE(typeOver(window, &middle->voxelSize->input, typo));
        pressKey(window, FL_Tab);
        settle();
        EXPECT_DOUBLE_EQ(middle->voxelSize->value(), 1.2);
        ASSERT_EQ(dialogs_.alerts.size(), 1u);
        // rfind with position 0 tests the beginning of the alert; the wording after it is left
        // open.
        EXPECT_EQ(dialogs_.alerts[0].rfind(std::string("Voxel size (\u212b): \"") + typo + "\" is not a number", 0), 0u)
            << dialogs_.alerts[0];
    }
    dialogs_.alerts.clear();
    ASSERT_TRUE(typeOver(window, &middle->voxelSize->input, "1.5e-1"));
    pressKey(window, FL_Tab);
    settle();
    EXPECT_DOUBLE_EQ(middle->voxelSize->value(), 0.15);
    EXPECT_TRUE(dialogs_.alerts.empty());
}

}  // namespace
