// Alignment of a volume to a reference: the cross-correlation and mutual correlation functions of
// two volumes, a correlation coefficient over the reference's non-zero voxels, translational
// alignment by the peak of the cross-correlation function, rotational alignment about one axis
// by polar resampling of the sections, the full rotational alignment about X, Y and Z, and the
// combined rotational and translational alignment.
//
// Volumes are nx x ny x nz doubles in the layout of 3d_dadadulib.h (y fastest, then x, then z);
// the centre is voxel (nx/2 + 1, ny/2 + 1, nz/2 + 1), integer division, where the zero shift of
// a correlation function lies (the centred transform of inc3d_fft_lib.h). Work arrays are the
// routines' own, made per call; one that cannot be had ends the run through ea_buf with its
// name. Messages are printed after an empty line on unit 6; failures give ierr 1. A volume
// shorter than its sizes say is refused with a message, never read past its end.
//
// Conventions of the rotations: a rotation about one axis by angle a turns every section
// perpendicular to that axis about its centre so that out(p) = in(c + R_axis(a)·(p - c)), R_x,
// R_y, R_z the right-handed rotations of rm3d_rot_xyz_to_rotmatrix; the full alignment
// accumulates R = R·R_x·R_y·R_z (in the order the axes are done), so that the final
// out(p) = vol(c + R·(p - c)), R the matrix of the returned Euler triple (ang_lib.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kx {

// ccf = the cross-correlation function of vol against ref: the reverse transform of
// F(vol)·conj(F(ref)), real parts, times 1/n. ccf may be vol or ref. Failures of a transform:
// "**ERROR: Cannot create forward 3D FT of volume (INC3D_CCF)" (or "... of reference ", or
// "**ERROR: Cannot create reverse 3D FT to get CCF (INC3D_CCF)"), ierr 1.
void inc3d_ccf(std::span<const double> vol, std::span<const double> ref, std::span<double> ccf,
               const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz, std::int64_t& ierr);
// The mutual correlation function: as inc3d_ccf, with every product's amplitude square-rooted
// (phase kept) and no factor 1/n; messages end in "(INC3D_MCF)", the reverse one "to get MCF ".
void inc3d_mcf(std::span<const double> vol, std::span<const double> ref, std::span<double> mcf,
               const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz, std::int64_t& ierr);
// Over the N voxels where ref is not 0 (a NaN counts), with r_vol and r_ref the root mean squares
// about zero there: ccc = 100·sum (vol/r_vol)(ref/r_ref)/N, msd = 100·sum (vol/r_vol -
// ref/r_ref)^2/N, mad = 100·sum |vol/r_vol - ref/r_ref|/N. No means are removed. With no such
// voxel, or a root mean square of 0, all three are 0.
void inc3d_ccc_non_zero(std::span<const double> vol, std::span<const double> ref, const std::int64_t& nx,
                        const std::int64_t& ny, const std::int64_t& nz, double& ccc, double& msd, double& mad);
// out = vol shifted cyclically by whole voxels onto ref: the peak p of inc3d_ccf(vol, ref) gives
// (sx, sy, sz) = centre - p, and out(i) = vol(i - s); ccc = inc3d_ccc_non_zero(out, ref). There
// is no sub-voxel refinement. Verbose: the three "Alignment shift in X direction      : " lines
// and "Alignment cross correlation CCC (%) :" after 24 blanks. Failure: "**ERROR: Cannot
// calculate CCF (INC3D_ALIGN_TRANSLATIONAL)", ierr 1, out untouched.
void inc3d_align_translational(std::span<const double> vol, std::span<const double> ref, std::span<double> out,
                               const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz, double& sx,
                               double& sy, double& sz, double& ccc, const bool& verbose, std::int64_t& ierr);

