// Filters of volume files against direct computations on the volumes in memory.
#include "excore/3d_excorelib_filters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <fstream>
#include <iterator>
#include <cmath>
#include <numeric>

#include "base/unx_io_lib.h"
#include "excore/excorelib_arith.h"
#include "fft/3d_fftlib.h"
#include "excore_pairs.h"

namespace {

using namespace kx::testing_excore;
using kx::Idat;

using Vol = std::vector<double>;  // sections one after the other, each ix lines of iy pixels
using VoxelFn = std::function<double(std::int64_t x, std::int64_t y, std::int64_t z, std::int64_t vol)>;

// Fixture for filters that go from file to file. make_volume and direct evaluate the same
// function, one into a pair and one into memory, so a test can compute its expected result without
// the library.
class VolumeFileFilters : public PairDir {
protected:
    // A file of `vols` volumes of n x n x n voxels, voxel (x, y, z) of volume v = fn(x, y, z, v).
    static void make_volume(const std::string& base, std::int64_t n, std::int64_t vols, const VoxelFn& fn,
                            const std::string& type = "REAL") {
        // A COMP pixel has two values, so value i belongs to pixel i / 2; the real and the
        // imaginary part get the same number.
        const std::int64_t f = type == "COMP" ? 2 : 1;
        // The hook sets header word 61 to the number of sections in a volume. A pair made without
        // it is refused by the filters as having no 3D volume.
        make_pair(
            base, type, n, n, n * vols,
            [=](std::int64_t loc, std::int64_t i) {
                // Turns a value index and a section location into voxel and volume. With n = 3 and
                // COMP, value 9 of location 5 is pixel 4, which gives x = 2, y = 2, z = 2 in
                // volume 2.
                const std::int64_t p = i / f;
                return fn(p / n + 1, p % n + 1, (loc - 1) % n + 1, (loc - 1) / n + 1);
            },
            [=](Idat& h, std::int64_t) { h.idat(61) = n; });
    }
    // Sections first..first+n-1 of a file.
    static Vol read_volume(const std::string& base, std::int64_t n, std::int64_t first = 1) {
        // Locations count from 1 through all volumes, so volume v starts at (v - 1) * n + 1.
        Vol v;
        for (std::int64_t z = 0; z < n; ++z) {
            const std::vector<double> s = read_loc(base, first + z);
            v.insert(v.end(), s.begin(), s.end());
        }
        return v;
    }
    // The loop order is the order of the file, z slowest and y fastest, so index i means the same
    // voxel here and in read_volume.
    static Vol direct(std::int64_t n, std::int64_t vol, const VoxelFn& fn) {
        Vol v;
        for (std::int64_t z = 1; z <= n; ++z)
            for (std::int64_t x = 1; x <= n; ++x)
                for (std::int64_t y = 1; y <= n; ++y) v.push_back(fn(x, y, z, vol));
        return v;
    }
    // Returns the history text of one section, blank-padded to 228 characters. Each section has
    // its own header, so loc says which one is read.
    static std::string history(const std::string& base, std::int64_t loc) {
        Idat h;
        h.idat(kReadonly) = 1;
        std::string type(4, ' '), name(80, ' '), hist(228, ' ');
        std::int64_t num = 0, l = 0;
        kx::openim(num, base, h, l, "OLD", type);
        kx::read_head(num, loc, h, type, name, hist);
        kx::closeim(num, h);
        return hist;
    }
    // True when either file of the pair is there, so a negative check also rules out half a pair.
    static bool exists(const std::string& base) { return fs::exists(base + ".hed") || fs::exists(base + ".img"); }
};

double mean_of(const Vol& v) { return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size()); }
double sd_of(const Vol& v) {
    const double m = mean_of(v);
    double s = 0;
    for (double x : v) s += (x - m) * (x - m);
    return std::sqrt(s / double(v.size() - 1));  // the survey's sigma: the sample deviation
}

