// Peak search over an image file (see excorelib_peaks.h).
#include "excore/excorelib_peaks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <vector>

#include "base/pltlib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "excore/excore_detail.h"
#include "fft/velorin_lib.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"

namespace kx {

namespace {

using excore_detail::tr;
using excore_detail::say;

constexpr std::int64_t kIxlp = 13, kIylp = 14, kReadonly = 99;


}  // namespace

// A band of n lines slides down each image. Every pixel inside the border that exceeds its whole n
// x n neighbourhood is refined by a fit to its 3 x 3 surroundings and offered to a list of limited
// length. The list is built afresh for each location and written to the PLT file once that
// location has been searched, so after the call the arrays of s hold the peaks of the last
// location only.
void ec_allpeak(const std::int64_t& unit, const bool&, const std::int64_t& lbuf, EcFile& file, EcPeakSearch& s,
                const bool& print, std::int64_t& ierr) {
    const std::string routine = "EC_ALLPEAK";
    ierr = 0;
    std::int64_t fnum = 0, plt = 0;
    auto fatal = [&](std::initializer_list<std::string> lines) {
        say(unit, lines);
        if (plt != 0) plt_close(plt);
        if (fnum != 0) closeim(fnum, file.idat);
        errline(routine);
    };
    // An odd n gives the neighbourhood a centre line and pixel, and at least 3 are needed for the
    // 3 x 3 values handed to peaklsq.
    if (s.n < 3 || s.n % 2 == 0) {
        fatal({"**ERROR: Neighbourhood of " + std::to_string(s.n) + " lines is not odd and 3 or more (EC_ALLPEAK)"});
        ierr = 1;
        return;
    }
    const std::int64_t n = s.n, h = n / 2;

    double dens_limit = -1e300;
    const bool threshold = tr(s.mode).starts_with("D");
    if (threshold) {
        if (print) say(unit, {" ** Am calculating image file statistics"});
        // The survey works on copies of the range, so file.first and file.last stay as given until
        // checkup sees them.
        std::int64_t f = file.first, l = file.last, e = 0;
        std::vector<double> p(8, 0.0);
        std::vector<std::int64_t> px(1), py(1);
        bool headers = false, pr = false;
        ec_survey(unit, 0, lbuf, file.file, {}, f, l, px, py, 1, p, "GLOBAL    ", headers, pr, e);
        if (e != 0) {
            ierr = 1;
            fatal({"**ERROR: Survey of the image file failed (EC_ALLPEAK)"});
            return;
        }
        // One limit for all locations, mean plus factor times sigma: a mean of 10, a sigma of 2
        // and a factor of 3 give 16.
        dens_limit = s.factor * p[4] + p[2];
        if (print) {
            char b[3][80];
            std::snprintf(b[0], 80, "   Mean density              : %g", p[2]);
            std::snprintf(b[1], 80, "   Sigma                     : %g", p[4]);
            std::snprintf(b[2], 80, "   Threshold for peak search : %g", dens_limit);
            for (auto& line : b) write_line(unit, line);
        }
    }

    file.idat = Idat{};
    file.idat.idat(kReadonly) = 1;
    std::string type(4, ' ');
    std::int64_t l = lbuf;
    openim(fnum, file.file, file.idat, l, "OLD", type);
    if (fnum == 0) {
        fatal({"**ERROR: Cannot open input file (EC_ALLPEAK)", "         File = " + tr(file.file)});
        return;
    }
    bool complex = false;
    checkup(file.first, file.last, file.idat, type, complex);
    // A PLT file left by an earlier search is replaced, not overwritten in part: its tail would
    // pass stale peaks on as this run's.
    plt = 12;
    plt_open(plt, tr(s.plt), "UNKNOWN");
    if (plt != 0) {
        // The name is taken from the open unit, so that the file removed is the very one plt_open
        // found for s.plt. The error code overload keeps a failed removal from throwing, and the
        // unit number is set again before the second opening.
        const std::string old = unit_name(plt);
        plt_close(plt);
        std::error_code ec;
        std::filesystem::remove(old, ec);
        plt = 12;
        plt_open(plt, tr(s.plt), "UNKNOWN");
    }
    if (plt == 0) {
        fatal({"**ERROR: Cannot open PLT file (EC_ALLPEAK)", "         File = " + tr(s.plt)});
        return;
    }
    const std::int64_t ix = file.idat.idat(kIxlp), iy = file.idat.idat(kIylp);
    std::int64_t b = s.border;
    // A border out of range falls back to n / 2 + 1. With iy = 100 and n = 5, values 1 to 46 are
    // kept and others become 3. Raising b to at least h afterwards means that line b + 1 - h is
    // never below 1 and line ix - b + h never above ix. The value used is handed back in s.border.
    if (b < 1 || b >= iy / 2 - n / 2 - 1) b = n / 2 + 1;
    // The band and the neighbourhood stay inside the image.
    b = std::max(b, h);
    s.border = b;

    const std::int64_t vals = complex ? 2 * iy : iy;
    std::vector<double> line_own, window_own;
    ea_alloc(line_own, file.idat.idat(98) == -1 ? vals : ix * vals, "BUFFER", routine);
    // row is the stride of the band, not the count of valid pixels. The caller's window is used if
    // it holds n such rows; otherwise a local one takes its place.
    const std::int64_t row = std::max(s.row_length, iy);
    std::span<double> window = s.window;
    if (static_cast<std::int64_t>(window.size()) < n * row) {
        ea_alloc(window_own, n * row, "WINDOW", routine);
        window = window_own;
    }
    // Maps band row to storage row, so that moving the band on by a line permutes n indices and
    // copies no pixels.
    std::vector<std::int64_t> point(static_cast<std::size_t>(n));
    std::string t(4, ' ');
    auto read_line = [&](std::int64_t x, std::int64_t r) {
        std::int64_t is = 0, ie = 0;
        readim(fnum, line_own, x, file.idat, false, false, is, ie);
        if (fnum == 0) return false;
        double* dst = window.data() + (point[static_cast<std::size_t>(r)] * row);
        // Complex data are searched by modulus, so the band always holds one real value per pixel.
        for (std::int64_t j = 0; j < iy; ++j)
            dst[j] = complex ? std::hypot(line_own[static_cast<std::size_t>(is - 1 + 2 * j)],
                                          line_own[static_cast<std::size_t>(is + 2 * j)])
                             : line_own[static_cast<std::size_t>(is - 1 + j)];
        return true;
    };
    auto at = [&](std::int64_t r, std::int64_t y) {  // band row r (0-based), pixel y (1-based)
        return window[static_cast<std::size_t>(point[static_cast<std::size_t>(r)] * row + y - 1)];
    };
    // The smallest of the three arrays limits the list whatever max_peaks asks for. At 0 or less,
    // nothing is entered.
    const std::int64_t maxp = std::min<std::int64_t>(
        s.max_peaks, static_cast<std::int64_t>(std::min({s.heights.size(), s.x.size(), s.y.size()})));
    for (std::int64_t loc = file.first; loc <= file.last; ++loc) {
        rdatim(fnum, file.idat, loc, false, false, t, file.name, file.history);
        if (fnum == 0) {
            fatal({"**ERROR: Cannot read input header (EC_ALLPEAK)", "         File = " + tr(file.file)});
            return;
        }
        if (s.row_length > 0 && iy > s.row_length) {
            fatal({"**ERROR: Maximum line length exceeded. " + std::to_string(iy) + " > " + std::to_string(s.row_length)});
            return;
        }
        if (print) {
            if (loc == file.first) {
                datpr(file.idat);
                histpr(file.idat);
            }
            mark_progress("Am searching peaks in loc", loc);
            say(unit, {"     Loc #  Peak #   X-coord   Y-coord   Peak height"});
            write_empty(unit);
        }
        std::fill(s.heights.begin(), s.heights.end(), 0.0);
        std::fill(s.x.begin(), s.x.end(), 0.0);
        std::fill(s.y.begin(), s.y.end(), 0.0);
        std::int64_t count = 0;
        for (std::int64_t r = 0; r < n; ++r) point[static_cast<std::size_t>(r)] = r;
        // False when the borders leave no line to search, as with ix = 10 and b = 5. No line is
        // then read, and the location yields no peaks.
        const bool any = b + 1 <= ix - b;
        for (std::int64_t r = 0; any && r < n; ++r)
            if (!read_line(b + 1 - h + r, r)) {
                fatal({"**ERROR: Cannot read input image (EC_ALLPEAK)", "         File = " + tr(file.file)});
                return;
            }
        for (std::int64_t x = b + 1; any && x <= ix - b; ++x) {
            if (x > b + 1) {
                std::rotate(point.begin(), point.begin() + 1, point.end());
                if (!read_line(x + h, n - 1)) {
                    fatal({"**ERROR: Cannot read input image (EC_ALLPEAK)", "         File = " + tr(file.file)});
                    return;
                }
            }
            for (std::int64_t y = b + 1; y <= iy - b; ++y) {
                const double v = at(h, y);
                bool peak = true;
                for (std::int64_t r = 0; r < n && peak; ++r)
                    for (std::int64_t c = y - h; c <= y + h; ++c)
                        if ((r != h || c != y) && at(r, c) >= v) {
                            peak = false;
                            break;
                        }
                if (!peak) continue;
                double z[9];
                for (std::int64_t j = 0; j < 3; ++j)
                    for (std::int64_t i = 0; i < 3; ++i) z[i + 3 * j] = at(h - 1 + i, y - 1 + j);
                double dx = 0, dy = 0, height = 0;
                peaklsq(z, dx, dy, height);
                double px = static_cast<double>(x), py = static_cast<double>(y);
                // A fitted offset above 0.7 in either direction is not believed, and the pixel
                // position and its own value are kept. Otherwise a peak at (40, 50) with offsets
                // 0.3 and -0.2 is entered at (40.3, 49.8).
                if (std::fabs(dx) > 0.7 || std::fabs(dy) > 0.7) height = v;
                else px += dx, py += dy;
                // The limit is applied to the final height, so it has to follow the fit: a pixel
                // slightly below the limit can still pass on its interpolated height.
                if (threshold && height < dens_limit) continue;
                if (maxp > 0) place(s.heights, s.x, s.y, height, px, py, count, maxp, s.min_distance);
            }
        }
        for (std::int64_t i = 0; i < count; ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            // Four values per peak: position, location and height. The first three are in the
            // order in which ec_subfile reads box centres in its APERIODIC mode.
            plt_xwcoos(plt, s.x[k], s.y[k], static_cast<double>(loc), s.heights[k], 0.0, 4);
            if (print) {
                char row_text[96];
                std::snprintf(row_text, sizeof row_text, "%10lld  %6lld  %8.2f  %8.2f  %12.4E", static_cast<long long>(loc),
                              static_cast<long long>(i + 1), s.x[k], s.y[k], s.heights[k]);
                write_line(unit, row_text);
            }
        }
    }
    plt_close(plt);
    closeim(fnum, file.idat);
}

}  // namespace kx
