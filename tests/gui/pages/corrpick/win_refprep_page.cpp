// The reference-preparation page in a window, against the aldrevin and kelvarn stand-ins: the two
// modes (panes and tabs switching), a pretreatment with its transcript, keys, step tabs and coupled
// galleries, picks cut out through kelvarn, Load replaying both runs without a program (the cut
// after the how-to-continue window, closed either way or by the window manager), the restored box
// size with its passing warning, another page's how-to-continue presets, and the refusals.
#include "../../shell/win_fixture.h"
#include "../common/page_workdir.h"
#include "../common/shell_wizard.h"
#include "../../viewers/pair_fixture.h"

#include "pages/common/pane_parts.h"
#include "pages/corrpick/refprep_page.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/continue_window.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/display.h"
#include "viewers/display_logic.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Wizard.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/x.H>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using pair_fixture::PairSpec;
using Answers = std::vector<std::string>;

// What the test does with the how-to-continue window once it is up: press "&Continue" on choice
// `index`, or (-1) close it through the window manager.
struct ContinueAction {
    // The index is counted from 0 in the order of the window's own choice buttons. In the tests
    // below 0 goes on with the cut references and 1 goes on picking.
    explicit ContinueAction(int i) : index(i) {}
    int index = 0;
    // Stays false if the window never came up, so a test checks it to prove that Load really asked
    // and did not simply return.
    bool seen = false;
    // Size and title are copied while the window exists, because the test reads them after Load
    // has returned and the window is closed.
    int width = 0, height = 0;
    std::string title;
};

// Walks FLTK's list of open windows and gives the first one of this type that is both shown and
// visible, or nullptr. Other windows, such as the page's own, fail the cast and are passed over.
continueWindowClass* shownContinueWindow() {
    for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w))
        if (auto* c = dynamic_cast<continueWindowClass*>(w); c != nullptr && c->shown() && c->visible()) return c;
    return nullptr;
}

// A timeout handler, which has to be armed before Load is pressed: the press does not return until
// the question is answered, and this runs from the event loop turning meanwhile. FLTK timeouts
// fire once, so each branch that still has to wait arms the handler again. `data` points to a
// ContinueAction that must live until the handler is done or removed.
void actOnContinueWindow(void* data) {
    auto* a = static_cast<ContinueAction*>(data);
    continueWindowClass* w = shownContinueWindow();
    // A window object without a native window yet cannot receive clicks or a close message, so
    // both cases are polled again after 20 ms.
    if (w == nullptr || fl_xid(w) == 0) {
        Fl::repeat_timeout(0.02, actOnContinueWindow, data);
        return;
    }
    // The closing branch may come here more than once for one window; what was recorded at the
    // first sight is kept.
    if (!a->seen) {
        a->seen = true;
        a->width = w->w();
        a->height = w->h();
        a->title = w->label() != nullptr ? w->label() : "";
    }
    if (a->index < 0) {
        sendDeleteWindow(w);
        Fl::repeat_timeout(0.5, actOnContinueWindow, data);   // again, should the first message come too early
        return;
    }
    // The choice has to be clicked before "&Continue", which ends the question. The handler does
    // not arm itself again here, so it acts on one window per timeout added.
    clickThroughWindow(w->buttons[static_cast<std::size_t>(a->index)]);
    clickThroughWindow(w->continueButton);
}