// The bytes of a file.
std::string file_bytes(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The header records of a pair, each with its creation stamp (slots 5 to 10) and its slot 97
// (the unit the header file had when it was written, which depends on the pairs open at the
// time) cleared.
std::string header_words(const std::string& name) {
    std::string b = file_bytes(name);
    for (std::size_t at = 0; at + 1024 <= b.size(); at += 1024) {
        // Slot s starts at byte (s - 1) * 4 of its record: slots 5 to 10 are bytes 16 to 39, and
        // slot 97 starts at byte 384.
        b.replace(at + 4 * 4, 6 * 4, 6 * 4, '\0');
        b.replace(at + 96 * 4, 4, 4, '\0');
    }
    return b;
}

// A print-out without the creation stamps of the headers it shows.
std::string without_stamps(std::string text) {
    // The search goes on behind each cut. The line break itself stays, so the number of lines is
    // unchanged; without a final line break, erase stops at the end of the text.
    for (std::size_t at = text.find("Cre.Date:"); at != std::string::npos; at = text.find("Cre.Date:", at + 1))
        text.erase(at, text.find('\n', at) - at);
    return text;
}

// ---- Normalisation ---------------------------------------------------------------------------------

TEST_F(VolumeFileFilters, NormalisationAgainstTheVolumeStatistics) {
    constexpr std::int64_t n = 5;
    // The term 40 * v gives the two volumes different averages, so statistics taken over the whole
    // file would miss the expected values.
    const VoxelFn fn = [](std::int64_t x, std::int64_t y, std::int64_t z, std::int64_t v) {
        return double(x * 3 + y * y - 2 * z + 40 * v);
    };
    make_volume("v", n, 2, fn);
    const Vol src = direct(n, 1, fn);
    // lbuf chooses how the data goes through: -1 line by line, 0 in whole sections. The label is
    // the text expected in the history.
    struct Case {
        std::string mode;
        double target;
        std::int64_t lbuf;
        bool in_place;
        const char* label;
    };
    for (const Case& c : std::vector<Case>{{"NORMVAR", 1.0, -1, false, "NORM3D(NORMVAR)"},
                                           {"NORMVAR", 2.5, 0, false, "NORM3D(NORMVAR)"},
                                           {"ZEROFLOAT", 7.0, -1, false, "NORM3D(ZEROFLOAT)"},
                                           {"NORMVAR", 1.0, 0, true, "NORM3D(NORMVAR)"}}) {
        SCOPED_TRACE(c.mode + " " + std::to_string(c.lbuf) + (c.in_place ? " in place" : ""));
        // Removes the output of the case before, so the checks below see only files of this run.
        fs::remove("o.hed"), fs::remove("o.img");
        // In-place runs overwrite their input and therefore get a file of their own; "v" stays
        // intact for the other cases.
        if (c.in_place) make_volume("w", n, 1, fn);
        const std::string out = c.in_place ? "w" : "o";
        // The mode is padded to ten characters because the call returns "GLOBAL" through it,
        // filled up to the same width.
        std::string mode = c.mode + std::string(10 - c.mode.size(), ' ');
        double t = c.target;
        // ierr starts at 1, so success has to be reported and cannot be left over.
        std::int64_t first = 1, last = n, ierr = 1;
        std::vector<double> buf;
        const std::string printed = captured(
            [&] { kx::ec_norm3d(c.in_place ? "w" : "v", out, buf, c.lbuf, first, last, mode, t, 0, true, 6, ierr); });
        ASSERT_EQ(ierr, 0) << printed;
        EXPECT_EQ(mode, "GLOBAL    ");
        EXPECT_EQ((std::vector<std::int64_t>{first, last}), (std::vector<std::int64_t>{1, n}));
        const double m = mean_of(src), s = sd_of(src);
        // NORMVAR scales to the wanted sigma: a target of 2.5 multiplies by 2.5 / s. ZEROFLOAT
        // only takes the average off and ignores its target of 7.
        const double f = c.mode == "NORMVAR" ? c.target / s : 1.0;
        // t is also a result. After ZEROFLOAT it holds the sigma of the source, after NORMVAR
        // still the target.
        EXPECT_NEAR(t, c.mode == "NORMVAR" ? c.target : s, 1e-9);
        EXPECT_NE(printed.find("Old average density = "), std::string::npos);
        const Vol got = read_volume(out, n);
        ASSERT_EQ(got.size(), src.size());
        // The tolerance leaves room for the single precision of the file.
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], (src[i] - m) * f, 1e-5) << i;
        EXPECT_NEAR(mean_of(got), 0.0, 1e-6);
        EXPECT_NEAR(sd_of(got), c.mode == "NORMVAR" ? c.target : s, 1e-6);
        // Section 3 stands for the headers beyond the first one.
        EXPECT_NE(history(out, 3).find(c.label), std::string::npos) << history(out, 3);
        if (!c.in_place) {
            EXPECT_EQ(locations("o"), n);  // only the first volume
        }
    }
}

TEST_F(VolumeFileFilters, NormalisationInWholeSectionsGivesTheFileOfTheLineByLineWay) {
    // Whole REAL sections go through in single precision: the same bytes as line by line.
    make_volume("v", 6, 1, [](auto x, auto y, auto z, auto) { return std::sin(double(x * 7 + y * 3 + z)) * 1e3 + 0.1; });
    for (const std::int64_t lbuf : {-1, 0}) {
        std::string mode = "NORMVAR   ";
        double t = 2.5;
        std::int64_t first = 1, last = 6, ierr = 1;
        // The two runs differ in lbuf alone, and each has its own output pair.
        const std::string out = lbuf == -1 ? "lines" : "sections";
        const std::string printed =
            captured([&] { kx::ec_norm3d("v", out, {}, lbuf, first, last, mode, t, 0, false, 6, ierr); });
        ASSERT_EQ(ierr, 0) << printed;
    }
    EXPECT_EQ(file_bytes("sections.img"), file_bytes("lines.img"));
    EXPECT_EQ(header_words("sections.hed"), header_words("lines.hed"));
}

TEST_F(VolumeFileFilters, NormalisationOfAConstantVolumeShiftsOnly) {
    make_volume("c", 3, 1, [](auto, auto, auto, auto) { return 4.0; });
    // A constant volume has sigma 0, and scaling by target / sigma would divide by zero. Only the
    // shift remains: 4 - 4 = 0 everywhere.
    std::string mode = "NORMVAR";
    double t = 1;
    // A range of 0 to 0 stands for the whole volume; all three sections are read back below.
    std::int64_t first = 0, last = 0, ierr = 1;
    captured([&] { kx::ec_norm3d("c", "o", {}, -1, first, last, mode, t, 0, false, 6, ierr); });
    ASSERT_EQ(ierr, 0);
    for (double v : read_volume("o", 3)) ASSERT_EQ(v, 0.0);
}

TEST_F(VolumeFileFilters, NormalisationRefusals) {
    // Three sections without the header word for a volume: a stack of images, not a 3D volume.
    make_pair("flat", "REAL", 4, 4, 3, [](auto, std::int64_t i) { return double(i); });
    make_volume("cx", 3, 1, [](auto x, auto, auto, auto) { return double(x); }, "COMP");
    struct Case {
        const char* in;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{{"flat", "**ERROR: Input file contains no 3D volume"},
                                           {"cx", "**ERROR: No complex data allowed EC_NORM3D"},
                                           {"missing", "**ERROR: EC_SURVEY not terminated successfully (EC_NORM3D)"}}) {
        SCOPED_TRACE(c.in);
        std::string mode = "NORMVAR";
        double t = 1;
        std::int64_t first = 0, last = 0, ierr = 0;
        const std::string out = captured([&] { kx::ec_norm3d(c.in, "o", {}, -1, first, last, mode, t, 0, false, 6, ierr); });
        EXPECT_EQ(ierr, 1);
        EXPECT_TRUE(has_line(out, c.message)) << out;
        // A refused input must not leave an output pair, not even an empty one.
        EXPECT_FALSE(exists("o"));
    }
}

// ---- Shell mask ------------------------------------------------------------------------------------

