#include "shell/terminal.h"

#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/runner.h"
#include "shell/utilities.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Window.H>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace {

constexpr std::size_t kTypedMax = 1023;
constexpr std::size_t kProgramLineMax = 1024;
constexpr double kEndCheck = 0.05;

const char* const kShellPrompt = "\n\nEnter a shell command: ";

bool ownerExecutable(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR);
}

// A child that was told to end is reaped in the background: SIGKILL to its group after 3 s.
struct Reaping {
    pid_t pid;
    int ticks;
};

void reapLater_cb(void* data) {
    auto* r = static_cast<Reaping*>(data);
    int status = 0;
    const pid_t got = ::waitpid(r->pid, &status, WNOHANG);
    if (got == r->pid || (got < 0 && errno == ECHILD)) {
        delete r;
        return;
    }
    if (++r->ticks == 30) {
        ::kill(-r->pid, SIGKILL);
        ::kill(r->pid, SIGKILL);
    }
    Fl::repeat_timeout(0.1, reapLater_cb, r);
}

void reapLater(pid_t pid) {
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, WNOHANG) == pid) return;
    Fl::add_timeout(0.1, reapLater_cb, new Reaping{pid, 0});
}

// Byte count of the last character of a UTF-8 text.
std::size_t lastCharacterLength(const std::string& text) {
    std::size_t n = 1;
    while (n < text.size() && (static_cast<unsigned char>(text[text.size() - n]) & 0xC0) == 0x80) ++n;
    return std::min(n, text.size());
}

void eraseFirst(std::string& text, const std::string& what) {
    const std::size_t at = text.find(what);
    if (at != std::string::npos) text.erase(at, what.size());
}

}  // namespace

std::vector<std::string> terminalEnvironment(const std::string& korvexRoot, const char* ldLibraryPath,
                                             const char* display, const char* path) {
    std::vector<std::string> env;
    env.push_back("KORVEX_ROOT=" + korvexRoot);
    env.push_back(std::string("LD_LIBRARY_PATH=") + (ldLibraryPath ? ldLibraryPath : ""));
    env.push_back("TERM=vt100");
    // The front end's own display: the windows of the programs open where the front end's are.
    if (display) env.push_back(std::string("DISPLAY=") + display);
    env.push_back(std::string("PATH=") + (path ? path : ""));
    env.push_back("KORVEX_BATCH=FALSE");
    return env;
}

std::vector<std::string> terminalArguments(const std::string& command) {
    std::string line = command;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; std::getline(in, w, ' ');) {
        if (!w.empty()) words.push_back(w);
    }
    if (!words.empty() && ownerExecutable(words.front())) return words;
    return {"/bin/sh", "-c", line};
}

bool cleanTerminalChunk(std::string& chunk) {
    bool cleared = false;
    const std::string clear = "\033[H\033[J";
    // The screen shows what follows the last clearing only.
    const std::size_t at = chunk.rfind(clear);
    if (at != std::string::npos) {
        chunk.erase(0, at + clear.size());
        cleared = true;
    }
    std::erase_if(chunk, [](char c) { return c == 21 || c == 8; });
    eraseFirst(chunk, "\033[K");
    eraseFirst(chunk, " \033[D");
    std::erase(chunk, '\r');
    return cleared;
}

// ---- the terminal widget ----

KorvexRunKorvexProgram::KorvexRunKorvexProgram(int x, int y, int w, int h) : Fl_Text_Editor(x, y, w, h) {
    buffer_ = new Fl_Text_Buffer();
    buffer(buffer_);
    textfont(FL_COURIER);
    textsize(12);
}

KorvexRunKorvexProgram::~KorvexRunKorvexProgram() {
    terminateChild();
    buffer(nullptr);
    delete buffer_;
}

