#include "viewers/viewer_input_pane.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>

#include "viewers/file_fields.h"

ViewerInputWidgets buildViewerInputPane(int x, int y, int w, int h, bool images, const ViewerInputTexts& texts,
                                        Fl_Callback* notify, void* pane, Fl_Callback* browse) {
    ViewerInputWidgets v;
    auto* frame = new Fl_Box(x, y, w, h);
    frame->box(FL_DOWN_BOX);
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
    v.browseButton->callback(browse, v.inputFile);
    return v;
}
