// The stand-in kit: what every stand-in for an outside work-flow program shares.
//
// A stand-in is a dialogue program of the suite: it opens the dialogue (startuib), asks its
// questions in the order the real program asks them (the "zuno" programs the head "GUI_MODE",
// the file-name prefix and the project file, first or after questions of their own), closes the
// dialogue (enduib: in the recording modes of a job script the program records its answers there
// and stops), takes the closing "*" and then leaves the outputs the page relies on: result keys
// in the project file, image pairs and PLT files, all made with the processing library. A
// stand-in program is a table (StandinProgram) handed to runStandin:
//
//   int main(int argc, char** argv) {
//     standin::StandinProgram p;
//     p.progname = "zuno:halvorn";
//     p.title = "HALVORN (stand-in)";
//     p.questions = {{"MODE", "Mode [?]"},
//                    {"INPUT_FILE", "Input micrographs [?]"},
//                    {"IGNORE_OUTLIERS", "Ignore outlier micrographs [NO]"},
//                    {"METHOD", "Method [?]", standin::answered("IGNORE_OUTLIERS", "YES")},
//                    {"SIGMA_RANGE", "Minimum and maximum sigma [?]", standin::answered("IGNORE_OUTLIERS", "YES")}};
//     p.outputs = [](standin::Run& r) {
//       standin::InputPair in(r, r.answer("INPUT_FILE"));
//       r.pair(r.prefix() + "gain", in.lines(), in.pixels(), 1);
//       r.copyHeaderWords(in, r.prefix() + "gain", {74, 75, 76, 123});
//       r.key("0100_GAIN_REFERENCE", r.prefix() + "gain");
//     };
//     return standin::runStandin(p, argc, argv);
//   }
//
// The questions. Each entry of `questions` is asked in order, each only when its condition (the
// third member, a function of the answers taken so far) holds; entries without one are always
// asked. Conditions: answered(code, value) (the last answer of code is value),
// answeredOneOf(code, {values}), or any function of the Run (Run::answer, Run::asked,
// Run::answers). A program whose questions follow its answers in loops (a question per request
// word until "END", a count of blocks) gives `dialogue` instead, a step function that asks in
// order through Run::ask and returns when the last question is answered; `questions` is then
// not used. Either way every answer is one transcript line, a question asked twice two lines.
//
// The head. With `zuno_head` the head comes first, or after the first `head_after` entries of
// `questions` (entries passed over by their condition count too), as aldrevin asks
// "CORRELATION_PICK" and varnick up to three words before it. A step function with
// `head_after` above 0 asks the head itself, where it belongs, by Run::zunoHead(); with
// `head_after` 0 the kit asks it before the step function starts. A run that never asked its
// head fails. Its questions are "GUI_MODE" (any other answer ends the run with "**ERROR", but for
// the command page's question passes in GUI wrapper mode, which only record the questions),
// "FILE_PREFIX" and "PROJECT_FILE"; Run::prefix() and Run::projectFile() hold its answers.
// Answers are taken without the blanks at either end and compared exactly as typed.
//
// The end of the answers. The list a page types ends with "*" after the answer of the last
// question, and a stand-in holds the page to it when the answers come from the terminal
// (interactive runs without an answer file; not in batch mode, where a job script's
// here-document holds the answers alone):
//   - a "*" taken for a question (the list ends early) ends the run with
//     "**ERROR: The answers end before question CODE ..." and exit status 1, where the dialogue
//     itself would end the run with status 0;
//   - after the last question the kit reads the next line: "*" closes the dialogue, the end of
//     the input (a terminal closed, a pipe at its end) is taken as the end too, anything else (the
//     list runs on past its "*") ends the run with "**ERROR: The answers run on past the last
//     question ..." and exit 1, and no line within 10 seconds ends it with "**ERROR: No closing
//     "*" ..." and exit 1 (a page that leaves the "*" off does not hang its test). The closing "*"
//     is read after the directives ERROR, ERROR_GO_ON, WAIT and CHILD and before any output.
//   The kit's own stand-in without "QUESTIONS: n" takes "*" as the end of its questions.
//
// What a stand-in reads and writes (each failure ends the run with "**ERROR: ..." and exit 1):
// Header words are numbered 1 to 256 as the header's slots: word n of a location's record.
//   InputPair in(run, name)   an image pair opened read-only through the processing library:
//                             lines() (IXLP), pixels() (IYLP), images() (IFOL + 1), type()
//                             ("REAL", "INTG", ...), word(n, loc) (header word n of location loc,
//                             an INTG word as its whole number, a REAL word as its value; text
//                             words are refused), header(loc) (all 256 words), image(loc) (the
//                             densities of location loc, line after line, IYLP values a line;
//                             COMP: real and imaginary part of each value in turn)
//   run.copyHeaderWords(in, out, {words})   header words of the input written into every location
//                             of the output pair out that this run has written (by Run::pair or
//                             a closed OutputPair; location k takes the words of the input's
//                             location k, the last one beyond its end);
//                             words that lay out the pair (IMN, IFOL, IERROR, NBLOCKS, IXLP, IYLP,
//                             TYPE, IZLP to I6LP, IMAVERS, REALTYPE, the run-time slots 94 to 99)
//                             and text words are refused; a failure removes the output pair.
//                             With a source function, location k takes the words of the
//                             input's location source(k) (held to 1 to images()); with a pixel
//                             scale, the pixel size (word 123) is multiplied by it (an output
//                             binned by 2 has twice the input's pixel size)
//   standin::kMicroscopeWords the words every image made from images carries from its source:
//                             the defocus (25 to 27), the point group (60), voltage, spherical
//                             aberration and focal distance (101 to 103), pixel size (123) and
//                             objective aperture (124)
//   run.autoValues()          the program's defaults file <KORVEX_ROOT>/zuno/<name>.auto, read
//                             once by the front end's line rule (gui/shell/auto_line.h, the one
//                             source of both): the key is the text before the
//                             first ":" as written (not trimmed), a line without ":" is its own
//                             key, whole; the value is the text after the ":" up to the first "!"
//                             (to the line's end when there is none or it stands before the ":"),
//                             for a line without ":" the line up to its first "!", with white
//                             space removed at both ends; a carriage return before the line feed
//                             ends the line, an empty key is no entry; a later line of a key
//                             replaces the earlier. AutoValues::text(key, fallback), real(key, fallback)
//                             (strtod of the value: 0 when it does not begin with a number) and
//                             integer(key, fallback) (strtol, base 10); the fallback only when
//                             the key is absent. A missing or unreadable file ends the run.
//
// Tests of a stand-in live in tests/standins/<program>/: its *.cpp form one GoogleTest program
// with the stand-in's sources but its main file, the kit and the front end's runner core
// (tests/standins/runner_typing.h types a list of answers exactly as the front end does and
// tests/standins/standin_log.h reads the transcript back), drivers/*.cpp are test-only programs,
// and test_*.py run under pytest with tests/standins/standin_run.py and tests/pylib at hand.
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
// Parallel runs. A program that gives `parallel` (the number of processes its answers ask for)
// and is asked for more than none, from the terminal or a job script, does not work itself: it
// writes its answers to the answer file "<prefix><name>_parallel.zuno" (each code once, with its
// last answer, in the order first asked), logs "@PARALLEL: n" and starts its parallel form
// "<name>.e_mpi" with "ZUNO_INP" and that file through the site's MPI launcher (the library's
// zuno_run_program_mpi, "mpi:" and the driver's MPI family); without a usable launcher the library
// runs "<name>.e" serially on the same file. It waits for the end, removes the answer file and ends
// with status 0, or with "**ERROR" and exit 1 when the started run failed. A started rank
// (OMPI_COMM_WORLD_RANK or PMI_RANK set) takes its answers from the file and logs "@RANK: r" after
// the dialogue: rank 0 writes the outputs, every other rank ends there with status 0. Ranks log
// under the program's own name (".e_mpi" is dropped like ".e"), so one transcript holds them all.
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
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imagefile/idat_lib.h"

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

