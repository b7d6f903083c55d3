/*
 * Builds the three panes of the camera-correction page and joins them to the layout rules, the
 * checks and the runs. The panes reach one another through global pointers, set by the make
 * functions and cleared by the destructors, so shared functions test them first. A change of
 * method or mode goes through the radio callbacks to applyCameraLayout and
 * cameraCorrectionRefreshDisplayTabs. A run button hands a CameraPagePort to the run, through
 * which showCameraPlan or showGainResult fills the fields and tabs. Loading restores the stored
 * values first and then replays the run with loadOnly set.
 */
#include "pages/import/camera_page.h"

#include "command/conversion_window.h"
#include "pages/common/header_store.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/run_cycle.h"
#include "pages/import/camera_checks.h"
#include "pages/import/camera_run.h"
#include "plot/plot_widget.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "shell/wrapped_tabs.h"
#include "viewers/display.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/image_header.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <vector>

// The panes belong to the widget tree. These pointers only refer to them and are null before a
// pane is made and after it is deleted.
KorvexCameraCorrectionLeft* cameraCorrectionLeftBox = nullptr;
KorvexCameraCorrectionMiddle* cameraCorrectionMiddleBox = nullptr;
KorvexCameraCorrectionRight* cameraCorrectionRightBox = nullptr;
// The plot and its two markers live in the micrograph statistics tab. The pointers hold only while
// that plot exists, so whatever deletes the plot has to set all three to null.
KorvexPlot* cameraCorrectionOutlierPlot = nullptr;
Ca_LinePoint* cameraCorrectionOutlierPlot_1 = nullptr;
Ca_LinePoint* cameraCorrectionOutlierPlot_2 = nullptr;

