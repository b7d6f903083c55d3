// The get-references page's automatic values, output-field layout, coupled test range and marker
// file, as plain data.
#include <gtest/gtest.h>

#include "pages/particles/references_logic.h"

namespace {

// Describes a file of square images by its counts alone, so the tests need no file on disk. Images
// count from 0 here, so 500 images give a lastIndex of 499. The name length of 10 is long enough
// for the box reduction to be offered; BoxSizes sets it to 1 to see the reduction refused.
ReferencesInput input(std::int64_t images, std::int64_t lines, std::int64_t particle) {
    ReferencesInput in;
    in.usable = true;
    in.lastIndex = images - 1;
    in.lines = lines;
    in.particle = particle;
    in.nameLength = 10;
    return in;
}

// Asks for every part of the reset. Of the four flags, the third stands for centring and the
// fourth for the MSA; with either of the first two off the load selector becomes -1, as
// PartsAndSelector checks.
ReferencesReset reset(const ReferencesInput& in, const BrenvikStruct& b = {}, const TolvaneStruct& t = {}) {
    return referencesReset(in, true, true, true, true, b, t);
}

}  // namespace

TEST(ReferencesReset, WorkedExample) {
    // 500 images at 20 a class make 25 classes, rounded up to 30. A particle of 90 in images of
    // 200 lines asks for a box of 120, which is below 200, so the reduction is switched on.
    const ReferencesReset r = reset(input(500, 200, 90));
    EXPECT_TRUE(r.parallelReset);
    EXPECT_TRUE(r.centring);
    EXPECT_EQ(r.testMax1, 499);
    EXPECT_EQ(r.testMax2, 500);
    EXPECT_EQ(r.testLast, 20);
    EXPECT_TRUE(r.reduce);
    EXPECT_EQ(r.box, 120);
    EXPECT_EQ(r.boxMax, 200);
    EXPECT_EQ(r.eigen, 69);
    EXPECT_EQ(r.iterations, 50);
    EXPECT_EQ(r.classes, 30);
    EXPECT_EQ(r.members, 2);
    EXPECT_EQ(r.maximum, 500);
    EXPECT_DOUBLE_EQ(r.sigma, 1.5);
    EXPECT_EQ(r.loadSelector, 3);
}

// The cases fit a target of four thirds of the particle size, cut to a whole number: 47 gives 62
// and 52 gives 69. The nearest table size is then taken, with 4 as the lowest value seen and 10000
// as the highest. A target at or above the image size, or a particle size of 0, leaves the box at
// the image size and the reduction off.
TEST(ReferencesReset, BoxSizes) {
    struct Case {
        std::int64_t lines, particle, box;
        bool reduce;
    };
    const Case cases[] = {
        {120, 90, 120, false},    // the target is the image size itself
        {200, 47, 60, true},      // 62: halfway between 60 and 64, the smaller wins
        {200, 52, 72, true},      // 69: 72 is nearer than 64
        {200, 2, 4, true},        // below the table
        {20000, 8000, 10000, true},
        {5000, 8000, 5000, false},
        {200, 0, 200, false},     // no particle size
    };
    for (const Case& c : cases) {
        const ReferencesReset r = reset(input(500, c.lines, c.particle));
        EXPECT_EQ(r.box, c.box) << c.lines << " lines, particle " << c.particle;
        EXPECT_EQ(r.reduce, c.reduce) << c.lines << " lines, particle " << c.particle;
    }
    ReferencesInput shortName = input(500, 200, 90);
    shortName.nameLength = 1;
    EXPECT_FALSE(reset(shortName).reduce);
}

// The class count is images divided by 20, rounded up to one leading digit: 75 becomes 80 and 1250
// becomes 2000. It is at least 10 but never more than the images, so 150 images give 10 classes
// and 3 images give 3. The 69 eigenimages are capped by the image count in the same way.
TEST(ReferencesReset, ClassesAndEigenimages) {
    struct Case {
        std::int64_t images, classes, eigen;
    };
    const Case cases[] = {{1500, 80, 69}, {25000, 2000, 69}, {150, 10, 69}, {15, 10, 15}, {3, 3, 3}, {2, 2, 2}};
    for (const Case& c : cases) {
        const ReferencesReset r = reset(input(c.images, 200, 90));
        EXPECT_EQ(r.classes, c.classes) << c.images;
        EXPECT_EQ(r.eigen, c.eigen) << c.images;
    }
    // Just past a round number the count moves to the next leading digit: 2001 becomes 3000 and
    // 101 becomes 200.
    EXPECT_EQ(referencesClasses(2001 * 20, 20, 10), 3000);
    EXPECT_EQ(referencesClasses(101 * 20, 20, 10), 200);
    const ReferencesReset few = reset(input(15, 200, 90));
    EXPECT_EQ(few.testMax1, 14);
    EXPECT_EQ(few.testMax2, 15);
    // The last test image is 20 unless the file ends sooner; with 15 images it stops at lastIndex,
    // 14.
    EXPECT_EQ(few.testLast, 14);
    EXPECT_EQ(few.members, 1);  // 15 images in 10 classes: one a class at most
}

