// Volume rearrangements against direct indexing, on even and odd sizes.
#include "inc3d/3d_threedlib.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"

namespace kx {
namespace {

using I = std::int64_t;
using I3 = std::array<I, 3>;
using Vec = std::vector<double>;

std::size_t at(const I3& n, I ix, I iy, I iz) { return static_cast<std::size_t>(iy - 1 + n[1] * ((ix - 1) + n[0] * (iz - 1))); }

Vec coded(const I3& n) {
    Vec v(static_cast<std::size_t>(n[0] * n[1] * n[2]));
    for (I iz = 1; iz <= n[2]; ++iz)
        for (I ix = 1; ix <= n[0]; ++ix)
            for (I iy = 1; iy <= n[1]; ++iy) v[at(n, ix, iy, iz)] = 10000.0 * ix + 100.0 * iy + iz;
    return v;
}

template <class F>
std::string printed(F&& f) {
    flush_all_units();
    testing::internal::CaptureStdout();
    f();
    flush_all_units();
    return testing::internal::GetCapturedStdout();
}

I rev(I i, I n) { return n + 1 - i; }
I mir(I i, I n) { return n % 2 ? n + 1 - i : (i == 1 ? 1 : n + 2 - i); }
I same(I i, I) { return i; }

using Rearrange = void (*)(std::span<const double>, std::span<double>, const I&, const I&, const I&);
struct AxisCase {
    const char* name;
    Rearrange f;
    I (*mx)(I, I);
    I (*my)(I, I);
    I (*mz)(I, I);
};

TEST(VolumeRearrange, AxisMapsMatchDirectIndexingInAndOutOfPlace) {
    const AxisCase cases[] = {
        {"restack_x", inc3d_restack_x, rev, same, same}, {"restack_y", inc3d_restack_y, same, rev, same},
        {"restack_z", inc3d_restack_z, same, same, rev}, {"restack_all", inc3d_restack_all, rev, rev, rev},
        {"mirror_x", inc3d_mirror_x, mir, same, same},   {"mirror_y", inc3d_mirror_y, same, mir, same},
        {"mirror_z", inc3d_mirror_z, same, same, mir},   {"mirror_all", inc3d_mirror_all, mir, mir, mir},
    };
    for (const I3 n : {I3{4, 5, 6}, I3{5, 4, 3}, I3{1, 1, 1}, I3{2, 7, 1}}) {
        const Vec src = coded(n);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(n[0]) + "x" + std::to_string(n[1]) + "x" +
                         std::to_string(n[2]));
            Vec dst(src.size(), -1.0);
            c.f(src, dst, n[0], n[1], n[2]);
            Vec inplace = src;
            c.f(inplace, inplace, n[0], n[1], n[2]);
            Vec twice(src.size());
            c.f(dst, twice, n[0], n[1], n[2]);
            EXPECT_EQ(twice, src);  // every map is an involution
            EXPECT_EQ(inplace, dst);
            for (I iz = 1; iz <= n[2]; ++iz)
                for (I ix = 1; ix <= n[0]; ++ix)
                    for (I iy = 1; iy <= n[1]; ++iy)
                        ASSERT_EQ(dst[at(n, ix, iy, iz)],
                                  src[at(n, c.mx(ix, n[0]), c.my(iy, n[1]), c.mz(iz, n[2]))]);
        }
    }
}

TEST(VolumeRearrange, MirrorAndRestackOnShortAxes) {
    const Vec four{1, 2, 3, 4}, five{1, 2, 3, 4, 5};
    Vec out(5);
    inc3d_restack_y(four, out, 1, 4, 1);
    EXPECT_EQ(Vec(out.begin(), out.begin() + 4), (Vec{4, 3, 2, 1}));
    inc3d_mirror_y(four, out, 1, 4, 1);
    EXPECT_EQ(Vec(out.begin(), out.begin() + 4), (Vec{1, 4, 3, 2}));
    inc3d_mirror_x(five, out, 5, 1, 1);
    EXPECT_EQ(out, (Vec{5, 4, 3, 2, 1}));
}

TEST(VolumeRearrange, TransposesMatchDirectIndexing) {
    const I3 n{3, 4, 5};
    const Vec src = coded(n);
    Vec yzx(src.size()), zxy(src.size()), zyx(src.size());
    inc3d_transpose_xyz_to_yzx(src, n[0], n[1], n[2], yzx);
    inc3d_transpose_xyz_to_zxy(src, n[0], n[1], n[2], zxy);
    inc3d_transpose_xyz_to_zyx(src, zyx, n[0], n[1], n[2]);
    for (I iz = 1; iz <= n[2]; ++iz)
        for (I ix = 1; ix <= n[0]; ++ix)
            for (I iy = 1; iy <= n[1]; ++iy) {
                const double v = src[at(n, ix, iy, iz)];
                ASSERT_EQ(yzx[at({n[1], n[2], n[0]}, iy, iz, ix)], v);
                ASSERT_EQ(zxy[at({n[2], n[0], n[1]}, iz, ix, iy)], v);
                ASSERT_EQ(zyx[at({n[2], n[1], n[0]}, iz, iy, ix)], v);
            }
}