namespace {

constexpr unsigned kMarkerColour = 88;   // red

// The replay of every stored run name but the gain and statistics runs': the camera run button's.
const char* const kCameraRunReplay = "cameraRunButton";

const char* const kCameraCorrectedTooltip =
    "The camera corrected selected micrograph is shown here.\n\nYou can toggle between the two displayed images to "
    "see the differences between the input and the camera corrected micrograph.\n\nUse 'Location' to display another "
    "micrograph.";
const char* const kGainCorrectedTooltip =
    "The gain corrected selected micrograph is shown here.\n\nYou can toggle between the two displayed images to see "
    "the differences between the input and the gain corrected micrograph.\n\nUse 'Location' to display another "
    "micrograph.";
const char* const kSigmaHistogramTooltip =
    "The histogram of sigma values from of the micrographs statistics is shown here.\n\nUsually this histogram has a "
    "Gaussian like shape (if the number of micrographs used is not too small to find the camera statistics.\n\nIf the "
    "shape looks correct you can specify to ignore outlier micrographs while calculating the camera statistics using "
    "the related button. Use the up and down arrows to define a minimum and a maximum value for sigma. The red "
    "vertical lines in the histogram will help you to check the chosen values.";

void redrawMain() {
    if (iWindow) iWindow->redraw();
}

// True only with all three panes in place. They are made one after another, so a callback that
// comes during the building can find some of them missing.
bool panesBuilt() { return cameraCorrectionLeftBox && cameraCorrectionMiddleBox && cameraCorrectionRightBox; }

void showIf(Fl_Widget* w, bool on) {
    if (on) w->show();
    else w->hide();
}

void activeIf(Fl_Widget* w, bool on) {
    if (on) w->activate();
    else w->deactivate();
}

// FLTK keeps the pointers of the label and the tooltip and does not copy the texts, so callers
// pass string literals or other text that outlives the box.
Fl_Box* heading(int x, int y, int w, int h, const char* label, const char* tooltip) {
    auto* b = new Fl_Box(x, y, w, h, label);
    b->box(FL_NO_BOX);
    b->labelfont(FL_HELVETICA_BOLD);
    b->labelsize(FL_NORMAL_SIZE);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    if (tooltip) b->tooltip(tooltip);
    return b;
}

// A radio button as wide as its label, up to `right`, the edge of the pane's groups: at a large
// font a longer label keeps within the pane's frame and is drawn smaller there.
Fl_Round_Button* radio(int x, int y, int h, const char* label, const char* tooltip, bool bold, int right) {
    auto* b = new Fl_Round_Button(x, y, 10, h, label);
    b->type(FL_RADIO_BUTTON);
    b->tooltip(tooltip);
    if (bold) b->labelfont(FL_HELVETICA_BOLD);
    // A width of 0 tells fl_measure not to wrap. The font has to be set first, because the measure
    // uses the current drawing font, and a bold label is wider than a plain one. The 40 pixels
    // added leave room for the round mark.
    int lw = 0, lh = 0;
    fl_font(b->labelfont(), b->labelsize());
    fl_measure(label, lw, lh, 0);
    b->size(std::min(lw + 40, right - x), h);
    return b;
}

// The image pair named by an input field as the checks see it: the header the field read for its
// name, else a new read. A header that cannot be read has its one alert from the reader: the
// field's own read, or this read when `alert` is set (a press, which then stops there).
CameraPairInfo pairInfoOf(const KorvexInpFile* field, bool alert) {
    // The result starts as a pair that does not exist. An empty name or a missing file returns it
    // so; a file whose header cannot be read comes back as unreadable instead, which lets the
    // checks tell the two apart.
    CameraPairInfo info;
    const std::string name = field ? field->text() : std::string();
    // A null field gives an empty name and ends here, so the code below may use the field without
    // a test.
    if (name.empty() || !korvexFileExists(name)) return info;
    const auto fill = [&info](const imFile& f) {
        info.exists = true;
        // The count is kept as the number of images after the first: a stack of 10 images gives 9
        // and a single image gives 0.
        info.ifol = static_cast<long long>(f.imageCount) - 1;
        info.lines = f.height;
        info.pixels = f.width;
    };
    if (const imFile* f = inputFieldHeader(*field); f && f->valid) {
        fill(*f);
        return info;
    }
    // With no alert wanted, a failure the field has already met is taken over as it is. Reading
    // the file again would bring up a second alert for the same header.
    if (!alert && field->headerUnreadable()) {
        info.unreadable = true;
        return info;
    }
    const GetHeader h(name.c_str(), 1);
    if (!h.file.valid) {
        info.unreadable = true;
        return info;
    }
    fill(h.file);
    return info;
}

// Empties a tab: its displays and plots go (the outlier plot and its markers with them).
void clearCameraTab(Fl_Group* tab) {
    if (!tab) return;
    // The pointers go before clear() deletes the children, and only if the plot stands in this
    // very tab; emptying another tab must leave the histogram and its markers usable.
    if (cameraCorrectionOutlierPlot && cameraCorrectionOutlierPlot->parent() == tab) {
        cameraCorrectionOutlierPlot = nullptr;
        cameraCorrectionOutlierPlot_1 = nullptr;
        cameraCorrectionOutlierPlot_2 = nullptr;
    }
    tab->clear();
    tab->redraw();
}

// A display of the pair over the whole tab.
KorvexDisplay* displayIn(Fl_Group* tab, const std::string& name) {
    // A new FLTK widget joins the current group. The tab is made current for the construction, and
    // the earlier group is put back afterwards, because end() would leave the tab's parent current
    // and later widgets would land there.
    Fl_Group* saved = Fl_Group::current();
    tab->begin();
    auto* d = new KorvexDisplay(tab->x(), tab->y(), tab->w(), tab->h(), nullptr, name.c_str(), false, 0, 0, 0, 0, 0, 0,
                                0, 1, true);
    tab->end();
    Fl_Group::current(saved);
    return d;
}

// A histogram plot of the page.
KorvexPlot* plotIn(Fl_Group* tab, int x, int y, int w, int h, const std::string& plt, const char* tooltip) {
    // The current group is saved and put back here as in displayIn, so that the plot becomes a
    // child of the tab and nothing else does.
    Fl_Group* saved = Fl_Group::current();
    tab->begin();
    std::vector<int> noStyles;
    auto* plot = new KorvexPlot(x, y, w, h, nullptr, nullptr, 56, nullptr, plt.c_str(), "%g", "%5.5g", 0.0, 0.0, true,
                                false, 0, {}, noStyles, 0, 0.0, 0.0, 0.0, 0.0, nullptr, false, nullptr, nullptr, nullptr,
                                1, true, false, false, false, 0.0, 0.0, 0.0, 0.0, false, false, 4.0);
    tab->end();
    Fl_Group::current(saved);
    plot->tooltip(tooltip);
    return plot;
}

void selectTab(CameraTab t) {
    KorvexCameraCorrectionRight* r = cameraCorrectionRightBox;
    if (!r) return;
    Fl_Group* tab = r->tab(t);
    // A tab the present mode does not show is parked in hiddenTabs and cannot be selected, so the
    // request is dropped and the selection stays.
    if (tab->parent() != r->displayTabs) return;
    r->displayTabs->value(tab);
    // Setting the value from code does not call the callback of the tabs, so it is called here;
    // otherwise the labels would still mark the tab selected before.
    KorvexCameraCorrectionRight::displayTabs_cb(r->displayTabs, r);
}

// A sigma spinner's text: six significant digits, as the answer halvorn is given, so that the
// field shows the whole value (the step's decimals would make it wider than the field).
void showSpinnerDigits(Fl_Spinner* s) {
    if (s->type() == FL_FLOAT_INPUT) s->format("%g");
}

void setSpinner(Fl_Spinner* s, const SpinnerRange& r, bool decimals) {
    // The type comes first because Fl_Spinner sets a number format of its own with it, which would
    // undo the format chosen in showSpinnerDigits.
    s->type(decimals ? FL_FLOAT_INPUT : FL_INT_INPUT);
    showSpinnerDigits(s);
    s->range(r.minimum, r.maximum);
    s->step(r.step);
    s->value(r.value);
}

// Gathers the live widgets into the plain form that lowerSigmaChanged and upperSigmaChanged work
// on. Inside a spinner's callback the value read here is already the new one.
SigmaSpinners spinnersNow(const KorvexCameraCorrectionMiddle* m) {
    SigmaSpinners s;
    for (auto [range, spinner] : {std::pair{&s.lower, m->findCameraStatisticsMinSigma},
                                  std::pair{&s.upper, m->findCameraStatisticsMaxSigma}}) {
        range->minimum = spinner->minimum();
        range->maximum = spinner->maximum();
        range->value = spinner->value();
        range->step = spinner->step();
    }
    // One spinner is enough to ask, since setSpinner is given the same `decimals` for both.
    s.decimals = m->findCameraStatisticsMinSigma->type() == FL_FLOAT_INPUT;
    return s;
}

// Needs an existing plot. A null `old` is allowed, as deleting null does nothing, so the same call
// serves for the first marker and for a moved one.
Ca_LinePoint* replaceMarker(Ca_LinePoint* old, double x) {
    delete old;
    return cameraCorrectionOutlierPlot->addXMarker(cameraCorrectionOutlierPlot, x, kMarkerColour);
}

// The sigma histogram in its tab, its window on the spinners and the window's red markers.
void showSigmaHistogram(const std::string& plt) {
    KorvexCameraCorrectionRight* r = cameraCorrectionRightBox;
    KorvexCameraCorrectionMiddle* m = cameraCorrectionMiddleBox;
    // This also sets the marker pointers to null, which is why the markers below are made with a
    // null `old`: the earlier ones belonged to the plot that has just gone.
    clearCameraTab(r->micrographStatisticsTab);
    const Fl_Group* area = r->micrographStatisticsTab;
    // The plot takes the middle 80 percent of the tab. A tab 500 wide gives a margin of 50 on the
    // left and a plot 400 wide.
    const int x = area->x() + static_cast<int>(0.1 * area->w()), y = area->y() + static_cast<int>(0.1 * area->h());
    const int w = static_cast<int>(0.8 * area->w()), h = static_cast<int>(0.8 * area->h());
    cameraCorrectionOutlierPlot = plotIn(r->micrographStatisticsTab, x, y, w, h, plt, kSigmaHistogramTooltip);
    std::string why;
    // Without a window the plot is still shown, but the spinners keep their ranges and values and
    // no marker is drawn. Otherwise the spinners are set first and the markers placed at the same
    // two values.
    if (const std::optional<SigmaSpinners> s = sigmaWindowOfPltFile(plt, why)) {
        setSpinner(m->findCameraStatisticsMinSigma, s->lower, s->decimals);
        setSpinner(m->findCameraStatisticsMaxSigma, s->upper, s->decimals);
        cameraCorrectionOutlierPlot_1 = replaceMarker(nullptr, s->lower.value);
        cameraCorrectionOutlierPlot_2 = replaceMarker(nullptr, s->upper.value);
    }
}

// The displays of a run: made, coupled, and whether every one could read its image.
bool coupled(const std::vector<KorvexDisplay*>& displays) {
    // The displays are coupled even if one of them has no header; the result then tells the caller
    // that the run's images are not all there. An empty list counts as good.
    coupleDisplays(displays, true);
    return std::all_of(displays.begin(), displays.end(), [](const KorvexDisplay* d) { return d->headerRead; });
}

// Carries out a plan from top to bottom. The histogram, the tab choice and the output names come
// before the test of plan.ok, so a run that failed part of the way still shows what it has
// produced. The result is false for missing panes, a plan that is not ok or a display without a
// header.
bool showCameraPlan(const CameraDisplayPlan& plan, CameraDisplayWidget) {
    KorvexCameraCorrectionLeft* l = cameraCorrectionLeftBox;
    KorvexCameraCorrectionRight* r = cameraCorrectionRightBox;
    if (!panesBuilt()) return false;
    redrawMain();
    if (!plan.sigmaHistogram.empty()) showSigmaHistogram(plan.sigmaHistogram);
    if (plan.selectMicrographStatistics) selectTab(CameraTab::micrographStatistics);
    if (plan.averageSet) l->outputCameraAverage->text(plan.average);
    if (plan.sigmaSet) l->outputCameraSigma->text(plan.sigma);
    if (plan.cameraHistograms) {
        Fl_Group* tab = r->cameraStatisticsTab;
        clearCameraTab(tab);
        // The tab is split into an upper and a lower half, with the average above the sigma. In a
        // tab 600 high each half has 300, each plot is 270 high, and the plots start 15 and 315
        // below the top.
        const int half = tab->h() / 2;
        const int x = tab->x() + static_cast<int>(0.1 * tab->w()), w = static_cast<int>(0.8 * tab->w());
        const int h = static_cast<int>(0.9 * half);
        plotIn(tab, x, tab->y() + static_cast<int>(0.05 * half), w, h, plan.average + ".plt",
               "The density values histogram of the camera statistics average image is shown here.\n\nThe histogram "
               "usually has a Gaussian like shape. In case of camera errors (blind or dark pixels, for example) these "
               "can easily be seen as vertical lines.");
        plotIn(tab, x, tab->y() + half + static_cast<int>(0.05 * half), w, h, plan.sigma + ".plt",
               "The density values histogram of the camera statistics sigma image is shown here.\n\nThe histogram "
               "usually has a Gaussian like shape. In case of camera errors (blind or dark pixels, for example) these "
               "can easily be seen as vertical lines.");
        selectTab(CameraTab::cameraStatistics);
    }
    if (plan.correctedSet) l->outputCameraCorrected->text(plan.corrected);
    // The alert is optional: a plan can fail without a text, and then only the false result
    // reports it.
    if (!plan.ok) {
        if (!plan.alert.empty()) dialogs().alert(plan.alert);
        return false;
    }
    // A plan without images, such as one that only brings a histogram, is complete here and counts
    // as good.
    if (!plan.images) return true;
    std::vector<KorvexDisplay*> displays;
    clearCameraTab(r->inputMicrographsTab);
    const std::string input = l->inputMicrograph->text();
    // The input is shown only if its file exists, and a missing one does not make the result
    // false. The average and sigma displays are made without such a test, so their headers decide
    // the result.
    if (korvexFileExists(input)) displays.push_back(displayIn(r->inputMicrographsTab, input));
    clearCameraTab(r->averageTab);
    displays.push_back(displayIn(r->averageTab, plan.average));
    clearCameraTab(r->sigmaTab);
    displays.push_back(displayIn(r->sigmaTab, plan.sigma));
    if (plan.correctedDisplay) {
        clearCameraTab(r->cameraCorrectedTab);
        KorvexDisplay* d = displayIn(r->cameraCorrectedTab, plan.corrected);
        // A display can be without a picking view, so the pointer is tested before the tooltip is
        // set.
        if (d->pickingView) d->pickingView->tooltip(kCameraCorrectedTooltip);
        displays.push_back(d);
    }
    // Selected after the displays are made, so that the tab chosen by the plan replaces the camera
    // statistics tab that the histograms selected above.
    selectTab(plan.selected);
    redrawMain();
    return coupled(displays);
}

// The gain counterpart of showCameraPlan: it takes the name of the corrected file, fills the
// input, corrected and gain tabs and couples their displays. The gain reference and the input are
// read from the left pane's fields, so these must still hold the names the run used.
bool showGainResult(const std::string& corrected) {
    KorvexCameraCorrectionLeft* l = cameraCorrectionLeftBox;
    KorvexCameraCorrectionRight* r = cameraCorrectionRightBox;
    if (!panesBuilt()) return false;
    selectTab(CameraTab::gainCorrected);
    l->outputGainCorrected->text(corrected);
    std::vector<KorvexDisplay*> displays;
    clearCameraTab(r->inputMicrographsTab);
    const std::string input = l->inputMicrograph->text();
    if (korvexFileExists(input)) displays.push_back(displayIn(r->inputMicrographsTab, input));
    clearCameraTab(r->gainCorrectedTab);
    KorvexDisplay* d = displayIn(r->gainCorrectedTab, corrected);
    if (d->pickingView) d->pickingView->tooltip(kGainCorrectedTooltip);
    displays.push_back(d);
    clearCameraTab(r->gainTab);
    displays.push_back(displayIn(r->gainTab, l->inputGainReference->text()));
    selectTab(CameraTab::gainCorrected);
    redrawMain();
    return coupled(displays);
}

// Bundles what a run may do to the page as functions, so that the run code needs no widgets. The
// lambdas capture nothing and look up the global panes when they are called; a pane that has gone
// by then is noticed rather than used.
CameraPagePort pagePort(Fl_Widget* widget) {
    CameraPagePort port;
    port.state = cameraPageState;
    port.clear = [](bool gain) {
        // The slot number is tested against both ends before it is used as an index. The output
        // text is cleared even if the panes are missing; only the rest needs them.
        if (WizardChild >= 0 && WizardChild < kSlotCount && outputDisplay[WizardChild]) outputDisplay[WizardChild]->clear();
        if (!panesBuilt()) return;
        KorvexCameraCorrectionLeft* l = cameraCorrectionLeftBox;
        KorvexCameraCorrectionRight* r = cameraCorrectionRightBox;
        // Only the results of the method about to run go. A gain run leaves the camera statistics
        // and the camera corrected images in place, and a camera run leaves the gain results.
        if (gain) {
            l->outputGainCorrected->text("");
            clearCameraTab(r->gainCorrectedTab);
        } else {
            l->outputCameraCorrected->text("");
            clearCameraTab(r->cameraStatisticsTab);
            clearCameraTab(r->cameraCorrectedTab);
        }
        redrawMain();
    };
    port.show = showCameraPlan;
    port.showGain = showGainResult;
    port.stored = [] {
        if (loadButton) loadButton->activate();
    };
    port.button = buttonPort(widget);
    return port;
}

// A process number other than 0 in the current slot means that the page's program is at work.
// Without a valid slot nothing counts as running.
bool programRunning() { return WizardChild >= 0 && WizardChild < kSlotCount && childPID[WizardChild] != 0; }

// Lays the panes out for the method and mode as they stand.
void applyCameraLayout() {
    // Works without the right pane, whose tabs have their own refresh. Callers that change the
    // method or mode call cameraCorrectionRefreshDisplayTabs as well, otherwise the tabs would
    // still be those of the old mode.
    KorvexCameraCorrectionLeft* l = cameraCorrectionLeftBox;
    KorvexCameraCorrectionMiddle* m = cameraCorrectionMiddleBox;
    if (!l || !m) return;
    const CameraMethod method = m->method();
    const CameraLayout layout = cameraLayout(method, m->Mode());
    // Several groups share one place in the pane: the input average, the output average and the
    // gain reference all start 90 below its top. Both lists have to be applied, or two groups
    // would lie on top of each other.
    for (CameraFileGroup g : layout.hiddenGroups) l->group(g)->hide();
    for (CameraFileGroup g : layout.shownGroups) l->group(g)->show();
    activeIf(m->modeGroup, layout.modeGroupActive);
    showIf(m->micrographStatisticsGroup, layout.micrographStatisticsShown);
    showIf(m->findCameraStatisticsGroup, layout.findStatisticsShown);
    showIf(m->gainCorrectionRunButton, layout.gainRunButtonShown);
    showIf(m->cameraCorrectionRunButton, layout.runButtonShown);
    // From now on resize() may place the run button by the mode.
    m->laidOut = true;
    if (method == CameraMethod::normalisation) {
        // The layout gives this group as inactive in every mode, so each new layout switches it
        // off. A good statistics press or a good replay switches it on again.
        activeIf(m->findCameraStatisticsGroup, layout.findStatisticsActive);
        // The layout is a local value whose strings end with this function, so the button needs
        // its own copies; plain label() and tooltip() would keep pointers to freed text.
        m->cameraCorrectionRunButton->copy_label(layout.runButtonLabel.c_str());
        m->cameraCorrectionRunButton->copy_tooltip(layout.runButtonTooltip.c_str());
        activeIf(m->cameraCorrectionRunButton, layout.runButtonActive);
        m->placeRunButton();
    }
    l->redraw();
    m->redraw();
}

}  // namespace

