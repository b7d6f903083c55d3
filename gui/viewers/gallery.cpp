/*
 * Shows one page of an image file as a grid of tiles above a bar with contrast, location and zoom
 * controls. Changes of page, zoom, contrast or gallery size end in loadImages(), which deletes the
 * tiles, reads the header again and lays new ones. Contrast choices and whole-file statistics run
 * from timeouts; a statistics pass turns the event loop, so code after it must first check that
 * the gallery still exists. A tile tells a single press (mark, or start a circle, rectangle or
 * line) from a double one (zoom window) by a short timer. Linked galleries are driven from the
 * callbacks of the one that leads them.
 */
#include "viewers/gallery.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Valuator.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>

#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/offscreen_draw.h"
#include "shell/widgets.h"
#include "viewers/contrast_menu.h"
#include "viewers/location_counter.h"
#include "viewers/foreign_pictures.h"
#include "viewers/gallery_layout.h"
#include "shell/header_access.h"
#include "viewers/image_data.h"
#include "viewers/image_stats.h"

// Filled when a drag on a linked tile ends: the location, then x and y of the press and x and y of
// the release, counted from the tile's corner and divided by its scale. They are set before the
// target's callback runs, which takes no other argument about the drag.
std::int32_t korvexFileDisplayReturnValues[5] = {0, 0, 0, 0, 0};
// The tile on which a line was last dragged. Building any tile clears it, and a tile that is
// deleted clears it if it names that tile, so it does not outlive the widget.
Fl_Widget* lastGalleryPatchWidget = nullptr;
// Goes up by one with each zoom window built and is not lowered when one closes.
int korvexGalleryZoomWindowsOpened = 0;

using namespace contrast_menu;

// ---- the zoom slider and its tip ----

KorvexGalleryZoomCtrlTipWin::KorvexGalleryZoomCtrlTipWin() : Fl_Menu_Window(1, 1) {
    // An override window is left alone by the window manager: it gets no frame and does not take
    // the focus from the slider being dragged.
    set_override();
    clear_border();
    // A group is the current one from its construction on; without this call the widgets made next
    // would become children of the tip.
    end();
    hide();
}

KorvexGalleryZoomCtrlTipWin::~KorvexGalleryZoomCtrlTipWin() = default;

void KorvexGalleryZoomCtrlTipWin::draw() {
    draw_box(FL_BORDER_BOX, 0, 0, w(), h(), static_cast<Fl_Color>(175));
    fl_color(FL_BLACK);
    fl_font(labelfont(), labelsize());
    fl_draw(text, 3, 3, w() - 6, h() - 6, static_cast<Fl_Align>(FL_ALIGN_LEFT | FL_ALIGN_WRAP));
}

void KorvexGalleryZoomCtrlTipWin::setText(const std::string& line) {
    // A line longer than the field is cut to fit, with its closing null kept.
    std::snprintf(text, sizeof text, "%s", line.c_str());
    // fl_measure() works in the font set last, so this has to be the font draw() uses.
    fl_font(labelfont(), labelsize());
    int tw = 0, th = 0;
    fl_measure(text, tw, th, 0);
    // draw() insets the text by 3 pixels on either side, so 8 extra pixels leave it 2 to spare: a
    // line of 60 gets a window of 68 and a text box of 62, and need not wrap.
    size(tw + 8, th);
    redraw();
}

KorvexGalleryZoomCtrl::KorvexGalleryZoomCtrl(int x, int y, int w, int h, const char* label) : Fl_Slider(x, y, w, h, label) {
    Fl_Group* current = Fl_Group::current();
    // With no current group the tip becomes a window of its own instead of a child drawn inside
    // the gallery. The group being filled is put back afterwards, or the widgets built after the
    // slider would have no parent. Having no parent, the tip is deleted by the slider's
    // destructor.
    Fl_Group::current(nullptr);
    tipWindow = new KorvexGalleryZoomCtrlTipWin();
    Fl_Group::current(current);
}

KorvexGalleryZoomCtrl::~KorvexGalleryZoomCtrl() { delete tipWindow; }

void KorvexGalleryZoomCtrl::placeTip() {
    tipWindow->setText(zoomTipText(value(), tipWindow->fullScale));
    // Held 20 pixels below the pointer so that the pointer does not cover the text.
    tipWindow->position(Fl::event_x_root(), Fl::event_y_root() + 20);
}

// The tip is handled before Fl_Slider sees the event, so at a press it first shows the value from
// before the press. When the slider then changes its value, its callback slider_cb() places the
// tip again with the new one. FL_HIDE counts as well, because a separate window does not vanish
// along with the bar.
int KorvexGalleryZoomCtrl::handle(int event) {
    switch (event) {
    case FL_PUSH:
        placeTip();
        tipWindow->show();
        break;
    case FL_RELEASE:
    case FL_LEAVE:
    case FL_HIDE:
        tipWindow->hide();
        break;
    default:
        break;
    }
    return Fl_Slider::handle(event);
}

// ---- the gallery ----

namespace {

// The record's images cut to those the data file holds (a damaged pair is named, once, and shows
// what it holds), in the gallery's copy and in its header's; false when the file holds none of the
// images its header promises.
bool keepToTheDataFile(imFile& file, ReadHeader* header) {
    if (namePairWithoutImages(file)) return false;
    const PairHolding holding = pairHolding(file);
    if (!holding.whole()) namePairShortfall(file, holding);
    // With 100 images promised and 80 held, the count becomes 80. The header's own record gets the
    // same number below, so that code reading either of them stays inside the data file.
    if (!holding.whole()) file.imageCount = static_cast<std::int32_t>(std::min<std::int64_t>(holding.held, file.imageCount));
    if (header != nullptr && header->file != nullptr) header->file->imageCount = file.imageCount;
    return holding.whole() || holding.held > 0;
}

// The galleries that exist: a gallery going takes itself out of the lists of the galleries that
// follow it, so that none steps a gallery deleted before it (a Load or a new run rebuilds them).
std::vector<KorvexGallery*>& liveGalleries() {
    // Made at the first call, so it exists before the first gallery enters itself, whatever the
    // order in which other globals are set up.
    static std::vector<KorvexGallery*> live;
    return live;
}

}  // namespace

