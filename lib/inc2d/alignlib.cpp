// Correlation peak search and sub-pixel refinement.
#include "inc2d/alignlib.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "fft/velorin_lib.h"
#include "inc2d/inc2d_detail.h"
#include "inc2d/vectorlib.h"

namespace kx {

namespace {

constexpr std::int64_t kOut = 6;
constexpr std::size_t kMaxCandidates = 1000;

using inc2d_detail::say;

std::string int_text(std::int64_t v) {
    std::string text(24, ' ');
    std::int64_t len = 0, err = 0;
    integer_to_text(v, text, len, err);
    return text.substr(0, static_cast<std::size_t>(len_ch(text)));
}

std::string real_text(double v) {
    std::string text(32, ' ');
    std::int64_t len = 0, err = 0;
    real_to_text(v, text, len, err);
    return text.substr(0, static_cast<std::size_t>(len_ch(text)));
}

// Positions of the equal maxima of the last search (line, pixel).
struct Candidates {
    std::array<std::int64_t, kMaxCandidates> x{}, y{};
    std::size_t count = 0;
};
Candidates& candidates() {
    static Candidates list;
    return list;
}

bool sizes_fit(std::span<const double> data, std::int64_t nx, std::int64_t ny, std::int64_t per_pixel,
               const char* routine) {
    if (nx < 1 || ny < 1) {
        say(std::string("**ERROR: Empty correlation function (") + routine + ")");
        return false;
    }
    std::int64_t n = 0;
    if (__builtin_mul_overflow(nx, ny, &n)) n = INT64_MAX / 4;
    return vector_count_fits(n, per_pixel, data.size(), "pixels", routine);
}

inline std::int64_t ceil_radius(double r) {
    if (!(r > 0.0)) return 0;
    return static_cast<std::int64_t>(std::ceil(std::min(r, 4.0e18)));
}

}  // namespace

void line_peak_fine(std::span<const double> values, double& offset, double& value, const bool& print,
                    std::int64_t& ierr) {
    ierr = 0;
    if (!vector_count_fits(3, 1, values.size(), "values", "LINE_PEAK_FINE")) {
        ierr = 1;
        return;
    }
    const double a = values[0], b = values[1], c = values[2];
    const double e = (a - 2.0 * b + c) / 2.0;
    if (!(e < 0.0)) {
        if (print) write_line(kOut, "**WARNING: Incorrect approximate peak (LINE_PEAK_FINE)");
        offset = 0.0;
        value = b;
        return;
    }
    const double d = (c - a) / 2.0;
    offset = -d / (2.0 * e);
    value = b - d * d / (4.0 * e);
}

void line_top_peak(std::span<const double> line, const std::int64_t& n, const std::int64_t& start,
                   const std::int64_t& end, const bool& cyclic, double& position, double& value, bool& several,
                   const bool& print, std::int64_t& ierr) {
    ierr = 0;
    several = false;
    if (n >= 1 && !vector_count_fits(n, 1, line.size(), "values", "LINE_TOP_PEAK")) {
        ierr = 1;
        return;
    }
    const std::int64_t first = cyclic ? 1 : std::max<std::int64_t>(1, start);
    const std::int64_t last = cyclic ? n : std::min(n, end);
    if (n < 1 || first > last) {
        say("**ERROR: Empty peak search range (LINE_TOP_PEAK)");
        ierr = 1;
        return;
    }
    auto at = [&](std::int64_t k) { return line[static_cast<std::size_t>(k - 1)]; };
    std::int64_t m = first;
    double top = at(first);
    for (std::int64_t k = first + 1; k <= last; ++k) {
        const double v = at(k);
        if (v > top) {
            top = v;
            m = k;
            several = false;
        } else if (v == top) {
            several = true;
        }
    }
    if (!cyclic && (m == 1 || m == n)) {
        position = static_cast<double>(m);
        value = top;
        return;
    }
    const std::int64_t left = m > 1 ? m - 1 : n, right = m < n ? m + 1 : 1;
    const std::array<double, 3> three = {at(left), top, at(right)};
    double offset = 0.0, refined = top;
    std::int64_t err = 0;
    line_peak_fine(three, offset, refined, print, err);
    if (err != 0) {
        say("**ERROR: Cannot refine line peak (LINE_TOP_PEAK)");
        ierr = 1;
        return;
    }
    double p = static_cast<double>(m) + offset;
    if (cyclic) {
        if (p < 1.0) p += static_cast<double>(n);
        if (p > static_cast<double>(n)) p -= static_cast<double>(n);
    }
    position = p;
    value = refined;
}

void hor_vert_peak(const std::int64_t& loc, std::span<const double> data, const std::int64_t& nx,
                   const std::int64_t& ny, std::int64_t& ixshift, std::int64_t& iyshift, double& peak,
                   double& xshift, double& yshift, double& maxshift, const bool& horizontal,
                   const bool& vertical, const bool& print, std::int64_t& ierr) {
    if (!sizes_fit(data, nx, ny, 1, "HOR_VERT_PEAK")) {
        ierr = 1;
        return;
    }
    if (!horizontal && !vertical) {
        say("**ERROR: Neither horizontal nor vertical peak search wanted (HOR_VERT_PEAK)");
        ierr = 1;
        return;
    }
    get1radius(maxshift, nx, ny);
    const std::int64_t w = ceil_radius(maxshift);
    const std::int64_t xc = nx / 2 + 1, yc = ny / 2 + 1;
    auto at = [&](std::int64_t ix, std::int64_t iy) { return data[static_cast<std::size_t>(iy - 1 + ny * (ix - 1))]; };

    double px = static_cast<double>(xc), py = static_cast<double>(yc), height = 0.0;
    bool several = false;
    if (horizontal) {
        std::int64_t err = 0;
        const std::int64_t first = std::max<std::int64_t>(1, yc - w), last = std::min(ny, yc + w);
        line_top_peak(data.subspan(static_cast<std::size_t>(ny * (xc - 1)), static_cast<std::size_t>(ny)), ny,
                      first, last, false, py, height, several, print, err);
        if (err != 0) {
            say("**ERROR: Cannot find line peak (HOR_VERT_PEAK)");
            ierr = 1;
            return;
        }
    } else {
        // The running maximum starts from the first value of the range, so that any values,
        // however low, give a peak.
        const std::int64_t first = std::max<std::int64_t>(1, xc - w), last = std::min(nx, xc + w);
        std::int64_t line = first;
        double top = at(first, yc);
        for (std::int64_t ix = first + 1; ix <= last; ++ix) {
            const double v = at(ix, yc);
            if (v > top) {
                top = v;
                line = ix;
                several = false;
            } else if (v == top) {
                several = true;
            }
        }
        px = static_cast<double>(line);
        height = top;
        if (line > 1 && line < nx) {
            const std::array<double, 3> three = {at(line - 1, yc), top, at(line + 1, yc)};
            double offset = 0.0;
            std::int64_t err = 0;
            line_peak_fine(three, offset, height, print, err);
            if (err != 0) {
                say("**ERROR: Cannot refine line peak (HOR_VERT_PEAK)");
                ierr = 1;
                return;
            }
            px = static_cast<double>(line) + offset;
        }
    }
    if (print && several) write_line(kOut, "**WARNING: Multiple translational peaks for loc # " + int_text(loc));
    peak = height;
    xshift = static_cast<double>(xc) - px;
    yshift = static_cast<double>(yc) - py;
    ixshift = xc - std::llround(px);
    iyshift = yc - std::llround(py);
    ierr = 0;
}

void top_peak_2d(const std::int64_t& loc, std::span<const double> data, const std::int64_t& nx,
                 const std::int64_t& ny, const bool& is_complex, std::int64_t& ixshift, std::int64_t& iyshift,
                 double& peak, double& xshift, double& yshift, double& maxshift, const bool& horizontal,
                 const bool& vertical, const bool& print, std::int64_t& ierr) {
    ixshift = -1;
    iyshift = -1;
    if (!sizes_fit(data, nx, ny, is_complex ? 2 : 1, "TOP_PEAK_2D")) {
        ierr = 1;
        return;
    }
    const std::int64_t xc = nx / 2 + 1, yc = ny / 2 + 1;
    const std::size_t npix = static_cast<std::size_t>(nx * ny);
    auto value_at = [&](std::int64_t ix, std::int64_t iy) {
        const std::size_t p = static_cast<std::size_t>(iy - 1 + ny * (ix - 1));
        if (!is_complex) return data[p];
        const double re = data[2 * p], im = data[2 * p + 1];
        return std::sqrt(re * re + im * im);
    };

    if (horizontal || vertical) {
        // The line search converts the maximum shift itself (once); complex data are searched
        // by their amplitudes.
        std::vector<double> amplitudes;
        std::span<const double> real = data;
        if (is_complex) {
            amplitudes.resize(npix);
            for (std::size_t p = 0; p < npix; ++p)
                amplitudes[p] = std::sqrt(data[2 * p] * data[2 * p] + data[2 * p + 1] * data[2 * p + 1]);
            real = amplitudes;
        }
        std::int64_t err = 0;
        hor_vert_peak(loc, real, nx, ny, ixshift, iyshift, peak, xshift, yshift, maxshift, horizontal, vertical,
                      print, err);
        if (err != 0) {
            say("**ERROR: Cannot find horz/vert peak (TOP_PEAK_2D)");
            ierr = 1;
            return;
        }
        ierr = 0;
        return;
    }

    get1radius(maxshift, nx, ny);
    const double r = maxshift;
    const std::int64_t w = ceil_radius(r);
    const std::int64_t x1 = std::max<std::int64_t>(1, xc - w), x2 = std::min(nx, xc + w);
    const std::int64_t y1 = std::max<std::int64_t>(1, yc - w), y2 = std::min(ny, yc + w);

    Candidates& list = candidates();
    list.count = 0;
    bool several = false, accepted = false;
    double top = 0.0;
    const std::string loc_text = int_text(loc);
    for (std::int64_t ix = x1; ix <= x2 && list.count < kMaxCandidates; ++ix) {
        for (std::int64_t iy = y1; iy <= y2 && list.count < kMaxCandidates; ++iy) {
            const double dx = static_cast<double>(ix - xc), dy = static_cast<double>(iy - yc);
            if (dx * dx + dy * dy > r * r) {
                if (print && !accepted) write_line(kOut, "**WARNING: Too large shift for loc# " + loc_text);
                continue;
            }
            const double v = value_at(ix, iy);
            if (!accepted || v > top) {
                accepted = true;
                top = v;
                list.count = 0;
                several = false;
            } else if (v == top) {
                several = true;
            } else {
                continue;
            }
            list.x[list.count] = ix;
            list.y[list.count] = iy;
            ++list.count;
        }
    }
    if (!accepted) {
        // No pixel of the window lies within the maximum shift: no shift and no peak.
        ixshift = iyshift = 0;
        peak = xshift = yshift = 0.0;
        ierr = 0;
        return;
    }
    std::int64_t px = list.x[list.count - 1], py = list.y[list.count - 1];
    if (several) {
        if (print) write_line(kOut, "**WARNING: Multiple translational peaks for loc# " + loc_text);
        double best = 10.0 * static_cast<double>(nx + ny);
        for (std::size_t k = 0; k < list.count; ++k) {
            const double dx = static_cast<double>(list.x[k] - xc), dy = static_cast<double>(list.y[k] - yc);
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d < best) {
                best = d;
                px = list.x[k];
                py = list.y[k];
            }
        }
    }

