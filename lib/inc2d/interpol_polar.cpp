// Polar resampling of images and volumes.
#include "inc2d/interpol_polar.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "inc2d/interpol_lib.h"
#include "inc2d/vectorlib.h"

namespace kx {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// Nearest integer, halves away from zero (as a double, so that huge radii cannot overflow).
double nint(double v) { return std::round(v); }

// The comparison is case-sensitive, and a text shorter than four characters, the empty one
// included, compares unequal and so selects the full turn.
bool is_half(std::string_view mode) { return mode.substr(0, 4) == "HALF"; }

// Works on the caller's variable. The 3D routines take the oversampling as const and therefore
// pass a local copy.
void default_oversampling(std::int64_t& oversampling) {
    if (oversampling <= 0) oversampling = 4;
}

// The ring count shared by the sizes routines and the resampler.
std::int64_t ring_count(std::int64_t nx, double inner_px, double outer_px) {
    // Equal radii pass this test and give one ring. A NaN radius fails it and takes the fallback
    // below.
    if (outer_px > 0.0 && outer_px >= inner_px) {
        // Inner 1 and outer 31.5 give nint(31.5) = 32 rings. The resampler builds the radii
        // upwards from the inner one, so the outermost ring then lies at 32: rounding can move it
        // up to half a pixel away from the requested outer radius.
        const double n = nint(1.0 + outer_px - inner_px);
        // Radii beyond any image size leave the count at an absurd but finite value; the buffer
        // guard of the resampler refuses it.
        return n >= static_cast<double>(std::numeric_limits<std::int32_t>::max())
                   ? std::numeric_limits<std::int32_t>::max()
                   : static_cast<std::int64_t>(n);
    }
    return nx / 2;
}

// nrings*nangles when both are at least 0 and the product does not overflow; -1 otherwise (0 for
// an empty polar image).
std::int64_t polar_count(std::int64_t nrings, std::int64_t nangles) {
    if (nrings <= 0 || nangles <= 0) return 0;
    std::int64_t n = 0;
    // The -1 keeps an overflow distinct from an empty image: callers return quietly on 0 but must
    // let -1 reach polar_fits, which reports it.
    if (__builtin_mul_overflow(nrings, nangles, &n)) return -1;
    return n;
}

bool polar_fits(std::int64_t n, std::size_t size, const char* routine) {
    // vector_count_fits accepts counts of 0 and below, so the overflow mark -1 has to become a
    // huge count to be refused.
    if (n < 0) return vector_count_fits(std::numeric_limits<std::int64_t>::max(), 1, size, "polar samples", routine);
    return vector_count_fits(n, 1, size, "polar samples", routine);
}

// nx*ny pixels fit the image array (sizes below 1 count as an empty image).
bool image_fits(std::int64_t nx, std::int64_t ny, std::size_t size, const char* routine) {
    if (nx < 1 || ny < 1) return true;
    std::int64_t n = 0;
    // The largest count stands in for an overflowed product, so that the guard refuses it with its
    // usual message.
    if (__builtin_mul_overflow(nx, ny, &n)) n = std::numeric_limits<std::int64_t>::max();
    return vector_count_fits(n, 1, size, "pixels", routine);
}

// The resampling of one image into a polar buffer already checked to hold nrings*nangles values.
void resample(std::span<const double> image, double* polar, std::int64_t nx, std::int64_t ny,
              double inner_px, std::int64_t nrings, std::int64_t nangles, std::int64_t m, bool weighting) {
    // The centre is a 1-based coordinate: 64 and 65 lines both give 33.
    const double cx = static_cast<double>(nx / 2 + 1);
    const double cy = static_cast<double>(ny / 2 + 1);
    // The product nx*m is halved as an integer. For a square image rho_w is the radius where m
    // samples lie one pixel apart along the ring: nx = ny = 64 and m = 128 give 4096/(64*pi) =
    // 20.4, and 2*pi*20.4 is about 128.
    const double rho_w = static_cast<double>(nx * m / 2) / (static_cast<double>(ny) * kPi);
    // Angle by angle, so that each sine and cosine is taken once for all rings.
    for (std::int64_t k = 0; k < nangles; ++k) {
        // Dividing by m rather than nangles keeps the angular step the same for half a turn, which
        // simply stops after nangles samples.
        const double phi = kTwoPi * static_cast<double>(k) / static_cast<double>(m);
        const double s = std::sin(phi), c = std::cos(phi);
        for (std::int64_t j = 1; j <= nrings; ++j) {
            // With 32 rings and an inner radius of 1, j = 1 gives radius 32 and j = 32 gives
            // radius 1.
            const double rho = inner_px + static_cast<double>(nrings - j);
            // Rings inside rho_w are sampled more densely than one per pixel, and the factor
            // scales them down in proportion: radius 10 with rho_w = 20.4 gets about 0.49.
            const double v = (weighting && rho < rho_w) ? rho / rho_w : 1.0;
            double value = 0.0;
            inc2d_get_bilinear(value, cx + rho * s, cy + rho * c, image, nx, ny, 1.0, false);
            // The ring is the slow index of the buffer, so this loop steps through memory nangles
            // values at a time.
            polar[(j - 1) * nangles + k] = value * v;
        }
    }
}

}  // namespace

