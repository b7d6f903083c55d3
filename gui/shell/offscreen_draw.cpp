/*
 * Draws a group into a pixmap that the caller keeps between calls through the reference
 * parameters, then copies the group's rectangle to the window.
 */
#include "shell/offscreen_draw.h"

#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>

void drawThroughOffscreen(Fl_Widget& group, unsigned long& offscreen, int& offscreenWidth, int& offscreenHeight,
                          bool drawAll, const std::function<void()>& drawGroup) {
    if (group.window() == nullptr) return;
    const int ow = std::max(1, group.x() + group.w());
    const int oh = std::max(1, group.y() + group.h());
    bool fresh = false;
    if (offscreen == 0 || ow != offscreenWidth || oh != offscreenHeight) {
        if (offscreen != 0) fl_delete_offscreen(offscreen);
        offscreen = fl_create_offscreen(ow, oh);
        offscreenWidth = ow;
        offscreenHeight = oh;
        fresh = true;
    }
    // A new pixmap has no defined contents, so everything must be drawn even when only one child
    // was damaged.
    if (drawAll || fresh) group.damage(FL_DAMAGE_ALL);
    fl_begin_offscreen(offscreen);
    // The window's current clip region must not cut the drawing into the pixmap.
    fl_push_no_clip();
    drawGroup();
    fl_pop_clip();
    fl_end_offscreen();
    fl_copy_offscreen(group.x(), group.y(), group.w(), group.h(), offscreen, group.x(), group.y());
}
