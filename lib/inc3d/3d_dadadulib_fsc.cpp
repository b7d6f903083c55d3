// Fourier shell and ring correlation, threshold curves and phase residuals.
#include "inc3d/3d_dadadulib_fsc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "fft/arraylib.h"
#include "fft/fft_lib.h"
#include "fft/velorin_lib.h"
#include "imagefile/imagelib.h"
#include "inc2d/vectorlib.h"

namespace kx {
namespace {

// Factor from natural to base-2 logarithms, 1/ln 2, so cross information comes out in bits: a
// correlation of 0.5 gives log2(1.5/0.5) = 1.585.
constexpr double kLog2e = 1.4426950408889634;
// Caps the debug records; the debug titles spell out "(1-64)" as text, so they have to change
// together with it.
constexpr std::int64_t kDebugShells = 64;
// A correlation this close to +-1 is an exact +-1 met with rounding (a shell of one element, a
// scaled copy): it carries no measurable cross information rather than some 50 bits.
constexpr double kUnitCorrelation = 1.0 - 1e-12;

// The number of shells of a transform of these sizes; 0 for a size below 1.
std::int64_t shell_count(std::int64_t nx, std::int64_t ny, std::int64_t nz) {
    // A zero return is a valid "no shells" result that callers carry through, not an error.
    if (nx < 1 || ny < 1 || nz < 1) return 0;
    // A single section is left out of the minimum, because min(nx, ny, 1)/2 would be 0 for every
    // image. A 64 x 48 image has 24 shells, a 64 x 48 x 32 volume 16.
    return nz == 1 ? std::min(nx, ny) / 2 : std::min({nx, ny, nz}) / 2;
}

// True when both transforms hold nx*ny*nz complex elements (sizes at least 1).
bool transforms_fit(std::span<const double> ft1, std::span<const double> ft2, std::int64_t nx, std::int64_t ny,
                    std::int64_t nz, const char* routine) {
    if (nx < 1 || ny < 1 || nz < 1) return true;  // no shells: nothing is read
    const std::int64_t section = nx * ny;
    if (section / nx != ny) return vector_count_fits(std::numeric_limits<std::int64_t>::max(), 1, 0, "elements", routine);
    // Sizes are counted in sections of 2*nx*ny doubles, a real and an imaginary part per element:
    // a 4 x 4 x 4 transform needs 4 sections of 32, or 128 doubles.
    return vector_count_fits(nz, 2 * section, ft1.size(), "sections of the first transform", routine) &&
           vector_count_fits(nz, 2 * section, ft2.size(), "sections of the second transform", routine);
}

// Templated on the element type because the voxel counts are integers while the curves are
// doubles.
template <class T>
bool shells_fit(std::int64_t nring, std::span<T> a, const char* routine) {
    return vector_count_fits(nring, 1, a.size(), "shells", routine);
}

// Calls visit(k, a, b, c, d) for every element of shell k (0-based) below nring, in storage
// order, with F1 = (a, b) and F2 = (c, d). The shell is found from the integer squared radius:
// it never lies on a half, so nint(sqrt) needs no tie rule, and a corner costs no square root.
template <class Visit>
void for_each_shell_element(std::span<const double> ft1, std::span<const double> ft2, std::int64_t nx,
                            std::int64_t ny, std::int64_t nz, std::int64_t nring, Visit&& visit) {
    // Needed although the loops look harmless for 0: nring = 0 would give limit 0, the origin
    // would pass every test, and visit would be called with k = 0 on empty arrays.
    if (nring < 1) return;
    // nint(r) <= nring - 1 exactly when r^2 <= nring*(nring - 1).
    const std::int64_t limit = nring * (nring - 1);
    // Zero-based index of the origin, the same element as the one-based nx/2 + 1. Eight elements
    // give offsets -4 to 3, five give -2 to 2.
    const std::int64_t cx = nx / 2, cy = ny / 2, cz = nz / 2;
    // Raw pointers carry no bounds, so the caller has to run transforms_fit on both spans first.
    const double* p = ft1.data();
    const double* q = ft2.data();
    for (std::int64_t iz = 0; iz < nz; ++iz) {
        const std::int64_t z = iz - cz;
        const std::int64_t z2 = z * z;
        // Adding x^2 and y^2 can only enlarge the squared radius, so a section, and below it a
        // line, that already exceeds the limit is skipped whole.
        if (z2 > limit) continue;
        for (std::int64_t ix = 0; ix < nx; ++ix) {
            const std::int64_t x = ix - cx;
            const std::int64_t d0 = z2 + x * x;
            if (d0 > limit) continue;
            // Storage runs fastest along y, then x, then z, with two doubles per element. With nx
            // = ny = 4, the line ix = 1, iz = 2 starts at 2*4*(1 + 4*2) = 72.
            const std::int64_t base = 2 * ny * (ix + nx * iz);
            const double* pl = p + base;
            const double* ql = q + base;
            for (std::int64_t iy = 0; iy < ny; ++iy) {
                const std::int64_t y = iy - cy;
                const std::int64_t d = d0 + y * y;
                if (d > limit) continue;
                // Adding 0.5 and truncating rounds to the nearest shell. With nring = 3 the limit
                // is 6: d = 6 gives 2.45 + 0.5, so k = 2, the last shell, while d = 7 would give k
                // = 3 and was skipped above.
                const auto k = static_cast<std::int64_t>(std::sqrt(static_cast<double>(d)) + 0.5);
                visit(k, pl[2 * iy], pl[2 * iy + 1], ql[2 * iy], ql[2 * iy + 1]);
            }
        }
    }
}

// One list-directed record of the first min(n, 64) values.
template <class F>
void debug_values(std::int64_t n, F&& value) {
    // The count may be 0 or negative; the vector size is clamped to 0 below, and the loop then
    // does not run.
    const std::int64_t m = std::min(n, kDebugShells);
    std::vector<double> v(static_cast<std::size_t>(std::max<std::int64_t>(m, 0)));
    for (std::int64_t k = 0; k < m; ++k) v[static_cast<std::size_t>(k)] = value(k);
    std::vector<fitem> items(v.begin(), v.end());
    write_line(6, ld_record(items));
}

void debug_block(const char* title) {
    write_empty(6);
    write_free(6, title);
    write_empty(6);
}

// Halves go away from zero, so 2.5 becomes 3.
std::int64_t nint_positive(double v) { return std::llround(v); }

}  // namespace

// The output arrays serve as accumulators: p1 and p2 first collect power sums and fsc the cross
// sums, and a second pass normalises them in place. On entry nring is not read; it returns the
// number of shells, which depends on the sizes alone.
void inc3d_find_fsc_twixt_3dfts(std::span<const double> ft1, std::span<const double> ft2, const std::int64_t& nx,
                                const std::int64_t& ny, const std::int64_t& nz, std::int64_t& nring,
                                std::span<std::int64_t> nvox, std::span<double> p1, std::span<double> p2,
                                std::span<double> fsc, std::span<double> info, double& integral,
                                const bool& debug) {
    static const char* const kRoutine = "INC3D_FIND_FSC_TWIXT_3DFTS";
    // Local copies, because the sizes arrive by reference and nring is written below; a caller
    // using one variable for both would otherwise change a size midway.
    const std::int64_t mx = nx, my = ny, mz = nz;
    const bool dbg = debug;
    const std::int64_t n = shell_count(mx, my, mz);
    // Everything is checked before the first write, so a refusal sets nring to 0 and leaves the
    // arrays and integral as they were.
    if (!transforms_fit(ft1, ft2, mx, my, mz, kRoutine) || !shells_fit(n, nvox, kRoutine) ||
        !shells_fit(n, p1, kRoutine) || !shells_fit(n, p2, kRoutine) || !shells_fit(n, fsc, kRoutine) ||
        !shells_fit(n, info, kRoutine)) {
        nring = 0;
        return;
    }
    nring = n;
    const auto un = static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
    // Only the first n elements are cleared and filled; the rest of a longer array keeps its
    // contents.
    std::fill_n(nvox.begin(), un, 0);
    std::fill_n(p1.begin(), un, 0.0);
    std::fill_n(p2.begin(), un, 0.0);
    std::fill_n(fsc.begin(), un, 0.0);
    std::fill_n(info.begin(), un, 0.0);

    std::int64_t* cnt = nvox.data();
    double* s1 = p1.data();
    double* s2 = p2.data();
    double* sx = fsc.data();
    for_each_shell_element(ft1, ft2, mx, my, mz, n, [&](std::int64_t k, double a, double b, double c, double d) {
        cnt[k] += 1;
        s1[k] += a * a + b * b;
        s2[k] += c * c + d * d;
        // Real part of F1 times the conjugate of F2. For F1 = (3, 4) and F2 = (4, 3) it is 24,
        // against powers of 25 and 25, a correlation of 0.96.
        sx[k] += a * c + b * d;
    });
    // The first shell holds the origin alone, so the sign here only tells whether the two means
    // agree in sign. Real origin values 2 and -3 thus give +1, not -1.
    if (n >= 1) sx[0] = std::fabs(sx[0]);

    // Bounds of the integrated range, exclusive at both ends: 40 shells give 2 and 20, so shells 3
    // to 19 are summed.
    const std::int64_t low = nint_positive(0.05 * static_cast<double>(n));
    const std::int64_t high = nint_positive(0.5 * static_cast<double>(n));
    for (std::int64_t k = 0; k < n; ++k) {
        if (cnt[k] > 0) {
            // Has to come before the divisions below: the cross term is a sum, so it must be
            // divided by the root of the power sums, not of the means. A shell without power in
            // one transform gets 0 instead of 0/0.
            const double t = std::sqrt(s1[k] * s2[k]);
            sx[k] = t > 0.0 ? sx[k] / t : 0.0;
            s1[k] /= static_cast<double>(cnt[k]);
            s2[k] /= static_cast<double>(cnt[k]);
        } else {
            sx[k] = s1[k] = s2[k] = 0.0;
        }
    }
    // Reads the finished correlations, so it must follow the normalising loop.
    calculate_cross_information(n, fsc, nvox, info, low, high, integral);

    if (dbg) {
        debug_block("**DEBUG: FSC (1-64)");
        debug_values(n, [&](std::int64_t k) { return sx[k]; });
        debug_block("**DEBUG: CROSS_INFORMATION* N(1-64)");
        const double* ci = info.data();
        // Printed as a shell total, count times information per voxel; the info array itself keeps
        // the value per voxel.
        debug_values(n, [&](std::int64_t k) { return static_cast<double>(cnt[k]) * ci[k]; });
    }
}

namespace {

// The two wrappers: work arrays of the caller's capacity, the core with debug set.
void fsc_with_work(std::span<const double> ft1, std::span<const double> ft2, std::int64_t nx, std::int64_t ny,
                   std::int64_t nz, std::int64_t& nring, std::span<double> fsc, std::span<double> info,
                   double& integral, const std::string& routine) {
    // On entry nring is the capacity of the caller's arrays, on return the number of shells. The
    // work arrays get the same capacity, so a value too small, such as 20 for a 64-cube that needs
    // 32, is caught by the core's shell checks and comes back as 0.
    const std::int64_t capacity = std::max<std::int64_t>(nring, 0);
    std::vector<std::int64_t> counts;
    std::vector<double> power1, power2;
    ea_alloc(counts, capacity, "N_VOXELS_PER_RADIUS", routine);
    ea_alloc(power1, capacity, "RADIAL_SPECTRUM_1", routine);
    ea_alloc(power2, capacity, "RADIAL_SPECTRUM_2", routine);
    // As a result, every call through these wrappers prints both debug curves on unit 6.
    const bool debug = true;
    inc3d_find_fsc_twixt_3dfts(ft1, ft2, nx, ny, nz, nring, counts, power1, power2, fsc, info, integral, debug);
}

}  // namespace

void inc3d_fourier_shell_correlation(std::span<const double> ft1, std::span<const double> ft2,
                                     const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                     std::int64_t& nring, std::span<double> fsc) {
    static const std::string kRoutine = "INC3D_FOURIER_SHELL_CORRELATION";
    std::vector<double> info;
    // The core needs somewhere to put the cross information; this entry point drops it together
    // with the integral.
    ea_alloc(info, std::max<std::int64_t>(nring, 0), "FOURIER_SHELL_CROSS_INFORMATION", kRoutine);
    double integral = 0.0;
    fsc_with_work(ft1, ft2, nx, ny, nz, nring, fsc, info, integral, kRoutine);
}

void inc3d_fourier_shell_correlation_full(std::span<const double> ft1, std::span<const double> ft2,
                                          const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                          std::int64_t& nring, std::span<double> fsc, std::span<double> info,
                                          double& integral) {
    fsc_with_work(ft1, ft2, nx, ny, nz, nring, fsc, info, integral, "INC3D_FOURIER_SHELL_CORRELATION_FULL");
}

void inc2d_fourier_ring_correlation(std::span<const double> im1, std::span<const double> im2,
                                    std::span<double> ft1, std::span<double> ft2, const std::int64_t& nx,
                                    const std::int64_t& ny, std::int64_t& nring, std::span<std::int64_t> nvox,
                                    std::span<double> p1, std::span<double> p2, std::span<double> frc,
                                    std::span<double> info, double& integral, const bool& debug) {
    static const char* const kRoutine = "INC2D_FOURIER_RING_CORRELATION";
    if (debug) write_free(6, "**debug: in INC2D_FOURIER_RING_CORRELATION");
    const std::int64_t mx = nx, my = ny;
    // Set first so that each early return reports no shells. The incoming value is not used as a
    // capacity here, unlike in the shell correlation wrappers.
    nring = 0;
    if (mx < 1 || my < 1) return;
    const std::int64_t pixels = mx * my;
    if (pixels / mx != my || !vector_count_fits(pixels, 1, im1.size(), "pixels of the first image", kRoutine) ||
        !vector_count_fits(pixels, 1, im2.size(), "pixels of the second image", kRoutine) ||
        !vector_count_fits(pixels, 2, ft1.size(), "pixels of the first work buffer", kRoutine) ||
        !vector_count_fits(pixels, 2, ft2.size(), "pixels of the second work buffer", kRoutine))
        return;

    const bool forward = true, scale = true, transpose = false;
    const std::span<const double> images[2] = {im1, im2};
    const std::span<double> work[2] = {ft1, ft2};
    for (int i = 0; i < 2; ++i) {
        // The image is copied to the front of the work buffer and then spread into complex pairs
        // in place, so each buffer needs two doubles per pixel. After success ft1 and ft2 hold the
        // transforms.
        vr_move(images[i], work[i], pixels);
        real_to_complex(work[i], work[i], pixels);
        // Set anew on each pass, so the second transform starts from the true sizes whatever the
        // first call did to its arguments.
        std::int64_t tx = mx, ty = my, ierr = 0;
        inc2d_fft2d(work[i], tx, ty, forward, scale, transpose, ierr);
        // A failed transform has lost the image: no curve is made from it.
        if (ierr != 0) return;
    }
    const std::int64_t one = 1;
    // The caller's debug flag yields only the entry line above; the curves are not printed from
    // here.
    const bool no_debug = false;
    inc3d_find_fsc_twixt_3dfts(ft1, ft2, mx, my, one, nring, nvox, p1, p2, frc, info, integral, no_debug);
}

// Takes images already transformed. As in the routine it calls, nring must hold the capacity of
// frc on entry.
void inc2d_fourier_ring_correlation_double(std::span<const double> ft1, std::span<const double> ft2,
                                           const std::int64_t& nx, const std::int64_t& ny, std::int64_t& nring,
                                           std::span<double> frc) {
    const std::int64_t one = 1;
    inc3d_fourier_shell_correlation(ft1, ft2, nx, ny, one, nring, frc);
}

void calculate_cross_information(const std::int64_t& n, std::span<const double> fsc,
                                 std::span<const std::int64_t> nvox, std::span<double> info,
                                 const std::int64_t& low, const std::int64_t& high, double& integral) {
    static const char* const kRoutine = "CALCULATE_CROSS_INFORMATION";
    const std::int64_t m = n, lo = low, hi = high;
    if (!vector_count_fits(m, 1, fsc.size(), "shells", kRoutine) ||
        !vector_count_fits(m, 1, nvox.size(), "shells", kRoutine) ||
        !vector_count_fits(m, 1, info.size(), "shells", kRoutine)) {
        integral = 0.0;
        return;
    }
    double sum = 0.0;
    for (std::int64_t k = 0; k < m; ++k) {
        const double f = fsc[static_cast<std::size_t>(k)];
        // Gives log2((1 + f)/(1 - f)), which is signed: 0.5 gives 1.585 and -0.5 gives -1.585. The
        // guard also keeps the logarithm finite at f = +-1, and a NaN fails the comparison and
        // yields 0.
        const double ci = std::fabs(f) < kUnitCorrelation ? std::log((1.0 + f) / (1.0 - f)) * kLog2e : 0.0;
        info[static_cast<std::size_t>(k)] = ci;
        const std::int64_t shell = k + 1;
        // Bounds are one-based and exclusive. Magnitudes are added, so shells of opposite
        // correlation do not cancel.
        if (shell > lo && shell < hi) sum += std::fabs(ci * static_cast<double>(nvox[static_cast<std::size_t>(k)]));
    }
    integral = sum;
}

void inc3d_find_fsc_threshold_curves(const std::int64_t& n, std::span<const std::int64_t> nvox, const double& fill,
                                     const double& symmetry_factor, const double& sigma_factor,
                                     std::span<double> sigma_curve, std::span<double> half_bit,
                                     std::span<double> one_bit, const bool& threed) {
    static const char* const kRoutine = "INC3D_FIND_FSC_THRESHOLD_CURVES";
    const std::int64_t m = n;
    if (!vector_count_fits(m, 1, nvox.size(), "shells", kRoutine) ||
        !vector_count_fits(m, 1, sigma_curve.size(), "shells", kRoutine) ||
        !vector_count_fits(m, 1, half_bit.size(), "shells", kRoutine) ||
        !vector_count_fits(m, 1, one_bit.size(), "shells", kRoutine))
        return;
    const double f = fill, sf = sigma_factor;
    // A factor below 1 would raise the effective count above what the shell holds, so it counts as
    // 1.
    const double sym = symmetry_factor >= 1.0 ? symmetry_factor : 1.0;
    const bool volume = threed;
    for (std::int64_t k = 0; k < m; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const auto count = static_cast<double>(nvox[i]);
        double e, g;
        if (volume) {
            // Effective number of independent elements: 1200 voxels with fill 0.5 and no symmetry
            // give 1200*0.25/2 = 150. The floor of 1 keeps an empty shell from dividing by zero
            // below.
            e = std::max(1.0, count * f * f / (2.0 * sym));
            // For volumes the sigma curve stays at 0 until 100 effective elements are reached;
            // with 150 and a sigma factor of 3 it is 3/12.25 = 0.245.
            g = e >= 100.0 ? sf / std::sqrt(e) : 0.0;
        } else {
            // For images the fill enters to the first power, the symmetry factor is not used and
            // the sigma curve has no lower cut.
            e = std::max(1.0, count * f * 0.5);
            g = sf / std::sqrt(e);
        }
        const double a = std::sqrt(e);
        sigma_curve[i] = std::min(1.0, g);
        // Both information curves equal 1 at e = 1 and fall as shells grow: at e = 100 they are
        // 0.307 and 0.452, and they tend to 0.2071/1.2071 = 0.172 and 1/3.
        half_bit[i] = (0.2071 + 1.9102 / a) / (1.2071 + 0.9102 / a);
        one_bit[i] = (0.5 + 2.4142 / a) / (1.5 + 1.4142 / a);
    }
}

// Reports the cutoff as a percentage of the shell range, shell 1 being 0 and shell n being 100.
void find_fsc_half_bit_cutoff(const std::int64_t& n, std::span<const double> fsc, std::span<const double> half_bit,
                              const std::int64_t& low, const std::int64_t& high, double& cutoff) {
    static const char* const kRoutine = "FIND_FSC_HALF_BIT_CUTOFF";
    const std::int64_t m = n;
    // One shell alone has no range, and the final division by m - 1 would be by zero.
    if (m < 2) {
        cutoff = 0.0;
        return;
    }
    if (!vector_count_fits(m, 1, fsc.size(), "shells", kRoutine) ||
        !vector_count_fits(m, 1, half_bit.size(), "shells", kRoutine)) {
        cutoff = 0.0;
        return;
    }
    // Clamped to the shells present, because above() indexes without a check. An empty range finds
    // no shell and gives a cutoff of 0.
    const std::int64_t lo = std::max<std::int64_t>(low, 1), hi = std::min(high, m);
    auto above = [&](std::int64_t k) {
        return fsc[static_cast<std::size_t>(k - 1)] >= half_bit[static_cast<std::size_t>(k - 1)];
    };
    // First scan, downwards: the highest shell in range that reaches the threshold. Shells beyond
    // it cannot affect the result.
    std::int64_t top = 0;
    for (std::int64_t k = hi; k >= lo; --k) {
        if (above(k)) {
            top = k;
            break;
        }
    }
    std::int64_t b = 1;
    if (top > 0) {
        b = top;
        // Second scan, upwards: the first shell below the threshold before top, else top itself.
        // With 11 shells, 1 to 4 and 6 above and 5 below, top is 6 and b is 5, a cutoff of
        // 4*100/10 = 40.
        for (std::int64_t k = lo; k < top; ++k) {
            if (!above(k)) {
                b = k;
                break;
            }
        }
    }
    cutoff = static_cast<double>(b - 1) * 100.0 / static_cast<double>(m - 1);
}

// Returns the unsigned phase difference in degrees, 0 to 180, and hands both amplitudes back for
// use as weights.
double inc3d_phase_difference(double a, double b, double c, double d, double& a1, double& a2) {
    double ph1, ph2;
    real_imag_2_amp_phase(a, b, a1, ph1);
    real_imag_2_amp_phase(c, d, a2, ph2);
    double delta = ph1 - ph2;
    // Phases on either side of the +-180 seam differ by nearly a full turn: 170 and -170 give 340,
    // which is brought to -20 and returned as 20.
    if (delta > 180.0 || delta < -180.0) niceangle(delta, -180.0, 180.0);
    return std::fabs(delta);
}

// Turns the accumulated sums into residuals in place. The length of fspr drives the loop, so the
// other three spans must be at least as long.
void inc3d_phase_residuals_of_sums(std::span<double> fspr, std::span<double> dpr, std::span<const double> wa,
                                   std::span<const double> wb) {
    // The origin shell is forced to a residual of 0 by clearing its sums before the division.
    if (!fspr.empty()) fspr[0] = dpr[0] = 0.0;
    // A shell without weight (no elements, or all amplitudes 0) has no phase to measure: 0.
    for (std::size_t k = 0; k < fspr.size(); ++k) {
        // Weighted mean of the differences here, root of the weighted mean square below.
        // Differences 30 and 60 with amplitudes (1, 2) and (1, 1) give (30*2 + 60*1)/3 = 40 and
        // sqrt((900*3 + 3600*2)/5) = 44.5.
        fspr[k] = wa[k] > 0.0 ? fspr[k] / wa[k] : 0.0;
        dpr[k] = wb[k] > 0.0 ? std::sqrt(std::fabs(dpr[k] / wb[k])) : 0.0;
    }
}

void inc3d_find_phase_residual(std::span<const double> ft1, std::span<const double> ft2, const std::int64_t& nx,
                               const std::int64_t& ny, const std::int64_t& nz, std::int64_t& nring,
                               std::span<double> fspr, std::span<double> dpr, const bool& debug) {
    static const char* const kRoutine = "INC3D_FIND_PHASE_RESIDUAL";
    const std::int64_t mx = nx, my = ny, mz = nz;
    const bool dbg = debug;
    // A positive nring is a request and is kept, even past half the box, where the shells are cut
    // by its faces; otherwise the count follows from the sizes.
    std::int64_t n = nring;
    if (n < 1) n = shell_count(mx, my, mz);
    if (!transforms_fit(ft1, ft2, mx, my, mz, kRoutine) || !shells_fit(n, fspr, kRoutine) ||
        !shells_fit(n, dpr, kRoutine)) {
        nring = 0;
        return;
    }
    nring = n;
    if (mx < 1 || my < 1 || mz < 1) n = 0;  // nothing to visit
    // Taken from nring rather than n, so the requested shells are still cleared and reported as 0
    // when a size below 1 leaves nothing to visit.
    const std::int64_t shells = std::max<std::int64_t>(nring, 0);
    std::vector<double> w_fspr, w_dpr;
    ea_alloc(w_fspr, shells, "NORM_FSPR", kRoutine);
    ea_alloc(w_dpr, shells, "NORM_DPR", kRoutine);
    double* r1 = fspr.data();
    double* r2 = dpr.data();
    std::fill_n(r1, shells, 0.0);
    std::fill_n(r2, shells, 0.0);
    double* wa = w_fspr.data();
    double* wb = w_dpr.data();
    for_each_shell_element(ft1, ft2, mx, my, mz, n, [&](std::int64_t k, double a, double b, double c, double d) {
        double a1, a2;
        const double delta = inc3d_phase_difference(a, b, c, d, a1, a2);
        // The first residual is weighted by the product of the amplitudes, the second by their
        // sum, so each needs its own normaliser.
        r1[k] += delta * a1 * a2;
        wa[k] += a1 * a2;
        r2[k] += delta * delta * (a1 + a2);
        wb[k] += a1 + a2;
    });
    const auto count = static_cast<std::size_t>(shells);
    // Cut to the shells in use: the weights are only that long, while the caller's spans may be
    // longer and would carry the loop past them.
    inc3d_phase_residuals_of_sums(fspr.first(count), dpr.first(count), w_fspr, w_dpr);

    // Printed after the conversion, so r1 and r2, which point into the caller's arrays, show
    // residuals and not sums.
    if (dbg) {
        debug_block("**DEBUG: FSPR (1-64)");
        debug_values(shells, [&](std::int64_t k) { return r1[k]; });
        debug_block("**DEBUG: DPR_DIFFERENTIAL_PHASE_RESIDUAL(I)(1-64)");
        debug_values(shells, [&](std::int64_t k) { return r2[k]; });
    }
}

}  // namespace kx
