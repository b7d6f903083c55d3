// The windows that complete missing microscope values in the header records of a CTF page's
// input: one on the prepare-CTF page (the five microscope values), one on the CTF-correction page
// (the same, and the defocus for phase flipping). Each window names the header file that lacks
// values and fills in those the project's micrographs hold; it is modal, placed at the event that
// opened it (whole inside the screen), writes every record of the input's ".hed" file when "Store header values" is pressed
// and destroys itself when it closes; a close request of the window manager reaches its own
// atCloseHandler (the window's callback), so it holds for this window only.
#pragma once

#include <FL/Fl_Double_Window.H>

#include "pages/ctf/required_header_values.h"

class Fl_Box;
class Fl_Button;
class Fl_Group;
class Fl_Widget;
class KorvexInpFile;
class KorvexValueInput;

// Set to 1 when the CTF-correction window closes, 0 otherwise.
extern unsigned char KorvexCorrectCTFCompletionFlag;

// What both windows hold: the five microscope values, Cancel and Store, and the page's field (null:
// the window stores nothing and Cancel does nothing).
class MicroscopeValuesWindow : public Fl_Double_Window {
public:
    MicroscopeValuesWindow(int w, int h, const char* title, KorvexInpFile* input)
        : Fl_Double_Window(w, h, title), field(input) {}
    int handle(int event) override;

    KorvexValueInput* voltageInput = nullptr;
    KorvexValueInput* sphericalAberrationInput = nullptr;
    KorvexValueInput* focalDistanceInput = nullptr;
    KorvexValueInput* pixelSizeInput = nullptr;
    KorvexValueInput* apertureInput = nullptr;
    Fl_Button* cancelButton = nullptr;
    Fl_Button* storeButton = nullptr;
    KorvexInpFile* field = nullptr;
};

class KorvexCTFCorrectionRequiredHeaderValuesWindow : public MicroscopeValuesWindow {
public:
    // `field` is the page's amplitude field.
    KorvexCTFCorrectionRequiredHeaderValuesWindow(int w, int h, const char* title, bool withDefocus,
                                                  KorvexInpFile* field = nullptr);
    ~KorvexCTFCorrectionRequiredHeaderValuesWindow() override;

    static void store_cb(Fl_Widget* button, void* window);
    static void value_cb(Fl_Widget* input, void* window);
    static void atCloseHandler(Fl_Widget* window, void*);

    KorvexValueInput* defocus1Input = nullptr;
    KorvexValueInput* defocus2Input = nullptr;
    KorvexValueInput* defocusAngleInput = nullptr;
    Fl_Group* defocusAngleGroup = nullptr;
    bool withDefocus = false;
};

class KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow : public MicroscopeValuesWindow {
public:
    // `field` is the page's input field.
    KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow(int w, int h, const char* title,
                                                         KorvexInpFile* field = nullptr);
    ~KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow() override;

    static void store_cb(Fl_Widget* button, void* window);
    static void value_cb(Fl_Widget* input, void* window);
    static void atCloseHandler(Fl_Widget* window, void*);

    Fl_Widget* pressed = nullptr;   // the run button pressed again once the values are stored
};

// The last window a check opened while it is open (tests drive it); null otherwise.
extern KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow* prepareCTFRequiredValuesWindow;
extern KorvexCTFCorrectionRequiredHeaderValuesWindow* correctCTFRequiredValuesWindow;

// The prepare-CTF check: true when the run may go on. With a value missing it opens the window
// and returns false at once; once the values are stored the window presses `pressed` (the run's
// button, if given) again, so the run the user asked for goes on.
bool KorvexPrepareCTFCorrectionInputFileCheckRequiredHeaderValues(KorvexInpFile* input, Fl_Widget* pressed = nullptr);

// The CTF-correction check for the run's mode word: true when the run may go on. With a value
// missing it opens the window and waits, handling events, until the window has closed; then true
// only when the field still names a file whose first record holds the values.
bool KorvexCorrectCTFAmplitudeFileCheckRequiredHeaderValues(const char* mode, KorvexInpFile* inputAmplitude);
