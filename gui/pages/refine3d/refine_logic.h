// The anchor-set refinement page's values and rules as plain data: what its two parameter groups
// (one per mode: "Multiple 3Ds", "Single 3D"), the two input files and the surface threshold hold,
// the automatic values a reset puts in, the first free iteration number, the mode a volume file
// calls for, the exclusion rows, the re-run menu and the darmesk answers of a run. The widgets only
// show these values.
#pragma once

#include "pages/volumes/darmesk_defaults.h"
#include "pages/volumes/volume_logic.h"
#include "shell/continue_window.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

extern const char* const kRefinePageTitle;   // "3D Reconstruction - Anchor Set Refinement"

// The result keys the page reads.
extern const char* const kKeyLastVolumes;       // "0490_LAST_3D"
extern const char* const kKeyLastRepro;         // "0500_LAST_3D_REPRO"
extern const char* const kKeyLastSurface;       // "0510_LAST_3D_SURFACE"
extern const char* const kKeyLastUsed;          // "0520_LAST_CLASSUMS_USED_IN_3D"
extern const char* const kKeyLastNumberMSA;     // "0330_LAST_NUMBER_MSA"
extern const char* const kKeyLastNumber3D;      // "0450_LAST_NUMBER_3D"

// One mode's parameter group; the rows marked "Multiple 3Ds only" are unused in the Single 3D group.
struct RefineGroup {
    double anchorSets = 1;                 // 1 .. 1000
    bool restrict = false;                 // "Restrict Euler angles"
    double alpha = 0, alphaPlusMinus = 0;  //   -180 .. 360, 0 .. 180
    double beta = 90, betaPlusMinus = 0;
    double angularIncrement = 2;           // 0.00001 .. 360
    double minimalNumberOf3Ds = 1;         // 1 .. 1000, Multiple 3Ds only, never typed
    double minFractionPer3D = 0.5;         // 0 .. 1, Multiple 3Ds only
    double hamming = 0;                    // 0 .. 1
    double objectSize = 0.75;              // 0.001 .. 1
    bool lowPass = true;                   // "Low-Pass Filter 3D Volume"
    double lowPassCut = 0;                 //   0 .. 1
    double bandLow = 0, bandHigh = 0;      // automatic masking band-pass, 0 .. 1
    double maskParameter = 0;              // 0 .. 1
    double maskThreshold = 0;              // a percentage, 0 .. 100
    bool align = false;                    // "Align class averages to reprojections"
    bool exclude = false;                  // "Exclude class averages if"
    bool arError = true, threeDError = true;
    double percentage = 0;                 //   "Percentage to use", 0 .. 1
    bool withinEach = false;               // "Refinements within each 3D volume", Multiple 3Ds only
    double withinEachIterations = 5;       //   0 .. 2147483647
    double iterations = 1;                 // number of iterations of the mode
    double firstIteration = 1;             // the number of the first iteration
};

// Every value of the page's widgets.
struct RefineSettings {
    bool single = false;                   // the set mode: "Single 3D" (else "Multiple 3Ds")
    std::string input;                     // the class averages
    std::string input3D;                   // the last volumes
    RefineGroup multiple, singleGroup;
    double volumeNumber = 1;               // "3D volume #", never typed
    double surfaceThreshold = 0;           // 0 .. 1
    bool mpi = false;                      // "Run in parallel mode": "Yes"
    double nodes = 3;                      // 2 .. 100

    RefineSettings() { multiple.align = true; }
    RefineGroup& shown() { return single ? singleGroup : multiple; }
    const RefineGroup& shown() const { return single ? singleGroup : multiple; }
};

// The first free iteration number: the larger of 0330_LAST_NUMBER_MSA and 0450_LAST_NUMBER_3D + 1,
// a key without a value counting as 1. `read` gives a key's value.
long firstFreeIteration(const std::function<std::string(const char*)>& read);

// The automatic values of both groups and the surface threshold from the darmesk defaults; with
// `firstShow` the parallel row too ("No", 3 nodes). The Euler rows, the exclusion boxes, the
// Single 3D align box, "3D volume #", the Multiple 3Ds iterations and the minimal number of 3Ds
// keep their values.
void resetRefineValues(RefineSettings& s, const DarmeskStruct& d, bool firstShow);

// The mode a volume file calls for from its first header record: sections per volume (IZLP) and
// number of volumes (I4LP).
struct VolumeMode {
    bool multiple;       // a stack of at least two volumes: "Multiple 3Ds", else "Single 3D" only
    double maxVolumes;   // the most "3D volume #" may show
};
VolumeMode volumeModeOf(std::int32_t sectionsPerVolume, std::int32_t volumes);
// "3D volume #" after the mode choice.
double volumeNumberFor(const VolumeMode& m, double current);

// The exclusion rows: what a click on "Exclude class averages if" and on an error box leaves. The
// box is never left set with both error boxes clear.
void exclusionBoxClicked(RefineGroup& g);
void errorBoxClicked(RefineGroup& g);
// Whether the rows under the box are active, and "Percentage to use".
bool exclusionRowsActive(const RefineGroup& g);
bool percentageActive(const RefineGroup& g);

// The class-average gallery's labels: Euler angles always, 3D membership with several volumes.
struct GalleryLabels {
    bool euler = true;
    bool membership;
};
GalleryLabels classAverageLabels(bool multiple);

// The re-run menu after an offer of the recalculations: the low-pass entry counts only while the
// set mode's low-pass box is set.
void updateRefineRerunMenu(RerunMenu& m, bool filter, bool masking, bool surfaceViews, const RefineGroup& shown);

// The answers of a run after the work-flow head: the mode word to "*", 37 to 53 lines. `pointGroup`
// is the class averages' first header record's point-group code.
std::vector<std::string> refineAnswers(const RefineSettings& s, const DarmeskStruct& d, std::int32_t pointGroup);

// The comparison of the two inputs' first header records before a run: empty when the pixel sizes
// (as 32-bit reals, exactly) and the point groups agree, else the alert, the class averages' value
// first.
std::string refineInputsDiffer(float classPixelSize, std::int32_t classPointGroup, float volumePixelSize,
                               std::int32_t volumePointGroup);
// The alert for an input field that names no readable pair: the run starts nothing and the mode
// stays as it is.
std::string refineUnreadableInput(const std::string& name);

// Where Next leads after results are shown: the four choices of the chooser, page 18 preselected.
std::vector<continueButtonStruct> refineContinueChoices();

// The answers of a surface-view recalculation after the work-flow head: the set mode's band-pass,
// mask and low-pass values, "NO" as the filter word.
std::vector<std::string> refineRecalculationAnswers(Recalculation r, const RecalculationInputs& in,
                                                    const RefineSettings& s, const DarmeskStruct& d);
// The surface-view recalculation's own test of its two names: not empty, no extension, and both
// name + ".hed" and name + ".img" present (`exists` tells whether a file exists).
bool refinePlainPairExists(const std::string& name, const std::function<bool(const std::string&)>& exists);
