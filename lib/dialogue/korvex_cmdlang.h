// The building blocks of the command shell's procedure language, the command menu and command
// help, and the batch-queue lines of parallel job scripts.
//
// Command procedures run on up to 11 nested levels; each level has its own call parameters and
// its own variables. Within a line:
//   "1$" ... "99$"  a call parameter of the level (one digit 1-9, or two digits the first 1-9);
//   "I$" ... "N$"   one of the six integer variables of the level (I = 1 ... N = 6);
//   "U$" ... "Z$"   one of the six real variables of the level (U = 1 ... Z = 6).
// A "$" in column 1 is never a reference. The interpreter that drives these routines (procedure
// nesting, when loops advance and end) belongs to the command shell.
//
// The menu and the help walk the index of the command dictionary (lib/dialogue/korvexlb.h):
// first the local dictionary when one is open, under its own heading, then the installed one.
//
// The batch-queue routines add PBS directives to a job script whose launch line names the node
// file "$PBS_NODEFILE", or take the node file out of it, and write the LAM boot and halt lines.
// Variables of the batch queue stay for the shell to expand when the job runs; they are written
// double-quoted and never expanded here. Values typed by the user are written as shell words.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kx {

// Procedure levels, loop slots per level, variables of each kind per level.
inline constexpr std::int64_t kCmdLevels = 11;
inline constexpr std::int64_t kCmdLoopSlots = 4;
inline constexpr std::int64_t kCmdVariables = 6;
// Length of the command lines handled by substit and subst2, and of a parameter value.
inline constexpr std::size_t kCmdLineLength = 80;
inline constexpr std::size_t kCmdParameterLength = 50;
// The shell's own prompt begins with this text.
inline constexpr const char* kCmdShellPrompt = "KORVEX-COMMAND";

// The variables of every level: ivar[level - 1][k - 1] is the k-th integer variable (I..N),
// rvar[level - 1][k - 1] the k-th real variable (U..Z). A variable nothing has set holds 0.
struct Variab {
  std::array<std::array<std::int64_t, kCmdVariables>, kCmdLevels> ivar{};
  std::array<std::array<double, kCmdVariables>, kCmdLevels> rvar{};
};
extern Variab variab;

// A table of 4 x 11 integers indexed (loop slot i, level j): t[i - 1][j - 1].
using CmdLoopTable = std::array<std::array<std::int64_t, kCmdLevels>, kCmdLoopSlots>;

// The loop table: loop[i - 1][j - 1] is the number (1 to 6) of the integer variable that loop
// slot i of level j runs, 0 while the slot has not been decoded.
struct Control {
  CmdLoopTable loop{};
};
extern Control control;

// The call parameters: table[level - 1][p - 1] is parameter p of that level (a text of up to 50
// characters; its trailing blanks are not used). A parameter beyond a level's list is empty.
using CmdParameterTable = std::array<std::vector<std::string>, kCmdLevels>;

// ---- Parameters, variables, loops and assignments ------------------------------------------------

// Replaces the parameter references ("1$" to "99$", at most 4 in a line) of `line` (80
// characters, keeps its size) by the trimmed parameters of `level`; an empty parameter
// contributes nothing and the result is cut to the line's length. A fifth reference, a
// reference "0$" or a level outside 1..11 is reported on unit 6 and leaves `line` unchanged.
void substit(std::string& line, const CmdParameterTable& params, const std::int64_t& level);

// Replaces the variable references of `line` (keeps its size) by the values of the variables of
// `level`: an integer in full, a real with 5 decimals less its trailing zeros ("2.5", "3.0",
// "0.0"). A "$" after any other character stays as it is. A level outside 1..11 is reported and
// leaves `line` unchanged.
void subst2(std::string& line, const std::int64_t& level);

// Decodes the DO-loop line `line` ("DO I$=start,end[,step][)]", each bound an integer or an
// integer-variable reference of level j) for loop slot i (1-4) of level j (1-11): the loop table
// entry, start/end/step(i, j) (a missing step is 1) and the loop variable := start. A syntax error
// prints " Syntax ERROR in DO-LOOP Line:" and the line, and changes nothing.
void dodeco(const std::string& line, const std::int64_t& i, const std::int64_t& j, CmdLoopTable& start,
            CmdLoopTable& end, CmdLoopTable& step);

// Sets the integer variable that loop slot i of level j runs to values[i - 1][j - 1]. A slot or
// level out of range, or a slot that has not been decoded, is reported and changes nothing.
void putvar(const std::int64_t& i, const std::int64_t& j, const CmdLoopTable& values);

