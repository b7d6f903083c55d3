// The RAWIV format: header reader.
#include "formats/em_rawiv_lib.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <span>

#include "base/io_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "formats/em_family_detail.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

namespace kx {

namespace {

// Turns a RAWIV header into the import header and works out the voxel type, which the header does
// not hold. The dimensions are first checked against the stored vertex count, and only then used
// to divide the data length, so the division never meets a zero. The quotient is tested twice,
// once rounded to name an unknown format and once exactly to catch an incomplete volume. Failures
// leave through one path that sets the unit to 0 and ierr to 1. The export routine only refuses.
constexpr std::int64_t kOut = 6;
constexpr std::int64_t kRawivHeaderBytes = 68;
constexpr std::int64_t kRawivMaxDimension = 2147483647;  // a 32-bit field read as signed

using family_detail::report;
using family_detail::trimmed;
using family_detail::put_fixed;

// Converting a double outside the 64-bit range is undefined in C++, so such values, infinities and
// NaN become -1, which no later check accepts as a dimension. The limit 9.2e18 lies just below
// 2^63. A fraction is cut off.
std::int64_t as_int(double v) {
    if (!std::isfinite(v)) return -1;
    if (v >= 9.2e18 || v <= -9.2e18) return -1;
    return static_cast<std::int64_t>(v);
}

}  // namespace

void get_header_rawiv(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                      std::int64_t& realtype, FormatHeaderBuffer& imp, std::int64_t& header_length,
                      const bool& print, std::int64_t& ierr) {
    ierr = 0;
    auto fail = [&]() {
        unit = 0;
        ierr = 1;
    };
    // 1. The three groups, counted in 4-byte elements.
    std::array<double, 6> box{};
    std::array<double, 5> counts{};
    std::array<double, 6> origin_span{};
    read_real_data_from_file(unit, std::span<double>(box), 6, "REAL", true, realtype, 1, false);
    // A unit of 0 is the sign of a failed read. The later reads are then skipped, and the single
    // test below covers all three groups. The starts 1, 7 and 12 follow from the group lengths 6
    // and 5.
    if (unit != 0) read_real_data_from_file(unit, std::span<double>(counts), 5, "LONG", true, realtype, 7, false);
    if (unit != 0) read_real_data_from_file(unit, std::span<double>(origin_span), 6, "REAL", true, realtype, 12, false);
    if (unit == 0) {
        report({"**ERROR: Cannot read RAWIV header (GET_HEADER_RAWIV)"});
        return fail();
    }
    const std::int64_t vertices = as_int(counts[0]);
    const std::int64_t nx = as_int(counts[2]);
    const std::int64_t ny = as_int(counts[3]);
    const std::int64_t nz = as_int(counts[4]);
    // 2. Every dimension at least 1 and within the field's signed range; the product without
    // overflow and equal to the number of vertices.
    std::int64_t product = 0;
    // The bounds come first, so the product of two dimensions stays below 2^62 and only the third
    // factor can overflow. `product` may be used only when sizes_ok holds. A volume of 64 x 64 x
    // 32 must come with 131072 vertices.
    const bool sizes_ok = nx >= 1 && ny >= 1 && nz >= 1 && nx <= kRawivMaxDimension && ny <= kRawivMaxDimension &&
                          nz <= kRawivMaxDimension && !__builtin_mul_overflow(nx, ny, &product) &&
                          !__builtin_mul_overflow(product, nz, &product);
    if (!sizes_ok || product != vertices) {
        report({"**ERROR: RAWIV file corrupted (GET_HEADER_RAWIV)",
                "         Dimensions = " + std::to_string(nx) + ", " + std::to_string(ny) + ", " + std::to_string(nz) +
                    ", number of vertices = " + std::to_string(vertices)});
        return fail();
    }
    // 3. The import header.
    imp.clear();
    // 4. File size.
    std::int64_t fsize = 0;
    std::int64_t e = 0;
    file_size(unit, fsize, e);
    if (e != 0) {
        report({"**ERROR: Cannot findout RAWIV file size (GET_HEADER_RAWIV)"});
        return fail();
    }
    // 5. Bytes per voxel: the data's length over the voxels, to the nearest integer.
    const std::int64_t data_bytes = fsize - kRawivHeaderBytes;
    // Rounding lets a slightly short file get past the format test and reach the more exact
    // message below. With 1000 voxels, 3000 data bytes give 3, an unknown format, while 3600 give
    // 3.6, rounded to 4.
    const std::int64_t bpv = static_cast<std::int64_t>(
        std::llround(static_cast<long double>(data_bytes) / static_cast<long double>(product)));
    auto type_name = [](std::int64_t bytes) -> const char* {
        return bytes == 1 ? "PACK" : bytes == 2 ? "INTG" : bytes == 4 ? "REAL" : nullptr;
    };
    const char* name = type_name(bpv);
    if (name == nullptr) {
        report({"**ERROR: Unknown RAWIV data format found: " + std::to_string(bpv) + " (GET_HEADER_RAWIV)"});
        return fail();
    }
    // The type is told by the length only when the voxels fill the data exactly: a file cut
    // short (or grown) would otherwise be read as another type, its values garbled.
    if (data_bytes < 0 || data_bytes % product != 0 || type_name(data_bytes / product) == nullptr) {
        // Names the smallest element size whose volume covers the data present. With 1000 voxels
        // and 3600 bytes, 1000 and 2000 are too small and 4000 fits, so the message says REAL with
        // 400 bytes missing.
        std::int64_t fits = 4;
        for (std::int64_t b : {1, 2, 4}) {
            if (b * product >= data_bytes) {
                fits = b;
                break;
            }
        }
        report({"**ERROR: RAWIV file is shorter than its volume (GET_HEADER_RAWIV)",
                "         Data type = " + std::string(type_name(fits)) + ", bytes missing = " +
                    std::to_string(fits * product - data_bytes)});
        return fail();
    }
    // The exact quotient decides the type here; the test above has ruled out a remainder and a
    // null name.
    name = type_name(data_bytes / product);
    put_fixed(type, name);
    is_unsigned = true;
    // 6. Sizes.
    put_idat_img_size_4d(imp.head, ny, nx, nz, 1);
    put_into_idat(imp.head, "IFOL", 0.0, nz - 1);
    header_length = kRawivHeaderBytes;
    // 7. Print-out.
    if (print) {
        write_empty(kOut);
        write_free(kOut, "Header info from RAWIV file");
        write_free(kOut, "---------------------------");
        write_empty(kOut);
        write_free(kOut, "RAWIV input image file      : " + trimmed(file));
        write_free(kOut, "Number of pixels per line   : " + std::to_string(nx));
        write_free(kOut, "Number of lines per image   : " + std::to_string(ny));
        write_free(kOut, "Number of sections          : " + std::to_string(nz));
    }
}

// Refuses before touching the file, whatever the export type, so it needs no header arguments.
void put_header_rawiv(std::int64_t& unit, std::int64_t& ierr) {
    report({"**ERROR: Converting to RAWIV not yet implemented (PUT_HEADER_RAWIV)"});
    unit = 0;
    ierr = 1;
}

}  // namespace kx
