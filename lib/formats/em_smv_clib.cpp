// The SMV family.
#include "formats/em_smv_clib.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "formats/em_family_detail.h"
#include "imagefile/idat_lib.h"

namespace kx {

namespace {

// Reads the SMV text header into the suite's import header and writes one back from it.
// c_read_smv_header_ gathers text up to the closing brace and picks out the known keys;
// get_header_smv and smv_cpu both reach it through read_smv_header, which maps the status.
// get_header_smv then puts defaults in place of missing values, checks that the image fits the
// file and fills the import header. On export, put_header_smv takes sizes and pixel size from that
// header and c_write_smv_header_ lays them out as a padded block. Nothing is kept between calls;
// the two family routines also set the unit to 0 on failure.
constexpr std::int64_t kOut = 6;
constexpr std::int64_t kExportHeader = 512;
constexpr std::int64_t kChunk = 512;
constexpr std::int64_t kHeaderLimit = 1 << 20;  // no "}" in the first 1 MiB: not an SMV header
// With both sizes held to 2^30 and at most 4 bytes an element, the byte count in get_header_smv
// stays at or below 2^62 and cannot overflow 64 bits.
constexpr std::int64_t kMaxSize = std::int64_t{1} << 30;

using family_detail::clear_keeping_answers;

using family_detail::time_text;

// Conversion stops at the first character that is no digit, so "512;" gives 512. Text without a
// number gives 0, which get_header_smv takes as a missing value; a number too large is held at the
// 64-bit limit and fails the later size checks. The offset must not exceed the line's length,
// which holds because callers match the key first.
std::int64_t int_value(std::string_view line, std::size_t from) {
    const std::string s(line.substr(from));
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    return static_cast<std::int64_t>(v);
}

std::string_view after_blanks(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

// A line shorter than the key is no special case: substr stops at the end of the line and the
// comparison fails.
bool starts(std::string_view s, std::string_view key) { return s.substr(0, key.size()) == key; }

void block(std::initializer_list<std::string> lines) {
    write_empty(kOut);
    for (const std::string& l : lines) write_free(kOut, l);
}

std::string trimmed(const std::string& s) { return s.substr(0, static_cast<std::size_t>(len_ch(s))); }

// Callers see 0 or a positive code; a negative status becomes 1.
void map_status(std::int64_t status, std::int64_t& ierr) { ierr = status == 0 ? 0 : (status > 0 ? status : 1); }

}  // namespace

namespace smv_detail {
// The number of decimals grows as the value shrinks, because SMV pixel sizes are in millimetres
// and a value near an Angstrom would lose its digits at six decimals.
std::string pixel_size_text(double mm) {
    char buf[128];
    // Zero has no finite logarithm to turn into a digit count, so zero, infinity and NaN leave
    // here, each as a zero with six decimals.
    if (!std::isfinite(mm) || mm == 0.0) {
        std::snprintf(buf, sizeof buf, "%f", std::isfinite(mm) ? mm : 0.0);
        return buf;
    }
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(mm))));
    // For 1.5e-7 mm the magnitude is -7, so 13 decimals are printed: 0.0000001500000. The loop
    // below then cuts this to 0.00000015.
    const int decimals = std::clamp(6 - magnitude, 6, 30);  // seven significant digits, six decimals at least
    std::snprintf(buf, sizeof buf, "%.*f", decimals, mm);
    std::string s = buf;
    // dot + 7 is the length with exactly six decimals, so trailing zeros are dropped down to that
    // point and no further: 0.00012 ends as 0.000120.
    const std::size_t dot = s.find('.');
    while (s.size() > dot + 7 && s.back() == '0') s.pop_back();
    return s;
}
}  // namespace smv_detail

// ---- Library level --------------------------------------------------------------------------

