/*
 * Builds the three panes of the class-average selection page and joins their widgets to the plain
 * rules and the run steps. Callbacks typically read the widgets with settings(), let a rule change
 * the copy, and write it back through show() or apply(). The panes reach one another through three
 * global pointers, set by the makers and cleared by the destructors, so page functions test them
 * first. A new input is checked, then the values are reset, then its gallery is built. A tab's
 * user_data links the gallery that takes marks.
 */
#include "pages/startup3d/select_page.h"
#include "pages/common/header_store.h"

#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/run_cycle.h"
#include "pages/volumes/darmesk_defaults.h"
#include "pages/startup3d/select_answers.h"
#include "pages/startup3d/select_run.h"
#include "pages/startup3d/select_state.h"
#include "pages/startup3d/select_texts.h"
#include "pages/volumes/pane_rows.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cfloat>

using namespace select_texts;

// Null while the pane does not exist. Each maker sets its own pointer after the constructor
// returns, so code run during construction must use `this` or the pane passed to it, not these
// pointers.
Korvex3DReconstructionExtractLeft* threeDReconstructionExtractLeftBox = nullptr;
Korvex3DReconstructionExtractMiddle* threeDReconstructionExtractMiddleBox = nullptr;
Korvex3DReconstructionExtractRight* threeDReconstructionExtractRightBox = nullptr;

