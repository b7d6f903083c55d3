// What the window tests share: one virtual X server for the whole test program, a dialog layer
// that records and answers, waiting on the event loop with a limit, and synthetic FLTK events.
#pragma once

#include "shell/dialogs.h"
#include "shell/wrapped_tabs.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Menu_.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Menu_Item.H>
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
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <utility>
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

// A key pressed with modifiers held (FL_ALT, FL_CTRL), as a user presses a shortcut: the key goes
// to the focused widget first, as from the server.
inline void pressWith(Fl_Window* window, int state, int key, const std::string& text = std::string()) {
    Fl::e_state = state;
    pressKey(window, key, text);
    Fl::e_state = 0;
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

inline void clickThroughWindow(Fl_Widget* widget, int atX = -1, int atY = -1);

// Types `text` over what a text field holds, as a user does: a click into the field through its
// window (so that a field inactive, hidden or covered gets none, and a value field around the text
// sees the press), End, a BackSpace for each character, then the text. False when the click gave
// the field no focus.
inline bool typeOver(Fl_Window* window, Fl_Input_* input, const std::string& text) {
    clickThroughWindow(input);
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
inline void clickThroughWindow(Fl_Widget* widget, int atX, int atY) {
    clickAt(widget, atX >= 0 ? atX : widget->w() / 2, atY >= 0 ? atY : widget->h() / 2);
}

// Clicks a check or toggle button through its window when it does not show `on` already, as a user
// who wants it on (or off) does.
inline void clickToState(Fl_Button* button, bool on) {
    if ((button->value() != 0) != on) clickThroughWindow(button);
}

// Clicks the tab of `child` in the middle of the part of the tab row that selects it, as a user
// clicks a tab's label; false (and no click) when no point of the row selects that child.
inline bool clickTab(Fl_Tabs* tabs, Fl_Widget* child) {
    if (tabs->children() == 0) return false;
    if (auto* wrapped = dynamic_cast<WrappedTabs*>(tabs)) {   // rows of tabs: the middle of the child's own
        int x = 0, y = 0, w = 0, h = 0;
        if (!wrapped->tabBox(child, x, y, w, h)) return false;
        clickAt(tabs, x + w / 2 - tabs->x(), y + h / 2 - tabs->y());
        return true;
    }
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

// Clicks the tabs that hold `widget`, the outermost first, so that it is shown; false when one
// could not be clicked or the widget is still not shown.
inline bool clickTabsTo(Fl_Widget* widget) {
    std::vector<std::pair<Fl_Tabs*, Fl_Widget*>> path;
    for (Fl_Widget* w = widget; w != nullptr && w->parent() != nullptr; w = w->parent())
        if (auto* tabs = dynamic_cast<Fl_Tabs*>(w->parent())) path.emplace_back(tabs, w);
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        if (it->first->value() != it->second && !clickTab(it->first, it->second)) return false;
    settle();
    return widget->visible_r() != 0;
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

// A click on the single arrow of a counter, through its window: the right one (one step up) with
// `up`, else the left one. A counter of the normal type has its double arrows outside them; a
// simple counter has only the single ones, a fifth of its width each.
inline void clickCounterArrow(Fl_Widget* counter, bool up) {
    if (counter->type() == FL_SIMPLE_COUNTER) {
        const int arrow = counter->w() * 20 / 100;
        clickThroughWindow(counter, up ? counter->w() - arrow / 2 : arrow / 2);
        return;
    }
    const int arrow = counter->w() * 15 / 100;
    clickThroughWindow(counter, up ? counter->w() - 2 * arrow + arrow / 2 : arrow + arrow / 2);
}

// Opens a menu button or a choice with a click through its window and presses keys in the menu's
// own loop, as a user picks with the keys: the keys come from a timer inside that loop, each group
// of them at a tick of its own (a submenu opens between two ticks). False when the click opened no
// menu (the button inactive, hidden or covered).
struct MenuKeys {
    std::vector<std::vector<int>> groups;
    std::size_t sent = 0;
    int passes = 0;   // the passes of the event loop since the last group was sent
};
inline void countMenuPass(void* data) { ++static_cast<MenuKeys*>(data)->passes; }
inline void sendMenuKeys(void* data) {
    auto* keys = static_cast<MenuKeys*>(data);
    Fl_Window* open = Fl::grab();
    // A group after the first waits until the menu's loop has taken the one before it and opened
    // the submenu it led to: two passes of the event loop after the send (the first can be the
    // pass the send itself came in). On a busy machine two ticks came in one pass, and the Right
    // into the submenu was lost.
    if (open && keys->sent > 0 && keys->passes < 2) {
        Fl::add_timeout(0.01, sendMenuKeys, data);
        return;
    }
    if (open) {
        Fl::e_state = 0;
        for (int key : keys->groups[keys->sent]) pressKey(open, key);
        ++keys->sent;
        keys->passes = 0;
    }
    // A new timeout from now, not a repeat: a repeat is due from the late tick's own due time, so
    // on a busy machine the next group came in the same pass of the menu's loop, before the loop
    // had opened the submenu the first group led to (the Right into it was lost).
    if (keys->sent < keys->groups.size()) Fl::add_timeout(open ? 0.05 : 0.01, sendMenuKeys, data);
}
// The server's pointer put in the screen's lower right corner, away from the windows: a menu that
// opens under it would light the item there, and the keys would count from that item.
void pointerToTheCorner();   // win_fixture.cpp: it needs the X headers, which clash with the test headers
inline bool pickWithKeyGroups(Fl_Menu_* menu, std::vector<std::vector<int>> groups) {
    pointerToTheCorner();
    MenuKeys keys;
    keys.groups = std::move(groups);
    Fl::add_check(countMenuPass, &keys);
    Fl::add_timeout(0.0, sendMenuKeys, &keys);
    clickThroughWindow(menu);
    Fl::remove_timeout(sendMenuKeys, &keys);
    Fl::remove_check(countMenuPass, &keys);
    return keys.sent == keys.groups.size();
}

// The menu opened with a click, Down pressed `downs` times (Up for a negative count), then Enter.
inline bool pickWithKeys(Fl_Menu_* menu, int downs) {
    std::vector<int> keys(static_cast<std::size_t>(std::abs(downs)), downs > 0 ? FL_Down : FL_Up);
    keys.push_back(FL_Enter);
    return pickWithKeyGroups(menu, {keys});
}

// The offered (shown and active) items of the level that starts at `level` up to `target`, one
// count for each level down to it (`target` in a submenu: the count up to the submenu's title,
// then the count inside the submenu); false when `target` is not on that level or below it.
inline bool menuItemPath(const Fl_Menu_Item* level, const Fl_Menu_Item* target, std::vector<int>& path) {
    int offered = 0;
    for (const Fl_Menu_Item* i = level; i->label();) {
        offered += i->activevisible() ? 1 : 0;
        if (i == target) {
            path.push_back(offered);
            return i->activevisible();
        }
        if (!(i->flags & FL_SUBMENU)) {
            ++i;
            continue;
        }
        path.push_back(offered);
        if (i->activevisible() && menuItemPath(i + 1, target, path)) return true;
        path.pop_back();
        int depth = 1;   // past the submenu's items and its end
        for (++i; depth > 0; ++i) depth += (i->flags & FL_SUBMENU) ? 1 : (i->label() ? 0 : -1);
    }
    return false;
}

// Picks `item` of a menu button or a choice with the keys: Down to it (from the item the menu
// opens on: a choice's and a pop-up's chosen one, or the title of the submenu that holds it, none
// for a pull-down), Right into a submenu and Down in it, Enter on the item; false (and nothing picked) when the item is not offered or no
// menu opened.
inline bool pickMenuItem(Fl_Menu_* menu, const Fl_Menu_Item* item) {
    const Fl_Menu_Item* items = menu->menu();
    std::vector<int> path;
    if (!items || !item || !menuItemPath(items, item, path)) return false;
    int from = 0;
    bool inSubmenu = false;
    auto* button = dynamic_cast<Fl_Menu_Button*>(menu);
    if ((dynamic_cast<Fl_Choice*>(menu) || (button && (!button->box() || button->type()))) && menu->mvalue()) {
        std::vector<int> at;
        if (menuItemPath(items, menu->mvalue(), at)) {
            from = at[0];
            inSubmenu = at.size() > 1;
        }
    }
    std::vector<std::vector<int>> groups;
    for (std::size_t level = 0; level < path.size(); ++level) {
        std::vector<int> keys;
        // A chosen item in a submenu: the menu opens with that submenu open, Left goes back to
        // its title.
        if (level == 0 && inSubmenu) keys.push_back(FL_Left);
        int steps = path[level] - (level == 0 ? from : 1);
        if (level > 0) keys.push_back(FL_Right);   // the submenu's first offered item
        for (; steps > 0; --steps) keys.push_back(FL_Down);
        for (; steps < 0; ++steps) keys.push_back(FL_Up);
        groups.push_back(keys);
    }
    groups.back().push_back(FL_Enter);
    return pickWithKeyGroups(menu, groups);
}

// Picks the item at `index` of the menu's item array (as `find_index` counts them) with the keys.
inline bool pickMenuItem(Fl_Menu_* menu, int index) {
    if (!menu->menu() || index < 0 || index >= menu->size()) return false;
    return pickMenuItem(menu, &menu->menu()[index]);
}

// Picks the shown and active item labelled `label` of the menu's top level with the keys.
inline bool pickMenuItem(Fl_Menu_* menu, const std::string& label) {
    for (const Fl_Menu_Item* m = menu->menu(); m && m->text; m = m->next())
        if (m->activevisible() && label == m->label()) {
            const bool picked = pickMenuItem(menu, m);
            settle();
            return picked;
        }
    return false;
}

// Steps a counter to `value` with clicks on its single arrows, as a user does; false when the
// clicks did not get it there.
inline bool stepCounterTo(Fl_Counter* counter, double value) {
    for (int i = 0; i < 1000 && counter->value() != value; ++i) clickCounterArrow(counter, counter->value() < value);
    return counter->value() == value;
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

// The window manager's close of a shown window: a WM_DELETE_WINDOW client message sent through the X server.
bool sendDeleteWindow(Fl_Window* window);
// A shown window resized through the X server, as a user's drag of its border does: the toolkit
// resizes it when the server's notice comes, at its next look at the events.
bool resizeThroughServer(Fl_Window* window, int w, int h);

// Waits until the server has shown the window and it has been drawn (laid out) with nothing left
// to draw.
bool waitDrawn(Fl_Window* window, double seconds = 5.0);

// Writes what the shown window looks like now as a PPM picture (for looking at, not compared).
void writeWindowPicture(Fl_Window* window, const std::string& path);

// Closes the toolkit's own modal alert with Escape, as a user does, once it shows (a timeout
// callback: Fl::add_timeout(0.02, closeModalAlert, &closer) before the code that raises it).
struct AlertCloser {
    Fl_Window* main;   // the window under test, never closed
    int closed = 0;
};
inline void closeModalAlert(void* data) {
    auto* c = static_cast<AlertCloser*>(data);
    for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w)) {
        if (w != c->main && w->modal()) {
            pressKey(w, FL_Escape);
            ++c->closed;
            return;
        }
    }
    Fl::repeat_timeout(0.02, closeModalAlert, data);
}

// The screen size the virtual server was started with.
int screenWidth();
int screenHeight();

}  // namespace wintest
