// What the window tests share: one virtual X server for the whole test program, a dialog layer
// that records and answers, waiting on the event loop with a limit, and synthetic FLTK events.
#pragma once

#include "shell/dialogs.h"

#include <FL/Fl.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace wintest {

// Runs the event loop until the condition holds or the limit passes; returns the condition.
inline bool waitFor(const std::function<bool()>& condition, double seconds = 5.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return condition();
        Fl::wait(0.02);
    }
    return true;
}

// Lets pending events, redraws and zero-length timers run.
inline void settle() {
    for (int i = 0; i < 5; ++i) Fl::wait(0.0);
    Fl::flush();
}

// A key press and release delivered as the toolkit delivers them from the server.
inline void pressKey(Fl_Window* window, int key, const std::string& text = std::string()) {
    static std::string held;
    held = text;
    Fl::e_keysym = key;
    Fl::e_text = const_cast<char*>(held.c_str());
    Fl::e_length = static_cast<int>(held.size());
    Fl::handle(FL_KEYBOARD, window);
    Fl::handle(FL_KEYUP, window);
}

inline void typeText(Fl_Window* window, const std::string& text) {
    for (char c : text) pressKey(window, static_cast<unsigned char>(c), std::string(1, c));
}

// A mouse event at the middle of a widget (x, y relative to its window).
inline int mouseAt(Fl_Widget* widget, int event, int dy = 0) {
    Fl_Window* window = widget->as_window() ? widget->as_window() : widget->window();
    Fl::e_x = widget->x() + widget->w() / 2;
    Fl::e_y = widget->y() + widget->h() / 2;
    Fl::e_x_root = Fl::e_x + window->x_root();
    Fl::e_y_root = Fl::e_y + window->y_root();
    Fl::e_dx = 0;
    Fl::e_dy = dy;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_clicks = 0;
    Fl::e_is_click = 0;
    return widget->handle(event);
}

// A click of the left mouse button at the middle of a widget, as the widget gets it: the press,
// then the release (a button takes the focus on the press, as from the server).
inline void click(Fl_Widget* widget) {
    mouseAt(widget, FL_PUSH);
    mouseAt(widget, FL_RELEASE);
}

// Types `text` over what a text field holds, as a user does: a click into the field, End, a
// BackSpace for each character, then the text. False when the click gave the field no focus.
inline bool typeOver(Fl_Window* window, Fl_Input_* input, const std::string& text) {
    click(input);
    for (int i = 0; i < 5 && Fl::focus() != input; ++i) Fl::wait(0.0);
    if (Fl::focus() != input) return false;
    pressKey(window, FL_End);
    for (int i = input->size(); i > 0; --i) pressKey(window, FL_BackSpace);
    typeText(window, text);
    return true;
}

// Erases a number field's text with BackSpace and leaves it with Tab, as a user does; false when
// the field could not be typed into or its text was not empty before the Tab.
inline bool eraseAndLeave(Fl_Window* window, Fl_Input_* input) {
    if (!typeOver(window, input, "") || input->size() != 0) return false;
    pressKey(window, FL_Tab);
    for (int i = 0; i < 5; ++i) Fl::wait(0.0);
    Fl::flush();
    return true;
}

// A number field a user erases with BackSpace and leaves with Tab before clicking `run`: the field
// must show the value it held again. Returns that value (0 with a failure when the field could not
// be used so).
inline double eraseLeaveAndClick(Fl_Window* window, Fl_Value_Input* field, Fl_Widget* run) {
    EXPECT_TRUE(field->visible_r() && field->active_r());
    const double before = field->value();
    EXPECT_GT(before, 0);
    if (!eraseAndLeave(window, &field->input)) {
        ADD_FAILURE() << "the field could not be erased";
        return 0;
    }
    EXPECT_EQ(field->value(), before);
    EXPECT_STRNE(field->input.value(), "");
    click(run);
    return before;
}

