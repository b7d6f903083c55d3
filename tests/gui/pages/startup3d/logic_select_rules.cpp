// The selection page's rules without a display: which Run buttons a change leaves active, the
// clamps of the range and count fields, the resets by group and the input check.
#include <gtest/gtest.h>

#include "pages/startup3d/select_logic.h"

namespace {

// The struct is returned by value, so a test may change its keys without touching what another
// test gets.
DarmeskStruct defaults() { return DarmeskStruct{}; }

}  // namespace

TEST(SelectRules, RunButtonsFollowTheStepsBeforeThem) {
    // {self search on, sort on} -> the Runs after a switch of the self search.
    const struct {
        // The first pair is the state of the switches, the second the Run buttons expected
        // afterwards.
        bool selfSearch, sort;
        bool sortRun, selectRun;
    } switched[] = {
        {true, true, false, false},
        {true, false, false, false},
        {false, true, true, false},
        {false, false, true, true},
    };
    for (const auto& c : switched) {
        SelectSettings s;
        s.selfSearch = c.selfSearch;
        s.sort = c.sort;
        // The buttons start as the opposite of what is expected, so one that the call forgets to
        // set shows up as a failure. In the row with the search off and sorting on, the select Run
        // must instead keep this starting value.
        RunButtons runs{!c.sortRun, !c.selectRun};
        selfSearchSwitched(s, runs);
        EXPECT_EQ(runs.sortRun, c.sortRun) << c.selfSearch << c.sort;
        // Off again, the select Run stays as it was when sorting is on.
        if (!c.selfSearch && c.sort) EXPECT_EQ(runs.selectRun, !c.selectRun);
        else EXPECT_EQ(runs.selectRun, c.selectRun) << c.selfSearch << c.sort;
    }

    SelectSettings s;
    // From here one pair of buttons passes through a whole sequence, so each call starts from the
    // state the one before it left.
    RunButtons runs{true, true};
    s.sort = false;
    sortSwitched(s, runs);
    EXPECT_TRUE(runs.selectRun);   // sorting off: the selection may run before any run
    s.sort = true;
    sortSwitched(s, runs);
    EXPECT_FALSE(runs.selectRun);
    // With sorting on, a finished self search frees only the sort; the selection waits for
    // sortSucceeded.
    selfSearchSucceeded(s, runs);
    EXPECT_TRUE(runs.sortRun);
    EXPECT_FALSE(runs.selectRun);
    sortSucceeded(runs);
    EXPECT_TRUE(runs.selectRun);
    s.sort = false;
    runs = {false, false};
    // With sorting off there is no step between, so the self search frees both Runs at once.
    selfSearchSucceeded(s, runs);
    EXPECT_TRUE(runs.sortRun && runs.selectRun);

    // A self-search value outside its range is only clamped; one inside withdraws the later Runs.
    runs = {true, true};
    double beta = 400;
    // 400 is cut to 360 and the answer is false, which leaves both Runs active. The value 20
    // further down is in range, gives true and withdraws them.
    EXPECT_FALSE(selfSearchValueChanged(beta, 0, 360, runs));
    EXPECT_EQ(beta, 360);
    EXPECT_TRUE(runs.sortRun && runs.selectRun);
    beta = -1;
    EXPECT_FALSE(selfSearchValueChanged(beta, 0, 360, runs));
    EXPECT_EQ(beta, 0);
    beta = 20;
    EXPECT_TRUE(selfSearchValueChanged(beta, 0, 360, runs));
    EXPECT_FALSE(runs.sortRun || runs.selectRun);
}

TEST(SelectRules, TheLastCriterionStaysOn) {
    SelectSettings s;
    RunButtons runs{true, true};
    // The array already holds the state after the click: criterion 0 has just gone off while two
    // others remain, so the change stands and the select Run is withdrawn.
    s.criterion = {false, true, true};
    auto c = switchCriterion(s, 0, runs);
    EXPECT_FALSE(c.valueActive);
    EXPECT_FALSE(c.refused);
    EXPECT_FALSE(runs.selectRun);
    s.criterion = {false, false, false};
    runs.selectRun = true;
    // Criterion 2 was the last one on, so the call turns it back on and reports the refusal.
    c = switchCriterion(s, 2, runs);
    EXPECT_TRUE(c.refused);
    EXPECT_TRUE(s.criterion[2]);
    EXPECT_TRUE(runs.selectRun);   // a refused switch changes nothing else

    // Defaults with every START_SORT_* "NO": one refusal, and only the third stays on.
    DarmeskStruct d;
    d.START_SORT_SIGMA = d.START_SORT_NUMBER = d.START_SORT_OVQUAL = "NO";
    SelectSettings all;
    // The return value counts the refused switches, here one for three criteria set to NO.
    EXPECT_EQ(resetSelectValues(all, kResetSorting, d, 0, runs), 1);
    EXPECT_EQ(all.criterion, (std::array<bool, 3>{false, false, true}));
}