void KorvexRunKorvexProgram::append(const std::string& text) {
    const int lineStartBefore = buffer_->line_start(buffer_->length());
    const bool freshLine = buffer_->length() == lineStartBefore;
    buffer_->append(text.c_str());
    const int end = buffer_->length();
    const int lineStart = buffer_->line_start(end);
    char* line = buffer_->text_range(lineStart, end);
    const std::string current = line ? line : "";
    std::free(line);
    if (freshLine || text.find('\n') != std::string::npos) {
        // A new line begins with the program's prompt; what it writes later on the same line is a
        // proposed answer the user may edit.
        promptLength_ = current.size();
        programLine_.clear();
        programLineEdited_ = false;
    } else if (typed_.empty() && current.size() > promptLength_) {
        programLine_ = current.substr(promptLength_, kProgramLineMax);
        programLineEdited_ = false;
    }
    insert_position(end);
    show_insert_position();
    take_focus();
}

void KorvexRunKorvexProgram::removeFromDisplay(std::size_t count) {
    const int end = buffer_->length();
    const int from = std::max(0, end - static_cast<int>(count));
    buffer_->remove(from, end);
    insert_position(buffer_->length());
}

void KorvexRunKorvexProgram::sendToChild(const std::string& text) {
    std::size_t done = 0;
    int spins = 0;
    while (master_ >= 0 && done < text.size()) {
        const ssize_t n = ::write(master_, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR) && ++spins < 200) {
            read_from_child();   // the child may wait for its print-out to be read
            ::usleep(1000);
        } else {
            break;
        }
    }
}

bool KorvexRunKorvexProgram::RunCommand(const std::string& command) {
    if (command.empty()) {
        append("\n");
        return true;
    }
    return start(terminalArguments(command), true);
}

bool KorvexRunKorvexProgram::RunProgram(const std::string& path) { return start({path}, false); }

bool KorvexRunKorvexProgram::start(const std::vector<std::string>& arguments, bool shellPrompt) {
    if (running() || arguments.empty()) return false;
    const std::string root = returnKorvexRootPath();
    const std::vector<std::string> env =
        terminalEnvironment(root, std::getenv("LD_LIBRARY_PATH"), std::getenv("DISPLAY"), std::getenv("PATH"));
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string failure = "**ERROR, Failed to run the command: \"" + arguments.front() + "\"\n         ";

    struct winsize size {};
    size.ws_row = 80;
    size.ws_col = 1024;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        append(std::string("\n**ERROR: Cannot open a pseudo-terminal: ") + std::strerror(errno) + "\n");
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int err = errno;
        ::close(master);
        ::close(slave);
        append(std::string("\n**ERROR: Cannot start the command: ") + std::strerror(err) + "\n");
        return false;
    }
    if (pid == 0) {
        ::close(master);
        if (::login_tty(slave) != 0) ::_exit(127);
        ::execve(argv[0], argv.data(), envp.data());
        const char* reason = std::strerror(errno);
        (void)!::write(1, failure.data(), failure.size());
        (void)!::write(1, reason, std::strlen(reason));
        (void)!::write(1, "\n\n", 2);
        ::signal(SIGTERM, SIG_DFL);
        ::raise(SIGTERM);
        ::_exit(127);
    }
    // The front end keeps only its own side: the end of the print-out shows as the end of the
    // terminal once the child and everything it started have let go of theirs.
    ::close(slave);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    master_ = master;
    pid_ = pid;
    promptAfterEnd_ = shellPrompt;
    append(runBanner());
    Fl::add_fd(master_, FL_READ, fdReady, this);
    Fl::add_timeout(kEndCheck, endCheck, this);
    return true;
}

bool KorvexRunKorvexProgram::read_from_child() {
    if (master_ < 0) return false;
    char buf[65536];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    if (n == 0) return false;
    std::string chunk(buf, static_cast<std::size_t>(n));
    const std::size_t zero = chunk.find('\0');
    if (zero != std::string::npos) chunk.resize(zero);
    if (cleanTerminalChunk(chunk)) {
        buffer_->text("");
        promptLength_ = 0;
        programLine_.clear();
    }
    append(chunk);
    if (chunk.find("**ERROR: Cannot open display") != std::string::npos) {
        if (iWindow) iWindow->cursor(FL_CURSOR_DEFAULT);
        dialogs().alert("KORVEX error has occurred.\n**ERROR: Cannot open display");
        take_focus();
    }
    return true;
}

void KorvexRunKorvexProgram::fdReady(int, void* data) {
    auto* self = static_cast<KorvexRunKorvexProgram*>(data);
    if (!self->read_from_child()) self->finish();
}

