/*
 * Runs the left pane of the start page: it picks the working directory, lists, creates, changes
 * and removes the projects in it, and edits the program settings. A typed or browsed directory
 * first becomes the process's current one; the project files are then looked up in "." and land in
 * PP, the two menus and the name fields. Edits of the name fields arm a check in the shared
 * wizardCtrl values, which a save or a selection disarms. Settings changes are gathered as flags
 * on the pane and written by the save button, while a reset and the font question write directly.
 * Free functions reach the pane through thePane, which is null while there is none.
 */
#include "project/start_page.h"

#include "shell/picture_file.h"

#include "store/project_lock.h"
#include "project/start_cube.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/pages.h"
#include "shell/settings.h"
#include "shell/utilities.h"
#include "shell/widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Shared_Image.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Starts as ten entries without names, so a list that is not empty does not prove that a project
// exists; projectListed() looks at the names instead. pasteProjects() replaces the content, or
// clears it when the directory holds no project.
std::vector<ProjectEntry> PP(10);
// Path of the picture in use, shared by the flat image and the cube. Empty makes
// startPagePicture_cb2() fall back on the suite's own picture beside the executable.
std::string startPagePicture;

namespace {

// Set by the constructor and cleared by the destructor of the same pane: a newer pane takes the
// pointer over, and the older one's end then leaves it alone. The functions outside the class have
// to test it for null.
KorvexStartPageLeft* thePane = nullptr;

// stat() follows symbolic links, so a link to a directory counts as one. Empty text and a failed
// stat() both give false.
bool isDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Regular files only, links followed: a folder, a device or a FIFO gives false, so a path that
// passes is not one whose opening could wait for a writer.
bool isFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The working-directory form of a directory text: every "\" turned into "/", one "/" at the end.
std::string directoryForm(const std::string& text) {
    std::string d = text;
    // Tested before the replacement, so either separator counts as an ending: "a\b\" becomes
    // "a/b/" and "/home/a" becomes "/home/a/". Empty text becomes "/".
    const bool ends = !d.empty() && (d.back() == '/' || d.back() == '\\');
    std::replace(d.begin(), d.end(), '\\', '/');
    if (!ends) d += '/';
    return d;
}

// A null field reads as empty text, which lets the callers ask for the project fields in a pane
// that has none.
std::string text(const Fl_Input* field) { return field && field->value() ? field->value() : ""; }

// Null is accepted, because the project widgets are built in a guided pane only.
void setActive(Fl_Widget* w, bool on) {
    if (!w) return;
    if (on) w->activate(); else w->deactivate();
}

// The box joins the group that is open at the time of the call. FLTK keeps the pointers of label
// and tip instead of copying the texts, so both have to outlive the box; the callers pass
// literals.
Fl_Box* heading(int x, int y, int w, const char* label, const char* tip) {
    auto* b = new Fl_Box(x, y, w, 25, label);
    b->box(FL_NO_BOX);
    b->labelfont(FL_BOLD);
    b->labelsize(FL_NORMAL_SIZE + 1);
    b->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP_LEFT);  // clear of the label above the field below
    b->tooltip(tip);
    return b;
}

// For the text beside a field: centred vertically in the row, where heading() keeps its text at
// the top. The label pointer is kept here too.
Fl_Box* labelBox(int x, int y, int w, const char* label) {
    auto* b = new Fl_Box(x, y, w, 25, label);
    b->box(FL_NO_BOX);
    b->labelsize(FL_NORMAL_SIZE + 1);
    b->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    return b;
}

// Shows the picture fitted into the start page's picture box (nothing without the box).
void fitPicture(Fl_Shared_Image* image) {
    // The caller's hold on the image passes to this function: each path either releases it or
    // keeps it in startPageSharedImage, so the caller must not release it afterwards. The image
    // must not be null.
    if (!startPageImage) {
        image->release();
        return;
    }
    if (startPageSharedImage == image) {
        image->release();   // the same picture: one hold is enough
    } else {
        // Done while startPageSharedImage still names the old picture; after the assignment it
        // would concern the new one.
        forgetStartPicture();
        startPageSharedImage = image;
    }
    showStartPicture();
}

// Shows the picture; one that cannot be read (its header states no size a screen shows, or it
// cannot be decoded) is said once and the suite's own start picture is shown in its place: false
// then.
bool showPictureFile(const std::string& path) {
    if (Fl_Shared_Image* image = readCheckedPicture(path)) {
        fitPicture(image);
        return true;
    }
    const std::string own = returnExecutablePath() + "/" + startPagePictureName();
    dialogs().alert(unreadablePictureMessage(path));
    if (own != path)
        if (Fl_Shared_Image* image = readCheckedPicture(own)) fitPicture(image);
    return false;
}

const char* const kRestartQuestion =
    "WARNING\n"
    "\n"
    "The new font size only becomes active after a restart of the 'KORVEX Single Particle GUI'.\n"
    "Do you want the program to be restarted now?\n"
    "\n"
    "Yes:\n"
    "Save the font size and restart the program using the new font size.\n"
    "\n"
    "No:\n"
    "Save the font size but do not restart program. The new font site is NOT yet active.\n"
    "\n"
    "Cancel:\n"
    "Neither store the font size nor restart the program.\n"
    "\n";

const char* const kFontTip =
    "Choose the character/font size to be used.\nSuggested font size: 14.\n\nNote:\nThe new character/font size "
    "becomes only active after a restart of the 'KORVEX Single Particle GUI'.";