TEST_F(VolumeFileFilters, ShellMaskOfASphereAgainstItsSurfaceLayer) {
    constexpr std::int64_t n = 9;
    auto inside = [](std::int64_t x, std::int64_t y, std::int64_t z) {
        // A ball of radius 3 around (5, 5, 5). It spans 2 to 8 on each axis, so all six neighbours
        // of its voxels are inside the volume of 9.
        return (x - 5) * (x - 5) + (y - 5) * (y - 5) + (z - 5) * (z - 5) <= 9;
    };
    // Both volumes hold the same ball; the output must still have only the nine sections of one
    // volume.
    make_volume("s", n, 2, [&](auto x, auto y, auto z, auto) { return inside(x, y, z) ? 1.0 : 0.0; });
    std::int64_t above = 0, shell = 0, offs = 0, ierr = 1;
    // The arguments after the names are the diameter 2, the threshold 0.5, the value 7 for shell
    // voxels and -1 for the rest.
    captured([&] { kx::ec_shell3d("s", "o", 2.0, 0.5, 7.0, -1.0, above, shell, offs, "TEST", ierr); });
    ASSERT_EQ(ierr, 0);
    // A diameter of 2 reaches one voxel away: the centre and its six face neighbours.
    EXPECT_EQ(offs, 7);
    std::int64_t want_above = 0, want_shell = 0;
    const Vol got = read_volume("o", n);
    ASSERT_EQ(locations("o"), n);
    std::size_t i = 0;
    for (std::int64_t z = 1; z <= n; ++z)
        for (std::int64_t x = 1; x <= n; ++x)
            for (std::int64_t y = 1; y <= n; ++y, ++i) {
                const bool in = inside(x, y, z);
                // A shell voxel is above the threshold and has at least one face neighbour that is
                // not.
                const bool layer = in && (!inside(x + 1, y, z) || !inside(x - 1, y, z) || !inside(x, y + 1, z) ||
                                          !inside(x, y - 1, z) || !inside(x, y, z + 1) || !inside(x, y, z - 1));
                // The bools add as 0 or 1 and give the two counts the filter must return.
                want_above += in, want_shell += layer;
                ASSERT_EQ(got[i], layer ? 7.0 : -1.0) << x << "," << y << "," << z;
            }
    EXPECT_EQ(above, want_above);
    EXPECT_EQ(shell, want_shell);
    EXPECT_NE(history("o", 1).find("THREED-SHELL"), std::string::npos);
}

TEST_F(VolumeFileFilters, ShellMaskOfUniformVolumesAndOffsetCounts) {
    constexpr std::int64_t n = 6;
    make_volume("lo", n, 1, [](auto, auto, auto, auto) { return 0.0; });
    make_volume("hi", n, 1, [](auto, auto, auto, auto) { return 2.0; });
    // Expected are the number of offsets within D / 2, the voxels above the threshold and those in
    // the shell. D = 3 reaches 1.5, so squared distances up to 2.25 count: 1 + 6 + 12 = 19
    // offsets. D = 0.1 leaves the centre alone, and a negative D leaves none. With all voxels
    // high, positions outside the volume count as below, which gives 216 - 64 = 152.
    struct Case {
        const char* in;
        double d;
        std::int64_t offsets, above, shell;
    };
    // All above with D = 3: the voxels within 1.5 of a face (one layer) are shell voxels.
    for (const Case& c : std::vector<Case>{{"lo", 2.0, 7, 0, 0},
                                           {"hi", 3.0, 19, n * n * n, n * n * n - 4 * 4 * 4},
                                           {"hi", 0.1, 1, n * n * n, 0},
                                           {"hi", -1.0, 0, n * n * n, 0}}) {
        SCOPED_TRACE(std::string(c.in) + " " + std::to_string(c.d));
        // The start values of -1 cannot be mistaken for any expected count, 0 included.
        std::int64_t above = -1, shell = -1, offs = -1, ierr = 1;
        captured([&] { kx::ec_shell3d(c.in, "o", c.d, 1.0, 1.0, 0.0, above, shell, offs, "TEST", ierr); });
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ((std::vector<std::int64_t>{offs, above, shell}),
                  (std::vector<std::int64_t>{c.offsets, c.above, c.shell}));
        const Vol got = read_volume("o", n);
        // Shell voxels are written as 1 and the rest as 0, so the sum of the output is the shell
        // count.
        EXPECT_EQ(std::accumulate(got.begin(), got.end(), 0.0), double(c.shell));
    }
}

TEST_F(VolumeFileFilters, ShellMaskRefusals) {
    make_pair("flat", "REAL", 4, 4, 3, [](auto, std::int64_t i) { return double(i); });
    make_volume("cx", 3, 1, [](auto x, auto, auto, auto) { return double(x); }, "COMP");
    make_volume("v", 3, 1, [](auto x, auto, auto, auto) { return double(x); });
    struct Case {
        const char* in;
        const char* out;
        const char* message;
    };
    // The last case names the same pair for input and output and must be stopped before anything
    // is written.
    for (const Case& c : std::vector<Case>{{"flat", "o", "**ERROR: Input file contains no 3D volume"},
                                           {"cx", "o", "**ERROR: Complex images are not supported"},
                                           {"v", "v", "**ERROR: Input and output file must differ (EC_SHELL3D)"}}) {
        SCOPED_TRACE(c.in);
        std::int64_t above = 0, shell = 0, offs = 0, ierr = 0;
        const std::string out = captured([&] { kx::ec_shell3d(c.in, c.out, 2, 0.5, 1, 0, above, shell, offs, "T", ierr); });
        EXPECT_EQ(ierr, 1);
        EXPECT_TRUE(has_line(out, c.message)) << out;
        EXPECT_FALSE(exists("o"));
    }
    // The first value of a section belongs to x = 1.
    EXPECT_EQ(read_loc("v", 2)[0], 1.0);  // the input is untouched
}

