// The prepare-CTF page's tables: the defaults record, the counters' limits from the input and
// their callbacks, the number of classes, the reset to the defaults and the layout of the options.
#include <gtest/gtest.h>

#include <string>

#include "pages/common/typed_defaults.h"
#include "pages/ctf/prepare_ctf_logic.h"

TEST(PrepareCTFDefaults, RecordFromFile) {
    PrepareCTFStruct builtIn;
    // A text without any key gives the built-in values, so each key a defaults file lacks falls
    // back by itself.
    EXPECT_EQ(prepareCTFStructOf(defaultsRecordOfText("")), builtIn);
    // The shipped file holds every key with its built-in value, coarsening off.
    AutoValuesRecord shipped;
    shipped.entries = readAutoValuesFile(std::string(KX_SOURCE_DIR) + "/root/zuno/pellanor.auto", "KORVEX");
    PrepareCTFStruct want;
    // Coarsening is the one field in which the shipped file departs from the built-in record. A
    // changed default in the file or in the struct must be changed in the other too, or this
    // comparison fails.
    want.AMP_COARSEN = "NO";
    EXPECT_EQ(prepareCTFStructOf(shipped), want);
    const PrepareCTFStruct p = prepareCTFStructOf(defaultsRecordOfText(
        "IMG_BP1: 0.3 ! comment\nIMG_BP3 : 0.5\nMSA_OPTION: EIGENFILTER_X\nN_EIGEN_MSA: x\n"));
    // The text after the exclamation mark is dropped before the number is read.
    EXPECT_EQ(p.IMG_BP1, 0.3);
    // A blank before the colon keeps the key from being recognised, so 0.5 is ignored and the
    // field stays at 0.99.
    EXPECT_EQ(p.IMG_BP3, 0.99);
    // The option is kept as written, with no check against a list of known names.
    EXPECT_EQ(p.MSA_OPTION, "EIGENFILTER_X");
    // A value that is not a number gives 0, not the built-in value.
    EXPECT_EQ(p.N_EIGEN_MSA, 0);
}

TEST(PrepareCTFTables, InputLimitsAndCounterCallbacks) {
    PrepareCTFCounters c;
    // Two images are too few: the call returns false and leaves the counters as they were. Three
    // are accepted in the reset test below.
    EXPECT_FALSE(prepareCTFInputLimits(c, 2, 0));
    EXPECT_EQ(c.eigenImageNumber.maximum, 999);   // unchanged
    c.eigenImageNumber.value = 50;
    c.firstEigenImage.value = 12;
    c.lastEigenImage.value = 40;
    c.nClasses.value = 300;
    // With frames given, the limit is the number of movies: 40 images of 4 frames make 10.
    EXPECT_TRUE(prepareCTFInputLimits(c, 40, 4));
    for (const PrepareCTFCounter* k : {&c.eigenImageNumber, &c.lastEigenImage, &c.nEigenImages, &c.nClasses})
        EXPECT_EQ(k->maximum, 10);
    // The first eigenimage stops one below the limit, which leaves room for a last one after it.
    // So 12 becomes 9, while 50 and 40 become 10.
    EXPECT_EQ(c.firstEigenImage.maximum, 9);
    EXPECT_EQ(c.eigenImageNumber.value, 10);
    EXPECT_EQ(c.firstEigenImage.value, 9);
    EXPECT_EQ(c.lastEigenImage.value, 10);
    EXPECT_EQ(c.nClasses.value, 300);   // the classes stay

    PrepareCTFCounters e;
    e.lastEigenImage.value = 5;
    e.eigenImageNumber.value = 4;
    prepareCTFEigenImageNumberChanged(e);
    // Lowering the number of eigenimages to 4 pulls the last one down from 5 and caps the number
    // used for classification as well.
    EXPECT_EQ(e.lastEigenImage.value, 4);
    EXPECT_EQ(e.lastEigenImage.maximum, 4);
    EXPECT_EQ(e.nEigenImages.maximum, 4);
    e.firstEigenImage.value = 3;
    e.lastEigenImage.value = 2;
    prepareCTFFirstEigenImageChanged(e);
    // The first image, now 3, becomes the lower limit of the last one, which is lifted from 2 to
    // 3.
    EXPECT_EQ(e.lastEigenImage.minimum, 3);
    EXPECT_EQ(e.lastEigenImage.value, 3);
    e.firstEigenImage.value = 1;
    e.eigenImageNumber.value = 1;
    e.lastEigenImage.value = 9;
    prepareCTFLastEigenImageChanged(e);
    // With the first image at 1 the last may not go below 2. The maximum comes to 2 as well,
    // although there is one eigenimage, so the range is not turned round and 9 is cut to 2.
    EXPECT_EQ(e.lastEigenImage.minimum, 2);
    EXPECT_EQ(e.lastEigenImage.maximum, 2);
    EXPECT_EQ(e.lastEigenImage.value, 2);
    e.eigenImageNumber.value = 3;
    e.nEigenImages.value = 8;
    prepareCTFNEigenImagesChanged(e);
    // The number used cannot exceed the number computed: 8 becomes 3.
    EXPECT_EQ(e.nEigenImages.value, 3);
}

