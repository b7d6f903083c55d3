// Masks of 2D images and the contour mask.
#include "inc2d/dadadulib_masks.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string_view>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "fft/arraylib.h"
#include "fft/velorin_lib.h"
#include "inc2d/inc2d_detail.h"
#include "inc2d/vectorlib.h"
#include "inc3d/3d_dadadulib.h"

namespace kx {

namespace {

using inc2d_detail::count_of;
using inc2d_detail::say;

// True when the image has pixels and nx*ny elements of per_item doubles fit the span.
bool image_fits(std::int64_t nx, std::int64_t ny, std::int64_t per_item, std::size_t size, const char* routine) {
    // The test n > 0 comes first so that an empty image returns quietly, while a span that is too
    // short goes to vector_count_fits with the routine name for its message. A complex 4 x 4 image
    // needs 32 doubles.
    const std::int64_t n = count_of(nx, ny);
    return n > 0 && vector_count_fits(n, per_item, size, "pixels", routine);
}

// Turns a pixel counted from 1 into an offset counted from 0, iy running fastest: with ny = 10,
// pixel (2, 3) is at 2 + 10 * 1 = 12. No range is checked, so callers must keep ix and iy inside
// the image. For complex data they double the result to reach the real part.
inline std::size_t at(std::int64_t ix, std::int64_t iy, std::int64_t ny) {
    return static_cast<std::size_t>(iy - 1 + ny * (ix - 1));
}

// Default centre coordinate of an axis of n pixels.
inline double centre_of(std::int64_t n) { return static_cast<double>(n / 2 + 1); }

// The option word is parsed into one of these once, which keeps text comparisons out of the pixel
// loop.
enum class Circ { disk, ring, semi_ring, soft, remove };

Circ circ_option(const std::string& option) {
    // The view stops at the length given by len_ch, so the padded text from option_text compares
    // equal to the bare word. It points into option and makes no copy.
    const std::string_view word(option.data(), static_cast<std::size_t>(len_ch(option)));
    if (word == "RING") return Circ::ring;
    if (word == "SEMI_RING") return Circ::semi_ring;
    if (word == "SOFT_DISK" || word == "SOFT_MASK") return Circ::soft;
    if (word == "REMOVE_CENTRE") return Circ::remove;
    return Circ::disk;
}

// The entry points hand their option word over in an 80-character text.
std::string option_text(std::string_view word) {
    std::string text(80, ' ');
    // As many characters are overwritten as are inserted, so the length stays 80 for a word that
    // fits.
    text.replace(0, word.size(), word);
    return text;
}

}  // namespace

// ---- circular masks -----------------------------------------------------------------------------

void inc2d_circ_mask_work(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                          const double& inner, const double& outer, const double& edge, const double& cx,
                          const double& cy, const std::string& option) {
    if (!image_fits(nx, ny, 1, dens.size(), "INC2D_CIRC_MASK_WORK")) return;
    const Circ mode = circ_option(option);

    // The centre is kept as a double: a fraction or pixel value of any size costs no overflow.
    double xc = centre_of(nx), yc = centre_of(ny);
    if (cx != 0.0 && cy != 0.0) {
        xc = cx < 1.0 ? std::round(cx * static_cast<double>(nx)) : std::round(cx);
        yc = cy < 1.0 ? std::round(cy * static_cast<double>(ny)) : std::round(cy);
    }

    // The inner radius skips get1radius for the other shapes, because it would turn 0 into half
    // the image size and cut a hole in the disc.
    double r_in = 0.0;
    if (mode == Circ::ring || mode == Circ::semi_ring) {
        r_in = inner;
        get1radius(r_in, nx, ny);
    }
    // get1radius rewrites its argument, so it gets a copy. On a 64 x 64 image outer = 0.5 becomes
    // 16 pixels.
    double r_out = outer;
    get1radius(r_out, nx, ny);

    double sigma = 1.0;
    // With r_out = 30 an edge of 0 gives sigma = 30 * 0.4142 / 3, about 4.14 pixels. On a 64 x 100
    // image an edge of 0.25 gives 8. An edge of exactly 1 still counts as a fraction and gives 32,
    // whereas a radius of 1 means one pixel.
    if (mode == Circ::soft) {
        if (edge <= 0.0)
            sigma = r_out * 0.41421356237309515 / 3.0;
        else if (edge <= 1.0)
            sigma = edge * static_cast<double>(std::min(nx, ny)) * 0.5;
        else
            sigma = edge;
    }

    // Squared distances are compared, so a square root is needed just for pixels beyond the rim of
    // a soft mask.
    const double in2 = r_in * r_in, out2 = r_out * r_out;
    const std::int64_t half_line = ny / 2 + 1;
    for (std::int64_t ix = 1; ix <= nx; ++ix) {
        const double x = static_cast<double>(ix) - xc;
        for (std::int64_t iy = 1; iy <= ny; ++iy) {
            double& v = dens[at(ix, iy, ny)];
            // This comes before the ring test so that the upper part is cleared whatever its
            // distance. With ny = 8, half_line is 5: pixels 6 to 8 of each line go, and the row
            // through the default centre stays.
            if (mode == Circ::semi_ring && iy > half_line) {
                v = 0.0;
                continue;
            }
            const double y = static_cast<double>(iy) - yc;
            const double d2 = x * x + y * y;
            if (d2 < in2 || d2 > out2) {
                if (mode == Circ::soft) {
                    // A soft mask has in2 = 0, so this point is reached through d2 > out2 and
                    // beyond is positive. With sigma = 4, a pixel 8 beyond the rim has t = 2 and
                    // keeps exp(-4), about 1.8 percent. At 4 sigma the factor is near 1e-7, so the
                    // cut to 0 leaves no visible step.
                    const double beyond = std::sqrt(d2) - r_out;
                    if (beyond > 4.0 * sigma) {
                        v = 0.0;
                    } else {
                        const double t = beyond / sigma;
                        v *= std::exp(-t * t);
                    }
                } else if (mode != Circ::remove) {
                    v = 0.0;
                }
            } else if (mode == Circ::remove) {
                v = 0.0;
            }
        }
    }
}

void inc2d_circular_mask(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                         const double& radius) {
    // The two zeros for the centre select the default one; inner and edge are not used by "DISK".
    inc2d_circ_mask_work(dens, nx, ny, 0.0, radius, 0.0, 0.0, 0.0, option_text("DISK"));
}

void inc2d_circular_mask_noncenter(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                                   const double& radius, const double& cx, const double& cy) {
    inc2d_circ_mask_work(dens, nx, ny, 0.0, radius, 0.0, cx, cy, option_text("DISK"));
}

void inc2d_soft_mask(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const double& radius,
                     const double& edge) {
    inc2d_circ_mask_work(dens, nx, ny, 0.0, radius, edge, 0.0, 0.0, option_text("SOFT_DISK"));
}

void inc2d_ring_mask(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const double& inner,
                     const double& outer) {
    inc2d_circ_mask_work(dens, nx, ny, inner, outer, 0.0, 0.0, 0.0, option_text("RING"));
}

void inc2d_semi_ring_mask(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                          const double& inner, const double& outer) {
    inc2d_circ_mask_work(dens, nx, ny, inner, outer, 0.0, 0.0, 0.0, option_text("SEMI_RING"));
}

void inc2d_remove_centre(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                         const double& radius) {
    inc2d_circ_mask_work(dens, nx, ny, 0.0, radius, 0.0, 0.0, 0.0, option_text("REMOVE_CENTRE"));
}

// ---- crosses and rectangles ---------------------------------------------------------------------

void inc2d_cross_mask(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                      const double& halfwidth) {
    if (!image_fits(nx, ny, 1, dens.size(), "INC2D_CROSS_MASK")) return;
    const double xc = centre_of(nx), yc = centre_of(ny);
    for (std::int64_t ix = 1; ix <= nx; ++ix) {
        // The comparison is strict: a halfwidth of 1 clears one line and one row, 2 clears three
        // of each, and 0 or less clears nothing.
        const bool on_bar = std::fabs(static_cast<double>(ix) - xc) < halfwidth;
        for (std::int64_t iy = 1; iy <= ny; ++iy)
            if (on_bar || std::fabs(static_cast<double>(iy) - yc) < halfwidth) dens[at(ix, iy, ny)] = 0.0;
    }
}

void inc2d_cross_ring_mask(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                           const double& inner, const double& outer, const double& halfwidth) {
    // Both steps clear pixels chosen by position alone, so their order does not affect the result.
    // Each checks the sizes for itself.
    inc2d_ring_mask(dens, nx, ny, inner, outer);
    inc2d_cross_mask(dens, nx, ny, halfwidth);
}

void inc2d_rectangular_mask(std::span<double> dens, const bool& is_complex, const std::int64_t& nx,
                            const std::int64_t& ny, const std::int64_t& ix1, const std::int64_t& iy1,
                            const std::int64_t& ix2, const std::int64_t& iy2) {
    const std::int64_t per = is_complex ? 2 : 1;
    if (!image_fits(nx, ny, per, dens.size(), "INC2D_RECTANGULAR_MASK")) return;
    for (std::int64_t ix = 1; ix <= nx; ++ix) {
        // The bounds are compared and not used as indices, so a rectangle may reach beyond the
        // image. With ix1 > ix2 or iy1 > iy2 nothing is kept and the whole image becomes 0.
        const bool line_in = ix >= ix1 && ix <= ix2;
        for (std::int64_t iy = 1; iy <= ny; ++iy) {
            if (line_in && iy >= iy1 && iy <= iy2) continue;
            const std::size_t k = at(ix, iy, ny) * static_cast<std::size_t>(per);
            dens[k] = 0.0;
            if (is_complex) dens[k + 1] = 0.0;
        }
    }
}

// ---- weights ------------------------------------------------------------------------------------

namespace {

// Multiplies by w((x/rx)^2 + (y/ry)^2). The ratios are squared after the division, so a radius
// whose square would underflow still gives 0 at the centre and a vanishing weight elsewhere.
template <class Weight>
void weight_mask(std::span<double> dens, std::int64_t nx, std::int64_t ny, double& rx, double& ry,
                 bool is_complex, const char* routine, Weight w) {
    const std::int64_t per = is_complex ? 2 : 1;
    if (!image_fits(nx, ny, per, dens.size(), routine)) return;
    // rx and ry belong to the caller and come back in pixels. The conversion follows the size
    // check, so a refused image leaves them as passed.
    get2radius(rx, ry, nx, ny);
    const double xc = centre_of(nx), yc = centre_of(ny);
    for (std::int64_t ix = 1; ix <= nx; ++ix) {
        const double qx = (static_cast<double>(ix) - xc) / rx;
        for (std::int64_t iy = 1; iy <= ny; ++iy) {
            const double qy = (static_cast<double>(iy) - yc) / ry;
            const std::size_t k = at(ix, iy, ny) * static_cast<std::size_t>(per);
            // One factor serves both parts of a complex pixel. At a distance rx along x from the
            // centre the argument is 1, which gives 0.368 for the Gaussian and 0.5 for the
            // Lorentzian.
            const double f = w(qx * qx + qy * qy);
            dens[k] *= f;
            if (is_complex) dens[k + 1] *= f;
        }
    }
}

}  // namespace

void inc2d_gauss_mask(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, double& rx,
                      double& ry, const bool& is_complex) {
    weight_mask(dens, nx, ny, rx, ry, is_complex, "INC2D_GAUSS_MASK", [](double q) { return std::exp(-q); });
}

void inc2d_lorentz_mask(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, double& rx,
                        double& ry, const bool& is_complex) {
    weight_mask(dens, nx, ny, rx, ry, is_complex, "INC2D_LORENTZ_MASK", [](double q) { return 1.0 / (1.0 + q); });
}

// ---- density centring and mask copy -------------------------------------------------------------

void inc2d_float_densities_in_circular_mask(std::span<const double> in, std::span<double> out,
                                            const std::int64_t& nx, const std::int64_t& ny, double& radius) {
    const char* routine = "INC2D_FLOAT_DENSITIES_IN_CIRCULAR_MASK";
    if (!image_fits(nx, ny, 1, in.size(), routine) || !image_fits(nx, ny, 1, out.size(), routine)) return;
    get1radius(radius, nx, ny);
    const double r2 = radius * radius, xc = centre_of(nx), yc = centre_of(ny);
    // Both passes share this test, so the pixels averaged are exactly those shifted by the mean.
    auto inside = [&](std::int64_t ix, std::int64_t iy) {
        const double x = static_cast<double>(ix) - xc, y = static_cast<double>(iy) - yc;
        return x * x + y * y <= r2;
    };
    double sum = 0.0;
    std::int64_t count = 0;
    for (std::int64_t ix = 1; ix <= nx; ++ix)
        for (std::int64_t iy = 1; iy <= ny; ++iy)
            if (inside(ix, iy)) {
                sum += in[at(ix, iy, ny)];
                ++count;
            }
    // The mean is complete before the first write to out, which is what lets both spans be one
    // array. Values 2, 4 and 9 inside the disc have mean 5 and become -3, -1 and 4.
    const double mean = count > 0 ? sum / static_cast<double>(count) : 0.0;
    for (std::int64_t ix = 1; ix <= nx; ++ix)
        for (std::int64_t iy = 1; iy <= ny; ++iy) {
            const std::size_t k = at(ix, iy, ny);
            out[k] = inside(ix, iy) ? in[k] - mean : 0.0;
        }
}

void inc2d_mask_takeover(std::span<const double> in, std::span<double> out, std::span<const double> mask,
                         const std::int64_t& nx, const std::int64_t& ny) {
    const char* routine = "INC2D_MASK_TAKEOVER";
    if (!image_fits(nx, ny, 1, in.size(), routine) || !image_fits(nx, ny, 1, out.size(), routine) ||
        !image_fits(nx, ny, 1, mask.size(), routine))
        return;
    // The product is formed directly because the checks above have already bounded it by the span
    // lengths.
    const std::size_t n = static_cast<std::size_t>(nx * ny);
    for (std::size_t k = 0; k < n; ++k) out[k] = mask[k] != 0.0 ? in[k] : 0.0;
}

// ---- contour mask -------------------------------------------------------------------------------

void inc2d_contour_mask(std::span<double> mask, const std::int64_t& nx, const std::int64_t& ny,
                        std::span<const double> points, const std::int64_t& n, std::int64_t& ierr) {
    const std::string routine = "INC2D_CONTOUR_MASK";
    // Failure is the starting value, so the early returns below need not set it. It is cleared for
    // an empty image and once the contour is accepted.
    ierr = 1;
    if (nx < 1 || ny < 1) {
        ierr = 0;
        return;
    }
    if (!image_fits(nx, ny, 1, mask.size(), routine.c_str()) ||
        !vector_count_fits(n, 2, points.size(), "contour points", routine.c_str()))
        return;
    const std::int64_t np = std::max<std::int64_t>(n, 0);

    std::vector<double> egg, cross;
    try {
        // The extra pair holds a copy of the first point, so that edge k runs from pair k - 1 to
        // pair k without a wrap-around.
        egg.assign(static_cast<std::size_t>(2 * (np + 1)), 0.0);
    } catch (const std::bad_alloc&) {
        say("**ERROR: Cannot allocate EGG array (" + routine + ")");
        return;
    }
    try {
        // An edge adds at most one crossing, so np slots are enough.
        cross.assign(static_cast<std::size_t>(np + 1), 0.0);
    } catch (const std::bad_alloc&) {
        say("**ERROR: Cannot allocate CROSS array (" + routine + ")");
        return;
    }

    std::copy_n(points.begin(), static_cast<std::size_t>(2 * np), egg.begin());
    setplane(mask, nx, ny, 0.0);

    // A contour that never leaves one line ix encloses nothing, and would rotate for ever below:
    // it is refused (the mask all 0).
    bool flat = true;
    // With no point or a single one the loop does not run and flat stays true.
    for (std::int64_t k = 1; k < np; ++k)
        if (egg[static_cast<std::size_t>(2 * k)] != egg[0]) flat = false;
    if (flat) {
        say("**ERROR: Contour encloses no area (" + routine + ")");
        return;
    }
    // The list is turned until its first edge leaves its line. An edge lying along a line is
    // judged by the crossing recorded before it, and at the start of the list there would be none.
    // The flat test ensures that x changes somewhere, so the turning ends.
    ierr = 0;
    while (egg[0] == egg[2]) shif(egg, np);
    // The closing copy must follow the turning, which changes the first point.
    egg[static_cast<std::size_t>(2 * np)] = egg[0];
    egg[static_cast<std::size_t>(2 * np + 1)] = egg[1];

    double xmin = egg[0], xmax = egg[0], ymin = egg[1], ymax = egg[1];
    for (std::int64_t k = 1; k < np; ++k) {
        xmin = std::min(xmin, egg[2 * k]);
        xmax = std::max(xmax, egg[2 * k]);
        ymin = std::min(ymin, egg[2 * k + 1]);
        ymax = std::max(ymax, egg[2 * k + 1]);
    }
    xmin = std::round(xmin);
    xmax = std::round(xmax);
    ymin = std::round(ymin);
    ymax = std::round(ymax);

    for (std::int64_t ix = 1; ix <= nx; ++ix) {
        const double line = static_cast<double>(ix);
        if (line < xmin || line > xmax) continue;
        bool rising = false, falling = false, along = false;
        std::int64_t nc = 0;
        for (std::int64_t k = 1; k <= np; ++k) {
            const double x1 = egg[2 * (k - 1)], y1 = egg[2 * (k - 1) + 1];
            const double x2 = egg[2 * k], y2 = egg[2 * k + 1];
            // An edge wholly on one side has no crossing. Clearing the flags keeps the next
            // crossing from being merged with one made before the contour left the line.
            if ((x1 > line && x2 > line) || (x1 < line && x2 < line)) {
                rising = falling = along = false;
                continue;
            }
            // Such an edge lies on the line itself, and the interpolation below would divide by
            // zero. It is remembered so that edges of one direction before and after it count as
            // one crossing.
            if (x1 == x2) {
                along = true;
                continue;
            }
            const bool up = x1 < x2;
            const bool same_way = up ? rising : falling;
            if (same_way && nc > 0 && (along || (line == x1 && std::fabs(cross[nc - 1] - y1) <= 0.001))) continue;
            cross[nc++] = y1 + (y2 - y1) * (line - x1) / (x2 - x1);
            rising = up;
            falling = !up;
            along = false;
        }
        // If the contour starts on this line, its last edge may repeat the first crossing. The
        // triangle above, started at (3,5), gives 5, 1, 5; dropping the last 5 keeps the pairing
        // right.
        if (nc > 1 && std::fabs(cross[nc - 1] - cross[0]) <= 0.001) --nc;
        if (nc < 2) continue;
        // Crossings come in contour order, but the filling needs them ascending: 7, 2, 9, 4
        // becomes 2 to 4 and 7 to 9, leaving 5 and 6 empty.
        sortup(cross, nc);
        for (std::int64_t iy = 1; iy <= ny; ++iy) {
            const double pixel = static_cast<double>(iy);
            if (pixel < ymin || pixel > ymax) continue;
            // The bound m + 1 < nc leaves an unpaired last crossing out of the fill.
            for (std::int64_t m = 0; m + 1 < nc; m += 2)
                if (cross[m] <= pixel && pixel <= cross[m + 1]) {
                    mask[at(ix, iy, ny)] = 1.0;
                    break;
                }
        }
    }
}

}  // namespace kx