// ================================ the left pane ================================

KorvexCameraCorrectionLeft::KorvexCameraCorrectionLeft(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    // Child positions in FLTK count from the window and not from the parent, so every place is
    // worked out from the pane's own X and Y.
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    // An output group's title has the whole line while its Export button is hidden (outside the
    // camera-correction mode, for the program's life).
    auto fileGroup = [&](int top, int height, const char* title, const char* tooltip, bool output = false) {
        // A new Fl_Group makes itself the current group. The fields and buttons created after this
        // call become its children until the matching end(), which is why each block below closes
        // its group before the next one opens.
        auto* g = new Fl_Group(X + 5, Y + top, 400, height);
        heading(X + 5, Y + top, output && !cameraCorrectionMode ? 400 : 100, 30, title, tooltip);
        return g;
    };
    auto inputField = [&](int top, const char* tooltip) {
        auto* f = new KorvexInpFile(X + 5, Y + top, 400, true, false, false);
        f->input->tooltip(tooltip);
        f->callback(specialFunction_cb, this);
        // The field calls back when it has read the header of a new name and when it is emptied.
        f->notifyWidget = f;
        f->emptyTarget = f;
        return f;
    };
    auto browseButton = [&](int top, const char* tooltip) {
        auto* b = new FittedButton(X + 265, Y + top, 140, 25, "Browse file");
        b->tooltip(tooltip);
        return b;
    };
    auto outputField = [&](int top, const char* tooltip) {
        auto* f = new KorvexOutFile(X + 5, Y + top, 400, 25);
        f->ReadOnly(true);
        f->input->color(49);
        f->input->tooltip(tooltip);
        return f;
    };
    auto exportButton = [&](int top, const char* tooltip) {
        auto* b = new FittedButton(X + 265, Y + top, 140, 25, "Export file");
        b->tooltip(tooltip);
        // Inactive until outputFile_cb finds that the field names an existing file.
        b->deactivate();
        if (!cameraCorrectionMode) b->hide();
        return b;
    };

    inputMicrographGroup = fileGroup(15, 85, "Input file with (raw) micrographs",
                                     "The input file is expected to contain the (raw) micrograph image(s), which are to "
                                     "be used to find the camera statistics and/or which are to be camera corrected.");
    inputMicrograph = inputField(
        45, "Please specify the file name of the (raw) micrograph image(s).\n\nThe input file is expected to contain the "
            "micrograph image(s),which are to be used to find the camera statistics and/or which are to be camera "
            "corrected.\n\nUse either the browse button or enter a file name in this field.");
    inputMicrographFileButton = browseButton(
        15, "Browse for the input file, which is expected to contain the micrograph images, which are to be used to "
            "find the camera statistics and/or which are to be camera corrected.");
    inputMicrographGroup->end();

    inputCameraAverageGroup = fileGroup(90, 55, "Camera statistics average file",
                                        "The input file is expected to contain the camera statistics average image.");
    inputCameraAverage = inputField(120, "Please specify name of the input file, which is expected to contain the camera "
                                         "statistics average image.\n\nUse either the browse button or enter a file "
                                         "name in this field.");
    inputCameraAverageFileButton = browseButton(90, "Browse for the input camera statistics average file.");
    inputCameraAverageGroup->end();
    // Hidden because the output average group stands at the same place. The first layout decides
    // which of the two is seen.
    inputCameraAverageGroup->hide();

    const char* averageOut = "The output file will contain the camera statistics average image.\nNote that the name of "
                             "this output file will be created automatically.";
    outputCameraAverageGroup = fileGroup(90, 55, "Output camera statistics average file", averageOut, true);
    outputCameraAverage = outputField(
        120, "The output file which will contain the camera statistics average image.\nNote that the name of this output "
             "file will be created automatically.");
    exportCameraAverageButton = exportButton(90, "Export the output camera statistics average file.");
    outputCameraAverageGroup->end();

    inputCameraSigmaGroup = fileGroup(165, 55, "Input camera statistics sigma file",
                                      "The input file is expected to contain the camera statistics sigma image.");
    inputCameraSigma = inputField(195, "Please specify name of the input file, which is expected to contain the camera "
                                       "statistics sigma image.\n\nUse either the browse button or enter a file name in "
                                       "this field.");
    inputCameraSigmaFileButton = browseButton(165, "Browse for the input camera statistics sigma file.");
    inputCameraSigmaGroup->end();
    inputCameraSigmaGroup->hide();

    const char* sigmaOut = "The output file will contain the camera statistics sigma image.\nNote that the name of this "
                           "output file will be created automatically.";
    outputCameraSigmaGroup = fileGroup(165, 55, "Output camera statistics sigma file", sigmaOut, true);
    outputCameraSigma = outputField(195, sigmaOut);
    exportCameraSigmaButton = exportButton(165, "Export the output camera statistics sigma file.");
    outputCameraSigmaGroup->end();

    const char* correctedOut = "The output file will contain the camera corrected micrographs.\nNote that the name of "
                               "this output file will be created automatically.";
    outputCameraCorrectedGroup = fileGroup(
        240, 55, cameraCorrectionMode ? "Camera corrected micrographs" : "Output file with camera corrected micrographs",
        correctedOut, true);
    outputCameraCorrected = outputField(270, correctedOut);
    exportCameraCorrectedButton = exportButton(240, "Export the output camera corrected file.");
    outputCameraCorrectedGroup->end();

    inputGainReferenceGroup = fileGroup(90, 55, "Input gain reference file",
                                        "The input file is expected to contain the gain reference image.");
    inputGainReference = inputField(120, "Please specify name of the input file, which is expected to contain the gain "
                                         "reference file.\n\nUse either the browse button or enter a file name in this "
                                         "field.");
    inputGainReferenceFileButton = browseButton(90, "Browse for the gain reference file.");
    inputGainReferenceGroup->end();
    inputGainReferenceGroup->hide();

    const char* gainOut = "The output file will contain the gain corrected micrographs.\nNote that the name of this "
                          "output file will be created automatically.";
    outputGainCorrectedGroup = fileGroup(
        160, 55, cameraCorrectionMode ? "Gain corrected micrographs" : "Output file with gain corrected micrographs",
        gainOut, true);
    outputGainCorrected = outputField(190, gainOut);
    exportGainCorrectedButton = exportButton(160, "Export the output gain corrected file.");
    outputGainCorrectedGroup->end();
    outputGainCorrectedGroup->hide();

    // The four browse buttons share one callback, told apart by their data. The records lie in the
    // member array browse_ because FLTK keeps only the pointer; a local record would be gone by
    // the time of the first press.
    const std::pair<Fl_Button*, KorvexInpFile*> browse[4] = {{inputMicrographFileButton, inputMicrograph},
                                                             {inputCameraAverageFileButton, inputCameraAverage},
                                                             {inputCameraSigmaFileButton, inputCameraSigma},
                                                             {inputGainReferenceFileButton, inputGainReference}};
    for (int i = 0; i < 4; ++i) {
        browse_[i] = {this, browse[i].first, browse[i].second};
        browse[i].first->callback(inputMicrographFileButton_cb, &browse_[i]);
    }
    const std::pair<Fl_Button*, KorvexOutFile*> exports[4] = {{exportCameraAverageButton, outputCameraAverage},
                                                              {exportCameraSigmaButton, outputCameraSigma},
                                                              {exportCameraCorrectedButton, outputCameraCorrected},
                                                              {exportGainCorrectedButton, outputGainCorrected}};
    // The export callback needs only the field, while outputFile_cb needs the button as well and
    // so gets a record from outputs_. It is set only in the camera-correction mode, as the Export
    // buttons are hidden otherwise.
    for (int i = 0; i < 4; ++i) {
        exports[i].first->callback(exportFileButton_cb, exports[i].second);
        outputs_[i] = {this, exports[i].first, exports[i].second};
        if (cameraCorrectionMode) exports[i].second->input->callback(outputFile_cb, &outputs_[i]);
    }
    end();
}