namespace {

constexpr int kPage = 15;

int textWidth(const char* text, Fl_Font font = FL_HELVETICA) {
    // fl_measure uses the current font, so the font must be set first, and it stays set
    // afterwards. A width of 0 going in means no wrapping, which makes the result the full width
    // of the text.
    fl_font(font, FL_NORMAL_SIZE);
    int w = 0, h = 0;
    fl_measure(text, w, h, 0);
    return w;
}

// A label left of a field: as wide as its text, at most `room` (the place up to the field), where a
// larger font lowers its size.
Fl_Box* leftLabel(int x, int y, int h, const char* text, const char* tip = nullptr, bool bold = false, int room = 0) {
    // The 4 pixels are slack beside the measured text, and a `room` of 0 sets no limit. Fl_Box
    // stores the pointers of the label and the tooltip without copying them, so both texts must
    // outlive the box, as string literals do.
    int w = textWidth(text, bold ? FL_HELVETICA_BOLD : FL_HELVETICA) + 4;
    if (room > 0) w = std::min(w, room);
    auto* b = new Fl_Box(x, y, w, h, text);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    if (bold) b->labelfont(FL_HELVETICA_BOLD);
    if (tip) b->tooltip(tip);
    return b;
}

// A value field of the given place, range, step and first value, with its tooltip and callback.
KorvexValueInput* valueField(int x, int y, int w, int h, double low, double high, double step, double value,
                             const char* tip, Fl_Callback* cb = nullptr, void* pane = nullptr) {
    auto* f = new KorvexValueInput(x, y, w, h);
    f->bounds(low, high);
    f->step(step);
    f->value(value);
    f->tooltip(tip);
    // A field without a callback starts no rule when it is edited. The seed is such a field: its
    // value is brought into range when settings() reads it through clampSeed.
    if (cb) f->callback(cb, pane);
    return f;
}

// Three buttons side by side: Automatic, Default, Run.
void buttonRow(int x, int y, int w, Fl_Button*& automatic, Fl_Button*& byDefault, Fl_Button*& run, Fl_Callback* reset,
               Fl_Callback* runCb, void* pane, const char* runTip) {
    // Callers pass an x already indented by 15, so taking 20 from the width ends the row about 5
    // pixels before the pane's edge. For a width of 320 the buttons are 100 wide and stand at x, x
    // + 100 and x + 200.
    const int bw = (w - 20) / 3;
    automatic = new FittedLabel<Fl_Button>(x, y, bw, 25, "Automatic");
    byDefault = new FittedLabel<Fl_Button>(x + bw, y, bw, 25, "Default");
    run = new FittedLabel<Fl_Button>(x + 2 * bw, y, bw, 25, "Run");
    automatic->tooltip(kTipAutomatic);
    byDefault->tooltip(kTipDefault);
    run->tooltip(runTip);
    // Automatic and Default share one callback. It tells them apart by comparing the widget it
    // receives with the stored Default button, and passes the result on as `reload`.
    automatic->callback(reset, pane);
    byDefault->callback(reset, pane);
    run->callback(runCb, pane);
}

// The number of images of a field's file (0 when it names no image file).
std::int64_t fieldImages(const KorvexInpFile* field) {
    const imFile* f = field ? inputFieldHeader(*field) : nullptr;
    // A valid header counts as at least one image, so that 0 keeps its one meaning of no image
    // file. A count of 0 in the header gives 1, a count of 250 gives 250.
    return f && f->valid ? std::max<std::int64_t>(1, f->imageCount) : 0;
}

// The images the extraction chooses from: the sorted class averages while sorting (once a sort has
// named them), else the input. A range or count beyond them would make darmesk refuse the run.
std::int64_t inputImages() {
    auto* l = threeDReconstructionExtractLeftBox;
    auto* m = threeDReconstructionExtractMiddleBox;
    if (!l) return 0;
    // The sorted file decides only with a count above 0. An empty or unreadable sorted field gives
    // 0 and falls through to the input, so the limits work before the first sort as well.
    if (m && m->sortExtractClassAveragesButton->value())
        if (const std::int64_t sorted = fieldImages(l->sortedClassAveragesFile); sorted > 0) return sorted;
    return fieldImages(l->outputExtraction);
}

// A file field emptied as the user would: its input's text and callback.
void emptyField(KorvexInpFile* f) {
    // Setting an input's value from code does not run its callback, so it is run by hand. Without
    // it, whatever follows an edit by the user would not follow here.
    f->input->value("");
    f->input->do_callback(f->input, static_cast<void*>(f));
}

// Covers the left and middle panes only. Functions that touch the galleries test the right pane as
// well, while the input check and the reset can work without it.
bool panesReady() { return threeDReconstructionExtractLeftBox && threeDReconstructionExtractMiddleBox; }

// ---- the right pane's galleries ----

void clearTab(Fl_Group* tab) {
    // clear() deletes the gallery, and linkedGallery casts user_data without a check. A link left
    // in place would point to a deleted widget for anyone who asks for the marks.
    tab->user_data(nullptr);   // the link first
    tab->clear();
}

// Takes a tab out of the visible row without deleting it, by giving it to the hidden holder group.
// A tab that is there already is left alone, so repeated calls do no harm. add() detaches the tab
// from its former parent.
void intoHolder(Fl_Group* tab) {
    auto* r = threeDReconstructionExtractRightBox;
    if (tab->parent() == r->galleryHolderGroup) return;
    // The first tab is shown before the current one leaves, so that Fl_Tabs is not left without a
    // shown child.
    if (r->galleryTabs->value() == tab) r->galleryTabs->value(r->classAveragesTab);
    r->galleryHolderGroup->add(tab);
}

void intoTabs(Fl_Group* tab, int index) {
    auto* r = threeDReconstructionExtractRightBox;
    // The tab is removed before the index is limited, so the index counts the other tabs. With
    // class averages and selected averages in the row, index 1 puts the sorted tab between them;
    // with class averages alone it goes to the end.
    if (tab->parent() == r->galleryTabs) r->galleryTabs->remove(tab);
    r->galleryTabs->insert(*tab, std::min(index, r->galleryTabs->children()));
    // The tab takes the area of the first tab, whatever size it had while it was held elsewhere.
    tab->resize(r->classAveragesTab->x(), r->classAveragesTab->y(), r->classAveragesTab->w(), r->classAveragesTab->h());
}

KorvexGallery* buildGallery(Fl_Group* tab, const std::string& file, const char* name, const char* tip = nullptr) {
    // Replaces whatever the tab showed and returns null when the file gives no valid gallery; the
    // old gallery is gone in that case too. The tab is left without a link, so the new gallery
    // takes no marks until one of the markable functions links it.
    clearTab(tab);
    Fl_Group* current = Fl_Group::current();
    tab->begin();
    auto* g = new KorvexGallery(tab->x(), tab->y(), tab->w(), tab->h(), nullptr, file.c_str(), nullptr, 0.0, 0.0, nullptr, 0,
                                0, 0, false, false, false, 0, false, false, false, false, false, false, 4.0);
    tab->end();
    // end() makes the tab's parent the current group, which need not be the group that was current
    // before. Restoring it keeps widgets built later out of the gallery tabs.
    Fl_Group::current(current);
    if (!g->valid) {
        // The gallery is already a child of the tab, so clearing the tab deletes the failed one as
        // well.
        clearTab(tab);
        return nullptr;
    }
    if (tip) g->tooltip(tip);
    g->setGlobal(false);
    g->zoomWindowEnabled = true;
    g->title = name;
    return g;
}

// Null while the tab's gallery takes no marks, even if a gallery is shown; selectTabGallery finds
// it in both cases. The plain cast holds because the only non-null value stored in a tab's
// user_data is a KorvexGallery pointer.
KorvexGallery* linkedGallery(Fl_Group* tab) { return static_cast<KorvexGallery*>(tab->user_data()); }

void setClickMessage(KorvexGallery* g, const char* text) { g->clickMessageBox->copy_label(text); }

void unmark(KorvexGallery* g) {
    // Empties the marks held in memory, so a caller that wants to keep them must write them out
    // first, as saveClassMarks does. A gallery that is not marking keeps its list.
    if (g->markingEnabled) g->markedLocations.clear();
    g->mark(false);
}

int shownLocation(KorvexGallery* g) {
    return g->ready && g->locationCounter->visible() ? static_cast<int>(g->locationCounter->value()) : 1;
}

void reloadMarks(KorvexGallery* g, const std::vector<int>& marks) {
    g->markedLocations = marks;
    // Goes to the location already shown, so that putting marks back does not move the user to
    // another place. shownLocation gives 1 when the gallery is not ready or its counter is hidden.
    const int at = shownLocation(g);
    g->location(at);
}

void setTabsCurrent(Fl_Group* tab) {
    auto* r = threeDReconstructionExtractRightBox;
    r->galleryTabs->value(tab);
    // Choosing a tab from code does not run the tabs' callback, so it is called directly to move
    // the bold font to the new tab.
    Korvex3DReconstructionExtractRight::galleryTabs_cb(r->galleryTabs, r);
}

std::int32_t inputPointGroup() {
    auto* l = threeDReconstructionExtractLeftBox;
    const imFile* f = l ? inputFieldHeader(*l->outputExtraction) : nullptr;
    // Without a readable input the result is 0, which selfSearchAnswers treats like 1: it leaves
    // out both the point group and the beta value.
    return f && f->valid ? headerInt(*f, 1, 60) : 0;
}

// Gives the run steps their access to the page as a set of functions, so that they need not know
// the widgets. The functions look up the panes when they are called, not when the port is made, so
// settings and galleries are those of that moment. The panes must therefore exist whenever one of
// them is called.
SelectPagePort pagePort(Fl_Widget* button) {
    SelectPagePort p;
    p.settings = [] { return threeDReconstructionExtractMiddleBox->settings(); };
    p.pointGroup = inputPointGroup;
    p.sortAppendix = [] { return darmeskDefaults().OUT_2D_START_SORT_APPENDIX; };
    p.alert = [](const std::string& m) { dialogs().alert(m); };
    p.store = [](const std::string& run) { return threeDReconstructionExtractMiddleBox->dumpToProjectFile(run.c_str()); };
    p.prepareSort = [] {
        auto* l = threeDReconstructionExtractLeftBox;
        auto* r = threeDReconstructionExtractRightBox;
        // A new sort makes both outputs out of date, since a selection may come from the old
        // sorted file. Both fields are emptied, and both tabs are cleared and leave the row until
        // a run shows its result.
        emptyField(l->sortedClassAveragesFile);
        emptyField(l->selectedClassAveragesFile);
        for (Fl_Group* tab : {r->sortedClassAveragesTab, r->selectedClassAveragesTab}) {
            clearTab(tab);
            intoHolder(tab);
        }
        pane_rows::redrawMain();
    };
    p.prepareExtract = [](bool sort) {
        auto* r = threeDReconstructionExtractRightBox;
        emptyField(threeDReconstructionExtractLeftBox->selectedClassAveragesFile);
        // While sorting, the sorted gallery stays, because the extraction reads that file and the
        // marks are made there. Without sorting it has no part in the run and is cleared away with
        // the old selection.
        if (!sort) {
            clearTab(r->sortedClassAveragesTab);
            intoHolder(r->sortedClassAveragesTab);
        }
        clearTab(r->selectedClassAveragesTab);
        intoHolder(r->selectedClassAveragesTab);
        pane_rows::redrawMain();
    };
    // Picks the tab whose gallery should hold the marks: sorted while the sort switch is on, else
    // the class averages. The functions below hold a copy of it, because this local is gone by the
    // time they run.
    const auto linkedTab = [] {
        auto* r = threeDReconstructionExtractRightBox;
        return threeDReconstructionExtractMiddleBox->sortExtractClassAveragesButton->value() ? r->sortedClassAveragesTab
                                                                                            : r->classAveragesTab;
    };
    p.linkedMarks = [linkedTab]() -> std::optional<std::vector<int>> {
        KorvexGallery* g = linkedGallery(linkedTab());
        // No value means that no gallery takes marks; an empty list means that one does but
        // nothing is marked. A caller can tell the two apart.
        if (!g) return std::nullopt;
        return g->markedLocations;
    };
    p.restoreMarks = [linkedTab](const std::vector<int>& marks) {
        // The gallery is looked up again here rather than remembered from linkedMarks, as a run
        // may have replaced it in between. If none is linked now, the marks are not put back.
        KorvexGallery* g = linkedGallery(linkedTab());
        if (!g) return;
        g->setGlobal(false);
        reloadMarks(g, marks);
    };
    p.showSelfSearch = [] {
        // The self search builds no new gallery: the one of the input is reused with its beta
        // display switched on. With no gallery there, the result is false and the Run buttons stay
        // as they were.
        KorvexGallery* g = selectTabGallery(threeDReconstructionExtractRightBox->classAveragesTab);
        if (!g) return false;
        g->setGlobal(false);
        g->showBeta = true;
        g->location(1);
        auto* m = threeDReconstructionExtractMiddleBox;
        RunButtons runs = m->runButtons();
        selfSearchSucceeded(m->settings(), runs);
        m->apply(runs);
        return true;
    };
    p.showSorted = [](const std::string& sorted) {
        auto* r = threeDReconstructionExtractRightBox;
        auto* m = threeDReconstructionExtractMiddleBox;
        threeDReconstructionExtractLeftBox->sortedClassAveragesFile->text(sorted);
        buildGallery(r->sortedClassAveragesTab, sorted, "Sorted class averages");
        intoTabs(r->sortedClassAveragesTab, 1);
        // Runs the radio's callback by hand so that the gallery just built starts to take marks if
        // interactive extraction is chosen. It has to follow buildGallery, because the callback
        // works on the gallery it finds in the tab.
        m->extractInteractivelyButton->do_callback(m->extractInteractivelyButton, static_cast<void*>(m));
        setTabsCurrent(r->sortedClassAveragesTab);
        RunButtons runs = m->runButtons();
        sortSucceeded(runs);
        m->apply(runs);
    };
    p.showSelected = [](const std::string& selected) {
        auto* r = threeDReconstructionExtractRightBox;
        auto* m = threeDReconstructionExtractMiddleBox;
        threeDReconstructionExtractLeftBox->selectedClassAveragesFile->text(selected);
        buildGallery(r->selectedClassAveragesTab, selected, "Selected class averages");
        // Asks for the last place. If the tab is already one of three, the index is 3 on the way
        // in, and intoTabs limits it to 2 once the tab has been removed.
        intoTabs(r->selectedClassAveragesTab, r->galleryTabs->children());
        setTabsCurrent(r->selectedClassAveragesTab);
        RunButtons runs = m->runButtons();
        // The extraction's own Run stays open after a success, so the user can change the
        // selection and extract again from the same images.
        runs.selectRun = true;
        m->apply(runs);
    };
    p.button = buttonPort(button);
    return p;
}

bool runSteps(const std::vector<SelectStep>& steps, Fl_Widget* button, bool loadOnly) {
    // The single Run buttons, Run all and the replay of a stored run come through here. `loadOnly`
    // is true for the replay and false for a press by the user. A missing pane or button gives
    // false before a step begins.
    if (!panesReady() || !threeDReconstructionExtractRightBox || !button) return false;
    return selectPress(steps, pagePort(button), loadOnly, shellRunServices(), threeDReconstructionExtractMiddleBox->pressMarks);
}

}  // namespace

