// Out-of-core transforms of image files, and the factorisation of the transposition buffer they
// share.
//
// The out-of-core transforms transpose the data on disk in several passes. Each pass reads a
// group of f records (lines of an image, or sections of a volume) that lie a fixed step apart,
// regroups them in the transposition buffer and writes them back. The group sizes of all passes
// (the factor list) multiply to the number of records, and each group fits in the buffer.
//
// A record holds seclen units of lblock doubles each: for images a record is a line, seclen the
// complex elements of a line and lblock 2; for volumes a record is a section, seclen its lines
// and lblock the doubles of one line. Buffer sizes are in doubles.
//
// Factor lists hold 20 entries, filled from the first; entries beyond the count are 0. A count of
// 1 means that all records fit at once (the one factor is the record count); a count of 0 or a
// negative count means that no factorisation was found (minus the number of factors found before
// the search gave up). All messages go to the terminal unit. Not reentrant.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "imagefile/idat_lib.h"

namespace kx {

// Room of a factor list.
inline constexpr std::int64_t kMaxTransposeFactors = 20;

// Factors the nsec sections of a volume greedily for one buffer: each factor the largest number
// of sections that fits and divides what is left, the factors never increasing (1000 sections
// with room for 33 give 25, 20, 2). A zero lblock or seclen prints
// " **ERROR: LBLOCK is zero (FACTOR_3D)" or " **ERROR: Length of image line is zero (FACTOR_3D)"
// after an empty line and ends through errline; no factorisation prints an empty line and
// " **ERROR: No factorization possible with this buffer (FACTOR_3D)".
void factor_3d(const std::int64_t& maxbuff, const std::int64_t& nsec, const std::int64_t& seclen,
               std::span<std::int64_t, kMaxTransposeFactors> factors, std::int64_t& nfactors,
               const std::int64_t& lblock);

// Chooses the factor list of the nsec sections of a volume: tries the buffer maxbuff, then
// maxbuff / 2, maxbuff / 3, ... (up to 100 tries) and keeps the last split with the fewest passes,
// whose groups are the smallest and most even (1024 records with room for 600 give 32, 32).
// With print set the tries are printed. When even the full buffer gives no factorisation it
// prints " Number of sections :" nsec " by " seclen " cannot be factorized with buffer size: "
// maxbuff and ends through errline ("OPT_3D_FACTOR"); the list stays all zero then. multiple is
// informative only.
void opt_3d_factor(const std::int64_t& maxbuff, const std::int64_t& nsec, const std::int64_t& seclen,
                   std::span<std::int64_t, kMaxTransposeFactors> factors, std::int64_t& nfactors,
                   std::int64_t& multiple, const std::int64_t& lblock, const bool& print);

// factor_3d for the nlines lines of an image. A zero lblock or line length finds no
// factorisation, without a message; the failure message " **No factorization possible with this
// buffer" is printed only with print set.
void factor(const std::int64_t& maxbuff, const std::int64_t& nlines, const std::int64_t& linelength,
            std::span<std::int64_t, kMaxTransposeFactors> factors, std::int64_t& nfactors,
            const std::int64_t& lblock, const bool& print);

// opt_3d_factor for the lines of an image. Its failure line " Number of lines :" nlines " by "
// linelength " cannot be factorized with buffersize: " maxbuff is always printed and the call
// returns (count 0 or less, list all zero); the program goes on.
void optfactor(const std::int64_t& maxbuff, const std::int64_t& nlines, const std::int64_t& linelength,
               std::span<std::int64_t, kMaxTransposeFactors> factors, std::int64_t& nfactors,
               std::int64_t& multiple, const std::int64_t& lblock, const bool& print);

// ---- The out-of-core 3D transform ---------------------------------------------------------------
//
// A volume is the locations 1..nz of a pair, each a section of nx lines of ny complex elements.
// The forward transform leaves it with its axes rotated: nx sections (the frequencies of the
// input's lines) of ny lines (those of its elements) of nz elements (those of its sections), the
// centred transform scaled by 1/sqrt(nx*ny) (the section transforms; the third axis unscaled),
// of the real parts of the input. The reverse transform of such a file rotates the axes back and
// scales by 1/sqrt(ny*nz) and 1/nx, so that forward then reverse returns the real parts. Memory
// is the section buffer (LL_DENS doubles: at least one section, 2*nx*ny, and one block of nz lines
// of the longer in-section length, 2*nz*max(nx, ny)) and the transposition buffer (LBIG
// doubles). Only cubic volumes (nx = ny = nz) are transformed; other shapes are refused. A stack of
// two or more 2D images is taken as a volume of its images. Not reentrant.

// The argument list of the out-of-core file operations (see fft_lib_excore.h), with position 29
// the section buffer length LL_DENS and position 30 the print flag (in/out: cleared by a reverse
// transform that converts its result). The range is transformed in place (same file, COMP), or
// copied (COMPLEX slot set) or converted to COMP (PACK, INTG or REAL input, or no scratch file)
// into the output and transformed there, or transformed in the scratch pair. A reverse transform
// brings its result into the output: the complex values with the COMPLEX slot set, else the real
// parts as REAL. A history entry beginning with "NONE" writes none. ierr 0, or 1 after the
// message; no errline of its own.
void ec_fft3d(const std::int64_t& unit, std::string_view file_in, std::span<double> buffer, const bool& info_flag,
              Idat& idat_in, std::int64_t& first_in, std::int64_t& last_in, std::string& history_in,
              std::string& type_in, std::string& status_in, std::string& name_in, std::string_view file_out,
              std::string& history_out, std::string& name_out, Idat& idat_out, std::int64_t& first_out,
              std::int64_t& last_out, const std::int64_t& lbuf, std::string& type_out, std::string& status_out,
              std::string& label, std::string_view scratch, std::span<double> big, const std::int64_t& lbig,
              const bool& forward, const bool& reverse, std::string& history_entry, std::span<double> params,
              const std::int64_t& ll_dens, bool& print, std::int64_t& ierr);

// The in-place transform of the volume of one complex pair; first and last become 1 and nx.
void ec_basic_fft3d(const std::int64_t& unit, std::string_view file, std::span<double> buffer, const bool& info_flag,
                    Idat& idat, std::int64_t& first, std::int64_t& last, std::string& history, std::string& type,
                    std::string& status, std::string& name, std::span<double> big, const std::int64_t& lbig,
                    const bool& forward, const bool& reverse, std::string_view history_entry,
                    const std::int64_t& ll_dens, const bool& print, std::int64_t& ierr);

// The forward transform of the volume of a real pair (REAL, INTG, PACK or LONG, a cube from
// location 1, without the COMPLEX slot) into the COMP pair file_out, the same values, history
// entries ("CONVERT/COMP", then "FFT3D/FORWARD" unless history_entry begins with "NONE") and
// header slots as ec_fft3d forward without a scratch pair gives, in two passes through a scratch
// file of its own beside file_out (never synchronised, gone afterwards): the section transforms
// plane by plane, then, for a block of as many output sections as lbig doubles hold, the block's
// lines of every plane and the transforms of the third axis. A section transform of real values
// is its own conjugate turned through the centre, so with an even edge the scratch file keeps
// lines 0 to n/2 of each plane and the others are taken from the lines opposite them (the values
// of ec_fft3d to rounding). The range first_in..last_in is checked (checkup) and must be the
// whole cube; first_out and last_out as the conversion sets them. Returns false, having done nothing, where it does not apply (another
// input, file_out equal to file_in, first_out above 1, a buffer below one section, no scratch
// file): ec_fft3d then does the work. Else true, with ierr 0 or 1 after the message.
bool ec_fft3d_forward_from_real(const std::int64_t& unit, std::string_view file_in, std::span<double> buffer,
                                const bool& info_flag, std::int64_t& first_in, std::int64_t& last_in,
                                std::string_view file_out, std::int64_t& first_out,
                                std::int64_t& last_out, std::span<double> big, const std::int64_t& lbig,
                                std::string_view history_entry, const std::int64_t& ll_dens, const bool& print,
                                std::int64_t& ierr);

// The filter way of a real cube (see ec_fft3d_filter_real): what is done to each section of the
// transform file, the history entry it leaves there, the result file and the history entry of its
// reverse transform, and a call at the start of the second and third passes.
struct Fft3dFilter {
    std::function<void(std::int64_t, std::span<double>)> section;  // location (from 1), its values
    std::string label;          // history entry of the filtered sections (blank: none)
    std::string file_out;       // the REAL result
    std::string reverse_entry;  // as ec_fft3d_reverse_to_real's history_entry
    std::function<void(int)> step = [](int) {};
    // Whether the filter takes every frequency and the one opposite it through the centre by the
    // same factor: the way back then keeps half of the filtered sections in the scratch file.
    bool symmetric = false;
    int failed_step = 0;  // after a failure: 1 the transform or the filter, 3 the way back
};

// A real cube filtered in Fourier space, with the files and values that ec_fft3d_forward_from_real
// into ft_file, filter.section on every section of ft_file in place (each written with its
// statistics cleared and filter.label appended to its history) and ec_fft3d_reverse_to_real of
// ft_file into filter.file_out give, in three passes through two scratch files of their own
// beside ft_file (never synchronised, gone afterwards): the section transforms plane by plane
// into the first (half of each plane, as ec_fft3d_forward_from_real keeps them); for a block of
// as many sections as lbig doubles hold, the transforms of the third axis, the filter, the
// sections into ft_file and their reverse section transforms into the second; then the
// transforms of the third axis plane by plane into filter.file_out. With filter.symmetric and an
// even edge, the filtered volume's sections past the middle are the conjugates of those before
// it, so only sections 1 to n/2 + 1 are transformed back and kept (the result to rounding). The
// transform file is read again for its headers only. Returns false, having done nothing, where ec_fft3d_forward_from_real
// does not apply, where the volume fits the transposition buffer, or where two of the three files
// are one. Else true, with ierr 0 or 1 after the message (filter.failed_step tells which way
// failed: only the way back writes filter.file_out).
bool ec_fft3d_filter_real(const std::int64_t& unit, std::string_view file_in, std::span<double> buffer,
                          const bool& info_flag, std::int64_t& first_in, std::int64_t& last_in, std::string_view ft_file,
                          std::int64_t& first_out, std::int64_t& last_out, std::span<double> big,
                          const std::int64_t& lbig, std::string_view history_entry, const std::int64_t& ll_dens,
                          Fft3dFilter& filter, std::int64_t& ierr);

// The reverse transform of a forward transform file (COMP, made by ec_fft3d forward) into the REAL
// pair file_out, the same values, history entries ("FFT3D/REVERSE" unless history_entry begins
// with "NONE", then "CONVERT/REAL_PART") and header slots as ec_fft3d reverse with a scratch pair
// gives, but file_in is only read: the sections go through a scratch file of its own beside
// file_out, which is never synchronised and is gone afterwards. Two passes: the section
// transforms of a block of sections (as many as lbig doubles hold) at a time, written as whole
// lines into every plane of the scratch file, then the transforms of the third axis plane by
// plane into file_out. Returns false, having done nothing, where it does not apply (a
// transform file other than a COMP cube from location 1 without the COMPLEX slot, file_out equal
// to file_in, a buffer below one section, no scratch file): ec_fft3d then does the work. Else
// true, with ierr 0 or 1 after the message; print is cleared as by ec_fft3d reverse.
bool ec_fft3d_reverse_to_real(const std::int64_t& unit, std::string_view file_in, std::span<double> buffer,
                              const bool& info_flag, std::string_view file_out, std::span<double> big,
                              const std::int64_t& lbig, std::string_view history_entry,
                              const std::int64_t& ll_dens, bool& print, std::int64_t& ierr);

// a: nrows rows of ncols complex elements becomes its transpose (ncols rows of nrows); work holds
// nrows*ncols complex elements.
void inc_transpo_complex(std::span<double> a, std::span<double> work, const std::int64_t& nrows,
                         const std::int64_t& ncols);
// In-place transpose of a square complex array; nrows must equal ncols (else the message and
// errline("INC_SQUARE_TRANSPO_COMPLEX")).
void inc_square_transpo_complex(std::span<double> a, const std::int64_t& nrows, const std::int64_t& ncols);

}  // namespace kx
