// A set of tabs whose row wraps into further rows when the labels do not fit one: every tab keeps
// its label at its own size and is selected by a click on it, as on the toolkit's single row.
#pragma once

#include <FL/Fl_Tabs.H>

#include <vector>

class WrappedTabs : public Fl_Tabs {
public:
    WrappedTabs(int x, int y, int w, int h, const char* label = nullptr);

    // Lays the rows out again for the tabs and their labels as they are now and moves every tab
    // group into the room below the rows; to be called when tabs came or went or their labels
    // changed (the label fitting calls it for these tabs instead of lowering their labels).
    void layOutRows();
    // The rows the tabs take now, and the height of one (a line of the largest label and a margin).
    int rows() const;
    int rowHeight() const;
    // The widest row's width as it is laid out (the room of each label with its margins).
    int widestRow() const;
    // Where the tab of `child` is drawn, in window coordinates; false when it is none of these tabs.
    bool tabBox(const Fl_Widget* child, int& X, int& Y, int& W, int& H) const;
    // The tab group whose tab lies under the window point, or null.
    Fl_Widget* which(int x, int y) const;

    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;

protected:
    void draw() override;

private:
    struct Place {
        Fl_Widget* tab;
        int x, y, w;   // from the tabs' corner; every tab is one row high
    };
    // The places for the labels now: left to right, a new row when the next one does not fit.
    std::vector<Place> places() const;
    int rowsHeight() const;
    // The colour under the rows and the part of them to fill with it.
    Fl_Color rowsBackground(int& X, int& Y, int& W, int& H);
    bool pressed_ = false;
};
