// Text histograms, curve print-outs and value lists (see velorin_print.h).
#include "fft/velorin_print.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/fortran_format.h"
#include "base/pltlib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "imagefile/imagelib.h"
#include "inc2d/vectorlib.h"

namespace kx {

// Prints text histograms, tables of curve values with star bars, and plain value lists, line by
// line to a numbered unit or to the terminal. The integer histograms clamp each value into a bin
// array with one spare bin at either end, then print one row per bin. The histogram of doubles
// derives its bins from the data and can also hand the counts to a plot file. Public routines
// check the count against its span before reading, and those with a width write the corrected
// width back only once nothing can refuse the call any more. State survives a call only in
// printfunc_module, whose axis limits a later printfunc call can reuse.
PrintfuncModule printfunc_module;

namespace {

constexpr std::int64_t kTerm = 6;

// The text without its trailing blanks.
std::string rtrim(std::string_view text) {
    return std::string(text.substr(0, static_cast<std::size_t>(len_ch(text))));
}

// The number of characters of the integer's decimal text (sign included).
std::int64_t digits(std::int64_t value) { return static_cast<std::int64_t>(fmt_i(value, 0).size()); }

// A short text of a double, as the messages show values.
std::string real_text(double value) {
    std::string text(40, ' ');
    std::int64_t length = 0, ierr = 0;
    real_to_text(value, text, length, ierr);
    return rtrim(text);
}

// Writes `value` into the caller's fixed-length text: blank-padded, or cut at its length.
void put_text(std::string& text, std::string_view value) {
    // The length of the caller's text never changes: an empty text stays empty, and a text of 4
    // characters given "histogram" ends up as "hist".
    const std::size_t n = std::min(text.size(), value.size());
    text.replace(0, n, value.substr(0, n));
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(n), text.end(), ' ');
}

// trunc(count*scale + 0.5) stars, none when that is not above 0, never more than `room`.
std::string bar(double count, double scale, std::int64_t room) {
    // Adding 0.5 before the cut rounds to the nearest star: a count of 3 at scale 2.5 gives 8
    // stars, while a count of 1 at scale 0.4 gives none.
    const double k = std::trunc(count * scale + 0.5);
    // The negated comparison also turns away a NaN, which must not reach the conversion to a size.
    if (!(k > 0.0) || room <= 0) return std::string();
    // The cap is applied while the number is still a double, so a huge product never reaches the
    // integer conversion.
    const double capped = std::min(k, static_cast<double>(room));
    return std::string(static_cast<std::size_t>(capped), '*');
}

// a + b without overflow (saturating at the int64 range).
std::int64_t sat_add(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    // A sum can overflow only when both terms have the same sign, so the sign of b alone tells
    // which end was passed.
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<std::int64_t>::max()
                                                       : std::numeric_limits<std::int64_t>::min();
    return r;
}

// More integer bins than any memory holds (and few enough that their indices cannot overflow).
constexpr std::int64_t kMostBins = std::numeric_limits<std::int64_t>::max() / 8;

std::int64_t line_width(std::int64_t width, std::int64_t low_default) {
    // There is no lower limit besides 1: a width of 10 is kept, and the room for bars can then
    // become zero or negative. The callers rely on bar, or on their own test, to print no stars in
    // that case.
    if (width < 1) return low_default;
    if (width > 132) return 132;
    return width;
}

// ---- integer bins ---------------------------------------------------------------------------------

// Bins first ... last of one integer histogram, the counts (and, when asked, the cumulative
// columns) indexed by the bin's value.
struct IntBins {
    // The bin value stored at position 0. With first = -1, bin -1 is count[0] and bin 3 is
    // count[4].
    std::int64_t first = 0;
    std::vector<std::int64_t> count;
    std::vector<std::int64_t> value;
    // Filled only when make_bins is asked for the cumulative columns. Otherwise this array and
    // remain stay empty, and cum and rem must not be called.
    std::vector<std::int64_t> cumulate;
    std::vector<std::int64_t> remain;
    // Takes a bin value, not a position, and checks no range, so callers clamp the value into
    // first ... last beforehand.
    std::int64_t& at(std::int64_t j) { return count[static_cast<std::size_t>(j - first)]; }
    std::int64_t cum(std::int64_t j) const { return cumulate[static_cast<std::size_t>(j - first)]; }
    std::int64_t rem(std::int64_t j) const { return remain[static_cast<std::size_t>(j - first)]; }
};

// Sizes one array of the bins; a size that cannot be served ends the program through ea_buf with
// the reported bin count.
void alloc_bins(std::vector<std::int64_t>& array, std::int64_t entries, std::int64_t reported,
                const char* name, const char* routine) {
    if (entries > 0 && ea_size_ok(entries, static_cast<std::int64_t>(sizeof(std::int64_t)))) {
        // An allocation failure is swallowed here so that it reaches ea_buf below in the same way
        // as a size refused beforehand.
        try {
            array.assign(static_cast<std::size_t>(entries), 0);
            return;
        } catch (const std::exception&) {
        }
    }
    ea_buf(reported, name, routine);
}

// The bins first ... last for the named routine; with `cumulative` also the two cumulative arrays.
IntBins make_bins(std::int64_t first, std::int64_t last, std::int64_t reported, bool cumulative,
                  const char* routine) {
    IntBins b;
    b.first = first;
    // Both ends are included: -1 ... 12 makes 14 entries. The callers turn away ranges above
    // kMostBins first, so this cannot overflow.
    const std::int64_t entries = last - first + 1;
    alloc_bins(b.count, entries, reported, "HSTGRM", routine);
    alloc_bins(b.value, entries, reported, "IXBIN", routine);
    if (cumulative) {
        alloc_bins(b.cumulate, entries, reported, "I_CUMULATE", routine);
        alloc_bins(b.remain, entries, reported, "I_REMAIN", routine);
    }
    for (std::int64_t j = 0; j < entries; ++j) b.value[static_cast<std::size_t>(j)] = first + j;
    return b;
}

void negative_range(const char* routine) {
    // The message goes to the terminal even when the histogram itself is meant for another unit.
    write_empty(kTerm);
    write_free(kTerm, std::string("**ERROR: Negative bin range (") + routine + ")");
}

void title_block(std::int64_t unit, std::string_view title) {
    write_empty(unit);
    write_line(unit, " " + rtrim(title));
    write_empty(unit);
}

// histo3gram and histo5gram: range 0 ... nmax + 1, below bin -1, above bin nmax + 2.
void histo_zero_based(const std::int64_t& unit, const std::string& title,
                      std::span<const std::int64_t> values, const std::int64_t& n,
                      const std::int64_t& nmax, std::int64_t& width, bool cumulative,
                      const char* routine) {
    if (!vector_count_fits(n, 1, values.size(), "values", routine)) return;
    const std::int64_t top = nmax;
    // -1 is the lowest nmax accepted: hi then becomes 0, and bin 0 is the only regular row.
    if (top < -1) {
        negative_range(routine);
        return;
    }
    const std::int64_t count = std::max<std::int64_t>(n, 0);
    // This must come before make_bins, whose arguments top + 2 and top + 3 could otherwise
    // overflow. The saturating sum keeps the reported number valid as well.
    if (top > kMostBins) ea_buf(sat_add(top, 3), "HSTGRM", routine);
    IntBins b = make_bins(-1, top + 2, top + 3, cumulative, routine);
    // The last bin with a row of its own. For nmax = 10 the rows run 0 ... 11 and bin 12 collects
    // everything larger.
    const std::int64_t hi = top + 1;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t v = values[static_cast<std::size_t>(i)];
        // Clamping keeps the index inside the array for any input: with nmax = 10, -7 is counted
        // in bin -1 and 500 in bin 12.
        ++b.at(v < 0 ? -1 : (v > hi ? hi + 1 : v));
    }
    if (cumulative) {
        std::int64_t sum = 0;
        // The sum starts in the below bin, so values under the range are part of the accumulated
        // column from the first row on. Counts 2, 3, 5 give 2, 5, 10 accumulated and 8, 5, 0
        // remaining.
        for (std::size_t j = 0; j < b.count.size(); ++j) {
            sum += b.count[j];
            b.cumulate[j] = sum;
            b.remain[j] = count - sum;
        }
    }
    // The two outer bins take part in this maximum although their rows carry no bar, so a large
    // number of outside values shortens the other bars. The array has at least three entries here,
    // so the maximum exists.
    const std::int64_t largest = *std::max_element(b.count.begin(), b.count.end());

