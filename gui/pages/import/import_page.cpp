/*
 * Builds the three panes of the import page and carries their values to and from the run and the
 * project file. Choosing a format, or entering a single input name, makes
 * KorvexImportMicrographShowWidgetsGroup move the fitting option rows out of a hidden group into
 * the visible one. A run takes a snapshot of the widgets through importPageSettings, acts on the
 * page through the callbacks of an ImportPagePort and shows its result in the right pane. The
 * panes reach one another through three global pointers, which are tested for null because a pane
 * may not exist yet or may be gone.
 */
#include "pages/import/import_page.h"

#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/run_cycle.h"
#include "pages/import/import_defaults.h"
#include "pages/import/import_run.h"
#include "pages/import/import_state.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/file_door.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/utilities.h"
#include "shell/widgets.h"
#include "viewers/display.h"
#include "viewers/file_fields.h"
#include "viewers/image_header.h"
#include "shell/group_fill.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_draw.H>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

// Set by the makeImportMicrograph functions after the constructor has returned. The destructor of
// a pane resets its pointer only if it still points to that pane, so deleting an old pane does not
// wipe the pointer to a newer one.
KorvexImportMicrographLeft* importMicrographLeftBox = nullptr;
KorvexImportMicrographMiddle* importMicrographMiddleBox = nullptr;
KorvexImportMicrographRight* importMicrographRightBox = nullptr;

namespace {

const char* const kSelectFormat = "Select format";

void redrawMain() {
    if (iWindow) iWindow->redraw();
}

// True for anything stat can reach, so a directory counts too; an empty name or a path that may
// not be searched counts as missing. A relative name is looked up from the working directory.
bool exists(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0;
}

std::string formatTooltip() {
    static const std::pair<const char*, const char*> paragraphs[] = {
        {"CCP4", "A format in use in X_ray crystallography to which the MRC format is (largely but not completely) "
                 "compatible."},
        {"Data Only", "The input image file does not contain any header. You have to specify the image size and the "
                      "image format. Same as 'Raw Image' and corresponds to 'Offset' with offset = 0)."},
        {"Digital Micrograph", "Image files with Gatan's dmg, dm2, dm3 or dm4 image format."},
        {"FEI", "Image files created by FEI/Thermo Fisher: \nMRC formats and FEI raw image format."},
        {"MRC", "This is one of the oldest image formats in use in electron microscopy. It is (largely but not "
                "completely) compatible to the CCP4 format in use in X-ray crystallography."},
        {"Offset", "The input image file does not contain any header. You have to specify the image size and the "
                   "image format. Same as 'Data Only' and corresponds to 'Offset' with offset = 0)."},
        {"Raw Image", "Do not read any input header values, i.e. skip a specified number of bytes and read image "
                      "densities only. Of course, you have to know the image size and image format."},
        {"Spider", "The format(s) used by the Spider image processing system."},
        {"TIA / EMI / SPEC",
         "TIA (Tecnai imaging and analysis) is the program used on FEI Tecnai and Titan microscopes for acquiring and "
         "displaying scanned images and spectra. It is based on ES Vision, originally created by the Emispec company, "
         "later taken over by FEI. The format implemented here is for .ser files (series file format) and relates to "
         "ES Vision 3.x, in later versions of TIA the format was updated to allow files greater than 2GB."},
        {"TVIPS", "Image formats used by the TVIPS (Tietz Video and Image Processing Systems) company, Germany. The "
                  "two formats used are EM and TIFF with a specific tag."},
        {"TIFF (Tagged Image Format)",
         "This has become one of the standard formats in desk-top publishing oriented image processing."},
    };
    std::string text = "Select the input file format.";
    for (const auto& [heading, body] : paragraphs) text += std::string("\n\n") + heading + ":\n" + body;
    return text;
}

// The box keeps the pointers to label and tooltip, not copies, so both texts must outlive it: pass
// literals or static strings. The box becomes a child of whichever group is open at the call.
Fl_Box* heading(int x, int y, int w, int h, const char* label, const char* tooltip, int size) {
    auto* b = new Fl_Box(x, y, w, h, label);
    b->box(FL_NO_BOX);
    b->labelfont(FL_HELVETICA_BOLD);
    b->labelsize(size);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    if (tooltip) b->tooltip(tooltip);
    return b;
}

}  // namespace

// ================================ the left pane ================================

KorvexImportMicrographLeft::KorvexImportMicrographLeft(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    auto* frame = new Fl_Box(X, Y, W, H);
    frame->box(FL_DOWN_BOX);
    heading(X + 5, Y + 15, 100, 25, "File format:", "Please specify the file format of the input images to be imported.",
            FL_NORMAL_SIZE + 1);
    fileFormat = new Fl_Menu_Button(X + 235, Y + 15, 170, 25, kSelectFormat);
    // Static because the widget stores just the pointer; a local string would leave the tooltip
    // pointing at freed memory.
    static const std::string tooltip = formatTooltip();
    fileFormat->tooltip(tooltip.c_str());
    // The pane goes into the menu as the user data of the items; chooseFormat takes it from there
    // again when it calls the callback itself.
    for (const std::string& l : importFormatLabels()) {
        // Menu paths treat "/" as a level: the labels have none.
        fileFormat->add(l.c_str(), 0, fileFormat_cb, this);
    }
    heading(X + 5, Y + 65, 100, 30, "Input file(s):",
            "The currently chosen input files are shown in the text field below.\n\nTo change the list use the browse "
            "button or enter/remove  one or more input file name(s) in the text field (one file name per line).",
            FL_NORMAL_SIZE + 1);
    inputBuffer = new Fl_Text_Buffer();
    // The editor has to stay a direct child of the pane: inputEditor_cb gets the editor as its
    // data and casts the editor's parent to the pane.
    inputEditor = new TextEditor(X + 5, Y + 135, 400, 200);
    inputEditor->buffer(inputBuffer);
    inputEditor->tooltip(
        "The currently chosen input files are shown in the text field.\n\nTo change the list use the browse button or "
        "enter/remove one or more input file name(s) in the text field (one file name per line).");
    inputEditor->readOnlyColor = 49;
    inputEditor->editColor = 7;
    // Editing and both browse buttons stay off until a format is chosen, since the chooser's title
    // and file pattern depend on it; fileFormat_cb switches them on.
    inputEditor->readOnly(true);
    inputEditor->color(49);
    inputFileChooser = new Fl_Button(X + 235, Y + 65, 170, 25, "Browse files");
    inputFileChooser->box(FL_UP_BOX);
    inputFileChooser->color(49);
    inputFileChooser->tooltip("Browse for the wanted input file(s).");
    inputFileChooser->deactivate();
    inputFileOfFilenamesButton = new Fl_Button(X + 235, Y + 95, 170, 25, "Browse file of filenames");
    inputFileOfFilenamesButton->box(FL_UP_BOX);
    inputFileOfFilenamesButton->color(49);
    inputFileOfFilenamesButton->tooltip(
        "Browse for a file which contains a list with the names of the wanted input files.");
    inputFileOfFilenamesButton->deactivate();
    heading(X + 5, Y + 355, 100, 30, "Output file:",
            "Name ot the output KORVEX file containing the imported micrographs.\n\nNote that the name of this output "
            "file will be created automatically.",
            FL_NORMAL_SIZE + 1);
    outputFile = new KorvexOutFile(X + 5, Y + 395, 400, 25);
    outputFile->readOnlyColour = 49;
    outputFile->editableColour = 7;
    outputFile->ReadOnly(true);
    outputFile->input->color(49);
    outputFile->input->when(FL_WHEN_CHANGED);
    outputFile->input->tooltip(
        "Name of the output KORVEX file containing the imported micrographs.\n\nNote that the name of this output "
        "file will be created automatically.");
    // Registered with the editor as its argument. The destructor must pass the same function and
    // argument, because the buffer finds the entry to remove by both.
    inputBuffer->add_modify_callback(inputEditor_cb, inputEditor);
    inputFileChooser->callback(inputFileChooser_cb, this);
    inputFileOfFilenamesButton->callback(inputFileOfFilenamesButton_cb, this);
    end();
}

