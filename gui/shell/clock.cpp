#include "shell/clock.h"

#include "shell/environment.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdio>
#include <cstring>

// ---- DateAndTime ----

DateAndTime::DateAndTime(int x, int y, int w, int h, const char* label) : Fl_Box(x, y, w, h, label) {}

void DateAndTime::showText(const std::string& text) {
    std::snprintf(text_, sizeof text_, "%s", text.c_str());
    label(text_);
}

void DateAndTime::draw() {
    draw_box();
    if (!label()) return;
    fl_font(labelfont(), labelsize());
    fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
    fl_draw(label(), x(), y(), w(), h(), align());
}

std::string dateAndTimeText(std::time_t when) {
    char text[64] = {};
    if (!ctime_r(&when, text) || std::strlen(text) < 24) return std::string();
    // ctime form: "Www Mmm dd hh:mm:ss yyyy\n"
    const std::string c(text);
    std::string day = c.substr(8, 2);
    if (day[0] == ' ' || day[0] == '0') day.erase(0, 1);
    return c.substr(0, 3) + " " + day + " " + c.substr(4, 3) + " " + c.substr(20, 4) + " " + c.substr(11, 8) + " \n";
}

void DateAndTimeCallback(void* data) {
    auto* box = static_cast<DateAndTime*>(data);
    box->showText(dateAndTimeText(frontEnv().now()));
    box->redraw();
    Fl::repeat_timeout(frontEnv().timers.clock, DateAndTimeCallback, data);
}
