// The small widgets every page uses: the timed pop-up, the file chooser, the value input that
// keeps its value in its range, the labelled spinner and the text editor with a read-only switch.
#pragma once

class Fl_Tabs;

#include "shell/dialogs.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Window.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/Fl_Value_Input.H>

#include <functional>
#include <map>
#include <string>
#include <vector>

class Fl_File_Chooser;

// A borderless message near the mouse that hides itself after its time.
class PopupWindow : public Fl_Menu_Window {
public:
    explicit PopupWindow(double seconds);
    ~PopupWindow() override;
    // Resizes the window and its box to the box's label plus 10 pixels, at the mouse position.
    void SizeToText();
    // Copies the message into the box and sizes the window to it.
    void setText(const std::string& message);
    Fl_Box* box() const { return box_; }
    // The window deletes itself once its time is out (the dialog layer's pop-ups).
    void deleteWhenHidden(bool on) { deleteWhenHidden_ = on; }
    static void Timer_CB(void* data);
    // A press on the message is meant for what it covers: it goes on to the window under it, and
    // the message goes once the button is released.
    int handle(int event) override;
    // Closes the messages shown (a page switch: they speak of the page left).
    static void closeShown();

private:
    static void afterPress_cb(void* data);
    Fl_Box* box_ = nullptr;
    double seconds_;
    bool deleteWhenHidden_ = false;
};

// A modal file chooser, run at once by the constructor; the result is left in the object.
// Types: 0 one file, 1 a directory, 2 several files, 3 several directories, 4 a file to save,
// 5 a directory to save.
class KorvexFileBrowser {
public:
    KorvexFileBrowser(const std::string& directory, const std::string& title, const std::string& filterLabel,
                      const std::string& patternPrefix, const std::string& pattern, int type, bool cutExtensions,
                      bool preview, const std::string& proposedName);

    int count = 0;                   // files chosen (0 when cancelled)
    std::vector<std::string> names;  // the chosen names when more than one is chosen
    std::string name;                // the chosen name (one)
    std::string filter;              // the filter text built for the chooser
    std::string directory;
    std::string title;
    std::string filterLabel;
    std::string patternPrefix;
    std::string pattern;
    int type = 0;
    bool preview = false;
    std::string proposedName;
};

// The filter text of a chooser: for the toolkit's chooser the label, " (" prefix pattern ")" and,
// for "*.{hed,img}", a second filter "KORVEX files (...)"; for the system's chooser the label,
// with "\t" pattern "\n" when a pattern is given, "Project files" read as "KORVEX files".
std::string chooserFilter(bool standardBrowser, const std::string& label, const std::string& prefix,
                          const std::string& pattern);
// The chosen names as the pages take them: without extension when asked, and a name in the
// working directory `iCWD` reduced to its bare name.
std::string chosenName(const std::string& path, bool cutExtensions);
// Runs the toolkit's or the system's chooser for the request (the default dialog layer's chooser).
std::vector<std::string> runFileChooser(const FileChooserRequest& request);
// The toolkit's chooser while it is shown (tests answer it), else null.
Fl_File_Chooser* shownFileChooser();
// The panel in which the toolkit's one-file chooser previews its selection: the selection's
// callback and the drop of the panel before the chooser is deleted. The viewers provide it and the
// program connects it at start-up; unconnected, the chooser shows its standard preview only.
struct ChooserPreviewPort {
    void (*select)(Fl_File_Chooser* chooser, void* data) = nullptr;
    void (*forget)(Fl_File_Chooser* chooser) = nullptr;
};
ChooserPreviewPort& chooserPreviewPort();

