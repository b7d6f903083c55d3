/*
 * Builds the three panes of the project page and moves values between them and the headers of the
 * input micrograph file. A change of the file name runs the left pane's hidden box, which
 * refreshes the file information, the display on the right and the preset values, in that order.
 * Edits in the middle pane raise a store request in the shared wizardCtrl variables, and a store
 * or a complete preset withdraws it. The panes find one another through three global pointers,
 * which may be null while a pane does not exist.
 */
#include "project/project_page.h"

#include "pages/common/header_values.h"
#include "pages/common/point_groups.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/pages.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "viewers/display.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/image_header.h"
#include "shell/group_fill.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_Wizard.H>

#include <algorithm>
#include <cmath>
#include <string>

// Each pane's constructor sets its pointer, and its destructor clears it only if it still points
// to that pane, so a replacement built earlier keeps its entry.
KorvexProjectPageLeft* projectPageLeftBox = nullptr;
KorvexProjectPageMiddle* projectPageMiddleBox = nullptr;
KorvexProjectPageRight* projectPageRightBox = nullptr;

const char* const kProjectPageStoreQuestion =
    "\nThe current values on this page have not yet been stored in the headers of the micrographs.\n"
    "Do you want to update the headers with the current values?\n\n"
    "\"Yes\": Store the values and move on.\n"
    "\"No\": Do not update the headers and move on.\n"
    "\"Cancel\": Stay on this 'Project' page.\n\n";

namespace {

const char* const kBrowseMessage = "\nPlease browse for input micrograph file.\n\n";

const char* const kDisplayTip =
    "The selected input micrograph is displayed here.\n\n"
    "Use the arrows of the location counter to show another micrograph of the file and the slider to "
    "zoom.\nWhile a particle-size field has the focus, draw a circle around a particle with the mouse to "
    "take its diameter into that field.";
const char* const kMovieDisplayTip =
    "The movie sum of the selected input micrograph movie is displayed here.\n\n"
    "Use the arrows of the location counter to show another movie sum of the file and the slider to "
    "zoom.\nWhile a particle-size field has the focus, draw a circle around a particle with the mouse to "
    "take its diameter into that field.";

// True when the wizard's visible child is number WizardChild. Child 0 does not count as this page,
// and the index is checked against the number of children before it is used.
bool pageShown() {
    return WizardChild != 0 && iWizard && WizardChild < iWizard->children() &&
           iWizard->value() == iWizard->child(WizardChild);
}

void redrawMain() {
    if (iWindow) iWindow->redraw();
}

void popup(const char* message) { dialogs().popup(message, frontEnv().timers.popup); }

std::string inputName() {
    return projectPageLeftBox && projectPageLeftBox->inputFile ? projectPageLeftBox->inputFile->text() : std::string();
}

// The first header record of the input file as the field read it; null when the field names no
// existing pair or its header could not be read.
const imFile* inputRecord() {
    if (!projectPageLeftBox || !projectPageLeftBox->inputFile) return nullptr;
    KorvexInpFile* field = projectPageLeftBox->inputFile;
    const std::string name = field->text();
    if (name.empty() || !korvexFileExists(name) || !field->header) return nullptr;
    const imFile& f = field->header->file;
    // The field keeps the header of the last name that had one: it must be this name's.
    if (!f.valid || !f.headerWords || f.headerFileName != cutExtension(name) + ".hed") return nullptr;
    return &f;
}

// A new widget joins the group that is open at the time, so these helpers must run between the
// construction of a pane or group and its end(). FLTK keeps the label pointer without copying the
// text, hence the literals passed here.
Fl_Box* titleBox(int x, int y, int w, int h, const char* label, int size = FL_NORMAL_SIZE + 1) {
    auto* b = new Fl_Box(x, y, w, h, label);
    b->box(FL_NO_BOX);
    b->labelfont(FL_HELVETICA_BOLD);
    b->labelsize(size);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    return b;
}

Fl_Box* labelBox(int x, int y, int w, int h, const char* label) {
    auto* b = new Fl_Box(x, y, w, h, label);
    b->box(FL_NO_BOX);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    return b;
}

// The label takes 140 pixels from X + 5 and the output starts at X + 145, which leaves a 5 pixel
// border at the right: with W 410 the output is 260 wide and ends at X + 405.
Fl_Output* infoOutput(int X, int y, int W, const char* label) {
    labelBox(X + 5, y, 140, 25, label);
    auto* out = new Fl_Output(X + 145, y, W - 150, 25);
    out->color(bc);
    return out;
}

// A value row of the middle pane: label, clamped number field and unit.
KorvexValueInput* valueRow(int X, int y, int W, const char* label, const char* unit, double value, double lo,
                           double hi, double step, Fl_Callback* cb, void* pane, const char* tip) {
    labelBox(X + 5, y, W - 155, 25, label);
    auto* field = new KorvexValueInput(X + W - 145, y, 90, 25);
    field->range(lo, hi);
    field->step(step);
    field->value(value);
    // Wherever this page sets a number field by code, previousValue is set with it, so that the
    // two agree until the user edits the field.
    field->previousValue(value);
    field->callback(cb, pane);
    field->tooltip(tip);
    if (unit) labelBox(X + W - 55, y, 50, 25, unit);
    return field;
}

Fl_Box* valueBox(int X, int y, int W, Fl_Color colour) {
    auto* b = new Fl_Box(X + 175, y, W - 180, 25);
    b->box(FL_DOWN_BOX);
    b->color(colour);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    return b;
}

// The label is copied because the callers pass temporary strings, which are gone when the box is
// next drawn.
void setBox(Fl_Box* box, const std::string& text) {
    box->copy_label(text.c_str());
    box->redraw();
}

// Collects what a store writes. Two entries can say "nothing chosen": pointGroup is -1 without a
// selected menu item, and movieFrames is 0 when the file is not taken as a movie file.
ProjectValues pageValues(const KorvexProjectPageMiddle& m) {
    ProjectValues v;
    v.voltage = m.voltage->value();
    v.sphericalAberration = m.sphericalAberration->value();
    v.focalDistance = m.focalDistance->value();
    v.objectiveAperture = m.objectiveAperture->value();
    v.pixelSize = m.pixelSize->value();
    v.pointGroup = m.pointgroupSymmetryIntl();
    v.movieFrames = m.movieFrames();
    v.lowerSize = m.lowerSize->value();
    v.upperSize = m.upperSize->value();
    return v;
}

}  // namespace

