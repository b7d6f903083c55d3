// The FSC curves on the command page's two FSC tabs are drawn by the FSC pages, which are not part
// of this build yet: the page notes the file it was asked to plot and says so on both tabs. This
// file goes when the FSC pages bring their own `fscPlot`.
#include "command/command_page.h"
#include "command/result_views.h"

#include <FL/Fl_Box.H>

bool KorvexKorvexCommand::fscPlot(const char* path) {
    const std::string name = path ? path : "";
    fscPlotCalls().push_back(name);
    Fl_Group* saved = Fl_Group::current();
    for (Fl_Group* tab : {fscHalfBitTab, fscSigmaTab}) {
        tab->clear();
        tab->begin();
        auto* note = new Fl_Box(tab->x() + 20, tab->y() + 20, tab->w() - 40, tab->h() - 40);
        note->align(FL_ALIGN_INSIDE | FL_ALIGN_CENTER | FL_ALIGN_WRAP);
        note->copy_label(("The FSC curves of " + name +
                          " cannot be drawn in this build: the FSC pages are not part of it.")
                             .c_str());
        tab->end();
    }
    Fl_Group::current(saved);
    return false;
}
