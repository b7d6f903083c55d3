// Curves of a PLT file drawn over an image on the display, and the one-line summary of an image
// header that the display programs print.
#pragma once

#include "imagefile/idat_lib.h"

#include <cstdint>
#include <string>

namespace kx {

// Draws the points of the PLT file pltfile (".plt" added) whose third number is location `loc`
// over the image shown at magnification mag with its image pixel (ixfirst, iyfirst) at window
// position (ixscreen, iyscreen); points outside lines ixfirst..ixlast and columns
// iyfirst..iylast of the image are skipped. marker chooses the drawing: a marker word, a
// polyline (closed at the end), a circle of the fifth number, the fifth number as text, or class
// mode ("MI..." or "CLASS_MARKERS"), in which every point takes the colour and marker of its
// class (the fifth number, or classes 1 to 8 in turn) and a legend of the classes drawn is
// printed at the end; colour and marker then receive the class's words (7 and 16 characters),
// and marker becomes "MIXTURE". A class above 1000 is drawn as its number and has no row in the
// legend. ierr 0 done, 1 after the message of a failure (file closed).
void disp_plot(const std::string& pltfile, const std::int64_t& loc, const double& mag, const std::int64_t& ixscreen,
               const std::int64_t& iyscreen, const std::int64_t& ixfirst, const std::int64_t& iyfirst,
               const std::int64_t& ixlast, const std::int64_t& iylast, std::string& colour, std::string& marker,
               const std::int64_t& iwin, std::int64_t& ierr);

// The line "Size: IXLP,IYLP  Loc: IMN  Type: TYPE  Cre.Date: d-Mon-yyyy hh:mm:ss" of a header
// on the terminal; a month outside 1 to 12 is written "???".
void datpr_ds(const Idat& idat);
// The same line as text.
std::string datpr_ds_line(const Idat& idat);

}  // namespace kx
