// Masks of images against a direct per-pixel formula, and the contour mask on synthetic shapes.
#include "inc2d/dadadulib_masks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../common/capture.h"
#include "image_index.h"
#include "base/unx_io_lib.h"

namespace kx {
namespace {

using Vec = std::vector<double>;
using I = std::int64_t;

using kx::testing_common::printed;

using testing_inc2d::at;

// A fixed seed gives the same image on each run, and values from 0.5 up to 2 are never zero, so a
// pixel that a mask has cleared can't be mistaken for one it kept. Pass per = 2 for complex
// images, which store two doubles for each pixel.
Vec random_image(I nx, I ny, unsigned seed, I per = 1) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.5, 2.0);
    Vec v(static_cast<std::size_t>(nx * ny * per));
    for (auto& x : v) x = u(gen);
    return v;
}

// Pads an option word with blanks to 80 characters, so "DISK" gets 76 of them. The word must not
// be longer than 80, as the unsigned difference would wrap round to a huge length.
std::string text80(const std::string& word) { return word + std::string(80 - word.size(), ' '); }

// ---- circular masks -----------------------------------------------------------------------------

// Expected factor of one pixel, from the radii in pixels worked out by hand for each case.
struct Circ {
    I nx, ny;
    std::string option;
    // Zero asks for a default, a value below 1 is a fraction of half the size, and larger values
    // are pixels. In the 64 x 48 ring, inner 0.25 becomes 0.25 * 24 = 6 pixels.
    double inner, outer, edge, cx, cy;  // as passed
    // These are what factor reads. They are typed in rather than computed, so a wrong conversion
    // in the routine can't be repeated by the test.
    double r_in, r_out, sigma, xc, yc;  // in pixels
};

// Turns one pixel's distance from the centre into the number its value must be multiplied by. It
// knows nothing of defaults or fractions and relies on the pixel fields of the case.
double factor(const Circ& c, I ix, I iy) {
    const double x = static_cast<double>(ix) - c.xc, y = static_cast<double>(iy) - c.yc, d2 = x * x + y * y;
    const double d = std::sqrt(d2);
    const bool soft = c.option == "SOFT_DISK" || c.option == "SOFT_MASK";
    if (c.option == "SEMI_RING" && iy > c.ny / 2 + 1) return 0.0;
    // Both limits are inclusive and compared as squares, so a pixel exactly on a whole-number
    // radius isn't lost to the rounding of a square root.
    const bool in_band = d2 >= c.r_in * c.r_in && d2 <= c.r_out * c.r_out;
    if (c.option == "REMOVE_CENTRE") return in_band ? 0.0 : 1.0;
    if (in_band) return 1.0;
    // The soft cases have r_in = 0, so a pixel that gets here lies beyond r_out and the difference
    // is positive. With r_out 8 and sigma 2.7 the tail ends at distance 18.8, where it has dropped
    // to exp(-16).
    if (soft) return d - c.r_out > 4 * c.sigma ? 0.0 : std::exp(-std::pow((d - c.r_out) / c.sigma, 2));
    return 0.0;
}

