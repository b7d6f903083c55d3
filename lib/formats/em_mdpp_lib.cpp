// MDPP image files: header reader and writer.
#include "formats/em_family_detail.h"
#include "formats/em_mdpp_lib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

namespace kx {

static_assert(std::endian::native == std::endian::little, "the MDPP writer assumes a little-endian host");

namespace {

using namespace family_detail;

constexpr std::int64_t kOut = 6;
constexpr std::int64_t kHeaderBytes = 2048;
// Largest value of a signed four-byte integer, the form in which the header holds its sizes.
constexpr std::int64_t kLargestSize = 2147483647;

}  // namespace

// Collects the fields piece by piece, picks the sizes from one of two places, and checks them
// against the file. The caller's buffer, text and type are filled only after the last check, so a
// refused file leaves them as they were.
void get_header_mdpp(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                     std::int64_t& realtype, FormatHeaderBuffer& head, std::string& text,
                     std::int64_t& header_length, const bool& print, std::int64_t& ierr) {
    ierr = 0;
    const HeaderReadFailure failure(unit, ierr, "**ERROR: Cannot read MDPP header (GET_HEADER_MDPP)");
    const auto fail = [&] { failure.fail(); };
    const auto read_failed = [&] { failure.read_failed(); };
    std::int64_t fsize = 0;
    if (!failure.file_at_least(kHeaderBytes, fsize)) return;
    std::int64_t e = 0;
    // 1. Text and date parts, the integers, the sizes.
    std::array<char, 28> first{};
    // read_imfile_at counts bytes from 1 and read_values from 0: this read covers offsets 0 to 27,
    // and the integers follow at offset 28. In the same way position 61 below is offset 60, where
    // the writer puts the last two date characters.
    read_imfile_at(unit, 1, 28, first.data(), e);
    if (e != 0) return read_failed();
    // Eight integers from offset 28, of which three are used: w[0] (offset 28) for the line
    // length, w[2] (offset 36) for the lines and w[5] (offset 48) for the data format.
    std::array<double, 8> w{};
    if (!read_values(unit, 28, 8, "LONG", realtype, w.data())) return read_failed();
    std::array<char, 2> date2{};
    read_imfile_at(unit, 61, 2, date2.data(), e);
    if (e != 0) return read_failed();
    std::array<double, 3> xyz{};
    if (!read_values(unit, 62, 3, "LONG", realtype, xyz.data())) return read_failed();
    // 2. Statistics.
    std::array<double, 1> flag{};
    if (!read_values(unit, 90, 1, "LONG", realtype, flag.data())) return read_failed();
    std::array<double, 3> stats{};
    // Only the lowest bit counts. The writer stores -1, which has every bit set, so its files
    // pass; with 0 the three reals are not read.
    const bool have_stats = (as_int(flag[0]) & 1) != 0;
    if (have_stats && !read_values(unit, 94, 3, "REAL", realtype, stats.data())) return read_failed();
    // 3. Type, sizes and the header.
    const std::int64_t code = as_int(w[5]);
    std::string t;
    bool uns = false;
    std::int64_t esize = 0;
    switch (code) {
        case 0: t = "REAL"; esize = 4; break;
        case 1: t = "INTG"; esize = 2; break;
        case 2: t = "PACK"; uns = true; esize = 1; break;
        default:
            report({"**ERROR: MDPP data format not recognized: " + itxt(code) + " (GET_HEADER_MDPP)"});
            return fail();
    }
    std::int64_t ixlp = 0, iylp = 0, izlp = 0;
    const std::int64_t z = as_int(xyz[2]);
    // A single REAL image has zeros in the three size fields, so its sizes come from the first
    // integers. This works for REAL only, because w[0] counts four-byte words: an INTG line of 101
    // pixels is written there as 50, and the odd pixel could not be recovered.
    if (t == "REAL" && z == 0) {
        ixlp = as_int(w[2]);
        iylp = as_int(w[0]);
        izlp = 1;
    } else {
        iylp = as_int(xyz[0]);
        ixlp = as_int(xyz[1]);
        izlp = z == 0 ? 1 : z;  // no sections given: one image
    }
    header_length = realtype == kRealTypeVax ? kHeaderBytes + 1 : kHeaderBytes;
    std::int64_t bytes = 0;
    if (!data_bytes(ixlp, iylp, izlp, esize, kLargestSize, bytes)) {
        report({"**ERROR: Incorrect image size in MDPP header (GET_HEADER_MDPP)",
                "         Sizes = " + itxt(iylp) + " x " + itxt(ixlp) + " x " + itxt(izlp)});
        return fail();
    }
    if (!data_within_file("MDPP", "GET_HEADER_MDPP", header_length, bytes, fsize)) return fail();
    head.clear();
    Idat& h = head.head;
    put_idat_img_size_4d(h, ixlp, iylp, izlp, 1);
    // IFOL is the number of the last image counted from 0, so 10 sections give 9.
    h.idat(slot("IFOL")) = izlp - 1;
    if (have_stats) {
        // The file holds maximum, minimum and mean in that order, while the call takes mean,
        // deviation, minimum and maximum. The header has no deviation, hence the 0.
        put_idat_statistics(h, stats[2], 0.0, stats[1], stats[0]);
    } else {
        put_idat_statistics(h, 0.0, 0.0, 0.0, 0.0);
    }
    // The date's first eight characters sit between text characters 16 and 17 in the file. The
    // pieces are joined as 16 + 4 of text, then 8 + 2 of date, which makes the 30 characters.
    std::string joined(first.data(), 16);
    joined.append(first.data() + 24, 4);
    joined.append(first.data() + 16, 8);
    joined.append(date2.data(), 2);
    put_fixed(text, joined);
    put_fixed(type, t);
    is_unsigned = uns;
    // 4. Print-out.
    if (print) {
        write_empty(kOut);
        write_free(kOut, "Header info from MDPP file");
        write_free(kOut, "--------------------------");
        write_empty(kOut);
        write_free(kOut, "MDPP input image file       : " + trimmed(file));
        write_free(kOut, "Number of pixels per line   : " + itxt(iylp));
        write_free(kOut, "Number of lines per image   : " + itxt(ixlp));
        write_free(kOut, "Number of sections          : " + itxt(izlp));
        const char* machine = realtype == kRealTypeVax             ? "VAX/VMS MDPP"
                              : realtype == kRealTypeBigEndian     ? "UNIX MDPP (SGI/SUN)"
                                                                   : "UNIX MDPP (LINUX/DEC)";
        write_free(kOut, std::string("Type                        : ") + machine);
        const char* format = t == "PACK" ? "byte (PACK)" : t == "INTG" ? "short (INTG)" : "float (REAL)";
        write_free(kOut, std::string("MDPP data format            : ") + format);
        write_free(kOut, "MDPP header text            : " + trimmed(joined));
    }
}

// Builds the whole header in a local block and writes it in one call after the type and size
// checks, so a refusal leaves the file untouched. Each offset must match the one get_header_mdpp
// reads.
void put_header_mdpp(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                     const std::string& text, const std::string& type, std::int64_t& ierr) {
    ierr = 0;
    const auto fail = [&] {
        exp.clear();
        unit = 0;
        ierr = 1;
    };
    exp.clear();
    // 1. Values of the import header, the date, the machine.
    const Idat& h = imp.head;
    std::int64_t ixlp = 0, iylp = 0, izlp = 0;
    get_idat_img_size_3d(h, ixlp, iylp, izlp);
    const std::int64_t ifol = h.idat(slot("IFOL"));
    // The section count is limited by the images present and is at least 1: IZLP 20 with IFOL 4
    // gives 5, while a stack of ten single images (IZLP 1, IFOL 9) gives 1.
    const std::int64_t sections = std::max<std::int64_t>(std::min(std::max<std::int64_t>(izlp, 1), ifol + 1), 1);
    double avdens = 0.0, sigma = 0.0, densmin = 0.0, densmax = 0.0;
    get_idat_statistics(h, avdens, sigma, densmin, densmax);
    std::string date(10, ' ');
    kxdate(date);
    std::int64_t host = 0;
    float_type(host);
    // 2. Export type.
    const std::string t = type.substr(0, std::min<std::size_t>(type.size(), 4));
    std::int64_t code = 0;
    // Pixels that fit in one four-byte word, the unit of the line length at offset 28.
    std::int64_t per_word = 1;
    if (t == "REAL") {
        code = 0;
        per_word = 1;
    } else if (t == "INTG") {
        code = 1;
        per_word = 2;
    } else if (t == "PACK") {
        code = 2;
        per_word = 4;
    } else if (t == "LONG" || t == "LRGE" || t == "DBLE") {
        report({"**ERROR: Export image format not allowed: " + t + " (PUT_HEADER_MDPP)"});
        return fail();
    } else if (t == "COMP") {
        report({"**ERROR: Complex images cannot be converted (PUT_HEADER_MDPP)"});
        return fail();
    } else {
        report({"**ERROR: Export image format not recognized: " + t + " (PUT_HEADER_MDPP)"});
        return fail();
    }
    std::int64_t lines = 0;
    // The lines of all sections together go into one four-byte field, so the product is limited
    // too: 50000 lines in 50000 sections make 2500000000 and are refused. Since there is at least
    // one line, this also bounds the section count.
    if (ixlp < 1 || iylp < 1 || ixlp > kLargestSize || iylp > kLargestSize ||
        __builtin_mul_overflow(ixlp, sections, &lines) || lines > kLargestSize) {
        report({"**ERROR: Incorrect image size for the MDPP header (PUT_HEADER_MDPP)",
                "         Sizes = " + itxt(iylp) + " x " + itxt(ixlp) + " x " + itxt(sections)});
        return fail();
    }
    // 3. The 2048 bytes.
    std::vector<unsigned char> b(static_cast<std::size_t>(kHeaderBytes), 0);
    std::string words = text.substr(0, std::min<std::size_t>(text.size(), 20));
    // Padding to 20 keeps the two copies of 16 and 4 characters inside the string when the text is
    // shorter.
    words.resize(20, ' ');
    std::memcpy(b.data(), words.data(), 16);
    std::memcpy(b.data() + 16, date.data(), 8);
    std::memcpy(b.data() + 24, words.data() + 16, 4);
    // The division drops a remainder: 102 PACK pixels give 25 words. The exact pixel count goes to
    // offset 62.
    put_i32(b, 28, iylp / per_word);
    put_i32(b, 32, 0);
    put_i32(b, 36, lines);
    put_i32(b, 48, code);
    std::memcpy(b.data() + 60, date.data() + 8, 2);
    // Zeros here send the reader to offsets 28 and 36 for the sizes. Both are exact in this case,
    // as REAL has one pixel per word and a single section makes the line total the image's own
    // line count.
    const bool single_real = code == 0 && sections == 1;
    put_i32(b, 62, single_real ? 0 : iylp);
    put_i32(b, 66, single_real ? 0 : ixlp);
    put_i32(b, 70, single_real ? 0 : sections);
    for (std::size_t k = 0; k < 3; ++k) put_r32(b, 74 + 4 * k, 1.0);
    const char* machine = host == kRealTypeVax ? "1   " : host == kRealTypeBigEndian ? "221 " : "210 ";
    std::memcpy(b.data() + 86, machine, 4);
    // Three zeros are taken as no statistics. An image of zeros only loses nothing by this, since
    // the reader fills in zeros when the flag is unset. The deviation is read from the import
    // header but has no field here.
    const bool flag = avdens != 0.0 || densmin != 0.0 || densmax != 0.0;
    put_i32(b, 90, flag ? -1 : 0);
    put_r32(b, 94, flag ? densmax : 0.0);
    put_r32(b, 98, flag ? densmin : 0.0);
    put_r32(b, 102, flag ? avdens : 0.0);
    std::memset(b.data() + 118, ' ', 4);
    std::int64_t e = 0;
    write_imfile_at(unit, 1, kHeaderBytes, b.data(), e);
    if (e != 0) {
        report({"**ERROR: Cannot write MDPP header (PUT_HEADER_MDPP)"});
        return fail();
    }
}

}  // namespace kx
