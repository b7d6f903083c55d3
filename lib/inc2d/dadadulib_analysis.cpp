// Image analysis routines, markers and profiles.
#include "inc2d/dadadulib_analysis.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

#include "base/pltlib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "fft/velorin_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/imageio_old_lib.h"
#include "inc2d/dadadulib.h"
#include "inc2d/inc2d_detail.h"
#include "inc2d/interpol_lib.h"
#include "inc2d/vectorlib.h"

namespace kx {
namespace {

using inc2d_detail::count_of;
using inc2d_detail::say;

// Integer parts are kept within +-1e15, far outside any image, so that index arithmetic on them
// cannot overflow; a value that is not a number gives the lower limit.
constexpr std::int64_t kLimit = 1'000'000'000'000'000;

std::int64_t itrunc(double v) {
    // Negated so that NaN, for which every ordering comparison is false, is caught here; the cast
    // below is undefined for NaN and for values beyond the range of the integer type.
    if (!(v > -static_cast<double>(kLimit))) return -kLimit;
    if (v >= static_cast<double>(kLimit)) return kLimit;
    return static_cast<std::int64_t>(v);
}

// int(v + 0.5), truncating toward zero.
std::int64_t round_half(double v) { return itrunc(v + 0.5); }

// The image (per_pixel values a pixel) fits the array.
bool image_fits(std::size_t size, std::int64_t nx, std::int64_t ny, std::int64_t per_pixel, const char* routine) {
    const std::int64_t n = count_of(nx, ny);
    // An empty image is refused here, before the size test, so the routines below need no separate
    // check ahead of their pixel loops.
    if (n == 0) return false;
    return vector_count_fits(n, per_pixel, size, "pixels", routine);
}

// Zero-based index of the pixel numbered from 1: iy runs fastest, so line ix is a run of ny
// consecutive values. With ny = 4, pixel (2, 3) is element 2 + 4 * 1 = 6. There is no range check;
// callers pass coordinates already cut to the image.
inline std::size_t at(std::int64_t ix, std::int64_t iy, std::int64_t ny) {
    return static_cast<std::size_t>(iy - 1 + ny * (ix - 1));
}

// Runs f(ix, iy) over the frame of `width`: lines 1 ... width and nx - width + 1 ... nx whole, and
// the first and last width pixels of the lines between, each part cut to the image (so a frame
// wider than half the image visits the overlap twice).
template <class F>
void frame(std::int64_t nx, std::int64_t ny, std::int64_t width, F f) {
    if (width < 1) return;
    const auto whole = [&](std::int64_t from, std::int64_t to) {
        for (std::int64_t ix = std::max<std::int64_t>(from, 1); ix <= std::min(to, nx); ++ix)
            for (std::int64_t iy = 1; iy <= ny; ++iy) f(ix, iy);
    };
    whole(1, width);
    whole(nx - width + 1, nx);
    // Only lines that neither call of whole has covered: with nx = 10 and width = 3 those take 1
    // ... 3 and 8 ... 10, leaving 4 ... 7. The range is empty once 2 * width reaches nx.
    for (std::int64_t ix = width + 1; ix <= nx - width; ++ix) {
        for (std::int64_t iy = 1; iy <= std::min(width, ny); ++iy) f(ix, iy);
        for (std::int64_t iy = std::max<std::int64_t>(ny - width + 1, 1); iy <= ny; ++iy) f(ix, iy);
    }
}

// Sets pixel (ix, iy) when it lies inside the image.
struct Painter {
    // One value per pixel is assumed, and the span is indexed unchecked, so image_fits must have
    // accepted dens, nx and ny before a Painter is made.
    std::span<double> dens;
    std::int64_t nx, ny;
    bool inside(std::int64_t ix, std::int64_t iy) const { return ix >= 1 && ix <= nx && iy >= 1 && iy <= ny; }
    void set(std::int64_t ix, std::int64_t iy, double v) const {
        if (inside(ix, iy)) dens[at(ix, iy, ny)] = v;
    }
    // The rectangle x0 ... x1 by y0 ... y1, cut to the image.
    void fill(std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1, double v) const {
        // Limits in the wrong order (x0 > x1 or y0 > y1) give an empty loop and paint nothing.
        for (std::int64_t ix = std::max<std::int64_t>(x0, 1); ix <= std::min(x1, nx); ++ix)
            for (std::int64_t iy = std::max<std::int64_t>(y0, 1); iy <= std::min(y1, ny); ++iy)
                dens[at(ix, iy, ny)] = v;
    }
};

// The steps m = 0, +-1, ... from a0 to a1 (in that direction) whose position a0 + m lies in
// 1 ... n: the pixels outside are skipped anyway, so the loop only visits the others.
template <class F>
void steps_inside(std::int64_t a0, std::int64_t a1, std::int64_t n, F f) {
    // f receives the offset from a0, not the position, so that callers can compute the other
    // coordinate from it. From a0 = -3 to a1 = 4 with n = 10 the positions are 1 ... 4 and f gets
    // 4 ... 7; from 5 down to -2 it gets 0, -1 ... -4. Cutting the range first also keeps the loop
    // short when an end lies at the limit of itrunc.
    const std::int64_t dir = a1 >= a0 ? 1 : -1;
    std::int64_t lo = std::min(a0, a1), hi = std::max(a0, a1);
    lo = std::max<std::int64_t>(lo, 1);
    hi = std::min(hi, n);
    if (lo > hi) return;
    // Visit in the line's own direction.
    if (dir > 0) {
        for (std::int64_t a = lo; a <= hi; ++a) f(a - a0);
    } else {
        for (std::int64_t a = hi; a >= lo; --a) f(a - a0);
    }
}

const char* const kProfileRoutine = "         (GET_PROFILE_FROM_FILE)";

}  // namespace

// Overwrites the edge of the image with a constant. width is the caller's variable and comes back
// corrected, even when the image does not fit the array and nothing is painted.
void bordim(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const bool& is_complex,
            std::int64_t& width, const double& value) {
    if (width <= 0) width = 1;
    // A third of the shorter side at most, so opposite edges never meet: a 10 by 12 image allows
    // 3. A side below 3 makes the limit 0, and frame then paints nothing.
    const std::int64_t most = std::min(nx / 3, ny / 3);
    if (width > most) width = most;
    if (!image_fits(dens.size(), nx, ny, is_complex ? 2 : 1, "BORDIM")) return;
    frame(nx, ny, width, [&](std::int64_t ix, std::int64_t iy) {
        const std::size_t k = at(ix, iy, ny);
        if (is_complex) {
            // A complex pixel takes two neighbouring values, real part first; the constant goes
            // into the real part alone.
            dens[2 * k] = value;
            dens[2 * k + 1] = 0.0;
        } else {
            dens[k] = value;
        }
    });
}

// Averages the pixels of the frame. The option must begin with "R"; on each error return ierr is 1
// and mean keeps the caller's value.
void edge_find(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny, double& mean,
               const std::int64_t& width, std::string_view option, std::string_view zero_mode, std::int64_t& ierr) {
    if (!option.starts_with("R")) {
        say("**ERROR: Incorrect option (EDGE_FIND)");
        write_free(6, "         Option = " + std::string(option.substr(0, static_cast<std::size_t>(len_ch(option)))));
        ierr = 1;
        return;
    }
    if (width > std::max(nx / 2, ny / 2)) {
        say("**ERROR: Strange width value (EDGE_FIND)");
        write_free(6, "         IWIDTH = " + std::to_string(width));
        ierr = 1;
        return;
    }
    if (!image_fits(dens.size(), nx, ny, 1, "EDGE_FIND")) {
        ierr = 1;
        return;
    }
    // A zero_mode beginning with "N" leaves pixels of exactly 0 out of both the sum and the count.
    const bool skip_zero = zero_mode.starts_with("N");
    double sum = 0.0;
    std::int64_t taken = 0;
    frame(nx, ny, width, [&](std::int64_t ix, std::int64_t iy) {
        const double v = dens[at(ix, iy, ny)];
        if (skip_zero && v == 0.0) return;
        sum += v;
        ++taken;
    });
    // With no pixel counted (a width below 1, or all of them skipped as zeros) the mean is 0, and
    // this still counts as success.
    mean = taken > 0 ? sum / static_cast<double>(taken) : 0.0;
    ierr = 0;
}

// Finds the density-weighted centre of the pixels above threshold within radius of the image
// centre. Offsets are taken from that centre, so the shifts are simply their negatives. In an 8 by
// 8 image the centre is (5, 5); a single counted pixel at (6, 5) gives xc = 6, yc = 5 and shift_x
// = -1.
void cmass(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny, const double& threshold,
           double& radius, double& xc, double& yc, double& shift_x, double& shift_y) {
    // Must come before r2 is formed, since radius is the caller's variable and may be changed by
    // this call.
    get1radius(radius, nx, ny);
    const double cx = static_cast<double>(nx / 2 + 1), cy = static_cast<double>(ny / 2 + 1);
    double m = 0.0, mx = 0.0, my = 0.0;
    if (image_fits(dens.size(), nx, ny, 1, "CMASS")) {
        const double r2 = radius * radius;
        for (std::int64_t ix = 1; ix <= nx; ++ix) {
            const double x = static_cast<double>(ix) - cx;
            for (std::int64_t iy = 1; iy <= ny; ++iy) {
                const double y = static_cast<double>(iy) - cy;
                const double v = dens[at(ix, iy, ny)];
                // The negated test drops NaN densities too; pixels exactly on the circle are kept,
                // those equal to the threshold are not.
                if (!(v > threshold) || x * x + y * y > r2) continue;
                m += v;
                mx += x * v;
                my += y * v;
            }
        }
    }
    // The total is 0 when no pixel qualifies or the image did not fit, and can also cancel to 0
    // when a negative threshold admits negative densities. The image centre is then returned, with
    // no shift.
    if (m != 0.0) {
        mx /= m;
        my /= m;
    } else {
        mx = my = 0.0;
    }
    xc = mx + cx;
    yc = my + cy;
    shift_x = -mx;
    shift_y = -my;
}

// Locates the maximum of the image. If the image does not fit the array, ix, iy and peak are left
// untouched.
void firstpeak(std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny, std::int64_t& ix,
               std::int64_t& iy, double& peak) {
    if (!image_fits(dens.size(), nx, ny, 1, "FIRSTPEAK")) return;
    double top = 0.0;
    std::int64_t index = 1;
    vr_max(dens, nx * ny, top, index);
    // vr_max numbers from 1.
    const std::int64_t k = std::clamp<std::int64_t>(index, 1, nx * ny) - 1;
    // The inverse of at(): with ny = 4, element 6 gives ix = 6 / 4 + 1 = 2 and iy = 6 % 4 + 1 = 3.
    ix = k / ny + 1;
    iy = k % ny + 1;
    // Read back through the clamped index, so the value always belongs to the position returned.
    peak = dens[static_cast<std::size_t>(k)];
}

void drawxline(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const double& x1,
               const double& y1, const double& x2, const double& y2, const double& value) {
    if (!image_fits(dens.size(), nx, ny, 1, "DRAWXLINE")) return;
    // itrunc would turn a NaN into a far negative coordinate and a line would be drawn towards it,
    // so such ends are refused first.
    if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) return;
    const Painter paint{dens, nx, ny};
    // Truncation toward zero rounds to the nearest pixel only for positive sums: 2.5 gives 3, but
    // -0.7 gives 0. Anything below 0.5 still ends at 0 or less and so stays outside the image.
    const std::int64_t ix1 = round_half(x1), ix2 = round_half(x2);
    const std::int64_t iy1 = round_half(y1), iy2 = round_half(y2);
    // Ends that round to the same line are drawn straight, which also keeps the slope below from
    // dividing by 0.
    if (ix1 == ix2) {
        if (ix1 >= 1 && ix1 <= nx) steps_inside(iy1, iy2, ny, [&](std::int64_t m) { paint.set(ix1, iy1 + m, value); });
        return;
    }
    if (iy1 == iy2) {
        if (iy1 >= 1 && iy1 <= ny) steps_inside(ix1, ix2, nx, [&](std::int64_t u) { paint.set(ix1 + u, iy1, value); });
        return;
    }
    const double t = (y2 - y1) / (x2 - x1);
    // Stepping along the axis with the larger extent leaves no gaps, as the other coordinate moves
    // by at most one pixel a step. From (1, 1) to (3, 5) t is 2 and s is 0.5, so iy runs 1 ... 5
    // while ix is 1, 2, 2, 3, 3. The unrounded start is used for the computed coordinate.
    if (std::abs(t) > 1.0) {
        const double s = (x2 - x1) / (y2 - y1);
        steps_inside(iy1, iy2, ny, [&](std::int64_t m) {
            paint.set(round_half(s * static_cast<double>(m) + x1), iy1 + m, value);
        });
    } else {
        steps_inside(ix1, ix2, nx, [&](std::int64_t u) {
            paint.set(ix1 + u, round_half(static_cast<double>(u) * t + y1), value);
        });
    }
}

