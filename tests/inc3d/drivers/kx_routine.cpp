// Test driver that runs one in-core routine on the data of an image pair, so that outside tools
// (numpy, scipy) can check it:
//   kx_routine ROUTINE IN OUT [ARGS...]
// IN is read whole: every location (every volume of a volume file) as doubles, the first one's
// sizes for all. The result is written to OUT as a DBLE pair of one location (one volume).
// Complex data travel as DBLE sections of twice the line length (real and imaginary parts
// interleaved, as the library holds them). Lists of angles are images of one line per entry.
// The transform engine is FFTW unless KX_FFT_ENGINE is "BUILTIN".
//
// Routines and their arguments (F forward, B backward; flags 0 or 1):
//   fft2d F|B SCALE          centred 2D transform of every line pair (inc2d_fft2d)
//   fft1d_lines F|B SCALE    every line by itself, all at once (inc2d_fft1d)
//   fft1d F|B SCALE          every line by itself, one call each (fft1d)
//   fft3d F|B                centred 3D transform of the volume (inc3d_fft)
//   block_filter N HIGHPASS FACTOR, convplan H, median GMIN GMAX WX WY, median_slow WX WY,
//   dust_off THRESHOLD, norm_variance MODE SIGMA (location 2 of IN is the mask)
//   rotmatrix (alpha beta gamma -> m11 m21 ... m33), rotoeuler (m -> alpha beta gamma),
//   invrotmatrix, rot_xyz (ax ay az -> m), rotate_eulers (six angles -> three),
//   direction (beta gamma -> x y z), direction_to_euler (x y z -> beta gamma),
//   sym_e_all POINTGROUP CAPACITY (alpha beta gamma -> the related orientations)
//   old_rotmatrix (alpha beta gamma -> m11 m21 ... m33), old_rotoeuler (m -> alpha beta gamma),
//   printfunc WIDTH OPTION MIN MAX, printxfunc OPTION, realprt, real2prt, histo2gram NBINS WIDTH,
//   histo3gram NMAX WIDTH, histo4gram M WIDTH, histo5gram NMAX WIDTH (the values rounded to
//   integers): the print-out of all values of IN (in storage order) on standard output, the
//   histograms followed by "width=" and the corrected width; OUT is not written
//   sample KERNEL            the image (location 1) sampled at the positions x (location 2) and
//                            y (location 3), one value per element; KERNEL: BILINEAR, NEAREST,
//                            SMITH, SPLINE, SINC, WIDENING ANGLE
//   scatter KERNEL           values (location 4) spread at (x, y) (locations 2, 3) onto the image
//                            (location 1), in storage order; KERNEL: BILINEAR, NEAREST, SPLINE, SINC
//   move ANGLE XSHIFT YSHIFT MODE, shift_cyclical SLOW FAST CYCLIC (fast index along a line)
//   top_peak MAXSHIFT        -> ixshift iyshift peak xshift yshift (one line)
//   bf_ref_rots WORD FIRST LAST MIDPOINT OFFSET STEP -> the transforms of the rotated references,
//                            one after the other (complex, as interleaved lines)
//   sinec_peaks VALUE A1 A2 [A1 A2 ...] -> the image with the peaks marked (lines1 x lines2 = IN)
//   bordim WIDTH VALUE COMPLEX -> the image, then one line: the corrected width
//   edge_find WIDTH OPTION ZEROMODE, cmass THRESHOLD RADIUS, firstpeak -> one line of results:
//                            mean; radius xc yc shift_x shift_y; ix iy peak
//   drawxline X1 Y1 X2 Y2 VALUE, drawxpoint X Y SX SY SIGX SIGY VALUE CROSS BOX GAUSS CLEAR
//                            -> the image drawn on
//   profile X1 Y1 X2 Y2 N    -> one line of N values
//   profile_file FIRST LAST X1 Y1 X2 Y2 CAPACITY PLT_FILE|- [FILE] -> one line: first last n,
//                            then the profile (of FILE, or of IN itself, read through the file
//                            routine)
// A failing routine prints its messages and "status=N"; the exit status is 0 when the routine
// succeeded, 1 when it failed, 2 for a wrong command line or unreadable input.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "fft/cuda_dummy.h"
#include "fft/fft_lib.h"
#include "fft/velorin_print.h"
#include "imagefile/idat_lib.h"
#include "inc2d/alignlib.h"
#include "inc2d/alignlib_bruteforce.h"
#include "inc2d/dadadulib_analysis.h"
#include "inc2d/dadadulib_filters.h"
#include "inc2d/dadadulib_geometry.h"
#include "inc2d/interpol_lib.h"
#include "inc3d/3d_commonlines.h"
#include "inc3d/ang_lib.h"
#include "inc3d/inc3d_fft_lib.h"
#include "inc3d/inc3d_io_lib.h"

