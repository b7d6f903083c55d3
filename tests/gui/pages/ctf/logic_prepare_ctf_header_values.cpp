// The missing microscope values of the CTF pages: the header file a check examines, the rules of
// the window, and the store into every record, all or nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "../../shell/logic_utilities_support.h"
#include "../../viewers/pair_fixture.h"
#include "../common/permission_override.h"
#include "pages/ctf/required_header_values.h"

using namespace gl_test;
using pair_fixture::PairSpec;
using permission_test::WithoutPermissionOverride;

namespace {

// Reads the four bytes at a byte offset as a float, reversing them first for a big-endian file,
// which assumes a little-endian host. The copy through memcpy allows any alignment; the caller
// must leave four bytes after `at`.
float storedReal(const std::string& bytes, std::size_t at, bool big) {
    std::uint32_t w = 0;
    std::memcpy(&w, bytes.data() + at, 4);
    return std::bit_cast<float>(big ? reverseBytes32(w) : w);
}

// A fully filled window. The voltage is typed in kilovolts, so 300 must reach the file as 300000.
// The defocus numbers are always set but count only with `withDefocus`.
RequiredValuesFields typed(bool withDefocus = false) {
    RequiredValuesFields f;
    f.voltage = 300;
    f.sphericalAberration = 2.7;
    f.focalDistance = 3.4;
    f.pixelSize = 1.25;
    f.aperture = 100;
    f.defocus1 = 20000;
    f.defocus2 = 19000;
    f.defocusAngle = 45;
    f.withDefocus = withDefocus;
    return f;
}

// Writes small header files in a scratch directory and hands back their bytes, so a test can
// compare the file before and after a store.
class PrepareCTFHeaderValues : public ScratchTest {
protected:
    // A header of `count` records (IFOL count - 1) with a voltage of `voltage`.
    std::string make(const char* name, int count, int blocks, std::uint32_t realType, float voltage,
                     std::map<int, std::uint32_t> words = {}) {
        PairSpec s;
        s.count = count;
        s.blocks = blocks;
        s.realType = realType;
        s.words = std::move(words);
        // Set after the caller's words have been moved in, so the voltage argument wins over an
        // entry for the same word.
        s.words[kWordVoltage] = pair_fixture::realBits(voltage);
        s.words[75] = 33;
        std::string bytes = pair_fixture::headerBytes(s);
        // Fills the blocks that follow the first one of each record with a pattern. With two
        // blocks per record offset 1024 is filled and 2048, the start of record 2, is left; with
        // one block nothing is filled. A store that steps by 1024 instead of by the record length
        // would damage the pattern.
        for (std::size_t at = 1024; at < bytes.size(); at += 1024)
            if ((at / 1024) % static_cast<std::size_t>(blocks) != 0) std::memset(bytes.data() + at, 0x5a, 1024);
        spit(name, bytes);
        return bytes;
    }
};

}  // namespace

TEST(PrepareCTFHeaderRules, HeaderFileOfTheInput) {
    // An empty result means that there is no header file to check. The suffix is looked for in the
    // file name only, so the dot in "dir.v2/mics" does not count as one.
    const struct {
        const char* text;
        const char* header;
    } cases[] = {{"", ""},
                 {"mics", "mics.hed"},
                 {"mics.hed", "mics.hed"},
                 {"mics.img", "mics.hed"},     // no longer skips the check
                 {"dir.v2/mics", "dir.v2/mics.hed"},
                 {"a.b/mics.img", "a.b/mics.hed"},
                 {"mics.mrc", ""},
                 {"mics.tif", ""}};
    for (const auto& c : cases) EXPECT_EQ(requiredValuesHeaderFile(c.text), c.header) << c.text;
}

