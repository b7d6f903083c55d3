// Spectra, correlation functions and complex conversions of volumes held in memory.
//
// Volume: nx*ny*nz doubles in the layout of inc3d/3d_dadadulib.h (y fastest, then x, then z); a
// complex volume holds nx*ny*nz pairs (real, imaginary). Transforms are those of inc3d_fft
// (inc3d/inc3d_fft_lib.h): centred at (nx/2 + 1, ny/2 + 1, nz/2 + 1), the forward transform
// unscaled, the backward one scaled by 1/(nx*ny*nz). Phases are in degrees. A 2D image is a
// volume with nz = 1.
//
// The spectrum and correlation routines use one complex work volume of 2*nx*ny*nz doubles for
// the call; one that cannot be allocated ends the program (ea_buf). Sizes below 1, or data that
// do not fit the spans passed, are refused with a message (the count-guard message of the vector
// primitives), outputs untouched, ierr 1 where there is one. Every failure is printed after an
// empty line with the routine's name in parentheses. Not reentrant (the transform plans are shared).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "imagefile/idat_lib.h"

namespace kx {

// ---- spectra and correlation functions ----------------------------------------------------------

// dens := |F| of the real volume (work "DENS_LOCAL"). A failed transform: "**ERROR: Cannot
// create forward 3D FT (INC3D_AMPLITUDE)", ierr 1, dens unchanged.
void inc3d_amplitude(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                     const std::int64_t& nz, std::int64_t& ierr);
// dens := |F|^2, the power spectrum (messages name INC3D_POWER).
void inc3d_power(std::span<double> dens, const std::int64_t& nx, const std::int64_t& ny,
                 const std::int64_t& nz, std::int64_t& ierr);
// out := the real parts of the backward transform of |F|^2 (the autocorrelation function, zero
// shift at the centre; its centre value is the sum of the squared input values), work
// "DENS_LOCAL_OUT". Failures: "**ERROR: Cannot create forward 3D FT (INC3D_ACF)" or
// "**ERROR: Cannot create reverse 3D FT (INC3D_ACF)", ierr 1, out unchanged. in and out may be
// the same array.
void inc3d_acf(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
               const std::int64_t& ny, const std::int64_t& nz, std::int64_t& ierr);
// The same with |F| (the self-correlation function; messages name INC3D_SCF).
void inc3d_scf(std::span<const double> in, std::span<double> out, const std::int64_t& nx,
               const std::int64_t& ny, const std::int64_t& nz, std::int64_t& ierr);

// ---- complex conversions ------------------------------------------------------------------------

// real(k) := real part of pair k, imaginary(k) := its imaginary part, k in storage order.
void inc3d_comp_to_real_imag(std::span<const double> comp, std::span<double> real, std::span<double> imaginary,
                             const std::int64_t& nx, const std::int64_t& ny, const std::int64_t& nz);
// pair k := (real(k), imaginary(k)).
void inc3d_real_imag_to_comp(std::span<const double> real, std::span<const double> imaginary,
                             std::span<double> comp, const std::int64_t& nx, const std::int64_t& ny,
                             const std::int64_t& nz);
// pair k := ampl(k)*(cos phase(k), sin phase(k)), in storage order. A negative amplitude stops
// the conversion there: "**ERROR: Negative amplitude found (INC3D_AMPL_PHASE_TO_COMP)", ierr 1,
// the pairs before it converted. ierr 0 otherwise.
void inc3d_ampl_phase_to_comp(std::span<const double> ampl, std::span<const double> phase,
                              std::span<double> comp, const std::int64_t& nx, const std::int64_t& ny,
                              const std::int64_t& nz, std::int64_t& ierr);

// Amplitudes and/or phases (degrees, -180 ... 180) of the first volume of the open pair num,
// whose header is idat: sizes IXLP, IYLP and IZLP (IFOL + 1 when IZLP <= 0); type must be "COMP".
// Section j (location j, read through `section`, 2*IXLP*IYLP values) goes to the elements
// 2*(loc - 1)*N + (j - 1)*IXLP*IYLP + p of the outputs, N = IXLP*IYLP*IZLP, p the pair's
// position in the section. mode "BOTH" fills both outputs, "AMPS" the amplitudes, "PHAS" the
// phases (an unused output may be empty). Failures set num to 0 after a message:
// "**ERROR: Incorrect or no mode specified (INC3D_GET_PHAS_AMPS)", "**ERROR: Input volumes must
// be complex (INC3D_GET_PHAS_AMPS)", "**ERROR: Cannot read input section (INC3D_GET_PHAS_AMPS)",
// header sizes below 1, a location below 1, or arrays too small (the count-guard message).
void inc3d_get_phas_amps(std::int64_t& num, const std::int64_t& loc, std::string_view type, const Idat& idat,
                         std::span<double> section, std::span<double> ampl, std::span<double> phase,
                         std::string_view mode);

// ---- the 2D faces (nz = 1) ----------------------------------------------------------------------

void inc2d_comp_to_real_imag(std::span<const double> comp, std::span<double> real, std::span<double> imaginary,
                             const std::int64_t& nx, const std::int64_t& ny);
void inc2d_real_imag_to_comp(std::span<const double> real, std::span<const double> imaginary,
                             std::span<double> comp, const std::int64_t& nx, const std::int64_t& ny);
// A failure of the volume routine adds "**ERROR: Cannot merge images (INC2D_AMPL_PHASE_TO_COMP)"
// after an empty line; ierr its status (1 when that is 0).
void inc2d_ampl_phase_to_comp(std::span<const double> ampl, std::span<const double> phase,
                              std::span<double> comp, const std::int64_t& nx, const std::int64_t& ny,
                              std::int64_t& ierr);

}  // namespace kx
