// Volume shifts, rotations, zooms and centrings against the mapping formulas.
#include "inc3d/3d_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "inc3d/ang_lib.h"

namespace kx {
namespace {

using I = std::int64_t;
using I3 = std::array<I, 3>;
using Vec = std::vector<double>;
constexpr double kPi = 3.141592653589793;

// Voxels count from 1 and are stored with iy fastest, then ix, then iz, so n[1] is the innermost
// stride. In a 6 by 5 by 4 volume, voxel (2, 3, 1) is element 2 + 5 * 1 = 7. There is no range
// check, so a coordinate outside the volume can address another voxel.
std::size_t at(const I3& n, I ix, I iy, I iz) { return static_cast<std::size_t>(iy - 1 + n[1] * ((ix - 1) + n[0] * (iz - 1))); }
I count(const I3& n) { return n[0] * n[1] * n[2]; }
// Integer division fixes the centre for even and odd sizes alike: 8 and 9 both give 5, and a size
// of 1 gives 1. The expected positions in the tests below are built on this value.
vec3 centre(const I3& n) { return {double(n[0] / 2 + 1), double(n[1] / 2 + 1), double(n[2] / 2 + 1)}; }

// f receives the 1-based voxel position as doubles, so the same function can later be evaluated at
// fractional source positions to get the expected value.
Vec filled(const I3& n, const std::function<double(double, double, double)>& f) {
    Vec v(static_cast<std::size_t>(count(n)));
    for (I iz = 1; iz <= n[2]; ++iz)
        for (I ix = 1; ix <= n[0]; ++ix)
            for (I iy = 1; iy <= n[1]; ++iy) v[at(n, ix, iy, iz)] = f(double(ix), double(iy), double(iz));
    return v;
}

// Visits voxels in storage order. A fatal assertion inside f returns from that one call of f, so
// the loop goes on and a single fault can be reported for many voxels.
template <class F>
void each(const I3& n, F f) {
    for (I iz = 1; iz <= n[2]; ++iz)
        for (I ix = 1; ix <= n[0]; ++ix)
            for (I iy = 1; iy <= n[1]; ++iy) f(ix, iy, iz);
}

// The slopes differ from axis to axis, so a routine that swapped two axes or turned a sign would
// give different values.
double ramp(double x, double y, double z) { return 3 * x - 2 * y + 0.5 * z + 7; }

TEST(VolumeShift, SubVoxelShiftFollowsTheFormula) {
    struct Case {
        I3 n;
        vec3 s;
    };
    for (const Case& c : {Case{{6, 5, 4}, {1, 0, 0}}, Case{{6, 5, 4}, {0.5, 0, 0}}, Case{{7, 6, 5}, {-1.25, 0.75, 2}},
                          Case{{5, 8, 3}, {0.3, -2.6, -0.4}}}) {
        const Vec src = filled(c.n, ramp);
        // Filled with -1 so that a voxel the shift leaves unwritten does not pass for the 0
        // expected outside the volume.
        Vec dst(src.size(), -1.0);
        inc3d_shift(src, dst, c.n[0], c.n[1], c.n[2], c.s[0], c.s[1], c.s[2]);
        each(c.n, [&](I ix, I iy, I iz) {
            // The destination voxel samples the source at its own position minus the shift, so a
            // positive shift moves the content to higher indices. With a shift of 0.5 along x,
            // voxel 2 reads position 1.5 and voxel 1 reads 0.5, which lies outside and must give
            // 0.
            const double q[3] = {ix - c.s[0], iy - c.s[1], iz - c.s[2]};
            bool inside = true;
            // Both ends belong to the volume. With a shift of 1 along x, voxel 2 samples exactly 1
            // and keeps a ramp value, while voxel 1 samples 0 and becomes 0.
            for (int k = 0; k < 3; ++k) inside = inside && q[k] >= 1 && q[k] <= double(c.n[static_cast<std::size_t>(k)]);
            // Trilinear weights reproduce a linear ramp exactly inside; outside the value is 0.
            ASSERT_NEAR(dst[at(c.n, ix, iy, iz)], inside ? ramp(q[0], q[1], q[2]) : 0.0, 1e-12)
                << ix << " " << iy << " " << iz;
        });
    }
    // A band-limited volume shifted by a fraction of a voxel agrees with the shifted function to
    // the accuracy of linear interpolation.
    const I3 n{16, 16, 16};
    auto wave = [](double x, double y, double z) { return std::cos(2 * kPi * (x / 16 + y / 16 - z / 16)); };
    const Vec src = filled(n, wave);
    Vec dst(src.size());
    inc3d_shift(src, dst, n[0], n[1], n[2], 0.5, -0.25, 0.75);
    each(n, [&](I ix, I iy, I iz) {
        // Skips the voxels whose source lies outside, where the shift writes 0 and not the wave:
        // ix = 1 samples 0.5, iy = 16 samples 16.25 and iz = 1 samples 0.25.
        if (ix < 2 || iy > 15 || iz < 2) return;
        // The limit follows from linear interpolation. At fraction f the error along one axis is
        // at most f(1 - f)/2 times (2 pi/16) squared, which gives about 0.019 for 0.5 and 0.0145
        // each for 0.25 and 0.75, together about 0.048.
        ASSERT_NEAR(dst[at(n, ix, iy, iz)], wave(ix - 0.5, iy + 0.25, iz - 0.75), 0.05);
    });
}

TEST(VolumeShift, IntegerShiftWrapsCyclically) {
    for (const I3 n : {I3{4, 5, 3}, I3{5, 4, 1}}) {
        // Each coordinate has its own decimal digits, so a value names the voxel it came from and
        // a mismatch shows directly which source was read.
        const Vec src = filled(n, [](double x, double y, double z) { return 10000 * x + 100 * y + z; });
        // The last shift is larger than the volume on every axis, so wrapping by a single addition
        // or subtraction of the size would not be enough.
        for (const I3 s : {I3{1, 0, 0}, I3{-2, 3, 1}, I3{9, -11, 4}}) {
            Vec dst(src.size(), -1.0);
            inc3d_shift_int(src, dst, n[0], n[1], n[2], s[0], s[1], s[2]);
            // The remainder in C++ takes the sign of the dividend, hence the added k before the
            // second remainder. For i = 1 - 9 = -8 and k = 4: -9 % 4 is -1, plus 4 is 3, and the
            // result is voxel 4.
            auto wrap = [](I i, I k) { return ((i - 1) % k + k) % k + 1; };
            each(n, [&](I ix, I iy, I iz) {
                ASSERT_EQ(dst[at(n, ix, iy, iz)],
                          src[at(n, wrap(ix - s[0], n[0]), wrap(iy - s[1], n[1]), wrap(iz - s[2], n[2]))]);
            });
        }
    }
}

TEST(VolumeCentre, CentreOfMassOfOneBrightVoxel) {
    for (const I3 n : {I3{8, 8, 8}, I3{9, 7, 5}}) {
        const vec3 c = centre(n);
        for (const I3 d : {I3{2, 0, 0}, I3{-1, 2, 1}}) {
            Vec v(static_cast<std::size_t>(count(n)), 0.0);
            v[at(n, I(c[0]) + d[0], I(c[1]) + d[1], I(c[2]) + d[2])] = 5.0;
            // The radius goes in as 0 and comes back as half the smallest side, 4 for the 8-cube
            // and 2.5 for 9 by 7 by 5. It is set to 0 again before each later call, because the
            // previous call has left its result there.
            double radius = 0, x = 0, y = 0, z = 0, sx = 0, sy = 0, sz = 0;
            inc3d_find_center_mass(v, n[0], n[1], n[2], 1.0, radius, x, y, z, sx, sy, sz);
            EXPECT_DOUBLE_EQ(radius, double(std::min({n[0], n[1], n[2]})) / 2);
            EXPECT_EQ((vec3{x, y, z}), (vec3{c[0] + d[0], c[1] + d[1], c[2] + d[2]}));
            // The shift is what brings the found centre onto the volume centre, so it is the
            // negated offset. Offsets of 0 give -0.0 here, which compares equal to 0.0.
            EXPECT_EQ((vec3{sx, sy, sz}), (vec3{-double(d[0]), -double(d[1]), -double(d[2])}));
            radius = 0;
            // Shifts v in place, so the later search runs on the centred volume.
            inc3d_center_mass(v, n[0], n[1], n[2], 1.0, radius, sx, sy, sz);
            EXPECT_DOUBLE_EQ(v[at(n, I(c[0]), I(c[1]), I(c[2]))], 5.0);
            // Everything below the threshold: the centre, no shift.
            radius = 0;
            inc3d_find_center_mass(v, n[0], n[1], n[2], 6.0, radius, x, y, z, sx, sy, sz);
            EXPECT_EQ((vec3{x, y, z, }), c);
            EXPECT_EQ((vec3{sx, sy, sz}), (vec3{0, 0, 0}));
        }
    }
}

TEST(VolumeCentre, CentreOfMassOfABlobMovesToTheCentre) {
    const I3 n{16, 16, 16};
    // The blob sits at (11.5, 6, 8.25) while the centre of a 16-cube is 9 on each axis. Moving it
    // there takes a fractional shift along x and z, since whole steps would miss the limit of
    // 0.05.
    const Vec v0 = filled(n, [](double x, double y, double z) {
        return std::exp(-((x - 11.5) * (x - 11.5) + (y - 6) * (y - 6) + (z - 8.25) * (z - 8.25)) / 4);
    });
    Vec v = v0;
    double radius = 0, sx = 0, sy = 0, sz = 0, x = 0, y = 0, z = 0;
    // All values of the blob are positive, so a threshold of -1 excludes none of them.
    inc3d_center_mass(v, n[0], n[1], n[2], -1.0, radius, sx, sy, sz);
    radius = 0;
    inc3d_find_center_mass(v, n[0], n[1], n[2], -1.0, radius, x, y, z, sx, sy, sz);
    EXPECT_NEAR(x, 9, 0.05);
    EXPECT_NEAR(y, 9, 0.05);
    EXPECT_NEAR(z, 9, 0.05);
}

TEST(VolumeCentre, CentreOfSymmetryMovesToTheCentre) {
    for (const I3 n : {I3{16, 16, 16}, I3{15, 17, 13}}) {
        const vec3 c = centre(n);
        const I3 d{2, -3, 1};
        // Point symmetric about c + d, not symmetric about the centre.
        const std::array<std::array<I, 3>, 3> spots{{{0, 0, 0}, {1, 2, 0}, {-1, -2, 0}}};
        Vec v(static_cast<std::size_t>(count(n)), 0.0);
        // A bright spot of 3 with two arms of 1 on opposite sides. The only shift that puts the
        // bright spot on the centre is -d.
        for (std::size_t k = 0; k < spots.size(); ++k)
            v[at(n, I(c[0]) + d[0] + spots[k][0], I(c[1]) + d[1] + spots[k][1], I(c[2]) + d[2] + spots[k][2])] =
                k == 0 ? 3.0 : 1.0;
        double sx = 0, sy = 0, sz = 0;
        I ierr = -1;
        inc3d_center_mirror(v, n[0], n[1], n[2], sx, sy, sz, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ((vec3{sx, sy, sz}), (vec3{-2, 3, -1}));
        // The shift is a whole number of voxels, so values arrive unblended. The arm checked next
        // shows that the surroundings moved along with the centre.
        EXPECT_DOUBLE_EQ(v[at(n, I(c[0]), I(c[1]), I(c[2]))], 3.0);
        EXPECT_DOUBLE_EQ(v[at(n, I(c[0]) + 1, I(c[1]) + 2, I(c[2]))], 1.0);
    }
}

// Where a single voxel at source q lands under inc3d_rotate.
void expect_lands(const I3& n, const vec3& euler, const vec3& shift, bool after, const I3& q,
                  const std::function<vec3(const vec3&)>& expected) {
    // The source holds a single 1 and the destination starts at -1, so the comparison of whole
    // volumes also requires each other voxel to be written as exactly 0.
    Vec src(static_cast<std::size_t>(count(n)), 0.0), dst(src.size(), -1.0);
    src[at(n, q[0], q[1], q[2])] = 1.0;
    // A centre of (0, 0, 0) asks for the default, and the routine hands back the centre it used.
    vec3 c{0, 0, 0};
    I ierr = -1;
    inc3d_rotate(src, n[0], n[1], n[2], dst, euler, shift, c, after, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(c, centre(n));
    const vec3 p = expected(vec3{double(q[0]), double(q[1]), double(q[2])});
    Vec want(src.size(), 0.0);
    // The expected position carries rounding residue from the sines and cosines of quarter turns,
    // so it is rounded to a voxel. Callers must choose q, angles and shift so that it stays inside
    // the volume.
    want[at(n, I(std::lround(p[0])), I(std::lround(p[1])), I(std::lround(p[2])))] = 1.0;
    EXPECT_EQ(dst, want) << euler[0] << " " << euler[1] << " " << euler[2];
}

vec3 times(const rot_matrix& r, const vec3& v) {
    vec3 out{};
    // mat_at counts rows and columns from 1 and vec3 from 0, hence the added ones.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[static_cast<std::size_t>(i)] += mat_at(r, i + 1, j + 1) * v[static_cast<std::size_t>(j)];
    return out;
}

TEST(VolumeRotate, QuarterTurnsMoveVoxelsByTheRotationMatrix) {
    const I3 n{9, 9, 9};
    const vec3 c = centre(n);
    for (const vec3 e : {vec3{0, 0, 0}, vec3{90, 0, 0}, vec3{0, 90, 0}, vec3{0, 0, -90}, vec3{90, 90, 180}, vec3{-90, 90, 90}}) {
        rot_matrix r{};
        vec3 dir{};
        rotmatrix(e[0], e[1], e[2], r, dir);
        for (const vec3 s : {vec3{0, 0, 0}, vec3{1, -2, 1}}) {
            // Shift applied first: q lands at R·(q - c) + c - s.
            expect_lands(n, e, s, false, {7, 4, 6}, [&](const vec3& q) {
                // Without rotation and with shift (1, -2, 1), voxel (7, 4, 6) lands at (6, 6, 5):
                // the shift is subtracted. In the other order it is added, so (3, 6, 5) lands at
                // (4, 4, 6).
                const vec3 p = times(r, {q[0] - c[0], q[1] - c[1], q[2] - c[2]});
                return vec3{p[0] + c[0] - s[0], p[1] + c[1] - s[1], p[2] + c[2] - s[2]};
            });
            // Shift after: the destination samples at R·(p - c) - s + c, so q lands at Rt·(q - c + s) + c.
            rot_matrix t{};
            inverserot_2(r, t);
            expect_lands(n, e, s, true, {3, 6, 5}, [&](const vec3& q) {
                const vec3 p = times(t, {q[0] - c[0] + s[0], q[1] - c[1] + s[1], q[2] - c[2] + s[2]});
                return vec3{p[0] + c[0], p[1] + c[1], p[2] + c[2]};
            });
        }
    }
}

TEST(VolumeRotate, ComposedRotationsAgreeWithTheMatrixProduct) {
    const I3 n{12, 12, 12};
    // The widths differ along the three axes, so the blob has no rotational symmetry that could
    // hide a wrong angle.
    auto blob = [](double x, double y, double z) {
        return std::exp(-((x - 8) * (x - 8) + (y - 6) * (y - 6) / 2 + (z - 7.5) * (z - 7.5) / 3) / 12);
    };
    const Vec src = filled(n, blob);
    const vec3 e1{30, 40, -20}, e2{-70, 25, 110}, zero{0, 0, 0};
    rot_matrix r1{}, r2{}, r21{};
    vec3 dir{};
    rotmatrix(e1[0], e1[1], e1[2], r1, dir);
    rotmatrix(e2[0], e2[1], e2[2], r2, dir);
    // The rotation applied first stands on the right: e1 and then e2 is R2 R1. The angles taken
    // back from this product let one call do the work of two.
    mulrotmat(r2, r1, r21);
    vec3 e21{};
    rotoeuler(r21, e21[0], e21[1], e21[2]);
    Vec a(src.size()), b(src.size()), once(src.size());
    vec3 c{0, 0, 0};
    I ierr = 0;
    inc3d_rotate(src, n[0], n[1], n[2], a, e1, zero, c, false, ierr);
    inc3d_rotate(a, n[0], n[1], n[2], b, e2, zero, c, false, ierr);
    inc3d_rotate(src, n[0], n[1], n[2], once, e21, zero, c, false, ierr);
    // Rotations about the centre keep distances, so within 3.5 voxels of it every sample of both
    // roads comes from inside the volume; both agree with the blob rotated by R21 to the accuracy
    // of linear interpolation.
    const vec3 cc = centre(n);
    rot_matrix t{};
    inverserot_2(r21, t);
    double worst = 0;
    each(n, [&](I ix, I iy, I iz) {
        const vec3 d{ix - cc[0], iy - cc[1], iz - cc[2]};
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > 3.5 * 3.5) return;
        // A rotated volume holds at position p what the source held at Rt (p - c) + c, so the
        // expected value needs the inverse matrix, while the path of the blob's centre further
        // down uses R21 itself.
        const vec3 q = times(t, d);
        const double want = blob(q[0] + cc[0], q[1] + cc[1], q[2] + cc[2]);
        worst = std::max({worst, std::abs(b[at(n, ix, iy, iz)] - want), std::abs(once[at(n, ix, iy, iz)] - want)});
    });
    EXPECT_LT(worst, 0.08);  // a wrong convention is off by 0.3 or more
    // The smooth blob's centre goes where R21 sends it.
    const vec3 p = times(r21, {8 - cc[0], 6 - cc[1], 7.5 - cc[2]});
    double best = -1;
    I3 top{};
    each(n, [&](I ix, I iy, I iz) {
        // The comma makes both assignments depend on the condition, so top stays the position of
        // best. Among equal values the first in storage order wins.
        if (once[at(n, ix, iy, iz)] > best) best = once[at(n, ix, iy, iz)], top = {ix, iy, iz};
    });
    // The maximum is known only to the voxel grid, so up to half a voxel of difference is normal
    // before interpolation adds its own.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(double(top[k]), p[k] + cc[k], 0.75);
}

TEST(VolumeZoom, ZoomAndResamplingKeepALinearRamp) {
    for (const I3 n : {I3{8, 9, 7}, I3{6, 6, 1}}) {
        const Vec src = filled(n, ramp);
        const vec3 c = centre(n);
        for (const vec3 z : {vec3{1, 1, 1}, vec3{2, 2, 2}, vec3{1.5, 3, 1}}) {
            Vec dst(src.size(), -1.0);
            I ierr = -1;
            inc3d_zoom_3d(src, n[0], n[1], n[2], dst, z[0], z[1], z[2], ierr);
            EXPECT_EQ(ierr, 0);
            each(n, [&](I ix, I iy, I iz) {
                // The zoom samples the source at c + (p - c)/z. For size 8 and zoom 2, voxel 1
                // reads position 3 and voxel 8 reads 6.5. With factors of 1 or more the source
                // position stays inside, so no voxel needs the outside case.
                ASSERT_NEAR(dst[at(n, ix, iy, iz)],
                            ramp(c[0] + (ix - c[0]) / z[0], c[1] + (iy - c[1]) / z[1], c[2] + (iz - c[2]) / z[2]), 1e-12);
            });
        }
    }
    struct Case {
        I3 n, m;
    };
    for (const Case& k : {Case{{4, 6, 5}, {8, 9, 10}}, Case{{32, 3, 1}, {64, 3, 1}}}) {
        const Vec src = filled(k.n, ramp);
        Vec dst(static_cast<std::size_t>(count(k.m)), -1.0);
        I ierr = -1;
        inc3d_blowup(src, k.n[0], k.n[1], k.n[2], dst, k.m[0], k.m[1], k.m[2], ierr);
        EXPECT_EQ(ierr, 0);
        each(k.m, [&](I ix, I iy, I iz) {
            const I j[3] = {ix, iy, iz};
            double q[3];
            bool inside = true;
            for (std::size_t a = 0; a < 3; ++a) {
                // Centre maps onto centre and the step is n/m. From 4 to 8 voxels, voxel 1 reads
                // (1 - 5) * 4/8 + 3 = 1 and voxel 8 reads 4.5, beyond the last source voxel.
                q[a] = double(j[a] - (k.m[a] / 2 + 1)) * double(k.n[a]) / double(k.m[a]) + double(k.n[a] / 2 + 1);
                inside = inside && q[a] >= 1 && q[a] <= double(k.n[a]);
            }
            // Only destinations with a source inside the volume are compared; the test demands
            // nothing of the others.
            if (inside) {
                ASSERT_NEAR(dst[at(k.m, ix, iy, iz)], ramp(q[0], q[1], q[2]), 1e-12);
            }
        });
    }
}

}  // namespace
}  // namespace kx
