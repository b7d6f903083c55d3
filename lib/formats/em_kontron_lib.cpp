// KONTRON files: header reader and writer.
#include "formats/em_family_detail.h"
#include "formats/em_kontron_lib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

namespace kx {

// put_header_kontron copies its 16-bit values into the file buffer with memcpy, so the host's byte
// order becomes that of the file.
static_assert(std::endian::native == std::endian::little, "the KONTRON writer assumes a little-endian host");

namespace {

using namespace family_detail;

constexpr std::int64_t kOut = 6;
constexpr std::int64_t kValues = 17;
// 17 values of two bytes each; the header text starts directly behind them.
constexpr std::int64_t kValueBytes = 34;
constexpr std::int64_t kBlock = 128;
constexpr std::int64_t kId1 = 4679;
constexpr std::int64_t kId2 = 45165;
constexpr std::int64_t kId3 = 17185;
// The largest number a 16-bit unsigned header value can hold.
constexpr std::int64_t kLargestValue = 65535;

}  // namespace

void get_header_kontron(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                        std::int64_t& realtype, FormatHeaderBuffer& head, std::string& text,
                        std::int64_t& header_length, const bool& print, std::int64_t& ierr) {
    ierr = 0;
    const HeaderReadFailure failure(unit, ierr, "**ERROR: Cannot read KONTRON header (GET_HEADER_KONTRON)");
    const auto fail = [&] { failure.fail(); };
    const auto read_failed = [&] { failure.read_failed(); };
    std::int64_t fsize = 0;
    // Comes before any read, and also supplies the file size that the later checks on text, header
    // and images are measured against.
    if (!failure.file_at_least(kValueBytes, fsize)) return;
    std::int64_t e = 0;
    // 1. The 17 values.
    std::array<double, kValues> v{};
    read_real_data_from_file(unit, v, kValues, "INTG", true, realtype, 1, true);
    // The read has no status argument; a unit of 0 afterwards is taken as its failure.
    if (unit == 0) return read_failed();
    // Counts from 1, so value(17) is v[16]. The writer fills its array by index from 0: its
    // values[16] is the same text length.
    const auto value = [&](std::size_t n) { return as_int(v[n - 1]); };
    // 2. Identifiers.
    const std::array<std::pair<std::size_t, std::int64_t>, 3> ids{{{2, kId1}, {3, kId2}, {6, kId3}}};
    for (std::size_t k = 0; k < ids.size(); ++k) {
        // The number in the message is the place in this list and not that of the header value: a
        // wrong sixth value is reported as ID 3.
        if (value(ids[k].first) != ids[k].second) {
            report({"**ERROR: Unknown KONTRON internal image ID" + itxt(static_cast<std::int64_t>(k + 1)) +
                    " found (GET_HEADER_KONTRON)"});
            return fail();
        }
    }
    // 3. The header text.
    const std::int64_t text_length = std::min<std::int64_t>(value(17), kFormatTextLength);
    std::string bytes(static_cast<std::size_t>(text_length), ' ');
    // The text must lie inside the file: with a 100-byte file at most 66 characters can follow the
    // 34 bytes of values.
    if (text_length > fsize - kValueBytes) return read_failed();
    if (text_length > 0) {
        // File positions count from 1, so the text begins at byte 35.
        read_imfile_at(unit, kValueBytes + 1, text_length, bytes.data(), e);
        if (e != 0) return read_failed();
    }
    // The header length and the images against the file.
    header_length = value(1) * kBlock;
    const std::int64_t iylp = value(4);
    const std::int64_t ixlp = value(5);
    const std::int64_t images = value(7);
    if (header_length < kValueBytes || header_length > fsize) {
        report({"**ERROR: Incorrect header length in KONTRON header (GET_HEADER_KONTRON)",
                "         Header length = " + itxt(header_length) + ", file size = " + itxt(fsize)});
        return fail();
    }
    // Each pixel takes one byte, so two images of 512 x 512 need 524,288 bytes behind the header.
    // Extra bytes after the images are accepted. The sizes are tested for being positive first, so
    // that negative factors cannot cancel out in the product.
    if (ixlp < 1 || iylp < 1 || images < 1 || ixlp * iylp * images > fsize - header_length) {
        report({"**ERROR: KONTRON file does not hold the images of its header (GET_HEADER_KONTRON)",
                "         Sizes = " + itxt(iylp) + " x " + itxt(ixlp) + ", images = " + itxt(images) +
                    ", file size = " + itxt(fsize)});
        return fail();
    }
    // 4.-6. The import header.
    head.clear();
    put_idat_img_size_4d(head.head, ixlp, iylp, 1, images);
    // IFOL holds the number of images less one: 3 images are stored as 2, and put_header_kontron
    // adds the one back.
    head.head.idat(slot("IFOL")) = images - 1;
    put_fixed(text, bytes);
    put_fixed(type, "PACK");
    is_unsigned = true;
    if (print) {
        write_empty(kOut);
        write_free(kOut, "Header info from KONTRON file");
        write_free(kOut, "-----------------------------");
        write_empty(kOut);
        write_free(kOut, "KONTRON input image file    : " + trimmed(file));
        write_free(kOut, "Number of pixels per line   : " + itxt(iylp));
        write_free(kOut, "Number of lines per image   : " + itxt(ixlp));
        write_free(kOut, "Number of images            : " + itxt(images));
        write_free(kOut, "KONTRON data format         : byte (PACK)");
        const std::string used = trimmed(text);
        // Up to 48 characters fit behind the label and up to 79 get a line of their own; of a
        // longer text only the first 48 are shown. The text returned to the caller is not
        // shortened by this.
        if (used.size() <= 48) {
            write_free(kOut, "KONTRON header text         : " + used);
        } else if (used.size() <= 79) {
            write_free(kOut, "KONTRON header text         : ");
            write_free(kOut, used);
        } else {
            write_free(kOut, "KONTRON header text (part)  : ");
            write_free(kOut, used.substr(0, 48));
        }
    }
}

void put_header_kontron(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                        const std::string& text, const std::string& type, std::int64_t& ierr) {
    ierr = 0;
    // Every failure leaves the same state: export header cleared, unit 0, status 1. All checks
    // come before the single write, so a refused header puts nothing into the file.
    const auto fail = [&] {
        exp.clear();
        unit = 0;
        ierr = 1;
    };
    // 1. Export type.
    const std::string t = type.substr(0, std::min<std::size_t>(type.size(), 4));
    if (t == "DBLE" || t == "INTG" || t == "LONG" || t == "LRGE" || t == "REAL") {
        report({"**ERROR: Export image format not allowed: " + t + "(PUT_HEADER_KONTRON)"});
        return fail();
    }
    if (t == "COMP") {
        report({"**ERROR: Complex images cannot be converted (PUT_HEADER_KONTRON)"});
        return fail();
    }
    if (t != "PACK") {
        report({"**ERROR: Export image format not recognized: " + t + " (PUT_HEADER_KONTRON)"});
        return fail();
    }
    const Idat& h = imp.head;
    std::int64_t ixlp = 0, iylp = 0, izlp = 0;
    get_idat_img_size_3d(h, ixlp, iylp, izlp);
    const std::int64_t images = h.idat(slot("IFOL")) + 1;
    // Checked before the casts to 16 bits below, which would turn 65536 into 0 without notice.
    if (ixlp < 1 || iylp < 1 || ixlp > kLargestValue || iylp > kLargestValue || images < 1 ||
        images > kLargestValue) {
        report({"**ERROR: Image size cannot be held by a KONTRON header (PUT_HEADER_KONTRON)",
                "         Sizes = " + itxt(iylp) + " x " + itxt(ixlp) + ", images = " + itxt(images)});
        return fail();
    }
    // 2.-3. The text and the blocks.
    const std::int64_t l = std::min<std::int64_t>(len_ch(text), kFormatTextLength);
    // The first block has room for 94 characters after the values, each further one for 128,
    // rounded up. So 94 characters need 1 block, 95 need 1 + (1 + 127) / 128 = 2, and 223 need 1 +
    // (129 + 127) / 128 = 3.
    const std::int64_t blocks = l <= kBlock - kValueBytes ? 1 : 1 + (l - (kBlock - kValueBytes) + kBlock - 1) / kBlock;
    const std::int64_t length = blocks * kBlock;
    // 4.-5. The values, the text, the blanks.
    std::vector<unsigned char> b(static_cast<std::size_t>(length), ' ');
    // The values not set below, the 8th to the 16th, are written as 0.
    std::array<std::uint16_t, kValues> values{};
    values[0] = static_cast<std::uint16_t>(blocks);
    values[1] = static_cast<std::uint16_t>(kId1);
    values[2] = static_cast<std::uint16_t>(kId2);
    values[3] = static_cast<std::uint16_t>(iylp);  // pixels per line
    values[4] = static_cast<std::uint16_t>(ixlp);  // lines
    values[5] = static_cast<std::uint16_t>(kId3);
    values[6] = static_cast<std::uint16_t>(images);
    values[16] = static_cast<std::uint16_t>(l);
    std::memcpy(b.data(), values.data(), kValueBytes);
    std::memcpy(b.data() + kValueBytes, text.data(), static_cast<std::size_t>(l));
    std::int64_t e = 0;
    // The header goes out in one piece from byte 1, and its length is a multiple of 128, in line
    // with the block count in the first value.
    write_imfile_at(unit, 1, length, b.data(), e);
    if (e != 0) {
        report({"**ERROR: Cannot write KONTRON header (PUT_HEADER_KONTRON)"});
        return fail();
    }
    // 6.
    exp.clear();
}

}  // namespace kx
