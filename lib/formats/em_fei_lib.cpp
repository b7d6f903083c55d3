// The FEI raw image format: header reader and writer.
#include "formats/em_fei_lib.h"

#include <algorithm>
#include <array>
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

namespace {

// Converts between a fixed 49-byte header and the suite's own header words, in one direction per
// routine. The reader goes from the leading text to nine integers, checks the image size against
// the file length and only then fills the caller's buffer and texts. The writer builds the same
// layout in memory and writes it with one call. Both swap the order of the sizes: the suite takes
// lines before pixels per line, the file width before height.
constexpr std::int64_t kOut = 6;
constexpr std::string_view kFeiRawText = "FEI RawImage";

using family_detail::report;
using family_detail::itxt;
using family_detail::as_int;

}  // namespace

// Nothing in `head`, `type`, `text` or `header_length` changes until every check has passed, so a
// failed call leaves them as the caller gave them.
void get_header_fei_raw(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                        std::int64_t& realtype, FormatHeaderBuffer& head, std::string& text,
                        std::int64_t& header_length, const bool& print, std::int64_t& ierr) {
    ierr = 0;
    // The caller's lengths of the texts it receives.
    const std::size_t text_length = text.size();
    // Taken before the assignments below change the length; both texts are cut or blank-padded
    // back to their old lengths at the end.
    const std::size_t type_length = type.size();
    auto fail = [&]() {
        unit = 0;
        ierr = 1;
    };
    auto read_failed = [&]() {
        report({"**ERROR: Cannot read FEI_RAW header (GET_HEADER_FEI_RAW)"});
        fail();
    };
    // 1., 2. The leading text.
    std::array<char, 13> lead{};
    std::int64_t e = 0;
    read_imfile(unit, 13, lead.data(), e);
    if (e != 0) return read_failed();
    // Only 12 of the 13 bytes are compared, so any separator byte is accepted.
    if (std::string_view(lead.data(), 12) != kFeiRawText) {
        std::string found(lead.data(), 13);
        // Control bytes become blanks so that a binary file cannot disturb the printed message.
        for (char& c : found) {
            if (static_cast<unsigned char>(c) < 32) c = ' ';
        }
        report({"**ERROR: Input file is probably not a FEI raw image file (GET_HEADER_FEI_RAW)",
                "         Text expected = FEI RawImage", "         Text found    = " + found});
        return fail();
    }
    // 3. The nine integers.
    std::array<double, 9> v{};
    // Position 14 is 1-based, the byte right after the 13 already read; 13 + 9 * 4 gives the 49
    // header bytes. A failure shows only as unit 0.
    read_real_data_from_file(unit, v, 9, "LONG", false, realtype, 14, true);
    if (unit == 0) return read_failed();
    const std::int64_t first = as_int(v[0]);
    const std::int64_t width = as_int(v[1]);
    const std::int64_t height = as_int(v[2]);
    const std::int64_t encoding = as_int(v[5]);
    // 4. Warnings.
    if (first != 1) {
        report({"**WARNING: First numerical header value is not 1", "           Value found = " + itxt(first)});
    }
    if (encoding != 1) {
        report({"**WARNING: Encoding value is not 1 (\"Signed\")", "           Value found = " + itxt(encoding)});
    }
    // The image against the file.
    std::int64_t fsize = 0;
    file_size(unit, fsize, e);
    if (e != 0) return read_failed();
    std::int64_t bytes = 0;
    // The tests run left to right, so `bytes` is compared only after both products are known not
    // to overflow. A 4096 x 4096 image needs 67108864 bytes, hence a file of at least 67108913;
    // extra bytes at the end are accepted.
    if (width < 1 || height < 1 || __builtin_mul_overflow(width, height, &bytes) ||
        __builtin_mul_overflow(bytes, std::int64_t{4}, &bytes) || bytes > fsize - kFeiRawHeaderBytes) {
        report({"**ERROR: Image size of FEI_RAW header does not fit the file (GET_HEADER_FEI_RAW)",
                "         Width, height = " + itxt(width) + ", " + itxt(height) + ", file size = " + itxt(fsize)});
        return fail();
    }
    // 5. The import header.
    head.clear();
    put_idat_img_size_4d(head.head, height, width, 1, 1);
    put_into_idat(head.head, "IFOL", 0.0, 0);
    type = "LONG";
    is_unsigned = false;
    text.assign(static_cast<std::size_t>(kFormatTextLength), ' ');
    header_length = kFeiRawHeaderBytes;
    // 6. Print-out.
    if (print) {
        std::string name = file;
        name.resize(static_cast<std::size_t>(len_ch(name)));
        write_free(kOut, "");
        write_free(kOut, "Header info from FEI RAW file");
        write_free(kOut, std::string(29, '-'));
        write_free(kOut, "");
        write_free(kOut, "FEI RAW input image file    : " + name);
        write_free(kOut, "Number of pixels per line   : " + itxt(width));
        write_free(kOut, "Number of lines per image   : " + itxt(height));
        write_free(kOut, "Number of images            : 1");
    }
    text.resize(text_length, ' ');
    type.resize(type_length, ' ');
    ierr = 0;
}

void put_header_fei_raw(std::int64_t& unit, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
                        std::int64_t& ierr) {
    ierr = 0;
    std::int64_t ixlp = 0, iylp = 0;
    get_idat_img_size_2d(imp.head, ixlp, iylp);
    std::array<unsigned char, kFeiRawHeaderBytes> h{};
    std::memcpy(h.data(), "FEI RawImage ", 13);
    // Width comes from the suite's second size and height from its first, the reverse of the
    // reader's call; the 1s at indexes 0 and 5 are the values the reader expects without a
    // warning.
    const std::array<std::int64_t, 9> values = {1, iylp, ixlp, 0, 0, 1, 0, 0, 0};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto v = static_cast<std::uint32_t>(static_cast<std::int32_t>(
            std::clamp<std::int64_t>(values[i], std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max())));
        // Shifting takes the lowest byte first on any host: a width of 4096 (i = 1) fills bytes 17
        // to 20 with 0, 16, 0, 0. The last value ends at byte 48.
        for (std::size_t k = 0; k < 4; ++k) h[13 + 4 * i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    std::int64_t e = 0;
    write_imfile(unit, kFeiRawHeaderBytes, h.data(), e);
    // Cleared before the status is tested, so `exp` is zeroed even when the write failed.
    exp.clear();
    if (e != 0) {
        report({"**ERROR: Cannot write FEI_RAW header (PUT_HEADER_FEI_RAW)"});
        unit = 0;
        ierr = 1;
    }
}

}  // namespace kx
