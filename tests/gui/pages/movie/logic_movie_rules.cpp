// The movie-alignment page's option rules and its reset as tables, without a display: the resize
// factor and the values it scales, the test-run spinners of both sections, the parallel choice, the
// enabling of the sections and the reset from serentil.auto and the input's header.
#include <gtest/gtest.h>

#include <string>

#include "pages/movie/movie_rules.h"

namespace {

MovieAlignmentStruct serentilAuto() {
    MovieAlignmentStruct d;
    d.coarseSize = 1024;
    d.lfCut = 0.05;
    d.hfCutBp = 0.4;
    d.shiftMaxAlign = 40;
    d.maxIterationRefLoop = 5;
    d.overCorrect = 0.3;
    d.movieSumFirst = 2;
    d.movieSumLastSubtract = 1;
    return d;
}

TEST(MovieRules, ResizeSpinnerStaysInsideItsBounds) {
    EXPECT_EQ(coarseValueCorrection(1, 1, 101), 2.0);
    EXPECT_EQ(coarseValueCorrection(101, 1, 101), 100.0);
    EXPECT_EQ(coarseValueCorrection(0, 1, 101), 2.0);
    EXPECT_FALSE(coarseValueCorrection(4, 1, 101));
}

TEST(MovieRules, ResizeFactorScalesCutOffsAndShift) {
    const MovieAlignmentStruct d = serentilAuto();
    FilterScaling f;
    f.maxShift = 40;
    // on at 2, then 4, then off: 20, 10, 40 again
    for (const auto& [on, factor, shift] : {std::tuple{true, 2.0, 20.0}, {true, 4.0, 10.0}, {false, 4.0, 40.0}}) {
        f.resizeOn = on;
        f.factor = factor;
        adjustFilterValues(f, d);
        EXPECT_DOUBLE_EQ(f.maxShift, shift) << factor << (on ? " on" : " off");
    }
    EXPECT_EQ(f.lastResizeFactor, 1);
    EXPECT_DOUBLE_EQ(f.lfCut, 0.05);

    FilterScaling five;
    five.resizeOn = true;
    five.factor = 5;
    five.maxShift = 40;
    adjustFilterValues(five, d);
    EXPECT_DOUBLE_EQ(five.lfCut, 0.01);
    EXPECT_DOUBLE_EQ(five.hfCut, 0.08);
    EXPECT_DOUBLE_EQ(five.maxShift, 8);   // 40 / (5 / 1) in real arithmetic

    // a fraction of the image stays at any factor; a shift of 0 is replaced and left unscaled
    FilterScaling fraction;
    fraction.resizeOn = true;
    fraction.factor = 4;
    fraction.maxShift = 0.3;
    adjustFilterValues(fraction, d);
    EXPECT_DOUBLE_EQ(fraction.maxShift, 0.3);
    for (const auto& [setting, want] : {std::pair{40.0, 0.2}, {0.5, 0.5}}) {
        MovieAlignmentStruct small = d;
        small.shiftMaxAlign = setting;
        FilterScaling zero;
        zero.resizeOn = true;
        zero.factor = 3;
        adjustFilterValues(zero, small);
        EXPECT_DOUBLE_EQ(zero.maxShift, want) << setting;
        EXPECT_EQ(zero.lastResizeFactor, 1);
    }
    // a small shift never goes below one pixel
    FilterScaling low;
    low.resizeOn = true;
    low.factor = 100;
    low.maxShift = 5;
    adjustFilterValues(low, d);
    EXPECT_DOUBLE_EQ(low.maxShift, 1);
}

TEST(MovieRules, SummingTestRunFollowsTheAlignment) {
    const SpinnerState wide{1, 1, 2147483647};
    const auto fresh = [&] { return SumSpinners{wide, {1, 1, 2147483646}, {2, 2, 2147483647}}; };
    // one movie aligned: all three at 1
    SumSpinners one = fresh();
    sumTestRunRules(one, true, TestRun::single, 1, 2, 8);
    EXPECT_EQ(one.movie, (SpinnerState{1, 1, 1}));
    EXPECT_EQ(one.first, (SpinnerState{1, 1, 1}));
    EXPECT_EQ(one.last, (SpinnerState{1, 2, 1}));
    // movies 3 to 7 aligned: 5, 4, 5
    SumSpinners range = fresh();
    range.movie.value = 9;
    sumTestRunRules(range, true, TestRun::range, 3, 7, 8);
    EXPECT_EQ(range.movie, (SpinnerState{5, 1, 5}));
    EXPECT_DOUBLE_EQ(range.first.maximum, 4);
    EXPECT_DOUBLE_EQ(range.last.maximum, 5);
    // all aligned: the input's movies
    SumSpinners all = fresh();
    sumTestRunRules(all, true, TestRun::all, 1, 2, 1);
    EXPECT_DOUBLE_EQ(all.movie.maximum, 1);
    EXPECT_DOUBLE_EQ(all.first.maximum, 1);
    // alignment off: the single and last spinners up to the input's movies, the values left
    SumSpinners off = fresh();
    off.movie.value = 3;
    sumTestRunRules(off, false, TestRun::single, 1, 2, 6);
    EXPECT_EQ(off.movie, (SpinnerState{3, 1, 6}));
    EXPECT_DOUBLE_EQ(off.last.maximum, 6);
}

TEST(MovieRules, RangePairsSettle) {
    for (const auto& [first, last, want] : {std::tuple{6.0, 6.0, 5.0}, {6.0, 1.0, 1.0}, {2.0, 6.0, 2.0}, {7.0, 6.5, 5.0}}) {
        SpinnerState f{first, 1, 100};
        settleRange(f, SpinnerState{last, 2, 100});
        EXPECT_DOUBLE_EQ(f.value, want) << first << " to " << last;
    }
    double last = 5;
    settleFramePair(7, last);
    EXPECT_DOUBLE_EQ(last, 7);
    settleFramePair(3, last);
    EXPECT_DOUBLE_EQ(last, 7);
}

TEST(MovieRules, AlignmentSpinnersOfTheInput) {
    // 10 images of 4 frames: M = 2
    const AlignmentSpinners two = alignmentSpinnersOf(10, 4);
    EXPECT_EQ(two.movie, (SpinnerState{1, 1, 2}));
    EXPECT_EQ(two.first, (SpinnerState{1, 1, 1}));
    EXPECT_EQ(two.last, (SpinnerState{2, 2, 2}));
    const AlignmentSpinners many = alignmentSpinnersOf(60, 10);
    EXPECT_EQ(many.first, (SpinnerState{1, 1, 5}));
    EXPECT_EQ(many.last, (SpinnerState{2, 2, 6}));
}

TEST(MovieRules, EnablingOfSectionsAndButtons) {
    struct Case {
        bool align, sum;
        AlignmentSwitch a;
        SummingSwitch s;
        const char* label;
    };
    const Case cases[] = {
        {true, true, {true, false, true}, {true, std::nullopt, true}, "Run all"},
        {true, false, {true, false, true}, {false, std::nullopt, std::nullopt}, "Run"},
        {false, true, {false, true, std::nullopt}, {true, true, true}, "Run"},
        {false, false, {false, std::nullopt, false}, {false, std::nullopt, false}, "Run"},
    };
    for (const Case& c : cases) {
        const AlignmentSwitch a = alignmentSwitchOf(c.align, c.sum);
        EXPECT_EQ(a.alignmentGroupActive, c.a.alignmentGroupActive);
        EXPECT_EQ(a.runSumActive, c.a.runSumActive) << c.align << c.sum;
        EXPECT_EQ(a.returnActive, c.a.returnActive) << c.align << c.sum;
        const SummingSwitch s = summingSwitchOf(c.sum, c.align);
        EXPECT_EQ(s.summingGroupActive, c.s.summingGroupActive);
        EXPECT_EQ(s.runSumActive, c.s.runSumActive) << c.align << c.sum;
        EXPECT_EQ(s.returnActive, c.s.returnActive) << c.align << c.sum;
        EXPECT_STREQ(returnButtonLabel(c.align, c.sum), c.label);
    }
    EXPECT_TRUE(parallelRuleOf(true, TestRun::range).groupActive);
    EXPECT_TRUE(parallelRuleOf(true, TestRun::all).groupActive);
    EXPECT_FALSE(parallelRuleOf(true, TestRun::single).groupActive);
    EXPECT_FALSE(parallelRuleOf(true, TestRun::single).singleProcessor);
    EXPECT_TRUE(parallelRuleOf(false, TestRun::all).singleProcessor);
}

InputHeader header(int lines, int pixels, int frames, int upper = 0, int lower = 0) {
    return InputHeader{lines, pixels, 20, frames, upper, lower};
}

TEST(MovieReset, ResizeFactorFromTheImageSize) {
    EXPECT_EQ(resizeFactorOf(header(4096, 4096, 10), 1024), 4);
    EXPECT_EQ(resizeFactorOf(header(512, 512, 10), 1024), 1);
    EXPECT_EQ(resizeFactorOf(header(4000, 3000, 10), 1000), 3);
    EXPECT_EQ(resizeFactorOf(header(4096, 4096, 10), 0), 1);
    EXPECT_EQ(resizeFactorOf(header(4096, 4096, 10), -5), 1);

    const MovieAlignmentStruct d = serentilAuto();
    for (const auto& [side, resize, spinner] : {std::tuple{4096, true, 4.0}, {512, false, 2.0}}) {
        MovieAlignmentSettings s;
        ASSERT_TRUE(resetMovieValues(s, false, 3, header(side, side, 10), "", true, d, {}));
        EXPECT_EQ(s.resize, resize) << side;
        EXPECT_DOUBLE_EQ(s.resizeFactor, spinner) << side;
    }
}

TEST(MovieReset, SummingValuesFromTheHeader) {
    struct Case {
        int frames, sumFirst, subtract;
        bool all;
        double first, last, maximum;
    };
    const Case cases[] = {
        {10, 2, 1, false, 2, 9, 10},
        {10, 0, 1, true, 1, 1, 10},
        {10, 12, 0, false, 9, 10, 10},
        {10, 2, 12, true, 1, 1, 10},   // last below the first: first 0, "All"
    };
    for (const Case& c : cases) {
        MovieAlignmentStruct d = serentilAuto();
        d.movieSumFirst = c.sumFirst;
        d.movieSumLastSubtract = c.subtract;
        const SummingReset r = summingResetOf(header(64, 64, c.frames), d);
        EXPECT_EQ(r.allFrames, c.all) << c.sumFirst << " " << c.subtract;
        EXPECT_DOUBLE_EQ(r.first, c.first) << c.sumFirst << " " << c.subtract;
        EXPECT_DOUBLE_EQ(r.last, c.last) << c.sumFirst << " " << c.subtract;
        EXPECT_DOUBLE_EQ(r.maximum, c.maximum);
        EXPECT_TRUE(r.summingOn);
    }
    // one frame per image: 1 and 1 of 1, the radio left alone
    const SummingReset one = summingResetOf(header(64, 64, 1), serentilAuto());
    EXPECT_FALSE(one.allFrames);
    EXPECT_DOUBLE_EQ(one.maximum, 1);
    // a particle size already stored: summing off
    EXPECT_FALSE(summingResetOf(header(64, 64, 10, 40, 0), serentilAuto()).summingOn);
}

TEST(MovieReset, AutomaticAndDefault) {
    const MovieAlignmentStruct d = serentilAuto();
    const auto start = [] {
        MovieAlignmentSettings s;
        s.movieAlignment = false;
        s.mpiParallelisation = true;
        s.mpiNodes = 8;
        s.sumAllFrames = true;
        return s;
    };
    // the alignment's "Automatic": values of serentil.auto, normalisation by the input's key
    for (const auto& [key, normalise] : {std::pair{"0040_MICROGRAPH_CAMERA_CORRECTED", false}, {"0030_MICROGRAPH_INPUT", true}}) {
        MovieAlignmentSettings s = start();
        ASSERT_TRUE(resetMovieValues(s, false, 1, header(2048, 2048, 10), key, true, d, {}));
        EXPECT_EQ(s.normalization, normalise) << key;
        EXPECT_TRUE(s.movieAlignment);
        EXPECT_DOUBLE_EQ(s.maxShift, 40);
        EXPECT_DOUBLE_EQ(s.numberIterations, 5);
        EXPECT_DOUBLE_EQ(s.overCorrection, 0.3);
        EXPECT_TRUE(s.mpiParallelisation);   // only the whole page's reset sets the parallel choice
        EXPECT_FALSE(s.sumMovieSums);        // nor the summing
    }
    // "Default" with values stored: they are taken, step 4 skipped
    int asked = 0;
    const auto stored = [&](MovieAlignmentSettings& s, int selection) {
        ++asked;
        EXPECT_EQ(selection, 1);
        s.maxShift = 17;
        return true;
    };
    MovieAlignmentSettings s = start();
    ASSERT_TRUE(resetMovieValues(s, true, 1, header(2048, 2048, 10), "", true, d, stored));
    EXPECT_EQ(asked, 1);
    EXPECT_DOUBLE_EQ(s.maxShift, 17);
    EXPECT_FALSE(s.movieAlignment);
    // "Default" with nothing stored: the automatic values
    const auto nothing = [](MovieAlignmentSettings&, int) { return false; };
    s = start();
    ASSERT_TRUE(resetMovieValues(s, true, 1, header(2048, 2048, 10), "", true, d, nothing));
    EXPECT_DOUBLE_EQ(s.maxShift, 40);
    // the whole page: the parallel choice and the summing too
    s = start();
    ASSERT_TRUE(resetMovieValues(s, false, 3, header(2048, 2048, 10), "", true, d, {}));
    EXPECT_FALSE(s.mpiParallelisation);
    EXPECT_DOUBLE_EQ(s.mpiNodes, 3);
    EXPECT_TRUE(s.sumMovieSums);
    EXPECT_FALSE(s.sumAllFrames);
    EXPECT_DOUBLE_EQ(s.sumFirstFrame, 2);
    EXPECT_DOUBLE_EQ(s.sumLastFrame, 9);
    // the summing's "Automatic" (and "Default" with nothing stored) takes the summing values from the
    // header as the whole page does, and leaves the alignment
    for (bool fromProject : {false, true}) {
        s = start();
        std::optional<SummingReset> summing;
        ASSERT_TRUE(resetMovieValues(s, fromProject, 2, header(2048, 2048, 10), "", true, d, nothing, &summing));
        ASSERT_TRUE(summing) << fromProject;
        EXPECT_DOUBLE_EQ(s.sumLastFrame, 9);
        EXPECT_FALSE(s.movieAlignment);
        EXPECT_DOUBLE_EQ(s.maxShift, 0);
    }
    // no header record: nothing happens, also for "Default"
    s = start();
    EXPECT_FALSE(resetMovieValues(s, true, 3, std::nullopt, "", true, d, stored));
    EXPECT_DOUBLE_EQ(s.mpiNodes, 8);
}

}  // namespace
