/*
 * Applies the page's rules to plain values: a caller passes SelectSettings and RunButtons, the
 * functions change them in place, and the caller shows the outcome. The Run flags follow the order
 * self search, sorting, selection: a change in an earlier stage withdraws later Runs, and its
 * success gives them back. switchCriterion serves both a click and the sorting reset. The reset
 * and the clamps share atMost, where an image count of 0 means no upper bound.
 */
#include "pages/startup3d/select_logic.h"

#include <algorithm>
#include <cmath>

const char* const kSelectPageTitle = "3D Reconstruction: Select Class Averages";
const char* const kKeyClassumsFinal = "0380_LAST_CLASSUMS_FINAL";
const char* const kKeyClassumsGood = "0370_LAST_CLASSUMS_GOOD";
const char* const kKeyClassumsAll = "0350_LAST_CLASSUMS_ALL";
const char* const kKeyStartupInput = "0427_CLASSUMS_3D_STARTUP";
const char* const kKeyStartupSort = "0428_CLASSUMS_3D_STARTUP_SORT";
const char* const kKeyStartupExtract = "0429_CLASSUMS_3D_STARTUP_EXTRACT";
const char* const kKeyNextStartup = "0430_CLASSUMS_FOR_NEXT_3D_STARTUP";
const char* const kAtLeastOneCriterion = "At least one option must be chosen";

const std::array<const char*, 3>& selectInputPresetKeys() {
    static const std::array<const char*, 3> keys = {kKeyClassumsFinal, kKeyClassumsGood, kKeyClassumsAll};
    return keys;
}

// Expects the new state already in `s` and an index of 0 to 2, which is not checked. The two
// others are found by wrapping round: for criterion 1 they are 2 and 0. A refusal returns before
// the Run flag is touched, because the set of criteria is then unchanged.
CriterionChange switchCriterion(SelectSettings& s, int criterion, RunButtons& runs) {
    CriterionChange c;
    auto& on = s.criterion;
    const auto i = static_cast<std::size_t>(criterion);
    if (on[i]) {
        c.valueActive = true;
    } else if (on[(i + 1) % 3] || on[(i + 2) % 3]) {
        c.valueActive = false;
    } else {
        on[i] = true;
        c.valueActive = true;
        c.refused = true;
        return c;
    }
    runs.selectRun = false;
    return c;
}

namespace {

// A value above n becomes n (with an input of n images).
void atMost(double& v, std::int64_t images) {
    if (images > 0 && v > static_cast<double>(images)) v = static_cast<double>(images);
}

}  // namespace

int resetSelectValues(SelectSettings& s, int subset, const DarmeskStruct& d, std::int64_t images, RunButtons& runs) {
    const bool all = subset == 0 || subset == kResetAll;
    int refusals = 0;
    if (all || subset == kResetSelfSearch) {
        s.angularIncrement = d.STARTUP_EXTRACT_ANGREC_INCREMENT;
        s.betaStayAway = d.STARTUP_EXTRACT_BETA_STAYAWAY;
    }
    if (all || subset == kResetSorting) {
        const std::string* words[3] = {&d.START_SORT_SIGMA, &d.START_SORT_NUMBER, &d.START_SORT_OVQUAL};
        const double values[3] = {d.N_START_SORT_SIGMA, d.N_START_SORT_NUMBER, d.N_START_SORT_OVQUAL};
        for (int i = 0; i < 3; ++i) {
            s.criterion[static_cast<std::size_t>(i)] = *words[i] == "YES";
            s.keep[static_cast<std::size_t>(i)] = values[i];
            // The criteria change one at a time, so the check sees new states before this index
            // and old ones after it. From three on to three NO, the first two go off and the third
            // is refused and stays on: one refusal.
            if (switchCriterion(s, i, runs).refused) ++refusals;
        }
    }
    if (all || subset == kResetSelection) {
        const std::string& option = d.STARTUP_EXTRACT_OPTION;
        // A word that matches none of the three falls to interactive, so this reset does not leave
        // the option at none.
        s.option = option == "USE_RANGE"    ? ExtractOption::range
                   : option == "USE_RANDOM" ? ExtractOption::random
                   : option == "USE_ALL"    ? ExtractOption::all
                                            : ExtractOption::interactive;
        s.rangeMin = d.STARTUP_EXTRACT_RANGE_MIN;
        s.rangeMax = d.STARTUP_EXTRACT_RANGE_MAX;
        // Only the upper bound is applied here; the lower bound of 1 and the order of the two ends
        // belong to clampRange.
        atMost(s.rangeMin, images);
        atMost(s.rangeMax, images);
        s.seed = clampSeed(d.STARTUP_EXTRACT_RANDOM_SEED);
        s.howMany = d.STARTUP_EXTRACT_HOWMANY;
        atMost(s.howMany, images);
    }
    return refusals;
}

void clampRange(SelectSettings& s, bool first, std::int64_t images) {
    s.rangeMin = std::max(s.rangeMin, 1.0);
    s.rangeMax = std::max(s.rangeMax, 1.0);
    atMost(s.rangeMin, images);
    atMost(s.rangeMax, images);
    // The field just edited wins. With 8 and 5, an edit of the first gives 8 to 8, an edit of the
    // last gives 5 to 5.
    if (s.rangeMin > s.rangeMax) {
        if (first) s.rangeMax = s.rangeMin;
        else s.rangeMin = s.rangeMax;
    }
}

void clampHowMany(SelectSettings& s, std::int64_t images) {
    s.howMany = std::max(s.howMany, 1.0);
    atMost(s.howMany, images);
}

double clampSeed(double seed) {
    if (!(seed > 0)) return 0;   // NaN too
    return std::min(std::trunc(seed), kSeedMost);
}

bool selfSearchValueChanged(double& value, double low, double high, RunButtons& runs) {
    if (value < low) {
        value = low;
        return false;
    }
    if (value > high) {
        value = high;
        return false;
    }
    runs.selectRun = false;
    runs.sortRun = false;
    return true;
}

void selfSearchSwitched(const SelectSettings& s, RunButtons& runs) {
    if (s.selfSearch) {
        runs.selectRun = false;
        runs.sortRun = false;
    } else {
        // Without a self search the sort can run at once. The selection opens here only if no sort
        // comes before it; while sorting, its flag stays as it was.
        runs.sortRun = true;
        if (!s.sort) runs.selectRun = true;
    }
}

void sortSwitched(const SelectSettings& s, RunButtons& runs) { runs.selectRun = !s.sort; }

void selfSearchSucceeded(const SelectSettings& s, RunButtons& runs) {
    runs.sortRun = true;
    if (!s.sort) runs.selectRun = true;
}

void sortSucceeded(RunButtons& runs) { runs.selectRun = true; }

std::string selectHeading(bool sort) {
    return sort ? "Select from sorted class averages\nto be used for 3D Reconstruction"
                : "Select class averages\nto be used for 3D Reconstruction";
}

std::string selectInputRefusal(const SelectSettings& s, const std::string& sorted, const std::string& extracted) {
    if (s.sort && s.input == sorted)
        return "**ERROR: The input file must be different from the output file containing the sorted and extracted "
               "class averages";
    if (s.input == extracted)
        return "**ERROR: The input file must be different from the output file containing the selected class "
               "averages to be used for 3D reconstruction.";
    return "";
}
