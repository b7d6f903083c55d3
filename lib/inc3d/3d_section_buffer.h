// Element addresses of voxels, and the section buffer through which a program works on one
// volume of an image file plane by plane.
//
// Element address of voxel (ix, iy, iz) of an nx x ny x nz volume, all from 1:
// a = iy + ny*((ix - 1) + nx*(iz - 1)), y running fastest; element a of a complex volume is the
// pair at positions 2a - 1 (real) and 2a (imaginary). The reverse direction is
// inc3d_iaddress_to_3dcoos_real of 3d_dadadulib.h.
//
// Section buffer: buf (buflen doubles), an index table (one entry a section) and a status, all
// the caller's. When buf holds the whole volume (S*nz values, S = IXLP*IYLP of the header, twice
// that for complex data) get_3d_volume reads every section once (status 1) and the plane
// routines then work in memory; otherwise (status -1) they read and write the file directly.
// Entry i of the index table is the position in buf (from 1) of section i, 0 for a section that
// is not in the buffer; a plane routine meeting such a section goes to the file. Volume loc3d of
// the file is the run of 2D locations nz*(loc3d - 1) + 1 ... nz*loc3d, nz = IZLP. Sections are
// read with getplane and written with dumplane (inc2d/dadadulib.h), which set the unit to 0 when
// they fail; the routines here then give ierr 1.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "imagefile/idat_lib.h"

namespace kx {

// The element address of (ix, iy, iz); -1 when a coordinate lies outside 1 ... its size.
void inc3d_3dcoos_to_iaddress_real(const std::int64_t& ix, const std::int64_t& iy, const std::int64_t& iz,
                                   const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                   std::int64_t& address);
// 2a - 1 and 2a for the element address a; both -1 outside.
void inc3d_3dcoos_to_iaddress_comp(const std::int64_t& ix, const std::int64_t& iy, const std::int64_t& iz,
                                   const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                   std::int64_t& real_address, std::int64_t& imag_address);

// Reads sections first ... last of volume loc3d (loc3d below 1: 1; first outside 1 ... nz: 1;
// last below 1 or above nz: nz; all written back) into buf, one after the other from position 1,
// and sets their index entries (the others 0); plane is a work array of one section. status
// becomes 1 (when it was not positive) and ierr 0. A buffer smaller than the whole volume
// ("**WARNING: 3D buffer inactive") or an index table shorter than nz ("**WARNING: Buffer for
// sections of 3D volume inactive"), each followed by "           Ex core calculation can take
// some time", gives status -1, ierr unchanged and nothing read. A failed read: ierr 1, the
// sections before it stay in the buffer.
void get_3d_volume(std::span<double> buf, std::span<std::int64_t> index, const std::int64_t& buflen,
                   const std::int64_t& index_capacity, std::int64_t& status, std::span<double> plane,
                   std::int64_t& loc3d, std::int64_t& first, std::int64_t& last, std::int64_t& num, Idat& idat,
                   std::string& type, std::string& name, std::string& history, const bool& is_complex,
                   std::int64_t& ierr);

// Section `section` of volume loc3d into plane: from buf when status is positive and the section
// is in the buffer, else from the file. `first` is the first section get_3d_volume read; it is
// taken for the caller's bookkeeping only, as the index table is addressed by section number.
// ierr 1 when the read fails or the section lies outside 1 ... nz.
void get_3d_plane(std::span<const double> buf, std::span<const std::int64_t> index, const std::int64_t& status,
                  std::span<double> plane, std::int64_t& loc3d, const std::int64_t& section,
                  const std::int64_t& first, std::int64_t& num, Idat& idat, std::string& type, std::string& name,
                  std::string& history, const bool& is_complex, std::int64_t& ierr);

// plane into section `section` of volume loc3d: into buf when status is positive and the section
// is in the buffer, else written to the file with dumplane (progdat, status text, history, type
// and name as dumplane takes them). ierr 1 when the write fails or the section is outside.
void put_3d_plane(std::span<double> buf, std::span<const std::int64_t> index, const std::int64_t& status,
                  std::span<const double> plane, std::int64_t& loc3d, const std::int64_t& section,
                  const std::int64_t& first, std::int64_t& num, Idat& idat, std::string_view type,
                  std::string_view name, std::string_view progdat, std::string_view file_status,
                  std::string_view history, const bool& is_complex, std::int64_t& ierr);

// Writes the buffered sections first ... last (cut to 1 ... nz) of volume loc3d back to the
// file. Returns at once, ierr unchanged, when guard (the status of get_3d_volume) is not positive
// or the buffer cannot hold the volume: an inactive buffer holds nothing to write. A section not
// in the buffer is skipped. A failed write: ierr 1 and a stop there.
void put_3d_volume(std::span<const double> buf, std::span<const std::int64_t> index, const std::int64_t& buflen,
                   const std::int64_t& guard, std::span<double> plane, std::int64_t& loc3d,
                   const std::int64_t& first, const std::int64_t& last, std::int64_t& num, Idat& idat,
                   std::string_view type, std::string_view name, std::string_view progdat,
                   std::string_view file_status, std::string_view history, const bool& is_complex,
                   std::int64_t& ierr);

}  // namespace kx
