/*
 * Builds the three panes of the page with FLTK and keeps their widgets in step with one shared
 * ParticlesState. A callback pulls the widget values into the state, calls the state's method for
 * the change and pushes the result back, so the rules live in the state and not in the widgets.
 * Runs go the same way, but through a port of small functions that lets the run code clear tabs,
 * show galleries and set output names. A new input file is read for its header, shown as a gallery
 * with the mask circle, and then the output names and result tabs are brought up to date. The
 * global pane pointers link the parts, and much of the code does nothing until all three are set.
 */
#include "pages/particles/particles_page.h"

#include "pages/common/header_store.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/particles/particles_run.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "shell/wrapped_tabs.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"
#include "shell/group_fill.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>

#include <algorithm>
#include <cfloat>
#include <memory>

// These pointers give access to the current panes and do not own them. The make functions at the
// end set them, and each pane's destructor resets its own.
KorvexPrepareParticleImagesLeft* prepareParticleImagesLeftBox = nullptr;
KorvexPrepareParticleImagesMiddle* prepareParticleImagesMiddleBox = nullptr;
KorvexPrepareParticleImagesRight* prepareParticleImagesRightBox = nullptr;

namespace {

// Upper bound of the radius, drop-off and sigma fields, in effect no limit. Radius and drop-off
// may be given in pixels, so they cannot stop at 1 as the filter cut-offs do.
constexpr double kLargestFloat = FLT_MAX;

using Left = KorvexPrepareParticleImagesLeft;
using Middle = KorvexPrepareParticleImagesMiddle;
using Right = KorvexPrepareParticleImagesRight;

// The panes are made by three separate calls and can go separately, so code that reaches across
// them asks here before it dereferences a pointer.
bool panes() { return prepareParticleImagesLeftBox && prepareParticleImagesMiddleBox && prepareParticleImagesRightBox; }

void redrawWindow() {
    if (iWindow) iWindow->redraw();
}

// ---- state and widgets ----

void setSpin(KorvexSpinner* s, const ParticlesSpin& v) {
    // The limits and the active flag come from the state along with the value, because a state
    // method may change a range and not just the number in it.
    s->spinner()->minimum(v.min);
    s->spinner()->maximum(v.max);
    s->spinner()->value(v.value);
    if (v.active) s->activate();
    else s->deactivate();
}

// Reads back the value only. Limits and the active flag go one way, from state to widget, so a
// pull cannot overwrite them.
void getSpin(const KorvexSpinner* s, ParticlesSpin& v) { v.value = s->spinner()->value(); }

void setActive(Fl_Widget* w, bool on) {
    if (on) w->activate();
    else w->deactivate();
}

// What the input field read of its pair.
ParticlesInput inputInfoOf(const KorvexInpFile* field) {
    // Without a header record only `exists` is filled in, and the other members keep their initial
    // values. Callers that need the image size therefore check usable() first, as
    // prepareParticleImagesDrawCircle does.
    ParticlesInput info;
    info.exists = korvexFileExists(field->text());
    if (const imFile* h = inputFieldHeader(*field)) {
        info.header = true;
        info.ifol = headerInt(*h, 1, 2);
        info.lines = headerInt(*h, 1, 13);
        info.pixels = headerInt(*h, 1, 14);
    }
    return info;
}

// Takes what the user has entered into the state. It has to run before a state method is called
// and before the push that follows, or that push would put the old state values over the new
// entries. The active flags of the groups and of the centring run button are left out, since the
// state decides them itself. With a pane missing the state stays as it is.
void pull(ParticlesState& s) {
    if (!panes()) return;
    Left* l = prepareParticleImagesLeftBox;
    Middle* m = prepareParticleImagesMiddleBox;
    s.input = l->input->text();
    // Reading "Yes" is enough, since push sets "No" to its opposite.
    s.mpi = l->mpiParallelisation->value() != 0;
    getSpin(l->mpiNodes, s.mpiNodes);
    s.hiddenButton = m->hiddenButton->value() != 0;
    s.hiddenCentreX = m->hiddenCentreX->value();
    s.hiddenCentreY = m->hiddenCentreY->value();
    s.pretreatButton = m->pretreatButton->value() != 0;
    s.nasButton = m->nasButton->value() != 0;
    s.nasLFCutOff = m->nasLFCutOffBox->value();
    s.nasRemLF = m->nasRemLFBox->value();
    s.nasHFCutOff = m->nasHFCutOffBox->value();
    s.nasRadius = m->nasRadiusBox->value();
    s.nasDropOff = m->nasDropOffBox->value();
    s.nasTestButton1 = m->nasTestButton1->value() != 0;
    s.nasTestButton2 = m->nasTestButton2->value() != 0;
    getSpin(m->nasTestBox1, s.nasTestBox1);
    getSpin(m->nasTestBox2, s.nasTestBox2);
    s.pretreatBandPassFilter = m->pretreatBandPassFilterButton->value() != 0;
    s.pretreatLFCutOff = m->pretreatLFCutOffBox->value();
    s.pretreatRemLF = m->pretreatRemLFBox->value();
    s.pretreatHFCutOff = m->pretreatHFCutOffBox->value();
    s.pretreatNormVariance = m->pretreatNormVarianceButton->value() != 0;
    s.pretreatSigma = m->pretreatSigmaBox->value();
    s.pretreatRadius = m->pretreatRadiusBox->value();
    s.pretreatDropOff = m->pretreatDropOffBox->value();
    s.pretreatTestButton1 = m->pretreatTestButton1->value() != 0;
    s.pretreatTestButton2 = m->pretreatTestButton2->value() != 0;
    getSpin(m->pretreatTestBox1, s.pretreatTestBox1);
    getSpin(m->pretreatTestBox2, s.pretreatTestBox2);
    s.centerParticles = m->centerParticlesButton->value() != 0;
    // The index is the same one that labels the radio buttons in the middle pane and that
    // widget_cb casts to CentringOption, so the three orders must agree.
    for (int i = 0; i < 4; ++i) s.option[i] = m->centerParticlesOption[i]->value() != 0;
    s.centerTestButton1 = m->centerParticlesTestButton1->value() != 0;
    s.centerTestButton2 = m->centerParticlesTestButton2->value() != 0;
    getSpin(m->centerParticlesTestBox1, s.centerTestBox1);
    getSpin(m->centerParticlesTestBox2, s.centerTestBox2);
}

// Writes the state to the widgets, including the active flags that pull does not read. FLTK's
// value setters run no callback, so a push does not lead back into widget_cb. The input name is
// not written here; PageView::setInput does that, because a new name starts the reading of a file.
void push(const ParticlesState& s) {
    if (!panes()) return;
    Left* l = prepareParticleImagesLeftBox;
    Middle* m = prepareParticleImagesMiddleBox;
    l->mpiParallelisation->value(s.mpi ? 1 : 0);
    // Setting a radio button from code does not switch off its neighbours as a click does, so both
    // buttons of the pair are written.
    l->parallelNo->value(s.mpi ? 0 : 1);
    setSpin(l->mpiNodes, s.mpiNodes);
    m->hiddenButton->value(s.hiddenButton ? 1 : 0);
    m->hiddenCentreX->value(s.hiddenCentreX);
    m->hiddenCentreY->value(s.hiddenCentreY);
    m->pretreatButton->value(s.pretreatButton ? 1 : 0);
    m->nasButton->value(s.nasButton ? 1 : 0);
    m->nasLFCutOffBox->value(s.nasLFCutOff);
    m->nasRemLFBox->value(s.nasRemLF);
    m->nasHFCutOffBox->value(s.nasHFCutOff);
    m->nasRadiusBox->value(s.nasRadius);
    m->nasDropOffBox->value(s.nasDropOff);
    m->nasTestButton1->value(s.nasTestButton1 ? 1 : 0);
    m->nasTestButton2->value(s.nasTestButton2 ? 1 : 0);
    setSpin(m->nasTestBox1, s.nasTestBox1);
    setSpin(m->nasTestBox2, s.nasTestBox2);
    m->pretreatBandPassFilterButton->value(s.pretreatBandPassFilter ? 1 : 0);
    // Deactivating a group greys out the fields in it together; the check box that controls them
    // lies outside the group and can still be clicked.
    setActive(m->bandPassGroup, s.bandPassGroupActive);
    m->pretreatLFCutOffBox->value(s.pretreatLFCutOff);
    m->pretreatRemLFBox->value(s.pretreatRemLF);
    m->pretreatHFCutOffBox->value(s.pretreatHFCutOff);
    m->pretreatNormVarianceButton->value(s.pretreatNormVariance ? 1 : 0);
    setActive(m->sigmaGroup, s.sigmaGroupActive);
    m->pretreatSigmaBox->value(s.pretreatSigma);
    m->pretreatRadiusBox->value(s.pretreatRadius);
    m->pretreatDropOffBox->value(s.pretreatDropOff);
    m->pretreatTestButton1->value(s.pretreatTestButton1 ? 1 : 0);
    m->pretreatTestButton2->value(s.pretreatTestButton2 ? 1 : 0);
    setSpin(m->pretreatTestBox1, s.pretreatTestBox1);
    setSpin(m->pretreatTestBox2, s.pretreatTestBox2);
    m->centerParticlesButton->value(s.centerParticles ? 1 : 0);
    setActive(m->optionsGroup, s.optionsActive);
    for (int i = 0; i < 4; ++i) m->centerParticlesOption[i]->value(s.option[i] ? 1 : 0);
    m->centerParticlesTestButton1->value(s.centerTestButton1 ? 1 : 0);
    m->centerParticlesTestButton2->value(s.centerTestButton2 ? 1 : 0);
    setSpin(m->centerParticlesTestBox1, s.centerTestBox1);
    setSpin(m->centerParticlesTestBox2, s.centerTestBox2);
    setActive(m->centerParticlesRunButton, s.centerRunActive);
    redrawWindow();
}

// Galleries that follow one another forget one that goes.
void forgetGallery(KorvexGallery* gone) {
    // clearTab passes null for a tab that holds no gallery, and then there is nothing to unlink.
    if (!gone || !prepareParticleImagesRightBox) return;
    for (Fl_Group* tab : {prepareParticleImagesRightBox->inputTab, prepareParticleImagesRightBox->preparedTab,
                          prepareParticleImagesRightBox->centredTab})
        if (KorvexGallery* g = Right::gallery(tab)) {
            auto& linked = g->linkedGalleries;
            // remove and erase together drop each occurrence of the pointer, so a gallery that was
            // linked twice leaves nothing behind that points to a deleted widget.
            linked.erase(std::remove(linked.begin(), linked.end(), gone), linked.end());
        }
}

// Empties a tab and deletes its gallery. It may be called for a null tab or one that is already
// empty, which is why callers use it without asking first.
void clearTab(Fl_Group* tab) {
    if (!tab) return;
    KorvexGallery* g = Right::gallery(tab);
    // The order matters. With user_data reset first, forgetGallery no longer finds the gallery
    // that goes through this tab; the links from the other galleries are then removed, and only
    // after that does clear() delete the widget. Deleting earlier would leave dangling pointers in
    // the linked lists.
    tab->user_data(nullptr);
    forgetGallery(g);
    tab->clear();
    tab->redraw();
}

// Needs the right pane to exist, as the pointer is not checked here.
Fl_Group* tabOf(ParticlesTab t) {
    Right* r = prepareParticleImagesRightBox;
    return t == ParticlesTab::input ? r->inputTab : t == ParticlesTab::prepared ? r->preparedTab : r->centredTab;
}

// Builds a gallery over the whole tab; true when it read the file's header.
bool buildGallery(Fl_Group* tab, const std::string& file, const ParticlesRange& r, const char* title) {
    // The old gallery goes first, so a tab holds at most one and no link to the old one survives.
    clearTab(tab);
    GroupFill fill(tab);
    auto* g = new KorvexGallery(tab->x(), tab->y(), tab->w(), tab->h(), nullptr, file.c_str(), nullptr, 0.0, 0.0,
                                nullptr, static_cast<int>(r.first), static_cast<int>(r.last), static_cast<int>(r.offset),
                                false, false, false, 0, false, false, false, false, false, false, 4.0);
    g->setGlobal(false);
    g->title = title;
    // This is how Right::gallery finds the gallery again. It is set even if the header could not
    // be read: the gallery then stays in the tab and only the return value tells the caller.
    tab->user_data(g);
    fill.end();
    return g->valid;
}

// The way from the state back to the widgets: each ParticlesState is constructed with this view.
// It holds no data of its own and works on the global panes, so one instance can serve a state
// that is replaced later.
class PageView : public ParticlesView {
public:
    void setInput(const std::string& name) override {
        if (!panes()) return;
        // specialFunction_cb, the field's notification, begins with a pull. Without this push,
        // that pull would read older widget values over what the state has just been given.
        push(prepareParticleImagesState());   // the field's reset starts from the state as it stands
        prepareParticleImagesLeftBox->input->text(name);
    }
    void alert(const std::string& m) override;
    // Shows the block of the chosen mode, hides the other and moves the centring block up or down
    // to follow it.
    void modeChanged() override {
        // While a pane is missing, the layout stays as the middle pane's constructor made it, with
        // the pretreatment block visible and the centring block under it.
        if (!panes()) return;
        Middle* m = prepareParticleImagesMiddleBox;
        const ParticlesState& s = prepareParticleImagesState();
        Fl_Group* shown = s.nasButton ? m->nasGroup : m->pretreatGroup;
        (s.nasButton ? m->pretreatGroup : m->nasGroup)->hide();
        shown->show();
        // The two mode blocks differ in height, so the place is worked out from the one shown. As
        // built, the pretreatment block starts at Y + 105 and is 360 high, which puts centring at
        // Y + 495; the NAS block is 270 high and gives Y + 405. Moving the group moves its
        // children too.
        m->centreGroup->position(m->centreGroup->x(), shown->y() + shown->h() + 30);
        m->redraw();
    }
    void drawCircle() override {
        // The drawing function reads the mode button and takes the radius from the widgets, not
        // from the state, so they must be current first.
        push(prepareParticleImagesState());
        prepareParticleImagesDrawCircle();
    }
    void updateOutputFileNames() override {
        // The push comes first because the update looks at the "Centre particles" check box itself
        // to decide whether the centred tab is shown.
        push(prepareParticleImagesState());
        prepareParticleImagesUpdateOutputFileNames();
    }
    void clearInputTab() override {
        if (prepareParticleImagesRightBox) clearTab(prepareParticleImagesRightBox->inputTab);
        redrawWindow();
    }
    bool hasRightPane() const override { return prepareParticleImagesRightBox != nullptr; }
};

PageView& pageView() {
    static PageView view;
    return view;
}

// Matches the three single-run buttons and takes any other widget as "Run All".
// prepareParticleImagesPress deals with returnButton before it asks here.
ParticlesButton buttonOf(const Middle* m, const Fl_Widget* w) {
    if (w == m->nasRunButton) return ParticlesButton::nas;
    if (w == m->pretreatRunButton) return ParticlesButton::pretreat;
    if (w == m->centerParticlesRunButton) return ParticlesButton::centre;
    return ParticlesButton::runAll;
}

// The reverse of buttonOf. The return after the switch is only reached by a value outside the
// enumeration.
Fl_Button* widgetOf(const Middle* m, ParticlesButton b) {
    switch (b) {
    case ParticlesButton::nas: return m->nasRunButton;
    case ParticlesButton::pretreat: return m->pretreatRunButton;
    case ParticlesButton::centre: return m->centerParticlesRunButton;
    case ParticlesButton::runAll: return m->returnButton;
    }
    return m->returnButton;
}

// Gives the run code its access to the page as a set of functions, so that it needs no widget
// types. All three panes should exist: the functions use the global pointers unchecked, and the
// left pane is read while the port is being made. A port refers to the current state and middle
// pane, so a new one is made for each press and each page load and is not to be kept beyond their
// lifetime.
ParticlesRunPort runPort() {
    ParticlesRunPort p;
    p.state = &prepareParticleImagesState();
    Middle* m = prepareParticleImagesMiddleBox;
    p.button = [m](ParticlesButton b) { return buttonPort(widgetOf(m, b)); };
    p.clearPrintOut = [] {
        // The page's slot may be null when no output panel has been made for it, and then there is
        // nothing to clear.
        if (outputDisplay[ParticlesState::kPage]) outputDisplay[ParticlesState::kPage]->buffer()->text("");
    };
    p.clearOutputs = [] {
        prepareParticleImagesLeftBox->finalOutput->text("");
        prepareParticleImagesLeftBox->centredOutput->text("");
    };
    p.clearTab = [](ParticlesTab t) { clearTab(tabOf(t)); };
    p.refresh = [] { push(prepareParticleImagesState()); };
    p.setOutput = [](ParticlesTab t, const std::string& name) {
        (t == ParticlesTab::centred ? prepareParticleImagesLeftBox->centredOutput
                                    : prepareParticleImagesLeftBox->finalOutput)->text(name);
    };
    p.showGallery = [](ParticlesTab t, const std::string& file, const ParticlesRange& r) {
        const char* title = t == ParticlesTab::input ? "Input particles"
                            : t == ParticlesTab::prepared ? "Prepared particle images" : "Centred particles";
        const bool ok = buildGallery(tabOf(t), file, r, title);
        // The circle settings are members of the gallery, and buildGallery has just replaced that
        // object, so the circle must be set up again.
        if (t == ParticlesTab::input) prepareParticleImagesDrawCircle();
        return ok;
    };
    // Links the galleries so that they follow one another. Without centring `ce` is null, the sync
    // helper skips its pairs, and just input and prepared are coupled.
    p.couple = [](bool withCentred) {
        KorvexGallery* in = Right::gallery(prepareParticleImagesRightBox->inputTab);
        KorvexGallery* pr = Right::gallery(prepareParticleImagesRightBox->preparedTab);
        KorvexGallery* ce = withCentred ? Right::gallery(prepareParticleImagesRightBox->centredTab) : nullptr;
        // Old links are dropped before new ones are made, so the coupling reflects only the
        // galleries of this run.
        for (KorvexGallery* g : {in, pr, ce})
            if (g) g->linkedGalleries.clear();
        const auto sync = [](KorvexGallery* a, KorvexGallery* b) {
            if (a && b) a->syncControls(b);
        };
        // syncControls is called on one gallery with the other as argument, so each pair is
        // coupled once in each direction: six calls for three galleries, of which two take effect
        // when there is no centred one.
        sync(in, pr);
        sync(in, ce);
        sync(pr, in);
        sync(pr, ce);
        sync(ce, in);
        sync(ce, pr);
    };
    p.selectTab = [](ParticlesTab t) { prepareParticleImagesRightBox->tabs->value(tabOf(t)); };
    p.stored = [] {
        if (loadButton) loadButton->activate();
    };
    // Taken once, when the port is made. visible_r() is true only if the pane and all its parents
    // are visible, so a pane on a hidden page counts as not shown.
    p.leftShown = prepareParticleImagesLeftBox->visible_r();
    return p;
}


// ---- building ----

Fl_Box* title(int x, int y, int w, const char* text, const char* tip = nullptr) {
    // FLTK stores the label and tooltip pointers and does not copy the text, so callers must pass
    // strings that outlive the widget, such as literals. The box becomes a child of whichever
    // group is open at the time.
    auto* b = new Fl_Box(x, y, w, 25, text);
    b->box(FL_NO_BOX);
    b->labelfont(FL_HELVETICA_BOLD);
    b->labelsize(FL_NORMAL_SIZE);
    b->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    if (tip) b->tooltip(tip);
    return b;
}

// Makes a label and its number field as one row, with values from 0 to `max`. The initial 1 is a
// placeholder until the state is pushed. `pane` reaches widget_cb as user data and must be the
// middle pane, since it is cast to that type there.
KorvexValueInput* numberRow(int x, int y, const char* label, double max, const char* tip, void* pane) {
    auto* b = new Fl_Box(x, y, 100, 25, label);
    b->box(FL_NO_BOX);
    b->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    auto* v = new KorvexValueInput(x + 105, y, 120, 25);
    v->bounds(0, max);
    v->step(0.001);
    v->value(1);
    v->tooltip(tip);
    v->callback(Middle::widget_cb, pane);
    return v;
}

KorvexSpinner* rangeSpinner(int x, int y, double value, double min, const char* tip, void* pane) {
    auto* s = new KorvexSpinner(x, y, 70, 25, nullptr, 70);
    // FLTK's usual "%g" keeps six digits and would show location 1234567 as 1.23457e+06; this
    // format writes it out in full.
    s->spinner()->format("%.0f");
    s->spinner()->type(FL_INT_INPUT);
    s->spinner()->step(1);
    s->spinner()->minimum(min);
    s->spinner()->maximum(2147483647.0);
    s->spinner()->value(value);
    s->spinner()->tooltip(tip);
    // The callback is set on the inner spinner, not on the wrapper, which is why widget_cb
    // compares the widget with ->spinner().
    s->spinner()->callback(Middle::widget_cb, pane);
    // The wrapper is itself a group that opens on construction. Without end() the widgets made
    // next would become its children.
    s->end();
    return s;
}

Fl_Round_Button* radio(int x, int y, int w, const char* label, const char* tip, void* pane) {
    auto* b = new Fl_Round_Button(x, y, w, 25, label);
    // A click on a radio button clears the other radio buttons of the same parent group, so each
    // independent choice on the page needs a group of its own.
    b->type(FL_RADIO_BUTTON);
    b->tooltip(tip);
    b->callback(Middle::widget_cb, pane);
    return b;
}

Fl_Button* button(int x, int y, int w, const char* label, const char* tip, void* pane) {
    auto* b = new FittedButton(x, y, w, 25, label);
    if (tip) b->tooltip(tip);
    b->callback(Middle::widget_cb, pane);
    return b;
}

// The test rows of a block: "Test loc. #" with its range, and "Run for all particles".
void testRows(int x, int y, Fl_Round_Button*& test, KorvexSpinner*& first, KorvexSpinner*& last,
              Fl_Round_Button*& all, double lastMin, const char* testTip, const char* allTip, void* pane) {
    // This group keeps the choice between test and all particles apart from other radio buttons
    // nearby. The centring block depends on it, because its four options are radio buttons as
    // well.
    auto* group = new Fl_Group(x, y, 270, 50);
    test = radio(x + 5, y, 100, "Test loc. #", testTip, pane);
    test->value(1);
    first = rangeSpinner(x + 105, y, 1, 1, testTip, pane);
    auto* to = new Fl_Box(x + 175, y, 20, 25, "to");
    to->box(FL_NO_BOX);
    // The range starts as 1 to 2. `lastMin` is the lowest end the user can choose: 1 for the
    // filter blocks, 2 for centring, so that a centring test starting at 1 covers at least two
    // images.
    last = rangeSpinner(x + 195, y, 2, lastMin, testTip, pane);
    all = radio(x + 5, y + 25, 200, "Run for all particles", allTip, pane);
    group->end();
}

// Places three buttons of equal width side by side. For w = 280, `third` is 90, so they start at x
// + 5, x + 95 and x + 185 and are 85 wide, which leaves gaps of 5. What the integer division drops
// stays as space on the right.
void blockButtons(int x, int y, int w, Fl_Button*& automatic, Fl_Button*& dflt, Fl_Button*& run, const char* autoTip,
                  const char* defaultTip, const char* runTip, void* pane) {
    const int third = (w - 10) / 3;
    automatic = button(x + 5, y, third - 5, "Automatic", autoTip, pane);
    dflt = button(x + 5 + third, y, third - 5, "Default", defaultTip, pane);
    run = button(x + 5 + 2 * third, y, third - 5, "Run", runTip, pane);
}

// These texts are shared by several widgets. They have static storage, as the tooltip keeps the
// pointer for as long as the widget lives.
const char* const kInputTip =
    "The input file is expected to contain the images which are to be prepared (pretreated or NAS filtered). "
    "Usually these are the images containing the best picked images.";
const char* const kRadiusTip =
    "The radius of the mask should keep every part of the particles inside it. It can be set by dragging the red "
    "circle in the input display, and be given as a fraction of the inner radius of the image or in pixels.";
const char* const kDropOffTip =
    "A value above 0 gives a soft mask whose edge is a Gaussian of this half width, as a fraction of the inner "
    "radius or in pixels.";
const char* const kFilterTip =
    "The cut-offs of a Gaussian high-pass (LF cut) and low-pass (HF cut) filter, and the part of the low "
    "frequencies that remains (Rem. LF) so that it can be restored later.";

}  // namespace

