// The class-average selection page's values and rules as plain data: what its widgets hold, the
// automatic values a reset puts in by group, the clamps of the range and count fields, the input
// check and which Run buttons a change leaves active. The widgets only show these values.
#pragma once

#include "pages/volumes/darmesk_defaults.h"

#include <array>
#include <cstdint>
#include <string>

extern const char* const kSelectPageTitle;   // "3D Reconstruction: Select Class Averages"

// The result keys the page reads and writes.
extern const char* const kKeyClassumsFinal;     // "0380_LAST_CLASSUMS_FINAL"
extern const char* const kKeyClassumsGood;      // "0370_LAST_CLASSUMS_GOOD"
extern const char* const kKeyClassumsAll;       // "0350_LAST_CLASSUMS_ALL"
extern const char* const kKeyStartupInput;      // "0427_CLASSUMS_3D_STARTUP"
extern const char* const kKeyStartupSort;       // "0428_CLASSUMS_3D_STARTUP_SORT"
extern const char* const kKeyStartupExtract;    // "0429_CLASSUMS_3D_STARTUP_EXTRACT"
extern const char* const kKeyNextStartup;       // "0430_CLASSUMS_FOR_NEXT_3D_STARTUP"

// The keys the input is preset from, in their order.
const std::array<const char*, 3>& selectInputPresetKeys();

// The selection radios; `none` until the first reset chooses one.
enum class ExtractOption { none, all, range, random, interactive };

// The seed field's range: whole numbers, 0 a random start.
constexpr double kSeedMost = 2147483647.0;

// Every value of the page's widgets.
struct SelectSettings {
    std::string input;                    // "Input file with class averages"
    bool selfSearch = false;              // "Angular Reconstitution - Self Search"
    double betaStayAway = 15;             // 0 .. 360
    double angularIncrement = 1;          // 0.0001 .. 360
    bool sort = true;                     // "Sort and extract class averages"
    std::array<bool, 3> criterion{true, true, true};    // sigma, class members, classification error
    std::array<double, 3> keep{0.8, 0.8, 0.8};          // "extract best"
    ExtractOption option = ExtractOption::none;
    double rangeMin = 0, rangeMax = 0;    // "Use input loc#" ... "to"
    double seed = 0;                      // "Random number seed"
    double howMany = 0;                   // "Number of images wanted"
};

// Reset groups: 1 self search, 2 sorting, 3 selection, 4 (and 0) all three.
constexpr int kResetSelfSearch = 1, kResetSorting = 2, kResetSelection = 3, kResetAll = 4;

// The Run buttons a rule changes: the self search's Run is active with its group (the switch).
struct RunButtons {
    bool sortRun = true;
    bool selectRun = false;
};

// What a switch of a sort criterion leads to.
struct CriterionChange {
    bool valueActive = false;   // the criterion's value field
    bool refused = false;       // it was the last one on: "At least one option must be chosen", on again
};
extern const char* const kAtLeastOneCriterion;   // "At least one option must be chosen"

// A criterion was switched (its new state in `s`): the rule of the three switches.
CriterionChange switchCriterion(SelectSettings& s, int criterion, RunButtons& runs);

// The automatic values of group `subset` from the darmesk defaults; `images` is the input's count
// of images (0: the input names no image file), which bounds the range and the count. The sort
// criteria go through switchCriterion one after the other; the result counts the refusals (an
// alert each). The radios are set without their callbacks.
int resetSelectValues(SelectSettings& s, int subset, const DarmeskStruct& d, std::int64_t images, RunButtons& runs);

// The range fields after an edit of the first (`first` true) or the last one.
void clampRange(SelectSettings& s, bool first, std::int64_t images);
// The count field after an edit.
void clampHowMany(SelectSettings& s, std::int64_t images);
// The seed as the field keeps it: a whole number of 0 .. 2147483647.
double clampSeed(double seed);

// A self-search value that reached its callback: clamped to [low, high]; a value inside the range
// withdraws the later Runs (true), one outside it is only clamped (false).
bool selfSearchValueChanged(double& value, double low, double high, RunButtons& runs);

// The self-search switch (the notes and rows move in the widgets).
void selfSearchSwitched(const SelectSettings& s, RunButtons& runs);
// The sort switch.
void sortSwitched(const SelectSettings& s, RunButtons& runs);
// Runs that succeeded.
void selfSearchSucceeded(const SelectSettings& s, RunButtons& runs);
void sortSucceeded(RunButtons& runs);

// The heading over the selection radios.
std::string selectHeading(bool sort);

// The input check: empty when the input may be used, else the alert. Compared exactly with the
// sorted output (only while sorting) and the selected output.
std::string selectInputRefusal(const SelectSettings& s, const std::string& sorted, const std::string& extracted);
