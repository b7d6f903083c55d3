// Help texts: the block of a question code printed from the program's source file or from
// its help file (the source's name with the extension ".hlp").
//
// A block opens with a header line "C-CODE" (column 1 "C" or "c", column 2 "-" or "_", then
// the code; the rest of the line is a title), goes on over the following lines that begin
// with "C" and closes with a line whose columns 3 to 5 read "END" (such as "C-END"), or before
// the first line that does not begin with "C". A header written with a small "c" gives no help.
#pragma once

#include <string>

namespace kx {

// Prints the help block of `code` (its part before the first ",") from `source_file` (logical
// names allowed; when that file does not exist, the same name with the extension ".hlp") on the
// terminal output, pausing after every 500 lines outside GUI wrapper mode. Every failure is a
// message box of kind "ERROR"; the routine never ends the program.
void help_in_source_code(const std::string& source_file, const std::string& code);

// The help file of a source file (logical names already resolved): the name with its extension
// (the part from the last "." of its last path component) replaced by ".hlp", or ".hlp"
// appended when it has none; `help_file` keeps its size (blank-padded, cut). For the help file
// named in question records.
void help_file_name(const std::string& source_file, std::string& help_file);

}  // namespace kx