KorvexGallery* selectTabGallery(Fl_Group* tab) {
    if (!tab) return nullptr;
    for (int i = 0; i < tab->children(); ++i)
        if (auto* g = dynamic_cast<KorvexGallery*>(tab->child(i))) return g;
    return nullptr;
}

// ================================ the left pane ================================

Korvex3DReconstructionExtractLeft::Korvex3DReconstructionExtractLeft(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label) {
    box(FL_DOWN_BOX);
    specialFunctionBox = hiddenBox(0, 0, specialFunction_cb, this);

    inputFileGroup = new Fl_Group(x, y + 15, w, 70);
    leftLabel(x + 5, y + 15, 30, "Input file with class averages", kTipInputLabel, true);
    outputExtraction = new KorvexInpFile(x + 5, y + 45, 400, true, false, false);
    outputExtraction->input->tooltip(kTipInput);
    inputFileButton = new FittedLabel<Fl_Button>(x + 410, y + 45, 140, 25, "Browse file");
    inputFileButton->box(FL_UP_BOX);
    inputFileButton->color(49);
    inputFileButton->tooltip(kTipBrowse);
    inputFileButton->callback(inputFileButton_cb, outputExtraction);
    inputFileGroup->end();

    // The two outputs: a read-only field under its heading, set by the runs.
    const auto output = [&](Fl_Group*& group, KorvexInpFile*& field, const char* heading, const char* tip) {
        group = new Fl_Group(x, y + 90, w, 70);
        group->tooltip(tip);
        leftLabel(x + 5, y + 90, 30, heading, nullptr, true);
        field = new KorvexInpFile(x + 5, y + 120, 550, true, false, false);
        // Both output groups are built at the same place, y + 90. The callback of the sorted
        // group, run at the end of this constructor, puts the selected one where it belongs.
        field->ReadOnly(true);
        group->end();
    };
    output(inputSortedClassAveragesFileGroup, sortedClassAveragesFile, "Output file with sorted and extracted class averages",
           kTipSortedGroup);
    inputSortedClassAveragesFileGroup->callback(inputSortedClassAveragesFileGroup_cb, this);
    inputSortedClassAveragesFileGroup->hide();
    output(selectedClassAveragesFileGroup, selectedClassAveragesFile,
           "Output file with selected class averages for 3D reconstruction", kTipSelectedGroup);
    end();

    // The three fields name the same hidden box. Its callback uses neither of its arguments, so it
    // does not matter which field reports to it.
    for (KorvexInpFile* f : {outputExtraction, sortedClassAveragesFile, selectedClassAveragesFile}) {
        f->notifyWidget = specialFunctionBox;
        f->notifyWithField = false;
    }
    inputSortedClassAveragesFileGroup_cb(inputSortedClassAveragesFileGroup, this);

    // The hand-over of a how-to-continue choice: input 0 is the class averages.
    KorvexOptionFields& o = korvexOptionFields(kPage);
    // These two functions hold `this`. The destructor replaces them with empty ones, so that the
    // page's option fields do not keep a pane that is gone. Field numbers other than 0 are ignored
    // here and read as an empty text below.
    o.setInput = [this](int field, const std::string& value) {
        if (field == 0) outputExtraction->text(value);
    };
    o.inputText = [this](int field) { return field == 0 ? outputExtraction->text() : std::string(); };
}

Korvex3DReconstructionExtractLeft::~Korvex3DReconstructionExtractLeft() {
    // Cleared only if it still names this pane, because a pane made later may have taken the
    // pointer over.
    if (threeDReconstructionExtractLeftBox == this) threeDReconstructionExtractLeftBox = nullptr;
    korvexOptionFields(kPage) = KorvexOptionFields{};
}

int Korvex3DReconstructionExtractLeft::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) {
        // The reset comes before the presets: once the field is empty, the search below can fill
        // it again from the project file.
        if (takeInputReset(WizardChild)) emptyField(outputExtraction);
        if (!iPrefix.empty()) {
            const std::string current = outputExtraction->text();
            if (!current.empty()) {
                outputExtraction->text(current);
            } else if (!projectFile.empty()) {
                // Used only while the field is empty, so an input already there wins. The first
                // key whose file exists is taken: if the final class averages are gone but the
                // good ones exist, the good ones are used and the rest is not looked at.
                for (const char* key : selectInputPresetKeys()) {
                    const std::string name = readProjectFile(projectFile, key);
                    if (korvexFileExists(name)) {
                        outputExtraction->text(name);
                        break;
                    }
                }
            }
        }
    }
    return Fl_Group::handle(event);
}

void Korvex3DReconstructionExtractLeft::inputFileButton_cb(Fl_Widget*, void* field) {
    auto* f = static_cast<KorvexInpFile*>(field);
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, false, "");
    if (chooser.count > 0 && !chooser.name.empty()) f->text(chooser.name);
}

void Korvex3DReconstructionExtractLeft::inputSortedClassAveragesFileGroup_cb(Fl_Widget*, void* pane) {
    auto* l = static_cast<Korvex3DReconstructionExtractLeft*>(pane);
    // The sorted row is used while it is shown, else the input row, and the gap is 5. Built at y,
    // the selected row goes to y + 90 below the input (15 + 70 + 5), or to y + 165 below the
    // sorted row (90 + 70 + 5).
    const Fl_Group* above = l->inputSortedClassAveragesFileGroup->visible() ? l->inputSortedClassAveragesFileGroup : l->inputFileGroup;
    Fl_Group* g = l->selectedClassAveragesFileGroup;
    g->position(g->x(), above->y() + above->h() + 5);
    l->init_sizes();   // a later resize of the window scales the rows from here, not as built
    l->redraw();
}

void Korvex3DReconstructionExtractLeft::specialFunction_cb(Fl_Widget*, void*) {
    // A refused input leaves the values and the gallery as they were. The reset comes before the
    // gallery, because building the gallery ends in the interactive radio's callback, which needs
    // the radios to be set by then.
    if (Korvex3DReconstructionExtractCheckInput(nullptr)) {
        Korvex3DReconstructionExtractResetValues(true, kResetAll);
        Korvex3DReconstructionExtractShowClassAveragesGallery(nullptr);
    }
}

// ================================ the middle pane ================================