KorvexGallery::KorvexGallery(int x, int y, int w, int h, const char* label, const char* fileName, const char* titleText,
                             double minimum, double maximum, Fl_Group* target, int first, int last, int offset,
                             bool fromHeader, bool euler, bool ref3d, int volume, bool alpha, bool beta, bool gamma,
                             bool warn, bool globalSigma, bool sigma, double factor)
    : Fl_Group(x, y, w, h, label),
      dragTarget(target),
      constructorMinimum(minimum),
      constructorMaximum(maximum),
      greyValuesFromHeaderRequested(fromHeader),
      greyValuesFromHeader(fromHeader),
      warnOnLargeFile(warn),
      sigmaContrast(sigma),
      globalSigmaContrast(globalSigma),
      sigmaFactor(factor),
      firstLocation(first),
      lastLocation(last),
      locationOffset(offset),
      showEulerAngles(euler),
      showRef3DMembership(ref3d),
      statisticsVolume(volume),
      showAlpha(alpha),
      showBeta(beta),
      showGamma(gamma),
      title(titleText != nullptr ? titleText : "") {
    // Entered before anything else is built; the destructor takes the gallery out again and walks
    // this list to remove it from the galleries that lead it.
    liveGalleries().push_back(this);
    // Never shown: its label is merely the place for the message that gallery_mark_cb() gives when
    // a tile is pressed while marking is off.
    clickMessageBox = new Fl_Box(x, y, 0, 0);
    clickMessageBox->hide();

    header = std::make_shared<ReadHeader>(fileName != nullptr ? fileName : "", 1, true);
    if (header->file == nullptr || !header->file->valid) nameUnreadableHeader(fileName != nullptr ? fileName : "");
    if (header->file != nullptr && header->file->valid && keepToTheDataFile(*header->file, header.get())) {
        valid = true;
        file = *header->file;
        file.dataWidth = file.width;
        file.dataHeight = file.height;
        file.resized = false;
        // The caller's limits serve as density and grey limits alike. The constructor's copies
        // stay unchanged, and mButtonThread() returns to them while global statistics are being
        // read.
        file.densMin = file.greyMinimum = minimum;
        file.densMax = file.greyMaximum = maximum;
        file.widgetValue = statisticsVolume;
        // The volume's limits are read once the gallery stands: the passes turn the window's
        // events, which must never reach a gallery half built (nor delete it under its constructor).
        if (statisticsVolume >= 1) {
            volumeLimitsPending = true;
            Fl::add_timeout(0.0, volumeStatsThread, this);
        }
    }

    titleBox = new Fl_Box(x, y, w, h);
    titleBox->copy_label(title.c_str());
    titleBox->align(FL_ALIGN_TOP | FL_ALIGN_INSIDE);
    titleBox->labelcolor(FL_BLACK);
    titleBox->box(FL_DOWN_BOX);

    const int W = w - 4;
    const int X0 = x + 2;
    // The bar's parts are sized from the font (a narrow gallery, as in the chooser's preview,
    // keeps its arrows and texts whole).
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    // fl_height() and fl_width() speak of the font set last, so each text is measured right after
    // its own font is chosen: "Location" at the normal size, "Contrast" two smaller, as the
    // widgets draw them.
    const int textHeight = fl_height();
    const int locationText = static_cast<int>(fl_width("Location"));
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE - 2);
    const GalleryBar bar = galleryBar(W, textHeight, locationText, static_cast<int>(fl_width("Contrast")),
                                      FL_NORMAL_SIZE - 2);
    const int BH = bar.height;
    // The area ends where the bar begins: with a height of 400 and a bar of 25 it starts at y + 2,
    // is 373 high and stops at y + 375, which is barY.
    tileArea = new Fl_Group(X0, y + 2, W, h - BH - 2);
    tileArea->end();
    controlBar = new Fl_Group(X0, y + h - BH, W, BH);
    const int barY = y + h - BH;

    // contrast part
    const int cx = X0 + bar.contrastX;
    const int cw = bar.contrastWidth;
    // The wrapper holds two groups in the same place, the contrast controls and a hidden spare
    // one. widenSpareGroup() reaches the wrapper as the spare group's parent, so the nesting must
    // stay.
    auto* contrastWrapper = new Fl_Group(cx, barY, cw, BH);
    contrastGroup = new Fl_Group(cx, barY, cw, BH);
    contrastMenu = new Fl_Menu_Button(cx + cw / 2 - bar.menuWidth / 2, barY, bar.menuWidth, BH, "Contrast");
    contrastMenu->labelsize(FL_NORMAL_SIZE - 2);
    contrastMenu->align(FL_ALIGN_INSIDE);
    contrastMenu->tooltip(
        "Press this button to select the wanted contrast option.\nOptions are:\n\nLocal:\nUse the statistics in each "
        "image.\n\nGlobal:\nUse the statistics of all images.\n\nInteractive:\nInteractively specify the minimum and "
        "the maximum value.");
    // mButtonThread() tells the choices apart by their place: 0 to 2 are local, 3 to 5 global, and
    // what follows is interactive. An entry put in between or moved would change what the others
    // do.
    contrastMenu->add("Local Min Max", 0, mButton_cb, this, FL_MENU_RADIO | FL_MENU_VALUE);
    contrastMenu->add("Local 3*Sigma", 0, mButton_cb, this, FL_MENU_RADIO);
    contrastMenu->add("Local 4*Sigma", 0, mButton_cb, this, FL_MENU_RADIO);
    contrastMenu->add("Global Min Max", 0, mButton_cb, this, FL_MENU_RADIO);
    contrastMenu->add("Global 3*Sigma", 0, mButton_cb, this, FL_MENU_RADIO);
    contrastMenu->add("Global 4*Sigma", 0, mButton_cb, this, FL_MENU_RADIO);
    contrastMenu->add("Interactive", 0, mButton_cb, this, FL_MENU_RADIO | FL_MENU_DIVIDER);
    contrastMenu->add("Inverse", 0, inverse_cb, this, FL_MENU_TOGGLE | FL_MENU_DIVIDER);
    // In add() a slash opens a submenu, so the entries are added without one; replace() takes the
    // text as it stands and can put the slash in.
    contrastMenu->replace(0, "Local Min/Max");
    contrastMenu->replace(3, "Global Min/Max");
    // The global flag wins when both are set, and a factor other than 3 selects the 4*Sigma entry.
    if (globalSigmaContrast) {
        selectItem(contrastMenu, sigmaFactor == 3 ? 4 : 5);
    } else if (sigmaContrast) {
        selectItem(contrastMenu, sigmaFactor == 3 ? 1 : 2);
    }
    const int menuLeft = contrastMenu->x();
    const int menuRight = contrastMenu->x() + contrastMenu->w();
    // The fields share what the centred menu leaves: in a part 200 wide with a menu of 80, the
    // menu starts 60 in and each field is 60 wide. In a part narrower than the menu the width is
    // held at 0 instead of going negative.
    minimumInput = new KorvexValueInput(cx, barY, std::max(0, menuLeft - cx), BH);
    maximumInput = new KorvexValueInput(menuRight, barY, std::max(0, cx + cw - menuRight), BH);
    for (KorvexValueInput* field : {minimumInput, maximumInput}) {
        field->step(0.001);
        field->bounds(-DBL_MAX, DBL_MAX);
        field->precision(5);
        field->fitDecimals(5);   // a narrow bar shows fewer
        field->callback(mButtonCtrl_cb, this);
        field->secondCallback(mButtonCtrl2_cb, this);
        // The fields stay shut until the interactive contrast is chosen; both of their callbacks
        // return at once while either one is inactive.
        field->deactivate();
    }
    // Limits count as given when neither of them is 0: -1 and 1 open the gallery in the
    // interactive contrast with these values, while 0 and 0 leave the choice made above.
    if (minimum != 0 && maximum != 0) {
        minimumInput->value(minimum);
        maximumInput->value(maximum);
        minimumInput->activate();
        maximumInput->activate();
        selectItem(contrastMenu, kInteractive);
    }
    contrastGroup->end();
    spareGroup = new Fl_Group(cx, barY, cw, BH);
    spareGroup->end();
    spareGroup->hide();
    contrastWrapper->end();

    // location part
    auto* locationWrapper = new Fl_Group(X0, barY, bar.locationWidth, BH);
    locationLabel = new Fl_Box(X0, barY, bar.labelWidth, BH, "Location");
    locationLabel->align(FL_ALIGN_INSIDE);
    locationLabel->box(FL_NO_BOX);
    locationLabel->tooltip(
        "Here you can choose which image in the file is be displayed by specifying its location number.\n\nEither "
        "type in the wanted location numbers or use the arrows.");
    locationCounter = new LocationCounter(X0 + bar.labelWidth, barY, std::max(10, bar.locationWidth - bar.labelWidth), BH);
    locationCounter->tooltip(
        "Here you can choose the image to be displayed by specifying its location number.\n\nThe single arrows move "
        "by one image, the double arrows by 10 images.");
    locationCounter->step(1);
    locationCounter->box(FL_DOWN_BOX);
    // A location is an image's number in the file plus the offset: with an offset of 10, image 1
    // has location 11 and the last of 50 images location 60. loadImages() takes the offset off
    // again before it reads an image or a header record.
    const CounterSetup counter = galleryCounter(firstLocation, lastLocation, file.imageCount + locationOffset);
    locationCounter->bounds(counter.minimum, counter.maximum);
    locationCounter->value(counter.value);
    locationCounter->lstep(counter.largeStep);
    locationCounter->callback(counter_cb, this);
    locationWrapper->end();

    // zoom part
    auto* zoomWrapper = new Fl_Group(X0 + W - bar.zoomWidth, barY, bar.zoomWidth, BH);
    // Built with a provisional width, since the text can be measured only once the box has its
    // label; then it is set flush with the right end of the bar and the slider takes the rest of
    // the part.
    zoomLabel = new Fl_Box(X0 + W - 10, barY, 10, BH, "Zoom");
    zoomLabel->tooltip(
        "Use this slider to change the size of the displayed images. \nUsing this slider also means that you can "
        "change the number of displayed images if a stack of images is displayed.");
    zoomLabel->box(FL_NO_BOX);
    int zw = 0, zh = 0;
    zoomLabel->measure_label(zw, zh);
    zoomLabel->resize(X0 + W - zw - 6, barY, zw + 6, BH);   // the toolkit keeps 3 pixels either side
    zoomSlider = new KorvexGalleryZoomCtrl(X0 + W - bar.zoomWidth, barY, std::max(10, bar.zoomWidth - zw - 6), BH);
    zoomSlider->type(FL_HOR_NICE_SLIDER);
    zoomSlider->tooltip(
        "Use this slider to change the size of the displayed images. \nUsing this slider also means that you can "
        "change the number of shown images if a stack of images is displayed.");
    zoomSlider->step(0.1);
    zoomSlider->bounds(0.1, 1.0);
    zoomSlider->value(1.0);
    zoomSlider->callback(slider_cb, this);
    zoomWrapper->end();
    controlBar->end();

    counter_cb(locationCounter, this);   // the first loading

    // A file of type COMP opens in the interactive contrast with limits on a log10 scale: a
    // latestLocalMaximum of 1000 gives 0 to 3. At 1 or below the logarithm would leave no range
    // above 0, so such a file keeps the contrast it has.
    if (std::memcmp(file.type, "COMP", 4) == 0 && latestLocalMaximum > 1) {
        minimumInput->value(0);
        maximumInput->value(std::log10(latestLocalMaximum));
        // Put into the record before the contrast is queued, because the interactive branch of
        // mButtonThread() takes its values from there unless both are 0.
        file.greyMinimum = minimumInput->value();
        file.greyMaximum = maximumInput->value();
        selectItem(contrastMenu, kInteractive);
        mButton_cb(contrastMenu, this);
    }

    // Added after the tile area, so it is drawn on top of the tiles in the lower right corner. It
    // stays hidden until the pointer enters the gallery; see handle().
    saveButton = new Fl_Button(x + w - 50, barY - 25, 50, 25, "Save");
    saveButton->align(FL_ALIGN_INSIDE);
    saveButton->tooltip("Save the KORVEX gallery as JPEG file.");
    saveButton->callback(save_cb, this);
    saveButton->hide();

    // Extra height goes to the tiles alone; the bar below them keeps its height and stretches only
    // in width.
    resizable(tileArea);
    // From here on resize() reloads the page, handle() shows the Save button, and galleries that
    // wait in location() or counter_cb() go on.
    ready = true;
    // loadImages() leaves the tip alone while the gallery is not ready, so the scale of the first
    // page is handed over here. A scale of 1 or more is passed as 1.
    zoomSlider->tipWindow->fullScale = displayScale < 1 ? displayScale : 1.0;
    end();
}

