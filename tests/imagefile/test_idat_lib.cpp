// The image header: slot table, look-ups, views, character packing, disk words, field access,
// counts and take-over.
#include "imagefile/idat_lib.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"

namespace {

using kx::Idat;

using kx::testing_common::printed;

// A header whose every slot holds a distinct non-zero raw value.
Idat numbered() {
    // Slot k holds 1000 + k, so a value found in another header names the slot it came from (1029
    // is slot 29), and 0 means not written.
    Idat h;
    for (std::int64_t k = 1; k <= kx::kIdatSlots; ++k) h.idat(k) = 1000 + k;
    return h;
}

// Both ends belong to the set: range(24, 29) has six members; a greater than b gives an empty set.
std::set<std::int64_t> range(std::int64_t a, std::int64_t b) {
    std::set<std::int64_t> s;
    for (std::int64_t k = a; k <= b; ++k) s.insert(k);
    return s;
}

std::set<std::int64_t> join(std::initializer_list<std::set<std::int64_t>> parts) {
    std::set<std::int64_t> s;
    for (const auto& p : parts) s.insert(p.begin(), p.end());
    return s;
}

// ---- Slot table and look-ups ------------------------------------------------------------------

TEST(IdatTable, TypeCountsAndTakenOverSlots) {
    int counts[3] = {0, 0, 0};
    std::set<std::int64_t> taken;
    for (std::int64_t k = 1; k <= 256; ++k) {
        ++counts[static_cast<int>(kx::idat_slot_type(k))];
        if (kx::idat_slot_taken_over(k)) taken.insert(k);
    }
    // The three counts add up to 256. The 78 CHAR slots are TYPE (1), the title in 30 to 49 (20)
    // and the history in 200 to 256 (57).
    EXPECT_EQ(counts[static_cast<int>(kx::IdatType::INTG)], 62);
    EXPECT_EQ(counts[static_cast<int>(kx::IdatType::REAL)], 116);
    EXPECT_EQ(counts[static_cast<int>(kx::IdatType::CHAR)], 78);
    // The slots an output header inherits: 12, 16, 17, 20, 21, 24-29, 50-60, 65-67, 70-93, 100-199.
    EXPECT_EQ(taken, join({{12, 16, 17, 20, 21}, range(24, 29), range(50, 60), range(65, 67),
                           range(70, 93), range(100, 199)}));
}

TEST(IdatTable, TypeAndLabelOfSlots) {
    struct Case {
        std::int64_t index;
        const char* type;
        const char* label;
    };
    // Both ends of a run are checked, such as 30 and 49 for the title and 200 and 256 for the
    // history. One label can stand for separate slots: 11 and 85 are both FREE.
    const Case cases[] = {
        {1, "INTG", "IMN     "},     {4, "INTG", "NBLOCKS "},  {9, "INTG", "NMINUTE "},
        {11, "INTG", "FREE    "},    {15, "CHAR", "TYPE    "},  {30, "CHAR", "TITLE   "},
        {49, "CHAR", "TITLE   "},    {50, "REAL", "CCC3D   "},  {69, "INTG", "REALTYPE"},
        {85, "INTG", "FREE    "},    {107, "INTG", "REF     "}, {109, "REAL", "LOCOLD  "},
        {131, "REAL", "COOSMSA "},   {150, "REAL", "COOSMSA "}, {199, "REAL", "COOSMSA "},
        {200, "CHAR", "HISTORY "},   {256, "CHAR", "HISTORY "},
    };
    for (const Case& c : cases) {
        std::string type(4, '?'), label(8, '?');
        kx::find_idat_type_label(c.index, type, label);
        EXPECT_EQ(type, c.type) << c.index;
        EXPECT_EQ(label, c.label) << c.index;
        std::string t2(4, '?'), l2(8, '?');
        kx::get_type_of_idat(c.index, t2);
        kx::find_idat_label(c.index, l2);
        EXPECT_EQ(t2, c.type);
        EXPECT_EQ(l2, c.label);
    }
    // A longer label buffer keeps its size, blank-padded; a shorter one is cut.
    std::string type(6, '?'), label(3, '?');
    kx::find_idat_type_label(69, type, label);
    EXPECT_EQ(type, "INTG  ");
    EXPECT_EQ(label, "REA");
}

TEST(IdatTable, SlotNumbersOutsideTheTableAreReported) {
    struct Case {
        std::int64_t index;
        const char* message;
    };
    // Zero has a message of its own, while -1 is reported like 257. The outputs come back blank in
    // these cases, not with their old contents.
    const Case cases[] = {
        {0, "\n **ERROR: Header index number must be > 0 (FIND_IDAT_TYPE_LABEL)\n"},
        {257, "\n **ERROR: Header index number= 257 not found (FIND_IDAT_TYPE_LABEL)\n"},
        {-1, "\n **ERROR: Header index number= -1 not found (FIND_IDAT_TYPE_LABEL)\n"},
    };
    for (const Case& c : cases) {
        std::string type(4, '?'), label(8, '?');
        EXPECT_EQ(printed([&] { kx::find_idat_type_label(c.index, type, label); }), c.message);
        EXPECT_EQ(type, "    ");
        EXPECT_EQ(label, "        ");
    }
}

TEST(IdatLookup, AcceptedLabelsAndAliases) {
    struct Case {
        const char* label;
        std::int64_t index;
    };
    // The names accepted here are a different set from the table's labels: slot 9 is NMINUTE in
    // the table but found by NMINUT, and slot 11 is FREE there but RSIZE here. Two names may give
    // one slot, as ERRAR and FABOSA do for 105, and a field of several slots gives its first, as
    // TITLE gives 30.
    const Case cases[] = {
        {"IMN", 1},       {"IMN     ", 1},  {"ADDHEAD", 4},  {"NBLOCKS", 4},   {"NMINUT", 9},
        {"RSIZE", 11},    {"TYPE", 15},     {"WAVEMAX", 28}, {"WAVESTEP", 29}, {"SINOEND", 29},
        {"TITLE", 30},    {"NAME", 30},     {"MNUMBER", 52}, {"REALTYPE", 69}, {"READONLY", 99},
        {"FABOSA", 105},  {"ERRAR", 105},   {"RESOL", 123},  {"PIXSIZE", 123}, {"ACTMSA", 130},
        {"EIGVAL", 150},  {"HISTORY", 200},
    };
    for (const Case& c : cases) {
        std::int64_t index = -7;
        EXPECT_EQ(printed([&] { kx::find_idat_index(c.label, index); }), "") << c.label;
        EXPECT_EQ(index, c.index) << c.label;
    }
}

TEST(IdatLookup, UnknownLabelsGiveZeroWithMessage) {
    // The match is exact apart from trailing blanks: case counts, a leading blank counts, and a
    // longer word such as IMNX fails. NMINUTE, FREE and COOSMSA are table labels and still not
    // accepted. The caller gets index 0, which is no valid slot, instead of the old -7.
    for (const char* label : {"NMINUTE", "FREE", "COOSMSA", "imn", " IMN", "IMNX", ""}) {
        std::int64_t index = -7;
        const std::string out = printed([&] { kx::find_idat_index(label, index); });
        EXPECT_EQ(index, 0) << label;
        EXPECT_NE(out.find("not found (FIND_IDAT_INDEX)"), std::string::npos) << label;
    }
    std::int64_t index = -7;
    EXPECT_EQ(printed([&] { kx::find_idat_index("imn  ", index); }),
              "\n **ERROR: Label = \"imn\" not found (FIND_IDAT_INDEX)\n\n");
}

// ---- Views and character packing --------------------------------------------------------------

TEST(IdatViews, BothViewsShareTheSlotBytes) {
    Idat h;
    // set_dat stores the bit pattern of the double in the 8 bytes that idat reads as an integer;
    // no numeric conversion takes place, so the integer view of 1.5 is neither 1 nor 2.
    h.set_dat(18, 1.5);
    EXPECT_EQ(h.idat(18), std::bit_cast<std::int64_t>(1.5));
    h.idat(19) = std::bit_cast<std::int64_t>(-0.25);
    EXPECT_EQ(h.dat(19), -0.25);
    h.idat(1) = 42;
    EXPECT_EQ(h.slot[0], 42);
    EXPECT_EQ(h.slots(30, 20).size(), 20u);
    // Slot numbers count from 1 while the array counts from 0. The run of 57 from slot 200 ends at
    // 200 + 57 - 1 = 256, and the equal addresses prove that slots gives a view of the header and
    // not a copy.
    EXPECT_EQ(&h.slots(200, 57)[56], &h.slot[255]);
}

TEST(IdatText, TitleHistoryAndTypeRuns) {
    Idat h = numbered();
    std::string title;
    for (int i = 0; i < 80; ++i) title.push_back(static_cast<char>('A' + i % 26));
    std::string history(228, ' ');
    for (int i = 0; i < 228; ++i) history[static_cast<std::size_t>(i)] = static_cast<char>('a' + i % 26);
    // Four characters go into a slot: 80 fill slots 30 to 49 and 228 fill slots 200 to 256. The
    // header was numbered beforehand, so an overrun would show in the slots next to these runs.
    kx::idat_put_text(h, kx::kIdatSlotTitle, kx::kIdatTitleChars, title);
    kx::idat_put_text(h, kx::kIdatSlotHistory, kx::kIdatHistoryChars, history);
    kx::put_into_idat_type(h, "COMP");

    // First character in the lowest byte.
    EXPECT_EQ(h.idat(30), 'A' | ('B' << 8) | ('C' << 16) | ('D' << 24));
    EXPECT_EQ(h.idat(15), 'C' | ('O' << 8) | ('M' << 16) | ('P' << 24));
    // Neighbours of the runs are untouched.
    EXPECT_EQ(h.idat(29), 1029);
    EXPECT_EQ(h.idat(50), 1050);
    EXPECT_EQ(h.idat(199), 1199);

    std::string t(80, '?'), hi(228, '?'), ty(4, '?');
    kx::idat_get_text(h, kx::kIdatSlotTitle, kx::kIdatTitleChars, t);
    kx::idat_get_text(h, kx::kIdatSlotHistory, kx::kIdatHistoryChars, hi);
    kx::get_from_idat_type(h, ty);
    EXPECT_EQ(t, title);
    EXPECT_EQ(hi, history);
    EXPECT_EQ(ty, "COMP");

    // A short text is blank-padded over the whole run.
    kx::idat_put_text(h, kx::kIdatSlotTitle, kx::kIdatTitleChars, "abc");
    kx::idat_get_text(h, kx::kIdatSlotTitle, kx::kIdatTitleChars, t);
    EXPECT_EQ(t, "abc" + std::string(77, ' '));
    // A run reaching past slot 256 is cut there.
    kx::idat_put_text(h, 256, 12, "WXYZ12345678");
    EXPECT_EQ(h.idat(256), 'W' | ('X' << 8) | ('Y' << 16) | ('Z' << 24));
}

TEST(IdatText, HighCharactersSignExtendAndSurviveTheDiskWords) {
    Idat h;
    // The byte 0xff lands in bits 24 to 31 and sets the sign bit of the 32-bit word, so the upper
    // half of the slot fills with ones and the value is negative; 'Z' (0x5a) leaves that bit
    // clear. Reading a disk word extends the sign in the same way, so a header packed in memory
    // and one read from disk agree slot by slot.
    kx::idat_put_text(h, 30, 4, "abc\xff");
    kx::idat_put_text(h, 31, 4, "WXYZ");
    EXPECT_EQ(static_cast<std::uint64_t>(h.idat(30)) >> 32, 0xffffffffu);
    EXPECT_LT(h.idat(30), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(h.idat(31)) >> 32, 0u);
    kx::HeadWords w{};
    kx::head8_to_head4(h, w);
    EXPECT_EQ(w[29], 0xff636261u);  // the four bytes in reading order on a little-endian word
    Idat back;
    kx::head4_to_head8(w, back);
    EXPECT_EQ(back.idat(30), h.idat(30));
    EXPECT_EQ(back.idat(31), h.idat(31));
}

// ---- Disk words -------------------------------------------------------------------------------

TEST(IdatDiskWords, ConversionOfEachTypeIncludingSaturation) {
    constexpr float kFmax = std::numeric_limits<float>::max();
    struct IntCase {
        std::int64_t slot_value;
        std::int32_t word;
    };
    // A disk word has 32 bits, so wider values are clamped to the nearest limit. Plain truncation
    // would turn 2147483648 into -2147483648 and 2^40 into 0.
    const IntCase ints[] = {
        {7, 7},
        {-1, -1},
        {2147483647, 2147483647},
        {2147483648LL, 2147483647},                    // saturates, no wrap to a negative
        {std::int64_t{1} << 40, 2147483647},
        {-2147483649LL, std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int32_t>::min()},
    };
    for (const IntCase& c : ints) {
        Idat h;
        h.idat(13) = c.slot_value;  // IXLP, INTG
        kx::HeadWords w{};
        kx::head8_to_head4(h, w);
        // Slot k is word k - 1 of the disk header, so slot 13 is w[12].
        EXPECT_EQ(std::bit_cast<std::int32_t>(w[12]), c.word) << c.slot_value;
        Idat back;
        kx::head4_to_head8(w, back);
        EXPECT_EQ(back.idat(13), c.word);  // sign-extended
    }
    struct RealCase {
        double slot_value;
        float word;
    };
    // Finite values beyond single precision stop at plus or minus the largest float, but an
    // infinity stays one. 0.1 comes back as the nearest float widened to double, not as the
    // original double.
    const RealCase reals[] = {
        {0.1, 0.1f}, {-2.5, -2.5f}, {1e300, kFmax}, {-1e300, -kFmax},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<float>::infinity()},
    };
    for (const RealCase& c : reals) {
        Idat h;
        h.set_dat(104, c.slot_value);  // CCC, REAL
        kx::HeadWords w{};
        kx::head8_to_head4(h, w);
        EXPECT_EQ(std::bit_cast<float>(w[103]), c.word) << c.slot_value;
        Idat back;
        kx::head4_to_head8(w, back);
        EXPECT_EQ(back.dat(104), static_cast<double>(c.word));
    }
    Idat h;
    h.set_dat(104, std::nan(""));
    kx::HeadWords w{};
    kx::head8_to_head4(h, w);
    // NaN differs from itself, so it is tested apart from the table, with isnan.
    EXPECT_TRUE(std::isnan(std::bit_cast<float>(w[103])));
}

