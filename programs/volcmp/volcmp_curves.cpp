// volcmp: printed, CSV and PLT curves.
#include "volcmp/volcmp_curves.h"

#include <cstdint>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "base/pltlib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "fft/velorin_print.h"
#include "imagefile/imagelib.h"
#include "inc2d/vectorlib.h"

namespace kx {
namespace {

// Only the space character counts as blank here, and a text of nothing but spaces comes back
// empty.
std::string trim_right(const std::string& s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// The blank-only case is settled first, because substr must not be called with npos as its start.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : trim_right(s.substr(b));
}

// Searching backwards from position 0 can match only at the very start, so the rest of a long text
// is never scanned.
bool begins(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// The converter writes into a blank 32-character buffer and the number is recovered by trimming
// it; the returned length and error code are not consulted.
std::string real_text(double v) {
    std::string t(32, ' ');
    std::int64_t len = 0, ierr = 0;
    real_to_text(v, t, len, ierr);
    return trim(t);
}

std::string int_text(std::int64_t v) {
    std::string t(24, ' ');
    std::int64_t len = 0, ierr = 0;
    integer_to_text(v, t, len, ierr);
    return trim(t);
}

// The abscissae (s - 1)*step; false (after the message) when they cannot be allocated.
bool abscissae(std::int64_t nring, double step, std::vector<double>& x, const char* routine) {
    // A count of zero or less gives an empty vector; without that test a negative nring would turn
    // into a huge unsigned size.
    try {
        x.resize(static_cast<std::size_t>(nring > 0 ? nring : 0));
    } catch (const std::bad_alloc&) {
        write_empty(6);
        write_free(6, "**ERROR: Cannot allocate array of horz. coordinates");
        write_free(6, std::string("         (") + routine + ")");
        return false;
    }
    // Element k belongs to shell k + 1, so the first abscissa is 0 and the third is 2*step.
    for (std::size_t k = 0; k < x.size(); ++k) x[k] = static_cast<double>(k) * step;
    return true;
}

// False (after the message) when the writer does not know the mode word.
bool known_mode(bool known, const std::string& mode, const char* routine) {
    // Each writer passes its own flag out of CurveTexts, so the same word can be refused by one
    // writer and accepted by another.
    if (known) return true;
    write_empty(6);
    write_free(6, "**ERROR: Unknown curve mode " + trim(mode) + " (" + routine + ")");
    return false;
}

// The threshold curves are measured only when the mode uses them, so a caller may pass empty spans
// for the other modes. Only the bit curve chosen by half_bit is checked, not its alternative.
bool curves_fit(std::int64_t nring, bool thresholds, std::span<const double> bit, std::span<const double> sigma,
                std::span<const double> curve, const char* routine) {
    if (!vector_count_fits(nring, 1, curve.size(), "shells", routine)) return false;
    if (!thresholds) return true;
    return vector_count_fits(nring, 1, bit.size(), "shells", routine) &&
           vector_count_fits(nring, 1, sigma.size(), "shells", routine);
}

}  // namespace

// Matching is by prefix, so "FSC/TOP" gets the FSC row and "FCI" the "FC" row. Only trailing
// blanks are removed beforehand, so a word with a leading blank misses the table and ends in the
// last return.
CurveTexts curve_texts(const std::string& mode) {
    const std::string m = trim_right(mode);
    struct Row {
        const char* prefix;
        const char* short_text;
        const char* long_text;
        bool thresholds;
    };
    // No prefix here begins another one, so the order of the rows does not affect the result; a
    // new row that breaks this must stand before the shorter prefix.
    static const Row rows[] = {
        {"FSC", "FSC", "Fourier Shell Correlation", true},
        {"FRC", "FRC", "Fourier Ring Correlation", true},
        {"FC", "FCI", "Fourier Cross Information", false},
        {"FSP", "FSPR", "Fourier Shell Phase Residual", false},
        {"FRP", "FRPR", "Fourier Ring Phase Residual", false},
        {"D", "DPR", "Differential Phase Residual", false},
        {"R", "RPS", "Rotational Power Spectrum", false},
    };
    for (const Row& r : rows) {
        if (!begins(m, r.prefix)) continue;
        // The rotational spectrum is the only row whose prefix starts with "R"; its printed flag
        // becomes false, which keeps it off the terminal plot.
        const bool spectrum = r.prefix[0] == 'R';
        CurveTexts t{r.short_text, r.long_text, r.long_text, r.thresholds, !spectrum, true, true};
        // The remark goes into the PLT title alone; the CSV header and the printed title keep the
        // plain long text.
        if (t.short_text == "DPR") t.plt_long_text = "Differential Phase Residual - Bad criterion";
        return t;
    }
    // The default CurveTexts has every flag false, so all three writers refuse the word. This test
    // has to precede the fallback below, which would let the PLT writer accept it.
    if (begins(m, "A")) return CurveTexts{};
    return CurveTexts{"RESOL", m, m, false, false, false, true};
}

void print_resolution_curve(const std::int64_t& unit, const std::string& file1, const std::int64_t& loc1,
                            const std::string& file2, const std::int64_t& loc2, const std::string& mode,
                            const bool& half_bit, std::span<const double> half_bit_curve,
                            std::span<const double> one_bit_curve, std::span<const double> sigma_curve,
                            std::span<const double> curve, const std::int64_t& nring) {
    static const char* const kRoutine = "PRINT_RESOLUTION_CURVE";
    const CurveTexts texts = curve_texts(mode);
    const std::span<const double> bit = half_bit ? half_bit_curve : one_bit_curve;
    if (!known_mode(texts.printed, mode, kRoutine)) return;
    // This must pass before the copy further down, which steps nring elements into the bit curve
    // without another check.
    if (!curves_fit(nring, texts.thresholds, bit, sigma_curve, curve, kRoutine)) return;
    const std::string text1 = trim(file1) + "," + int_text(loc1);
    const std::string text2 = trim(file2) + "," + int_text(loc2);
    std::string title = texts.short_text + " twixt " + text1 + " and " + text2;
    // For FSC the fixed words take 15 characters, which leaves 64 for both file names with their
    // locations; a longer title is replaced whole by the long text, names and locations included.
    if (title.size() > 79) title = texts.long_text;
    std::int64_t width = 77;
    const std::int64_t option = 1;
    const double zero = 0.0;
    printfunc(unit, title, curve, nring, width, option, zero, zero);
    if (!texts.thresholds) return;
    std::vector<double> work;
    try {
        work.assign(bit.begin(), bit.begin() + nring);
    } catch (const std::bad_alloc&) {
        ea_buf(nring, "SCRATCH", kRoutine);
    }
    // The width is set afresh before each plot, so a value changed during one call cannot carry
    // over to the next.
    width = 77;
    printfunc(unit, half_bit ? "Threshold (1/2 Bit)" : "Threshold (1 Bit)", work, nring, width, option, zero, zero);
    width = 77;
    printfunc(unit, "Threshold (Sigma)", sigma_curve, nring, width, option, zero, zero);
}

void store_curve_in_csv(std::int64_t& unit, const std::string& mode, const bool& half_bit,
                        std::span<const double> half_bit_curve, std::span<const double> one_bit_curve,
                        std::span<const double> sigma_curve, std::span<const double> curve,
                        const std::int64_t& nring, const double& step) {
    static const char* const kRoutine = "STORE_CURVE_IN_CSV";
    const CurveTexts texts = curve_texts(mode);
    const std::span<const double> bit = half_bit ? half_bit_curve : one_bit_curve;
    std::vector<double> x;
    // The checks run from left to right and stop at the first failure, so one message appears and
    // no abscissae are allocated for a refused word. The failing check has already reported, so
    // only the unit is cleared here.
    if (!known_mode(texts.csv, mode, kRoutine) || !curves_fit(nring, texts.thresholds, bit, sigma_curve, curve, kRoutine) ||
        !abscissae(nring, step, x, kRoutine)) {
        unit = 0;
        return;
    }
    std::string header = "\"Ring in Fourier Space\";\"1 / Resolution [1/A]\";\"" + texts.long_text + "\"";
    // Without thresholds a closing ";" leaves an empty fourth field; with them there are five
    // fields. The rows below follow the same pattern and must change together with this header.
    header += texts.thresholds ? (half_bit ? ";Half-bit;Sigma" : ";One-bit;Sigma") : ";";
    std::int64_t ios = 0;
    write_line(unit, header, ios);
    // A failed write stops the loop through ios, and a failed header keeps every row from being
    // written.
    for (std::int64_t s = 1; ios == 0 && s <= nring; ++s) {
        // Shells are numbered from 1 and the arrays from 0: the row of shell 3 takes element 2, at
        // frequency 2*step.
        const auto k = static_cast<std::size_t>(s - 1);
        std::string line = int_text(s) + ";" + real_text(x[k]) + ";" + real_text(curve[k]);
        line += texts.thresholds ? ";" + real_text(bit[k]) + ";" + real_text(sigma_curve[k]) : ";";
        write_line(unit, line, ios);
    }
    if (ios != 0) {
        write_empty(6);
        write_free(6, "**ERROR: Cannot write to CSV file (STORE_CURVE_IN_CSV)");
        unit = 0;
    }
}

void store_curve_in_plt(std::int64_t& unit, const std::string& mode, const bool& half_bit,
                        std::span<const double> half_bit_curve, std::span<const double> one_bit_curve,
                        std::span<const double> sigma_curve, std::span<const double> curve,
                        const double& sigma_threshold, const std::int64_t& nring, const double& step,
                        const std::int64_t& loc_img, const std::int64_t& loc_ref) {
    static const char* const kRoutine = "STORE_CURVE_IN_PLT";
    const CurveTexts texts = curve_texts(mode);
    const std::span<const double> bit = half_bit ? half_bit_curve : one_bit_curve;
    std::vector<double> x;
    if (!known_mode(texts.plt, mode, kRoutine) || !curves_fit(nring, texts.thresholds, bit, sigma_curve, curve, kRoutine) ||
        !abscissae(nring, step, x, kRoutine)) {
        unit = 0;
        return;
    }
    std::string loc;
    // Locations 7 and 0 give "(loc #7)", 0 and 7 "(ref loc #7)", 7 and 7 "(loc#s 7)", 7 and 9
    // "(loc #7 vs. #9)". Two zeros match no branch and leave the text empty, which selects the
    // long titles below.
    if (loc_img != 0 && loc_ref == 0)
        loc = "(loc #" + int_text(loc_img) + ")";
    else if (loc_img == 0 && loc_ref != 0)
        loc = "(ref loc #" + int_text(loc_ref) + ")";
    else if (loc_img != 0 && loc_img == loc_ref)
        loc = "(loc#s " + int_text(loc_img) + ")";
    else if (loc_img != 0)
        loc = "(loc #" + int_text(loc_img) + " vs. #" + int_text(loc_ref) + ")";
    // With a location text the short name is used, so a title reads "FSC - 1/2 Bit (loc #7)";
    // without one the long name stands alone.
    const std::string head = loc.empty() ? texts.plt_long_text : texts.short_text;
    const std::string tail = loc.empty() ? "" : " " + loc;
    const std::string xaxis = "1 / Resolution [1/A]";

    // One plot: the curve as curve 1, then the threshold (if any) as curve 2.
    auto plot = [&](const std::string& title, std::span<const double> threshold, const char* name) {
        std::int64_t one = 1;
        if (!plt_wplot(unit, title, texts.short_text, xaxis, curve, x, nring, one)) {
            write_empty(6);
            write_free(6, "**ERROR: Cannot dump resolution curve to PLT file (STORE_CURVE_IN_PLT)");
            unit = 0;
            return false;
        }
        // An empty span stands for "no threshold", which is how the modes without thresholds ask
        // for a single curve.
        if (threshold.empty()) return true;
        std::int64_t two = 2;
        // The title and axis texts were given with curve 1, so they stay empty for curve 2.
        if (!plt_wplot(unit, "", "", "", threshold, x, nring, two)) {
            write_empty(6);
            write_free(6, std::string("**ERROR: Cannot dump ") + name + " curve to PLT file (STORE_CURVE_IN_PLT)");
            unit = 0;
            return false;
        }
        return true;
    };
    if (!texts.thresholds) {
        plot(loc.empty() ? head : texts.short_text + loc, {}, "");
        return;
    }
    std::string f = real_text(sigma_threshold);
    // A text ending in ".0" loses that ending, so "3.0" is shown as "3" while "2.5" stays. The
    // length test keeps size() - 2 from wrapping round on a one-character text.
    if (f.size() >= 2 && f.compare(f.size() - 2, 2, ".0") == 0) f.resize(f.size() - 2);
    // After a failure the unit is already 0, so the sigma plot must not be tried.
    if (!plot(head + (half_bit ? " - 1/2 Bit" : " - 1 Bit") + tail, bit, half_bit ? "1/2-bit" : "1-bit")) return;
    // The resolution curve is written a second time here, so that each plot holds the curve
    // together with its own threshold.
    plot(head + " - " + f + " Sigma" + tail, sigma_curve, "sigma");
}

}  // namespace kx