    width = line_width(width, 80);
    const std::int64_t d = digits(count);
    std::int64_t e = digits(hi);
    // What is left after the fixed part of a row: a leading blank, each count column followed by
    // two blanks, the bin value and " |". With width 80, 100 values and hi = 11 that is 80 - 2 - 3
    // - 5 = 70 stars, or 60 with the three count columns.
    std::int64_t room = cumulative ? width - e - 3 * d - 9 : width - e - d - 5;
    const bool below = b.at(-1) > 0, above = b.at(hi + 1) > 0;
    if (below || above) {
        // The "<" or ">" mark needs a column of its own. The bin field grows by one for every row
        // so that the bars stay aligned, and the bars give up that column.
        --room;
        ++e;
    }
    // No value at all: no bars (and no scale to divide by).
    const double scale = largest > 0 ? static_cast<double>(room) / static_cast<double>(largest) : 0.0;

    // The counts of a row: in-bin alone, or remaining, accumulated and in-bin.
    const auto columns = [&](std::int64_t j) {
        if (!cumulative) return " " + fmt_i(b.at(j), d) + "  ";
        return " " + fmt_i(b.rem(j), d) + "  " + fmt_i(b.cum(j), d) + "  " + fmt_i(b.at(j), d) + "  ";
    };
    title_block(unit, title);
    if (below) write_line(unit, columns(-1) + "<" + fmt_i(0, e - 1) + " |");
    for (std::int64_t j = 0; j <= hi; ++j)
        write_line(unit, columns(j) + fmt_i(j, e) + " |" + bar(static_cast<double>(b.at(j)), scale, room));
    if (above) write_line(unit, columns(hi + 1) + ">" + fmt_i(hi, e - 1) + " |");
    write_empty(unit);
    write_line(unit, cumulative ? " Meaning of columns: # remaining, # accumulated, # in this bin, bin value"
                                : " Meaning of columns: # in this bin, bin value");
}

