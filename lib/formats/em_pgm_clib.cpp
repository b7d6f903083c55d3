// The PGM family.
#include "formats/em_pgm_clib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/io_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "formats/em_family_detail.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagelib.h"

namespace kx {

namespace {

// Reads and writes the image kinds P1 to P6 and turns pixels into densities. On import
// get_header_pgm checks the header, fills the import buffer and renames the format; read_pgm_data
// then takes the kind from that name and parses the header again before it reads the raster. On
// export put_header_pgm picks the header form from the format name and the statistics, and
// write_data_pgm_ascii writes the text body behind a P1 or P2 header. Status comes back in ierr,
// and the family routines also set the unit to 0 on failure.
constexpr std::int64_t kOut = 6;
constexpr std::int64_t kHeaderChunk = 4096;
constexpr std::int64_t kHeaderLimit = 1 << 20;  // a header beyond 1 MiB is not a PGM header
// Keeps the later size arithmetic in range: 2^30 x 2^30 pixels of 3 samples at 2 bytes are 6 x
// 2^60 bytes, still below 2^63. With a larger limit the products in raster_bytes and its callers
// would need overflow tests.
constexpr std::int64_t kMaxSize = std::int64_t{1} << 30;  // largest width or height taken

std::int64_t previous_magic = 0;  // magic of the previous PGM export header of the run

bool is_white(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A parse position over the raw unit's file, read in chunks on demand.
class ByteReader {
public:
    ByteReader(std::int64_t unit, std::int64_t size, std::int64_t limit) : unit_(unit), size_(std::min(size, limit)) {}
    // The byte at position pos (from 0); -1 behind the end (or the limit), -2 on a read error.
    int at(std::int64_t pos) {
        if (pos >= size_) return -1;
        // The buffer grows from the front of the file without gaps, so an index into it equals the
        // file position. Position 5000 of a 6000-byte file takes two passes: 4096 bytes, then the
        // last 1904.
        while (pos >= static_cast<std::int64_t>(buf_.size())) {
            const std::int64_t have = static_cast<std::int64_t>(buf_.size());
            const std::int64_t n = std::min(kHeaderChunk, size_ - have);
            buf_.resize(static_cast<std::size_t>(have + n));
            std::int64_t ierr = 0;
            read_imfile_at(unit_, have + 1, n, buf_.data() + have, ierr);
            if (ierr != 0) return -2;
        }
        return buf_[static_cast<std::size_t>(pos)];
    }

private:
    std::int64_t unit_;
    std::int64_t size_;
    std::vector<unsigned char> buf_;
};

// Skips white space and comments ("#" to the next line feed or carriage return) from pos.
bool skip_white(ByteReader& r, std::int64_t& pos) {
    for (;;) {
        const int c = r.at(pos);
        if (c < 0) return c == -1;
        // The inner loop stops on the line end itself, which the next pass skips as white space. A
        // comment cut off by the end of the file is no error: the next pass meets -1 and returns
        // true.
        if (c == '#') {
            int d = 0;
            do {
                ++pos;
                d = r.at(pos);
            } while (d >= 0 && d != '\n' && d != '\r');
            if (d == -2) return false;
            continue;
        }
        if (!is_white(static_cast<unsigned char>(c))) return true;
        ++pos;
    }
}

// A decimal number at pos (after white space and comments); pos behind its last digit.
bool read_number(ByteReader& r, std::int64_t& pos, std::int64_t& value) {
    if (!skip_white(r, pos)) return false;
    value = 0;
    int c = r.at(pos);
    // At least one digit is required, so a sign, a letter or the end of the file fails here. Zero
    // passes; a caller that needs a positive number must test for it.
    if (c < '0' || c > '9') return false;
    while (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        // Tested after each digit, so value is at most 2^30 before the next multiplication and
        // cannot overflow, however long the digit run is. Leading zeros do no harm.
        if (value > kMaxSize) return false;
        ++pos;
        c = r.at(pos);
    }
    return c != -2;
}

using family_detail::time_text;

// A file name as it may stand in a comment line: line ends and other control bytes become "?".
std::string comment_safe(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        // A line feed in the name would end the comment line, and the rest of the name would then
        // be parsed as header numbers. The cast keeps bytes from 128 up out of the test where char
        // is signed, so they pass unchanged.
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    }
    return s;
}

std::string trimmed(const std::string& s) { return s.substr(0, static_cast<std::size_t>(len_ch(s))); }

void error_block(std::initializer_list<std::string> lines) {
    write_empty(kOut);
    for (const std::string& l : lines) write_free(kOut, l);
}

// The weights add up to 1, so a pixel with three equal samples keeps its value apart from
// floating-point rounding. Pure red at 255 gives 76.245, which stays a fraction.
double grey(double red, double green, double blue) { return 0.114 * blue + (0.299 * red + 0.587 * green); }

// Bytes of the binary raster of a header; 0 for the plain kinds.
std::int64_t raster_bytes(std::int64_t magic, std::int64_t width, std::int64_t height, std::int64_t maximum) {
    const std::int64_t sample = maximum > 255 ? 2 : 1;
    switch (magic) {
        // Rows are padded to whole bytes, so a bit map 10 pixels wide and 3 high takes 2 bytes a
        // row and 6 in total.
        case 4: return (width + 7) / 8 * height;
        case 5: return width * height * sample;
        case 6: return width * height * 3 * sample;
        default: return 0;
    }
}

void map_status(std::int64_t status, std::int64_t& ierr) { ierr = status == 0 ? 0 : (status > 0 ? status : 1); }

}  // namespace

// ---- Library level --------------------------------------------------------------------------

void c_read_pgm_header_(const std::int64_t& unit, std::int64_t& magic, std::int64_t& width, std::int64_t& height,
                        std::int64_t& maximum, std::int64_t& header_length, std::int64_t& ierr) {
    // Failure is the preset, so each early return reports it. The parsed numbers stay in w, h and
    // m until the syntax has been checked, which leaves the sizes at 0 after a parse error.
    ierr = 1;
    magic = 0;
    width = 0;
    height = 0;
    maximum = 0;
    header_length = 0;
    std::int64_t size = 0;
    std::int64_t serr = 0;
    file_size(unit, size, serr);
    if (serr != 0) return;
    ByteReader r(unit, size, kHeaderLimit);
    if (r.at(0) != 'P') return;
    const int d = r.at(1);
    if (d < '0' || d > '9') return;
    magic = d - '0';
    if (magic < 1 || magic > 6) return;
    std::int64_t pos = 2;
    const bool bitmap = magic == 1 || magic == 4;
    std::int64_t w = 0;
    std::int64_t h = 0;
    std::int64_t m = 1;
    if (!read_number(r, pos, w) || !read_number(r, pos, h)) return;
    if (!bitmap && !read_number(r, pos, m)) return;
    // Exactly one white-space byte ends the header; a comment there runs to its line end.
    const int c = r.at(pos);
    if (c == '#') {
        int e = 0;
        do {
            ++pos;
            e = r.at(pos);
        } while (e >= 0 && e != '\n' && e != '\r');
        if (e >= 0) ++pos;
    } else if (c >= 0 && is_white(static_cast<unsigned char>(c))) {
        ++pos;
    } else if (c != -1) {
        // Reached after a read error or when another byte sticks to the last number, as in "255x".
        // The end of the file passes instead and leaves a header with no data behind it, which the
        // callers must refuse.
        return;
    }
    width = w;
    height = h;
    maximum = bitmap ? 1 : m;
    // The lines "P5", "4 3" and "255", each with its line feed, take 3 + 4 + 4 bytes:
    // header_length is 11 and the raster starts at byte 12, counted from 1.
    header_length = pos;
    std::int64_t perr = 0;
    set_file_position(unit, header_length, perr);
    if (perr != 0) return;
    ierr = 0;
}

void c_read_pgm_data_(const std::int64_t& unit, std::span<double> densities, const std::int64_t& count,
                      const std::int64_t& magic, const std::int64_t& maximum, std::int64_t& ierr) {
    (void)maximum;
    ierr = 1;
    std::int64_t fmagic = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t fmax = 0;
    std::int64_t hlen = 0;
    std::int64_t herr = 0;
    // The header is parsed anew, so the result depends neither on an earlier header call nor on
    // the current file position. The maximum found here sets the sample size; the caller's is not
    // used.
    c_read_pgm_header_(unit, fmagic, width, height, fmax, hlen, herr);
    // The kind asked for must be the kind in the file. A magic of 0, which read_pgm_data passes
    // for an unusable name, never matches, since a parsed header has 1 to 6.
    if (herr != 0 || fmagic != magic) {
        error_block({"**ERROR: Cannot read PGM header (READ_PGM_DATA)"});
        return;
    }
    // count must match exactly, while densities may be longer; elements behind the first count
    // stay untouched. An image with a zero side is refused by count < 1.
    if (count != width * height || count < 1 || static_cast<std::int64_t>(densities.size()) < count) {
        error_block({"**ERROR: Image size does not fit the PGM header (READ_PGM_DATA)",
                     "         Pixels asked for = " + std::to_string(count),
                     "         Pixels in file   = " + std::to_string(width * height)});
        return;
    }
    std::int64_t size = 0;
    std::int64_t serr = 0;
    file_size(unit, size, serr);
    const std::int64_t available = serr == 0 ? size - hlen : 0;
    if (available <= 0) {
        error_block({"**ERROR: No PGM image data found (READ_PGM_DATA)"});
        return;
    }
    const std::int64_t need = raster_bytes(magic, width, height, fmax);
    // The plain kinds have no length that follows from the header, so need is 0 and everything up
    // to the end of the file is taken.
    const std::int64_t take = need > 0 ? need : available;
    if (need > available) {
        error_block({"**ERROR: PGM image data are incomplete (READ_PGM_DATA)",
                     "         Bytes needed = " + std::to_string(need),
                     "         Bytes found  = " + std::to_string(available)});
        return;
    }
    std::vector<unsigned char> data;
    ea_alloc(data, take, "PGM_DATA", "READ_PGM_DATA");
    std::int64_t rerr = 0;
    read_imfile_at(unit, hlen + 1, take, data.data(), rerr);
    if (rerr != 0) return;

    const auto n = static_cast<std::size_t>(count);
    if (magic >= 4) {
        const bool two = fmax > 255;
        auto sample = [&](std::size_t k) -> double {
            // k counts samples, not bytes. Two-byte samples have the high byte first: the bytes 1
            // and 2 give 1 x 256 + 2 = 258.
            return two ? static_cast<double>((data[2 * k] << 8) | data[2 * k + 1]) : static_cast<double>(data[k]);
        };
        if (magic == 4) {
            const std::size_t row = static_cast<std::size_t>((width + 7) / 8);
            for (std::int64_t y = 0; y < height; ++y) {
                for (std::int64_t x = 0; x < width; ++x) {
                    const unsigned char b = data[static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x / 8)];
                    // The leftmost pixel sits in the highest bit: x = 10 lies in byte 1 of its row
                    // at shift 7 - 2 = 5. A set bit gives density 1.
                    densities[static_cast<std::size_t>(y * width + x)] = ((b >> (7 - x % 8)) & 1) != 0 ? 1.0 : 0.0;
                }
            }
        } else if (magic == 5) {
            for (std::size_t k = 0; k < n; ++k) densities[k] = sample(k);
        } else {
            for (std::size_t k = 0; k < n; ++k) densities[k] = grey(sample(3 * k), sample(3 * k + 1), sample(3 * k + 2));
        }
        ierr = 0;
        return;
    }

