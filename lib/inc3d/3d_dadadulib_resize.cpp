// Sub-volumes, centred padding and Fourier resizing of volumes.
#include "inc3d/3d_dadadulib_resize.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "fft/arraylib.h"
#include "imagefile/imagelib.h"
#include "inc2d/vectorlib.h"
#include "inc3d/inc3d_detail.h"
#include "inc3d/inc3d_fft_lib.h"

namespace kx {

namespace {

constexpr std::int64_t kOut = 6;
using Wide = __int128;

using inc3d_detail::say;

// Checked before a wide result is narrowed in inc3d_subfile, since a cast from an out-of-range
// value would silently give a different box.
bool fits_int64(Wide v) {
    return v >= std::numeric_limits<std::int64_t>::min() && v <= std::numeric_limits<std::int64_t>::max();
}

// nx*ny*nz elements of per_item doubles each as a double count; false when a size is below 1 or
// the count overflows.
bool element_count(std::int64_t nx, std::int64_t ny, std::int64_t nz, std::int64_t per_item, std::int64_t& n) {
    // Tested before multiplying, because two negative sizes would give a positive product and pass
    // as a valid count. After a false return n must not be used: it is either untouched or holds a
    // wrapped product.
    if (nx < 1 || ny < 1 || nz < 1) return false;
    std::int64_t a = 0, b = 0;
    return !__builtin_mul_overflow(nx, ny, &a) && !__builtin_mul_overflow(a, nz, &b) &&
           !__builtin_mul_overflow(b, per_item, &n);
}

// How the box on each axis is chosen: general and aperiodic use the caller's start and size,
// center uses only the size, pad and smallpad derive both from the input. none marks an unknown
// option.
enum class Box { general, aperiodic, center, pad, smallpad, none };

Box box_option(const std::string& option, std::string_view& word) {
    // The view points into option, so word is valid only as long as that string. The comparison is
    // case-sensitive.
    word = std::string_view(option.data(), static_cast<std::size_t>(len_ch(option)));
    if (word == "GENERAL") return Box::general;
    if (word == "APERIODIC") return Box::aperiodic;
    if (word == "CENTER") return Box::center;
    if (word == "PAD") return Box::pad;
    if (word == "SMALLPAD") return Box::smallpad;
    return Box::none;
}

// The box of one axis: output length and start, computed wide so that no value can wrap.
void axis_box(Box mode, std::int64_t n, std::int64_t s, std::int64_t no, Wide& length, Wide& start) {
    length = no;
    start = s;
    switch (mode) {
        // Here s names the input element that lands at output position no/2 + 1. With s = 10 and
        // no = 4 the box starts at 8 and covers 8 to 11, so element 10 is at position 3.
        case Box::aperiodic: start = Wide(s) - no / 2; break;
        // Input element n/2 + 1 lands at output position no/2 + 1, for odd and even sizes alike.
        // Cutting n = 8 to no = 4 starts at 3, so element 5 goes to position 3; growing n = 4 to
        // no = 8 starts at -1, and element 3 goes to position 5.
        case Box::center: start = Wide(n / 2) - no / 2 + 1; break;
        case Box::pad:
            // The same centring with twice the size: n = 5 gives length 10 and start -2, so
            // element 3 lands at position 6.
            length = Wide(2) * n;
            start = Wide(n / 2) - n + 1;
            break;
        case Box::smallpad:
            // One and a half times the size, halves rounded down: n = 5 gives length 7 and start
            // 0, so element 3 lands at position 4. The start depends on length, which must be set
            // first.
            length = Wide(n) + n / 2;
            start = Wide(n / 2) - length / 2 + 1;
            break;
        default: break;
    }
}

// Output positions lo ... hi (from 1, possibly empty) of an axis whose input index s + k - 1
// lies inside 1 ... n.
void inside_range(std::int64_t n, std::int64_t s, std::int64_t no, std::int64_t& lo, std::int64_t& hi) {
    // Solves 1 <= s + k - 1 <= n for k, then cuts to 1 ... no. With n = 4, s = -1 and no = 8 the
    // positions are 3 to 6.
    const Wide l = std::max<Wide>(1, Wide(2) - s), h = std::min<Wide>(no, Wide(n) - s + 1);
    // The clamps keep both ends within 64 bits and leave lo > hi when box and input do not meet: n
    // = 4, s = 9, no = 3 gives 1 and 0, while s = -10 gives 4 and 3.
    lo = static_cast<std::int64_t>(std::min<Wide>(l, Wide(no) + 1));
    hi = static_cast<std::int64_t>(std::max<Wide>(h, 0));
}

}  // namespace

void inc3d_subfile(const std::string& option, const bool& is_complex, std::span<const double> source,
                   std::span<double> destination, const std::int64_t& nx, const std::int64_t& ny,
                   const std::int64_t& nz, std::int64_t& x_start, std::int64_t& y_start, std::int64_t& z_start,
                   std::int64_t& nx_out, std::int64_t& ny_out, std::int64_t& nz_out, std::int64_t& ierr) {
    const char* routine = "INC3D_SUBFILE";
    // Set first so that every early return reports failure; only the end of the copy clears it.
    ierr = 1;
    std::string_view word;
    const Box mode = box_option(option, word);
    if (mode == Box::none) {
        say("**ERROR: No such option available: " + std::string(word) + " (" + routine + ")");
        return;
    }

    // Index 0, 1, 2 means x, y, z in all these arrays. y runs fastest in memory, so index 1 sets
    // the line length.
    const std::array<std::int64_t, 3> n = {nx, ny, nz}, s = {x_start, y_start, z_start},
                                      no = {nx_out, ny_out, nz_out};
    std::array<std::int64_t, 3> len{}, start{};
    bool sound = true;
    for (int a = 0; a < 3; ++a) {
        Wide l = 0, st = 0;
        axis_box(mode, n[a], s[a], no[a], l, st);
        // Once one axis fails, sound stays false and nothing more is narrowed. An output length
        // below 1 is refused here too.
        sound = sound && n[a] >= 1 && l >= 1 && fits_int64(l) && fits_int64(st);
        if (sound) {
            len[a] = static_cast<std::int64_t>(l);
            start[a] = static_cast<std::int64_t>(st);
        }
    }
    const std::int64_t per = is_complex ? 2 : 1;
    std::int64_t in_count = 0, out_count = 0;
    if (!sound || !element_count(nx, ny, nz, per, in_count) ||
        !element_count(len[0], len[1], len[2], per, out_count)) {
        say(std::string("**ERROR: Impossible box sizes or starts (") + routine + ")");
        return;
    }
    if (!vector_count_fits(in_count, 1, source.size(), "values", routine) ||
        !vector_count_fits(out_count, 1, destination.size(), "values", routine))
        return;

    // Written only after the last refusal, so a refused call leaves the caller's starts and sizes
    // as they were.
    if (mode != Box::general) {
        x_start = start[0];
        y_start = start[1];
        z_start = start[2];
    }
    if (mode == Box::pad || mode == Box::smallpad) {
        nx_out = len[0];
        ny_out = len[1];
        nz_out = len[2];
    }

    // A source that shares memory with the destination is read from a copy.
    std::vector<double> copy;
    // Addresses are compared as integers because ordering pointers into unrelated arrays is
    // unspecified. The ranges are half open, so buffers that merely touch do not count as shared.
    const auto a = reinterpret_cast<std::uintptr_t>(source.data());
    const auto b = reinterpret_cast<std::uintptr_t>(destination.data());
    if (a < b + static_cast<std::uintptr_t>(out_count) * sizeof(double) &&
        b < a + static_cast<std::uintptr_t>(in_count) * sizeof(double)) {
        ea_alloc(copy, in_count, "DENS_COPY", routine);
        std::copy_n(source.begin(), in_count, copy.begin());
        // The span now views copy, which is declared outside this block so that it lives through
        // the loop below.
        source = copy;
    }

    std::array<std::int64_t, 3> lo{}, hi{};
    for (int a = 0; a < 3; ++a) inside_range(n[a], start[a], len[a], lo[a], hi[a]);

    // One pass over the destination, a line (fixed z and x) at a time: zeros, then the input run.
    const std::size_t out_line = static_cast<std::size_t>(len[1] * per);
    const std::size_t in_line = static_cast<std::size_t>(ny * per);
    auto dst = destination.begin();
    for (std::int64_t kz = 1; kz <= len[2]; ++kz) {
        const bool z_in = kz >= lo[2] && kz <= hi[2];
        // The destination advances in the loop header, so the continue for an empty line also
        // moves on by one line.
        for (std::int64_t kx = 1; kx <= len[0]; ++kx, dst += static_cast<std::ptrdiff_t>(out_line)) {
            // The y test belongs here as well: with no overlap in y the first input index could
            // lie outside the line, and so could the offset computed from it.
            if (!z_in || kx < lo[0] || kx > hi[0] || lo[1] > hi[1]) {
                std::fill_n(dst, out_line, 0.0);
                continue;
            }
            const std::int64_t iz = start[2] + kz - 1, ix = start[0] + kx - 1, iy = start[1] + lo[1] - 1;
            const std::size_t before = static_cast<std::size_t>((lo[1] - 1) * per);
            const std::size_t run = static_cast<std::size_t>((hi[1] - lo[1] + 1) * per);
            // Offset in doubles of the first element copied. For real data with nx = ny = 4, iz =
            // 2, ix = 3 and iy = 1 it is (4 + 2)*4 = 24.
            const std::size_t from =
                static_cast<std::size_t>((iz - 1) * nx + (ix - 1)) * in_line + static_cast<std::size_t>((iy - 1) * per);
            // The three writes add up to out_line, so every destination value is set and the
            // buffer needs no clearing beforehand.
            std::fill_n(dst, before, 0.0);
            std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(from), run, dst + static_cast<std::ptrdiff_t>(before));
            std::fill_n(dst + static_cast<std::ptrdiff_t>(before + run), out_line - before - run, 0.0);
        }
    }
    ierr = 0;
}