// ---- histogram of doubles -----------------------------------------------------------------------------

// The first bin k (from `from`, 0-based) whose upper edge holds v, the last bin when none does.
// The edges rise with k, so the search halves; a NaN value meets no edge.
std::int64_t first_bin(const std::vector<double>& upper, std::int64_t from, double v, bool sorted) {
    const std::int64_t last = static_cast<std::int64_t>(upper.size()) - 1;
    // Halving is valid only for rising edges, so edges that are not finite or not in order are
    // scanned one by one. Both ways return the first bin that holds v, or the last bin.
    if (!sorted) {
        for (std::int64_t k = from; k <= last; ++k)
            if (v <= upper[static_cast<std::size_t>(k)]) return k;
        return last;
    }
    std::int64_t lo = from, hi = last + 1;  // answer in [lo, hi]; hi = none
    while (lo < hi) {
        // With edges 1, 2, 3 and v = 2, mid = 1 holds v, mid = 0 does not, and the answer is bin
        // 1: a value equal to an upper edge belongs to the lower bin.
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (v <= upper[static_cast<std::size_t>(mid)])
            hi = mid;
        else
            lo = mid + 1;
    }
    // A value above the last edge, for instance the maximum after rounding of the edges, still
    // gets the last bin instead of an index past the end.
    return lo > last ? last : lo;
}

}  // namespace

void histo2gram(const std::int64_t& unit, const std::string& title, std::span<const double> values,
                const std::int64_t& n, const std::int64_t& nbins, std::int64_t& width) {
    // The shared routine takes changeable texts, so the constant title is copied. The three empty
    // plot texts are not used, because no plot is requested.
    std::string own_title = title, name, x_text, y_text;
    histo2gram_all(unit, own_title, values, n, nbins, width, false, name, x_text, y_text);
}