// ================================ the left pane ================================

KorvexProjectPageLeft::KorvexProjectPageLeft(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    projectPageLeftBox = this;
    // An invisible box of no size that serves as a carrier for a callback: the file field gets it
    // below as the widget to notify, both for a name and for an empty field.
    specialFunction = new Fl_Box(X, Y, 0, 0);
    specialFunction->box(FL_NO_BOX);
    specialFunction->callback(specialFunction_cb, this);
    specialFunction->hide();

    auto* top = new Fl_Box(X, Y, W, 200);
    top->box(FL_DOWN_BOX);
    Fl_Box* title = titleBox(X + 5, Y + 15, W - 10, 30, "Project information");
    title->tooltip("The project values are taken from the start page and cannot be changed here.\n\n"
                   "To change them go back to the start page.");
    projectName = infoOutput(X, Y + 55, W, "Project name");
    workingDirectory = infoOutput(X, Y + 85, W, "Working directory");
    prefix = infoOutput(X, Y + 115, W, "Prefix of file names");

    auto* lower = new Fl_Box(X, Y + 205, W, 580);
    lower->box(FL_DOWN_BOX);
    titleBox(X + 5, Y + 225, 245, 30, "Input micrograph file");
    micrographButton = new Fl_Button(X + 255, Y + 230, 150, 25, "Browse file");
    micrographButton->tooltip("Browse for the input micrograph file (KORVEX format).");
    inputFile = new KorvexInpFile(X + 5, Y + 265, 400, true, false, false);
    inputFile->notifyWidget = specialFunction;
    inputFile->emptyTarget = specialFunction;
    if (inputFile->input) {
        inputFile->input->tooltip("The input micrograph file in the KORVEX format.\n\n"
                                  "Its header records receive the values of this page.");
    }
    micrographButton->callback(micrographButton_cb, inputFile);

    titleBox(X + 5, Y + 325, 245, 30, "The micrograph\nidentification number(s)");
    numbersButton = new Fl_Button(X + 255, Y + 325, 150, 30, "Set via file of numbers");
    numbersButton->callback(nothing_cb, this);
    numbersBuffer = new Fl_Text_Buffer(1024);
    // The editor takes the height left below it, but at least 10: an H of 785 gives 405, and an H
    // of 385 would leave 5 and gives 10.
    numbersEditor = new TextEditor(X + 5, Y + 375, 400, std::max(10, H - 375 - 5));
    numbersEditor->buffer(numbersBuffer);
    numbersEditor->tooltip("The identification numbers of the micrographs, one number per line.");
    end();
}

KorvexProjectPageLeft::~KorvexProjectPageLeft() {
    // The editor is a child and is destroyed later, by the group's own destructor. It must let go
    // of the buffer first, or it would reach into freed memory then.
    if (numbersEditor) numbersEditor->buffer(nullptr);
    delete numbersBuffer;
    numbersBuffer = nullptr;
    if (projectPageLeftBox == this) projectPageLeftBox = nullptr;
}

