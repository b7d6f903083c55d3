// Trilinear sampling of volumes.
#include "inc2d/interpol_trilinear.h"

#include <cmath>
#include <limits>

#include "inc3d/3d_dadadulib.h"

namespace kx {

namespace {

// Corners within +-1e15 (every such index lies outside any volume); NaN far outside.
double clamp_coordinate(double c) {
    // Converting NaN to an integer is undefined, so it is replaced before corner casts the value.
    if (std::isnan(c)) return -1e15;
    // The limit lies below 2^53, so a lower index and its upper neighbour are both exact as
    // doubles and fit the 64-bit integer. Infinities end up at the limits.
    return std::fmax(-1e15, std::fmin(1e15, c));
}

// One axis of a position: the lower voxel index and the share f of the upper one. f lies in [0, 1)
// above zero and reaches 1 for whole positions at or below zero.
struct Corner {
    std::int64_t i0;
    double f;
};

Corner corner(double c) {
    c = clamp_coordinate(c);
    // Examples: 2.25 gives 2 and 0.25; -0.3 gives trunc(-1.3) = -1 and 0.7; 0 gives -1 and 1, so
    // the full weight falls on the upper voxel 0.
    const double i0 = c > 0.0 ? std::trunc(c) : std::trunc(c - 1.0);
    return {static_cast<std::int64_t>(i0), c - i0};
}

// The trilinear combination of the corners, read in the order V000, V100, V010, V001, V110, V101,
// V011, V111 by fetch(a, b, c), which returns false to stop.
template <class Fetch>
bool trilinear(double x, double y, double z, Fetch fetch, double& value) {
    const Corner cx = corner(x), cy = corner(y), cz = corner(z);
    // (2, 3, 4) needs one fetch, (2, 3, 4.5) all eight. For a volume read through the cache this
    // also means that a neighbour that cannot be delivered does not fail a whole position.
    if (cx.f == 0.0 && cy.f == 0.0 && cz.f == 0.0 && x > 0.0 && y > 0.0 && z > 0.0)
        return fetch(cx.i0, cy.i0, cz.i0, value);
    double v[8];
    // This order fixes both the sequence of fetches and the meaning of v[0] to v[7]; the names
    // unpacked below must change with it.
    static constexpr int order[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                        {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    for (int i = 0; i < 8; ++i) {
        // A refused corner ends the read before value is touched.
        if (!fetch(cx.i0 + order[i][0], cy.i0 + order[i][1], cz.i0 + order[i][2], v[i])) return false;
    }
    const double v000 = v[0], v100 = v[1], v010 = v[2], v001 = v[3], v110 = v[4], v101 = v[5], v011 = v[6],
                 v111 = v[7];
    const double fx = cx.f, fy = cy.f, fz = cz.f;
    // The expanded form of three nested linear interpolations. With fx = 0.5 and the others 0 it
    // reduces to the mean of v000 and v100; with all three at 1 the other terms cancel and v111
    // remains.
    value = v000 + (v100 - v000) * fx + (v010 - v000) * fy + (v001 - v000) * fz +
            (v110 - v100 - v010 + v000) * fx * fy + (v101 - v100 - v001 + v000) * fx * fz +
            (v011 - v010 - v001 + v000) * fy * fz +
            (v111 - v110 - v101 - v011 + v100 + v010 + v001 - v000) * fx * fy * fz;
    return true;
}

double in_core(std::span<const double> volume, std::int64_t nx, std::int64_t ny, std::int64_t nz, double x,
               double y, double z) {
    double value = 0.0;
    // The fetch below never refuses, so the returned flag carries no information here.
    trilinear(
        x, y, z,
        [&](std::int64_t ix, std::int64_t iy, std::int64_t iz, double& out) {
            inc3d_get_voxel(volume, nx, ny, nz, ix, iy, iz, out);
            return true;
        },
        value);
    return value;
}

}  // namespace

void inc3d_get_spline(double& result, const double& x, const double& y, const double& z,
                      std::span<const double> volume, const std::int64_t& nx, const std::int64_t& ny,
                      const std::int64_t& nz) {
    // Adds to what the caller left in result, so it must be initialised before the first call;
    // repeated calls accumulate.
    result += in_core(volume, nx, ny, nz, x, y, z);
}

void inc3d_get_trilinear(double& result, const double& x, const double& y, const double& z,
                         std::span<const double> volume, const std::int64_t& nx, const std::int64_t& ny,
                         const std::int64_t& nz) {
    result += in_core(volume, nx, ny, nz, x, y, z);
}

void inc3d_intp_backtrilin(std::span<const double> volume, const std::int64_t& nx, const std::int64_t& ny,
                           const std::int64_t& nz, const double& x, const double& y, const double& z,
                           double& result) {
    result = in_core(volume, nx, ny, nz, x, y, z);
}

void backtrilin(double& result, std::int64_t& loc3d, const double& x, const double& y, const double& z,
                PlaneCache& cache, std::int64_t& status) {
    // The corrected number goes back to the caller even if the read then fails.
    if (loc3d < 1) loc3d = 1;
    // A separate variable receives the interpolation, which is what keeps result unchanged on
    // failure.
    double value = 0.0;
    const bool ok = trilinear(
        x, y, z,
        [&](std::int64_t ix, std::int64_t iy, std::int64_t iz, double& out) {
            std::int64_t err = 0;
            get_voxel_buf(loc3d, out, ix, iy, iz, cache, err);
            // A positive code stops the interpolation; zero and negative codes count as delivered.
            return err <= 0;
        },
        value);
    if (!ok) {
        status = 1;
        return;
    }
    result = value;
    status = 0;
}

}  // namespace kx
