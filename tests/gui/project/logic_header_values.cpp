// The project page's values in the micrograph headers: the store into every record and the preset
// from the first one.
#include <bit>
#include <cstring>
#include <limits>
#include <cmath>

#include "../shell/logic_utilities_support.h"
#include "../viewers/pair_fixture.h"
#include "pages/common/header_values.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/globals.h"
#include "shell/navigation.h"

using namespace gl_test;
using pair_fixture::PairSpec;
using pair_fixture::realBits;

namespace {

// The byte offsets of the stored words in a record.
const int kStoredBytes[] = {236, 292, 296, 300, 400, 404, 408, 488, 492};

// Copies the four bytes out, as the string's data need not be aligned for a word, and swaps them
// when the record is big-endian. The result is in host order, which these tests take to be
// little-endian.
std::uint32_t wordAt(const std::string& bytes, std::size_t at, bool big) {
    std::uint32_t w = 0;
    std::memcpy(&w, bytes.data() + at, 4);
    return big ? reverseBytes32(w) : w;
}

// A set that passes every check of the store, so that a test can spoil one field at a time. The
// sizes have fractions on purpose: 80.9 and 120.2 are stored as the whole numbers 80 and 120.
ProjectValues goodValues() {
    ProjectValues v;
    v.voltage = 300;
    v.sphericalAberration = 2.7;
    v.focalDistance = 3.4;
    v.objectiveAperture = 70;
    v.pixelSize = 1.25;
    v.pointGroup = 622;
    v.movieFrames = 0;
    v.lowerSize = 80.9;
    v.upperSize = 120.2;
    return v;
}

// Runs each test in a scratch directory with a project file and an armed wizard request, so that a
// test can see whether a call disarmed the request and recorded its input.
class GuiHeaderValues : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        projectFile = "project.kx";
        // The keys are written out of order, so a recorded input is visible twice: by its new line
        // and by the sorted file.
        spit("project.kx", "0040_LAST: x\n0010_FIRST: y\n");
        wizardCtrlConfirm = true;
        wizardCtrlFunction = reinterpret_cast<Fl_Widget*>(&dialog);  // only compared with null
    }
    // All of these are globals that would carry over into the next test; the suggested values in
    // particular are changed by one test and expected at their defaults by another.
    void TearDown() override {
        projectFile.clear();
        wizardCtrlConfirm = false;
        wizardCtrlFunction = nullptr;
        projectAutoValues = ProjectAutoValues{};
        ScratchTest::TearDown();
    }
    // A store or preset needs both files of the pair. Only the header has real content here; a few
    // arbitrary bytes are enough for the image.
    void makePair(const PairSpec& spec) {
        spit("mic.hed", pair_fixture::headerBytes(spec));
        spit("mic.img", "data");
    }
};

}  // namespace

