// Centring rotations of lines: forward moves the origin n/2 + 1 to the first element
// (numpy.fft.ifftshift), backward moves it back (numpy.fft.fftshift).
#include "fft/incfftlib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"

namespace kx {
namespace {

using Vec = std::vector<double>;

using kx::testing_common::printed;

// For even n both images are equal, since n/2 and n - n/2 agree; only odd sizes tell the
// directions apart. With n = 5, forward starts at element 5/2 + 1 = 3 and backward at element 5 -
// 5/2 + 1 = 4.
struct Case {
    std::int64_t n;
    Vec forward, backward;  // images of 1 ... n
};
// numpy.fft.ifftshift and numpy.fft.fftshift of 1 ... n.
const std::vector<Case> kCases = {
    {2, {2, 1}, {2, 1}},
    {4, {3, 4, 1, 2}, {3, 4, 1, 2}},
    {6, {4, 5, 6, 1, 2, 3}, {4, 5, 6, 1, 2, 3}},
    {3, {2, 3, 1}, {3, 1, 2}},
    {5, {3, 4, 5, 1, 2}, {4, 5, 1, 2, 3}},
    {7, {4, 5, 6, 7, 1, 2, 3}, {5, 6, 7, 1, 2, 3, 4}},
};

// nlines lines of 1 ... n, line l offset by 100 l.
Vec lines_of(std::int64_t nlines, const Vec& line) {
    // The offset of 100 exceeds the longest line (7), so no value occurs twice and an element that
    // strays into a neighbouring line shows up. Three lines of {1, 2} become 1 2 101 102 201 202.
    Vec v;
    for (std::int64_t l = 0; l < nlines; ++l)
        for (double x : line) v.push_back(x + 100.0 * static_cast<double>(l));
    return v;
}

// The imaginary part is the negated real part, so a pair that is split or has its halves swapped
// no longer compares equal: {1, 2} becomes 1 -1 2 -2.
Vec as_complex(const Vec& re) {
    Vec z;
    for (double x : re) z.insert(z.end(), {x, -x});
    return z;
}

TEST(Sectorize1d, RealLines) {
    constexpr std::int64_t nlines = 3;
    for (const auto& c : kCases) {
        Vec line(static_cast<std::size_t>(c.n));
        std::iota(line.begin(), line.end(), 1.0);
        const Vec original = lines_of(nlines, line);
        Vec data = original;
        data.push_back(-1.0);  // a value behind the lines stays where it is
        inc2d_sectorize_1d_real(data, nlines, c.n, true);
        Vec want = lines_of(nlines, c.forward);
        want.push_back(-1.0);
        EXPECT_EQ(data, want) << "forward n=" << c.n;
        // This call works on the rotated data, so it checks that backward undoes forward. For odd
        // n a second forward call would not do: {2, 3, 1} would become {3, 1, 2} instead of {1, 2,
        // 3}.
        inc2d_sectorize_1d_real(data, nlines, c.n, false);
        Vec back = original;
        back.push_back(-1.0);
        EXPECT_EQ(data, back) << "forward, backward n=" << c.n;

        // The reverse order starts from fresh data without the extra value, so here the array
        // holds exactly nlines * n elements.
        data = original;
        inc2d_sectorize_1d_real(data, nlines, c.n, false);
        EXPECT_EQ(data, lines_of(nlines, c.backward)) << "backward n=" << c.n;
        inc2d_sectorize_1d_real(data, nlines, c.n, true);
        EXPECT_EQ(data, original) << "backward, forward n=" << c.n;
    }
}

TEST(Sectorize1d, ComplexLines) {
    constexpr std::int64_t nlines = 2;
    for (const auto& c : kCases) {
        Vec line(static_cast<std::size_t>(c.n));
        std::iota(line.begin(), line.end(), 1.0);
        const Vec original = as_complex(lines_of(nlines, line));
        Vec data = original;
        inc2d_sectorize_1d_comp(data, nlines, c.n, true);
        EXPECT_EQ(data, as_complex(lines_of(nlines, c.forward))) << "forward n=" << c.n;
        inc2d_sectorize_1d_comp(data, nlines, c.n, false);
        EXPECT_EQ(data, original) << "forward, backward n=" << c.n;

        // No reset is needed: the round trip above has brought data back to its starting values.
        // EXPECT_EQ does not stop the test, so a mismatch there would also show up in the checks
        // from here on.
        inc2d_sectorize_1d_comp(data, nlines, c.n, false);
        EXPECT_EQ(data, as_complex(lines_of(nlines, c.backward))) << "backward n=" << c.n;
        inc2d_sectorize_1d_comp(data, nlines, c.n, true);
        EXPECT_EQ(data, original) << "backward, forward n=" << c.n;
    }
}

TEST(Sectorize1d, NothingToMoveAndRefusedCounts) {
    Vec data = {1, 2, 3, 4, 5, 6};
    const Vec original = data;
    // Lines of one element and a count of zero lines are valid requests with no work to do: they
    // must leave the data alone and print no message, unlike the refused counts below.
    std::string text = printed([&] {
        inc2d_sectorize_1d_real(data, 6, 1, true);   // lines of one element
        inc2d_sectorize_1d_real(data, 0, 6, true);
        inc2d_sectorize_1d_comp(data, 3, 1, false);
    });
    EXPECT_EQ(data, original);
    EXPECT_EQ(text, "");

    struct Bad {
        std::int64_t nlines, n;
        bool complex;
    };
    // All of these need more than the 6 values present. The last two also overflow 64 bits: max *
    // 2 would wrap to -2, which a plain comparison with the array size would accept, so the size
    // check has to hold without relying on that product.
    const std::vector<Bad> bad = {
        {2, 4, false},  // 8 values in 6
        {1, 7, false},
        {2, 2, true},   // 8 doubles in 6
        {1, 4, true},
        {std::numeric_limits<std::int64_t>::max(), 2, false},
        {2, std::numeric_limits<std::int64_t>::max() / 2 + 1, true},
    };
    for (const auto& b : bad) {
        // The same array serves every case, so each refusal must happen before the first element
        // is moved. The message has to carry the name of the routine that was called.
        text = printed([&] {
            if (b.complex)
                inc2d_sectorize_1d_comp(data, b.nlines, b.n, true);
            else
                inc2d_sectorize_1d_real(data, b.nlines, b.n, true);
        });
        EXPECT_EQ(data, original) << b.nlines << " x " << b.n;
        EXPECT_NE(text.find(b.complex ? "(INC2D_SECTORIZE_1D_COMP)" : "(INC2D_SECTORIZE_1D_REAL)"),
                  std::string::npos)
            << text;
    }
}


// ---- 2D rotations -------------------------------------------------------------------------

// The image of nx x ny elements numbered 1 ... nx*ny in storage order, each value `per` times
// (real) or as (v, -v) (complex).
Vec numbered(std::int64_t nx, std::int64_t ny, bool complex) {
    // Storage runs fastest along y: counted from 0, element (kx, ky) holds kx * ny + ky + 1. This
    // lets the tests below compute the expected source of a value from its indices.
    Vec line(static_cast<std::size_t>(nx * ny));
    std::iota(line.begin(), line.end(), 1.0);
    return complex ? as_complex(line) : line;
}

TEST(Sectorize2d, RotatesBothDirectionsForEvenAndOddSizes) {
    // Literal cases: forward moves the origin (nx/2 + 1, ny/2 + 1) to the first element.
    {
        Vec d = numbered(2, 3, false);  // lines {1 2 3} {4 5 6}; origin (2, 2) = 5
        inc2d_sectorize_2d_real(d, 2, 3, true);
        EXPECT_EQ(d, (Vec{5, 6, 4, 2, 3, 1}));
        inc2d_sectorize_2d_real(d, 2, 3, false);
        EXPECT_EQ(d, numbered(2, 3, false));
    }
    {
        Vec d = numbered(3, 3, false);  // origin (2, 2) = 5
        // Backward is the opposite move: element 1 goes to the centre (2, 2), and the first place
        // receives element (3, 3) = 9.
        inc2d_sectorize_2d_real(d, 3, 3, false);
        EXPECT_EQ(d, (Vec{9, 7, 8, 3, 1, 2, 6, 4, 5}));
    }
    struct S {
        std::int64_t nx, ny;
    };
    // The list mixes even and odd sizes in both dimensions and includes single lines and single
    // columns, where only one direction can move, and 1 x 1, where nothing does.
    for (const S s : {S{4, 6}, S{5, 7}, S{4, 5}, S{5, 4}, S{1, 6}, S{6, 1}, S{1, 1}, S{7, 7}}) {
        for (bool complex : {false, true}) {
            const Vec original = numbered(s.nx, s.ny, complex);
            const std::int64_t per = complex ? 2 : 1;
            for (bool forward : {true, false}) {
                Vec d = original;
                inc2d_sectorize_2d(d, s.nx, s.ny, complex, forward);
                // Distance from a target index to its source. The forward and backward distances
                // add up to the size, so one call undoes the other; for nx = 5 they are 2 and 3.
                const std::int64_t hx = forward ? s.nx / 2 : s.nx - s.nx / 2;
                const std::int64_t hy = forward ? s.ny / 2 : s.ny - s.ny / 2;
                for (std::int64_t kx = 0; kx < s.nx; ++kx)
                    for (std::int64_t ky = 0; ky < s.ny; ++ky) {
                        // Both indices wrap separately. For 5 x 7 forward, the last element (4, 6)
                        // takes line (4 + 2) % 5 = 1 and column (6 + 3) % 7 = 2, which is storage
                        // position 1 * 7 + 2 = 9.
                        const std::int64_t from = ((kx + hx) % s.nx) * s.ny + (ky + hy) % s.ny;
                        ASSERT_EQ(d[static_cast<std::size_t>(per * (kx * s.ny + ky))],
                                  original[static_cast<std::size_t>(per * from)])
                            << s.nx << "x" << s.ny << " complex " << complex << " forward " << forward;
                    }
                inc2d_sectorize_2d(d, s.nx, s.ny, complex, !forward);
                EXPECT_EQ(d, original) << s.nx << "x" << s.ny;
            }
        }
    }
    // Two real arrays rotate as one complex image.
    Vec re = numbered(3, 4, false), im = re;
    Vec z = numbered(3, 4, true);
    inc2d_sector_comp(re, im, 3, 4, true);
    inc2d_sectorize_2d_comp(z, 3, 4, true);
    // im began as a copy of re while z holds (v, -v), so only the real parts correspond; they sit
    // at the even positions of z.
    for (std::size_t i = 0; i < re.size(); ++i) EXPECT_EQ(z[2 * i], re[i]);
    // An image too large for its array is refused, untouched.
    Vec small = numbered(2, 2, true);
    const std::string text = printed([&] { inc2d_sectorize_2d_comp(small, 3, 3, true); });
    EXPECT_EQ(small, numbered(2, 2, true));
    EXPECT_NE(text.find("(INC2D_SECTORIZE_2D_COMP)"), std::string::npos) << text;
}

// ---- Array layouts ------------------------------------------------------------------------

// Complex pair of element (ix, iy), counted from 1.
std::pair<double, double> at(const Vec& d, std::int64_t ny, std::int64_t ix, std::int64_t iy) {
    // Each element takes two doubles and the indices count from 1. With ny = 5, element (2, 4)
    // starts at 2 * (5 + 3) = 16. The caller must pass the line length of the array as it is now,
    // which changes after a transposition.
    const std::size_t p = static_cast<std::size_t>(2 * ((ix - 1) * ny + iy - 1));
    return {d[p], d[p + 1]};
}

TEST(Layouts, TransposeTwiceRestores) {
    const Vec in = numbered(3, 5, true);
    Vec out(in.size()), back(in.size());
    std::int64_t nx = 3, ny = 5;
    inc2d_transpose_comp(in, nx, ny, out, nx, ny);  // the sizes exchanged in the same variables
    EXPECT_EQ(nx, 5);
    EXPECT_EQ(ny, 3);
    // out has 5 lines of 3, so its line length is 3, and element (4, 2) must be the former (2, 4),
    // the pair (9, -9).
    EXPECT_EQ(at(out, 3, 4, 2), at(in, 5, 2, 4));
    inc2d_transpose(out, nx, ny, back, nx, ny, true);
    EXPECT_EQ(back, in);
    EXPECT_EQ(nx, 3);

    Vec r = numbered(2, 3, false), rt(6);
    std::int64_t a = 0, b = 0;
    inc2d_transpose_real(r, 2, 3, rt, a, b);
    EXPECT_EQ(rt, (Vec{1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 2);

    // The same array as input and output is refused.
    Vec same = numbered(2, 3, false);
    const std::string text = printed([&] { inc2d_transpose_real(same, 2, 3, same, a, b); });
    EXPECT_EQ(same, numbered(2, 3, false));
    EXPECT_NE(text.find("(INC2D_TRANSPOSE)"), std::string::npos) << text;
}

TEST(Layouts, CyclicShifts) {
    const Vec original = numbered(4, 6, true);
    Vec a = original, b = original;
    inc2d_x_y_cyclical_shift(a, 4, 6, 2, 4);
    inc2d_2_x_y_cyclical_shift(b, 4, 6, 2, 4);
    EXPECT_EQ(a, b);
    EXPECT_EQ(at(a, 6, 1, 1), at(original, 6, 3, 5));
    for (std::int64_t ix = 1; ix <= 4; ++ix)
        for (std::int64_t iy = 1; iy <= 6; ++iy)
            EXPECT_EQ(at(a, 6, ix, iy), at(original, 6, (ix + 1) % 4 + 1, (iy + 3) % 6 + 1));

    struct Shift {
        std::int64_t sx, sy;
    };
    // Negative shifts, a full turn (4, 6) and shifts beyond the size must all act like their
    // remainders.
    for (const Shift s : {Shift{-1, 0}, Shift{0, -1}, Shift{4, 6}, Shift{-9, 13}, Shift{3, -7}}) {
        Vec p = original, q = original;
        inc2d_x_y_cyclical_shift(p, 4, 6, s.sx, s.sy);
        inc2d_2_x_y_cyclical_shift(q, 4, 6, s.sx, s.sy);
        EXPECT_EQ(p, q) << s.sx << "," << s.sy;
        // In C++ the remainder keeps the sign of the dividend, hence the added size and second
        // remainder. For (-9, 13), -9 % 4 = -1 becomes 3 and 13 % 6 = 1, so the first element
        // comes from (4, 2).
        const std::int64_t mx = ((s.sx % 4) + 4) % 4, my = ((s.sy % 6) + 6) % 6;
        EXPECT_EQ(at(p, 6, 1, 1), at(original, 6, mx + 1, my + 1)) << s.sx << "," << s.sy;
    }
    // A shift by -1 brings the last element of a line to the front.
    Vec c = original;
    inc2d_x_y_cyclical_shift(c, 4, 6, 0, -1);
    EXPECT_EQ(at(c, 6, 2, 1), at(original, 6, 2, 6));
    // Whole lines move.
    Vec lines = original;
    inc2d_x_cyclical_shift(lines, 4, 6, 1);
    EXPECT_EQ(at(lines, 6, 1, 3), at(original, 6, 2, 3));
    EXPECT_EQ(at(lines, 6, 4, 3), at(original, 6, 1, 3));
}

TEST(Layouts, HalfExchangesMingleAndSwap) {
    // a b c d e -> c d a b e, real and imaginary parts together.
    Vec line = as_complex({1, 2, 3, 4, 5});
    Vec scratch(10);
    // Halves of 5 / 2 = 2 elements change places and the odd last one stays, unlike a forward
    // rotation, which would give 3 4 5 1 2. The scratch array here has the size of the line, 10
    // doubles.
    inc2d_exchange_line_row(line, scratch, 1, 5, true, 1);
    EXPECT_EQ(line, as_complex({3, 4, 1, 2, 5}));
    // Mode 2 exchanges across the lines too; scratch holds the whole image.
    Vec img = numbered(3, 4, false);  // {1 2 3 4} {5 6 7 8} {9 10 11 12}
    Vec s2(12);
    inc2d_exchange_line_row(img, s2, 3, 4, false, 2);
    EXPECT_EQ(img, (Vec{7, 8, 5, 6, 3, 4, 1, 2, 11, 12, 9, 10}));

    const Vec re = {1, 2, 3, 4, 5, 6}, im = {-1, -2, -3, -4, -5, -6};
    Vec z(12), re2(6), im2(6);
    inc2d_mingle(re, im, z, 2, 3);
    EXPECT_EQ(z, as_complex(re));
    // The separate arrays come first here because they are the outputs; they start as zeros, so
    // the equality below can only come from values taken out of z.
    inc2d_demingle(re2, im2, z, 2, 3);
    EXPECT_EQ(re2, re);
    EXPECT_EQ(im2, im);

    Vec a = numbered(2, 2, true), b = as_complex({9, 8, 7, 6});
    inc2d_exchange(a, b, 2, 2, true);
    EXPECT_EQ(a, as_complex({9, 8, 7, 6}));
    EXPECT_EQ(b, numbered(2, 2, true));
    Vec ra = {1, 2}, rb = {3, 4};
    inc2d_exchange_real(ra, rb, 1, 2);
    EXPECT_EQ(ra, (Vec{3, 4}));
}

}  // namespace
}  // namespace kx
