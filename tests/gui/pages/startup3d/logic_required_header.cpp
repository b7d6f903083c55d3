// The required header values: the check of a field's first header record, the point-group menu's
// codes and the store into every header record, all or nothing.
#include <linux/capability.h>

#include <cmath>
#include <limits>

#include "../../shell/logic_utilities_support.h"
#include "../../viewers/pair_fixture.h"
#include "pages/volumes/required_header.h"
#include "viewers/image_header.h"

using namespace gl_test;
using pair_fixture::PairSpec;

namespace {

// The bytes are copied out with memcpy, because an offset inside a string's buffer holds no
// uint32_t that a pointer may be read through. Only a big-endian file is swapped, so the plain
// path counts on a little-endian host. Nothing checks the range: at + 4 must not pass the end of
// bytes.
std::uint32_t wordAt(const std::string& bytes, std::size_t at, bool big = false) {
    std::uint32_t w = 0;
    std::memcpy(&w, bytes.data() + at, 4);
    return big ? reverseBytes32(w) : w;
}

class RequiredHeader : public ScratchTest {
protected:
    // A pair "stack" of `count` records with the pixel size and point group given.
    std::string make(int count, float pixel, std::int32_t group, int blocks = 1, std::uint32_t realType = kRealTypeLittle) {
        PairSpec s;
        s.count = count;
        s.blocks = blocks;
        s.realType = realType;
        // The pixel size goes in as the bit pattern of a float and the point group as a plain
        // integer. The text word is a bystander, there to show that a store leaves its neighbours
        // alone.
        s.words = {{kRequiredWordPixsize, pair_fixture::realBits(pixel)},
                   {kRequiredWordPgroup, static_cast<std::uint32_t>(group)},
                   {200, pair_fixture::textWord("hist")}};
        const std::string bytes = pair_fixture::headerBytes(s);
        pair_fixture::spitBytes("stack.hed", bytes);
        // The image file gets 48 zero bytes per record, so 10 records make 480 bytes. The header
        // text is returned so that a test can compare the file on disk with it byte by byte.
        pair_fixture::spitBytes("stack.img", std::string(static_cast<std::size_t>(count) * 48, '\0'));
        return bytes;
    }
    // Each call starts with a new alert string, so lastAlert holds the text of the latest check
    // only and cannot carry one over from an earlier case.
    RequiredCheck check(const std::string& name, RequiredHeaderValues& v) {
        GetHeader h(name.c_str(), 0);
        std::string alert;
        const RequiredCheck c = checkRequiredHeaderValues(name, &h.file, v, alert);
        lastAlert = alert;
        return c;
    }
    std::string lastAlert;
};

}  // namespace

TEST_F(RequiredHeader, TheCheckOpensTheWindowForAMissingValue) {
    // A zero in either value is enough to open the window, and point group 1 counts as given.
    const struct {
        float pixel;
        std::int32_t group;
        RequiredCheck want;
    } cases[] = {
        {0.0f, 5, RequiredCheck::openWindow},
        {1.5f, 0, RequiredCheck::openWindow},
        {1.5f, 1, RequiredCheck::goOn},
        {std::numeric_limits<float>::quiet_NaN(), 222, RequiredCheck::goOn},   // NaN counts as given
    };
    for (const auto& c : cases) {
        make(3, c.pixel, c.group);
        RequiredHeaderValues v;
        // The bare name and the name with .hed must lead to the same header and so to the same
        // answer.
        for (const char* name : {"stack", "stack.hed"}) {
            EXPECT_EQ(check(name, v), c.want) << c.pixel << " " << c.group << " " << name;
            // The point group is handed out even when the window has to open: the first case
            // misses only its pixel size and still gives 5.
            EXPECT_EQ(v.pointGroup, c.group);
        }
    }
    // Both values are zero here, so going on for stack.img can only come from its extension and
    // not from good values.
    make(3, 0.0f, 0);
    RequiredHeaderValues v;
    EXPECT_EQ(check("stack.img", v), RequiredCheck::goOn);   // another extension is not tested
    EXPECT_EQ(check("other", v), RequiredCheck::goOn);       // no header file
    EXPECT_EQ(check("", v), RequiredCheck::goOn);
    // A header file without a whole record is refused, not passed.
    spit("short.hed", "tiny");
    spit("short.img", "");
    EXPECT_EQ(check("short", v), RequiredCheck::refused);
    EXPECT_EQ(lastAlert, "Error reading KORVEX header file: short.hed");
    EXPECT_EQ(requiredHeaderFile("a/b.c/stack.hed"), "a/b.c/stack.hed");
    // The dot in the directory b.c is not taken for an extension, so .hed is still added to the
    // bare name.
    EXPECT_EQ(requiredHeaderFile("a/b.c/stack"), "a/b.c/stack.hed");
    EXPECT_FALSE(requiredHeaderFile("stack.img").has_value());
}

