// Element-wise arithmetic on images and volumes.
#include "inc2d/dadadulib_arith.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "inc2d/inc2d_detail.h"
#include "inc2d/vectorlib.h"

namespace kx {

namespace {

// First argument of write_line for the second line of a two-line error message; the first line
// goes through say.
constexpr std::int64_t kOut = 6;

using inc2d_detail::mask_sums;
using inc2d_detail::say;

// A count no buffer can hold: what an overflowing product of sizes becomes, so that the count
// guard refuses it (and doubling it for complex data cannot overflow).
constexpr std::int64_t kTooMany = INT64_MAX / 4;

// The element count nx*ny*nz (0 when a size is below 1).
std::int64_t count_of(std::int64_t nx, std::int64_t ny, std::int64_t nz = 1) {
    // Sizes below 1 leave here, so the overflow test below sees only positive factors and the
    // loops run over 0 elements.
    if (nx < 1 || ny < 1 || nz < 1) return 0;
    std::int64_t n = 0;
    // The || chain stops at the first overflow, so nz is multiplied only into an nx*ny that fits.
    // With all three sizes 4000000 the first product is 1.6e13, and the second, 6.4e19, exceeds
    // the 64-bit range, so kTooMany is returned.
    if (__builtin_mul_overflow(nx, ny, &n) || __builtin_mul_overflow(n, nz, &n) || n > kTooMany) return kTooMany;
    return n;
}

// True when `values` doubles fit every span given (the count-guard message otherwise).
template <class... Spans>
bool fits(std::int64_t values, const char* routine, const Spans&... spans) {
    // The fold over && stops at the first span that is too small, so a refused call checks no
    // further buffers.
    return (vector_count_fits(values, 1, spans.size(), "values", routine) && ...);
}

std::string value_text(double v) {
    // The number is written into a blank buffer and cut at the length len_ch finds; the max with 0
    // keeps a negative length from turning into a huge size_t.
    std::string text(32, ' ');
    std::int64_t len = 0, err = 0;
    real_to_text(v, text, len, err);
    return text.substr(0, static_cast<std::size_t>(std::max<std::int64_t>(len_ch(text), 0)));
}

// The used part of a text argument (trailing blanks cut).
std::string trimmed(std::string_view text) {
    // An empty or all-blank text gives npos and becomes the empty string. Only blanks are cut;
    // tabs and other characters stay.
    const std::size_t end = text.find_last_not_of(' ');
    return std::string(end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1));
}

// The two-character code of an option text ("" when it is shorter).
std::string_view code2(std::string_view option) { return option.size() < 2 ? std::string_view{} : option.substr(0, 2); }

// The element-wise two-buffer operations shared by the 2D and 3D routines. n elements (pairs
// when complex); conj_scale scales the conjugate product of complex data. False for an unknown
// option (out untouched).
bool two_buffers(const double* a, const double* b, double* out, std::int64_t n, bool is_complex,
                 std::string_view code, double conj_scale) {
    // For real data the conjugate product is the plain product, so CO shares the MU loop and
    // conj_scale is not applied. Each loop reads element i of both inputs before it writes element
    // i, which is what lets out be the same buffer as a or b.
    if (!is_complex) {
        if (code == "AD") {
            for (std::int64_t i = 0; i < n; ++i) out[i] = a[i] + b[i];
        } else if (code == "SU") {
            for (std::int64_t i = 0; i < n; ++i) out[i] = a[i] - b[i];
        } else if (code == "MU" || code == "CO") {
            for (std::int64_t i = 0; i < n; ++i) out[i] = a[i] * b[i];
        } else if (code == "DI") {
            for (std::int64_t i = 0; i < n; ++i) out[i] = b[i] != 0.0 ? a[i] / b[i] : 0.0;
        } else if (code == "EX") {
            for (std::int64_t i = 0; i < n; ++i) out[i] = b[i] != 0.0 ? b[i] : a[i];
        } else if (code == "ME") {
            // std::max returns its first argument unless a < b holds, so a NaN in a is kept and a
            // NaN in b is dropped in favour of a.
            for (std::int64_t i = 0; i < n; ++i) out[i] = std::max(a[i], b[i]);
        } else {
            // The code is matched before any loop runs, so this return is reached with nothing
            // written, and an unknown option is reported even when n is 0.
            return false;
        }
        return true;
    }
    // Sum and difference act on the two parts independently, so they run over all 2n values; the
    // other options step through the pairs.
    const std::int64_t m = 2 * n;
    if (code == "AD") {
        for (std::int64_t i = 0; i < m; ++i) out[i] = a[i] + b[i];
    } else if (code == "SU") {
        for (std::int64_t i = 0; i < m; ++i) out[i] = a[i] - b[i];
    } else if (code == "MU") {
        for (std::int64_t i = 0; i < m; i += 2) {
            // All four parts are copied before the first write. With out the same buffer as a or
            // b, writing out[i] would otherwise change a real part that out[i + 1] still needs.
            // Example: (1, 2)*(3, 4) gives (3 - 8, 4 + 6) = (-5, 10).
            const double ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
            out[i] = ar * br - ai * bi;
            out[i + 1] = ar * bi + ai * br;
        }
    } else if (code == "DI") {
        for (std::int64_t i = 0; i < m; i += 2) {
            const double ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
            // The quotient is a*conj(b)/|b|^2. Example: (1, 2)/(3, 4) has d = 25 and gives (11/25,
            // 2/25) = (0.44, 0.08). A divisor whose squared parts both underflow to 0 is treated
            // as 0 as well.
            const double d = br * br + bi * bi;
            // A divisor of amplitude 0 gives 0, as the real division does.
            out[i] = d != 0.0 ? (ar * br + ai * bi) / d : 0.0;
            out[i + 1] = d != 0.0 ? (ai * br - ar * bi) / d : 0.0;
        }
    } else if (code == "CO") {
        for (std::int64_t i = 0; i < m; i += 2) {
            const double ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
            // Example: (1, 2) with (3, 4) gives (3 + 8, 6 - 4) = (11, 2) before scaling.
            // Exchanging a and b would flip the sign of the imaginary part.
            out[i] = (ar * br + ai * bi) * conj_scale;
            out[i + 1] = (ai * br - ar * bi) * conj_scale;
        }
    } else if (code == "EX") {
        for (std::int64_t i = 0; i < m; i += 2) {
            const double ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
            const bool take_b = br * br + bi * bi != 0.0;
            out[i] = take_b ? br : ar;
            out[i + 1] = take_b ? bi : ai;
        }
    } else if (code == "ME") {
        for (std::int64_t i = 0; i < m; i += 2) {
            const double ar = a[i], ai = a[i + 1], br = b[i], bi = b[i + 1];
            // Squared amplitudes order the same way as amplitudes, so no root is needed. The
            // comparison is strict, so a tie takes b: (3, 4) against (0, 5) is 25 against 25 and
            // gives (0, 5).
            const bool take_a = ar * ar + ai * ai > br * br + bi * bi;
            out[i] = take_a ? ar : br;
            out[i + 1] = take_a ? ai : bi;
        }
    } else {
        return false;
    }
    return true;
}

// Applies f to n values of in into out after the count guard.
template <class F>
void each(std::span<const double> in, std::span<double> out, std::int64_t n, const char* routine, F f) {
    // An empty count returns before the guard and so prints nothing. Each result depends on the
    // input value at the same index only, so in and out may be the same buffer.
    if (n < 1 || !fits(n, routine, in, out)) return;
    const double* pi = in.data();
    double* po = out.data();
    for (std::int64_t i = 0; i < n; ++i) po[i] = f(pi[i]);
}

void square_values(std::span<const double> in, std::span<double> out, std::int64_t n, bool is_complex,
                   const char* routine) {
    // The guard counts single values, hence the doubling, while vc_square is handed the number of
    // pairs.
    if (n < 1 || !fits(is_complex ? 2 * n : n, routine, in, out)) return;
    if (is_complex)
        vc_square(in, out, n);
    else
        vr_square(in, out, n);
}

}  // namespace

