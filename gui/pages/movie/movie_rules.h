// The movie-alignment page's option rules as plain data: the resize factor and the values it
// rescales, the test-run spinners of both sections and how the alignment's choice limits the
// summing's, the parallel choice, the enabling of the sections and run buttons, and the reset of
// the page from serentil.auto and the input's header.
#pragma once

#include "pages/movie/movie_logic.h"

#include <functional>
#include <optional>
#include <string>

// A spinner's value and bounds.
struct SpinnerState {
    double value = 0, minimum = 0, maximum = 0;
    bool operator==(const SpinnerState&) const = default;
};

// ---- resize factor, filter cut-offs and maximal shift ----

// The resize spinner at or beyond one of its bounds goes one step inside it (so 1 to 101 keeps
// 2 to 100); nothing when the value lies inside.
std::optional<double> coarseValueCorrection(double value, double minimum, double maximum);

// The values the resize factor scales.
struct FilterScaling {
    bool resizeOn = false;
    double factor = 2;          // summingParameterBox
    double lfCut = 0, hfCut = 0, maxShift = 0;
    int lastResizeFactor = 1;   // the factor the shift was last scaled to
};
// The cut-offs LF_CUT and HF_CUT_BP divided by the factor (1 with resize off); a shift of 0 or less
// replaced (SHIFT_MAX_ALIGN when that is below 1, else 0.2); a shift of a pixel or more rescaled
// from the last factor to this one in real arithmetic, at least 1.
void adjustFilterValues(FilterScaling& f, const MovieAlignmentStruct& d);

// ---- test-run ranges ----

// A range pair: the first movie at most the last one's whole part minus 1, at least 1.
void settleRange(SpinnerState& first, const SpinnerState& last);

// The summing's test-run spinners.
struct SumSpinners {
    SpinnerState movie, first, last;
};
// The summing's movies follow what the alignment makes: with alignment off the input's `movies`;
// with one movie aligned exactly one; with a range of c movies or all m of them, c (m) for the
// single and last spinners and one less (at least 1) for the first; then the range pair settles.
void sumTestRunRules(SumSpinners& s, bool alignmentOn, TestRun alignment, double alignFirst, double alignLast,
                     double movies);

// The alignment's test-run spinners for an input of `images` images of `frames` frames: movie 1 of
// M = images / frames, the range 1 to 2 (to M when M is at most 2).
struct AlignmentSpinners {
    SpinnerState movie, first, last;
};
AlignmentSpinners alignmentSpinnersOf(int images, int frames);

// ---- enabling ----

// The page's bottom button: "Run all" while both sections are on.
const char* returnButtonLabel(bool alignmentOn, bool summingOn);

// What the "Movie alignment" switch changes (a missing value: left as it is).
struct AlignmentSwitch {
    bool alignmentGroupActive = true;   // and the three alignment output groups of the left pane
    std::optional<bool> runSumActive, returnActive;
};
AlignmentSwitch alignmentSwitchOf(bool alignmentOn, bool summingOn);

// What the summing switch changes.
struct SummingSwitch {
    bool summingGroupActive = false;
    std::optional<bool> runSumActive, returnActive;
};
SummingSwitch summingSwitchOf(bool summingOn, bool alignmentOn);

// The parallel group: available only for an alignment over several movies; otherwise a single
// processor is chosen.
struct ParallelRule {
    bool groupActive = false;
    bool singleProcessor = false;   // "No" set and the node count cut to its whole part
};
ParallelRule parallelRuleOf(bool alignmentOn, TestRun alignment);

// First above last: the last takes the first's value.
void settleFramePair(double first, double& last);

// ---- the reset ----

// Record 1 of the input's header as the reset reads it.
struct InputHeader {
    int lines = 0, pixels = 0, images = 0, frames = 0, upperSize = 0, lowerSize = 0;
};

// The smaller image side divided by COARSE_SIZE (whole numbers), at least 1; 1 when COARSE_SIZE
// is 0 or less.
int resizeFactorOf(const InputHeader& h, int coarseSize);

// The automatic values of a section (1 alignment, 3 the whole page; 2 sets none here).
void applyAutomaticValues(MovieAlignmentSettings& s, int selection, const std::string& inputMicrographName,
                          const MovieAlignmentStruct& d);
// The resize switch from the factor: 1 gives spinner 2 with resize off; any other keeps the spinner.
void applyResizeSwitch(MovieAlignmentSettings& s, int factor);

// The summing values from the input's header.
struct SummingReset {
    bool summingOn = false;      // no particle size in the header yet
    double first = 1, last = 1, maximum = 1;
    std::optional<bool> allFrames;   // unchanged for files without movies
};
SummingReset summingResetOf(const InputHeader& h, const MovieAlignmentStruct& d);
void applySummingReset(MovieAlignmentSettings& s, const SummingReset& r);

// The reset of a section (1 alignment, 2 summing, 3 the whole page), "Default" (fromProject:
// stored values first, `restore(settings, selection)` true when they were set) or "Automatic".
// Nothing happens without a header record. The summing section's automatic values are those of
// the whole page's reset. `summing` receives the summing values when they were applied.
bool resetMovieValues(MovieAlignmentSettings& s, bool fromProject, int selection, const std::optional<InputHeader>& h,
                      const std::string& inputMicrographName, bool projectOpen, const MovieAlignmentStruct& d,
                      const std::function<bool(MovieAlignmentSettings&, int)>& restore,
                      std::optional<SummingReset>* summing = nullptr);
