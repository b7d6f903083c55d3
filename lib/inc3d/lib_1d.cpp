// One-dimensional signal utilities.
#include "inc3d/lib_1d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "fft/arraylib.h"
#include "fft/fft_lib.h"
#include "imagefile/imagelib.h"
#include "inc2d/vectorlib.h"

namespace kx {
namespace {

// The first letter of a mode word after leading blanks; a blank for an empty word.
char first_letter(const std::string& mode) {
    const std::size_t i = mode.find_first_not_of(' ');
    return i == std::string::npos ? ' ' : mode[i];
}

// per is the number of values an element takes: 1 for a real line, 2 for a complex one, so 100
// complex elements ask for 200 values. Callers stop on false before touching the arrays.
bool line_fits(std::int64_t n, std::span<const double> a, std::int64_t per, const char* what, const char* routine) {
    return vector_count_fits(n, per, a.size(), what, routine);
}

// exp(-x^2/g), with a zero width the limit: 1 at the origin, 0 elsewhere.
double gauss(double x2, double g) {
    // The origin is tested before the width, so that x2 = 0 with g = 0 gives 1 instead of the
    // undefined 0/0.
    if (x2 == 0.0) return 1.0;
    if (g == 0.0) return 0.0;
    return std::exp(-x2 / g);
}

// The squared 1/e width of a cut-off; one given in elements is written back as a fraction of n/2.
double squared_width(double& cutoff, std::int64_t n) {
    // With n = 100, a cut-off of 0.2 gives w = 0.2*50 = 10 and returns 100; a cut-off of 10 also
    // returns 100 and is changed to 0.2 in the caller's variable. Exactly 1 counts as the
    // fraction, so it means n/2 elements and not one element. Zero stays zero and gives width 0.
    const double half = static_cast<double>(n) / 2.0;
    if (cutoff > 0.0 && cutoff <= 1.0) {
        const double w = cutoff * half;
        return w * w;
    }
    const double w = cutoff;
    cutoff = w / half;
    return w * w;
}

// Work line := the line as complex values (imaginary parts 0), then its unscaled transform.
bool forward_of_line(std::span<const double> line, std::span<double> work, std::int64_t n, std::int64_t& ierr) {
    // work needs 2n values and must not overlap line, since it is cleared before the line is
    // copied in. The n real values are then spread to complex pairs in place.
    vr_set(work, 2 * n, 0.0);
    vr_move(line, work, n);
    real_to_complex(work, work, n);
    const bool forward = true, scale = false;
    inc1d_fft(work, n, forward, scale, ierr);
    return ierr == 0;
}

// The scaled backward transform of work, its real parts packed into the first n values.
bool backward_to_line(std::span<double> work, std::int64_t n, std::int64_t& ierr) {
    // Scaling is done here and not in forward_of_line, so a forward and backward pair scales once.
    // On failure work is left as the transform left it, without the packing to n real values.
    const bool forward = false, scale = true;
    inc1d_fft(work, n, forward, scale, ierr);
    if (ierr != 0) return false;
    complex_to_real(work, work, n);
    return true;
}

}  // namespace

// Tests each element inside the margins against its cyclic neighbours and hands the peaks to
// place_1d, which keeps the list sorted with the highest first. Positions count from 1, so a 0
// marks an unused entry. width, maxpeaks and margin are corrected in the caller's variables.
void all_1d_peaks(std::span<const double> line, const std::int64_t& n, std::int64_t& width, std::int64_t& maxpeaks,
                  std::span<double> positions, std::span<double> values, std::int64_t& margin) {
    static const char* const kRoutine = "ALL_1D_PEAKS";
    if (width % 2 == 0) {
        write_empty(6);
        write_free(6, "**ERROR: EVEN width for peak search needed");
        errline("ALL_1D_PEAKS SUBROUTINE");
        return;
    }
    // A negative odd width also arrives here, since -3 % 2 is -1, and becomes 3; 9 becomes 7.
    // Width 1 gives half = 0: the window then holds just the element itself, and each one tested
    // counts as a peak.
    if (width < 1) width = 3;
    if (width > 7) width = 7;
    const std::int64_t half = width / 2;
    const std::int64_t m = n;
    if (maxpeaks > m) maxpeaks = m;
    if (margin < 0) margin = 0;
    const std::int64_t cap = std::max<std::int64_t>(maxpeaks, 0);
    if (!line_fits(m, line, 1, "values", kRoutine) ||
        !vector_count_fits(cap, 1, positions.size(), "peaks", kRoutine) ||
        !vector_count_fits(cap, 1, values.size(), "peaks", kRoutine))
        return;
    std::fill_n(positions.begin(), cap, 0.0);
    std::fill_n(values.begin(), cap, 0.0);
    std::int64_t count = 0;
    const double distance = static_cast<double>(half);
    for (std::int64_t i = margin + 1; i <= m - margin; ++i) {
        const double v = line[static_cast<std::size_t>(i - 1)];
        bool peak = true;
        for (std::int64_t j = i - half; j <= i + half && peak; ++j) {
            // The window is cyclic: positions below 1 wrap to the end, above n to the start.
            const std::int64_t w = ((j - 1) % m + m) % m + 1;
            // The comparison is strict, so two equal neighbours at the top of a plateau are both
            // refused. Skipping w == i also covers lines shorter than the window, where the wrap
            // comes back to the element itself.
            if (w != i && !(v > line[static_cast<std::size_t>(w - 1)])) peak = false;
        }
        if (peak) place_1d(values, positions, v, static_cast<double>(i), count, cap, distance);
    }
}

// Decides between a new peak and the listed ones no further than distance from it. One higher
// neighbour rejects the new peak and leaves the list as it was; otherwise all near neighbours are
// removed to make room. The new peak itself is not entered here, that is left to place_1d.
void dist_1d(const double& distance, std::span<double> values, std::span<double> positions, const double& value,
             const double& position, std::int64_t& count, bool& reject) {
    static const char* const kRoutine = "DIST_1D";
    reject = false;
    const std::int64_t m = count;
    if (!vector_count_fits(m, 1, values.size(), "peaks", kRoutine) ||
        !vector_count_fits(m, 1, positions.size(), "peaks", kRoutine)) {
        reject = true;
        return;
    }
    const double d = distance, v = value, p = position;
    auto near = [&](std::int64_t i) { return std::fabs(positions[static_cast<std::size_t>(i)] - p) <= d; };
    for (std::int64_t i = 0; i < m; ++i) {
        // An equal value does not reject: with distance 2, a listed 5.0 at position 10 gives way
        // to a new 5.0 at position 12. This pass must finish before the removal below starts, so
        // that a rejected peak costs no entries.
        if (near(i) && values[static_cast<std::size_t>(i)] > v) {
            reject = true;
            return;
        }
    }
    // Compacts in place and keeps the order, so a sorted list stays sorted. kept never passes i,
    // so near(i) still reads an entry that has not been overwritten.
    std::int64_t kept = 0;
    for (std::int64_t i = 0; i < m; ++i) {
        if (near(i)) continue;
        values[static_cast<std::size_t>(kept)] = values[static_cast<std::size_t>(i)];
        positions[static_cast<std::size_t>(kept)] = positions[static_cast<std::size_t>(i)];
        ++kept;
    }
    for (std::int64_t i = kept; i < m; ++i) values[static_cast<std::size_t>(i)] = positions[static_cast<std::size_t>(i)] = 0.0;
    count = kept;
}

// Inserts one peak into a list sorted by falling value. count is the number of entries in use and
// must lie in 0..maxpeaks; it can shrink on the way, when dist_1d removes several neighbours for
// one new peak.
void place_1d(std::span<double> values, std::span<double> positions, const double& value, const double& position,
              std::int64_t& count, const std::int64_t& maxpeaks, const double& distance) {
    static const char* const kRoutine = "PLACE_1D";
    const std::int64_t cap = maxpeaks;
    const double v = value, p = position;
    if (cap < 1) return;
    if (!vector_count_fits(cap, 1, values.size(), "peaks", kRoutine) ||
        !vector_count_fits(cap, 1, positions.size(), "peaks", kRoutine))
        return;
    if (count < 0 || count > cap) {
        write_empty(6);
        write_free(6, "**ERROR: Peak count outside the list (PLACE_1D)");
        return;
    }
    if (count == 0) {
        values[0] = v;
        positions[0] = p;
        count = 1;
        return;
    }
    // The last entry is the lowest, so a full list can refuse a value that does not exceed it
    // without looking at distances.
    if (count == cap && !(v > values[static_cast<std::size_t>(count - 1)])) return;
    bool reject = false;
    dist_1d(distance, values, positions, v, p, count, reject);
    if (reject) return;
    // After the last entry whose value is >= the new one.
    std::int64_t at = 0;
    while (at < count && values[static_cast<std::size_t>(at)] >= v) ++at;
    const std::int64_t last = std::min(count, cap - 1);  // the entry that moves to the end, or drops out
    // Runs from the end down so that no entry is overwritten before it has moved. With cap = 3 and
    // count = 3, last is 2 and the old third entry drops out; with count = 2, last is also 2 and
    // the second entry moves into the free slot.
    for (std::int64_t i = last; i > at; --i) {
        values[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i - 1)];
        positions[static_cast<std::size_t>(i)] = positions[static_cast<std::size_t>(i - 1)];
    }
    if (at < cap) {
        values[static_cast<std::size_t>(at)] = v;
        positions[static_cast<std::size_t>(at)] = p;
    }
    count = std::min(count + 1, cap);
}

