// Export element types of a conversion: the ranges, the scaling into an integer range, the type
// choice for each object with its outcomes, and the notes written once per run.
#include "fx2fx/fx2fx_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"

namespace {

using kx::testing_common::printed;

// Each row is checked through the three output arguments of one call, and the streamed type name
// tells which row failed.
TEST(TypeRanges, TableAndUnknownType) {
    struct Case {
        const char* type;
        bool is_unsigned;
        double min, max, width;
    };
    // The width is the maximum minus the minimum, so both signs of a type share it: 127 - (-128) =
    // 255, just as 255 - 0 = 255. REAL and COMP have no integer range here and expect three zeros.
    const Case cases[] = {
        {"PACK", true, 0, 255, 255},           {"PACK", false, -128, 127, 255},
        {"INTG", true, 0, 65535, 65535},       {"INTG", false, -32768, 32767, 65535},
        {"LONG", true, 0, 4294967295.0, 4294967295.0},
        {"LONG", false, -2147483648.0, 2147483647.0, 4294967295.0},
        {"REAL", false, 0, 0, 0},              {"COMP", true, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Starting at 1 lets an expected 0 prove that the call wrote the value; variables starting
        // at 0 would pass the REAL and COMP rows untouched.
        double mn = 1, mx = 1, w = 1;
        kx::get_type_scale_values(c.type, c.is_unsigned, mn, mx, w);
        EXPECT_EQ(mn, c.min) << c.type;
        EXPECT_EQ(mx, c.max) << c.type;
        EXPECT_EQ(w, c.width) << c.type;
    }
    double mn = 1, mx = 1, w = 1;
    const std::string out = printed([&] { kx::get_type_scale_values("DBLE", false, mn, mx, w); });
    EXPECT_EQ(out, "\n **ERROR: Image type/format not recognized: DBLE (GET_TYPE_SCALE_VALUES)\n");
    // The sum starts at 3, so 0 shows that the outputs are reset even when the type is reported as
    // unknown.
    EXPECT_EQ(mn + mx + w, 0.0);
}

// The calls share one note flag: a call that writes its text clears it, and the test sets it again
// where a text may be written anew.
TEST(DensityScaling, LinearFlatAndNoteOnce) {
    std::int64_t ierr = 1;
    bool note = true;
    std::vector<double> d = {10, 15, 20};
    std::string out = printed([&] {
        // The maximum of the data comes before the minimum in the argument list, here 20 and then
        // 10.
        kx::fx2fx_scale_image_densities(false, "PACK", true, d, 3, 20, 10, true, note, ierr);
    });
    // The middle value is (15 - 10) / (20 - 10) * 255 = 127.5; the scaling leaves the fraction and
    // does not round.
    EXPECT_EQ(d, (std::vector<double>{0, 127.5, 255}));
    EXPECT_EQ(ierr, 0);
    EXPECT_FALSE(note);
    EXPECT_EQ(out, "\n **NOTE: As requested input image(s) are scaled\n         to the output format PACK\n");

    d = {10, 20};
    out = printed([&] { kx::fx2fx_scale_image_densities(true, "INTG", false, d, 2, 20, 10, false, note, ierr); });
    // The ends of the data land on the ends of the signed range: 10 gives -32768, and 20 gives
    // -32768 + 65535 = 32767.
    EXPECT_EQ(d, (std::vector<double>{-32768, 32767}));
    EXPECT_EQ(out, "");  // the note was written once already

    note = true;
    d = {1, 2};
    // The argument before the note flag picks the wording: true gave "As requested" above, false
    // gives the text about format conflicts.
    out = printed([&] { kx::fx2fx_scale_image_densities(false, "LONG", true, d, 2, 2, 1, false, note, ierr); });
    EXPECT_EQ(out, "\n **NOTE: To avoid possible format conflicts images are\n"
                   "         scaled to the output format unsigned LONG\n");

    // Flat images have equal minimum and maximum, so a linear scaling would divide by zero. The
    // expected value is the density cut to 0..255: 300 becomes 255, -5 becomes 0 and 100 stays.
    struct Flat {
        double value, expected;
    };
    for (const Flat f : {Flat{300, 255}, Flat{-5, 0}, Flat{100, 100}}) {
        std::vector<double> v(4, f.value);
        kx::fx2fx_scale_image_densities(false, "PACK", true, v, 4, f.value, f.value, true, note, ierr);
        EXPECT_EQ(v, std::vector<double>(4, f.expected)) << f.value;
    }

    note = true;
    d = {10, 20};
    out = printed([&] { kx::fx2fx_scale_image_densities(false, "REAL", false, d, 2, 20, 10, true, note, ierr); });
    EXPECT_EQ(d, (std::vector<double>{10, 20}));
    // REAL has no integer range to scale into, so the densities stay as they are and the note is
    // not used up: the flag is still true for a later object.
    EXPECT_TRUE(note);
    EXPECT_EQ(out, "");
}

// One call of the type choice with a fresh outcome record.
struct Choice {
    std::string type = "    ";
    bool is_unsigned = false;
    bool conflict_none = false;
    bool scale = false, thresh = false, shift = false;
    // The start value -1 differs from each limit and shift the tests expect, so a matching result
    // must have been written by the call.
    double tmin = -1, tmax = -1, shift_value = -1;
    std::int64_t iread = 0, ierr = 0;
    // Goes in as the permission to write a note and comes back false once a note has been written.
    bool print = true;
    std::string out;
};

// The export types on offer with their signs. The sign texts are eight characters wide, filled up
// with blanks ("BOTH    "), and a new case should keep that width. A default Export offers no type
// at all.
struct Export {
    bool pack = false, intg = false, lng = false, real = false;
    const char* pack_sign = "        ";
    const char* intg_sign = "        ";
    const char* long_sign = "        ";
};

// The preference letter sets one flag: S scaling, T threshold, H shift. Another letter, C in these
// tests, sets none and stands for a change of type.
Choice choose(const char* type, bool is_unsigned, const Export& e, char preference, double factor = 1.0,
              bool print = true) {
    Choice c;
    // The three flags carry the preference in and the outcome out through the same variables, so a
    // record used for a second call would start from the outcome of the first.
    c.scale = preference == 'S';
    c.thresh = preference == 'T';
    c.shift = preference == 'H';
    c.print = print;
    c.out = printed([&] {
        // The three export flags are neighbouring bools, so swapping two of them would still
        // compile and quietly test another case.
        kx::fx2fx_check_image_type(type, is_unsigned, c.type, c.is_unsigned, e.pack, e.intg, e.lng, e.pack_sign,
                                   e.intg_sign, e.long_sign, e.real, c.conflict_none, c.scale, c.thresh, c.tmin,
                                   c.tmax, c.shift, c.shift_value, factor, c.iread, c.print, c.ierr);
    });
    return c;
}

TEST(TypeChoice, OutcomesOfTheRules) {
    const Export unsigned_pack_only{.pack = true, .pack_sign = "UNSIGNED"};
    const Export pack_and_long_both{.pack = true, .lng = true, .pack_sign = "UNSIGNED", .long_sign = "BOTH    "};
    const Export signed_intg_only{.intg = true, .intg_sign = "SIGNED  "};
    const Export unsigned_long_only{.lng = true, .long_sign = "UNSIGNED"};
    const Export signed_long_only{.lng = true, .long_sign = "SIGNED  "};
    const Export both_intg{.intg = true, .intg_sign = "BOTH    "};
    const Export unsigned_intg{.intg = true, .intg_sign = "UNSIGNED"};

    // Signed PACK into unsigned PACK only.
    Choice c = choose("PACK", false, unsigned_pack_only, 'T');
    EXPECT_EQ(c.type, "PACK");
    EXPECT_TRUE(c.is_unsigned);
    EXPECT_TRUE(c.thresh);
    EXPECT_EQ(c.tmin, 0);
    EXPECT_EQ(c.tmax, 255);
    c = choose("PACK", false, unsigned_pack_only, 'H');
    EXPECT_TRUE(c.shift);
    // A shift of 128 moves the signed range onto the unsigned one: -128 becomes 0 and 127 becomes
    // 255.
    EXPECT_EQ(c.shift_value, 128);
    c = choose("PACK", false, unsigned_pack_only, 'C');
    // No other type is on offer to change to, so the change ends in a threshold at 0..255, and the
    // conflict is still reported.
    EXPECT_TRUE(c.thresh);
    EXPECT_FALSE(c.conflict_none);
    EXPECT_EQ(c.tmax, 255);

    // With LONG "BOTH" as well: change goes to signed LONG; scaling stays unsigned PACK.
    c = choose("PACK", false, pack_and_long_both, 'C');
    EXPECT_EQ(c.type, "LONG");
    // "BOTH" leaves the sign open; signed is chosen because the input is signed, and -128..127
    // then fits without a cut.
    EXPECT_FALSE(c.is_unsigned);
    EXPECT_NE(c.out.find("output format will be changed to LONG"), std::string::npos);
    c = choose("PACK", false, pack_and_long_both, 'S');
    EXPECT_EQ(c.type, "PACK");
    EXPECT_TRUE(c.is_unsigned);
    EXPECT_TRUE(c.scale);

    // Unsigned PACK fits a signed INTG.
    c = choose("PACK", true, signed_intg_only, 'T');
    EXPECT_EQ(c.type, "INTG");
    EXPECT_FALSE(c.is_unsigned);
    // The range 0..255 lies inside -32768..32767, so there is no conflict, the threshold
    // preference is dropped and no note is written.
    EXPECT_TRUE(c.conflict_none);
    EXPECT_FALSE(c.thresh);
    EXPECT_EQ(c.out, "");

    // Unsigned INTG into signed INTG only.
    c = choose("INTG", true, signed_intg_only, 'C');
    EXPECT_TRUE(c.thresh);
    EXPECT_EQ(c.tmin, -32768);
    EXPECT_EQ(c.tmax, 32767);
    c = choose("INTG", true, signed_intg_only, 'H');
    // The shift is negative here: 0 becomes -32768 and 65535 becomes 32767.
    EXPECT_EQ(c.shift_value, -32768);

    // Signed INTG into unsigned LONG only.
    c = choose("INTG", false, unsigned_long_only, 'T');
    EXPECT_EQ(c.type, "LONG");
    EXPECT_TRUE(c.is_unsigned);
    EXPECT_EQ(c.tmin, 0);
    EXPECT_EQ(c.tmax, 4294967295.0);
    c = choose("INTG", false, unsigned_long_only, 'H');
    // Only the negative half is in the way, so the lowest value -32768 is lifted to 0, and 32767
    // becomes 65535, far below the LONG limit.
    EXPECT_EQ(c.shift_value, 32768);
    c = choose("INTG", false, unsigned_long_only, 'S');
    EXPECT_TRUE(c.scale);
    EXPECT_TRUE(c.is_unsigned);

    // Unsigned INTG into signed LONG only: no conflict, preferences cleared; with change a
    // forced threshold without a note (the note is left for a later case).
    c = choose("INTG", true, signed_long_only, 'T');
    EXPECT_TRUE(c.conflict_none);
    EXPECT_FALSE(c.thresh);
    c = choose("INTG", true, signed_long_only, 'C');
    EXPECT_TRUE(c.thresh);
    EXPECT_EQ(c.out, "");
    EXPECT_TRUE(c.print);

    // REAL into INTG "BOTH", signed: the threshold preference (a NO to scaling) keeps the values
    // and cuts only those outside the type's range; without a preference the scaling is forced.
    c = choose("REAL", false, both_intg, 'T');
    EXPECT_EQ(c.type, "INTG");
    EXPECT_FALSE(c.is_unsigned);
    EXPECT_FALSE(c.scale);
    EXPECT_TRUE(c.thresh);
    c = choose("REAL", false, both_intg, 'C');
    EXPECT_EQ(c.type, "INTG");
    EXPECT_TRUE(c.scale);
    EXPECT_FALSE(c.thresh);

    // The factor of a PIF import makes an INTG import REAL.
    c = choose("INTG", false, both_intg, 'S', 2.5);
    // A factor such as 2.5 can turn whole numbers into fractions, so iread is 4 here; with a
    // factor of 1.0 it stays at 2.
    EXPECT_EQ(c.iread, 4);
    c = choose("INTG", false, both_intg, 'S', 1.0);
    EXPECT_EQ(c.iread, 2);
    EXPECT_TRUE(c.conflict_none);

    // Unsigned INTG into unsigned INTG: flags come back false.
    c = choose("INTG", true, unsigned_intg, 'T');
    EXPECT_TRUE(c.conflict_none);
    EXPECT_FALSE(c.thresh || c.scale || c.shift);
}

// Three ways to fail, each with its own text: a type that is not known, a known type that is
// refused, and a good import type with no export type to go to.
TEST(TypeChoice, Errors) {
    const Export real_only{.real = true};
    Choice c = choose("DBLE", false, real_only, 'C');
    EXPECT_EQ(c.ierr, 1);
    EXPECT_EQ(c.out, "\n **ERROR: Import image type/format not recognized: DBLE (FX2FX_CHECK_IMAGE_TYPE)\n");
    c = choose("COMP", false, real_only, 'C');
    EXPECT_EQ(c.ierr, 1);
    EXPECT_EQ(c.out, "\n **ERROR: No complex import image type/format allowed\n");
    c = choose("LONG", false, Export{}, 'C');
    EXPECT_EQ(c.ierr, 1);
    EXPECT_EQ(c.out, "\n **ERROR: No correct export image type/format available (FX2FX_CHECK_IMAGE_TYPE)\n");
    // The import side is settled before the export choice fails, so iread is already set for LONG.
    EXPECT_EQ(c.iread, 4);
}

TEST(TypeNotes, WrittenOnceAndExact) {
    const Export unsigned_pack_only{.pack = true, .pack_sign = "UNSIGNED"};
    bool print = true;
    // The helper takes this flag by value, so the cleared state is seen in c.print while the local
    // variable stays true; the second call therefore passes false itself.
    Choice c = choose("PACK", false, unsigned_pack_only, 'T', 1.0, print);
    EXPECT_EQ(c.out,
              "\n **NOTE: Input format is signed PACK/byte.\n"
              "         Signed PACK values can range from -128 to 127\n"
              "         Usually PACK values are unsigned can range from 0 to 255\n"
              "         Negative densities will be set to 0\n\n");
    EXPECT_FALSE(c.print);
    c = choose("PACK", false, unsigned_pack_only, 'T', 1.0, false);
    EXPECT_EQ(c.out, "");

    // Texts that differ only in a final stop or a blank stay apart; L79 closes with two parentheses.
    const std::vector<std::string> forced_long = kx::fx2fx_type_note("REAL", false, 'C', "LONG", false, "scaled (forced)");
    // The check for an empty list must stop the test, since back() on an empty vector is
    // undefined.
    ASSERT_FALSE(forced_long.empty());
    EXPECT_EQ(forced_long.back(), "        So the densities are scaled to -2**31 - 2**31-1 (LONG))");
    const auto scaled = kx::fx2fx_type_note("REAL", true, 'S', "PACK", false, "scaled");
    ASSERT_GE(scaled.size(), 3u);
    EXPECT_EQ(scaled[2], "        The range of the input REAL values  is larger than");
    // The same case as the silent forced threshold of the type choice above: it has no text, which
    // is why nothing is printed there.
    EXPECT_EQ(kx::fx2fx_type_note("INTG", true, 'C', "LONG", false, "threshold (forced)"),
              std::vector<std::string>{});
}

}  // namespace

namespace {

TEST(ConversionProgress, LinesAndLongNames) {
    const std::string name50(50, 'n');
    EXPECT_EQ(printed([&] { kx::fx2fx_print_progress(6, "MRC", name50, 1, 1, 1, 1, 1, 0); }), "");
    std::string out = printed([&] { kx::fx2fx_print_progress(6, "MRC", name50 + "x", 1, 2, 1, 1, 1, 0); });
    // A name of 51 characters is shortened to three dots and its last 39 characters, 38 times n
    // and the x; the x shows that the end of the name is kept.
    EXPECT_NE(out.find("Converting: ..." + std::string(38, 'n') + "x"), std::string::npos) << out;
    out = printed([&] { kx::fx2fx_print_progress(6, "TIFF_RGB", "a.tif", 2, 2, 1, 1, 3, 1); });
    EXPECT_NE(out.find("Converting: a.tif - green"), std::string::npos) << out;
    out = printed([&] { kx::fx2fx_print_progress(6, "MRC", "b.mrc", 2, 2, 7, 1, 3, 0); });
    // The 7 from the argument list follows the file name after a comma.
    EXPECT_NE(out.find("Converting: b.mrc,7"), std::string::npos) << out;
}

}  // namespace
