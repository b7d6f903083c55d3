// Test driver: one display of a pair in a window titled "kx display", for tests that look at it
// with xwd.
//   kx_displayview FILE WIDTH HEIGHT [MARKERS LOCATION]
// Keys in the window: "p" prints "view X Y W H zoom=Z loads=N" (the picture's place in the window),
// "s" saves through the Save button's callback (the file chooser answers with $KX_SAVE_AS).
// Alerts are printed as "ALERT: <message>".
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "shell/dialogs.h"
#include "viewers/display.h"

namespace {

class DriverDialogs : public DialogLayer {
public:
    void alert(const std::string& message) override { std::cout << "ALERT: " << message << std::endl; }
    std::vector<std::string> chooseFiles(const FileChooserRequest& request) override {
        std::cout << "chooser: " << request.title << " | " << request.proposedName << std::endl;
        const char* name = std::getenv("KX_SAVE_AS");
        if (name == nullptr) return {};
        return {name};
    }
};

KorvexDisplay* theDisplay = nullptr;

class DriverWindow : public Fl_Double_Window {
public:
    using Fl_Double_Window::Fl_Double_Window;
    int handle(int event) override {
        if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_key() == 'p') {
            const Scroll_Box* v = theDisplay->pickingView;
            std::cout << "view " << v->x() << " " << v->y() << " " << v->w() << " " << v->h()
                      << " zoom=" << theDisplay->zoom << " loads=" << theDisplay->loads << " display " << theDisplay->x()
                      << " " << theDisplay->y() << " " << theDisplay->w() << " " << theDisplay->h() << std::endl;
            return 1;
        }
        if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_key() == 's') {
            KorvexDisplay::save_cb(theDisplay->saveButton, theDisplay);
            std::cout << "saved" << std::endl;
            return 1;
        }
        return Fl_Double_Window::handle(event);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: kx_displayview FILE WIDTH HEIGHT [MARKERS LOCATION]\n";
        return 2;
    }
    DriverDialogs layer;
    setDialogLayer(&layer);
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    DriverWindow window(w + 20, h + 20, "kx display");
    theDisplay = new KorvexDisplay(10, 10, w, h, nullptr, argv[1], false, 0, 0, 0, 0, 0, 0, 0, 1, true);
    window.end();
    window.show();
    if (argc > 5) {
        theDisplay->markerCross = true;
        theDisplay->KorvexDisplayPltFileMarkers(argv[4], std::atoi(argv[5]), 20, FL_RED, true, 0.0, true, 0);
    }
    return Fl::run();
}