// The name a stand-in runs under: the last component of argv0 less a final ".e" or ".e_mpi".
std::string programName(const std::string& argv0);

class Run;

// Whether a question is asked, from the answers taken so far.
using Condition = std::function<bool(const Run&)>;

// The last answer of `code` is `value` (exactly as typed).
Condition answered(const std::string& code, const std::string& value);
// The last answer of `code` is one of `values`.
Condition answeredOneOf(const std::string& code, std::vector<std::string> values);

// One free-text question: its code, its text (the default in brackets, "[?]" for none) and the
// condition under which it is asked (always when empty).
struct Question {
  Question(std::string code_in, std::string text_in, Condition when_in = {})
      : code(std::move(code_in)), text(std::move(text_in)), when(std::move(when_in)) {}
  std::string code;
  std::string text;
  Condition when;
};

// A stand-in program. `questions` (or the step function `dialogue`) with the head (when
// `zuno_head`) make the dialogue; `outputs` is called once per round after the dialogue, with
// the answers at hand (Run::answer), and writes through Run::key, Run::pair and Run::plt.
struct StandinProgram {
  std::string progname;   // the dialogue's program identification, "zuno:halvorn"
  std::string title;      // the welcome title
  bool zuno_head = true;
  std::size_t head_after = 0;  // the head follows this many entries of `questions`
  std::vector<Question> questions;
  std::function<void(Run&)> dialogue;  // in place of `questions`: asks in order through Run::ask
  std::function<void(Run&)> outputs;
  // The number of processes the answers ask for; 0 (or no function): the program works serially.
  std::function<std::int64_t(Run&)> parallel;
  std::int64_t rounds = 1;
  // The kit's own stand-in: in place of `questions` the numbered questions QUESTION_1, ...,
  // as many as "QUESTIONS: n" asks for, or until the answer "*" ends the run.
  bool numbered = false;
};

