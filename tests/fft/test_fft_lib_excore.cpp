// The out-of-core 2D transform of image files against the in-core centred transform.
#include "fft/fft_lib_excore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <random>
#include <utility>

#include "../excore/excore_pairs.h"
#include "fft/cuda_dummy.h"
#include "fft/fft_lib.h"
#include "fft_oracle.h"

namespace {

using namespace kx::testing_excore;
using kx::Idat;

// What a call of the wrapper below hands back. The type starts as four blanks, the fixed width of
// the type strings in these calls, so a value in it must have come from the transform.
struct FftCall {
    std::int64_t ierr = 0;
    std::string type_out = std::string(4, ' ');
};

// Supplies the long argument list of ec_fft2d with blank strings of fixed width and zero counters,
// so a test names just the files, the buffer and the direction. The direction goes over as two
// flags, forward and its negation, so exactly one is set; the case with neither needs a direct
// call.
FftCall fft2d(const std::string& in, const std::string& out, std::int64_t lbig, bool forward,
              const std::string& scratch = "", bool print = false) {
    FftCall c;
    Idat hi, ho;
    std::int64_t f = 0, l = 0, fo = 1, lo = 0;
    std::string h1(228, ' '), t1(4, ' '), s1(8, ' '), n1(80, ' '), h2(228, ' '), n2(80, ' '), s2(8, ' '),
        label(40, ' '), entry(40, ' ');
    // The work buffer holds exactly the lbig doubles that are announced to the routine further on.
    // The two must agree, because the tests use lbig to force work in several pieces.
    std::vector<double> big(static_cast<std::size_t>(lbig)), params(8, 0.0);
    bool scale = false;
    kx::ec_fft2d(6, in, {}, false, hi, f, l, h1, t1, s1, n1, out, h2, n2, ho, fo, lo, -1, c.type_out, s2, label,
                 scratch, big, lbig, forward, !forward, entry, params, scale, print, c.ierr);
    return c;
}

// Puts the engine switch back after each test. The switch is global, so a test that left it
// changed would decide the engine of whatever runs next in the same process.
class OutOfCoreFft : public PairDir {
protected:
    void TearDown() override {
        kx::fftw_module.use_fftw = saved_;
        PairDir::TearDown();
    }
    // Read when the fixture is constructed, which GoogleTest does anew for each test and before
    // its body, so this is the value from before any change.
    bool saved_ = kx::fftw_module.use_fftw;
};

double noise(std::int64_t loc, std::int64_t i) {
    // Seeding from location and index makes each value independent of the order of calls: location
    // 1, element 5 uses seed 100008 every time. Expected images can therefore be computed again
    // instead of being stored.
    std::mt19937_64 g(static_cast<std::uint64_t>(loc * 100003 + i));
    return std::uniform_real_distribution<double>(-2, 2)(g);
}

void expect_close(const std::vector<double>& a, const std::vector<double>& b, double tol) {
    // A failed size check returns from this helper before the loop could index past the shorter
    // vector. The calling test carries on, since ASSERT leaves only the function it stands in.
    ASSERT_EQ(a.size(), b.size());
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
    EXPECT_LT(worst, tol);
}

TEST_F(OutOfCoreFft, EqualsTheInCoreTransformForwardAndReverse) {
    struct Case {
        std::int64_t nx, ny, lines, back_lines;  // transposition buffers in lines, forward and reverse
    };
    // The smallest buffers the factorisation accepts (the largest prime factor of the line
    // count), buffers between, and whole images.
    const std::vector<Case> cases = {
        {16, 16, 2, 2}, {16, 16, 16, 16}, {16, 12, 2, 3}, {16, 12, 5, 12}, {12, 20, 3, 5},
        {12, 20, 12, 7}, {9, 15, 3, 5},   {15, 9, 5, 3},  {8, 1, 2, 1},
    };
    // Both engines run through the same cases, so each must cope with the smallest buffers as well
    // as with whole images.
    for (const bool fftw : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny) + " lines " + std::to_string(c.lines) +
                         (fftw ? " fftw" : " built-in"));
            kx::fftw_module.use_fftw = fftw;
            make_pair("img", "REAL", c.nx, c.ny, 2, noise);
            // One complex line takes 2 * ny doubles. For 16 x 12 with 2 lines that is 2 * 12 * 2 =
            // 48 doubles, against 384 for the whole image as complex numbers.
            const std::int64_t lbig = c.lines * c.ny * 2;
            const FftCall f = fft2d("img", "ft", lbig, true);
            ASSERT_EQ(f.ierr, 0);
            // The type handed back is REAL, while the type stored in the output file, checked
            // next, is COMP. The two are separate results and must not be taken for one another.
            EXPECT_EQ(f.type_out.substr(0, 4), "REAL");
            std::int64_t ix = 0, iy = 0;
            std::string t;
            EXPECT_EQ(locations("ft", &ix, &iy, &t), 2);
            EXPECT_EQ(t, "COMP");
            EXPECT_EQ(ix, c.ny);  // stored transposed
            EXPECT_EQ(iy, c.nx);
            for (std::int64_t loc = 1; loc <= 2; ++loc) {
                const std::vector<double> r = read_loc("img", loc);
                // The in-core reference starts from the same real image, interleaved with zero
                // imaginary parts, and is transformed in place.
                std::vector<double> z(2 * r.size(), 0.0);
                for (std::size_t i = 0; i < r.size(); ++i) z[2 * i] = r[i];
                std::int64_t nx = c.nx, ny = c.ny, err = 0;
                kx::inc2d_fft2d(z, nx, ny, true, true, true, err);
                ASSERT_EQ(err, 0);
                // The comparison is element by element, so z must be in the same transposed order
                // as the file. The tolerance grows with the image: for 16 x 16 it is 2e-5 * 16 =
                // 3.2e-4.
                expect_close(read_loc("ft", loc), z, 2e-5 * std::sqrt(static_cast<double>(c.nx * c.ny)));
            }
            // Reverse: back to the image with its own sizes.
            const FftCall b = fft2d("ft", "back", c.back_lines * c.nx * 2, false);
            ASSERT_EQ(b.ierr, 0);
            EXPECT_EQ(locations("back", &ix, &iy), 2);
            EXPECT_EQ(ix, c.nx);
            EXPECT_EQ(iy, c.ny);
            for (std::int64_t loc = 1; loc <= 2; ++loc) {
                const std::vector<double> r = read_loc("img", loc), z = read_loc("back", loc);
                std::vector<double> re(r.size());
                // The reverse transform leaves complex numbers. The real parts must give the image
                // back, and the imaginary parts must vanish because the image was real.
                for (std::size_t i = 0; i < r.size(); ++i) {
                    re[i] = z[2 * i];
                    EXPECT_NEAR(z[2 * i + 1], 0.0, 1e-4);
                }
                expect_close(re, r, 1e-4);
            }
            // The next case uses the same three names with other sizes, so the files are closed
            // and then removed before it starts.
            kx::close_imfiles();
            for (const char* n : {"img", "ft", "back"}) {
                fs::remove(std::string(n) + ".hed");
                fs::remove(std::string(n) + ".img");
            }
        }
}

