/*
 * Finds zero microscope values in the first header record of the file a page field names, and has
 * the user fill them in through a modal window. A check copies that record into a global structure
 * before it builds the window, because the constructor takes its starting values from there. Both
 * buttons lead to one callback, which gets an Outcome from the cancel or store step and closes the
 * window only on `closed`. The prepare check returns at once and relies on the run button being
 * pressed again, while the correction check turns events until the completion flag is set or its
 * window is gone, then reads the file anew.
 */
#include "pages/ctf/required_header_windows.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Text_Buffer.H>

#include <sys/stat.h>

#include <cstring>

#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/press_guard.h"
#include "pages/common/header_store.h"
#include "shell/widgets.h"
#include "viewers/file_fields.h"
#include "shell/header_access.h"
#include "viewers/image_header.h"
#include "viewers/image_stats.h"

unsigned char KorvexCorrectCTFCompletionFlag = 0;
KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow* prepareCTFRequiredValuesWindow = nullptr;
KorvexCTFCorrectionRequiredHeaderValuesWindow* correctCTFRequiredValuesWindow = nullptr;

namespace {

const char* const kTitle = "Add missing header values";
const char* const kFillAll = "Please fill all required values";
const char* const kFillAllAtClose =
    "Please fill all required values.\nThen use the \"Store header values\" button to close this window.";
// Upper limit of every input: the largest finite 32-bit float, since the header words are read as
// float.
constexpr double kLargestFloat = 3.4028235e+38;

// Indexed by row, in the same order as kRequiredRowLabels, `initial` in buildFrame and
// Frame::inputs; moving a row means moving it in all of them.
const char* const kRowTooltips[kRequiredRowCount] = {
    "Acceleration voltage of the microscope in kV.", "Spherical aberration of the objective lens in mm.",
    "Focal distance of the objective lens in mm.", "Pixel size of the micrographs in \xC3\x85.",
    "Objective aperture in \xC2\xB5m.", "Defocus 1 in \xC3\x85.", "Defocus 2 in \xC3\x85.",
    "Angle of astigmatism in degrees."};

// The window's frame: the heading, one row per value, the two buttons, modal, at the event.
struct Frame {
    // Rows that are not built stay null: with five rows, entries 5 to 7 are null and must not be
    // read.
    KorvexValueInput* inputs[kRequiredRowCount] = {};
    // Set only when row 7, the angle, is built.
    Fl_Group* angleGroup = nullptr;
    Fl_Button* cancel = nullptr;
    Fl_Button* store = nullptr;
};

// The frame's five value rows and its two buttons into the window's members.
void adopt(MicroscopeValuesWindow* win, const Frame& f) {
    win->voltageInput = f.inputs[0];
    win->sphericalAberrationInput = f.inputs[1];
    win->focalDistanceInput = f.inputs[2];
    win->pixelSizeInput = f.inputs[3];
    win->apertureInput = f.inputs[4];
    win->cancelButton = f.cancel;
    win->storeButton = f.store;
}

// Adds the widgets to the window under construction: FLTK puts a new widget into the current
// group, which is the window from its constructor until end(). Rows are 30 pixels apart, so row 7
// lies 210 below the first. `rows` is 5 or 8, and f.inputs is filled only that far.
void buildFrame(Fl_Double_Window* win, Frame& f, const RequiredValuesFields& values, int rows, Fl_Callback* valueCb,
                Fl_Callback* storeCb, const std::string& headingText) {
    const int w = win->w(), h = win->h();
    const int top = 100 + kRequiredHeaderExtra;
    auto* heading = new Fl_Box(0, 0, w, top);
    // Copied because the heading text is a temporary of the caller; a plain label would keep a
    // pointer to text that is gone after construction.
    heading->copy_label(headingText.c_str());
    heading->box(FL_NO_BOX);
    heading->labelfont(FL_BOLD);
    heading->align(FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    const double initial[kRequiredRowCount] = {values.voltage,   values.sphericalAberration, values.focalDistance,
                                               values.pixelSize, values.aperture,            values.defocus1,
                                               values.defocus2,  values.defocusAngle};
    for (int row = 0; row < rows; ++row) {
        const int y = top + 30 * row;
        // The angle row gets a group of its own, so its label and input can be shown or hidden in
        // one call. The group becomes the current one when built, and its end() below hands back
        // to the window; without that the two buttons would land in it and vanish with it.
        if (row == 7) {
            f.angleGroup = new Fl_Group(0, y, w, 25);
        }
        auto* label = new Fl_Box(0, y, w - 110, 25, kRequiredRowLabels[row]);
        label->box(FL_NO_BOX);
        label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        auto* input = new KorvexValueInput(w - 110, y, 100, 25);
        input->range(0, kLargestFloat);
        input->step(row == 0 ? 0.001 : 0.1);
        input->value(initial[row]);
        input->previousValue(initial[row]);
        input->tooltip(kRowTooltips[row]);
        // The window travels as the callback's user data, which is how the static callbacks get
        // back to their object.
        input->callback(valueCb, win);
        f.inputs[row] = input;
        if (row == 7) f.angleGroup->end();
    }
    // For a window 400 wide, w / 3 is 133: Cancel covers 10 to 143 and Store starts at 153 with a
    // width of 236, ending at 389.
    f.cancel = new Fl_Button(10, h - 35, w / 3, 25, "Cancel");
    f.cancel->tooltip("Cancel the update of header values.");
    // Both buttons share this callback, which tells them apart by comparing the pressed widget
    // with storeButton.
    f.cancel->callback(storeCb, win);
    f.store = new Fl_Return_Button(w / 3 + 20, h - 35, 2 * (w / 3) - 30, 25, "Store header values");
    f.store->tooltip("Write all values into the headers.");
    f.store->callback(storeCb, win);
    win->end();
}

// The microscope values a record lacks (0) taken from the project's micrographs where it holds
// them; the pair they came from, empty when none was taken.
std::string fillFromProject(RequiredValuesFields& v) {
    const ProjectMicroscope p = projectMicroscope(projectFile);
    if (!p.read) return "";
    bool taken = false;
    // Only a field that is exactly 0 is filled, and only from a positive project value, so what
    // the record already holds wins over the project.
    const auto take = [&](double& field, double value) {
        if (field == 0 && value > 0) {
            field = value;
            taken = true;
        }
    };
    // The project's voltage is divided by 1000 to match the kV row: 300000 becomes 300.
    take(v.voltage, p.voltage / 1000.0);
    take(v.sphericalAberration, p.sphericalAberration);
    take(v.focalDistance, p.focalDistance);
    take(v.pixelSize, p.pixelSize);
    take(v.aperture, p.aperture);
    return taken ? p.pair : "";
}

// Placed at the event, moved inside the work area of the screen under the mouse.
void placeAtEvent(Fl_Double_Window* win) {
    // Root coordinates of 0 in both directions count as not set, and the event's plain coordinates
    // are used instead.
    int x = Fl::e_x_root != 0 || Fl::e_y_root != 0 ? Fl::e_x_root : Fl::e_x;
    int y = Fl::e_x_root != 0 || Fl::e_y_root != 0 ? Fl::e_y_root : Fl::e_y;
    int ax = 0, ay = 0, aw = 0, ah = 0;
    Fl::screen_work_area(ax, ay, aw, ah);
    requiredValuesWindowPlace(x, y, win->w(), win->h(), ax, ay, aw, ah);
    win->position(x, y);
}

// Order matters: FLTK needs the modal state set before show(), and the focus is taken once the
// window is shown. A focus row that is negative or was not built leaves the focus alone.
void focusAndShow(Fl_Double_Window* win, const Frame& f, const RequiredValuesFields& values) {
    win->set_modal();
    placeAtEvent(win);
    win->show();
    const int row = requiredValuesFocusRow(values);
    if (row >= 0 && f.inputs[row] != nullptr) f.inputs[row]->take_focus();
    if (iWindow != nullptr) iWindow->redraw();
}

// The defocus inputs are touched only with `withDefocus`, as their pointers are null in a window
// of five rows; the defocus fields then keep their defaults.
RequiredValuesFields fieldsOf(KorvexValueInput* const inputs[kRequiredRowCount], bool withDefocus) {
    RequiredValuesFields f;
    f.voltage = inputs[0]->value();
    f.sphericalAberration = inputs[1]->value();
    f.focalDistance = inputs[2]->value();
    f.pixelSize = inputs[3]->value();
    f.aperture = inputs[4]->value();
    if (withDefocus) {
        f.defocus1 = inputs[5]->value();
        f.defocus2 = inputs[6]->value();
        f.defocusAngle = inputs[7]->value();
    }
    f.withDefocus = withDefocus;
    return f;
}

// Empties the page's field as the user would (its callback fires).
void emptyField(KorvexInpFile* field) {
    // A field shows its text in either an input or a text buffer; with neither there is nothing to
    // empty.
    if (field->input != nullptr) {
        field->text("");
    } else if (field->buffer != nullptr) {
        field->buffer->text("");
    }
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Cancel, Store or a close request of a window; `done` closes it.
enum class Outcome { stays, closed };

// Yes empties the page's field and closes, No keeps the window, and any other answer closes with
// the text untouched.
Outcome cancelPressed(KorvexInpFile* field, bool prepareMember) {
    const int answer = dialogs().choice(requiredValuesCancelQuestion(prepareMember), "", "Yes", "No");
    if (answer == 2) return Outcome::stays;   // "No"
    if (answer == 1) emptyField(field);       // "Yes"; a dismissed question keeps the text
    return Outcome::closed;
}

// Each step must succeed before the next: a field to update, all required values present, the file
// written. A failure leaves the window open with the typed values, so the user can correct them
// and try again.
Outcome storePressed(KorvexInpFile* field, const std::string& path, const RequiredValuesFields& values) {
    if (field == nullptr) return Outcome::stays;
    if (!requiredValuesFilled(values)) {
        dialogs().alert(kFillAll);
        return Outcome::stays;
    }
    std::string error;
    if (!storeRequiredHeaderValues(path, values, error)) {
        dialogs().alert(error);
        return Outcome::stays;
    }
    // Has the field read its header again now that the file has changed.
    field->readHeader();
    return Outcome::closed;
}

// The values of a record of a header file, read anew.
struct RecordValues {
    // Set only after all eight words were read. While it is false the values may be partly filled
    // and must not be used.
    bool read = false;
    float voltage = 0, sphericalAberration = 0, focalDistance = 0, pixelSize = 0, aperture = 0;
    float defocus1 = 0, defocus2 = 0, defocusAngle = 0;
};

RecordValues firstRecord(const std::string& path) {
    RecordValues v;
    HeaderAccess h(path);
    if (!h.isOpen()) return v;
    // Paired by index with `out` below: words[i] is stored through out[i], so both lists must keep
    // the same order.
    const int words[] = {kWordVoltage, kWordSphaber, kWordFocdist, kWordPixsize,
                         kWordAperture, kWordDefocus1,  kWordDefocus2,  kWordDefocusAngle};
    float* out[] = {&v.voltage, &v.sphericalAberration, &v.focalDistance, &v.pixelSize,
                    &v.aperture, &v.defocus1, &v.defocus2, &v.defocusAngle};
    for (int i = 0; i < 8; ++i) {
        const auto r = h.realWord(1, words[i]);
        // One unreadable word gives up the whole record, with `read` still false.
        if (!r) return v;
        *out[i] = *r;
    }
    v.read = true;
    return v;
}

// Zero is what marks a value as missing. Defocus is left out, as only phase flipping asks for it.
bool microscopePresent(const RecordValues& v) {
    return v.voltage != 0 && v.sphericalAberration != 0 && v.focalDistance != 0 && v.pixelSize != 0 && v.aperture != 0;
}

// The header file of the field's text and its first record as the field read it; none to check.
bool recordToCheck(KorvexInpFile* field, std::string& path, RecordValues& values) {
    // False means there is nothing to check, not that values are missing: both callers let the run
    // go on when the field is null or empty, or its header file does not exist or cannot be read.
    if (field == nullptr) return false;
    const std::string text = field->text();
    if (text.empty()) return false;
    path = requiredValuesHeaderFile(text);
    if (path.empty() || !fileExists(path)) return false;
    // Read from the file itself: the field keeps the record of the last name it read, which for a
    // name ending in ".img" may be another pair's.
    values = firstRecord(path);
    return values.read;
}

}  // namespace

int MicroscopeValuesWindow::handle(int event) { return Fl_Window::handle(event); }

// ---- the CTF-correction window ----------------------------------------------------------------

KorvexCTFCorrectionRequiredHeaderValuesWindow::KorvexCTFCorrectionRequiredHeaderValuesWindow(int w, int h,
                                                                                             const char* title,
                                                                                             bool defocus,
                                                                                             KorvexInpFile* input)
    : MicroscopeValuesWindow(w, h, title, input), withDefocus(defocus) {
    // Taken from the global structure, so the check has to fill that before it constructs the
    // window.
    RequiredValuesFields values = requiredValuesFieldsOf(korvexCTFCorrectionRequiredHeaderValues, defocus);
    const std::string fromProject = fillFromProject(values);
    Frame f;
    buildFrame(this, f, values, defocus ? 8 : 5, value_cb, store_cb,
               requiredHeaderHeading(korvexCTFCorrectionRequiredHeaderValues.path, fromProject));
    adopt(this, f);
    // These three and the group stay null when only five rows were built.
    defocus1Input = f.inputs[5];
    defocus2Input = f.inputs[6];
    defocusAngleInput = f.inputs[7];
    defocusAngleGroup = f.angleGroup;
    // FLTK calls a window's callback on a close request in place of its default of hiding the
    // window, which lets the handler refuse.
    callback(atCloseHandler);
    if (defocusAngleGroup != nullptr && !requiredAngleRowShown(values.defocus2)) defocusAngleGroup->hide();
    focusAndShow(this, f, values);
}

KorvexCTFCorrectionRequiredHeaderValuesWindow::~KorvexCTFCorrectionRequiredHeaderValuesWindow() {
    // Cleared only if it still points here: deletion comes later than closing, and by then the
    // pointer may name a newer window.
    if (correctCTFRequiredValuesWindow == this) correctCTFRequiredValuesWindow = nullptr;
}


namespace {

// Shared end of both windows. The global pointer is cleared first, so nothing finds a window that
// is on its way out.
template <typename Window>
void closeWindow(Window* win, bool setFlag) {
    // Compared as void pointers, so that one template can test either window type against both
    // globals.
    if (static_cast<void*>(prepareCTFRequiredValuesWindow) == win) prepareCTFRequiredValuesWindow = nullptr;
    if (static_cast<void*>(correctCTFRequiredValuesWindow) == win) correctCTFRequiredValuesWindow = nullptr;
    win->hide();
    // Deletion is left to the event loop because this runs inside a callback of the window or of
    // one of its buttons; deleting here would destroy the widget whose callback is still running.
    Fl::delete_widget(win);
    // Ends the wait of the correction check; the prepare window has no waiting caller and passes
    // false.
    if (setFlag) KorvexCorrectCTFCompletionFlag = 1;
}

RequiredValuesFields fieldsOf(const KorvexCTFCorrectionRequiredHeaderValuesWindow* win) {
    KorvexValueInput* const inputs[kRequiredRowCount] = {
        win->voltageInput, win->sphericalAberrationInput, win->focalDistanceInput, win->pixelSizeInput,
        win->apertureInput, win->defocus1Input, win->defocus2Input, win->defocusAngleInput};
    return fieldsOf(inputs, win->withDefocus);
}

RequiredValuesFields fieldsOf(const KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow* win) {
    // The last three entries are null by initialization, and passing false below keeps them from
    // being read.
    KorvexValueInput* const inputs[kRequiredRowCount] = {win->voltageInput, win->sphericalAberrationInput,
                                                         win->focalDistanceInput, win->pixelSizeInput,
                                                         win->apertureInput};
    return fieldsOf(inputs, false);
}

}  // namespace

void KorvexCTFCorrectionRequiredHeaderValuesWindow::store_cb(Fl_Widget* button, void* window) {
    auto* win = static_cast<KorvexCTFCorrectionRequiredHeaderValuesWindow*>(window);
    if (win->field == nullptr) return;
    // Any widget other than storeButton counts as Cancel. The path comes from the global structure
    // the check filled, not from the field's present text.
    const Outcome o = button != win->storeButton
                          ? cancelPressed(win->field, false)
                          : storePressed(win->field, korvexCTFCorrectionRequiredHeaderValues.path,
                                         fieldsOf(win));
    if (o == Outcome::closed) closeWindow(win, true);
}

// Only the second defocus decides about the angle row: 0 hides it, 15000 shows it. Hiding does not
// change the angle's value, and fieldsOf still reads it.
void KorvexCTFCorrectionRequiredHeaderValuesWindow::value_cb(Fl_Widget* input, void* window) {
    auto* win = static_cast<KorvexCTFCorrectionRequiredHeaderValuesWindow*>(window);
    if (input != win->defocus2Input || win->defocusAngleGroup == nullptr) return;
    if (win->defocus2Input->value() > 0) win->defocusAngleGroup->show();
    else win->defocusAngleGroup->hide();
    win->redraw();
}

// Closes only when the required values are filled in, and writes nothing to the file. The waiting
// check reads the file afterwards, so values typed but not stored do not let the run go on.
void KorvexCTFCorrectionRequiredHeaderValuesWindow::atCloseHandler(Fl_Widget* window, void*) {
    auto* win = static_cast<KorvexCTFCorrectionRequiredHeaderValuesWindow*>(window);
    if (!requiredValuesFilled(fieldsOf(win))) {
        dialogs().alert(kFillAllAtClose);
        return;
    }
    closeWindow(win, true);
}

// ---- the prepare-CTF window -------------------------------------------------------------------

KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow::KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow(
    int w, int h, const char* title, KorvexInpFile* input)
    : MicroscopeValuesWindow(w, h, title, input) {
    RequiredValuesFields values = requiredValuesFieldsOf(korvexPrepareCTFCorrectionRequiredHeaderValues);
    const std::string fromProject = fillFromProject(values);
    Frame f;
    buildFrame(this, f, values, 5, value_cb, store_cb,
               requiredHeaderHeading(korvexPrepareCTFCorrectionRequiredHeaderValues.path, fromProject));
    adopt(this, f);
    callback(atCloseHandler);
    focusAndShow(this, f, values);
}

KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow::~KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow() {
    if (prepareCTFRequiredValuesWindow == this) prepareCTFRequiredValuesWindow = nullptr;
}


void KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow::store_cb(Fl_Widget* button, void* window) {
    auto* win = static_cast<KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow*>(window);
    if (win->field == nullptr) return;
    // Kept in a variable because it decides twice: which step runs, and whether the run button is
    // pressed again.
    const bool store = button == win->storeButton;
    const Outcome o = !store ? cancelPressed(win->field, true)
                             : storePressed(win->field, korvexPrepareCTFCorrectionRequiredHeaderValues.path,
                                            fieldsOf(win));
    if (o != Outcome::closed) return;
    // Only a successful store passes the run button on; after Cancel it is null. It is taken from
    // the window before the window is closed.
    Fl_Widget* again = store ? win->pressed : nullptr;
    closeWindow(win, false);
    pressAgainOnceAtRest(again);
}

// No row of this window depends on another, but buildFrame expects a callback for its inputs.
void KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow::value_cb(Fl_Widget*, void*) {}

void KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow::atCloseHandler(Fl_Widget* window, void*) {
    auto* win = static_cast<KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow*>(window);
    if (!requiredValuesFilled(fieldsOf(win))) {
        dialogs().alert(kFillAllAtClose);
        return;
    }
    // The run button is not pressed again here, so closing this way does not restart the run.
    closeWindow(win, false);
}

// ---- the checks -------------------------------------------------------------------------------

bool KorvexPrepareCTFCorrectionInputFileCheckRequiredHeaderValues(KorvexInpFile* input, Fl_Widget* pressed) {
    std::string path;
    RecordValues r;
    if (!recordToCheck(input, path, r)) return true;
    KorvexPrepareCTFCorrectionRequiredHeaderValues& v = korvexPrepareCTFCorrectionRequiredHeaderValues;
    // Filled even when nothing is missing, and before the window is built, since its constructor
    // and later its store step read from it.
    v = {path, r.voltage, r.sphericalAberration, r.focalDistance, r.pixelSize, r.aperture};
    if (microscopePresent(r)) return true;
    prepareCTFRequiredValuesWindow = new KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow(
        400, requiredValuesWindowHeight(true, false), kTitle, input);
    prepareCTFRequiredValuesWindow->tooltip("Specify missing header values.");
    // Set after construction because the constructor does not take it; store_cb reads it when the
    // user stores.
    prepareCTFRequiredValuesWindow->pressed = pressed;
    return false;
}

bool KorvexCorrectCTFAmplitudeFileCheckRequiredHeaderValues(const char* mode, KorvexInpFile* inputAmplitude) {
    std::string path;
    RecordValues r;
    if (!recordToCheck(inputAmplitude, path, r)) return true;
    KorvexCTFCorrectionRequiredHeaderValues& v = korvexCTFCorrectionRequiredHeaderValues;
    v = {path, r.voltage, r.sphericalAberration, r.focalDistance, r.pixelSize, r.aperture, r.defocus1, r.defocus2,
         r.defocusAngle};
    // Only this mode word asks for defocus; a null mode or any other word needs just the five
    // microscope values.
    const bool flip = mode != nullptr && std::strcmp(mode, "CTF_FLIP") == 0;
    const bool defocus = flip && requiredDefocusNeeded(r.defocus1, r.defocus2, r.defocusAngle);
    if (microscopePresent(r) && !defocus) return true;
    // One window at a time: a check asked for while one waits (its window is modal, but timers
    // run) does not run; the one waiting decides.
    static PressLatch asking;
    const PressScope ask(asking);
    if (!ask) return false;
    // Reset before the window opens, as a 1 left standing would end the wait at once.
    KorvexCorrectCTFCompletionFlag = 0;
    correctCTFRequiredValuesWindow = new KorvexCTFCorrectionRequiredHeaderValuesWindow(
        400, requiredValuesWindowHeight(false, defocus), kTitle, defocus, inputAmplitude);
    correctCTFRequiredValuesWindow->tooltip("Specify missing header values");
    // The window's store, cancel and close set the flag; a window gone without it, or no window
    // left to answer, ends the wait too.
    Fl_Widget_Tracker window(correctCTFRequiredValuesWindow);
    turnEventsUntil([] { return KorvexCorrectCTFCompletionFlag != 0; }, [&] { return window.exists(); }, 0, 0.05);
    KorvexCorrectCTFCompletionFlag = 0;
    // A stored record, a dismissed cancel or a close of the window manager: the run goes on only
    // with a file whose values are now there.
    if (inputAmplitude->text().empty()) return false;
    // The file decides, not the window's inputs or the global structure, because Cancel and a
    // close request leave it unwritten.
    const RecordValues after = firstRecord(path);
    if (!after.read || !microscopePresent(after)) return false;
    // Applies the same defocus rule to the new record as before the window opened.
    return !flip || !requiredDefocusNeeded(after.defocus1, after.defocus2, after.defocusAngle);
}
