/*
 * Builds the pane with the result tabs above and the extraction and polishing groups below, and
 * ties its widgets to the project file. The pane starts no program itself: its buttons call the
 * functions the page put into `style`, and `column` supplies the page number, keys and messages.
 * Results enter the tabs through displayIn and galleryIn, which replace what a tab held. With
 * style.holdBack, tabs not in use wait in the hidden `holder`, and a tab's parent tells which side
 * it is on. Storing and loading share the key blocks 100 and 200 of the page.
 */
#include "pages/extraction/result_pane.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>

#include <algorithm>
#include <limits>

#include "pages/common/header_store.h"
#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/tolvane_struct.h"
#include "pages/extraction/extraction_state.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "shell/wrapped_tabs.h"
#include "viewers/display.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

namespace {

using R = KorvexPickParticlesRight;

void redrawMain() {
    if (iWindow != nullptr) iWindow->redraw();
}

// A null widget is passed over.
void setActive(Fl_Widget* w, bool on) {
    if (w == nullptr) return;
    if (on) w->activate();
    else w->deactivate();
}

void alert(const std::string& text) { dialogs().alert(text); }

// The counterpart of spinnerOf: presetPolishing reads both spinners into plain values, has them
// changed there and puts them back with this.
void setSpinner(Fl_Spinner* s, const PickSpinner& v) {
    s->range(v.minimum, v.maximum);
    s->value(v.value);
}

PickSpinner spinnerOf(const Fl_Spinner* s) { return {s->minimum(), s->maximum(), s->value()}; }

}  // namespace