void histo2gramf(const std::int64_t& unit, std::string& title, std::span<const double> values,
                 const std::int64_t& n, const std::int64_t& nbins, std::int64_t& width,
                 std::string& plt_name, std::string& x_text, std::string& y_text) {
    // With the plot requested, a blank title, file name or axis text of the caller comes back
    // holding its default.
    histo2gram_all(unit, title, values, n, nbins, width, true, plt_name, x_text, y_text);
}

void histo2gram_all(const std::int64_t& unit, std::string& title, std::span<const double> values,
                    const std::int64_t& n, const std::int64_t& nbins, std::int64_t& width,
                    const bool& plt, std::string& plt_name, std::string& x_text,
                    std::string& y_text) {
    constexpr const char* kRoutine = "HISTO2GRAM_ALL";
    if (!vector_count_fits(n, 1, values.size(), "values", kRoutine)) return;
    // Local copies keep both counts fixed even if a caller passes the same variable for one of
    // them and for width, which is written further down.
    const std::int64_t count = n, nb = nbins;
    if (count < 1) {
        write_empty(kTerm);
        write_free(kTerm, "**ERROR: No values for a histogram (HISTO2GRAM_ALL)");
        return;
    }
    if (nb < 1) {
        write_empty(kTerm);
        write_free(kTerm, "**ERROR: Fewer than 1 bin for a histogram (HISTO2GRAM_ALL)");
        return;
    }

    std::vector<double> xbin, r_histogram;
    std::vector<std::int64_t> i_histogram, i_cumulate, i_remain;
    // Unlike alloc_bins, a failure here prints a message and lets the caller return, so the
    // program goes on. On success the array is zero-filled, which the counting below relies on.
    const auto make = [&](auto& array, const char* literal) {
        if (ea_size_ok(nb, 8)) {
            try {
                array.assign(static_cast<std::size_t>(nb), 0);
                return true;
            } catch (const std::exception&) {
            }
        }
        write_empty(kTerm);
        write_free(kTerm, std::string(literal) + "(" + kRoutine + ")");
        return false;
    };
    if (!make(xbin, "**ERROR: Cannot allocate N_BINS array ") ||
        !make(r_histogram, "**ERROR: Cannot allocate R_HISTOGRAM array ") ||
        !make(i_histogram, "**ERROR: Cannot allocate I_HISTOGRAM array ") ||
        !make(i_cumulate, "**ERROR: Cannot allocate I_CUMULATE array  ") ||
        !make(i_remain, "**ERROR: Cannot allocate I_REMAIN array  "))
        return;

    const auto value = [&](std::int64_t i) { return values[static_cast<std::size_t>(i)]; };
    // Starting from the first value needs at least one value, which the test on count above
    // guarantees.
    double sum = 0.0, smallest = value(0), largest = value(0);
    for (std::int64_t i = 0; i < count; ++i) {
        const double v = value(i);
        sum += v;
        if (v < smallest) smallest = v;
        if (v > largest) largest = v;
    }
    const double avg = sum / static_cast<double>(count);
    // Equal values are told by their extremes: the rounded mean of equal values need not equal
    // them, and a mean can round onto the minimum of values that differ.
    if (smallest == largest) {
        write_empty(kTerm);
        write_empty(kTerm);
        if (plt) {
            write_free(kTerm, "**ERROR: All density values are equal");
            write_free(kTerm, "         Value = " + real_text(smallest));
            write_free(kTerm, "         No histogram and no PLT file created");
        } else {
            write_free(kTerm, "**WARNING: All density values are equal");
            write_free(kTerm, "           Value = " + real_text(smallest));
            write_free(kTerm, "           No histogram created");
        }
        return;
    }

    double squares = 0.0;
    for (std::int64_t i = 0; i < count; ++i) squares += (value(i) - avg) * (value(i) - avg);
    // The squares are divided by the full count, not by count - 1.
    const double sigma = std::sqrt(squares / static_cast<double>(count));
    const double lo = avg - 4.0 * sigma, hi = avg + 4.0 * sigma;
    // A clipped range needs its low and high edge bins and one bin between them.
    const bool clipped = (lo > smallest || hi < largest) && nb >= 3;
    // The window of four sigma is cut back to the data, so it never extends past the extremes. For
    // 99 zeros and one 100, avg is 1 and sigma about 9.95, and the range becomes 0 ... 40.8
    // instead of 0 ... 100.
    const double lo2 = clipped ? std::max(lo, smallest) : smallest;
    const double hi2 = clipped ? std::min(hi, largest) : largest;
    // When clipped, two of the bins are set aside for outside values and only the others divide
    // the range: 0 ... 40.8 with 12 bins gives w = 4.08. The test for nb >= 3 keeps this divisor
    // at 1 or more.
    const double w = (hi2 - lo2) / static_cast<double>(clipped ? nb - 2 : nb);
    const double h = w / 2.0;
    // k counts from 1 here, while the loops further down index the same arrays from 0.
    const auto at = [](auto& array, std::int64_t k) -> auto& { return array[static_cast<std::size_t>(k - 1)]; };
    if (clipped) {
        for (std::int64_t k = 2; k <= nb - 1; ++k) at(xbin, k) = lo2 + h + static_cast<double>(k - 2) * w;
        at(xbin, 1) = lo2 - w - h;
        at(xbin, nb) = hi2 + w + h;
    } else {
        // Bin centres, each computed from lo2 directly so that rounding errors do not add up.
        // Values 0 ... 10 in 5 bins give w = 2, h = 1 and centres 1, 3, 5, 7, 9.
        for (std::int64_t k = 1; k <= nb; ++k) at(xbin, k) = lo2 + h + static_cast<double>(k - 1) * w;
    }

    std::vector<double> upper(static_cast<std::size_t>(nb));
    bool sorted = true;
    for (std::int64_t k = 0; k < nb; ++k) {
        upper[static_cast<std::size_t>(k)] = xbin[static_cast<std::size_t>(k)] + h;
        // Infinite input or an overflowing range can produce such edges. The search then falls
        // back to the linear scan.
        if (!std::isfinite(upper[static_cast<std::size_t>(k)]) ||
            (k > 0 && upper[static_cast<std::size_t>(k)] < upper[static_cast<std::size_t>(k - 1)]))
            sorted = false;
    }
    std::int64_t lowcount = 0, highcount = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const double v = value(i);
        std::int64_t k = 0;  // 0-based bin
        if (clipped && v < lo2 - h) {
            k = 0;
            ++lowcount;
        } else if (clipped && v > hi2 + h) {
            k = nb - 1;
            ++highcount;
        } else {
            // When clipped the search starts at bin 1, which leaves bin 0 to the values counted in
            // lowcount.
            k = first_bin(upper, clipped ? 1 : 0, v, sorted);
        }
        ++i_histogram[static_cast<std::size_t>(k)];
    }
    std::int64_t running = 0, most = 0;
    for (std::size_t k = 0; k < i_histogram.size(); ++k) {
        running += i_histogram[k];
        i_cumulate[k] = running;
        i_remain[k] = count - running;
        most = std::max(most, i_histogram[k]);
    }

    // Placed after the last refusal, so a call that prints no histogram leaves the caller's width
    // as it was.
    width = line_width(width, 79);
    const std::int64_t d = digits(count);
    // The fixed part of a row takes 3*d + 16 columns, so a full bar ends six columns short of
    // width. With width 79 and 100 values the room is 48 stars.
    const std::int64_t room = width - 3 * d - 22;
    // At least one value has been counted by now, so most is 1 or more and the division is
    // defined.
    const double scale = static_cast<double>(room) / static_cast<double>(most);

    title_block(unit, title);
    for (std::size_t k = 0; k < xbin.size(); ++k) {
        write_line(unit, " " + fmt_i(i_remain[k], d) + " " + fmt_i(i_cumulate[k], d) + " " +
                             fmt_i(i_histogram[k], d) + " " + fmt_es(xbin[k], 10, 2) + " |" +
                             bar(static_cast<double>(i_histogram[k]), scale, room));
    }
    if (clipped) {
        write_line(unit, " ");
        write_line(unit, " Low values binned at  lower edge : " + fmt_i(lowcount, 0));
        write_line(unit, " High values binned at higher edge: " + fmt_i(highcount, 0));
    }
    write_empty(unit);
    write_line(unit, " Meaning of columns: # remaining, # accumulated, # in this bin, bin value");

    if (!plt) return;
    for (std::size_t k = 0; k < i_histogram.size(); ++k) r_histogram[k] = static_cast<double>(i_histogram[k]);
    // Blank texts take their defaults, which also go back into the caller's texts.
    const auto defaulted = [](std::string& text, std::string_view fallback) {
        if (len_ch(text) > 0) return rtrim(text);
        // The caller's text may cut the default short, but the full default is returned and used
        // for the plot.
        put_text(text, fallback);
        return std::string(fallback);
    };
    const std::string name = defaulted(plt_name, "histogram");
    // The title block is already printed by now, so a blank title stays blank in the text output
    // and gets its default only in the plot.
    const std::string head = defaulted(title, "Histogram");
    const std::string xt = defaulted(x_text, "Value -->");
    const std::string yt = defaulted(y_text, "^|| Number in bin");
    // The line naming the plot file is printed only when the plot routine reports success.
    if (!plt_dumpplot(head, xt, yt, r_histogram, xbin, nb, name)) return;
    write_empty(unit);
    write_empty(unit);
    write_line(unit, " Output plot file created: " + name);
}