// Rotation about Z that brings vol onto ref: every section is resampled on polar rings (inner
// and outer radius as fractions of half the smaller side or in pixels, oversampling as the polar
// resampling takes it, 4 when not positive), the ring correlations of all sections are summed and
// the angle of the largest sum within angle_min ... angle_max (degrees; 360 or more apart: the
// full circle) is refined over 7 samples; the two limits come back as the range searched. out =
// every section of vol rotated by the angle with the interpolation of `interpolation` (the mode
// texts of interpol_lib.h). peak is the height of the summed correlation at the angle. Failures:
// "**ERROR: Cannot create forw. 1D FT of volume (INC3D_Z_ALIGN_ROTATIONAL)" and the like, ierr 1.
void inc3d_z_align_rotational(std::span<const double> vol, std::span<const double> ref, std::span<double> out,
                              const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                              const std::int64_t& oversampling, std::string_view interpolation,
                              const std::int64_t& loc, const double& r_inner, const double& r_outer, double& angle,
                              double& angle_min, double& angle_max, double& peak, std::string_view caller,
                              std::int64_t& ierr);
// The same about the axis "X", "Y" or "Z". The sections perpendicular to X are the nx planes of
// ny lines of nz values, those perpendicular to Y the ny planes of nz lines of nx values, so a
// volume need not be a cube. error_text is set to one blank, or to the message of a failed reverse
// transform; an axis other than the three: "**ERROR: No such axis: " + axis.
void inc3d_x_y_z_align_rotational(std::span<const double> vol, std::span<const double> ref, std::span<double> out,
                                  const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                  std::string_view axis, const std::int64_t& oversampling,
                                  std::string_view interpolation, const std::int64_t& loc, const double& r_inner,
                                  const double& r_outer, double& angle, double& angle_min, double& angle_max,
                                  double& peak, std::string_view caller, std::string& error_text,
                                  std::int64_t& ierr);

// Full rotational alignment. Mode "XYZ": each iteration aligns about X (vol into out), Y (out into
// vol) and Z (vol into out), accumulating R; "ABG" and "GBA" align about Z, Y and Z in the same
// way. The iterations stop when the three angles of one iteration sum to at most 0.01 degrees in
// magnitude. (alpha, beta, gamma) = rotoeuler(R); vol is restored and out = vol rotated by the
// triple about the centre (trilinear sampling, 0 outside); ccc = inc3d_ccc_non_zero(out, ref).
// With iterations below 1 the caller's triple is applied. current_iteration is the iteration
// under way. Each axis searches angle_min ... angle_max. Failures print their line and give
// ierr 1 (vol may then hold an intermediate volume); an unknown mode "**ERROR: Invalid mode of
// operation = " + mode + " (INC3D_ALL_ALIGN_ROTATIONAL)".
void inc3d_all_align_rotational(std::span<double> vol, std::span<const double> ref, std::span<double> out,
                                const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                std::string_view mode, const std::int64_t& iterations,
                                std::int64_t& current_iteration, const std::int64_t& oversampling,
                                std::string_view interpolation, const std::int64_t& loc, const double& r_inner,
                                const double& r_outer, const double& angle_min, const double& angle_max,
                                double& alpha, double& beta, double& gamma, double& ccc, std::string_view caller,
                                const bool& verbose, std::string& error_text, std::int64_t& ierr);

// Rotational and, when the mode begins with "TOT", translational alignment in turn, at most 10
// passes (1 without "TOT"), accumulated as 4 x 4 transforms (ang_transforms.h); stops when a pass
// shifts by at most 0.001 voxel in all ("**WARNING: Translational alignment did NOT yet
// stabilize" when pass 10 still moved). oversampling is set to 6. vol ends as the last aligned
// volume; the result is the accumulated triple and shift.
void inc3d_total_align_rot_transl(std::span<double> vol, std::span<const double> ref, std::span<double> out,
                                  const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz,
                                  std::string_view mode, const std::int64_t& rot_iterations,
                                  std::int64_t& current_iteration, std::int64_t& oversampling,
                                  std::string_view interpolation, const std::int64_t& loc, const double& r_inner,
                                  const double& r_outer, const double& angle_min, const double& angle_max,
                                  double& alpha, double& beta, double& gamma, double& sx, double& sy, double& sz,
                                  double& ccc, std::string_view caller, const bool& verbose,
                                  std::string_view error_text, std::int64_t& ierr);

}  // namespace kx
