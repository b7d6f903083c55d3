// Out-of-core filters of volume files (see 3d_excorelib_filters.h).
#include "excore/3d_excorelib_filters.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/fortran_format.h"
#include "base/settings_lib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "excore/3d_bufflib.h"
#include "excore/excore_detail.h"
#include "excore/excorelib_arith.h"
#include "fft/3d_fftlib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"
#include "inc2d/dadadulib.h"
#include "inc3d/inc3d_io_lib.h"

namespace kx {

namespace {

using excore_detail::is_comp;
using excore_detail::num;
using excore_detail::say;
using excore_detail::set_text;
using excore_detail::tr;

// Filters volume files section by section and writes the result to an image file: normalisation, a
// shell mask, smoothing and morphology, and a filter applied in Fourier space. The first three
// open their files through Opened, which tracks both handles and whether the output pair is new,
// so that a failed run can take back what it created. The shell mask and the smoothing read voxels
// through a read-only PlaneCache, since a neighbourhood spans several sections, and collect one
// output section before dumplane writes it. Normalisation needs no neighbours and works on lines
// or whole sections. The Fourier filter leaves file handling to the transform routines and chooses
// between a combined way and three separate steps.
constexpr std::int64_t kTerminal = 6, kImn = 1, kIfol = 2, kIylp = 14, kIzlp = 61, kI4lp = 62,
                       kWritim = 95, kLbuf = 98, kReadonly = 99;

// Ask this before openim or a transform routine gets the name: the answer decides whether a failed
// run may delete the pair, and once the pair has been created the question no longer tells new
// from old.
bool pair_exists(std::string_view name) {
    bool e = false;
    filexist(std::string(name), e, 2);
    return e;
}

// Closes what is open and removes the output pair when this call created it.
struct Opened {
    // A handle of 0 means not open. There is no destructor, so a return after a successful openim
    // has to go through close_all or discard. The string created stays empty when the output
    // existed before, and that is what keeps discard from deleting a user's file.
    std::int64_t num1 = 0, num3 = 0;
    Idat h1, h3;
    std::string created;
    void close_all() {
        if (num1 != 0) closeim(num1, h1);
        if (num3 != 0) closeim(num3, h3);
        num1 = num3 = 0;
    }
    // Closes before deleting, so that no handle is left on the removed pair. Since created is then
    // cleared and the handles are 0, a second call does nothing.
    void discard() {
        close_all();
        if (!created.empty()) {
            std::int64_t e = 0;
            delete_image_files(created, e);
            created.clear();
        }
    }
};

// One neighbourhood offset and its length.
struct Offset {
    // Steps in voxels along the three axes; d is their Euclidean length and is 0 for the voxel
    // itself.
    std::int64_t dx, dy, dz;
    double d;
};

// The offsets of length at most `radius` within -r..r on each axis, dz outer, dy, dx inner.
std::vector<Offset> neighbourhood(double radius, std::int64_t r) {
    // The bound r only limits the loops; the length test decides. Radius 1 with r = 1 tries 27
    // offsets and keeps 7, the centre and its six face neighbours; radius 1.5 also admits the
    // twelve at 1.414 and keeps 19. A negative radius gives an empty table, without even the
    // centre.
    std::vector<Offset> v;
    for (std::int64_t dz = -r; dz <= r; ++dz)
        for (std::int64_t dy = -r; dy <= r; ++dy)
            for (std::int64_t dx = -r; dx <= r; ++dx) {
                const double d = std::sqrt(double(dx * dx + dy * dy + dz * dz));
                if (d <= radius) v.push_back({dx, dy, dz, d});
            }
    return v;
}

std::string g(double v) { return tr(fmt_g(v, 15, 7)); }

}  // namespace

// ---- Normalisation --------------------------------------------------------------------------------

void ec_norm3d(std::string_view file_in, std::string_view file_out, std::span<double> buffer,
               const std::int64_t& lbuf, std::int64_t& first, std::int64_t& last, std::string& mode,
               double& target, const std::int64_t& unused, const bool& print, const std::int64_t& unit,
               std::int64_t& ierr) {
    (void)unused;
    // Error 1 is set first so that an early return reports failure; only the last line sets 0. The
    // work runs in two passes: ec_survey gets average and sigma, then the sections are rewritten
    // as (v - average) * f.
    ierr = 1;
    // The choice has to be taken here, because mode itself is overwritten with "GLOBAL" for the
    // survey below.
    const bool normvar = !tr(mode).empty() && tr(mode).front() == 'N';
    const std::string label = normvar ? "NORM3D(NORMVAR)" : "NORM3D(ZEROFLOAT)";
    const std::string in = tr(file_in), out = tr(file_out);

    // Global statistics of the range first.
    const std::int64_t npos = std::max<std::int64_t>(1, last - first + 1);
    std::vector<std::int64_t> ixmax, iymax;
    // One entry per location of the range, and at least one even when last lies below first.
    ea_alloc(ixmax, npos, "IXMAX", "EC_NORM3D");
    ea_alloc(iymax, npos, "IYMAX", "EC_NORM3D");
    std::vector<double> params(8, 0.0);
    set_text(mode, "GLOBAL");
    bool headers = false, sprint = false;
    std::int64_t e = 0;
    ec_survey(unit, 0, lbuf, in, buffer, first, last, ixmax, iymax, npos, params, "GLOBAL", headers, sprint, e);
    if (e != 0) {
        say(kTerminal, {"**ERROR: EC_SURVEY not terminated successfully (EC_NORM3D)", "         File = " + in});
        return;
    }
    const double a = params[2], s = params[4];
    double f = 1.0;
    // With sigma 4 and target 10 the factor is 2.5, so a value of 7 in a volume of average 3
    // becomes 10. A sigma of 0 would divide by zero; the factor then stays 1 and only the average
    // is subtracted.
    if (normvar) {
        f = s != 0.0 ? target / s : 1.0;
    } else {
        // Without scaling the spread does not change, so the caller's target is set to the sigma
        // found, which is also what gets printed as the new one.
        target = s;
    }
    if (print) {
        write_empty(unit);
        write_free(unit, "Old average density = " + g(a));
        write_free(unit, "Old sigma           = " + g(s));
        write_empty(unit);
        write_free(unit, "New average density = " + g(0.0));
        write_free(unit, "New sigma           = " + g(target));
    }

    const bool same = in == out;
    Opened o;
    // When input and output are the same file the results go back through num1, so the input must
    // then be opened for writing.
    o.h1.idat(kReadonly) = same ? 0 : 1;
    std::string t1(4, ' ');
    std::int64_t lb1 = lbuf;
    openim(o.num1, in, o.h1, lb1, "OLD", t1);
    if (o.num1 == 0) {
        say(kTerminal, {"**ERROR: Cannot open 3D volume input file EC_NORM3D", "         File = " + in});
        return;
    }
    bool complex = false;
    checkup(first, last, o.h1, t1, complex);
    if (complex || is_comp(t1)) {
        say(unit, {"**ERROR: No complex data allowed EC_NORM3D"});
        o.close_all();
        return;
    }
    std::int64_t ix = 0, iy = 0, iz = 0;
    get_idat_img_size_3d(o.h1, ix, iy, iz);
    if (iz <= 1) {
        say(kTerminal, {"**ERROR: Input file contains no 3D volume", "         X-dimension = " + num(ix),
                        "         Y-dimension = " + num(iy), "         Z-dimension = " + num(iz)});
        o.close_all();
        return;
    }
    // From here the range is the sections of one volume, and the caller's first and last are
    // changed to match.
    first = 1, last = iz;
    std::vector<double> b1, b3;
    // An output of the input's line layout is written from the input's buffer, normalised in
    // place: one buffer of a section less to fill and to keep.
    std::vector<double>* bo = &b1;
    std::string t3 = "REAL";
    if (!same) {
        // The name is noted before openim, which may create the pair, so that any failure after
        // this point can remove a new output.
        if (!pair_exists(out)) o.created = out;
        put_idat_img_size_3d(o.h3, ix, iy, iz);
        std::int64_t lb3 = lbuf;
        openim(o.num3, out, o.h3, lb3, "UNKNOWN", t3);
        if (o.num3 == 0) {
            say(kTerminal, {"**ERROR: Cannot open 3D volume output file EC_NORM3D", "         File = " + out});
            o.discard();
            return;
        }
        std::int64_t fo = 1, lo = 0;
        checkout(first, last, fo, lo);
        // Sharing b1 works only while a line sits at the same place in both buffers. With a
        // different buffer length or line length the output needs a buffer of its own, and bo is
        // pointed at it.
        if (lb3 != lb1 || o.h3.idat(kIylp) != o.h1.idat(kIylp)) {
            ea_alloc(b3, lb3, "DENS2", "EC_NORM3D");
            bo = &b3;
        }
    }
    // One line of n values, (v - a) * f, from `from` into `to` (the same place in place).
    const auto normalise = [a, f](const double* from, double* to, std::int64_t n) {
        excore_detail::map_line(from, to, n, [a, f](double v) { return (v - a) * f; });
    };
    // A REAL input into a second file, both in whole sections: each section read and written in
    // single precision, the values as the double precision way gives them.
    const bool singles = !same && tr(t1) == "REAL" && o.h1.idat(kLbuf) != -1 && o.h3.idat(kLbuf) != -1;
    std::vector<float> in_section, out_section;
    // Either the two single precision sections or the line buffer b1 is allocated, never both.
    // With singles the line loop below, which is the user of b1, does not run.
    if (singles) {
        ea_alloc(in_section, ix * iy, "DENS1", "EC_NORM3D");
        ea_alloc(out_section, ix * iy, "DENS2", "EC_NORM3D");
    } else {
        ea_alloc(b1, lb1, "DENS1", "EC_NORM3D");
    }
    std::string t(4, ' '), nm(80, ' '), hs(228, ' '), oname(80, ' '), ohist(228, ' ');
    for (std::int64_t k = 1; k <= iz; ++k) {
        if (print && k == 1) {
            datpr(o.h1);
            histpr(o.h1);
        }
        // Header first, then data, then wdatim, for each section. The library reports a failure by
        // clearing the handle, hence the test after each call. When working in place created is
        // empty, so discard only closes, and sections before k stay normalised.
        rdatim(o.num1, o.h1, k, false, false, t, nm, hs);
        if (o.num1 == 0) return o.discard();
        if (!same) {
            // A copy is passed so that t3 remains the output type for the following sections,
            // whatever rdatim leaves in its type argument.
            std::string tt = t3;
            rdatim(o.num3, o.h3, k, true, false, tt, oname, ohist);
            if (o.num3 == 0) return o.discard();
        }
        if (singles) {
            read_imag(o.num1, k, "REAL", o.h1, std::span<float>(in_section));
            if (o.num1 == 0) return o.discard();
            // Subtraction and scaling are done in double and rounded to float once, at the end;
            // computing in float would round at each step and could give other values than the
            // line way.
            std::transform(in_section.begin(), in_section.end(), out_section.begin(),
                           [a, f](float v) { return static_cast<float>((static_cast<double>(v) - a) * f); });
            write_imag(o.num3, k, o.h3, std::span<const float>(out_section));
            if (o.num3 == 0) return o.discard();
            // Set by hand because this way writes its data with write_imag and does not pass
            // through writim.
            o.h3.idat(kWritim) = 1;
        }
        for (std::int64_t x = 1; x <= ix && !singles; ++x) {
            std::int64_t is = 0, ie = 0;
            readim(o.num1, b1, x, o.h1, false, false, is, ie);
            if (o.num1 == 0) return o.discard();
            if (same) {
                // The bounds is and ie count from 1 and are both included: is = 101 and ie = 200
                // mean 100 values starting at b1[100].
                normalise(b1.data() + (is - 1), b1.data() + (is - 1), ie - is + 1);
                writim(o.num1, b1, x, o.h1, false, false);
                if (o.num1 == 0) return o.discard();
            } else {
                std::int64_t os = 0, oe = 0;
                // The output line has its own position, which may differ from the input's when bo
                // is a separate buffer. The copy below is limited to the shorter of the two lines,
                // so neither is overrun.
                newlin(x, o.h3, os, oe);
                normalise(b1.data() + (is - 1), bo->data() + (os - 1), std::min(ie - is, oe - os) + 1);
                writim(o.num3, *bo, x, o.h3, false, false);
                if (o.num3 == 0) return o.discard();
            }
        }
        if (same) {
            // The values have changed, so statistics held from before no longer describe them and
            // must not go out with the header.
            excore_detail::clear_statistics(o.h1);
            wdatim(o.num1, o.h1, k, label, "OLD", hs, b1, false, false, t, nm);
            if (o.num1 == 0) return o.discard();
        } else {
            takeover(o.h1, nm, hs, o.h3, oname, ohist);
            // Comes after takeover, so that statistics brought over from the input header are
            // cleared as well.
            excore_detail::clear_statistics(o.h3);
            if (print && k == iz) {
                datpr(o.h3);
                histpr(o.h3);
            }
            wdatim(o.num3, o.h3, k, label, "UNKNOWN", ohist, *bo, false, false, t3, oname);
            if (o.num3 == 0) return o.discard();
        }
    }
    o.close_all();
    ierr = 0;
}

// ---- Shell mask -----------------------------------------------------------------------------------

void ec_shell3d(std::string_view file_in, std::string_view file_out, const double& diameter,
                const double& threshold, const double& shell, const double& background, std::int64_t& n_above,
                std::int64_t& n_shell, std::int64_t& n_offsets, std::string_view routine, std::int64_t& ierr) {
    // A voxel above the threshold becomes shell when some voxel within diameter/2 of it is at or
    // below the threshold; everything else becomes background, the interior of the object
    // included. Error and counts are set first so that an early return leaves defined values.
    ierr = 1;
    n_above = n_shell = n_offsets = 0;
    const std::string in = tr(file_in), out = tr(file_out), rn = tr(routine);
    Opened o;
    // The input is still read for neighbours, and dropped planes may be read again, after earlier
    // sections have been written. Writing into the same file would feed masked values back into
    // the test.
    if (in == out) {
        say(kTerminal, {"**ERROR: Input and output file must differ (EC_SHELL3D)", "         File = " + in});
        return;
    }
    o.h1.idat(kReadonly) = 1;
    std::string t1(4, ' ');
    std::int64_t lb = 0;
    openim(o.num1, in, o.h1, lb, "OLD", t1);
    if (o.num1 == 0) return;
    std::int64_t first = 1, last = 1;
    bool complex = false;
    checkup(first, last, o.h1, t1, complex);
    std::int64_t ix = 0, iy = 0, iz = 0;
    get_idat_img_size_3d(o.h1, ix, iy, iz);
    if (complex || is_comp(t1)) {
        say(kTerminal, {"**ERROR: Complex images are not supported"});
        // Closing is enough up to here, because no output has been opened yet.
        return o.close_all();
    }
    if (iz <= 1) {
        say(kTerminal, {"**ERROR: Input file contains no 3D volume",
                        "         X = " + num(ix) + ", Y = " + num(iy) + ", Z = " + num(iz)});
        write_empty(kTerminal);
        return o.close_all();
    }
    // The cache: the whole volume when it fits the buffer limit, else what does, at least one
    // plane. (The volume itself is the most a cache can use; a larger buffer is never asked for.)
    const std::int64_t m = std::max({ix, iy, iz});
    std::int64_t bmax = 0;
    get_max_buffer(bmax);
    // The two index arrays of m entries each come off the limit. For 200 x 100 x 50 voxels v is
    // 1000000, m is 200 and p is 40000; a limit of 500400 leaves b = 500000, and the cache then
    // holds 25 of the 50 planes. Since p is the square of the longer side, it is never less than a
    // plane of ix * iy, so a buffer that passes the test can hold one.
    const std::int64_t b = bmax - 2 * m, v = ix * iy * iz, p = std::max(ix, iy) * std::max(ix, iy);
    std::int64_t words = v;
    if (b < v) {
        if (b < p) {
            say(kTerminal, {"**ERROR: Cannot allocate big 3D buffer", "         Minimum needed : " + num(p),
                            "         Available      : " + num(b)});
            return o.close_all();
        }
        words = b;
        say(kTerminal, {"**WARNING: Cannot load 3D volume in core", "           Calculations can take some time"});
        write_empty(kTerminal);
    }
    if (!pair_exists(out)) o.created = out;
    put_idat_img_size_3d(o.h3, ix, iy, iz);
    // The output asks for the element type of the input; complex types were turned away above.
    std::string t3 = t1;
    std::int64_t lb3 = 0;
    openim(o.num3, out, o.h3, lb3, "UNKNOWN", t3);
    if (o.num3 == 0) return o.discard();
    std::int64_t fo = 1, lo = 0;
    checkout(first, last, fo, lo);

    std::vector<double> big, sec;
    std::vector<std::int64_t> izp, ibp;
    ea_alloc(big, words, "BIG_3D_BUFF1", rn);
    ea_alloc(sec, ix * iy, "DENS2", rn);
    // The cache needs iz entries here and at most iz in the slot array; m covers both.
    ea_alloc(izp, m, "I_Z_POINTER1", rn);
    ea_alloc(ibp, m, "I_BUF_POINTER1", rn);

    // The offset table holds every offset found (the centre always among them for D >= 0).
    const std::vector<Offset> table =
        neighbourhood(diameter / 2, static_cast<std::int64_t>(1 + diameter / 2));
    // For diameter 5 the radius is 2.5 and the loops run from -3 to 3; offsets with a 3 on any
    // axis fail the length test, and 81 remain. For diameter 0 only the centre remains, and no
    // voxel can become shell.
    n_offsets = static_cast<std::int64_t>(table.size());

    PlaneCache c;
    // The spans point into the local vectors, which must not be resized or destroyed while the
    // cache is in use.
    c.big_3d_buff = big;
    c.i_z_pointer = izp;
    c.i_buf_pointer = ibp;
    c.max_buff_size = words;
    // Read-only use: a replaced plane is simply dropped, and init_3d_buffer returns before the
    // step that writes zeros to a new volume. Setting this to true could modify the input file.
    c.write_buffer = false;
    c.ixlp = ix, c.iylp = iy, c.izlp = iz;
    c.num = o.num1;
    // The cache works on its own copy of the header, from which the voxel routines take the line
    // count and line length; o.h1 is not touched by its reads.
    c.idat = o.h1;
    set_text(c.name, in);
    set_text(c.type, t1);
    set_text(c.status, "OLD");
    std::int64_t loc3d = 1;
    init_3d_buffer(loc3d, c, sec);
    if (c.mode_3d_buff != 1) {
        say(kTerminal, {"**ERROR: Cannot allocate big 3D buffer", "         Minimum needed : " + num(p),
                        "         Available      : " + num(words)});
        return o.discard();
    }
    std::string nm(80, ' '), hs(228, ' '), t(4, ' '), oname(80, ' '), ohist(228, ' ');
    // Going through z in the outer loop suits the replacement rule: with planes 1 to 25 resident
    // and 26 wanted, plane 1 is the farthest and gives up its slot. If fewer planes fit than a
    // neighbourhood spans, planes are read again and again, which is what makes a small buffer
    // slow.
    for (std::int64_t z = 1; z <= iz; ++z) {
        for (std::int64_t x = 1; x <= ix; ++x)
            for (std::int64_t y = 1; y <= iy; ++y) {
                double val = 0;
                // Must start at 0, because get_voxel_buf leaves the flag as it was for a voxel
                // outside the volume, which is common among the neighbours below.
                std::int64_t e = 0;
                get_voxel_buf(loc3d, val, x, y, z, c, e);
                if (e != 0) return o.discard();
                double res = background;
                // The comparison is strict: a voxel equal to the threshold is background, and as a
                // neighbour it counts as outside the object.
                if (val > threshold) {
                    ++n_above;
                    for (const Offset& q : table) {
                        double w = 0;
                        // A neighbour beyond the volume reads as 0. With a threshold of 0 or more,
                        // an object that touches the edge of the volume therefore gets a shell
                        // there too; with a negative threshold it does not.
                        get_voxel_buf(loc3d, w, x + q.dx, y + q.dy, z + q.dz, c, e);
                        if (e != 0) return o.discard();
                        if (w <= threshold) {
                            res = shell;
                            ++n_shell;
                            // One such neighbour settles the matter. Stopping here saves reads and
                            // counts the voxel once in n_shell.
                            break;
                        }
                    }
                }
                // Same layout as a cache plane, y running fastest: with iy = 100, voxel x = 2, y =
                // 3 goes to index 102.
                sec[std::size_t((x - 1) * iy + y - 1)] = res;
            }
        // Handle and header are copied, so that a failed read_head leaves o.num1 set for closing
        // and a successful one leaves o.h1 as opened.
        std::int64_t n1 = o.num1;
        Idat hin = o.h1;
        read_head(n1, z, hin, t, nm, hs);
        if (n1 == 0) return o.discard();
        takeover(hin, nm, hs, o.h3, oname, ohist);
        set_text(oname, out);
        // Name and sizes are set after takeover, so that they hold whatever it brought over from
        // the input header.
        put_idat_img_size_3d(o.h3, ix, iy, iz);
        o.h3.idat(kImn) = z;
        // The number of locations that follow: 49 for the first of 50 sections, 0 for the last.
        o.h3.idat(kIfol) = iz - z;
        dumplane(o.num3, o.h3, z, "THREED-SHELL", "UNKNOWN", ohist, sec, t3, oname);
        if (o.num3 == 0) return o.discard();
        if (z == 1 || z == iz) {
            datpr(o.h3);
            histpr(o.h3);
        }
    }
    // With the name forgotten, nothing can remove the finished output any more.
    o.created.clear();
    o.close_all();
    ierr = 0;
}

// ---- Smoothing and morphology ---------------------------------------------------------------------

void ec_smooth_in_3d(const std::int64_t& unit, std::string_view file_in, std::string_view file_out,
                     std::int64_t& first3d, std::int64_t& last3d, std::int64_t& first3d_out,
                     std::int64_t& last3d_out, const std::int64_t& lsec, std::span<double> section,
                     const std::int64_t& lbig, std::span<double> big, const std::int64_t& unused,
                     std::span<std::int64_t> iz_pointer, std::span<std::int64_t> ibuf_pointer,
                     std::string_view mode, std::span<double> params, const bool& print) {
    (void)unused;
    // Handles the volumes first3d to last3d one after another. The input is read through the
    // cache, each result plane is built in section and written at once, and op selects how a
    // neighbourhood becomes one value. Errors end in errline, and the routine has no error flag.
    const std::string routine = "SMOOTH3D";
    enum Mode { Low, Blobby, Binary, Soft, Thinning, Dilater };
    const std::string md = tr(mode);
    Mode op;
    std::string word;
    // The test is on leading capitals: B needs a second letter to tell BLOBBY from BINARY, the
    // others are settled by the first. An empty mode matches none and is refused.
    if (md.starts_with("L")) op = Low, word = "LOW_PASS_FILTER";
    else if (md.starts_with("BL")) op = Blobby, word = "BLOBBY_FILTER";
    else if (md.starts_with("BI")) op = Binary, word = "BINARY";
    else if (md.starts_with("S")) op = Soft, word = "SOFT_BINARY";
    else if (md.starts_with("T")) op = Thinning, word = "THINNING";
    else if (md.starts_with("D")) op = Dilater, word = "DILATER";
    else {
        say(kTerminal, {"**ERROR: Unknown mode of 3D smoothing", "         Mode = " + md});
        errline(routine);
        return;
    }
    // Parameters the caller did not supply read as 0.
    auto p = [&](std::size_t i) { return i < params.size() ? params[i] : 0.0; };
    double radius = 0, pct = 0, thr = 0, repl = 0;
    // The meaning of a position depends on the mode: the first value is the threshold for Binary
    // but the radius for all others. The default branch serves Soft, Thinning and Dilater.
    switch (op) {
        case Low: radius = p(0); break;
        case Blobby: radius = p(0), pct = p(1), thr = p(2), repl = p(3); break;
        case Binary: thr = p(0); break;
        default: radius = p(0), thr = p(1); break;
    }
    const std::string in = tr(file_in), out = tr(file_out);
    Opened o;
    auto fatal = [&](std::int64_t u, std::initializer_list<std::string> lines) {
        // Files are closed and a new output removed before errline, because errline does not
        // return outside the command shell. Where it does return, the caller of this lambda must
        // leave as well, hence the "return fatal" form.
        say(u, lines);
        o.discard();
        errline(routine);
    };
    if (in == out) return fatal(kTerminal, {"**ERROR: Input and output file must differ", "         File = " + in});
    o.h1.idat(kReadonly) = 1;
    std::string t1(4, ' ');
    std::int64_t lb1 = lsec;
    openim(o.num1, in, o.h1, lb1, "OLD", t1);
    if (o.num1 == 0) return fatal(kTerminal, {"**ERROR: Cannot open 3D input volume", "         File = " + in});
    std::int64_t f2 = 0, l2 = 0, all2 = 0, ix = 0, iy = 0, iz = 0, i4 = 0, i5 = 0;
    bool complex = false;
    checkup_3d(o.h1, t1, first3d, last3d, f2, l2, all2, ix, iy, iz, i4, i5, complex);
    get_idat_img_size_3d(o.h1, ix, iy, iz);
    if (iz <= 1)
        return fatal(kTerminal, {"**ERROR: File contains no 3D volume",
                                 "         X,Y,Z = " + num(ix) + "," + num(iy) + "," + num(iz),
                                 "         File  = " + in, ""});
    const std::int64_t plane = ix * iy;
    // The section buffer receives each result plane, so both its stated and its real length must
    // cover ix * iy values.
    if (lsec < plane || static_cast<std::int64_t>(section.size()) < plane)
        return fatal(unit, {"**ERROR: Density arrays too small to fit one 2D section"});
    if (complex || is_comp(t1)) return fatal(unit, {"**ERROR: Complex data in input file are not supported"});

    if (!pair_exists(out)) o.created = out;
    put_idat_img_size_3d(o.h3, ix, iy, iz);
    std::string t3 = t1;
    std::int64_t lb3 = lsec;
    openim(o.num3, out, o.h3, lb3, "UNKNOWN", t3);
    if (o.num3 == 0) return fatal(kTerminal, {"**ERROR: Cannot open 3D output volume", "         File = " + out});
    {
        std::int64_t f2o = 0, l2o = 0, nx = ix, ny = iy, nz = iz, n4 = 0, n5 = 0, e = 0;
        bool cx = false;
        checkout_3d(o.h3, t3, cx, first3d, last3d, first3d_out, last3d_out, f2, l2, f2o, l2o, nx, ny, nz, n4, n5, e);
        if (e != 0) return fatal(kTerminal, {"**ERROR: Error in checking out 3D input/output volume"});
    }

    // The neighbourhood of the mode.
    const double rr = op == Thinning ? radius + 0.5 : radius;
    // Rounding the radius to get the loop bound loses nothing: for 2.4 the bound is 2, and an
    // offset of 3 would be too long anyway. The extra 0.5 for Thinning only adds candidates that
    // the length test rejects. Binary looks at single voxels and needs no table.
    const std::vector<Offset> nb =
        (op == Binary) ? std::vector<Offset>{} : neighbourhood(radius, static_cast<std::int64_t>(std::lround(rr)));

    PlaneCache c;
    // The cache may use no more than both lbig and the real length of big; a negative lbig counts
    // as 0.
    c.big_3d_buff = big.subspan(0, std::min<std::size_t>(big.size(), std::size_t(std::max<std::int64_t>(lbig, 0))));
    c.i_z_pointer = iz_pointer;
    c.i_buf_pointer = ibuf_pointer;
    c.max_buff_size = lbig;
    c.write_buffer = false;
    c.num = o.num1;
    set_text(c.name, in);
    set_text(c.type, t1);
    set_text(c.status, "OLD");
    std::string nm(80, ' '), hs(228, ' '), t(4, ' '), oname(80, ' '), ohist(228, ' ');
    std::int64_t lout = first3d_out;
    for (std::int64_t loc = first3d; loc <= last3d; ++loc) {
        if (print) mark_progress("**Working on output volume", loc);
        std::int64_t l3 = loc;
        // The cache is set up afresh for each volume, because it finds planes by section number
        // alone: without the reset, section 1 of the second volume would be served from the first.
        // The header copy is renewed for the same start, and l3 is a copy because init_3d_buffer
        // takes it by reference.
        c.idat = o.h1;
        c.ixlp = ix, c.iylp = iy, c.izlp = iz;
        init_3d_buffer(l3, c, section);
        // A cache that cannot hold one plane (or index arrays too short for the volume) would
        // give nothing but zeros: refused.
        if (c.mode_3d_buff != 1)
            return fatal(unit, {"**ERROR: Cache buffer too small to fit one 2D section",
                                "         Buffer needed = " + num(plane) + " values, " + num(iz) + " sections"});
        if (print && loc == first3d) {
            datpr(o.h1);
            histpr(o.h1);
        }
        // Keeps the distance between the ranges: with input volumes from 3 and output from 1,
        // volume 5 goes to 3.
        lout = loc + (first3d_out - first3d);
        std::int64_t ones = 0, zeros = 0;
        auto voxel = [&](std::int64_t x, std::int64_t y, std::int64_t z) {
            double v = 0;
            std::int64_t e = 0;
            get_voxel_buf(l3, v, x, y, z, c, e);
            if (e != 0) {
                say(kTerminal, {"**ERROR: Cannot read 3D input volume", "         File = " + in});
                o.discard();
                errline(routine);
            }
            return v;
        };
        for (std::int64_t z = 1; z <= iz; ++z) {
            for (std::int64_t x = 1; x <= ix; ++x)
                for (std::int64_t y = 1; y <= iy; ++y) {
                    double res = 0;
                    if (op == Binary) {
                        // A voxel equal to the threshold gives 1.
                        res = voxel(x, y, z) >= thr ? 1.0 : 0.0;
                        (res == 1.0 ? ones : zeros) += 1;
                    } else {
                        double sum = 0, best = 0;
                        std::int64_t n = 0, above = 0;
                        bool any_ge = false, any_lt = false;
                        for (const Offset& q : nb) {
                            const std::int64_t xx = x + q.dx, yy = y + q.dy, zz = z + q.dz;
                            // Neighbours outside the volume are left out, not taken as 0 as in the
                            // shell mask. At a corner with radius 1 only 4 of the 7 offsets
                            // remain, and the mean is over those 4. For Thinning the edge of the
                            // volume likewise does not count as outside the object.
                            if (xx < 1 || xx > ix || yy < 1 || yy > iy || zz < 1 || zz > iz) continue;
                            const double w = voxel(xx, yy, zz);
                            ++n;
                            sum += w;
                            // Strictly above, and used by Blobby alone; the other threshold modes
                            // use the test below, where an equal value passes.
                            if (w > thr) ++above;
                            if (w >= thr) {
                                any_ge = true;
                                // The voxel itself counts fully (also for a radius of 0).
                                best = std::max(best, q.d == 0 ? 1.0 : 1.0 - q.d / radius);
                            } else {
                                any_lt = true;
                                // A single voxel below the threshold already makes the result 0,
                                // so the remaining neighbours need not be read.
                                if (op == Thinning) break;
                            }
                            // Likewise one voxel at or above the threshold is enough for a 1.
                            if (op == Dilater && any_ge) break;
                        }
                        switch (op) {
                            case Low: res = n > 0 ? sum / double(n) : 0.0; break;
                            case Blobby:
                                // With 3 of 7 voxels above the threshold the share is 42.9
                                // percent: the voxel keeps its value for a limit of 40 and takes
                                // the replacement for 50. Testing for none first means a limit of
                                // 0 does not keep every voxel, and it keeps an empty neighbourhood
                                // from reaching the division.
                                res = above == 0 ? repl
                                      : double(above) / double(n) * 100.0 >= pct ? voxel(x, y, z)
                                                                                 : repl;
                                break;
                            case Soft: res = best; break;
                            case Dilater: res = any_ge ? 1.0 : 0.0; break;
                            // The voxel survives only if its whole neighbourhood reaches the
                            // threshold; an empty neighbourhood gives 0.
                            case Thinning: res = (!any_lt && n > 0) ? 1.0 : 0.0; break;
                            default: break;
                        }
                    }
                    section[std::size_t((x - 1) * iy + y - 1)] = res;
                }
            std::int64_t n1 = o.num1;
            Idat hin = o.h1;
            // Locations count through all volumes of the file: section 3 of volume 2 with 50
            // sections each is location 53. Input and output differ when the volume numbers do.
            const std::int64_t lin = (loc - 1) * iz + z, lo = (lout - 1) * iz + z;
            read_head(n1, lin, hin, t, nm, hs);
            if (n1 == 0) return fatal(kTerminal, {"**ERROR: Cannot read 3D input volume", "         File = " + in});
            takeover(hin, nm, hs, o.h3, oname, ohist);
            put_idat_img_size_3d(o.h3, ix, iy, iz);
            // Done after takeover, because the input's statistics do not fit the filtered values.
            put_idat_statistics(o.h3, 0.0, 0.0, 0.0, 0.0);
            o.h3.idat(kImn) = lo;
            // Only the first section of a volume passes the name of the operation; the others pass
            // an empty string.
            dumplane(o.num3, o.h3, lo, z == 1 ? "SMOOTH3D/" + word : std::string(), "UNKNOWN", ohist,
                     section.subspan(0, std::size_t(plane)), t3, oname);
            // A section that cannot be written leaves no output passed off as good.
            if (o.num3 == 0) return fatal(kTerminal, {"**ERROR: Cannot write 3D output volume", "         File = " + out});
        }
        // Binary hands back the share of voxels set to 1, so 250 of 1000 gives 0.25. It overwrites
        // the second parameter, and after several volumes the value is that of the last.
        if (op == Binary && params.size() > 1) params[1] = double(ones) / double(std::max<std::int64_t>(1, ones + zeros));
    }
    if (o.num1 != 0) closeim(o.num1, o.h1);
    o.num1 = 0;
    // The header is completed before close_all passes it to closeim. After volume 3 of 50 sections
    // it names location 150, 50 sections and 3 volumes.
    o.h3.idat(kImn) = lout * iz;
    o.h3.idat(kIzlp) = iz;
    o.h3.idat(kI4lp) = lout;
    o.created.clear();
    o.close_all();
}

// ---- Fourier filter ------------------------------------------------------------------------------

void ec_3dfilt(const std::int64_t& unit, const bool& progress, std::string_view mode, std::span<const double> params,
               EcFile& in, EcFile& out, std::string_view ft_file, std::string& label, const bool& info_flag,
               const std::int64_t& lbuf, std::span<double> big, const std::int64_t& lbig, const std::int64_t& ll_dens,
               bool& print, std::int64_t& ierr) {
    // Three steps: forward transform into ft_file, multiplication with the filter there, reverse
    // transform into the output. For suitable input one routine does all three; otherwise they run
    // separately, and in both cases the filtered transform goes by way of ft_file.
    ierr = 1;
    auto clear = [&] {
        // The records in and out serve as work space for the steps, so headers and types are
        // emptied between uses; otherwise a step would start from what the previous one left
        // behind.
        in.idat = Idat{};
        out.idat = Idat{};
        set_text(in.type, "");
        set_text(out.type, "");
    };
    const bool talk = progress || print;
    const std::string ft = tr(ft_file);
    std::string conv(40, ' ');
    std::vector<double> conv_params(8, 0.0);

    clear();
    if (talk) marktime(unit, "First calculating a forward 3D FFT");
    // Asked before the transform can create the pair, so that a failure deletes only a transform
    // file that is new.
    const bool ft_existed = pair_exists(ft);
    std::int64_t e = 0;
    // A real cube with a radial filter or mask: the three steps in three passes over the volume,
    // the filter applied to each section of the transform as the arithmetic would apply it.
    if (!print) {
        // The query uses its own header and strings, and its own error flag qerr: a failed query
        // is no error of this routine but only sends the work down the general way.
        Idat info;
        std::string hi(228, ' '), ti(4, ' '), ni(80, ' ');
        std::int64_t loc1 = 1, n = 0, iy = 0, n2d = 0, kind = 0, qerr = 0;
        get_korvex_file_info(unit, loc1, in.file, info, hi, ti, ni, info_flag, n, iy, n2d, kind, qerr);
        ArithmRadial radial;
        // ec_arithm_radial gets a copy of the label, so that the original is still intact if the
        // combined way turns out not to apply.
        std::string filter_label = label;
        if (qerr == 0 && kind >= 2 && ec_arithm_radial(mode, params, n, n, n, filter_label, radial)) {
            Fft3dFilter filter;
            // The callback refers to radial in place, which is sound because both live until the
            // transform call below has returned.
            filter.section = [&radial, n](std::int64_t m, std::span<double> section) {
                ec_arithm_radial_section(radial, m, n, n, section);
            };
            filter.symmetric = ec_arithm_radial_symmetric(radial);
            filter.label = tr(filter_label);
            filter.file_out = tr(out.file);
            filter.reverse_entry = label;
            filter.step = [&](int step) {
                if (!talk) return;
                marktime(unit, step == 2 ? "Now multiplying the 3D FT with filter function"
                                         : "Reverse transforming the 3D filtered FT");
            };
            if (ec_fft3d_filter_real(unit, in.file, in.buffer, info_flag, in.first, in.last, ft, out.first, out.last,
                                     big, lbig, label, ll_dens, filter, e)) {
                // A false return means the way does not apply and the general steps follow; on a
                // true return the work was taken on and e tells how it ended.
                if (e != 0) {
                    // Only a failure of the first step removes a new transform file; after later
                    // failures it is kept.
                    if (filter.failed_step == 1 && !ft_existed) {
                        std::int64_t d = 0;
                        delete_image_files(ft, d);
                    }
                    say(unit, {filter.failed_step == 1 ? "**ERROR: Cannot create Fourier transform (EC_3DFILT)"
                                                       : "**ERROR: Cannot calculate reverse FT (EC_3DFILT)"});
                    clear();
                    return;
                }
                // The same value the separate steps leave when the direct reverse is used, since
                // that routine is not given lo, which starts at 0.
                out.last = 0;
                clear();
                ierr = 0;
                return;
            }
        }
    }
    // A real cube goes straight into the transform file; anything else is converted first.
    if (!ec_fft3d_forward_from_real(unit, in.file, in.buffer, info_flag, in.first, in.last, ft, out.first, out.last,
                                    big, lbig, label, ll_dens, print, e))
        ec_fft3d(unit, in.file, in.buffer, info_flag, in.idat, in.first, in.last, in.history, in.type, in.status,
                 in.name, ft, out.history, out.name, out.idat, out.first, out.last, lbuf, out.type, out.status, conv,
                 "", big, lbig, true, false, label, conv_params, ll_dens, print, e);
    // Covers whichever of the two forward routines ran, as both report through e.
    if (e != 0) {
        if (!ft_existed) {
            std::int64_t d = 0;
            delete_image_files(ft, d);
        }
        say(unit, {"**ERROR: Cannot create Fourier transform (EC_3DFILT)"});
        clear();
        return;
    }

    if (talk) marktime(unit, "Now multiplying the 3D FT with filter function");
    {
        // The transform file, filtered in place over the locations the transform wrote.
        EcFile a, b;
        // The range comes from out because the forward transform stored there which locations it
        // wrote. Both records name the same file, so the product replaces the transform.
        a.file = ft, a.buffer = in.buffer, a.first = out.first, a.last = out.last;
        b.file = ft, b.first = out.first;
        // Copies, so that ec_arithm cannot alter the label and the print flag that the reverse
        // step still needs.
        std::string lab = label;
        bool sqroot = false, pr = print;
        const bool threed = true;
        e = 0;
        ec_arithm(unit, info_flag, lbuf, a, b, lab, mode, params, threed, sqroot, e, pr);
        if (e != 0) {
            say(unit, {"**ERROR: Cannot multiply 3D with filter function (EC_3DFILT)"});
            clear();
            return;
        }
    }

    if (talk) marktime(unit, "Reverse transforming the 3D filtered FT");
    clear();
    const std::string scratch = ft;
    // Checked just before the reverse step, the first of the separate steps that writes to the
    // output file.
    const bool out_existed = pair_exists(tr(out.file));
    // The transform's range is copied, and the output's range is collected in fo and lo, so that
    // out.first and out.last change only after the reverse has succeeded.
    std::int64_t f1 = out.first, l1 = out.last, fo = out.first, lo = 0;
    e = 0;
    // The transform file is only read on the way back, so that it keeps the filtered transform;
    // where that way does not apply the transform file is the scratch pair of the reverse.
    if (!ec_fft3d_reverse_to_real(unit, ft, in.buffer, info_flag, out.file, big, lbig, label, ll_dens, print, e))
        ec_fft3d(unit, ft, in.buffer, info_flag, in.idat, f1, l1, in.history, in.type, in.status, in.name, out.file,
                 out.history, out.name, out.idat, fo, lo, lbuf, out.type, out.status, conv, scratch, big, lbig, false,
                 true, label, conv_params, ll_dens, print, e);
    if (e != 0) {
        if (!out_existed) {
            std::int64_t d = 0;
            delete_image_files(tr(out.file), d);
        }
        say(unit, {"**ERROR: Cannot calculate reverse FT (EC_3DFILT)"});
        clear();
        return;
    }
    out.first = fo, out.last = lo;
    clear();
    ierr = 0;
}

}  // namespace kx