TEST(ReferencesReset, MinPerClassZeroCountsAsTwenty) {
    BrenvikStruct b;
    b.N_MIN_PER_CLASS = 0;
    TolvaneStruct t;
    // Settles the members apart from the class count: 500 images over 100 give 5, while the
    // classes stay at the 30 that 20 a class would give.
    t.NUMCLS = 100;
    const ReferencesReset r = reset(input(500, 200, 90), b, t);
    EXPECT_EQ(r.classes, 30);
    EXPECT_EQ(r.members, 5);
    b.N_MIN_PER_CLASS = -3;
    EXPECT_EQ(reset(input(500, 200, 90), b, t).members, 5);
}

// A single image cannot be aligned or classified, so its reset sets no part and loads nothing.
// Input that is not usable differs: the values taken from the settings, such as worst and sigma,
// are still set and the selector stays 3, though the counts of 500 are ignored.
TEST(ReferencesReset, OneImageAndNoInput) {
    const ReferencesReset one = reset(input(1, 200, 90));
    EXPECT_TRUE(one.oneImage);
    EXPECT_FALSE(one.centring);
    EXPECT_FALSE(one.msa);
    EXPECT_FALSE(one.worstSet);
    EXPECT_EQ(one.loadSelector, -1);

    BrenvikStruct b;
    b.WORST_IGNORE = 0.25;
    ReferencesInput none = input(500, 200, 90);
    none.usable = false;  // no pair, or no readable header record
    const ReferencesReset r = reset(none, b);
    EXPECT_FALSE(r.oneImage);
    EXPECT_FALSE(r.centring);
    EXPECT_FALSE(r.msa);
    EXPECT_TRUE(r.worstSet);
    EXPECT_DOUBLE_EQ(r.worst, 0.25);
    EXPECT_TRUE(r.sigmaSet);
    EXPECT_EQ(r.loadSelector, 3);
}

TEST(ReferencesReset, PartsAndSelector) {
    const ReferencesInput in = input(500, 200, 90);
    const ReferencesReset c = referencesReset(in, true, true, true, false, {}, {});
    EXPECT_TRUE(c.centring);
    EXPECT_FALSE(c.msa);
    EXPECT_FALSE(c.parallelReset);
    // The selector adds up the parts: 1 for centring, 2 for the MSA, 3 for both and 0 for neither.
    EXPECT_EQ(c.loadSelector, 1);
    const ReferencesReset m = referencesReset(in, true, true, false, true, {}, {});
    EXPECT_FALSE(m.centring);
    EXPECT_TRUE(m.msa);
    EXPECT_EQ(m.loadSelector, 2);
    EXPECT_EQ(referencesReset(in, false, true, true, true, {}, {}).loadSelector, -1);
    EXPECT_EQ(referencesReset(in, true, false, true, true, {}, {}).loadSelector, -1);
    EXPECT_EQ(referencesLoadSelector(false, false), 0);
}

