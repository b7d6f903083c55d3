// The counter that steps through the volumes of a result, one gallery a volume: it acts when its
// button is let go, never on the press. A press that showed another volume would hide or move the
// counter under the held mouse button: its release would then be lost and the counter would go on
// stepping by itself while the gallery stayed behind. An arrow key steps it and acts at once.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Counter.H>

class VolumeCounter : public Fl_Counter {
public:
    VolumeCounter(int x, int y, int w, int h, const char* label = nullptr) : Fl_Counter(x, y, w, h, label) {
        when(FL_WHEN_RELEASE);
    }
    int handle(int event) override {
        if (event != FL_KEYBOARD) return Fl_Counter::handle(event);
        const double before = value();
        const int used = Fl_Counter::handle(event);
        if (used != 0 && value() != before) {
            clear_changed();
            do_callback();
        }
        return used;
    }
};