// The labels serve as commands: startPagePicture_cb2() compares their text, so a renamed label
// needs the same change there. The order counts too, as applyStartPageChoices() selects Image as
// item 0 and Cube as item 1. The item without text ends the menu.
Fl_Menu_Item pictureItems[] = {
    {"Image", 0, KorvexStartPageLeft::startPagePicture_cb, nullptr, 0, 0, 0, 0, 0},
    {"Cube", 0, KorvexStartPageLeft::startPagePicture_cb, nullptr, 0, 0, 0, 0, 0},
    {"Custom", 0, KorvexStartPageLeft::startPagePicture_cb, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
};

// Bound in the same way: chooseBrowser() and saveSettings_cb() compare these texts, and
// applyStartPageChoices() selects System as item 0 and Standard as item 1.
Fl_Menu_Item browserItems[] = {
    {"System", 0, KorvexStartPageLeft::selectBrowserMenu_cb, nullptr, 0, 0, 0, 0, 0},
    {"Standard", 0, KorvexStartPageLeft::selectBrowserMenu_cb, nullptr, 0, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
};

}  // namespace

// ---- the fields ----

Fl_cwdInput::Fl_cwdInput(int x, int y, int w, int h, const char* label) : Fl_Input(x, y, w, h, label) {}
Fl_cwdInput::~Fl_cwdInput() = default;

std::string cwdCreateQuestion(const std::string& directory) {
    return "\nThe directory\n" + directory + "\ndoes not exist.\n\nCreate it as the working directory?\n";
}

// Return on a typed directory that is not there offers to make it (with the directories above it
// that are missing too); once made, the field's callback adopts it as the working directory.
bool Fl_cwdInput::offerToCreate() {
    const std::string typed = value() ? value() : "";
    // False means that there is nothing to offer and the key goes on to the input field; true
    // means that Return has been used up, whatever came of the offer.
    if (typed.empty()) return false;
    const std::string form = directoryForm(typed);
    if (isDirectory(form)) return false;
    // Button 1 is "Yes". Any other answer still uses up the key and leaves the typed text in the
    // field.
    if (dialogs().choice(cwdCreateQuestion(form), "No", "Yes", nullptr) != 1) return true;
    std::error_code ec;
    std::filesystem::create_directories(form, ec);
    // The directory is looked for again besides the error code, since what counts is that it is
    // there. Without an error code the message supplies a reason of its own.
    if (ec || !isDirectory(form)) {
        dialogs().alert("**ERROR: Cannot create the directory " + form + ": " +
                        (ec ? ec.message() : std::string("a file of that name is in the way")));
        return true;
    }
    // The callback already ran when the last letter was typed, but the directory did not exist
    // then and was refused. It has to run again now.
    do_callback();
    return true;
}

int Fl_cwdInput::handle(int event) {
    // The offer stands last in the condition, so the question comes up for the two Return keys and
    // not for other input.
    if (event == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) && offerToCreate())
        return 1;
    // Kept on entry because the field's callback moves iCWD along while the user types; on
    // leaving, iCWD may no longer be the directory the user started from.
    if (event == FL_FOCUS) atFocus_ = iCWD;
    // With takuMode a missing directory stays in the field on leaving. In the guided pane the
    // field's callback has by then greyed the project widgets.
    if (event == FL_UNFOCUS && !takuMode) {
        const std::string typed = value() ? value() : "";
        if (!typed.empty() && !isDirectory(directoryForm(typed))) {
            // The previous value is the directory of before the typing: a name typed letter by
            // letter passes through directories ("/", "/home") that each became the working one.
            if (isDirectory(atFocus_)) {
                dialogs().alert("**ERROR: Directory does not exist - previous value restored");
                value(atFocus_.c_str());
                // Setting value() runs no callback, so the field would show the old directory
                // while the process stayed in the last one adopted.
                if (iCWD != atFocus_) do_callback();   // back into it
            } else {
                dialogs().alert("**ERROR: Directory does not exist");
                value("");
                // The base class handles the loss of focus first, so that the FL_FOCUS sent by
                // take_focus() comes after it. That event also records iCWD in atFocus_ anew.
                const int result = Fl_Input::handle(event);
                take_focus();
                return result;
            }
        }
    }
    return Fl_Input::handle(event);
}

startPageWindowSize::startPageWindowSize(int x, int y, int w, int h, const char* label)
    : CheckedIntInput(x, y, w, h, label) {}
startPageWindowSize::~startPageWindowSize() = default;

int startPageWindowSize::handle(int event) {
    // The size is applied on leaving the field and not while typing: 1540 passes through 1, 15 and
    // 154, and each of them would be checked against the limits. commit() comes before the fields
    // are read.
    if (event == FL_UNFOCUS) {
        commit();
        KorvexStartPageHandleWindowSize();
    }
    return CheckedIntInput::handle(event);
}

// ---- the pane ----

