// The Display viewer page: any pair of the suite as a gallery, with the histogram of its
// densities, Left and Right limits, local and inverse switches and a density profile along a
// line drawn on an image. The bottom-bar toggle "&Display" shows it in the wizard's place. The
// histogram's plot and markers are in viewers/grey_histogram.h.
#pragma once

#include <FL/Fl_Group.H>

class Fl_Box;
class Fl_Button;
class Fl_Slider;
class Fl_Toggle_Button;
class Fl_Widget;
class Ca_LinePoint;
class KorvexGallery;
class KorvexInpFile;
class KorvexPlot;

class KorvexFileDisplayTopLeft : public Fl_Group {
public:
    KorvexFileDisplayTopLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexFileDisplayTopLeft() override;
    int handle(int event) override;

    static void inputDisplayFileButton_cb(Fl_Widget*, void* field);
    static void specialFunction_cb(Fl_Widget*, void* pane);

    Fl_Box* specialFunction = nullptr;
    Fl_Box* inputLabel = nullptr;
    Fl_Button* browseButton = nullptr;
    KorvexInpFile* inputFile = nullptr;
};

class KorvexFileDisplayBottomLeft : public Fl_Group {
public:
    KorvexFileDisplayBottomLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexFileDisplayBottomLeft() override;

    static void histogramButton_cb(Fl_Widget*, void* pane);
    static void output_cb(Fl_Widget*, void* pane);
    static void ctrl_cb(Fl_Widget*, void* pane);
    static void localButton_cb(Fl_Widget*, void* pane);
    static void inverse_cb(Fl_Widget*, void* pane);
    static void profile_cb(Fl_Widget*, void* pane);
    void profile_cb2(Fl_Widget*, void*);

    Fl_Button* statisticsButton = nullptr;
    Fl_Box* histogramTitle = nullptr;
    Fl_Group* histogramGroup = nullptr;
    Fl_Group* histogramArea = nullptr;
    Fl_Toggle_Button* inverseButton = nullptr;
    Fl_Box* minimumLabel = nullptr;
    Fl_Slider* minimumSlider = nullptr;
    Fl_Box* maximumLabel = nullptr;
    Fl_Slider* maximumSlider = nullptr;
    Fl_Toggle_Button* showCalculationsButton = nullptr;
    Fl_Toggle_Button* localButton = nullptr;
    Fl_Group* profileArea = nullptr;

    bool profileRunning = false;   // the profile program runs (a second line waits for it)

private:
    static void profileThread(void* pane);
};

class KorvexFileDisplayRight : public Fl_Group {
public:
    KorvexFileDisplayRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexFileDisplayRight() override;

    Fl_Group* imageArea = nullptr;
};

extern KorvexFileDisplayTopLeft* korvexFileDisplayTop;
extern KorvexFileDisplayBottomLeft* korvexFileDisplayBottom;
extern KorvexFileDisplayRight* korvexFileDisplayRight;
extern KorvexGallery* korvexFileDisplayGallery;
extern KorvexPlot* korvexFileDisplayProfilePlot;

// The "&Display" toggle: the page in the wizard's place, or the wizard back.
void dispButton_cb(Fl_Widget* toggle, void*);
// The histogram of the input file (the statistics button, once it has checked the file).
void runDisplayGreyLevelHistogram(Fl_Widget*, void*);
// A new input: resets the control panel and shows the named pair in a new gallery.
void korvexFileDisplayShow();
// Builds the page group (hidden) with its three panes into the current group and returns it.
Fl_Group* buildDisplayViewerPage();