// Draws one mark: cross wins over box and box over gauss, and with none of them set the image is
// unchanged.
void drawxpoint(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny, const double& x,
                const double& y, const std::int64_t& size_x, const std::int64_t& size_y, const double& sigma_x,
                const double& sigma_y, const double& value, const bool& cross, const bool& box, const bool& gauss,
                const bool& clear) {
    if (!image_fits(dens.size(), nx, ny, 1, "DRAWXPOINT")) return;
    if (std::isnan(x) || std::isnan(y)) return;
    const Painter paint{dens, nx, ny};
    const std::int64_t cx = round_half(x), cy = round_half(y);
    // Half-sizes are kept within the image's reach, so the rectangles below cannot overflow.
    const std::int64_t reach = std::max(nx, ny) + 4;
    // Integer halves make the mark an odd number of pixels wide: sizes 4 and 5 both give 2 pixels
    // on each side of the centre, size 1 the centre alone.
    const std::int64_t hx = std::clamp<std::int64_t>(size_x / 2, -reach, reach);
    const std::int64_t hy = std::clamp<std::int64_t>(size_y / 2, -reach, reach);
    if (cross) {
        // Clearing has to precede drawing, or it would erase the mark; it reaches one pixel beyond
        // the cross, two beyond the box.
        if (clear) paint.fill(cx - hx - 1, cx + hx + 1, cy - hy - 1, cy + hy + 1, 0.0);
        paint.fill(cx, cx, cy - hy, cy + hy, value);
        paint.fill(cx - hx, cx + hx, cy, cy, value);
    } else if (box) {
        if (clear) paint.fill(cx - hx - 2, cx + hx + 2, cy - hy - 2, cy + hy + 2, 0.0);
        paint.fill(cx - hx, cx + hx, cy - hy, cy + hy, value);
    } else if (gauss) {
        // The spot is cut at 3.5 sigma, so sigma 2 reaches 7 pixels each way. A result of -1 makes
        // the loops below empty and nothing is drawn.
        const auto half_range = [&](double sigma) {
            if (std::isnan(sigma)) return std::int64_t{-1};
            return std::clamp<std::int64_t>(round_half(3.5 * sigma), -1, reach);
        };
        const std::int64_t gx = half_range(sigma_x), gy = half_range(sigma_y);
        // A sigma that is not above 0 has no fall-off: its term is 0.
        const auto term = [](double d, double sigma) { return sigma > 0.0 ? d * d / (sigma * sigma) : 0.0; };
        // Pixels in this rectangle are replaced, not added to, and clear has no effect here.
        // Distances are measured from the unrounded x and y, so a centre between pixels leaves the
        // highest pixel below value.
        for (std::int64_t i = std::max<std::int64_t>(cx - gx, 1); i <= std::min(cx + gx, nx); ++i)
            for (std::int64_t j = std::max<std::int64_t>(cy - gy, 1); j <= std::min(cy + gy, ny); ++j)
                dens[at(i, j, ny)] = value * std::exp(-(term(static_cast<double>(i) - x, sigma_x) +
                                                        term(static_cast<double>(j) - y, sigma_y)));
    }
}

