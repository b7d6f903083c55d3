// The stand-in kit: what every stand-in for an outside work-flow program shares.
//
// A stand-in is a dialogue program of the suite: it opens the dialogue (startuib), asks its
// questions in a fixed order (the "zuno" programs first the head "GUI_MODE", the file-name prefix
// and the project file), closes the dialogue (enduib: in the recording modes of a job script the
// program records its answers there and stops) and then leaves the outputs the page relies on:
// result keys in the project file, image pairs and PLT files, all made with the processing
// library. A stand-in program is a table (StandinProgram) handed to runStandin.
//
// Every run appends a transcript to ".standin_<name>.log" in the working directory, <name> being
// the installed program's name without ".e" (fx2fx/fx2fx.e is "fx2fx"). Each line is written
// whole with one write, as the run goes. The kit's own lines begin with "@"; an answer line is
// the question code, ": " and the answer:
//   @RUN: <pid>                       start of a run
//   @ARGV0: <path>  @ARG: <argument>  the program's name and each argument
//   @ENV: NAME=value                  each environment entry (line ends written as \n)
//   @TTY: yes|no                      standard input is a terminal
//   @MODE: interactive|batch|accumulate|shadow|gui-wrapper
//   CODE: answer                      each answer taken, in order (a re-asked question again)
//   @CHILD: <pid>  @GRANDCHILD: <pid> the processes "CHILD: s" started
//   @KEY: code: value  @PAIR: name  @PLT: name   each output written (once per round)
//   @EXIT: <status>  or  @SIGNAL: <n>  how the run ended (also when the dialogue ended it)
//
// The run obeys ".standin_<name>.ctl" in the working directory when it exists, lines
// "DIRECTIVE: value" (empty lines and lines beginning "#" are skipped):
//   ERROR: text          after the answers: "**ERROR: text", then the end through errline (exit 1)
//   ERROR_GO_ON: text    after the answers: "**ERROR: text", and the run goes on
//   ERROR_REASK: text    after the first answer: "**ERROR: text", then that question again
//   EXIT: n              the exit status after the outputs
//   SIGNAL: n            after the outputs the program ends by signal n
//   WAIT: s              seconds of sleep after the last answer, before any output
//   CHILD: s             after the answers starts a child, which starts a grandchild; both
//                        live s seconds in the program's process group
//   IGNORE: HUP TERM     the signals (names or numbers) ignored from the start
//   PRINT_BEFORE: bytes  print-out of that many bytes before the first question
//   PAUSE: s             seconds between the rounds in which outputs are rewritten
//   ROUNDS: n            how often the outputs are written (the program's own count otherwise)
//   KEY: code value      a further result key written into the project file
//   PAIR: name [nx ny [n]]   a further image pair (seeded noise and blobs; 64 x 64 x 1)
//   PROJECT: file        the project file of a program without the "zuno" head
//   QUESTIONS: n         (the kit's own stand-in) the number of questions it asks
//   ZUNO_HEAD: YES|NO    (the kit's own stand-in) whether it takes the "zuno" head first
// A control file that cannot be read, or a line that is not understood, ends the run before the
// dialogue with "**ERROR: ..." naming the line and exit status 1.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// ---- The control file ----------------------------------------------------------------------------

struct PairRequest {
  std::string name;
  std::int64_t nx = 64, ny = 64, n = 1;
};

struct Control {
  std::optional<std::string> error, error_go_on, error_reask;
  std::optional<int> exit_status, signal;
  double wait = 0, child = -1, pause = 0;
  std::vector<int> ignore;                 // signal numbers
  std::int64_t print_before = 0;
  std::optional<std::int64_t> rounds;
  std::vector<std::pair<std::string, std::string>> keys;
  std::vector<PairRequest> pairs;
  std::optional<std::string> project;
  std::optional<std::int64_t> questions;   // the kit's own stand-in
  std::optional<bool> zuno_head;           // the kit's own stand-in
};

// Parses the text of a control file. On a line that is not understood returns false with
// `error` naming the line number and the reason; `control` then holds what came before.
bool parseControl(const std::string& text, Control& control, std::string& error);

// A signal given by name ("HUP", "SIGTERM") or number; 0 when unknown.
int signalNumber(const std::string& word);

// ---- The run -----------------------------------------------------------------------------------

// The name a stand-in runs under: the last component of argv0 less a final ".e".
std::string programName(const std::string& argv0);

class Run;

// One free-text question: its code and its text (the default in brackets, "[?]" for none).
struct Question {
  std::string code;
  std::string text;
};

// A stand-in program. `questions` follow the head (when `zuno_head`); `outputs` is called once
// per round after the dialogue, with the answers at hand (Run::answer), and writes through
// Run::key, Run::pair and Run::plt.
struct StandinProgram {
  std::string progname;   // the dialogue's program identification, "zuno:halvorn"
  std::string title;      // the welcome title
  bool zuno_head = true;
  std::vector<Question> questions;
  std::function<void(Run&)> outputs;
  std::int64_t rounds = 1;
  // The kit's own stand-in: in place of `questions` the numbered questions QUESTION_1, ...,
  // as many as "QUESTIONS: n" asks for, or until the answer "*" ends the run.
  bool numbered = false;
};

class Run {
 public:
  // The answer of question `code` (the last one taken), empty when it was not asked.
  std::string answer(const std::string& code) const;
  // The head's answers ("zuno" programs), empty otherwise.
  const std::string& prefix() const { return prefix_; }
  const std::string& projectFile() const { return project_; }
  const std::string& name() const { return name_; }
  std::int64_t round() const { return round_; }

  // Result key "code: value" in the project file (gui_project_file_write); a failure ends the
  // run with "**ERROR: ..." (exit 1).
  void key(const std::string& code, const std::string& value);
  // An image pair name.hed/name.img of n sections nx x ny REAL: noise and Gaussian blobs drawn
  // from a seed made of the name, so a pair of one name always holds the same numbers. A failure
  // removes what was written and ends the run (exit 1).
  void pair(const std::string& name, std::int64_t nx, std::int64_t ny, std::int64_t n);
  // A PLT curve file name.plt of the points (x[i], y[i]). A failure ends the run (exit 1).
  void plt(const std::string& name, const std::vector<double>& x, const std::vector<double>& y);

  // Appends one line to the transcript.
  void log(const std::string& line) const;
  // "**ERROR: text" on the terminal, then the end through errline (exit 1).
  [[noreturn]] void fail(const std::string& text) const;

 private:
  friend int runStandin(const StandinProgram&, int, char**);
  std::string ask(const std::string& code, const std::string& text, bool reask_point);

  std::string name_, log_path_, prefix_, project_, source_;
  std::vector<std::pair<std::string, std::string>> answers_;
  Control control_;
  std::int64_t round_ = 0;
  bool reasked_ = false;
};

// Runs a stand-in program through the whole cycle described above; the return value is the
// exit status (the caller's main returns it).
int runStandin(const StandinProgram& program, int argc, char** argv);

}  // namespace standin
