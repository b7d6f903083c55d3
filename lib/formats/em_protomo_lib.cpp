// PROTOMO image files: header reader and writer.
#include "formats/em_family_detail.h"
#include "formats/em_protomo_lib.h"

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

// Reads and writes the PROTOMO header: 64 fixed bytes, then one 16-byte record per dimension,
// slowest dimension first. The reader takes the fixed part and the records from the raw unit,
// turns the data type code into an element type, checks the sizes against the file length and only
// then fills the import header. The writer goes the other way, from the import header's sizes to a
// byte buffer written in one call at byte 1. It copies numbers in the machine's byte order, hence
// the little-endian condition here, while the reader follows the number format passed in.
static_assert(std::endian::native == std::endian::little, "the PROTOMO writer assumes a little-endian host");

namespace {

using namespace family_detail;

constexpr std::int64_t kOut = 6;
constexpr std::int64_t kFixedBytes = 64;
constexpr std::int64_t kRecordBytes = 16;
// Also the length of the reader's size array, so a dimension count must be checked against it
// before it serves as an index.
constexpr std::int64_t kMaxDimensions = 4;
constexpr std::int64_t kLargestSize = 4294967295;  // a dimension record's size is a 4-byte unsigned

// A date field as year.month.day hour:minute:second and a blank.
std::string date_text(const char* field) {
    std::string d(field, 14);
    for (char& c : d) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126) c = ' ';
    }
    return d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2) + " " + d.substr(8, 2) + ":" +
           d.substr(10, 2) + ":" + d.substr(12, 2) + " ";
}

// One part of the version number from two characters given in reading order. Zeros count as blanks
// and the rest is moved left and trimmed, so '0','1' and '1','0' both give "1".
std::string part_text(char a, char b) {
    std::string s{a, b};
    for (char& c : s) {
        if (c == '0' || static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = ' ';
    }
    lefttext(s);
    return s.substr(0, static_cast<std::size_t>(len_ch(s)));
}

// Stores a value at a byte offset, with no need for alignment. Callers name T explicitly, because
// its width decides how many bytes of the header are overwritten; offset plus width must stay
// inside the buffer.
template <class T>
void put(std::vector<unsigned char>& b, std::size_t offset, T value) {
    std::memcpy(b.data() + offset, &value, sizeof value);
}

// Holds a count in the range of a 4-byte unsigned, so that a larger product is stored as
// 4294967295 instead of wrapping round.
std::uint32_t held(std::int64_t v) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 4294967295));
}

}  // namespace

