// The MSA and classification pages (refinement, 18; aligned particles, 20) in a window: fresh
// panes, fields clamped by typing, the inputs preset when a page is shown, the mask preset,
// drawn in red over the input gallery and dragged there, the parameter rules, the resets, the
// scratch file and the runs that are not there yet.
#include "../../shell/win_fixture.h"
#include "msa_window.h"
#include "../common/type_name.h"
#include "../common/page_workdir.h"
#include "../common/red_pixels.h"
#include "../../shell/win_label_fit.h"
#include "../../viewers/pair_fixture.h"

#include "pages/msa/msa_page.h"
#include "store/project_file.h"
#include "shell/globals.h"
#include "shell/group_fill.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_draw.H>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using namespace wintest;

// Drives both pages in one real window: a test writes image pairs and a project file into its own
// work directory, shows a page, clicks and types as a user would, then reads the widgets and the
// page globals. Environment variable, runs tables and window are process-wide state, so SetUp
// saves or builds them and TearDown puts them back for the next test. The two fixtures derived
// from this one add nothing but access to one page's panes. Names and keys must be written before
// the page is shown, because the presets run at that moment.
class MsaPagesWindow : public DialogTest {
protected:
    // The order matters: the old KORVEX_ROOT is read before it is overwritten, the new root is in
    // the environment before the window is built, and the runs tables are copied before a test can
    // replace an entry.
    void SetUp() override {
        DialogTest::SetUp();
        if (const char* r = std::getenv("KORVEX_ROOT")) oldRoot = r;
        // Held in an optional so that the directory's life begins here, after the base SetUp, and
        // ends at the reset in TearDown rather than with the fixture object.
        work.emplace("msa_page", "msa", "proj");
        base = work->path();
        // an installation root of the test's own, with its logical-name file
        root = base + "/root";
        fs::create_directories(root);
        // An empty logical-name file: it exists and can be read, but defines nothing until a test
        // writes its own lines.
        lognames("");
        ::setenv("KORVEX_ROOT", root.c_str(), 1);
        // Both tables are copied whole and by value. Tests put in lambdas that capture their own
        // locals by reference, and those must not outlive the test body.
        saved18 = msaAndClassificationRuns();
        saved20 = msaAndClassification2Runs();
        window = msatest::buildPagesWindow("MSA pages");
    }
    // Undoes SetUp. The runs tables come first, since the locals their lambdas refer to are gone
    // once the test body has ended; the window is deleted and the events settled while the work
    // directory is still held.
    void TearDown() override {
        msaAndClassificationRuns() = saved18;
        msaAndClassification2Runs() = saved20;
        msatest::unbindPagesWindow();
        delete window;
        settle();
        work.reset();
        // An empty oldRoot stands for a variable that was not set, so it is removed again instead
        // of being set to an empty text.
        if (oldRoot.empty()) ::unsetenv("KORVEX_ROOT");
        else ::setenv("KORVEX_ROOT", oldRoot.c_str(), 1);
        // The bits are global and one test sets bit 18; a bit left over would empty the particle
        // field of a later test.
        resetInputFileName.reset();
        DialogTest::TearDown();
    }

    // Each call replaces the whole file. The temporary stream is closed when the statement ends,
    // so the lines are on disk before the next click reads them.
    void lognames(const std::string& lines) { std::ofstream(root + "/lognames_unx.drv") << lines; }
    // Replaces the project file, so keys of an earlier case do not linger; with empty keys just
    // the section line is left.
    void project(const std::string& keys) { std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n" << keys; }
    // `count` images of `lines` lines of `pixels` pixels, with the particle size word.
    static void pair(const std::string& name, int count, int lines, int pixels, int particle) {
        // The values form a ramp across each line, the same in every line, and each image lies 1
        // above the one before: pixel 5 of image 2 is 5 * 0.1 + 2 = 2.5.
        pair_fixture::PairSpec spec;
        spec.width = pixels;
        spec.height = lines;
        spec.count = count;
        // The size the mask preset works from: 64 in an image of 100 gives a radius of 32. Tests
        // that need no size pass 0.
        spec.words[75] = static_cast<std::uint32_t>(particle);
        std::vector<double> values;
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < lines * pixels; ++i) values.push_back((i % pixels) * 0.1 + k);
        pair_fixture::writePair(name, spec, values);
    }
    // Sets the page number before the wizard turns, so that the two agree when the page's show
    // code runs. To have the presets run again for a page already in front, the tests show page 0
    // first.
    void show(int page) {
        WizardChild = page;
        iWizard->value(iWizard->child(page));
        settle();
    }
    // Looks at the first child alone. An empty tab, or one whose first child is something else,
    // gives null, which is how the tests tell that no gallery is shown.
    static KorvexGallery* galleryIn(Fl_Group* tab) {
        return tab->children() ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
    }
    // Types over a field's selected text as the user does: a click into it, all of it selected,
    // the text (BackSpace for none), then Tab to leave it.
    void typeInto(Fl_Value_Input* field, const std::string& text) {
        // A failed ASSERT in a helper returns from the helper only; the calling test records the
        // failure and goes on with its next line.
        ASSERT_TRUE(field->visible_r() && field->active_r()) << "no field to type " << text << " into";
        clickThroughWindow(field);
        settle();
        ASSERT_TRUE(field->contains(Fl::focus()));
        // Cursor at the start and mark at the end select the whole text, so the next key replaces
        // it instead of adding to it.
        field->input.position(0, field->input.size());
        // Typing an empty text would send no key at all and leave the old value, hence the
        // BackSpace on the selection.
        if (text.empty()) pressKey(window, FL_BackSpace);
        else typeText(window, text);
        settle();
        pressKey(window, FL_Tab);
        settle();
    }
    // Types over a number field, as typeOver does, and leaves it with Tab.
    void typeAndLeave(Fl_Value_Input* field, const std::string& text) {
        // Works on the input inside the field, which holds the text being typed. To empty a field
        // use typeInto, which has the BackSpace case.
        ASSERT_TRUE(field->visible_r() && field->active_r()) << "no field to type " << text << " into";
        ASSERT_TRUE(typeOver(window, &field->input, text)) << text;
        pressKey(window, FL_Tab);
        settle();
    }
    // Makes a null label and an empty one read alike, and keeps a null pointer out of std::string,
    // where it would be undefined behaviour.
    static std::string label(const Fl_Widget* w) { return w->label() ? w->label() : ""; }

    std::optional<pagetest::PageWorkDir> work;
    std::string base, root, oldRoot;
    MsaRuns saved18, saved20;
    // Built in SetUp and deleted in TearDown; the panes the tests reach through the page globals
    // live in it.
    Fl_Double_Window* window = nullptr;
};

// The accessors read the globals on each call instead of keeping pointers, because the window and
// its panes are built anew for every test.
class MsaPage18Test : public MsaPagesWindow {
protected:
    KorvexMSAandClassificationLeft* left() const { return msaAndClassificationLeftBox; }
    KorvexMSAandClassificationMiddle* middle() const { return msaAndClassificationMiddleBox; }
    KorvexMSAandClassificationRight* right() const { return msaAndClassificationRightBox; }
};

