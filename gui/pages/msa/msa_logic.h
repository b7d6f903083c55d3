// The MSA and classification pages (the refinement page and the page of aligned particles) as
// plain data: the preset of their MSA mask from the input's header, what the drawing does with a
// mask that does not fit, and what "Automatic" and "Default" put into the parameter pane before
// the stored values come back. The widgets files only show these values and call these rules.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pages/common/brenvik_struct.h"
#include "pages/common/msa_mask.h"
#include "pages/common/tolvane_struct.h"
#include "pages/msa/velquist_struct.h"

// The mask from the input's header: centre and its limits, the radius from the particle size (or
// half the smaller side without one), the rectangle and its corners. False, and nothing changed,
// without a usable input.
bool msaPresetMask(const MsaInput& input, MsaMask& mask);

// Before the mask is drawn: a circle beyond half the smaller side, or a rectangle larger than the
// image, is preset once; what still does not fit is then held at the drawing's limit, so that a
// drawing never presets again. False without a usable input (nothing is drawn then).
bool msaFitMaskForDrawing(const MsaInput& input, bool circular, MsaMask& mask);

// A result number of the project file: 0 for a missing or empty value, else the leading decimal
// integer, 1 when that is not positive.
std::int64_t msaLastNumber(bool present, const std::string& value);

// The number of the next MSA, from the last 3D, MSA and alignment numbers.
std::int64_t msaNextNumber(std::int64_t n3D, std::int64_t nMSA, std::int64_t nAlign);

// What a reset puts into the parameter pane and the parallel-mode controls. A choice of -1 leaves
// its radio buttons as they are; a maximum of -1 stays as it was.
struct MsaReset {
    int mpiNodes = 3;
    std::int64_t number = 1;                // msaClassificationNumberBox
    double shift = 0, angle = 0;            // the class-average alignment (refinement page only)
    bool hermitian = true;
    double innerRadius = 0, outerRadius = 0;
    int distance = -1;                      // 0 Modulation, 1 Euclidian
    double eigen = 2, eigenMax = -1;
    double iterations = 50;
    int classification = -1;                // 0 HAC, 1 Hybrid
    double classEigen = 2, classEigenMax = -1;
    double classes = 2, classesMax = -1;
    double fraction = 0;
    bool automask = true;
    double automaskThreshold = 40;
    double minimal = 1;
    double sigma = 1;
    bool bandpass = true;
    double low = 0.1, high = 0.8;
};

// The reset for the input and the next MSA number. A pair without a header record counts as no
// file: 2 eigenimages and 2 classes, maxima kept.
MsaReset msaReset(const MsaInput& input, std::int64_t number, const BrenvikStruct& msa,
                  const VelquistStruct& velquist, const TolvaneStruct& tolvane);

// ---- the file pane ----

// The project keys an empty input field is preset from when its page is shown, in the order they
// are tried: each next key only when the one before holds no value.
struct MsaInputKeys {
    const char* word;                 // the field's page-key word
    std::vector<const char*> keys;
};
// The refinement page's four inputs and the aligned-particles page's one.
const std::vector<MsaInputKeys>& msaRefinementInputKeys();
const std::vector<MsaInputKeys>& msaAlignedInputKeys();

// What the show preset gives an empty field: the text of the input-name record (the last value
// read) and the field's new text (empty when that value names no existing pair: a named but
// missing file does not fall back to the next key).
struct MsaPresetPick {
    std::string recorded;
    std::string text;
};
MsaPresetPick msaPresetFromKeys(const std::vector<const char*>& keys,
                                const std::function<std::string(const std::string&)>& value,
                                const std::function<bool(const std::string&)>& pairExists);

// ---- the parameter pane's behaviour ----

// The re-run menu's items in their order.
extern const std::array<const char*, 3> kMsaReRunItems;
extern const char* const kMsaReRunLabel;   // "Re-run starting with ..."

// What the re-run menu offers after an update.
struct MsaReRunMenu {
    std::array<bool, 3> item{};   // active items
    bool active = false;          // the button
    int selected = 0;             // the item with the radio mark
};

// The update of the menu: the removal step counts only while "Remove bad class averages if" is
// on, the band-pass step only while "Band-pass filter class averages" is; a later item that is
// left inactive while selected hands the mark to "Classification", which keeps it also when it
// is inactive itself.
MsaReRunMenu msaUpdateRunButtons(bool classification, bool removeBad, bool bandpass, bool removeOn,
                                 bool bandpassOn, int selected);

// The classification's eigenimage field after a change of the MSA's: its maximum is the MSA's
// value, and a value above it drops to it.
struct MsaEigenClamp {
    double value, max;
};
MsaEigenClamp msaClampClassEigen(double msaEigen, double classEigen);

// Which removal widgets can be used: the criteria while removal is on, the sigma field while
// removal and "sigma in densities is" both are.
struct MsaRemovalState {
    bool criteria = false, sigma = false;
    bool removeOffered = false;   // the update's removal argument
};
MsaRemovalState msaRemovalRule(bool removeOn, bool sigmaOn);
