// What the widgets of the MSA pages share: the MSA mask block's nine value fields taken together,
// read into and written from the plain mask (msa_mask.h), the radius shown as its rule says, the
// overlay that has an image gallery draw the mask over its tiles and drag it; the input pair as
// its field read it, the browse of an input field, the scratch-file choice and a label's size.
#pragma once

#include "pages/common/msa_mask.h"
#include "shell/widgets.h"

#include <FL/Enumerations.H>

#include <string>

class Fl_Check_Button;
class Fl_Value_Input;
class Fl_Widget;
class KorvexGallery;
class KorvexInpFile;
class KorvexOutFile;

struct MsaMaskFields {
    Fl_Check_Button* centred = nullptr;   // "Centred mask"
    Fl_Value_Input* centreX = nullptr;
    Fl_Value_Input* centreY = nullptr;
    Fl_Value_Input* radius = nullptr;
    Fl_Value_Input* width = nullptr;
    Fl_Value_Input* height = nullptr;
    Fl_Value_Input* topX = nullptr;
    Fl_Value_Input* bottomX = nullptr;
    Fl_Value_Input* topY = nullptr;
    Fl_Value_Input* bottomY = nullptr;

    Fl_Value_Input* field(MaskField f) const;
    // Which field `w` is; false for a widget that is none of the nine.
    bool which(const Fl_Widget* w, MaskField& f) const;
    // Values and limits of the fields.
    MsaMask read() const;
    // Limits, then values, each as it stands (nothing clamped, no callback).
    void write(const MsaMask& mask) const;
};

// The radius field's text: a radius in pixels without decimals (the field keeps its value), a
// fraction with three.
std::string msaRadiusText(double radius);
void showMsaRadius(Fl_Value_Input* radius);

// The mask's radius field: shown as msaRadiusText says whatever set its value, and what was typed
// once the field is left, while its step stays fine enough that a fraction can be typed into it
// after a radius in pixels was shown.
class MsaRadiusInput : public KeptValueInput {
public:
    using KeptValueInput::KeptValueInput;
    int format(char* buffer) override;
    int handle(int event) override;
};

// A key press typed into `w` itself (or into its own input).
bool typedIntoField(const Fl_Widget* w);

enum class MsaOverlay { none, circle, rectangle };

// The gallery draws the mask on these fields over its tiles (the circle, or the rectangle with
// its Y corners across a line and its X corners down), or no mask; then loads its tiles again
// from the location it shows.
void showMsaOverlay(KorvexGallery& gallery, const MsaMaskFields& fields, MsaOverlay overlay);

// What an input field read of its pair: whether both files exist and the sizes of its header
// record (none without one).
MsaInput msaInputOf(const KorvexInpFile* field);

// "Browse file" of an input field: the chosen pair (of the project's prefix) becomes its text, as
// if typed; a cancelled chooser changes nothing.
void browseInputPair(KorvexInpFile* field);

// The scratch-file field after its "Yes" or "No": "Yes" proposes a name in the local scratch
// directory (for an empty field or an older name there) and makes it editable; "No" makes it
// read-only and keeps its text.
void applyScratchChoice(KorvexOutFile* field, bool yes);

// The size of a label's text as it is drawn; an estimate while no display is open.
void measureLabel(const char* text, Fl_Font font, int size, int& w, int& h);
