/*
 * Shows one image of a file at a time in a scrollable view, with a bar for contrast, location and
 * zoom. A change of location or contrast is queued as a zero-delay timeout; counter_cb2 then reads
 * the image with the current grey limits, and zoomStep scales, centres and shows it in the picking
 * view. The picking view turns pointer positions into data pixels for picking, measuring and the
 * full-resolution window. Linked displays receive location, zoom and contrast only where theirs
 * differ, which ends the exchange. Timeouts hold bare pointers, so the destructors have to cancel
 * them.
 */
#include "viewers/display.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Image.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Valuator.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/fixed_group.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/offscreen_draw.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "viewers/contrast_menu.h"
#include "viewers/location_counter.h"
#include "shell/file_checks.h"
#include "viewers/foreign_pictures.h"
#include "viewers/gallery_layout.h"
#include "viewers/image_data.h"
#include "viewers/image_stats.h"

namespace {

using namespace contrast_menu;

// The limit fields' step (their precision of 5 digits would make the toolkit's step 0.00001).
constexpr double kLimitStep = 0.001;

// Leaves the drawing font changed, so code that measures or draws afterwards has to set its own.
// The zero width handed to fl_measure means that the text is not wrapped.
int textWidth(const char* text, int size) {
    fl_font(FL_HELVETICA, size);
    int tw = 0, th = 0;
    fl_measure(text, tw, th, 0);
    return tw;
}

// Whether a measuring value field has the focus.
KorvexValueInput* measuringField() {
    KorvexValueInput* f = theActiveKorvexValueInputWidget;
    return f != nullptr && f->measuring() ? f : nullptr;
}

}  // namespace

// ---- tip window ----

KorvexDisplayTipWin::KorvexDisplayTipWin() : Fl_Menu_Window(1, 1) {
    // An override window is left alone by the window manager, so the tip appears without a frame
    // at the place it is given. end() closes the group that the window's constructor opened;
    // without it the next widgets built would land in the tip.
    set_override();
    clear_border();
    end();
    hide();
}

KorvexDisplayTipWin::~KorvexDisplayTipWin() = default;

void KorvexDisplayTipWin::draw() {
    draw_box(FL_BORDER_BOX, 0, 0, w(), h(), static_cast<Fl_Color>(175));
    fl_color(static_cast<Fl_Color>(56));
    fl_font(labelfont(), labelsize());
    fl_draw(tipText, 3, 3, w() - 6, h() - 6, static_cast<Fl_Align>(FL_ALIGN_LEFT | FL_ALIGN_WRAP));
}

// Longer text is cut to the buffer. The window is 8 pixels wider than the text while draw() takes
// a margin of 3 on each side, so a text of 80 pixels gets 82 and does not wrap. The font has to be
// the one draw() uses, or the measured width would not match.
void KorvexDisplayTipWin::setText(const std::string& line) {
    std::snprintf(tipText, sizeof tipText, "%s", line.c_str());
    fl_font(labelfont(), labelsize());
    int tw = 0, th = 0;
    fl_measure(tipText, tw, th, 0);
    size(tw + 8, th);
    redraw();
}

// ---- markers and rings ----

void Border_Box::draw() {
    // The three marks are independent of each other. The cross covers the middle third: in a box
    // 30 pixels wide its arm runs from 10 to 20. The radius is in screen pixels and does not
    // follow the box, so a zoom changes the outline and the cross but not the circle.
    Fl_Box::draw();
    const int X = x(), Y = y(), W = w(), H = h();
    fl_color(static_cast<Fl_Color>(colour));
    if (square) fl_rect(X, Y, W, H);
    if (cross) {
        fl_line(X + W / 2, Y + H / 3, X + W / 2, Y + 2 * H / 3);
        fl_line(X + W / 3, Y + H / 2, X + 2 * W / 3, Y + H / 2);
    }
    if (radius > 0) {
        const int r = static_cast<int>(radius);
        fl_arc(X + W / 2 - r, Y + H / 2 - r, 2 * r, 2 * r, 0.0, 360.0);
    }
}

// The radius follows the widget's width: 400 pixels and a fraction of 0.5 give 100. zoomStep
// resizes the scroll content with the picture, so a ring laid into it scales along. The colour is
// put back because Scroll_Box::draw calls this in the middle of its own drawing.
void Center_Ring::draw() {
    Fl_Box::draw();
    const Fl_Color previous = fl_color();
    fl_color(static_cast<Fl_Color>(colour));
    const int r = roundHalfAway(w() * fraction * 0.5);
    fl_arc(x() + w() / 2 - r, y() + h() / 2 - r, 2 * r, 2 * r, 0.0, 360.0);
    fl_color(previous);
}

// Fl_Box leaves a press unclaimed, so it goes on to the picking view that lies under the rings.
int Center_Ring::handle(int event) {
    if (event == FL_PUSH) redraw();
    return Fl_Box::handle(event);
}

// ---- the full-resolution window ----

namespace {

// A separate window for one image, opened by handleClicks and deleted through cleanExit_cb. It has
// its own copies of the file description and the name, so it does not depend on the display that
// opened it. The picture belongs to the window; imageBox only points at it.
class KorvexFullResolution : public Fl_Double_Window {
public:
    KorvexFullResolution(int w, int h) : Fl_Double_Window(w, h) {}
    ~KorvexFullResolution() override { delete picture; }
    Fl_Scroll* scroll = nullptr;
    Fl_Box* imageBox = nullptr;
    Fl_Counter* counter = nullptr;
    imFile file;
    std::string fileName;
    int frames = 1;
    Fl_Image* picture = nullptr;   // owned

    void setTitle(int location) {
        std::string t = fileName.substr(0, fileName.find('.'));
        t += " loc # " + std::to_string(location);
        copy_label(t.c_str());
    }
    static void counter_cb(Fl_Widget*, void* window) {
        auto* self = static_cast<KorvexFullResolution*>(window);
        const int v = static_cast<int>(self->counter->value());
        // The counter counts movies while the file counts single frames: with 4 frames per movie,
        // location 3 begins at image 4 * 2 + 1 = 9.
        const int L = self->frames < 2 ? v : self->frames * (v - 1) + 1;
        Fl_Image* img = get_image(self->file, L, 0, 0, self->frames, false, false, false, 4.0);
        // After a failed read the window keeps its picture and title. The old picture is deleted
        // only once its replacement exists, and the box gets the new one before anything is drawn.
        if (img == nullptr) return;
        delete self->picture;
        self->picture = img;
        self->imageBox->image(img);
        self->setTitle(v);
        self->redraw();
    }
    // The deletion is put off to the event loop because the Close button running this callback is
    // itself a child of the window.
    static void cleanExit_cb(Fl_Widget*, void* window) { Fl::delete_widget(static_cast<Fl_Widget*>(window)); }
    static void popup_cb(void* window) {
        Fl::remove_timeout(popup_cb);
        static_cast<Fl_Window*>(window)->show();
    }
};

}  // namespace

int korvexFullResolutionWindowsOpened = 0;

// ---- the picking view ----

