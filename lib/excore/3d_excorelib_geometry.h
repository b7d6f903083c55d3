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

// A section-by-section resampling of ec_blowup3d.
struct EcResample3d {
    std::string mode;            // by its first characters: "BLOWUP", "ZOOM" or "SHIFT"
    std::array<double, 4> p{};   // BLOWUP: new IXLP, IYLP, IZLP (nearest integers); ZOOM: factors
                                 // along x, y, z; SHIFT: dx, dy, dz and p[3] >= 1 for a cyclic shift
    std::int64_t progress_unit = 6;
    std::int64_t ixlp = 0, iylp = 0, izlp = 0;  // out: the output sizes
    std::string label;                          // out: history label of the last section written
};

// Resamples the volumes first..last of `in` (corrected by checkup_3d) into REAL volumes from
// first_out of `out` (last_out set), one output section at a time from the two input sections
// that bracket it along z, each first resampled in x and y by the mode's 2D operation
// (inc2d_blow_up, inc2d_zoom, inc2d_shift_cyclical), then blended linearly. Source height of
// output section k: BLOWUP (k - zc2)·IZLP1/IZLP2 + zc1, ZOOM (k - zc2)/zoom_z + zc1, SHIFT k - dz,
// with zc = IZLP/2 + 1. A bracket reaching beyond the volume wraps periodically for BLOWUP and
// a cyclic SHIFT and gives a section of 0 otherwise; a height of exactly IZLP1 is the last
// section itself. History label "BLOWUP3D/" and the mode, once per volume; statistics 0;
// PIXSIZE divided by the size ratio when it is the same on every axis, else 0.
void ec_blowup3d(std::string_view in, std::int64_t& first, std::int64_t& last, std::string_view out,
                 std::int64_t& first_out, std::int64_t& last_out, EcResample3d& op, const bool& print,
                 std::int64_t& ierr);

// Puts the sections of the first volume of `in`, taken at the heights listed by the first
// number of each data line of the PLT file `plt` (at most IZLP heights, expected to ascend), onto
// the integer heights 1..IZLP of the new volume `out` of the input's sizes and type: output
// section k is the linear blend of the two input sections whose heights bracket k, and 0 below
// the first height or above the last. first and last come back as 1 and the number of heights
// used, first_out and last_out as 1 and IZLP, ixlp and iylp as the output's. The headers are
// printed; `print` adds a progress line per output section. `routine` names the caller in
// allocation-failure messages.
void ec_zinterpolate3d(std::string_view in, std::int64_t& first, std::int64_t& last, std::string_view out,
                       std::int64_t& first_out, std::int64_t& last_out, std::int64_t& ixlp, std::int64_t& iylp,
                       std::string_view plt, std::string_view label, std::string_view routine, const bool& print,
                       std::int64_t& ierr);

}  // namespace kx
