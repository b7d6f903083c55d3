// Geometry of volume files (see 3d_excorelib_geometry.h).
#include "excore/3d_excorelib_geometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/pltlib.h"
#include "base/settings_lib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "excore/3d_bufflib.h"
#include "excore/excore_detail.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"
#include "inc2d/dadadulib.h"
#include "inc2d/dadadulib_arith.h"
#include "inc2d/dadadulib_geometry.h"
#include "inc2d/interpol_trilinear.h"
#include "inc3d/inc3d_io_lib.h"

namespace kx {

namespace {

using excore_detail::is_comp;
using excore_detail::num;
using excore_detail::set_text;
using excore_detail::tr;

constexpr std::int64_t kTerminal = 6, kReadonly = 99;

void say(std::initializer_list<std::string> lines) { excore_detail::say(kTerminal, lines); }

// Closes what is open and removes an output this call created.
struct Outputs {
    std::vector<std::int64_t*> nums;
    std::vector<Idat*> heads;
    std::string created;
    void open(std::int64_t& n, Idat& h) { nums.push_back(&n), heads.push_back(&h); }
    void abandon() {
        for (std::size_t i = 0; i < nums.size(); ++i)
            if (*nums[i] != 0) closeim(*nums[i], *heads[i]);
        if (!created.empty()) {
            std::int64_t e = 0;
            delete_image_files(created, e);
        }
    }
};

bool exists(std::string_view file) {
    bool e = false;
    filexist(tr(file), e, 2);
    return e;
}

// Sets a plane cache up over the open pair in c: buffer of n values, IZLP pointer entries.
void size_cache(PlaneCache& c, std::vector<double>& buf, std::vector<std::int64_t>& zp,
                std::vector<std::int64_t>& bp, std::int64_t n, std::int64_t iz, bool write) {
    buf.assign(static_cast<std::size_t>(n), 0.0);
    zp.assign(static_cast<std::size_t>(iz), 0);
    bp.assign(static_cast<std::size_t>(iz), 0);
    c.big_3d_buff = buf, c.i_z_pointer = zp, c.i_buf_pointer = bp;
    c.max_buff_size = n;
    c.write_buffer = write;
}

}  // namespace

void matvecmul(const rot_matrix& m, const vec3& v, vec3& out) {
    const vec3 in = v;
    for (int i = 1; i <= 3; ++i) out[static_cast<std::size_t>(i - 1)] = mat_at(m, i, 1) * in[0] + mat_at(m, i, 2) * in[1] + mat_at(m, i, 3) * in[2];
}

void ec_rotate3d(std::string_view in, std::int64_t& first, std::int64_t& last, std::string_view out,
                 std::int64_t& first_out, std::int64_t& last_out, const vec3& euler, vec3& centre,
                 const bool& inverse, const bool& print, std::int64_t& ierr) {
    ierr = 1;
    rot_matrix m{};
    vec3 dir{};
    rotmatrix(euler[0], euler[1], euler[2], m, dir);
    if (inverse) inverserot_1(m);

    PlaneCache c1, c2;
    Outputs files;
    files.open(c1.num, c1.idat);
    files.open(c2.num, c2.idat);
    auto fail = [&](std::initializer_list<std::string> lines) {
        say(lines);
        files.abandon();
        ierr = 1;
    };
    c1.idat.idat(kReadonly) = 1;
    std::int64_t lb = 0;
    set_text(c1.status, "OLD");
    openim(c1.num, in, c1.idat, lb, "OLD", c1.type);
    if (c1.num == 0) return fail({"**ERROR: Cannot open 3D volume input file", "         File = " + tr(in)});
    std::int64_t f2 = 0, l2 = 0, all2d = 0, ix = 0, iy = 0, iz = 0, i4 = 0, i5 = 0;
    bool comp = false;
    checkup_3d(c1.idat, c1.type, first, last, f2, l2, all2d, ix, iy, iz, i4, i5, comp);
    if (iz <= 1) {
        say({"**ERROR: File contains no 3D volume",
             "         X,Y,Z = " + num(ix) + " " + num(iy) + " " + num(iz), "         File  = " + tr(in)});
        write_empty(kTerminal);
        return fail({});
    }
    if (comp || is_comp(c1.type)) return fail({"**ERROR: Complex data in input file are not supported"});
    if (centre[0] == 0.0 && centre[1] == 0.0 && centre[2] == 0.0)
        centre = {ix * 0.5 + 1.0, iy * 0.5 + 1.0, iz * 0.5 + 1.0};
    if (print) datpr(c1.idat), histpr(c1.idat);

    const bool existed = exists(out);
    std::int64_t ox = ix, oy = iy, oz = iz, o4 = std::max<std::int64_t>(1, last - first + 1), o5 = 1;
    put_idat_img_size_4d(c2.idat, ix, iy, iz, o4);
    std::int64_t lb2 = 0;
    c2.type = c1.type;
    set_text(c2.status, "UNKNOWN");
    openim(c2.num, out, c2.idat, lb2, "UNKNOWN", c2.type);
    if (c2.num == 0) return fail({"**ERROR: Cannot open 3D volume output file", "         File = " + tr(out)});
    if (!existed) files.created = tr(out);
    // "UNKNOWN" always creates the pair anew: its volumes start at 1, or those before the first
    // would never be written.
    first_out = 1;
    bool comp2 = false;
    std::int64_t fo2 = 0, lo2 = 0, e = 0;
    checkout_3d(c2.idat, c2.type, comp2, first, last, first_out, last_out, f2, l2, fo2, lo2, ox, oy, oz, o4, o5, e);
    if (e != 0) return fail({"**ERROR: CHECKOUT_3D not terminated successfully"});

    std::int64_t b = 0;
    get_max_buffer(b);
    const std::int64_t big = std::max({ix, iy, iz}), big2 = std::max({ox, oy, oz});
    const std::int64_t v1 = big * big * big, v2 = big2 * big2 * big2;
    const std::int64_t p1 = std::max(ix, iy) * std::max(ix, iy), p2 = std::max(ox, oy) * std::max(ox, oy);
    std::int64_t n1 = 0, n2 = 0;
    if (b >= 2 * v1) {
        n1 = v1, n2 = v2;
    } else if (b < 2 * p1) {
        return fail({"**ERROR: Cannot allocate big 3D buffer", "         Minimum needed : " + num(2 * p1),
                     "         Available      : " + num(b)});
    } else {
        n1 = std::max(b / 2, p1), n2 = std::max(b / 2, p2);
    }
    // More than the whole volume is never used.
    n1 = std::min(n1, std::max(ix * iy * iz, p1)), n2 = std::min(n2, std::max(ox * oy * oz, p2));
    std::vector<double> buf1, buf2, section;
    std::vector<std::int64_t> zp1, bp1, zp2, bp2;
    size_cache(c1, buf1, zp1, bp1, n1, iz, false);
    size_cache(c2, buf2, zp2, bp2, n2, oz, true);
    ea_alloc(section, ox * oy, "DENS2", "EC_ROTATE3D");

    for (std::int64_t l = first; l <= last; ++l) {
        std::int64_t lin = l, lout = l + (first_out - first);
        c1.izlp = iz, c2.izlp = oz;
        init_3d_buffer(lin, c1, section);
        init_3d_buffer(lout, c2, section);
        if (c2.num == 0) return fail({"**ERROR: Cannot open 3D volume output file", "         File = " + tr(out)});
        if (c1.mode_3d_buff != 1 || c2.mode_3d_buff != 1)
            return fail({"**ERROR: Cannot allocate big 3D buffer", "         Minimum needed : " + num(2 * p1),
                         "         Available      : " + num(b)});
        set_text(c2.progdat, "ROTATE3D");
        const std::int64_t s = std::min(c1.max_sections, c2.max_sections);
        const std::int64_t r = static_cast<std::int64_t>(static_cast<double>(s) / 1.7320508075688772);
        if (r < 1)
            return fail({"**ERROR: Too small buffer available. At least", "         three sections needed in core.",
                         "         Max. sections in buffer possible = " + num(s)});
        for (std::int64_t z0 = 1; z0 <= oz; z0 += r)
            for (std::int64_t x0 = 1; x0 <= ox; x0 += r)
                for (std::int64_t y0 = 1; y0 <= oy; y0 += r)
                    for (std::int64_t z = z0; z <= std::min(z0 + r - 1, oz); ++z)
                        for (std::int64_t x = x0; x <= std::min(x0 + r - 1, ox); ++x)
                            for (std::int64_t y = y0; y <= std::min(y0 + r - 1, oy); ++y) {
                                const vec3 p{x - centre[0], y - centre[1], z - centre[2]};
                                vec3 q{};
                                matvecmul(m, p, q);
                                double v = 0.0;
                                std::int64_t st = 0;
                                backtrilin(v, lin, q[0] + centre[0], q[1] + centre[1], q[2] + centre[2], c1, st);
                                if (st != 0) return fail({"**ERROR: BACKTRILIN not terminated successfully"});
                                put_voxel_buf(lout, v, x, y, z, c2, st);
                                if (st != 0) return fail({"**ERROR: PUT_VOXEL_BUF not terminated successfully"});
                            }
        // The header the sections are flushed with: every plane read through the cache has
        // replaced it, so the inherited fields go in now.
        takeover(c1.idat, c1.name, c1.history, c2.idat, c2.name, c2.history);
        excore_detail::clear_statistics(c2.idat);
        exit_3d_buffer(lout, c2, e);
        if (e != 0) return fail({"**ERROR: EXIT_3D_BUFFER not terminated successfully"});
    }
    closeim(c1.num, c1.idat);
    if (print) datpr(c2.idat), histpr(c2.idat);
    closeim(c2.num, c2.idat);
    ierr = 0;
}

void ec_translate3d(std::string_view in, std::string_view out, const double& dx, const double& dy,
                    const double& dz, const bool& print, std::int64_t& ierr) {
    ierr = 1;
    PlaneCache c;
    Idat h2;
    std::int64_t num2 = 0;
    Outputs files;
    files.open(c.num, c.idat);
    files.open(num2, h2);
    auto fail = [&](std::initializer_list<std::string> lines) {
        if (lines.size() > 0) say(lines);
        files.abandon();
        ierr = 1;
    };
    c.idat.idat(kReadonly) = 1;
    std::int64_t lb = 0;
    set_text(c.status, "OLD");
    openim(c.num, in, c.idat, lb, "OLD", c.type);
    if (c.num == 0) return fail({});
    bool comp = false;
    std::int64_t f = 1, l = 1;
    checkup(f, l, c.idat, c.type, comp);
    if (comp || is_comp(c.type)) return fail({"**ERROR: Complex data are not supported (EC_TRANSLATE3D)"});
    std::int64_t ix = 0, iy = 0, iz = 0, i4 = 0;
    get_idat_img_size_4d(c.idat, ix, iy, iz, i4);
    iz = std::max<std::int64_t>(iz, 1);
    if (print) datpr(c.idat), histpr(c.idat);

    const bool existed = exists(out);
    std::string t2 = c.type;
    put_idat_img_size_4d(h2, ix, iy, iz, 1);
    std::int64_t lb2 = 0;
    openim(num2, out, h2, lb2, "UNKNOWN", t2);
    if (num2 == 0) return fail({});
    if (!existed) files.created = tr(out);

    std::int64_t b = 0;
    get_max_buffer(b);
    const std::int64_t big = std::max({ix, iy, iz}), v = big * big * big, p = std::max(ix, iy) * std::max(ix, iy);
    std::int64_t n = 0;
    if (b >= v) {
        n = v;
    } else if (b < p) {
        return fail({"**ERROR: Cannot allocate big 3D buffer", "         Minimum needed : " + num(p),
                     "         Available      : " + num(b)});
    } else {
        n = b;
        say({"**WARNING: Cannot load 3D volume in core", "           Calculations can take some time"});
        write_empty(kTerminal);
    }
    n = std::min(n, std::max(ix * iy * iz, p));
    std::vector<double> buf, section;
    std::vector<std::int64_t> zp, bp;
    size_cache(c, buf, zp, bp, n, iz, false);
    ea_alloc(section, ix * iy, "DENS2", "EC_TRANSLATE3D");
    std::int64_t loc = 1;
    c.izlp = iz;
    init_3d_buffer(loc, c, section);
    if (c.mode_3d_buff != 1)
        return fail({"**ERROR: Cannot allocate big 3D buffer", "         Minimum needed : " + num(p),
                     "         Available      : " + num(b)});
    const Idat head_in = c.idat;
    const std::string name_in = c.name, hist_in = c.history;
    std::string name2(80, ' '), hist2(228, ' ');
    for (std::int64_t z = 1; z <= iz; ++z) {
        for (std::int64_t x = 1; x <= ix; ++x)
            for (std::int64_t y = 1; y <= iy; ++y) {
                double val = 0.0;
                std::int64_t st = 0;
                backtrilin(val, loc, x - dx, y - dy, z - dz, c, st);
                if (st != 0) return fail({});
                section[static_cast<std::size_t>((x - 1) * iy + y - 1)] = val;
            }
        takeover(head_in, name_in, hist_in, h2, name2, hist2);
        excore_detail::clear_statistics(h2);
        set_text(name2, tr(out));
        put_into_idat(h2, "IMN", static_cast<double>(z), z);
        put_into_idat(h2, "IFOL", static_cast<double>(iz - z), iz - z);
        dumplane(num2, h2, z, "THREED-TRANSLATE", "UNKNOWN", hist2, section, t2, name2);
        if (num2 == 0) return fail({});
    }
    if (print) datpr(head_in), histpr(head_in);
    closeim(c.num, c.idat);
    closeim(num2, h2);
    ierr = 0;
}

namespace {

// Brings z into 1..n periodically.
std::int64_t wrap(std::int64_t z, std::int64_t n) { return ((z - 1) % n + n) % n + 1; }

}  // namespace

void ec_blowup3d(std::string_view in, std::int64_t& first, std::int64_t& last, std::string_view out,
                 std::int64_t& first_out, std::int64_t& last_out, EcResample3d& op, const bool& print,
                 std::int64_t& ierr) {
    ierr = 0;
    std::int64_t num1 = 0, num2 = 0;
    Idat h1, h2;
    Outputs files;
    files.open(num1, h1);
    files.open(num2, h2);
    auto fail = [&](std::initializer_list<std::string> lines) {
        if (lines.size() > 0) say(lines);
        files.abandon();
        ierr = 1;
    };
    h1.idat(kReadonly) = 1;
    std::int64_t lb = 0;
    std::string t1(4, ' '), name1(80, ' '), hist1(228, ' ');
    openim(num1, in, h1, lb, "OLD", t1);
    if (num1 == 0) return fail({"**ERROR: Cannot open input file (EC_BLOWUP3D)", "         File = " + tr(in)});
    std::int64_t f2 = 0, l2 = 0, all2d = 0, ix1 = 0, iy1 = 0, iz1 = 0, i4 = 0, i5 = 0;
    bool comp = false;
    checkup_3d(h1, t1, first, last, f2, l2, all2d, ix1, iy1, iz1, i4, i5, comp);
    if (iz1 <= 1) {
        say({"**ERROR: File contains no 3D volume (EC_BLOWUP3D)",
             "         X,Y,Z = " + num(ix1) + " " + num(iy1) + " " + num(iz1), "         File  = " + tr(in)});
        write_empty(kTerminal);
        return fail({});
    }
    if (comp || is_comp(t1)) return fail({"**ERROR: Complex data are not supported (EC_BLOWUP3D)"});

    enum class Mode { blowup, zoom, shift } mode{};
    const std::string word = tr(op.mode);
    std::string text;
    if (word.starts_with("ZOOM")) {
        mode = Mode::zoom, text = "Zooming";
    } else if (word.starts_with("SHIFT")) {
        mode = Mode::shift, text = "Shifting";
    } else if (word.starts_with("BLOWUP")) {
        mode = Mode::blowup, text = "Blowing up";
    } else {
        return fail({"**ERROR: Unknown resampling mode (EC_BLOWUP3D)", "         Mode = " + word});
    }
    const std::string mode_word = mode == Mode::zoom ? "ZOOM" : mode == Mode::shift ? "SHIFT" : "BLOWUP";
    for (std::size_t i = 0; i < 3; ++i)
        if (!std::isfinite(op.p[i]) || (mode == Mode::zoom && op.p[i] <= 0.0))
            return fail({"**ERROR: Invalid " + mode_word + " parameters (EC_BLOWUP3D)",
                         "         Values = " + std::to_string(op.p[0]) + " " + std::to_string(op.p[1]) + " " +
                             std::to_string(op.p[2])});
    std::int64_t ix2 = ix1, iy2 = iy1, iz2 = iz1;
    if (mode == Mode::blowup) {
        const std::int64_t bound = std::int64_t{1} << 31;
        for (std::size_t i = 0; i < 3; ++i)
            if (std::round(op.p[i]) < 1 || std::round(op.p[i]) > bound)
                return fail({"**ERROR: Invalid BLOWUP parameters (EC_BLOWUP3D)",
                             "         New X,Y,Z = " + std::to_string(op.p[0]) + " " + std::to_string(op.p[1]) + " " +
                                 std::to_string(op.p[2])});
        ix2 = std::llround(op.p[0]), iy2 = std::llround(op.p[1]), iz2 = std::llround(op.p[2]);
    }
    const double zc1 = static_cast<double>(iz1 / 2 + 1), zc2 = static_cast<double>(iz2 / 2 + 1);
    const double sz = double(iz1) / double(iz2);
    const bool cyclic = op.p[3] >= 1.0;

    std::vector<double> d1, d2, a, b;
    if (!ea_try_alloc(d1, ix1 * iy1)) return fail({"**ERROR: Cannot allocate input image array (EC_BLOWUP3D)"});

    const bool existed = exists(out);
    put_idat_img_size_4d(h2, ix2, iy2, iz2, std::max<std::int64_t>(1, last - first + 1));
    std::string t2 = "REAL";
    std::int64_t lb2 = 0;
    openim(num2, out, h2, lb2, "UNKNOWN", t2);
    if (num2 == 0) return fail({"**ERROR: Cannot open output file (EC_BLOWUP3D)", "         File = " + tr(out)});
    if (!existed) files.created = tr(out);
    // Created anew, as above.
    first_out = 1;
    bool comp2 = false;
    std::int64_t fo2 = 0, lo2 = 0, ox = ix2, oy = iy2, oz = iz2, o4 = 1, o5 = 1, e = 0;
    checkout_3d(h2, t2, comp2, first, last, first_out, last_out, f2, l2, fo2, lo2, ox, oy, oz, o4, o5, e);
    if (e != 0) return fail({"**ERROR: Cannot check output file (EC_BLOWUP3D)", "         File = " + tr(out)});
    if (!ea_try_alloc(d2, ix2 * iy2)) return fail({"**ERROR: Cannot allocate output image array (EC_BLOWUP3D)"});
    if (!ea_try_alloc(a, ix2 * iy2)) return fail({"**ERROR: Cannot allocate SCRATCH_1 array (EC_BLOWUP3D)"});
    if (!ea_try_alloc(b, ix2 * iy2)) return fail({"**ERROR: Cannot allocate SCRATCH_2 array (EC_BLOWUP3D)"});
    op.ixlp = ix2, op.iylp = iy2, op.izlp = iz2;

    // Input section z of volume l resampled in x and y into dst.
    auto resample = [&](std::int64_t l, std::int64_t z, std::vector<double>& dst) {
        const std::int64_t loc = (l - 1) * iz1 + z;
        getplane(num1, h1, loc, d1, t1, name1, hist1);
        if (num1 == 0) {
            say({"**ERROR: Cannot read input section (EC_BLOWUP3D)", "         Section = " + tr(in) + "," + num(loc)});
            return false;
        }
        std::int64_t err = 0;
        // A section stores IXLP lines of IYLP pixels: the pixel index runs fastest.
        switch (mode) {
            case Mode::blowup: inc2d_blow_up(d1, iy1, ix1, dst, iy2, ix2); break;
            case Mode::zoom: inc2d_zoom(d1, dst, ix1, iy1, op.p[0], op.p[1], err); break;
            case Mode::shift: inc2d_shift_cyclical(d1, dst, iy1, ix1, op.p[0], op.p[1], cyclic); break;
        }
        return err == 0;
    };

    std::int64_t lout = first_out;
    for (std::int64_t l = first; l <= last; ++l) {
        if (print && l == first) datpr(h1), histpr(h1);
        std::fill(d1.begin(), d1.end(), 0.0), std::fill(a.begin(), a.end(), 0.0), std::fill(b.begin(), b.end(), 0.0);
        std::int64_t a_from = 0, b_from = 0;
        lout = l + (first_out - first);
        for (std::int64_t k = 1; k <= iz2; ++k) {
            std::fill(d2.begin(), d2.end(), 0.0);
            const double z = mode == Mode::blowup ? (k - zc2) * sz + zc1
                             : mode == Mode::zoom ? (k - zc2) / op.p[2] + zc1
                                                  : k - op.p[2];
            // The lower section of the bracket: the floor, so that the weight lies in 0 ... 1 also below 1.
            std::int64_t z0 = static_cast<std::int64_t>(std::floor(z)), z1 = z0 + 1;
            const double w = z - static_cast<double>(z0);
            // A height of exactly the last section needs no upper neighbour.
            const bool outside = z0 < 1 || z0 > iz1 || (z0 == iz1 && w != 0.0);
            if (z0 < 1 || z0 > iz1 || z1 > iz1) z0 = wrap(z0, iz1), z1 = wrap(z1, iz1);
            const bool compute = !outside || mode == Mode::blowup || (mode == Mode::shift && cyclic);
            if (compute) {
                if (a_from != z0) {
                    if (b_from == z0) {
                        a = b;
                    } else if (!resample(l, z0, a)) {
                        return fail(num1 == 0 ? std::initializer_list<std::string>{}
                                              : std::initializer_list<std::string>{"**ERROR: Zoom operation failed (EC_BLOWUP3D)"});
                    }
                    a_from = z0;
                }
                if (b_from != z1) {
                    if (!resample(l, z1, b))
                        return fail(num1 == 0 ? std::initializer_list<std::string>{}
                                              : std::initializer_list<std::string>{"**ERROR: Cannot zoom section (EC_BLOWUP3D)"});
                    b_from = z1;
                }
                inc2d_between(a, b, ix2, iy2, d2, w);
            }
            std::string name2(80, ' '), hist2(228, ' ');
            takeover(h1, name1, hist1, h2, name2, hist2);
            op.label = k == 1 ? "BLOWUP3D/" + mode_word : std::string();
            put_idat_statistics(h2, 0.0, 0.0, 0.0, 0.0);
            const double rx = double(ix2) / double(ix1), ry = double(iy2) / double(iy1), rz = double(iz2) / double(iz1);
            double pix = 0.0;
            std::int64_t ipix = 0;
            get_from_idat(h1, "PIXSIZE", pix, ipix);
            put_into_idat(h2, "PIXSIZE", rx == ry && rz == rx ? pix / rx : 0.0, 0);
            put_idat_img_size_4d(h2, ix2, iy2, iz2, 0);
            const std::int64_t loc = (lout - 1) * iz2 + k;
            put_into_idat(h2, "IMN", static_cast<double>(loc), loc);
            std::string label(52, ' ');
            set_text(label, op.label);
            dumplane(num2, h2, loc, label, "UNKNOWN", hist2, d2, t2, name2);
            if (num2 == 0)
                return fail({"**ERROR: Cannot dump output section (EC_BLOWUP3D)",
                             "         Section = " + tr(out) + "," + num(loc)});
        }
        marktime_percentage(op.progress_unit, text, l - first + 1, last - first + 1);
    }
    if (print) datpr(h1), histpr(h1);
    closeim(num1, h1);
    closeim(num2, h2);
}

void ec_zinterpolate3d(std::string_view in, std::int64_t& first, std::int64_t& last, std::string_view out,
                       std::int64_t& first_out, std::int64_t& last_out, std::int64_t& ixlp, std::int64_t& iylp,
                       std::string_view plt, std::string_view label, std::string_view routine, const bool& print,
                       std::int64_t& ierr) {
    ierr = 0;
    std::int64_t num1 = 0, num2 = 0;
    Idat h1, h2;
    Outputs files;
    files.open(num1, h1);
    files.open(num2, h2);
    auto fail = [&](std::initializer_list<std::string> lines) {
        if (lines.size() > 0) say(lines);
        files.abandon();
        ierr = 1;
    };
    h1.idat(kReadonly) = 1;
    std::int64_t lb = 0;
    std::string t1(4, ' '), name1(80, ' '), hist1(228, ' ');
    openim(num1, in, h1, lb, "OLD", t1);
    if (num1 == 0) return fail({});
    bool comp = false;
    checkup(first, last, h1, t1, comp);
    std::int64_t ix = 0, iy = 0, iz = 0, i4 = 0;
    get_idat_img_size_4d(h1, ix, iy, iz, i4);
    if (iz <= 1) {
        say({"**ERROR: Input file contains no 3D volume.",
             "         X,Y,Z = " + num(ix) + " " + num(iy) + " " + num(iz)});
        write_empty(kTerminal);
        return fail({});
    }
    // Sections of complex data would not fit the real section buffers.
    if (comp || is_comp(t1)) return fail({"**ERROR: Complex data are not supported (EC_ZINTERPOLATE3D)"});
    first = 1, last = iz;

    const bool existed = exists(out);
    std::string t2 = t1;
    put_idat_img_size_4d(h2, ix, iy, iz, 1);
    std::int64_t lb2 = lb;
    openim(num2, out, h2, lb2, "UNKNOWN", t2);
    if (num2 == 0) return fail({});
    if (!existed) files.created = tr(out);
    ixlp = ix, iylp = iy, first_out = 1, last_out = iz;

    const std::string rn = tr(routine);
    std::vector<double> lower, upper, d2, za;
    ea_alloc(lower, ix * iy, "DENS1", rn);
    ea_alloc(upper, ix * iy, "DENS1X", rn);
    ea_alloc(d2, ix * iy, "DENS2", rn);
    ea_alloc(za, iz, "ZA", rn);

    std::int64_t unit = 0;
    plt_open(unit, plt, "READONLY");
    if (unit == 0) return fail({});
    std::int64_t count = 0;
    while (count < iz) {
        double x1 = 0, x2 = 0, x3 = 0, x4 = 0, x5 = 0;
        std::int64_t n = 0;
        plt_xrcoos(unit, x1, x2, x3, x4, x5, n);
        if (unit == 0 || n < 1) break;
        za[static_cast<std::size_t>(count++)] = x1;
    }
    if (unit != 0) plt_close(unit);
    // Two heights at least make the first bracket.
    if (count < 2)
        return fail({"**ERROR: Fewer than two section heights in PLT file (EC_ZINTERPOLATE3D)",
                     "         File = " + tr(plt), "         Heights = " + num(count)});
    // The bracket only moves forward: heights that do not strictly ascend cannot be bracketed.
    for (std::int64_t j = 1; j < count; ++j)
        if (!(za[static_cast<std::size_t>(j)] > za[static_cast<std::size_t>(j - 1)]))
            return fail({"**ERROR: Section heights do not ascend (EC_ZINTERPOLATE3D)", "         File = " + tr(plt),
                         "         Height " + num(j) + " = " + std::to_string(za[static_cast<std::size_t>(j - 1)]) +
                             ", height " + num(j + 1) + " = " + std::to_string(za[static_cast<std::size_t>(j)])});
    last = count;
    auto height = [&](std::int64_t i) { return za[static_cast<std::size_t>(i - 1)]; };

    std::int64_t i = 1;
    double z_lo = height(1), z_hi = height(2);
    const double z_last = height(last);
    getplane(num1, h1, 1, lower, t1, name1, hist1);
    if (num1 == 0) return fail({});
    getplane(num1, h1, 2, upper, t1, name1, hist1);
    if (num1 == 0) return fail({});
    const Idat head_in = h1;
    const std::string hname = name1, hhist = hist1;
    for (std::int64_t k = 1; k <= iz; ++k) {
        const double h = static_cast<double>(k);
        if (print) mark_progress("**Am now working on output image #", k);
        if (k == 1) datpr(head_in), histpr(head_in);
        if (h < z_lo || h > z_last) {
            std::fill(d2.begin(), d2.end(), 0.0);
        } else {
            // The bracket only moves forward, one section read per step, until it holds h.
            while (h > z_hi && i + 1 < last) {
                ++i;
                z_lo = z_hi, z_hi = height(i + 1);
                lower.swap(upper);
                getplane(num1, h1, i + 1, upper, t1, name1, hist1);
                if (num1 == 0) return fail({});
            }
            const double w = z_hi == z_lo ? 0.0 : (h - z_lo) / (z_hi - z_lo);
            for (std::size_t e = 0; e < d2.size(); ++e) d2[e] = (1.0 - w) * lower[e] + w * upper[e];
        }
        std::string name2(80, ' '), hist2(228, ' ');
        takeover(head_in, hname, hhist, h2, name2, hist2);
        set_text(name2, "Input file = " + tr(in).substr(0, 67));
        put_into_idat(h2, "IMN", h, k);
        put_idat_img_size_4d(h2, ix, iy, iz, 1);
        std::string lab(52, ' ');
        set_text(lab, tr(label));
        dumplane(num2, h2, k, lab, "UNKNOWN", hist2, d2, t2, name2);
        if (num2 == 0) return fail({});
        if (k == iz) datpr(h2), histpr(h2);
    }
    closeim(num1, h1);
    closeim(num2, h2);
}

}  // namespace kx