// The same for the second page. Both parameter panes can be handled as a MsaParameterPane, but
// members the second page has no use for are null here, as its first test shows.
class MsaPage20Test : public MsaPagesWindow {
protected:
    KorvexMSAandClassification2Left* left() const { return msaAndClassification2LeftBox; }
    KorvexMSAandClassification2Middle* middle() const { return msaAndClassification2MiddleBox; }
    KorvexMSAandClassification2Right* right() const { return msaAndClassification2RightBox; }
};

// ---------------------------------------------------------------- fresh panes

TEST_F(MsaPage18Test, FreshPanesShowTheRingMaskTheSectionsAndTheFirstTabInBold) {
    show(18);
    auto* m = middle();
    EXPECT_EQ(m->msaClassificationNumberBox->spinner()->value(), 1);
    ASSERT_NE(m->alignClassAveragesShiftBox, nullptr);
    EXPECT_TRUE(m->alignClassAveragesShiftBox->visible_r());
    EXPECT_TRUE(m->hermitianImagesButton->value());
    EXPECT_TRUE(m->ringMaskGroup->visible_r());
    EXPECT_FALSE(m->spatialMaskGroup->visible_r());
    EXPECT_FALSE(m->msaCentreMaskButton->visible_r());
    // visible() reads the widget's own flag and not that of its parents, so the shape chosen for
    // the spatial mask can be checked while that mask is out of sight.
    EXPECT_TRUE(m->circleGroup->visible());
    EXPECT_FALSE(m->rectangleGroup->visible());
    EXPECT_FALSE(m->cornerGroup->visible());
    EXPECT_FALSE(m->msaCircularCenterX->active());
    // top to bottom: the number, the alignment, the ring, then the sections in their order
    const std::vector<Fl_Widget*> order = {m->msaClassificationNumberBox, m->alignClassAveragesShiftBox,
                                           m->alignClassAveragesAngleBox, m->hermitianImagesButton,
                                           m->msaInnerRadius,             m->msaOuterRadius,
                                           m->msaEigenimagesBox,          m->classificationClassesBox,
                                           m->classAveragesFractionBox,   m->classAveragesRemoveButton,
                                           m->classAveragesRemoveButton3Box, m->bandpassFilterClassAveragesButton,
                                           m->bandpassFilterClassAveragesLow};
    // The + 1 lets neighbours touch but not overlap: a widget that ends at 100 passes if the next
    // one starts at 100 and fails if it starts at 99.
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i - 1]->y() + order[i - 1]->h(), order[i]->y() + 1) << i;
    EXPECT_LT(m->bandpassFilterClassAveragesLow->y() + m->bandpassFilterClassAveragesLow->h(),
              m->automaticButton->y());
    EXPECT_EQ(m->lowerSectionsGroup->y(), m->ringMaskGroup->y() + m->ringMaskGroup->h() + 7);   // 8, drawn closer
    EXPECT_FALSE(m->removalCriteriaGroup->active());
    EXPECT_FALSE(m->sigmaGroup->active());
    EXPECT_FALSE(m->cutGroup->active());
    EXPECT_TRUE(m->automaskThresholdGroup->active());
    EXPECT_EQ(m->classAveragesRemoveButton1Box->spinner()->minimum(), 1);
    Fl_Menu_Button* menu = m->msaClassificationReRunMenuButton;
    EXPECT_FALSE(menu->active());
    EXPECT_EQ(label(menu), "Re-run starting with ...");
    ASSERT_EQ(menu->size(), 4);   // three items and the end
    // The first item carries the selection mark even though the whole button is inactive; the mark
    // and the active state are kept apart.
    EXPECT_TRUE(menu->menu()[0].value());
    EXPECT_FALSE(menu->menu()[2].active());

    auto* r = right();
    EXPECT_EQ(r->galleryTabs->h(), 588);
    EXPECT_EQ(r->selectGroup->y() - r->y(), 593);
    EXPECT_EQ(r->selectGroup->h(), 196);
    EXPECT_FALSE(r->selectGroup->active());
    for (Fl_Button* b : {r->selectButton, r->useAllButton}) {
        EXPECT_EQ(b->y() - r->y(), 723);
        EXPECT_EQ(b->w(), 200);
        EXPECT_EQ(b->h(), 40);
    }
    // Two buttons of 200 with a gap of 20 are centred in the pane, so the middle lies 200 + 10 =
    // 210 from the left edge of the first.
    EXPECT_EQ(r->useAllButton->x() - (r->selectButton->x() + 200), 20);
    EXPECT_EQ(r->selectButton->x() + 210, r->x() + r->w() / 2);
    // The tab for removed averages exists from the start but is parked in a holder outside the tab
    // row. Code that walks the children of galleryTabs does not meet it.
    EXPECT_EQ(r->classAveragesAfterRemoveTab->parent(), r->holderGroup);
    EXPECT_EQ(label(r->inputParticlesTab), "Input particle images");
    EXPECT_EQ(r->inputParticlesTab->labelfont(), FL_HELVETICA_BOLD);
    EXPECT_EQ(label(r->movedParticlesTab), "Moved");
    EXPECT_EQ(r->movedParticlesTab->labelfont(), FL_HELVETICA);
    EXPECT_EQ(label(r->classAveragesAfterRemoveTab), "Removed");
    // "All" then "Input": one bold tab
    for (Fl_Group* tab : {r->allClassAveragesTab, r->inputParticlesTab}) {
        // Goes to another tab and back, so the bold label has to move twice; the count below then
        // shows that no tab kept it on the way.
        ASSERT_TRUE(clickTab(r->galleryTabs, tab));
        settle();
    }
    int bold = 0;
    for (int i = 0; i < r->galleryTabs->children(); ++i) bold += r->galleryTabs->child(i)->labelfont() == FL_HELVETICA_BOLD;
    EXPECT_EQ(bold, 1);
    EXPECT_EQ(label(r->allClassAveragesTab), "All");
}

TEST_F(MsaPage20Test, FreshPanesDifferFromTheRefinementPage) {
    show(20);
    auto* m = middle();
    // This page aligns nothing, so its alignment widgets are null and not merely hidden. Code that
    // serves both pages has to check them before use.
    EXPECT_EQ(m->alignClassAveragesShiftBox, nullptr);
    EXPECT_EQ(m->alignmentHeading, nullptr);
    EXPECT_EQ(m->msaClassificationNumber, m->msaClassificationNumberBox);
    // Start value and minimum are both 2 here, while the refinement page accepts 1.
    EXPECT_EQ(m->classAveragesRemoveButton1Box->spinner()->value(), 2);
    EXPECT_EQ(m->classAveragesRemoveButton1Box->spinner()->minimum(), 2);
    EXPECT_EQ(m->lowerSectionsGroup->y(), m->ringMaskGroup->y() + m->ringMaskGroup->h() + 9);
    EXPECT_EQ(std::string(m->msaRectangleButton->tooltip()), "Use a rectangular mask.");
    auto* r = right();
    EXPECT_EQ(r->movedParticlesTab, nullptr);
    EXPECT_EQ(r->galleryTabs->children(), 5);   // "Removed" parked
    EXPECT_EQ(label(r->inputParticlesTab), "Input particle images");
    EXPECT_EQ(std::string(r->inputParticlesTab->tooltip()), "The moved particle images are shown here.");
    ASSERT_TRUE(clickTab(r->galleryTabs, r->eigenimagesTab));
    settle();
    // A tab has a long label while it is chosen and a short one otherwise: "Input particle images"
    // falls back to "Input" as soon as the eigenimages tab takes the long form.
    EXPECT_EQ(label(r->inputParticlesTab), "Input");
    EXPECT_EQ(label(r->eigenimagesTab), "MSA eigenimages");
    auto* l = left();
    EXPECT_EQ(l->outputMovedParticles, nullptr);
    EXPECT_EQ(l->input3D, nullptr);
    EXPECT_NE(l->inputAlignedParticles, nullptr);
}

