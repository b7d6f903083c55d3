// Additional header blocks: the 256-word blocks that may follow the header of every location in
// the header file (NBLOCKS above 1), the directory of data kinds ("modes") at their start, the
// storing and reading of one mode's data (above all the MSA results of an image), their copying
// from one pair to another, the re-laying of a header file with fewer blocks, and a few small raw
// file services of the same group.
//
// Layout, in words of 4 bytes counted from 1 (number format of the location's header):
//   location loc occupies NBLOCKS x 256 words from word NBLOCKS x 256 x (loc - 1) + 1; its first
//   256 words are the header, the rest is its additional area of (NBLOCKS - 1) x 256 words.
//   Area index i (from 1) is file word NBLOCKS x 256 x (loc - 1) + 256 + i.
// Directory, area indices 1..64 as REAL words (rounded to integers when read):
//   1: number of entries n (0 = nothing stored), 2: last area index in use,
//   3k, 3k + 1, 3k + 2 (k = 1..n, at most 20): mode, start index, length in words; the rest 0.
//   The data of an entry are REAL words at area indices start .. start + length - 1, the first
//   entry starting at 65.
// Modes: 1 = the whole area (directory included, never an entry), 2 = MSA data, others free.
// For a volume (IZLP above 1) the blocks of volume v are those of location (v - 1) x IZLP + 1:
// the MSA and take-over routines translate, the mode routines take the location as given.
//
// A directory read from a file is checked before use: an entry count outside 0..20 or a word in
// use that is not a number makes it unreadable, and every entry's start and length are held
// inside the location's area (data never overlap the directory). An area that does not lie wholly
// inside the header file counts as absent.
//
// `num` is the data unit of the open pair; the header unit is NUMHEAD of the header. A unit that
// comes back 0 marks a failure. Messages go to unit 6 in free form, each after an empty line.
// Nothing here stops the program, except a work buffer that cannot be allocated (ea_buf).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "imagefile/idat_lib.h"

