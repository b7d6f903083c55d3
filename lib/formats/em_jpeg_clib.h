// The JPEG layer between libjpeg and the conversion, and the JPEG family.
//
// A JPEG file is one grey image: the import reduces colour to grey (0.299 red, 0.587 green,
// 0.114 blue), the export writes an 8-bit greyscale JPEG of quality 100. One JPEG input (unit 0)
// and one JPEG output (unit 1) can be open at a time; their state lives in this module. Every
// operation exists as a library-level function (c_..._) and a caller-level function of the same
// name without the prefix and the trailing underscore that takes blank-padded names and maps the
// status (0 stays 0, a positive code is passed on, a negative one becomes 1).
//
// libjpeg's errors never end the program: they are reported as "**ERROR: " with the library's
// message and fail the operation; warnings that mean lost image data (a file that ends early, a
// damaged data segment) fail the image read as well.
//
// Sizes: the JPEG width is the number of pixels per line (IYLP), the height the number of lines
// (IXLP). Densities are 8-byte reals, the pixels of a line consecutive, lines in file order.
// Modes of the read and write functions: 0 header (start of decoding or encoding), 1 the whole
// image, 2 one line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/em_format_lib.h"

namespace kx {

// ---- Library level --------------------------------------------------------------------------

// 1: JPEG support is always linked in.
void c_jpeg_available_(int& flag);
// Direction 0 opens the file for reading, 1 for writing.
void c_open_jpeg_file_(const std::int64_t& direction, std::string_view file, std::int64_t& ierr);
// Mode 0 reads the header and returns height and width; mode 1 delivers the whole image (height x
// width densities), mode 2 the next line (width densities). `ignored` is not used.
void c_read_jpeg_file_(std::span<double> densities, std::int64_t& height, std::int64_t& width,
                       const std::int64_t& ignored, const std::int64_t& mode, std::int64_t& ierr);
// Mode 0 starts the output with the given size; mode 1 writes the whole image, mode 2 one line;
// densities are truncated toward zero and saturated at 0 and 255. Any other mode: status 1.
void c_write_jpeg_file_(std::span<const double> densities, const std::int64_t& height, const std::int64_t& width,
                        const std::int64_t& ignored, const std::int64_t& mode, std::int64_t& ierr);
// Closes the input (0) or the output (1). Status 1 when the stream cannot be closed or, for the
// output, when the image is not complete.
void c_close_jpeg_file_(const std::int64_t& direction, std::int64_t& ierr);
// Releases whatever JPEG input and output are open, without a message and without finishing an
// output: for a run that ends in an error, whose output is not kept.
void c_abandon_jpeg_files_();

// ---- Caller level -----------------------------------------------------------------------------

void jpeg_available(bool& flag);
void open_jpeg_file(const std::int64_t& direction, const std::string& file, std::int64_t& ierr);
void read_jpeg_file(std::span<double> densities, std::int64_t& height, std::int64_t& width,
                    const std::int64_t& ignored, const std::int64_t& mode, std::int64_t& ierr);
void write_jpeg_file(std::span<const double> densities, const std::int64_t& height, const std::int64_t& width,
                     const std::int64_t& ignored, const std::int64_t& mode, std::int64_t& ierr);
void close_jpeg_file(const std::int64_t& direction, std::int64_t& ierr);

// ---- Family -------------------------------------------------------------------------------------

// Reads the header of the open JPEG input: IXLP (height), IYLP (width), IZLP 1, IFOL 0, I4LP 1;
// element type "REAL", not unsigned; the header text (800 characters) blank. The dialogue's
// answers in the carried words 261 and 263 to 271 are kept.
void get_header_jpeg(const std::string& file, std::string& type, bool& is_unsigned, FormatHeaderBuffer& imp,
                     std::string& text, const bool& print, std::int64_t& ierr);
// Starts the JPEG output with the import header's sizes.
void put_header_jpeg(const FormatHeaderBuffer& imp, std::int64_t& ierr);
// Reads the image in the given mode (the conversion passes 1).
void read_jpeg_data(std::span<double> densities, const std::int64_t& ignored, const std::int64_t& mode,
                    std::int64_t& ierr);
// Writes the image in the given mode (the conversion passes 1).
void write_jpeg_data(std::span<const double> densities, const std::int64_t& mode, const std::int64_t& ignored,
                     std::int64_t& ierr);

}  // namespace kx
