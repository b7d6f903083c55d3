#include "shell/output_panel.h"

#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/file_door.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/pages.h"
#include "shell/runner.h"
#include "shell/widgets.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Wizard.H>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// The panel's text. The buffer keeps a gap at the insertion point and, when a piece does not fit
// the gap, moves the whole text into a new allocation with the preferred gap behind it: with the
// fixed gap of 1 KiB a busy program's print-out, arriving in many pieces, was copied whole for
// each. The gap grows with the text (up to 16 MiB), so the copies stay few.
class KorvexTextBuffer : public Fl_Text_Buffer {
public:
    void appendPiece(const char* text) {
        mPreferredGapSize = std::clamp(length(), 1024, 1 << 24);
        append(text);
    }
    // Empty, without the gap a long text left.
    void empty() {
        mPreferredGapSize = 1024;
        text("");
    }
};

void ignoreWidget(Fl_Widget*, void*) {}
void ignoreModify(int, int, int, int, const char*, void*) {}

void redrawMainWindow(Fl_Widget* fallback) {
    if (iWindow) iWindow->redraw();
    else fallback->redraw();
}

// The scroll bars of a text display that are shown (the display's two children).
void visibleScrollbars(Fl_Text_Display* display, int& vertical, int& horizontal) {
    vertical = horizontal = 0;
    for (int i = 0; i < display->children(); ++i) {
        auto* bar = dynamic_cast<Fl_Scrollbar*>(display->child(i));
        if (!bar || !bar->visible()) continue;
        if (bar->type() == FL_VERTICAL) vertical = bar->w();
        else horizontal = bar->h();
    }
}

}  // namespace

KorvexTextDisplay::KorvexTextDisplay(int x, int y, int w, int h, const char* label)
    : Fl_Text_Display(x, y, w, h, label) {}

// The zoom window: the panel's display moved into a large modal window until it closes.
class KorvexOutputZoom : public Fl_Double_Window {
public:
    KorvexOutputZoom(KorvexOutput* owner, int x, int y, int w, int h, const char* title)
        : Fl_Double_Window(x, y, w, h), owner_(owner), fontSize_(owner->display()->textsize()) {
        copy_label(title);
        holder_ = new Fl_Group(0, 0, w, h - 30);
        holder_->end();
        close_ = new Fl_Button(w - 70, h - 30, 70, 30, "Close");
        close_->callback(close_cb, this);
        end();
        resizable(holder_);
        callback(window_cb, this);
        KorvexTextDisplay* display = owner->display();
        owner->remove(display);
        holder_->add(display);
        display->resize(0, 0, w, h - 30);
        display->textsize(FL_NORMAL_SIZE);
        // The runner's event filter lets the main window's pages take only some events; the zoom
        // window is modal and takes its own while it is shown.
        dispatch_ = Fl::event_dispatch();
        Fl::event_dispatch(nullptr);
        set_modal();
    }
    ~KorvexOutputZoom() override = default;

    int handle(int event) override {
        if (event == FL_KEYBOARD && Fl::event_key() == FL_Escape) {
            close();
            return 1;
        }
        return Fl_Double_Window::handle(event);
    }

    static void close_cb(Fl_Widget*, void* data) { static_cast<KorvexOutputZoom*>(data)->close(); }

private:
    static void window_cb(Fl_Widget*, void* data) { static_cast<KorvexOutputZoom*>(data)->close(); }

    void close() {
        if (closed_) return;
        closed_ = true;
        KorvexTextDisplay* display = owner_->display();
        holder_->remove(display);
        display->textsize(fontSize_);
        display->resize(owner_->x(), owner_->y(), owner_->w(), owner_->h());
        owner_->insert(*display, 0);
        // The filter that was installed when the zoom opened comes back, unless it was the
        // runner's and that run has ended meanwhile (its filter went with it): the pages would
        // otherwise stay shut until the next run.
        Fl::event_dispatch(dispatch_ == dispatch_handler && !korvexProgramRunning() ? nullptr : dispatch_);
        hide();
        redrawMainWindow(owner_);
        Fl::delete_widget(this);
    }

    KorvexOutput* owner_;
    int fontSize_;
    Fl_Group* holder_ = nullptr;
    Fl_Button* close_ = nullptr;
    Fl_Event_Dispatch dispatch_ = nullptr;
    bool closed_ = false;
};

KorvexOutput::KorvexOutput(int x, int y, int w, int h, const char* label) : Fl_Group(x, y, w, h, label) {
    box(FL_ENGRAVED_BOX);
    buffer_ = new KorvexTextBuffer();
    buffer_->add_modify_callback(ignoreModify, nullptr);
    display_ = new KorvexTextDisplay(x, y, w, h);
    display_->buffer(buffer_);
    display_->textfont(FL_COURIER);
    display_->textsize(FL_NORMAL_SIZE);
    display_->callback(ignoreWidget);
    fontSize_ = FL_NORMAL_SIZE;
    zoom_ = new Fl_Button(x + 50, y + h - 25, 50, 25, "Zoom");
    zoom_->align(FL_ALIGN_INSIDE);
    zoom_->callback(zoom_cb, this);
    zoom_->hide();
    save_ = new Fl_Button(x + w - 50, y + h - 25, 50, 25, "Save");
    save_->align(FL_ALIGN_INSIDE);
    save_->callback(save_cb, this);
    save_->hide();
    end();
    resizable(display_);
}

