#include "shell/runner.h"

#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/file_door.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/output_panel.h"
#include "shell/runner_core.h"
#include "shell/utilities.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_Wizard.H>
#include <FL/x.H>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

const char* const kInternalErrorLine =
    "\n\n* * * * * * * * * *   Internal communication error   * * * * * * * * * *\n\n";

// The widget a key event goes to (the focus), while the filter decides about one: a key belongs
// where the focus is, not where the pointer happens to be (over the bottom bar, a key typed would
// otherwise reach a field of the running page).
Fl_Widget* keyTarget = nullptr;

bool inside(Fl_Widget* widget) {
    if (!widget) return false;
    return keyTarget ? widget->contains(keyTarget) != 0 : Fl::event_inside(widget) != 0;
}

// Inside a widget that is shown: a widget of a page the user has left while the run waits (the
// run's panel, its stopper) lies where the page now shown has widgets of its own, which the point
// is then inside instead.
bool insideShown(Fl_Widget* widget) { return widget && widget->visible_r() && inside(widget); }

// The widget the run cycle handed over for the running program (null: the focus rule).
Fl_Widget* currentAbortWidget = nullptr;

// The focus widget of the run's start as the filter's focus rule sees it: a widget deleted while
// the run waits (a row of a pass rebuilt, a viewer reloaded) is none, never a pointer to freed
// memory.
std::unique_ptr<Fl_Widget_Tracker> focusTracker;
Fl_Widget* trackedFocus = nullptr;

void trackFocus(Fl_Widget* widget) {
    currentFocusWidget = widget;
    trackedFocus = widget;
    focusTracker = widget ? std::make_unique<Fl_Widget_Tracker>(widget) : nullptr;
}

Fl_Widget* runFocusWidget() {
    if (currentFocusWidget && currentFocusWidget == trackedFocus && focusTracker && focusTracker->deleted())
        return nullptr;
    return currentFocusWidget;
}

// Hands every input event the server has queued for the front end to the toolkit now, through the
// event filter while it is installed (nothing without a display).
void handQueuedEvents() {
    if (!fl_display) return;
    Fl::flush();
    ::XSync(fl_display, False);
    while (::XEventsQueued(fl_display, QueuedAlready) > 0) {
        XEvent event;
        ::XNextEvent(fl_display, &event);
        fl_handle(event);
    }
}

void noteReadable(int, void*) {}

// Lets the event loop run for about `seconds` (it wakes at once for the program's print-out).
void pumpEvents(double seconds) { Fl::wait(seconds); }

void setCursor(Fl_Cursor cursor) {
    if (Fl_Window* w = runnerMainWindow()) w->cursor(cursor);
}

void alertAndSettle(const std::string& message) {
    dialogs().alert(message);
    Fl::check();
}