int KorvexProjectPageLeft::handle(int event) {
    // The filling below happens when the page comes into view and a project prefix is set; other
    // events go straight to the group.
    if (event != FL_SHOW || !pageShown() || iPrefix.empty()) return Fl_Group::handle(event);
    // The flag of this page asks for one fresh start: the old file name is dropped and the flag is
    // cleared, so the next showing keeps what the user has chosen by then.
    if (WizardChild >= 0 && WizardChild < static_cast<int>(resetInputFileName.size()) &&
        resetInputFileName[static_cast<std::size_t>(WizardChild)]) {
        inputFile->text("");
        resetInputFileName[static_cast<std::size_t>(WizardChild)] = false;
    }
    // The project information first: naming the input file may raise the message about suggested
    // values, and the page stands behind it filled.
    projectName->value(ProjectInfoName.c_str());
    workingDirectory->value(ProjectInfoCWD.c_str());
    prefix->value(ProjectInfoPrefix.c_str());
    const std::string current = inputFile->text();
    if (!current.empty()) {
        inputFile->text(current);
    } else if (!projectFile.empty()) {
        // A name already in the field wins. Otherwise the project file's 0030 entry is tried, then
        // the 0020 entry if the first is empty or names no existing file. When neither exists the
        // field is set to an empty name.
        std::string name = readProjectFile(projectFile, "0030_MICROGRAPH_INPUT");
        if (name.empty() || !korvexFileExists(name)) name = readProjectFile(projectFile, "0020_MICROGRAPH_IMPORT");
        if (!name.empty() && !korvexFileExists(name)) name.clear();
        inputFile->text(name);
    }
    return Fl_Group::handle(event);
}

void KorvexProjectPageLeft::specialFunction_cb(Fl_Widget*, void* pane) {
    auto* left = static_cast<KorvexProjectPageLeft*>(pane);
    const std::string name = left->inputFile->text();
    KorvexProjectPageMiddle* middle = projectPageMiddleBox;
    if (!name.empty() && korvexFileExists(name)) {
        // The boxes follow the file: a newly chosen file never shows the sizes of the one before.
        if (middle && !middle->informationPending)
            middle->fillInformation(middle->movieButton->value() ? static_cast<int>(middle->framesSpinner->value()) : 1);
        // The display comes before the presets: a preset with movie frames builds the display
        // again with its own frame count, and that later one must remain.
        KorvexProjectPageMicrographDisplay(1);
        // Filling in a movie preset runs infoPanelButton_cb, which raises a store request. With a
        // complete preset there is nothing new to store, so the request is withdrawn afterwards.
        if (KorvexProjectPagePresetProjectValues(left)) KorvexProjectPageDeactivateStoreHeaderValuesRequest();
        redrawMain();
    } else {
        if (middle && !middle->informationPending) middle->fillInformation(1);
        KorvexProjectPageClearDisplay();
    }
}

void KorvexProjectPageLeft::micrographButton_cb(Fl_Widget*, void* data) {
    auto* field = static_cast<KorvexInpFile*>(data);
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, true, "");
    // The field changes only when exactly one file was chosen; a cancelled browser leaves the name
    // as it was.
    if (chooser.count == 1 && !chooser.name.empty()) field->text(chooser.name);
}

void KorvexProjectPageLeft::nothing_cb(Fl_Widget*, void*) {
    popup("\nSorry. This option is not yet implemented.\n\n");
}

// ================================ the middle pane ================================

