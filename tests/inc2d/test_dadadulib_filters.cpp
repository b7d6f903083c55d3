// Block filter and periodic box sums, median filters, outlier removal and variance
// normalisation, each against a brute-force computation or known statistics.
#include "inc2d/dadadulib_filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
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

Vec random_image(I nx, I ny, unsigned seed, double lo = -3.0, double hi = 5.0) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    Vec v(static_cast<std::size_t>(nx * ny));
    for (auto& x : v) x = u(gen);
    return v;
}

Vec brute_box_sum(const Vec& in, I nx, I ny, I h) {
    Vec out(in.size(), 0.0);
    auto wrap = [](I k, I n) { return ((k - 1) % n + n) % n + 1; };
    for (I x = 1; x <= nx; ++x)
        for (I y = 1; y <= ny; ++y) {
            double s = 0;
            for (I i = x - h; i <= x + h; ++i)
                for (I j = y - h; j <= y + h; ++j) s += in[at(wrap(i, nx), wrap(j, ny), ny)];
            out[at(x, y, ny)] = s;
        }
    return out;
}

void expect_near(const Vec& got, const Vec& want, double tol, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " element " << i;
}

TEST(BoxSums, ConvplanMatchesBruteForceWithPeriodicEdges) {
    struct Case {
        I nx, ny, h;
    };
    // Includes boxes wider than the image, which wrap round it more than once.
    for (const Case c : {Case{4, 4, 1}, Case{7, 5, 2}, Case{1, 6, 1}, Case{9, 3, 0}, Case{6, 11, 4}, Case{3, 4, 5}}) {
        const Vec in = random_image(c.nx, c.ny, static_cast<unsigned>(c.nx * 100 + c.ny * 10 + c.h));
        Vec out(in.size(), 99.0);
        I ierr = 7;
        convplan(in, out, c.nx, c.ny, c.h, ierr);
        EXPECT_EQ(ierr, 0);
        expect_near(out, brute_box_sum(in, c.nx, c.ny, c.h), 1e-11,
                    "box " + std::to_string(c.nx) + "x" + std::to_string(c.ny) + " h " + std::to_string(c.h));
        // The same with the output over the input.
        Vec same = in;
        convplan(same, same, c.nx, c.ny, c.h, ierr);
        expect_near(same, out, 1e-11, "in place");
    }
    I ierr = 0;
    Vec in(4, 1.0), out(4);
    EXPECT_EQ(printed([&] { convplan(in, out, 2, 2, -1, ierr); }), "\n **ERROR: Negative box half width (CONVPLAN)\n");
    EXPECT_EQ(ierr, 1);
    // A box far wider than the image costs no more than a narrow one; its mean is the image's.
    const Vec ramp = {1, 2, 3, 4};
    const double side = 2e12 + 1;
    convplan(ramp, out, 2, 2, 1000000000000, ierr);
    EXPECT_EQ(ierr, 0);
    for (const double v : out) EXPECT_NEAR(v / (side * side), 2.5, 1e-9);
}

TEST(BoxSums, ConvolineRunningSum) {
    const Vec line = {1, 2, 3, 4, 5};
    Vec out(5);
    convoline(line, out, 1, 5);
    expect_near(out, {8, 6, 9, 12, 10}, 1e-12, "h 1");
    convoline(line, out, 0, 5);
    expect_near(out, line, 0, "h 0");
}