void KorvexRunKorvexProgram::endCheck(void* data) {
    auto* self = static_cast<KorvexRunKorvexProgram*>(data);
    int status = 0;
    const pid_t got = self->pid_ > 0 ? ::waitpid(self->pid_, &status, WNOHANG) : -1;
    if (got == 0) {
        Fl::repeat_timeout(kEndCheck, endCheck, data);
        return;
    }
    if (got == self->pid_) self->pid_ = -self->pid_;   // reaped: nothing left to reap or signal
    // What the child wrote before it ended is still shown.
    for (int i = 0; i < 64 && self->master_ >= 0; ++i) {
        struct timeval tv {0, 0};
        fd_set set;
        FD_ZERO(&set);
        FD_SET(self->master_, &set);
        if (::select(self->master_ + 1, &set, nullptr, nullptr, &tv) <= 0 || !self->read_from_child()) break;
    }
    self->finish();
}

void KorvexRunKorvexProgram::finish() {
    Fl::remove_timeout(endCheck, this);
    if (master_ >= 0) {
        Fl::remove_fd(master_);
        ::close(master_);
        master_ = -1;
    }
    if (pid_ > 0) reapLater(pid_);
    pid_ = 0;
    typed_.clear();
    programLine_.clear();
    programLineEdited_ = false;
    if (promptAfterEnd_) {
        promptAfterEnd_ = false;
        append(kShellPrompt);
    }
}

void KorvexRunKorvexProgram::terminateChild() {
    Fl::remove_timeout(endCheck, this);
    if (master_ >= 0) {
        Fl::remove_fd(master_);
        ::close(master_);
        master_ = -1;
    }
    if (pid_ > 0) {
        // The child leads its own session and process group: the group holds what it started.
        ::kill(-pid_, SIGTERM);
        ::kill(pid_, SIGTERM);
        reapLater(pid_);
    }
    pid_ = 0;
    promptAfterEnd_ = false;
}

int KorvexRunKorvexProgram::handle(int event) {
    switch (event) {
    case FL_PUSH:
    case FL_DRAG:
    case FL_RELEASE:
    case FL_FOCUS:
    case FL_UNFOCUS:
        return Fl_Text_Editor::handle(event);
    default:
        break;
    }
    insert_position(buffer_->length());
    if (event == FL_PASTE) {
        const std::string text = Fl::event_text() ? Fl::event_text() : "";
        if (typed_.size() + text.size() <= kTypedMax) {
            typed_ += text;
            buffer_->append(text.c_str());
            insert_position(buffer_->length());
        }
        return 1;
    }
    if (event != FL_KEYBOARD) return Fl_Text_Editor::handle(event);

    const int key = Fl::event_key();
    switch (key) {
    case FL_Left:
    case FL_Right:
    case FL_Up:
    case FL_Down:
    case FL_Page_Up:
    case FL_Page_Down:
        return 1;
    case FL_Escape:
        return 0;   // the window's close
    case FL_Tab:
        if (running()) {
            removeFromDisplay(typed_.size());
            std::string line = typed_;
            if (programLineEdited_) {
                sendToChild("\025");
                line = programLine_ + typed_;
            }
            sendToChild(line + "\t");
            typed_.clear();
            programLine_.clear();
            programLineEdited_ = false;
        }
        return 1;
    case FL_Enter:
    case FL_KP_Enter: {
        const std::string line = typed_;
        if (line == "*" && overkillBox) overkillBox->do_callback();
        if (running()) {
            std::string out = line;
            if (programLineEdited_) out = "\025" + programLine_ + line;
            sendToChild(out + "\n");
            // The child's echo shows the line; a "!" line stays as typed.
            if (line.empty() || line[0] != '!') removeFromDisplay(line.size());
            typed_.clear();
            programLine_.clear();
            programLineEdited_ = false;
        } else if (!line.empty()) {
            typed_.clear();
            append("\n");
            if (!RunCommand(line + "\n")) append(kShellPrompt);
        }
        return 1;
    }
    case FL_BackSpace:
        if (!typed_.empty()) {
            const std::size_t n = lastCharacterLength(typed_);
            typed_.resize(typed_.size() - n);
            removeFromDisplay(n);
        } else if (!programLine_.empty()) {
            const std::size_t n = lastCharacterLength(programLine_);
            programLine_.resize(programLine_.size() - n);
            programLineEdited_ = true;
            removeFromDisplay(n);
        }
        return 1;
    default:
        break;
    }
    const std::string text = Fl::event_length() > 0 && Fl::event_text() ? Fl::event_text() : "";
    if (text.empty()) return Fl::event_state(FL_CTRL) ? Fl_Text_Editor::handle(event) : 1;
    if (typed_.size() + text.size() <= kTypedMax) {
        typed_ += text;
        if (static_cast<unsigned char>(text[0]) >= 0x20) {
            buffer_->append(text.c_str());
            insert_position(buffer_->length());
            show_insert_position();
        }
    }
    return 1;
}

