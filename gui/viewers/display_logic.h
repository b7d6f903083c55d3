// The arithmetic of the single-image display and its picking view: counter ranges, movie sums, the
// fit zoom, pointer positions in data pixels, coordinate markers, the picks of a micrograph with
// their file, box-size snapping and the contrast choices. None of it needs a display.
#pragma once

#include "shell/file_door.h"

#include <cstdint>
#include <string>
#include <vector>

struct imFile;

// ---- location counter ----

struct DisplayCounter {
    int minimum = 1;
    int maximum = 1;
    int value = 1;
    int largeStep = 10;
};
// Plain files: first (1 when 0 or less) to last (the image count when 0 or less), large step 10 up
// to 99 images, else a tenth of them.
DisplayCounter displayCounter(int firstLocation, int lastLocation, int imageCount);
// Movie sums of framesPerMovie frames: 1 to N = count / frames (at least 1), large step N / 10
// (0 below ten sums), the value clamped to N.
DisplayCounter movieSumCounter(int imageCount, int framesPerMovie, int value);
// The file location that a counter value shows: the offset subtracted when positive, and for movie
// sums the first frame of sum L, (L - 1) x frames + 1.
int displayFileLocation(int counterValue, int locationOffset, int framesPerMovie);
// "Showing micrograph movie sum(s) (8 frames per movie)"
std::string movieSumMessage(int framesPerMovie);

// ---- zoom ----

// The zoom that fits an image into a fit-to-window view (both minus the 6-pixel border), or 0 when
// the image fits already.
double fitZoom(int viewWidth, int viewHeight, int imageWidth, int imageHeight);
// The shown size of a data size at a zoom (truncated).
int zoomedSize(int size, double zoom);

// ---- pointer positions ----

struct DataPixel {
    int row = 0;
    int column = 0;
};
// Pixel under a point of the zoomed picture (offsets inside the picture, frame removed): the shown
// size is width x height at zoom 1 (a forced size when the display has one), the data size
// dataWidth x dataHeight; the result is in data pixels.
DataPixel dataPixelAt(int shownX, int shownY, double zoom, const imFile& file);
// A length measured in shown pixels at a zoom, converted to data pixels along the lines.
double dataLength(double shownLength, double zoom, const imFile& file);
// The pixel tip: "X:%d Y:%d Value:%f" with X = row + 1, Y = column + 1.
std::string pixelTipText(const DataPixel& at, double value);
// The element of location (1 on) at a data pixel, read from the image file in its stored byte
// order; false for another type, a position outside the image or a failed read.
bool readPixelValue(const imFile& file, int location, const DataPixel& at, double& value);

// ---- coordinate markers ----

enum class MarkerLine { Marker, Skip, End };
// One line of a coordinate PLT file: row, column and location. Lines with fewer than three fields
// are skipped; a location below 1 ends the list.
MarkerLine parseMarkerLine(const std::string& line, double& row, double& column, int& location);

struct MarkerBox {
    int x = 0;
    int y = 0;
    int size = 0;
};
// The square of a marker at (row, column), rounded half away from zero, in a group at (gx, gy).
MarkerBox markerBox(int groupX, int groupY, double row, double column, int size);

struct MarkerSettings {
    std::string file;
    int location = 0;
    int size = 0;
    unsigned colour = 0;
    bool square = false;
    double radius = 0;
    bool cross = false;
    int offset = 0;
};
// One marker pass's settings: arguments of 0 (an empty name) take the remembered ones, then the
// defaults (location 1, size 20, colour 88); a false square or cross is false.
MarkerSettings markerPassSettings(const MarkerSettings& arguments, bool squareArgument, bool crossArgument,
                                  const MarkerSettings& remembered);

// The markers of the wanted location number in a coordinate file; false when it cannot be opened,
// with what kept it from being read in `fault` where given.
bool readMarkers(const std::string& path, int wanted, int groupX, int groupY, int size, std::vector<MarkerBox>& out,
                 FileFault* fault = nullptr);