KorvexStartPageLeft::KorvexStartPageLeft(int x, int y, int w, int h, const char* label)
    : Fl_Group(x, y, w, h, label) {
    thePane = this;
    // The port receives plain functions instead of the pane. Each looks thePane up when called and
    // copes with null, so they can stay registered after the pane is gone.
    startPagePort() = {startPageProjectName, startPagePrefixName, startPageWindowResized};
    const int w2 = w / 2;
    // Decides which widgets exist: the project fields, menus and save buttons are built for a
    // guided pane, and otherwise the room goes to a second frame for the settings.
    const bool guide = guided();

    auto* background = new Fl_Box(x, y, w, guide ? h : 290);
    background->box(FL_DOWN_BOX);

    // Has no size and stays hidden; it exists for its callback.
    // KorvexStartPageAddHandlerToWizard() stores it in wizardCtrlFunction, and the callback gives
    // the alert about unsaved project data.
    wizardBox = new Fl_Box(x, y, 0, 0);
    wizardBox->callback(wizardBox_cb, this);
    wizardBox->hide();

    // the heading, the field's label above the field and the field keep apart at the largest font
    // in a small window too
    heading(x + 5, y + 8, w - 10, "Working directory",
            "The name of the working directory of your project.\n\nThis directory will first be used to check for "
            "existing project(s) or to create a new one and all files created within this project will be stored "
            "stored in this directory.");
    cwdInput = new Fl_cwdInput(x + 5, y + 70, w - 10, 25, "Current working directory:");
    cwdInput->align(FL_ALIGN_TOP_LEFT);
    // Runs the callback at each edit, so a directory is adopted as soon as the text names an
    // existing one, without Return.
    cwdInput->when(FL_WHEN_CHANGED);
    cwdInput->callback(currentWorkingDirectory_cb, this);
    cwdInput->tooltip(
        "The name of the working directory of your project.\n\nThis directory will be used to check for existing "
        "project(s) or to create a new one and all files created within this project will be in this directory.\n\n"
        "Use the 'Browse directory' button or enter a directory name in this field.");
    cwdButton = new Fl_Button(x + 5, y + 100, w - 10, 25, "Browse directory");
    cwdButton->callback(cwdButton_cb, this);
    cwdButton->tooltip(
        "Browse for the working directory or choose the working directory from the 'Favorite' list.\n\nThe chosen "
        "working directory will be checked for existing project(s) or to create a new one and all files created "
        "within this project will be stored in this directory.");

    if (guide) {
        Fl_Box* project =
            heading(x + 5, y + 130, w - 10, "Project", "The name of your project which you want to choose or create anew.");
        // The 50 pixels down to the field hold the heading and the field's label at the largest
        // font; a smaller window draws them smaller where needed (fitProjectLabels).
        projectName = new Fl_Input(x + 5, y + 180, w - 10, 25, "Name:");
        projectName->align(FL_ALIGN_TOP_LEFT);
        projectHeading_ = project;
        // The sizes as built are kept so that fitProjectLabels() can start from them after each
        // resize. Starting from the current sizes, the texts could shrink but not grow back.
        projectHeadingSize_ = project->labelsize();
        projectNameSize_ = projectName->labelsize();
        projectName->when(FL_WHEN_CHANGED);
        projectName->callback(projectName_cb, this);
        projectName->tooltip("Here you can give a name to your project.");
        // Stays grey until adoptWorkingDirectory() has entered a directory in which projects can
        // be kept.
        projectName->deactivate();
        // a line of the largest font between the name field and this field for its label
        prefixName = new Fl_Input(x + 5, y + 235, w - 10, 25, "(Short) Prefix to be used for all file names:");
        prefixName->align(FL_ALIGN_TOP_LEFT);
        prefixName->when(FL_WHEN_CHANGED);
        prefixName->callback(prefixName_cb, this);
        prefixName->tooltip(
            "File names will be created automatically. The prefix for all these file names is the one you specify "
            "here:\n\n<file name> = <prefix>_<automatically given suffix>.");
        prefixName->deactivate();
        // Neither project menu gets a callback of its own: the items made by fillProjectMenus()
        // carry projectMenu_cb.
        removeProjectMenu = new Fl_Menu_Button(x + 5, y + 270, w2 - 10, 25, "Remove project");
        removeProjectMenu->tooltip("Remove a project from the list.");
        removeProjectMenu->deactivate();
        selectProjectMenu = new Fl_Menu_Button(x + w2 + 5, y + 270, w2 - 10, 25, "Select project");
        selectProjectMenu->tooltip("Select a project from the list.");
        selectProjectMenu->deactivate();
        saveModifiedProject = new Fl_Button(x + 5, y + 300, w2 - 10, 25, "Save as modified project");
        saveModifiedProject->callback(saveModifiedProject_cb, this);
        saveModifiedProject->tooltip(
            "Save all parameters for the current project (the old parameters will be overwritten).");
        saveModifiedProject->deactivate();
        saveAsNewProject = new Fl_Button(x + w2 + 5, y + 300, w2 - 10, 25, "Save as new project");
        saveAsNewProject->callback(saveAsNewProject_cb, this);
        saveAsNewProject->tooltip("Create the project and save all parameters.");
        saveAsNewProject->deactivate();
    } else {
        auto* second = new Fl_Box(x, y + 300, w, h - 300);
        second->box(FL_DOWN_BOX);
        heading(x + 5, y + 310, w - 10, "Program settings",
                "Press the button if you want to change some windows parameters (windows size, character/font size, "
                "file browser to be used etc.)");
    }

    // Program settings.
    settingsButton = new Fl_Toggle_Button(x + 5, y + 350, w - 10, 25, "Click to open the program settings menu");
    settingsButton->align(FL_ALIGN_INSIDE);
    settingsButton->callback(settingsButton_cb, this);
    settingsButton->tooltip(
        "Press this button if you want to change some windows parameters (windows size, character/font size, file "
        "browser to be used etc.)");
    // The widgets made from here to end() belong to this group and are shown and hidden with it.
    // FLTK positions count from the window, not from the group: 155 pixels from y + 390 reach y +
    // 545, where the last row (y + 520, 25 high) ends.
    settingsGroup = new Fl_Group(x + 5, y + 390, w - 10, 155);
    labelBox(x + 5, y + 390, w - 125, "Character/font size:")->tooltip(kFontTip);
    defaultFontSpinner = new CheckedSpinner(x + w - 105, y + 390, 100, 25);
    defaultFontSpinner->type(FL_INT_INPUT);
    defaultFontSpinner->range(10, 18);
    defaultFontSpinner->step(1);
    defaultFontSpinner->value(FL_NORMAL_SIZE);
    defaultFontSpinner->callback(defaultFontSpinner_cb, this);
    defaultFontSpinner->tooltip(kFontTip);
    labelBox(x + 5, y + 420, w - 125, "Window size:")
        ->tooltip("Specify the window size of the 'KORVEX Single Particle GUI'.\nSuggested size: 1540 x 900.");
    windowWidth = new startPageWindowSize(x + w - 105, y + 420, 45, 25, "Window width");
    windowWidth->labeltype(FL_NO_LABEL);   // the name of its alerts; the row's label stands beside it
    windowWidth->tooltip("Specify the width of the 'KORVEX Single Particle GUI' window.\nSuggested size: 1540 x 900.");
    auto* times = new Fl_Box(x + w - 60, y + 420, 10, 25, "x");
    times->align(FL_ALIGN_INSIDE);
    times->tooltip("Specify the window size of the 'KORVEX Single Particle GUI' window.\nSuggested size: 1540 x 900.");
    windowHeight = new startPageWindowSize(x + w - 50, y + 420, 45, 25, "Window height");
    windowHeight->labeltype(FL_NO_LABEL);
    windowHeight->tooltip(
        "Specify the height of the 'KORVEX Single Particle GUI' window.\nSuggested size: 1540 x 900.");
    // Without a main window the size fields stay empty until startPageWindowResized() fills them.
    if (iWindow) {
        windowWidth->value(ToString<int>(iWindow->w()));
        windowHeight->value(ToString<int>(iWindow->h()));
    }

    auto* pictureGroup = new Fl_Group(x, y + 450, w, 25);
    pictureGroup->tooltip(
        "Here you can select what is to be displayed on the right hand side of this start page.\n\nOptions are: Show "
        "an image or a moving cube with either the default or a custom background picture.");
    labelBox(20, y + 450, 100, "Start page picture / movie:");
    pictureMenu = new Fl_Menu_Button(x + w - 105, y + 450, 100, 25);
    // copy() writes the pane's pointer into the items, whose user data is null in the static
    // table; the callback casts it back to the pane. The table itself stays unchanged.
    pictureMenu->copy(pictureItems, this);
    pictureGroup->end();

    auto* browserGroup = new Fl_Group(x, y + 480, w, 25);
    browserGroup->tooltip(
        "Select a file browser:\n\nStandard:\nThis browser pre-selects the files to be chosen and you can get a "
        "preview if the input file contains images.\n\nSystem:\nThe browser of your operating system.\n\nNote:\nIf "
        "no operating system browser is available the 'Standard' browser will be used.");
    labelBox(x + 5, y + 480, 100, "File browser:");
    selectBrowserMenu = new Fl_Menu_Button(x + w - 105, y + 480, 100, 25, "File browser:");
    selectBrowserMenu->copy(browserItems, this);
    browserGroup->end();

    saveButton = new Fl_Button(x + 5, y + 520, w2 - 10, 25, "Save/Cancel");
    saveButton->deactivate();
    saveButton->tooltip("Save or cancel the modified program settings");
    saveButton->callback(saveSettings_cb, this);
    resetButton = new Fl_Button(x + w2 + 5, y + 520, w2 - 10, 25, "Reset");
    resetButton->tooltip("Reset to the previous values");
    resetButton->callback(resetToDefault_cb, this);
    settingsGroup->end();
    // Hidden after all its children are in place, to match the toggle button, which starts
    // released.
    settingsGroup->hide();
    end();
}

KorvexStartPageLeft::~KorvexStartPageLeft() {
    if (thePane == this) thePane = nullptr;
    // The menus point at the labels: emptied before the labels go.
    if (selectProjectMenu) selectProjectMenu->clear();
    if (removeProjectMenu) removeProjectMenu->clear();
}

// The answer has to stay the same for the life of a pane: the constructor builds the project
// widgets by it, and pasteProjects() then uses them without testing for null.
bool KorvexStartPageLeft::guided() const { return takuMode && !fscMode; }

