// Exact rearrangements of 2D images held in memory, and simple distance measures between two.
//
// Image: nx lines of ny doubles, pixel (ix, iy) at element iy + ny*(ix - 1), counted from 1.
// Buffers belong to the caller. Failures are printed after an empty line and returned as ierr 1;
// nothing here ends the program.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// Places the real nx x ny source into an nx_out x ny_out destination of zeros, in lines
// (nx_out - nx)/2 + 1 ... and pixels (ny_out - ny)/2 + 1 ...; ierr 0. A smaller output size
// ("**ERROR: Too small output image size (INC2D_SHORT)" with both sizes) or complex data
// ("**ERROR: Complex images are not allowed (INC2D_SHORT)") give ierr 1, the destination
// untouched, as does a size whose data do not fit the spans (the count-guard message). The
// source and the destination must be different arrays.
void inc2d_pad(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
               const std::int64_t& ny, const std::int64_t& nx_out, const std::int64_t& ny_out,
               const bool& is_complex, std::int64_t& ierr);

// inc3d_subfile with one section on both sides (z start 1). "PAD" (length 2n, start n/2 - n + 1)
// and "SMALLPAD" (length n + n/2, start n/2 - (n + n/2)/2 + 1) enlarge the two image axes only;
// the starts and lengths are written back as the volume routine does. An error of the volume
// routine adds "**ERROR: Cannot perform subfile operation (INC2D_SUBFILE)" and returns its ierr.
void inc2d_subfile(const std::string& option, const bool& is_complex, std::span<const double> source,
                   std::span<double> destination, const std::int64_t& nx, const std::int64_t& ny,
                   std::int64_t& x_start, std::int64_t& y_start, std::int64_t& nx_out, std::int64_t& ny_out,
                   std::int64_t& ierr);
// The same on real data ("... (INC2D_SUBFILE_REAL)").
void inc2d_subfile_real(const std::string& option, std::span<const double> source, std::span<double> destination,
                        const std::int64_t& nx, const std::int64_t& ny, std::int64_t& x_start,
                        std::int64_t& y_start, std::int64_t& nx_out, std::int64_t& ny_out, std::int64_t& ierr);
// destination(ix, iy) = source(ix + x_start - 1, iy + y_start - 1) for the nx_out x ny_out
// destination pixels, 0 outside the source; pairs with is_complex set.
void inc2d_get_complex_subimage(const bool& is_complex, std::span<const double> source, const std::int64_t& nx,
                                const std::int64_t& ny, const std::int64_t& x_start, const std::int64_t& y_start,
                                std::span<double> destination, const std::int64_t& nx_out,
                                const std::int64_t& ny_out);
// destination(ix + x_start - 1, iy + y_start - 1) = source(ix, iy) for the nx x ny source pixels;
// pixels falling outside the nx_out x ny_out destination are dropped.
void inc2d_set_complex_subimage(const bool& is_complex, std::span<const double> source, const std::int64_t& nx,
                                const std::int64_t& ny, std::span<double> destination, const std::int64_t& nx_out,
                                const std::int64_t& ny_out, const std::int64_t& x_start,
                                const std::int64_t& y_start);

// inc3d_coarse and inc3d_replicate with one section. A factor <= 0 gives "**ERROR: Coarse
// parameter is less/equal zero (INC2D_COARSE)" (or "**ERROR: Replication parameter is less/equal
// zero (INC2D_REPLICATE)") and ierr 1; an error of the volume routine adds "**ERROR: INC3D_COARSE
// did not terminate successfully (INC2D_COARSE)" (or the INC3D_REPLICATE line) and returns it.
void inc2d_coarse(const std::int64_t& factor, std::span<const double> source, const std::int64_t& nx,
                  const std::int64_t& ny, std::span<double> destination, std::int64_t& nx_out, std::int64_t& ny_out,
                  std::int64_t& ierr);
void inc2d_replicate(const std::int64_t& factor, std::span<const double> source, const std::int64_t& nx,
                     const std::int64_t& ny, std::span<double> destination, std::int64_t& nx_out,
                     std::int64_t& ny_out, std::int64_t& ierr);

// Within every line pixel iy and pixel ny + 2 - iy are exchanged for iy = 2 ... ny/2 + 1, pixel 1
// staying: the mirror about pixel 1 taken cyclically (1 2 3 4 -> 1 4 3 2, 1 2 3 4 5 -> 1 5 4 3 2).
void mirrim(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny);
// The source copied into the destination, then mirrim.
void inc2d_mirror_horizontally(std::span<const double> source, std::span<double> destination,
                               const std::int64_t& nx, const std::int64_t& ny);
// destination line nx + 1 - i = source line i (pairs with is_complex set); nx_out = nx, ny_out = ny.
void inc2d_upside_down(std::span<const double> source, const std::int64_t& nx, const std::int64_t& ny,
                       std::span<double> destination, std::int64_t& nx_out, std::int64_t& ny_out,
                       const bool& is_complex);
// Rotational average about the centre (nx/2 + 1, ny/2 + 1): a radial profile of
// min(max(nx, ny)/2 + 1, 2049) bins (bin k radius k - 1) filled and read back with linear
// weights; pixels beyond the last bin take its value.
void inc2d_rotalize(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                    const std::int64_t& ny);
// The pixels within the radius (a copy converted by get1radius) of the centre compared: the
// correlation coefficient is returned in correlation; with report_unit >= 1 it and five distance
// measures are printed to that unit. A measure whose denominator is 0 (a constant image, no pixel
// in the disk) is given as 0.
void inc2d_picture_distance(std::span<const double> first, std::span<const double> second, const std::int64_t& nx,
                            const std::int64_t& ny, const double& radius, double& correlation,
                            const std::int64_t& report_unit);
// Moves the lines of the image up cyclically by one line per shift (line i + 1 to line i, line 1
// to the last line); pairs with is_complex set. ierr 0, or 1 after "**ERROR: Cannot allocate line
// array (INC2D_CYCLICAL_SHIFT_LINES_UP)" or when the image does not fit the span.
void inc2d_cyclical_shift_lines_up(std::span<double> image, const std::int64_t& lines, const std::int64_t& length,
                                   const std::int64_t& shifts, const bool& is_complex, std::int64_t& ierr);

}  // namespace kx
