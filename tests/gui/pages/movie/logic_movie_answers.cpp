// The movie-alignment page's answers typed into serentil, the test-run locations, the defaults
// record and the result tabs, without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/movie/movie_logic.h"
#include "shell/auto_values.h"

namespace {

using Answers = std::vector<std::string>;

// Only the threshold is set here. The other fields keep the initial values of the struct, which is
// where the expected "YES" for the spectrum filter and the "0.02", "0.02", "0.7" after it come
// from. Changing those initial values changes the expected lists below.
MovieAlignmentStruct defaults() {
    MovieAlignmentStruct d;
    d.deltaThreshold = 0.1;
    return d;
}

// Values not set here keep the initial state of the struct: bandpass filter on, spectra on, left
// pane shown, and normalisation, resize and parallel run off. Each case then states only how it
// differs from that.
MovieAlignmentSettings settings() {
    MovieAlignmentSettings s;
    s.lfCut = 0.05;
    s.hfCut = 0.4;
    s.maxShift = 40;
    s.numberIterations = 5;
    s.overCorrection = 0.3;
    return s;
}

TEST(MovieAnswers, AlignmentListsOfSixteenToTwentyThreeLines) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table must not capture anything. They
        // change the two structs in place before the answers are built.
        void (*change)(MovieAlignmentSettings&, MovieAlignmentStruct&);
        Answers want;
    };
    // The answers are positional, so an optional one that is left out moves all later ones up. The
    // two cut-offs appear only after "BANDPASS", the three spectrum numbers only after an exact
    // "YES" to the spectrum filter, and the node count only after a parallel "YES". The closing
    // "*" stays last in every case.
    const Case cases[] = {
        {"normalisation off, filter on, spectra filtered",
         [](MovieAlignmentSettings&, MovieAlignmentStruct&) {},
         {"movies", "YES", "NO_NORMALISATION", "0", "40", "BANDPASS", "0.05", "0.4", "5", "0.3", "0.1", "YES", "YES",
          "0.02", "0.02", "0.7", "NO", "NO", "*"}},
        {"zero float, resize 4, no filter, spectra off",
         [](MovieAlignmentSettings& s, MovieAlignmentStruct&) {
             s.normalization = true;
             s.resize = true;
             // The factor is typed as a whole number, cut rather than rounded, so 4.7 gives "4".
             // With resize off the same position holds "0" instead of being left out.
             s.resizeFactor = 4.7;
             s.filterReference = false;
             s.pSpectra = false;
         },
         {"movies", "YES", "ZERO_FLOAT", "4", "40", "NO_FILTER", "5", "0.3", "0.1", "NO", "NO", "NO", "*"}},
        {"norm variance, spectra unfiltered (\"NO\")",
         [](MovieAlignmentSettings& s, MovieAlignmentStruct& d) {
             s.normalization = true;
             // This choice only matters while normalisation is on: true gives "ZERO_FLOAT", false
             // "NORM_VARIANCE". The fourth case sets it with normalisation off and still expects
             // "NO_NORMALISATION".
             s.zeroFloatOnly = false;
             d.doFilterSpectrum = "NO";
         },
         {"movies", "YES", "NORM_VARIANCE", "0", "40", "BANDPASS", "0.05", "0.4", "5", "0.3", "0.1", "YES", "NO",
          "NO", "NO", "*"}},
        {"normalisation off whatever the radio, spectra \"no\"",
         [](MovieAlignmentSettings& s, MovieAlignmentStruct& d) {
             s.zeroFloatOnly = false;
             // The text of the record is passed on as written, in its own case. The comparison
             // that adds the three numbers is case-sensitive, so "no" and "yes" both go out
             // unchanged and without numbers.
             d.doFilterSpectrum = "no";
         },
         {"movies", "YES", "NO_NORMALISATION", "0", "40", "BANDPASS", "0.05", "0.4", "5", "0.3", "0.1", "YES", "no",
          "NO", "NO", "*"}},
        {"spectra \"yes\" is not \"YES\"",
         [](MovieAlignmentSettings&, MovieAlignmentStruct& d) { d.doFilterSpectrum = "yes"; },
         {"movies", "YES", "NO_NORMALISATION", "0", "40", "BANDPASS", "0.05", "0.4", "5", "0.3", "0.1", "YES", "yes",
          "NO", "NO", "*"}},
        {"parallel",
         [](MovieAlignmentSettings& s, MovieAlignmentStruct&) {
             s.mpiParallelisation = true;
             // This is the longest list: 20 answers, with bandpass, filtered spectra and the extra
             // node count, which with the three head lines makes 23.
             s.mpiNodes = 4;
         },
         {"movies", "YES", "NO_NORMALISATION", "0", "40", "BANDPASS", "0.05", "0.4", "5", "0.3", "0.1", "YES", "YES",
          "0.02", "0.02", "0.7", "NO", "YES", "4", "*"}},
        {"parallel chosen but the left pane not shown",
         [](MovieAlignmentSettings& s, MovieAlignmentStruct&) {
             s.mpiParallelisation = true;
             // With the left pane hidden the parallel tick is ignored: the answer is "NO" and no
             // node count follows. With the filter and spectra off as well this is the shortest
             // list, 13 answers and so 16 lines.
             s.leftPaneShown = false;
             s.filterReference = false;
             s.pSpectra = false;
         },
         {"movies", "YES", "NO_NORMALISATION", "0", "40", "NO_FILTER", "5", "0.3", "0.1", "NO", "NO", "NO", "*"}},
    };
    for (const Case& c : cases) {
        // Both structs are built afresh for each case, so a change made by one case cannot leak
        // into the next.
        MovieAlignmentSettings s = settings();
        MovieAlignmentStruct d = defaults();
        c.change(s, d);
        const Answers got = alignmentAnswers(s, d, "movies");
        EXPECT_EQ(got, c.want) << c.name;
        // with the three lines of the head: 16 to 23
        EXPECT_GE(got.size() + 3, 16u) << c.name;
        EXPECT_LE(got.size() + 3, 23u) << c.name;
    }
}

