/*
 * Holds the rules behind the MSA pages' mask, run number, reset values, input presets and re-run
 * menu, as functions over plain data. The mask functions change the caller's MsaMask in place, and
 * fitting a mask for drawing falls back on the preset. The key tables list candidate project
 * entries for msaPresetFromKeys, which takes its lookups as callbacks. The remaining rules return
 * small result structs and keep no state between calls.
 */
#include "pages/msa/msa_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// An unusable input returns false before the mask is touched. Otherwise the limits are set first,
// then the radius and the rectangle, each followed by an update naming the field that changed.
bool msaPresetMask(const MsaInput& in, MsaMask& m) {
    if (!in.usable()) return false;
    const double L = static_cast<double>(in.lines);
    const double P = static_cast<double>(in.pixels);
    const std::int64_t particle = std::max<std::int64_t>(in.particle, 0);   // none recorded below 0
    // Including the image sides keeps a particle size larger than the image from setting the
    // radius. The halving below is an integer division, so 65 gives 32.
    const std::int64_t smallest = std::min({in.lines, in.pixels, particle});
    const double k = static_cast<double>(smallest / 2);
    const double r = msaRound(k / 1.1);

    msaPresetLimits(in, m);
    // Without a recorded particle size r is 0 and the radius falls back to half the shorter side:
    // 32 for an image of 64 by 80.
    m.radius.value = r != 0 ? msaRound(r * 1.1) : msaRound(std::min(L, P) * 0.5);
    updateMsaMask(m, MaskField::radius, false);

    msaPresetRectangle(m, L, P, r * 1.1);
    updateMsaMask(m, MaskField::bottomY, false);
    return true;
}

bool msaFitMaskForDrawing(const MsaInput& in, bool circular, MsaMask& m) {
    if (!in.usable()) return false;
    const double L = static_cast<double>(in.lines);
    const double P = static_cast<double>(in.pixels);
    const double limit = msaRound(std::min(L, P) * 0.5);
    if (circular) {
        // The preset replaces a radius that is too large, and the minimum after it still holds the
        // result to the limit. A radius that fits is left alone.
        if (m.radius.value > limit) msaPresetMask(in, m);
        m.radius.value = std::min(m.radius.value, limit);
    } else {
        // One side being too large presets the whole mask, so the side that did fit may change as
        // well.
        if (m.width.value > P || m.height.value > L) msaPresetMask(in, m);
        m.width.value = std::min(m.width.value, P);
        m.height.value = std::min(m.height.value, L);
    }
    return true;
}

// 0 stands for no recorded number. A value that is present but unreadable, zero or negative counts
// as 1, and "12abc" reads as 12.
std::int64_t msaLastNumber(bool present, const std::string& value) {
    if (!present || value.empty()) return 0;
    const long long n = std::strtoll(value.c_str(), nullptr, 10);
    return n > 0 ? n : 1;
}

// The 3D number must be strictly the largest to win: 6, 4, 5 gives 7. An alignment ahead of the
// MSA lends its own number: 5, 4, 5 gives 5. An MSA level with the alignment moves on: 0, 4, 4
// gives 5. With nothing recorded the result is 1.
std::int64_t msaNextNumber(std::int64_t n3D, std::int64_t nMSA, std::int64_t nAlign) {
    if (n3D > 0 && n3D > nMSA && n3D > nAlign) return n3D + 1;
    if (nMSA > 0 && nMSA >= nAlign) return nMSA + 1;
    if (nAlign > 0 && nAlign > nMSA) return nAlign;
    return 1;
}

