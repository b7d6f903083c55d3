// volcmp: Fourier shell correlation between two centred transforms.
#include "volcmp/volcmp_fsc.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "inc2d/vectorlib.h"
#include "inc3d/3d_dadadulib_fsc.h"
#include "inc3d/ang_lib.h"

namespace kx {
namespace {

constexpr std::int64_t kDebugShells = 64;

struct ShellSet {
    std::span<std::int64_t> count;
    std::span<double> p1, p2, fsc, info;
};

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
    return vector_count_fits(nz, 2 * section, ft1.size(), "sections of the first transform", routine) &&
           vector_count_fits(nz, 2 * section, ft2.size(), "sections of the second transform", routine);
}

void clear(const ShellSet& s, std::int64_t nring) {
    const auto n = static_cast<std::size_t>(nring);
    std::fill_n(s.count.begin(), n, 0);
    std::fill_n(s.p1.begin(), n, 0.0);
    std::fill_n(s.p2.begin(), n, 0.0);
    std::fill_n(s.fsc.begin(), n, 0.0);
    std::fill_n(s.info.begin(), n, 0.0);
}

inline void add(const ShellSet& s, std::size_t k, double a, double b, double c, double d) {
    s.count[k] += 1;
    s.p1[k] += a * a + b * b;
    s.p2[k] += c * c + d * d;
    s.fsc[k] += a * c + b * d;
}

// Calls visit(k, kx, ky, kz, a, b, c, d) for every voxel of shell k (0-based) below nring, in
// storage order. r^2 is an integer, so nint(r) never meets a half: nint(r) <= nring - 1 exactly
// when r^2 <= nring*(nring - 1).
template <class Visit>
void for_each_voxel(std::span<const double> ft1, std::span<const double> ft2, std::int64_t nx, std::int64_t ny,
                    std::int64_t nz, std::int64_t nring, Visit&& visit) {
    if (nring < 1) return;
    const std::int64_t limit = nring * (nring - 1);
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
                if (d > limit) continue;
                const auto k = static_cast<std::size_t>(std::sqrt(static_cast<double>(d)) + 0.5);
                visit(k, x, y, z, p[2 * iy], p[2 * iy + 1], q[2 * iy], q[2 * iy + 1]);
            }
        }
    }
}

// Sums into correlations and mean powers; divisor as the routine's comment says.
void normalise(const ShellSet& s, std::int64_t nring, bool no_normalisation, std::int64_t ny) {
    const double cube = static_cast<double>(ny * ny * ny) * 2.14335;
    for (std::size_t k = 0; k < static_cast<std::size_t>(nring); ++k) {
        if (s.count[k] < 1) {
            s.fsc[k] = s.p1[k] = s.p2[k] = 0.0;
            continue;
        }
        const double t = std::sqrt(s.p1[k] * s.p2[k]);
        if (t > 0.0)
            s.fsc[k] = no_normalisation ? s.fsc[k] / (cube * static_cast<double>(s.count[k])) : s.fsc[k] / t;
        else
            s.fsc[k] = 0.0;
        s.p1[k] /= static_cast<double>(s.count[k]);
        s.p2[k] /= static_cast<double>(s.count[k]);
    }
}

void cross_information(const ShellSet& s, std::int64_t nring, double& total) {
    const std::int64_t lo = std::llround(0.05 * static_cast<double>(nring));
    const std::int64_t hi = std::llround(0.5 * static_cast<double>(nring));
    calculate_cross_information(nring, s.fsc, s.count, s.info, lo, hi, total);
}

template <class F>
void debug_values(std::int64_t n, F&& value) {
    const std::int64_t m = std::min(n, kDebugShells);
    std::vector<fitem> items;
    for (std::int64_t k = 0; k < m; ++k) items.emplace_back(value(static_cast<std::size_t>(k)));
    write_line(6, ld_record(items));
}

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

std::string right_justified(std::int64_t value, std::size_t width) {
    std::string t = std::to_string(value);
    return t.size() < width ? std::string(width - t.size(), ' ') + t : t;
}

}  // namespace

void inc3d_find_fsc_twixt_3dfts_x(std::span<const double> ft1, std::span<const double> ft2,
                                  const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                  std::int64_t& nring, std::span<std::int64_t> count, std::span<double> power1,
                                  std::span<double> power2, std::span<double> fsc, std::span<double> info,
                                  double& total_info, const bool& no_normalisation, const bool& debug) {
    static const char* const kRoutine = "INC3D_FIND_FSC_TWIXT_3DFTS_X";
    const ShellSet all{count, power1, power2, fsc, info};
    total_info = 0.0;
    const std::int64_t n = std::max<std::int64_t>(nring, 0);
    if (!transforms_fit(ft1, ft2, nx, ny, nz, kRoutine) || !set_fits(all, n, kRoutine)) {
        nring = 0;
        return;
    }
    clear(all, n);
    for_each_voxel(ft1, ft2, nx, ny, nz, n,
                   [&](std::size_t k, std::int64_t, std::int64_t, std::int64_t, double a, double b, double c,
                       double d) { add(all, k, a, b, c, d); });
    if (n >= 1) all.fsc[0] = std::fabs(all.fsc[0]);
    normalise(all, n, no_normalisation, ny);
    cross_information(all, n, total_info);
    if (debug) debug_print(all, n);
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
    const std::int64_t n = std::max<std::int64_t>(nring, 0);
    if (!transforms_fit(ft1, ft2, nx, ny, nz, kRoutine) || !set_fits(all, n, kRoutine) ||
        !set_fits(low, n, kRoutine) || !set_fits(high, n, kRoutine)) {
        nring = 0;
        return;
    }
    clear(all, n);
    clear(low, n);
    clear(high, n);
    const double th = theta;
    const bool split = th > 0.0;
    std::int64_t nlow = 0, nhigh = 0;
    for_each_voxel(ft1, ft2, nx, ny, nz, n,
                   [&](std::size_t k, std::int64_t x, std::int64_t y, std::int64_t z, double a, double b, double c,
                       double d) {
                       add(all, k, a, b, c, d);
                       if (!split) return;
                       double beta = 0.0, gamma = 0.0;
                       const vec3 v{static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
                       direction_vector_to_euler(v, beta, gamma);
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
        const std::size_t width = std::to_string(std::max<std::int64_t>(nx * ny * nz, 0)).size();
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
        normalise(low, n, false, ny);
        normalise(high, n, false, ny);
    }
    normalise(all, n, false, ny);
    cross_information(all, n, total_info);
    if (debug) debug_print(all, n);
}

}  // namespace kx
