// A small terminal window inside the front end: a text editor that runs shell commands or one suite
// program on a pseudo-terminal of its own, shows their print-out and sends the lines the user types
// to them. The Shell button opens it with a shell prompt; the command page opens it for a program
// that needs a live dialogue:
//
//     new KorvexTerminalEmulator(820, 520, "KORVEX Terminal", directoryWord, programWord);
//
// The window shows itself and deletes itself when it is closed; the constructor returns at once
// while the program runs.
#pragma once

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Text_Editor.H>

#include <sys/types.h>

#include <string>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Text_Buffer;
class Fl_Widget;

// What the terminal's child gets: exactly KORVEX_ROOT, LD_LIBRARY_PATH, TERM=vt100, the front end's
// DISPLAY (none when it has none), PATH and KORVEX_BATCH=FALSE.
std::vector<std::string> terminalEnvironment(const std::string& korvexRoot, const char* ldLibraryPath,
                                             const char* display, const char* path);
// The argument vector of a typed command line: its words when the first word is an existing file
// that its owner may execute, else "/bin/sh", "-c" and the whole line.
std::vector<std::string> terminalArguments(const std::string& command);
// Cleans a chunk of print-out for the window: true when it held the clear-screen sequence ESC "[H"
// ESC "[J" (then the window is emptied and only what follows the last one is kept); removes every
// Ctrl-U and backspace, the first ESC "[K", the first blank + ESC "[D" and every carriage return.
bool cleanTerminalChunk(std::string& chunk);

class KorvexRunKorvexProgram : public Fl_Text_Editor {
public:
    KorvexRunKorvexProgram(int x, int y, int w, int h);
    ~KorvexRunKorvexProgram() override;
    int handle(int event) override;

    // Starts a typed command line (its words or "/bin/sh -c"); an empty one only appends "\n".
    // The print-out comes in as the event loop runs; false when it could not be started.
    bool RunCommand(const std::string& command);
    // Starts the program at `path` with no arguments.
    bool RunProgram(const std::string& path);
    // Reads and shows what the child printed; false once the child has ended.
    bool read_from_child();
    // Appends at the end, moves the cursor there and takes the focus.
    void append(const std::string& text);

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0; }
    // Sends SIGTERM to the child's process group and forgets it (reaped in the background).
    void terminateChild();
    const std::string& typedLine() const { return typed_; }
    Fl_Text_Buffer* textBuffer() const { return buffer_; }

    Fl_Box* overkillBox = nullptr;   // its callback closes the window 0.1 s later without asking

private:
    bool start(const std::vector<std::string>& arguments, bool shellPrompt);
    void finish();
    void sendToChild(const std::string& text);
    void removeFromDisplay(std::size_t count);
    static void fdReady(int fd, void* data);
    static void endCheck(void* data);

    pid_t pid_ = 0;
    int master_ = -1;
    Fl_Text_Buffer* buffer_ = nullptr;
    std::string typed_;
    std::string programLine_;
    bool programLineEdited_ = false;
    std::size_t promptLength_ = 0;
    bool promptAfterEnd_ = false;
};

class KorvexTerminalEmulator : public Fl_Double_Window {
public:
    // Without directory and program: a shell prompt. Otherwise runs the root's
    // directory/program.e (an alert names a path that does not exist, and the window closes).
    KorvexTerminalEmulator(int w, int h, const char* title, const std::string& directory = "",
                           const std::string& program = "");
    ~KorvexTerminalEmulator() override;
    int handle(int event) override;

    // Closing: at once when no child runs, else after the question (Yes ends the child).
    static void close_cb(Fl_Widget* widget, void* window);
    // Closes the window 0.1 s later without asking.
    static void overkill(Fl_Widget* widget, void* window);
    static void overkill_cb(void* window);
    void requestClose();
    void closeNow();

    KorvexRunKorvexProgram* terminal() const { return terminal_; }
    Fl_Button* closeButton() const { return close_; }

private:
    KorvexRunKorvexProgram* terminal_ = nullptr;
    Fl_Button* close_ = nullptr;
    std::string title_;
    bool closing_ = false;
};

// The Shell button: a terminal of 820 x 520 with the shell prompt, once a working directory (and in
// the guided work flow a project name and prefix) is there.
void shellButton_cb(Fl_Widget* widget, void* data);