void KorvexStartPageLeft::resize(int X, int Y, int W, int H) {
    // Compared before the base class overwrites w() and h(). A mere move leaves the distances
    // between the children alone, so the labels need no new fit.
    const bool resized = W != w() || H != h();
    Fl_Group::resize(X, Y, W, H);
    if (resized) fitProjectLabels();
}

void KorvexStartPageLeft::fitProjectLabels() {
    // Fonts can be measured only with an open display. Without one, or in a pane without project
    // fields, the labels keep their sizes.
    if (!projectHeading_ || !projectName || !cwdButton || fl_display == nullptr) return;
    const auto height = [](Fl_Font font, int size) {
        fl_font(font, size);
        return fl_height();
    };
    int heading = projectHeadingSize_, name = projectNameSize_;
    // Captures heading and name by reference, so each call measures the sizes that the loop below
    // has reached.
    const auto needed = [&] { return height(projectHeading_->labelfont(), heading) + height(projectName->labelfont(), name); };
    // The heading rises towards the button above it (it stays where built while both fit), then
    // the texts step down in turn, the heading never smaller than the label.
    const int top = std::max(cwdButton->y() + cwdButton->h(), std::min(projectHeading_->y(), projectName->y() - needed()));
    projectHeading_->position(projectHeading_->x(), top);
    // For a pane at y 0 as built, the button ends at 125, the heading starts at 130 and the field
    // at 180. Texts needing 40 pixels leave the heading at 130; 53 pixels lift it to 127; 60
    // pixels would ask for 120, but it stops at 125, which leaves a room of 55, and the loop has
    // to shrink the texts.
    const int room = projectName->y() - top;
    // From sizes 15 and 14 the steps go to 14 and 14, then 14 and 13, then 13 and 13. Both stop at
    // 6 even when the room is still too small, so the loop ends in any case.
    while (needed() > room && (heading > 6 || name > 6)) {
        if (heading > name || name <= 6) --heading;
        else --name;
    }
    projectHeading_->labelsize(heading);
    projectName->labelsize(name);
}

int KorvexStartPageLeft::handle(int event) {
    // The settings are read at the first showing and not again. The flag falls before the reading,
    // because an alert raised on the way handles events and could bring a further FL_SHOW here.
    if (event == FL_SHOW && settingsUnread) {
        settingsUnread = false;
        readGuiSettings();
    }
    return Fl_Group::handle(event);
}

// ---- working directory ----

bool KorvexStartPageLeft::adoptWorkingDirectory(const std::string& directory) {
    const std::string form = directoryForm(directory);
    // Refused without an alert: the field calls this at each edit, and half-typed names are
    // normal. A false return leaves iCWD and the project list as they were.
    if (!isDirectory(form)) return false;
    // Adopted only once the process is in it: the projects are listed and made, and every
    // relative name of the work flow resolves, in the process's current directory.
    std::string reason;
    if (!changeKorvexWorkingDirectory(form, reason)) {
        dialogs().alert("**ERROR: Cannot change to the directory " + form + ": " + reason +
                        "\nThe working directory stays " + (iCWD.empty() ? std::string("unset") : iCWD));
        return false;
    }
    iCWD = form;
    if (guided()) {
        setActive(projectName, true);
        setActive(prefixName, true);
        // Reads ".", so it has to come after the change of directory. It also refills or empties
        // the name fields.
        pasteProjects();
        ProjectInfoCWD = iCWD;
    }
    return true;
}

// Restores the saved directory. With nothing saved, or with a directory that cannot be entered,
// the pane stays as it was. Setting the field's text runs no callback, so the value just read is
// not written back.
void KorvexStartPageLeft::readGuiSettings() {
    std::string d = readValueFromGuiSettings("CWD: ");
    trim(d);
    if (d.empty()) return;
    if (!adoptWorkingDirectory(d)) return;
    if (cwdInput->visible() && !iCWD.empty()) cwdInput->value(iCWD.c_str());
}

namespace {
// Whether the list holds a project (it starts as a row of unnamed entries).
bool projectListed() {
    // Looks at the names and not at the size, since PP begins with ten nameless entries.
    return std::any_of(PP.begin(), PP.end(), [](const ProjectEntry& e) { return !e.name.empty(); });
}
}  // namespace

// Called after a directory has been adopted, when pasteProjects() has just changed the name
// fields; setting their text by program runs no callback that would update the buttons.
void KorvexStartPageLeft::setSaveButtons() {
    if (!guided()) return;
    const bool both = !text(projectName).empty() && !text(prefixName).empty();
    // Only a listed project can be modified.
    setActive(saveModifiedProject, both && projectListed());
    setActive(saveAsNewProject, both);
}

void KorvexStartPageLeft::cwdButton_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexStartPageLeft*>(data);
    // The chooser opens where the user is: the typed directory, else the working directory, else
    // the home folder; it can make new folders there.
    std::string start = text(pane->cwdInput);
    // Each fallback is tried only when the one before it is not an existing directory.
    if (!isDirectory(start)) start = iCWD;
    if (!isDirectory(start)) start = returnHomePath();
    if (start.empty() || start.back() != '/') start += '/';
    KorvexFileBrowser chooser(start, "Image Directory Chooser", "", "", "", 5, false, false, "");
    if (chooser.count < 1) return;
    std::string chosen = chooser.name;
    trim(chosen);
    if (chosen.empty()) return;
    // A directory inside the working directory comes back by its bare name: the working
    // directory is the process's current one.
    if (chosen[0] != '/' && chosen[0] != '\\') {
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(chosen, ec);
        if (!ec) chosen = full.string();
    }
    if (!pane->adoptWorkingDirectory(chosen)) return;
    if (pane->cwdInput->visible() && !iCWD.empty()) pane->cwdInput->value(iCWD.c_str());
    // Written after the adoption, so the settings receive a directory that the process has really
    // entered, in its form with "/" at the end.
    writeValuesToGuiSettings("CWD", iCWD);
    pane->setSaveButtons();
}

void KorvexStartPageLeft::currentWorkingDirectory_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexStartPageLeft*>(data);
    if (pane->adoptWorkingDirectory(text(pane->cwdInput))) {
        writeValuesToGuiSettings("CWD", iCWD);
        pane->setSaveButtons();
    } else if (pane->guided()) {
        // While the text names no usable directory, "." is still the previous one. Greying the
        // widgets keeps a project from being saved or removed there under the wrong name; the next
        // adopted directory wakes them as far as it has projects and names.
        for (Fl_Widget* w : std::initializer_list<Fl_Widget*>{pane->projectName, pane->prefixName,
                                                              pane->selectProjectMenu, pane->removeProjectMenu,
                                                              pane->saveModifiedProject, pane->saveAsNewProject})
            setActive(w, false);
    }
}

// ---- projects ----

int KorvexStartPageLeft::loadProjects() {
    resetInputFileName.set();
    const ProjectListing listing = readProjectEntries(".");
    // A file that cannot be read costs one alert and is left out; the remaining projects are
    // listed all the same.
    for (const std::string& name : listing.unreadable) {
        char message[4200];
        std::snprintf(message, sizeof message, "ERROR: Cannot open project file %s", name.c_str());
        dialogs().alert(message);
    }
    // PP keeps its former content on this path. The caller clears it when it sees the 0.
    if (listing.entries.empty()) return 0;
    PP = listing.entries;
    return static_cast<int>(PP.size());
}