KorvexImportMicrographLeft::~KorvexImportMicrographLeft() {
    // The order matters. The callback goes first, so that nothing below calls back into a pane
    // being destroyed. Then the editor lets go of the buffer, because the editor itself is deleted
    // later, by the group's own destructor, and would otherwise reach into a freed buffer. The
    // buffer is no widget, so no group deletes it and the pane has to.
    if (inputBuffer) inputBuffer->remove_modify_callback(inputEditor_cb, inputEditor);
    if (inputEditor) inputEditor->buffer(nullptr);
    delete inputBuffer;
    if (importMicrographLeftBox == this) importMicrographLeftBox = nullptr;
}

// The menu button's label is where the chosen format is kept: fileFormat_cb copies the item's text
// into it, and before the first choice it still reads kSelectFormat.
std::string KorvexImportMicrographLeft::formatLabel() const {
    return fileFormat && fileFormat->label() ? fileFormat->label() : kSelectFormat;
}

// Chooses a format as a click in the menu would, for values read from a project. The label must
// match an item exactly; without a match nothing changes and the result is false.
bool KorvexImportMicrographLeft::chooseFormat(const std::string& label) {
    for (int i = 0; i < fileFormat->size(); ++i) {
        const Fl_Menu_Item& item = fileFormat->menu()[i];
        // The menu's size counts its closing item too, and that one has a null label, hence the
        // test before the comparison.
        if (item.label() && label == item.label()) {
            // Setting the value does not fire the callback, and fileFormat_cb reads the item back
            // from the menu's value, so the value is set first and the callback then called by
            // hand.
            fileFormat->value(i);
            fileFormat_cb(fileFormat, item.user_data());
            return true;
        }
    }
    return false;
}

void KorvexImportMicrographLeft::fileFormat_cb(Fl_Widget* w, void* data) {
    auto* pane = static_cast<KorvexImportMicrographLeft*>(data);
    auto* menu = static_cast<Fl_Menu_Button*>(w);
    if (const Fl_Menu_Item* item = menu->mvalue(); item && item->label()) menu->copy_label(item->label());
    pane->inputEditor->readOnly(false);
    pane->inputEditor->color(pane->inputEditor->editColor);
    pane->inputFileChooser->activate();
    pane->inputFileOfFilenamesButton->activate();
    // Runs after the label has changed, because the layout is chosen from formatLabel. The flag
    // tells a Digital Micrograph layout whether to judge one name or the extensions of the whole
    // list.
    KorvexImportMicrographShowWidgetsGroup(pane->multipleFiles);
    redrawMain();
}

// Runs at changes of the buffer, typed or set by code. It ignores the position arguments and works
// from the whole text: it derives multipleFiles, rebuilds the layout for a single name and
// switches the run button.
void KorvexImportMicrographLeft::inputEditor_cb(int, int, int, int, const char*, void* data) {
    auto* editor = static_cast<TextEditor*>(data);
    auto* pane = static_cast<KorvexImportMicrographLeft*>(editor->parent());
    if (!pane || !pane->inputBuffer) return;
    // The buffer hands out a malloc'd copy of its text, which the caller has to free with free,
    // not delete.
    char* raw = pane->inputBuffer->text();
    const std::string text = raw ? raw : "";
    std::free(raw);
    std::vector<std::string> pieces;
    split(text, pieces, '\n');
    // A line end after the last name is no empty name.
    if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
    // An empty line between names, as while a new one is being typed, leaves the flag, the layout
    // and the run button as they were: the pieces "a", "", "b" end here. An empty text skips this
    // test, so that a cleared list still gets to the end and turns the button off.
    if (!text.empty())
        for (const std::string& p : pieces)
            if (p.empty()) return;
    pane->multipleFiles = pieces.size() > 1;
    // With one name the rows are laid out again, which for Digital Micrograph also picks the
    // version from the name's ending. A list of several names leaves the layout as it stands at
    // this point.
    if (pieces.size() == 1) KorvexImportMicrographShowWidgetsGroup(false);
    KorvexImportMicrographActivateRunButton(!text.empty());
}

void KorvexImportMicrographLeft::inputFileChooser_cb(Fl_Widget* w, void* data) {
    static_cast<KorvexImportMicrographLeft*>(data)->inputFileChooser_cb2(w, data);
}

// Title and pattern follow the chosen format; a format without a case of its own gets its label
// plus " Files" and the pattern "*". The names chosen replace the list in the pane, and filling
// the buffer triggers inputEditor_cb, which updates the rest of the page.
void KorvexImportMicrographLeft::inputFileChooser_cb2(Fl_Widget*, void*) {
    const std::string format = formatLabel();
    std::string title = format + " Files";
    std::string pattern = "*";
    if (format == "Digital Micrograph") {
        title = "Digital Micrograph Files";
        pattern = "*.{dmg,dm2,dm3,dm4}";
    } else if (format == "JPEG") {
        pattern = "*.{jpeg,jpg}";
    } else if (format == "TIA EMI SER") {
        pattern = "*.{tia,emi,ser}";
    } else if (format == "TIFF" || format == "TVIPS") {
        pattern = "*.{tiff,tif}";
    }
    KorvexFileBrowser browser(".", "Import File Chooser", title, "", pattern, 2, false, true, "");
    inputBuffer->text("");
    if (browser.count == 1) {
        if (!browser.name.empty()) {
            multipleFiles = false;
            inputBuffer->append(browser.name.c_str());
        }
        return;
    }
    if (browser.count < 1) return;
    // The names in the chooser's order, a line end before each but the chooser's first (empty names
    // are left out). The list is inserted in two pieces, up to the first name and the rest, so that
    // a choice of many files is taken at once and the middle pane follows the first name as it
    // does for single insertions.
    std::string head, rest;
    bool firstOfChooser = true;
    for (const std::string& n : browser.names) {
        if (!n.empty()) {
            // The head is empty until the first name lands in it, and from then on names go to the
            // rest. Choosing a, b and c gives the head "a" and the rest "\nb\nc".
            std::string& piece = head.empty() ? head : rest;
            if (!firstOfChooser) piece += "\n";
            piece += n;
        }
        firstOfChooser = false;
    }
    if (!head.empty()) inputBuffer->append(head.c_str());
    // Appending the first name alone made inputEditor_cb see a list of one and set the flag to
    // false. It is put right before the rest follows, and once more afterwards, since the callback
    // works it out anew at each insertion.
    multipleFiles = true;
    if (!rest.empty()) inputBuffer->append(rest.c_str());
    multipleFiles = true;
}