namespace {

// Returns the owning pointer by reference, so that the middle pane's constructor can replace the
// state and prepareParticleImagesState can create it on demand. Replacing it destroys the earlier
// state, and references to that one must not be used afterwards.
std::unique_ptr<ParticlesState>& stateSlot() {
    static std::unique_ptr<ParticlesState> state;
    return state;
}

}  // namespace

ParticlesState& prepareParticleImagesState() {
    // Covers a call that comes before the middle pane exists. Once that pane is constructed it
    // puts a new state in place, and changes made to this one are lost.
    if (!stateSlot()) stateSlot() = std::make_unique<ParticlesState>(pageView(), soventraDefaults());
    return *stateSlot();
}

void PageView::alert(const std::string& m) { dialogs().alert(m); }

// ================================ the left pane ================================

Left::KorvexPrepareParticleImagesLeft(int X, int Y, int W, int H, const char* label) : Fl_Group(X, Y, W, H, label) {
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    // A box without size that is never seen. It serves as the target of the input field's
    // notification, and its callback, specialFunction_cb, takes up the file.
    notification = new Fl_Box(X, Y, 0, 0);
    notification->hide();
    notification->callback(specialFunction_cb, this);
    title(X + 10, Y + 10, 400, "Input file with particles", kInputTip);
    input = new KorvexInpFile(X + 10, Y + 35, 400, true, false, false);
    input->notifyWidget = notification;
    input->input->tooltip("Give the name of the input file which is expected to contain the images which are to be "
                          "prepared (pretreated or NAS filtered). Usually these are the images containing the best "
                          "picked images.");
    inputFileButton = new FittedButton(X + 420, Y + 35, 110, 25, "Browse file");
    inputFileButton->box(FL_UP_BOX);
    inputFileButton->tooltip("Browse for the input file which is expected contain the images which are to be "
                             "prepared (pretreated or NAS filtered).");
    inputFileButton->callback(inputFileButton_cb, this);
    // the heading and the output rows' labels above their fields keep a line of the largest font
    // apart in a small window too
    title(X + 10, Y + 100, 400, "Output files");
    finalOutput = new KorvexOutFile(X + 10, Y + 155, 400, 25, "Final prepared particles");
    finalOutput->align(FL_ALIGN_TOP_LEFT);
    finalOutput->tooltip("This output file will contain the final prepared particles.\n\nNote that the name of this "
                         "file is created automatically.");
    centredOutput = new KorvexOutFile(X + 10, Y + 210, 400, 25, "Centred particles");
    centredOutput->align(FL_ALIGN_TOP_LEFT);
    centredOutput->tooltip("This output file will contain the centred particle images.\n\nNote that the name of this "
                           "file is created automatically.");
    // Hidden until prepareParticleImagesUpdateOutputFileNames finds "Centre particles" on.
    centredOutput->hide();
    // The parallel choice has its own group so that its two radio buttons exclude only each other.
    auto* parallel = new Fl_Group(X + 10, Y + 250, 400, 80);
    title(X + 10, Y + 250, 400, "Run in parallel mode",
          "Please specify if the calculations should run in parallel mode using the MPI facilities or in single "
          "processor mode.");
    mpiParallelisation = new Fl_Round_Button(X + 10, Y + 275, 60, 25, "Yes");
    mpiParallelisation->type(FL_RADIO_BUTTON);
    mpiParallelisation->tooltip("Calculate in MPI parallel mode.");
    mpiParallelisation->callback(parallelRadioButton_cb, this);
    parallelNo = new Fl_Round_Button(X + 80, Y + 275, 60, 25, "No");
    parallelNo->type(FL_RADIO_BUTTON);
    parallelNo->value(1);
    parallelNo->tooltip("Run in single processor mode.");
    parallelNo->callback(parallelRadioButton_cb, this);
    mpiNodes = new KorvexSpinner(X + 10, Y + 300, 220, 25, "Number of nodes:", 70);
    mpiNodes->spinner()->type(FL_INT_INPUT);
    mpiNodes->spinner()->step(1);
    mpiNodes->spinner()->minimum(2);
    mpiNodes->spinner()->maximum(100);
    mpiNodes->spinner()->value(10);
    mpiNodes->spinner()->tooltip("Please specify the number of processors to be used.\nNote that one process is only "
                                 "doing input/output. So if two nodes are available give a 3.");
    // Matches the initial "No" above; parallelRadioButton_cb later passes the choice to the state,
    // and the push sets the spinner from it.
    mpiNodes->deactivate();
    parallel->end();
    end();
}

