// The image file pair on disk and the transfer of image data.
//
// A pair is a header file (".hed") and a data file (".img") with one base name. Every location
// (one 2D section) owns NBLOCKS x 256 words of 4 bytes in the header file, from byte
// (loc - 1) x NBLOCKS x 1024 on: its 256-slot header, then its additional header blocks. The data
// file holds the sections back to back, each IXLP lines of IYLP elements (x 2 for COMP), with no
// gaps. Every header's word 69 (REALTYPE) names the number format of that header's words and of
// the location's data; the word itself reads the same in every format and is never converted.
//
// Element types (the TYPE slot), in the file:
//   "PACK" 1 byte (0..255 when read or written with the unsigned flag, else -128..127),
//   "INTG" 2-byte integer, "LONG" 4-byte integer, "LRGE" 8-byte integer (each signed, or
//   unsigned with the unsigned flag), "REAL" single precision, "COMP" two single-precision values
//   a pixel, "DBLE" double precision; "HEAD" is the 4-byte word of a header (256 a header).
// Number formats: 16777216 VAX (little-endian integers, VAX F-floats), 33686018 little-endian
// IEEE (the local format), 67372036 big-endian IEEE.
//
// Programs hold images in memory as double-precision arrays (real mode) or 64-bit integer arrays
// (integer mode); values are converted at the file boundary only:
//   - file to memory: the value, sign-extended, or zero-extended with the unsigned flag;
//   - memory to file: floating-point values are truncated toward zero; every value converted to a
//     narrower type saturates at that type's range (the unsigned range with the unsigned flag),
//     NaN becomes 0, nothing wraps; REAL rounds to nearest, finite values beyond its range
//     saturating at the largest single-precision magnitude (infinities and NaN stay);
//   - foreign byte orders are reversed, 8-byte values included; VAX double precision cannot be
//     converted and is refused with an error.
// Transfers run in bounded chunks: no copy of a whole location is made; a read that fails (the
// end of the file, a read error, data that cannot be converted) zeroes the values it was asked
// for, so that no partly read or stale data pass on.
//
// Failures are reported in free form on unit 6 (each message after an empty line) and through
// the unit argument `num` set to 0, or the error flag `ierr` set to 1. Only a buffer that cannot
// be allocated ends the program (ea_buf).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/system_clib.h"
#include "imagefile/idat_lib.h"