TEST(RequiredHeaderMenu, CodesAndPresets) {
    EXPECT_EQ(requiredPointGroupPaths().size(), 1u + 22u + 11u);
    // Only the label N uses the fold number, cut and not rounded: 7.9 gives 7. The numeric labels
    // are their own code whatever the fold, and Select gives none.
    const struct {
        const char* label;
        double nfold;
        std::optional<std::int32_t> code;
    } codes[] = {{"No symmetry", 1, 1}, {"N", 7, 7}, {"N", 7.9, 7}, {"222", 1, 222}, {"532", 1, 532},
                 {"22", 1, 22}, {"Select", 1, std::nullopt}};
    for (const auto& c : codes) EXPECT_EQ(requiredPointGroupCode(c.label, c.nfold), c.code) << c.label;
    EXPECT_EQ(requiredPointGroupPreset(5), "Intl/5");
    EXPECT_EQ(requiredPointGroupPreset(1), "Intl/1");
    EXPECT_EQ(requiredPointGroupPreset(822), "Intl/822");
    EXPECT_FALSE(requiredPointGroupPreset(0).has_value());
    EXPECT_FALSE(requiredPointGroupPreset(432).has_value());   // "N" takes it
    // Both parts are needed: a zero pixel size fails with a group chosen, and a group still at
    // Select fails with a pixel size given.
    EXPECT_FALSE(requiredValuesComplete(0, "5"));
    EXPECT_FALSE(requiredValuesComplete(2.1, "Select"));
    EXPECT_TRUE(requiredValuesComplete(2.1, "No symmetry"));
    int x = 1700, y = 900;
    // From 1700 the window would end at 2100 on a screen 1920 wide, so x becomes 1920 - 400 - 10 =
    // 1510. In the same way y becomes 1080 - 300 - 10 = 770.
    placeRequiredWindow(x, y, 400, 300, 0, 0, 1920, 1080);
    EXPECT_EQ(x, 1510);
    EXPECT_EQ(y, 770);
    x = 100;
    y = 100;
    // At 100,100 the window fits with its margins, so the position must come back untouched.
    placeRequiredWindow(x, y, 400, 300, 0, 0, 1920, 1080);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    // Whole inside the screens the front end is used on, wherever the pointer is: 10 pixels from
    // the sides and the bottom, room for the title bar at the top; a window larger than the
    // screen at its top left corner.
    const struct {
        // Pointer, window size, screen size and expected corner. An oversized side affects only
        // its own axis: 950 high on 900 gives y = 0 but keeps x = 700, while 1600 wide on 1540
        // gives x = 0 and y = 40 for the title bar.
        int px, py, w, h, aw, ah, x, y;
    } cases[] = {
        {1535, 895, 400, 350, 1540, 900, 1130, 540},  {1530, 899, 400, 470, 1540, 900, 1130, 420},
        {1915, 1195, 400, 470, 1920, 1200, 1510, 720}, {-50, -20, 400, 350, 1920, 1200, 10, 40},
        {700, 500, 400, 950, 1540, 900, 700, 0},        {700, 5, 1600, 300, 1540, 900, 0, 40},
    };
    for (const auto& c : cases) {
        x = c.px;
        y = c.py;
        placeRequiredWindow(x, y, c.w, c.h, 0, 0, c.aw, c.ah);
        EXPECT_EQ(x, c.x) << c.px << "," << c.py << " " << c.aw << "x" << c.ah;
        EXPECT_EQ(y, c.y) << c.px << "," << c.py << " " << c.aw << "x" << c.ah;
        // A window larger than the screen cannot lie inside it, so that axis is excused from the
        // bounds test.
        EXPECT_TRUE(c.w > c.aw || (x >= 0 && x + c.w <= c.aw));
        EXPECT_TRUE(c.h > c.ah || (y >= 0 && y + c.h <= c.ah));
    }
    // the heading names the file, and the project's micrographs when values came from them
    EXPECT_EQ(requiredHeaderHeading("r1_cls.hed", ""),
              "Some needed header values of\nr1_cls.hed\nare not specified. If zero, please specify the following value(s):");
    EXPECT_NE(requiredHeaderHeading("r1_cls.hed", "r1_import").find("found in the project (r1_import)"), std::string::npos);
}