void histo3gram(const std::int64_t& unit, const std::string& title,
                std::span<const std::int64_t> values, const std::int64_t& n,
                const std::int64_t& nmax, std::int64_t& width) {
    histo_zero_based(unit, title, values, n, nmax, width, false, "HISTO3GRAM");
}

void histo5gram(const std::int64_t& unit, const std::string& title,
                std::span<const std::int64_t> values, const std::int64_t& n,
                const std::int64_t& nmax, std::int64_t& width) {
    histo_zero_based(unit, title, values, n, nmax, width, true, "HISTO5GRAM");
}

void histo4gram(const std::int64_t& unit, const std::string& title,
                std::span<const std::int64_t> values, const std::int64_t& n, const std::int64_t& m,
                std::int64_t& width) {
    constexpr const char* kRoutine = "HISTO4GRAM";
    if (!vector_count_fits(n, 1, values.size(), "values", kRoutine)) return;
    const std::int64_t half = m;
    if (half < 0) {
        negative_range(kRoutine);
        return;
    }
    const std::int64_t count = std::max<std::int64_t>(n, 0);
    // -m - 1 ... m + 1
    if (half > kMostBins) ea_buf(sat_add(sat_add(half, half), 4), "HSTGRM", kRoutine);
    IntBins b = make_bins(-half - 1, half + 1, 2 * half + 4, false, kRoutine);
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t v = values[static_cast<std::size_t>(i)];
        // With m = 5 the array covers -6 ... 6: a value of -9 is counted in bin -6 and a value of
        // 8 in bin 6, while -5 and 5 keep their own rows.
        ++b.at(v < -half ? -half - 1 : (v > half ? half + 1 : v));
    }
    std::int64_t largest = 0;
    // Only the regular bins set the scale here; the two outer bins are left out, so they do not
    // shorten the bars.
    for (std::int64_t j = -half; j <= half; ++j) largest = std::max(largest, b.at(j));

    width = line_width(width, 80);
    const std::int64_t d = digits(count);
    std::int64_t e = digits(half);
    // The bin field is e + 1 wide to hold the minus sign of -m, which makes the fixed part of a
    // row e + d + 6 columns.
    std::int64_t room = width - e - d - 6;
    const bool below = b.at(-half - 1) > 0, above = b.at(half + 1) > 0;
    if (below || above) {
        --room;
        ++e;
    }
    // All values outside the range: no bars (and no scale to divide by).
    const double scale = largest > 0 ? static_cast<double>(room) / static_cast<double>(largest) : 0.0;

    title_block(unit, title);
    // The below row's value -m needs one column more than m: it takes e columns (e - 1 hold only m).
    if (below) write_line(unit, " " + fmt_i(b.at(-half - 1), d) + " <" + fmt_i(-half, e) + " |");
    for (std::int64_t j = -half; j <= half; ++j)
        write_line(unit, " " + fmt_i(b.at(j), d) + "  " + fmt_i(j, e + 1) + " |" +
                             bar(static_cast<double>(b.at(j)), scale, room));
    if (above) write_line(unit, " " + fmt_i(b.at(half + 1), d) + "  >" + fmt_i(half, e - 1) + " |");
    write_empty(unit);
    write_line(unit, " Meaning of columns: # in this bin, bin value");
}