// The column pass of non-square images keeps its plan per direction; replacing the forward one
// names its owner "EC_BASIC_FFT2DD" in the "destroyed" line, every other line "EC_BASIC_FFT2D".
TEST_F(OutOfCoreFft, ColumnPlanDebugLines) {
    kx::fftw_module.use_fftw = true;
    const bool dbg = kx::fftw_module.dbg_fftw;
    kx::fftw_module.dbg_fftw = true;
    std::string out;
    // Two different sizes are needed: the second cannot use the plan made for the first, and it is
    // this replacement that prints the "destroyed" line.
    for (const auto& [nx, ny] : {std::pair<std::int64_t, std::int64_t>{16, 12}, {12, 20}}) {
        make_pair("img", "REAL", nx, ny, 1, noise);
        // The ASSERT stands in a lambda, so a failure leaves only the lambda; the loop and the
        // restoring of the debug flag below still run.
        out += captured([&] { ASSERT_EQ(fft2d("img", "ft", nx * ny * 2, true).ierr, 0); });
        kx::close_imfiles();
        for (const char* n : {"img", "ft"}) {
            fs::remove(std::string(n) + ".hed");
            fs::remove(std::string(n) + ".img");
        }
    }
    // Restored by hand and before the checks, because the fixture looks after use_fftw alone.
    kx::fftw_module.dbg_fftw = dbg;
    EXPECT_TRUE(has_line(out, "EC_BASIC_FFT2DD::PLAN_F destroyed")) << out;
    // This text is no part of the line expected above, since there a second D stands before the
    // colons. The two checks therefore tell the two owners apart.
    EXPECT_FALSE(has_line(out, "EC_BASIC_FFT2D::PLAN_F destroyed")) << out;
    EXPECT_TRUE(has_line(out, "EC_BASIC_FFT2D::PLAN_F initialized")) << out;
}

