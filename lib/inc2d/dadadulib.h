// Image locations in memory and their file glue: one location of an open pair read or written
// together with its header (getplane, dumplane), and the 2D faces of the volume file routines
// (inc3d_io_lib.h), each running its volume routine with one section per location.
//
// A location is one 2D section of a pair, numbered from 1; a volume occupies IZLP consecutive
// locations. Texts: element type 4 characters, status 8, image name 80, history 228, program
// text 52; outputs keep their sizes. num is the data unit of an open pair, 0 after any failure
// (the message of the routine that failed goes to unit 6); nothing here ends the program.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "imagefile/idat_lib.h"

namespace kx {

// Reads the header (read_head) and the data (read_imag: IXLP*IYLP values, twice as many for
// COMP) of location loc. Failure: "**ERROR: Cannot read header (GETPLANE)" or "**ERROR: Cannot
// read image densities (GETPLANE)", num 0; a failed header read leaves idat as it was and blank
// texts, a failed data read zeroed values.
void getplane(std::int64_t& num, Idat& idat, const std::int64_t& loc, std::span<double> dens, std::string& type,
              std::string& name, std::string& history);
// getplane of a REAL location in single precision (the values as they stand in the file). A
// location of another type: false, its header read as above and nothing else, num kept; true
// otherwise, with the failures of getplane.
bool getplane(std::int64_t& num, Idat& idat, const std::int64_t& loc, std::span<float> values, std::string& type,
              std::string& name, std::string& history);

// Writes the data, then the header, of location |loc|, and keeps the counts of the first header
// up to date while a file grows: at every tenth location of a stack (IZLP 1) and at the last
// section of every volume (L a multiple of IZLP), when the first header counts fewer locations,
// IFOL becomes L - 1 and I4LP L / IZLP (at least 1); the first header (with its own image name
// and history) is then rewritten and the caller's idat holds it. A negative loc writes location
// -loc without that update. An IZLP of 0 in idat becomes 1. Failures: "**ERROR: Cannot dump
// image densities (DUMPLANE)", "**ERROR: Cannot dump image header (DUMPLANE)" (the first header
// untouched), "**ERROR: Cannot read first header (DUMPLANE)", "**ERROR: Cannot update first
// header (DUMPLANE)"; num 0.
void dumplane(std::int64_t& num, Idat& idat, const std::int64_t& loc, std::string_view progdat,
              std::string_view status, std::string_view history, std::span<const double> dens,
              std::string_view type, std::string_view name);
// dumplane of single-precision values into a REAL location (type REAL in idat); another type
// fails as a failed data write does.
void dumplane(std::int64_t& num, Idat& idat, const std::int64_t& loc, std::string_view progdat,
              std::string_view status, std::string_view history, std::span<const float> values,
              std::string_view type, std::string_view name);

// inc3d_openim with nz 1 and i4lp = nimages (below 1: 1); afterwards nimages = the I4LP that
// opening settled (an existing stack: its number of images; a file of volumes: its volumes).
void inc2d_openim(std::int64_t& num, std::string_view file, Idat& idat, std::int64_t& lbuf,
                  std::string_view status, std::string& type, std::int64_t& nx, std::int64_t& ny,
                  std::int64_t& nimages);
// closeim.
void inc2d_closeim(std::int64_t& num, Idat& idat);

// checkup_3d without a volume range: for a stack the location range first..last is corrected
// (0, 0: all); for a file of volumes the range of all their sections comes back. nloc: the
// number of locations of the file.
void checkup_2d(const Idat& idat, std::string_view type, bool& is_comp, std::int64_t& first, std::int64_t& last,
                std::int64_t& nloc, std::int64_t& nx, std::int64_t& ny);
// checkout_3d for an output file of 2D images: first2 = max(1, first2), last2 = max(first2,
// first2 + last1 - first1); the new sizes (below 1: the file's) must equal the file's; the
// header gets the sizes, IZLP 1 and I4LP = max(the file's, last2). An output file of volumes is
// taken as the stack of its sections. A size mismatch (reported as checkout_3d does) sets ierr
// 1; otherwise ierr is left as the caller set it.
void checkout_2d(Idat& idat, std::string_view type, bool& is_comp, const std::int64_t& first1,
                 const std::int64_t& last1, std::int64_t& first2, std::int64_t& last2, std::int64_t& nx,
                 std::int64_t& ny, std::int64_t& ierr);

// The header of location loc (as inc3d_read_head does for a volume).
void inc2d_read_head(std::int64_t& num, const std::int64_t& loc, Idat& idat, std::string& type, std::string& name,
                     std::string& history);
// The header of location loc written (as inc3d_write_head does for one section).
void inc2d_write_head(std::int64_t& num, const std::int64_t& loc, Idat& idat, std::string_view type,
                      std::string_view name, std::string_view progdat, std::string_view status,
                      std::string_view history);
// The data of location loc, one section also in a file of volumes.
void inc2d_read_dens2d(std::int64_t& num, const std::int64_t& loc, std::string_view type, const Idat& idat,
                       std::span<double> dens);
// inc3d_write_dens3d with nz 1: nx, ny, IZLP 1 and type go into idat, dens is written as loc.
void inc2d_write_dens2d(std::int64_t& num, const std::int64_t& loc, std::string_view type, Idat& idat,
                        const std::int64_t& nx, const std::int64_t& ny, std::span<const double> dens);
// Header and data of location loc, with the messages of inc3d_read_head_and_dens3d.
void inc2d_read_head_and_dens2d(std::int64_t& num, Idat& idat, const std::int64_t& loc, std::span<double> dens,
                                std::string& type, std::string& name, std::string& history);
// inc3d_write_dens3d with the sizes of idat (IZLP at least 1), then inc3d_write_head, at loc;
// no message of its own.
void inc2d_write_head_and_dens2d(std::int64_t& num, Idat& idat, const std::int64_t& loc,
                                 std::span<const double> dens, std::string_view progdat, std::string_view status,
                                 std::string_view type, std::string_view name, std::string_view history);

// inc3d_open_grab3d_close with one section per location: opens the file read-only ("OLD"; the
// status is not used), reads location loc and closes it. A file of volumes is read as the
// stack of its sections.
void inc2d_open_grab2d_close(std::int64_t& num, std::string_view file, std::string_view status, std::string& type,
                             Idat& idat, const std::int64_t& loc, std::int64_t& nx, std::int64_t& ny,
                             std::span<double> dens, std::string& name, std::string& history);
// inc3d_open_save3d_close with nz 1: writes location loc (IMN = I4LP = loc) and closes.
void inc2d_open_save2d_close(std::int64_t& num, std::string_view file, std::string_view status,
                             std::string_view type, const Idat& idat, const std::int64_t& loc,
                             const std::int64_t& nx, const std::int64_t& ny, std::span<const double> dens,
                             std::string_view name, std::string_view history, std::string_view progdat);
// inc3d_open_preset_4d_close with nz 1 and i4lp = nimages: the same image at locations
// 1..nimages; status "OPEN" uses (and leaves open) the pair of num and idat.
void inc2d_open_preset_4d_stack_close(std::int64_t& num, std::string_view file, std::string_view status,
                                      std::string_view type, Idat& idat, const std::int64_t& nx,
                                      const std::int64_t& ny, const std::int64_t& nimages,
                                      std::span<const double> dens, std::string_view name,
                                      std::string_view history, std::string_view progdat);
// A blank file name becomes "DEBUG_IMAGE" in the caller's argument (blank-padded to its size, a
// shorter argument grown to hold the name); then
// inc3d_save3d with nz 1.
void inc2d_save2d(std::string& file, std::span<const double> dens, const std::int64_t& nx, const std::int64_t& ny,
                  std::string_view type);

}  // namespace kx
