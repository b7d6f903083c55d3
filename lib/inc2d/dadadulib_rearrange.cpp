// Exact rearrangements of 2D images held in memory.
#include "inc2d/dadadulib_rearrange.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "fft/velorin_lib.h"
#include "inc2d/vectorlib.h"
#include "inc3d/3d_dadadulib.h"
#include "inc3d/3d_dadadulib_resize.h"
#include "inc3d/3d_threedlib.h"

namespace kx {

// Copies a real image into the middle of a larger zeroed one. Each refusal returns before
// destination is written and leaves ierr at 1. The messages carry the name INC2D_SHORT. The two
// arrays must be separate, because destination is cleared before source is read.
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
    // A product that overflows is replaced by a quarter of the 64-bit range. That is more than a
    // span in memory can hold, so the count guard below refuses it like an ordinary size mismatch,
    // yet it can still be doubled without overflowing.
    if (__builtin_mul_overflow(nx, ny, &n_in)) n_in = INT64_MAX / 4;
    if (__builtin_mul_overflow(nx_out, ny_out, &n_out)) n_out = INT64_MAX / 4;
    if (!vector_count_fits(n_in, 1, source.size(), "values", kRoutine) ||
        !vector_count_fits(n_out, 1, destination.size(), "values", kRoutine))
        return;
    vr_set(destination, n_out, 0.0);
    // Integer division puts the odd spare line after the image: nx = 5 in nx_out = 8 gives x0 = 1,
    // one empty line before and two after. The offsets cannot be negative, since smaller output
    // sizes were refused above.
    const std::int64_t x0 = (nx_out - nx) / 2, y0 = (ny_out - ny) / 2;
    // Lines are copied one by one because they lie ny apart in source and ny_out apart in
    // destination. With ny_out = 8 and x0 = y0 = 2 the first line lands at 2 * 8 + 2 = 18.
    for (std::int64_t ix = 0; ix < nx; ++ix)
        vr_move(source.subspan(static_cast<std::size_t>(ix * ny), static_cast<std::size_t>(ny)),
                destination.subspan(static_cast<std::size_t>((ix + x0) * ny_out + y0), static_cast<std::size_t>(ny)),
                ny);
    ierr = 0;
}