KorvexProjectPageMiddle::KorvexProjectPageMiddle(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    projectPageMiddleBox = this;
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    // Stands for the page's store action: its address goes into wizardCtrlFunction with each store
    // request, and its callback reports the outcome in wizardCtrlError.
    wizardBox = new Fl_Box(X, Y, 0, 0);
    wizardBox->box(FL_NO_BOX);
    wizardBox->callback(wizardBox_cb, this);
    wizardBox->hide();

    auto* em = new Fl_Group(X + 5, Y + 15, W - 10, 175);
    titleBox(X + 5, Y + 15, W - 10, 25, "Electron microscopy parameters");
    voltage = valueRow(X, Y + 45, W, "Acceleration voltage", "kV", 300, 10, 100000, 10, emParameter_cb, this,
                       "The acceleration voltage of the electron microscope in kV.");
    sphericalAberration = valueRow(X, Y + 75, W, "Spherical aberration", "mm", 2.7, 0, 10, 0.01, emParameter_cb, this,
                                   "The spherical aberration of the objective lens in mm.");
    focalDistance = valueRow(X, Y + 105, W, "Focal distance of obj.", "mm", 3.4, 0, 100000, 0.1, emParameter_cb, this,
                             "The focal distance of the objective lens in mm.");
    objectiveAperture = valueRow(X, Y + 135, W, "Objective aperture", "\xc2\xb5m", 120, 1, 1000, 1, emParameter_cb,
                                 this, "The diameter of the objective aperture in \xc2\xb5m.");
    pixelSize = valueRow(X, Y + 165, W, "Pixel size", "\xc3\x85", 0, 0, 100000, 0.01, emParameter_cb, this,
                         "The pixel size of the micrographs in \xc3\x85ngstr\xc3\xb6m.");
    em->end();

    titleBox(X + 5, Y + 230, W - 10, 30, "Micrograph file");
    movieButton = new Fl_Round_Button(X + 5, Y + 265, W - 10, 25, "contains movie frames");
    movieButton->type(FL_RADIO_BUTTON);
    movieButton->callback(infoPanelButton_cb, this);
    movieButton->tooltip("The micrograph file holds the frames of movies, one movie after the other.");
    framesGroup = new KorvexSpinner(X + 5, Y + 295, W - 10, 25, "Number of frames", 140);
    framesSpinner = framesGroup->spinner();
    framesSpinner->type(FL_INT_INPUT);
    framesSpinner->format("%.0f");
    framesSpinner->range(2, 10000);
    framesSpinner->step(1);
    framesSpinner->value(2);
    framesSpinner->callback(infoPanelSpinner_cb, this);
    framesSpinner->tooltip("The number of frames of one movie.");
    // Matches the starting choice of single images; infoPanelButton_cb switches the group on with
    // the movie button.
    framesGroup->deactivate();
    singleButton = new Fl_Round_Button(X + 5, Y + 325, W - 10, 25, "contains single images");
    singleButton->type(FL_RADIO_BUTTON);
    singleButton->value(1);
    singleButton->callback(infoPanelButton_cb, this);
    singleButton->tooltip("Every image of the micrograph file is one micrograph.");

    heightLabel = labelBox(X + 5, Y + 365, 150, 25, "Micrograph height (X)");
    heightBox = valueBox(X, Y + 365, W, bc);
    widthLabel = labelBox(X + 5, Y + 395, 150, 25, "Micrograph width (Y)");
    widthBox = valueBox(X, Y + 395, W, bc);
    imagesLabel = labelBox(X + 5, Y + 425, 150, 25, "Number of images");
    imagesBox = valueBox(X, Y + 425, W, bc);
    // The warning shares its space with the movie count at Y + 455, so the callbacks show one of
    // them at a time and move the particle rows below it.
    framesWarning = new Fl_Box(X + 5, Y + 440, W - 10, 100,
                               "The number of frames you have entered,\ndoes not match the number of images\nin the "
                               "micrograph file.");
    framesWarning->box(FL_NO_BOX);
    framesWarning->labelfont(FL_HELVETICA_BOLD);
    framesWarning->labelcolor(FL_RED);
    framesWarning->align(FL_ALIGN_INSIDE | FL_ALIGN_CENTER);
    framesWarning->hide();
    moviesLabel = labelBox(X + 5, Y + 455, 150, 25, "Number of movies");
    moviesBox = valueBox(X, Y + 455, W, FL_WHITE);
    moviesLabel->hide();
    moviesBox->hide();

    // The particle rows form a group of their own so that moveParticles can shift them as one
    // block.
    particlesGroup = new Fl_Group(X + 5, Y + 480, W - 10, 150);
    titleBox(X + 5, Y + 480, W - 10, 25, "Particles");
    lowerSize = valueRow(X, Y + 510, W, "Typical lower size", "Pixel", 0, 0, 100000, 1, lowerSizeBox_cb, this,
                         "The typical lower size (diameter) of the particles in pixels.\n\n"
                         "Click into the field and draw a circle around a small particle in the micrograph.");
    lowerSize->measuring(true);
    // The second callback of the lower size also raises the upper size when needed, while the
    // first just requests a store.
    lowerSize->secondCallback(lowerSizeBox_ucb, this);
    upperSize = valueRow(X, Y + 540, W, "Typical upper size", "Pixel", 0, 0, 100000, 1, upperSizeBox_cb, this,
                         "The typical upper size (diameter) of the particles in pixels.\n\n"
                         "Click into the field and draw a circle around a large particle in the micrograph.");
    upperSize->measuring(true);
    upperSize->secondCallback(upperSizeBox_cb, this);
    labelBox(X + 5, Y + 570, 150, 25, "Point-group symmetry");
    pointGroup = new Fl_Choice(X + 160, Y + 570, W - 165, 25);
    pointGroup->tooltip("The point-group symmetry of the particles (Schoenflies or international symbol).");
    // A "/" in a path makes FLTK build submenus, so the label of a chosen item is the last part of
    // its path.
    for (const std::string& path : pointgroupMenuPaths())
        pointGroup->add(path.c_str(), 0, pointgroupSymmetryMenuButton_cb, this,
                        pointgroupDividerAfter(path) ? FL_MENU_DIVIDER : 0);
    pointGroup->value(nullptr);   // no group until the header gives one or the user chooses one
    nfoldGroup = new Fl_Group(X + 5, Y + 600, W - 10, 25);
    labelBox(X + 5, Y + 600, W - 155, 25, "\"n\"-fold rotation axis");
    nfold = new KorvexValueInput(X + W - 145, Y + 600, 90, 25);
    nfold->range(kNFoldLeast, kNFoldMost);
    nfold->step(1);
    nfold->value(1);
    nfold->previousValue(1);
    nfold->tooltip("The \"n\" of the rotation axis of the chosen point group.");
    nfoldGroup->end();
    nfoldGroup->hide();
    particlesGroup->end();

    storeButton = new Fl_Button(X + 5, Y + 745, W - 10, 25, "Store values in header file");
    storeButton->callback(storeHeaderValuesButton_cb, this);
    storeButton->tooltip("Store the values of this page in every header record of the input micrograph file.");
    end();
}

