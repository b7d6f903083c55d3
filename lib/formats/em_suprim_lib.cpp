// SUPRIM image files: header reader and writer.
#include "formats/em_family_detail.h"
#include "formats/em_suprim_lib.h"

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

// Header words are assembled in memory by put_i32 and put_r32 and written out as raw bytes, so the
// layout built in put_header_suprim depends on the host's byte order.
static_assert(std::endian::native == std::endian::little, "the SUPRIM writer assumes a little-endian host");

namespace {

using namespace family_detail;

constexpr std::int64_t kOut = 6;
// Counted from 0: one leading byte, five words from 1, four statistics from 21 and 32 registers
// from 37 give 37 + 4 * 32 = 165. Reader and writer share this value.
constexpr std::int64_t kRecordStart = 165;  // offset of the record of programs
// Largest value of a signed four-byte word, which is how the header stores each size.
constexpr std::int64_t kLargestSize = 2147483647;
// Bounds the chunk buffer; longer strings are still skipped by their full length.
constexpr std::int64_t kStringTake = 1024;  // bytes of one string looked at

// Appends a four-byte length and then the characters without a terminator, the form the reader's
// string loop expects: "fx2fx" takes 4 + 5 = 9 bytes. An empty string still adds its length word.
void put_string(std::vector<unsigned char>& b, const std::string& s) {
    const std::size_t at = b.size();
    b.resize(at + 4 + s.size());
    put_i32(b, at, static_cast<std::int64_t>(s.size()));
    std::memcpy(b.data() + at + 4, s.data(), s.size());
}

}  // namespace

