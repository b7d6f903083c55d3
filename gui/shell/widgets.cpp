#include "shell/widgets.h"

#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/utilities.h"
#include "shell/wrapped_tabs.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Light_Button.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Wizard.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

KorvexValueInput* theActiveKorvexValueInputWidget = nullptr;

// ---- PopupWindow ----

PopupWindow::PopupWindow(double seconds) : Fl_Menu_Window(10, 10), seconds_(seconds) {
    box_ = new Fl_Box(0, 0, 10, 10, "Warning");
    box_->box(FL_UP_BOX);
    box_->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
    end();
    clear_border();
    set_non_modal();
    hide();
    SizeToText();
    Fl::add_timeout(seconds_, Timer_CB, this);
}

PopupWindow::~PopupWindow() {
    Fl::remove_timeout(Timer_CB, this);
    Fl::remove_timeout(afterPress_cb, this);
}

void PopupWindow::SizeToText() {
    int tw = 0, th = 0;
    fl_font(box_->labelfont(), box_->labelsize());
    fl_measure(box_->label() ? box_->label() : "", tw, th, 0);
    int mx = 0, my = 0;
    Fl::get_mouse(mx, my);
    resize(mx, my, tw + 10, th + 10);
    box_->resize(0, 0, tw + 10, th + 10);
}

void PopupWindow::setText(const std::string& message) {
    box_->copy_label(message.c_str());
    SizeToText();
}

void PopupWindow::Timer_CB(void* data) {
    auto* popup = static_cast<PopupWindow*>(data);
    Fl::remove_timeout(Timer_CB, popup);
    Fl::remove_timeout(afterPress_cb, popup);
    popup->hide();
    if (popup->deleteWhenHidden_) Fl::delete_widget(popup);
}

int PopupWindow::handle(int event) {
    if (event != FL_PUSH) return Fl_Menu_Window::handle(event);
    const int x = Fl::event_x_root(), y = Fl::event_y_root();
    Fl_Window* below = nullptr;
    for (Fl_Window* w = Fl::first_window(); w != nullptr && below == nullptr; w = Fl::next_window(w)) {
        if (w == this || w->parent() != nullptr || !w->visible() || dynamic_cast<PopupWindow*>(w) != nullptr) continue;
        if (x >= w->x_root() && x < w->x_root() + w->w() && y >= w->y_root() && y < w->y_root() + w->h()) below = w;
    }
    // The message stays (and keeps its place for the release, which the server sends to it) until
    // the press has been handled: no timer of its own runs meanwhile.
    Fl::remove_timeout(Timer_CB, this);
    Fl::remove_timeout(afterPress_cb, this);
    Fl_Widget_Tracker self(this);
    if (below != nullptr) {
        Fl::e_x = x - below->x_root();
        Fl::e_y = y - below->y_root();
        Fl::handle(FL_PUSH, below);
    }
    if (self.exists()) Fl::add_timeout(0.02, afterPress_cb, this);
    return 1;
}

void PopupWindow::afterPress_cb(void* data) {
    if (Fl::pushed() != nullptr) {
        Fl::repeat_timeout(0.02, afterPress_cb, data);
        return;
    }
    Timer_CB(data);
}

void PopupWindow::closeShown() {
    std::vector<PopupWindow*> shown;
    for (Fl_Window* w = Fl::first_window(); w != nullptr; w = Fl::next_window(w))
        if (auto* popup = dynamic_cast<PopupWindow*>(w)) shown.push_back(popup);
    for (PopupWindow* popup : shown) Timer_CB(popup);
}

// ---- KorvexFileBrowser ----

namespace {

Fl_File_Chooser* currentChooser = nullptr;

}  // namespace

std::string chooserFilter(bool standardBrowser, const std::string& label, const std::string& prefix,
                          const std::string& pattern) {
    std::string filter = label;
    if (standardBrowser) {
        if (!pattern.empty()) filter += " (" + prefix + pattern + ")";
        if (pattern == "*.{hed,img}") filter += "\tKORVEX files (" + pattern + ")";
        return filter;
    }
    if (!pattern.empty()) filter += "\t" + pattern + "\n";
    const std::string project = "Project files";
    if (filter.compare(0, project.size(), project) == 0) filter.replace(0, project.size(), "KORVEX files");
    return filter;
}

std::string chosenName(const std::string& path, bool cutExtensions) {
    std::string name = cutExtensions ? cutExtension(path) : path;
    if (!iCWD.empty()) {
        std::string cwd = iCWD;
        if (cwd.back() != '/') cwd += '/';
        const std::size_t slash = name.rfind('/');
        if (slash != std::string::npos && name.compare(0, slash + 1, cwd) == 0) name = name.substr(slash + 1);
    }
    return name;
}

Fl_File_Chooser* shownFileChooser() { return currentChooser; }

ChooserPreviewPort& chooserPreviewPort() {
    static ChooserPreviewPort port;
    return port;
}

std::vector<std::string> runFileChooser(const FileChooserRequest& request) {
    std::vector<std::string> chosen;
    if (useStandardFileBrowser || request.type == 6) {
        int type = Fl_File_Chooser::SINGLE;
        if (request.type == 6) type = Fl_File_Chooser::DIRECTORY | Fl_File_Chooser::CREATE;
        else if (request.type == 1) type = Fl_File_Chooser::DIRECTORY;
        else if (request.type == 2 || request.type == 3) type = Fl_File_Chooser::MULTI;
        else if (request.type == 4) type = Fl_File_Chooser::CREATE;
        else if (request.type == 5) type = Fl_File_Chooser::DIRECTORY | Fl_File_Chooser::CREATE;
        Fl_File_Chooser chooser(request.directory.c_str(), request.filter.c_str(), type, request.title.c_str());
        chooser.preview(request.preview ? 1 : 0);
        // A one-file chooser previews the suite's files in a panel of its own.
        const ChooserPreviewPort preview = chooserPreviewPort();
        if (type == Fl_File_Chooser::SINGLE && preview.select)
            chooser.callback(preview.select, request.preview ? static_cast<void*>(&chooser) : nullptr);
        if (type == Fl_File_Chooser::CREATE && !request.proposedName.empty())
            chooser.value(request.proposedName.c_str());
        chooser.show();
        // The chooser is modal, but its wait lets timers run: one that opens a chooser of its own
        // meanwhile gives this one back as the shown one when it ends.
        Fl_File_Chooser* const outer = currentChooser;
        currentChooser = &chooser;
        while (chooser.shown()) Fl::wait();
        currentChooser = outer;
        if (preview.forget) preview.forget(&chooser);
        for (int i = 1; i <= chooser.count(); ++i)
            if (const char* value = chooser.value(i)) chosen.emplace_back(value);
        return chosen;
    }
    Fl_Native_File_Chooser chooser;
    chooser.directory(request.directory.c_str());
    chooser.filter(request.filter.c_str());
    chooser.title(request.title.c_str());
    chooser.type(std::clamp(request.type, 0, 5));
    switch (chooser.show()) {
    case -1:
        dialogs().alert(std::string("ERROR: ") + (chooser.errmsg() ? chooser.errmsg() : "") + "\n");
        break;
    case 0:
        for (int i = 0; i < chooser.count(); ++i)
            if (const char* value = chooser.filename(i)) chosen.emplace_back(value);
        break;
    default:
        break;
    }
    return chosen;
}