namespace kx {

inline constexpr std::int64_t kAddHeadDirectoryWords = 64;  // words of the mode directory
inline constexpr std::int64_t kAddHeadMaxEntries = 20;      // entries the directory holds
inline constexpr std::int64_t kAddHeadFirstDataIndex = 65;  // area index of the first entry's data
inline constexpr std::int64_t kAddHeadModeWhole = 1;        // mode: the whole additional area
inline constexpr std::int64_t kAddHeadModeMsa = 2;          // mode: MSA data

// The 64 directory words as reals (word i is data[i - 1]).
using AddHeadDirectory = std::array<double, kAddHeadDirectoryWords>;

// ---- The directory ------------------------------------------------------------------------------

// The directory of location loc: exists true and the 64 words when NBLOCKS >= 2, the area lies in
// the header file, the directory reads and is sound, and its entry count is not 0; otherwise
// exists false (all 64 words 0 when there are no blocks). A failed or unsound read sets num to 0.
// Messages only with `print`.
void get_add_head_info_block(std::int64_t& num, const Idat& idat, const std::int64_t& loc,
                             AddHeadDirectory& data, bool& exists, const bool& print);
// Entry count and last index in use of loc's directory (sound values); both 0 without one.
void get_add_head_basic_info(std::int64_t& num, const Idat& idat, const std::int64_t& loc,
                             std::int64_t& count, std::int64_t& last, const bool& print);
// Area indices start..end of a mode's data (the last matching entry wins); mode 1: 1 and
// (NBLOCKS - 1) x 256 when a directory exists; both 0 when there is none or the mode has no entry.
void get_add_head_mode_info(std::int64_t& num, const Idat& idat, const std::int64_t& loc,
                            const std::int64_t& mode, std::int64_t& start, std::int64_t& end,
                            const bool& print);

// ---- Data of one mode ---------------------------------------------------------------------------

// The REAL words of area indices start..end of location loc into data (which must hold them).
// A range outside the area, a short array or a failed read: message, num 0.
void read_data_from_add_head(std::int64_t& num, const Idat& idat, const std::int64_t& loc,
                             std::span<double> data, const std::int64_t& start,
                             const std::int64_t& end);
// Stores the first `length` words of data as the data of `mode` at location loc, growing the
// header file's blocks per location as needed (all locations re-laid); NBLOCKS of idat follows.
// Mode 1 writes the whole area from index 1. The words are written in the number format of idat's
// REALTYPE (the location's header), which an unknown or 0 format turns into the local one. Warnings
// (no mode, no data: nothing done, num kept) only with `print`; errors always, each with num 0.
// Placement (modes above 1): a directory with no entries, or only one for this mode, restarts
// with the one entry at 65; an entry whose old room suffices is rewritten in place; the entry
// whose data lie last in the area grows from its start; any other entry of the mode moves behind
// the area in use; a new mode gets the next entry there. A 21st mode is refused. A new location
// (beyond those of the file) takes the directory of location 1 as its template.
void write_data_to_add_head(std::int64_t& num, Idat& idat, const std::int64_t& loc,
                            std::span<const double> data, const std::int64_t& length,
                            const std::int64_t& mode, const bool& print);
// The MSA data (mode 2) of image or volume loc. count in: 0 for all, or the most wanted; the room
// of data bounds it too. count out: the words read, 0 when there are none (no message) or the read
// failed (num 0).
void read_msa_from_add_head(std::int64_t& num, const Idat& idat, const std::int64_t& loc,
                            std::span<double> data, std::int64_t& count);
// Stores `count` MSA words (mode 2) for image or volume loc; failure: message, num 0.
void write_msa_to_add_head(std::int64_t& num, Idat& idat, const std::int64_t& loc,
                           std::span<const double> data, const std::int64_t& count);

// ---- Copying between pairs ----------------------------------------------------------------------
// The units keep the values they came with; ierr 0 on success (also when there is nothing to
// copy: the same unit on both sides, no blocks in the input, no data of the mode), 1 after a
// failure (reported in messages).

// Copies one mode's data of image or volume loc_in to loc_out of the output pair.
void takeover_add_head_work(std::int64_t& num_in, Idat& idat_in, const std::int64_t& loc_in,
                            std::int64_t& num_out, Idat& idat_out, const std::int64_t& loc_out,
                            const std::int64_t& mode, std::int64_t& ierr);
// takeover_add_head_work with mode 2 (MSA data).
void takeover_add_head_msa(std::int64_t& num_in, Idat& idat_in, const std::int64_t& loc_in,
                           std::int64_t& num_out, Idat& idat_out, const std::int64_t& loc_out,
                           std::int64_t& ierr);
// takeover_add_head_work with mode 1 (the whole additional area, directory included).
void takeover_add_head(std::int64_t& num_in, Idat& idat_in, const std::int64_t& loc_in,
                       std::int64_t& num_out, Idat& idat_out, const std::int64_t& loc_out,
                       std::int64_t& ierr);

// ---- Re-laying ----------------------------------------------------------------------------------

// Re-lays the header file with `nblocks` blocks per location (at least n2d locations moved) and
// asks truncim to cut it after n2d x nblocks x 256 words (n2d 0: no cut), so that no words of the
// old layout remain behind the new one. Failure: message, num 0.
void shrink_header(std::int64_t& num, Idat& idat, const std::int64_t& nblocks, const std::int64_t& n2d);

// ---- Single raw files ---------------------------------------------------------------------------

// Opens one file for raw transfers under a unit from nchannel (status "OLD", "NEW", "UNKNOWN" or
// "APPEND"), registered as taken until close_data_file. Failure: message, unit 0.
void open_data_file(std::int64_t& unit, const std::string& file, const std::string& status,
                    const bool& readonly);
// Closes a unit of open_data_file.
void close_data_file(std::int64_t& unit);
// Typed transfers in integer mode: icount elements of `type` between the file and ints.
void read_integer_data_from_file(std::int64_t& num, std::span<std::int64_t> ints,
                                 const std::int64_t& icount, std::string_view type,
                                 const bool& is_unsigned, std::int64_t& realtype,
                                 const std::int64_t& start, const bool& start_is_byte);
void write_integer_data_to_file(std::int64_t& num, std::span<const std::int64_t> ints,
                                const std::int64_t& icount, std::string_view type,
                                const bool& is_unsigned, std::int64_t& realtype,
                                const std::int64_t& start);

}  // namespace kx
