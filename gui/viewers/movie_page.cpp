// The Movie viewer page (see movie_page.h).
#include "viewers/viewer_input_pane.h"
#include "viewers/movie_page.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_draw.H>

#include <cstring>
#include <memory>
#include <string>

#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/pages.h"
#include "shell/widgets.h"
#include "viewers/display.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/grey_histogram.h"
#include "viewers/movie_logic.h"

// The three panes are set together by buildMoviePanes; until then they are null, which is why the
// functions below test them first.
KorvexFileMovieTopLeft* korvexFileMovieTop = nullptr;
KorvexFileMovieBottomLeft* korvexFileMovieBottom = nullptr;
KorvexFileMovieRight* korvexFileMovieRight = nullptr;
// The display is a child of the right pane's imageArea, which deletes it on clear(). It is null
// while no pair is shown, so callbacks test it before each use.
KorvexDisplay* korvexFileMovieDisplay = nullptr;

namespace {

const char* const kStatisticsHelp =
    "If you click here the global statistics (using all input images) will be calculated and a histogram of all "
    "density values will be plotted.\n\nThe histogram shows the lower and upper scaling limits as red lines; move "
    "the Left and Right sliders to change the contrast between them.";

// The name whose display is shown (to put back into the field when a new name is refused).
std::string shownName;

void redrawMainWindow() {
    if (iWindow) iWindow->redraw();
}

// Gives the same empty string for a pane that is not built and for a blank field, so callers need
// only one test.
std::string movieInputText() {
    if (!korvexFileMovieTop || !korvexFileMovieTop->inputFile) return {};
    return korvexFileMovieTop->inputFile->text();
}

// The header name of a pair given with or without its extension.
std::string headerNameOf(const std::string& name) {
    // A dot counts as the start of an extension only after the last slash, and only .hed and .img
    // are cut off. So "run.img" gives "run.hed", "run.v2" gives "run.v2.hed", and "/a.img/stack"
    // gives "/a.img/stack.hed".
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    std::string base = name;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        const std::string ext = name.substr(dot);
        if (ext == ".hed" || ext == ".img") base = name.substr(0, dot);
    }
    return base + ".hed";
}

// Runs the Location counter's own callback, so a change of limits or contrast takes the same path
// to the screen as a step of the counter. The location itself stays as it is.
void reloadShownImage(KorvexDisplay* d) {
    if (!d || !d->locationCounter) return;
    d->locationCounter->do_callback(d->locationCounter, static_cast<void*>(d));
}

// The Left and Right values count only once a histogram of the shown file has ranged them (its
// markers are drawn); before that they are the sliders' idle values, no densities of this file.
bool limitsRanged() { return korvexFileMovieMarkerLeft != nullptr && korvexFileMovieMarkerRight != nullptr; }

// The display's limits as the local switch and the histogram decide: its own scaling per image
// (0, 0) with local on or without a ranged histogram, else the sliders' values.
void applyMovieLimits(KorvexFileMovieBottomLeft* pane, KorvexDisplay* d) {
    // Only stores the limits in the display's file record; the caller has to follow with
    // reloadShownImage before the change can be seen.
    if (!d) return;
    const bool local = pane->localButton && pane->localButton->value();
    if (local || !limitsRanged()) {
        d->file.greyMinimum = 0;
        d->file.greyMaximum = 0;
    } else {
        d->file.greyMinimum = pane->minimumSlider->value();
        d->file.greyMaximum = pane->maximumSlider->value();
    }
}

Fl_Toggle_Button* toggleButton(int x, int y, int w, int h, const char* label) {
    auto* b = new FittedToggleButton(x, y, w, h, label);
    b->labelsize(FL_NORMAL_SIZE);
    return b;
}

}  // namespace

// ---- the speed tip ----

KorvexMovieCtrlTipWin::KorvexMovieCtrlTipWin(int w, int h) : Fl_Menu_Window(w, h) {
    border(0);
    // Keeps the window manager from decorating or placing the tip, so it stays where the slider
    // puts it, beside the pointer.
    set_override();
    // A window opens itself as the current group when constructed; closing it here keeps widgets
    // built later from becoming children of the tip.
    end();
}

