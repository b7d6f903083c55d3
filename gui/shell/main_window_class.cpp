// The main window's own behaviour: its close request and Escape go the Exit button's way, a resize
// refits the labels and tells the start page; the bars and pages are built by the program's
// assembly (app/main_window.cpp).
#include "shell/main_window.h"

#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/pages.h"
#include "shell/stopping.h"
#include "shell/widgets.h"

#include <FL/Fl.H>
#include <FL/filename.H>

#include <string>

namespace {

// The main window's close request (the window manager's close box) goes the Exit button's way,
// which asks first while a program runs.
void mainWindow_cb(Fl_Widget*, void*) {
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;   // handled by the window
    exitButton_cb(exitButton, exitButton ? exitButton->user_data() : nullptr);
}

}  // namespace

Fl_Window* menuWindow = nullptr;

// ---- mainWindowClass ----

mainWindowClass::mainWindowClass(int w, int h, const char* label) : Fl_Double_Window(w, h, label) {
    callback(mainWindow_cb);
}

int mainWindowClassDispatchHandler(int event, Fl_Window* window) {
    if (Fl::event_key() == FL_Escape) {
        // Escape at the main window (and at the other windows, which it would close) is
        // swallowed; the page menu takes its own, and so does a modal question or message: in
        // the quit question it answers No.
        if (window && (window == menuWindow || (window != iWindow && window->modal())))
            return Fl::handle_(event, window);
        return 0;
    }
    return Fl::handle_(event, window);
}

int mainWindowClass::handle(int event) {
    if (Fl::event_dispatch() == mainWindowClassDispatchHandler) return 0;
    if (plainKeyShortcut(event)) return 0;
    // Escape reaches the window as a key press through the focus widget's parents, or as a
    // shortcut when no widget has the focus.
    if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_key() == FL_Escape) {
        askToQuit();
        // Escape is taken here: the toolkit would otherwise close the window behind the question.
        return 1;
    }
    return Fl_Double_Window::handle(event);
}

void askToQuit() {
    const Fl_Event_Dispatch before = Fl::event_dispatch();
    Fl::event_dispatch(mainWindowClassDispatchHandler);
    const int answer = dialogs().choice("Do you really want to quit the program ?", nullptr, "Yes", "No");
    Fl::event_dispatch(before);
    if (answer == 1) exitButton_cb(exitButton, exitButton ? exitButton->user_data() : nullptr);
}

void mainWindowClass::resize(int x, int y, int w, int h) {
    const bool resized = w != this->w() || h != this->h();
    Fl_Double_Window::resize(x, y, w, h);
    // The widgets grew or shrank with the window, their labels' fonts did not.
    if (resized) refitLabelsToBoxes(this);
    if (startPageSharedImage) showStartPicture();
    if (startPagePort().windowResized) startPagePort().windowResized(w, h);
    redraw();
}

void openURI_cb(Fl_Widget*, void* data) {
    const char* address = static_cast<const char*>(data);
    char message[512] = {};
    if (address && !fl_open_uri(address, message, sizeof message))
        dialogs().alert(std::string("Error: ") + message);
    if (takuMode && nextButton) nextButton->take_focus();
}
