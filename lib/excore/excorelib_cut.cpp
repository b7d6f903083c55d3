// Cutting and padding of sub-images (see excorelib_cut.h).
#include "excore/excorelib_cut.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <numeric>
#include <vector>

#include "base/pltlib.h"
#include "base/system_lib.h"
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
using excore_detail::set_text;
using excore_detail::say;
using excore_detail::is_comp;

// kTerminal is an output unit, while the other constants are slot numbers of the integer header,
// read and set through idat(). The read-only slot has to be set before openim is called.
constexpr std::int64_t kTerminal = 6, kImn = 1, kIxlp = 13, kIylp = 14, kReadonly = 99;
// Even sizes in ascending order. The SQUARE search looks for the pair of neighbours that brackets
// the larger image side, so the order must be kept when sizes are added. The last entry serves
// only as an upper bound: a side of 10240 or more finds no bracket, and neither does one below 4.
constexpr std::int64_t kSquare[] = {
    4,    6,    8,    10,   12,   16,   18,   20,   24,   30,   32,   36,   40,   48,   50,   54,   60,   64,
    72,   80,   90,   96,   100,  108,  120,  128,  144,  160,  162,  180,  192,  200,  216,  240,  256,  288,
    300,  320,  324,  360,  384,  400,  432,  480,  486,  500,  512,  540,  576,  600,  640,  648,  720,  768,
    800,  864,  900,  960,  972,  1000, 1024, 1080, 1152, 1200, 1280, 1296, 1440, 1458, 1500, 1536, 1600, 1620,
    1728, 1800, 1920, 1944, 2000, 2048, 2160, 2304, 2400, 2500, 2560, 2592, 2700, 2880, 2916, 3000, 3072, 3200,
    3240, 3456, 3600, 3840, 3888, 4000, 4096, 4800, 5120, 6144, 7200, 8192, 9216, 10240};


}  // namespace

