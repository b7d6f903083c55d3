// The plot widget: the curves of one PLT file on pages of our Cartesian layer, as poly-lines or as
// bars, with a page counter, page texts bound to the caller's inputs and a JPEG export.
#pragma once

#include <FL/Fl_Group.H>
#include <FL/x.H>

#include <string>
#include <vector>

#include "plot/cartesian.h"
#include "plot/plt_reader.h"

class Fl_Box;
class Fl_Button;
class Fl_Counter;
class Fl_Input;

struct PlotText {
    const char* text = nullptr;   // not owned; null draws nothing
    Fl_Color colour = FL_BLACK;
    Fl_Font font = 0;
    int size = FL_NORMAL_SIZE;
};

// The room the axes of a plot need in the current normal font size: `below` the canvas for the
// horizontal axis with its tick labels (and its text), `left` of the canvas, from the plot's edge,
// for the vertical tick labels between yLow and yHigh (and the vertical text).
struct PlotAxisRoom {
    int below = 10;
    int left = 60;
};
PlotAxisRoom plotAxisRoom(const char* yFormat, double yLow, double yHigh, bool horizontalText,
                          bool verticalText);

// One plot page: canvas, axes, zero lines and curves or bars, and the page texts it draws itself.
class KorvexPlotGroup : public Fl_Group {
public:
    KorvexPlotGroup(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPlotGroup() override;
    void draw() override;
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;
    int groupX, groupY, groupW, groupH;
    PlotText spareText, titleText, horizontalText, verticalText;
};

class KorvexPlot : public Fl_Group {
public:
    KorvexPlot(int x, int y, int w, int h, const char* label, const char* title, unsigned titleColour,
               const char* horizontalText, const char* pltFile, const char* xFormat, const char* yFormat,
               double normaliseLow, double normaliseHigh, bool bars, bool spareFlag, int curveSelector,
               std::vector<unsigned> curveColours, std::vector<int>& curveStyles, unsigned gridOption, double xLow,
               double xHigh, double yLow, double yHigh, const char* verticalText, bool textsFromFile,
               Fl_Input* titleInput, Fl_Input* horizontalInput, Fl_Input* verticalInput, int firstPlot,
               bool powerScaling, bool quiet, bool hideXAxis, bool hideYAxis, double xLowLimit, double xHighLimit,
               double yLowLimit, double yHighLimit, bool halfNegativeY, bool sigmaRange, double sigmaFactor);
    ~KorvexPlot() override;

    // The points of the file; `alerted` says whether the reader's alert was raised.
    int getPlot(const char* file, int selector, bool* alerted = nullptr);
    double MinX() const;
    double MaxX() const;
    double MinY() const;
    double MaxY() const;
    // A vertical marker line at abscissa x from yMin to yMax on this plot's canvas, built inside
    // `group`; returns its second point, which owns the first (deleting it removes the line).
    Ca_LinePoint* addXMarker(KorvexPlot* group, double x, unsigned colour);

    static void counter_cb(Fl_Widget*, void* data);
    static void pLabelInput_cb(Fl_Widget*, void* data);
    static void xLabelInput_cb(Fl_Widget*, void* data);
    static void yLabelInput_cb(Fl_Widget*, void* data);
    static void save_cb(Fl_Widget*, void* data);
    static void save_cb2(KorvexPlot* self);

    // The visible page as RGB (the rectangle the export writes), drawn afresh; empty without a window.
    std::vector<unsigned char> pagePixels(int& width, int& height);

    void draw() override;
    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;

    Fl_Box* frameBox = nullptr;
    Ca_X_Axis* xAxis = nullptr;
    Ca_Y_Axis* yAxis = nullptr;
    Ca_Canvas* canvas = nullptr;
    Ca_LinePoint* lastPoint = nullptr;
    Ca_LinePoint* verticalZeroLine = nullptr;
    Ca_LinePoint* horizontalZeroLine = nullptr;
    int currentPlot = 0;
    Fl_Counter* counter = nullptr;
    Fl_Input* titleInput = nullptr;
    Fl_Input* horizontalInput = nullptr;
    Fl_Input* verticalInput = nullptr;
    imPlot* data = nullptr;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double xFactor = 1, yFactor = 1;   // what the plotted values were multiplied by
    int barCount = 0;
    std::vector<KorvexPlotGroup*> plotGroups;
    Fl_Button* saveButton = nullptr;
    Fl_Offscreen offscreen = 0;
    bool ready = false;

private:
    void showTexts();
    // The page bounds of the points (and their order when the pages do not follow each other).
    void sortPointsByPage(int pages);
    // The line points of one page's curves, on its canvas.
    void makePageCurves(int page);
    std::vector<std::size_t> pointOrder_;   // empty: file order
    std::vector<std::size_t> pageBounds_;   // page p: positions pageBounds_[p] to pageBounds_[p + 1]
    std::vector<unsigned> curveColours_;
    std::vector<int> curveStyles_;
    int curveCount_ = 0;
    int offscreenWidth_ = 0, offscreenHeight_ = 0;
    std::string horizontalLabel_;   // copied labels the axes and groups point into
    std::string verticalLabel_;
};
