/*
 * Builds the image display page and runs it: a file name field at the top left, contrast and
 * profile controls below it, and a gallery of the images on the right. A name entered in the field
 * goes through korvexFileDisplayShow, which clears what belonged to the last file and builds a new
 * gallery, while a file of curves is handed to the Plot page through the project file. The control
 * callbacks write grey limits or the inversion into the current gallery and reload it. A line
 * drawn in an image starts an external program whose result file is plotted in the profile area.
 * The panels find each other through global pointers, which are null while there is no panel,
 * gallery or plot, so callbacks test them first. Programs run while events are still handled,
 * hence the running flag, the generation count and the zero-delay timers.
 */
#include "viewers/viewer_input_pane.h"
#include "viewers/display_page.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/Fl_Wizard.H>

#include <cerrno>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "plot/plot_widget.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/pages.h"
#include "shell/runner.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "viewers/display_page_logic.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/grey_histogram.h"
#include "viewers/image_header.h"

// None of these pointers owns its widget: the FLTK group around a widget deletes it. Whoever
// clears such a group must therefore also null the pointer, as emptyProfileArea and
// korvexFileDisplayShow do.
KorvexFileDisplayTopLeft* korvexFileDisplayTop = nullptr;
KorvexFileDisplayBottomLeft* korvexFileDisplayBottom = nullptr;
KorvexFileDisplayRight* korvexFileDisplayRight = nullptr;
KorvexGallery* korvexFileDisplayGallery = nullptr;
KorvexPlot* korvexFileDisplayProfilePlot = nullptr;

namespace {

// Counts the files shown: a profile computed for an earlier file is not shown for a later one.
unsigned long displayGeneration = 0;

const char* const kStatisticsHelp =
    "If you click here the global statistics (using all input images) will be calculated and a histogram of all "
    "density values will be plotted.\n\nTwo red lines in the histogram mark the minimum and the maximum density used "
    "to scale the displayed images; move the sliders Left and Right below the histogram to change them.";

const char* const kProfileHelp =
    "Once an image is displayed you can get a density profile along a wanted line:\n\nPress the left mouse button "
    "on the start point of the line in the image, drag the mouse to the end point and release the button there.\n"
    "The densities of the pixels along the line are then shown here.";

void redrawMain() {
    if (iWindow) iWindow->redraw();
}

// The alerts naming a damaged pair just shown: raised from the event loop once its gallery is
// built and drawn, never from inside the key press that named the pair (the alert's own event
// loop would draw a gallery half built).
std::vector<std::string> pendingPairAlerts;

// The list is swapped into a local one before the first alert, because an alert runs an event loop
// in which another file can be chosen, and that empties or refills pendingPairAlerts during the
// loop. Fl::flush draws the new gallery first, so that the user sees it behind the message.
void raisePairAlerts(void*) {
    std::vector<std::string> alerts;
    alerts.swap(pendingPairAlerts);
    Fl::flush();
    for (const std::string& message : alerts) dialogs().alert(message);
}

// Timer and texts go together: a timer left behind would fire for a gallery that is gone, and
// texts left behind would be raised with the next file.
void dropPairAlerts() {
    Fl::remove_timeout(raisePairAlerts);
    pendingPairAlerts.clear();
}

// Anything that stat can reach counts, a directory as well, and a failure of any kind gives false.
bool fileExists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

// An empty path is skipped, and a file that was never written is no error, so this can be called
// after a failed run too.
void removeIfExists(const std::string& path) {
    if (!path.empty() && fileExists(path)) std::remove(path.c_str());
}

// Loading starts again at the gallery's own firstShown, so that a change of contrast does not
// throw the user back to the first image. Without a gallery nothing happens, which lets the
// controls be used before a file is shown.
void reloadGallery() {
    KorvexGallery* g = korvexFileDisplayGallery;
    if (g != nullptr) g->loadImages(g->firstShown, g);
}

// Fl_Group::clear deletes the children, the plot or the waiting text among them, so the plot
// pointer has to be nulled in the same step.
void emptyProfileArea(KorvexFileDisplayBottomLeft* p) {
    p->profileArea->clear();
    korvexFileDisplayProfilePlot = nullptr;
    p->profileArea->redraw();
}

// The widgets of the control panel the histogram works on.
HistogramPanel histogramPanel(KorvexFileDisplayBottomLeft* p) {
    // The struct is filled anew for each call and holds plain pointers into the panel, so it must
    // not be kept beyond the life of the panel. A widget that the histogram code is to work on has
    // to be added here.
    HistogramPanel panel;
    panel.statisticsButton = p->statisticsButton;
    panel.histogramTitle = p->histogramTitle;
    panel.histogramGroup = p->histogramGroup;
    panel.histogramArea = p->histogramArea;
    panel.minimumSlider = p->minimumSlider;
    panel.maximumSlider = p->maximumSlider;
    panel.showCalculationsButton = p->showCalculationsButton;
    panel.minimumLabel = p->minimumLabel;
    panel.maximumLabel = p->maximumLabel;
    return panel;
}

}  // namespace