Left::~KorvexPrepareParticleImagesLeft() {
    // The comparison protects a newer pane: if another one has been made in the meantime, the
    // pointer already belongs to that one and must stay.
    if (prepareParticleImagesLeftBox == this) prepareParticleImagesLeftBox = nullptr;
}

// When the page comes up, the input field is settled first and the event is then handed to the
// children. A requested reset empties the field, a name still in it is set again, and an empty
// field takes the last picked particles if firstExistingPair finds that file. The reset has to
// come first, as an emptied field is what opens the way to the picked file.
int Left::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) {
        if (takeInputReset(ParticlesState::kPage)) input->text("");
        if (!input->text().empty()) {
            input->text(input->text());
        } else if (const std::string picked = firstExistingPair({"0294_LAST_PARTICLES_PICKED"}); !picked.empty()) {
            input->text(picked);
        }
        Fl_Group::handle(event);
        return 1;
    }
    return Fl_Group::handle(event);
}

// Takes up a new input name. The header values go to the state before the circle's centre is
// computed, and the push comes before the gallery is shown because drawing the circle reads the
// widgets.
void Left::specialFunction_cb(Fl_Widget*, void*) {
    if (!panes()) return;
    ParticlesState& s = prepareParticleImagesState();
    pull(s);
    s.inputRead(inputInfoOf(prepareParticleImagesLeftBox->input));
    s.setCircleCentre();
    push(s);
    // For a missing file, an empty name or an empty project prefix nothing is shown, and the
    // output names and result tabs are left as they were.
    if (prepareParticleImagesShowInputFile()) prepareParticleImagesUpdateOutputFileNames();
}

