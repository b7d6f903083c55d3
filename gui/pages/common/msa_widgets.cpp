/*
 * Connects the plain mask and input data of the MSA pages to their FLTK widgets. A mask change
 * makes a round trip: which finds the field a widget stands for, read collects values and limits,
 * and write puts the adjusted mask back. The gallery overlay works from the same fields, but holds
 * pointers to the widgets rather than a copy of the mask. The other functions fill or measure
 * single fields and keep no state of their own.
 */
#include "pages/common/msa_widgets.h"

#include "pages/common/header_store.h"
#include "pages/common/scratch_file.h"
#include "shell/globals.h"
#include "shell/widgets.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Value_Input.H>
#include <FL/fl_draw.H>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <string>

namespace {

// The loops of which, read and write run over this list, so a new MaskField has to be added here
// as well as in both field functions.
constexpr MaskField kFields[] = {MaskField::centreX, MaskField::centreY, MaskField::radius,
                                 MaskField::width,   MaskField::height,  MaskField::topX,
                                 MaskField::bottomX, MaskField::topY,    MaskField::bottomY};

}  // namespace

Fl_Value_Input* MsaMaskFields::field(MaskField f) const {
    switch (f) {
    case MaskField::centreX: return centreX;
    case MaskField::centreY: return centreY;
    case MaskField::radius: return radius;
    case MaskField::width: return width;
    case MaskField::height: return height;
    case MaskField::topX: return topX;
    case MaskField::bottomX: return bottomX;
    case MaskField::topY: return topY;
    case MaskField::bottomY: return bottomY;
    }
    return nullptr;
}

// f is set only when true is returned. The null test keeps a null w from matching a field the page
// does not have.
bool MsaMaskFields::which(const Fl_Widget* w, MaskField& f) const {
    for (MaskField k : kFields)
        if (w != nullptr && field(k) == w) {
            f = k;
            return true;
        }
    return false;
}

// A field without a widget keeps the value and limits MsaMask starts with.
MsaMask MsaMaskFields::read() const {
    MsaMask mask;
    for (MaskField k : kFields)
        if (const Fl_Value_Input* v = field(k)) {
            Bounded& b = mask.field(k);
            b.value = v->value();
            b.min = v->minimum();
            b.max = v->maximum();
        }
    return mask;
}

void MsaMaskFields::write(const MsaMask& mask) const {
    // The copy is needed because MsaMask::field is not const and hands out a changeable reference.
    MsaMask values = mask;
    for (MaskField k : kFields)
        if (Fl_Value_Input* v = field(k)) {
            const Bounded& b = values.field(k);
            v->minimum(b.min);
            v->maximum(b.max);
            v->value(b.value);
        }
}

// 0.8 gives "0.800", 1 gives "1.000" and 25.7 gives "25": above 1 the decimals are cut off, not
// rounded.
std::string msaRadiusText(double radius) {
    if (msaRadiusPrecision(radius) == 0) return std::to_string(static_cast<long long>(radius));
    char text[64] = {};
    std::snprintf(text, sizeof text, "%.*f", msaRadiusPrecision(radius), radius);
    return text;
}

void showMsaRadius(Fl_Value_Input* radius) {
    if (radius == nullptr) return;
    // Only the text of the inner input is replaced; the valuator keeps its full value, so 25.7
    // stays 25.7 behind a shown "25".
    radius->input.value(msaRadiusText(radius->value()).c_str());
}

// FLTK calls this whenever it turns the value into text, so a value set by the program gets the
// same form as one the user has left.
int MsaRadiusInput::format(char* buffer) {
    // the toolkit's buffers for a valuator's text hold 128 characters
    return std::snprintf(buffer, 128, "%s", msaRadiusText(value()).c_str());
}

int MsaRadiusInput::handle(int event) {
    // The base class goes first, so that the text is rewritten from the value as it stands after
    // the focus loss has been handled.
    const int used = KeptValueInput::handle(event);
    if (event == FL_UNFOCUS) showMsaRadius(this);
    return used;
}

