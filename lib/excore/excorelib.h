// Out-of-core operations from image file to image file: the statistics survey, the copy of
// locations between files, the type conversion and the operations between two files.
//
// Every routine goes through its files location by location and, within a location, line by line
// (line mode, LBUF -1) or as a whole section (LBUF 0 or a caller's buffer of at least one image),
// so that memory stays bounded by one image whatever the length of the file. The locations are
// read and written in ascending order. Outputs inherit their headers from input 1 (takeover) with
// a history label in front of the history text.
//
// Headers are passed as one Idat (both views of the 256 slots). Work buffers are the caller's
// when they are large enough for the mode the file was opened in, else allocated inside (a failed
// allocation ends the program through ea_buf). Texts are blank-padded; outputs keep their sizes.
//
// Failures: the copy and the two-file operations are fatal (message, errline with their routine
// name; where errline returns, ierr is set and the routine returns at once); the survey and the
// conversion print their message, set ierr 1 and leave the decision to the caller.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "imagefile/idat_lib.h"

namespace kx {

// Density statistics of the locations first..last of a file, streamed line by line (the file is
// opened "OLD", read-only unless `headers` is set, and closed afterwards). params (8 values): on
// entry 5..8 the window (first line, last line, first pixel, last pixel; zeros: whole image); on
// return 1 global maximum, 2 global minimum, 3 global average, 4 global variance, 5 global sigma.
// mode by its first letters: "G" combined over the range, "MI" the range common to all images,
// "MA" the maxima with their positions in ixmax/iymax (indexed by location; sets print, clears
// headers), "L" per image only (headers set: each image's statistics written to its header).
// Complex data count by their moduli. npos: size of the position arrays. ierr 0 or 1.
void ec_survey(const std::int64_t& unit, const std::int64_t& unused, const std::int64_t& lbuf,
               std::string_view file, std::span<double> buffer, std::int64_t& first, std::int64_t& last,
               std::span<std::int64_t> ixmax, std::span<std::int64_t> iymax, const std::int64_t& npos,
               std::span<double> params, std::string_view mode, bool& headers, bool& print,
               std::int64_t& ierr);

// The survey of ec_survey over a pair the caller has open: fnum its handle, idat its header
// (copied in, and back on success; cleared fnum when a read fails), type its element type
// ("COMP": moduli). Only the first nparams entries of params are read or written. The pair
// stays open; the unused status argument is kept for the callers' argument lists.
void ec_survey_file_open(const std::int64_t& unit, std::int64_t& fnum, std::span<double> buffer, Idat& idat,
                         std::string_view status, std::string_view type, std::int64_t& first,
                         std::int64_t& last, std::string_view mode, bool& headers, bool& print,
                         std::span<std::int64_t> ixmax, std::span<std::int64_t> iymax, const std::int64_t& npos,
                         std::span<double> params, const std::int64_t& nparams, std::int64_t& ierr);

// Copies the locations first_in..last_in of file_in with their headers to first_out.. of file_out
// (a new pair, an existing pair of the same image size and type kept and extended, or one of
// another size or type replaced from location 1), or to other locations of the same file. The
// element type stays the input's. With -1 in LOCOLD of idat_in on entry every copied header gets
// LOCOLD = its input location. label goes in front of every history written. flag goes to the
// file-information query. All four headers come back cleared. ierr 0, or -1 where errline returns.
void ec_copyim(const std::int64_t& unit, const bool& flag, const std::int64_t& lbuf, std::string_view file_in,
               std::span<double> buffer, Idat& idat_in, std::int64_t& first_in, std::int64_t& last_in,
               std::string& history_in, std::string& type_in, std::string& status_in, std::string& name_in,
               std::string_view file_out, Idat& idat_out, std::int64_t& first_out, std::int64_t& last_out,
               std::string& history_out, std::string& type_out, std::string& status_out,
               std::string& name_out, std::string_view label, std::int64_t& ierr);

// Converts the locations first_in..last_in of file_in into file_out from first_out on with
// another element type: real to "PACK", "INTG", "LONG", "REAL" (clipped, or with `scale` scaled
// linearly from the global extremes of the input) or "COMP" (imaginary parts 0); complex to its
// real part, imaginary part, amplitude, power or phase (mode "REAL", "IMAG", "AMPLITUDE", "POWER",
// "PHASE"; the phase folded into params[0]..params[1] degrees) or, with a blank mode, to "COMP"
// (a copy) or the real part as "REAL", "LONG", "INTG" or "PACK". label: filled in when blank;
// mode may come back "IMAG_PART" or "REAL_PART", type_out "REAL" for the complex modes. flag has
// no effect. ierr 0 or 1 (message printed; files opened so far are left open).
void ec_convert(const std::int64_t& unit, const std::int64_t& lbuf, std::string& label, const bool& flag,
                std::string_view file_in, std::span<double> buffer_in, Idat& idat_in, std::int64_t& first_in,
                std::int64_t& last_in, std::string& history_in, std::string& type_in, std::string& status_in,
                std::string& name_in, std::string_view file_out, std::span<double> buffer_out,
                Idat& idat_out, std::int64_t& first_out, std::int64_t& last_out, std::string& history_out,
                std::string& type_out, std::string& status_out, std::string& name_out, std::string& mode,
                std::span<double> params, bool& scale, const bool& print, std::int64_t& ierr);

// One image file of the two-file operation (input 1, input 2 or the output).
struct EcFile {
    std::string file;                        // file name
    std::span<double> buffer;                // line buffer (may be empty: allocated inside)
    Idat idat;                               // header
    std::int64_t first = 0, last = 0;        // location range
    std::string history = std::string(228, ' ');
    std::string type = std::string(4, ' ');
    std::string status = std::string(8, ' ');
    std::string name = std::string(80, ' ');
};

// Combines input 1 and input 2 location by location, pixel by pixel, into the output. Modes
// (exact words): "ADD", "MULTIPLY", "DIVIDE", "DIFFERENCE", "COMPMERGE", "PHASEAMP", "CONJGMULT",
// "ASQ_CONJGMULT", "COPYCOND", "EXCLADD", "MERGE", "SUM" (every location of input 1 summed into
// the first output location), "SUBTRACT". weights: WEIGT1, WEIGT2 of COPYCOND. label receives the
// history label. A second input of one location is applied to every location of input 1. Every
// failure is fatal (errline "EC_TWOIMAG"); where errline returns ierr is true.
void ec_twoimag(const std::int64_t& unit, const std::int64_t& unused, const std::int64_t& lbuf, EcFile& in1,
                EcFile& in2, EcFile& out, std::string& label, std::string_view mode,
                std::span<const double> weights, bool& ierr, const bool& print);

}  // namespace kx
