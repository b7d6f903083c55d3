// The counter that steps through the volumes of a result, one gallery a volume: it acts when its
// button is let go, never on the press. A press that showed another volume would hide or move the
// counter under the held mouse button: its release would then be lost and the counter would go on
// stepping by itself while the gallery stayed behind. An arrow key steps it and acts at once.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Counter.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>

class VolumeCounter : public Fl_Counter {
public:
    VolumeCounter(int x, int y, int w, int h, const char* label = nullptr) : Fl_Counter(x, y, w, h, label) {
        when(FL_WHEN_RELEASE);
    }
    void resize(int x, int y, int w, int h) override {
        if (!place || fl_display == nullptr) {
            Fl_Counter::resize(x, y, w, h);
            return;
        }
        x = place->x(), y = place->y(), w = place->w(), h = place->h();
        if (wanted == 0) wanted = labelsize();
        int size = wanted, text = 0;
        for (;; --size) {
            fl_font(labelfont(), size);
            text = label() ? static_cast<int>(fl_width(label()) + 0.5) : 0;
            if (size <= 8 || text + 5 <= w / 2) break;
        }
        labelsize(size);
        const int left = std::min(text + 5, w / 2);
        Fl_Counter::resize(x + left, y, w - left, h);
    }
    Fl_Widget* place = nullptr;   // where placeVolumeCounter laid it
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

private:
    int wanted = 0;   // the label's size as built
};

// Lays the counter with its label at the left into the place `at` (a gallery's spare place in its
// control bar), again whenever the counter is resized with the place: the label takes what its
// text needs at the place's left edge and the counter the rest, so that the label never reaches
// over what lies left of the place. A label that would leave the counter less than half the place
// is drawn smaller.
inline void placeVolumeCounter(VolumeCounter* counter, Fl_Widget* at) {
    counter->place = at;
    counter->resize(at->x() + at->w() / 3, at->y(), at->w() - at->w() / 3, at->h());
}