KorvexMovieCtrlTipWin::~KorvexMovieCtrlTipWin() = default;

void KorvexMovieCtrlTipWin::draw() {
    fl_draw_box(FL_BORDER_BOX, 0, 0, w(), h(), static_cast<Fl_Color>(175));
    fl_color(FL_BLACK);
    fl_font(labelfont(), labelsize());
    fl_draw(tipText, 3, 3, w() - 6, h() - 6, static_cast<Fl_Align>(FL_ALIGN_LEFT | FL_ALIGN_WRAP), nullptr, 1);
}

void KorvexMovieCtrlTipWin::setText(const char* text) {
    // The text is copied because callers pass the c_str() of a temporary string. strncpy leaves no
    // terminator when it fills its limit, so the last byte is set by hand.
    std::strncpy(tipText, text, sizeof tipText - 1);
    tipText[sizeof tipText - 1] = '\0';
    // fl_measure works with the current font, so the font that draw() uses must be chosen first.
    fl_font(labelfont(), labelsize());
    int W = 0, H = 0;
    fl_measure(tipText, W, H, 0);
    // draw() insets the text by 3 pixels on the left and right; 8 extra pixels leave 2 to spare,
    // so the line does not wrap.
    size(W + 8, H);
}

KorvexMovieCtrl::KorvexMovieCtrl(int x, int y, int w, int h, const char* label) : Fl_Slider(x, y, w, h, label) {}

// The tip has no parent group that would delete it, so the slider owns it.
KorvexMovieCtrl::~KorvexMovieCtrl() { delete tipWindow; }

// Adds the tip to the normal slider behaviour: every event still goes on to Fl_Slider::handle. On
// a push the tip first shows the value from before the click; if the click moves the slider,
// value_cb then corrects the text.
int KorvexMovieCtrl::handle(int event) {
    switch (event) {
    case FL_PUSH:
        if (tipWindow) {
            // The tip is a top-level window, so it needs screen coordinates; 20 pixels down keeps
            // it clear of the pointer.
            tipWindow->position(Fl::event_x_root(), Fl::event_y_root() + 20);
            tipWindow->setText(movieTipText(value()).c_str());
            tipWindow->redraw();
            tipWindow->show();
        }
        break;
    case FL_RELEASE:
    case FL_LEAVE:
    case FL_HIDE:
        if (tipWindow) tipWindow->hide();
        break;
    default:
        break;
    }
    return Fl_Slider::handle(event);
}

// The data is the slider itself, as registered by the control panel. Only the tip changes here: a
// running movie picks up the new speed when movieTimer next arms itself.
void KorvexMovieCtrl::value_cb(Fl_Widget*, void* data) {
    auto* self = static_cast<KorvexMovieCtrl*>(data);
    if (!self || !self->tipWindow) return;
    self->tipWindow->setText(movieTipText(self->value()).c_str());
    self->tipWindow->redraw();
    self->tipWindow->position(Fl::event_x_root(), Fl::event_y_root() + 20);
}

// ---- the input panel ----

KorvexFileMovieTopLeft::KorvexFileMovieTopLeft(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label) {
    // The two callbacks get different data: specialFunction_cb receives this pane, while
    // inputDisplayFileButton_cb casts its data to the file field.
    const ViewerInputWidgets v = buildViewerInputPane(
        x, y, w, h, true,
        {"The input file containing the images to be displayed in an endless loop (movie).",
         "Please specify the file name of the input file containing to be displayed in an endless loop "
         "(movie). Use either the browse button or enter a file name in this field.",
         "Browse for the input file containing the to be displayed in an endless loop (movie)."},
        specialFunction_cb, this, inputDisplayFileButton_cb);
    specialFunction = v.specialFunction;
    inputLabel = v.inputLabel;
    inputFile = v.inputFile;
    browseButton = v.browseButton;
    inputFile->notifyWithField = false;
    // an emptied field notifies the pane too: its line forgets what it said about the last name
    inputFile->emptyTarget = specialFunction;
    end();
}