TEST(BlockFilter, LocalMeanAndHighPass) {
    const I nx = 6, ny = 8;
    const Vec in = random_image(nx, ny, 11);
    for (const I n : {1, 3, 4, 5}) {
        const I h = n / 2;
        const Vec sum = brute_box_sum(in, nx, ny, h);
        const double b = static_cast<double>((2 * h + 1) * (2 * h + 1));
        Vec low(in.size()), high(in.size()), want_low(in.size()), want_high(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            want_low[i] = sum[i] / b;
            want_high[i] = in[i] - 0.5 * sum[i] / b;
        }
        double factor = 0.5;
        I ierr = 7;
        inc2d_block_filter(in, low, nx, ny, n, false, factor, ierr);
        EXPECT_EQ(ierr, 0);
        expect_near(low, want_low, 1e-12, "low-pass n " + std::to_string(n));
        inc2d_block_filter(in, high, nx, ny, n, true, factor, ierr);
        EXPECT_EQ(ierr, 0);
        expect_near(high, want_high, 1e-12, "high-pass n " + std::to_string(n));
        // Over the input as well.
        Vec same = in;
        inc2d_block_filter(same, same, nx, ny, n, true, factor, ierr);
        expect_near(same, want_high, 1e-12, "high-pass in place");
    }
    // A factor of 0 becomes 1 in the caller's variable; a constant gives 0.
    const Vec flat(static_cast<std::size_t>(nx * ny), 2.5);
    Vec out(flat.size());
    double factor = 0.0;
    I ierr = 7;
    inc2d_block_filter(flat, out, nx, ny, 3, true, factor, ierr);
    EXPECT_EQ(factor, 1.0);
    expect_near(out, Vec(flat.size(), 0.0), 1e-12, "flat high-pass");
    inc2d_block_filter(flat, out, nx, ny, 3, false, factor, ierr);
    expect_near(out, flat, 1e-12, "flat low-pass");
    // 4 x 4 image, n = 3: pixel (1, 1) averages lines 4, 1, 2 and pixels 4, 1, 2.
    Vec img(16);
    for (std::size_t i = 0; i < 16; ++i) img[i] = static_cast<double>(i * i);
    Vec o(16);
    inc2d_block_filter(img, o, 4, 4, 3, false, factor, ierr);
    double s = 0;
    for (const I x : {4, 1, 2})
        for (const I y : {4, 1, 2}) s += img[at(x, y, 4)];
    EXPECT_NEAR(o[0], s / 9.0, 1e-12);
}

Vec brute_median(const Vec& in, I nx, I ny, I wx, I wy, double fill) {
    const I g = (wx - 1) / 2, h = (wy - 1) / 2;
    Vec out(in.size(), fill);
    for (I x = g + 1; x <= nx - g; ++x)
        for (I y = h + 1; y <= ny - h; ++y) {
            Vec w;
            for (I i = x - g; i <= x + g; ++i)
                for (I j = y - h; j <= y + h; ++j) w.push_back(in[at(i, j, ny)]);
            std::nth_element(w.begin(), w.begin() + static_cast<long>(w.size() / 2), w.end());
            out[at(x, y, ny)] = w[w.size() / 2];
        }
    return out;
}

TEST(Median, BothFiltersMatchBruteForce) {
    struct Case {
        I nx, ny, wx, wy;
    };
    // Odd and even windows (an even size acts as the odd size below it), windows as wide as
    // the image, a single pixel and windows wider than the image (nothing filtered).
    const std::vector<Case> cases = {{9, 7, 3, 3}, {8, 10, 4, 5}, {10, 9, 5, 2}, {6, 6, 1, 1},
                                     {5, 12, 5, 7}, {7, 7, 7, 7}, {4, 5, 6, 3}, {12, 11, 0, 3}};
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.nx) + "x" + std::to_string(c.ny) + " window " +
                                 std::to_string(c.wx) + "x" + std::to_string(c.wy);
        const I wx = std::max<I>(c.wx, 1), wy = std::max<I>(c.wy, 1);
        // Real values for the slow filter; its unfiltered pixels stay unwritten.
        const Vec in = random_image(c.nx, c.ny, static_cast<unsigned>(c.nx * 31 + c.wy));
        Vec out(in.size(), -77.0);
        I ierr = 7;
        inc2d_median_filter_slow(in, out, c.nx, c.ny, c.wx, c.wy, ierr);
        EXPECT_EQ(ierr, 0);
        expect_near(out, brute_median(in, c.nx, c.ny, wx, wy, -77.0), 0, "slow " + what);

        // Integer levels, negative ones included, for the fast filter; unfiltered pixels keep
        // their input. Both filters agree there.
        Vec levels(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) levels[i] = std::round(in[i] * 3.0);
        Vec fast = levels;
        inc2d_median_filter(fast, c.nx, c.ny, -20, 20, c.wx, c.wy, ierr);
        EXPECT_EQ(ierr, 0);
        Vec want = brute_median(levels, c.nx, c.ny, wx, wy, 0.0);
        Vec slow = levels;
        inc2d_median_filter_slow(levels, slow, c.nx, c.ny, c.wx, c.wy, ierr);
        const I g = (wx - 1) / 2, h = (wy - 1) / 2;
        for (I x = 1; x <= c.nx; ++x)
            for (I y = 1; y <= c.ny; ++y)
                if (x <= g || x > c.nx - g || y <= h || y > c.ny - h) want[at(x, y, c.ny)] = levels[at(x, y, c.ny)];
        expect_near(fast, want, 0, "fast " + what);
        expect_near(fast, slow, 0, "fast against slow " + what);
    }
}

