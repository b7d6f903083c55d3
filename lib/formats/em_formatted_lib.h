// Formatted text images: densities as lines of text, laid out by a format string.
//
// A format string is either the free form (any string beginning "FR", such as "FREE": one value
// a line) or a fixed layout such as "30I4", "10F8.4" or "E12.5": a repeat count (the values of
// one line) and an edit descriptor. A string holding the letter I anywhere is an integer layout;
// otherwise it must hold F, E or G (a real layout). The whole string in parentheses is the line
// layout, read and written by the usual rules of Fortran edit descriptors: Iw, Fw.d, Ew.d[Ee],
// ESw.d[Ee], Dw.d, Gw.d[Ee], nX, "/", ":" and parenthesised groups, each with a repeat count;
// blanks in a numeric input field count as nothing, a comma ends an input field early, a line
// shorter than its layout reads as if padded with blanks. Without a repeat count (F8.3) a line
// holds one value.
//
// Such files have no header; the sizes come from the conversion dialogue. The routines move one
// image or volume (count values, in file order) between an open text unit and a density array.
// Failures print an empty line and the message lines, set the unit to 0 and the status to 1.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// Opens the import text file `file` for reading only (it must exist; it is never created or
// changed), on the first free text unit from 15 upward; ierr 0, or 1 after the open's message.
void open_format_import(std::int64_t& unit, const std::string& file, std::int64_t& ierr);

// Reads `count` values (at most the array's size) into dens from the text unit, in the layout
// of `form`; the array is cleared first.
void read_format_data(std::int64_t& unit, const std::string& form, std::span<double> dens,
                      const std::int64_t& count, std::int64_t& ierr);

// Writes the first `count` values of dens as text lines in the layout of `form`: free form one
// value a line; a fixed layout lines of repeat-count values, the last line holding the rest; an
// integer layout writes the values taken to the nearest integer (halves away from zero, held at
// the 64-bit range, NaN 0). For an export name beginning "PGM" the lines of an integer layout are
// written without leading and trailing blanks (at most 256 characters a line).
void write_format_data(std::int64_t& unit, const std::string& export_name, std::span<const double> dens,
                       const std::int64_t& count, const std::string& form, std::int64_t& ierr);

// ---- Inner workings, open to the tests ---------------------------------------------------------
namespace formatted_detail {

enum class LayoutKind { kFree, kInteger, kReal, kUnknown };

// The kind of a format string (trailing blanks ignored) and, for a fixed layout, its repeat
// count: the number in front of the first I (integer layout) or of the first F, else G, else E
// (real layout); 1 when no number stands there, 0 when the number is 0 or too large.
void layout_of(std::string_view form, LayoutKind& kind, std::int64_t& repeat);

// One item of a line layout: a data descriptor, a skip (nX), a new line ("/"), a stop (":")
// or a group, each with its repeat count.
struct LayoutNode {
    enum class Kind { kGroup, kData, kSkip, kSlash, kColon };
    Kind kind = Kind::kGroup;
    std::int64_t repeat = 1;
    char letter = ' ';        // data: I, F, E, S (ES), D or G
    std::int64_t width = 0;   // data: w; skip: n
    std::int64_t digits = 0;  // data: d (m of Iw.m)
    std::vector<LayoutNode> items;  // group
};

// A parsed line layout: the format string as the items of one group.
class LineLayout {
public:
    // False for a layout outside the descriptors above, or one without a data descriptor.
    bool parse(std::string_view form);
    const LayoutNode& root() const { return root_; }
    // The top-level item from which a new line takes the layout up again when values remain at
    // its end: the last top-level group, else the first item.
    std::size_t reversion() const { return reversion_; }

private:
    LayoutNode root_;
    std::size_t reversion_ = 0;
};

// Where one read of values ends; kCut: a field reaches beyond the file's last line, which the
// end of the file cut off (no line end).
enum class ReadEnd { kDone, kEndOfFile, kError, kCut };

// The next line of the file: 0 and the line, -1 at the end of the file, 1 on a read error, 2 and
// the line when it is the file's last and has no line end (the file may be cut inside it).
using RecordSource = std::function<int(std::string&)>;

// One read of n values under the layout, starting on a new line (integer: the values must be
// integer fields, read exactly; else real fields).
ReadEnd read_values(const LineLayout& layout, const RecordSource& next, bool integer, double* out,
                    std::int64_t n);
// One free-form read of one value from the next non-blank line; a null value (a comma, or "/")
// leaves out unchanged.
ReadEnd read_free_value(const RecordSource& next, double& out);

// One numeric input field, blanks counting as nothing (an all-blank field is 0). A real field
// without a decimal point takes d decimals from its digits.
bool parse_integer_field(std::string_view field, std::int64_t& value);
bool parse_real_field(std::string_view field, std::int64_t d, double& value);

// A value taken to the nearest integer, halves away from zero, held at the 64-bit range, NaN 0.
std::int64_t nearest_integer(double value);

}  // namespace formatted_detail

}  // namespace kx