// The shared flag goes down first. A statistics pass may be running further up the call stack; the
// code that started it holds its own reference to the flag and, finding it false, leaves the
// gallery's members alone.
KorvexGallery::~KorvexGallery() {
    *alive = false;
    std::erase(liveGalleries(), this);
    for (KorvexGallery* g : liveGalleries()) std::erase(g->linkedGalleries, this);
    ReadStats::abandon(header.get());
    // These timeouts carry the bare gallery pointer, so one left queued would run on freed memory.
    Fl::remove_timeout(setGlobalThread, this);
    Fl::remove_timeout(mButtonThread, this);
    Fl::remove_timeout(volumeStatsThread, this);
    Fl::remove_timeout(tileLimitAlert, this);
    // The tiles go before their records: deleting a tile also cancels its waiting click, whose
    // callbacks would otherwise be handed a record already freed.
    tileArea->clear();
    freeTiles();
    if (offscreen != 0) fl_delete_offscreen(offscreen);
    delete statistics;
    releaseImageScratch();  // the next viewer takes the room its images need
}

// Frees the records alone. The widgets they point to belong to tileArea, which has to be cleared
// first.
void KorvexGallery::freeTiles() {
    for (data* d : tiles) delete d;
    tiles.clear();
}

void KorvexGallery::showLimits(double minimum, double maximum) {
    minimumInput->value(minimum);
    maximumInput->value(maximum);
}

// Without a visible counter there is no location to choose, and the gallery counts as standing at
// 1.
int KorvexGallery::location() const { return locationCounter->visible() ? static_cast<int>(locationCounter->value()) : 1; }

void KorvexGallery::location(int n) {
    // The wait runs the event loop: a Load or a new run may delete the gallery meanwhile.
    Fl_Widget_Tracker alive(this);
    while (!ready) {
        Fl::wait(0.01);
        if (alive.deleted()) return;
    }
    // A location passed on from a linked gallery may lie past this one's end: it is held within
    // this gallery's own locations, as one typed into its field is.
    const double low = std::min(locationCounter->minimum(), locationCounter->maximum());
    const double high = std::max(locationCounter->minimum(), locationCounter->maximum());
    n = static_cast<int>(std::clamp(static_cast<double>(n), low, high));
    if (!locationCounter->visible()) {
        loadImages(n, this);
    } else {
        locationCounter->value(n);
        // Going through the counter's callback also hands the location on to the galleries linked
        // to this one; the direct loading for a hidden counter does not.
        locationCounter->do_callback(locationCounter, static_cast<void*>(this));
    }
}

