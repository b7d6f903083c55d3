#pragma once

#include <functional>

class Fl_Widget;

// Draws a group through its own offscreen pixmap and copies the group's rectangle to the window.
// The pixmap covers the window up to the group's lower right corner and is made anew only when
// that size changes (then everything is drawn again); `drawAll` asks for a full drawing each time.
// `drawGroup` draws the group itself (its Fl_Group::draw).
void drawThroughOffscreen(Fl_Widget& group, unsigned long& offscreen, int& offscreenWidth, int& offscreenHeight,
                          bool drawAll, const std::function<void()>& drawGroup);