// The defaults of a program from its ".auto" file (the line rule above).
class AutoValues {
 public:
  // The entries of the text of a defaults file.
  static AutoValues parse(const std::string& text);
  bool has(const std::string& key) const { return entries_.count(key) != 0; }
  std::string text(const std::string& key, const std::string& fallback = {}) const;
  double real(const std::string& key, double fallback) const;
  std::int64_t integer(const std::string& key, std::int64_t fallback) const;
  const std::map<std::string, std::string>& entries() const { return entries_; }

 private:
  std::map<std::string, std::string> entries_;
};

// Reads the defaults file `path`; false with the reason when it is missing or cannot be read.
bool readAutoFile(const std::string& path, AutoValues& values, std::string& error);

class InputPair;

class Run {
 public:
  // The answer of question `code` (the last one taken), empty when it was not asked.
  std::string answer(const std::string& code) const;
  // Whether question `code` has been answered.
  bool asked(const std::string& code) const;
  // Every answer taken, in order, as {code, answer}.
  const std::vector<std::pair<std::string, std::string>>& answers() const { return answers_; }
  // The head's answers ("zuno" programs), empty otherwise.
  const std::string& prefix() const { return prefix_; }
  const std::string& projectFile() const { return project_; }
  const std::string& name() const { return name_; }
  std::int64_t round() const { return round_; }

  // For step functions: asks the free-text question `code` with `text` and returns the answer.
  std::string ask(const std::string& code, const std::string& text);
  // For step functions with `head_after` above 0: asks the head here.
  void zunoHead();

  // Result key "code: value" in the project file (gui_project_file_write); a failure ends the
  // run with "**ERROR: ..." (exit 1).
  void key(const std::string& code, const std::string& value);
  // An image pair name.hed/name.img of n sections nx x ny REAL: noise and Gaussian blobs drawn
  // from a seed made of the name, so a pair of one name always holds the same numbers. A failure
  // removes what was written and ends the run (exit 1).
  void pair(const std::string& name, std::int64_t nx, std::int64_t ny, std::int64_t n);
  // A PLT curve file name.plt of the points (x[i], y[i]). A failure ends the run (exit 1).
  void plt(const std::string& name, const std::vector<double>& x, const std::vector<double>& y);
  // Header words (slot numbers 1 to 256) of `from` into the pair `to` that this run has written
  // (see above).
  void copyHeaderWords(InputPair& from, const std::string& to, const std::vector<std::int64_t>& words);
  // The same with location k of `to` taking the words of location source(k) of `from` (the
  // identity when empty) and the pixel size multiplied by pixelScale.
  void copyHeaderWords(InputPair& from, const std::string& to, const std::vector<std::int64_t>& words,
                       const std::function<std::int64_t(std::int64_t)>& source, double pixelScale = 1.0);
  // The program's ".auto" defaults, read at the first call.
  const AutoValues& autoValues();

  // Appends one line to the transcript.
  void log(const std::string& line) const;
  // "**ERROR: text" on the terminal (a text of several lines: the later ones indented to the text
  // after the prefix), then the end through errline (exit 1).
  [[noreturn]] void fail(const std::string& text) const;

 private:
  friend int runStandin(const StandinProgram&, int, char**);
  friend class OutputPair;
  void closingStar();
  void written(const std::string& name);

  std::string name_, log_path_, prefix_, project_, source_;
  std::vector<std::pair<std::string, std::string>> answers_;
  std::vector<std::string> written_;  // the pairs this run has written
  Control control_;
  std::optional<AutoValues> auto_;
  std::int64_t round_ = 0;
  bool reasked_ = false, first_ = true, head_done_ = false;
};

