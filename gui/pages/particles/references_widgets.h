// What the get-references page's panes and the port of its runs share of the widgets: the tabs'
// galleries and the few steps that several callbacks and runs take.
#pragma once

#include <string>

#include "pages/particles/references_logic.h"

class Fl_Group;
class Fl_Widget;
class KorvexGallery;
class KorvexInpFile;

namespace references_widgets {

// True once the three panes exist.
bool panes();
void redrawWindow();
void setActive(Fl_Widget* w, bool on);

// The tab emptied; the other galleries forget the one that goes.
void clearTab(Fl_Group* tab);

// A tab's gallery: its locations (0 and 0: all) and numbering offset, the global contrast, the
// marking mode (the gallery then also becomes the tab's user data) and its title.
struct GallerySpec {
    int first = 0, last = 0, offset = 0;
    bool global = true;
    bool marking = false;
    const char* title = "";
};
// Builds the gallery over the whole tab; the gallery tells itself whether it read the header.
KorvexGallery* buildGallery(Fl_Group* tab, const std::string& file, const GallerySpec& spec);
// Whether the image file the markable gallery of `tab` shows has been replaced or rewritten since
// the gallery read it (`name` tells which); false for a tab without one.
bool galleryFileChanged(const Fl_Group* tab, std::string& name);

// What the automatic values read of the input field.
ReferencesInput inputOf(const KorvexInpFile& field);

// A changed setting: the MSA block's run buttons off and the extraction off.
void invalidate();

// The source of the references chosen (its radio set, its callback run).
void chooseSource(bool classAverages);

}  // namespace references_widgets