Scroll_Box::Scroll_Box(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {
    box(FL_NO_BOX);
    Fl_Group* current = Fl_Group::current();
    // With no current group the tip stays a top-level window. Otherwise it would become a child of
    // the group being built, which would delete it as well as the destructor below.
    Fl_Group::current(nullptr);
    tipWindow = new KorvexDisplayTipWin();
    Fl_Group::current(current);
    data = new PickingRecord();
}

Scroll_Box::~Scroll_Box() {
    // The timeout carries the pending record, and the record points back to this view. Both have
    // to go here, or wait_click would run on a deleted view.
    if (pending_ != nullptr) {
        Fl::remove_timeout(wait_click, pending_);
        delete pending_;
    }
    cancelFieldCheck(delayedAction, this);
    delete tipWindow;
    delete data;
    image(nullptr);
    delete shown_;
}

// The view keeps a scaled copy of its own, so the display may delete or replace the image it
// passed in. A null picture, or a size that pictureSizeFits refuses, leaves the view with nothing
// to draw.
void Scroll_Box::showPicture(Fl_Image* picture, int w, int h) {
    Fl_Image* copy = picture != nullptr && pictureSizeFits(w, h) ? picture->copy(w, h) : nullptr;
    delete shown_;
    shown_ = copy;
    redraw();
}

// Only the part of the picture inside the clip region (the scroll's window on it) goes to the
// server. Handed to the box as its image, a picture of 4096 x 4096 would be sent whole into a
// server-side copy at every new image, and linked displays would wait on each other's transfers.
void Scroll_Box::drawPicture() {
    if (shown_ == nullptr || shown_->w() < 1 || shown_->h() < 1 || shown_->count() < 1 || shown_->data() == nullptr ||
        shown_->data()[0] == nullptr)
        return;
    int cx = 0, cy = 0, cw = 0, ch = 0;
    // The visible rectangle is limited once more to the picture's own edges, so that the offsets
    // computed from it stay within the picture's data. An empty rest means that the picture is
    // scrolled out of sight.
    fl_clip_box(x(), y(), shown_->w(), shown_->h(), cx, cy, cw, ch);
    cx = std::max(cx, x());
    cy = std::max(cy, y());
    cw = std::min(cw, x() + shown_->w() - cx);
    ch = std::min(ch, y() + shown_->h() - cy);
    if (cw < 1 || ch < 1) return;
    const int d = shown_->d();
    // A line size of 0 means that the rows follow each other without padding: 300 pixels of 3
    // bytes make rows of 900 bytes.
    const int ld = shown_->ld() != 0 ? shown_->ld() : shown_->w() * d;
    const auto* base = reinterpret_cast<const uchar*>(shown_->data()[0]);
    // The start address skips what is hidden above and to the left. With the picture's left edge
    // at 10 and the visible part beginning at 60, a picture of 3 bytes per pixel is entered 150
    // bytes into the row. The full row length is still passed, so each further row begins at the
    // same column.
    fl_draw_image(base + static_cast<std::ptrdiff_t>(cy - y()) * ld + static_cast<std::ptrdiff_t>(cx - x()) * d, cx,
                  cy, cw, ch, d, ld);
}

DataPixel Scroll_Box::pointerPixel() const {
    return dataPixelAt(Fl::event_x() - x(), Fl::event_y() - y(), zoom, data->file);
}

void Scroll_Box::showPixelTip() {
    const DataPixel at = pointerPixel();
    double value = 0;
    readPixelValue(data->file, displayFileLocation(data->location, 0, data->framesPerMovie), at, value);
    tipWindow->setText(pixelTipText(at, value));
    // The tip is a window of its own and is therefore placed in screen coordinates, 20 pixels to
    // the right so that it does not lie under the pointer.
    tipWindow->position(Fl::event_x_root() + 20, Fl::event_y_root());
    tipWindow->show();
    redraw();
}

int Scroll_Box::handle(int event) {
    // Shared by all views. It is set only by a press that begins a measurement, so moving the
    // pointer after a pick or a plain click measures nothing.
    static bool buttonDown = false;
    if (buttonDown && (event == FL_DRAG || event == FL_MOVE)) {
        if (measureTarget != nullptr) {
            showPixelTip();
        } else if (KorvexValueInput* field = measuringField(); field != nullptr && ringMode) {
            const double dx = Fl::event_x() - x() - pressX;
            const double dy = Fl::event_y() - y() - pressY;
            // Moving 30 pixels right and 40 down from the press gives a ring of radius 50 on the
            // screen. The field receives the diameter, and its callback is run by hand because
            // setting a value does not run it.
            ringRadius = std::sqrt(dx * dx + dy * dy);
            // The diameter in data pixels, also at a forced size.
            field->value(2.0 * roundHalfAway(dataLength(ringRadius, zoom, data->file)));
            field->do_callback();
            redraw();
        }
    }
    switch (event) {
    case FL_PUSH:
        pressX = Fl::event_x() - x();
        pressY = Fl::event_y() - y();
        // While picking is enabled it takes the whole press: this returns before measuring and
        // before the click timer, so a double click opens no full-resolution window in this mode.
        if (pickingEnabled) {
            handlePickedParticles();
            redraw();
            return 1;
        }
        if (measuringField() != nullptr || measureTarget != nullptr) {
            // With valueOnPress the value under the pointer is shown at once, and a measure target
            // also starts a line from here. Otherwise a ring of 5 pixels stands at the press until
            // the first movement gives it a size.
            if (valueOnPress) {
                showPixelTip();
                if (measureTarget != nullptr) lineMode = true;
            } else {
                ringRadius = 5;
                if (measuringField() != nullptr) ringMode = true;
            }
            redraw();
            buttonDown = true;
            return 1;
        }
        // Every press replaces the resolution still pending: a repeat makes it a double click,
        // and any other press supersedes it. No timer is left that the destructor does not know.
        if (pending_ != nullptr) {
            Fl::remove_timeout(wait_click, pending_);
            delete pending_;
            pending_ = nullptr;
        }
        // Fl::event_clicks() is 0 for a single press and 1 for the second press of a double click.
        // The record waits 0.25 s, and wait_click acts only on a 1. A third press in time replaces
        // it with a 2, which opens nothing.
        pending_ = new Pending{this, Fl::event_clicks()};
        Fl::add_timeout(0.25, wait_click, pending_);
        Fl_Box::handle(event);
        return 1;
    case FL_RELEASE: {
        buttonDown = false;
        ringMode = false;
        if (lineMode) {
            // The line is closed and the tip hidden before the target's callback runs. The
            // callback finds its result in the global array: the location, then column and row of
            // the start, then column and row of the end, all in data pixels.
            lineMode = false;
            tipWindow->hide();
            const DataPixel from = dataPixelAt(pressX, pressY, zoom, data->file);
            const DataPixel to = pointerPixel();
            korvexFileDisplayReturnValues[0] = data->location;
            korvexFileDisplayReturnValues[1] = from.column;
            korvexFileDisplayReturnValues[2] = from.row;
            korvexFileDisplayReturnValues[3] = to.column;
            korvexFileDisplayReturnValues[4] = to.row;
            if (measureTarget != nullptr) measureTarget->do_callback(measureTarget, measureTarget->user_data());
        }
        redraw();
        return Fl_Box::handle(event) | 1;
    }
    case FL_ENTER:
    case FL_SHOW:
        if (window() != nullptr) window()->cursor(FL_CURSOR_CROSS);
        Fl_Box::handle(event);
        return 1;
    case FL_LEAVE:
        if (window() != nullptr) window()->cursor(FL_CURSOR_DEFAULT);
        Fl_Box::handle(event);
        return 1;
    case FL_HIDE:
        // A view going out of sight, for example with its page, writes its unsaved picks under the
        // location it shows.
        if (pickingEnabled && picksChanged) writePickedParticles(data->location);
        Fl_Box::handle(event);
        return 1;
    default:
        return Fl_Box::handle(event);
    }
}

// The record is read, unlinked and deleted before the window is built. If pending_ still pointed
// at it, the next press or the destructor would delete it a second time.
void Scroll_Box::wait_click(void* p) {
    auto* pending = static_cast<Pending*>(p);
    Scroll_Box* view = pending->view;
    const int clicks = pending->clicks;
    view->pending_ = nullptr;
    delete pending;
    if (clicks == 1) view->handleClicks();
}

// user_data() holds the box-size field; without one a pick has no size and the press is ignored.
// The field's callback is directed to this view, so that a size typed later is checked by
// delayedAction. The pick count widget is active only while there are picks.
void Scroll_Box::handlePickedParticles() {
    auto* field = static_cast<Fl_Valuator*>(user_data());
    if (field == nullptr) return;
    field->callback(KorvexValueInput_cb, this);
    addOrRemovePick(data->picks, pressX, pressY, zoom, static_cast<int>(field->value()), data->file);
    picksChanged = true;
    if (pickCountWidget != nullptr) {
        if (data->picks.x.empty()) {
            pickCountWidget->deactivate();
        } else {
            pickCountWidget->activate();
        }
    }
}

// Loads the picks of a location and marks them as unchanged, so unsaved picks have to be written
// before this is called; counter_cb2 keeps that order. A missing file gives no message, as a
// location without any picks is nothing unusual.
void Scroll_Box::readPickedParticles(int location) {
    auto* field = static_cast<Fl_Valuator*>(user_data());
    if (field == nullptr) return;
    field->callback(KorvexValueInput_cb, this);
    bool any = false;
    picksChanged = false;
    const std::string file = pickFileName(data->pickFileName, data->fileName);
    FileFault fault = FileFault::none;
    if (!readPickFile(file, location, data->picks, any, &fault) && fault != FileFault::missing &&
        picksUnreadableTold != file) {
        // Something stands at the coordinates file's name that is no file of picks to read: said
        // once for this view (the writer refuses to replace what it could not read).
        picksUnreadableTold = file;
        dialogs().alert("ERROR: Picked coordinates cannot be read: " + fileFaultMessage(file, fault));
    }
    if (any && pickCountWidget != nullptr) pickCountWidget->activate();
    redraw();
}

// A failed write leaves picksChanged set, so the next change of location or the next hiding tries
// again. picksWritten is called only after a write that succeeded.
void Scroll_Box::writePickedParticles(int location) {
    if (!picksChanged) return;
    std::string error;
    if (!writePickFile(pickFileName(data->pickFileName, data->fileName), location, data->picks, error)) {
        dialogs().alert("ERROR: Picked coordinates not saved: " + error);
        return;
    }
    picksChanged = false;
    if (picksWritten) picksWritten();
}

// The box size is snapped to an allowed size a moment after the typing; a run or store that comes
// first runs the check at once (runPendingFieldChecks).
void Scroll_Box::KorvexValueInput_cb(Fl_Widget*, void* view) { deferFieldCheck(1.0, delayedAction, view); }

void Scroll_Box::delayedAction(void* v) {
    auto* view = static_cast<Scroll_Box*>(v);
    // The check may also be run ahead of its timer, so the waiting one is cancelled first and does
    // not follow as a second check.
    cancelFieldCheck(delayedAction, view);
    auto* field = static_cast<Fl_Valuator*>(view->user_data());
    if (field == nullptr) return;
    std::string name = "Box size";
    // The warning calls the field by the label of the first widget in its group, provided the
    // group has more than two children and that label is not empty; otherwise "Box size" stands.
    Fl_Group* parent = field->parent();
    if (parent != nullptr && parent->children() > 2 && parent->child(0)->label() != nullptr &&
        parent->child(0)->label()[0] != '\0')
        name = parent->child(0)->label();
    const int a = static_cast<int>(field->value());
    const int snapped = closestBoxSize(a);
    if (snapped != a && Fl::event() != FL_KEYUP) {
        dialogs().popup(boxSizeWarning(a, name), frontEnv().timers.popup);
        field->value(snapped);
        if (auto* kept = dynamic_cast<KorvexValueInput*>(field)) kept->previousValue(snapped);
    }
}

void Scroll_Box::draw() {
    Fl_Box::draw();
    drawPicture();
    // The rings a page lays over the picture: a redraw of the picture alone covers them, so they
    // are drawn again with it.
    if (data != nullptr && data->scrollContent != nullptr) {
        for (int i = 0; i < data->scrollContent->children(); ++i) {
            auto* ring = dynamic_cast<Center_Ring*>(data->scrollContent->child(i));
            if (ring != nullptr && ring->visible()) ring->draw();
        }
    }
    const Fl_Color previous = fl_color();
    fl_color(FL_RED);
    // The press is kept relative to the view, so the line's start and the ring's centre stay on
    // the same spot of the picture when the view is moved by scrolling.
    const int px = x() + pressX, py = y() + pressY;
    if (lineMode && (pressX != 0 || pressY != 0)) fl_line(px, py, Fl::event_x(), Fl::event_y());
    if (ringMode && (pressX != 0 || pressY != 0)) {
        fl_line(px - 3, py, px + 3, py);
        fl_line(px, py - 3, px, py + 3);
        const int r = static_cast<int>(ringRadius);
        fl_arc(px - r, py - r, 2 * r, 2 * r, 0.0, 360.0);
    }
    if (auto* field = static_cast<Fl_Valuator*>(user_data()); field != nullptr) {
        for (std::size_t i = 0; i < data->picks.x.size(); ++i) {
            // Each stored pick is converted at drawing time with the current zoom and box size, so
            // neither a zoom nor a new box size has to touch the stored picks. A view without a
            // box-size field draws none.
            const ShownPick s =
                shownPick(data->picks.x[i], data->picks.y[i], static_cast<int>(field->value()), zoom, data->file);
            const int cx = x() + s.x;
            const int cy = y() + s.y;
            fl_line(cx - 3, cy, cx + 3, cy);
            fl_line(cx, cy - 3, cx, cy + 3);
            fl_rect(cx - s.width / 2, cy - s.height / 2, s.width, s.height);
        }
    }
    fl_color(previous);
}

// Opens the shown location in a window of its own. The image is read afresh because shown_ is a
// copy scaled to the zoom. Nothing is built until the read has succeeded; after that the window
// owns the image.
void Scroll_Box::handleClicks() {
    const int frames = std::max(1, data->framesPerMovie);
    const int L = frames < 2 ? data->location : frames * (data->location - 1) + 1;
    Fl_Image* img = get_image(data->file, L, 0, 0, frames, inverseGreyValues, false, false, 4.0);
    if (img == nullptr) return;
    int sx = 0, sy = 0, W = 0, H = 0;
    Fl::screen_work_area(sx, sy, W, H, Fl::event_x_root(), Fl::event_y_root());
    const int iw = img->w(), ih = img->h();
    // On a work area 1920 pixels wide an image of 4096 gets min(1920, 4096, 1728) = 1728, and an
    // image of 300 gets 400. The height adds 30 for the bar under the scroll area: 600 rows ask
    // for 630, within nine tenths of the work area.
    const int width = std::min({W, std::max(iw, 400), static_cast<int>(0.9 * W)});
    const int height = std::min({H, ih < 400 ? 430 : ih + 30, static_cast<int>(0.9 * H)});

    Fl_Group* current = Fl_Group::current();
    // With no current group the new window is not placed inside another one. The former group is
    // restored once the window is closed with end().
    Fl_Group::current(nullptr);
    auto* win = new KorvexFullResolution(400, 400);
    win->file = data->file;
    win->fileName = data->fileName;
    win->frames = frames;
    win->picture = img;
    win->scroll = new Fl_Scroll(0, 0, 400, 370);
    win->imageBox = new Fl_Box(0, 0, iw, ih);
    win->imageBox->box(FL_NO_BOX);
    win->imageBox->image(img);
    if (data->scrollContent != nullptr) {
        for (int i = 0; i < data->scrollContent->children(); ++i) {
            auto* ring = dynamic_cast<Center_Ring*>(data->scrollContent->child(i));
            // Each copy spans the whole image, since a ring's radius is a fraction of its widget's
            // width. A child of the scroll content that is no Center_Ring gets the fraction 0 and
            // so a ring without extent.
            auto* copy = new Center_Ring(0, 0, iw, ih);
            copy->colour = FL_RED;
            copy->fraction = ring != nullptr ? ring->fraction : 0;
        }
    }
    if (data->markerGroup != nullptr && data->markerGroup->children() > 0) {
        Fl_Group* g = data->markerGroup;
        // The last child is the empty box that KorvexDisplayPltFileMarkers adds to carry the zoom
        // slider. It is no marker, which is why the loop below stops one short of the end.
        Fl_Widget* last = g->child(g->children() - 1);
        auto* slider = static_cast<Fl_Valuator*>(last->user_data());
        // The markers on the screen are scaled by the slider's zoom, and the factor undoes that:
        // at 0.5 a marker 40 pixels from the group's left edge and 20 wide goes to 80 with a width
        // of 40.
        const double f = slider != nullptr && slider->value() > 0 ? 1.0 / slider->value() : 1.0;
        for (int i = 0; i + 1 < g->children(); ++i) {
            Fl_Widget* c = g->child(i);
            auto* b = new Border_Box(static_cast<int>((c->x() - g->x()) * f), static_cast<int>((c->y() - g->y()) * f),
                                     static_cast<int>(c->w() * f), static_cast<int>(c->h() * f));
            b->colour = FL_RED;
            b->square = true;
            b->cross = true;
            b->radius = 0;
        }
    }
    win->scroll->end();
    auto* left = new Fl_Fixed_Group(10, 370, 380, 30);
    win->counter = new Fl_Counter(0, 372, 130, 25, "Select Location");
    win->counter->align(FL_ALIGN_LEFT);
    win->counter->tooltip(
        "Select the image to be displayed by specifying its location number. Either type a location number into "
        "the box or use the arrows.\n\nSingle arrows:\nDisplay the next/previous image.\n\nMultiple arrows:\nMove "
        "on by 10 images.");
    win->counter->position(textWidth("Select Location", FL_NORMAL_SIZE) + 10, 400 - 28);
    win->counter->step(1);
    // 100 images at 4 frames per movie give 25 locations. The lower limit of 1 keeps the bounds in
    // order when the file holds fewer images than one movie.
    const int maximum = std::max(1, data->file.imageCount / frames);
    win->counter->bounds(1, maximum);
    win->counter->lstep(maximum / 10);
    win->counter->value(std::min(data->location, maximum));
    win->counter->callback(KorvexFullResolution::counter_cb, win);
    left->end();
    auto* right = new Fl_Fixed_Group(10, 370, 380, 30);
    auto* close = new Fl_Button(400 - 70, 400 - 28, 60, 25, "&Close");
    close->callback(KorvexFullResolution::cleanExit_cb, win);
    right->end();
    win->end();
    Fl_Group::current(current);
    win->callback(KorvexFullResolution::cleanExit_cb, win);
    // The parts were laid out at 400 x 400. With the scroll area as the resizable part, the final
    // size goes to the picture and the bar below keeps its height.
    win->resizable(win->scroll);
    win->size_range(400, 400, W, H);
    win->size(width, height);
    win->set_modal();
    win->setTitle(data->location);
    // The window opens on the middle of the image: 4096 columns in a scroll area 1728 wide begin
    // at 1184.
    win->scroll->scroll_to((iw - win->scroll->w()) / 2, (ih - win->scroll->h()) / 2);
    ++korvexFullResolutionWindowsOpened;
    Fl::add_timeout(0.1, KorvexFullResolution::popup_cb, win);
}

// ---- the display ----

namespace {

// The displays that exist: one going is taken out of every other's partners, also of a display
// that lists it without being listed by it (a page recoupling some of its displays).
std::vector<KorvexDisplay*>& liveDisplays() {
    static std::vector<KorvexDisplay*> live;
    return live;
}

}  // namespace

KorvexDisplay::KorvexDisplay(int x, int y, int w, int h, const char* label, const char* fileName, bool fit,
                             int forcedWidth, int forcedHeight, double minimum, double maximum, int firstLocation,
                             int lastLocation, int offset, int frames, bool controls)
    : Fl_Group(x, y, w, h, label) {
    // Entered before the early returns below, because a display that stays empty can still be
    // coupled; its partner list then has to be cleaned too when another display goes.
    liveDisplays().push_back(this);
    showControls = controls;
    fitToWindow = fit;
    givenMinimum = minimum;
    givenMaximum = maximum;
    framesPerMovie = frames > 1 ? frames : 1;
    spacerBox = new Fl_Box(x, y, 0, 0);
    spacerBox->box(FL_NO_BOX);
    // Both early returns come before `ready` is set and before a load is queued, so such a display
    // reads nothing. They still call end(), or widgets created later would become its children.
    if (fileName == nullptr) {
        // An internal error: the display stays empty, the front end goes on.
        dialogs().alert("ERROR: Internal error - file not specified");
        end();
        return;
    }
    if (!korvexFileExists(fileName)) {
        char text[1200];
        std::snprintf(text, sizeof text, "ERROR: File '%s' does not exist", fileName);
        dialogs().alert(text);
        end();
        return;
    }
    new Fl_Box(FL_FLAT_BOX, x, y, w, h, nullptr);
    const int W = w - 2;
    // The control bar's parts laid as the gallery's bar: a small display keeps its counter's
    // arrows, its texts and its menu apart; the bar as high as a line of its text.
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    const int textHeight = fl_height();
    const int locationText = static_cast<int>(fl_width("Location"));
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE - 2);
    const GalleryBar bar = galleryBar(W, textHeight, locationText, static_cast<int>(fl_width("Contrast")),
                                      FL_NORMAL_SIZE - 2);
    const int BH = bar.height;
    const int H = showControls ? h - BH - 2 : h - 2;
    scroll = new Fl_Scroll(x + 2, y + 2, W, H);
    scroll->box(FL_DOWN_BOX);
    scrollContent = new Fl_Group(x + 2, y + 2, W, H);
    scrollContent->end();
    pickingView = new Scroll_Box(x + 2, y + 2, W, H);
    // What pages lay into the scroll content (rings, outlines) is drawn over the picture.
    scroll->add(scrollContent);
    // The toolkit's own callbacks are what moves the content. They are kept in the hook before
    // they are replaced, so that the new ones can run them first and then move the linked
    // displays.
    scrollbarHook.display = this;
    scrollbarHook.vertical = scroll->scrollbar.callback();
    scrollbarHook.verticalData = scroll->scrollbar.user_data();
    scrollbarHook.horizontal = scroll->hscrollbar.callback();
    scrollbarHook.horizontalData = scroll->hscrollbar.user_data();
    scroll->scrollbar.callback(scrollbar_cb, &scrollbarHook);
    scroll->hscrollbar.callback(hscrollbar_cb, &scrollbarHook);

    header = std::make_shared<ReadHeader>(cutExtension(fileName), 1);
    if (header->file == nullptr || !header->file->valid) nameUnreadableHeader(fileName);
    if (header->file != nullptr && header->file->valid) {
        // `file` is the display's own copy, so a forced size changes it and not the header.
        // dataWidth and dataHeight keep the size stored in the file, while width and height become
        // the size that is shown.
        file = *header->file;
        file.resized = false;
        file.dataWidth = file.width;
        file.dataHeight = file.height;
        headerRead = true;
        // A data file short of its header's images: named once, and only the images it holds shown;
        // a header that promises none shows nothing.
        const PairHolding holding = pairHolding(file);
        if (namePairWithoutImages(file)) {
            headerRead = false;
        } else if (!holding.whole()) {
            namePairShortfall(file, holding);
            // With 10 images promised and 7 held the count becomes 7. The header's count is cut as
            // well, because the global statistics are read through `header` and not through
            // `file`.
            file.imageCount = static_cast<std::int32_t>(std::min<std::int64_t>(holding.held, file.imageCount));
            header->file->imageCount = file.imageCount;
            headerRead = holding.held > 0;
        }
        if (headerRead && (forcedWidth != 0 || forcedHeight != 0) && !fitToWindow) {
            // A size from another pair's header: shown only when one picture can hold it.
            if (pictureSizeFits(forcedWidth, forcedHeight)) {
                file.resized = true;
                file.width = forcedWidth;
                file.height = forcedHeight;
            } else {
                char text[1400];
                std::snprintf(text, sizeof text, "**ERROR: Can not show KORVEX file %s at %d x %d pixels",
                              file.imageFileName.c_str(), forcedWidth, forcedHeight);
                dialogs().alert(text);
                headerRead = false;
            }
        }
        if (!headerRead) file = imFile{};   // named once: the display reads nothing of it
    }
    file.greyMinimum = minimum;
    file.greyMaximum = maximum;
    file.widgetValue = framesPerMovie;
    file.densMin = file.densMax = 0;

    // In this mode the view only gets its room here. getImage finds the zoom from fitWidth and
    // fitHeight when the first image has arrived.
    if (fitToWindow) {
        border = 6;
        fitWidth = w - 8;
        fitHeight = H - 6;
        pickingView->resize(x + 2, y + 2, w - 8, H - 6);
        scrollContent->resize(x + 2, y + 2, w - 8, H - 6);
        markerGroup = new Fl_Group(x + 2, y + 2, w - 8, H - 6);
        markerGroup->end();
        scroll->scroll_to(-3, -3);
    } else {
        pickingView->resize(x + 2, y + 2, file.width, file.height);
        scrollContent->resize(x + 2, y + 2, file.width, file.height);
        markerGroup = new Fl_Group(x + 2, y + 2, file.width, file.height);
        markerGroup->end();
        // Centred on the scroll area, as every later location and zoom is (zoomStep): the
        // picture does not move at the first change, nor a click just before it. The scroll
        // area counts its position from inside its frame, where the children did not start.
        scroll->scroll_to((file.width - scroll->w()) / 2 - Fl::box_dx(scroll->box()),
                          (file.height - scroll->h()) / 2 - Fl::box_dy(scroll->box()));
    }
    scroll->end();
    // The picking view works from its own record of file and location. Whatever changes the
    // display's location has to update the record as well, as getImage and counter_cb2 do, or
    // pixel values and picks would belong to another image.
    pickingView->scroll = scroll;
    pickingView->data->file = file;
    pickingView->data->fileName = fileName;
    pickingView->data->location = 1;
    pickingView->data->framesPerMovie = framesPerMovie;
    pickingView->data->scrollContent = scrollContent;
    pickingView->data->markerGroup = markerGroup;
    previousLocation = 1;

    // The bar is built even for a display without controls and hidden at the end, because loading,
    // zoom and contrast take their values from its counter, slider and menu.
    const int Y = showControls ? y + h - BH : y + 2;
    controlBar = new Fl_Group(x + 2, Y, W, BH);
    controlBarHeight = BH;
    {
        const int cx = x + 2 + bar.contrastX, cw = bar.contrastWidth;
        auto* part = new Fl_Group(cx, Y, cw, BH);
        contrastGroup = new Fl_Group(cx, Y, cw, BH);
        const int menuWidth = std::min(bar.menuWidth, cw);
        contrastMenu = new FittedMenuButton(cx + cw / 2 - menuWidth / 2, Y, menuWidth, BH, "Contrast");
        contrastMenu->labelsize(FL_NORMAL_SIZE - 2);
        contrastMenu->align(FL_ALIGN_INSIDE);
        contrastMenu->callback(mButton_cb, this);
        contrastMenu->tooltip(
            "Press this button to select the wanted contrast option.\nOptions are:\n\nLocal:\nUse the statistics in "
            "each image.\n\nGlobal:\nUse the statistics of all images.\n\nInteractive:\nInteractively specify the "
            "minimum and the maximum value.");
        // The order of these items matters: a position from 0 to 6 is cast to ContrastItem, and
        // the constants of contrast_menu name positions in this list, with the toggle at 7. An
        // item inserted in between would shift the meaning of those after it.
        contrastMenu->add("Local Min Max", 0, mButton_cb, this, FL_MENU_RADIO | FL_MENU_VALUE);
        contrastMenu->add("Local 3*Sigma", 0, mButton_cb, this, FL_MENU_RADIO);
        contrastMenu->add("Local 4*Sigma", 0, mButton_cb, this, FL_MENU_RADIO);
        contrastMenu->add("Global Min Max", 0, mButton_cb, this, FL_MENU_RADIO);
        contrastMenu->add("Global 3*Sigma", 0, mButton_cb, this, FL_MENU_RADIO);
        contrastMenu->add("Global 4*Sigma", 0, mButton_cb, this, FL_MENU_RADIO);
        contrastMenu->add("Interactive", 0, mButton_cb, this, FL_MENU_RADIO | FL_MENU_DIVIDER);
        contrastMenu->add("Inverse", 0, inverse_cb, this, FL_MENU_TOGGLE | FL_MENU_DIVIDER);
        // Fl_Menu_::add() reads a slash as the start of a submenu, so "Min/Max" cannot be given
        // there. replace() takes the text as it is, which is why these two labels are set
        // afterwards.
        contrastMenu->replace(0, "Local Min/Max");
        contrastMenu->replace(3, "Global Min/Max");
        const int menuLeft = contrastMenu->x();
        const int menuRight = contrastMenu->x() + contrastMenu->w();
        minimumInput = new KorvexValueInput(cx, Y, std::max(0, menuLeft - cx), BH);
        maximumInput = new KorvexValueInput(menuRight, Y, std::max(0, cx + cw - menuRight), BH);
        for (KorvexValueInput* field : {minimumInput, maximumInput}) {
            field->step(0.001);
            field->bounds(-DBL_MAX, DBL_MAX);
            field->precision(5);
            field->fitDecimals(5);   // a narrow bar shows fewer
            field->callback(mButtonCtrl_cb, this);
            field->deactivate();
        }
        minimumInput->value(minimum);
        maximumInput->value(maximum);
        contrastGroup->end();
        spareGroup = new Fl_Group(cx, Y, cw, BH);
        spareGroup->end();
        spareGroup->hide();
        part->end();
        // a display too narrow for the menu between two fields keeps its location and zoom parts
        // whole: the menu alone where it fits, else no contrast part
        if (cw < bar.menuWidth + 60) {
            // With a menu 80 pixels wide, a part of 140 shows menu and fields, one of 100 shows
            // the menu alone, and one of 70 shows nothing.
            if (cw >= bar.menuWidth) {
                minimumInput->hide();
                maximumInput->hide();
            } else {
                contrastGroup->hide();
            }
        }
    }
    // Limits handed in by the caller, both other than zero, start the display on the Interactive
    // item. The fields are opened with it, since mButtonCtrl_cb ignores changes while they are
    // inactive.
    if (minimum != 0 && maximum != 0) {
        minimumInput->activate();
        maximumInput->activate();
        selectItem(contrastMenu, kInteractive);
    }
    {
        auto* part = new Fl_Group(x + 2, Y, bar.locationWidth, BH);
        const int lw = bar.labelWidth;
        locationLabel = new Fl_Box(x + 2, Y, lw, BH, "Location");
        locationLabel->box(FL_NO_BOX);
        locationLabel->align(FL_ALIGN_INSIDE);
        locationLabel->tooltip(
            "Here you can choose which image in the file is be displayed by specifying its location number.\n\nEither "
            "type in the wanted location numbers or use the arrows.");
        locationCounter = new LocationCounter(x + 2 + lw, Y, std::max(10, bar.locationWidth - lw), BH);
        locationCounter->box(FL_DOWN_BOX);
        locationCounter->tooltip(
            "Here you can choose the image to be displayed by specifying its location number.\n\nThe single arrows "
            "move by one image, the double arrows by 10 images.");
        locationCounter->labeltype(FL_NO_LABEL);
        locationCounter->step(1);
        const DisplayCounter c = displayCounter(firstLocation, lastLocation, file.imageCount);
        locationCounter->bounds(c.minimum, c.maximum);
        locationCounter->value(c.value);
        locationCounter->lstep(c.largeStep);
        locationCounter->callback(counter_cb, this);
        part->end();
    }
    // An offset below zero counts as 0. The location read from the file is the counter's value
    // less the offset: at an offset of 10 the counter's 11 stands for location 1.
    locationOffset = offset > 0 ? offset : 0;
    {
        auto* part = new Fl_Group(x + 2 + W - bar.zoomWidth, Y, bar.zoomWidth, BH);
        const int zw = textWidth("Zoom", FL_NORMAL_SIZE) + 6;   // the toolkit keeps 3 pixels either side
        zoomLabel = new Fl_Box(x + 2 + W - zw, Y, zw, BH, "Zoom");
        zoomLabel->box(FL_NO_BOX);
        zoomLabel->tooltip(
            "Use this slider to change the size of the displayed images. \nUsing this slider also means that you can "
            "change the number of displayed images if a stack of images is displayed.");
        zoomSlider = new KorvexDisplayZoom(x + 2 + W - bar.zoomWidth, Y, std::max(1, bar.zoomWidth - zw), BH);
        zoomSlider->type(FL_HOR_NICE_SLIDER);
        // The slider can only shrink, down to a twentieth. The enlargement of a small image in fit
        // mode is kept apart in fitEnlargement and multiplied in by zoomStep.
        zoomSlider->bounds(0.05, 1.0);
        zoomSlider->step(0.01);
        zoomSlider->value(1.0);
        zoomSlider->callback(slider_cb, this);
        zoomSlider->tooltip(
            "Use this slider to change the size of the displayed images. \nUsing this slider also means that you can "
            "change the number of shown images if a stack of images is displayed.");
        part->end();
        // a bar with no room for the zoom part beside the location part shows none of it (the
        // picture keeps its size); with too little for the text, the slider alone
        if (bar.zoomWidth < zw + 20) {
            zoomLabel->hide();
            zoomSlider->resize(part->x(), Y, std::max(1, bar.zoomWidth), BH);
            if (bar.zoomWidth < 20) part->hide();
        }
    }
    controlBar->end();
    if (!showControls) controlBar->hide();

    infoBox = new Fl_Box(x + 10, y + static_cast<int>(h * 0.9), w - 20, 50);
    infoBox->box(FL_NO_BOX);
    infoBox->labelcolor(FL_RED);
    infoBox->labelsize(FL_NORMAL_SIZE + 10);
    infoBox->align(FL_ALIGN_INSIDE);
    infoBox->hide();
    if (framesPerMovie > 1) {
        // From here on the counter counts movies instead of single images, so its bounds, step and
        // value are worked out again from the image count and the frames per movie.
        const DisplayCounter c = movieSumCounter(file.imageCount, framesPerMovie, static_cast<int>(locationCounter->value()));
        locationCounter->bounds(c.minimum, c.maximum);
        locationCounter->lstep(c.largeStep);
        locationCounter->value(c.value);
        locationCounter->copy_label("Select a micrograph movie sum");
        locationCounter->tooltip(
            "Select the micrograph movie sum to be displayed by specifying its location number.");
        infoBox->copy_label(movieSumMessage(framesPerMovie).c_str());
        infoBox->show();
        Fl::add_timeout(frontEnv().timers.messageLine, hideInfoBox, this);
    }

    saveButton = new Fl_Button(x + w - 50, y + h - 25 - (showControls ? 20 : 0), 50, 25, "Save");
    saveButton->align(FL_ALIGN_INSIDE);
    saveButton->tooltip("Save the KORVEX gallery as JPEG file.");
    saveButton->callback(save_cb, this);
    saveButton->hide();

    // Set only when every part exists; getImage does nothing without it. The load itself waits for
    // the event loop, so settings a page makes right after the construction still apply to the
    // first image.
    ready = true;
    if (framesPerMovie > 1) counter_cb(locationCounter, this);
    Fl::add_timeout(0.0, getImage, this);
    end();
}