Korvex3DReconstructionExtractMiddle::Korvex3DReconstructionExtractMiddle(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label) {
    auto* frame = new Fl_Box(x, y, w, h);
    frame->box(FL_DOWN_BOX);

    // Self search.
    angularReconstitutionSelfSearch = new Fl_Check_Button(x + 5, y + 15, w - 10, 25, "Angular Reconstitution - Self Search");
    angularReconstitutionSelfSearch->labelfont(FL_HELVETICA_BOLD);
    angularReconstitutionSelfSearch->callback(angularReconstitutionSelfSearchButton_cb, this);
    selfSearchGroup = new Fl_Group(x + 5, y + 45, w - 5, 75);
    leftLabel(x + 15, y + 45, 25, "Beta stay away", kTipBeta, false, w - 95);
    selfSearchBetaStayAway = valueField(x + w - 75, y + 45, 70, 25, 0, 360, 0.0001, 15, kTipBeta, selfSearchValue_cb, this);
    leftLabel(x + 15, y + 70, 25, "Angular increment in search", kTipIncrement, false, w - 95);
    selfSearchAngularIncrement =
        valueField(x + w - 75, y + 70, 70, 25, 0.0001, 360, 0.0001, 1, kTipIncrement, selfSearchValue_cb, this);
    buttonRow(x + 15, y + 95, w, selfSearchAutomaticButton, selfSearchDefaultButton, selfSearchRunButton,
              selfSearchReset_cb, selfSearchRun_cb, this, kTipSelfSearchRun);
    selfSearchGroup->end();
    // Matches the switch, which starts off. The switch's callback does not run during
    // construction, so the starting state is set by hand here, as for the notes and the
    // selection's Run button below.
    selfSearchGroup->deactivate();

    // Sorting.
    auto* sortOuter = new Fl_Group(x + 5, y + 135, w - 5, 140);
    const char* sortLabel = "Sort and extract class averages";
    sortExtractClassAveragesButton =
        new Fl_Check_Button(x + 5, y + 135, std::min(textWidth(sortLabel, FL_HELVETICA_BOLD) + 30, w - 5), 20, sortLabel);
    sortExtractClassAveragesButton->labelfont(FL_HELVETICA_BOLD);
    sortExtractClassAveragesButton->value(1);
    sortExtractClassAveragesButton->tooltip(kTipSortSwitch);
    sortExtractClassAveragesButton->callback(sortExtractClassAveragesButton_cb, this);
    sortExtractClassAveragesGroup = new Fl_Group(x + 5, y + 155, w - 5, 120);
    // The head of the value column ends at the column's right edge and takes the free row to its
    // left (between the switch above and the first criterion below), so that it keeps about the
    // pane's font.
    auto* head = new Fl_Box(x + w / 2, y + 157, w / 2 - 5, 17, "extract best");
    head->align(FL_ALIGN_RIGHT | FL_ALIGN_INSIDE);
    head->labelsize(fittedLabelSize(head->label(), FL_HELVETICA, FL_NORMAL_SIZE, head->w() - 6, head->h()));
    const char* criteria[3] = {"Sigma in densities", "Number of class members", "Overall classification error"};
    const char* criterionTips[3] = {kTipCriterion1, kTipCriterion2, kTipCriterion3};
    const char* valueTips[3] = {kTipValue1, kTipValue2, kTipValue3};
    for (int i = 0; i < 3; ++i) {
        // Rows 25 apart: y + 175, y + 200 and y + 225, with the button row following at y + 250.
        const int ry = y + 175 + 25 * i;
        auto* row = new Fl_Group(x + 10, ry, w - 10, 20);
        if (i == 2) row->tooltip("Overall classification error.");
        sortCriterion[i] = new Fl_Check_Button(x + 15, ry, std::min(textWidth(criteria[i]) + 30, w - 80), 20, criteria[i]);
        sortCriterion[i]->value(1);
        sortCriterion[i]->tooltip(criterionTips[i]);
        sortCriterion[i]->callback(sortCriterion_cb, this);
        // With DBL_MAX as its maximum the field has in effect no upper limit; sortValue_cb does
        // not clamp either.
        sortValue[i] = valueField(x + w - 55, ry, 50, 20, 0, DBL_MAX, 0.01, 0.8, valueTips[i], sortValue_cb, this);
        row->end();
    }
    buttonRow(x + 15, y + 250, w, sortExtractClassAveragesAutomaticButton, sortExtractClassAveragesDefaultButton,
              sortExtractClassAveragesRunButton, sortExtractClassAveragesResetButton_cb, sortExtractClassAveragesRunButton_cb,
              this, kTipSortRun);
    sortExtractClassAveragesGroup->end();
    sortOuter->end();

    // Selection.
    selectClassAveragesHeading = new Fl_Box(x + 5, y + 285, w - 5, 40);
    selectClassAveragesHeading->labelfont(FL_HELVETICA_BOLD);
    selectClassAveragesHeading->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    selectClassAveragesHeading->copy_label(selectHeading(true).c_str());
    selectClassAveragesHeading->tooltip(kTipHeading);
    // The radios become direct children of this pane. FLTK switches off the other radios of the
    // same parent, so moving one into a group of its own would let two be on together.
    const auto radio = [&](int ry, const char* text, const char* tip) {
        auto* b = new Fl_Radio_Round_Button(x + 15, ry, textWidth(text) + 30, 20, text);
        b->tooltip(tip);
        b->callback(extractOptions_cb, this);
        return b;
    };
    useAllButton = radio(y + 330, "Use all", kTipUseAll);
    extractRangeButton = radio(y + 355, "Extract a range", kTipRange);
    leftLabel(x + 25, y + 380, 20, "Use input loc#", kTipRangeLabel, false, w - 175);
    // The page keeps the range within the input itself; a typo is refused, not read as another number.
    extractRangeMin = new KeptValueInput(x + w - 145, y + 380, 60, 20);
    auto* to = new Fl_Box(x + w - 85, y + 380, 20, 20, "to");
    to->tooltip(kTipRangeLabel);
    extractRangeMax = new KeptValueInput(x + w - 65, y + 380, 60, 20);
    extractRangeMin->tooltip(kTipRangeMin);
    extractRangeMax->tooltip(kTipRangeMax);
    // Names for the messages about the fields, not drawn: the row's label is "Use input loc#".
    extractRangeMin->label("First input location");
    extractRangeMax->label("Last input location");
    for (Fl_Value_Input* f : {extractRangeMin, extractRangeMax}) {
        f->labeltype(FL_NO_LABEL);
        // Wide limits until the number of images is known; the reset then narrows them to 1 up to
        // that number. The first value, 0, lies outside and stands until a reset fills the field.
        f->bounds(1, 1e9);
        f->step(1);
        f->value(0);
        // The callback waits for the end of an edit, so that clampRange does not rewrite a number
        // while it is being typed.
        f->when(FL_WHEN_RELEASE);
        f->callback(extractRange_cb, this);
    }
    extractRandomButton = radio(y + 405, "Extract at random", kTipRandom);
    leftLabel(x + 25, y + 430, 20, "Random number seed", kTipSeed, false, w - 135);
    extractRandomSeed = valueField(x + w - 105, y + 430, 100, 20, 0, kSeedMost, 1, 0, kTipSeed);
    leftLabel(x + 25, y + 455, 20, "Number of images wanted", kTipHowMany, false, w - 95);
    extractRandomNumberImages =
        valueField(x + w - 65, y + 455, 60, 20, 1, 1e9, 1, 0, kTipHowMany, extractRandomNumberImages_cb, this);
    extractInteractivelyButton = radio(y + 480, "Extract interactively", kTipInteractive);

    extractInteractivelyNote = new Fl_Group(x + 15, y + 505, w - 15, 40);
    extractInteractivelyNote->tooltip(kTipNote);
    leftLabel(x + 25, y + 505, 20, "Select class averages by clicking", kTipNote, false, w - 30);
    leftLabel(x + 25, y + 525, 20, "into the displayed wanted images.", kTipNote, false, w - 30);
    extractInteractivelyNote->end();
    // Both notes start at y + 505 and one of them is visible at a time: the short one of height 40
    // or this one of height 80. placeSelectionRows moves the buttons to fit.
    selfSearchCheckNote = new Fl_Group(x + 15, y + 505, w - 15, 80);
    selfSearchCheckNote->tooltip(kTipNote);
    const char* notes[4] = {"Select class averages by clicking", "into the displayed wanted images.",
                            "Check if the beta Euler angle", "(in yellow) makes sense."};
    for (int i = 0; i < 4; ++i) leftLabel(x + 25, y + 505 + 20 * i, 20, notes[i], kTipNote, false, w - 30);
    selfSearchCheckNote->end();
    selfSearchCheckNote->hide();

    selectClassAveragesButtonGroup = new Fl_Group(x + 15, y + 555, w - 15, 25);
    buttonRow(x + 15, y + 555, w, selectClassAveragesAutomaticButton, selectClassAveragesDefaultButton,
              selectClassAveragesButton, selectClassAveragesResetButton_cb, selectClassAveragesButton_cb, this, kTipSelectRun);
    selectClassAveragesButtonGroup->end();
    selectClassAveragesButton->deactivate();
    extractRunAllButton = new FittedLabel<Fl_Button>(x + 5, y + 595, w - 10, 25, "Run all");
    extractRunAllButton->tooltip(kTipRunAll);
    extractRunAllButton->callback(extractRunAllButton_cb, this);
    end();
    // Placed here for the short note: the row goes to y + 555 (505 + 40 + 10) and Run all to y +
    // 595. The labels are fitted last, when the boxes have their sizes.
    placeSelectionRows();
    fitLabelsToBoxes(this);
}