TEST_F(OutOfCoreFft, ComplexInputInPlaceAndTheSummary) {
    make_pair("z", "COMP", 8, 8, 1, [](std::int64_t, std::int64_t i) { return i == 2 * (4 * 8 + 4) ? 1.0 : 0.0; });
    std::string out;
    FftCall f;
    // Input and output are the same pair, which works here because it is already COMP. The buffer
    // of 128 doubles takes the whole image, as the summary line checked below says.
    out = captured([&] { f = fft2d("z", "z", 8 * 8 * 2, true, "", true); });
    ASSERT_EQ(f.ierr, 0);
    EXPECT_TRUE(has_line(out, "Image thus fits in CORE")) << out;
    EXPECT_TRUE(has_line(out, "Number of lines in image    :        8")) << out;
    // The centre impulse gives 1/sqrt(nx*ny) everywhere.
    for (std::size_t i = 0; i < 128; i += 2) {
        EXPECT_NEAR(read_loc("z", 1)[i], 1.0 / 8.0, 1e-6);
        EXPECT_NEAR(read_loc("z", 1)[i + 1], 0.0, 1e-6);
    }
}

TEST_F(OutOfCoreFft, RefusalsLeaveNoOutput) {
    make_pair("prime", "REAL", 7, 4, 1, noise);
    make_pair("real", "REAL", 4, 4, 1, noise);
    // Seven lines with room for three: 7 is prime, so no split of the line count fits the buffer.
    // EXPECT_EXIT matches its pattern against stderr only, hence the dup2 that sends stdout there;
    // it acts in the child process and leaves the test's own stdout alone.
    auto no_factorisation = [] {
        dup2(2, 1);
        fft2d("prime", "ft", 3 * 4 * 2, true);
    };
    EXPECT_EXIT(no_factorisation(), testing::ExitedWithCode(1), "cannot be factorized with buffersize");
    // The child works in the same directory, so an output pair it had begun would be visible here.
    EXPECT_FALSE(fs::exists("ft.hed"));
    auto missing = [] {
        dup2(2, 1);
        fft2d("nothere", "ft", 100, true);
    };
    EXPECT_EXIT(missing(), testing::ExitedWithCode(1), "Cannot open input file \\(EC_FFT2D\\)");
    // A transform in place needs a complex input, as its result is complex; a REAL pair named as
    // its own output is turned down.
    auto same_real = [] {
        dup2(2, 1);
        fft2d("real", "real", 100, true);
    };
    EXPECT_EXIT(same_real(), testing::ExitedWithCode(1), "The input type MUST be COMP but is: REAL");

    // No direction: refused before the pair is opened, the file untouched.
    const std::vector<double> before = read_loc("real", 1);
    Idat h;
    std::int64_t f = 0, l = 0, ierr = 0, zero = 0;
    std::string hs(228, ' '), t(4, ' '), s(8, ' '), n(80, ' '), e(40, ' ');
    std::vector<double> big(100);
    const std::string o = captured([&] {
        // Both direction flags are false. This refusal comes back as status 1 and does not end the
        // process, so it is tested with captured output instead of EXPECT_EXIT.
        kx::ec_basic_fft2d(6, "real", {}, false, h, f, l, hs, t, s, n, big, 100, false, false, e, zero, zero, false, ierr);
    });
    EXPECT_EQ(ierr, 1);
    EXPECT_TRUE(has_line(o, "**ERROR: FT option (forw/reverse) not specified")) << o;
    EXPECT_EQ(read_loc("real", 1), before);
}

}  // namespace

