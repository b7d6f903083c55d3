// The FSC curve plot's logic, without a display: the reader of one comparison's section of
// volcmp's PLT file, the crossings of the FSC curve with its threshold curve and with 0.143, the
// resolution texts, and the texts the plots and their tabs show.
//
// A PLT file of volcmp holds per comparison a 1/2-bit section (title "FSC - 1/2 Bit ...") and a
// sigma section (title "FSC - ", the threshold as a number, " Sigma ..."), each followed by two
// axis lines and data lines "value frequency curve" (curve 1 the FSC, any other the threshold).
// Curve number 2k + 1 names the (k + 1)-th 1/2-bit section, 2k + 2 the (k + 1)-th sigma section.
#pragma once

#include <string>
#include <vector>

// The kind of section a PLT line opens.
enum class FscTitleKind { NoTitle, HalfBit, Sigma };
// "FSC - 1/2 Bit" at the start of the line is a 1/2-bit title; "FSC - ", a number and " Sigma" a
// sigma title (volcmp writes the threshold it was given: "FSC - 3 Sigma", "FSC - 2.5 Sigma").
FscTitleKind fscTitleKind(const std::string& line);

// The two curves of one section.
struct FscCurvePair {
    std::vector<double> fscX, fscY;              // curve 1
    std::vector<double> criterionX, criterionY;  // every other curve number
};

// Reads the section of `curveNumber` from the PLT file at `path`. True when the section was read,
// also when the file holds no such section (the curves then stay empty); false for a file that
// cannot be read (`alert` then holds "Error opening plot file: <path>", and for a file that is
// there the reason: ": not a regular file", ": not readable", ": too large"), for curve number 0 and
// for a section whose two lines after the title are missing (`alert` stays empty for those).
bool readFscSection(const std::string& path, int curveNumber, FscCurvePair& curves, std::string& alert);

// The 1/2-bit and sigma titles of a whole PLT file.
struct FscSectionCounts {
    int halfBit = 0, sigma = 0;
};
// Counts them. A file that cannot be read: false with "Error opening FSC PLT file: <path>" (and
// the reason, as readFscSection gives it); no
// section of either kind or counts that differ: false with "No usable plots found in FSC PLT
// file: <path>" or "Inconsistent number of plots in FSC PLT file: <path>".
bool countFscSections(const std::string& path, FscSectionCounts& counts, std::string& alert);

// What a plot finds on its two curves. Frequencies, values and resolutions are -1 when missing.
struct FscCrossings {
    double xMin = 0, xMax = 1;          // range of the FSC abscissae (0 to 1 without points)
    double axisXMin = 0, axisXMax = 1;  // the x axis: the range and 2 % of the span on either side
    double yMin = -0.122, yMax = 1.022;
    double span = 0;                    // |xMax - xMin|
    double twoThirdsNyquist = 0;        // (2/3) * span
    double crossingFrequency = -1, crossingValue = -1;
    double frequency0143 = -1;
    double criterionResolution = -1, resolution0143 = -1;
    bool neverBelow = true;             // the FSC was never seen below its threshold
};

// The crossings of the two curves. The threshold crossing is the first change of order of the
// curves between neighbouring points past the first tenth of the frequency range, where the
// threshold's left value is not zero; the 0.143 crossing the first pair of FSC points on either
// side of 0.143, from the first point on.
FscCrossings fscCrossings(const FscCurvePair& curves);

// Where the plot's texts are worded for.
enum class FscWording { CommandPage, FscPages };

struct FscText {
    std::string text;
    bool twoThirdsNyquistMarker = false;   // the plot shows its 2/3-Nyquist marker
};
FscText fscHalfBitText(const FscCrossings& c, FscWording wording);
FscText fscSigmaText(const FscCrossings& c, FscWording wording);

// The name Save proposes: the project prefix, "_" and "fsc.jpg", or "fsc.jpg" without a prefix.
std::string fscProposedJpegName(const std::string& prefix);

// The texts of the tab pair.
extern const char* const kFscHalfBitTitle;      // "Fourier Shell Correlation - ½ Bit"
extern const char* const kFscSigmaTitle;        // "Fourier Shell Correlation - Sigma"
extern const char* const kFscHalfBitCounterTooltip;
extern const char* const kFscSigmaCounterTooltip;
extern const char* const kFscSaveTooltip;
const char* fscHalfBitTooltip(FscWording wording);
extern const char* const kFscSigmaTooltip;

// The tooltips of the "FSC 1/2 Bit" and "FSC Sigma" tabs of the FSC pages; `plainWording` for the
// stand-alone page's sub-volume tabs ("indicates where").
std::string fscHalfBitTabTooltip(bool plainWording);
std::string fscSigmaTabTooltip();