TEST(VolumeRearrange, SectionsFollowTheirLayoutAndPutIsTheInverse) {
    const I3 n{3, 4, 5};
    const Vec src = coded(n);
    struct Case {
        char axis;
        I index, lines, pixels;
        std::function<std::size_t(I, I)> voxel;  // (line, pixel) -> element
    };
    const Case cases[] = {
        {'Z', 2, n[0], n[1], [&](I l, I p) { return at(n, l, p, 2); }},
        {'X', 3, n[1], n[2], [&](I l, I p) { return at(n, 3, l, p); }},
        {'Y', 1, n[2], n[0], [&](I l, I p) { return at(n, p, 1, l); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axis);
        Vec sec(static_cast<std::size_t>(c.lines * c.pixels), -1.0);
        inc3d_get_x_y_or_z_section(src, n[0], n[1], n[2], c.axis, c.index, sec);
        for (I l = 1; l <= c.lines; ++l)
            for (I p = 1; p <= c.pixels; ++p) ASSERT_EQ(sec[static_cast<std::size_t>(p - 1 + c.pixels * (l - 1))], src[c.voxel(l, p)]);
        Vec vol(src.size(), 0.0);
        inc3d_put_x_y_or_z_section(vol, n[0], n[1], n[2], c.axis, c.index, sec);
        for (I l = 1; l <= c.lines; ++l)
            for (I p = 1; p <= c.pixels; ++p) ASSERT_EQ(vol[c.voxel(l, p)], src[c.voxel(l, p)]);
    }
    // A "Z" section of a single image is the whole image; other letters and indices do nothing.
    Vec sec(12, -1.0);
    inc3d_get_x_y_or_z_section(src, 3, 4, 1, 'Z', 1, sec);
    EXPECT_EQ(sec, Vec(src.begin(), src.begin() + 12));
    Vec untouched(12, -1.0);
    inc3d_get_x_y_or_z_section(src, 3, 4, 1, 'Q', 1, untouched);
    inc3d_get_x_y_or_z_section(src, 3, 4, 1, 'Z', 2, untouched);
    inc3d_get_x_y_or_z_section(src, n[0], n[1], n[2], 'Z', 1, std::span<double>(untouched).first(11));
    EXPECT_EQ(untouched, Vec(12, -1.0));
}

TEST(VolumeRearrange, CoarseAveragesWholeBlocks) {
    const I3 n{5, 5, 1};
    const Vec src = coded(n);
    Vec dst(4, -1.0);
    I mx = 0, my = 0, mz = 0, ierr = -1;
    inc3d_coarse(2, src, n[0], n[1], n[2], dst, mx, my, mz, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ((I3{mx, my, mz}), (I3{2, 2, 1}));
    for (I jx = 1; jx <= 2; ++jx)
        for (I jy = 1; jy <= 2; ++jy) {
            double sum = 0;
            for (I ix = 2 * jx - 1; ix <= 2 * jx; ++ix)
                for (I iy = 2 * jy - 1; iy <= 2 * jy; ++iy) sum += src[at(n, ix, iy, 1)];
            EXPECT_DOUBLE_EQ(dst[at({2, 2, 1}, jx, jy, 1)], sum / 4);
        }
    // A 3D volume divides by the factor cubed.
    const Vec ones(27, 1.0);
    Vec one(1);
    inc3d_coarse(3, ones, 3, 3, 3, one, mx, my, mz, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_DOUBLE_EQ(one[0], 1.0);
}

TEST(VolumeRearrange, ReplicateFillsBlocks) {
    for (const I3 n : {I3{3, 3, 1}, I3{2, 3, 2}}) {
        const Vec src = coded(n);
        const I3 m{n[0] * 2, n[1] * 2, n[2] > 1 ? n[2] * 2 : 1};
        Vec dst(static_cast<std::size_t>(m[0] * m[1] * m[2]), -1.0);
        I mx = 0, my = 0, mz = 0, ierr = -1;
        inc3d_replicate(2, src, n[0], n[1], n[2], dst, mx, my, mz, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ((I3{mx, my, mz}), m);
        for (I kz = 1; kz <= m[2]; ++kz)
            for (I kx = 1; kx <= m[0]; ++kx)
                for (I ky = 1; ky <= m[1]; ++ky)
                    ASSERT_EQ(dst[at(m, kx, ky, kz)],
                              src[at(n, (kx + 1) / 2, (ky + 1) / 2, n[2] > 1 ? (kz + 1) / 2 : 1)]);
    }
}

TEST(VolumeRearrange, BlockFactorsAreChecked) {
    const Vec src(25, 1.0);
    Vec dst(100, -1.0);
    I mx = 7, my = 7, mz = 7, ierr = 0;
    const std::string coarse = printed([&] { inc3d_coarse(0, src, 5, 5, 1, dst, mx, my, mz, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(coarse, "\n **ERROR: Coarse parameter is less/equal zero (INC3D_COARSE)\n");
    ierr = 0;
    const std::string repl = printed([&] { inc3d_replicate(0, src, 5, 5, 1, dst, mx, my, mz, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(repl, "\n **ERROR: Replication parameter is less/equal zero (INC3D_REPLICATE)\n");
    EXPECT_EQ(dst, Vec(100, -1.0));
    EXPECT_EQ((I3{mx, my, mz}), (I3{7, 7, 7}));
    // An output that does not fit the destination is refused, not written past its end.
    ierr = 0;
    printed([&] { inc3d_replicate(3, src, 5, 5, 1, dst, mx, my, mz, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(dst, Vec(100, -1.0));
}

TEST(VolumeRearrange, FlipIsTheArithmeticKeyword) {
    const Vec src{1, 2, 3, 4};
    Vec dst(4);
    inc3d_flip(src, dst, 1, 4, 1);
    EXPECT_EQ(dst, (Vec{1, 4, 3, 2}));
}

}  // namespace
}  // namespace kx
