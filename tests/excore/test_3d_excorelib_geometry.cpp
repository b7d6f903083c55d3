// Geometry of volume files against the in-core routines applied to the same volumes.
#include "excore/3d_excorelib_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
    static std::string file_text(const std::string& path) {
        std::stringstream t;
        t << std::ifstream(path, std::ios::binary).rdbuf();
        return t.str();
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
        EXPECT_NE(file_text("o.hed").find("ROTATE3D"), std::string::npos);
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

TEST_F(VolumeGeometry, RotationUnderATightBufferEqualsTheRotationInMemory) {
    // Sections of 13 x 11 = 143 values. A buffer of k sections holds an input window and an
    // output slab: 3 give windows of two input sections and slabs of one output section, 12 a
    // window of two and slabs of ten, 25 one slab of all 17 through windows of eight.
    constexpr std::int64_t nx = 13, ny = 11, nz = 17, plane = nx * ny;
    write_volumes("v", nx, ny, nz, 2);
    // The output pair: its data bytes and every location's header but the creation time.
    auto result = [&] {
        std::vector<Idat> heads;
        for (std::int64_t loc = 1; loc <= 2 * nz; ++loc) {
            Idat h;
            read_loc("o", loc, &h);
            for (std::int64_t k = 5; k <= 10; ++k) h.idat(k) = 0;
            heads.push_back(h);
        }
        return std::pair{file_text("o.img"), heads};
    };
    struct Case {
        kx::vec3 euler, centre;
        bool inverse;
    };
    for (const Case& c : std::vector<Case>{
             {{30, 20, 10}, {0, 0, 0}, false},
             {{-40, 65, 125}, {4, 9.5, 3.25}, false},
             {{10, 100, 20}, {7, 6, 9}, true},
             {{0, 180, 0}, {7, 6, 9}, false},  // every sample a voxel
         }) {
        SCOPED_TRACE(std::to_string(c.euler[0]) + " " + std::to_string(c.euler[1]) + " " + std::to_string(c.euler[2]));
        auto rotate = [&](std::int64_t sections) {
            limit_buffer((sections * plane + 1) * 8);
            fs::remove("o.hed"), fs::remove("o.img");
            std::int64_t first = 1, last = 2, first_out = 1, last_out = 0, ierr = 5;
            kx::vec3 centre = c.centre;
            const std::string said = captured(
                [&] { kx::ec_rotate3d("v", first, last, "o", first_out, last_out, c.euler, centre, c.inverse, false, ierr); });
            EXPECT_EQ(ierr, 0) << said;
            return ierr == 0 ? result() : decltype(result()){};
        };
        const auto in_memory = rotate(2 * nz * nz * nz);
        ASSERT_EQ(in_memory.first.size(), static_cast<std::size_t>(2 * nz * plane * 4));
        for (const std::int64_t sections : {3, 5, 12, 25}) {
            const auto tight = rotate(sections);
            EXPECT_TRUE(tight.first == in_memory.first) << sections << " sections: the data differ";
            ASSERT_EQ(tight.second.size(), in_memory.second.size());
            for (std::size_t i = 0; i < tight.second.size(); ++i)
                EXPECT_EQ(tight.second[i], in_memory.second[i]) << sections << " sections: header " << i + 1;
        }
    }
}

TEST_F(VolumeGeometry, RotationOfSinglePrecisionInputEqualsTheRotationInDoublePrecision) {
    // The same values stored as REAL and as DBLE: the samples of the REAL volume, rounded to
    // single precision, are those of the DBLE volume to the bit, in memory and under tight buffers.
    constexpr std::int64_t nx = 13, ny = 11, nz = 17, plane = nx * ny;
    write_volumes("r", nx, ny, nz, 2);
    write_volumes("d", nx, ny, nz, 2, "DBLE");
    for (const bool inverse : {false, true})
        for (const std::int64_t sections : {std::int64_t{3}, std::int64_t{12}, 2 * nz * nz * nz}) {
            SCOPED_TRACE("inverse " + std::to_string(inverse) + ", buffer of " + std::to_string(sections) + " sections");
            limit_buffer((sections * plane + 1) * 8);
            auto rotate = [&](const std::string& in, const std::string& out) {
                std::int64_t first = 1, last = 2, first_out = 1, last_out = 0, ierr = 5;
                kx::vec3 centre{6.5, 4.25, 9};
                const std::string said = captured([&] {
                    kx::ec_rotate3d(in, first, last, out, first_out, last_out, {-40, 65, 125}, centre, inverse, false, ierr);
                });
                EXPECT_EQ(ierr, 0) << said;
            };
            for (const std::string f : {"or", "od"}) fs::remove(f + ".hed"), fs::remove(f + ".img");
            rotate("r", "or"), rotate("d", "od");
            for (std::int64_t v = 1; v <= 2; ++v) {
                const Vec single = grab("or", v), twice = grab("od", v);
                ASSERT_EQ(single.size(), static_cast<std::size_t>(nx * ny * nz));
                ASSERT_EQ(twice.size(), single.size());
                std::size_t inside = 0;
                for (std::size_t i = 0; i < single.size(); ++i) {
                    ASSERT_EQ(single[i], static_cast<double>(static_cast<float>(twice[i]))) << "volume " << v << " voxel " << i;
                    inside += twice[i] != 0.0 && twice[i] != std::round(twice[i]);
                }
                EXPECT_GT(inside, single.size() / 4) << "volume " << v << ": too few interpolated voxels";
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

TEST_F(VolumeGeometry, OutputsAreNewFilesFromTheirFirstVolume) {
    // The output pair is created anew: a first output location beyond 1 would leave a hole.
    write_volumes("v", 4, 4, 4, 2);
    write_volumes("o", 4, 4, 4, 3);
    std::int64_t first = 1, last = 2, first_out = 3, last_out = 0, ierr = 5;
    kx::vec3 centre{0, 0, 0};
    captured([&] { kx::ec_rotate3d("v", first, last, "o", first_out, last_out, {0, 0, 0}, centre, false, false, ierr); });
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ((IVec{first_out, last_out}), (IVec{1, 2}));
    EXPECT_EQ(locations("o"), 8);
    EXPECT_EQ(grab("o", 2), kx::testing_common::test_volume(2, 4, 4, 4));
    fs::remove("o.hed"), fs::remove("o.img");
    kx::EcResample3d op;
    op.mode = "ZOOM", op.p = {1, 1, 1, 0};
    first = 1, last = 2, first_out = 2, last_out = 0, ierr = 5;
    captured([&] { kx::ec_blowup3d("v", first, last, "o", first_out, last_out, op, false, ierr); });
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ((IVec{first_out, last_out}), (IVec{1, 2}));
    EXPECT_EQ(grab("o", 1), kx::testing_common::test_volume(1, 4, 4, 4));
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
        EXPECT_NE(file_text("o.hed").find("THREED-TRANSLATE"), std::string::npos);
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

TEST_F(VolumeGeometry, ShiftOfASingleImage) {
    // An image is shifted in x and y only; a whole-section shift in z leaves nothing.
    make_pair("flat", "REAL", 4, 5, 1, [](std::int64_t, std::int64_t i) { return double(i); });
    const Vec src = read_loc("flat", 1);
    for (const kx::vec3& s : std::vector<kx::vec3>{{1, 0.5, 0}, {0, 0, 1}}) {
        fs::remove("o.hed"), fs::remove("o.img");
        std::int64_t ierr = 5;
        captured([&] { kx::ec_translate3d("flat", "o", s[0], s[1], s[2], false, ierr); });
        ASSERT_EQ(ierr, 0);
        const Vec got = read_loc("o", 1);
        ASSERT_EQ(got.size(), src.size());
        for (std::int64_t x = 1; x <= 4; ++x)
            for (std::int64_t y = 1; y <= 5; ++y) {
                double want = 0;
                kx::inc3d_intp_backtrilin(src, 4, 5, 1, x - s[0], y - s[1], 1 - s[2], want);
                ASSERT_NEAR(got[static_cast<std::size_t>((x - 1) * 5 + y - 1)], want, 1e-9) << x << "," << y;
                if (s[2] != 0) {
                    ASSERT_EQ(want, 0.0);
                }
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

// ---- Zoom, shift and blow-up ---------------------------------------------------------------------

class Resample : public VolumeGeometry {
protected:
    // Runs ec_blowup3d on volumes first..last of `in` into "o" from first_out; ierr back.
    static std::int64_t run(const std::string& in, const std::string& mode, std::array<double, 4> p,
                            std::int64_t first = 1, std::int64_t last = 1, std::int64_t first_out = 1,
                            std::string* printed_out = nullptr) {
        kx::EcResample3d op;
        op.mode = mode, op.p = p;
        std::int64_t last_out = 0, ierr = 5;
        const std::string out =
            captured([&] { kx::ec_blowup3d(in, first, last, "o", first_out, last_out, op, false, ierr); });
        if (printed_out) *printed_out = out;
        return ierr;
    }
    static double at(const Vec& v, std::int64_t nx, std::int64_t ny, std::int64_t x, std::int64_t y, std::int64_t z) {
        return v[static_cast<std::size_t>((z - 1) * nx * ny + (x - 1) * ny + y - 1)];
    }
};

TEST_F(Resample, BlowupToTheOwnSizesReproducesEveryVolume) {
    write_volumes("v", 4, 5, 3, 3);
    ASSERT_EQ(run("v", "BLOWUP", {4, 5, 3, 0}, 2, 3, 1), 0);
    EXPECT_EQ(locations("o"), 6);
    for (std::int64_t v = 2; v <= 3; ++v) EXPECT_EQ(grab("o", v - 1), kx::testing_common::test_volume(v, 4, 5, 3));
    // Each volume's history carries the label once.
    EXPECT_EQ(count_of(file_text("o.hed"), "BLOWUP3D/BLOWUP"), 2u);
}

TEST_F(Resample, ZoomAndBlowupEqualTheInCoreRoutinesInside) {
    // Non-square sections of a linear ramp: the in-core result wherever its sample lies inside.
    constexpr std::int64_t nx = 6, ny = 5, nz = 6;
    write_volumes("v", nx, ny, nz, 1);
    const Vec src = kx::testing_common::test_volume(1, nx, ny, nz);
    struct Case {
        std::string mode;
        std::array<double, 4> p;
        std::int64_t mx, my, mz;
    };
    for (const Case& c : std::vector<Case>{{"ZOOM", {2, 1.5, 1.25, 0}, nx, ny, nz},
                                           {"ZOOM", {1, 1, 1, 0}, nx, ny, nz},
                                           {"BLOWUP", {12, 10, 12, 0}, 12, 10, 12},
                                           {"BLOWUP", {4, 3, 3, 0}, 4, 3, 3}}) {
        SCOPED_TRACE(c.mode + " " + std::to_string(c.p[0]));
        fs::remove("o.hed"), fs::remove("o.img");
        ASSERT_EQ(run("v", c.mode, c.p), 0);
        IVec n;
        const Vec got = grab("o", 1, &n);
        ASSERT_EQ(n, (IVec{c.mx, c.my, c.mz}));
        Vec want(got.size());
        std::int64_t e = 1;
        if (c.mode == "ZOOM") {
            kx::inc3d_zoom_3d(src, nx, ny, nz, want, c.p[0], c.p[1], c.p[2], e);
        } else {
            kx::inc3d_blowup(src, nx, ny, nz, want, c.mx, c.my, c.mz, e);
        }
        ASSERT_EQ(e, 0);
        const std::int64_t size[3] = {nx, ny, nz}, out[3] = {c.mx, c.my, c.mz};
        auto source = [&](std::size_t k, std::int64_t j) {
            const double cn = double(size[k] / 2 + 1), cm = double(out[k] / 2 + 1);
            return c.mode == "ZOOM" ? (j - cn) / c.p[k] + cn : (j - cm) * double(size[k]) / double(out[k]) + cn;
        };
        std::int64_t compared = 0;
        for (std::int64_t z = 1; z <= c.mz; ++z)
            for (std::int64_t x = 1; x <= c.mx; ++x)
                for (std::int64_t y = 1; y <= c.my; ++y) {
                    const double q[3] = {source(0, x), source(1, y), source(2, z)};
                    bool inside = true;
                    for (std::size_t k = 0; k < 3; ++k) inside = inside && q[k] >= 1 && q[k] <= double(size[k]);
                    const double g = at(got, c.mx, c.my, x, y, z);
                    if (inside) {
                        ++compared;
                        ASSERT_NEAR(g, at(want, c.mx, c.my, x, y, z), 1e-6 * std::abs(g)) << x << "," << y << "," << z;
                        // The ramp itself.
                        ASSERT_NEAR(g, 100 * q[2] + 10 * q[0] + q[1] + 1000, 1e-6 * std::abs(g));
                    } else if (c.mode == "ZOOM" && (q[2] < 1 || q[2] > nz)) {
                        ASSERT_EQ(g, 0.0);
                    }
                }
        EXPECT_GT(compared, c.mx * c.my);
        if (c.mode == "ZOOM" && c.p[0] == 1) {
            EXPECT_EQ(got, src);  // including the last section
        }
    }
}

TEST_F(Resample, ShiftAlongZCyclicAndNot) {
    constexpr std::int64_t n = 4;
    write_volumes("v", n, n, n, 1);
    const Vec src = kx::testing_common::test_volume(1, n, n, n);
    // Non-cyclic by 1.5: sections 1 and 2 are 0. Cyclic: section 1 blends the last two input
    // sections (its source height -0.5 lies between them), section 2 the last and the first; a
    // whole-voxel shift in x and y wraps exactly.
    for (const bool cyclic : {false, true}) {
        SCOPED_TRACE(cyclic);
        fs::remove("o.hed"), fs::remove("o.img");
        ASSERT_EQ(run("v", "SHIFT", {1, -2, 1.5, cyclic ? 1.0 : 0.0}), 0);
        const Vec got = grab("o", 1);
        ASSERT_EQ(got.size(), src.size());
        auto in = [&](std::int64_t x, std::int64_t y, std::int64_t z) {
            const auto w = [&](std::int64_t i) { return ((i - 1) % n + n) % n + 1; };
            return at(src, n, n, w(x - 1), w(y + 2), z);
        };
        for (std::int64_t x = 1; x <= n; ++x)
            for (std::int64_t y = 1; y <= n; ++y) {
                if (cyclic) {
                    ASSERT_NEAR(at(got, n, n, x, y, 1), 0.5 * (in(x, y, n - 1) + in(x, y, n)), 1e-3);
                    ASSERT_NEAR(at(got, n, n, x, y, 2), 0.5 * (in(x, y, n) + in(x, y, 1)), 1e-3);
                    ASSERT_NEAR(at(got, n, n, x, y, 3), 0.5 * (in(x, y, 1) + in(x, y, 2)), 1e-3);
                } else {
                    ASSERT_EQ(at(got, n, n, x, y, 1), 0.0);
                    ASSERT_EQ(at(got, n, n, x, y, 2), 0.0);
                }
            }
    }
}

TEST_F(Resample, PixelSizeFollowsAnEqualRatio) {
    write_volumes("v", 4, 4, 4, 1);
    {
        Idat h;
        read_loc("v", 1, &h);
    }
    // The test volumes carry no pixel size: give them one.
    kx::testing_common::printed([] {
        Idat h;
        h.idat(99) = 0;
        std::string t(4, ' '), name(80, ' '), hist(228, ' ');
        std::int64_t num = 0, lb = 0;
        kx::openim(num, "v", h, lb, "OLD", t);
        for (std::int64_t loc = 1; loc <= 4; ++loc) {
            kx::read_head(num, loc, h, t, name, hist);
            kx::put_into_idat(h, "PIXSIZE", 2.0, 0);
            kx::write_head(num, loc, h, t, name, hist, "OLD", "");
        }
        kx::closeim(num, h);
    });
    for (const auto& [p, want] : std::vector<std::pair<std::array<double, 4>, double>>{
             {{8, 8, 8, 0}, 1.0}, {{8, 8, 4, 0}, 0.0}, {{4, 4, 4, 0}, 2.0}}) {
        fs::remove("o.hed"), fs::remove("o.img");
        ASSERT_EQ(run("v", "BLOWUP", p), 0);
        Idat h;
        read_loc("o", 1, &h);
        double pix = -1;
        std::int64_t ipix = 0;
        kx::get_from_idat(h, "PIXSIZE", pix, ipix);
        EXPECT_DOUBLE_EQ(pix, want) << p[0] << " " << p[2];
    }
}

TEST_F(Resample, Refusals) {
    write_volumes("v", 4, 4, 4, 1);
    write_volumes("c", 4, 4, 4, 1, "COMP");
    make_pair("flat", "REAL", 4, 4, 1, [](std::int64_t, std::int64_t i) { return double(i); });
    struct Case {
        std::string in, mode;
        std::array<double, 4> p;
        std::vector<std::string> lines;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : std::vector<Case>{
             {"none", "ZOOM", {1, 1, 1, 0}, {"**ERROR: Cannot open input file (EC_BLOWUP3D)", "File = none"}},
             {"flat", "ZOOM", {1, 1, 1, 0}, {"**ERROR: File contains no 3D volume (EC_BLOWUP3D)", "X,Y,Z = 4 4 1"}},
             {"c", "ZOOM", {1, 1, 1, 0}, {"**ERROR: Complex data are not supported (EC_BLOWUP3D)"}},
             {"v", "TWIST", {1, 1, 1, 0}, {"**ERROR: Unknown resampling mode (EC_BLOWUP3D)", "Mode = TWIST"}},
             {"v", "ZOOM", {1, 0, 1, 0}, {"**ERROR: Invalid ZOOM parameters (EC_BLOWUP3D)"}},
             {"v", "ZOOM", {1, 1, -2, 0}, {"**ERROR: Invalid ZOOM parameters (EC_BLOWUP3D)"}},
             {"v", "ZOOM", {-0.5, 1, 1, 0}, {"**ERROR: Invalid ZOOM parameters (EC_BLOWUP3D)"}},
             {"v", "SHIFT", {inf, 0, 1, 0}, {"**ERROR: Invalid SHIFT parameters (EC_BLOWUP3D)"}},
             {"v", "BLOWUP", {8, 0.4, 8, 0}, {"**ERROR: Invalid BLOWUP parameters (EC_BLOWUP3D)"}},
             {"v", "BLOWUP", {8, 1e30, 8, 0}, {"**ERROR: Invalid BLOWUP parameters (EC_BLOWUP3D)"}},
         }) {
        SCOPED_TRACE(c.in + " " + c.mode);
        std::string out;
        EXPECT_EQ(run(c.in, c.mode, c.p, 1, 1, 1, &out), 1);
        for (const std::string& l : c.lines) EXPECT_NE(out.find(l), std::string::npos) << l << "\n" << out;
        EXPECT_TRUE(gone("o"));
    }
}

// ---- Interpolation along z ----------------------------------------------------------------------

class ZInterpolation : public VolumeGeometry {
protected:
    static void heights(const std::string& base, const Vec& h) {
        std::ofstream f(base + ".plt");
        f << "heights of the sections\n";
        for (double v : h) f << "  " << v << "  0.0\n";
    }
    static std::int64_t run(const std::string& in, const std::string& plt, std::int64_t* last_used = nullptr,
                            std::string* printed_out = nullptr) {
        std::int64_t first = 1, last = 1, first_out = 0, last_out = 0, ix = 0, iy = 0, ierr = 5;
        const std::string out = captured([&] {
            kx::ec_zinterpolate3d(in, first, last, "o", first_out, last_out, ix, iy, plt, "ZINTERPOL", "TEST", true, ierr);
        });
        if (last_used) *last_used = last;
        if (printed_out) *printed_out = out;
        return ierr;
    }
};

TEST_F(ZInterpolation, LinearRampInZ) {
    // The test volume is linear in z (100 per section): output section k at height k is the ramp
    // at the input position j whose height is k, 0 outside the heights.
    constexpr std::int64_t nx = 3, ny = 4, nz = 10;
    write_volumes("v", nx, ny, nz, 2);
    const Vec src = kx::testing_common::test_volume(1, nx, ny, nz);
    struct Case {
        Vec h;
        std::function<double(std::int64_t)> position;  // input section (real) at output height k; 0: none
        std::int64_t used;
    };
    auto upto = [](Vec h, std::int64_t n) { return Vec(h.begin(), h.begin() + n); };
    Vec one, odd, half, late;
    for (int j = 1; j <= nz; ++j) one.push_back(j), odd.push_back(2 * j - 1), half.push_back(1 + 0.5 * (j - 1)),
                                   late.push_back(j + 1.5);
    for (const Case& c : std::vector<Case>{
             {one, [](std::int64_t k) { return double(k); }, nz},
             {odd, [](std::int64_t k) { return k <= 19 ? 0.5 * (k + 1) : 0.0; }, nz},
             // Heights closer than 1: the bracket moves on until it holds the height.
             {half, [](std::int64_t k) { return k <= 5 ? 2.0 * k - 1 : 0.0; }, nz},
             {late, [](std::int64_t k) { return k >= 3 ? k - 1.5 : 0.0; }, nz},
             {upto(one, 5), [](std::int64_t k) { return k <= 5 ? double(k) : 0.0; }, 5},
         }) {
        SCOPED_TRACE(std::to_string(c.h[1]) + " heights " + std::to_string(c.h.size()));
        fs::remove("o.hed"), fs::remove("o.img");
        heights("z", c.h);
        std::int64_t used = 0;
        ASSERT_EQ(run("v", "z", &used), 0);
        EXPECT_NE(file_text("o.hed").find("ZINTERPOL"), std::string::npos);
        EXPECT_EQ(used, c.used);
        IVec n;
        const Vec got = grab("o", 1, &n);
        ASSERT_EQ(n, (IVec{nx, ny, nz}));
        for (std::int64_t k = 1; k <= nz; ++k) {
            const double j = c.position(k);
            for (std::int64_t x = 1; x <= nx; ++x)
                for (std::int64_t y = 1; y <= ny; ++y) {
                    const double g = got[static_cast<std::size_t>((k - 1) * nx * ny + (x - 1) * ny + y - 1)];
                    if (j == 0.0) {
                        ASSERT_EQ(g, 0.0) << k;
                    } else {
                        ASSERT_NEAR(g, 1000 + 100 * j + 10 * x + y, 1e-3) << k;
                    }
                }
        }
        if (c.h == one) {
            EXPECT_EQ(got, src);
        }
    }
}

TEST_F(ZInterpolation, Refusals) {
    write_volumes("v", 3, 3, 4, 1);
    make_pair("flat", "REAL", 3, 3, 1, [](std::int64_t, std::int64_t i) { return double(i); });
    heights("z", {1, 2, 3, 4});
    heights("single", {1});
    heights("down", {1, 3, 2, 4});
    heights("twice", {1, 2, 2, 3});
    struct Case {
        std::string in, plt;
        std::vector<std::string> lines;
    };
    for (const Case& c : std::vector<Case>{
             {"none", "z", {}},
             {"flat", "z", {"**ERROR: Input file contains no 3D volume.", "X,Y,Z = 3 3 1"}},
             {"v", "missing", {"PLT"}},
             {"v", "single", {"**ERROR: Fewer than two section heights in PLT file (EC_ZINTERPOLATE3D)", "Heights = 1"}},
             {"v", "down", {"**ERROR: Section heights do not ascend (EC_ZINTERPOLATE3D)", "Height 2 = 3"}},
             {"v", "twice", {"**ERROR: Section heights do not ascend (EC_ZINTERPOLATE3D)", "height 3 = 2"}},
         }) {
        SCOPED_TRACE(c.in + " " + c.plt);
        std::string out;
        EXPECT_EQ(run(c.in, c.plt, nullptr, &out), 1);
        for (const std::string& l : c.lines) EXPECT_NE(out.find(l), std::string::npos) << l << "\n" << out;
        EXPECT_TRUE(gone("o"));
    }
}

}  // namespace