TEST_F(GuiHeaderValues, StoreWritesTheFieldsIntoEveryRecordAndNothingElse) {
    struct Case {
        const char* what;
        int blocks;
        std::uint32_t realType;
        int count;
    } cases[] = {{"host order", 1, kRealTypeLittle, 10},
                 {"two blocks per record", 2, kRealTypeLittle, 10},
                 {"big-endian", 1, kRealTypeBig, 10},
                 {"REALTYPE 0 as the host's", 1, 0, 10},
                 {"more records than one piece of the rewrite", 1, kRealTypeLittle, 600},
                 {"two blocks, more than one piece", 2, kRealTypeBig, 300}};
    for (const Case& c : cases) {
        PairSpec spec;
        spec.count = c.count;
        spec.blocks = c.blocks;
        spec.realType = c.realType;
        // Words count from 1, so word n starts at byte (n - 1) * 4: 60 is byte 236 and 101 is byte
        // 400, both to be overwritten. Word 200, at byte 796, holds text that has to survive.
        spec.words = {{60, 7}, {101, realBits(1.0f)}, {200, pair_fixture::textWord("hist")}};
        makePair(spec);
        std::string before = slurp("mic.hed");
        // With two blocks per record the odd blocks 1, 3, 5 are the added ones and get the fill.
        // With one block the remainder is 0 throughout and nothing is changed.
        for (std::size_t i = 1024; i < before.size(); i += 1024)  // distinct bytes in the added blocks
            if ((i / 1024) % c.blocks != 0) std::memset(before.data() + i, 0x5a, 1024);
        spit("mic.hed", before);

        // The image's name is passed, yet the header beside it is the file that must change.
        ASSERT_TRUE(storeProjectValues("mic.img", goodValues())) << c.what;
        EXPECT_TRUE(dialog.alerts.empty()) << c.what;
        const std::string after = slurp("mic.hed");
        // Asserted because the loop below reads at offsets worked out from the old size.
        ASSERT_EQ(after.size(), before.size()) << c.what;
        const bool big = c.realType == kRealTypeBig;
        // Starts as the old file and takes over only the stored words from the new one, once their
        // values are checked. Comparing the whole strings afterwards finds a change to any other
        // byte.
        std::string expected = before;
        for (int r = 0; r < c.count; ++r) {
            // A record is blocks * 1024 bytes long, so record 3 of a file with two blocks starts
            // at byte 6144.
            const std::size_t at = static_cast<std::size_t>(r) * c.blocks * 1024;
            EXPECT_EQ(wordAt(after, at + 236, big), 622u);
            EXPECT_EQ(wordAt(after, at + 292, big), 0u);
            // The upper size is stored before the lower one, and both lose their fraction.
            EXPECT_EQ(wordAt(after, at + 296, big), 120u);
            EXPECT_EQ(wordAt(after, at + 300, big), 80u);
            // The page holds kilovolts and the header volts, so 300 becomes 300000.
            EXPECT_EQ(std::bit_cast<float>(wordAt(after, at + 400, big)), 300000.0f);
            EXPECT_EQ(std::bit_cast<float>(wordAt(after, at + 404, big)), 2.7f);
            EXPECT_EQ(std::bit_cast<float>(wordAt(after, at + 408, big)), 3.4f);
            EXPECT_EQ(std::bit_cast<float>(wordAt(after, at + 488, big)), 1.25f);
            EXPECT_EQ(std::bit_cast<float>(wordAt(after, at + 492, big)), 70.0f);
            for (int b : kStoredBytes) std::memcpy(expected.data() + at + b, after.data() + at + b, 4);
        }
        EXPECT_EQ(after, expected) << c.what << ": a byte outside the stored words changed";
        dialog.alerts.clear();
    }
}

TEST_F(GuiHeaderValues, StoreRefusesFilesItCannotWriteWholeAndLeavesThemUnchanged) {
    // Each case builds a header that has to be refused, with the one message expected. For the
    // size cases, IFOL counts the records after the first: IFOL 2 with two blocks needs 3 * 2 = 6
    // blocks and the file is cut to 5, and 1023 bytes is one short of a single block.
    struct Case {
        const char* what;
        std::function<std::string()> header;
        std::string message;
    } cases[] = {
        {"VAX", [] { PairSpec s; s.count = 3; s.realType = kRealTypeVax; return pair_fixture::headerBytes(s); },
         "Cannot store values in a file of this number format: mic.hed"},
        {"a VAX record after the first", [] {
             PairSpec s; s.count = 3; std::string b = pair_fixture::headerBytes(s);
             // Only the third record, starting at byte 2048, gets the other number format, in word
             // 69 (68 * 4 = 272 bytes in). The file can stay unchanged only if every record is
             // checked before the first one is written.
             std::memcpy(b.data() + 2048 + 68 * 4, &kRealTypeVax, 4); return b; },
         "Cannot store values in a file of this number format: mic.hed"},
        {"IFOL 1000 in 3 records", [] { PairSpec s; s.count = 3; s.words = {{2, 1000}}; return pair_fixture::headerBytes(s); },
         "Too small file: mic.hed"},
        {"IFOL 2 with two blocks in 5 blocks", [] { PairSpec s; s.count = 3; s.blocks = 2; return pair_fixture::headerBytes(s).substr(0, 5 * 1024); },
         "Too small file: mic.hed"},
        {"1023 bytes", [] { PairSpec s; return pair_fixture::headerBytes(s).substr(0, 1023); }, "Too small file: mic.hed"},
    };
    for (const Case& c : cases) {
        const std::string before = c.header();
        spit("mic.hed", before);
        spit("mic.img", "data");
        dialog.alerts.clear();
        // The name is given without an extension, and the message still names the header file.
        EXPECT_FALSE(storeProjectValues("mic", goodValues())) << c.what;
        EXPECT_EQ(dialog.alerts, std::vector<std::string>{c.message}) << c.what;
        EXPECT_EQ(slurp("mic.hed"), before) << c.what;
        // A refused store leaves the wizard's request armed, so the user can correct the cause and
        // try again.
        EXPECT_TRUE(wizardCtrlConfirm) << c.what;
    }
    // No pair or no name: silent.
    dialog.alerts.clear();
    // Removing the image leaves a header without its partner, which is treated like an empty name:
    // false, with no alert.
    fs::remove("mic.img");
    EXPECT_FALSE(storeProjectValues("mic", goodValues()));
    EXPECT_FALSE(storeProjectValues("", goodValues()));
    EXPECT_TRUE(dialog.alerts.empty());
}

