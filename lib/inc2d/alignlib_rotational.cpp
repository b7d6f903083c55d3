// Rotational alignment by polar resampling.
#include "inc2d/alignlib_rotational.h"

#include <cmath>
#include <vector>

#include "fft/arraylib.h"
#include "fft/fft_lib.h"
#include "fft/velorin_lib.h"
#include "inc2d/alignlib_text.h"
#include "inc2d/dadadulib_geometry.h"
#include "inc2d/interpol_polar.h"
#include "inc2d/vectorlib.h"

namespace kx {

using align_text::holds;
using align_text::say;

namespace {

// Finds the angle that turns an image onto a reference by correlating polar rings, then rotates
// the image by it. align_rotational calls find_rotangle, which carries the resampled rings, their
// transforms and the correlations through one caller-supplied buffer. angles_2d_cyl sums the rings
// into a single cyclic curve, and inc1d_peak_lsq locates its top to a fraction of a sample. Sample
// numbers are 1-based and cyclic, with zero rotation at q/2 + 1. Each stage needs the result of
// the one before, so a failure returns early with ierr at 1.
bool is_half(std::string_view mode) { return mode.substr(0, std::min<std::size_t>(4, mode.size())) == "HALF"; }

void fold(double& a) { niceangle(a, -180.0, 180.0); }

// Brings a sample number into 1 ... n.
std::int64_t wrap(std::int64_t i, std::int64_t n) {
    // The remainder of a negative number is zero or negative in C++, so n is added back. With n =
    // 360, sample 0 gives -1, then 359, and returns 360; sample 361 returns 1.
    i = (i - 1) % n;
    if (i < 0) i += n;
    return i + 1;
}

}  // namespace

void inc1d_peak_lsq(const std::int64_t& loc, std::span<const double> values, const std::int64_t& n,
                    const std::int64_t& n_fit, const std::int64_t& start, const std::int64_t& end, std::int64_t& index,
                    double& position, double& height, const bool& print) {
    if (n < 1 || !holds(values, n)) {
        index = 1;
        position = 1.0;
        height = 0.0;
        return;
    }
    const std::int64_t i0 = wrap(start, n), i1 = wrap(end, n);
    // A one-sample window leaves nothing to search or fit. Both ends are wrapped first, so 1 ... n
    // + 1 also lands here; a whole turn has to be passed as 1 ... n.
    if (i0 == i1) {
        index = i0;
        position = static_cast<double>(i0);
        height = values[i0 - 1];
        return;
    }
    std::int64_t k = i0;
    double top = values[i0 - 1];
    // Length of the window including both ends. With n = 360, start 351 and end 11 it is 360 - 351
    // + 1 + 11 = 21 samples, running over the seam.
    const std::int64_t count = i0 <= i1 ? i1 - i0 + 1 : n - i0 + 1 + i1;
    for (std::int64_t j = 0; j < count; ++j) {
        const std::int64_t i = wrap(i0 + j, n);
        if (values[i - 1] >= top) {
            top = values[i - 1];
            k = i;
        }
    }
    // The fit below divides by top, so a zero maximum is replaced. The replacement also becomes
    // the returned height when no parabola is used.
    if (top == 0.0) {
        top = -99999.0;
        if (print) align_text::line("**WARNING: Something funny in loc# ", loc, " SUMMAX is zero");
    }
    index = k;
    position = static_cast<double>(k);
    height = top;
    if (n_fit < 3) return;

    // Least-squares parabola c1 + c2 u + c3 u^2 in u = x - (n_fit/2 + 1), x = 1 ... n_fit; for an
    // odd n_fit u is symmetric about 0, for an even one it runs from -n_fit/2 to n_fit/2 - 1. The
    // normal equations are solved by Cramer's rule on the moments of u.
    const std::int64_t half = n_fit / 2;
    double m0 = 0, m1 = 0, m2 = 0, m3 = 0, m4 = 0, sv = 0, suv = 0, su2v = 0;
    for (std::int64_t i = 1; i <= n_fit; ++i) {
        // For n_fit = 7, half is 3 and u runs from -3 to 3 over samples k - 3 ... k + 3. Dividing
        // by top keeps the fitted values near 1, which gives the fixed threshold on c3 a meaning
        // independent of the scale of the data.
        const double u = static_cast<double>(i - half - 1);
        const double v = values[wrap(k + i - half - 1, n) - 1] / top;
        m0 += 1.0;
        m1 += u;
        m2 += u * u;
        m3 += u * u * u;
        m4 += u * u * u * u;
        sv += v;
        suv += u * v;
        su2v += u * u * v;
    }
    // | m0 m1 m2 | |c1|   | sv   |
    // | m1 m2 m3 | |c2| = | suv  |
    // | m2 m3 m4 | |c3|   | su2v |
    const auto det3 = [](double a11, double a12, double a13, double a21, double a22, double a23, double a31,
                         double a32, double a33) {
        return a11 * (a22 * a33 - a23 * a32) - a12 * (a21 * a33 - a23 * a31) + a13 * (a21 * a32 - a22 * a31);
    };
    // Seven points give m0 = 7, m2 = 28, m4 = 196 and zero odd moments, so det is 7*28*196 -
    // 28*28*28 = 16464.
    const double det = det3(m0, m1, m2, m1, m2, m3, m2, m3, m4);
    if (det == 0.0) return;
    const double c1 = det3(sv, m1, m2, suv, m2, m3, su2v, m3, m4) / det;
    const double c2 = det3(m0, sv, m2, m1, suv, m3, m2, su2v, m4) / det;
    const double c3 = det3(m0, m1, sv, m1, m2, suv, m2, m3, su2v) / det;
    // The vertex is where the derivative c2 + 2 c3 u is zero: c2 = 0.02 and c3 = -0.05 give an
    // offset of 0.2 samples. The offset is not limited here and position is not wrapped, so the
    // caller judges whether the refinement is plausible.
    if (std::abs(c3) > 1e-12) {
        const double vertex = -c2 / (2.0 * c3);
        position = static_cast<double>(k) + vertex;
        height = c1 - c2 * c2 / (4.0 * c3);
    }
}

void angles_2d_cyl(const std::int64_t& loc, std::span<const double> correlations, const std::int64_t& p,
                   const std::int64_t& q, double& angle, std::string_view mode, double& peak, double& min_angle,
                   double& max_angle, const bool& print, std::int64_t& ierr) {
    angle = 0.0;
    peak = 0.0;
    if (p < 1 || q < 1 || !holds(correlations, p * q)) {
        ierr = 1;
        say("**ERROR: Cannot allocate SUMDENS array (ANGLES_2D_CYL)");
        return;
    }
    std::vector<double> sumdens(static_cast<std::size_t>(q), 0.0);
    // Rings are stored one after another with q samples each, so r*q + i is the same angular
    // offset in every ring. The rings are added without further weights.
    for (std::int64_t r = 0; r < p; ++r)
        for (std::int64_t i = 0; i < q; ++i) sumdens[i] += correlations[r * q + i];
    const std::int64_t m = q / 2;
    const double s = (is_half(mode) ? 180.0 : 360.0) / static_cast<double>(q);

    if (std::abs(max_angle - min_angle) >= 360.0) {
        min_angle = -180.0;
        max_angle = 180.0;
    } else {
        fold(min_angle);
        fold(max_angle);
    }
    // The lower limit -180 is pinned to sample 1 because rounding can miss it for an odd q: q = 5
    // gives s = 72 and m = 2, and 2 - 3 + 1 = 0 would wrap to sample 5.
    const std::int64_t start =
        wrap(min_angle == -180.0 ? 1 : m + std::llround(min_angle / s) + 1, q);
    // The upper limit 180 is pinned to q. With q = 360 the formula gives 180 + 180 + 1 = 361,
    // which wraps to 1 and would shrink a whole turn to a single sample.
    const std::int64_t end = wrap(max_angle == 180.0 ? q : m + std::llround(max_angle / s) + 1, q);
    // The limits are written back from the samples in use, so the caller's values change to
    // multiples of s. A whole turn with q = 360 comes back from samples 1 and 360 as offsets -180
    // and 179.
    min_angle = static_cast<double>(start - m - 1) * s;
    max_angle = static_cast<double>(end - m - 1) * s;
    fold(min_angle);
    fold(max_angle);

    std::int64_t k = 0;
    double y = 0.0, height = 0.0;
    inc1d_peak_lsq(loc, sumdens, q, 7, start, end, k, y, height, print);
    // The angle has the opposite sign to the sample offset. With q = 360, peak sample 191 gives a
    // = -10, and a refined position of 190.6 gives r = -9.6.
    double a = -s * static_cast<double>(k - m - 1);
    double r = -s * (y - static_cast<double>(m + 1));
    fold(a);
    fold(r);
    peak = height;
    // The difference is folded as well, so two angles on either side of the ±180 seam are compared
    // by their short distance. Only the angle falls back to the whole-sample value; peak keeps the
    // height returned by the fit.
    double diff = a - r;
    fold(diff);
    if (std::abs(diff) <= s) {
        angle = r;
    } else {
        angle = a;
        if (print) {
            align_text::line("**WARNING: Rotational least squares did not refine loc# ", loc);
            align_text::line("           Angle = ", a, " LSQ refined = ", r);
        }
    }
    fold(angle);
    ierr = 0;
}

void find_rotangle(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                   const std::int64_t& tangential, const std::int64_t& loc, const double& inner, const double& outer,
                   double& angle, std::span<double> polar_work, std::span<const double> polar_ref,
                   std::string_view mode, double& peak, double& min_angle, double& max_angle, const bool& mutual,
                   const bool& /*frn*/, const bool& total, const bool& /*print*/, std::string& text,
                   std::int64_t& ierr) {
    align_text::blank(text);
    ierr = 1;
    std::int64_t p = 0, q = 0, oversampling = tangential;
    inc2d_cart2cyl_get_sizes(nx, ny, inner, outer, mode, oversampling, p, q);
    if (nx < 1 || ny < 1 || p < 1 || q < 1 || !holds(image, nx * ny) || !holds(polar_work, 2 * p * q) ||
        !holds(polar_ref, 2 * p * q)) {
        say("**ERROR: Polar image does not fit its arrays (FIND_ROTANGLE)");
        return;
    }
    // The size calculation received this variable too, so it is reloaded to start the resampling
    // from the caller's value.
    oversampling = tangential;
    inc2d_cart_2_cyl(image, polar_work, nx, ny, inner, outer, p, q, mode, true, oversampling);
    const std::int64_t n = p * q;
    // The p*q real samples are expanded in place, which is why polar_work needs room for 2*p*q
    // doubles from the start.
    real_to_complex(polar_work, polar_work, n);
    std::int64_t err = 0;
    inc2d_fft1d(polar_work, p, q, true, false, err);
    if (err != 0) return say("**ERROR: Cannot create 1D FT of cyl. image (FIND_ROTANGLE)");
    if (total)
        vc_triple_conjmult(polar_work, polar_ref, polar_work, n);
    else
        vc_conjmult(polar_work, polar_ref, polar_work, n);
    // The square root follows the product, so it acts on the combined amplitude of image and
    // reference: an amplitude of 9 becomes 3.
    if (mutual) vc_amp_sqrt(polar_work, polar_work, n);
    inc2d_fft1d(polar_work, p, q, false, true, err);
    if (err != 0) return say("**ERROR: Cannot create 1D FT of product (FIND_ROTANGLE)");
    complex_to_real(polar_work, polar_work, n);
    angles_2d_cyl(loc, polar_work, p, q, angle, mode, peak, min_angle, max_angle, false, err);
    if (err != 0) return say("**ERROR: No correct rotation angle search (FIND_ROTANGLE)");
    ierr = 0;
}

void align_rotational(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                      const std::int64_t& tangential, std::string_view interpolation, const std::int64_t& loc,
                      const double& inner, const double& outer, double& angle, double& min_angle, double& max_angle,
                      double& peak, std::span<double> out, std::span<const double> polar_ref, std::string_view mode,
                      const bool& mutual, const bool& frn, const bool& total, const bool& print, std::string& text,
                      std::int64_t& ierr) {
    align_text::blank(text);
    find_rotangle(image, nx, ny, tangential, loc, inner, outer, angle, out, polar_ref, mode, peak, min_angle,
                  max_angle, mutual, frn, total, print, text, ierr);
    if (ierr != 0) {
        say("**ERROR: Cannot find rotation angle (ALIGN_ROTATIONAL)");
        ierr = 1;
        return;
    }
    // The image is read a second time here, after out has served as the polar work array, so the
    // two must not share storage.
    inc2d_move_image(image, out, nx, ny, angle, 0.0, 0.0, interpolation);
    ierr = 0;
}

}  // namespace kx