KorvexFileBrowser::KorvexFileBrowser(const std::string& directory_, const std::string& title_,
                                     const std::string& filterLabel_, const std::string& patternPrefix_,
                                     const std::string& pattern_, int type_, bool cutExtensions, bool preview_,
                                     const std::string& proposedName_)
    : directory(directory_), title(title_), filterLabel(filterLabel_), patternPrefix(patternPrefix_),
      pattern(pattern_), type(type_), preview(preview_), proposedName(proposedName_) {
    filter = chooserFilter(useStandardFileBrowser, filterLabel, patternPrefix, pattern);
    FileChooserRequest request;
    request.directory = directory;
    request.title = title;
    request.filter = filter;
    request.proposedName = proposedName;
    request.type = type;
    request.preview = preview;
    const std::vector<std::string> chosen = dialogs().chooseFiles(request);
    count = static_cast<int>(chosen.size());
    if (count == 1) {
        name = chosenName(chosen.front(), cutExtensions);
    } else if (count > 1) {
        for (const std::string& path : chosen) names.push_back(chosenName(path, cutExtensions));
    }
}

// ---- Number texts ----

bool wholeNumberText(const char* text, bool integer, bool negative) {
    if (text == nullptr) return false;
    const char* c = text;
    if (*c == '+' || *c == '-') {
        if (*c == '-' && !negative) return false;
        ++c;
    }
    int digits = 0;
    while (*c >= '0' && *c <= '9') ++c, ++digits;
    if (!integer && *c == '.') {
        ++c;
        while (*c >= '0' && *c <= '9') ++c, ++digits;
    }
    if (digits == 0) return false;
    if (!integer && (*c == 'e' || *c == 'E')) {
        ++c;
        if (*c == '+' || *c == '-') ++c;
        int exponent = 0;
        while (*c >= '0' && *c <= '9') ++c, ++exponent;
        if (exponent == 0) return false;
    }
    return *c == '\0';
}

bool integerField(const Fl_Valuator* field) {
    const double step = field->step();
    return !((step - std::floor(step)) > 0.0 || step == 0.0);
}

namespace {

bool negativesAllowed(const Fl_Valuator* field) { return std::min(field->minimum(), field->maximum()) < 0.0; }

std::string labelText(const Fl_Widget* w) {
    const char* l = w->label();
    if (l == nullptr) return {};
    std::string text;
    for (const char* c = l; *c; ++c)
        if (*c != '&') text += *c == '\n' ? ' ' : *c;
    while (!text.empty() && (text.back() == ' ' || text.back() == ':')) text.pop_back();
    return text;
}

// A number text parsed as the field's kind (the caller checked it is one).
double parsedNumber(const Fl_Valuator* field, const char* text) {
    return integerField(field) ? static_cast<double>(std::strtoll(text, nullptr, 10)) : std::strtod(text, nullptr);
}

std::string shownValue(const Fl_Valuator* field) {
    char shown[128] = {};
    const_cast<Fl_Valuator*>(field)->format(shown);
    return shown;
}

}  // namespace

std::string fieldName(const Fl_Widget* field) {
    std::string own = labelText(field);
    if (!own.empty()) return own;
    const Fl_Group* group = field->parent();
    const Fl_Widget* best = nullptr;
    const int middle = field->y() + field->h() / 2;
    for (const Fl_Group* g = group; g != nullptr && best == nullptr; g = g->parent()) {
        for (int i = 0; i < g->children(); ++i) {
            const Fl_Widget* w = g->child(i);
            if (w == field || const_cast<Fl_Widget*>(w)->as_group() != nullptr || labelText(w).empty() || !w->visible()) continue;
            if (middle < w->y() || middle >= w->y() + w->h() || w->x() >= field->x()) continue;
            if (best == nullptr || w->x() + w->w() > best->x() + best->w()) best = w;
        }
        if (const_cast<Fl_Group*>(g)->as_window() != nullptr) break;
    }
    if (best != nullptr) return labelText(best);
    // A field in a small labelled group of its own ("Min", "Max").
    if (group != nullptr && group->h() <= 2 * field->h() && !labelText(group).empty()) return labelText(group);
    if (field->tooltip() != nullptr && *field->tooltip()) {
        std::string tip = field->tooltip();
        const std::size_t end = tip.find_first_of(".\n");
        return end == std::string::npos ? tip : tip.substr(0, end);
    }
    return "The number field";
}

std::string emptyFieldAlert(const Fl_Widget* field) {
    return fieldName(field) + ": Field must not be empty.\nPrevious value will be restored.";
}

