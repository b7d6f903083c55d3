/*
 * Builds and drives two pages that share nearly all their code, number 18 (refinement) and number
 * 20 (aligned particles), each made of a file pane, a parameter pane and a gallery pane. A new
 * input name reaches a hidden box's callback, which presets the mask, shows the images and resets
 * the parameters; a parameter's callback then narrows the re-run menu or closes the selection of
 * class averages, and the run buttons go through a table of run functions. The panes reach one
 * another through one global pointer per pane, looked up by page number. These pointers are null
 * until a pane is fully built and again after it is destroyed, so the shared operations test them,
 * and mostly an open project (iPrefix) too, before touching a widget.
 */
#include "pages/msa/msa_page.h"
#include "shell/environment.h"

#include "pages/common/page_load.h"
#include "pages/msa/msa_logic.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/group_fill.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/widgets.h"
#include "shell/wrapped_tabs.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>
#include <FL/fl_draw.H>


#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>

// Each pointer is set by its make function once the constructor has returned, and cleared by the
// pane's destructor. A callback that runs while a pane is still being built therefore does not
// find that pane here, and the operations that need it return without effect.
KorvexMSAandClassificationLeft* msaAndClassificationLeftBox = nullptr;
KorvexMSAandClassificationMiddle* msaAndClassificationMiddleBox = nullptr;
KorvexMSAandClassificationRight* msaAndClassificationRightBox = nullptr;
KorvexMSAandClassification2Left* msaAndClassification2LeftBox = nullptr;
KorvexMSAandClassification2Middle* msaAndClassification2MiddleBox = nullptr;
KorvexMSAandClassification2Right* msaAndClassification2RightBox = nullptr;
// The input names as last seen by the file pane: its handler fills them on each show of the page,
// either from the text in the field or from the project file. A recorded name may belong to a pair
// that does not exist, in which case the field itself stays empty.
msaAndClassificationInputFiles msaAndClassificationInput;
msaAndClassification2InputFiles msaAndClassification2Input;

namespace {

// The page number that selects the refinement variant. Every choice between the two pages tests
// for this number alone, so any other value is treated as the aligned-particles page, whose number
// is 20.
constexpr int kRefinement = 18;

bool refinement(int page) { return page == kRefinement; }

// A snapshot of one page's three pane pointers. It owns nothing and does not follow later changes
// of the globals, so take a new one in each operation instead of keeping it. A single pointer may
// be null while the others are set; all() is for operations that need the whole page.
struct Panes {
    MsaFilePane* left;
    MsaParameterPane* middle;
    MsaGalleryPane* right;
    bool all() const { return left && middle && right; }
};

Panes panesOf(int page) {
    if (refinement(page)) return {msaAndClassificationLeftBox, msaAndClassificationMiddleBox, msaAndClassificationRightBox};
    return {msaAndClassification2LeftBox, msaAndClassification2MiddleBox, msaAndClassification2RightBox};
}

// The reference leads to a table that lives as long as the program, so callers may hold it during
// a run. The entries can be empty, which is why the callbacks test each one before they call it.
MsaRuns& runsOf(int page) { return refinement(page) ? msaAndClassificationRuns() : msaAndClassification2Runs(); }

void redrawWindow() {
    if (iWindow) iWindow->redraw();
}

void setActive(Fl_Widget* w, bool on) {
    if (on) w->activate();
    else w->deactivate();
}

void setShown(Fl_Widget* w, bool on) {
    if (on) w->show();
    else w->hide();
}

// How often a mask was preset or fitted, index 0 for the refinement page and 1 for the aligned
// page. presetMask adds one for every mask it writes, and drawMask adds one when it had to change
// the mask to make it fit; nothing here sets a count back. A caller can compare two readings of
// msaPresetCount to learn whether the mask was replaced in between.
std::array<long, 2> presets{};
long& presetCountOf(int page) { return presets[refinement(page) ? 0 : 1]; }

// The gallery has to be the tab's first child. A null tab, an empty one, or one whose first child
// is another kind of widget gives nullptr, so callers can pass a tab without testing it first.
KorvexGallery* galleryOf(Fl_Group* tab) {
    return tab && tab->children() > 0 ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
}

// Every operation of the page's rules that the callbacks share, by page.
void updateRunButtons(int page, bool classification, bool removeBad, bool bandpass);
void deactivateSelectGroup(int page);
bool presetMask(int page);
void drawMask(int page);
void displayInput(int page);
bool resetValues(int page, bool restoreUserValues);

// ---- building ----

Fl_Box* rowLabel(int x, int y, int w, int h, const char* text, const char* tip) {
    // FLTK keeps the pointers passed as label and tooltip, not copies of the text. The strings
    // must therefore outlive the box, as the literals and file-level constants passed here do; a
    // temporary std::string would leave a dangling label.
    auto* b = new Fl_Box(x, y, w, h, text);
    b->box(FL_NO_BOX);
    b->labelfont(FL_HELVETICA_BOLD);
    b->labelsize(FL_NORMAL_SIZE);
    // drawn from the box's foot: a larger font grows away from the field below
    b->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_BOTTOM);
    if (tip) b->tooltip(tip);
    return b;
}

Fl_Box* caption(int x, int y, int w, int h, const char* text, const char* tip = nullptr) {
    auto* b = new Fl_Box(x, y, w, h, text);
    b->box(FL_NO_BOX);
    b->labelsize(FL_NORMAL_SIZE);
    b->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    if (tip) b->tooltip(tip);
    return b;
}

// The measured width plus 8 pixels of slack, so a text 92 pixels wide asks for 100. Rows use it to
// place a field behind its label, which keeps the two apart when the user's font is larger than
// the one the fixed positions were chosen for.
int textWidth(const char* text, Fl_Font font = FL_HELVETICA) {
    int w = 0, h = 0;
    measureLabel(text, font, FL_NORMAL_SIZE, w, h);
    return w + 8;
}

// The field travels as the callback's data and is cast back to KorvexInpFile in
// inputFileButton_cb. It must already exist when its button is made, so each input row creates the
// field first, and passing any other widget type here would break that cast unnoticed.
Fl_Button* browseButton(int x, int y, const char* tip, KorvexInpFile* field) {
    auto* b = new FittedButton(x, y, 140, 25, "Browse file");
    b->box(FL_UP_BOX);
    b->color(FL_BACKGROUND_COLOR);
    b->tooltip(tip);
    b->callback(MsaFilePane::inputFileButton_cb, field);
    return b;
}

// With summary the field is 40 high instead of 25, and the row below has to leave that room. The
// hook becomes the field's notifyWidget: one of the pane's hidden boxes, whose callback presets
// the mask and resets the parameters for the new input.
KorvexInpFile* inputField(int x, int y, bool summary, const char* tip, Fl_Widget* hook) {
    auto* f = new KorvexInpFile(x, y, 400, summary ? 40 : 25, nullptr, false, summary, summary, false, false);
    f->input->tooltip(tip);
    f->notifyWidget = hook;
    return f;
}

// The label stands to the right of the field, so the field gives way when the label is long. With
// the pane's edge at 600, x at 5 and a label width of 200, the field gets min(400, 600 - 5 - 200 -
// 5) = 390. The name inside is read-only because it is generated, not typed.
KorvexOutFile* outputField(int x, int y, int paneRight, const char* label, const char* tip) {
    // 400 wide, narrower where a large font's label would pass the pane's edge
    const int width = std::min(400, paneRight - x - textWidth(label) - 5);
    auto* f = new KorvexOutFile(x, y, width, 25, label);
    f->align(FL_ALIGN_RIGHT);
    f->labelsize(FL_NORMAL_SIZE);
    f->input->readonly(1);
    f->input->color(f->readOnlyColour);
    f->tooltip(tip);
    f->input->tooltip(tip);
    return f;
}

// Both buttons of a pair get the same callback and the same data, the pane. The callback tells
// them apart by comparing the widget pointer it receives with the pane's members, so the members
// must be set from these return values.
Fl_Radio_Round_Button* radio(int x, int y, int w, int h, const char* label, const char* tip, Fl_Callback* cb,
                             void* data) {
    auto* b = new Fl_Radio_Round_Button(x, y, w, h, label);
    b->labelsize(FL_NORMAL_SIZE);
    b->tooltip(tip);
    b->callback(cb, data);
    return b;
}

const char* const kScratchTip =
    "The MSA calculations can be made faster if a local scratch file is used. Here you can specify the path and name "
    "of such a scratch file.";
const char* const kOriginalTip =
    "Give the name of the input file which is expected to contain the original prepared (non-moved) particles to be "
    "used to avoid interpolation errors which occur when images are moved more than once.";

}  // namespace

// The run functions of page 18, built on the first call and shared afterwards. The entries go to
// the members of MsaRuns by position. The last two differ only in the flag they pass on, so
// swapping them would still compile but would mix up the full load and the load of the parameters
// alone.
MsaRuns& msaAndClassificationRuns() {
    static MsaRuns runs{
        [](Fl_Widget* b, bool loadOnly) { return msaRunAll(18, b, loadOnly); },
        [](Fl_Widget* b, bool loadOnly) { return msaRunBandpass(18, b, loadOnly); },
        [](Fl_Widget* b, int item) { return msaReRun(18, b, item); },
        [](Fl_Widget* b, bool loadOnly) { return msaExtractRun(18, b, loadOnly); },
        [](bool loadOnly) { return msaUseAllRun(18, loadOnly); },
        [] { return msaLoadFromProjectFile(18, false); },
        [] { return msaLoadFromProjectFile(18, true); },
    };
    return runs;
}

// The same table for page 20. The page number is written into every entry, so an entry copied from
// the other table without changing it would run the other page's calculation from this page's
// buttons.
MsaRuns& msaAndClassification2Runs() {
    static MsaRuns runs{
        [](Fl_Widget* b, bool loadOnly) { return msaRunAll(20, b, loadOnly); },
        [](Fl_Widget* b, bool loadOnly) { return msaRunBandpass(20, b, loadOnly); },
        [](Fl_Widget* b, int item) { return msaReRun(20, b, item); },
        [](Fl_Widget* b, bool loadOnly) { return msaExtractRun(20, b, loadOnly); },
        [](bool loadOnly) { return msaUseAllRun(20, loadOnly); },
        [] { return msaLoadFromProjectFile(20, false); },
        [] { return msaLoadFromProjectFile(20, true); },
    };
    return runs;
}

long msaPresetCount(int page) { return presetCountOf(page); }

// ================================ the file pane ================================

