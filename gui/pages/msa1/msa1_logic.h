// The first MSA page (page 14) as plain data: its MSA mask and its presets from the input's
// header, the reset of its parameters from the defaults of brenvik and tolvane, which mask groups
// are shown, which steps its re-run menu offers and which runs a picked step starts, the fixed
// order of its result tabs and output fields, and the warning that keeps the user on the page.
// The widgets file only shows these values and calls these rules.
#pragma once

#include "pages/common/brenvik_struct.h"
#include "pages/common/msa_mask.h"
#include "pages/common/tolvane_struct.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The mask from the input's header: centre, limits, radius, rectangle and corners. False, and
// nothing changed, without a usable input. The values stay within what the drawing checks
// (radius at most round(0.5 x the smaller side), width at most the pixels, height at most the
// lines), so that a drawing presets at most once.
bool presetMsaMask(const MsaInput& input, MsaMask& mask);

// ---- the reset of the parameter pane ----

// What a reset puts into the panes. A choice of -1 leaves its radio buttons as they are.
struct Msa1Reset {
    bool input = false;           // a usable input gave the image values
    int mpiNodes = 3;
    // mask
    bool centred = true;          // the centred mask (the reset does not change it)
    double centreX = 0, centreY = 0, radius = 0;   // only with the centred mask
    double width = 0, height = 0, topX = 0, bottomX = 0, topY = 0, bottomY = 0;
    double innerRadius = 0, outerRadius = 0;
    bool automask = true;
    double automaskThreshold = 40;
    // MSA and classification
    int distance = -1;            // 0 Modulation, 1 Euclidian
    double eigen = 2, eigenMax = -1;              // maxima of -1 stay as they were
    double iterations = 50;
    int classification = -1;      // 0 HAC, 1 Hybrid
    double classEigen = 2, classEigenMax = -1;
    double classes = 2, classesMax = -1;
    double fraction = 0;
    // removal, refinement, band-pass
    bool removeOn = false;        // "Finally remove ..." switched on (else it keeps its state)
    bool tooFew = true, badQuality = true;
    double minimal = 1;
    double sigma = 1;
    bool refine = true;
    double refineIterations = 1;
    bool bandpass = true;
    double low = 0.1, high = 0.8;
};

// The values of the reset ("Automatic", and "Default" before the stored entries) for the input
// and the state of the centred mask. Without a usable input the images are 50 x 50 with a
// particle of 50.
Msa1Reset msa1Reset(const MsaInput& input, bool centred, const BrenvikStruct& msa, const TolvaneStruct& tolvane);

// ---- the re-run menu ----

enum class Msa1Step { classification = 0, alignment = 1, removal = 2, bandpass = 3 };

// The menu's item texts, by step.
extern const std::array<const char*, 4> kMsa1ReRunItems;
extern const char* const kMsa1ReRunLabel;   // "Re-run starting with ..."

// What the menu offers.
struct ReRunMenu {
    std::array<bool, 4> item{};   // active items, by step
    bool active = false;          // the button
    int mark = 0;                 // the item with the radio mark
};

// The page's switches the rule reads.
struct ReRunSwitches {
    bool done = false;            // MSA and classification match the settings
    bool alignmentDone = false;   // aligned class averages match the align and refine settings
    bool align = false, remove = false, bandpass = false;
};

// Which steps may be chosen: each flag allows its step as far as the switches do; the mark leaves
// an inactive later step for "Classification".
ReRunMenu msa1ReRunMenu(const std::array<bool, 4>& allowed, const ReRunSwitches& s, int mark);

enum class Msa1Run { runAll, refine, removal, bandpass };

// The runs a picked item starts, in order (its path without the leading "/"); none for a text
// that is no item.
std::vector<Msa1Run> msa1ReRunRuns(const std::string& item, bool bandpassOn);

// Runs them in order; a later run starts only when the earlier one succeeded. True when all did.
bool msa1RunInOrder(const std::vector<Msa1Run>& runs, const std::function<bool(Msa1Run)>& run);

// ---- tabs, outputs and the warning ----

struct Msa1Tab {
    const char* longLabel;
    const char* shortLabel;
    const char* tooltip;
};
// The eight result tabs in their fixed order.
extern const std::array<Msa1Tab, 8> kMsa1Tabs;

// The y offsets below the top of the output group of the six output fields in their fixed order,
// those in use 29 pixels apart without gaps; -1 for a field not in use.
std::array<int, 6> msa1OutputRows(const std::array<bool, 6>& inUse);

// The text the wizard shows while the page must not be left.
extern const char* const kMsa1Warning;