void KorvexImportMicrographLeft::inputFileOfFilenamesButton_cb(Fl_Widget* w, void* data) {
    static_cast<KorvexImportMicrographLeft*>(data)->inputFileOfFilenamesButton_cb2(w, data);
}

// Fills the list from a text file of names. Everything is checked before the pane is touched, so a
// cancelled choice, an unreadable file or one missing input file leaves the old list in place.
void KorvexImportMicrographLeft::inputFileOfFilenamesButton_cb2(Fl_Widget*, void*) {
    KorvexFileBrowser browser(".", "KORVEX File of Filenames Chooser", "File of Filenames", "", "*", 2, false, true, "");
    if (browser.count == 0) return;
    const std::string chosen = browser.name;
    if (!exists(chosen)) {
        dialogs().alert("\n**ERROR: File " + chosen + " does not exist\n\n");
        return;
    }
    // A file that exists but cannot be taken as a list of names (no permission, a directory, a
    // named pipe, beyond the bound of a list) is named; so is a line longer than a name can be.
    std::string collected, why;
    const InputNames read = readInputNames(chosen, collected, &why);
    if (read != InputNames::read) {
        dialogs().alert(read == InputNames::nameTooLong ? why : "Error opening file: " + shownValue(chosen));
        return;
    }
    // Counts the names while checking them. Trailing blanks are cut for the check, and lines with
    // nothing else on them are neither looked up nor counted. The trimming works on a copy: the
    // pane gets the text as readInputNames collected it.
    int counted = 0;
    std::istringstream lines(collected);
    for (std::string name; std::getline(lines, name);) {
        rtrim(name);
        if (name.empty()) continue;
        if (!exists(name)) {
            dialogs().alert("\n**ERROR: The file of filenames contains the non-existing file:\n\n" + shownValue(name) +
                            "\n\n");
            return;
        }
        ++counted;
    }
    // The buffer is filled before the layout is made, because the Digital Micrograph layout reads
    // the names back from it. The flag is set from the count after the buffer's callback has set
    // its own value, so three names give true and a single one false.
    inputBuffer->text(collected.c_str());
    multipleFiles = counted > 1;
    KorvexImportMicrographShowWidgetsGroup(multipleFiles);
}

// Writes the output name anew when the page comes into view, so that it follows the current
// project prefix. Without a prefix the field keeps its text. The children still get the event, and
// it is reported as handled whatever they answer.
int KorvexImportMicrographLeft::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) {
        if (!iPrefix.empty()) {
            outputFile->text(importOutputName(iPrefix));
        }
        Fl_Group::handle(event);
        return 1;
    }
    return Fl_Group::handle(event);
}

// ================================ the middle pane ================================

namespace {

// The pane's origin and width, half its width, and the offsets of the two radio columns from the
// left edge. In a pane 415 wide, col1 is 15 and col2 is 15 + 400 / 2 = 215.
struct MiddleGrid {
    int X, Y, w, half, col1, col2;
};

// Starts a row 25 high with its label and returns it still open: the field created next becomes
// its child, and the caller must then call end(). The label is child 0, which the constructor
// relies on where it enlarges a label afterwards. A negative rowW means the full width of the
// pane.
Fl_Group* oneRow(const MiddleGrid& g, const char* label, const char* tooltip, int labelW, int rowX = 0,
                 int rowW = -1) {
    // The rows are built on top of each other at the pane's upper edge;
    // KorvexImportMicrographShowWidgetsGroup gives a row its place when it is shown, and moving
    // the group moves its children along.
    auto* group = new Fl_Group(g.X + rowX, g.Y, rowW < 0 ? g.w : rowW, 25);
    auto* b = new Fl_Box(g.X + 15, g.Y, labelW, 25, label);
    b->box(FL_NO_BOX);
    b->labelfont(FL_HELVETICA_BOLD);
    b->labelsize(FL_NORMAL_SIZE);
    b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    group->tooltip(tooltip);
    return group;
}

// A whole-number spinner of the rows, 100 wide; a typo is refused, not read as another number, and
// so is a number outside the row's range (a size of 0 is not taken as 1).
Fl_Spinner* rowSpinner(int x, int y, double value, double low, double high) {
    Fl_Spinner* s = wholeSpinner(x, y, 100, low, high, value);
    // The setting belongs to the derived class, while the spinner comes back as the base type,
    // hence the cast; a spinner of another kind would be returned unchanged.
    if (auto* checked = dynamic_cast<CheckedSpinner*>(s)) checked->refuseOutOfRange(true);
    return s;
}

// The spinners' refusals when the last mouse press reached the middle pane: a click on the run
// button that took the focus from a field whose text was refused runs nothing.
unsigned refusalsAtPress = 0;

Fl_Round_Button* radio(const MiddleGrid& g, int column, int row, const char* label, const char* tooltip) {
    // fl_measure uses the current font, so the font is set first. The button is then as wide as
    // its text plus 20 pixels for the round mark: a text of 30 pixels gives 50.
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    int w = 0, h = 0;
    fl_measure(label, w, h, 0);
    auto* b = new Fl_Round_Button(g.X + (column == 1 ? g.col1 : g.col2), g.Y + row, w + 20, 25, label);
    // Radio buttons exclude one another within their parent group, so the buttons of one question
    // must be created while that question's group is open, with no other radio group in it.
    b->type(FL_RADIO_BUTTON);
    b->tooltip(tooltip);
    return b;
}

// Like oneRow, returns the group still open, to be closed by the caller, but with a heading and
// room for several lines below it.
Fl_Group* multiRow(const MiddleGrid& g, int height, const char* label, const char* tooltip) {
    auto* group = new Fl_Group(g.X, g.Y, g.w, height);
    heading(g.X + 15, g.Y, g.w - 15, 25, label, tooltip, FL_NORMAL_SIZE + 1);
    return group;
}

}  // namespace