MsaFilePane::MsaFilePane(int pageNumber, int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label), page(pageNumber) {
    // The Fl_Group base has made this pane the current group, so every widget created from here to
    // the final end() becomes its child without being added by hand. The frame is made first
    // because a group draws its children in order: created later, it would be painted over the
    // fields.
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    // Never seen, with no size of its own: it exists to carry a callback with the pane as data.
    // The input fields get it as their notifyWidget, and specialFunction_cb recovers the pane from
    // the data.
    specialFunctionBox = new Fl_Box(X, Y, 0, 0);
    specialFunctionBox->hide();
    specialFunctionBox->callback(specialFunction_cb, this);
    // the words of pages 17 and 22 ("How to continue?") load the refinement page, replaying nothing new
    if (refinement(page)) korvexOptionFields(page).loadFromProjectFile = [] { msaLoadFromProjectFile(kRefinement, false); };
    const bool ref = refinement(page);
    // Offsets of the output and parallel sections below the pane's top, set by the branch that
    // builds the inputs, since the refinement page has four input rows and the other page one. If
    // a row is added to a branch, both offsets have to move with it.
    int outputTop = 0, mpiTop = 0;
    if (ref) {
        // The particle field needs a hook of its own, because a new particle file must also
        // rebuild the gallery of input images. The other three inputs of this page use
        // specialFunctionBox, which on the refinement page leaves that gallery alone.
        specialParticleImagesFunctionBox = new Fl_Box(X, Y, 0, 0);
        specialParticleImagesFunctionBox->hide();
        specialParticleImagesFunctionBox->callback(specialParticleImagesFunction_cb, this);

        input3DLabel = rowLabel(X + 5, Y + 10, 100, 20, "Input file with last 3D volume",
                                "This input file is expected to contain the last 3D volume which is to be used to "
                                "create the reprojections of the input class averages. The class averages will be "
                                "aligned to their reprojections and the alignment parameters will be used to move the "
                                "related particle images (a '4-D ABC procedure). The moved particle images will "
                                "finally  be treated by MSA and classified.");
        input3D = inputField(X + 5, Y + 30, false,
                             "Give the name of the input file which is expected to contain the last 3D volume, which "
                             "is to be used to create the reprojections of the input class averages. The class "
                             "averages  will be aligned to their reprojections and the alignment parameters will be  "
                             "used to move the related particle images(a '4-D ABC' procedure). The moved particle "
                             "images will finally be treated by MSA and classified.",
                             specialFunctionBox);
        input3DButton = browseButton(X + 410, Y + 30,
                                     "Browse for the input file which is expected to contain the last 3D volume which "
                                     "is to be used to create the reprojections of the input class averages. The "
                                     "class averages will be aligned to their reprojections and the alignment "
                                     "parameters will be used to move the related particle images (a '4-D ABC' "
                                     "procedure). The moved particle images will finally  be treated by MSA and "
                                     "classified.",
                                     input3D);

        inputClassAveragesLabel =
            rowLabel(X + 5, Y + 60, 100, 20, "Input class averages file from which the 3D volume was created",
                     "This input file is expected to contain the class averages file from which the 3D volume was "
                     "created. These class averages will be aligned to their 3-D reprojections and the alignment "
                     "parameters will be used to move the related particle images (a '4-D ABC' procedure). The moved "
                     "particle images will finally  be treated by MSA and classified.");
        inputClassAverages = inputField(X + 5, Y + 80, false,
                                        "Give the name of the input file which is expected to contain class averages "
                                        "file from which the 3D volume was created. These class averages will be "
                                        "aligned to their 3-D reprojections and the alignment parameters will be used "
                                        "to move the related particle images (a '4-D ABC' procedure). The moved "
                                        "particle images will finally  be treated by MSA and classified.",
                                        specialFunctionBox);
        inputClassAveragesButton = browseButton(
            X + 410, Y + 80, "Browse for the input file which is expected to contain the (prepared and moved) particles.",
            inputClassAverages);

        inputParticlesLabel = rowLabel(X + 5, Y + 110, 100, 20, "Input (moved) particles file",
                                       "The input file is expected to contain the (prepared and moved) particle images "
                                       "which are to be classified.");
        // The one input of this page with a summary line, hence 40 high: it runs from 130 to 170,
        // where the next label starts. That is why the rows lie at 10, 60, 110 and then 170, not
        // 160.
        inputParticles = inputField(X + 5, Y + 130, true,
                                    "Please give the name of the input file which is expected to contain the (prepared "
                                    "and moved) particle images which are to be classified.",
                                    specialParticleImagesFunctionBox);
        inputParticlesButton = browseButton(X + 410, Y + 130,
                                            "Browse for the input file which is expected to contain the (prepared and "
                                            "moved) particle images which are to be classified.",
                                            inputParticles);

        inputOriginalLabel =
            rowLabel(X + 5, Y + 170, 100, 20, "Input file with original (non-moved) particle images", kOriginalTip);
        inputOriginal = inputField(X + 5, Y + 190, false, kOriginalTip, specialFunctionBox);
        inputOriginalButton = browseButton(X + 410, Y + 190,
                                           "Browse for the input file which is expected to contain the original "
                                           "prepared (non-moved) particles to be used to avoid interpolation errors "
                                           "which occur when images are moved more than once.",
                                           inputOriginal);
        outputTop = 220;
        mpiTop = 395;
    } else {
        const char* tip = "The input file is expected to contain the images with the aligned particle which are to be "
                          "classified.";
        // The aligned page has a single input, so one hidden box serves it: for this page
        // specialFunction_cb also displays the images, which the refinement page leaves to its
        // second box.
        inputAlignedParticlesLabel = rowLabel(X + 5, Y + 10, 100, 20, "Input file with aligned particle images", tip);
        inputAlignedParticles = inputField(X + 5, Y + 30, true,
                                           "Give the name of the input file which is expected to contain the images "
                                           "with the aligned particle which are to be classified.",
                                           specialFunctionBox);
        inputAlignedParticlesButton = browseButton(X + 410, Y + 30,
                                                   "Browse for the input file which is expected to contain the images "
                                                   "with the aligned particle which are to be classified.",
                                                   inputAlignedParticles);
        // below the input row and its summary line (40 high)
        outputTop = 70;
        mpiTop = 245;
    }
    // The labels were made 100 wide and now get the width of their bold text, limited to the pane
    // less 10, so that the area answering with the tooltip matches the words. Labels belonging to
    // the other page are null and are passed over, which requires the members to start as null.
    for (Fl_Box* b : {input3DLabel, inputClassAveragesLabel, inputParticlesLabel, inputOriginalLabel,
                      inputAlignedParticlesLabel})
        if (b) b->size(std::min(textWidth(b->label(), FL_HELVETICA_BOLD), W - 10), b->h());

    outputFilesLabel = rowLabel(X + 5, Y + outputTop, 100, 20, "Output files",
                                "List of output files. Note that the file names are created automatically.");
    // The output rows start 25 below the heading and lie 30 apart. On the refinement page the
    // extra row for moved particles pushes the other four down: 245, 275, 305, 335 and 365, the
    // last ending at 390, just above the parallel section at 395. The aligned page has its four at
    // 95 to 185.
    int row = Y + outputTop + 25;
    if (ref) {
        outputMovedParticles = outputField(X + 5, row, X + W, "Moved particle images",
                                           "This output file will contain the moved particle images (class "
                                           "members).\n\nNote that the name of this file is created automatically.");
        row += 30;
    }
    outputMSAEigenimages = outputField(X + 5, row, X + W, "MSA eigenimages",
                                       "This output file will contain the MSA eigenimages.\n\nNote that the name of "
                                       "this file is created automatically.");
    outputAllClassAverages = outputField(X + 5, row + 30, X + W, "All class averages",
                                         ref ? "This output file will contain all class averages.\n\nNote that the "
                                               "name of this file is created automatically."
                                             : "The output file will contain all class averages.\n\nNote that the "
                                               "name of this file is created automatically.");
    outputClassAveragesAfterRemove =
        outputField(X + 5, row + 60, X + W, "Class averages after remove",
                    "This output file will contain the 'good' aligned class averages which means that the 'bad' class "
                    "averages were removed.\n\nNote that the name of this file is created automatically.");
    outputExtractedClassAverages =
        outputField(X + 5, row + 90, X + W, "Extracted final class averages",
                    ref ? "This output file will contain your extracted best class averages to be used for a "
                          "subsequent 3D reconstruction (next window).\n\nNote that the name of this file is created "
                          "automatically."
                        : "This output file will contain your extracted best class averages.\n\nNote that the name "
                          "of this file is created automatically.");

    // FLTK radio buttons switch off their siblings in the same parent group. This group keeps the
    // Yes/No pair of the parallel mode apart from the pair for the scratch file; in one common
    // group, choosing an answer to one question would clear the answer to the other.
    mpiGroup = new Fl_Group(X + 5, Y + mpiTop, 290, 70);
    mpiLabel = rowLabel(X + 5, Y + mpiTop, 100, 25, "Run in parallel mode",
                        "Please specify if the calculations should run in parallel mode using the MPI facilities or "
                        "in single processor mode.");
    mpiLabel->size(textWidth(mpiLabel->label(), FL_HELVETICA_BOLD), 25);
    mpiParallelisation = radio(X + 5, Y + mpiTop + 25, 60, 25, "Yes", "Calculate in MPI parallel mode.",
                               parallelRadioButton_cb, this);
    mpiSingle = radio(X + 75, Y + mpiTop + 25, 60, 25, "No", "Calculate in single processor mode.",
                      parallelRadioButton_cb, this);
    // The state built here is the one parallelRadioButton_cb would produce for "No": single mode
    // selected, the node count and the scratch-file choice inactive. Setting the value does not
    // run the callback, so the three widgets are switched off by hand further down.
    mpiSingle->value(1);
    // At least 2 nodes, since one process does nothing but input and output. The 10 set below is
    // merely the value at construction: resetValues replaces it with the reset's number, 3 unless
    // the rule sets another.
    mpiNodes = new KorvexSpinner(X + 5, Y + mpiTop + 45, 200, 25, "Number of nodes:", 50);
    mpiNodes->labelBox()->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    Fl_Spinner* nodes = mpiNodes->spinner();
    nodes->type(FL_INT_INPUT);
    nodes->step(1);
    nodes->minimum(2);
    nodes->maximum(100);
    nodes->value(10);
    nodes->tooltip("Please specify the number of processors to be used.\nNote that one process is only doing "
                   "input/output. So if two nodes are available give a 3.");
    // The spinner's text is repeated on the surrounding widget so that the pointer also finds it
    // over the label, not just over the number.
    mpiNodes->tooltip(nodes->tooltip());
    // Makes mpiGroup the current group again. Without it, whatever is created next could become a
    // child of the spinner row and be moved and deactivated with it.
    mpiNodes->end();
    mpiNodes->deactivate();
    mpiGroup->end();

    const int fileTop = mpiTop + 50;
    scratchGroup = new Fl_Group(X + 300, Y + mpiTop, W - 305, 75);
    scratchLabel = rowLabel(X + 300, Y + mpiTop, 100, 25, "Specify path and name of MSA scratch file", kScratchTip);
    scratchLabel->size(std::min(textWidth(scratchLabel->label(), FL_HELVETICA_BOLD), W - 305), 25);
    mpiUseLocalFile = radio(X + 300, Y + mpiTop + 25, 60, 25, "Yes",
                            "Use a local scratch file to speed up the MSA calculations.", localNameButton_cb, this);
    mpiNoLocalFile = radio(X + 370, Y + mpiTop + 25, 60, 25, "No", "Do not use a local scratch file.",
                           localNameButton_cb, this);
    mpiNoLocalFile->value(1);
    // The scratch file is a choice of the parallel mode, so its two buttons stay unusable until
    // parallelRadioButton_cb is called for "Yes".
    mpiUseLocalFile->deactivate();
    mpiNoLocalFile->deactivate();
    // The name field starts at 410, or further right when the caption needs more room. With X = 0
    // a caption width of 92 ends at 392 and the field stays at 410; a width of 138 moves it to
    // 438. Its own width is then cut so that it ends at least 10 before the pane's right edge.
    const int nameX = std::max(X + 410, X + 300 + textWidth("MSA scratch file:"));
    scratchFileLabel = caption(X + 300, Y + fileTop, nameX - X - 300, 25, "MSA scratch file:",
                               "The MSA calculations can be made faster if a local scratch file is used. Here you can "
                               "specify the related parameters.");
    mpiLocalFileName = new KorvexOutFile(nameX, Y + fileTop, std::min(ref ? 180 : 200, X + W - 10 - nameX), 25);
    mpiLocalFileName->input->readonly(1);
    mpiLocalFileName->input->color(mpiLocalFileName->readOnlyColour);
    mpiLocalFileName->input->tooltip(kScratchTip);
    mpiLocalFileName->tooltip(kScratchTip);
    scratchGroup->end();
    end();
}

MsaFilePane::~MsaFilePane() {
    // Takes back the loader that the constructor put into the page's option fields, so that the
    // "How to continue?" words no longer start a load for a page whose file pane has gone.
    if (refinement(page)) korvexOptionFields(page) = KorvexOptionFields{};
    // Cleared only while it still points to this pane. If a new pane has already been stored,
    // destroying the old one must not wipe out the pointer to its successor.
    if (msaAndClassificationLeftBox == this) msaAndClassificationLeftBox = nullptr;
    if (msaAndClassification2LeftBox == this) msaAndClassification2LeftBox = nullptr;
}

// The one place that knows which field holds the images to be classified. The mask preset, the
// display and the reset all go through it, so they work unchanged on both pages.
KorvexInpFile* MsaFilePane::particleField() const { return refinement(page) ? inputParticles : inputAlignedParticles; }

KorvexMSAandClassificationLeft::KorvexMSAandClassificationLeft(int x, int y, int w, int h, const char* label)
    : MsaFilePane(18, x, y, w, h, label) {}

KorvexMSAandClassification2Left::KorvexMSAandClassification2Left(int x, int y, int w, int h, const char* label)
    : MsaFilePane(20, x, y, w, h, label) {}

int MsaFilePane::handle(int event) {
    // The input fields are filled when the page comes into view, not at construction, because the
    // project file may have changed while another page was open. FL_SHOW also reaches panes whose
    // page is not the current one; those, like all other events, get the group's normal handling.
    if (event != FL_SHOW || !currentPageShown()) return Fl_Group::handle(event);
    // A pending input reset for this page empties the particle field before the loop below. The
    // loop then sees an empty field and fills it from the project file instead of keeping the old
    // name.
    if (takeInputReset(page)) particleField()->text("");
    const bool ref = refinement(page);
    const std::vector<MsaInputKeys>& keys = ref ? msaRefinementInputKeys() : msaAlignedInputKeys();
    // Fields and records run parallel to the key table: entry i of the table fills fields[i] and
    // record[i], so the order must stay volume, class averages, particles, originals. On the
    // aligned page only entry 0 is replaced and its table has one entry, so the loop never reaches
    // the refinement fields, which that page does not have.
    KorvexInpFile* fields[] = {input3D, inputClassAverages, inputParticles, inputOriginal};
    std::string* record[] = {&msaAndClassificationInput.last3DVolume, &msaAndClassificationInput.classAverages,
                             &msaAndClassificationInput.particles, &msaAndClassificationInput.originalParticles};
    if (!ref) {
        fields[0] = inputAlignedParticles;
        record[0] = &msaAndClassification2Input.particles;
    }
    const auto value = [](const std::string& key) { return readProjectFile(projectFile, key); };
    const auto exists = [](const std::string& name) { return korvexFileExists(name); };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        KorvexInpFile* field = fields[i];
        const std::string text = field->text();
        // A name already in the field wins: it is recorded and the project file is not asked. The
        // keys are read only for a field that is empty.
        if (!text.empty()) {
            *record[i] = text;
            field->text(text);
            continue;
        }
        // Record and field can differ afterwards. If the first key is empty and the second names a
        // pair that does not exist, the record gets that name while the field stays empty, and no
        // third key is tried. An empty pick is not written to the field.
        const MsaPresetPick pick = msaPresetFromKeys(keys[i].keys, value, exists);
        *record[i] = pick.recorded;
        if (!pick.text.empty()) field->text(pick.text);
    }
    // The children learn of the show too (galleries and fields that follow it).
    Fl_Group::handle(event);
    // The show counts as handled whatever the children returned, since the pane has done its own
    // work for it.
    return 1;
}