void cart_cyl_fraction_2_pixel(const double& inner, const double& outer, const std::int64_t& nx,
                               const std::int64_t& ny, double& inner_px, double& outer_px) {
    // Without this case an outer radius of 1 would be read as the fraction 1 and become h, turning
    // the single ring at radius 1 into a whole set of rings.
    if (inner == 1.0 && outer == 1.0) {
        inner_px = 1.0;
        outer_px = 1.0;
        return;
    }
    const double h = static_cast<double>(std::min(nx, ny)) / 2.0;
    double in = inner;
    // With h = 32 an inner radius of 0.25 becomes 8 pixels, while exactly 1 fails the strict test
    // below and stays 1 pixel.
    if (inner == 0.0) {
        in = 1.0;
    } else if (inner < 1.0) {
        in = inner * h;
    }
    double g = outer == 0.0 ? h : outer;
    if (g <= 1.0) g = outer * h;
    // The cut compares the rounded ring count, not the radius itself. With h = 32 and an inner
    // radius of 1, an outer radius of 32.4 still rounds to 32 rings and is kept; 33 gives 33 rings
    // and is cut to 32.
    outer_px = nint(1.0 - in + g) > 1.0 + h - in ? h : g;
    inner_px = in;
}

void inc2d_cart2cyl_get_sizes(const std::int64_t& nx, const std::int64_t& ny, const double& inner,
                              const double& outer, std::string_view mode, std::int64_t& oversampling,
                              std::int64_t& nrings, std::int64_t& nangles) {
    default_oversampling(oversampling);
    double inner_px = 0.0, outer_px = 0.0;
    cart_cyl_fraction_2_pixel(inner, outer, nx, ny, inner_px, outer_px);
    nrings = ring_count(nx, inner_px, outer_px);
    // Must stay in step with inc2d_cart_2_cyl, since buffers are sized from here. Both divisions
    // truncate: ny = 65 with oversampling 3 gives 97, and 48 for half a turn.
    nangles = ny * oversampling / 2;
    if (is_half(mode)) nangles /= 2;
}

void inc2d_cart_2_cyl(std::span<const double> image, std::span<double> polar, const std::int64_t& nx,
                      const std::int64_t& ny, const double& inner, const double& outer,
                      std::int64_t& nrings, std::int64_t& nangles, std::string_view mode,
                      const bool& weighting, std::int64_t& oversampling) {
    default_oversampling(oversampling);
    double inner_px = 0.0, outer_px = 0.0;
    cart_cyl_fraction_2_pixel(inner, outer, nx, ny, inner_px, outer_px);
    // The sizes are stored before any check, so the caller receives them even when the resampling
    // is refused or empty.
    nrings = ring_count(nx, inner_px, outer_px);
    const std::int64_t m = oversampling * ny / 2;
    nangles = is_half(mode) ? m / 2 : m;
    const std::int64_t n = polar_count(nrings, nangles);
    if (n == 0) return;
    // Both guards run before the first write. The second is skipped when the first fails, so at
    // most one misfit is reported.
    if (!polar_fits(n, polar.size(), "INC2D_CART_2_CYL") || !image_fits(nx, ny, image.size(), "INC2D_CART_2_CYL"))
        return;
    resample(image, polar.data(), nx, ny, inner_px, nrings, nangles, m, weighting);
}