// ---- curves -------------------------------------------------------------------------------------------

void printfunc(const std::int64_t& unit, const std::string& title, std::span<const double> values,
               const std::int64_t& n, std::int64_t& width, const std::int64_t& option,
               const double& axis_min, const double& axis_max) {
    if (!vector_count_fits(n, 1, values.size(), "values", "PRINTFUNC")) return;
    const std::int64_t count = std::max<std::int64_t>(n, 0);
    const auto value = [&](std::int64_t i) { return values[static_cast<std::size_t>(i)]; };
    const auto largest = [&] {
        // The start value is also the result for an empty list. Option 0 without values thus gives
        // limits of -1e20 and 1e20, which differ, so the title is printed with no rows. A NaN
        // never replaces the current extreme.
        double m = -1.0e20;
        for (std::int64_t i = 0; i < count; ++i) m = value(i) > m ? value(i) : m;
        return m;
    };
    const auto smallest = [&] {
        double m = 1.0e20;
        for (std::int64_t i = 0; i < count; ++i) m = value(i) < m ? value(i) : m;
        return m;
    };
    // Any option other than 0 or 1 draws on the limits left by the previous call, which puts
    // several curves on one axis.
    double axmin = printfunc_module.axmin, axmax = printfunc_module.axmax;
    if (option == 1) {
        axmin = axis_min;
        axmax = axis_max;
        // Equal limits from the caller fix only the lower end; the upper end is taken from the
        // data.
        if (axmin == axmax) axmax = largest();
    } else if (option == 0) {
        axmax = largest();
        axmin = smallest();
    }
    // Stored before the test for equal limits, so even a call that prints only the warning changes
    // what a later call reuses.
    printfunc_module.axmin = axmin;
    printfunc_module.axmax = axmax;

    if (axmax == axmin) {
        write_empty(unit);
        write_free(unit, "**WARNING: All values are equal (" + real_text(axmax) + ")");
        write_empty(unit);
        return;
    }

    width = line_width(width, 80);
    const std::int64_t room = width - 20;
    const double scale = static_cast<double>(room) / (axmax - axmin);
    // The axis, not the single value, picks the number format, so the rows of a table normally
    // share one form. An axis 0 ... 10 uses fixed decimals, while 0 ... 0.05 spans no more than
    // 0.1 and uses exponents.
    const bool fixed = -1000.0 < axmin && axmin < 1000.0 && -1000.0 < axmax && axmax < 1000.0 &&
                       std::fabs(axmax) > 0.01 && std::fabs(axmax - axmin) > 0.1;
    const auto field = [&](double v) {
        if (fixed) {
            std::string f = fmt_f(v, 12, 3);
            // A value far outside the axis range does not fit the fixed form.
            if (f.find_first_not_of('*') != std::string::npos) return f;
        }
        return fmt_es(v, 12, 3);
    };

    write_empty(unit);
    write_empty(unit);
    write_line(unit, " " + rtrim(title));
    write_empty(unit);
    for (std::int64_t i = 1; i <= count; ++i) {
        const double v = value(i - 1);
        // Four columns hold an index up to 9999. Larger ones are written at their full length,
        // which shifts the rest of that row to the right.
        std::string line = " " + (i <= 9999 ? fmt_i(i, 4) : fmt_i(i, 0)) + "  " + field(v) + " |";
        // A width of 20 or less leaves no room, and a negative room must not be turned into a
        // string length.
        if (room > 0) {
            // On an axis 0 ... 10 with width 80 the room is 60 and the scale 6: 2.5 gives 15
            // stars, 12 gives 60 stars and " ++", and a value below the axis gives none.
            const double k = std::trunc((v - axmin) * scale + 0.5);
            if (k > static_cast<double>(room))
                line += std::string(static_cast<std::size_t>(room), '*') + " ++";
            else if (k > 0.0)
                line += std::string(static_cast<std::size_t>(k), '*');
        }
        write_line(unit, line);
    }
    write_empty(unit);
}