KorvexImportMicrographMiddle::KorvexImportMicrographMiddle(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    box(FL_DOWN_BOX);
    const int half = W / 2;
    const MiddleGrid g{X, Y, W, half, 15, 15 + (W - 15) / 2};
    // This is the visible container, empty until the first layout. It is closed at once, so that
    // the hidden group is created beside it and not inside it. The rows built from here to the
    // hidden group's end() belong to the hidden group.
    widgetsGroup = new Fl_Group(X, Y, W, H - 65);
    widgetsGroup->end();
    hiddenWidgetsGroup = new Fl_Group(X, Y, W, H - 65);

    numberOfImagesGroup = oneRow(g, "Images per file:", "Please specify the number of images stored in each input file.",
                                 half - 15);
    numberOfImages = rowSpinner(X + half + 5, Y, 1, 1, 2147483647);
    numberOfImagesGroup->end();
    imageLengthGroup = oneRow(g, "Vertical size:",
                              "Please specify the vertical size of the images to be imported.\n This is the X "
                              "coordinate in KORVEX",
                              half - 15);
    imageLength = rowSpinner(X + half + 5, Y, 512, 1, 2147483647);
    imageLengthGroup->end();
    imageWidthGroup = oneRow(g, "Horizontal size:",
                             "Please specify the horizontal size of the images to be imported.\n This is the Y "
                             "coordinate in KORVEX",
                             half - 15);
    imageWidth = rowSpinner(X + half + 5, Y, 512, 1, 2147483647);
    imageWidthGroup->end();
    // No layout of importLayoutFor names this row, so it stays in the hidden group. Its value
    // still goes through importPageSettings and comes back from the project.
    imageHeightGroup = oneRow(g, "Image height:", "Please specify the height of the images to be imported.", half - 15);
    imageHeight = rowSpinner(X + half + 5, Y, 1, 1, 2147483647);
    imageHeightGroup->end();
    formatStringGroup = oneRow(g, "Format string",
                               "You have to specify the format to be used when reading the input file (FORTRAN syntax, "
                               "e.g. 4I3).",
                               half);
    static_cast<Fl_Box*>(formatStringGroup->child(0))->labelsize(FL_NORMAL_SIZE + 1);
    formatString = new Fl_Input(X + half + 5, Y, 100, 25);
    formatStringGroup->end();

    dataFormatGroup = multiRow(g, 125, "Data format",
                               "You have to specify the data format used in the input file to store the images to be "
                               "imported.");
    const struct {
        int column, row;
        const char *label, *tooltip;
    } types[] = {
        {1, 25, "PACK", "PACK - unsigned byte\nEach pixel density is represented by a byte number (1 byte).\nValues: 0 - 255"},
        {2, 25, "INTG",
         "INTG - signed short\nEach pixel density is represented by a INTEGER*2 / short number (2 bytes) - "
         "signed.\nValues: -32768 - 32767"},
        {1, 50, "LONG",
         "LONG - signed long\nEach pixel density is represented by a INTEGER*4 / long number (4 bytes) - "
         "signed.\nValues: -2**31 - + 2**31-1"},
        {2, 50, "REAL", "REAL - float\nEach pixel density is represented by a REAL / float number (4 bytes)."},
        {1, 75, "SPACK",
         "SPACK - signed byte.\nEach pixel density is represented by a byte number (1 byte).\nValues: -128 - "
         "127\n\nNote:\nThere is a type conflict with KORVEX which uses PACK only."},
        {2, 75, "UINTG",
         "UINTG - unsigned short\nEach pixel density is represented by a INTEGER*2 / short number (2 bytes) - "
         "unsigned.\nValues: 0 - 65535\n\nNote:\nThere is a type conflict with KORVEX which uses INTG only."},
        {1, 100, "ULONG",
         "ULONG - unsigned long\nEach pixel density is represented by a INTEGER*4 / long number (4 bytes) - "
         "unsigned.\nValues: 0 - 2**32-1\nNote:\nThere is a type conflict with KORVEX which uses LONG only."},
    };
    // The order of the table is part of the data: button i stands for the value i + 1 in
    // ImportSettings, in reading and in restoring. Reordering the entries would change what a
    // stored number means.
    for (int i = 0; i < 7; ++i) dataFormat[i] = radio(g, types[i].column, types[i].row, types[i].label, types[i].tooltip);
    // Index 3 is REAL, the value 4, which is also the default in ImportSettings. The other
    // preselections below keep to the same rule.
    dataFormat[3]->setonly();
    dataFormatGroup->end();

    flipImagesGroup = oneRow(g,
                             "Flip images",
                             "Due to different coordinates systems you may want to flip the images up-side-down.\n\n"
                             "KORVEX builds up an image with the first line to be the upper left line of the image.\n"
                             "........  1st line\n........  2nd line\n........  3rd line\n\n........  nth line\nIn "
                             "this case do not flip the images.\n\nIf the input images are built up the other way "
                             "round:\n........  nth line\n\n........  3rd line\n........  2nd line\n........  1st "
                             "line\nthen activate this button to flip the images.",
                             half - 15, 15, W - 15);
    static_cast<Fl_Box*>(flipImagesGroup->child(0))->labelsize(FL_NORMAL_SIZE + 1);
    flipImages = new Fl_Check_Button(X + half + 5, Y, 20, 25);
    flipImagesGroup->end();

    cpuTypeGroup = multiRow(g, 150, "Workstation",
                            "For the various computers the floating point values (formats REAL, INTEGER, LONG) are "
                            "stored in different ways (byte shift/ byte swap).\n\nPlease specify the workstation on "
                            "which the image(s) to be imported have been created.\n\nNote:Nowadays nearly all "
                            "computers are 'Little endian' machines.");
    const struct {
        int column, row;
        const char *label, *tooltip;
    } cpus[] = {
        {1, 25, "PC", "The images to be imported were created on a Microsoft Windows PC"},
        {2, 25, "UNIX/Linux", "The images to be imported were created on UNIX, e.g. Linux"},
        {1, 50, "HP", "The images to be imported were created on a HP (Hewlett Packard) computer."},
        {2, 50, "OSX", "The images to be imported were created on a OSX (Intel-based Macintosh) based computer."},
        {1, 75, "SGI", "The images to be imported were created on a SGI (Silicon Graphics) workstation."},
        {2, 75, "IBM", "The images to be imported were created on a IBM computer."},
        {1, 100, "PowerPC", "The images to be imported were created on a PowerPC based Macintosh computer."},
        {1, 125, "Little endian", "The images to be imported were created on a little endian computer."},
        {2, 125, "Big endian", "The images to be imported were created on a big endian computer."},
    };
    for (int i = 0; i < 9; ++i) cpuType[i] = radio(g, cpus[i].column, cpus[i].row, cpus[i].label, cpus[i].tooltip);
    // Index 7 is "Little endian", the value 8. PowerPC stands alone on its line, so the two byte
    // orders share the one below it.
    cpuType[7]->setonly();
    cpuTypeGroup->end();

    offsetGroup = oneRow(g, "Offset:",
                         "Please specify the offset in bytes where to start reading the image densities.\n\nNote:\n"
                         "Offset = 0 means: start with the first byte (the input file is a 'raw' image without any "
                         "header information).",
                         half - 15);
    offset = rowSpinner(X + half + 5, Y, 0, 0, 2147483647);
    offsetGroup->end();

    inCaseOfTypeConflictsGroup =
        multiRow(g, 80, "In case of type conflicts",
                 "If import and export format do not support the same data type (REAL, LONG, INTG, PACK) or do not "
                 "have the same signed/unsigned data properties the image conversion can run into a 'type "
                 "conflict'.\n\nPlease specify what to do in case such a conflict occurs.");
    inCaseOfTypeConflictsButton[0] =
        radio(g, 1, 30, "Threshold densities",
              "In case of an import/export conflict threshold the too large and too small density values.");
    inCaseOfTypeConflictsButton[1] =
        radio(g, 2, 30, "Change type",
              "In case of an import/export conflict change the export data type (for example from PACK/byte to "
              "INTG/int).");
    inCaseOfTypeConflictsButton[2] =
        radio(g, 1, 55, "Shift densities", "If there is a unsigned/signed conflict shift the densities accordingly.");
    inCaseOfTypeConflictsButton[3] =
        radio(g, 2, 55, "Scale densities", "In case of an import/export conflict scale the densities accordingly.");
    inCaseOfTypeConflictsButton[1]->setonly();
    inCaseOfTypeConflictsGroup->end();

    const char* const movieText =
        "The input files can contain a set of single micrographs. But direct detectors can also store a number of "
        "('movie') frames of the input micrographs.\n\n";
    // These three tooltips are put together at run time and the widgets keep just their pointers,
    // so the strings are static.
    static const std::string movieTip = std::string(movieText) + "Please specify if the input file contains ('movie') frames.";
    static const std::string noTip =
        std::string(movieText) + "Click here if the input file does NOT contain ('movie') frames but single micrographs.";
    static const std::string yesTip = std::string(movieText) + "Click here if the input file contains ('movie') frames.";
    movieFramesGroup = multiRow(g, 80, "Are the input images movie frames", movieTip.c_str());
    movieFramesButton[0] = radio(g, 1, 30, "No", noTip.c_str());
    movieFramesButton[1] = radio(g, 2, 30, "Yes", yesTip.c_str());
    movieFramesButton[0]->setonly();
    // A group of its own inside the question, so that one tooltip serves label and spinner. The
    // spinner's parent is therefore this row and not movieFramesGroup, which is what the layout
    // needs when it fits a spinner into its row.
    auto* framesRow = new Fl_Group(X + 15, Y + 55, W - 15, 25);
    auto* framesLabel = new Fl_Box(X + 15, Y + 55, half - 15, 25, "Frames per movie:");
    framesLabel->box(FL_NO_BOX);
    framesLabel->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    movieFramesSpinner = rowSpinner(X + half + 5, Y + 55, 10, 2, 100);
    // Matches the preselected "No"; movieFramesButton_cb switches the spinner on with "Yes".
    movieFramesSpinner->deactivate();
    framesRow->tooltip("Please specify the number of frames per movie.");
    framesRow->end();
    movieFramesGroup->end();

    digitalMicrographGroup = multiRow(g, 105, "Digital Micrograph Format",
                                      "Digital Micrograph is an image processing program commercially distributed by "
                                      "Gatan. Image formats can be dmg, dm3 or dm4.");
    digitalMicrographButton[0] =
        radio(g, 1, 30, "DM2 or DMG",
              "The Digital Micrograph files to be imported were created by Digital Micrograph 2.1.5 or Digital "
              "Micrograph 2.5 (file extensions: dmg or dm2).");
    digitalMicrographButton[1] =
        radio(g, 1, 55, "DM3",
              "The Digital Micrograph files to be imported were created by Digital Micrograph 3.3.1 (and later "
              "versions) on a PC and a Mac (file extension: dm3)");
    digitalMicrographButton[2] = radio(
        g, 1, 80, "DM4",
        "The Digital Micrograph files to be imported were created by Digital Micrograph 4 (file extension: dm4).");
    digitalMicrographButton[1]->setonly();
    digitalMicrographGroup->end();

    feiGroup = multiRow(g, 130, "Thermo Fisher/FEI data format",
                        "Image formats created by the Thermo Fisher/FEI company:\nFEI_MRC (created by EPU), "
                        "MRC_2000/2014, and FEI raw image format.");
    feiDataFormatButton[0] = radio(g, 1, 30, "FEI_MRC (EPU)",
                                   "MRC format created by the Thermo Fisher/FEI EPU program using a non-standard MRC "
                                   "header to store additional microscope parameters");
    feiDataFormatButton[1] = radio(g, 1, 55, "MRC_2000/2014", "The standard MRC 2000 or MRC 2014 format");
    feiDataFormatButton[2] =
        radio(g, 1, 80, "Unknown MRC", "Unknown MRC file. The program tries to find out the MRC format.");
    feiDataFormatButton[3] = radio(g, 1, 105, "RAW Image", "The Thermo Fisher/FEI RAW image format.");
    feiDataFormatButton[2]->setonly();
    feiGroup->end();

    tvipsGroup = multiRow(g, 80, "TVIPS data format",
                          "Image formats used by the TVIPS (Tietz Video and Image Processing Systems) company, "
                          "Germany. The two formats used are EM and TIFF.");
    tvipsDataFormatButton[0] =
        radio(g, 1, 30, "TIFF",
              "Tagged Image Format: this has become one of the standard formats in desk-top publishing oriented image "
              "processing. Desk-top flat-bed scanners, for example, can all generate this image format.");
    tvipsDataFormatButton[1] =
        radio(g, 1, 55, "EM",
              "Image data format (new version) originally created by the EM image processing group at the Max Planck "
              "Institute of Biochemistry in Martinsried, Germany.");
    tvipsDataFormatButton[0]->setonly();
    tvipsGroup->end();

    hiddenWidgetsGroup->end();
    // The group stays hidden for good: it is the store of the rows not in use, and a row becomes
    // visible by being moved to widgetsGroup.
    hiddenWidgetsGroup->hide();

    // The buttons of four questions share this callback, but it looks at the movie question alone,
    // so a click on one of the others merely sets the spinner's state again.
    for (Fl_Round_Button* b : {movieFramesButton[0], movieFramesButton[1], digitalMicrographButton[0],
                               digitalMicrographButton[1], digitalMicrographButton[2], feiDataFormatButton[0],
                               feiDataFormatButton[1], feiDataFormatButton[2], feiDataFormatButton[3],
                               tvipsDataFormatButton[0], tvipsDataFormatButton[1]})
        b->callback(movieFramesButton_cb, this);

    returnButton = new Fl_Button(X + 5, Y + H - 40, W - 10, 25, "Import Micrograph(s)");
    returnButton->tooltip("Import the specified micrographs.");
    returnButton->callback(returnButton_cb, this);
    // inputEditor_cb turns the button on as soon as the input list holds text.
    returnButton->deactivate();
    end();
}

