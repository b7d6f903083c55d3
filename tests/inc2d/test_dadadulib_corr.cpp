// Autocorrelation and self-correlation functions (with padding), cross-correlation with a
// reference transform, and the Hermitian packing, on both engines.
#include "inc2d/dadadulib_corr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "../fft/fft_oracle.h"
#include "fft/fft_lib.h"
#include "inc2d/dadadulib_rearrange.h"

namespace kx {
namespace {

using namespace testing_fft;
using I = std::int64_t;

// The cyclic autocorrelation with the zero shift at the centre, scaled as the centred
// transforms scale it: acf(s) = sum a(x + s) a(x) / sqrt(N).
Vec naive_acf(const Vec& a, I nx, I ny) {
    // Output index nx/2, ny/2 holds the zero shift: for nx = 8, sx = 4 gives (x + 4 - 4 + 8) % 8 =
    // x. The added nx and ny keep the left operand of % from going negative, which would otherwise
    // index before the array at x = 0, sx = 0.
    Vec out(a.size(), 0.0);
    for (I sx = 0; sx < nx; ++sx)
        for (I sy = 0; sy < ny; ++sy) {
            double s = 0.0;
            for (I x = 0; x < nx; ++x)
                for (I y = 0; y < ny; ++y)
                    s += a[((x + sx - nx / 2 + nx) % nx) * ny + (y + sy - ny / 2 + ny) % ny] * a[x * ny + y];
            out[sx * ny + sy] = s / std::sqrt(static_cast<double>(nx * ny));
        }
    return out;
}

// Backward scaled transform of (|F|, 0), by the naive DFT: the self-correlation function.
Vec naive_scf(const Vec& a, I nx, I ny) {
    // comp interleaves real and imaginary parts, so pixel i sits at 2i and 2i + 1, and the real
    // image leaves the odd elements 0.
    Vec comp(2 * a.size(), 0.0);
    for (std::size_t i = 0; i < a.size(); ++i) comp[2 * i] = a[i];
    Vec f = naive_dft(comp, {nx, ny}, -1);
    // The same 1/sqrt(N) is applied once after each of the two transforms, so together they divide
    // by N.
    const double scale = 1.0 / std::sqrt(static_cast<double>(nx * ny));
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The modulus needs both parts, so it has to be taken before the imaginary part is cleared
        // on the next line.
        f[2 * i] = std::hypot(f[2 * i], f[2 * i + 1]) * scale;
        f[2 * i + 1] = 0.0;
    }
    Vec b = naive_dft(f, {nx, ny}, +1);
    Vec out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = b[2 * i] * scale;
    return out;
}

// The correlation work arrays hold 2n doubles, while the real result fills the leading n. This
// cuts it out for comparison with the naive references of n values.
Vec first(const Vec& v, I n) { return Vec(v.begin(), v.begin() + n); }

// Runs each test body once per FFT engine. gtest builds a new fixture for every test and sets the
// parameter before construction, so GetParam is valid in the member initialiser, and the scope
// lasts until that fixture is destroyed.
class Correlation : public ::testing::TestWithParam<Engine> {
  protected:
    EngineScope scope_{GetParam()};
};

TEST_P(Correlation, AcfAndScfOfUnpaddedImages) {
    // Even, odd and square sizes, since the centre index n/2 divides the image differently for
    // each parity.
    for (auto [nx, ny] : std::vector<std::pair<I, I>>{{8, 6}, {7, 9}, {5, 5}}) {
        const I n = nx * ny;
        const Vec a = random_values(static_cast<std::size_t>(n), static_cast<unsigned>(n));
        for (bool scf : {false, true}) {
            Vec out(2 * n);
            // Output sizes of 0 come back as the input size, and pad, passed in as true, comes
            // back false because there is nothing to enlarge.
            I nx2 = 0, ny2 = 0, ierr = -1;
            bool pad = true;
            inc2d_acf_scf(a, out, nx, ny, nx2, ny2, pad, scf, ierr);
            ASSERT_EQ(ierr, 0);
            EXPECT_EQ(nx2, nx);
            EXPECT_EQ(ny2, ny);
            EXPECT_FALSE(pad);
            EXPECT_LT(max_diff(first(out, n), scf ? naive_scf(a, nx, ny) : naive_acf(a, nx, ny)), 1e-12)
                << nx << "x" << ny << (scf ? " scf" : " acf");
            // The largest value belongs at the zero shift for both functions: no shifted product
            // sum exceeds the sum of squares, and the scf spectrum |F| has no negative term. For 8
            // x 6 that is element 4 * 6 + 3 = 27.
            EXPECT_EQ(std::max_element(out.begin(), out.begin() + n) - out.begin(), (nx / 2) * ny + ny / 2);

            // pad set with equal sizes goes through the padding and gives the same; in place too.
            Vec again(2 * n), inplace(2 * n);
            // The in-place array needs 2n elements like a separate output, with the image in the
            // leading n.
            std::copy(a.begin(), a.end(), inplace.begin());
            // The first call cleared pad, so it has to be set again. nx2 and ny2 still hold the
            // sizes that call returned, which equal the input's.
            pad = true;
            inc2d_acf_scf(a, again, nx, ny, nx2, ny2, pad, scf, ierr);
            EXPECT_EQ(ierr, 0);
            EXPECT_TRUE(pad);
            // Two results of the same library routine are compared here, so the tolerance is
            // tighter than against the naive sums.
            EXPECT_LT(max_diff(first(again, n), first(out, n)), 1e-14);
            inc2d_acf_scf(inplace, inplace, nx, ny, nx2, ny2, pad, scf, ierr);
            EXPECT_LT(max_diff(first(inplace, n), first(out, n)), 1e-14);
        }
    }
}

TEST_P(Correlation, PaddedAcfIsTheAcfOfTheCentredPaddedImage) {
    const I nx = 3, ny = 5, nx2 = 8, ny2 = 10;
    const Vec a = random_values(static_cast<std::size_t>(nx * ny), 4);
    Vec padded(static_cast<std::size_t>(nx2 * ny2), 0.0);
    // The offset is (8 - 3) / 2 = 2 lines and (10 - 5) / 2 = 2 pixels. A cyclic autocorrelation
    // does not change when the image moves as a whole, so this test fixes the size and the scale
    // 1/sqrt(80); the exact placement is covered by the Pad test.
    for (I x = 0; x < nx; ++x)
        for (I y = 0; y < ny; ++y) padded[(x + 2) * ny2 + y + 2] = a[x * ny + y];
    Vec out(2 * nx2 * ny2);
    I gx = nx2, gy = ny2, ierr = -1;
    // pad goes in false and is expected back true, because 8 x 10 differs from 3 x 5.
    bool pad = false;
    inc2d_acf_scf(a, out, nx, ny, gx, gy, pad, false, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_TRUE(pad);
    EXPECT_LT(max_diff(first(out, nx2 * ny2), naive_acf(padded, nx2, ny2)), 1e-12);
}

TEST_P(Correlation, CcfWithAReferenceTransformPeaksAtTheMove) {
    std::int64_t st = -1;
    const I nx = 12, ny = 10, n = nx * ny;
    const Vec a = random_values(static_cast<std::size_t>(n), 8);
    Vec b(a.size());  // a moved by one line and two pixels towards higher indices
    // Wrapping keeps the move cyclic, so b holds the same values as a and the correlation has an
    // exact match at one shift.
    for (I x = 0; x < nx; ++x)
        for (I y = 0; y < ny; ++y) b[((x + 1) % nx) * ny + (y + 2) % ny] = a[x * ny + y];
    Vec ref(2 * n, 0.0);
    for (I k = 0; k < n; ++k) ref[2 * k] = b[k];
    I tx = nx, ty = ny, ierr = 0;
    // The reference goes into the correlation as a transform, whereas a is passed as a real image.
    // ref is prepared once and serves both modes below.
    inc2d_fft2d(ref, tx, ty, true, true, false, ierr);
    ASSERT_EQ(ierr, 0);
    for (bool mcf : {false, true}) {
        Vec work(2 * n);
        inc2d_ccf(a, nx, ny, work, ref, mcf, st);
        EXPECT_EQ(st, 0);
        EXPECT_EQ(std::max_element(work.begin(), work.begin() + n) - work.begin(), (nx / 2 - 1) * ny + ny / 2 - 2)
            << (mcf ? "mcf" : "ccf");
    }
}

// The engine name becomes the test suffix; gtest accepts letters, digits and underscores there and
// needs the names to differ.
INSTANTIATE_TEST_SUITE_P(Engines, Correlation, ::testing::Values(Engine::Fftw, Engine::Builtin),
                         [](const auto& info) { return std::string(engine_name(info.param)); });

// A line length the built-in engine refuses (58 = 2 x 29) fails the correlation with the
// reference instead of handing back an unusable work array as a result.
TEST(CorrelationFailures, RefusedLengthFailsTheReferenceCorrelation) {
    EngineScope builtin(Engine::Builtin);
    const I nx = 4, ny = 58;
    const Vec a(nx * ny, 1.0), ref(2 * nx * ny, 0.5);
    Vec work(2 * nx * ny);
    // Starts at 0 so that the 1 expected below must come from the call.
    I ierr = 0;
    EXPECT_NE(printed([&] { inc2d_ccf(a, nx, ny, work, ref, false, ierr); }).find("(INC2D_FFT2D)"),
              std::string::npos);
    EXPECT_EQ(ierr, 1);
}

TEST(CorrelationFailures, PaddingAndTransformFailuresAreReported) {
    const Vec a(36, 1.0);
    Vec out(2 * 36, -7.0);
    // Five output lines cannot hold six input lines. The padding routine reports this first and
    // the correlation adds its own message, so both texts are looked for.
    I nx2 = 5, ny2 = 6, ierr = 0;
    bool pad = false;
    std::string text = printed([&] { inc2d_acf_scf(a, out, 6, 6, nx2, ny2, pad, false, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(text.find("**ERROR: Too small output image size (INC2D_SHORT)"), std::string::npos) << text;
    EXPECT_NE(text.find("\n **ERROR: Cannot pad input image (INC2D_ACF_SCF)"), std::string::npos) << text;

    EngineScope builtin(Engine::Builtin);  // 29 lines are refused by the built-in engine
    const Vec b(29 * 4, 1.0);
    Vec out2(2 * 29 * 4);
    // The sizes still hold 5 and 6 from the refused call. Zero asks for the input size, so this
    // case gets past the padding and fails in the transform.
    nx2 = ny2 = 0;
    text = printed([&] { inc2d_acf_scf(b, out2, 29, 4, nx2, ny2, pad, true, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(text.find("**ERROR: Fourier transform input image (INC2D_ACF_SCF)"), std::string::npos) << text;

    // An output too small for the padded size is refused before anything is written.
    Vec tiny(10, -7.0);
    // A padded 8 x 8 image needs at least 64 elements and tiny has 10.
    nx2 = 8;
    ny2 = 8;
    text = printed([&] { inc2d_acf_scf(a, tiny, 6, 6, nx2, ny2, pad, false, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(tiny, Vec(10, -7.0));
}

// ---- Hermitian packing ----------------------------------------------------------------------------

TEST(Hermitian, PackingRoundTripsTheTransformOfARealImage) {
    // Covers each pairing of odd and even sizes, plus a single line and a single pixel per line.
    for (auto [nx, ny] : std::vector<std::pair<I, I>>{{5, 7}, {7, 5}, {1, 9}, {3, 1}, {4, 4}, {6, 5}, {5, 6}, {8, 10}}) {
        const I n = nx * ny;
        Vec comp(2 * n, 0.0);
        const Vec a = random_values(static_cast<std::size_t>(n), static_cast<unsigned>(n + nx));
        for (I k = 0; k < n; ++k) comp[2 * k] = a[k];
        I tx = nx, ty = ny, ierr = 0;
        inc2d_fft2d(comp, tx, ty, true, true, false, ierr);
        ASSERT_EQ(ierr, 0);
        // The transform of a real image has F(-k) = conj F(k), so n doubles can carry what comp
        // stores in 2n. back starts at 9 so that an element left unwritten shows up.
        Vec herm(static_cast<std::size_t>(n)), back(2 * n, 9.0);
        inc2d_comp_to_herm(comp, herm, nx, ny);
        inc2d_herm_to_comp(herm, back, nx, ny);
        Vec same = comp;  // packed and unpacked in one array
        inc2d_comp_to_herm(same, same, nx, ny);
        inc2d_herm_to_comp(same, same, nx, ny);
        // Exact equality: working in one array must not read an element that has already been
        // overwritten.
        ASSERT_EQ(same, back) << nx << "x" << ny;
        for (I ix = 1; ix <= nx; ++ix)
            for (I iy = 1; iy <= ny; ++iy) {
                const I k = (ix - 1) * ny + iy - 1;
                const bool lost = (nx % 2 == 0 && ix == 1) || (ny % 2 == 0 && iy == 1);
                ASSERT_NEAR(back[2 * k], lost ? 0.0 : comp[2 * k], 1e-13) << nx << "x" << ny << " (" << ix << "," << iy << ")";
                ASSERT_NEAR(back[2 * k + 1], lost ? 0.0 : comp[2 * k + 1], 1e-13) << nx << "x" << ny << " (" << ix << "," << iy << ")";
            }
    }
}

TEST(Hermitian, CentreAndMirrorOfAFourByFourImage) {
    // c = 11; element 6, pixel (2, 2), mirrors to element 16, pixel (4, 4).
    Vec comp(32, 0.0);
    for (I k = 0; k < 16; ++k) {
        // Element k + 1 gets real part 101 to 116 and imaginary part -1 to -16, so a packed value
        // tells both its source element and which part it is.
        comp[2 * k] = 100.0 + static_cast<double>(k + 1);
        comp[2 * k + 1] = -static_cast<double>(k + 1);
    }
    Vec herm(16);
    inc2d_comp_to_herm(comp, herm, 4, 4);
    EXPECT_EQ(herm[10], 111.0);  // the centre: its real part
    EXPECT_EQ(herm[11], -12.0);  // beyond it: imaginary parts
    EXPECT_EQ(herm[5], 106.0);
    Vec only(16, 0.0), back(32);
    // Element 16 lies beyond the centre, so it carries an imaginary part. Unpacking must give +1
    // there and, by conjugation, -1 at its mirror 22 - 16 = 6, which is k = 5.
    only[15] = 1.0;
    inc2d_herm_to_comp(only, back, 4, 4);
    for (I k = 0; k < 16; ++k) {
        const double re = back[2 * k], im = back[2 * k + 1];
        if (k == 5) {
            EXPECT_EQ(re, 0.0);
            EXPECT_EQ(im, -1.0);
        } else if (k == 15) {
            EXPECT_EQ(re, 0.0);
            EXPECT_EQ(im, 1.0);
        } else {
            EXPECT_EQ(re, 0.0) << k;
            EXPECT_EQ(im, 0.0) << k;
        }
    }
}

// ---- centred padding ------------------------------------------------------------------------------

TEST(Pad, PlacesTheSourceInTheCentreAndRefusesSmallerOrComplexOutputs) {
    const Vec src = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The fill of -1 proves that the border is written with zeros and not just left alone.
    Vec dst(36, -1.0);
    I ierr = -1;
    inc2d_pad(src, dst, 3, 3, 6, 6, false, ierr);
    ASSERT_EQ(ierr, 0);
    for (I x = 1; x <= 6; ++x)
        for (I y = 1; y <= 6; ++y) {
            // The offset is (6 - 3) / 2 = 1, so the source covers lines and pixels 2 to 4; pixel
            // (2, 2) takes src[0] = 1 and (4, 4) takes src[8] = 9.
            const bool inside = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            EXPECT_EQ(dst[(x - 1) * 6 + y - 1], inside ? src[(x - 2) * 3 + y - 2] : 0.0) << x << "," << y;
        }
    Vec keep(36, -1.0);
    std::string text = printed([&] { inc2d_pad(src, keep, 3, 3, 2, 6, false, ierr); });
    EXPECT_EQ(ierr, 1);
    // The first 53 characters are the whole error line with its newlines; the two size lines
    // follow it.
    EXPECT_EQ(text.substr(0, 53), "\n **ERROR: Too small output image size (INC2D_SHORT)\n");
    EXPECT_NE(text.find("Size of input image :"), std::string::npos);
    EXPECT_NE(text.find("Size of output image:"), std::string::npos);
    // The sizes fit this time, so the complex flag alone causes the refusal. keep is shared by
    // both refused calls and checked once at the end.
    text = printed([&] { inc2d_pad(src, keep, 3, 3, 6, 6, true, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(text, "\n **ERROR: Complex images are not allowed (INC2D_SHORT)\n");
    EXPECT_EQ(keep, Vec(36, -1.0));
}

}  // namespace
}  // namespace kx
