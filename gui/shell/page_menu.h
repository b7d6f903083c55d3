// The page menu of the guided work flow (one button per built wizard page) and the About window.
// Both are built each time they open and destroyed when they close.
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>

class Fl_Group;
class Fl_Widget;

// The tooltips of the page menu's buttons, by page number, ended by a null entry.
extern const char* const tLabel[27];

class menuWindowClass : public Fl_Double_Window {
public:
    menuWindowClass(int w, int h, const char* label = nullptr);
    ~menuWindowClass() override;
    int handle(int event) override;

private:
    bool closing_ = false;
};

class menuButtons : public Fl_Button {
public:
    menuButtons(int x, int y, int w, int h, const char* label = nullptr);
    ~menuButtons() override;
    int handle(int event) override;
};

class aboutWindowClass : public Fl_Double_Window {
public:
    aboutWindowClass(int w, int h, const char* label = nullptr);
    ~aboutWindowClass() override;
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;
    // The "Close" button: destroys the window given as data.
    static void close_cb(Fl_Widget* widget, void* window);
};

// The group of the open menu that holds the page buttons (null while no menu is open).
extern Fl_Group* mGroup;

// "&Open Menu".
void menuButton_cb(Fl_Widget* widget, void* data);
// Builds and shows the page menu (an open one is destroyed first).
void menuPanelWindow();
// "&Close menu".
void closeMenuButton_cb(Fl_Widget* widget, void* data);
// The About button: a new About window each time.
void fl_mac_set_about_cb(Fl_Widget* widget, void* data);

// The two addresses the About window links to.
extern const char* const kMethodologyAddress;
extern const char* const kMakerPagesAddress;
