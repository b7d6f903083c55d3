// The input pane that the Display, Movie and Plot viewer pages share in layout: its frame, a hidden
// box that the file field notifies, the "Input file" heading, the file field and "Browse file".
#pragma once

#include <FL/Fl_Widget.H>

#include <string>

class Fl_Box;
class Fl_Button;
class KorvexInpFile;

struct ViewerInputTexts {
    const char* heading;   // tooltip of "Input file"
    const char* field;     // tooltip of the file field and its text input
    const char* browse;    // tooltip of "Browse file"
};

struct ViewerInputWidgets {
    Fl_Box* specialFunction = nullptr;
    Fl_Box* inputLabel = nullptr;
    KorvexInpFile* inputFile = nullptr;
    Fl_Button* browseButton = nullptr;
};

// Builds the pane's widgets into the current group at (x, y, w, h). The field (single images,
// stacks when `images`) notifies the hidden box, whose callback is `notify` with `pane`; the
// button runs `browse` with the field.
ViewerInputWidgets buildViewerInputPane(int x, int y, int w, int h, bool images, const ViewerInputTexts& texts,
                                        Fl_Callback* notify, void* pane, Fl_Callback* browse);

// "Browse file" of the Display and Movie pages: the chooser of the suite's pairs. A chosen pair goes
// into the field by its base name; a file of another format is refused with its reason (for an
// image format that FX2FX imports, the conversion window is offered).
void browseViewerInput(KorvexInpFile* field);
// How "Convert" there opens FX2FX's conversion window (its title given): the command page's
// window, connected by the program at start-up; unconnected, nothing opens.
using ViewerConversion = void (*)(const std::string& title);
ViewerConversion& viewerConversion();
// After the field has evaluated a name that names no pair: why nothing is shown, in its summary line;
// for an emptied field (the field's empty target) the line's problem, if any, is cleared.
void showViewerInputProblem(KorvexInpFile* field);