void KorvexStartPageLeft::fillProjectMenus() {
    // The menus go first: their items point at the strings in menuLabels_, which clear() frees.
    selectProjectMenu->clear();
    removeProjectMenu->clear();
    menuLabels_.clear();
    for (const ProjectEntry& e : PP) menuLabels_.push_back(e.name);
    std::vector<Fl_Menu_Item> items;
    // A second loop, because the labels must be complete before the first c_str() is taken.
    // Growing the vector later could move its strings and leave earlier items with dangling
    // pointers.
    for (const std::string& label : menuLabels_) {
        Fl_Menu_Item item{};
        item.text = label.c_str();
        item.callback_ = projectMenu_cb;
        item.user_data_ = this;
        items.push_back(item);
    }
    // An item without text marks the end of the array; copy() looks for it to find the length.
    items.push_back(Fl_Menu_Item{});
    // Copied items keep the label pointers: the names are not parsed for "/" or "&".
    selectProjectMenu->copy(items.data(), this);
    removeProjectMenu->copy(items.data(), this);
}

void KorvexStartPageLeft::pasteProjects() {
    if (!guided()) return;
    selectProjectMenu->clear();
    removeProjectMenu->clear();
    menuLabels_.clear();
    const int count = loadProjects();
    if (count == 0) {
        // With no project in the directory, the list, the fields, the current name and the file
        // are cleared together, so that nothing of the former directory's project is taken for a
        // project of this one.
        PP.clear();
        projectName->value("");
        prefixName->value("");
        ProjectInfoName.clear();
        projectFile.clear();
        for (Fl_Widget* w : std::initializer_list<Fl_Widget*>{selectProjectMenu, removeProjectMenu,
                                                              saveModifiedProject, saveAsNewProject})
            setActive(w, false);
        saveAsNewProject->tooltip(
            "Use the (modified) parameters and create a new project.\n\nThe old project (with the old parameters) "
            "will not be removed and will still be available.");
        return;
    }
    fillProjectMenus();
    const std::string current = text(projectName);
    // The project named in the field stays the shown one; if none matches, the first is taken.
    // With A, B, C in the list, "B" gives index 1 and "X" gives 0. Index 0 is valid, as the empty
    // list has returned above.
    std::size_t shown = 0;
    for (std::size_t i = 0; i < PP.size(); ++i) {
        if (PP[i].name == current) shown = i;
    }
    const ProjectEntry entry = PP[shown];
    projectName->value(entry.name.c_str());
    prefixName->value(entry.prefix.c_str());
    ProjectInfoName = entry.name;
    projectFile = projectFileWithName(".", entry.name);
    setActive(selectProjectMenu, true);
    setActive(removeProjectMenu, true);
    setActive(saveModifiedProject, true);
    saveAsNewProject->tooltip("Create the project and save all parameters.");
}

// Makes a listed project the current one: the prefix field, the shared names and projectFile
// change together. projectFile has to follow the name, because updateProjectFile() writes into
// whatever file it holds.
void KorvexStartPageLeft::selectProject(const std::string& name) {
    projectName->value(name.c_str());
    for (const ProjectEntry& e : PP) {
        if (e.name != name) continue;
        prefixName->value(e.prefix.c_str());
        ProjectInfoName = e.name;
        ProjectInfoPrefix = e.prefix;
        iPrefix = e.prefix;
        projectFile = projectFileWithName(".", e.name);
        // The fields show a stored project now: edits typed before the choice hold Next no more.
        KorvexStartPageRemoveHandlerFromWizard();
        break;
    }
    resetInputFileName.set();
}

void KorvexStartPageLeft::removeProject(const std::string& name) {
    const std::string file = projectFileWithName(".", name);
    // Jobs write into the project file, so it must not vanish under one that has not finished; the
    // refusal comes before the question. A project without a file passes this test, and
    // removeProjectFile() reports it.
    if (!file.empty() && projectHasPendingJob(file)) {
        char message[4200];
        std::snprintf(message, sizeof message, "The project '%s' has a job that has not finished.", name.c_str());
        dialogs().alert(message);
        return;
    }
    char question[4300];
    std::snprintf(question, sizeof question,
                  "\nDo you really want to remove the project '%s'?\n\nNote: A removal cannot be undone!\n",
                  name.c_str());
    // Here button 0 is the one that acts, unlike in the other questions, where 0 is "No" or
    // "Cancel".
    if (dialogs().choice(question, "Remove", "Cancel", nullptr) != 0) return;
    removeProjectFile(name);
    pasteProjects();
}

void KorvexStartPageLeft::projectMenu_cb(Fl_Widget* widget, void* data) {
    auto* pane = static_cast<KorvexStartPageLeft*>(data);
    auto* menu = dynamic_cast<Fl_Menu_Button*>(widget);
    if (!pane || !menu || !menu->mvalue() || !menu->mvalue()->label()) return;
    // Copied, because a removal refills the menus and thereby frees the text that the label points
    // to.
    const std::string name = menu->mvalue()->label();
    // Both menus share this callback, and the widget tells them apart: anything but the select
    // menu means removal.
    if (menu == pane->selectProjectMenu) {
        pane->selectProject(name);
    } else {
        pane->removeProject(name);
    }
}

void KorvexStartPageLeft::removeProjectFile(const std::string& name) {
    const std::string file = projectFileWithName(".", name);
    if (file.empty()) {
        dialogs().alert("ERROR: No files were found for removal");
        return;
    }
    std::error_code ec;
    // remove() returns false without an error when the file is already gone, so the result and the
    // error code are both looked at.
    if (!std::filesystem::remove(file, ec) || ec) {
        char message[4200];
        std::snprintf(message, sizeof message, "ERROR: Cannot remove project file %s", file.c_str());
        dialogs().alert(message);
        return;
    }
    // If the removed file belonged to the current project, its path is dropped before
    // pasteProjects() picks the project to show next.
    if (projectFile == file) projectFile.clear();
    pasteProjects();
}

namespace {

const char* const kNameControlMessage = "Please enter a project name without line ends or other control characters.";
const char* const kPrefixControlMessage =
    "Please enter a prefix name without line ends or other control characters.";

// The alert for a name or prefix that cannot stand on a project-file line; false when there is
// none to give.
bool alertControlCharacters(const std::string& name, const std::string& prefix) {
    // The name is tested first and at most one alert is given, even when both texts are refused.
    if (!projectTextAllowed(name)) {
        dialogs().alert(kNameControlMessage);
        return true;
    }
    if (!projectTextAllowed(prefix)) {
        dialogs().alert(kPrefixControlMessage);
        return true;
    }
    return false;
}

}  // namespace

