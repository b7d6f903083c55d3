// Message boxes, refused answers and question records; the stored defaults of a
// program ("_" + program name + ".dff"); the clean end of a run (korvex_return, kxret).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace kx {

// ---- Message boxes and question records -------------------------------------------------

// Prints line i of an n-line message box of the given kind: the line in column 1 on a
// terminal; in GUI wrapper mode a free-form record (tag + n for i = 1, then the line).
// i and n below 1 become 1; kind is left-justified in place.
void uib_write_itout(const std::string& line, std::int64_t& i, std::int64_t& n, std::string& kind);
// The same for callers that pass plain values (literals); i, n and kind are not handed back.
void uib_write_itout(std::string_view line, std::int64_t i, std::int64_t n, std::string_view kind);
// One empty line on the terminal output; the argument has no effect.
void uib_write_bline(const std::int64_t& dummy = 0);

// A refused answer of question `code`: stores "_no_default_" for it and then, by the run's
// mode, prints "REDO:" and ends (first pass / GUI wrapper, exit 0), ends with exit 1 (batch),
// sets redo true (interactive; the caller asks again) or ends through errline.
void uib_error(bool& redo, const std::string& code);
// An option answer naming no known option: stores default_text for the code and goes on by
// mode like uib_error, after the box "**ERROR: Option specified incorrectly".
void uib_option_error(std::string& answer, const std::string& code, const std::string& default_text,
                      bool& redo);
// Forces batch mode (interactive and accumulate false, batch true); ierr is always 0.
void set_uib4_common(std::int64_t& ierr);

// The record tag of a message-box kind ("COMMENT:", "ERROR:", "FATAL:", "INFO:", "MODE:",
// "WARNING:"), chosen by its first letter after leading blanks; empty for any other kind.
std::string uib_record_tag(std::string_view kind);

// ---- Stored defaults ----------------------------------------------------------------------

// Loads the stored defaults of the program with the given source name ("fx2fx:fx2fx").
void df_load(const std::string& progname);
// Writes the table to the defaults file through a temporary file renamed over it: entries this
// run changed replace the file's line of their code, new codes are added at the end, every other
// line stays as it is; a failure leaves the old file and is reported. The argument has no effect.
void df_dump(const std::int64_t& dummy = 0);
// The stored value of a code: the value, blank for none, "_no_default_" without a table.
void df_get(const std::string& code, std::string& value);
// Replaces the value of a code, or adds the entry (dropped when the table is full).
void df_set(const std::string& code, const std::string& value);
// The stored value split at commas into three text parts and the rest after the third comma.
void df_get_cut(const std::string& code, std::string& rest, std::string& part1, std::string& part2,
                std::string& part3, std::int64_t& ierr);
// The stored value split into up to three numbers (reals when data_type begins with "R",
// else integers as doubles), their texts and the rebuilt whole.
void df_get_ir(const std::string& code, const std::string& data_type, double& value1, double& value2,
               double& value3, std::string& all, std::string& text1, std::string& text2,
               std::string& text3, std::int64_t& ierr);
// df_get_ir with the data type "REAL".
void df_get_r(const std::string& code, double& value1, double& value2, double& value3, std::string& all,
              std::string& text1, std::string& text2, std::string& text3, std::int64_t& ierr);
// df_get_ir with the data type "INTEGER"; each value the nearest integer.
void df_get_i(const std::string& code, std::int64_t& value1, std::int64_t& value2, std::int64_t& value3,
              std::string& all, std::string& text1, std::string& text2, std::string& text3,
              std::int64_t& ierr);
// Appends " [" + default + "]" to a question text, replacing an earlier bracketed default.
void df_text(std::string& text, const std::string& def);

// ---- Rewriting a file --------------------------------------------------------------------

enum class replace_status { ok, open_failed, write_failed, close_failed };

// Writes the new content of `path` with `writer` into a new temporary file next to it (made
// exclusively, "." + its name + ".XXXXXX") and renames that over `path` (a link there is
// replaced, never written through). The old file stays as it was whenever anything fails; the
// temporary file is removed then, and also when the program is ended by a hang-up, an interrupt
// or a termination meanwhile. The new file keeps the permissions of the old one.
replace_status write_replacing_file(const std::string& path, const std::function<bool(std::FILE*)>& writer);

// ---- End of the run -------------------------------------------------------------------------

// Records "CMD: " + command in "_korvex.dff", prints the suggestion or the farewell, and ends
// the process with exit code 0. Never returns.
[[noreturn]] void korvex_return(const std::string& command);
// korvex_return without a suggestion. Never returns.
[[noreturn]] void kxret();

}  // namespace kx
