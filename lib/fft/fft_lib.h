// Centred in-core transforms of images and lines, and the one-line transform.
//
// Layout: a complex image is nx lines of ny elements (ny fastest), each element a pair of
// doubles (real, imaginary); element (ix, iy) at complex position iy + ny*(ix - 1), counted
// from 1. The origin lies at element (nx/2 + 1, ny/2 + 1), integer division, for even and odd
// sizes, in the data and in the result; a line of n elements has its origin at n/2 + 1.
// Forward is exp(-2 pi i ...), backward exp(+2 pi i ...), with offsets counted from the origin.
//
// Engine: read on every call from the engine state chosen at start (fft/cuda_dummy.h): FFTW 3
// when use_fftw is set, the graphics-card engine when use_cuda is set, otherwise the built-in
// mixed-radix transform. Each routine keeps one FFTW plan per direction, made with the estimate
// flag on the routine's own scratch array and reused while the sizes stay the same (a call with
// other sizes replaces the plan of its own direction only). With the FFTW debug flag set every
// plan event prints one line ("INCFFT2D::TMP_F allocated", "INCFFT2D::PLAN_F initialized", ...).
//
// Errors: a failed transform prints an empty line and "**ERROR: ... (ROUTINE)" and returns
// ierr 1; nothing here stops the program. After a refusal by the built-in engine the data are
// lost (partly transformed); after a refused size or an array too small for its sizes they are
// untouched. Not reentrant: the plans and scratch arrays are shared by all callers.
#pragma once

#include <cstdint>
#include <span>

namespace kx {

// Transforms the complex image in place. Forward calls take the input as real (every imaginary
// part is set to 0 first); backward calls transform the complex data as they are. With scale
// set every value of the result is multiplied by sqrt(1/(nx*ny)), in either direction. With
// transpose set the result is returned transposed (ny lines of nx elements) and nx and ny are
// exchanged. ierr 0 when done, 1 on failure ("**ERROR: SINGLETON (p) not terminated
// successfully (INC2D_FFT2D)" names the failing pass p: 1 and 2 forward, 3 and 4 backward).
void inc2d_fft2d(std::span<double> data, std::int64_t& nx, std::int64_t& ny, const bool& forward,
                 const bool& scale, const bool& transpose, std::int64_t& ierr);

// Transforms every one of nlines lines of n complex elements by itself, origin n/2 + 1; the
// imaginary parts are transformed as they are in both directions. With scale set every value is
// multiplied by 1/n. ierr 0 when done, 1 on failure.
void inc2d_fft1d(std::span<double> data, const std::int64_t& nlines, const std::int64_t& n,
                 const bool& forward, const bool& scale, std::int64_t& ierr);

// Transforms one complex line of n elements in place, origin n/2 + 1; with scale set every
// value is divided by n. ierr 0 when done (n < 1 is nothing to do), 1 on failure, after the
// message: after a refusal by the built-in engine the line is lost (its origin at the first
// element), after a plan or a line that does not fit it is untouched.
void fft1d(std::span<double> data, const std::int64_t& n, const bool& forward, const bool& scale,
           std::int64_t& ierr);

// Filters the real signal (n values, unchanged) by replacing the amplitude of every Fourier
// coefficient by its square root, the phases kept; work holds at least 2n doubles and returns
// the filtered signal in its first n values. ierr 0 when done, 1 when a transform failed (the
// message of fft1d is printed; work then holds no result).
void asq_filt_1d(std::span<const double> signal, std::span<double> work, const std::int64_t& n,
                 std::int64_t& ierr);

// The older entry of the built-in mixed-radix transform, with the arguments of singleton
// (fft/singleton_lib.h) but no status. n < 2 returns at once. A size the engine refuses sets isn
// to 0, prints "**ERROR: Array dimensions incompatible  with Singleton FFT algorithm!**" and
// "**Array dimensions MUST be factorisable with prime factors smaller than 23 !**", and ends the
// program with exit status 1 after the stop text "**Program aborted in Singleton FFTMCF
// subroutine**" on standard error (sizes that do not fit the arrays end it the same way, after
// the engine's own message).
void fftmcf(std::span<double> a, std::span<double> b, const std::int64_t& ntot, const std::int64_t& n,
            const std::int64_t& nspan, std::int64_t& isn);

}  // namespace kx
