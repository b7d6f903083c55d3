// Spectra and correlation functions of images held in memory.
#include "fft/fft_lib_spectra.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/utility_lib.h"
#include "fft/arraylib.h"
#include "fft/fft_lib.h"
#include "fft/velorin_lib.h"
#include "imagefile/imagelib.h"
#include "inc2d/vectorlib.h"

namespace kx {

namespace {

// nx*ny, 0 when a size is below 1; an overflowing product becomes a count no array can hold,
// which the count guard refuses.
std::int64_t count_of(std::int64_t nx, std::int64_t ny) {
    std::int64_t n = 0;
    // Callers test for this 0 before they set ierr to 1, which is why an empty image counts as
    // done and not as a failure.
    if (nx < 1 || ny < 1) return 0;
    if (__builtin_mul_overflow(nx, ny, &n)) return INT64_MAX / 4;
    return n;
}

// count is in image elements, not doubles: a complex image of n pixels is checked with n and
// per_item 2. per_item also picks the noun of the refusal message.
bool fits(std::int64_t count, std::int64_t per_item, std::size_t size, const char* routine) {
    return vector_count_fits(count, per_item, size, per_item == 2 ? "complex elements" : "values", routine);
}

bool is_comp(std::string_view type) {
    // A negative length is clamped because, cast to size_t, it would become huge and substr would
    // then return the whole word.
    const std::int64_t len = len_ch(type);
    return type.substr(0, static_cast<std::size_t>(len < 0 ? 0 : len)) == "COMP";
}

// Scaled centred transform of a complex image in place; false when the engine refused it (its
// message is printed).
bool transform(std::span<double> data, std::int64_t nx, std::int64_t ny, bool forward) {
    std::int64_t ierr = 0;
    // The scale flag is on in both directions, so a forward and a backward call together restore
    // the values without a further division by nx*ny. The last flag keeps the result untransposed,
    // which the centre and index arithmetic in this file relies on.
    inc2d_fft2d(data, nx, ny, forward, true, false, ierr);
    return ierr == 0;
}

enum class Spectrum { kAmplitude, kPower, kPhases };

// Works on a complex copy and writes the image only at the very end. Each kind has to leave its
// result in the real parts of the copy, since those are what gets packed back. The window lower
// ... upper matters for the phases alone.
void spectrum(std::span<double> image, std::int64_t nx, std::int64_t ny, Spectrum kind, double lower,
              double upper, const char* routine, std::int64_t& ierr) {
    ierr = 0;
    const std::int64_t n = count_of(nx, ny);
    if (n == 0) return;
    // Set to failure in advance, so that every early return below reports 1; only the last line
    // clears it.
    ierr = 1;
    if (!fits(n, 1, image.size(), routine)) return;
    std::vector<double> local;
    // The guard above has already bounded n by the image's size, so 2 * n cannot overflow here.
    ea_alloc(local, 2 * n, "DENS_LOCAL", routine);
    real_to_complex(image, local, n);
    if (!transform(local, nx, ny, true)) return;  // the image stays as it was
    switch (kind) {
        case Spectrum::kAmplitude:
            vc_amplitude(local, local, n);
            break;
        case Spectrum::kPower:
            vc_square(local, local, n);
            break;
        case Spectrum::kPhases: {
            // niceangle refuses a window that is not 360 degrees wide with four lines; say it once.
            bool fold = std::fabs((upper - lower) - 360.0) <= 0.0001;
            for (std::int64_t k = 0; k < n; ++k) {
                double amp = 0.0, phase = 0.0;
                real_imag_2_amp_phase(local[2 * k], local[2 * k + 1], amp, phase);
                // With a window of the wrong width the call is still made for k = 0, just to get
                // the message printed, and skipped for all later elements. For 0 ... 180 the width
                // differs from 360 by 180, so fold is false and one call is made; for 0 ... 360
                // every phase is folded, -90 becoming 270.
                if (fold || k == 0) niceangle(phase, lower, upper);
                local[2 * k] = phase;
            }
            break;
        }
    }
    complex_to_real(local, image, n);
    ierr = 0;
}

// work := its own transform times conj(reference) (times |reference|^2 with triple), mutual when
// asked, transformed back; packed to real parts unless complex_result. False when the backward
// transform failed.
bool correlate(std::span<double> work, std::span<const double> reference, std::int64_t nx, std::int64_t ny,
               bool mcf, bool triple, bool complex_result) {
    // Multiplied without an overflow check: callers must have passed the sizes through count_of
    // and fits first.
    const std::int64_t n = nx * ny;
    if (triple)
        vc_triple_conjmult(work, reference, work, n);
    else
        vc_conjmult(work, reference, work, n);
    // The root is taken after the whole product is formed, so with triple it also covers the
    // |reference|^2 weight. A product of amplitude 9 goes on with amplitude 3 and its phase
    // unchanged.
    if (mcf) vc_amp_sqrt(work, work, n);
    if (!transform(work, nx, ny, false)) return false;
    // Packs within the same array: the first n values are the result, and the rest of work holds
    // nothing meaningful.
    if (!complex_result) complex_to_real(work, work, n);
    return true;
}

// The band-pass semi-axes (across the lines, within a line) of a radius.
void semi_axes(double radius, std::int64_t nx, std::int64_t ny, double& across, double& within) {
    const double r = std::fabs(radius);
    // For nx = 100 and ny = 200, radius 0.5 gives semi-axes 25 across and 50 within, while radius
    // 20 gives 10 and 20. Exactly 1 still counts as a fraction. A radius of 0 takes the other
    // branch and yields two zero axes.
    if (r > 0.0 && r <= 1.0) {
        across = r * static_cast<double>(nx) / 2.0;
        within = r * static_cast<double>(ny) / 2.0;
    } else {
        across = r * static_cast<double>(nx) / static_cast<double>(ny);
        within = r;
    }
}

// exp(-(x^2/a^2 + y^2/b^2)), the limit for a zero semi-axis (1 on its axis, 0 off it).
double gauss(double x, double y, double a, double b) {
    // The test for x == 0 must come first: with a zero semi-axis the centre would otherwise
    // compute 0/0, and the NaN would spread into the factor. An infinite term makes the
    // exponential exactly 0.
    const double qx = x == 0.0 ? 0.0 : (a == 0.0 ? INFINITY : x * x / (a * a));
    const double qy = y == 0.0 ? 0.0 : (b == 0.0 ? INFINITY : y * y / (b * b));
    return std::exp(-(qx + qy));
}

}  // namespace

void inc2d_amplitude(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny, std::int64_t& ierr) {
    spectrum(image, nx, ny, Spectrum::kAmplitude, 0.0, 0.0, "INC2D_AMPLITUDE", ierr);
}

void inc2d_power(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny, std::int64_t& ierr) {
    spectrum(image, nx, ny, Spectrum::kPower, 0.0, 0.0, "INC2D_POWER", ierr);
}

void inc2d_phases(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                  const double& lower, const double& upper, std::int64_t& ierr) {
    spectrum(image, nx, ny, Spectrum::kPhases, lower, upper, "INC2D_PHASES", ierr);
}

void inc2d_ccf_mcf(std::span<const double> image_a, std::string_view type_a,
                   std::span<const double> image_b, std::string_view type_b, std::span<double> work_a,
                   std::span<double> work_b, const std::int64_t& nx, const std::int64_t& ny,
                   const bool& mcf, const bool& complex_result, std::int64_t& ierr) {
    constexpr const char* kRoutine = "INC2D_CCF_MCF";
    ierr = 0;
    const std::int64_t n = count_of(nx, ny);
    const bool comp_a = is_comp(type_a), comp_b = is_comp(type_b);
    if (n == 0) return;
    ierr = 1;
    // All four spans are checked before anything is written, so a refusal leaves both work arrays
    // as they were.
    if (!fits(n, comp_a ? 2 : 1, image_a.size(), kRoutine) ||
        !fits(n, comp_b ? 2 : 1, image_b.size(), kRoutine) || !fits(n, 2, work_a.size(), kRoutine) ||
        !fits(n, 2, work_b.size(), kRoutine))
        return;
    // Brings one input to its transform in work. A "COMP" input is copied as it stands, so it must
    // already be centred and scaled like the transforms made here.
    const auto prepare = [&](std::span<const double> image, bool comp, std::span<double> work) {
        if (comp) {
            vr_move(image, work, 2 * n);
            return true;
        }
        real_to_complex(image, work, n);
        return transform(work, nx, ny, true);
    };
    // work_a is filled before image_b is read, so the two must not overlap. If the first input
    // fails, the second is not touched.
    if (!prepare(image_a, comp_a, work_a) || !prepare(image_b, comp_b, work_b)) return;
    if (correlate(work_a, work_b, nx, ny, mcf, false, complex_result)) ierr = 0;
}

// Only the image is transformed; the reference is read and never changed, so one prepared
// transform can serve a whole series of images. work must not overlap it, being overwritten before
// the reference is used.
void inc2d_ccf_reference(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                         std::span<double> work, std::span<const double> reference, const bool& mcf,
                         const bool& triple, std::int64_t& ierr) {
    constexpr const char* kRoutine = "INC2D_CCF_REFERENCE";
    ierr = 0;
    const std::int64_t n = count_of(nx, ny);
    if (n == 0) return;
    ierr = 1;
    if (!fits(n, 1, image.size(), kRoutine) || !fits(n, 2, work.size(), kRoutine) ||
        !fits(n, 2, reference.size(), kRoutine))
        return;
    real_to_complex(image, work, n);
    if (!transform(work, nx, ny, true)) return;
    if (correlate(work, reference, nx, ny, mcf, triple, false)) ierr = 0;
}

void inc2d_bandpass_mask_impose(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                                const std::int64_t& ny, const bool& is_complex, const double& highpass_radius,
                                const double& residual, const double& lowpass_radius, const bool& inverse) {
    constexpr const char* kRoutine = "INC2D_BANDPASS_MASK_IMPOSE";
    const std::int64_t n = count_of(nx, ny);
    const std::int64_t per = is_complex ? 2 : 1;
    if (n == 0 || !fits(n, per, in.size(), kRoutine) || !fits(n, per, out.size(), kRoutine)) return;
    // A zero radius has to bypass its Gaussian altogether: with zero semi-axes the low-pass would
    // wipe out everything but the centre element, and the high-pass would scale the centre by the
    // residual.
    const bool use_high = highpass_radius != 0.0;
    const bool use_low = lowpass_radius != 0.0 && !inverse;
    double rx = 0.0, ry = 0.0, sx = 0.0, sy = 0.0;
    semi_axes(highpass_radius, nx, ny, rx, ry);
    semi_axes(lowpass_radius, nx, ny, sx, sy);
    // For nx = 8 the centre is 5 and x runs from -4 to 3; for nx = 7 it is 4 and x runs from -3 to
    // 3.
    const std::int64_t cx = nx / 2 + 1, cy = ny / 2 + 1;
    for (std::int64_t ix = 1; ix <= nx; ++ix) {
        const double x = static_cast<double>(ix - cx);
        for (std::int64_t iy = 1; iy <= ny; ++iy) {
            const double y = static_cast<double>(iy - cy);
            double factor = 1.0;
            if (use_high) {
                // With residual 0.1 the centre gets 0.1, a point one semi-axis away about 0.67,
                // and far points approach 1. The inverse then multiplies the centre by 10. With
                // residual 0 the centre has h = 0, and the inverse leaves it unchanged instead of
                // dividing by zero.
                const double h = 1.0 - (1.0 - residual) * gauss(x, y, rx, ry);
                factor = inverse ? (h > 0.0 ? 1.0 / h : 1.0) : h;
            }
            if (use_low) factor *= gauss(x, y, sx, sy);
            const std::int64_t k = (ix - 1) * ny + (iy - 1);
            if (is_complex) {
                out[2 * k] = in[2 * k] * factor;
                out[2 * k + 1] = in[2 * k + 1] * factor;
            } else {
                out[k] = in[k] * factor;
            }
        }
    }
}

void inc2d_modreal(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                   const std::int64_t& ny) {
    constexpr const char* kRoutine = "INC2D_MODREAL";
    const std::int64_t n = count_of(nx, ny);
    if (n == 0 || !fits(n, 2, in.size(), kRoutine) || !fits(n, 1, out.size(), kRoutine)) return;
    // Ascending order is what permits in and out to be the same array: element k is written at or
    // below position 2 * k, where the input has already been read.
    for (std::int64_t k = 0; k < n; ++k) {
        const double a = in[2 * k], b = in[2 * k + 1];
        out[k] = std::sqrt(a * a + b * b);
    }
}

void inc2d_modreal_squared(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                           const std::int64_t& ny) {
    constexpr const char* kRoutine = "INC2D_MODREAL_SQUARED";
    const std::int64_t n = count_of(nx, ny);
    if (n == 0 || !fits(n, 2, in.size(), kRoutine) || !fits(n, 1, out.size(), kRoutine)) return;
    // Runs upwards for the same reason as in inc2d_modreal; an element 3 + 4i gives 25 here and 5
    // there.
    for (std::int64_t k = 0; k < n; ++k) {
        const double a = in[2 * k], b = in[2 * k + 1];
        out[k] = a * a + b * b;
    }
}

namespace {

// Adds to what the sums already hold, so the caller must zero them before the first image. An
// image that does not fit adds nothing, and no status is returned. sum_moduli is neither checked
// nor touched without moduli, which lets a caller pass an empty span.
void square_sums(std::span<const double> in, std::span<double> sum_squares, std::span<double> sum,
                 std::span<double> sum_moduli, std::int64_t nx, std::int64_t ny, bool moduli,
                 const char* routine) {
    const std::int64_t n = count_of(nx, ny);
    if (n == 0 || !fits(n, 2, in.size(), routine) || !fits(n, 1, sum_squares.size(), routine) ||
        !fits(n, 2, sum.size(), routine) || (moduli && !fits(n, 1, sum_moduli.size(), routine)))
        return;
    for (std::int64_t k = 0; k < n; ++k) {
        const double a = in[2 * k], b = in[2 * k + 1];
        const double square = a * a + b * b;
        sum[2 * k] += a;
        sum[2 * k + 1] += b;
        sum_squares[k] += square;
        if (moduli) sum_moduli[k] += std::sqrt(square);
    }
}

}  // namespace

void inc2d_sqr_vect_sum(std::span<const double> in, std::span<double> sum_squares, std::span<double> sum,
                        const std::int64_t& nx, const std::int64_t& ny) {
    square_sums(in, sum_squares, sum, {}, nx, ny, false, "INC2D_SQR_VECT_SUM");
}

void inc2d_sqr_vect_mod_sum(std::span<const double> in, std::span<double> sum_squares, std::span<double> sum,
                            std::span<double> sum_moduli, const std::int64_t& nx, const std::int64_t& ny) {
    square_sums(in, sum_squares, sum, sum_moduli, nx, ny, true, "INC2D_SQR_VECT_MOD_SUM");
}

namespace {

double s_to_i(double s, std::int64_t n) {
    const double rest = 1.0 - s;
    // Written as a negated comparison so that a NaN similarity also ends up as 0.
    if (!(rest > 0.0)) return 0.0;
    // For n = 10, s = 0.55 gives 9 / 4.5 = 2 and so the result 1; s = 0.1, that is 1/n, gives 0,
    // and smaller values turn negative. n = 1 makes the quotient 0, which the next test maps to 0.
    const double q = static_cast<double>(n - 1) / (static_cast<double>(n) * rest);
    if (!(q > 0.0) || !std::isfinite(q)) return 0.0;
    return std::log2(q);
}

}  // namespace

void in2d_s_to_i_image(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                       const std::int64_t& ny, const std::int64_t& n) {
    constexpr const char* kRoutine = "IN2D_S_TO_I_IMAGE";
    const std::int64_t count = count_of(nx, ny);
    if (count == 0 || !fits(count, 1, in.size(), kRoutine) || !fits(count, 1, out.size(), kRoutine)) return;
    for (std::int64_t k = 0; k < count; ++k) out[k] = s_to_i(in[k], n);
}

void in2d_s_to_i_image_mask(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                            const std::int64_t& ny, const std::int64_t& n, std::span<const double> mask,
                            double& total) {
    constexpr const char* kRoutine = "IN2D_S_TO_I_IMAGE_MASK";
    // Cleared before the size checks, so a refused or empty image reports 0 and not the caller's
    // old value.
    total = 0.0;
    const std::int64_t count = count_of(nx, ny);
    if (count == 0 || !fits(count, 1, in.size(), kRoutine) || !fits(count, 1, out.size(), kRoutine) ||
        !fits(count, 1, mask.size(), kRoutine))
        return;
    for (std::int64_t k = 0; k < count; ++k) {
        out[k] = s_to_i(in[k], n);
        // The mask only selects what is summed: out is filled everywhere, and a mask value of 0.5
        // counts as fully as 1. mask must not share storage with out, which is written first.
        if (mask[k] != 0.0) total += out[k];
    }
}

}  // namespace kx