void inc2d_cyl_2_cart(std::span<double> image, std::span<const double> polar, const std::int64_t& nx,
                      const std::int64_t& ny, const std::int64_t& nrings, const std::int64_t& nangles,
                      const double& inner, std::string_view mode, const bool& weighting,
                      std::int64_t& oversampling) {
    default_oversampling(oversampling);
    if (nx <= 0 || ny <= 0) {
        write_empty(6);
        write_free(6, "**ERROR: No carthesian output co-ordinates specified");
        errline("INC2D_CYL_2_CART");
        return;  // only inside the command shell does errline return
    }
    if (!image_fits(nx, ny, image.size(), "INC2D_CYL_2_CART")) return;
    const std::int64_t n = polar_count(nrings, nangles);
    if (!polar_fits(n, polar.size(), "INC2D_CYL_2_CART")) return;
    double inner_px = 0.0, unused = 0.0;
    // Just the inner radius is needed here, so the outer one is passed as 0 and its result
    // dropped. A fractional inner radius is scaled by the size of this image: rings land on their
    // original radii when that size matches the one used for resampling.
    cart_cyl_fraction_2_pixel(inner, 0.0, nx, ny, inner_px, unused);
    const bool half = is_half(mode);
    // The angular step follows from the number of samples per line, not from the oversampling,
    // which merely receives its default in this routine.
    const std::int64_t m = half ? 2 * nangles : nangles;
    const double rho_w = static_cast<double>((nx / 2) * nangles) / (static_cast<double>(ny) * kPi);
    // Clearing follows the guards, so a refused call leaves the image as it was, and precedes the
    // empty test, so an empty polar image yields a zero image.
    std::fill(image.begin(), image.begin() + nx * ny, 0.0);
    if (n == 0) return;
    const double cx = static_cast<double>(nx / 2 + 1);
    const double cy = static_cast<double>(ny / 2 + 1);
    // Positions outside the image add nothing; the bilinear scatter kernel would clear the border
    // pixel nearest them, losing what earlier samples spread there.
    auto spread = [&](double value, double x, double y) {
        const double ix = std::trunc(x), iy = std::trunc(y);
        // The test is written as a negation so that NaN positions are rejected too. With nx = 64
        // an x of 64.9 passes and 65 does not.
        if (!(ix >= 1.0 && ix <= static_cast<double>(nx) && iy >= 1.0 && iy <= static_cast<double>(ny))) return;
        inc2d_put_bilinear(value, x, y, image, nx, ny);
    };
    for (int pass = 0; pass < (half ? 2 : 1); ++pass) {
        // An offset of nangles out of m = 2*nangles samples is half a turn, so the second pass
        // spreads the same lines through the centre onto the opposite side.
        const std::int64_t offset = pass == 0 ? 0 : nangles;
        for (std::int64_t j = 1; j <= nrings; ++j) {
            const double rho = inner_px + static_cast<double>(nrings - j);
            // The flag acts the opposite way from the forward direction, so a full-turn round trip
            // with the same flag in both calls applies the weight once.
            const double weight = (!weighting && rho < rho_w) ? rho / rho_w : 1.0;
            const double* line = polar.data() + (j - 1) * nangles;
            for (std::int64_t k = 1; k <= nangles; ++k) {
                const double phi = kTwoPi * static_cast<double>(k - 1 + offset) / static_cast<double>(m);
                spread(weight * line[k - 1], cx + rho * std::sin(phi), cy + rho * std::cos(phi));
            }
        }
    }
}

void inc3d_cart_2_cyl_parameters(const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                 const std::int64_t& oversampling, const double& inner, const double& outer,
                                 std::int64_t& nrings, std::int64_t& nangles, std::int64_t& nz_out) {
    std::int64_t over = oversampling;
    default_oversampling(over);
    double inner_px = 0.0, outer_px = 0.0;
    cart_cyl_fraction_2_pixel(inner, outer, nx, ny, inner_px, outer_px);
    nrings = ring_count(nx, inner_px, outer_px);
    nangles = ny * over / 2;
    nz_out = nz;
}

void inc3d_cart_2_cyl(std::span<const double> volume, const std::int64_t& nx, const std::int64_t& ny,
                      const std::int64_t& nz, std::string_view mode, const std::int64_t& oversampling,
                      const double& inner, const double& outer, std::span<double> polar,
                      std::int64_t& nrings, std::int64_t& nangles, std::int64_t& nz_out) {
    (void)mode;
    // The three sizes are set ahead of the early returns and are valid even when nothing is
    // resampled.
    nz_out = nz;
    std::int64_t over = oversampling;
    default_oversampling(over);
    double inner_px = 0.0, outer_px = 0.0;
    cart_cyl_fraction_2_pixel(inner, outer, nx, ny, inner_px, outer_px);
    nrings = ring_count(nx, inner_px, outer_px);
    const std::int64_t m = over * ny / 2;
    nangles = m;
    const std::int64_t per_section = polar_count(nrings, nangles);
    if (per_section == 0 || nz < 1 || nx < 1 || ny < 1) return;
    std::int64_t total = -1, pixels = 0;
    // The builtin stores the wrapped product on overflow, so total is put back to -1. An overflow
    // already found within one section skips the product and keeps the initial -1.
    if (per_section > 0 && __builtin_mul_overflow(per_section, nz, &total)) total = -1;
    if (!polar_fits(total, polar.size(), "INC3D_CART_2_CYL")) return;
    if (__builtin_mul_overflow(nx, ny, &pixels) ||
        !vector_count_fits(nz, pixels, volume.size(), "sections", "INC3D_CART_2_CYL"))
        return;
    for (std::int64_t iz = 1; iz <= nz; ++iz) {
        // The kernel is handed one section at a time, which keeps the interpolation from reaching
        // into neighbouring sections.
        resample(volume.subspan(static_cast<std::size_t>((iz - 1) * pixels), static_cast<std::size_t>(pixels)),
                 polar.data() + (iz - 1) * per_section, nx, ny, inner_px, nrings, nangles, m, true);
    }
}

}  // namespace kx
