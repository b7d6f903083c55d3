/*
 * Builds the input pane shared by the viewer pages and handles its "Browse file" button and its
 * problem line. The builder wires the field to a hidden box whose callback tells the page of a
 * change, and hands the field to the browse callback. A browsed pair is put into the field by its
 * base name; another file ends in an alert or in an offer to convert it. The conversion window is
 * reached through a function pointer that starts out null.
 */
#include "viewers/viewer_input_pane.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>

#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"

#include <string>

ViewerInputWidgets buildViewerInputPane(int x, int y, int w, int h, bool images, const ViewerInputTexts& texts,
                                        Fl_Callback* notify, void* pane, Fl_Callback* browse) {
    ViewerInputWidgets v;
    auto* frame = new Fl_Box(x, y, w, h);
    frame->box(FL_DOWN_BOX);
    // Never seen: it exists to carry the page's callback, which the field reaches through
    // notifyWidget below.
    v.specialFunction = new Fl_Box(x, y, 0, 0);
    v.specialFunction->hide();
    v.specialFunction->callback(notify, pane);
    v.inputLabel = new Fl_Box(x + 5, y + 15, 100, 30, "Input file");
    v.inputLabel->box(FL_NO_BOX);
    v.inputLabel->labelfont(FL_BOLD);
    v.inputLabel->labelsize(FL_NORMAL_SIZE);
    v.inputLabel->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    v.inputLabel->tooltip(texts.heading);
    v.inputFile = new KorvexInpFile(x + 5, y + 45, 400, images, false, false);
    v.inputFile->notifyWidget = v.specialFunction;
    v.inputFile->tooltip(texts.field);
    if (v.inputFile->input != nullptr) v.inputFile->input->tooltip(texts.field);
    v.browseButton = new Fl_Button(x + 410, y + 45, 140, 25, "Browse file");
    v.browseButton->box(FL_UP_BOX);
    v.browseButton->tooltip(texts.browse);
    // The callback's data is the field itself, so the field must live as long as the button.
    v.browseButton->callback(browse, v.inputFile);
    return v;
}

namespace {

// Accepts a bare name or one ending in .hed or .img. The comparison is case-sensitive, and substr
// relies on the base being no longer than the name.
bool pairName(const std::string& name) {
    const std::string base = cutExtension(name);
    const std::string extension = name.substr(base.size());
    return extension.empty() || extension == ".hed" || extension == ".img";
}

}  // namespace

void browseViewerInput(KorvexInpFile* field) {
    if (field == nullptr) return;
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "Project files", iPrefix, "*.{hed,img}", 0, false, false, "");
    // A cancelled or empty choice leaves the field as it was.
    if (chooser.count == 0 || chooser.name.empty()) return;
    const std::string& name = chooser.name;
    if (pairName(name)) {
        // The field and the viewers read the pair by its base name.
        field->text(cutExtension(name));
        return;
    }
    if (!foreignImageName(name)) {
        dialogs().alert("The file " + name + " is not a KORVEX image file");
        return;
    }
    const int answer = dialogs().choice("The file " + name +
                                            " is not a KORVEX image file.\nConvert it into a KORVEX image file with "
                                            "FX2FX first (conversion window).",
                                        "Close", "Convert", nullptr);
    // Answer 1 is "Convert". The pointer is tested because nothing may have been connected yet.
    if (answer == 1 && viewerConversion()) viewerConversion()("F-S-C import via FX2FX");
}

ViewerConversion& viewerConversion() {
    // A function-local static returned by reference, so start-up code can assign to it and later
    // calls see the same pointer.
    static ViewerConversion open = nullptr;
    return open;
}

void showViewerInputProblem(KorvexInpFile* field) {
    if (field == nullptr) return;
    const std::string name = field->text();
    if (!name.empty()) {
        // The red label marks a problem line, so an ordinary summary in another colour is left
        // alone.
        field->showProblem(korvexPairProblem(name));
    } else if (field->summary != nullptr && field->summary->labelcolor() == FL_RED) {
        // what the line said about the last name goes with it; a summary stays
        field->showProblem("");
    }
}
