// Geometry of volume files against the in-core routines applied to the same volumes.
#include "excore/3d_excorelib_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "excore_pairs.h"
#include "inc2d/interpol_trilinear.h"
#include "inc3d/3d_geometry.h"
#include "inc3d/inc3d_io_lib.h"

namespace {

using namespace kx::testing_excore;
using kx::Idat;
using Vec = std::vector<double>;
using IVec = std::vector<std::int64_t>;

class VolumeGeometry : public PairDir {
protected:
    // Volume loc of a file (empty when it cannot be read); sizes into n when given.
    static Vec grab(const std::string& file, std::int64_t loc, IVec* n = nullptr, Idat* head = nullptr) {
        Idat idat;
        std::string type(4, ' '), name(80, ' '), hist(228, ' ');
        std::int64_t num = 0, nx = 0, ny = 0, nz = 0, kind = 0, x = 0, y = 0, z = 0, i4 = 0, i5 = 0, n2d = 0;
        std::string t(4, ' ');
        kx::get_korvex_file_basics(file, kind, x, y, z, i4, i5, t, n2d);
        Vec dens(static_cast<std::size_t>(std::max<std::int64_t>(x * y * std::max<std::int64_t>(z, 1), 1)));
        kx::testing_common::printed([&] {
            kx::inc3d_open_grab3d_close(num, file, "OLD", type, idat, loc, nx, ny, nz, dens, name, hist);
        });
        if (num == 0) return {};
        if (n) *n = {nx, ny, nz};
        if (head) *head = idat;
        return dens;
    }
    // The settings' buffer limit in bytes (the first matching line wins).
    void limit_buffer(std::int64_t bytes) {
        const fs::path dim = fs::path(std::getenv("KORVEX_ROOT")) / "korvex.dim";
        std::stringstream all;
        all << std::ifstream(dim).rdbuf();
        std::ofstream(dim) << "ALL::ALL:MAX_BUFFER = " << bytes << "\n" << all.str();
    }
    // Equal to the rounding of the file's 4-byte reals.
    static void expect_near(const Vec& got, const Vec& want, const std::string& what) {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 1e-6 * std::abs(want[i]) + 1e-9) << what << " element " << i;
    }
    static bool gone(const std::string& base) { return !fs::exists(base + ".hed") && !fs::exists(base + ".img"); }
};

// ---- Rotation -----------------------------------------------------------------------------------

TEST_F(VolumeGeometry, RotationEqualsTheInCoreRotation) {
    constexpr std::int64_t nx = 6, ny = 5, nz = 7;
    write_volumes("v", nx, ny, nz, 3);
    struct Case {
        kx::vec3 euler, centre;
        bool inverse;
        std::int64_t buffer_bytes;  // 0: no limit
    };
    for (const Case& c : std::vector<Case>{
             {{0, 0, 0}, {0, 0, 0}, false, 0},
             {{30, 20, 10}, {3.5, 3, 4}, false, 0},
             {{30, 20, 10}, {3.5, 3, 4}, true, 0},
             {{90, 0, 0}, {4, 3, 4}, false, 0},
             // Four planes of 36 values per cache: the volume never fits, the blocks have edge 2.
             {{-40, 65, 125}, {3, 3.5, 4}, false, 2 * 4 * 36 * 8},
         }) {
        SCOPED_TRACE(std::to_string(c.euler[0]) + " " + std::to_string(c.euler[1]) + " inverse " +
                     std::to_string(c.inverse) + " buffer " + std::to_string(c.buffer_bytes));
        if (c.buffer_bytes > 0) limit_buffer(c.buffer_bytes);
        fs::remove("o.hed"), fs::remove("o.img");
        std::int64_t first = 2, last = 3, first_out = 1, last_out = 0, ierr = 5;
        kx::vec3 centre = c.centre;
        captured([&] { kx::ec_rotate3d("v", first, last, "o", first_out, last_out, c.euler, centre, c.inverse, false, ierr); });
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(last_out, 2);
        if (c.centre == kx::vec3{0, 0, 0}) {
            EXPECT_EQ(centre, (kx::vec3{4, 3.5, 4.5}));
        }
        kx::rot_matrix m{};
        kx::vec3 dir{};
        kx::rotmatrix(c.euler[0], c.euler[1], c.euler[2], m, dir);
        for (std::int64_t v = 2; v <= 3; ++v) {
            IVec n;
            const Vec got = grab("o", v - 1, &n);
            EXPECT_EQ(n, (IVec{nx, ny, nz}));
            Vec want(got.size(), -1.0);
            std::int64_t e = 1;
            kx::vec3 cc = centre;
            const Vec src = kx::testing_common::test_volume(v, nx, ny, nz);
            if (c.inverse) {
                // The inverse rotation samples at R^T (p - c) + c: the in-core feature mapping.
                kx::inc3d_rotate(src, nx, ny, nz, want, c.euler, {0, 0, 0}, cc, false, e);
            } else {
                kx::inc3d_rotate(src, nx, ny, nz, want, c.euler, {0, 0, 0}, cc, true, e);
            }
            expect_near(got, want, "volume " + std::to_string(v));
            if (c.euler == kx::vec3{0, 0, 0}) {
                EXPECT_EQ(got, src);
            }
        }
    }
}