KorvexCameraCorrectionLeft::~KorvexCameraCorrectionLeft() {
    // The pointer is cleared only if it still means this pane, so deleting an old pane after a new
    // one was made does not lose the new one.
    if (cameraCorrectionLeftBox == this) cameraCorrectionLeftBox = nullptr;
}

Fl_Group* KorvexCameraCorrectionLeft::group(CameraFileGroup g) const {
    switch (g) {
        case CameraFileGroup::inputAverage: return inputCameraAverageGroup;
        case CameraFileGroup::inputSigma: return inputCameraSigmaGroup;
        case CameraFileGroup::outputAverage: return outputCameraAverageGroup;
        case CameraFileGroup::outputSigma: return outputCameraSigmaGroup;
        case CameraFileGroup::outputCorrected: return outputCameraCorrectedGroup;
        case CameraFileGroup::inputGainReference: return inputGainReferenceGroup;
        case CameraFileGroup::outputGainCorrected: return outputGainCorrectedGroup;
    }
    // Reached only for a value that is none of the enumerators; callers then still get a group
    // they can use without a null test.
    return inputMicrographGroup;
}

// When the page comes up, a pending reset empties the micrograph first and the names from the
// project file are taken after it. The other way round, the reset would wipe out a name that has
// just been filled in.
int KorvexCameraCorrectionLeft::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) {
        if (takeInputReset(WizardChild)) inputMicrograph->text("");
        getCameraCorrectionInputFileNames();
        Fl_Group::handle(event);
        return 1;
    }
    return Fl_Group::handle(event);
}

// The field itself is passed on, since cameraCorrectionInitialize compares it with the pane's
// fields to decide which display to renew.
void KorvexCameraCorrectionLeft::specialFunction_cb(Fl_Widget* field, void*) { cameraCorrectionInitialize(field, nullptr); }

// Outside the camera-correction mode the chosen name goes straight into the field. In that mode a
// name that cameraBrowseChoice accepts goes into the field, and any other file is handed to the
// conversion window, with the field left as it was.
void KorvexCameraCorrectionLeft::inputMicrographFileButton_cb(Fl_Widget*, void* data) {
    const auto* b = static_cast<const BrowseData*>(data);
    const bool micrographs = b->button == b->pane->inputMicrographFileButton;
    if (!cameraCorrectionMode) {
        const KorvexFileBrowser chooser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false,
                                        false, "");
        // Anything but exactly one chosen name, a cancelled chooser included, leaves the field
        // unchanged.
        if (chooser.count != 1 || chooser.name.empty()) return;
        b->field->text(chooser.name);
        return;
    }
    // The name comes as chosen, with its extension: a pair of ours is named without it, any other
    // file (also one a cut would have made unrecognisable) goes to the import as it is.
    const KorvexFileBrowser chooser(".", "Import File Chooser", micrographs ? "KORVEX files" : "All files", "",
                                    micrographs ? "*.{hed,img}" : "*", 0, false, false, "");
    if (chooser.count != 1 || chooser.name.empty()) return;
    const CameraBrowseChoice choice = cameraBrowseChoice(chooser.name, [](const std::string& base) {
        return korvexFileExists(base);
    });
    if (!choice.fieldText.empty()) {
        b->field->text(choice.fieldText);
        return;
    }
    // The conversion window takes no file name as an argument; the command record carries it, so
    // it has to be filled before the window opens.
    singleCommand.inputFile = choice.importFile;
    singleCommand.modeWord = "GUI_CAMERA_IMPORT";
    openConversionWindow("Camera correction import via FX2FX");
}

// Takes the output field as its data. An empty name or a file that has gone since the button
// became active ends the press without a message. The field holds the name without an extension,
// so "cam_ave" is exported from "cam_ave.hed".
void KorvexCameraCorrectionLeft::exportFileButton_cb(Fl_Widget*, void* data) {
    const auto* field = static_cast<const KorvexOutFile*>(data);
    const std::string name = field->text();
    if (name.empty() || !korvexFileExists(name)) return;
    singleCommand.inputFile = name + ".hed";
    singleCommand.modeWord = "GUI_CAMERA_EXPORT";
    openConversionWindow("Camera correction export via FX2FX");
}

// Sets the button both ways: it goes inactive again when the field is emptied or names a file that
// does not exist.
void KorvexCameraCorrectionLeft::outputFile_cb(Fl_Widget*, void* data) {
    const auto* o = static_cast<const OutputData*>(data);
    const std::string name = o->field->text();
    activeIf(o->exportButton, !name.empty() && korvexFileExists(name));
}

// ================================ the middle pane ================================