KorvexImportMicrographMiddle::~KorvexImportMicrographMiddle() {
    if (importMicrographMiddleBox == this) importMicrographMiddleBox = nullptr;
}

int KorvexImportMicrographMiddle::handle(int event) {
    if (event == FL_SHOW && currentPageShown()) bindPageLoad(importPageLoad());
    // Taken before the children see the press, because the press itself may take the focus from a
    // spinner and make it refuse its text. If the count is 3 here and 4 when the button's callback
    // runs, the refusal came from this very click.
    if (event == FL_PUSH) refusalsAtPress = CheckedSpinner::refusals();
    return Fl_Group::handle(event);
}

void KorvexImportMicrographMiddle::movieFramesButton_cb(Fl_Widget*, void* data) {
    auto* pane = static_cast<KorvexImportMicrographMiddle*>(data);
    if (pane->movieFramesButton[0]->value()) pane->movieFramesSpinner->deactivate();
    else pane->movieFramesSpinner->activate();
}

// Turns on the button of the given version and disables the other two, so the choice cannot
// contradict the names of the files. Version 2 leaves DM3 on and DM2/DMG and DM4 greyed out. A
// number outside 1 to 3 changes nothing; the next Digital Micrograph layout enables the buttons
// again.
void KorvexImportMicrographMiddle::digitalMicrographSelection(int version) {
    if (version < 1 || version > 3) return;
    for (int i = 0; i < 3; ++i) {
        if (i == version - 1) {
            digitalMicrographButton[i]->setonly();
            digitalMicrographButton[i]->activate();
        } else {
            digitalMicrographButton[i]->deactivate();
        }
    }
}