TEST_F(GuiHeaderValues, StoreChecksTheFieldsInOrder) {
    PairSpec spec;
    spec.count = 2;
    makePair(spec);
    const std::string before = slurp("mic.hed");
    // Several cases spoil two fields, and the message has to name the earlier one. That fixes the
    // order: voltage, spherical aberration, focal distance, aperture, pixel size, point group,
    // sizes. A lower size of 0.5 is refused although it is above 0, since its whole part is 0, and
    // a frame count of 1 does not excuse a missing size.
    struct Case {
        std::function<void(ProjectValues&)> change;
        const char* message;
    } cases[] = {
        {[](ProjectValues& v) { v.voltage = 0; v.pixelSize = 0; }, "Please specify the acceleration voltage"},
        {[](ProjectValues& v) { v.sphericalAberration = 0; v.pointGroup = -1; }, "Please specify the spherical aberration"},
        {[](ProjectValues& v) { v.focalDistance = 0; }, "Please specify the focal distance"},
        {[](ProjectValues& v) { v.objectiveAperture = 0; }, "Please specify the objective aperture"},
        {[](ProjectValues& v) { v.pixelSize = 0; v.lowerSize = 0; }, "Please specify the pixel size"},
        {[](ProjectValues& v) { v.pointGroup = -1; v.lowerSize = 0; }, "Please select the point-group"},
        // 0 is no point group to the readers of the headers
        {[](ProjectValues& v) { v.pointGroup = 0; }, "Please select the point-group"},
        {[](ProjectValues& v) { v.lowerSize = 0.5; }, "Please select the lower and upper particle size"},
        {[](ProjectValues& v) { v.upperSize = 0; v.movieFrames = 1; }, "Please select the lower and upper particle size"},
        // values that are not values are refused as 0 is
        {[](ProjectValues& v) { v.voltage = std::nan(""); }, "Please specify the acceleration voltage"},
        {[](ProjectValues& v) { v.voltage = 1e300; }, "Please specify the acceleration voltage"},
        {[](ProjectValues& v) { v.sphericalAberration = -1e30; }, "Please specify the spherical aberration"},
        {[](ProjectValues& v) { v.focalDistance = -3.4; }, "Please specify the focal distance"},
        {[](ProjectValues& v) { v.objectiveAperture = HUGE_VAL; }, "Please specify the objective aperture"},
        {[](ProjectValues& v) { v.pixelSize = std::numeric_limits<double>::infinity(); }, "Please specify the pixel size"},
    };
    for (const Case& c : cases) {
        // A fresh set for each case, so no earlier change is carried along.
        ProjectValues v = goodValues();
        c.change(v);
        dialog.alerts.clear();
        EXPECT_FALSE(storeProjectValues("mic.hed", v));
        // Exactly one alert: the checks stop at the first field that fails.
        EXPECT_EQ(dialog.alerts, std::vector<std::string>{c.message});
        EXPECT_EQ(slurp("mic.hed"), before);
    }
}

TEST_F(GuiHeaderValues, StoreOfAMovieFileTakesSizesOfZeroAndRecordsTheInput) {
    PairSpec spec;
    spec.count = 4;
    makePair(spec);
    ProjectValues v = goodValues();
    // With 2 frames the sizes may be zero, whereas the field checks above refuse a zero upper size
    // with 1 frame.
    v.movieFrames = 2;
    v.lowerSize = v.upperSize = 0;
    v.pointGroup = 1;  // "No symmetry"
    ASSERT_TRUE(storeProjectValues("mic.hed", v));
    EXPECT_TRUE(dialog.alerts.empty());
    const std::string after = slurp("mic.hed");
    // Byte 3072 is the start of the fourth and last record, so the values have reached the end of
    // the file.
    EXPECT_EQ(wordAt(after, 3072 + 292, false), 2u);
    EXPECT_EQ(wordAt(after, 3072 + 296, false), 0u);
    EXPECT_EQ(wordAt(after, 3072 + 236, false), 1u);
    // A successful store ends the wizard's request: the flag and the function pointer are both
    // cleared.
    EXPECT_FALSE(wizardCtrlConfirm);
    EXPECT_EQ(wizardCtrlFunction, nullptr);
    // The input is recorded under the name as it was passed, and the sort puts key 0030 between
    // the two existing entries.
    EXPECT_EQ(slurp("project.kx"), "0010_FIRST: y\n0030_MICROGRAPH_INPUT: mic.hed\n0040_LAST: x\n");
}