// Puts the page's three panes and the output panel into one real window and points the shell's
// globals at them, so that the tests can click, type and run programs as on the shown page. The
// helpers below drive the page through its widgets, and the tests judge it by the widgets, the
// project file and the answers the programs were given.
class RefPrepPage : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        dir.emplace("refprep_page", "p", ".korvex_project_ref");
        loadAldrevinAutoValues();
        loadTrammelonAutoValues();
        window = new Fl_Double_Window(1540, 850, "reference page");
        makePickPrepareCorrelationLeft(15, 55, 420, 430);
        makePickPrepareCorrelationMiddle(445, 55, 345, 430);
        panel = new KorvexOutput(15, 490, 775, 350);
        makePickPrepareCorrelationRight(800, 55, 720, 785);
        load = new Fl_Button(15, 20, 60, 25, "Load");   // the bottom bar's Load, above the left pane
        // Closes the window's group, so that widgets a test makes later do not become children of
        // this window.
        window->end();
        // The panel is found through its page number, and WizardChild names the page in front.
        // Both are set before the window is shown.
        outputDisplay[kRefPrepPage] = panel;
        WizardChild = kRefPrepPage;
        // These flags are shared by the pages and outlive a test. They start cleared, so a bit
        // found set later was set by the test's own actions.
        resetInputFileName.reset();
        window->show();
        settle();
        // The panes are reached through the globals filled by the make calls above; the members
        // are shorthand and own nothing.
        left = pickPrepareCorrelationLeftBox;
        middle = pickPrepareCorrelationMiddleBox;
        right = pickPrepareCorrelationRightBox;
    }
    void TearDown() override {
        // The script test leaves the run mode on Script, which would turn the next test's
        // pretreatment into a recorded job.
        setRunMode(RunMode::Interactive);
        // Without a data argument FLTK removes every pending timeout of this handler. The closing
        // action may still be armed, and its data was a local of the test body that is gone by
        // now, so this comes before settle() runs events again.
        Fl::remove_timeout(actOnContinueWindow);
        // The panel is a child of the window and dies with it, so the global pointer is cleared
        // before the delete.
        outputDisplay[kRefPrepPage] = nullptr;
        WizardChild = 0;
        resetInputFileName.reset();
        // Puts back the duration that the box size test shortens to 0.2 seconds.
        frontEnv().timers.messageLine = 5.0;
        // Deletes the panes, the panel and the Load button too, as FLTK groups delete their
        // children. The working directory is given up only after that.
        delete window;
        settle();
        dir.reset();
        DialogTest::TearDown();
    }
    // `count` images of size x size with a bright off-centre blob each.
    void stack(const std::string& name, int count, int size, int particle = 0) {
        // Writes an image pair into the working directory. The particle size goes into the header
        // only when it is positive; the default box of the micrograph mode is worked out from it.
        PairSpec s;
        s.width = s.height = size;
        s.count = count;
        if (particle > 0) s.words = {{75, particle}};
        std::vector<double> v;
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < size * size; ++i) {
                // For size 32, image 0 has its blob where dx and dy are zero, at x = 16 + 2 = 18
                // and y = 16 - 1 = 15, with a squared radius below 32, so about 5 pixels. Image 1
                // has it at x = 19, so the images of a stack differ.
                const int x = i % size, y = i / size;
                const int dx = x - size / 2 - 2 - k, dy = y - size / 2 + 1;
                // The second term adds a background of 0 to 0.10 that changes from pixel to pixel,
                // so no part of the image is quite flat.
                v.push_back((dx * dx + dy * dy < size ? 5.0 : 0.0) + 0.01 * ((i * 7 + k) % 11));
            }
        pair_fixture::writePair(name, s, v);
    }
    void press(Fl_Widget* w) {
        clickThroughWindow(w);
        settle();
    }
    // The source of the references clicked among the left pane's radio buttons.
    void chooseSource(RefSource source) {
        Fl_Round_Button* b = source == RefSource::Particles       ? left->choiceOfReferencesParticles
                             : source == RefSource::ClassAverages ? left->choiceOfReferencesClassAverages
                             : source == RefSource::OtherFile     ? left->choiceOfReferencesOtherFile
                                                                  : left->choiceOfReferencesMicrograph;
        // The choice is made by a click, so that the page's callback runs and presets the input
        // from the project file. Keys and pairs a test wants taken up must therefore be written
        // before this call.
        press(b);
        // A failed ASSERT in a helper leaves the helper, not the test that called it.
        ASSERT_EQ(left->source(), source);
    }
    // A check button clicked when it does not show `on` yet.
    void setCheckValue(Fl_Check_Button* b, bool on) {
        // A click toggles the button, so a button already in the wanted state is left alone. A
        // click here can also change other buttons that depend on it.
        if ((b->value() != 0) != on) press(b);
        ASSERT_EQ(b->value() != 0, on);
    }
    std::string panelText() {
        // Fl_Text_Buffer hands out a malloc'd copy that the caller has to free.
        char* t = panel->buffer()->text();
        std::string s = t ? t : "";
        std::free(t);
        return s;
    }
    // A filled tab holds exactly one child, its gallery. An empty tab, or one with some other
    // content, gives nullptr, which the tests use to tell whether a step is shown.
    KorvexGallery* gallery(Fl_Group* tab) {
        return tab->children() == 1 ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
    }
    // Lists the tabs that are in the group at the moment, in their order. A tab that is not
    // offered is missing here because the page moves it to another parent.
    std::vector<std::string> tabLabels(Fl_Tabs* tabs) {
        std::vector<std::string> l;
        for (int k = 0; k < tabs->children(); ++k) l.push_back(tabs->child(k)->label());
        return l;
    }
    // The references "refs" recorded as another image file and chosen, the construction values back.
    void otherFile() {
        // The pair and the two keys must exist before the source is chosen, since that choice
        // reads them. Setting the default values last makes the run that follows independent of
        // what was in the fields.
        stack("refs", 3, 32);
        writeProjectFileEntries(projectFile, {{"0250_PICK_REFERENCE", "refs"}, {"0270_PICK_REFERENCE_TYPE", "OTHER_IMAGE_FILE"}}, "");
        chooseSource(RefSource::OtherFile);
        ASSERT_EQ(left->input->text(), "refs");
        middle->setValues(PretreatValues());
    }
    // The bar's Load pressed as a user presses it on the shown page: the page, shown by a wizard
    // at its place, binds the button; true when the print-out says the results were loaded.
    bool pressLoad() {
        // Builds a small wizard with kRefPrepPage + 1 empty groups, so that the child with the
        // page's number exists and can be made the current one.
        auto* shown = new Fl_Wizard(0, 0, 5, 5);
        // A new Fl_Group makes itself the current group; end() gives that back to the wizard, so
        // that the pages become siblings and are not nested in one another.
        for (int p = 0; p <= kRefPrepPage; ++p) (new Fl_Group(0, 0, 5, 5))->end();
        shown->end();
        shown->value(shown->child(kRefPrepPage));
        // The wizard and the bar's Load button are globals of the shell. They are swapped for the
        // test's own while the page is shown, then put back.
        Fl_Wizard* was = iWizard;
        iWizard = shown;
        Fl_Button* barLoad = loadButton;
        loadButton = load;
        // FLTK sends no show event to a widget that is already visible, so it is hidden first.
        middle->hide();
        middle->show();   // the page's show binds the Load button
        // The global goes back before the small wizard is deleted, so that it does not point to a
        // deleted widget during the press.
        iWizard = was;
        delete shown;
        // Emptied so that the line searched for below can come only from this press and not from
        // an earlier Load.
        panel->buffer()->text("");
        // After a stored cut this call does not return before the how-to-continue window is
        // answered, so the caller has to arm actOnContinueWindow first.
        clickThroughWindow(load);
        settle();
        loadButton = barLoad;
        return panelText().find("Successfully loaded previous results.") != std::string::npos;
    }
    // Three picks on the two micrographs of "mics", then the cut with the box 200.7.
    void pickAndCut() {
        // Returns void because it uses ASSERT macros. It leaves a finished cut behind: three
        // picks, three references and the page's keys in the project file.
        stack("mics", 2, 96, 20);
        chooseSource(RefSource::Micrograph);
        left->input->text("mics");
        KorvexDisplay* d = right->inputDisplay;
        ASSERT_NE(d, nullptr);
        // The micrograph is loaded in the background of the event loop. Picks are made only once
        // the display has loaded and has nothing pending.
        ASSERT_TRUE(waitFor([&] { return d->loads >= 1 && !d->loadPending(); }));
        EXPECT_FALSE(middle->extractParticlesGroup->active()) << "no picks, no cut";
        // boxes of 24 keep the picks apart
        ASSERT_TRUE(typeOver(window, &middle->boxSizeBox->input, "24"));
        // Leaving the field by Tab makes the typed box size take effect before the first pick.
        pressKey(window, FL_Tab);
        settle();
        // Two picks on the first micrograph, 30 apart across the view and so further than the box
        // of 24. With the one on the second micrograph they make the three picks the tests count.
        click(30, 30);
        click(60, 40);
        clickCounterArrow(d->locationCounter, true);
        ASSERT_EQ(d->locationCounter->value(), 2);
        // The step to the second micrograph starts another load; the next pick waits for it.
        ASSERT_TRUE(waitFor([&] { return d->loads >= 2 && !d->loadPending(); }));
        click(50, 50);
        EXPECT_TRUE(middle->extractParticlesGroup->active());
        // A box of 200.7, which no user can type (the field takes whole numbers), as a value
        // the field may hold from elsewhere.
        middle->boxSizeBox->value(200.7);
        // The cut is made at 200, while the page keys keep the field's 200.7. The test that calls
        // this checks both.
        press(middle->extractParticlesRunButton);
        ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0] << panelText();
    }
    // Sends the press and release straight to the picking view, with px and py counted from its
    // upper left corner. The event fields are set by hand because no window message stands behind
    // them.
    void click(int px, int py) {
        Scroll_Box* v = right->inputDisplay->pickingView;
        Fl::e_x = v->x() + px;
        Fl::e_y = v->y() + py;
        // Zero means a single click; a count left over from earlier events would make this a
        // double click.
        Fl::e_clicks = 0;
        v->handle(FL_PUSH);
        v->handle(FL_RELEASE);
    }
    // Optional, so that the directory is entered in SetUp and left in TearDown, at set points
    // between the other steps.
    std::optional<pagetest::PageWorkDir> dir;
    Fl_Double_Window* window = nullptr;
    Fl_Button* load = nullptr;
    KorvexOutput* panel = nullptr;
    KorvexPickPrepareCorrelationLeft* left = nullptr;
    KorvexPickPrepareCorrelationMiddle* middle = nullptr;
    KorvexPickPrepareCorrelationRight* right = nullptr;
};

}  // namespace

