// The Plot viewer page: any PLT curve file, or a file of one-line images (each image a curve), in a
// plot widget, with the style and colour of every curve, grids, ranges, page texts and, for image
// files, the number of curves per plot page. The shared curve tables are in plot_page_logic.h.
#pragma once

#include <FL/Fl_Group.H>

#include "viewers/plot_page_logic.h"

class Fl_Box;
class Fl_Button;
class Fl_Counter;
class Fl_Input;
class Fl_Menu_Button;
class Fl_Value_Input;
class Fl_Widget;
class KorvexInpFile;
class KorvexPlot;

// The input pane: the file field and its Browse button.
class KorvexFilePlotTopLeft : public Fl_Group {
public:
    KorvexFilePlotTopLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexFilePlotTopLeft() override;
    int handle(int event) override;
    static void specialFunction_cb(Fl_Widget*, void* pane);
    static void inputPlotFileButton_cb(Fl_Widget*, void* field);

    Fl_Box* specialFunction = nullptr;
    Fl_Box* inputLabel = nullptr;
    Fl_Button* browseButton = nullptr;
    KorvexInpFile* inputFile = nullptr;
};

// The control pane: style, colour and grid menus, ranges, page texts and curves per plot.
class KorvexFilePlotBottomLeft : public Fl_Group {
public:
    KorvexFilePlotBottomLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexFilePlotBottomLeft() override;
    static void horizontalScaling_cb(Fl_Widget*, void* pane);
    static void horizontalScalingReset_cb(Fl_Widget*, void* pane);
    static void verticalScaling_cb(Fl_Widget*, void* pane);
    static void verticalScalingReset_cb(Fl_Widget*, void* pane);

    Fl_Group* styleGroup = nullptr;
    Fl_Menu_Button* styleMenu = nullptr;
    Fl_Group* colourGroup = nullptr;
    Fl_Menu_Button* colourMenu = nullptr;
    Fl_Group* gridGroup = nullptr;
    Fl_Menu_Button* gridMenu = nullptr;
    Fl_Group* horizontalGroup = nullptr;
    Fl_Value_Input* xMinInput = nullptr;
    Fl_Value_Input* xMaxInput = nullptr;
    Fl_Button* horizontalReset = nullptr;
    double xMinSaved = 0, xMaxSaved = 0;
    Fl_Group* verticalGroup = nullptr;
    Fl_Value_Input* yMinInput = nullptr;
    Fl_Value_Input* yMaxInput = nullptr;
    Fl_Button* verticalReset = nullptr;
    double yMinSaved = 0, yMaxSaved = 0;
    Fl_Group* titleGroup = nullptr;
    Fl_Input* titleInput = nullptr;
    Fl_Group* horizontalGroup2 = nullptr;
    Fl_Input* horizontalTextInput = nullptr;
    Fl_Group* verticalGroup2 = nullptr;
    Fl_Input* verticalTextInput = nullptr;
    Fl_Group* curvesGroup = nullptr;
    Fl_Counter* curvesCounter = nullptr;
    Fl_Box* curvesInfo = nullptr;
};

// The plot pane; `plotArea` holds the plot.
class KorvexFilePlotRight : public Fl_Group {
public:
    KorvexFilePlotRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexFilePlotRight() override;
    Fl_Group* plotArea = nullptr;
};

extern KorvexFilePlotTopLeft* korvexFilePlotTop;
extern KorvexFilePlotBottomLeft* korvexFilePlotBottom;
extern KorvexFilePlotRight* korvexFilePlotRight;
extern KorvexPlot* korvexFilePlot;        // the plot shown; null before the first one
extern bool korvexFilePlotUsePLTFile;     // the input names a PLT file (else an image pair)

// Pane makers for the shell's page builder (top, bottom, right), and the binding of the bottom
// bar's "&Plot" toggle to the page once it is built.
Fl_Group* makeKorvexFilePlotTopLeft(int x, int y, int w, int h);
Fl_Group* makeKorvexFilePlotBottomLeft(int x, int y, int w, int h);
Fl_Group* makeKorvexFilePlotRight(int x, int y, int w, int h);
void bindPlotToggle();

// The bottom bar's "&Plot" toggle.
void plotButton_cb(Fl_Widget* toggle, void*);

// Rebuilds the plot from the input field: the page shown first (from 1) and the ranges (0 =
// automatic). Page 1 and four zeros show a new file.
void korvexFilePlotShow(int page, double xMin, double xMax, double yMin, double yMax);
// The page being shown (from 1), 1 when there is no plot.
int korvexFilePlotShownPage();

// Menu entry and counter callbacks.
void korvexFilePlotStyleMenuButton_cb(Fl_Widget* menu, void*);
void korvexFilePlotColorMenuButton_cb(Fl_Widget* menu, void*);
void korvexFileGridMenuButton_cb(Fl_Widget* menu, void*);
void curvesCounter_cb(Fl_Widget* counter, void*);

// Empties a menu and gives it, for each listed curve (indices from 0), one submenu of the style (colour) names as
// radio items with "Simple" ("Red") checked; the grid menu gets the three grid names as unchecked
// toggles.
void fillStyleMenu(Fl_Menu_Button* menu, const std::vector<int>& curves);
void fillColourMenu(Fl_Menu_Button* menu, const std::vector<int>& curves);
void fillGridMenu(Fl_Menu_Button* menu);
