// The Movie viewer page: the images of one pair one after the other in an endless loop in a
// single display, at the speed of a slider, with the global histogram, its Left and Right
// limits, the local switch and inverse contrast. Opened and closed by the "&Movie" toggle.
#pragma once

#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/Fl_Slider.H>

class Fl_Box;
class Fl_Button;
class Fl_Toggle_Button;
class Fl_Widget;
class KorvexDisplay;
class KorvexInpFile;
struct HistogramPanel;

class KorvexMovieCtrlTipWin : public Fl_Menu_Window {
public:
    KorvexMovieCtrlTipWin(int w, int h);
    ~KorvexMovieCtrlTipWin() override;
    void draw() override;
    // Writes the text and sizes the window to it (width + 8 by its height), keeping its place.
    void setText(const char* text);
    char tipText[40] = "X.XX";
};

// The speed slider with its tip of images per second.
class KorvexMovieCtrl : public Fl_Slider {
public:
    KorvexMovieCtrl(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexMovieCtrl() override;
    int handle(int event) override;
    static void value_cb(Fl_Widget*, void* slider);
    KorvexMovieCtrlTipWin* tipWindow = nullptr;   // top-level, owned: deleted with the slider
};

class KorvexFileMovieTopLeft : public Fl_Group {
public:
    KorvexFileMovieTopLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexFileMovieTopLeft() override;
    int handle(int event) override;
    static void inputDisplayFileButton_cb(Fl_Widget*, void* field);
    static void specialFunction_cb(Fl_Widget*, void* pane);

    Fl_Box* specialFunction = nullptr;
    Fl_Box* inputLabel = nullptr;
    Fl_Button* browseButton = nullptr;
    KorvexInpFile* inputFile = nullptr;
};

class KorvexFileMovieBottomLeft : public Fl_Group {
public:
    KorvexFileMovieBottomLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexFileMovieBottomLeft() override;
    static void histogramButton_cb(Fl_Widget*, void* pane);
    static void output_cb(Fl_Widget*, void* pane);
    static void movieStartStopButton_cb(Fl_Widget*, void* pane);
    static void movieTimer(void* pane);
    static void ctrl_cb(Fl_Widget*, void* pane);
    static void localButton_cb(Fl_Widget*, void* pane);
    static void inverse_cb(Fl_Widget*, void* pane);
    HistogramPanel histogramPanel() const;

    Fl_Button* statisticsButton = nullptr;
    Fl_Box* histogramTitle = nullptr;
    Fl_Group* histogramGroup = nullptr;
    Fl_Group* histogramArea = nullptr;
    Fl_Slider* minimumSlider = nullptr;
    Fl_Slider* maximumSlider = nullptr;
    Fl_Toggle_Button* showCalculationsButton = nullptr;
    Fl_Toggle_Button* inverseButton = nullptr;
    Fl_Toggle_Button* localButton = nullptr;
    KorvexMovieCtrl* speedControl = nullptr;
    Fl_Toggle_Button* startStopButton = nullptr;
};

class KorvexFileMovieRight : public Fl_Group {
public:
    KorvexFileMovieRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexFileMovieRight() override;
    Fl_Group* imageArea = nullptr;
};

extern KorvexFileMovieTopLeft* korvexFileMovieTop;
extern KorvexFileMovieBottomLeft* korvexFileMovieBottom;
extern KorvexFileMovieRight* korvexFileMovieRight;
// The display in the image area; null while the area holds none.
extern KorvexDisplay* korvexFileMovieDisplay;

// The "&Movie" toggle: between the wizard and this page.
void movieButton_cb(Fl_Widget* toggle, void*);
// Halts the movie and shows the input file in a new display.
void korvexFileMovieShow();
// The histogram of the input file (run through morvash) and the movie rescaled to its limits.
void runMovieGreyLevelHistogram(Fl_Widget*, void*);

// Builds the three panes into the page's inner group in place of the placeholders `panes`
// (0 top, 1 bottom, 2 right), sets the globals and binds the "&Movie" toggle.
void buildMoviePanes(Fl_Group* panes[3]);