// Transforms n complex values (2n doubles) in place as a single line of the 2D library's routine.
// Any error code from there is reduced to 1.
void inc1d_fft(std::span<double> data, const std::int64_t& n, const bool& forward, const bool& scale,
               std::int64_t& ierr) {
    const std::int64_t one = 1;
    inc2d_fft1d(data, one, n, forward, scale, ierr);
    if (ierr != 0) {
        write_empty(6);
        write_free(6, "**ERROR: Cannot calculate 1D FT (INC1D_FFT)");
        ierr = 1;
    }
}

void inc1d_filter(std::span<const double> line, std::span<double> work, const std::int64_t& n,
                  const double& low_cutoff, const double& low_transmission, const double& high_cutoff,
                  const std::string& mode, std::int64_t& ierr) {
    static const char* const kRoutine = "INC1D_FILTER";
    ierr = 1;
    const std::int64_t m = n;
    if (!line_fits(m, line, 1, "values", kRoutine) || !line_fits(m, work, 2, "values (doubled)", kRoutine)) return;
    // Local copies, because inc1d_bandim writes cut-offs back as fractions and the caller's values
    // are const.
    double low = low_cutoff, trans = low_transmission, high = high_cutoff;
    std::string pass;
    switch (first_letter(mode)) {
        case 'L':
            low = trans = 0.0;
            pass = "LOW_PASS";
            break;
        case 'H':
            high = 0.0;
            pass = "HIGH_PASS";
            break;
        // Any other letter, a blank mode included, ends up as band pass. The inverse filter 'I' of
        // inc1d_bandim is therefore not reachable through this routine.
        default:
            pass = "BAND_PASS";
    }
    if (!forward_of_line(line, work, m, ierr)) return;
    const bool is_complex = true;
    inc1d_bandim(work, work, m, is_complex, low, trans, high, pass);
    backward_to_line(work, m, ierr);
}

