// The clock of the main window's top bar.
#pragma once

#include <FL/Fl_Box.H>

#include <ctime>
#include <string>

// The clock of the top bar.
class DateAndTime : public Fl_Box {
public:
    DateAndTime(int x, int y, int w, int h, const char* label = nullptr);

protected:
    void draw() override;
};

// The clock's text for a moment: "Mon 5 Feb 2024 09:03:07 \n" (weekday, day without a leading
// zero, month, year, time, a blank and a line feed), in local time.
std::string dateAndTimeText(std::time_t when);
// The clock's timer: relabels the box with the current time and runs again after the clock's
// timer length.
void DateAndTimeCallback(void* box);
