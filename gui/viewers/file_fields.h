// The file-name fields of the pages: KorvexInpFile, an input field with a summary line of the
// named pair's size and counts, and KorvexOutFile, an output field that is read-only until the
// page unlocks it.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Group.H>

#include <memory>
#include <string>

class Fl_Box;
class Fl_Input;
class Fl_Text_Buffer;
class Fl_Widget;
class GetHeader;
class TextEditor;

// The summary line of record 1 of a header and its tooltip (the description of the last part added).
struct FileSummary {
    std::string text;
    std::string tooltip;
};
// X = word 13, Y = word 14, Z = word 61, N = word 62, F = word 74 (NUMFRAME).
FileSummary fileSummary(int X, int Y, int Z, int N, int F, bool showImages, bool showVolumes, bool showFrames);

class KorvexInpFile : public Fl_Group {
public:
    // A single-line field of width x 40 pixels.
    KorvexInpFile(int x, int y, int width, bool showImages, bool showFrames, bool showVolumes);
    // The general form: single- or multi-line (a text editor on a 1024-byte buffer), with or
    // without the summary line.
    KorvexInpFile(int x, int y, int w, int h, const char* label, bool multiLine, bool withSummary, bool showImages,
                  bool showFrames, bool showVolumes);
    ~KorvexInpFile() override;
    int handle(int event) override;

    std::string text() const;
    void text(const std::string& name);
    // Reads the header of the pair named now and tells the notify widget. Asked again for the same
    // name from inside that call, it does nothing: the caller has just been told of that header.
    void readHeader();
    // True when the last read of the name held now found a pair whose header could not be read
    // (empty, cut short, unreadable; an alert said so): callers that read the header of a field
    // holding no record leave it at that, so one damaged pair gives one alert.
    bool headerUnreadable() const;
    // Writes a problem with the named file into the summary line (red, its whole text also as the
    // line's tooltip), for pages that say why a name shows nothing; the empty text clears the line.
    // The next summary written replaces it.
    void showProblem(const std::string& text);
    void ReadOnly(bool on);
    static void input_cb(Fl_Widget*, void* field);

    Fl_Input* input = nullptr;             // single-line mode
    TextEditor* editor = nullptr;          // multi-line mode
    Fl_Text_Buffer* buffer = nullptr;      // multi-line mode
    Fl_Color readOnlyColour = 49;
    Fl_Color editableColour = 7;
    Fl_Widget* leaveTarget = nullptr;
    int triggerEvent = FL_LEAVE;           // FL_LEAVE or FL_UNFOCUS
    Fl_Widget* emptyTarget = nullptr;
    Fl_Widget* notifyWidget = nullptr;
    bool notifyWithField = false;
    Fl_Box* summary = nullptr;             // null without the summary line
    bool showImages = false;
    bool showVolumes = false;
    bool showFrames = false;
    GetHeader* header = nullptr;           // of the last name that led to a header file

private:
    void build(int x, int y, int w, int h, bool multiLine, bool withSummary);
    std::string unreadable_;   // the name whose header the last read could not use
    std::string notifying_;    // the name the notify widget is being told of
    void changed();
    static void modified_cb(int, int, int, int, const char*, void* field);
};

class KorvexOutFile : public Fl_Group {
public:
    KorvexOutFile(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexOutFile() override;
    void text(const std::string& name);
    std::string text() const;
    void ReadOnly(bool on);

    Fl_Input* input = nullptr;
    Fl_Color readOnlyColour = 49;
    Fl_Color editableColour = 7;
};