bool KorvexStartPageLeft::createProject() {
    const std::string name = text(projectName);
    const std::string prefix = text(prefixName);
    // Empty, refused and duplicate texts return false without an alert; saveAsNewProject_cb()
    // works out which case it was and says so. Only a failure to create the file is reported here.
    if (name.empty() || prefix.empty()) return false;
    if (!projectTextAllowed(name) || !projectTextAllowed(prefix)) return false;
    // Read from the directory and not from PP, so that a project added since the last listing
    // counts as a duplicate too.
    for (const ProjectEntry& e : readProjectEntries(".").entries) {
        if (e.name == name) return false;
    }
    const std::string file = createProjectFile(".", name, prefix);
    if (file.empty()) {
        dialogs().alert("**ERROR: Cannot create project file ./.korvex_project_XXXXXXXXXX\n");
        return false;
    }
    projectFile = file;
    // The name field still holds the new name, so the refreshed list shows this project and not
    // the first one.
    pasteProjects();
    return true;
}

void KorvexStartPageLeft::saveAsNewProject_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexStartPageLeft*>(data);
    if (pane->createProject()) {
        // The new project is listed and current; say so, as the fields keep what was typed.
        dialogs().popup("\nProject \"" + text(pane->projectName) + "\" created.\n\n", frontEnv().timers.popup);
    } else {
        // Finds out why createProject() refused, in the order of its tests. If no case fits, the
        // file could not be created and createProject() has already given the alert.
        const std::string name = text(pane->projectName);
        if (name.empty()) {
            dialogs().alert("Please enter a project name.");
        } else if (text(pane->prefixName).empty()) {
            dialogs().alert("Please enter a prefix name.");
        } else if (!alertControlCharacters(name, text(pane->prefixName))) {
            bool exists = false;
            for (const ProjectEntry& e : readProjectEntries(".").entries) exists = exists || e.name == name;
            if (exists) {
                char message[4200];
                std::snprintf(message, sizeof message, "Project \"%s\" already exists.", name.c_str());
                dialogs().alert(message);
            }
        }
    }
    KorvexStartPageRemoveHandlerFromWizard();
}

void KorvexStartPageLeft::updateProjectFile(const std::string& key, const std::string& value) {
    std::vector<std::string> lines;
    // The lines are read to learn whether the current file is usable; their content is not needed
    // here. If it is not usable, a new file is made from the two fields, and key and value play no
    // part, since the new file takes both texts at once.
    if (!projectFile.empty() && readTextLines(projectFile, lines) == LinesRead::ok) {
        // The same file is rewritten: jobs of the project go on writing into it. The list is read
        // again by the caller.
        (void)updateProjectFileLine(projectFile, key, value);
        return;
    }
    const std::string name = text(projectName);
    const std::string prefix = text(prefixName);
    if (name.empty() || prefix.empty()) return;
    const std::string file = createProjectFile(".", name, prefix);
    if (file.empty()) {
        dialogs().alert("**ERROR: Can not create project file ./.korvex_project_XXXXXXXXXX\n");
        return;
    }
    projectFile = file;
}

void KorvexStartPageLeft::saveModifiedProject_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexStartPageLeft*>(data);
    // Tested before the first write: a refused prefix found later would leave the file with the
    // new name and the old prefix.
    if (alertControlCharacters(text(pane->projectName), text(pane->prefixName))) return;
    // Two updates, then one new listing. When no usable file exists, the first call creates it and
    // the second finds it through projectFile.
    pane->updateProjectFile(kProjectNameKey, text(pane->projectName));
    pane->updateProjectFile(kProjectPrefixKey, text(pane->prefixName));
    pane->pasteProjects();
    // The edits are stored, so the wizard need not ask about them any more. With an empty list
    // nothing was stored and the check stays armed.
    if (!PP.empty()) KorvexStartPageRemoveHandlerFromWizard();
}

void KorvexStartPageLeft::projectName_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexStartPageLeft*>(data);
    const bool all = !iCWD.empty() && !text(pane->projectName).empty() && !text(pane->prefixName).empty();
    // Only a listed project can be modified; the first one is made with "Save as new project".
    setActive(pane->saveModifiedProject, all && projectListed());
    setActive(pane->saveAsNewProject, all);
    // Each accepted edit arms the check, and it stays armed until the project is saved or another
    // one is selected.
    KorvexStartPageAddHandlerToWizard();
}

void KorvexStartPageLeft::prefixName_cb(Fl_Widget* field, void* data) {
    auto* pane = static_cast<KorvexStartPageLeft*>(data);
    const std::string typed = text(pane->prefixName);
    if (!prefixAllowed(typed)) {
        // The refused characters are taken out before the alert appears, so the field is already
        // correct behind it. As value() runs no callback, the buttons and the wizard check stay as
        // the last accepted edit left them.
        const std::string kept = filteredPrefix(typed);
        pane->prefixName->value(kept.c_str());
        dialogs().alert(prefixCharactersMessage());
        return;
    }
    projectName_cb(field, data);
}

void KorvexStartPageLeft::wizardBox_cb(Fl_Widget*, void*) {
    dialogs().alert("Save the new project parameters either as a new project or as a modified project.");
}

void KorvexStartPageAddHandlerToWizard() {
    // Without a pane there is no wizardBox to point at, and the shared values stay as they are.
    if (!thePane) return;
    wizardCtrlError = false;
    wizardCtrlConfirm = true;
    wizardCtrlQuestion.clear();
    wizardCtrlFunction = thePane->wizardBox;
}

// Works without a pane, as it resets shared values only; the question text and the error flag are
// left alone.
void KorvexStartPageRemoveHandlerFromWizard() {
    wizardCtrlConfirm = false;
    wizardCtrlFunction = nullptr;
}

KorvexStartPageLeft* startPageLeft() { return thePane; }
std::string startPageProjectName() { return thePane ? text(thePane->projectName) : ""; }
std::string startPagePrefixName() { return thePane ? text(thePane->prefixName) : ""; }

// ---- program settings ----

void KorvexStartPageLeft::settingsButton_cb(Fl_Widget* widget, void* data) {
    auto* pane = static_cast<KorvexStartPageLeft*>(data);
    auto* toggle = static_cast<Fl_Toggle_Button*>(widget);
    if (toggle->value()) {
        pane->settingsGroup->show();
        toggle->label("Click to close the program settings menu");
    } else {
        pane->settingsGroup->hide();
        toggle->label("Click to open the program settings menu");
    }
    // The group lies on the pane's frame, so after hiding it the widgets behind have to be drawn
    // again.
    if (pane->window()) pane->window()->redraw();
}

void KorvexStartPageLeft::defaultFontSpinner_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexStartPageLeft*>(data);
    // Just notes the change: the size is stored by askRestart() on saving and takes effect at the
    // next start.
    pane->fontSizeChanged = true;
    pane->saveButton->activate();
}

