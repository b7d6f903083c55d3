// volcmp: Fourier shell correlation between two centred transforms.
#include "volcmp/volcmp_fsc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "inc2d/vectorlib.h"
#include "inc3d/3d_dadadulib_fsc.h"
#include "fft/velorin_lib.h"
#include "inc3d/ang_lib.h"
#include "volcmp/volcmp_spectrum.h"

namespace kx {
namespace {

// Caps both debug listings, whose headings announce shells 1-64; a run with fewer shells prints
// just those it has.
constexpr std::int64_t kDebugShells = 64;

// Views of the caller's arrays, one element per shell; nothing is owned here. A const ShellSet
// still lets its elements be written. While voxels are visited, p1, p2 and fsc hold raw sums;
// normalise then turns them into mean powers and correlations in place.
struct ShellSet {
    std::span<std::int64_t> count;
    std::span<double> p1, p2, fsc, info;
};

// Has to pass before clear or add touches the set, since neither checks a bound. The && chain
// stops at the first array that does not fit, so the later ones are not tested.
bool set_fits(const ShellSet& s, std::int64_t nring, const char* routine) {
    return vector_count_fits(nring, 1, s.count.size(), "shells", routine) &&
           vector_count_fits(nring, 1, s.p1.size(), "shells", routine) &&
           vector_count_fits(nring, 1, s.p2.size(), "shells", routine) &&
           vector_count_fits(nring, 1, s.fsc.size(), "shells", routine) &&
           vector_count_fits(nring, 1, s.info.size(), "shells", routine);
}

bool transforms_fit(std::span<const double> ft1, std::span<const double> ft2, std::int64_t nx, std::int64_t ny,
                    std::int64_t nz, const char* routine) {
    if (nx < 1 || ny < 1 || nz < 1) return true;  // no voxels: nothing is read
    const std::int64_t section = nx * ny;
    if (section / nx != ny || nz > std::numeric_limits<std::int64_t>::max() / (2 * section))
        return vector_count_fits(std::numeric_limits<std::int64_t>::max(), 1, 0, "elements", routine);
    // Sizes are counted in z sections of 2*nx*ny doubles, a real and an imaginary part per voxel:
    // an 8 x 8 x 8 transform needs 8 sections of 128 doubles.
    return vector_count_fits(nz, 2 * section, ft1.size(), "sections of the first transform", routine) &&
           vector_count_fits(nz, 2 * section, ft2.size(), "sections of the second transform", routine);
}

// Expects nring to be at least 0 and no larger than the arrays, which shells_of establishes.
// Elements past nring keep what the caller had in them.
void clear(const ShellSet& s, std::int64_t nring) {
    const auto n = static_cast<std::size_t>(nring);
    std::fill_n(s.count.begin(), n, 0);
    std::fill_n(s.p1.begin(), n, 0.0);
    std::fill_n(s.p2.begin(), n, 0.0);
    std::fill_n(s.fsc.begin(), n, 0.0);
    std::fill_n(s.info.begin(), n, 0.0);
}

// Takes one voxel as a + ib from the first transform and c + id from the second. The fsc sum
// gathers the real part of the first times the conjugate of the second: 3 + 4i in both adds 25 to
// p1, p2 and fsc alike, which normalises to 1.
inline void add(const ShellSet& s, std::size_t k, double a, double b, double c, double d) {
    s.count[k] += 1;
    s.p1[k] += a * a + b * b;
    s.p2[k] += c * c + d * d;
    s.fsc[k] += a * c + b * d;
}

// An element that stands for w voxels of the whole transforms (1 or 2).
inline void add(const ShellSet& s, std::size_t k, std::int64_t w, double a, double b, double c, double d) {
    // Multiplying by the weight is exact for a conjugate pair: negating both b and d changes
    // neither the squares nor a*c + b*d, so the partner would add the same three amounts.
    const auto f = static_cast<double>(w);
    s.count[k] += w;
    s.p1[k] += f * (a * a + b * b);
    s.p2[k] += f * (c * c + d * d);
    s.fsc[k] += f * (a * c + b * d);
}

// Checks the half layout, in which each (x, z) line holds ny/2 + 1 complex elements. For ny = 8
// that is 5 elements or 10 doubles, against 16 in the full layout, so nx, ny and nz here are still
// the sizes of the whole transform.
bool half_spectra_fit(std::span<const double> hs1, std::span<const double> hs2, std::int64_t nx, std::int64_t ny,
                      std::int64_t nz, const char* routine) {
    if (nx < 1 || ny < 1 || nz < 1) return true;  // no voxels: nothing is read
    const std::int64_t section = 2 * (ny / 2 + 1);
    // Divides before multiplying, so nx * section is formed only after it is known to be in range.
    // A size that is too large is turned into a request for the largest count from an empty array,
    // which sends the refusal through the same check as an ordinary misfit.
    if (nx > std::numeric_limits<std::int64_t>::max() / section ||
        nz > std::numeric_limits<std::int64_t>::max() / (nx * section))
        return vector_count_fits(std::numeric_limits<std::int64_t>::max(), 1, 0, "elements", routine);
    return vector_count_fits(nz, nx * section, hs1.size(), "sections of the first transform", routine) &&
           vector_count_fits(nz, nx * section, hs2.size(), "sections of the second transform", routine);
}

// The frequency of index i of an axis of n elements in the half-spectrum order, and the index
// of its negative.
inline std::int64_t frequency(std::int64_t i, std::int64_t n) { return i < n - n / 2 ? i : i - n; }
// An even axis has no positive n/2, so that frequency wraps onto itself. For n = 8 the frequencies
// run from -4 to 3: f = -4 gives 4, which exceeds 3, and becomes 4 - 8 = -4, while f = 3 simply
// gives -3. For n = 7 the range is -3 to 3 and nothing wraps.
inline std::int64_t negative(std::int64_t f, std::int64_t n) { return -f > n - 1 - n / 2 ? -f - n : -f; }

// The shell (0-based) of every integer squared radius up to `limit`.
std::vector<std::int32_t> shell_table(std::int64_t limit) {
    // One extra element, because limit itself is a valid index.
    std::vector<std::int32_t> t(static_cast<std::size_t>(limit + 1));
    // Adding 0.5 and truncating rounds to the nearest shell: d = 2 (1.41) goes to shell 1, d = 3
    // (1.73) to shell 2. The expression must stay the same as in for_each_voxel, or the two
    // storage layouts could assign a voxel to different shells.
    for (std::int64_t d = 0; d <= limit; ++d)
        t[static_cast<std::size_t>(d)] = static_cast<std::int32_t>(std::sqrt(static_cast<double>(d)) + 0.5);
    return t;
}

// The voxels of shells below nring of two half spectra (volcmp_spectrum.h). An element of the
// lines y = 1 .. (ny - 1)/2 stands for itself and for its conjugate partner at -k, a voxel of
// the whole transform with the same radius and shell; the lines y = 0 and, for an even ny,
// y = ny/2 (frequency -ny/2) hold their partners themselves. With Pairs unset it calls
// visit(k, w, a, b, c, d) once per element, w the voxels it stands for; with Pairs set
// visit(k, x, y, z, a, b, c, d) once per voxel of the whole transforms, the partner with its own
// frequencies and the conjugate values.
template <bool Pairs, class Visit>
void for_each_half_voxel(std::span<const double> hs1, std::span<const double> hs2, std::int64_t nx, std::int64_t ny,
                         std::int64_t nz, std::int64_t nring, Visit&& visit) {
    // The nring test is needed and not just a shortcut: with nring = 0 the limit would be 0, the
    // origin would still pass, and shell 0 of an empty set would be written.
    if (nring < 1 || nx < 1 || ny < 1 || nz < 1) return;
    // The largest squared radius that still rounds to shell nring - 1. For nring = 3 it is 6: the
    // root of 6 is 2.45 and falls in shell 2, the root of 7 is 2.65 and would fall in shell 3.
    // This also keeps every table entry below nring.
    const std::int64_t limit = nring * (nring - 1);
    const std::vector<std::int32_t> table = shell_table(limit);
    const std::int64_t h = ny / 2 + 1;
    // The value -1 for an odd ny matches no iy, so only y = 0 is then treated as its own partner
    // line.
    const std::int64_t nyquist = ny % 2 == 0 ? ny / 2 : -1;  // the line that is its own partner
    for (std::int64_t iz = 0; iz < nz; ++iz) {
        const std::int64_t z = frequency(iz, nz);
        // Has to be continue, not break: the order is 0, 1, ... and then the negative frequencies,
        // which come back towards 0, so later sections can be inside the limit again. The same
        // holds for x below.
        if (z * z > limit) continue;
        for (std::int64_t ix = 0; ix < nx; ++ix) {
            const std::int64_t x = frequency(ix, nx);
            const std::int64_t d0 = z * z + x * x;
            if (d0 > limit) continue;
            // y runs fastest, then x, then z, with two doubles per element; both spectra share the
            // layout, so one offset serves both.
            const std::int64_t base = 2 * h * (ix + nx * iz);
            const double* p = hs1.data() + base;
            const double* q = hs2.data() + base;
            for (std::int64_t iy = 0; iy < h; ++iy) {
                const std::int64_t d = d0 + iy * iy;
                if (d > limit) break;  // the radius only grows along the line
                const auto k = static_cast<std::size_t>(table[static_cast<std::size_t>(d)]);
                const double a = p[2 * iy], b = p[2 * iy + 1], c = q[2 * iy], e = q[2 * iy + 1];
                // These lines store both members of each conjugate pair, so giving them a partner
                // or a weight of 2 would count their voxels twice.
                const bool single = iy == 0 || iy == nyquist;
                if constexpr (Pairs) {
                    // The line y = ny/2 is reported as -ny/2, the frequency the same voxel has in
                    // the centred transforms of for_each_voxel.
                    visit(k, x, iy == nyquist ? -iy : iy, z, a, b, c, e);
                    // The partner lies at -k with both imaginary parts negated. x and z go through
                    // negative() so that a border frequency of an even axis stays within the range
                    // of that axis; the squared radius is unchanged, so k still applies.
                    if (!single) visit(k, negative(x, nx), -iy, negative(z, nz), a, -b, c, -e);
                } else {
                    // Summed over a complete spectrum these weights give the voxel count of the
                    // whole transform: for ny = 8 a line adds 1 + 2 + 2 + 2 + 1 = 8.
                    visit(k, single ? std::int64_t{1} : std::int64_t{2}, a, b, c, e);
                }
            }
        }
    }
}

// Calls visit(k, kx, ky, kz, a, b, c, d) for every voxel of shell k (0-based) below nring, in
// storage order. r^2 is an integer, so nint(r) never meets a half: nint(r) <= nring - 1 exactly
// when r^2 <= nring*(nring - 1).
template <class Visit>
void for_each_voxel(std::span<const double> ft1, std::span<const double> ft2, std::int64_t nx, std::int64_t ny,
                    std::int64_t nz, std::int64_t nring, Visit&& visit) {
    // Without this a limit of 0 would let the origin through for nring = 0 and shell 0 would be
    // visited although the set has no shells.
    if (nring < 1) return;
    const std::int64_t limit = nring * (nring - 1);
    // The origin sits at index n/2 of each axis, rounded down: for n = 8 the offsets run from -4
    // to 3, for n = 7 from -3 to 3.
    const std::int64_t cx = nx / 2, cy = ny / 2, cz = nz / 2;
    for (std::int64_t iz = 0; iz < nz; ++iz) {
        const std::int64_t z = iz - cz;
        if (z * z > limit) continue;
        for (std::int64_t ix = 0; ix < nx; ++ix) {
            const std::int64_t x = ix - cx;
            const std::int64_t d0 = z * z + x * x;
            if (d0 > limit) continue;
            const std::int64_t base = 2 * ny * (ix + nx * iz);
            const double* p = ft1.data() + base;
            const double* q = ft2.data() + base;
            for (std::int64_t iy = 0; iy < ny; ++iy) {
                const std::int64_t y = iy - cy;
                const std::int64_t d = d0 + y * y;
                // Unlike the half-spectrum walk this cannot break: y starts negative, so the
                // radius first shrinks and then grows along the line.
                if (d > limit) continue;
                const auto k = static_cast<std::size_t>(std::sqrt(static_cast<double>(d)) + 0.5);
                visit(k, x, y, z, p[2 * iy], p[2 * iy + 1], q[2 * iy], q[2 * iy + 1]);
            }
        }
    }
}

// Sums into correlations and mean powers; divisor as the routine's comment says.
void normalise(const ShellSet& s, std::int64_t nring, bool no_normalisation, std::int64_t ny) {
    // Used only when no_normalisation is set. The callers that always normalise pass ny = 0, which
    // makes this 0 but leaves it out of every division.
    const double cube = static_cast<double>(ny * ny * ny) * 2.14335;
    for (std::size_t k = 0; k < static_cast<std::size_t>(nring); ++k) {
        // A shell without voxels, such as one beyond the corners of the box, would otherwise
        // divide by zero below.
        if (s.count[k] < 1) {
            s.fsc[k] = s.p1[k] = s.p2[k] = 0.0;
            continue;
        }
        // Must be taken while p1 and p2 are still sums, since fsc is one too. With two voxels and
        // sums 50, 50 and 50, t is 50 and the correlation 1; only afterwards do the powers become
        // means of 25. If either transform has no power in the shell, t is 0 and the correlation
        // is set to 0 instead of dividing.
        const double t = std::sqrt(s.p1[k] * s.p2[k]);
        if (t > 0.0)
            s.fsc[k] = no_normalisation ? s.fsc[k] / (cube * static_cast<double>(s.count[k])) : s.fsc[k] / t;
        else
            s.fsc[k] = 0.0;
        s.p1[k] /= static_cast<double>(s.count[k]);
        s.p2[k] /= static_cast<double>(s.count[k]);
    }
}

// Runs after normalise, because it hands on the finished fsc values. The two bounds lie at 5% and
// 50% of the shells, rounded to the nearest integer: 5 and 50 for nring = 100.
void cross_information(const ShellSet& s, std::int64_t nring, double& total) {
    const std::int64_t lo = std::llround(0.05 * static_cast<double>(nring));
    const std::int64_t hi = std::llround(0.5 * static_cast<double>(nring));
    calculate_cross_information(nring, s.fsc, s.count, s.info, lo, hi, total);
}

// Collects value(k) for the first shells, k counted from 0, and writes them as a single record.
template <class F>
void debug_values(std::int64_t n, F&& value) {
    const std::int64_t m = std::min(n, kDebugShells);
    std::vector<fitem> items;
    for (std::int64_t k = 0; k < m; ++k) items.emplace_back(value(static_cast<std::size_t>(k)));
    write_line(6, ld_record(items));
}

// Reads fsc and info as final values, so it comes last, after normalise and cross_information. The
// second listing weights each shell's information by its voxel count.
void debug_print(const ShellSet& s, std::int64_t nring) {
    write_empty(6);
    write_free(6, "**DEBUG: FSC (1-64)");
    write_empty(6);
    debug_values(nring, [&](std::size_t k) { return s.fsc[k]; });
    write_empty(6);
    write_free(6, "**DEBUG: CROSS_INFORMATION* N(1-64)");
    write_empty(6);
    write_empty(6);
    debug_values(nring, [&](std::size_t k) { return static_cast<double>(s.count[k]) * s.info[k]; });
}

// A number longer than width is kept whole, not cut: 42 in width 5 gets three leading blanks,
// 123456 in width 5 stays as it is.
std::string right_justified(std::int64_t value, std::size_t width) {
    std::string t = std::to_string(value);
    return t.size() < width ? std::string(width - t.size(), ' ') + t : t;
}

// The shells an entry point sums over: nring (at least 0) when its inputs fit (inputs_fit, their
// messages given) and so do the arrays of every set; else nring becomes 0 and the result is -1.
std::int64_t shells_of(std::int64_t& nring, bool inputs_fit, std::initializer_list<const ShellSet*> sets,
                       const char* routine) {
    // A negative nring counts as zero shells, which is a valid empty run. The result -1 is
    // therefore kept apart from 0 and tells the caller to stop before touching any array.
    const std::int64_t n = std::max<std::int64_t>(nring, 0);
    bool fit = inputs_fit;
    // Once something has failed, fit is false and set_fits is no longer called, so the remaining
    // sets are not checked.
    for (const ShellSet* set : sets) fit = fit && set_fits(*set, n, routine);
    if (!fit) nring = 0;
    return fit ? n : -1;
}

// The set of all voxels, its sums made by fill(), normalised, and its cross information.
template <class Fill>
void whole_set(const ShellSet& all, std::int64_t n, bool no_normalisation, std::int64_t ny, double& total_info,
               bool debug, Fill&& fill) {
    // The order matters: fill only adds, so the sums must start at zero, and the later steps each
    // read what the one before left in the set.
    clear(all, n);
    fill();
    // Shell 0 holds just the origin voxel, since a squared radius of 1 already belongs to shell 1.
    // Dropping the sign makes two maps whose mean values have opposite signs start their curve at
    // a positive value.
    if (n >= 1) all.fsc[0] = std::fabs(all.fsc[0]);
    normalise(all, n, no_normalisation, ny);
    cross_information(all, n, total_info);
    if (debug) debug_print(all, n);
}

// The polar-angle split of every voxel that traverse(visit) visits as visit(k, x, y, z, a, b, c, d),
// the voxel counters printed, the sets normalised and the cross information of all voxels.
template <class Traverse>
void anisotropic_sets(const ShellSet& all, const ShellSet& low, const ShellSet& high, std::int64_t n, double th,
                      std::int64_t voxels, double& total_info, bool debug, Traverse&& traverse) {
    clear(all, n);
    clear(low, n);
    clear(high, n);
    // With an angle of 0 or less every voxel goes to the whole set alone; low and high stay at the
    // zeros written above and no counters are printed.
    const bool split = th > 0.0;
    std::int64_t nlow = 0, nhigh = 0;
    traverse([&](std::size_t k, std::int64_t x, std::int64_t y, std::int64_t z, double a, double b, double c,
                 double d) {
        add(all, k, a, b, c, d);
        if (!split) return;
        double beta = 0.0, gamma = 0.0;
        const vec3 v{static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
        direction_vector_to_euler(v, beta, gamma);
        // Folds the angle about 90 degrees, so that a direction and its opposite land in the same
        // set. With th = 60, beta = 50 and beta = 130 (at least 120) are both low, while beta =
        // 100 is high; a beta of exactly 60 counts as low.
        const bool is_low = beta <= 90.0 ? beta <= th : beta >= 180.0 - th;
        if (is_low) {
            add(low, k, a, b, c, d);
            ++nlow;
        } else {
            add(high, k, a, b, c, d);
            ++nhigh;
        }
    });
    if (n >= 1) all.fsc[0] = std::fabs(all.fsc[0]);
    if (split) {
        // The digits of the total voxel count are enough for either counter, so the two numbers
        // line up: 64 x 64 x 64 is 262144, a width of 6.
        const std::size_t width = std::to_string(std::max<std::int64_t>(voxels, 0)).size();
        const bool sixty = th == 60.0;
        write_empty(6);
        write_line(6, std::string(" ") +
                          (sixty ? "Number of side-view voxels (Beta>60) = " : "Number of side-view voxels = ") +
                          right_justified(nlow, width));
        write_line(6, std::string(" ") +
                          (sixty ? "Number of top-view  voxels (Beta<60) = " : "Number of top-view voxels  = ") +
                          right_justified(nhigh, width));
        if (n >= 1) {
            low.fsc[0] = std::fabs(low.fsc[0]);
            high.fsc[0] = std::fabs(high.fsc[0]);
        }
        normalise(low, n, false, 0);  // always normalised: no divisor of the unnormalised mode
        normalise(high, n, false, 0);
    }
    normalise(all, n, false, 0);
    // Only the whole set gets cross information; the info arrays of low and high keep the zeros
    // from clear.
    cross_information(all, n, total_info);
    if (debug) debug_print(all, n);
}

}  // namespace

void inc3d_find_fsc_twixt_3dfts_x(std::span<const double> ft1, std::span<const double> ft2,
                                  const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                  std::int64_t& nring, std::span<std::int64_t> count, std::span<double> power1,
                                  std::span<double> power2, std::span<double> fsc, std::span<double> info,
                                  double& total_info, const bool& no_normalisation, const bool& debug) {
    static const char* const kRoutine = "INC3D_FIND_FSC_TWIXT_3DFTS_X";
    const ShellSet all{count, power1, power2, fsc, info};
    // Set before the checks, so a refused call still returns a defined total of 0. In that case
    // nring comes back as 0 and the shell arrays are left untouched.
    total_info = 0.0;
    const std::int64_t n = shells_of(nring, transforms_fit(ft1, ft2, nx, ny, nz, kRoutine), {&all}, kRoutine);
    if (n < 0) return;
    // The sums are made inside whole_set, between its clearing and its normalising; the
    // frequencies that for_each_voxel offers are not needed here and are ignored.
    whole_set(all, n, no_normalisation, ny, total_info, debug, [&] {
        for_each_voxel(ft1, ft2, nx, ny, nz, n,
                       [&](std::size_t k, std::int64_t, std::int64_t, std::int64_t, double a, double b, double c,
                           double d) { add(all, k, a, b, c, d); });
    });
}

// Gives the sums of the whole transforms from the stored half, through the weights of
// for_each_half_voxel. ny must be the full length of the axis, not the ny/2 + 1 stored lines,
// since it decides the layout and which line is its own partner.
void volcmp_half_fsc(std::span<const double> hs1, std::span<const double> hs2, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz, std::int64_t& nring,
                     std::span<std::int64_t> count, std::span<double> power1, std::span<double> power2,
                     std::span<double> fsc, std::span<double> info, double& total_info, const bool& no_normalisation,
                     const bool& debug) {
    static const char* const kRoutine = "VOLCMP_HALF_FSC";
    const ShellSet all{count, power1, power2, fsc, info};
    total_info = 0.0;
    const std::int64_t n = shells_of(nring, half_spectra_fit(hs1, hs2, nx, ny, nz, kRoutine), {&all}, kRoutine);
    if (n < 0) return;
    whole_set(all, n, no_normalisation, ny, total_info, debug, [&] {
        for_each_half_voxel<false>(hs1, hs2, nx, ny, nz, n,
                                   [&](std::size_t k, std::int64_t w, double a, double b, double c, double d) {
                                       add(all, k, w, a, b, c, d);
                                   });
    });
}

void inc3d_find_fsc_twixt_3dfts_anisotropic(
    std::span<const double> ft1, std::span<const double> ft2, const std::int64_t& nx, const std::int64_t& ny,
    const std::int64_t& nz, std::int64_t& nring, std::span<std::int64_t> count, std::span<double> power1,
    std::span<double> power2, std::span<double> fsc, std::span<double> info, std::span<std::int64_t> count_lowbeta,
    std::span<double> power1_lowbeta, std::span<double> power2_lowbeta, std::span<double> fsc_lowbeta,
    std::span<double> info_lowbeta, std::span<std::int64_t> count_highbeta, std::span<double> power1_highbeta,
    std::span<double> power2_highbeta, std::span<double> fsc_highbeta, std::span<double> info_highbeta,
    const double& theta, double& total_info, const bool& debug) {
    static const char* const kRoutine = "INC3D_FIND_FSC_TWIXT_3DFTS_ANISOTROPIC";
    const ShellSet all{count, power1, power2, fsc, info};
    const ShellSet low{count_lowbeta, power1_lowbeta, power2_lowbeta, fsc_lowbeta, info_lowbeta};
    const ShellSet high{count_highbeta, power1_highbeta, power2_highbeta, fsc_highbeta, info_highbeta};
    total_info = 0.0;
    // All three sets must fit even when theta is 0 or less, because anisotropic_sets clears low
    // and high in either case.
    const std::int64_t n = shells_of(nring, transforms_fit(ft1, ft2, nx, ny, nz, kRoutine), {&all, &low, &high}, kRoutine);
    if (n < 0) return;
    anisotropic_sets(all, low, high, n, theta, nx * ny * nz, total_info, debug,
                     [&](auto&& visit) { for_each_voxel(ft1, ft2, nx, ny, nz, n, visit); });
}

void volcmp_half_fsc_anisotropic(
    std::span<const double> hs1, std::span<const double> hs2, const std::int64_t& nx, const std::int64_t& ny,
    const std::int64_t& nz, std::int64_t& nring, std::span<std::int64_t> count, std::span<double> power1,
    std::span<double> power2, std::span<double> fsc, std::span<double> info, std::span<std::int64_t> count_lowbeta,
    std::span<double> power1_lowbeta, std::span<double> power2_lowbeta, std::span<double> fsc_lowbeta,
    std::span<double> info_lowbeta, std::span<std::int64_t> count_highbeta, std::span<double> power1_highbeta,
    std::span<double> power2_highbeta, std::span<double> fsc_highbeta, std::span<double> info_highbeta,
    const double& theta, double& total_info, const bool& debug) {
    static const char* const kRoutine = "VOLCMP_HALF_FSC_ANISOTROPIC";
    const ShellSet all{count, power1, power2, fsc, info};
    const ShellSet low{count_lowbeta, power1_lowbeta, power2_lowbeta, fsc_lowbeta, info_lowbeta};
    const ShellSet high{count_highbeta, power1_highbeta, power2_highbeta, fsc_highbeta, info_highbeta};
    total_info = 0.0;
    const std::int64_t n = shells_of(nring, half_spectra_fit(hs1, hs2, nx, ny, nz, kRoutine), {&all, &low, &high}, kRoutine);
    if (n < 0) return;
    // Pairs is set because the polar split needs the frequencies of each voxel and adds voxels one
    // by one. The counts then refer to the whole transform, in line with the nx * ny * nz passed
    // for the column width.
    anisotropic_sets(all, low, high, n, theta, nx * ny * nz, total_info, debug,
                     [&](auto&& visit) { for_each_half_voxel<true>(hs1, hs2, nx, ny, nz, n, visit); });
}

void volcmp_half_phase_residual(std::span<const double> hs1, std::span<const double> hs2, const std::int64_t& nx,
                                const std::int64_t& ny, const std::int64_t& nz, std::int64_t& nring,
                                std::span<double> fspr, std::span<double> dpr) {
    static const char* const kRoutine = "VOLCMP_HALF_PHASE_RESIDUAL";
    std::int64_t n = nring;
    // Without a requested number of shells, half the shortest axis is used. A single section
    // leaves nz out, which would otherwise give 1/2 = 0 shells: 64 x 48 x 1 gives 24, and 64 x 48
    // x 32 gives 16.
    if (n < 1) n = nx < 1 || ny < 1 || nz < 1 ? 0 : nz == 1 ? std::min(nx, ny) / 2 : std::min({nx, ny, nz}) / 2;
    // Comes after the choice of n, so the output arrays are tested against the number of shells
    // really used.
    if (!half_spectra_fit(hs1, hs2, nx, ny, nz, kRoutine) ||
        !vector_count_fits(n, 1, fspr.size(), "shells", kRoutine) ||
        !vector_count_fits(n, 1, dpr.size(), "shells", kRoutine)) {
        nring = 0;
        return;
    }
    // Hands the chosen number back, so a caller that passed 0 learns how many shells were filled.
    nring = n;
    const auto shells = static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
    // The weight sums that belong to the two residuals, one element per shell. They stay local
    // because the caller gets only the finished residuals.
    std::vector<double> wa(shells, 0.0), wb(shells, 0.0);
    double* r1 = fspr.data();
    double* r2 = dpr.data();
    std::fill_n(r1, shells, 0.0);
    std::fill_n(r2, shells, 0.0);
    for_each_half_voxel<false>(hs1, hs2, nx, ny, nz, n,
                               [&](std::size_t k, std::int64_t w, double a, double b, double c, double d) {
                                   double a1, a2;
                                   // Besides returning delta, the call fills a1 and a2, so it must
                                   // come before the four sums that use them.
                                   const double delta = inc3d_phase_difference(a, b, c, d, a1, a2);
                                   const auto f = static_cast<double>(w);
                                   // The first residual weights the phase difference by the
                                   // product a1 * a2, the second weights its square by the sum a1
                                   // + a2. Each numerator needs its own matching weight sum, wa or
                                   // wb, with the same factor f.
                                   r1[k] += f * (delta * a1 * a2);
                                   wa[k] += f * (a1 * a2);
                                   r2[k] += f * (delta * delta * (a1 + a2));
                                   wb[k] += f * (a1 + a2);
                               });
    // Only the first n shells are passed on, equal in length to wa and wb; longer output arrays
    // keep their remaining elements.
    inc3d_phase_residuals_of_sums(fspr.first(shells), dpr.first(shells), wa, wb);
}

}  // namespace kx