void MsaFilePane::inputFileButton_cb(Fl_Widget*, void* field) { browseInputPair(static_cast<KorvexInpFile*>(field)); }

// Called for either button, and any widget other than the "Yes" button counts as "No". The node
// count and the two scratch-file buttons follow the answer. setonly() marks the button and clears
// its partner, so the pair also ends up right when the callback is called from code and not by a
// click.
void MsaFilePane::parallelRadioButton_cb(Fl_Widget* w, void* pane) {
    auto* l = static_cast<MsaFilePane*>(pane);
    const bool on = w == l->mpiParallelisation;
    for (Fl_Widget* d : {static_cast<Fl_Widget*>(l->mpiNodes), static_cast<Fl_Widget*>(l->mpiUseLocalFile),
                         static_cast<Fl_Widget*>(l->mpiNoLocalFile)})
        setActive(d, on);
    if (on) l->mpiParallelisation->setonly();
    else l->mpiSingle->setonly();
}

// Works like the callback of the parallel mode, for the scratch file: applyScratchChoice adjusts
// the name field to the answer, then the matching button is marked and its partner cleared.
void MsaFilePane::localNameButton_cb(Fl_Widget* w, void* pane) {
    auto* l = static_cast<MsaFilePane*>(pane);
    const bool yes = w == l->mpiUseLocalFile;
    applyScratchChoice(l->mpiLocalFileName, yes);
    if (yes) l->mpiUseLocalFile->setonly();
    else l->mpiNoLocalFile->setonly();
}

// The order matters. The mask is preset first, from the new input. On the aligned page the gallery
// is then rebuilt, which destroys the old one with whatever was drawn on it. The reset comes last:
// it draws the mask again, now on the new gallery, and at its very end brings back the stored
// parameters, which earlier steps would otherwise overwrite.
void MsaFilePane::specialFunction_cb(Fl_Widget*, void* pane) {
    const int page = static_cast<MsaFilePane*>(pane)->page;
    presetMask(page);
    if (!refinement(page)) displayInput(page);
    resetValues(page, true);
}

// The same chain for the particle field of the refinement page, where the gallery has to be
// rebuilt as well. The reset stays last for the same reasons: it redraws the mask on the new
// gallery and ends with the stored values.
void MsaFilePane::specialParticleImagesFunction_cb(Fl_Widget*, void* pane) {
    const int page = static_cast<MsaFilePane*>(pane)->page;
    presetMask(page);
    displayInput(page);
    resetValues(page, true);
}

// ================================ the parameter pane ================================

namespace {

// Ends in the middle of a sentence on purpose: the parameter pane appends "inner radius ..." or
// "outer radius ..." to it. kBandpassTip below is a beginning of the same kind, completed for the
// low and the high cut.
const char* const kHermitianTip =
    "An hermitian image look like this: the upper half of the image will contain the (complex) real part, the lower "
    "half the (complex) imaginary part of the image.\n\nThe advantage of hermitian images is that too low and/or too "
    "high frequencies can easily be masked out.\n\nHere please specify the ";
const char* const kSigmaTip =
    "A class average will only be defined as a 'good' one if sigma of the image densities is within a certain "
    "range.\n\nThis range is the range around the mean (average) of the image densities plus/minus 'N'-times "
    "sigma.\n\nPlease specify 'N' here. Note that 'N' can be a decimal.";
const char* const kBandpassTip =
    "A band-pass filter will be imposed onto the class averages. This filter will reduce the influence of "
    "unimportant or disturbing spatial frequencies.\n\n";

Fl_Box* heading(int x, int y, int w, const char* text, const char* tip) {
    auto* b = new Fl_Box(x, y, w, 20, text);
    b->box(FL_NO_BOX);
    b->labelfont(FL_HELVETICA_BOLD);
    b->labelsize(FL_NORMAL_SIZE);
    b->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    if (tip) b->tooltip(tip);
    return b;
}

// Setting the value does not run the callback, so a page can be built with a box already checked
// without starting any of the page's reactions. Widgets that depend on the box must be given the
// matching state separately.
Fl_Check_Button* check(int x, int y, int w, int h, const char* label, bool bold, bool on, const char* tip,
                       Fl_Callback* cb, void* data) {
    auto* b = new Fl_Check_Button(x, y, w, h, label);
    if (bold) b->labelfont(FL_HELVETICA_BOLD);
    b->labelsize(FL_NORMAL_SIZE);
    b->value(on ? 1 : 0);
    if (tip) b->tooltip(tip);
    b->callback(cb, data);
    return b;
}

// One row made of a label and a number field: of the width w, labelWidth is kept for the label and
// the rest goes to the field. For w = 285 and a label width of 180 that leaves 105. The upper
// limit of 1000 is a start value; the reset and the eigenimage rule set tighter maxima on some of
// the spinners later.
KorvexSpinner* spinnerRow(int x, int y, int w, int labelWidth, const char* label, double value, double min,
                          bool integerType, const char* tip, Fl_Callback* cb, void* data) {
    auto* s = new KorvexSpinner(x, y, w, 20, label, w - labelWidth);
    s->labelBox()->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    s->labelBox()->labelsize(FL_NORMAL_SIZE);
    if (tip) s->labelBox()->tooltip(tip);
    Fl_Spinner* sp = s->spinner();
    // Without this the field accepts decimals. The type restricts what can be typed, and the
    // format keeps the display to whole numbers.
    if (integerType) {
        sp->type(FL_INT_INPUT);
        sp->format("%.0f");
    }
    sp->minimum(min);
    sp->maximum(1000);
    sp->step(1);
    sp->value(value);
    sp->textsize(FL_NORMAL_SIZE);
    if (tip) sp->tooltip(tip);
    sp->callback(cb, data);
    s->end();
    return s;
}

// A null tip is passed where the surrounding group has the tooltip: FLTK looks for one in the
// widget first and then in its parents, so the label and the field of such a row show the same
// text.
KorvexValueInput* clamped(int x, int y, int w, double value, double min, double max, double step, const char* tip,
                          Fl_Callback* cb, void* data) {
    auto* v = new KorvexValueInput(x, y, w, 20);
    v->bounds(min, max);
    v->step(step);
    v->value(value);
    v->textsize(FL_NORMAL_SIZE);
    if (tip) v->tooltip(tip);
    if (cb) v->callback(cb, data);
    return v;
}

// All mask fields share one callback with the pane as data; msaMaskUpdate_cb finds out which field
// it was called for. The limits given here hold until a mask is written into the fields, and for
// many of them they allow just the value 1. The radius gets a field class of its own.
Fl_Value_Input* maskField(int x, int y, const char* label, double value, double min, double max, double step,
                          const char* tip, void* pane, bool radius = false) {
    auto* v = radius ? new MsaRadiusInput(x, y, 50, 20, label) : new KeptValueInput(x, y, 50, 20, label);
    v->align(FL_ALIGN_LEFT);
    v->labelsize(FL_NORMAL_SIZE);
    v->textsize(FL_NORMAL_SIZE);
    v->bounds(min, max);
    v->step(step);
    v->value(value);
    v->tooltip(tip);
    v->callback(MsaParameterPane::msaMaskUpdate_cb, pane);
    return v;
}

Fl_Box* tipped(Fl_Box* b, const char* tip) {
    b->tooltip(tip);
    return b;
}

}  // namespace