void inc3d_subfile_real(const std::string& option, std::span<const double> source, std::span<double> destination,
                        const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                        std::int64_t& x_start, std::int64_t& y_start, std::int64_t& z_start,
                        std::int64_t& nx_out, std::int64_t& ny_out, std::int64_t& nz_out, std::int64_t& ierr) {
    inc3d_subfile(option, false, source, destination, nx, ny, nz, x_start, y_start, z_start, nx_out, ny_out,
                  nz_out, ierr);
    if (ierr != 0) {
        say("**ERROR: Cannot perform subfile operation (INC3D_SUBFILE_REAL)");
        ierr = 1;
        return;
    }
    ierr = 0;
}

// Crops as well as pads, axis by axis, because CENTER accepts output sizes smaller than the input.
void inc3d_pad_center(std::span<const double> source, std::span<double> destination, const std::int64_t& nx,
                      const std::int64_t& ny, const std::int64_t& nz, const std::int64_t& nx_out,
                      const std::int64_t& ny_out, const std::int64_t& nz_out, std::int64_t& ierr) {
    ierr = 1;
    if (nx_out < 1 || ny_out < 1 || nz_out < 1) {
        std::string sizes;
        for (const std::int64_t v : {nx_out, ny_out, nz_out}) {
            // Wide enough for any 64-bit integer, which takes at most 20 characters with its sign.
            std::string text(24, ' ');
            std::int64_t length = 0, e = 0;
            integer_to_text(v, text, length, e);
            if (!sizes.empty()) sizes += ",";
            sizes += text.substr(0, static_cast<std::size_t>(length));
        }
        say("**ERROR: Output volume less/equal zero (INC3D_PAD_CENTER)");
        write_free(kOut, "         X,Y,Z = " + sizes);
        return;
    }
    // The subfile routine takes starts and sizes by non-const reference, hence these local copies.
    // CENTER ignores the zero starts and overwrites them.
    std::int64_t xs = 0, ys = 0, zs = 0, mx = nx_out, my = ny_out, mz = nz_out, e = 0;
    inc3d_subfile_real("CENTER", source, destination, nx, ny, nz, xs, ys, zs, mx, my, mz, e);
    if (e != 0) {
        say("**ERROR: INC3D_SUBFILE_REAL did not terminate successfully (INC3D_PAD_CENTER)");
        return;
    }
    ierr = 0;
}