KorvexCameraCorrectionMiddle::KorvexCameraCorrectionMiddle(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    // The heights given here matter beyond the drawing, because the run buttons are placed by the
    // lower edge of the method group or of the camera statistics group.
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    methodGroup = new Fl_Group(X + 5, Y + 15, W - 15, 125);
    cameraNormalization = radio(
        X + 10, Y + 15, 20, "Camera Normalisation",
        "There are three options here:\n\nMeasure:\nFind the camera statistics and create the camera statistics images "
        "(average and sigma).\n\nMeasure and correct:\nFind the camera statistics and correct for it.\n\nCorrect "
        "only:\nThe camera statistics is already available. Correct for it.",
        true, X + W - 10);
    cameraNormalization->callback(modeButtons_cb, this);
    cameraNormalization->value(1);
    // FLTK radio buttons switch off only the others in the same parent group. The mode buttons
    // therefore have a group of their own inside the method group, or choosing a mode would switch
    // off the camera normalisation.
    modeGroup = new Fl_Group(X + 15, Y + 40, W - 30, 70);
    measureAndCorrect1Button = radio(X + 15, Y + 40, 25, "Measure",
                                     "Measure the camera statistics and create the camera statistics images (average "
                                     "and sigma).",
                                     false, X + W - 10);
    measureAndCorrect2Button = radio(X + 15, Y + 65, 25, "Correct",
                                     "Camera correct the input micrographs. The camera statistics has to be available in "
                                     "the two input camera statistics files (average and sigma).",
                                     false, X + W - 10);
    measureAndCorrect3Button = radio(X + 15, Y + 90, 25, "Measure and Correct",
                                     "Measure the camera statistics and create the camera statistics images (average "
                                     "and sigma). These files are subsequenty used to camera correct the input "
                                     "micrograph images.",
                                     false, X + W - 10);
    // Only the value is set and no callback runs. The matching layout is made at the first show,
    // in handle().
    measureAndCorrect2Button->value(1);
    for (Fl_Round_Button* b : {measureAndCorrect1Button, measureAndCorrect2Button, measureAndCorrect3Button})
        b->callback(measureAndCorrect_cb, this);
    // Closed before the gain button is made, so that this one lands in the method group next to
    // the camera normalisation and the two exclude each other.
    modeGroup->end();
    gainCorrection = radio(
        X + 10, Y + 120, 20, "Gain correction (not suggested)",
        "Divide the input micrographs by the gain correction image provided by the camera manufacturer or...\n\nThis "
        "option is NOT suggested. Option 'Camera correction' provides a much better procedure to correct for the camera "
        "error than any gain correction because it uses the full (and latest) statistics of the whole imaged "
        "data-set.\n\nBut it is your choice, of course.",
        true, X + W - 10);
    gainCorrection->callback(modeButtons_cb, this);
    methodGroup->end();

    micrographStatisticsGroup = new Fl_Group(X + 5, Y + 150, W - 15, 65);
    heading(X + 5, Y + 150, W - 25, 25, "Micrograph Statistics",
            "Parameters and buttons which deal with finding statistics of the input micrograph images.");
    calculateStatisticsButton = new FittedButton(X + 15, Y + 180, W / 2 - 20, 25, "Calculate Statistics");
    calculateStatisticsButton->tooltip("Calculate the statistics within each micrograph (minimum, maximum, average, "
                                       "sigma of the image densities).");
    calculateStatisticsButton->callback(micrographStatisticsButton_cb, this);
    useFromHeaderButton = new FittedButton(X + W / 2 + 5, Y + 180, W / 2 - 20, 25, "Use from header");
    useFromHeaderButton->tooltip("Read the micrograph statistics values (minimum, maximum, average, sigma of the image "
                                 "densities) from the header file.");
    useFromHeaderButton->callback(micrographStatisticsButton_cb, this);
    micrographStatisticsGroup->end();

    findCameraStatisticsGroup = new Fl_Group(X + 5, Y + 210, W - 15, 125);
    heading(X + 5, Y + 210, W - 25, 25, "Find Camera Statistics", "Parameters which deal with finding the camera statistics.");
    findCameraStatistics1Button = radio(X + 15, Y + 240, 25, "Use all micrographs",
                                        "Click here to use all input micrograph images to find the camera statistics.",
                                        false, X + W - 10);
    findCameraStatistics2Button = radio(
        X + 15, Y + 265, 25, "Ignore outliers",
        "Click here if NOT all input micrograph images are to be used to find the camera statistics.\n\n'Outlier' "
        "micrographs with too high or too low sigma will be ignored when calculating the micrograph statistics.",
        false, X + W - 10);
    findCameraStatistics2Button->value(1);
    findCameraStatistics1Button->callback(findCameraStatisticsButtons_cb, this);
    findCameraStatistics2Button->callback(findCameraStatisticsButtons_cb, this);
    // A group of its own lets one call switch both labels and both spinners on or off together.
    sigmaGroup = new Fl_Group(X + 15, Y + 290, W - 30, 45);
    const char* lowerLabelTip =
        "Micrograph images which have a lower sigma in micrograph statistics than the value given here will not be "
        "used to find the camera statistics.\n\nDO NOT TYPE NUMBERS here but use the up and down arrows to specify the "
        "minimum valuesAlso have a look at the red vertical lines in the sigma histogram displayed on the right hand "
        "side to check the chosen value.";
    const char* lowerTip =
        "Micrograph images which have a lower sigma in micrograph statistics than the value given here will not be "
        "used to find the camera statistics.\n\nDO NOT TYPE NUMBERS here but use the up and down arrows to specify the "
        "minimum value. Also have a look at the red vertical lines in the sigma histogram displayed on the right hand "
        "side to check the chosen value.";
    const char* upperTip =
        "Micrograph images which have a higher sigma in micrograph statistics than the value given here will not be "
        "used to find the camera statistics.\n\nDO NOT TYPE NUMBERS here but use the up and down arrows to specify the "
        "maximum value Also have a look at the red vertical lines in the sigma histogram displayed on the right hand "
        "side to check the chosen value.";
    // The sigma fields show a measured sigma with six digits ("0.0354902"): room for it at the
    // large fonts and in the window fitted to a small screen.
    minimumSigmaLabel = new Fl_Box(X + 15, Y + 290, W - 160, 20, "Minimum sigma");
    minimumSigmaLabel->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    minimumSigmaLabel->tooltip(lowerLabelTip);
    findCameraStatisticsMinSigma = new CheckedSpinner(X + W - 140, Y + 290, 125, 20);
    findCameraStatisticsMinSigma->tooltip(lowerTip);
    maximumSigmaLabel = new Fl_Box(X + 15, Y + 315, W - 160, 20, "Maximum sigma");
    maximumSigmaLabel->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    maximumSigmaLabel->tooltip(upperTip);
    findCameraStatisticsMaxSigma = new CheckedSpinner(X + W - 140, Y + 315, 125, 20);
    findCameraStatisticsMaxSigma->tooltip(upperTip);
    for (Fl_Spinner* s : {findCameraStatisticsMinSigma, findCameraStatisticsMaxSigma}) {
        // A range of 0 to 1 in steps of 0.1 stands in until a histogram is shown, when setSpinner
        // replaces range, step, value and type.
        s->type(FL_FLOAT_INPUT);
        showSpinnerDigits(s);
        s->range(0.0, 1.0);
        s->step(0.1);
        s->value(1.0);
        s->callback(findCameraStatisticsSigma_cb, this);
    }
    sigmaGroup->end();
    findCameraStatisticsGroup->end();

    cameraCorrectionRunButton = new FittedButton(X + 15, Y + 350, W - 30, 25, "Correct");
    cameraCorrectionRunButton->callback(cameraCorrectionRunButton_cb, this);
    // With the method group starting 15 below the pane's top and 125 high, this button starts at
    // 150, the same place the camera run button takes for the Correct mode. The layout shows only
    // one of the two at a time.
    gainCorrectionRunButton = new FittedButton(X + 15, methodGroup->y() + methodGroup->h() + 10, W - 30, 25, "Correct");
    gainCorrectionRunButton->tooltip("Gain correct the input micrographs.");
    gainCorrectionRunButton->callback(gainCorrectionRunButton_cb, this);
    gainCorrectionRunButton->hide();
    end();
}

KorvexCameraCorrectionMiddle::~KorvexCameraCorrectionMiddle() {
    if (cameraCorrectionMiddleBox == this) cameraCorrectionMiddleBox = nullptr;
}

// The load functions are bound at every show of the page, before the event goes to the children;
// the layout is made only at the first show.
int KorvexCameraCorrectionMiddle::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) {
        bindPageLoad(cameraPageLoad());
        if (firstShow) {
            firstShow = false;
            // All three mode buttons share this callback, which ignores the widget and reads the
            // mode from the buttons' values. Calling it on Measure does not select Measure: the
            // page starts laid out for Correct, the button set in the constructor.
            measureAndCorrect1Button->do_callback();
        }
    }
    return Fl_Group::handle(event);
}

void KorvexCameraCorrectionMiddle::resize(int X, int Y, int W, int H) {
    // The base class first moves and scales the children in proportion, which would also scale the
    // gap above the run button; placing the button afterwards brings back the 10 pixels.
    Fl_Group::resize(X, Y, W, H);
    // Until the pane is laid out for its mode (its first show) the button keeps its built place
    // among the groups as built: placed for "Correct" it would lie over the statistics rows that
    // only that layout hides.
    if (laidOut) placeRunButton();
}

// For Correct the button follows the method group: 15 + 125 + 10 puts it 150 below the pane's top.
// For a measuring mode it follows the camera statistics group: 210 + 125 + 10 = 345. These are the
// numbers of a pane at its built size. Only the vertical place changes.
void KorvexCameraCorrectionMiddle::placeRunButton() {
    const Fl_Group* above = Mode() == CameraMode::correct ? methodGroup : findCameraStatisticsGroup;
    Fl_Button* b = cameraCorrectionRunButton;
    b->resize(b->x(), above->y() + above->h() + 10, b->w(), b->h());
    redraw();
}

CameraMode KorvexCameraCorrectionMiddle::Mode() const {
    return cameraMode(measureAndCorrect1Button->value() != 0, measureAndCorrect2Button->value() != 0,
                      measureAndCorrect3Button->value() != 0);
}

// Gain needs its own button on and the other one off. Both on or both off, as a stored page may
// leave them for a moment, counts as normalisation.
CameraMethod KorvexCameraCorrectionMiddle::method() const {
    return gainCorrection->value() != 0 && cameraNormalization->value() == 0 ? CameraMethod::gain
                                                                              : CameraMethod::normalisation;
}