// A click of the left mouse button at (x, y) of a widget (relative to the widget), handed to the
// toolkit for its top-level window as the server's events are: the press, then the release, each
// through the event filter while one is installed (a program runs), so that what the filter drops
// or what covers the point gets the click, not the widget.
inline void clickAt(Fl_Widget* widget, int x, int y) {
    int dx = 0, dy = 0;
    Fl_Window* window = widget->top_window_offset(dx, dy);
    Fl::e_x = dx + x;
    Fl::e_y = dy + y;
    Fl::e_x_root = Fl::e_x + window->x_root();
    Fl::e_y_root = Fl::e_y + window->y_root();
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    Fl::e_clicks = 0;
    Fl::e_is_click = 0;
    Fl::e_state = FL_BUTTON1;
    Fl::handle(FL_PUSH, window);
    Fl::e_state = 0;
    Fl::e_is_click = 1;
    Fl::handle(FL_RELEASE, window);
}

// The same click at the middle of the widget, or with `atX`, `atY` from its top-left corner.
inline void clickThroughWindow(Fl_Widget* widget, int atX = -1, int atY = -1) {
    clickAt(widget, atX >= 0 ? atX : widget->w() / 2, atY >= 0 ? atY : widget->h() / 2);
}

// Clicks the tab of `child` in the middle of the part of the tab row that selects it, as a user
// clicks a tab's label; false (and no click) when no point of the row selects that child.
inline bool clickTab(Fl_Tabs* tabs, Fl_Widget* child) {
    if (tabs->children() == 0) return false;
    const Fl_Widget* first = tabs->child(0);
    const bool top = first->y() > tabs->y();
    const int row = top ? first->y() - tabs->y() : tabs->y() + tabs->h() - (first->y() + first->h());
    if (row <= 0) return false;
    const int y = top ? tabs->y() + row / 2 : tabs->y() + tabs->h() - row / 2;
    int from = -1, to = -1;
    for (int x = tabs->x(); x < tabs->x() + tabs->w(); ++x) {
        if (tabs->which(x, y) == child) {
            if (from < 0) from = x;
            to = x;
        } else if (from >= 0) {
            break;
        }
    }
    if (from < 0) return false;
    clickAt(tabs, (from + to) / 2 - tabs->x(), y - tabs->y());
    return true;
}

// Types `text` over a spinner's field and leaves it with Tab, as a user does; false when the
// field could not be typed into.
inline bool typeIntoSpinner(Fl_Window* window, Fl_Spinner* spinner, const std::string& text) {
    auto* input = dynamic_cast<Fl_Input_*>(spinner->child(0));
    if (!input || !typeOver(window, input, text)) return false;
    pressKey(window, FL_Tab);
    settle();
    return true;
}

// A click on the single arrow of a counter of the normal type, through its window: the right one
// (one step up) with `up`, else the left one.
inline void clickCounterArrow(Fl_Widget* counter, bool up) {
    const int arrow = counter->w() * 15 / 100;
    clickThroughWindow(counter, up ? counter->w() - 2 * arrow + arrow / 2 : arrow + arrow / 2);
}

// Steps a counter to `value` with clicks on its single arrows, as a user does (a simple counter's
// arrows are a fifth of its width each); false when the clicks did not get it there.
inline bool stepCounterTo(Fl_Counter* counter, double value) {
    for (int i = 0; i < 1000 && counter->value() != value; ++i) {
        const bool up = counter->value() < value;
        if (counter->type() == FL_SIMPLE_COUNTER) {
            const int arrow = counter->w() * 20 / 100;
            clickThroughWindow(counter, up ? counter->w() - arrow / 2 - 1 : arrow / 2);
        } else {
            clickCounterArrow(counter, up);
        }
    }
    return counter->value() == value;
}