// Gives the rows of a format from top to bottom with their natural heights, without touching a
// widget. A format with no case of its own, such as MRC, gets the two closing groups alone, 160
// pixels. The names must be keys of the map in KorvexImportMicrographShowWidgetsGroup, whose at()
// throws for an unknown one.
ImportLayout importLayoutFor(const std::string& format) {
    ImportLayout l;
    const std::vector<std::pair<std::string, int>> tail = {{"inCaseOfTypeConflictsGroup", 80}, {"movieFramesGroup", 80}};
    const std::vector<std::pair<std::string, int>> sizes = {
        {"numberOfImagesGroup", 25}, {"imageLengthGroup", 25}, {"imageWidthGroup", 25}};
    if (format == "Data Only" || format == "Raw Image" || format == "Offset") {
        l.groups = sizes;
        if (format == "Offset") l.groups.push_back({"offsetGroup", 25});
        l.groups.insert(l.groups.end(), {{"dataFormatGroup", 125}, {"flipImagesGroup", 25}, {"cpuTypeGroup", 150}});
        // These layouts are the tall ones and are squeezed into the pane: 75 + 125 + 25 + 150 +
        // 160 = 535 pixels for "Data Only", and 560 with the extra row of "Offset". The others
        // keep their natural heights.
        l.fit = true;
    } else if (format == "Formatted") {
        l.groups = sizes;
        l.groups.push_back({"formatStringGroup", 25});
    } else if (format == "Digital Micrograph") {
        l.groups = {{"digitalMicrographGroup", 105}};
    } else if (format == "FEI") {
        l.groups = {{"feiGroup", 130}};
    } else if (format == "TVIPS") {
        l.groups = {{"tvipsGroup", 80}};
    }
    l.groups.insert(l.groups.end(), tail.begin(), tail.end());
    for (const auto& g : l.groups) l.containerHeight += g.second;
    return l;
}

// Replaces the visible rows by those of the chosen format: it returns the old rows to the hidden
// group, stacks the new ones, squeezes them if the layout asks for it and finally presets the
// Digital Micrograph version. The values in the rows survive, because the widgets are moved and
// not rebuilt.
void KorvexImportMicrographShowWidgetsGroup(bool multipleFiles) {
    KorvexImportMicrographLeft* left = importMicrographLeftBox;
    KorvexImportMicrographMiddle* m = importMicrographMiddleBox;
    // Until all three panes exist a call does nothing, so callbacks that fire while the page is
    // being set up are harmless to the layout.
    if (!left || !m || !importMicrographRightBox) return;
    // Adding a widget to a group takes it out of its former one, so the child count falls with
    // each round and the loop ends.
    while (m->widgetsGroup->children() > 0)
        m->hiddenWidgetsGroup->add(m->widgetsGroup->child(m->widgetsGroup->children() - 1));
    const std::string format = left->formatLabel();
    const ImportLayout layout = importLayoutFor(format);
    const std::map<std::string, Fl_Group*> groups = {
        {"numberOfImagesGroup", m->numberOfImagesGroup}, {"imageLengthGroup", m->imageLengthGroup},
        {"imageWidthGroup", m->imageWidthGroup},         {"offsetGroup", m->offsetGroup},
        {"formatStringGroup", m->formatStringGroup},     {"dataFormatGroup", m->dataFormatGroup},
        {"flipImagesGroup", m->flipImagesGroup},         {"cpuTypeGroup", m->cpuTypeGroup},
        {"inCaseOfTypeConflictsGroup", m->inCaseOfTypeConflictsGroup},
        {"movieFramesGroup", m->movieFramesGroup},       {"digitalMicrographGroup", m->digitalMicrographGroup},
        {"feiGroup", m->feiGroup},                       {"tvipsGroup", m->tvipsGroup}};
    // The container is resized while it is empty; with rows inside, the resize would scale them.
    m->widgetsGroup->resize(m->x(), m->y() + 15, m->w(), layout.containerHeight);
    int top = m->y() + 15;
    for (const auto& [name, height] : layout.groups) {
        Fl_Group* g = groups.at(name);
        // A row squeezed by an earlier layout gets its natural height back here, and its children
        // are placed anew along with it.
        g->resize(g->x(), top, g->w(), height);
        m->widgetsGroup->add(g);
        top += height;
    }
    // Makes the placement just done the starting point for scaling; the resize that may follow
    // works from it.
    m->widgetsGroup->init_sizes();
    if (layout.fit) {
        // Scales the rows in proportion. In a pane 500 high the 535 pixels of "Data Only" have to
        // fit into 435, so a row of 25 becomes about 20. The container then ends 50 pixels above
        // the pane's lower edge, and the run button begins at 40.
        m->widgetsGroup->resize(m->x(), m->y() + 15, m->w(), m->h() - 65);
        // The scaled rows are as high as their spinners: each spinner gives up a pixel at the top
        // and the bottom, so that its arrows do not touch the row below. The next layout sizes it
        // from its row again.
        for (Fl_Spinner* s : {m->numberOfImages, m->imageLength, m->imageWidth, m->offset, m->movieFramesSpinner}) {
            const Fl_Group* row = s->parent();
            // Leaves out spinners whose row is not shown and those already at least two pixels
            // lower than their row. In a row of 20 the spinner gets a height of 18 and starts one
            // pixel down.
            if (row == nullptr || !m->widgetsGroup->contains(s) || s->h() < row->h() - 1) continue;
            const int h = std::max(1, row->h() - 2);
            s->resize(s->x(), row->y() + (row->h() - h) / 2, s->w(), h);
        }
    }
    if (format == "Digital Micrograph") {
        // Each layout starts again from the first button with all three enabled, so an earlier
        // choice does not last. A single name ending in ".dm4" then turns on the third button and
        // locks the others. With differing extensions, or none that names a version, the first
        // stays on and the user can choose freely.
        m->digitalMicrographButton[0]->setonly();
        for (Fl_Round_Button* b : m->digitalMicrographButton) b->activate();
        char* raw = left->inputBuffer->text();
        const std::string text = raw ? raw : "";
        std::free(raw);
        const DmPreset preset = dmPresetOfList(text, multipleFiles);
        if (preset.different) dialogs().alert(kDifferentDmFormats);
        else if (preset.version != 0) m->digitalMicrographSelection(preset.version);
    }
    m->redraw();
    redrawMain();
}