namespace {

using namespace kx::testing_excore;
using kx::Idat;

// Runs ec_crosscor with fixed scratch names and a buffer of 4096 doubles, ample for these tests: a
// complex 16 x 16 image needs 512. The status is returned, and the output type is copied only if
// the caller passes a place for it.
std::int64_t crosscor(const std::string& in, std::int64_t first, std::int64_t last, const std::string& ref,
                      const std::string& out, std::int64_t first_out, const std::string& mode, bool remove,
                      std::string* type_out = nullptr) {
    Idat h;
    std::int64_t fr = 1, lr = 0, lo = 0, ierr = 0;
    std::string hs(228, ' '), t(4, ' '), s(8, ' '), n(80, ' '), to(4, ' '), e(40, ' ');
    std::vector<double> big(4096);
    kx::ec_crosscor(6, in, {}, h, first, last, hs, t, s, n, ref, fr, lr, to, out, first_out, lo, "scr_ref",
                    "scr_prod", remove, big, 4096, e, mode, false, ierr);
    if (type_out) *type_out = to;
    return ierr;
}

// Position (line, pixel), 1-based, of the largest value of an image of ny pixels a line.
std::pair<std::int64_t, std::int64_t> peak(const std::vector<double>& v, std::int64_t ny) {
    const auto it = std::max_element(v.begin(), v.end());
    const std::int64_t i = it - v.begin();
    return {i / ny + 1, i % ny + 1};
}

class OutOfCoreCorrelation : public PairDir {};

TEST_F(OutOfCoreCorrelation, PeaksAtTheShiftOfTheInput) {
    constexpr std::int64_t nx = 16, ny = 12;
    // The reference continues periodically in both directions. The remainder in C++ keeps the
    // sign, so nx is added before the second one: x = -3 gives (-3 + 16) % 16 = 13.
    auto ref = [](std::int64_t x, std::int64_t y) { return noise(1, ((x % nx + nx) % nx) * ny + (y % ny + ny) % ny); };
    make_pair("ref", "REAL", nx, ny, 1, [&](std::int64_t, std::int64_t i) { return ref(i / ny, i % ny); });
    // Locations: noise, the reference, the reference shifted by (3, -2).
    make_pair("in", "REAL", nx, ny, 3, [&](std::int64_t loc, std::int64_t i) {
        const std::int64_t x = i / ny, y = i % ny;
        // Reading at x - 3 and y + 2 moves the content by +3 lines and -2 pixels, cyclically, so
        // no part of the reference is lost and the match stays exact.
        return loc == 1 ? noise(9, i) : loc == 2 ? ref(x, y) : ref(x - 3, y + 2);
    });
    for (const std::string mode : {"CCF", "MCF"}) {
        SCOPED_TRACE(mode);
        std::string t;
        // Only input locations 2 and 3 are correlated, and the results are written from location 1
        // on. Output 1 thus belongs to the unshifted image and output 2 to the shifted one.
        ASSERT_EQ(crosscor("in", 2, 3, "ref", "cc", 1, mode, false, &t), 0);
        EXPECT_EQ(t.substr(0, 4), "REAL");
        std::int64_t ix = 0, iy = 0;
        std::string type;
        EXPECT_EQ(locations("cc", &ix, &iy, &type), 2);
        EXPECT_EQ(ix, nx);
        EXPECT_EQ(iy, ny);
        EXPECT_EQ(type, "REAL");
        EXPECT_EQ(peak(read_loc("cc", 1), ny), std::make_pair(nx / 2 + 1, ny / 2 + 1));
        // Zero shift lies at (9, 7), so the shift (3, -2) must put the peak at (12, 5).
        EXPECT_EQ(peak(read_loc("cc", 2), ny), std::make_pair(nx / 2 + 1 + 3, ny / 2 + 1 - 2));
        // The scratch pairs stay because these calls pass remove as false. They are still there
        // when the last call of this test, with remove true, has to get rid of them.
        EXPECT_TRUE(fs::exists("scr_ref.hed"));
        EXPECT_TRUE(fs::exists("scr_prod.hed"));
        kx::close_imfiles();
    }
    // The CCF of the reference with itself at zero shift is the sum of squares over sqrt(nx*ny).
    ASSERT_EQ(crosscor("in", 2, 2, "ref", "self", 1, "CCF", true), 0);
    const std::vector<double> r = read_loc("ref", 1);
    double sq = 0;
    for (double v : r) sq += v * v;
    // Element 8 * 12 + 6 = 102 is the zero shift counted from 0.
    EXPECT_NEAR(read_loc("self", 1)[(nx / 2) * ny + ny / 2], sq / std::sqrt(double(nx * ny)), 1e-3);
    EXPECT_FALSE(fs::exists("scr_ref.hed"));
    EXPECT_FALSE(fs::exists("scr_prod.hed"));
}

TEST_F(OutOfCoreCorrelation, RefusesOtherSizesAndModes) {
    make_pair("small", "REAL", 8, 8, 1, noise);
    make_pair("large", "REAL", 16, 16, 1, noise);
    auto larger_input = [] {
        dup2(2, 1);
        crosscor("large", 1, 1, "small", "o", 1, "CCF", true);
    };
    EXPECT_EXIT(larger_input(), testing::ExitedWithCode(1), "Use PAD-IMAGE option CENTER to enlarge the reference");
    auto smaller_input = [] {
        dup2(2, 1);
        crosscor("small", 1, 1, "large", "o", 1, "CCF", true);
    };
    EXPECT_EXIT(smaller_input(), testing::ExitedWithCode(1), "do not have the same size\\.\n\n \\*\\*ERROR: An error");
    // Input and reference have the same size here, so that the mode is the only thing left to
    // refuse.
    auto bad_mode = [] {
        dup2(2, 1);
        crosscor("small", 1, 1, "small", "o", 1, "XCF", true);
    };
    EXPECT_EXIT(bad_mode(), testing::ExitedWithCode(1), "No MODE specified");
    EXPECT_FALSE(fs::exists("o.hed"));
    // A reference range of two images is no reference image.
    make_pair("refs", "REAL", 8, 8, 2, noise);
    // Calls ec_crosscor directly, as the helper above fixes the reference range itself and offers
    // no way to ask for locations 1 to 2.
    auto two_references = [] {
        dup2(2, 1);
        Idat h;
        std::int64_t f = 1, l = 1, fr = 1, lr = 2, fo = 1, lo = 0, ierr = 0;
        std::string hs(228, ' '), t(4, ' '), s(8, ' '), n(80, ' '), to(4, ' '), e(40, ' ');
        std::vector<double> big(4096);
        kx::ec_crosscor(6, "small", {}, h, f, l, hs, t, s, n, "refs", fr, lr, to, "o", fo, lo, "scr_ref", "scr_prod",
                        true, big, 4096, e, "CCF", false, ierr);
    };
    EXPECT_EXIT(two_references(), testing::ExitedWithCode(1),
                "The reference must be one image \\(EC_CROSSCOR\\)\n  +Reference locations = 1,2");
    EXPECT_FALSE(fs::exists("o.hed"));
}

TEST_F(OutOfCoreCorrelation, RefusesAnOutputBehindTheFirstInputInTheSameFile) {
    make_pair("ref", "REAL", 8, 8, 1, noise);
    make_pair("in", "REAL", 8, 8, 4, noise);
    const std::vector<double> third = read_loc("in", 3);
    // Four inputs with the output from location 2 on: the result for input 1 would land on
    // location 2, which is itself an input.
    auto overlap = [] {
        dup2(2, 1);
        crosscor("in", 1, 4, "ref", "in", 2, "CCF", true);
    };
    EXPECT_EXIT(overlap(), testing::ExitedWithCode(1), "\n  \\*\\*ERROR: Overlapping locations\n");
    EXPECT_EQ(read_loc("in", 3), third);
    // The refused run leaves no scratch pair behind, although its exit would have given no later
    // chance to delete one.
    EXPECT_FALSE(fs::exists("scr_ref.hed"));
    // Behind the last input location, or in place, is no overlap.
    ASSERT_EQ(crosscor("in", 1, 2, "ref", "in", 3, "CCF", true), 0);
    EXPECT_EQ(locations("in"), 4);
    EXPECT_NE(read_loc("in", 3), third);
}

}  // namespace


