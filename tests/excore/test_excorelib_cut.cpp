// Cutting and padding of sub-images against direct computation image by image.
#include "excore/excorelib_cut.h"

#include <gtest/gtest.h>

#include <fstream>

#include "excore_pairs.h"

namespace {

using namespace kx::testing_excore;
using kx::Idat;

// Fixture for ec_subfile. The tests work on small image pairs in the current directory, so the
// output "o" of one case has to be removed before the next case writes it again.
class SubFile : public PairDir {
protected:
    // Copies locations first to last of the input into an output that starts at ofirst, and
    // returns the printed text. The settings come in by reference because the call writes the
    // resolved size and start back into them, which a test can then compare. ierr starts at 1, so
    // a call that never sets it fails here.
    static std::string cut(kx::EcCut& c, const std::string& in, std::int64_t first, std::int64_t last,
                           const std::string& out = "o", std::int64_t ofirst = 1) {
        kx::EcFile a, b;
        a.file = in, a.first = first, a.last = last;
        b.file = out, b.first = ofirst;
        std::string label(40, ' ');
        std::int64_t ierr = 1;
        const std::string s = captured([&] { kx::ec_subfile(c, a, -1, b, -1, label, 6, true, ierr); });
        EXPECT_EQ(ierr, 0) << s;
        EXPECT_EQ(label.substr(0, 8), "SUBFILE/");
        return s;
    }
    // The lookup delivers a real and an integer form of the value; the origin slots are compared
    // as integers, so the real one is dropped.
    static std::int64_t slot(const Idat& h, const std::string& name) {
        double r = 0;
        std::int64_t i = 0;
        kx::get_from_idat(h, name, r, i);
        return i;
    }
};

// The value names its own location and pixel: location 2, index 0 gives 2001. It stays unique
// while an image has fewer than 1000 pixels, and the largest here has 18 x 18 = 324.
double v(std::int64_t loc, std::int64_t i) { return double(loc * 1000 + i + 1); }

// The input pixel (x, y) of location loc of an ix x iy file, 0 outside.
double at(std::int64_t loc, std::int64_t x, std::int64_t y, std::int64_t ix, std::int64_t iy) {
    // Coordinates count from 1 and y runs fastest. For a 7 x 6 image, (3, 4) of location 2 is
    // index 2 * 6 + 3 = 15, so the value is 2016.
    return x < 1 || x > ix || y < 1 || y > iy ? 0.0 : v(loc, (x - 1) * iy + y - 1);
}

TEST_F(SubFile, SingleCutModesAgainstDirectCopies) {
    constexpr std::int64_t ix = 7, iy = 6;
    make_pair("in", "REAL", ix, iy, 3, v);
    struct Case {
        std::string mode;
        std::int64_t ox, oy, sx, sy;      // given
        std::int64_t wox, woy, wsx, wsy;  // expected
    };
    // GENERAL keeps the given size and start. In the other modes the start is (input - output) / 2
    // + 1 with the division truncated towards zero: CENTER has (7 - 3) / 2 + 1 = 3, PAD has (7 -
    // 14) / 2 + 1 = -2, and SQUAREUP has (7 - 8) / 2 + 1 = 1 beside (6 - 8) / 2 + 1 = 0. A start
    // below 1 means padding in front.
    for (const Case& c : std::vector<Case>{
             {"GENERAL", 7, 6, 1, 1, 7, 6, 1, 1},
             {"GENERAL", 3, 4, -1, 5, 3, 4, -1, 5},
             {"CENTER", 3, 2, 0, 0, 3, 2, 3, 3},
             {"PAD", 0, 0, 0, 0, 14, 12, -2, -2},
             {"SMALLPAD", 0, 0, 0, 0, 9, 9, 0, 0},  // (6 - 9) / 2 truncates to -1
             {"SQUARE", 0, 0, 0, 0, 6, 6, 1, 1},
             {"SQUAREUP", 0, 0, 0, 0, 8, 8, 1, 0},
         }) {
        SCOPED_TRACE(c.mode + " " + std::to_string(c.ox));
        fs::remove("o.hed"), fs::remove("o.img");
        kx::EcCut k;
        k.mode = c.mode, k.ox = c.ox, k.oy = c.oy, k.sx = c.sx, k.sy = c.sy;
        cut(k, "in", 2, 3);
        EXPECT_EQ((std::vector<std::int64_t>{k.ox, k.oy, k.sx, k.sy}), (std::vector<std::int64_t>{c.wox, c.woy, c.wsx, c.wsy}));
        std::int64_t ox = 0, oy = 0;
        ASSERT_EQ(locations("o", &ox, &oy), 2);
        EXPECT_EQ(ox, c.wox);
        EXPECT_EQ(oy, c.woy);
        // Input locations 2 and 3 land in output locations 1 and 2, so a mix-up of the two
        // numberings would show in the pixel values.
        for (std::int64_t loc = 2; loc <= 3; ++loc) {
            Idat h;
            const std::vector<double> got = read_loc("o", loc - 1, &h);
            for (std::int64_t n = 1; n <= ox; ++n)
                for (std::int64_t p = 1; p <= oy; ++p)
                    ASSERT_EQ(got[std::size_t((n - 1) * oy + p - 1)], at(loc, n + c.wsx - 1, p + c.wsy - 1, ix, iy))
                        << n << "," << p;
            EXPECT_EQ(slot(h, "LOCOLD"), loc);
            EXPECT_EQ(slot(h, "IXOLD"), c.wsx);
            EXPECT_EQ(slot(h, "IYOLD"), c.wsy);
            // The expected value drops to 0 when both starts are 0, as for SMALLPAD. One zero
            // start is not enough: SQUAREUP begins at (1, 0) and still expects 1.
            EXPECT_EQ(slot(h, "IZOLD"), c.wsx == 0 && c.wsy == 0 ? 0 : 1);
        }
    }
}

TEST_F(SubFile, CheckerTilings) {
    // Fields of 4 x 4 without overlap: 16 x 16 gives 4 x 4 fields; 17 x 17 too, with a rest of 1.
    make_pair("a", "REAL", 17, 17, 1, v);
    struct Case {
        std::string mode;
        std::int64_t fields, first_x, first_y, step;
    };
    // With step 3 the five starts along a side are 1, 4, 7, 10 and 13, and the last field ends at
    // 16, inside the 17 pixels. That makes 5 x 5 = 25 fields, against 4 x 4 = 16 at step 4.
    for (const Case& c : std::vector<Case>{{"PERIODIC", 16, 1, 1, 4},
                                           {"FIXED_OVERLAP_CHECKERS", 16, 1, 1, 4},
                                           {"BEST_CHECKERS", 25, 1, 1, 3}}) {
        SCOPED_TRACE(c.mode);
        fs::remove("o.hed"), fs::remove("o.img");
        kx::EcCut k;
        // In the checker modes ox and oy are the field size, and sx and sy are the overlap rather
        // than a start position.
        k.mode = c.mode, k.ox = 4, k.oy = 4, k.sx = 0, k.sy = 0;
        const std::string out = cut(k, "a", 1, 1);
        ASSERT_EQ(locations("o"), c.fields);
        Idat h;
        read_loc("o", 1, &h);
        EXPECT_EQ(slot(h, "IXOLD"), c.first_x);
        EXPECT_EQ(slot(h, "IYOLD"), c.first_y);
        read_loc("o", 2, &h);  // the fields run along the pixels first
        EXPECT_EQ(slot(h, "IXOLD"), c.first_x);
        EXPECT_EQ(slot(h, "IYOLD"), c.first_y + c.step);
        EXPECT_NE(out.find("CUT-IMAGE/CHECKERS information:"), std::string::npos);
    }
    // 18 x 18 fixed-overlap: a rest of 2, the fields start at 2.
    make_pair("b", "REAL", 18, 18, 1, v);
    // Half of the rest goes in front of the first field: 18 - 4 * 4 = 2 leaves a margin of 1 and a
    // start at 2. The rest of 1 above halves to 0, which is why those fields start at 1.
    kx::EcCut k;
    k.mode = "FIXED_OVERLAP_CHECKERS", k.ox = 4, k.oy = 4;
    fs::remove("o.hed"), fs::remove("o.img");
    cut(k, "b", 1, 1);
    Idat h;
    const std::vector<double> got = read_loc("o", 1, &h);
    EXPECT_EQ(slot(h, "IXOLD"), 2);
    EXPECT_EQ(got[0], at(1, 2, 2, 18, 18));
}

TEST_F(SubFile, BoxesAroundCoordinatesWrittenInFileOrder) {
    make_pair("m", "REAL", 10, 10, 2, v);
    // Each line holds x, y and the input location. The locations run 2, 1, 2 on purpose: an output
    // sorted by location would put the boxes in another order.
    std::ofstream("boxes.plt") << "5 5 2\n1 1 1\n8 3 2\n";
    kx::EcCut k;
    k.mode = "APERIODIC", k.ox = 4, k.oy = 4, k.plt = "boxes", k.ccc = 0.5, k.use_ccc = true;
    cut(k, "m", 1, 2);
    ASSERT_EQ(locations("o"), 3);
    struct Want {
        std::int64_t oloc, loc, x, y;
    };
    for (const Want& w : std::vector<Want>{{1, 2, 5, 5}, {2, 1, 1, 1}, {3, 2, 8, 3}}) {
        SCOPED_TRACE(w.oloc);
        Idat h;
        const std::vector<double> got = read_loc("o", w.oloc, &h);
        // The coordinate is the third of the four pixels, so a box starts at x - 2. The box around
        // (1, 1) starts at -1, and its first two lines and columns are zero.
        for (std::int64_t n = 1; n <= 4; ++n)
            for (std::int64_t p = 1; p <= 4; ++p)
                ASSERT_EQ(got[std::size_t((n - 1) * 4 + p - 1)], at(w.loc, n + w.x - 3, p + w.y - 3, 10, 10));
        EXPECT_EQ(slot(h, "LOCOLD"), w.loc);
        EXPECT_EQ(slot(h, "IXMICRO"), w.x - 2);
    }
}

TEST_F(SubFile, RefusalsAreFatalAndLeaveNoOutput) {
    make_pair("r", "REAL", 6, 6, 1, v);
    struct Case {
        std::string mode;
        std::int64_t ox, oy, sx, sy;
        std::string message;
    };
    // Mode names are case-sensitive, so "square" is unknown although SQUARE exists. The 4 x 8
    // field is longer than the 6 pixel line, and an overlap equal to the field size would leave a
    // step of zero.
    for (const Case& c : std::vector<Case>{
             {"", 2, 2, 1, 1, "No CUT-IMAGE mode specified"},
             {"square", 2, 2, 1, 1, "Unknown CUT-IMAGE mode = square"},
             {"PERIODIC", 4, 8, 0, 0, "Wrong input/output line lengths"},
             {"PERIODIC", 4, 4, 4, 0, "Overlap not smaller than the field size"},
             {"APERIODIC", 2, 2, 0, 0, "Cannot open coordinates PLT file nowhere"},
         }) {
        SCOPED_TRACE(c.mode);
        // Runs in the child process of EXPECT_EXIT, which matches the text on stderr; dup2 sends
        // stdout there so that the printed message is seen.
        auto body = [&] {
            dup2(2, 1);
            kx::EcCut k;
            k.mode = c.mode, k.ox = c.ox, k.oy = c.oy, k.sx = c.sx, k.sy = c.sy, k.plt = "nowhere";
            kx::EcFile a, b;
            a.file = "r", a.first = 1, a.last = 1, b.file = "x", b.first = 1;
            std::string label(40, ' ');
            std::int64_t ierr = 0;
            kx::ec_subfile(k, a, -1, b, -1, label, 6, false, ierr);
        };
        EXPECT_EXIT(body(), testing::ExitedWithCode(1), c.message);
        EXPECT_FALSE(fs::exists("x.hed"));
    }
}

}  // namespace
