// Answer files: looking up the answer of a question code in the run's answer file, and
// recording the answers a run uses into the answer output file.
//
// An answer file is a text file of lines "CODE: answer", where a "!" starts a comment. The
// answers end at the first line that is blank, begins with "!" or holds no ":"; nothing after
// it is read. The file being read is uib7.lun_zuno_in, the file being written (the answer
// file's name with the extension "tmp", renamed over the answer file by enduib) is
// uib7.lun_zuno_out; both are opened by startuib.
//
// Taking answers back: every zuno_get marks where the answer output file stands when a
// question with that code is asked. When the question's answer is refused after zuno_put has
// recorded it, zuno_take_back(code) cuts the file back to that mark, so the corrected answer
// takes the refused one's place (also the lines of questions asked in between, such as the
// option question of a number sequence, which belong to the refused answer).
//
// A failed write: zuno_put reports it with a warning box, removes the incomplete output
// file and stops recording (uib7.lun_zuno_out becomes 0); zuno_put_status then gives 1, so
// the end of the dialogue keeps the answer file as it was.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// Longest answer-file line that is read back whole (code, ": " and answer); zuno_put never
// writes a longer line.
inline constexpr std::size_t kZunoLineLength = 4096;

// The answer of `code` in the run's answer file, blank when there is none or no file is open.
// A code holding "," is looked up without its part from the last "," on. The first line whose
// text before its first ":" (trailing blanks ignored) equals the code wins; the answer is the
// text after that ":", left-justified, up to its first "!", trailing blanks dropped, cut to the
// size of `answer`. Also marks the answer output file's position for zuno_take_back.
void zuno_get(const std::string& code, std::string& answer);

// Appends the line code + ": " + answer (each left-justified and trimmed, never cut) to the
// answer output file; nothing when no output file is open or either text is blank. A line that
// cannot be written (or one longer than kZunoLineLength) is reported, the output file is
// removed and closed, uib7.lun_zuno_out becomes 0 and zuno_put_status gives 1.
void zuno_put(const std::string& code, const std::string& answer);

// Takes back from the answer output file every line written since the last zuno_get of
// `code` (the refused answer of that question, and what was asked after it), so that the next
// answer replaces them. Nothing when no output file is open or the code was not asked.
void zuno_take_back(const std::string& code);

// ierr 0 while every answer of the run reached the answer output file, 1 once one could not be
// written (the answer file must then be kept unchanged).
void zuno_put_status(std::int64_t& ierr);

// Completes and closes the answer output file (uib7.lun_zuno_out becomes 0). ierr 0 when it
// holds every answer of the run; 1 when a write failed, earlier in the run or now: a file that
// could not be completed is removed, and the answer file is to stay as it was. Without an open
// output file only the earlier failure is reported.
void zuno_close_output(std::int64_t& ierr);

// Forgets the marks and the failure of zuno_put_status (for a new dialogue in the same process).
void zuno_reset();

}  // namespace kx
