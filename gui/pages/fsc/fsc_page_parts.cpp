/*
 * Builds the labels, point-group menu entries and field updates that FSC pages share, and finds
 * the printout of the page in view. The widget helpers act on FLTK objects straight away and keep
 * no state of their own; the printout lookup reads the shell's globals.
 */
#include "pages/fsc/fsc_page_parts.h"

#include "pages/fsc/fsc_choices.h"
#include "shell/globals.h"
#include "viewers/file_fields.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>

const char* const kFscFillTip =
    "The filling degree, i.e. the relative size of the object inside the 3D volume influences the theoretically "
    "expected Fourier shell correlation levels. The smaller the object within the 3D volume, the larger the "
    "corresponding 'convolution' sphere in 3D Fourier space in which the complex structure factors are highly "
    "correlated.\n\nPlease give the filling degree D/L, i.e. the ratio of the object size D (height/width) in voxels "
    "and L, the linear size of the 3D volume (X,Y or Z). A typical value would be 0.66, indicating that 2/3 of the "
    "linear width of the 3D volume is filled by the object.";

// FLTK labels and tooltips keep the pointer, not a copy, so `text` and `tip` must outlive the box.
// The box joins whatever group is current.
Fl_Box* fscLabelBox(int x, int y, int w, int h, const char* text, const char* tip, int size) {
    auto* b = new Fl_Box(x, y, w, h, text);
    b->box(FL_NO_BOX);
    b->labelfont(FL_BOLD);
    b->labelsize(FL_NORMAL_SIZE + size);
    b->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    if (tip != nullptr) b->tooltip(tip);
    return b;
}

// `submenu` carries over from one item to the next until an empty item ends it. For example, an
// item "C2" after a submenu item "Cyclic" is added as "Cyclic/C2", which FLTK turns into a nested
// entry.
void addPointGroupItems(Fl_Menu_Button* button, Fl_Callback* callback, void* data) {
    std::string submenu;
    for (const PointGroupItem& item : pointGroupMenu()) {
        if (item.text.empty()) {
            submenu.clear();
            continue;
        }
        if (item.submenu) {
            submenu = item.text;
            continue;
        }
        const std::string path = submenu.empty() ? item.text : submenu + "/" + item.text;
        const int at = button->add(path.c_str(), 0, callback, data);
        if (item.divider && at >= 0) button->mode(at, button->mode(at) | FL_MENU_DIVIDER);
    }
}

void fscSetField(KorvexInpFile* field, const std::string& name) {
    if (field == nullptr) return;
    field->text(name);
    if (field->input != nullptr) field->input->do_callback();
}

// The range check comes before the indexing, since WizardChild may name no slot.
KorvexOutput* fscPrintout() {
    return WizardChild >= 0 && WizardChild < kSlotCount ? outputDisplay[WizardChild] : nullptr;
}

