// Numbered text units: the unit table, file open/close with uniform status handling,
// record input and output, and the few whole-file operations the library needs.
//
// Units are 1..100. Unit 5 is standard input and unit 6 standard output (C stdio
// stdin/stdout); both are always open and are never closed. Every other unit holds one
// file opened with open_file / open_text / open_direct. This table is separate from the
// raw-file units of the large-file layer.
//
// Sequential units behave like Fortran formatted sequential files: a write makes the
// written record the last one of the file (anything behind it is cut off), backspace
// steps back over one record (after a read the next read returns that line again, after
// a write the next write replaces it), and toeof positions so that the next write
// appends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kx {

// ---- record input and output ---------------------------------------------------------

// One record: the text, then a line end. A write to a unit that is not open is dropped.
void write_line(std::int64_t unit, std::string_view text);
// The same, with ios 0 on success and 1 when the unit is not open for writing or the write failed.
void write_line(std::int64_t unit, std::string_view text, std::int64_t& ios);
// One list-directed record: a blank, the text, a line end.
void write_free(std::int64_t unit, std::string_view text);
// An empty record (a line end only).
void write_empty(std::int64_t unit);
// Text without a line end (a prompt); the next write continues the same line.
void write_text(std::int64_t unit, std::string_view text);
// One record into `line`, which keeps its size (blank-padded, or cut when the record is
// longer). ios 0 ok, -1 end of file, 1 error (unit not open, not readable, read error).
// A trailing carriage return of the record is dropped.
void read_line(std::int64_t unit, std::string& line, std::int64_t& ios);
// One record of any length into `line`, which takes the record's length.
void read_line_full(std::int64_t unit, std::string& line, std::int64_t& ios);
// Flushes every open output unit and standard output.
void flush_all_units();

// ---- the unit table --------------------------------------------------------------------

// True when the unit is open (5 and 6 always are).
bool unit_is_open(std::int64_t unit);
// The name the unit was opened with (blank for scratch files and for 5 and 6, empty when not open).
std::string unit_name(std::int64_t unit);
// The stdio stream of an open unit (stdin/stdout for 5/6), nullptr when not open.
std::FILE* unit_stream(std::int64_t unit);
// Steps back over the last record: after a read the next read returns the same line
// again; after a write the next write replaces the last record; after end of file the
// unit stands at the end of the data. Before the first record it does nothing.
void backspace(std::int64_t unit);
// Back to the first record of the unit's file.
void rewind_unit(std::int64_t unit);
// Closes the unit (5 and 6 are only flushed); with `delete_file` the file is removed.
void close_unit(std::int64_t unit, bool delete_file = false);
// The same, with ierr 0 on success, 1 when pending output could not be written or the delete failed.
void close_unit(std::int64_t unit, bool delete_file, std::int64_t& ierr);

// ---- direct-access records -----------------------------------------------------------
// The record length of a direct-access unit is counted in bytes (one character = one byte).
// Record numbers start at 1.

// Record `recno` into `record`, which keeps its size (blank-padded or cut).
// ios 0 ok, -1 record beyond the end of the file, 1 error (not a direct unit, recno < 1, read error).
void read_record(std::int64_t unit, std::int64_t recno, std::string& record, std::int64_t& ios);
// Writes `record`, blank-padded or cut to the record length, as record `recno`.
// ios 0 ok, 1 error (not a direct unit, read-only, recno < 1, write error).
void write_record(std::int64_t unit, std::int64_t recno, std::string_view record, std::int64_t& ios);
// The record length of a direct-access unit in bytes, 0 for any other unit.
std::int64_t record_length(std::int64_t unit);

// ---- unit numbers and opening files --------------------------------------------------

// Terminal units: `in` = 5, `out` = 6.
void getiolun(std::int64_t& in, std::int64_t& out);
// First unit from `unit` upwards (outside 1..99 starting at 10) that is not open; fatal when none.
void lun_free(std::int64_t& unit);
// Opens `name` on the first free unit from `unit`; status O/N/S/R/U(blank), access D/S(blank),
// `recl` the direct-access record length in bytes, `flag` without effect; ierr 0 ok, 1 failed
// (message on unit 6).
void open_file(std::int64_t& unit, const std::string& name, const std::string& status,
               const std::string& access, const std::int64_t& recl, const std::int64_t& flag,
               const bool& read_only, std::int64_t& ierr);
// open_file with sequential access; `shared` has no effect.
void open_text(std::int64_t& unit, const std::string& name, const std::string& status,
               const bool& read_only, const bool& shared, std::int64_t& ierr);
// open_file with direct access (record length in bytes); `flag` has no effect.
void open_direct(std::int64_t& unit, const std::string& name, const std::string& status,
                 const std::int64_t& recl, const std::int64_t& flag, const bool& read_only,
                 std::int64_t& ierr);

// ---- whole files ---------------------------------------------------------------------

// Whether the files of kind `code` exist for `name` (logical names resolved): 1 .hed,
// 2 .hed+.img, 3 .hed+.img+.plt, 4 .plt, 5 .cls, 6 .hlp, 7 .for, 8 .f, 9 .txt, 11 .pdb,
// 10 and every other code the name as given.
void filexist(const std::string& name, bool& exists, const std::int64_t& code);
// Whether the two names (cut to 512 characters, left-justified, trailing blanks ignored) are equal.
void file_same(const std::string& name1, const std::string& name2, const bool& flag, bool& same);
// Deletes the file (open OLD, close DELETE); a file that cannot be opened gives ierr 0,
// a failing delete ierr 1.
void del_file(const std::string& name, std::int64_t& ierr);
// Removes the file; status 0 on success or when it did not exist, non-zero on failure.
// With `only_if_exists` nothing is tried unless the file exists.
void del_file_using_os(const std::string& name, const bool& only_if_exists, std::int64_t& status);
// Copies `from` to `to` (replacing `to`); ierr 0 ok, 1 failed (message on unit 6).
void copy_file(const std::string& from, const std::string& to, std::int64_t& ierr);
// Renames `old_name` to `new_name` (copy and delete across file systems); ierr 0 ok, 1 failed.
void rename_file(const std::string& old_name, const std::string& new_name, std::int64_t& ierr);
// Number of non-blank lines of the file; 0 and ierr 0 for a missing file, ierr 1 on failure.
void number_of_lines_in_file(const std::string& name, std::int64_t& count, std::int64_t& ierr);
// Positions a sequential unit so that the next write appends to the file.
void toeof(const std::int64_t& unit);
// Writes a record holding the form-feed character.
void newpage(const std::int64_t& unit);

}  // namespace kx