// Follows one run from the typed answers through tabs, keys and couplings, then wipes what the
// page shows and lets Load bring it back. The run count of aldrevin stays at 1 throughout, which
// proves that Load reads stored results.
TEST_F(RefPrepPage, PretreatmentTypesTheDefaultsLineShowsItsStepsAndLoadReplaysIt) {
    otherFile();
    press(middle->pretreatReferencesRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0] << panelText();
    const auto runs = pagetest::standinAnswers("aldrevin");
    ASSERT_EQ(runs.size(), 1u);
    // The whole list is compared, so an answer added, dropped or moved fails here as well as a
    // wrong one.
    EXPECT_EQ(runs[0], (Answers{"CORRELATION_PICK", "GUI_MODE", "p", projectFile, "refs", "1,1", "YES", "ROTATE_SELF",
                                "YES", "10", "NO", "YES", "ROTATION_FIRST", "0", "0.1", "-180,180", "0,0.8", "5", "YES",
                                "NO"}));
    // The button reads "Abort" while its program runs, so this shows that the run has been wound
    // up.
    EXPECT_STREQ(middle->pretreatReferencesRunButton->label(), "Run");

    // The steps' tabs, the last one holding the final references; the final tab not offered.
    EXPECT_EQ(tabLabels(right->referencesTabs), (std::vector<std::string>{"Input references", "Centred references",
                                                                            "Aligned references", "Final references"}));
    // With symmetrisation as the last step, its tab takes the name "Final references". The tab
    // otherwise used for the final result waits in the holder group under the name "Masked
    // references".
    EXPECT_EQ(right->finalReferencesTab->parent(), right->holderGroup);
    EXPECT_STREQ(right->finalReferencesTab->label(), "Masked references");
    EXPECT_EQ(right->referencesTabs->value(), right->symmetrisedReferencesTab);
    const std::string prepared = readProjectFile(projectFile, "0260_PICK_REFERENCE_PREPARED");
    EXPECT_EQ(left->outputFinal->text(), prepared);
    // The prepared references are the output of the last step done, here the symmetrised pair, so
    // both keys name the same file.
    EXPECT_EQ(prepared, readProjectFile(projectFile, "0259_PICK_REFERENCE_ROTSYMM"));
    EXPECT_EQ(left->outputCentred->text(), readProjectFile(projectFile, "0255_PICK_REFERENCE_CENTRED"));
    EXPECT_EQ(readProjectFile(projectFile, "0270_PICK_REFERENCE_TYPE"), "OTHER_IMAGE_FILE");
    EXPECT_TRUE(resetInputFileName.test(12)) << "the correlation page takes the new references";
    // The page's keys run from PAGE_11_000 to PAGE_11_021, which makes 22 lines, with the name of
    // the pressed button as the last.
    EXPECT_EQ(pagetest::pageLines(projectFile, kRefPrepPage).size(), 22u);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_11_021_runButtonName"), "pretreatReferencesRun");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_11_003_choiceOfReferencesOtherFile"), "1");

    // The four galleries are coupled: a zoom in one is followed by the others.
    std::vector<KorvexGallery*> g;
    for (Fl_Group* t : {right->inputReferencesTab, right->centredReferencesTab, right->alignedReferencesTab,
                        right->symmetrisedReferencesTab})
        g.push_back(gallery(t));
    for (KorvexGallery* one : g) {
        ASSERT_NE(one, nullptr);
        // Four galleries are shown, so each is linked to the three others and not to itself.
        EXPECT_EQ(one->linkedGalleries.size(), 3u);
    }
    // The slider sits in a tab that may be hidden behind another; its tab has to be in front
    // before it can be dragged.
    ASSERT_TRUE(clickTabsTo(g[2]->zoomSlider));
    ASSERT_TRUE(slideTo(g[2]->zoomSlider, 0.5)) << g[2]->zoomSlider->value();
    for (KorvexGallery* one : g) EXPECT_DOUBLE_EQ(one->zoom, 0.5);

    // Load: the widgets and the steps back, aldrevin not started again.
    resetInputFileName.reset();
    // Values, input and one tab are changed on purpose, so that the checks after Load cannot pass
    // on what was still there.
    middle->setValues(PretreatValues{.radius = 3, .centre = false});
    left->input->text("");
    emptyTab(right->centredReferencesTab);
    // Load writes no key: the reference type another page set since stays.
    writeProjectFile(projectFile, "0270_PICK_REFERENCE_TYPE", "CLASS_AVERAGES");
    // Reads the whole project file as bytes, so that the comparison after Load notices any key
    // written, changed or moved.
    const auto keys = [this] {
        std::ifstream in(projectFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = keys();
    // No answer to a how-to-continue window is prepared here: a stored pretreatment is replayed
    // without that question, unlike a stored cut.
    ASSERT_TRUE(pressLoad()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    EXPECT_EQ(keys(), before);
    EXPECT_EQ(middle->values(), PretreatValues{});
    EXPECT_EQ(left->input->text(), "refs");
    EXPECT_NE(gallery(right->centredReferencesTab), nullptr);
    EXPECT_NE(gallery(right->symmetrisedReferencesTab), nullptr);
    EXPECT_TRUE(resetInputFileName.test(12));
    EXPECT_EQ(pagetest::standinRunCount("aldrevin"), 1);

    // A step's key naming no pair: its alert, the earlier steps' tabs kept.
    writeProjectFile(projectFile, "0258_PICK_REFERENCE_ALIGNED", "gone");
    // The centred step comes before the aligned one, so it is shown again before Load stops at the
    // missing pair and reports failure.
    EXPECT_FALSE(pressLoad());
    ASSERT_FALSE(dialogs_.alerts.empty());
    EXPECT_EQ(dialogs_.alerts.back(), "Error opening related aligned references file: gone");
    EXPECT_NE(gallery(right->centredReferencesTab), nullptr);
    EXPECT_EQ(pagetest::standinRunCount("aldrevin"), 1);
}

// With centring, alignment and symmetrisation off, the result has no step tab of its own and goes
// to the final tab. The second half checks how the check buttons switch each other.
TEST_F(RefPrepPage, NormalisationOnlyShowsTheFinalTabAndMirrorsClearSymmetrisation) {
    otherFile();
    setCheckValue(middle->centerReferencesButton, false);
    setCheckValue(middle->alignReferencesButton, false);
    setCheckValue(middle->rotSymmReferencesButton, false);
    EXPECT_FALSE(middle->centringModeGroup->active());
    EXPECT_FALSE(left->mpiGroup->active()) << "MPI only with centring";
    press(middle->pretreatReferencesRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0] << panelText();
    EXPECT_EQ(tabLabels(right->referencesTabs), (std::vector<std::string>{"Input references", "Final references"}));
    EXPECT_EQ(right->referencesTabs->value(), right->finalReferencesTab);
    ASSERT_NE(gallery(right->finalReferencesTab), nullptr);
    // The input and the final gallery are the two shown, so each has one link.
    EXPECT_EQ(gallery(right->inputReferencesTab)->linkedGalleries.size(), 1u);
    const PretreatValues stored = middle->values();

    // "Default" gives back the stored values, "Automatic" aldrevin's defaults; neither runs anything.
    middle->setValues(PretreatValues{.radius = 7});
    // Emptied to show that "Default" restores the values of the pretreatment but leaves the input
    // as it finds it.
    left->input->text("");
    press(middle->pretreatDefaultButton);
    EXPECT_EQ(middle->values(), stored);
    EXPECT_EQ(left->input->text(), "") << "the input is not restored";
    press(middle->pretreatAutomaticButton);
    EXPECT_EQ(middle->values(), resetPretreatValues(stored, aldrevinValues()));
    // The line above works out its expectation with resetPretreatValues; this one pins one of the
    // values to a plain number.
    EXPECT_EQ(middle->values().mpiNodes, 3);
    EXPECT_EQ(pagetest::standinRunCount("aldrevin"), 1);
    left->input->text("refs");
    middle->setValues(stored);

    // Mirrors and symmetrisation exclude each other; "Also align mirrors" needs mirrors and alignment.
    setCheckValue(middle->rotSymmReferencesButton, true);
    // Switching mirrors on clears symmetrisation, which was switched on just before. "Also align
    // mirrors" stays off limits here because alignment was switched off at the start of the test.
    setCheckValue(middle->createMirrorReferencesButton, true);
    EXPECT_FALSE(middle->rotSymmReferencesButton->value());
    EXPECT_FALSE(middle->alignMirrorsButton->active());
    setCheckValue(middle->alignReferencesButton, true);
    EXPECT_TRUE(middle->alignMirrorsButton->active());
    setCheckValue(middle->alignMirrorsButton, true);
    // The reverse way: symmetrisation clears the mirrors, and with them gone "Also align mirrors"
    // is both unchecked and disabled, although alignment is still on.
    setCheckValue(middle->rotSymmReferencesButton, true);
    EXPECT_FALSE(middle->createMirrorReferencesButton->value());
    EXPECT_FALSE(middle->alignMirrorsButton->value());
    EXPECT_FALSE(middle->alignMirrorsButton->active());
    // The tabs follow the check buttons without a run. The last step carries its own name here and
    // not "Final references", as its result does not exist yet.
    EXPECT_EQ(tabLabels(right->referencesTabs),
              (std::vector<std::string>{"Input references", "Aligned references", "Symmetrised references"}));
}

TEST_F(RefPrepPage, ModesSwitchPanesAndTabsKeepingMirroredAndFinal) {
    stack("refs", 2, 32);
    stack("mics", 1, 96, 100);
    // The flipped micrograph key names a pair that is not there, so the search has to pass over
    // "gone" and go on to "mics".
    writeProjectFileEntries(projectFile, {{"0250_PICK_REFERENCE", "refs"}, {"0270_PICK_REFERENCE_TYPE", "MODULATION_CLASSUMS"},
                                          {"0220_MICROGRAPH_FLIP_ALL", "gone"}, {"0110_MICROGRAPH_PREPARED", "mics"}}, "");
    chooseSource(RefSource::ClassAverages);
    EXPECT_EQ(left->input->text(), "refs");
    EXPECT_TRUE(middle->pretreatReferencesGroup->visible());
    EXPECT_FALSE(middle->selectReferencesGroup->visible());
    EXPECT_TRUE(right->referencesTabs->visible());
    EXPECT_TRUE(left->outputFinal->visible());
    EXPECT_FALSE(left->outputSelected->visible());
    EXPECT_STREQ(left->inputLabel->label(), "Input references file");
    ASSERT_NE(gallery(right->inputReferencesTab), nullptr);
    // Fills the step tabs by hand, so that a change of mode has something to empty or to keep
    // without running aldrevin.
    for (Fl_Group* t : {right->centredReferencesTab, right->mirroredReferencesTab, right->alignedReferencesTab,
                        right->symmetrisedReferencesTab, right->finalReferencesTab})
        tabGallery(right->referencesTabs, t, "refs", "step");

    chooseSource(RefSource::Micrograph);
    EXPECT_EQ(left->input->text(), "mics") << "the first micrograph key naming a pair";
    EXPECT_FALSE(middle->pretreatReferencesGroup->visible());
    EXPECT_TRUE(middle->selectReferencesGroup->visible());
    EXPECT_TRUE(right->micrographTabs->visible());
    EXPECT_FALSE(right->referencesTabs->visible());
    EXPECT_TRUE(left->outputSelected->visible());
    EXPECT_FALSE(left->outputFinal->visible());
    EXPECT_STREQ(left->inputLabel->label(), "Input micrograph file");
    EXPECT_NE(right->inputDisplay, nullptr);
    EXPECT_EQ(middle->boxSizeBox->value(), 200) << "the default box: 4 x 100 / 3 is not below 96 lines";

    // With "Other image file" while the type says class averages, nothing is preset.
    chooseSource(RefSource::OtherFile);
    EXPECT_EQ(left->input->text(), "");
    // Leaving the references mode and coming back empties these three tabs, while the galleries of
    // the mirrored and the final tab checked below are kept.
    for (Fl_Group* t : {right->centredReferencesTab, right->alignedReferencesTab, right->symmetrisedReferencesTab})
        EXPECT_EQ(t->children(), 0) << t->label();
    EXPECT_NE(gallery(right->mirroredReferencesTab), nullptr);
    EXPECT_NE(gallery(right->finalReferencesTab), nullptr);
}

// One cut is stored, then Load is pressed three times with a different answer each time. kelvarn's
// run count stays at 1, so each Load works from the stored cut.
TEST_F(RefPrepPage, CutOfPicksThenLoadAsksHowToContinue) {
    pickAndCut();
    const auto cut = pagetest::standinAnswers("kelvarn");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0], (Answers{"GUI_MODE", "p_corr", projectFile, "CUT_IMAGES", "REFERENCE_PICKING", "mics", "mics.plt",
                               "200,200"}));
    // Counts the lines that are not empty: two picks on the first micrograph and one on the
    // second. The last was still in the display when Run was pressed.
    std::ifstream picks("mics.plt");
    int lines = 0;
    for (std::string line; std::getline(picks, line);) lines += !line.empty();
    EXPECT_EQ(lines, 3) << "the shown micrograph's picks written before the cut";
    const std::string references = readProjectFile(projectFile, "0250_PICK_REFERENCE");
    EXPECT_EQ(readProjectFile(projectFile, "0270_PICK_REFERENCE_TYPE"), "OTHER_IMAGE_FILE");
    EXPECT_EQ(left->outputSelected->text(), references);
    ASSERT_NE(gallery(right->extractedReferencesTab), nullptr);
    // One image was cut for each of the three picks.
    EXPECT_EQ(gallery(right->extractedReferencesTab)->file.imageCount, 3);
    // On to the pretreatment of the cut references.
    EXPECT_EQ(left->source(), RefSource::OtherFile);
    EXPECT_EQ(left->input->text(), references);
    EXPECT_TRUE(middle->centerReferencesButton->value());
    EXPECT_TRUE(middle->pretreatReferencesGroup->visible());
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_11_021_runButtonName"), "extractParticlesRun");
    // The key holds the field's value as it was, not the 200 given to kelvarn. Load below brings
    // it back as 200.
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_11_020_boxSizeBox"), "200.7");
    EXPECT_FALSE(resetInputFileName.test(12)) << "only a pretreatment renews the correlation page";

    // Load, going on with the cut references: the cut replayed without kelvarn.
    ContinueAction proceed(0);
    // Armed with no delay but before the press, so that the handler is already polling when the
    // window opens.
    Fl::add_timeout(0.0, actOnContinueWindow, &proceed);
    ASSERT_TRUE(pressLoad()) << (dialogs_.alerts.empty() ? "" : dialogs_.alerts.back());
    EXPECT_TRUE(proceed.seen);
    EXPECT_EQ(proceed.title, "How to continue?");
    EXPECT_EQ(proceed.width, 500);
    EXPECT_EQ(proceed.height, 300);
    // This global carries the answer from the window back to the page: true goes on with the cut
    // references, false stays with picking.
    EXPECT_TRUE(KorvexPickPrepareCorrelationOtherFileOption);
    EXPECT_EQ(left->source(), RefSource::OtherFile);
    EXPECT_EQ(left->input->text(), references);
    EXPECT_NE(gallery(right->extractedReferencesTab), nullptr);
    EXPECT_EQ(middle->boxSizeBox->value(), 200);
    EXPECT_EQ(pagetest::standinRunCount("kelvarn"), 1);

    // Going on picking: the page stays on the micrograph with its picks.
    ContinueAction pick(1);
    Fl::add_timeout(0.0, actOnContinueWindow, &pick);
    ASSERT_TRUE(pressLoad());
    EXPECT_TRUE(pick.seen);
    EXPECT_FALSE(KorvexPickPrepareCorrelationOtherFileOption);
    EXPECT_EQ(left->source(), RefSource::Micrograph);
    EXPECT_EQ(left->input->text(), "mics");
    EXPECT_TRUE(middle->selectReferencesGroup->visible());

    // Closed by the window manager: the wait ends, as going on picking.
    ContinueAction close(-1);
    // Sends the window manager's close message, repeated each half second until the window is
    // gone. The wait in Load has to notice a window that closed without "&Continue".
    Fl::add_timeout(0.0, actOnContinueWindow, &close);
    ASSERT_TRUE(pressLoad());
    EXPECT_TRUE(close.seen);
    EXPECT_FALSE(KorvexPickPrepareCorrelationOtherFileOption);
    EXPECT_EQ(left->source(), RefSource::Micrograph);
    EXPECT_EQ(pagetest::standinRunCount("kelvarn"), 1);
}

