// The out-of-core 3D transform of volume files against a naive transform.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "../excore/excore_pairs.h"
#include "fft/3d_fftlib.h"
#include "fft/cuda_dummy.h"
#include "fft_oracle.h"

namespace {

using namespace kx::testing_excore;
using kx::Idat;

// Transforms small volume files on disk with kx::ec_fft3d and checks the result against a naive
// transform, a round trip or a second way of computing it. A Range gives locations, direction and
// scratch name to the first fft3d() helper; the second helper takes the whole file and a plain
// direction. The later tests take the results of ec_fft3d as reference for the direct functions,
// which return whether they handled the file and report errors separately in ierr. The engine
// switch is global, so the fixture puts it back after each test.
struct Range {
    std::int64_t first = 0, last = 0, first_out = 1;
    bool forward, reverse;
    std::string scratch;
};

// Passes the range and both direction flags on as given, so that contradictory requests can be
// made too. With first and last at 0 the whole file is taken.
std::int64_t fft3d(const std::string& in, const std::string& out, std::int64_t lbig, const Range& r,
                   std::int64_t ll_dens) {
    Idat hi, ho;
    std::int64_t f = r.first, l = r.last, fo = r.first_out, lo = 0, ierr = 0;
    // The text arguments are blank strings of fixed width: 228 for the history, 80 for the name, 4
    // for the type.
    std::string h1(228, ' '), t1(4, ' '), s1(8, ' '), n1(80, ' '), h2(228, ' '), n2(80, ' '), t2(4, ' '), s2(8, ' '),
        label(40, ' '), entry(40, ' ');
    // buffer holds one section and big the block of sections in memory. Both are sized by the very
    // numbers passed to the call, so a short size in a test is a short array too.
    std::vector<double> buffer(static_cast<std::size_t>(ll_dens)), big(static_cast<std::size_t>(lbig)), params(8, 0.0);
    bool print = false;
    kx::ec_fft3d(6, in, buffer, false, hi, f, l, h1, t1, s1, n1, out, h2, n2, ho, fo, lo, -1, t2, s2, label, r.scratch,
                 big, lbig, r.forward, r.reverse, entry, params, ll_dens, print, ierr);
    return ierr;
}

// The fourth argument picks the overload: a bool comes here and a Range goes to the one above. The
// reverse flag is the opposite of forward, so exactly one direction is set, and the scratch name
// is empty.
std::int64_t fft3d(const std::string& in, const std::string& out, std::int64_t lbig, bool forward,
                   std::int64_t ll_dens, std::string entry = std::string(40, ' '), bool print = false) {
    Idat hi, ho;
    std::int64_t f = 0, l = 0, fo = 1, lo = 0, ierr = 0;
    std::string h1(228, ' '), t1(4, ' '), s1(8, ' '), n1(80, ' '), h2(228, ' '), n2(80, ' '), t2(4, ' '), s2(8, ' '),
        label(40, ' ');
    std::vector<double> buffer(static_cast<std::size_t>(ll_dens)), big(static_cast<std::size_t>(lbig)), params(8, 0.0);
    kx::ec_fft3d(6, in, buffer, false, hi, f, l, h1, t1, s1, n1, out, h2, n2, ho, fo, lo, -1, t2, s2, label, "", big,
                 lbig, forward, !forward, entry, params, ll_dens, print, ierr);
    return ierr;
}

class OutOfCoreFft3d : public PairDir {
protected:
    // The switch is restored here and not at the end of a test body, since a failed ASSERT leaves
    // the body early.
    void TearDown() override {
        kx::fftw_module.use_fftw = saved_;
        PairDir::TearDown();
    }
    // The history text of location loc.
    static std::string history_of(const std::string& base, std::int64_t loc) {
        Idat h;
        read_loc(base, loc, &h);
        std::string hist(228, ' ');
        kx::idat_get_text(h, 200, 228, hist);
        // Cuts the trailing blanks. For a text of blanks only, find_last_not_of gives npos, npos +
        // 1 wraps to 0 and the result is empty.
        return hist.substr(0, hist.find_last_not_of(' ') + 1);
    }
    // Read when the fixture is built, before the test body can change the switch.
    bool saved_ = kx::fftw_module.use_fftw;
};

// The phase runs on with loc * 131, so sections differ from each other, and the steps of period 5
// do not line up with the edges 4, 8 and 24.
double voxel(std::int64_t loc, std::int64_t i) {
    return std::sin(0.37 * static_cast<double>(loc * 131 + i)) + 0.25 * static_cast<double>(i % 5);
}

TEST_F(OutOfCoreFft3d, ForwardEqualsTheNaiveTransformAndReverseReturnsTheVolume) {
    constexpr std::int64_t n = 8;
    for (const bool fftw : {true, false})
        for (const std::int64_t sections : {2, 4, 8}) {
            SCOPED_TRACE(std::to_string(sections) + (fftw ? " fftw" : " built-in"));
            kx::fftw_module.use_fftw = fftw;
            make_pair("vol", "REAL", n, n, n, voxel);
            // Two numbers for each of the 64 pixels: 128 doubles for n = 8. The big buffer then
            // holds 2, 4 or all 8 sections, which takes the transform through partial and complete
            // loads.
            const std::int64_t section = 2 * n * n;
            std::string o;
            std::int64_t err = 1;
            // The volume is written without an entry in slot 61. The call must warn that it sees a
            // series of 2D images and still transform it.
            o = captured([&] { err = fft3d("vol", "ft", sections * section, true, section, std::string(40, ' '), true); });
            ASSERT_EQ(err, 0) << o;
            EXPECT_TRUE(has_line(o, "**WARNING: Input file only contains a series of 2D images")) << o;
            // f[z][x][y] and its naive transform F[cz][cx][cy]; the file holds section cx, line cy,
            // element cz, scaled by 1/n.
            kx::testing_fft::Vec f(static_cast<std::size_t>(2 * n * n * n), 0.0);
            for (std::int64_t z = 0; z < n; ++z) {
                const std::vector<double> s = read_loc("vol", z + 1);
                // Only the real parts are filled; the imaginary parts keep their 0.
                for (std::int64_t i = 0; i < n * n; ++i) f[static_cast<std::size_t>(2 * (z * n * n + i))] = s[i];
            }
            const kx::testing_fft::Vec F = kx::testing_fft::naive_dft(f, {n, n, n}, -1);
            Idat h;
            double worst = 0;
            // The axes change places between the two arrays. With a = 1, b = 2, c = 3 and n = 8
            // the file value is element 2 * (2 * 8 + 3) = 38 of section 2, and its partner is F
            // element 2 * ((3 * 8 + 1) * 8 + 2) = 404.
            for (std::int64_t a = 0; a < n; ++a) {
                const std::vector<double> s = read_loc("ft", a + 1, &h);
                for (std::int64_t b = 0; b < n; ++b)
                    for (std::int64_t c = 0; c < n; ++c)
                        for (int p = 0; p < 2; ++p)
                            worst = std::max(worst, std::fabs(s[static_cast<std::size_t>(2 * (b * n + c) + p)] -
                                                              F[static_cast<std::size_t>(2 * ((c * n + a) * n + b) + p)] / n));
            }
            EXPECT_LT(worst, 1e-4);
            std::string hist(228, ' ');
            kx::idat_get_text(h, 200, 228, hist);
            EXPECT_NE(hist.find("FFT3D/FORWARD"), std::string::npos) << hist;
            std::int64_t ix = 0, iy = 0;
            EXPECT_EQ(locations("ft", &ix, &iy), n);

            // The round trip must return the volume without a further factor. As the forward
            // result is scaled by 1/n, the reverse has to bring the remaining 1/n² of the full
            // 1/n³, which is 1/64 for n = 8.
            ASSERT_EQ(fft3d("ft", "back", sections * section, false, section), 0);
            std::string t;
            for (std::int64_t z = 1; z <= n; ++z) {
                const std::vector<double> r = read_loc("back", z, nullptr, &t), v = read_loc("vol", z);
                EXPECT_EQ(t, "REAL");
                double w = 0;
                for (std::size_t i = 0; i < v.size(); ++i) w = std::max(w, std::fabs(r[i] - v[i]));
                EXPECT_LT(w, 1e-4) << "section " << z;
            }
            // The library's image files are closed before the pairs are deleted, because the next
            // round writes new pairs under the same names.
            kx::close_imfiles();
            for (const char* p : {"vol", "ft", "back"}) {
                fs::remove(std::string(p) + ".hed");
                fs::remove(std::string(p) + ".img");
            }
        }
}

TEST_F(OutOfCoreFft3d, RefusalsWithTheirMessages) {
    // The inputs each miss one condition: a single image, sections of 4 x 6, and a file of two
    // volumes with 4 sections each. The cube is sound and is refused only through the arguments.
    make_pair("one", "REAL", 4, 4, 1, voxel);
    make_pair("box", "REAL", 4, 6, 4, voxel);
    make_pair("cube", "REAL", 4, 4, 4, voxel);
    make_pair("two", "REAL", 4, 4, 8, voxel, [](Idat& h, std::int64_t) { h.idat(61) = 4; });
    struct Case {
        std::string in, out, message;
        std::int64_t ll_dens;
        // The default asks for a forward transform of the whole file to output location 1. Cases
        // about the range or the direction replace it.
        Range r = {0, 0, 1, true, false, ""};
    };
    // Every refusal comes before anything is written: no output pair is left.
    for (const Case& c : std::vector<Case>{
             {"one", "o1", "**ERROR: Input only contains one 2D image", 32},
             {"cube", "o2", "         Memory needed (IXLP1*IYLP1*2): 32", 31},
             {"cube", "cube", "         The input type MUST be COMP but is: REAL", 32},
             {"box", "o3", "**ERROR: Only cubic volumes from location 1 can be transformed (EC_FFT3D)", 48},
             {"cube", "o4", "         Sizes = 4 x 4 x 3, locations 2 ... 4, first output location 1", 32,
              {2, 4, 1, true, false, ""}},
             {"two", "o5", "         Sizes = 4 x 4 x 4, locations 1 ... 8, first output location 1", 32},
             {"cube", "o6", "         Sizes = 4 x 4 x 4, locations 1 ... 4, first output location 3", 32,
              {0, 0, 3, true, false, ""}},
             {"cube", "o7", "**ERROR: FT option (forw/reverse) not specified", 32, {0, 0, 1, false, false, ""}},
             {"cube", "o8", "**ERROR: FT option (forw/reverse) not specified", 32, {0, 0, 1, true, true, ""}}}) {
        // Starts at 0 so that the 1 expected below must come from the call.
        std::int64_t err = 0;
        // A 4 x 4 section needs 4 * 4 * 2 = 32 doubles, so 31 is one too few, and the 4 x 6 box
        // gets its 48 so that its shape is what is refused.
        const std::string o = captured([&] { err = fft3d(c.in, c.out, 1000, c.r, c.ll_dens); });
        EXPECT_EQ(err, 1) << c.in;
        EXPECT_TRUE(has_line(o, c.message)) << o;
        // Where input and output are the same name the pair exists from the start, so its presence
        // says nothing.
        if (c.out != c.in) {
            EXPECT_FALSE(fs::exists(c.out + ".hed")) << c.out;
            EXPECT_FALSE(fs::exists(c.out + ".img")) << c.out;
        }
    }
}

TEST_F(OutOfCoreFft3d, ForwardThroughTheScratchPairFillsTheOutput) {
    // A complex volume whose COMPLEX slot is 0 with a scratch name: the transform is made in the
    // scratch pair and brought into the output; it equals the transform made in the output.
    constexpr std::int64_t n = 4, section = 2 * n * n;
    make_pair("z", "COMP", n, n, n, voxel);
    // The reference run has no scratch name and makes the transform in the output pair itself.
    ASSERT_EQ(fft3d("z", "direct", 4 * section, Range{0, 0, 1, true, false, ""}, section), 0);
    std::string o;
    std::int64_t err = 1;
    o = captured([&] { err = fft3d("z", "viascratch", 4 * section, Range{0, 0, 1, true, false, "scr"}, section); });
    ASSERT_EQ(err, 0) << o;
    std::string t;
    ASSERT_EQ(locations("viascratch", nullptr, nullptr, &t), n);
    EXPECT_EQ(t, "COMP");
    // The values are compared for equality and without a tolerance: the way through the scratch
    // pair may not change a single number.
    for (std::int64_t loc = 1; loc <= n; ++loc) EXPECT_EQ(read_loc("viascratch", loc), read_loc("direct", loc));
    EXPECT_TRUE(fs::exists("scr.hed"));  // the scratch pair stays for the caller
}

TEST_F(OutOfCoreFft3d, DirectWaysEqualTheConvertingTransformForEveryBuffer) {
    // The direct forward transform of a real cube and the direct reverse transform into a real
    // pair give the values and histories of ec_fft3d (which converts and transforms in place),
    // with a buffer of one section, of blocks that do not divide the sections, and of the whole
    // volume; the reverse leaves its transform file as it was, and no scratch file stays. An edge
    // of 24 takes the transposes' whole tiles of 16 and the rows and columns beyond them.
    for (const std::int64_t n : {std::int64_t{8}, std::int64_t{24}}) {
    SCOPED_TRACE("edge " + std::to_string(n));
    const std::int64_t section = 2 * n * n;
    // The second edge must not meet the pairs of the first. On the first pass there is nothing to
    // delete, and fs::remove then just returns false.
    for (const char* p : {"vol", "ft", "back"}) fs::remove(std::string(p) + ".hed"), fs::remove(std::string(p) + ".img");
    // Slot 61 is set to the edge here, because the direct forward way declines a stack without it.
    make_pair("vol", "REAL", n, n, n, voxel, [n](Idat& h, std::int64_t) { h.idat(61) = n; });
    ASSERT_EQ(fft3d("vol", "ft", n * section, true, section), 0);
    // The transform is kept in memory together with its histories, since the following reverse run
    // uses ft as its scratch pair and destroys the values on disk.
    std::vector<std::vector<double>> ft;
    std::vector<std::string> ft_history;
    for (std::int64_t loc = 1; loc <= n; ++loc) ft.push_back(read_loc("ft", loc)), ft_history.push_back(history_of("ft", loc));
    // The reverse with the transform file as its scratch pair, which it overwrites.
    ASSERT_EQ(fft3d("ft", "back", n * section, Range{0, 0, 1, false, true, "ft"}, section), 0);
    // Three sections fit edge 8 only as 3 + 3 + 2, which leaves a short last block, while edge 24
    // divides evenly.
    for (const std::int64_t sections : {std::int64_t{1}, std::int64_t{3}, n}) {
        SCOPED_TRACE(std::to_string(sections) + " sections");
        std::vector<double> buffer(section), big(static_cast<std::size_t>(sections * section));
        std::int64_t f = 0, l = 0, fo = 1, lo = 0, ierr = 1;
        bool print = false;
        // The return value says that the direct way took the file, and ierr whether it succeeded.
        // Both are needed, since a declined call leaves ierr alone.
        ASSERT_TRUE(kx::ec_fft3d_forward_from_real(6, "vol", buffer, false, f, l, "ft2", fo, lo, big, sections * section,
                                                  std::string(40, ' '), section, print, ierr));
        ASSERT_EQ(ierr, 0);
        // The range went in as 0, 0 and comes back as the real first and last location, with the
        // last output location in lo.
        EXPECT_EQ(f, 1);
        EXPECT_EQ(l, n);
        EXPECT_EQ(lo, n);
        // The forward call left 0 here, so it is set to 1 again to make the reverse call prove its
        // own success.
        ierr = 1;
        ASSERT_TRUE(kx::ec_fft3d_reverse_to_real(6, "ft2", buffer, false, "back2", big, sections * section,
                                                std::string(40, ' '), section, print, ierr));
        ASSERT_EQ(ierr, 0);
        std::string t;
        ASSERT_EQ(locations("ft2", nullptr, nullptr, &t), n);
        EXPECT_EQ(t, "COMP");
        ASSERT_EQ(locations("back2", nullptr, nullptr, &t), n);
        EXPECT_EQ(t, "REAL");
        for (std::int64_t loc = 1; loc <= n; ++loc) {
            const std::vector<double>& a = ft[static_cast<std::size_t>(loc - 1)];
            const std::vector<double> b = read_loc("ft2", loc);
            const std::vector<double> r = read_loc("back", loc), q = read_loc("back2", loc);
            ASSERT_EQ(a.size(), b.size());
            ASSERT_EQ(r.size(), q.size());
            // The tolerance is relative for values above 1 in size and absolute below: 200 may be
            // off by 0.002, 0.1 by 0.00001.
            for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-5 * std::max(1.0, std::fabs(a[i]))) << loc;
            for (std::size_t i = 0; i < r.size(); ++i) ASSERT_NEAR(r[i], q[i], 1e-5) << loc;
            EXPECT_EQ(history_of("ft2", loc), ft_history[static_cast<std::size_t>(loc - 1)]);
            EXPECT_EQ(history_of("back2", loc), history_of("back", loc));
        }
        // The text names the conversion step although the real cube went in directly, so a reader
        // of the header cannot tell which way was taken.
        EXPECT_EQ(history_of("ft2", 1), "madeCONVERT/COMP;FFT3D/FORWARD;");
        EXPECT_EQ(history_of("back2", 1), "madeCONVERT/COMP;FFT3D/FORWARD;FFT3D/REVERSE;CONVERT/REAL_PART;");
        // Only the pairs are there.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted before the comparison.
        // A leftover scratch file would show as an extra name.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"back.hed", "back.img", "back2.hed", "back2.img", "ft.hed", "ft.img",
                                                   "ft2.hed", "ft2.img", "vol.hed", "vol.img"}));
        // Only the pairs of the direct way go. ft and back stay, as back is read again for the
        // next buffer size.
        for (const char* p : {"ft2", "back2"}) {
            fs::remove(std::string(p) + ".hed");
            fs::remove(std::string(p) + ".img");
        }
    }
    }
}