TEST(CircularMasks, WorkerMatchesPerPixelFormula) {
    // Scale of the soft edge when none is passed: outer radius 10 gives a sigma of about 1.38
    // pixels, so the tail reaches about 5.5 pixels past the disc.
    const double s = 0.41421356237309515 / 3.0;
    const std::vector<Circ> cases = {
        // default, fraction and pixel radii, even and odd sizes
        {64, 48, "DISK", 5, 0, 0, 0, 0, 0, 24, 0, 33, 25},
        {64, 48, "DISK", 0, 0.5, 0, 0, 0, 0, 12, 0, 33, 25},
        {33, 27, "DISK", 0, 10, 0, 0, 0, 0, 10, 0, 17, 14},
        {33, 27, "UNKNOWN", 0, 7.5, 0, 0, 0, 0, 7.5, 0, 17, 14},
        {64, 48, "RING", 0.25, 20, 0, 0, 0, 6, 20, 0, 33, 25},
        {31, 40, "RING", 4, 0, 0, 0, 0, 4, 15.5, 0, 16, 21},
        {30, 25, "SEMI_RING", 3, 0.8, 0, 0, 0, 3, 10, 0, 16, 13},
        {64, 48, "SOFT_DISK", 0, 10, 0, 0, 0, 0, 10, 10 * s, 33, 25},
        {33, 27, "SOFT_MASK", 0, 8, 0.2, 0, 0, 0, 8, 2.7, 17, 14},
        {33, 27, "SOFT_DISK", 9, 0, 3.5, 0, 0, 0, 13.5, 3.5, 17, 14},
        {33, 27, "REMOVE_CENTRE", 5, 6, 0, 0, 0, 0, 6, 0, 17, 14},
        // centres given as fractions and pixels; a zero coordinate means the default centre
        {100, 100, "DISK", 0, 20, 0, 0.5, 0.5, 0, 20, 0, 50, 50},
        {100, 100, "DISK", 0, 20, 0, 0, 40, 0, 20, 0, 51, 51},
        {40, 30, "DISK", 0, 9, 0, 12.4, 0.25, 0, 9, 0, 12, 8},
    };
    for (const Circ& c : cases) {
        const std::string what = c.option + " " + std::to_string(c.nx) + "x" + std::to_string(c.ny);
        // The seed comes from the size, so cases of equal size mask the same image and differ in
        // nothing but their parameters.
        const Vec in = random_image(c.nx, c.ny, static_cast<unsigned>(c.nx + c.ny));
        Vec out = in;
        const double inner = c.inner, outer = c.outer;
        inc2d_circ_mask_work(out, c.nx, c.ny, inner, outer, c.edge, c.cx, c.cy, text80(c.option));
        EXPECT_EQ(inner, c.inner);
        EXPECT_EQ(outer, c.outer);
        int mismatches = 0;
        for (I ix = 1; ix <= c.nx; ++ix)
            for (I iy = 1; iy <= c.ny; ++iy) {
                const double want = in[at(ix, iy, c.ny)] * factor(c, ix, iy);
                // The counter goes up only when a pixel is wrong, because of the short circuit,
                // and only the first three of a case are reported. A mask with a shifted centre
                // would otherwise print a message for hundreds of pixels.
                if (std::fabs(out[at(ix, iy, c.ny)] - want) > 1e-14 && mismatches++ < 3)
                    ADD_FAILURE() << what << " pixel " << ix << "," << iy << ": " << out[at(ix, iy, c.ny)]
                                  << " want " << want;
            }
    }
}

TEST(CircularMasks, EntryPointsAndBoundaries) {
    const I nx = 64, ny = 48;
    Vec ones(nx * ny, 1.0);

    Vec disc = ones;
    // Radius 0 selects half the smaller size, here 48 / 2 = 24, about the centre (33, 25).
    inc2d_circular_mask(disc, nx, ny, 0.0);
    EXPECT_EQ(disc[at(33 + 24, 25, ny)], 1.0);  // exactly on the radius
    EXPECT_EQ(disc[at(33 + 25, 25, ny)], 0.0);
    EXPECT_EQ(disc[at(33, 25 - 24, ny)], 1.0);

    // Inner 0 means half the smaller size as well: with outer 0 only the circle of radius 24 stays.
    Vec ring = ones;
    inc2d_ring_mask(ring, nx, ny, 0.0, 0.0);
    for (I ix = 1; ix <= nx; ++ix)
        for (I iy = 1; iy <= ny; ++iy) {
            // Whole numbers make the comparison exact. Only (9, 25), (57, 25) and (33, 1) have a
            // squared distance of 576; the fourth such point, (33, 49), is already outside the
            // image.
            const I d2 = (ix - 33) * (ix - 33) + (iy - 25) * (iy - 25);
            EXPECT_EQ(ring[at(ix, iy, ny)], d2 == 576 ? 1.0 : 0.0) << ix << "," << iy;
        }

    // Removal includes the boundary, and leaves the following disc call a disc.
    Vec both = ones;
    inc2d_remove_centre(both, nx, ny, 10.0);
    EXPECT_EQ(both[at(43, 25, ny)], 0.0);
    EXPECT_EQ(both[at(44, 25, ny)], 1.0);
    // The hole and the disc share the radius 10 and both include their boundary, so together they
    // leave no pixel. If either comparison were strict, (43, 25) and its like would survive.
    inc2d_circular_mask(both, nx, ny, 10.0);
    for (const double v : both) EXPECT_EQ(v, 0.0);

    // Soft edge 2: 8 pixels beyond the radius exp(-16), 9 pixels beyond 0.
    Vec soft = ones;
    inc2d_soft_mask(soft, nx, ny, 10.0, 2.0);
    // The distance is 18, so the exponent is ((18 - 10) / 2)^2 = 16. This pixel lies exactly on
    // the limit of four edge widths and still gets its small weight; one pixel further the weight
    // is cut to 0.
    EXPECT_DOUBLE_EQ(soft[at(33 + 18, 25, ny)], std::exp(-16.0));
    EXPECT_EQ(soft[at(33 + 19, 25, ny)], 0.0);
    EXPECT_EQ(soft[at(33 + 10, 25, ny)], 1.0);

    Vec noncentre = ones;
    // The radius comes first, then the centre. Pixel 13 lies exactly 3 from the centre at 10 and
    // is kept, pixel 14 is not.
    inc2d_circular_mask_noncenter(noncentre, nx, ny, 3.0, 10.0, 10.0);
    EXPECT_EQ(noncentre[at(13, 10, ny)], 1.0);
    EXPECT_EQ(noncentre[at(14, 10, ny)], 0.0);

    // Whatever the distance, the semi ring zeroes the pixels beyond ny/2 + 1.
    Vec semi = ones;
    // Only the centre, at distance 0, is nearer than the tiny inner radius, and 1000 reaches past
    // the farthest corner, which is 40 pixels away. What remains is the effect of the half plane
    // alone.
    inc2d_semi_ring_mask(semi, nx, ny, 0.01, 1000.0);
    for (I ix = 1; ix <= nx; ++ix) {
        EXPECT_EQ(semi[at(ix, 25, ny)], ix == 33 ? 0.0 : 1.0);  // the centre lies inside the hole
        EXPECT_EQ(semi[at(ix, 26, ny)], 0.0);
    }
}