KorvexPickParticlesRight::KorvexPickParticlesRight(int X, int Y, int W, int H, const char* text, const PickingColumn& c,
                                                   const PickingPaneStyle& st)
    : Fl_Group(X, Y, W, H, text), column(c), style(st) {
    // The tabs take two thirds of the height and the two groups the rest. For W = 800 and H = 600,
    // tabsH is 400, the groups start at Y + 405 and are 395 wide and 195 high, and the right one
    // starts at X + 405, so they end flush with the pane and leave a gap of 10 between them.
    const int tabsH = H * 2 / 3;
    if (style.holdBack) {
        // The group is ended at once, so the widgets made next become children of the pane and not
        // of the holder. It is still a child of the pane itself, so tabs parked in it are
        // destroyed with the pane.
        holder = new Fl_Group(X, Y, W, tabsH);
        holder->end();
        holder->hide();
    }
    tabs = new WrappedTabs(X, Y, W, tabsH);   // more rows rather than labels too small to read
    tabs->box(FL_DOWN_BOX);
    tabs->selection_color(FL_WHITE);
    tabs->callback(displayTabs_cb, this);
    {
        int x = 0, y = 0, w = 0, h = 0;
        tabs->client_area(x, y, w, h);
        for (const std::string& t : style.viewTabs) {
            viewTabs.push_back(new Fl_Group(x, y, w, h));
            viewTabs.back()->copy_label(t.c_str());
            viewTabs.back()->end();
        }
        extractedParticlesTab = new Fl_Group(x, y, w, h, "Extracted particles");
        extractedParticlesTab->end();
        finalParticlesTab = new Fl_Group(x, y, w, h, "Final particles");
        finalParticlesTab->end();
        extractedParticlesTab->tooltip("The extracted particles are shown here.");
        finalParticlesTab->tooltip("The final particles are shown here.");
        // These are second names for the first two view tabs, null when the style lists fewer, so
        // code using them has to allow for null.
        inputMicrographTab = viewTabs.empty() ? nullptr : viewTabs[0];
        modulationImageTab = viewTabs.size() > 1 ? viewTabs[1] : nullptr;
        if (inputMicrographTab != nullptr) inputMicrographTab->labelfont(FL_BOLD);
    }
    tabs->end();

    const int gy = Y + tabsH + 5, gw = W / 2 - 5, gh = H / 3 - 5;
    // Used by both groups, which keeps their buttons on one line.
    const int buttonY = Y + H - style.buttonsUp;
    extractGroup = new Fl_Group(X, gy, gw, gh);
    extractGroup->box(FL_DOWN_BOX);
    const int ex = X + 10;
    // The texts of the heading and of "Ignore particles which show" have the rows' room above and
    // below them at the large font in the small window too, where a row is a fifth lower.
    paneTitle(ex, gy + 3, gw - 20, 25, "Extract particles", "Extract the found particles. Each particle will be stored in its own location of the output stacked image file.");
    extractParticlesButton_1 = paneRadio(ex, gy + 30, gw - 20, "Use all", extractParticlesRadioButton_cb, this,
                                     "Extract all images as found in 'Find Particles'.");
    extractParticlesButton_2 = paneRadio(ex, gy + 52, gw - 20, "Use 'good' particles only", extractParticlesRadioButton_cb, this,
                                     "Before extracting particles remove same 'bad' images according to the criteria to be "
                                     "specified below.");
    extractParticlesButton_2->setonly();
    // The two radios 22 pixels apart, as the check buttons below: of one height they do not lie
    // over each other.
    for (Fl_Round_Button* b : {extractParticlesButton_1, extractParticlesButton_2}) b->size(b->w(), 22);
    // ifY is the row below the third check, whose height depends on the style. With minMaxHeight
    // 22 it is gy + 172; ignoreGroup is then 132 high and ends at gy + 206, 2 pixels below
    // ignoreIfGroup.
    const int ifY = gy + 149 + style.minMaxHeight + 1;
    ignoreGroup = new Fl_Group(ex + 10, gy + 74, gw - 25, ifY + 34 - (gy + 74));
    paneText(ex + 10, gy + 75, gw - 25, 29, "Ignore particles which show");
    // The checks and the sigma factor start from tolvane's own values.
    const TolvaneStruct& t = tolvaneValues();
    const auto check = [&](int y, int h, const char* text, bool on) {
        auto* b = new Fl_Check_Button(ex + 10, y, gw - 25, h);
        b->copy_label(text);
        b->value(on ? 1 : 0);
        b->callback(extractParticles_cb, this);
        return b;
    };
    extractParticlesOption_1 = check(gy + 105, 22, "too small peak height", tolvaneCheckOn(t.USE_CCC));
    extractParticlesOption_2 = check(gy + 127, 22, "too extreme sigma of densities", tolvaneCheckOn(t.USE_SIGMA_P));
    extractParticlesOption_3 = check(gy + 149, style.minMaxHeight, style.minMaxLabel.c_str(), tolvaneCheckOn(t.USE_DENSMINMAX_P));
    ignoreIfGroup = new Fl_Group(ex + 10, ifY, gw - 25, 32);
    ignoreIfGroup->tooltip(
        "An image will only be defined as a 'good' image if the parameters chosen above are within a certain range.\n\n"
        "This range is the range around the mean (average) of the header values plus/minus 'N'-times sigma.\n\n"
        "Please specify 'N' here. Note that 'N' can be a decimal.");
    paneText(ex + 10, ifY + 3, 60, 25, "Ignore if");
    extractParticlesSigma = new KorvexValueInput(ex + 75, ifY + 3, 30, 25);
    extractParticlesSigma->range(0.0001, std::numeric_limits<double>::max());
    extractParticlesSigma->value(t.SELECT_USE_SIGMA);
    extractParticlesSigma->previousValue(t.SELECT_USE_SIGMA);
    paneText(ex + 110, ifY, gw - 140, 32, "times sigma away\nfrom mean value");
    ignoreIfGroup->end();
    // The factor N matters to the sigma and the min/max checks, not to peak height, so the row is
    // active when one of those two is on. extractParticles_cb applies the same rule after a click.
    setActive(ignoreIfGroup, extractParticlesOption_2->value() || extractParticlesOption_3->value());
    ignoreGroup->end();
    extractParticlesButton = new Fl_Button(X + style.extractLeft, buttonY, 150, 25, "Extract Particles");
    extractParticlesButton->tooltip("Extract the particles which will be stored in the stacked output image file.");
    extractParticlesButton->callback(extractParticlesButton_cb, this);
    extractGroup->end();
    // FLTK leaves the children's own active flags alone here, so when this group is activated
    // again, ignoreGroup and ignoreIfGroup return in the state they were given.
    extractGroup->deactivate();

    const int px = X + W / 2 + 5;
    polishGroup = new Fl_Group(px, gy, gw, gh);
    polishGroup->box(FL_DOWN_BOX);
    paneTitle(px + 10, gy + 5, gw - 20, 25, "Further polishing");
    paneText(px + 10, gy + 30, gw - 20, 40, nullptr)->copy_label(style.polishHint.c_str());
    paneTitle(px + 10, gy + 78, gw - 20, 25, "Remove 'bad' particle images");
    paneText(px + 10, gy + 106, gw - style.spinnerInset - 20, 25, "before location number");
    // The spinners start at 1 and 2 with an upper limit of 100 until presetPolishing sets them for
    // a stack.
    furtherPolishingFirstImages = wholeSpinner(px + gw - style.spinnerInset, gy + 106, 70, 1, 100, 1);
    paneText(px + 10, gy + 136, gw - style.spinnerInset - 20, 25, "after location number");
    furtherPolishingLastImages = wholeSpinner(px + gw - style.spinnerInset, gy + 136, 70, 2, 100, 2);
    useAllButton = new Fl_Button(px + style.useAllLeft, buttonY, style.useAllWidth, 25, "Use all");
    useAllButton->callback(useAllParticlesButton_cb, this);
    removeParticlesButton = new Fl_Button(px + style.useAllLeft + style.useAllWidth + 10, buttonY, 150, 25, "Remove Particles");
    removeParticlesButton->callback(removeParticlesButton_cb, this);
    polishGroup->end();
    polishGroup->deactivate();
    end();
    // The tabs were built inside `tabs` to get their size and are moved only now; adding a widget
    // to another group takes it out of its old one. The first view tab alone stays, and it is
    // selected because the tab selected before may have left.
    if (holder != nullptr) {
        for (std::size_t i = 1; i < viewTabs.size(); ++i) holder->add(viewTabs[i]);
        holder->add(extractedParticlesTab);
        holder->add(finalParticlesTab);
        if (inputMicrographTab != nullptr) tabs->value(inputMicrographTab);
    }
}