// ---- two buffers --------------------------------------------------------------------------------

void inc2d_two_images(std::span<const double> a, std::span<const double> b, std::span<double> out,
                      const std::int64_t& nx, const std::int64_t& ny, const bool& is_complex,
                      std::string_view option, std::int64_t& ierr) {
    // The buffers are checked before the option, so when both are wrong only the size is reported.
    const std::int64_t n = count_of(nx, ny);
    if (!fits(is_complex ? 2 * n : n, "INC2D_TWO_IMAGES", a, b, out)) {
        ierr = 1;
        return;
    }
    // Used by the complex CO option only. A 4 by 8 image gives 1/32 = 0.03125; the test on n
    // avoids a division by 0 for an empty image.
    const double scale = n > 0 ? 1.0 / static_cast<double>(n) : 1.0;
    if (!two_buffers(a.data(), b.data(), out.data(), n, is_complex, code2(option), scale)) {
        say("**ERROR: Incorrect option specified (INC2D_TWO_IMAGES)");
        write_line(kOut, "         Option = " + trimmed(option));
        ierr = 1;
        return;
    }
    ierr = 0;
}

void inc3d_two3dim(std::span<const double> a, std::span<const double> b, std::span<double> out,
                   const bool& is_complex, const std::int64_t& nx, const std::int64_t& ny,
                   const std::int64_t& nz, std::string_view option, std::int64_t& ierr) {
    const std::int64_t n = count_of(nx, ny, nz);
    if (!fits(is_complex ? 2 * n : n, "INC3D_TWO3DIM", a, b, out)) {
        ierr = 1;
        return;
    }
    // The factor 1.0 leaves the complex CO unscaled, so a volume with nz = 1 gives nx*ny times
    // what inc2d_two_images gives for the same data.
    if (!two_buffers(a.data(), b.data(), out.data(), n, is_complex, code2(option), 1.0)) {
        say("**ERROR: Incorrect option specified: " + trimmed(option) + " (INC3D_TWO3DIM)");
        ierr = 1;
        return;
    }
    ierr = 0;
}

