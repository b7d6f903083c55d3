/*
 * Puts a panel of the program's own below the file list of the FLTK file chooser.
 * connectChooserPreview registers the two entry points. On a selection chooserPreview_cb checks
 * the room on the screen, lets buildPreviewPanel make a group for the kind that previewKindFor
 * finds, and swaps it for the panel shown before. The chooser holds the panel as its extra widget,
 * while two file-level variables remember the chooser and its panel so that the panel's height can
 * be taken off again. forgetChooserPreview deletes the panel and clears both.
 */
#include "viewers/chooser_preview.h"

#include "plot/plot_widget.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "shell/file_checks.h"
#include "viewers/foreign_pictures.h"
#include "viewers/gallery.h"
#include "viewers/image_data.h"
#include "viewers/image_header.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Window.H>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

bool regularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A dot counts only in the last part of the path: "run.2/stack" gives the empty text,
// "run.2/A.TIF" gives ".tif". The cast to unsigned char keeps tolower defined for bytes above
// 0x7F.
std::string lowerExtension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string e = path.substr(dot);
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// The picture box of a TIFF preview; it owns the shown image.
class PreviewPicture : public Fl_Box {
public:
    PreviewPicture(int x, int y, int w, int h, Fl_Image* picture) : Fl_Box(x, y, w, h), picture_(picture) {
        box(FL_DOWN_BOX);
        align(FL_ALIGN_INSIDE | FL_ALIGN_CENTER);
        image(picture_);
    }
    ~PreviewPicture() override {
        // The box lets go of the picture before it is deleted, so it holds no pointer to freed
        // memory.
        image(nullptr);
        delete picture_;
    }

private:
    Fl_Image* picture_;
};

Fl_Group* plotPanel(const std::string& plt, int width) {
    static std::vector<int> styles;   // the plot keeps a reference to the style list
    auto* panel = new Fl_Group(0, 0, width, kPreviewHeight);
    new KorvexPlot(0, 0, width, kPreviewHeight, nullptr, nullptr, 0, nullptr, plt.c_str(), nullptr, nullptr, 0, 0,
                   false, true, 0, {}, styles, 0, 0, 0, 0, 0, nullptr, true, nullptr, nullptr, nullptr, 1, false, true,
                   false, false, 0, 0, 0, 0, false, false, 4.0);
    panel->end();
    return panel;
}

}  // namespace

PreviewKind previewKindFor(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == ".plt") return regularFile(path) ? PreviewKind::plot : PreviewKind::none;
    if (ext == ".tif" || ext == ".tiff") return regularFile(path) ? PreviewKind::tiff : PreviewKind::none;
    // Either file of a pair may be selected. The header decides the rest: images of one row are
    // drawn as curves, images of 64 rows go to the gallery.
    if (ext == ".hed" || ext == ".img") {
        if (!regularFile(path)) return PreviewKind::none;
        if (!korvexFileExists(path)) return PreviewKind::message;
        const ReadHeader header(cutExtension(path), 1, true);
        if (!header.file || !header.file->valid) return PreviewKind::message;
        return header.file->height <= 1 ? PreviewKind::lines : PreviewKind::gallery;
    }
    // The preview reads none of the other programs' image formats: it says so.
    if (foreignImageName(path) && regularFile(path)) return PreviewKind::message;
    return PreviewKind::none;
}

namespace {

// Why a file the preview does not show is not shown (its kind is `message`).
std::string messageFor(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t shown = slash == std::string::npos ? 0 : slash + 1;
    const std::string problem = korvexPairProblem(path, shown);
    if (!problem.empty()) return problem;
    return "KORVEX header file cannot be read (" + cutExtension(path).substr(shown) + ".hed)";
}

}  // namespace

std::string previewMessage(const std::string& path) {
    return previewKindFor(path) == PreviewKind::message ? messageFor(path) : std::string();
}

bool previewFits(int workAreaHeight, int chooserHeight) { return workAreaHeight - chooserHeight >= kPreviewHeight; }

