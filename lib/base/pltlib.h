// PLT curve files and the digit glyphs that burn numbers into images.
//
// A PLT file (extension ".plt") is a plain text file of numbers: up to five numbers a data line,
// separated by blanks or commas, with text lines (titles, axis texts) allowed between them. Lines
// are read up to 512 characters, TABs expanded. A data line with fewer than five numbers gets the
// defaults 0, 0, 1, 0, 0 for the missing ones.
//
// Written line layouts (byte-exact; other programs read them):
//   point line (plt_wcoos):   G13.6 vertical, 1 blank, G13.6 horizontal, 1 blank, I12 curve (40 chars)
//   value line (plt_xwcoos):  1 to 5 values in G15.8, separated by one blank
//   text lines (plt_wplot):   trimmed, from column 1
//
// Messages go to unit 6 in the library's layout (an empty line, then " **ERROR...").
// Readers never end the program: the end of the file is reported by setting the unit to 0
// (the file is then closed). Readers never write past the caller's arrays: the number of lines
// read is bounded by nmax and by the length of the arrays of the columns asked for. When an
// array is shorter than nmax the read stops at its length, and if more data lines follow, says
//   " **WARNING in <ROUTINE>: Arrays hold fewer than NMAX lines; reading stops at <n>".
// Writers return true on success; a failed write or close prints
//   " **ERROR: Cannot write PLT file (<ROUTINE>)" and "          File = <name>" and returns false.
// Point indices and array positions given by callers count from 1.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kx {

// ---- Opening and closing ------------------------------------------------------------------------

// Opens name.plt (extension set or replaced, logical names resolved) on the first free unit from
// `unit` (83 when below 1). mode "APPEND": at the end of an existing file, else a new file;
// "READONLY": an existing file, read-only; anything else is the open status ("OLD", "NEW",
// "UNKNOWN", ...). On failure unit = 0 and " **ERROR: Cannot open PLT file (PLT_OPEN)".
void plt_open(std::int64_t& unit, std::string_view name, std::string_view mode);

// Closes the unit. Returns false (with the write-failure message) when pending output could not
// be written.
bool plt_close(const std::int64_t& unit);

// True when name.plt exists; otherwise " **INFO: PLT file <name> does not (yet) exist" and false.
bool plt_exist(std::string_view name);

// ---- Reading ------------------------------------------------------------------------------------

// The next data line (blank and text lines skipped) into x1..x5 (defaults 0, 0, 1, 0, 0, also set
// when nothing is read); n = the count of values read (1..5). End of file, a read error or a line
// without a readable value: unit = 0 (file closed) and n unchanged.
void plt_xrcoos(std::int64_t& unit, double& x1, double& x2, double& x3, double& x4, double& x5,
                std::int64_t& n);

// The next non-blank line: a text line comes back in `text` (blank-padded, cut at its size) with
// n = 0 and the defaults in x1..x5; a data line as plt_xrcoos (text unchanged).
void plt_trcoos(std::int64_t& unit, double& x1, double& x2, double& x3, double& x4, double& x5,
                std::int64_t& n, std::string& text);

// Reads up to nmax data lines of name.plt into x1..x5 (element k-1 from line k; only the columns
// present on a line are stored, and only into arrays long enough). nvalues (in) = the values
// every line must hold (at most 5 checked); a shorter line gives " **ERROR in PLT_XGET: Too few
// values found" between empty lines and nread = 0. On return nvalues = count of the last line
// read. A file that cannot be opened gives nread = 0.
void plt_xget(std::string_view name, std::span<double> x1, std::span<double> x2,
              std::span<double> x3, std::span<double> x4, std::span<double> x5,
              const std::int64_t& nmax, std::int64_t& nread, std::int64_t& nvalues);

// One column (clamped to 1..5, also in the caller's variable) of up to nmax data lines. A line
// without it: " **ERROR in PLT_XGET_COLUMN: Column <c> not present in the PLT file" between empty
// lines, nread = 0 and ok = false. A file that cannot be opened: nread = 0, ok = false.
void plt_xget_column(std::string_view name, std::span<double> values, const std::int64_t& nmax,
                     std::int64_t& column, std::int64_t& nread, bool& ok);

// Number of non-blank lines of name.plt (text lines included); 0 when it cannot be opened or read.
void plt_num_of_lines(std::string_view name, std::int64_t& count);

// ---- Writing ------------------------------------------------------------------------------------

// One point line; a curve number below 1 becomes 1, also in the caller's variable.
bool plt_wcoos(const std::int64_t& unit, const double& vertical, const double& horizontal,
               std::int64_t& curve);

