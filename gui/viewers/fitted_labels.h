// Buttons whose label keeps to their box as it is drawn: a label wider than the box at the
// widget's label size (one set later, too) is drawn in the largest smaller size that fits (the
// text itself never changes), so a large font setting cuts no text in the viewer panes' fixed
// layout.
#pragma once

#include "shell/widgets.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Toggle_Button.H>

template <class Button>
class FittedLabel : public Button {
public:
    using Button::Button;
    // The label size the widget is drawn with now.
    int drawnLabelSize() const {
        const int room = insideLabelRoom(this);
        if (room == 0) return this->labelsize();
        return fittedLabelSize(this->label(), this->labelfont(), this->labelsize(), room, this->h());
    }

protected:
    void draw() override {
        const int wanted = this->labelsize();
        const int drawn = drawnLabelSize();
        if (drawn == wanted) {
            Button::draw();
            return;
        }
        this->labelsize(drawn);
        Button::draw();
        this->labelsize(wanted);
    }
};

using FittedButton = FittedLabel<Fl_Button>;
using FittedToggleButton = FittedLabel<Fl_Toggle_Button>;
using FittedMenuButton = FittedLabel<Fl_Menu_Button>;
