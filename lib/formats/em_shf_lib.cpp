// The SHF format: header reader and writer.
#include "formats/em_shf_lib.h"

#include <algorithm>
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

// Translates between the 8-byte SHF header and the suite's import header. Reading goes from the
// four stored numbers to the type code, then to the file size, and fills the results only when
// everything fits. Writing maps the export type to bytes per pixel and code, checks the sizes and
// stores the four numbers byte by byte. Both directions swap the order of the sizes, since SHF
// puts the pixels per line first and the suite the lines. Every refusal sets the unit to 0 and
// ierr to 1.
constexpr std::int64_t kOut = 6;
constexpr std::int64_t kShfHeaderBytes = 8;
constexpr std::int64_t kShfMaxSize = 32767;  // a signed 2-byte field

using family_detail::report;
using family_detail::trimmed;
using family_detail::put_fixed;

}  // namespace

void get_header_shf(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                    std::int64_t& realtype, FormatHeaderBuffer& imp, std::string& text,
                    std::int64_t& header_length, const bool& print, std::int64_t& ierr) {
    ierr = 0;
    auto fail = [&]() {
        unit = 0;
        ierr = 1;
    };
    // 1. The four values from byte 1.
    std::array<double, 4> v{};
    read_real_data_from_file(unit, std::span<double>(v), 4, "INTG", false, realtype, 1, true);
    if (unit == 0) {
        report({"**ERROR: Cannot read SHF header (GET_HEADER_SHF)"});
        return fail();
    }
    // The numbers come from 2-byte fields, so these conversions are exact and the size product
    // further down stays far below the 64-bit limit. The element size is taken from the type code,
    // not from the stored bytes per pixel in v[2].
    const std::int64_t pixels = static_cast<std::int64_t>(v[0]);
    const std::int64_t lines = static_cast<std::int64_t>(v[1]);
    const std::int64_t code = static_cast<std::int64_t>(v[3]);
    // 3. The data type code.
    std::int64_t esize = 0;
    const char* name = "";
    const char* label = "";
    // Must run before the size check, which needs esize. REAL and LONG both take 4 bytes, so only
    // the code can tell them apart.
    switch (code) {
        case 1: name = "INTG"; label = "short (INTG)"; esize = 2; break;
        case 2: name = "REAL"; label = "float (REAL)"; esize = 4; break;
        case 6: name = "PACK"; label = "byte (PACK)"; esize = 1; break;
        case 7: name = "LONG"; label = "long (LONG)"; esize = 4; break;
        case 3:
        case 5:
            report({"**ERROR: Complex input image format not allowed (GET_HEADER_SHF)"});
            return fail();
        default:
            report({"**ERROR: SHF data format not recognized: " + std::to_string(code) + " (GET_HEADER_SHF)"});
            return fail();
    }
    // The sizes against the file: each at least 1, the image inside the file.
    std::int64_t fsize = 0;
    std::int64_t e = 0;
    file_size(unit, fsize, e);
    if (e != 0) {
        report({"**ERROR: Cannot read SHF header (GET_HEADER_SHF)"});
        return fail();
    }
    // The image may be smaller than the file but not larger. An INTG image of 100 x 50 takes 10000
    // bytes and so needs a file of at least 10008. Sizes below 1 are caught first, as two negative
    // ones would give a positive product.
    if (pixels < 1 || lines < 1 || pixels * lines * esize > fsize - kShfHeaderBytes) {
        report({"**ERROR: SHF image size does not fit the file (GET_HEADER_SHF)",
                "         Pixels per line = " + std::to_string(pixels) + ", lines = " + std::to_string(lines) +
                    ", file size = " + std::to_string(fsize)});
        return fail();
    }
    // 2., 4. The import header.
    imp.clear();
    put_fixed(text, "");
    put_fixed(type, name);
    // Only the byte type, code 6, is unsigned; the others keep their sign.
    is_unsigned = code == 6;
    // Lines first, then pixels per line, the reverse of the order in the file. One section and one
    // volume complete the single image.
    put_idat_img_size_4d(imp.head, lines, pixels, 1, 1);
    put_into_idat(imp.head, "IFOL", 0.0, 0);
    header_length = kShfHeaderBytes;
    if (print) {
        write_empty(kOut);
        write_free(kOut, "Header info from SHF file");
        write_free(kOut, "-------------------------");
        write_empty(kOut);
        write_free(kOut, "SHF input image file        : " + trimmed(file));
        write_free(kOut, "Number of pixels per line   : " + std::to_string(pixels));
        write_free(kOut, "Number of lines per image   : " + std::to_string(lines));
        write_free(kOut, "Number of images            : 1");
        write_free(kOut, std::string("SHF data format             : ") + label);
    }
}

