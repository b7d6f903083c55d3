// The small widgets every page's panes are made of, and the tab and button helpers of their runs:
// one place for the look the pages share.
#pragma once

#include <FL/Fl_Widget.H>

#include <string>

#include "pages/common/run_cycle.h"

class Fl_Box;
class Fl_Group;
class Fl_Round_Button;
class Fl_Spinner;
class Fl_Tabs;
class KorvexGallery;

// A bold heading, left-aligned in its box.
Fl_Box* paneTitle(int x, int y, int w, int h, const char* text, const char* tip = nullptr);
// A plain text, left-aligned in its box.
Fl_Box* paneText(int x, int y, int w, int h, const char* text);
// A hidden box whose callback another widget fires (an input field's notify, the wizard's hand-off).
Fl_Box* hiddenBox(int x, int y, Fl_Callback* cb, void* data);
// A round radio button of one row's height.
Fl_Round_Button* paneRadio(int x, int y, int w, const char* text, Fl_Callback* cb, void* data, const char* tip = nullptr);
// A spinner of whole numbers from lo to hi.
Fl_Spinner* wholeSpinner(int x, int y, int w, double lo, double hi, double value);

// Empties a tab group (its children deleted, its user data cleared).
void emptyTab(Fl_Group* tab);
// How a result gallery sets its grey limits: over all its images (particles, class averages), or
// each image in its own range (eigenimages: the first is the mean image, the others unit vectors
// of small values, which one range for all draws flat).
enum class TabContrast { global, eachImage };

// A gallery of the stack `name` over the client area of `tabs`, made in `tab` (emptied first), in
// the contrast asked for, titled `title` (the zoom window's; with `titled` also drawn under the
// tiles); the tab's user data is the gallery.
KorvexGallery* tabGallery(Fl_Tabs* tabs, Fl_Group* tab, const std::string& name, const char* title, bool titled = true,
                          TabContrast contrast = TabContrast::global);
// The gallery a tab holds (its user data when set, else its first child), null when none.
KorvexGallery* galleryOf(Fl_Group* tab);
// Makes `tab` the current tab of `tabs` and fires the tabs' callback.
void showTab(Fl_Tabs* tabs, Fl_Group* tab);

// `w` active (shown) when `on`, else inactive (hidden).
void activeWhen(Fl_Widget* w, bool on);
void shownWhen(Fl_Widget* w, bool on);

// A run button as the run cycle sees it: its label and the button itself (none for null).
RunButtonPort buttonPort(Fl_Widget* button);
