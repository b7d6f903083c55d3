// Forward projection of volumes.
#include "inc3d/3d_projection.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "inc2d/interpol_lib.h"
#include "inc2d/vectorlib.h"
#include "inc3d/ang_transforms.h"

namespace kx {

namespace {

// Moves each selected voxel to its projected position on a square image and spreads its value, or
// its depth, there with a scatter kernel. The mode strings are decoded and the array sizes checked
// before any output is written, so a refused call changes nothing but ierr. Centre, matrix and
// tent widths are worked out once ahead of the voxel loop. The image needs its start value before
// that loop, as contributions build on what it holds; the mask is a last pass over the finished
// sum.
constexpr double kSurfaceFloor = -12.5;

enum class Operation { projection, mask, surface };
enum class Kernel { bilinear, nearest, oblique, sinc, spline, narrow, wide, none };

bool operation_of(std::string_view mode, Operation& op) {
    const std::string_view k = mode.substr(0, 2);
    if (k == "PR" || k == "FO") {
        op = Operation::projection;
    } else if (k == "MA") {
        op = Operation::mask;
    } else if (k == "SU") {
        op = Operation::surface;
    } else {
        return false;
    }
    return true;
}

// Leaves kernel untouched when nothing matches, which the caller turns into an error. "HE" is a
// known key that maps to Kernel::none, so it passes where an unknown mode fails.
bool kernel_of(std::string_view mode, Kernel& kernel) {
    struct Entry {
        const char* key;
        Kernel kernel;
    };
    static constexpr Entry table[] = {{"BI", Kernel::bilinear}, {"NE", Kernel::nearest}, {"OB", Kernel::oblique},
                                      {"SI", Kernel::sinc},     {"SP", Kernel::spline},  {"NA", Kernel::narrow},
                                      {"WI", Kernel::wide},     {"HE", Kernel::none}};
    const std::string_view k = mode.substr(0, 2);
    for (const Entry& e : table) {
        if (k == e.key) {
            kernel = e.kernel;
            return true;
        }
    }
    return false;
}

// Nearest whole voxel, halves away from zero, kept within a range where the differences below
// cannot overflow.
std::int64_t whole(double v) {
    // Casting a NaN to an integer is undefined, so it becomes 0 ahead of the clamp and cast.
    if (std::isnan(v)) return 0;
    return static_cast<std::int64_t>(std::round(std::clamp(v, -1e15, 1e15)));
}

void error_line(std::string_view text) {
    write_empty(6);
    write_free(6, text);
}

}  // namespace

std::int64_t inc3d_forward_size(const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                std::string_view interpolation_mode) {
    if (nx < 1 || ny < 1 || nz < 1) return 0;
    const std::int64_t m = std::max({nx, ny, nz});
    // Half as much again for the oblique matrix, by integer division: a longest edge of 5 gives 5
    // + 2 = 7, one of 64 gives 96.
    return interpolation_mode.substr(0, 2) == "OB" ? m + m / 2 : m;
}

void inc3d_forward(std::span<const double> volume, const std::int64_t& nx, const std::int64_t& ny,
                   const std::int64_t& nz, std::span<double> projection, std::int64_t& nxo, std::int64_t& nyo,
                   const vec3& euler, const vec3& centre, std::string_view operation_mode,
                   std::string_view interpolation_mode, const double& threshold, std::int64_t& count,
                   const bool& print, std::int64_t& ierr) {
    Operation op = Operation::projection;
    if (!operation_of(operation_mode, op)) {
        error_line("**ERROR: No MODE_OF_OPERATION defined");
        ierr = 1;
        return;
    }
    // The surface takes the wide tent and the projection matrix whatever the interpolation mode.
    Kernel kernel = Kernel::wide;
    if (op != Operation::surface && !kernel_of(interpolation_mode, kernel)) {
        error_line("**ERROR: No MODE_OF_INTERPOLATION defined");
        ierr = 1;
        return;
    }

    // The side follows the decoded kernel and not the mode text: a surface run keeps the wide
    // kernel, so even with "OB" it gets the plain longest edge.
    const std::int64_t side = inc3d_forward_size(nx, ny, nz, kernel == Kernel::oblique ? "OB" : "");
    std::int64_t voxels = 0, pixels = 0;
    if (side > 0 && (__builtin_mul_overflow(nx, ny, &voxels) || __builtin_mul_overflow(voxels, nz, &voxels) ||
                     __builtin_mul_overflow(side, side, &pixels))) {
        // An overflowing product becomes the largest count, which no array can reach, so the
        // guards below refuse it instead of testing a wrapped number.
        voxels = pixels = std::numeric_limits<std::int64_t>::max();
    }
    if (!vector_count_fits(voxels, 1, volume.size(), "voxels", "INC3D_FORWARD") ||
        !vector_count_fits(pixels, 1, projection.size(), "projection pixels", "INC3D_FORWARD")) {
        ierr = 1;
        return;
    }
    nxo = side;
    nyo = side;
    count = 0;
    const std::span<double> image = projection.first(static_cast<std::size_t>(pixels));
    std::fill(image.begin(), image.end(), op == Operation::surface ? kSurfaceFloor : 0.0);
    if (side == 0) {
        ierr = 0;
        return;
    }
    const double pc = static_cast<double>(side / 2 + 1);

    // The centre of rotation.
    std::int64_t c[3] = {whole(centre[0]), whole(centre[1]), whole(centre[2])};
    // The test reads the centre as given, before rounding: (0, 0, 0) selects the middle voxel,
    // while (0.3, 0, 0) rounds to voxel 0 on each axis and is kept.
    if (centre[0] == 0.0 && centre[1] == 0.0 && centre[2] == 0.0) {
        c[0] = nx / 2 + 1;
        c[1] = ny / 2 + 1;
        c[2] = nz / 2 + 1;
    }

    // The projection matrix M, element (i, j) at (i - 1) + 3 (j - 1).
    rot_matrix mt{};
    if (kernel == Kernel::oblique) {
        matrix2 hexsquare{}, squarehex{};
        optnarrow(euler[0], euler[1], euler[2], mt, hexsquare, squarehex);
    } else {
        rot_matrix r{};
        vec3 dir{};
        rotmatrix(euler[0], euler[1], euler[2], r, dir);
        inverserot_2(r, mt);
        if (print) {
            std::string line = " ";
            for (double a : euler) line += fmt_f(a, 10, 2);
            line += "     ";
            for (double d : dir) line += fmt_f(d, 10, 4);
            write_line(6, line);
        }
    }
    const double m11 = mat_at(mt, 1, 1), m12 = mat_at(mt, 1, 2), m13 = mat_at(mt, 1, 3);
    const double m21 = mat_at(mt, 2, 1), m22 = mat_at(mt, 2, 2), m23 = mat_at(mt, 2, 3);
    const double m31 = mat_at(mt, 3, 1), m32 = mat_at(mt, 3, 2), m33 = mat_at(mt, 3, 3);

    // Widening parameters.
    double wx = 1.0, wy = 1.0;
    // The widths come from the first two rows of M. After a turn of 45 degrees in the image plane
    // each row holds two entries of size 0.707, so the narrow widths are 0.707 and the wide ones
    // 1.414; unrotated, all are 1.
    if (kernel == Kernel::narrow) {
        wx = std::max({std::abs(m11), std::abs(m12), std::abs(m13)});
        wy = std::max({std::abs(m21), std::abs(m22), std::abs(m23)});
    } else if (kernel == Kernel::wide) {
        wx = std::abs(m11) + std::abs(m12) + std::abs(m13);
        wy = std::abs(m21) + std::abs(m22) + std::abs(m23);
    }
    // For that turn wx*wy is 0.5 (narrow) or 2 (wide), giving a weight of 4 or 0.25. Rows of a
    // rotation have unit length, so no width reaches 0.
    const double weight = 1.0 / ((wx * wy) * (wx * wy));

    const double nzd = static_cast<double>(nz);
    const double last = static_cast<double>(side);
    const double* v = volume.data();
    // The loops must follow the storage order, y fastest: v is stepped through the volume, not
    // computed from the indices. It moves in the inner loop header so that skipped voxels advance
    // it too.
    for (std::int64_t iz = 1; iz <= nz; ++iz) {
        const double dz = static_cast<double>(iz - c[2]);
        for (std::int64_t ix = 1; ix <= nx; ++ix) {
            const double dx = static_cast<double>(ix - c[0]);
            const double bx = pc + m11 * dx + m13 * dz;
            const double by = pc + m21 * dx + m23 * dz;
            const double bz = m31 * dx + m33 * dz;
            for (std::int64_t iy = 1; iy <= ny; ++iy, ++v) {
                const double value = *v;
                // The negated >= also skips NaN values. Zeros are skipped even when the threshold
                // is 0 or negative.
                if (value == 0.0 || !(value >= threshold)) continue;
                ++count;
                const double dy = static_cast<double>(iy - c[1]);
                const double x = bx + m12 * dy;
                const double y = by + m22 * dy;
                // A surface run holds Kernel::wide, which would spread voxel values here, so it is
                // sent to the none branch, where op tells it apart from "HE".
                switch (op == Operation::surface ? Kernel::none : kernel) {
                    case Kernel::bilinear: {
                        // Outside the projection the kernel would clear the nearest border pixel
                        // and lose what other voxels spread there.
                        const double tx = std::trunc(x), ty = std::trunc(y);
                        if (tx >= 1.0 && tx <= last && ty >= 1.0 && ty <= last)
                            inc2d_put_bilinear(value, x, y, image, side, side);
                        break;
                    }
                    case Kernel::nearest:
                    case Kernel::oblique: inc2d_put_nearest(value, x, y, image, side, side); break;
                    case Kernel::sinc: inc2d_put_sinc(value, x, y, image, side, side); break;
                    case Kernel::spline: inc2d_put_spline(value, x, y, image, side, side); break;
                    case Kernel::narrow:
                    case Kernel::wide: inc2d_put_widening(value, x, y, image, side, side, wx, wy, weight); break;
                    case Kernel::none:
                        if (op == Operation::surface) {
                            // With nz 40, M33 = 1 and the default centre 21, section 1 gives
                            // 20*(-20)/40 = -10 and section 40 gives 9.5, both above the starting
                            // floor.
                            const double depth = 20.0 * (bz + m32 * dy) / nzd;
                            inc2d_put_surface_widening(depth, x, y, depth, image, side, side, wx, wy, weight);
                        }
                        break;
                }
            }
        }
    }
    // Works on the finished sum, so a pixel whose contributions cancel exactly stays 0 and a
    // negative sum becomes 1.
    if (op == Operation::mask) {
        for (double& p : image)
            if (p != 0.0) p = 1.0;
    }
    ierr = 0;
}

}  // namespace kx