MsaParameterPane::MsaParameterPane(int pageNumber, int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label), page(pageNumber) {
    box(FL_DOWN_BOX);
    // The geometry the pane is built with. relayout divides the current width and height by these
    // two sizes to get its scale, so they must never change later; the lower bound of 1 keeps a
    // pane built with no size from causing a division by zero.
    builtX_ = X;
    builtW_ = std::max(W, 1);
    builtH_ = std::max(H, 1);
    const bool ref = refinement(page);
    const int fieldX = X + W - 85;   // clamped fields: 75 wide, 10 before the right edge
    // A clamped field right of its label: at its place, or moved right (and narrowed) where a large
    // font's label needs the room.
    const auto fieldAfter = [&](int labelX, const char* label) {
        // With X = 0 and W = 300 the usual place is 215. A label at 15 that needs 160 ends at 175,
        // so the field stays at 215 and is 75 wide. A label needing 230 asks for 245, is held at
        // 230, and the field shrinks to 60. A field is thus never narrower than that, however
        // large the font.
        return std::min(std::max(fieldX, labelX + textWidth(label)), X + W - 70);
    };
    // the label's box ends before its field (a label too long for it is drawn smaller)
    const auto roomBefore = [&](int labelX, const char* label) { return fieldAfter(labelX, label) - labelX - 3; };
    const auto widthFrom = [&](int x) { return X + W - 10 - x; };
    const int halfX = X + W / 2;
    // Without a resizable child FLTK does not stretch the contents when the group changes size.
    // That is wanted here: the rows are placed one by one in relayout, and a second scaling by the
    // group would distort them.
    contentGroup = new Fl_Group(X, Y, W, ref ? 790 : 730);
    contentGroup->resizable(nullptr);
    // Registers a widget of the upper part as a row, with its offset from the pane's top, and
    // hands it back. The same offset appears twice in each call, once in the constructor and once
    // here. The registered one is what relayout uses, so the two have to be changed together.
    const auto up = [&](auto* w, int y, int h = 20) { return place(w, y, h, false); };
    // Leaves the new group open: widgets made next become its children until the caller calls
    // end(). It is registered as a container, which means relayout moves the group's own frame and
    // leaves its children to their own rows.
    const auto group = [&](int x, int y, int w, int h, bool lower = false) {
        auto* g = new Fl_Group(x, Y + y, w, h);
        g->resizable(nullptr);
        return place(g, y, h, lower, true);
    };

    msaClassificationNumberBox = up(spinnerRow(X + 5, Y + 15, W - 15, 180, "Give this MSA a number", 1, 1, false,
                  "During an image analysis MSA classification is called more than once.\n\nTo keep track and not to "
                  "overwrite previous results you have to specify a 'MSA' number here. This number will be used as "
                  "appendix for all output file names.",
                  msaClassificationNumberBox_cb, this),
       15);

    // Offsets for the aligned page. The alignment section of the refinement page takes 75 more,
    // which gives 115, 140 and 165. maskY must equal maskTop in relayout (165 or 90), because the
    // position of everything below the mask is calculated from it there.
    int hermY = 40, maskHeadY = 65, maskY = 90;
    if (ref) {
        alignmentHeading = up(heading(X + 5, Y + 40, W - 10, "Align class averages & move images",
                                      "The class averages will be aligned and the related class members (images) will "
                                      "be moved accordingly."),
                              40);
        const char* shiftTip =
            "Occasionally during an alignment some images are shifted out of the image field when compared w.r.t. "
            "certain references. Maybe the image is bad. Maybe it just doesn't jive with this particular reference "
            "whereas w.r.t. another reference it would be well aligned. The best thing then is just to do "
            "nothing.\n\nHere, give a maximum radial shift beyond which you don't shift the image.";
        const char* angleTip = "Here, you can specify the angular region within which the rotation angle is "
                               "searched.\n\nNote:\n180 is the maximal, -180 is the minimal limit";
        // The group is there to hold the tooltip for the whole row. Caption and field have none of
        // their own, so FLTK shows the group's text over both, and over the gap between them.
        Fl_Group* g = group(X + 15, 65, W - 20, 20);
        g->tooltip(shiftTip);
        up(caption(X + 15, Y + 65, roomBefore(X + 15, "Maximal shift"), 20, "Maximal shift"), 65);
        alignClassAveragesShiftBox =
            up(clamped(fieldAfter(X + 15, "Maximal shift"), Y + 65, widthFrom(fieldAfter(X + 15, "Maximal shift")), 0, 0, 100, 0.0001, nullptr, alignClassAveragesShiftBox_cb, this), 65);
        g->end();
        g = group(X + 15, 90, W - 20, 20);
        g->tooltip(angleTip);
        up(caption(X + 15, Y + 90, roomBefore(X + 15, "Maximal rotation angle"), 20, "Maximal rotation angle"), 90);
        alignClassAveragesAngleBox =
            up(clamped(fieldAfter(X + 15, "Maximal rotation angle"), Y + 90, widthFrom(fieldAfter(X + 15, "Maximal rotation angle")), 0, 0, 180, 0.0001, nullptr, alignClassAveragesAngleBox_cb, this), 90);
        g->end();
        hermY = 115;
        maskHeadY = 140;
        maskY = 165;
    }
    hermitianImagesButton =
        up(check(X + 5, Y + hermY, W - 10, 20, "Use hermitian images", true, true,
                 "You can use the input images or their hermitian versions for MSA and classification.\n\nAn hermitian "
                 "image look like this: the upper half of the image will contain the (complex) real part, the lower "
                 "half the (complex) imaginary part of the image.",
                 hermitianImagesButton_cb, this),
           hermY);
    up(heading(X + 5, Y + maskHeadY, W - 10, "MSA mask",
               ref ? "Here you can specify some parameters to define the MSA mask (area of interest during MSA "
                     "calculations)"
                   : "Here you can specify some parameters to define the MSA mask (area of interest during MSA "
                     "calculations)."),
       maskHeadY);

    // the ring mask of hermitian images
    ringMaskGroup = group(X + 5, maskY, W - 10, 45);
    {
        // Static because a tooltip is stored as a pointer: a local string would be gone when the
        // constructor returns. Both pages can share the strings since the text is the same for
        // them.
        static const std::string inner = std::string(kHermitianTip) + "inner radius of the MSA ring mask.";
        static const std::string outer = std::string(kHermitianTip) + "outer radius of the MSA ring mask.";
        up(caption(X + 15, Y + maskY, roomBefore(X + 15, "Inner radius of ring mask"), 20, "Inner radius of ring mask"), maskY);
        msaInnerRadius = up(clamped(fieldAfter(X + 15, "Inner radius of ring mask"), Y + maskY, widthFrom(fieldAfter(X + 15, "Inner radius of ring mask")), 0, 0, 1, 0.001, inner.c_str(),
                                    msaInnerRadius_cb, this),
                            maskY);
        up(caption(X + 15, Y + maskY + 25, roomBefore(X + 15, "Outer radius of ring mask"), 20, "Outer radius of ring mask"), maskY + 25);
        msaOuterRadius = up(clamped(fieldAfter(X + 15, "Outer radius of ring mask"), Y + maskY + 25, widthFrom(fieldAfter(X + 15, "Outer radius of ring mask")), 0, 0, 1, 0.01, outer.c_str(), msaOuterRadius_cb, this),
                            maskY + 25);
    }
    // Closed before the spatial mask is begun at the same height. The two must be siblings,
    // because a widget inside a hidden group is hidden with it and the layout shows one of them at
    // a time.
    ringMaskGroup->end();

    // the spatial mask
    spatialMaskGroup = group(X + 5, maskY, W - 10, 95);
    msaCentreMaskButton = up(check(X + 15, Y + maskY, W - 25, 20, "Centred mask", false, true,
                                   "Here you can specify if you would like to use a central mask (suggested) or not.",
                                   msaCentreMaskButton_cb, this),
                             maskY);
    {
        // Keeps the two shape buttons together as a pair of their own, so that marking one clears
        // the other and no other button.
        Fl_Group* shape = group(X + 15, maskY + 25, W - 25, 20);
        msaCircularButton =
            up(radio(X + 15, Y + maskY + 25, W / 2 - 20, 20, "Circular", "Use a circular mask.", msaMask_cb, this),
               maskY + 25);
        msaCircularButton->value(1);
        msaRectangleButton = up(radio(halfX, Y + maskY + 25, W / 2 - 10, 20, "Rectangular",
                                      ref ? "Use a rectangular mask" : "Use a rectangular mask.", msaMask_cb, this),
                                maskY + 25);
        shape->end();
    }
    // The third row of the mask section. The circle's fields and both forms of the rectangle's
    // fields are all built at this same height and lie on top of each other; applyMaskLayout
    // decides which of them is visible.
    const int fy = maskY + 50;
    circleGroup = group(X + 5, fy, W - 10, 45);
    {
        const char* cx = "The X coordinate of the centre of the circular mask.";
        const char* cy = "The Y coordinate of the centre of the circular mask.";
        const char* r = "The radius of the circular mask.";
        up(tipped(caption(X + 15, Y + fy, 65, 20, "Center X"), cx), fy);
        msaCircularCenterX = up(maskField(X + 80, Y + fy, nullptr, 0, 0, 1, 1, cx, this), fy);
        up(tipped(caption(halfX, Y + fy, 65, 20, "Center Y"), cy), fy);
        msaCircularCenterY = up(maskField(halfX + 65, Y + fy, nullptr, 0, 0, 1, 1, cy, this), fy);
        up(tipped(caption(X + 15, Y + fy + 25, 100, 20, "Radius"), r), fy + 25);
        msaCircularRadius = up(maskField(X + 115, Y + fy + 25, nullptr, 1, 0, FLT_MAX, 0.001, r, this, true), fy + 25);
    }
    circleGroup->end();
    // Holds the two ways to enter a rectangle: width and height for a centred mask, the corners
    // for a free one. Both groups are its children, so hiding this one for a circular mask hides
    // them together, while their own visibility keeps following the "Centred mask" box.
    rectangleGroup = group(X + 5, fy, W - 10, 45);
    sizeGroup = group(X + 5, fy, W - 10, 45);
    {
        const char* wt = "The width of the rectangular mask.";
        const char* ht = "The height of the rectangular mask.";
        up(tipped(caption(X + 15, Y + fy, 100, 20, "Width"), wt), fy);
        msaRectangleWidth = up(maskField(X + 115, Y + fy, nullptr, 1, 1, 1, 1, wt, this), fy);
        up(tipped(caption(X + 15, Y + fy + 25, 100, 20, "Height"), ht), fy + 25);
        msaRectangleHeight = up(maskField(X + 115, Y + fy + 25, nullptr, 1, 1, 1, 1, ht, this), fy + 25);
    }
    sizeGroup->end();
    cornerGroup = group(X + 5, fy, W - 10, 45);
    {
        const char* t17 = "The upper left X coordinate of the rectangular mask.";
        const char* t18 = "The lower right X coordinate of the rectangular mask.";
        const char* t19 = "The upper left Y coordinate of the rectangular mask.";
        const char* t20 = "The lower right Y coordinate of the rectangular mask.";
        up(tipped(caption(X + 15, Y + fy, 100, 20, "Top left"), t17), fy);
        msaRectangleTopX = up(maskField(X + 135, Y + fy, "X", 1, 1, 1, 1, t17, this), fy);
        msaRectangleTopY = up(maskField(X + 210, Y + fy, "Y", 1, 1, 1, 1, t19, this), fy);
        up(tipped(caption(X + 15, Y + fy + 25, 100, 20, "Bottom right"), t18), fy + 25);
        msaRectangleBottomX = up(maskField(X + 135, Y + fy + 25, "X", 1, 1, 1, 1, t18, this), fy + 25);
        msaRectangleBottomY = up(maskField(X + 210, Y + fy + 25, "Y", 1, 1, 1, 1, t20, this), fy + 25);
        // The corner fields report while a number is still being typed, when the mouse is
        // released, and also when the value did not change. The callback therefore has to cope
        // with half-typed numbers, which it does by asking typedIntoField.
        for (Fl_Value_Input* v : {msaRectangleTopX, msaRectangleTopY, msaRectangleBottomX, msaRectangleBottomY})
            v->when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED | FL_WHEN_RELEASE);
    }
    cornerGroup->end();
    // Visibility and activity at the start follow the two buttons as built, centred and circular:
    // corners hidden, rectangle hidden, centre coordinates inactive. The choice between ring mask
    // and spatial mask is left to the layout at the end of the constructor.
    if (msaCentreMaskButton->value()) cornerGroup->hide();
    else sizeGroup->hide();
    rectangleGroup->end();
    if (msaCircularButton->value()) rectangleGroup->hide();
    else circleGroup->hide();
    if (msaCentreMaskButton->value()) {
        msaCircularCenterX->deactivate();
        msaCircularCenterY->deactivate();
    }
    spatialMaskGroup->end();

    // the lower sections: rows from the sections' top
    const int lowTop = ref ? 270 : 210;
    // Lower rows are registered with their offset from the top of the lower sections, not from the
    // pane. The ring mask is 50 pixels shorter than the spatial one, and with this relayout can
    // move every row below the mask by changing a single number.
    const auto low = [&](auto* w, int y, int h = 20) { return place(w, y, h, true); };
    const auto lowGroup = [&](int x, int y, int w, int h) {
        auto* g = new Fl_Group(x, Y + lowTop + y, w, h);
        g->resizable(nullptr);
        return place(g, y, h, true, true);
    };
    // The position at construction for an offset within the lower sections. It goes together with
    // low or lowGroup, which register the same offset for the later layouts.
    const auto at = [&](int y) { return Y + lowTop + y; };
    lowerSectionsGroup = lowGroup(X, 0, W, ref ? 525 : 580);

    msaGroup = lowGroup(X, 0, W, 100);
    low(heading(X + 5, at(0), W - 10, "MSA",
                "Parameters to be specified for the MSA calculations (multivariate statistical analysis)."),
        0);
    {
        Fl_Group* g = lowGroup(X + 15, 25, W - 25, 20);
        msaModulationButton = low(radio(X + 15, at(25), W / 2 - 20, 20, "Modulation",
                                        "Use the modulation distance for MSA classification (suggested).", msa_cb, this),
                                  25);
        msaModulationButton->value(1);
        msaEuclidianButton = low(radio(halfX, at(25), W / 2 - 10, 20, "Euclidian",
                                       "Use the 'usual' Euclidian distance for MSA classification (not suggested).",
                                       msa_cb, this),
                                 25);
        g->end();
    }
    msaEigenimagesBox = low(spinnerRow(X + 15, at(50), W - 25, 180, "Number of eigenimages", 2, 2, true,
                                       "Please specify the number of eigenimages (axis in hyper space) to be "
                                       "calculated in MSA.",
                                       msaEigenimagesBox_cb, this),
                            50);
    // Shares the callback of the eigenimages. The limit it sets on the classification's
    // eigenimages comes out the same while the number of MSA eigenimages is unchanged, and its
    // closing steps are needed here as well: another number of iterations makes the MSA results
    // out of date.
    msaIterationsBox = low(spinnerRow(X + 15, at(75), W - 25, 180, "Number of iterations", 2, 2, true,
                                      "The eigenimages and the related eigenvalues are determined in an iterative "
                                      "process.\n\nPlease give the number of iterations wanted.",
                                      msaEigenimagesBox_cb, this),
                           75);
    msaGroup->end();

    classificationGroup = lowGroup(X, 100, W, 100);
    low(heading(X + 5, at(100), W - 10, "Classification", "Parameters to be specified for classification"), 100);
    {
        Fl_Group* g = lowGroup(X + 15, 125, W - 25, 20);
        classificationHACButton =
            low(radio(X + 15, at(125), W / 2 - 20, 20, "HAC",
                      "Use hierarchical ascendent classification (followed by a moving elements refinement)",
                      classification_cb, this),
                125);
        classificationHACButton->value(1);
        // "Hybrid" on the page; it stands for choice 1 of MsaReset::classification, and the HAC
        // button for choice 0.
        classificationKmeansButton =
            low(radio(halfX, at(125), W / 2 - 10, 20, "Hybrid",
                      "Use a hybrid classification which is a combination of K-means and hierarchical ascendent "
                      "classification (followed by a moving elements refinement).\n\nThis option is intended for very "
                      "large image data sets (> 50000 images) when the calculations using hierarchical ascendent "
                      "classification take too long.",
                      classification_cb, this),
                125);
        g->end();
    }
    classificationEigenimagesBox =
        low(spinnerRow(X + 15, at(150), W - 25, 180, "Number of eigenimages", 2, 2, true,
                       "Give the number of eigenimages to be used for classification.\n\nThe number of eigenimages can "
                       "be smaller than the MSA eigenimages (but not larger, of course). Usually all eigenimages are "
                       "used.",
                       classificationEigenimagesBox_cb, this),
            150);
    classificationClassesBox =
        low(spinnerRow(X + 15, at(175), W - 25, 180, "Number of classes", 2, 2, true,
                       "Please give the number of classes wanted.\n\nIf you have no idea about this number start with "
                       "many classes.Reduce the number of classes if there are too many class averages which look the "
                       "same.",
                       classificationClassesBox_cb, this),
            175);
    classificationGroup->end();

    classAveragesGroup = lowGroup(X, 200, W, 267);
    low(heading(X + 5, at(200), W - 10, "Class Averages", "Parameters to create class averages"), 200);
    {
        fractionGroup = lowGroup(X + 15, 225, W - 25, 40);
        fractionGroup->tooltip("During the classification the images in each class are sorted by their contribution "
                               "to the internal variance of that class. So one can enhance the class qualities by "
                               "ignoring the 'last' images of each class.\n\nPlease give the fraction of images to be "
                               "ignored (0: use all).");
        // The caption has two lines, and its room is measured from the second one alone, "class
        // members to ignore". The caption covers 225 to 265, so a field 20 high sits at 235 to be
        // centred beside it.
        low(caption(X + 15, at(225), roomBefore(X + 15, "class members to ignore"), 40, "Fraction of worst\nclass members to ignore"), 225, 40);
        classAveragesFractionBox =
            low(clamped(fieldAfter(X + 15, "class members to ignore"), at(235), widthFrom(fieldAfter(X + 15, "class members to ignore")), 0, 0, 1, 0.0001, nullptr, classAveragesFractionBox_cb, this), 235);
        fractionGroup->end();
    }
    automaskGroup = lowGroup(X + 15, 272, W - 25, 45);
    automaskButton = low(check(X + 15, at(272), W - 25, 20, "Automatically mask", false, true,
                               "Automatically mask the class averages.", automaskButton_cb, this),
                         272);
    // A group within the automask group, so that the threshold and its caption can be switched off
    // while the check box above them stays usable.
    automaskThresholdGroup = lowGroup(X + 25, 297, W - 35, 20);
    low(caption(X + 25, at(297), roomBefore(X + 25, "Threshold for automask"), 20, "Threshold for automask"), 297);
    automaskThreshold = low(clamped(fieldAfter(X + 25, "Threshold for automask"), at(297), widthFrom(fieldAfter(X + 25, "Threshold for automask")), 40, 0, 100, 0.0001, nullptr, automaskThreshold_cb, this), 297);
    automaskThresholdGroup->end();
    automaskGroup->end();
    classAveragesRemoveButton = low(check(X + 15, at(322), W - 25, 20, "Remove bad class averages if", false, false,
                                          "Here you can specify to ignore 'bad' classes.",
                                          classAveragesRemoveButton_cb, this),
                                    322);
    // The criteria are in a group without the "Remove bad class averages if" box. That box must
    // stay outside: it switches the group on and off, and inside it would deactivate itself with
    // no way back.
    removalCriteriaGroup = lowGroup(X + 25, 347, W - 35, 120);
    classAveragesRemoveButton1 = low(check(X + 25, at(347), W - 35, 20, "too few members", false, true,
                                           "Choosing this option means that classes with a too small number of class "
                                           "members will be ignored.",
                                           classAveragesRemoveButton_cb, this),
                                     347);
    // The field allows 1 member on the refinement page but no fewer than 2 on the aligned page.
    // resetValues reads this minimum back from the field, so the limit is kept in this one place.
    classAveragesRemoveButton1Box =
        low(spinnerRow(X + 40, at(372), W - 50, 155, "Minimal number", ref ? 1 : 2, ref ? 1 : 2, false,
                       "All classes with a smaller number of class members than specified here will be ignored.",
                       classAveragesRemoveButton_cb, this),
            372);
    classAveragesRemoveButton2 = low(check(X + 25, at(397), W - 35, 20, "too bad overall quality", false, true,
                                           "Choosing this option means that classes with a too 'bad' overall "
                                           "classification quality will be ignored.",
                                           classAveragesRemoveButton_cb, this),
                                     397);
    classAveragesRemoveButton3 = low(check(X + 25, at(422), W - 35, 20, "sigma in densities is", false, false,
                                           kSigmaTip, classAveragesRemoveButton_cb, this),
                                     422);
    sigmaGroup = lowGroup(X + 25, 447, W - 35, 20);
    sigmaGroup->tooltip(kSigmaTip);
    classAveragesRemoveButton3Box =
        low(clamped(X + 35, at(447), 65, 0, 0, 100, 0.0001, nullptr, classAveragesRemoveButton_cb, this), 447);
    low(caption(X + 105, at(447), W - 115, 20, "times sigma off average"), 447);
    sigmaGroup->end();
    // Sigma and the group around it start inactive because their check boxes start unchecked.
    // Setting a check box does not run its callback, so this state has to be given here.
    sigmaGroup->deactivate();
    removalCriteriaGroup->end();
    removalCriteriaGroup->deactivate();
    classAveragesGroup->end();

    bandpassFilterClassAveragesButton =
        low(check(X + 5, at(472), W - 10, 25, "Band-pass filter class averages", true, false,
                  "Here one can impose a band-pass filter onto the final class averages unwanted low frequency "
                  "information and/or noise.",
                  bandpassFilterClassAveragesButton_cb, this),
            472, 25);
    cutGroup = lowGroup(X + 5, 497, W - 10, 25);
    {
        // Static for the same reason as the ring mask's tooltips: the groups below keep the
        // pointers for as long as they live.
        static const std::string low1 = std::string(kBandpassTip) +
                                        "For example the very low spatial frequencies may often be strongly suppressed "
                                        "because they only describe unwanted low-resolution background.\n\nThe low "
                                        "frequency cut is associated with a high-pass Gaussian filter which will "
                                        "gradually cut off spatial frequencies lower than this value.";
        static const std::string high1 = std::string(kBandpassTip) +
                                         "For example, noise is described by high frequencies.\n\nThe high frequency "
                                         "cut is associated with a low-pass Gaussian filter which will gradually cut "
                                         "off spatial frequencies higher than this value.";
        Fl_Group* left = lowGroup(X + 5, 497, W / 2 - 5, 25);
        left->tooltip(low1.c_str());
        bandpassFilterClassAveragesLow =
            low(clamped(X + 55, at(497), 75, 0.1, 0, 1, 0.0001, nullptr, bandpassFilterClassAverages_cb, this), 497, 25);
        // The label is drawn to the left of the field, outside its box. The 50 pixels between the
        // group's left edge and the field are the room for it, and the loop below makes its font 2
        // smaller so that it fits.
        bandpassFilterClassAveragesLow->label("LF cut");
        left->end();
        Fl_Group* right = lowGroup(halfX, 497, W / 2 - 5, 25);
        right->tooltip(high1.c_str());
        bandpassFilterClassAveragesHigh =
            low(clamped(halfX + 50, at(497), 75, 0.8, 0, 1, 0.0001, nullptr, bandpassFilterClassAverages_cb, this), 497,
                25);
        bandpassFilterClassAveragesHigh->label("HF cut");
        right->end();
        for (KorvexValueInput* v : {bandpassFilterClassAveragesLow, bandpassFilterClassAveragesHigh}) {
            v->labelsize(FL_NORMAL_SIZE - 2);
            v->align(FL_ALIGN_LEFT);
        }
    }
    cutGroup->end();
    cutGroup->deactivate();
    lowerSectionsGroup->end();
    contentGroup->end();

    // the buttons below the rows
    const int half = (W - 30) / 2;
    // The buttons are not registered as rows, so relayout leaves them alone and a resize of the
    // pane moves them in the usual FLTK way. Two of them share a line with margins of 10: for W =
    // 300 each is 135 wide, from 10 to 145 and from 155 to 290.
    automaticButton = new FittedButton(X + 10, Y + 690, half, 25, "Automatic");
    automaticButton->tooltip("All values will be reset to the values in automatic mode.");
    automaticButton->callback(msaClassificationReset_cb, this);
    defaultButton = new FittedButton(X + 20 + half, Y + 690, half, 25, "Default");
    defaultButton->tooltip("All values will be reset to the default values, which are your values used in the "
                           "previous Run.");
    defaultButton->callback(msaClassificationReset_cb, this);
    msaClassificationRunAllButton = new FittedButton(X + 10, Y + 720, W - 20, 25, "Run all");
    msaClassificationRunAllButton->labelsize(FL_NORMAL_SIZE + 2);
    msaClassificationRunAllButton->tooltip("Run all calculations currently activated on this page.");
    msaClassificationRunAllButton->callback(msaClassificationRunAllButton_cb, this);
    msaClassificationReRunMenuButton = new KorvexMSAandClassificationMenuButton(X + 10, Y + 750, W - 20, 25, kMsaReRunLabel);
    msaClassificationReRunMenuButton->align(FL_ALIGN_INSIDE);
    msaClassificationReRunMenuButton->labelsize(FL_NORMAL_SIZE);
    msaClassificationReRunMenuButton->tooltip(
        "If you do not want to run all calculations once more you can re-run the calculations starting "
        "with:\n\nClassification:\nYou may want to test the classification. Using this button you can re-run the "
        "classification. If specified bad class averages are removed and if specified the good class averages are "
        "band-pass filtered.\n\nRemove bad class averages:\nYou may want to refine the class averages. Using this "
        "button you can re-run the removal of bad class averages. If specified the good class averages are band-pass "
        "filtered.\n\nBand-pass filter (good) class averages:\nUsing this button  you can impose a band-pass filter "
        "onto the final class averages.");
    msaClassificationReRunMenuButton->callback(msaClassificationReRunMenuButton_cb, this);
    // The index of an item is its meaning: it is what the re-run later receives, and
    // updateRunButtons writes its flags by the same index. The first item starts with the radio
    // mark and the third starts inactive. The button as a whole is off until a run or a parameter
    // change allows a re-run.
    for (std::size_t i = 0; i < kMsaReRunItems.size(); ++i)
        msaClassificationReRunMenuButton->add(kMsaReRunItems[i], 0, msaClassificationReRunMenuButton_cb, this,
                                              FL_MENU_RADIO | (i == 0 ? FL_MENU_VALUE : 0) |
                                                  (i == 2 ? FL_MENU_INACTIVE : 0));
    msaClassificationReRunMenuButton->deactivate();
    // The layout call that follows runs before the make function has stored this pane. Drawing the
    // mask and updating the menu find no middle pane and return, so what remains of the callback
    // here is its effect on the pane itself: the filler box, the visible groups and the row
    // positions.
    end();

    // The first layout, made the way the hermitian switch makes it.
    hermitianImagesButton_cb(hermitianImagesButton, this);
}