KorvexFileMovieTopLeft::~KorvexFileMovieTopLeft() = default;

int KorvexFileMovieTopLeft::handle(int event) {
    if (event == FL_SHOW) {
        // The name can be typed as soon as the page appears, without a click into the field first.
        if (inputFile && inputFile->input) inputFile->input->take_focus();
        return 1;
    }
    return Fl_Group::handle(event);
}

void KorvexFileMovieTopLeft::inputDisplayFileButton_cb(Fl_Widget*, void* data) {
    browseViewerInput(static_cast<KorvexInpFile*>(data));
}

void KorvexFileMovieTopLeft::specialFunction_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexFileMovieTopLeft*>(data);
    if (refuseInputWhileHistogramRuns(HistogramPage::Movie)) {
        // The histogram area still receives the run's print-out: keep the shown file.
        if (pane && pane->inputFile && pane->inputFile->input) pane->inputFile->input->value(shownName.c_str());
        return;
    }
    // A missing file is reported, but korvexFileMovieShow still runs: it halts the movie and
    // clears the old image, so the page never shows a pair other than the one named. With an empty
    // name it returns before changing anything.
    if (pane && pane->inputFile && !korvexFileExists(pane->inputFile->text())) showViewerInputProblem(pane->inputFile);
    korvexFileMovieShow();
}

// ---- the control panel ----