TEST(PrepareCTFHeaderRules, MissingValuesFocusAndWindow) {
    // Defocus is asked for when the first value is zero, or when a second one is given without an
    // angle. 12000 alone is enough; 12000 with 11000 also needs the angle.
    EXPECT_TRUE(requiredDefocusNeeded(0, 0, 0));
    EXPECT_FALSE(requiredDefocusNeeded(12000, 0, 0));
    EXPECT_TRUE(requiredDefocusNeeded(12000, 11000, 0));
    EXPECT_FALSE(requiredDefocusNeeded(12000, 11000, 30));

    RequiredValuesFields f = typed();
    EXPECT_TRUE(requiredValuesFilled(f));
    f.voltage = std::nan("");                     // NaN counts as present
    EXPECT_TRUE(requiredValuesFilled(f));
    f.focalDistance = 0;
    f.aperture = 0;
    EXPECT_FALSE(requiredValuesFilled(f));
    // Focal distance and aperture are both empty; the focus goes to the upper of the two rows.
    EXPECT_EQ(requiredValuesFocusRow(f), 2);
    f = typed(true);
    f.defocusAngle = 0;
    EXPECT_FALSE(requiredValuesFilled(f));
    EXPECT_EQ(requiredValuesFocusRow(f), 7);
    // Without a second defocus the angle has no meaning: its row is hidden and its zero no longer
    // counts as missing.
    f.defocus2 = 0;
    EXPECT_TRUE(requiredValuesFilled(f));
    EXPECT_FALSE(requiredAngleRowShown(f.defocus2));
    f.defocus1 = 0;
    f.voltage = 0;
    // The voltage is missing as well, but the first defocus at row 5 gets the focus: the defocus
    // rows go before the others.
    EXPECT_EQ(requiredValuesFocusRow(f), 5);
    EXPECT_EQ(requiredValuesFocusRow(typed()), -1);

    KorvexPrepareCTFCorrectionRequiredHeaderValues v;
    v.voltage = 300000;
    // The file holds volts and the window shows kilovolts, so 300000 becomes 300.
    EXPECT_EQ(requiredValuesFieldsOf(v).voltage, 300);

    // the heading names the file: 50 above the first layout's heights
    EXPECT_EQ(requiredValuesWindowHeight(true, false), 410);
    EXPECT_EQ(requiredValuesWindowHeight(false, false), 395);
    EXPECT_EQ(requiredValuesWindowHeight(false, true), 470);
    int x = 1700, y = 900;
    // The window is pushed back onto the screen with a margin of 10: 1920 - 400 - 10 = 1510 and
    // 1080 - 360 - 10 = 710. A position that already fits, like 100, stays.
    requiredValuesWindowPlace(x, y, 400, 360, 0, 0, 1920, 1080);
    EXPECT_EQ(x, 1510);
    EXPECT_EQ(y, 710);
    x = 100, y = 100;
    requiredValuesWindowPlace(x, y, 400, 360, 0, 0, 1920, 1080);
    EXPECT_EQ(x, 100);
    EXPECT_NE(requiredValuesCancelQuestion(true).find("enter a new input file"), std::string::npos);
    EXPECT_NE(requiredValuesCancelQuestion(false).find("enter a new amplitude file"), std::string::npos);
}

TEST_F(PrepareCTFHeaderValues, EveryRecordInItsOwnOrderAndNothingElse) {
    // Both byte orders with one and two blocks per record. Two layouts already hold a voltage,
    // which the typed one must replace.
    const struct {
        int blocks;
        std::uint32_t realType;
        float voltage;
    } layouts[] = {{1, kRealTypeLittle, 0}, {2, kRealTypeLittle, 200000}, {1, kRealTypeBig, 0}, {2, kRealTypeBig, 120000}};
    for (const auto& l : layouts) {
        const std::string before = make("m.hed", 5, l.blocks, l.realType, l.voltage);   // IFOL 4: five records
        std::string error;
        ASSERT_TRUE(storeRequiredHeaderValues("m.hed", typed(), error)) << error;
        const std::string after = slurp(dir / "m.hed");
        ASSERT_EQ(after.size(), before.size());
        const bool big = l.realType == kRealTypeBig;
        // Starts as the old file and takes over just the five stored values from the new one, so
        // the final comparison fails on any other changed byte.
        std::string expected = before;
        for (int k = 1; k <= 5; ++k) {
            // The start of record k: with two blocks record 3 begins at 2 * 2 * 1024 = 4096.
            const std::size_t at = static_cast<std::size_t>(k - 1) * l.blocks * 1024;
            EXPECT_EQ(storedReal(after, at + 400, big), 300000.0f) << k;
            EXPECT_EQ(storedReal(after, at + 404, big), 2.7f);
            EXPECT_EQ(storedReal(after, at + 408, big), 3.4f);
            EXPECT_EQ(storedReal(after, at + 488, big), 1.25f);
            EXPECT_EQ(storedReal(after, at + 492, big), 100.0f);
            for (int b : {400, 404, 408, 488, 492}) std::memcpy(expected.data() + at + b, after.data() + at + b, 4);
        }
        EXPECT_TRUE(after == expected) << "a byte outside the values changed, blocks " << l.blocks;
    }
}