// Clears a global pointer only if it is this pane's, as the file pane does, so that a successor
// already stored is kept.
MsaParameterPane::~MsaParameterPane() {
    if (msaAndClassificationMiddleBox == this) msaAndClassificationMiddleBox = nullptr;
    if (msaAndClassification2MiddleBox == this) msaAndClassification2MiddleBox = nullptr;
}

KorvexMSAandClassificationMiddle::KorvexMSAandClassificationMiddle(int x, int y, int w, int h, const char* label)
    : MsaParameterPane(18, x, y, w, h, label) {}

KorvexMSAandClassification2Middle::KorvexMSAandClassification2Middle(int x, int y, int w, int h, const char* label)
    : MsaParameterPane(20, x, y, w, h, label) {}

// Collects pointers to the mask's widgets and no values: read() and write() on the result work on
// the live fields. It is cheap to make for each operation and must not be kept longer than the
// pane. The radius is the circle's; the centre fields are likewise those of the circular mask.
MsaMaskFields MsaParameterPane::maskFields() const {
    MsaMaskFields f;
    f.centred = msaCentreMaskButton;
    f.centreX = msaCircularCenterX;
    f.centreY = msaCircularCenterY;
    f.radius = msaCircularRadius;
    f.width = msaRectangleWidth;
    f.height = msaRectangleHeight;
    f.topX = msaRectangleTopX;
    f.bottomX = msaRectangleBottomX;
    f.topY = msaRectangleTopY;
    f.bottomY = msaRectangleBottomY;
    return f;
}

void MsaParameterPane::relayout() {
    const bool ref = refinement(page);
    const bool hermitian = hermitianImagesButton->value() != 0;
    // The rows are built for a content of 790 (730) pixels; it ends at 730 with the ring mask and at
    // 680 with the taller spatial mask, so that the last row stays above the buttons.
    const double scale = (hermitian ? 730.0 : 680.0) / (ref ? 790.0 : 730.0);
    // For the refinement page with the ring mask, the mask ends at 165 + 45 = 210 and the lower
    // sections start at 218. The last row there ends at 497 + 25 = 522, in all 740, and the scale
    // 730/790 brings it to 684, above the buttons at 690. With the spatial mask the sum is 165 +
    // 95 + 9 + 522 = 791, and 680/790 gives 681.
    const int maskTop = ref ? 165 : 90;
    const int maskBottom = maskTop + (hermitian ? 45 : 95);
    const int gap = hermitian ? (ref ? 8 : 9) : (ref ? 9 : 10);
    const int lowerTop = maskBottom + gap;
    // The pane in a window of another size: every place in proportion.
    const double kx = static_cast<double>(w()) / builtW_, ky = static_cast<double>(h()) / builtH_;
    // Turns an offset of the built layout into pixels: the scale for the chosen mask and the
    // pane's change of height act together. Horizontally there is no mask scale, so across uses
    // the change of width alone.
    const auto at = [&](int v) { return static_cast<int>(std::lround(ky * scale * v)); };
    const auto across = [&](int v) { return static_cast<int>(std::lround(kx * v)); };
    // Both edges of a row are rounded and the size is their difference, so rows that touch in the
    // built layout still touch afterwards. At a scale of 730/790 the ring mask's first row, 165 to
    // 185, becomes 152 to 171, which is 19 high and not 18 from rounding 20 alone.
    for (const Row& r : rows_) {
        const int top = (r.lower ? lowerTop : 0) + r.y;
        const int y0 = at(top), y1 = at(top + r.h);
        const int x0 = x() + across(r.x), x1 = x() + across(r.x + r.w);
        Fl_Widget* w = r.widget;
        // The qualified call sets the group's own rectangle without Fl_Group::resize, which would
        // move the children too. They have rows of their own with absolute positions, so they
        // would be shifted twice or depend on the order of the rows.
        if (r.container) w->Fl_Widget::resize(x0, y() + y0, x1 - x0, y1 - y0);
        else w->resize(x0, y() + y0, x1 - x0, y1 - y0);
    }
    // The content group is not among the rows and gets its height here: 730 with the ring mask,
    // 680 with the spatial one. Again only its own rectangle changes, not the positions just given
    // to the rows.
    contentGroup->Fl_Widget::resize(x(), y(), w(), static_cast<int>(std::lround(ky * (hermitian ? 730 : 680))));
    if (fillerBox) fillerBox->resize(lowerSectionsGroup->x(), lowerSectionsGroup->y() + lowerSectionsGroup->h(),
                                     lowerSectionsGroup->w(), 50);
}

// The group's resize runs first and places the frame and the buttons. If only the position
// changed, it has shifted all children correctly and nothing more is needed; after a change of
// size the rows are placed anew from the built layout. Going back to that each time keeps rounding
// errors from adding up. The test of the hermitian button covers a resize that comes before the
// rows exist.
void MsaParameterPane::resize(int X, int Y, int W, int H) {
    const bool resized = W != w() || H != h();
    Fl_Group::resize(X, Y, W, H);
    if (resized && hermitianImagesButton) relayout();
}