TEST(CircularMasks, SizesThatDoNotFitAreRefused) {
    Vec img(10, 1.0);
    // A 4 x 4 image needs 16 elements and the vector holds 10, so the call has to report the error
    // and leave the data as it was.
    EXPECT_NE(printed([&] { inc2d_circular_mask(img, 4, 4, 1.0); }).find("(INC2D_CIRC_MASK_WORK)"), std::string::npos);
    // INT64_MAX * 4 doesn't fit in 64 bits. A size check that simply multiplied the two would
    // overflow, which is undefined for signed integers.
    EXPECT_NE(printed([&] { inc2d_cross_mask(img, INT64_MAX, 4, 1.0); }).find("(INC2D_CROSS_MASK)"), std::string::npos);
    for (const double v : img) EXPECT_EQ(v, 1.0);
    inc2d_circular_mask(img, 0, 4, 1.0);  // an empty image: nothing to do
    for (const double v : img) EXPECT_EQ(v, 1.0);
}

// ---- crosses, rectangles, weights -------------------------------------------------------------

TEST(OtherMasks, CrossAndRectangle) {
    // The two sizes are each other's transpose, with one even and one odd side, so a routine that
    // swaps the axes or rounds the centre differently fails for at least one of them.
    for (const auto& [nx, ny] : {std::pair<I, I>{12, 9}, std::pair<I, I>{9, 12}}) {
        Vec img(nx * ny, 1.0);
        // The width counts to each side and is exclusive: for nx = 12 the centre is column 7,
        // columns 6 to 8 are cleared and columns 5 and 9 stay.
        inc2d_cross_mask(img, nx, ny, 2.0);
        const I cx = nx / 2 + 1, cy = ny / 2 + 1;
        for (I ix = 1; ix <= nx; ++ix)
            for (I iy = 1; iy <= ny; ++iy)
                EXPECT_EQ(img[at(ix, iy, ny)], (std::abs(ix - cx) < 2 || std::abs(iy - cy) < 2) ? 0.0 : 1.0);

        Vec ring(nx * ny, 1.0);
        inc2d_cross_ring_mask(ring, nx, ny, 2.0, 4.0, 1.0);
        for (I ix = 1; ix <= nx; ++ix)
            for (I iy = 1; iy <= ny; ++iy) {
                const I d2 = (ix - cx) * (ix - cx) + (iy - cy) * (iy - cy);
                // The radii 2 and 4 keep squared distances from 4 to 16 inclusive. A cross width
                // of 1 clears just the centre line in each direction, since the next pixel is
                // already at distance 1.
                const bool keep = d2 >= 4 && d2 <= 16 && ix != cx && iy != cy;
                EXPECT_EQ(ring[at(ix, iy, ny)], keep ? 1.0 : 0.0);
            }

        Vec cplx = random_image(nx, ny, 3, 2);
        const Vec orig = cplx;
        // The limits are x from 2 to 5 and y from 3 to 100, all inclusive. The last lies beyond
        // both values of ny, so the rectangle must simply end at the image edge.
        inc2d_rectangular_mask(cplx, true, nx, ny, 2, 3, 5, 100);
        for (I ix = 1; ix <= nx; ++ix)
            for (I iy = 1; iy <= ny; ++iy) {
                const bool keep = ix >= 2 && ix <= 5 && iy >= 3;
                for (int p = 0; p < 2; ++p)
                    EXPECT_EQ(cplx[2 * at(ix, iy, ny) + p], keep ? orig[2 * at(ix, iy, ny) + p] : 0.0);
            }
    }
}