TEST_F(RefPrepPage, StoredBoxSizeIsSnappedWithAPassingWarning) {
    stack("mics", 1, 96, 20);
    chooseSource(RefSource::Micrograph);
    left->input->text("mics");
    // Stores the page's keys as an extraction would, without running kelvarn, so that "Default"
    // has something to restore.
    ASSERT_TRUE(storePageKeys(projectFile, refPrepPageKeys(middle->settings(), kExtractReferencesRun)));
    // A pick makes the extraction's buttons usable.
    ASSERT_TRUE(waitFor([&] { return right->inputDisplay->loads >= 1 && !right->inputDisplay->loadPending(); }));
    click(30, 30);
    ASSERT_TRUE(middle->extractParticlesGroup->active());
    // 256 is allowed and comes back unchanged without a warning, 5000 is brought down to 4096 and
    // 199 moves to 200, both with the warning.
    const struct {
        const char* stored;
        int restored;
        bool warning;
    } cases[] = {{"256", 256, false}, {"5000", 4096, true}, {"199", 200, true}};
    frontEnv().timers.messageLine = 0.2;
    for (const auto& c : cases) {
        writeProjectFile(projectFile, "PAGE_11_020_boxSizeBox", c.stored);
        // The field is set to 64, which is none of the expected values, so that the check sees
        // what "Default" restored and not what the case before left.
        ASSERT_TRUE(typeOver(window, &middle->boxSizeBox->input, "64"));
        pressKey(window, FL_Tab);
        settle();
        press(middle->extractDefaultButton);
        EXPECT_EQ(middle->boxSizeBox->value(), c.restored) << c.stored;
        EXPECT_EQ(std::string(middle->warningLabel->label()), c.warning ? kBoxSupersededWarning : "") << c.stored;
    }
    // Waits after the last case, 199, whose warning is on show. With the shortened timer it goes
    // after 0.2 seconds.
    EXPECT_TRUE(waitFor([&] { return std::string(middle->warningLabel->label()).empty(); })) << "the timer clears it";
    // Without keys the default box of the micrograph's header: particle size 20 gives 4 x 20 / 3.
    writeProjectFile(projectFile, "PAGE_11_000_title", "");
    press(middle->extractDefaultButton);
    // 4 x 20 / 3 is 26.7, below the 96 lines of the micrograph, and comes out as a box of 24. The
    // next line pins that number, as this one uses the helper for its expectation.
    EXPECT_EQ(middle->boxSizeBox->value(), defaultParticleBox(20, 96, true));
    EXPECT_EQ(middle->boxSizeBox->value(), 24);
}