int MsaParameterPane::handle(int event) {
    // The load is tied to the load button each time the page is shown, which makes the button
    // serve the page in view. Without a load button, or while another page is current, the event
    // just goes on to the children.
    if (event == FL_SHOW && currentPageShown() && loadButton) {
        // The page's load restores the widgets and replays the stored run itself (a run of
        // another version replays nothing and still loads), so the binding's replay only passes.
        static const PageLoad loads[2] = {
            {18, [](std::string& run) { return msaAndClassificationRuns().load() && !(run = "loaded").empty(); },
             {{"loaded", [] { return true; }}}},
            {20, [](std::string& run) { return msaAndClassification2Runs().load() && !(run = "loaded").empty(); },
             {{"loaded", [] { return true; }}}},
        };
        // In each entry the load runs first; if it fails, && stops there and the run name stays
        // unset. If it succeeds, the name becomes "loaded", whose replay entry does nothing but
        // return true. The assigned text is never empty, so the second half of the condition
        // cannot turn a successful load into a failure.
        bindPageLoad(loads[refinement(page) ? 0 : 1]);
    }
    return Fl_Group::handle(event);
}

namespace {

// The closing steps of a parameter change: the re-run menu narrowed, the selection closed.
void afterChange(const MsaParameterPane* m, bool classification, bool removeBad = false) {
    // classification tells whether the existing MSA results can still be used: false after a
    // change to the MSA or the mask, true after a change that matters from the classification on.
    // The band-pass step is never offered from here. Closing the selection keeps the user from
    // extracting class averages that no longer match the parameters shown.
    updateRunButtons(m->page, classification, removeBad, false);
    deactivateSelectGroup(m->page);
}

MsaParameterPane* paneOf(void* pane) { return static_cast<MsaParameterPane*>(pane); }

// Works out from three buttons, hermitian, centred and circular, which groups are visible and
// whether the centre can be edited. It changes no numbers and draws no mask, so it can be called
// at any time; callers that need new row positions call relayout afterwards.
void applyMaskLayout(MsaParameterPane* m) {
    const MaskLayout l = msaMaskLayout(m->hermitianImagesButton->value() != 0, m->msaCentreMaskButton->value() != 0,
                                       m->msaCircularButton->value() != 0);
    setShown(m->ringMaskGroup, l.ring);
    setShown(m->spatialMaskGroup, l.mask);
    setShown(m->circleGroup, l.circle);
    setShown(m->rectangleGroup, l.rectangle);
    setShown(m->sizeGroup, l.size);
    setShown(m->cornerGroup, l.corner);
    setActive(m->msaCircularCenterX, l.centreActive);
    setActive(m->msaCircularCenterY, l.centreActive);
}

// The button is made the sole choice only if it is on, so running the callback for a button that
// is off does not change the selection. A widget that is no radio button is ignored.
void selectRadio(Fl_Widget* w) {
    if (auto* b = dynamic_cast<Fl_Radio_Round_Button*>(w); b && b->value()) b->setonly();
}

}  // namespace

// The MSA number and the alignment and ring parameters all enter before or during the MSA, so a
// change leaves no earlier step to start from: this callback and the four after it pass false, and
// the re-run menu offers nothing until the next run.
void MsaParameterPane::msaClassificationNumberBox_cb(Fl_Widget*, void* pane) { afterChange(paneOf(pane), false); }
void MsaParameterPane::alignClassAveragesShiftBox_cb(Fl_Widget*, void* pane) { afterChange(paneOf(pane), false); }
void MsaParameterPane::alignClassAveragesAngleBox_cb(Fl_Widget*, void* pane) { afterChange(paneOf(pane), false); }
void MsaParameterPane::msaInnerRadius_cb(Fl_Widget*, void* pane) { afterChange(paneOf(pane), false); }
void MsaParameterPane::msaOuterRadius_cb(Fl_Widget*, void* pane) { afterChange(paneOf(pane), false); }

// The order counts: the filler box is made or removed first, since relayout also places it; then
// the groups are switched and the rows moved; then the mask is drawn or, for hermitian images,
// taken off the gallery. The box below the lower sections exists only while the ring mask is
// shown.
void MsaParameterPane::hermitianImagesButton_cb(Fl_Widget*, void* pane) {
    MsaParameterPane* m = paneOf(pane);
    const bool on = m->hermitianImagesButton->value() != 0;
    if (on && m->fillerBox == nullptr) {
        GroupFill fill(m->contentGroup);
        m->fillerBox = new Fl_Box(m->lowerSectionsGroup->x(), m->lowerSectionsGroup->y() + m->lowerSectionsGroup->h(),
                                  m->lowerSectionsGroup->w(), 50);
        m->fillerBox->box(FL_NO_BOX);
        fill.end();
    } else if (!on && m->fillerBox != nullptr) {
        m->contentGroup->remove(m->fillerBox);
        delete m->fillerBox;
        // relayout takes a null pointer as the sign that there is no filler, so the pointer has to
        // be reset before relayout is called below.
        m->fillerBox = nullptr;
    }
    applyMaskLayout(m);
    m->relayout();
    m->redraw();
    redrawWindow();
    drawMask(m->page);
    afterChange(m, false);
}

// Switching between a centred and a free mask presets the mask again in either direction, so
// values typed before are lost. presetMask already draws and closes the selection, but returns
// early without a usable input; the last call covers that case.
void MsaParameterPane::msaCentreMaskButton_cb(Fl_Widget*, void* pane) {
    MsaParameterPane* m = paneOf(pane);
    applyMaskLayout(m);
    m->redraw();
    presetMask(m->page);
    afterChange(m, false);
}

// The fields of both shapes keep their values, so changing the shape shows what was there before.
// drawMask then checks the mask for the shape now chosen, and may correct the fields if the
// rectangle or the circle does not fit the image.
void MsaParameterPane::msaMask_cb(Fl_Widget* w, void* pane) {
    MsaParameterPane* m = paneOf(pane);
    if (w == m->msaCircularButton) m->msaCircularButton->setonly();
    else if (w == m->msaRectangleButton) m->msaRectangleButton->setonly();
    applyMaskLayout(m);
    m->redraw();
    drawMask(m->page);
    afterChange(m, false);
}

// Runs for every mask field and also during typing. The mask is read as a whole, adjusted for the
// field that changed, and written back as a whole, so dependent values such as limits and corners
// stay in step. A widget that is not one of the mask's fields is ignored.
void MsaParameterPane::msaMaskUpdate_cb(Fl_Widget* w, void* pane) {
    MsaParameterPane* m = paneOf(pane);
    const MsaMaskFields fields = m->maskFields();
    MaskField field = MaskField::radius;
    if (!fields.which(w, field)) return;
    const bool typing = typedIntoField(w);
    MsaMask mask = fields.read();
    const bool go = updateMsaMask(mask, field, typing);
    fields.write(mask);   // while a value below its minimum is typed only the limits follow
    if (!go) return;
    // The radius is put into its display form only after the entry is finished. Doing it while the
    // user types would change the text under the cursor.
    if (field == MaskField::radius && !typing) showMsaRadius(m->msaCircularRadius);
    drawMask(m->page);
    afterChange(m, false);
}

void MsaParameterPane::msa_cb(Fl_Widget* w, void* pane) {
    selectRadio(w);
    afterChange(paneOf(pane), false);
}

// With 50 MSA eigenimages, a classification value of 60 drops to 50 and one of 20 stays, with 50
// as the new maximum in both cases. The value is written only if it changed. Setting a spinner
// does not run its callback, so this step closes the menu itself instead of relying on the other
// field.
void MsaParameterPane::msaEigenimagesBox_cb(Fl_Widget*, void* pane) {
    MsaParameterPane* m = paneOf(pane);
    Fl_Spinner* cls = m->classificationEigenimagesBox->spinner();
    const MsaEigenClamp c = msaClampClassEigen(m->msaEigenimagesBox->spinner()->value(), cls->value());
    cls->maximum(c.max);
    if (cls->value() != c.value) cls->value(c.value);
    afterChange(m, false);
}

// The MSA results do not depend on the classification method, so the re-run menu keeps offering a
// start from "Classification". The three one-line callbacks after this one pass true for the same
// reason.
void MsaParameterPane::classification_cb(Fl_Widget* w, void* pane) {
    selectRadio(w);
    afterChange(paneOf(pane), true);
}

void MsaParameterPane::classificationEigenimagesBox_cb(Fl_Widget*, void* pane) { afterChange(paneOf(pane), true); }
void MsaParameterPane::classificationClassesBox_cb(Fl_Widget*, void* pane) { afterChange(paneOf(pane), true); }
void MsaParameterPane::classAveragesFractionBox_cb(Fl_Widget*, void* pane) { afterChange(paneOf(pane), true); }

// The threshold can be edited only while automatic masking is on. A change here closes the
// selection but leaves the re-run menu as it was, as do the threshold and band-pass callbacks.
void MsaParameterPane::automaskButton_cb(Fl_Widget*, void* pane) {
    MsaParameterPane* m = paneOf(pane);
    setActive(m->automaskThresholdGroup, m->automaskButton->value() != 0);
    deactivateSelectGroup(m->page);
}

void MsaParameterPane::automaskThreshold_cb(Fl_Widget*, void* pane) { deactivateSelectGroup(paneOf(pane)->page); }

// Shared by the main check box, the three criteria and their number fields, so it always works out
// the whole state from the boxes. While removal is off the criteria group is inactive, and with it
// everything inside, since an FLTK widget reacts only if all its parents are active. The sigma
// group can therefore follow its own box alone.
void MsaParameterPane::classAveragesRemoveButton_cb(Fl_Widget*, void* pane) {
    MsaParameterPane* m = paneOf(pane);
    const MsaRemovalState s =
        msaRemovalRule(m->classAveragesRemoveButton->value() != 0, m->classAveragesRemoveButton3->value() != 0);
    setActive(m->removalCriteriaGroup, s.criteria);
    updateRunButtons(m->page, true, s.removeOffered, false);
    setActive(m->sigmaGroup, m->classAveragesRemoveButton3->value() != 0);
    deactivateSelectGroup(m->page);
}

void MsaParameterPane::bandpassFilterClassAveragesButton_cb(Fl_Widget*, void* pane) {
    MsaParameterPane* m = paneOf(pane);
    setActive(m->cutGroup, m->bandpassFilterClassAveragesButton->value() != 0);
    deactivateSelectGroup(m->page);
}

void MsaParameterPane::bandpassFilterClassAverages_cb(Fl_Widget*, void* pane) {
    deactivateSelectGroup(paneOf(pane)->page);
}

// Serves both reset buttons: "Default" also brings back the values stored in the project file,
// while "Automatic" stops at the calculated ones.
void MsaParameterPane::msaClassificationReset_cb(Fl_Widget* w, void* pane) {
    MsaParameterPane* m = paneOf(pane);
    resetValues(m->page, w == m->defaultButton);
    deactivateSelectGroup(m->page);
}

void MsaParameterPane::msaClassificationRunAllButton_cb(Fl_Widget*, void* pane) {
    MsaParameterPane* m = paneOf(pane);
    const MsaRuns& runs = runsOf(m->page);
    // A run recorded into a job ends with the job's trailer: the band-pass waits for its results
    // (the job's own steps), it must not run now on an earlier run's class averages.
    const bool interactive = currentRunMode() == RunMode::Interactive;
    // The second argument false asks for a real run, not just a load of its results. If the entry
    // is empty or the run fails, nothing more happens: the band-pass would have no new class
    // averages, and the re-run menu stays as it is.
    if (!runs.runAll || !runs.runAll(m->msaClassificationRunAllButton, false)) return;
    if (!interactive) return;
    // The re-run menu becomes active only after both steps have succeeded, as a re-run starts from
    // the results of a complete run.
    if (!runs.bandpass || !runs.bandpass(m->msaClassificationReRunMenuButton, false)) return;
    m->msaClassificationReRunMenuButton->activate();
}

// A pick starts its re-run once the menu has closed; a press of "Abort" stops the re-run's program.
void MsaParameterPane::msaClassificationReRunMenuButton_cb(Fl_Widget*, void* pane) {
    MsaParameterPane* m = paneOf(pane);
    Fl_Menu_Button* button = m->msaClassificationReRunMenuButton;
    // The label doubles as the state: the press is judged by the text the button shows, which is
    // "Abort" while a re-run works. Every way out of here that handles a press therefore puts the
    // normal label back; leaving the old text would make the next press count as another abort.
    const ReRunPress press = reRunMenuPress(m->page, button->label() ? button->label() : "", msaRunServices(m->page));
    if (press == ReRunPress::pick) {
        button->label(kMsaReRunLabel);
        Fl::add_timeout(frontEnv().timers.reRunStart, msaClassificationReRunProgram_cb, pane);
        return;
    }
    if (press == ReRunPress::idle) return;
    // The run it stops is one of the re-runs, whose abort stops the watcher.
    PageRunSteps steps;
    steps.page = m->page;
    // The gallery pane is looked up when the abort is carried out, and the page number is copied
    // into the function. It holds no pointer to a pane that could have been replaced by then.
    steps.abort = [page = m->page] {
        if (MsaGalleryPane* r = panesOf(page).right) r->watchDog.stop();
    };
    abortPagePress(steps, msaRunServices(m->page));
    button->label(kMsaReRunLabel);
    redrawWindow();
}

void MsaParameterPane::msaClassificationReRunProgram_cb(void* pane) {
    MsaParameterPane* m = paneOf(pane);
    if (m != panesOf(m->page).middle) return;
    Fl_Menu_Button* button = m->msaClassificationReRunMenuButton;
    const MsaRuns& runs = runsOf(m->page);
    // mvalue() is null when no item has been picked, and then nothing starts. The index of the
    // picked item tells the run which step to begin with, in the order of kMsaReRunItems.
    if (button->mvalue() && runs.reRun) runs.reRun(button, button->value());
}


