// The MSA mask of the MSA pages as plain data: the input pair's sizes it is preset from, the
// circle and rectangle fields with their limits, how a changed field keeps the corners apart and
// in range, and which groups of the mask block are shown; with the smallest class size the MSA
// resets share.
#pragma once

#include <cstdint>
#include <utility>

#include "pages/common/brenvik_struct.h"

// What the page knows of its input pair: the header record its input field read.
struct MsaInput {
    bool exists = false;         // both files of the pair exist
    bool header = false;         // its first header record was read
    std::int64_t ifol = 0;       // images less 1
    std::int64_t lines = 0;      // lines per image
    std::int64_t pixels = 0;     // pixels per line
    std::int64_t particle = 0;   // particle size in pixels written by the earlier pages
    // A pair without a header record (or with no image size in it) counts as no input.
    bool usable() const { return exists && header && lines > 0 && pixels > 0; }
    std::int64_t images() const { return ifol + 1; }
};

// Half away from zero.
double msaRound(double x);

// A mask field: its value and limits.
struct Bounded {
    double value = 0, min = 0, max = 1;
    // Below the minimum it takes the minimum, then above the maximum the maximum.
    void clamp();
};

enum class MaskField { centreX, centreY, radius, width, height, topX, bottomX, topY, bottomY };

// The circle and rectangle of the MSA mask. Circle X runs across the image and Y down; the
// rectangle's X corners are line numbers (down), its Y corners positions along a line (across).
struct MsaMask {
    Bounded centreX{0, 0, 1}, centreY{0, 0, 1};
    Bounded radius{1, 0, 3.40282346638528859812e+38};
    Bounded width{1, 1, 1}, height{1, 1, 1};
    Bounded topX{1, 1, 1}, bottomX{1, 1, 1}, topY{1, 1, 1}, bottomY{1, 1, 1};
    Bounded& field(MaskField f);
};

// A field's change: a width or height sets its pair of corners around the centre, the corners
// limit one another, then the field is clamped. False when a key press leaves the field below its
// minimum: nothing is clamped and nothing is to be drawn while the user types.
bool updateMsaMask(MsaMask& mask, MaskField changed, bool keyDown);

// The parts of a preset both MSA pages share: the centre (the middle pixel, 1 counting from 1)
// and every field's maximum from the image size.
void msaPresetLimits(const MsaInput& input, MsaMask& mask);

// The rectangle of a preset: a square of `size` around the image centre, or, for a size of 0,
// 0.8 of the lines from 0.2 to 0.8 of each side.
void msaPresetRectangle(MsaMask& mask, double lines, double pixels, double size);

// The corners a width (or height) of `value` gives around the centre of a side of `max`.
std::pair<double, double> msaCornersOf(double max, double value);

// A radius above 1 is in pixels and shown without decimals, a smaller one a fraction with three.
inline int msaRadiusPrecision(double radius) { return radius > 1 ? 0 : 3; }

// Which groups of the mask block are shown, and whether the centre fields can be used.
struct MaskLayout {
    bool ring = false, mask = false;           // msaRingMaskGroup, msaMaskGroup
    bool circle = false, rectangle = false;    // msaCircularGroup, msaRectangleGroup
    bool size = false, corner = false;         // the rectangle's size or corner fields
    bool centreActive = false;
};
MaskLayout msaMaskLayout(bool hermitian, bool centred, bool circular);

// The smallest class size: N_MIN_PER_CLASS, 20 when it is 0 or less.
std::int32_t msaMinPerClass(const BrenvikStruct& msa);