TEST_F(RefPrepPage, OtherPagesChoicesPresetTheSourceAndInput) {
    stack("classes", 2, 32);
    stack("flipped", 1, 96);
    writeProjectFileEntries(projectFile, {{"0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION", "classes"},
                                          {"0221_MICROGRAPH_FLIP_FINAL", "flipped"}}, "");
    // The pair names the button to choose and the project key to take the input from. For a
    // references source both are also recorded, as the two keys read below show.
    loadKorvexOption(kRefPrepPage, {"choiceOfReferencesOtherFile", "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION"});
    EXPECT_EQ(left->source(), RefSource::OtherFile);
    EXPECT_EQ(left->input->text(), "classes");
    EXPECT_EQ(readProjectFile(projectFile, "0270_PICK_REFERENCE_TYPE"), "OTHER_IMAGE_FILE");
    EXPECT_EQ(readProjectFile(projectFile, "0250_PICK_REFERENCE"), "classes");
    EXPECT_NE(gallery(right->inputReferencesTab), nullptr);
    loadKorvexOption(kRefPrepPage, {"choiceOfReferencesMicrograph", "0221_MICROGRAPH_FLIP_FINAL"});
    EXPECT_EQ(left->source(), RefSource::Micrograph);
    EXPECT_EQ(left->input->text(), "flipped");
    EXPECT_TRUE(right->micrographTabs->visible());
}