namespace {

using namespace kx::testing_excore;

class OutOfCoreFftScratch : public PairDir {};

TEST_F(OutOfCoreFftScratch, AScratchPairThatCannotBeDeletedIsReported) {
    // Its ".plt" member is a directory that is not empty: every deletion fails; the run goes on
    // and the first failure's status is what the caller gets.
    make_pair("z", "COMP", 4, 4, 2, noise);
    // Creating the subdirectory makes scr.plt a directory with content, which an ordinary file
    // deletion cannot remove.
    fs::create_directories("scr.plt/keep");
    const FftCall f = fft2d("z", "o", 64, true, "scr");
    EXPECT_EQ(f.ierr, 1);
    // Status 1 does not mean that the result is missing: both locations are written although the
    // scratch pair could not be cleared away.
    EXPECT_EQ(locations("o"), 2);
    EXPECT_TRUE(fs::exists("scr.plt/keep"));
}

TEST_F(OutOfCoreFftScratch, ComplexInputThroughTheScratchPairKeepsTheRealParts) {
    constexpr std::int64_t nx = 8, ny = 6;
    make_pair("z", "COMP", nx, ny, 2, noise);
    // The buffer takes 4 of the 8 lines, 4 * 6 * 2 = 48 doubles, so the image cannot be handled in
    // one piece.
    const FftCall f = fft2d("z", "o", 4 * ny * 2, true, "scr");
    ASSERT_EQ(f.ierr, 0);
    EXPECT_FALSE(fs::exists("scr.hed"));
    std::int64_t ix = 0, iy = 0;
    std::string t;
    EXPECT_EQ(locations("o", &ix, &iy, &t), 2);
    EXPECT_EQ(t, "REAL");
    EXPECT_EQ(ix, ny);
    EXPECT_EQ(iy, nx);
    for (std::int64_t loc = 1; loc <= 2; ++loc) {
        // The naive transform is neither transposed nor scaled. File element a * nx + b is
        // therefore compared with the real part at 2 * (b * ny + a), divided by sqrt(8 * 6): for a
        // = 1, b = 2 these are elements 10 and 26.
        const kx::testing_fft::Vec F = kx::testing_fft::naive_dft(read_loc("z", loc), {nx, ny}, -1);
        const std::vector<double> o = read_loc("o", loc);
        double worst = 0;
        for (std::int64_t a = 0; a < ny; ++a)
            for (std::int64_t b = 0; b < nx; ++b)
                worst = std::max(worst, std::fabs(o[static_cast<std::size_t>(a * nx + b)] -
                                                  F[static_cast<std::size_t>(2 * (b * ny + a))] / std::sqrt(48.0)));
        EXPECT_LT(worst, 1e-4);
    }
}

}  // namespace
