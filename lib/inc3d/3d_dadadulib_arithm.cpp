// Keyword arithmetic on volumes and the masks of volumes built on it.
#include "inc3d/3d_dadadulib_arithm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "fft/arraylib.h"
#include "inc2d/vectorlib.h"
#include "inc3d/3d_dadadulib_spectra.h"
#include "inc3d/inc3d_detail.h"

namespace kx {

namespace {

using I = std::int64_t;

using inc3d_detail::say;
using inc3d_detail::volume_count;

// Checks sizes and both spans; the element count, or 0 after a message.
I checked_count(std::size_t in_size, std::size_t out_size, I nx, I ny, I nz, bool is_complex, const char* routine) {
    const I n = volume_count(nx, ny, nz, routine);
    if (n == 0) return 0;
    // A pair takes two doubles, so a complex 4*4*4 volume needs 128 values in each span, a real
    // one 64.
    const I per = is_complex ? 2 : 1;
    const char* what = is_complex ? "complex elements" : "values";
    if (!vector_count_fits(n, per, in_size, what, routine) || !vector_count_fits(n, per, out_size, what, routine))
        return 0;
    return n;
}

std::string trimmed(std::string_view text) {
    const I len = len_ch(text);
    // The length is clamped before the cast, because a negative one would wrap to a huge count and
    // substr would return the whole text.
    return std::string(text.substr(0, static_cast<std::size_t>(len < 0 ? 0 : len)));
}

std::string int_text(I value) {
    // 24 blanks are enough for any 64-bit integer, whose longest form is 20 characters with the
    // sign.
    std::string text(24, ' ');
    I length = 0, ierr = 0;
    integer_to_text(value, text, length, ierr);
    return text.substr(0, static_cast<std::size_t>(std::max<I>(length, 0)));
}

double param(std::span<const double> params, std::size_t i) { return i < params.size() ? params[i] : 0.0; }

// The nearest integer, halves away from zero; saturated (NaN gives 0) so that no parameter
// leaves the integer range.
I nint(double v) {
    if (std::isnan(v)) return 0;
    // The limits are tested before llround, whose result is unspecified when it does not fit.
    // 9.0e18 lies just below 2^63 (about 9.22e18), and both infinities are caught by these two
    // tests.
    if (v >= 9.0e18) return INT64_MAX;
    if (v <= -9.0e18) return INT64_MIN;
    return static_cast<I>(std::llround(v));
}

// t^2/a^2 with the limits of a vanishing semi-axis: 0 on the centre plane, infinity off it.
double ratio2(double t, double a) {
    // This test must come first: with t and a both 0 the quotient would be 0/0, a NaN that spreads
    // into the weight.
    if (t == 0.0) return 0.0;
    // An infinite term turns exp(-S) and 1/(1 + S) into 0 and makes S <= 1 false, so the low-pass
    // weights drop such a voxel without a special case.
    if (a == 0.0) return std::numeric_limits<double>::infinity();
    return (t * t) / (a * a);
}

// Semi-axes of a filter radius: a value in (0, 1] a fraction of each half size, any other a
// radius in voxels on all axes.
struct Axes {
    double ax, ay, az;
};
Axes filter_axes(double radius, I nx, I ny, I nz) {
    // A radius of 0.5 in a 64*64*32 volume gives semi-axes 16, 16 and 8, while 10 gives 10 on each
    // axis. Exactly 1 still means the full half size, not one voxel. A negative radius passes
    // through and acts by its magnitude, since ratio2 squares it.
    if (radius > 0.0 && radius <= 1.0)
        return {0.5 * static_cast<double>(nx) * radius, 0.5 * static_cast<double>(ny) * radius,
                0.5 * static_cast<double>(nz) * radius};
    return {radius, radius, radius};
}

// Calls f(k, x, y, z) for every voxel in storage order, k the element index from 0.
template <class F>
void for_each_voxel(I nx, I ny, I nz, F&& f) {
    // For nx = 64 the centre is 33 and x runs from -32 to 31; for nx = 5 it is 3 and x runs from
    // -2 to 2. With nz = 1 the only z is 0, so a single plane is handled as an image.
    const I cx = nx / 2 + 1, cy = ny / 2 + 1, cz = nz / 2 + 1;
    I k = 0;
    // The nesting follows the storage, y fastest, so k equals (iy-1) + ny*((ix-1) + nx*(iz-1)).
    // Changing the order of the loops would pair the offsets with the wrong elements.
    for (I iz = 1; iz <= nz; ++iz)
        for (I ix = 1; ix <= nx; ++ix)
            for (I iy = 1; iy <= ny; ++iy, ++k)
                f(k, static_cast<double>(ix - cx), static_cast<double>(iy - cy), static_cast<double>(iz - cz));
}

// out = factor(x, y, z)*in, both parts of a pair alike.
template <class F>
void apply_weight(std::span<const double> in, std::span<double> out, I nx, I ny, I nz, bool is_complex, F&& factor) {
    // Each element is computed from the input element of the same index alone, which is what lets
    // in and out share a buffer. The weight is a factor and not a selection: a NaN or infinity in
    // the input is not cleared by a weight of 0.
    for_each_voxel(nx, ny, nz, [&](I k, double x, double y, double z) {
        const double w = factor(x, y, z);
        if (is_complex) {
            out[2 * k] = in[2 * k] * w;
            out[2 * k + 1] = in[2 * k + 1] * w;
        } else {
            out[k] = in[k] * w;
        }
    });
}

// The sum is 1 on the surface of the ellipsoid and smaller inside. With semi-axes of 4 the offset
// (2, 2, 0) gives 0.25 + 0.25 = 0.5, a Gaussian weight of about 0.61; on the surface that weight
// is 1/e.
double ellipsoid(const Axes& a, double x, double y, double z) {
    return ratio2(x, a.ax) + ratio2(y, a.ay) + ratio2(z, a.az);
}

// v^power for the powers of "EXPONENT" and "NTH_ROOT" (real data).
void powers(std::span<const double> in, std::span<double> out, I n, I nz, double power, I loc) {
    // isfinite is needed because an infinity equals its own floor and would pass as a whole
    // number.
    const bool whole = std::isfinite(power) && power == std::floor(power);
    bool warned = false;
    for (I k = 0; k < n; ++k) {
        const double v = in[k];
        double r = 0.0;
        if (whole) {
            // pow is defined for a negative base only with a whole power, as in (-2)^3 = -8. Zero
            // to a negative power is caught here, since pow would return an infinity.
            r = (v == 0.0 && power < 0.0) ? 0.0 : std::pow(v, power);
        } else if (v > 0.0) {
            r = std::pow(v, power);
        } else {
            // A NaN fails v > 0.0 as well and ends here, so with a fractional power it becomes 0.
            if (!warned) {
                warned = true;
                if (loc != 0) {
                    say("**WARNING: Negative densities set to zero " +
                        std::string(nz == 1 ? "(loc #" : "(3D loc #") + int_text(loc) + ")");
                    if (loc > 1) write_empty(6);
                } else {
                    say("**WARNING: Negative densities set to zero");
                }
            }
        }
        out[k] = r;
    }
}

// This is -21*ln(10), so a zero voxel means 10^-21 to "LOGARITHM" just as it does to "LOG_10",
// which uses -21.
constexpr double kLnZero = -48.35428695287496;
constexpr char kRoutine[] = "INC3D_ARITHM";

}  // namespace

void inc3d_arithm(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                  const std::int64_t& ny, const std::int64_t& nz, const bool& is_complex,
                  std::string_view keyword, std::span<const double> params, std::int64_t& ierr) {
    // Failure is the default: each early return below leaves ierr at 1, and only a branch that
    // runs through to the end of the chain gets it cleared.
    ierr = 1;
    const std::string key = trimmed(keyword);
    const I n = checked_count(in.size(), out.size(), nx, ny, nz, is_complex, kRoutine);
    if (n == 0) return;
    const I values = is_complex ? 2 * n : n;
    const double p1 = param(params, 0), p2 = param(params, 1), p3 = param(params, 2);

    // Returns true when the branch has to stop. The branches call it before they write anything,
    // so a refused complex volume leaves out as it was.
    auto refuse_complex = [&]() {
        if (!is_complex) return false;
        say("**ERROR: No complex densities allowed in option " + key);
        write_free(6, "         (INC3D_ARITHM)");
        return true;
    };
    // Runs over all doubles, so a complex volume has its real and imaginary parts changed
    // independently of each other.
    auto per_value = [&](auto&& f) {
        for (I k = 0; k < values; ++k) out[k] = f(in[k]);
    };
    auto per_pair = [&](auto&& f) {  // f(re, im, re_out, im_out)
        for (I k = 0; k < n; ++k) {
            // Both parts are copied before f gets the output references, so in-place use cannot
            // feed a new real part into the imaginary one.
            double a = in[2 * k], b = in[2 * k + 1];
            f(a, b, out[2 * k], out[2 * k + 1]);
        }
    };
    auto real_root = [&]() {
        per_value([](double v) { return v < 0.0 ? 0.0 : std::sqrt(v); });
    };

    if (key == "ADD") {
        per_value([&](double v) { return v + p1; });
    } else if (key == "AMPLITUDE") {
        if (is_complex) {
            vc_amplitude(in, out, n);
        } else {
            // inc3d_amplitude takes a single buffer, so the data are moved to out first and
            // converted there.
            vr_move(in, out, n);
            I status = 0;
            inc3d_amplitude(out, nx, ny, nz, status);
            if (status != 0) {
                say("**ERROR: Cannot calculate amplitudes (INC3D_ARITHM)");
                return;
            }
        }
    } else if (key == "BANDPASS") {
        const Axes h = filter_axes(p1, nx, ny, nz), l = filter_axes(p2, nx, ny, nz);
        // At the centre both exponentials are 1 and the weight is 1 - peak = p3, so p3 is the
        // share of the central term that passes: 0.1 keeps a tenth of it. With H = 0 the high-pass
        // part touches the central voxel alone.
        const double peak = 1.0 - p3;
        apply_weight(in, out, nx, ny, nz, is_complex, [&](double x, double y, double z) {
            return (1.0 - peak * std::exp(-ellipsoid(h, x, y, z))) * std::exp(-ellipsoid(l, x, y, z));
        });
    } else if (key == "ACF" || key == "SCF") {
        const bool acf = key == "ACF";
        if (is_complex) {
            if (acf)
                vc_square(in, out, n);
            else
                vc_amplitude(in, out, n);
        } else {
            I status = 0;
            if (acf)
                inc3d_acf(in, out, nx, ny, nz, status);
            else
                inc3d_scf(in, out, nx, ny, nz, status);
            if (status != 0) {
                say(acf ? "**ERROR: Cannot calculate ACF (INC3D_ARITHM)" : "**ERROR: Cannot calculate SCF (INC3D_ARITHM)");
                return;
            }
        }
    } else if (key == "DIVIDE") {
        if (p1 == 0.0) {
            say("**ERROR: Division by zero (INC3D_ARITHM)");
            return;
        }
        // One division and n multiplications; the result may differ from v/p1 in the last bit.
        const double r = 1.0 / p1;
        per_value([&](double v) { return v * r; });
    } else if (key == "EXPONENT" || key == "NTH_ROOT") {
        if (refuse_complex()) return;
        double power = p1;
        // nint and max keep the divisor at 1 or more. p1 = 3 gives the power 1/3; p1 = 1 or below
        // gives 1.0, which powers() treats as whole, so negative values then survive unchanged.
        if (key == "NTH_ROOT") power = 1.0 / static_cast<double>(std::max<I>(nint(p1), 1));
        powers(in, out, n, nz, power, nint(p2));
    } else if (key == "ABSOLUTE") {
        if (refuse_complex()) return;
        per_value([](double v) { return std::abs(v); });
    } else if (key == "MULTIPLY") {
        per_value([&](double v) { return v * p1; });
    } else if (key == "SUBTRACT") {
        per_value([&](double v) { return v - p1; });
    } else if (key == "SQUARE") {
        if (is_complex)
            vc_square(in, out, n);
        else
            per_value([](double v) { return v * v; });
    } else if (key == "ROOT" || key == "SQROOT") {
        if (is_complex)
            vc_amp_sqrt(in, out, n);
        else
            real_root();
    } else if (key == "SIGN_SQUARE" || key == "SIGN_SQRT") {
        if (refuse_complex()) return;
        real_root();
    } else if (key == "INVERT") {
        if (refuse_complex()) return;
        // The count is not 0 here, so a first element exists to start from. The extremes are
        // complete before the first write, which in-place use depends on.
        double lo = in[0], hi = in[0];
        for (I k = 1; k < n; ++k) {
            lo = std::min(lo, in[k]);
            hi = std::max(hi, in[k]);
        }
        // With values from 2 to 5 the range is 3, so 2 becomes 1 and 5 becomes -2.
        const double range = hi - lo;
        per_value([&](double v) { return range - v; });
    } else if (key == "LOGARITHM") {
        // A NaN fails both comparisons and gives 0, here and in "LOG_10".
        per_value([](double v) { return v > 0.0 ? std::log(v) : (v == 0.0 ? kLnZero : 0.0); });
    } else if (key == "LOG_10") {
        per_value([](double v) { return v > 0.0 ? std::log10(v) : (v == 0.0 ? -21.0 : 0.0); });
    } else if (key == "TRICKY_LOG") {
        // The added 1 makes the curve start at 0: 0 gives 0, 9 gives 1 and 99 gives 2.
        per_value([](double v) { return v < 0.0 ? 0.0 : std::log10(v + 1.0); });
    } else if (key == "SIGN_TRICKY") {
        per_value([](double v) { return v < 0.0 ? -std::log10(std::abs(v) + 1.0) : std::log10(v + 1.0); });
    } else if (key == "NOISE") {
        // The complex case counts as success: the warning is printed, out holds the copy and ierr
        // ends as 0.
        if (is_complex) {
            say("**WARNING: COMPlex densities not supported. Only doing a copy");
            write_empty(6);
            vr_move(in, out, values);
        } else {
            for (I k = 0; k < n; ++k) {
                // Every voxel takes its own number, drawn in storage order.
                double g = 0.0;
                random_get_gauss(g, p2);
                out[k] = in[k] + p1 + g;
            }
        }
    } else if (key == "THRESHOLD") {
        if (is_complex)
            per_pair([&](double a, double b, double& ra, double& rb) {
                // The limit is compared with the squared amplitude and is not squared itself. The
                // pair (3, 4) has 25, so it stays for p1 = 25 and is cleared for 26. Real data
                // behave differently: low values are raised to p1, not set to 0.
                const bool keep = a * a + b * b >= p1;
                ra = keep ? a : 0.0;
                rb = keep ? b : 0.0;
            });
        else
            per_value([&](double v) { return std::max(v, p1); });
    } else if (key == "BINARIZE") {
        if (is_complex)
            per_pair([&](double a, double b, double& ra, double& rb) { ra = rb = (a * a + b * b >= p1) ? 1.0 : 0.0; });
        else
            per_value([&](double v) { return v >= p1 ? 1.0 : 0.0; });
    } else if (key == "FLIP") {
        // The flip routines work in place, so the copy has to be made first.
        vr_move(in, out, values);
        if (is_complex)
            c2flip(out, n);
        else
            flip2(out, n);
    } else if (key == "GAUSSIAN") {
        const Axes l = filter_axes(p1, nx, ny, nz);
        const bool complement = nint(p2) == 1;
        apply_weight(in, out, nx, ny, nz, is_complex, [&](double x, double y, double z) {
            const double g = std::exp(-ellipsoid(l, x, y, z));
            return complement ? 1.0 - g : g;
        });
    } else if (key == "RING") {
        // Both surfaces belong to the ring. H = 0 removes just the central voxel, since every
        // other offset has an infinite sum.
        const Axes h = filter_axes(p1, nx, ny, nz), l = filter_axes(p2, nx, ny, nz);
        apply_weight(in, out, nx, ny, nz, is_complex, [&](double x, double y, double z) {
            return ellipsoid(h, x, y, z) >= 1.0 && ellipsoid(l, x, y, z) <= 1.0 ? 1.0 : 0.0;
        });
    } else if (key == "SOFTSHELL") {
        // The mask routine rewrites its radii in voxels, so it is given copies and the params of
        // the caller stay as they are.
        double inner = p1, outer = p2, edge = p3;
        inc3d_soft_shell_mask(is_complex, in, out, nx, ny, nz, inner, outer, edge);
    } else if (key == "CIRCLE") {
        const Axes l = filter_axes(p1, nx, ny, nz);
        apply_weight(in, out, nx, ny, nz, is_complex,
                     [&](double x, double y, double z) { return ellipsoid(l, x, y, z) <= 1.0 ? 1.0 : 0.0; });
    } else if (key == "SOFTCIRCLE") {
        double radius = p1;
        // Exactly 1 is one voxel here, unlike in filter_axes, where it is the whole half size. For
        // ny = 64, 0.5 becomes 16 voxels.
        if (radius <= 0.0)
            radius = 1.0;
        else if (radius < 1.0)
            radius *= 0.5 * static_cast<double>(ny);
        double sigma = p2;
        // The default is about 0.138 of the radius, so 30 voxels give 4.14. The radius is positive
        // by now, hence so is sigma, and the division by it below is defined.
        if (p2 <= 0.0)
            sigma = (std::sqrt(2.0) - 1.0) * radius / 3.0;
        else if (p2 <= 1.0)
            sigma = p2 * static_cast<double>(std::min(nx, ny)) * 0.5;
        for_each_voxel(nx, ny, nz, [&](I k, double x, double y, double z) {
            const double r = std::sqrt(x * x + y * y + z * z);
            double f = 1.0;
            // The cut at 4 sigma leaves no visible step: the factor there is exp(-16), about 1e-7.
            if (r > radius) {
                const double d = r - radius;
                f = d > 4.0 * sigma ? 0.0 : std::exp(-(d / sigma) * (d / sigma));
            }
            if (is_complex) {
                // With the root on each part, the squared amplitude is scaled by f itself: f =
                // 0.25 halves the pair and quarters its power.
                const double s = std::sqrt(f);
                out[2 * k] = in[2 * k] * s;
                out[2 * k + 1] = in[2 * k + 1] * s;
            } else {
                out[k] = in[k] * f;
            }
        });
    } else if (key == "LORENTZIAN") {
        // The weight is 0.5 on the surface of the ellipsoid and falls off slowly beyond it,
        // without a cut.
        const Axes l = filter_axes(p1, nx, ny, nz);
        apply_weight(in, out, nx, ny, nz, is_complex,
                     [&](double x, double y, double z) { return 1.0 / (1.0 + ellipsoid(l, x, y, z)); });
    } else {
        // An unknown keyword is noticed only after the size checks, so a call with both faults
        // reports the sizes.
        say("**ERROR: Incorrect option specified: " + key + " (INC3D_ARITHM)");
        return;
    }
    ierr = 0;
}

void inc3d_expo(std::span<const double> in, std::span<double> out, const std::int64_t& loc,
                const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz, const double& p) {
    // loc travels as a double and is rounded back by nint, which is exact for magnitudes up to
    // 2^53.
    const double params[3] = {p, static_cast<double>(loc), 0.0};
    I ierr = 0;
    inc3d_arithm(in, out, nx, ny, nz, false, "EXPONENT", params, ierr);
}

void inc3d_sqroot(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                  const std::int64_t& ny, const std::int64_t& nz) {
    const double params[3] = {0.0, 0.0, 0.0};
    I ierr = 0;
    inc3d_arithm(in, out, nx, ny, nz, false, "SQROOT", params, ierr);
}

void inc3d_soft_shell_mask(const bool& is_complex, std::span<const double> in, std::span<double> out,
                           const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                           double& inner, double& outer, double& edge) {
    const I n = checked_count(in.size(), out.size(), nx, ny, nz, is_complex, "INC3D_SOFT_SHELL_MASK");
    if (n == 0) return;
    // All three bounds scale with ny alone, so the shell is a sphere in voxels even when the sides
    // differ. ny = 65 gives h = 32.
    const double h = static_cast<double>(ny / 2);
    // With h = 32 an inner radius of 0.5 comes back to the caller as 16; passed in again, it is
    // taken as voxels and left alone.
    if (inner <= 1.0) inner *= h;
    if (outer <= 1.0) outer *= h;
    if (edge > 0.0 && edge <= 1.0) edge *= h;
    const double lo = inner, hi = outer, e = edge;
    // d is above 0 whenever this is called, so with an edge of 0 the first test holds and the
    // division by e is never reached. With an edge of 2, d = 2 gives exp(-0.5), about 0.61.
    // "SOFTCIRCLE" has no such half in its exponent, so equal edges fall off differently.
    auto fall = [e](double d) { return d > 5.0 * e ? 0.0 : std::exp(-((d / e) * (d / e)) / 2.0); };
    apply_weight(in, out, nx, ny, nz, is_complex, [&](double x, double y, double z) {
        const double r = std::sqrt(x * x + y * y + z * z);
        if (r < lo) return fall(lo - r);
        if (r > hi) return fall(r - hi);
        return 1.0;
    });
}

void inc3d_soft_mask(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz, const double& radius, const double& edge) {
    const double params[3] = {radius, edge, 0.0};
    I ierr = 0;
    // The padding blanks are cut by trimmed() before the comparison.
    inc3d_arithm(in, out, nx, ny, nz, false, "SOFTCIRCLE          ", params, ierr);
}

void inc3d_circ_mask(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz, const double& radius) {
    const double params[3] = {radius, 0.0, 0.0};
    I ierr = 0;
    inc3d_arithm(in, out, nx, ny, nz, false, "CIRCLE              ", params, ierr);
}

void inc3d_sphere_mask(const bool& is_complex, std::span<const double> in, std::span<double> out,
                       const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                       const double& radius, std::int64_t& ierr) {
    const double params[3] = {radius, 0.0, 0.0};
    I status = 0;
    inc3d_arithm(in, out, nx, ny, nz, is_complex, "CIRCLE              ", params, status);
    // The status is kept in a local and handed over once, reduced to 0 or 1.
    ierr = status != 0 ? 1 : 0;
}

void inc3d_gaussian(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                    const std::int64_t& ny, const std::int64_t& nz, const bool& is_complex,
                    const double& width, const double& mode) {
    const double params[3] = {width, mode, 0.0};
    I ierr = 0;
    inc3d_arithm(in, out, nx, ny, nz, is_complex, "GAUSSIAN", params, ierr);
}

void inc3d_ipoint_impose_mask(std::span<const std::int64_t> addresses, const std::int64_t& n,
                              std::span<double> vol, const std::int64_t& nx, const std::int64_t& ny,
                              const std::int64_t& nz, const double& value) {
    const char* routine = "INC3D_IPOINT_IMPOSE_MASK";
    const I total = volume_count(nx, ny, nz, routine);
    if (total == 0 || !vector_count_fits(total, 1, vol.size(), "values", routine) ||
        !vector_count_fits(n, 1, addresses.size(), "addresses", routine))
        return;
    // Clearing comes after all checks, so a refused call does not lose the old contents. It also
    // means that only the listed voxels can differ from 0 afterwards.
    vr_set(vol, total, 0.0);
    for (I k = 0; k < n; ++k) {
        const I a = addresses[k];
        // Addresses count from 1, so the test must precede the a - 1 below. An address listed
        // twice just stores the same value again.
        if (a < 1 || a > total) {
            say("**WARNING: Voxel address " + int_text(a) + " outside the volume skipped (" + routine + ")");
            continue;
        }
        vol[a - 1] = value;
    }
}

void inc3d_ipoint_extract_mask(std::span<std::int64_t> addresses, std::int64_t& n, std::span<const double> vol,
                               const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz) {
    const char* routine = "INC3D_IPOINT_EXTRACT_MASK";
    // Set before the checks, so a refused call hands back an empty list.
    n = 0;
    const I total = volume_count(nx, ny, nz, routine);
    if (total == 0 || !vector_count_fits(total, 1, vol.size(), "values", routine)) return;
    I found = 0;
    for (I k = 0; k < total; ++k) {
        if (vol[k] == 0.0) continue;  // a NaN is not 0
        // Counting goes on after the array is full, so the message can name the real total. With
        // 10 voxels and room for 8, the first 8 are stored, n is 8 and the message says 10. The +
        // 1 gives the numbering inc3d_ipoint_impose_mask expects.
        if (found < static_cast<I>(addresses.size())) addresses[found] = k + 1;
        ++found;
    }
    n = std::min<I>(found, static_cast<I>(addresses.size()));
    if (found > n)
        say("**ERROR: " + int_text(found) + " mask voxels do not fit an array of " + int_text(n) +
            " addresses (" + routine + ")");
}

}  // namespace kx