TEST_F(RequiredHeader, TheStoreWritesEveryRecordAndNothingElse) {
    const struct {
        int blocks;
        std::uint32_t realType;
        const char* name;
    } layouts[] = {{1, kRealTypeLittle, "stack"}, {1, kRealTypeLittle, "stack.hed"}, {2, kRealTypeLittle, "stack"},
                   {1, kRealTypeBig, "stack"}};
    for (const auto& l : layouts) {
        const std::string before = make(10, 0.0f, 5, l.blocks, l.realType);
        std::string error;
        ASSERT_TRUE(storeRequiredHeaderValues(l.name, 2.1f, 5, error)) << error;
        // A name that already ends in .hed must not get the extension a second time.
        EXPECT_FALSE(fs::exists("stack.hed.hed"));
        const std::string after = slurp("stack.hed");
        // This has to stop the test, because the offsets below index into both strings without a
        // check of their own.
        ASSERT_EQ(after.size(), before.size());
        const bool big = l.realType == kRealTypeBig;
        // A record grows with its blocks: with 2 blocks it is 2048 bytes, so the second record's
        // pixel size lies at 2048 + 488 = 2536.
        const std::size_t record = 1024u * static_cast<std::size_t>(l.blocks);
        std::string expected = before;
        for (std::size_t i = 0; i < 10; ++i) {
            const std::size_t pix = record * i + 488, grp = record * i + 236;
            if (l.blocks == 1) {
                EXPECT_EQ(pix, 488 + 1024 * i);   // 488, 1512, ..., 9704 and 236, ..., 9452
                EXPECT_EQ(grp, 236 + 1024 * i);
            }
            // The two words are checked before they are copied into expected. In the other order
            // the final comparison would accept a wrong value, since it would be compared with
            // itself.
            EXPECT_EQ(wordAt(after, pix, big), pair_fixture::realBits(2.1f));
            EXPECT_EQ(wordAt(after, grp, big), 5u);
            std::memcpy(expected.data() + pix, after.data() + pix, 4);
            std::memcpy(expected.data() + grp, after.data() + grp, 4);
        }
        EXPECT_EQ(after, expected) << "every other byte unchanged";
    }
}

TEST_F(RequiredHeader, ARefusedStoreChangesNothing) {
    // VAX, a word 2 beyond the file's records, a read-only header: each refused before any write.
    const std::string vax = make(3, 0.0f, 5, 1, kRealTypeVax);
    std::string error;
    EXPECT_FALSE(storeRequiredHeaderValues("stack", 2.1f, 5, error));
    EXPECT_EQ(error, "Cannot store values in a file of this number format: stack.hed");
    EXPECT_EQ(slurp("stack.hed"), vax);

    std::string longer = make(3, 0.0f, 5);
    const std::uint32_t ifol = 9;
    // Word 2 starts at byte 4, as words count from 1. It now says 9 in a file of three records.
    std::memcpy(longer.data() + 4, &ifol, 4);
    spit("stack.hed", longer);
    EXPECT_FALSE(storeRequiredHeaderValues("stack", 2.1f, 5, error));
    EXPECT_EQ(error, "Too small file: stack.hed");
    EXPECT_EQ(slurp("stack.hed"), longer);

    const std::string plain = make(3, 0.0f, 5);
    ::chmod("stack.hed", 0444);
    // A process with root's rights may write in spite of mode 0444, and then there is no refusal
    // to test.
    if (::access("stack.hed", W_OK) != 0) {
        EXPECT_FALSE(storeRequiredHeaderValues("stack", 2.1f, 5, error));
        EXPECT_EQ(error, "Error opening file: stack.hed");
        EXPECT_EQ(slurp("stack.hed"), plain);
    }
    ::chmod("stack.hed", 0644);
}
