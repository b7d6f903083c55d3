/*
 * Fits a counter and its label into the spare place of a gallery's control bar, and runs the
 * callback after key steps. placeVolumeCounter stores the place and the width share; from then on,
 * with a display open, resize ignores the rectangle it is given and works from those two.
 */
#include "pages/common/volume_counter.h"

#include "viewers/gallery.h"

#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLabelGap = 5;     // between the label's text and the counter
constexpr int kSmallestLabel = 8;

int textWidth(const VolumeCounter* c, int size) {
    if (!c->label()) return 0;
    fl_font(c->labelfont(), size);
    return static_cast<int>(fl_width(c->label()) + 0.5);
}

}  // namespace

void VolumeCounter::resize(int x, int y, int w, int h) {
    if (!place || fl_display == nullptr) {
        Fl_Counter::resize(x, y, w, h);
        return;
    }
    x = place->x(), y = place->y(), w = place->w(), h = place->h();
    // Kept once, before labelsize changes below, so that a place that grows again gets its label
    // back at full size.
    if (wanted == 0) wanted = labelsize();
    // The counter keeps its share of the place (the place and the gallery's Location counter are
    // scaled alike with the window), but leaves the smallest label its room.
    int counter = share > 0 ? static_cast<int>(std::lround(share * w)) : 2 * w / 3;
    counter = std::max(1, std::min(counter, w - textWidth(this, kSmallestLabel) - kLabelGap));
    // In a place 150 wide with a share of 0.6 the counter takes 90 if the smallest label leaves it
    // that much; the label then shrinks until its text is at most 55 wide or its size is 8.
    int size = wanted, text = textWidth(this, size);
    while (size > kSmallestLabel && text + kLabelGap > w - counter) text = textWidth(this, --size);
    labelsize(size);
    const int left = std::min(text + kLabelGap, std::max(0, w - counter));
    Fl_Counter::resize(x + left, y, std::max(1, std::min(counter, w - left)), h);
}

int VolumeCounter::handle(int event) {
    if (event != FL_KEYBOARD) return Fl_Counter::handle(event);
    const double before = value();
    const int used = Fl_Counter::handle(event);
    // With FL_WHEN_RELEASE the base class makes no callback for a key step, so it is made here; a
    // key that leaves the value as it was, as at the end of the range, makes none.
    if (used != 0 && value() != before) {
        clear_changed();
        do_callback();
    }
    return used;
}

void placeVolumeCounter(VolumeCounter* counter, KorvexGallery* gallery) {
    if (!counter || !gallery || !gallery->spareGroup) return;
    Fl_Group* at = gallery->spareGroup;
    counter->place = at;
    const Fl_Widget* location = gallery->locationCounter;
    const int counterWidth = location ? location->w() : 2 * at->w() / 3;
    if (fl_display != nullptr) {
        gallery->widenSpareGroup(textWidth(counter, counter->builtLabelSize()) + kLabelGap + counterWidth);
    }
    // Worked out after the widening, which may have changed the place's width.
    counter->share = static_cast<double>(counterWidth) / std::max(1, at->w());
    counter->resize(at->x() + at->w() / 3, at->y(), at->w() - at->w() / 3, at->h());
}
