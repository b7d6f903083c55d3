// What the two FSC pages build alike: their bold labels, the point-group menu, a file field set
// as if typed, the printout of the page shown, the Run button as the run cycle sees it.
#pragma once

#include <FL/Fl_Widget.H>

#include <string>

#include "pages/common/run_cycle.h"

class Fl_Box;
class Fl_Menu_Button;
class KorvexInpFile;
class KorvexOutput;

// The filling degree's tooltip.
extern const char* const kFscFillTip;

// A bold label left in its box, `size` points above the normal size.
Fl_Box* fscLabelBox(int x, int y, int w, int h, const char* text, const char* tip, int size = 0);

// Adds the point groups of pointGroupMenu() to `button` (submenus as paths, dividers kept), each
// calling `callback` with `data`.
void addPointGroupItems(Fl_Menu_Button* button, Fl_Callback* callback, void* data);

// Puts `name` into the field and runs the field's callback, as typing it would.
void fscSetField(KorvexInpFile* field, const std::string& name);

// The printout of the wizard page shown, or null.
KorvexOutput* fscPrintout();

