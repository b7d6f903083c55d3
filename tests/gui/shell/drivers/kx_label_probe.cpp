// Shows one button with the given label, drawn as the front end's dialogs draw their buttons
// (FLTK's default label font at the given size, 14 unless given), so that a test can cut that
// label's pixels out of a screenshot and find them in a dialog:
//   kx_label_probe LABEL [SIZE]
// The window is titled "kx label probe"; the program runs until it is ended.
#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>

#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (argc > 2) {
        const int size = std::atoi(argv[2]);
        if (size < 1 || size > 100) return 2;
        FL_NORMAL_SIZE = size;   // before any widget takes it as its label size
    }
    Fl_Window window(480, 120, "kx label probe");
    Fl_Button button(0, 0, 480, 120, argv[1]);
    button.clear_visible_focus();
    window.end();
    window.show();
    return Fl::run();
}
