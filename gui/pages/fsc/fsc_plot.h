// The FSC curve plot: one comparison's FSC curve with its threshold curve, the crossing and 0.143
// markers, and a Save button; and the tab pair ("1/2 Bit" and "Sigma") of one PLT file of volcmp,
// one plot group per comparison in each tab, stepped through by two coupled counters.
#pragma once

#include "pages/fsc/fsc_curve.h"

#include <FL/Fl_Group.H>

#include <string>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Counter;
class Ca_Axis_;
class Ca_Canvas;
class Ca_LinePoint;
class Ca_Text;

// The plot's legend, in the upper right corner of its canvas: a short sample of each line in its
// colour with its name. It keeps its size and its corner when the plot is resized.
class FscLegend : public Fl_Widget {
public:
    struct Entry {
        std::string text;
        Fl_Color colour;
        bool falling;   // the sample falls from left to right (a curve), else it is level (a fixed value)
    };
    FscLegend(Fl_Widget& canvas, std::vector<Entry> entries);
    void draw() override;
    void resize(int x, int y, int w, int h) override;
    // Where the sample of entry i is drawn, in window co-ordinates.
    void sampleBox(std::size_t i, int& x, int& y, int& w, int& h) const;

    std::vector<Entry> entries;

private:
    void place();
    Fl_Widget& canvas_;
};

class FSCPlot : public Fl_Group {
public:
    FSCPlot(int x, int y, int w, int h, const char* label, const char* title, unsigned titleColour,
            const char* xAxisLabel, const char* pltPath, const char* xFormat, const char* yFormat, int curveNumber);
    ~FSCPlot() override;
    void draw() override;
    int handle(int event) override;

    // Adds the 2/3-Nyquist marker (once).
    void showTwoThirdsNyquist();
    // The plot's rectangle as 8-bit RGB rows, read back from its off-screen image; empty when
    // there is none yet or the read-back fails.
    std::vector<unsigned char> pixels(int& width, int& height);

    static void save_cb(Fl_Widget* widget, void* plot);
    static void save_cb2(FSCPlot* plot);

    Fl_Box* frameBox = nullptr;
    Ca_Axis_* xAxis = nullptr;
    Ca_Axis_* yAxis = nullptr;
    Ca_Canvas* canvas = nullptr;
    Ca_LinePoint* fscCurve = nullptr;
    Ca_LinePoint* criterionCurve = nullptr;
    Ca_LinePoint* zeroFrequencyLine = nullptr;
    Ca_LinePoint* zeroLine = nullptr;
    Ca_LinePoint* crossingDropLine = nullptr;
    Ca_LinePoint* line0143 = nullptr;
    Ca_LinePoint* dropLine0143 = nullptr;
    Ca_LinePoint* twoThirdsNyquistLine = nullptr;
    Ca_Text* twoThirdsNyquistText = nullptr;
    FscLegend* legend = nullptr;
    Fl_Button* saveButton = nullptr;
    unsigned long offscreen = 0;
    FscCurvePair curves;
    FscCrossings crossings;   // ranges, crossings, resolutions, the never-below flag
    bool read = false;        // the section was read (getFSCPlot's result)
    std::string readAlert;    // the reader's alert, already shown

private:
    int offscreenWidth_ = 0, offscreenHeight_ = 0;
};

// One tab pair's plot lists and counters (no counter while a list holds fewer than two plots).
struct FSCPlotStruct {
    std::vector<Fl_Group*> halfBit;
    std::vector<Fl_Group*> sigma;
    Fl_Counter* halfBitCounter = nullptr;
    Fl_Counter* sigmaCounter = nullptr;
};

// Fills the two tab groups from the PLT file: clears both (the struct forgets its plots and
// counters), then one plot group per comparison in each, the first shown, with a counter when
// there are two or more. The counters' callback is `counterCallback` with `counterData`, or, when
// it is null, fscCounter_cb with the struct. False after the alert when the file cannot be opened
// or holds no usable or inconsistent sections; the tabs are then left cleared.
bool fillFscTabs(const std::string& pltPath, Fl_Group& halfBitTab, Fl_Group& sigmaTab, FscWording wording,
                 FSCPlotStruct& plots, Fl_Callback* counterCallback = nullptr, void* counterData = nullptr);

// Shows the n-th (from 1) plot group of both lists, hides the others, sets both counters to n and
// redraws the main window. An n outside the lists shows the first pair.
void fscShowPair(FSCPlotStruct& plots, int n);

// The counter callback on an FSCPlotStruct: the counter's value chooses the pair; a widget that is
// neither counter chooses the first.
void fscCounter_cb(Fl_Widget* widget, void* plotStruct);

// Installs the command page's FSC plotter (its two FSC tabs filled as above, worded for the command
// page).
void installFscPlotter();
