// Volume spectra and correlation functions against a naive centred DFT on both engines, the
// complex conversions, and amplitudes and phases read from a complex volume file.
#include "inc3d/3d_dadadulib_spectra.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../fft/fft_oracle.h"
#include "base/io_clib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagelib.h"
#include "inc3d/inc3d_io_lib.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using namespace testing_fft;
using I = std::int64_t;

// Sizes in x, y, z order, while the data are stored with y running fastest and z slowest.
struct Size3 {
    I nx, ny, nz;
};

// Selects which routine a test calls and which reference naive() computes for it.
enum class Kind { Amplitude, Power, Acf, Scf };

// The expected result by the naive DFT: forward unscaled, |F| or |F|^2, and for the correlation
// functions the backward transform scaled by 1/N.
Vec naive(const Vec& real, const Size3& s, Kind kind) {
    const I n = s.nx * s.ny * s.nz;
    // The transform works on interleaved complex pairs, so the real input goes into the even
    // places and the imaginary parts stay 0.
    Vec comp(2 * real.size(), 0.0);
    for (std::size_t i = 0; i < real.size(); ++i) comp[2 * i] = real[i];
    // Dimensions are passed slowest first, which for this storage order is z, x, y. Passing x, y,
    // z would transform along the wrong strides whenever the sizes differ.
    Vec f = naive_dft(comp, {s.nz, s.nx, s.ny}, -1);
    for (I k = 0; k < n; ++k) {
        const double a = std::hypot(f[2 * k], f[2 * k + 1]);
        // Scf shares the plain modulus with Amplitude, and Acf shares the squared modulus with
        // Power. The correlation kinds are then the back transforms of these two.
        f[2 * k] = kind == Kind::Amplitude || kind == Kind::Scf ? a : a * a;
        f[2 * k + 1] = 0.0;
    }
    if (kind == Kind::Acf || kind == Kind::Scf) {
        f = naive_dft(f, {s.nz, s.nx, s.ny}, +1);
        for (auto& v : f) v /= static_cast<double>(n);
    }
    Vec out(static_cast<std::size_t>(n));
    // Only real parts are kept. The modulus of a real signal's transform is symmetric, so the back
    // transform has no imaginary part beyond rounding.
    for (I k = 0; k < n; ++k) out[k] = f[2 * k];
    return out;
}

// Holds the engine choice for the lifetime of each test, so the routines under test run once with
// each engine.
class VolumeSpectra : public ::testing::TestWithParam<Engine> {
  protected:
    EngineScope scope_{GetParam()};
};

TEST_P(VolumeSpectra, MatchTheNaiveTransformOnOddAndEvenSizes) {
    // Unequal sizes reveal swapped axes, odd sizes reveal a centre off by one, and {3, 4, 1}
    // covers a volume of a single section.
    for (const Size3& s : std::vector<Size3>{{4, 4, 4}, {5, 3, 7}, {6, 5, 4}, {3, 4, 1}}) {
        const I n = s.nx * s.ny * s.nz;
        const Vec in = random_values(static_cast<std::size_t>(n), static_cast<unsigned>(n));
        for (Kind kind : {Kind::Amplitude, Kind::Power, Kind::Acf, Kind::Scf}) {
            // inc3d_amplitude and inc3d_power overwrite their argument, so out starts as a copy
            // and in stays intact for the reference. The Acf call passes out as both source and
            // result, while Scf uses separate arrays.
            Vec out = in;
            I ierr = -1;
            switch (kind) {
                case Kind::Amplitude: inc3d_amplitude(out, s.nx, s.ny, s.nz, ierr); break;
                case Kind::Power: inc3d_power(out, s.nx, s.ny, s.nz, ierr); break;
                case Kind::Acf: inc3d_acf(out, out, s.nx, s.ny, s.nz, ierr); break;  // in place
                case Kind::Scf: inc3d_scf(in, out, s.nx, s.ny, s.nz, ierr); break;
            }
            ASSERT_EQ(ierr, 0);
            // The tolerance grows with the voxel count because the unscaled sums, and their
            // rounding errors, grow with it. For 5 x 3 x 7 it is 1.05e-8.
            EXPECT_LT(max_diff(out, naive(in, s, kind)), 1e-10 * static_cast<double>(n))
                << s.nx << "x" << s.ny << "x" << s.nz << " kind " << static_cast<int>(kind);
        }
    }
}

