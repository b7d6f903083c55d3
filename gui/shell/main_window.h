// The main window of the front end, its top and bottom bars, and the group that keeps its size
// when the window is resized.
#pragma once

#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>

#include <ctime>
#include <string>

class Fl_Window;

class mainWindowClass : public Fl_Double_Window {
public:
    mainWindowClass(int w, int h, const char* label = nullptr);
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;
};

// The clock of the top bar.
class DateAndTime : public Fl_Box {
public:
    DateAndTime(int x, int y, int w, int h, const char* label = nullptr);

protected:
    void draw() override;
};

// The clock's text for a moment: "Mon 5 Feb 2024 09:03:07 \n" (weekday, day without a leading
// zero, month, year, time, a blank and a line feed), in local time.
std::string dateAndTimeText(std::time_t when);
// The clock's timer: relabels the box with the current time and runs again after the clock's
// timer length.
void DateAndTimeCallback(void* box);

// A group that keeps its width and height when its window is resized. Flags: 8 keeps x, 1 keeps
// y, 2 keeps the distance to the window's right edge, 4 keeps the distance to its bottom edge.
class Fl_Fixed_Group : public Fl_Group {
public:
    Fl_Fixed_Group(int x, int y, int w, int h, const char* label = nullptr);
    void resize(int x, int y, int w, int h) override;
    void setAnchors(int flags);
    void init_sizes();
    int anchors() const { return flags_; }

private:
    void record();
    int flags_ = 9;
    Fl_Window* window_ = nullptr;
    int rightMargin_ = 0, bottomMargin_ = 0;
    int width_ = 0, height_ = 0;
};

// The bars of the main window, built into `iWindow` in their order (the wizard and its pages are
// built between the bars and the end of the window, see pages.h).
void buildMainWindow(const std::string& modeName, const std::string& osName);

// The page menu's window while it is open (null otherwise).
extern Fl_Window* menuWindow;

// The event filter that is installed while the quit question is open: swallows Escape.
int mainWindowClassDispatchHandler(int event, Fl_Window* window);
// Opens the address in `data` with the desktop's handler; a failure is an alert "Error: ...".
void openURI_cb(Fl_Widget* widget, void* data);
