// Rearrangements of in-memory volumes.
#include "inc3d/3d_threedlib.h"

#include <algorithm>
#include <limits>

#include "inc2d/vectorlib.h"
#include "inc3d/3d_dadadulib.h"

namespace kx {

namespace {

// nx*ny*nz for a volume that fits both spans; 0 (after the count-guard message where a count
// was refused) otherwise.
std::int64_t fitting_count(std::span<const double> source, std::span<double> destination, std::int64_t nx,
                           std::int64_t ny, std::int64_t nz, const char* routine) {
    if (nx < 1 || ny < 1 || nz < 1) return 0;
    std::int64_t n = 0;
    if (__builtin_mul_overflow(nx, ny, &n) || __builtin_mul_overflow(n, nz, &n)) {
        n = std::numeric_limits<std::int64_t>::max();
    }
    if (!vector_count_fits(n, 1, std::min(source.size(), destination.size()), "elements", routine)) return 0;
    return n;
}

// Exchanges `length` values at element positions a and b (from 0) of dens.
void swap_runs(std::span<double> dens, std::int64_t a, std::int64_t b, std::int64_t length) {
    std::swap_ranges(dens.begin() + a, dens.begin() + a + length, dens.begin() + b);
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
    for (std::int64_t iz = 0; iz < nz / 2; ++iz) {
        swap_runs(destination, iz * section, (nz - 1 - iz) * section, section);
    }
}

}  // namespace kx