TEST(MovieAnswers, SummingLists) {
    MovieAlignmentSettings s = settings();
    const MovieAlignmentStruct d = defaults();
    s.movieAlignment = false;
    s.powerSpectraSums = false;
    // While all frames are summed the frame answer is "0". Once a range is chosen, first and last
    // become one answer joined by a comma, "2,9", so the number of answers stays the same.
    EXPECT_EQ(summingAnswers(s, d, "movies"), (Answers{"movies", "NO", "NO_NORMALISATION", "YES", "0", "NO", "*"}));
    s.sumAllFrames = false;
    s.sumFirstFrame = 2;
    s.sumLastFrame = 9;
    EXPECT_EQ(summingAnswers(s, d, "movies"), (Answers{"movies", "NO", "NO_NORMALISATION", "YES", "2,9", "NO", "*"}));
    s.powerSpectraSums = true;
    EXPECT_EQ(summingAnswers(s, d, "movies"),
              (Answers{"movies", "NO", "NO_NORMALISATION", "YES", "2,9", "YES", "YES", "0.02", "0.02", "0.7", "*"}));
    // after alignment: the spectra as ticked, of the aligned frames, and never a parallel answer
    s.movieAlignment = true;
    // The expected list differs from the one before only in the file name. Even with the parallel
    // choice ticked, no answer for it may appear.
    s.mpiParallelisation = true;
    EXPECT_EQ(summingAnswers(s, d, "run_movie_aligned"),
              (Answers{"run_movie_aligned", "NO", "NO_NORMALISATION", "YES", "2,9", "YES", "YES", "0.02", "0.02", "0.7",
                       "*"}));
    s.powerSpectraSums = false;
    EXPECT_EQ(summingAnswers(s, d, "run_movie_aligned"),
              (Answers{"run_movie_aligned", "NO", "NO_NORMALISATION", "YES", "2,9", "NO", "*"}));
}

TEST(MovieLocations, TestRunsAndTheInputAnswer) {
    // movie 2 of a file of 10 frames a movie
    const RunLocations two = runLocationsOf(TestRun::single, 2, 1, 2, 10);
    // Movie 2 of 10 frames covers locations (2 - 1) * 10 + 1 = 11 to 2 * 10 = 20. The leading
    // member is 1 for a single movie and 2 for a range.
    EXPECT_EQ(two, (RunLocations{1, 11, 20}));
    EXPECT_EQ(movieInputAnswer("name", two), "name,11,20");
    // The range 2 to 4 gives 11 to 40, and the single-movie value 1 is ignored. For "all" both are
    // ignored and the result is the empty locations, for which the input answer is the bare name.
    EXPECT_EQ(runLocationsOf(TestRun::range, 1, 2, 4, 10), (RunLocations{2, 11, 40}));
    EXPECT_EQ(runLocationsOf(TestRun::all, 2, 2, 4, 10), RunLocations{});
    EXPECT_EQ(movieInputAnswer("name", RunLocations{}), "name");
    // a header without a record: no test run
    EXPECT_EQ(runLocationsOf(TestRun::single, 2, 1, 2, std::nullopt), RunLocations{});
    // huge spinner values stay within an int
    EXPECT_EQ(runLocationsOf(TestRun::single, 2147483647.0, 1, 2, 10).last, 2147483647);
}