void inc2d_addimg(std::span<const double> a, std::span<const double> b, std::span<double> out,
                  const std::int64_t& nx, const std::int64_t& ny) {
    // There is no check here: a product of sizes that overflows arrives as kTooMany and is left to
    // the count guard of vr_add. The caller gets no error code.
    vr_add(a, b, out, count_of(nx, ny));
}

void inc3d_add_dens(std::span<const double> a, std::span<const double> b, std::span<double> out,
                    const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz) {
    vr_add(a, b, out, count_of(nx, ny, nz));
}

void inc3d_mult_dens(std::span<const double> a, std::span<const double> b, std::span<double> out,
                     const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz) {
    vr_multiply(a, b, out, count_of(nx, ny, nz));
}

void inc2d_divimg(std::span<const double> a, std::span<const double> b, std::span<double> out,
                  const std::int64_t& nx, const std::int64_t& ny) {
    vr_divide(a, b, out, count_of(nx, ny));
}

void inc2d_between(std::span<const double> a, std::span<const double> b, const std::int64_t& nx,
                   const std::int64_t& ny, std::span<double> out, const double& f) {
    const std::int64_t n = count_of(nx, ny);
    // Outside the open range 0 to 1 one buffer is simply copied, so f is clamped and never
    // extrapolates, and the size of the other buffer is not checked.
    if (f <= 0.0) {
        vr_move(a, out, n);
    } else if (f >= 1.0) {
        vr_move(b, out, n);
    } else {
        if (n < 1 || !fits(n, "INC2D_BETWEEN", a, b, out)) return;
        // Example: f = 0.25 with a = 8 and b = 4 gives 0.75*8 + 0.25*4 = 7.
        const double g = 1.0 - f, h = f;
        for (std::int64_t i = 0; i < n; ++i) out[i] = g * a[i] + h * b[i];
    }
}