void Left::inputFileButton_cb(Fl_Widget*, void* pane) {
    auto* left = static_cast<Left*>(pane);
    KorvexFileBrowser browser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, true, "");
    // The result is read directly after the browser is constructed. A count below 1 or an empty
    // name means nothing was chosen, and the current input stays.
    if (browser.count < 1 || browser.name.empty()) return;
    left->input->text(browser.name);
}

void Left::parallelRadioButton_cb(Fl_Widget* w, void* pane) {
    auto* left = static_cast<Left*>(pane);
    ParticlesState& s = prepareParticleImagesState();
    pull(s);
    // Both buttons share this callback, so the comparison gives true for "Yes" and false for "No".
    // The state then decides what becomes of the node count.
    s.parallelChanged(w == left->mpiParallelisation);
    push(s);
}

// ================================ the middle pane ================================

Middle::KorvexPrepareParticleImagesMiddle(int X, int Y, int W, int H, const char* label) : Fl_Group(X, Y, W, H, label) {
    // The page's state starts with the pane, from the defaults read at start-up.
    stateSlot() = std::make_unique<ParticlesState>(pageView(), soventraDefaults());
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    // These three widgets take up no space and are not shown. They exist as widgets because the
    // gallery is given pointers to them for the circle's centre and its centred flag; hiddenButton
    // starts switched on.
    hiddenButton = new Fl_Check_Button(X, Y, 0, 0);
    hiddenButton->value(1);
    hiddenButton->hide();
    hiddenCentreX = new Fl_Value_Input(X, Y, 0, 0);
    hiddenCentreX->hide();
    hiddenCentreY = new Fl_Value_Input(X, Y, 0, 0);
    hiddenCentreY->hide();
    const char* const pretreatTip =
        "Pretreatment means that the particle images are band-pass filtered, masked and that the densities are "
        "normalised.";
    const char* const nasTip =
        "The input images are filtered by normalising the radial power/amplitude spectrum (with an additional "
        "band-pass filter imposed).";
    // A separate group for the two mode buttons, so that choosing a mode does not clear the test
    // or centring choices.
    auto* modes = new Fl_Group(X + 5, Y + 5, W - 10, 80);
    title(X + 10, Y + 5, W - 20, "Mode of preparation",
          "Pretreat images: the particle images are band-pass filtered, masked and their densities normalised.\n"
          "NAS: the images are filtered by normalising the radial power/amplitude spectrum (with an additional "
          "band-pass filter imposed).");
    pretreatButton = radio(X + 10, Y + 30, W - 20, "Pretreat images", pretreatTip, this);
    pretreatButton->value(1);
    nasButton = radio(X + 10, Y + 55, W - 20, "Normalise amplitude spectra (NAS)", nasTip, this);
    modes->end();

    // NAS block.
    const int bx = X + 5, bw = W - 10, by = Y + 105;
    nasGroup = new Fl_Group(bx, by, bw, 270);
    title(bx + 5, by, bw - 10, "Mask", "A circular mask will be imposed onto the particle images before theNAS filter "
                                     "is imposed.");
    nasRadiusBox = numberRow(bx + 5, by + 25, "Radius", kLargestFloat, kRadiusTip, this);
    nasDropOffBox = numberRow(bx + 5, by + 50, "Drop off", kLargestFloat, kDropOffTip, this);
    title(bx + 5, by + 75, bw - 10, "NAS Filter",
          "The input images are filtered by normalising the radial power/amplitude spectrum (with an additional "
          "band-pass filter imposed)");
    nasLFCutOffBox = numberRow(bx + 5, by + 100, "LF cut", 1, kFilterTip, this);
    nasRemLFBox = numberRow(bx + 5, by + 125, "Rem. LF", 1, kFilterTip, this);
    nasHFCutOffBox = numberRow(bx + 5, by + 150, "HF cut", 1, kFilterTip, this);
    testRows(bx, by + 180, nasTestButton1, nasTestBox1, nasTestBox2, nasTestButton2, 1,
             "If you are not sure which NAS parameters will work for your particles it is a good idea to test the NAS "
             "filter for a number of particles only.",
             "If you are sure about the NAS parameters you can NAS filter all particles now.", this);
    blockButtons(bx, by + 235, bw, nasAutomatic, nasDefault, nasRunButton,
                 "All values will be reset to the values in automatic mode.",
                 "All values will be reset to the default values which are your values used in the previous Run.",
                 "Run NAS filtering. Only this filter is calculated.", this);
    nasGroup->end();
    // Both mode blocks start at the same place, so only one may be visible. Pretreatment is the
    // mode set above, hence NAS is hidden.
    nasGroup->hide();

    // Pretreatment block.
    pretreatGroup = new Fl_Group(bx, by, bw, 360);
    title(bx + 5, by, bw - 10, "Pretreat images", pretreatTip);
    const char* const bandTip =
        "The particle images will be band-pass filtered. Thisfilter will reduce the influence of unimportant or "
        "disturbing spatial frequencies.";
    pretreatBandPassFilterButton = new Fl_Check_Button(bx + 5, by + 25, bw - 10, 25, "Band-pass Filter");
    pretreatBandPassFilterButton->tooltip(bandTip);
    pretreatBandPassFilterButton->callback(widget_cb, this);
    bandPassGroup = new Fl_Group(bx, by + 50, bw, 75);
    pretreatLFCutOffBox = numberRow(bx + 5, by + 50, "LF cut", 1, kFilterTip, this);
    pretreatRemLFBox = numberRow(bx + 5, by + 75, "Rem. LF", 1, kFilterTip, this);
    pretreatHFCutOffBox = numberRow(bx + 5, by + 100, "HF cut", 1, kFilterTip, this);
    bandPassGroup->end();
    // Inactive at the start; from the first push on, the state's bandPassGroupActive decides. The
    // same holds for sigmaGroup and its flag below.
    bandPassGroup->deactivate();
    const char* const normTip =
        "The particle images will be normalised which means that the image densities are zero-floated (average is "
        "set to zero) and sigma is set to a value which you can specify here.";
    pretreatNormVarianceButton = new Fl_Check_Button(bx + 5, by + 125, bw - 10, 25, "Normalisation");
    pretreatNormVarianceButton->tooltip(normTip);
    pretreatNormVarianceButton->callback(widget_cb, this);
    sigmaGroup = new Fl_Group(bx, by + 150, bw, 25);
    sigmaGroup->tooltip(normTip);
    pretreatSigmaBox = numberRow(bx + 5, by + 150, "Sigma", kLargestFloat, normTip, this);
    sigmaGroup->end();
    sigmaGroup->deactivate();
    title(bx + 5, by + 175, bw - 10, "Mask", "A circular mask will be imposed onto the pretreated/filtered particle images.");
    pretreatRadiusBox = numberRow(bx + 5, by + 200, "Radius", kLargestFloat, kRadiusTip, this);
    pretreatDropOffBox = numberRow(bx + 5, by + 225, "Drop off", kLargestFloat, kDropOffTip, this);
    testRows(bx, by + 255, pretreatTestButton1, pretreatTestBox1, pretreatTestBox2, pretreatTestButton2, 1,
             "If you are not sure which pretreatment parameters will work for your particles it is a good idea to test "
             "the pretreatment for a number of particles only.",
             "If you are sure about the pretreatment parameters you can pretreat all particles now.", this);
    blockButtons(bx, by + 310, bw, pretreatAutomatic, pretreatDefault, pretreatRunButton,
                 "All values will be reset to the values in automatic mode.",
                 "All values will be reset to the default values, which are your values used in the previous Run.",
                 "Run the pretreatment. Only this pretreatment is calculated.", this);
    pretreatGroup->end();

    // Centring block.
    const int cy = by + 360 + 30;
    centreGroup = new Fl_Group(bx, cy, bw, 210);
    centerParticlesButton = new Fl_Check_Button(bx + 5, cy, bw - 10, 25, "Centre particles");
    centerParticlesButton->tooltip("If needed you can centre the particles here. But usually after correction particle "
                                   "picking this option is not needed - and not suggested!");
    centerParticlesButton->callback(widget_cb, this);
    // This group holds the options, the test rows and the three buttons. The centring run button
    // can therefore be pressed only if the group is active and the button's own flag,
    // centerRunActive, is set as well.
    optionsGroup = new Fl_Group(bx, cy + 25, bw, 185);
    auto* options = new Fl_Group(bx, cy + 25, bw, 50);
    const char* const optionLabels[4] = {"Self rotate", "Self", "Total sum", "Mass center"};
    const char* const optionTips[4] = {
        "The input image is rotated over 180 degrees and then translationally aligned to this 180 degrees rotated "
        "version. The centring is then over half the shift required for the full alignment.",
        "The input image is iteratively centered relative to a rotationally symmetrized version of itself so as to "
        "obtain a good centring of relatively globular particles.",
        "The input image is iteratively centred relative to a rotationally symmetrized version of the total sum "
        "created from of all input images.",
        "Straightforward shifting the centre of mass of the input image to the logical centre of the output image "
        "(half+1 in both vertical and horizontal directions)."};
    // Lays the four options out in two columns and two rows: i % 2 gives the column and i / 2 the
    // row, so option 3 is 130 to the right and 25 down. Changing the order of the labels would
    // change which CentringOption a button stands for.
    for (int i = 0; i < 4; ++i)
        centerParticlesOption[i] = radio(bx + 5 + (i % 2) * 130, cy + 25 + (i / 2) * 25, 125, optionLabels[i],
                                         optionTips[i], this);
    centerParticlesOption[0]->value(1);
    options->end();
    testRows(bx, cy + 80, centerParticlesTestButton1, centerParticlesTestBox1, centerParticlesTestBox2,
             centerParticlesTestButton2, 2,
             "If you are not sure which centring option will work for your particles it is a good idea to test "
             "centring for a number of particles only.",
             "If you are sure about the best working centring option you can centre all particles now.", this);
    blockButtons(bx, cy + 135, bw, centreAutomatic, centreDefault, centerParticlesRunButton,
                 "All values will be reset to the values in automatic mode.",
                 "All values will be reset to the default values, which are your values used in the previous Run.",
                 "Run centring of images. Only centring is performed.", this);
    optionsGroup->end();
    centreGroup->end();

    // Two buttons with margins of 5. For W = 300, half is 142, so they cover X + 5 to X + 147 and
    // X + 152 to X + 294.
    const int half = (W - 15) / 2;
    pageAutomatic = button(X + 5, Y + 705, half, "Automatic", nullptr, this);
    pageDefault = button(X + 10 + half, Y + 705, half, "Default", nullptr, this);
    returnButton = new FittedButton(X + 5, Y + 740, W - 10, 30, "Run All");
    returnButton->tooltip("Run all calculations currently activated on this page.");
    returnButton->callback(widget_cb, this);
    end();
    // The pretreatment block shown, the centring block under it.
    pageView().modeChanged();
}

