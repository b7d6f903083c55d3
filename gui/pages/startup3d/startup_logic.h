// The random start-up page's values and rules as plain data: what its two parameter groups (one
// per mode: "Multiple 3Ds", "Single 3D"), the input pane and the surface threshold hold, the
// automatic values a reset puts in by part, the input preset, the labels of the 3D output, the
// state of the re-run menu and the darmesk answers of a run. The widgets only show these values.
#pragma once

#include "pages/volumes/volume_logic.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int kStartupPage = 16;                 // the wizard page
extern const char* const kStartupPageTitle;   // "3D Reconstruction - Random Start-Up"

// The result keys the page reads, removes and watches.
extern const char* const kKeyStartupVolume;      // "0460_LAST_3D_STARTUP"
extern const char* const kKeyStartupRaw;         // "0461_LAST_3D_STARTUP_RAW"
extern const char* const kKeyStartupFiltered;    // "0462_LAST_3D_STARTUP_FILTERED"
extern const char* const kKeyStartupRepro;       // "0470_LAST_3D_STARTUP_REPRO"
extern const char* const kKeyStartupSurface;     // "0480_LAST_3D_STARTUP_SURFACE"
extern const char* const kKeyStartupUsed;        // "0481_LAST_CLASSUMS_USED_IN_3D_STARTUP"
extern const char* const kKeyDelete;             // "9000_DELETE"

// The keys the input is preset from, tested in this order; the last is taken untested.
const std::array<const char*, 4>& startupInputPresetKeys();
// The preset name: the first of the keys whose value names an existing pair, else the last key's
// value as it stands (it may be empty).
std::string startupInputPreset(const std::function<std::string(const char*)>& read,
                               const std::function<bool(const std::string&)>& exists);

// One mode's parameter group (the Single 3D group has no number of 3Ds).
struct StartupGroup {
    bool bandPass = false;                 // "Impose a band-pass filter"
    double lowCut = 0, highCut = 0;        //   0 .. 1
    bool restrict = false;                 // "Restrict Euler angles"
    bool firstOnly = true;                 //   "First 3D volume" (else "All 3D volumes")
    double alpha = 0, alphaPlusMinus = 0;  //   -180 .. 360, 0 .. 180
    double beta = 90, betaPlusMinus = 0;
    double angularIncrement = 2;           // 0.00001 .. 360
    double betaStayAway = 0;               // 0 .. 180
    double startupIterations = 1;          // 1 .. 1000
    double numberOf3Ds = 1;                // 1 .. 2147483647, Multiple 3Ds only
    double hamming = 0.75;                 // 0 .. 1
    double objectSize = 0.75;              // 0.001 .. 1
    bool lowPass = true;                   // "Low-Pass Filter 3D Volume"
    double lowPassCut = 0;                 //   0 .. 1
    bool autoMask = false;                 // "3D Automatic Masking"
    double maskParameter = 0;              //   0 .. 1
    double maskThreshold = 0;              //   a percentage, 0 .. 100
    bool refine = false;                   // "Refine Start-Up Volume(s)"
    double refineIterations = 1;           //   1 .. 1000
    double anchorSets = 1;                 //   1 .. 1000
    bool ignoreErrar = false, ignoreErr3d = false;
    bool align = true;                     //   "Align to reprojections"
};

// Every value of the page's widgets.
struct StartupSettings {
    bool single = false;                   // the shown mode: "Single 3D" (else "Multiple 3Ds")
    std::string inputMultiple, inputSingle;
    StartupGroup multiple, singleGroup;
    double surfaceThreshold = 0;           // 0 .. 1
    bool mpi = false;                      // "Run in parallel mode": "Yes"
    double nodes = 10;                     // 2 .. 100

    const StartupGroup& shown() const { return single ? singleGroup : multiple; }
    const std::string& input() const { return single ? inputSingle : inputMultiple; }
};

// Reset parts: 0 and 7 everything, 1 the Multiple 3Ds group, 2 the Single 3D group, 3 the surface
// threshold; other values nothing.
constexpr int kResetEverything = 7, kResetMultiple = 1, kResetSingle = 2, kResetSurface = 3;

// The automatic values of `part` from the darmesk defaults.
void resetStartupValues(StartupSettings& s, int part, const DarmeskStruct& d);

// The label and tooltip of the 3D output for the mode and the switch that says "refined".
OutputLabel volumeOutputLabel(bool single, bool refined);
OutputLabel surfaceOutputLabel(bool single);

// The menu after an offer of the three recalculations, with the shown mode's switches.
void updateRerunMenu(RerunMenu& m, bool lowPass, bool masking, bool surfaceViews, const StartupGroup& shown);

// Whether the run follows a refinement inside the start-up: the shown mode's refine switch.
bool refinementCounts(const StartupSettings& s);

// The answers of a run after the work-flow head: the mode word to "*". `pointGroup` is the input's
// first header record's point-group code.
std::vector<std::string> startupAnswers(const StartupSettings& s, const DarmeskStruct& d, std::int32_t pointGroup);

// The answers after the work-flow head: 5, 11 or 14 lines, "*" last.
std::vector<std::string> recalculationAnswers(Recalculation r, const RecalculationInputs& in, const StartupSettings& s,
                                              const DarmeskStruct& d);
