// Rearrangements of in-memory volumes.
#include "inc3d/3d_threedlib.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "inc3d/3d_dadadulib_arithm.h"

#include "inc2d/vectorlib.h"
#include "inc3d/3d_dadadulib.h"

namespace kx {

namespace {

// nx*ny*nz for a volume that fits both spans; 0 (after the count-guard message where a count
// was refused) otherwise.
std::int64_t fitting_count(std::span<const double> source, std::span<double> destination, std::int64_t nx,
                           std::int64_t ny, std::int64_t nz, const char* routine) {
    // A size below 1 ends the call quietly: the caller gets 0 and no message is written. The
    // callers take 0 as the sign to return before they touch the destination.
    if (nx < 1 || ny < 1 || nz < 1) return 0;
    std::int64_t n = 0;
    if (__builtin_mul_overflow(nx, ny, &n) || __builtin_mul_overflow(n, nz, &n)) {
        // The product is pinned to the largest 64-bit value on overflow, so the guard below sees a
        // count that is too large and not a wrapped one that might seem to fit.
        n = std::numeric_limits<std::int64_t>::max();
    }
    // Testing against the shorter of the two spans covers both with one call, because source and
    // destination hold the same number of elements.
    if (!vector_count_fits(n, 1, std::min(source.size(), destination.size()), "elements", routine)) return 0;
    return n;
}

// Exchanges `length` values at element positions a and b (from 0) of dens.
void swap_runs(std::span<double> dens, std::int64_t a, std::int64_t b, std::int64_t length) {
    // swap_ranges needs two runs that do not overlap. The callers keep to this by passing distinct
    // starts that lie whole multiples of length apart.
    std::swap_ranges(dens.begin() + a, dens.begin() + a + length, dens.begin() + b);
}

// Exchanges the planes i and j (from 1) perpendicular to axis (0 x, 1 y, 2 z) of the volume.
void swap_planes(std::span<double> dens, std::int64_t nx, std::int64_t ny, std::int64_t nz, int axis,
                 std::int64_t i, std::int64_t j) {
    // Equal indices would give swap_runs two identical ranges, which swap_ranges does not allow;
    // the exchange would change nothing anyway.
    if (i == j) return;
    const std::int64_t section = nx * ny;
    if (axis == 2) {
        swap_runs(dens, (i - 1) * section, (j - 1) * section, section);
    } else if (axis == 0) {
        // A plane perpendicular to x is one run of ny neighbouring values in each section, so one
        // run is exchanged per section.
        for (std::int64_t iz = 0; iz < nz; ++iz) {
            swap_runs(dens, iz * section + (i - 1) * ny, iz * section + (j - 1) * ny, ny);
        }
    } else {
        // iy runs fastest in memory, so a plane perpendicular to y owns a single element in each
        // line of ny values. The loop counts the lines of all sections in one go, nx*nz of them,
        // and swaps one pair in each.
        for (std::int64_t line = 0; line < nx * nz; ++line) {
            std::swap(dens[static_cast<std::size_t>(line * ny + i - 1)],
                      dens[static_cast<std::size_t>(line * ny + j - 1)]);
        }
    }
}

// Reversal (i <-> n + 1 - i) along one axis, in place.
void reverse_axis(std::span<double> dens, std::int64_t nx, std::int64_t ny, std::int64_t nz, int axis) {
    const std::int64_t n = axis == 0 ? nx : (axis == 1 ? ny : nz);
    // Stopping at n/2 exchanges each pair once; running on to n would swap the pairs back. For n =
    // 5 the pairs are 1-5 and 2-4 and plane 3 stays, for n = 4 they are 1-4 and 2-3.
    for (std::int64_t i = 1; i <= n / 2; ++i) swap_planes(dens, nx, ny, nz, axis, i, n + 1 - i);
}

// Reflection about the centre index along one axis, in place: for odd n the reversal, for even n
// i <-> n + 2 - i for i = 2 ... n/2, indices 1 and n/2 + 1 fixed.
void mirror_axis(std::span<double> dens, std::int64_t nx, std::int64_t ny, std::int64_t nz, int axis) {
    const std::int64_t n = axis == 0 ? nx : (axis == 1 ? ny : nz);
    // For odd n the centre n/2 + 1 equals (n + 1)/2, so the partner 2*centre - i is n + 1 - i, the
    // same as in a reversal. With n = 5 the centre is 3 and i goes to 6 - i.
    if (n % 2 == 1) {
        reverse_axis(dens, nx, ny, nz, axis);
        return;
    }
    // For n = 6 this exchanges 2-6 and 3-5, while 1 and 4 keep their places. For n = 2 the loop
    // does not run and the axis is left as it is.
    for (std::int64_t i = 2; i <= n / 2; ++i) swap_planes(dens, nx, ny, nz, axis, i, n + 2 - i);
}

void say(const std::string& line) {
    write_empty(6);
    write_free(6, line);
}

// The element count of an nx x ny x nz volume, or -1 when a size is below 1 or it overflows.
std::int64_t volume_count(std::int64_t nx, std::int64_t ny, std::int64_t nz) {
    std::int64_t n = 0;
    // A size of 0 is answered with -1 as well, not with a count of 0. inc3d_coarse depends on this
    // to notice an output axis that has shrunk to nothing.
    if (nx < 1 || ny < 1 || nz < 1) return -1;
    if (__builtin_mul_overflow(nx, ny, &n) || __builtin_mul_overflow(n, nz, &n)) return -1;
    return n;
}

// Turns indices from 1 into an element from 0, with iy fastest, then ix, then iz; nz is not
// needed. For nx = 4 and ny = 3, voxel (2, 1, 1) is element 3 and (1, 1, 2) is element 12. Nothing
// is range-checked here, so callers must keep the indices inside the volume.
std::size_t at(std::int64_t ix, std::int64_t iy, std::int64_t iz, std::int64_t nx, std::int64_t ny) {
    return static_cast<std::size_t>(iy - 1 + ny * ((ix - 1) + nx * (iz - 1)));
}

// Shared body of the axis reversals and reflections: copy, then the in-place pass per axis.
template <class Pass>
void rearrange(std::span<const double> source, std::span<double> destination, std::int64_t nx, std::int64_t ny,
               std::int64_t nz, const char* routine, std::initializer_list<int> axes, Pass pass) {
    if (fitting_count(source, destination, nx, ny, nz, routine) == 0) return;
    inc3d_copyim(source, destination, nx, ny, nz);
    // The passes read and write the destination alone, which is why the copy has to come first.
    // Each pass permutes the indices of one axis only, so the order in which the axes are listed
    // does not affect the result.
    for (int axis : axes) pass(destination, nx, ny, nz, axis);
}

}  // namespace

void inc3d_restack_x(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz) {
    if (fitting_count(source, destination, nx, ny, nz, "INC3D_RESTACK_X") == 0) return;
    inc3d_copyim(source, destination, nx, ny, nz);
    // Line ix of a section is the run of ny values from element ny*(ix - 1) of the section.
    const std::int64_t section = nx * ny;
    for (std::int64_t iz = 0; iz < nz; ++iz) {
        const std::int64_t base = iz * section;
        for (std::int64_t ix = 0; ix < nx / 2; ++ix) {
            swap_runs(destination, base + ix * ny, base + (nx - 1 - ix) * ny, ny);
        }
    }
}

void inc3d_restack_z(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz) {
    if (fitting_count(source, destination, nx, ny, nz, "INC3D_RESTACK_Z") == 0) return;
    inc3d_copyim(source, destination, nx, ny, nz);
    const std::int64_t section = nx * ny;
    // Whole sections are contiguous, so one run per pair is enough. With nz = 4 sections 0-3 and
    // 1-2 change places; with nz = 1 the result is the plain copy.
    for (std::int64_t iz = 0; iz < nz / 2; ++iz) {
        swap_runs(destination, iz * section, (nz - 1 - iz) * section, section);
    }
}

void inc3d_restack_y(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz) {
    rearrange(source, destination, nx, ny, nz, "INC3D_RESTACK_Y", {1}, reverse_axis);
}

// Reversing all three axes equals reversing the whole element sequence: element e ends at nx*ny*nz
// - 1 - e. In a 2 x 2 x 1 volume elements 0-3 and 1-2 are exchanged.
void inc3d_restack_all(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                       const std::int64_t& ny, const std::int64_t& nz) {
    rearrange(source, destination, nx, ny, nz, "INC3D_RESTACK_ALL", {0, 1, 2}, reverse_axis);
}

void inc3d_mirror_x(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                    const std::int64_t& ny, const std::int64_t& nz) {
    rearrange(source, destination, nx, ny, nz, "INC3D_MIRROR_X", {0}, mirror_axis);
}

void inc3d_mirror_y(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                    const std::int64_t& ny, const std::int64_t& nz) {
    rearrange(source, destination, nx, ny, nz, "INC3D_MIRROR_Y", {1}, mirror_axis);
}

void inc3d_mirror_z(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                    const std::int64_t& ny, const std::int64_t& nz) {
    rearrange(source, destination, nx, ny, nz, "INC3D_MIRROR_Z", {2}, mirror_axis);
}

// Index 1 of an even axis stays put on that axis only, while the other axes are still reflected.
// In a 4 x 4 x 4 volume voxel (2, 3, 1) moves to (4, 3, 1), and (1, 1, 1) does not move.
void inc3d_mirror_all(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                      const std::int64_t& ny, const std::int64_t& nz) {
    rearrange(source, destination, nx, ny, nz, "INC3D_MIRROR_ALL", {0, 1, 2}, mirror_axis);
}

void inc3d_flip(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                const std::int64_t& ny, const std::int64_t& nz) {
    std::int64_t ierr = 0;
    inc3d_arithm(source, destination, nx, ny, nz, false, "FLIP", {}, ierr);
}

namespace {

// destination(p(ix, iy, iz)) = source(ix, iy, iz) with the destination sizes d and the index map
// `order` (destination axis k takes source axis order[k]).
void transpose(std::span<const double> source, std::span<double> destination, std::int64_t nx, std::int64_t ny,
               std::int64_t nz, std::array<int, 3> order, const char* routine) {
    if (fitting_count(source, destination, nx, ny, nz, routine) == 0) return;
    const std::array<std::int64_t, 3> n{nx, ny, nz};
    // For order {1, 2, 0} and a volume of 2 x 3 x 4 the destination sizes are 3, 4, 2. Voxel (2,
    // 1, 3), element 15 of the source, then lands at (1, 3, 2), element 14 of the destination.
    const std::array<std::int64_t, 3> d{n[order[0]], n[order[1]], n[order[2]]};
    std::array<std::int64_t, 3> i{};
    // The loops follow the source layout with iy innermost, so the source is read in sequence and
    // the writes are scattered. Values go straight to their final place without a copy or pair
    // exchange, so a shared array would lose voxels not yet read.
    for (i[2] = 1; i[2] <= nz; ++i[2])
        for (i[0] = 1; i[0] <= nx; ++i[0])
            for (i[1] = 1; i[1] <= ny; ++i[1])
                destination[at(i[order[0]], i[order[1]], i[order[2]], d[0], d[1])] = source[at(i[0], i[1], i[2], nx, ny)];
}

}  // namespace

void inc3d_transpose_xyz_to_yzx(std::span<const double> source, const std::int64_t& nx, const std::int64_t& ny,
                                const std::int64_t& nz, std::span<double> destination) {
    transpose(source, destination, nx, ny, nz, {1, 2, 0}, "INC3D_TRANSPOSE_XYZ_TO_YZX");
}

// This is the inverse of inc3d_transpose_xyz_to_yzx: applied to that routine's output with the
// sizes (ny, nz, nx), it gives back the original volume.
void inc3d_transpose_xyz_to_zxy(std::span<const double> source, const std::int64_t& nx, const std::int64_t& ny,
                                const std::int64_t& nz, std::span<double> destination) {
    transpose(source, destination, nx, ny, nz, {2, 0, 1}, "INC3D_TRANSPOSE_XYZ_TO_ZXY");
}

// Exchanging x and z twice restores the volume, so this routine undoes itself when the second call
// is given the sizes (nz, ny, nx).
void inc3d_transpose_xyz_to_zyx(std::span<const double> source, std::span<double> destination,
                                const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz) {
    transpose(source, destination, nx, ny, nz, {2, 1, 0}, "INC3D_TRANSPOSE_XYZ_TO_ZYX");
}

namespace {

// Visits every pixel of a section: f(volume element, section element), both from 0. False (and no
// visit) for a letter other than X, Y, Z, an index outside its axis or buffers too small.
template <class F>
bool for_section(std::size_t volume_size, std::size_t section_size, std::int64_t nx, std::int64_t ny,
                 std::int64_t nz, char axis, std::int64_t index, F f) {
    const std::int64_t total = volume_count(nx, ny, nz);
    if (total < 0 || static_cast<std::uint64_t>(total) > volume_size) return false;
    // An unknown letter, lower case included, gets the length 0. The range test that follows then
    // refuses every index, which also keeps the division by along from dividing by zero.
    const std::int64_t along = axis == 'X' ? nx : axis == 'Y' ? ny : axis == 'Z' ? nz : 0;
    if (index < 1 || index > along) return false;
    const std::int64_t pixels = total / along;
    if (static_cast<std::uint64_t>(pixels) > section_size) return false;
    // k numbers the section pixels in visiting order, so the nesting of the loops below defines
    // the section layout: the inner index is the pixel within a line, the outer one the line.
    std::size_t k = 0;
    if (axis == 'Z') {
        for (std::int64_t ix = 1; ix <= nx; ++ix)
            for (std::int64_t iy = 1; iy <= ny; ++iy) f(at(ix, iy, index, nx, ny), k++);
    } else if (axis == 'X') {
        // Pixel iz of line iy is section element (iy - 1)*nz + iz - 1. Swapping these two loops
        // would transpose the section.
        for (std::int64_t iy = 1; iy <= ny; ++iy)
            for (std::int64_t iz = 1; iz <= nz; ++iz) f(at(index, iy, iz, nx, ny), k++);
    } else {
        // Here ix is the inner index, unlike in the Z case, so with nx = 3 the pixel ix = 1 of
        // line iz = 2 is section element 3.
        for (std::int64_t iz = 1; iz <= nz; ++iz)
            for (std::int64_t ix = 1; ix <= nx; ++ix) f(at(ix, index, iz, nx, ny), k++);
    }
    return true;
}

}  // namespace

void inc3d_get_x_y_or_z_section(std::span<const double> volume, const std::int64_t& nx, const std::int64_t& ny,
                                const std::int64_t& nz, char axis, const std::int64_t& index,
                                std::span<double> section) {
    // The result of for_section is dropped, so a refused request leaves the section unchanged and
    // the caller is not told.
    for_section(volume.size(), section.size(), nx, ny, nz, axis, index,
                [&](std::size_t v, std::size_t s) { section[s] = volume[v]; });
}

void inc3d_put_x_y_or_z_section(std::span<double> volume, const std::int64_t& nx, const std::int64_t& ny,
                                const std::int64_t& nz, char axis, const std::int64_t& index,
                                std::span<const double> section) {
    // Uses the same traversal as the read routine with the assignment turned round, so a section
    // taken out and put back at the same axis and index leaves the volume unchanged.
    for_section(volume.size(), section.size(), nx, ny, nz, axis, index,
                [&](std::size_t v, std::size_t s) { volume[v] = section[s]; });
}

void inc3d_coarse(const std::int64_t& factor, std::span<const double> source, const std::int64_t& nx,
                  const std::int64_t& ny, const std::int64_t& nz, std::span<double> destination,
                  std::int64_t& nx_out, std::int64_t& ny_out, std::int64_t& nz_out, std::int64_t& ierr) {
    // Failure is the preset, so the early returns below need not set it; only the two successful
    // ends clear it.
    ierr = 1;
    if (factor <= 0) {
        say("**ERROR: Coarse parameter is less/equal zero (INC3D_COARSE)");
        return;
    }
    const std::array<std::int64_t, 3> n{nx, ny, nz};
    std::array<std::int64_t, 3> m{};
    double divisor = 1.0;
    for (std::size_t k = 0; k < 3; ++k) {
        // The integer division drops an incomplete last block: 7 voxels with a factor of 2 give 3
        // outputs and voxel 7 is not read. The divisor grows only for axes that are really
        // averaged, so an 8 x 8 x 1 volume with a factor of 2 is divided by 4, not 8.
        m[k] = n[k] > 1 ? n[k] / factor : 1;
        if (n[k] > 1) divisor *= static_cast<double>(factor);
    }
    const std::int64_t in_count = volume_count(nx, ny, nz);
    const std::int64_t out_count = volume_count(m[0], m[1], m[2]);
    if (in_count < 0) {
        say("**ERROR: Impossible volume sizes (INC3D_COARSE)");
        return;
    }
    if (!vector_count_fits(in_count, 1, source.size(), "elements", "INC3D_COARSE")) return;
    // The output sizes are set before the destination is tested, so a caller whose destination is
    // too small still receives them along with ierr 1. They must be variables other than nx, ny
    // and nz, because the loops below still read the input sizes by reference.
    nx_out = m[0];
    ny_out = m[1];
    nz_out = m[2];
    // No output size exceeds its input size and the input count was accepted, so -1 cannot mean
    // overflow here. It means a size of 0, as for 3 voxels with a factor of 4; this counts as
    // success and nothing is written.
    if (out_count < 0) {  // an axis shorter than the factor: an empty output
        ierr = 0;
        return;
    }
    if (!vector_count_fits(out_count, 1, destination.size(), "elements", "INC3D_COARSE")) return;
    // An axis of size 1 gets a block length of 1, which matches the divisor and keeps the block
    // loops inside the input.
    const std::int64_t fx = n[0] > 1 ? factor : 1, fy = n[1] > 1 ? factor : 1, fz = n[2] > 1 ? factor : 1;
    for (std::int64_t jz = 1; jz <= m[2]; ++jz)
        for (std::int64_t jx = 1; jx <= m[0]; ++jx)
            for (std::int64_t jy = 1; jy <= m[1]; ++jy) {
                double sum = 0.0;
                // With a block length of 2, output index 3 gathers input indices 5 and 6. The
                // upper limit never passes the input size, because each output size was rounded
                // down.
                for (std::int64_t iz = (jz - 1) * fz + 1; iz <= jz * fz; ++iz)
                    for (std::int64_t ix = (jx - 1) * fx + 1; ix <= jx * fx; ++ix)
                        for (std::int64_t iy = (jy - 1) * fy + 1; iy <= jy * fy; ++iy)
                            sum += source[at(ix, iy, iz, nx, ny)];
                destination[at(jx, jy, jz, m[0], m[1])] = sum / divisor;
            }
    ierr = 0;
}

// Source and destination must be different arrays: for a factor above 1 the block of an early
// voxel can cover input voxels that have not been read yet. inc3d_coarse with the same factor
// brings the input back, apart from rounding.
void inc3d_replicate(const std::int64_t& factor, std::span<const double> source, const std::int64_t& nx,
                     const std::int64_t& ny, const std::int64_t& nz, std::span<double> destination,
                     std::int64_t& nx_out, std::int64_t& ny_out, std::int64_t& nz_out, std::int64_t& ierr) {
    ierr = 1;
    if (factor < 1) {
        say("**ERROR: Replication parameter is less/equal zero (INC3D_REPLICATE)");
        return;
    }
    const std::array<std::int64_t, 3> n{nx, ny, nz};
    std::array<std::int64_t, 3> m{};
    for (std::size_t k = 0; k < 3; ++k) {
        // An overflowing size is marked -1 so that volume_count refuses the output. A size below 1
        // becomes 1 on the next line, but the input count still rejects it.
        if (n[k] >= 2 && __builtin_mul_overflow(n[k], factor, &m[k])) m[k] = -1;
        if (n[k] < 2) m[k] = 1;
    }
    const std::int64_t in_count = volume_count(nx, ny, nz);
    const std::int64_t out_count = volume_count(m[0], m[1], m[2]);
    if (in_count < 0 || out_count < 0) {
        say("**ERROR: Impossible volume sizes (INC3D_REPLICATE)");
        return;
    }
    if (!vector_count_fits(in_count, 1, source.size(), "elements", "INC3D_REPLICATE") ||
        !vector_count_fits(out_count, 1, destination.size(), "elements", "INC3D_REPLICATE"))
        return;
    // Unlike in inc3d_coarse, the output sizes are set only after both spans have passed, so a
    // refused call leaves them as they were. The loops still read nx, ny and nz, so the outputs
    // must be separate variables.
    nx_out = m[0];
    ny_out = m[1];
    nz_out = m[2];
    const std::int64_t fx = n[0] > 1 ? factor : 1, fy = n[1] > 1 ? factor : 1, fz = n[2] > 1 ? factor : 1;
    for (std::int64_t iz = 1; iz <= nz; ++iz)
        for (std::int64_t ix = 1; ix <= nx; ++ix)
            for (std::int64_t iy = 1; iy <= ny; ++iy) {
                const double v = source[at(ix, iy, iz, nx, ny)];
                // The blocks adjoin without overlap, so every output voxel is written exactly
                // once. With a block length of 3, input index 2 fills output indices 4 to 6.
                for (std::int64_t kz = (iz - 1) * fz + 1; kz <= iz * fz; ++kz)
                    for (std::int64_t kx = (ix - 1) * fx + 1; kx <= ix * fx; ++kx)
                        for (std::int64_t ky = (iy - 1) * fy + 1; ky <= iy * fy; ++ky)
                            destination[at(kx, ky, kz, m[0], m[1])] = v;
            }
    ierr = 0;
}

}  // namespace kx