void lincimg(std::span<const double> a, std::span<const double> b, std::span<double> out, const std::int64_t& nx,
             const std::int64_t& ny, const bool& is_complex, const double& wa, const double& wb) {
    const std::int64_t n = count_of(nx, ny) * (is_complex ? 2 : 1);
    if (n < 1 || !fits(n, "LINCIMG", a, b, out)) return;
    // The weights come in by reference and could refer to an element of out; the local copies keep
    // them constant while the loop writes. The same holds for the constants copied in the routines
    // below.
    const double p = wa, q = wb;
    for (std::int64_t i = 0; i < n; ++i) out[i] = p * a[i] + q * b[i];
}

// ---- one buffer and a constant ------------------------------------------------------------------

void inc2d_arithm(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                  const std::int64_t& ny, const bool& is_complex, std::string_view option, const double& c,
                  std::int64_t& ierr) {
    // Complex data is taken as 2N separate values, so AD and SU change the imaginary parts too:
    // adding 3 to the pair (1, 2) gives (4, 5).
    const std::int64_t n = count_of(nx, ny) * (is_complex ? 2 : 1);
    if (!fits(n, "ARITHM", in, out)) {
        ierr = 1;
        return;
    }
    const std::string_view code = code2(option);
    if (code == "AD") {
        vr_cadd(in, out, n, c);
    } else if (code == "SU") {
        vr_csubtract(in, out, n, c);
    } else if (code == "MU") {
        vr_cmultiply(in, out, n, c);
    } else if (code == "DI") {
        // Tested before anything is written, so out is still untouched when this error returns.
        if (c == 0.0) {
            say("**ERROR: Division by zero wanted (ARITHM)");
            ierr = 1;
            return;
        }
        // One division serves the whole buffer; the results can differ from in/c in the last
        // digit.
        vr_cmultiply(in, out, n, 1.0 / c);
    } else {
        say("**ERROR: Incorrect arithm option (ARITHM)");
        ierr = 1;
        return;
    }
    ierr = 0;
}

// ---- single-buffer functions --------------------------------------------------------------------

void inc2d_square(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                  const std::int64_t& ny, const bool& is_complex) {
    square_values(in, out, count_of(nx, ny), is_complex, "INC2D_SQUARE");
}

void inc3d_square(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                  const std::int64_t& ny, const std::int64_t& nz, const bool& is_complex) {
    square_values(in, out, count_of(nx, ny, nz), is_complex, "INC3D_SQUARE");
}

void inc2d_square_root(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                       const std::int64_t& ny) {
    // A NaN is not below 0, so it goes through sqrt and stays a NaN.
    each(in, out, count_of(nx, ny), "INC2D_SQUARE_ROOT", [](double v) { return v < 0.0 ? 0.0 : std::sqrt(v); });
}

void inc2d_nth_root(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                    const std::int64_t& ny, std::int64_t& n) {
    // n is the caller's variable, and it is corrected before the buffers are checked, so the
    // change remains even when the call is refused.
    if (n <= 0) n = 1;
    const std::int64_t root = n;
    const double e = 1.0 / static_cast<double>(root);
    // root is at least 1 here, so the remainder is 0 or 1 and never negative.
    const bool odd = root % 2 == 1;
    each(in, out, count_of(nx, ny), "INC2D_NTH_ROOT", [&](double v) {
        if (root == 1) return v;
        // pow with a negative base and a fractional exponent gives a NaN, so a negative value is
        // handled through its absolute value. Example: -8 with n = 3 gives -pow(8, 1/3), about -2,
        // while -4 with n = 2 gives 0.
        if (v >= 0.0) return std::pow(v, e);
        if (v < 0.0) return odd ? -std::pow(-v, e) : 0.0;
        return v;  // NaN stays what it was
    });
}

void inc2d_expo(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                const std::int64_t& ny, const double& p) {
    const double q = p;
    // trunc of an infinity equals itself, so without the isfinite test an infinite exponent would
    // pass as a whole number.
    const bool whole = std::isfinite(q) && std::trunc(q) == q;
    each(in, out, count_of(nx, ny), "INC2D_EXPO", [&](double v) {
        // Example: v = -2 with p = 3 goes on to pow and gives -8; v = -4 with p = 0.5 stops here
        // and gives 0.
        if (v < 0.0 && !whole) return 0.0;
        // pow would return an infinity for a zero base with a negative exponent. With p = 0 this
        // test does not apply, and pow(0, 0) gives 1.
        if (v == 0.0 && q < 0.0) return 0.0;
        return std::pow(v, q);
    });
}