    // Plain kinds: numbers (P1: the digits 0 and 1, white space optional) with comments.
    const std::size_t per_pixel = magic == 3 ? 3 : 1;
    const std::size_t wanted = n * per_pixel;
    std::vector<double> values;
    // A value takes at least one byte of text, so data.size() caps the reservation when the header
    // promises more values than the file can hold.
    values.reserve(std::min<std::size_t>(wanted, data.size()));
    std::size_t i = 0;
    while (values.size() < wanted && i < data.size()) {
        const unsigned char c = data[i];
        if (c == '#') {
            while (i < data.size() && data[i] != '\n' && data[i] != '\r') ++i;
            continue;
        }
        if (is_white(c)) {
            ++i;
            continue;
        }
        if (c < '0' || c > '9') {
            // The message counts pixels, not samples: in a P3 image with 7 values stored, 7 / 3 +
            // 1 = 3 names the third pixel.
            error_block({"**ERROR: Unexpected character in PGM image data (READ_PGM_DATA)",
                         "         Value number = " + std::to_string(values.size() / per_pixel + 1)});
            return;
        }
        // In P1 each digit is a pixel of its own, so "0110" gives four pixels; in P2 the same text
        // is the single value 110.
        if (magic == 1) {
            if (c > '1') {
                error_block({"**ERROR: Unexpected character in PGM image data (READ_PGM_DATA)",
                             "         Value number = " + std::to_string(values.size() + 1)});
                return;
            }
            values.push_back(c == '1' ? 1.0 : 0.0);
            ++i;
            continue;
        }
        double v = 0.0;
        while (i < data.size() && data[i] >= '0' && data[i] <= '9') {
            // Summed as a double, so an overlong run of digits loses precision or becomes infinite
            // instead of overflowing an integer.
            v = v * 10.0 + (data[i] - '0');
            ++i;
        }
        values.push_back(v);
    }
    if (values.size() < wanted) {
        error_block({"**ERROR: PGM image data are incomplete (READ_PGM_DATA)",
                     "         Values needed = " + std::to_string(wanted),
                     "         Values found  = " + std::to_string(values.size())});
        return;
    }
    // densities is filled only once the full number of values has been found, so a short or
    // malformed text leaves the caller's array as it was.
    for (std::size_t k = 0; k < n; ++k) {
        densities[k] = magic == 3 ? grey(values[3 * k], values[3 * k + 1], values[3 * k + 2]) : values[k];
    }
    ierr = 0;
}

