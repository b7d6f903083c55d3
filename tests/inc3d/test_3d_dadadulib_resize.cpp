// Sub-volumes and centred padding against the box rule, Fourier resizing on band-limited signals.
#include "inc3d/3d_dadadulib_resize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "../fft/fft_oracle.h"
#include "base/unx_io_lib.h"

namespace kx {
namespace {

using Vec = std::vector<double>;
using I = std::int64_t;
using I3 = std::array<I, 3>;

using kx::testing_common::printed;

// Maps 1-based (ix, iy, iz) to a 0-based offset with y running fastest, then x, then z, although
// sizes are listed x, y, z. For n = {6, 5, 4}, element (2, 1, 1) sits at offset 5, one full y line
// further on.
std::size_t element(const I3& n, I ix, I iy, I iz) {
    return static_cast<std::size_t>(iy - 1 + n[1] * ((ix - 1) + n[0] * (iz - 1)));
}

// Voxel values that name their position.
Vec coded(const I3& n, I per = 1) {
    // Element (1, 1, 1) holds 10102, and values stay distinct while y and x sizes are below 100.
    // None is 0, so a real voxel cannot pass for padding. With per = 2 the second number of a pair
    // is negated, which exposes swapped components.
    Vec v(static_cast<std::size_t>(n[0] * n[1] * n[2] * per));
    for (I iz = 1; iz <= n[2]; ++iz)
        for (I ix = 1; ix <= n[0]; ++ix)
            for (I iy = 1; iy <= n[1]; ++iy)
                for (I p = 0; p < per; ++p)
                    v[element(n, ix, iy, iz) * per + p] = static_cast<double>(1 + iy + 100 * ix + 10000 * iz) * (p ? -1 : 1);
    return v;
}

// Every output element is the input element at start + k - 1, or 0 outside the input.
void expect_box(const Vec& out, const Vec& in, const I3& n, const I3& s, const I3& no, I per, const std::string& what) {
    // A wrong size must end the helper here, because the loops below index out by no. The
    // assertion returns from this helper only, not from the calling test.
    ASSERT_EQ(out.size(), static_cast<std::size_t>(no[0] * no[1] * no[2] * per)) << what;
    // Counts mismatches so that at most three are reported per box; one wrong start would
    // otherwise print a line for nearly each element.
    int bad = 0;
    for (I kz = 1; kz <= no[2]; ++kz)
        for (I kx = 1; kx <= no[0]; ++kx)
            for (I ky = 1; ky <= no[1]; ++ky) {
                // The start is the input coordinate that output element 1 reads, and it may be
                // zero or negative. With a start of -17, output 19 reads input 1 and outputs 1 to
                // 18 are padding.
                const I ix = s[0] + kx - 1, iy = s[1] + ky - 1, iz = s[2] + kz - 1;
                const bool inside = ix >= 1 && ix <= n[0] && iy >= 1 && iy <= n[1] && iz >= 1 && iz <= n[2];
                for (I p = 0; p < per; ++p) {
                    // The comparison is exact because values are only copied or zeroed, never
                    // computed.
                    const double want = inside ? in[element(n, ix, iy, iz) * per + p] : 0.0;
                    if (out[element(no, kx, ky, kz) * per + p] != want && bad++ < 3)
                        ADD_FAILURE() << what << " output " << kx << "," << ky << "," << kz;
                }
            }
}

// Runs each option through inc3d_subfile, checks the starts and lengths it writes back, then uses
// those returned values to check the voxels against the box rule.
TEST(Subfile, BoxesPerOption) {
    struct Case {
        std::string option;
        bool cplx;
        // CENTER ignores the starts passed in and returns n/2 - no/2 + 1 in integer division: 64
        // to 100 gives 32 - 50 + 1 = -17. PAD and SMALLPAD replace the lengths too, by 2n and 3n/2
        // rounded down, so 5 becomes 10 or 7. APERIODIC takes the start as the input element for
        // output no/2 + 1: start 10 with length 20 comes back as 10 - 10 = 0. GENERAL returns its
        // arguments unchanged.
        I3 n, s, no;          // input sizes, starts and output lengths passed
        I3 want_s, want_no;   // as written back
    };
    const std::vector<Case> cases = {
        // centre on centre, even and odd, up and down: input n/2 + 1 lands on output no/2 + 1
        {"CENTER", false, {64, 3, 2}, {0, 0, 0}, {100, 3, 2}, {-17, 1, 1}, {100, 3, 2}},
        {"CENTER", false, {65, 7, 6}, {5, 5, 5}, {64, 4, 9}, {1, 2, 0}, {64, 4, 9}},
        {"CENTER", true, {64, 5, 4}, {0, 0, 0}, {65, 8, 3}, {1, -1, 2}, {65, 8, 3}},
        {"PAD", false, {64, 5, 4}, {0, 0, 0}, {1, 1, 1}, {-31, -2, -1}, {128, 10, 8}},
        {"SMALLPAD", true, {64, 5, 1}, {0, 0, 0}, {1, 1, 1}, {-15, 0, 1}, {96, 7, 1}},
        {"APERIODIC", false, {30, 6, 3}, {10, 1, 3}, {20, 4, 3}, {0, -1, 2}, {20, 4, 3}},
        {"GENERAL", true, {8, 9, 5}, {-2, 6, 4}, {6, 7, 4}, {-2, 6, 4}, {6, 7, 4}},
        {"GENERAL   ", false, {8, 9, 5}, {20, 1, 1}, {3, 3, 3}, {20, 1, 1}, {3, 3, 3}},  // wholly outside
    };
    for (const Case& c : cases) {
        const I per = c.cplx ? 2 : 1;
        const Vec in = coded(c.n, per);
        // Copies, since the call overwrites starts and lengths through references and the table
        // row is const.
        I3 s = c.s, no = c.no;
        std::int64_t ierr = -1;
        // Sized by the expected lengths, because PAD and SMALLPAD are passed lengths of 1 and
        // choose their own. The fill of 99 shows up any padding element that was not actually set
        // to zero.
        Vec out(static_cast<std::size_t>(c.want_no[0] * c.want_no[1] * c.want_no[2] * per), 99.0);
        inc3d_subfile(c.option, c.cplx, in, out, c.n[0], c.n[1], c.n[2], s[0], s[1], s[2], no[0], no[1], no[2], ierr);
        const std::string what = c.option + " " + std::to_string(c.n[0]) + "->" + std::to_string(c.want_no[0]);
        ASSERT_EQ(ierr, 0) << what;
        EXPECT_EQ(s, c.want_s) << what;
        EXPECT_EQ(no, c.want_no) << what;
        expect_box(out, in, c.n, s, no, per, what);
    }
}

TEST(Subfile, CentresAndEdgesOfTheSpecialBoxes) {
    // PAD on 64: input element 33 lands on output element 65 (the axes of 1 become 2, start 0);
    // CENTER 64 -> 100: 1..64 at 19..82.
    Vec in(64);
    for (int i = 0; i < 64; ++i) in[i] = i + 1;
    Vec out(128 * 2 * 2, -1.0);
    // The lengths may enter as 0 here, as PAD sets them itself.
    I xs = 0, ys = 0, zs = 0, mx = 0, my = 0, mz = 0, ierr = 0;
    inc3d_subfile_real("PAD", in, out, 64, 1, 1, xs, ys, zs, mx, my, mz, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ((I3{mx, my, mz}), (I3{128, 2, 2}));
    // An axis of 1 padded to 2 starts at 0 - 1 + 1 = 0, so its single input element lands on
    // output 2. Index (65, 2, 2) is therefore data, while y = 1 beside it is padding.
    EXPECT_EQ(out[element({128, 2, 2}, 65, 2, 2)], 33.0);
    EXPECT_EQ(out[element({128, 2, 2}, 65, 1, 2)], 0.0);
    Vec centre(100, -1.0);
    // The PAD call left 128, 2, 2 in these variables, so they must be set again before CENTER
    // reads them as the wanted lengths. The starts need no reset, since CENTER computes them.
    mx = 100, my = 1, mz = 1;
    inc3d_subfile_real("CENTER", in, centre, 64, 1, 1, xs, ys, zs, mx, my, mz, ierr);
    // These indices are 0-based: centre[18] is output element 19, which reads input 19 - 18 = 1,
    // and centre[50] is element 51, which reads the input centre 33. The zeros at 17 and 82 pin
    // both edges.
    EXPECT_EQ(centre[17], 0.0);
    EXPECT_EQ(centre[18], 1.0);
    EXPECT_EQ(centre[50], 33.0);
    EXPECT_EQ(centre[81], 64.0);
    EXPECT_EQ(centre[82], 0.0);
}

TEST(Subfile, SourceSharingTheDestination) {
    // Padding a volume within its own buffer: the result is the same as from a separate source.
    const I3 n = {6, 5, 4}, no = {8, 7, 6};
    // Kept apart from buf as the reference, because the call destroys the source voxels held in
    // the shared buffer.
    const Vec in = coded(n);
    Vec buf(8 * 7 * 6, 0.0);
    std::copy(in.begin(), in.end(), buf.begin());
    I3 s = {0, 0, 0}, m = no;
    I ierr = -1;
    // The source is the first 120 of the buffer's 336 values. All starts become 0, so input offset
    // 0 moves to output (2, 2, 2), offset 1 + 7 * (1 + 8) = 64, which still holds an unread source
    // voxel. A plain front-to-back copy would lose it.
    inc3d_subfile("CENTER", false, std::span<const double>(buf).first(in.size()), buf, n[0], n[1], n[2], s[0], s[1],
                  s[2], m[0], m[1], m[2], ierr);
    ASSERT_EQ(ierr, 0);
    expect_box(buf, in, n, s, no, 1, "shared buffer");
}

TEST(Subfile, RefusalsLeaveEverythingUntouched) {
    const I3 n = {4, 4, 4};
    const Vec in = coded(n);
    // A message that begins with a newline is the complete expected text; otherwise it is a
    // fragment that must occur somewhere in the output.
    struct Case {
        std::string option;
        I3 no;
        std::size_t out_size;
        std::string message;
    };
    // Option names must match in upper case and in full, so a longer word starting with CENTER is
    // refused. The row with two INT64_MAX lengths has a product that does not fit in 64 bits, so
    // the sizes have to be rejected without relying on that product.
    const std::vector<Case> cases = {
        {"center", {4, 4, 4}, 64, "\n **ERROR: No such option available: center (INC3D_SUBFILE)\n"},
        {"CENTERED", {4, 4, 4}, 64, "\n **ERROR: No such option available: CENTERED (INC3D_SUBFILE)\n"},
        {"GENERAL", {4, 0, 4}, 64, "\n **ERROR: Impossible box sizes or starts (INC3D_SUBFILE)\n"},
        {"GENERAL", {INT64_MAX, INT64_MAX, 2}, 64, "\n **ERROR: Impossible box sizes or starts (INC3D_SUBFILE)\n"},
        {"GENERAL", {4, 4, 5}, 64, "(INC3D_SUBFILE)"},  // destination too small: count guard
    };
    for (const Case& c : cases) {
        Vec out(c.out_size, 5.0);
        I3 s = {3, 3, 3}, no = c.no;
        I ierr = 0;
        const std::string got = printed([&] {
            inc3d_subfile(c.option, false, in, out, n[0], n[1], n[2], s[0], s[1], s[2], no[0], no[1], no[2], ierr);
        });
        EXPECT_EQ(ierr, 1) << c.option;
        if (c.message[0] == '\n')
            EXPECT_EQ(got, c.message);
        else
            EXPECT_NE(got.find(c.message), std::string::npos) << got;
        // Starts, lengths and destination must still hold what the caller passed, so a refusal has
        // to come before anything is written back.
        EXPECT_EQ(s, (I3{3, 3, 3}));
        EXPECT_EQ(no, c.no);
        for (const double v : out) EXPECT_EQ(v, 5.0);
    }
    // A source smaller than its sizes is refused as well.
    Vec out(64, 5.0);
    // PAD would turn these lengths into 8, 8, 8. Finding 4, 4, 4 afterwards shows that computed
    // lengths are not handed back when the call is refused.
    I3 s = {0, 0, 0}, no = {4, 4, 4};
    I ierr = 0;
    const Vec small(10, 1.0);
    printed([&] { inc3d_subfile("PAD", false, small, out, 4, 4, 4, s[0], s[1], s[2], no[0], no[1], no[2], ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(no, (I3{4, 4, 4}));
    // The real-valued entry point passes the inner refusal on and adds its own line after it, so
    // both the texts and their order are checked.
    EXPECT_EQ(printed([&] {
                  inc3d_subfile_real("pad", in, out, 4, 4, 4, s[0], s[1], s[2], no[0], no[1], no[2], ierr);
              }),
              "\n **ERROR: No such option available: pad (INC3D_SUBFILE)\n"
              "\n **ERROR: Cannot perform subfile operation (INC3D_SUBFILE_REAL)\n");
    EXPECT_EQ(ierr, 1);
}

// One call pads x (6 to 9), crops y (7 to 4) and keeps z at 5, which shows that each axis is
// handled independently.
TEST(PadCenter, CropsAndPadsEachAxisAndRefusesEmptySizes) {
    const I3 n = {6, 7, 5}, no = {9, 4, 5};
    const Vec in = coded(n);
    Vec out(static_cast<std::size_t>(9 * 4 * 5), -1.0);
    I ierr = -1;
    inc3d_pad_center(in, out, n[0], n[1], n[2], no[0], no[1], no[2], ierr);
    ASSERT_EQ(ierr, 0);
    // The starts n/2 - no/2 + 1 are written out per axis and give 0, 2 and 1. They are spelled out
    // here because inc3d_pad_center does not return them.
    expect_box(out, in, n, {3 - 4 + 1, 3 - 2 + 1, 2 - 2 + 1}, no, 1, "pad_center");
    EXPECT_EQ(out[element(no, 5, 3, 3)], in[element(n, 4, 4, 3)]);  // centre on centre

    // A zero size is caught by inc3d_pad_center itself, whose message names the three sizes.
    EXPECT_EQ(printed([&] { inc3d_pad_center(in, out, n[0], n[1], n[2], 64, 0, 64, ierr); }),
              "\n **ERROR: Output volume less/equal zero (INC3D_PAD_CENTER)\n          X,Y,Z = 64,0,64\n");
    EXPECT_EQ(ierr, 1);
    // Lengths 9, 4, 6 need 216 values and out has 180. This refusal arises in the inner routine,
    // so only the line added by the caller is searched for.
    const std::string got = printed([&] { inc3d_pad_center(in, out, n[0], n[1], n[2], 9, 4, 6, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(got.find("\n **ERROR: INC3D_SUBFILE_REAL did not terminate successfully (INC3D_PAD_CENTER)\n"),
              std::string::npos);
}

// ---- Fourier resizing ---------------------------------------------------------------------------

class FourierResize : public ::testing::TestWithParam<testing_fft::Engine> {
  protected:
    // As a member it is built before the test body and lives until the fixture is destroyed, so
    // the whole test runs under the engine given by the parameter.
    testing_fft::EngineScope scope_{GetParam()};
};

// A mean plus low-frequency waves about the centre element n/2 + 1 of every axis: band-limited
// on every grid the test uses, so resizing must sample the same function on the new grid.
Vec waves(const I3& n) {
    Vec v(static_cast<std::size_t>(n[0] * n[1] * n[2]));
    for (I iz = 1; iz <= n[2]; ++iz)
        for (I ix = 1; ix <= n[0]; ++ix)
            for (I iy = 1; iy <= n[1]; ++iy) {
                // Position is a fraction of the axis measured from the centre, which makes the
                // function independent of the grid: element 9 of 16 and element 13 of 24 both give
                // 0.
                const double x = static_cast<double>(ix - (n[0] / 2 + 1)) / static_cast<double>(n[0]);
                const double y = static_cast<double>(iy - (n[1] / 2 + 1)) / static_cast<double>(n[1]);
                const double z = static_cast<double>(iz - (n[2] / 2 + 1)) / static_cast<double>(n[2]);
                // The highest wave has two cycles along x and one along y or z, below half of the
                // smallest sizes used (9 in x, 6 in y). The sine term is odd, so a mirrored result
                // would not match.
                v[element(n, ix, iy, iz)] = 3.0 + std::cos(2 * M_PI * x) + 0.5 * std::sin(2 * M_PI * (y + z)) +
                                            0.25 * std::cos(2 * M_PI * 2 * x) * std::cos(2 * M_PI * y);
            }
    return v;
}

// The resized volume samples the same function on the new grid, its densities multiplied by
// n_in/n_out (unscaled forward transform, reverse scaled by the output count).
TEST_P(FourierResize, KeepsBandLimitedSignalScaledByTheCountRatio) {
    struct Case {
        I3 n, no;
    };
    // The cases enlarge all axes, shrink all axes, mix both with one axis kept, and use a single
    // section, with odd and even sizes among them.
    for (const Case c : {Case{{16, 12, 8}, {24, 18, 10}}, Case{{15, 13, 9}, {10, 8, 7}}, Case{{12, 10, 6}, {17, 9, 6}},
                         Case{{9, 9, 1}, {14, 6, 1}}}) {
        const Vec in = waves(c.n);
        Vec out(static_cast<std::size_t>(c.no[0] * c.no[1] * c.no[2]), -1.0);
        I ierr = -1;
        inc3d_resize_in_fourier_space(in, out, c.n[0], c.n[1], c.n[2], c.no[0], c.no[1], c.no[2], ierr);
        ASSERT_EQ(ierr, 0);
        const Vec want = waves(c.no);
        // For 16 x 12 x 8 to 24 x 18 x 10 this is 1536 / 4320, about 0.356.
        const double ratio = static_cast<double>(c.n[0] * c.n[1] * c.n[2]) / static_cast<double>(out.size());
        double mean = 0;
        for (std::size_t k = 0; k < out.size(); ++k) {
            EXPECT_NEAR(out[k], ratio * want[k], 1e-10) << c.n[0] << "->" << c.no[0] << " element " << k;
            mean += out[k];
        }
        // The waves sum to zero over whole periods, so only the constant 3 survives in the mean.
        // This checks the zero-frequency term by itself, more tightly than single elements.
        EXPECT_NEAR(mean / static_cast<double>(out.size()), 3.0 * ratio, 1e-12);
    }
}

TEST_P(FourierResize, RefusesBadSizesBeforeAllocating) {
    const Vec in(64, 1.0);
    Vec out(64, 5.0);
    I ierr = 0;
    EXPECT_EQ(printed([&] { inc3d_resize_in_fourier_space(in, out, 4, 4, 4, 4, -1, 4, ierr); }),
              "\n **ERROR: Impossible box sizes or starts (INC3D_SUBFILE)\n"
              "\n **ERROR: Cannot subfile in Fourier space\n          (INC3D_RESIZE_IN_FOURIER_SPACE)\n");
    EXPECT_EQ(ierr, 1);
    // The product of these sizes overflows and no such volume could be allocated. The call must
    // report ierr = 1 instead of letting an allocation failure escape.
    printed([&] { inc3d_resize_in_fourier_space(in, out, 4, 4, 4, INT64_MAX / 2, INT64_MAX / 2, 4, ierr); });
    EXPECT_EQ(ierr, 1);
    // Here the sizes are valid but need 80 values where out has 64.
    const std::string got = printed([&] { inc3d_resize_in_fourier_space(in, out, 4, 4, 4, 4, 4, 5, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(got.find("(INC3D_RESIZE_IN_FOURIER_SPACE)"), std::string::npos);
    // The same buffer went through the three refused calls, so this covers them together.
    for (const double v : out) EXPECT_EQ(v, 5.0);
}

// Runs each FourierResize test once per engine. The returned name becomes part of the test name,
// so it must be unique and made of characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Engines, FourierResize,
                         ::testing::Values(testing_fft::Engine::Fftw, testing_fft::Engine::Builtin),
                         [](const auto& info) { return std::string(testing_fft::engine_name(info.param)); });

}  // namespace
}  // namespace kx
