// Test driver of the volume file routines: writes, reads and restacks the volumes of image pairs
// the way the conversion run streams them, one volume in memory at a time.
//   kx_voldrv write BASE TYPE NX NY NZ NVOL   NVOL volumes of value 1000v + 100iz + 10ix + iy + 0.25
//                                             (the imaginary part of COMP data its negative), with
//                                             the header statistics of each volume
//   kx_voldrv read BASE                       per volume: "vol V NX NY NZ MIN MAX MEAN SIGMA CHECK"
//                                             (CHECK = sum of value x element number)
//   kx_voldrv restack BASE OUT AXIS           every volume reversed along AXIS (X or Z) into OUT
// Each ends with "num=N" (0 after a failure) and status 0, or 2 for a wrong command line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagelib.h"
#include "inc3d/3d_dadadulib.h"
#include "inc3d/3d_threedlib.h"
#include "inc3d/inc3d_io_lib.h"

namespace {

[[noreturn]] void finish(std::int64_t num) {
    kx::flush_all_units();
    std::printf("num=%lld\n", static_cast<long long>(num));
    std::fflush(stdout);
    kx::stop_process(0);
}

bool is_comp(const kx::Idat& idat) {
    std::string type(4, ' ');
    kx::get_from_idat_type(idat, type);
    return type == "COMP";
}

void write(const std::string& base, const std::string& type, std::int64_t nx, std::int64_t ny, std::int64_t nz,
           std::int64_t nvol) {
    kx::Idat idat;
    std::string t = type;
    std::int64_t num = 0, lbuf = 0, x = nx, y = ny, z = nz, n = nvol;
    kx::inc3d_openim(num, base, idat, lbuf, "NEW", t, x, y, z, n);
    if (num == 0) finish(0);
    const bool comp = type == "COMP";
    std::vector<double> dens(static_cast<std::size_t>(nx * ny * nz * (comp ? 2 : 1)));
    std::vector<double> real(static_cast<std::size_t>(nx * ny * nz));
    for (std::int64_t v = 1; v <= nvol; ++v) {
        for (std::int64_t iz = 1; iz <= nz; ++iz)
            for (std::int64_t ix = 1; ix <= nx; ++ix)
                for (std::int64_t iy = 1; iy <= ny; ++iy) {
                    const double value = 1000.0 * v + 100.0 * iz + 10.0 * ix + iy + 0.25;
                    if (comp) {
                        kx::inc3d_set_complex_voxel(dens, nx, ny, nz, ix, iy, iz, value, -value);
                    } else {
                        kx::inc3d_set_voxel(dens, nx, ny, nz, ix, iy, iz, value);
                    }
                    kx::inc3d_set_voxel(real, nx, ny, nz, ix, iy, iz, value);
                }
        double mn = 0, mx = 0, mean = 0, sigma = 0;
        kx::inc3d_survey(real, nx, ny, nz, mn, mx, mean, sigma);
        kx::put_idat_statistics(idat, mean, sigma, mn, mx);
        kx::put_idat_img_size_3d(idat, nx, ny, nz);
        kx::inc3d_write_head_and_dens3d(num, idat, v, dens, "VOLDRV", "NEW", type, "volume " + std::to_string(v),
                                        "");
        if (num == 0) finish(0);
    }
    kx::inc3d_closeim(num, idat);
    finish(num);
}

void read(const std::string& base) {
    kx::Idat idat;
    idat.idat(99) = 1;
    std::string type(4, ' '), name(80, ' '), history(228, ' ');
    std::int64_t num = 0, lbuf = 0, nx = 0, ny = 0, nz = 0, i4 = 0;
    kx::inc3d_openim(num, base, idat, lbuf, "OLD", type, nx, ny, nz, i4);
    if (num == 0) finish(0);
    std::int64_t f3 = 0, l3 = 0, f2 = 0, l2 = 0, all2d = 0, i5 = 0;
    bool comp = false;
    kx::checkup_3d(idat, type, f3, l3, f2, l2, all2d, nx, ny, nz, i4, i5, comp);
    std::vector<double> dens(static_cast<std::size_t>(nx * ny * nz * (comp ? 2 : 1)));
    for (std::int64_t v = f3; v <= l3; ++v) {
        kx::inc3d_read_head_and_dens3d(num, idat, v, dens, type, name, history);
        if (num == 0) finish(0);
        double mn = 0, mx = 0, mean = 0, sigma = 0, sum = 0, sumsq = 0, check = 0;
        kx::inc3d_survey_full(dens, comp, nx, ny, nz, mn, mx, mean, sigma, sum, sumsq);
        for (std::size_t i = 0; i < dens.size(); ++i) check += dens[i] * static_cast<double>(i + 1);
        std::printf("vol %lld %lld %lld %lld %.17g %.17g %.17g %.17g %.17g\n", static_cast<long long>(v),
                    static_cast<long long>(nx), static_cast<long long>(ny), static_cast<long long>(nz), mn, mx, mean,
                    sigma, check);
    }
    kx::inc3d_closeim(num, idat);
    finish(num);
}

void restack(const std::string& base, const std::string& out, const std::string& axis) {
    kx::Idat in;
    in.idat(99) = 1;
    std::string type(4, ' '), name(80, ' '), history(228, ' ');
    std::int64_t num = 0, lbuf = 0, nx = 0, ny = 0, nz = 0, i4 = 0;
    kx::inc3d_openim(num, base, in, lbuf, "OLD", type, nx, ny, nz, i4);
    if (num == 0) finish(0);
    const std::int64_t volumes = i4;
    kx::Idat outh;
    std::string otype = type;
    std::int64_t onum = 0, olbuf = 0, ox = nx, oy = ny, oz = nz, o4 = volumes;
    kx::inc3d_openim(onum, out, outh, olbuf, "NEW", otype, ox, oy, oz, o4);
    if (onum == 0) finish(0);
    std::vector<double> dens(static_cast<std::size_t>(nx * ny * nz));
    for (std::int64_t v = 1; v <= volumes; ++v) {
        kx::inc3d_read_head_and_dens3d(num, in, v, dens, type, name, history);
        if (num == 0 || is_comp(in)) finish(0);
        if (axis == "X") kx::inc3d_restack_x(dens, dens, nx, ny, nz);
        else kx::inc3d_restack_z(dens, dens, nx, ny, nz);
        kx::put_idat_img_size_3d(outh, nx, ny, nz);
        kx::inc3d_write_head_and_dens3d(onum, outh, v, dens, "RESTACK", "NEW", type, name, history);
        if (onum == 0) finish(0);
    }
    kx::inc3d_closeim(num, in);
    kx::inc3d_closeim(onum, outh);
    finish(onum);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv, argv + argc);
    if (argc == 8 && a[1] == "write") {
        write(a[2], a[3], std::atoll(argv[4]), std::atoll(argv[5]), std::atoll(argv[6]), std::atoll(argv[7]));
    }
    if (argc == 3 && a[1] == "read") read(a[2]);
    if (argc == 5 && a[1] == "restack") restack(a[2], a[3], a[4]);
    std::fprintf(stderr, "usage: kx_voldrv write|read|restack ...\n");
    return 2;
}
