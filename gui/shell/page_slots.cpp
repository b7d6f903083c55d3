// The page slots of the main window: the panes the assembly builds into them (null where the mask
// leaves a page empty), the start picture's scaling, and the mode's names of the start picture and
// the command page.
#include "shell/pages.h"

#include "shell/globals.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Shared_Image.H>

#include <algorithm>

Fl_Group* pagePanes[kWizardPages][3] = {};
Fl_Group* startPageLeftBox = nullptr;
Fl_Group* startPageBottomBox = nullptr;
Fl_Group* startPageWidgetsGroup = nullptr;
Fl_Group* startPageCubeGroup = nullptr;
Fl_Group* startPageImageGroup = nullptr;
Fl_Box* startPageImage = nullptr;
Fl_Group* startPagePapersGroup = nullptr;
Fl_Group* theEndLeftBox = nullptr;
Fl_Group* theEndMiddleBox = nullptr;
Fl_Group* theEndRightBox = nullptr;
KorvexThumbnailViewer* korvexPaperBox = nullptr;
Fl_Group* korvexFileDisplay[3] = {};
Fl_Group* korvexFileMovie[3] = {};
Fl_Group* korvexFilePlotPanes[3] = {};
Fl_Group* korvexKorvexCommand = nullptr;

namespace {

// The scaled copy now set on the start page's box. An Fl_Box does not own its image, so this
// pointer is what lets the copy be freed.
Fl_Image* shownStartPicture = nullptr;

}  // namespace

bool pageBuilt(std::uint64_t mask, int page) {
    // The range is tested first, because shifting a 64-bit value by a negative count or by 64 and
    // more is undefined. A mask of 5 builds pages 0 and 2.
    return page >= 0 && page < 64 && ((mask >> page) & 1U) != 0;
}

std::string startPictureName() {
    // The order decides when several modes are set: this pair wins over the two below.
    if (cameraCorrectionMode || takuMode) return "KorvexGUI.jpg";
    if (fx2fxMode) return "guiFX2FX.jpg";
    if (fscMode) return "tamsel.jpg";
    return "guiKORVEX.jpg";
}

std::string commandPageTitle() {
    if (fx2fxMode) return "KORVEX FX2FX";
    if (fscMode) return "KORVEX Fourier Shell Correlation";
    return "KORVEX command";
}

double fitScale(int boxW, int boxH, int pictureW, int pictureH) {
    if (pictureW <= 0 || pictureH <= 0) return 1.0;
    // The tighter side decides: an 800 x 400 picture in a 400 x 300 box gives min(0.5, 0.75, 1.0)
    // = 0.5. The casts keep the division from truncating to 0.
    return std::min({static_cast<double>(boxW) / pictureW, static_cast<double>(boxH) / pictureH, 1.0});
}

void showStartPicture() {
    if (!startPageSharedImage || !startPageImage) return;
    const double scale =
        fitScale(startPageImage->w(), startPageImage->h(), startPageSharedImage->w(), startPageSharedImage->h());
    // Scaled from the shared original, not from the last copy, so repeated resizes lose no detail.
    // The cast truncates, hence the floor of 1: a 2000 x 2 picture at scale 0.2 would get height
    // 0.
    const int w = std::max(1, static_cast<int>(startPageSharedImage->w() * scale));
    const int h = std::max(1, static_cast<int>(startPageSharedImage->h() * scale));
    Fl_Image* copy = startPageSharedImage->copy(w, h);
    startPageImage->image(copy);
    // Freed only now that the box points to the new copy; on the first call it is null and nothing
    // happens.
    delete shownStartPicture;
    shownStartPicture = copy;
    startPageImage->redraw();
}

void forgetStartPicture() {
    if (startPageImage) startPageImage->image(nullptr);
    delete shownStartPicture;
    shownStartPicture = nullptr;
    // The shared image is reference counted, so it is released, not deleted. With the pointer
    // nulled, a second call or a late showStartPicture does nothing.
    if (startPageSharedImage) startPageSharedImage->release();
    startPageSharedImage = nullptr;
}