namespace {

using I = std::int64_t;
using Vec = std::vector<double>;

[[noreturn]] void finish(int status) {
    kx::flush_all_units();
    std::printf("status=%d\n", status);
    std::fflush(stdout);
    kx::stop_process(status);
}

struct Data {
    I nx = 0, ny = 0, nz = 0;  // of one location (a volume when nz > 1)
    std::vector<Vec> locations;
};

Data read_input(const std::string& base) {
    Data d;
    kx::Idat idat;
    idat.idat(99) = 1;  // read only
    std::string type(4, ' '), name(80, ' '), history(228, ' ');
    I num = 0, lbuf = 0, count = 0;
    kx::inc3d_openim(num, base, idat, lbuf, "OLD", type, d.nx, d.ny, d.nz, count);
    if (num == 0) finish(2);
    const I per = type == "COMP" ? 2 : 1;
    for (I loc = 1; loc <= count; ++loc) {
        Vec v(static_cast<std::size_t>(per * d.nx * d.ny * d.nz));
        kx::inc3d_read_head_and_dens3d(num, idat, loc, v, type, name, history);
        if (num == 0) finish(2);
        d.locations.push_back(std::move(v));
    }
    kx::inc3d_closeim(num, idat);
    if (per == 2) d.ny *= 2;  // complex data as interleaved doubles
    return d;
}

void write_output(const std::string& base, const Vec& v, I nx, I ny, I nz) {
    kx::Idat idat;
    std::string type = "DBLE";
    I num = 0, lbuf = 0, x = nx, y = ny, z = nz, one = 1;
    kx::inc3d_openim(num, base, idat, lbuf, "NEW", type, x, y, z, one);
    if (num == 0) finish(2);
    kx::put_idat_img_size_3d(idat, nx, ny, nz);
    kx::inc3d_write_head_and_dens3d(num, idat, 1, v, "ROUTINE", "NEW", type, "result", "");
    if (num == 0) finish(2);
    kx::inc3d_closeim(num, idat);
}

bool forward_of(const std::string& word) {
    if (word == "F") return true;
    if (word == "B") return false;
    finish(2);
}

// Rows of an entry list: nx entries of ny values each.
using RowFunction = std::function<Vec(const double*)>;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) finish(2);
    const std::string routine = argv[1], in = argv[2], out = argv[3];
    std::vector<std::string> args(argv + 4, argv + argc);
    const auto arg = [&](std::size_t k) -> const std::string& {
        if (k >= args.size()) finish(2);
        return args[k];
    };
    const char* engine = std::getenv("KX_FFT_ENGINE");
    kx::cuda_module.use_cuda = false;
    kx::fftw_module.use_fftw = !(engine != nullptr && std::strcmp(engine, "BUILTIN") == 0);

    Data d = read_input(in);
    Vec& a = d.locations.front();
    I ierr = 0;

    if (routine == "fft2d" || routine == "fft1d_lines" || routine == "fft1d") {
        const bool forward = forward_of(arg(0)), scale = arg(1) == "1";
        I nx = d.nx, ny = d.ny / 2;
        if (routine == "fft2d") {
            kx::inc2d_fft2d(a, nx, ny, forward, scale, false, ierr);
        } else if (routine == "fft1d_lines") {
            kx::inc2d_fft1d(a, nx, ny, forward, scale, ierr);
        } else {
            for (I l = 0; l < nx && ierr == 0; ++l)
                kx::fft1d(std::span<double>(a).subspan(static_cast<std::size_t>(2 * ny * l), static_cast<std::size_t>(2 * ny)),
                          ny, forward, scale, ierr);
        }
        if (ierr != 0) finish(1);
        write_output(out, a, d.nx, d.ny, 1);
        finish(0);
    }
    if (routine == "fft3d") {
        kx::inc3d_fft(a, d.nx, d.ny / 2, d.nz, forward_of(arg(0)), ierr);
        if (ierr != 0) finish(1);
        write_output(out, a, d.nx, d.ny, d.nz);
        finish(0);
    }

    const I nxy = d.nx * d.ny;
    const auto num = [&](std::size_t k) { return std::atof(arg(k).c_str()); };
    const auto whole = [&](std::size_t k) { return static_cast<I>(std::atoll(arg(k).c_str())); };
    const auto one_line = [&](const Vec& v) {
        write_output(out, v, 1, static_cast<I>(v.size()), 1);
        finish(0);
    };
    if (routine == "sample" || routine == "scatter") {
        const bool put = routine == "scatter";
        if (d.locations.size() < (put ? 4u : 3u) || d.nz != 1) finish(2);
        const Vec &xs = d.locations[1], &ys = d.locations[2];
        const std::string kernel = arg(0);
        Vec r(put ? a : Vec(a.size(), 0.0));
        double wx = 1, wy = 1, w = 1;
        if (kernel == "WIDENING") kx::inc2d_prepare_widening(num(1), wx, wy, w);
        for (I k = 0; k < nxy; ++k) {
            const double x = xs[k], y = ys[k];
            if (put) {
                const double v = d.locations[3][k];
                if (kernel == "BILINEAR") kx::inc2d_put_bilinear(v, x, y, r, d.nx, d.ny);
                else if (kernel == "NEAREST") kx::inc2d_put_nearest(v, x, y, r, d.nx, d.ny);
                else if (kernel == "SPLINE") kx::inc2d_put_spline(v, x, y, r, d.nx, d.ny);
                else if (kernel == "SINC") kx::inc2d_put_sinc(v, x, y, r, d.nx, d.ny);
                else finish(2);
                continue;
            }
            double v = 0.0;
            if (kernel == "BILINEAR") kx::inc2d_get_bilinear(v, x, y, a, d.nx, d.ny, 1.0, false);
            else if (kernel == "NEAREST") kx::inc2d_get_nearest(v, x, y, a, d.nx, d.ny);
            else if (kernel == "SMITH") kx::inc2d_get_smith_bilinear(v, x, y, a, d.nx, d.ny, 1.0);
            else if (kernel == "SPLINE") kx::inc2d_get_spline(v, x, y, a, d.nx, d.ny, 1.0, false);
            else if (kernel == "SINC") kx::inc2d_get_sinc(v, x, y, a, d.nx, d.ny);
            else if (kernel == "WIDENING") kx::inc2d_get_widening(v, x, y, a, d.nx, d.ny, 1.0, wx, wy, w, false);
            else finish(2);
            r[k] = v;
        }
        write_output(out, r, d.nx, d.ny, 1);
        finish(0);
    }
    if (routine == "move" || routine == "shift_cyclical") {
        Vec r(a.size(), 0.0);
        if (routine == "move")
            kx::inc2d_move_image(a, r, d.nx, d.ny, num(0), num(1), num(2), arg(3));
        else
            kx::inc2d_shift_cyclical(a, r, d.ny, d.nx, num(0), num(1), arg(2) == "1");
        write_output(out, r, d.nx, d.ny, 1);
        finish(0);
    }
    if (routine == "top_peak") {
        I ix = 0, iy = 0;
        double peak = 0, x = 0, y = 0, maxshift = num(0);
        kx::top_peak_2d(1, a, d.nx, d.ny, false, ix, iy, peak, x, y, maxshift, false, false, false, ierr);
        if (ierr != 0) finish(1);
        one_line({static_cast<double>(ix), static_cast<double>(iy), peak, x, y});
    }
    if (routine == "bf_ref_rots") {
        const I first = whole(1), last = whole(2);
        if (first < 1 || last < first || last > 1000) finish(2);
        Vec stack(static_cast<std::size_t>(2 * nxy * (last - first + 1))), angles(static_cast<std::size_t>(last));
        kx::bf_prepare_ref_rots(d.nx, d.ny, first, last, num(3), num(4), num(5), arg(0), a, stack, angles, ierr);
        if (ierr != 0) finish(1);
        write_output(out, stack, d.nx * (last - first + 1), 2 * d.ny, 1);
        finish(0);
    }
    if (routine == "sinec_peaks") {
        const double value = num(0);
        Vec a1, a2;
        for (std::size_t k = 1; k + 1 < args.size(); k += 2) {
            a1.push_back(num(k));
            a2.push_back(num(k + 1));
        }
        Vec px(a1.size()), py(a1.size());
        kx::draw_sinec_peaks(a, d.nx, d.ny, px, py, static_cast<I>(a1.size()), a1, a2, value);
        write_output(out, a, d.nx, d.ny, 1);
        finish(0);
    }
    if (routine == "bordim") {
        const bool comp = arg(2) == "1";
        I width = whole(0);
        Vec r = a;
        kx::bordim(r, d.nx, comp ? d.ny / 2 : d.ny, comp, width, num(1));
        Vec both = r;
        both.push_back(static_cast<double>(width));
        both.resize(static_cast<std::size_t>(nxy + d.ny), 0.0);
        write_output(out, both, d.nx + 1, d.ny, 1);
        finish(0);
    }
    if (routine == "edge_find") {
        double mean = -1;
        kx::edge_find(a, d.nx, d.ny, mean, whole(0), arg(1), arg(2), ierr);
        if (ierr != 0) finish(1);
        one_line({mean});
    }
    if (routine == "cmass") {
        double radius = num(1), xc = 0, yc = 0, sx = 0, sy = 0;
        kx::cmass(a, d.nx, d.ny, num(0), radius, xc, yc, sx, sy);
        one_line({radius, xc, yc, sx, sy});
    }
    if (routine == "firstpeak") {
        I ix = 0, iy = 0;
        double peak = 0;
        kx::firstpeak(a, d.nx, d.ny, ix, iy, peak);
        one_line({static_cast<double>(ix), static_cast<double>(iy), peak});
    }
    if (routine == "drawxline" || routine == "drawxpoint") {
        Vec r = a;
        if (routine == "drawxline")
            kx::drawxline(r, d.nx, d.ny, num(0), num(1), num(2), num(3), num(4));
        else
            kx::drawxpoint(r, d.nx, d.ny, num(0), num(1), whole(2), whole(3), num(4), num(5), num(6), arg(7) == "1",
                           arg(8) == "1", arg(9) == "1", arg(10) == "1");
        write_output(out, r, d.nx, d.ny, 1);
        finish(0);
    }
    if (routine == "profile") {
        const I n = whole(4);
        Vec prof(static_cast<std::size_t>(std::max<I>(n, 1)), -1.0);
        kx::inc2d_profile(a, prof, d.nx, d.ny, num(0), num(1), num(2), num(3), n);
        one_line(prof);
    }
    if (routine == "profile_file") {
        I first = whole(0), last = whole(1), n = 0;
        const I capacity = whole(6);
        if (capacity < 0 || capacity > 1000000) finish(2);
        Vec prof(static_cast<std::size_t>(capacity), 0.0);
        const bool plt = arg(7) != "-";
        const std::string file = args.size() > 8 ? args[8] : in;
        kx::get_profile_from_file(file, first, last, num(2), num(3), num(4), num(5), n, prof, capacity, plt,
                                  plt ? arg(7) : std::string(" "), ierr);
        if (ierr != 0) finish(1);
        Vec line{static_cast<double>(first), static_cast<double>(last), static_cast<double>(n)};
        line.insert(line.end(), prof.begin(), prof.begin() + std::min<I>(n, capacity));
        one_line(line);
    }

    const I count = static_cast<I>(a.size());
    std::string title = "Values";
    if (routine == "printfunc") {
        I width = std::atoll(arg(0).c_str());
        kx::printfunc(6, title, a, count, width, std::atoll(arg(1).c_str()), std::atof(arg(2).c_str()),
                      std::atof(arg(3).c_str()));
        finish(0);
    }
    if (routine == "printxfunc") {
        std::string line = title + std::string(120, ' ');
        kx::printxfunc(6, line, a, count, std::atoll(arg(0).c_str()));
        finish(0);
    }
    if (routine == "realprt") {
        kx::realprt(title, a, count);
        finish(0);
    }
    if (routine == "real2prt") {
        kx::real2prt(6, title, a, count);
        finish(0);
    }
    if (routine == "histo2gram") {
        I width = std::atoll(arg(1).c_str());
        kx::histo2gram(6, title, a, count, std::atoll(arg(0).c_str()), width);
        kx::write_line(6, "width=" + std::to_string(width));
        finish(0);
    }
    if (routine == "histo3gram" || routine == "histo4gram" || routine == "histo5gram") {
        std::vector<I> integers(a.size());
        for (std::size_t k = 0; k < a.size(); ++k) integers[k] = static_cast<I>(std::llround(a[k]));
        const I range = std::atoll(arg(0).c_str());
        I width = std::atoll(arg(1).c_str());
        if (routine == "histo3gram") kx::histo3gram(6, title, integers, count, range, width);
        else if (routine == "histo4gram") kx::histo4gram(6, title, integers, count, range, width);
        else kx::histo5gram(6, title, integers, count, range, width);
        kx::write_line(6, "width=" + std::to_string(width));
        finish(0);
    }

    Vec result(a.size(), 0.0);
    if (routine == "block_filter") {
        double factor = std::atof(arg(2).c_str());
        kx::inc2d_block_filter(a, result, d.nx, d.ny, std::atoll(arg(0).c_str()), arg(1) == "1", factor, ierr);
    } else if (routine == "convplan") {
        kx::convplan(a, result, d.nx, d.ny, std::atoll(arg(0).c_str()), ierr);
    } else if (routine == "median") {
        result = a;
        kx::inc2d_median_filter(result, d.nx, d.ny, std::atoll(arg(0).c_str()), std::atoll(arg(1).c_str()),
                                std::atoll(arg(2).c_str()), std::atoll(arg(3).c_str()), ierr);
    } else if (routine == "median_slow") {
        result = a;  // positions the filter leaves unwritten keep the input
        kx::inc2d_median_filter_slow(a, result, d.nx, d.ny, std::atoll(arg(0).c_str()), std::atoll(arg(1).c_str()),
                                     ierr);
    } else if (routine == "dust_off") {
        kx::inc2d_dust_off(a, result, d.nx, d.ny, std::atof(arg(0).c_str()), ierr);
    } else if (routine == "norm_variance") {
        if (d.locations.size() < 2) finish(2);
        kx::inc2d_norm_variance(arg(0), a, result, d.locations[1], d.nx, d.ny, std::atof(arg(1).c_str()), ierr);
    } else {
        // Entry lists: one line per entry.
        const std::map<std::string, std::pair<I, RowFunction>> rows = {
            {"rotmatrix", {3, [](const double* e) {
                 kx::rot_matrix m{};
                 kx::vec3 dir{};
                 kx::rotmatrix(e[0], e[1], e[2], m, dir);
                 return Vec(m.begin(), m.end());
             }}},
            {"old_rotmatrix", {3, [](const double* e) {
                 kx::rot_matrix m{};
                 kx::vec3 dir{};
                 kx::old_rotmatrix(e[0], e[1], e[2], m, dir);
                 return Vec(m.begin(), m.end());
             }}},
            {"old_rotoeuler", {9, [](const double* e) {
                 kx::rot_matrix m{};
                 for (int k = 0; k < 9; ++k) m[static_cast<std::size_t>(k)] = e[k];
                 double al = 0, be = 0, ga = 0;
                 kx::old_rotoeuler(m, al, be, ga);
                 return Vec{al, be, ga};
             }}},
            {"invrotmatrix", {3, [](const double* e) {
                 kx::rot_matrix m{};
                 kx::vec3 dir{};
                 kx::invrotmatrix(e[0], e[1], e[2], m, dir);
                 return Vec(m.begin(), m.end());
             }}},
            {"rot_xyz", {3, [](const double* e) {
                 kx::rot_matrix m{};
                 kx::vec3 dir{};
                 kx::rm3d_rot_xyz_to_rotmatrix(e[0], e[1], e[2], m, dir);
                 return Vec(m.begin(), m.end());
             }}},
            {"rotoeuler", {9, [](const double* e) {
                 kx::rot_matrix m{};
                 for (int k = 0; k < 9; ++k) m[static_cast<std::size_t>(k)] = e[k];
                 double al = 0, be = 0, ga = 0;
                 kx::rotoeuler(m, al, be, ga);
                 return Vec{al, be, ga};
             }}},
            {"rotate_eulers", {6, [](const double* e) {
                 double al = 0, be = 0, ga = 0;
                 kx::rm3d_rotate_euler_angles(e[0], e[1], e[2], e[3], e[4], e[5], al, be, ga);
                 return Vec{al, be, ga};
             }}},
            {"direction", {2, [](const double* e) {
                 kx::vec3 v{};
                 kx::euler_to_direction_vector(e[0], e[1], v);
                 return Vec(v.begin(), v.end());
             }}},
            {"direction_to_euler", {3, [](const double* e) {
                 double be = 0, ga = 0;
                 kx::direction_vector_to_euler(kx::vec3{e[0], e[1], e[2]}, be, ga);
                 return Vec{be, ga};
             }}},
        };
        if (routine == "sym_e_all") {
            if (d.ny != 3) finish(2);
            std::string group = arg(0);
            group.resize(12, ' ');
            const I capacity = std::atoll(arg(1).c_str());
            const I n_in = d.nx, m = 0;
            Vec eulers(static_cast<std::size_t>(3 * std::max<I>(capacity, 1))), none(1);
            I n_out = 0, m_out = 0;
            kx::sym_e_all(a, n_in, none, m, eulers, n_out, none, m_out, capacity, group, "", 6, ierr);
            if (ierr != 0) finish(1);
            eulers.resize(static_cast<std::size_t>(3 * n_out));
            write_output(out, eulers, n_out, 3, 1);
            finish(0);
        }
        const auto it = rows.find(routine);
        if (it == rows.end() || d.ny != it->second.first) finish(2);
        Vec list;
        for (I k = 0; k < d.nx; ++k) {
            const Vec r = it->second.second(a.data() + d.ny * k);
            list.insert(list.end(), r.begin(), r.end());
        }
        write_output(out, list, d.nx, static_cast<I>(list.size()) / d.nx, 1);
        finish(0);
    }
    if (ierr != 0) finish(1);
    write_output(out, result, d.nx, d.ny, d.nz);
    finish(0);
}