namespace kx {

// ---- Layout of the pair -------------------------------------------------------------------------

inline constexpr std::string_view kPairHeaderExtension = ".hed";
inline constexpr std::string_view kPairDataExtension = ".img";
inline constexpr std::string_view kPairCurveExtension = ".plt";  // curves that may accompany a pair

inline constexpr std::int64_t kHeaderWordBytes = 4;                       // one header word
inline constexpr std::int64_t kHeaderBlockWords = 256;                    // words of one block
inline constexpr std::int64_t kHeaderBlockBytes = 1024;                   // bytes of one block
inline constexpr std::int64_t kRealtypeByteOffset = 272;                  // word 69 within a header
inline constexpr std::int64_t kLocalRealType = kRealTypeLittleEndian;     // the format in memory

// The element types; kUnknown for any other word.
enum class ElementType { kPack, kIntg, kLong, kReal, kComp, kDble, kLrge, kHead, kUnknown };

// The element type named by `type` (trailing blanks ignored, exact and case-sensitive).
ElementType element_type_of(std::string_view type);
// True for the seven element types of image data ("PACK" ... "LRGE"; not "HEAD").
bool is_image_element_type(std::string_view type);
// Bytes of one element: PACK 1, INTG 2, LONG/REAL/COMP/HEAD 4, DBLE/LRGE 8; 0 for kUnknown.
// A COMP pixel is two elements of 4 bytes.
std::int64_t element_size(ElementType type);
// Elements a pixel: 2 for COMP, 1 otherwise.
std::int64_t elements_per_pixel(ElementType type);

// True for the three number formats.
bool is_known_realtype(std::int64_t realtype);
// The format's name in messages: "VAX", "DEC/RISC", "SUN/Stardent"; empty when unknown.
std::string_view realtype_name(std::int64_t realtype);

// Elements of one section: IXLP x IYLP (x 2 for COMP). False (count 0) when a size is below 1,
// the type is not one of the seven or the count overflows.
bool section_element_count(const std::int64_t& ixlp, const std::int64_t& iylp, std::string_view type,
                           std::int64_t& count);
// First element of location loc (>= 1) in the data file, counted from 1: (loc - 1) x count + 1.
// False on a location below 1, a count below 1 or overflow.
bool data_element_position(const std::int64_t& loc, const std::int64_t& count, std::int64_t& position);
// First byte of location loc in the data file, counted from 1 (the large-file layer's positions).
bool data_byte_position(const std::int64_t& loc, const std::int64_t& ixlp, const std::int64_t& iylp,
                        std::string_view type, std::int64_t& position);
// First word of location loc's header in the header file, counted from 1:
// (loc - 1) x NBLOCKS x 256 + 1, NBLOCKS below 1 counting as 1. False on loc below 1 or overflow.
bool header_word_position(const std::int64_t& loc, const std::int64_t& nblocks, std::int64_t& position);
// First byte of location loc's header, counted from 1: (loc - 1) x NBLOCKS x 1024 + 1.
bool header_byte_position(const std::int64_t& loc, const std::int64_t& nblocks, std::int64_t& position);

// ---- Number formats -----------------------------------------------------------------------------
// Conversions in place of `count` values at the start of `data` from format `from` to format `to`.
// from 0 or from = to: nothing; to below 1 means the local format. A count below 0 or beyond
// `data`, or a format that is not one of the three, is reported and sets ierr 1 (data unchanged).

// Per value type and width: 2-, 4- and 8-byte integers (VAX and little-endian alike, big-endian
// reversed), single-precision values (byte reversal between the IEEE formats, the VAX F-float
// layout to and from VAX), double-precision values (byte reversal; VAX refused).
void conv_fp_type_int2(const std::int64_t& from, const std::int64_t& to, std::span<std::byte> data,
                       const std::int64_t& count, std::int64_t& ierr);
void conv_fp_type_int4(const std::int64_t& from, const std::int64_t& to, std::span<std::byte> data,
                       const std::int64_t& count, std::int64_t& ierr);
void conv_fp_type_int8(const std::int64_t& from, const std::int64_t& to, std::span<std::byte> data,
                       const std::int64_t& count, std::int64_t& ierr);
void conv_fp_type_real4(const std::int64_t& from, const std::int64_t& to, std::span<std::byte> data,
                        const std::int64_t& count, std::int64_t& ierr);
void conv_fp_type_real8(const std::int64_t& from, const std::int64_t& to, std::span<std::byte> data,
                        const std::int64_t& count, std::int64_t& ierr);
// By element type: INTG, LONG, LRGE as integers; REAL and COMP as single precision (COMP: count
// pixels, 2 x count values); DBLE as double precision; PACK needs none. An unknown type is
// reported and sets ierr 1.
void conv_fp_type_imag(const std::int64_t& from, const std::int64_t& to, std::string_view type,
                       std::span<std::byte> data, const std::int64_t& count, std::int64_t& ierr);
// The 256 words of a header, each by the type of its slot (INTG as integers, REAL as single
// precision; CHAR words and word 69 unchanged). from 0, from = to or a format that is not one of
// the three: nothing. With `print`, a two-line note names the conversion (after an empty line).
void conv_fp_type_head(HeadWords& words, const std::int64_t& from, const std::int64_t& to,
                       const bool& print);

// ---- Element converters -------------------------------------------------------------------------
// In place on the bytes of `data`: `count` elements of the source type at its start become
// `count` elements of the target type at its start (narrowing runs forward, widening backward,
// so no value is overwritten before it is read); `data` must hold count x the larger of the two
// sizes. The unsigned flag takes the integer side as unsigned (the narrower one where both sides
// are integers): zero-extended when widened, saturated at the unsigned range when narrowed.
// Names: byte (1 byte), int2, int4, int8 (integers of 2, 4, 8 bytes), real4 (single), real8
// (double). Floating-point values become integers truncated toward zero (NaN 0); "saturated":
// held at the target's range; "extended": sign-extended, zero-extended with the unsigned flag.
// A count below 0 or beyond `data` is reported and nothing is changed.
// 64-bit integers: to byte, int2, int4 saturated; to real4 through double; to real8 rounded.
void int8_to_byte(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void int8_to_int2(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void int8_to_int4(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void int8_to_real4(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void int8_to_real8(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
// 32-bit integers: to byte and int2 saturated; to int8 extended; to real4 rounded; to real8 exact.
void int4_to_byte(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void int4_to_int2(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void int4_to_int8(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void int4_to_real4(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void int4_to_real8(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
// Double precision: to integers truncated and saturated; to real4 rounded, finite values saturated.
void real8_to_byte(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void real8_to_int2(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void real8_to_int4(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void real8_to_int8(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void real8_to_real4(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
// Single precision: to integers truncated and saturated; to real8 exact.
void real4_to_byte(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void real4_to_int2(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void real4_to_int4(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void real4_to_int8(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void real4_to_real8(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
// Bytes and 16-bit integers: extended, exactly.
void byte_to_real4(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void byte_to_real8(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void byte_to_int4(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void byte_to_int8(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void int2_to_real4(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void int2_to_real8(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void int2_to_int4(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);
void int2_to_int8(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned);

// Dispatchers: the converter for the file's element type (COMP as REAL, `count` being its
// number of single-precision values), in place as above; ierr 0, or 1 for an element type they
// do not know (data unchanged). A type that needs no conversion (REAL into single precision,
// DBLE into double, LRGE into 64-bit, LONG into 32-bit integers) leaves the data as they are.
// file elements -> double
void korvex_rdata_to_real8(std::span<std::byte> data, const std::int64_t& count, std::string_view type,
                           const bool& is_unsigned, std::int64_t& ierr);
// file elements -> single
void korvex_rdata_to_real4(std::span<std::byte> data, const std::int64_t& count, std::string_view type,
                           const bool& is_unsigned, std::int64_t& ierr);
// file elements -> 64-bit integers
void korvex_idata_to_int8(std::span<std::byte> data, const std::int64_t& count, std::string_view type,
                          const bool& is_unsigned, std::int64_t& ierr);
// file elements -> 32-bit integers
void korvex_idata_to_int4(std::span<std::byte> data, const std::int64_t& count, std::string_view type,
                          const bool& is_unsigned, std::int64_t& ierr);
// double -> file elements
void real8_to_korvex_rdata(std::span<std::byte> data, const std::int64_t& count, std::string_view type,
                           const bool& is_unsigned, std::int64_t& ierr);
// single -> file elements
void real4_to_korvex_rdata(std::span<std::byte> data, const std::int64_t& count, std::string_view type,
                           const bool& is_unsigned, std::int64_t& ierr);
// 64-bit integers -> file elements
void int8_to_korvex_idata(std::span<std::byte> data, const std::int64_t& count, std::string_view type,
                          const bool& is_unsigned, std::int64_t& ierr);
// 32-bit integers -> file elements
void int4_to_korvex_idata(std::span<std::byte> data, const std::int64_t& count, std::string_view type,
                          const bool& is_unsigned, std::int64_t& ierr);

// ---- Typed transfers ----------------------------------------------------------------------------
// num is the unit of the large-file layer (in), 0 after a failure. Real mode (count not 0):
// `count` elements of `type` between the file and `dens`; integer mode (count 0): `icount`
// elements between the file and `ints`. "HEAD" always goes through `ints`, 256 slots a header
// (icount a multiple of 256). The array must hold the count. realtype is the number format of the
// file's data. Positions count elements of the file's type from 1 (`start_is_byte`: bytes from 1).
// In integer mode LRGE elements pass as they are, whatever the unsigned flag.

// Reads: an unknown or 0 realtype is warned about and taken as the local format (written back);
// for "HEAD" the format is the header's own word 69, returned in realtype.
void read_data_from_file(std::int64_t& num, std::span<double> dens, const std::int64_t& count,
                         std::span<std::int64_t> ints, const std::int64_t& icount,
                         std::string_view type, const bool& is_unsigned, std::int64_t& realtype,
                         const std::int64_t& start, const bool& start_is_byte);
// Writes: realtype 0 (or not one of the three) means the local format (written back); start 0
// writes at the unit's current position. The caller's arrays are never changed.
void write_data_to_file(std::int64_t& num, std::span<const double> dens, const std::int64_t& count,
                        std::span<const std::int64_t> ints, const std::int64_t& icount,
                        std::string_view type, const bool& is_unsigned, std::int64_t& realtype,
                        const std::int64_t& start);
// Real-mode faces of the two.
void read_real_data_from_file(std::int64_t& num, std::span<double> dens, const std::int64_t& count,
                              std::string_view type, const bool& is_unsigned, std::int64_t& realtype,
                              const std::int64_t& start, const bool& start_is_byte);
void write_real_data_to_file(std::int64_t& num, std::span<const double> dens, const std::int64_t& count,
                             std::string_view type, const bool& is_unsigned, std::int64_t& realtype,
                             const std::int64_t& start);
// The bytes of a piece of data as they went to the file and its count of elements, handed over
// after each piece is written.
using WrittenData = std::function<void(const std::byte* file, std::int64_t count)>;
// write_real_data_to_file, handing each piece written to `written`.
void write_real_data_to_file(std::int64_t& num, std::span<const double> dens, const std::int64_t& count,
                             std::string_view type, const bool& is_unsigned, std::int64_t& realtype,
                             const std::int64_t& start, const WrittenData& written);
// REAL data in single precision: the values as they stand in the file, in the host's order
// (byte-reversed or converted from VAX as realtype says), with the messages of the two. Any other
// use fails as a read or write does.
void read_real_data_from_file(std::int64_t& num, std::span<float> values, const std::int64_t& count,
                              std::int64_t& realtype, const std::int64_t& start, const bool& start_is_byte);
void write_real_data_to_file(std::int64_t& num, std::span<const float> values, const std::int64_t& count,
                             std::int64_t& realtype, const std::int64_t& start, const WrittenData* written = nullptr);

// ---- One location -------------------------------------------------------------------------------

// Reads all data of location loc (IXLP x IYLP elements of `type`, x 2 for COMP) into dens, in
// the number format of idat's REALTYPE; PACK is read unsigned. num (the data unit) 0 after a
// failure.
void read_imag(std::int64_t& num, const std::int64_t& loc, std::string_view type, const Idat& idat,
               std::span<double> dens);
// Writes dens as the data of location loc: IMN of idat becomes loc; element type from TYPE and
// number format from REALTYPE of idat (0 meaning the local format, written back); PACK is written
// unsigned. num (the data unit) 0 after a failure.
void write_imag(std::int64_t& num, const std::int64_t& loc, Idat& idat, std::span<const double> dens);
// The two for a REAL location in single precision; a location of another type fails as a read
// or write of its data does.
void read_imag(std::int64_t& num, const std::int64_t& loc, std::string_view type, const Idat& idat,
               std::span<float> values);
void write_imag(std::int64_t& num, const std::int64_t& loc, Idat& idat, std::span<const float> values);

// ---- Inner workings, open to the tests and benchmarks ---------------------------------------------
namespace imagedata_detail {

// Elements of `type` moved per chunk of a transfer (a chunk is at most kChunkBytes of file data).
inline constexpr std::int64_t kChunkBytes = 256 * 1024;
std::int64_t chunk_elements(ElementType type);
// The staging buffer of the transfers, kChunkBytes on a page boundary, one per thread; `name`
// and `routine` name a failed allocation (fatal).
inline constexpr std::size_t kChunkAlignment = 4096;
std::byte* chunk_buffer(const std::string& name, const std::string& routine);

// The fused conversions the transfers run on each chunk, out of place: n file elements of
// `type` (COMP counting single-precision values) in IEEE format, byte-reversed when `swap` is
// set, to or from n working values. Not for HEAD or kUnknown (nothing is done).
void decode_to_real8(const std::byte* file, double* out, std::int64_t n, ElementType type,
                     bool is_unsigned, bool swap);
void decode_to_int8(const std::byte* file, std::int64_t* out, std::int64_t n, ElementType type,
                    bool is_unsigned, bool swap);
void encode_from_real8(const double* in, std::byte* file, std::int64_t n, ElementType type,
                       bool is_unsigned, bool swap);
void encode_from_int8(const std::int64_t* in, std::byte* file, std::int64_t n, ElementType type,
                      bool is_unsigned, bool swap);

}  // namespace imagedata_detail

}  // namespace kx