void put_header_shf(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                    const std::string& type, std::int64_t& ierr) {
    ierr = 0;
    // Unlike the reader's version this also clears `exp`, so the work space ends up empty on every
    // way out.
    auto fail = [&]() {
        exp.clear();
        unit = 0;
        ierr = 1;
    };
    // 1. Bytes per pixel and code of the export type.
    const std::string t = type.substr(0, std::min<std::size_t>(type.size(), 4));
    std::int64_t bpp = 0;
    std::int64_t code = 0;
    // The codes mirror those the reader accepts: a file written here reads back with the same
    // type. DBLE, LRGE and COMP are known to the suite but have no counterpart in this list, so
    // each gets its own message instead of "not recognized".
    if (t == "INTG") {
        bpp = 2;
        code = 1;
    } else if (t == "REAL") {
        bpp = 4;
        code = 2;
    } else if (t == "PACK") {
        bpp = 1;
        code = 6;
    } else if (t == "LONG") {
        bpp = 4;
        code = 7;
    } else if (t == "DBLE" || t == "LRGE") {
        report({"**ERROR: Export image format not allowed: " + t + " (PUT_HEADER_SHF)"});
        return fail();
    } else if (t == "COMP") {
        report({"**ERROR: Complex images cannot be converted (PUT_HEADER_SHF)"});
        return fail();
    } else {
        report({"**ERROR: Export image format not recognized: " + trimmed(t) + " (PUT_HEADER_SHF)"});
        return fail();
    }
    std::int64_t ixlp = 0;
    std::int64_t iylp = 0;
    get_idat_img_size_2d(imp.head, ixlp, iylp);
    // The header's fields are signed 2-byte integers: a larger image would be stored wrongly.
    if (ixlp < 1 || iylp < 1 || ixlp > kShfMaxSize || iylp > kShfMaxSize) {
        report({"**ERROR: Image size cannot be stored in an SHF header (PUT_HEADER_SHF)",
                "         Pixels per line = " + std::to_string(iylp) + ", lines = " + std::to_string(ixlp)});
        return fail();
    }
    // 2. Four big-endian 2-byte integers from byte 1.
    std::array<unsigned char, 8> h{};
    const std::array<std::int64_t, 4> values = {iylp, ixlp, bpp, code};
    for (std::size_t k = 0; k < 4; ++k) {
        // Splitting by shift and mask puts the high byte first on any machine, whatever its own
        // byte order. A width of 1000 is 0x03E8 and is stored as the bytes 3 and 232.
        const auto u = static_cast<std::uint16_t>(values[k]);
        h[2 * k] = static_cast<unsigned char>(u >> 8);
        h[2 * k + 1] = static_cast<unsigned char>(u & 0xFF);
    }
    std::int64_t e = 0;
    write_imfile_at(unit, 1, kShfHeaderBytes, h.data(), e);
    // 3. The work space is cleared.
    exp.clear();
    if (e != 0) {
        report({"**ERROR: Cannot write SHF header (PUT_HEADER_SHF)"});
        unit = 0;
        ierr = 1;
    }
}

}  // namespace kx