void c_read_smv_header_(const std::int64_t& unit, std::int64_t& header_bytes, std::int64_t& dimension,
                        std::int64_t& realtype, std::int64_t& type_number, std::int64_t& sign, std::int64_t& size1,
                        std::int64_t& size2, double& pixel_size, std::int64_t& ierr) {
    // Preset to failure, so each early return below reports an error without setting it again.
    ierr = 1;
    std::int64_t size = 0;
    std::int64_t serr = 0;
    file_size(unit, size, serr);
    if (serr != 0) return;
    const std::int64_t limit = std::min(size, kHeaderLimit);
    std::string text;
    std::size_t brace = std::string::npos;
    // The header's length is not known before it is parsed, so the text grows in steps of 512
    // bytes until a brace turns up or the limit is reached. An empty file skips the loop and fails
    // at the brace test.
    while (brace == std::string::npos && static_cast<std::int64_t>(text.size()) < limit) {
        const std::int64_t have = static_cast<std::int64_t>(text.size());
        const std::int64_t n = std::min(kChunk, limit - have);
        text.resize(static_cast<std::size_t>(have + n));
        std::int64_t rerr = 0;
        // File positions count from 1, offsets in the text from 0, hence have + 1.
        read_imfile_at(unit, have + 1, n, text.data() + have, rerr);
        if (rerr != 0) return;
        // The search starts at the new bytes; the earlier ones are known to hold no brace.
        brace = text.find('}', static_cast<std::size_t>(have));
    }
    std::int64_t perr = 0;
    // The rewind comes before the brace test, so a file without a header is also left at position
    // 0. Its own error is looked at after the parsing.
    set_file_position(unit, 0, perr);
    if (brace == std::string::npos) return;
    // Reading in steps may have picked up pixel data behind the brace; cutting them off keeps them
    // from being parsed as header lines.
    text.resize(brace + 1);

    std::size_t pos = text.find('\n');  // the first line is skipped
    while (pos != std::string::npos && pos + 1 < text.size()) {
        const std::size_t start = pos + 1;
        pos = text.find('\n', start);
        const std::string_view line =
            std::string_view(text).substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        // Keys must stand at the very start of a line, in capitals and with the equals sign
        // directly behind them. If a key comes twice, the later line wins.
        if (starts(line, "}")) break;
        if (starts(line, "HEADER_BYTES=")) header_bytes = int_value(line, 13);
        if (starts(line, "DIM=")) dimension = int_value(line, 4);
        if (starts(line, "SIZE1=")) size1 = int_value(line, 6);
        if (starts(line, "SIZE2=")) size2 = int_value(line, 6);
        if (starts(line, "PIXEL_SIZE=")) pixel_size = std::strtod(std::string(line.substr(11)).c_str(), nullptr);
        if (starts(line, "BYTE_ORDER=")) {
            const std::string_view v = after_blanks(line.substr(11));
            // Any other word leaves the number format as the caller passed it in.
            if (starts(v, "little_endian")) realtype = kRealTypeLittleEndian;
            if (starts(v, "big_endian")) realtype = kRealTypeBigEndian;
        }
        if (starts(line, "TYPE=")) {
            std::string_view v = after_blanks(line.substr(5));
            // Reset first, so that a TYPE line with an unknown word yields 0 and not the value the
            // caller came with.
            type_number = 0;
            sign = 0;
            if (starts(v, "signed_")) {
                sign = 1;
                v = v.substr(7);
            } else if (starts(v, "unsigned_")) {
                v = v.substr(9);
            } else {
                // Without a signed_ or unsigned_ prefix the word is dropped, so a plain "short"
                // gives type number 0.
                v = std::string_view();
            }
            if (starts(v, "byte")) type_number = 1;
            else if (starts(v, "short")) type_number = 2;
            else if (starts(v, "long")) type_number = 3;
            else if (starts(v, "float")) type_number = 4;
        }
    }
    // A failed rewind is reported here, when the output values may already have been changed.
    if (perr != 0) return;
    ierr = 0;
}

void c_write_smv_header_(const std::int64_t& unit, const std::int64_t& size1, const std::int64_t& size2,
                         const double& pixel_size, std::int64_t& ierr) {
    ierr = 1;
    // The opening brace has a line to itself because the reader skips the first line; a key placed
    // there would be lost on reading back.
    const std::string text = "{\nHEADER_BYTES=512;\nDIM=2;\nBYTE_ORDER=little_endian;\nTYPE=unsigned_short;\n"
                             "SIZE1=" + std::to_string(size1) + ";\nSIZE2=" + std::to_string(size2) +
                             ";\nPIXEL_SIZE=" + smv_detail::pixel_size_text(pixel_size) +
                             ";\nBEAMLINE=Converted_by_KORVEX_FX2FX;\nDATE=" + time_text() + ";\n}\n";
    // The data offset is announced as 512, so a longer text cannot be written: it would run into
    // the image.
    if (static_cast<std::int64_t>(text.size()) > kExportHeader) return;
    std::string header = text;
    // Blanks behind the closing brace fill the block up to the announced offset.
    header.resize(static_cast<std::size_t>(kExportHeader), ' ');
    std::int64_t werr = 0;
    write_imfile_at(unit, 1, kExportHeader, header.data(), werr);
    if (werr != 0) return;
    ierr = 0;
}

