/*
 * Turns a typed or assigned file name into a header read, a summary line and a call to the page
 * that wants to know. In KorvexInpFile both editing modes meet in changed(), which sends a
 * non-empty name to readHeader() and otherwise calls emptyTarget. readHeader() replaces the header
 * if it finds one, updates the summary and only then calls notifyWidget, so that callback sees the
 * result of the read. KorvexOutFile reads no header; it holds a name and passes changes to its
 * input's callback.
 */
#include "viewers/file_fields.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Text_Buffer.H>

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>

#include "shell/utilities.h"
#include "shell/widgets.h"
#include "shell/file_checks.h"
#include "viewers/image_header.h"

namespace {
// The summary's place: right-aligned at the bottom of its line.
constexpr Fl_Align kSummaryAlign = static_cast<Fl_Align>(FL_ALIGN_BOTTOM | FL_ALIGN_RIGHT | FL_ALIGN_INSIDE);
}  // namespace

// A Z of 1 counts as a flat image: 128, 128, 1, 50, 1 with only showImages set gives "Size =
// 128x128, Images = 50". With Z 64, N 3 and only showVolumes set, it is "Size = 128x128x64,
// Volumes = 3".
FileSummary fileSummary(int X, int Y, int Z, int N, int F, bool showImages, bool showVolumes, bool showFrames) {
    // ToString's buffer is overwritten by the next call: each number is copied at once.
    const auto decimal = [](int value) { return std::string(ToString<int>(value)); };
    FileSummary s;
    s.text = "Size = " + decimal(X);
    s.text += "x" + decimal(Y);
    if (Z == 1) {
        s.tooltip = "The image size (height(X) x width(Y)).";
    } else {
        s.text += "x" + decimal(Z);
        s.tooltip = "The volume size (height(X) x width(Y) x sections(Z)).";
    }
    if (showImages) {
        s.text += ", Images = " + decimal(N);
        s.tooltip = "The image dimensions (height(X) x width(Y)) and the number of images.";
    }
    if (showVolumes) {
        if (Z == 1) {
            s.text += " (not a 3D volume)";
        } else {
            s.text += ", Volumes = " + decimal(N);
        }
        s.tooltip = "The volume dimensions (height(X) x width(Y) x sections(Z)) and the number of volumes.";
    }
    if (showFrames && F > 1) {
        s.text += ", Frames per movie = " + decimal(F);
        s.tooltip =
            "The image dimensions (height(X) x width(Y)), the number of images and the number of frames per movie.";
    }
    return s;
}

KorvexInpFile::KorvexInpFile(int x, int y, int width, bool images, bool frames, bool volumes)
    : Fl_Group(x, y, width, 40), showImages(images), showVolumes(volumes), showFrames(frames) {
    build(x, y, width, 40, false, true);
}

KorvexInpFile::KorvexInpFile(int x, int y, int w, int h, const char* label, bool multiLine, bool withSummary,
                             bool images, bool frames, bool volumes)
    : Fl_Group(x, y, w, h, label), showImages(images), showVolumes(volumes), showFrames(frames) {
    build(x, y, w, h, multiLine, withSummary);
}

void KorvexInpFile::build(int x, int y, int w, int h, bool multiLine, bool withSummary) {
    // With a summary, a multi-line field gives up 15 pixels for it: h 100 leaves 85 for the
    // editor. A single line is 25 high whatever h is.
    const int fieldHeight = multiLine ? (withSummary ? h - 15 : h) : 25;
    if (multiLine) {
        buffer = new Fl_Text_Buffer(1024);
        editor = new TextEditor(x, y, w, fieldHeight);
        editor->buffer(buffer);
        buffer->add_modify_callback(modified_cb, this);
    } else {
        input = new Fl_Input(x, y, w, 25);
        input->callback(input_cb, this);
        input->when(FL_WHEN_CHANGED);
    }
    if (withSummary) {
        summary = new Fl_Box(x, y + fieldHeight, w, 15);
        summary->align(kSummaryAlign);
        summary->labelsize(FL_NORMAL_SIZE - 2);
    }
    // The Fl_Group constructor made this the current group; without end(), widgets created next
    // would become its children.
    end();
}

KorvexInpFile::~KorvexInpFile() {
    delete header;
    if (buffer != nullptr) {
        // The buffer is not a child widget, so it is deleted here, while the editor goes later
        // with the group's children. Both links are cut first, so the editor is not left pointing
        // at a deleted buffer.
        buffer->remove_modify_callback(modified_cb, this);
        if (editor != nullptr) editor->buffer(nullptr);
        delete buffer;
    }
}

int KorvexInpFile::handle(int event) {
    // Only FL_LEAVE and FL_UNFOCUS can fire leaveTarget, whatever else triggerEvent holds; the
    // group still gets the event afterwards.
    if (event == triggerEvent && (event == FL_LEAVE || event == FL_UNFOCUS) && leaveTarget != nullptr) {
        leaveTarget->do_callback(leaveTarget, leaveTarget->user_data());
    }
    return Fl_Group::handle(event);
}

std::string KorvexInpFile::text() const {
    if (input != nullptr) return input->value() != nullptr ? input->value() : "";
    if (buffer != nullptr) {
        char* t = buffer->text();
        std::string s = t != nullptr ? t : "";
        // Fl_Text_Buffer::text() hands over an allocated copy that the caller must free.
        std::free(t);
        return s;
    }
    return std::string();
}

