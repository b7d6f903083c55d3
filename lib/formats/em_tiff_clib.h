// The TIFF layer between libtiff and the conversion.
//
// At most one TIFF file is open for reading (the import, direction 0) and one for writing (the
// export, direction 1) at a time; the state of each lives in this module. Every operation exists
// twice: a library-level function (c_open_tiff_file_, c_read_tiff_head_, ...) that does the work
// and reports its failures with c_tiff_error, and a caller-level function of the same name without
// the prefix and the trailing underscore that takes blank-padded texts, counts sizes as the suite
// does (lines first, then pixels per line) and maps the status: 0 stays 0, a positive code is
// passed on, a negative one becomes 1.
//
// Sizes: the TIFF ImageWidth is the number of pixels per line, the ImageLength the number of
// lines. Densities are 8-byte reals, the pixels of a line consecutive, lines in file order.
//
// Images of a file are its image directories (reduced-resolution subfiles are skipped). Samples
// are delivered with their true values: signed samples stay signed, IEEE floats are floats. The
// writer writes one directory per image and saturates densities at the range of its sample type.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kx {

// The linear map v -> (v - minimum) / span * delta + lowest of a density, evaluated in double
// precision in that order: the scaling of densities into the range of an export type.
struct LinearDensityMap {
    double minimum = 0.0;
    double span = 1.0;
    double delta = 1.0;
    double lowest = 0.0;
};

// Type codes of the header read (photometric interpretation, bits per sample, sample format of
// the first image).
inline constexpr std::int64_t kTiffGrey8 = 1;     // grey, 8 bits
inline constexpr std::int64_t kTiffColour8 = 2;   // colour or palette, 8 bits
inline constexpr std::int64_t kTiffGrey16 = 3;    // grey, 16 bits
inline constexpr std::int64_t kTiffColour16 = 4;  // colour, 16 bits
inline constexpr std::int64_t kTiffGrey32 = 5;    // grey, 32-bit integers
inline constexpr std::int64_t kTiffGreyFloat = 6; // grey, 32-bit IEEE floats

inline constexpr std::int64_t kTvipsTag = 37706;   // private tag: offset of the TVIPS camera block
inline constexpr std::int64_t kTvipsValues = 40;   // values of the camera block
inline constexpr std::int64_t kTvipsCommentChars = 80;

// The TVIPS area the header read fills: the value count of tag 37706 (0 without a TVIPS block),
// the block's comment and its forty values in file order. When the count is 0 the comment and the
// values are left as they were.
struct TiffTvipsArea {
    std::int32_t count = 0;
    std::array<char, kTvipsCommentChars> comment{};
    std::array<std::int32_t, kTvipsValues> values{};
};

// ---- Library level --------------------------------------------------------------------------

// 1: TIFF support is always linked in.
void c_tiff_available_(int& flag);
// Direction 0 opens `file` for reading, 1 for writing; any other direction does nothing. The
// library's handlers are silenced while the file is opened and restored on every path. A file that
// cannot be opened: "\n **ERROR: Cannot open %s\n" on standard error, status 1.
void c_open_tiff_file_(const std::int64_t& direction, std::string_view file, std::int64_t& ierr);
// Fields of the first image of the input: width, length, type code, TVIPS area, signed flag (1 for
// sample format 2), page count (the number of images), status.
void c_read_tiff_head_(std::int64_t& width, std::int64_t& length, std::int64_t& type_code,
                       TiffTvipsArea& tvips, std::int64_t& is_signed, std::int64_t& pages,
                       std::int64_t& ierr);
// Image `image` (from 1) into the densities (width x length values). RGB mode 0 reduces colour to
// grey with the weights (all three 0: 0.299, 0.587, 0.114, returned to the caller); 1, 2, 3 deliver
// that channel. With one image in the file every request reads that image.
void c_read_tiff_data_(std::span<double> densities, const std::int64_t& image, const std::int64_t& rgb_mode,
                       std::array<double, 3>& weights, std::int64_t& ierr);