TEST(OtherMasks, GaussAndLorentzWeightsWriteRadiiBack) {
    struct Case {
        I nx, ny;
        double rx, ry;    // as passed
        double px, py;    // in pixels
        bool lorentz, cplx;
    };
    // In the first case ry is 0 and is expected to follow rx: 0.5 of half of 64 is 16, and 0.5 of
    // half of 32 is 8. With both zero the radii are half the sizes. In the third case 0.1 of half
    // of 20 gives 1 pixel.
    for (const Case c : {Case{64, 32, 0.5, 0, 16, 8, false, false}, Case{64, 32, 0, 0, 32, 16, true, false},
                         Case{33, 20, 5, 0.1, 5, 1, false, true}, Case{33, 20, 3, 7, 3, 7, true, true}}) {
        const I per = c.cplx ? 2 : 1;
        const Vec in = random_image(c.nx, c.ny, 5, per);
        Vec out = in;
        // The routines overwrite the radii with their pixel values, so they get copies and the
        // case keeps what was passed.
        double rx = c.rx, ry = c.ry;
        if (c.lorentz)
            inc2d_lorentz_mask(out, c.nx, c.ny, rx, ry, c.cplx);
        else
            inc2d_gauss_mask(out, c.nx, c.ny, rx, ry, c.cplx);
        EXPECT_DOUBLE_EQ(rx, c.px);
        EXPECT_DOUBLE_EQ(ry, c.py);
        for (I ix = 1; ix <= c.nx; ++ix)
            for (I iy = 1; iy <= c.ny; ++iy) {
                const double x = static_cast<double>(ix - (c.nx / 2 + 1)), y = static_cast<double>(iy - (c.ny / 2 + 1));
                // The radii are used without a factor of one half: one radius from the centre
                // along an axis q is 1, where the Gaussian gives exp(-1) and the Lorentzian 1/2.
                const double q = x * x / (c.px * c.px) + y * y / (c.py * c.py);
                const double w = c.lorentz ? 1.0 / (1.0 + q) : std::exp(-q);
                const std::size_t k = at(ix, iy, c.ny) * static_cast<std::size_t>(per);
                EXPECT_NEAR(out[k], in[k] * w, 1e-14);
                if (c.cplx) {
                    // Both parts weighted: the phase of the element is kept.
                    EXPECT_NEAR(out[k + 1], in[k + 1] * w, 1e-14);
                    if (in[k] != 0.0 || in[k + 1] != 0.0) {
                        // In the narrow Gaussian case q reaches about 110, and values near
                        // exp(-110) pass the absolute tolerance above whatever they are. The angle
                        // doesn't depend on the size of a positive weight, so it still shows an
                        // error there.
                        EXPECT_NEAR(std::atan2(out[k + 1], out[k]), std::atan2(in[k + 1], in[k]), 1e-12);
                    }
                }
            }
    }
    // A radius whose square underflows gives weight 1 at the centre and 0 elsewhere, never NaN.
    Vec img(9 * 9, 2.0);
    // The square would be 1e-400, which a double can only hold as 0, and the plain quotient at the
    // centre would then be 0 / 0.
    double rx = 1e-200, ry = 1e-200;
    inc2d_gauss_mask(img, 9, 9, rx, ry, false);
    for (I ix = 1; ix <= 9; ++ix)
        for (I iy = 1; iy <= 9; ++iy) EXPECT_EQ(img[at(ix, iy, 9)], ix == 5 && iy == 5 ? 2.0 : 0.0);
}