void printxfunc(const std::int64_t& unit, std::string& line, std::span<const double> values,
                const std::int64_t& n, const std::int64_t& option) {
    if (!vector_count_fits(n, 1, values.size(), "values", "PRINTXFUNC")) return;
    const std::int64_t count = n;
    const auto refusal_head = [&] {
        write_empty(unit);
        write_empty(unit);
        write_line(unit, " " + line);
        write_empty(unit);
        write_empty(unit);
    };
    if (count > 1999) {
        refusal_head();
        write_free(unit, "**ERROR: More than 1999 points in curve");
        return;
    }
    const auto value = [&](std::int64_t i) { return values[static_cast<std::size_t>(i)]; };
    double lo = count > 0 ? value(0) : 0.0, hi = lo;
    for (std::int64_t i = 1; i < count; ++i) {
        if (value(i) < lo) lo = value(i);
        if (value(i) > hi) hi = value(i);
    }
    if (count > 0 && lo == hi) {
        refusal_head();
        write_line(unit, ld_line("**ERROR: All values equal (in PRINTFUNCX)", lo));
        return;
    }
    // Moves the start of the bars to zero for all-positive data, so their lengths compare the
    // values themselves. For values 10 ... 20, the value 10 then gets about half of the 59 stars
    // instead of none. Data reaching zero or below is not affected.
    if (option == 1 && lo > 0.0) lo = 0.0;
    const double scale = 59.0 / (hi - lo);

    write_empty(unit);
    write_empty(unit);
    // The title has to be printed before the loop, because line is overwritten by the first row.
    write_line(unit, " " + line);
    for (std::int64_t i = 1; i <= count; ++i) {
        const double v = value(i - 1);
        const std::string row =
            fmt_i(i, 4) + "  " + fmt_e(v, 11, 4) + " : " + bar(v - lo, scale, 59);
        // The caller's text serves as the row buffer: after the call it holds the last row, cut or
        // padded to its own length. The printed line uses the full row and is not cut.
        put_text(line, row);
        write_line(unit, " " + rtrim(row));
    }
    write_line(unit, ld_line(" "));
}