TEST(SelectRules, RangeAndCountClamps) {
    const struct {
        // An image count of 0 means no upper bound. When the ends cross, the edited one wins: 30
        // to 10 becomes 30 to 30 after an edit of the first and 10 to 10 after an edit of the
        // last. With 20 images, 25 to 30 becomes 20 to 20.
        double first, last;
        bool editedFirst;
        std::int64_t images;
        double wantFirst, wantLast;
    } ranges[] = {
        {30, 10, true, 0, 30, 30},
        {30, 10, false, 0, 10, 10},
        {0, -4, true, 0, 1, 1},
        {5, 80, false, 20, 5, 20},
        {25, 30, true, 20, 20, 20},
    };
    for (const auto& c : ranges) {
        SelectSettings s;
        s.rangeMin = c.first;
        s.rangeMax = c.last;
        clampRange(s, c.editedFirst, c.images);
        EXPECT_EQ(s.rangeMin, c.wantFirst) << c.first << " " << c.last;
        EXPECT_EQ(s.rangeMax, c.wantLast) << c.first << " " << c.last;
    }
    SelectSettings s;
    s.howMany = 0;
    clampHowMany(s, 0);
    EXPECT_EQ(s.howMany, 1);
    s.howMany = 50;
    clampHowMany(s, 20);
    EXPECT_EQ(s.howMany, 20);
    // The largest seed must survive unchanged. Beyond it the value stops at kSeedMost, below zero
    // it becomes 0, and a fraction is cut, so 7.9 gives 7.
    EXPECT_EQ(clampSeed(2147483647.0), 2147483647.0);
    EXPECT_EQ(clampSeed(1e12), kSeedMost);
    EXPECT_EQ(clampSeed(-3), 0);
    EXPECT_EQ(clampSeed(7.9), 7);
}

TEST(SelectRules, ResetsChangeOnlyTheirGroup) {
    DarmeskStruct d = defaults();
    // These keys differ from the values in before, so a field shows which of the two it came from.
    d.STARTUP_EXTRACT_BETA_STAYAWAY = 12;
    d.STARTUP_EXTRACT_ANGREC_INCREMENT = 2;
    d.N_START_SORT_SIGMA = 0.7;
    d.STARTUP_EXTRACT_RANDOM_SEED = 99;
    // Each reset starts again from this constant copy; otherwise a field changed by one group
    // would hide what the next group does.
    const SelectSettings before = [] {
        SelectSettings s;
        s.betaStayAway = 1;
        s.angularIncrement = 3;
        s.keep = {0.1, 0.2, 0.3};
        s.criterion = {false, true, false};
        s.rangeMin = 4;
        s.seed = 5;
        return s;
    }();
    RunButtons runs;
    SelectSettings s = before;
    resetSelectValues(s, kResetSelfSearch, d, 0, runs);
    EXPECT_EQ(s.betaStayAway, 12);
    EXPECT_EQ(s.angularIncrement, 2);
    EXPECT_EQ(s.keep, before.keep);
    EXPECT_EQ(s.rangeMin, 4);
    s = before;
    resetSelectValues(s, kResetSorting, d, 0, runs);
    EXPECT_EQ(s.betaStayAway, 1);
    // The 0.7 comes from the key changed above, both 0.9 from the struct's own defaults.
    EXPECT_EQ(s.keep, (std::array<double, 3>{0.7, 0.9, 0.9}));
    EXPECT_EQ(s.criterion, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(s.seed, 5);
    s = before;
    resetSelectValues(s, kResetSelection, d, 0, runs);
    EXPECT_EQ(s.keep, before.keep);
    EXPECT_EQ(s.option, ExtractOption::range);
    EXPECT_EQ(s.rangeMin, 1);
    EXPECT_EQ(s.rangeMax, 50);
    EXPECT_EQ(s.seed, 99);
    EXPECT_EQ(s.howMany, 50);
    s = before;
    resetSelectValues(s, kResetAll, d, 20, runs);
    EXPECT_EQ(s.betaStayAway, 12);
    EXPECT_EQ(s.keep[0], 0.7);
    EXPECT_EQ(s.rangeMax, 20);   // an input of 20 images bounds the range and the count
    EXPECT_EQ(s.howMany, 20);

    // The words are matched with their case: use_all is not USE_ALL and ends as interactive, as
    // PLT_FILE does.
    const struct {
        const char* word;
        ExtractOption option;
    } options[] = {{"USE_RANGE", ExtractOption::range},
                   {"USE_RANDOM", ExtractOption::random},
                   {"USE_ALL", ExtractOption::all},
                   {"use_all", ExtractOption::interactive},
                   {"PLT_FILE", ExtractOption::interactive},
                   {"", ExtractOption::interactive}};
    for (const auto& o : options) {
        d.STARTUP_EXTRACT_OPTION = o.word;
        SelectSettings t;
        resetSelectValues(t, kResetSelection, d, 0, runs);
        EXPECT_EQ(t.option, o.option) << o.word;
    }
}

TEST(SelectRules, TheInputMustDifferFromThePagesOutputs) {
    SelectSettings s;
    s.input = "run_sorted";
    EXPECT_NE(selectInputRefusal(s, "run_sorted", "run_extract").find("sorted and extracted"), std::string::npos);
    // With sorting off the sorted file's name is no longer an output of the page, so the same
    // input passes. The extraction's output below is refused even then.
    s.sort = false;
    EXPECT_EQ(selectInputRefusal(s, "run_sorted", "run_extract"), "");
    s.input = "run_extract";
    EXPECT_NE(selectInputRefusal(s, "run_sorted", "run_extract").find("selected class averages"), std::string::npos);
    s.input.clear();   // both empty: refused too
    EXPECT_NE(selectInputRefusal(s, "", ""), "");
    EXPECT_EQ(selectHeading(false), "Select class averages\nto be used for 3D Reconstruction");
}