std::string notANumberAlert(const Fl_Widget* field, const std::string& text, const std::string& kept) {
    const auto* valuator = dynamic_cast<const Fl_Valuator*>(field);
    const auto* spinner = dynamic_cast<const Fl_Spinner*>(field);
    bool integer = valuator != nullptr && integerField(valuator);
    bool negative = valuator == nullptr || negativesAllowed(valuator);
    if (spinner != nullptr) {
        auto* s = const_cast<Fl_Spinner*>(spinner);
        integer = !((s->step() - std::floor(s->step())) > 0.0 || s->step() == 0.0);
        negative = std::min(s->minimum(), s->maximum()) < 0.0;
    }
    if (dynamic_cast<const CheckedIntInput*>(field) != nullptr) integer = true, negative = false;
    std::string kind = integer ? "a whole number" : "a number";
    if (!negative) kind += " of 0 or more";
    const std::string keeps = kept.empty() ? "The field is left empty." : "The field keeps its value " + kept + ".";
    return fieldName(field) + ": \"" + text + "\" is not " + kind + ".\n" + keeps;
}

// ---- KorvexValueInput ----

KorvexValueInput::KorvexValueInput(int x, int y, int w, int h, const char* label)
    : Fl_Value_Input(x, y, w, h, label) {
    // Every key reaches the text, so that a comma or a blank is seen (and refused) instead of
    // being dropped without a word ("2,5" would be 25).
    input.type(FL_NORMAL_INPUT);
    input.callback(typed_cb, this);
}

KorvexValueInput::~KorvexValueInput() {
    cancelFieldCheck(setPreviousValue_cb, this);
    if (theActiveKorvexValueInputWidget == this) theActiveKorvexValueInputWidget = nullptr;
}

bool KorvexValueInput::textEmpty() const {
    const char* text = input.value();
    return !text || !*text;
}

bool KorvexValueInput::textTakes() const {
    return textEmpty() || wholeNumberText(input.value(), integerField(this), negativesAllowed(this));
}

// What Fl_Value_Input makes of each change of the text, for a text that is a whole number only:
// anything else leaves the value as it was.
void KorvexValueInput::typed_cb(Fl_Widget*, void* data) {
    auto* f = static_cast<KorvexValueInput*>(data);
    if (f->textEmpty() || !f->textTakes()) return;
    const double v = parsedNumber(f, f->input.value());
    if (v != f->value() || (f->when() & FL_WHEN_NOT_CHANGED)) {
        f->set_value(v);
        f->set_changed();
        if (f->when()) f->do_callback();
    }
}

namespace {

bool enterKey() { return Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter; }

// A key press that goes on to the shortcuts when the focused field leaves it unused: Enter (a
// Return button) or a key held with Alt, Ctrl or Meta (a button's label letter), not a modifier
// key pressed alone.
bool shortcutKey(int event) {
    if (event != FL_KEYBOARD) return false;
    const int key = Fl::event_key();
    if (key >= FL_Shift_L && key <= FL_Alt_R) return false;
    return enterKey() || (Fl::event_state() & (FL_ALT | FL_CTRL | FL_META)) != 0;
}

}  // namespace

void KorvexValueInput::runSecondCallback() {
    if (secondCallback_) secondCallback_(this, secondData_);
}

void KorvexValueInput::setPreviousValue_cb(void* data) {
    auto* field = static_cast<KorvexValueInput*>(data);
    field->value(field->previousValue_);
    field->input.value(shownValue(field).c_str());   // an empty text left the value as it was
    if (field->textEmpty()) field->input.value("0");
    field->take_focus();
}

int KorvexValueInput::handle(int event) {
    switch (event) {
    case FL_PUSH:
    case FL_FOCUS:
        if (measuring_) theActiveKorvexValueInputWidget = this;
        if (!textEmpty() && textTakes()) previousValue_ = value();
        break;
    case FL_DRAG:
        // A value dragged with the mouse stays inside the range as it goes.
        if (!textEmpty() && textTakes()) {
            value(clamp(value()));
            runSecondCallback();
            if (iWindow) iWindow->redraw();
        }
        break;
    case FL_KEYUP:
        // While the user types, the text stays as typed (200 is typed through 2 and 20, whatever
        // the minimum); a complete value inside the range is passed on at once, one outside it
        // only when it is committed. A key release the focused widget leaves unused reaches every
        // widget of the window: only the field typed into takes it.
        if (contains(Fl::focus()) && !textEmpty() && textTakes() && clamp(value()) == value()) {
            runSecondCallback();
            if (iWindow) iWindow->redraw();
        }
        break;
    case FL_KEYBOARD:
        // A typo refused goes no further: no Return button stores the value the field kept.
        if (enterKey() && !commit()) return 1;
        break;
    case FL_UNFOCUS:
        if (theActiveKorvexValueInputWidget == this) theActiveKorvexValueInputWidget = nullptr;
        if (!textEmpty()) {
            commit();
        } else {
            runSecondCallback();
            dialogs().alert(emptyFieldAlert(this));
            deferFieldCheck(0.0, setPreviousValue_cb, this);
        }
        break;
    default:
        break;
    }
    const int used = Fl_Value_Input::handle(event);
    input.type(FL_NORMAL_INPUT);   // the base class sets the numeric kind on each event
    // A shortcut pressed while the cursor is still here (a run or a store by its key) acts on the
    // value as leaving the field would check it: a typo is refused before the shortcut is tried.
    if (!used && shortcutKey(event) && !enterKey() && !commit()) return 1;
    return used;
}

bool KorvexValueInput::refuseText() {
    const std::string text = input.value();
    const bool changed = value() != previousValue_;
    value(previousValue_);
    input.value(shownValue(this).c_str());   // also when the value itself did not change
    dialogs().alert(notANumberAlert(this, text, shownValue(this)));
    if (changed) {
        set_changed();
        if (when()) do_callback();
    }
    runSecondCallback();
    if (iWindow) iWindow->redraw();
    return false;
}

bool KorvexValueInput::commit() {
    if (textEmpty()) return true;
    // A text that is the value's own (a value set, then the field left untouched) keeps the
    // value as it is; a typed one is read.
    const bool untouched = shownValue(this) == input.value();
    if (!untouched && !textTakes()) return refuseText();
    const double typed = untouched ? value() : parsedNumber(this, input.value());
    const double kept = clamp(typed);
    if (kept != value()) {
        value(kept);
        set_changed();
        if (when()) do_callback();
    } else {
        value(kept);
    }
    previousValue_ = kept;
    runSecondCallback();
    if (iWindow) iWindow->redraw();
    return true;
}