// Lays the page for location a from scratch. `valid` goes down first and comes up again only for a
// readable header with images behind it; after an early return the area is empty and the title box
// behind it shows. Pointers to tiles or records from before the call are dead afterwards.
void KorvexGallery::loadImages(int a, void* owner) {
    tileArea->clear();
    freeTiles();
    valid = false;
    ++loadings;
    // A statistics pass under way keeps the header it reads: this one is a new reading.
    header = std::make_shared<ReadHeader>(file.headerFileName, 1, true);
    if (header->file == nullptr || !header->file->valid) {
        nameUnreadableHeader(file.headerFileName);
        redraw();
        return;
    }
    {
        // The limits belong to the gallery and not to the file: they are carried across the fresh
        // copy of the record, which would otherwise undo the chosen contrast at each turn of the
        // page.
        const double densMin = file.densMin, densMax = file.densMax;
        const double greyMin = file.greyMinimum, greyMax = file.greyMaximum;
        const int widgetValue = file.widgetValue;
        file = *header->file;
        file.densMin = densMin;
        file.densMax = densMax;
        file.greyMinimum = greyMin;
        file.greyMaximum = greyMax;
        file.widgetValue = widgetValue;
    }
    if (!keepToTheDataFile(file, header.get())) {
        redraw();
        return;
    }
    valid = true;
    file.resized = false;
    file.dataWidth = file.width;
    file.dataHeight = file.height;

    // Remembered because a loading can start while the constructor is still filling a group or
    // from a callback with no group open.
    Fl_Group* previous = Fl_Group::current();
    tileArea->begin();
    // The area is filled: the gallery's title behind it shows only while no tiles are laid, never
    // a piece of it beside the last tile.
    auto* frame = new Fl_Box(tileArea->x(), tileArea->y(), tileArea->w(), tileArea->h());
    frame->box(FL_THIN_UP_BOX);
    // The new group makes itself the current one, so the tiles built below become its children; it
    // lies 1 pixel inside the frame on each side.
    auto* inner = new Fl_Group(tileArea->x() + 1, tileArea->y() + 1, tileArea->w() - 2, tileArea->h() - 2);

    const TileGeometry g = galleryTiles(file.width, file.height, inner->w(), inner->h(), zoom);
    displayScale = g.displayScale;
    const GalleryPage page =
        galleryPage(a, file.imageCount, locationOffset, firstLocation, lastLocation, tilesPerPage(g));
    // True when a page is held to fewer tiles than the grid has places. The product is formed in
    // long long so that large counts of columns and rows do not overflow an int.
    if (tilesPerPage(g) < static_cast<long long>(g.columns) * g.rows && !tileLimitTold) {
        // Told once the loading is done: a modal alert here would turn the window's events over
        // tiles half laid (a resize meanwhile loads the gallery anew and deletes them).
        tileLimitTold = true;
        tileLimitText = tileLimitMessage(g);
        Fl::remove_timeout(tileLimitAlert, this);
        Fl::add_timeout(0.0, tileLimitAlert, this);
    }
    firstShown = page.first;
    lastShown = page.last;
    pageStep = page.pageStep;
    // A single arrow of the counter now moves by the page's own step, which changes with the zoom
    // and the size of the gallery.
    locationCounter->step(pageStep);
    // A set, so that each tile finds out whether it is marked without a walk through the whole
    // list.
    const std::set<int> marked(markedLocations.begin(), markedLocations.end());
    // The corner of the first tile: the tile area starts 2 pixels in and its frame takes 1 more.
    // tilePixels() cuts the saved picture from here.
    saveOriginX = x() + 3;
    saveOriginY = y() + 3;
    usedWidth = usedHeight = 0;
    const int contrastChoice = selectedContrast(contrastMenu);
    HeaderAccess labels(file.headerFileName);
    const bool anyLabel = showEulerAngles || showRef3DMembership || showAlpha || showBeta || showGamma;
    // The foot texts of the page's tiles (the location number at the left, the angles in the
    // middle and the 3D membership at the right, from the header record of the image shown), all
    // at one size: the largest at which every tile holds its own.
    std::vector<FootTexts> feet;
    for (int at = page.first; at <= page.last && feet.size() < static_cast<std::size_t>(g.rows) * g.columns; ++at) {
        FootTexts t;
        t.number = std::to_string(at);
        // The same shift as for the image itself: location 11 with an offset of 10 reads record 1.
        // A record the header does not have leaves the texts empty, and a missing word counts as
        // 0.
        const std::int64_t record1 = static_cast<std::int64_t>(at) - locationOffset;
        if (anyLabel && labels.isOpen() && labels.hasRecord(record1)) {
            if (showEulerAngles || showAlpha || showBeta || showGamma)
                t.angles = angleLabel(labels.realWord(record1, 65).value_or(0), labels.realWord(record1, 66).value_or(0),
                                      labels.realWord(record1, 67).value_or(0), showEulerAngles, showAlpha, showBeta,
                                      showGamma);
            if (showRef3DMembership) t.member = std::to_string(labels.intWord(record1, 51).value_or(0));
        }
        feet.push_back(std::move(t));
    }
    // Measures in the fonts the foot boxes are drawn in, the number in tileLabelFont and the
    // others in Helvetica. Widths are rounded to the nearest pixel, so 41.6 counts as 42.
    const auto measureFoot = [this](const std::string& t, int size, bool number) {
        fl_font(number ? tileLabelFont : FL_HELVETICA, size);
        return TextSize{static_cast<int>(fl_width(t.c_str()) + 0.5), fl_height()};
    };
    const int footSize = galleryFootSize(g.tileWidth, g.tileHeight, tileLabelSize(FL_NORMAL_SIZE, zoom), feet, measureFoot);
    int loc = page.first;
    bool failed = false;
    // The page ends when the rows run out, when the last location is passed or at the first image
    // that cannot be read, so the last row may be partly filled.
    for (int r = 0; r < g.rows && loc <= page.last && !failed; ++r) {
        for (int c = 0; c < g.columns && loc <= page.last; ++c, ++loc) {
            const int tx = inner->x() + c * g.tileWidth;
            const int ty = inner->y() + r * g.tileHeight;
            // The extent that tiles really cover, for tilePixels(): three columns and two rows of
            // 100 by 100 tiles give a width of 300 and a height of 201.
            usedWidth = std::max(usedWidth, (c + 1) * g.tileWidth);
            usedHeight = r * g.tileHeight + g.tileHeight + 1;
            auto* tileFrame = new Fl_Box(tx, ty, g.tileWidth, g.tileHeight);
            tileFrame->box(FL_THIN_UP_FRAME);
            // Grey values from the header are used only where the contrast controls are hidden;
            // with the controls on show, the choice made there rules.
            greyValuesFromHeader = contrastGroup->visible() ? false : greyValuesFromHeaderRequested;
            Fl_Image* full = get_image(file, loc - locationOffset, file.greyMinimum, file.greyMaximum, 1, inverseGreyValues,
                                       greyValuesFromHeader, sigmaContrast, sigmaFactor);
            // One unreadable image drops the whole page: the tiles laid so far, with the frame
            // just made, are cleared after the loops and `valid` goes down.
            if (full == nullptr) {
                failed = true;
                break;
            }
            // With a local contrast each image has limits of its own, and the two fields have room
            // for one pair: they show that of the page's first image.
            if (loc == page.first && contrastGroup->visible() && contrastChoice <= 2) {
                showLimits(latestLocalMinimum, latestLocalMaximum);
            }
            // Scaled to the inside of the tile's frame, 1 pixel on each side. The full-size image
            // is freed at once, so a page holds one large image at a time; the copy belongs to the
            // patch, which deletes it.
            Fl_Image* picture = full->copy(g.tileWidth - 2, g.tileHeight - 2);
            delete full;
            auto* patch = new KorvexGalleryPatch(tx + 1, ty + 1, g.tileWidth - 2, g.tileHeight - 2);
            patch->picture = picture;
            patch->image(picture);
            patch->box(FL_NO_BOX);
            patch->gallery = static_cast<KorvexGallery*>(owner);
            patch->location = loc;
            if (circleMode) {
                patch->mode = 1;
                patch->scale = zoom;
                patch->circleCentred = circleCentred;
                patch->circleX = circleX;
                patch->circleY = circleY;
                patch->circleRadius = circleRadius;
                if (circleX != nullptr && circleY != nullptr) {
                    // The counters hold image pixels and the patch screen pixels: a centre of 32
                    // at a scale of 0.5 lies 16 pixels into the tile.
                    patch->centreX = patch->imageX + static_cast<int>(circleX->value() * patch->scale);
                    patch->centreY = patch->imageY + static_cast<int>(circleY->value() * patch->scale);
                }
                // Decides how the radius counter is read: as a fraction of half the tile's shorter
                // side, or in image pixels when it stands above 1 or is a counter of type 2.
                // circleTo() and draw() both follow this flag, so a radius is written back in the
                // unit it was read in.
                patch->relativeRadius =
                    !(circleRadius != nullptr && (circleRadius->value() > 1 || circleRadius->type() == 2));
            } else if (rectangleMode) {
                patch->mode = 2;
                patch->scale = zoom;
                patch->rectangleCentred = rectangleCentred;
                patch->rectangleWidth = rectangleWidth;
                patch->rectangleHeight = rectangleHeight;
                patch->rectangleX1 = rectangleX1;
                patch->rectangleY1 = rectangleY1;
                patch->rectangleX2 = rectangleX2;
                patch->rectangleY2 = rectangleY2;
            } else {
                patch->scale = displayScale;
            }
            // The tick stands 11 pixels into its tile. A tile too small for that (small particles)
            // holds it at its own corner, as large as it fits: at 11 pixels in, the neighbours drawn
            // after it would hide the mark.
            int tickX = tx + 11, tickY = ty + 11, tickSize = 25;
            // The limit is 37 pixels. A tile of 30 still has the tick at its full 25, but in the
            // corner; one of 20 gets a tick of 18.
            if (g.tileWidth < 11 + 25 + 1 || g.tileHeight < 11 + 25 + 1) {
                tickSize = std::max(1, std::min({25, g.tileWidth - 2, g.tileHeight - 2}));
                tickX = tx + 1;
                tickY = ty + 1;
            }
            auto* tick = new Fl_Box(tickX, tickY, tickSize, tickSize, "\xE2\x9C\x93");
            tick->labelcolor(FL_GREEN);
            tick->labelsize(std::min(FL_NORMAL_SIZE + 6, std::max(tickSize, 8)));
            tick->box(FL_NO_BOX);
            // Made hidden, not hidden after: hiding a shown widget looks for the widget under the
            // pointer again, through every tile made so far.
            if (marked.count(loc) == 0) tick->clear_visible();

            // Carries the file's description, the numbering of locations and the contrast to the
            // tile's two callbacks. It lives in `tiles` until the next loading or the end of the
            // gallery.
            auto* record = new data;
            record->gallery = static_cast<KorvexGallery*>(owner);
            record->tickBox = tick;
            record->location = loc;
            record->file = file;
            record->patch = patch;
            record->imageCount = file.imageCount;
            record->locationOffset = locationOffset;
            record->firstLocation = firstLocation;
            record->lastLocation = lastLocation;
            record->title = title;
            record->sigmaContrast = sigmaContrast;
            record->globalSigmaContrast = globalSigmaContrast;
            record->sigmaFactor = sigmaFactor;
            tiles.push_back(record);
            patch->markButton->callback(gallery_mark_cb, record);
            patch->zoomButton->callback(gallery_zoom_cb, record);
            // With a target group, a drag on the tile is reported to it: the release handler finds
            // the target in the user data of dragLink. The target's own children are deleted at
            // each loading, so nothing may hold on to them across a page turn.
            if (dragTarget != nullptr) {
                patch->dragLink->user_data(dragTarget);
                patch->linkedToTarget = true;
                patch->scale = displayScale;  // which holds the zoom already
                dragTarget->clear();
                dragTarget->redraw();
            }

            // The foot row of the tile.
            const auto index = static_cast<std::size_t>(loc - page.first);
            if (index >= feet.size()) break;
            const FootTexts& texts = feet[index];
            const std::string& angleText = texts.angles;
            const std::string& memberText = texts.member;
            const TileFoot foot = tileFoot(g.tileWidth, g.tileHeight, footSize, texts.number, angleText, memberText,
                                           measureFoot);
            // The foot row stands on the tile's lower frame line, which keeps the last pixel row
            // for itself.
            const int footY = ty + g.tileHeight - 1 - foot.height;
            if (foot.number) {
                auto* number = new Fl_Box(tx + 1, footY, foot.numberWidth, foot.height);
                number->copy_label(texts.number.c_str());
                number->labelsize(foot.size);
                number->labelcolor(tileLabelColour);
                number->labelfont(tileLabelFont);
                number->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
                number->box(FL_NO_BOX);
                number->tooltip("Image location");
            }
            if (foot.angles) {
                auto* box = new Fl_Box(tx + foot.angleX, footY - foot.angleUp, foot.angleWidth, foot.height);
                box->copy_label(angleText.c_str());
                box->labelsize(foot.size);
                box->labelcolor(FL_YELLOW);
                box->align(FL_ALIGN_INSIDE);
                box->box(FL_NO_BOX);
                box->tooltip("Euler angles alpha, beta, gamma (from angular reconstitution)");
            }
            if (foot.member) {
                auto* box = new Fl_Box(tx + foot.memberX, footY, foot.memberWidth, foot.height);
                box->copy_label(memberText.c_str());
                box->labelsize(foot.size);
                box->labelcolor(FL_CYAN);
                box->align(FL_ALIGN_INSIDE);
                box->box(FL_NO_BOX);
                box->tooltip("3D membership (REF3D)");
            }
        }
    }
    inner->end();
    tileArea->end();
    // end() leaves the group's parent as the current one. Without this line a loading started from
    // a callback would leave the gallery open, and widgets made later elsewhere would land in it.
    Fl_Group::current(previous);
    if (failed) {
        valid = false;
        tileArea->clear();
        freeTiles();
    }
    if (ready) zoomSlider->tipWindow->fullScale = displayScale < 1 ? displayScale : 1.0;
    redraw();
}

// Painted by way of the offscreen kept in `offscreen`, from which tilePixels() reads the saved
// picture; the destructor frees it.
void KorvexGallery::draw() {
    drawThroughOffscreen(*this, offscreen, offscreenWidth_, offscreenHeight_, false, [this] { Fl_Group::draw(); });
}

int KorvexGallery::handle(int event) {
    // The Save button comes up under the pointer only in a gallery that lies in the main window,
    // or when there is no main window.
    if (event == FL_ENTER && ready && (iWindow == nullptr || iWindow->contains(this))) {
        saveButton->show();
    } else if (event == FL_LEAVE && ready) {
        saveButton->hide();
    }
    if (event == FL_SHOW) return 1;
    const int used = Fl_Group::handle(event);
    // Entering is reported as used whatever the children say: FLTK sends FL_LEAVE to a widget it
    // has noted as being under the pointer, and without that event the Save button would stay up.
    return event == FL_ENTER || event == FL_LEAVE ? 1 : used;
}

void KorvexGallery::resize(int X, int Y, int W, int H) {
    Fl_Group::resize(X, Y, W, H);
    // Another size can mean another number of tiles, so the page is laid anew from the location
    // that came first, and not merely stretched.
    if (ready && valid) loadImages(firstShown, this);
}

void KorvexGallery::widenSpareGroup(int wanted) {
    if (!spareGroup || !zoomSlider || !controlBar) return;
    Fl_Group* part = spareGroup->parent();   // the contrast part, which holds the spare place
    Fl_Group* zoomPart = zoomSlider->parent();
    if (!part || !zoomPart) return;
    // The room comes from the zoom slider, which keeps at least twice the bar's height. With a
    // spare group of 100, 180 wanted, a slider of 120 and a bar of 25, the smaller of 80 and 70 is
    // taken: the group ends at 170 and the slider at 50.
    const int extra = std::min(wanted - spareGroup->w(), zoomSlider->w() - 2 * controlBar->h());
    if (extra <= 0) return;
    // moved as frames: the parts' own children keep their places but for the slider
    part->Fl_Widget::resize(part->x(), part->y(), part->w() + extra, part->h());
    spareGroup->Fl_Widget::resize(spareGroup->x(), spareGroup->y(), spareGroup->w() + extra, spareGroup->h());
    zoomPart->Fl_Widget::resize(zoomPart->x() + extra, zoomPart->y(), zoomPart->w() - extra, zoomPart->h());
    // Moved right and narrowed by the same amount, so its right end, and the label beside it, stay
    // where they are.
    zoomSlider->resize(zoomSlider->x() + extra, zoomSlider->y(), zoomSlider->w() - extra, zoomSlider->h());
    // a later resize scales the bar from these places, not from those it was built with
    for (Fl_Group* g : {controlBar, part, spareGroup, zoomPart}) g->init_sizes();
    controlBar->redraw();
}

