/*
 * Finds the largest size, down to 6, at which a button's label fits the room left inside its
 * frame, and works out that room per button kind.
 */
#include "viewers/fitted_labels.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

int fittedLabelSize(const char* label, Fl_Font font, int wanted, int room, int height) {
    if (label == nullptr || *label == '\0' || fl_display == nullptr) return wanted;
    // Tries one size after another: from 9 it measures 9, 8 and 7, and 6 is returned unmeasured.
    for (int size = wanted; size > 6; --size) {
        fl_font(font, size);
        int w = 0, h = 0;
        fl_measure(label, w, h, 0);
        if (w <= room && h <= height) return size;
    }
    return 6;
}

template <>
int FittedLabel<Fl_Button>::labelRoom() const {
    return w() - Fl::box_dw(box()) - 6;
}

template <>
int FittedLabel<Fl_Toggle_Button>::labelRoom() const {
    return w() - Fl::box_dw(box()) - 6;
}

template <>
int FittedLabel<Fl_Menu_Button>::labelRoom() const {
    // the glyph is (label size - 3) rounded down to even wide, at the right inside the frame
    const int glyph = (labelsize() - 3) & -2;
    return w() - Fl::box_dw(box()) - glyph - 6;
}
