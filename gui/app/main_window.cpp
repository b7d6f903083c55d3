// The main window's bars, built into `iWindow` in their order, and its pages below them.
#include "app/main_window.h"

#include "app/pages.h"
#include "command/command_page.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/page_menu.h"
#include "shell/pages.h"
#include "shell/terminal.h"
#include "shell/stopping.h"
#include "shell/widgets.h"
#include "viewers/display_page.h"

#include <algorithm>
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/filename.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <cstring>

namespace {

const char* const kMakerLine = "Korvex electron-microscopy image processing";
const char* const kBuildStamp = "2019-09-09 09:52";
const char* const kMakerAddress = "https://www.velorin.org/";
const char* const kVelorinTip = "Click here to visit the Velorin web page.";

// The three run modes form one radio group, which FLTK ends at the divider, so picking one clears
// the other two; Interactive starts out set. Reset lies past the divider and starts greyed. The
// entry with the null text ends the array, so new items go before it.
Fl_Menu_Item jobMenuItems[] = {
    {"Interactive: Run the programs directly", 0, jobButton_cb, nullptr, FL_MENU_RADIO | FL_MENU_VALUE, 0, 0, 0, 0},
    {"Spawn: Spawn the programs as a background process", 0, jobButton_cb, nullptr, FL_MENU_RADIO, 0, 0, 0, 0},
    {"Script: Create a job script to be executed outside TAKU   ", 0, jobButton_cb, nullptr,
     FL_MENU_RADIO | FL_MENU_DIVIDER, 0, 0, 0, 0},
    {"Reset: Reset a locked TAKU page", 0, jobButton_cb, nullptr, FL_MENU_INACTIVE, 0, 0, 0, 0},
    {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
};

// label() keeps the pointer it is given and copies nothing, so these texts live at file scope to
// outlast buildMainWindow. Assigning to one again could free characters that a button still draws.
std::string aboutLabel;
std::string makerLabel;

Fl_Button* barButton(Fl_Button* button, const char* tooltip) {
    button->box(FL_UP_BOX);
    button->labelsize(FL_NORMAL_SIZE);
    button->align(FL_ALIGN_INSIDE);
    button->tooltip(tooltip);
    return button;
}

}  // namespace

// FLTK puts a new widget into the group that is open at that moment. The window opens itself when
// constructed, each bar's group opens inside it, and that group's end() reopens the window. A
// missing end() would make the next bar a child of the last one.
void buildMainWindow(const std::string& modeName, const std::string& osName) {
    iWindow = new mainWindowClass(1540, 900);
    const int N = FL_NORMAL_SIZE;

    // 1. About.
    auto* aboutGroup = new Fl_Group(695, 0, 300, 30);
    aboutGroup->box(FL_NO_BOX);
    auto* about = new Fl_Button(695, 0, 300, 30);
    about->box(FL_NO_BOX);
    about->tooltip(kVelorinTip);
    about->align(FL_ALIGN_INSIDE);
    // On CentOS the mode name becomes the window's title and the button reads "About" and the
    // name; elsewhere the button shows the name alone, in blue and six points larger.
    if (osName == "CentOS") {
        iWindow->copy_label(modeName.c_str());
        aboutLabel = "About " + modeName;
    } else {
        aboutLabel = modeName;
        about->labelcolor(fl_rgb_color(0, 68, 204));
        about->labelsize(N + 6);
    }
    about->label(aboutLabel.c_str());
    // The text and its size must be set before this, as both decide the measured width. The button
    // is then centred on x 770, half of the window's 1540: a label 300 wide gives 620 to 920.
    int lw = 0, lh = 0;
    about->measure_label(lw, lh);
    about->resize(770 - lw / 2, 0, lw, 30);
    about->callback(fl_mac_set_about_cb);
    aboutGroup->end();
    // The group holds the whole title: a window closed over a part of it outside the group's box
    // (the first letters of a long title) would leave that part undrawn. Its own box only: the
    // button keeps its place.
    const int left = std::min(695, about->x()), right = std::max(995, about->x() + about->w());
    // The qualified call skips Fl_Group::resize, which would move and stretch the button with the
    // group. For a label 700 wide, button and group both span 420 to 1120; for one 200 wide the
    // group covers 670 to 995.
    aboutGroup->Fl_Widget::resize(left, 0, right - left, 30);
    aboutGroup->init_sizes();
    iWindow->resizable(aboutGroup);

    // 4. Viewer toggles and the shell button.
    auto* toggleGroup = new Fl_Group(512, 860, 516, 25);
    toggleGroup->box(FL_NO_BOX);
    toggleGroup->color(255);
    dispButton = barButton(new FittedToggleButton(512, 860, 100, 25, "&Display"),
                           "Click here to start/stop displaying images.");
    movieButton = barButton(new FittedToggleButton(616, 860, 100, 25, "&Movie"),
                            "Click here to start/stop displaying images in an endless loop (movie).");
    plotButton = barButton(new FittedToggleButton(720, 860, 100, 25, "&Plot"),
                           "Click here to start/stop plotting a curve stored in a plot (PLT) file.");
    korvexButton = barButton(new FittedToggleButton(824, 860, 100, 25, "&Command"),
                             "Click here to start/stop running any KORVEX command.");
    if (singleCommand.active) {
        korvexButton->label("&Next");
        korvexButton->labelcolor(FL_RED);
    }
    shellButton = barButton(new Fl_Button(928, 860, 100, 25, "&Shell"),
                            "Click here to open a shell window to run an operating system command.");
    shellButton->callback(shellButton_cb);
    for (Fl_Button* b : {movieButton, plotButton}) b->deactivate();
    dispButton->callback(dispButton_cb);
    korvexButton->callback(korvexButton_cb);
    // The toggles are still created, so their globals point to real widgets in these modes too. In
    // the FSC mode the command toggle is hidden as well, which frees the places at 720 and 824 for
    // Back and Next further down.
    if (fscMode || singleCommand.active) {
        dispButton->hide();
        movieButton->hide();
        plotButton->hide();
    }
    if (fscMode) korvexButton->hide();
    toggleGroup->end();
    iWindow->resizable(toggleGroup);

    // 2. The maker's web page.
    auto* webGroup = new Fl_Group(10, 0, 500, 30);
    webGroup->box(FL_NO_BOX);
    webGroup->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    makerLabel = std::string(kMakerLine) + " (Version " + kBuildStamp + ")";
    auto* web = new Fl_Button(10, 0, 500, 30, makerLabel.c_str());
    web->box(FL_NO_BOX);
    web->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    // measure_label takes a width other than zero as the width to wrap at, so the title's measure
    // must be cleared first. The title has to be in place by now, because its left edge caps this
    // button: with the title at 620 the width is at most 600 and the button ends at 610.
    lw = lh = 0;
    web->measure_label(lw, lh);
    // Up to the title, never under it (its label is fitted to that below).
    web->resize(10, 0, std::min(lw + 5, about->x() - 20), 30);
    web->tooltip(kVelorinTip);
    web->callback(openURI_cb, const_cast<char*>(kMakerAddress));
    webGroup->end();
    iWindow->resizable(webGroup);

    // 3. The clock.
    auto* clockGroup = new Fl_Group(1330, 0, 200, 30);
    iDateAndTime = new DateAndTime(1330, 0, 200, 30);
    iDateAndTime->align(FL_ALIGN_INSIDE | FL_ALIGN_RIGHT);
    clockGroup->end();
    iWindow->resizable(clockGroup);
    // Removes a pending call of this callback, whatever its argument, so that none runs beside the
    // one made for the new clock.
    Fl::remove_timeout(DateAndTimeCallback);
    DateAndTimeCallback(iDateAndTime);

    // 5. Page menu and run mode.
    auto* menuGroup = new Fl_Group(10, 860, 290, 25);
    menuGroup->box(FL_NO_BOX);
    auto* menuButton = new Fl_Button(10, 860, 130, 25, "&Open Menu");
    menuButton->labelsize(N + 4);
    menuButton->tooltip("Show the KORVEX Single Particles menu.");
    menuButton->callback(menuButton_cb);
    jobGroup = new Fl_Group(170, 860, 290, 25);
    jobButton = new Fl_Menu_Button(170, 860, 100, 25, "Interactive");
    jobButton->labelsize(N);
    // copy() gives the button a menu array of its own, so later changes to its items do not reach
    // jobMenuItems.
    jobButton->copy(jobMenuItems);
    setRunMode(RunMode::Interactive);   // the label and tooltip of the mode
    jobActive = new Fl_Box(280, 860, 20, 25, "\u25CF");
    jobActive->labelsize(N + 4);
    jobActive->align(FL_ALIGN_INSIDE);
    jobActive->hide();
    jobGroup->end();
    menuGroup->end();
    if (!takuMode || fscMode) menuGroup->hide();
    iWindow->resizable(menuGroup);

    // 6. Navigation.
    auto* navGroup = new Fl_Group(1100, 860, 440, 25);
    exitButton = new Fl_Button(1430, 860, 100, 25, "&Exit");
    exitButton->callback(exitButton_cb);
    exitButton->tooltip("Close the current window and exit KORVEX Single Particles.");
    if (takuMode) {
        nextButton = new Fl_Button(1320, 860, 100, 25, "&Next @->");
        nextButton->tooltip("Click this button to continue with the next KORVEX Single Particles window.");
        nextButton->callback(nextButton_cb);
        loadButton = new LoadButton(1210, 860, 100, 25, "&Load");
        loadButton->tooltip("Click this button to load the previous results calculated on the current page.");
        loadButton->deactivate();
        backButton = new Fl_Button(1100, 860, 100, 25, "@<- &Back");
        backButton->tooltip("Click this button for the previous KORVEX Single Particles window.");
        backButton->callback(backButton_cb);
        backButton->deactivate();
    }
    navGroup->end();
    iWindow->resizable(navGroup);

    // 7. The FSC front end keeps Back and Next among the toggles.
    if (fscMode && nextButton && backButton) {
        loadButton->hide();
        // insert() takes a widget out of its old group and puts it before the one named. Next goes
        // before Shell, then Back before Next, so the keyboard order matches the places 720, 824
        // and 928.
        toggleGroup->insert(*nextButton, shellButton);
        toggleGroup->insert(*backButton, nextButton);
        nextButton->position(824, nextButton->y());
        backButton->position(720, backButton->y());
    }

    // Runs while the window is still open, so that the pages become its children, and before the
    // two steps below, which need the finished labels and iKorvex.
    buildPages();
    fitLabelsToBoxes(iWindow);
    // Replaces the resizable set after each bar, as only the last one counts. The page area now
    // takes the extra height, and the bars above and below it keep theirs.
    iWindow->resizable(iKorvex);
    iWindow->end();
}
