// SPIDER files: single images, volumes and stacks of images as 4-byte reals, each behind a header
// of 256 four-byte values (values 1 to 211 reals in the file's number format, 212 to 256 the
// creation date, time and title as bytes), padded with zeros to a whole number of image lines.
// A stack is a file header followed, for each image, by the image's own header and its data.
//
// The readers map the header into the suite's header (words 1 to 256 of the import header
// buffer) and keep the SPIDER values the suite's header has no slot for in the carried words 272
// to 286 and 315 to 318, so that a SPIDER-to-SPIDER conversion writes them back unchanged. Every
// size, count and the header length are checked against the file before the conversion relies on
// them. The writers take the byte order from carried word 261 (0: the machine's), for the header
// as for the data the conversion writes behind it.
//
// Failures print an empty line and a message naming the routine, set the unit to 0 and the
// status to 1.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "formats/em_format_lib.h"

namespace kx {

// Reads the file's first header (a stack's file header) of the raw unit `unit`, in number
// format `cpu` (from the byte-order probe). Results: `type` "REAL", `is_unsigned` false, `text`
// the title (the caller's length kept), `header_length` the bytes in front of the first image's
// data (or of a stack's first image header); sets fx2fx_module_formats.imp_istack. With `print`
// a summary of the header is printed.
void get_header_spider(std::int64_t& unit, const std::string& file, std::string& type, bool& is_unsigned,
                       std::int64_t& cpu, FormatHeaderBuffer& header, std::string& text,
                       std::int64_t& header_length, const bool& print, std::int64_t& ierr);

// Reads the header of one image of a stack, starting at the byte `position` (from 1): sizes,
// statistics and values as get_header_spider, no element type, no print-out, the stack flag left
// alone; `local_length` the image header's length. The image must have the sizes of the file
// header read last.
void get_local_header_spider(std::int64_t& unit, const std::int64_t& position, std::int64_t& cpu,
                             FormatHeaderBuffer& header, std::string& text, std::int64_t& local_length,
                             std::int64_t& ierr);

// Writes the file's first header at the start of the raw unit from the import header buffer
// (sizes, statistics, angles, pixel size, voltage, micrograph number and the carried SPIDER
// values) and the header text. A volume clears fx2fx_module_formats.exp_istack; the file type and
// image count go to its iform and maxim, and imgnum restarts at 0. The export buffer is work
// space: it is cleared and holds values 1 to 211 afterwards (real view).
void put_header_spider(std::int64_t& unit, const FormatHeaderBuffer& import, FormatHeaderBuffer& exp,
                       const std::string& text, std::int64_t& ierr);

// Writes the header of one image of a stack at the unit's current position: stack flag 0 and
// the image's number within the stack (counted in fx2fx_module_formats.imgnum from the file
// header on), as SPIDER's readers expect of a stack image in use.
void put_local_header_spider(std::int64_t& unit, const FormatHeaderBuffer& import, FormatHeaderBuffer& exp,
                             const std::string& text, std::int64_t& ierr);

// ---- Inner workings, open to the tests ---------------------------------------------------------
namespace spider_detail {

inline constexpr std::int64_t kRealValues = 211;      // values 1..211 are reals
inline constexpr std::int64_t kHeaderValueBytes = 1024;  // the 256 values
inline constexpr std::int64_t kLargestSize = 16777216;   // sizes and counts a 4-byte real holds exactly

// One header as its values: v[n] is value n (1..211); the byte fields as stored.
struct SpiderHeader {
    std::array<double, kRealValues + 1> v{};
    std::array<char, 12> date{};
    std::array<char, 8> time{};
    std::array<char, 160> title{};
};

// The layout a header describes.
struct SpiderLayout {
    std::int64_t iform = 0;          // file type
    std::int64_t nslice = 1;         // sections of a volume (IZLP)
    std::int64_t nrow = 0;           // lines (IXLP)
    std::int64_t nsam = 0;           // pixels a line (IYLP)
    std::int64_t header_length = 0;  // bytes
    std::int64_t istack = 0;         // stack flag
    std::int64_t count = 1;          // images of the file (I4LP, IFOL + 1)
};

// The whole-number part of a value (NaN 0, held at +-2^62).
std::int64_t whole(double value);

// Takes the header's values into `header` (cleared first) and `text` as the readers do;
// `local` selects the rules of an image header of a stack.
void take_spider_header(const SpiderHeader& spider, bool local, FormatHeaderBuffer& header, std::string& text,
                        SpiderLayout& layout);

// The header values for the import header buffer and text, as the writers make them: the file
// header with the module's stack flag; with `local` the header of image number `imgnum` of a
// stack (stack flag 0, the image count `maxim`). False (nothing made) when the sizes cannot be
// held by a SPIDER header.
bool make_spider_header(const FormatHeaderBuffer& import, const std::string& text, bool local,
                        std::int64_t exp_istack, std::int64_t maxim, std::int64_t imgnum, SpiderHeader& spider,
                        SpiderLayout& layout);

}  // namespace spider_detail

}  // namespace kx
