// Volumes of the suite's image file pair: opening a pair for volume work, checking requested
// volume ranges against a file, reading and writing one volume's headers and densities, and the
// one-call routines that open, read or write one volume and close again.
//
// Volume location n of a file whose volumes have nz = IZLP sections covers the 2D locations
// nz*(n - 1) + 1 ... nz*n; a file with IZLP <= 1 is a stack of 2D images, IFOL + 1 of them. A
// volume buffer holds the sections one after the other, nx*ny values a section (IXLP lines of
// IYLP values; twice as many for "COMP"), in the layout of 3d_dadadulib.h.
//
// The unit argument is the data unit of an open pair (imagelib.h); 0 means "not open" and is how
// every routine here reports failure, after its message in free form on unit 6 (each message
// after an empty line). Nothing here ends the program. The routines read into and write from the
// caller's buffers directly, section by section through the chunked transfers of the pair layer,
// and hold no copy of a volume. A buffer too small for the volume is refused before anything is
// read or written; a read that fails leaves the caller's header as it was, blank texts, and no
// values of an earlier volume in the part of the buffer that was not read.
//
// Texts: element type 4 characters, image name 80, history 228; outputs keep their sizes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "imagefile/idat_lib.h"

namespace kx {

// Opens a pair for volume work. nz and i4lp below 1 become 1; a blank status counts as
// "UNKNOWN". For "NEW" and "UNKNOWN" the sizes nx, ny, nz, i4lp (and 1 for I5LP, I6LP) go into
// idat before openim. For "OLD" they come back from the file: a stack of 2D images gives nz 1 and
// i4lp = IFOL + 1 (stored as IZLP 1, I4LP, I5LP 1, I6LP 1), a volume file with at most one
// volume i4lp 1. type is the element type of a new pair and receives that of an existing one.
// Failure: "**ERROR: Cannot open 3D volume file " + name and "         (INC3D_OPENIM)", num 0.
void inc3d_openim(std::int64_t& num, std::string_view file, Idat& idat, std::int64_t& lbuf,
                  std::string_view status, std::string& type, std::int64_t& nx, std::int64_t& ny,
                  std::int64_t& nz, std::int64_t& i4lp);
// Closes a pair opened by inc3d_openim (closeim).
void inc3d_closeim(std::int64_t& num, Idat& idat);

// Corrects a requested input range against the header of a file.
// Volume file (IZLP > 1): the volumes first3d..last3d (first3d 0: from 1; last3d below 1: to the
// last volume when no first3d is given, else the one volume first3d) cut to 1..i4lp; first2d,
// last2d become the sections of that range, all2d = IFOL + 1.
// Stack (IZLP <= 1): the images first3d..last3d when either is not 0, else first2d..last2d (a
// first below 1 means 1, and with it a last below 1 means the last image; a last below 1 with a
// first given means that one image), cut to 1..IFOL + 1; first3d = last3d = 1, nz = 1,
// all2d = i4lp = IFOL + 1.
// A range that had to be corrected prints "**WARNING: Incorrect 3D location numbers" (stack:
// "**WARNING: Incorrect location numbers") and "           corrected to first,last" between
// empty lines. i4lp and i5lp below 1 become 1; is_comp: type or the header's TYPE is "COMP".
void checkup_3d(const Idat& idat, std::string_view type, std::int64_t& first3d, std::int64_t& last3d,
                std::int64_t& first2d, std::int64_t& last2d, std::int64_t& all2d, std::int64_t& nx,
                std::int64_t& ny, std::int64_t& nz, std::int64_t& i4lp, std::int64_t& i5lp, bool& is_comp);

// Settles the output range of a copy into the file whose header is idat. nx, ny, nz, i4lp, i5lp
// come in as the sizes of the new data (below 1: as in the file) and go out as the file's.
// Volume file: the first output volume is the wanted `first` cut to 1..i4lp + 1, last3d_out =
// first + last3d - first3d (at least first), first2d_out..last2d_out its sections; the new X, Y
// and Z sizes must equal the file's. Stack: first2d_out = max(1, first), first = last3d_out = 1,
// last2d_out = first2d_out + last2d - first2d (at least first2d_out); X and Y must be equal.
// A mismatch prints the "Dimensions of old image(s) in output file" lines with the old and new
// sizes and gives ierr 1, the header unchanged. Otherwise i4lp = the largest of the file's, the
// last output location and the new one, the sizes go into the header, ierr 0.
void checkout_3d(Idat& idat, std::string_view type, bool& is_comp, const std::int64_t& first3d,
                 const std::int64_t& last3d, std::int64_t& first, std::int64_t& last3d_out,
                 const std::int64_t& first2d, const std::int64_t& last2d, std::int64_t& first2d_out,
                 std::int64_t& last2d_out, std::int64_t& nx, std::int64_t& ny, std::int64_t& nz,
                 std::int64_t& i4lp, std::int64_t& i5lp, std::int64_t& ierr);

// Reads the header of volume loc3d: that of 2D location (loc3d - 1)*max(IZLP, 1) + 1, IZLP taken
// from the caller's idat, through read_head; IZLP then at least 1. Failure: "**ERROR: Cannot
// read header (INC3D_READ_HEAD)", num 0.
void inc3d_read_head(std::int64_t& num, const std::int64_t& loc3d, Idat& idat, std::string& type,
                     std::string& name, std::string& history);
// Reads the max(IZLP, 1) sections of volume loc3d one after the other into dens, as doubles.
// Failure: "**ERROR: Cannot read densities (INC3D_READ_DENS3D)", num 0.
void inc3d_read_dens3d(std::int64_t& num, const std::int64_t& loc3d, std::string_view type, const Idat& idat,
                       std::span<double> dens);
// inc3d_read_head, then inc3d_read_dens3d; a failure adds "**ERROR: Cannot read header
// (INC3D_READ_HEAD_AND_DENS3D)" or "**ERROR: Cannot read densities (INC3D_READ_HEAD_AND_DENS3D)".
void inc3d_read_head_and_dens3d(std::int64_t& num, Idat& idat, const std::int64_t& loc3d, std::span<double> dens,
                                std::string& type, std::string& name, std::string& history);

// Stores nx, ny, max(nz, 1) and type into idat and writes the sections of volume loc3d from
// consecutive parts of dens. Failure: "**ERROR: Cannot dump densities (INC3D_WRITE_DENS3D)", num 0.
void inc3d_write_dens3d(std::int64_t& num, const std::int64_t& loc3d, std::string_view type, Idat& idat,
                        const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                        std::span<const double> dens);
// IZLP at least 1 and an I4LP of 0 made 1, then one header per section of volume loc3d: the
// first with progdat and history, the others with blank ones. Afterwards idat holds the header
// of the volume's first section. Failure: "**ERROR: Cannot write header (INC3D_WRITE_HEAD)", num 0.
void inc3d_write_head(std::int64_t& num, const std::int64_t& loc3d, Idat& idat, std::string_view type,
                      std::string_view name, std::string_view progdat, std::string_view status,
                      std::string_view history);
// The densities (sizes from the header, nz at least 1), then the headers of volume loc3d; a
// failure adds "**ERROR: Cannot dump densities (INC3D_WRITE_HEAD_AND_DENS3D)" or "**ERROR:
// Cannot dump header (INC3D_WRITE_HEAD_AND_DENS3D)".
void inc3d_write_head_and_dens3d(std::int64_t& num, Idat& idat, const std::int64_t& loc3d,
                                 std::span<const double> dens, std::string_view progdat, std::string_view status,
                                 std::string_view type, std::string_view name, std::string_view history);

// Opens the file read-only ("OLD", whatever status says), reads volume loc3d (an image of a
// stack) with its header into idat and dens, and closes it; num keeps its non-zero value when
// the volume was read. A loc3d below 1: "**ERROR: No locations specified
// (INC3D_OPEN_GRAB3D_CLOSE)". A volume beyond the file: "**WARNING: 3D loc wanted is larger then
// volumes available" with the wanted number and the count, the file closed, num 0. Failures to
// open or read: "**ERROR: Cannot open 3D volume file " + name, or "**ERROR: Cannot read 3D
// volume " + name + "," + loc3d, and "         (INC3D_OPEN_GRAB3D_CLOSE)"; the file closed, num 0.
void inc3d_open_grab3d_close(std::int64_t& num, std::string_view file, std::string_view status, std::string& type,
                             Idat& idat, const std::int64_t& loc3d, std::int64_t& nx, std::int64_t& ny,
                             std::int64_t& nz, std::span<double> dens, std::string& name, std::string& history);

// Writes dens as volume loc3d of the file and closes it. Status "OLD" for loc3d >= 2, else the
// caller's ("UNKNOWN" when it has fewer than three characters). The inherited fields of idat,
// name and history are taken over into a header of the routine's own (takeover). Into an existing
// file the volume must match the file's volumes (nx, ny, nz and type) and may be at most one past
// its last volume. Afterwards IMN = loc3d*nz and I4LP = loc3d, and the pair is closed (counts
// settled); num keeps its non-zero value. Failures: "**ERROR: Cannot open 3D volume file " + name,
// or "**ERROR: Cannot dump 3D volume to " + name + "," + loc3d, and "         (INC3D_OPEN_SAVE3D_CLOSE)";
// num 0. A failed write leaves an existing file with its former counts and removes a pair this
// call created.
void inc3d_open_save3d_close(std::int64_t& num, std::string_view file, std::string_view status,
                             std::string_view type, const Idat& idat, const std::int64_t& loc3d,
                             const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                             std::span<const double> dens, std::string_view name, std::string_view history,
                             std::string_view progdat);

// Writes the same volume dens as volumes 1..i4lp. A blank status counts as "UNKNOWN". Unless the
// status is "OPEN" (num and idat then describe a pair that is already open and stays open), idat
// is cleared, the file opened with the sizes nx, ny, nz, i4lp, and at the end I4LP = i4lp,
// IMN = i4lp*nz and the pair closed. Failures: "**ERROR: Cannot open 3D volume file " + name, or
// "**ERROR: Cannot dump 3D volume to " + name + "," + volume, and
// "         (INC3D_OPEN_PRESET_4D_CLOSE)"; num 0 (a pair opened here is closed, and removed when
// this call created it).
void inc3d_open_preset_4d_close(std::int64_t& num, std::string_view file, std::string_view status,
                                std::string_view type, Idat& idat, const std::int64_t& nx, const std::int64_t& ny,
                                const std::int64_t& nz, const std::int64_t& i4lp, std::span<const double> dens,
                                std::string_view name, std::string_view history, std::string_view progdat);

// Dumps a volume for debugging: location 1 of the pair `file` ("DEBUG_VOLUME" when blank), status
// "UNKNOWN", a cleared header, the file name's first 80 characters as image name, a blank history
// and progdat "INC3D_SAVE3D". Failure: "**ERROR: Cannot dump 3D volume to " + name + ",1" and
// "         (INC3D_SAVE3D)"; no error code.
void inc3d_save3d(std::string_view file, std::span<const double> dens, const std::int64_t& nx,
                  const std::int64_t& ny, const std::int64_t& nz, std::string_view type);

// ---- Shared with the 2D file routines -----------------------------------------------------------
namespace inc3d_io_detail {

// The header of 2D location loc through read_head; on failure idat is put back as it was, the
// texts are blanked and `message` is printed (num 0).
void read_head_at(std::int64_t& num, const std::int64_t& loc, Idat& idat, std::string& type,
                  std::string& name, std::string& history, std::string_view message);
// nsec sections from 2D location first on into dens (element type `type`); on failure the part
// of the volume not read is zeroed and `message` printed (num 0). `routine` names the routine in
// the report of a buffer that is too small.
void read_sections(std::int64_t& num, const std::int64_t& first, const std::int64_t& nsec, std::string_view type,
                   const Idat& idat, std::span<double> dens, std::string_view routine, std::string_view message);
// The section headers of inc3d_write_head for nsec sections from 2D location first on (IZLP at
// least 1, an I4LP of 0 made 1, its message on failure).
void write_heads(std::int64_t& num, const std::int64_t& first, const std::int64_t& nsec, Idat& idat,
                 std::string_view type, std::string_view name, std::string_view progdat, std::string_view status,
                 std::string_view history);
// The read of the open-grab-close routines: with as_sections a file of volumes is taken as the
// stack of its sections, so that loc is a 2D location.
void grab(std::int64_t& num, std::string_view file, std::string& type, Idat& idat, const std::int64_t& loc,
          std::int64_t& nx, std::int64_t& ny, std::int64_t& nz, std::span<double> dens, std::string& name,
          std::string& history, bool as_sections);

}  // namespace inc3d_io_detail

}  // namespace kx