// ---- the input panel ----

KorvexFileDisplayTopLeft::KorvexFileDisplayTopLeft(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label) {
    // The pane is built while this group is FLTK's current group, and end() below closes it. The
    // pane itself goes in as the data of specialFunction_cb, which casts it back to this type.
    const ViewerInputWidgets v = buildViewerInputPane(
        x, y, w, h, true,
        {"The input file containing the images to be displayed.",
         "Please specify the file name of the input file containing the images to be displayed. Use either the browse "
         "button or enter a file name in this field.",
         "Browse for the input file containing the images to be displayed."},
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

// The pointer is cleared only when it still names this panel: if a newer page has been built
// meanwhile, its registration must survive the end of the old one.
KorvexFileDisplayTopLeft::~KorvexFileDisplayTopLeft() {
    if (korvexFileDisplayTop == this) korvexFileDisplayTop = nullptr;
}

// The name field takes the keyboard focus when the panel appears, so a name can be typed at once.
// Every other event takes the normal path through Fl_Group.
int KorvexFileDisplayTopLeft::handle(int event) {
    if (event == FL_SHOW) {
        if (inputFile != nullptr && inputFile->input != nullptr) inputFile->input->take_focus();
        return 1;
    }
    return Fl_Group::handle(event);
}

// The data here is the input field, not the pane as in specialFunction_cb.
void KorvexFileDisplayTopLeft::inputDisplayFileButton_cb(Fl_Widget*, void* data) {
    browseViewerInput(static_cast<KorvexInpFile*>(data));
}

// Takes one of three ways: a name without a file only gets a message at the field, a file of
// curves goes to the Plot page, and everything else is shown here.
void KorvexFileDisplayTopLeft::specialFunction_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexFileDisplayTopLeft*>(data);
    if (pane == nullptr || pane->inputFile == nullptr) return;
    KorvexInpFile* field = pane->inputFile;
    const std::string name = field->text();
    if (!korvexFileExists(name)) {
        // The page keeps what it shows; the field's line says why the name shows nothing.
        showViewerInputProblem(field);
        korvexFileDisplayShow();
        return;
    }
    if (field->header != nullptr && isCurveHeader(field->header->file)) {
        // A file of curves is plotted by the Plot viewer, which finds its name under the key.
        if (projectFile.empty()) {
            dialogs().alert("The file " + name +
                            " holds curves, which the Plot viewer shows; without a project file it cannot be handed "
                            "over.\nPlease open it on the Plot page.");
            return;
        }
        // The name is stored before the field is emptied and the Plot page opened, since that page
        // reads it from the project file. When writing fails, the name stays in the field and the
        // page does not change.
        if (!writeProjectFileEntries(projectFile, {{kPlotFileNameKey, curveHandOffName(name)}}, "PAGE_")) {
            dialogs().alert("**ERROR: Cannot update project file " + projectFile);
            return;
        }
        field->text("");
        if (plotButton != nullptr) {
            // A button that still has FLTK's default callback has no page attached: calling it
            // would merely put the widget into FLTK's own queue, and the user would see nothing
            // happen.
            if (plotButton->callback() == Fl_Widget::default_callback) {
                dialogs().alert("The Plot viewer is not available in this build.");
                return;
            }
            // do_callback does not switch a toggle the way a mouse click does, so the button is
            // set to on by hand before its callback runs.
            plotButton->value(1);
            plotButton->do_callback(plotButton, plotButton->user_data());
        }
        return;
    }
    korvexFileDisplayShow();
}

// ---- the control panel ----

KorvexFileDisplayBottomLeft::KorvexFileDisplayBottomLeft(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    const int N = FL_NORMAL_SIZE;
    // Used to place the two middle buttons. With W = 560, half is 270 and such a button spans X +
    // 200 to X + 350, which leaves room for the slider that ends at X + 155, the one that starts
    // at X + 400, and their side labels.
    const int half = (W - 20) / 2;

    statisticsButton = new FittedButton(X + W / 2 - 150, Y + 10, 300, 25, "Calculate global &statistics");
    statisticsButton->tooltip(kStatisticsHelp);
    statisticsButton->callback(histogramButton_cb, this);

    // The title lies in the same strip as the statistics button, so only one of the two may be
    // visible at a time; at the start it is the button.
    histogramTitle = new Fl_Box(X + 5, Y + 10, W - 10, 40, "Histogram of the global density values");
    histogramTitle->labelfont(FL_BOLD);
    histogramTitle->labelsize(N);
    histogramTitle->align(FL_ALIGN_INSIDE | FL_ALIGN_CENTER);
    histogramTitle->tooltip(kStatisticsHelp);
    histogramTitle->hide();

    // This group takes in the histogram, its labels, both sliders and two toggle buttons, so that
    // a single activate or deactivate governs them all.
    histogramGroup = new Fl_Group(X + 5, Y + 50, W - 10, 315);
    histogramArea = new Fl_Group(X + 5, Y + 50, W - 10, 240);
    histogramArea->box(FL_DOWN_BOX);
    // Ending the inner group makes histogramGroup current again. Without it the sliders would
    // become children of histogramArea and be deleted whenever that area is cleared.
    histogramArea->end();

    minimumLabel = new Fl_Box(X + 5, Y + 290, 150, 20);
    minimumLabel->box(FL_NO_BOX);
    minimumLabel->labelcolor(FL_RED);
    minimumLabel->align(FL_ALIGN_CENTER);
    minimumSlider = new Fl_Slider(X + 5, Y + 310, 150, 25, "Left");
    minimumSlider->type(FL_HOR_NICE_SLIDER);
    minimumSlider->align(FL_ALIGN_RIGHT);
    minimumSlider->tooltip(
        "Interactively change the minimum scaling value to adjust the display contrast. Refer to the left red line in "
        "the histogram.");
    minimumSlider->callback(ctrl_cb, this);

    maximumLabel = new Fl_Box(X + W - 160, Y + 290, 150, 20);
    maximumLabel->box(FL_NO_BOX);
    maximumLabel->labelcolor(FL_RED);
    maximumLabel->align(FL_ALIGN_CENTER);
    maximumSlider = new Fl_Slider(X + W - 160, Y + 310, 150, 25, "Right");
    maximumSlider->type(FL_HOR_NICE_SLIDER);
    maximumSlider->align(FL_ALIGN_LEFT);
    maximumSlider->tooltip(
        "Interactively change the maximum scaling value to adjust the display contrast. Refer to the right red line "
        "in the histogram.");
    maximumSlider->callback(ctrl_cb, this);

    showCalculationsButton = new FittedToggleButton(X + 5 + half - 75, Y + 310, 150, 25, "Show Calculations");
    showCalculationsButton->tooltip(
        "Click here to get the printout of the KORVEX command which had calculated the statistics.\n\nYou can display "
        "the histogram again by clicking this button once more.");
    showCalculationsButton->callback(output_cb, this);
    // Has its own inactive state besides that of the group: activating histogramGroup alone does
    // not make this button usable.
    showCalculationsButton->deactivate();

    localButton = new FittedToggleButton(X + 5, Y + 340, W - 10, 25,
                                       "Click here to use the local image statistics for display contrast");
    localButton->tooltip(
        "Click here to use the local image statistics (i.e. the minimum/maximum density values of each image) to "
        "scale the display densities.");
    localButton->callback(localButton_cb, this);
    histogramGroup->end();
    histogramGroup->deactivate();

    // Created after histogramGroup has ended, so the inversion can be used while the histogram
    // controls are inactive.
    inverseButton = new FittedToggleButton(X + 5 + half - 75, Y + 380, 150, 25, "Inverse &Contrast");
    inverseButton->labelsize(N);
    inverseButton->tooltip("Inverse the contrast of the displayed image. White will be black and vice versa.");
    inverseButton->callback(inverse_cb, this);

    auto* profileTitle = new Fl_Box(X + 5, Y + 410, W - 10, 40, "Profile");
    profileTitle->labelfont(FL_BOLD);
    profileTitle->labelsize(N);
    profileTitle->align(FL_ALIGN_INSIDE | FL_ALIGN_CENTER);
    profileTitle->tooltip(kProfileHelp);

    // Takes the rest of the height less a margin of 5 pixels: with H = 680 it is 225 high and ends
    // at Y + 675.
    profileArea = new Fl_Group(X + 5, Y + 450, W - 10, H - 455);
    profileArea->box(FL_DOWN_BOX);
    profileArea->end();
    // A group does not call this by itself when a line is drawn; the area is handed to the
    // gallery, which runs the callback from there.
    profileArea->callback(profile_cb, this);
    profileArea->tooltip(kProfileHelp);
    end();
}

// The timer goes first and in any case, even when another panel is registered by now, since
// profileThread would otherwise be called with a deleted panel. The pointers cleared after the
// test name widgets inside this panel, which are deleted with it.
KorvexFileDisplayBottomLeft::~KorvexFileDisplayBottomLeft() {
    Fl::remove_timeout(profileThread, this);
    if (korvexFileDisplayBottom != this) return;
    korvexFileDisplayBottom = nullptr;
    korvexFileDisplayHistogramPlot = nullptr;
    korvexFileDisplayMarkerLeft = korvexFileDisplayMarkerRight = nullptr;
    korvexFileDisplayProfilePlot = nullptr;
    outputDisplay[histogramSlot(HistogramPage::Display)] = nullptr;
}

// Serves both sliders; the widget argument tells the histogram code which one moved. Both values
// are read back afterwards, not just that of the moved slider, so the gallery gets the pair as it
// stands after the histogram code has dealt with it.
void KorvexFileDisplayBottomLeft::ctrl_cb(Fl_Widget* widget, void* data) {
    auto* p = static_cast<KorvexFileDisplayBottomLeft*>(data);
    // Only after a histogram, and not while its print-out is shown.
    if (p == nullptr || !greyHistogramSliderMoved(HistogramPage::Display, histogramPanel(p), widget)) return;
    if (KorvexGallery* g = korvexFileDisplayGallery) {
        g->file.greyMinimum = p->minimumSlider->value();
        g->file.greyMaximum = p->maximumSlider->value();
        reloadGallery();
    }
}

void KorvexFileDisplayBottomLeft::histogramButton_cb(Fl_Widget* widget, void* data) {
    auto* p = static_cast<KorvexFileDisplayBottomLeft*>(data);
    if (p == nullptr || korvexFileDisplayTop == nullptr || korvexFileDisplayTop->inputFile == nullptr) return;
    if (!greyHistogramButton(histogramPanel(p), korvexFileDisplayTop->inputFile->text())) return;
    runDisplayGreyLevelHistogram(widget, p);
}

void KorvexFileDisplayBottomLeft::output_cb(Fl_Widget*, void* data) {
    auto* p = static_cast<KorvexFileDisplayBottomLeft*>(data);
    if (p != nullptr) greyHistogramOutputSwitch(HistogramPage::Display, histogramPanel(p));
}

// Ignores its arguments and works on the registered panels. The limits reach the gallery only when
// the outcome has a range, so a failed run leaves the contrast as it was.
void runDisplayGreyLevelHistogram(Fl_Widget*, void*) {
    KorvexFileDisplayBottomLeft* p = korvexFileDisplayBottom;
    if (korvexFileDisplayTop == nullptr || p == nullptr || korvexFileDisplayRight == nullptr) return;
    const std::string name = korvexFileDisplayTop->inputFile->text();
    if (name.empty()) return;
    const HistogramOutcome outcome = runGreyLevelHistogram(HistogramPage::Display, histogramPanel(p), name);
    // The gallery of the file the histogram was made of (a new file is refused while it runs).
    if (outcome.ranged) useGlobalLimitsInGallery(korvexFileDisplayGallery, outcome.left, outcome.right);
}

// Limits of 0 and 0 tell the gallery to scale each image by its own minimum and maximum. The
// sliders are not touched, so the global limits come back when the button is released: with
// sliders at -0.5 and 2.0, pressing sets 0 and 0, releasing sets -0.5 and 2.0 again. The label
// names what the next click will do.
void KorvexFileDisplayBottomLeft::localButton_cb(Fl_Widget*, void* data) {
    auto* p = static_cast<KorvexFileDisplayBottomLeft*>(data);
    if (p == nullptr) return;
    const bool local = p->localButton->value() != 0;
    p->localButton->label(local ? "Click here to use the selected min/max values for display contrast"
                                : "Click here to use the local image statistics for display contrast");
    p->localButton->redraw();
    if (KorvexGallery* g = korvexFileDisplayGallery) {
        g->file.greyMinimum = local ? 0.0 : p->minimumSlider->value();
        g->file.greyMaximum = local ? 0.0 : p->maximumSlider->value();
        reloadGallery();
    }
}

// FLTK has already switched the button when this runs, so each refusal sets it back to 0;
// otherwise it would look pressed with nothing inverted.
void KorvexFileDisplayBottomLeft::inverse_cb(Fl_Widget*, void* data) {
    auto* p = static_cast<KorvexFileDisplayBottomLeft*>(data);
    if (p == nullptr) return;
    Fl_Toggle_Button* b = p->inverseButton;
    if (korvexFileDisplayTop == nullptr || korvexFileDisplayTop->inputFile == nullptr) {
        b->value(0);
        return;
    }
    const std::string name = korvexFileDisplayTop->inputFile->text();
    if (name.empty()) {
        b->value(0);
        dialogs().alert("Please select an KORVEX image file first");
        return;
    }
    if (!korvexFileExists(name)) {
        b->value(0);
        dialogs().alert("Please select an existing KORVEX image file first");
        return;
    }
    const bool on = b->value() != 0;
    b->label(on ? "Inverse &Contrast off" : "Inverse &Contrast");
    b->redraw();
    if (KorvexGallery* g = korvexFileDisplayGallery) {
        g->inverseGreyValues = on;
        reloadGallery();
    }
}

// The gallery runs this from the tile's release: the work waits for a zero-delay timer, so that
// the program runs outside the tile's event handling (a new file may delete the tile meanwhile).
void KorvexFileDisplayBottomLeft::profile_cb(Fl_Widget*, void* data) {
    auto* p = static_cast<KorvexFileDisplayBottomLeft*>(data);
    if (p == nullptr) return;
    // Removing a waiting timer before adding one means that two releases in quick succession lead
    // to one run, not two.
    Fl::remove_timeout(profileThread, p);
    Fl::add_timeout(0.0, profileThread, p);
}

// Runs from the event loop, not in a thread of its own. The panel pointer is still valid here
// because the destructor removes this timer.
void KorvexFileDisplayBottomLeft::profileThread(void* data) {
    auto* p = static_cast<KorvexFileDisplayBottomLeft*>(data);
    p->profile_cb2(p->profileArea, p);
}

// Puts up a waiting text, runs the program with its answers, and replaces the text by a plot of
// the file it wrote. All checks come before the area is emptied, so a refusal leaves the last
// profile in place.
void KorvexFileDisplayBottomLeft::profile_cb2(Fl_Widget*, void*) {
    if (korvexFileDisplayTop == nullptr || korvexFileDisplayBottom == nullptr) return;
    // One profile at a time: the waiting text stands until the running one is done.
    if (profileRunning) return;
    KorvexInpFile* field = korvexFileDisplayTop->inputFile;
    // The line and pixel counts are read from the header words, so the header must have been
    // loaded.
    if (field == nullptr || field->header == nullptr || !field->header->file.headerWords) return;
    const imFile& f = field->header->file;
    const int lines = headerInt(f, 1, 13), pixels = headerInt(f, 1, 14);
    // No name for pardok's profile file (a folder the user may not write): nothing is run.
    std::string why;
    const std::string profileName = returnTemporaryFileName(".", "myProfile", &why);
    if (profileName.empty()) {
        dialogs().alert(noTemporaryFileMessage(".", why));
        return;
    }

    emptyProfileArea(this);
    // begin() and end() change FLTK's current group, and end() leaves the parent of the ended
    // group current. The saved group is put back so that widgets built elsewhere afterwards do not
    // land in this panel.
    Fl_Group* const current = Fl_Group::current();
    profileArea->begin();
    auto* wait = new Fl_Box(profileArea->x(), profileArea->y(), profileArea->w(), profileArea->h(),
                            "Calculating profile\nPlease wait...");
    wait->labelcolor(FL_RED);
    wait->labelsize(FL_NORMAL_SIZE + 4);
    wait->align(FL_ALIGN_INSIDE | FL_ALIGN_CENTER);
    profileArea->end();
    Fl_Group::current(current);
    profileArea->redraw();

    const std::string plt = profileName + ".plt";
    std::vector<std::string> command{"stand", "pardok"};
    std::vector<std::string> answers = profileAnswers(field->text(), korvexFileDisplayReturnValues, plt, lines, pixels);
    // Remembers which file the profile belongs to. If this is 4 and another file is shown during
    // the run, the count becomes 5, the comparison below fails and the result is dropped.
    const unsigned long generation = displayGeneration;
    // Must be set before the program starts, because events are handled while it runs and a second
    // line could come in here again.
    profileRunning = true;
    const bool ok = korvexExecute(command, answers, {}, false, 0, "", 0, false, true, false);
    profileRunning = false;
    // The waiting text goes whatever the result was, so after a failed run the area is empty.
    emptyProfileArea(this);
    // A file chosen while the program ran has its own, empty profile area.
    if (ok && generation == displayGeneration && fileExists(plt)) {
        profileArea->begin();
        std::vector<int> styles;
        auto* plot = new KorvexPlot(profileArea->x(), profileArea->y(), profileArea->w(), profileArea->h(), nullptr,
                                    nullptr, FL_BLACK, "Pixel in line", plt.c_str(), "%5.5g", "%5.5g", 0, 0, false,
                                    false, 0, {}, styles, 0, 0, 0, 0, 0, "Density", false, nullptr, nullptr, nullptr, 1,
                                    true, false, false, false, 0, 0, 0, 0, false, false, 4.0);
        plot->tooltip("The densities along the chosen line are shown as a profile here.");
        profileArea->end();
        Fl_Group::current(current);
        korvexFileDisplayProfilePlot = plot;
    }
    // The temporary file goes also after a failed run, which may have left it.
    removeIfExists(plt);
    redrawMain();
}

// ---- the image area ----

KorvexFileDisplayRight::KorvexFileDisplayRight(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label) {
    box(FL_DOWN_BOX);
    imageArea = new Fl_Group(x + 5, y + 5, w - 10, h - 10);
    imageArea->box(FL_UP_BOX);
    imageArea->end();
    end();
}

// The gallery is a child of imageArea and is deleted with it, so its pointer is cleared here too.
// Waiting alerts are dropped because they concern that gallery.
KorvexFileDisplayRight::~KorvexFileDisplayRight() {
    if (korvexFileDisplayRight != this) return;
    dropPairAlerts();
    korvexFileDisplayRight = nullptr;
    korvexFileDisplayGallery = nullptr;
}

// ---- showing a file ----

void korvexFileDisplayShow() {
    // Everything that can refuse the name comes first, before the old gallery is touched: a
    // missing panel, an empty or unknown name or a running histogram leaves the page as it is.
    KorvexFileDisplayTopLeft* top = korvexFileDisplayTop;
    KorvexFileDisplayBottomLeft* p = korvexFileDisplayBottom;
    KorvexFileDisplayRight* right = korvexFileDisplayRight;
    if (top == nullptr || p == nullptr || right == nullptr || top->inputFile == nullptr) return;
    const std::string name = top->inputFile->text();
    if (name.empty() || !korvexFileExists(name)) return;
    // The histogram's print-out panel lies in the histogram area until its program has ended.
    if (refuseInputWhileHistogramRuns(HistogramPage::Display)) return;
    // Counted up only once the file is accepted; from here on a profile still being computed
    // counts as outdated.
    ++displayGeneration;

    resetGreyHistogram(HistogramPage::Display, histogramPanel(p));
    emptyProfileArea(p);
    // Setting a value does not run the callback, so the label has to be put back by hand as well.
    p->inverseButton->value(0);
    p->inverseButton->label("Inverse &Contrast");

    // This deletes the old gallery. The pointer is nulled at once, so that a callback arriving
    // before the new gallery stands finds none instead of a deleted one.
    right->imageArea->clear();
    korvexFileDisplayGallery = nullptr;
    // Each naming of a damaged pair names it once (the gallery's own reloads stay quiet).
    dropPairAlerts();
    forgetNamedPairs();

    const std::string current = top->inputFile->text();
    if (korvexFileExists(current)) {
        Fl_Group* area = right->imageArea;
        Fl_Group* const outer = Fl_Group::current();
        area->begin();
        // The gallery reads the pair by its base name ("a.img" names the pair a as well).
        holdPairAlerts(true);
        // Built between begin() and end() of the area, so it becomes a child of it. It gets the
        // profile area as well, whose callback starts a profile.
        auto* gallery = new KorvexGallery(area->x(), area->y(), area->w(), area->h(), nullptr,
                                          cutExtension(current).c_str(), nullptr, 0, 0, p->profileArea, 0, 0, 0, false,
                                          false, false, 0, false, false, false, false, false, false, 4.0);
        holdPairAlerts(false);
        pendingPairAlerts = takeHeldPairAlerts();
        if (!pendingPairAlerts.empty()) Fl::add_timeout(0.0, raisePairAlerts);
        area->end();
        Fl_Group::current(outer);
        if (gallery->valid) {
            gallery->tooltip("The input image is displayed here.");
            // Registered only when valid; until then the pointer stays null and the contrast
            // controls have nothing to change.
            korvexFileDisplayGallery = gallery;
        } else {
            // A header that cannot be used (the input field has said why): nothing is shown.
            area->remove(gallery);
            delete gallery;
        }
        redrawMain();
        return;
    }
    // Reached when the pair passed the first existence test but not the second, for instance
    // because it was deleted in between. Each missing half is named, and the field is emptied so
    // that it does not keep a name that cannot be shown.
    if (!headerExists(current)) dialogs().alert("KORVEX header file does not exist\n(" + current + ".hed)");
    if (!imageExists(current)) dialogs().alert("KORVEX image density file does not exist\n(" + current + ".img)");
    top->inputFile->text("");
    redrawMain();
}

// ---- the toggle ----

void dispButton_cb(Fl_Widget* widget, void*) {
    switchViewerPage(dynamic_cast<Fl_Button*>(widget), iDisplay, "Exit &Display", "&Display");
}

// ---- the page ----

Fl_Group* buildDisplayViewerPage() {
    // The page starts hidden. Its left column spans x 15 to 575 with the input panel above the
    // controls, and the image area spans 585 to 1520; both columns end at y 840. Each panel closes
    // itself with end() in its constructor, so the next one becomes its sibling and not its child.
    auto* page = new Fl_Group(10, 30, 1520, 820);
    auto* inner = new Fl_Group(10, 30, 1520, 820);
    inner->box(FL_FLAT_BOX);
    inner->color(bc);
    auto* title = new Fl_Box(15, 30, 300, 25, "Display");
    title->labelfont(FL_BOLD);
    title->labelsize(FL_NORMAL_SIZE + 3);
    title->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    korvexFileDisplayTop = new KorvexFileDisplayTopLeft(15, 55, 560, 100);
    korvexFileDisplayTop->box(FL_DOWN_BOX);
    korvexFileDisplayBottom = new KorvexFileDisplayBottomLeft(15, 160, 560, 680);
    korvexFileDisplayBottom->box(FL_DOWN_BOX);
    korvexFileDisplayRight = new KorvexFileDisplayRight(585, 55, 935, 785);
    inner->end();
    // Makes inner take up all size changes of the page, and its panels scale with it.
    page->resizable(inner);
    page->end();
    page->hide();
    korvexFileDisplay[0] = korvexFileDisplayTop;
    korvexFileDisplay[1] = korvexFileDisplayBottom;
    korvexFileDisplay[2] = korvexFileDisplayRight;
    // No file is shown yet, so the pointers start as null; a page built anew must not take over
    // those of an earlier one.
    korvexFileDisplayGallery = nullptr;
    korvexFileDisplayHistogramPlot = nullptr;
    korvexFileDisplayMarkerLeft = korvexFileDisplayMarkerRight = nullptr;
    korvexFileDisplayProfilePlot = nullptr;
    return page;
}
