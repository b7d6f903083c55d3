// The rows the parameter and input panes of the darmesk pages are built from: section titles,
// labelled value fields and spinners at the pane's right edge, switches, and the small moves on
// file fields that their callbacks share.
#pragma once

#include "pages/startup3d/startup_logic.h"

#include <FL/Enumerations.H>
#include <FL/Fl_Widget.H>

class Fl_Box;
class Fl_Check_Button;
class KorvexInpFile;
class KorvexOutFile;
class KorvexSpinner;
class KorvexValueInput;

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
// Labels of 20-pixel rows drawn in the largest size that keeps to the row.
void fitRowLabels(Fl_Widget* w);

}  // namespace pane_rows