void c_write_pgm_header_(const std::int64_t& unit, std::string_view file, const std::int64_t& magic,
                         const std::int64_t& width, const std::int64_t& height, const std::int64_t& maximum,
                         std::int64_t& ierr) {
    ierr = 1;
    const std::string lines[] = {
        "P" + std::to_string(magic) + "\n",
        "# Created by the fx2fx KORVEX conversion program " + time_text() + "\n",
        "# File = " + comment_safe(file) + "\n",
        std::to_string(width) + " " + std::to_string(height) + "\n",
        std::to_string(maximum) + "\n",
    };
    std::int64_t perr = 0;
    set_file_position(unit, 0, perr);
    if (perr != 0) return;
    for (const std::string& line : lines) {
        std::int64_t werr = 0;
        write_imfile(unit, static_cast<std::int64_t>(line.size()), line.data(), werr);
        if (werr != 0) return;
    }
    ierr = 0;
}

// ---- Caller level -----------------------------------------------------------------------------

void read_pgm_header(const std::int64_t& unit, std::int64_t& magic, std::int64_t& width, std::int64_t& height,
                     std::int64_t& maximum, std::int64_t& header_length, std::int64_t& ierr) {
    std::int64_t status = 0;
    c_read_pgm_header_(unit, magic, width, height, maximum, header_length, status);
    map_status(status, ierr);
}