TEST_F(GuiHeaderValues, PresetOfAFullHeaderTakesEveryValueAndDisarmsTheRequest) {
    PairSpec spec;
    spec.count = 14;
    // Words 74, 75 and 76 are the frame count, the upper and the lower size; 101 to 103, 123 and
    // 124 are the voltage, spherical aberration, focal distance, pixel size and aperture.
    spec.words = {{60, 1022}, {74, 7}, {75, 150}, {76, 90}, {101, realBits(300000.0f)}, {102, realBits(2.0f)},
                  {103, realBits(2.5f)}, {123, realBits(0.8f)}, {124, realBits(100.0f)}};
    makePair(spec);
    const auto p = presetProjectValues("mic.img");
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->complete);
    EXPECT_TRUE(p->headerRead);
    EXPECT_TRUE(dialog.alerts.empty());
    EXPECT_EQ(p->movieFrames, 7);
    EXPECT_EQ(p->values.voltage, 300.0);
    EXPECT_EQ(p->values.sphericalAberration, 2.0);
    EXPECT_EQ(p->values.focalDistance, 2.5);
    // 0.8f widened to double is not the double 0.8, so an exact comparison has to start from the
    // same float.
    EXPECT_EQ(p->values.pixelSize, static_cast<double>(0.8f));
    EXPECT_EQ(p->values.objectiveAperture, 100.0);
    EXPECT_EQ(p->values.upperSize, 150.0);
    EXPECT_EQ(p->values.lowerSize, 90.0);
    // The code 1022 is split into the menu entry Dihedral/DN and the fold 10 (10 * 100 + 22),
    // while values.pointGroup keeps the whole code for the store.
    EXPECT_EQ(p->pointGroupItem.path, "Dihedral/DN");
    EXPECT_EQ(p->pointGroupItem.nfold, 10);
    EXPECT_EQ(p->values.pointGroup, 1022);
    // The request is disarmed because every value came from the header; a preset with suggestions
    // leaves it armed.
    EXPECT_FALSE(wizardCtrlConfirm);
    EXPECT_EQ(slurp("project.kx"), "0010_FIRST: y\n0030_MICROGRAPH_INPUT: mic.img\n0040_LAST: x\n");
    // What the preset read, the store writes back unchanged.
    const std::string before = slurp("mic.hed");
    ASSERT_TRUE(storeProjectValues("mic.img", p->values));
    // Equality of all bytes also covers the unit change from volts to kilovolts and back, and the
    // frame count of 7, which the preset must hand on in its values for the store to write again.
    EXPECT_EQ(slurp("mic.hed"), before);
}

