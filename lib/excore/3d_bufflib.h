// The plane cache: voxel-by-voxel random access to a volume that stays in an image file. The
// IZLP sections (planes) of one volume are read into the caller's buffer plane by plane, on
// demand, and as many planes as fit are kept resident; when the buffer is full the resident plane
// farthest from the one wanted is replaced, and when the volume is written through the cache the
// replaced plane is written back first.
//
// The cache has no storage of its own: its state is the caller's PlaneCache, passed to every
// routine. Plane z of volume loc3d is location (loc3d - 1)*IZLP + z of the file; a plane holds
// IXLP lines of IYLP values (twice as many for complex data), P values in all, and slot s
// occupies big_3d_buff[(s - 1)*P ... s*P - 1]. Voxel (ix, iy, iz) is
// big_3d_buff[i_z_pointer(iz) + (ix - 1)*IYLP + iy - 2] (i_z_pointer counts from 1); the voxel
// routines take IXLP and IYLP from the header and IZLP from the cache.
//
// Calling order: open the pair (openim) into num and idat, init_3d_buffer once, any number of
// get_voxel_buf and put_voxel_buf, exit_3d_buffer once when the volume was written through the
// cache. A loc3d below 1 is set to 1 by every routine.
//
// Failures: a plane that cannot be read or written (getplane and dumplane report it and clear the
// file handle) gives the error flag 1; the plane is then not resident, and a later write-back
// never writes a plane whose read failed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "imagefile/idat_lib.h"

namespace kx {

struct PlaneCache {
    std::span<double> big_3d_buff;          // the plane slots, one after the other
    std::span<std::int64_t> i_z_pointer;    // IZLP entries: first index (from 1) of plane z, 0 when absent
    std::span<std::int64_t> i_buf_pointer;  // at least max_sections entries: the plane in slot s
    std::int64_t max_buff_size = 0;         // values of big_3d_buff the cache may use
    std::int64_t max_sections = 0;          // set by init_3d_buffer: number of slots
    std::int64_t num_current_sections = 0;  // slots in use, filled from slot 1 upwards
    std::int64_t mode_3d_buff = 0;          // set by init_3d_buffer: 1 usable, -1 one plane does not fit
    bool write_buffer = false;              // the volume is written through the cache
    std::int64_t ixlp = 0, iylp = 0, izlp = 0;
    // The open file, passed through to getplane and dumplane.
    std::int64_t num = 0;
    Idat idat;
    std::string name = std::string(80, ' ');
    std::string history = std::string(228, ' ');
    std::string progdat = std::string(52, ' ');
    std::string type = std::string(4, ' ');
    std::string status = std::string(8, ' ');
    bool is_complex = false;
};

// Sets the cache up. IXLP or IYLP below 1: both from the header; IZLP below 1: from the header.
// A plane longer than max_buff_size (or than big_3d_buff, or pointer arrays too short for the
// sizes) gives mode_3d_buff -1 and nothing else is set. Otherwise max_sections =
// min(max_buff_size/P, IZLP), mode 1, no plane resident. When the volume is written through the
// cache and the status is not "OLD", every plane of it is written as zeros first (from the
// section work buffer, which must hold one plane), so that planes can later be read and written
// in any order; planes beyond the end of the data file get only their headers, the file being
// lengthened to the volume's end (what it does not hold reads as zeros).
void init_3d_buffer(std::int64_t& loc3d, PlaneCache& cache, std::span<double> section);

// value = voxel (ix, iy, iz), its plane made resident when it is not; error 0. A voxel outside
// the volume reads 0 and leaves the error flag as it was.
void get_voxel_buf(std::int64_t& loc3d, double& value, const std::int64_t& ix, const std::int64_t& iy,
                   const std::int64_t& iz, PlaneCache& cache, std::int64_t& ierr);
// Stores the voxel likewise; a voxel outside the volume is ignored.
void put_voxel_buf(std::int64_t& loc3d, const double& value, const std::int64_t& ix, const std::int64_t& iy,
                   const std::int64_t& iz, PlaneCache& cache, std::int64_t& ierr);

// Makes plane z resident: a free slot when there is one, else the slot whose plane is farthest
// from z (the first on ties), its plane written back first when writing. A plane outside 1..IZLP
// changes nothing.
void get_plane_buf(std::int64_t& loc3d, PlaneCache& cache, const std::int64_t& z, std::int64_t& ierr);

// Finishes a cache the volume was written through: every resident plane is written back, error
// 0, no slot in use. A read-only cache prints "**WARNING: 3D File is NOT flushed to disk" and
// gives error 1; an unusable one (mode -1) returns at once. A complex flag with a type other than
// "COMP" is fatal ("**ERROR: inconsistent COMP type definition", EXIT_3D_BUFFER).
void exit_3d_buffer(std::int64_t& loc3d, PlaneCache& cache, std::int64_t& ierr);

}  // namespace kx