TEST(OtherMasks, FloatDensitiesAndTakeover) {
    // The last number is the expected radius in pixels: half of 16 for a zero, 0.5 * 7.5 = 3.75
    // for the fraction, and 4 unchanged.
    for (const auto& [nx, ny, r, px] : {std::tuple<I, I, double, double>{20, 16, 0, 8},
                                        std::tuple<I, I, double, double>{21, 15, 0.5, 3.75},
                                        std::tuple<I, I, double, double>{21, 15, 4, 4}}) {
        const Vec in = random_image(nx, ny, 9);
        // The filler 99 can't arise from the input, so an element the routine fails to write shows
        // up, also outside the circle where zeros are due.
        Vec out(in.size(), 99.0);
        double radius = r;
        inc2d_float_densities_in_circular_mask(in, out, nx, ny, radius);
        EXPECT_EQ(radius, px);
        auto inside = [&](I ix, I iy) {
            const I x = ix - (nx / 2 + 1), y = iy - (ny / 2 + 1);
            return static_cast<double>(x * x + y * y) <= px * px;
        };
        double sum = 0;
        int n = 0;
        for (I ix = 1; ix <= nx; ++ix)
            for (I iy = 1; iy <= ny; ++iy)
                if (inside(ix, iy)) sum += in[at(ix, iy, ny)], ++n;
        // Inside the circle the mean of the inside pixels is subtracted, so their average becomes
        // zero. Outside the result is zero and the input there has no influence on the mean.
        for (I ix = 1; ix <= nx; ++ix)
            for (I iy = 1; iy <= ny; ++iy)
                EXPECT_NEAR(out[at(ix, iy, ny)], inside(ix, iy) ? in[at(ix, iy, ny)] - sum / n : 0.0, 1e-13);
        Vec same = in;  // in place
        // The first call replaced the radius by its value in pixels, so it is set back to repeat
        // the same conversion.
        radius = r;
        inc2d_float_densities_in_circular_mask(same, same, nx, ny, radius);
        for (std::size_t k = 0; k < in.size(); ++k) EXPECT_NEAR(same[k], out[k], 1e-13);
    }
    // A mask value other than zero takes the input over unscaled, whatever its sign or size: under
    // -2 the 3 stays 3, and under 0.5 the 5 stays 5.
    const Vec in = {1, 2, 3, 4, 5, 6}, mask = {0, 1, -2, 0, 0.5, 0};
    Vec out(6, 9.0);
    inc2d_mask_takeover(in, out, mask, 2, 3);
    EXPECT_EQ(out, (Vec{0, 2, 3, 0, 5, 0}));
}

// ---- contour mask -------------------------------------------------------------------------------

Vec contour_mask(I nx, I ny, const Vec& pts, I& ierr) {
    // The filler 7 is neither of the two mask values, so a pixel that was left unwritten fails the
    // comparison.
    Vec mask(nx * ny, 7.0);
    // Points are packed as x, y, x, y, so their number is half the length of the vector.
    inc2d_contour_mask(mask, nx, ny, pts, static_cast<I>(pts.size() / 2), ierr);
    return mask;
}

TEST(ContourMask, SquareAndVertexBetweenRisingEdges) {
    I ierr = -1;
    const Vec square = contour_mask(30, 30, {10, 10, 10, 20, 20, 20, 20, 10}, ierr);
    EXPECT_EQ(ierr, 0);
    for (I ix = 1; ix <= 30; ++ix)
        for (I iy = 1; iy <= 30; ++iy)
            EXPECT_EQ(square[at(ix, iy, 30)], ix >= 10 && ix <= 20 && iy >= 10 && iy <= 20 ? 1.0 : 0.0);

    // Vertex (15, 12) joins two edges that both run towards larger x, so column 15 must count it
    // as one crossing, not two. The opposite edge from (20, 14) to (10, 20) passes y = 17 there,
    // giving pixels 12 to 17.
    const Vec quad = contour_mask(30, 30, {10, 10, 15, 12, 20, 14, 10, 20}, ierr);
    EXPECT_EQ(ierr, 0);
    for (I iy = 1; iy <= 30; ++iy) EXPECT_EQ(quad[at(15, iy, 30)], iy >= 12 && iy <= 17 ? 1.0 : 0.0) << iy;
}