TEST(PrepareCTFTables, ClassCount) {
    const struct {
        bool header;
        std::int64_t n;
        int perClass;
        bool active;
        double classes;
        bool off;
        bool alert;
    } cases[] = {
        {true, 120, 20, true, 6, false, false}, {true, 7, 20, true, 7, false, false},
        {true, 30, 20, true, 1, false, false},  {true, 15, 20, true, 1, false, false},   // at least one class
        {true, 1, 20, true, 1, true, true},     {true, 1, 20, false, 1, true, false},    // alert only while active
        {true, 0, 20, true, 1, true, true},     {true, 100, 0, true, 5, false, false},   // 0 per class counts as 20
        {true, 100, -3, true, 5, false, false}, {false, 120, 20, true, 1, false, false},
        {true, 11, 1, true, 11, false, false},
    };
    // The division drops the remainder: 120 images at 20 per class give 6 classes, 30 give 1, and
    // 15 give 0, raised to 1. A small set is not divided: 7 images give 7 classes. Without a
    // header the result is 1 class, with classification left on and no alert.
    for (const auto& c : cases) {
        const PrepareCTFClassCount r = prepareCTFClassCount(c.header, c.n, c.perClass, c.active);
        // Every row checks the three results apart, because classification can be switched off
        // without an alert when the options are inactive.
        EXPECT_EQ(r.classes, c.classes) << c.n << " " << c.perClass;
        EXPECT_EQ(r.classifyOff, c.off) << c.n;
        EXPECT_EQ(!r.alert.empty(), c.alert) << c.n;
    }
    EXPECT_EQ(prepareCTFClassCount(true, 1, 20, true).alert, "**ERROR: MSA classification does not work for a single image.\n");
    EXPECT_EQ(prepareCTFClassCount(true, 0, 20, true).alert,
              "**ERROR: KORVEX header file does not have any images for MSA classification.\n");
}