KorvexFileMovieBottomLeft::KorvexFileMovieBottomLeft(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    // Left edge of the 150 pixel wide buttons in the middle. With X = 0 and W = 620 it is 230,
    // between the Left slider, which ends at 155, and the Right slider, which starts at 460.
    const int mid = X + 5 + (W - 20) / 2 - 75;
    statisticsButton = new FittedButton(X + W / 2 - 150, Y + 10, 300, 25, "Calculate global &statistics");
    statisticsButton->tooltip(kStatisticsHelp);
    statisticsButton->callback(histogramButton_cb, this);
    // Takes the same strip at Y + 10 as the statistics button, so only one of the two should be
    // visible at a time; the button comes first.
    histogramTitle = new Fl_Box(X + 5, Y + 10, W - 10, 40, "Histogram of the global density values");
    histogramTitle->labelfont(FL_BOLD);
    histogramTitle->labelsize(FL_NORMAL_SIZE);
    histogramTitle->align(FL_ALIGN_INSIDE | FL_ALIGN_CENTER);
    histogramTitle->tooltip(kStatisticsHelp);
    histogramTitle->hide();

    histogramGroup = new Fl_Group(X + 5, Y + 50, W - 10, 345);
    histogramArea = new Fl_Group(X + 5, Y + 50, W - 10, 270);
    histogramArea->box(FL_DOWN_BOX);
    // Closes the inner group, so the sliders and toggles below become children of histogramGroup
    // and not of the plot area.
    histogramArea->end();
    minimumSlider = new Fl_Slider(X + 5, Y + 340, 150, 25, "Left");
    minimumSlider->type(FL_HOR_NICE_SLIDER);
    minimumSlider->align(FL_ALIGN_RIGHT);
    minimumSlider->tooltip("Interactively change the minimum scaling value to adjust the display contrast. Refer to "
                           "the left red line in the histogram.");
    minimumSlider->callback(ctrl_cb, this);
    maximumSlider = new Fl_Slider(X + W - 160, Y + 340, 150, 25, "Right");
    maximumSlider->type(FL_HOR_NICE_SLIDER);
    maximumSlider->align(FL_ALIGN_LEFT);
    maximumSlider->tooltip("Interactively change the maximum scaling value to adjust the display contrast. Refer to "
                           "the right red line in the histogram.");
    maximumSlider->callback(ctrl_cb, this);
    // With the default slider range of 0 to 1 this puts Left and Right at opposite ends. These are
    // idle positions, which limitsRanged keeps away from the image.
    maximumSlider->value(1);
    showCalculationsButton = toggleButton(mid, Y + 340, 150, 25, "Show Calculations");
    showCalculationsButton->tooltip("Click here to get the printout of the KORVEX command which had calculated the "
                                    "statistics.\n\nYou can display the histogram again by clicking this button once "
                                    "more.");
    showCalculationsButton->callback(output_cb, this);
    // Deactivated on its own as well as through the group: activating histogramGroup alone leaves
    // this button disabled.
    showCalculationsButton->deactivate();
    localButton = toggleButton(X + 5, Y + 370, W - 10, 25,
                               "Click here to use the local image statistics for display contrast");
    localButton->tooltip("Click here to use the local image statistics (i.e. the minimum/maximum density values of "
                         "each image) to scale the display densities.");
    localButton->callback(localButton_cb, this);
    histogramGroup->end();
    // Disables the sliders and the local switch in one step, as they are children of this group.
    histogramGroup->deactivate();

    inverseButton = toggleButton(mid, Y + 410, 150, 25, "Inverse &Contrast");
    inverseButton->tooltip("Inverse the contrast of the displayed image. White will be black and vice versa.");
    inverseButton->callback(inverse_cb, this);
    startStopButton = toggleButton(mid, Y + 440, 150, 25, "Start movie");
    startStopButton->tooltip("Click here to start the movie.\n\nUse the slider to adjust the speed (frames per second)");
    startStopButton->callback(movieStartStopButton_cb, this);
    speedControl = new KorvexMovieCtrl(X + 5, Y + 480, W - 10, 25,
                                       "Use the slider to adjust the speed of the movie (frames per second)");
    speedControl->type(FL_HOR_NICE_SLIDER);
    speedControl->align(FL_ALIGN_BOTTOM);
    // a large font would make the text below the slider wider than the pane
    speedControl->labelsize(fittedLabelSize(speedControl->label(), speedControl->labelfont(),
                                            speedControl->labelsize(), W - 10, 25));
    // The upper bound must stay below 10: there the logarithm reaches 1, the delay becomes 0 and
    // the rate in the tip divides by zero. At 1.0 the delay is one second.
    speedControl->bounds(1.0, 9.999);
    speedControl->step(0.001);
    // Starts at a delay of 1 - log10(9), about 0.046 seconds, which the tip shows as 21.85 frames
    // per second.
    speedControl->value(9.0);
    speedControl->deactivate();
    speedControl->callback(KorvexMovieCtrl::value_cb, speedControl);
    // The tip is a window of its own, not a child of the panel.
    Fl_Group* saved = Fl_Group::current();
    // This pane is still the open group until end(), so the tip would otherwise be added to it as
    // a child.
    Fl_Group::current(nullptr);
    // The 1 by 1 size is only a start: setText fits the window to its text before the slider shows
    // it.
    speedControl->tipWindow = new KorvexMovieCtrlTipWin(1, 1);
    speedControl->tipWindow->hide();
    Fl_Group::current(saved);
    end();
}

// A pending timeout holds a bare pointer to this pane and would call movieTimer on a deleted
// object.
KorvexFileMovieBottomLeft::~KorvexFileMovieBottomLeft() { Fl::remove_timeout(movieTimer, this); }

// Bundles pointers to this page's widgets for the shared histogram functions. The struct is built
// afresh for each call and the pane's groups keep ownership of the widgets.
HistogramPanel KorvexFileMovieBottomLeft::histogramPanel() const {
    HistogramPanel p;
    p.statisticsButton = statisticsButton;
    p.histogramTitle = histogramTitle;
    p.histogramGroup = histogramGroup;
    p.histogramArea = histogramArea;
    p.minimumSlider = minimumSlider;
    p.maximumSlider = maximumSlider;
    p.showCalculationsButton = showCalculationsButton;
    return p;
}

void KorvexFileMovieBottomLeft::histogramButton_cb(Fl_Widget* w, void* data) {
    if (!korvexFileMovieTop) return;
    auto* pane = static_cast<KorvexFileMovieBottomLeft*>(data);
    if (!pane) return;
    if (greyHistogramButton(pane->histogramPanel(), movieInputText())) runMovieGreyLevelHistogram(w, pane);
}