TEST_F(VolumeGeometry, QuarterAndHalfTurnsAreExact) {
    // About (3, 3, 3) of a 5^3 volume every sample point is a voxel.
    constexpr std::int64_t n = 5;
    write_volumes("v", n, n, n, 1);
    const Vec src = kx::testing_common::test_volume(1, n, n, n);
    auto at = [&](std::int64_t x, std::int64_t y, std::int64_t z) {
        return src[static_cast<std::size_t>((z - 1) * n * n + (x - 1) * n + y - 1)];
    };
    struct Case {
        kx::vec3 euler;
        std::function<double(std::int64_t, std::int64_t, std::int64_t)> want;
    };
    for (const Case& c : std::vector<Case>{
             // M = Rz(90): (x, y) - c goes to (-(y - c), x - c).
             {{90, 0, 0}, [&](auto x, auto y, auto z) { return at(6 - y, x, z); }},
             {{0, 180, 0}, [&](auto x, auto y, auto z) { return at(6 - x, y, 6 - z); }},
             {{0, 90, 0}, [&](auto x, auto y, auto z) { return at(z, y, 6 - x); }},
         }) {
        fs::remove("o.hed"), fs::remove("o.img");
        std::int64_t first = 1, last = 1, first_out = 1, last_out = 0, ierr = 5;
        kx::vec3 centre{3, 3, 3};
        captured([&] { kx::ec_rotate3d("v", first, last, "o", first_out, last_out, c.euler, centre, false, false, ierr); });
        ASSERT_EQ(ierr, 0);
        const Vec got = grab("o", 1);
        ASSERT_EQ(got.size(), src.size());
        for (std::int64_t z = 1; z <= n; ++z)
            for (std::int64_t x = 1; x <= n; ++x)
                for (std::int64_t y = 1; y <= n; ++y)
                    ASSERT_EQ(got[static_cast<std::size_t>((z - 1) * n * n + (x - 1) * n + y - 1)], c.want(x, y, z))
                        << c.euler[0] << " " << c.euler[1] << " at " << x << "," << y << "," << z;
    }
}

TEST_F(VolumeGeometry, RotationRefusals) {
    write_volumes("v", 4, 4, 4, 1);
    write_volumes("c", 4, 4, 4, 1, "COMP");
    make_pair("flat", "REAL", 4, 4, 1, [](std::int64_t, std::int64_t i) { return double(i); });
    struct Case {
        std::string in;
        std::int64_t buffer_bytes;
        std::vector<std::string> lines;
    };
    for (const Case& c : std::vector<Case>{
             {"none", 0, {"**ERROR: Cannot open 3D volume input file", "File = none"}},
             {"flat", 0, {"**ERROR: File contains no 3D volume", "X,Y,Z = 4 4 1", "File  = flat"}},
             {"c", 0, {"**ERROR: Complex data in input file are not supported"}},
             {"v", 8 * 31, {"**ERROR: Cannot allocate big 3D buffer", "Minimum needed : 32", "Available      : 31"}},
             {"v", 8 * 33, {"**ERROR: Too small buffer available. At least", "three sections needed in core.",
                            "Max. sections in buffer possible = 1"}},
         }) {
        SCOPED_TRACE(c.in + " " + std::to_string(c.buffer_bytes));
        if (c.buffer_bytes > 0) limit_buffer(c.buffer_bytes);
        std::int64_t first = 1, last = 1, first_out = 1, last_out = 0, ierr = 0;
        kx::vec3 centre{0, 0, 0};
        const std::string out = captured(
            [&] { kx::ec_rotate3d(c.in, first, last, "o", first_out, last_out, {10, 20, 30}, centre, false, false, ierr); });
        EXPECT_EQ(ierr, 1);
        for (const std::string& l : c.lines) EXPECT_NE(out.find(l), std::string::npos) << l << "\n" << out;
        EXPECT_TRUE(gone("o"));
    }
}

TEST_F(VolumeGeometry, FirstLocationAboveTheLastRotatesNothing) {
    write_volumes("v", 4, 4, 4, 3);
    std::int64_t first = 3, last = 2, first_out = 1, last_out = 0, ierr = 5;
    kx::vec3 centre{0, 0, 0};
    captured([&] { kx::ec_rotate3d("v", first, last, "o", first_out, last_out, {10, 0, 0}, centre, false, false, ierr); });
    EXPECT_EQ(ierr, 0);
}

// ---- Shift --------------------------------------------------------------------------------------