void inc3d_absolute(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                    const std::int64_t& ny, const std::int64_t& nz) {
    each(in, out, count_of(nx, ny, nz), "INC3D_ABSOLUTE", [](double v) { return std::fabs(v); });
}

void inc3d_tricky_log(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                      const std::int64_t& ny, const std::int64_t& nz) {
    // Adding 1 keeps the argument of the logarithm at 1 or more, so results are never negative and
    // 0 stays 0. Example: 99 gives log10(100) = 2.
    each(in, out, count_of(nx, ny, nz), "INC3D_TRICKY_LOG",
         [](double v) { return v < 0.0 ? 0.0 : std::log10(v + 1.0); });
}

void inc2d_tricky_log(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                      const std::int64_t& ny) {
    // The image is handled as a volume of one section, so a buffer that is too small is reported
    // under the name INC3D_TRICKY_LOG.
    inc3d_tricky_log(in, out, nx, ny, 1);
}

void fill_blanks(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const double& value) {
    const std::int64_t n = count_of(nx, ny);
    if (n < 1 || !fits(n, "FILL_BLANKS", dens)) return;
    const double x = value;
    for (std::int64_t i = 0; i < n; ++i)
        if (dens[i] == 0.0) dens[i] = x;
}

void inc3d_fill_blanks(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                       const std::int64_t& ny, const std::int64_t& nz, const double& value) {
    const std::int64_t n = count_of(nx, ny, nz);
    if (n < 1 || !fits(n, "INC3D_FILL_BLANKS", in, out)) return;
    const double x = value;
    // Only the blanks are written. To end up with a complete volume the caller passes the same
    // buffer twice or an out that already holds the data.
    for (std::int64_t i = 0; i < n; ++i)
        if (in[i] == 0.0) out[i] = x;
}

void inc2d_threshim(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const double& t,
                    const std::int64_t& mode) {
    const double x = t;
    // Mode -1 raises low values to t; every other mode, 0 included, caps high values at t. With t
    // = 5 the values 3 and 7 become 5 and 7 in mode -1, and 3 and 5 otherwise.
    if (mode == -1)
        vr_threshold(dens, dens, count_of(nx, ny), x);
    else
        each(dens, dens, count_of(nx, ny), "INC2D_THRESHIM", [x](double v) { return std::min(x, v); });
}

void inc3d_threshold(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz, const double& t, const std::int64_t& mode) {
    const double x = t;
    if (mode == -1)
        vr_threshold(in, out, count_of(nx, ny, nz), x);
    else if (mode == 1)
        each(in, out, count_of(nx, ny, nz), "INC3D_THRESHOLD", [x](double v) { return std::min(x, v); });
}

void inc3d_binarize(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                    const std::int64_t& ny, const std::int64_t& nz, const double& t, double& fraction) {
    const std::int64_t n = count_of(nx, ny, nz);
    // Set before the checks, so an empty or refused call still returns a defined fraction.
    fraction = 0.0;
    if (n < 1 || !fits(n, "INC3D_BINARIZE", in, out)) return;
    const double x = t;
    std::int64_t ones = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        // The threshold itself counts as a one, and a NaN compares false and becomes 0. Example:
        // 1, 2, 3, 4 with t = 3 gives 0, 0, 1, 1 and a fraction of 2/4 = 0.5.
        const bool one = in[i] >= x;
        out[i] = one ? 1.0 : 0.0;
        ones += one ? 1 : 0;
    }
    fraction = static_cast<double>(ones) / static_cast<double>(n);
}