// Goes from refusals made before a program is started to programs that fail after their start. In
// both cases the page must store nothing.
TEST_F(RefPrepPage, RefusalsAndFailingPrograms) {
    // Nothing to work on, no source chosen (as at the page's start): the pretreatment asks for
    // the references, then, with references named, for their source.
    press(middle->pretreatReferencesRunButton);
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_EQ(dialogs_.popups[0].first, "\nPlease browse for references file to be processed.\n\n");
    stack("refs", 2, 32);
    left->input->text("refs");
    press(middle->pretreatReferencesRunButton);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "\nPlease choose the source of references first\n\n");
    // The micrograph as the source (without picks the cut's button is off: its run's own checks,
    // called as the button would).
    chooseSource(RefSource::Micrograph);
    left->input->text("");
    Fl_Button* cut = middle->extractParticlesRunButton;
    EXPECT_FALSE(middle->extractParticlesGroup->active());
    // A click does not reach a deactivated button, so its callback is called directly to get at
    // the checks behind it.
    cut->do_callback(cut, cut->user_data());
    ASSERT_EQ(dialogs_.popups.size(), 2u);
    EXPECT_EQ(dialogs_.popups[1].first, "\nPlease browse for micrograph file to be processed.\n\n");
    left->input->text("gone");
    cut->do_callback(cut, cut->user_data());
    ASSERT_EQ(dialogs_.alerts.size(), 2u);
    EXPECT_EQ(dialogs_.alerts[1], "\nMicrograph gone\nfile does not exist.\n\n");
    // Each refusal above came before the start of a program.
    EXPECT_EQ(pagetest::standinRunCount("aldrevin"), 0);
    EXPECT_EQ(pagetest::standinRunCount("kelvarn"), 0);

    // aldrevin failing, with a message or with a status alone: the runner tells, nothing is stored.
    writeProjectFileEntries(projectFile, {{"0250_PICK_REFERENCE", "refs"}, {"0270_PICK_REFERENCE_TYPE", "OTHER_IMAGE_FILE"}}, "");
    chooseSource(RefSource::OtherFile);
    // The first control text makes the program print an error message, the second makes it end
    // with status 2 and no message. Either has to lead to an alert.
    for (const char* control : {"ERROR: the references are broken\n", "EXIT: 2\n"}) {
        // Cleared in each round, so that the alert found below belongs to this run.
        dialogs_.alerts.clear();
        std::ofstream(".standin_aldrevin.ctl") << control;
        press(middle->pretreatReferencesRunButton);
        EXPECT_FALSE(dialogs_.alerts.empty()) << control;
        EXPECT_STREQ(middle->pretreatReferencesRunButton->label(), "Run");
        EXPECT_TRUE(pagetest::pageLines(projectFile, kRefPrepPage).empty()) << control;
        EXPECT_EQ(left->outputFinal->text(), "") << control;
        EXPECT_FALSE(resetInputFileName.test(12));
    }
    // Both failures were real starts, one per control text, which sets them apart from the
    // refusals.
    EXPECT_EQ(pagetest::standinRunCount("aldrevin"), 2);

    // kelvarn failing the cut.
    stack("mics", 1, 96, 20);
    chooseSource(RefSource::Micrograph);
    left->input->text("mics");
    // The display is looked up anew in the condition, since changing the source may not have put
    // it there yet.
    ASSERT_TRUE(waitFor([&] { return right->inputDisplay != nullptr && !right->inputDisplay->loadPending(); }));
    click(40, 40);
    for (const char* control : {"ERROR: no micrograph\n", "EXIT: 2\n"}) {
        dialogs_.alerts.clear();
        std::ofstream(".standin_kelvarn.ctl") << control;
        press(middle->extractParticlesRunButton);
        EXPECT_FALSE(dialogs_.alerts.empty()) << control;
        EXPECT_STREQ(middle->extractParticlesRunButton->label(), "Run");
        EXPECT_TRUE(pagetest::pageLines(projectFile, kRefPrepPage).empty()) << control;
        EXPECT_EQ(right->extractedReferencesTab->children(), 0);
        EXPECT_EQ(left->source(), RefSource::Micrograph);
    }
    EXPECT_EQ(pagetest::standinRunCount("kelvarn"), 2);
}

// Fills the tabs by hand with the same pair, so that all six references tabs can be coupled at
// once, which no single run in these tests does.
TEST_F(RefPrepPage, SixCoupledGalleriesFollowAZoomAndCouplingAgainAddsNoLink) {
    stack("refs", 4, 32);
    std::vector<KorvexGallery*> g;
    for (Fl_Group* t : {right->inputReferencesTab, right->centredReferencesTab, right->mirroredReferencesTab,
                        right->alignedReferencesTab, right->symmetrisedReferencesTab, right->finalReferencesTab})
        g.push_back(tabGallery(right->referencesTabs, t, "refs", "step"));
    tabGallery(right->micrographTabs, right->extractedReferencesTab, "refs", "cut");
    KorvexPickPrepareCorrelationSyncGalleries();
    // The second call must find the links already there. If it added them again, each gallery
    // would count more than 6 - 1 = 5.
    KorvexPickPrepareCorrelationSyncGalleries();
    for (KorvexGallery* one : g) {
        ASSERT_TRUE(one->valid);
        EXPECT_EQ(one->linkedGalleries.size(), 5u) << "the micrograph tabs' gallery stays apart";
    }
    ASSERT_TRUE(clickTabsTo(g[4]->zoomSlider));
    ASSERT_TRUE(slideTo(g[4]->zoomSlider, 0.5)) << g[4]->zoomSlider->value();
    for (KorvexGallery* one : g) EXPECT_DOUBLE_EQ(one->zoom, 0.5);
    // Still at its starting zoom, so the gallery of the cut references did not follow the others.
    EXPECT_DOUBLE_EQ(galleryOf(right->extractedReferencesTab)->zoom, 1.0);
}

