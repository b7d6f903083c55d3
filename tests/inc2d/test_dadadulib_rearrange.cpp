// Image rearrangements against direct indexing, distance measures against direct computation.
#include "inc2d/dadadulib_rearrange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"

namespace kx {
namespace {

using I = std::int64_t;
using Vec = std::vector<double>;

// Returns what f writes to standard output. The first flush keeps text still buffered by earlier
// output out of the capture, and the second brings the text of f in before the capture ends. Calls
// must not be nested, since googletest allows one capture of standard output at a time.
template <class F>
std::string printed(F&& f) {
    flush_all_units();
    testing::internal::CaptureStdout();
    f();
    flush_all_units();
    return testing::internal::GetCapturedStdout();
}

// Position of a pixel counted from 1, with iy running fastest: for ny = 5, pixel (2, 3) is at 2 +
// 5 * 1 = 7. There is no range check, so iy = 0 would land in the line before. Complex images need
// the result times two.
std::size_t px(I ny, I ix, I iy) { return static_cast<std::size_t>(iy - 1 + ny * (ix - 1)); }

// Each element holds its own position plus one, so a misplaced element can be told from its value,
// and none equals the zeros used as fill.
Vec coded(I nx, I ny, I per = 1) {
    Vec v(static_cast<std::size_t>(nx * ny * per));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = double(i + 1);
    return v;
}

TEST(ImageRearrange, MirrimAndHorizontalMirror) {
    struct Case {
        Vec in, out;
    };
    // The first element stays and the rest is reversed, so for even lengths the middle one keeps
    // its place too, like the 3 in {1, 2, 3, 4}. Lengths 1 and 2 come out unchanged.
    for (const Case& c : {Case{{1, 2, 3, 4}, {1, 4, 3, 2}}, Case{{1, 2, 3, 4, 5}, {1, 5, 4, 3, 2}}, Case{{7}, {7}},
                          Case{{1, 2}, {1, 2}}}) {
        Vec v = c.in;
        mirrim(v, 1, I(v.size()));
        EXPECT_EQ(v, c.out);
    }
    const Vec src = coded(3, 5);
    Vec dst(src.size());
    inc2d_mirror_horizontally(src, dst, 3, 5);
    // Each line is mirrored in the same way: with ny = 5, positions 2 and 5 change places, as do 3
    // and 4, while position 1 is fixed.
    for (I ix = 1; ix <= 3; ++ix)
        for (I iy = 1; iy <= 5; ++iy) EXPECT_EQ(dst[px(5, ix, iy)], src[px(5, ix, iy == 1 ? 1 : 7 - iy)]);
}

TEST(ImageRearrange, UpsideDownReversesLinesOfRealAndComplexImages) {
    for (const bool cplx : {false, true}) {
        // With 5 lines the middle one stays where it is, with 4 there is none, which matters for
        // the exchange of lines in place further down.
        for (const I nx : {4, 5}) {
            const I ny = 3, per = cplx ? 2 : 1;
            const Vec src = coded(nx, ny, per);
            Vec dst(src.size()), back(src.size());
            I mx = 0, my = 0;
            inc2d_upside_down(src, nx, ny, dst, mx, my, cplx);
            EXPECT_EQ(mx, nx);
            EXPECT_EQ(my, ny);
            for (I i = 0; i < nx; ++i)
                for (I k = 0; k < ny * per; ++k)
                    ASSERT_EQ(dst[static_cast<std::size_t>((nx - 1 - i) * ny * per + k)],
                              src[static_cast<std::size_t>(i * ny * per + k)]);
            // Reversing twice must restore the source, which also holds for the complex form
            // because the two parts of a pair keep their order.
            inc2d_upside_down(dst, nx, ny, back, mx, my, cplx);
            EXPECT_EQ(back, src);
            Vec same = src;
            // Source and target are the same vector here, so a line must not be overwritten before
            // its old content has reached the other end.
            inc2d_upside_down(same, nx, ny, same, mx, my, cplx);
            EXPECT_EQ(same, dst);
        }
    }
}

TEST(ImageRearrange, SubImagesGetAndSetWithZeroOutside) {
    for (const bool cplx : {false, true}) {
        const I nx = 5, ny = 4, per = cplx ? 2 : 1;
        const Vec src = coded(nx, ny, per);
        // The window covers x from 4 to 6 and y from -1 to 2, of which x = 6 and y = -1 and 0 lie
        // outside the source. Only four of its twelve pixels carry image data.
        const I mx = 3, my = 4, xs = 4, ys = -1;
        Vec sub(static_cast<std::size_t>(mx * my * per), -1.0);
        inc2d_get_complex_subimage(cplx, src, nx, ny, xs, ys, sub, mx, my);
        for (I ix = 1; ix <= mx; ++ix)
            for (I iy = 1; iy <= my; ++iy)
                for (I k = 0; k < per; ++k) {
                    const I sx = ix + xs - 1, sy = iy + ys - 1;
                    const bool inside = sx >= 1 && sx <= nx && sy >= 1 && sy <= ny;
                    ASSERT_EQ(sub[px(my, ix, iy) * per + k], inside ? src[px(ny, sx, sy) * per + k] : 0.0);
                }
        Vec big(static_cast<std::size_t>(nx * ny * per), 0.0);
        // Puts the window back where it was cut. Its parts outside the target must be dropped, and
        // target pixels it doesn't cover must keep their value, here the 0 they started with.
        inc2d_set_complex_subimage(cplx, sub, mx, my, big, nx, ny, xs, ys);
        for (I ix = 1; ix <= nx; ++ix)
            for (I iy = 1; iy <= ny; ++iy)
                for (I k = 0; k < per; ++k) {
                    // Reverse of the shift used for cutting: image pixel (4, 1) is window pixel
                    // (1, 3).
                    const I dx = ix - xs + 1, dy = iy - ys + 1;
                    const bool covered = dx >= 1 && dx <= mx && dy >= 1 && dy <= my;
                    ASSERT_EQ(big[px(ny, ix, iy) * per + k], covered ? src[px(ny, ix, iy) * per + k] : 0.0);
                }
    }
}

TEST(ImageRearrange, SubfilePadKeepsOneSection) {
    struct Case {
        std::string option;
        I n, out, start;
    };
    // The start follows from laying centre n / 2 + 1 on centre out / 2 + 1, which gives n / 2 -
    // out / 2 + 1 in whole numbers. For 5 in 10 that is 2 - 5 + 1 = -2, where halving the
    // difference of 5 would give -1.
    for (const Case& c : {Case{"PAD", 64, 128, -31}, Case{"SMALLPAD ", 6, 9, 0}, Case{"PAD", 5, 10, -2}}) {
        const Vec src = coded(c.n, c.n);
        // The seven extra elements act as a guard: they must still hold -5 afterwards, which shows
        // that nothing was written past the output image.
        Vec dst(static_cast<std::size_t>(c.out * c.out) + 7, -5.0);
        I xs = 0, ys = 0, mx = 0, my = 0, ierr = -1;
        inc2d_subfile_real(c.option, src, dst, c.n, c.n, xs, ys, mx, my, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ((std::vector<I>{xs, ys, mx, my}), (std::vector<I>{c.start, c.start, c.out, c.out}));
        for (std::size_t i = static_cast<std::size_t>(c.out * c.out); i < dst.size(); ++i) ASSERT_EQ(dst[i], -5.0);
        for (I ix = 1; ix <= mx; ++ix)
            for (I iy = 1; iy <= my; ++iy) {
                // A start below 1 means the section begins before the source, so for start -2
                // output pixel 4 is the first to show source pixel 1.
                const I sx = ix + xs - 1, sy = iy + ys - 1;
                const bool inside = sx >= 1 && sx <= c.n && sy >= 1 && sy <= c.n;
                ASSERT_EQ(dst[px(my, ix, iy)], inside ? src[px(c.n, sx, sy)] : 0.0);
            }
    }
    // The complex form cuts pairs about the centre.
    const Vec src = coded(4, 4, 2);
    Vec dst(8);
    // Unlike the padding cases, the size of the section is an input here, and only the start is
    // worked out: 4 / 2 - 2 / 2 + 1 = 2.
    I xs = 0, ys = 0, mx = 2, my = 2, ierr = -1;
    inc2d_subfile("CENTER", true, src, dst, 4, 4, xs, ys, mx, my, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(xs, 2);
    // Pixel (2, 2) is element 5, so its pair sits at 10 and 11 and holds 11, 12. The next line
    // starts four pixels, or eight numbers, later with 19.
    EXPECT_EQ(dst, (Vec{11, 12, 13, 14, 19, 20, 21, 22}));
    const std::string text = printed([&] { inc2d_subfile("SIDEWAYS", false, src, dst, 4, 4, xs, ys, mx, my, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(text.find("\n **ERROR: Cannot perform subfile operation (INC2D_SUBFILE)\n"), std::string::npos) << text;
}

TEST(ImageRearrange, BlockRoutinesAndTheirFactors) {
    const Vec src = coded(5, 5);
    Vec dst(100, -1.0);
    I mx = 0, my = 0, ierr = -1;
    // Only complete blocks count: 5 / 2 gives 2, and the fifth line and column are left out.
    inc2d_coarse(2, src, 5, 5, dst, mx, my, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(mx, 2);
    EXPECT_EQ(my, 2);
    EXPECT_DOUBLE_EQ(dst[0], (1 + 2 + 6 + 7) / 4.0);
    // The enlarged image has 10 x 10 pixels and fills the 100 elements of dst exactly, so the
    // largest size that fits must be accepted.
    inc2d_replicate(2, src, 5, 5, dst, mx, my, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(mx, 10);
    // Source pixel 5 is spread over output pixels 9 and 10 in each direction.
    EXPECT_EQ(dst[px(10, 10, 9)], src[px(5, 5, 5)]);
    EXPECT_EQ(printed([&] { inc2d_coarse(0, src, 5, 5, dst, mx, my, ierr); }),
              "\n **ERROR: Coarse parameter is less/equal zero (INC2D_COARSE)\n");
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(printed([&] { inc2d_replicate(-1, src, 5, 5, dst, mx, my, ierr); }),
              "\n **ERROR: Replication parameter is less/equal zero (INC2D_REPLICATE)\n");
    EXPECT_EQ(ierr, 1);
    // The calls before left a 1 here, so without the reset the next check would pass even if the
    // code were never set.
    ierr = 0;
    const std::string text = printed([&] { inc2d_replicate(3, src, 5, 5, dst, mx, my, ierr); });  // 15 x 15 > 100
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(text.find("**ERROR: INC3D_REPLICATE did not terminate successfully (INC2D_REPLICATE)"), std::string::npos);
}

TEST(ImageRearrange, RotalizeKeepsARadialImageAndAveragesRings) {
    const I nx = 33, ny = 33;
    const double c = 17;
    Vec radial(static_cast<std::size_t>(nx * ny)), dst(radial.size());
    // The value falls by 0.2 for each pixel from the centre, so the tolerance of 0.05 below allows
    // an error of a quarter of a pixel in radius.
    for (I ix = 1; ix <= nx; ++ix)
        for (I iy = 1; iy <= ny; ++iy) radial[px(ny, ix, iy)] = 5 - 0.2 * std::hypot(ix - c, iy - c);
    inc2d_rotalize(radial, dst, nx, ny);
    for (I ix = 1; ix <= nx; ++ix)
        for (I iy = 1; iy <= ny; ++iy)
            if (std::hypot(ix - c, iy - c) < 15) {
                ASSERT_NEAR(dst[px(ny, ix, iy)], radial[px(ny, ix, iy)], 0.05);
            }
    // An angular pattern averages out to its mean on every ring.
    Vec angular(radial.size());
    // The pattern is +1 to the right of column 17, -1 to the left and 0 on it. Each ring has as
    // many pixels on one side as on the other, so the parts cancel and the mean 2 remains.
    for (I ix = 1; ix <= nx; ++ix)
        for (I iy = 1; iy <= ny; ++iy) angular[px(ny, ix, iy)] = 2 + (ix > c ? 1.0 : ix < c ? -1.0 : 0.0);
    inc2d_rotalize(angular, dst, nx, ny);
    EXPECT_DOUBLE_EQ(dst[px(ny, 17, 17)], 2.0);
    for (I ix = 4; ix <= 30; ++ix) ASSERT_NEAR(dst[px(ny, ix, 17)], 2.0, 1e-12);
}

TEST(ImageRearrange, PictureDistanceAgainstDirectSums) {
    const I nx = 6, ny = 9;  // not square: both images are read at the same positions
    Vec a(static_cast<std::size_t>(nx * ny)), b(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = std::sin(0.7 * double(i)) + 2;
        b[i] = std::cos(0.3 * double(i)) + 1;
    }
    double cc = 0;
    // With 0 as the last argument nothing is printed and only the coefficient comes back; with 6,
    // as further down, the table goes to standard output.
    const std::string quiet = printed([&] { inc2d_picture_distance(a, a, nx, ny, 0.0, cc, 0); });
    EXPECT_EQ(quiet, "");
    EXPECT_NEAR(cc, 1.0, 1e-12);
    const std::string self = printed([&] { inc2d_picture_distance(a, a, nx, ny, 0.0, cc, 6); });
    EXPECT_EQ(self,
              "\n Simple picture distance measures \n\n"
              " Cross-correlation coefficient ...........  1.000\n"
              " Mean squared distance per pixel .........  0.000\n"
              " Root mean squared distance per pixel ....  0.000\n"
              " Normalised root mean squared distance ...  0.000\n"
              " Normalised mean absolute distance .......  0.000\n"
              " Similarity ratio ........................  1.000\n");
    // Direct sums over the disk of radius 3 about (4, 5).
    double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (I ix = 1; ix <= nx; ++ix)
        for (I iy = 1; iy <= ny; ++iy) {
            // The boundary belongs to the disk, so only squared distances above 9 are skipped. The
            // centre (4, 5) is 6 / 2 + 1 and 9 / 2 + 1.
            if ((ix - 4) * (ix - 4) + (iy - 5) * (iy - 5) > 9) continue;
            const double x = a[px(ny, ix, iy)], y = b[px(ny, ix, iy)];
            n += 1, sa += x, sb += y, saa += x * x, sbb += y * y, sab += x * y;
        }
    // Covariance over the root of the product of both variances. The sums aren't divided by n,
    // because that factor cancels between the two parts of the fraction.
    const double want = (sab - sa * sb / n) / std::sqrt((sbb - sb * sb / n) * (saa - sa * sa / n));
    const double radius = 3.0;
    inc2d_picture_distance(a, b, nx, ny, radius, cc, 0);
    EXPECT_NEAR(cc, want, 1e-12);
    EXPECT_EQ(radius, 3.0);
    // A constant image has no correlation, not a NaN.
    const Vec flat(a.size(), 4.0);
    // Both variances are zero here, so the plain formula would divide 0 by 0.
    inc2d_picture_distance(flat, flat, nx, ny, 0.0, cc, 0);
    EXPECT_EQ(cc, 0.0);
}

TEST(ImageRearrange, CyclicLineShiftMovesLinesUp) {
    for (const bool cplx : {false, true}) {
        const I lines = 4, len = 3, per = cplx ? 2 : 1;
        const Vec src = coded(lines, len, per);
        // A shift of 9 on 4 lines must act like a shift of 1, and 0 must change nothing.
        for (const I shifts : {0, 1, 3, 9}) {
            Vec v = src;
            I ierr = -1;
            inc2d_cyclical_shift_lines_up(v, lines, len, shifts, cplx, ierr);
            ASSERT_EQ(ierr, 0);
            for (I i = 0; i < lines; ++i)
                for (I k = 0; k < len * per; ++k)
                    ASSERT_EQ(v[static_cast<std::size_t>(i * len * per + k)],
                              src[static_cast<std::size_t>(((i + shifts) % lines) * len * per + k)]);
        }
    }
}

}  // namespace
}  // namespace kx
