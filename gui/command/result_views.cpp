/*
 * Shows the file of a question row in the command page's display tab: as text, as a plot, as
 * curves or as an image gallery. A row's button reaches display_cb or data_cb, which hand over to
 * the member function that checks the file, empties displayTab, builds widgets in it and brings
 * the tab to the front. New widgets join whichever FLTK group is current, so the builders open
 * their group, close it and put the earlier current group back. The last part starts a new command
 * and fills in the first usable command word found in the defaults text.
 */
#include "command/result_views.h"

#include "command/command_page.h"
#include "plot/plot_widget.h"
#include "shell/dialogs.h"
#include "shell/file_door.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/utilities.h"
#include "shell/file_checks.h"
#include "viewers/gallery.h"
#include "viewers/image_data.h"
#include "viewers/image_header.h"
#include "viewers/plot_page_logic.h"


#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Window.H>

#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <sstream>
#include <stdexcept>

// ---- plain choices ----

std::string lastExtension(const std::string& name) {
    // A dot counts when it stands behind the last slash: "run.2/stack" has no extension, and
    // "stack.hed" gives ".hed" with its dot.
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return name.substr(dot);
}

ResultView chooseResultView(const std::string& name, const std::string& buttonLabel) {
    const std::string ext = lastExtension(name);
    if (ext == ".cls" || ext == ".lis" || ext == ".par" || ext == ".txt" || buttonLabel == "Edit")
        return ResultView::Editor;
    if (ext == ".plt" || buttonLabel == "Plot") return ResultView::Plot;
    return ResultView::Image;
}

std::string curvesCounterLabel(int curves) {
    return "Curves per plot (total of " + std::to_string(curves) + " curves in the file)";
}

// A failed read gives the same empty text as an empty file, and suggestedCommand_cb2 takes both as
// nothing to suggest.
std::string suggestionDefaultsText() {
    std::string text;
    return readFileText("_korvex.dff", text, std::size_t{4} << 20) == FileFault::none ? text : std::string();
}

std::vector<std::string> suggestedCommandWords(const std::string& dffText) {
    std::vector<std::string> words;
    std::istringstream in(dffText);
    for (std::string line; std::getline(in, line);) {
        trim(line);
        if (line.rfind("CMD:", 0) != 0) continue;
        // The word wanted is the second one between white space: "CMD: refine 3" gives "refine",
        // and a line with nothing behind "CMD:" gives none.
        std::istringstream parts(line);
        std::string first, second;
        if (parts >> first >> second) words.push_back(second);
    }
    return words;
}

// ---- the views' own widgets ----

// A text display lets go of its buffer before the buffer goes, so that the toolkit's own
// destructor finds none.
#define KX_RELEASE_TEXT_BUFFER()                                  \
    if (Fl_Text_Buffer* owned = mBuffer) {                        \
        owned->remove_modify_callback(buffer_modified_cb, this);  \
        owned->remove_predelete_callback(buffer_predelete_cb, this); \
        mBuffer = nullptr;                                        \
        delete owned;                                             \
    }

// The request holds plain pointers to this area and its header, and the counter's callback works
// through that request, so it must not be used once the area is gone. Like other FLTK groups, the
// area is the current group from here until end() is called.
KorvexCurvesArea::KorvexCurvesArea(int x, int y, int w, int h, std::unique_ptr<ReadHeader> header)
    : Fl_Group(x, y, w, h), header_(std::move(header)), request_(std::make_unique<curvesRequest>()) {
    request_->plotArea = this;
    request_->header = header_.get();
}

// Left to Fl_Group's own destructor, the plots would be deleted after header_ and request_ had
// gone.
KorvexCurvesArea::~KorvexCurvesArea() {
    // The plots go first; the request and header are freed with the members afterwards.
    clear();
}

KorvexResultEditor::KorvexResultEditor(int x, int y, int w, int h, const std::string& openedFile)
    : TextEditor(x, y, w, h), openedFile_(openedFile) {}

// FLTK's text display does not free its buffer, so this class does. The callbacks are removed
// first, or deleting the buffer would call back into the widget.
KorvexResultEditor::~KorvexResultEditor() { KX_RELEASE_TEXT_BUFFER() }

KorvexResultText::KorvexResultText(int x, int y, int w, int h) : Fl_Text_Display(x, y, w, h) {}

KorvexResultText::~KorvexResultText() { KX_RELEASE_TEXT_BUFFER() }

