// Out-of-core filters of volume files: normalisation, shell mask, smoothing and morphology, and
// the Fourier filter. Every routine streams its input section by section (or line by line) and
// writes its output section by section; where random access to a volume is needed it goes
// through the plane cache (3d_bufflib.h), so memory stays bounded by the cache buffer and a few
// sections, whatever the length of the file.
//
// Failures: ec_norm3d, ec_shell3d and ec_3dfilt print their message, set ierr 1 and leave the
// decision to the caller; ec_smooth_in_3d ends the program through errline ("SMOOTH3D"). An
// output pair the failed call created is removed; an input file is never changed, except by
// ec_norm3d when the output name equals the input name (in place).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "excore/excorelib.h"

namespace kx {

// Brings the first volume of file_in to mean 0 and, with a mode beginning with "N" (NORMVAR), to
// the standard deviation `target`; any other mode (ZEROFLOAT) only subtracts the mean and sets
// target to the old deviation. Mean and deviation are those of the locations first..last
// (ec_survey, global mode); a deviation of 0 scales by 1. The result goes into file_out (type
// "REAL"), or back into the input when the names are equal. lbuf is the buffer length of both
// files (-1 line mode, 0 whole sections); buffer is handed to the survey. On return mode holds
// "GLOBAL", first and last 1 and IZLP. Messages of the survey and the complex-data refusal go to
// unit. History label "NORM3D(NORMVAR)" or "NORM3D(ZEROFLOAT)". ierr 0 or 1.
void ec_norm3d(std::string_view file_in, std::string_view file_out, std::span<double> buffer,
               const std::int64_t& lbuf, std::int64_t& first, std::int64_t& last, std::string& mode,
               double& target, const std::int64_t& unused, const bool& print, const std::int64_t& unit,
               std::int64_t& ierr);

// Turns the first volume of file_in into a shell mask in file_out: a voxel above `threshold`
// with a voxel at or below it (0 outside the volume) within diameter/2 gets `shell`, every
// other voxel `background`. n_above and n_shell count the voxels above the threshold and the
// shell voxels, n_offsets the neighbourhood's offsets (7 for a diameter of 2). routine names the
// caller in allocation failures. History label "THREED-SHELL". ierr 0 or 1.
void ec_shell3d(std::string_view file_in, std::string_view file_out, const double& diameter,
                const double& threshold, const double& shell, const double& background, std::int64_t& n_above,
                std::int64_t& n_shell, std::int64_t& n_offsets, std::string_view routine, std::int64_t& ierr);

// One neighbourhood operation on every volume first3d..last3d of file_in into file_out from
// first3d_out on. mode by its first letters: "L" LOW_PASS_FILTER (params[0] radius: the mean
// over the neighbours inside the volume), "BL" BLOBBY_FILTER (radius, percentage, threshold,
// replacement), "BI" BINARY (threshold; params[1] receives the fraction of ones), "S"
// SOFT_BINARY (radius, threshold: 1 - d/R from the nearest voxel at or above the threshold), "T"
// THINNING and "D" DILATER (radius, threshold). section (lsec values) holds one output section;
// big (lbig values) is the cache buffer, iz_pointer (one entry per section) and ibuf_pointer
// (one per resident plane) its index arrays. History label "SMOOTH3D/<mode>" on the first
// section of each volume. The output keeps the input's type; its statistics slots are 0.
void ec_smooth_in_3d(const std::int64_t& unit, std::string_view file_in, std::string_view file_out,
                     std::int64_t& first3d, std::int64_t& last3d, std::int64_t& first3d_out,
                     std::int64_t& last3d_out, const std::int64_t& lsec, std::span<double> section,
                     const std::int64_t& lbig, std::span<double> big, const std::int64_t& unused,
                     std::span<std::int64_t> iz_pointer, std::span<std::int64_t> ibuf_pointer,
                     std::string_view mode, std::span<double> params, const bool& print);

// The Fourier filter: the volumes of in.file are transformed (ec_fft3d, forward) into the pair
// ft_file from out.first on, that pair is multiplied in place by the radial filter or mask `mode`
// with `params` of the one-image arithmetic in its 3D mode (ec_arithm; CIRCLE, GAUSSIAN, BANDPASS,
// ...), and the result is transformed back (ec_fft3d, reverse) into out.file. A real cube is
// transformed without a converted copy (ec_fft3d_forward_from_real), other input is converted
// first; the way back reads ft_file and writes the real parts into out.file
// (ec_fft3d_reverse_to_real), both through a scratch file beside the output that is never
// synchronised. A real cube with one of the radial filters or masks (ec_arithm_radial) and the
// print flag off takes the three steps in three passes over one scratch file instead
// (ec_fft3d_filter_real), with the same files, values and progress lines. ft_file stays with the
// filtered transform in it, except for input with the COMPLEX slot set, whose reverse (a complex
// result) uses ft_file as its scratch pair. in.buffer is the section buffer of the transforms
// (ll_dens values), big (lbig values) their transposition buffer (the direct ways work in blocks of
// as many sections as it holds, at least one); lbuf is the buffer length of the copies and the
// arithmetic. label: the history label of all three steps ("NONE..." none). With progress or print
// a time-stamped line on unit announces each step. Only cubic volumes can be transformed; another
// shape is refused by the transform. The headers and types of in and out are cleared between the
// steps and at the end. ierr 0, or 1 after the failing step's message and "**ERROR: Cannot create
// Fourier transform (EC_3DFILT)", "**ERROR: Cannot multiply 3D with filter function (EC_3DFILT)" or
// "**ERROR: Cannot calculate reverse FT (EC_3DFILT)"; only the reverse transform writes out.file.
void ec_3dfilt(const std::int64_t& unit, const bool& progress, std::string_view mode, std::span<const double> params,
               EcFile& in, EcFile& out, std::string_view ft_file, std::string& label, const bool& info_flag,
               const std::int64_t& lbuf, std::span<double> big, const std::int64_t& lbig, const std::int64_t& ll_dens,
               bool& print, std::int64_t& ierr);

}  // namespace kx
