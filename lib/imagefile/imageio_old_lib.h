// Line-by-line image input and output of the older programs (the out-of-core operations and the
// display), the checks and corrections of location ranges, the volume structure of a copy and
// the inheritance of an output header from its input.
//
// The line entries keep their state in run-time slots of the caller's header: READIM (94) is 1
// once the section of the current location (IMN) has been read into the caller's array, WRITIM
// (95) is 1 once data of the current location have gone to the file; LBUF (98) is -1 when the
// caller's array holds one line, anything else when it holds a whole section, line n then
// occupying elements (n - 1) x L + 1 to n x L (L = IYLP, 2 x IYLP for COMP). Lines are numbered
// 1 to IXLP.
//
// With the origin flag `ft` the data are in Fourier layout: the halves of every line are exchanged
// after reading (inc2d_sectorize_1d_real/_comp forward) and exchanged back before writing
// (backward); the writers convert a copy, never the caller's array.
//
// All messages go to unit 6 in free form (each after an empty line); failures set `num` to 0 and
// nothing stops the program. `encode` is accepted and not used.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "imagefile/idat_lib.h"

namespace kx {

// ---- Line input and output ----------------------------------------------------------------------

// Makes loc the current location (IMN). With is_void (a location about to be written) no header
// is read; otherwise read_head fills idat, type (4), name (80) and history (228), keeping the
// caller's IMN, NUM, NUMHEAD, LBUF and READONLY. READIM and WRITIM become 0. A non-zero IERROR in
// idat is reported ("Error flag found") and sets num 0, as does a header that cannot be read.
void rdatim(std::int64_t& num, Idat& idat, const std::int64_t& loc, const bool& is_void,
            const bool& encode, std::string& type, std::string& name, std::string& history);

// Delivers line lineno (1..IXLP) of the current location in dens[first - 1 .. last - 1]. Line
// mode (LBUF -1): the line alone is read, first 1, last L. Section mode: the whole section is read
// (read_imag) when READIM is 0 or lineno is 1, else the line comes from the array. A line number
// outside the section, an array too small, or a read failure is reported and sets num 0.
void readim(std::int64_t& num, std::span<double> dens, const std::int64_t& lineno, Idat& idat,
            const bool& encode, const bool& ft, std::int64_t& first, std::int64_t& last);

// Takes line lineno (1..IXLP) of the current location from dens. Line mode: the line is written
// at its place at once. Section mode: nothing goes out until lineno is IXLP, then the whole
// section (write_imag). WRITIM becomes 1 once data have been written. Failures as for readim.
void writim(std::int64_t& num, std::span<const double> dens, const std::int64_t& lineno, Idat& idat,
            const bool& encode, const bool& ft);

// Finishes location loc: data not yet written (WRITIM 0, num not 0) go out first (writim of line
// IXLP from dens), then write_head(num, loc, idat, type, name, progdat, status, history). The
// caller's IMN, NBLOCKS, NUM, NUMHEAD and READONLY are kept. num 0 after a failure.
void wdatim(std::int64_t& num, Idat& idat, const std::int64_t& loc, std::string_view progdat,
            std::string_view status, std::string_view history, std::span<const double> dens,
            const bool& encode, const bool& ft, std::string_view type, std::string_view name);

// The elements of the caller's array (from 1) that hold line n: LBUF -1: 1 to L; else
// (n - 1) x L + 1 to n x L.
void newlin(const std::int64_t& n, const Idat& idat, std::int64_t& first, std::int64_t& last);

// ---- Location ranges ----------------------------------------------------------------------------

// Corrects a range of locations of the pair described by idat (IFOL + 1 locations): 0, 0 is the
// whole file; a first of 0 (with a last) or below 0 becomes 1; both are cut to the file, the last
// at least the first (a last of 0 with a first means that one location). A real correction prints
// "**WARNING: Incorrect location numbers" and "           corrected to first,last".
void checkloc(std::int64_t& first, std::int64_t& last, const Idat& idat);
// checkloc, then is_complex = type or the TYPE of idat is "COMP".
void checkup(std::int64_t& first, std::int64_t& last, const Idat& idat, std::string_view type,
             bool& is_complex);
// Output range of a copied input range: first_out below 1 becomes 1; last_out =
// max(first_out, first_out + last_in - first_in).
void checkout(const std::int64_t& first_in, const std::int64_t& last_in, std::int64_t& first_out,
              std::int64_t& last_out);
// Decides how a copy of input locations first_in..last_in (of volumes of izlp_in sections,
// i4lp_in volumes) into output locations first_out..last_out (an output of izlp_out sections,
// i4lp_out volumes, holding nout_old locations already) keeps or loses the volume structure,
// with a warning where it is lost; update: the output's first header needs the new counts.
// With same, izlp_in = izlp_out at the end. ierr is always 0.
void checkout_2d_3d(const std::int64_t& first_in, const std::int64_t& last_in, std::int64_t& izlp_in,
                    std::int64_t& i4lp_in, const std::int64_t& nout_old, const std::int64_t& first_out,
                    const std::int64_t& last_out, std::int64_t& izlp_out, std::int64_t& i4lp_out,
                    bool& update, const bool& same, std::int64_t& ierr);

// ---- Inheritance --------------------------------------------------------------------------------

// An output header inherits from its input: slots 12, 16, 17, 20, 21, 24-29, 50-60, 65-67, 70-93
// and 100-199 copied as raw 8 bytes; name_out = name_in and history_out = history_in (each keeping
// its size); a REALTYPE of 0 in idat_out becomes the local format. Sizes, TYPE, the creation stamp,
// IMAVERS and the run-time slots are not copied.
void takeover(const Idat& idat_in, std::string_view name_in, std::string_view history_in, Idat& idat_out,
              std::string& name_out, std::string& history_out);

}  // namespace kx
