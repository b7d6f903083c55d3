// The main window of the front end (its bars and pages are built by the program's assembly,
// app/main_window.h), and the group that keeps its size when the window is resized.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>

#include "shell/clock.h"
#include "shell/fixed_group.h"

#include <string>

class Fl_Window;

class mainWindowClass : public Fl_Double_Window {
public:
    mainWindowClass(int w, int h, const char* label = nullptr);
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;
};

// The page menu's window while it is open (null otherwise).
extern Fl_Window* menuWindow;

// The event filter that is installed while the quit question is open: swallows Escape.
int mainWindowClassDispatchHandler(int event, Fl_Window* window);
// The question Escape at the main window asks, "Do you really want to quit the program ?"; on
// "Yes" the Exit button's way out (which asks first while a program runs).
void askToQuit();
// Opens the address in `data` with the desktop's handler; a failure is an alert "Error: ...".
void openURI_cb(Fl_Widget* widget, void* data);
