// The suite's image file pair: opening, reading and writing headers, closing, the sizes of
// pairs that are not open and the services around them.
//
// An open pair uses two units of the large-file layer: an odd header unit h (1..99) and the data
// unit h + 1, which is the pair's handle (`num`). korvex_files_module.of(u) = u while unit u
// belongs to an open pair. The caller's header (Idat) carries the run-time slots NUM (96),
// NUMHEAD (97), LBUF (98) and READONLY (99) between opening and closing.
//
// Failures are reported in free form on unit 6 (each message after an empty line) and through
// the unit argument set to 0 or an error flag set to 1. Only a failed allocation (ea_buf) and
// the lack of a free unit (nchannel) end the program. A failed open or close leaves no unit of
// the pair open or registered.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "imagefile/idat_lib.h"

namespace kx {

// Fatal report of a buffer that cannot be allocated: prints an empty line,
// "**ERROR: Cannot allocate buffer " + buffer and "         Buffer needed = " + length, then
// ends the program through errline with the routine's name (cut after its last ":").
[[noreturn]] void ea_buf(const std::int64_t& length, const std::string& buffer, const std::string& routine);

// True when `length` elements of `element_size` bytes may be asked of the allocator: the
// length is at least 0, the byte count does not overflow and fits the machine's physical
// memory plus swap.
bool ea_size_ok(std::int64_t length, std::int64_t element_size);

// Sizes `buffer` to `length` elements (value-initialised), checking the size first; an
// impossible size or a failed allocation ends the program through ea_buf.
template <typename T>
void ea_alloc(std::vector<T>& buffer, const std::int64_t& length, const std::string& name,
              const std::string& routine) {
    if (!ea_size_ok(length, static_cast<std::int64_t>(sizeof(T)))) ea_buf(length, name, routine);
    try {
        buffer.assign(static_cast<std::size_t>(length), T{});
    } catch (const std::bad_alloc&) {
        ea_buf(length, name, routine);
    } catch (const std::length_error&) {
        ea_buf(length, name, routine);
    }
}

// Sizes `buffer` to `length` elements (value-initialised) as ea_alloc does, but reports an
// impossible size or a failed allocation by returning false (the buffer then holds no result),
// for callers that print their own message and carry on.
template <typename T>
bool ea_try_alloc(std::vector<T>& buffer, const std::int64_t& length) {
    if (!ea_size_ok(length, static_cast<std::int64_t>(sizeof(T)))) return false;
    try {
        buffer.assign(static_cast<std::size_t>(length), T{});
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// ---- Units and open actions ---------------------------------------------------------------------

// The first odd unit 1, 3, ..., 99 whose entry of korvex_files_module.of is 0. None free: the
// message "**ERROR: No free file number available (NCHANNEL)" and errline("NCHANNEL"); where
// errline returns (command shell), unit comes back 0.
void nchannel(std::int64_t& unit);
// The open action of the large-file layer for one file by status ("OLD", "NEW", "UNKNOWN",
// "APPEND", trailing blanks ignored): 0 read-only, 1 create or truncate, 2 read and write,
// 4 append. "UNKNOWN" (always) and "APPEND" of a missing file rewrite status to "NEW" and
// readonly to 0. ierr 1 and action -1 after the message for a refused status.
void get_iopen_action(std::string_view file, std::string& status, std::int64_t& readonly,
                      std::int64_t& action, std::int64_t& ierr);

// ---- Opening ------------------------------------------------------------------------------------

// Opens a pair: num (out) the data unit, 0 on failure. file: base name (an extension is
// replaced, logical names resolved). idat: for a new pair the caller's IXLP, IYLP, IZLP, I4LP,
// IFOL, NBLOCKS and READONLY; for an existing one it receives the first header. lbuf (in/out):
// buffer length in elements (0: one section, -1: one line; returned adjusted). status is
// left-justified and cut to 8 characters. type (4 characters): the element type of a new pair;
// for an existing pair it receives the pair's type. An existing pair's sizes are checked against
// its files. A failed open closes and unregisters both units and removes a file it created.
void openim(std::int64_t& num, std::string_view file, Idat& idat, std::int64_t& lbuf,
            std::string_view status, std::string& type);
// The header half of openim: num (out) the header unit, 0 on failure. status may be rewritten
// (get_iopen_action); on failure the header unit is closed again.
void openhead(std::int64_t& num, std::string_view file, Idat& idat, std::int64_t& lbuf,
              std::string& status, std::string& type);
// The data half of openim: num comes in as the header unit and goes out as the data unit (0 on
// failure; the data unit is then closed again, the header unit is left to the caller).
void openimag(std::int64_t& num, std::string_view file, Idat& idat, std::int64_t& lbuf,
              std::string& status);

// ---- Pairs that are not open --------------------------------------------------------------------

// Sizes, element type and number of locations (IFOL + 1) of a pair from the header of
// location 1; kind is the existence code of get_size_of_closed_file. Failure: sizes and n2d 0.
void get_korvex_file_basics(std::string_view file, std::int64_t& kind, std::int64_t& ix,
                            std::int64_t& iy, std::int64_t& iz, std::int64_t& i4, std::int64_t& i5,
                            std::string& type, std::int64_t& n2d);
// The header of location loc (clamped to 1..n2d and written back) of a pair that is not open,
// with its texts and sizes; the pair is opened read-only and closed inside. unit: where the
// warnings go. flag has no effect. No pair: texts blank, sizes and kind 0, ierr 0.
void get_korvex_file_info(const std::int64_t& unit, std::int64_t& loc, std::string_view file,
                          Idat& idat, std::string& history, std::string& type, std::string& name,
                          const bool& flag, std::int64_t& ix, std::int64_t& iy, std::int64_t& n2d,
                          std::int64_t& kind, std::int64_t& ierr);
// Existence code (3: .hed, .img and .plt; 2: .hed and .img; 1: .hed; 0: none) and the header
// file's size in 4-byte words of a pair that is not open.
void get_size_of_closed_file(std::string_view file, std::int64_t& kind, std::int64_t& size,
                             std::int64_t& ierr);
// Size of an open unit in 4-byte words (rounding down); 0 when it cannot be found.
void get_size_of_open_file(const std::int64_t& unit, std::int64_t& size);
// Size check of builds with 32-bit element counts; always ierr 0 here.
void check_kind32_size(const std::int64_t& ix, const std::int64_t& iy, const std::int64_t& iz,
                       std::string_view type, std::int64_t& ierr);

// ---- Output status ------------------------------------------------------------------------------

// Status for an output pair from its first location: below 1 "NEW"; 1: "OLD", "NEW" and
// "UNKNOWN" stay, anything else becomes "OLD"; above 1 "OLD". status keeps its size.
void get_output_status(const std::int64_t& first, std::string& status);
// The same for a range of output locations of the pair `file`: both 0 "NEW"; a pair that does
// not exist gets the range moved to start at 1 and "NEW".
void get_output_status_locations(std::string_view file, std::int64_t& first, std::int64_t& last,
                                 std::string& status);
// A first location below 1 becomes 1; the last becomes at least the first.
void checkloc_first_last(std::int64_t& first, std::int64_t& last);

// ---- Headers ------------------------------------------------------------------------------------

// Reads the header of location loc of the open pair (header unit NUMHEAD of idat) into idat and
// unpacks its element type (4 characters), name (80) and history (228) into the texts (each
// keeps its size). Locations above 1 take IXLP, IYLP, IZLP and NBLOCKS of location 1 and I4LP,
// I5LP, I6LP 0. The run-time slots of idat are kept, also after a failure. num 0 after a failure.
void read_head(std::int64_t& num, const std::int64_t& loc, Idat& idat, std::string& type,
               std::string& name, std::string& history);
// Writes idat as the header of location loc: the texts type, name and history, progdat appended
// to the history (trimmed, then ";"; the oldest characters dropped beyond 228), the creation
// stamp unless status is "OLD", the version stamp and the number format. The header is written
// in the number format of idat's REALTYPE (0 or unknown: the local format), which idat then
// holds, so that the location's data and its header agree; in an existing file the header takes
// the file's blocks per location. New additional blocks are zeros. num is the data unit (0
// refused), 0 after a failure.
void write_head(std::int64_t& num, const std::int64_t& loc, Idat& idat, std::string_view type,
                std::string_view name, std::string_view progdat, std::string_view status,
                std::string_view history);
// The 256 words at start (in words from 1, or in bytes from 1 with start_is_byte) as one header,
// converted from the number format recorded in it. unit 0 after a failure.
void read_integer_header_from_file(std::int64_t& unit, Idat& idat, const std::int64_t& start,
                                   const bool& start_is_byte);
// The 256 slots of idat as one header at word start, in number format realtype (0: local).
// unit 0 after a failure.
void write_integer_header_to_file(std::int64_t& unit, const Idat& idat, const std::int64_t& realtype,
                                  const std::int64_t& start);
// With nblocks above 1, change_n_header_blocks (failure reported, unit 0); else with print the
// warning "No additional header blocks wanted".
void enlarge_header(std::int64_t& unit, Idat& idat, const std::int64_t& nblocks,
                    const std::int64_t& n2d, const bool& print);
// Re-lays the header file of header unit `unit` with nblocks blocks per location, moving every
// location (at least n2d, IFOL + 1 and the whole locations the file holds; none past its end),
// its additional blocks cut or padded with zeros; idat's NBLOCKS becomes nblocks. unit 0 after a
// failure (the file left as far as it got).
void change_n_header_blocks(std::int64_t& unit, Idat& idat, const std::int64_t& nblocks,
                            const std::int64_t& n2d);
// The version stamp from the root's version file: "version_" + 6 digits gives 20000000 + them,
// "version_" + 8 digits the 8-digit number, anything else -1.
void get_korvex_version(std::int64_t& value);

// Slot accessors of the header layout: NBLOCKS, REALTYPE, IMAVERS.
void get_idat_n_header_blocks(const Idat& idat, std::int64_t& nblocks);
void put_idat_n_header_blocks(Idat& idat, const std::int64_t& nblocks);
void get_idat_fp_type(const Idat& idat, std::int64_t& realtype);
void put_idat_fp_type(Idat& idat, const std::int64_t& realtype);
void put_idat_version(Idat& idat, const std::int64_t& version);
// Copies the creation stamp (NDAY, NMONTH, NYEAR, NHOUR, NMINUTE, NSEC) from one header to another.
void takeover_creation(const Idat& from, Idat& to);

// ---- Closing ------------------------------------------------------------------------------------

// closehead, then closeimag. num 0 when the header half failed; both units are closed and
// unregistered in every case.
void closeim(std::int64_t& num, Idat& idat);
// Finishes the header half: checks the last location handled (idat's IMN, sizes, TYPE) against
// the first header, makes IFOL, IZLP and I4LP consistent (rewriting the first header when
// needed), shortens a header file this run re-laid to fewer blocks, and closes the header unit.
// A read-only pair only has its header unit closed. After it idat holds the first header.
// Failure: num 0, and the data unit num is closed as well.
void closehead(std::int64_t& num, Idat& idat);
// The data half: the truncation hook for a noted data length, then close_imfile(num).
void closeimag(std::int64_t& num);
// Sets the number of locations of the open pair num to n2d and rewrites its first header; ierr
// 1 on failure (read-only pair, n2d not a multiple of IZLP, read or write failure).
void update_number_of_2d_images(const std::int64_t& num, Idat& idat, const std::int64_t& n2d,
                                std::int64_t& ierr);
// Closes the text unit with status "DELETE" (first letter D) or "KEEP" (K or blank; anything
// else warns and keeps). ierr 1 and unit 0 when the close fails.
void close_file(std::int64_t& unit, std::string_view status, std::int64_t& ierr);
// Shortens the file of an open unit of a pair to `length` elements of `type` (COMP: two 4-byte
// values a pixel, HEAD: 4-byte words), but never below its size at opening (for a header file
// this run re-laid: the re-laid extent) nor below what this run wrote; a longer file only.
void truncim(const std::int64_t& unit, const std::int64_t& length, std::string_view type);

}  // namespace kx
