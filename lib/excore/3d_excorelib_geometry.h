// Geometry of volume files, streamed from file to file: rotation and shift through the plane
// cache, zoom, shift and resizing section by section, and interpolation of irregularly spaced
// sections onto integer heights. Voxel coordinates count from 1: x the line index (1..IXLP),
// y the pixel index (1..IYLP), z the section index (1..IZLP). Memory stays bounded by the plane
// caches and a few sections, whatever the file's length.
//
// Every routine reports a failure on the terminal and returns ierr 1 (0 on success); an output
// file the call created is removed again after a failure.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "inc3d/ang_lib.h"

namespace kx {

// out(i) = m(i,1)·v(1) + m(i,2)·v(2) + m(i,3)·v(3) for m stored column by column; out may be v.
void matvecmul(const rot_matrix& m, const vec3& v, vec3& out);

// Rotates the volumes first..last of `in` (corrected by checkup_3d) about `centre` into the
// volumes from first_out of `out` (last_out set): out(p) = in(M·(p - c) + c) with M the
// rotmatrix of `euler` (its transpose with `inverse`), trilinear, 0 outside. A centre of
// (0, 0, 0) becomes (IXLP/2 + 1, IYLP/2 + 1, IZLP/2 + 1) in floating point and is written back.
// The output has the input's sizes and type; history label "ROTATE3D".
void ec_rotate3d(std::string_view in, std::int64_t& first, std::int64_t& last, std::string_view out,
                 std::int64_t& first_out, std::int64_t& last_out, const vec3& euler, vec3& centre,
                 const bool& inverse, const bool& print, std::int64_t& ierr);

// Shifts the first volume of `in` by (dx, dy, dz) voxels into the new volume file `out`:
// out(x, y, z) = in(x - dx, y - dy, z - dz), trilinear, 0 from outside (not cyclic). History
// label "THREED-TRANSLATE". Complex input is refused.
void ec_translate3d(std::string_view in, std::string_view out, const double& dx, const double& dy,
                    const double& dz, const bool& print, std::int64_t& ierr);

}  // namespace kx