KorvexProjectPageMiddle::~KorvexProjectPageMiddle() {
    // The pending request points to a child of this pane. It is dropped here, before the child is
    // destroyed, so that no one runs the callback of a deleted box.
    if (wizardCtrlFunction == wizardBox) {
        wizardCtrlFunction = nullptr;
        wizardCtrlConfirm = false;
    }
    if (projectPageMiddleBox == this) projectPageMiddleBox = nullptr;
}

int KorvexProjectPageMiddle::handle(int event) {
    // The flag is cleared only once there is a file name to fill from, so a page shown without one
    // tries again at the next showing.
    if (event == FL_SHOW && pageShown() && informationPending) {
        if (!inputName().empty()) {
            fillInformation(movieButton->value() ? static_cast<int>(framesSpinner->value()) : 1);
            informationPending = false;
        } else {
            KorvexProjectPageClearDisplay();
        }
    }
    return Fl_Group::handle(event);
}

// Gives a frame count only if it divides the images evenly: 4 frames for 10 images raise the
// warning, and the result is 0 as for single images.
int KorvexProjectPageMiddle::movieFrames() const {
    if (movieButton->value() && !framesWarning->visible() && framesSpinner->value() > 1)
        return static_cast<int>(framesSpinner->value());
    return 0;
}

int KorvexProjectPageMiddle::pointgroupSymmetryIntl() const {
    const Fl_Menu_Item* item = pointGroup->mvalue();
    if (!item || !item->label()) return -1;
    // The field holds a double, so it is rounded, not cut: 2.9999999 must count as a 3-fold axis.
    return pointgroupCode(item->label(), static_cast<int>(std::lround(nfold->value())));
}

// Shows the row for "n" only with the three menu labels that need a number. A null label, meaning
// no choice, hides it.
void KorvexProjectPageMiddle::showNfoldFor(const char* label) {
    const std::string l = label ? label : "";
    if (l == "CN" || l == "DN" || l == "N") nfoldGroup->show(); else nfoldGroup->hide();
}

void KorvexProjectPageMiddle::pointgroupSymmetry(int code) {
    // Emptied first, so that a code without a menu path leaves no group selected instead of the
    // one before. An nfold of 0 leaves the number field as it is.
    pointGroup->value(nullptr);
    const PointGroupSelection s = pointgroupSelection(code);
    if (!s.path.empty())
        if (const Fl_Menu_Item* item = pointGroup->find_item(s.path.c_str())) pointGroup->value(item);
    if (s.nfold != 0) {
        nfold->value(s.nfold);
        nfold->previousValue(s.nfold);
    }
    showNfoldFor(pointGroup->mvalue() ? pointGroup->mvalue()->label() : nullptr);
    pointGroup->redraw();
}

