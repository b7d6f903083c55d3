// What the pages that pick by hand on a micrograph share (the interactive picking and the
// reference preparation): the picking view of a micrograph in a tab and the checks of a cut.
#pragma once

#include <functional>
#include <string>

class Fl_Group;
class Fl_Tabs;
class Fl_Widget;
class KorvexDisplay;
class KorvexInpFile;
class KorvexValueInput;

// The box-size field's tooltip (the sizes that suit the transforms, 4 to 768), the default box
// of the micrograph named in an input field (from its first header record), the micrograph shown
// in a picking view over a tab's client area (picks into `picksFile`, empty: the micrograph's name
// and ".plt"; the box from `box`; `pickCount` active while the shown micrograph has picks), and the
// shown location's picks written before a cut reads them.
const std::string& pickingBoxSizeTip();
int micrographDefaultBox(const KorvexInpFile* input);
KorvexDisplay* showPickingMicrograph(Fl_Tabs* tabs, Fl_Group* tab, const std::string& micrograph,
                                     const std::string& picksFile, KorvexValueInput* box, Fl_Widget* pickCount,
                                     const char* tip);
void writeShownPicks(KorvexDisplay* display, const std::string& picksFile);
// Empties a tab holding a picking view, the picks of its shown micrograph written into their file first.
void dropPickingMicrograph(Fl_Group* tab);
// A cut's check of its micrograph: a name given (else the pop-up asking for one) that names an
// existing pair (else the alert saying so).
bool micrographToCut(const std::string& micrograph, const std::function<void(const std::string&)>& popup);
