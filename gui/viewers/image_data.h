// Reading images of a pair and scaling them to 8-bit grey levels under a contrast mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "viewers/image_header.h"

class Fl_Image;
class Fl_RGB_Image;
class HeaderAccess;

// The grey levels of the last successful get_image (data width x height bytes, top line first),
// the image over them, and the limits the last local or sigma call worked out.
extern unsigned char* iIcon;
extern Fl_RGB_Image* iImage;
extern double latestLocalMinimum;
extern double latestLocalMaximum;

enum class ElementKind { Unsupported, Pack, Intg, Long, Real, Comp };
ElementKind elementKind(const char* type);   // exact compare of the four characters
bool isIntegerKind(ElementKind kind);

// Element values of `pixels` elements as the file holds them (`reversed`: big-endian numbers).
// Integers for PACK, INTG and LONG; single-precision values for REAL and the moduli of COMP.
void decodeIntegers(const unsigned char* bytes, std::int64_t pixels, ElementKind kind, bool reversed, std::int32_t* out);
void decodeReals(const unsigned char* bytes, std::int64_t pixels, ElementKind kind, bool reversed, float* out);

// Whether the data of location k is big-endian (its record's REALTYPE; none or missing record:
// record 1's, else the host's); `vax` is set for a VAX record.
bool locationReversed(const HeaderAccess& header, std::int64_t k, bool& vax);

struct GreyMode {
    double minimum = 0;   // both 0: no limits given
    double maximum = 0;
    bool sigmaContrast = false;
    double sigmaFactor = 3;
    bool inverse = false;
};

struct GreyLimits {
    double lo = 0;
    double hi = 0;
    bool worked = false;  // worked out from the values (local or sigma mode)
};

// Grey levels of the average of `images` images of `pixels` values each (values image after
// image); clips the values in place in the sigma and given-limits modes. out holds `pixels` bytes.
GreyLimits scaleToGrey(std::vector<std::int32_t>& values, std::int64_t pixels, int images, const GreyMode& mode,
                       unsigned char* out);
GreyLimits scaleToGrey(std::vector<float>& values, std::int64_t pixels, int images, const GreyMode& mode,
                       unsigned char* out);

// Reads `count` images (at least 1, at most those up to the last) from `location` (counted from
// 1), averages and scales them; a new image of file.width x file.height that the caller owns, or
// null after an alert.
Fl_Image* get_image(imFile file, int location, double minimum, double maximum, int count, bool inverseGreyValues,
                    bool greyValuesFromHeader, bool sigmaContrast, double sigmaFactor);

// The scratch area in which get_image keeps the values of the images it reads, from call to call:
// its size in bytes, and its release (when a viewer closes). A call for much fewer values than it
// holds gives most of it back too.
std::size_t imageScratchBytes();
void releaseImageScratch();

class ReadHeader;
// A file of one-line images as a temporary PLT curve file; its path, or "" on failure.
std::string transformOneDimensionKorvexFileToPlt(const std::string& fileName, const ReadHeader& header, int curvesPerPlot);