void inc2d_threshold(std::span<double> dens, const bool& is_complex, const std::int64_t& nx,
                     const std::int64_t& ny, std::string_view mode, const double& low, const double& high,
                     const double& low_value, const double& high_value) {
    // substr shortens itself to a text that is too short, so any length is accepted here. The
    // match is case-sensitive, and longer words such as LOWER match by their beginning.
    const bool both = mode.substr(0, 4) == "BOTH";
    const bool lower = both || mode.substr(0, 3) == "LOW";
    const bool upper = both || mode.substr(0, 4) == "HIGH";
    const std::int64_t n = count_of(nx, ny);
    if ((!lower && !upper) || n < 1 || !fits(is_complex ? 2 * n : n, "INC2D_THRESHOLD", dens)) return;
    const double lo = low, hi = high, lv = low_value, hv = high_value;
    if (!is_complex) {
        for (std::int64_t i = 0; i < n; ++i) {
            // The upper test sees the value the lower test may just have put in. With low = 0,
            // high = 10, low_value = 20 and high_value = 5, an input of -1 becomes 20 and then 5.
            double v = dens[i];
            if (lower && v <= lo) v = lv;
            if (upper && v >= hi) v = hv;
            dens[i] = v;
        }
        return;
    }
    for (std::int64_t i = 0; i < 2 * n; i += 2) {
        // The limits are compared with the squared amplitude, so a cut at amplitude 5 needs a
        // limit of 25. A pair exactly on a limit is kept, whereas the real branch replaces a value
        // equal to it; low_value and high_value play no part here.
        const double s = dens[i] * dens[i] + dens[i + 1] * dens[i + 1];
        if ((lower && lo > s) || (upper && s > hi)) dens[i] = dens[i + 1] = 0.0;
    }
}

// ---- removal of a weighted mean -----------------------------------------------------------------

void inc2d_zero_float(std::string_view mode, std::span<const double> in, std::span<double> out,
                      std::span<const double> mask, const std::int64_t& nx, const std::int64_t& ny,
                      std::int64_t& ierr) {
    // front() must not be called on an empty view, so an empty mode becomes a blank, which the
    // next test rejects.
    const char m = mode.empty() ? ' ' : mode.front();
    if (m != 'M' && m != 'S' && m != 'W') {
        say("**ERROR: Wrong norm variance mode specified (INC2D_ZERO_FLOAT)");
        ierr = 1;
        return;
    }
    const std::int64_t n = count_of(nx, ny);
    // The mode is checked first, so a wrong mode is an error even for an empty image. Leaving here
    // keeps an empty image away from the division by the sum of weights.
    if (n < 1) {
        ierr = 0;
        return;
    }
    if (!fits(n, "INC2D_ZERO_FLOAT", in, out, mask)) {
        ierr = 1;
        return;
    }
    // The whole mask is checked before the first write. Checking inside the output loop could
    // leave a half-changed image behind, which would lose data when out is the same buffer as in.
    for (std::int64_t i = 0; i < n; ++i) {
        const double w = mask[i];
        if (w > 1.0 || w < 0.0) {
            say("**ERROR: Incorrect mask given (INC2D_ZERO_FLOAT)");
            write_line(kOut, std::string(w > 1.0 ? "         Pixel density > 1 found = "
                                                 : "         Pixel density < 0 found = ") +
                                 value_text(w));
            ierr = 1;
            return;
        }
    }
    // Pixels of weight 0 add nothing to either sum, so the three modes share them.
    double sw = 0.0, swv = 0.0;
    // A mask whose weights are all 0 fails here, so the division below does not meet a zero sum.
    if (!mask_sums(in, mask, n, "INC2D_ZERO_FLOAT", sw, swv)) {
        ierr = 1;
        return;
    }
    // Example: values 2, 4, 9 with mask 1, 1, 0 give sw = 2, swv = 6 and a mean of 3. Mode M then
    // writes -1, 1, 0, while S and W write -1, 1, 6, since they shift the pixels outside the mask
    // too.
    const double mean = swv / sw;
    if (m == 'M') {
        for (std::int64_t i = 0; i < n; ++i) out[i] = (in[i] - mean) * mask[i];
    } else {
        for (std::int64_t i = 0; i < n; ++i) out[i] = in[i] - mean;
    }
    ierr = 0;
}

}  // namespace kx