// Shown with an input gallery and the spatial mask, at the default font: every label in its place.
TEST_F(MsaPage18Test, EveryLabelKeepsToItsPlace) {
    // One key serves both pages: the second page takes 0295 as well when neither an aligned nor a
    // moved key is there, so both show an input gallery in this check.
    pair("parts", 4, 64, 64, 40);
    project("0295_PARTICLES_ORIGINAL: parts\n");
    for (int page : {18, 20}) {
        SCOPED_TRACE(page);
        show(page);
        // Hermitian images on shows the ring mask and off the spatial mask, so the two rounds
        // cover both layouts of the lower sections.
        for (int hermitian : {1, 0}) {
            MsaParameterPane* m = page == 18 ? static_cast<MsaParameterPane*>(middle()) : msaAndClassification2MiddleBox;
            clickToState(m->hermitianImagesButton, hermitian);
            settle();
            fitLabelsToBoxes(window);
            std::string cut;
            // All cut labels are gathered first, so that one failure names every one of them for
            // this page and mask.
            for (const std::string& c : cutLabels(iWizard->child(page), window->w(), window->h())) cut += c + "\n";
            EXPECT_TRUE(cut.empty()) << "hermitian " << hermitian << "\n" << cut;
        }
    }
}

// ---------------------------------------------------------------- clamped fields

