// Messages, the fatal-error exit, and the toolbox for fixed-length, blank-padded texts.
//
// A text is a std::string whose size() is its declared length L; the unused tail is blanks.
// Positions count from 1. A character is blank when its code is 32 or less. Read-only text
// arguments are std::string_view (any std::string converts); texts that a routine writes are
// std::string& and keep their size: results are blank-padded and cut at L.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kx {

// ---- Messages and the fatal exit --------------------------------------------------------------

// Closing line naming the failing routine `name`, then exit status 1. In GUI wrapper mode: stop
// text "GUI: ERRLINE" on standard error, nothing on standard output, status 0. Returns to the
// caller only inside the command shell (program path ending in "korvex" or "korvex.e").
void errline(std::string_view name);

// An empty line and the trimmed text from column 1 on unit 6; an all-blank text writes nothing.
void prt_errtxt(std::string_view text);

// ---- Trimming and shifting --------------------------------------------------------------------

// Position of the last non-blank character (code > 32), 0 for an all-blank text. No allocation.
std::int64_t len_ch(std::string_view text);

// len_ch of the first n characters; n <= 0 or n > L means the whole text.
std::int64_t lchar(std::string_view text, const std::int64_t& n);

// Shifts the text left over its leading blanks, pads with blanks; length = trimmed length.
void left_text(std::string& text, std::int64_t& length);

// left_text without the length.
void lefttext(std::string& text);

// Shifts the text right so that its last non-blank character stands in position L.
void righttext(std::string& text);

// Removes every space (code 32) inside the trimmed text, closing up; pads the end with blanks.
void noblanks(std::string& text);

// Copies `in` into `out` expanding TABs (a TAB landing in column c fills up to column c/8*8+8);
// stops when `out` is full; length = characters written.
void notabs(std::string_view in, std::string& out, std::int64_t& length);

// ---- Case (only the 26 ASCII letters change) ----------------------------------------------------

// The first min(n, L) characters to upper case; nothing for n <= 0.
void capital(std::string& text, const std::int64_t& n);

// Same as capital.
void uppercase(std::string& text, const std::int64_t& n);

// The first min(n, L) characters to lower case; nothing for n <= 0.
void lowercase(std::string& text, const std::int64_t& n);

// ---- Search and edit ----------------------------------------------------------------------------

// Start of the last occurrence of `sub` (its whole length, blanks included) in `text`; 0 when
// absent, when `sub` is longer than `text`, or when either is empty.
std::int64_t index_back(std::string_view text, std::string_view sub);

// Replaces every occurrence of the trimmed `old_text` by the trimmed `new_text`; the text keeps
// its length (what is pushed beyond L is lost). `work` is the caller's scratch text for the rest
// behind an occurrence (give it at least the length of `text`). Blank `old_text`: nothing.
void repl_string(std::string& text, std::string_view old_text, std::string_view new_text,
                 std::string& work);

// text = trimmed before + trimmed text + trimmed after, cut at L; blank before and after: no change.
void enclose_string_by_signs(std::string& text, std::string_view before, std::string_view after);

// name = the part of `path` behind the last directory separator, up to the trimmed end.
void remove_directory_name(std::string_view path, std::string& name);

// The same part as positions: first (1 without separator), last = trimmed length of path.
void remove_directory_name_index(std::string_view path, std::int64_t& first, std::int64_t& last);

// ---- Numbers to text ----------------------------------------------------------------------------

// Decimal digits of value, "-" when negative, left-justified; length = trimmed length.
// ierr = 1 (length not set, text blank) when the text is too short, else 0.
void integer_to_text(const std::int64_t& value, std::string& text, std::int64_t& length,
                     std::int64_t& ierr);

// Short readable form of a real (1.5, 2.0, 100.0, 0.0, 1.50E+015); needs L >= 21, else ierr = 1
// with the text blank and length unchanged.
void real_to_text(const double& value, std::string& text, std::int64_t& length, std::int64_t& ierr);

// As real_to_text, but magnitudes of 1e-7 or less (zero included) take the exponent form.
void real8_to_text(const double& value, std::string& text, std::int64_t& length,
                   std::int64_t& ierr);

// ---- File-name extensions -----------------------------------------------------------------------

// name_add_extension with replace on; on failure also "**ERROR: Cannot append/replace extension
// (DEFEXT)" and ierr = 1. name_in and name_out may be the same string.
void defext(std::string_view name_in, std::string& name_out, std::string_view ext,
            std::int64_t& ierr);

// name_add_extension with replace off; failure message names DEFEXT_NO_REPLACE.
void defext_no_replace(std::string_view name_in, std::string& name_out, std::string_view ext,
                       std::int64_t& ierr);

// Sets, replaces ("!DEL!": removes) the extension of a file name; dots of directory names do not
// count. ierr = 0 on success, 1 with a message on unit 6 otherwise.
void name_add_extension(std::string_view name_in, std::string& name_out, std::string_view ext,
                        const bool& replace, std::int64_t& ierr);

// ---- Packing ------------------------------------------------------------------------------------

// Packs n characters of text into ceil(n/4) words, four to a word, first character in the lowest
// byte, each word the sign-extension of its four bytes; blanks beyond the text's end. Writes at
// most words.size() words.
void charint(std::string_view text, std::span<std::int64_t> words, const std::int64_t& n);

// Inverse of charint: 4*ceil(n/4) characters from the words into the text (cut at its length).
void intchar(std::string& text, std::span<const std::int64_t> words, const std::int64_t& n);

// Packs 2n 16-bit values into n 16-bit words, each value clamped to 0..255 as one byte, the pair's
// first value in the first byte in memory. out may be the storage of in.
void ipack(const std::int64_t& n, std::span<std::int16_t> out, std::span<const std::int16_t> in);

// Synonym of ipack.
void pack(const std::int64_t& n, std::span<std::int16_t> out, std::span<const std::int16_t> in);

// Inverse of ipack: n words into 2n values 0..255, last word first, so out may be the storage of in.
void iunpk(const std::int64_t& n, std::span<const std::int16_t> in, std::span<std::int16_t> out);

// Synonym of iunpk.
void unpack(const std::int64_t& n, std::span<const std::int16_t> in, std::span<std::int16_t> out);

}  // namespace kx
