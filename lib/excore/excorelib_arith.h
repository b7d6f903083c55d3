// One-image arithmetic over an image file: a point operation, or a filter or mask defined on the
// radius around the image centre, applied to every pixel of a range of locations, streamed line
// by line into a second file or back into the input.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "excore/excorelib.h"

namespace kx {

// Applies `mode` (a whole word) to the locations in.first..in.last of in.file into out.file from
// out.first on (a new pair, an existing pair of the same size and type reopened, or the input
// itself in place with out.first 0 or equal to in.first). Point modes: ADD, SUBTRACT, MULTIPLY,
// DIVIDE (C = params[0]) and their *_HEADER_VALUE forms (the header slot params[0]), SQUARES,
// ACF, AMPLITUDES, SCF, SIGNSQUARE, SIGNSQROOT, SQROOT, ABSOLUTE, INVERT (params[0] 1 local,
// 2 global statistics), INFORM_POWER, LOGARITHM, NOISE (mean, sigma, seed), THRESHOLD (min,
// max, value below, value above, option), BINARIZE (threshold). Radial modes (origin at the
// centre IXLP/2+1, IYLP/2+1; with `threed` every location of the file a section of one
// volume): GAUSSIAN, LOWPASS, LORENTZIAN (half width), HIGHPASS, INVHIGH (half width low,
// transmission), BANDPASS (low, transmission, high), CIRCLE, CENTER_REMOVE (radius), SOFTCIRCLE
// (radius, edge), RING_MASK (inner, outer), CROSS_MASK (inner, outer, cross width), CORRECT
// (inner, outer; complex data), RECTANGLE (upper left line, pixel, lower right line, pixel) and
// MIRROR. Widths in (0, 1] are fractions of the half size, others pixels. A PACK or INTG input
// written into a second file gives REAL but for ABSOLUTE, BINARIZE, INVERT, MIRROR, RING_MASK,
// CROSS_MASK and THRESHOLD. label: "NONE..." no history label, blank the automatic one
// ("EC_ARITHM/ADD CONST:5.0", ...), else as given. flag goes to the file-information query.
// Every failure is fatal (errline "EC_ARITHM", an output created by the call removed); where
// errline returns ierr is 1.
void ec_arithm(const std::int64_t& unit, const bool& flag, const std::int64_t& lbuf, EcFile& in, EcFile& out,
               std::string& label, std::string_view mode, std::span<const double> params, const bool& threed,
               bool& sqroot, std::int64_t& ierr, bool& print);

// A radial filter or mask of the one-image arithmetic in its 3D mode (GAUSSIAN, LOWPASS,
// LORENTZIAN, HIGHPASS, INVHIGH, BANDPASS, CIRCLE, CENTER_REMOVE, RING_MASK, CROSS_MASK, SOFTCIRCLE,
// RECTANGLE), for a caller that holds the sections of a complex volume itself: the factors are
// those ec_arithm gives, from the same code.
struct ArithmRadial {
    int op = -1;
    double ax = 1, ay = 1, az = 1, bx = 1, by = 1, bz = 1;  // semi-axes, outer and inner
    double peak = 0, radius = 0, dropoff = 0, check_dropoff = 0, cross_width = 0;
    std::int64_t rect[4] = {0, 0, 0, 0};
    std::int64_t xc = 1, yc = 1, zc = 1;  // the centre
};
// Sets filter for mode and params on a volume of izlp sections of ix lines of iy elements, and
// label as ec_arithm sets it; true for the modes above with parameters ec_arithm takes, false
// (filter and label unchanged) for every other mode and for parameters it refuses.
bool ec_arithm_radial(std::string_view mode, std::span<const double> params, const std::int64_t& ix,
                      const std::int64_t& iy, const std::int64_t& izlp, std::string& label, ArithmRadial& filter);
// Whether the filter gives the same factor at two points opposite each other through the centre
// on every axis (all but RECTANGLE, whose box may lie anywhere).
bool ec_arithm_radial_symmetric(const ArithmRadial& filter);
// Multiplies section k (from 1) of complex values, ix lines of iy elements, by the filter.
void ec_arithm_radial_section(const ArithmRadial& filter, const std::int64_t& k, const std::int64_t& ix,
                              const std::int64_t& iy, std::span<double> section);

}  // namespace kx