// Returns the tiles as RGB bytes, top row first, which is the form write_jpeg() takes. On any
// failure the vector is empty and both sizes are 0.
std::vector<unsigned char> KorvexGallery::tilePixels(int& width, int& height) {
    std::vector<unsigned char> pixels;
    width = height = 0;
    if (window() == nullptr || !visible_r()) return pixels;
    window()->make_current();
    // With everything marked as damaged, the draw() that follows paints the whole gallery into the
    // offscreen and not just the parts that changed.
    damage(FL_DAMAGE_ALL);
    draw();
    // Without any tiles the picture is the gallery less its border and 32 pixels of height, which
    // leaves out its lower end.
    int X = x() + 1, Y = y() + 1, W = w() - 2, H = h() - 32;
    if (usedWidth > 0 && usedHeight > 0) {
        X = saveOriginX;
        Y = saveOriginY;
        // Held to the gallery's own edge, past which the offscreen has nothing of the tiles.
        W = std::min(usedWidth, x() + w() - saveOriginX);
        H = std::min(usedHeight, y() + h() - saveOriginY);
    }
    if (W < 1 || H < 1 || offscreen == 0) return pixels;
    fl_begin_offscreen(offscreen);
    uchar* read = fl_read_image(nullptr, X, Y, W, H);
    fl_end_offscreen();
    if (read == nullptr) return pixels;
    pixels.assign(read, read + static_cast<std::size_t>(W) * H * 3);
    // fl_read_image() allocates the buffer with new[] when it is handed none, and leaves it to the
    // caller to free.
    delete[] read;
    width = W;
    height = H;
    return pixels;
}

// ---- callbacks of the control bar ----

void KorvexGallery::counter_cb(Fl_Widget*, void* data) {
    auto* self = static_cast<KorvexGallery*>(data);
    const int n = static_cast<int>(self->locationCounter->value());
    Fl_Widget_Tracker alive(self);
    self->loadImages(n, self);
    // Linked galleries follow after this one has its new page, and only while syncLocation is set.
    if (alive.deleted() || !self->syncLocation) return;
    // Waiting for a gallery still reading runs the event loop, where a Load or a new run may delete
    // this gallery or the ones it leads: each is watched, and one deleted meanwhile is left out.
    std::vector<std::pair<KorvexGallery*, std::unique_ptr<Fl_Widget_Tracker>>> others;
    for (KorvexGallery* other : self->linkedGalleries) others.emplace_back(other, std::make_unique<Fl_Widget_Tracker>(other));
    for (auto& [other, tracker] : others) {
        if (tracker->deleted()) continue;
        if (!other->ready) {
            // For location 1 a gallery that is still being built is passed over and not waited
            // for.
            if (n == 1) continue;
            while (!tracker->deleted() && !other->ready) Fl::wait(0.01);
            if (tracker->deleted()) continue;
        }
        // This test ends the round trip between galleries linked both ways: the first goes to 5
        // and sends the second to 5, whose own counter_cb() finds the first already there and
        // stops.
        if (other->location() != n) other->location(n);
        if (alive.deleted()) return;
    }
}

void KorvexGallery::slider_cb(Fl_Widget*, void* data) {
    auto* self = static_cast<KorvexGallery*>(data);
    KorvexGalleryZoomCtrl* slider = self->zoomSlider;
    // slider_cb() is also called from code, as in syncControls(). With both root coordinates at 0
    // there is no pointer position to put the tip at.
    if (Fl::event_x_root() != 0 || Fl::event_y_root() != 0) slider->placeTip();
    self->zoom = slider->value();
    if (self->locationCounter->visible()) self->loadImages(static_cast<int>(self->locationCounter->value()), self);
    if (!self->syncZoom) return;
    for (KorvexGallery* other : self->linkedGalleries) {
        const double theirs = other->ready ? other->zoomSlider->value() : 1.0;
        if (theirs != self->zoom && other->valid) {
            // The other slider is set before its callback runs, so that the callback loads with
            // the new zoom and, if it leads this gallery in turn, finds both equal and goes no
            // further.
            other->zoomSlider->value(self->zoom);
            slider_cb(other->zoomSlider, other);
        }
    }
}

void KorvexGallery::save_cb(Fl_Widget*, void* data) { save_cb2(static_cast<KorvexGallery*>(data)); }

void KorvexGallery::save_cb2(KorvexGallery* self) {
    FileChooserRequest request;
    request.directory = iCWD;
    request.title = "KORVEX File Chooser";
    request.proposedName = iPrefix + "_" + "gallery.jpg";
    request.type = 4;
    // The chooser turns the window's events: a Load or a page switch may delete the gallery.
    Fl_Widget_Tracker alive(self);
    const std::vector<std::string> chosen = dialogs().chooseFiles(request);
    if (alive.deleted() || chosen.empty() || chosen[0].empty()) return;
    int width = 0, height = 0;
    const std::vector<unsigned char> pixels = self->tilePixels(width, height);
    if (pixels.empty()) {
        dialogs().alert("Allocation failure. File not created.");
        return;
    }
    if (write_jpeg(chosen[0].c_str(), pixels.data(), width, height) == 0) dialogs().alert("File not created.");
}

// Merely queues the change to the global contrast, so the caller returns before any statistics are
// read. A request still waiting is replaced, so two calls in a row lead to one pass.
void KorvexGallery::setGlobal(bool warn) {
    warnOnLargeFile = warn;
    Fl::remove_timeout(setGlobalThread, this);
    Fl::add_timeout(0.0, setGlobalThread, this);
}

void KorvexGallery::setGlobalThread(void* data) {
    auto* self = static_cast<KorvexGallery*>(data);
    // Asked for by the page, not pressed: while this gallery's own pass runs, it waits for it
    // instead of the "please wait" a second press gets.
    if (self->statisticsBusy) return Fl::repeat_timeout(0.05, setGlobalThread, data);
    selectItem(self->contrastMenu, kGlobalMinMax);
    mButton_cb(self->contrastMenu, self);
}

// A contrast choice is acted on from the event loop, once the menu's own event is over. Quick
// choices fall together into one run, and since mButtonThread() reads the menu only then, the last
// one counts.
void KorvexGallery::mButton_cb(Fl_Widget*, void* data) {
    Fl::remove_timeout(mButtonThread, data);
    Fl::add_timeout(0.0, mButtonThread, data);
}

namespace {

// Whether two readings of a pair found the same record 1 (its size, type and words): a gallery
// read anew after a resize has, one whose pair another run rewrote has not.
bool sameRecord(const ReadHeader* a, const ReadHeader* b) {
    if (a == b) return true;
    if (a == nullptr || b == nullptr || a->file == nullptr || b->file == nullptr) return false;
    const imFile& x = *a->file;
    const imFile& y = *b->file;
    if (x.valid != y.valid || x.imageCount != y.imageCount || x.width != y.width || x.height != y.height ||
        x.sections != y.sections || std::memcmp(x.type, y.type, sizeof x.type) != 0 || x.bytesPerImage != y.bytesPerImage)
        return false;
    // Compares at most the first 256 words, 1024 bytes, and never reads past the end of the
    // shorter header.
    const std::int64_t n = std::min<std::int64_t>(256, std::min(x.headerWordCount, y.headerWordCount));
    if (x.headerWordCount < 256 && x.headerWordCount != y.headerWordCount) return false;
    if (n <= 0) return true;
    // Two readings without any words count as the same; one with and one without do not.
    if (!x.headerWords || !y.headerWords) return !x.headerWords && !y.headerWords;
    return std::memcmp(x.headerWords.get(), y.headerWords.get(), static_cast<std::size_t>(n) * sizeof(std::uint32_t)) == 0;
}

}  // namespace

// The limits of a gallery's volume, read at rest once it is built, shown while no contrast has
// been chosen since; a pass cancelled or abandoned leaves the gallery as it is.
void KorvexGallery::volumeStatsThread(void* data) {
    auto* self = static_cast<KorvexGallery*>(data);
    // The flag is put down as soon as a contrast is chosen in the menu, and then the volume's
    // limits are no longer wanted.
    if (!self->volumeLimitsPending || !self->valid) return;
    if (self->statisticsBusy) return Fl::repeat_timeout(0.05, volumeStatsThread, data);
    if (self->statistics == nullptr) {
        self->statisticsBusy = true;
        // A copy of the shared flag on the stack: the gallery may be deleted while ReadStats is
        // being built, and then not even self->alive may be looked at.
        const std::shared_ptr<bool> alive = self->alive;
        auto* computed = new ReadStats(self->header, self->statisticsVolume, self->warnOnLargeFile);
        if (!*alive) {
            delete computed;
            return;
        }
        self->statisticsBusy = false;
        if (!sameRecord(computed->header.get(), self->header.get())) {   // rewritten meanwhile: again
            delete computed;
            Fl::add_timeout(0.0, volumeStatsThread, data);
            return;
        }
        // A pass that did not finish is thrown away and not asked for again, so the page keeps the
        // limits it has.
        if (!computed->done) {
            delete computed;
            self->volumeLimitsPending = false;
            return;
        }
        // Kept for the gallery: a global contrast chosen later finds these numbers and needs no
        // pass of its own.
        self->statistics = computed;
    }
    if (!self->volumeLimitsPending) return;   // a contrast chosen during the passes rules
    self->volumeLimitsPending = false;
    self->file.densMin = self->file.greyMinimum = self->statistics->stats.minimum;
    self->file.densMax = self->file.greyMaximum = self->statistics->stats.maximum;
    if (self->ready) self->loadImages(self->firstShown, self);
}

