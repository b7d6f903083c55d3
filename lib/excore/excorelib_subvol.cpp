// Sub-volumes of volume files (see excorelib_subvol.h).
#include "excore/excorelib_subvol.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "base/settings_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "excore/excore_detail.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"

namespace kx {

namespace {

using excore_detail::tr;
using excore_detail::num;
using excore_detail::is_comp;

// Copies a box of a volume into a new volume, section by section and line by line, and writes a
// fill value wherever the output lies outside the box. ec_subfile3d first queries the input,
// corrects the box and derives the output size, and only then opens both files. Output positions
// drive the loops: each is mapped back to an input position, and input is read only for those
// inside the box.
constexpr std::int64_t kTerminal = 6, kIxlp = 13, kIylp = 14, kIzlp = 61, kI4lp = 62, kLbuf = 98,
                       kReadonly = 99;

void say(std::initializer_list<std::string> lines) {
    write_empty(kTerminal);
    for (const std::string& l : lines) write_free(kTerminal, l);
}

}  // namespace

// The box is changed on the way: its starts are corrected and its sizes end up as the output
// sizes, borders included. A caller who reuses it must set the sizes again, or the next box grows
// by the borders.
void ec_subfile3d(EcSubVolume& box, std::string_view in, std::int64_t& first, std::int64_t& last,
                  std::string_view out, std::string_view routine, const bool& flag, std::int64_t& ierr) {
    ierr = 0;
    std::int64_t num1 = 0, num3 = 0;
    Idat h1, h3;
    // An empty list adds no message of its own; the units still open are closed and the closing
    // error line is printed in either case.
    auto fail = [&](std::initializer_list<std::string> lines) {
        if (lines.size() > 0) say(lines);
        if (num1 != 0) closeim(num1, h1);
        if (num3 != 0) closeim(num3, h3);
        say({"**ERROR: 3D subfile not finised successfully (EC_SUBFILE3D)"});
        ierr = 1;
    };
    std::int64_t loc = 1, ix = 0, iy = 0, n2d = 0, kind = 0, e = 0;
    std::string history(228, ' '), type(4, ' '), name(80, ' ');
    get_korvex_file_info(kTerminal, loc, in, h1, history, type, name, flag, ix, iy, n2d, kind, e);
    if (e != 0) {
        fail({});
        return;
    }
    const std::int64_t iz = h1.idat(kIzlp);
    if (iz <= 1) {
        fail({"**ERROR: Input file contains no 3D volume", "         X-dimension = " + num(ix),
              "         Y-dimension = " + num(iy), "         Z-dimension = " + num(iz)});
        return;
    }
    bool complex = false;
    checkup(first, last, h1, type, complex);
    complex = is_comp(type);
    EcSubVolume& b = box;
    if (b.x0 < 1 || b.x0 > ix) b.x0 = 1;
    if (b.y0 < 1 || b.y0 > iy) b.y0 = 1;
    // z0 is held within first..last, while x0 and y0 are held within the image; sizes out of range
    // become the whole axis.
    if (b.z0 < first || b.z0 > last) b.z0 = first;
    if (b.sx < 1 || b.sx > ix) b.sx = ix;
    if (b.sy < 1 || b.sy > iy) b.sy = iy;
    if (b.sz < 1 || b.sz > iz) b.sz = iz;
    std::int64_t x1 = 0, y1 = 0, z1 = 0;
    if (tr(b.mode).starts_with("C")) {
        // A box of s lines about the centre, also for an odd s.
        b.x0 = ix / 2 - b.sx / 2 + 1, x1 = b.x0 + b.sx - 1;
        b.y0 = iy / 2 - b.sy / 2 + 1, y1 = b.y0 + b.sy - 1;
        b.z0 = iz / 2 - b.sz / 2 + 1, z1 = b.z0 + b.sz - 1;
    } else {
        x1 = b.x0 + b.sx - 1, y1 = b.y0 + b.sy - 1, z1 = b.z0 + b.sz - 1;
    }
    // Start and size may each be valid and still reach too far: x0 = 90 with sx = 20 in 100 lines
    // is cut to 90..100, 11 lines.
    x1 = std::min(x1, ix), y1 = std::min(y1, iy);
    if (z1 > last) z1 = iz;
    // A box reaching beyond the file's locations would read what is not there.
    z1 = std::min(z1, n2d);
    // Returns with ierr 0 before any output is opened.
    if (b.x0 > x1 || b.y0 > y1 || b.z0 > z1) return;
    const std::int64_t ix2 = x1 - b.x0 + 1 + 2 * b.px, iy2 = y1 - b.y0 + 1 + 2 * b.py, iz2 = z1 - b.z0 + 1 + 2 * b.pz;
    b.sx = ix2, b.sy = iy2, b.sz = iz2;

    // f is the number of values per pixel, so l1 and l2 are whole input and output sections and m
    // is one line of each, the least that can work.
    const std::int64_t f = complex ? 2 : 1, l1 = ix * iy * f, l2 = ix2 * iy2 * f, m = (iy2 + iy) * f;
    std::int64_t bmax = 0;
    get_max_buffer(bmax);
    if (bmax < m) {
        fail({"**ERROR: Cannot allocate image buffers", "         Minimum needed : " + num(m),
              "         Available      : " + num(bmax)});
        return;
    }
    // Whole sections when both fit the buffer limit, else one line at a time.
    std::int64_t lb = bmax >= l1 + l2 ? 0 : -1;
    // The query above filled h1, so it is emptied first; setting the read-only flag before that
    // would lose it.
    h1 = Idat{};
    h1.idat(kReadonly) = 1;
    std::string t1(4, ' ');
    std::int64_t lb1 = lb;
    openim(num1, in, h1, lb1, "OLD", t1);
    if (num1 == 0) {
        fail({});
        return;
    }
    checkup(first, last, h1, t1, complex);
    // These are results for the caller; the loops below use the box and zin instead.
    first = 1, last = iz;
    std::string t3 = complex ? "COMP" : "REAL";
    put_idat_img_size_2d(h3, ix2, iy2);
    std::int64_t lb3 = lb;
    openim(num3, out, h3, lb3, "UNKNOWN", t3);
    if (num3 == 0) {
        fail({});
        return;
    }
    std::vector<double> d1, d3;
    const std::string rn = tr(routine);
    // The header after opening decides the size: one line when its buffer slot is -1, otherwise a
    // whole section.
    ea_alloc(d1, h1.idat(kLbuf) == -1 ? iy * f : l1, "DENS1", rn);
    ea_alloc(d3, h3.idat(kLbuf) == -1 ? iy2 * f : l2, "DENS2", rn);
    std::string t(4, ' '), nm(80, ' '), hs(228, ' '), oname(80, ' '), ohist(228, ' ');
    // Advances only on sections inside the box, so border sections consume no input.
    std::int64_t zin = b.z0;
    for (std::int64_t k = 1; k <= iz2; ++k) {
        // With pz = 2 and z0..z1 = 5..7, output sections 3..5 take inputs 5..7, while 1, 2, 6 and
        // 7 are all fill.
        const bool zin_box = k >= b.pz + 1 && k <= b.pz + z1 - b.z0 + 1;
        if (zin_box) {
            rdatim(num1, h1, zin, false, false, t, nm, hs);
            if (num1 == 0) {
                fail({});
                return;
            }
            if (zin == b.z0) {
                datpr(h1);
                histpr(h1);
            }
            ++zin;
        }
        std::string tt = t3;
        rdatim(num3, h3, k, true, false, tt, oname, ohist);
        if (num3 == 0) {
            fail({});
            return;
        }
        for (std::int64_t j = 1; j <= ix2; ++j) {
            const std::int64_t xin = b.x0 + j - b.px - 1;
            const bool inside = zin_box && xin >= b.x0 && xin <= x1;
            std::int64_t is = 0, ie = 0, os = 0, oe = 0;
            if (inside) {
                readim(num1, d1, xin, h1, false, false, is, ie);
                if (num1 == 0) {
                    fail({});
                    return;
                }
            }
            newlin(j, h3, os, oe);
            double* o = d3.data() + (os - 1);
            for (std::int64_t i = 1; i <= iy2; ++i) {
                const std::int64_t yin = b.y0 + i - b.py - 1;
                // Testing inside first matters: on a border line nothing was read and is stays 0,
                // so d1 must not be indexed.
                const bool in_y = inside && yin >= b.y0 && yin <= y1;
                // Complex pixels move as two neighbouring values, and a border pixel gets the fill
                // value in both.
                for (std::int64_t c = 0; c < f; ++c)
                    o[(i - 1) * f + c] = in_y ? d1[static_cast<std::size_t>(is - 1 + (yin - 1) * f + c)] : b.fill;
            }
            writim(num3, d3, j, h3, false, false);
            if (num3 == 0) {
                fail({});
                return;
            }
        }
        // nm and hs come from the last section read: leading border sections still have them
        // blank, trailing ones repeat those of the last box section.
        takeover(h1, nm, hs, h3, oname, ohist);
        // Set after takeover so that the header written carries the output's own section count.
        h3.idat(kI4lp) = 1;
        h3.idat(kIzlp) = iz2;
        std::string img(80, ' ');
        img.replace(0, 14, "THREED_SUBFILE");
        if (k == iz2) {
            datpr(h3);
            histpr(h3);
        }
        wdatim(num3, h3, k, "SUBFILE3D", "UNKNOWN", ohist, d3, false, false, t3, img);
        if (num3 == 0) {
            fail({});
            return;
        }
    }
    closeim(num1, h1);
    closeim(num3, h3);
    ierr = 0;
}

}  // namespace kx