// Whether `text` is, as a whole, one number of a field's kind: an optional sign (a minus only
// where `negative` allows it), digits, and for a real (not `integer`) at most one decimal point
// and an exponent ("1.5e-1"). A second point, a comma, blanks, a trailing letter, a second sign
// or a hexadecimal form make no number.
bool wholeNumberText(const char* text, bool integer, bool negative);
// Whether a number field takes integers only (its step a whole number above 0).
bool integerField(const Fl_Valuator* field);
// The name a message gives a field: its own label, else that of the label on its left in its row.
std::string fieldName(const Fl_Widget* field);
// The alert for a field whose text is no number of its kind: the field's name, what it holds and
// the value it keeps.
std::string notANumberAlert(const Fl_Widget* field, const std::string& text, const std::string& kept);
// The alert for a number field left empty, by the field's name as the typo alerts give it.
std::string emptyFieldAlert(const Fl_Widget* field);

// A numeric field that keeps its value in its range; on a drag or key release the second
// callback runs, on leaving an empty field the previous value returns. Its text is taken only
// when the whole of it is one number of the field's kind; any other text (a comma, a second
// point, a trailing letter) is refused when the field is left or Enter is pressed, with an alert,
// and the field shows its last good value again.
class KorvexValueInput : public Fl_Value_Input {
public:
    KorvexValueInput(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexValueInput() override;
    int handle(int event) override;

    void secondCallback(Fl_Callback* callback, void* data) {
        secondCallback_ = callback;
        secondData_ = data;
    }
    void measuring(bool on) { measuring_ = on; }
    bool measuring() const { return measuring_; }
    double previousValue() const { return previousValue_; }
    void previousValue(double v) { previousValue_ = v; }
    static void setPreviousValue_cb(void* data);
    // The typed value checked: put into the range and passed on (the extra callback). Done when
    // the field is left or Enter is pressed; while the user types, the text stays as typed. False
    // when the text was no number and the last good value came back.
    bool commit();
    // Whether the text is empty or one whole number of the field's kind.
    bool textTakes() const;
    // Up to `most` decimals, as many as the field's width shows of the value at a text size still
    // read (for limits that are shown, not typed: a narrow field shows fewer); 0 keeps the precision.
    void fitDecimals(int most) {
        mostDecimals_ = most;
        value_damage();
    }
    void resize(int x, int y, int w, int h) override;

private:
    // The value shown anew: a text too long for the field is drawn smaller, a shorter one as large
    // as the field was built or fitted to the window.
    void value_damage() override;
    static void typed_cb(Fl_Widget*, void* field);
    bool textEmpty() const;
    bool refuseText();
    void runSecondCallback();
    double previousValue_ = 0.0;
    bool measuring_ = false;   // takes values picked in a display
    Fl_Callback* secondCallback_ = nullptr;
    void* secondData_ = nullptr;
    int mostDecimals_ = 0;
};

// A numeric field that takes what is typed as a plain value input does (its bounds are the page's),
// but an empty text stands for the value it held before the editing began, and a field left empty
// shows that value again, with the alert of KorvexValueInput: an erased field never passes on 0.
class KeptValueInput : public Fl_Value_Input {
public:
    KeptValueInput(int x, int y, int w, int h, const char* label = nullptr);
    ~KeptValueInput() override;
    int handle(int event) override;