TEST_P(VolumeSpectra, CentreDeltaIsFlatAndTheAcfPeaksAtTheCentreWithTheSumOfSquares) {
    for (const Size3& s : std::vector<Size3>{{4, 6, 2}, {5, 3, 7}}) {
        const I n = s.nx * s.ny * s.nz;
        // The 0-based offset n/2 on each axis is the 1-based element n/2 + 1. For {4, 6, 2} this
        // gives 3 + 6 * (2 + 4 * 1) = 39.
        const std::size_t centre = static_cast<std::size_t>(s.ny / 2 + s.ny * (s.nx / 2 + s.nx * (s.nz / 2)));
        Vec delta(static_cast<std::size_t>(n), 0.0);
        delta[centre] = 1.0;
        Vec amp = delta, power = delta;
        I ierr = -1;
        inc3d_amplitude(amp, s.nx, s.ny, s.nz, ierr);
        inc3d_power(power, s.nx, s.ny, s.nz, ierr);
        // A single 1 has a transform of modulus 1 at each frequency, so amplitude and power are
        // both flat. A forward transform scaled by the count would give 1/N here.
        EXPECT_LT(max_diff(amp, Vec(amp.size(), 1.0)), 1e-13);
        EXPECT_LT(max_diff(power, Vec(power.size(), 1.0)), 1e-13);

        const Vec in = random_values(static_cast<std::size_t>(n), 2);
        Vec acf(static_cast<std::size_t>(n));
        inc3d_acf(in, acf, s.nx, s.ny, s.nz, ierr);
        double sum_sq = 0.0;
        for (double v : in) sum_sq += v * v;
        // The centre is zero shift, where the correlation is the sum of squares. That holds
        // exactly because the forward transform is unscaled and the backward one carries 1/N; any
        // other split of the scale changes this value.
        EXPECT_NEAR(acf[centre], sum_sq, 1e-11);
        // By the Cauchy-Schwarz inequality no other shift can exceed the zero-shift value, so a
        // maximum elsewhere means a misplaced origin.
        EXPECT_EQ(static_cast<std::size_t>(std::max_element(acf.begin(), acf.end()) - acf.begin()), centre);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, VolumeSpectra, ::testing::Values(Engine::Fftw, Engine::Builtin),
                         [](const auto& info) { return std::string(engine_name(info.param)); });

// Each routine must report the failed forward transform under its own name, set ierr to 1 and
// leave its arrays as they were.
TEST(VolumeSpectraFailures, RefusedTransformsLeaveTheDataAndSayWhichRoutine) {
    EngineScope builtin(Engine::Builtin);  // 29 is no size of the built-in engine
    const Vec in = random_values(29 * 2 * 2, 1);
    struct Case {
        const char* routine;
        Kind kind;
    };
    for (const Case& c : std::vector<Case>{{"INC3D_AMPLITUDE", Kind::Amplitude}, {"INC3D_POWER", Kind::Power},
                                           {"INC3D_ACF", Kind::Acf}, {"INC3D_SCF", Kind::Scf}}) {
        // The fill of -5 makes any write to the result visible. Only the two correlation calls
        // receive out; amplitude and power work on data alone.
        Vec data = in, out(in.size(), -5.0);
        I ierr = 0;
        const std::string text = printed([&] {
            switch (c.kind) {
                case Kind::Amplitude: inc3d_amplitude(data, 29, 2, 2, ierr); break;
                case Kind::Power: inc3d_power(data, 29, 2, 2, ierr); break;
                case Kind::Acf: inc3d_acf(data, out, 29, 2, 2, ierr); break;
                case Kind::Scf: inc3d_scf(data, out, 29, 2, 2, ierr); break;
            }
        });
        EXPECT_EQ(ierr, 1);
        EXPECT_NE(text.find(std::string("\n **ERROR: Cannot create forward 3D FT (") + c.routine + ")\n"),
                  std::string::npos) << text;
        // Compared exactly: the in-place routines must not leave a half-converted volume behind
        // when the transform is refused.
        EXPECT_EQ(data, in);
        EXPECT_EQ(out, Vec(in.size(), -5.0));
    }
    // Seven values for a 2 x 2 x 2 volume, one short of the eight needed, so the refusal here
    // comes from the array length and not from the engine.
    Vec small(7);
    I ierr = 0;
    printed([&] { inc3d_power(small, 2, 2, 2, ierr); });
    EXPECT_EQ(ierr, 1);
}

// ---- complex conversions ------------------------------------------------------------------------

TEST(ComplexConversions, SplitMergeAndAmplitudesWithPhases) {
    // 24 numbers make 12 interleaved pairs, which fill a 3 x 2 x 2 volume.
    const Vec comp = random_values(2 * 3 * 2 * 2, 9);
    Vec re(12), im(12), back(24);
    inc3d_comp_to_real_imag(comp, re, im, 3, 2, 2);
    for (std::size_t k = 0; k < 12; ++k) {
        EXPECT_EQ(re[k], comp[2 * k]);
        EXPECT_EQ(im[k], comp[2 * k + 1]);
    }
    inc3d_real_imag_to_comp(re, im, back, 3, 2, 2);
    EXPECT_EQ(back, comp);
    // The 2D forms get the same 24-number array but sizes for 6 pairs, so they convert the first
    // section only and accept a longer input. The round trip therefore returns the first 12
    // numbers.
    Vec re2(6), im2(6), back2(12);
    inc2d_comp_to_real_imag(comp, re2, im2, 3, 2);
    inc2d_real_imag_to_comp(re2, im2, back2, 3, 2);
    EXPECT_EQ(back2, Vec(comp.begin(), comp.begin() + 12));

    // Phases are in degrees. Amplitude 2 at 90 becomes (0, 2), 1 at 180 becomes (-1, 0) and 3 at
    // -90 becomes (0, -3); a zero amplitude gives (0, 0) whatever its phase.
    const Vec ampl = {2.0, 0.0, 1.0, 3.0}, phase = {90.0, 45.0, 180.0, -90.0};
    Vec out(8, 7.0);
    I ierr = -1;
    inc3d_ampl_phase_to_comp(ampl, phase, out, 2, 2, 1, ierr);
    EXPECT_EQ(ierr, 0);
    const Vec want = {0.0, 2.0, 0.0, 0.0, -1.0, 0.0, 0.0, -3.0};
    // A small tolerance is needed because the cosine of a right angle is not exactly 0 in floating
    // point.
    EXPECT_LT(max_diff(out, want), 1e-15);

    // A negative amplitude stops the conversion there; the 2D face adds its own line.
    const Vec bad = {1.0, 1.0, -0.5, 1.0};
    Vec part(8, 7.0);
    std::string text = printed([&] { inc2d_ampl_phase_to_comp(bad, Vec(4, 0.0), part, 2, 2, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(text, "\n **ERROR: Negative amplitude found (INC3D_AMPL_PHASE_TO_COMP)\n"
                    "\n **ERROR: Cannot merge images (INC2D_AMPL_PHASE_TO_COMP)\n");
    // The two pairs before the negative amplitude are converted, while the offending pair and the
    // one after it keep the fill of 7. Callers thus get a partly written array on failure.
    EXPECT_EQ(part, (Vec{1.0, 0.0, 1.0, 0.0, 7.0, 7.0, 7.0, 7.0}));
}

// ---- amplitudes and phases from a file ------------------------------------------------------------

class PhasAmpsFile : public ::testing::Test {
  protected:
    // Builds a private root directory and a work directory, then writes the complex volume "cvol"
    // that the tests reopen. A fatal assertion here makes GoogleTest skip the test body but still
    // run TearDown.
    void SetUp() override {
        old_cwd_ = fs::current_path();
        // The process id keeps test processes running at the same time out of each other's
        // directory; leftovers under the same name are removed first.
        base_ = fs::temp_directory_path() / ("kx_spectra_" + std::to_string(getpid()));
        fs::remove_all(base_);
        fs::create_directories(base_ / "work");
        fs::create_directories(base_ / "root");
        std::ofstream(base_ / "root" / "lognames_unx.drv") << "kx:       $KORVEX_ROOT/\n";
        fs::copy_file(fs::path(KX_SOURCE_DIR) / "root" / "korvex.dim", base_ / "root" / "korvex.dim");
        std::ofstream(base_ / "root" / "version_20261216") << "";
        setenv("KORVEX_ROOT", (base_ / "root").c_str(), 1);
        // The volume is opened by a relative name, so the working directory must be changed before
        // the file is created.
        fs::current_path(base_ / "work");
        // One complex volume of 3 x 2 x 2: pair k = (k, -k) for k = 1 ... 12.
        data_.resize(2 * kN);
        for (I k = 0; k < kN; ++k) {
            data_[2 * k] = static_cast<double>(k + 1);
            data_[2 * k + 1] = -static_cast<double>(k + 1);
        }
        Idat idat;
        std::string type = "COMP";
        I num = 0, lbuf = 0, nx = 3, ny = 2, nz = 2, nv = 1;
        // Creation goes in the order open, densities, header, close. A unit number of 0 signals
        // failure, so it is checked after the open and again after the header is written.
        inc3d_openim(num, "cvol", idat, lbuf, "NEW", type, nx, ny, nz, nv);
        ASSERT_NE(num, 0);
        inc3d_write_dens3d(num, 1, "COMP", idat, 3, 2, 2, data_);
        inc3d_write_head(num, 1, idat, "COMP", "complex", "TEST", "NEW", "made;");
        ASSERT_NE(num, 0);
        inc3d_closeim(num, idat);
    }
    // Files are closed and the old working directory restored before the tree is deleted, so
    // nothing in it is still in use.
    void TearDown() override {
        close_imfiles();
        fs::current_path(old_cwd_);
        fs::remove_all(base_);
    }
    // Opens the stored volume with blank type and zero sizes, which the call fills in for an
    // existing file. The assertion leaves only this helper, so a failed open returns to the test
    // with num at 0.
    void open(I& num, Idat& idat) {
        std::string type(4, ' ');
        I lbuf = 0, nx = 0, ny = 0, nz = 0, nv = 0;
        inc3d_openim(num, "cvol", idat, lbuf, "OLD", type, nx, ny, nz, nv);
        ASSERT_NE(num, 0);
    }

    // Number of complex pairs in the stored volume, 3 * 2 * 2; as plain numbers it holds twice
    // that.
    static constexpr I kN = 12;
    Vec data_;
    fs::path base_, old_cwd_;
};

TEST_F(PhasAmpsFile, SecondLocationWritesFromTwiceTheVolumeOn) {
    I num = 0;
    Idat idat;
    open(num, idat);
    // One section of 3 x 2 pairs takes 12 numbers. The result arrays have room for three volumes
    // because location 2 writes at offsets 24 to 35, not directly behind the first volume.
    Vec section(12), ampl(3 * kN, -1.0), phase(3 * kN, -1.0);
    const I opened = num;
    inc3d_get_phas_amps(num, 2, "COMP", idat, section, ampl, phase, "BOTH");
    // On success the unit number comes back unchanged; the refusals tested further down set it to
    // 0.
    EXPECT_EQ(num, opened);
    for (I e = 0; e < 3 * kN; ++e) {
        if (e < 2 * kN) {
            EXPECT_EQ(ampl[e], -1.0) << e;
            EXPECT_EQ(phase[e], -1.0) << e;
        } else {
            // Pair (k, -k) has modulus k times the square root of 2 and phase -45 degrees. At e =
            // 24, k is 1 and the amplitude is about 1.414.
            EXPECT_NEAR(ampl[e], std::sqrt(2.0) * static_cast<double>(e - 2 * kN + 1), 1e-5) << e;
            EXPECT_NEAR(phase[e], -45.0, 1e-4) << e;
        }
    }
    // Amplitudes only: the phase array may be empty.
    Vec amps(kN);
    inc3d_get_phas_amps(num, 1, "COMP", idat, section, amps, {}, "AMPS");
    EXPECT_EQ(num, opened);
    // Location 1 writes from the start of the array, so index 11 is the last pair, (12, -12), with
    // amplitude about 16.97.
    EXPECT_NEAR(amps[11], 12.0 * std::sqrt(2.0), 1e-5);
    inc3d_closeim(num, idat);
}

TEST_F(PhasAmpsFile, BadModeTypeSizesAndShortFilesSetTheUnitToZero) {
    struct Case {
        const char* mode;
        const char* type;
        I izlp;       // 0 keeps the header's
        I out_size;
        const char* message;
    };
    // The fourth row offers one element too few for the volume. The last row claims five sections
    // and supplies the 30 elements they need, so the length check passes and the failure comes
    // from reading past the two sections in the file.
    const std::vector<Case> cases = {
        {"AMPL", "COMP", 0, kN, "**ERROR: Incorrect or no mode specified (INC3D_GET_PHAS_AMPS)"},
        {"    ", "COMP", 0, kN, "**ERROR: Incorrect or no mode specified (INC3D_GET_PHAS_AMPS)"},
        {"PHAS", "REAL", 0, kN, "**ERROR: Input volumes must be complex (INC3D_GET_PHAS_AMPS)"},
        {"BOTH", "COMP", 0, kN - 1, "(INC3D_GET_PHAS_AMPS)"},
        {"BOTH", "COMP", 5, 5 * 6, "**ERROR: Cannot read input section (INC3D_GET_PHAS_AMPS)"},
    };
    for (const Case& c : cases) {
        I num = 0;
        Idat idat;
        // The file is opened afresh for each row, since a refused call sets num to 0 and the unit
        // can no longer be used.
        open(num, idat);
        // Changes the section count in the header copy in memory only; the file itself keeps its
        // two sections.
        if (c.izlp != 0) idat.idat(61) = c.izlp;
        Vec section(12), ampl(static_cast<std::size_t>(c.out_size)), phase(static_cast<std::size_t>(c.out_size));
        const std::string text = printed([&] { inc3d_get_phas_amps(num, 1, c.type, idat, section, ampl, phase, c.mode); });
        EXPECT_EQ(num, 0) << c.mode << " " << c.type;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        // With num at 0 the file cannot be closed by its number, so the open image files are
        // closed together before the next row.
        close_imfiles();
    }
}

}  // namespace
}  // namespace kx