// Checks everything before filling the results: head, text, type and is_unsigned are set only
// after the data is known to fit in the file. header_length is the exception, being stored as soon
// as the record of programs has been walked, so it may have changed even when the type or size is
// then rejected.
void get_header_suprim(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                       std::int64_t& realtype, FormatHeaderBuffer& head, std::string& text,
                       std::int64_t& header_length, const bool& print, std::int64_t& ierr) {
    ierr = 0;
    const HeaderReadFailure failure(unit, ierr, "**ERROR: Cannot read SUPRIM header (GET_HEADER_SUPRIM)");
    const auto fail = [&] { failure.fail(); };
    const auto read_failed = [&] { failure.read_failed(); };
    std::int64_t fsize = 0;
    // The fixed part and the first count word must be present, at least 169 bytes.
    if (!failure.file_at_least(kRecordStart + 4, fsize)) return;
    std::int64_t e = 0;
    // 1. Sizes, format, type, image type.
    std::array<double, 5> w{};
    if (!read_values(unit, 1, 5, "LONG", realtype, w.data())) return read_failed();
    const std::int64_t image_type = as_int(w[4]);
    if (image_type != 1) {
        report({"**ERROR: SUPRIM image type not implemented: " + itxt(image_type), "         (GET_HEADER_SUPRIM)"});
        return fail();
    }
    // 2. Statistics and registers.
    std::array<double, 4> stats{};
    if (!read_values(unit, 21, 4, "REAL", realtype, stats.data())) return read_failed();
    std::array<double, 32> registers{};
    if (!read_values(unit, 37, 32, "LONG", realtype, registers.data())) return read_failed();
    // 3. The record of programs: blocks of a count n and n + 2 strings, up to a count of 0 or less.
    std::string joined;
    std::int64_t at = kRecordStart;
    std::vector<char> chunk(static_cast<std::size_t>(kStringTake));
    // The header has no stored length; the data begins right after the terminating count, so each
    // block must be walked to find it. A file that ends before a count of 0 or less is a read
    // failure.
    for (;;) {
        std::array<double, 1> count{};
        if (at > fsize - 4 || !read_values(unit, at, 1, "LONG", realtype, count.data())) return read_failed();
        at += 4;
        const std::int64_t n = as_int(count[0]);
        if (n <= 0) break;
        // Every string needs at least its length word.
        if (n > (fsize - at) / 4) {
            report({"**ERROR: Incorrect record of programs in SUPRIM header (GET_HEADER_SUPRIM)",
                    "         Count = " + itxt(n) + " at byte " + itxt(at - 4)});
            return fail();
        }
        for (std::int64_t s = 0; s < n + 2; ++s) {
            std::array<double, 1> length{};
            if (at > fsize - 4 || !read_values(unit, at, 1, "LONG", realtype, length.data())) return read_failed();
            at += 4;
            const std::int64_t l = as_int(length[0]);
            // Compared with the bytes left rather than by adding to at; a negative length would
            // otherwise move the walk backwards.
            if (l < 0 || l > fsize - at) {
                report({"**ERROR: Incorrect record of programs in SUPRIM header (GET_HEADER_SUPRIM)",
                        "         String length = " + itxt(l) + " at byte " + itxt(at - 4)});
                return fail();
            }
            const std::int64_t take = std::min(l, kStringTake);
            // Once the text is full, strings are no longer read but still stepped over, since
            // header_length depends on all of them. Strings are joined without a separator.
            if (take > 0 && joined.size() < static_cast<std::size_t>(kFormatTextLength)) {
                // Offsets here count from 0 while read_imfile_at takes positions from 1, hence the
                // + 1.
                read_imfile_at(unit, at + 1, take, chunk.data(), e);
                if (e != 0) return read_failed();
                const std::size_t room = static_cast<std::size_t>(kFormatTextLength) - joined.size();
                joined.append(chunk.data(), std::min(static_cast<std::size_t>(take), room));
            }
            // Advances by the stored length, not by the part read: a string of 3000 bytes has 1024
            // read and 3000 skipped.
            at += l;
        }
    }
    header_length = at;
    // 4. Type, sizes, statistics.
    std::int64_t code = as_int(w[3]);
    // Code 1 normally means bytes, but with a format word of 2 it is taken as two-byte integers,
    // which doubles the expected data size.
    if (as_int(w[2]) == 2 && code == 1) code = 5;
    std::string t;
    bool uns = false;
    std::int64_t esize = 0;
    switch (code) {
        case 1: t = "PACK"; uns = true; esize = 1; break;
        case 2: t = "REAL"; esize = 4; break;
        case 5: t = "INTG"; esize = 2; break;
        case 7: t = "LONG"; esize = 4; break;
        case 3:
            report({"**ERROR: Complex SUPRIM images cannot be converted (GET_HEADER_SUPRIM)"});
            return fail();
        case 4:
            report({"**ERROR: SUPRIM RLC_DATA format is not supported (GET_HEADER_SUPRIM)"});
            return fail();
        case 6:
            report({"**ERROR: SUPRIM RGB format is not supported (GET_HEADER_SUPRIM)"});
            return fail();
        case 8:
            report({"**ERROR: SUPRIM double format is not supported (GET_HEADER_SUPRIM)"});
            return fail();
        default:
            report({"**ERROR: SUPRIM data format not recognized: " + itxt(code) + " (GET_HEADER_SUPRIM)"});
            return fail();
    }
    const std::int64_t ixlp = as_int(w[0]);
    const std::int64_t iylp = as_int(w[1]);
    // The section count sits in register 11, at offset 37 + 4 * 11 = 81; zero or negative counts
    // as a single image.
    const std::int64_t izlp = std::max<std::int64_t>(as_int(registers[11]), 1);
    std::int64_t bytes = 0;
    if (!data_bytes(ixlp, iylp, izlp, esize, kLargestSize, bytes)) {
        report({"**ERROR: Incorrect image size in SUPRIM header (GET_HEADER_SUPRIM)",
                "         Sizes = " + itxt(iylp) + " x " + itxt(ixlp) + " x " + itxt(izlp)});
        return fail();
    }
    // For example, 100 lines of 200 INTG pixels in one section need 40000 bytes behind
    // header_length.
    if (!data_within_file("SUPRIM", "GET_HEADER_SUPRIM", header_length, bytes, fsize)) return fail();
    head.clear();
    Idat& h = head.head;
    put_idat_img_size_4d(h, ixlp, iylp, izlp, 1);
    // Holds the sections beyond the first, so a single image gives 0.
    h.idat(slot("IFOL")) = izlp - 1;
    // The file order is minimum, maximum, average, sigma, while the call takes average and sigma
    // first.
    put_idat_statistics(h, stats[2], stats[3], stats[0], stats[1]);
    put_fixed(text, joined);
    put_fixed(type, t);
    is_unsigned = uns;
    // 5. Print-out.
    if (print) {
        write_empty(kOut);
        write_free(kOut, "HEADER info from SUPRIM file");
        write_free(kOut, "----------------------------");
        write_empty(kOut);
        write_free(kOut, "SUPRIM input image file     : " + trimmed(file));
        write_free(kOut, "Number of pixels per line   : " + itxt(iylp));
        write_free(kOut, "Number of lines per image   : " + itxt(ixlp));
        write_free(kOut, "Number of sections          : " + itxt(izlp));
        const char* format = t == "PACK"   ? "byte (PACK)"
                             : t == "INTG" ? "short (INTG)"
                             : t == "LONG" ? "long (LONG)"
                                           : "float (REAL)";
        write_free(kOut, std::string("SUPRIM data format          : ") + format);
        // Works on a copy, so blanking unprintable bytes affects the print-out only and text keeps
        // them.
        std::string line = joined.substr(0, std::min<std::size_t>(joined.size(), 79));
        for (char& c : line) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 32 || u > 126) c = ' ';
        }
        line = trimmed(line);
        // The label is 30 characters wide, so 48 more keep the line at 78; longer text goes on its
        // own line.
        if (line.size() <= 48) {
            write_free(kOut, "SUPRIM command line         : " + line);
        } else {
            write_free(kOut, "SUPRIM command line         : ");
            write_free(kOut, line);
        }
    }
}