// ---- the views ----

namespace {

// The plot settings shared with the Plot viewer page; the colour list is filled while empty.
std::vector<unsigned> sharedPlotColours() {
    fillPlotColoursIfEmpty();
    return korvexPlotColorsVector;
}

// Tells whether something exists under the name, a directory included; whether it can be read
// shows when readFileText is called.
bool statOk(const std::string& name) {
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

// A plot of curves (one-line images, from a temporary PLT file) over a rectangle.
KorvexPlot* curvesPlot(int x, int y, int w, int h, const std::string& pltFile) {
    std::vector<int> noStyles;
    return new KorvexPlot(x, y, w, h, nullptr, nullptr, 0, " ", pltFile.c_str(), nullptr, nullptr, 0, 0, false, false,
                          0, {}, noStyles, 0, 0, 0, 0, 0, nullptr, false, nullptr, nullptr, nullptr, 1, true, false,
                          false, false, 0, 0, 0, 0, false, false, 4.0);
}

// Builds the curves of a file of one-line images, n to a plot page, over a rectangle; the
// temporary PLT file is gone afterwards.
void buildCurves(const std::string& name, const ReadHeader& header, int curvesPerPlot, int x, int y, int w, int h) {
    const std::string plt = transformOneDimensionKorvexFileToPlt(name, header, curvesPerPlot);
    // Without a PLT file nothing is built and the group stays empty.
    if (plt.empty()) return;
    // The destructor removes the file on the way out even when building the plot throws. The plot
    // therefore has to be done with the file when its constructor returns.
    struct Remove {
        std::string path;
        ~Remove() { ::unlink(path.c_str()); }
    } remove{plt};
    // The pointer is not kept: the plot joins the current group, which then owns it. Callers must
    // have opened the right group before they come here.
    curvesPlot(x, y, w, h, plt);
}

// The row record of a button, while its pass is the current one.
bool rowAlive(KorvexKorvexCommand* page, void* row) {
    if (!page || !row) return false;
    for (const auto& r : page->passRecords())
        if (r.get() == row) return true;
    return false;
}

}  // namespace

// FLTK takes a static function as callback, so the row arrives as user data and leads to its page
// through owner.
void KorvexKorvexCommand::display_cb(Fl_Widget* button, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    if (row && rowAlive(row->owner, row)) row->owner->display_cb2(button, row);
}

void KorvexKorvexCommand::data_cb(Fl_Widget* button, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    if (row && rowAlive(row->owner, row)) row->owner->data_cb2(button, row);
}

void KorvexKorvexCommand::display_cb2(Fl_Widget* button, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    const std::string label = button && button->label() ? button->label() : "";
    // Kept so that building a view does not change which group the caller's next widgets join.
    Fl_Group* saved = Fl_Group::current();
    const int x = displayTab->x(), y = displayTab->y(), w = displayTab->w(), h = displayTab->h();
    // The closing steps the views share. label() stores just the pointer, so the text must outlive
    // its use by the tab; the calls below pass string literals. Setting value() on the tabs runs
    // no callback in FLTK, hence the direct call of tabs_cb.
    const auto show = [&](const char* tabLabel) {
        displayTab->end();
        Fl_Group::current(saved);
        displayTab->label(tabLabel);
        offerTab(displayTab);
        resultTabs->value(displayTab);
        tabs_cb(resultTabs, this);
        displayTab->redraw();
        resultTabs->redraw();
    };
    try {
        const std::string name = row->fileInput && row->fileInput->value() ? row->fileInput->value() : "";
        switch (chooseResultView(name, label)) {
        case ResultView::Editor: {
            // The checks and the read come before clear(), so a file that is missing or cannot be
            // read leaves the present view in place.
            if (!statOk(name)) {
                dialogs().alert("The file \"" + name + "\"does not exist\n");
                return;
            }
            std::string text;
            if (const FileFault fault = readFileText(name, text); fault != FileFault::none) {
                dialogs().alert(fileFaultMessage(name, fault));
                return;
            }
            // Ends the last line when the file does not; an empty file stays empty.
            if (!text.empty() && text.back() != '\n') text += '\n';
            displayTab->clear();
            displayTab->begin();
            // The editor ends at y + h - 50 and the button below runs from y + h - 45 to y + h -
            // 20, which leaves the same 20 pixel margin as at the top.
            auto* editor = new KorvexResultEditor(x + 20, y + 20, w - 40, h - 70, name);
            // A file opened as text by a button other than "Edit" can be looked at but not
            // changed.
            editor->readOnly(label != "Edit");
            auto* save = new Fl_Button(editor->x() + editor->w() - 100, editor->y() + editor->h() + 5, 100, 25,
                                       "Save changes");
            save->callback(saveChanges_cb, row);
            save->deactivate();
            {
                editor->textfont(FL_COURIER);
                // Takes its own copy of the text; tooltip() would keep a pointer into name, which
                // ends with this call.
                editor->copy_tooltip(name.c_str());
                auto* buffer = new Fl_Text_Buffer(0, 1024);
                buffer->text(text.c_str());
                editor->buffer(buffer);
                // Added after text() has filled the buffer, so loading the file does not run
                // textEditor_cb, while later changes do.
                buffer->add_modify_callback(textEditor_cb, this);
            }
            show("KORVEX editor");
            return;
        }
        case ResultView::Plot: {
            if (name.empty() || !statOk(cutExtension(name) + ".plt")) {
                dialogs().alert("The PLOT file \"" + name + "\"does not exist\n");
                return;
            }
            displayTab->clear();
            displayTab->begin();
            std::vector<unsigned> colours = sharedPlotColours();
            new KorvexPlot(x + 20, y + 20, w - 40, h - 40, nullptr, nullptr, 0, " ", name.c_str(), nullptr, "%5.5g", 0, 0,
                           false, true, 0, colours, korvexPlotStylesVector, korvexPlotGridsOption, 0, 0, 0, 0, nullptr, false,
                           nullptr, nullptr, nullptr, 1, true, false, false, false, 0, 0, 0, 0, false, false, 4.0);
            show("KORVEX plot");
            return;
        }
        case ResultView::Image: {
            if (!korvexFileExists(name)) {
                dialogs().alert("The KORVEX file \"" + name + "\"does not exist\n");
                return;
            }
            // The tab is emptied before the header is read, so a header that is not valid leaves
            // an empty tab and not the earlier view.
            displayTab->clear();
            const std::string base = cutExtension(name);
            auto header = std::make_unique<ReadHeader>(base, 0);
            if (!header->file || !header->file->valid) {
                Fl_Group::current(saved);
                displayTab->redraw();
                dialogs().alert("Error reading KORVEX header file: " + base);
                return;
            }
            displayTab->begin();
            // An image one line high is a curve and not a picture, so such a file is plotted.
            if (header->file->height == 1) {
                displayTab->tooltip("Plot the curves stored in the specified file.");
                // Copied out because header is moved away below, while the counter still needs the
                // number.
                const int curves = header->file->imageCount;
                if (curves <= 1) {
                    // A single curve needs no counter, so the header serves for this call and is
                    // freed on the way out.
                    buildCurves(name, *header, 1, x + 20, y + 20, w - 40, h - 40);
                } else {
                    // The area takes over the header, since curvesCounter_cb reads it again each
                    // time the counter changes.
                    auto* area = new KorvexCurvesArea(x + 20, y + 20, w - 40, h - 70, std::move(header));
                    area->end();
                    // The counter must join the tab and not the area, because its own callback
                    // clears the area.
                    displayTab->begin();
                    // Centred between the side margins at a width of 100. It runs from y + h - 40
                    // to y + h - 20, below the area, which ends at y + h - 50.
                    auto* counter = new Fl_Counter(x + 20 + (w - 40) / 2 - 50, y + h - 40, 100, 20);
                    counter->type(FL_SIMPLE_COUNTER);
                    counter->step(1);
                    counter->range(1, curves);
                    counter->value(1);
                    counter->copy_label(curvesCounterLabel(curves).c_str());
                    counter->align(FL_ALIGN_RIGHT);
                    counter->tooltip("Give the number of curves to be shown in a single plot");
                    counter->callback(curvesCounter_cb, area->request());
                    // Called once by hand to draw the first plots, with one curve in each.
                    curvesCounter_cb(counter, area->request());
                    displayTab->begin();
                }
            } else {
                auto* gallery = new KorvexGallery(x, y, w, h, nullptr, base.c_str(), nullptr, 0, 0, nullptr, 0, 0, 0,
                                                  false, false, false, 0, false, false, false, false, false, false, 4.0);
                gallery->copy_tooltip(name.c_str());
            }
            show("KORVEX display");
            return;
        }
        }
    } catch (const std::exception&) {
        // A view that could not be built is not left half made.
        Fl_Group::current(saved);
        // Deletes whatever widgets had joined the tab before the exception.
        displayTab->clear();
        displayTab->redraw();
        dialogs().alert("The KORVEX file \"" + row->value + "\" is corrupt\n");
    }
}

void KorvexKorvexCommand::curvesCounter_cb(Fl_Widget* widget, void* data) {
    auto* request = static_cast<curvesRequest*>(data);
    auto* counter = dynamic_cast<Fl_Counter*>(widget);
    if (!request || !request->plotArea || !request->header || !request->header->file || !counter) return;
    Fl_Group* saved = Fl_Group::current();
    Fl_Group* area = request->plotArea;
    const std::string base = cutExtension(request->header->file->headerFileName);
    // The old plots go before the new ones are built. The header belongs to the area itself and
    // not to its children, so it outlasts this.
    area->clear();
    area->begin();
    const int n = static_cast<int>(counter->value());
    buildCurves(base, *request->header, n, area->x(), area->y(), area->w(), area->h());
    area->end();
    // end() makes the area's parent current, so the group from before the call has to be put back.
    Fl_Group::current(saved);
    area->redraw();
}

void KorvexKorvexCommand::data_cb2(Fl_Widget*, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    // Takes the row's stored value, where display_cb2 takes the text now in the row's file field.
    const std::string file = row->value;
    if (!statOk(file)) {
        dialogs().alert("The file \"" + file + "\"does not exist\n");
        return;
    }
    std::string all;
    if (const FileFault fault = readFileText(file, all); fault != FileFault::none) {
        dialogs().alert(fileFaultMessage(file, fault));
        return;
    }
    if (!all.empty() && all.back() != '\n') all += '\n';
    Fl_Group* saved = Fl_Group::current();
    displayTab->clear();
    displayTab->begin();
    {
        const int x = displayTab->x(), y = displayTab->y(), w = displayTab->w(), h = displayTab->h();
        // The scroll becomes the current group, so the text made next lands inside it; its end()
        // hands back to the tab.
        auto* scroll = new Fl_Scroll(x, y, w, h);
        auto* text = new KorvexResultText(x, y, w, h);
        text->textfont(FL_COURIER);
        text->copy_tooltip(file.c_str());
        // KorvexResultText deletes this buffer in its destructor, so emptying the tab later frees
        // both.
        auto* buffer = new Fl_Text_Buffer(0, 1024);
        text->buffer(buffer);
        buffer->text(all.c_str());
        scroll->end();
    }
    displayTab->end();
    Fl_Group::current(saved);
    displayTab->label("KORVEX display");
    offerTab(displayTab);
    resultTabs->value(displayTab);
    tabs_cb(resultTabs, this);
    resultTabs->redraw();
}

// ---- the suggested command ----

void KorvexKorvexCommand::suggestedCommand_cb(Fl_Widget* button, void* page) {
    if (page) static_cast<KorvexKorvexCommand*>(page)->suggestedCommand_cb2(button, page);
}

void KorvexKorvexCommand::suggestedCommand_cb2(Fl_Widget* button, void*) {
    if (!button || !button->active()) return;
    // Turned off before anything else, so a second click cannot start another new command.
    button->deactivate();
    // The rest is what New command does, with this button in its place.
    newCommand_cb(button, this);

    const std::string text = suggestionDefaultsText();
    // The new command has been started by now; without a suggestion its input stays as
    // newCommand_cb left it.
    if (text.empty()) return;
    for (const std::string& word : suggestedCommandWords(text)) {
        const std::string full = returnFullCommand(word);
        // Words that give no full command are passed over, and the first one that does ends the
        // search.
        if (full.empty()) continue;
        commandInput->value(full.c_str());
        // The text was set here and not typed. FL_WHEN_NOT_CHANGED together with FL_WHEN_ENTER_KEY
        // lets Enter run the callback for text the user has not changed; the flags already set are
        // kept.
        commandInput->when(commandInput->when() | FL_WHEN_NOT_CHANGED | FL_WHEN_ENTER_KEY);
        const std::vector<std::string> names = rowNames();
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] != full) continue;
            // The offset counts 25 for a row, so index 4 scrolls to 100. A command that is not
            // among the names leaves the list where it is.
            scrollListTo(static_cast<int>(i) * 25);
            break;
        }
        if (iWindow) iWindow->redraw();
        return;
    }
}