void read_pgm_data(std::int64_t& unit, const std::string& name, std::span<double> densities,
                   const std::int64_t& count, std::int64_t& maximum, std::int64_t& ierr) {
    // "PGM_P5" gives 5. A name with fewer than six characters, or without a digit in that place,
    // gives 0 and is refused later as a mismatch.
    const std::int64_t magic = name.size() >= 6 && name[5] >= '0' && name[5] <= '9' ? name[5] - '0' : 0;
    std::int64_t fmagic = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t fmax = 0;
    std::int64_t hlen = 0;
    std::int64_t status = 0;
    // This pass supplies the maximum for the caller, as c_read_pgm_data_ does not hand back the
    // one it finds. After a failure of either step maximum keeps its old value.
    c_read_pgm_header_(unit, fmagic, width, height, fmax, hlen, status);
    if (status == 0) c_read_pgm_data_(unit, densities, count, magic, fmax, status);
    if (status != 0) {
        unit = 0;
        ierr = 1;
        return;
    }
    maximum = fmax;
    ierr = 0;
}

void write_pgm_header(const std::int64_t& unit, const std::string& file, const std::int64_t& magic,
                      const std::int64_t& width, const std::int64_t& height, const std::int64_t& maximum,
                      std::int64_t& ierr) {
    std::int64_t status = 0;
    c_write_pgm_header_(unit, trimmed(file), magic, width, height, maximum, status);
    map_status(status, ierr);
}