Korvex3DReconstructionExtractMiddle::~Korvex3DReconstructionExtractMiddle() {
    if (threeDReconstructionExtractMiddleBox == this) threeDReconstructionExtractMiddleBox = nullptr;
}

int Korvex3DReconstructionExtractMiddle::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) {
        bindPageLoad(selectPageLoad());
        // Later shows of the page keep what the user has set; only the first one fills in the
        // values. The flag goes off after the call, whatever the reset returned.
        if (resetOnFirstShow) {
            Korvex3DReconstructionExtractResetValues(true, kResetAll);
            resetOnFirstShow = false;
        }
    }
    return Fl_Group::handle(event);
}

void Korvex3DReconstructionExtractMiddle::placeSelectionRows() {
    // The switch, not the visibility, decides which note counts, so a caller must show and hide
    // the notes to match. With the self search on, the button row moves 40 pixels down, from 555
    // to 595 below the pane's top, and Run all from 595 to 635.
    const Fl_Group* note = angularReconstitutionSelfSearch->value() ? selfSearchCheckNote : extractInteractivelyNote;
    const int rowY = note->y() + note->h() + 10;
    selectClassAveragesButtonGroup->position(selectClassAveragesButtonGroup->x(), rowY);
    extractRunAllButton->position(extractRunAllButton->x(), rowY + 25 + 15);
    init_sizes();   // a later resize of the window scales the rows from here, not as built
    redraw();
}

// Reads the widgets afresh on each call, so a copy taken earlier does not follow later edits. The
// input is empty while there is no left pane, and the option is none while no radio is set.
SelectSettings Korvex3DReconstructionExtractMiddle::settings() const {
    SelectSettings s;
    if (threeDReconstructionExtractLeftBox) s.input = threeDReconstructionExtractLeftBox->outputExtraction->text();
    s.selfSearch = angularReconstitutionSelfSearch->value() != 0;
    s.betaStayAway = selfSearchBetaStayAway->value();
    s.angularIncrement = selfSearchAngularIncrement->value();
    s.sort = sortExtractClassAveragesButton->value() != 0;
    for (std::size_t i = 0; i < 3; ++i) {
        s.criterion[i] = sortCriterion[i]->value() != 0;
        s.keep[i] = sortValue[i]->value();
    }
    s.option = useAllButton->value()                 ? ExtractOption::all
               : extractRangeButton->value()         ? ExtractOption::range
               : extractRandomButton->value()        ? ExtractOption::random
               : extractInteractivelyButton->value() ? ExtractOption::interactive
                                                     : ExtractOption::none;
    s.rangeMin = extractRangeMin->value();
    s.rangeMax = extractRangeMax->value();
    s.seed = clampSeed(extractRandomSeed->value());
    s.howMany = extractRandomNumberImages->value();
    return s;
}

// Puts the values in without running callbacks. The value fields of the criteria are switched
// here, but the heading, the notes, the active groups and the marking follow only when a caller
// runs the callbacks, as restoreSelectPage does.
void Korvex3DReconstructionExtractMiddle::show(const SelectSettings& s) {
    angularReconstitutionSelfSearch->value(s.selfSearch ? 1 : 0);
    selfSearchBetaStayAway->value(s.betaStayAway);
    selfSearchAngularIncrement->value(s.angularIncrement);
    sortExtractClassAveragesButton->value(s.sort ? 1 : 0);
    for (std::size_t i = 0; i < 3; ++i) {
        sortCriterion[i]->value(s.criterion[i] ? 1 : 0);
        sortValue[i]->value(s.keep[i]);
        if (s.criterion[i]) sortValue[i]->activate();
        else sortValue[i]->deactivate();
    }
    useAllButton->value(s.option == ExtractOption::all);
    extractRangeButton->value(s.option == ExtractOption::range);
    extractRandomButton->value(s.option == ExtractOption::random);
    extractInteractivelyButton->value(s.option == ExtractOption::interactive);
    extractRangeMin->value(s.rangeMin);
    extractRangeMax->value(s.rangeMax);
    extractRandomSeed->value(clampSeed(s.seed));
    extractRandomNumberImages->value(s.howMany);
    redraw();
}

// The buttons themselves hold this state; there is no second copy. active() looks at the button's
// own flag and not at its parents, so a Run inside a switched-off group keeps its state for when
// the group comes back.
RunButtons Korvex3DReconstructionExtractMiddle::runButtons() const {
    return {sortExtractClassAveragesRunButton->active() != 0, selectClassAveragesButton->active() != 0};
}

void Korvex3DReconstructionExtractMiddle::apply(const RunButtons& r) {
    // Writes both flags, so a caller that means to change one starts from runButtons(). A fresh
    // RunButtons would set the other to its default.
    if (r.sortRun) sortExtractClassAveragesRunButton->activate();
    else sortExtractClassAveragesRunButton->deactivate();
    if (r.selectRun) selectClassAveragesButton->activate();
    else selectClassAveragesButton->deactivate();
}

void Korvex3DReconstructionExtractMiddle::angularReconstitutionSelfSearchButton_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionExtractMiddle*>(pane);
    const SelectSettings s = m->settings();
    if (s.selfSearch) {
        m->selfSearchGroup->activate();
        m->extractInteractivelyNote->hide();
        m->selfSearchCheckNote->show();
    } else {
        m->selfSearchGroup->deactivate();
        m->extractInteractivelyNote->show();
        m->selfSearchCheckNote->hide();
    }
    // Follows the change of the notes, as the buttons must sit below the one now shown.
    m->placeSelectionRows();
    RunButtons runs = m->runButtons();
    selfSearchSwitched(s, runs);
    m->apply(runs);
}

void Korvex3DReconstructionExtractMiddle::selfSearchValue_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionExtractMiddle*>(pane);
    auto* f = static_cast<Fl_Valuator*>(w);
    double v = f->value();
    RunButtons runs = m->runButtons();
    selfSearchValueChanged(v, f->minimum(), f->maximum(), runs);
    // The rule may have moved the value to the nearer limit, so it is written back. An entry of
    // 400 in a field of 0 to 360 becomes 360 and leaves the Run buttons alone; 20 stays and
    // withdraws both later Runs.
    f->value(v);
    m->apply(runs);
}

