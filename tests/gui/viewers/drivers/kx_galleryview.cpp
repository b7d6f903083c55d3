// Test driver: one gallery of a pair in a window titled "kx gallery", for tests that drive it with
// xdotool and look at it with xwd.
//   kx_galleryview FILE WIDTH HEIGHT [mark]
// Keys in the window: "p" prints the state, "s" saves the tiles through the Save button's
// callback (the file chooser answers with $KX_SAVE_AS). Alerts are printed as "ALERT: <message>".
// The state: "state first=F last=L zooms=Z marked=a,b,..." and one line "tile LOC X Y W H" per tile
// (the picture's place in the window).
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "shell/dialogs.h"
#include "viewers/gallery.h"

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

KorvexGallery* theGallery = nullptr;

void printState() {
    std::cout << "state first=" << theGallery->firstShown << " last=" << theGallery->lastShown
              << " zooms=" << korvexGalleryZoomWindowsOpened << " marked=";
    for (std::size_t i = 0; i < theGallery->markedLocations.size(); ++i)
        std::cout << (i ? "," : "") << theGallery->markedLocations[i];
    std::cout << "\n";
    for (const KorvexGallery::data* d : theGallery->tiles) {
        const KorvexGalleryPatch* p = d->patch;
        std::cout << "tile " << d->location << " " << p->x() << " " << p->y() << " " << p->w() << " " << p->h() << "\n";
    }
    std::cout << "end" << std::endl;
}

class DriverWindow : public Fl_Double_Window {
public:
    using Fl_Double_Window::Fl_Double_Window;
    int handle(int event) override {
        if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_key() == 'p') {
            printState();
            return 1;
        }
        if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_key() == 's') {
            KorvexGallery::save_cb(nullptr, theGallery);
            std::cout << "saved" << std::endl;
            return 1;
        }
        return Fl_Double_Window::handle(event);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: kx_galleryview FILE WIDTH HEIGHT [mark]\n";
        return 2;
    }
    DriverDialogs layer;
    setDialogLayer(&layer);
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    DriverWindow window(w + 20, h + 20, "kx gallery");
    theGallery = new KorvexGallery(10, 10, w, h, nullptr, argv[1], "stack", 0, 0, nullptr, 0, 0, 0, false, false, false, 0,
                              false, false, false, false, false, false, 4);
    window.end();
    if (argc > 4 && std::string(argv[4]) == "mark") theGallery->mark(true);
    window.show();
    return Fl::run();
}