// ---- Caller level -----------------------------------------------------------------------------

void read_smv_header(const std::int64_t& unit, std::int64_t& header_bytes, std::int64_t& dimension,
                     std::int64_t& realtype, std::int64_t& type_number, std::int64_t& sign, std::int64_t& size1,
                     std::int64_t& size2, double& pixel_size, std::int64_t& ierr) {
    std::int64_t status = 0;
    c_read_smv_header_(unit, header_bytes, dimension, realtype, type_number, sign, size1, size2, pixel_size, status);
    map_status(status, ierr);
}

void write_smv_header(const std::int64_t& unit, const std::int64_t& size1, const std::int64_t& size2,
                      const double& pixel_size, std::int64_t& ierr) {
    std::int64_t status = 0;
    c_write_smv_header_(unit, size1, size2, pixel_size, status);
    map_status(status, ierr);
}

// The caller's code goes in as the number format and comes back changed if the header has a usable
// BYTE_ORDER key. The other values are read into locals and dropped.
void smv_cpu(const std::int64_t& unit, std::int64_t& code, std::int64_t& status) {
    std::int64_t header_bytes = 0;
    std::int64_t dimension = 0;
    std::int64_t type_number = 0;
    std::int64_t sign = 0;
    std::int64_t size1 = 0;
    std::int64_t size2 = 0;
    double pixel_size = 0.0;
    read_smv_header(unit, header_bytes, dimension, code, type_number, sign, size1, size2, pixel_size, status);
}

// ---- Family -------------------------------------------------------------------------------------