void Korvex3DReconstructionExtractMiddle::selfSearchReset_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionExtractMiddle*>(pane);
    Korvex3DReconstructionExtractResetValues(w == m->selfSearchDefaultButton, kResetSelfSearch);
    // Read after the reset, because the reset and its load set the Run buttons themselves. New
    // self-search values call for a new self search, so both later Runs are then withdrawn.
    RunButtons runs = m->runButtons();
    runs.sortRun = runs.selectRun = false;
    m->apply(runs);
}

void Korvex3DReconstructionExtractMiddle::selfSearchRun_cb(Fl_Widget* w, void*) {
    Korvex3DReconstructionExtractRunSelfSearch(w, false);
}

void Korvex3DReconstructionExtractMiddle::sortExtractClassAveragesButton_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionExtractMiddle*>(pane);
    const SelectSettings s = m->settings();
    m->selectClassAveragesHeading->copy_label(selectHeading(s.sort).c_str());
    if (s.sort) m->sortExtractClassAveragesGroup->activate();
    else m->sortExtractClassAveragesGroup->deactivate();
    RunButtons runs = m->runButtons();
    sortSwitched(s, runs);
    m->apply(runs);
    // Called after the heading and the Run buttons have been updated. It shows or hides the sorted
    // row and tab and runs the radio's callback, which moves the marking to the gallery that now
    // counts.
    Korvex3DReconstructionExtractShowSortedClassAverages(s.sort);
}

void Korvex3DReconstructionExtractMiddle::sortCriterion_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionExtractMiddle*>(pane);
    // Finds the row by the address of the pressed button. A widget that is not among the three
    // gives 3, one past the end, and must not be used as an index.
    const int i = static_cast<int>(std::find(m->sortCriterion, m->sortCriterion + 3, w) - m->sortCriterion);
    if (i >= 3) return;
    SelectSettings s = m->settings();
    RunButtons runs = m->runButtons();
    const CriterionChange c = switchCriterion(s, i, runs);
    if (c.refused) {
        dialogs().alert(kAtLeastOneCriterion);
        // The click has already switched the box off, so a refusal switches it on again. The rule
        // changed only the copy in `s`.
        m->sortCriterion[i]->value(1);
    }
    if (c.valueActive) m->sortValue[i]->activate();
    else m->sortValue[i]->deactivate();
    m->apply(runs);
}

void Korvex3DReconstructionExtractMiddle::sortValue_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionExtractMiddle*>(pane);
    RunButtons runs = m->runButtons();
    // The sorted file was made with the former value, so the selection has to wait for another
    // sort.
    runs.selectRun = false;
    m->apply(runs);
}

void Korvex3DReconstructionExtractMiddle::sortExtractClassAveragesResetButton_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionExtractMiddle*>(pane);
    Korvex3DReconstructionExtractResetValues(w == m->sortExtractClassAveragesDefaultButton, kResetSorting);
    RunButtons runs = m->runButtons();
    // Withdrawn whatever the reset did: a refused criterion does not touch this flag, and the load
    // may have changed it.
    runs.selectRun = false;
    m->apply(runs);
}

void Korvex3DReconstructionExtractMiddle::sortExtractClassAveragesRunButton_cb(Fl_Widget* w, void*) {
    Korvex3DReconstructionExtractRunSortExtractClassAverages(w, false);
}

void Korvex3DReconstructionExtractMiddle::extractOptions_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionExtractMiddle*>(pane);
    // Marking is switched off in both galleries before one is switched on, so that clicks count in
    // one of them at most. The sorted call comes first and also writes out the class averages'
    // marks before clearing them. Other functions run this callback by hand after a gallery or the
    // sort switch has changed, to bring the marking up to date.
    Korvex3DReconstructionExtractSetSortedClassAveragesGalleryMarkable(false);
    Korvex3DReconstructionExtractSetClassAveragesGalleryMarkable(false);
    if (m->extractInteractivelyButton->value()) {
        if (m->sortExtractClassAveragesButton->value()) Korvex3DReconstructionExtractSetSortedClassAveragesGalleryMarkable(true);
        else Korvex3DReconstructionExtractSetClassAveragesGalleryMarkable(true);
    }
}

void Korvex3DReconstructionExtractMiddle::extractRange_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionExtractMiddle*>(pane);
    SelectSettings s = m->settings();
    // Comparing with the first field tells clampRange which end the user edited; that end stays
    // and the other one gives way.
    clampRange(s, w == m->extractRangeMin, inputImages());
    m->extractRangeMin->value(s.rangeMin);
    m->extractRangeMax->value(s.rangeMax);
}

void Korvex3DReconstructionExtractMiddle::extractRandomNumberImages_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionExtractMiddle*>(pane);
    SelectSettings s = m->settings();
    clampHowMany(s, inputImages());
    m->extractRandomNumberImages->value(s.howMany);
}

void Korvex3DReconstructionExtractMiddle::selectClassAveragesResetButton_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionExtractMiddle*>(pane);
    // The Run buttons need no change here: other selection values do not make the self search or
    // the sort out of date.
    Korvex3DReconstructionExtractResetValues(w == m->selectClassAveragesDefaultButton, kResetSelection);
}

void Korvex3DReconstructionExtractMiddle::selectClassAveragesButton_cb(Fl_Widget* w, void*) {
    Korvex3DReconstructionExtractRunExtractClassAverages(w, false);
}

void Korvex3DReconstructionExtractMiddle::extractRunAllButton_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Korvex3DReconstructionExtractMiddle*>(pane);
    // The steps are worked out once, from the settings at the moment of the press, and go to
    // runSteps as one press.
    runSteps(runAllSteps(m->settings()), w, false);
}

// ---- the page keys ----

bool Korvex3DReconstructionExtractMiddle::dumpToProjectFile(const char* runButtonName) {
    // Stores the settings under the wizard's child page when there is one, else under this page's
    // own number. restoreSelectPage makes the same choice, and the two must agree for a load to
    // find what was stored. If storing fails, the load button is left as it was.
    if (!storePageKeys(projectFile, selectPageKeys(settings(), WizardChild > 0 ? WizardChild : kPage,
                                                   runButtonName ? runButtonName : "")))
        return false;
    if (loadButton) loadButton->activate();
    return true;
}

namespace {

// A check button's value from a load, with its callback unless the button itself is hidden.
void restoreCheck(Fl_Check_Button* b, bool on, void* pane) {
    b->value(on ? 1 : 0);
    if (b->visible()) b->do_callback(b, pane);
}

bool restoreSelectPage(int type, std::string& run) {
    auto* m = threeDReconstructionExtractMiddleBox;
    auto* l = threeDReconstructionExtractLeftBox;
    if (!m || !l || projectFile.empty()) return false;
    // Starts from the values now in the widgets and lets the load change this copy.
    SelectSettings s = m->settings();
    const SelectLoad load = readSelectPageKeys(projectFile, WizardChild > 0 ? WizardChild : kPage, type, s);
    if (load.input && load.failedAt != 0 && load.failedAt != 1) l->outputExtraction->text(s.input);
    // The values must all be in place before the callbacks below, because those read the widgets
    // through settings(). With the criteria set together, switching them one by one refuses
    // nothing unless all three were stored as off.
    m->show(s);
    if (load.selfSearch) restoreCheck(m->angularReconstitutionSelfSearch, s.selfSearch, m);
    if (load.sorting) {
        restoreCheck(m->sortExtractClassAveragesButton, s.sort, m);
        for (int i = 0; i < 3; ++i) restoreCheck(m->sortCriterion[i], s.criterion[static_cast<std::size_t>(i)], m);
    }
    // Tested this late so that a load that fails part way still shows what it had. It then leaves
    // the radio's callback and `run` alone.
    if (!load.ok) return false;
    if (load.selection) {
        Fl_Round_Button* on = s.option == ExtractOption::all         ? m->useAllButton
                              : s.option == ExtractOption::range     ? m->extractRangeButton
                              : s.option == ExtractOption::random    ? m->extractRandomButton
                              : s.option == ExtractOption::interactive ? m->extractInteractivelyButton
                                                                       : nullptr;
        if (on) {
            // setonly() switches off the other radios of the group but runs no callback, so the
            // marking is brought up to date by the next call.
            on->setonly();
            on->do_callback(on, static_cast<void*>(m));
        }
    }
    run = load.run;
    return true;
}

}  // namespace