// No separate flag is kept: showTab changes a tab's parent, and this reads it. Without holdBack
// each tab stays in `tabs` and counts as shown.
bool KorvexPickParticlesRight::tabShown(const Fl_Group* tab) const {
    return tab != nullptr && tab->parent() == tabs;
}

// Does nothing without a holder or when the tab is already where it should be, so repeated calls
// are harmless.
void KorvexPickParticlesRight::showTab(Fl_Group* tab, bool show, int position) {
    if (tab == nullptr || holder == nullptr || tabShown(tab) == show) return;
    if (show) {
        // The position is clamped: with 3 tabs in the row, 9 inserts at the end and -1 at the
        // front. insert also takes the tab out of the holder.
        tabs->insert(*tab, std::clamp(position, 0, tabs->children()));
        // Hidden so that the new tab does not lie over the selected one; the caller selects it if
        // it is to be seen.
        tab->hide();
        tab->labelfont(FL_HELVETICA);
        boldShownTab(tabs);   // the longer row keeps inside the pane
    } else {
        // Asked before the move, because afterwards the tab is no longer a child of `tabs`. If the
        // selected tab leaves, the first one left takes its place.
        const bool selected = tabs->value() == tab;
        holder->add(tab);
        if (selected && tabs->children() > 0) tabs->value(tabs->child(0));
        boldShownTab(tabs);   // the shorter row takes its labels' size back
    }
    tabs->redraw();
}