void KorvexCameraCorrectionMiddle::modeButtons_cb(Fl_Widget*, void* data) {
    auto* m = static_cast<KorvexCameraCorrectionMiddle*>(data);
    if (m->method() == CameraMethod::normalisation) {
        applyCameraLayout();
        // Besides the layout this reads the input names from the project file and renews the tabs,
        // so the branch may return afterwards. It keeps the selected mode, as the callback only
        // reads it.
        m->measureAndCorrect1Button->do_callback();   // the layout of the selected mode
        return;
    }
    applyCameraLayout();
    cameraCorrectionRefreshDisplayTabs();
}

// The input names come first, because filling a field can call back into
// cameraCorrectionInitialize, which empties displays and selects a tab. The refresh comes last and
// leaves the tabs in the state that fits the mode.
void KorvexCameraCorrectionMiddle::measureAndCorrect_cb(Fl_Widget*, void*) {
    getCameraCorrectionInputFileNames();
    applyCameraLayout();
    cameraCorrectionRefreshDisplayTabs();
}

void KorvexCameraCorrectionMiddle::findCameraStatisticsButtons_cb(Fl_Widget*, void* data) {
    auto* m = static_cast<KorvexCameraCorrectionMiddle*>(data);
    // RunCameraCorrection stands for the existing micrograph statistics. It becomes true after a
    // good statistics run or takes its value from the stored page, so choosing to ignore outliers
    // before that leaves the run button inactive.
    const OutlierChoice c = outlierChoice(m->findCameraStatistics1Button->value() != 0, m->RunCameraCorrection);
    activeIf(m->sigmaGroup, c.sigmaGroupActive);
    activeIf(m->cameraCorrectionRunButton, c.runButtonActive);
    m->redraw();
}

// Keeps the two spinners from crossing and moves the red marker of the one that changed. With a
// step of 0.5, raising the lower value from 2.5 to 3 sets the upper minimum to 3.5 and redraws the
// first marker at 3.
void KorvexCameraCorrectionMiddle::findCameraStatisticsSigma_cb(Fl_Widget* w, void* data) {
    auto* m = static_cast<KorvexCameraCorrectionMiddle*>(data);
    // The limits come from the histogram, so without a visible plot there is nothing to adjust and
    // no place for a marker.
    if (!cameraCorrectionOutlierPlot || !cameraCorrectionOutlierPlot->visible()) return;
    SigmaSpinners s = spinnersNow(m);
    if (w == m->findCameraStatisticsMinSigma) {
        // The spinner has already taken the new value, so that same value is both the state and
        // the change; the call corrects it if it is not below the upper one.
        lowerSigmaChanged(s, s.lower.value);
        m->findCameraStatisticsMinSigma->value(s.lower.value);
        // Only the limit of the other spinner is written back, since its value does not change
        // with this move.
        m->findCameraStatisticsMaxSigma->minimum(s.upper.minimum);
        cameraCorrectionOutlierPlot_1 = replaceMarker(cameraCorrectionOutlierPlot_1, s.lower.value);
    } else {
        upperSigmaChanged(s, s.upper.value);
        m->findCameraStatisticsMaxSigma->value(s.upper.value);
        m->findCameraStatisticsMinSigma->maximum(s.lower.maximum);
        cameraCorrectionOutlierPlot_2 = replaceMarker(cameraCorrectionOutlierPlot_2, s.upper.value);
    }
    cameraCorrectionOutlierPlot->redraw();
}

void KorvexCameraCorrectionMiddle::micrographStatisticsButton_cb(Fl_Widget* w, void* data) {
    auto* m = static_cast<KorvexCameraCorrectionMiddle*>(data);
    KorvexCameraCorrectionLeft* l = cameraCorrectionLeftBox;
    if (!l) return;
    // A press while halvorn runs is the Abort press: straight to the run.
    if (programRunning()) {
        KorvexCameraCorrectionRunAll(w, false);
        return;
    }
    const std::string input = l->inputMicrograph->text();
    // The header is read with alerts on. If it cannot be read, the reader has already told the
    // user, so a stop needs no second message.
    switch (statisticsPress(input, pairInfoOf(l->inputMicrograph, true))) {
        case CameraPress::stop: return;
        case CameraPress::alertNoInput: dialogs().alert(kCameraNoInputAlert); return;
        case CameraPress::alertSingleImage: dialogs().alert(kCameraSingleImageAlert); return;
        default: break;
    }
    // Only a good run unlocks the next step. After a failed or aborted one the flag and both
    // widgets stay as they were, so statistics from an earlier run remain usable.
    if (!KorvexCameraCorrectionRunAll(w, false)) return;
    m->RunCameraCorrection = true;
    m->findCameraStatisticsGroup->activate();
    m->cameraCorrectionRunButton->activate();
    m->redraw();
}

// The press is judged by the input and the mode, and each outcome either ends it or goes on to the
// run below the switch. A new outcome that should not start a run needs its own return here.
void KorvexCameraCorrectionMiddle::cameraCorrectionRunButton_cb(Fl_Widget* w, void* data) {
    auto* m = static_cast<KorvexCameraCorrectionMiddle*>(data);
    KorvexCameraCorrectionLeft* l = cameraCorrectionLeftBox;
    if (!l) return;
    if (programRunning()) {
        KorvexCameraCorrectionRunAll(w, false);
        return;
    }
    const std::string input = l->inputMicrograph->text();
    const CameraMode mode = m->Mode();
    switch (cameraRunPress(input, pairInfoOf(l->inputMicrograph, true), mode)) {
        case CameraPress::stop: return;
        case CameraPress::alertNoInput: dialogs().alert(kCameraNoInputAlert); return;
        case CameraPress::alertSingleImage: dialogs().alert(kCameraSingleImageAlert); return;
        case CameraPress::askSmallStack:
            // The answer 1 is the second button, the one to continue; every other answer ends the
            // press.
            if (dialogs().choice(kCameraSmallStackQuestion, kCameraCancel, kCameraContinueAnyway, nullptr) != 1) return;
            break;
        case CameraPress::checkCorrection:
            // The checks show their own alert and may empty the average or sigma field, so a false
            // result needs nothing more here.
            if (!cameraCorrectionPerformChecks(nullptr)) return;
            break;
        case CameraPress::run: break;
    }
    if (mode == CameraMode::measure) {
        // The measurement makes new camera statistics images.
        l->inputCameraAverage->text("");
        l->inputCameraSigma->text("");
    }
    KorvexCameraCorrectionRunAll(w, false);
}

// Unlike the camera run button, this press looks at no input itself and leaves everything to the
// gain run.
void KorvexCameraCorrectionMiddle::gainCorrectionRunButton_cb(Fl_Widget* w, void*) { KorvexGainCorrectionRunAll(w, false); }

// ================================ the right pane ================================

KorvexCameraCorrectionRight::KorvexCameraCorrectionRight(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    displayTabs = new WrappedTabs(X, Y, W, H);   // more rows rather than labels too small to read
    displayTabs->selection_color(255);
    displayTabs->callback(displayTabs_cb, this);
    constexpr int kBar = 25;
    // The addresses of the tab members stand in the order of cameraTabsInOrder, because the loop
    // pairs both by index. A new tab has to be put at the same position in both, or a member would
    // point to a tab with another label.
    Fl_Group** tabs[] = {&inputMicrographsTab, &micrographStatisticsTab, &cameraStatisticsTab, &cameraCorrectedTab,
                         &averageTab,          &sigmaTab,                &gainTab,             &gainCorrectedTab};
    const std::vector<CameraTab>& order = cameraTabsInOrder();
    for (std::size_t i = 0; i < order.size(); ++i) {
        auto* g = new Fl_Group(X, Y + kBar, W, H - kBar, cameraTabBuiltLabel(order[i]));
        g->tooltip(cameraTabTooltip(order[i]));
        // Without this the next tab would become a child of this one instead of a page of
        // displayTabs.
        g->end();
        *tabs[i] = g;
    }
    displayTabs->end();
    // A second tab widget that is never shown serves as the parking place for tabs the mode does
    // not use. Parked tabs keep their content and, as children, are still deleted with the pane.
    hiddenTabs = new Fl_Tabs(X, Y, W, H);
    hiddenTabs->end();
    hiddenTabs->hide();
    end();
}

KorvexCameraCorrectionRight::~KorvexCameraCorrectionRight() {
    if (cameraCorrectionRightBox == this) cameraCorrectionRightBox = nullptr;
    // The base class deletes the tabs after this body, and the plot with them, so the pointers are
    // cleared beforehand.
    cameraCorrectionOutlierPlot = nullptr;
    cameraCorrectionOutlierPlot_1 = nullptr;
    cameraCorrectionOutlierPlot_2 = nullptr;
}

int KorvexCameraCorrectionRight::handle(int event) { return Fl_Group::handle(event); }