// ---- Family -------------------------------------------------------------------------------------

void get_header_pgm(std::int64_t& unit, std::string& name, const std::string& file, std::string& type,
                    bool& is_unsigned, FormatHeaderBuffer& imp, std::int64_t& header_length, const bool& print,
                    std::int64_t& ierr) {
    ierr = 1;
    std::int64_t magic = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t maximum = 0;
    std::int64_t hlen = 0;
    std::int64_t err = 0;
    read_pgm_header(unit, magic, width, height, maximum, hlen, err);
    if (err != 0) {
        error_block({"**ERROR: Cannot read PGM header (GET_HEADER_PGM)"});
        unit = 0;
        return;
    }
    if (width <= 0 || height <= 0) {
        error_block({"**ERROR: No correct image sizes found (GET_HEADER_PGM)", "         Width  = " + std::to_string(width),
                     "         Height = " + std::to_string(height)});
        unit = 0;
        return;
    }
    if (magic != 1 && magic != 4) {
        if (maximum < 1) {
            error_block({"**ERROR: No max. value found (GET_HEADER_PGM)", "         Max. value = " + std::to_string(maximum)});
            unit = 0;
            return;
        }
        if (maximum > 65535) {
            error_block({"**ERROR: Too large max. value found (GET_HEADER_PGM)",
                         "         Max. value = " + std::to_string(maximum)});
            unit = 0;
            return;
        }
    }
    // The image must fit the file: binary rasters exactly, plain ones at one byte a value at least.
    std::int64_t size = 0;
    std::int64_t serr = 0;
    file_size(unit, size, serr);
    const std::int64_t available = size - hlen;
    const std::int64_t need = raster_bytes(magic, width, height, maximum);
    const std::int64_t values = width * height * (magic == 3 ? 3 : 1);
    // For the plain kinds this is a lower bound: a P2 image of 4 x 3 pixels needs at least 12
    // bytes, and separators make the real text longer. Values still missing are found when
    // c_read_pgm_data_ counts them. After a failed size query available means nothing, so serr is
    // tested first.
    if (serr != 0 || (need > 0 ? need > available : values > available)) {
        error_block({"**ERROR: PGM image data are incomplete (GET_HEADER_PGM)",
                     "         Width  = " + std::to_string(width), "         Height = " + std::to_string(height),
                     "         Bytes of image data in file = " + std::to_string(std::max<std::int64_t>(available, 0))});
        unit = 0;
        return;
    }

    const std::string new_name = "PGM_P" + std::to_string(magic);
    // The name keeps its length: it is blanked and then overwritten from the front. Eight
    // characters become "PGM_P5" and two blanks, and a name shorter than six is cut, which loses
    // the digit read_pgm_data looks for.
    name.assign(name.size(), ' ');
    name.replace(0, std::min(name.size(), new_name.size()), new_name.substr(0, std::min(name.size(), new_name.size())));
    const bool bitmap = magic == 1 || magic == 4;
    const std::string t = bitmap || maximum <= 255 ? "PACK" : "INTG";
    type.assign(type.size(), ' ');
    type.replace(0, std::min<std::size_t>(4, type.size()), t.substr(0, std::min<std::size_t>(4, type.size())));
    is_unsigned = true;
    const double densmax = bitmap ? 1.0 : static_cast<double>(maximum);
    // The number of lines goes in first and the pixels per line second. put_header_pgm takes them
    // out in the same order, so its ixlp is the height and its iylp the width.
    put_idat_img_size_3d(imp.head, height, width, 1);
    put_into_idat(imp.head, "IFOL", 0.0, 0);
    // No pixel has been read at this point, so the maximum is the one the header declares, not one
    // found in the image, and the other statistics are 0.
    put_idat_statistics(imp.head, 0.0, 0.0, 0.0, densmax);
    imp.set_rword(kCarriedImportMark, static_cast<double>(magic));
    header_length = hlen;
    if (print) {
        write_empty(kOut);
        write_free(kOut, "Header info from PGM file");
        write_free(kOut, "-------------------------");
        write_empty(kOut);
        write_free(kOut, "PGM input image file        : " + trimmed(file));
        write_free(kOut, "Number of pixels per line   : " + std::to_string(width));
        write_free(kOut, "Number of lines per image   : " + std::to_string(height));
        write_free(kOut, "Number images               : 1");
        std::string kind;
        switch (magic) {
            case 1: kind = "P1 = ASCII bit map"; break;
            case 2: kind = "P2 = ASCII decimal"; break;
            case 3: kind = "P3 = ASCII decimal"; break;
            case 4: kind = "P4 = bit map (PACK)"; break;
            case 5: kind = t == "PACK" ? "P5 = bytes (PACK)" : "P5 = short (INTG)"; break;
            default: kind = t == "PACK" ? "P6 = bytes (PACK)" : "P6 = short (INTG)"; break;
        }
        write_free(kOut, "PGM data format             : " + kind);
    }
    ierr = 0;
}