KorvexDisplay* KorvexPickParticlesRight::displayIn(Fl_Group* tab, const std::string& name, int first, int last,
                                                  int offset, const char* tip, int shorter) {
    // The old content goes before the file is checked, so a missing file leaves the tab empty
    // rather than showing an earlier result. The caller then gets null.
    emptyTab(tab);
    if (tab == nullptr || !korvexFileExists(name)) return nullptr;
    // tab->end() makes the tab's parent the current group, not the group that was current on
    // entry. Without putting `outer` back, widgets the caller makes next could land in `tabs`.
    Fl_Group* const outer = Fl_Group::current();
    tab->begin();
    int x = 0, y = 0, w = 0, h = 0;
    tabs->client_area(x, y, w, h);
    // `shorter` is taken off the height and leaves a strip free at the bottom of the tab.
    auto* d = new KorvexDisplay(x, y, w, h - shorter, nullptr, cutExtension(name).c_str(), false, 0, 0, 0.0, 0.0, first,
                                last, offset, 1, true);
    d->tooltip(tip);
    tab->end();
    Fl_Group::current(outer);
    return d;
}

// Unlike displayIn this neither tests for the file nor accepts a null tab, so the caller has to
// see to both. The current group is saved and put back for the same reason as there.
KorvexGallery* KorvexPickParticlesRight::galleryIn(Fl_Group* tab, const std::string& name) {
    emptyTab(tab);
    Fl_Group* const outer = Fl_Group::current();
    tab->begin();
    int x = 0, y = 0, w = 0, h = 0;
    tabs->client_area(x, y, w, h);
    auto* g = new KorvexGallery(x, y, w, h, nullptr, cutExtension(name).c_str(), nullptr, 0, 0, nullptr, 0, 0, 0, false,
                                false, false, 0, false, false, false, false, false, false, 4.0);
    tab->end();
    Fl_Group::current(outer);
    return g;
}

void KorvexPickParticlesRight::boxPeaks(KorvexDisplay* d, const std::string& peaks, int location, int box, bool cross,
                                        double radius) {
    // The fields repeat the arguments of the call at the end, so the display holds the same marker
    // settings it was just drawn with. Change a value in both places.
    d->markerFile = peaks;
    d->markerLocation = location;
    d->markerSize = box;
    d->markerColour = 88;
    d->markerSquare = true;
    d->markerRadius = radius;
    d->markerCross = cross;
    d->markerOffset = 0;
    d->showMarkers = true;
    d->KorvexDisplayPltFileMarkers(peaks.c_str(), location, box, 88, true, radius, cross, 0);
}

// The field gets the name only once the file is known to exist, so a failure leaves its old text.
// With a null field this is just the check.
bool KorvexPickParticlesRight::takeAllParticles(KorvexOutFile* field) {
    const std::string all = readProjectFile(projectFile, column.allKey);
    if (!korvexFileExists(all)) {
        alert("The file with the 'all' particles can not be found.\n");
        return false;
    }
    if (field != nullptr) field->text(all);
    return true;
}

bool KorvexPickParticlesRight::presetPolishing(const std::string& goodStack) {
    const StackCount count = stackFollowing(headerFileOf(goodStack));
    // A failed count without an error text returns false with no alert.
    if (!count.ok) {
        if (!count.error.empty()) alert(count.error);
        return false;
    }
    // The presets are worked out on copies, and the widgets change only after the stack was
    // counted.
    PolishingSpinners p{spinnerOf(furtherPolishingFirstImages), spinnerOf(furtherPolishingLastImages)};
    polishingPresets(p, count.following);
    setSpinner(furtherPolishingFirstImages, p.first);
    setSpinner(furtherPolishingLastImages, p.last);
    return true;
}