// Both arguments are ignored; the work is done on the global panes. If nothing was plotted, the
// display keeps its limits. Otherwise they are taken afresh, so with the local switch on the image
// still uses its own scaling.
void runMovieGreyLevelHistogram(Fl_Widget*, void*) {
    if (!korvexFileMovieTop || !korvexFileMovieBottom || !korvexFileMovieRight) return;
    const std::string input = movieInputText();
    if (input.empty()) return;
    const HistogramOutcome outcome = runGreyLevelHistogram(HistogramPage::Movie, korvexFileMovieBottom->histogramPanel(), input);
    if (!outcome.plotted) return;
    // The display may have gone while morvash ran.
    KorvexDisplay* d = korvexFileMovieDisplay;
    if (!d) return;
    applyMovieLimits(korvexFileMovieBottom, d);
    reloadShownImage(d);
}

void KorvexFileMovieBottomLeft::output_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexFileMovieBottomLeft*>(data);
    if (pane) greyHistogramOutputSwitch(HistogramPage::Movie, pane->histogramPanel());
}

// Serves clicks and direct calls alike. Code that halts the movie first sets the toggle to 0 and
// then calls this, because value() does not run the callback.
void KorvexFileMovieBottomLeft::movieStartStopButton_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexFileMovieBottomLeft*>(data);
    if (!pane) return;
    Fl_Toggle_Button* toggle = pane->startStopButton;
    if (toggle->value()) {
        if (!korvexFileMovieTop) {
            toggle->value(0);
        } else if (movieInputText().empty()) {
            dialogs().alert("Please select an KORVEX image file first");
            toggle->value(0);
        } else if (!korvexFileMovieDisplay) {
            // No pair shown (the name named none): nothing to play.
            toggle->value(0);
        }
    }
    // The toggle is read a second time because the checks above may have reset it. A refused start
    // thus goes through the halt branch, which puts label, tooltip and slider back to rest.
    if (toggle->value()) {
        toggle->label("Halt movie");
        toggle->tooltip("Click here to halt the movie.");
        pane->speedControl->activate();
        // The timeout fires once; movieTimer arms the next one itself after each image it has
        // read.
        Fl::add_timeout(movieDelay(pane->speedControl->value()), movieTimer, pane);
    } else {
        toggle->label("Start movie");
        toggle->tooltip("Click here to start the movie.\n\nUse the slider to adjust the speed (images per second "
                        "displayed.)");
        pane->speedControl->deactivate();
        // Without a data argument this removes the pending movieTimer timeouts whatever their
        // pane, and does nothing if there are none.
        Fl::remove_timeout(movieTimer);
    }
    toggle->redraw();
}

// Plays one image per call: it moves the counter on, reads that image and arms the next timeout.
// Each early return leaves the timer unarmed, which ends the movie.
void KorvexFileMovieBottomLeft::movieTimer(void* data) {
    auto* pane = static_cast<KorvexFileMovieBottomLeft*>(data);
    KorvexDisplay* d = korvexFileMovieDisplay;
    if (!pane || !d || !d->locationCounter) {
        // The display has gone: the movie ends here.
        if (pane) {
            pane->startStopButton->value(0);
            movieStartStopButton_cb(pane->startStopButton, pane);
        }
        return;
    }
    // Wraps at the end of the file: with 12 images, location 11 leads to 12 and location 12 back
    // to 1.
    const int n = nextMovieLocation(d->locationCounter->value(), d->file.imageCount);
    d->locationCounter->value(n);
    // The image is read now, not from the display's own deferred load: a failed read halts the
    // movie after its one alert, before the next image is due. The alert runs the event loop, in
    // which the display may go.
    const std::shared_ptr<bool> alive = d->alive;
    d->counter_cb2();
    // The order matters: the flag and the global pointer are checked before lastLoadFailed, which
    // may be read only from a display that still exists. The middle test catches a different pair
    // shown during the alert.
    if (!*alive || korvexFileMovieDisplay != d || d->lastLoadFailed) {
        pane->startStopButton->value(0);
        movieStartStopButton_cb(pane->startStopButton, pane);
        return;
    }
    // repeat_timeout counts from when the last timeout was due, so the time spent reading the
    // image does not add to the delay. The slider is read each time, so a new speed applies from
    // the next image.
    Fl::repeat_timeout(movieDelay(pane->speedControl->value()), movieTimer, pane);
}