void KorvexImportMicrographActivateRunButton(bool on) {
    if (!importMicrographMiddleBox) return;
    Fl_Button* b = importMicrographMiddleBox->returnButton;
    if (on) b->activate();
    else b->deactivate();
    redrawMain();
}

// ================================ the right pane ================================

KorvexImportMicrographRight::KorvexImportMicrographRight(int X, int Y, int W, int H, const char* label)
    : Fl_Group(X, Y, W, H, label) {
    // A group of its own, so that a run can clear the result without touching the pane. It is
    // closed empty; showResult fills it.
    resultGroup = new Fl_Group(X, Y, W, H);
    resultGroup->box(FL_DOWN_BOX);
    resultGroup->end();
    end();
}

KorvexImportMicrographRight::~KorvexImportMicrographRight() {
    if (importMicrographRightBox == this) importMicrographRightBox = nullptr;
}

Fl_Group* makeImportMicrographLeft(int x, int y, int w, int h) {
    importMicrographLeftBox = new KorvexImportMicrographLeft(x, y, w, h);
    return importMicrographLeftBox;
}
Fl_Group* makeImportMicrographMiddle(int x, int y, int w, int h) {
    importMicrographMiddleBox = new KorvexImportMicrographMiddle(x, y, w, h);
    return importMicrographMiddleBox;
}
Fl_Group* makeImportMicrographRight(int x, int y, int w, int h) {
    importMicrographRightBox = new KorvexImportMicrographRight(x, y, w, h);
    return importMicrographRightBox;
}

// ================================ the run ================================

namespace {

// The number of the button that is on, counted from 1 as ImportSettings keeps it: the third of
// four gives 3, none gives 0.
int onButton(Fl_Round_Button* const* buttons, int n) {
    for (int i = 0; i < n; ++i)
        if (buttons[i]->value()) return i + 1;
    return 0;
}

// The reverse of onButton. A number outside 1 to n turns the whole question off and calls nothing.
// Setting a button from code does not fire its callback, so callers that need the consequences ask
// for it: restoring "Yes" for movie frames passes 2, and the callback enables the frames spinner.
void setRadios(Fl_Round_Button* const* buttons, int n, int on, bool callbacks) {
    for (int i = 0; i < n; ++i) buttons[i]->value(i + 1 == on ? 1 : 0);
    if (on >= 1 && on <= n) {
        buttons[on - 1]->setonly();
        if (callbacks) buttons[on - 1]->do_callback();
    }
}

// The result of an import as the right pane shows it until the image display is part of the build:
// the output pair's name and the size and number of images its header gives.
// The display built by the last run or load; it lives in the right pane's result group until the
// next run or load empties the group.
KorvexDisplay* outDisp = nullptr;

// Shows the imported pair in the right pane; true when the display could read the pair's header.
bool showResult(const std::string& output) {
    KorvexImportMicrographRight* right = importMicrographRightBox;
    if (!right) return false;
    Fl_Group* g = right->resultGroup;
    // Deletes the display of the previous run, so outDisp points to nothing valid until the new
    // one is assigned below.
    g->clear();
    GroupFill fill(g);
    // Remembers how many short data files have been reported so far. If the count has risen once
    // the display is built, the user has already been told about this pair, and the second alert
    // below is left out.
    const std::int64_t named = pairShortfallsNamed();
    outDisp = new KorvexDisplay(g->x(), g->y(), g->w(), g->h(), nullptr, output.c_str(), false, 0, 0, 0, 0, 0, 0, 0, 1,
                                true);
    fill.end();
    if (outDisp->pickingView) outDisp->pickingView->tooltip("The imported micrograph(s) are displayed here.");
    // A data file short of its header's images: the display named the pair.
    if (!outDisp->headerRead && pairShortfallsNamed() == named) {
        // The display reads the header silently: say why the pair cannot be shown.
        const GetHeader reason(output.c_str(), 1);
        if (reason.file.valid) dialogs().alert("Error reading from file: " + reason.file.headerFileName);
    }
    g->redraw();
    redrawMain();
    return outDisp->headerRead;
}

// The run's access to the page: it reads settings and changes widgets through these functions.
// They look the panes up when they are called, not when the port is made, so a pane that has gone
// by then is passed over.
ImportPagePort pagePort(Fl_Widget* runButton) {
    ImportPagePort port;
    port.settings = importPageSettings;
    port.selectDmVersion = [](int version) {
        if (importMicrographMiddleBox) importMicrographMiddleBox->digitalMicrographSelection(version);
    };
    // Kept in the middle pane, from where importPageSettings picks it up for the run and for the
    // project file.
    port.fileOfFilenames = [](const std::string& name) {
        if (importMicrographMiddleBox) importMicrographMiddleBox->fileOfFilenames = name;
    };
    // Empties the page's output text and the result. Clearing the group deletes the display, so
    // outDisp has to be reset with it. The slot number is checked first because it indexes
    // outputDisplay.
    port.clear = [] {
        if (WizardChild >= 0 && WizardChild < kSlotCount && outputDisplay[WizardChild])
            outputDisplay[WizardChild]->buffer()->text("");
        if (importMicrographRightBox) importMicrographRightBox->resultGroup->clear();
        outDisp = nullptr;
    };
    port.show = showResult;
    port.stored = [] {
        if (loadButton) loadButton->activate();
    };
    port.button = buttonPort(runButton);
    return port;
}

}  // namespace