Middle::~KorvexPrepareParticleImagesMiddle() {
    if (prepareParticleImagesMiddleBox == this) prepareParticleImagesMiddleBox = nullptr;
}

// Each time the page is shown, the page's load is bound again with a fresh port. The first show
// also switches the centring run button off; the pull before that keeps the push from overwriting
// the other widget values.
int Middle::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) {
        bindPageLoad(prepareParticleImagesLoad());
        if (firstShow) {
            ParticlesState& s = prepareParticleImagesState();
            pull(s);
            s.centerRunActive = false;
            push(s);
            firstShow = false;
        }
    }
    return Fl_Group::handle(event);
}

// The static object lets a reference be returned, and it is filled anew on each call so that it
// refers to the current panes, state and visibility. An earlier reference sees the new content
// too, as it is the same object.
const PageLoad& prepareParticleImagesLoad() {
    static PageLoad load;
    load = particlesPageLoad(runPort(), shellRunServices());
    return load;
}

// Carries out a press of a run button and returns whether the run code reported success. The state
// is pulled first, since the port only points to it, and pushed afterwards in either case, so that
// what the run changed in it is shown even when it failed.
bool prepareParticleImagesPress(Fl_Widget* w) {
    if (!panes()) return false;
    Middle* m = prepareParticleImagesMiddleBox;
    ParticlesState& s = prepareParticleImagesState();
    pull(s);
    const RunServices services = shellRunServices();
    if (w == m->returnButton) {
        const std::vector<ParticlesButton> steps = particlesRunAllSteps(s);
        // The steps are worked out here only to place the focus; particlesRunAllPress does the
        // running. If "Run All" breaks up into single runs, say pretreat and then centre, the
        // focus goes to the pretreatment's own run button. For one whole run the list is {runAll}
        // and the focus stays where it is.
        if (steps.size() > 1 || steps[0] != ParticlesButton::runAll) widgetOf(m, steps[0])->take_focus();
        const bool ok = particlesRunAllPress(runPort(), services);
        push(s);
        return ok;
    }
    const bool ok = particlesRun(runPort(), buttonOf(m, w), false, true, services);
    push(s);
    return ok;
}

