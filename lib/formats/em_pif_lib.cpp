// PIF files: file header, image headers, the real scale factor.
#include "formats/em_family_detail.h"
#include "formats/em_pif_lib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>
#include <vector>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

namespace kx {

// Reads and writes PIF files: a 512-byte file header, then images that each have a 512-byte header
// in front of their data. get_header_pif reads the file header, has get_local_header_pif read the
// first image header and compares the two; for further images get_local_header_pif is called with
// their position. On export put_header_pif writes at the start of the file and
// put_local_header_pif at the current position, so each image header has to be written just before
// its pixels. The file's scale factor and the last pixel size are kept between calls.
static_assert(std::endian::native == std::endian::little, "the PIF writers assume a little-endian host");

namespace pif_detail {

// The text needs no terminating zero, as both loops stop after 16 characters. Blanks, control
// bytes and commas separate, and a slash also ends the number. value is set only on success.
bool parse_scale_factor(const char* text16, double& value) {
    std::string item;
    std::size_t i = 0;
    const auto separator = [](char c) { return static_cast<unsigned char>(c) <= 32 || c == ','; };
    while (i < 16 && separator(text16[i])) ++i;
    while (i < 16 && !separator(text16[i]) && text16[i] != '/') item.push_back(text16[i++]);
    if (item.empty()) return false;
    // strtod does not take D as an exponent letter, so "1.5D-02" is turned into "1.5E-02" and
    // gives 0.015.
    for (char& c : item) {
        if (c == 'd' || c == 'D') c = 'E';
    }
    char* end = nullptr;
    const double v = std::strtod(item.c_str(), &end);
    // The whole item must be a finite number: "1.0x" fails, and so do "inf" and "nan", which
    // strtod itself accepts.
    if (end == item.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

std::string scale_factor_text() {
    // General numeric form of 1.0 with 8 significant digits in 16 characters.
    return "   1.0000000    ";
}

// Halves go away from zero (2.5 gives 3, -2.5 gives -3), NaN gives 0, and values beyond 32 bits
// stop at the limits. The tests come before the cast, which is undefined for a double out of
// range.
std::int32_t rounded(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::round(value);
    if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

}  // namespace pif_detail

namespace {

using namespace family_detail;

using namespace pif_detail;

constexpr std::int64_t kOut = 6;
constexpr std::int64_t kHeaderBytes = 512;
constexpr std::int64_t kWords = 128;
constexpr std::int64_t kLargestSize = 2147483647;

double last_pixel_size = 0.0;     // the last positive pixel size an image header used in the run
double file_scale_factor = 1.0;   // the real scale factor of the file header read last

// The first 128 words of a header at the byte `position` as 4-byte integers.
bool read_words(std::int64_t& unit, std::int64_t position, std::int64_t& realtype, std::array<double, kWords>& w) {
    // The words arrive as doubles, which hold a 32-bit integer exactly. A failed read shows in the
    // unit being 0 afterwards.
    read_real_data_from_file(unit, w, kWords, "LONG", false, realtype, position, true);
    return unit != 0;
}

// Element size of the data by type word.
std::int64_t element_size(const std::string& type) {
    if (type == "PACK") return 1;
    if (type == "INTG") return 2;
    return 4;
}

// Mode code of an export type; 0 after a refusal (message printed) with `ok` false.
std::int64_t export_mode(const std::string& type_in, const std::string& routine, bool& ok) {
    // Four characters decide, so trailing blanks do not matter. Mode 0 is also the code of PACK,
    // so a caller must test ok and not the result. get_local_header_pif turns the four codes back
    // into the same types.
    const std::string t = type_in.substr(0, std::min<std::size_t>(type_in.size(), 4));
    ok = true;
    if (t == "PACK") return 0;
    if (t == "INTG") return 1;
    if (t == "LONG") return 2;
    if (t == "REAL") return 9;
    ok = false;
    if (t == "DBLE" || t == "LRGE") {
        report({"**ERROR: Export image format not allowed: " + t + " (" + routine + ")"});
    } else if (t == "COMP") {
        report({"**ERROR: Complex images cannot be converted (" + routine + ")"});
    } else {
        report({"**ERROR: Export image format not recognized: " + t + " (" + routine + ")"});
    }
    return 0;
}

// offset counts bytes from the start of the header. The integer is copied in the byte order of the
// host, which the assertion at the top fixes as little-endian.
void put_int(std::span<std::byte> bytes, std::size_t offset, double value) {
    const std::int32_t v = rounded(value);
    std::memcpy(bytes.data() + offset, &v, 4);
}

}  // namespace

double pif_file_scale_factor() { return file_scale_factor; }

void get_local_header_pif(std::int64_t& unit, const std::string& file, const std::int64_t& position, double& scale,
                          const std::int64_t& nimages, std::string& type, bool& is_unsigned, std::int64_t& realtype,
                          FormatHeaderBuffer& head, std::string& text, std::int64_t& local_length,
                          const bool& print, std::int64_t& ierr) {
    ierr = 0;
    const auto fail = [&] {
        unit = 0;
        ierr = 1;
    };
    std::int64_t fsize = 0;
    std::int64_t e = 0;
    file_size(unit, fsize, e);
    // 1. The bytes of the image header, up to the scan number.
    std::array<char, 252> bytes{};
    // position counts from 1, and a whole header must fit from there on: in a file of 1024 bytes
    // the last position accepted is 513.
    if (e != 0 || position < 1 || position > fsize - kHeaderBytes + 1) {
        report({"**ERROR: Cannot read PIF header to get header title (GET_LOCAL_HEADER_PIF)"});
        return fail();
    }
    read_imfile_at(unit, position, static_cast<std::int64_t>(bytes.size()), bytes.data(), e);
    if (e != 0) {
        report({"**ERROR: Cannot read PIF header to get header title (GET_LOCAL_HEADER_PIF)"});
        return fail();
    }
    // 2. Title: printable characters only, shifted left and trimmed.
    std::string title(bytes.data() + 116, 80);
    for (char& c : title) {
        const auto u = static_cast<unsigned char>(c);
        // A blank falls under this test too and is replaced by itself, so words stay apart, while
        // zero bytes and other padding turn into blanks that can be trimmed.
        if (u < 33 || u > 126) c = ' ';
    }
    lefttext(title);
    title.resize(static_cast<std::size_t>(len_ch(title)));
    // 3. The integer words.
    std::array<double, kWords> w{};
    if (!read_words(unit, position, realtype, w)) {
        report({"**ERROR: Cannot read local PIF header (GET_LOCAL_HEADER_PIF)"});
        return fail();
    }
    // Takes byte offsets, like put_int in the writers, so iw(12) is word 3.
    const auto iw = [&](std::size_t offset) { return as_int(w[offset / 4]); };
    // 4. Type, sign and scale factor by the data mode.
    const std::int64_t mode = iw(12);
    std::string t;
    bool uns = false;
    // Only the modes 2, 7, 20 and 21 take the scale of the file. For the other accepted modes the
    // stored numbers count as they are, and the factor stays 1.
    double factor = 1.0;
    switch (mode) {
        case 0: case 6: t = "PACK"; uns = true; break;
        case 1: t = "INTG"; break;
        case 9: t = "REAL"; break;
        case 2: case 21: t = "LONG"; factor = scale; break;
        case 7: case 20: t = "INTG"; factor = scale; break;
        case 3: case 4: case 8: case 10:
            report({"**ERROR: Complex images cannot be converted (GET_LOCAL_HEADER_PIF)"});
            return fail();
        case 5: case 31: case 32:
            report({"**ERROR: Structure factors cannot be converted (GET_LOCAL_HEADER_PIF)"});
            return fail();
        case 22:
            report({"**ERROR: MAPS PFTS cannot be converted (GET_LOCAL_HEADER_PIF)"});
            return fail();
        case 88:
            report({"**ERROR: Accumulated TIFFs cannot be converted (GET_LOCAL_HEADER_PIF)"});
            return fail();
        case 97:
            report({"**ERROR: DEPTHCUED etc. cannot be converted (GET_LOCAL_HEADER_PIF)"});
            return fail();
        default:
            report({"**ERROR: PIF data format not recognized: " + itxt(mode) + " (GET_LOCAL_HEADER_PIF)"});
            return fail();
    }
    // Sizes, and the image's data inside the file.
    const std::int64_t iylp = iw(0);
    const std::int64_t ixlp = iw(4);
    const std::int64_t izlp = std::max<std::int64_t>(iw(8), 1);
    std::int64_t bytes_needed = 0;
    // Limiting the sizes first keeps out zero and negative values and makes the product of two
    // sides fit 64 bits. Multiplying by sections and element size can still overflow, so that step
    // needs the checked form.
    const bool sizes_ok = ixlp >= 1 && iylp >= 1 && ixlp <= kLargestSize && iylp <= kLargestSize &&
                          izlp <= kLargestSize && !__builtin_mul_overflow(ixlp, iylp, &bytes_needed) &&
                          !__builtin_mul_overflow(bytes_needed, izlp * element_size(t), &bytes_needed);
    if (!sizes_ok) {
        report({"**ERROR: Incorrect image size in PIF header (GET_LOCAL_HEADER_PIF)",
                "         Sizes = " + itxt(iylp) + " x " + itxt(ixlp) + " x " + itxt(iw(8))});
        return fail();
    }
    // With 100 x 50 INTG pixels 10000 bytes are needed. Behind an image header at position 513 the
    // file must therefore have at least 512 + 512 + 10000 = 11024 bytes.
    if (bytes_needed > fsize - (position - 1) - kHeaderBytes) {
        report({"**ERROR: PIF file is shorter than its image header says (GET_LOCAL_HEADER_PIF)",
                "         Bytes needed = " + itxt(position - 1 + kHeaderBytes + bytes_needed),
                "         File size    = " + itxt(fsize)});
        return fail();
    }
    // 5. The import header.
    const double user_pixel_size = head.rword(kCarriedPixelSize);
    head.clear();
    Idat& h = head.head;
    put_idat_img_size_3d(h, ixlp, iylp, izlp);
    // w counts 4-byte words: w[21] to w[24] are the bytes 84 to 99 with minimum, maximum, average
    // and sigma. The call wants average and sigma first, hence the changed order.
    put_idat_statistics(h, w[23] * factor, w[24] * factor, w[21] * factor, w[22] * factor);
    // put_local_header_pif writes the carried words from here to 308 back to the same offsets, so
    // a changed number here needs the same change there.
    head.iword(289) = iw(24);
    head.iword(288) = iw(28);
    head.iword(290) = iw(32);
    head.set_rword(295, w[12] * factor);
    head.set_rword(294, w[13] * factor);
    head.set_rword(296, w[14] * factor);
    head.set_rword(298, w[15] * factor);  // alpha
    head.set_rword(297, w[16] * factor);  // beta
    head.set_rword(299, w[17] * factor);
    head.iword(300) = iw(72);
    head.iword(301) = iw(76);
    head.iword(302) = iw(80);
    head.iword(306) = iw(100);
    head.set_rword(308, w[27] * factor);
    head.set_rword(307, w[28] * factor);
    // Tells put_local_header_pif that the carried words come from an image header, so that it
    // writes word 306 as it was read instead of a default.
    head.iword(kCarriedMrcValid) = 1;
    head.set_rword(kCarriedPifScale, factor);
    h.idat(slot("MIDENT")) = 0;
    // 6. Pixel size: the cell length along the columns over the pixels of a line.
    double pixel = 0.0;
    // A cell of 400 over 200 pixels gives 2. Without a cell length the last size of the run is
    // used, even one from an earlier file, and then the size the buffer held on entry; if neither
    // is positive, 0 is stored.
    if (w[12] > 0.0) {
        pixel = w[12] / static_cast<double>(iylp);
    } else if (last_pixel_size > 0.0) {
        pixel = last_pixel_size;
    } else if (user_pixel_size > 0.0) {
        pixel = user_pixel_size;
    }
    if (pixel > 0.0) last_pixel_size = pixel;
    h.set_dat(slot("PIXSIZE"), pixel);
    // 7. Results.
    put_fixed(type, t);
    is_unsigned = uns;
    // scale goes in as the factor of the file and comes out as the one applied, which may be 1.
    // For the next image the caller has to pass the file's factor again; pif_file_scale_factor
    // still returns it.
    scale = factor;
    put_fixed(text, title);
    local_length = kHeaderBytes;
    // 8. Print-out.
    if (print) {
        write_empty(kOut);
        write_free(kOut, "HEADER info from PIF file");
        write_free(kOut, "-------------------------");
        write_empty(kOut);
        write_free(kOut, "PIF input image file        : " + trimmed(file));
        write_free(kOut, "Number of pixels per line   : " + itxt(iylp));
        write_free(kOut, "Number of lines per image   : " + itxt(ixlp));
        if (izlp == 1) {
            write_free(kOut, "Number of images            : " + itxt(nimages));
        } else {
            write_free(kOut, "Number of sections          : " + itxt(izlp));
        }
    }
}

void get_header_pif(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                    std::int64_t& realtype, FormatHeaderBuffer& head, std::string& text,
                    std::int64_t& global_length, std::int64_t& local_length, const bool& print,
                    std::int64_t& ierr) {
    ierr = 0;
    const HeaderReadFailure failure(unit, ierr, "**ERROR: Cannot read PIF header (GET_HEADER_PIF)");
    const auto fail = [&] { failure.fail(); };
    const auto read_failed = [&] { failure.read_failed(); };
    // 1. Identifier and real scale factor.
    std::int64_t fsize = 0;
    if (!failure.file_at_least(2 * kHeaderBytes, fsize)) return;
    std::int64_t e = 0;
    std::array<char, 64> first{};
    read_imfile_at(unit, 1, 64, first.data(), e);
    if (e != 0) return read_failed();
    double scale = 1.0;
    if (!parse_scale_factor(first.data() + 8, scale)) {
        std::string shown(first.data() + 8, 16);
        for (char& c : shown) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 32 || u > 126) c = ' ';
        }
        report({"**ERROR: Real scale factor in PIF header is no number (GET_HEADER_PIF)",
                "         Scale factor text = '" + shown + "'"});
        return fail();
    }
    // 2. The integer words.
    std::array<double, kWords> w{};
    if (!read_words(unit, 1, realtype, w)) return read_failed();
    const auto iw = [&](std::size_t offset) { return as_int(w[offset / 4]); };
    // 3. All images of one size.
    if (iw(64) != 1) {
        report({"**ERROR: Input images do not have the same size (GET_HEADER_PIF)", "         HYTPE = " + itxt(iw(64))});
        return fail();
    }
    // 4. Counts and sizes; the first image header.
    const std::int64_t nimages = iw(24);
    const std::int64_t columns = iw(68);
    const std::int64_t rows = iw(72);
    const std::int64_t sections = iw(76);
    global_length = kHeaderBytes;
    const double user_pixel_size = head.rword(kCarriedPixelSize);
    head.clear();
    // Put back after the clear, because get_local_header_pif looks for it in this buffer.
    head.set_rword(kCarriedPixelSize, user_pixel_size);
    file_scale_factor = scale;
    // A copy, because the call below overwrites its argument with the factor applied, while
    // file_scale_factor must keep the value of the file header.
    double in_force = scale;
    get_local_header_pif(unit, file, kHeaderBytes + 1, in_force, nimages, type, is_unsigned, realtype, head, text,
                         local_length, print, ierr);
    if (ierr != 0) return read_failed();
    // 5. The first image header against the file header.
    std::int64_t ixlp = 0, iylp = 0, izlp = 0;
    get_idat_img_size_3d(head.head, ixlp, iylp, izlp);
    // Columns are compared with iylp and rows with ixlp. A section count of 0 or less counts as 1,
    // as it does in the image header.
    if (ixlp != rows || iylp != columns || izlp != std::max<std::int64_t>(sections, 1)) {
        report({"**ERROR: Input images do not have the same size (GET_HEADER_PIF)",
                "         Different input image sizes in global and", "         first local header found"});
        return fail();
    }
    // 6. One volume, or a stack of single-section images that must lie inside the file.
    Idat& h = head.head;
    // A volume counts as one image, and IFOL then carries its sections less one; the image count
    // of the file header is not used.
    if (izlp > 1) {
        h.idat(slot("IFOL")) = izlp - 1;
        h.idat(slot("I4LP")) = 1;
    } else {
        const std::int64_t t = element_size(type.substr(0, std::min<std::size_t>(type.size(), 4)));
        std::int64_t each = 0, all = 0;
        // 64 x 64 INTG pixels take 8192 + 512 = 8704 bytes with their header, so 10 images need
        // 87040 bytes behind the file header. The chain stops at the first overflow, so the total
        // is compared only when it is valid.
        const bool ok = nimages >= 1 && !__builtin_mul_overflow(ixlp * iylp, t, &each) &&
                        !__builtin_add_overflow(each, kHeaderBytes, &each) &&
                        !__builtin_mul_overflow(each, nimages, &all) && all <= fsize - kHeaderBytes;
        if (!ok) {
            report({"**ERROR: Incorrect number of images in PIF header (GET_HEADER_PIF)",
                    "         Number of images = " + itxt(nimages) + ", file size = " + itxt(fsize)});
            return fail();
        }
        h.idat(slot("IFOL")) = nimages - 1;
        h.idat(slot("I4LP")) = nimages;
    }
}

void put_header_pif(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                    const std::string& type, std::int64_t& ierr) {
    ierr = 0;
    const auto fail = [&] {
        exp.clear();
        unit = 0;
        ierr = 1;
    };
    // 1. Sizes and the number of images.
    exp.clear();
    std::int64_t ixlp = 0, iylp = 0, izlp = 0;
    get_idat_img_size_3d(imp.head, ixlp, iylp, izlp);
    izlp = std::max<std::int64_t>(izlp, 1);
    const std::int64_t ifol = imp.head.idat(slot("IFOL"));
    // Reverses step 6 of get_header_pif: a stack has IFOL + 1 images, a volume is a single one.
    const std::int64_t nimages = izlp < 2 ? ifol + 1 : 1;
    if (ixlp < 1 || iylp < 1 || ixlp > kLargestSize || iylp > kLargestSize || izlp > kLargestSize || nimages < 1 ||
        nimages > kLargestSize) {
        report({"**ERROR: Incorrect image size for the PIF header (PUT_HEADER_PIF)",
                "         Sizes = " + itxt(iylp) + " x " + itxt(ixlp) + " x " + itxt(izlp) + ", images = " +
                    itxt(nimages)});
        return fail();
    }
    // 2. The scale factor text.
    const std::string factor = scale_factor_text();
    // The copy into the header takes exactly 16 bytes and would read past the end of a shorter
    // text.
    if (factor.size() != 16) {
        report({"**ERROR: Cannot write RealScaleFactor into header array (PUT_HEADER_PIF)"});
        return fail();
    }
    // 3. Byte order of the machine.
    std::int64_t host = 0;
    float_type(host);
    std::int64_t order = 0;
    if (host == kRealTypeVax || host == kRealTypeLittleEndian) {
        order = 0;
    } else if (host == kRealTypeBigEndian) {
        order = 1;
    } else {
        report({"**ERROR: Incorrect PIF output CPU: " + itxt(host) + " (PUT_HEADER_PIF)"});
        return fail();
    }
    // 4. Export type.
    bool ok = false;
    const std::int64_t mode = export_mode(type, "PUT_HEADER_PIF", ok);
    if (!ok) return fail();
    // 5. The 512 bytes, in the export buffer.
    std::span<std::byte> b = exp.bytes().first(static_cast<std::size_t>(kHeaderBytes));
    const std::array<unsigned char, 8> id{8, 0, 0, 0, 8, 0, 0, 0};
    std::memcpy(b.data(), id.data(), 8);
    std::memcpy(b.data() + 8, factor.data(), 16);
    put_int(b, 24, static_cast<double>(nimages));
    put_int(b, 28, static_cast<double>(order));
    // 12 characters and 20 blanks make the 32 bytes copied by the next line.
    const std::string program = "KORVEX/fx2fx" + std::string(20, ' ');
    std::memcpy(b.data() + 32, program.data(), 32);
    // Declares that the images have one size; get_header_pif refuses a file with another value
    // here.
    put_int(b, 64, 1.0);
    put_int(b, 68, static_cast<double>(iylp));
    put_int(b, 72, static_cast<double>(ixlp));
    put_int(b, 76, static_cast<double>(izlp));
    put_int(b, 80, static_cast<double>(mode));
    std::int64_t e = 0;
    write_imfile_at(unit, 1, kHeaderBytes, b.data(), e);
    if (e != 0) {
        report({"**ERROR: Cannot write PIF header (PUT_HEADER_PIF)"});
        return fail();
    }
    // 6.
    exp.clear();
}

void put_local_header_pif(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                          const std::string& text, const std::string& type, std::int64_t& ierr) {
    ierr = 0;
    const auto fail = [&] {
        exp.clear();
        unit = 0;
        ierr = 1;
    };
    // 1. Values of the import header.
    exp.clear();
    const Idat& h = imp.head;
    std::int64_t ixlp = 0, iylp = 0, izlp = 0;
    get_idat_img_size_3d(h, ixlp, iylp, izlp);
    izlp = std::max<std::int64_t>(izlp, 1);
    if (ixlp < 1 || iylp < 1 || ixlp > kLargestSize || iylp > kLargestSize || izlp > kLargestSize) {
        report({"**ERROR: Incorrect image size for the PIF header (PUT_LOCAL_HEADER_PIF)",
                "         Sizes = " + itxt(iylp) + " x " + itxt(ixlp) + " x " + itxt(izlp)});
        return fail();
    }
    double avdens = 0.0, sigma = 0.0, densmin = 0.0, densmax = 0.0;
    get_idat_statistics(h, avdens, sigma, densmin, densmax);
    const std::int64_t mident = h.idat(slot("MIDENT"));
    std::string date(10, ' ');
    kxdate(date);
    std::string time(10, ' ');
    kxtime(time);
    // 2. Export type.
    bool ok = false;
    const std::int64_t mode = export_mode(type, "PUT_LOCAL_HEADER_PIF", ok);
    if (!ok) return fail();
    // 3.-4. The 512 bytes, in the export buffer. Header values are integers: the statistics, cell
    // lengths, angles and origins are rounded to the nearest.
    const bool carried = imp.iword(kCarriedMrcValid) == 1;
    std::span<std::byte> b = exp.bytes().first(static_cast<std::size_t>(kHeaderBytes));
    const auto word = [&](std::int64_t n) { return static_cast<double>(imp.iword(n)); };
    put_int(b, 0, static_cast<double>(iylp));
    put_int(b, 4, static_cast<double>(ixlp));
    put_int(b, 8, static_cast<double>(izlp));
    put_int(b, 12, static_cast<double>(mode));
    put_int(b, 24, word(289));
    put_int(b, 28, word(288));
    put_int(b, 32, word(290));
    put_int(b, 36, static_cast<double>(iylp));
    put_int(b, 40, static_cast<double>(ixlp));
    put_int(b, 44, static_cast<double>(izlp));
    // Rounding shifts the pixel size found on a later import: a cell of 150.4 over 100 pixels is
    // stored as 150 and then gives 1.5 instead of 1.504.
    put_int(b, 48, imp.rword(295));
    put_int(b, 52, imp.rword(294));
    put_int(b, 56, imp.rword(296));
    put_int(b, 60, imp.rword(298));  // alpha
    put_int(b, 64, imp.rword(297));  // beta
    put_int(b, 68, imp.rword(299));
    // A carried 0 counts as not set, and each of the three words then falls back on its own
    // default: 1, 2 or 3.
    put_int(b, 72, imp.iword(300) != 0 ? word(300) : 1.0);
    put_int(b, 76, imp.iword(301) != 0 ? word(301) : 2.0);
    put_int(b, 80, imp.iword(302) != 0 ? word(302) : 3.0);
    put_int(b, 84, densmin);
    put_int(b, 88, densmax);
    put_int(b, 92, avdens);
    put_int(b, 96, sigma);
    // Without the mark set by get_local_header_pif word 306 is not used: a volume gets 1 and a
    // single-section image 0.
    put_int(b, 100, carried ? word(306) : (izlp > 1 ? 1.0 : 0.0));
    put_int(b, 108, imp.rword(308));
    put_int(b, 112, imp.rword(307));
    std::string title = text;
    lefttext(title);
    // Cuts a longer title and pads a shorter one with blanks, so the copy has its 80 bytes.
    title.resize(80, ' ');
    std::memcpy(b.data() + 116, title.data(), 80);
    // Up to 10 characters of date and 8 of time stand together without a separator and are padded
    // to 32. The field starts at byte 196, directly behind the title.
    std::string stamp = date.substr(0, 10) + time.substr(0, 8);
    stamp.resize(32, ' ');
    std::memcpy(b.data() + 196, stamp.data(), 32);
    std::string number = std::to_string(mident);
    // A 64-bit number can have 19 digits, but the field has room for 16, so a longer number keeps
    // its last digits and loses the leading ones.
    if (number.size() > 16) number = number.substr(number.size() - 16);
    number.resize(16, ' ');
    std::memcpy(b.data() + 228, number.data(), 16);
    std::memset(b.data() + 244, ' ', 8);
    // 5. Written at the current position.
    std::int64_t e = 0;
    write_imfile(unit, kHeaderBytes, b.data(), e);
    if (e != 0) {
        report({"**ERROR: Cannot write local PIF header (PUT_LOCAL_HEADER_PIF)"});
        return fail();
    }
    // 6.
    exp.clear();
}

}  // namespace kx
