// volcmp: the curve outputs of one comparison: a text plot on the terminal, a block of a CSV file
// and one or two plots of a PLT file.
//
// Curves are nring values, element s - 1 belonging to shell (ring) s; shell s lies at the spatial
// frequency (s - 1)*step in 1/A. The mode word chooses the texts and whether the threshold
// curves go with the curve (FSC and FRC words): the half-bit curve when half_bit is set, else the
// one-bit curve, and the sigma curve. Words beginning with "R" (rotational power spectrum) are
// known to the CSV and PLT writers only; any other word the table does not know only to the PLT
// writer, as the short text "RESOL" with the trimmed word itself as the long text, without
// threshold curves. A writer given a word it does not know (words beginning with "A" none does)
// prints "**ERROR: Unknown curve mode " with the word and the routine's name and writes nothing.
//
// The CSV and PLT units are opened and closed by the caller; every call appends. A writer that
// fails (a word it does not know included) reports it and sets its unit to 0.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// The texts of a mode word.
struct CurveTexts {
    std::string short_text;
    std::string long_text;      // printed title and CSV header
    std::string plt_long_text;  // titles of PLT plots without a location text
    bool thresholds = false;
    bool printed = false;  // known to print_resolution_curve
    bool csv = false;      // known to store_curve_in_csv
    bool plt = false;      // known to store_curve_in_plt
};
CurveTexts curve_texts(const std::string& mode);

// The curve and, for the threshold modes, the chosen bit curve and the sigma curve through
// printfunc on `unit`, titled with the file names and locations when they fit.
void print_resolution_curve(const std::int64_t& unit, const std::string& file1, const std::int64_t& loc1,
                            const std::string& file2, const std::int64_t& loc2, const std::string& mode,
                            const bool& half_bit, std::span<const double> half_bit_curve,
                            std::span<const double> one_bit_curve, std::span<const double> sigma_curve,
                            std::span<const double> curve, const std::int64_t& nring);

// One block of nring + 1 lines: a header line and one line per shell, fields separated by ";".
void store_curve_in_csv(std::int64_t& unit, const std::string& mode, const bool& half_bit,
                        std::span<const double> half_bit_curve, std::span<const double> one_bit_curve,
                        std::span<const double> sigma_curve, std::span<const double> curve,
                        const std::int64_t& nring, const double& step);

// One plot (two for the threshold modes: bit threshold, then sigma threshold) through plt_wplot.
// loc_img and loc_ref (0 for none) make the location text of the titles.
void store_curve_in_plt(std::int64_t& unit, const std::string& mode, const bool& half_bit,
                        std::span<const double> half_bit_curve, std::span<const double> one_bit_curve,
                        std::span<const double> sigma_curve, std::span<const double> curve,
                        const double& sigma_threshold, const std::int64_t& nring, const double& step,
                        const std::int64_t& loc_img, const std::int64_t& loc_ref);

}  // namespace kx