TEST_F(PrepareCTFHeaderValues, TypedDefocusKeepsTheRecordsOwn) {
    // Record 1 without defocus; the others with their own (12000), but record 3 without.
    PairSpec s;
    s.count = 4;
    std::string bytes = pair_fixture::headerBytes(s);
    const float own = 12000;
    // Offset 96 holds the first defocus, so record 2 gets its value at 1024 + 96 = 1120.
    for (int k : {2, 4}) std::memcpy(bytes.data() + (k - 1) * 1024 + 96, &own, 4);
    spit("m.hed", bytes);
    std::string error;
    ASSERT_TRUE(storeRequiredHeaderValues("m.hed", typed(true), error)) << error;
    const std::string after = slurp(dir / "m.hed");
    const float want[] = {20000, 12000, 20000, 12000};
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(storedReal(after, (k - 1) * 1024 + 96, false), want[k - 1]) << k;
        // The angle goes with the defocus. Records that keep their own 12000 also keep their angle
        // of 0 and do not get the typed 45, which would mix two measurements.
        EXPECT_EQ(storedReal(after, (k - 1) * 1024 + 104, false), want[k - 1] == own ? 0.0f : 45.0f) << k;
    }
}

TEST_F(PrepareCTFHeaderValues, RefusedFilesStayUnchanged) {
    std::string error;
    // Shorter than one block of 1024 bytes, so not even the first record is complete.
    spit("short.hed", std::string(1000, '\0'));
    EXPECT_FALSE(storeRequiredHeaderValues("short.hed", typed(), error));
    EXPECT_EQ(error, "Too small file: short.hed");
    EXPECT_EQ(slurp(dir / "short.hed"), std::string(1000, '\0'));

    // IFOL names six records, the file holds five.
    std::string five = make("cut.hed", 5, 1, kRealTypeLittle, 0);
    // IFOL is one less than the number of records, so 5 asks for six. The unchanged bytes below
    // show that the size is checked before the first record is written.
    const std::int32_t ifol = 5;
    std::memcpy(five.data() + 4, &ifol, 4);
    spit("cut.hed", five);
    EXPECT_FALSE(storeRequiredHeaderValues("cut.hed", typed(), error));
    EXPECT_EQ(error, "Too small file: cut.hed");
    EXPECT_TRUE(slurp(dir / "cut.hed") == five);

    // A VAX file can be recognised but not written, so it is refused instead of getting values in
    // the wrong number format.
    const std::string vax = make("vax.hed", 2, 1, kRealTypeVax, 0);
    EXPECT_FALSE(storeRequiredHeaderValues("vax.hed", typed(), error));
    EXPECT_EQ(error, "Cannot store values in a file of this number format: vax.hed");
    EXPECT_TRUE(slurp(dir / "vax.hed") == vax);

    EXPECT_FALSE(storeRequiredHeaderValues("none.hed", typed(), error));
    EXPECT_EQ(error, "Error opening file: none.hed");

    const std::string ro = make("ro.hed", 2, 1, kRealTypeLittle, 0);
    // Read-only for everyone; the test itself can still read the file for the comparison at the
    // end.
    ASSERT_EQ(::chmod("ro.hed", 0444), 0);
    {
        // A user such as root may write despite the file mode, and then the store would succeed.
        // The guard lives only for this block, around the one call that needs it.
        WithoutPermissionOverride readOnlyForUs;
        EXPECT_FALSE(storeRequiredHeaderValues("ro.hed", typed(), error));
    }
    EXPECT_EQ(error, "Error opening file: ro.hed");
    EXPECT_TRUE(slurp(dir / "ro.hed") == ro);
}