void KorvexInpFile::text(const std::string& name) {
    if (input != nullptr) {
        input->value(name.c_str());
        // Fl_Input::value() does not run the callback, so a name set by the program is passed on
        // here as if it had been typed.
        input->do_callback(input, static_cast<void*>(this));
    } else if (buffer != nullptr) {
        buffer->text(name.c_str());  // the modify callback brings the summary up to date
    }
}

void KorvexInpFile::ReadOnly(bool on) {
    if (input != nullptr) {
        input->readonly(on ? 1 : 0);
        input->color(on ? readOnlyColour : editableColour);
    }
    if (editor != nullptr) {
        editor->readOnly(on);
        editor->color(on ? readOnlyColour : editableColour);
    }
}

void KorvexInpFile::changed() {
    if (!text().empty()) {
        readHeader();
    } else if (emptyTarget != nullptr) {
        emptyTarget->do_callback(emptyTarget, emptyTarget->user_data());
    }
}

void KorvexInpFile::showProblem(const std::string& text) {
    if (summary == nullptr) return;
    summary->copy_label(text.c_str());
    summary->copy_tooltip(text.c_str());
    // A problem reads from the left and is cut at the line's end (the tooltip has it all).
    summary->align(text.empty() ? kSummaryAlign
                                : static_cast<Fl_Align>(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP));
    summary->labelcolor(text.empty() ? FL_FOREGROUND_COLOR : FL_RED);
    // as large as the line allows, down to 10 (beyond that it is cut)
    const int normal = FL_NORMAL_SIZE - 2;
    // The floor is 10, or the normal size if that is smaller: normal 12 with a fitted size of 7
    // gives 10.
    summary->labelsize(text.empty() ? normal
                                    : std::max(std::min(normal, 10),
                                               fittedLabelSize(text.c_str(), summary->labelfont(), normal,
                                                               summary->w(), summary->h() + 4)));
    summary->redraw_label();
    summary->redraw();
}

void KorvexInpFile::input_cb(Fl_Widget*, void* field) { static_cast<KorvexInpFile*>(field)->changed(); }

void KorvexInpFile::modified_cb(int, int inserted, int deleted, int, const char*, void* field) {
    // A mere change of highlighting reports 0 for both counts and leaves the name as it was, so no
    // header is read.
    if (inserted != 0 || deleted != 0) static_cast<KorvexInpFile*>(field)->changed();
}

// Comparing with the text held now makes the mark lapse once the name is edited.
bool KorvexInpFile::headerUnreadable() const { return !unreadable_.empty() && unreadable_ == text(); }

void KorvexInpFile::readHeader() {
    const std::string name = text();
    // Stops endless recursion when the notify callback asks for the same name again; a different
    // name is let through.
    if (!notifying_.empty() && notifying_ == name) return;
    unreadable_.clear();
    if (name.empty()) {
        if (summary != nullptr) {
            summary->copy_label("");
            summary->copy_tooltip("");
        }
        return;
    }
    if (headerExists(name)) {
        delete header;
        header = new GetHeader(name.c_str(), 1);
        const imFile& f = header->file;
        struct stat st {};
        // A header without words marks the name only if its image file exists too.
        if (!f.headerWords && ::stat(f.imageFileName.c_str(), &st) == 0) unreadable_ = name;
        if (f.headerWords && summary != nullptr) {
            const FileSummary s = fileSummary(headerInt(f, 1, 13), headerInt(f, 1, 14), headerInt(f, 1, 61),
                                              headerInt(f, 1, 62), headerInt(f, 1, 74), showImages, showVolumes, showFrames);
            // Must come before the new label is set, because it also empties the text and tooltip.
            showProblem("");   // a problem shown before goes with its look
            summary->copy_label(s.text.c_str());
            summary->copy_tooltip(s.tooltip.c_str());
            // A summary longer than the line (a movie's frames at a large font) is drawn smaller.
            summary->labelsize(fittedLabelSize(s.text.c_str(), summary->labelfont(), summary->labelsize(),
                                               insideLabelRoom(summary), summary->h() + 4));
            summary->redraw();
        }
    } else {
        // A name without a header: the summary of the pair named before goes (the header read
        // last is kept for the pages, which test the name against it).
        showProblem("");
    }
    // Also reached when no header file was found, so the page hears of such names too.
    if (notifyWidget != nullptr) {
        // Lets nested reads unwind: if the callback for "a" sets the name "b", the guard is "b"
        // during the inner call and "a" again after it.
        const std::string outer = notifying_;
        notifying_ = name;
        // The callback may delete this field, so notifying_ is restored only if the field still
        // exists.
        Fl_Widget_Tracker self(this);
        notifyWidget->do_callback(notifyWidget, notifyWithField ? static_cast<void*>(this) : notifyWidget->user_data());
        if (!self.deleted()) notifying_ = outer;
    }
}

KorvexOutFile::KorvexOutFile(int x, int y, int w, int h, const char* label) : Fl_Group(x, y, w, h, label) {
    input = new Fl_Input(x, y, w, 25);
    input->when(FL_WHEN_CHANGED);
    input->readonly(1);
    input->color(readOnlyColour);
    end();
}

KorvexOutFile::~KorvexOutFile() = default;

// Read-only stops typing, not this call. The callback gets the input's own user data, not this
// field as in KorvexInpFile.
void KorvexOutFile::text(const std::string& name) {
    input->value(name.c_str());
    input->do_callback(input, input->user_data());
}

std::string KorvexOutFile::text() const { return input->value() != nullptr ? input->value() : ""; }

void KorvexOutFile::ReadOnly(bool on) {
    input->readonly(on ? 1 : 0);
    input->color(on ? readOnlyColour : editableColour);
}
