// Centring rotations of lines: forward moves the origin n/2 + 1 to the first element
// (numpy.fft.ifftshift), backward moves it back (numpy.fft.fftshift).
#include "fft/incfftlib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"

namespace kx {
namespace {

using Vec = std::vector<double>;

template <class F>
std::string printed(F&& f) {
    flush_all_units();
    testing::internal::CaptureStdout();
    f();
    flush_all_units();
    return testing::internal::GetCapturedStdout();
}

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
    Vec v;
    for (std::int64_t l = 0; l < nlines; ++l)
        for (double x : line) v.push_back(x + 100.0 * static_cast<double>(l));
    return v;
}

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
        inc2d_sectorize_1d_real(data, nlines, c.n, false);
        Vec back = original;
        back.push_back(-1.0);
        EXPECT_EQ(data, back) << "forward, backward n=" << c.n;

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

        inc2d_sectorize_1d_comp(data, nlines, c.n, false);
        EXPECT_EQ(data, as_complex(lines_of(nlines, c.backward))) << "backward n=" << c.n;
        inc2d_sectorize_1d_comp(data, nlines, c.n, true);
        EXPECT_EQ(data, original) << "backward, forward n=" << c.n;
    }
}

TEST(Sectorize1d, NothingToMoveAndRefusedCounts) {
    Vec data = {1, 2, 3, 4, 5, 6};
    const Vec original = data;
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
    const std::vector<Bad> bad = {
        {2, 4, false},  // 8 values in 6
        {1, 7, false},
        {2, 2, true},   // 8 doubles in 6
        {1, 4, true},
        {std::numeric_limits<std::int64_t>::max(), 2, false},
        {2, std::numeric_limits<std::int64_t>::max() / 2 + 1, true},
    };
    for (const auto& b : bad) {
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

}  // namespace
}  // namespace kx