// ---- the window ----

KorvexTerminalEmulator::KorvexTerminalEmulator(int w, int h, const char* title, const std::string& directory,
                                               const std::string& program)
    : Fl_Double_Window(w, h) {
    title_ = title ? title : "";
    label(title_.c_str());
    callback(close_cb, this);
    int X = 0, Y = 0, W = 0, H = 0;
    Fl::screen_work_area(X, Y, W, H, Fl::event_x_root(), Fl::event_y_root());
    position(X + W - w - 30, Y + H - h - 100);

    std::string path;
    if (!directory.empty() || !program.empty()) {
        path = returnKorvexRootPath() + "/" + directory + "/" + program + ".e";
        if (!ownerExecutable(path)) {
            end();
            char message[4200];
            std::snprintf(message, sizeof message, "KORVEX executable %s does not exist", path.c_str());
            closing_ = true;
            Fl::delete_widget(this);
            dialogs().alert(message);
            return;
        }
    }
    terminal_ = new KorvexRunKorvexProgram(10, 10, w - 20, h - 50);
    terminal_->overkillBox = new Fl_Box(0, 0, 0, 0);
    terminal_->overkillBox->hide();
    terminal_->overkillBox->callback(overkill, this);
    close_ = new Fl_Button(w - 110, h - 30, 100, 25, "Close");
    close_->callback(close_cb, this);
    end();
    resizable(terminal_);
    show();
    if (!path.empty()) {
        terminal_->RunProgram(path);
    } else {
        terminal_->append("\nEnter a shell command: ");
        terminal_->take_focus();
    }
}

KorvexTerminalEmulator::~KorvexTerminalEmulator() { Fl::remove_timeout(overkill_cb, this); }

int KorvexTerminalEmulator::handle(int event) {
    if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::event_key() == FL_Escape) {
        requestClose();
        return 1;
    }
    return Fl_Double_Window::handle(event);
}

void KorvexTerminalEmulator::close_cb(Fl_Widget*, void* window) {
    if (auto* self = static_cast<KorvexTerminalEmulator*>(window)) self->requestClose();
}

void KorvexTerminalEmulator::requestClose() {
    if (closing_) return;
    if (!terminal_ || !terminal_->running()) {
        closeNow();
        return;
    }
    show();
    const int answer = dialogs().choice(
        "The KORVEX program within the terminal window is still running.\n\n"
        "Click \"Yes\" to abort the KORVEX program and close the terminal window.\n"
        "Click \"No\" to continue working with the KORVEX program in the terminal window.\n",
        nullptr, "Yes", "No");
    if (answer == 1) {
        closeNow();
    } else if (terminal_) {
        terminal_->take_focus();
    }
}

void KorvexTerminalEmulator::closeNow() {
    if (closing_) return;
    closing_ = true;
    Fl::remove_timeout(overkill_cb, this);
    if (terminal_) terminal_->terminateChild();
    hide();
    Fl::delete_widget(this);
}

void KorvexTerminalEmulator::overkill(Fl_Widget*, void* window) {
    Fl::remove_timeout(overkill_cb, window);
    Fl::add_timeout(0.1, overkill_cb, window);
}

void KorvexTerminalEmulator::overkill_cb(void* window) { static_cast<KorvexTerminalEmulator*>(window)->closeNow(); }

void shellButton_cb(Fl_Widget*, void*) {
    if (!projectReadyForWork()) return;
    new KorvexTerminalEmulator(820, 520, "KORVEX Terminal");
}