TEST_F(VolumeFileFilters, ShellMaskWithALimitedBuffer) {
    constexpr std::int64_t n = 9;  // M = 9: the cache may use MAX_BUFFER/8 - 18 values
    make_volume("s", n, 1, [](auto x, auto y, auto z, auto) { return x > 2 && y > 3 && z > 4 ? 1.0 : 0.0; });
    std::int64_t above = 0, shell = 0, offs = 0, ierr = 1;
    // The result without a memory limit is the reference for the limited runs.
    captured([&] { kx::ec_shell3d("s", "whole", 2.0, 0.5, 1.0, 0.0, above, shell, offs, "TEST", ierr); });
    ASSERT_EQ(ierr, 0);
    struct Case {
        std::int64_t words;  // B
        std::int64_t ierr;
        const char* line;
    };
    // A plane has 81 values. 200 values hold two planes, so the filter warns and works through the
    // cache; 50 do not hold one, and it gives up.
    for (const Case& c : std::vector<Case>{{200, 0, "**WARNING: Cannot load 3D volume in core"},
                                           {50, 1, "**ERROR: Cannot allocate big 3D buffer"}}) {
        SCOPED_TRACE(c.words);
        fs::remove("o.hed"), fs::remove("o.img");
        // The limit is given in bytes, so B values need (B + 18) * 8: 1744 for 200 and 544 for 50.
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the filter runs.
        std::ofstream("../root/korvex.dim") << "ALL::ALL:MEMORY_USE = 0\nALL::ALL:MAX_BUFFER = "
                                            << (c.words + 18) * 8 << "\n";
        std::int64_t a2 = 0, s2 = 0, e = -1;
        const std::string out = captured([&] { kx::ec_shell3d("s", "o", 2.0, 0.5, 1.0, 0.0, a2, s2, offs, "TEST", e); });
        EXPECT_EQ(e, c.ierr);
        EXPECT_TRUE(has_line(out, c.line)) << out;
        if (c.ierr == 0) {
            // Less memory may change the way through the volume, but neither the counts nor a
            // voxel.
            EXPECT_EQ((std::vector<std::int64_t>{a2, s2}), (std::vector<std::int64_t>{above, shell}));
            EXPECT_EQ(read_volume("o", n), read_volume("whole", n));
        } else {
            EXPECT_TRUE(has_line(out, "         Minimum needed : 81")) << out;
            EXPECT_FALSE(exists("o"));
        }
    }
}

// ---- Smoothing and morphology ---------------------------------------------------------------------

struct Smooth {
    std::int64_t lbig;  // cache buffer length (values)
    std::vector<double> params{0, 0, 0, 0};
    std::string printed;
    void run(const std::string& in, const std::string& out, const std::string& mode, std::int64_t n,
             std::int64_t first3d, std::int64_t last3d, std::int64_t first_out = 1) {
        // sec takes one section and big the cached planes. lbig must be at least n * n, or the
        // filter ends the program.
        std::vector<double> sec(static_cast<std::size_t>(n * n)), big(static_cast<std::size_t>(lbig));
        // One entry for each plane of the volume, as the cache keeps its tables by plane.
        std::vector<std::int64_t> izp(static_cast<std::size_t>(n)), ibp(static_cast<std::size_t>(n));
        std::int64_t lo = 0;
        printed = captured([&] {
            kx::ec_smooth_in_3d(6, in, out, first3d, last3d, first_out, lo, n * n, sec, lbig, big, 0, izp, ibp, mode,
                                params, false);
        });
    }
};

TEST_F(VolumeFileFilters, SmoothingModesAgainstDirectNeighbourhoods) {
    constexpr std::int64_t n = 7;
    // A point at (4, 4, 4), a block 2..5 along every axis, a ramp.
    const VoxelFn point = [](auto x, auto y, auto z, auto) { return x == 4 && y == 4 && z == 4 ? 1.0 : 0.0; };
    const VoxelFn block = [](auto x, auto y, auto z, auto) {
        return x >= 2 && x <= 5 && y >= 2 && y <= 5 && z >= 2 && z <= 5 ? 1.0 : 0.0;
    };
    const VoxelFn ramp = [](auto x, auto y, auto z, auto v) { return double(x + 2 * y + 3 * z + 10 * v); };
    make_volume("point", n, 1, point);
    make_volume("block", n, 1, block);
    make_volume("ramp", n, 2, ramp);
    // Returns NaN outside the volume, so the expected averages can leave such neighbours out
    // instead of counting them as 0.
    auto at = [&](const VoxelFn& fn, std::int64_t x, std::int64_t y, std::int64_t z) {
        return x < 1 || x > n || y < 1 || y > n || z < 1 || z > n ? std::nan("") : fn(x, y, z, 1);
    };
    // The neighbourhood of radius 1, with the centre itself as the first entry.
    const std::vector<std::array<int, 3>> face = {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0},
                                                  {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    struct Case {
        const char* in;
        const char* mode;
        std::vector<double> params;
        std::function<double(std::int64_t, std::int64_t, std::int64_t)> want;
    };
    // Radius 0 covers the voxel alone and copies the volume; a negative radius covers nothing and
    // gives 0. Dilating turns the point into seven voxels. Thinning removes it and shrinks the
    // block from 2..5 to 3..4.
    const std::vector<Case> cases = {
        {"ramp", "LOW_PASS_FILTER", {0, 0, 0, 0}, [&](auto x, auto y, auto z) { return ramp(x, y, z, 1); }},
        {"ramp", "LOW_PASS_FILTER", {1, 0, 0, 0},
         [&](auto x, auto y, auto z) {
             // The average runs over the neighbours that exist. At the corner (1, 1, 1) of the
             // ramp these are 16, 17, 18 and 19, which gives 17.5.
             double s = 0, c = 0;
             for (auto d : face)
                 if (double v = at(ramp, x + d[0], y + d[1], z + d[2]); !std::isnan(v)) s += v, ++c;
             return s / c;
         }},
        {"ramp", "LOW_PASS_FILTER", {-1, 0, 0, 0}, [](auto, auto, auto) { return 0.0; }},
        {"point", "DILATER", {1, 0.5, 0, 0},
         [](auto x, auto y, auto z) {
             return std::abs(x - 4) + std::abs(y - 4) + std::abs(z - 4) <= 1 ? 1.0 : 0.0;
         }},
        {"point", "THINNING", {1, 0.5, 0, 0}, [](auto, auto, auto) { return 0.0; }},
        {"block", "THINNING", {1, 0.5, 0, 0},
         [](auto x, auto y, auto z) { return x >= 3 && x <= 4 && y >= 3 && y <= 4 && z >= 3 && z <= 4 ? 1.0 : 0.0; }},
        {"block", "BINARY", {0.5, 0, 0, 0}, [&](auto x, auto y, auto z) { return block(x, y, z, 1); }},
        {"point", "SOFT_BINARY", {4, 0.5, 0, 0},
         [](auto x, auto y, auto z) {
             // The value falls linearly from 1 at the point to 0 at distance 4; a direct neighbour
             // gets 0.75.
             const double d = std::sqrt(double((x - 4) * (x - 4) + (y - 4) * (y - 4) + (z - 4) * (z - 4)));
             return d <= 4 ? 1 - d / 4 : 0.0;
         }},
        {"point", "SOFT_BINARY", {0, 0.5, 0, 0}, [&](auto x, auto y, auto z) { return point(x, y, z, 1); }},
        // Blobby, radius 1, 50 %: a block voxel stays when at least half its neighbours are in.
        {"block", "BLOBBY_FILTER", {1, 50, 0.5, -3},
         [&](auto x, auto y, auto z) {
             // a counts the neighbours in the block and c those inside the volume, the voxel
             // itself included in both.
             double a = 0, c = 0;
             for (auto d : face)
                 if (double v = at(block, x + d[0], y + d[1], z + d[2]); !std::isnan(v)) a += v > 0.5, ++c;
             // A corner of the block has 4 of 7 inside, 57 %, and stays. A voxel just outside a
             // face has at most one block neighbour and becomes -3, as do voxels with none.
             return a == 0 ? -3.0 : a / c * 100 >= 50 ? block(x, y, z, 1) : -3.0;
         }},
    };
    for (std::int64_t lbig : {n * n * n, n * n}) {  // the whole volume, or one plane at a time
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.in) + " " + c.mode + " " + std::to_string(c.params[0]) + " cache " +
                         std::to_string(lbig));
            fs::remove("o.hed"), fs::remove("o.img");
            // The parameters are copied from the case, so the second cache size starts from the
            // original values again.
            Smooth s{lbig, c.params, {}};
            s.run(c.in, "o", c.mode, n, 1, 1);
            const Vol got = read_volume("o", n);
            ASSERT_EQ(got.size(), std::size_t(n * n * n)) << s.printed;
            std::size_t i = 0;
            for (std::int64_t z = 1; z <= n; ++z)
                for (std::int64_t x = 1; x <= n; ++x)
                    for (std::int64_t y = 1; y <= n; ++y, ++i)
                        ASSERT_NEAR(got[i], c.want(x, y, z), 1e-4) << x << "," << y << "," << z;
            EXPECT_NE(history("o", 1).find(std::string("SMOOTH3D/") + c.mode), std::string::npos) << history("o", 1);
            if (std::string(c.mode) == "BINARY") {
                // The block fills 4 * 4 * 4 of 7 * 7 * 7 voxels, and that fraction comes back.
                EXPECT_DOUBLE_EQ(s.params[1], 64.0 / 343.0);
            }
        }
    }
}