Fl_Group* KorvexCameraCorrectionRight::tab(CameraTab t) const {
    switch (t) {
        case CameraTab::inputMicrographs: return inputMicrographsTab;
        case CameraTab::micrographStatistics: return micrographStatisticsTab;
        case CameraTab::cameraStatistics: return cameraStatisticsTab;
        case CameraTab::cameraCorrected: return cameraCorrectedTab;
        case CameraTab::average: return averageTab;
        case CameraTab::sigma: return sigmaTab;
        case CameraTab::gain: return gainTab;
        case CameraTab::gainCorrected: return gainCorrectedTab;
    }
    return inputMicrographsTab;
}

// The reverse of tab(): it compares the widget with each tab in turn. A widget that is no tab of
// this pane gives the input micrographs.
CameraTab KorvexCameraCorrectionRight::tabOf(const Fl_Widget* group) const {
    for (CameraTab t : cameraTabsInOrder())
        if (tab(t) == group) return t;
    return CameraTab::inputMicrographs;
}

void KorvexCameraCorrectionRight::displayTabs_cb(Fl_Widget*, void* data) {
    auto* r = static_cast<KorvexCameraCorrectionRight*>(data);
    // Parked tabs are reset as well, so that one selected before a change of mode does not come
    // back with its long bold label.
    for (CameraTab t : cameraTabsInOrder()) {
        r->tab(t)->label(cameraTabShortLabel(t));
        r->tab(t)->labelfont(FL_HELVETICA);
    }
    if (Fl_Widget* selected = r->displayTabs->value()) {
        // The label texts are constants of the program, so the tabs can hold the pointers without
        // a copy.
        const CameraTab t = r->tabOf(selected);
        selected->label(cameraTabLongLabel(t));
        selected->labelfont(FL_HELVETICA_BOLD);
    }
    // A long label of the selected tab must not push the row past the pane: the row's labels are
    // fitted alike, from the size they were built with.
    for (CameraTab t : cameraTabsInOrder()) r->tab(t)->labelsize(FL_NORMAL_SIZE);
    fitTabLabels(r->displayTabs);
    r->displayTabs->redraw();
}

// ================================ the page's operations ================================

CameraPageState cameraPageState() {
    CameraPageState s;
    KorvexCameraCorrectionLeft* l = cameraCorrectionLeftBox;
    KorvexCameraCorrectionMiddle* m = cameraCorrectionMiddleBox;
    // Without the left or the middle pane the defaults are returned, so callers get a state in
    // every case. The right pane is not needed, because the state holds only inputs and choices,
    // no results.
    if (!l || !m) return s;
    s.cameraNormalization = m->cameraNormalization->value() != 0;
    s.gainCorrection = m->gainCorrection->value() != 0;
    s.measureButton = m->measureAndCorrect1Button->value() != 0;
    s.correctButton = m->measureAndCorrect2Button->value() != 0;
    s.measureAndCorrectButton = m->measureAndCorrect3Button->value() != 0;
    s.inputMicrograph = l->inputMicrograph->text();
    s.inputCameraAverage = l->inputCameraAverage->text();
    s.inputCameraSigma = l->inputCameraSigma->text();
    s.runCameraCorrection = m->RunCameraCorrection;
    s.useAllMicrographs = m->findCameraStatistics1Button->value() != 0;
    s.ignoreOutliers = m->findCameraStatistics2Button->value() != 0;
    s.minimumSigma = m->findCameraStatisticsMinSigma->value();
    s.maximumSigma = m->findCameraStatisticsMaxSigma->value();
    s.inputGainReference = l->inputGainReference->text();
    return s;
}

// Takes a press with loadOnly false and a replay with loadOnly true. The widget decides the kind
// of run, so a replay passes the button that would have been pressed.
bool KorvexCameraCorrectionRunAll(Fl_Widget* widget, bool loadOnly) {
    KorvexCameraCorrectionMiddle* m = cameraCorrectionMiddleBox;
    if (!widget || !m) return false;
    CameraDisplayWidget which = CameraDisplayWidget::other;
    if (widget == m->calculateStatisticsButton || widget == m->useFromHeaderButton)
        which = CameraDisplayWidget::statisticsButton;
    else if (widget == m->cameraCorrectionRunButton)
        which = CameraDisplayWidget::runButton;
    // Both statistics buttons count as the same kind above; the separate flag tells the run which
    // of the two it was.
    return cameraCorrectionRun(pagePort(widget), which, widget == m->useFromHeaderButton, loadOnly, shellRunServices(),
                               cameraDisplayFiles());
}

bool KorvexGainCorrectionRunAll(Fl_Widget* widget, bool loadOnly) {
    if (!widget || !panesBuilt()) return false;
    return gainCorrectionRun(pagePort(widget), loadOnly, shellRunServices(), cameraDisplayFiles());
}

// Collects the facts about the three inputs, lets cameraCorrectionChecks judge them and then
// applies its findings to the widgets. It can be called before the panes exist: missing ones are
// passed as empty facts and the verdict is returned without touching a widget.
bool cameraCorrectionPerformChecks(void*) {
    KorvexCameraCorrectionLeft* l = cameraCorrectionLeftBox;
    KorvexCameraCorrectionMiddle* m = cameraCorrectionMiddleBox;
    const std::string input = l ? l->inputMicrograph->text() : std::string();
    // The headers are asked for without alerts of their own, since a field that could not read its
    // header has already shown one and the verdict may bring its own text.
    const CameraCorrectionChecks c =
        cameraCorrectionChecks(!iPrefix.empty(), panesBuilt(), l ? pairInfoOf(l->inputMicrograph, false) : CameraPairInfo{},
                               l ? pairInfoOf(l->inputCameraAverage, false) : CameraPairInfo{},
                               l ? pairInfoOf(l->inputCameraSigma, false) : CameraPairInfo{});
    if (!l || !m) return c.ok;
    // Any value other than 1 and 0 leaves the mode buttons as they are. With 0 the measuring modes
    // are closed, so Correct is selected, because an inactive button must not remain the chosen
    // one.
    if (c.measureModes == 1) {
        m->measureAndCorrect1Button->activate();
        m->measureAndCorrect3Button->activate();
    } else if (c.measureModes == 0) {
        m->measureAndCorrect1Button->deactivate();
        m->measureAndCorrect3Button->deactivate();
        m->measureAndCorrect2Button->setonly();
    }
    if (!c.alert.empty()) dialogs().alert(c.alert);
    if (c.emptyAverage) l->inputCameraAverage->text("");
    if (c.emptySigma) l->inputCameraSigma->text("");
    return c.ok;
}

// Empties the row of tabs down to the input micrographs and fills it again for the mode. Going
// from Correct to Measure parks the corrected tab and gives input, micrograph statistics, camera
// statistics, average and sigma.
void cameraCorrectionRefreshDisplayTabs() {
    KorvexCameraCorrectionMiddle* m = cameraCorrectionMiddleBox;
    KorvexCameraCorrectionRight* r = cameraCorrectionRightBox;
    if (!m || !r) return;
    // Adding a tab to another group takes it out of its present one, so no separate removal is
    // needed. The input tab is never moved: it stays first, and the row is never empty.
    for (CameraTab t : cameraTabsInOrder())
        if (t != CameraTab::inputMicrographs) r->hiddenTabs->add(r->tab(t));
    // add() appends at the end, so the order of this list becomes the order on the screen. This
    // holds only because all the other tabs were parked just before.
    for (CameraTab t : visibleCameraTabs(m->method(), m->Mode()))
        if (t != CameraTab::inputMicrographs) r->displayTabs->add(r->tab(t));
    r->displayTabs->value(r->inputMicrographsTab);
    KorvexCameraCorrectionRight::displayTabs_cb(r->displayTabs, r);
    redrawMain();
}

// Runs when an input field has a new name or has been emptied. Results shown for the former inputs
// no longer belong to the page, so the corrected name and the result tabs of the present method
// are emptied, whichever field it was. The other method's tabs stay.
void cameraCorrectionInitialize(Fl_Widget* field, void*) {
    KorvexCameraCorrectionLeft* l = cameraCorrectionLeftBox;
    KorvexCameraCorrectionMiddle* m = cameraCorrectionMiddleBox;
    KorvexCameraCorrectionRight* r = cameraCorrectionRightBox;
    if (iPrefix.empty() || !panesBuilt()) return;
    if (field == l->inputMicrograph) {
        clearCameraTab(r->inputMicrographsTab);
        const std::string name = l->inputMicrograph->text();
        // An empty or unknown name leaves the tab blank, yet it is still selected, so the user
        // sees that the former image has gone.
        if (!name.empty() && korvexFileExists(name)) displayIn(r->inputMicrographsTab, name);
        selectTab(CameraTab::inputMicrographs);
    }
    if (m->method() == CameraMethod::normalisation) {
        l->outputCameraCorrected->text("");
        clearCameraTab(r->averageTab);
        clearCameraTab(r->sigmaTab);
        clearCameraTab(r->cameraCorrectedTab);
    } else {
        l->outputGainCorrected->text("");
        clearCameraTab(r->gainCorrectedTab);
        clearCameraTab(r->gainTab);
        // The gain tab has just been emptied with the others, so the display is made after that;
        // in the other order it would be deleted at once.
        if (field == l->inputGainReference) {
            const std::string name = l->inputGainReference->text();
            if (!name.empty() && korvexFileExists(name)) displayIn(r->gainTab, name);
            selectTab(CameraTab::gain);
        }
    }
    redrawMain();
}