TEST(IdatDiskWords, WholeHeaderRoundTrip) {
    Idat h;
    // The values are chosen to survive 32 bits, or the full comparison at the end would fail. REAL
    // slots get multiples of one half, such as -51.0 in slot 18; the others get at most 256000 in
    // this loop, with odd slots negative so that the sign is tested too.
    for (std::int64_t k = 1; k <= 256; ++k) {
        if (kx::idat_slot_type(k) == kx::IdatType::REAL)
            h.set_dat(k, 0.5 * static_cast<double>(k) - 60.0);  // exact in single precision
        else
            h.idat(k) = (k % 2 == 0) ? k * 1000 : -k;
    }
    kx::idat_put_text(h, 200, 228, "history");
    h.idat(69) = 33686018;
    kx::HeadWords w{};
    kx::head8_to_head4(h, w);
    EXPECT_EQ(w[68], 33686018u);
    Idat back;
    kx::head4_to_head8(w, back);
    EXPECT_EQ(back, h);
}

TEST(IdatOldHeader, EulerAnglesComeFromTheOldSlots) {
    Idat h;
    h.set_dat(130, 10.0);
    h.set_dat(131, 20.0);
    h.set_dat(132, 30.0);
    // Copied before slot 68 is set, so the two headers differ in the version alone. With version 0
    // the angles 10, 20 and 30 are taken from slots 130 to 132; with a version slot 65 stays 0.
    Idat current = h;
    current.idat(68) = 20240601;
    kx::idat_old_header_angles(h);
    kx::idat_old_header_angles(current);
    double a = 0, b = 0, g = 0;
    kx::get_idat_euler_ar(h, a, b, g);
    EXPECT_EQ(a, 10.0);
    EXPECT_EQ(b, 20.0);
    EXPECT_EQ(g, 30.0);
    EXPECT_EQ(current.dat(65), 0.0);  // a versioned header keeps its own angles
}

