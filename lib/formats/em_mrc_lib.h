// The MRC family: recognition of the MRC variants (pre-2000, 2000 and 2014, FEI, IMOD, CCP4) from
// an open file's bytes, the import header reader with the FEI extended-header records, and the
// export header writer of MRC 2014 and CCP4 files with its closing statistics pass.
//
// Files are open on units of the large-file layer (open_imfile). Header words are read in the
// file's number format through the typed reader and written in the host's format. Every size,
// count and offset of a header is checked against the file's length before it sizes a read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "formats/em_format_lib.h"

namespace kx {

// ---- Variant recognition ------------------------------------------------------------------------

// Variant codes of the recognisers; any other code is "MRC_UNKNOWN".
inline constexpr std::int64_t kMrcVariant2000 = 1;        // "MRC_2000": MRC 2000 or MRC 2014
inline constexpr std::int64_t kMrcVariantOld = 2;         // "MRC_OLD": pre-2000
inline constexpr std::int64_t kMrcVariantFei = 3;         // "MRC_FEI_2000": FEI (EPU)
inline constexpr std::int64_t kMrcVariantFeiOld = 4;      // "MRC_FEI_OLD"
inline constexpr std::int64_t kMrcVariantImod = 5;        // "MRC_IMOD": IMOD, 2000 header
inline constexpr std::int64_t kMrcVariantImodOld = 6;     // "MRC_IMOD_OLD": IMOD, pre-2000 header
inline constexpr std::int64_t kMrcVariantImodBinary = 7;  // "MRC_IMOD_BINARY": not an image

// The format name of a variant code.
std::string_view mrc_variant_name(std::int64_t code);

// Full recognition of the open file on `unit`. With first_call 1 the auto-detection line is
// printed (the FEI extended-header pattern prints it always). ierr 1 when a read fails; a file too
// short for a test makes that test no match. The file is back at offset 0 afterwards.
void c_mrc_guess_(const std::int64_t& unit, std::int64_t& code, const std::int64_t& first_call,
                  std::int64_t& ierr);
// Recognition among the IMOD variants (codes 5, 6, 7); ierr 1 when a read fails or the file is
// no IMOD variant (code 0).
void c_imod_guess_(const std::int64_t& unit, std::int64_t& code, std::int64_t& ierr);
// c_mrc_guess_ with the variant's name copied into `name` (blank-padded, keeping its length);
// after a failure the name is unchanged and ierr is 1.
void mrc_guess(const std::int64_t& unit, std::string& name, const bool& first_call, std::int64_t& ierr);
// c_imod_guess_ with the name as for mrc_guess.
void imod_guess(const std::int64_t& unit, std::string& name, std::int64_t& ierr);

// ---- Import header --------------------------------------------------------------------------------

// Reads the 1024-byte header of the MRC or CCP4 file on `unit` into `head` (the suite's header in
// words 1 to 256, the MRC values in the carried words 258 and 287 to 310). `name` is the variant
// name ("MRC_2000", "MRC_OLD", "MRC_FEI...", "MRC_IMOD", "MRC_IMOD_OLD", "CCP4..."); a mode
// outside the table switches the layout once, and the new name and number format go back to the
// caller. Returns the element type ("PACK", "INTG" or "REAL"), its unsigned flag, the labels as
// the 800-character header text and the bytes in front of the first image. On failure: a message,
// ierr 1 and unit 0.
void get_header_mrc(std::int64_t& unit, std::string& name, const std::string& file, std::string& type,
                    bool& is_unsigned, std::int64_t& realtype, FormatHeaderBuffer& head,
                    std::string& text, std::int64_t& header_length, const bool& print, std::int64_t& ierr);

// The size of a voxel along one axis of the map: the cell's edge along that axis over the number
// of intervals it is sampled in (MX, MY or MZ); a sampling of 0 or less stands for the map's own
// size along the axis (from NX, NY, NZ through the axis order). 0 when the edge is not above 0.
double mrc_cell_voxel(const double& cell, const std::int64_t& sampling, const std::int64_t& size);
// Whether the header of the MRC or CCP4 file `file` states one usable voxel size: cell over
// sampling (mrc_cell_voxel, the map's sizes put in x, y, z order by MAPC, MAPR, MAPS) positive and
// equal along x and y, and along z too with `three_d`; `size` receives it (the value the header
// reader stores). The words are read as the header reader reads them for the variant `name`: in
// the byte order of its layout's machine stamp, or of the other layout's when the mode is not one
// the reader knows. Reads the file's first 1024 bytes only; false for a file that cannot be read
// or gives no such size.
bool mrc_header_voxel_size(const std::string& file, const std::string& name, const bool& three_d, double& size);
// One object (image or volume) of an MRC or CCP4 file read as stored, brought into the standard
// order (columns along x, rows along y, sections along z) in place. Does nothing unless the
// header reader found another axis order; ierr 1 when the carried sizes do not fit `data`.
void mrc_standard_order(std::span<double> data, const FormatHeaderBuffer& head, std::int64_t& ierr);
// Reads the 128-byte FEI extended-header record of image `image` (from 1) and stores its defocus
// (DEFOCUS1; DEFOCUS2 and DEFANGLE 0), pixel size (PIXSIZE) and high tension (VOLTAGE). ierr 1
// (and unit 0) when the record cannot be read.
void read_mrc_fei_extended_header(std::int64_t& unit, std::int64_t& realtype, const std::int64_t& image,
                                  FormatHeaderBuffer& head, const bool& print, std::int64_t& ierr);

// With `do_it`, reads the first section record of an IMOD extended header (nint integers, then
// nreal reals) and keeps nothing; a failed read is a warning.
void read_imod_mrc_extended_header(std::int64_t& unit, const std::int64_t& ignored, std::int64_t& realtype,
                                   const std::int64_t& nint, const std::int64_t& nreal, const bool& do_it);

// ---- Export header --------------------------------------------------------------------------------

// Writes the 1024-byte MRC 2014 header (CCP4 for names beginning "CCP4") of an export file from
// the import header `imp` and its carried words; `exp` serves as the write buffer and has its 256
// header slots cleared afterwards. Types PACK, INTG and REAL become modes 0, 1 and 2; the file is
// written signed (is_unsigned false). On failure: a message, ierr 1 and unit 0.
void put_header_mrc(std::int64_t& unit, const std::string& name, const FormatHeaderBuffer& imp,
                    FormatHeaderBuffer& exp, const std::string& text, const std::string& type,
                    bool& is_unsigned, std::int64_t& ierr);

// Closing step of an MRC or CCP4 export file written by put_header_mrc (host's number format),
// once all its objects are written and before the file is closed: rewrites DMIN, DMAX, DMEAN and
// RMS with the statistics of the whole file's data (RMS the standard deviation from the mean), so
// that a stack's header describes every image and not only the first. The statistics are those
// gathered while the data were written (below), or else the data the header describes are read
// back in bounded chunks. The file position is kept. On failure (a header that does not
// describe the data written, a read or write error): a message, ierr 1 and unit 0.
void put_footer_mrc(std::int64_t& unit, std::int64_t& ierr);
// The statistics of the file are gathered while it is written: put_header_mrc starts them, and
// each piece of data written to the file hands over its bytes as they went to the file (count
// elements of `type` in the number format `realtype`, at the 0-based byte offset).
// put_footer_mrc then takes the statistics instead of reading the data back, when the pieces
// handed over are exactly the data its header describes, written one after the other.
void mrc_statistics_start(const std::int64_t& unit);
void mrc_statistics_add(const std::int64_t& unit, const std::int64_t& offset, const std::byte* file,
                        const std::int64_t& count, std::string_view type, const bool& is_unsigned,
                        const std::int64_t& realtype);

// Number of 80-character labels that hold a header text once shifted left over its leading
// blanks: 0 for a blank text, at most 10.
std::int64_t mrc_label_count(std::string_view text);

}  // namespace kx