namespace {

void say(const std::string& line) {
    write_empty(6);
    write_free(6, line);
}

// nx*ny (times per) when it is positive and fits the span; 0 after the count-guard message else.
std::int64_t image_count(std::int64_t nx, std::int64_t ny, std::int64_t per, std::size_t size, const char* routine) {
    std::int64_t n = 0;
    if (nx < 1 || ny < 1) return 0;
    // The result counts pixels, also when per is 2, and the callers here just test it against 0.
    // Sizes below 1 have already returned 0 without a message.
    if (__builtin_mul_overflow(nx, ny, &n)) n = INT64_MAX / 4;
    return vector_count_fits(n, per, size, "values", routine) ? n : 0;
}

// Lets an option word padded with blanks compare equal to the bare word. Leading blanks stay and
// make it a different word.
std::string trimmed(const std::string& s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// The 2D form of the sub-volume: one section in and out. The padding options enlarge x and y
// only, so they become a general box here.
void subfile_2d(const std::string& option, const bool& is_complex, std::span<const double> source,
                std::span<double> destination, std::int64_t nx, std::int64_t ny, std::int64_t& x_start,
                std::int64_t& y_start, std::int64_t& nx_out, std::int64_t& ny_out, std::int64_t& ierr, bool real_only,
                const char* message) {
    std::string word = trimmed(option);
    // The work is done on copies, which are handed back after the 3D call has succeeded. On
    // failure the caller's starts and sizes are therefore unchanged.
    std::int64_t xs = x_start, ys = y_start, mx = nx_out, my = ny_out;
    if (word == "PAD" || word == "SMALLPAD") {
        const bool pad = word == "PAD";
        // The start is chosen so that the output's pixel length/2 + 1 falls on the source's pixel
        // n/2 + 1. For n = 8, "PAD" gives length 16 from start -3, and output pixel 9 is source
        // pixel 5. "SMALLPAD" gives length 12 from start -1, and output pixel 7 is again source
        // pixel 5.
        auto box = [&](std::int64_t n, std::int64_t& start, std::int64_t& length) {
            length = pad ? 2 * n : n + n / 2;
            start = pad ? n / 2 - n + 1 : n / 2 - length / 2 + 1;
        };
        // Up to this limit 2 * n and n + n / 2 fit in 64 bits, so the test must come before box is
        // called.
        if (nx > INT64_MAX / 4 || ny > INT64_MAX / 4) {
            ierr = 1;
            say("**ERROR: Impossible box sizes or starts (INC3D_SUBFILE)");
            say(message);
            return;
        }
        box(nx, xs, mx);
        box(ny, ys, my);
        word = "GENERAL";
    }
    // The image is treated as a volume of one section. The third start and length are needed for
    // the call alone and are dropped afterwards.
    std::int64_t zs = 1, mz = 1;
    if (real_only)
        inc3d_subfile_real(word, source, destination, nx, ny, 1, xs, ys, zs, mx, my, mz, ierr);
    else
        inc3d_subfile(word, is_complex, source, destination, nx, ny, 1, xs, ys, zs, mx, my, mz, ierr);
    if (ierr != 0) return say(message);
    x_start = xs;
    y_start = ys;
    nx_out = mx;
    ny_out = my;
}

}  // namespace

void inc2d_subfile(const std::string& option, const bool& is_complex, std::span<const double> source,
                   std::span<double> destination, const std::int64_t& nx, const std::int64_t& ny,
                   std::int64_t& x_start, std::int64_t& y_start, std::int64_t& nx_out, std::int64_t& ny_out,
                   std::int64_t& ierr) {
    subfile_2d(option, is_complex, source, destination, nx, ny, x_start, y_start, nx_out, ny_out, ierr, false,
               "**ERROR: Cannot perform subfile operation (INC2D_SUBFILE)");
}

void inc2d_subfile_real(const std::string& option, std::span<const double> source, std::span<double> destination,
                        const std::int64_t& nx, const std::int64_t& ny, std::int64_t& x_start,
                        std::int64_t& y_start, std::int64_t& nx_out, std::int64_t& ny_out, std::int64_t& ierr) {
    subfile_2d(option, false, source, destination, nx, ny, x_start, y_start, nx_out, ny_out, ierr, true,
               "**ERROR: Cannot perform subfile operation (INC2D_SUBFILE_REAL)");
}

void inc2d_get_complex_subimage(const bool& is_complex, std::span<const double> source, const std::int64_t& nx,
                                const std::int64_t& ny, const std::int64_t& x_start, const std::int64_t& y_start,
                                std::span<double> destination, const std::int64_t& nx_out,
                                const std::int64_t& ny_out) {
    const std::int64_t per = is_complex ? 2 : 1;
    // The loops run over the output window, so it is destination whose size is checked here.
    // source goes to the pixel getters together with its own sizes.
    if (image_count(nx_out, ny_out, per, destination.size(), "INC2D_GET_COMPLEX_SUBIMAGE") == 0) return;
    for (std::int64_t ix = 1; ix <= nx_out; ++ix)
        for (std::int64_t iy = 1; iy <= ny_out; ++iy) {
            // Both are reset for each pixel, so a getter that leaves them alone yields 0 and not
            // the value of the pixel before.
            double re = 0.0, im = 0.0;
            if (is_complex) {
                inc2d_get_complex_pixel(source, nx, ny, ix + x_start - 1, iy + y_start - 1, re, im);
                inc2d_set_complex_pixel(destination, nx_out, ny_out, ix, iy, re, im);
            } else {
                inc2d_get_pixel(source, nx, ny, ix + x_start - 1, iy + y_start - 1, re);
                inc2d_set_pixel(destination, nx_out, ny_out, ix, iy, re);
            }
        }
}

void inc2d_set_complex_subimage(const bool& is_complex, std::span<const double> source, const std::int64_t& nx,
                                const std::int64_t& ny, std::span<double> destination, const std::int64_t& nx_out,
                                const std::int64_t& ny_out, const std::int64_t& x_start,
                                const std::int64_t& y_start) {
    const std::int64_t per = is_complex ? 2 : 1;
    // The reverse of inc2d_get_complex_subimage: the loops run over the whole of source, so its
    // size is checked here, and destination goes to the pixel setters with its own sizes.
    if (image_count(nx, ny, per, source.size(), "INC2D_SET_COMPLEX_SUBIMAGE") == 0) return;
    for (std::int64_t ix = 1; ix <= nx; ++ix)
        for (std::int64_t iy = 1; iy <= ny; ++iy) {
            double re = 0.0, im = 0.0;
            if (is_complex) {
                inc2d_get_complex_pixel(source, nx, ny, ix, iy, re, im);
                inc2d_set_complex_pixel(destination, nx_out, ny_out, ix + x_start - 1, iy + y_start - 1, re, im);
            } else {
                inc2d_get_pixel(source, nx, ny, ix, iy, re);
                inc2d_set_pixel(destination, nx_out, ny_out, ix + x_start - 1, iy + y_start - 1, re);
            }
        }
}

void inc2d_coarse(const std::int64_t& factor, std::span<const double> source, const std::int64_t& nx,
                  const std::int64_t& ny, std::span<double> destination, std::int64_t& nx_out, std::int64_t& ny_out,
                  std::int64_t& ierr) {
    // Refused before the 3D call, so destination and the output sizes keep what they held.
    if (factor <= 0) {
        ierr = 1;
        return say("**ERROR: Coarse parameter is less/equal zero (INC2D_COARSE)");
    }
    std::int64_t nz_out = 1;
    // nx_out and ny_out are passed straight through, unlike in subfile_2d, so whatever the 3D
    // routine leaves in them reaches the caller even when ierr is set.
    inc3d_coarse(factor, source, nx, ny, 1, destination, nx_out, ny_out, nz_out, ierr);
    if (ierr != 0) say("**ERROR: INC3D_COARSE did not terminate successfully (INC2D_COARSE)");
}

void inc2d_replicate(const std::int64_t& factor, std::span<const double> source, const std::int64_t& nx,
                     const std::int64_t& ny, std::span<double> destination, std::int64_t& nx_out,
                     std::int64_t& ny_out, std::int64_t& ierr) {
    if (factor <= 0) {
        ierr = 1;
        return say("**ERROR: Replication parameter is less/equal zero (INC2D_REPLICATE)");
    }
    // The third size serves the call for a single section and is dropped, as in inc2d_coarse.
    std::int64_t nz_out = 1;
    inc3d_replicate(factor, source, nx, ny, 1, destination, nx_out, ny_out, nz_out, ierr);
    if (ierr != 0) say("**ERROR: INC3D_REPLICATE did not terminate successfully (INC2D_REPLICATE)");
}

void mirrim(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny) {
    if (image_count(nx, ny, 1, image.size(), "MIRRIM") == 0) return;
    for (std::int64_t ix = 0; ix < nx; ++ix) {
        double* line = image.data() + ix * ny;
        // Pixel iy (from 1) pairs with ny + 2 - iy; the pair is exchanged once.
        for (std::int64_t iy = 2; iy <= ny / 2 + 1; ++iy) {
            // Pixel 1 has no partner and stays. With ny = 8 the pairs are 2-8, 3-7 and 4-6, while
            // 5 meets itself and is skipped by the test below. With ny = 5 they are 2-5 and 3-4.
            const std::int64_t partner = ny + 2 - iy;
            if (partner > iy) std::swap(line[iy - 1], line[partner - 1]);
        }
    }
}

void inc2d_mirror_horizontally(std::span<const double> source, std::span<double> destination,
                               const std::int64_t& nx, const std::int64_t& ny) {
    if (image_count(nx, ny, 1, source.size(), "INC2D_MIRROR_HORIZONTALLY") == 0 ||
        image_count(nx, ny, 1, destination.size(), "INC2D_MIRROR_HORIZONTALLY") == 0)
        return;
    // mirrim works in place, so the image is copied first and the mirroring is done in
    // destination.
    std::copy_n(source.begin(), nx * ny, destination.begin());
    mirrim(destination, nx, ny);
}

void inc2d_upside_down(std::span<const double> source, const std::int64_t& nx, const std::int64_t& ny,
                       std::span<double> destination, std::int64_t& nx_out, std::int64_t& ny_out,
                       const bool& is_complex) {
    const std::int64_t per = is_complex ? 2 : 1;
    if (image_count(nx, ny, per, source.size(), "INC2D_UPSIDE_DOWN") == 0 ||
        image_count(nx, ny, per, destination.size(), "INC2D_UPSIDE_DOWN") == 0)
        return;
    // Counted in doubles, so the two parts of a complex pixel move together and their order within
    // a line is kept.
    const std::int64_t line = ny * per;
    // Read through a copy when both are one array.
    std::vector<double> copy;
    std::span<const double> in = source;
    // In a shared array the first line written would overwrite the last one before it is read. The
    // start addresses decide, so source and destination must be either the same array or fully
    // separate.
    if (source.data() == destination.data()) {
        copy.assign(source.begin(), source.begin() + nx * line);
        in = copy;
    }
    for (std::int64_t i = 0; i < nx; ++i)
        std::copy_n(in.begin() + i * line, line, destination.begin() + (nx - 1 - i) * line);
    // Set after the copy; a refused call leaves both sizes as they were.
    nx_out = nx;
    ny_out = ny;
}

void inc2d_rotalize(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                    const std::int64_t& ny) {
    if (image_count(nx, ny, 1, source.size(), "INC2D_ROTALIZE") == 0 ||
        image_count(nx, ny, 1, destination.size(), "INC2D_ROTALIZE") == 0)
        return;
    // Bin k stands for radius k - 1, up to half the larger side and at most 2049 bins. Slot 0 is
    // unused, which keeps the numbering from 1.
    const std::int64_t nr = std::min<std::int64_t>(std::max(nx, ny) / 2 + 1, 2049);
    std::vector<double> bin(static_cast<std::size_t>(nr) + 2, 0.0), weight(bin.size(), 0.0);
    const double cx = static_cast<double>(nx / 2 + 1), cy = static_cast<double>(ny / 2 + 1);
    auto radius = [&](std::int64_t ix, std::int64_t iy) {
        const double dx = static_cast<double>(ix) - cx, dy = static_cast<double>(iy) - cy;
        return std::sqrt(dx * dx + dy * dy);
    };
    for (std::int64_t ix = 1; ix <= nx; ++ix)
        for (std::int64_t iy = 1; iy <= ny; ++iy) {
            const double r = radius(ix, iy);
            const double ir = std::trunc(r);
            // Both neighbouring bins must exist, so pixels further out add nothing to the
            // averages. The comparison is made in doubles, before the radius is converted to an
            // index.
            if (ir + 2 > static_cast<double>(nr)) continue;
            const auto i = static_cast<std::size_t>(ir);
            const double f = r - ir, v = source[static_cast<std::size_t>(iy - 1 + ny * (ix - 1))];
            // A pixel is shared between the two bins around its radius: r = 2.25 gives 0.75 of its
            // value to bin 3 and 0.25 to bin 4, and the weights record the same shares.
            bin[i + 1] += v * (1 - f);
            weight[i + 1] += 1 - f;
            bin[i + 2] += v * f;
            weight[i + 2] += f;
        }
    // A bin that received no weight keeps its 0 and is not divided.
    for (std::size_t k = 1; k <= static_cast<std::size_t>(nr); ++k)
        if (weight[k] > 0) bin[k] /= weight[k];
    for (std::int64_t ix = 1; ix <= nx; ++ix)
        for (std::int64_t iy = 1; iy <= ny; ++iy) {
            const double r = radius(ix, iy);
            const double ir = std::trunc(r);
            // Pixels beyond the last pair of bins take the value of the outermost one, so the
            // corners are filled evenly. The others are interpolated with the shares used when
            // summing. source has been read completely by now, so destination may be the same
            // array.
            double v = bin[static_cast<std::size_t>(nr)];
            if (ir + 2 <= static_cast<double>(nr)) {
                const auto i = static_cast<std::size_t>(ir);
                const double f = r - ir;
                v = (1 - f) * bin[i + 1] + f * bin[i + 2];
            }
            destination[static_cast<std::size_t>(iy - 1 + ny * (ix - 1))] = v;
        }
}

void inc2d_picture_distance(std::span<const double> first, std::span<const double> second, const std::int64_t& nx,
                            const std::int64_t& ny, const double& radius, double& correlation,
                            const std::int64_t& report_unit) {
    correlation = 0.0;
    if (image_count(nx, ny, 1, first.size(), "INC2D_PICTURE_DISTANCE") == 0 ||
        image_count(nx, ny, 1, second.size(), "INC2D_PICTURE_DISTANCE") == 0)
        return;
    // get1radius changes its argument, so the caller's radius is copied first.
    double r = radius;
    get1radius(r, nx, ny);
    const double cx = static_cast<double>(nx / 2 + 1), cy = static_cast<double>(ny / 2 + 1);
    double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, sdd = 0, sad = 0, sabs = 0;
    for (std::int64_t ix = 1; ix <= nx; ++ix)
        for (std::int64_t iy = 1; iy <= ny; ++iy) {
            const double dx = static_cast<double>(ix) - cx, dy = static_cast<double>(iy) - cy;
            if (dx * dx + dy * dy > r * r) continue;
            const auto k = static_cast<std::size_t>((ix - 1) * ny + iy - 1);
            const double a = first[k], b = second[k];
            n += 1;
            sa += a;
            sb += b;
            saa += a * a;
            sbb += b * b;
            sab += a * b;
            sdd += (a - b) * (a - b);
            sad += std::abs(a - b);
            sabs += std::abs(a);
        }
    // Returns 0 for a zero or infinite denominator, which keeps NaN from an empty or all-zero
    // image out of the report.
    auto ratio = [](double num, double den) { return den != 0.0 && std::isfinite(den) ? num / den : 0.0; };
    const double ma = n > 0 ? sa / n : 0.0, mb = n > 0 ? sb / n : 0.0;
    // Sums of squares about the mean, not divided by n; the factor cancels in the ratios below.
    // Rounding can push them slightly below 0 for a constant image, so the signs are tested before
    // the square roots.
    const double va = saa - n * ma * ma, vb = sbb - n * mb * mb;
    correlation = va * vb > 0 ? (sab - n * ma * mb) / std::sqrt(vb * va) : 0.0;
    // For a = 1, 3 and b = 2, 4 the sums give a correlation of 1, since a constant offset does not
    // count there. The mean squared distance is 1, nrmsd is sqrt(2 / 2) = 1, nmad is 2 / 4 = 0.5
    // and the similarity is 14 / (10 - 14 + 20) = 0.875. nrmsd and nmad are scaled by the first
    // image, so swapping the images can change them.
    const double msd = ratio(sdd, n);
    const double nrmsd = va > 0 ? std::sqrt(sdd / va) : 0.0;
    const double nmad = ratio(sad, sabs);
    const double similarity = ratio(sab, saa - sab + sbb);
    // A unit below 1 suppresses the report; the correlation has been set by then.
    if (report_unit < 1) return;
    write_empty(report_unit);
    write_line(report_unit, " Simple picture distance measures ");
    write_empty(report_unit);
    write_line(report_unit, " Cross-correlation coefficient ........... " + fmt_f(correlation, 6, 3));
    write_line(report_unit, " Mean squared distance per pixel ......... " + fmt_f(msd, 6, 3));
    write_line(report_unit, " Root mean squared distance per pixel .... " + fmt_f(std::sqrt(msd), 6, 3));
    write_line(report_unit, " Normalised root mean squared distance ... " + fmt_f(nrmsd, 6, 3));
    write_line(report_unit, " Normalised mean absolute distance ....... " + fmt_f(nmad, 6, 3));
    write_line(report_unit, " Similarity ratio ........................ " + fmt_f(similarity, 6, 3));
}

void inc2d_cyclical_shift_lines_up(std::span<double> image, const std::int64_t& lines, const std::int64_t& length,
                                   const std::int64_t& shifts, const bool& is_complex, std::int64_t& ierr) {
    // Stays 1 when the sizes are refused or the line buffer cannot be allocated, and in both cases
    // the image is untouched.
    ierr = 1;
    const std::int64_t per = is_complex ? 2 : 1;
    if (image_count(lines, length, per, image.size(), "INC2D_CYCLICAL_SHIFT_LINES_UP") == 0) return;
    const std::int64_t line = length * per;
    std::vector<double> first;
    try {
        first.assign(static_cast<std::size_t>(line), 0.0);
    } catch (const std::bad_alloc&) {
        return say("**ERROR: Cannot allocate line array (INC2D_CYCLICAL_SHIFT_LINES_UP)");
    }
    // A full turn changes nothing: only the remainder is done.
    const std::int64_t turns = shifts > 0 ? shifts % lines : 0;
    // Each turn moves the first line to the end: A B C D becomes B C D A. Ten shifts of 4 lines
    // leave 10 % 4 = 2 turns and give C D A B. Zero or negative shifts do no turn and still end
    // with ierr 0.
    for (std::int64_t s = 0; s < turns; ++s) {
        std::copy_n(image.begin(), line, first.begin());
        for (std::int64_t i = 2; i <= lines; ++i)
            std::copy_n(image.begin() + (i - 1) * line, line, image.begin() + (i - 2) * line);
        std::copy_n(first.begin(), line, image.begin() + (lines - 1) * line);
    }
    ierr = 0;
}

}  // namespace kx