// Shows the page again and again after changing the project file and follows which source and
// input it takes up. The flag in resetInputFileName decides whether an input already there may be
// replaced along with its source.
TEST_F(RefPrepPage, ShowingThePageChoosesTheRecordedSource) {
    const pagetest::ShellWizard shell;
    iWizard->value(iWizard->child(kRefPrepPage));
    Fl_Group* current = Fl_Group::current();
    // With no current group the local button gets no parent, so no group takes ownership of a
    // widget that lives on the stack.
    Fl_Group::current(nullptr);
    Fl_Button load(0, 0, 10, 10, "Load");
    Fl_Group::current(current);
    Fl_Button* barLoad = loadButton;
    loadButton = &load;
    const auto show = [&] {
        // Both panes have work to do when shown, the left one the input and source, the middle one
        // its controls and the Load button. Each is hidden first so that the show event is sent.
        for (Fl_Group* pane : std::initializer_list<Fl_Group*>{left, middle}) {
            pane->hide();
            pane->show();
        }
    };
    stack("cls", 2, 32);
    stack("other", 2, 32);
    writeProjectFileEntries(projectFile, {{"0250_PICK_REFERENCE", "cls"}, {"0270_PICK_REFERENCE_TYPE", "MODULATION_CLASSUMS_2"}}, "");
    show();
    EXPECT_EQ(left->source(), RefSource::ClassAverages) << "the type word compared by its beginning";
    EXPECT_EQ(left->input->text(), "cls");
    EXPECT_NE(load.callback(), Fl_Widget::default_callback) << "Load bound to the page";
    // Another reference recorded: the stale input goes, the recorded one comes.
    writeProjectFile(projectFile, "0250_PICK_REFERENCE", "other");
    show();
    EXPECT_EQ(left->input->text(), "other");
    // The project changed: the input goes and the source follows the recorded type.
    writeProjectFile(projectFile, "0270_PICK_REFERENCE_TYPE", "PICK_FROM_MICROGRAPH");
    show();
    // The type key has changed but the input "other" is still valid, so the page leaves the user's
    // source alone.
    EXPECT_EQ(left->source(), RefSource::ClassAverages) << "a kept input keeps its source";
    // Setting the page's flag stands for a change made elsewhere in the project. Showing the page
    // uses the flag up, which the check after it confirms, and then picks the source from the
    // recorded type.
    resetInputFileName.set(kRefPrepPage);
    show();
    EXPECT_FALSE(resetInputFileName.test(kRefPrepPage));
    EXPECT_EQ(left->source(), RefSource::Micrograph);
    EXPECT_TRUE(middle->selectReferencesGroup->visible());
    loadButton = barLoad;
}

namespace {

// While aldrevin waits: a press of the cut's button does nothing, then "Abort" stops the run.
struct AbortWhenStarted {
    // The button whose run is to be stopped and a second run button of the same page. The handler
    // reports back through the two flags, as it runs inside the call being tested.
    Fl_Button* running = nullptr;
    Fl_Button* other = nullptr;
    bool pressed = false;
    bool otherIgnored = false;
    static void tick(void* data) {
        auto* a = static_cast<AbortWhenStarted*>(data);
        // Waits until the process exists, the button offers "Abort" and the program has recorded
        // its start. Clicking earlier could meet a button that still reads "Run".
        if (childPID[kRefPrepPage] == 0 || std::string(a->running->label()) != "Abort" ||
            pagetest::standinRunCount("aldrevin") == 0) {
            Fl::repeat_timeout(0.05, tick, data);
            return;
        }
        // The other button's run has to be refused while the first goes on: the call returns
        // false, the process is still there and its label has not turned to "Abort". This is
        // checked before the abort, which ends the process.
        a->otherIgnored = !KorvexPickPrepareCorrelationChoice2RunAll(a->other, false) && childPID[kRefPrepPage] != 0 &&
                          std::string(a->other->label()) == "Run";
        a->pressed = true;
        clickThroughWindow(a->running);
    }
};

}  // namespace

TEST_F(RefPrepPage, AbortStopsThePretreatmentAndStoresNothing) {
    otherFile();
    // Keeps aldrevin waiting long enough for the handler to find it running.
    std::ofstream(".standin_aldrevin.ctl") << "WAIT: 60\n";
    AbortWhenStarted abort{middle->pretreatReferencesRunButton, middle->extractParticlesRunButton};
    Fl::add_timeout(0.05, AbortWhenStarted::tick, &abort);
    // Called directly to get its result. The call runs the event loop until the program ends,
    // which lets the handler fire, and an aborted run returns false.
    EXPECT_FALSE(KorvexPickPrepareCorrelationChoice1RunAll(middle->pretreatReferencesRunButton, false));
    // Takes out the handler if it is still polling, since it points to a local of this test.
    Fl::remove_timeout(AbortWhenStarted::tick, &abort);
    ASSERT_TRUE(abort.pressed);
    EXPECT_TRUE(abort.otherIgnored);
    EXPECT_EQ(childPID[kRefPrepPage], 0);
    EXPECT_STREQ(middle->pretreatReferencesRunButton->label(), "Run");
    EXPECT_TRUE(pagetest::pageLines(projectFile, kRefPrepPage).empty());
    EXPECT_FALSE(resetInputFileName.test(12));
    EXPECT_NE(panelText().find("P R O C E S S   A B O R T E D"), std::string::npos);
    EXPECT_EQ(pagetest::standinRunCount("kelvarn"), 0);
}

TEST_F(RefPrepPage, PretreatmentRecordsItsSource) {
    stack("refs", 2, 32);
    const struct {
        RefSource source;
        const char* type;
    } cases[] = {{RefSource::Particles, "MODULATION_CENTRED_IMAGES"},
                 {RefSource::ClassAverages, "MODULATION_CLASSUMS"},
                 {RefSource::OtherFile, "OTHER_IMAGE_FILE"}};
    for (const auto& c : cases) {
        // The type key has to match the source about to be clicked, otherwise the input would not
        // be preset from the reference key.
        writeProjectFileEntries(projectFile, {{"0250_PICK_REFERENCE", "refs"}, {"0270_PICK_REFERENCE_TYPE", c.type}}, "");
        chooseSource(c.source);
        ASSERT_EQ(left->input->text(), "refs") << c.type;
        // Overwritten between the choice and the run, so that the type read back can only have
        // been written by the run.
        writeProjectFile(projectFile, "0270_PICK_REFERENCE_TYPE", "NONE");
        ASSERT_TRUE(KorvexPickPrepareCorrelationChoice1RunAll(middle->pretreatReferencesRunButton, false)) << c.type;
        EXPECT_EQ(readProjectFile(projectFile, "0270_PICK_REFERENCE_TYPE"), c.type);
    }
    // Picking on a micrograph records the references themselves.
    writeProjectFile(projectFile, "0250_PICK_REFERENCE", "");
    // The input is set by hand because the reference key is empty. After the run the pair counts
    // as another image file, as the micrograph source has no references type of its own.
    chooseSource(RefSource::Micrograph);
    left->input->text("refs");
    ASSERT_TRUE(KorvexPickPrepareCorrelationChoice1RunAll(middle->pretreatReferencesRunButton, false));
    EXPECT_EQ(readProjectFile(projectFile, "0250_PICK_REFERENCE"), "refs");
    EXPECT_EQ(readProjectFile(projectFile, "0270_PICK_REFERENCE_TYPE"), "OTHER_IMAGE_FILE");
}