// ---- KeptValueInput ----

KeptValueInput::KeptValueInput(int x, int y, int w, int h, const char* label) : Fl_Value_Input(x, y, w, h, label) {
    input.type(FL_NORMAL_INPUT);
    input.callback(typed_cb, this);
}

KeptValueInput::~KeptValueInput() = default;

// What Fl_Value_Input makes of each change of the text, but an empty text stands for the value
// held before the editing began, and a text that is no number leaves the value as it was.
void KeptValueInput::typed_cb(Fl_Widget*, void* data) {
    auto* f = static_cast<KeptValueInput*>(data);
    if (!f->editing_) {
        f->previousValue_ = f->value();
        f->editing_ = true;
    }
    const char* text = f->input.value();
    double v = f->previousValue_;
    if (text && *text) {
        if (!wholeNumberText(text, integerField(f), negativesAllowed(f))) return;
        v = parsedNumber(f, text);
    }
    if (v != f->value() || (f->when() & FL_WHEN_NOT_CHANGED)) {
        f->set_value(v);
        f->set_changed();
        if (f->when()) f->do_callback();
    }
}

bool KeptValueInput::commit() {
    const char* text = input.value();
    if (!text || !*text || wholeNumberText(text, integerField(this), negativesAllowed(this))) return true;
    const std::string typed = text;
    const double kept = editing_ ? previousValue_ : value();
    const bool changed = value() != kept;
    editing_ = false;
    value(kept);
    input.value(shownValue(this).c_str());
    dialogs().alert(notANumberAlert(this, typed, shownValue(this)));
    if (changed) {
        set_changed();
        if (when()) do_callback();
    }
    return false;
}

int KeptValueInput::handle(int event) {
    if (event == FL_KEYBOARD && enterKey() && !commit()) return 1;
    if (event == FL_UNFOCUS) commit();
    const int used = Fl_Value_Input::handle(event);
    input.type(FL_NORMAL_INPUT);   // the base class sets the numeric kind on each event
    // A shortcut pressed while the cursor is still here: a typo is refused before it is tried.
    if (!used && shortcutKey(event) && !enterKey() && !commit()) return 1;
    if (event == FL_UNFOCUS) {
        editing_ = false;
        const char* text = input.value();
        if (!text || !*text) {
            dialogs().alert(emptyFieldAlert(this));
            input.value(shownValue(this).c_str());
        }
    }
    return used;
}

// ---- Checks put off ----

namespace {

std::vector<std::pair<void (*)(void*), void*>>& pendingChecks() {
    static std::vector<std::pair<void (*)(void*), void*>> checks;
    return checks;
}

}  // namespace

void deferFieldCheck(double seconds, void (*check)(void*), void* data) {
    cancelFieldCheck(check, data);
    auto& checks = pendingChecks();
    checks.erase(std::remove_if(checks.begin(), checks.end(),
                                [](const auto& c) { return !Fl::has_timeout(c.first, c.second); }),
                 checks.end());
    checks.emplace_back(check, data);
    Fl::add_timeout(seconds, check, data);
}

void cancelFieldCheck(void (*check)(void*), void* data) {
    Fl::remove_timeout(check, data);
    auto& checks = pendingChecks();
    checks.erase(std::remove(checks.begin(), checks.end(), std::make_pair(check, data)), checks.end());
}

void runPendingFieldChecks() {
    if (Fl_Widget* focus = Fl::focus()) {
        if (auto* field = dynamic_cast<KorvexValueInput*>(focus->parent())) field->commit();
        else if (auto* kept = dynamic_cast<KeptValueInput*>(focus->parent())) kept->commit();
        else if (auto* spinner = dynamic_cast<CheckedSpinner*>(focus->parent())) spinner->commit();
        else if (auto* whole = dynamic_cast<CheckedIntInput*>(focus)) {
            // Checked first; a text taken is then passed on as leaving the field passes it on.
            if (whole->commit() && whole->changed() && (whole->when() & FL_WHEN_RELEASE)) {
                whole->clear_changed();
                whole->do_callback();
            }
        }
        else if (auto* text = dynamic_cast<Fl_Input_*>(focus); text && text->changed() && (text->when() & FL_WHEN_RELEASE)) {
            // A text field checked when its editing is finished.
            text->clear_changed();
            text->do_callback();
        }
    }
    std::vector<std::pair<void (*)(void*), void*>> due;
    due.swap(pendingChecks());
    for (const auto& [check, data] : due) {
        if (!Fl::has_timeout(check, data)) continue;
        Fl::remove_timeout(check, data);
        check(data);
    }
}

// ---- Values kept in their ranges ----