void KorvexProjectPageMiddle::fillInformation(int frames) {
    const imFile* f = inputRecord();
    if (!f) {
        setBox(heightBox, "");
        setBox(widthBox, "");
        setBox(imagesBox, "");
        setBox(moviesBox, "");
        return;
    }
    // The first record holds the number of images less one. It is widened to 64 bits before the 1
    // is added, so the largest int does not overflow. A stored 119 gives 120 images, and with 40
    // frames 3 movies; a remainder is cut off by the division.
    const std::int64_t images = static_cast<std::int64_t>(headerInt(*f, 1, 2)) + 1;
    setBox(heightBox, std::to_string(headerInt(*f, 1, 13)));
    setBox(widthBox, std::to_string(headerInt(*f, 1, 14)));
    setBox(imagesBox, std::to_string(images));
    // A frame count of 0 or less leaves the box empty, which also keeps the division from 0.
    setBox(moviesBox, frames > 0 ? std::to_string(images / frames) : std::string());
}

void KorvexProjectPageMiddle::moveParticles(int y) {
    // Moving an FLTK group moves its children along. The whole pane is redrawn because the rows
    // leave a strip behind that belongs to the pane.
    particlesGroup->position(particlesGroup->x(), y);
    redraw();
}

void KorvexProjectPageMiddle::emParameter_cb(Fl_Widget*, void* pane) {
    KorvexProjectPageActivateStoreHeaderValuesRequest(pane);
}

void KorvexProjectPageMiddle::lowerSizeBox_cb(Fl_Widget*, void* pane) {
    KorvexProjectPageActivateStoreHeaderValuesRequest(pane);
}

void KorvexProjectPageMiddle::lowerSizeBox_ucb(Fl_Widget*, void* pane) {
    auto* m = static_cast<KorvexProjectPageMiddle*>(pane);
    // Keeps the pair in order: a lower size of 80 with an upper size of 60 raises the upper one to
    // 80.
    if (m->lowerSize->value() > m->upperSize->value()) {
        m->upperSize->value(m->lowerSize->value());
        m->upperSize->previousValue(m->lowerSize->value());
    }
    KorvexProjectPageActivateStoreHeaderValuesRequest(pane);
}

void KorvexProjectPageMiddle::upperSizeBox_cb(Fl_Widget*, void* pane) {
    KorvexProjectPageActivateStoreHeaderValuesRequest(pane);
}

void KorvexProjectPageMiddle::infoPanelButton_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<KorvexProjectPageMiddle*>(pane);
    // Runs for a click on either radio button and also for a movie preset, so the request is
    // raised in both cases; the preset's caller withdraws it if the header was complete.
    KorvexProjectPageActivateStoreHeaderValuesRequest(pane);
    int frames = 1;
    if (m->movieButton->value()) {
        m->framesGroup->activate();
        if (m->framesSpinner->value() > 1) {
            m->moviesLabel->show();
            m->moviesBox->show();
            // The particle rows go 30 below the last visible box: from Y + 455 with height 25 to Y
            // + 510 for movies, and from Y + 425 back to their first place, Y + 480, for single
            // images.
            m->moveParticles(m->moviesBox->y() + m->moviesBox->h() + 30);
        }
        frames = static_cast<int>(m->framesSpinner->value());
    } else {
        m->framesGroup->deactivate();
        m->framesWarning->hide();
        m->moviesLabel->hide();
        m->moviesBox->hide();
        m->moveParticles(m->imagesBox->y() + m->imagesBox->h() + 30);
    }
    // The boxes are filled with the same frame count that the display gets, 1 for single images,
    // so that both describe the file alike.
    if (!inputName().empty()) m->fillInformation(frames);
    KorvexProjectPageMicrographDisplay(frames);
}

void KorvexProjectPageMiddle::infoPanelSpinner_cb(Fl_Widget*, void* pane) {
    auto* m = static_cast<KorvexProjectPageMiddle*>(pane);
    // Without the movie choice or a file there is nothing to count, so the display is built for
    // single images and no store is requested.
    if (!m->movieButton->value() || inputName().empty()) {
        KorvexProjectPageMicrographDisplay(1);
        return;
    }
    KorvexProjectPageActivateStoreHeaderValuesRequest(pane);
    const int frames = static_cast<int>(m->framesSpinner->value());
    const imFile* f = inputRecord();
    const std::int64_t images = f ? static_cast<std::int64_t>(headerInt(*f, 1, 2)) + 1 : 0;
    // The test for fewer than 2 frames comes first, so the remainder is never taken by 0. With 120
    // images, 40 frames pass as 3 movies and 50 leave 20 over, which brings up the warning. An
    // unreadable header counts as 0 images and passes with 0 movies.
    if (frames < 2 || images % frames != 0) {
        m->moviesBox->hide();
        m->framesWarning->show();
        m->moviesLabel->hide();
        // The warning is taller than the count it replaces: it reaches from Y + 440 to Y + 540,
        // and the particle rows start 10 below that.
        m->moveParticles(m->framesWarning->y() + m->framesWarning->h() + 10);
    } else {
        setBox(m->moviesBox, std::to_string(images / frames));
        m->framesWarning->hide();
        m->moviesLabel->show();
        m->moviesBox->show();
        m->moveParticles(m->moviesLabel->y() + m->moviesLabel->h() + 30);
    }
    KorvexProjectPageMicrographDisplay(frames);
}