std::string banner() {
    const std::time_t now = frontEnv().now();
    std::tm local {};
    ::localtime_r(&now, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%d-%m-%Y %H:%M:%S", &local);
    const std::string rule(75, '=');
    return "\n\n" + rule + "\n\n" + stamp + "\n\n" + rule + "\n\n";
}

std::string errorText(bool show) {
    return std::string("An KORVEX error has occurred.\n") + (show ? "Please see output for details.\n" : "");
}

// The state of one run that every way out of it cleans up.
struct RunScope {
    int slot = -1;
    bool show = false;
    bool clearLists = false;
    std::vector<std::string>* command = nullptr;
    std::vector<std::string>* answers = nullptr;
    KorvexOutput* panel = nullptr;
    std::FILE* log = nullptr;
    bool filterInstalled = false;
    int fd = -1;

    void install() {
        Fl::event_dispatch(dispatch_handler);
        setKorvexProgramRunning(true);
        filterInstalled = true;
        if (show && panel && panel->saveButton()) panel->saveButton()->deactivate();
    }
    void watch(int terminal) {
        fd = terminal;
        if (fd >= 0) Fl::add_fd(fd, FL_READ, noteReadable);
    }
    void unwatch() {
        if (fd >= 0) Fl::remove_fd(fd);
        fd = -1;
    }
    void removeFilter() {
        if (!filterInstalled) return;
        // What the user pressed while the program ran and the toolkit has not read yet (a second
        // press of the run button, labelled "Abort" until the run's end) goes through the filter
        // with nothing of the page let through, so that it is not taken as a new press once the
        // filter is gone. The program has ended: its slot is empty for what the events start.
        currentAbortWidget = nullptr;
        trackFocus(nullptr);
        if (slot >= 0) childPID[slot] = 0;
        handQueuedEvents();
        Fl::event_dispatch(nullptr);
        setKorvexProgramRunning(false);
        filterInstalled = false;
    }
    void closeLog() {
        if (log) std::fclose(log);
        log = nullptr;
    }
    void enableSave() {
        if (show && panel && panel->saveButton()) panel->saveButton()->activate();
    }
    void cleanUp(ProgramRun& run) {
        unwatch();
        if (clearLists) {
            command->clear();
            answers->clear();
        }
        setCursor(FL_CURSOR_DEFAULT);
        if (slot >= 0) childPID[slot] = 0;
        run.closeTerminal();
    }
    void showChunk(const std::string& chunk) {
        if (show && panel) {
            panel->append(chunk);
            Fl::check();
            Fl::flush();
        }
        if (log) std::fwrite(chunk.data(), 1, chunk.size(), log);
    }
    // The print-out is complete: its last words are shown.
    void showEnd() {
        if (show && panel) panel->showEnd();
    }
};


// The refusals of the page's job guard and of a second program, before anything starts; empty
// when a run may start.
std::string startRefusal() {
    const std::string status = readProjectFile(projectFile, jobStatusKey(WizardChild));
    if (status == "created")
        return "\nAn KORVEX script has been created for this page.\nPlease run the script and wait until the job has "
               "finished\nor click the 'Reset' button in the run mode menu ('Interactive')\n";
    if (status == "running") return "\nAn KORVEX job is currently running.\nPlease wait until the job has finished.\n";
    if (korvexProgramRunning())
        return "\nRunning more than one KORVEX program at a time is not possible.\nPlease wait until the running "
               "program has finished.\n";
    return "";
}

// The executable of a command: <root>/<part 1>/.../<part n>.e, or the first part as it stands.
std::string programPath(const std::vector<std::string>& command, bool fullPath) {
    std::string path;
    if (fullPath) {
        if (!command.empty()) path = command.front();
    } else {
        path = returnKorvexRootPath();
        for (const std::string& word : command) path += "/" + word;
        path += ".e";
    }
    return path;
}

std::string missingExecutable(const std::vector<std::string>& command, const std::string& path) {
    struct stat st {};
    if (command.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IXUSR))
        return "\n\n**ERROR, KORVEX executable " + path + " does not exist.\n\n";
    return "";
}

}  // namespace

Fl_Window* runnerMainWindow() { return iWizard ? iWizard->top_window() : nullptr; }

int runnerSlot(int pageOffset) { return pageOffset <= 0 ? WizardChild : pageOffset + 26; }

bool dispatchAllowed(const DispatchView& view) {
    if (view.otherWindow) return true;
    if (view.insideRunPanel) return true;
    if (view.insideVisibleViewer) return true;
    if (!view.currentPageKnown) return false;
    if (!view.insideCurrentPage) return true;
    if (view.insideAbortWidget) return true;
    if (view.pushedLabel == "Close" || view.pushedLabel == "Cancel" || view.pushedLabel == "Abort") return true;
    return view.insideAcceptWidget;
}

DispatchView dispatchView(Fl_Window* window) {
    DispatchView view;
    Fl_Window* main = runnerMainWindow();
    if (!window || window != main) {
        view.otherWindow = true;
        return view;
    }
    const int slot = korvexExecuteOutputDisplayPage;
    if (slot >= 0 && slot < kSlotCount) view.insideRunPanel = insideShown(outputDisplay[slot]);
    for (Fl_Group* pane : {iDisplay, iMovie, iPlot, iKorvex})
        if (pane && pane->visible() && inside(pane)) view.insideVisibleViewer = true;
    Fl_Widget* page = iWizard ? iWizard->value() : nullptr;
    view.currentPageKnown = page != nullptr;
    view.insideCurrentPage = inside(page);
    // The widget that stops the run: the one the run cycle handed over, until the program has been
    // stopped (a second press while it winds down is no new press); else the widget that had the
    // focus at the start when it is labelled "Abort".
    if (currentAbortWidget)
        view.insideAbortWidget =
            slot >= 0 && slot < kSlotCount && childPID[slot] != 0 && insideShown(currentAbortWidget);
    else
        if (Fl_Widget* focus = runFocusWidget())
            view.insideAbortWidget =
                focus->label() && std::strcmp(focus->label(), "Abort") == 0 && insideShown(focus);
    if (Fl_Widget* pushed = Fl::pushed(); pushed && pushed->label()) view.pushedLabel = pushed->label();
    for (Fl_Widget* w : dispatchHandlerAcceptWidgets)
        if (insideShown(w)) view.insideAcceptWidget = true;
    return view;
}