// The one callback for the widgets of the middle pane, which tells them apart by address. Run
// buttons leave early, because the press does its own pull and push. A widget that no branch
// matches, such as a cut-off field, still has its value taken over by the pull.
void Middle::widget_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<Middle*>(pane);
    if (w == m->nasRunButton || w == m->pretreatRunButton || w == m->centerParticlesRunButton || w == m->returnButton) {
        prepareParticleImagesPress(w);
        return;
    }
    ParticlesState& s = prepareParticleImagesState();
    pull(s);
    // The flags passed on are comparisons with the widget: setMode(true) means NAS, the first
    // argument of the test methods is true for the NAS block, the second of testBoxChanged is true
    // for the first box, and the reset methods get true for "Default" and false for "Automatic".
    if (w == m->pretreatButton || w == m->nasButton) s.setMode(w == m->nasButton);
    else if (w == m->pretreatBandPassFilterButton) s.bandPassToggled();
    else if (w == m->pretreatNormVarianceButton) s.normVarianceToggled();
    else if (w == m->centerParticlesButton) s.centerParticlesToggled();
    else if (w == m->centerParticlesTestButton1 || w == m->centerParticlesTestButton2) s.centerTestButtonChanged();
    else if (w == m->centerParticlesTestBox1->spinner()) s.centerTestBox1Changed();
    else if (w == m->centerParticlesTestBox2->spinner()) s.centerTestBox2Changed();
    else if (w == m->nasTestButton1 || w == m->nasTestButton2) s.testButtonChanged(true);
    else if (w == m->pretreatTestButton1 || w == m->pretreatTestButton2) s.testButtonChanged(false);
    else if (w == m->nasTestBox1->spinner() || w == m->nasTestBox2->spinner())
        s.testBoxChanged(true, w == m->nasTestBox1->spinner());
    else if (w == m->pretreatTestBox1->spinner() || w == m->pretreatTestBox2->spinner())
        s.testBoxChanged(false, w == m->pretreatTestBox1->spinner());
    else if (w == m->nasAutomatic || w == m->nasDefault) s.resetNAS(w == m->nasDefault);
    else if (w == m->pretreatAutomatic || w == m->pretreatDefault) s.resetPretreat(w == m->pretreatDefault);
    else if (w == m->centreAutomatic || w == m->centreDefault) s.resetCentre(w == m->centreDefault);
    else if (w == m->pageAutomatic || w == m->pageDefault) s.resetAll(w == m->pageDefault);
    else {
        // Reached by the four centring options and by the plain number fields. For the latter no
        // index matches and the loop changes nothing.
        for (int i = 0; i < 4; ++i)
            if (w == m->centerParticlesOption[i]) s.setCentringOption(static_cast<CentringOption>(i));
    }
    push(s);
    // The circle in the input gallery shows the radius, so a typed radius needs a redraw. It comes
    // after the push because the gallery takes the radius from the field.
    if (w == m->nasRadiusBox || w == m->pretreatRadiusBox) prepareParticleImagesDrawCircle();
}