// Multiplies each element by a real factor that depends on its distance from element n/2 (counted
// from 0), so a transform must have its origin there. For n = 8 the distances run from -4 to 3. in
// and out may be the same array, as each value is read just before its own place is written. An
// unknown letter copies the values unchanged.
void inc1d_bandim(std::span<const double> in, std::span<double> out, const std::int64_t& n, const bool& is_complex,
                  double& low_cutoff, const double& low_transmission, double& high_cutoff,
                  const std::string& mode) {
    static const char* const kRoutine = "INC1D_BANDIM";
    const std::int64_t m = n;
    const std::int64_t per = is_complex ? 2 : 1;
    if (m < 1 || !line_fits(m, in, per, "values", kRoutine) || !line_fits(m, out, per, "values", kRoutine)) return;
    const char letter = first_letter(mode);
    const double t = low_transmission;
    double g = 0.0, c = 0.0;
    if (letter == 'H' || letter == 'I' || letter == 'B') g = squared_width(low_cutoff, m);
    if (letter == 'L' || letter == 'B') c = squared_width(high_cutoff, m);
    const std::int64_t origin = m / 2;
    for (std::int64_t k = 0; k < m; ++k) {
        const double x = static_cast<double>(k - origin);
        const double x2 = x * x;
        double f = 1.0;
        switch (letter) {
            case 'H':
                // The factor is t at the origin and rises towards 1 outside: with t = 0.1 it is
                // 0.1 at x = 0 and about 0.67 at the 1/e width.
                f = 1.0 - (1.0 - t) * gauss(x2, g);
                break;
            case 'I': {
                const double den = 1.0 - (1.0 - t) * gauss(x2, g);
                // The reciprocal of the 'H' factor, so t = 0.25 gives 4 at the origin. With t = 0
                // the denominator there is 0, and the element is left unchanged instead of
                // divided.
                f = den > 0.0 ? 1.0 / den : 1.0;
                break;
            }
            case 'B':
                f = (1.0 - (1.0 - t) * gauss(x2, g)) * gauss(x2, c);
                break;
            case 'L':
                f = gauss(x2, c);
                break;
            default:
                break;
        }
        for (std::int64_t j = 0; j < per; ++j) {
            const auto i = static_cast<std::size_t>(per * k + j);
            out[i] = in[i] * f;
        }
    }
}