TEST_F(VolumeFileFilters, SmoothingEveryVolumeOfAFile) {
    constexpr std::int64_t n = 4;
    // Volume 1 is negative everywhere and volume 2 at least 1, so at the threshold 0.5 one becomes
    // all 0 and the other all 1. Mixed-up volumes would be seen at once.
    const VoxelFn fn = [](auto x, auto y, auto z, auto v) { return v == 2 ? double(x * y * z) : -double(x + y); };
    make_volume("two", n, 2, fn);
    Smooth s{n * n * n, {0.5, 0, 0, 0}, {}};
    // 0 for the first and last volume selects all of them.
    s.run("two", "o", "BINARY", n, 0, 0);
    ASSERT_EQ(locations("o"), 2 * n) << s.printed;
    for (std::int64_t v = 1; v <= 2; ++v) {
        // The output volumes follow each other, at locations 1 and 5.
        const Vol got = read_volume("o", n, (v - 1) * n + 1), src = direct(n, v, fn);
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], src[i] >= 0.5 ? 1.0 : 0.0);
    }
    EXPECT_DOUBLE_EQ(s.params[1], 1.0);  // the last volume's fraction
    // Location 5 is the first section of the second volume, whose headers need the entry too.
    EXPECT_NE(history("o", n + 1).find("SMOOTH3D/BINARY"), std::string::npos);
}

TEST_F(VolumeFileFilters, SmoothingRefusalsEndTheProgram) {
    make_pair("flat", "REAL", 4, 4, 3, [](auto, std::int64_t i) { return double(i); });
    make_volume("cx", 3, 1, [](auto x, auto, auto, auto) { return double(x); }, "COMP");
    make_volume("v", 3, 1, [](auto x, auto, auto, auto) { return double(x); });
    struct Case {
        const char* in;
        const char* mode;
        std::int64_t lbig;
        const char* message;
        // The default leaves the process without a limit; only the last case sets one, 2048 bytes
        // for two headers of 1024.
        rlim_t file_limit = RLIM_INFINITY;  // bytes a file may reach
    };
    for (const Case& c : std::vector<Case>{
             {"v", "QUUX", 27, "**ERROR: Unknown mode of 3D smoothing"},
             {"flat", "LOW", 27, "**ERROR: File contains no 3D volume"},
             {"cx", "LOW", 54, "**ERROR: Complex data in input file are not supported"},
             {"v", "LOW", 5, "**ERROR: Cache buffer too small to fit one 2D section"},
             {"missing", "LOW", 27, "**ERROR: Cannot open 3D input volume"},
             // the header file cannot grow to the third section's header
             {"v", "LOW", 27, "**ERROR: Cannot write 3D output volume", 2048},
         }) {
        SCOPED_TRACE(std::string(c.in) + " " + c.mode);
        auto body = [&] {
            // The messages go to standard output, but EXPECT_EXIT looks at standard error.
            dup2(2, 1);
            if (c.file_limit != RLIM_INFINITY) {
                // Lets the write fail with an error code, so that the filter can print its own
                // message instead of being killed by the signal.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit lim{};
                lim.rlim_cur = lim.rlim_max = c.file_limit;
                setrlimit(RLIMIT_FSIZE, &lim);
            }
            const std::int64_t n = std::string(c.in) == "flat" ? 4 : 3;
            // Two values for each pixel, so the section buffer would also hold the complex input,
            // which must be refused for its type and not for its size.
            std::vector<double> params(4), sec(std::size_t(2 * n * n)), big(std::size_t(c.lbig));
            std::vector<std::int64_t> izp(3), ibp(3);
            std::int64_t f = 1, l = 1, fo = 1, lo = 0;
            kx::ec_smooth_in_3d(6, c.in, "o", f, l, fo, lo, 2 * n * n, sec, c.lbig, big, 0, izp, ibp, c.mode, params,
                                false);
            // Reached only if the filter returns, in which case the expected exit does not happen
            // and the test fails.
            kx::flush_all_units();
        };
        EXPECT_EXIT(body(), ::testing::ExitedWithCode(1), ::testing::HasSubstr(c.message));
        // The child works in the same directory, so a file it left behind would be found here.
        // That includes the case that fails while the output is being written.
        EXPECT_FALSE(exists("o"));
    }
}