// Sizes and sample type of the output images: bits 8 or 16, signed 0 or 1.
void c_write_tiff_head_(const std::int64_t& width, const std::int64_t& length, const std::int64_t& bits,
                        const std::int64_t& is_signed, std::int64_t& ierr);
// Writes one image into a directory of its own: mode 0 grey from width x length densities, a
// positive mode RGB from three planes of width x length densities (red, green, blue).
void c_write_tiff_data_(std::span<const double> densities, const std::int64_t& rgb_mode, std::int64_t& ierr);
// One grey image of single-precision densities, each mapped by `map` in double precision before it
// becomes a sample: what the densities widened to doubles, scaled by the map, would give.
void c_write_tiff_data_(std::span<const float> densities, const LinearDensityMap& map, std::int64_t& ierr);
// Closes the input (0) or the output (1); status 0, 1 when libtiff could not complete the output.
void c_close_tiff_file_(const std::int64_t& direction, std::int64_t& ierr);
// Releases whatever TIFF input and output are open, without a message: for a run that ends in an
// error, whose output is not kept.
void c_abandon_tiff_files_();
// The TVIPS camera block at `offset` of `file`: the comment at offset + 4 and the forty values at
// offset + 84, 32-bit integers in the byte order the TIFF file uses (big_endian). Status 1 when the
// block does not lie inside the file.
void c_read_tvips(std::string_view file, const std::int64_t& offset, const bool& big_endian,
                  std::array<char, kTvipsCommentChars>& comment,
                  std::array<std::int32_t, kTvipsValues>& values, std::int64_t& ierr);
// "\n **ERROR: %s\n" with the text, on standard output.
void c_tiff_error(std::string_view text);
// A libtiff error handler for the image reads: decoding problems of "DumpModeDecode" are counted
// (the first one shown as a warning); any other error is shown as "%s: %s." and marks the current
// operation as failed. It never ends the program.
void c_tiff_read_error_handler(const char* module, const char* format, va_list args);

// ---- Caller level -----------------------------------------------------------------------------

void tiff_available(bool& flag);
void open_tiff_file(const std::int64_t& direction, const std::string& file, std::int64_t& ierr);
void read_tiff_head(std::int64_t& lines, std::int64_t& pixels, std::int64_t& type_code, TiffTvipsArea& tvips,
                    std::int64_t& is_signed, std::int64_t& pages, std::int64_t& ierr);
void read_tiff_data(std::span<double> densities, const std::int64_t& image, const std::int64_t& rgb_mode,
                    std::array<double, 3>& weights, std::int64_t& ierr);
void write_tiff_head(const std::int64_t& lines, const std::int64_t& pixels, const std::int64_t& bits,
                     const std::int64_t& is_signed, std::int64_t& ierr);
void write_tiff_data(std::span<const double> densities, const std::int64_t& rgb_mode, std::int64_t& ierr);
void write_tiff_data(std::span<const float> densities, const LinearDensityMap& map, std::int64_t& ierr);
void close_tiff_file(const std::int64_t& direction, std::int64_t& ierr);

// ---- Open to the tests ------------------------------------------------------------------------
namespace tiff_detail {
// Decoding problems counted by c_tiff_read_error_handler for the open input; 0 without one.
std::int64_t problem_count();
// True when c_tiff_read_error_handler saw an error since the last reset.
bool library_error_seen();
void reset_library_error();
// The stored sample of a density: truncated toward zero and saturated at the range of the sample
// type (8 or 16 bits, signed or unsigned), NaN 0; the stored bits in the low bits of the result.
std::uint32_t tiff_sample(double value, std::int64_t bits, bool is_signed);
// The samples of n densities in a row, as tiff_sample gives them, stored in `out` (one byte or
// two bytes per sample: in the host's order, or the other when `swap` is set).
void tiff_samples(const double* in, std::size_t n, std::int64_t bits, bool is_signed, unsigned char* out,
                  bool swap = false);
// The samples of n single-precision densities, each mapped by `map` first.
void tiff_samples(const float* in, std::size_t n, const LinearDensityMap& map, std::int64_t bits, bool is_signed,
                  unsigned char* out, bool swap = false);
}  // namespace tiff_detail

}  // namespace kx