// Checks run from the fixed part outwards, each one making the next read or calculation valid.
// `type`, `is_unsigned` and `head` are set only after the last check, whereas `header_length` is
// assigned as soon as it is read and may hold a refused value after a failure.
void get_header_protomo(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                        std::int64_t& realtype, FormatHeaderBuffer& head, std::int64_t& header_length,
                        const bool& print, std::int64_t& ierr) {
    ierr = 0;
    const HeaderReadFailure failure(unit, ierr, "**ERROR: Cannot read PROTOMO header (GET_HEADER_PROTOMO)");
    const auto fail = [&] { failure.fail(); };
    const auto read_failed = [&] { failure.read_failed(); };
    std::int64_t fsize = 0;
    if (!failure.file_at_least(kFixedBytes, fsize)) return;
    std::int64_t e = 0;
    // 1.-2. Version and dates.
    std::array<char, 64> fixed{};
    read_imfile_at(unit, 1, kFixedBytes, fixed.data(), e);
    if (e != 0) return read_failed();
    // Needed only for the version characters, whose pairs are swapped in a little-endian file; the
    // numeric fields are converted by the read routine from `realtype`.
    const bool big = realtype == kRealTypeBigEndian;
    const char* v = fixed.data() + 4;
    const std::string major = big ? part_text(v[0], v[1]) : part_text(v[1], v[0]);
    const std::string minor = big ? part_text(v[2], v[3]) : part_text(v[3], v[2]);
    const std::string version =
        "FFF " + major + "." + minor + (big ? " (big endian)" : " (little endian)");
    const std::string created = date_text(fixed.data() + 32);
    const std::string modified = date_text(fixed.data() + 48);
    // 3. The four 2-byte words and the header length.
    std::array<double, 4> words{};
    // Positions count from 1, so 17 is byte offset 16, where the writer puts its first 2-byte
    // word. Failure of this routine shows as a unit of 0, not as a status.
    read_real_data_from_file(unit, words, 4, "INTG", false, realtype, 17, true);
    if (unit == 0) return read_failed();
    std::array<double, 1> length{};
    read_real_data_from_file(unit, length, 1, "LONG", false, realtype, 25, true);
    if (unit == 0) return read_failed();
    const std::int64_t code = as_int(words[1]);
    // Serves only the print-out; the data size is worked out from the element size that belongs to
    // the type code.
    const std::int64_t element_bytes = as_int(words[2]);
    const std::int64_t d = as_int(words[3]);
    header_length = as_int(length[0]);
    if (d < 1 || d > kMaxDimensions) {
        report({"**ERROR: Incorrect number of dimensions in PROTOMO header (GET_HEADER_PROTOMO)",
                "         Dimensions = " + itxt(d)});
        return fail();
    }
    // The lower bound keeps the dimension records inside the header, e.g. 64 + 16 * 3 = 112 bytes
    // for three dimensions; the upper bound keeps the header inside the file.
    if (header_length < kFixedBytes + kRecordBytes * d || header_length > fsize) {
        report({"**ERROR: Incorrect header length in PROTOMO header (GET_HEADER_PROTOMO)",
                "         Header length = " + itxt(header_length) + ", file size = " + itxt(fsize)});
        return fail();
    }
    // 4. The sizes, fastest dimension first. A file of one dimension is a single line.
    std::array<std::int64_t, kMaxDimensions> size{0, 1, 1, 1};
    for (std::int64_t k = 1; k <= d; ++k) {
        std::array<double, 1> s{};
        // The fastest dimension has the last record, and the size lies 8 bytes into a record. With
        // d = 3, k = 1 reads at 64 + 32 + 8 + 1 = 105 and k = 3 at 73. Reading as unsigned keeps
        // sizes above 2147483647 positive.
        read_real_data_from_file(unit, s, 1, "LONG", true, realtype, kFixedBytes + kRecordBytes * (d - k) + 8 + 1,
                                 true);
        if (unit == 0) return read_failed();
        size[static_cast<std::size_t>(k - 1)] = as_int(s[0]);
    }
    // 5. Type by the data type code.
    std::string t;
    bool uns = false;
    std::int64_t esize = 0;
    // `esize` must agree with the chosen type, because the check of the data against the file
    // length rests on it.
    switch (code) {
        case 2: t = "PACK"; uns = true; esize = 1; break;
        case 14: t = "PACK"; esize = 1; break;
        case 3: t = "INTG"; esize = 2; break;
        case 15: t = "INTG"; uns = true; esize = 2; break;
        case 4: t = "LONG"; esize = 4; break;
        case 16: t = "LONG"; uns = true; esize = 4; break;
        case 18: t = "LRGE"; esize = 8; break;
        case 17: t = "LRGE"; uns = true; esize = 8; break;
        case 5: t = "REAL"; esize = 4; break;
        case 20: t = "DBLE"; uns = true; esize = 8; break;
        case 6:
            report({"**ERROR: Complex PROTOMO images cannot be converted (GET_HEADER_PROTOMO)"});
            return fail();
        case 22:
            report({"**ERROR: Double complex PROTOMO images cannot be converted (GET_HEADER_PROTOMO)"});
            return fail();
        default:
            report({"**ERROR: Unknown PROTOMO data type found = " + itxt(code) + " (GET_HEADER_PROTOMO)"});
            return fail();
    }
    // The fastest dimension is the pixels along a line (IYLP), the second the lines (IXLP); the
    // import header takes them in the opposite order.
    const std::int64_t iylp = size[0], ixlp = size[1], izlp = size[2], i4lp = size[3];
    std::int64_t bytes = 0;
    // Four sizes of up to 4294967295 can exceed 64 bits, so each product is checked, and the chain
    // stops at the first overflow. `bytes` is the full data length only when all of it succeeds.
    const bool sizes_ok = ixlp >= 1 && iylp >= 1 && izlp >= 1 && i4lp >= 1 &&
                          !__builtin_mul_overflow(ixlp, iylp, &bytes) && !__builtin_mul_overflow(bytes, izlp, &bytes) &&
                          !__builtin_mul_overflow(bytes, i4lp, &bytes) && !__builtin_mul_overflow(bytes, esize, &bytes);
    if (!sizes_ok) {
        report({"**ERROR: Incorrect image size in PROTOMO header (GET_HEADER_PROTOMO)",
                "         Sizes = " + itxt(iylp) + " x " + itxt(ixlp) + " x " + itxt(izlp) + " x " + itxt(i4lp)});
        return fail();
    }
    if (!data_within_file("PROTOMO", "GET_HEADER_PROTOMO", header_length, bytes, fsize)) return fail();
    head.clear();
    put_idat_img_size_4d(head.head, ixlp, iylp, izlp, i4lp);
    // IFOL is one less than the number of sections over all volumes: 10 sections in 3 volumes give
    // 29.
    head.head.idat(slot("IFOL")) = izlp * i4lp - 1;
    put_fixed(type, t);
    is_unsigned = uns;
    // 6. Print-out.
    if (print) {
        write_empty(kOut);
        write_free(kOut, "Header info from PROTOMO file");
        write_free(kOut, "-----------------------------");
        write_empty(kOut);
        write_free(kOut, "PROTOMO input image file    : " + trimmed(file));
        write_free(kOut, "File version                : " + version);
        write_free(kOut, "Creation date               : " + created);
        write_free(kOut, "Modification date           : " + modified);
        write_free(kOut, "Protomo data format         : " + itxt(element_bytes) + "-byte " + t);
        write_free(kOut, "Number of pixels per line   : " + itxt(iylp));
        write_free(kOut, "Number of lines per image   : " + itxt(ixlp));
        if (izlp > 1) {
            write_free(kOut, "Number of sections          : " + itxt(izlp));
            write_free(kOut, "Number of volumes           : " + itxt(i4lp));
        } else {
            write_free(kOut, "Number of images            : " + itxt(i4lp));
        }
    }
}