bool KorvexPickParticlesRight::storePolishing(double first, double last) {
    // The ordinal of the page's "runButtonName" entry is looked up afresh at each store, so the
    // block names the entry as it stands in the file now.
    const int ordinal = indexProjectFile(projectFile, "runButtonName", column.page);
    return storePageKeys(projectFile, polishingPageKeys(column.page, first, last, ordinal));
}

// Checks the good coordinates, writes the final ones and sets the key last, so either failure
// returns with finalPeaksKey as it was. `first` and `last` come as doubles from spinners and lose
// any fraction in the cast.
bool KorvexPickParticlesRight::finalCoordinates(const std::string& finalStack, double first, double last,
                                                std::string& fin) {
    const std::string goodPeaks = readProjectFile(projectFile, column.goodPeaksKey);
    if (goodPeaks.empty() || !plotExists(goodPeaks)) {
        alert(column.goodPeaksMissing);
        return false;
    }
    const std::string error = writeFinalCoordinates(column, goodPeaks, finalStack, static_cast<std::int64_t>(first),
                                                    static_cast<std::int64_t>(last), fin);
    if (!error.empty()) {
        alert(error);
        return false;
    }
    // The key names a final stack whose coordinates are now complete.
    writeProjectFileEntries(projectFile, {{column.finalPeaksKey, finalStack}}, "");
    return true;
}

// Both are steps of the page's Load, which reports the whole load in one banner once its replays
// have shown (or failed to show) the results.
bool KorvexPickParticlesRight::loadExtraction() {
    const bool ok = loadExtractParticlesValuesFromProjectFile();
    // Redrawn after a failure too, since a restore that stops halfway has already changed some
    // widgets.
    redrawMain();
    return ok;
}

bool KorvexPickParticlesRight::loadPolishing() {
    const bool ok = restorePolishingBlock(projectFile, column.page, [this](int which, double v) {
        (which == 1 ? furtherPolishingFirstImages : furtherPolishingLastImages)->value(v);
    });
    redrawMain();
    return ok;
}

KorvexPickParticlesRight::~KorvexPickParticlesRight() {
    // style.global points to a pointer that may name the current pane. It is cleared only while it
    // still names this one, so a newer pane that has taken the place keeps it.
    if (style.global != nullptr && *style.global == this) *style.global = nullptr;
}

int KorvexPickParticlesRight::handle(int event) {
    // Runs the page's firstShow once, on the first show that happens while this page is the
    // current one; earlier shows pass through and leave the flag set.
    if (event == FL_SHOW && WizardChild != 0 && currentPageShown() && WizardChild == column.page && firstShow) {
        // The children get the event first, so they are shown when the page's function runs. The
        // flag is cleared before that call, so a show event raised inside it does not run the
        // function again.
        Fl_Group::handle(event);
        firstShow = false;
        if (style.firstShow) style.firstShow();
        return 1;
    }
    return Fl_Group::handle(event);
}

void KorvexPickParticlesRight::displayTabs_cb(Fl_Widget* tabs, void*) { boldShownTab(static_cast<Fl_Tabs*>(tabs)); }

void KorvexPickParticlesRight::extractParticlesRadioButton_cb(Fl_Widget* button, void* right) {
    auto* r = static_cast<R*>(right);
    // Decided by the widget's address, so loadExtractParticlesValuesFromProjectFile can call this
    // directly with either radio.
    const bool all = button == r->extractParticlesButton_1;
    (all ? r->extractParticlesButton_1 : r->extractParticlesButton_2)->setonly();
    setActive(r->ignoreGroup, !all);
}

void KorvexPickParticlesRight::extractParticles_cb(Fl_Widget* button, void* right) {
    auto* r = static_cast<R*>(right);
    // At least one criterion has to stay on. When the last one is switched off, the user is warned
    // and the clicked button is set again.
    if (!r->extractParticlesOption_1->value() && !r->extractParticlesOption_2->value() &&
        !r->extractParticlesOption_3->value()) {
        alert(kLastCheckWarning);
        if (auto* b = dynamic_cast<Fl_Button*>(button)) b->value(1);
    }
    // Comes after the button may have been set again: switching off sigma as the last criterion
    // turns it back on, and the row stays active.
    setActive(r->ignoreIfGroup, r->extractParticlesOption_2->value() || r->extractParticlesOption_3->value());
}