// The widgets join whatever group is current, so a caller that wants a free-standing panel clears
// the current group first, as chooserPreview_cb does. The caller owns the panel; a null result
// means there is nothing of ours to show.
Fl_Group* buildPreviewPanel(const std::string& path, int width) {
    width = std::max(width, 50);
    switch (previewKindFor(path)) {
    case PreviewKind::none:
        return nullptr;
    case PreviewKind::plot:
        return plotPanel(path, width);
    case PreviewKind::gallery: {
        auto* panel = new Fl_Group(0, 0, width, kPreviewHeight);
        new KorvexGallery(0, 0, width, kPreviewHeight, nullptr, path.c_str(), baseName(cutExtension(path)).c_str(), 0,
                          0, nullptr, 0, 0, 0, false, false, false, 0, false, false, false, false, false, false, 4);
        panel->end();
        return panel;
    }
    case PreviewKind::lines: {
        const ReadHeader header(cutExtension(path), 1);
        const std::string plt = transformOneDimensionKorvexFileToPlt(path, header, 1);
        if (plt.empty()) return nullptr;
        Fl_Group* panel = plotPanel(plt, width);   // the plot has read its curves
        ::unlink(plt.c_str());
        return panel;
    }
    case PreviewKind::message: {
        auto* panel = new Fl_Group(0, 0, width, kPreviewHeight);
        auto* box = new Fl_Box(0, 0, width, kPreviewHeight);
        box->box(FL_DOWN_BOX);
        box->copy_label(messageFor(path).c_str());
        box->labelsize(FL_NORMAL_SIZE);
        box->align(FL_ALIGN_INSIDE | FL_ALIGN_CENTER | FL_ALIGN_WRAP);
        panel->end();
        return panel;
    }
    case PreviewKind::tiff: {
        // Two pixels on each side are left for the box's frame, so a height of 396 is asked for.
        // PreviewPicture takes over the picture and deletes it with the panel.
        Fl_Image* picture = readTiff(path.c_str(), width - 4, kPreviewHeight - 4);
        if (!picture) return nullptr;
        auto* panel = new Fl_Group(0, 0, width, kPreviewHeight);
        new PreviewPicture(0, 0, width, kPreviewHeight, picture);
        panel->end();
        return panel;
    }
    }
    return nullptr;
}

namespace {

// The panel shown now and the chooser that shows it.
Fl_File_Chooser* panelChooser = nullptr;
Fl_Group* shownPanel = nullptr;

// The chooser's window (the toolkit keeps it private; its widgets know it).
Fl_Window* chooserWindow(Fl_File_Chooser* chooser) { return chooser->showHiddenButton->window(); }

// The chooser's own height without a panel of ours (the chooser adds 4 pixels around one).
int chooserHeightWithout(Fl_File_Chooser* chooser) {
    // A chooser window 1004 pixels high with a panel of 400 counts as 600. Without the subtraction
    // the next selection would measure the old panel as part of the chooser and could refuse a
    // panel that fits.
    const int extra = chooser == panelChooser && shownPanel ? shownPanel->h() + 4 : 0;
    return chooserWindow(chooser)->h() - extra;
}

}  // namespace

void chooserPreview_cb(Fl_File_Chooser* chooser, void* data) {
    const bool standardPreview = data != nullptr;
    const char* value = chooser->value();
    const std::string path = value ? value : "";
    int wx = 0, wy = 0, ww = 0, wh = 0, mx = 0, my = 0;
    Fl::get_mouse(mx, my);
    Fl::screen_work_area(wx, wy, ww, wh, mx, my);
    Fl_Group* panel = nullptr;
    if (!path.empty() && previewFits(wh, chooserHeightWithout(chooser))) {
        // No group may be current while the panel is built, or it would become a child of that
        // group before add_extra places it.
        Fl_Group* current = Fl_Group::current();
        Fl_Group::current(nullptr);
        panel = buildPreviewPanel(path, chooserWindow(chooser)->w() - 10);
        Fl_Group::current(current);
    }
    // add_extra installs the new panel (none for null) and hands back the old one, which is then
    // ours to delete. Fl::delete_widget puts the deletion off until the event loop is reached,
    // since this runs inside the chooser's own callback.
    if (Fl_Widget* old = chooser->add_extra(panel)) Fl::delete_widget(old);
    panelChooser = chooser;
    shownPanel = panel;
    if (panel) {
        // The standard preview is switched off beside a panel, and on again only if the chooser
        // was set up to have it.
        chooser->preview(0);
    } else if (standardPreview) {
        chooser->preview(1);
    }
}

void forgetChooserPreview(Fl_File_Chooser* chooser) {
    if (Fl_Widget* old = chooser->add_extra(nullptr)) delete old;
    if (chooser == panelChooser) {
        panelChooser = nullptr;
        shownPanel = nullptr;
    }
}

void connectChooserPreview() { chooserPreviewPort() = {chooserPreview_cb, forgetChooserPreview}; }