TEST(PrepareCTFTables, ResetFromDefaults) {
    PrepareCTFStruct d;   // AMP_COARSEN absent: coarsening on
    d.AMP_COARSE_PARAMETER = 4;
    d.FILTER_IMAGES = "YES";
    PrepareCTFSettings s;
    s.mpiParallelisation = true;
    s.mpiNodes = 9;
    s.lfCutOffMicrograph = 7;
    s.counters.nClasses.value = 99;
    // The fields are whether a header was read, its number of images and whether the options are
    // active; the number of frames may follow as a fourth.
    const PrepareCTFInputInfo input{true, 120, true};
    // Part 1: the filter section only.
    EXPECT_EQ(prepareCTFResetFromDefaults(1, s, d, 20, input), "");
    EXPECT_TRUE(s.coarsenAmplitudes);
    EXPECT_EQ(s.coaAmplSum, 4);
    EXPECT_TRUE(s.filterMicrograph);
    // The 7 typed above goes back to the default 0.2, while the parallel choice and the 99 classes
    // below belong to other parts and stay.
    EXPECT_EQ(s.lfCutOffMicrograph, 0.2);
    EXPECT_TRUE(s.mpiParallelisation);
    EXPECT_EQ(s.counters.nClasses.value, 99);
    // Part 3: parallel fields, the option of MSA_OPTION and its section.
    EXPECT_EQ(prepareCTFResetFromDefaults(3, s, d, 20, input), "");
    EXPECT_FALSE(s.mpiParallelisation);
    EXPECT_EQ(s.mpiNodes, 3);
    EXPECT_TRUE(s.msaClassify);
    EXPECT_FALSE(s.msaEigenfilter);
    // 120 images at 20 per class.
    EXPECT_EQ(s.counters.nClasses.value, 6);
    EXPECT_EQ(s.counters.nEigenImages.value, 5);
    // Tells the eigenfilter from the classification by the option's name; the shorter EIGENFILTER
    // in the table below selects it too.
    d.MSA_OPTION = "EIGENFILTER_AMPLITUDES";
    s.counters.lastEigenImage.value = 77;
    prepareCTFResetFromDefaults(3, s, d, 20, input);
    EXPECT_TRUE(s.msaEigenfilter);
    EXPECT_FALSE(s.msaClassify);
    // The 77 left over from before must not survive the switch to the eigenfilter.
    EXPECT_EQ(s.counters.lastEigenImage.value, 5);
    d.MSA_OPTION = "NONE";
    prepareCTFResetFromDefaults(3, s, d, 20, input);
    EXPECT_FALSE(s.msaEigenfilter || s.msaClassify);
    EXPECT_EQ(prepareCTFOptionLayout(false, false).runAllLabel, "Run");
    // A single image switches classification off, with the alert while the options are active.
    d.MSA_OPTION = "CLASS_AVERAGES";
    EXPECT_EQ(prepareCTFResetFromDefaults(3, s, d, 20, {true, 1, true}),
              "**ERROR: MSA classification does not work for a single image.\n");
    // Classification goes off although MSA_OPTION asked for it, since one image cannot be
    // classified. The count is still set to 1 and not left at its former value.
    EXPECT_FALSE(s.msaClassify);
    EXPECT_EQ(s.counters.nClasses.value, 1);
    EXPECT_EQ(prepareCTFResetFromDefaults(3, s, d, 20, {true, 1, false}), "");
    // The eigenimage counts keep to the input's micrographs (three of them; twenty movies of four
    // frames); the number of classes is the rule's, with or without the limit.
    struct Limited {
        // In `last`, `used` and `classes` a 0 means that the row does not check that value.
        std::int64_t images, frames;
        const char* option;
        double eigen, last, used, classes;
    };
    // 80 images of 4 frames are 20 movies, so 10 eigenimages fit, but the classes are counted from
    // the images: 80 / 20 = 4. 40 images of 8 frames are 5 movies, which cuts the eigenimages and
    // the last one to 5.
    const Limited limited[] = {{3, 0, "CLASS_AVERAGES", 3, 0, 3, 3}, {3, 0, "EIGENFILTER", 3, 3, 0, 0},
                               {80, 4, "CLASS_AVERAGES", 10, 0, 5, 4}, {40, 8, "EIGENFILTER", 5, 5, 0, 0}};
    for (const Limited& l : limited) {
        SCOPED_TRACE(std::to_string(l.images) + " " + l.option);
        PrepareCTFSettings c;
        PrepareCTFStruct shipped;
        shipped.MSA_OPTION = l.option;
        // The limits are set first, as after choosing an input, and the reset must then keep the
        // default counts within them.
        ASSERT_TRUE(prepareCTFInputLimits(c.counters, l.images, l.frames));
        prepareCTFResetFromDefaults(3, c, shipped, 20, {true, l.images, true, l.frames});
        EXPECT_EQ(c.counters.eigenImageNumber.value, l.eigen);
        if (l.last > 0) {
            EXPECT_EQ(c.counters.lastEigenImage.value, l.last);
        }
        if (l.used > 0) {
            EXPECT_EQ(c.counters.nEigenImages.value, l.used);
        }
        if (l.classes > 0) {
            EXPECT_EQ(c.counters.nClasses.value, l.classes);
        }
    }
}

TEST(PrepareCTFTables, OptionSwitchesAndLayout) {
    PrepareCTFSettings s;
    prepareCTFSwitchEigenfilter(s, true);
    // The two options exclude each other: switching classification on switches the eigenfilter
    // off.
    prepareCTFSwitchClassify(s, true);
    EXPECT_TRUE(s.msaClassify);
    EXPECT_FALSE(s.msaEigenfilter);
    const PrepareCTFOptionLayout c = prepareCTFOptionLayout(false, true);
    EXPECT_EQ(c.msaOnlyLabel, "Classify only");
    EXPECT_EQ(c.runAllLabel, "Run all");
    EXPECT_TRUE(c.classificationGroup && c.classAveragesFile && c.msaGroup && c.eigenimagesFile && c.mpiScratchGroup);
    EXPECT_FALSE(c.eigenfilterGroup || c.eigenfilteredFile || c.ringsAtZero);
    const PrepareCTFOptionLayout e = prepareCTFOptionLayout(true, false);
    EXPECT_EQ(e.msaOnlyLabel, "Filter only");
    EXPECT_EQ(e.msaOnlyTooltip, "Eigenfiltering the amplitude images only.");
    EXPECT_TRUE(e.eigenfilterGroup && e.eigenfilteredFile);
    EXPECT_FALSE(e.classificationGroup);
    // Switching classification off does not bring the eigenfilter back, so both are off and the
    // layout below is the plain one with "Run".
    prepareCTFSwitchClassify(s, false);
    const PrepareCTFOptionLayout none = prepareCTFOptionLayout(s.msaEigenfilter, s.msaClassify);
    EXPECT_FALSE(none.msaGroup || none.mpiScratchGroup || none.eigenimagesFile);
    EXPECT_TRUE(none.ringsAtZero);
    EXPECT_EQ(none.runAllLabel, "Run");
}