void get_header_smv(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                    std::int64_t& realtype, FormatHeaderBuffer& imp, std::string& text, std::int64_t& header_length,
                    const bool& print, std::int64_t& ierr) {
    ierr = 1;
    // Blanked at its present length, since the text is a fixed-width field.
    text.assign(text.size(), ' ');
    // These start at zero because the reader leaves absent keys alone; a zero after the call
    // therefore marks a missing key in the tests below.
    std::int64_t header_bytes = 0;
    std::int64_t dimension = 0;
    std::int64_t type_number = 0;
    std::int64_t sign = 0;
    std::int64_t size1 = 0;
    std::int64_t size2 = 0;
    double pixel_size = 0.0;
    std::int64_t err = 0;
    read_smv_header(unit, header_bytes, dimension, realtype, type_number, sign, size1, size2, pixel_size, err);
    // ierr is still 1 from the top, so a failure needs the message and the zeroed unit and nothing
    // more.
    auto fail = [&](std::initializer_list<std::string> lines) {
        block(lines);
        unit = 0;
    };
    if (err != 0) return fail({"**ERROR: Cannot read SMV header (GET_HEADER_SMV)"});
    if (header_bytes <= 0) {
        block({"**WARNING: No number of header bytes found in", "           SMV header. Am trying to use 512."});
        header_bytes = 512;
    } else if (header_bytes != 512) {
        block({"**WARNING: Unusual number of header bytes found.",
               "           Number of header bytes = " + std::to_string(header_bytes),
               "           Am trying to read the image anyway."});
    }
    if (type_number == 0) {
        block({"**WARNING: No type found in SMV header.", "           Am trying to use unsigned short."});
        type_number = 2;
        sign = 0;
    }
    // Sizes have no usable default, unlike the header length and the type, so this ends the
    // import.
    if (size1 <= 0 || size2 <= 0) {
        return fail({"**ERROR: No correct image sizes found (GET_HEADER_SMV)", "         Size 1 = " + std::to_string(size1),
                     "         Size 2 = " + std::to_string(size2)});
    }
    if (size1 != size2) {
        block({"**WARNING: Input SMV images are not square", "           Size 1 = " + std::to_string(size1),
               "           Size 2 = " + std::to_string(size2), "           Am trying to read the image anyway"});
    }
    if (dimension != 2) {
        block({"**WARNING: Strange dimension found in SMV header", "           Dimension = " + std::to_string(dimension),
               "           Am trying to read the image anyway"});
    }
    // Zero stands for an unknown pixel size; put_header_smv tests for a value above 0 and
    // otherwise takes the carried one.
    if (pixel_size < 0.0 || !std::isfinite(pixel_size)) pixel_size = 0.0;
    std::string t = "INTG";
    bool uns = true;
    // Unsigned short is the expected type and passes without a warning.
    if (type_number == 2 && sign == 0) {
        t = "INTG";
    } else if (type_number < 1 || type_number > 4) {
        block({"**WARNING: Unknown data type found in SMV header", "           Type number = " + std::to_string(type_number),
               "           Am trying to use unsigned short."});
        type_number = 2;
        sign = 0;
    } else {
        static const char* const words[] = {"PACK", "INTG", "LONG", "REAL"};
        // Type numbers 1 to 4 pick the suite's type word: a signed long (3, sign 1) becomes LONG
        // with is_unsigned false.
        t = words[type_number - 1];
        block({"**WARNING: Unusual type found in SMV header", "           Type = " + t,
               "           Am trying to read the image anyway"});
        uns = sign == 0;
    }
    // The image must lie in the file.
    const std::int64_t element = type_number == 1 ? 1 : (type_number == 2 ? 2 : 4);
    std::int64_t size = 0;
    std::int64_t serr = 0;
    file_size(unit, size, serr);
    // The order of the tests matters: the size limits come before the product, and the header
    // length is compared with the file size before it is subtracted. A 1024 x 1024 short image
    // behind 512 bytes needs a file of at least 2097664 bytes.
    if (serr != 0 || size1 > kMaxSize || size2 > kMaxSize || header_bytes > size ||
        size1 * size2 * element > size - header_bytes) {
        return fail({"**ERROR: SMV image does not fit the file (GET_HEADER_SMV)",
                     "         Size 1 = " + std::to_string(size1), "         Size 2 = " + std::to_string(size2),
                     "         Header bytes = " + std::to_string(header_bytes),
                     "         File size    = " + std::to_string(size)});
    }
    type.assign(type.size(), ' ');
    type.replace(0, std::min<std::size_t>(4, type.size()), t.substr(0, std::min<std::size_t>(4, type.size())));
    is_unsigned = uns;
    // Clearing comes after the last check, so a refused file leaves the import header as it was,
    // and before the entries below, which it would otherwise wipe.
    clear_keeping_answers(imp);
    // The line count goes first: SIZE2 becomes IXLP and SIZE1 becomes IYLP. put_header_smv swaps
    // them back.
    put_idat_img_size_3d(imp.head, size2, size1, 1);
    put_into_idat(imp.head, "IFOL", 0.0, 0);
    // Millimetres to Angstrom: 1.5e-7 mm is stored as 1.5.
    put_into_idat(imp.head, "PIXSIZE", pixel_size * 1.0e7, 0);
    header_length = header_bytes;
    if (print) {
        write_empty(kOut);
        write_free(kOut, "Header info from SMV file ");
        write_free(kOut, "------------------------- ");
        write_empty(kOut);
        write_free(kOut, "SMV input image file        : " + trimmed(file));
        write_free(kOut, "Number of pixels per line   : " + std::to_string(size1));
        write_free(kOut, "Number of lines per image   : " + std::to_string(size2));
        std::string kind;
        if (type_number == 4) kind = "REAL";
        else if (sign == 1) kind = type_number == 1 ? "Byte signed" : (type_number == 2 ? "INTG" : "LONG");
        else kind = type_number == 1 ? "PACK" : (type_number == 2 ? "Short unsigned" : "Long unsigned");
        write_free(kOut, "Type                        : " + kind);
    }
    ierr = 0;
}

// Refuses volumes before anything is written, so the output file is untouched in that case.
void put_header_smv(std::int64_t& unit, const FormatHeaderBuffer& imp, std::int64_t& ierr) {
    ierr = 1;
    std::int64_t ixlp = 0;
    std::int64_t iylp = 0;
    std::int64_t izlp = 0;
    get_idat_img_size_3d(imp.head, ixlp, iylp, izlp);
    if (izlp > 1) {
        block({"**ERROR: SMV cannot hold 3D volumes.", "         Z-dimension = " + std::to_string(izlp)});
        unit = 0;
        return;
    }
    double pixsize = 0.0;
    std::int64_t ignored = 0;
    get_from_idat(imp.head, "PIXSIZE", pixsize, ignored);
    // Both the header's pixel size and the carried one are in Angstrom, so one division gives the
    // millimetres of the SMV header.
    const double mm = (pixsize > 0.0 ? pixsize : imp.rword(kCarriedPixelSize)) / 1.0e7;
    write_smv_header(unit, iylp, ixlp, mm, ierr);
    if (ierr != 0) {
        block({"**ERROR: Cannot write SMV header (PUT_HEADER_SMV)"});
        unit = 0;
    }
}

}  // namespace kx
