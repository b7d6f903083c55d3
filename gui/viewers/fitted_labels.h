// Buttons whose label keeps to their box: a label wider than the box at the widget's label size is
// drawn in the largest smaller size that fits (the text itself never changes), so a large font
// setting cuts no text in the viewer panes' fixed layout.
#pragma once

#include <FL/Fl_Button.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Toggle_Button.H>

// The largest size from `wanted` down (to 6 at least) at which the label, measured in `font`,
// is at most `room` pixels wide and `height` pixels high; `wanted` when it fits already or no
// display is open to measure with.
int fittedLabelSize(const char* label, Fl_Font font, int wanted, int room, int height);

template <class Button>
class FittedLabel : public Button {
public:
    using Button::Button;
    // The label size the widget is drawn with now.
    int drawnLabelSize() const {
        return fittedLabelSize(this->label(), this->labelfont(), this->labelsize(), labelRoom(), this->h());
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

private:
    // The label's width inside the frame: a menu button keeps room for its glyph.
    int labelRoom() const;
};

template <>
int FittedLabel<Fl_Button>::labelRoom() const;
template <>
int FittedLabel<Fl_Toggle_Button>::labelRoom() const;
template <>
int FittedLabel<Fl_Menu_Button>::labelRoom() const;

using FittedButton = FittedLabel<Fl_Button>;
using FittedToggleButton = FittedLabel<Fl_Toggle_Button>;
using FittedMenuButton = FittedLabel<Fl_Menu_Button>;