// ---- lists of values ----------------------------------------------------------------------------------

void realprt(const std::string& title, std::span<const double> values, const std::int64_t& n) {
    if (!vector_count_fits(n, 1, values.size(), "values", "REALPRT")) return;
    const std::int64_t count = std::max<std::int64_t>(n, 0);
    // A blank title drops the whole title block including its empty lines, whereas real2prt prints
    // the block in any case.
    if (len_ch(title) > 0) title_block(kTerm, title);
    std::string row;
    for (std::int64_t i = 0; i < count; ++i) {
        row += " " + fmt_e(values[static_cast<std::size_t>(i)], 10, 3);
        // A row is written after every seventh value and after the last one, so ten values give
        // rows of seven and three.
        if ((i + 1) % 7 == 0 || i + 1 == count) {
            write_line(kTerm, row);
            row.clear();
        }
    }
    // The closing empty line appears only when the last row is full, or when there are no values
    // at all.
    if (count % 7 == 0) write_empty(kTerm);
}

void real2prt(const std::int64_t& unit, const std::string& title, std::span<const double> values,
              const std::int64_t& n) {
    if (!vector_count_fits(n, 1, values.size(), "values", "REAL2PRT")) return;
    const std::int64_t count = std::max<std::int64_t>(n, 0);
    title_block(unit, title);
    std::string row;
    for (std::int64_t i = 0; i < count; ++i) {
        row += " " + fmt_e(values[static_cast<std::size_t>(i)], 9, 2);
        // Rows of eight here, since each value takes one column less than in realprt. The second
        // condition writes out a shorter last row.
        if ((i + 1) % 8 == 0 || i + 1 == count) {
            write_line(unit, row);
            row.clear();
        }
    }
    if (count % 8 == 0) write_line(unit, " ");
}

}  // namespace kx
