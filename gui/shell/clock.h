// The clock of the main window's top bar.
#pragma once

#include <FL/Fl_Box.H>

#include <ctime>
#include <string>

// The clock of the top bar.
class DateAndTime : public Fl_Box {
public:
    DateAndTime(int x, int y, int w, int h, const char* label = nullptr);
    // Shows the text, kept in the box's own buffer: the label stays the same text to the label
    // fitting, which gives a lowered label its size back only while it shows the text it fitted.
    void showText(const std::string& text);

protected:
    void draw() override;

private:
    char text_[64] = {};
};

// The clock's text for a moment: "Mon 5 Feb 2024 09:03:07 \n" (weekday, day without a leading
// zero, month, year, time, a blank and a line feed), in local time.
std::string dateAndTimeText(std::time_t when);
// The clock's timer: relabels the box with the current time and runs again after the clock's
// timer length.
void DateAndTimeCallback(void* box);