// ================================ the gallery pane ================================

namespace {

// The tab in front shows its long text and the others the short one, for example "MSA eigenimages"
// and "Eigen", so that the row of tabs stays narrow. The pointers go straight into the widgets as
// labels, so the texts must be constants.
struct TabText {
    const char* longLabel;
    const char* shortLabel;
    const char* tooltip;
};

// The refinement page's seven tabs; the aligned-particles page has no moved-particles tab and its
// own tooltips for the first and the class-average tabs.
const std::array<TabText, 7> kRefinementTabs = {{
    {"Input particle images", "Input", "The input particle images are shown here."},
    {"Moved particle images", "Moved", "The moved particle images are shown here."},
    {"MSA eigenimages", "Eigen", "The MSA eigenimages are shown here."},
    {"All class averages", "All", "The class averages are shown here."},
    {"Class averages after remove", "Removed", "The class averages after remove are shown here."},
    {"Filtered class averages", "Filtered", "The band-pass filtered class averages are shown here."},
    {"Extracted final class averages", "Extracted", "The extracted final class averages are shown here."},
}};
// The order has to match two other places: the group list in tabsOf and the order in which the
// gallery pane's constructor creates its tabs. Moving an entry here alone would put a wrong title
// on a tab.
const std::array<TabText, 6> kAlignedTabs = {{
    {"Input particle images", "Input", "The moved particle images are shown here."},
    {"MSA eigenimages", "Eigen", "The MSA eigenimages are shown here."},
    {"All class averages", "All", "(All) class averages are shown here."},
    {"Class averages after remove", "Removed", "The 'good' class averages after remove are shown here."},
    {"Filtered class averages", "Filtered", "The band-pass filtered class averages are shown here."},
    {"Extracted final class averages", "Extracted", "The extracted final class averages are shown here."},
}};

// The tab groups of a pane in their fixed order, with their texts.
std::vector<std::pair<Fl_Group*, const TabText*>> tabsOf(const MsaGalleryPane* r) {
    // Groups and texts are paired by index. The text pointers lead into the constant tables and
    // stay valid after the vector is gone. The list also contains the tab for class averages after
    // remove while it is parked outside the visible tabs.
    std::vector<std::pair<Fl_Group*, const TabText*>> tabs;
    if (refinement(r->page)) {
        Fl_Group* g[] = {r->inputParticlesTab,           r->movedParticlesTab,        r->eigenimagesTab,
                         r->allClassAveragesTab,         r->classAveragesAfterRemoveTab, r->filteredClassAveragesTab,
                         r->extractedClassAveragesTab};
        for (std::size_t i = 0; i < kRefinementTabs.size(); ++i) tabs.emplace_back(g[i], &kRefinementTabs[i]);
    } else {
        Fl_Group* g[] = {r->inputParticlesTab,           r->eigenimagesTab,           r->allClassAveragesTab,
                         r->classAveragesAfterRemoveTab, r->filteredClassAveragesTab, r->extractedClassAveragesTab};
        for (std::size_t i = 0; i < kAlignedTabs.size(); ++i) tabs.emplace_back(g[i], &kAlignedTabs[i]);
    }
    return tabs;
}

}  // namespace

// The upper three quarters hold the tabs and the lower quarter the selection: for H = 800 that is
// 600 and 200. All tabs are created here but stay empty; a gallery is put into the input tab by
// displayInput when there is an input to show.
MsaGalleryPane::MsaGalleryPane(int pageNumber, int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label), page(pageNumber) {
    const bool ref = refinement(page);
    const int tabsH = 3 * H / 4, quarter = H / 4;
    wizardBox = new Fl_Box(X, Y, 0, 0);
    wizardBox->hide();
    wizardBox->callback(wizardBox_cb, this);
    // A hidden group in which tabs are parked. A tab in here does not appear in the row of tabs,
    // yet it exists and its member pointer stays valid.
    holderGroup = new Fl_Group(X, Y, W, tabsH);
    holderGroup->end();
    holderGroup->hide();
    galleryTabs = new WrappedTabs(X, Y, W, tabsH);   // more rows rather than labels too small to read
    galleryTabs->box(FL_DOWN_BOX);
    int cx = X, cy = Y + 25, cw = W, ch = tabsH - 25;
    galleryTabs->client_area(cx, cy, cw, ch);
    // The members in the order of the refinement page's table. i runs over the members and k over
    // the texts; on the aligned page the moved-particles member is skipped without advancing k, so
    // there i = 2, the eigenimages, gets text 1. The loop ends when all texts are used.
    Fl_Group** members[] = {&inputParticlesTab,           &movedParticlesTab,        &eigenimagesTab,
                            &allClassAveragesTab,         &classAveragesAfterRemoveTab, &filteredClassAveragesTab,
                            &extractedClassAveragesTab};
    const std::size_t count = ref ? kRefinementTabs.size() : kAlignedTabs.size();
    for (std::size_t i = 0, k = 0; k < count; ++i) {
        if (!ref && members[i] == &movedParticlesTab) continue;
        // the aligned page's first tab is built as the moved-particles tab and relabelled below
        const TabText& t = ref ? kRefinementTabs[k] : kAlignedTabs[k];
        auto* g = new Fl_Group(cx, cy, cw, ch, k == 0 && !ref ? "Moved particle images" : t.longLabel);
        g->labelsize(FL_NORMAL_SIZE);
        g->labelfont(k == 0 || (ref && k == 1) ? FL_HELVETICA_BOLD : FL_HELVETICA);
        g->tooltip(t.tooltip);
        g->end();
        *members[i] = g;
        ++k;
    }
    galleryTabs->end();
    galleryTabs->callback(galleryTabs_cb, this);
    galleryTabs->selection_color(FL_WHITE);
    // Choosing the tab from code does not run the callback, so it is called by hand on the next
    // line to give the tabs their long and short labels and fit the row.
    galleryTabs->value(inputParticlesTab);
    galleryTabs_cb(galleryTabs, this);
    // Adding a group to another parent takes it away from the old one, so the page starts without
    // a visible tab for class averages after remove. This has to come after the tabs are complete,
    // because the group was created inside them.
    holderGroup->add(classAveragesAfterRemoveTab);

    const int sy = Y + tabsH + 5;
    selectGroup = new Fl_Group(X, sy, W, quarter);
    selectFrame = new Fl_Box(X, sy, W, quarter - 5);
    selectFrame->box(FL_DOWN_BOX);
    // Builds a text box as wide as its text and centres it: a text 200 wide in a pane of 800
    // starts at 300. A height of 30 means "as tall as the text", any other height is a minimum, so
    // the hint is at least 50 high and grows with a large font.
    const auto centred = [&](int y, int h, const char* text, Fl_Font font, Fl_Align align) {
        auto* b = new Fl_Box(X, y, W, h, text);
        b->box(FL_NO_BOX);
        b->labelfont(font);
        b->labelsize(FL_NORMAL_SIZE);
        b->align(align);
        int lw = 0, lh = 0;
        measureLabel(text, font, FL_NORMAL_SIZE, lw, lh);
        b->resize(X + W / 2 - lw / 2, y, lw, std::max(lh, h == 30 ? lh : h));
        return b;
    };
    polishingLabel = centred(Y + tabsH + 25, 30, "Further polishing", FL_HELVETICA_BOLD, FL_ALIGN_INSIDE);
    polishingLabel->tooltip("If wanted you can select good and typical views here.\n\nBut note that this selecting is "
                            "usually NOT suggested.");
    hintBox = centred(Y + tabsH + 55, 50,
                      "To select views use the display above and mark the wanted\n'good' class averages by clicking "
                      "into the images.\n\nBUT NOTE: Suggested is to click the 'Use all' button.",
                      FL_HELVETICA, FL_ALIGN_TOP | FL_ALIGN_INSIDE);
    hintBox->tooltip("If wanted you can extract 'good' and typical class averages here.\nClick into the displayed "
                     "(aligned) class averages above to select the wanted ones.\n\nBUT NOTE: Normally this selecting "
                     "is NOT used. Suggested is to click the 'Use all' button.");
    // the buttons below the hint, also where a large font makes it taller
    const int buttonsY = std::max(Y + tabsH + 135, hintBox->y() + hintBox->h() + 4);
    selectButton = new FittedButton(X + W / 2 - 210, buttonsY, 200, 40, "Extract selected\nclass averages");
    selectButton->labelsize(FL_NORMAL_SIZE);
    selectButton->tooltip("The selected class averages will be extracted and stored in the final output file.");
    selectButton->callback(selectButton_cb, this);
    useAllButton = new FittedButton(X + W / 2 + 10, buttonsY, 200, 40, "Use all");
    useAllButton->labelsize(FL_NORMAL_SIZE);
    useAllButton->tooltip("All class averages will be used and stored in the final output file.");
    useAllButton->callback(useAllButton_cb, this);
    selectGroup->end();
    // Nothing can be extracted yet, so the selection starts inactive. Each change of a parameter
    // brings it back to this state through deactivateSelectGroup.
    selectGroup->deactivate();
    watchDog.active = true;
    end();
}

MsaGalleryPane::~MsaGalleryPane() {
    // Stopped before anything else is taken down: the watcher belongs to this pane and must not go
    // on working once the pane's widgets are being destroyed.
    watchDog.stop();
    if (msaAndClassificationRightBox == this) msaAndClassificationRightBox = nullptr;
    if (msaAndClassification2RightBox == this) msaAndClassification2RightBox = nullptr;
}

KorvexMSAandClassificationRight::KorvexMSAandClassificationRight(int x, int y, int w, int h, const char* label)
    : MsaGalleryPane(18, x, y, w, h, label) {}

KorvexMSAandClassification2Right::KorvexMSAandClassification2Right(int x, int y, int w, int h, const char* label)
    : MsaGalleryPane(20, x, y, w, h, label) {}

// Runs when the user changes the tab and is also called from code after a tab was chosen there.
// The labels are set for all tabs first; only then is the row fitted, because its width depends on
// which tab carries the long text.
void MsaGalleryPane::galleryTabs_cb(Fl_Widget* tabs, void* pane) {
    auto* r = static_cast<MsaGalleryPane*>(pane);
    const Fl_Widget* shown = static_cast<Fl_Tabs*>(tabs)->value();
    for (const auto& [g, t] : tabsOf(r)) {
        const bool current = g == shown;
        g->label(current ? t->longLabel : t->shortLabel);
        g->labelfont(current ? FL_HELVETICA_BOLD : FL_HELVETICA);
        g->labelsize(FL_NORMAL_SIZE);
    }
    // the long label of the shown tab keeps the row inside the pane (a small window's pane too)
    fitTabLabels(static_cast<Fl_Tabs*>(tabs));
    tabs->redraw();
}

// Makes the gallery in the given tab the one place where class averages can be marked. The other
// class-average galleries lose their marks and tell the user which tab to use, so marks from two
// files can never be mixed in one extraction. Returns 0 and changes nothing if the tab has no
// gallery, else 1.
int MsaGalleryPane::setMarkable(Fl_Group* tab) {
    const char* hint = tab == allClassAveragesTab ? "Please use the 'All class...' tab to select the wanted views."
                       : tab == classAveragesAfterRemoveTab ? "Please use the 'Class...' tab to select the wanted views."
                                                            : "";
    KorvexGallery* g = galleryOf(tab);
    if (g == nullptr) return 0;
    for (Fl_Group* other : {allClassAveragesTab, classAveragesAfterRemoveTab, filteredClassAveragesTab}) {
        KorvexGallery* o = galleryOf(other);
        if (other == tab || o == nullptr) continue;
        o->mark(false);
        o->markedLocations.clear();
        o->clickMessageBox->copy_label(hint);
        o->redraw();
    }
    g->mark(true);
    // The tab remembers its markable gallery in its user data. That pointer is good only as long
    // as the gallery lives.
    tab->user_data(g);
    g->clickMessageBox->copy_label("");
    return 1;
}

void MsaGalleryPane::useAllButton_cb(Fl_Widget*, void* pane) {
    const MsaRuns& runs = runsOf(static_cast<MsaGalleryPane*>(pane)->page);
    if (runs.useAll) runs.useAll(false);
}

void MsaGalleryPane::selectButton_cb(Fl_Widget* button, void* pane) {
    const MsaRuns& runs = runsOf(static_cast<MsaGalleryPane*>(pane)->page);
    if (runs.extract) runs.extract(button, false);
}

// The shell runs the box's callback with the page Next was heading for as its data, not the box's
// own user data: the pane is taken from the box.
void MsaGalleryPane::wizardBox_cb(Fl_Widget* box, void*) {
    auto* pane = box ? static_cast<MsaGalleryPane*>(box->user_data()) : nullptr;
    if (pane) msaShowContinueWindow(pane->page);
}

// ================================ the page's operations ================================

