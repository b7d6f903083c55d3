// The import path of fx2fx for one format family, fed with one file per input: the file is opened,
// its byte order found and its header read through fx2fx's dispatchers, then every object (at most
// a few) is read the way the conversion reads it. Each target defines kx_fuzz_format(), the format
// name as fx2fx's dialogue leaves it, from the input's first bytes.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/io_clib.h"
#include "base/unx_io_lib.h"
#include "formats/em_format_lib.h"
#include "formats/em_jpeg_clib.h"
#include "formats/em_mrc_lib.h"
#include "formats/em_pgm_clib.h"
#include "formats/em_tiff_clib.h"
#include "fx2fx/fx2fx_dispatch.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

std::string kx_fuzz_format(const std::uint8_t* data, std::size_t size);

// The byte-order question of the dialogue: the fuzz runs are not interactive, so the question is
// never asked (get_import_cpu asks it only in interactive runs). Reaching it is a fault.
namespace kx {
inline void ask_import_cpu_unreachable() { std::abort(); }
void ask_import_cpu(std::int64_t&) { ask_import_cpu_unreachable(); }
}  // namespace kx

namespace kx_fuzz {

// Values read at most per object, and objects per file: enough to reach every path of a reader.
constexpr std::int64_t kMaxValues = std::int64_t{1} << 22;
constexpr std::int64_t kMaxObjects = 4;

inline std::string& input_file() {
    static std::string name;
    return name;
}

inline std::string fixed(const std::string& s, std::size_t n) {
    std::string t = s.substr(0, std::min(s.size(), n));
    t.resize(n, ' ');
    return t;
}

inline bool is(const std::string& name, const char* prefix) { return kx::format_is(name, prefix); }

inline void run_one(const std::uint8_t* data, std::size_t size) {
    {
        std::FILE* f = std::fopen(input_file().c_str(), "wb");
        if (f == nullptr) std::abort();
        if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
        std::fclose(f);
    }
    std::string name = fixed(kx_fuzz_format(data, size), 30);
    const std::string file = fixed(input_file(), 512);
    std::string type(4, ' ');
    bool is_unsigned = false;
    std::string text(kx::kFormatTextLength, ' ');
    static kx::FormatHeaderBuffer imp;
    imp.clear();
    std::int64_t unit = 0, ierr = 0, ipos_imn1 = 0, ipos_read = 0, cpu = 0;
    kx::float_type(cpu);
    kx::open_import_file(unit, name, file, type, cpu, false, ipos_imn1, ipos_read, imp, ierr);
    if (ierr != 0) return;
    auto done = [&]() {
        std::int64_t e = 0;
        if (unit != 0 || is(name, "JPEG") || is(name, "TIF")) kx::close_import(unit, name, imp, e);
        kx::c_abandon_tiff_files_();
        kx::c_abandon_jpeg_files_();
        kx::close_imfiles();
    };
    if (!is(name, "TIF") && !is(name, "JPEG")) {
        kx::get_import_cpu(unit, name, cpu, true, false, false, false, ierr);
        if (ierr != 0) return done();
    }
    std::int64_t ll_global = 0, ll_local = 0;
    kx::get_import_header(unit, name, file, 1, imp, type, is_unsigned, text, cpu, ll_global, ll_local, true, ierr);
    if (ierr != 0) return done();
    std::int64_t ixlp = 0, iylp = 0, izlp = 0, i4lp = 0;
    kx::get_idat_img_size_4d(imp.head, ixlp, iylp, izlp, i4lp);
    izlp = std::max<std::int64_t>(izlp, 1);
    i4lp = std::max<std::int64_t>(i4lp, 1);
    // The conversion refuses sizes beyond these before it sizes a buffer.
    if (ixlp < 1 || iylp < 1 || ixlp > 65536 || iylp > 65536 || izlp > 65536) return done();
    const long double values = static_cast<long double>(ixlp) * iylp * izlp;
    if (values > kMaxValues) return done();
    std::vector<double> dens(static_cast<std::size_t>(values));
    const std::string t = fixed(type, 4);
    std::int64_t factor = t == "PACK" ? 1 : t == "INTG" ? 2 : 4;
    double scale = 1.0;
    std::int64_t ll_sum = 0;
    for (std::int64_t imn = 1; imn <= std::min(i4lp, kMaxObjects); ++imn) {
        if (!(is(name, "PIF") && imn == 1)) {
            kx::get_local_import_header(unit, name, file, imn, ixlp, iylp, factor, scale, type, is_unsigned, cpu, imp,
                                        text, ll_global, ll_local, ll_sum, ipos_imn1, ierr);
            if (ierr != 0) return done();
            std::int64_t x = 0, y = 0, z = 0;
            kx::get_idat_img_size_3d(imp.head, x, y, z);
            if (x != ixlp || y != iylp || std::max<std::int64_t>(z, 1) != izlp) return done();
        } else {
            ll_sum = ll_local;
        }
        if (!is(name, "TIA")) ipos_imn1 = izlp * factor * ixlp * iylp * (imn - 1) + ll_global + ll_sum + 1;
        const std::int64_t plane = ixlp * iylp;
        std::span<double> buffer(dens);
        if (is(name, "JPEG")) {
            kx::read_jpeg_data(buffer.first(static_cast<std::size_t>(plane)), 0, 1, ierr);
        } else if (is(name, "TIF")) {
            std::array<double, 3> weights{};
            kx::read_tiff_data(buffer.first(static_cast<std::size_t>(plane)), imn, 0, weights, ierr);
        } else if (is(name, "PGM")) {
            std::int64_t maximum = 0;
            kx::read_pgm_data(unit, name, buffer.first(static_cast<std::size_t>(plane)), plane, maximum, ierr);
        } else {
            const std::int64_t count = plane * izlp;
            kx::read_real_data_from_file(unit, buffer.first(static_cast<std::size_t>(count)), count, t, is_unsigned,
                                         cpu, ipos_imn1, true);
            ierr = unit == 0 ? 1 : 0;
            if (ierr == 0 && (is(name, "MRC") || is(name, "CC"))) {
                kx::mrc_standard_order(buffer.first(static_cast<std::size_t>(count)), imp, ierr);
            }
        }
        if (ierr != 0) return done();
    }
    done();
}

}  // namespace kx_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The readers talk to the terminal; the fuzzer reports on standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    static char dir[] = "/tmp/kx_fuzz_XXXXXX";
    if (::mkdtemp(dir) == nullptr) std::abort();
    kx_fuzz::input_file() = std::string(dir) + "/input.dat";
    // The input file and its directory go when the run ends.
    std::atexit([] {
        ::unlink(kx_fuzz::input_file().c_str());
        ::rmdir(dir);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kx_fuzz::run_one(data, size);
    return 0;
}