void put_header_pgm(std::int64_t& unit, std::string& name, const std::string& file, const FormatHeaderBuffer& imp,
                    std::int64_t& ierr) {
    ierr = 1;
    std::int64_t ixlp = 0;
    std::int64_t iylp = 0;
    get_idat_img_size_2d(imp.head, ixlp, iylp);
    double avdens = 0.0;
    double sigma = 0.0;
    double densmin = 0.0;
    double densmax = 0.0;
    get_idat_statistics(imp.head, avdens, sigma, densmin, densmax);
    auto rounded = [](double v) {
        // NaN gives 0, and the clamp comes before the cast because converting a double outside the
        // integer's range is undefined. For the maximum below, 0.2 is rounded to 0 and raised to
        // 1, and 70000 is lowered to 65535.
        if (std::isnan(v)) return std::int64_t{0};
        return static_cast<std::int64_t>(std::clamp(std::round(v), -1.0e15, 1.0e15));
    };
    // A grey map's maximum value lies in 1 .. 65535.
    const std::int64_t maximum = std::clamp<std::int64_t>(rounded(densmax), 1, 65535);
    auto fail = [&] {
        error_block({"**ERROR: Cannot write PGM header (PUT_HEADER_PGM)"});
        unit = 0;
    };
    if (name.compare(0, 6, "PGM_P2") == 0) {
        // The choice rests on the statistics of the import header, not on the pixels: a minimum
        // that rounds to 0 with a maximum that rounds to 1 makes a bit map header.
        const bool p1 = rounded(densmin) == 0 && rounded(densmax) == 1;
        std::string date(10, ' ');
        std::string time(10, ' ');
        kxdate(date);
        kxtime(time);
        std::int64_t ios = 0;
        const std::string lines[] = {
            p1 ? "P1" : "P2",
            "# Created by the fx2fx KORVEX conversion program - " + date + " " + time.substr(0, 9),
            "# File = " + comment_safe(trimmed(file)),
            std::to_string(iylp) + " " + std::to_string(ixlp),
        };
        for (const std::string& l : lines) {
            write_line(unit, l, ios);
            if (ios != 0) return fail();
        }
        // A bit map header ends with the sizes. A maximum line behind them would be read as the
        // first pixels.
        if (!p1) {
            write_line(unit, std::to_string(maximum), ios);
            if (ios != 0) return fail();
        }
        previous_magic = p1 ? 1 : 2;
        ierr = 0;
        return;
    }
    // Names shorter than six characters also compare as different and end up here. The name is
    // changed in place, so the caller can see which kind was written.
    if (name.compare(0, 6, "PGM_P5") != 0) {
        error_block({"**WARNING: Cannot wrong magic number (PUT_HEADER_PGM)",
                     "           Magic number = P" + std::to_string(previous_magic),
                     "           Am using P5 - binary graymap"});
        const std::string p5 = "PGM_P5";
        name.assign(name.size(), ' ');
        name.replace(0, std::min(name.size(), p5.size()), p5.substr(0, std::min(name.size(), p5.size())));
    }
    std::int64_t err = 0;
    write_pgm_header(unit, file, 5, iylp, ixlp, maximum, err);
    if (err != 0) return fail();
    previous_magic = 5;
    ierr = 0;
}

