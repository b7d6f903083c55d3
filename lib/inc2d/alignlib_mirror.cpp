// Mirror-axis alignment of an image.
#include "inc2d/alignlib_mirror.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

#include "inc2d/alignlib_reference.h"
#include "inc2d/alignlib_rotational.h"
#include "inc2d/alignlib_text.h"
#include "inc2d/dadadulib_rearrange.h"
#include "inc2d/interpol_polar.h"

namespace kx {

// Finds the direction of an image's mirror axis by comparing the image with its own mirrored copy.
// The image is turned into the reference transforms, the mirrored copy is searched rotationally
// against them, and half of the rotation found gives the axis. The caller's angle is written only
// on success, while mirrored is already filled when the search fails.
void inc2d_mirror_horiz_and_align(std::span<const double> image, std::span<double> mirrored, const std::int64_t& nx,
                                  const std::int64_t& ny, double& angle, std::string& text, std::int64_t& ierr) {
    ierr = 1;
    const std::int64_t n = nx * ny;
    if (nx < 1 || ny < 1 || !align_text::holds(image, n) || !align_text::holds(mirrored, n)) {
        align_text::say("**ERROR: Image does not fit its arrays (INC2D_MIRROR_HORIZ_AND_ALIGN)");
        return;
    }
    constexpr double kInner = 0.5, kOuter = 0.99;
    constexpr std::int64_t kTangential = 8;
    std::int64_t p = 0, q = 0, oversampling = kTangential;
    inc2d_cart2cyl_get_sizes(nx, ny, kInner, kOuter, "FULL", oversampling, p, q);
    // The arrays have to hold the polar transform as well as a complex copy of the whole image, so
    // the larger size counts.
    const std::int64_t polar = std::max(2 * p * q, 2 * n);
    std::vector<double> buffer, ref_ft, ref_polar;
    try {
        buffer.assign(static_cast<std::size_t>(polar), 0.0);
        ref_ft.assign(static_cast<std::size_t>(2 * n), 0.0);
        ref_polar.assign(static_cast<std::size_t>(polar), 0.0);
    } catch (const std::exception&) {
        align_text::say("**ERROR: Cannot allocate IMAGE_BUFFER array (INC2D_MIRROR_HORIZ_AND_ALIGN)");
        return;
    }
    inc2d_mirror_horizontally(image, mirrored, nx, ny);

    std::int64_t err = 0;
    reference_to_ft(image, nx, ny, ref_polar, kTangential, kInner, kOuter, p, q, ref_ft, err);
    double theta = 0.0, lo = -91.0, hi = 91.0, peak = 0.0;
    // A failed reference transform skips the search and ends in the same message as a failed
    // search.
    if (err == 0)
        align_rotational(mirrored, nx, ny, kTangential, "BI", 1, kInner, kOuter, theta, lo, hi, peak, buffer, ref_polar,
                         "FULL", false, false, false, false, text, err);
    if (err != 0) {
        align_text::say("**ERROR: Cannot rot. align image (INC2D_MIRROR_HORIZ_AND_ALIGN)");
        ierr = err != 0 ? err : 1;
        return;
    }
    // A theta of 30 gives 180 - 105 = 75 degrees; the search limits of -91 and 91 correspond to
    // 135.5 and 44.5.
    angle = 180.0 - (theta + 180.0) / 2.0;
    ierr = 0;
}

}  // namespace kx