// ---- Fourier filter ------------------------------------------------------------------------------

struct Filter3d {
    // Must be off in a death test, where the output has to reach standard error instead of being
    // collected in printed.
    bool capture = true;
    std::int64_t ierr = -1;
    std::int64_t lbig = 4096;  // the transposition buffer
    std::string printed;
    void run(const std::string& in, const std::string& out, const std::string& mode, std::vector<double> params,
             bool progress = false, bool print = false) {
        // One complex section: 8 * 8 pixels of two values, 128 in all.
        constexpr std::int64_t ll_dens = 2 * 8 * 8;
        std::vector<double> buffer(ll_dens), big(lbig);
        kx::EcFile a, b;
        // 0 to 0 takes the whole input. The filtered transform goes to the pair "ft".
        a.file = in, a.buffer = buffer, a.first = 0, a.last = 0;
        b.file = out, b.first = 1;
        std::string label = std::string(40, ' ');
        auto call = [&] {
            kx::ec_3dfilt(6, progress, mode, params, a, b, "ft", label, false, -1, big, lbig, ll_dens, print, ierr);
        };
        if (capture)
            printed = captured(call);
        else
            call();
    }
};

TEST_F(VolumeFileFilters, FourierFilterAgainstADirectTransform) {
    constexpr std::int64_t n = 8;
    const VoxelFn fn = [](auto x, auto y, auto z, auto) {
        return std::sin(0.7 * double(x) + 0.3 * double(y * z)) + 0.1 * double((x * 7 + y * 3 + z) % 5);
    };
    make_volume("v", n, 1, fn);
    const Vol src = direct(n, 1, fn);
    // The low-pass of radius 2.5 frequencies, by the direct 3D transform: the frequencies
    // k = -4..3 on every axis kept where |k| <= 2.5 (none lies on the edge).
    auto lowpass = [&] {
        Vol out(src.size(), 0.0);
        // The phase step of a transform of length n. The forward sum uses it with a minus sign and
        // the way back with a plus sign.
        const double w = 2 * M_PI / double(n);
        for (int kz = -4; kz < 4; ++kz)
            for (int kx = -4; kx < 4; ++kx)
                for (int ky = -4; ky < 4; ++ky) {
                    // 6.25 is 2.5 squared. The sum of squares is a whole number and cannot equal
                    // it, so rounding does not decide which frequencies stay.
                    if (kx * kx + ky * ky + kz * kz > 6.25) continue;
                    double re = 0, im = 0;
                    std::size_t i = 0;
                    for (std::int64_t z = 0; z < n; ++z)
                        for (std::int64_t x = 0; x < n; ++x)
                            for (std::int64_t y = 0; y < n; ++y, ++i) {
                                const double ph = -w * double(kx * x + ky * y + kz * z);
                                re += src[i] * std::cos(ph), im += src[i] * std::sin(ph);
                            }
                    i = 0;
                    for (std::int64_t z = 0; z < n; ++z)
                        for (std::int64_t x = 0; x < n; ++x)
                            for (std::int64_t y = 0; y < n; ++y, ++i) {
                                const double ph = w * double(kx * x + ky * y + kz * z);
                                // Only the real part is added: kept frequencies come in pairs k
                                // and -k, and their imaginary parts cancel for a real volume.
                                // Forward and back together need the factor 1 / 512.
                                out[i] += (re * std::cos(ph) - im * std::sin(ph)) / double(n * n * n);
                            }
                }
        return out;
    };
    struct Case {
        std::string mode;
        std::vector<double> params;
        Vol want;
    };
    const Vol low = lowpass();
    double change = 0;
    for (std::size_t i = 0; i < src.size(); ++i) change = std::max(change, std::abs(low[i] - src[i]));
    // Without this check, a filter that does nothing could pass the comparison with the low-pass.
    ASSERT_GT(change, 0.1);  // the filter does change the volume
    Vol twice = src;
    for (double& v : twice) v *= 2;
    // MULTIPLY by 2 tests the way there and back with a plain factor; CIRCLE tests which
    // frequencies are kept.
    for (const Case& c : std::vector<Case>{{"MULTIPLY", {2, 0, 0, 0}, twice}, {"CIRCLE", {2.5, 0, 0, 0}, low}}) {
        SCOPED_TRACE(c.mode);
        fs::remove("o.hed"), fs::remove("o.img");
        Filter3d f;
        f.run("v", "o", c.mode, c.params);
        ASSERT_EQ(f.ierr, 0) << f.printed;
        EXPECT_TRUE(exists("ft"));  // the filtered transform stays
        const Vol got = read_volume("o", n);
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], c.want[i], 1e-4) << i;
    }
}