void KorvexGallery::tileLimitAlert(void* data) {
    auto* self = static_cast<KorvexGallery*>(data);
    const std::string text = std::move(self->tileLimitText);
    self->tileLimitText.clear();
    if (!text.empty()) dialogs().alert(text);   // touches nothing of the gallery after
}

void KorvexGallery::mButtonThread(void* data) {
    auto* self = static_cast<KorvexGallery*>(data);
    if (self->statisticsBusy) {
        dialogs().alert("Calculation of global file statistics in progress - please wait");
        return;
    }
    const int index = selectedContrast(self->contrastMenu);
    if (index < 0) return;
    // From here on a pass still reading the volume's limits may finish, but it no longer changes
    // the contrast.
    self->volumeLimitsPending = false;
    KorvexValueInput* lower = self->minimumInput;
    KorvexValueInput* upper = self->maximumInput;
    if (index <= 2) {
        lower->deactivate();
        upper->deactivate();
        lower->precision(5);
        upper->precision(5);
        self->showLimits(-1, 1);
        // Both limits at 0 stand for no limits chosen: the interactive branch below tests for this
        // very pair. The -1 and 1 in the fields are replaced by the first image's own limits when
        // the page is loaded.
        self->file.greyMinimum = self->file.greyMaximum = 0;
        self->sigmaContrast = index != 0;
        self->sigmaFactor = index == 0 ? 0.0 : (index == 1 ? 3.0 : 4.0);
    } else if (index <= 5) {
        // A page laid while the passes run, after a resize for instance, is drawn with the limits
        // given to the constructor.
        self->file.greyMinimum = self->constructorMinimum;
        self->file.greyMaximum = self->constructorMaximum;
        if (self->statistics == nullptr) {
            // Raised before the passes start, because they let events through: a second choice
            // made meanwhile meets the message above and does not start another pass over the same
            // file.
            self->statisticsBusy = true;
            const std::shared_ptr<bool> alive = self->alive;
            auto* computed = new ReadStats(self->header, self->statisticsVolume, self->warnOnLargeFile);
            if (!*alive) {  // the gallery went away during the passes
                delete computed;
                return;
            }
            if (!sameRecord(computed->header.get(), self->header.get())) {
                // Read anew meanwhile, the pair is no longer the one the passes read (another run
                // rewrote it): their result is not this file's, and the passes start again.
                delete computed;
                self->statisticsBusy = false;
                mButton_cb(self->contrastMenu, self);
                return;
            }
            // A contrast picked during the passes was refused ("please wait"): the menu shows the
            // one they were read for.
            if (selectedContrast(self->contrastMenu) != index) selectItem(self->contrastMenu, index);
            self->statistics = computed;
            if (computed->done && computed->stats.nonFinite > 0)
                dialogs().popup(nonFiniteMessage(computed->stats.nonFinite), 4.0);
        }
        // An unfinished pass leaves no numbers to show. The result is deleted, so that the next
        // global choice reads the file again, and the menu goes back to Local Min/Max.
        if (!self->statistics->done) {
            delete self->statistics;
            self->statistics = nullptr;
            self->statisticsBusy = false;
            selectItem(self->contrastMenu, kLocalMinMax);
            mButton_cb(self->contrastMenu, self);
            return;
        }
        const imStats& s = self->statistics->stats;
        // Choice 3 takes the extremes as they are, 4 and 5 the limits at three and four sigma. A
        // single pass serves all three, so changing between them later is quick.
        double lo = s.minimum, hi = s.maximum;
        if (index == 4) {
            lo = s.lower3Sigma;
            hi = s.upper3Sigma;
        } else if (index == 5) {
            lo = s.lower4Sigma;
            hi = s.upper4Sigma;
        }
        self->file.densMin = self->file.greyMinimum = lo;
        self->file.densMax = self->file.greyMaximum = hi;
        self->statisticsBusy = false;
        lower->deactivate();
        upper->deactivate();
        self->showLimits(lo, hi);
        self->sigmaContrast = index != 3;
        self->sigmaFactor = index == 3 ? 0.0 : (index == 4 ? 3.0 : 4.0);
    } else {
        self->sigmaContrast = false;
        // Opened before the callback at the end of this branch, which does nothing while a field
        // is shut.
        lower->activate();
        upper->activate();
        lower->precision(5);
        upper->precision(5);
        // The interactive contrast starts from the limits in use, so the picture does not jump.
        // After a local contrast there are none, and the fields keep the first image's limits they
        // already show.
        if (!(self->file.greyMinimum == 0 && self->file.greyMaximum == 0)) {
            self->showLimits(self->file.greyMinimum, self->file.greyMaximum);
        }
        // Equal limits leave no range to spread the greys over, and mButtonCtrl_cb() would refuse
        // them: 7 and 7 become 6 and 8.
        if (lower->value() == upper->value()) {
            const double v = lower->value();
            self->showLimits(v - 1, v + 1);
        }
        lower->do_callback(lower, static_cast<void*>(self));
    }
    // Linked galleries follow this one's location and zoom, not its contrast: each keeps the
    // grey limits chosen for its own images (eigenimages beside particles, say).
    self->loadImages(static_cast<int>(self->locationCounter->value()), self);
    if (iWindow != nullptr) iWindow->redraw();
}

void KorvexGallery::mButtonCtrl_cb(Fl_Widget*, void* data) {
    auto* self = static_cast<KorvexGallery*>(data);
    if (!self->minimumInput->active() || !self->maximumInput->active()) return;
    // Written as a negated comparison so that equal limits, reversed ones and a NaN in either
    // field are all turned away, with the page left as it is.
    if (!(self->maximumInput->value() > self->minimumInput->value())) return;
    self->file.greyMinimum = self->minimumInput->value();
    self->file.greyMaximum = self->maximumInput->value();
    self->loadImages(static_cast<int>(self->locationCounter->value()), self);
}

void KorvexGallery::mButtonCtrl2_cb(Fl_Widget* field, void* data) {
    auto* self = static_cast<KorvexGallery*>(data);
    if (!self->minimumInput->active() || !self->maximumInput->active()) return;
    KorvexValueInput* lower = self->minimumInput;
    KorvexValueInput* upper = self->maximumInput;
    // The field that was changed gives way, not the other: a minimum of 5 against a maximum of 2
    // becomes 1.999 with the step of 0.001. The page is not reloaded in that case.
    if (field == lower && !(lower->value() < upper->value())) {
        lower->value(upper->value() - lower->step());
        return;
    }
    if (field == upper && !(upper->value() > lower->value())) {
        upper->value(lower->value() + upper->step());
        return;
    }
    mButtonCtrl_cb(field, data);
}

void KorvexGallery::inverse_cb(Fl_Widget*, void* data) {
    auto* self = static_cast<KorvexGallery*>(data);
    const bool on = menuItem(self->contrastMenu, kInverse)->value() != 0;
    self->inverseGreyValues = on;
    self->loadImages(self->firstShown, self);
    for (KorvexGallery* other : self->linkedGalleries) {
        // The entry and the flag of a linked gallery are set directly, without running its
        // callback, so two galleries linked to each other do not call back and forth. No sync flag
        // is asked here, unlike for location and zoom.
        Fl_Menu_Item* item = menuItem(other->contrastMenu, kInverse);
        if (on) {
            item->set();
        } else {
            item->clear();
        }
        other->inverseGreyValues = on;
        other->loadImages(other->firstShown, other);
    }
}

// The link runs one way, from this gallery to the other; for both to follow each other the call is
// needed on each. The other gallery takes over this one's zoom if syncZoom is set.
void KorvexGallery::syncControls(KorvexGallery* other) {
    linkedGalleries.push_back(other);
    if (valid) {
        zoomSlider->value(ready ? zoomSlider->value() : 1.0);
        slider_cb(zoomSlider, this);
    }
    menuItem(contrastMenu, kInteractive)->deactivate();
}

// Turning marking off hides the ticks on the page but leaves markedLocations as it is, so the
// chosen locations are not lost.
void KorvexGallery::mark(bool on) {
    // The records stay with their tiles (the tiles' callbacks hold them) until the next loading.
    if (markingEnabled && !on) {
        for (data* d : tiles) d->tickBox->hide();
    }
    markingEnabled = on;
}

// The pointer must really be a KorvexGallery: the cast from void checks nothing.
bool KorvexGalleryInverseGreyValues(void* gallery) { return static_cast<KorvexGallery*>(gallery)->inverseGreyValues; }

bool KorvexGalleryUseGreyValuesFromHeader(void* gallery) {
    return static_cast<KorvexGallery*>(gallery)->greyValuesFromHeader;
}

// ---- tiles ----