// Builds the whole header in a byte vector and writes it in one call at the start of the file. Any
// failure sets unit to 0 and ierr to 1 and leaves exp as it was. The header text is not stored;
// the record of programs carries the program name and the time of writing instead.
void put_header_suprim(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                       const std::string& /*text*/, const std::string& type, std::int64_t& ierr) {
    ierr = 0;
    const auto fail = [&] {
        unit = 0;
        ierr = 1;
    };
    // 1. Export type.
    const std::string t = type.substr(0, std::min<std::size_t>(type.size(), 4));
    std::int64_t code = 0;
    if (t == "PACK") {
        code = 1;
    } else if (t == "REAL") {
        code = 2;
    } else if (t == "INTG") {
        code = 5;
    } else if (t == "LONG") {
        code = 7;
    } else if (t == "DBLE" || t == "LRGE") {
        report({"**ERROR: Export image format not allowed: " + t + " (PUT_HEADER_SUPRIM)"});
        return fail();
    } else if (t == "COMP") {
        report({"**ERROR: Complex images cannot be converted (PUT_HEADER_SUPRIM)"});
        return fail();
    } else {
        report({"**ERROR: Export image format not recognized: " + t + " (PUT_HEADER_SUPRIM)"});
        return fail();
    }
    // 2. Values of the import header and the machine.
    const Idat& h = imp.head;
    std::int64_t ixlp = 0, iylp = 0, izlp = 0;
    get_idat_img_size_3d(h, ixlp, iylp, izlp);
    // An unset section count means one section; negative values fall through to the size check.
    if (izlp == 0) izlp = 1;
    if (ixlp < 1 || iylp < 1 || izlp < 1 || ixlp > kLargestSize || iylp > kLargestSize || izlp > kLargestSize) {
        report({"**ERROR: Incorrect image size for the SUPRIM header (PUT_HEADER_SUPRIM)",
                "         Sizes = " + itxt(iylp) + " x " + itxt(ixlp) + " x " + itxt(izlp)});
        return fail();
    }
    double avdens = 0.0, sigma = 0.0, densmin = 0.0, densmax = 0.0;
    get_idat_statistics(h, avdens, sigma, densmin, densmax);
    std::int64_t host = 0;
    float_type(host);
    // Names the number format of the machine. None of the three values is 2, so a PACK file
    // written with code 1 is not read back as INTG.
    const std::int64_t format = host == kRealTypeBigEndian ? 67108864 : host == kRealTypeVax ? 50331648 : 0;
    std::string date(10, ' ');
    kxdate(date);
    std::string time(10, ' ');
    kxtime(time);
    // 3. The header: "C", the lines in the first size word and the pixels per line in the second.
    std::vector<unsigned char> b(static_cast<std::size_t>(kRecordStart), 0);
    b[0] = 'C';
    put_i32(b, 1, ixlp);
    put_i32(b, 5, iylp);
    put_i32(b, 9, format);
    put_i32(b, 13, code);
    put_i32(b, 17, 1);
    put_r32(b, 21, densmin);
    put_r32(b, 25, densmax);
    put_r32(b, 29, avdens);
    put_r32(b, 33, sigma);
    put_i32(b, 37 + 4 * 11, izlp);
    // One block with count 1, hence 1 + 2 = 3 strings, the last one empty, then the count 0 that
    // ends the record. Dropping a string would make the reader take the final 0 as a string length
    // and run on into the data.
    b.resize(b.size() + 4);
    put_i32(b, b.size() - 4, 1);
    put_string(b, "fx2fx");
    put_string(b, trimmed(date) + " " + trimmed(time));
    put_string(b, "");
    b.resize(b.size() + 4);
    put_i32(b, b.size() - 4, 0);
    std::int64_t e = 0;
    write_imfile_at(unit, 1, static_cast<std::int64_t>(b.size()), b.data(), e);
    if (e != 0) {
        report({"**ERROR: Cannot write SUPRIM header (PUT_HEADER_SUPRIM)"});
        return fail();
    }
    // Reached only after a successful write; the export buffer is left cleared, as the header was
    // built in b.
    for (std::int64_t n = 1; n <= kIdatSlots; ++n) exp.iword(n) = 0;
}

}  // namespace kx