void KorvexProjectPageMiddle::pointgroupSymmetryMenuButton_cb(Fl_Widget* w, void* pane) {
    auto* m = static_cast<KorvexProjectPageMiddle*>(pane);
    auto* choice = static_cast<Fl_Choice*>(w);
    const Fl_Menu_Item* item = choice->mvalue();
    // An empty choice has no item; the null label then hides the "n" row.
    m->showNfoldFor(item ? item->label() : nullptr);
    redrawMain();
}

void KorvexProjectPageMiddle::wizardBox_cb(Fl_Widget*, void* pane) {
    // Leaves the result where the wizard's control variables are kept: a failed store sets the
    // error flag, a successful one clears it.
    wizardCtrlError = !KorvexProjectPageStoreProjectValues(pane);
}

void KorvexProjectPageMiddle::storeHeaderValuesButton_cb(Fl_Widget*, void* pane) {
    // A failed store returns before the request is withdrawn, so the values still count as not
    // stored.
    if (!KorvexProjectPageStoreProjectValues(pane)) return;
    KorvexProjectPageDeactivateStoreHeaderValuesRequest();
    // A store changes nothing on the page: say that it was done.
    popup(("\nThe values are stored in the headers of " + inputName() + ".\n\n").c_str());
}

// ================================ the right pane ================================

KorvexProjectPageRight::KorvexProjectPageRight(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    projectPageRightBox = this;
    box(FL_DOWN_BOX);
    displayGroup = new Fl_Group(X, Y, W, H);
    displayGroup->box(FL_DOWN_BOX);
    // Closed at once and left empty: KorvexProjectPageMicrographDisplay puts the display in later
    // and clears the group each time.
    displayGroup->end();
    end();
}

KorvexProjectPageRight::~KorvexProjectPageRight() {
    if (projectPageRightBox == this) projectPageRightBox = nullptr;
}

Fl_Group* makeProjectPageLeft(int x, int y, int w, int h) { return new KorvexProjectPageLeft(x, y, w, h); }
Fl_Group* makeProjectPageMiddle(int x, int y, int w, int h) { return new KorvexProjectPageMiddle(x, y, w, h); }
Fl_Group* makeProjectPageRight(int x, int y, int w, int h) { return new KorvexProjectPageRight(x, y, w, h); }

// ================================ page operations ================================

void KorvexProjectPageMicrographDisplay(int frames) {
    // Builds a new display for the current input file; frames is 1 for single images. The old
    // display is deleted before the name is checked, so a missing file leaves an empty pane and
    // not the previous picture.
    if (!projectPageLeftBox || !projectPageRightBox) return;
    Fl_Group* g = projectPageRightBox->displayGroup;
    g->clear();
    const std::string name = inputName();
    if (name.empty() || !korvexFileExists(name)) {
        g->redraw();
        popup(kBrowseMessage);
        return;
    }
    GroupFill fill(g);
    auto* display = new KorvexDisplay(g->x(), g->y(), g->w(), g->h(), nullptr, name.c_str(), true, 0, 0, 0.0, 0.0, 0,
                                      0, 0, frames, true);
    fill.end();
    // The header is looked at only after the display reports that it was read, and the null tests
    // come before the value is taken. A value above 1 selects the tip for movie sums.
    const bool movie = display->headerRead && display->header && display->header->file &&
                       headerInt(*display->header->file, 1, 74) > 1;
    if (display->pickingView) display->pickingView->tooltip(movie ? kMovieDisplayTip : kDisplayTip);
    g->redraw();
    redrawMain();
}

void KorvexProjectPageClearDisplay() {
    if (!projectPageRightBox) return;
    projectPageRightBox->displayGroup->clear();
    projectPageRightBox->displayGroup->redraw();
}

void KorvexProjectPageActivateStoreHeaderValuesRequest(void*) {
    // Without the middle pane there is no box to run the store, so no request is made.
    if (!projectPageMiddleBox) return;
    wizardCtrlError = false;
    wizardCtrlConfirm = true;
    wizardCtrlQuestion = kProjectPageStoreQuestion;
    wizardCtrlFunction = projectPageMiddleBox->wizardBox;
    // Changed values also make the next page's file name stale. On page 2 entry 3 is set, and on
    // the last page the bounds test skips it. The next page clears its own flag when it reads it.
    const int next = WizardChild + 1;
    if (next >= 0 && next < static_cast<int>(resetInputFileName.size()))
        resetInputFileName[static_cast<std::size_t>(next)] = true;
}

