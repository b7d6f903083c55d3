// The Location counter of the viewers: the arrows step through the locations, and a number typed
// while the counter has the focus, then Enter, goes to that location (held to the counter's
// bounds). Escape or leaving the counter drops what was typed.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Counter.H>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

class LocationCounter : public Fl_Counter {
public:
    LocationCounter(int x, int y, int w, int h, const char* label = nullptr) : Fl_Counter(x, y, w, h, label) {}

    int handle(int event) override {
        if (event == FL_UNFOCUS || event == FL_HIDE) drop();
        if (event == FL_PUSH) drop();
        if (event != FL_KEYBOARD) return Fl_Counter::handle(event);
        const int key = Fl::event_key();
        const char* text = Fl::event_text();
        if (text != nullptr && text[0] >= '0' && text[0] <= '9' && text[1] == '\0') {
            if (typed_.size() < 10) typed_ += text[0];
            redraw();
            return 1;
        }
        if (key == FL_BackSpace && !typed_.empty()) {
            typed_.pop_back();
            redraw();
            return 1;
        }
        if (key == FL_Escape && !typed_.empty()) {
            drop();
            return 1;
        }
        if ((key == FL_Enter || key == FL_KP_Enter) && !typed_.empty()) {
            const double wanted = std::clamp(std::strtod(typed_.c_str(), nullptr), std::min(minimum(), maximum()),
                                             std::max(minimum(), maximum()));
            drop();
            handle_push();
            handle_drag(wanted);
            handle_release();
            return 1;
        }
        return Fl_Counter::handle(event);
    }
    // While a number is being typed, the counter shows it in place of its value.
    int format(char* buffer) override {
        if (typed_.empty()) return Fl_Counter::format(buffer);
        return std::snprintf(buffer, 128, "%s", typed_.c_str());
    }
    const std::string& typed() const { return typed_; }

private:
    void drop() {
        if (typed_.empty()) return;
        typed_.clear();
        redraw();
    }
    std::string typed_;
};