TEST(MovieLocations, RefreshRangesOfTheInputDisplay) {
    EXPECT_EQ(refreshLocationsOf(TestRun::single, 3, 1, 2, 10), (RunLocations{1, 21, 30}));
    EXPECT_EQ(refreshLocationsOf(TestRun::range, 1, 2, 4, 10), (RunLocations{2, 11, 40}));
    EXPECT_EQ(refreshLocationsOf(TestRun::all, 3, 2, 4, 10), RunLocations{});
    // no header record: F is 0, a test run shows 1 to 0 (the whole file)
    const RunLocations none = refreshLocationsOf(TestRun::single, 3, 1, 2, std::nullopt);
    // With F = 0 the usual formula gives (3 - 1) * 0 + 1 = 1 and 3 * 0 = 0. This differs from
    // runLocationsOf, which returns empty locations when there is no header record.
    EXPECT_EQ(none.first, 1);
    EXPECT_EQ(none.last, 0);
}

TEST(MovieDefaults, TypedFromTheEntries) {
    AutoValuesRecord r;
    for (const char* line : {"COARSE_SIZE: 4 ! comment", "LF_CUT: 0.05", "MAX_ITERATION_REF_LOOP: 5.9",
                             "SHIFT_MAX_ALIGN : 12", "OVER_CORRECT: x", "DO_FILTER_SPECTRUM: no"}) {
        std::string key, value;
        autoValuesLine(line, key, value);
        // A line that yields no key is not stored. Keys are kept exactly as parsed, which is why
        // "SHIFT_MAX_ALIGN " with its blank is not found later and the field stays 0.
        if (!key.empty()) r.entries[key] = value;
    }
    const MovieAlignmentStruct d = movieAlignmentStructOf(r);
    EXPECT_EQ(d.coarseSize, 4);
    EXPECT_DOUBLE_EQ(d.lfCut, 0.05);
    // The iteration count is cut to a whole number although the field is a double: 5.9 becomes 5.
    EXPECT_DOUBLE_EQ(d.maxIterationRefLoop, 5);
    EXPECT_DOUBLE_EQ(d.shiftMaxAlign, 0);   // a blank before the colon: another key
    EXPECT_DOUBLE_EQ(d.overCorrect, 0);     // not a number
    EXPECT_EQ(d.doFilterSpectrum, "no");
    EXPECT_EQ(d.doSpectrum, "YES");         // absent: its first value
    EXPECT_DOUBLE_EQ(d.bandpass3Spectrum, 0.7);
    EXPECT_DOUBLE_EQ(d.displayMinSpectrum, -0.05);
}

TEST(MovieTabs, LabelsAndOrder) {
    std::vector<std::string> order;
    for (MovieTab t : movieTabOrder()) order.push_back(movieTabBuiltLabel(t));
    EXPECT_EQ(order, (std::vector<std::string>{"Input Micr.", "Aligned Micr.", "Movie Sums", "Input P-S", "Aligned P-S",
                                               "Movie Sums P-S"}));
    EXPECT_STREQ(movieTabShortLabel(MovieTab::alignedMicrograph), "Aligned Mic.");
    EXPECT_STREQ(movieTabLongLabel(MovieTab::alignedPSpectra), "Aligned Micrograph P-spectra");
    EXPECT_TRUE(movieTabBoldAtStart(MovieTab::inputPSpectra));
    EXPECT_FALSE(movieTabBoldAtStart(MovieTab::movieSums));
    // The tabs are passed in reverse, so the result shows they are sorted into the order of
    // movieTabOrder.
    EXPECT_EQ(inTabOrder({MovieTab::alignedPSpectra, MovieTab::movieSums, MovieTab::inputMicrograph}),
              (std::vector<MovieTab>{MovieTab::inputMicrograph, MovieTab::movieSums, MovieTab::alignedPSpectra}));
}

// Keeps the order of the displays, so comparing the result checks both which tabs are shown and in
// what sequence.
std::vector<MovieTab> tabsOf(const std::vector<ResultDisplay>& displays) {
    std::vector<MovieTab> t;
    for (const ResultDisplay& r : displays) t.push_back(r.tab);
    return t;
}