// Withdraws the question and its function. The reset flag of the next page stays set, since the
// input there is to be chosen afresh even after a store.
void KorvexProjectPageDeactivateStoreHeaderValuesRequest() {
    wizardCtrlConfirm = false;
    wizardCtrlFunction = nullptr;
}

namespace {
// Runs in the loop of an open message window: centres it over the pane `data`.
void placeMessageOverPane(void* data) {
    auto* pane = static_cast<Fl_Widget*>(data);
    Fl_Window* message = Fl::modal();
    Fl_Window* w = pane->window();
    // Nothing is moved if no message window is open, or if the modal window is the pane's own
    // window.
    if (message == nullptr || w == nullptr || message == w) return;
    // A widget's position is relative to its window, so the window's place on the screen is added.
    // With the window at 100, the pane at 420 and 400 wide, and a message 300 wide, the left edge
    // is 100 + 420 + 200 - 150 = 570.
    message->position(w->x_root() + pane->x() + pane->w() / 2 - message->w() / 2,
                      w->y_root() + pane->y() + pane->h() / 2 - message->h() / 2);
}
}  // namespace

bool KorvexProjectPagePresetProjectValues(void*) {
    // True only when the preset is complete. False covers two cases: no preset at all, which
    // leaves the request state alone, and suggested values, which raise a request.
    KorvexProjectPageMiddle* m = projectPageMiddleBox;
    if (!projectPageLeftBox || !m) return false;
    // The values go on the page, and are drawn, before the message about the suggested ones: the
    // user checks them with the message open. The message stands over the middle pane, clear of
    // Next (a message window opens under the mouse, which is on Next when the page was reached).
    const auto show = [m](const PresetValues& preset) {
        const ProjectValues& v = preset.values;
        if (preset.movieFrames > 1) {
            // Setting values by code runs no callbacks, so infoPanelButton_cb is called by hand.
            // The spinner and the buttons must be set before it, because it reads them to lay out
            // the pane and build the display.
            m->framesSpinner->value(preset.movieFrames);
            m->singleButton->value(0);
            m->movieButton->setonly();
            KorvexProjectPageMiddle::infoPanelButton_cb(m->movieButton, m);
        }
        const auto set = [](KorvexValueInput* field, double value) {
            field->value(value);
            field->previousValue(value);
        };
        set(m->lowerSize, v.lowerSize);
        set(m->upperSize, v.upperSize);
        set(m->voltage, v.voltage);
        set(m->sphericalAberration, v.sphericalAberration);
        set(m->focalDistance, v.focalDistance);
        set(m->objectiveAperture, v.objectiveAperture);
        set(m->pixelSize, v.pixelSize);
        // A header without a point group (and no stored default) leaves the choice empty: the
        // user chooses one before the store.
        const Fl_Menu_Item* item = preset.pointGroupItem.path.empty()
                                       ? nullptr
                                       : m->pointGroup->find_item(preset.pointGroupItem.path.c_str());
        m->pointGroup->value(item);
        if (item && preset.pointGroupItem.nfold != 0) set(m->nfold, preset.pointGroupItem.nfold);
        // Called by hand for the same reason, so that the "n" row fits the new group or disappears
        // without one.
        KorvexProjectPageMiddle::pointgroupSymmetryMenuButton_cb(m->pointGroup, m);
        m->redraw();
        if (preset.complete) return;
        if (Fl_Window* w = m->window(); w && w->shown()) {
            // The flush draws the filled page now. The timeout of 0 fires in the next run of the
            // event loop, which is that of the message window, when Fl::modal() can find it.
            Fl::flush();
            Fl::add_timeout(0.0, placeMessageOverPane, m);
        }
    };
    const auto preset = presetProjectValues(inputName(), show);
    // If no message loop ran, the timeout is still waiting. It is removed so that it cannot fire
    // later and move some other modal window, or use a pane that is gone.
    Fl::remove_timeout(placeMessageOverPane, m);
    if (!preset) return false;
    if (preset->complete) return true;
    // Suggested values are on the page but not in the headers, so leaving the page must ask about
    // storing them.
    KorvexProjectPageActivateStoreHeaderValuesRequest(m);
    return false;
}

// Writes what the page shows at this moment to the current input file. False, also when a pane is
// missing, tells the callers to keep the store request.
bool KorvexProjectPageStoreProjectValues(void*) {
    KorvexProjectPageMiddle* m = projectPageMiddleBox;
    if (!projectPageLeftBox || !m) return false;
    return storeProjectValues(inputName(), pageValues(*m));
}