// A copy of the widgets' present values; later changes on the page do not reach it. If the left or
// the middle pane is missing, the defaults of ImportSettings come back.
ImportSettings importPageSettings() {
    ImportSettings s;
    KorvexImportMicrographLeft* l = importMicrographLeftBox;
    KorvexImportMicrographMiddle* m = importMicrographMiddleBox;
    if (!l || !m) return s;
    s.format = l->formatLabel();
    char* raw = l->inputBuffer->text();
    s.inputText = raw ? raw : "";
    std::free(raw);
    s.multipleFiles = l->multipleFiles;
    s.outputName = l->outputFile->text();
    s.fileOfFilenames = m->fileOfFilenames;
    s.movieFrames = m->movieFramesButton[1]->value() != 0;
    s.framesPerMovie = m->movieFramesSpinner->value();
    s.numberOfImages = m->numberOfImages->value();
    s.imageLength = m->imageLength->value();
    s.imageWidth = m->imageWidth->value();
    s.imageHeight = m->imageHeight->value();
    s.formatString = m->formatString->value() ? m->formatString->value() : "";
    s.dataFormat = onButton(m->dataFormat, 7);
    s.flipImages = m->flipImages->value() != 0;
    s.cpuType = onButton(m->cpuType, 9);
    s.offset = m->offset->value();
    s.typeConflict = onButton(m->inCaseOfTypeConflictsButton, 4);
    s.dmVersion = onButton(m->digitalMicrographButton, 3);
    s.feiFormat = onButton(m->feiDataFormatButton, 4);
    // Unlike the other questions this one cannot give 0: EM needs its own button on and the TIFF
    // button off, and any other state counts as TIFF.
    s.tvipsFormat = m->tvipsDataFormatButton[1]->value() && !m->tvipsDataFormatButton[0]->value() ? 2 : 1;
    return s;
}

// The replay of a loaded project passes true for loadOnly, the button's callback false. The port
// is made afresh for the button given, and without a button there is no run.
bool KorvexImportMicrographRun(Fl_Widget* runButton, bool loadOnly) {
    if (!runButton) return false;
    return importMicrographRun(pagePort(runButton), loadOnly, shellRunServices(), viewerClassifiers());
}

void KorvexImportMicrographMiddle::returnButton_cb(Fl_Widget* w, void* data) {
    static_cast<KorvexImportMicrographMiddle*>(data)->returnButton_cb2(w, data);
}

// The comparison of refusals applies to a mouse release alone: refusalsAtPress belongs to the last
// mouse press, so a press by keyboard has no count of its own to compare with.
void KorvexImportMicrographMiddle::returnButton_cb2(Fl_Widget* w, void*) {
    // A press while the page's program runs is the Abort press: straight to the run.
    if (WizardChild >= 0 && WizardChild < kSlotCount && childPID[WizardChild] != 0) {
        // Goes past the refusal check and importMicrographPress, so that a field with a refused
        // text cannot hold up the Abort.
        KorvexImportMicrographRun(w, false);
        return;
    }
    // The click took the focus from a field that refused its text: the alert told why, and the
    // import waits for a value the user has seen.
    if (Fl::event() == FL_RELEASE && CheckedSpinner::refusals() != refusalsAtPress) return;
    importMicrographPress(pagePort(w), shellRunServices(), viewerClassifiers());
}

// ================================ the page keys ================================

void KorvexImportMicrographMiddle::dumpToProjectFile(const char* runButtonName) {
    // The load button is enabled only when storing succeeded, since that is when the project has
    // something of this page to load. A null button name is stored as an empty one.
    if (storePageKeys(projectFile, importPageKeys(importPageSettings(), WizardChild, runButtonName ? runButtonName : "")) &&
        loadButton)
        loadButton->activate();
}

// Fills the page from the project, starting from the values it shows now. A failure at stage 1
// leaves the page untouched; later ones leave what had been set by then, so false does not mean an
// unchanged page. The run's name is handed out on full success alone.
bool KorvexImportMicrographMiddle::restoreFromProjectFile(std::string& run) {
    KorvexImportMicrographLeft* l = importMicrographLeftBox;
    if (!l) return false;
    ImportSettings s = importPageSettings();
    const ImportLoad r = readImportPageEntries(projectFile, WizardChild, s);
    if (r.failedAt == 1) return false;
    // The list in one piece (its callback follows once).
    l->inputBuffer->text(s.inputText.c_str());
    fileOfFilenames = s.fileOfFilenames;
    if (r.failedAt == 2) return false;
    // Must come before the radio buttons: choosing the format lays out the rows and, for Digital
    // Micrograph, resets the version, which would overwrite a restored one. It also needs the
    // input list in place, because that preset reads the names.
    if (!l->chooseFormat(s.format)) return false;
    // The stored flag replaces the one the list's callback worked out, so it is set after both the
    // list and the format.
    l->multipleFiles = s.multipleFiles;
    setRadios(inCaseOfTypeConflictsButton, 4, s.typeConflict, true);
    setRadios(movieFramesButton, 2, s.movieFrames ? 2 : 1, true);
    movieFramesSpinner->value(s.framesPerMovie);
    setRadios(digitalMicrographButton, 3, s.dmVersion, true);
    numberOfImages->value(s.numberOfImages);
    imageLength->value(s.imageLength);
    imageWidth->value(s.imageWidth);
    imageHeight->value(s.imageHeight);
    formatString->value(s.formatString.c_str());
    setRadios(dataFormat, 7, s.dataFormat, true);
    flipImages->value(s.flipImages ? 1 : 0);
    setRadios(cpuType, 9, s.cpuType, true);
    offset->value(s.offset);
    // Checked last, so that a reading that stopped further on still shows the values in the
    // settings before the load is reported as failed.
    if (!r.ok) return false;
    run = kImportRunName;
    return true;
}

// Built at the first call and shared from then on by the binding in handle and by
// loadFromProjectFile. Its functions look the middle pane up when they run, so the object stays
// usable if the pane is built again, and they return false while there is none.
const PageLoad& importPageLoad() {
    static const PageLoad load = [] {
        PageLoad l;
        l.page = 1;
        l.restore = [](std::string& run) {
            return importMicrographMiddleBox && importMicrographMiddleBox->restoreFromProjectFile(run);
        };
        // Filed under the name that a successful restore hands back, which is what links the two
        // steps; the keys must stay the same.
        l.replay[kImportRunName] = [] {
            return importMicrographMiddleBox && KorvexImportMicrographRun(importMicrographMiddleBox->returnButton, true);
        };
        return l;
    }();
    return load;
}

bool KorvexImportMicrographMiddle::loadFromProjectFile() { return loadPage(importPageLoad()); }
