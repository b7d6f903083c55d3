// Trilinear sampling of in-core volumes: exact at grid points, linear between them, and zero
// beyond the volume.
#include "inc2d/interpol_trilinear.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using Vec = std::vector<double>;
constexpr std::int64_t kNx = 5, kNy = 6, kNz = 7;

// A trilinear polynomial: reproduced exactly by trilinear interpolation between voxels inside.
double f(double x, double y, double z) { return (1.0 + 0.5 * x) * (2.0 - 0.25 * y) * (3.0 + z) + x - 2.0 * z; }

Vec volume() {
    Vec v;
    for (std::int64_t iz = 1; iz <= kNz; ++iz)
        for (std::int64_t ix = 1; ix <= kNx; ++ix)
            for (std::int64_t iy = 1; iy <= kNy; ++iy) v.push_back(f(double(ix), double(iy), double(iz)));
    return v;
}

// The three in-core readers on one position: the two adding ones start from 10.
std::vector<double> sample(const Vec& vol, double x, double y, double z) {
    double spline = 10.0, trilinear = 10.0, back = -1.0;
    kx::inc3d_get_spline(spline, x, y, z, vol, kNx, kNy, kNz);
    kx::inc3d_get_trilinear(trilinear, x, y, z, vol, kNx, kNy, kNz);
    kx::inc3d_intp_backtrilin(vol, kNx, kNy, kNz, x, y, z, back);
    return {spline - 10.0, trilinear - 10.0, back};
}

TEST(inc3dTrilinear, ExactAtVoxelsLinearBetweenZeroOutside) {
    const Vec vol = volume();
    struct Case {
        double x, y, z, want;
    };
    const Case cases[] = {
        {3, 4, 5, f(3, 4, 5)},                                   // a voxel alone
        {1.5, 1, 1, (f(1, 1, 1) + f(2, 1, 1)) / 2},               // mean of two neighbours
        {2, 2.5, 2, (f(2, 2, 2) + f(2, 3, 2)) / 2},
        {2.3, 3.7, 4.1, f(2.3, 3.7, 4.1)},                        // inside: the polynomial itself
        {4.99, 5.5, 6.25, f(4.99, 5.5, 6.25)},
        {kNx, kNy, kNz, f(kNx, kNy, kNz)},                        // the last voxel
        {kNx + 0.5, 1, 1, f(kNx, 1, 1) / 2},                     // the voxel beyond reads 0
        {1, 1, kNz + 0.25, 0.75 * f(1, 1, kNz)},
        {0, 1, 1, 0.0},                                           // corners -1 and 0, both outside
        {0.5, 1, 1, f(1, 1, 1) / 2},                              // corners 0 and 1
        {-3, 2, 2, 0.0},
        {kNx + 1, 1, 1, 0.0},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = sample(vol, c.x, c.y, c.z);
        for (double g : got) EXPECT_NEAR(g, c.want, 1e-12) << c.x << "," << c.y << "," << c.z;
    }
}

TEST(inc3dTrilinear, PositionsThatAreNotNumbersReadNothing) {
    const Vec vol = volume();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double g : sample(vol, nan, 2, 2)) EXPECT_EQ(g, 0.0);
    for (double g : sample(vol, 2, 1e300, 2)) EXPECT_EQ(g, 0.0);
}

}  // namespace