void write_data_pgm_ascii(std::int64_t& unit, std::span<const double> densities, const std::int64_t& lines,
                          const std::int64_t& pixels, const double& maximum, std::int64_t& ierr) {
    ierr = 1;
    // Rounds and limits to the same 1 .. 65535 as put_header_pgm, so the values below stay within
    // the header's maximum if the caller passes the maximum used there. NaN counts as 1.
    const double top = std::max(1.0, std::isnan(maximum) ? 1.0 : std::round(std::min(maximum, 65535.0)));
    // The digits of top plus one blank: 255 gives 2 + 2 = 4, so 70 / 4 = 17 values fill 68
    // characters. For 65535 the width is 6 and 11 values fit.
    const std::int64_t w = static_cast<std::int64_t>(std::floor(std::log10(top))) + 2;
    const std::int64_t n = std::max<std::int64_t>(1, std::min<std::int64_t>(pixels, 70 / w));
    // Dividing the array size avoids the overflow that lines times pixels could have. The test of
    // pixels comes first and keeps a zero out of the division.
    if (lines < 1 || pixels < 1 || static_cast<std::int64_t>(densities.size()) / pixels < lines) {
        error_block({"**ERROR: Wrong image sizes for the PGM body (WRITE_DATA_PGM_ASCII)"});
        unit = 0;
        return;
    }
    std::string text;
    char field[32];
    for (std::int64_t r = 0; r < lines; ++r) {
        for (std::int64_t first = 0; first < pixels; first += n) {
            text.clear();
            for (std::int64_t k = first; k < std::min(pixels, first + n); ++k) {
                double v = densities[static_cast<std::size_t>(r * pixels + k)];
                // The limit at top also keeps a value within w - 1 digits, so at least one blank
                // separates it from the value before it.
                v = std::isnan(v) ? 0.0 : std::clamp(std::round(v), 0.0, top);
                std::snprintf(field, sizeof field, "%*lld", static_cast<int>(w), static_cast<long long>(v));
                text += field;
            }
            const std::size_t lead = text.find_first_not_of(' ');
            std::int64_t ios = 0;
            write_line(unit, lead == std::string::npos ? std::string() : text.substr(lead), ios);
            if (ios != 0) {
                unit = 0;
                return;
            }
        }
    }
    ierr = 0;
}

}  // namespace kx
