// Geometric resampling of in-memory volumes.
#include "inc3d/3d_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "fft/velorin_lib.h"
#include "imagefile/imagelib.h"
#include "inc2d/interpol_trilinear.h"
#include "inc2d/vectorlib.h"
#include "inc3d/3d_dadadulib.h"
#include "inc3d/3d_threedlib.h"
#include "inc3d/inc3d_align_lib.h"

namespace kx {

namespace {

using Vec = std::vector<double>;

// nx*ny*nz when the volume fits every span; 0 (after the count-guard message where a count was
// refused) otherwise.
std::int64_t fitting(std::int64_t nx, std::int64_t ny, std::int64_t nz, std::initializer_list<std::size_t> sizes,
                     const char* routine) {
    // A size below 1 is refused silently, while a volume too large for a span is reported by the
    // count guard.
    if (nx < 1 || ny < 1 || nz < 1) return 0;
    std::int64_t n = 0;
    // A product that overflows is replaced by the largest integer, which no span can hold, so the
    // check below refuses it in place of a wrapped, possibly small count.
    if (__builtin_mul_overflow(nx, ny, &n) || __builtin_mul_overflow(n, nz, &n))
        n = std::numeric_limits<std::int64_t>::max();
    for (std::size_t s : sizes)
        if (!vector_count_fits(n, 1, s, "elements", routine)) return 0;
    return n;
}

// Indices start at 1 and y runs fastest. With nx = 4 and ny = 3, element (2, 1, 1) is at offset 3
// and (1, 1, 2) at offset 12.
std::size_t at(std::int64_t ix, std::int64_t iy, std::int64_t iz, std::int64_t nx, std::int64_t ny) {
    return static_cast<std::size_t>(iy - 1 + ny * ((ix - 1) + nx * (iz - 1)));
}

// An even axis has its centre just above the middle: 4 and 5 elements both give 3.
double centre_of(std::int64_t n) { return static_cast<double>(n / 2 + 1); }

// Every destination voxel p set to the trilinear sample of the source at position(p).
template <class Position>
void resample(std::span<const double> source, std::int64_t nx, std::int64_t ny, std::int64_t nz,
              std::span<double> destination, std::int64_t mx, std::int64_t my, std::int64_t mz, Position position) {
    for (std::int64_t iz = 1; iz <= mz; ++iz)
        for (std::int64_t ix = 1; ix <= mx; ++ix)
            for (std::int64_t iy = 1; iy <= my; ++iy) {
                // The mapping runs backwards, from output voxel to source point, so each output
                // voxel is set exactly once and an enlargement leaves no holes. The source must
                // not overlap the destination, or later samples would read voxels already
                // replaced.
                const vec3 q = position(ix, iy, iz);
                double v = 0.0;
                inc3d_intp_backtrilin(source, nx, ny, nz, q[0], q[1], q[2], v);
                destination[at(ix, iy, iz, mx, my)] = v;
            }
}

void error_line(const std::string& text) {
    write_empty(6);
    write_free(6, text);
}

// A scratch volume of `count` doubles, false when it cannot be had.
bool scratch(Vec& v, std::int64_t count) {
    if (!ea_size_ok(count, static_cast<std::int64_t>(sizeof(double)))) return false;
    try {
        // A failed allocation becomes a false result, so the caller can print its own message and
        // return with its error status instead of letting the exception escape.
        v.assign(static_cast<std::size_t>(count), 0.0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

void inc3d_shift(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                 const std::int64_t& ny, const std::int64_t& nz, const double& x_shift, const double& y_shift,
                 const double& z_shift) {
    // Source and destination must be separate arrays, because voxels are read from the source
    // after others have been written; inc3d_center_mass and inc3d_center_mirror pass a copy for
    // this reason.
    if (fitting(nx, ny, nz, {source.size(), destination.size()}, "INC3D_SHIFT") == 0) return;
    const std::int64_t n[3] = {nx, ny, nz};
    const double s[3] = {x_shift, y_shift, z_shift};
    for (std::int64_t iz = 1; iz <= nz; ++iz)
        for (std::int64_t ix = 1; ix <= nx; ++ix)
            for (std::int64_t iy = 1; iy <= ny; ++iy) {
                const std::int64_t p[3] = {ix, iy, iz};
                std::int64_t lo[3];
                double w[3][2];
                bool inside = true;
                for (int k = 0; k < 3 && inside; ++k) {
                    // Subtracting the shift moves the content towards higher indices for a
                    // positive value: with a shift of 2, output element 5 takes source element 3.
                    const double q = static_cast<double>(p[k]) - s[k];
                    // A point outside the grid on one axis makes the voxel 0, with no wrapping or
                    // extrapolation. On an axis of 10 with shift 0.5, element 1 would read 0.5 and
                    // becomes 0, while element 10 reads 9.5.
                    inside = q >= 1.0 && q <= static_cast<double>(n[k]);
                    if (!inside) break;
                    // The cast truncates, which equals rounding down because q is at least 1 here.
                    // For q = 3.75, lo is 3 and the weights of elements 3 and 4 are 0.25 and 0.75.
                    lo[k] = static_cast<std::int64_t>(q);
                    const double f = q - static_cast<double>(lo[k]);
                    w[k][0] = 1.0 - f;
                    w[k][1] = lo[k] + 1 <= n[k] ? f : 0.0;
                }
                double v = 0.0;
                // lo and w are complete only when all three axes passed the range test, so they
                // must not be used otherwise.
                if (inside) {
                    for (int a = 0; a < 2; ++a)
                        for (int b = 0; b < 2; ++b)
                            for (int c = 0; c < 2; ++c) {
                                const double weight = w[0][a] * w[1][b] * w[2][c];
                                // Skipping zero weights is needed for correctness, not only speed:
                                // when q falls on the last element, lo + 1 lies beyond the axis
                                // and must not be read.
                                if (weight != 0.0) v += weight * source[at(lo[0] + a, lo[1] + b, lo[2] + c, nx, ny)];
                            }
                }
                destination[at(ix, iy, iz, nx, ny)] = v;
            }
}

void inc3d_shift_int(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz, const std::int64_t& x_shift,
                     const std::int64_t& y_shift, const std::int64_t& z_shift) {
    if (fitting(nx, ny, nz, {source.size(), destination.size()}, "INC3D_SHIFT_INT") == 0) return;
    // The source index i - s wrapped into 0..n-1 (from 0).
    auto wrap = [](std::int64_t i, std::int64_t s, std::int64_t n) { return (((i - s % n) % n) + n) % n; };
    for (std::int64_t iz = 0; iz < nz; ++iz) {
        // Reducing the shift modulo n first keeps the subtraction small for any shift, and adding
        // n before the last modulo removes a negative remainder. For n = 5, index 1 and shift 7: 1
        // - 2 = -1, then 4; with shift -7 the result is 3.
        const std::int64_t sz = wrap(iz, z_shift, nz);
        for (std::int64_t ix = 0; ix < nx; ++ix) {
            const std::int64_t sx = wrap(ix, x_shift, nx);
            for (std::int64_t iy = 0; iy < ny; ++iy)
                destination[at(ix + 1, iy + 1, iz + 1, nx, ny)] =
                    source[at(sx + 1, wrap(iy, y_shift, ny) + 1, sz + 1, nx, ny)];
        }
    }
}

void inc3d_find_center_mass(std::span<const double> volume, const std::int64_t& nx, const std::int64_t& ny,
                            const std::int64_t& nz, const double& threshold, double& radius, double& x_centre,
                            double& y_centre, double& z_centre, double& x_shift, double& y_shift,
                            double& z_shift) {
    // radius is passed by reference, so whatever value get1radius leaves in it is both the mask
    // radius used below and what the caller gets back.
    get1radius(radius, std::min(nx, ny), nz);
    const double c[3] = {centre_of(nx), centre_of(ny), centre_of(nz)};
    double sum = 0.0, m[3] = {0.0, 0.0, 0.0};
    // When the volume is refused, the sums stay 0 and the outputs still receive defined values:
    // the grid centre and zero shifts.
    if (fitting(nx, ny, nz, {volume.size()}, "INC3D_FIND_CENTER_MASS") != 0) {
        const double r2 = radius * radius;
        for (std::int64_t iz = 1; iz <= nz; ++iz)
            for (std::int64_t ix = 1; ix <= nx; ++ix)
                for (std::int64_t iy = 1; iy <= ny; ++iy) {
                    const double v = volume[at(ix, iy, iz, nx, ny)];
                    const double d[3] = {static_cast<double>(ix) - c[0], static_cast<double>(iy) - c[1],
                                         static_cast<double>(iz) - c[2]};
                    // A density equal to the threshold and a voxel exactly on the sphere both
                    // count. Squared distances are compared, which avoids a square root per voxel.
                    if (v < threshold || d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > r2) continue;
                    sum += v;
                    // Moments are taken relative to the grid centre, so the quotient is directly
                    // an offset. Densities 1 and 3 at x offsets 1 and 3 give (1 + 9) / 4 = 2.5.
                    for (int k = 0; k < 3; ++k) m[k] += d[k] * v;
                }
    }
    double mean[3] = {0.0, 0.0, 0.0};
    // A zero sum, from an empty selection or from densities that cancel, leaves the offset at 0
    // and avoids a division by zero.
    if (sum != 0.0)
        for (int k = 0; k < 3; ++k) mean[k] = m[k] / sum;
    x_centre = c[0] + mean[0];
    y_centre = c[1] + mean[1];
    z_centre = c[2] + mean[2];
    // The shifts are the negated offsets, ready for inc3d_shift: mass centred 2.5 elements above
    // the grid centre gives -2.5, which brings it back.
    x_shift = -mean[0];
    y_shift = -mean[1];
    z_shift = -mean[2];
}

void inc3d_center_mass(std::span<double> volume, const std::int64_t& nx, const std::int64_t& ny,
                       const std::int64_t& nz, const double& threshold, double& radius, double& x_shift,
                       double& y_shift, double& z_shift) {
    const std::int64_t n = fitting(nx, ny, nz, {volume.size()}, "INC3D_CENTER_MASS");
    if (n == 0) return;
    Vec copy;
    ea_alloc(copy, n, "DENS_LOCAL", "INC3D_CENTER_MASS");
    // The volume is both input and result, so the shift needs an unchanged copy to read from.
    std::copy_n(volume.begin(), n, copy.begin());
    double cx = 0, cy = 0, cz = 0;
    // The centre coordinates are discarded; the caller gets only the radius and the shifts that
    // are applied next.
    inc3d_find_center_mass(copy, nx, ny, nz, threshold, radius, cx, cy, cz, x_shift, y_shift, z_shift);
    inc3d_shift(copy, volume, nx, ny, nz, x_shift, y_shift, z_shift);
}

void inc3d_center_mirror(std::span<double> volume, const std::int64_t& nx, const std::int64_t& ny,
                         const std::int64_t& nz, double& x_shift, double& y_shift, double& z_shift,
                         std::int64_t& ierr) {
    // The volume and the shifts are written only after the alignment has succeeded, so a return
    // with ierr 1 leaves them as they were.
    ierr = 1;
    const std::int64_t n = fitting(nx, ny, nz, {volume.size()}, "INC3D_CENTER_MIRROR");
    if (n == 0) return;
    Vec in, ref, ali;
    if (!scratch(in, n)) return error_line("**ERROR: Cannot allocate DENS_LOCAL_IN array (INC3D_CENTER_MIRROR)");
    if (!scratch(ref, n)) return error_line("**ERROR: Cannot allocate DENS_LOCAL_REF array (INC3D_CENTER_MIRROR)");
    if (!scratch(ali, n)) return error_line("**ERROR: Cannot allocate DENS_LOCAL_ALI array (INC3D_CENTER_MIRROR)");
    std::copy_n(volume.begin(), n, in.begin());
    inc3d_mirror_all(in, ref, nx, ny, nz);
    double sx = 0, sy = 0, sz = 0, ccc = 0;
    std::int64_t err = 0;
    // The volume is aligned to its own mirrored copy. ali is required by the call, but its
    // contents are not used afterwards.
    inc3d_align_translational(in, ref, ali, nx, ny, nz, sx, sy, sz, ccc, false, err);
    if (err != 0) {
        write_empty(6);
        write_free(6, "**ERROR: Cannot translationally align 3D volume");
        write_line(6, "         (INC3D_CENTER_MIRROR)");
        return;
    }
    // Half the alignment shift is enough, because the mirror image lies as far from the centre on
    // the other side. An object at offset 3 has its image at -3: the full shift is -6, and -3
    // centres the object.
    x_shift = sx / 2;
    y_shift = sy / 2;
    z_shift = sz / 2;
    inc3d_shift(in, volume, nx, ny, nz, x_shift, y_shift, z_shift);
    ierr = 0;
}

void inc3d_rotate(std::span<const double> source, const std::int64_t& nx, const std::int64_t& ny,
                  const std::int64_t& nz, std::span<double> destination, const vec3& euler, const vec3& shift,
                  vec3& centre, const bool& shift_after, std::int64_t& ierr) {
    ierr = 0;
    // Three zeros stand for the default centre, and the replacement is written back to the caller.
    // It happens before the size check, so centre can change even when the volume is refused.
    if (centre[0] == 0.0 && centre[1] == 0.0 && centre[2] == 0.0) centre = {centre_of(nx), centre_of(ny), centre_of(nz)};
    if (fitting(nx, ny, nz, {source.size(), destination.size()}, "INC3D_ROTATE") == 0) return;
    rot_matrix r{};
    vec3 dir{};
    rotmatrix(euler[0], euler[1], euler[2], r, dir);
    // q = M·(p + s1 - centre) - s2 + centre.
    rot_matrix m = r;
    vec3 s1{0, 0, 0}, s2 = shift;
    // shift_after uses r and subtracts the shift after the product; otherwise the matrix from
    // inverserot_2 is used and the shift is added before it. The direction differs too: with an
    // identity matrix and an x shift of 2, the first samples p - 2 and the second p + 2.
    if (!shift_after) {
        inverserot_2(r, m);
        s1 = shift;
        s2 = {0, 0, 0};
    }
    const vec3 c = centre;
    resample(source, nx, ny, nz, destination, nx, ny, nz, [&](std::int64_t ix, std::int64_t iy, std::int64_t iz) {
        const double p[3] = {static_cast<double>(ix) + s1[0] - c[0], static_cast<double>(iy) + s1[1] - c[1],
                             static_cast<double>(iz) + s1[2] - c[2]};
        vec3 q{};
        for (int i = 0; i < 3; ++i) {
            q[static_cast<std::size_t>(i)] = c[static_cast<std::size_t>(i)] - s2[static_cast<std::size_t>(i)];
            // The sum starts from centre minus s2 and gains one matrix row times p. mat_at counts
            // rows and columns from 1, hence the added ones.
            for (int j = 0; j < 3; ++j) q[static_cast<std::size_t>(i)] += mat_at(m, i + 1, j + 1) * p[j];
        }
        return q;
    });
}

void inc3d_zoom_3d(std::span<const double> source, const std::int64_t& nx, const std::int64_t& ny,
                   const std::int64_t& nz, std::span<double> destination, const double& x_zoom,
                   const double& y_zoom, const double& z_zoom, std::int64_t& ierr) {
    ierr = 0;
    if (fitting(nx, ny, nz, {source.size(), destination.size()}, "INC3D_ZOOM_3D") == 0) return;
    const double c[3] = {centre_of(nx), centre_of(ny), centre_of(nz)};
    const double z[3] = {x_zoom, y_zoom, z_zoom};
    resample(source, nx, ny, nz, destination, nx, ny, nz, [&](std::int64_t ix, std::int64_t iy, std::int64_t iz) {
        const double p[3] = {static_cast<double>(ix), static_cast<double>(iy), static_cast<double>(iz)};
        vec3 q{};
        // Dividing by the zoom magnifies, because the mapping goes from output to source, so a
        // zoom must not be 0. With centre 5 and zoom 2, output element 9 samples source position
        // 7, while the centre stays in place.
        for (std::size_t k = 0; k < 3; ++k) q[k] = c[k] + (p[k] - c[k]) / z[k];
        return q;
    });
}

void inc3d_blowup(std::span<const double> source, const std::int64_t& nx, const std::int64_t& ny,
                  const std::int64_t& nz, std::span<double> destination, const std::int64_t& nx_out,
                  const std::int64_t& ny_out, const std::int64_t& nz_out, std::int64_t& ierr) {
    ierr = 0;
    // Input and output have independent sizes, so each span is checked against its own grid, and
    // either refusal stops the call before anything is written.
    if (fitting(nx, ny, nz, {source.size()}, "INC3D_BLOWUP") == 0 ||
        fitting(nx_out, ny_out, nz_out, {destination.size()}, "INC3D_BLOWUP") == 0)
        return;
    const std::int64_t n[3] = {nx, ny, nz}, m[3] = {nx_out, ny_out, nz_out};
    resample(source, nx, ny, nz, destination, nx_out, ny_out, nz_out,
             [&](std::int64_t ix, std::int64_t iy, std::int64_t iz) {
                 const std::int64_t j[3] = {ix, iy, iz};
                 vec3 q{};
                 // The output centre lands on the input centre and distances scale by n/m. From 4
                 // to 8 elements, output 5 samples 3, output 1 samples 1 and output 8 samples 4.5.
                 // Multiplying before dividing rounds only once, where a ratio such as 1/3 would
                 // already be inexact.
                 for (std::size_t k = 0; k < 3; ++k)
                     q[k] = static_cast<double>(j[k] - (m[k] / 2 + 1)) * static_cast<double>(n[k]) /
                                static_cast<double>(m[k]) +
                            centre_of(n[k]);
                 return q;
             });
}

}  // namespace kx