bool Korvex3DReconstructionExtractMiddle::loadFromProjectFile(int type) {
    // A full load goes through loadPage with the page's load object, which can also replay a run.
    // Any other type restores widgets only, and the name of the stored run is dropped.
    if (type == kLoadEverything) return loadPage(selectPageLoad());
    std::string run;
    return restoreSelectPage(type, run);
}

const PageLoad& selectPageLoad() {
    // Built once, on the first call, and shared afterwards. It holds no pane: its functions look
    // up the middle pane when they run, so it stays usable when the panes are made anew.
    static const PageLoad load = [] {
        PageLoad l;
        l.page = kPage;
        l.restore = [](std::string& run) { return restoreSelectPage(kLoadEverything, run); };
        // Replays the stages a run depends on and stops at the first that fails. With both
        // switches on, a stored extraction replays the self search, the sort and then itself; a
        // stored sort replays the self search and itself. A stage that is switched off is left
        // out.
        const auto before = [](bool extraction) {
            auto* m = threeDReconstructionExtractMiddleBox;
            if (m->angularReconstitutionSelfSearch->value() &&
                !Korvex3DReconstructionExtractRunSelfSearch(m->selfSearchRunButton, true))
                return false;
            if (extraction && m->sortExtractClassAveragesButton->value() &&
                !Korvex3DReconstructionExtractRunSortExtractClassAverages(m->sortExtractClassAveragesRunButton, true))
                return false;
            return true;
        };
        l.replay[kRunSelfSearch] = [] {
            return Korvex3DReconstructionExtractRunSelfSearch(threeDReconstructionExtractMiddleBox->selfSearchRunButton, true);
        };
        l.replay[kRunSort] = [before] {
            return before(false) && Korvex3DReconstructionExtractRunSortExtractClassAverages(
                                        threeDReconstructionExtractMiddleBox->sortExtractClassAveragesRunButton, true);
        };
        l.replay[kRunExtract] = [before] {
            return before(true) && Korvex3DReconstructionExtractRunExtractClassAverages(
                                       threeDReconstructionExtractMiddleBox->selectClassAveragesButton, true);
        };
        return l;
    }();
    return load;
}

// ================================ the right pane ================================

Korvex3DReconstructionExtractRight::Korvex3DReconstructionExtractRight(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label) {
    // Stays hidden for good and keeps the tabs that have no result to show. They are then still
    // owned by the pane and deleted with it.
    galleryHolderGroup = new Fl_Group(x, y, w, h);
    galleryHolderGroup->end();
    galleryHolderGroup->hide();
    galleryTabs = new Fl_Tabs(x, y, w, h);
    galleryTabs->box(FL_DOWN_BOX);
    galleryTabs->selection_color(255);
    galleryTabs->callback(galleryTabs_cb, this);
    classAveragesTab = new Fl_Group(x, y + 25, w, h - 25, "Class averages");
    classAveragesTab->tooltip("The class averages are shown here.");
    classAveragesTab->labelfont(FL_HELVETICA_BOLD);
    classAveragesTab->end();
    galleryTabs->end();
    end();
    // Made after the pane's end(), so that the two result tabs do not land in the visible row.
    // add() below takes them from whichever group they joined on creation and puts them into the
    // holder.
    sortedClassAveragesTab = new Fl_Group(x, y + 25, w, h - 25, "Sorted class averages");
    sortedClassAveragesTab->tooltip("The sorted class averages are shown here.");
    sortedClassAveragesTab->end();
    selectedClassAveragesTab = new Fl_Group(x, y + 25, w, h - 25, "Selected class averages");
    selectedClassAveragesTab->tooltip("The selected class averages are shown here.");
    selectedClassAveragesTab->end();
    galleryHolderGroup->add(sortedClassAveragesTab);
    galleryHolderGroup->add(selectedClassAveragesTab);
    for (Fl_Group* tab : {classAveragesTab, sortedClassAveragesTab, selectedClassAveragesTab}) tab->user_data(nullptr);
}

Korvex3DReconstructionExtractRight::~Korvex3DReconstructionExtractRight() {
    if (threeDReconstructionExtractRightBox == this) threeDReconstructionExtractRightBox = nullptr;
}

int Korvex3DReconstructionExtractRight::handle(int event) { return Fl_Group::handle(event); }

void Korvex3DReconstructionExtractRight::galleryTabs_cb(Fl_Widget*, void* pane) {
    auto* r = static_cast<Korvex3DReconstructionExtractRight*>(pane);
    // Sets the font of the three tabs, including those outside the row, so that a tab coming back
    // later does not still look chosen.
    Fl_Widget* current = r->galleryTabs->value();
    for (Fl_Group* tab : {r->classAveragesTab, r->sortedClassAveragesTab, r->selectedClassAveragesTab})
        tab->labelfont(tab == current ? FL_HELVETICA_BOLD : FL_HELVETICA);
    r->galleryTabs->redraw();
}

// ================================ the page's functions ================================

bool Korvex3DReconstructionExtractCheckInput(void*) {
    if (!panesReady() || projectFile.empty()) return false;
    // The output names come from the project file and not from the fields, since preparing a run
    // empties those. The first ground for refusal found is the one alert shown.
    const std::string why = selectInputRefusal(threeDReconstructionExtractMiddleBox->settings(),
                                               readProjectFile(projectFile, kKeyStartupSort),
                                               readProjectFile(projectFile, kKeyStartupExtract));
    if (!why.empty()) {
        dialogs().alert(why);
        return false;
    }
    return true;
}

bool Korvex3DReconstructionExtractResetValues(bool reload, int subset) {
    auto* m = threeDReconstructionExtractMiddleBox;
    if (!panesReady() || projectFile.empty()) return false;
    SelectSettings s = m->settings();
    RunButtons runs = m->runButtons();
    const std::int64_t images = inputImages();
    // Order matters from here on: the automatic values go in, then the field limits and Run
    // buttons, and with `reload` the stored values last, so that they win over the automatic ones.
    const int refusals = resetSelectValues(s, subset, darmeskDefaults(), images, runs);
    m->show(s);
    for (int i = 0; i < refusals; ++i) dialogs().alert(kAtLeastOneCriterion);
    // The limits change only when the count is known and the selection is among the groups being
    // reset; otherwise the fields keep the limits they had.
    if (images > 0 && (subset == 0 || subset == kResetAll || subset == kResetSelection)) {
        const double n = static_cast<double>(images);
        m->extractRangeMin->bounds(1, n);
        m->extractRangeMax->bounds(1, n);
        m->extractRandomNumberImages->bounds(1, n);
    }
    m->apply(runs);
    if (!reload || projectFile.empty()) return true;
    const bool loaded = m->loadFromProjectFile(subset);
    // The previous run's range and count, held to the images there are now.
    if (images > 0) {
        // Stored values may come from a larger input. A stored range of 1 to 500 with 200 images
        // becomes 1 to 200, and 300 to 500 becomes 200 to 200. This is done even when the load
        // fails, as it may have filled some fields.
        SelectSettings held = m->settings();
        clampRange(held, true, images);
        clampHowMany(held, images);
        m->extractRangeMin->value(held.rangeMin);
        m->extractRangeMax->value(held.rangeMax);
        m->extractRandomNumberImages->value(held.howMany);
    }
    return loaded;
}

