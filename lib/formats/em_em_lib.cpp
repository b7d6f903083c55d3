// The EM format: header reader and writer.
#include "formats/em_em_lib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "formats/em_family_detail.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

namespace kx {

// The writer copies its 32-bit header words out of memory as they stand, so their byte order in
// the file is the host's.
static_assert(std::endian::native == std::endian::little, "the EM writer assumes a little-endian host");

namespace {

constexpr std::int64_t kOut = 6;
// Bytes in front of the image data in the new layout. The reader takes this as the header length
// and the writer puts out exactly this many.
constexpr std::int64_t kNewHeaderBytes = 512;
constexpr std::int64_t kOldHeaderBytes = 256;

using family_detail::report;
using family_detail::itxt;
using family_detail::as_int;

// Reads count values of the file's type at a zero-based byte offset into out, which must have room
// for that many doubles; the + 1 turns the offset into the one-based position the file routines
// take. Failure is seen by the unit having become 0, so a caller must stop then.
bool read_words(std::int64_t& unit, std::int64_t offset, std::int64_t count, std::string_view type,
                std::int64_t& realtype, double* out) {
    read_real_data_from_file(unit, std::span<double>(out, static_cast<std::size_t>(count)), count, type, false,
                             realtype, offset + 1, true);
    return unit != 0;
}

// False when the product does not fit 64 bits. The output is then the wrapped value, so a chain of
// products has to stop at the first false.
bool mul_ok(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_mul_overflow(a, b, &out); }

// Indexed by the first header byte, so the order of the entries is part of the format. Values
// above 7 have no entry and must not be looked up.
constexpr std::array<const char*, 8> kMachines = {"OS-9 EM",       "VAX/VMS EM",   "CONVEX EM",
                                                  "UNIX EM (SGI)", "UNIX EM (SUN)", "Digital Micrograph EM",
                                                  "UNIX EM (DEC)", "CRAY EM"};

// Header text: label line, or label then the text on the next line when it is longer than 48.
void print_text(const std::string& label, const std::string& text) {
    std::string used = text.substr(0, std::min<std::size_t>(text.size(), 79));
    used.resize(static_cast<std::size_t>(len_ch(used)));
    if (used.size() <= 48) {
        write_free(kOut, label + used);
    } else {
        write_free(kOut, label);
        write_free(kOut, used);
    }
}

}  // namespace

namespace {
// Carried from one call to the next: a new-layout file sets it, an old-layout file takes it as its
// own pixel size. The result for an old file therefore depends on what was read before it, and is
// 0 when no new-layout file came first.
double last_em_pixel_size = 0.0;  // pixel size of the last new-layout file read in the run
}  // namespace

// Reads the fixed header fields, checks type and sizes against the file, and only then fills the
// import header. A refused file thus leaves head as it came, with unit 0 and ierr 1, while type
// and text may already be overwritten.
void get_header_em(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                   std::int64_t& realtype, FormatHeaderBuffer& head, std::string& text,
                   std::int64_t& header_length, const bool& print, std::int64_t& ierr) {
    ierr = 0;
    // The caller's lengths of the texts it receives.
    const std::size_t text_length = text.size();
    // Both texts get fixed working lengths below, so the caller's lengths are kept here and
    // restored at the end.
    const std::size_t type_length = type.size();
    // Only sets the status; each use must also return, as in "return fail()".
    auto fail = [&]() {
        unit = 0;
        ierr = 1;
    };
    auto read_failed = [&]() {
        report({"**ERROR: Cannot read EM header (GET_HEADER_EM)"});
        fail();
    };
    // 1. Machine, layout, data type.
    std::array<unsigned char, 4> b{};
    std::int64_t e = 0;
    read_imfile_at(unit, 1, 4, b.data(), e);
    if (e != 0) return read_failed();
    const int machine = b[0];
    const int layout = b[1];
    const int code = b[3];
    // Both bytes must be 0 for the old layout. Bytes 0, 0 give the 256-byte header and 0, 1 the
    // 512-byte one; with 6, 0 the machine byte alone already makes it the new layout.
    const bool old_layout = machine == 0 && layout == 0;
    if (machine == 0 && layout != 0 && layout != 1) {
        write_empty(kOut);
        write_line(kOut, " **WARNING: Header byte to specify old or new TCL version");
        write_line(kOut, "            is not correctly specified in header: " + itxt(layout));
        write_line(kOut, std::string("            Am trying to use new EM format. ") + "Carefully check results");
        write_empty(kOut);
    }
    // 2. Sizes and comment.
    std::array<double, 3> sizes{};
    // Three 4-byte integers at offsets 4, 8 and 12: pixels per line, lines, sections. The comment
    // follows directly at offset 16, which is position 17.
    if (!read_words(unit, 4, 3, "LONG", realtype, sizes.data())) return read_failed();
    std::array<char, 80> comment{};
    read_imfile_at(unit, 17, 80, comment.data(), e);
    if (e != 0) return read_failed();
    text.assign(static_cast<std::size_t>(kFormatTextLength), ' ');
    // Copies up to the first zero byte, at most 79 characters; the rest of the text stays blank.
    for (std::size_t i = 0; i < 79 && comment[i] != '\0'; ++i) text[i] = comment[i];
    // 3. Parameters.
    double voltage = 0.0, sphaber = 0.0, focdist = 0.0, pixel = 0.0, defocus = 0.0;
    if (!old_layout) {
        std::array<double, 2> p01{};
        double p6 = 0.0;
        std::array<double, 10> p10{};
        // The parameters are 4-byte words counted from offset 96: word 6 lies at 96 + 24 = 120 and
        // word 10 at 96 + 40 = 136. The writer uses the same word numbers, so both sides must
        // change together.
        if (!read_words(unit, 96, 2, "LONG", realtype, p01.data())) return read_failed();
        if (!read_words(unit, 120, 1, "LONG", realtype, &p6)) return read_failed();
        if (!read_words(unit, 136, 10, "LONG", realtype, p10.data())) return read_failed();
        voltage = p01[0];
        // Stored as an integer in thousandths: 2000 in the file becomes 2.0. The pixel size below
        // is scaled the same way.
        sphaber = p01[1] / 1000.0;
        pixel = p6 / 1000.0;
        defocus = p10[0];
        last_em_pixel_size = pixel;
    } else {
        std::array<double, 12> p{};
        std::array<double, 8> unused{};
        if (!read_words(unit, 96, 12, "REAL", realtype, p.data())) return read_failed();
        if (!read_words(unit, 220, 8, "REAL", realtype, unused.data())) return read_failed();
        // The old layout holds floating-point values in other units than the new one: a stored
        // voltage of 100 becomes 100000, and a stored defocus of 25000 becomes 2500.
        voltage = p[0] * 1000.0;
        sphaber = p[1];
        focdist = p[5];
        defocus = p[6] / 10.0;
        pixel = last_em_pixel_size;  // the old layout carries none
    }
    // 6. Element type.
    type.assign(4, ' ');
    is_unsigned = false;
    std::int64_t esize = 0;
    switch (code) {
        case 1: type = "PACK"; is_unsigned = true; esize = 1; break;
        case 2: type = "INTG"; esize = 2; break;
        case 4: type = "LONG"; esize = 4; break;
        case 5: type = "REAL"; esize = 4; break;
        case 8:
            report({"**ERROR: Complex EM images cannot be converted (GET_HEADER_EM)"});
            return fail();
        default:
            report({"**ERROR: Unknown EM data type found = " + itxt(code) + " (GET_HEADER_EM)"});
            return fail();
    }
    // 7. Header length; the sizes against the file.
    header_length = old_layout ? kOldHeaderBytes : kNewHeaderBytes;
    const std::int64_t nx = as_int(sizes[0]);
    const std::int64_t ny = as_int(sizes[1]);
    const std::int64_t nz_file = as_int(sizes[2]);
    // A section count of 0 is accepted here and counts as one image below; only a negative one is
    // refused.
    if (nx < 1 || ny < 1 || nz_file < 0) {
        report({"**ERROR: Incorrect image size in EM header (GET_HEADER_EM)",
                "         Sizes = " + itxt(nx) + ", " + itxt(ny) + ", " + itxt(nz_file)});
        return fail();
    }
    const std::int64_t nz = std::max<std::int64_t>(nz_file, 1);
    std::int64_t fsize = 0;
    file_size(unit, fsize, e);
    if (e != 0) return read_failed();
    std::int64_t bytes = 0;
    // The products are formed step by step so that huge sizes cannot wrap around and pass. For
    // 1024 x 1024 x 1 REAL the data take 4194304 bytes, so a new-layout file needs at least
    // 4194816; a longer file is accepted.
    if (!mul_ok(nx, ny, bytes) || !mul_ok(bytes, nz, bytes) || !mul_ok(bytes, esize, bytes) ||
        bytes > fsize - header_length) {
        report({"**ERROR: EM file is shorter than its header says (GET_HEADER_EM)",
                "         Sizes = " + itxt(nx) + ", " + itxt(ny) + ", " + itxt(nz_file) + ", file size = " +
                    itxt(fsize)});
        return fail();
    }
    // 4., 5. The import header: one image or one volume.
    head.clear();
    // The import header takes lines before pixels per line, the reverse of the file's order, hence
    // ny in front of nx.
    put_idat_img_size_4d(head.head, ny, nx, nz, 1);
    // Number of the last section counted from 0: 64 sections give 63, a single image gives 0.
    put_into_idat(head.head, "IFOL", 0.0, nz - 1);
    put_idat_em(head.head, voltage, focdist, sphaber, 0.0, pixel);
    put_idat_defocus(head.head, defocus, 0.0, 0.0);
    put_idat_euler_ar(head.head, 0.0, 0.0, 0.0);
    // 8. Print-out.
    if (print) {
        write_free(kOut, "");
        write_free(kOut, "Header info from EM file");
        write_free(kOut, std::string(24, '-'));
        write_free(kOut, "");
        std::string name = file;
        name.resize(static_cast<std::size_t>(len_ch(name)));
        write_free(kOut, "EM input image file         : " + name);
        write_free(kOut, "Number of pixels per line   : " + itxt(nx));
        if (nz == 1) {
            write_free(kOut, "Number of lines per image   : " + itxt(ny));
            write_free(kOut, "Number of images              : 1");
            write_free(kOut, "Number of volumes           : 1");
        } else {
            write_free(kOut, "Number of lines per section : " + itxt(ny));
            write_free(kOut, "Number of sections          : " + itxt(nz));
        }
        if (machine <= 7) write_free(kOut, std::string("Type                        : ") + kMachines[static_cast<std::size_t>(machine)]);
        // The switch above has refused all codes but 1, 2, 4 and 5, so the last alternative can
        // only be 5.
        const char* f = code == 1 ? "byte (PACK)" : code == 2 ? "short (INTG)" : code == 4 ? "long" : "float (REAL)";
        write_free(kOut, std::string("EM data format              : ") + f);
        print_text("EM header text              : ", text);
    }
    text.resize(text_length, ' ');
    type.resize(type_length, ' ');
    ierr = 0;
}

// Gathers the values from the import header, builds the new-layout header in memory and writes it
// in one piece. Refusals for type or size come before the write, so they leave the file and exp
// untouched.
void put_header_em(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                   const std::string& text, const std::string& type, std::int64_t& ierr) {
    ierr = 0;
    auto fail = [&]() {
        unit = 0;
        ierr = 1;
    };
    // 1. Values of the import header.
    std::int64_t ixlp = 0, iylp = 0, izlp = 0;
    get_idat_img_size_3d(imp.head, ixlp, iylp, izlp);
    izlp = std::max<std::int64_t>(izlp, 1);
    double defocus1 = 0.0, defocus2 = 0.0, defangle = 0.0;
    get_idat_defocus(imp.head, defocus1, defocus2, defangle);
    double voltage = 0.0, focdist = 0.0, sphaber = 0.0, aperture = 0.0, pixel = 0.0;
    get_idat_em(imp.head, voltage, focdist, sphaber, aperture, pixel);
    std::int64_t host = 0;
    float_type(host);
    // 2. Export type.
    const std::string t = type.substr(0, std::min<std::size_t>(type.size(), 4));
    unsigned char code = 0;
    if (t == "PACK") code = 1;
    else if (t == "INTG") code = 2;
    else if (t == "LONG") code = 4;
    else if (t == "REAL") code = 5;
    else if (t == "LRGE" || t == "DBLE") {
        report({"**ERROR: Export image format not allowed: " + t});
        return fail();
    } else if (t == "COMP") {
        report({"**ERROR: Complex images cannot be converted (PUT_HEADER_EM)"});
        return fail();
    } else {
        report({"**ERROR: Export image format not recognized: " + t + " (PUT_HEADER_EM)"});
        return fail();
    }
    // The file holds sizes in signed 32-bit words. Larger ones must be refused here, since put_int
    // would quietly limit them to 2147483647.
    if (ixlp < 1 || iylp < 1 || ixlp > 2147483647 || iylp > 2147483647 || izlp > 2147483647) {
        report({"**ERROR: Incorrect image size for the EM header (PUT_HEADER_EM)",
                "         Sizes = " + itxt(iylp) + ", " + itxt(ixlp) + ", " + itxt(izlp)});
        return fail();
    }
    // 3. The 512 bytes in the host's number format.
    std::array<unsigned char, 512> h{};
    // Records the host's number format. With a machine byte other than 0, the layout byte 0 set
    // next still reads back as the new layout.
    h[0] = host == kRealTypeVax ? 1 : host == kRealTypeLittleEndian ? 6 : host == kRealTypeBigEndian ? 3 : 0;
    h[1] = 0;
    h[2] = 1;
    h[3] = code;
    // Cuts towards zero, so 1234.9 is stored as 1234. NaN and infinity become 0, and values beyond
    // 32 bits are held at the limits, because converting them directly would be undefined.
    auto put_int = [&](std::size_t offset, double value) {
        std::int32_t v = 0;
        if (std::isfinite(value)) {
            const double tv = std::trunc(value);
            v = tv >= 2147483647.0 ? std::numeric_limits<std::int32_t>::max()
                : tv <= -2147483648.0 ? std::numeric_limits<std::int32_t>::min()
                                      : static_cast<std::int32_t>(tv);
        }
        std::memcpy(h.data() + offset, &v, 4);
    };
    put_int(4, static_cast<double>(iylp));
    put_int(8, static_cast<double>(ixlp));
    put_int(12, static_cast<double>(izlp));
    // At most 79 characters go into the 80-byte field, so a zero byte always remains behind them
    // and ends the text for the reader.
    std::string comment = text.substr(0, std::min<std::size_t>(text.size(), 79));
    comment.resize(static_cast<std::size_t>(len_ch(comment)));
    std::memcpy(h.data() + 16, comment.data(), comment.size());
    put_int(96 + 4 * 0, voltage);
    // The new layout keeps the spherical aberration in thousandths, as the reader takes it.
    put_int(96 + 4 * 1, std::nearbyint(sphaber * 1000.0));
    // Rounded first because put_int cuts: 1.001 * 1000 can land just under 1001 and would
    // otherwise be stored as 1000. Digits beyond the third decimal are lost.
    put_int(96 + 4 * 6, std::nearbyint(pixel * 1000.0));
    put_int(96 + 4 * 10, defocus1);
    std::int64_t e = 0;
    write_imfile_at(unit, 1, 512, h.data(), e);
    // 4. The export buffer is cleared.
    exp.clear();
    if (e != 0) {
        report({"**ERROR: Cannot write EM header (PUT_HEADER_EM)"});
        return fail();
    }
}

}  // namespace kx