TEST(Median, FastFilterGreyLevelsAndHotPixel) {
    // Values are clamped to the range and rounded to the nearest level.
    Vec d = {-7.6, -2.5, -2.4, 0.49, 2.5, 30.0};
    I ierr = 7;
    inc2d_median_filter(d, 2, 3, -5, 5, 1, 1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(d, (Vec{-5, -2, -2, 0, 3, 5}));
    // A hot pixel in a flat area is removed; the border stays.
    Vec img(64, 10.0);
    img[at(4, 5, 8)] = 900.0;
    img[at(1, 1, 8)] = 500.0;
    inc2d_median_filter(img, 8, 8, 0, 1000, 3, 3, ierr);
    EXPECT_EQ(img[at(4, 5, 8)], 10.0);
    EXPECT_EQ(img[at(1, 1, 8)], 500.0);
}

TEST(Median, FastFilterRefusals) {
    struct Case {
        I nx, ny, gmin, gmax;
        const char* text;
    };
    const std::vector<Case> cases = {
        {129, 128, 0, 10, "\n **ERROR: Too large image (INC2D_MEDIAN_FILTER)\n"},
        {8, 8, -1025, 0, "\n **ERROR: Too many gray levels (INC2D_MEDIAN_FILTER)\n"},
        {8, 8, 0, 1025, "\n **ERROR: Too many gray levels (INC2D_MEDIAN_FILTER)\n"},
        {8, 8, 3, 3, "\n **ERROR: Minimun > maxinum graylevel (INC2D_MEDIAN_FILTER)\n"},
    };
    for (const auto& c : cases) {
        Vec d(static_cast<std::size_t>(c.nx * c.ny), 1.0);
        I ierr = 0;
        EXPECT_EQ(printed([&] { inc2d_median_filter(d, c.nx, c.ny, c.gmin, c.gmax, 3, 3, ierr); }), c.text);
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(d, Vec(d.size(), 1.0));
    }
    // 128 x 128 is the largest image taken.
    Vec d(128 * 128, 1.0);
    I ierr = 7;
    inc2d_median_filter(d, 128, 128, 0, 10, 3, 3, ierr);
    EXPECT_EQ(ierr, 0);
}

TEST(DustOff, CopiesWithoutOutliersAndLeavesOutputForThresholdZero) {
    const I nx = 16, ny = 16;
    const Vec in = random_image(nx, ny, 5, 0.0, 1.0);
    Vec out(in.size(), -1.0);
    I ierr = 7;
    inc2d_dust_off(in, out, nx, ny, 0.0, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(out, Vec(in.size(), -1.0));
    // A uniform image lies within about 1.7 sigma of its mean: nothing beyond 5 sigma.
    inc2d_dust_off(in, out, nx, ny, 5.0, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(out, in);
    // A constant image has no outliers.
    const Vec flat(in.size(), 3.0);
    inc2d_dust_off(flat, out, nx, ny, 2.0, ierr);
    EXPECT_EQ(out, flat);
}

// The brute-force replacement: mean and sigma of the image, the band moved twice, then the
// neighbours ix - k ... ix + 2 within the final band.
Vec brute_dust(const Vec& in, I nx, I ny, double t) {
    const double n = static_cast<double>(in.size());
    double m = 0;
    for (double v : in) m += v;
    m /= n;
    double q = 0;
    for (double v : in) q += (v - m) * (v - m);
    const double s = std::sqrt(q / n);
    double lo = m - t * s, hi = m + t * s;
    std::vector<std::size_t> bad;
    for (int pass = 0; pass < 2; ++pass) {
        bad.clear();
        double sum = 0;
        int good = 0;
        for (std::size_t p = 0; p < in.size(); ++p) {
            if (in[p] <= lo || in[p] >= hi)
                bad.push_back(p);
            else {
                sum += in[p];
                ++good;
            }
        }
        if (bad.empty()) return in;
        m = sum / good;
        lo = m - t * s;
        hi = m + t * s;
    }
    Vec out = in;
    const I k = (nx == 3 || ny == 3) ? 1 : 2;
    for (std::size_t p : bad) {
        const I ix = static_cast<I>(p) / ny + 1, iy = static_cast<I>(p) % ny + 1;
        double sum = 0;
        int c = 0;
        for (I jx = ix - k; jx <= ix + 2; ++jx)
            for (I jy = iy - k; jy <= iy + 2; ++jy) {
                if (jx < 1 || jx > nx || jy < 1 || jy > ny || at(jx, jy, ny) == p) continue;
                const double v = in[at(jx, jy, ny)];
                if (v >= lo && v <= hi) {
                    sum += v;
                    ++c;
                }
            }
        out[p] = (c > 0 && nx >= 3 && ny >= 3) ? sum / c : m;
    }
    return out;
}

TEST(DustOff, ReplacesOutliersByGoodNeighbours) {
    struct Case {
        I nx, ny;
    };
    for (const Case c : {Case{64, 64}, Case{3, 64}, Case{20, 9}, Case{2, 30}}) {
        Vec in = random_image(c.nx, c.ny, static_cast<unsigned>(c.nx + 7 * c.ny), 0.0, 1.0);
        // Hot and dead pixels, two of them next to each other and one at a corner.
        in[at(c.nx / 2, c.ny / 2, c.ny)] = 60.0;
        in[at(c.nx / 2 + 1, c.ny / 2, c.ny)] = 45.0;
        in[at(1, 1, c.ny)] = -40.0;
        in[at(c.nx, c.ny, c.ny)] = 80.0;
        Vec out(in.size(), -1.0);
        I ierr = 7;
        inc2d_dust_off(in, out, c.nx, c.ny, 3.0, ierr);
        EXPECT_EQ(ierr, 0);
        const Vec want = brute_dust(in, c.nx, c.ny, 3.0);
        expect_near(out, want, 1e-12, std::to_string(c.nx) + "x" + std::to_string(c.ny));
        // The narrow 2 x 30 image has too few pixels for 3 sigma to reach every planted one.
        if (c.nx > 2) {
            for (const double v : out) EXPECT_LT(std::fabs(v), 1.5);
        }
        // Over the input, neighbours still come from the input.
        Vec same = in;
        inc2d_dust_off(same, same, c.nx, c.ny, 3.0, ierr);
        expect_near(same, want, 1e-12, "in place");
    }
}

TEST(NormVariance, KnownStatistics) {
    const I nx = 8, ny = 6;
    Vec in = random_image(nx, ny, 3);
    for (auto& v : in) v += 1000.0;  // a large offset costs no precision
    Vec mask(in.size(), 1.0);
    for (std::size_t i = 0; i < mask.size(); i += 3) mask[i] = 0.0;
    // Statistics over the pixels under the binary mask.
    double w = 0, s1 = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        w += mask[i];
        s1 += in[i] * mask[i];
    }
    const double mean = s1 / w;
    double q = 0;
    for (std::size_t i = 0; i < in.size(); ++i) q += mask[i] * (in[i] - mean) * (in[i] - mean);
    const double sd = std::sqrt(q / w);
    for (const char* mode : {"M", "S", "N", "W"}) {
        Vec out(in.size());
        I ierr = 7;
        inc2d_norm_variance(mode, in, out, mask, nx, ny, 2.0, ierr);
        EXPECT_EQ(ierr, 0);
        Vec want(in.size());
        for (std::size_t i = 0; i < in.size(); ++i)
            want[i] = (in[i] - mean) * 2.0 / sd * (mode[0] == 'M' ? mask[i] : 1.0);
        expect_near(out, want, 1e-9, mode);
    }
    // A mask of ones with sigma 0 keeps the spread: in - mean.
    const Vec ones(in.size(), 1.0);
    double m1 = 0;
    for (double v : in) m1 += v;
    m1 /= static_cast<double>(in.size());
    Vec out(in.size());
    I ierr = 7;
    inc2d_norm_variance("N", in, out, ones, nx, ny, 0.0, ierr);
    EXPECT_EQ(ierr, 0);
    for (std::size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(out[i], in[i] - m1, 1e-9);
    // A constant image: factor 1.
    inc2d_norm_variance("S", Vec(in.size(), 4.0), out, ones, nx, ny, 3.0, ierr);
    EXPECT_EQ(out, Vec(in.size(), 0.0));
}

// Soft weights: the weighted mean and standard deviation, sum w*in / W and
// sqrt(sum w*(in - mean)^2 / W); a uniform weight of 0.5 normalises as a mask of ones does.
TEST(NormVariance, SoftWeights) {
    const I nx = 9, ny = 7;
    const Vec in = random_image(nx, ny, 4);
    Vec soft(in.size());
    for (std::size_t i = 0; i < soft.size(); ++i) soft[i] = 0.1 + 0.8 * static_cast<double>(i % 5) / 4.0;
    for (const Vec& mask : {Vec(in.size(), 0.5), soft}) {
        double w = 0, s1 = 0;
        for (std::size_t i = 0; i < in.size(); ++i) {
            w += mask[i];
            s1 += mask[i] * in[i];
        }
        const double mean = s1 / w;
        double q = 0;
        for (std::size_t i = 0; i < in.size(); ++i) q += mask[i] * (in[i] - mean) * (in[i] - mean);
        const double sd = std::sqrt(q / w);
        for (const char* mode : {"N", "W", "M"}) {
            Vec out(in.size());
            I ierr = 7;
            inc2d_norm_variance(mode, in, out, mask, nx, ny, 1.5, ierr);
            ASSERT_EQ(ierr, 0);
            Vec want(in.size());
            for (std::size_t i = 0; i < in.size(); ++i)
                want[i] = (in[i] - mean) * 1.5 / sd * (mode[0] == 'M' ? mask[i] : 1.0);
            expect_near(out, want, 1e-10, mode);
        }
    }
}

TEST(NormVariance, Refusals) {
    const Vec in = {1, 2, 3, 4};
    struct Case {
        const char* mode;
        Vec mask;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"Q", {1, 1, 1, 1}, "\n **ERROR: Wrong norm variance mode specified (INC2D_NORM_VARIANCE)\n"},
        {"M", {1, 1.5, 1, 1},
         "\n **ERROR: Incorrect mask given (INC2D_NORMVAR)\n         Pixel density must be > 1, found = 1.5\n"},
        {"N", {1, 1, -2, 1},
         "\n **ERROR: Incorrect mask given (INC2D_NORM_VARIANCE)\n         Pixel density must be < 0, found = -2.0\n"},
        {"M", {0, 0, 0, 0}, "\n **ERROR: Mask holds no pixel above 0 (INC2D_NORM_VARIANCE)\n"},
    };
    for (const auto& c : cases) {
        Vec out(4, 9.0);
        I ierr = 0;
        EXPECT_EQ(printed([&] { inc2d_norm_variance(c.mode, in, out, c.mask, 2, 2, 1.0, ierr); }), c.text);
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(out, Vec(4, 9.0));
    }
}

}  // namespace
}  // namespace kx