// Evaluates the assignment `line` "(V$=a op b)" or "(V$=a)" of `level`: operands are reals or
// variable references, op one of * / + - (the first that stands after the first character of the
// right side, in that order of search; the sign of a number's exponent, as in 1.5E-6, is no
// operator); a real target takes the result, an integer target the
// result rounded to the nearest (halves away from zero). Every error (unmatched parenthesis, no
// "=", no variable on the left, a parenthesis on the right, an operand that is no number, a
// division by zero, a result an integer variable cannot hold) prints its message and the line
// and ends through errline("KORVEX/INTPRT"); where errline returns (inside the command shell)
// nothing is assigned.
void intprt(const std::string& line, const std::int64_t& level);

// Reads one command line from the terminal after `prompt` (the line editor with command
// completion where available). An empty line takes the default in square brackets of the prompt,
// or leaves `answer` blank without one. "?" or a beginning of "HELP" (any case, not after "$")
// prints the help block `code` of `source` and asks again. A batch run echoes the line after one
// blank. `answer` (keeps its size) receives the line as typed; end of input or a read error gives
// "*".
void inch(const std::string& prompt, std::string& answer, const std::string& source,
          const std::string& code);

// ---- Command menu and command help ---------------------------------------------------------------

// Lists the entries ("&NAME") of the dictionaries that match `pattern` (an abbreviation in the
// sense of matchcom; left-justified and upper-cased in place): the local dictionary (unit
// `lun2com`, 0 for none) under " Local Commands in Directory <directory> :", then the installed
// one (unit `luncom`). After every 500 lines in a row it pauses with "To continue give RETURN, to
// stop give * : "; an answer beginning with a non-blank (or the end of input) ends the menu.
// `record` and `line` are work texts (their sizes kept).
void menuprint(const std::int64_t& luncom, const std::int64_t& lun2com, std::string& record,
               std::string& line, std::string& pattern, const std::string& directory);

// Prints, for each command of the dictionaries that matches `pattern`, a heading with the
// command file that defines it (the last word of its ENTRY record; "util:gen_util.icm" for a
// command without definition), an underline of the name's length and the help block
// "<NAME>-HELP" of that file. Same arguments as menuprint.
void helpcomm(const std::int64_t& luncom, const std::int64_t& lun2com, std::string& record,
              std::string& line, std::string& pattern, const std::string& directory);

// ---- Batch-queue support --------------------------------------------------------------------------

// Prepares the job script open for sequential reading and writing on unit `script`. A script
// without a line holding "PBS_NODEFILE" is left untouched and found := 0 (found is otherwise left
// as it was). Otherwise the yes/no question "Add PBS header lines to the batch script [YES]"
// (PBSY) decides:
//   yes: after the script's first line go the lines
//          #PBS -l nodes=<n>:ppn=<p>          (NODES, PPN; settings ALL::PBS:NODES, ALL::PBS:PPN)
//          #PBS -l walltime=<h>:<m>:<s>       (PBSW [1,0,0]; minutes and seconds 0..59)
//          #PBS -l cput=<h>:<m>:<s>           (PBSC [1,0,0])
//          #PBS -j oe
//          #PBS -o <name>.log                 (PBSL [default]; none for "default" or a blank name)
//          cd "$PBS_O_WORKDIR"
//          echo "Job started from node: `hostname`"
//   no:  the node-file reference of every such line becomes "hosts.mpi" when that file exists in
//        the working directory; otherwise the host-file option is removed with it.
// `answer` receives the log-file answer; `line` is a work text (its size kept). The script is
// rewritten through a scratch work file opened with `workfile`, `read_only` and `shared` (status
// := "SCRATCH"); it stays open, positioned after its last line. When the work file cannot be
// opened the script is left as it was.
void pbs_support(std::int64_t& found, std::string& answer, std::string& line, const std::int64_t& script,
                 std::string& workfile, std::string& status, const bool& read_only, const bool& shared);

// line "boot" (first four characters): writes "<mpi:lamboot> -v -s -b" and the node file
// ("$PBS_NODEFILE" with `pbs`, else "hosts.mpi" when it exists) to the job script on `unit`;
// "halt": "<mpi:lamhalt> -v". Nothing when the program does not exist, or for any other line.
// `line` (keeps its size) receives the written command.
void lam_support(std::string& line, const std::int64_t& unit, const bool& pbs);

}  // namespace kx