// ---- picks ----

struct PickList {
    std::vector<int> x;  // columns, image pixels
    std::vector<int> y;  // rows
};
// A press at (pressX, pressY) in zoomed pixels of the shown picture adds a pick in image pixels
// (also at a forced size); when it lies inside the square of an earlier pick (boxSize image pixels,
// boxSize / 2 either side, as drawn), both are removed. Returns whether a pick was added (false:
// one was removed).
bool addOrRemovePick(PickList& picks, int pressX, int pressY, double zoom, int boxSize, const imFile& file);

// Where a pick is drawn: its centre in zoomed pixels of the shown picture and the sides of its
// square there (boxSize image pixels).
struct ShownPick {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
ShownPick shownPick(int pickX, int pickY, int boxSize, double zoom, const imFile& file);

// The picked-coordinates file of an image (or of the page's pick file name): text before the last
// "." + ".plt".
std::string pickFileName(const std::string& pickName, const std::string& imageName);

struct PickLine {
    bool parsed = false;  // three blank-separated fields
    double row = 0;
    double column = 0;
    long location = 0;
};
PickLine parsePickLine(const std::string& line);
// A pick a view can hold: three fields, a location of 1 or more, a row and a column that are
// finite and within 32 bits once rounded.
bool usablePick(const PickLine& p);
// "%10d %10d %10d"
std::string formatPickLine(int row, int column, int location);

// The picks of one location; false when the file cannot be opened (`fault`, when given, says why:
// missing, or there but no regular file, unreadable or too large). anyPick tells whether any
// micrograph has picks in the file. Only lines of three fields at a location of 1 or more whose
// row and column are numbers a pick can hold (finite, within 32 bits once rounded) are picks.
bool readPickFile(const std::string& path, int location, PickList& picks, bool& anyPick,
                  FileFault* fault = nullptr);
// Stores the picks of one location. Every line of the file stays as it was, in its place, but the
// picks of this location no longer in the list; the new picks follow at the end. An unchanged
// file is not written; otherwise through a temporary file in the same directory renamed over the
// old one. On failure returns false with the reason in error.
bool writePickFile(const std::string& path, int location, const PickList& picks, std::string& error);

// ---- box sizes ----

const std::vector<int>& boxSizeTable();
// The nearest table size (a tie goes to the smaller), 4 below, 10000 above.
int closestBoxSize(int value);
std::string boxSizeWarning(int value, const std::string& fieldName);
// The default box of hand-picked particles and references: the table size nearest to 4/3 of the
// upper particle size (PUPSIZE, whole-number division) of a micrograph of `lines` lines; 200 when
// that size is not below the lines, when there is no particle size (below 1) or no header was read.
int defaultParticleBox(std::int64_t upperParticleSize, std::int64_t lines, bool headerRead);

// ---- contrast ----

enum class ContrastItem { LocalMinMax = 0, Local3Sigma, Local4Sigma, GlobalMinMax, Global3Sigma, Global4Sigma, Interactive };

struct ContrastSettings {
    double minimum = 0;
    double maximum = 0;
    bool sigmaContrast = false;
    double sigmaFactor = 4.0;
    bool fieldsActive = false;
    bool needsStatistics = false;  // a Global item without given limits
};
struct GlobalLimits {
    double minimum = 0, maximum = 0;
    double minus3 = 0, plus3 = 0;
    double minus4 = 0, plus4 = 0;
};
// What a contrast item sets, from the current settings, the constructor's limits and (when needed
// and available) the statistics.
ContrastSettings applyContrastItem(ContrastItem item, const ContrastSettings& current, double givenMinimum,
                                   double givenMaximum, const GlobalLimits* statistics);

// Typed limits: true when they may be used (minimum below maximum); otherwise the changed field is
// pushed one step past the other.
bool acceptLimits(double& minimum, double& maximum, bool minimumChanged, double step);