KorvexOutput::~KorvexOutput() {
    // The display may sit in a zoom window at the end of the run; it is deleted with its group.
    if (display_) display_->buffer(nullptr);
    buffer_->remove_modify_callback(ignoreModify, nullptr);
    delete buffer_;
}

int KorvexOutput::handle(int event) {
    switch (event) {
    case FL_PUSH:
    case FL_DRAG:
    case FL_MOUSEWHEEL:
        // Outside the display, or while the display is shown in the zoom window, a press is
        // taken and changes nothing.
        if (display_->parent() != this || !Fl::event_inside(display_)) return 1;
        autoScroll_ = false;   // the user reads back
        return Fl_Group::handle(event);
    case FL_ENTER:
        if (buffer_->length() > 0) {
            int vertical = 0, horizontal = 0;
            visibleScrollbars(display_, vertical, horizontal);
            const int by = display_->y() + display_->h() - horizontal - 2 - 25;
            save_->position(display_->x() + display_->w() - vertical - 2 - 50, by);
            zoom_->position(display_->x() + 2, by);
            save_->show();
            zoom_->show();
            redraw();
        }
        Fl_Group::handle(event);
        return 1;
    case FL_LEAVE:
        autoScroll_ = true;
        save_->hide();
        zoom_->hide();
        redraw();
        Fl_Group::handle(event);
        return 1;
    default:
        return Fl_Group::handle(event);
    }
}

void KorvexOutput::append(const std::string& text) {
    auto* buffer = static_cast<KorvexTextBuffer*>(buffer_);
    if (text.find('\0') == std::string::npos) {
        if (!text.empty()) buffer->appendPiece(text.c_str());
    } else {
        // A zero byte would end the text for the buffer: the rest is kept, the zero bytes dropped.
        std::string kept;
        kept.reserve(text.size());
        for (char c : text)
            if (c != '\0') kept += c;
        buffer->appendPiece(kept.c_str());
    }
    if (autoScroll_) {
        // The last line is shown from its start: a long last line (a program's question waiting
        // for its answer) would otherwise scroll every line of the view out to its left.
        display_->insert_position(buffer_->line_start(buffer_->length()));
        display_->show_insert_position();
    }
    redrawMainWindow(this);
}

void KorvexOutput::showEnd() {
    if (!autoScroll_) return;
    // The answers are typed ahead of a program's questions, so the terminal shows them first and
    // the questions run on in one line, which the program's closing words end far to the right:
    // the view is scrolled sideways just so far that the last text is shown, its line too.
    int end = buffer_->length();
    while (end > 0 && std::isspace(static_cast<unsigned char>(buffer_->byte_at(end - 1)))) --end;
    if (end == 0) return;
    display_->insert_position(end);
    display_->show_insert_position();
    redrawMainWindow(this);
}

void KorvexOutput::clear() {
    static_cast<KorvexTextBuffer*>(buffer_)->empty();
    redraw();
}

void KorvexOutput::zoom_cb(Fl_Widget*, void* data) {
    auto* panel = static_cast<KorvexOutput*>(data);
    if (panel->display_->parent() != panel) return;   // already zoomed
    int sx = 0, sy = 0, sw = 0, sh = 0;
    Fl::screen_work_area(sx, sy, sw, sh, Fl::event_x_root(), Fl::event_y_root());
    const int w = sw / 2;
    const int h = static_cast<int>(sh * 0.95);
    const char* title = (WizardChild >= 0 && WizardChild < kWizardPages) ? pLabel[WizardChild] : "";
    panel->save_->hide();
    panel->zoom_->hide();
    auto* zoom = new KorvexOutputZoom(panel, sx + (sw - w) / 2, sy + (sh - h) / 2, w, h, title);
    zoom->size_range(w, h, sw, sh);
    zoom->show();
}

void KorvexOutput::save_cb(Fl_Widget*, void* data) {
    auto* panel = static_cast<KorvexOutput*>(data);
    const bool wizardShown = iWizard && iWizard->visible();
    const std::string proposed = proposedLogName(frontEnv().now(), wizardShown);
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "Log files", "", "*.log", 4, false, false, proposed);
    if (chooser.count < 1 || chooser.name.empty()) return;
    // A new file renamed over the chosen name: a link standing there is replaced, never written
    // through.
    char* text = panel->buffer_->text();
    const std::string content = text ? text : "";
    std::free(text);
    std::string error;
    if (!writeFileText(chooser.name, content, &error))
        dialogs().alert("**ERROR: Could not save the print-out to " + chooser.name + ": " + error);
}
