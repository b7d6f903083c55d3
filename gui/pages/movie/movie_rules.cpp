#include "pages/movie/movie_rules.h"

#include <algorithm>
#include <cmath>

namespace {

double wholePart(double v) { return std::trunc(v); }

void limit(SpinnerState& s, double maximum) {
    s.maximum = maximum;
    if (s.value > maximum) s.value = maximum;
}

}  // namespace

std::optional<double> coarseValueCorrection(double value, double minimum, double maximum) {
    if (value <= minimum) return minimum + 1;
    if (value >= maximum) return maximum - 1;
    return std::nullopt;
}

void adjustFilterValues(FilterScaling& f, const MovieAlignmentStruct& d) {
    const double factor = f.resizeOn ? std::max(1.0, wholePart(f.factor)) : 1.0;
    f.lfCut = d.lfCut / factor;
    f.hfCut = d.hfCutBp / factor;
    if (f.maxShift <= 0) f.maxShift = d.shiftMaxAlign < 1 ? d.shiftMaxAlign : 0.2;
    if (f.maxShift < 1) return;   // a fraction of the image is not scaled
    const int g = f.resizeOn ? static_cast<int>(std::max(1.0, wholePart(f.factor))) : 1;
    if (g == f.lastResizeFactor) return;
    const double last = std::max(1, f.lastResizeFactor);
    f.maxShift = std::max(1.0, f.maxShift / (g / last));
    f.lastResizeFactor = g;
}

void settleRange(SpinnerState& first, const SpinnerState& last) {
    const double top = std::max(1.0, wholePart(last.value) - 1);
    if (first.value > top) first.value = top;
}

void sumTestRunRules(SumSpinners& s, bool alignmentOn, TestRun alignment, double alignFirst, double alignLast,
                     double movies) {
    if (!alignmentOn) {
        s.movie.maximum = movies;
        s.last.maximum = movies;
    } else if (alignment == TestRun::single) {
        for (SpinnerState* p : {&s.movie, &s.first, &s.last}) *p = {1, p->minimum, 1};
    } else {
        const double c = alignment == TestRun::range ? wholePart(alignLast) - wholePart(alignFirst) + 1 : wholePart(movies);
        limit(s.movie, c);
        limit(s.first, alignment == TestRun::range ? (c <= 1 ? 1 : c - 1) : (c < 2 ? 1 : c - 1));
        limit(s.last, c);
    }
    settleRange(s.first, s.last);
}

AlignmentSpinners alignmentSpinnersOf(int images, int frames) {
    const int m = frames > 0 ? images / frames : 0;
    AlignmentSpinners a;
    a.movie = {1, 1, static_cast<double>(m)};
    a.first = {1, 1, m >= 2 ? m - 1.0 : 1.0};
    a.last = {m <= 2 ? static_cast<double>(m) : 2.0, 2, static_cast<double>(m)};
    return a;
}

const char* returnButtonLabel(bool alignmentOn, bool summingOn) { return alignmentOn && summingOn ? "Run all" : "Run"; }

AlignmentSwitch alignmentSwitchOf(bool alignmentOn, bool summingOn) {
    AlignmentSwitch a;
    a.alignmentGroupActive = alignmentOn;
    if (alignmentOn) {
        a.runSumActive = false;
        a.returnActive = true;
    } else if (summingOn) {
        a.runSumActive = true;
    } else {
        a.returnActive = false;
    }
    return a;
}

SummingSwitch summingSwitchOf(bool summingOn, bool alignmentOn) {
    SummingSwitch s;
    s.summingGroupActive = summingOn;
    if (summingOn) {
        s.returnActive = true;
        if (!alignmentOn) s.runSumActive = true;
    } else if (!alignmentOn) {
        s.returnActive = false;
    }
    return s;
}

ParallelRule parallelRuleOf(bool alignmentOn, TestRun alignment) {
    if (!alignmentOn) return {false, true};
    return {alignment != TestRun::single, false};
}

void settleFramePair(double first, double& last) {
    if (first > last) last = first;
}

int resizeFactorOf(const InputHeader& h, int coarseSize) {
    if (coarseSize <= 0) return 1;
    return std::max(1, std::min(h.lines, h.pixels) / coarseSize);
}

void applyAutomaticValues(MovieAlignmentSettings& s, int selection, const std::string& inputMicrographName,
                          const MovieAlignmentStruct& d) {
    if (selection == 3) {
        s.mpiNodes = 3;
        s.mpiParallelisation = false;
    }
    if (selection != 1 && selection != 3) return;
    s.normalization = inputMicrographName != "0040_MICROGRAPH_CAMERA_CORRECTED";
    s.lfCut = d.lfCut;
    s.hfCut = d.hfCutBp;
    s.maxShift = d.shiftMaxAlign;
    s.overCorrection = d.overCorrect;
    s.numberIterations = d.maxIterationRefLoop;
    s.movieAlignment = true;
    s.filterReference = true;
    s.pSpectra = d.doSpectrum == "YES";
}

void applyResizeSwitch(MovieAlignmentSettings& s, int factor) {
    if (factor == 1) {
        s.resizeFactor = 2;
        s.resize = false;
    } else {
        s.resize = true;
    }
}

SummingReset summingResetOf(const InputHeader& h, const MovieAlignmentStruct& d) {
    SummingReset r;
    r.summingOn = h.upperSize == 0 && h.lowerSize == 0;
    const int n = h.frames;
    if (n <= 1) return r;
    int first = std::min(d.movieSumFirst, n);
    const int last = std::min(n - d.movieSumLastSubtract, n);
    if (first >= last) first = last - 1;
    if (first < 0) first = 0;
    r.maximum = n;
    if (first == 0) {
        r.first = r.last = 1;
        r.allFrames = true;
    } else {
        r.first = first;
        r.last = last;
        r.allFrames = false;
    }
    return r;
}

void applySummingReset(MovieAlignmentSettings& s, const SummingReset& r) {
    s.sumMovieSums = r.summingOn;
    s.sumFirstFrame = r.first;
    s.sumLastFrame = r.last;
    if (r.allFrames) s.sumAllFrames = *r.allFrames;
}

bool resetMovieValues(MovieAlignmentSettings& s, bool fromProject, int selection, const std::optional<InputHeader>& h,
                      const std::string& inputMicrographName, bool projectOpen, const MovieAlignmentStruct& d,
                      const std::function<bool(MovieAlignmentSettings&, int)>& restore,
                      std::optional<SummingReset>* summing) {
    if (!h) return false;
    const int factor = resizeFactorOf(*h, d.coarseSize);
    s.resizeFactor = factor;
    bool automatic = true;
    if (fromProject) automatic = projectOpen && !(restore && restore(s, selection));
    if (automatic) applyAutomaticValues(s, selection, inputMicrographName, d);
    applyResizeSwitch(s, factor);
    if (selection == 3 || (selection == 2 && automatic)) {
        SummingReset r = summingResetOf(*h, d);
        if (!automatic) {
            // Restored from the project: the summing choices are the stored ones, within the
            // input's frames.
            r.summingOn = s.sumMovieSums;
            r.first = std::clamp(s.sumFirstFrame, 1.0, std::max(1.0, r.maximum));
            r.last = std::clamp(s.sumLastFrame, 1.0, std::max(1.0, r.maximum));
            if (r.allFrames) r.allFrames = s.sumAllFrames;
        }
        applySummingReset(s, r);
        if (summing) *summing = r;
    }
    return true;
}
