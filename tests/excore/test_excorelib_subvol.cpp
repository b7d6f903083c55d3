// Sub-volumes of volume files against the box taken directly from the volume.
#include "excore/excorelib_subvol.h"

#include <gtest/gtest.h>

#include "excore_pairs.h"

namespace {

using namespace kx::testing_excore;
using kx::Idat;

// Cuts boxes out of generated volumes with kx::ec_subfile3d and compares each output voxel with
// the value its source position should have. make_volume() writes voxels whose value encodes
// section, line, pixel and component, and at() computes the same number from 1-based coordinates,
// so the output needs no second reading of the input. The box structure carries the request into
// the call and the corrected start and full output size back out.
class SubVolume : public PairDir {
protected:
    // A volume file of `vols` volumes of n x n x n (COMP: pairs), values from the 3D position.
    static void make_volume(const std::string& base, std::int64_t n, std::int64_t vols, const std::string& type = "REAL") {
        // f is the count of numbers in a pixel. Index 11 of a complex section is pixel 5, second
        // component, and gives loc * 100 + 10 + 0.5. Header slot 61 gets the sections of one
        // volume, which makes the stack a volume file.
        const std::int64_t f = type == "COMP" ? 2 : 1;
        make_pair(base, type, n, n, n * vols,
                  [=](std::int64_t loc, std::int64_t i) { return double(loc * 100 + (i / f) * f + (i % f) * 0.5); },
                  [=](Idat& h, std::int64_t) { h.idat(61) = n; });
    }
    static double at(std::int64_t loc, std::int64_t x, std::int64_t y, std::int64_t n, std::int64_t c, std::int64_t f) {
        return double(loc * 100 + ((x - 1) * n + y - 1) * f + c * 0.5);
    }
};

TEST_F(SubVolume, BoxesWithBordersAgainstTheVolume) {
    constexpr std::int64_t n = 6;
    make_volume("v", n, 2);
    struct Case {
        std::string mode;
        std::int64_t x0, y0, z0, sx, sy, sz, p;
        std::int64_t wx0, wy0, wz0, wx, wy, wz;  // corrected start and the box size
    };
    // With n = 6 the centred start is 3 - s/2 + 1 in integer division: size 5 gives 2, size 3
    // gives 3, size 4 gives 2 and size 1 gives 4. In the last case sections 5 to 10 cross from the
    // first volume, which ends at 6, into the second.
    for (const Case& c : std::vector<Case>{
             {"START", 1, 1, 1, 6, 6, 6, 0, 1, 1, 1, 6, 6, 6},     // a copy
             {"START", 2, 3, 2, 3, 2, 4, 2, 2, 3, 2, 3, 2, 4},     // border 2 around 3 x 2 x 4
             {"CENTER", 0, 0, 0, 5, 5, 5, 0, 2, 2, 2, 5, 5, 5},    // an odd size: s lines from n/2 - s/2 + 1
             {"CENTER", 0, 0, 0, 3, 4, 1, 1, 3, 2, 4, 3, 4, 1},    // odd and even sizes, with a border
             {"START", 9, 1, 1, 0, 0, 3, 1, 1, 1, 1, 6, 6, 3},     // start beyond the axis, size 0
             {"START", 1, 1, 5, 2, 2, 6, 0, 1, 1, 5, 2, 2, 6},     // from the first volume into the next
         }) {
        SCOPED_TRACE(c.mode + " " + std::to_string(c.x0) + " " + std::to_string(c.z0));
        fs::remove("o.hed"), fs::remove("o.img");
        kx::EcSubVolume b;
        b.mode = c.mode, b.x0 = c.x0, b.y0 = c.y0, b.z0 = c.z0, b.sx = c.sx, b.sy = c.sy, b.sz = c.sz;
        // The fill value -1 cannot be mistaken for a voxel, since the volume's values start at
        // 100.
        b.px = b.py = b.pz = c.p, b.fill = -1;
        std::int64_t first = 1, last = 12, ierr = 1;
        captured([&] { kx::ec_subfile3d(b, "v", first, last, "o", "TEST", false, ierr); });
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ((std::vector<std::int64_t>{b.x0, b.y0, b.z0}), (std::vector<std::int64_t>{c.wx0, c.wy0, c.wz0}));
        const std::int64_t ox = c.wx + 2 * c.p, oy = c.wy + 2 * c.p, oz = c.wz + 2 * c.p;
        // The sizes come back with the border on both sides: 3 lines with border 2 become 7.
        EXPECT_EQ((std::vector<std::int64_t>{b.sx, b.sy, b.sz}), (std::vector<std::int64_t>{ox, oy, oz}));
        std::int64_t gx = 0, gy = 0;
        ASSERT_EQ(locations("o", &gx, &gy), oz);
        EXPECT_EQ(gx, ox);
        for (std::int64_t k = 1; k <= oz; ++k) {
            Idat h;
            const std::vector<double> got = read_loc("o", k, &h);
            EXPECT_EQ(h.idat(61), oz);
            for (std::int64_t j = 1; j <= ox; ++j)
                for (std::int64_t i = 1; i <= oy; ++i) {
                    // Maps an output position back to the source. With border 2 and start 2,
                    // output section 3 is the first of the box: 2 + 3 - 2 - 1 = 2. Positions that
                    // fall outside the box must hold the fill value.
                    const std::int64_t z = c.wz0 + k - c.p - 1, x = c.wx0 + j - c.p - 1, y = c.wy0 + i - c.p - 1;
                    const bool in = z >= c.wz0 && z < c.wz0 + c.wz && x >= c.wx0 && x < c.wx0 + c.wx &&
                                    y >= c.wy0 && y < c.wy0 + c.wy;
                    ASSERT_EQ(got[std::size_t((j - 1) * oy + i - 1)], in ? at(z, x, y, n, 0, 1) : -1.0)
                        << k << "," << j << "," << i;
                }
        }
    }
}

TEST_F(SubVolume, ComplexVolumesAndRefusals) {
    make_volume("c", 4, 1, "COMP");
    kx::EcSubVolume b;
    // The single letter S is taken as START. The border fields keep their defaults, and the first
    // number of the output is already box data.
    b.mode = "S", b.x0 = 2, b.y0 = 2, b.z0 = 2, b.sx = 2, b.sy = 2, b.sz = 2;
    std::int64_t first = 1, last = 4, ierr = 1;
    captured([&] { kx::ec_subfile3d(b, "c", first, last, "o", "TEST", false, ierr); });
    ASSERT_EQ(ierr, 0);
    std::string type;
    const std::vector<double> got = read_loc("o", 1, nullptr, &type);
    EXPECT_EQ(type, "COMP");
    EXPECT_EQ(got[0], at(2, 2, 2, 4, 0, 2));
    EXPECT_EQ(got[1], at(2, 2, 2, 4, 1, 2));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 4);

    // This stack has no sections-per-volume entry set in slot 61, so it is refused as a volume
    // although it has several locations.
    make_pair("flat", "REAL", 4, 4, 3, [](auto, auto) { return 0.0; });
    first = 1, last = 3;
    const std::string out = captured([&] { kx::ec_subfile3d(b, "flat", first, last, "x", "TEST", false, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_TRUE(has_line(out, "**ERROR: Input file contains no 3D volume")) << out;
    EXPECT_TRUE(has_line(out, "**ERROR: 3D subfile not finised successfully (EC_SUBFILE3D)")) << out;
    EXPECT_FALSE(fs::exists("x.hed"));
}

}  // namespace