TEST_F(OutOfCoreFft3d, DirectWaysLeaveOtherFilesToTheConvertingTransform) {
    // Where a direct way does not apply it says so and writes nothing.
    constexpr std::int64_t n = 4, section = 2 * n * n;
    // Gives the header the sections-per-volume entry. The pair named stack is made without it and
    // differs from cube in that alone.
    auto cube = [](Idat& h, std::int64_t) { h.idat(61) = n; };
    make_pair("cube", "REAL", n, n, n, voxel, cube);
    make_pair("ccube", "COMP", n, n, n, voxel, cube);
    make_pair("stack", "REAL", n, n, n, voxel);
    make_pair("box", "REAL", n, n + 2, n, voxel, cube);
    struct Case {
        std::string in;
        bool forward;
        std::int64_t lbig, first = 0, first_out = 1;
    };
    // The forward cases are a complex input, a stack without volume entry, unequal sides, a big
    // buffer one double short of a section, a first input location of 2 and a first output
    // location of 2. The reverse cases are a real input and again the short buffer. The box gets 6
    // * 32 = 192 doubles, enough for its 4 sections of 48, so memory is not why it is declined.
    for (const Case& c : std::vector<Case>{{"ccube", true, 4 * section},
                                           {"stack", true, 4 * section},
                                           {"box", true, 6 * section},
                                           {"cube", true, section - 1},
                                           {"cube", true, 4 * section, 2},
                                           {"cube", true, 4 * section, 0, 2},
                                           {"cube", false, 4 * section},
                                           {"ccube", false, section - 1}}) {
        SCOPED_TRACE(c.in + (c.forward ? " forward" : " reverse"));
        // Two 4 x 4 sections are 64 doubles, which also covers the 48 of a box section.
        std::vector<double> buffer(section * 2), big(static_cast<std::size_t>(c.lbig));
        // 7 is a marker: a way that declines must leave ierr untouched, so that the caller can go
        // on to the converting transform with it.
        std::int64_t f = c.first, l = 0, fo = c.first_out, lo = 0, ierr = 7;
        bool print = false;
        const bool done =
            c.forward ? kx::ec_fft3d_forward_from_real(6, c.in, buffer, false, f, l, "o", fo, lo, big, c.lbig,
                                                       std::string(40, ' '), 2 * section, print, ierr)
                      : kx::ec_fft3d_reverse_to_real(6, c.in, buffer, false, "o", big, c.lbig, std::string(40, ' '),
                                                     2 * section, print, ierr);
        EXPECT_FALSE(done);
        EXPECT_EQ(ierr, 7);
        EXPECT_FALSE(fs::exists("o.hed"));
    }
}

}  // namespace