    std::array<double, 9> z{};
    for (std::int64_t j = 0; j < 3; ++j) {
        std::int64_t iy = py - 1 + j;
        if (iy < 1) iy = ny;
        if (iy > ny) iy = 1;
        for (std::int64_t i = 0; i < 3; ++i) {
            std::int64_t ix = px - 1 + i;
            if (ix < 1) ix = nx;
            if (ix > nx) ix = 1;
            z[static_cast<std::size_t>(i + 3 * j)] = value_at(ix, iy);
        }
    }
    double dx = 0.0, dy = 0.0, h = 0.0;
    peaklsq(z, dx, dy, h);
    double rx = static_cast<double>(px), ry = static_cast<double>(py);
    if (dx > -1.0 && dx < 1.0 && dy > -1.0 && dy < 1.0) {
        rx += dx;
        ry += dy;
    } else if (print) {
        write_line(kOut, "**WARNING: Transl. least square fit did not refine loc # " + loc_text);
        write_line(kOut, "           Raw peak coordinates       : " + int_text(px) + ", " + int_text(py));
        write_line(kOut, "           \"Refined\" peak coordinates : " + real_text(dx) + ", " + real_text(dy));
        write_line(kOut, "       \"Refined\" peak hight = " + real_text(h) + " original peak hight = " +
                             real_text(z[4]));
    }
    peak = h != 0.0 ? h : top;
    xshift = static_cast<double>(xc) - rx;
    yshift = static_cast<double>(yc) - ry;
    ixshift = xc - px;
    iyshift = yc - py;
    ierr = 0;
}

}  // namespace kx