TEST_F(VolumeGeometry, ShiftEqualsTheInCoreShift) {
    constexpr std::int64_t nx = 5, ny = 6, nz = 4;
    write_volumes("v", nx, ny, nz, 2);
    const Vec src = kx::testing_common::test_volume(1, nx, ny, nz);
    for (const kx::vec3& s : std::vector<kx::vec3>{{0, 0, 0}, {1, -2, 1}, {0.5, 0, 0}, {0.25, -1.5, 0.75}, {0, 0, -4}}) {
        SCOPED_TRACE(std::to_string(s[0]) + " " + std::to_string(s[1]) + " " + std::to_string(s[2]));
        fs::remove("o.hed"), fs::remove("o.img");
        std::int64_t ierr = 5;
        captured([&] { kx::ec_translate3d("v", "o", s[0], s[1], s[2], false, ierr); });
        ASSERT_EQ(ierr, 0);
        IVec n;
        const Vec got = grab("o", 1, &n);
        EXPECT_EQ(n, (IVec{nx, ny, nz}));
        EXPECT_EQ(locations("o"), nz);  // the second volume is not written
        // out(p) = in(p - s), 0 for every neighbour outside.
        for (std::int64_t z = 1; z <= nz; ++z)
            for (std::int64_t x = 1; x <= nx; ++x)
                for (std::int64_t y = 1; y <= ny; ++y) {
                    double want = 0;
                    kx::inc3d_intp_backtrilin(src, nx, ny, nz, x - s[0], y - s[1], z - s[2], want);
                    if (s[0] == std::trunc(s[0]) && s[1] == std::trunc(s[1]) && s[2] == std::trunc(s[2])) {
                        // Whole voxels: the content moves exactly, the strip entering is 0.
                        const std::int64_t qx = x - std::int64_t(s[0]), qy = y - std::int64_t(s[1]), qz = z - std::int64_t(s[2]);
                        const bool in = qx >= 1 && qx <= nx && qy >= 1 && qy <= ny && qz >= 1 && qz <= nz;
                        ASSERT_EQ(want, in ? kx::testing_common::voxel_value(1, qx, qy, qz) : 0.0);
                    }
                    ASSERT_NEAR(got[static_cast<std::size_t>((z - 1) * nx * ny + (x - 1) * ny + y - 1)], want, 1e-9)
                        << x << "," << y << "," << z;
                }
        if (s == kx::vec3{0, 0, 0}) {
            EXPECT_EQ(got, src);
        }
    }
}

TEST_F(VolumeGeometry, ShiftRefusals) {
    write_volumes("v", 4, 4, 4, 1);
    write_volumes("c", 4, 4, 4, 1, "COMP");
    struct Case {
        std::string in;
        std::int64_t buffer_bytes;
        std::vector<std::string> lines;
    };
    for (const Case& c : std::vector<Case>{
             {"none", 0, {}},
             {"c", 0, {"**ERROR: Complex data are not supported (EC_TRANSLATE3D)"}},
             {"v", 8 * 15, {"**ERROR: Cannot allocate big 3D buffer", "Minimum needed : 16", "Available      : 15"}},
         }) {
        SCOPED_TRACE(c.in);
        if (c.buffer_bytes > 0) limit_buffer(c.buffer_bytes);
        std::int64_t ierr = 0;
        const std::string out = captured([&] { kx::ec_translate3d(c.in, "o", 1, 0, 0, false, ierr); });
        EXPECT_EQ(ierr, 1);
        for (const std::string& l : c.lines) EXPECT_NE(out.find(l), std::string::npos) << l << "\n" << out;
        EXPECT_TRUE(gone("o"));
    }
}

TEST_F(VolumeGeometry, ShiftWithAFewResidentPlanesWarnsAndAgrees) {
    write_volumes("v", 4, 4, 6, 1);
    limit_buffer(8 * 3 * 16);
    std::int64_t ierr = 5;
    const std::string out = captured([&] { kx::ec_translate3d("v", "o", 0.5, 0, -1.25, false, ierr); });
    ASSERT_EQ(ierr, 0);
    EXPECT_TRUE(has_line(out, "**WARNING: Cannot load 3D volume in core")) << out;
    const Vec src = kx::testing_common::test_volume(1, 4, 4, 6), got = grab("o", 1);
    ASSERT_EQ(got.size(), src.size());
    for (std::int64_t z = 1; z <= 6; ++z)
        for (std::int64_t x = 1; x <= 4; ++x)
            for (std::int64_t y = 1; y <= 4; ++y) {
                double want = 0;
                kx::inc3d_intp_backtrilin(src, 4, 4, 6, x - 0.5, y, z + 1.25, want);
                ASSERT_NEAR(got[static_cast<std::size_t>((z - 1) * 16 + (x - 1) * 4 + y - 1)], want, 1e-9);
            }
}

}  // namespace
