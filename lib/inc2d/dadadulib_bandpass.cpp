// Band-pass filters and whitening filters of images held in memory.
#include "inc2d/dadadulib_bandpass.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "fft/arraylib.h"
#include "fft/fft_lib.h"
#include "fft/fft_lib_spectra.h"
#include "imagefile/imagelib.h"
#include "inc2d/inc2d_detail.h"
#include "inc2d/vectorlib.h"
#include "inc3d/3d_dadadulib_filters.h"

namespace kx {

namespace {

using I = std::int64_t;

using inc2d_detail::say;

// nx*ny, or 0 after a message when a size is below 1 or the data do not fit.
I image_count(I nx, I ny, I per, std::initializer_list<std::size_t> sizes, const char* routine) {
    if (nx < 1 || ny < 1) {
        say("**ERROR: Image sizes " + std::to_string(nx) + " x " + std::to_string(ny) + " must be at least 1 (" +
            routine + ")");
        return 0;
    }
    I n = 0;
    // A product that overflows becomes a count far beyond what a span can hold, so the check below
    // refuses it with the usual message. Dividing by 4 leaves room to double it for complex data
    // without a second overflow.
    if (__builtin_mul_overflow(nx, ny, &n)) n = INT64_MAX / 4;
    for (std::size_t size : sizes)
        if (!vector_count_fits(n, per, size, per == 2 ? "complex elements" : "values", routine)) return 0;
    return n;
}

// The order of the two tests matters: an offset of 0 gives 0 even for a semi-axis of 0, while
// other offsets then give infinity. The Gaussian exp(-ratio) is thus 1 at the origin and 0
// elsewhere, with no 0/0 on the way.
double ratio2(double t, double a) {
    if (t == 0.0) return 0.0;
    if (a == 0.0) return std::numeric_limits<double>::infinity();
    return (t / a) * (t / a);
}

// The semi-axes of a whitening Gaussian of width w.
void gauss_radii(double w, I nx, I ny, double& rx, double& ry) {
    // A width of exactly 1 still counts as a fraction of the half size. For 200 x 100, w = 0.5
    // gives semi-axes 50 and 25, while w = 30 gives 30 and 30*100/200 = 15, so the ellipse follows
    // the shape of the image.
    if (w > 0.0 && w <= 1.0) {
        rx = 0.5 * static_cast<double>(nx) * w;
        ry = 0.5 * static_cast<double>(ny) * w;
    } else {
        rx = w;
        ry = nx == ny ? w : w * static_cast<double>(ny) / static_cast<double>(nx);
    }
}

// The two passes of the modulation and variance images on `image`, in place.
void varmod_passes(std::span<double> image, I nx, I ny, double low, double high, double width, bool amplitude,
                   const std::string& first_name, const std::string& second_name, I& ierr) {
    I status = 0;
    // Passing the image as both input and output works because the real filter computes in its own
    // work array and writes the output last. If this pass fails the image is unchanged; if the
    // second one fails it holds the mapped values.
    inc2d_bandpass_filter_real(image, image, nx, ny, low, 0.0, high, status);
    if (status != 0) {
        say("**ERROR: Cannot calculate band-pass filter (" + first_name + ")");
        ierr = status;
        return;
    }
    const I n = nx * ny;  // checked by the filter
    // The map must sit between the two filters: the first pass leaves oscillations around zero,
    // which smoothing alone would average away. A pixel of -3 becomes 3 for the modulation and 9
    // for the variance.
    for (I k = 0; k < n; ++k) image[k] = amplitude ? std::abs(image[k]) : image[k] * image[k];
    inc2d_bandpass_filter_real(image, image, nx, ny, 0.01, 1.0, width, status);
    if (status != 0) {
        say("**ERROR: Cannot calculate low-pass filter (" + second_name + ")");
        ierr = status;
        return;
    }
    ierr = 0;
}

}  // namespace

void inc2d_bandpass_filter_asq(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                               const std::int64_t& ny, const bool& is_complex, const double& low,
                               const double& transmit, const double& high, const bool& inverse,
                               const bool& asq, std::int64_t& ierr) {
    const char* routine = "INC2D_BANDPASS_FILTER_ASQ";
    // Failure is preset, so the early returns for bad sizes or a failed allocation need no
    // assignment of their own; later failures replace it with the status of the transform.
    ierr = 1;
    const I n = image_count(nx, ny, is_complex ? 2 : 1, {in.size(), out.size()}, routine);
    if (n == 0) return;
    // A transform is masked straight into the output, with no Fourier pass and no work array. Its
    // spans were checked for 2*nx*ny values above, those of a real image for nx*ny.
    if (is_complex) {
        inc2d_bandpass_mask_impose(in, out, nx, ny, true, low, transmit, high, inverse);
        if (asq) vc_amp_sqrt(out, out, n);
        ierr = 0;
        return;
    }
    std::vector<double> work;
    if (!ea_try_alloc(work, 2 * n)) {
        say("**ERROR: Cannot allocate complex scratch array (INC2D_BANDPASS_FILTER_ASQ)");
        return;
    }
    real_to_complex(in, work, n);
    // The transform works on local copies of the sizes, so the caller's values stay out of its
    // reach. The same pair serves the backward pass.
    I mx = nx, my = ny, status = 0;
    inc2d_fft2d(work, mx, my, true, true, false, status);
    if (status != 0) {
        say("**ERROR: Cannot calculate forward Fourier transform (INC2D_BANDPASS_FILTER_ASQ)");
        ierr = status;
        return;
    }
    inc2d_bandpass_mask_impose(work, work, nx, ny, true, low, transmit, high, inverse);
    // The square root acts on the masked transform, before the way back: a pair (0, 9) becomes (0,
    // 3). Applied after the backward transform it would change pixel values instead of Fourier
    // amplitudes.
    if (asq) vc_amp_sqrt(work, work, n);
    inc2d_fft2d(work, mx, my, false, true, false, status);
    if (status != 0) {
        say("**ERROR: Cannot calculate inverse Fourier transform (INC2D_BANDPASS_FILTER_ASQ)");
        ierr = status;
        return;
    }
    // For a real image this is the first write to the output, so any failure above leaves it as it
    // was, and input and output may be the same array.
    complex_to_real(work, out, n);
    ierr = 0;
}

void inc2d_bandpass_filter(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                           const std::int64_t& ny, const bool& is_complex, const double& low,
                           const double& transmit, const double& high, std::int64_t& ierr) {
    inc2d_bandpass_filter_asq(in, out, nx, ny, is_complex, low, transmit, high, false, false, ierr);
    // The inner routine has already printed the cause; this line adds which entry point was called
    // and leaves ierr as it is.
    if (ierr != 0) say("**ERROR: Cannot calculate band-pass filter (INC2D_BANDPASS_FILTER)");
}

void inc2d_bandpass_filter_real(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                                const std::int64_t& ny, const double& low, const double& transmit,
                                const double& high, std::int64_t& ierr) {
    inc2d_bandpass_filter_asq(in, out, nx, ny, false, low, transmit, high, false, false, ierr);
    if (ierr != 0) say("**ERROR: Cannot calculate band-pass filter (INC2D_BANDPASS_FILTER_REAL)");
}

void inc2d_normalize_radial_spectrum_comp(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                                          const std::int64_t& ny, const bool& lowpass, const bool& bandpass,
                                          const double& width_lowpass, const double& width_highpass,
                                          std::span<double> spectrum, const std::int64_t& nring,
                                          const bool& amplitude) {
    const char* routine = "INC2D_NORMALIZE_RADIAL_SPECTRUM_COMP";
    const I n = image_count(nx, ny, 2, {in.size(), out.size()}, routine);
    // There is no status argument: on refused data the routine returns after the message with the
    // output untouched. A caller that needs a status has to test the same conditions first, as
    // inc2d_bandpass_frn_real does.
    if (n == 0 || !vector_count_fits(nring, 1, spectrum.size(), "shells", routine)) return;
    // The profile must be measured before the division writes its result, since input and output
    // may be the same array. It stays in spectrum for the caller afterwards.
    inc2d_find_radial_spectrum(in, nx, ny, amplitude, nring, spectrum);
    inc2d_impose_inv_radial_filter(in, out, nx, ny, nring, spectrum);
    if (!lowpass && !bandpass) return;
    double lx = 0, ly = 0, hx = 0, hy = 0;
    gauss_radii(width_lowpass, nx, ny, lx, ly);
    gauss_radii(width_highpass, nx, ny, hx, hy);
    // The origin sits at the 1-based position n/2 + 1 with integer division: 5 for a size of 8, 4
    // for a size of 7. It must agree with the centring of the transform, or the Gaussians would be
    // shifted off the zero frequency.
    const I cx = nx / 2 + 1, cy = ny / 2 + 1;
    // Counts complex pairs in storage order, iy fastest, so both loops must keep this nesting;
    // pair k lies at elements 2k and 2k + 1.
    I k = 0;
    for (I ix = 1; ix <= nx; ++ix)
        for (I iy = 1; iy <= ny; ++iy, ++k) {
            const double x = static_cast<double>(ix - cx), y = static_cast<double>(iy - cy);
            // The semi-axis is the distance at which the weight has dropped to 1/e: with lx = 25,
            // the point x = 25, y = 0 gets exp(-1), about 0.37.
            const double g_lp = std::exp(-(ratio2(x, lx) + ratio2(y, ly)));
            // When both flags are set, lowpass wins. In the band-pass case the weight at the
            // origin is 1*(1 - 1) = 0, which removes the mean of the image.
            const double w = lowpass ? g_lp : g_lp * (1.0 - std::exp(-(ratio2(x, hx) + ratio2(y, hy))));
            out[2 * k] *= w;
            out[2 * k + 1] *= w;
        }
}

void inc2d_bandpass_frn_real(std::span<double> image, std::string_view type, const std::int64_t& nx,
                             const std::int64_t& ny, const bool& amplitude, const std::int64_t& nring,
                             std::span<double> spectrum, const bool& lowpass, const bool& bandpass,
                             const double& width_lowpass, const double& width_highpass, std::int64_t& ierr) {
    const char* routine = "INC2D_BANDPASS_FRN_REAL";
    ierr = 1;
    const I n = image_count(nx, ny, 2, {image.size()}, routine);
    // These are the checks of inc2d_normalize_radial_spectrum_comp, made here because that routine
    // cannot report a refusal; once they pass, it does not return early on its own.
    if (n == 0 || !vector_count_fits(nring, 1, spectrum.size(), "shells", routine)) return;
    const I len = len_ch(type);
    // The match is exact and case-sensitive: "COMP" with trailing blanks is taken as a transform,
    // while "comp" or "COMPLEX" is treated as a real image.
    const bool comp = type.substr(0, static_cast<std::size_t>(len < 0 ? 0 : len)) == "COMP";
    I mx = nx, my = ny, status = 0;
    if (!comp) {
        // The nx*ny real values are spread into pairs within the same array, which is why it must
        // hold twice that many even for a real image.
        real_to_complex(image, image, n);
        inc2d_fft2d(image, mx, my, true, true, false, status);
        if (status != 0) {
            say("**ERROR: Cannot calculate forw. 2D FT (INC2D_BANDPASS_FRN_REAL)");
            ierr = status;
            return;
        }
    }
    inc2d_normalize_radial_spectrum_comp(image, image, nx, ny, lowpass, bandpass, width_lowpass, width_highpass,
                                         spectrum, nring, amplitude);
    inc2d_fft2d(image, mx, my, false, true, false, status);
    if (status != 0) {
        say("**ERROR: Cannot calculate rev. 2D FT (INC2D_BANDPASS_FRN_REAL)");
        ierr = status;
        return;
    }
    // The real parts are gathered at the front; the second half of the array keeps leftovers and
    // has no meaning for the caller.
    complex_to_real(image, image, n);
    ierr = 0;
}

void inc2d_ft_modulation_image(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                               const double& low, const double& high, const double& width, std::int64_t& ierr) {
    varmod_passes(image, nx, ny, low, high, width, true, "INC2D_FT_MODULATION_IMAGE", "INC2D_FT_MODULATION_IMAGE",
                  ierr);
}

void inc2d_ft_variance_image(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                             const double& low, const double& high, const double& width, std::int64_t& ierr) {
    varmod_passes(image, nx, ny, low, high, width, false, "INC2D_FT_VARIANCE_IMAGE", "INC2D_FT_VARIANCE_IMAGE",
                  ierr);
}

void inc2d_ft_varmod_image(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                           const std::int64_t& ny, const double& width, const bool& amplitude,
                           const bool& highpass_only, const double& low, const double& high, std::int64_t& ierr) {
    const char* routine = "INC2D_FT_VARMOD_IMAGE";
    ierr = 1;
    const I n = image_count(nx, ny, 1, {in.size(), out.size()}, routine);
    if (n == 0) return;
    // Both passes then run in place on the output, so an input with memory of its own is
    // preserved.
    vr_move(in, out, n);
    double first_low = low, first_high = high;
    // The warning appears on every call with this flag, whatever low and high hold. The one width
    // then serves twice: as high-pass radius of the first pass and as low-pass radius of the
    // smoothing.
    if (highpass_only) {
        say("**WARNING: LOW/CUT_OFF_HIGH specified, but will not be used");
        first_low = width;
        first_high = 0.0;
    }
    varmod_passes(out, nx, ny, first_low, first_high, width, amplitude, "INC2D_FT_VARIANCE_IMAGE",
                  "INC2D_FT_VARMOD_IMAGE", ierr);
}

}  // namespace kx