// Slots number the visible rows from 1, and fields with no row get slot 0. A test run with
// centring shows the two centred fields only, even with the MSA on. With centring and the MSA both
// on outside a test, the two reference fields share slot 4 and the centred flag picks the one
// shown; with right off, both stay hidden but keep the slot.
TEST(ReferencesLayout, OutputFieldSlots) {
    using F = ReferencesField;
    struct Case {
        bool centre, test, msa, right, centred;
        FieldPlace expect[5];  // centred particles, centred refs, eigen, good, class refs
    };
    const Case cases[] = {
        {false, true, true, true, true, {{0, false}, {0, false}, {1, true}, {2, true}, {3, true}}},
        {true, true, true, true, false, {{1, true}, {2, true}, {0, false}, {0, false}, {0, false}}},
        {true, false, false, true, false, {{1, true}, {2, true}, {0, false}, {0, false}, {0, false}}},
        {true, false, true, true, true, {{1, true}, {4, true}, {2, true}, {3, true}, {4, false}}},
        {true, false, true, true, false, {{1, true}, {4, false}, {2, true}, {3, true}, {4, true}}},
        {true, false, true, false, true, {{1, true}, {4, false}, {2, true}, {3, true}, {4, false}}},
    };
    for (const Case& c : cases) {
        const ReferencesLayout l = referencesOutputLayout(c.centre, c.test, c.msa, c.right, c.centred);
        // The index is cast straight to ReferencesField, so the enum's order must match the
        // columns of expect.
        for (int f = 0; f < 5; ++f) {
            EXPECT_EQ(l[static_cast<F>(f)].slot, c.expect[f].slot) << "field " << f;
            EXPECT_EQ(l[static_cast<F>(f)].shown, c.expect[f].shown) << "field " << f;
        }
    }
}

// The end the user changed is kept and the other one gives way, so that first stays below last.
// Equal ends count as out of order: {5, 5} becomes 4 to 5.
TEST(ReferencesLayout, TestRangeStaysOrdered) {
    const TestRange a = referencesFirstChanged({30, 20});
    EXPECT_EQ(a.first, 30);
    EXPECT_EQ(a.last, 31);
    const TestRange b = referencesLastChanged({5, 5});
    EXPECT_EQ(b.first, 4);
    EXPECT_EQ(b.last, 5);
    const TestRange c = referencesFirstChanged({3, 9});
    EXPECT_EQ(c.first, 3);
    EXPECT_EQ(c.last, 9);
}

// The second argument is the number of file images before the first one shown. It is subtracted
// when writing and added back when reading, so shown 7 with offset 4 is stored as 3 and read as 7
// again. Reading skips blank lines and lines that are not numbers.
TEST(ReferencesMarkers, FileLocationsAscending) {
    std::string text = "old";
    ASSERT_TRUE(referencesMarkerText({12, 3, 40}, 0, text));
    EXPECT_EQ(text, "3\n12\n40\n");
    ASSERT_TRUE(referencesMarkerText({7}, 4, text));  // test range 5 to 20: shown 7 is file location 3
    EXPECT_EQ(text, "3\n");
    EXPECT_EQ(referencesMarksOf(text, 4), std::vector<int>({7}));
    EXPECT_EQ(referencesMarksOf("3\n12\n\nx\n40", 0), std::vector<int>({3, 12, 40}));
    text = "kept";
    // Shown 2 with offset 4 would fall before the start of the file. That one mark refuses the
    // whole list, valid 9 included, and leaves the text untouched.
    EXPECT_FALSE(referencesMarkerText({2, 9}, 4, text));
    EXPECT_EQ(text, "kept");
}

// Keep leaves a button as it stands. New centring makes older MSA results stale, so only the MSA
// button comes on and the two after it go off. The removal flag matters to the run-all alone,
// where it decides whether the removal button is switched on or left.
TEST(ReferencesLayout, RunButtonsAfterEachRun) {
    using B = ButtonChange;
    struct Case {
        ReferencesRun run;
        bool removal;
        B msa, classify, remove;
    };
    const Case cases[] = {
        {ReferencesRun::Centring, true, B::On, B::Off, B::Off},
        {ReferencesRun::Msa, true, B::Keep, B::On, B::Keep},
        {ReferencesRun::Classification, true, B::Keep, B::Keep, B::Keep},
        {ReferencesRun::RunAll, true, B::On, B::On, B::On},
        {ReferencesRun::RunAll, false, B::On, B::On, B::Keep},
        {ReferencesRun::Removal, false, B::On, B::On, B::On},
    };
    for (const Case& c : cases) {
        const RunButtonsAfter a = referencesButtonsAfter(c.run, c.removal);
        EXPECT_EQ(a.msa, c.msa) << static_cast<int>(c.run);
        EXPECT_EQ(a.classify, c.classify) << static_cast<int>(c.run);
        EXPECT_EQ(a.remove, c.remove) << static_cast<int>(c.run);
    }
    EXPECT_STREQ(referencesRunLabels(true).msa, "MSA Classify\n&& Remove");
    EXPECT_STREQ(referencesRunLabels(false).classify, "Classify\nonly");
}