// Samples n evenly spaced points from (x1, y1) to (x2, y2), both ends included. The profile is
// left untouched when n is below 1 or either array is too small.
void inc2d_profile(std::span<const double> dens, std::span<double> profile, const std::int64_t& nx,
                   const std::int64_t& ny, const double& x1, const double& y1, const double& x2, const double& y2,
                   const std::int64_t& n) {
    if (n < 1) return;
    if (!vector_count_fits(n, 1, profile.size(), "points", "INC2D_PROFILE")) return;
    if (!image_fits(dens.size(), nx, ny, 1, "INC2D_PROFILE")) return;
    // A single point would otherwise divide by 0; it samples (x1, y1).
    const double steps = n > 1 ? static_cast<double>(n - 1) : 1.0;
    for (std::int64_t k = 1; k <= n; ++k) {
        const double f = static_cast<double>(k - 1) / steps;
        const double x = x1 + f * (x2 - x1), y = y1 + f * (y2 - y1);
        double v = 0.0;
        // Points off the image, or with a NaN coordinate, keep the 0 set above.
        if (x >= 1.0 && x <= static_cast<double>(nx) && y >= 1.0 && y <= static_cast<double>(ny)) {
            v = kInterpolationEmpty;
            inc2d_get_bilinear(v, x, y, dens, nx, ny, 1.0, false);
        }
        profile[static_cast<std::size_t>(k - 1)] = v;
    }
}