    // Refuses a text that is no number of the field's kind (with the alert of KorvexValueInput):
    // the value held before the editing comes back. False when it was refused.
    bool commit();

private:
    static void typed_cb(Fl_Widget*, void* field);
    double previousValue_ = 0.0;   // the value when the editing began
    bool editing_ = false;         // typed into since the field was last left
};

// The measuring value input that last took a press or the focus (null when none).
extern KorvexValueInput* theActiveKorvexValueInputWidget;

// Checks of a field's value that run a moment after its editing (the box size snapped to an
// allowed size): put off with deferFieldCheck, they run at once by runPendingFieldChecks, which a
// run or store calls before it reads its fields, so that what it reads is what the field then
// shows. runPendingFieldChecks commits the number field that has the focus as well (a typo is
// refused before it is read).
void deferFieldCheck(double seconds, void (*check)(void*), void* data);
void cancelFieldCheck(void (*check)(void*), void* data);
void runPendingFieldChecks();

// Puts the number each widget under `root` (itself included) holds into the widget's range: the
// spinners, counters, sliders and the value inputs that keep their range (not plain value inputs,
// whose bounds are the page's). A line for each value changed: the field's name, the value it held
// and the one it holds now.
std::vector<std::string> clampIntoRanges(Fl_Widget* root);
// The numbers the widgets that clampIntoRanges keeps in range hold now under `root`, by widget.
using RangedValues = std::map<const Fl_Widget*, double>;
RangedValues rangedValues(Fl_Widget* root);
// clampIntoRanges for the widgets that `take` picks, told the widget and the number it holds.
std::vector<std::string> clampIntoRanges(Fl_Widget* root, const std::function<bool(const Fl_Widget*, double)>& take);
// The alert naming the values put into their ranges after a load (the lines of clampIntoRanges).
std::string clampedValuesAlert(const std::vector<std::string>& changed);

// The bottom bar's Load button. After the load the page bound to it, every number the page's
// widgets were given is put into its widget's range (clampIntoRanges of the page the wizard shows,
// else of the button's window), with an alert naming the values it changed: a hand-edited project
// file never gives a widget a value a user could not type into it, whatever page it is.
class LoadButton : public Fl_Button {
public:
    using Fl_Button::Fl_Button;
    int handle(int event) override;

private:
    static void loaded_cb(Fl_Widget*, void* button);
    Fl_Callback* pageCallback_ = nullptr;
    void* pageData_ = nullptr;
};

// A spinner whose typed text is taken only when the whole of it is one number of the spinner's
// kind (whole numbers for a whole step); any other text is refused with the alert of the number
// fields, and the spinner shows its value again.
class CheckedSpinner : public Fl_Spinner {
public:
    CheckedSpinner(int x, int y, int w, int h, const char* label = nullptr);
    int handle(int event) override;
    // The typed text checked and, when it is a number, taken as the toolkit's spinner takes it.
    // False when it was refused.
    bool commit();
    // With `on`, a typed number outside the spinner's range is refused as well, by the field's
    // name and its range, instead of being put into the range without a word (a size of 0 typed
    // is a typo, not a size of 1).
    void refuseOutOfRange(bool on) { refuseOutOfRange_ = on; }
    // How many typed texts the checked spinners have refused so far: a press that took the focus
    // from a refused field can tell it (and do nothing, as it would behind the alert).
    static unsigned refusals();

protected:
    void draw() override;

private:
    static void typed_cb(Fl_Widget*, void* spinner);
    void plainText();
    Fl_Input* text_ = nullptr;
    Fl_Callback* taken_ = nullptr;   // the toolkit's own reading of the text
    void* takenData_ = nullptr;
    bool refuseOutOfRange_ = false;
};

// A text field for a whole number (0 or more) whose text the page reads as it is: every key reaches
// the text, and a typed text is taken only when the whole of it is one whole number or empty. Any other
// text ("2,5", "1..5", "0x10") is refused when the field is left or Enter is pressed, with the alert
// of the number fields, and the field shows the text it held before again.
class CheckedIntInput : public Fl_Input {
public:
    CheckedIntInput(int x, int y, int w, int h, const char* label = nullptr);
    int handle(int event) override;
    // The typed text checked; false when it was refused and the last good text came back.
    bool commit();

private:
    std::string kept_;   // the last text taken
};

// A label box with a spinner beside it.
class KorvexSpinner : public Fl_Group {
public:
    KorvexSpinner(int x, int y, int w, int h, const char* label = nullptr, int spinnerWidth = 70);
    ~KorvexSpinner() override;
    Fl_Box* labelBox() const { return box_; }
    Fl_Spinner* spinner() const { return spinner_; }

private:
    Fl_Box* box_ = nullptr;
    Fl_Spinner* spinner_ = nullptr;
};

// A text editor that can be switched to read-only (then it scrolls and selects, no editing).
class TextEditor : public Fl_Text_Editor {
public:
    TextEditor(int x, int y, int w, int h, const char* label = nullptr);
    ~TextEditor() override;
    int handle(int event) override;
    void readOnly(bool on);
    bool readOnly() const { return readOnly_; }
    Fl_Color readOnlyColor = 49;
    Fl_Color editColor = 7;

private:
    bool readOnly_ = false;
};

// A key press that reached the shortcuts as a plain printable key (no Alt, Ctrl or Meta). A
// label's "&" letter takes Alt with it, as on the desktop: the windows of the front end pass such
// a press to no button, so stray typing never quits, switches pages or opens a window.
bool plainKeyShortcut(int event);

// The room a widget gives the label it draws inside itself (its box less the frame, the check
// mark and the menu arrow; for a left-aligned label without a frame, the free background up to
// the next widget on its right or its group's edge), 0 when its label lies outside it or is a
// symbol.
int insideLabelRoom(const Fl_Widget* widget);
// The room a widget gives the label it draws outside on its left (between its group's left edge
// and 3 pixels before it), 0 for a label drawn elsewhere.
int leftLabelRoom(const Fl_Widget* widget);
// The room a widget gives the label it draws outside on its right (up to the frame it is drawn in
// or the next widget on its row), 0 for a label drawn elsewhere.
int rightLabelRoom(const Fl_Widget* widget);
// The largest size from `wanted` down (to 6 at least) at which the label, measured in `font`
// (wrapped at `room` when `wrap`), is at most `room` pixels wide and `height` pixels high;
// `wanted` when it fits already or no display is open to measure with.
int fittedLabelSize(const char* label, Fl_Font font, int wanted, int room, int height, bool wrap = false);
// Lowers the label size of every widget under `root` (itself included) whose label is drawn
// inside it and does not fit there at its size: the texts stay as they are, and a larger base
// font never lets a label cross its button's edge or run under the next field. A number field
// too narrow for the value it shows draws the value smaller in the same way (to 8 at least).
void fitLabelsToBoxes(Fl_Widget* root);
// The same after the boxes changed size (the window resized): every label and field text the
// fitting lowered under `root` first takes back the size it was built with, so that a window
// grown again shows them as large as they were.
void refitLabelsToBoxes(Fl_Widget* root);
// The width the toolkit lays a row of tabs out in: each tab's label with 10 pixels of room and a
// 2-pixel border, after the box's frame. Wider than the tabs, the toolkit draws them over each
// other. For tabs that wrap, the widest of their rows.
int tabRowWidth(const Fl_Tabs* tabs);
// Lowers the label size of every tab of `tabs`, a step at a time and alike, until the row fits
// (fitLabelsToBoxes does it for every Fl_Tabs under its root); the texts stay as they are. Tabs
// that wrap (WrappedTabs) keep their sizes and only lay their rows out again.
void fitTabLabels(Fl_Tabs* tabs);
// The shown tab's label in bold, the others in the normal font, all at the normal size and then
// fitted to the row as fitTabLabels does: for tabs that come and go or bold the shown one.
void boldShownTab(Fl_Tabs* tabs);

// Buttons whose label keeps to their box as it is drawn: a label wider than the box at the
// widget's label size (one set later, too, as a toggle's "Exit ..." label) is drawn in the
// largest smaller size that fits; the text itself never changes.
template <class Button>
class FittedLabel : public Button {
public:
    using Button::Button;
    // The label size the widget is drawn with now.
    int drawnLabelSize() const {
        const int room = insideLabelRoom(this);
        if (room == 0) return this->labelsize();
        return fittedLabelSize(this->label(), this->labelfont(), this->labelsize(), room, this->h());
    }

protected:
    void draw() override {
        const int wanted = this->labelsize();
        const int drawn = drawnLabelSize();
        if (drawn == wanted) {
            Button::draw();
            return;
        }
        this->labelsize(drawn);
        Button::draw();
        this->labelsize(wanted);
    }
};

using FittedButton = FittedLabel<Fl_Button>;
using FittedToggleButton = FittedLabel<Fl_Toggle_Button>;
using FittedMenuButton = FittedLabel<Fl_Menu_Button>;