// Picks item `index` (counted from 0 among the items of the menu's top level) from a menu
// button's pop-up as a user does: a click opens it, and once it is up, Up to its first item, Down
// to the item and Enter.
inline void chooseFromMenu(Fl_Menu_Button* menu, int index) {
    struct Keys {
        int index = 0;
        int items = 0;
        static void tick(void* data) {
            auto* keys = static_cast<Keys*>(data);
            Fl_Window* popup = Fl::grab();
            if (popup == nullptr || !popup->shown()) {
                Fl::repeat_timeout(0.01, tick, data);
                return;
            }
            for (int i = 0; i < keys->items; ++i) pressKey(popup, FL_Up);
            for (int i = 0; i < keys->index; ++i) pressKey(popup, FL_Down);
            pressKey(popup, FL_Enter);
        }
    };
    static Keys keys;
    keys.index = index;
    keys.items = menu->size();
    Fl::add_timeout(0.0, Keys::tick, &keys);
    click(menu);   // the pop-up runs the event loop until the Enter
    Fl::remove_timeout(Keys::tick, &keys);
}

// Moves a horizontal slider to `value` as a user does: a click on the track near the value (which
// gives it the focus), then Left or Right a step at a time (a hundredth of the range without a
// step); false when it did not get within half a step of it. No key is pressed when the slider
// does not hold the focus after the click (an inactive or covered slider).
inline bool slideTo(Fl_Slider* slider, double value) {
    const double span = slider->maximum() - slider->minimum();
    const double share = span != 0 ? (value - slider->minimum()) / span : 0;
    clickThroughWindow(slider, std::clamp(static_cast<int>(share * (slider->w() - 1) + 0.5), 0, slider->w() - 1));
    const double close = std::max(slider->step() != 0 ? std::fabs(slider->step()) / 2 : std::fabs(span) / 200, 1e-12);
    if (std::fabs(slider->value() - value) > close && Fl::focus() != slider) return false;
    for (int i = 0; i < 10000 && std::fabs(slider->value() - value) > close; ++i)
        pressKey(slider->top_window(), (slider->value() < value) == (span > 0) ? FL_Right : FL_Left);
    return std::fabs(slider->value() - value) <= close;
}

// A dialog layer that records every dialog and answers the questions from a queue.
class RecordingDialogs : public DialogLayer {
public:
    struct Question {
        std::string message;
        std::vector<std::string> buttons;
    };
    std::vector<std::string> alerts;
    std::vector<Question> questions;
    std::deque<int> answers;   // the button index given to each question in turn (none left: 0)
    std::vector<std::pair<std::string, double>> popups;
    std::vector<FileChooserRequest> choosers;
    std::deque<std::vector<std::string>> chosen;   // each chooser's result in turn (none left: cancel)

    void alert(const std::string& message) override { alerts.push_back(message); }
    int choice(const std::string& message, const char* b0, const char* b1, const char* b2) override {
        questions.push_back({message, {b0 ? b0 : "", b1 ? b1 : "", b2 ? b2 : ""}});
        if (onQuestion) onQuestion();
        if (answers.empty()) return 0;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void popup(const std::string& message, double seconds) override { popups.emplace_back(message, seconds); }
    std::vector<std::string> chooseFiles(const FileChooserRequest& request) override {
        choosers.push_back(request);
        if (chosen.empty()) return {};
        std::vector<std::string> result = chosen.front();
        chosen.pop_front();
        return result;
    }
    std::function<void()> onQuestion;   // runs while a question is open (e.g. a second Escape)
};

// Puts a recording layer in place for one test and the default back afterwards. A test that ends
// with a group still current (a group filled without giving the current group back) fails: the
// next window or widget made anywhere would land in that group, or in freed memory.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { setDialogLayer(&dialogs_); }
    void TearDown() override {
        setDialogLayer(nullptr);
        EXPECT_EQ(Fl_Group::current(), nullptr) << "a group was left current";
        Fl_Group::current(nullptr);
    }
    RecordingDialogs dialogs_;
};

// The window manager's close of a shown window: a WM_DELETE_WINDOW message from another client.
bool sendDeleteWindow(Fl_Window* window);

// Waits until the server has shown the window and it has been drawn (laid out) with nothing left
// to draw.
bool waitDrawn(Fl_Window* window, double seconds = 5.0);

// Writes what the shown window looks like now as a PPM picture (for looking at, not compared).
void writeWindowPicture(Fl_Window* window, const std::string& path);

// The screen size the virtual server was started with.
int screenWidth();
int screenHeight();

}  // namespace wintest