void KorvexFileMovieBottomLeft::ctrl_cb(Fl_Widget* w, void* data) {
    auto* pane = static_cast<KorvexFileMovieBottomLeft*>(data);
    if (!pane) return;
    // The shared histogram code handles the move first, with the moved slider as w; when it
    // returns false the display's limits and image stay untouched.
    if (!greyHistogramSliderMoved(HistogramPage::Movie, pane->histogramPanel(), w)) return;
    KorvexDisplay* d = korvexFileMovieDisplay;
    if (!d) return;
    d->file.greyMinimum = pane->minimumSlider->value();
    d->file.greyMaximum = pane->maximumSlider->value();
    reloadShownImage(d);
}

void KorvexFileMovieBottomLeft::localButton_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexFileMovieBottomLeft*>(data);
    if (!pane) return;
    // The label names what the next click will bring, so it is the opposite of the mode now in
    // force. It changes even with no display, and applyMovieLimits reads the switch later.
    if (pane->localButton->value())
        pane->localButton->label("Click here to use the selected min/max values from the global density histogram");
    else
        pane->localButton->label("Click here to use the minimum/maximum density values of each image");
    KorvexDisplay* d = korvexFileMovieDisplay;
    if (!d) return;
    applyMovieLimits(pane, d);
    reloadShownImage(d);
}

void KorvexFileMovieBottomLeft::inverse_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexFileMovieBottomLeft*>(data);
    if (!pane) return;
    Fl_Toggle_Button* toggle = pane->inverseButton;
    if (!korvexFileMovieTop) {
        // FLTK has already flipped the toggle when the callback runs, so a refusal has to set it
        // back.
        toggle->value(0);
        return;
    }
    if (movieInputText().empty()) {
        // Reset before the alert, because the alert runs the event loop and the button would look
        // pressed while the dialog waits.
        toggle->value(0);
        dialogs().alert("Please select an KORVEX image file first");
        return;
    }
    const bool on = toggle->value() != 0;
    toggle->label(on ? "Inverse &Contrast off" : "Inverse &Contrast");
    toggle->redraw();
    KorvexDisplay* d = korvexFileMovieDisplay;
    if (!d) return;
    d->inverse = on;
    // The picking view keeps a flag of its own, which has to agree with the display's before the
    // reload below.
    if (d->pickingView) d->pickingView->inverseGreyValues = on;
    // Cuts a fractional counter value to its whole location before the reload, for example 7.6 to
    // 7.
    if (d->locationCounter) d->locationCounter->value(static_cast<int>(d->locationCounter->value()));
    applyMovieLimits(pane, d);
    reloadShownImage(d);
}

KorvexFileMovieRight::KorvexFileMovieRight(int x, int y, int w, int h, const char* label) : Fl_Group(x, y, w, h, label) {
    box(FL_DOWN_BOX);
    imageArea = new Fl_Group(x + 5, y + 5, w - 10, h - 10);
    imageArea->box(FL_UP_BOX);
    // Closes the image area and then the pane. The area stays empty until korvexFileMovieShow
    // opens it again with begin() to add a display.
    imageArea->end();
    end();
}

KorvexFileMovieRight::~KorvexFileMovieRight() = default;

// ---- showing a file ----