TEST(ContourMask, PolygonBlobsMatchPointInPolygon) {
    // A star and a disc-like polygon, the second partly outside the image, against the even-odd
    // rule on the pixels not within half a pixel of an edge.
    struct Blob {
        double cx, cy, r1, r2;
        int points;
    };
    const I nx = 40, ny = 36;
    // The second blob is centred at (33.2, 5.4) with radius 11, so it reaches past x = 40 and
    // below y = 1 and has to be clipped at two sides.
    for (const Blob b : {Blob{20.3, 18.1, 12, 6, 10}, Blob{33.2, 5.4, 11, 11, 40}}) {
        Vec pts;
        for (int k = 0; k < b.points; ++k) {
            const double a = 2 * M_PI * (k + 0.25) / b.points, r = k % 2 ? b.r2 : b.r1;
            pts.push_back(b.cx + r * std::cos(a));
            pts.push_back(b.cy + r * std::sin(a));
        }
        I ierr = -1;
        const Vec mask = contour_mask(nx, ny, pts, ierr);
        ASSERT_EQ(ierr, 0);
        const std::size_t n = pts.size() / 2;
        int checked = 0;
        for (I ix = 1; ix <= nx; ++ix)
            for (I iy = 1; iy <= ny; ++iy) {
                const double px = static_cast<double>(ix), py = static_cast<double>(iy);
                bool in = false, near = false;
                // Index j trails i by one and starts at the last point, so the closing edge from
                // last to first is covered too.
                for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
                    const double x1 = pts[2 * j], y1 = pts[2 * j + 1], x2 = pts[2 * i], y2 = pts[2 * i + 1];
                    // One end must lie beyond px and the other not, so a vertex shared by two
                    // edges isn't counted twice. The same condition rules out x1 = x2 before the
                    // division.
                    if ((x2 > px) != (x1 > px) && py < y1 + (y2 - y1) * (px - x1) / (x2 - x1)) in = !in;
                    const double dx = x2 - x1, dy = y2 - y1;
                    // Projects the pixel onto the edge; clamping t to 0..1 makes the distance run
                    // to the nearer end point when the foot falls outside the edge.
                    const double t = std::clamp(((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                    if (std::hypot(px - x1 - t * dx, py - y1 - t * dy) < 0.5) near = true;
                }
                if (near) continue;
                ++checked;
                EXPECT_EQ(mask[at(ix, iy, ny)], in ? 1.0 : 0.0) << ix << "," << iy;
            }
        // The image has 1440 pixels. This bound makes sure that skipping those near an edge leaves
        // enough of them to compare.
        EXPECT_GT(checked, 1000);
    }
}

TEST(ContourMask, DegenerateContoursAndBadSizes) {
    I ierr = -1;
    // All points on one line: no area, and no endless rotation.
    std::string out = printed([&] {
        const Vec mask = contour_mask(20, 20, {5, 1, 5, 9, 5, 15}, ierr);
        for (const double v : mask) EXPECT_EQ(v, 0.0);
    });
    EXPECT_EQ(ierr, 1);
    // The whole output is compared, so nothing else may be printed and the message must appear
    // just once.
    EXPECT_EQ(out, "\n **ERROR: Contour encloses no area (INC2D_CONTOUR_MASK)\n");
    out = printed([&] {
        const Vec mask = contour_mask(20, 20, {}, ierr);
        for (const double v : mask) EXPECT_EQ(v, 0.0);
    });
    EXPECT_EQ(ierr, 1);

    // More points than the array holds: refused, mask not written.
    Vec mask(400, 7.0);
    const Vec pts = {1, 1, 5, 5, 9, 1};
    // Called directly because the helper derives the count from the vector, while here 4 points
    // are claimed and the 6 numbers hold only 3.
    out = printed([&] { inc2d_contour_mask(mask, 20, 20, pts, 4, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(out.find("(INC2D_CONTOUR_MASK)"), std::string::npos);
    for (const double v : mask) EXPECT_EQ(v, 7.0);
}

}  // namespace
}  // namespace kx