// n point lines of one curve (n <= 0 writes nothing; n beyond the arrays writes nothing and fails).
bool plt_curve_write(const std::int64_t& unit, std::int64_t& curve,
                     std::span<const double> vertical, std::span<const double> horizontal,
                     const std::int64_t& n);

// One value line of the first n values (n above 5 counts as 5; n <= 0 writes nothing). The first
// value above 100000000 in a run also prints the message that ends "Do NOT use this PLT file
// (PLT_XWCOOS)"; the line is still written.
bool plt_xwcoos(const std::int64_t& unit, const double& x1, const double& x2, const double& x3,
                const double& x4, const double& x5, const std::int64_t& n);

// Each non-blank text line, trimmed, then n point lines of curve `curve`.
bool plt_wplot(const std::int64_t& unit, std::string_view line1, std::string_view line2,
               std::string_view line3, std::span<const double> vertical,
               std::span<const double> horizontal, const std::int64_t& n, std::int64_t& curve);

// A whole plot (curve 1) into name.plt, status UNKNOWN, unit from 83, closed afterwards. An open
// failure prints only plt_open's message; a write failure " **ERROR: Cannot dump plot
// (PLT_DUMPPLOT)" (a file it created is removed). Returns true on success.
bool plt_dumpplot(std::string_view line1, std::string_view line2, std::string_view line3,
                  std::span<const double> vertical, std::span<const double> horizontal,
                  const std::int64_t& n, std::string_view name);

// n value lines of nvalues values (1..5, from the first nvalues arrays) into name.plt, replacing
// its contents (status UNKNOWN, unit from 81). A failed open: " **ERROR: Cannot open PLT file
// (PLT_XDUM_WORK)" and "          File = <name>". Arrays shorter than n: nothing is written,
// " **ERROR: Too few values for the PLT lines (PLT_XDUM_WORK)". A failed write removes a file it
// created. Returns true on success.
bool plt_xdump(std::string_view name, std::span<const double> x1, std::span<const double> x2,
               std::span<const double> x3, std::span<const double> x4,
               std::span<const double> x5, const std::int64_t& n, const std::int64_t& nvalues);

// The same, appended at the end of name.plt (created when missing).
bool plt_xdump_append(std::string_view name, std::span<const double> x1,
                      std::span<const double> x2, std::span<const double> x3,
                      std::span<const double> x4, std::span<const double> x5,
                      const std::int64_t& n, const std::int64_t& nvalues);

// Appends n lines, line k from the arrays' elements at position index[k-1] (counted from 1).
// An index outside the arrays: nothing is written, " **ERROR: Point index out of range
// (PLT_XDUM_WORK)".
bool plt_xdump_ipoint(std::string_view name, std::span<const double> x1,
                      std::span<const double> x2, std::span<const double> x3,
                      std::span<const double> x4, std::span<const double> x5,
                      const std::int64_t& n, const std::int64_t& nvalues,
                      std::span<const std::int64_t> index);

// ---- Digit glyphs -------------------------------------------------------------------------------
// A 5 x 7 pixel font of the digits 0..9. The glyph table holds 350 integers (1 = pixel of the
// digit): digit d, row r (1..7 from the top), column c (1..5 from the left) at
// cypher_index(d, r, c). Images are nx x ny doubles, pixel (x, y) at y + ny*(x-1) (from 1).

inline constexpr std::int64_t kCypherTableSize = 350;

// Position (from 0) of digit d, row r, column c in the glyph table.
constexpr std::int64_t cypher_index(std::int64_t d, std::int64_t r, std::int64_t c) {
    return d + 10 * (r - 1) + 70 * (c - 1);
}

// Fills the glyph table (a shorter table is filled as far as it goes).
void cypher_load(std::span<std::int64_t> glyphs);

// Draws one digit (0..9, others draw nothing) centred on pixel (x, y) by setting its pixels to 0:
// glyph column c goes to image column x + 3 - c, glyph row r to image row y + r - 4. Pixels that
// fall outside the nx x ny image (or beyond the image array) are not drawn; a glyph table of
// fewer than 350 entries draws nothing.
void generate_cypher(const std::int64_t& nx, const std::int64_t& ny, std::span<double> image,
                     const std::int64_t& x, const std::int64_t& y, const std::int64_t& digit,
                     std::span<const std::int64_t> glyphs);

// Draws the decimal digits of `number` at row y: the first digit at column x - 10, each further
// one 7 columns lower; the sign is not drawn.
void generate_cypher_number(const std::int64_t& nx, const std::int64_t& ny,
                            std::span<double> image, const std::int64_t& x,
                            const std::int64_t& y, const std::int64_t& number,
                            std::span<const std::int64_t> glyphs);

}  // namespace kx
