// The global grey-level histogram of the viewer pages (see grey_histogram.h).
#include "viewers/grey_histogram.h"
#include "viewers/contrast_menu.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Slider.H>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "plot/plot_widget.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/runner.h"
#include "shell/utilities.h"
#include "shell/file_checks.h"
#include "viewers/gallery.h"

// Runs the grey-level histogram of a viewer page from the button press to the moving of a limit,
// with the page's state held in globals picked by HistogramPage. A run empties the area, puts a
// print-out panel there, executes morvash, then adds a plot over it and derives the slider range
// from the plotted curve and two keys. Slider moves pass through the plain limit rules and come
// back as slider bounds, labels and marker lines. The running flag keeps a second run, a reset and
// a new input file away from an area that morvash's print-out is still using.
KorvexPlot* korvexFileDisplayHistogramPlot = nullptr;
Ca_LinePoint* korvexFileDisplayMarkerLeft = nullptr;
Ca_LinePoint* korvexFileDisplayMarkerRight = nullptr;
KorvexPlot* korvexFileMovieHistogramPlot = nullptr;
Ca_LinePoint* korvexFileMovieMarkerLeft = nullptr;
Ca_LinePoint* korvexFileMovieMarkerRight = nullptr;

namespace {

// Indexed by the numeric value of HistogramPage (Display 0, Movie 1), so a further page needs a
// further element here.
bool histogramRunning[2] = {false, false};

// Returns a reference to the page's global, so that callers can assign through it as well as read
// it; the two marker functions work the same way.
KorvexPlot*& plotOf(HistogramPage page) {
    return page == HistogramPage::Display ? korvexFileDisplayHistogramPlot : korvexFileMovieHistogramPlot;
}
Ca_LinePoint*& leftMarkerOf(HistogramPage page) {
    return page == HistogramPage::Display ? korvexFileDisplayMarkerLeft : korvexFileMovieMarkerLeft;
}
Ca_LinePoint*& rightMarkerOf(HistogramPage page) {
    return page == HistogramPage::Display ? korvexFileDisplayMarkerRight : korvexFileMovieMarkerRight;
}

// A key's value read as a number; false when empty or not a number.
bool keyNumber(const std::string& text, double& value) {
    // Works on a trimmed copy, so blanks around the number do not matter. `value` is written only
    // on success, which lets histogramRange keep its own default.
    std::string t = text;
    trim(t);
    if (t.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // The whole text must be used up: "12.5" passes, "12.5x" does not. Overflow and the words
    // strtod accepts for infinity and NaN are refused too, as they would give the sliders unusable
    // bounds.
    if (end == t.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// An empty path is the ordinary case of a run that needed no key file. The error_code form does
// not throw when the file cannot be removed, and a file that does not exist is no error.
void removeQuietly(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

void redrawMainWindow() {
    if (iWindow) iWindow->redraw();
}

// Empties the histogram area: plot, markers and print-out panel go, their globals with them.
void emptyArea(HistogramPage page, const HistogramPanel& panel) {
    const int slot = histogramSlot(page);
    if (panel.histogramArea) {
        // clear() deletes the child widgets, so the pointers below would dangle if they were kept;
        // the slider and print-out callbacks test them for null.
        panel.histogramArea->clear();
        panel.histogramArea->redraw();
    }
    plotOf(page) = nullptr;
    leftMarkerOf(page) = nullptr;
    rightMarkerOf(page) = nullptr;
    outputDisplay[slot] = nullptr;
}

void setLabel(Fl_Box* box, double value) {
    if (!box) return;
    // copy_label gives the box its own copy of the text, so the converted number need not outlive
    // this call.
    box->copy_label(ToString<double>(value));
    box->redraw();
}

// Setting a slider from code does not trigger its callback in FLTK, so greyHistogramSliderMoved
// can call this for both sliders without being entered again.
void applySlider(Fl_Slider* s, const LimitSlider& l) {
    if (!s) return;
    s->bounds(l.minimum, l.maximum);
    s->step(l.step);
    s->value(l.value);
    s->redraw();
}

LimitSlider readSlider(const Fl_Slider* s) {
    LimitSlider l;
    if (!s) return l;
    l.minimum = s->minimum();
    l.maximum = s->maximum();
    l.value = s->value();
    l.step = s->step();
    return l;
}

Ca_LinePoint* drawMarker(KorvexPlot* plot, double density) {
    // The inverse of densitiesOfPlot, with the same rule for a factor of 0: at a factor of 1000 a
    // density of 0.25 is drawn at 250.
    const double factor = plot->xFactor != 0 ? plot->xFactor : 1.0;
    return plot->addXMarker(plot, density * factor, FL_RED);
}

// `marker` is the page's global itself. It is null while the new line is being made, so it does
// not point to the deleted one; a marker that was not drawn before is fine, as deleting null does
// nothing.
void replaceMarker(KorvexPlot* plot, Ca_LinePoint*& marker, double density) {
    delete marker;
    marker = nullptr;
    marker = drawMarker(plot, density);
}

}  // namespace

// ---- plain rules ----

std::vector<std::string> morvashAnswers(const std::string& inputFile, const std::string& histogramFile,
                                        const std::string& projectFile) {
    // The answers go by position, so their order must match morvash's questions. The last file
    // name is the one morvash writes the extremes to, which may be a run's own key file instead of
    // the project file.
    return {"GUI_GLOBAL", inputFile, histogramFile, "0,0", "64,79", "NO", projectFile, "*"};
}

HistogramRange histogramRange(const std::vector<double>& densities, const std::string& minimumKey,
                              const std::string& maximumKey) {
    HistogramRange r;
    // The absolute value keeps the step positive for a curve with falling densities. With two
    // densities or fewer the step stays 0, ranged() is false and the sliders are left as they are.
    if (densities.size() > 2) r.step = std::fabs(densities[1] - densities[0]);
    if (!densities.empty()) {
        const auto [lo, hi] = std::minmax_element(densities.begin(), densities.end());
        r.minimum = *lo;
        r.maximum = *hi;
    }
    double v = 0;
    // Each key replaces its own end independently: densities from 0 to 10 with an empty minimum
    // key and a maximum key of "12.5" give 0 to 12.5.
    if (keyNumber(minimumKey, v)) r.minimum = v;
    if (keyNumber(maximumKey, v)) r.maximum = v;
    return r;
}

std::vector<double> densitiesOfPlot(const std::vector<double>& plotted, double xFactor) {
    const double f = xFactor != 0 ? xFactor : 1.0;
    std::vector<double> out;
    out.reserve(plotted.size());
    for (double x : plotted) out.push_back(x / f);
    return out;
}

// Each slider stops one step short of the other's far end, so the two limits cannot meet. For a
// range of 0 to 10 with step 0.5, Left runs from 0 to 9.5 and stands at 0, Right runs from 0.5 to
// 10 and stands at 10.
HistogramLimits initialLimits(const HistogramRange& range) {
    HistogramLimits l;
    l.left = {range.minimum, range.maximum - range.step, range.minimum, range.step};
    l.right = {range.minimum + range.step, range.maximum, range.maximum, range.step};
    return l;
}

void moveLeftLimit(HistogramLimits& limits, double value) {
    limits.left.value = value;
    // Written as a negated comparison so that a NaN also falls back to the lower bound. With Right
    // at 6, a Left of 6 or 7 goes back to its minimum, while 4 stays and, at a step of 0.5, raises
    // Right's lower bound to 4.5.
    if (!(limits.left.value < limits.right.value)) limits.left.value = limits.left.minimum;
    limits.right.minimum = limits.left.value + limits.right.step;
}

void moveRightLimit(HistogramLimits& limits, double value) {
    limits.right.value = value;
    // Equal limits count as crossed: with Left at 4, a Right of 4 jumps to its upper bound, and
    // Left's upper bound is then computed from that value, not from the one asked for.
    if (!(limits.right.value > limits.left.value)) limits.right.value = limits.right.maximum;
    limits.left.maximum = limits.right.value - limits.left.step;
}

// ---- the widgets ----

int histogramSlot(HistogramPage page) { return page == HistogramPage::Display ? 27 : 28; }
int histogramPageOffset(HistogramPage page) { return page == HistogramPage::Display ? 1 : 2; }

bool greyHistogramButton(const HistogramPanel& panel, const std::string& inputFile) {
    if (inputFile.empty()) {
        dialogs().alert("Please select an KORVEX image file first");
        return false;
    }
    if (!korvexFileExists(inputFile.c_str())) {
        dialogs().alert("Please select an existing KORVEX image file first");
        return false;
    }
    // The panel changes only after both checks have passed, so a refused input leaves it as it
    // was.
    if (panel.histogramGroup) panel.histogramGroup->activate();
    if (panel.histogramTitle) panel.histogramTitle->show();
    if (panel.statisticsButton) panel.statisticsButton->hide();
    return true;
}

HistogramOutcome runGreyLevelHistogram(HistogramPage page, const HistogramPanel& panel, const std::string& inputFile) {
    HistogramOutcome outcome;
    if (!panel.histogramArea || inputFile.empty()) return outcome;
    // A second start for the same page ends here with an empty outcome; otherwise emptyArea below
    // would delete the print-out panel that the first run still holds in `output`.
    if (histogramRunning[static_cast<int>(page)]) return outcome;
    const bool display = page == HistogramPage::Display;
    const int slot = histogramSlot(page);

    std::string why;
    const std::string histogramName = returnTemporaryFileName(".", "myHistogram", &why);
    // Without a project file (the command front end, a project not yet saved) the keys go into
    // a file of the run's own, which morvash creates.
    const std::string keyFile =
        projectFile.empty() && !histogramName.empty() ? returnTemporaryFileName(".", "myHistogramKeys", &why) : std::string();
    // The key file's name is asked for only when the first name was obtained, so `why` still holds
    // the reason of the call that failed.
    if (histogramName.empty() || (projectFile.empty() && keyFile.empty())) {
        // No name for morvash's files (a folder the user may not write): nothing is run.
        dialogs().alert(noTemporaryFileMessage(".", why));
        return outcome;
    }
    const std::string histogramFile = histogramName + ".plt";
    const std::string& keys = projectFile.empty() ? keyFile : projectFile;
    // The project file is not at risk here: when there is one, keyFile is empty and removeQuietly
    // skips it.
    const auto removeFiles = [&] {
        removeQuietly(histogramFile);
        removeQuietly(keyFile);
    };

    std::vector<std::string> command{"stand", "morvash"};
    std::vector<std::string> answers = morvashAnswers(inputFile, histogramFile, keys);

    // Emptied only once the file names are settled, so a run refused above leaves the earlier
    // histogram in place.
    emptyArea(page, panel);
    Fl_Group* area = panel.histogramArea;
    // Widgets made between begin() and end() become children of the area. end() makes the area's
    // parent the current group, which need not be the one that was current before, so that one is
    // put back.
    Fl_Group* saved = Fl_Group::current();
    area->begin();
    auto* output = new KorvexOutput(area->x(), area->y(), area->w(), area->h());
    area->end();
    Fl_Group::current(saved);
    outputDisplay[slot] = output;
    area->redraw();

    // Raised just for the time of the execution and lowered before the result is looked at, so a
    // failed run does not block the next one or a reset.
    histogramRunning[static_cast<int>(page)] = true;
    const bool ok = korvexExecute(command, answers, {}, true, histogramPageOffset(page), "", 0, false, true, false);
    histogramRunning[static_cast<int>(page)] = false;
    if (!ok) {
        removeFiles();
        redrawMainWindow();
        return outcome;
    }
    outcome.succeeded = true;
    if (panel.showCalculationsButton) panel.showCalculationsButton->activate();
    // Hidden and not deleted: outputDisplay[slot] still points to it, and
    // greyHistogramOutputSwitch shows it again on request.
    output->hide();

    std::error_code ec;
    // morvash can end well without leaving a curve. The outcome then has succeeded set but not
    // plotted, and only the Display page raises an alert.
    if (!std::filesystem::exists(histogramFile, ec)) {
        if (display) dialogs().alert(std::string("Error opening file: ") + histogramFile);
        removeFiles();
        redrawMainWindow();
        return outcome;
    }

    static std::vector<int> noStyles;
    noStyles.clear();
    saved = Fl_Group::current();
    area->begin();
    auto* plot = new KorvexPlot(area->x(), area->y(), area->w(), area->h(), nullptr, nullptr, FL_BLACK,
                                display ? "Density" : nullptr, histogramFile.c_str(), "%5.5g", "%5.5g", 0, 0, true,
                                false, 0, {}, noStyles, 0, 0, 0, 0, 0, display ? "Number" : nullptr, false, nullptr,
                                nullptr, nullptr, 1, true, false, false, false, 0, 0, 0, 0, false, false, 4.0);
    area->end();
    Fl_Group::current(saved);
    plot->tooltip(display ? "A histogram of the density values of all input images is shown here.\n"
                            "The red lines show the lower and upper limits; move the Left and Right sliders "
                            "to change the display contrast."
                          : "A histogram of the density values of all input movie images is shown here.\n"
                            "The red lines show the lower and upper limits; move the Left and Right sliders "
                            "to change the movie contrast.");
    plotOf(page) = plot;

    // A plot without data gives no densities; the step is then 0, so the histogram stays unranged
    // even when both keys can be read.
    const std::vector<double> densities =
        plot->data ? densitiesOfPlot(plot->data->xValues, plot->xFactor) : std::vector<double>{};
    // The keys are read before removeFiles, because without a project file they exist only in the
    // key file deleted there.
    const HistogramRange range =
        histogramRange(densities, readProjectFile(keys, "5003_GREY_HIST_MIN"), readProjectFile(keys, "5004_GREY_HIST_MAX"));
    outcome.plotted = true;
    // A histogram that is not ranged (equal extremes or no step) leaves sliders and labels
    // untouched and the markers null. The left and right values reported below are then whatever
    // the sliders held before.
    if (range.ranged()) {
        const HistogramLimits limits = initialLimits(range);
        applySlider(panel.minimumSlider, limits.left);
        applySlider(panel.maximumSlider, limits.right);
        setLabel(panel.minimumLabel, range.minimum);
        setLabel(panel.maximumLabel, range.maximum);
        leftMarkerOf(page) = drawMarker(plot, limits.left.value);
        rightMarkerOf(page) = drawMarker(plot, limits.right.value);
        outcome.ranged = true;
    }
    outcome.left = histogramLeftValue(panel);
    outcome.right = histogramRightValue(panel);
    removeFiles();
    redrawMainWindow();
    return outcome;
}

void useGlobalLimitsInGallery(KorvexGallery* gallery, double left, double right) {
    if (!gallery) return;
    if (gallery->contrastMenu && gallery->contrastMenu->size() > 3) {
        contrast_menu::selectItem(gallery->contrastMenu, contrast_menu::kGlobalMinMax);
        gallery->warnOnLargeFile = false;
        // The menu's own callback is called by hand, since selecting an item from code does not
        // run it. The warning is switched off beforehand because the callback may ask for it.
        KorvexGallery::mButton_cb(gallery->contrastMenu, gallery);
    }
    if (gallery->contrastGroup) gallery->contrastGroup->deactivate();
    // The limits are set after the menu callback, so they stand whatever it did to them, and
    // before loadImages, which redraws from the first location now shown and so keeps the user's
    // place.
    gallery->file.greyMinimum = left;
    gallery->file.greyMaximum = right;
    gallery->loadImages(gallery->firstShown, gallery);
}

bool greyHistogramRunning(HistogramPage page) { return histogramRunning[static_cast<int>(page)]; }

bool refuseInputWhileHistogramRuns(HistogramPage page) {
    if (!greyHistogramRunning(page)) return false;
    dialogs().popup("\nThe histogram is still being calculated.\n"
                    "Please choose a new input file when it has finished.\n\n",
                    5.0);
    return true;
}

void resetGreyHistogram(HistogramPage page, const HistogramPanel& panel) {
    // runGreyLevelHistogram still uses its print-out panel once morvash returns, so the area must
    // not be emptied before then.
    if (greyHistogramRunning(page)) return;
    if (panel.histogramGroup) panel.histogramGroup->deactivate();
    if (panel.statisticsButton) panel.statisticsButton->show();
    if (panel.histogramTitle) panel.histogramTitle->hide();
    emptyArea(page, panel);
    if (panel.showCalculationsButton) {
        // Switched off along with the emptied area, so that the button does not claim to show a
        // print-out that is gone; the next successful run activates it again.
        panel.showCalculationsButton->value(0);
        panel.showCalculationsButton->label("Show Calculations");
        panel.showCalculationsButton->deactivate();
    }
    // The limits shown were the earlier file's; the next histogram writes this file's.
    for (Fl_Box* label : {panel.minimumLabel, panel.maximumLabel}) {
        if (label == nullptr) continue;
        label->copy_label("");
        label->redraw();
    }
}

void greyHistogramOutputSwitch(HistogramPage page, const HistogramPanel& panel) {
    Fl_Button* toggle = panel.showCalculationsButton;
    if (!toggle) return;
    KorvexOutput* output = outputDisplay[histogramSlot(page)];
    KorvexPlot* plot = plotOf(page);
    const bool display = page == HistogramPage::Display;
    // Print-out and plot fill the same rectangle, so one is hidden whenever the other is shown.
    // The label names what the next click brings. Either may be missing, for instance the plot
    // after a failed run.
    if (toggle->value()) {
        if (output) output->show();
        if (plot) plot->hide();
        toggle->label("Show Profile");
        toggle->tooltip("Click here to display the histogram again instead of showing the command print out.");
    } else {
        if (output) output->hide();
        if (plot) plot->show();
        toggle->label(display ? "Show Calculation" : "Show Output");
        toggle->tooltip("Click here to get the printout of the KORVEX command which calculated the statistics. "
                        "You can display the histogram again by clicking this button once more.");
    }
    if (panel.histogramArea) panel.histogramArea->redraw();
    redrawMainWindow();
}

bool greyHistogramSliderMoved(HistogramPage page, const HistogramPanel& panel, Fl_Widget* slider) {
    KorvexPlot* plot = plotOf(page);
    // The plot is also invisible while the print-out is shown, so moving a slider then changes
    // neither limits nor markers.
    if (!plot || !plot->visible() || !panel.minimumSlider || !panel.maximumSlider) return false;
    // The moved slider already holds its new value here. It is passed through the limit rule,
    // which may send it back to its bound, and the result is written to the slider again.
    HistogramLimits limits{readSlider(panel.minimumSlider), readSlider(panel.maximumSlider)};
    if (slider == panel.minimumSlider) {
        moveLeftLimit(limits, limits.left.value);
        applySlider(panel.minimumSlider, limits.left);
        // The other slider is written too because its bound has changed, though its value, label
        // and marker stay the same.
        applySlider(panel.maximumSlider, limits.right);
        setLabel(panel.minimumLabel, limits.left.value);
        replaceMarker(plot, leftMarkerOf(page), limits.left.value);
    } else if (slider == panel.maximumSlider) {
        moveRightLimit(limits, limits.right.value);
        applySlider(panel.minimumSlider, limits.left);
        applySlider(panel.maximumSlider, limits.right);
        setLabel(panel.maximumLabel, limits.right.value);
        replaceMarker(plot, rightMarkerOf(page), limits.right.value);
    } else {
        return false;
    }
    redrawMainWindow();
    return true;
}

// A panel without the slider gives 0, so a caller cannot tell a missing slider from a limit of 0.
double histogramLeftValue(const HistogramPanel& panel) { return panel.minimumSlider ? panel.minimumSlider->value() : 0; }
double histogramRightValue(const HistogramPanel& panel) {
    return panel.maximumSlider ? panel.maximumSlider->value() : 0;
}