void inc1d_acf(std::span<const double> line, std::span<double> work, const std::int64_t& n, const std::string& mode,
               std::int64_t& ierr) {
    static const char* const kRoutine = "INC1D_ACF";
    ierr = 1;
    const std::int64_t m = n;
    if (!line_fits(m, line, 1, "values", kRoutine) || !line_fits(m, work, 2, "values (doubled)", kRoutine)) return;
    if (!forward_of_line(line, work, m, ierr)) return;
    // The first three characters must match exactly, with no leading blanks skipped. For any other
    // word the transform is left alone and goes straight back.
    const std::string_view word = std::string_view(mode).substr(0, 3);
    if (word == "ACF") {
        vc_square(work, work, m);
    } else if (word == "SCF") {
        vc_amplitude(work, work, m);
    }
    backward_to_line(work, m, ierr);
}

// Works in three local complex lines, so a and b are not altered. out needs just n values and is
// written after the last transform has succeeded; on an error it keeps its contents.
void inc1d_ccf(std::span<const double> a, std::span<const double> b, std::span<double> out, const std::int64_t& n,
               const bool& mcf, std::int64_t& ierr) {
    static const char* const kRoutine = "INC1D_CCF";
    ierr = 1;
    const std::int64_t m = n;
    if (!line_fits(m, a, 1, "values", kRoutine) || !line_fits(m, b, 1, "values", kRoutine) ||
        !line_fits(m, out, 1, "values", kRoutine))
        return;
    const bool use_mcf = mcf;
    const std::int64_t len = 2 * std::max<std::int64_t>(m, 0);
    std::vector<double> d1, d2, d3;
    ea_alloc(d1, len, "DENS_LOCAL1", kRoutine);
    ea_alloc(d2, len, "DENS_LOCAL2", kRoutine);
    ea_alloc(d3, len, "DENS_LOCAL3", kRoutine);
    const bool forward = true, backward = false, scale = true, no_scale = false;
    vr_move(a, d1, m);
    real_to_complex(d1, d1, m);
    inc1d_fft(d1, m, forward, no_scale, ierr);
    if (ierr != 0) {
        write_empty(6);
        write_free(6, "**ERROR: Cannot calculate 1D FFT of input image (INC1D_CCF)");
        ierr = 1;
        return;
    }
    vr_move(b, d2, m);
    real_to_complex(d2, d2, m);
    inc1d_fft(d2, m, forward, no_scale, ierr);
    if (ierr != 0) {
        write_empty(6);
        write_free(6, "**ERROR: Cannot calculate 1D FFT of reference (INC1D_CCF)");
        ierr = 1;
        return;
    }
    vc_conjmult(d1, d2, d3, m);
    if (use_mcf) vc_amp_sqrt(d3, d3, m);
    inc1d_fft(d3, m, backward, scale, ierr);
    if (ierr != 0) {
        write_empty(6);
        write_free(6, "**ERROR: Cannot calculate reverse 1D FFT (INC1D_CCF)");
        ierr = 1;
        return;
    }
    complex_to_real(d3, out, m);
    ierr = 0;
}

// Unlike inc1d_acf there is no backward transform: the result stays in Fourier space, as n real
// values at the start of work.
void inc1d_power(std::span<const double> line, std::span<double> work, const std::int64_t& n, std::int64_t& ierr) {
    static const char* const kRoutine = "INC1D_POWER";
    ierr = 1;
    const std::int64_t m = n;
    if (!line_fits(m, line, 1, "values", kRoutine) || !line_fits(m, work, 2, "values (doubled)", kRoutine)) return;
    if (!forward_of_line(line, work, m, ierr)) return;
    vc_square(work, work, m);
    complex_to_real(work, work, m);
    vr_logmod(work, work, m);
    ierr = 0;
}

void inc1d_asq_filt(std::span<const double> in, std::span<double> out, const std::int64_t& n, std::int64_t& ierr) {
    static const char* const kRoutine = "INC1D_ASQ_FILT";
    // An empty line is no error: ierr is 0 and nothing is touched. From there on ierr is 1 until
    // the filter sets it.
    ierr = 0;
    const std::int64_t m = n;
    if (m < 1) return;
    ierr = 1;
    if (!line_fits(m, in, 1, "values", kRoutine) || !line_fits(m, out, 1, "values", kRoutine)) return;
    // Dividing the size avoids an overflow of 2*m. With m = 100, an array of 200 values is used
    // directly, including its second half; one of 199 takes the scratch line, and then a failing
    // filter leaves out untouched.
    if (out.size() / 2 >= static_cast<std::size_t>(m)) {
        asq_filt_1d(in, out, m, ierr);
        return;
    }
    // The filter works on 2n values; a result array of n values gets it through a scratch line.
    std::vector<double> work;
    ea_alloc(work, 2 * m, "DENS_LOCAL", kRoutine);
    asq_filt_1d(in, work, m, ierr);
    if (ierr != 0) return;
    vr_move(work, out, m);
}

}  // namespace kx
