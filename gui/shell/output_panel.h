// The print-out panel of a page: the live print-out of the programs the page runs, the runner's
// banners and the job messages, with "Zoom" and "Save" buttons while the mouse is over it.
#pragma once

#include <FL/Fl_Group.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>

#include <string>

class Fl_Button;

class KorvexTextDisplay : public Fl_Text_Display {
public:
    KorvexTextDisplay(int x, int y, int w, int h, const char* label = nullptr);
};

class KorvexOutput : public Fl_Group {
public:
    KorvexOutput(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexOutput() override;
    int handle(int event) override;

    // Inserts the text at the end, scrolls to the start of the last line while auto-scroll is on
    // and redraws the main window.
    void append(const std::string& text);
    // Once a program has ended: its last words are brought into view, while auto-scroll is on.
    void showEnd();
    void clear();

    Fl_Text_Buffer* buffer() const { return buffer_; }
    KorvexTextDisplay* display() const { return display_; }
    Fl_Button* saveButton() const { return save_; }
    Fl_Button* zoomButton() const { return zoom_; }
    bool autoScroll() const { return autoScroll_; }
    void setAutoScroll(bool on) { autoScroll_ = on; }
    int fontSize() const { return fontSize_; }
    const std::string& logFileName() const { return logFile_; }
    void setLogFileName(const std::string& name) { logFile_ = name; }

    static void zoom_cb(Fl_Widget* widget, void* data);
    static void save_cb(Fl_Widget* widget, void* data);

private:
    Fl_Text_Buffer* buffer_ = nullptr;
    KorvexTextDisplay* display_ = nullptr;
    Fl_Button* zoom_ = nullptr;
    Fl_Button* save_ = nullptr;
    int fontSize_ = 0;
    std::string logFile_ = "logfile.log";
    bool autoScroll_ = true;
};