MsaReset msaReset(const MsaInput& in, std::int64_t number, const BrenvikStruct& msa, const VelquistStruct& velquist,
                  const TolvaneStruct& tolvane) {
    MsaReset r;
    r.number = number;
    r.shift = velquist.SHIFT_MAX_ALIGN;
    r.angle = velquist.ANGULAR_LIMIT;
    r.hermitian = msa.USE_HERMITIAN != "NO";
    r.innerRadius = msa.HERM_RING_MASK1;
    r.outerRadius = msa.HERM_RING_MASK2;
    // A word that matches neither option becomes -1, as it does for the classification below.
    r.distance = msa.DISTANCE == "MODULATION" ? 0 : msa.DISTANCE == "EUCLIDIAN" ? 1 : -1;
    r.iterations = msa.N_ITER_MSA;
    r.classification = msa.CLASSIFICATION_OPTION == "HAC" ? 0 : msa.CLASSIFICATION_OPTION == "HYBRID" ? 1 : -1;
    r.fraction = msa.WORST_IGNORE;
    r.automask = msa.MSA_SUM_AUTOMASK != "NO";
    r.automaskThreshold = msa.THRESHOLD_AUTOMASK;
    r.sigma = std::trunc(tolvane.SELECT_USE_SIGMA);
    r.bandpass = msa.FILTER_CLASSUMS != "NO";
    r.low = msa.BANDPASS1;
    r.high = msa.BANDPASS3;

    const std::int64_t perClass = msaMinPerClass(msa);
    double minimal = std::max(1.0, std::trunc(static_cast<double>(tolvane.NUMCLS) / static_cast<double>(perClass)));
    const bool exists = in.exists && in.header;
    std::int64_t eigen = 2, classes = 2;
    if (exists) {
        const std::int64_t n = std::max<std::int64_t>(in.images(), 0);
        // The outer minimum lets the image count win over the floor of 2, so a single image gives
        // 1. The classes follow the same pattern: 100 images at 8 per class give 12.
        eigen = std::min(std::max<std::int64_t>(2, std::min<std::int64_t>(msa.N_EIGEN_MSA, n)), n);
        classes = std::min(std::max<std::int64_t>(2, n / perClass), n);
        // Keeps the minimal class size within the average: 100 images in 12 classes cap it at 8.
        // The test avoids dividing by zero when the input holds no images.
        if (classes > 0) minimal = std::min(minimal, std::trunc(static_cast<double>(n) / static_cast<double>(classes)));
        r.eigenMax = r.classesMax = static_cast<double>(n);
        r.classEigenMax = static_cast<double>(eigen);
    }
    r.eigen = r.classEigen = static_cast<double>(eigen);
    r.classes = static_cast<double>(classes);
    r.minimal = minimal;
    return r;
}

// The order of keys within an entry is the order of preference, because msaPresetFromKeys stops at
// the first one with a value.
const std::vector<MsaInputKeys>& msaRefinementInputKeys() {
    static const std::vector<MsaInputKeys> k = {
        {"input3D", {"0490_LAST_3D"}},
        {"inputClassAverages", {"0520_LAST_CLASSUMS_USED_IN_3D"}},
        {"inputParticles", {"0320_LAST_PARTICLES_MOVED", "0295_PARTICLES_ORIGINAL"}},
        {"inputOriginal", {"0295_PARTICLES_ORIGINAL"}},
    };
    return k;
}

const std::vector<MsaInputKeys>& msaAlignedInputKeys() {
    static const std::vector<MsaInputKeys> k = {
        {"inputAlignedParticles", {"0310_LAST_PARTICLES_ALIGNED", "0320_LAST_PARTICLES_MOVED", "0295_PARTICLES_ORIGINAL"}},
    };
    return k;
}

MsaPresetPick msaPresetFromKeys(const std::vector<const char*>& keys,
                                const std::function<std::string(const std::string&)>& value,
                                const std::function<bool(const std::string&)>& pairExists) {
    MsaPresetPick pick;
    for (const char* key : keys) {
        pick.recorded = value(key);
        if (pick.recorded.empty()) continue;
        // The first recorded name ends the search even when its files are missing. Then `text`
        // stays unset while `recorded` still tells the caller which name was found.
        if (pairExists(pick.recorded)) pick.text = pick.recorded;
        break;
    }
    return pick;
}

// The order must match the flags in msaUpdateRunButtons, where the same index picks the item.
const std::array<const char*, 3> kMsaReRunItems = {"Classification", "Removing bad class averages",
                                                   "Band-pass filtering (good) class averages"};
const char* const kMsaReRunLabel = "Re-run starting with ...";

MsaReRunMenu msaUpdateRunButtons(bool classification, bool removeBad, bool bandpass, bool removeOn,
                                 bool bandpassOn, int selected) {
    MsaReRunMenu m;
    m.item = {classification, removeBad && removeOn, bandpass && bandpassOn};
    m.active = m.item[0] || m.item[1] || m.item[2];
    m.selected = selected;
    // A selected item that is no longer available falls back to 0, for example 1 once removal is
    // switched off. The range test also keeps the index inside the three flags; other values pass
    // through unchanged.
    if (selected > 0 && selected < 3 && !m.item[static_cast<std::size_t>(selected)]) m.selected = 0;
    return m;
}

// Returns the clamped value, then the new maximum: 20 against 12 gives 12 and 12, while 8 against
// 12 gives 8 and 12.
MsaEigenClamp msaClampClassEigen(double msaEigen, double classEigen) {
    return {std::min(classEigen, msaEigen), msaEigen};
}

MsaRemovalState msaRemovalRule(bool removeOn, bool sigmaOn) {
    // A group that is inactive greys out its children whatever their own state.
    return {removeOn, removeOn && sigmaOn, removeOn};
}