void KorvexGallery::gallery_mark_cb(Fl_Widget*, void* data) {
    auto* record = static_cast<KorvexGallery::data*>(data);
    KorvexGallery* g = record->gallery;
    if (!g->markingEnabled) {
        const char* message = g->clickMessageBox->label();
        if (message != nullptr && message[0] != '\0') dialogs().alert(message);
        return;
    }
    // The list of locations is the lasting record of the marks; the tick only mirrors it, and
    // loadImages() sets the ticks of a new page from it.
    if (toggleMark(g->markedLocations, record->location)) {
        record->tickBox->show();
    } else {
        record->tickBox->hide();
    }
    g->redraw();
}

void KorvexGallery::gallery_zoom_cb(Fl_Widget*, void* data) {
    auto* record = static_cast<KorvexGallery::data*>(data);
    if (!record->gallery->zoomWindowEnabled) return;
    // Not kept by the gallery: its Close button hides the window and hands it over for deletion.
    auto* window = new KorvexGalleryZoom(400, 400, *record);
    window->show();
}

KorvexGalleryPatch::KorvexGalleryPatch(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {
    imageX = x;
    imageY = y;
    imageWidth = w;
    imageHeight = h;
    Fl_Group* current = Fl_Group::current();
    // The three helper boxes stay out of every group: they are neither drawn nor sent events and
    // just carry a callback or user data for the tile. With no parent to delete them, the
    // destructor does it.
    Fl_Group::current(nullptr);
    markButton = new Fl_Box(x, y, w, h);
    zoomButton = new Fl_Box(x, y, w, h);
    dragLink = new Fl_Box(x, y, 0, 0);
    Fl_Group::current(current);
    lastGalleryPatchWidget = nullptr;
}

KorvexGalleryPatch::~KorvexGalleryPatch() {
    // A press may still be waiting for its 0.25 seconds; its timer would otherwise call
    // wait_click() with a tile that is gone.
    if (pending_ != nullptr) {
        Fl::remove_timeout(wait_click, pending_);
        delete pending_;
    }
    if (lastGalleryPatchWidget == this) lastGalleryPatchWidget = nullptr;
    delete markButton;
    delete zoomButton;
    delete dragLink;
    // The box lets go of the picture before it is deleted, so that at no moment does it point to a
    // freed image.
    image(nullptr);
    delete picture;
}

void KorvexGalleryPatch::redrawTiles() {
    if (gallery == nullptr) return;
    // The circle or rectangle lives in counters that all tiles share, so a change made on one tile
    // has to be drawn on every tile of the page.
    for (KorvexGallery::data* d : gallery->tiles) d->patch->redraw();
}

void KorvexGalleryPatch::circleTo(int px, int py) {
    // The pointer is counted 1 pixel further on: from a centre at 50, 50 a pointer at 52, 53 gives
    // 3 and 4, and so a radius of 5. wait_click() passes the press less 1 to start at radius 0.
    const double dx = px + 1 - centreX, dy = py + 1 - centreY;
    radius = static_cast<int>(static_cast<float>(std::sqrt(dx * dx + dy * dy)));
    radius = std::min(radius, imageWidth / 2);
    if (circleX != nullptr) circleX->value((centreX - imageX) / scale);
    if (circleY != nullptr) circleY->value((centreY - imageY) / scale);
    if (circleRadius != nullptr) {
        // The reverse of what draw() does: 25 screen pixels in a tile of 100 at scale 1 are stored
        // as 0.5 when the radius is relative, else as 25.
        circleRadius->value(relativeRadius ? radius * 2.0 / std::min(h(), w()) / scale : radius / scale);
    }
    redrawTiles();
}

void KorvexGalleryPatch::rectangleTo(int px, int py) {
    // A pointer beyond the tile is pulled back to its edge, so the corners stay inside the image.
    const int cx = std::clamp(px, imageX, imageX + imageWidth);
    const int cy = std::clamp(py, imageY, imageY + imageHeight);
    if (rectangleCentred != nullptr && rectangleCentred->value() == 1) {
        // A centred rectangle mirrors the pointer about the middle: in a tile 100 wide at scale 1,
        // a pointer 30 in gives 30 and 70. The same comes out for a pointer at 70, since the
        // smaller value goes to the first corner.
        const int hh = static_cast<int>(std::clamp(cx - imageX, 1, imageWidth) / scale);
        const int f = static_cast<int>(std::clamp(imageX + imageWidth - cx, 1, imageWidth) / scale);
        const int l = static_cast<int>(std::clamp(cy - imageY, 1, imageHeight) / scale);
        const int c = static_cast<int>(std::clamp(imageY + imageHeight - cy, 1, imageHeight) / scale);
        if (rectangleX1 != nullptr) rectangleX1->value(std::min(hh, f));
        if (rectangleX2 != nullptr) rectangleX2->value(std::max(hh, f));
        if (rectangleY1 != nullptr) rectangleY1->value(std::min(l, c));
        if (rectangleY2 != nullptr) rectangleY2->value(std::max(l, c));
        // Both edge pixels belong to the rectangle, hence the 1: from 30 to 70 is a width of 41.
        if (rectangleWidth != nullptr) rectangleWidth->value(std::abs(f - hh) + 1);
        if (rectangleHeight != nullptr) rectangleHeight->value(std::abs(c - l) + 1);
    } else {
        // The corner set at the press stays fixed and the pointer moves the other one. They may
        // lie either way round: an anchor of 10 and an end of 4 give corners 4 and 10 and a width
        // of 7.
        endX = static_cast<int>((cx - imageX) / scale);
        endY = static_cast<int>((cy - imageY) / scale);
        if (rectangleX1 != nullptr) rectangleX1->value(std::min(anchorX, endX));
        if (rectangleX2 != nullptr) rectangleX2->value(std::max(anchorX, endX));
        if (rectangleY1 != nullptr) rectangleY1->value(std::min(anchorY, endY));
        if (rectangleY2 != nullptr) rectangleY2->value(std::max(anchorY, endY));
        if (rectangleWidth != nullptr) rectangleWidth->value(std::abs(endX - anchorX) + 1);
        if (rectangleHeight != nullptr) rectangleHeight->value(std::abs(endY - anchorY) + 1);
    }
    redrawTiles();
}

int KorvexGalleryPatch::handle(int event) {
    const bool inside = Fl::event_inside(this) != 0;
    switch (event) {
    case FL_PUSH: {
        pressX = Fl::event_x();
        pressY = Fl::event_y();
        // FLTK counts repeated presses from 0, so anything else here is at least the second press
        // of a series.
        if (Fl::event_clicks() != 0) {
            // A second press cancels every pending resolution: a double click.
            Fl::remove_timeout(wait_click);
            // Without its argument remove_timeout() drops the timers of all tiles, so the records
            // they carried are freed here, as no callback will do it. A tile in another gallery
            // keeps its record until its next press or its end.
            if (gallery != nullptr) {
                for (KorvexGallery::data* d : gallery->tiles) {
                    if (d->patch->pending_ != nullptr) {
                        delete d->patch->pending_;
                        d->patch->pending_ = nullptr;
                    }
                }
            }
        }
        if (pending_ != nullptr) {
            Fl::remove_timeout(wait_click, pending_);
            delete pending_;
        }
        // The count is stored now, because by the time the timer fires FLTK's own value may speak
        // of a later press. One record belongs to one tile and is freed by whichever comes first:
        // the timer, a new press or the destructor.
        pending_ = new Pending{this, Fl::event_clicks()};
        Fl::add_timeout(0.25, wait_click, pending_);
        // Accepting the press makes FLTK send the drags and the release to this tile.
        return 1;
    }
    case FL_DRAG:
    case FL_MOVE:
        if (inside && Fl::event_buttons() != 0) {
            if (mode == 1) {
                circleTo(Fl::event_x(), Fl::event_y());
            } else if (mode == 2) {
                rectangleTo(Fl::event_x(), Fl::event_y());
            }
            if (linkedToTarget) {
                currentX = Fl::event_x();
                currentY = Fl::event_y();
                redraw();
            }
        }
        break;
    case FL_RELEASE:
        if (linkedToTarget) {
            currentX = Fl::event_x();
            currentY = Fl::event_y();
            // A press and release on the same spot is a click and is not reported as a line.
            if (currentX != pressX || currentY != pressY) {
                korvexFileDisplayReturnValues[0] = location;
                // From screen to image pixels: a press 40 pixels into the tile at a scale of 0.5
                // is reported as 80.
                korvexFileDisplayReturnValues[1] = static_cast<std::int32_t>((pressX - x()) / scale);
                korvexFileDisplayReturnValues[2] = static_cast<std::int32_t>((pressY - y()) / scale);
                korvexFileDisplayReturnValues[3] = static_cast<std::int32_t>((currentX - x()) / scale);
                korvexFileDisplayReturnValues[4] = static_cast<std::int32_t>((currentY - y()) / scale);
                auto* target = static_cast<Fl_Widget*>(dragLink->user_data());
                if (target != nullptr) target->do_callback(target, target->user_data());
                lastGalleryPatchWidget = this;
            }
            redraw();
        }
        break;
    default:
        break;
    }
    return Fl_Box::handle(event);
}

void KorvexGalleryPatch::wait_click(void* data) {
    auto* pending = static_cast<Pending*>(data);
    KorvexGalleryPatch* self = pending->tile;
    const int clicks = pending->clicks;
    // Cleared before any callback runs, so that neither a new press nor the destructor frees the
    // same record again.
    self->pending_ = nullptr;
    delete pending;
    // A count of 1 is the double press and opens the zoom window; 0 goes on below as a single one,
    // and higher counts do nothing.
    if (clicks == 1) {
        self->zoomButton->do_callback(self->zoomButton, self->zoomButton->user_data());
        return;
    }
    if (clicks != 0) return;
    // The mark callback may reload nothing, but keep the tile's state before it runs.
    const bool held = Fl::event_buttons() != 0;
    const int px = Fl::event_x(), py = Fl::event_y();
    const bool inside = Fl::event_inside(self) != 0;
    self->markButton->do_callback(self->markButton, self->markButton->user_data());
    // A button already let go means a plain click, which marks and no more. One still held after
    // the 0.25 seconds begins a circle, a rectangle or a line.
    if (!held) return;
    if (self->mode == 1 && inside) {
        if (self->circleCentred != nullptr && self->circleCentred->value() == 1) {
            // The middle in the same counting from 1 that circleTo() applies to the pointer: in a
            // tile 100 wide it lies 51 from the left edge.
            self->centreX = self->imageX + self->imageWidth / 2 + 1;
            self->centreY = self->imageY + self->imageHeight / 2 + 1;
            self->circleTo(px, py);
        } else {
            self->centreX = self->pressX;
            self->centreY = self->pressY;
            self->radius = 0;
            self->circleTo(self->pressX - 1, self->pressY - 1);
        }
    } else if (self->mode == 2) {
        if (self->rectangleCentred != nullptr && self->rectangleCentred->value() == 1) {
            if (self->rectangleX1 != nullptr) self->rectangleX1->value((self->imageWidth / 2 + 1) / self->scale);
            if (self->rectangleY1 != nullptr) self->rectangleY1->value((self->imageHeight / 2 + 1) / self->scale);
            if (self->rectangleX2 != nullptr) self->rectangleX2->value((self->pressX - self->imageX) / self->scale);
            if (self->rectangleY2 != nullptr) self->rectangleY2->value((self->pressY - self->imageY) / self->scale);
        } else {
            // Starts as a single pixel at the press, with a width and height of 1; rectangleTo()
            // moves the end as the pointer goes on.
            self->anchorX = self->endX = static_cast<int>((self->pressX - self->imageX) / self->scale);
            self->anchorY = self->endY = static_cast<int>((self->pressY - self->imageY) / self->scale);
            if (self->rectangleWidth != nullptr) self->rectangleWidth->value(1);
            if (self->rectangleHeight != nullptr) self->rectangleHeight->value(1);
            if (self->rectangleX1 != nullptr) self->rectangleX1->value(self->anchorX);
            if (self->rectangleY1 != nullptr) self->rectangleY1->value(self->anchorY);
            if (self->rectangleX2 != nullptr) self->rectangleX2->value(self->endX);
            if (self->rectangleY2 != nullptr) self->rectangleY2->value(self->endY);
        }
        self->redrawTiles();
    } else if (self->linkedToTarget) {
        auto* last = static_cast<KorvexGalleryPatch*>(lastGalleryPatchWidget);
        if (last != nullptr && last != self) {
            // A press of 0, 0 tells draw() that a tile has no line, so the line on the tile used
            // before disappears when a new one is begun here.
            last->pressX = last->pressY = 0;
            last->redraw();
        }
    }
}

void KorvexGalleryPatch::draw() {
    Fl_Box::draw();
    const Fl_Color previous = fl_color();
    fl_push_clip(imageX, imageY, imageWidth, imageHeight);
    fl_color(FL_RED);
    // The shape is taken from the counters and not from the tile's own fields, so all tiles show
    // the same one, and values typed into the counters show at the next drawing.
    if (mode == 1 && circleX != nullptr && circleY != nullptr && circleRadius != nullptr) {
        const double cx = imageX + circleX->value() * scale;
        const double cy = imageY + circleY->value() * scale;
        // A relative radius of 0.5 in a tile of 100 at scale 1 is drawn as 25 pixels.
        const double r = relativeRadius ? scale * 0.5 * circleRadius->value() * std::min(h(), w())
                                        : scale * circleRadius->value();
        fl_begin_line();
        fl_arc(cx, cy, r, 0, 360);
        fl_end_line();
    } else if (mode == 2 && rectangleX1 != nullptr && rectangleX2 != nullptr && rectangleY1 != nullptr &&
               rectangleY2 != nullptr) {
        const int x1 = static_cast<int>(rectangleX1->value()), x2 = static_cast<int>(rectangleX2->value());
        const int y1 = static_cast<int>(rectangleY1->value()), y2 = static_cast<int>(rectangleY2->value());
        // Scaled back to the screen: corners 4 and 10 at a scale of 2 start 8 pixels in and are 12
        // wide.
        fl_rect(imageX + static_cast<int>(std::min(x1, x2) * scale), imageY + static_cast<int>(std::min(y1, y2) * scale),
                static_cast<int>((std::max(x1, x2) - std::min(x1, x2)) * scale),
                static_cast<int>((std::max(y1, y2) - std::min(y1, y2)) * scale));
    }
    if (linkedToTarget && (pressX != 0 || pressY != 0)) fl_line(pressX, pressY, currentX, currentY);
    fl_pop_clip();
    // The drawing colour is shared by all widgets, so the red is not left behind for what is drawn
    // next.
    fl_color(previous);
}

// ---- the zoom window ----

KorvexGalleryZoom::KorvexGalleryZoom(int w, int h, const KorvexGallery::data& tile)
    : Fl_Double_Window(w, h), record(tile) {
    ++korvexGalleryZoomWindowsOpened;
    inverse = KorvexGalleryInverseGreyValues(tile.gallery);
    fromHeader = KorvexGalleryUseGreyValuesFromHeader(tile.gallery);
    set_modal();
    int sx = 0, sy = 0, sw = 0, sh = 0;
    Fl::screen_work_area(sx, sy, sw, sh, Fl::event_x_root(), Fl::event_y_root());
    // Wide enough for the image, but at least 400 and at most 95 percent of the screen the pointer
    // is on: an image of 100 gets 400, one of 3000 on a screen of 2000 about 1900 with scroll
    // bars. The height adds 30 for the bottom row.
    const int width = std::min(static_cast<int>(0.95 * sw), std::max(record.file.width, 400));
    const int height = std::min(static_cast<int>(0.95 * sh), std::max(record.file.height + 30, 400));
    size(width, height);
    // Equal smallest and largest sizes keep the window from being resized.
    size_range(width, height, width, height);
    auto* scroll = new Fl_Scroll(5, 5, width - 10, height - 40);
    scroll->box(FL_THIN_UP_FRAME);
    scroll->tooltip("The zoomed KORVEX image is shown here.");
    imageBox = new Fl_Box(5, 5, record.file.width, record.file.height);
    scroll->end();
    // Shows the middle of the image. For one smaller than the view the position is negative, which
    // centres it: 100 in a view of 390 gives -145, that is 145 pixels free on the left.
    scroll->scroll_to((record.file.width - scroll->w()) / 2, (record.file.height - scroll->h()) / 2);
    auto* bottom = new Fl_Group(0, height - 30, width, 30);
    locationCounter = new Fl_Counter(5, height - 30, 150, 25, "Location");
    locationCounter->align(FL_ALIGN_RIGHT);
    locationCounter->tooltip("Select an KORVEX image location.");
    const CounterSetup c = zoomCounter(record.location, record.imageCount, record.locationOffset, record.firstLocation,
                                       record.lastLocation);
    locationCounter->bounds(c.minimum, c.maximum);
    locationCounter->value(c.value);
    locationCounter->step(1);
    locationCounter->lstep(c.largeStep);
    locationCounter->callback(counter_cb, this);
    auto* close = new Fl_Button(width - 55, height - 30, 50, 25, "Close");
    close->tooltip("Close this window showing the zoomed image.");
    close->callback(close_cb, this);
    bottom->end();
    end();
    // Called once by hand, as setting the counter's value does not run its callback and the window
    // would open empty.
    counter_cb2();
}

KorvexGalleryZoom::~KorvexGalleryZoom() {
    imageBox->image(nullptr);
    delete picture;
}

void KorvexGalleryZoom::counter_cb(Fl_Widget*, void* window) { static_cast<KorvexGalleryZoom*>(window)->counter_cb2(); }

void KorvexGalleryZoom::counter_cb2() {
    const int shown = static_cast<int>(locationCounter->value());
    Fl_Image* image = get_image(record.file, shown - record.locationOffset, record.file.greyMinimum,
                                record.file.greyMaximum, 1, inverse, fromHeader, record.sigmaContrast, record.sigmaFactor);
    // An image that cannot be read leaves the former picture and title in place, though the
    // counter already shows the new number.
    if (image == nullptr) return;
    // The new picture is put in before the old one is deleted, so the box never holds a freed
    // image.
    imageBox->image(image);
    delete picture;
    picture = image;
    windowTitle = record.title.empty() ? std::string() : record.title;
    windowTitle += " loc # " + std::to_string(shown);
    // label() keeps the pointer and not the text, so the title has to live in a member for as long
    // as the window does, and is set anew whenever the string changes.
    label(windowTitle.c_str());
    redraw();
}

void KorvexGalleryZoom::close_cb(Fl_Widget*, void* window) {
    auto* w = static_cast<KorvexGalleryZoom*>(window);
    w->hide();
    // The Close button is inside this window and still in its callback; delete_widget() puts the
    // deletion off until the event loop has control again.
    Fl::delete_widget(w);
}
