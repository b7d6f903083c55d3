// The streak mask (see excorelib_streak.h).
#include "excore/excorelib_streak.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "excore/excore_detail.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"

namespace kx {

namespace {

using excore_detail::is_comp;
using excore_detail::num;
using excore_detail::say;
using excore_detail::set_text;
using excore_detail::tr;

// Replaces a rectangular window of each image by a one-dimensional profile, one mean per line or
// per pixel column. ec_streak checks the mode, opens one or two pairs, fits the window into the
// image and then handles one location at a time. Each location is read fully twice where it
// matters: the window's lines are summed first, then every line is read again, masked and written,
// with the header last. The profile and the line buffers are shared by all locations, and the
// local fail step closes and removes what was opened.
constexpr std::int64_t kTerminal = 6, kIxlp = 13, kIylp = 14, kReadonly = 99;

}  // namespace

// Starts with ierr 1 and sets it to 0 only on the last line, so every early return reports a
// failure. For a file masked onto itself num3 equals num1, and closing and header choice below
// depend on that.
void ec_streak(const std::int64_t& unit, const std::int64_t& lbuf, EcFile& in, EcFile& out, std::string& label,
               std::string_view mode, std::span<const double> window, const bool& zero_outside, const bool& centre,
               std::span<double> profile, std::int64_t& ierr) {
    ierr = 1;
    in.idat = Idat{};
    out.idat = Idat{};
    const std::string md = tr(mode);
    if (md != "VERTICAL" && md != "HORIZONTAL") {
        if (md.empty())
            say(unit, {"**ERROR: No mode specified (EC_STREAK)"});
        else
            say(unit, {"**ERROR: Unrecognised mode (EC_STREAK)", "         Mode = " + md});
        return;
    }
    const bool horizontal = md == "HORIZONTAL";
    // A missing window entry counts as 0, which the range checks below turn into the image border,
    // so an empty window selects the whole image.
    auto w = [&](std::size_t i) { return i < window.size() ? static_cast<std::int64_t>(std::lround(window[i])) : 0; };
    std::int64_t l1 = w(0), p1 = w(1), l2 = w(2), p2 = w(3);

    const std::string fin = tr(in.file), fout = tr(out.file);
    const bool same = fin == fout;
    std::int64_t num1 = 0, num3 = 0;
    std::string created;
    // Before the units are closed num3 is compared with num1, so a shared unit is not closed
    // twice. If a read has set num1 to 0, the copy in num3 still closes the shared unit. Only a
    // pair named in created is deleted, so an output that existed before stays.
    auto fail = [&](std::initializer_list<std::string> lines) {
        say(kTerminal, lines);
        if (num3 != 0 && num3 != num1) closeim(num3, out.idat);
        if (num1 != 0) closeim(num1, in.idat);
        if (!created.empty()) {
            std::int64_t e = 0;
            delete_image_files(created, e);
        }
    };
    // The flag must be set before openim and only for two separate files, because with one file
    // the same unit is also written.
    if (!same) in.idat.idat(kReadonly) = 1;
    std::int64_t lb1 = lbuf;
    openim(num1, fin, in.idat, lb1, "OLD", in.type);
    if (num1 == 0) return fail({"**ERROR: Cannot open input file (EC_STREAK)", "         File = " + fin});
    set_text(in.status, "OLD");
    bool complex = false;
    checkup(in.first, in.last, in.idat, in.type, complex);
    complex = complex || is_comp(in.type);
    const std::int64_t ix = in.idat.idat(kIxlp), iy = in.idat.idat(kIylp);
    set_text(out.type, tr(in.type));
    bool in_place = false;
    std::int64_t lb3 = lb1;
    if (same) {
        num3 = num1;
        set_text(out.status, "OLD");
        if (out.first == 0 || out.first == in.first) {
            in_place = true;
            out.first = in.first, out.last = in.last;
        } else {
            // Location m is written before later inputs are read: copying 1..4 to start at 2 would
            // overwrite location 2 while handling location 1. A start below in.first passes, as
            // each output location then lies below the input just read.
            if (out.first > in.first && out.first <= in.last)
                return fail({"**ERROR: Overlapping locations (EC_STREAK)"});
            out.last = in.last + out.first - in.first;
            out.idat = in.idat;
        }
    } else {
        set_text(out.status, "UNKNOWN");
        // A complex input stays complex: as REAL its lines would be cut to half their values.
        set_text(out.type, complex ? "COMP" : "REAL");
        put_idat_img_size_2d(out.idat, ix, iy);
        bool exists = false;
        filexist(fout, exists, 2);
        // Existence is asked before openim, which may create the pair, and the name is noted
        // before the open so that a failed open is cleaned up too.
        if (!exists) created = fout;
        lb3 = lbuf;
        openim(num3, fout, out.idat, lb3, "UNKNOWN", out.type);
        if (num3 == 0) return fail({"**ERROR: Cannot open output file (EC_STREAK)", "         File = " + fout});
        checkout(in.first, in.last, out.first, out.last);
    }

    // The window inside the image.
    if (l1 < 1 || l1 > ix) l1 = 1;
    if (l2 < 1 || l2 > ix) l2 = ix;
    if (p1 < 1 || p1 > iy) p1 = 1;
    if (p2 < 1 || p2 > iy) p2 = iy;
    const std::int64_t n = horizontal ? ix : iy, h = n / 2, e = n % 2 == 0 ? 1 : 0;
    // References, not copies: moving a2 moves l2 or p2 itself, so the sums, the mask and the label
    // all use the changed window.
    std::int64_t& a1 = horizontal ? l1 : p1;
    std::int64_t& a2 = horizontal ? l2 : p2;
    // Centred means a1 + a2 = n + 1 for both parities: n = 8 gives h = 4, e = 1 and a sum of 9
    // (1..8 or 3..6), n = 9 gives e = 0 and a sum of 10.
    if (a1 + a2 + e != 2 * h + 2) {
        say(unit, {horizontal ? "**WARNING: Mask is not centered in vertical direction (EC_STREAK)"
                              : "**WARNING: Mask is not centered in horizontal direction (EC_STREAK)"});
        write_empty(unit);
        // The symmetric end, kept inside the image.
        if (centre) a2 = std::min(2 * h + 2 - a1, n);
    }

    std::vector<double> own_prof, own_in, own_out;
    std::span<double> prof = profile;
    if (static_cast<std::int64_t>(prof.size()) < n) {
        own_prof.assign(static_cast<std::size_t>(n), 0.0);
        prof = own_prof;
    }
    // The vector is passed in from outside because the returned span may point into it and must
    // stay valid through the location loop.
    auto buffer_of = [](std::span<double> given, std::int64_t len, std::vector<double>& own, const char* nm) {
        if (static_cast<std::int64_t>(given.size()) >= len) return given;
        ea_alloc(own, len, nm, "EC_STREAK");
        return std::span<double>(own);
    };
    std::span<double> ib = buffer_of(in.buffer, lb1, own_in, "DENS1");
    std::span<double> ob = buffer_of(out.buffer, lb3, own_out, "DENS2");

    label.assign(std::string("STREAK/TOP-LEFT:") + fmt_i(l1, 5) + fmt_i(p1, 5) + " BOTTM-RIGHT:" + fmt_i(l2, 5) +
                 fmt_i(p2, 5));
    // Lines and headers go out through the header that belongs to the target: in.idat when in
    // place, otherwise out.idat, even if both share one unit.
    Idat& ho = in_place ? in.idat : out.idat;
    const std::int64_t onum = in_place ? num1 : num3;
    for (std::int64_t k = in.first; k <= in.last; ++k) {
        const std::int64_t m = out.first + (k - in.first);
        // Without this reset the sums of the previous location would leak into the next. On return
        // a large enough caller's profile holds the last location's values.
        std::fill(prof.begin(), prof.begin() + n, 0.0);
        rdatim(num1, in.idat, k, false, false, in.type, in.name, in.history);
        if (num1 == 0)
            return fail({"**ERROR: Cannot read input header (EC_STREAK)", "         File     = " + fin,
                         "         Location = " + num(k)});
        if (!in_place) {
            // A copy is passed, so whatever the call writes there cannot change out.type for the
            // following locations.
            std::string t = out.type;
            rdatim(num3, out.idat, m, true, false, t, out.name, out.history);
            if (num3 == 0)
                return fail({"**ERROR: Cannot prepare header (EC_STREAK)", "         File     = " + fout,
                             "         Location = " + num(m)});
        }
        // Reports and cleans up by itself, so its callers only have to return when it gives false.
        auto read_line = [&](std::int64_t x, std::int64_t& is, std::int64_t& ie) {
            readim(num1, ib, x, in.idat, false, false, is, ie);
            if (num1 == 0)
                fail({"**ERROR: Cannot read input file (EC_STREAK)", "         File     = " + fin,
                      "         Location = " + num(k), "         Line     = " + num(x)});
            return num1 != 0;
        };
        for (std::int64_t x = l1; x <= l2; ++x) {
            std::int64_t is = 0, ie = 0;
            if (!read_line(x, is, ie)) return;
            for (std::int64_t j = is; j <= ie; ++j) {
                // Buffer positions start at is, window pixels at 1. With is = 5, j = 7 is pixel 3
                // and adds to entry x - 1 (HORIZONTAL) or entry 2 (VERTICAL).
                const std::int64_t p = j - is + 1;
                if (p >= p1 && p <= p2) prof[std::size_t((horizontal ? x : p) - 1)] += ib[std::size_t(j - 1)];
            }
        }
        // The divisor is the extent across the streak: pixels 3..10 give 8 in HORIZONTAL mode. It
        // can be 0 or less for crossed bounds, hence the test before dividing.
        const std::int64_t count = horizontal ? p2 - p1 + 1 : l2 - l1 + 1;
        if (count > 0)
            for (std::int64_t i = 0; i < n; ++i) prof[std::size_t(i)] /= double(count);
        if (centre)
            for (std::int64_t i = 0; i < n / 2; ++i) {
                const double mean = (prof[std::size_t(i)] + prof[std::size_t(n - 1 - i)]) / 2;
                prof[std::size_t(i)] = prof[std::size_t(n - 1 - i)] = mean;
            }
        // Must follow the complete summing pass: in place, these writes replace the very values
        // the means are made from.
        for (std::int64_t x = 1; x <= ix; ++x) {
            std::int64_t is = 0, ie = 0, os = 0, oe = 0;
            if (!read_line(x, is, ie)) return;
            newlin(x, ho, os, oe);
            for (std::int64_t j = is; j <= ie && os + (j - is) <= oe; ++j) {
                const std::int64_t p = j - is + 1;
                const bool inside = x >= l1 && x <= l2 && p >= p1 && p <= p2;
                ob[std::size_t(os - 1 + (j - is))] = inside       ? prof[std::size_t((horizontal ? x : p) - 1)]
                                                     : zero_outside ? 0.0
                                                                    : ib[std::size_t(j - 1)];
            }
            // The unit goes in as a copy. When the write sets it to 0, num1 and num3 keep their
            // numbers and fail can still close them.
            std::int64_t wn = onum;
            writim(wn, ob, x, ho, false, false);
            if (wn == 0)
                return fail({"**ERROR: Cannot dump output to file (EC_STREAK)",
                             "         File     = " + (in_place ? fin : fout),
                             "         Location = " + num(in_place ? k : m), "         Line     = " + num(x)});
        }
        std::int64_t wn = onum;
        if (in_place) {
            if (complex) set_text(in.type, "COMP");
            wdatim(wn, in.idat, k, label, in.status, in.history, ob, false, false, in.type, in.name);
        } else {
            takeover(in.idat, in.name, in.history, out.idat, out.name, out.history);
            wdatim(wn, out.idat, m, label, out.status, out.history, ob, false, false, out.type, out.name);
        }
        if (wn == 0)
            return fail({"**ERROR: Cannot dump output header (EC_STREAK)",
                         "         File     = " + (in_place ? fin : fout),
                         "         Location = " + num(in_place ? k : m)});
    }
    created.clear();
    if (num3 != 0 && num3 != num1) closeim(num3, out.idat);
    // For other locations of the same file the unit is closed here once, with out.idat, the header
    // its writes used.
    closeim(num1, in_place || !same ? in.idat : out.idat);
    ierr = 0;
}

}  // namespace kx
