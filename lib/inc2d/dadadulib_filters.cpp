// Block filter and box sums, median filters, outlier removal and variance normalisation.
#include "inc2d/dadadulib_filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "fft/arraylib.h"
#include "inc2d/inc2d_detail.h"
#include "inc2d/vectorlib.h"
#include "inc3d/3d_dadadulib.h"

namespace kx {

namespace {

constexpr std::int64_t kOut = 6;

using inc2d_detail::count_of;
using inc2d_detail::mask_sums;
using inc2d_detail::say;

template <class... Spans>
bool fits(std::int64_t values, const char* routine, const Spans&... spans) {
    // The fold stops at the first span that is too small, so a call prints at most one message.
    return (vector_count_fits(values, 1, spans.size(), "values", routine) && ...);
}

// True when the first n values of a and b share memory.
bool overlap(const double* a, const double* b, std::int64_t n) { return a < b + n && b < a + n; }

// Index 0 ... n - 1 of the periodic 1-based index k.
inline std::int64_t wrap(std::int64_t k, std::int64_t n) {
    // The remainder of a negative number is negative or zero in C++, hence the correction. For n =
    // 5, index 0 maps to 4, index 1 to 0 and index 6 to 0.
    std::int64_t r = (k - 1) % n;
    return r < 0 ? r + n : r;
}

std::string value_text(double v) {
    std::string text(32, ' ');
    std::int64_t len = 0, err = 0;
    real_to_text(v, text, len, err);
    return text.substr(0, static_cast<std::size_t>(std::max<std::int64_t>(len_ch(text), 0)));
}

// How often the periodic window k = 1 - h ... 1 + h covers index r (0 ... n - 1): a window wider
// than the line goes round it whole times, so the cost stays with n, not with h.
inline std::int64_t cover(std::int64_t r, std::int64_t h, std::int64_t n) {
    // With h = 3 and n = 5 the window has 7 positions and starts at index 2. Each index is covered
    // 7/5 = 1 time, and the 7%5 = 2 indices from the start, 2 and 3, once more: 5 + 2 = 7.
    const std::int64_t width = 2 * h + 1, start = wrap(1 - h, n);
    const std::int64_t from_start = r >= start ? r - start : r - start + n;
    return width / n + (from_start < width % n ? 1 : 0);
}

// Running sum without guards: out(j) = sum in(j - h ... j + h), periodic.
void running_sum(const double* in, double* out, std::int64_t h, std::int64_t n) {
    // Input and output must not share memory: the value leaving at step j lies h + 1 elements
    // back, where a sum would already have been written.
    double s = 0.0;
    if (2 * h + 1 <= n) {
        for (std::int64_t k = 1 - h; k <= 1 + h; ++k) s += in[wrap(k, n)];
    } else {
        for (std::int64_t r = 0; r < n; ++r) s += static_cast<double>(cover(r, h, n)) * in[r];
    }
    out[0] = s;
    // For h + 1 < n an index leaves the line by less than one length, so a single correction by n
    // is enough. For the values 1 2 3 4 5 and h = 1 the first sum is 5 + 1 + 2 = 8, and the second
    // is 8 + 3 - 5 = 6.
    if (h + 1 < n) {
        // The entering and leaving indices stay inside the line for most j: no wrap there.
        for (std::int64_t j = 2; j <= n; ++j) {
            const std::int64_t enter = j + h, leave = j - h - 1;
            s += in[enter <= n ? enter - 1 : enter - n - 1] - in[leave >= 1 ? leave - 1 : leave + n - 1];
            out[j - 1] = s;
        }
    } else {
        for (std::int64_t j = 2; j <= n; ++j) {
            s += in[wrap(j + h, n)] - in[wrap(j - h - 1, n)];
            out[j - 1] = s;
        }
    }
}

// Median filter window half sizes.
inline std::int64_t half_window(std::int64_t w) { return (std::max<std::int64_t>(w, 1) - 1) / 2; }

}  // namespace

// ---- block filter and periodic box sums ---------------------------------------------------------

void convoline(std::span<const double> line_in, std::span<double> line_out, const std::int64_t& h,
               const std::int64_t& n) {
    // Bad arguments leave the output untouched, and there is no status to tell the caller.
    if (n < 1 || h < 0 || !fits(n, "CONVOLINE", line_in, line_out)) return;
    running_sum(line_in.data(), line_out.data(), h, n);
}

void convplan(std::span<const double> in, std::span<double> out, const std::int64_t& nx, const std::int64_t& ny,
              const std::int64_t& h, std::int64_t& ierr) {
    const std::int64_t n = count_of(nx, ny);
    if (h < 0) {
        say("**ERROR: Negative box half width (CONVPLAN)");
        ierr = 1;
        return;
    }
    // Keeps the box width 2h + 1 within 64 bits for the window arithmetic in cover.
    if (h > (INT64_MAX - 1) / 2) {
        say("**ERROR: Too large box half width (CONVPLAN)");
        ierr = 1;
        return;
    }
    if (!fits(n, "CONVPLAN", in, out)) {
        ierr = 1;
        return;
    }
    // An empty image counts as success, with nothing written.
    if (n < 1) {
        ierr = 0;
        return;
    }
    std::vector<double> linesum, copy;
    try {
        linesum.assign(static_cast<std::size_t>(ny), 0.0);
        // The output lines serve as scratch before they get their sums: an input that shares
        // memory with the output is read from a copy.
        if (overlap(in.data(), out.data(), n)) copy.assign(in.begin(), in.begin() + n);
    } catch (const std::bad_alloc&) {
        say("**ERROR: Cannot allocate line sum array (CONVPLAN)");
        ierr = 1;
        return;
    }
    // The image has at least one pixel here, so an empty copy can only mean that the two arrays do
    // not overlap.
    const double* src = copy.empty() ? in.data() : copy.data();
    double* dst = out.data();
    double* sum = linesum.data();
    auto line = [&](std::int64_t x) { return src + wrap(x, nx) * ny; };

    // Builds the sum for the first output line. Each source line is summed along y once and
    // weighted by how often the window covers it, so a box far wider than the image still costs nx
    // line sums. The first output line is only scratch until the copy after the loop.
    for (std::int64_t r = 0; r < nx; ++r) {
        const std::int64_t times = cover(r, h, nx);
        if (times == 0) continue;
        running_sum(src + r * ny, dst, h, ny);
        const double c = static_cast<double>(times);
        for (std::int64_t y = 0; y < ny; ++y) sum[y] += c * dst[y];
    }
    std::copy(sum, sum + ny, dst);
    for (std::int64_t x = 2; x <= nx; ++x) {
        double* row = dst + (x - 1) * ny;
        running_sum(line(x + h), row, h, ny);
        for (std::int64_t y = 0; y < ny; ++y) sum[y] += row[y];
        running_sum(line(x - h - 1), row, h, ny);
        for (std::int64_t y = 0; y < ny; ++y) sum[y] -= row[y];
        std::copy(sum, sum + ny, row);
    }
    ierr = 0;
}

void inc2d_block_filter(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                        const std::int64_t& ny, const std::int64_t& n, const bool& highpass, double& factor,
                        std::int64_t& ierr) {
    const std::int64_t count = count_of(nx, ny);
    if (!fits(count, "INC2D_BLOCK_FILTER", in, out)) {
        ierr = 1;
        return;
    }
    // An even box size is widened to the next odd one: 4 and 5 both give h = 2 and a 5 x 5 box. A
    // size of 1 gives h = 0, the pixel itself.
    const std::int64_t h = n / 2;
    // The high-pass needs the input after the box sums have filled out.
    std::vector<double> copy;
    std::span<const double> src = in;
    // The low-pass needs no copy here because convplan makes its own when the arrays overlap. Once
    // this copy exists, convplan finds separate memory and does not copy again.
    if (highpass && count > 0 && overlap(in.data(), out.data(), count)) {
        try {
            copy.assign(in.begin(), in.begin() + count);
        } catch (const std::bad_alloc&) {
            say("**ERROR: Cannot allocate line sum array (INC2D_BLOCK_FILTER)");
            ierr = 1;
            return;
        }
        src = copy;
    }
    std::int64_t status = 0;
    convplan(src, out, nx, ny, h, status);
    if (status != 0) {
        say("**ERROR: Convolving image failed (INC2D_BLOCK_FILTER)");
        ierr = status;
        return;
    }
    // The divisor uses the box really summed, not the requested size: for a size of 4 that is
    // 1/25, not 1/16.
    const double side = static_cast<double>(2 * h + 1);
    const double scale = 1.0 / (side * side);
    if (highpass) {
        // A factor of 0 means 1, and the caller's variable is changed to say so. The high-pass is
        // the input minus factor times the local mean, so with factor 1 a constant image becomes 0
        // apart from rounding.
        if (factor == 0.0) factor = 1.0;
        const double f = factor * scale;
        for (std::int64_t i = 0; i < count; ++i) out[i] = src[i] - f * out[i];
    } else {
        vr_cmultiply(out, out, count, scale);
    }
    ierr = 0;
}

// ---- median filters -----------------------------------------------------------------------------

void inc2d_median_filter(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                         const std::int64_t& gmin, const std::int64_t& gmax, const std::int64_t& wx,
                         const std::int64_t& wy, std::int64_t& ierr) {
    constexpr std::int64_t kMaxPixels = 16384, kLowest = -1024, kHighest = 1024;
    // Each size is tested before the product, so the multiplication cannot overflow. The limit is
    // the fixed length of the level array: 128 x 128 just fits, 200 x 100 does not.
    if (nx > 0 && ny > 0 && (nx > kMaxPixels || ny > kMaxPixels || nx * ny > kMaxPixels)) {
        say("**ERROR: Too large image (INC2D_MEDIAN_FILTER)");
        ierr = 1;
        return;
    }
    // These bounds keep the number of levels, gmax - gmin + 1, within the fixed histogram array.
    if (gmin < kLowest || gmax > kHighest) {
        say("**ERROR: Too many gray levels (INC2D_MEDIAN_FILTER)");
        ierr = 1;
        return;
    }
    if (gmin >= gmax) {
        say("**ERROR: Minimun > maxinum graylevel (INC2D_MEDIAN_FILTER)");
        ierr = 1;
        return;
    }
    const std::int64_t n = count_of(nx, ny);
    if (!fits(n, "INC2D_MEDIAN_FILTER", dens)) {
        ierr = 1;
        return;
    }
    // Window sizes are cut to an odd width: 5 gives a half size of 2, 4 gives 1 (three pixels),
    // and values below 1 act as 1.
    const std::int64_t g = half_window(wx), h = half_window(wy);
    ierr = 0;
    // A window that does not fit into the image is not an error: the image stays unfiltered and
    // ierr is 0.
    if (n < 1 || 2 * g + 1 > nx || 2 * h + 1 > ny) return;

    // Grey levels, offset so that level gmin is histogram bin 0.
    std::array<std::int32_t, kMaxPixels> level;
    const double lo = static_cast<double>(gmin), hi = static_cast<double>(gmax);
    // Values are clamped to the grey range and rounded to the nearest level, halves upward: 2.5
    // becomes 3 and -2.5 becomes -2. The windows read these levels and not the image, which is why
    // results can be written back in place.
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = dens[static_cast<std::size_t>(i)];
        double l = lo;
        if (v > hi)
            l = hi;
        else if (v >= lo)
            l = std::floor(v + 0.5);
        level[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(l - lo);
    }
    std::array<std::int64_t, kHighest - kLowest + 1> hist;
    const std::int64_t nlev = gmax - gmin + 1;
    // The window has an odd number of pixels, and this is how many rank below the median: 4 of 9
    // for a 3 x 3 window, the median being the fifth value.
    const std::int64_t half = ((2 * g + 1) * (2 * h + 1) - 1) / 2;
    auto lev = [&](std::int64_t x, std::int64_t y) { return level[static_cast<std::size_t>(y - 1 + ny * (x - 1))]; };

    for (std::int64_t y = h + 1; y <= ny - h; ++y) {
        std::fill(hist.begin(), hist.begin() + nlev, 0);
        for (std::int64_t x = 1; x <= 2 * g + 1; ++x)
            for (std::int64_t j = y - h; j <= y + h; ++j) ++hist[static_cast<std::size_t>(lev(x, j))];
        // From here on s is the number of window pixels with a level below m. The median is the
        // first bin where s plus its own count exceeds half. With counts 2, 3, 4 and half = 4, bin
        // 0 gives 2, bin 1 gives 5, so m = 1. The window total exceeds half, so the search ends
        // inside the histogram.
        std::int64_t m = 0, s = 0;
        while (s + hist[static_cast<std::size_t>(m)] <= half) s += hist[static_cast<std::size_t>(m++)];
        // Adding gmin undoes the offset of the bins. Pixels closer to the edge than the half
        // window are not written and keep their original, unrounded values.
        dens[static_cast<std::size_t>(y - 1 + ny * g)] = static_cast<double>(m + gmin);
        // Moving one line on changes only two strips of the window, so the histogram is updated
        // instead of rebuilt. The median is then corrected from its last position, first downward
        // while too many pixels lie below it, then upward; both steps keep s in line with m.
        for (std::int64_t x = g + 2; x <= nx - g; ++x) {
            for (std::int64_t j = y - h; j <= y + h; ++j) {
                const std::int64_t out_level = lev(x - g - 1, j), in_level = lev(x + g, j);
                --hist[static_cast<std::size_t>(out_level)];
                // Only levels strictly below m belong to s; dropping either of these two
                // adjustments would let s drift from the histogram and shift every later median in
                // the row.
                if (out_level < m) --s;
                ++hist[static_cast<std::size_t>(in_level)];
                if (in_level < m) ++s;
            }
            while (s > half) s -= hist[static_cast<std::size_t>(--m)];
            while (s + hist[static_cast<std::size_t>(m)] <= half) s += hist[static_cast<std::size_t>(m++)];
            dens[static_cast<std::size_t>(y - 1 + ny * (x - 1))] = static_cast<double>(m + gmin);
        }
    }
}

void inc2d_median_filter_slow(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                              const std::int64_t& ny, const std::int64_t& wx, const std::int64_t& wy,
                              std::int64_t& ierr) {
    const std::int64_t n = count_of(nx, ny);
    if (!fits(n, "INC2D_MEDIAN_FILTER_SLOW", in, out)) {
        ierr = 1;
        return;
    }
    const std::int64_t g = half_window(wx), h = half_window(wy);
    ierr = 0;
    // Success is reported with the output untouched, so the input is not copied through in this
    // case.
    if (n < 1 || 2 * g + 1 > nx || 2 * h + 1 > ny) return;
    const std::int64_t nwin = (2 * g + 1) * (2 * h + 1);
    std::vector<double> window, copy;
    try {
        window.resize(static_cast<std::size_t>(nwin));
        // Filtered pixels would feed later windows: an input sharing the output is read from a copy.
        if (overlap(in.data(), out.data(), n)) copy.assign(in.begin(), in.begin() + n);
    } catch (const std::bad_alloc&) {
        write_empty(kOut);
        write_free(kOut, "**ERROR: Cannot allocate WINDHIST array");
        write_line(kOut, "         (INC2D_MEDIAN_FILTER_SLOW)");
        ierr = 1;
        return;
    }
    const double* src = copy.empty() ? in.data() : copy.data();
    // The position of the median in the sorted window, counted from 0: 9 pixels give 4, the fifth
    // value.
    const std::size_t rank = static_cast<std::size_t>((nwin + 1) / 2 - 1);
    // Only pixels whose full window lies inside the image are written; the border of the output
    // keeps what the caller had there. Unlike the histogram version, this one does not round
    // values to grey levels.
    for (std::int64_t y = h + 1; y <= ny - h; ++y) {
        for (std::int64_t x = g + 1; x <= nx - g; ++x) {
            std::size_t k = 0;
            for (std::int64_t i = x - g; i <= x + g; ++i) {
                // Points at the first pixel of the window in line i; the pixels along y are
                // contiguous, so the inner loop just walks on.
                const double* row = src + ny * (i - 1) + (y - h - 1);
                for (std::int64_t j = 0; j < 2 * h + 1; ++j) window[k++] = row[j];
            }
            sortup(window, nwin);
            out[static_cast<std::size_t>(y - 1 + ny * (x - 1))] = window[rank];
        }
    }
}

// ---- outlier removal and variance normalisation -------------------------------------------------

void inc2d_dust_off(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
                    const std::int64_t& ny, const double& threshold, std::int64_t& ierr) {
    const std::int64_t n = count_of(nx, ny);
    if (!fits(n, "INC2D_DUST_OFF", in, out)) {
        ierr = 1;
        return;
    }
    ierr = 0;
    // A threshold of 0 or less switches the filter off, and the output is then not written at all.
    if (threshold <= 0.0 || n < 1) return;
    std::vector<double> source;
    std::vector<std::int64_t> outliers;
    try {
        // Reserving the worst case, every pixel an outlier, keeps the later push_back calls from
        // allocating outside this try block. Clearing the list between passes keeps that capacity.
        outliers.reserve(static_cast<std::size_t>(n));
        // Neighbour values always come from the input, also when it is the output.
        if (overlap(in.data(), out.data(), n)) source.assign(in.begin(), in.begin() + n);
    } catch (const std::bad_alloc&) {
        say("**ERROR: Cannot allocate IPOS_OUTLIER array (INC2D_DUST_OFF)");
        ierr = 1;
        return;
    }
    const double* v = source.empty() ? in.data() : source.data();
    auto copy_through = [&] {
        if (v != out.data()) std::copy(v, v + n, out.data());
    };

    double vmin = 0, vmax = 0, m = 0, sigma = 0;
    inc3d_survey(in, nx, ny, 1, vmin, vmax, m, sigma);
    if (sigma == 0.0) {
        // A constant image: nothing stands out.
        copy_through();
        return;
    }
    const double t = threshold;
    // The first band comes from the whole image, outliers included, and the second is centred on
    // the mean of the pixels that passed. Sigma is not recomputed. With 99 pixels of 0, one of 100
    // and threshold 3, the mean is 1 and sigma about 10, so the band is about -29 to 31;
    // afterwards it is about -30 to 30 round 0.
    double lo = m - t * sigma, hi = m + t * sigma;
    for (int pass = 1; pass <= 2; ++pass) {
        outliers.clear();
        double sum = 0.0;
        std::int64_t good = 0;
        for (std::int64_t p = 0; p < n; ++p) {
            // A value exactly on a limit counts as an outlier.
            if (v[p] <= lo || v[p] >= hi) {
                outliers.push_back(p);
            } else {
                sum += v[p];
                ++good;
            }
        }
        // Can also happen in the second pass, when the shifted band takes in every pixel; the
        // image is then passed on unchanged.
        if (outliers.empty()) {
            copy_through();
            return;
        }
        // A band without any pixel inside keeps its place.
        if (good > 0) {
            m = sum / static_cast<double>(good);
            lo = m - t * sigma;
            hi = m + t * sigma;
        }
    }

    copy_through();
    const std::int64_t k = (nx == 3 || ny == 3) ? 1 : 2;
    for (const std::int64_t p : outliers) {
        // The mean of the good pixels is the fallback when the image has fewer than 3 pixels in a
        // direction or when no usable neighbour is found.
        double r = m;
        if (nx >= 3 && ny >= 3) {
            const std::int64_t ix = p / ny + 1, iy = p % ny + 1;
            double sum = 0.0;
            std::int64_t count = 0;
            for (std::int64_t jx = std::max<std::int64_t>(ix - k, 1); jx <= std::min(ix + 2, nx); ++jx)
                for (std::int64_t jy = std::max<std::int64_t>(iy - k, 1); jy <= std::min(iy + 2, ny); ++jy) {
                    const std::int64_t q = jy - 1 + ny * (jx - 1);
                    // Neighbours outside the latest band are left out, so a cluster of outliers
                    // does not feed its own replacement. Values come from v, never from pixels
                    // already replaced, so the order of the list has no influence.
                    if (q == p || v[q] < lo || v[q] > hi) continue;
                    sum += v[q];
                    ++count;
                }
            if (count > 0) r = sum / static_cast<double>(count);
        }
        out[static_cast<std::size_t>(p)] = r;
    }
}

void inc2d_norm_variance(std::string_view mode, std::span<const double> in, std::span<double> out,
                         std::span<const double> mask, const std::int64_t& nx, const std::int64_t& ny,
                         const double& sigma, std::int64_t& ierr) {
    // Only the first character counts, and it must be upper case; an empty mode is refused like an
    // unknown letter.
    const char c = mode.empty() ? ' ' : mode.front();
    if (c != 'M' && c != 'S' && c != 'N' && c != 'W') {
        say("**ERROR: Wrong norm variance mode specified (INC2D_NORM_VARIANCE)");
        ierr = 1;
        return;
    }
    const std::int64_t n = count_of(nx, ny);
    if (!fits(n, "INC2D_NORM_VARIANCE", in, out, mask)) {
        ierr = 1;
        return;
    }
    // The whole mask is tested before any output is written, so a refused mask leaves the output
    // as it was.
    for (std::int64_t i = 0; i < n; ++i) {
        const double w = mask[static_cast<std::size_t>(i)];
        if (w > 1.0) {
            say("**ERROR: Incorrect mask given (INC2D_NORMVAR)");
            write_line(kOut, "         Pixel density must be > 1, found = " + value_text(w));
            ierr = 1;
            return;
        }
        if (w < 0.0) {
            say("**ERROR: Incorrect mask given (INC2D_NORM_VARIANCE)");
            write_line(kOut, "         Pixel density must be < 0, found = " + value_text(w));
            ierr = 1;
            return;
        }
    }
    ierr = 0;
    if (n < 1) return;
    // Pixels of weight 0 add nothing to the sums: the chosen pixels of all four modes give the
    // same W, S1 and S2.
    const double* a = in.data();
    const double* w = mask.data();
    double sw = 0.0, s1 = 0.0;
    if (!mask_sums(in, mask, n, "INC2D_NORM_VARIANCE", sw, s1)) {
        ierr = 1;
        return;
    }
    const double mean = s1 / sw;
    // The weighted variance S2/W - mean^2 with S2 = sum w*in^2, taken as sum w*(in - mean)^2 / W
    // (the same value, as sum w*in = mean*W), so that a large common offset costs no precision.
    double q = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double d = a[i] - mean;
        q += w[i] * d * d;
    }
    const double variance = q / sw;
    // Rounding or a constant image can leave no positive variance; the deviation is then 0 and the
    // factor below stays 1, which avoids a division by zero.
    const double sd = variance > 0.0 ? std::sqrt(variance) : 0.0;
    // For sigma = 10 and a deviation of 4 the factor is 2.5. A sigma of 0 or less means that only
    // the mean is subtracted.
    const double factor = (sigma > 0.0 && sd != 0.0) ? sigma / sd : 1.0;
    // Mode M also multiplies by the mask, so pixels of weight 0 become 0. The other modes shift
    // and scale the whole image, including pixels outside the mask, with the statistics taken
    // inside it.
    if (c == 'M') {
        for (std::int64_t i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = (a[i] - mean) * factor * w[i];
    } else {
        for (std::int64_t i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = (a[i] - mean) * factor;
    }
}

}  // namespace kx