// ---- Single fields ----------------------------------------------------------------------------

TEST(IdatField, GetByTypeOfSlot) {
    Idat h;
    h.idat(107) = 7;
    kx::idat_put_text(h, 30, 4, "NAME");
    struct Case {
        double ccc;
        std::int64_t rounded;
    };
    // A REAL slot is returned as stored and also as an integer, rounded half away from zero: 0.5
    // gives 1 and -2.5 gives -3. NaN gives 0, and 1e30, which no 64-bit integer can hold, gives
    // the largest one.
    for (const Case c : {Case{0.5, 1}, Case{-2.5, -3}, Case{2.49, 2}, Case{std::nan(""), 0},
                         Case{1e30, std::numeric_limits<std::int64_t>::max()}}) {
        h.set_dat(104, c.ccc);
        double r = 0;
        std::int64_t i = -99;
        kx::get_from_idat(h, "CCC", r, i);
        EXPECT_EQ(i, c.rounded) << c.ccc;
        if (!std::isnan(c.ccc)) {
            EXPECT_EQ(r, c.ccc);
        }
    }
    double r = 0;
    std::int64_t i = 0;
    kx::get_from_idat(h, "REF", r, i);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(r, 7.0);
    kx::get_from_idat(h, "TITLE", r, i);  // raw bytes through each view
    EXPECT_EQ(i, h.idat(30));
    EXPECT_EQ(std::bit_cast<std::int64_t>(r), h.idat(30));
}

