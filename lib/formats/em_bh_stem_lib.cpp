// The Brookhaven STEM format: header reader, the refused export, the shift of its densities.
#include "formats/em_bh_stem_lib.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "base/io_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "formats/em_family_detail.h"
#include "imagefile/idat_lib.h"

namespace kx {

namespace {

// Imports one fixed-size kind of image: the header reader takes free text from the start of the
// file, checks the file length and fills in a geometry that is constant rather than read. The
// density shift is a separate step for after the pixels are read, and the reader does not call it.
// Export is refused outright. Success or failure comes back through ierr, with 0 for success.
constexpr std::int64_t kOut = 6;
constexpr std::int64_t kTextBytes = 800;

using family_detail::report;
using family_detail::itxt;

}  // namespace

// Both checks come before the first write to the other outputs, so a failed call changes only unit
// and ierr and leaves head, text and type as the caller had them.
void get_header_bh_stem(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                        FormatHeaderBuffer& head, std::string& text, std::int64_t& header_length,
                        const bool& print, std::int64_t& ierr) {
    ierr = 0;
    // The caller's lengths of the texts it receives.
    const std::size_t text_length = text.size();
    const std::size_t type_length = type.size();
    auto fail = [&]() {
        unit = 0;
        ierr = 1;
    };
    // 1. The text area.
    std::array<char, kTextBytes> raw{};
    std::int64_t e = 0;
    read_imfile(unit, kTextBytes, raw.data(), e);
    if (e != 0) {
        report({"**ERROR: Cannot read Brookhaven STEM header (GET_HEADER_BH_STEM)"});
        return fail();
    }
    // The fixed image must be in the file.
    constexpr std::int64_t kNeeded = kBhStemHeaderBytes + kBhStemSize * kBhStemSize * 2;
    std::int64_t fsize = 0;
    file_size(unit, fsize, e);
    // The limit is 4096 + 512 * 512 * 2 = 528384 bytes; a longer file passes, since only the first
    // image is described.
    if (e != 0 || fsize < kNeeded) {
        report({"**ERROR: Brookhaven STEM file is too short for its 512 x 512 image (GET_HEADER_BH_STEM)",
                "         Bytes needed = " + itxt(kNeeded) + ", file size = " + itxt(fsize)});
        return fail();
    }
    // 2. The text up to its first zero byte.
    text.assign(static_cast<std::size_t>(kFormatTextLength), ' ');
    // A zero in the first byte leaves the text all blank, because the area was blank-filled just
    // before.
    for (std::size_t i = 0; i < raw.size() && raw[i] != '\0' && i < text.size(); ++i) text[i] = raw[i];
    // 3. The fixed geometry.
    head.clear();
    put_idat_img_size_4d(head.head, kBhStemSize, kBhStemSize, 1, 1);
    put_into_idat(head.head, "IFOL", 0.0, 0);
    type = "INTG";
    // Read as signed, a stored 40000 arrives as -25536; shift_bh_stem_densities accepts such
    // negative values.
    is_unsigned = false;
    header_length = kBhStemHeaderBytes;
    // 4. Print-out.
    if (print) {
        std::string name = file;
        name.resize(static_cast<std::size_t>(len_ch(name)));
        write_free(kOut, "");
        write_free(kOut, "Header info from BH_STEM file ");
        write_free(kOut, "----------------------------- ");
        write_free(kOut, "");
        write_free(kOut, "BH_STEM input image file    : " + name);
        write_free(kOut, "Number of pixels per line   : " + itxt(kBhStemSize));
        write_free(kOut, "Number of lines per image   : " + itxt(kBhStemSize));
        write_free(kOut, "Number of sections          : 1");
        std::string used = text.substr(0, 79);
        used.resize(static_cast<std::size_t>(len_ch(used)));
        // The label takes 30 characters, so 48 more keep the line within 78; longer text gets its
        // own line.
        if (used.size() <= 48) {
            write_free(kOut, "BH_STEM header text         : " + used);
        } else {
            write_free(kOut, "BH_STEM header text         : ");
            write_free(kOut, used);
        }
    }
    // Cuts or pads both texts back to the sizes they came in with, so a type of size 8 returns
    // "INTG" and four blanks.
    text.resize(text_length, ' ');
    type.resize(type_length, ' ');
    ierr = 0;
}

void put_header_bh_stem(std::int64_t& unit, std::int64_t& ierr) {
    report({"**ERROR: Export to Brookhaven STEM not implemented (PUT_HEADER_BH_STEM)"});
    unit = 0;
    ierr = 1;
}

void shift_bh_stem_densities(std::span<double> dens, const std::int64_t& count, std::int64_t& ierr) {
    // Checked before the loop so that a refused count alters no value; a count of 0 succeeds.
    if (count < 0 || count > static_cast<std::int64_t>(dens.size())) {
        ierr = 1;
        return;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        double& v = dens[static_cast<std::size_t>(i)];
        // fmod keeps the sign of its argument, so negatives need 65536 added: -25536 becomes 40000
        // and then 7232. Fractions are dropped first, and NaN or infinity counts as 0, giving
        // -32768.
        const double u = std::isfinite(v) ? std::fmod(std::trunc(v), 65536.0) : 0.0;
        v = (u < 0.0 ? u + 65536.0 : u) - 32768.0;
    }
    ierr = 0;
}

}  // namespace kx
