// Cutting and padding of sub-images: rectangular cut-outs of the images of a file, each written
// into its own location of an output file; what lies outside the input image is 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "excore/excorelib.h"

namespace kx {

// Size and place of the cut-outs of ec_subfile.
struct EcCut {
    std::string mode;            // GENERAL, CENTER, GENPAD, PAD, SMALLPAD, SQUARE..., PERIODIC,
                                 // FIXED_OVERLAP_CHECKERS, BEST_CHECKERS, APERIODIC
    std::int64_t ox = 0, oy = 0;  // in/out: cut-out lines and pixels (the field size of the checkers)
    std::int64_t sx = 0, sy = 0;  // in/out: first input line and pixel; overlaps in the checker modes
    std::string plt;             // APERIODIC: X, Y, location (, ...) of every box centre
    double ccc = 0;              // APERIODIC: CCC of every cut-out header when use_ccc is set
    bool use_ccc = false;
};

// Cuts in.first..in.last of in.file into out.file from out.first on (opened "UNKNOWN"; a blank
// out.type becomes the input's). "SQUARE" rounds the size to the even transform size below the
// larger side ("SQUAREUP": above). Each output header records LOCOLD, IXOLD, IYOLD and IZOLD of
// its cut-out, PICKEDGX/PICKEDGY in the checker modes and the micrograph origin in APERIODIC.
// label: "SUBFILE/" and the mode. Every failure is fatal (errline "EC_SUBFILE"); where errline
// returns ierr is -1.
void ec_subfile(EcCut& cut, EcFile& in, const std::int64_t& lbuf_in, EcFile& out, const std::int64_t& lbuf_out,
                std::string& label, const std::int64_t& unit, const bool& print, std::int64_t& ierr);

}  // namespace kx
