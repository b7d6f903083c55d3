// The reset of the MSA and classification pages: the next MSA number from the project's result
// numbers, and the counts worked out from the input's image count and the defaults.
#include <gtest/gtest.h>

#include <vector>

#include "pages/msa/msa_logic.h"

namespace {

// Makes an input that exists, with square 64 by 64 images. The ifol field holds the number of
// images after the first, so n images need n - 1 here: 500 images give 499. With header false the
// same numbers are filled in, which lets a test show that they are ignored.
MsaInput images(std::int64_t n, bool header = true) {
    MsaInput in;
    in.exists = true;
    in.header = header;
    in.lines = in.pixels = 64;
    in.ifol = n - 1;
    return in;
}

}  // namespace

// The flag says whether the project has the entry at all. An absent or empty entry counts as 0,
// while an entry that holds text but no positive number ("0", "two", "-4") counts as 1.
TEST(MsaPageReset, ResultNumbersAndTheNextMsaNumber) {
    EXPECT_EQ(msaLastNumber(false, "7"), 0);
    EXPECT_EQ(msaLastNumber(true, ""), 0);
    EXPECT_EQ(msaLastNumber(true, "0"), 1);
    EXPECT_EQ(msaLastNumber(true, "two"), 1);
    EXPECT_EQ(msaLastNumber(true, "-4"), 1);
    EXPECT_EQ(msaLastNumber(true, "12"), 12);
    struct Case {
        std::int64_t n3D, nMSA, nAlign, next;
    };
    // The rows fit the largest of n3D + 1, nMSA + 1 and nAlign. An alignment that is ahead of the
    // MSA lends its own number: 0, 2, 3 gives 3. Once the MSA has caught up, 0, 3, 3 moves on to
    // 4.
    const std::vector<Case> cases = {
        {0, 0, 0, 1}, {0, 2, 3, 3}, {0, 3, 3, 4}, {5, 5, 0, 6}, {7, 2, 3, 8}, {0, 0, 4, 4}, {1, 0, 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(msaNextNumber(c.n3D, c.nMSA, c.nAlign), c.next) << c.n3D << " " << c.nMSA << " " << c.nAlign;
}

TEST(MsaPageReset, CountsFromTheImageCount) {
    struct Case {
        const char* what;
        MsaInput in;
        std::int32_t perClass;
        double eigen, eigenMax, classes, classesMax, classEigenMax, minimal;
    };
    MsaInput none;
    // The classes are the image count divided by N_MIN_PER_CLASS: 500 / 20 = 25 and 500 / 5 = 100.
    // For 30 images the quotient 1 is raised to 2, but one image allows only 1. The eigenimages
    // start at 69 and are cut to the image count. Without a usable input both start at 2 and the
    // maxima are -1.
    const std::vector<Case> cases = {
        {"no file", none, 20, 2, -1, 2, -1, -1, 1},
        {"no header record counts as no file", images(500, false), 20, 2, -1, 2, -1, -1, 1},
        {"500 images", images(500), 20, 69, 500, 25, 500, 69, 1},
        {"30 images", images(30), 20, 30, 30, 2, 30, 30, 1},
        {"one image", images(1), 20, 1, 1, 1, 1, 1, 1},
        {"N_MIN_PER_CLASS 0 counts as 20", images(500), 0, 69, 500, 25, 500, 69, 1},
        {"N_MIN_PER_CLASS 5", images(500), 5, 69, 500, 100, 500, 69, 5},
    };
    for (const Case& c : cases) {
        BrenvikStruct msa;
        msa.N_MIN_PER_CLASS = c.perClass;
        const MsaReset r = msaReset(c.in, 1, msa, VelquistStruct{}, TolvaneStruct{});
        EXPECT_EQ(r.eigen, c.eigen) << c.what;
        EXPECT_EQ(r.eigenMax, c.eigenMax) << c.what;
        // The classification starts with the same number of eigenimages as the MSA; its maximum is
        // that number and not the image count, 69 for 500 images.
        EXPECT_EQ(r.classEigen, c.eigen) << c.what;
        EXPECT_EQ(r.classEigenMax, c.classEigenMax) << c.what;
        EXPECT_EQ(r.classes, c.classes) << c.what;
        EXPECT_EQ(r.classesMax, c.classesMax) << c.what;
        EXPECT_EQ(r.minimal, c.minimal) << c.what;
    }
}

TEST(MsaPageReset, ValuesFromTheDefaults) {
    // Default-built records stand for defaults files that set nothing, so these are the built-in
    // values of the page.
    const MsaReset fallback = msaReset(MsaInput{}, 4, BrenvikStruct{}, VelquistStruct{}, TolvaneStruct{});
    EXPECT_EQ(fallback.number, 4);
    EXPECT_EQ(fallback.mpiNodes, 3);
    EXPECT_EQ(fallback.shift, 0.01);
    EXPECT_EQ(fallback.angle, 15.0);
    EXPECT_TRUE(fallback.hermitian);
    EXPECT_EQ(fallback.innerRadius, 0.001);
    EXPECT_EQ(fallback.outerRadius, 0.8);
    // The distance is the number of a button: 0 for the default, 1 for EUCLIDIAN and -1 when the
    // text matches neither.
    EXPECT_EQ(fallback.distance, 0);
    EXPECT_EQ(fallback.classification, 0);
    EXPECT_EQ(fallback.iterations, 50);
    EXPECT_EQ(fallback.sigma, 1);   // the integer part of 1.5
    EXPECT_TRUE(fallback.automask);
    EXPECT_EQ(fallback.automaskThreshold, 40.0);
    EXPECT_TRUE(fallback.bandpass);
    EXPECT_EQ(fallback.low, 0.1);
    EXPECT_EQ(fallback.high, 0.8);

    BrenvikStruct msa;
    msa.USE_HERMITIAN = "NO";
    msa.DISTANCE = "modulation";   // lower case: neither button
    msa.CLASSIFICATION_OPTION = "HYBRID";
    msa.MSA_SUM_AUTOMASK = "NO";
    msa.FILTER_CLASSUMS = "NO";
    TolvaneStruct tolvane;
    tolvane.SELECT_USE_SIGMA = 2.9;
    tolvane.NUMCLS = 100;
    VelquistStruct velquist;
    velquist.SHIFT_MAX_ALIGN = 0.2;
    const MsaReset r = msaReset(MsaInput{}, 1, msa, velquist, tolvane);
    EXPECT_FALSE(r.hermitian);
    EXPECT_EQ(r.distance, -1);
    EXPECT_EQ(r.classification, 1);
    EXPECT_FALSE(r.automask);
    EXPECT_FALSE(r.bandpass);
    // The fraction is cut off and not rounded: 2.9 gives 2.
    EXPECT_EQ(r.sigma, 2);
    EXPECT_EQ(r.minimal, 5);
    EXPECT_EQ(r.shift, 0.2);
    msa.DISTANCE = "EUCLIDIAN";
    EXPECT_EQ(msaReset(MsaInput{}, 1, msa, velquist, tolvane).distance, 1);
}
