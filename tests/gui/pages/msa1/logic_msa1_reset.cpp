// The first MSA page's reset: the parameters from the defaults of brenvik and tolvane and the
// input's header, with and without an input.
#include "pages/msa1/msa1_logic.h"

#include <gtest/gtest.h>

namespace {

// A square input with a header. ifol holds the number of images less one, so 1000 images are
// stored as 999.
MsaInput resetInput(std::int64_t images, std::int64_t size = 64, std::int64_t particle = 40) {
    MsaInput in;
    in.exists = in.header = true;
    in.lines = in.pixels = size;
    in.particle = particle;
    in.ifol = images - 1;
    return in;
}

TEST(Msa1Reset, WithoutInputTheImageIs50By50) {
    // This input still carries a size of 64 and a particle of 40, and neither may come through
    // without a header: a particle of 40 would give a radius of 22, not 28.
    MsaInput noHeader = resetInput(1000);
    noHeader.header = false;
    for (const MsaInput& in : {MsaInput{}, noHeader}) {
        // With the flag on, the rectangle lies around the centre: 26 less and plus half the width
        // of 40 gives 6 and 46. With it off the corners are 10 and 40, while the width field still
        // says 40.
        const Msa1Reset centred = msa1Reset(in, true, BrenvikStruct{}, TolvaneStruct{});
        EXPECT_FALSE(centred.input);
        EXPECT_EQ(centred.eigen, 2);
        EXPECT_EQ(centred.classEigen, 2);
        EXPECT_EQ(centred.classes, 2);
        EXPECT_EQ(centred.eigenMax, -1);   // maxima stay as they were
        EXPECT_EQ(centred.classesMax, -1);
        EXPECT_EQ(centred.width, 40);
        EXPECT_EQ(centred.height, 40);
        EXPECT_EQ(centred.centreX, 26);
        EXPECT_EQ(centred.centreY, 26);
        EXPECT_EQ(centred.radius, 28);
        EXPECT_EQ(centred.topX, 6);
        EXPECT_EQ(centred.bottomX, 46);
        EXPECT_EQ(centred.topY, 6);
        EXPECT_EQ(centred.bottomY, 46);
        const Msa1Reset free = msa1Reset(in, false, BrenvikStruct{}, TolvaneStruct{});
        EXPECT_EQ(free.topX, 10);
        EXPECT_EQ(free.bottomX, 40);
        EXPECT_EQ(free.topY, 10);
        EXPECT_EQ(free.bottomY, 40);
        EXPECT_EQ(free.width, 40);
    }
}

// The number of images caps the eigenimages, and the classes start at images divided by
// N_MIN_PER_CLASS: 1000 / 20 = 50. With 30 images the 69 eigenimages of the defaults drop to 30. A
// single image leaves one class, the most its maximum allows.
TEST(Msa1Reset, ImagesBoundEigenimagesClassesAndMinimalNumber) {
    struct Case {
        const char* what;
        std::int64_t images;
        // Values put into the defaults. At 1000 images numcls decides the expected minimal number:
        // 500 gives 20 and 25 gives 1.
        std::int32_t eigen, perClass, numcls;
        double e, classes, classesMax, minimal;
    };
    const std::vector<Case> cases = {
        {"1000 images", 1000, 69, 20, 25, 69, 50, 1000, 1},
        {"many classes a class", 1000, 69, 20, 500, 69, 50, 1000, 20},
        {"N_MIN_PER_CLASS 0 counts as 20", 1000, 69, 0, 500, 69, 50, 1000, 20},
        {"N_MIN_PER_CLASS below 0 counts as 20", 1000, 69, -3, 25, 69, 50, 1000, 1},
        {"one image", 1, 69, 20, 25, 1, 1, 1, 1},
        {"fewer images than eigenimages", 30, 69, 20, 25, 30, 2, 30, 1},
    };
    for (const Case& c : cases) {
        BrenvikStruct msa;
        msa.N_EIGEN_MSA = c.eigen;
        msa.N_MIN_PER_CLASS = c.perClass;
        TolvaneStruct tolvane;
        tolvane.NUMCLS = c.numcls;
        const Msa1Reset r = msa1Reset(resetInput(c.images), true, msa, tolvane);
        EXPECT_TRUE(r.input) << c.what;
        EXPECT_EQ(r.eigen, c.e) << c.what;
        EXPECT_EQ(r.eigenMax, static_cast<double>(c.images)) << c.what;
        EXPECT_EQ(r.classEigen, c.e) << c.what;
        // The classification can use no more eigenimages than the MSA computes, so its maximum is
        // the capped value and not the number of images.
        EXPECT_EQ(r.classEigenMax, c.e) << c.what;
        EXPECT_EQ(r.classes, c.classes) << c.what;
        EXPECT_EQ(r.classesMax, c.classesMax) << c.what;
        EXPECT_EQ(r.minimal, c.minimal) << c.what;
    }
}

TEST(Msa1Reset, DefaultsTextsAndNumbers) {
    BrenvikStruct msa;
    msa.DISTANCE = "modulation";              // exact: lower case leaves the buttons
    msa.CLASSIFICATION_OPTION = "HYBRID";
    msa.MSA_SUM_AUTOMASK = "NO";
    msa.ALIGN_AND_REFINE_FIRST_MSA = "NO";
    msa.FILTER_CLASSUMS = "NO";
    msa.N_ITER_REFINE_FIRST_MSA = 3;
    msa.BANDPASS1 = 0.02;
    msa.BANDPASS3 = 0.7;
    msa.THRESHOLD_AUTOMASK = 12.5;
    msa.WORST_IGNORE = 0.1;
    TolvaneStruct tolvane;
    tolvane.SELECT_USE_SIGMA = 1.5;
    Msa1Reset r = msa1Reset(resetInput(100), true, msa, tolvane);
    // Texts become button indices, and -1 means that no button matches. The comparison is by exact
    // case, so "hac" further down gives -1 as well.
    EXPECT_EQ(r.distance, -1);
    EXPECT_EQ(r.classification, 1);
    EXPECT_FALSE(r.automask);
    EXPECT_EQ(r.automaskThreshold, 12.5);
    EXPECT_FALSE(r.refine);
    EXPECT_EQ(r.refineIterations, 3);
    EXPECT_FALSE(r.bandpass);
    EXPECT_EQ(r.low, 0.02);
    EXPECT_EQ(r.high, 0.7);
    EXPECT_EQ(r.fraction, 0.1);
    EXPECT_EQ(r.sigma, 1);   // the integer part
    // The test sets nothing for this value or for the two ring radii below, so these are what
    // untouched defaults give.
    EXPECT_EQ(r.mpiNodes, 3);
    // the removal flags: both texts are empty, so both are on
    EXPECT_TRUE(r.tooFew);
    EXPECT_TRUE(r.badQuality);
    EXPECT_TRUE(r.removeOn);
    EXPECT_EQ(r.innerRadius, 0.001);
    EXPECT_EQ(r.outerRadius, 0.8);

    // The same structs are used again with two texts changed, which shows that the index follows
    // the text alone. An untouched BrenvikStruct gives distance 0.
    msa.DISTANCE = "EUCLIDIAN";
    msa.CLASSIFICATION_OPTION = "hac";
    r = msa1Reset(resetInput(100), true, msa, tolvane);
    EXPECT_EQ(r.distance, 1);
    EXPECT_EQ(r.classification, -1);
    EXPECT_EQ(msa1Reset(resetInput(100), true, BrenvikStruct{}, tolvane).distance, 0);
}

// A known particle size wins over the radius of the defaults. Sizes 0 and 1 both count as unknown:
// a size of 1 would otherwise give round(0.55) = 1, not 20. The defaults' radius is then taken as
// a share of the image size (0.8) or as pixels (20.4).
TEST(Msa1Reset, RadiusFromParticleOrTheDefaultsRadius) {
    BrenvikStruct msa;
    EXPECT_EQ(msa1Reset(resetInput(10, 64, 40), true, msa, {}).radius, 22);      // round(40 x 0.55)
    EXPECT_EQ(msa1Reset(resetInput(10, 64, 0), true, msa, {}).radius, 51);       // round(64 x 0.8)
    msa.RAD_CIRC_MASK = 20.4;
    EXPECT_EQ(msa1Reset(resetInput(10, 64, 1), true, msa, {}).radius, 20);       // in pixels
}

}  // namespace