TEST_F(VolumeFileFilters, RadialFiltersInThreePassesGiveTheFilesOfTheThreeSteps) {
    // The radial modes go in three passes through scratch files; the transform file and the
    // result are those of the forward transform, the arithmetic in place and the reverse
    // transform one after the other, byte for byte (the creation stamps aside), the result of a
    // filter alike on opposite frequencies to rounding.
    constexpr std::int64_t n = 8, ll_dens = 2 * n * n;
    make_volume("v", n, 1, [](auto x, auto y, auto z, auto) {
        return std::sin(0.8 * double(x) - 0.5 * double(y * z)) + 0.02 * double(x * y + z);
    });
    struct Case {
        std::string mode;
        std::vector<double> params;
        std::string label;
        std::int64_t lbig;
    };
    // The buffer ranges from one section to five, so the passes run with blocks of different
    // sizes. The labels cover the empty one, NONE and a text of its own.
    for (const Case& c : std::vector<Case>{{"GAUSSIAN", {0.3, 0, 0, 0}, "", 2 * ll_dens},
                                           {"LOWPASS", {3, 0, 0, 0}, "NONE", 3 * ll_dens},
                                           {"BANDPASS", {0.2, 0.3, 0.7, 0}, "", ll_dens},
                                           {"SOFTCIRCLE", {2, 1.5, 0, 0}, "MY FILTER", 4 * ll_dens},
                                           {"RING_MASK", {1, 3, 0, 0}, "", 2 * ll_dens},
                                           {"CROSS_MASK", {1, 3.5, 1, 0}, "", 2 * ll_dens},
                                           {"RECTANGLE", {2, 3, 6, 7}, "", 5 * ll_dens}}) {
        SCOPED_TRACE(c.mode + " " + c.label);
        // Both ways write a pair for the transform and one for the result; all four must start
        // fresh in each case.
        for (const char* f : {"o", "ft", "o3", "ft3"}) fs::remove(std::string(f) + ".hed"), fs::remove(std::string(f) + ".img");
        std::vector<double> buffer(ll_dens), big(std::size_t(c.lbig));
        // The three steps.
        std::string label = c.label;
        label.resize(40, ' ');
        std::int64_t f = 0, l = 0, fo = 1, lo = 0, ierr = 1;
        ASSERT_TRUE(kx::ec_fft3d_forward_from_real(6, "v", buffer, false, f, l, "ft3", fo, lo, big, c.lbig, label,
                                                   ll_dens, false, ierr));
        ASSERT_EQ(ierr, 0);
        kx::EcFile a, b;
        // The forward transform returns the range it wrote, and the arithmetic takes it as input.
        // Both files are "ft3", so the filter works in place.
        a.file = "ft3", a.buffer = buffer, a.first = fo, a.last = lo;
        b.file = "ft3", b.first = fo;
        std::string lab = label;
        bool sqroot = false, print = false;
        const std::string printed3 = captured([&] {
            kx::ec_arithm(6, false, -1, a, b, lab, c.mode, c.params, true, sqroot, ierr, print);
        });
        ASSERT_EQ(ierr, 0);
        ASSERT_TRUE(kx::ec_fft3d_reverse_to_real(6, "ft3", buffer, false, "o3", big, c.lbig, label, ll_dens, print, ierr));
        // From here on "ft3" and "o3" are the reference, and the same volume goes through the
        // single call with the same buffer size.
        ASSERT_EQ(ierr, 0);
        // The filter.
        Filter3d g;
        g.lbig = c.lbig;
        std::string given = c.label;
        given.resize(40, ' ');
        kx::EcFile in, out;
        in.file = "v", in.buffer = buffer, in.first = 0, in.last = 0;
        out.file = "o", out.first = 1;
        bool pr = false;
        const std::string printed = captured([&] {
            kx::ec_3dfilt(6, false, c.mode, c.params, in, out, "ft", given, false, -1, big, c.lbig, ll_dens, pr, ierr);
        });
        ASSERT_EQ(ierr, 0) << printed;
        // The print-outs must agree too, so that the shorter way reports the same as the separate
        // arithmetic step.
        EXPECT_EQ(without_stamps(printed), without_stamps(printed3));  // the arithmetic's print-out
        EXPECT_EQ(file_bytes("ft.img"), file_bytes("ft3.img"));
        // The transform files are equal byte for byte in every mode, but the result only for
        // RECTANGLE, whose limits 2, 3, 6, 7 do not treat opposite frequencies alike.
        if (c.mode == "RECTANGLE") {
            EXPECT_EQ(file_bytes("o.img"), file_bytes("o3.img"));
        } else {
            // A filter alike on opposite frequencies keeps half of the filtered sections for the
            // way back and takes the others as their conjugates: the result to rounding.
            const Vol got = read_volume("o", n), want = read_volume("o3", n);
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-5) << i;
        }
        EXPECT_EQ(header_words("ft.hed"), header_words("ft3.hed"));
        EXPECT_EQ(header_words("o.hed"), header_words("o3.hed"));
    }
}

TEST_F(VolumeFileFilters, FourierFilterProgressLinesAndRefusals) {
    make_volume("v", 8, 1, [](auto x, auto y, auto z, auto) { return double(x + y * z); });
    // The three steps, and a radial filter in blocks (its three passes without the print flag).
    for (const char* mode : {"MULTIPLY", "GAUSSIAN"})
        for (bool progress : {false, true})
            for (bool print : {false, true}) {
                SCOPED_TRACE(mode);
                Filter3d f;
                // 256 values are two sections of 128, so the eight sections pass in four blocks.
                // The default of 4096 holds the whole volume.
                if (std::string(mode) == "GAUSSIAN") f.lbig = 2 * 2 * 8 * 8;
                f.run("v", "o", mode, {1, 0, 0, 0}, progress, print);
                ASSERT_EQ(f.ierr, 0) << f.printed;
                // Each step is announced once when either flag is set, also when both are, and not
                // at all without them.
                for (const char* line : {"First calculating a forward 3D FFT",
                                         "Now multiplying the 3D FT with filter function",
                                         "Reverse transforming the 3D filtered FT"})
                    EXPECT_EQ(count_of(f.printed, line), progress || print ? 1u : 0u) << line;
            }
    // The checks for missing files below would otherwise find the output of the loop.
    fs::remove("o.hed"), fs::remove("o.img"), fs::remove("ft.hed"), fs::remove("ft.img");
    // A volume that is not a cube cannot be transformed: nothing is written.
    make_pair("flat", "REAL", 8, 8, 4, [](auto, std::int64_t i) { return double(i); },
              [](Idat& h, std::int64_t) { h.idat(61) = 4; });
    // The header marks four sections as a volume, so the refusal is about the shape 8 x 8 x 4 and
    // not about a missing volume.
    Filter3d f;
    f.run("flat", "o", "MULTIPLY", {1, 0, 0, 0});
    EXPECT_EQ(f.ierr, 1);
    EXPECT_TRUE(has_line(f.printed, "**ERROR: Cannot create Fourier transform (EC_3DFILT)")) << f.printed;
    EXPECT_FALSE(exists("o"));
    EXPECT_FALSE(exists("ft"));
    // A failing filter step ends the program before the output is written.
    auto unknown_filter = [] {
        dup2(2, 1);
        Filter3d g;
        // With capturing off, the message goes through the redirected stream to the place where
        // EXPECT_EXIT searches for it.
        g.capture = false;
        g.run("v", "o", "NO_SUCH_FILTER", {1, 0, 0, 0});
        kx::flush_all_units();
    };
    EXPECT_EXIT(unknown_filter(), ::testing::ExitedWithCode(1), "EC_ARITHM");
    EXPECT_FALSE(exists("o"));
}