void KorvexStartPageLeft::chooseBrowser(const std::string& item) {
    if (item == "System") {
        // Takes effect at once, before anything is saved; the save button merely makes the choice
        // last.
        useStandardFileBrowser = false;
        browserLabel_ = "System";
    } else if (item == "Standard") {
        useStandardFileBrowser = true;
        browserLabel_ = "Standard";
    } else {
        return;
    }
    // The menu button keeps the pointer, so the text has to live in a member, and the label is set
    // again after each assignment, which may have moved the text.
    selectBrowserMenu->label(browserLabel_.c_str());
    // The first call comes from applyStartPageChoices() restoring the saved choice, which must not
    // count as a change to be saved.
    if (browserFirstChoice) {
        browserFirstChoice = false;
    } else {
        browserChanged = true;
        saveButton->activate();
    }
}

void KorvexStartPageLeft::selectBrowserMenu_cb(Fl_Widget* widget, void* data) {
    auto* pane = static_cast<KorvexStartPageLeft*>(data);
    auto* menu = static_cast<Fl_Menu_Button*>(widget);
    if (menu->mvalue() && menu->mvalue()->label()) pane->chooseBrowser(menu->mvalue()->label());
}

void KorvexStartPageHandleWindowSize() {
    KorvexStartPageLeft* pane = thePane;
    if (!pane) return;
    int X = 0, Y = 0, W = 0, H = 0;
    // Takes the usable area of the screen under the mouse pointer, so the upper limits can differ
    // from one monitor to another.
    Fl::screen_work_area(X, Y, W, H, Fl::event_x_root(), Fl::event_y_root());
    char message[200];
    // atoi() gives 0 for empty text or text without a leading number, and the lower limit then
    // raises it.
    int width = std::atoi(text(pane->windowWidth).c_str());
    if (width < minWindowSizeX) {
        std::snprintf(message, sizeof message, "The minimal horizontal window size must not be less than %d",
                      minWindowSizeX);
        dialogs().alert(message);
        width = minWindowSizeX;
        pane->windowWidth->value(ToString<int>(width));
    }
    // Tested after the lower limit, so the screen wins where the two clash: with a minimum of 1000
    // and a screen 800 wide, an entry of 500 becomes 1000 and then 800, with two alerts.
    if (width > W) {
        std::snprintf(message, sizeof message, "The maximal horizontal window size must not be greater than %d", W);
        dialogs().alert(message);
        width = W;
        pane->windowWidth->value(ToString<int>(width));
    }
    int height = std::atoi(text(pane->windowHeight).c_str());
    if (height < minWindowSizeY) {
        std::snprintf(message, sizeof message, "The minimal vertical window size must not be less than %d",
                      minWindowSizeY);
        dialogs().alert(message);
        height = minWindowSizeY;
        pane->windowHeight->value(ToString<int>(height));
    }
    if (height > H) {
        std::snprintf(message, sizeof message, "The maximal vertical window size must not be greater than %d", H);
        dialogs().alert(message);
        height = H;
        pane->windowHeight->value(ToString<int>(height));
    }
    if (iWindow) iWindow->resize(iWindow->x(), iWindow->y(), width, height);
    // The resize writes the window's size into the fields; the corrected ones stay.
    pane->windowWidth->value(ToString<int>(width));
    pane->windowHeight->value(ToString<int>(height));
    pane->windowSizeChanged = true;
    pane->saveButton->activate();
}

// Keeps the size fields in step with the main window, whether it is resized by hand or from the
// fields themselves. It is called through the port and does nothing without a pane.
void startPageWindowResized(int w, int h) {
    KorvexStartPageLeft* pane = thePane;
    if (!pane) return;
    pane->windowWidth->value(ToString<int>(w));
    pane->windowHeight->value(ToString<int>(h));
    // Before the start-up has recorded the fitted size nothing counts as a change.
    if (windowSizeX > 0 && w != windowSizeX && h != windowSizeY) {
        pane->windowSizeChanged = true;
        pane->saveButton->activate();
    }
}

void KorvexStartPageLeft::askRestart() {
    // The answers count from 0: "Cancel" stores nothing, "No" (1) stores the size, "Yes" (2)
    // stores it and restarts.
    const int answer = dialogs().choice(kRestartQuestion, "Cancel", "No", "Yes");
    if (answer == 0) return;
    // Written before the restart, so that the restarted program finds the new size. The spinner
    // holds a double; the cast stores a whole number such as 14.
    writeValuesToGuiSettings("FONTSIZE", ToString<int>(static_cast<int>(defaultFontSpinner->value())));
    if (answer == 2) restartKorvexGUI();
}

void KorvexStartPageLeft::saveSettings_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexStartPageLeft*>(data);
    // The text has the form "X=1540 Y=900", taken from the fields and not from the window.
    if (pane->windowSizeChanged)
        writeValuesToGuiSettings("WINDOWSIZE", "X=" + text(pane->windowWidth) + " Y=" + text(pane->windowHeight));
    if (pane->pictureChanged) writeValuesToGuiSettings("STARTPAGE", pane->pictureSetting);
    if (pane->browserChanged) {
        const char* chosen = pane->selectBrowserMenu->label();
        const std::string item = chosen ? chosen : "";
        // The label is turned into the word kept in the settings; applyStartPageChoices() looks
        // for "SYSTEM" at the start of that value.
        if (item == "System") writeValuesToGuiSettings("FILE_BROWSER", "SYSTEM");
        if (item == "Standard") writeValuesToGuiSettings("FILE_BROWSER", "STANDARD");
    }
    // Comes last because a "Yes" restarts the program; the other settings have been written by
    // then.
    if (pane->fontSizeChanged) pane->askRestart();
    pane->saveButton->deactivate();
}

void KorvexStartPageLeft::resetToDefault_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexStartPageLeft*>(data);
    pane->windowWidth->value(ToString<int>(windowSizeX));
    pane->windowHeight->value(ToString<int>(windowSizeY));
    // Applies the start-up size through the same limits as a typed one, so a size too large for
    // the present screen is cut here too.
    KorvexStartPageHandleWindowSize();

    if (startPageImageGroup) startPageImageGroup->hide();
    if (startPageCube && startPageCube->texture != 0) reloadCubePicture("");
    if (startPageCubeGroup) startPageCubeGroup->show();
    // Makes the next picture choice fall back on the suite's own picture, since the setting
    // written below names no file.
    startPagePicture.clear();
    pane->pictureLabel_ = "Cube";
    pane->pictureMenu->label(pane->pictureLabel_.c_str());
    writeValuesToGuiSettings("STARTPAGE", "Cube");

    pane->browserLabel_ = "Standard";
    pane->selectBrowserMenu->label(pane->browserLabel_.c_str());
    writeValuesToGuiSettings("FILE_BROWSER", "STANDARD");
    useStandardFileBrowser = true;

    // The question comes up only when the font size really changes. Picture and browser have been
    // written above without waiting for Save.
    if (static_cast<int>(pane->defaultFontSpinner->value()) != defaultFontSize) {
        pane->defaultFontSpinner->value(defaultFontSize);
        pane->askRestart();
    }
    // The resize above has switched the button on. It goes off again because a reset stores its
    // picture and browser choices itself.
    pane->saveButton->deactivate();
    if (iWindow) iWindow->redraw();
}

