// Reference preparation for alignment.
#include "inc2d/alignlib_reference.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "base/unx_io_lib.h"
#include "fft/arraylib.h"
#include "fft/fft_lib.h"
#include "inc2d/dadadulib.h"
#include "inc2d/dadadulib_bandpass.h"
#include "inc2d/interpol_polar.h"
#include "inc3d/3d_dadadulib.h"
#include "inc3d/3d_dadadulib_arithm.h"

namespace kx {

namespace {

// Turns a reference image into the two transforms that the alignment searches compare against: a
// 1D transform of its polar resampling and a 2D transform of the image itself. prepare_reference
// first copies the image, applies at most one filter to the copy and passes it to reference_to_ft,
// which can also be called directly with an unfiltered image. Both set ierr to 1 on entry and
// clear it only at the end, so every early return reports failure.
constexpr std::int64_t kOut = 6;

void say(std::string_view line) {
    write_empty(kOut);
    write_free(kOut, line);
}

// A size of zero is refused explicitly, since even an empty span would pass the length test alone.
bool holds(std::span<const double> a, std::int64_t n) {
    return n > 0 && a.size() >= static_cast<std::size_t>(n);
}

}  // namespace

// Fills polar and ft2d from one real image, which is left unchanged. p and q must be the sizes
// that inc2d_cart2cyl_get_sizes gives for the same image size, radii and tangential value; they
// serve as a check and cannot be chosen freely.
void reference_to_ft(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                     std::span<double> polar, const std::int64_t& tangential, const double& inner,
                     const double& outer, const std::int64_t& p, const std::int64_t& q,
                     std::span<double> ft2d, std::int64_t& ierr) {
    ierr = 1;
    const std::string_view size_error =
        "**ERROR: Polar sizes do not match the reference transform (REFERENCE_TO_FT)";
    // Complex values take two doubles each, hence the factor 2 for both outputs, while the image
    // needs only nx * ny.
    if (nx < 1 || ny < 1 || p < 1 || q < 1 || !holds(image, nx * ny) || !holds(polar, 2 * p * q) ||
        !holds(ft2d, 2 * nx * ny)) {
        say(size_error);
        return;
    }
    std::int64_t rings = p, samples = q, oversampling = tangential;
    // The resampling reports the sizes it would produce; only those matching the caller's p and q
    // may be resampled into the caller's array.
    inc2d_cart2cyl_get_sizes(nx, ny, inner, outer, "FULL", oversampling, rings, samples);
    if (rings != p || samples != q) {
        say(size_error);
        return;
    }
    // The size query may have changed the oversampling, so the resampling starts again from the
    // caller's value.
    oversampling = tangential;
    inc2d_cart_2_cyl(image, polar, nx, ny, inner, outer, rings, samples, "FULL", true, oversampling);
    // The resampling leaves p * q real values at the front of the array; they are spread into
    // complex pairs in place, which is why polar must have twice that length from the start.
    real_to_complex(polar, polar, p * q);
    std::int64_t err = 0;
    inc2d_fft1d(polar, p, q, true, false, err);
    if (err != 0) {
        say("**ERROR: Cannot create 1D FT of cyl. ref. (REFERENCE_TO_FT)");
        return;
    }
    real_to_complex(image, ft2d, nx * ny);
    // The transform takes its sizes as variables it may change, so it gets copies of nx and ny.
    std::int64_t mx = nx, my = ny;
    inc2d_fft2d(ft2d, mx, my, true, true, false, err);
    if (err != 0) {
        say("**ERROR: Cannot create 2D FT of reference (REFERENCE_TO_FT)");
        return;
    }
    ierr = 0;
}

void prepare_reference(std::span<const double> reference, std::span<double> filtered, const std::int64_t& nx,
                       const std::int64_t& ny, const std::int64_t& tangential, std::span<double> polar,
                       std::span<double> ft2d, const bool& frn, const double& inner, const double& outer,
                       const std::int64_t& p, const std::int64_t& q, const bool& amplitude,
                       const std::int64_t& nring, std::span<double> spectrum, std::span<double> /*pixel_count*/,
                       const bool& lowpass, const bool& bandpass, const double& width_lowpass,
                       const double& width_highpass, const bool& cutoff, const double& cutoff_radius,
                       const double& cutoff_edge, const bool& debug, std::int64_t& ierr) {
    ierr = 1;
    const std::int64_t n = nx * ny;
    // The work array needs 2 * n doubles although the image has n, because the cutoff branch makes
    // its complex transform in place.
    if (nx < 1 || ny < 1 || !holds(reference, n) || !holds(filtered, 2 * n)) {
        say("**ERROR: Reference does not fit its work array (PREPARE_REFERENCE)");
        return;
    }
    inc2d_copyim_real(reference, filtered, nx, ny);
    std::string debug_name;
    std::int64_t err = 0;
    // The first option that is set wins, in the order FRN, low-pass, band-pass, cutoff. With
    // lowpass and bandpass both set, only the FRN filter receives both flags; without FRN the
    // low-pass alone is applied. With none set, the plain copy is transformed.
    if (frn) {
        inc2d_bandpass_frn_real(filtered, "REAL", nx, ny, amplitude, nring, spectrum, lowpass, bandpass,
                                width_lowpass, width_highpass, err);
        if (err != 0) return say("**ERROR: Cannot filter reference by FRN (PREPARE_REFERENCE)");
        debug_name = "test_bandpass_frn_ref";
    } else if (lowpass) {
        inc2d_bandpass_filter_real(filtered, filtered, nx, ny, 0.0, 1.0, width_lowpass, err);
        if (err != 0) return say("**ERROR: Cannot low-pass filter reference (PREPARE_REFERENCE)");
        debug_name = "test_lowpass_ref";
    } else if (bandpass) {
        inc2d_bandpass_filter_real(filtered, filtered, nx, ny, width_highpass, 0.0, width_lowpass, err);
        if (err != 0) return say("**ERROR: Cannot band-pass filter reference (PREPARE_REFERENCE)");
        debug_name = "test_bandpass_ref";
    } else if (cutoff) {
        const double m = static_cast<double>(std::min(nx, ny));
        // A radius above 0 and up to 1 is a fraction of half the shorter side, and any other value
        // is taken as it stands. For a 200 x 100 image, 0.5 gives 100 * 0.5 * 0.5 = 25 and 1.0
        // gives 50, while 30 stays 30.
        const double r = (cutoff_radius > 0.0 && cutoff_radius <= 1.0) ? m * cutoff_radius * 0.5 : cutoff_radius;
        const double e = (cutoff_edge > 0.0 && cutoff_edge <= 1.0) ? m * cutoff_edge : cutoff_edge;
        real_to_complex(filtered, filtered, n);
        std::int64_t mx = nx, my = ny;
        inc2d_fft2d(filtered, mx, my, true, true, false, err);
        if (err != 0) return say("**ERROR: Cannot create 2D FT of reference (PREPARE_REFERENCE)");
        const std::array<double, 2> params{r - 4.0 * e, cutoff_edge};
        inc3d_arithm(filtered, filtered, nx, ny, 1, true, cutoff_edge == 0.0 ? "SOFTCIRCLE" : "CIRCLE", params, err);
        if (err != 0) return say("**ERROR: Cannot mask reference (PREPARE_REFERENCE)");
        // The sizes are set again because the forward transform may have changed its copies.
        mx = nx;
        my = ny;
        inc2d_fft2d(filtered, mx, my, false, true, false, err);
        if (err != 0) return say("**ERROR: Cannot create rev. 2D FT of reference (PREPARE_REFERENCE)");
        // Packs the real parts back into the first n doubles, the layout reference_to_ft expects
        // of its input image.
        complex_to_real(filtered, filtered, n);
        debug_name = "test_hf_cutoff_ref";
    }
    // The name is still empty when no filter ran, so debug saves only a filtered reference.
    if (debug && !debug_name.empty()) inc2d_save2d(debug_name, filtered, nx, ny, "REAL");

    // Both transforms come from the same filtered copy, so the rotational and the translational
    // search see the same reference.
    reference_to_ft(filtered, nx, ny, polar, tangential, inner, outer, p, q, ft2d, err);
    if (err != 0) {
        say("**ERROR: Cannot create Fourier transforms of reference");
        write_free(kOut, "         (PREPARE_REFERENCE)");
        return;
    }
    ierr = 0;
}

}  // namespace kx
