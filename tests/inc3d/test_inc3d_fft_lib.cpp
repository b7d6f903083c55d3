// The centred 3D transform on both engines, against a naive centred DFT.
#include "inc3d/inc3d_fft_lib.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "../fft/fft_oracle.h"

namespace kx {
namespace {

using namespace testing_fft;

struct Size3 {
    std::int64_t nx, ny, nz;
};
std::string name(const Size3& s) {
    return std::to_string(s.nx) + "x" + std::to_string(s.ny) + "x" + std::to_string(s.nz);
}
// Complex element number of voxel (ix, iy, iz), counted from 0.
std::size_t element(const Size3& s, std::int64_t ix, std::int64_t iy, std::int64_t iz) {
    // y runs fastest, then x, then z. Callers double the result to index a Vec, because each
    // complex element takes two doubles with the real part first.
    return static_cast<std::size_t>(iy + s.ny * (ix + s.nx * iz));
}

// Even and odd sides are mixed because the halves on either side of the centre n/2 differ between
// them, and sides of 1 cover axes with nothing to transform. 4 x 6 x 8 and 8 x 6 x 4 both have 192
// voxels but differ in shape.
const std::vector<Size3> kSizes = {{4, 6, 8}, {5, 7, 3}, {4, 4, 1}, {3, 1, 5}, {1, 1, 1}, {6, 5, 4}, {8, 6, 4}};

class Fft3d : public ::testing::TestWithParam<Engine> {
  protected:
    EngineScope scope_{GetParam()};
};

TEST_P(Fft3d, MatchesNaiveCentredTransform) {
    for (const auto& s : kSizes) {
        const std::int64_t n = s.nx * s.ny * s.nz;
        const Vec input = random_values(static_cast<std::size_t>(2 * n), static_cast<unsigned>(n));
        // The slowest axis comes first, so z, x, y matches the storage order of element().
        const std::vector<std::int64_t> dims = {s.nz, s.nx, s.ny};
        // The forward transform is not divided by n, so its values and their rounding errors grow
        // with the voxel count, and the tolerance grows with them.
        const double tol = 1e-11 * static_cast<double>(n);

        Vec data = input;
        std::int64_t ierr = -1;
        inc3d_fft(data, s.nx, s.ny, s.nz, true, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_LT(max_diff(data, naive_dft(input, dims, -1)), tol) << name(s);

        // The round trip has to return the input itself, so the whole factor 1/n belongs to the
        // reverse direction.
        inc3d_fft(data, s.nx, s.ny, s.nz, false, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_LT(max_diff(data, input), 1e-14 * static_cast<double>(n) + 1e-15) << name(s);

        // The reverse is also checked alone, since errors in sign or order made the same way in
        // both directions could cancel in the round trip.
        data = input;
        inc3d_fft(data, s.nx, s.ny, s.nz, false, ierr);
        Vec want = naive_dft(input, dims, +1);
        // naive_dft does not scale its sum, so the factor of the reverse transform is applied
        // here.
        for (auto& v : want) v /= static_cast<double>(n);
        EXPECT_LT(max_diff(data, want), 1e-14 * static_cast<double>(n) + 1e-15) << name(s);
    }
}

TEST_P(Fft3d, CentreImpulseConstantAndHermitianSymmetry) {
    for (const Size3 s : {Size3{4, 6, 8}, Size3{5, 3, 7}}) {
        const std::int64_t n = s.nx * s.ny * s.nz;
        // For 4 x 6 x 8 the centre is element 3 + 6 * (2 + 4 * 4) = 111, which starts at double
        // 222. The transform has its origin there, so an impulse at this place has phase 0 at
        // every frequency and gives 1 + 0i throughout.
        const std::size_t centre = 2 * element(s, s.nx / 2, s.ny / 2, s.nz / 2);
        Vec data(static_cast<std::size_t>(2 * n), 0.0);
        data[centre] = 1.0;
        std::int64_t ierr = -1;
        inc3d_fft(data, s.nx, s.ny, s.nz, true, ierr);
        Vec ones(data.size(), 0.0);
        for (std::size_t i = 0; i < ones.size(); i += 2) ones[i] = 1.0;
        EXPECT_LT(max_diff(data, ones), 1e-13) << name(s);

        Vec constant(data.size(), 0.0);
        for (std::size_t i = 0; i < constant.size(); i += 2) constant[i] = -1.5;
        inc3d_fft(constant, s.nx, s.ny, s.nz, true, ierr);
        Vec peak(data.size(), 0.0);
        // A constant has only the zero frequency, which is stored at the centre. For 192 voxels
        // its value is -1.5 * 192 = -288.
        peak[centre] = -1.5 * static_cast<double>(n);
        EXPECT_LT(max_diff(constant, peak), 1e-12 * static_cast<double>(n)) << name(s);

        // A real volume: the voxel at frequency -k holds the conjugate of the voxel at +k.
        const Vec real = random_values(static_cast<std::size_t>(n), 3);
        Vec spectrum(static_cast<std::size_t>(2 * n));
        inc3d_fft3d_forward(real, spectrum, s.nx, s.ny, s.nz, ierr);
        ASSERT_EQ(ierr, 0);
        const std::int64_t cx = s.nx / 2, cy = s.ny / 2, cz = s.nz / 2;
        for (std::int64_t ix = 0; ix < s.nx; ++ix)
            for (std::int64_t iy = 0; iy < s.ny; ++iy)
                for (std::int64_t iz = 0; iz < s.nz; ++iz) {
                    const std::int64_t jx = 2 * cx - ix, jy = 2 * cy - iy, jz = 2 * cz - iz;
                    // An even side has one frequency whose mirror is not stored: with nx = 4 the
                    // centre is 2, and ix = 0 would need index 4. Those voxels are skipped, while
                    // an odd side pairs up completely.
                    if (jx < 0 || jy < 0 || jz < 0 || jx >= s.nx || jy >= s.ny || jz >= s.nz) continue;
                    const std::size_t a = 2 * element(s, ix, iy, iz), b = 2 * element(s, jx, jy, jz);
                    EXPECT_NEAR(spectrum[a], spectrum[b], 1e-11);
                    EXPECT_NEAR(spectrum[a + 1], -spectrum[b + 1], 1e-11);
                }
        // And back: the real volume again, imaginary parts close to 0.
        Vec back(static_cast<std::size_t>(n), 7.0);
        inc3d_fft3d_reverse(spectrum, back, s.nx, s.ny, s.nz, ierr);
        ASSERT_EQ(ierr, 0);
        EXPECT_LT(max_diff(back, real), 1e-13) << name(s);
        // The reverse works inside spectrum, which afterwards holds the complex volume and no
        // longer the frequencies. A caller who needs the spectrum again has to copy it first.
        for (std::size_t i = 1; i < spectrum.size(); i += 2) EXPECT_NEAR(spectrum[i], 0.0, 1e-13);
    }
}

TEST_P(Fft3d, WrappersShareOneBufferAndReportFailures) {
    const Size3 s{4, 3, 2};
    const Vec real = random_values(24, 1);
    Vec buffer(48, 0.0);
    // The 24 real values fill the front of the vector that will also receive 24 complex ones.
    // Spreading them in place must not overwrite what is still to be read: value 1 belongs at
    // place 2, where value 2 still lies.
    std::copy(real.begin(), real.end(), buffer.begin());
    std::int64_t ierr = -1;
    inc3d_fft3d_forward(buffer, buffer, s.nx, s.ny, s.nz, ierr);
    ASSERT_EQ(ierr, 0);
    Vec expanded(48, 0.0);
    for (std::size_t i = 0; i < 24; ++i) expanded[2 * i] = real[i];
    EXPECT_LT(max_diff(buffer, naive_dft(expanded, {s.nz, s.nx, s.ny}, -1)), 1e-12);

    Vec out(24, 5.0);
    // A side of 0 is refused, and out keeps its filling of 5.0, so a failed reverse does not touch
    // its output.
    std::string text = printed([&] { inc3d_fft3d_reverse(buffer, out, 4, 3, 0, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, Vec(24, 5.0));
    EXPECT_NE(text.find("\n **ERROR: Cannot create reverse 3D FT of volume (INC3D_FFT3D_REVERSE)\n"), std::string::npos)
        << text;
    text = printed([&] { inc3d_fft3d_forward(real, buffer, 4, 3, 3, ierr); });  // 36 values in 24
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(text.find("\n **ERROR: Cannot create forward 3D FT of volume (INC3D_FFT3D_FORWARD)\n"), std::string::npos)
        << text;
    // 2 x 2 x 2 complex elements need 16 doubles, so 10 are refused and must stay unchanged.
    Vec small(10, 1.0);
    text = printed([&] { inc3d_fft(small, 2, 2, 2, true, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(small, Vec(10, 1.0));
    EXPECT_NE(text.find("(INC3D_FFT)"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Engines, Fft3d, ::testing::Values(Engine::Fftw, Engine::Builtin),
                         [](const auto& info) { return std::string(engine_name(info.param)); });

TEST(Fft3dEngines, AgreeToRoundingAndOnlyTheBuiltinRefusesLargePrimes) {
    for (const Size3 s : {Size3{16, 12, 10}, Size3{15, 9, 7}}) {
        const std::int64_t n = s.nx * s.ny * s.nz;
        const Vec input = random_values(static_cast<std::size_t>(2 * n), 2);
        Vec a = input, b = input;
        std::int64_t e1 = -1, e2 = -1;
        {
            // Each scope ends with its block, so the two transforms of the same input run on
            // different engines.
            EngineScope e(Engine::Fftw);
            inc3d_fft(a, s.nx, s.ny, s.nz, true, e1);
        }
        {
            EngineScope e(Engine::Builtin);
            inc3d_fft(b, s.nx, s.ny, s.nz, true, e2);
        }
        ASSERT_EQ(e1, 0);
        ASSERT_EQ(e2, 0);
        EXPECT_LT(max_diff(a, b), 1e-11) << name(s);
    }
    struct Bad {
        Size3 s;
        bool forward;
        const char* line;
    };
    // The side of 29 shows which pass handles which axis. Forward goes y, x, z, so 29 in ny fails
    // pass 1, in nx pass 2 and in nz pass 3. Reverse goes z, x, y, so 29 in nz fails pass 1 and in
    // ny pass 3.
    const std::vector<Bad> bad = {
        {{4, 29, 2}, true, "**ERROR: Forward SINGLETON (1) not finished successfully (INC3D_FFT)"},
        {{29, 4, 2}, true, "**ERROR: Forward SINGLETON (2) not finished successfully (INC3D_FFT)"},
        {{4, 2, 29}, true, "**ERROR: Forward SINGLETON (3) not finished successfully (INC3D_FFT)"},
        {{4, 2, 29}, false, "**ERROR: Reverse SINGLETON (1) not finished successfully (INC3D_FFT)"},
        {{4, 29, 2}, false, "**ERROR: Reverse SINGLETON (3) not finished successfully (INC3D_FFT)"},
    };
    for (const auto& c : bad) {
        const std::int64_t n = c.s.nx * c.s.ny * c.s.nz;
        const Vec input = random_values(static_cast<std::size_t>(2 * n), 3);
        Vec data = input;
        std::int64_t ierr = 0;
        std::string text;
        {
            EngineScope e(Engine::Builtin);
            text = printed([&] { inc3d_fft(data, c.s.nx, c.s.ny, c.s.nz, c.forward, ierr); });
        }
        EXPECT_EQ(ierr, 1) << name(c.s);
        EXPECT_NE(text.find(std::string("\n\n ") + c.line + "\n"), std::string::npos) << text;
        // The input is loaded again because a refused transform can fail after earlier passes have
        // run, so data cannot be taken as unchanged. The same size must then succeed on the other
        // engine.
        data = input;
        EngineScope e(Engine::Fftw);
        inc3d_fft(data, c.s.nx, c.s.ny, c.s.nz, c.forward, ierr);
        EXPECT_EQ(ierr, 0);
        Vec want = naive_dft(input, {c.s.nz, c.s.nx, c.s.ny}, c.forward ? -1 : 1);
        if (!c.forward)
            for (auto& v : want) v /= static_cast<double>(n);
        EXPECT_LT(max_diff(data, want), 1e-12 * static_cast<double>(n))
            << name(c.s);
    }
}

// One plan per direction and shape: the same element count in another shape is a new plan.
TEST(Fft3dPlans, DebugLinesPerShapeAndDirection) {
    EngineScope scope(Engine::Fftw);
    std::int64_t ierr = 0;
    auto run = [&](const Size3& s, bool forward) {
        Vec d = random_values(static_cast<std::size_t>(2 * s.nx * s.ny * s.nz), 1);
        inc3d_fft(d, s.nx, s.ny, s.nz, forward, ierr);
        return d;
    };
    // These two runs make sure that a plan exists in each direction, whichever tests ran before.
    // The texts expected below start with a deallocation for that reason, and 2 x 2 x 2 is used by
    // none of the later runs, so their first plan is always a replacement.
    run({2, 2, 2}, true);
    run({2, 2, 2}, false);
    fftw_module.dbg_fftw = true;
    const std::string replace_f =
        " INC3D_FFT::TMP_F deallocated\n INC3D_FFT::PLAN_F destroyed\n"
        " INC3D_FFT::TMP_F allocated\n INC3D_FFT::PLAN_F initialized\n";
    const std::string replace_b =
        " INC3D_FFT::TMP_B deallocated\n INC3D_FFT::PLAN_B destroyed\n"
        " INC3D_FFT::TMP_B allocated\n INC3D_FFT::PLAN_B initialized\n";
    EXPECT_EQ(printed([&] { run({4, 6, 8}, true); }), replace_f);
    EXPECT_EQ(printed([&] { run({4, 6, 8}, false); }), replace_b);
    // Each direction keeps its own plan, so switching between forward and reverse for one shape
    // replaces neither and prints nothing.
    EXPECT_EQ(printed([&] { run({4, 6, 8}, true); run({4, 6, 8}, false); run({4, 6, 8}, true); }), "");
    // 8 x 6 x 4 has as many voxels as 4 x 6 x 8 but needs its own plan, and transforms correctly.
    Vec result;
    EXPECT_EQ(printed([&] { result = run({8, 6, 4}, true); }), replace_f);
    // random_values repeats its values for the same count and seed, so the input that run used can
    // be made again here. The sides are given as z, x, y.
    EXPECT_LT(max_diff(result, naive_dft(random_values(2 * 192, 1), {4, 8, 6}, -1)), 1e-10);
    EXPECT_EQ(printed([&] { run({8, 6, 4}, false); }), replace_b);
}

TEST(Sectorize3d, RotatesEveryAxisAndXyzSectorizeMatchesForEvenSizes) {
    for (const Size3 s : {Size3{4, 6, 2}, Size3{5, 4, 3}, Size3{4, 4, 1}, Size3{3, 5, 1}, Size3{2, 2, 5}}) {
        const std::int64_t n = s.nx * s.ny * s.nz;
        Vec original(static_cast<std::size_t>(2 * n));
        // Each double holds its own index, so a misplaced value tells where it came from.
        for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<double>(i);
        for (bool forward : {true, false}) {
            Vec d = original;
            inc3d_sectorize_3d_comp(d, s.nx, s.ny, s.nz, forward);
            // Forward brings the centre m/2 to index 0 and reverse takes it back. For m = 5 the
            // shifts are 2 and 3, which add up to a full turn, so one direction undoes the other
            // for odd sides too.
            auto shift = [&](std::int64_t m) { return forward ? m / 2 : m - m / 2; };
            for (std::int64_t ix = 0; ix < s.nx; ++ix)
                for (std::int64_t iy = 0; iy < s.ny; ++iy)
                    for (std::int64_t iz = 0; iz < s.nz; ++iz) {
                        const std::size_t to = 2 * element(s, ix, iy, iz);
                        const std::size_t from = 2 * element(s, (ix + shift(s.nx)) % s.nx, (iy + shift(s.ny)) % s.ny,
                                                             (iz + shift(s.nz)) % s.nz);
                        ASSERT_EQ(d[to], original[from]) << name(s);
                        ASSERT_EQ(d[to + 1], original[from + 1]) << name(s);
                    }
            inc3d_sectorize_3d_comp(d, s.nx, s.ny, s.nz, !forward);
            EXPECT_EQ(d, original) << name(s);
        }
    }
    Vec a(2 * 4 * 6 * 8), b;
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<double>(i);
    b = a;
    // For even sides both shifts are m/2, so one routine without a direction can serve both ways.
    // With a side of 3 the shifts would be 1 and 2, and xyz_sectorize refuses and leaves the data
    // as it was.
    inc3d_sectorize_3d_comp(a, 4, 6, 8, true);
    xyz_sectorize(b, 4, 6, 8);
    EXPECT_EQ(a, b);
    Vec odd(2 * 27, 1.0);
    const std::string text = printed([&] { xyz_sectorize(odd, 3, 3, 3); });
    EXPECT_EQ(odd, Vec(2 * 27, 1.0));
    EXPECT_NE(text.find("(XYZ_SECTORIZE)"), std::string::npos) << text;
}

}  // namespace
}  // namespace kx