// ---- the start picture ----

std::string startPagePictureName() {
    // fscMode is tested before takuMode, so it decides when both are set.
    if (fscMode) return "tamsel.jpg";
    if (takuMode) return "KorvexGUI.jpg";
    if (fx2fxMode) return "guiFX2FX.jpg";
    return "guiKORVEX.jpg";
}

// The order differs from startPagePictureName(): with takuMode and fscMode both set, the cube gets
// KorvexGUI.jpg while the flat image is tamsel.jpg.
std::string cubePictureName() {
    if (takuMode) return "KorvexGUI.jpg";
    if (fx2fxMode) return "guiFX2FX.jpg";
    if (fscMode) return "tamsel.jpg";
    return "guiKORVEX.jpg";
}

void KorvexStartPageLeft::startPagePicture_cb(Fl_Widget* widget, void* data) {
    auto* pane = static_cast<KorvexStartPageLeft*>(data);
    auto* menu = static_cast<Fl_Menu_Button*>(widget);
    if (pane && menu->mvalue() && menu->mvalue()->label()) pane->startPagePicture_cb2(menu->mvalue()->label());
}

void KorvexStartPageLeft::startPagePicture_cb2(const std::string& item) {
    const std::string setting = readValueFromGuiSettings("STARTPAGE: ");
    std::string named;
    // rfind() at position 0 tests for a beginning. "Image=" has 6 characters, so "Image=/a/b.jpg"
    // gives "/a/b.jpg", while a bare "Image" or "Image=" names no file. "Cube=" works the same
    // with 5.
    if (setting.rfind("Image", 0) == 0 && setting.size() > 6) {
        named = setting.substr(6);
    } else if (setting.rfind("Cube", 0) == 0 && setting.size() > 5) {
        named = setting.substr(5);
    }
    if (!named.empty()) {
        // A name of the settings that stands for no file (a FIFO, a folder, a device) is said
        // once, at the start, and never opened; the suite's own picture stands in, as it does
        // without a word for a name that is gone.
        struct stat st {};
        if (isFile(named)) {
            startPagePicture = named;
        } else if (pictureFirstChoice && ::stat(named.c_str(), &st) == 0) {
            dialogs().alert(unreadablePictureMessage(named));
        }
    }
    if (startPagePicture.empty()) startPagePicture = returnExecutablePath() + "/" + startPagePictureName();
    // When not even the fallback file exists, nothing changes: the label, the flags and the
    // setting stay as they are.
    if (!isFile(startPagePicture)) return;

    if (item == "Image") {
        if (startPageImageGroup) startPageImageGroup->show();
        if (startPageCubeGroup) startPageCubeGroup->hide();
        pictureLabel_ = "Image";
        if (showPictureFile(startPagePicture)) {
            pictureSetting = "Image=" + startPagePicture;
        } else {
            startPagePicture = returnExecutablePath() + "/" + startPagePictureName();
            // A plain "Image" stands for the suite's own picture, so the refused file is not
            // carried into the settings.
            pictureSetting = "Image";
        }
    } else if (item == "Cube") {
        if (startPageImageGroup) startPageImageGroup->hide();
        // The cube reads its picture only when it is first drawn: a picture the reader refuses is
        // said now, once, whether the cube is ever drawn or not, and the mode's own stands in.
        const std::string own = returnExecutablePath() + "/" + cubePictureName();
        // The cube's own picture is not tested, since it is what would stand in after a refusal.
        const bool refused = startPagePicture != own && !pictureFileAccepted(startPagePicture);
        if (refused) {
            dialogs().alert(unreadablePictureMessage(startPagePicture));
            startPagePicture = own;
        }
        reloadCubePicture(startPagePicture);
        if (startPageCubeGroup) startPageCubeGroup->show();
        pictureLabel_ = "Cube";
        pictureSetting = refused ? std::string("Cube") : "Cube=" + startPagePicture;
    } else if (item == "Custom") {
        KorvexFileBrowser chooser(".", "Image File Chooser", "Image Files", "", "*.{bmp,jpg}", 0, false, false, "");
        std::string chosen;
        Fl_Shared_Image* image = nullptr;
        if (chooser.count == 1) {
            chosen = chooser.name;
            // Made absolute because the working directory can change later and the saved name is
            // read again at another start, when a relative name could mean a different file.
            if (!chosen.empty() && chosen[0] != '/') {
                std::error_code ec;
                const std::filesystem::path full = std::filesystem::absolute(chosen, ec);
                if (!ec) chosen = full.string();
            }
            image = readCheckedPicture(chosen);
        }
        // Reached after a cancelled chooser as well as for a file that cannot be read; in the
        // first case chosen is empty and no file is blamed.
        if (!image) {
            if (!chosen.empty()) showPictureFile(chosen);   // said once, the own picture shown
            else showPictureFile(returnExecutablePath() + "/" + startPagePictureName());
            pictureLabel_ = "Image";
            pictureSetting = "Image";
        } else if (startPageImageGroup && !startPageImageGroup->visible()) {
            // The cube is on view, so the picture goes there. It was loaded here to prove that it
            // can be read; the cube is given the path, so this hold is given back.
            image->release();
            startPagePicture = chosen;
            reloadCubePicture(chosen);
            pictureLabel_ = "Cube";
            pictureSetting = "Cube=" + chosen;
        } else {
            startPagePicture = chosen;
            // fitPicture() takes over the hold on the image, so there is no release on this path.
            fitPicture(image);
            pictureLabel_ = "Image";
            pictureSetting = "Image=" + chosen;
        }
    } else {
        return;
    }
    // The button keeps the pointer, which is why the text lives in a member and is set again after
    // the assignments above.
    pictureMenu->label(pictureLabel_.c_str());
    pictureChanged = true;
    // The first choice is the start-up restoring the saved one, so it leaves the save button grey.
    // pictureChanged is set even then, and a later save for another setting writes the picture
    // along with it.
    if (pictureFirstChoice) {
        pictureFirstChoice = false;
    } else {
        saveButton->activate();
    }
    if (iWindow) iWindow->redraw();
}

void applyStartPageChoices() {
    KorvexStartPageLeft* pane = thePane;
    if (!pane) return;
    const bool image = readValueFromGuiSettings("STARTPAGE: ").rfind("Image", 0) == 0;
    // Selecting an item by value() runs no callback, so the choice is carried out by the direct
    // call that follows. A setting that does not begin with "Image" counts as the cube.
    pane->pictureMenu->value(image ? 0 : 1);
    pane->startPagePicture_cb2(image ? "Image" : "Cube");
    const bool system = readValueFromGuiSettings("FILE_BROWSER: ").rfind("SYSTEM", 0) == 0;
    pane->selectBrowserMenu->value(system ? 0 : 1);
    // Anything but "SYSTEM" at the start of the setting, including no setting, means the standard
    // browser. This first call uses up browserFirstChoice, so later choices count as changes.
    pane->chooseBrowser(system ? "System" : "Standard");
    useStandardFileBrowser = !system;
}
