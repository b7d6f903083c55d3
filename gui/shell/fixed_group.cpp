/*
 * Holds a group at its recorded size and moves it by its anchor flags when the window changes;
 * record() must run again whenever the layout is set anew.
 */
#include "shell/fixed_group.h"

#include <FL/Fl_Window.H>

// ---- Fl_Fixed_Group ----

Fl_Fixed_Group::Fl_Fixed_Group(int x, int y, int w, int h, const char* label) : Fl_Group(x, y, w, h, label) {
    record();
}

void Fl_Fixed_Group::record() {
    window_ = window();
    if (!window_) {
        // Not yet in a window: the group being built into is the window when it is one.
        Fl_Group* current = Fl_Group::current();
        if (current && current != this) window_ = current->as_window() ? current->as_window() : current->window();
    }
    width_ = w();
    height_ = h();
    rightMargin_ = window_ ? window_->w() - x() - w() : 0;
    bottomMargin_ = window_ ? window_->h() - y() - h() : 0;
}

void Fl_Fixed_Group::setAnchors(int flags) {
    flags_ = flags;
    record();
}

void Fl_Fixed_Group::init_sizes() {
    record();
    Fl_Group::init_sizes();
}

void Fl_Fixed_Group::resize(int x, int y, int, int) {
    Fl_Window* win = window_ ? window_ : window();
    if (flags_ & 8) x = this->x();
    if (flags_ & 1) y = this->y();
    // The right and bottom anchors come last and so win over 8 and 1. With x 700, width 80 and a
    // window of 800 the margin is 20; at 1000, x becomes 900.
    if (win && (flags_ & 2)) x = win->w() - width_ - rightMargin_;
    if (win && (flags_ & 4)) y = win->h() - height_ - bottomMargin_;
    Fl_Group::resize(x, y, width_, height_);
}