void getCameraCorrectionInputFileNames() {
    KorvexCameraCorrectionLeft* l = cameraCorrectionLeftBox;
    if (!l || !cameraCorrectionMiddleBox || projectFile.empty()) return;
    // Copies of the present texts: the preset rules work on these, and the widgets change only for
    // the names listed in `touched`. Writing back all three would call the fields' callbacks
    // without need and empty displays that are still good.
    CameraInputFields fields{l->inputMicrograph->text(), l->inputCameraAverage->text(), l->inputCameraSigma->text()};
    std::vector<std::string> touched;
    presetCameraInputs(
        fields, [](const std::string& key) { return readProjectFile(projectFile, key); },
        [](const std::string& name) { return korvexFileExists(name); }, &touched, cameraCorrectionMode);
    const std::pair<std::string, std::pair<KorvexInpFile*, const std::string*>> byName[] = {
        {"0030_MICROGRAPH_INPUT", {l->inputMicrograph, &fields.micrograph}},
        {"0050_MICROGRAPH_CAMERA_AVDENS", {l->inputCameraAverage, &fields.average}},
        {"0060_MICROGRAPH_CAMERA_SIGMA", {l->inputCameraSigma, &fields.sigma}}};
    // Goes through the names in the order they were touched. A name without an entry in the table
    // is passed over.
    for (const std::string& t : touched)
        for (const auto& [name, entry] : byName)
            if (t == name) {
                // The field is emptied before the new name goes in, even if both names are the
                // same. With an empty result it simply stays empty.
                entry.first->text("");
                if (!entry.second->empty()) entry.first->text(*entry.second);
            }
}

// ================================ the page keys ================================

void KorvexCameraCorrectionMiddle::dumpToProjectFile(const char* runButtonName) {
    // The Load button becomes active only after the keys have been stored, so a failed store does
    // not offer a load. A null run name is stored as an empty one.
    if (storePageKeys(projectFile, cameraPageKeys(cameraPageState(), WizardChild, runButtonName ? runButtonName : "")) &&
        loadButton)
        loadButton->activate();
}

// Puts the stored page back and names its run in `run`. The result is false if the entries stopped
// early or the reader was not content; what was set before that point stays on the page, and `run`
// is then left unchanged.
bool KorvexCameraCorrectionMiddle::restoreFromProjectFile(std::string& run) {
    KorvexCameraCorrectionLeft* l = cameraCorrectionLeftBox;
    if (!l) return false;
    // Starts from the page as it stands and lets the reader write over it, so the state handed in
    // is already complete.
    CameraPageState s = cameraPageState();
    const CameraLoad r = readCameraPageEntries(projectFile, WizardChild, s);
    // The method and the mode, then each value in the load's order up to where it stopped.
    cameraNormalization->value(s.cameraNormalization ? 1 : 0);
    gainCorrection->value(s.gainCorrection ? 1 : 0);
    measureAndCorrect1Button->value(s.measureButton ? 1 : 0);
    measureAndCorrect2Button->value(s.correctButton ? 1 : 0);
    measureAndCorrect3Button->value(s.measureAndCorrectButton ? 1 : 0);
    // The callback lays the page out and may fill the input fields from the project file, so it
    // has to come before the stored names are set below; called later, it could replace them. If
    // both methods are stored as on, the normalisation wins and setonly() switches the other off.
    if (s.cameraNormalization) {
        cameraNormalization->setonly();
        cameraNormalization->do_callback();
    } else if (s.gainCorrection) {
        gainCorrection->setonly();
        gainCorrection->do_callback();
    }
    // The position of the first bad entry, or a number above every limit tested below when there
    // is none. With a failure at 8 the micrograph and the average are set, and the function
    // returns before the sigma.
    const int stop = r.failedAt < 0 ? 1000 : r.failedAt;
    if (stop <= 6) return false;
    l->inputMicrograph->text(s.inputMicrograph);
    if (stop <= 7) return false;
    l->inputCameraAverage->text(s.inputCameraAverage);
    if (stop <= 8) return false;
    l->inputCameraSigma->text(s.inputCameraSigma);
    if (stop <= 9) return false;
    // Set before the outlier callback below, which reads it to decide whether the run button is
    // active.
    RunCameraCorrection = s.runCameraCorrection;
    // Correct has no outlier choice, so those entries are skipped and the stops at 12 and 13 are
    // not tested; r.ok still reports such a failure at the end.
    if (Mode() != CameraMode::correct) {
        findCameraStatistics1Button->value(s.useAllMicrographs ? 1 : 0);
        findCameraStatistics2Button->value(s.ignoreOutliers ? 1 : 0);
        Fl_Round_Button* on = s.useAllMicrographs ? findCameraStatistics1Button
                              : s.ignoreOutliers  ? findCameraStatistics2Button
                                                  : nullptr;
        if (on) {
            on->setonly();
            on->do_callback();
        }
        if (stop <= 12) return false;
        findCameraStatisticsMinSigma->value(s.minimumSigma);
        if (stop <= 13) return false;
        findCameraStatisticsMaxSigma->value(s.maximumSigma);
    }
    l->inputGainReference->text(s.inputGainReference);
    if (!r.ok) return false;
    run = r.run;
    return true;
}

// The description of the page's load is built once, on the first call, and shared by the binding
// in handle() and by loadFromProjectFile. Its functions look up the middle pane at each call, so
// they keep working if the pane is made anew.
const PageLoad& cameraPageLoad() {
    static const PageLoad load = [] {
        PageLoad l;
        l.page = 3;
        l.restore = [](std::string& run) {
            KorvexCameraCorrectionMiddle* m = cameraCorrectionMiddleBox;
            // `run` is looked at only after a full restore. A missing pane counts as a failed
            // load.
            if (!m || !m->restoreFromProjectFile(run)) return false;
            // The camera runs' names replay the camera run button; a name that is none of the
            // page's runs (a line cut short) is left for the load to name as damage.
            if (cameraRequestOfRunName(run) && cameraReplayOf(run, false) == CameraReplay::cameraRun)
                run = kCameraRunReplay;
            return true;
        };
        // Shows the results of the stored run again by way of the same functions as a press, with
        // loadOnly true. The outlier choice is read from the widget, so the restore must have come
        // first.
        auto replay = [](const std::string& run) {
            KorvexCameraCorrectionMiddle* m = cameraCorrectionMiddleBox;
            if (!m) return false;
            bool ok = false;
            switch (cameraReplayOf(run, m->findCameraStatistics1Button->value() != 0)) {
                case CameraReplay::gain: return KorvexGainCorrectionRunAll(m->gainCorrection, true);
                case CameraReplay::calculatedStatistics:
                    ok = KorvexCameraCorrectionRunAll(m->calculateStatisticsButton, true);
                    break;
                case CameraReplay::headerStatistics: ok = KorvexCameraCorrectionRunAll(m->useFromHeaderButton, true); break;
                case CameraReplay::cameraRun: ok = KorvexCameraCorrectionRunAll(m->cameraCorrectionRunButton, true); break;
            }
            // The layout made during the restore left these two inactive, as it does in the
            // measuring modes; a good replay brings the page to the state a good run leaves. The
            // gain replay has returned above, since its layout hides both.
            if (ok) {
                m->findCameraStatisticsGroup->activate();
                m->cameraCorrectionRunButton->activate();
            }
            return ok;
        };
        // One entry for each name that `run` can hold after a good restore: the three camera run
        // names have been turned into the last one by then. The captured pointers are literals and
        // outlive the functions.
        for (const char* name : {"GAIN_CORRECTION", "MicrographStatisticsOnly", kCameraRunReplay})
            l.replay[name] = [replay, name] { return replay(name); };
        return l;
    }();
    return load;
}

bool KorvexCameraCorrectionMiddle::loadFromProjectFile() { return loadPage(cameraPageLoad()); }

// The global is set only when the constructor has finished, so a function called during the
// building still finds null and returns. FLTK adds the new pane to the group that is current at
// the call, and that group then owns it.
Fl_Group* makeCameraCorrectionLeft(int x, int y, int w, int h) {
    cameraCorrectionLeftBox = new KorvexCameraCorrectionLeft(x, y, w, h);
    return cameraCorrectionLeftBox;
}
Fl_Group* makeCameraCorrectionMiddle(int x, int y, int w, int h) {
    cameraCorrectionMiddleBox = new KorvexCameraCorrectionMiddle(x, y, w, h);
    return cameraCorrectionMiddleBox;
}
Fl_Group* makeCameraCorrectionRight(int x, int y, int w, int h) {
    cameraCorrectionRightBox = new KorvexCameraCorrectionRight(x, y, w, h);
    return cameraCorrectionRightBox;
}