namespace {

// Rebuilds the menu from its arguments and the two check boxes alone, so the last call decides,
// whatever earlier calls offered. With classification and removeBad true, removal on and bandpass
// false, the first two items can be used; if the third had the mark, it goes back to the first.
// The label is reset as well, in case it still shows another text.
void updateRunButtons(int page, bool classification, bool removeBad, bool bandpass) {
    MsaParameterPane* m = panesOf(page).middle;
    if (m == nullptr || iPrefix.empty()) return;
    Fl_Menu_Button* b = m->msaClassificationReRunMenuButton;
    b->label(kMsaReRunLabel);
    b->labelsize(defaultFontSize);
    b->deactivate();
    int selected = 0;
    // Finds the marked item before the flags are rewritten below; with no mark at all the first
    // item counts as selected. The count of three must stay the same as the number of items the
    // constructor adds.
    for (int i = 0; i < 3; ++i)
        if (b->menu()[i].value()) selected = i;
    const MsaReRunMenu menu = msaUpdateRunButtons(classification, removeBad, bandpass,
                                                  m->classAveragesRemoveButton->value() != 0,
                                                  m->bandpassFilterClassAveragesButton->value() != 0, selected);
    // mode() replaces all flags of an item, so the radio flag has to be given again each time.
    // Leaving it out would turn the items into plain entries without a mark.
    for (int i = 0; i < 3; ++i)
        b->mode(i, FL_MENU_RADIO | (menu.item[static_cast<std::size_t>(i)] ? 0 : FL_MENU_INACTIVE) |
                       (menu.selected == i ? FL_MENU_VALUE : 0));
    setActive(b, menu.active);
    b->redraw();
}

void deactivateSelectGroup(int page) {
    if (MsaGalleryPane* r = panesOf(page).right) r->selectGroup->deactivate();
}

// Calculates the mask from the header of the current input and writes it into the fields. It
// returns false and leaves fields and count alone if a pane is missing, no project is open, or the
// input cannot be used. The count is raised before drawing, and drawing may raise it once more if
// it has to correct the mask.
bool presetMask(int page) {
    const Panes p = panesOf(page);
    if (!p.left || !p.middle || iPrefix.empty()) return false;
    const MsaMaskFields fields = p.middle->maskFields();
    MsaMask mask = fields.read();
    if (!msaPresetMask(msaInputOf(p.left->particleField()), mask)) return false;
    ++presetCountOf(page);
    fields.write(mask);
    showMsaRadius(fields.radius);
    drawMask(page);
    afterChange(p.middle, false);
    return true;
}

// Brings the overlay on the input gallery in line with the fields. It does nothing until all three
// panes, a project and a gallery exist, which is why many callbacks can call it without asking
// first. Hermitian images use the ring mask, so for them the overlay is removed.
void drawMask(int page) {
    const Panes p = panesOf(page);
    if (!p.all() || iPrefix.empty()) return;
    KorvexGallery* g = galleryOf(p.right->inputParticlesTab);
    if (g == nullptr) return;
    MsaParameterPane* m = p.middle;
    const MsaMaskFields fields = m->maskFields();
    if (m->hermitianImagesButton->value()) {
        showMsaOverlay(*g, fields, MsaOverlay::none);
        return;
    }
    const bool circular = m->msaCircularButton->value() != 0;
    const MsaMask before = fields.read();
    MsaMask mask = before;
    if (!msaFitMaskForDrawing(msaInputOf(p.left->particleField()), circular, mask)) return;
    // The fields are rewritten, and the preset counted, only if the fit changed something;
    // otherwise just the overlay is drawn. The comparison goes byte by byte, so MsaMask has to
    // remain plain numbers: a member with memory of its own, such as a string, would make it
    // meaningless.
    if (std::memcmp(&mask, &before, sizeof mask) != 0) {
        ++presetCountOf(page);
        fields.write(mask);
        showMsaRadius(fields.radius);
    }
    showMsaOverlay(*g, fields, circular ? MsaOverlay::circle : MsaOverlay::rectangle);
}

// Shows the images named in the particle field. The refinement page needs an open project for
// this, the aligned page does not. The new gallery carries no mask yet: the callers run
// resetValues afterwards, which draws it.
void displayInput(int page) {
    const Panes p = panesOf(page);
    if (!p.left || !p.right || (refinement(page) && iPrefix.empty())) return;
    const std::string name = p.left->particleField()->text();
    Fl_Group* tab = p.right->inputParticlesTab;
    // The tab's user data may point to the gallery that clear() is about to delete. It has to be
    // compared and reset first, while the gallery is still the tab's child and can be found.
    if (tab->user_data() != nullptr && tab->user_data() == galleryOf(tab)) tab->user_data(nullptr);
    // A name without its pair empties the tab: the images shown are always those the field names.
    tab->clear();
    tab->redraw();
    if (!korvexFileExists(name)) return;
    // Opens the tab so that the new gallery becomes its child, and after clear() its first one,
    // which is where galleryOf looks for it. After end() new widgets no longer go into the tab.
    GroupFill fill(tab);
    auto* g = new KorvexGallery(tab->x(), tab->y(), tab->w(), tab->h(), nullptr, name.c_str(), nullptr, 0.0, 0.0,
                                nullptr, 0, 0, 0, false, false, false, 0, false, false, false, false, false, false, 4.0);
    fill.end();
    g->setGlobal(false);
    g->zoomWindowEnabled = true;
    g->title = refinement(page) ? "Input particles" : "Input aligned particles";
    redrawWindow();
}

// Puts calculated values into all parameters and then, if asked, lets the stored ones replace
// them. The sequence below matters in several places, because some callbacks overwrite fields that
// are set later. Returns false without a change if a pane or the project is missing.
bool resetValues(int page, bool restoreUserValues) {
    const Panes p = panesOf(page);
    if (!p.all() || iPrefix.empty()) return false;
    MsaFilePane* l = p.left;
    MsaParameterPane* m = p.middle;
    const bool ref = refinement(page);

    // The next MSA number comes from the last 3D, MSA and alignment numbers. If they cannot be
    // read, three empty texts take their place and each counts as 0. The resize guarantees that
    // index 2 exists whatever the reading returned.
    std::vector<std::string> numbers;
    if (!readProjectFileValues(projectFile, {"0450_LAST_NUMBER_3D", "0330_LAST_NUMBER_MSA", "0390_LAST_NUMBER_ALIGN"},
                               numbers))
        numbers.assign(3, "");
    numbers.resize(3);
    const std::int64_t next = msaNextNumber(msaLastNumber(true, numbers[0]), msaLastNumber(true, numbers[1]),
                                            msaLastNumber(true, numbers[2]));
    const MsaReset r = msaReset(msaInputOf(l->particleField()), next, brenvikValues(), velquistValues(), tolvaneValues());

    // A reset always returns to the single processor mode. setonly() does not run the callback of
    // the buttons, so the node count is switched off directly.
    l->mpiNodes->spinner()->value(r.mpiNodes);
    l->mpiNodes->deactivate();
    l->mpiSingle->setonly();

    // Set without running its callback, which would preset the mask a second time. Only the
    // visible fields are brought into line on the next line.
    m->msaCentreMaskButton->value(1);
    applyMaskLayout(m);   // the fields shown follow the button; the mask stays as it was preset
    m->msaClassificationNumberBox->spinner()->value(static_cast<double>(r.number));
    if (ref) {
        m->alignClassAveragesShiftBox->value(r.shift);
        m->alignClassAveragesAngleBox->value(r.angle);
    }
    // Here the callback is wanted: it creates or removes the filler box, switches the groups and
    // moves the rows for the new setting.
    m->hermitianImagesButton->value(r.hermitian ? 1 : 0);
    m->hermitianImagesButton->do_callback();
    m->msaInnerRadius->value(r.innerRadius);
    m->msaOuterRadius->value(r.outerRadius);
    drawMask(page);
    // A choice of -1 means the rule has no opinion, and the user's button stays. Otherwise the
    // button is marked first, because msa_cb acts on a button only if it is on.
    if (r.distance >= 0) {
        Fl_Radio_Round_Button* b = r.distance == 0 ? m->msaModulationButton : m->msaEuclidianButton;
        b->setonly();
        b->do_callback();
    }
    // The maximum goes in before the value so that the two fit together, and -1 keeps the old one.
    // The callback then limits the classification's eigenimages to this number. It must run before
    // those are set further down, or it could lower the value the reset has just given them.
    Fl_Spinner* eigen = m->msaEigenimagesBox->spinner();
    if (r.eigenMax >= 0) eigen->maximum(r.eigenMax);
    eigen->value(r.eigen);
    eigen->do_callback();
    m->msaIterationsBox->spinner()->value(r.iterations);
    if (r.classification >= 0) {
        Fl_Radio_Round_Button* b = r.classification == 0 ? m->classificationHACButton : m->classificationKmeansButton;
        b->setonly();
        b->do_callback();
    }
    // After the MSA callback above, which has already set a maximum and perhaps lowered the value;
    // the numbers of the reset replace both here. Without a usable header these are 2 eigenimages
    // and 2 classes with the maxima kept.
    Fl_Spinner* classEigen = m->classificationEigenimagesBox->spinner();
    if (r.classEigenMax >= 0) classEigen->maximum(r.classEigenMax);
    classEigen->value(r.classEigen);
    Fl_Spinner* classes = m->classificationClassesBox->spinner();
    if (r.classesMax >= 0) classes->maximum(r.classesMax);
    classes->value(r.classes);
    m->classAveragesFractionBox->value(r.fraction);
    m->automaskButton->value(r.automask ? 1 : 0);
    m->automaskButton->do_callback();
    m->automaskThreshold->value(r.automaskThreshold);
    // Removal is switched on with its first two criteria, whatever they were before. The sigma box
    // is not touched: its number is refreshed below, but whether it counts remains as it was.
    m->classAveragesRemoveButton->value(1);
    m->classAveragesRemoveButton1->value(1);
    m->classAveragesRemoveButton2->value(1);
    // The rule's minimal number of members, held at the field's least (2 on page 20), so that the
    // run types what the field may hold and a Load brings it back unchanged.
    Fl_Spinner* minimal = m->classAveragesRemoveButton1Box->spinner();
    minimal->value(std::max(r.minimal, minimal->minimum()));
    m->classAveragesRemoveButton3Box->value(r.sigma);
    // Activates the criteria and updates the re-run menu. It comes after the callbacks for the
    // mask and the MSA, each of which narrows the menu, so the state set by this call is the one
    // that remains until the stored values are loaded.
    m->classAveragesRemoveButton->do_callback();
    m->bandpassFilterClassAveragesButton->value(r.bandpass ? 1 : 0);
    m->bandpassFilterClassAveragesLow->value(r.low);
    m->bandpassFilterClassAveragesHigh->value(r.high);
    m->bandpassFilterClassAveragesButton->do_callback();
    redrawWindow();
    const MsaRuns& runs = runsOf(page);
    // Last of all, so that the values stored in the project file win over the calculated ones.
    // Without a project file the calculated values stay. The result of the load is not passed on:
    // true means that the reset itself was done.
    if (restoreUserValues && !projectFile.empty() && runs.loadParameters) runs.loadParameters();
    return true;
}

}  // namespace

// Entry points for code outside this unit, which cannot reach the functions in the unnamed
// namespace. Each one fixes the page number, 18 here and 20 in the second block, and adds no
// behaviour; a change to a rule belongs in the shared function so that both pages get it.
bool msaAndClassificationPresetMSAMaskValues(void*) { return presetMask(18); }
void msaAndClassificationDrawMSAMask() { drawMask(18); }
void msaAndClassificationUpdateRunButtons(bool c, bool r, bool b) { updateRunButtons(18, c, r, b); }
void KorvexMSAandClassificationDeactivateSelectGroup() { deactivateSelectGroup(18); }
void msaAndClassificationDisplayInputParticlesFile() { displayInput(18); }
bool resetMSAAndClassificationValues(bool restore) { return resetValues(18, restore); }

bool msaAndClassification2PresetMSAMaskValues(void*) { return presetMask(20); }
void msaAndClassification2DrawMSAMask() { drawMask(20); }
void msaAndClassification2UpdateRunButtons(bool c, bool r, bool b) { updateRunButtons(20, c, r, b); }
void KorvexMSAandClassification2DeactivateSelectGroup() { deactivateSelectGroup(20); }
void msaAndClassification2DisplayInputParticlesFile() { displayInput(20); }
bool resetMSAAndClassification2Values(bool restore) { return resetValues(20, restore); }

// The new pane becomes a child of whatever group is current, and that group deletes it; the global
// is a plain pointer that the pane's destructor clears. The panes may be made in any order, as the
// shared operations wait for the ones they need. The five functions after this one work the same
// way.
Fl_Group* makeMSAandClassificationLeft(int x, int y, int w, int h) {
    return msaAndClassificationLeftBox = new KorvexMSAandClassificationLeft(x, y, w, h);
}
Fl_Group* makeMSAandClassificationMiddle(int x, int y, int w, int h) {
    return msaAndClassificationMiddleBox = new KorvexMSAandClassificationMiddle(x, y, w, h);
}
Fl_Group* makeMSAandClassificationRight(int x, int y, int w, int h) {
    return msaAndClassificationRightBox = new KorvexMSAandClassificationRight(x, y, w, h);
}
Fl_Group* makeMSAandClassification2Left(int x, int y, int w, int h) {
    return msaAndClassification2LeftBox = new KorvexMSAandClassification2Left(x, y, w, h);
}
Fl_Group* makeMSAandClassification2Middle(int x, int y, int w, int h) {
    return msaAndClassification2MiddleBox = new KorvexMSAandClassification2Middle(x, y, w, h);
}
Fl_Group* makeMSAandClassification2Right(int x, int y, int w, int h) {
    return msaAndClassification2RightBox = new KorvexMSAandClassification2Right(x, y, w, h);
}