// Opens the file, settles the range and the number of points, then reads and samples each location
// in turn. profile is overwritten on every pass, so it ends up holding the last location read;
// with plt set each one is also written as a curve.
void get_profile_from_file(const std::string& file, std::int64_t& first, std::int64_t& last, const double& x1,
                           const double& y1, const double& x2, const double& y2, std::int64_t& n,
                           std::span<double> profile, const std::int64_t& capacity, const bool& plt,
                           const std::string& plt_file, std::int64_t& ierr) {
    // Stands for failure until the very end, so that an early return needs no assignment of its
    // own.
    ierr = 1;
    const std::string name = file.substr(0, static_cast<std::size_t>(len_ch(file)));
    const std::string plt_name = plt_file.substr(0, static_cast<std::size_t>(len_ch(plt_file)));
    Idat idat;
    idat.idat(99) = 1;  // read only
    std::int64_t num = 0, open_num = 0, lbuf = 0, plt_unit = 0;
    std::string type(4, ' ');
    std::string plt_path;
    bool plt_existed = false;

    // Every failure after the pair is open closes it (and the PLT file, removing one this call
    // created) before it returns.
    const auto fail = [&](std::initializer_list<std::string> lines) {
        say(*lines.begin());
        for (auto it = lines.begin() + 1; it != lines.end(); ++it) write_free(6, *it);
        // Still 0 if the open itself failed, in which case there is nothing to close.
        if (open_num != 0) closeim(open_num, idat);
        if (plt_unit != 0) {
            plt_close(plt_unit);
            std::error_code ec;
            // An empty path means that the name could not be resolved; no file is removed then.
            if (!plt_existed && !plt_path.empty()) std::filesystem::remove(plt_path, ec);
        }
        ierr = 1;
    };

    openim(num, name, idat, lbuf, "OLD", type);
    if (num == 0) return fail({"**ERROR: Cannot open input file", "         File = " + name});
    open_num = num;  // a failed read clears num; the pair is still closed through this one
    bool is_complex = false;
    checkup(first, last, idat, type, is_complex);
    std::int64_t nx = 0, ny = 0;
    get_idat_img_size_2d(idat, nx, ny);

    if (plt) {
        std::string work(8192, ' ');
        std::int64_t err = 0;
        defext(plt_name, work, ".plt", err);
        // The path is resolved and its existence noted before plt_open, because afterwards a file
        // created by this call could not be told from an older one.
        if (err == 0) {
            lognames(work, work);
            plt_path = work.substr(0, static_cast<std::size_t>(len_ch(work)));
            plt_existed = std::filesystem::exists(plt_path);
        }
        plt_unit = 77;
        plt_open(plt_unit, plt_name, "UNKNOWN");
        if (plt_unit == 0)
            return fail({"**ERROR: Cannot open output PLT file", kProfileRoutine, "         File = " + plt_name});
    }

    const double length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // One point per pixel of length plus one: (1, 1) to (4, 5) has length 5 and gives 6 points.
    // llround cannot represent an infinite, NaN or enormous length, so a count too large for real
    // arrays stands in and the next test refuses it. n is the caller's variable and keeps the
    // count needed even then.
    n = std::isfinite(length) && length < 1e15 ? std::llround(length) + 1 : INT64_MAX / 4;
    // Both the stated capacity and the real size of the span must hold n points.
    if (capacity < n || static_cast<std::int64_t>(profile.size()) < n)
        return fail({"**ERROR: Array to small to hold profile", kProfileRoutine,
                     "         Number of points = " + std::to_string(n),
                     "         Length of array  = " + std::to_string(capacity)});

    std::vector<double> image, points;
    // Complex data needs two values a pixel; the larger of this and lbuf is allocated because
    // getplane fills the buffer directly.
    const std::int64_t needed = count_of(nx, ny) * (is_complex ? 2 : 1);
    try {
        image.assign(static_cast<std::size_t>(std::max(lbuf, needed)), 0.0);
    } catch (const std::bad_alloc&) {
        return fail({"**ERROR: Cannot allocate image array", kProfileRoutine});
    }
    if (plt) {
        try {
            points.resize(static_cast<std::size_t>(n));
        } catch (const std::bad_alloc&) {
            return fail({"**ERROR: Cannot allocate profile array", kProfileRoutine});
        }
        for (std::int64_t k = 0; k < n; ++k) points[static_cast<std::size_t>(k)] = static_cast<double>(k + 1);
    }
    // Without a plot only the first location is read, since later ones would just overwrite its
    // profile; the caller's last is changed to match.
    if (!plt) last = first;

    std::string title = "Profile from:" + name;
    if (title.size() > 80) title = "Profile";
    std::string img_type(4, ' '), img_name(80, ' '), history(228, ' ');
    for (std::int64_t loc = first; loc <= last; ++loc) {
        getplane(num, idat, loc, image, img_type, img_name, history);
        if (num == 0)
            return fail({"**ERROR: Cannot read input image", kProfileRoutine,
                         "         Image = " + name + "," + std::to_string(loc)});
        inc2d_profile(image, profile, nx, ny, x1, y1, x2, y2, n);
        if (plt) {
            // A copy, so that the call cannot disturb the loop counter.
            std::int64_t curve = loc;
            if (!plt_wplot(plt_unit, title, "Intensity", "Image pixel #", profile, points, n, curve))
                return fail({"**ERROR: Cannot write output PLT file", kProfileRoutine, "         File = " + plt_name});
        }
    }

    closeim(open_num, idat);
    if (plt_unit != 0) {
        // Closing counts as part of writing: if it fails, a file created by this call is removed
        // and ierr stays 1.
        const bool closed = plt_close(plt_unit);
        plt_unit = 0;
        if (!closed) {
            std::error_code ec;
            if (!plt_existed && !plt_path.empty()) std::filesystem::remove(plt_path, ec);
            say("**ERROR: Cannot write output PLT file");
            write_free(6, kProfileRoutine);
            write_free(6, "         File = " + plt_name);
            return;
        }
    }
    ierr = 0;
}

}  // namespace kx