// ================================ the right pane ================================

Right::KorvexPrepareParticleImagesRight(int X, int Y, int W, int H, const char* label) : Fl_Group(X, Y, W, H, label) {
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    // Parking place for the centred tab. The tabs widget shows a label for each of its children,
    // so the tab is moved in here when centring is off. As the holder is a child of the pane, a
    // parked tab is still deleted along with it.
    holder = new Fl_Group(X, Y, 0, 0);
    holder->end();
    holder->hide();
    tabs = new WrappedTabs(X, Y, W, H);   // a second row rather than labels too small to read
    tabs->box(FL_DOWN_BOX);
    tabs->selection_color(FL_WHITE);
    tabs->callback(displayTabs_cb, this);
    int cx = X, cyy = Y + 25, cw = W, ch = H - 25;
    // Fills the four variables with the area left beside the labels; the three tabs share this
    // rectangle.
    tabs->client_area(cx, cyy, cw, ch);
    // Makes an empty tab. The new group becomes a child of `tabs`, which is still open at this
    // point, and is closed at once so that the next tab does not end up inside it.
    const auto tab = [&](const char* text, const char* tip) {
        auto* g = new Fl_Group(cx, cyy, cw, ch, text);
        g->box(FL_NO_BOX);
        g->tooltip(tip);
        g->end();
        return g;
    };
    inputTab = tab("Input particles", "The input particle images are shown here.");
    preparedTab = tab("Prepared particles", "The prepared particle images are shown here.");
    centredTab = tab("Centred particles", "The centred particle images are shown here.");
    tabs->end();
    end();
}

