// Exact rearrangements of 2D images held in memory.
#include "inc2d/dadadulib_rearrange.h"

#include <string>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "inc2d/vectorlib.h"

namespace kx {

void inc2d_pad(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
               const std::int64_t& ny, const std::int64_t& nx_out, const std::int64_t& ny_out,
               const bool& is_complex, std::int64_t& ierr) {
    constexpr const char* kRoutine = "INC2D_SHORT";
    ierr = 1;
    if (nx_out < nx || ny_out < ny) {
        write_empty(6);
        write_free(6, "**ERROR: Too small output image size (INC2D_SHORT)");
        write_line(6, ld_line("         Size of input image : ", nx, ny));
        write_line(6, ld_line("         Size of output image: ", nx_out, ny_out));
        return;
    }
    if (is_complex) {
        write_empty(6);
        write_free(6, "**ERROR: Complex images are not allowed (INC2D_SHORT)");
        return;
    }
    if (nx < 1 || ny < 1) {
        write_empty(6);
        write_free(6, "**ERROR: Image sizes " + std::to_string(nx) + " x " + std::to_string(ny) +
                          " must be at least 1 (INC2D_SHORT)");
        return;
    }
    std::int64_t n_in = 0, n_out = 0;
    if (__builtin_mul_overflow(nx, ny, &n_in)) n_in = INT64_MAX / 4;
    if (__builtin_mul_overflow(nx_out, ny_out, &n_out)) n_out = INT64_MAX / 4;
    if (!vector_count_fits(n_in, 1, source.size(), "values", kRoutine) ||
        !vector_count_fits(n_out, 1, destination.size(), "values", kRoutine))
        return;
    vr_set(destination, n_out, 0.0);
    const std::int64_t x0 = (nx_out - nx) / 2, y0 = (ny_out - ny) / 2;
    for (std::int64_t ix = 0; ix < nx; ++ix)
        vr_move(source.subspan(static_cast<std::size_t>(ix * ny), static_cast<std::size_t>(ny)),
                destination.subspan(static_cast<std::size_t>((ix + x0) * ny_out + y0), static_cast<std::size_t>(ny)),
                ny);
    ierr = 0;
}

}  // namespace kx