TEST_F(MsaPage18Test, ClampedFieldsHoldTheirRangeWhenTyped) {
    show(18);
    auto* m = middle();
    // The angle is held at 180 and the shift at 100, so the same typed 150 stays in the first and
    // drops to 100 in the second.
    const struct {
        Fl_Value_Input* field;
        const char* typed;
        double left;
    } cases[] = {
        {m->alignClassAveragesAngleBox, "200", 180},
        {m->alignClassAveragesAngleBox, "150", 150},
        {m->alignClassAveragesShiftBox, "150", 100},
        {m->classAveragesFractionBox, "2", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        typeInto(c.field, c.typed);
        EXPECT_EQ(c.field->value(), c.left);
    }
    // Clamping is silent. An alert belongs to an emptied field, which the next steps bring about.
    EXPECT_TRUE(dialogs_.alerts.empty());
    // an emptied field, clamped or of the mask: the alert and its value back
    m->automaskThreshold->value(40);
    typeInto(m->automaskThreshold, "");
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Threshold for automask: Field must not be empty.\nPrevious value will be restored.");
    // The value may come back a little after the alert, so it is waited for instead of being read
    // at once.
    EXPECT_TRUE(waitFor([&] { return m->automaskThreshold->value() == 40; }, 2.0));
    // The radius belongs to the spatial mask, which is hidden while hermitian images are on, and
    // typeInto needs a visible field.
    clickToState(m->hermitianImagesButton, false);
    settle();
    const double radius = m->msaCircularRadius->value();
    typeInto(m->msaCircularRadius, "");
    // The alerts are not cleared in between, so the count goes from 1 to 2 and the new message is
    // at index 1.
    ASSERT_EQ(dialogs_.alerts.size(), 2u);
    EXPECT_EQ(dialogs_.alerts[1], "Radius: Field must not be empty.\nPrevious value will be restored.");
    EXPECT_EQ(m->msaCircularRadius->value(), radius);
    // Checks the text as well as the value, since a field could hold its old number and still look
    // empty.
    EXPECT_STRNE(m->msaCircularRadius->input.value(), "");
}

// ---------------------------------------------------------------- the file pane

TEST_F(MsaPage18Test, ShowingThePagePresetsEmptyInputsFromTheResultKeys) {
    pair("orig", 3, 32, 32, 0);
    pair("moved", 3, 32, 32, 0);
    // A key that holds a name settles the matter even if its pair is missing: with 0320 naming
    // "gone" the particle field stays empty and does not fall back to 0295, while the record still
    // takes the name "gone". Just when 0320 is absent does the original serve as particles.
    const struct {
        const char* keys;
        const char* particles;
        const char* original;
        const char* recorded;   // the record's particles
    } cases[] = {
        {"0295_PARTICLES_ORIGINAL: orig\n", "orig", "orig", "orig"},
        {"0320_LAST_PARTICLES_MOVED: gone\n0295_PARTICLES_ORIGINAL: orig\n", "", "orig", "gone"},
        {"0320_LAST_PARTICLES_MOVED: moved\n0295_PARTICLES_ORIGINAL: orig\n", "moved", "orig", "moved"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        project(c.keys);
        // The presets fill empty fields only, so without this a name from the case before would
        // stay and hide what the new keys do.
        for (KorvexInpFile* f : {left()->input3D, left()->inputClassAverages, left()->inputParticles,
                                 left()->inputOriginal})
            f->text("");
        show(0);
        show(18);
        EXPECT_EQ(left()->inputParticles->text(), c.particles);
        EXPECT_EQ(left()->inputOriginal->text(), c.original);
        EXPECT_EQ(msaAndClassificationInput.particles, c.recorded);
        EXPECT_EQ(left()->input3D->text(), "");
    }
    // a typed name stays, is recorded and runs the change hook again (mask preset)
    ASSERT_TRUE(pagetest::typeFileName(left()->inputParticles, "moved"));
    // Counted after the name was typed, so that a preset run by the typing itself is not taken for
    // the one that showing the page must bring.
    const long presets = msaPresetCount(18);
    show(0);
    show(18);
    EXPECT_EQ(left()->inputParticles->text(), "moved");
    EXPECT_EQ(msaAndClassificationInput.particles, "moved");
    EXPECT_GT(msaPresetCount(18), presets);
    // the reset bit empties the particle field before the presets: the key's pair comes back
    project("0295_PARTICLES_ORIGINAL: orig\n");
    // The bit has the page's number and works once: showing the page clears it. Without it the
    // typed "moved" would stay, as it did above.
    resetInputFileName.set(18);
    show(0);
    show(18);
    EXPECT_FALSE(resetInputFileName.test(18));
    EXPECT_EQ(left()->inputParticles->text(), "orig");
}

TEST_F(MsaPage20Test, TheAlignedInputTakesTheFirstKeyThatHoldsAValue) {
    pair("aligned", 2, 32, 32, 0);
    pair("moved", 2, 32, 32, 0);
    // The keys are tried in the order 0310, 0320, 0295, and the search stops at the first that has
    // a value, not at the first whose pair exists. So 0310 naming "gone" leaves the field empty
    // although 0320 names a pair that is there.
    const struct {
        const char* keys;
        const char* text;
    } cases[] = {
        {"0310_LAST_PARTICLES_ALIGNED: aligned\n0320_LAST_PARTICLES_MOVED: moved\n", "aligned"},
        {"0320_LAST_PARTICLES_MOVED: moved\n0295_PARTICLES_ORIGINAL: aligned\n", "moved"},
        {"0310_LAST_PARTICLES_ALIGNED: gone\n0320_LAST_PARTICLES_MOVED: moved\n", ""},
        {"0295_PARTICLES_ORIGINAL: aligned\n", "aligned"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        project(c.keys);
        left()->inputAlignedParticles->text("");
        show(0);
        show(20);
        EXPECT_EQ(left()->inputAlignedParticles->text(), c.text);
    }
    // the input gallery under its own name
    KorvexGallery* g = galleryIn(right()->inputParticlesTab);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->title, "Input aligned particles");
}

TEST_F(MsaPage18Test, ParallelModeAndTheScratchFile) {
    // Both directories must exist before the clicks: a line that names a missing one is passed
    // over, as the third case below shows.
    fs::create_directories(root + "/tmp");
    fs::create_directories(base + "/Scratch/Data");
    show(18);
    auto* l = left();
    EXPECT_TRUE(l->mpiSingle->value());
    EXPECT_FALSE(l->mpiNodes->active());
    EXPECT_FALSE(l->mpiUseLocalFile->active());
    clickThroughWindow(l->mpiParallelisation);
    EXPECT_TRUE(l->mpiNodes->active());
    EXPECT_TRUE(l->mpiUseLocalFile->active());
    const std::string pid = std::to_string(::getpid());
    // The name is built as directory, "msa_scr_", process number and an underscore. The key and
    // the variable are matched in either case, blanks and a closing slash after the directory do
    // no harm, and a line whose directory is missing gives way to the next. With no such line the
    // field stays as it was.
    const struct {
        std::string lines;
        std::string before;
        std::string after;
    } cases[] = {
        // a directory in mixed case is found as written
        {"Local:  " + base + "/Scratch/Data/ \n", "", base + "/Scratch/Data/msa_scr_" + pid + "_"},
        {"local: $KORVEX_ROOT/tmp\n", "", root + "/tmp/msa_scr_" + pid + "_"},
        {"local: /no/such/dir\nLOCAL: $korvex_root/tmp\n", "", root + "/tmp/msa_scr_" + pid + "_"},
        // an older name in the directory is rebuilt, one elsewhere stays
        {"local: $KORVEX_ROOT/tmp\n", root + "/tmp/old_scr_1_", root + "/tmp/msa_scr_" + pid + "_"},
        {"local: $KORVEX_ROOT/tmp\n", "/data/mine", "/data/mine"},
        {"other: /tmp\n", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        lognames(c.lines);
        // Each round starts from "No", so that the click on "Yes" is a real change and runs the
        // search again. The earlier name is put in between the two clicks, as the second one
        // decides whether it stays.
        clickThroughWindow(l->mpiNoLocalFile);
        l->mpiLocalFileName->text(c.before);
        clickThroughWindow(l->mpiUseLocalFile);
        EXPECT_EQ(l->mpiLocalFileName->text(), c.after);
        EXPECT_FALSE(l->mpiLocalFileName->input->readonly());
    }
    // a logical-name file that cannot be opened: nothing filled in, but editable
    fs::remove(root + "/lognames_unx.drv");
    // A directory takes the file's place: it yields no lines whatever rights the test runs with,
    // which taking away read permission would not ensure.
    fs::create_directories(root + "/lognames_unx.drv");
    clickThroughWindow(l->mpiNoLocalFile);
    l->mpiLocalFileName->text("");
    clickThroughWindow(l->mpiUseLocalFile);
    EXPECT_EQ(l->mpiLocalFileName->text(), "");
    EXPECT_FALSE(l->mpiLocalFileName->input->readonly());
    // "No" of the parallel mode: the scratch radios inactive, "Yes" kept there, the name editable
    clickThroughWindow(l->mpiSingle);
    EXPECT_FALSE(l->mpiUseLocalFile->active());
    EXPECT_FALSE(l->mpiNodes->active());
    EXPECT_TRUE(l->mpiUseLocalFile->value());
    EXPECT_FALSE(l->mpiLocalFileName->input->readonly());
    // the scratch radios are reached again through the parallel mode
    clickThroughWindow(l->mpiParallelisation);
    clickThroughWindow(l->mpiNoLocalFile);
    EXPECT_TRUE(l->mpiLocalFileName->input->readonly());
}

// ---------------------------------------------------------------- the mask

TEST_F(MsaPage18Test, TheMaskIsPresetFromTheParticleHeader) {
    show(18);
    auto* m = middle();
    clickToState(m->hermitianImagesButton, false);
    // With 100 by 100 and size 64 the centre is 100 / 2 + 1 = 51, the radius 32, and the corners
    // lie 16 either side of 50, at 34 and 66. The last case tells the axes apart: centre X follows
    // the 64 pixels (33) and centre Y the 128 lines (65), but the corner fields are the other way
    // round, X around 64 down the lines and Y around 32 across. Its size of 200 exceeds the image,
    // so the radius is held at 32.
    const struct {
        int lines, pixels, particle;
        double cx, cxMax, cy, cyMax, radius, radiusMax, width, topX, bottomX, topY, bottomY;
    } cases[] = {
        {100, 100, 64, 51, 99, 51, 99, 32, 50, 32, 34, 66, 34, 66},
        {100, 100, 0, 51, 99, 51, 99, 50, 50, 80, 20, 80, 20, 80},
        {128, 64, 200, 33, 63, 65, 127, 32, 32, 32, 48, 80, 16, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " x " + std::to_string(c.pixels) + " / " + std::to_string(c.particle));
        // A name of its own for each case, so that setting it is a change of input and brings a
        // new preset.
        const std::string name = "p" + std::to_string(c.lines) + "_" + std::to_string(c.particle);
        pair(name, 2, c.lines, c.pixels, c.particle);
        left()->inputParticles->text(name);
        settle();
        EXPECT_EQ(m->msaCircularCenterX->value(), c.cx);
        EXPECT_EQ(m->msaCircularCenterX->maximum(), c.cxMax);
        EXPECT_EQ(m->msaCircularCenterY->value(), c.cy);
        EXPECT_EQ(m->msaCircularCenterY->maximum(), c.cyMax);
        EXPECT_EQ(m->msaCircularRadius->value(), c.radius);
        EXPECT_EQ(m->msaCircularRadius->maximum(), c.radiusMax);
        EXPECT_EQ(m->msaRectangleWidth->value(), c.width);
        EXPECT_EQ(m->msaRectangleHeight->value(), c.width);
        EXPECT_EQ(m->msaRectangleTopX->value(), c.topX);
        EXPECT_EQ(m->msaRectangleBottomX->value(), c.bottomX);
        EXPECT_EQ(m->msaRectangleTopY->value(), c.topY);
        EXPECT_EQ(m->msaRectangleBottomY->value(), c.bottomY);
        // The limits keep the corners in order: with 34 and 66 the top may rise to 65 and the
        // bottom may fall to 35.
        EXPECT_EQ(m->msaRectangleTopX->maximum(), c.bottomX - 1);
        EXPECT_EQ(m->msaRectangleBottomY->minimum(), c.topY + 1);
    }
    // width 31 and 32 of a maximum of 100
    pair("sq", 2, 100, 100, 64);
    ASSERT_TRUE(pagetest::typeFileName(left()->inputParticles, "sq"));
    settle();
    clickToState(m->hermitianImagesButton, false);   // a new input resets the parameters
    clickThroughWindow(m->msaRectangleButton);
    settle();
    // The corners follow a typed width around the centre 51: a width of 31 puts them 16 away, at
    // 35 and 67, and a width of 32 puts them 17 away, at 34 and 68.
    for (const auto& [width, top, bottom] : {std::tuple{31, 35, 67}, std::tuple{32, 34, 68}}) {
        typeAndLeave(m->msaRectangleWidth, std::to_string(width));
        EXPECT_EQ(m->msaRectangleTopY->value(), top) << width;
        EXPECT_EQ(m->msaRectangleBottomY->value(), bottom) << width;
    }
    // a radius of 0.5 shows three decimals, one of 12 none
    clickThroughWindow(m->msaCircularButton);
    settle();
    for (const auto& [typed, text] : {std::pair{"0.5", "0.500"}, std::pair{"12", "12"}}) {
        typeAndLeave(m->msaCircularRadius, typed);
        EXPECT_STREQ(m->msaCircularRadius->input.value(), text);
    }
    // a bottom X typed below its minimum stays while typed and is raised on leaving
    clickToState(m->hermitianImagesButton, false);
    // The corner fields show only when the mask is not centred, and the centre fields become
    // active along with them.
    clickToState(m->msaCentreMaskButton, false);
    clickThroughWindow(m->msaRectangleButton);
    settle();
    ASSERT_TRUE(m->msaRectangleBottomX->visible_r());
    EXPECT_TRUE(m->msaCircularCenterX->active());
    const double minimum = m->msaRectangleBottomX->minimum();
    ASSERT_TRUE(typeOver(window, &m->msaRectangleBottomX->input, "3"));
    settle();
    // A number has to pass through small values while it is typed, as the 3 of 35 does. Raising it
    // at each key would make such a number impossible to enter, so the limit waits for Tab.
    EXPECT_STREQ(m->msaRectangleBottomX->input.value(), "3");
    pressKey(window, FL_Tab);
    settle();
    EXPECT_EQ(m->msaRectangleBottomX->value(), minimum);
}

TEST_F(MsaPage18Test, TheMaskIsDrawnInRedOverTheInputAndDraggedWithoutCallbacks) {
    pair("parts", 4, 100, 100, 64);
    project("0295_PARTICLES_ORIGINAL: parts\n");
    show(18);
    auto* m = middle();
    KorvexGallery* g = galleryIn(right()->inputParticlesTab);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->title, "Input particles");
    EXPECT_FALSE(g->circleMode || g->rectangleMode) << "hermitian images: no outline";
    clickToState(m->hermitianImagesButton, false);
    ASSERT_TRUE(g->circleMode);
    ASSERT_FALSE(g->tiles.empty());
    KorvexGalleryPatch* p = g->tiles[0]->patch;
    // Turns image coordinates into window pixels through the patch's offset and scale, so the
    // checks hold at whatever size the tiles are drawn. It reads p by reference and therefore
    // follows each later assignment to p.
    const auto at = [&](double across, double down) {
        return redNear(window, static_cast<int>(p->imageX + across * p->scale), static_cast<int>(p->imageY + down * p->scale));
    };
    // the tiles are loaded and drawn by the gallery's own timers: a red pixel is waited for
    const auto appears = [&](double across, double down) { return waitFor([&] { return at(across, down); }, 5.0); };
    // the circle around (51, 51) of radius 32
    EXPECT_TRUE(appears(51 + 32, 51)) << "scale " << p->scale;
    // Once one point of the outline has been waited for, the others belong to the same drawing and
    // are read at once. The centre must not be red: the circle is an outline and not a filled
    // disc.
    EXPECT_TRUE(at(51, 51 - 32));
    EXPECT_FALSE(at(51, 51));
    // the rectangle from 34 to 66 either way
    clickThroughWindow(m->msaRectangleButton);
    ASSERT_TRUE(g->rectangleMode);
    // The tile's patch is fetched again after each change of the mask, so as not to rely on the
    // gallery keeping the same tiles.
    p = g->tiles[0]->patch;
    EXPECT_TRUE(appears(34, 50));
    EXPECT_TRUE(at(66, 50));
    EXPECT_TRUE(at(50, 34));
    EXPECT_FALSE(at(50, 50));
    // Writes a picture of the window for a person to look at, only when KX_SHOTS names a
    // directory.
    if (const char* shots = std::getenv("KX_SHOTS")) writeWindowPicture(window, std::string(shots) + "/msa_mask.ppm");
    // hermitian images again: no outline anywhere
    clickToState(m->hermitianImagesButton, true);
    p = g->tiles[0]->patch;
    // The old outline stays on the screen until the tile is drawn again, so its absence has to be
    // waited for too.
    EXPECT_TRUE(waitFor([&] { return !at(34, 50); }, 5.0));
    EXPECT_FALSE(at(66, 50));

    // drags: the fields change, no callback runs (the selection group stays open)
    clickToState(m->hermitianImagesButton, false);
    // The group serves as a detector. A change made through a field's callback closes it, so
    // finding it still active after a drag shows that the fields were set without callbacks.
    right()->selectGroup->activate();
    // Hands the events straight to the patch. It reads position and buttons from FLTK's event
    // globals, so these are set before each call to handle.
    const auto drag = [&](double fromAcross, double fromDown, double toAcross, double toDown) {
        p = g->tiles[0]->patch;
        Fl::e_x = static_cast<int>(p->imageX + fromAcross * p->scale);
        Fl::e_y = static_cast<int>(p->imageY + fromDown * p->scale);
        Fl::e_state = FL_BUTTON1;
        const auto fieldsNow = [&] {
            std::vector<double> v;
            for (Fl_Value_Input* f : {m->msaCircularRadius, m->msaRectangleWidth, m->msaRectangleTopX,
                                      m->msaRectangleTopY, m->msaRectangleBottomX, m->msaRectangleBottomY})
                v.push_back(f->value());
            return v;
        };
        // Taken before the press, because the start of the drag itself already alters a field;
        // that change is the sign that the press has become a drag.
        const std::vector<double> held = fieldsNow();
        p->handle(FL_PUSH);
        // the press becomes a drag once the click time has passed with the button held
        waitFor([&] { return fieldsNow() != held; }, 2.0);
        Fl::e_x = static_cast<int>(p->imageX + toAcross * p->scale);
        Fl::e_y = static_cast<int>(p->imageY + toDown * p->scale);
        p->handle(FL_DRAG);
        // The button counts as up before the release is handed over.
        Fl::e_state = 0;
        p->handle(FL_RELEASE);
        settle();
    };
    // a centred rectangle: the pointer and its mirror give the corners, the size follows
    drag(50, 50, 70, 60);
    // Seen from the centre at 51 the pointer is 19 away across and 9 down. With its mirror that
    // makes about 38 by 18, wider than the preset 32 and lower than it is wide.
    EXPECT_GT(m->msaRectangleWidth->value(), 32);
    EXPECT_LT(m->msaRectangleHeight->value(), m->msaRectangleWidth->value());
    EXPECT_TRUE(right()->selectGroup->active());
    // a free rectangle: the press point and the pointer
    clickToState(m->msaCentreMaskButton, false);
    // Opened again, since the click on the button just before is a parameter change and may have
    // closed it; otherwise the check after the drag would prove nothing.
    right()->selectGroup->activate();
    drag(20, 30, 40, 70);
    // The drag runs from 20 to 40 across and from 30 to 70 down. The Y corners take the numbers
    // across and the X corners those down, the same crossing as in the preset. The tolerance
    // covers the rounding to whole screen pixels.
    EXPECT_NEAR(m->msaRectangleTopY->value(), 20, 1.5);
    EXPECT_NEAR(m->msaRectangleBottomY->value(), 40, 1.5);
    EXPECT_NEAR(m->msaRectangleTopX->value(), 30, 1.5);
    EXPECT_NEAR(m->msaRectangleBottomX->value(), 70, 1.5);
    EXPECT_TRUE(right()->selectGroup->active());
    // the circle: the radius is the pointer's distance from the centre
    clickThroughWindow(m->msaCircularButton);
    right()->selectGroup->activate();
    const double before = m->msaCircularRadius->value();
    drag(50, 50, 50 + 20, 50);
    EXPECT_NE(m->msaCircularRadius->value(), before);
    EXPECT_NEAR(m->msaCircularRadius->value(), 21, 2.5);
    EXPECT_TRUE(right()->selectGroup->active());
}

// 32 lines of 64 pixels with a particle of 32: the preset's radius (17) is beyond the drawing's
// limit (16); the drawing presets once and holds the radius at the limit.
TEST_F(MsaPage20Test, AMaskThatDoesNotFitIsPresetOnceAndHeld) {
    pair("wide", 2, 32, 64, 32);
    show(20);
    ASSERT_TRUE(pagetest::typeFileName(left()->inputAlignedParticles, "wide"));
    settle();
    auto* m = middle();
    // Counted after the name was typed, so that only presets caused by switching to the spatial
    // mask are in the difference.
    const long before = msaPresetCount(20);
    clickToState(m->hermitianImagesButton, false);
    EXPECT_EQ(m->msaCircularRadius->value(), 16);
    // Another preset would give 17 again, so answering each misfit with a preset would never
    // settle. One attempt is allowed and then the value is held at 16.
    EXPECT_LE(msaPresetCount(20) - before, 1);
    KorvexGallery* g = galleryIn(right()->inputParticlesTab);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->circleMode);
}

// ---------------------------------------------------------------- parameter rules

TEST_F(MsaPage18Test, ParameterChangesNarrowTheReRunMenuAndCloseTheSelection) {
    show(18);
    auto* m = middle();
    Fl_Menu_Button* menu = m->msaClassificationReRunMenuButton;
    // Writes the menu as text: "a" or "-" for an active or inactive item, "*" after the selected
    // one, then the state of the button. "a*-a on" is first and third active, first selected.
    const auto items = [&] {
        std::string s;
        for (int i = 0; i < 3; ++i) s += std::string(menu->menu()[i].active() ? "a" : "-") + (menu->menu()[i].value() ? "*" : "");
        return s + (menu->active() ? " on" : " off");
    };
    // An item is active only if the call offers it and its own step is switched on: in the second
    // row all three are offered, but removal is off and the middle stays "-". A selected item that
    // ends up inactive passes the mark to the first, as in rows one and four. With no active item
    // the button goes off.
    const struct {
        bool removeOn, bandpassOn;
        bool c, r, b;
        int selected;
        const char* shown;
    } cases[] = {
        {true, true, false, false, false, 1, "-*-- off"},
        {false, true, true, true, true, 0, "a*-a on"},
        {false, false, false, true, false, 0, "-*-- off"},
        {true, false, true, true, false, 2, "a*a- on"},
    };
    for (const auto& c : cases) {
        // Set without clicks, so no callback changes the menu and the call below is the one thing
        // under test.
        m->classAveragesRemoveButton->value(c.removeOn);
        m->bandpassFilterClassAveragesButton->value(c.bandpassOn);
        // The flags are altered one bit at a time, so the active state of each item survives, and
        // clearing the mark on the others leaves exactly one selected.
        menu->mode(c.selected, menu->menu()[c.selected].flags | FL_MENU_VALUE);
        for (int i = 0; i < 3; ++i)
            if (i != c.selected) menu->mode(i, menu->menu()[i].flags & ~FL_MENU_VALUE);
        msaAndClassificationUpdateRunButtons(c.c, c.r, c.b);
        EXPECT_EQ(items(), c.shown) << c.c << c.r << c.b << " selected " << c.selected;
    }
    // each change closes the selection; a classification change offers the classification
    const struct {
        Fl_Widget* widget;
        const char* typed;
        const char* shown;
    } changes[] = {
        {m->msaClassificationNumberBox->spinner(), "2", "-*-- off"},
        {m->alignClassAveragesAngleBox, "90", "-*-- off"},
        {m->msaInnerRadius, "1", "-*-- off"},
        {m->classificationClassesBox->spinner(), "3", "a*-- on"},
        {m->classAveragesFractionBox, "0.5", "a*-- on"},
    };
    for (const auto& c : changes) {
        // Every round starts with steps on offer and an open selection, so that each single change
        // has something to narrow and to close.
        msaAndClassificationUpdateRunButtons(true, true, true);
        right()->selectGroup->activate();
        // The table holds two kinds of widget, spinners and value inputs. The static_cast in the
        // other branch relies on that, so a row with a third kind needs its own branch.
        if (auto* spinner = dynamic_cast<Fl_Spinner*>(c.widget)) {
            ASSERT_TRUE(typeIntoSpinner(window, spinner, c.typed)) << c.typed;
        } else {
            typeAndLeave(static_cast<Fl_Value_Input*>(c.widget), c.typed);
        }
        EXPECT_FALSE(right()->selectGroup->active()) << label(c.widget);
        EXPECT_EQ(items(), c.shown) << c.widget->parent()->label();
    }
    // the eigenimage clamp: 20 drops to 10 and cannot pass it; more MSA eigenimages raise only the maximum
    Fl_Spinner* msa = m->msaEigenimagesBox->spinner();
    Fl_Spinner* cls = m->classificationEigenimagesBox->spinner();
    // The MSA number is raised first, because it is the maximum of the classification's number and
    // 20 would not be accepted under the starting value.
    ASSERT_TRUE(typeIntoSpinner(window, msa, "30"));
    ASSERT_TRUE(typeIntoSpinner(window, cls, "20"));
    ASSERT_EQ(cls->value(), 20);
    ASSERT_TRUE(typeIntoSpinner(window, msa, "10"));
    EXPECT_EQ(cls->value(), 10);
    EXPECT_EQ(cls->maximum(), 10);
    ASSERT_TRUE(typeIntoSpinner(window, msa, "15"));
    EXPECT_EQ(cls->value(), 10);
    EXPECT_EQ(cls->maximum(), 15);
    // two hermitian layouts leave one filler box; off removes it
    const auto fillers = [&] {
        int n = 0;
        for (int i = 0; i < m->contentGroup->children(); ++i) n += m->contentGroup->child(i) == m->fillerBox;
        return n;
    };
    ASSERT_TRUE(m->hermitianImagesButton->value());
    // Four clicks from the on state go off, on, off, on: the hermitian layout is built twice and
    // is the one left standing for the count.
    for (int i = 0; i < 4; ++i) clickThroughWindow(m->hermitianImagesButton);
    EXPECT_EQ(fillers(), 1);
    EXPECT_EQ(m->contentGroup->h(), 730);
    clickToState(m->hermitianImagesButton, false);
    EXPECT_EQ(m->fillerBox, nullptr);
    // The spatial mask's layout is 50 lower than the hermitian one, and the pointer to the filler
    // is null, so code must not use it without a check.
    EXPECT_EQ(m->contentGroup->h(), 680);
    EXPECT_TRUE(m->spatialMaskGroup->visible_r());
    EXPECT_LT(m->bandpassFilterClassAveragesLow->y() + m->bandpassFilterClassAveragesLow->h(), m->automaticButton->y());
    // the removal rule: off greys every criterion; on again gives the sigma field its own state back
    clickToState(m->classAveragesRemoveButton, false);   // the table above set it without a click
    clickToState(m->classAveragesRemoveButton, true);
    clickToState(m->classAveragesRemoveButton3, true);
    ASSERT_TRUE(m->classAveragesRemoveButton3->value());
    clickToState(m->classAveragesRemoveButton, false);
    EXPECT_FALSE(m->classAveragesRemoveButton3Box->active_r());
    clickToState(m->classAveragesRemoveButton, true);
    // active_r() takes the parents into account. The field comes back active because its own
    // button was on all along; in the next step that button goes off and the field with it, while
    // the removal as a whole stays on.
    EXPECT_TRUE(m->classAveragesRemoveButton3Box->active_r());
    clickToState(m->classAveragesRemoveButton3, false);
    EXPECT_FALSE(m->classAveragesRemoveButton3Box->active_r());
    EXPECT_TRUE(m->classAveragesRemoveButton1Box->active_r());
    // automask and band-pass follow their buttons
    clickToState(m->automaskButton, false);
    EXPECT_FALSE(m->automaskThreshold->active_r());
    clickToState(m->bandpassFilterClassAveragesButton, true);
    EXPECT_TRUE(m->bandpassFilterClassAveragesLow->active_r());
}

TEST_F(MsaPage20Test, RingRadiiNarrowTheMenuAsOnTheRefinementPage) {
    show(20);
    auto* m = middle();
    // This page has its own update function and its own menu. Offering one step first gives the
    // change of radius something to take away.
    msaAndClassification2UpdateRunButtons(true, false, false);
    ASSERT_TRUE(m->msaClassificationReRunMenuButton->active());
    right()->selectGroup->activate();
    // Takes the present value plus one, so that the typed number is sure to differ; typing the
    // same one again would be no change.
    typeAndLeave(m->msaOuterRadius, std::to_string(static_cast<int>(m->msaOuterRadius->value()) + 1));
    EXPECT_FALSE(m->msaClassificationReRunMenuButton->active());
    EXPECT_FALSE(right()->selectGroup->active());
}

// ---------------------------------------------------------------- resets

TEST_F(MsaPage18Test, ResetsTakeTheResultNumbersAndTheImageCount) {
    // Tiny images, because the resets look at the number of images and not at their content.
    pair("n500", 500, 8, 8, 0);
    pair("n30", 30, 8, 8, 0);
    pair("n1", 1, 8, 8, 0);
    show(18);
    auto* m = middle();
    // A value of -1 stands for a maximum that is not checked. The number is the highest one
    // recorded, plus one if the MSA has reached it: MSA 2 and align 3 give 3, but 3 and 3 give 4.
    // A recorded 0 or a word gives 2, and no key 1. For the counts, 500 images give 69 eigenimages
    // and 500 / 20 = 25 classes, 30 give 30 and 2, and a single image gives 1 of each. The
    // classification may use as many eigenimages as the MSA was given.
    const struct {
        const char* keys;
        const char* particles;
        double number, eigen, eigenMax, classes, classesMax, classEigenMax, minimal;
    } cases[] = {
        {"", "", 1, 2, -1, 2, -1, -1, 1},
        {"0330_LAST_NUMBER_MSA: 2\n0390_LAST_NUMBER_ALIGN: 3\n", "", 3, 2, -1, 2, -1, -1, 1},
        {"0330_LAST_NUMBER_MSA: 3\n0390_LAST_NUMBER_ALIGN: 3\n", "", 4, 2, -1, 2, -1, -1, 1},
        {"0450_LAST_NUMBER_3D: 5\n0330_LAST_NUMBER_MSA: 5\n", "", 6, 2, -1, 2, -1, -1, 1},
        {"0330_LAST_NUMBER_MSA: 0\n", "", 2, 2, -1, 2, -1, -1, 1},
        {"0330_LAST_NUMBER_MSA: many\n", "", 2, 2, -1, 2, -1, -1, 1},
        {"", "n500", 1, 69, 500, 25, 500, 69, 1},
        {"", "n30", 1, 30, 30, 2, 30, 30, 1},
        {"", "n1", 1, 1, 1, 1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + c.particles);
        project(c.keys);
        left()->inputParticles->text(c.particles);
        // The click does the reset from the keys and the input as they are now, so both are in
        // place before it.
        clickThroughWindow(m->automaticButton);
        EXPECT_EQ(m->msaClassificationNumberBox->spinner()->value(), c.number);
        EXPECT_EQ(m->msaEigenimagesBox->spinner()->value(), c.eigen);
        if (c.eigenMax > 0) {
            EXPECT_EQ(m->msaEigenimagesBox->spinner()->maximum(), c.eigenMax);
        }
        EXPECT_EQ(m->classificationClassesBox->spinner()->value(), c.classes);
        if (c.classesMax > 0) {
            EXPECT_EQ(m->classificationClassesBox->spinner()->maximum(), c.classesMax);
        }
        if (c.classEigenMax > 0) {
            EXPECT_EQ(m->classificationEigenimagesBox->spinner()->maximum(), c.classEigenMax);
        }
        EXPECT_EQ(m->classAveragesRemoveButton1Box->spinner()->value(), c.minimal);
    }
    // the rest of a reset: parallel mode off with 3 nodes, removal on, the menu offering two steps
    EXPECT_EQ(left()->mpiNodes->spinner()->value(), 3);
    EXPECT_TRUE(left()->mpiSingle->value());
    EXPECT_TRUE(m->classAveragesRemoveButton->value());
    EXPECT_EQ(m->classAveragesRemoveButton3Box->value(), 1);   // the integer part of 1.5
    EXPECT_TRUE(m->msaClassificationReRunMenuButton->menu()[0].active());
    EXPECT_TRUE(m->msaClassificationReRunMenuButton->menu()[1].active());
    EXPECT_FALSE(right()->selectGroup->active());
    // "Centred mask" comes back on, and with it the size fields
    clickToState(m->msaCentreMaskButton, false);
    clickThroughWindow(m->automaticButton);
    EXPECT_TRUE(m->msaCentreMaskButton->value());
    EXPECT_FALSE(m->cornerGroup->visible());
    EXPECT_FALSE(m->msaCircularCenterX->active());
    // "Default" puts the stored values over the reset, only with a project file
    int loads = 0;
    // Counts the calls and reports success. The lambda refers to a local of this test, and
    // TearDown puts the old entry back.
    msaAndClassificationRuns().loadParameters = [&] { return ++loads > 0; };
    clickThroughWindow(m->defaultButton);
    EXPECT_EQ(loads, 1);
    projectFile.clear();
    clickThroughWindow(m->defaultButton);
    // Without a project file there is nothing to load from: the button still resets, but the count
    // stays at 1.
    EXPECT_EQ(loads, 1);
    iPrefix.clear();
    EXPECT_FALSE(resetMSAAndClassificationValues(false));
}

// ---------------------------------------------------------------- bad input and runs not there yet

TEST_F(MsaPage18Test, BadInputLeavesTheMaskAndGivesTheCountsOfNoInput) {
    show(18);
    auto* m = middle();
    clickToState(m->hermitianImagesButton, false);
    const double radius = m->msaCircularRadius->value();
    // a pair whose header cannot be read: a message, no preset, the counts of no input
    std::ofstream("bare.hed") << "short";
    std::ofstream("bare.img") << "x";
    ASSERT_TRUE(pagetest::typeFileName(left()->inputParticles, "bare"));
    settle();
    EXPECT_FALSE(msaAndClassificationPresetMSAMaskValues());
    EXPECT_EQ(m->msaCircularRadius->value(), radius);
    // The same 2 and 2 as in the rows without input of the reset test: an unreadable header counts
    // as no images and does not keep the earlier numbers.
    EXPECT_EQ(m->msaEigenimagesBox->spinner()->value(), 2);
    EXPECT_EQ(m->classificationClassesBox->spinner()->value(), 2);
    // A gallery may or may not be there for such a pair; if there is one, it must not show an
    // outline based on a mask that was never preset.
    if (KorvexGallery* g = galleryIn(right()->inputParticlesTab)) {
        EXPECT_FALSE(g->circleMode || g->rectangleMode);
    }
    // no file pair at all: nothing shown (the gallery of the name before goes), nothing preset
    pair("good", 2, 16, 16, 0);
    ASSERT_TRUE(pagetest::typeFileName(left()->inputParticles, "good"));
    settle();
    // Makes sure there is a gallery to lose, or its absence after the next name would prove
    // nothing.
    ASSERT_NE(galleryIn(right()->inputParticlesTab), nullptr);
    // Taken anew, since the readable pair brought a preset of its own for its 16 by 16 images.
    const double goodRadius = m->msaCircularRadius->value();
    ASSERT_TRUE(pagetest::typeFileName(left()->inputParticles, "nothing"));
    settle();
    EXPECT_EQ(galleryIn(right()->inputParticlesTab), nullptr);
    EXPECT_FALSE(msaAndClassificationPresetMSAMaskValues());
    EXPECT_EQ(m->msaCircularRadius->value(), goodRadius);
}

TEST_F(MsaPage18Test, RunAllGoesThroughTheRunsTable) {
    show(18);
    auto* m = middle();
    EXPECT_FALSE(m->msaClassificationReRunMenuButton->active());
    // The entry in place before the test puts in its own answers false, so no run is reported as
    // done.
    EXPECT_FALSE(msaAndClassificationRuns().runAll(m->msaClassificationRunAllButton, false));
    // "Run all" goes through the table: a run that works is followed by the band-pass step
    std::vector<std::string> ran;
    // Notes which widget it was handed, "?" being any other. Returning true is what lets the page
    // go on to the next step.
    msaAndClassificationRuns().runAll = [&](Fl_Widget* b, bool) {
        ran.push_back(b == m->msaClassificationRunAllButton ? "run all" : "?");
        return true;
    };
    // The follow-up step is handed the re-run menu button and not the button that was clicked, so
    // a replacement must not expect the latter.
    msaAndClassificationRuns().bandpass = [&](Fl_Widget* b, bool) {
        ran.push_back(b == m->msaClassificationReRunMenuButton ? "band-pass" : "?");
        return true;
    };
    clickThroughWindow(m->msaClassificationRunAllButton);
    EXPECT_EQ(ran, (std::vector<std::string>{"run all", "band-pass"}));
    // After a run that worked there are results to start from, and the menu that was inactive at
    // the start opens.
    EXPECT_TRUE(m->msaClassificationReRunMenuButton->active());
}

TEST_F(MsaPage18Test, OneClassAverageGalleryTakesMarksAtATime) {
    pair("avg", 4, 16, 16, 0);
    show(18);
    auto* r = right();
    for (Fl_Group* tab : {r->allClassAveragesTab, r->classAveragesAfterRemoveTab, r->filteredClassAveragesTab}) {
        // Lives for one round, in which the gallery is made inside the tab and becomes its child.
        // The tab then owns it, so nothing is deleted here and galleryIn can find it.
        GroupFill fill(tab);
        new KorvexGallery(tab->x(), tab->y(), tab->w(), tab->h(), nullptr, "avg", nullptr, 0.0, 0.0, nullptr, 0, 0, 0,
                          false, false, false, 0, false, false, false, false, false, false, 4.0);
    }
    // The result tells whether the tab can take marks: 0 for the eigenimages, 1 for a tab with
    // class averages.
    EXPECT_EQ(r->setMarkable(r->eigenimagesTab), 0);
    KorvexGallery* all = galleryIn(r->allClassAveragesTab);
    KorvexGallery* removed = galleryIn(r->classAveragesAfterRemoveTab);
    KorvexGallery* filtered = galleryIn(r->filteredClassAveragesTab);
    EXPECT_EQ(r->setMarkable(r->allClassAveragesTab), 1);
    EXPECT_TRUE(all->markingEnabled);
    EXPECT_EQ(r->allClassAveragesTab->user_data(), all);
    EXPECT_STREQ(all->clickMessageBox->label(), "");
    EXPECT_FALSE(removed->markingEnabled);
    // The galleries that take no marks send the user to the tab that does, by its present label;
    // the gallery in use has an empty message.
    EXPECT_STREQ(removed->clickMessageBox->label(), "Please use the 'All class...' tab to select the wanted views.");
    // Put in by hand to have something to lose: when another tab takes over, the marks of the one
    // before are dropped and do not wait for a return.
    all->markedLocations = {1, 3};
    EXPECT_EQ(r->setMarkable(r->classAveragesAfterRemoveTab), 1);
    EXPECT_FALSE(all->markingEnabled);
    EXPECT_TRUE(all->markedLocations.empty());
    // The pointer stays after marking has moved on, so a tab's user data does not tell which
    // gallery takes marks; markingEnabled does.
    EXPECT_EQ(r->allClassAveragesTab->user_data(), all) << "the tab keeps its user data";
    EXPECT_STREQ(filtered->clickMessageBox->label(), "Please use the 'Class...' tab to select the wanted views.");
    EXPECT_EQ(r->setMarkable(r->filteredClassAveragesTab), 1);
    // Not the mirror of the step before: with the removed averages in use the filtered gallery
    // carried a message, but with the filtered ones in use the removed gallery has none.
    EXPECT_STREQ(removed->clickMessageBox->label(), "");
}

}  // namespace