void Korvex3DReconstructionExtractShowSortedClassAverages(bool show) {
    if (iPrefix.empty() || !panesReady() || !threeDReconstructionExtractRightBox) return;
    auto* l = threeDReconstructionExtractLeftBox;
    auto* m = threeDReconstructionExtractMiddleBox;
    auto* r = threeDReconstructionExtractRightBox;
    if (show) {
        l->inputSortedClassAveragesFileGroup->show();
        intoTabs(r->sortedClassAveragesTab, 1);
    } else {
        l->inputSortedClassAveragesFileGroup->hide();
        intoHolder(r->sortedClassAveragesTab);
    }
    // Runs after the row was shown or hidden, because the callback reads that visibility to place
    // the row below.
    l->inputSortedClassAveragesFileGroup->do_callback(l->inputSortedClassAveragesFileGroup, static_cast<void*>(l));
    m->extractInteractivelyButton->do_callback(m->extractInteractivelyButton, static_cast<void*>(m));
    pane_rows::redrawMain();
}

bool Korvex3DReconstructionExtractShowClassAveragesGallery(void*) {
    auto* r = threeDReconstructionExtractRightBox;
    if (!panesReady() || !r || iPrefix.empty()) return false;
    const std::string input = threeDReconstructionExtractLeftBox->outputExtraction->text();
    if (!korvexFileExists(input)) {
        // The sorted gallery goes too, since it was made from an input that can no longer be
        // found.
        clearTab(r->classAveragesTab);
        clearTab(r->sortedClassAveragesTab);
        pane_rows::redrawMain();
        return false;
    }
    // The file can go between the test and the read: then nothing is shown of it. A damaged
    // pair the gallery named is not named again.
    const std::int64_t named = pairShortfallsNamed();
    if (!buildGallery(r->classAveragesTab, input, "Class averages",
                      "The class averages are shown here. Please select the wanted class averages by clicking into "
                      "the images. Selected class averages show a green check mark.")) {
        if (pairShortfallsNamed() == named) dialogs().alert("Error opening input class averages file: " + input);
        pane_rows::redrawMain();
        return false;
    }
    auto* m = threeDReconstructionExtractMiddleBox;
    // The new gallery starts without marking, so the callback has to run after the build to link
    // it and fetch its stored marks when interactive extraction is chosen.
    m->extractInteractivelyButton->do_callback(m->extractInteractivelyButton, static_cast<void*>(m));
    pane_rows::redrawMain();
    return true;
}

namespace {

// The marks of the class-average gallery into its marks file while it takes marks, before anything
// empties them (switching the sorted gallery's marking first would otherwise lose them).
void saveClassMarks() {
    auto* r = threeDReconstructionExtractRightBox;
    // Uses the link and not the first gallery in the tab: a gallery that takes no marks has none
    // to save. A second call after the link was cleared therefore does nothing.
    KorvexGallery* linked = linkedGallery(r->classAveragesTab);
    if (!linked || linked->markedLocations.empty()) return;
    const SelectSettings s = threeDReconstructionExtractMiddleBox->settings();
    writeMarksFile(galleryMarksFile(s, darmeskDefaults().OUT_2D_START_SORT_APPENDIX), linked->markedLocations);
}

}  // namespace

bool Korvex3DReconstructionExtractSetClassAveragesGalleryMarkable(bool markable) {
    auto* r = threeDReconstructionExtractRightBox;
    if (!panesReady() || !r) return false;
    // The other gallery is switched off first, even when this tab turns out to have no gallery and
    // the result is false.
    if (KorvexGallery* sorted = selectTabGallery(r->sortedClassAveragesTab)) {
        unmark(sorted);
        setClickMessage(sorted, markable ? "Please use the 'Class average' tab to select class averages" : "");
    }
    KorvexGallery* g = selectTabGallery(r->classAveragesTab);
    if (!g) return false;
    setClickMessage(g, "");
    const SelectSettings s = threeDReconstructionExtractMiddleBox->settings();
    const std::string marks = galleryMarksFile(s, darmeskDefaults().OUT_2D_START_SORT_APPENDIX);
    if (markable) {
        g->mark(true);
        // The link makes linkedMarks and saveClassMarks see this gallery. Stored marks are loaded
        // after marking is on; if the file cannot be read, the gallery keeps the marks it has.
        r->classAveragesTab->user_data(g);
        if (const auto stored = readMarksFile(marks)) reloadMarks(g, *stored);
        return true;
    }
    // Must come before unmark, which empties the list, and before the link is cleared, through
    // which the marks are found.
    saveClassMarks();
    unmark(g);
    r->classAveragesTab->user_data(nullptr);
    return true;
}

bool Korvex3DReconstructionExtractSetSortedClassAveragesGalleryMarkable(bool markable) {
    auto* r = threeDReconstructionExtractRightBox;
    if (!panesReady() || !r) return false;
    if (KorvexGallery* classes = selectTabGallery(r->classAveragesTab)) {
        // The same order as when the class averages are switched off: save, unmark, unlink. Here
        // it happens for both values of `markable`, as the class averages take no marks in either
        // case.
        saveClassMarks();
        unmark(classes);
        r->classAveragesTab->user_data(nullptr);
        setClickMessage(classes, markable ? "Please use the 'Sorted class average' tab to select class averages" : "");
    }
    KorvexGallery* g = selectTabGallery(r->sortedClassAveragesTab);
    if (!g) return false;
    setClickMessage(g, "");
    if (markable) {
        g->mark(true);
        r->sortedClassAveragesTab->user_data(g);
        // The marks the last extraction from these sorted class averages wrote come back with them
        // (each sort removes that file).
        const std::string sorted = readProjectFile(projectFile, kKeyStartupSort);
        if (!sorted.empty())
            if (const auto stored = readMarksFile(sorted + ".plt"); stored && !stored->empty()) reloadMarks(g, *stored);
    } else {
        unmark(g);
        r->sortedClassAveragesTab->user_data(nullptr);
    }
    return true;
}

bool Korvex3DReconstructionExtractRunSelfSearch(Fl_Widget* button, bool loadOnly) {
    // Takes the same path as Run all, but with a list of one step. The same holds for the sort and
    // the extraction below; the stages before them are not run along.
    return runSteps({SelectStep::selfSearch}, button, loadOnly);
}

bool Korvex3DReconstructionExtractRunSortExtractClassAverages(Fl_Widget* button, bool loadOnly) {
    return runSteps({SelectStep::sort}, button, loadOnly);
}

bool Korvex3DReconstructionExtractRunExtractClassAverages(Fl_Widget* button, bool loadOnly) {
    return runSteps({SelectStep::extract}, button, loadOnly);
}

// ================================ the makers ================================

Fl_Group* make3DReconstructionExtractLeft(int x, int y, int w, int h) {
    // The pointer is set once the pane is complete. The pane joins the group that is current at
    // this moment, which then owns and deletes it.
    threeDReconstructionExtractLeftBox = new Korvex3DReconstructionExtractLeft(x, y, w, h);
    return threeDReconstructionExtractLeftBox;
}
Fl_Group* make3DReconstructionExtractMiddle(int x, int y, int w, int h) {
    threeDReconstructionExtractMiddleBox = new Korvex3DReconstructionExtractMiddle(x, y, w, h);
    return threeDReconstructionExtractMiddleBox;
}
Fl_Group* make3DReconstructionExtractRight(int x, int y, int w, int h) {
    threeDReconstructionExtractRightBox = new Korvex3DReconstructionExtractRight(x, y, w, h);
    return threeDReconstructionExtractRightBox;
}
