/*
 * Puts a micrograph with its picks into a tab, takes it out again and gets its picks written to
 * their file. Showing a micrograph first goes through dropPickingMicrograph, which calls
 * writeShownPicks before it empties the tab, so a switch of micrographs keeps the picks of the one
 * leaving. The display is found again as the tab's first child, so nothing else may be put in
 * front of it.
 */
#include "pages/extraction/picking_view.h"

#include <FL/Fl_Tabs.H>

#include "pages/common/header_store.h"
#include "pages/common/pane_parts.h"
#include "shell/dialogs.h"
#include "shell/group_fill.h"
#include "shell/utilities.h"
#include "viewers/display.h"
#include "viewers/display_logic.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/image_header.h"

const std::string& pickingBoxSizeTip() {
    static const std::string tip = [] {
        std::string t = "The box size should be a nicely factorizable size (for FFTs):\n";
        const std::vector<int>& sizes = boxSizeTable();
        // Stops at the first size above 768, so the table has to be in ascending order. Indexes
        // 11, 23 and so on end a line, which gives twelve sizes a line.
        for (std::size_t i = 0; i < sizes.size() && sizes[i] <= 768; ++i)
            t += std::to_string(sizes[i]) + (i % 12 == 11 ? ",\n" : ", ");
        return t + "...";
    }();
    return tip;
}

int micrographDefaultBox(const KorvexInpFile* input) {
    // Both stay 0 unless a valid header record was found; `read` tells defaultParticleBox which
    // case it has.
    std::int64_t particle = 0, lines = 0;
    const imFile* record = input != nullptr ? inputFieldHeader(*input) : nullptr;
    const bool read = record != nullptr && record->valid;
    if (read) {
        particle = headerInt(*record, 1, 75);
        lines = headerInt(*record, 1, 13);
    }
    return defaultParticleBox(particle, lines, read);
}

KorvexDisplay* showPickingMicrograph(Fl_Tabs* tabs, Fl_Group* tab, const std::string& micrograph,
                                     const std::string& picksFile, KorvexValueInput* box, Fl_Widget* pickCount,
                                     const char* tip) {
    dropPickingMicrograph(tab);
    int x = 0, y = 0, w = 0, h = 0;
    tabs->client_area(x, y, w, h);
    GroupFill fill(tab);
    auto* d = new KorvexDisplay(x, y, w, h, nullptr, cutExtension(micrograph).c_str(), false, 0, 0, 0.0, 0.0, 0, 0, 0, 1,
                                true);
    fill.end();
    Scroll_Box* view = d->pickingView;
    // The pick file's name has to be in place before readPickedParticles is called below.
    view->data->pickFileName = picksFile;
    view->pickingEnabled = true;
    view->user_data(box);
    view->pickCountWidget = pickCount;
    view->readPickedParticles(view->data->location);
    view->tooltip(tip);
    return d;
}

bool micrographToCut(const std::string& micrograph, const std::function<void(const std::string&)>& popup) {
    if (micrograph.empty()) {
        popup("\nPlease browse for micrograph file to be processed.\n\n");
        return false;
    }
    // Comes after the test for an empty name, so a missing entry gets the pop-up and a wrong one
    // the alert.
    if (!korvexFileExists(micrograph)) {
        dialogs().alert("\nMicrograph " + micrograph + "\nfile does not exist.\n\n");
        return false;
    }
    return true;
}

void dropPickingMicrograph(Fl_Group* tab) {
    if (tab == nullptr) return;
    // The picks of the shown micrograph go into its file first: a display leaving writes nothing
    // itself (only a change of location or a hidden view do).
    if (tab->children() > 0)
        if (auto* shown = dynamic_cast<KorvexDisplay*>(tab->child(0)))
            if (shown->pickingView != nullptr) writeShownPicks(shown, shown->pickingView->data->pickFileName);
    emptyTab(tab);
}

void writeShownPicks(KorvexDisplay* d, const std::string& picksFile) {
    // Location 0 counts as no location shown, and nothing is written for it.
    if (d == nullptr || d->pickingView == nullptr || !d->pickingView->pickingEnabled || d->pickingView->data->location == 0)
        return;
    Scroll_Box* v = d->pickingView;
    // Picks read from another file than the one named are copied there even when no click changed them.
    if (pickFileName(picksFile, v->data->fileName) != pickFileName(v->data->pickFileName, v->data->fileName))
        v->picksChanged = true;
    v->data->pickFileName = picksFile;
    v->writePickedParticles(v->data->location);
}