TEST(IdatField, PutByTypeOfSlot) {
    Idat h = numbered();
    const Idat before = h;
    kx::put_into_idat(h, "TITLE", 1.0, 1);  // CHAR: nothing stored
    EXPECT_EQ(h, before);
    // Both values are passed and the slot's type picks one: REF is INTG and takes the 3, ignoring
    // 9.75; CCC is REAL and takes 0.25, ignoring the 3.
    kx::put_into_idat(h, "REF", 9.75, 3);
    kx::put_into_idat(h, "CCC", 0.25, 3);
    EXPECT_EQ(h.idat(107), 3);
    EXPECT_EQ(h.dat(104), 0.25);
}

TEST(IdatField, UnknownLabelIsReportedAndChangesNothing) {
    Idat h = numbered();
    const Idat before = h;
    double r = 1.25;
    std::int64_t i = 5;
    // The failed look-up prints first, then the blank type is reported as an unusable format; one
    // call prints both texts in this order. The get must leave r and i as they were, and the put
    // must leave the header as it was.
    const std::string expected =
        "\n **ERROR: Label = \"BOGUS\" not found (FIND_IDAT_INDEX)\n\n"
        "\n **ERROR: No correct header format found\n"
        "          Strange format found = \"    \"\n";
    EXPECT_EQ(printed([&] { kx::get_from_idat(h, "BOGUS", r, i); }), expected);
    EXPECT_EQ(r, 1.25);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(printed([&] { kx::put_into_idat(h, "BOGUS", 2.0, 2); }), expected);
    EXPECT_EQ(h, before);
}