void KorvexPickParticlesRight::extractParticlesButton_cb(Fl_Widget* button, void* right) {
    auto* r = static_cast<R*>(right);
    if (r != nullptr && r->style.extract) r->style.extract(button);
}

void KorvexPickParticlesRight::removeParticlesButton_cb(Fl_Widget* button, void* right) {
    auto* r = static_cast<R*>(right);
    if (r != nullptr && r->style.remove) r->style.remove(button);
}

void KorvexPickParticlesRight::useAllParticlesButton_cb(Fl_Widget* button, void* right) {
    // Passes its own button on, so the page's `remove` can tell "Use all" from "Remove Particles"
    // by the widget it receives.
    removeParticlesButton_cb(button, right);
}

// Works on a tab filled by galleryIn; an empty tab or one whose first child is not a gallery gives
// false and is left unchanged.
bool KorvexPickParticlesRight::setMarkable(Fl_Group* tab) {
    if (tab == nullptr || tab->children() == 0) return false;
    auto* g = dynamic_cast<KorvexGallery*>(tab->child(0));
    if (g == nullptr) return false;
    g->mark(true);
    tab->user_data(g);
    if (g->clickMessageBox != nullptr) g->clickMessageBox->copy_label("");
    return true;
}

// Takes the widgets' state at this moment. The store below uses it, so what is written is what the
// pane shows.
ExtractionOptions KorvexPickParticlesRight::extractionOptions() const {
    ExtractionOptions o;
    o.useAll = extractParticlesButton_1->value() != 0;
    o.peakHeight = extractParticlesOption_1->value() != 0;
    o.sigma = extractParticlesOption_2->value() != 0;
    o.minMax = extractParticlesOption_3->value() != 0;
    o.sigmaFactor = extractParticlesSigma->value();
    return o;
}

KorvexDisplay* KorvexPickParticlesRight::displayOf(Fl_Group* tab) {
    if (tab == nullptr || tab->children() == 0) return nullptr;
    // Null also when the first child is something else, such as a gallery.
    return dynamic_cast<KorvexDisplay*>(tab->child(0));
}

bool KorvexPickParticlesRight::dumpExtractParticlesValuesToProjectFile(const char*) {
    const int ordinal = indexProjectFile(projectFile, "runButtonName", column.page);
    return storePageKeys(projectFile, extractionPageKeys(column.page, extractionOptions(), ordinal));
}

bool KorvexPickParticlesRight::loadExtractParticlesValuesFromProjectFile() {
    ExtractionRestorePort p;
    // Sets the value alone: FLTK's value() fires no callback, so ignoreGroup does not follow yet.
    p.radioValue = [this](int radio, bool on) { (radio == 1 ? extractParticlesButton_1 : extractParticlesButton_2)->value(on ? 1 : 0); };
    p.radioOnly = [this](int radio) {
        Fl_Round_Button* b = radio == 1 ? extractParticlesButton_1 : extractParticlesButton_2;
        b->setonly();
        // setonly() fires no callback either, so it is called by hand to bring ignoreGroup into
        // line with the restored radio.
        extractParticlesRadioButton_cb(b, this);
    };
    p.check = [this](int check, bool on) {
        Fl_Check_Button* b = check == 1 ? extractParticlesOption_1 : check == 2 ? extractParticlesOption_2 : extractParticlesOption_3;
        b->value(on ? 1 : 0);
        if (b->active()) extractParticles_cb(b, this);
    };
    p.sigma = [this](double v) {
        extractParticlesSigma->value(v);
        // Set together with the value, as in the constructor, so the two agree after a load.
        extractParticlesSigma->previousValue(v);
    };
    return restoreExtractionBlock(projectFile, column.page, p);
}