// Fl_Value_Input makes itself the parent of its inner text input, and that input holds the focus
// while the user types, hence the test of the parent. The answer holds only while the key event is
// being handled.
bool typedIntoField(const Fl_Widget* w) {
    const Fl_Widget* f = Fl::focus();
    return Fl::event() == FL_KEYDOWN && f != nullptr && (f == w || f->parent() == w);
}

// The gallery gets the widgets themselves, so they must stay alive as long as it uses them. The
// pointers of an overlay that is not chosen are set to null.
void showMsaOverlay(KorvexGallery& g, const MsaMaskFields& m, MsaOverlay overlay) {
    g.circleMode = overlay == MsaOverlay::circle;
    g.rectangleMode = overlay == MsaOverlay::rectangle;
    const bool circle = g.circleMode, rectangle = g.rectangleMode;
    g.circleCentred = circle ? m.centred : nullptr;
    g.circleX = circle ? m.centreX : nullptr;
    g.circleY = circle ? m.centreY : nullptr;
    g.circleRadius = circle ? m.radius : nullptr;
    g.rectangleCentred = rectangle ? m.centred : nullptr;
    g.rectangleWidth = rectangle ? m.width : nullptr;
    g.rectangleHeight = rectangle ? m.height : nullptr;
    g.rectangleX1 = rectangle ? m.topY : nullptr;      // across a line
    g.rectangleY1 = rectangle ? m.topX : nullptr;      // down the lines
    g.rectangleX2 = rectangle ? m.bottomY : nullptr;
    g.rectangleY2 = rectangle ? m.bottomX : nullptr;
    const bool counter = g.locationCounter != nullptr && g.locationCounter->visible();
    // Loading comes last, when the modes and pointers are all set, and starts from the location
    // the counter shows, or from 1 without a visible counter.
    g.loadImages(counter ? static_cast<int>(g.locationCounter->value()) : 1, &g);
}

MsaInput msaInputOf(const KorvexInpFile* field) {
    MsaInput in;
    if (field == nullptr) return in;
    in.exists = korvexFileExists(field->text());
    // Without a header the sizes stay 0, so usable() is false even when the files exist.
    if (const imFile* h = inputFieldHeader(*field)) {
        in.header = true;
        in.ifol = headerInt(*h, 1, 2);
        in.lines = headerInt(*h, 1, 13);
        in.pixels = headerInt(*h, 1, 14);
        in.particle = headerInt(*h, 1, 75);
    }
    return in;
}

void browseInputPair(KorvexInpFile* field) {
    KorvexFileBrowser browser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, true, "");
    // A cancelled choice leaves the field's text as it was.
    if (browser.count < 1 || browser.name.empty()) return;
    field->text(browser.name);
}

void applyScratchChoice(KorvexOutFile* field, bool yes) {
    if (yes) {
        const std::string directory = localScratchFile();
        const std::string proposed = proposedScratchName(directory, iPrefix, static_cast<long>(::getpid()));
        const std::string now = field->text();
        const std::string next = scratchFieldOnYes(now, directory, proposed);
        if (next != now) field->text(next);
    }
    // With "no" the text stays in the field but can no longer be edited.
    field->input->readonly(yes ? 0 : 1);
    field->input->color(yes ? field->editableColour : field->readOnlyColour);
    field->redraw();
}

void measureLabel(const char* text, Fl_Font font, int size, int& w, int& h) {
    // w must be 0 on entry to fl_measure, which would take another value as a width to wrap the
    // text at.
    w = h = 0;
    // Without an open display there are no font metrics, so the size is estimated from the longest
    // line. "ab" over "cdef" at size 14 gives 4 * 14 * 6 / 10 = 33 wide and 2 * 17 = 34 high.
    // Bytes are counted, so a character of several bytes counts more than once.
    if (fl_display == nullptr) {
        int longest = 0, lines = 1, run = 0;
        for (const char* c = text; *c; ++c) {
            if (*c == '\n') {
                ++lines;
                run = 0;
            } else {
                longest = std::max(longest, ++run);
            }
        }
        w = longest * size * 6 / 10;
        h = lines * (size + 3);
        return;
    }
    // fl_measure uses the current font, so it is set first, and it stays set after the return.
    fl_font(font, size);
    fl_measure(text, w, h, 0);
}
