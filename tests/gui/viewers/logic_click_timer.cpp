// The click timer of the picking view: every press replaces the pending resolution of the press
// before, so that a view deleted soon after two quick presses leaves no timer behind (the
// sanitizer build reports any write into the deleted view).
#include <gtest/gtest.h>

#include <FL/Fl.H>

#include <chrono>

#include "viewers/display.h"

namespace {

void press(Scroll_Box& view, int x, int clicks) {
    Fl::e_x = view.x() + x;
    Fl::e_y = view.y() + 5;
    Fl::e_clicks = clicks;
    Fl::e_state = FL_BUTTON1;
    view.handle(FL_PUSH);
    Fl::e_state = 0;
    view.handle(FL_RELEASE);
}

void waitPastTheClickTime() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    while (std::chrono::steady_clock::now() < end) Fl::wait(0.05);
}

}  // namespace

TEST(GuiClickTimer, TwoQuickPressesThenTheViewIsDeleted) {
    // The second press is no repeat (moved away): it must still cancel the first one's timer.
    for (int second : {0, 1}) {
        SCOPED_TRACE(second);
        auto* view = new Scroll_Box(0, 0, 100, 100);
        press(*view, 5, 0);
        press(*view, 60, second);
        delete view;
        waitPastTheClickTime();
    }
}