// `alive` is shared with mButtonThread, which holds a copy during the statistics passes and learns
// from it that the display is gone. The timeouts carry a bare pointer to the display, so each kind
// that can be queued is cancelled here; a new kind needs its own line.
KorvexDisplay::~KorvexDisplay() {
    *alive = false;
    // No display keeps a pointer to a display that is gone.
    auto& live = liveDisplays();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (KorvexDisplay* other : live) {
        auto& list = other->linkedDisplays;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    ReadStats::abandon(header.get());
    Fl::remove_timeout(getImage, this);
    Fl::remove_timeout(getImageLoc, this);
    Fl::remove_timeout(mButtonThread, this);
    Fl::remove_timeout(hideInfoBox, this);
    if (offscreen != 0) fl_delete_offscreen(offscreen);
    // The picking view draws from its own copy, which its destructor deletes, so this image can go
    // first.
    delete image;
    delete statistics;
    releaseImageScratch();  // the next viewer takes the room its images need
}

// True from the queueing of a load until it starts. It says nothing about success: lastLoadFailed
// tells that afterwards. The cast is needed because the toolkit finds a timeout by its callback
// and a non-const pointer.
bool KorvexDisplay::loadPending() const {
    auto* self = const_cast<KorvexDisplay*>(this);
    return Fl::has_timeout(getImage, self) != 0 || Fl::has_timeout(getImageLoc, self) != 0;
}

// Items 0 to 2 are the local ones. From 3 on the fields hold global or typed limits, which must
// not be overwritten. Both callers run this straight after a successful read, so that the fields
// go with the image now shown.
void KorvexDisplay::showLocalLimits() {
    if (!showControls || !contrastGroup->visible()) return;
    const int item = selectedContrast(contrastMenu);
    if (item > 2) return;
    minimumInput->value(latestLocalMinimum);
    maximumInput->value(latestLocalMaximum);
}

// The first load, queued by the constructor; later ones go through counter_cb2. After a failed
// read the image shown before stays, and only lastLoadFailed changes.
void KorvexDisplay::getImage(void* d) {
    auto* self = static_cast<KorvexDisplay*>(d);
    if (!self->ready || self->locationCounter == nullptr) return;
    const int L = static_cast<int>(self->locationCounter->value()) - self->locationOffset;
    Fl_Image* img = get_image(self->file, displayFileLocation(L, 0, self->framesPerMovie), self->file.greyMinimum,
                              self->file.greyMaximum, self->framesPerMovie, self->inverse, false, self->sigmaContrast,
                              self->sigmaFactor);
    self->lastLoadFailed = img == nullptr;
    if (img == nullptr) return;
    ++self->loads;
    delete self->image;
    self->image = img;
    self->showLocalLimits();
    Scroll_Box* view = self->pickingView;
    // The location shown from the start (a counter that starts past 1): its pixel values and picks.
    view->data->location = L;
    self->previousLocation = L;
    if (!self->fitToWindow) {
        view->showPicture(img, img->w(), img->h());
    } else {
        // Larger than the room: the zoom that fits it; smaller: it is enlarged to fit. Either way
        // the picture keeps its aspect ratio, and the size stays for every later location.
        const int roomWidth = self->fitWidth, roomHeight = self->fitHeight;
        const double z = fitZoom(roomWidth, roomHeight, img->w(), img->h());
        self->fitEnlargement = 1.0;
        // When fitZoom returns nothing above 0 the image is enlarged by the smaller of the two
        // ratios, with 6 pixels kept free. A room of 506 x 406 and an image of 200 x 100 give 2.5
        // and 4, so the factor is 2.5 and the width fills the room.
        if (z > 0) {
            self->zoomSlider->value(z);
        } else if (roomWidth > 6 && roomHeight > 6 && img->w() > 0 && img->h() > 0) {
            self->fitEnlargement = std::max(1.0, std::min(static_cast<double>(roomWidth - 6) / img->w(),
                                                          static_cast<double>(roomHeight - 6) / img->h()));
        }
        slider_cb(self->zoomSlider, self);
    }
    self->scroll->redraw();
}

// Removing before adding leaves a single load, however often this is called before the event loop
// turns. mButtonThread relies on that: in Interactive mode it runs the counter's callback through
// mButtonCtrl_cb and again itself, and the image is read once.
void KorvexDisplay::counter_cb(Fl_Widget*, void* d) {
    Fl::remove_timeout(getImageLoc, d);
    Fl::add_timeout(0.0, getImageLoc, d);
}

void KorvexDisplay::getImageLoc(void* d) { static_cast<KorvexDisplay*>(d)->counter_cb2(); }

void KorvexDisplay::counter_cb2() {
    if (locationCounter == nullptr) return;
    const int value = static_cast<int>(locationCounter->value());
    const int L = value - locationOffset;
    // This read replaces any load still queued. The timeouts also have to be gone before the
    // marker call below, which waits as long as loadPending() is true and would otherwise run the
    // queued load inside this one.
    Fl::remove_timeout(getImage, this);
    Fl::remove_timeout(getImageLoc, this);
    Fl_Image* img = get_image(file, displayFileLocation(L, 0, framesPerMovie), file.greyMinimum, file.greyMaximum,
                              framesPerMovie, inverse, false, sigmaContrast, sigmaFactor);
    lastLoadFailed = img == nullptr;
    if (img == nullptr) return;
    ++loads;
    delete image;
    image = img;
    showLocalLimits();
    pickingView->data->location = L;
    if (pickingView->pickingEnabled) {
        // The picks in memory still belong to the location being left, so they are written under
        // previousLocation before those of the new location are read. previousLocation may
        // therefore change only after this.
        pickingView->writePickedParticles(previousLocation);
        pickingView->readPickedParticles(L);
    }
    // The empty name asks for the markers of the file remembered from the last call. The counter's
    // value is passed and not L, because the marker code subtracts its own offset.
    if (showMarkers) KorvexDisplayPltFileMarkers("", value, 0, 0, true, 0.0, true, 0);
    previousLocation = L;
    if (syncLocation) {
        for (KorvexDisplay* other : linkedDisplays) {
            if (other == nullptr || !other->syncLocation || other->locationCounter == nullptr) continue;
            // A partner with fewer locations (a single average beside a stack) keeps its own.
            if (value < other->locationCounter->minimum() || value > other->locationCounter->maximum()) continue;
            // A partner out of sight (in a tab not shown) takes the location now and reads it when
            // it is shown.
            if (!other->visible_r()) {
                if (static_cast<int>(other->locationCounter->value()) != value) {
                    other->locationCounter->value(value);
                    other->locationOnShow = true;
                }
                continue;
            }
            // The comparison is what ends the exchange: the partner's queued load finds this
            // display already at the same value and does not call back. Without it two linked
            // displays would reload each other without end.
            if (static_cast<int>(other->locationCounter->value()) != value) {
                other->locationCounter->value(value);
                other->locationCounter->do_callback();
            }
        }
    }
    // The new image is shown at the zoom in force, and zoomStep also centres it and moves the
    // markers along.
    zoomStep();
    scroll->redraw();
}

void KorvexDisplay::zoomStep() {
    zoomSlider->tipWindow->setText(zoomTipText(zoomSlider->value(), 1.0));
    zoomSlider->tipWindow->position(Fl::event_x_root(), Fl::event_y_root() + 20);
    // Without an image a load is tried first. If it succeeds, counter_cb2 has already come back
    // through this method with an image, so the recursion is one level deep. If it fails,
    // counter_cb2 returns before calling here.
    if (image == nullptr) {
        counter_cb2();
        if (image == nullptr) return;   // nothing loadable: the view stays as it is
    }
    // An image of 200 pixels with an enlargement of 2.5 is shown at 500 with the slider at 1.0,
    // and at 250 with the slider at 0.5.
    zoom = zoomSlider->value() * (fitToWindow ? fitEnlargement : 1.0);
    pickingView->zoom = zoom;
    // The shown size comes from `file` and not from the loaded image, so that a forced size holds
    // at every zoom. View and scroll content get the same size, which keeps the rings over the
    // picture.
    const int w2 = zoomedSize(file.width, zoom);
    const int h2 = zoomedSize(file.height, zoom);
    pickingView->resize(pickingView->x(), pickingView->y(), w2, h2);
    pickingView->showPicture(image, w2, h2);
    scrollContent->resize(scrollContent->x(), scrollContent->y(), w2, h2);
    // Centring moves the scroll area's children, so the marker group takes over the view's
    // position only afterwards. Resizing the group scales the boxes in it, and in this way the
    // markers follow the zoom.
    centrePicture(w2, h2);
    markerGroup->resize(pickingView->x(), pickingView->y(), pickingView->w(), pickingView->h());
    markerGroup->redraw();
    pickingView->redraw();
    scroll->redraw();
    if (!syncZoom) return;
    for (KorvexDisplay* other : linkedDisplays) {
        if (other == nullptr || !other->syncZoom || other->zoomSlider == nullptr) continue;
        // The partner's slider is set before its step runs. When the partner comes round to this
        // display it finds an equal value and stops.
        if (other->zoomSlider->value() != zoomSlider->value()) {
            other->zoomSlider->value(zoomSlider->value());
            slider_cb(other->zoomSlider, other);
        }
    }
}

// The x at which a picture of this width lies in the middle. With the scroll area at 12, a frame
// of 2 and a width of 300, a picture of 200 goes to 14 + 50 = 64, and one of 500 goes to 14 - 100
// = -86, with both sides cut equally.
int KorvexDisplay::centredX(int shownWidth) const {
    return scroll->x() + Fl::box_dx(scroll->box()) - (shownWidth - scroll->w()) / 2;
}

int KorvexDisplay::centredY(int shownHeight) const {
    return scroll->y() + Fl::box_dy(scroll->box()) - (shownHeight - scroll->h()) / 2;
}

void KorvexDisplay::centrePicture(int w2, int h2, int offX, int offY) {
    // The picture is placed from where it lies, not from the scroll area's position: that counts
    // from the outer edge until the area is first drawn and from inside its frame after, so a
    // change before the first drawing and one after would place the picture a frame apart.
    const int wantedX = centredX(w2) + offX;
    const int wantedY = centredY(h2) + offY;
    // scroll_to moves the children by the difference between the old and the new position. A
    // picture lying at 100 that should lie at 64 needs the position raised by 36, which moves it
    // 36 pixels to the left.
    scroll->scroll_to(scroll->xposition() + pickingView->x() - wantedX, scroll->yposition() + pickingView->y() - wantedY);
}

void KorvexDisplay::slider_cb(Fl_Widget*, void* d) { static_cast<KorvexDisplay*>(d)->zoomStep(); }

// Gives the partners the same scroll position. scroll_to runs no scrollbar callback, so the
// partners do not answer and nothing has to be compared here.
void KorvexDisplay::scrollLinked() {
    for (KorvexDisplay* other : linkedDisplays) {
        if (other == nullptr || other->scroll == nullptr || other->scroll == scroll) continue;
        other->scroll->scroll_to(scroll->xposition(), scroll->yposition());
    }
    if (iWindow != nullptr) iWindow->redraw();
}

void KorvexDisplay::scrollbar_cb(Fl_Widget* bar, void* h) {
    auto* hook = static_cast<ScrollbarHook*>(h);
    // The toolkit's callback runs first because it moves the content; only then does the scroll
    // area report the position that the partners should take.
    if (hook->vertical != nullptr) hook->vertical(bar, nullptr);
    hook->display->scrollLinked();
}

void KorvexDisplay::hscrollbar_cb(Fl_Widget* bar, void* h) {
    auto* hook = static_cast<ScrollbarHook*>(h);
    if (hook->horizontal != nullptr) hook->horizontal(bar, nullptr);
    hook->display->scrollLinked();
}

// ---- contrast ----

void KorvexDisplay::mButton_cb(Fl_Widget*, void* d) {
    // The work is left to a timeout, so it does not run inside the menu's callback, and several
    // choices made before the event loop turns end in one run on the item chosen last.
    Fl::remove_timeout(mButtonThread, d);
    Fl::add_timeout(0.0, mButtonThread, d);
}

// Turns the chosen menu item into grey limits and a sigma setting, stores them in the display and
// has the image read again. Global items need statistics over the file, which are computed on
// first use and then kept. While they are being computed another choice is refused with a message,
// since events can arrive during the passes.
void KorvexDisplay::mButtonThread(void* d) {
    auto* self = static_cast<KorvexDisplay*>(d);
    if (self->statisticsBusy) {
        dialogs().alert("Calculation of global file statistics in progress - please wait");
        return;
    }
    const int index = selectedContrast(self->contrastMenu);
    if (index < 0) return;
    const auto item = static_cast<ContrastItem>(index);
    ContrastSettings current{self->file.greyMinimum, self->file.greyMaximum, self->sigmaContrast, self->sigmaFactor,
                             false, false};
    // Limits already in force are put into the fields. If both are zero, as with a contrast worked
    // out for each image, the fields keep what they show. Either way the interactive limits start
    // from the values in the fields.
    if (item == ContrastItem::Interactive) {
        if (current.minimum != 0 || current.maximum != 0) {
            self->minimumInput->value(current.minimum);
            self->maximumInput->value(current.maximum);
        }
        current.minimum = self->minimumInput->value();
        current.maximum = self->maximumInput->value();
    }
    // The first call goes without global limits and finds out whether the item needs them. Only
    // then are the statistics read, and the second call gives the final settings.
    ContrastSettings s = applyContrastItem(item, current, self->givenMinimum, self->givenMaximum, nullptr);
    if (s.needsStatistics) {
        if (self->statistics == nullptr) {
            self->statisticsBusy = true;
            // This copy of the shared flag outlives the display. If the flag is false after the
            // passes, `self` points to freed memory, so nothing but local variables may be used
            // before the return.
            const std::shared_ptr<bool> alive = self->alive;
            auto* computed = new ReadStats(self->header, 0, true);
            if (!*alive) {  // the display went away during the passes
                delete computed;
                return;
            }
            // A contrast picked during the passes was refused ("please wait"): the menu shows the
            // one they were read for.
            if (selectedContrast(self->contrastMenu) != index) selectItem(self->contrastMenu, index);
            self->statistics = computed;
            if (!self->statistics->done) {
                // Passes that did not finish leave no usable figures. They are dropped, so that
                // the next global choice starts again, and the menu goes back to the local minimum
                // and maximum. selectItem runs no callback itself, hence the explicit call.
                delete self->statistics;
                self->statistics = nullptr;
                self->statisticsBusy = false;
                selectItem(self->contrastMenu, kLocalMinMax);
                self->contrastMenu->do_callback();
                return;
            }
            self->statisticsBusy = false;
            if (computed->stats.nonFinite > 0) dialogs().popup(nonFiniteMessage(computed->stats.nonFinite), 4.0);
        }
        const imStats& st = self->statistics->stats;
        const GlobalLimits g{st.minimum, st.maximum, st.lower3Sigma, st.upper3Sigma, st.lower4Sigma, st.upper4Sigma};
        s = applyContrastItem(item, current, self->givenMinimum, self->givenMaximum, &g);
        self->file.densMin = s.minimum;
        self->file.densMax = s.maximum;
    }
    self->file.greyMinimum = s.minimum;
    self->file.greyMaximum = s.maximum;
    self->sigmaContrast = s.sigmaContrast;
    self->sigmaFactor = s.sigmaFactor;
    self->minimumInput->precision(5);
    self->maximumInput->precision(5);
    // Interactive limits are passed through mButtonCtrl_cb, which checks the pair as it does for
    // typed values. The fields have to be active before that, or the check would return at once.
    if (s.fieldsActive) {
        self->minimumInput->activate();
        self->maximumInput->activate();
        self->minimumInput->value(s.minimum);
        self->maximumInput->value(s.maximum);
        mButtonCtrl_cb(self->minimumInput, self);
    } else {
        self->minimumInput->deactivate();
        self->maximumInput->deactivate();
        // A global item shows its limits in the closed fields. For a local item they are filled by
        // showLocalLimits once the image has been read.
        if (index >= 3) {
            self->minimumInput->value(s.minimum);
            self->maximumInput->value(s.maximum);
        }
    }
    self->locationCounter->do_callback();
    // A partner gets the menu item and not the limits, and works out its own from its own file.
    // Its run is queued, and on reaching this loop it finds equal items here, which ends the
    // exchange.
    for (KorvexDisplay* other : self->linkedDisplays) {
        if (other == nullptr || other->contrastMenu == nullptr) continue;
        if (selectedContrast(other->contrastMenu) != index) {
            selectItem(other->contrastMenu, index);
            mButton_cb(other->contrastMenu, other);
        }
    }
    if (iWindow != nullptr) iWindow->redraw();
}

void KorvexDisplay::mButtonCtrl_cb(Fl_Widget* field, void* d) {
    auto* self = static_cast<KorvexDisplay*>(d);
    if (!self->minimumInput->active() || !self->maximumInput->active()) return;
    double lo = self->minimumInput->value(), hi = self->maximumInput->value();
    // A caller that passes anything but the maximum field counts as a change of the minimum. That
    // decides which of the two values acceptLimits may correct when the pair is refused. The
    // corrected value goes back into that field only, and the limits in force and the image stay
    // as they were.
    const bool minimumChanged = field != self->maximumInput;
    if (!acceptLimits(lo, hi, minimumChanged, kLimitStep)) {
        if (minimumChanged) {
            self->minimumInput->value(lo);
        } else {
            self->maximumInput->value(hi);
        }
        return;
    }
    self->file.greyMinimum = lo;
    self->file.greyMaximum = hi;
    self->locationCounter->do_callback();
}

void KorvexDisplay::inverse_cb(Fl_Widget*, void* d) {
    auto* self = static_cast<KorvexDisplay*>(d);
    const bool on = menuItem(self->contrastMenu, kInverse)->value() != 0;
    // The inversion is applied while an image is read, so each display has to load again; running
    // the counter's callback queues that. The picking view gets the flag too, because the
    // full-resolution window it opens reads its image separately.
    auto apply = [on](KorvexDisplay* display) {
        display->inverse = on;
        display->pickingView->inverseGreyValues = on;
        display->locationCounter->value(static_cast<int>(display->locationCounter->value()));
        display->locationCounter->do_callback();
    };
    apply(self);
    // The partners are changed directly and not through their own callbacks, so nothing comes back
    // and no comparison is needed. Setting a menu item by hand runs no callback.
    for (KorvexDisplay* other : self->linkedDisplays) {
        if (other == nullptr || other->contrastMenu == nullptr) continue;
        Fl_Menu_Item* item = menuItem(other->contrastMenu, kInverse);
        if (on) {
            item->set();
        } else {
            item->clear();
        }
        apply(other);
    }
}

void KorvexDisplay::hideInfoBox(void* d) {
    auto* self = static_cast<KorvexDisplay*>(d);
    if (self->infoBox != nullptr && self->infoBox->visible()) self->infoBox->hide();
    if (iWindow != nullptr) iWindow->redraw();
    self->redraw();
}

// ---- drawing, pointer and export ----

void KorvexDisplay::draw() {
    // Everything is drawn into an offscreen kept between draws; viewPixels reads the picture to be
    // saved from there.
    drawThroughOffscreen(*this, offscreen, offscreenWidth_, offscreenHeight_, true, [this] { Fl_Group::draw(); });
}

void KorvexDisplay::resize(int X, int Y, int W, int H) {
    // The picture keeps its place against the middle of the scroll area: the area only moves its
    // children with it, so a picture centred in the room before (a tab that loses a row of tabs)
    // would lie off the middle until the next location change centres it again.
    int offX = 0, offY = 0;
    // False for a display that stayed empty, where there is no picture to keep in place. The
    // distance from the middle has to be taken before the group is resized, as the resize moves
    // both parts.
    const bool placed = scroll != nullptr && pickingView != nullptr && pickingView->parent() == scroll;
    if (placed) {
        offX = pickingView->x() - centredX(pickingView->w());
        offY = pickingView->y() - centredY(pickingView->h());
    }
    // the toolkit scales every part alike: a shorter display would squeeze its bar's fields and
    // counter below the height of their text; the bar keeps the height it was built with (one
    // cut by a very short display gets it back when the display grows)
    Fl_Group::resize(X, Y, W, H);
    if (showControls && controlBar != nullptr && scroll != nullptr) {
        // With a bar built 20 pixels high, a height of 400 gives the bar 20 and the scroll area
        // 376. At a height of 10 the bar is cut to 6 and the scroll area gets 0.
        const int bar = std::min(controlBarHeight, std::max(H - 4, 0));
        controlBar->resize(controlBar->x(), Y + H - bar, controlBar->w(), bar);
        scroll->resize(scroll->x(), Y + 2, scroll->w(), std::max(H - bar - 4, 0));
    }
    // The same distance from the middle is applied to the new area, so a centred picture is
    // centred again and one scrolled aside stays as far aside.
    if (placed) centrePicture(pickingView->w(), pickingView->h(), offX, offY);
}

int KorvexDisplay::handle(int event) {
    // The second half of the location exchange in counter_cb2: a partner that was hidden took over
    // the number only and reads the image now. The flag is cleared first, so that one showing
    // gives one load.
    if (event == FL_SHOW && locationOnShow && locationCounter != nullptr) {
        locationOnShow = false;
        locationCounter->do_callback();
    }
    if (saveButton != nullptr && ready && (iWindow == nullptr || iWindow->contains(this))) {
        if (event == FL_ENTER) saveButton->show();
        if (event == FL_LEAVE) saveButton->hide();
    }
    const int used = Fl_Group::handle(event);
    // The toolkit sends FL_LEAVE only to a widget that accepted FL_ENTER. Both are therefore
    // claimed whatever the children returned, or the Save button would stay visible.
    return event == FL_ENTER || event == FL_LEAVE ? 1 : used;
}

// Returns the display's pixels as rows of 3 bytes, without the lowest 30 rows. A display of 512 x
// 480 gives 512 x 450 pixels, or 691200 bytes. If it is hidden, too small or cannot be read, the
// result is empty and both sizes are 0, which save_cb2 takes as a failure.
std::vector<unsigned char> KorvexDisplay::viewPixels(int& width, int& height) {
    std::vector<unsigned char> pixels;
    width = height = 0;
    if (window() == nullptr || !visible_r()) return pixels;
    const int W = w(), H = h() - 30;
    if (W < 1 || H < 1) return pixels;
    // Draw first: a Save before the first draw has no offscreen yet.
    window()->make_current();
    draw();
    if (offscreen == 0) return pixels;
    fl_begin_offscreen(offscreen);
    // The offscreen is read at the widget's place in the window. The toolkit allocates the buffer
    // with new[], so it is copied and released with delete[].
    uchar* read = fl_read_image(nullptr, x(), y(), W, H);
    fl_end_offscreen();
    if (read == nullptr) return pixels;
    pixels.assign(read, read + static_cast<std::size_t>(W) * H * 3);
    delete[] read;
    width = W;
    height = H;
    return pixels;
}

void KorvexDisplay::save_cb(Fl_Widget* button, void* d) { static_cast<KorvexDisplay*>(d)->save_cb2(button); }

void KorvexDisplay::save_cb2(Fl_Widget*) {
    FileChooserRequest request;
    request.directory = iCWD;
    request.title = "KORVEX File Chooser";
    request.proposedName = iPrefix + "_" + "display.jpg";
    request.type = 4;
    // The chooser turns the window's events: a Load or a page switch may delete the display.
    Fl_Widget_Tracker alive(this);
    const std::vector<std::string> chosen = dialogs().chooseFiles(request);
    // Deletion is tested first, because after it no member may be touched. A cancelled chooser
    // gives an empty list or an empty name and ends this without a message.
    if (alive.deleted() || chosen.empty() || chosen[0].empty()) return;
    int width = 0, height = 0;
    const std::vector<unsigned char> pixels = viewPixels(width, height);
    if (pixels.empty()) {
        dialogs().alert("Allocation failure. File not created.");
        return;
    }
    if (write_jpeg(chosen[0].c_str(), pixels.data(), width, height) == 0) dialogs().alert("File not created.");
}

// ---- markers ----

void KorvexDisplay::KorvexDisplayPltFileMarkers(const char* fileName, int location, int size, unsigned colour,
                                                bool square, double radius, bool cross, int offset) {
    // Lays the markers of a plot file over the picture. A load still queued is waited for first;
    // then the boxes are read for one location, placed at the size of the file's images, and
    // brought to the current zoom by the last call.
    if (markerGroup == nullptr) return;
    // The wait for the image turns the window's events: the display may be deleted meanwhile.
    Fl_Widget_Tracker alive(this);
    while (!alive.deleted() && loadPending()) Fl::wait(0.01);
    if (alive.deleted()) return;
    MarkerSettings arguments;
    arguments.file = fileName != nullptr ? fileName : "";
    arguments.location = location;
    arguments.size = size;
    arguments.colour = colour;
    arguments.radius = radius;
    arguments.offset = offset;
    MarkerSettings remembered;
    remembered.file = markerFile;
    remembered.location = markerLocation;
    remembered.size = markerSize;
    remembered.colour = markerColour;
    remembered.square = markerSquare;
    remembered.radius = markerRadius;
    remembered.cross = markerCross;
    remembered.offset = markerOffset;
    // The settings of this call are joined with those remembered from earlier ones. A name that is
    // given becomes the remembered one, even if reading it then fails. A call without a name uses
    // the remembered file, and if there is none it ends here with the old markers untouched.
    const MarkerSettings s = markerPassSettings(arguments, square, cross, remembered);
    if (!arguments.file.empty()) markerFile = arguments.file;
    if (s.file.empty()) return;
    std::vector<MarkerBox> boxes;
    FileFault fault = FileFault::none;
    if (!readMarkers(s.file, s.location - s.offset, markerGroup->x(), markerGroup->y(), s.size, boxes, &fault)) {
        // A file that is not there is named alone; anything else standing at its name (a FIFO, a
        // folder, a device, a file the user may not read) with the reason, as the plot reader says it.
        char text[1200];
        std::snprintf(text, sizeof text, "Error opening plot file: %s",
                      fault == FileFault::missing ? s.file.c_str() : fileFaultMessage(s.file, fault).c_str());
        dialogs().alert(text);
        return;
    }
    // The old boxes are deleted only after the new ones have been read, so a file that cannot be
    // read leaves them in place. The empty group then takes the unzoomed size, because the boxes
    // are added in unzoomed coordinates.
    markerGroup->clear();
    markerGroup->resize(markerGroup->x(), markerGroup->y(), file.width, file.height);
    Fl_Group* current = Fl_Group::current();
    markerGroup->begin();
    for (const MarkerBox& b : boxes) {
        auto* box = new Border_Box(b.x, b.y, b.size, b.size);
        box->colour = s.colour;
        box->square = s.square;
        box->cross = s.cross;
        box->radius = s.radius;
        markers.push_back(box);
    }
    // This empty box has to be the last child. handleClicks takes the zoom slider from it to undo
    // the zoom, and leaves it out when it copies the markers.
    auto* last = new Fl_Box(markerGroup->x(), markerGroup->y(), 0, 0);
    last->box(FL_NO_BOX);
    last->user_data(zoomSlider);
    markerGroup->end();
    Fl_Group::current(current);
    // Makes the present layout, at full size, the one the toolkit scales from. The zoom step below
    // then resizes the group, and the boxes shrink in proportion to it.
    markerGroup->init_sizes();
    markerGroup->redraw();
    markers.clear();
    slider_cb(zoomSlider, this);
}

// Links each display with all the others: of {a, b, c}, a gets b and c. Earlier partners are
// dropped, and null entries are skipped. A display left out of the list keeps its own partners, so
// the linking need not be mutual. With noInteractive the Interactive item can no longer be chosen
// in the menus.
void coupleDisplays(const std::vector<KorvexDisplay*>& displays, bool noInteractive) {
    for (KorvexDisplay* d : displays) {
        if (d == nullptr) continue;
        d->linkedDisplays.clear();
        for (KorvexDisplay* other : displays)
            if (other != nullptr && other != d) d->linkedDisplays.push_back(other);
        if (noInteractive && d->contrastMenu != nullptr) menuItem(d->contrastMenu, kInteractive)->deactivate();
    }
}