void korvexFileMovieShow() {
    if (!korvexFileMovieTop || !korvexFileMovieBottom || !korvexFileMovieRight) return;
    const std::string text = movieInputText();
    if (text.empty()) return;
    KorvexFileMovieBottomLeft* bottom = korvexFileMovieBottom;
    // The movie is halted before the display is deleted, so no timeout stays armed for the old
    // pair.
    bottom->startStopButton->value(0);
    KorvexFileMovieBottomLeft::movieStartStopButton_cb(bottom->startStopButton, bottom);

    Fl_Group* area = korvexFileMovieRight->imageArea;
    // clear() deletes the old display, so the global pointer to it is reset directly afterwards.
    area->clear();
    korvexFileMovieDisplay = nullptr;
    // Recorded before the file is looked for, so a name refused during a histogram run is replaced
    // by this one even if it named no pair.
    shownName = text;
    if (korvexFileExists(text.c_str())) {
        // The existence check uses the name as typed, while the display is given the .hed name, so
        // either file of the pair can be entered.
        const std::string header = headerNameOf(text);
        Fl_Group* saved = Fl_Group::current();
        area->begin();
        auto* d = new KorvexDisplay(area->x(), area->y(), area->w(), area->h(), nullptr, header.c_str(), true, 0, 0, 0,
                                    0, 0, 0, 0, 1, true);
        area->end();
        // Puts back the group that was open before, since area->end() makes the area's parent the
        // current one.
        Fl_Group::current(saved);
        korvexFileMovieDisplay = d;
        if (d->scroll) d->scroll->tooltip("The input images are shown here in an endless loop (movie).");
        if (d->locationCounter) {
            // Sets the first location before the reload, whose callback works from the counter.
            d->locationCounter->value(1);
            reloadShownImage(d);
        }
    }
    // A new file starts with normal contrast: the toggle follows.
    bottom->inverseButton->value(0);
    bottom->inverseButton->label("Inverse &Contrast");
    // The old histogram and its limits belong to the previous file and say nothing about the
    // densities of this one.
    resetGreyHistogram(HistogramPage::Movie, bottom->histogramPanel());
    area->redraw();
    redrawMainWindow();
}

// ---- the toggle ----

void movieButton_cb(Fl_Widget* widget, void*) {
    // The & in both labels marks M as the shortcut letter, so the same key enters and leaves the
    // page.
    switchViewerPage(dynamic_cast<Fl_Button*>(widget), iMovie, "Exit &Movie", "&Movie");
}

// ---- building ----

namespace {

// Puts `pane` in the place of `placeholder` (same parent, same position among the children).
void replacePane(Fl_Group* placeholder, Fl_Group* pane) {
    Fl_Group* parent = placeholder ? placeholder->parent() : nullptr;
    if (!parent) return;
    // The index must be taken before the removal, as the placeholder cannot be found afterwards.
    // With children a, P, c it is 1; removing P leaves a, c, and inserting at 1 gives a, pane, c.
    const int index = parent->find(placeholder);
    parent->remove(placeholder);
    // remove() only detaches the placeholder and leaves its deletion to the caller.
    delete placeholder;
    parent->insert(*pane, index);
}

}  // namespace

void buildMoviePanes(Fl_Group* panes[3]) {
    // Expects the placeholders in the order input, controls, image area. If one is missing,
    // nothing is built and the globals stay as they were.
    if (!panes[0] || !panes[1] || !panes[2]) return;
    Fl_Group* saved = Fl_Group::current();
    // With no current group the new panes are built without a parent, so replacePane alone decides
    // where they go.
    Fl_Group::current(nullptr);
    auto* top = new KorvexFileMovieTopLeft(panes[0]->x(), panes[0]->y(), panes[0]->w(), panes[0]->h());
    auto* bottom = new KorvexFileMovieBottomLeft(panes[1]->x(), panes[1]->y(), panes[1]->w(), panes[1]->h());
    auto* right = new KorvexFileMovieRight(panes[2]->x(), panes[2]->y(), panes[2]->w(), panes[2]->h());
    Fl_Group::current(saved);
    bottom->box(FL_DOWN_BOX);
    // Deletes the placeholder, so position and size had to be read from all three before this
    // point.
    replacePane(panes[0], top);
    replacePane(panes[1], bottom);
    replacePane(panes[2], right);
    // The caller's array is updated too, as its old entries point to deleted placeholders.
    panes[0] = korvexFileMovieTop = top;
    panes[1] = korvexFileMovieBottom = bottom;
    panes[2] = korvexFileMovieRight = right;
    // The button is connected and enabled last, when the panes it leads to are in place.
    if (movieButton) {
        movieButton->callback(movieButton_cb);
        movieButton->activate();
    }
}