// Sizes and type are settled before the write, so a refused export puts nothing into the file. The
// header is built in a local buffer; `exp` is only cleared, on success as on failure.
void put_header_protomo(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                        const std::string& type, std::int64_t& ierr) {
    ierr = 0;
    const auto fail = [&] {
        exp.clear();
        unit = 0;
        ierr = 1;
    };
    // 1. Sizes. A single-section image of a stack counts its images as the fourth dimension.
    std::int64_t ixlp = 0, iylp = 0, izlp = 0, i4lp = 0;
    get_idat_img_size_4d(imp.head, ixlp, iylp, izlp, i4lp);
    izlp = std::max<std::int64_t>(izlp, 1);
    i4lp = std::max<std::int64_t>(i4lp, 1);
    // A stack may carry its image count only in IFOL: one section, I4LP 1 and IFOL 29 give 30
    // images. With several sections IFOL is left out, since it then counts sections too.
    if (izlp == 1) i4lp = std::max(i4lp, imp.head.idat(slot("IFOL")) + 1);
    if (ixlp < 1 || iylp < 1 || ixlp > kLargestSize || iylp > kLargestSize || izlp > kLargestSize ||
        i4lp > kLargestSize) {
        report({"**ERROR: Incorrect image size for the PROTOMO header (PUT_HEADER_PROTOMO)",
                "         Sizes = " + itxt(iylp) + " x " + itxt(ixlp) + " x " + itxt(izlp) + " x " + itxt(i4lp)});
        return fail();
    }
    std::int64_t d = 4;
    // Uses the fewest records that describe the data. A stack of several images always gets four,
    // with a section record of size 1, so that the reader finds the image count in the fourth
    // dimension and not among the sections.
    if (i4lp == 1) d = izlp > 1 ? 3 : (ixlp > 1 ? 2 : 1);
    // 3. Export type, before anything is written.
    const std::string t = type.substr(0, std::min<std::size_t>(type.size(), 4));
    std::uint16_t code = 0;
    std::uint16_t esize = 0;
    if (t == "PACK") {
        code = 2;
        esize = 1;
    } else if (t == "INTG") {
        code = 3;
        esize = 2;
    } else if (t == "LONG") {
        code = 4;
        esize = 4;
    } else if (t == "REAL") {
        code = 5;
        esize = 4;
    } else if (t == "DBLE" || t == "LRGE") {
        report({"**ERROR: Export image format not allowed: " + t + " (PUT_HEADER_PROTOMO)"});
        return fail();
    } else if (t == "COMP") {
        report({"**ERROR: Complex images cannot be converted"});
        return fail();
    } else {
        report({"**ERROR: Export image format not recognized: " + t + " (PUT_HEADER_PROTOMO)"});
        return fail();
    }
    // 2., 4. The header.
    const std::int64_t length = kFixedBytes + kRecordBytes * d;
    std::vector<unsigned char> b(static_cast<std::size_t>(length), 0);
    const unsigned char id[4] = {'3', 'I', 0, 'P'};
    std::memcpy(b.data(), id, 4);
    // The version characters, already in the swapped order of a little-endian file: the reader
    // turns '1','0' into "1" and '8','0' into "8" and prints 1.8.
    std::memcpy(b.data() + 4, "1080", 4);
    // The offsets here are one less than the positions the reader uses: words from 16 (read at
    // 17), header length at 24 (read at 25).
    put<std::uint16_t>(b, 16, 0);
    put<std::uint16_t>(b, 18, code);
    put<std::uint16_t>(b, 20, esize);
    put<std::uint16_t>(b, 22, static_cast<std::uint16_t>(d));
    put<std::uint32_t>(b, 24, static_cast<std::uint32_t>(length));
    put<std::uint32_t>(b, 28, 0);
    std::string date(10, ' ');
    kxdate(date);
    std::string time(10, ' ');
    kxtime(time);
    // Rearranged to year, month, day, hour, minute, second, the order the reader's print-out
    // expects. The closing "00" brings the text to the 16 characters copied below; a shorter text
    // would make those copies run past its end.
    const std::string stamp = date.substr(6, 4) + date.substr(3, 2) + date.substr(0, 2) + time.substr(0, 2) +
                              time.substr(3, 2) + time.substr(6, 2) + "00";
    std::memcpy(b.data() + 32, stamp.data(), 16);
    std::memcpy(b.data() + 48, stamp.data(), 16);
    // Records, first (slowest) record first: first index, upper index, size, count.
    struct Record {
        std::int32_t first;
        std::int32_t upper;
        std::uint32_t size;
        std::uint32_t count;
    };
    std::vector<Record> records;
    std::int64_t plane = 0, volume = 0, all = 0;
    const bool fits = !__builtin_mul_overflow(ixlp, iylp, &plane) && !__builtin_mul_overflow(plane, izlp, &volume) &&
                      !__builtin_mul_overflow(volume, i4lp, &all);
    // Indices start at 1, so the upper index equals the size, but it is signed: a size of
    // 3000000000 gets the upper index 2147483647 while the size field keeps the full value.
    const auto upper = [](std::int64_t n) { return static_cast<std::int32_t>(std::min<std::int64_t>(n, 2147483647)); };
    // The order of these pushes is the order in the file. The pixel record must come last, because
    // the reader counts back from the final record to find the fastest dimension.
    if (d == 4) records.push_back({1, upper(i4lp), held(i4lp), fits ? held(all) : 4294967295U});
    if (d >= 3) records.push_back({1, upper(izlp), held(izlp), fits ? held(volume) : 4294967295U});
    if (d >= 2) records.push_back({1, upper(ixlp), held(ixlp), held(iylp)});
    records.push_back({1, upper(iylp), held(iylp), 1});
    for (std::size_t k = 0; k < records.size(); ++k) {
        std::memcpy(b.data() + kFixedBytes + kRecordBytes * static_cast<std::int64_t>(k), &records[k], kRecordBytes);
    }
    std::int64_t e = 0;
    write_imfile_at(unit, 1, length, b.data(), e);
    if (e != 0) return fail();
    // 5.
    exp.clear();
}

}  // namespace kx