// Resamples by changing the number of frequencies: a smaller box drops the high ones, a larger one
// surrounds the transform with zeros. From 8 to 4 on an axis, elements 3 to 6 are kept, which are
// frequencies -2 to 1.
void inc3d_resize_in_fourier_space(std::span<const double> source, std::span<double> destination,
                                   const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                   const std::int64_t& nx_out, const std::int64_t& ny_out,
                                   const std::int64_t& nz_out, std::int64_t& ierr) {
    const std::string routine = "INC3D_RESIZE_IN_FOURIER_SPACE";
    ierr = 1;
    auto fail = [&](std::string_view what) {
        say(what);
        write_free(kOut, "         (" + routine + ")");
    };
    // Sizes and buffers are checked before anything is allocated, so that a wrong size is an
    // error message and never a huge allocation.
    std::int64_t n_in = 0, n_out = 0, pairs_in = 0, pairs_out = 0;
    // Counting two doubles per element also proves that the plain element counts fit, so the
    // halving below is exact.
    if (!element_count(nx, ny, nz, 2, pairs_in) || !element_count(nx_out, ny_out, nz_out, 2, pairs_out)) {
        say("**ERROR: Impossible box sizes or starts (INC3D_SUBFILE)");
        fail("**ERROR: Cannot subfile in Fourier space");
        return;
    }
    n_in = pairs_in / 2;
    n_out = pairs_out / 2;
    if (!vector_count_fits(n_in, 1, source.size(), "values", routine.c_str()) ||
        !vector_count_fits(n_out, 1, destination.size(), "values", routine.c_str()))
        return;

    std::vector<double> work_in, work_out;
    ea_alloc(work_in, pairs_in, "DENS_LOCAL_IN", routine);
    ea_alloc(work_out, pairs_out, "DENS_LOCAL_OUT", routine);

    real_to_complex(source, work_in, n_in);
    std::int64_t e = 0;
    inc3d_fft(work_in, nx, ny, nz, true, e);
    if (e != 0) {
        fail("**ERROR: Cannot create forward 3D FT");
        return;
    }
    std::int64_t xs = 0, ys = 0, zs = 0, mx = nx_out, my = ny_out, mz = nz_out;
    // CENTER fits the transform's layout: the zero frequency at n/2 + 1 moves to no/2 + 1, where
    // the reverse transform of the new size expects it.
    inc3d_subfile("CENTER", true, work_in, work_out, nx, ny, nz, xs, ys, zs, mx, my, mz, e);
    if (e != 0) {
        fail("**ERROR: Cannot subfile in Fourier space");
        return;
    }
    // The forward transform sums n_in values and the reverse one divides by n_out, so the
    // densities come back multiplied by n_in/n_out (as the image counterpart's, whose scaled
    // transforms give the square root of that factor); callers rely on that scale.
    inc3d_fft(work_out, nx_out, ny_out, nz_out, false, e);
    if (e != 0) {
        fail("**ERROR: Cannot create reverse 3D FT");
        return;
    }
    // The destination is first written here, so a failure in any earlier step leaves it unchanged.
    // Going from 8 to 4 on all axes, a constant density of 1 comes back as 512/64 = 8.
    complex_to_real(work_out, destination, n_out);
    ierr = 0;
}

}  // namespace kx
