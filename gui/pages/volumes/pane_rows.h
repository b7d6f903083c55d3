// The rows the parameter and input panes of the darmesk pages are built from: section titles,
// labelled value fields and spinners at the pane's right edge, switches, and the small moves on
// file fields that their callbacks share.
#pragma once

#include "pages/common/rerun_menu.h"
#include "pages/volumes/volume_logic.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Widget.H>

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Group;
class Fl_Menu_Button;
class Fl_Round_Button;
class Fl_Spinner;
class KorvexInpFile;
class KorvexOutFile;
class KorvexSpinner;
class KorvexValueInput;

// The re-run menu button of both darmesk pages: a press on "Abort" runs its callback instead of
// opening the menu.
class Korvex3DReconstructionStartUpMenuButton : public ReRunMenuButton {
public:
    using ReRunMenuButton::ReRunMenuButton;
};

namespace pane_rows {

int textWidth(const char* text, Fl_Font font = FL_HELVETICA);
// A bold section title aligned inside left.
Fl_Box* title(int x, int y, int w, int h, const char* text, const char* tip = nullptr);
// A 65-pixel value field.
KorvexValueInput* field(int x, int y, double low, double high, double step, double value, const char* tip,
                        Fl_Callback* cb, void* pane);
// A row of a label from `labelX` and a value field at the right end of the pane width `w`; the row
// carries the tip.
KorvexValueInput* valueRow(int x, int labelX, int y, int w, const char* label, double low, double high, double step,
                           double value, const char* tip, Fl_Callback* cb, void* pane);
// A whole-number spinner row.
KorvexSpinner* spinnerRow(int x, int y, int w, const char* label, double low, double high, double value,
                          const char* tip, Fl_Callback* cb, void* pane);
Fl_Check_Button* switchButton(int x, int y, int w, const char* label, bool on, bool bold, const char* tip,
                              Fl_Callback* cb, void* pane);
void activeWith(Fl_Widget* w, bool on);
double spinnerValue(const KorvexSpinner* s);
void redrawMain();
// A field emptied as a user would: its input's callback runs.
void emptyOutput(KorvexOutFile* f);
void emptyInput(KorvexInpFile* f);
void relabel(KorvexOutFile* f, const OutputLabel& l);
// The callback of an input's "Browse file" button (`field` the KorvexInpFile): the project's pairs
// offered, the chosen one put into the field.
void browseInputPair(Fl_Widget* button, void* field);
// Labels of 20-pixel rows drawn in the largest size that keeps to the row.
void fitRowLabels(Fl_Widget* w);

// The rows of "Run in parallel mode" from the pane's row `y`: "Yes", "No" (set) and the inactive
// number of nodes (2 to 100, `nodes` at first); both radios call `cb` with the pane.
struct ParallelRows {
    Fl_Group* group = nullptr;
    Fl_Group* nodesGroup = nullptr;
    Fl_Spinner* nodes = nullptr;
    Fl_Round_Button* yes = nullptr;
    Fl_Round_Button* no = nullptr;
};
ParallelRows parallelRows(int x, int y, int w, double nodes, Fl_Callback* cb, void* pane);
// A radio of the pair pressed: the nodes row active with "Yes", the pressed radio the only set one.
void parallelChosen(const ParallelRows& rows, Fl_Widget* pressed);

// The button rows at the bottom of a parameter pane, from row `by`: "Automatic" and "Default" (both
// calling `resetCb`), "Run all" (`runCb`), all with the pane. The group stays open: the caller puts
// the re-run menu in the third row (rerunMenuRow) and ends it.
struct RunButtonRows {
    Fl_Group* group = nullptr;
    Fl_Button* automatic = nullptr;
    Fl_Button* defaults = nullptr;
    Fl_Button* runAll = nullptr;
};
RunButtonRows runButtonRows(int x, int by, int w, const char* defaultTip, Fl_Callback* resetCb, Fl_Callback* runCb,
                            void* pane);
// The re-run menu's place in those rows, and its set-up: "Re-run starting with ...", the three
// radio entries (the first chosen), each calling `cb` with the pane, inactive.
struct Place {
    int x, y, w, h;
};
Place rerunMenuRow(int x, int by, int w);
void setUpRerunMenu(Fl_Menu_Button* b, Fl_Callback* cb, void* pane);
// The recalculation of the menu's chosen entry.
Recalculation chosenRecalculation(const Fl_Menu_Button* b);
// A press of the menu: an entry chosen starts `later` 0.1 s on, once the menu has closed (false);
// on "Abort" true while the program of page `page` runs (the caller then presses its
// recalculation again, whose run cycle stops it), false when none runs.
bool rerunMenuPressed(Fl_Menu_Button* b, Fl_Timeout_Handler later, void* pane, int page);

// The re-run menu as its button shows it, and back.
RerunMenu rerunMenuOf(const Fl_Menu_Button* button);
void applyRerunMenu(Fl_Menu_Button* button, const RerunMenu& m);

}  // namespace pane_rows
