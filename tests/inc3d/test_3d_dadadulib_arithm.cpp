// Keyword arithmetic on volumes against direct computation, its refusals, and the volume masks
// against their per-voxel formulas for even and odd sizes.
#include "inc3d/3d_dadadulib_arithm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../fft/fft_oracle.h"
#include "fft/arraylib.h"

namespace kx {
namespace {

using namespace testing_fft;
using I = std::int64_t;

// The values cover two negatives, an exact zero, a fraction, one and a value above one, so the
// sign, zero and whole-number branches below are all reached. The extremes -2 and 3 also fix the
// range that INVERT depends on.
const Vec kValues = {-2.0, -0.5, 0.0, 0.25, 1.0, 3.0};  // a 2 x 3 x 1 volume

// expect sees one voxel value at a time, so a keyword fits this table only if its result depends
// on that value alone. INVERT also needs the range of the whole volume and gets it through a
// lambda capture.
struct RealCase {
    const char* keyword;
    Vec params;
    std::function<double(double)> expect;
};

TEST(Inc3dArithm, RealKeywordsMatchDirectComputation) {
    // This must stay the maximum minus the minimum of kValues. INVERT is expected to give range -
    // v, so with a range of 5 the value -2 becomes 7 and 3 becomes 2.
    const double range = 3.0 - (-2.0);
    // Several expectations are easy to misread. SIGN_SQUARE and SIGN_SQRT both give the plain
    // square root, with negatives set to 0. The logarithms take an exact zero as 1e-21, hence
    // log10 = -21 and ln = -21 * ln 10 = -48.354..., while negatives give 0. NOISE with a
    // deviation of 0 reduces to adding the mean, which makes it comparable here.
    const std::vector<RealCase> cases = {
        {"ADD", {1.5}, [](double v) { return v + 1.5; }},
        {"ADD     ", {1.5}, [](double v) { return v + 1.5; }},  // trailing blanks do not count
        {"SUBTRACT", {2}, [](double v) { return v - 2; }},
        {"MULTIPLY", {-3}, [](double v) { return v * -3; }},
        {"DIVIDE", {4}, [](double v) { return v * 0.25; }},
        {"ABSOLUTE", {}, [](double v) { return std::abs(v); }},
        {"SQUARE", {}, [](double v) { return v * v; }},
        {"ROOT", {}, [](double v) { return v < 0 ? 0.0 : std::sqrt(v); }},
        {"SQROOT", {}, [](double v) { return v < 0 ? 0.0 : std::sqrt(v); }},
        {"SIGN_SQUARE", {}, [](double v) { return v < 0 ? 0.0 : std::sqrt(v); }},
        {"SIGN_SQRT", {}, [](double v) { return v < 0 ? 0.0 : std::sqrt(v); }},
        {"EXPONENT", {2}, [](double v) { return v * v; }},  // whole power: negatives squared
        {"EXPONENT", {3}, [](double v) { return v * v * v; }},
        {"EXPONENT", {0.5}, [](double v) { return v <= 0 ? 0.0 : std::sqrt(v); }},
        {"EXPONENT", {-1}, [](double v) { return v == 0 ? 0.0 : 1.0 / v; }},  // no infinity at 0
        {"NTH_ROOT", {0}, [](double v) { return v; }},                       // n below 1 is 1
        {"NTH_ROOT", {2}, [](double v) { return v <= 0 ? 0.0 : std::sqrt(v); }},
        {"NTH_ROOT", {NAN}, [](double v) { return v; }},  // no integer: taken as 1
        {"INVERT", {}, [range](double v) { return range - v; }},
        {"LOGARITHM", {}, [](double v) { return v > 0 ? std::log(v) : v == 0 ? -48.35428695287496 : 0.0; }},
        {"LOG_10", {}, [](double v) { return v > 0 ? std::log10(v) : v == 0 ? -21.0 : 0.0; }},
        {"TRICKY_LOG", {}, [](double v) { return v < 0 ? 0.0 : std::log10(v + 1); }},
        {"SIGN_TRICKY", {}, [](double v) { return v < 0 ? -std::log10(-v + 1) : std::log10(v + 1); }},
        {"THRESHOLD", {0.1}, [](double v) { return std::max(v, 0.1); }},
        {"BINARIZE", {0.25}, [](double v) { return v >= 0.25 ? 1.0 : 0.0; }},
        {"NOISE", {0.5, 0.0}, [](double v) { return v + 0.5; }},
    };
    for (const auto& c : cases) {
        // 99 is the result of no case in the table, so a voxel that the call skips shows up as a
        // mismatch.
        Vec out(kValues.size(), 99.0);
        I ierr = -1;
        (void)printed([&] { inc3d_arithm(kValues, out, 2, 3, 1, false, c.keyword, c.params, ierr); });
        // Stops at the first refused keyword, since the voxel comparison below would only report
        // the 99s left in out.
        ASSERT_EQ(ierr, 0) << c.keyword;
        for (std::size_t k = 0; k < kValues.size(); ++k)
            EXPECT_NEAR(out[k], c.expect(kValues[k]), 1e-14) << c.keyword << " p1 " << (c.params.empty() ? 0 : c.params[0])
                                                             << " value " << kValues[k];
    }
}

TEST(Inc3dArithm, NoiseAddsAMeanAndGaussianDeviates) {
    const I n = 64 * 64;
    const Vec in(n, 2.0);
    Vec out(n);
    I ierr = 1;
    // The deviates must be reproducible, otherwise the statistical bounds below could fail on an
    // unlucky run.
    random_set_fixed_seed(5);
    inc3d_arithm(in, out, 64, 64, 1, false, "NOISE", Vec{1.0, 0.5}, ierr);
    ASSERT_EQ(ierr, 0);
    double sum = 0, sumsq = 0;
    // Deviations are taken from the known mean 3, the input 2 plus the added 1, and not from the
    // sample mean, so a shifted mean would also widen the measured sigma.
    for (double v : out) sum += v, sumsq += (v - 3.0) * (v - 3.0);
    // With 4096 samples of deviation 0.5 the mean has a standard error of 0.5 / 64, about 0.008,
    // so 0.05 is more than six of them. The bound on sigma leaves a similar margin, its standard
    // error being about 0.0055.
    EXPECT_NEAR(sum / n, 3.0, 0.05);
    EXPECT_NEAR(std::sqrt(sumsq / n), 0.5, 0.03);
    // Neighbouring voxels must get separate deviates; one deviate shared by the whole volume would
    // make them equal.
    EXPECT_NE(out[0], out[1]);
}

TEST(Inc3dArithm, ComplexKeywords) {
    // The pairs have amplitudes 5, 1, 0 and sqrt(0.5): one exactly on the threshold of 1, one
    // below it, and a zero that would give NaN if ROOT divided by its amplitude.
    const Vec in = {3, 4, -1, 0, 0, 0, 0.5, -0.5};  // four pairs, a 1 x 4 x 1 volume
    struct Case {
        const char* keyword;
        Vec params;
        Vec expect;
    };
    // ROOT divides both parts by the root of the amplitude, which keeps the phase: 3 + 4i of
    // amplitude 5 becomes (3 + 4i) / sqrt(5), of amplitude sqrt(5). h is the amplitude of the last
    // pair.
    const double r5 = std::sqrt(5.0), h = std::sqrt(0.5);
    // Some keywords work on the parts and others on the pair. ADD shifts both parts and TRICKY_LOG
    // takes log10(1 + v) of each positive part, giving 0 for the rest. THRESHOLD and BINARIZE
    // judge the amplitude and then treat both parts alike, so -1 + 0i passes a threshold of 1 and
    // 0.5 - 0.5i, of amplitude 0.707, does not. CIRCLE is centred on element 3, so a semi-axis of
    // 1 keeps elements 2 to 4.
    const std::vector<Case> cases = {
        {"ADD", {1}, {4, 5, 0, 1, 1, 1, 1.5, 0.5}},
        {"DIVIDE", {2}, {1.5, 2, -0.5, 0, 0, 0, 0.25, -0.25}},
        {"SQUARE", {}, {25, 0, 1, 0, 0, 0, 0.5, 0}},
        {"ACF", {}, {25, 0, 1, 0, 0, 0, 0.5, 0}},
        {"AMPLITUDE", {}, {5, 0, 1, 0, 0, 0, h, 0}},
        {"SCF", {}, {5, 0, 1, 0, 0, 0, h, 0}},
        {"ROOT", {}, {3 / r5, 4 / r5, -1, 0, 0, 0, 0.5 / std::sqrt(h), -0.5 / std::sqrt(h)}},
        {"THRESHOLD", {1}, {3, 4, -1, 0, 0, 0, 0, 0}},
        {"BINARIZE", {1}, {1, 1, 1, 1, 0, 0, 0, 0}},
        {"TRICKY_LOG", {}, {std::log10(4.0), std::log10(5.0), 0, 0, 0, 0, std::log10(1.5), 0}},
        {"FLIP", {}, {3, 4, 0.5, -0.5, 0, 0, -1, 0}},  // even count: elements 1 and 3 stay
        {"CIRCLE", {0.5}, {0, 0, -1, 0, 0, 0, 0.5, -0.5}},  // semi-axis 1 along y
    };
    for (const auto& c : cases) {
        Vec out(in.size(), 99.0);
        I ierr = -1;
        inc3d_arithm(in, out, 1, 4, 1, true, c.keyword, c.params, ierr);
        ASSERT_EQ(ierr, 0) << c.keyword;
        for (std::size_t k = 0; k < in.size(); ++k) EXPECT_NEAR(out[k], c.expect[k], 1e-14) << c.keyword << " at " << k;
    }
    Vec out(in.size(), 0.0);
    I ierr = -1;
    // NOISE on complex data is not an error: the input is copied, ierr is 0 and only the printed
    // warning tells the caller that no noise was added.
    const std::string said = printed([&] { inc3d_arithm(in, out, 1, 4, 1, true, "NOISE", Vec{1, 1}, ierr); });
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(out, in);
    EXPECT_EQ(said, "\n **WARNING: COMPlex densities not supported. Only doing a copy\n\n");
}

TEST(Inc3dArithm, RefusalsLeaveTheOutputUnwritten) {
    struct Case {
        const char* keyword;
        bool is_complex;
        Vec params;
        const char* message;
    };
    // Keywords are compared exactly apart from trailing blanks: a leading blank, lower case or a
    // longer word that starts with a valid keyword is refused. The message repeats the keyword as
    // it was given, including the leading blank.
    const std::vector<Case> cases = {
        {" ADD", false, {1}, "\n **ERROR: Incorrect option specified:  ADD (INC3D_ARITHM)\n"},
        {"add", false, {1}, "\n **ERROR: Incorrect option specified: add (INC3D_ARITHM)\n"},
        {"ADDITION", false, {1}, "\n **ERROR: Incorrect option specified: ADDITION (INC3D_ARITHM)\n"},
        {"DIVIDE", false, {0}, "\n **ERROR: Division by zero (INC3D_ARITHM)\n"},
        {"DIVIDE", true, {0}, "\n **ERROR: Division by zero (INC3D_ARITHM)\n"},
    };
    // Eight values fill a 2 x 2 x 1 complex volume and more than fill a real one, so the refusals
    // come from the keyword or its parameter and not from the buffer size.
    const Vec in(8, 2.0);
    for (const auto& c : cases) {
        Vec out(8, 7.0);
        I ierr = 0;
        EXPECT_EQ(printed([&] { inc3d_arithm(in, out, 2, 2, 1, c.is_complex, c.keyword, c.params, ierr); }), c.message);
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(out, Vec(8, 7.0));
    }
    // These keywords work on real data in the table above; the refusal comes from the complex flag
    // alone.
    for (const char* key : {"ABSOLUTE", "EXPONENT", "NTH_ROOT", "INVERT", "SIGN_SQUARE", "SIGN_SQRT"}) {
        Vec out(8, 7.0);
        I ierr = 0;
        EXPECT_EQ(printed([&] { inc3d_arithm(in, out, 2, 2, 1, true, key, Vec{2}, ierr); }),
                  std::string("\n **ERROR: No complex densities allowed in option ") + key +
                      "\n          (INC3D_ARITHM)\n");
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(out, Vec(8, 7.0));
    }
    // Short buffers and bad sizes are refused, not overrun.
    Vec small(3, 7.0);
    I ierr = 0;
    (void)printed([&] { inc3d_arithm(in, small, 2, 2, 1, false, "ADD", Vec{1}, ierr); });
    // The 2 x 2 x 1 volume needs four values and small holds three. Input and output are checked
    // separately, as the input here is long enough.
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(small, Vec(3, 7.0));
    (void)printed([&] { inc3d_arithm(in, small, 0, 2, 1, false, "ADD", Vec{1}, ierr); });
    EXPECT_EQ(ierr, 1);
}

TEST(Inc3dArithm, NegativeDensityWarningOncePerCall) {
    // Two voxels are negative although one warning is expected, so a warning printed per voxel
    // would fail the comparison.
    const Vec in = {-1, -2, 4, 0};
    struct Case {
        I nz, loc;
        const char* said;
    };
    // A location of 0 leaves the location out of the text, and nz above 1 selects the 3D wording
    // with its extra blank line. ny is 2 / nz, which keeps the volume at four voxels in both
    // shapes.
    for (const Case& c : std::vector<Case>{{1, 0, "\n **WARNING: Negative densities set to zero\n"},
                                           {1, 1, "\n **WARNING: Negative densities set to zero (loc #1)\n"},
                                           {2, 3, "\n **WARNING: Negative densities set to zero (3D loc #3)\n\n"}}) {
        Vec out(4, 9.0);
        I ierr = 1;
        EXPECT_EQ(printed([&] {
                      inc3d_arithm(in, out, 2, 2 / c.nz, c.nz, false, "EXPONENT", Vec{0.5, double(c.loc)}, ierr);
                  }),
                  c.said);
        // The exponent 0.5 gives sqrt(4) = 2 and sets both negatives to 0.
        EXPECT_EQ(out, (Vec{0, 0, 2, 0}));
    }
    Vec out(4);
    EXPECT_EQ(printed([&] { inc3d_expo(in, out, 0, 2, 2, 1, 2.0); }), "");  // whole power: no warning
    EXPECT_EQ(out, (Vec{1, 4, 16, 0}));
}

TEST(Inc3dArithm, FlipAmplitudeAndAcfOfRealVolumes) {
    Vec out(5);
    I ierr = 1;
    inc3d_arithm(Vec{1, 2, 3, 4, 5}, out, 1, 5, 1, false, "FLIP", Vec{}, ierr);
    // The flip maps element k to 2c - k about the centre c = n/2 + 1. For five elements c is 3 and
    // the whole list is reversed.
    EXPECT_EQ(out, (Vec{5, 4, 3, 2, 1}));
    Vec out4(4);
    inc3d_arithm(Vec{1, 2, 3, 4}, out4, 2, 2, 1, false, "FLIP", Vec{}, ierr);
    // For four elements c is 3 again, so 2 and 4 swap, 3 is its own partner, and 1 would map to 5,
    // outside the list, and stays. The 2 x 2 volume is flipped as one list of four, not axis by
    // axis.
    EXPECT_EQ(out4, (Vec{1, 4, 3, 2}));

    for (Engine e : {Engine::Fftw, Engine::Builtin}) {
        EngineScope scope(e);
        const I nx = 4, ny = 5, nz = 3, n = nx * ny * nz;
        Vec delta(n, 0.0);
        // The storage order runs along y fastest, then x, then z, and the centre has index n/2
        // from 0 on each axis. For 4 x 5 x 3 this is 2 + 5 * (2 + 4 * 1) = 32. A single unit voxel
        // has a transform of amplitude 1 everywhere, whatever its position.
        delta[(ny / 2) + ny * ((nx / 2) + nx * (nz / 2))] = 1.0;
        Vec amp(n);
        inc3d_arithm(delta, amp, nx, ny, nz, false, "AMPLITUDE", Vec{}, ierr);
        ASSERT_EQ(ierr, 0);
        for (double v : amp) EXPECT_NEAR(v, 1.0, 1e-12) << engine_name(e);
        const Vec in = random_values(n, 7);
        Vec acf(n);
        inc3d_arithm(in, acf, nx, ny, nz, false, "ACF", Vec{}, ierr);
        ASSERT_EQ(ierr, 0);
        double sumsq = 0;
        for (double v : in) sumsq += v * v;
        // The autocorrelation at zero shift is the sum of squares. It is looked up at the centre
        // voxel, which pins both where the origin is placed and that the result is not divided by
        // the voxel count.
        EXPECT_NEAR(acf[(ny / 2) + ny * ((nx / 2) + nx * (nz / 2))], sumsq, 1e-10) << engine_name(e);
    }
}

// ---- filters about the centre ------------------------------------------------------------------

struct Size3 {
    I nx, ny, nz;
};

// The weight of each voxel by the filter formulas: a radius in (0, 1] a fraction of each half
// size, any other in voxels.
double filter_weight(const std::string& key, const Vec& p, const Size3& s, I ix, I iy, I iz) {
    // Indices count from 1 and the centre is n/2 + 1 in integer division, so both 4 and 5 have
    // their centre at 3. An even size therefore reaches one voxel further on the negative side.
    const double x = double(ix - (s.nx / 2 + 1)), y = double(iy - (s.ny / 2 + 1)), z = double(iz - (s.nz / 2 + 1));
    // S is the squared distance from the centre in units of the semi-axes, so the surface of the
    // ellipsoid has S = 1.
    auto S = [&](double r) {
        double a[3] = {r, r, r};
        // A fractional radius gives a semi-axis per direction, and the division is not an integer
        // one: nx = 7 with r = 0.5 gives 1.75 voxels.
        if (r > 0 && r <= 1) a[0] = s.nx / 2.0 * r, a[1] = s.ny / 2.0 * r, a[2] = s.nz / 2.0 * r;
        double sum = 0;
        const double t[3] = {x, y, z};
        // Zero offsets are left out of the sum because a radius of 0 would make them 0/0. A
        // non-zero offset then gives infinity, so the weight is 1 at the centre and 0 elsewhere.
        for (int i = 0; i < 3; ++i)
            if (t[i] != 0) sum += t[i] * t[i] / (a[i] * a[i]);
        return sum;
    };
    if (key == "CIRCLE") return S(p[0]) <= 1 ? 1 : 0;
    if (key == "RING") return S(p[0]) >= 1 && S(p[1]) <= 1 ? 1 : 0;
    if (key == "GAUSSIAN") return p[1] == 1 ? 1 - std::exp(-S(p[0])) : std::exp(-S(p[0]));
    if (key == "LORENTZIAN") return 1 / (1 + S(p[0]));
    // At the centre both S are 0 and the weight is p[2]. With p[2] = 1 the first factor is 1
    // everywhere and only the low-pass is left.
    if (key == "BANDPASS") return (1 - (1 - p[2]) * std::exp(-S(p[0]))) * std::exp(-S(p[1]));
    // SOFTCIRCLE
    double r0 = p[0] <= 0 ? 1 : p[0] < 1 ? p[0] * s.ny / 2.0 : p[0];
    // An edge of exactly 1 is a fraction of the smaller of nx and ny halved, while a radius p[0]
    // of exactly 1 is already in voxels. The two limits differ on purpose in these formulas.
    double sigma = p[1] <= 0 ? (std::sqrt(2.0) - 1) * r0 / 3 : p[1] <= 1 ? p[1] * std::min(s.nx, s.ny) / 2.0 : p[1];
    const double r = std::sqrt(x * x + y * y + z * z);
    if (r <= r0) return 1;
    // The exponent has no factor 1/2, unlike the soft shell mask. At the cut-off of 4 sigma the
    // weight would be exp(-16), about 1e-7, before it drops to 0.
    return r - r0 > 4 * sigma ? 0 : std::exp(-std::pow((r - r0) / sigma, 2));
}

TEST(Inc3dArithm, FiltersMatchTheirFormulasOnEvenAndOddSizes) {
    struct Case {
        const char* keyword;
        Vec params;
    };
    const std::vector<Case> cases = {
        {"CIRCLE", {0.5}}, {"CIRCLE", {2.5}},     {"RING", {1.5, 3}},         {"RING", {0.3, 0.8}},
        {"GAUSSIAN", {0.5, 0}}, {"GAUSSIAN", {2, 1}}, {"LORENTZIAN", {0.6}}, {"LORENTZIAN", {1.5}},
        {"BANDPASS", {1.2, 0.7, 0.3}}, {"BANDPASS", {0.2, 3, 0}}, {"SOFTCIRCLE", {0.4, 0}},
        {"SOFTCIRCLE", {1.5, 0.25}}, {"SOFTCIRCLE", {0, 2}},
    };
    // One all-even volume, one all-odd and one of a single section, where the z offset is 0 and
    // the z semi-axis plays no part.
    for (const Size3& s : std::vector<Size3>{{6, 8, 4}, {7, 5, 9}, {6, 7, 1}}) {
        const I n = s.nx * s.ny * s.nz;
        const Vec in = random_values(2 * n, 3);
        for (const auto& c : cases)
            for (bool cplx : {false, true}) {
                Vec out(2 * n, 0.0);
                I ierr = 1;
                inc3d_arithm(in, out, s.nx, s.ny, s.nz, cplx, c.keyword, c.params, ierr);
                ASSERT_EQ(ierr, 0);
                // k advances in storage order, so the loops must stay nested with y innermost and
                // z outermost.
                I k = 0;
                for (I iz = 1; iz <= s.nz; ++iz)
                    for (I ix = 1; ix <= s.nx; ++ix)
                        for (I iy = 1; iy <= s.ny; ++iy, ++k) {
                            double w = filter_weight(c.keyword, c.params, s, ix, iy, iz);
                            if (cplx) {
                                // On complex data SOFTCIRCLE applies the root of its weight, so
                                // that the squared amplitude is what gets weighted by w. The other
                                // filters apply w to both parts directly.
                                if (std::string(c.keyword) == "SOFTCIRCLE") w = std::sqrt(w);
                                ASSERT_NEAR(out[2 * k], in[2 * k] * w, 1e-13) << c.keyword << " complex at " << k;
                                ASSERT_NEAR(out[2 * k + 1], in[2 * k + 1] * w, 1e-13) << c.keyword;
                            } else {
                                ASSERT_NEAR(out[k], in[k] * w, 1e-13)
                                    << c.keyword << " " << s.nx << "x" << s.ny << "x" << s.nz << " at " << k;
                            }
                        }
            }
    }
}

TEST(Inc3dArithm, FilterRadiiAtTheirLimits) {
    // L = 0.5 and L = 16 keep the same sphere of a 64^3 cube; a radius 0 keeps the centre alone
    // (no NaN at the origin).
    const I n = 64;
    const Vec ones(n * n * n, 1.0);
    Vec a(ones.size()), b(ones.size());
    I ierr = 1;
    inc3d_arithm(ones, a, n, n, n, false, "CIRCLE", Vec{0.5}, ierr);
    inc3d_arithm(ones, b, n, n, n, false, "CIRCLE", Vec{16}, ierr);
    EXPECT_EQ(a, b);
    const I centre = (n / 2 + 1) + n * ((n / 2) + n * (n / 2)) - 1;
    // One step in the index is one voxel along y. Offset 16 lies on the surface, where S = 256 /
    // 256 = 1 still counts as inside; offset 17 is the first one outside.
    EXPECT_EQ(a[centre + 16], 1.0);
    EXPECT_EQ(a[centre + 17], 0.0);
    for (const char* key : {"CIRCLE", "GAUSSIAN", "LORENTZIAN", "BANDPASS"}) {
        Vec out(27);
        inc3d_arithm(Vec(27, 2.0), out, 3, 3, 3, false, key, Vec{0, 0, 1}, ierr);
        // Element 13 is the centre of the 27 voxels. GAUSSIAN reads the second 0 as its plain, not
        // complementary, mode, and BANDPASS reads the 1 as full transmission at the origin.
        for (I k = 0; k < 27; ++k) EXPECT_EQ(out[k], k == 13 ? 2.0 : 0.0) << key << " at " << k;
    }
    // SOFTCIRCLE R = 10, edge 0: sigma (sqrt 2 - 1)*10/3, zero beyond 4 sigma.
    const I m = 41;
    Vec line(m, 1.0), soft(m);
    inc3d_arithm(line, soft, 1, m, 1, false, "SOFTCIRCLE", Vec{10, 0}, ierr);
    // Sigma is about 1.381 and four of them 5.52, so distances 11 to 15 lie on the fall-off and 16
    // to 20 must be exactly zero.
    const double sigma = 0.41421356237309515 * 10 / 3;
    for (I d = 0; d <= 20; ++d) {
        const double expect = d <= 10 ? 1.0 : d - 10 > 4 * sigma ? 0.0 : std::exp(-std::pow((d - 10) / sigma, 2));
        EXPECT_NEAR(soft[20 + d], expect, 1e-15) << d;
    }
}

// ---- masks --------------------------------------------------------------------------------------

TEST(Inc3dMasks, SoftShellWeightsAndConvertedRadii) {
    const I ny = 64;
    const Vec ones(ny, 1.0);
    Vec out(ny);
    // The radii are variables rather than literals because the mask takes them by reference and
    // writes converted values back.
    double inner = 0, outer = 5, edge = 2;
    inc3d_soft_shell_mask(false, ones, out, 1, ny, 1, inner, outer, edge);
    const I c = ny / 2;  // centre index
    EXPECT_EQ(out[c + 5], 1.0);
    EXPECT_NEAR(out[c + 7], std::exp(-0.5), 1e-15);
    // Ten voxels beyond the outer radius is five edge widths, (10 / 2)^2 / 2 = 12.5, and still has
    // its Gaussian value. One voxel further the weight is cut to an exact 0.
    EXPECT_NEAR(out[c + 15], std::exp(-12.5), 1e-17);
    EXPECT_EQ(out[c + 16], 0.0);
    EXPECT_EQ(out[c], 1.0);

    // Fractions of ny/2, written back: inner 0, outer 0.5, edge 0 on 64^3 is a hard ball of 16.
    const I n = 64;
    Vec vol(n * n * n, 3.0), hard(vol.size());
    // All three are set again, since an earlier call may have changed them.
    inner = 0, outer = 0.5, edge = 0;
    inc3d_soft_shell_mask(false, vol, hard, n, n, n, inner, outer, edge);
    EXPECT_EQ(inner, 0.0);
    EXPECT_EQ(outer, 16.0);
    I k = 0, kept = 0, want = 0;
    for (I iz = 1; iz <= n; ++iz)
        for (I ix = 1; ix <= n; ++ix)
            for (I iy = 1; iy <= n; ++iy, ++k) {
                // Integer squared distances against 16 * 16 = 256 keep rounding out of the
                // decision on the surface, so the mask can be compared exactly.
                const I d2 = (ix - 33) * (ix - 33) + (iy - 33) * (iy - 33) + (iz - 33) * (iz - 33);
                want += d2 <= 256;
                kept += hard[k] == 3.0;
                ASSERT_EQ(hard[k], d2 <= 256 ? 3.0 : 0.0);
            }
    EXPECT_EQ(kept, want);

    // Inner fall-off and a complex shell through the keyword: both parts weighted alike, on an
    // odd size.
    const I m = 21;
    Vec pairs(2 * m);
    for (I i = 0; i < m; ++i) pairs[2 * i] = 1, pairs[2 * i + 1] = -2;
    Vec shell(2 * m);
    I ierr = 1;
    inc3d_arithm(pairs, shell, 1, m, 1, true, "SOFTSHELL", Vec{6, 8, 2}, ierr);
    ASSERT_EQ(ierr, 0);
    for (I i = 0; i < m; ++i) {
        const double r = std::abs(double(i - m / 2));
        // No cut-off branch is needed: the furthest fall-off is at the centre, (6 / 2)^2 / 2 =
        // 4.5, well inside five edge widths. Unlike SOFTCIRCLE, the shell puts the weight itself
        // on complex data, not its root.
        const double w = r < 6 ? std::exp(-std::pow((6 - r) / 2, 2) / 2) : r > 8 ? std::exp(-std::pow((r - 8) / 2, 2) / 2) : 1.0;
        EXPECT_NEAR(shell[2 * i], w, 1e-15) << i;
        EXPECT_NEAR(shell[2 * i + 1], -2 * w, 1e-15) << i;
    }
}

TEST(Inc3dMasks, EntryPointsAreTheirKeywords) {
    const Size3 s{5, 6, 3};
    const I n = s.nx * s.ny * s.nz;
    const Vec in = random_values(2 * n, 11);
    // The result starts as zeros over 2n values. A real call fills only the first n, so a buffer
    // compared with it must also hold zeros in its second half.
    auto keyword = [&](const char* key, bool cplx, Vec p) {
        Vec out(2 * n, 0.0);
        I ierr = 1;
        inc3d_arithm(in, out, s.nx, s.ny, s.nz, cplx, key, p, ierr);
        return out;
    };
    Vec out(2 * n, 0.0);
    inc3d_soft_mask(in, out, s.nx, s.ny, s.nz, 0.6, 0.2);
    EXPECT_EQ(out, keyword("SOFTCIRCLE", false, {0.6, 0.2}));
    out.assign(2 * n, 0.0);
    inc3d_circ_mask(in, out, s.nx, s.ny, s.nz, 2.2);
    EXPECT_EQ(out, keyword("CIRCLE", false, {2.2}));
    I ierr = 1;
    inc3d_sphere_mask(true, in, out, s.nx, s.ny, s.nz, 0.7, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(out, keyword("CIRCLE", true, {0.7}));
    inc3d_gaussian(in, out, s.nx, s.ny, s.nz, true, 1.7, 0.9);  // mode nearest 1: complement
    EXPECT_EQ(out, keyword("GAUSSIAN", true, {1.7, 1}));
    // The complex calls before this one filled all 2n values; without clearing, their second half
    // would remain and the comparison with the real keyword would fail.
    out.assign(2 * n, 0.0);
    inc3d_sqroot(in, out, s.nx, s.ny, s.nz);
    EXPECT_EQ(out, keyword("ROOT", false, {}));
    Vec tiny(4, 5.0);
    (void)printed([&] { inc3d_sphere_mask(false, in, tiny, s.nx, s.ny, s.nz, 0.7, ierr); });
    EXPECT_EQ(ierr, 1);
}

TEST(Inc3dMasks, PointMasksRoundTrip) {
    const I nx = 3, ny = 4, nz = 2;
    Vec vol(nx * ny * nz, 5.0);
    // Addresses count from 1, so 24 is the last voxel of the 3 x 4 x 2 volume. They are out of
    // order, and 2 is listed twice.
    const std::vector<I> listed = {17, 2, 9, 2, 24};
    inc3d_ipoint_impose_mask(listed, 5, vol, nx, ny, nz, 1.5);
    std::vector<I> found(24, -1);
    I n = -1;
    inc3d_ipoint_extract_mask(found, n, vol, nx, ny, nz);
    // Extraction scans the volume, so the duplicate is found once and the addresses come back in
    // ascending order. Voxels not listed must have been set to 0, or their earlier value 5 would
    // be found too.
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::vector<I>(found.begin(), found.begin() + 4), (std::vector<I>{2, 9, 17, 24}));
    EXPECT_EQ(vol[16], 1.5);

    // A count of 0 still clears the volume, whatever the list holds.
    inc3d_ipoint_impose_mask(listed, 0, vol, nx, ny, nz, 1.5);
    EXPECT_EQ(vol, Vec(24, 0.0));

    // An address outside the volume is skipped, not written; a short address list is clamped.
    const std::string said = printed([&] { inc3d_ipoint_impose_mask(std::vector<I>{0, 25, 3}, 3, vol, nx, ny, nz, 2.0); });
    EXPECT_NE(said.find("**WARNING: Voxel address 25 outside the volume skipped (INC3D_IPOINT_IMPOSE_MASK)"),
              std::string::npos);
    // The volume now holds 2.0 at address 3, NaN at 6 and -1.0 at 11. NaN and negative values
    // count as marked, so three addresses compete for a list of two.
    vol[5] = NAN;
    vol[10] = -1.0;
    std::vector<I> two(2, -1);
    EXPECT_NE(printed([&] { inc3d_ipoint_extract_mask(two, n, vol, nx, ny, nz); }).find("(INC3D_IPOINT_EXTRACT_MASK)"),
              std::string::npos);
    // The returned count is the number of addresses stored, not the number of marked voxels, so a
    // caller can loop over the list up to n.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(two, (std::vector<I>{3, 6}));
}

}  // namespace
}  // namespace kx
