// The command page's result views: what a file row's Display, Edit or Plot button shows in the
// display tab (a gallery, curves of one-line images, a PLT plot, a text editor or read-only text),
// and the "Suggested command" that a program leaves in "_korvex.dff". The choices are plain
// functions; the views own what they need while shown.
#pragma once

#include <FL/Fl_Group.H>
#include <FL/Fl_Text_Display.H>

#include "shell/widgets.h"

#include <memory>
#include <string>
#include <vector>

class KorvexKorvexCommand;
class ReadHeader;
struct questionStruct;

// ---- plain choices ----

// The view a file row's action button opens for the name in its field.
enum class ResultView {
    Editor,   // ".cls", ".lis", ".par", ".txt", or the button "Edit"
    Plot,     // ".plt", or the button "Plot"
    Image,    // anything else: a gallery, or curves when the images are one line high
};
// The extension of the last path component, from its last "." on ("" when it has none).
std::string lastExtension(const std::string& name);
// Extensions compare case-sensitively: "x.PLT" behind "Display" is an image name.
ResultView chooseResultView(const std::string& name, const std::string& buttonLabel);

// The counter label of a curves view with N curves.
std::string curvesCounterLabel(int curves);

// The command words of the "CMD:" lines of "_korvex.dff" that can suggest a command, in file order:
// each line trimmed, beginning with "CMD:" and holding at least two words; the second word.
std::vector<std::string> suggestedCommandWords(const std::string& dffText);
// The text of "_korvex.dff" in the working directory, read as any file there (never waited on, a
// few MiB at most); "" when it is missing or cannot be read.
std::string suggestionDefaultsText();

// ---- the views' own widgets ----

// A request of the curves-per-plot counter: the group the plot is built in and the header of the
// file. The curves area owns both.
struct curvesRequest {
    Fl_Group* plotArea = nullptr;
    ReadHeader* header = nullptr;
};

// The plot area of a curves view with a counter; it owns the counter's request and the header, so
// both go when the display tab is emptied.
class KorvexCurvesArea : public Fl_Group {
public:
    KorvexCurvesArea(int x, int y, int w, int h, std::unique_ptr<ReadHeader> header);
    ~KorvexCurvesArea() override;
    curvesRequest* request() const { return request_.get(); }

private:
    std::unique_ptr<ReadHeader> header_;
    std::unique_ptr<curvesRequest> request_;
};

// The display tab's text editor: it owns its buffer and remembers the file it shows, which is the
// one "Save changes" writes (empty for a file still to be created).
class KorvexResultEditor : public TextEditor {
public:
    KorvexResultEditor(int x, int y, int w, int h, const std::string& openedFile);
    ~KorvexResultEditor() override;
    const std::string& openedFile() const { return openedFile_; }

private:
    std::string openedFile_;
};

// Read-only text of a data file; it owns its buffer.
class KorvexResultText : public Fl_Text_Display {
public:
    KorvexResultText(int x, int y, int w, int h);
    ~KorvexResultText() override;
};