TEST_F(GuiHeaderValues, PresetSuggestsTheFallbacksOfMissingValues) {
    // The last fallback, in the order voltage, spherical aberration, focal distance and aperture.
    // There is none for the pixel size, which stays 0 when no other source has it.
    projectAutoValues = ProjectAutoValues{200.0, 2.7, 3.4, 70};
    // The header comes first, then _project.dff, then the automatic values. In the second case the
    // voltage stays 120 from the header despite the 80 in the file, the aberration is 1.0 from the
    // file instead of 2.7, and the aperture falls through to 70. A null dff means that no such
    // file exists.
    struct Case {
        const char* what;
        std::map<int, std::uint32_t> words;
        const char* dff;
        std::string message;
        ProjectValues expect;  // voltage, cs, focal, aperture, pixel and point group compared
    } cases[] = {
        {"one missing",
         {{60, 5}, {101, realBits(300000.0f)}, {102, realBits(2.0f)}, {103, realBits(2.5f)}, {124, realBits(100.0f)}},
         nullptr,
         "The value in the following field is not specified in the input headers.\nThe printed value is only SUGGESTED.\n\n"
         "Pixel Size\n\nCHECK THIS VALUE CAREFULLY AND MAKE SURE THE VALUE IS CORRECT.\n",
         {300, 2.0, 2.5, 100, 0, 5}},
        {"several, from project.auto and _project.dff",
         {{101, realBits(120000.0f)}, {103, realBits(2.5f)}},
         "VOLTAGE: 80 ! ignored, the header has it\nPIXEL_SIZE: 1.1\nSPHERICAL_ABERRATION: 1.0\nPIXEL_SIZE: 1.3 ! later wins\n"
         "POINT_GROUP: 432\nno entry\nFOCAL_DISTANCE: bad\n",
         "The values in the following fields are not specified in the input headers.\nThe printed values are only SUGGESTED.\n\n"
         "Spherical Aberration\nObjective Aperture\nPixel Size\nPoint Group\n\n"
         "CHECK THESE VALUES CAREFULLY AND MAKE SURE THEY ARE CORRECT.\n",
         {120, 1.0, 2.5, 70, 1.3, 432}},
        {"a code the choice cannot show",
         {{60, 1001}, {101, realBits(300000.0f)}, {102, realBits(2.0f)}, {103, realBits(2.5f)}, {123, realBits(1.0f)},
          {124, realBits(100.0f)}},
         nullptr,
         "The value in the following field is not specified in the input headers.\nThe printed value is only SUGGESTED.\n\n"
         "Point Group\n\nCHECK THIS VALUE CAREFULLY AND MAKE SURE THE VALUE IS CORRECT.\n",
         {300, 2.0, 2.5, 100, 1.0, -1}},
        {"a damaged record: NaN, infinity and negative values count as missing",
         {{60, 5}, {101, 0x7fc00000u}, {102, realBits(-1e30f)}, {103, realBits(2.5f)}, {123, 0x7f800000u},
          {124, realBits(100.0f)}},
         "PIXEL_SIZE: 1.6\n",
         "The values in the following fields are not specified in the input headers.\nThe printed values are only SUGGESTED.\n\n"
         "Acceleration Voltage\nSpherical Aberration\nPixel Size\n\n"
         "CHECK THESE VALUES CAREFULLY AND MAKE SURE THEY ARE CORRECT.\n",
         {200, 2.7, 2.5, 100, 1.6, 5}},
    };
    for (const Case& c : cases) {
        PairSpec spec;
        spec.words = c.words;
        makePair(spec);
        // Clears the file of the previous case, whose entries would otherwise fill the gaps of
        // this one.
        fs::remove("_project.dff");
        if (c.dff) spit("_project.dff", c.dff);
        dialog.alerts.clear();
        // Armed again for each case, so that the check below tests this call alone.
        wizardCtrlConfirm = true;
        const auto p = presetProjectValues("mic");
        ASSERT_TRUE(p) << c.what;
        EXPECT_FALSE(p->complete) << c.what;
        // One message covers all suggested fields, with its wording in the singular or plural to
        // match their number.
        EXPECT_EQ(dialog.alerts, std::vector<std::string>{c.message}) << c.what;
        EXPECT_TRUE(wizardCtrlConfirm) << c.what;
        EXPECT_EQ(p->movieFrames, 0) << c.what;
        EXPECT_NEAR(p->values.voltage, c.expect.voltage, 1e-9) << c.what;
        // The tolerance allows for values that have passed through a float: 1.3 as a float is off
        // by about 5e-8.
        EXPECT_NEAR(p->values.sphericalAberration, c.expect.sphericalAberration, 1e-6) << c.what;
        EXPECT_NEAR(p->values.focalDistance, c.expect.focalDistance, 1e-6) << c.what;
        EXPECT_EQ(p->values.objectiveAperture, c.expect.objectiveAperture) << c.what;
        EXPECT_NEAR(p->values.pixelSize, c.expect.pixelSize, 1e-6) << c.what;
        // A code that the choice cannot show, such as 1001, ends as -1, the value the store
        // refuses as no point group selected.
        EXPECT_EQ(p->values.pointGroup, c.expect.pointGroup) << c.what;
    }
}

TEST_F(GuiHeaderValues, PresetWithoutAReadableHeaderSuggestsEveryValue) {
    // Five bytes, far less than one header block of 1024. The preset still returns a result, made
    // up of suggestions only.
    spit("mic.hed", "short");
    spit("mic.img", "data");
    const auto p = presetProjectValues("mic.hed");
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->headerRead);
    EXPECT_EQ(p->suggested, "Acceleration Voltage\nSpherical Aberration\nFocal Distance\nObjective Aperture\nPixel Size\nPoint Group\n");
    // This is the default suggestion. It relies on TearDown having reset projectAutoValues, since
    // another test sets the voltage there to 200.
    EXPECT_EQ(p->values.voltage, 300.0);
    EXPECT_EQ(p->pointGroupItem.path, "");   // no group chosen
    EXPECT_EQ(p->values.pointGroup, -1);
    EXPECT_EQ(dialog.alerts.size(), 1u);
    // A preset only reads the header: even one it cannot use is left as it was.
    EXPECT_EQ(slurp("mic.hed"), "short");
    // No pair: nothing to preset, no message.
    dialog.alerts.clear();
    // Here the result itself is empty, unlike the unreadable header above, where it exists with
    // headerRead false.
    EXPECT_FALSE(presetProjectValues("other.hed"));
    EXPECT_FALSE(presetProjectValues(""));
    EXPECT_TRUE(dialog.alerts.empty());
}