TEST(IdatField, SizesAndVersion) {
    Idat h;
    // The six sizes are not stored in a row: the first two go to slots 13 and 14, the other four
    // to 61 to 64.
    kx::put_idat_img_size(h, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(h.idat(13), 11);
    EXPECT_EQ(h.idat(14), 12);
    EXPECT_EQ(h.idat(61), 13);
    EXPECT_EQ(h.idat(62), 14);
    EXPECT_EQ(h.idat(63), 15);
    EXPECT_EQ(h.idat(64), 16);
    std::int64_t x = 0, y = 0, z = 0, v4 = 0, v5 = 0, v6 = 0;
    kx::get_idat_img_size(h, x, y, z, v4, v5, v6);
    EXPECT_EQ((std::vector<std::int64_t>{x, y, z, v4, v5, v6}), (std::vector<std::int64_t>{11, 12, 13, 14, 15, 16}));
    // The 2D form leaves slots 61 and 62 alone, so the 4D read still finds the values 13 and 14
    // there from the earlier call.
    kx::put_idat_img_size_2d(h, 3, 4);
    kx::get_idat_img_size_4d(h, x, y, z, v4);
    EXPECT_EQ((std::vector<std::int64_t>{x, y, z, v4}), (std::vector<std::int64_t>{3, 4, 13, 14}));
    h.idat(68) = 20240601;
    std::int64_t version = 0;
    kx::get_idat_version(h, version);
    EXPECT_EQ(version, 20240601);
}

// ---- Field groups: each put lands in the listed slots, each get returns it --------------------

TEST(IdatGroups, PutStoresInTheListedSlotsAndGetReadsThemBack) {
    Idat h;
    // The values differ throughout, so swapped arguments show up. The 9 for ref3d goes to slot 51,
    // which put_idat_angrec writes again below; that is why both readers are expected to return
    // 55.
    kx::put_idat_mra(h, 1, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9, 10.5, 11.5, 12.5);
    kx::put_idat_em(h, 21.5, 22.5, 23.5, 24.5, 25.5);         // voltage, focdist, sphaber, aperture, pixsize
    kx::put_idat_defocus(h, 31.5, 32.5, 33.5);
    kx::put_idat_statistics(h, 41.5, 42.5, 43.5, 44.5);       // avdens, sigma, densmin, densmax
    kx::put_idat_angrec(h, 51.5, 52.5, 53.5, 54.5, 55);
    kx::put_idat_cls(h, 3, 12);
    kx::put_idat_cut(h, 61, 62, 63, 64);
    // Argument order is not slot order: put_idat_statistics takes the minimum before the maximum,
    // yet the minimum goes to slot 23 and the maximum to 22; in put_idat_em the second argument
    // goes to 103 and the third to 102. The integers 3, 12 and 61 appear in this list because
    // slots 108, 114 and 109 are REAL.
    const std::vector<std::pair<std::int64_t, double>> reals = {
        {104, 2.5},  {100, 3.5},  {112, 4.5},  {113, 5.5},  {116, 6.5},  {117, 7.5},  {118, 8.5},
        {126, 10.5}, {127, 11.5}, {128, 12.5}, {101, 21.5}, {103, 22.5}, {102, 23.5}, {124, 24.5},
        {123, 25.5}, {25, 31.5},  {26, 32.5},  {27, 33.5},  {18, 41.5},  {19, 42.5},  {23, 43.5},
        {22, 44.5},  {65, 51.5},  {66, 52.5},  {67, 53.5},  {105, 54.5}, {108, 3.0},  {114, 12.0},
        {109, 61.0},
    };
    for (const auto& [slot, value] : reals) EXPECT_EQ(h.dat(slot), value) << "slot " << slot;
    const std::vector<std::pair<std::int64_t, std::int64_t>> ints = {
        {107, 1}, {51, 55}, {16, 62}, {17, 63}, {12, 64}};
    for (const auto& [slot, value] : ints) EXPECT_EQ(h.idat(slot), value) << "slot " << slot;

    std::int64_t ref = 0, ref3d = 0;
    double ccc = 0, angle = 0, xs = 0, ys = 0, ea = 0, ex = 0, ey = 0, a2 = 0, b2 = 0, g2 = 0;
    kx::get_idat_mra(h, ref, ccc, angle, xs, ys, ea, ex, ey, ref3d, a2, b2, g2);
    EXPECT_EQ((std::vector<double>{static_cast<double>(ref), ccc, angle, xs, ys, ea, ex, ey,
                                   static_cast<double>(ref3d), a2, b2, g2}),
              (std::vector<double>{1, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 55, 10.5, 11.5, 12.5}));
    double d1 = 0, d2 = 0, da = 0, v = 0, fd = 0, cs = 0, ap = 0, px = 0;
    kx::get_idat_defocus_em(h, d1, d2, da, v, fd, cs, ap, px);
    EXPECT_EQ((std::vector<double>{d1, d2, da, v, fd, cs, ap, px}),
              (std::vector<double>{31.5, 32.5, 33.5, 21.5, 22.5, 23.5, 24.5, 25.5}));
    double av = 0, sg = 0, mn = 0, mx = 0;
    kx::get_idat_statistics(h, av, sg, mn, mx);
    EXPECT_EQ((std::vector<double>{av, sg, mn, mx}), (std::vector<double>{41.5, 42.5, 43.5, 44.5}));
    double al = 0, be = 0, ga = 0, er = 0;
    kx::get_idat_angrec(h, al, be, ga, er, ref3d);
    EXPECT_EQ((std::vector<double>{al, be, ga, er, static_cast<double>(ref3d)}),
              (std::vector<double>{51.5, 52.5, 53.5, 54.5, 55}));
    std::int64_t cls = 0, ncls = 0;
    kx::get_idat_cls(h, cls, ncls);
    EXPECT_EQ(cls, 3);
    EXPECT_EQ(ncls, 12);
    std::int64_t lo = 0, ix = 0, iy = 0, iz = 0;
    h.set_dat(109, 60.6);  // a REAL slot read into an integer: rounded
    kx::get_idat_cut(h, lo, ix, iy, iz);
    EXPECT_EQ((std::vector<std::int64_t>{lo, ix, iy, iz}), (std::vector<std::int64_t>{61, 62, 63, 64}));

    // The small groups read the same slots as the combined ones.
    kx::put_idat_ali(h, 70, 71.5, 72.5, 73.5, 74.5);
    // put_idat_move writes the slots that put_idat_ali has just filled with 72.5 to 74.5, so the
    // combined read returns 82.5 to 84.5: the last writer wins.
    kx::put_idat_move(h, 82.5, 83.5, 84.5);
    kx::put_idat_equ_move(h, 85.5, 86.5, 87.5);
    kx::put_idat_euler_pm(h, 88.5, 89.5, 90.5);
    kx::get_idat_mra(h, ref, ccc, angle, xs, ys, ea, ex, ey, ref3d, a2, b2, g2);
    EXPECT_EQ((std::vector<double>{static_cast<double>(ref), ccc, angle, xs, ys, ea, ex, ey, a2, b2, g2}),
              (std::vector<double>{70, 71.5, 82.5, 83.5, 84.5, 85.5, 86.5, 87.5, 88.5, 89.5, 90.5}));
    kx::get_idat_ali(h, ref, ccc, angle, xs, ys);
    kx::get_idat_move(h, angle, xs, ys);
    kx::get_idat_equ_move(h, ea, ex, ey);
    kx::get_idat_euler_pm(h, a2, b2, g2);
    EXPECT_EQ((std::vector<double>{angle, xs, ys, ea, ex, ey, a2, b2, g2}),
              (std::vector<double>{82.5, 83.5, 84.5, 85.5, 86.5, 87.5, 88.5, 89.5, 90.5}));
    kx::put_idat_defocus_em(h, 1, 2, 3, 4, 5, 6, 7, 8);
    kx::get_idat_defocus(h, d1, d2, da);
    kx::get_idat_em(h, v, fd, cs, ap, px);
    EXPECT_EQ((std::vector<double>{d1, d2, da, v, fd, cs, ap, px}), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// ---- Counts -----------------------------------------------------------------------------------

Idat sized(std::int64_t ifol, std::int64_t izlp, std::int64_t i4lp, std::int64_t numframe = 0) {
    Idat h;
    // Slot 2 holds the section count less one: ifol = 11 stands for 12 sections.
    h.idat(2) = ifol;
    h.idat(13) = 32;
    h.idat(14) = 32;
    h.idat(61) = izlp;
    h.idat(62) = i4lp;
    h.idat(74) = numframe;
    return h;
}

// The four results of one call. They start at -1, and a -1 in an expected value means that this
// count could not be obtained.
struct Counts {
    std::int64_t nimages = -1, nstacks = -1, nframes = -1, nvolumes = -1;
    bool operator==(const Counts&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Counts& c) {
    return os << c.nimages << "/" << c.nstacks << "/" << c.nframes << "/" << c.nvolumes;
}

TEST(IdatCounts, GetDerivesAndChecksTheCounts) {
    struct Case {
        Idat header;
        Counts expected;
        const char* output_part;  // "" for a silent call
    };
    Idat x0 = sized(3, 1, 4);
    x0.idat(13) = 0;
    // ifol 11 gives 12 sections; with izlp 1 that is 12 images, and numframe 4 makes 12 / 4 = 3
    // stacks. numframe 5 does not divide 12, so the stacks stay -1 with a warning. ifol 99 and
    // izlp 10 give 100 / 10 = 10 volumes; an I4LP of 9 is reported but does not change the result.
    // Sections that are no multiple of izlp, 10 against 4, are an error. The largest 64-bit ifol
    // is refused, as ifol + 1 would overflow.
    const Case cases[] = {
        {sized(11, 1, 12, 4), {12, 3, 4, 12}, ""},                                   // 12 images, stacks of 4
        {sized(11, 0, 12), {12, -1, 0, 12}, ""},                                     // IZLP 0 counts as 1
        {sized(99, 10, 10), {100, -1, -1, 10}, ""},                                  // 10 volumes
        {sized(99, 10, 9), {100, -1, -1, 10}, "           Correct I4LP value        = 10\n"},
        {sized(11, 1, 7), {12, -1, 0, 12}, "           Correct I4LP value       = 12\n"},
        {sized(11, 1, 12, 5), {12, -1, 5, 12}, "           Am using no frames\n"},
        {sized(-2, 1, 1), {-1, -1, -1, -1}, " **ERROR: Incorrect header value found\n          IFOL = -2\n"},
        {sized(std::numeric_limits<std::int64_t>::max(), 1, 1), {-1, -1, -1, -1}, "          IFOL = "},
        {x0, {4, -1, -1, -1}, "          X dimension = 0\n"},
        {sized(3, -1, 4), {4, -1, -1, -1}, "          Z dimension = -1\n"},
        {sized(3, 1, -1), {4, -1, -1, -1}, "          Number of objects (I4LP) = -1\n"},
        {sized(3, 1, 4, -2), {4, -1, -2, -1}, "          Number of movie frames = -2\n"},
        {sized(9, 4, 2), {10, -1, -1, -1}, " **ERROR: Inconsistent header values found\n"},
    };
    for (const Case& c : cases) {
        Counts got;
        const std::string out = printed(
            [&] { kx::get_idat_number_of_objects(c.header, got.nimages, got.nstacks, got.nframes, got.nvolumes); });
        EXPECT_EQ(got, c.expected) << c.output_part;
        if (*c.output_part == '\0')
            EXPECT_EQ(out, "");
        else
            EXPECT_NE(out.find(c.output_part), std::string::npos) << out;
    }
    // The whole warning block for a volume count that disagrees with I4LP.
    Counts got;
    EXPECT_EQ(printed([&] {
                  kx::get_idat_number_of_objects(sized(99, 10, 9), got.nimages, got.nstacks, got.nframes,
                                                 got.nvolumes);
              }),
              "\n **WARNING: Inconsistent headers value found\n"
              "            Number of all 2D sections = 100\n"
              "            Z dimension (IZLP)        = 10\n"
              "            Number of objects (I4LP)  = 9\n"
              "            Correct I4LP value        = 10\n\n");
}

TEST(IdatCounts, PutStoresConsistentCounts) {
    struct Case {
        std::int64_t izlp, nimages, nstacks, nvolumes;
        std::int64_t ifol, izlp_out, i4lp, numframe, nimages_out;
        const char* output_part;
    };
    // A count of 0 means not given. 5 volumes of 20 sections make 100 images, stored as 99 in slot
    // 2. 12 images in 3 stacks give 4 frames; 5 stacks do not divide 12, so the images are stored
    // with 0 frames and a warning.
    const Case cases[] = {
        {20, 0, 0, 5, 99, 20, 5, 0, 100, ""},      // images filled in from the volumes
        {20, 100, 0, 5, 99, 20, 5, 0, 100, ""},
        {1, 12, 3, 0, 11, 1, 12, 4, 12, ""},       // 3 stacks of 4 frames
        {1, 12, 0, 0, 11, 1, 12, 0, 12, ""},
        {1, 12, 5, 0, 11, 1, 12, 0, 12, "           Am using no stacks/movies\n"},
    };
    for (const Case& c : cases) {
        // The old frame count of 9 has to be overwritten, with 0 where there are no frames; left
        // alone it would describe stacks that the new counts do not have.
        Idat h = sized(0, c.izlp, 0, 9);
        std::int64_t nimages = c.nimages;
        const std::string out =
            printed([&] { kx::put_idat_number_of_objects(h, nimages, c.nstacks, c.nvolumes); });
        EXPECT_EQ(h.idat(2), c.ifol);
        EXPECT_EQ(h.idat(61), c.izlp_out);
        EXPECT_EQ(h.idat(62), c.i4lp);
        EXPECT_EQ(h.idat(74), c.numframe);
        EXPECT_EQ(nimages, c.nimages_out);
        if (*c.output_part == '\0')
            EXPECT_EQ(out, "");
        else
            EXPECT_NE(out.find(c.output_part), std::string::npos) << out;
    }
}

TEST(IdatCounts, PutRefusesInconsistentCountsAndStoresNothing) {
    struct Case {
        std::int64_t ixlp, izlp, nimages, nstacks, nvolumes;
        const char* output_part;
    };
    // Volume counts have to fit together: 30 / 4 leaves a rest, 36 / 4 = 9 works but 36 / 10 does
    // not, and 40 / 20 = 2 is not 4. With 0 volumes the images are 2D, so Z must be 1 and the
    // image count above 0. 2^62 sections times 4 volumes is 2^64, which would wrap to 0 in 64
    // bits.
    const Case cases[] = {
        {0, 1, 4, 0, 0, " **ERROR: Incorrect value to write into header\n          X dimension = 0\n"},
        {32, 0, 4, 0, 0, "          Z dimension = 0\n"},
        {32, 1, -1, 0, 0, "          Number of images = -1\n"},
        {32, 1, 4, 0, -1, "          Number of volumes = -1\n"},
        {32, 2, 4, 0, 0, " **ERROR: Incorrect values to write into header\n"
                         "          2D images specified but Z dimension = 2\n"},
        {32, 1, 0, 0, 0, "          Number of 2D images = 0\n"},
        {32, 1, 4, -1, 0, "          Number of 2D movies/stacks = -1\n"},
        {32, 1, 4, 0, 2, "          3D volume specified but Z dimension = 1\n"},
        {32, 10, 30, 0, 4, "          Number of 3D volumes      = 4\n"},       // 30 not a multiple of 4
        {32, 10, 36, 0, 4, "          Z dimension               = 10\n"},      // 36 not a multiple of 10
        {32, 20, 40, 0, 4, "          Number of all 2D sections = 40\n"},      // 40 / 20 is not 4
        {32, std::int64_t{1} << 62, 0, 0, 4, "          Number of 3D volumes      = 4\n"},  // too many
    };
    for (const Case& c : cases) {
        // Non-zero old counts make a partial store visible: the checks must have passed before the
        // first slot is written.
        Idat h = sized(6, c.izlp, 7, 8);
        h.idat(13) = c.ixlp;
        const Idat before = h;
        std::int64_t nimages = c.nimages;
        const std::string out =
            printed([&] { kx::put_idat_number_of_objects(h, nimages, c.nstacks, c.nvolumes); });
        EXPECT_EQ(h, before) << c.output_part;
        EXPECT_EQ(nimages, c.nimages);
        EXPECT_NE(out.find(c.output_part), std::string::npos) << out;
        EXPECT_EQ(out.rfind("\n **ERROR: Incorrect value", 0), 0u) << out;
    }
}

// ---- Take-over --------------------------------------------------------------------------------

TEST(IdatTakeover, EachRoutineCopiesExactlyItsSlots) {
    using Routine = void (*)(const Idat&, Idat&);
    struct Case {
        const char* name;
        Routine routine;
        std::set<std::int64_t> slots;
    };
    const std::set<std::int64_t> euler{65, 66, 67}, pm{126, 127, 128}, move{100, 112, 113},
        equi{116, 117, 118}, defocus{25, 26, 27}, em{101, 102, 103, 123, 124};
    // Some routines build on others: 3d_angrec is angrec plus slot 106, and align takes move,
    // equi_move and pm_euler plus three single slots. Slot 51 belongs to both angrec and
    // proj_matching, so after calling both on one output the later one decides its value.
    const std::vector<Case> cases = {
        {"euler", kx::takeover_euler, euler},
        {"angrec", kx::takeover_angrec, join({euler, {105, 51, 109}})},
        {"3d_angrec", kx::takeover_3d_angrec, join({euler, {105, 51, 109, 106}})},
        {"pm_euler", kx::takeover_pm_euler, pm},
        {"proj_matching", kx::takeover_proj_matching, join({pm, {104, 107, 51}})},
        {"3d_proj_matching", kx::takeover_3d_proj_matching, join({pm, {104, 107, 51, 106}})},
        {"move", kx::takeover_move, move},
        {"equi_move", kx::takeover_equi_move, equi},
        {"align", kx::takeover_align, join({move, equi, pm, {104, 107, 59}})},
        {"defocus", kx::takeover_defocus, defocus},
        {"em", kx::takeover_em, em},
        {"defocus_em", kx::takeover_defocus_em, join({defocus, em})},
        {"msa", kx::takeover_msa, join({{110, 108, 114, 115, 119, 120, 121, 129, 130}, range(131, 199)})},
        {"size_3d", kx::takeover_size_3d, {13, 14, 61}},
        {"statistics", kx::takeover_statistics, {18, 19, 22, 23}},
    };
    const Idat from = numbered();
    for (const Case& c : cases) {
        // A new header is all zero and the source has no zero slot, so a non-zero slot is a copied
        // one. The set comparison then catches a missing slot as well as one too many.
        Idat to;
        EXPECT_EQ(printed([&] { c.routine(from, to); }), "") << c.name;
        std::set<std::int64_t> copied;
        for (std::int64_t k = 1; k <= 256; ++k) {
            if (to.idat(k) == 0) continue;
            copied.insert(k);
            EXPECT_EQ(to.idat(k), from.idat(k)) << c.name << " slot " << k;
        }
        EXPECT_EQ(copied, c.slots) << c.name;
    }
}

TEST(IdatTakeover, SingleSlotCopiesRawBytes) {
    Idat from;
    kx::idat_put_text(from, 30, 4, "abcd");
    // The NaN tests that bytes are copied: the check reads the slots as integers, because NaN is
    // unequal to itself. The two routines differ in argument order, label first or label last.
    from.set_dat(104, std::nan(""));
    Idat to;
    kx::takeover_single("TITLE", from, to);
    kx::takeover_single_idat(from, to, "CCC");
    EXPECT_EQ(to.idat(30), from.idat(30));
    EXPECT_EQ(to.idat(104), from.idat(104));
    Idat none;
    const std::string out = printed([&] { kx::takeover_single("NOSUCH", numbered(), none); });
    EXPECT_EQ(none, Idat{});
    EXPECT_NE(out.find("\"NOSUCH\" not found (FIND_IDAT_INDEX)"), std::string::npos);
}

TEST(IdatTakeover, BasicsCopiesIdentityTextsAndFillsTheNumberFormat) {
    const Idat from = numbered();
    for (const std::int64_t realtype : {std::int64_t{0}, std::int64_t{67372036}}) {
        Idat to;
        // REALTYPE is filled in when the output has 0 and kept otherwise; the input's 1069 is not
        // taken over in either case.
        to.idat(69) = realtype;
        std::string name(6, '?'), history(12, '?');
        kx::takeover_basics(from, "a long image name", "hist", to, name, history);
        EXPECT_EQ(to.idat(24), 1024);
        EXPECT_EQ(to.idat(60), 1060);
        EXPECT_EQ(to.idat(52), 1052);
        EXPECT_EQ(to.idat(69), realtype == 0 ? 33686018 : realtype);
        EXPECT_EQ(name, "a long");
        EXPECT_EQ(history, "hist        ");
        int copied = 0;
        for (std::int64_t k = 1; k <= 256; ++k) copied += (to.idat(k) != 0) ? 1 : 0;
        EXPECT_EQ(copied, 4);  // the three slots and REALTYPE
    }
}

// ---- Other routines ---------------------------------------------------------------------------

TEST(IdatCompare, FlagsStayTrueOnlyWhereTheSlotsAgree) {
    Idat a = numbered(), b = numbered();
    b.idat(5) = -1;
    b.set_dat(104, -0.0);
    a.set_dat(104, 0.0);  // equal as numbers, different bytes
    // select is both request and answer: true asks for a slot and stays true if the two headers
    // agree there, and a false entry stays false. Entry k - 1 belongs to slot k.
    std::array<bool, 256> select{};
    select.fill(true);
    select[9] = false;  // slot 10 is not asked
    b.idat(10) = 0;
    kx::compare_all_idat(a, b, select);
    for (std::int64_t k = 1; k <= 256; ++k)
        EXPECT_EQ(select[static_cast<std::size_t>(k - 1)], k != 5 && k != 104 && k != 10) << k;
}

// Gives the first n bytes of the array as they lie in memory; n must not exceed twice the element
// count.
std::vector<int> bytes_of(const std::vector<std::int16_t>& v, std::size_t n) {
    std::vector<unsigned char> raw(v.size() * 2);
    std::memcpy(raw.data(), v.data(), raw.size());
    return std::vector<int>(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n));
}

TEST(IdatBytes, PackAndUnpackInPlace) {
    std::vector<std::int16_t> v{300, -5, 7};
    // With true the range is 0 to 255: 300 becomes 255 and -5 becomes 0. The three results fill
    // three bytes, and the fourth, which held part of the old -5, must be 0.
    kx::int2_to_byte(v, 3, true);
    EXPECT_EQ(bytes_of(v, 4), (std::vector<int>{255, 0, 7, 0}));
    // Widening works in the same memory: the first 16-bit result also covers byte 1, so writing
    // from the front would destroy values not yet read.
    kx::byte_to_int2(v, 3, true);
    EXPECT_EQ(v, (std::vector<std::int16_t>{255, 0, 7}));

    std::vector<std::int16_t> s{300, -5, 7, -200};
    // With false the range is -128 to 127: 300 becomes 127 and -200 becomes -128. As unsigned
    // bytes -5 is 256 - 5 = 251 and -128 is 128.
    kx::int2_to_byte(s, 4, false);
    EXPECT_EQ(bytes_of(s, 4), (std::vector<int>{127, 251, 7, 128}));
    kx::byte_to_int2(s, 4, false);
    EXPECT_EQ(s, (std::vector<std::int16_t>{127, -5, 7, -128}));
    std::vector<std::int16_t> u = s;
    kx::int2_to_byte(u, 4, false);
    // The flag has to match the one used for packing: read as unsigned, the bytes of -5 and -128
    // come back as 251 and 128.
    kx::byte_to_int2(u, 4, true);
    EXPECT_EQ(u, (std::vector<std::int16_t>{127, 251, 7, 128}));

    // A count beyond the array is refused without touching it.
    std::vector<std::int16_t> w{1, 2};
    EXPECT_NE(printed([&] { kx::int2_to_byte(w, 3, true); }).find("(INT2_TO_BYTE)"), std::string::npos);
    EXPECT_NE(printed([&] { kx::byte_to_int2(w, 3, true); }).find("(BYTE_TO_INT2)"), std::string::npos);
    EXPECT_EQ(w, (std::vector<std::int16_t>{1, 2}));
}

}  // namespace