TEST(MovieTabs, WhatARunClearsAndShows) {
    MovieAlignmentSettings s = settings();
    const MovieAlignmentStruct d = defaults();
    // alignment with spectra: the three alignment results; the aligned counter over the input's
    // locations of the test run, showing images 1 to 10
    const auto a = resultDisplaysOf(MovieRun::alignment, s, d, RunLocations{1, 11, 20});
    EXPECT_EQ(tabsOf(a), (std::vector<MovieTab>{MovieTab::inputPSpectra, MovieTab::alignedMicrograph,
                                                MovieTab::alignedPSpectra}));
    EXPECT_EQ(a[1].key, std::string("0080_MICROGRAPH_MOVIE_ALIGNED"));
    EXPECT_EQ(a[1].firstLocation, 11);
    EXPECT_EQ(a[1].lastLocation, 20);
    // The offset here is 10: locations 11 to 20 of the input file are shown as 1 to 10. Dropping
    // it would make the aligned counter start at 11.
    EXPECT_EQ(a[1].firstLocation - a[1].locationOffset, 1);
    EXPECT_EQ(a[1].lastLocation - a[1].locationOffset, 10);
    EXPECT_DOUBLE_EQ(a[0].minGrey, -0.05);
    EXPECT_DOUBLE_EQ(a[0].maxGrey, 0.1);
    // a full run: the counter is the file's own
    const auto full = resultDisplaysOf(MovieRun::alignment, s, d, RunLocations{});
    EXPECT_EQ(full[1].locationOffset, 0);
    // The input micrograph is paired with the aligned one although it is not among the results
    // passed in. An aligned tab is enough to bring in its input partner.
    EXPECT_EQ(coupledTabsOf(tabsOf(a)),
              (std::vector<std::pair<MovieTab, MovieTab>>{{MovieTab::inputMicrograph, MovieTab::alignedMicrograph},
                                                          {MovieTab::inputPSpectra, MovieTab::alignedPSpectra}}));
    s.pSpectra = false;
    EXPECT_EQ(tabsOf(resultDisplaysOf(MovieRun::alignment, s, d, {})), (std::vector<MovieTab>{MovieTab::alignedMicrograph}));

    // "Movie Sums P-S" whenever the power spectra of the sums are ticked, after an alignment too
    EXPECT_EQ(tabsOf(resultDisplaysOf(MovieRun::summing, s, d, {})),
              (std::vector<MovieTab>{MovieTab::movieSums, MovieTab::movieSumsPSpectra}));
    s.movieAlignment = false;
    const auto sums = resultDisplaysOf(MovieRun::summing, s, d, {});
    EXPECT_EQ(tabsOf(sums), (std::vector<MovieTab>{MovieTab::movieSums, MovieTab::movieSumsPSpectra}));
    // The spectra of the sums do not follow the zoom, and neither summing tab has a partner, so
    // the list of couples is empty.
    EXPECT_FALSE(sums[1].followZoom);
    EXPECT_TRUE(coupledTabsOf(tabsOf(sums)).empty());
    s.powerSpectraSums = false;
    EXPECT_EQ(tabsOf(resultDisplaysOf(MovieRun::summing, s, d, {})), (std::vector<MovieTab>{MovieTab::movieSums}));

    // the clearing: a summing run after alignment keeps the aligned results, its input
    const RunClearing align = runClearingOf(MovieRun::alignment, true);
    EXPECT_TRUE(align.emptyPrintOut);
    // An alignment run clears five of the six tabs. A summing run without a preceding alignment
    // does the same, while one after an alignment clears just its own two and keeps the print-out.
    EXPECT_EQ(align.tabs.size(), 5u);
    const RunClearing afterAlign = runClearingOf(MovieRun::summing, true);
    EXPECT_FALSE(afterAlign.emptyPrintOut);
    EXPECT_EQ(afterAlign.tabs, (std::vector<MovieTab>{MovieTab::movieSums, MovieTab::movieSumsPSpectra}));
    EXPECT_EQ(runClearingOf(MovieRun::summing, false).tabs.size(), 5u);
    EXPECT_EQ(selectedTabOf(MovieRun::alignment), MovieTab::alignedMicrograph);
    EXPECT_EQ(movieRunName(MovieRun::summing, true), "runAll");
    EXPECT_EQ(movieRunName(MovieRun::summing, false), "sumMovieFrames");
}

}  // namespace
