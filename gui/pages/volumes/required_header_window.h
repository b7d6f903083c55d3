// The windows of required header values of the random start-up and refinement pages: before a
// run, each page checks the header of its input field; when the pixel size or the point group is
// missing it opens this modal window, which names the file, fills in what the project's
// micrographs hold, stores both values into every header record of the file, and refuses the run
// for now: once the values are stored it presses the run's button again, so the run goes on. The
// window does not block its caller.
#pragma once

#include "pages/volumes/required_header.h"

#include <FL/Fl_Double_Window.H>

class Fl_Box;
class Fl_Button;
class Fl_Menu_Button;
class Fl_Return_Button;
class Fl_Widget;
class KorvexInpFile;
class KorvexValueInput;

class RequiredHeaderValuesWindow : public Fl_Double_Window {
public:
    // Builds the window for `field` with the values of `record`, presets the menu and shows it.
    RequiredHeaderValuesWindow(int w, int h, const char* title, KorvexInpFile* field, const RequiredHeaderValues& record);
    ~RequiredHeaderValuesWindow() override;
    int handle(int event) override;

    static void value_cb(Fl_Widget* widget, void* window);
    static void pgroup_cb(Fl_Widget* widget, void* window);
    static void store_cb(Fl_Widget* widget, void* window);
    static void atCloseHandler(Fl_Window* window, void* data);

    KorvexInpFile* field = nullptr;
    KorvexValueInput* pixelSize = nullptr;
    Fl_Menu_Button* pointGroup = nullptr;
    Fl_Box* nfoldLabel = nullptr;
    KorvexValueInput* nfold = nullptr;
    Fl_Button* cancelButton = nullptr;
    Fl_Return_Button* storeButton = nullptr;
    Fl_Widget* pressed = nullptr;   // the run button pressed again once the values are stored

    // The menu's label ("Select" while nothing is chosen).
    std::string chosen() const;

private:
    void focusRule();
    void store();
    void cancel();
    void closeWindow();
};

class Korvex3DReconstructionStartUpRequiredHeaderValuesWindow : public RequiredHeaderValuesWindow {
public:
    Korvex3DReconstructionStartUpRequiredHeaderValuesWindow(int w, int h, const char* title, KorvexInpFile* field);
};

class Korvex3DReconstructionRequiredHeaderValuesWindow : public RequiredHeaderValuesWindow {
public:
    Korvex3DReconstructionRequiredHeaderValuesWindow(int w, int h, const char* title, KorvexInpFile* field);
};

// The checks of the two pages: true when the run may go on; false after opening the window (or
// after the alert of a header file whose first record cannot be read).
// `pressed` is the run's button, pressed again after the store.
bool Korvex3DReconstructionStartUpFileCheckRequiredHeaderValues(KorvexInpFile* field, Fl_Widget* pressed = nullptr);
bool Korvex3DReconstructionFileCheckRequiredHeaderValues(KorvexInpFile* field, Fl_Widget* pressed = nullptr);

// The window the last check opened, while it is open (for the pages' tests).
RequiredHeaderValuesWindow* openRequiredHeaderValuesWindow();