// An image pair of the run's input, open read-only until the object goes. A pair that is missing
// or cannot be read, a location outside 1 to images() and a text word end the run (exit 1).
class InputPair {
 public:
  InputPair(const Run& run, const std::string& name);
  ~InputPair();
  InputPair(const InputPair&) = delete;
  InputPair& operator=(const InputPair&) = delete;

  const std::string& name() const { return name_; }
  std::int64_t lines() const { return first_.idat(13); }
  std::int64_t pixels() const { return first_.idat(14); }
  std::int64_t images() const { return first_.idat(2) + 1; }
  const std::string& type() const { return type_; }
  // The 256 header words of location loc.
  kx::Idat header(std::int64_t loc);
  // Header word n of location loc: an INTG word as its whole number, a REAL word as its value.
  double word(std::int64_t n, std::int64_t loc = 1);
  // The densities of location loc.
  std::vector<double> image(std::int64_t loc);

 private:
  friend class Run;
  void checkLocation(std::int64_t loc) const;
  // The header of location loc; false when it cannot be read.
  bool readHeader(std::int64_t loc, kx::Idat& h);

  const Run& run_;
  std::string name_, type_;
  kx::Idat first_;
  std::int64_t num_ = 0;
};

// The microscope values of an image: defocus (two values and the astigmatism angle), voltage,
// spherical aberration, focal distance, pixel size and objective aperture; with them the point
// group of the particles (PGROUP), which the project page stores beside them and the 3D pages
// need in the class averages and volumes made from the micrographs.
constexpr std::int64_t kWordPgroup = 60, kWordPixsize = 123;
inline const std::vector<std::int64_t> kMicroscopeWords = {25, 26, 27, kWordPgroup, 101, 102, 103, kWordPixsize, 124};

// The header words of an image's statistics.
constexpr std::int64_t kWordAverage = 18, kWordSigma = 19, kWordMax = 22, kWordMin = 23;

struct Stats {
  double min = 0, max = 0, average = 0, sigma = 0;
};

// Minimum, maximum, average and population sigma of the finite values (all 0 when none is).
Stats statsOf(const std::vector<double>& values);

// A REAL output pair written one image after the other, each with its statistics in its header
// words; a failure removes the pair and ends the run with "**ERROR: ..." (exit 1). Closing logs it
// as "@PAIR: name"; the closed pair then counts as written by the run (Run::copyHeaderWords).
class OutputPair {
 public:
  OutputPair(Run& run, std::string name, std::int64_t lines, std::int64_t pixels);
  // A pair of `volumes` volumes of `sections` sections each (IZLP and I4LP in every header);
  // closing it with another number of images written fails the run.
  OutputPair(Run& run, std::string name, std::int64_t lines, std::int64_t pixels, std::int64_t sections,
             std::int64_t volumes);
  ~OutputPair();
  OutputPair(const OutputPair&) = delete;
  OutputPair& operator=(const OutputPair&) = delete;

  // The next image: lines x pixels densities.
  void write(const std::vector<double>& data);
  // Header word n (a whole-number word that does not lay out the pair, as copyHeaderWords takes
  // them) set to `value` in every image written from now on; another word ends the run.
  void setWord(std::int64_t n, std::int64_t value);
  // The same for a REAL word (a class's member count, a quality).
  void setRealWord(std::int64_t n, double value);
  void close();

 private:
  [[noreturn]] void failed(const char* what);

  Run& run_;
  std::string name_;
  std::int64_t count_;
  std::int64_t images_ = 0;   // the images a volume pair must hold (0: any number)
  kx::Idat idat_;
  std::int64_t num_ = 0, loc_ = 0;
};

// ---- Numbers in answers ----

// The whole text as one finite number (blanks after it allowed); false otherwise.
bool answerNumber(const std::string& text, double& value);
// The answer of `code` as a number, "a,b" as two numbers; anything else ends the run with
// "**ERROR: The answer to CODE is not ..." (exit 1).
double realAnswer(Run& run, const std::string& code);
std::pair<double, double> pairAnswer(Run& run, const std::string& code);

// The rank of this process in a parallel run (OMPI_COMM_WORLD_RANK, else PMI_RANK), -1 when the
// program was not started as a rank or the value is not a whole number of 0 or more.
int parallelRank();

// Runs a stand-in program through the whole cycle described above; the return value is the
// exit status (the caller's main returns it).
int runStandin(const StandinProgram& program, int argc, char** argv);

}  // namespace standin