Right::~KorvexPrepareParticleImagesRight() {
    if (prepareParticleImagesRightBox == this) prepareParticleImagesRightBox = nullptr;
}

// The cast is unchecked, so nothing but a gallery may be stored in a tab's user_data. An empty tab
// gives null.
KorvexGallery* Right::gallery(Fl_Group* tab) { return tab ? static_cast<KorvexGallery*>(tab->user_data()) : nullptr; }

// The first time the page is shown, the values are set as the page's "Default" button would set
// them, with resetAll(true). Later shows keep what the user has entered.
int Right::handle(int event) {
    if (event == FL_SHOW && currentPageShown() && firstShow) {
        firstShow = false;
        ParticlesState& s = prepareParticleImagesState();
        pull(s);
        s.resetAll(true);
        push(s);
    }
    return Fl_Group::handle(event);
}

void Right::displayTabs_cb(Fl_Widget*, void* pane) {
    auto* r = static_cast<Right*>(pane);
    for (Fl_Group* t : {r->inputTab, r->preparedTab, r->centredTab})
        t->labelfont(t == r->tabs->value() ? FL_HELVETICA_BOLD : FL_HELVETICA);
    // Changing a label's font does not repaint by itself.
    r->tabs->redraw();
}

// ================================ the free functions ================================

bool prepareParticleImagesShowInputFile(void*) {
    // Returns true when a gallery was built for an existing file. That does not promise a readable
    // header: the results of buildGallery and of the circle drawing are not looked at.
    if (iPrefix.empty() || !panes()) return false;
    const std::string name = prepareParticleImagesLeftBox->input->text();
    if (name.empty()) return false;
    Right* r = prepareParticleImagesRightBox;
    // Cleared before the check for the file, so that a name without a file does not leave the
    // previous input's images on display.
    clearTab(r->inputTab);
    if (!korvexFileExists(name)) {
        redrawWindow();
        return false;
    }
    buildGallery(r->inputTab, name, ParticlesRange{0, 0, 0}, "Input particles");
    prepareParticleImagesDrawCircle();
    r->tabs->value(r->inputTab);
    redrawWindow();
    return true;
}

// Hands the gallery the widgets that describe the mask circle and reloads the images so that it
// appears. It returns false, drawing nothing, if there is no project prefix, no gallery, no name,
// no file or no usable header.
bool prepareParticleImagesDrawCircle(void*) {
    if (iPrefix.empty() || !panes()) return false;
    Right* r = prepareParticleImagesRightBox;
    KorvexGallery* g = Right::gallery(r->inputTab);
    const std::string name = prepareParticleImagesLeftBox->input->text();
    if (!g || name.empty()) return false;
    // The file may have gone since the gallery was built, and its images are then taken off the
    // tab.
    if (!korvexFileExists(name)) {
        clearTab(r->inputTab);
        redrawWindow();
        return false;
    }
    ParticlesState& s = prepareParticleImagesState();
    const ParticlesInput info = inputInfoOf(prepareParticleImagesLeftBox->input);
    if (!info.usable()) return false;   // no header record: no circle
    s.inputInfo = info;
    s.setCircleCentre();
    Middle* m = prepareParticleImagesMiddleBox;
    // Just the two centre fields are written instead of a full push. Entries in other widgets that
    // have not been pulled yet are thus kept.
    m->hiddenCentreX->value(s.hiddenCentreX);
    m->hiddenCentreY->value(s.hiddenCentreY);
    g->circleMode = true;
    // The gallery is given the widgets themselves and not their numbers, which ties the circle to
    // the fields: as the radius tooltip says, dragging the circle sets the radius. The field of
    // the active mode is chosen, so this must be called again when the mode changes.
    g->circleX = m->hiddenCentreX;
    g->circleY = m->hiddenCentreY;
    g->circleRadius = m->nasButton->value() ? m->nasRadiusBox : m->pretreatRadiusBox;
    g->circleCentred = m->hiddenButton;
    g->rectangleMode = false;
    // Reloads from the location the user is looking at. With the counter at 21 the images from 21
    // on are loaded again; without a visible counter it starts at 1.
    const bool counter = g->locationCounter && g->locationCounter->visible();
    g->loadImages(counter ? static_cast<int>(g->locationCounter->value()) : 1, g);
    return true;
}

// Brings the output side into line with the input and the centring choice. It empties both result
// tabs, so it has to run before a run's galleries are built and not after.
void prepareParticleImagesUpdateOutputFileNames() {
    if (iPrefix.empty() || !panes()) return;
    Left* l = prepareParticleImagesLeftBox;
    Right* r = prepareParticleImagesRightBox;
    if (!korvexFileExists(l->input->text())) {
        clearTab(r->inputTab);
        redrawWindow();
        return;
    }
    // A stored name is taken only if its file exists. Otherwise the field keeps the text it had.
    const std::string prepared = readProjectFile(projectFile, kParticlesPreparedKey);
    if (korvexFileExists(prepared)) l->finalOutput->text(prepared);
    const std::string centred = readProjectFile(projectFile, kParticlesCentredKey);
    if (korvexFileExists(centred)) l->centredOutput->text(centred);
    clearTab(r->preparedTab);
    clearTab(r->centredTab);
    if (prepareParticleImagesMiddleBox->centerParticlesButton->value()) {
        // add() takes the tab out of its former parent, so it belongs to one group at a time. The
        // test avoids adding a tab that is already in place.
        if (r->centredTab->parent() != r->tabs) r->tabs->add(r->centredTab);
        // While parked, the tab does not follow the size of the tabs widget, so it takes over the
        // rectangle of its neighbour when it comes back.
        r->centredTab->resize(r->preparedTab->x(), r->preparedTab->y(), r->preparedTab->w(), r->preparedTab->h());
        l->centredOutput->show();
    } else {
        if (r->centredTab->parent() != r->holder) r->holder->add(r->centredTab);
        l->centredOutput->hide();
    }
    // The result tabs are empty now and the centred one may have been taken out, so the input tab
    // is selected.
    r->tabs->value(r->inputTab);
    redrawWindow();
}

// The global is assigned only after the constructor has returned, so code that runs during
// construction still finds the previous value. The returned widget belongs to the FLTK group it is
// placed in.
Fl_Group* makePrepareParticleImagesLeft(int x, int y, int w, int h) {
    prepareParticleImagesLeftBox = new KorvexPrepareParticleImagesLeft(x, y, w, h);
    return prepareParticleImagesLeftBox;
}
// Making this pane also starts a new ParticlesState from the defaults, so values held in an
// earlier state do not carry over.
Fl_Group* makePrepareParticleImagesMiddle(int x, int y, int w, int h) {
    prepareParticleImagesMiddleBox = new KorvexPrepareParticleImagesMiddle(x, y, w, h);
    return prepareParticleImagesMiddleBox;
}
Fl_Group* makePrepareParticleImagesRight(int x, int y, int w, int h) {
    prepareParticleImagesRightBox = new KorvexPrepareParticleImagesRight(x, y, w, h);
    return prepareParticleImagesRightBox;
}
