// Text print-outs of numbers: histograms drawn as rows of stars (of doubles, with bins chosen from
// the data's mean and spread, optionally also written as a PLT curve; of integers, one bin per
// value), curves drawn as one bar of stars per point, and lists of values in columns.
//
// Every layout is byte-exact (volcmp shows its resolution curves through printfunc). Rows are
// built from the Fortran edit descriptors of base/fortran_format.h: Iw for counts and indices,
// ES10.2 for histogram bin values, F12.3 or ES12.3 for curve values, E11.4, E10.3 and E9.2 for
// the other print-outs. Messages go to the terminal (unit 6) in the library's layout (an empty
// line, then " **ERROR: ..." or " **WARNING: ..."); no routine here ends the program except the
// integer histograms when their bins cannot be allocated (ea_buf).
//
// Counts: n values are read from the front of the span; a count the span cannot hold is refused
// before anything is printed ("**ERROR: <n> values do not fit an array of <size> values
// (ROUTINE)"). A count of 0 or less is an empty list.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// ---- histograms of doubles ------------------------------------------------------------------------

// The histogram of n doubles in nbins rows on `unit`: the bins span the smallest to the largest
// value; when a value lies more than 4 population standard deviations from the mean, the range is
// clipped to mean -/+ 4 sigma, and the first and last bins collect the values below and above it
// ("Low values binned at  lower edge : <n>", "High values binned at higher edge: <n>"). Each row
// shows the values remaining after the bin, those up to and including it, those in it (each right
// in as many columns as n has digits), the bin value (ES10.2) and " |" with a bar of stars scaled
// to the line width. The width is corrected to 79 when below 1 and to 132 when above, and the
// corrected value comes back.
// Without a histogram (printed on unit 6, the routine returns): no values; nbins below 1; all
// values equal ("**WARNING: All density values are equal", the value, "No histogram created").
// Clipping needs a low bin, a high bin and one between: with fewer than 3 bins the range is not
// clipped.
void histo2gram(const std::int64_t& unit, const std::string& title, std::span<const double> values,
                const std::int64_t& n, const std::int64_t& nbins, std::int64_t& width);

// histo2gram, and the histogram's counts (y) over the bin values (x) written as curve 1 of the PLT
// file plt_name + ".plt" (after the title and the two axis texts); then " Output plot file
// created: <name>" on `unit`. Blank texts take "histogram", "Histogram", "Value -->" and
// "^|| Number in bin", and these come back in the caller's texts (as far as they hold them). All
// values equal: "**ERROR: All density values are equal" ... "No histogram and no PLT file
// created". A PLT file that cannot be written is reported by the PLT routines and not announced
// as created.
void histo2gramf(const std::int64_t& unit, std::string& title, std::span<const double> values,
                 const std::int64_t& n, const std::int64_t& nbins, std::int64_t& width,
                 std::string& plt_name, std::string& x_text, std::string& y_text);

// The common body of histo2gram (plt false: the texts are not used) and histo2gramf (plt true).
void histo2gram_all(const std::int64_t& unit, std::string& title, std::span<const double> values,
                    const std::int64_t& n, const std::int64_t& nbins, std::int64_t& width,
                    const bool& plt, std::string& plt_name, std::string& x_text,
                    std::string& y_text);

// ---- histograms of integers ------------------------------------------------------------------------
// One row per integer value of the range, with the count (in as many columns as n has digits),
// the value and " |" with a bar of stars; values below and above the range are counted in a
// "<" row and a ">" row, shown only when not empty and never with a bar. The width is corrected to
// 80 when below 1 and to 132 when above, and comes back. When the bins cannot be allocated the
// program ends through ea_buf. A range without values (nmax below -1, m below 0) is refused on
// unit 6: "**ERROR: Negative bin range (ROUTINE)".

// Range 0 ... nmax + 1.
void histo3gram(const std::int64_t& unit, const std::string& title,
                std::span<const std::int64_t> values, const std::int64_t& n,
                const std::int64_t& nmax, std::int64_t& width);
// Range -m ... m; the bars are scaled to the largest count inside the range.
void histo4gram(const std::int64_t& unit, const std::string& title,
                std::span<const std::int64_t> values, const std::int64_t& n, const std::int64_t& m,
                std::int64_t& width);
// Range 0 ... nmax + 1, each row also with the values remaining after it and those up to and
// including it (the "<" row first).
void histo5gram(const std::int64_t& unit, const std::string& title,
                std::span<const std::int64_t> values, const std::int64_t& n,
                const std::int64_t& nmax, std::int64_t& width);

// ---- curves ------------------------------------------------------------------------------------------

// The axis range of printfunc's last call (0 and 0 before the first), reused by option 2.
struct PrintfuncModule {
    double axmin = 0.0;
    double axmax = 0.0;
};
extern PrintfuncModule printfunc_module;

// The curve of n values, one line per point: " ", the index (I4), "  ", the value, " |" and a bar
// of k = trunc((v - axmin)*B/(axmax - axmin) + 0.5) stars, B = width - 20: none when k <= 0 (or
// B <= 0), B stars and " ++" when k > B. The value is F12.3 when the axis lies inside -1000 ...
// 1000 with |axmax| > 0.01 and a range above 0.1, otherwise ES12.3 (a value too large for F12.3
// is written as ES12.3 on its line). Axis: option 1 the given minimum and maximum (the largest
// value, but at least -1e20, as maximum when the two are equal); option 0 the smallest (at most
// 1e20) and largest (at least -1e20) value; any other option the range of the last call. Two
// empty lines, " " and the title, an empty line before the points, one empty line after them.
// An empty axis range prints "**WARNING: All values are equal (<axmax>)" between empty lines
// instead. The width is corrected to 80 when below 1 and to 132 when above, and comes back.
void printfunc(const std::int64_t& unit, const std::string& title, std::span<const double> values,
               const std::int64_t& n, std::int64_t& width, const std::int64_t& option,
               const double& axis_min, const double& axis_max);

// The curve of up to 1999 values with a fixed bar scale of 59 stars from the smallest (option 1:
// at most 0) to the largest value: each row is the index (I4), "  ", the value (E11.4), " : " and
// the stars, printed after one blank without trailing blanks. `line` is the title on entry and
// the last row (blank-padded or cut to its size) on return. More points, or all values equal,
// print the title and an "**ERROR: ..." line instead of the rows.
void printxfunc(const std::int64_t& unit, std::string& line, std::span<const double> values,
                const std::int64_t& n, const std::int64_t& option);

// ---- lists of values ----------------------------------------------------------------------------------

// On unit 6: the title (when not blank) between empty lines, then the values seven to a line,
// each " " and E10.3; an empty line after the last when n is a multiple of seven.
void realprt(const std::string& title, std::span<const double> values, const std::int64_t& n);
// On `unit`: an empty line, " " and the title, an empty line, then the values eight to a line,
// " " and E9.2 values separated by one blank; a line of one blank after the last when n is a
// multiple of eight.
void real2prt(const std::int64_t& unit, const std::string& title, std::span<const double> values,
              const std::int64_t& n);

}  // namespace kx
