// Centred in-core transforms and their centring rotations.
#include "fft/incfftlib.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "imagefile/imagelib.h"
#include "inc2d/vectorlib.h"

namespace kx {

namespace {

// True when nlines lines of n items of `per_item` doubles fit the span; the product is formed
// only after it is known not to overflow.
bool lines_fit(std::int64_t nlines, std::int64_t n, std::int64_t per_item, std::size_t size,
               const char* routine) {
    // The test runs in two steps, first one line and then the number of lines. With n = 4,
    // per_item = 2 and a span of 24 doubles, a line takes 8 doubles and up to 3 lines fit. Callers
    // form products such as nx * ny * per only after this has returned true, so they need no
    // overflow test of their own.
    if (!vector_count_fits(n, per_item, size, per_item == 1 ? "elements a line" : "complex elements a line",
                           routine))
        return false;
    const std::int64_t per_line = n * per_item;  // cannot overflow: it fits the span
    return vector_count_fits(nlines, per_line, size, "lines", routine);
}

// The shift s (0 <= s < n) of the centring rotation of n elements: new(k) = old((k + s) mod n),
// counted from 0.
std::int64_t rotation_shift(std::int64_t n, bool forward) {
    const std::int64_t h = n / 2;
    // For even n both directions give n/2. For n = 5 forward gives 2 and backward 3, which add up
    // to a full turn, so one undoes the other. The remainder matters for n = 1, where n - h would
    // be 1 and break the rule s < n.
    return forward ? h : (n - h) % n;
}

// dst(k) = src((k + s) mod n) for n items of `per` doubles (dst and src do not overlap).
void rotate_copy(const double* src, double* dst, std::int64_t n, std::int64_t s, std::int64_t per) {
    // Needs 0 <= s < n, since a negative count would turn into a huge size_t. With n = 5 and s =
    // 2, head covers items 2, 3, 4, which go first, and tail covers items 0, 1, which follow them.
    const std::size_t head = static_cast<std::size_t>((n - s) * per);
    const std::size_t tail = static_cast<std::size_t>(s * per);
    std::memcpy(dst, src + tail, head * sizeof(double));
    std::memcpy(dst + head, src, tail * sizeof(double));
}

// The 2D centring rotation of an image of nx lines of ny items of `per` doubles.
void sectorize_2d(std::span<double> data, std::int64_t nx, std::int64_t ny, bool forward, std::int64_t per,
                  const char* routine) {
    // Sizes of zero or less count as an empty image and return quietly, before the size check and
    // before the remainders by nx further down.
    if (nx <= 0 || ny <= 0) return;
    if (!lines_fit(nx, ny, per, data.size(), routine)) return;
    if (nx == 1 && ny == 1) return;
    const std::int64_t line = ny * per;
    // Both sizes must be even for this branch: only then is a shift by half the size the same in
    // both directions, which is why forward plays no part here. One odd size sends the whole image
    // through the scratch copy.
    if (nx % 2 == 0 && ny % 2 == 0) {
        // Quadrant exchange in place: (ix, iy) <-> (ix + nx/2, iy + ny/2); its own inverse.
        const std::int64_t hx = nx / 2;
        // Only the first half of the lines is visited, as each step handles line ix together with
        // line ix + hx. Running on to nx would exchange every pair a second time and undo the
        // work.
        for (std::int64_t ix = 0; ix < hx; ++ix) {
            std::span<double> a = data.subspan(static_cast<std::size_t>(ix * line), static_cast<std::size_t>(line));
            std::span<double> b =
                data.subspan(static_cast<std::size_t>((ix + hx) * line), static_cast<std::size_t>(line));
            if (per == 2)
                vc_bi_exchange(a, b, ny);
            else
                vr_bi_exchange(a, b, ny);
        }
        return;
    }
    std::vector<double> scratch;
    ea_alloc(scratch, nx * line, "DENS_SCR1", routine);
    // Each axis gets its own shift. A 5 by 4 image uses sx = 2, sy = 2 forward and sx = 3, sy = 2
    // backward.
    const std::int64_t sx = rotation_shift(nx, forward);
    const std::int64_t sy = rotation_shift(ny, forward);
    for (std::int64_t kx = 0; kx < nx; ++kx) {
        // Line kx of the result comes from line (kx + sx) mod nx, and rotate_copy turns it along y
        // during the same copy, so both axes are done in one pass.
        const std::int64_t from = (kx + sx) % nx;
        rotate_copy(data.data() + from * line, scratch.data() + kx * line, ny, sy, per);
    }
    // The result is built in scratch and copied back whole because rotate_copy cannot work on
    // overlapping memory, and a line overwritten early would still be needed as a source later.
    std::memcpy(data.data(), scratch.data(), static_cast<std::size_t>(nx * line) * sizeof(double));
}

// True when the two spans share memory.
bool overlap(std::span<const double> a, std::span<const double> b) {
    if (a.empty() || b.empty()) return false;
    const double* a0 = a.data();
    const double* b0 = b.data();
    // The ranges are half open, so two spans that merely touch, one ending where the other begins,
    // do not count as sharing memory.
    return a0 < b0 + b.size() && b0 < a0 + a.size();
}

// Item (ix, iy) moves from position ix * ny + iy to iy * nx + ix; in a 2 by 3 image, item (0, 1)
// goes from position 1 to position 2. The arrays must not overlap, because items are written
// before others have been read. The per doubles of an item stay in order, so a complex value keeps
// its real part first.
void transpose_items(const double* in, double* out, std::int64_t nx, std::int64_t ny, std::int64_t per) {
    // Blocked, so that both arrays are walked in short runs.
    constexpr std::int64_t kBlock = 32;
    for (std::int64_t x0 = 0; x0 < nx; x0 += kBlock)
        for (std::int64_t y0 = 0; y0 < ny; y0 += kBlock) {
            const std::int64_t x1 = std::min(nx, x0 + kBlock);
            const std::int64_t y1 = std::min(ny, y0 + kBlock);
            for (std::int64_t ix = x0; ix < x1; ++ix)
                for (std::int64_t iy = y0; iy < y1; ++iy)
                    for (std::int64_t p = 0; p < per; ++p) out[(iy * nx + ix) * per + p] = in[(ix * ny + iy) * per + p];
        }
}

// Exchange of the halves of every line of nx lines of ny items of `per` doubles.
void exchange_halves(std::span<double> data, std::int64_t nx, std::int64_t ny, std::int64_t per) {
    // For odd ny the last item stays where it is: 0 1 2 3 4 becomes 2 3 0 1 4, which is not the
    // rotation that rotate_copy makes. Running the exchange twice restores the line for even and
    // odd ny alike.
    const std::int64_t h = ny / 2;
    if (h == 0) return;
    const std::int64_t line = ny * per;
    for (std::int64_t ix = 0; ix < nx; ++ix) {
        double* p = data.data() + ix * line;
        std::swap_ranges(p, p + h * per, p + h * per);
    }
}

}  // namespace

void inc2d_sectorize_1d_real(std::span<double> data, const std::int64_t& nlines,
                             const std::int64_t& n, const bool& forward) {
    // A line of one element has nothing to rotate, so n = 1 returns here together with the empty
    // cases.
    if (nlines <= 0 || n <= 1) return;
    if (!lines_fit(nlines, n, 1, data.size(), "INC2D_SECTORIZE_1D_REAL")) return;
    const std::int64_t h = n / 2;
    const std::size_t len = static_cast<std::size_t>(n);
    for (std::int64_t l = 0; l < nlines; ++l) {
        std::span<double> line = data.subspan(static_cast<std::size_t>(l) * len, len);
        if (n % 2 == 0) {
            // The two halves change places; forward and backward are the same exchange.
            vr_exchange(line.first(static_cast<std::size_t>(h)), line.subspan(static_cast<std::size_t>(h)), h);
        } else {
            // forward: new(i) = old(i + n/2), backward: new(i) = old(i - n/2), cyclically.
            vr_cyclical_shift(line, n, forward ? h : -h);
        }
    }
}

void inc2d_sectorize_1d_comp(std::span<double> data, const std::int64_t& nlines,
                             const std::int64_t& n, const bool& forward) {
    if (nlines <= 0 || n <= 1) return;
    if (!lines_fit(nlines, n, 2, data.size(), "INC2D_SECTORIZE_1D_COMP")) return;
    const std::int64_t h = n / 2;
    // The spans are measured in doubles, hence the factor 2, while n and h passed to the vc_
    // routines count complex elements.
    const std::size_t len = 2 * static_cast<std::size_t>(n);
    for (std::int64_t l = 0; l < nlines; ++l) {
        std::span<double> line = data.subspan(static_cast<std::size_t>(l) * len, len);
        if (n % 2 == 0) {
            vc_exchange(line.first(2 * static_cast<std::size_t>(h)),
                        line.subspan(2 * static_cast<std::size_t>(h)), h);
        } else {
            // For n = 5 the forward shift of 2 turns 0 1 2 3 4 into 2 3 4 0 1, and the backward
            // shift of -2 brings that back.
            vc_cyclical_shift(line, n, forward ? h : -h);
        }
    }
}

// ---- 2D centring rotations ------------------------------------------------------------------

void inc2d_sectorize_2d_comp(std::span<double> data, const std::int64_t& nx, const std::int64_t& ny,
                             const bool& forward) {
    sectorize_2d(data, nx, ny, forward, 2, "INC2D_SECTORIZE_2D_COMP");
}

void inc2d_sectorize_2d_real(std::span<double> data, const std::int64_t& nx, const std::int64_t& ny,
                             const bool& forward) {
    sectorize_2d(data, nx, ny, forward, 1, "INC2D_SECTORIZE_2D_REAL");
}

void inc2d_sectorize_2d(std::span<double> data, const std::int64_t& nx, const std::int64_t& ny,
                        const bool& is_complex, const bool& forward) {
    if (is_complex)
        inc2d_sectorize_2d_comp(data, nx, ny, forward);
    else
        inc2d_sectorize_2d_real(data, nx, ny, forward);
}

void inc2d_sectorize_1d(std::span<double> data, const std::int64_t& nlines, const std::int64_t& n,
                        const bool& is_complex, const bool& forward) {
    if (is_complex)
        inc2d_sectorize_1d_comp(data, nlines, n, forward);
    else
        inc2d_sectorize_1d_real(data, nlines, n, forward);
}

void inc2d_sector_comp(std::span<double> re, std::span<double> im, const std::int64_t& nx,
                       const std::int64_t& ny, const bool& forward) {
    // The real and imaginary parts lie in separate arrays, so each is rotated as a real image with
    // the same sizes and direction, and each is checked against its own length.
    inc2d_sectorize_2d_real(re, nx, ny, forward);
    inc2d_sectorize_2d_real(im, nx, ny, forward);
}

// ---- Array layouts --------------------------------------------------------------------------

void inc2d_transpose(std::span<const double> in, const std::int64_t& nx, const std::int64_t& ny,
                     std::span<double> out, std::int64_t& nx_out, std::int64_t& ny_out,
                     const bool& is_complex) {
    // The sizes are copied first because they arrive by reference and the caller may pass the same
    // variables for nx_out and ny_out. With nx = 3 and ny = 5, assigning nx_out = ny and then
    // ny_out = nx would otherwise leave 5 in both.
    const std::int64_t mx = nx;
    const std::int64_t my = ny;
    const std::int64_t per = is_complex ? 2 : 1;
    if (mx > 0 && my > 0) {
        // Both lengths are checked before out.first below, which requires that out hold at least
        // that many doubles.
        if (!lines_fit(mx, my, per, in.size(), "INC2D_TRANSPOSE") ||
            !lines_fit(my, mx, per, out.size(), "INC2D_TRANSPOSE"))
            return;
        if (overlap(in, out.first(static_cast<std::size_t>(mx * my * per)))) {
            write_empty(6);
            write_free(6, "**ERROR: Input and output of a transpose must be different arrays (INC2D_TRANSPOSE)");
            return;
        }
        transpose_items(in.data(), out.data(), mx, my, per);
    }
    // An empty image also gets here and has its sizes exchanged although no data move. After a
    // failed check the function has already returned, and the output sizes keep their old values.
    nx_out = my;
    ny_out = mx;
}

void inc2d_transpose_real(std::span<const double> in, const std::int64_t& nx, const std::int64_t& ny,
                          std::span<double> out, std::int64_t& nx_out, std::int64_t& ny_out) {
    inc2d_transpose(in, nx, ny, out, nx_out, ny_out, false);
}

void inc2d_transpose_comp(std::span<const double> in, const std::int64_t& nx, const std::int64_t& ny,
                          std::span<double> out, std::int64_t& nx_out, std::int64_t& ny_out) {
    inc2d_transpose(in, nx, ny, out, nx_out, ny_out, true);
}

void inc2d_exchange_line_row(std::span<double> data, std::span<double> scratch, const std::int64_t& nx,
                             const std::int64_t& ny, const bool& is_complex, const std::int64_t& mode) {
    const std::int64_t per = is_complex ? 2 : 1;
    if (nx <= 0 || ny <= 0) return;
    if (!lines_fit(nx, ny, per, data.size(), "INC2D_EXCHANGE_LINE_ROW")) return;
    // The scratch image is needed only in mode 2; in other modes its length is not looked at, and
    // only the halves of the lines are exchanged.
    if (mode == 2 && !lines_fit(ny, nx, per, scratch.size(), "INC2D_EXCHANGE_LINE_ROW")) return;
    exchange_halves(data, nx, ny, per);
    if (mode != 2) return;
    if (overlap(data, scratch.first(static_cast<std::size_t>(nx * ny * per)))) {
        write_empty(6);
        write_free(6, "**ERROR: Image and scratch image must be different arrays (INC2D_EXCHANGE_LINE_ROW)");
        return;
    }
    // The columns are exchanged by turning them into lines: transpose, exchange halves, transpose
    // back with the sizes reversed. In a 4 by 4 image, item (0, 1) first moves to (0, 3) and ends
    // at (2, 3). The scratch image is left holding the transposed result.
    transpose_items(data.data(), scratch.data(), nx, ny, per);
    exchange_halves(scratch, ny, nx, per);
    transpose_items(scratch.data(), data.data(), ny, nx, per);
}

void inc2d_mingle(std::span<const double> re, std::span<const double> im, std::span<double> out,
                  const std::int64_t& nx, const std::int64_t& ny) {
    if (nx <= 0 || ny <= 0) return;
    // The shorter of re and im decides whether the image fits, since both are read to the same
    // index.
    if (!lines_fit(nx, ny, 1, std::min(re.size(), im.size()), "INC2D_MINGLE") ||
        !lines_fit(nx, ny, 2, out.size(), "INC2D_MINGLE"))
        return;
    const std::int64_t n = nx * ny;
    // Backwards from the end, so that out may start where re does.
    for (std::int64_t i = n - 1; i >= 0; --i) {
        // Both parts are read before either is written. When out starts at re, step i = 3 writes
        // positions 6 and 7 while the later steps read only re[0] to re[2]. This does not cover
        // im: if it directly followed re in that memory with n = 3, step i = 2 would overwrite
        // im[1] before it was read.
        const double r = re[static_cast<std::size_t>(i)];
        const double m = im[static_cast<std::size_t>(i)];
        out[static_cast<std::size_t>(2 * i)] = r;
        out[static_cast<std::size_t>(2 * i + 1)] = m;
    }
}

void inc2d_demingle(std::span<double> re, std::span<double> im, std::span<const double> in,
                    const std::int64_t& nx, const std::int64_t& ny) {
    if (nx <= 0 || ny <= 0) return;
    if (!lines_fit(nx, ny, 1, std::min(re.size(), im.size()), "INC2D_DEMINGLE") ||
        !lines_fit(nx, ny, 2, in.size(), "INC2D_DEMINGLE"))
        return;
    const std::int64_t n = nx * ny;
    // Going forwards lets re start where in does: step i writes position i, and the later steps
    // read from 2 * i + 2 upwards.
    for (std::int64_t i = 0; i < n; ++i) {
        const double r = in[static_cast<std::size_t>(2 * i)];
        const double m = in[static_cast<std::size_t>(2 * i + 1)];
        re[static_cast<std::size_t>(i)] = r;
        im[static_cast<std::size_t>(i)] = m;
    }
}

void inc2d_exchange(std::span<double> a, std::span<double> b, const std::int64_t& nx, const std::int64_t& ny,
                    const bool& is_complex) {
    if (is_complex)
        inc2d_exchange_comp(a, b, nx, ny);
    else
        inc2d_exchange_real(a, b, nx, ny);
}

void inc2d_exchange_comp(std::span<double> a, std::span<double> b, const std::int64_t& nx,
                         const std::int64_t& ny) {
    if (nx <= 0 || ny <= 0) return;
    if (!lines_fit(nx, ny, 2, std::min(a.size(), b.size()), "INC2D_EXCHANGE_COMP")) return;
    // Swapping complex elements is the same as swapping twice as many doubles, so the real routine
    // serves here too.
    vr_exchange(a, b, 2 * nx * ny);
}

void inc2d_exchange_real(std::span<double> a, std::span<double> b, const std::int64_t& nx,
                         const std::int64_t& ny) {
    if (nx <= 0 || ny <= 0) return;
    if (!lines_fit(nx, ny, 1, std::min(a.size(), b.size()), "INC2D_EXCHANGE_REAL")) return;
    vr_exchange(a, b, nx * ny);
}

void inc2d_x_y_cyclical_shift(std::span<double> data, const std::int64_t& nx, const std::int64_t& ny,
                              const std::int64_t& shift_x, const std::int64_t& shift_y) {
    if (shift_x == 0 && shift_y == 0) return;
    if (nx <= 0 || ny <= 0) return;
    if (!lines_fit(nx, ny, 2, data.size(), "INC2D_X_Y_CYCLICAL_SHIFT")) return;
    // A shift by whole lengths of a line changes nothing, so with ny = 8 a shift_y of 16 or -8
    // skips the loop over the lines.
    if (shift_y % ny != 0) {
        const std::size_t line = 2 * static_cast<std::size_t>(ny);
        for (std::int64_t ix = 0; ix < nx; ++ix)
            vc_cyclical_shift(data.subspan(static_cast<std::size_t>(ix) * line, line), ny, shift_y);
    }
    inc2d_x_cyclical_shift(data, nx, ny, shift_x);
}

void inc2d_x_cyclical_shift(std::span<double> data, const std::int64_t& nx, const std::int64_t& ny,
                            const std::int64_t& shift_x) {
    if (shift_x == 0) return;
    if (nx <= 0 || ny <= 0) return;
    if (!lines_fit(nx, ny, 2, data.size(), "INC2D_X_CYCLICAL_SHIFT")) return;
    // Whole lines move: the image as one vector of nx*ny elements shifted by (shift_x mod nx)
    // lines.
    std::int64_t s = shift_x % nx;
    // The remainder takes the sign of shift_x: for nx = 5 and shift_x = -2 it is -2, and adding nx
    // gives the equal shift 3.
    if (s < 0) s += nx;
    if (s == 0) return;
    vc_cyclical_shift(data, nx * ny, s * ny);
}

void inc2d_2_x_y_cyclical_shift(std::span<double> data, const std::int64_t& nx, const std::int64_t& ny,
                                const std::int64_t& shift_x, const std::int64_t& shift_y) {
    if (shift_x == 0 && shift_y == 0) return;
    if (nx <= 0 || ny <= 0) return;
    if (!lines_fit(nx, ny, 2, data.size(), "INC2D_2_X_Y_CYCLICAL_SHIFT")) return;
    std::vector<double> scratch;
    const std::int64_t line = 2 * ny;
    try {
        // A size refused here throws the same exception as a failed resize, so both end in the
        // fallback below. The data have not been touched by then, so the fallback starts from the
        // original image.
        if (!ea_size_ok(nx * line, static_cast<std::int64_t>(sizeof(double)))) throw std::bad_alloc();
        scratch.resize(static_cast<std::size_t>(nx * line));
    } catch (const std::bad_alloc&) {
        // The same result without scratch memory.
        inc2d_x_y_cyclical_shift(data, nx, ny, shift_x, shift_y);
        return;
    }
    // Both shifts are brought into the range from 0 to size - 1, as rotate_copy demands; the line
    // index below also relies on sx not being negative.
    std::int64_t sx = shift_x % nx;
    if (sx < 0) sx += nx;
    std::int64_t sy = shift_y % ny;
    if (sy < 0) sy += ny;
    // Element (ix, iy) lands at (ix - shift_x, iy - shift_y): new(k) = old(k + s), cyclically.
    for (std::int64_t kx = 0; kx < nx; ++kx)
        rotate_copy(data.data() + ((kx + sx) % nx) * line, scratch.data() + kx * line, ny, sy, 2);
    std::memcpy(data.data(), scratch.data(), static_cast<std::size_t>(nx * line) * sizeof(double));
}

}  // namespace kx
