// The program runner's core, without FLTK: starts a suite program on the slave side of a new
// pseudo-terminal with exactly its documented environment, types its answers without ever blocking
// while the program's print-out waits to be read, reads and cleans the print-out, finds "**ERROR"
// (also when it is split between two reads), and ends and reaps the program within time limits.
// The FLTK binding (shell/runner.cpp) adds the panel, the event filter and the cursor.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The environment of a started program, nothing else: KORVEX_ROOT, LD_LIBRARY_PATH, PATH,
// KORVEX_PLAIN_ANSWERS=1, and KORVEX_PID only when the job id is above 0. KORVEX_PLAIN_ANSWERS makes
// the program read its typed answers as plain lines, byte for byte: no line editor (so no key
// bindings, no history, no file-name expansion) and no "!" or "$" shell escape. Bytes 0x80 to 0xff
// (UTF-8 names) then reach the program unchanged.
std::vector<std::string> programEnvironment(const std::string& korvexRoot, const std::string& ldLibraryPath,
                                            const std::string& path, int jobId);

// Answers the runner must not type: a line that begins (after blanks) with "$" or "!" would run as
// a shell command on the terminal, a line beginning with "*" before the last answer would end the
// run, and a control byte (any byte below 0x20 but the final line feed, or DEL) is acted on by the
// terminal and the line editor before the program reads the line. Returns the first such answer as
// given, or nothing.
std::optional<std::string> refusedAnswer(const std::vector<std::string>& answers);

// An answer as an alert shows it: without its final line feeds, control bytes in caret form
// ("^U", "^?").
std::string visibleAnswer(const std::string& answer);

// Index of the first empty answer, or -1.
int firstEmptyAnswer(const std::vector<std::string>& answers);

// Removes the terminal's cursor-back sequence (a blank, ESC, "[", "D" at bytes 81 to 84 of a chunk
// longer than 83 bytes) and every carriage return.
void cleanPrintOut(std::string& chunk);

// Finds "**ERROR" in a stream of chunks: the end of each chunk is kept for the next test, so a
// marker split between two reads is found.
class ErrorMarkerScanner {
public:
    bool feed(const std::string& chunk);
    void reset() { tail_.clear(); }

private:
    std::string tail_;
};

// Sleeps or lets the caller's event loop run for about `seconds`.
using IdleWait = std::function<void(double seconds)>;
void sleepWait(double seconds);

class ProgramRun {
public:
    enum class Step {
        Output,       // print-out in the chunk (cleaned of NUL bytes)
        Quiet,        // nothing arrived within the wait
        Ended,        // the print-out has ended
        WriteFailed,  // typing an answer failed
    };

    ProgramRun() = default;
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    ~ProgramRun();

    // Opens the terminal pair; false with the reason.
    bool openTerminal(std::string& reason);
    // Forks and executes `path` with `arguments` and `environment` on the terminal's slave side; the
    // answers are typed as the program takes them. False with the reason when the fork fails (the
    // terminal pair is closed again).
    bool start(const std::string& path, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const std::vector<std::string>& answers,
               std::string& reason);

    // One step: types what the terminal takes of the pending answers and waits at most
    // `waitSeconds` for print-out (0: only looks).
    Step step(std::string& chunk, double waitSeconds);

    // The descriptor of the runner's end of the terminal (-1 when closed).
    int terminal() const { return master_; }
    bool answersPending() const { return written_ < typed_.size(); }
    pid_t pid() const { return pid_; }

    // Closes the runner's end of the terminal (the rest of the type-ahead is dropped).
    void closeTerminal();

    // Waits for the program's end without a limit, letting `idle` run in between; returns the wait
    // status. -1 when there is no program.
    int reap(const IdleWait& idle);
    // Closes the terminal, waits at most `termAfter` seconds, then sends SIGTERM to the program's
    // process group, waits at most `killAfter` seconds more, then SIGKILL, and reaps it. Returns the
    // wait status.
    int endWithin(double termAfter, double killAfter, const IdleWait& idle);

    // Forgets the program without waiting (it was reaped elsewhere).
    void release() { pid_ = -1; }

private:
    bool typeAnswers();

    int master_ = -1;
    int slave_ = -1;
    pid_t pid_ = -1;
    std::string typed_;
    std::size_t written_ = 0;
};

// SIGTERM to the process group of `pid`, never to group 0, 1 or the front end's own.
void terminateProcessGroup(pid_t pid);
