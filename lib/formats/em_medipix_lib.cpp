// The MEDIPIX family.
#include "formats/em_medipix_lib.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "formats/em_family_detail.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagelib.h"

namespace kx {

namespace {

constexpr std::int64_t kOut = 6;
// Two sizes within this limit of 2 to the power 30 have a product of at most 2 to the power 60,
// which fits a 64-bit integer. The products below rely on the limit being tested first.
constexpr std::int64_t kMaxSize = std::int64_t{1} << 30;

using family_detail::clear_keeping_answers;

using family_detail::trimmed;
using family_detail::report;

// The integer that starts at `from` (after blanks) of the text; false when there is none.
bool integer_at(const std::string& text, std::size_t from, std::int64_t& value) {
    if (from > text.size()) return false;
    const char* start = text.c_str() + from;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(start, &end, 10);
    if (end == start || errno != 0) return false;
    value = v;
    return true;
}

// The carriage return is included so that text lines ending in CR LF do not leave one attached to
// their last value.
bool is_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

}  // namespace

std::string medipix_description_file(const std::string& file) {
    const std::string name = trimmed(file);
    const std::size_t slash = name.rfind('/');
    const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
    // The search starts behind the last slash, so dots in directory names do not count, and it
    // takes the first dot: "run.1/img.01.txt" gives "run.1/img.dsc". A name without a dot just
    // gets the ending added.
    const std::size_t dot = name.find('.', base);
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".dsc";
}

// Scans the description file to its end, then checks what was found. The sizes and the detector
// start at 0, and a missing or unreadable entry leaves them so, which the checks after the loop
// turn into a failure.
void get_header_medipix(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                        FormatHeaderBuffer& imp, std::string& text, const bool& print, std::int64_t& ierr) {
    ierr = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int64_t detector = 0;
    const std::string dsc = medipix_description_file(file);
    std::int64_t dunit = 11;
    std::int64_t oerr = 0;
    open_text(dunit, dsc, "OLD", true, false, oerr);
    if (oerr != 0) {
        report({"**ERROR: Cannot open MEDIPIX description file (GET_HEADER_MEDIPIX)"});
        unit = 0;
        ierr = 1;
        return;
    }
    std::string line;
    std::int64_t ios = 0;
    for (;;) {
        read_line_full(dunit, line, ios);
        if (ios != 0) break;
        if (line.find("Type=i16 matrix") != std::string::npos) {
            type.assign(type.size(), ' ');
            type.replace(0, std::min<std::size_t>(4, type.size()), std::string("INTG").substr(0, std::min<std::size_t>(4, type.size())));
            is_unsigned = true;
            // The numbers start right behind the labels, 6 characters for "width=" and 7 for
            // "height=". After a good line the scan goes on, so the detector entry may stand
            // before or after the sizes, and a later entry replaces an earlier one.
            const std::size_t w = line.find("width=");
            const std::size_t h = line.find("height=");
            if (w == std::string::npos || h == std::string::npos) break;
            if (!integer_at(line, w + 6, width) || !integer_at(line, h + 7, height)) break;
            continue;
        }
        if (line.find("Mpx type") != std::string::npos) {
            // The first line below the label is read and passed over; the second one replaces it
            // and must start with the detector number.
            read_line_full(dunit, line, ios);
            if (ios != 0) break;
            read_line_full(dunit, line, ios);
            if (ios != 0) break;
            if (!integer_at(line, 0, detector)) break;
        }
    }
    // Closed before the checks, so that none of the error returns leaves the description file
    // open.
    close_unit(dunit);
    if (width <= 0 || height <= 0) {
        report({"**ERROR: Zero dimensions found (GET_HEADER_MEDIPIX)"});
        unit = 0;
        ierr = 1;
        return;
    }
    if (detector != 2) {
        report({"**ERROR: Mpx type is not 2 (GET_HEADER_MEDIPIX)"});
        unit = 0;
        ierr = 1;
        return;
    }
    // Every value takes one character of the data file at least.
    std::error_code ec;
    const auto size = std::filesystem::file_size(trimmed(file), ec);
    // The order matters: the limits come before the product so that it cannot overflow. An image
    // of 256 x 256 needs a data file of at least 65536 bytes; a larger file passes, since values
    // also take separators and further digits.
    if (ec || width > kMaxSize || height > kMaxSize || static_cast<std::uintmax_t>(width * height) > size) {
        report({"**ERROR: MEDIPIX image sizes do not fit the data file (GET_HEADER_MEDIPIX)",
               "         Width  = " + std::to_string(width), "         Height = " + std::to_string(height)});
        unit = 0;
        ierr = 1;
        return;
    }
    type.assign(type.size(), ' ');
    type.replace(0, std::min<std::size_t>(4, type.size()), std::string("INTG").substr(0, std::min<std::size_t>(4, type.size())));
    is_unsigned = true;
    clear_keeping_answers(imp);
    // The height goes first because IXLP counts lines and IYLP the pixels of a line.
    put_idat_img_size_3d(imp.head, height, width, 1);
    put_into_idat(imp.head, "IFOL", 0.0, 0);
    put_into_idat(imp.head, "I4LP", 0.0, 1);
    text.assign(text.size(), ' ');
    if (print) {
        write_empty(kOut);
        write_free(kOut, "Header info from MEDIPIX file");
        write_free(kOut, "-----------------------------");
        write_empty(kOut);
        write_free(kOut, "MEDIPIX input image file    : " + trimmed(file));
        write_free(kOut, "Number of pixels per line   : " + std::to_string(width));
        write_free(kOut, "Number of lines per image   : " + std::to_string(height));
    }
}

// Gathers each image line in a buffer and copies it to the output once it is complete. After a
// failure the lines before it hold their values, and the failing line and those after it are 0.
void read_medipix_data(std::int64_t& unit, std::span<double> densities, const std::int64_t& lines,
                       const std::int64_t& pixels, std::int64_t& ierr) {
    // Set to failure at the start, so that every early return reports it; only the end of the
    // routine sets 0.
    ierr = 1;
    // The pixel test stands before the division, which would otherwise meet a zero. The quotient
    // counts the whole lines that fit: room for 10 values at 4 pixels a line holds 2 lines, so a
    // request for 3 is refused.
    if (lines < 1 || pixels < 1 || lines > kMaxSize || pixels > kMaxSize ||
        static_cast<std::int64_t>(densities.size()) / pixels < lines) {
        report({"**ERROR: Wrong image sizes for the MEDIPIX data (READ_MEDIPIX_DATA)"});
        unit = 0;
        return;
    }
    std::fill(densities.begin(), densities.begin() + lines * pixels, 0.0);
    std::vector<std::int64_t> idens1;
    ea_alloc(idens1, pixels, "IDENS1", "READ_MEDIPIX_DATA");
    std::string record;
    for (std::int64_t l = 1; l <= lines; ++l) {
        std::int64_t got = 0;
        // What is left of a text line when the image line is full is dropped. With 4 pixels, the
        // text lines "1 2 3" and "4 5" give 1 2 3 4; the 5 is lost and the next image line starts
        // on the next text line. Blank text lines add nothing and are passed over.
        while (got < pixels) {  // one free-form read: from a new text line on, as many as needed
            std::int64_t ios = 0;
            read_line_full(unit, record, ios);
            if (ios != 0) {
                // A negative status means the end of the file, a positive one a read error.
                if (ios < 0) {
                    report({"**ERROR: Input image sizes are smaller than specified (READ_MEDIPIX_DATA)",
                           "         Number of lines needed         = " + std::to_string(lines),
                           "         Number of pixel in line needed = " + std::to_string(pixels),
                           "         Last line found                = " + std::to_string(l),
                           "         Last pixel in line found       = " + std::to_string(pixels + 1)});
                } else {
                    report({"**ERROR: Cannot read MEDIPIX data (READ_MEDIPIX_DATA)",
                           "         Line = " + std::to_string(l)});
                }
                unit = 0;
                return;
            }
            // A record read up to the end of the file had no line end. A value closed by a
            // separator there is whole; one that runs into the end of the file cannot be told
            // from a value the end has cut ("1" of "1484"), so it is refused rather than taken.
            std::FILE* stream = unit_stream(unit);
            // The mark matters only for a value that is still needed and touches the end of the
            // record. A cut value behind the last pixel wanted is never looked at.
            const bool cut = stream != nullptr && std::feof(stream) != 0;
            std::size_t i = 0;
            while (i < record.size() && got < pixels) {
                while (i < record.size() && is_separator(record[i])) ++i;
                if (i >= record.size()) break;
                std::size_t j = i;
                while (j < record.size() && !is_separator(record[j])) ++j;
                if (cut && j == record.size()) {
                    report({"**ERROR: MEDIPIX file is truncated inside its last line (READ_MEDIPIX_DATA)",
                           "         Line = " + std::to_string(l), "         Text = " + record.substr(i, j - i),
                           "         The file ends inside this value, without a line end"});
                    unit = 0;
                    return;
                }
                const std::string token = record.substr(i, j - i);
                char* end = nullptr;
                errno = 0;
                const long long v = std::strtoll(token.c_str(), &end, 10);
                // The whole token must be one integer: "12.5" stops at the point and is refused,
                // as is a number too large for 64 bits.
                if (end != token.c_str() + token.size() || errno != 0) {
                    report({"**ERROR: Cannot read MEDIPIX data (READ_MEDIPIX_DATA)", "         Line = " + std::to_string(l),
                           "         Text = " + token});
                    unit = 0;
                    return;
                }
                idens1[static_cast<std::size_t>(got++)] = v;
                i = j;
            }
        }
        for (std::int64_t k = 0; k < pixels; ++k) {
            densities[static_cast<std::size_t>((l - 1) * pixels + k)] = static_cast<double>(idens1[static_cast<std::size_t>(k)]);
        }
    }
    ierr = 0;
}

}  // namespace kx