namespace {

std::string numberText(double v) {
    char text[64];
    if (std::fabs(v) < 1e18 && v == std::trunc(v)) std::snprintf(text, sizeof text, "%.0f", v);
    else std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// The range and the number of a widget that is kept in its range; false for any other widget.
bool rangedNumber(Fl_Widget* w, double& lo, double& hi, double& v) {
    if (auto* spinner = dynamic_cast<Fl_Spinner*>(w)) {
        lo = spinner->minimum(), hi = spinner->maximum(), v = spinner->value();
    } else if (auto* valuator = dynamic_cast<Fl_Valuator*>(w)) {
        // A plain value input takes any number; its bounds are the page's to check.
        if (dynamic_cast<Fl_Value_Input*>(w) != nullptr && dynamic_cast<KorvexValueInput*>(w) == nullptr) return false;
        lo = valuator->minimum(), hi = valuator->maximum(), v = valuator->value();
    } else {
        return false;
    }
    if (lo > hi) std::swap(lo, hi);
    return true;
}

void clampOne(Fl_Widget* w, std::vector<std::string>& changed,
              const std::function<bool(const Fl_Widget*, double)>* take) {
    double lo = 0, hi = 0, v = 0;
    if (!rangedNumber(w, lo, hi, v)) return;
    if (take != nullptr && !(*take)(w, v)) return;
    const double kept = std::isnan(v) ? lo : std::clamp(v, lo, hi);
    if (kept == v) return;
    if (auto* spinner = dynamic_cast<Fl_Spinner*>(w)) spinner->value(kept);
    else static_cast<Fl_Valuator*>(w)->value(kept);
    if (auto* field = dynamic_cast<KorvexValueInput*>(w)) field->previousValue(kept);
    changed.push_back(fieldName(w) + ": " + numberText(v) + " is now " + numberText(kept));
}

// Each widget under `w` (itself included) that is kept in its range.
template <class Visit>
void eachRanged(Fl_Widget* w, const Visit& visit) {
    visit(w);
    // A spinner's and a value input's own parts are no widgets of the page.
    if (dynamic_cast<Fl_Spinner*>(w) != nullptr) return;
    if (Fl_Group* g = w->as_group())
        for (int i = 0; i < g->children(); ++i) eachRanged(g->child(i), visit);
}

}  // namespace

std::vector<std::string> clampIntoRanges(Fl_Widget* root) {
    std::vector<std::string> changed;
    if (root != nullptr) eachRanged(root, [&](Fl_Widget* w) { clampOne(w, changed, nullptr); });
    return changed;
}

RangedValues rangedValues(Fl_Widget* root) {
    RangedValues values;
    if (root != nullptr)
        eachRanged(root, [&](Fl_Widget* w) {
            double lo = 0, hi = 0, v = 0;
            if (rangedNumber(w, lo, hi, v)) values[w] = v;
        });
    return values;
}

std::vector<std::string> clampIntoRanges(Fl_Widget* root, const std::function<bool(const Fl_Widget*, double)>& take) {
    std::vector<std::string> changed;
    if (root != nullptr) eachRanged(root, [&](Fl_Widget* w) { clampOne(w, changed, &take); });
    return changed;
}

std::string clampedValuesAlert(const std::vector<std::string>& changed) {
    std::string message = "Load: values outside the range of their fields were put into it:\n";
    for (const std::string& line : changed) message += "\n" + line;
    return message;
}

void LoadButton::loaded_cb(Fl_Widget*, void* data) {
    auto* button = static_cast<LoadButton*>(data);
    Fl_Widget_Tracker alive(button);
    // The load's alert and that of the values put into their ranges are told as one.
    GatheredAlerts gathered;
    if (button->pageCallback_ != nullptr) button->pageCallback_(button, button->pageData_);
    if (!alive.exists()) return;
    Fl_Widget* page = iWizard != nullptr && iWizard->value() != nullptr ? iWizard->value() : button->window();
    const std::vector<std::string> changed = clampIntoRanges(page);
    if (changed.empty()) return;
    dialogs().alert(clampedValuesAlert(changed));
    if (iWindow) iWindow->redraw();
}

int LoadButton::handle(int event) {
    // The page's callback runs through loaded_cb for this event, whatever the page bound.
    if (callback() == loaded_cb) return Fl_Button::handle(event);
    pageCallback_ = callback();
    pageData_ = user_data();
    Fl_Widget_Tracker alive(this);
    callback(loaded_cb, this);
    const int used = Fl_Button::handle(event);
    // The page may have bound another load while its own ran: that one stays.
    if (alive.exists() && callback() == loaded_cb) callback(pageCallback_, pageData_);
    return used;
}

// ---- CheckedSpinner ----

CheckedSpinner::CheckedSpinner(int x, int y, int w, int h, const char* label) : Fl_Spinner(x, y, w, h, label) {
    // The first child is the spinner's text field (the toolkit's layout).
    text_ = children() > 0 ? dynamic_cast<Fl_Input*>(child(0)) : nullptr;
    if (text_ == nullptr) return;
    taken_ = text_->callback();
    takenData_ = text_->user_data();
    text_->callback(typed_cb, this);
    plainText();
}

namespace {
unsigned spinnerRefusals = 0;

// "from 1 to 2147483647" for a spinner's range.
std::string rangeText(Fl_Spinner* s, bool integer) {
    char low[64], high[64];
    const double lo = std::min(s->minimum(), s->maximum()), hi = std::max(s->minimum(), s->maximum());
    if (integer) {
        std::snprintf(low, sizeof low, "%.0f", lo);
        std::snprintf(high, sizeof high, "%.0f", hi);
    } else {
        std::snprintf(low, sizeof low, "%g", lo);
        std::snprintf(high, sizeof high, "%g", hi);
    }
    return std::string("from ") + low + " to " + high;
}
}  // namespace

unsigned CheckedSpinner::refusals() { return spinnerRefusals; }

bool CheckedSpinner::commit() {
    if (text_ == nullptr) return true;
    const char* text = text_->value();
    const double s = step();
    const bool integer = !((s - std::floor(s)) > 0.0 || s == 0.0);
    const std::string typed = text != nullptr ? text : "";
    if (text != nullptr && wholeNumberText(text, integer, std::min(minimum(), maximum()) < 0.0)) {
        const double number = std::strtod(text, nullptr);
        if (!refuseOutOfRange_ || (number >= std::min(minimum(), maximum()) && number <= std::max(minimum(), maximum()))) {
            if (taken_ != nullptr) taken_(text_, takenData_);
            return true;
        }
        ++spinnerRefusals;
        value(value());
        const std::string kind = integer ? "a whole number " : "a number ";
        dialogs().alert(fieldName(this) + ": \"" + typed + "\" is not " + kind + rangeText(this, integer) +
                        ".\nThe field keeps its value " + text_->value() + ".");
        return false;
    }
    ++spinnerRefusals;
    value(value());   // the text of the value it holds
    dialogs().alert(notANumberAlert(this, typed, text_->value()));
    return false;
}

void CheckedSpinner::typed_cb(Fl_Widget*, void* data) { static_cast<CheckedSpinner*>(data)->commit(); }

// A page's type(FL_INT_INPUT) would let the text field drop a comma or a blank unseen: the field
// takes every key again before it is shown and after each event.
void CheckedSpinner::plainText() {
    if (text_ != nullptr) text_->type(static_cast<uchar>(text_->type() & ~FL_INPUT_TYPE));
}

void CheckedSpinner::draw() {
    plainText();
    Fl_Spinner::draw();
}

int CheckedSpinner::handle(int event) {
    const int used = Fl_Spinner::handle(event);
    plainText();
    // A shortcut pressed while the cursor is still in the text (a run or a store by its key): the
    // text is taken first, as leaving it would take it, and a typo is refused before the shortcut
    // is tried. (Enter is the text's own: it takes the text itself.)
    if (!used && shortcutKey(event) && text_ != nullptr && text_->changed() && contains(Fl::focus())) {
        text_->clear_changed();
        if (!commit()) return 1;
    }
    return used;
}

// ---- CheckedIntInput ----

CheckedIntInput::CheckedIntInput(int x, int y, int w, int h, const char* label) : Fl_Input(x, y, w, h, label) {}

bool CheckedIntInput::commit() {
    // A text the page set is the page's own to check; a typed one is checked here.
    if (!changed()) return true;
    const char* text = value();
    if (text == nullptr || *text == '\0' || wholeNumberText(text, true, false)) {
        kept_ = text != nullptr ? text : "";
        return true;
    }
    const std::string typed = text;
    if (!wholeNumberText(kept_.c_str(), true, false)) kept_.clear();
    value(kept_.c_str());
    clear_changed();   // the text it held: nothing new to pass on
    dialogs().alert(notANumberAlert(this, typed, kept_));
    return false;
}

int CheckedIntInput::handle(int event) {
    if (event == FL_FOCUS) {
        // The text a page set is the one a refused typo gives back.
        const char* text = value();
        if (text != nullptr && (*text == '\0' || wholeNumberText(text, true, false))) kept_ = text;
    }
    // A typo refused goes no further: no Return button and no Enter callback acts on it.
    if (event == FL_KEYBOARD && enterKey() && !commit()) return 1;
    if (event == FL_UNFOCUS) commit();
    const int used = Fl_Input::handle(event);
    // A shortcut pressed while the cursor is still here: a typo is refused before it is tried.
    if (!used && shortcutKey(event) && !enterKey() && !commit()) return 1;
    return used;
}

// ---- KorvexSpinner ----

KorvexSpinner::KorvexSpinner(int x, int y, int w, int h, const char* label, int spinnerWidth)
    : Fl_Group(x, y, w, h) {
    spinnerWidth = std::clamp(spinnerWidth, 0, w);
    box_ = new Fl_Box(x, y, w - spinnerWidth, h);
    box_->copy_label(label ? label : "");
    box_->align(FL_ALIGN_INSIDE | FL_ALIGN_RIGHT);
    spinner_ = new CheckedSpinner(x + w - spinnerWidth, y, spinnerWidth, h);
    end();
}

KorvexSpinner::~KorvexSpinner() = default;

// ---- TextEditor ----

TextEditor::TextEditor(int x, int y, int w, int h, const char* label) : Fl_Text_Editor(x, y, w, h, label) {}

TextEditor::~TextEditor() = default;

void TextEditor::readOnly(bool on) {
    readOnly_ = on;
    color(on ? readOnlyColor : editColor);
    redraw();
}

int TextEditor::handle(int event) {
    if (readOnly_) return Fl_Text_Display::handle(event);
    return Fl_Text_Editor::handle(event);
}

bool plainKeyShortcut(int event) {
    if (event != FL_SHORTCUT || (Fl::event_state() & (FL_ALT | FL_CTRL | FL_META))) return false;
    const char* text = Fl::event_text();
    return !isControlByte(static_cast<unsigned char>(text ? text[0] : 0));
}

int insideLabelRoom(const Fl_Widget* widget) {
    const char* text = widget->label();
    auto* w = const_cast<Fl_Widget*>(widget);
    if (!text || !*text || *text == '@' || widget->labeltype() != FL_NORMAL_LABEL || w->as_group()) return 0;
    const Fl_Align a = widget->align();
    const bool ownsCentre = dynamic_cast<Fl_Button*>(w) || dynamic_cast<Fl_Box*>(w) || dynamic_cast<Fl_Menu_Button*>(w);
    if (!(a & FL_ALIGN_INSIDE) && !(ownsCentre && (a & 15) == 0)) return 0;
    const Fl_Boxtype box = widget->box();
    // Inside the frame with the toolkit's margin of 3 pixels either side, beside a check mark or
    // a menu's glyph.
    const int mark = dynamic_cast<Fl_Light_Button*>(w) ? widget->labelsize() + 6 : 0;
    int room = widget->w() - Fl::box_dw(box) - 6 - mark;
    if (dynamic_cast<Fl_Menu_Button*>(w)) room -= (widget->labelsize() - 3) & -2;
    // A left-aligned label without a frame of its own (a caption, a radio or check button) may run
    // on over the free background: up to the next widget to its right or its group's edge (unless
    // it is clipped to its box).
    const bool framed = box != FL_NO_BOX && box != FL_FLAT_BOX;
    const bool leftAligned = mark > 0 || ((a & FL_ALIGN_LEFT) && !(a & FL_ALIGN_RIGHT));
    if (!framed && leftAligned && !(a & FL_ALIGN_WRAP) && !(a & FL_ALIGN_CLIP) && widget->parent()) {
        const Fl_Group* g = widget->parent();
        int right = g->x() + g->w() - Fl::box_dx(g->box());
        for (int i = 0; i < g->children(); ++i) {
            const Fl_Widget* s = g->child(i);
            if (s != widget && s->x() > widget->x() && s->y() < widget->y() + widget->h() && widget->y() < s->y() + s->h())
                right = std::min(right, s->x());
        }
        room = std::max(room, right - (widget->x() + Fl::box_dx(box) + 3 + mark) - 3);
    }
    return std::max(room, 1);
}

int leftLabelRoom(const Fl_Widget* widget) {
    const char* text = widget->label();
    const Fl_Align a = widget->align();
    if (!text || !*text || *text == '@' || widget->labeltype() != FL_NORMAL_LABEL || !widget->parent()) return 0;
    if ((a & FL_ALIGN_INSIDE) || !(a & FL_ALIGN_LEFT) || (a & (FL_ALIGN_RIGHT | FL_ALIGN_TOP | FL_ALIGN_BOTTOM))) return 0;
    // The toolkit draws such a label right-aligned between its group's left edge and 3 pixels
    // before the widget; a longer one runs on under the widget.
    return std::max(widget->x() - widget->parent()->x() - 3, 1);
}

int rightLabelRoom(const Fl_Widget* widget) {
    const char* text = widget->label();
    const Fl_Align a = widget->align();
    if (!text || !*text || *text == '@' || widget->labeltype() != FL_NORMAL_LABEL || !widget->parent()) return 0;
    if ((a & FL_ALIGN_INSIDE) || !(a & FL_ALIGN_RIGHT) || (a & (FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_BOTTOM))) return 0;
    const int left = widget->x() + widget->w() + 3;
    // Up to the frame it is drawn in: the first enclosing group with a box of its own, a framed box
    // behind it, or the next widget on its right.
    int right = 0;
    const Fl_Group* framed = nullptr;
    for (Fl_Group* g = widget->parent(); g; g = g->parent()) {
        right = g->as_window() ? g->w() : g->x() + g->w() - Fl::box_dx(g->box());
        framed = g;
        if (g->as_window() || g->box() != FL_NO_BOX) break;
    }
    // a pane's frame: a framed box behind the widget in one of the plain groups around it
    for (const Fl_Group* a = widget->parent() ? widget->parent()->parent() : nullptr; a && framed && a != framed->parent(); a = a->parent())
        for (int i = 0; i < a->children(); ++i) {
            const Fl_Widget* s = a->child(i);
            if (s->visible() && dynamic_cast<const Fl_Box*>(s) && s->box() != FL_NO_BOX &&
                s->x() <= widget->x() && s->y() <= widget->y() && s->x() + s->w() >= widget->x() + widget->w() &&
                s->y() + s->h() >= widget->y() + widget->h())
                right = std::min(right, s->x() + s->w() - Fl::box_dx(s->box()));
        }
    const Fl_Group* g = widget->parent();
    for (int i = 0; i < g->children(); ++i) {
        const Fl_Widget* s = g->child(i);
        if (s == widget || !s->visible()) continue;
        const bool rowMate = s->y() < widget->y() + widget->h() && widget->y() < s->y() + s->h();
        if (rowMate && s->x() >= widget->x() + widget->w()) right = std::min(right, s->x());
        const bool behind = dynamic_cast<const Fl_Box*>(s) && s->box() != FL_NO_BOX && s->x() <= widget->x() &&
                            s->y() <= widget->y() && s->x() + s->w() >= widget->x() + widget->w() &&
                            s->y() + s->h() >= widget->y() + widget->h();
        if (behind) right = std::min(right, s->x() + s->w() - Fl::box_dx(s->box()));
    }
    return std::max(right - left, 1);
}

int fittedLabelSize(const char* label, Fl_Font font, int wanted, int room, int height, bool wrap) {
    if (label == nullptr || *label == '\0' || fl_display == nullptr) return wanted;
    for (int size = wanted; size > 6; --size) {
        fl_font(font, size);
        int w = wrap ? room : 0, h = 0;
        fl_measure(label, w, h, 0);
        if (w <= room && h <= height) return size;
    }
    return 6;
}

int tabRowWidth(const Fl_Tabs* tabs) {
    if (const auto* wrapped = dynamic_cast<const WrappedTabs*>(tabs)) return wrapped->widestRow();
    int row = Fl::box_dx(tabs->box());
    for (int i = 0; i < tabs->children(); ++i) {
        int w = 0, h = 0;
        tabs->child(i)->measure_label(w, h);
        row += w + 12;
    }
    return row;
}

namespace {

// The label sizes the fitting lowered, so that a later fit (the window grown again) starts from the
// size the widget was built with. A record holds only while the widget still shows the same label
// text at the size the fit left: a page that sets a label or a size of its own starts afresh. The
// records are kept by the widget's address, so each watches its widget: a record of a widget that
// has been deleted never stands for a new widget made at the same address.
struct LoweredLabel {
    const char* text;
    int wanted;
    int fitted;
    std::shared_ptr<Fl_Widget_Tracker> widget;
};

// Whether a record is that of the widget now at its address.
template <class Record>
bool ofThisWidget(const Record& record) {
    return record.widget && !record.widget->deleted();
}

std::unordered_map<const Fl_Widget*, LoweredLabel>& loweredLabels() {
    static std::unordered_map<const Fl_Widget*, LoweredLabel> records;
    return records;
}

void lowerLabel(Fl_Widget* widget, int size) {
    auto& records = loweredLabels();
    const auto found = records.find(widget);
    const bool known = found != records.end() && ofThisWidget(found->second) &&
                       found->second.text == widget->label() && found->second.fitted == widget->labelsize();
    const int wanted = known ? found->second.wanted : widget->labelsize();
    records[widget] = {widget->label(), wanted, size,
                       known ? found->second.widget : std::make_shared<Fl_Widget_Tracker>(widget)};
    widget->labelsize(size);
}

// The text sizes of number fields the fitting lowered, kept as the labels' are; a record holds
// while the field still shows the size the fit left.
struct LoweredText {
    int wanted;
    int fitted;
    std::shared_ptr<Fl_Widget_Tracker> widget;
};

std::unordered_map<const Fl_Widget*, LoweredText>& loweredTexts() {
    static std::unordered_map<const Fl_Widget*, LoweredText> records;
    return records;
}

// The input of a number field (a value input, a float or integer field, a spinner's field); null
// for text fields, which scroll their text as a file name longer than the field needs.
Fl_Input_* numberInput(Fl_Widget* w) {
    if (auto* v = dynamic_cast<Fl_Value_Input*>(w)) return &v->input;
    if (auto* i = dynamic_cast<Fl_Input*>(w); i && (i->input_type() == FL_FLOAT_INPUT || i->input_type() == FL_INT_INPUT))
        return i;
    return nullptr;
}

// A number field too narrow for the value it shows draws it smaller, down to a size still read.
void fitFieldText(Fl_Widget* w) {
    Fl_Input_* input = numberInput(w);
    if (!input || !input->value() || !*input->value() || fl_display == nullptr) return;
    const int room = w->w() - Fl::box_dw(w->box()) - 2;
    int size = input->textsize();
    for (; size > 8; --size) {
        fl_font(input->textfont(), size);
        if (static_cast<int>(fl_width(input->value()) + 0.5) <= room) break;
    }
    if (size == input->textsize()) return;
    auto& records = loweredTexts();
    const auto found = records.find(w);
    const bool known =
        found != records.end() && ofThisWidget(found->second) && found->second.fitted == input->textsize();
    const int wanted = known ? found->second.wanted : input->textsize();
    records[w] = {wanted, size, known ? found->second.widget : std::make_shared<Fl_Widget_Tracker>(w)};
    input->textsize(size);
    w->redraw();
}

void restoreLabels(Fl_Widget* root) {
    if (Fl_Group* group = root->as_group())
        for (int i = 0; i < group->children(); ++i) restoreLabels(group->child(i));
    auto& texts = loweredTexts();
    if (const auto found = texts.find(root); found != texts.end()) {
        if (Fl_Input_* input = numberInput(root);
            input && ofThisWidget(found->second) && found->second.fitted == input->textsize())
            input->textsize(found->second.wanted);
        texts.erase(found);
    }
    auto& records = loweredLabels();
    const auto found = records.find(root);
    if (found == records.end()) return;
    if (ofThisWidget(found->second) && found->second.text == root->label() &&
        found->second.fitted == root->labelsize())
        root->labelsize(found->second.wanted);
    records.erase(found);
}

// The row's width when any one tab is the selected one: the pages draw the selected tab's label
// in bold, which is wider.
int widestTabRow(const Fl_Tabs* tabs) {
    int extra = 0;
    for (int i = 0; i < tabs->children(); ++i) {
        const Fl_Widget* tab = tabs->child(i);
        if (!tab->label() || tab->labeltype() != FL_NORMAL_LABEL) continue;
        int bold = 0, now = 0, h = 0;
        fl_font(tab->labelfont() | FL_BOLD, tab->labelsize());
        fl_measure(tab->label(), bold, h, 0);
        tab->measure_label(now, h);
        extra = std::max(extra, bold - now);
    }
    return tabRowWidth(tabs) + extra;
}

}  // namespace

void fitTabLabels(Fl_Tabs* tabs) {
    if (fl_display == nullptr) return;
    // tabs that wrap into more rows keep their labels' sizes, but for a label wider than a whole
    // row (a narrow pane); their rows are laid out again
    if (auto* wrapped = dynamic_cast<WrappedTabs*>(tabs)) {
        for (int i = 0; i < tabs->children(); ++i) {
            Fl_Widget* tab = tabs->child(i);
            while (wrapped->widestRow() > tabs->w() && tab->labelsize() > 6) {
                int w = 0, h = 0;
                tab->measure_label(w, h);
                if (w + 10 + 2 * Fl::box_dx(tabs->box()) <= tabs->w()) break;
                lowerLabel(tab, tab->labelsize() - 1);
            }
        }
        wrapped->layOutRows();
        return;
    }
    while (widestTabRow(tabs) > tabs->w()) {
        bool lowered = false;
        for (int i = 0; i < tabs->children(); ++i) {
            Fl_Widget* tab = tabs->child(i);
            if (tab->labelsize() > 6) {
                lowerLabel(tab, tab->labelsize() - 1);
                lowered = true;
            }
        }
        if (!lowered) return;
    }
}

void KorvexValueInput::resize(int x, int y, int w, int h) {
    Fl_Value_Input::resize(x, y, w, h);
    if (mostDecimals_ > 0) value_damage();
}

void KorvexValueInput::value_damage() {
    char text[128];
    if (mostDecimals_ > 0 && fl_display != nullptr) {
        const int room = w() - Fl::box_dw(box()) - 2;
        fl_font(input.textfont(), std::min(10, static_cast<int>(input.textsize())));
        for (int p = mostDecimals_; p >= 0; --p) {
            precision(p);
            format(text);
            if (p == 0 || fl_width(text) <= room) break;
        }
    }
    // as the toolkit's own: the text of the value, no selection
    format(text);
    input.value(text);
    input.mark(input.position());
    if (fl_display == nullptr || window() == nullptr) return;
    auto& texts = loweredTexts();
    if (const auto found = texts.find(this); found != texts.end()) {
        if (ofThisWidget(found->second) && found->second.fitted == input.textsize()) input.textsize(found->second.wanted);
        texts.erase(found);
    }
    fitFieldText(this);
}

void boldShownTab(Fl_Tabs* tabs) {
    for (int i = 0; i < tabs->children(); ++i) {
        Fl_Widget* tab = tabs->child(i);
        tab->labelfont(tab == tabs->value() ? FL_HELVETICA_BOLD : FL_HELVETICA);
        tab->labelsize(FL_NORMAL_SIZE);
    }
    fitTabLabels(tabs);
    tabs->redraw();
}

void fitLabelsToBoxes(Fl_Widget* root) {
    if (Fl_Group* group = root->as_group())
        for (int i = 0; i < group->children(); ++i) fitLabelsToBoxes(group->child(i));
    if (auto* tabs = dynamic_cast<Fl_Tabs*>(root)) fitTabLabels(tabs);
    fitFieldText(root);
    if (const int right = rightLabelRoom(root); right > 0) {
        const int size = fittedLabelSize(root->label(), root->labelfont(), root->labelsize(), right,
                                         std::max(root->h(), root->labelsize() + 4));
        if (size != root->labelsize()) lowerLabel(root, size);
        return;
    }
    if (const int left = leftLabelRoom(root); left > 0) {
        const int size = fittedLabelSize(root->label(), root->labelfont(), root->labelsize(), left,
                                         std::max(root->h(), root->labelsize() + 4));
        if (size != root->labelsize()) lowerLabel(root, size);
        return;
    }
    const int room = insideLabelRoom(root);
    if (room == 0) return;
    const int size = fittedLabelSize(root->label(), root->labelfont(), root->labelsize(), room,
                                     std::max(root->h(), root->labelsize() + 4), (root->align() & FL_ALIGN_WRAP) != 0);
    if (size != root->labelsize()) lowerLabel(root, size);
}

void refitLabelsToBoxes(Fl_Widget* root) {
    if (fl_display == nullptr) return;
    restoreLabels(root);
    fitLabelsToBoxes(root);
}
