// Translational alignment by cross-correlation.
#include "inc2d/alignlib_translational.h"

#include <algorithm>
#include <cmath>

#include "fft/arraylib.h"
#include "fft/fft_lib.h"
#include "inc2d/alignlib.h"
#include "inc2d/alignlib_text.h"
#include "inc2d/dadadulib_bandpass.h"
#include "inc2d/dadadulib_geometry.h"
#include "inc2d/vectorlib.h"

namespace kx {

using align_text::holds;
using align_text::say;

// Finds the shift that brings an image onto a reference by Fourier cross-correlation, moves the
// image by it, and can score two images over a mask. align_translational lends its output array to
// find_xyshift as work space, where the image, its transform, the product and the correlation map
// replace one another. The peak of that map gives the shift, and only then is the array
// overwritten with the moved image. find_ccc_in_mask works directly on pixel values and needs no
// transform.
void find_xyshift(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                  const std::int64_t& loc, std::span<double> work, std::span<const double> ref_ft, double& peak,
                  double& xshift, double& yshift, double& maxshift, const bool& mutual, const bool& frn,
                  const bool& total, const std::int64_t& nring, std::span<double> spectrum,
                  std::span<double> /*pixel_count*/, const bool& lowpass, const bool& bandpass,
                  const double& width_lowpass, const double& width_highpass, const bool& horizontal,
                  const bool& vertical, const bool& /*print*/, std::string& text, std::int64_t& ierr) {
    align_text::blank(text);
    ierr = 1;
    const std::int64_t n = nx * ny;
    if (nx < 1 || ny < 1 || !holds(image, n) || !holds(work, 2 * n) || !holds(ref_ft, 2 * n)) {
        say("**ERROR: Image does not fit its arrays (FIND_XYSHIFT)");
        return;
    }
    real_to_complex(image, work, n);
    // The transform takes its sizes as separate variables; they are reloaded before the reverse
    // call, so that call does not depend on what the forward one left in them.
    std::int64_t mx = nx, my = ny, err = 0;
    inc2d_fft2d(work, mx, my, true, true, false, err);
    if (err != 0) return say("**ERROR: Cannot create forw. 2D FT of image (FIND_XYSHIFT)");
    // This runs before the product, so the normalisation acts on the image's transform alone and
    // ref_ft is used as supplied.
    if (frn)
        inc2d_normalize_radial_spectrum_comp(work, work, nx, ny, lowpass, bandpass, width_lowpass, width_highpass,
                                             spectrum, nring, false);
    // For amplitudes 2 in the image and 3 in the reference, the plain product has amplitude 6 and
    // the total one 6*9 = 54. The mutual step then takes the root of whichever was formed.
    if (total)
        vc_triple_conjmult(work, ref_ft, work, n);
    else
        vc_conjmult(work, ref_ft, work, n);
    if (mutual) vc_amp_sqrt(work, work, n);
    mx = nx;
    my = ny;
    inc2d_fft2d(work, mx, my, false, true, false, err);
    if (err != 0) return say("**ERROR: Cannot create rev. 2D FT of image (FIND_XYSHIFT)");
    complex_to_real(work, work, n);

    std::int64_t ix = 0, iy = 0;
    top_peak_2d(loc, work, nx, ny, false, ix, iy, peak, xshift, yshift, maxshift, horizontal, vertical, false, err);
    if (err != 0) return say("**ERROR: Cannot find highest peak (FIND_XYSHIFT)");
    // The test follows the peak search because that call converts maxshift to pixels. It limits
    // the length, not each component: with a limit of 10, (8, 7) gives 113 > 100 and is reset,
    // while (6, 8) gives exactly 100 and stays.
    if (xshift * xshift + yshift * yshift > maxshift * maxshift) {
        xshift = 0.0;
        yshift = 0.0;
    }
    ierr = 0;
}

void align_translational(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                         std::string_view interpolation, const std::int64_t& loc, std::span<double> out,
                         std::span<const double> ref_ft, double& peak, double& xshift, double& yshift,
                         double& maxshift, const bool& mutual, const bool& frn, const bool& total,
                         const std::int64_t& nring, std::span<double> spectrum, std::span<double> pixel_count,
                         const bool& lowpass, const bool& bandpass, const double& width_lowpass,
                         const double& width_highpass, const bool& horizontal, const bool& vertical,
                         const bool& print, std::string& text, std::int64_t& ierr) {
    align_text::blank(text);
    find_xyshift(image, nx, ny, loc, out, ref_ft, peak, xshift, yshift, maxshift, mutual, frn, total, nring, spectrum,
                 pixel_count, lowpass, bandpass, width_lowpass, width_highpass, horizontal, vertical, print, text,
                 ierr);
    if (ierr != 0) {
        say("**ERROR: Cannot find translational shift (ALIGN_TRANSLATIONAL)");
        ierr = 1;
        return;
    }
    // The move starts again from image, not from the filtered data, so image must not overlap out.
    // After a failed search this line is not reached and out may hold intermediate values.
    inc2d_move_image(image, out, nx, ny, 0.0, xshift, yshift, interpolation);
    ierr = 0;
}

// For a 128 by 100 image half is 50: 0 gives 5 pixels, 0.5 gives 25, and 1 means one pixel, not
// the full half width. A result below 1 would count as a fraction if passed in again.
void get_maxshift(double& shift, const std::int64_t& nx, const std::int64_t& ny) {
    const double half = static_cast<double>(std::min(nx, ny)) * 0.5;
    if (shift <= 0.0)
        shift = 0.1 * half;
    else if (shift < 1.0)
        shift *= half;
}

void find_ccc_in_mask(std::span<const double> image, std::span<const double> reference,
                      std::span<const double> mask, const std::int64_t& nx, const std::int64_t& ny,
                      double& coefficient, std::int64_t& count) {
    const std::string indent(24, ' ');
    // The loop stops at the shortest array, so pixels beyond it are left out of the sums and of
    // count without a message.
    const std::int64_t n =
        std::min<std::int64_t>({nx * ny, static_cast<std::int64_t>(image.size()),
                                static_cast<std::int64_t>(reference.size()), static_cast<std::int64_t>(mask.size())});
    double ir = 0.0, rr = 0.0, ii = 0.0;
    count = 0;
    for (std::int64_t k = 0; k < n; ++k) {
        // The mask only selects: 0.5 and 1 have the same effect. No mean is subtracted, so an
        // image that is twice the reference scores 1, but adding a constant to it changes the
        // score.
        if (mask[k] == 0.0) continue;
        ++count;
        ir += image[k] * reference[k];
        rr += reference[k] * reference[k];
        ii += image[k] * image[k];
    }
    if (count == 0) {
        write_line(align_text::kOut, indent + "**ERROR: Reference all zero within mask (FIND_CCC_IN_MASK)");
        coefficient = 0.0;
    } else if (ii == 0.0) {
        // The image is tested before the reference, so when both are zero the result is -9999.
        // That value lies outside the -1 ... 1 of a real coefficient, whereas the 0 of the other
        // two cases does not.
        write_line(align_text::kOut, indent + "**ERROR: Image all zero within mask (FIND_CCC_IN_MASK)");
        coefficient = -9999.0;
    } else if (rr == 0.0) {
        // A reference that is zero on the mask correlates with nothing.
        write_line(align_text::kOut, indent + "**ERROR: Reference all zero within mask (FIND_CCC_IN_MASK)");
        coefficient = 0.0;
    } else {
        coefficient = ir / std::sqrt(rr * ii);
    }
}

}  // namespace kx
