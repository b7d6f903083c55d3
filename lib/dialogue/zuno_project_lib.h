// The programs' access to the front end's project file: reading one key, adding or replacing
// one key line, removing keys, and the few constants of the file's layout.
//
// The project file is a text file of lines "KEY: value" in the working directory; the front end
// creates it and owns its layout, so these routines keep every line they do not change byte for
// byte (comments, page-state entries "PAGE_...", empty lines, lines of any length). The rules are
// the front end's own:
//   - the key of a line is its text before the first ":" (the whole line when it has none),
//     compared byte for byte, never trimmed;
//   - the value is the text after that ":" up to the first "!" behind it (a "!" starts a
//     comment; when the line's first "!" stands before its first ":" the value runs to the end);
//   - a numbered line begins with a decimal digit; its first four characters are its label
//     number ("0020_MICROGRAPH_IMPORT"). New result entries go in ascending label-number order,
//     ahead of the page-state entries; "9000_DELETE" lines accumulate, newest first.
// A change is one read-modify-write under the advisory lock that every writer of the file takes
// (the front end, the job scripts and the programs): flock on the file's directory itself. It
// rewrites the whole file into a temporary file in the same directory, with the old file's mode,
// and renames it over the original, so no writer loses another's new lines and a failed write
// leaves the old file as it was ("**ERROR: Cannot lock project file" when the lock cannot be had).
//
// Messages go to the terminal (unit 6) in the library's layout; no routine ends the program.
// Every status is 0 for success and 1 for failure; the warnings about a missing key or value
// in a write leave it 0.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

// Length of the label number at the start of a numbered key.
inline constexpr std::int64_t kProjectLabelNumberLength = 4;
// The file mark, the first line of every project file (spelled so).
inline constexpr const char* kProjectFirstLabel = "0000_SINGLE_PARTICLES_ANALYIS";
// The key of the deletion requests, which never replace each other.
inline constexpr const char* kProjectDeleteKey = "9000_DELETE";

// The value of the first line whose key equals the trimmed `code`: the text after the colon
// (the blank the writer puts there kept in front, callers left-justify), without a "!" comment,
// trailing white space removed, blank-padded to the size of `value`. A blank code: warning,
// `value` unchanged, ierr 0. A missing file, a key that is not found or a value longer than
// `value`: message, `value` blank, ierr 1. The file is only read.
void gui_project_file_read(const std::string& file, const std::string& code, std::string& value,
                           std::int64_t& ierr);

// Adds or replaces the line "code: value" (both trimmed, never cut). An existing line of the key
// is replaced where it stands (later duplicates removed); a new key goes in front of the first
// numbered line with a larger label number, or at the end of the first run of numbered lines, or
// at the top of a file without numbered lines; a key that does not begin with a label number is
// appended. "9000_DELETE" lines are never replaced: the new one goes in front of the first.
// A blank code or value: warning, file untouched, ierr 0. A code holding ":" or a line end, or a
// value holding a line end, is refused (ierr 1). A missing file is created with the one line.
void gui_project_file_write(const std::string& file, const std::string& code, const std::string& value,
                            std::int64_t& ierr);

// Removes every line whose key equals the trimmed `code`; empty lines, lines beginning "!" and
// lines without ":" are always kept. A missing file is created empty. Blank code: warning, ierr 0.
void gui_project_file_delete_line(const std::string& file, const std::string& code, std::int64_t& ierr);

// Removes every numbered line whose first four characters are greater, in byte order, than the
// first four of `code` (with four-digit labels: every later result entry and the "9000_DELETE"
// lines); all other lines are kept. A missing file is created empty. Blank code: warning, ierr 0.
void gui_project_file_delete_lines_after(const std::string& file, const std::string& code,
                                         std::int64_t& ierr);

// Number of lines of a text file (a last line without a line end counts); a missing file is
// created empty and has 0 lines.
void gui_n_line_in_file(const std::string& file, std::int64_t& n, std::int64_t& ierr);

// The file mark "0000_SINGLE_PARTICLES_ANALYIS", blank-padded to the size of `label`, and its
// length 29.
void gui_define_first_project_file_label(std::string& label, std::int64_t& length);

// The length of the label numbers of numbered keys: 4.
void gui_define_length_of_project_file_label_numbers(std::int64_t& n);

}  // namespace kx