TEST_F(RefPrepPage, ScriptModeRecordsThePretreatmentButCutsAtOnce) {
    otherFile();
    setRunMode(RunMode::Script);
    // Answers the file chooser that asks where to save the job script.
    dialogs_.chosen.push_back({"pretreat.b"});
    press(middle->pretreatReferencesRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    std::ifstream in("pretreat.b");
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(script.find("CORRELATION_PICK"), std::string::npos) << script;
    EXPECT_NE(script.find("aldrevin"), std::string::npos);
    EXPECT_FALSE(fs::exists("p_ref_symm.hed")) << "recorded, not run";
    EXPECT_EQ(readProjectFile(projectFile, "0260_PICK_REFERENCE_PREPARED"), "");
    // The page's keys are stored along with the script, although the outputs do not exist yet.
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_11_021_runButtonName"), "pretreatReferencesRun");
    EXPECT_EQ(right->centredReferencesTab->children(), 0) << "nothing shown before the job ran";
    EXPECT_FALSE(resetInputFileName.test(12));

    // The cut never goes into a job script.
    reduceProjectFile(projectFile, jobStatusKey(kRefPrepPage));
    // The run mode is still Script here, so the run counted below shows that the cut starts
    // kelvarn at once in this mode too.
    pickAndCut();
    EXPECT_EQ(pagetest::standinRunCount("kelvarn"), 1);
    EXPECT_NE(gallery(right->extractedReferencesTab), nullptr);
}

// The box size retyped and Run pressed at once, without Tab: the allowed size the field's check
// sets is the one kelvarn is given, the references are cut at and the page stores.
TEST_F(RefPrepPage, RunRightAfterTypingTheBoxSizeCutsAtTheCheckedSize) {
    stack("mics", 1, 96, 20);
    chooseSource(RefSource::Micrograph);
    left->input->text("mics");
    KorvexDisplay* d = right->inputDisplay;
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitFor([&] { return d->loads >= 1 && !d->loadPending(); }));
    click(40, 40);
    ASSERT_TRUE(typeOver(window, &middle->boxSizeBox->input, "62"));
    // Clicked without settling first, so that the field's check and the start of the run meet as
    // they do for a quick user.
    clickThroughWindow(middle->extractParticlesRunButton);
    ASSERT_TRUE(waitFor([&] { return pagetest::standinRunCount("kelvarn") == 1 && gallery(right->extractedReferencesTab); }));
    settle();
    const auto cut = pagetest::standinAnswers("kelvarn");
    ASSERT_EQ(cut.size(), 1u);
    ASSERT_FALSE(cut[0].empty());
    // 62 is not an allowed size and becomes 60. The same 60 has to appear in the answers, in the
    // width of the cut images, in the field and in the stored key.
    EXPECT_EQ(cut[0].back(), "60,60");
    EXPECT_EQ(gallery(right->extractedReferencesTab)->file.width, 60);
    EXPECT_EQ(middle->boxSizeBox->value(), 60);
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_11_020_boxSizeBox"), "60");
    // The check tells the user once about the refused 62, and does not do so again when the run
    // reads the field.
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_NE(dialogs_.popups[0].first.find("62"), std::string::npos) << dialogs_.popups[0].first;
    // No delayed action of the picking view may be left pending once the run is done.
    EXPECT_FALSE(Fl::has_timeout(Scroll_Box::delayedAction, d->pickingView));
}

// The input references damaged after the pretreatment: a header of 2^30 + 1 images over a data
// file of 2. Load names the pair in one alert (not one per tile and statistics pass), shows the
// two images it holds, reports failure and changes no file.
TEST_F(RefPrepPage, LoadOfAReferencePairShortOfItsHeaderAlertsOnceAndFails) {
    otherFile();
    press(middle->pretreatReferencesRunButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0] << panelText();
    std::string hed = pagetest::fileBytes("refs.hed");
    // The word at byte 4 of the header counts the images that follow the first, so 2^30 in it
    // makes 1073741825 images.
    const std::uint32_t ifol = 1u << 30;
    std::memcpy(hed.data() + 4, &ifol, 4);
    pair_fixture::spitBytes("refs.hed", hed);
    // Two images of 32 x 32 pixels at 4 bytes each make 8192 bytes; the file held three.
    fs::resize_file("refs.img", 2 * 32 * 32 * 4);
    std::vector<std::string> files = {projectFile, "refs.hed", "refs.img"};
    for (const char* key : {"0255_PICK_REFERENCE_CENTRED", "0258_PICK_REFERENCE_ALIGNED", "0260_PICK_REFERENCE_PREPARED"})
        for (const char* ext : {".hed", ".img"}) files.push_back(readProjectFile(projectFile, key) + ext);
    // Taken after the damage, so the comparison at the end covers what Load does and not what the
    // test did.
    std::vector<std::string> before;
    for (const std::string& f : files) before.push_back(pagetest::fileBytes(f));
    dialogs_.alerts.clear();
    EXPECT_FALSE(pressLoad());
    settle();
    ASSERT_EQ(dialogs_.alerts.size(), 1u) << dialogs_.alerts.back();
    // rfind with position 0 looks for the text at the very start of the alert.
    EXPECT_EQ(dialogs_.alerts[0].rfind("**ERROR: The image file refs.img holds 2 of the 1073741825 images", 0), 0u)
        << dialogs_.alerts[0];
    KorvexGallery* in = gallery(right->inputReferencesTab);
    ASSERT_NE(in, nullptr);
    // The gallery takes the count from what the data file holds, not from the header, so nothing
    // is laid out for the images that are missing.
    EXPECT_EQ(in->file.imageCount, 2);
    for (std::size_t i = 0; i < files.size(); ++i) EXPECT_TRUE(pagetest::fileBytes(files[i]) == before[i]) << files[i];
}
