// The conversion window: a modal window around a command page that loads FX2FX, for the places
// that need a file converted first (the FSC page's and the command page's Import, the camera
// page's import and export). While it is open the front end is in the conversion mode; closing
// it, by "Close window", the close box or Escape, puts the modes back and sets the FSC page's
// completion flag.
#pragma once

#include <FL/Fl_Double_Window.H>

#include <string>

class Fl_Button;
class KorvexKorvexCommand;

class KorvexConvertViaFX2FX : public Fl_Double_Window {
public:
    KorvexConvertViaFX2FX(int w, int h, const char* title);
    ~KorvexConvertViaFX2FX() override;
    int handle(int event) override;

    Fl_Button* closeTrigger = nullptr;
    bool savedCameraCorrectionMode = false;
    bool savedTakuMode = false;
    bool savedFx2fxMode = false;
    bool savedFscMode = false;
    bool savedSingleCommandActive = false;
    std::string savedSingleCommandName;
    KorvexKorvexCommand* page = nullptr;

    static void close_cb(Fl_Widget*, void* window);
    static void atCloseHandler(Fl_Window* window, void*);

private:
    bool closing_ = false;
};

// The open conversion window (null when none is open).
extern KorvexConvertViaFX2FX* korvexConvertViaFX2FX;

// Builds the embedded command page inside the group being built and starts FX2FX on it.
KorvexKorvexCommand* KorvexConvertViaFX2FX_UIB(int x, int y, int w, int h, const char* label, Fl_Window* window);

// The window's size: 95 % of the work area at most, the main window's size but at least 400.
struct ConversionWindowSize {
    int w;
    int h;
};
ConversionWindowSize conversionWindowSize(int workAreaW, int workAreaH, int mainW, int mainH);

// Opens the conversion window with the title (the opener has set its part of the request); an
// open one is only raised. Returns the window.
KorvexConvertViaFX2FX* openConversionWindow(const std::string& title);

// "Close window" of an embedded page: closes the conversion window the page lives in.
void closeConversionWindow(Fl_Window* window);