// The mode is settled first, then the size and origin of the cut-outs (or the tiling, or the list
// of box centres), and only then is the output opened, because its header needs the final size.
// After that one double loop serves all modes: images outside, cut-outs of one image inside, each
// copied line by line and finished with its own header. On return cut holds the size used and,
// outside the checker modes, the origin last used.
void ec_subfile(EcCut& cut, EcFile& in, const std::int64_t& lbuf_in, EcFile& out, const std::int64_t& lbuf_out,
                std::string& label, const std::int64_t& unit, const bool& print, std::int64_t& ierr) {
    const std::string routine = "EC_SUBFILE";
    ierr = 0;
    std::int64_t num1 = 0, num3 = 0, plt = 0;
    std::string created;
    // The units are captured by reference and a failing call leaves its unit at 0, so only what is
    // still open gets closed. Closing comes before the deletion of a file this call created. ierr
    // is set last because errline may not return; where it does, the caller of the lambda still
    // has to return by itself.
    auto fatal = [&](std::int64_t u, std::initializer_list<std::string> lines) {
        say(u, lines);
        if (plt != 0) plt_close(plt);
        if (num1 != 0) closeim(num1, in.idat);
        if (num3 != 0) closeim(num3, out.idat);
        if (!created.empty()) {
            std::int64_t derr = 0;
            delete_image_files(created, derr);
        }
        errline(routine);
        ierr = -1;
    };
    enum class M { Aperiodic, General, Genpad, Pad, Periodic, Best, Fixed, Smallpad, Square, Center } m;
    const std::string md = tr(cut.mode);
    if (md.empty()) {
        fatal(kTerminal, {"**ERROR: No CUT-IMAGE mode specified"});
        return;
    }
    bool round_up = false;
    if (md == "APERIODIC") m = M::Aperiodic;
    else if (md == "GENERAL") m = M::General;
    else if (md == "GENPAD") m = M::Genpad;
    else if (md == "PAD") m = M::Pad;
    else if (md == "PERIODIC") m = M::Periodic;
    else if (md == "BEST_CHECKERS") m = M::Best;
    else if (md == "FIXED_OVERLAP_CHECKERS") m = M::Fixed;
    else if (md == "SMALLPAD") m = M::Smallpad;
    else if (md.starts_with("SQUARE")) m = M::Square, round_up = md.size() > 6 && md[6] == 'U';
    else if (md == "CENTER") m = M::Center;
    else {
        fatal(unit, {"**ERROR: Unknown CUT-IMAGE mode = " + md});
        return;
    }
    const bool checkers = m == M::Periodic || m == M::Best || m == M::Fixed;
    std::int64_t dx = 0, dy = 0;
    // In the checker modes sx and sy arrive as overlaps. They are moved to dx and dy and cleared,
    // as the origin of each field is later computed from the tiling and not from cut.
    if (checkers) dx = cut.sx, dy = cut.sy, cut.sx = cut.sy = 0;

    // The coordinates of the boxes, sorted by location.
    std::vector<std::array<double, 5>> pts;
    std::vector<std::int64_t> order;
    if (m == M::Aperiodic) {
        plt = 11;
        plt_open(plt, tr(cut.plt), "READONLY");
        if (plt == 0) {
            fatal(kTerminal, {"**ERROR: Cannot open coordinates PLT file " + tr(cut.plt)});
            return;
        }
        double v[5];
        std::int64_t nv = 0, last_n = 3;
        for (;;) {
            std::int64_t n = 0;
            plt_xrcoos(plt, v[0], v[1], v[2], v[3], v[4], n);
            // plt_xrcoos reports the end of the file by setting the unit to 0, which also tells
            // fatal that there is nothing left to close here.
            if (plt == 0) break;
            pts.push_back({v[0], v[1], v[2], v[3], v[4]});
            last_n = n;
            ++nv;
        }
        if (nv > 0 && last_n < 3) {
            fatal(kTerminal, {"**ERROR: Less than three values found in coos file"});
            return;
        }
        // The index list is sorted, not the points, so that a point's place in the PLT file stays
        // known and can become its output location. Sorting by the third value brings the boxes of
        // one input image together, which saves header reads in the main loop. The bound i + 1 <
        // size also holds for an empty list, where size - 1 would wrap round.
        order.resize(pts.size());
        std::iota(order.begin(), order.end(), 0);
        for (std::size_t i = 0; i + 1 < order.size(); ++i)
            for (std::size_t j = i + 1; j < order.size(); ++j)
                if (pts[static_cast<std::size_t>(order[i])][2] > pts[static_cast<std::size_t>(order[j])][2])
                    std::swap(order[i], order[j]);
    }

    in.idat = Idat{};
    in.idat.idat(kReadonly) = 1;
    std::string t1(4, ' ');
    std::int64_t l1 = lbuf_in;
    openim(num1, in.file, in.idat, l1, "OLD", t1);
    if (num1 == 0) {
        fatal(kTerminal, {"**ERROR: Cannot open input file " + tr(in.file)});
        return;
    }
    set_text(in.status, "OLD");
    set_text(in.type, tr(t1));
    bool complex = false;
    checkup(in.first, in.last, in.idat, in.type, complex);
    // The type string filled by openim has the last word on whether the data are complex. The same
    // test is applied to the output type further down, so both sides are judged alike.
    complex = is_comp(t1);
    const std::int64_t ix = in.idat.idat(kIxlp), iy = in.idat.idat(kIylp);
    switch (m) {
        case M::Center: case M::Genpad: cut.sx = (ix - cut.ox) / 2 + 1, cut.sy = (iy - cut.oy) / 2 + 1; break;
        case M::Pad: cut.ox = 2 * ix, cut.oy = 2 * iy, cut.sx = (-ix) / 2 + 1, cut.sy = (-iy) / 2 + 1; break;
        case M::Smallpad:
            // Half as large again, from the halved side: ix = 100 gives ox = 150 and sx = -24, so
            // 25 zero lines come before the image.
            cut.ox = 3 * (ix / 2), cut.oy = 3 * (iy / 2);
            cut.sx = (ix - cut.ox) / 2 + 1, cut.sy = (iy - cut.oy) / 2 + 1;
            break;
        case M::Square: {
            const std::int64_t mx = std::max(ix, iy);
            std::int64_t s = 0;
            for (std::size_t i = 0; i + 1 < std::size(kSquare); ++i)
                if (kSquare[i] <= mx && mx < kSquare[i + 1]) {
                    s = round_up ? kSquare[i + 1] : kSquare[i];
                    break;
                }
            if (s == 0) {
                say(kTerminal, {"**WARNING: Image too large for FT check. Squaring only"});
                s = round_up ? std::max(cut.ox, cut.oy) : std::min(cut.ox, cut.oy);
            }
            cut.ox = cut.oy = s;
            cut.sx = (ix - s) / 2 + 1, cut.sy = (iy - s) / 2 + 1;
            break;
        }
        default: break;
    }
    // Checked after the mode has had its say, since several modes replace the size given by the
    // caller. It guards the buffer sizes and the tiling divisions below.
    if (cut.ox < 1 || cut.oy < 1) {
        fatal(kTerminal, {"**ERROR: Cut-out size " + num(cut.ox) + " x " + num(cut.oy) + " is not possible"});
        return;
    }

    // The tiling of the checker modes.
    std::int64_t nsubx = 1, nsuby = 1, ex = 0, ey = 0, rx = 0, ry = 0;
    if (checkers) {
        const std::int64_t fx = cut.ox, fy = cut.oy;
        if (iy < fy) {
            fatal(kTerminal, {"**ERROR: Wrong input/output line lengths: ",
                              "         Y (input) = " + num(iy) + " < " + "Y (output) = " + num(fy)});
            return;
        }
        if (ix < fx) {
            fatal(kTerminal, {"**ERROR: Wrong input/output number of lines: ",
                              "         X (input) = " + num(ix) + " < " + "X (output) = " + num(fx)});
            return;
        }
        const std::int64_t ly = iy - fy, lx = ix - fx, ty = fy - dy, tx = fx - dx;
        // An overlap as large as the field would never advance.
        if (ty < 1 || tx < 1) {
            fatal(kTerminal, {"**ERROR: Overlap not smaller than the field size: " + num(dx) + ", " + num(dy)});
            return;
        }
        // Fields advance by size less overlap. With iy = 1000, fy = 256 and dy = 56 the step is
        // 200 and ly is 744, which gives 4 fields and a rest of 144 pixels not covered at the far
        // end.
        nsuby = ly / ty + 1, ry = ly % ty, nsubx = lx / tx + 1, rx = lx % tx;
        // The rest is split between both margins: 144 becomes a start offset of 72 and a rest of
        // 72. An odd rest leaves the extra pixel at the far end.
        if (m == M::Fixed) ey = ry / 2, ry -= ry / 2, ex = rx / 2, rx -= rx / 2;
        // One more field is used and the overlap enlarged to suit, so the rest nearly vanishes. In
        // the example above, 744 / 4 gives a step of 186 and an overlap of 70; the 5 fields start
        // at 1, 187, 373, 559 and 745, and the last ends at pixel 1000. The new dx and dy are also
        // what the printout and the output headers show.
        if (m == M::Best) {
            dy = fy - ly / nsuby, ry = ly % nsuby, ey = ry / 2;
            dx = fx - lx / nsubx, rx = lx % nsubx, ex = rx / 2;
            ++nsuby, ++nsubx;
        }
        if (print) {
            say(kTerminal, {"  CUT-IMAGE/CHECKERS information:"});
            write_empty(kTerminal);
            for (const std::string& l :
                 {"  Overlap in X          : " + num(dx), "  Overlap in Y          : " + num(dy),
                  "  Number of fields in X : " + num(nsubx), "  Number of fields in Y : " + num(nsuby),
                  "  Starting point in X   : " + num(ex + 1), "  Starting point in Y   : " + num(ey + 1),
                  "  Rest in X             : " + num(rx), "  Rest in Y             : " + num(ry), std::string("  ")})
                write_free(kTerminal, l);
        }
    }

    // Output.
    out.idat = Idat{};
    put_idat_img_size_2d(out.idat, cut.ox, cut.oy);
    std::string t3 = tr(out.type).empty() ? tr(t1) : tr(out.type);
    t3.resize(4, ' ');
    bool exists = false;
    // Existence has to be asked before openim, which may create the file. Only a file that was not
    // there before is remembered in created, so a later failure never deletes output that already
    // existed.
    filexist(tr(out.file), exists, 2);
    std::int64_t l3 = lbuf_out;
    openim(num3, out.file, out.idat, l3, "UNKNOWN", t3);
    if (num3 != 0 && !exists) created = tr(out.file);
    if (num3 == 0) {
        fatal(kTerminal, {"**ERROR: Cannot open output file " + tr(out.file)});
        return;
    }
    // The copy loop moves values without converting them, one per pixel for real data and two for
    // complex data, so input and output must be of the same kind.
    if (is_comp(t3) != complex) {
        fatal(kTerminal, {"**ERROR: Cannot cut " + tr(t1) + " images into a " + tr(t3) + " file " + tr(out.file)});
        return;
    }
    set_text(out.status, "UNKNOWN");
    set_text(out.type, tr(t3));
    if (out.first < 1) out.first = 1;
    checkout(in.first, in.last, out.first, out.last);
    set_text(label, "SUBFILE/" + md);

    std::int64_t first = in.first, last = in.last;
    // The point list replaces the image range here: the outer loop runs once, and k = 1 is the
    // input location for points that carry none.
    if (m == M::Aperiodic) first = last = 1;
    const std::int64_t vals = complex ? 2 * iy : iy, ovals = complex ? 2 * cut.oy : cut.oy;
    std::vector<double> b1, b3;
    // When header slot 98 is -1 the buffer holds a single line, otherwise the whole image. The
    // position of a line in it therefore has to come from newlin or readim and must not be
    // computed from the line number.
    ea_alloc(b1, in.idat.idat(98) == -1 ? vals : ix * vals, "BUFFER", routine);
    ea_alloc(b3, out.idat.idat(98) == -1 ? ovals : cut.ox * ovals, "BUFFER3", routine);
    std::int64_t counter = out.first, last_read = 0;
    std::string t(4, ' '), nm(80, ' '), hs(228, ' ');
    if (m == M::Aperiodic) {
        write_empty(kTerminal);
        write_line(kTerminal, "    Output       Input           Coordinates");
        write_line(kTerminal, "    loc  #       loc #           X         Y");
        write_empty(kTerminal);
    }
    for (std::int64_t k = first; k <= last; ++k) {
        const std::int64_t cuts = m == M::Aperiodic ? static_cast<std::int64_t>(pts.size()) : nsubx * nsuby;
        for (std::int64_t c = 1; c <= cuts; ++c) {
            std::int64_t loc = k, oloc = counter, sx = cut.sx, sy = cut.sy;
            if (checkers) {
                // Fields run along Y first, then along X. With nsuby = 5, cut 7 has f = 6 and so
                // is the second field in Y of the second column in X.
                const std::int64_t f = c - 1;
                sy = ey + (f % nsuby) * (cut.oy - dy) + 1;
                sx = (f / nsuby) * (cut.ox - dx) + ex + 1;
            } else if (m == M::Aperiodic) {
                const std::int64_t o = order[static_cast<std::size_t>(c - 1)];
                const auto& pt = pts[static_cast<std::size_t>(o)];
                const std::int64_t x = std::llround(pt[0]), y = std::llround(pt[1]), l = std::llround(pt[2]);
                char row[80];
                std::snprintf(row, sizeof row, "%10lld  %10lld    %8lld  %8lld", static_cast<long long>(counter),
                              static_cast<long long>(l), static_cast<long long>(x), static_cast<long long>(y));
                write_line(unit, row);
                sx = x - cut.ox / 2, sy = y - cut.oy / 2;
                loc = l < 1 ? k : static_cast<std::int64_t>(std::trunc(pt[2]));
                // A point with a location goes to its own place in the PLT file (index + 1), so
                // the sorted processing order does not show in the output. Points without one are
                // simply numbered by counter.
                oloc = l < 1 ? counter : o + 1;
                cut.sx = sx, cut.sy = sy;
            }
            // Consecutive cuts from one image share a single header read. readim below takes no
            // location, so this read has to come before any line of a new image is fetched.
            if (loc != last_read) {
                rdatim(num1, in.idat, loc, false, false, t, in.name, in.history);
                if (num1 == 0) {
                    fatal(kTerminal, {"**ERROR: Cannot read input heder " + tr(in.file) + "," + num(loc)});
                    return;
                }
                last_read = loc;
                if (print && (k == in.first || m == M::Aperiodic)) {
                    datpr(in.idat);
                    histpr(in.idat);
                }
            }
            // rdatim gets copies and scratch strings, so that whatever it returns in them leaves
            // t3 and the output name and history alone.
            std::string tt = t3;
            rdatim(num3, out.idat, oloc, true, false, tt, nm, hs);
            if (num3 == 0) {
                fatal(kTerminal, {"**ERROR: Cannot prepare output heder " + tr(out.file) + "," + num(oloc)});
                return;
            }
            for (std::int64_t n = 1; n <= cut.ox; ++n) {
                std::int64_t os = 0, oe = 0;
                newlin(n, out.idat, os, oe);
                double* o = b3.data() + (os - 1);
                // Zeroed for every line because the buffer may be reused. Lines and pixels outside
                // the input are skipped below and keep this 0, which is all the padding modes
                // need.
                std::fill(o, o + ovals, 0.0);
                const std::int64_t r = n + sx - 1;
                if (r >= 1 && r <= ix) {
                    std::int64_t is = 0, ie = 0;
                    readim(num1, b1, r, in.idat, false, false, is, ie);
                    if (num1 == 0) {
                        fatal(kTerminal, {"**ERROR: Cannot read input image " + tr(in.file) + "," + num(loc)});
                        return;
                    }
                    const double* x = b1.data() + (is - 1);
                    const std::int64_t w = complex ? 2 : 1;
                    for (std::int64_t p = 1; p <= cut.oy; ++p) {
                        const std::int64_t q = p + sy - 1;
                        if (q < 1 || q > iy) continue;
                        for (std::int64_t e = 0; e < w; ++e) o[(p - 1) * w + e] = x[(q - 1) * w + e];
                    }
                }
                writim(num3, b3, n, out.idat, false, false);
                if (num3 == 0) {
                    fatal(kTerminal, {"**ERROR: Cannot dump output image " + tr(out.file) + "," + num(oloc)});
                    return;
                }
            }
            // The input header is carried over first and the entries of this cut-out are set
            // afterwards, so that these are the ones wdatim writes.
            takeover(in.idat, in.name, in.history, out.idat, out.name, out.history);
            put_idat_cut(out.idat, loc, sx, sy, (sx == 0 && sy == 0) ? 0 : 1);
            if (checkers) {
                put_into_idat(out.idat, "PICKEDGX", static_cast<double>(dx / 2), dx / 2);
                put_into_idat(out.idat, "PICKEDGY", static_cast<double>(dy / 2), dy / 2);
            }
            if (m == M::Aperiodic) {
                put_into_idat(out.idat, "CCC", cut.ccc, std::llround(cut.ccc));
                put_into_idat(out.idat, "LOCMICRO", static_cast<double>(loc), loc);
                // These record the first line and pixel of the box, not its centre: centre 100
                // with a size of 64 is stored as 68. LOCORIG receives the processing rank, which
                // can differ from the output location.
                put_into_idat(out.idat, "IXMICRO", static_cast<double>(sx), sx);
                put_into_idat(out.idat, "IYMICRO", static_cast<double>(sy), sy);
                put_into_idat(out.idat, "LOCORIG", static_cast<double>(counter), counter);
            }
            // The statistics carried over belong to the whole input image and would be wrong for a
            // part of it.
            put_idat_statistics(out.idat, 0.0, 0.0, 0.0, 0.0);
            out.idat.idat(kImn) = oloc;
            wdatim(num3, out.idat, oloc, label, "UNKNOWN", out.history, b3, false, false, t3, out.name);
            if (num3 == 0) {
                fatal(kTerminal, {"**ERROR: Cannot dump output header " + tr(out.file) + "," + num(oloc)});
                return;
            }
            if (print && counter == out.first) {
                datpr(out.idat);
                histpr(out.idat);
                write_empty(kTerminal);
            }
            if (print && first == last) marktime_percentage(unit, "Cut image", c, cuts);
            // Runs on across images: with 25 fields per image and out.first = 1, the second image
            // starts at output location 26.
            ++counter;
        }
        if (print && last > first) marktime_percentage(unit, "Cut image", k - first + 1, last - first + 1);
    }
    closeim(num1, in.idat);
    // Points are written in order of input location, so the one written last need not have the
    // highest output location. Positioning on location pts.size() before closing puts the header
    // of the last one into out.idat.
    if (m == M::Aperiodic && !pts.empty()) {
        // The image count covers every point.
        std::string tt = t3;
        rdatim(num3, out.idat, static_cast<std::int64_t>(pts.size()), false, false, tt, nm, hs);
    }
    closeim(num3, out.idat);
    ierr = 0;
}

}  // namespace kx
