// The out-of-core 2D transform of image files.
//
// Each image of a complex pair is transformed in place by passes over its lines: a pass reads a
// group of lines a fixed step apart, regroups them in the transposition buffer and writes them
// back, so that after the last pass the image is stored transposed; the line transforms are done
// in the first pass (along the input's lines) and in the last (along its columns). Memory is one
// line and the caller's transposition buffer (LBIG doubles), whatever the image size. The result
// is centred (origin at element n/2 + 1 of every axis), scaled by 1/sqrt(nx*ny) in either
// direction, of element type COMP, and stored transposed: ny lines of nx elements, a line
// running along the input's x frequencies. Forward then reverse returns the input with its own
// sizes. Plans of the FFTW engine are made once per direction and line length and kept for the
// run; the built-in engine is used when FFTW is not chosen. Not reentrant.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "imagefile/idat_lib.h"

namespace kx {

// The shared argument list of the out-of-core file operations, by position:
//  1 unit, 2 input file, 3 line buffer, 4 info flag (handed to the file queries and the copy),
//  5 input header, 6/7 first and last input location, 8-11 history, type, status and name of the
//  input, 12 output file, 13/14 history and name of the output, 15 output header, 16/17 first and
//  last output location, 18 buffer length LBUF of the copy and the conversion (0 or -1), 19/20
//  type and status of the output, 21 conversion label, 22 scratch file (blank: none),
//  23 transposition buffer, 24 its length LBIG in doubles, 25/26 forward and reverse flags,
//  27 history entry, 28 conversion parameters, 29 scale flag of the conversion, 30 print flag,
//  31 ierr (0 success, -1 failure).
//
// Transforms the locations first_in..last_in of file_in into file_out. Same file: the input must
// be COMP and is transformed in place. Otherwise the range is copied (an input whose COMPLEX slot
// is 1) or converted to COMP (real input, or no scratch file) into the output from first_out on
// and transformed there; a complex input with a scratch file is transformed location by location
// through the scratch pair and only the real parts are kept. Every failure ends the program
// through errline("EC_FFT2D"); where errline returns, ierr is -1.
void ec_fft2d(const std::int64_t& unit, std::string_view file_in, std::span<double> buffer, const bool& info_flag,
              Idat& idat_in, std::int64_t& first_in, std::int64_t& last_in, std::string& history_in,
              std::string& type_in, std::string& status_in, std::string& name_in, std::string_view file_out,
              std::string& history_out, std::string& name_out, Idat& idat_out, std::int64_t& first_out,
              std::int64_t& last_out, const std::int64_t& lbuf, std::string& type_out, std::string& status_out,
              std::string& label, std::string_view scratch, std::span<double> big, const std::int64_t& lbig,
              const bool& forward, const bool& reverse, std::string& history_entry, std::span<double> params,
              bool& scale, const bool& print, std::int64_t& ierr);

// Transforms the locations first..last of the complex pair `file` in place (line mode). ierr 0,
// or 1 after the message: no direction, the pair cannot be opened, not complex, no factorisation
// of the lines for LBIG (the file untouched), a refused line length, a read or write failure.
void ec_basic_fft2d(const std::int64_t& unit, std::string_view file, std::span<double> buffer, const bool& info_flag,
                    Idat& idat, std::int64_t& first, std::int64_t& last, std::string& history, std::string& type,
                    std::string& status, std::string& name, std::span<double> big, const std::int64_t& lbig,
                    const bool& forward, const bool& reverse, std::string& history_entry, const std::int64_t& pass1,
                    const std::int64_t& pass2, const bool& print, std::int64_t& ierr);

// All passes of the transposition of the current location (IMN of idat) of the open pair num:
// nlines lines, the factor list (its product nlines), lblock 2, isn -2 forward or +2 reverse,
// scale the factor of the last pass. ierr 0 or 1 (the location then partly transposed).
void ft_shuffle(std::int64_t& num, Idat& idat, const std::int64_t& nlines, const std::int64_t& nfactors,
                std::span<const std::int64_t> factors, std::span<double> buffer, std::span<double> big,
                const std::int64_t& lblock, const std::int64_t& isn, const double& scale, std::int64_t& ierr);

// One group of one pass: the `group` lines first, first + step, ... of length `length` complex
// elements read (transformed in the first pass), regrouped in big and written back (transformed
// and scaled in the last pass when the image is square). ierr 0 or 1.
void sub_ft_shuf(std::int64_t& num, Idat& idat, const std::int64_t& first, const std::int64_t& step,
                 const std::int64_t& length, std::span<double> buffer, std::span<double> big,
                 const std::int64_t& group, const std::int64_t& lblock, const bool& first_pass,
                 const bool& last_pass, const std::int64_t& isn, const double& scale, std::int64_t& ierr);

}  // namespace kx

namespace kx {

// Correlates every image first_in..last_in of file_in with the one reference image first_ref of
// file_ref: mode "CCF" the reverse transform of F(image) * conj(F(reference)), "MCF" the same with
// each product's amplitude replaced by its square root (0 stays 0), all transforms those of
// ec_fft2d, so the zero shift lies at the centre element (nx/2 + 1, ny/2 + 1). The reference's
// transform goes to location 1 of scratch_ref, each image's transform, product and correlation
// to location 1 of scratch_prod; the correlation images go to file_out from first_out on, as
// "REAL" (the input's type when the output is the input file) or "COMP" when a COMPLEX slot of
// either header is set; type_out receives that type. A last location below 1 means the file's
// last. With delete_scratch both scratch pairs are removed at the end. Every failure ends the
// program through errline("EC_CROSSCOR"); where errline returns, ierr is non-zero.
void ec_crosscor(const std::int64_t& unit, std::string_view file_in, std::span<double> buffer, Idat& idat,
                 std::int64_t& first_in, std::int64_t& last_in, std::string& history, std::string& type,
                 std::string& status, std::string& name, std::string_view file_ref, std::int64_t& first_ref,
                 std::int64_t& last_ref, std::string& type_out, std::string_view file_out, std::int64_t& first_out,
                 std::int64_t& last_out, std::string_view scratch_ref, std::string_view scratch_prod,
                 const bool& delete_scratch, std::span<double> big, const std::int64_t& lbig,
                 std::string& history_entry, std::string_view mode, const bool& print, std::int64_t& ierr);

}  // namespace kx