TEST_F(VolumeFileFilters, FourierFilterInBlocksEqualsTheFilterInMemoryAndKeepsTheFilteredTransform) {
    // A section of the transform has 2 * 8 * 8 = 128 values, and the block sizes below are
    // multiples of it.
    constexpr std::int64_t n = 8, section = 2 * n * n;
    const VoxelFn fn = [](auto x, auto y, auto z, auto) {
        return std::cos(0.9 * double(x * y) - 0.4 * double(z)) + 0.05 * double(x + 2 * y + 3 * z);
    };
    make_volume("v", n, 1, fn);
    const Vol src = direct(n, 1, fn);
    // Reads all eight sections of the transform file as it stands now, so it must be called before
    // the next run overwrites "ft".
    auto transform = [&] {
        std::vector<std::vector<double>> t;
        for (std::int64_t loc = 1; loc <= n; ++loc) t.push_back(read_loc("ft", loc));
        return t;
    };
    // The transform file holds the transform, not the volume: the centre is the sum over the
    // volume scaled by 1/n (the section transforms), and the power is n times the volume's.
    Filter3d plain;
    plain.lbig = n * section;
    // A factor of 1 leaves the transform unchanged, so the file can be compared with sums over the
    // source.
    plain.run("v", "o", "MULTIPLY", {1, 0, 0, 0});
    ASSERT_EQ(plain.ierr, 0) << plain.printed;
    // The way back must not write into the transform file, which would leave its entry in this
    // history.
    EXPECT_THAT(history("ft", 1), ::testing::Not(::testing::HasSubstr("FFT3D/REVERSE")));
    const std::vector<std::vector<double>> t = transform();
    // Frequency zero is at pixel (4, 4) of the fifth section. Its real part has index 2 * (4 * 8 +
    // 4) = 72 and the imaginary part follows, which is 0 for a real volume.
    const std::size_t centre = std::size_t(2 * ((n / 2) * n + n / 2));
    EXPECT_NEAR(t[n / 2][centre], std::accumulate(src.begin(), src.end(), 0.0) / double(n), 1e-4);
    EXPECT_NEAR(t[n / 2][centre + 1], 0.0, 1e-4);
    double power = 0, src_power = 0;
    for (const auto& s : t)
        for (double v : s) power += v * v;
    for (double v : src) src_power += v * v;
    // Unscaled, the 3D transform has n * n * n times the power of the volume. Values scaled by 1 /
    // n divide that by n * n, and n remains.
    EXPECT_NEAR(power, double(n) * src_power, 1e-4 * power);

    // The filter with the whole volume in the buffer, then with blocks of one section, of blocks
    // that do not divide the sections and of half the volume: the same output and transform file,
    // and no scratch file left.
    Filter3d whole;
    whole.lbig = n * section;
    whole.run("v", "o", "GAUSSIAN", {0.3, 0, 0, 0});
    ASSERT_EQ(whole.ierr, 0) << whole.printed;
    const Vol want = read_volume("o", n);
    const std::vector<std::vector<double>> want_ft = transform();
    // Copied now, because the runs in blocks below write the same file again.
    const std::string want_ft_headers = header_words("ft.hed");
    double change = 0;
    for (std::size_t i = 0; i < src.size(); ++i) change = std::max(change, std::abs(want[i] - src[i]));
    ASSERT_GT(change, 0.1);  // the filter does change the volume
    const std::string h = history("o", 1);
    // The history is padded with blanks, which are cut off before its end is compared.
    EXPECT_THAT(h.substr(0, h.find_last_not_of(' ') + 1), ::testing::EndsWith("FFT3D/REVERSE;CONVERT/REAL_PART;"));
    // With three sections a block, the eight sections split into 3, 3 and 2, so the last block is
    // shorter.
    for (const std::int64_t sections : {1, 3, 4}) {
        SCOPED_TRACE(std::to_string(sections) + " sections");
        fs::remove("o.hed"), fs::remove("o.img");
        Filter3d f;
        f.lbig = sections * section;
        f.run("v", "o", "GAUSSIAN", {0.3, 0, 0, 0});
        ASSERT_EQ(f.ierr, 0) << f.printed;
        const Vol got = read_volume("o", n);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-5) << i;
        const std::vector<std::vector<double>> got_ft = transform();
        for (std::size_t loc = 0; loc < got_ft.size(); ++loc)
            for (std::size_t i = 0; i < got_ft[loc].size(); ++i)
                ASSERT_NEAR(got_ft[loc][i], want_ft[loc][i], 1e-5 * std::max(1.0, std::abs(want_ft[loc][i]))) << loc;
        // the sections made in another order than that of the file: the same headers
        EXPECT_EQ(header_words("ft.hed"), want_ft_headers);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
        // A directory lists its entries in no fixed order, so the names are sorted first. The list
        // must be exactly the three pairs: a scratch file left over would be an extra name.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"ft.hed", "ft.img", "o.hed", "o.img", "v.hed", "v.img"}));
    }
}

}  // namespace