int dispatch_handler(int event, Fl_Window* window) {
    const bool key = event == FL_KEYBOARD || event == FL_KEYUP;
    keyTarget = key ? Fl::focus() : nullptr;
    const bool allowed = dispatchAllowed(dispatchView(window));
    keyTarget = nullptr;
    if (!allowed) return 0;
    return Fl::handle_(event, window);
}

bool korvexExecute(std::vector<std::string>& command, std::vector<std::string>& answers,
                   const std::vector<std::string>& arguments, bool show, int pageOffset,
                   const std::string& logFile, int jobId, bool ignoreErrors, bool clearLists, bool fullPath,
                   int logDescriptor) {
    // 1. The job guard of the current wizard page; 2. one program at a time.
    if (const std::string refusal = startRefusal(); !refusal.empty()) {
        alertAndSettle(refusal);
        return false;
    }
    const std::string status = readProjectFile(projectFile, jobStatusKey(WizardChild));
    if (status == "completed" || status == "failure") {
        reduceProjectFile(projectFile, jobStatusKey(WizardChild));
        reduceProjectFile(projectFile, jobOutputKey(WizardChild));
    }

    RunScope scope;
    scope.show = show;
    scope.clearLists = clearLists;
    scope.command = &command;
    scope.answers = &answers;
    const auto clearCallerLists = [&] {
        if (clearLists) {
            command.clear();
            answers.clear();
        }
    };

    // A job whose script could not be made has the id -1: nothing runs (its header has told why).
    if (jobId < 0) {
        clearCallerLists();
        return false;
    }

    scope.slot = runnerSlot(pageOffset);
    if (scope.slot < 0 || scope.slot >= kSlotCount) {
        clearCallerLists();
        alertAndSettle("**ERROR, An internal communication error has occurred.");
        return false;
    }
    scope.panel = outputDisplay[scope.slot];

    // The answers are checked before anything starts: an empty one is an internal error, and one
    // that the terminal's dialogue would run as a shell command (or take as the end of the run
    // before the closing "*") is refused.
    if (firstEmptyAnswer(answers) >= 0) {
        if (show && scope.panel) {
            scope.panel->append(kInternalErrorLine);
            Fl::check();
        }
        clearCallerLists();
        alertAndSettle("**ERROR, An internal communication error has occurred.");
        return false;
    }
    for (std::string& a : answers)
        if (a.back() != '\n') a += '\n';
    if (const auto refused = refusedAnswer(answers)) {
        const std::string shown = visibleAnswer(*refused);
        clearCallerLists();
        alertAndSettle("\n**ERROR, KORVEX cannot pass the value\n\n   " + shown +
                       "\n\nto the program: a value beginning with \"$\" or \"!\" would run as a shell "
                       "command,\na value beginning with \"*\" would end the program's dialogue,\nand a "
                       "control character (a line end, a tab, ^U ...) would be acted on by the terminal.\n"
                       "Please change the value and run again.\n");
        return false;
    }

    // 3. and 4. The widget that stops the run (or the focus) and the terminal pair.
    trackFocus(Fl::focus());
    currentAbortWidget = runAbortWidget();
    ProgramRun run;
    std::string reason;
    if (!run.openTerminal(reason)) {
        trackFocus(nullptr);
        currentAbortWidget = nullptr;
        clearCallerLists();
        alertAndSettle("An KORVEX error has occurred.\n\nProgram could not be started: " + reason);
        return false;
    }
    korvexExecuteOutputDisplayPage = scope.slot;

    // 5. and 6. The executable.
    const std::string path = programPath(command, fullPath);
    if (const std::string missing = missingExecutable(command, path); !missing.empty()) {
        run.closeTerminal();
        trackFocus(nullptr);
        currentAbortWidget = nullptr;
        alertAndSettle(missing);
        return false;
    }

    if (logDescriptor >= 0 || !logFile.empty()) {
        // The caller's open print-out file, else the named one: a new empty file put in the
        // name's place (whatever was there, a link or a FIFO among them, is replaced, never
        // written through or waited on) and written through its descriptor.
        int fd = -1;
        std::string failure;
        if (logDescriptor >= 0) {
            fd = ::fcntl(logDescriptor, F_DUPFD_CLOEXEC, 0);
        } else {
            ReplacingFile named(logFile);
            fd = named.isOpen() ? ::fcntl(named.descriptor(), F_DUPFD_CLOEXEC, 0) : -1;
            if (fd < 0 && named.isOpen()) failure = std::strerror(errno);
            if (fd >= 0 && !named.commit()) {
                ::close(fd);
                fd = -1;
            }
            if (fd < 0 && failure.empty()) failure = named.error();
        }
        scope.log = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        if (!scope.log && fd >= 0) ::close(fd);
        if (!scope.log) {
            const std::string why = failure.empty() ? std::string(std::strerror(errno)) : failure;
            run.closeTerminal();
            trackFocus(nullptr);
            currentAbortWidget = nullptr;
            clearCallerLists();
            alertAndSettle("An KORVEX error has occurred.\n\nProgram could not be started: the print-out file " +
                           logFile + " cannot be written: " + why);
            return false;
        }
    }

    // 7. and 8. The filter, then the program.
    scope.install();
    const char* ld = std::getenv("LD_LIBRARY_PATH");
    const std::vector<std::string> env =
        programEnvironment(returnKorvexRootPath(), ld ? ld : "", returnPathPath(), jobId);
    if (!run.start(path, arguments, env, answers, reason)) {
        scope.removeFilter();
        scope.closeLog();
        scope.cleanUp(run);
        scope.enableSave();
        alertAndSettle("An KORVEX error has occurred.\n\nProgram could not be started: " + reason);
        return false;
    }
    childPID[scope.slot] = run.pid();
    // An Abort press (korvexKillProcess) empties the slot while the program still runs: the run
    // then fails with the abort line in the panel and no error alert of its own.
    const auto aborted = [&] { return childPID[scope.slot] == 0; };
    scope.watch(run.terminal());

    if (show && scope.panel) {
        scope.panel->append(banner());
        Fl::check();
    }
    setCursor(FL_CURSOR_WAIT);

    const auto idle = [](double seconds) { pumpEvents(seconds); };
    ErrorMarkerScanner scanner;
    bool failedWrite = false;
    bool errorFound = false;
    // A run that ignores errors (the command list, the question pass) waits for its print-out
    // itself while the program writes, and once the program has been quiet for a moment (it may be
    // waiting for input that never comes) the event loop waits for it as in every other run.
    constexpr double kQuietBeforeEvents = 0.1;
    // Whatever the program prints (a question asked again and again, a program that never stops
    // writing), the event loop turns at least every 0.1 s: the clock goes on, Exit and Abort
    // answer. A turn is due 80 ms after the last; a batch of print-out ends when one is due.
    constexpr auto kTurnEvery = std::chrono::milliseconds(80);
    const auto since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    };
    auto lastActive = std::chrono::steady_clock::now();
    auto lastTurn = lastActive;
    const auto turnWhenDue = [&] {
        if (std::chrono::steady_clock::now() < lastTurn + kTurnEvery) return;
        Fl::check();
        lastTurn = std::chrono::steady_clock::now();
    };
    for (;;) {
        std::string chunk;
        // Quiet: the event loop runs until print-out arrives.
        ProgramRun::Step s = run.step(chunk, ignoreErrors ? 0.02 : 0.0);
        if (s == ProgramRun::Step::Quiet) {
            if (!ignoreErrors || since(lastActive) >= kQuietBeforeEvents) {
                pumpEvents(run.answersPending() ? 0.002 : 0.1);
                lastTurn = std::chrono::steady_clock::now();
            } else {
                turnWhenDue();
            }
            continue;
        }
        lastActive = std::chrono::steady_clock::now();
        if (s == ProgramRun::Step::WriteFailed) {
            failedWrite = true;
            break;
        }
        if (s == ProgramRun::Step::Ended) break;
        // A busy program's print-out arrives in reads of a few KiB: what arrives within 50 ms (up
        // to 1 MiB, and no later than the next turn of the event loop) goes to the panel in one
        // piece, each read cleaned and tested on its own.
        std::string shown;
        const auto batchEnd = std::min(std::chrono::steady_clock::now() + std::chrono::milliseconds(50),
                                       lastTurn + kTurnEvery);
        bool ended = false;
        for (;;) {
            cleanPrintOut(chunk);
            shown += chunk;
            if (!ignoreErrors && scanner.feed(chunk)) {
                errorFound = true;
                break;
            }
            if (shown.size() >= (1u << 20) || std::chrono::steady_clock::now() >= batchEnd) break;
            chunk.clear();
            const double left =
                std::chrono::duration<double>(batchEnd - std::chrono::steady_clock::now()).count();
            s = run.step(chunk, left);
            if (s == ProgramRun::Step::WriteFailed) failedWrite = true;
            if (s == ProgramRun::Step::Ended) ended = true;
            if (s != ProgramRun::Step::Output) break;
        }
        if (!shown.empty()) scope.showChunk(shown);
        if (errorFound || failedWrite || ended) break;
        turnWhenDue();
    }

    const TimerLengths& timers = frontEnv().timers;
    if (errorFound || failedWrite) {
        if (errorFound) {
            // What the program printed right after its error is shown too.
            std::string chunk;
            if (run.step(chunk, ignoreErrors ? 0.02 : 0.01) == ProgramRun::Step::Output) {
                cleanPrintOut(chunk);
                if (!chunk.empty()) scope.showChunk(chunk);
            }
        }
        scope.showEnd();
        // The program must not take the rest of the typed answers for a question it asks again:
        // its terminal is closed, and it is ended within the limits and reaped.
        const bool abortedRun = aborted();
        scope.unwatch();
        run.endWithin(timers.killTerm, timers.killKill, idle);
        scope.removeFilter();
        scope.closeLog();
        scope.cleanUp(run);
        scope.enableSave();
        if (errorFound && !abortedRun) alertAndSettle(errorText(show));
        else Fl::check();
        return false;
    }

    // End of the print-out.
    scope.showEnd();
    scope.closeLog();
    scope.unwatch();
    const int waitStatus = run.reap(idle);
    const bool abortedRun = aborted();
    scope.removeFilter();
    if (waitStatus == -1 || !WIFEXITED(waitStatus)) {
        scope.cleanUp(run);
        if (!abortedRun) alertAndSettle(errorText(show) + "\nProgram did not terminate with exit");
        scope.enableSave();
        return false;
    }
    if (WEXITSTATUS(waitStatus) != 0) {
        scope.cleanUp(run);
        if (!abortedRun)
            alertAndSettle(errorText(show) + "\nProgram terminated with exit code " +
                           std::to_string(WEXITSTATUS(waitStatus)));
        scope.enableSave();
        return false;
    }
    scope.enableSave();
    scope.cleanUp(run);
    // A program stopped by Abort that still ended with status 0 (it caught the signal) has not
    // done its work: the run fails all the same.
    if (abortedRun) return false;

    // A recording run of a job that the header opened: the script stops at a failing program.
    if (jobId > 0 && jobScriptOpen(jobId)) {
        std::string failure;
        if (!appendJobResultCheck(jobId, failure)) {
            alertAndSettle("\n**ERROR, The KORVEX job file " + failure + "\ncould not be written.\n");
            return false;
        }
    }
    return true;
}

std::string runBanner() { return banner(); }

bool korvexExecuteMayStart(const std::vector<std::string>& command, bool fullPath) {
    std::string refusal = startRefusal();
    if (refusal.empty()) refusal = missingExecutable(command, programPath(command, fullPath));
    if (refusal.empty()) return true;
    alertAndSettle(refusal);
    return false;
}
