// The capability records of the format families: the names they settle and the values they report.
#include <gtest/gtest.h>

#include <string>

#include "formats/em_format_lib.h"

namespace {

using kx::FormatCapability;
using InfoRoutine = void (*)(std::string&, FormatCapability&);

// Makes a string of exactly n characters, blank-filled or cut. The replaced span is as long as the
// text put in, so the length never changes: RGB with n = 5 gives RGB and two blanks.
std::string fixed(const std::string& s, std::size_t n) {
    std::string t(n, ' ');
    t.replace(0, std::min(n, s.size()), s.substr(0, n));
    return t;
}

// Drops trailing blanks and keeps leading ones. A string of blanks has no last character to find
// and comes back empty.
std::string trim(const std::string& s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// A routine, the name it is given and the name it should leave in the same string, both without
// padding.
struct NameCase {
    InfoRoutine info;
    const char* given;
    const char* settled;
};

TEST(formatsInfoNames, EachRoutineSettlesTheNameKeepingItsLength) {
    // Abbreviations settle too: EM_T is enough for EM_TVIPS. The same word can settle differently
    // by family, TVIPS giving EM in info_em but TIFF_TVIPS in info_tiff. Unknown names also
    // differ: info_offset turns XYZ into OFFSET, while info_tiff leaves JUNK as it is.
    const NameCase cases[] = {
        {kx::info_em, "EM_TVIPS", "EM_TVIPS"},   {kx::info_em, "EM_T", "EM_TVIPS"},
        {kx::info_em, "EM", "EM"},               {kx::info_em, "TVIPS", "EM"},
        {kx::info_offset, "DATA_ONLY", "RAW_I"}, {kx::info_offset, "RAW_IMAGE", "RAW_I"},
        {kx::info_offset, "OFFSET", "OFFSET"},   {kx::info_offset, "XYZ", "OFFSET"},
        {kx::info_tiff, "RGB", "TIFF_RGB"},      {kx::info_tiff, "RGB_TIFF", "TIFF_RGB"},
        {kx::info_tiff, "TIFF_RGB", "TIFF_RGB"}, {kx::info_tiff, "TIFF", "TIFF"},
        {kx::info_tiff, "TIF", "TIFF"},          {kx::info_tiff, "FABOSA", "TIFF_FABOSA"},
        {kx::info_tiff, "TIFF_F", "TIFF_FABOSA"}, {kx::info_tiff, "TVIPS", "TIFF_TVIPS"},
        {kx::info_tiff, "TIFF_TVIPS", "TIFF_TVIPS"}, {kx::info_tiff, "JUNK", "JUNK"},
        {kx::info_mrc, "MRC_2000", "MRC_2000"},  {kx::info_mrc, "CCP4", "CCP4"},
        {kx::info_bh_stem, "BROOKHAVEN_STEM", "BH_STEM"},
        {kx::info_digital_micrograph, "DM3", "DIGITAL_MICROGRAPH"},
        {kx::info_fei_raw, "FEI_RAW_IMAGE", "FEI_RAW"}, {kx::info_format, "FORMATTED", "FORMAT"},
        {kx::info_korvex, "KOR", "KORVEX"},      {kx::info_jpeg, "JPEG_GREYSCALE", "JPEG"},
        {kx::info_kontron, "KONTRON", "KONTRON"}, {kx::info_mdpp, "MD", "MDPP"},
        {kx::info_medipix, "ME", "MEDIPIX"},     {kx::info_pgm, "PGM_P5", "PGM"},
        {kx::info_pif, "PIF", "PIF"},            {kx::info_protomo, "PRO", "PROTOMO"},
        {kx::info_ps, "PO", "POSTSCRIPT"},       {kx::info_rawiv, "VOLUMETRIC", "RAWIV"},
        {kx::info_shf, "SH", "SHF"},             {kx::info_situs, "SI", "SITUS"},
        {kx::info_smv, "SM", "SMV"},             {kx::info_spider, "SP", "SPIDER"},
        {kx::info_suprim, "SU", "SUPRIM"},       {kx::info_tia, "TIA/EMI/SER", "TIA"},
        {kx::info_xplor, "X", "X-PLOR"},
    };
    for (const NameCase& c : cases) {
        std::string name = fixed(c.given, 30);
        FormatCapability cap;
        c.info(name, cap);
        // Checked apart from the name because trim would hide a string that had grown or shrunk.
        EXPECT_EQ(name.size(), 30u) << c.given;
        EXPECT_EQ(trim(name), c.settled) << c.given;
    }
    // An export name of 80 characters, and a name too short for the settled one, keep their length.
    std::string name = fixed("RGB", 80);
    FormatCapability cap;
    kx::info_tiff(name, cap);
    EXPECT_EQ(name, fixed("TIFF_RGB", 80));
    // X-PLOR does not fit into one character. The routine must cut the settled name to the room it
    // has, leaving X, and not lengthen the caller's string.
    name = "X";
    kx::info_xplor(name, cap);
    EXPECT_EQ(name, "X");
}

TEST(formatsInfoRecords, OrientationAndPixelSizeRules) {
    // One record is reused from call to call, so a routine has to write its answers in both
    // directions. RGB sets reverse_z to false and TIFF must turn it back to true; CCP4 and
    // MRC_2000 do the same for pixsize_avail.
    FormatCapability cap;
    std::string name = fixed("RGB", 30);
    kx::info_tiff(name, cap);
    EXPECT_FALSE(cap.reverse_z);
    EXPECT_TRUE(cap.format_2d_mult);
    name = fixed("TIFF", 30);
    kx::info_tiff(name, cap);
    EXPECT_TRUE(cap.reverse_z);

    name = fixed("CCP4", 30);
    kx::info_mrc(name, cap);
    EXPECT_TRUE(cap.pixsize_avail);
    name = fixed("MRC_2000", 30);
    kx::info_mrc(name, cap);
    EXPECT_FALSE(cap.pixsize_avail);
    EXPECT_TRUE(cap.format_3d_mult);

    // The raw family returns the orientation answers it is given.
    for (bool ud : {false, true}) {
        for (bool rz : {false, true}) {
            name = fixed("DATA_ONLY", 30);
            // Clears what the previous round left. The two orientation flags must then be set
            // before the call, because for this family they are input as well as output.
            cap = FormatCapability{};
            cap.upside_down = ud;
            cap.reverse_z = rz;
            kx::info_offset(name, cap);
            EXPECT_EQ(cap.upside_down, ud);
            EXPECT_EQ(cap.reverse_z, rz);
            EXPECT_FALSE(cap.real);
        }
    }
}

// Field by field, rows of the table that exercise every column.
TEST(formatsInfoRecords, FullRecordsOfSomeFormats) {
    // Starts from a fresh record, so no row can pass on values left by an earlier format. The
    // names may be short forms such as K or DI.
    auto record = [](InfoRoutine info, const char* n) {
        std::string name = fixed(n, 30);
        FormatCapability cap;
        info(name, cap);
        return cap;
    };
    // Compares a record with one table row. The flags string has 19 letters, written in the table
    // as literals of 4, 2, 4, 4 and 5 that the compiler joins; the spaces between them are for
    // reading only.
    auto expect = [](const FormatCapability& c, const char* ext, const char* flags, const char* packs,
                     const char* ints, const char* longs) {
        std::string got;
        // This order defines the columns: four shapes, two orientations, pack to real, the four
        // complex types, then text, statistics and pixel size. Moving a field here means moving
        // its letter in all rows. For EM, yn in the second group says upside_down is true and
        // reverse_z false.
        for (bool b : {c.format_2d, c.format_3d, c.format_2d_mult, c.format_3d_mult, c.upside_down, c.reverse_z,
                       c.pack, c.intg, c.long_, c.real, c.pcomp, c.icomp, c.lcomp, c.comp, c.text_avail,
                       c.stat_avail, c.stat_header, c.pixsize_avail, c.pixsize_header})
            got += b ? 'y' : 'n';
        // Extension and sign fields are compared at their full 8 characters, so a value without
        // its blank padding fails.
        EXPECT_EQ(c.extension, fixed(ext, 8));
        EXPECT_EQ(got, flags);
        EXPECT_EQ(c.pack_sign, fixed(packs, 8));
        EXPECT_EQ(c.intg_sign, fixed(ints, 8));
        EXPECT_EQ(c.long_sign, fixed(longs, 8));
    };
    //                                               shape  or  types  complex head
    expect(record(kx::info_em, "EM"), ".???", "yynn" "yn" "yyyy" "nnny" "ynyny", "UNSIGNED", "SIGNED", "SIGNED");
    expect(record(kx::info_korvex, "K"), "!KX!", "yyyy" "nn" "yyyy" "nnny" "nnnny", "UNSIGNED", "SIGNED", "SIGNED");
    // The fourth letter of the last group is pixsize_avail. It is n for plain MRC, as for
    // MRC_2000, while CCP4 through the same routine gives true in the test above.
    expect(record(kx::info_mrc, "MRC"), ".???", "yyyy" "yn" "yyny" "nyny" "ynyny", "SIGNED", "SIGNED", "SIGNED");
    expect(record(kx::info_mdpp, "MDPP"), ".bmd", "yynn" "yn" "yyny" "nnnn" "ynnnn", "UNSIGNED", "SIGNED", "SIGNED");
    expect(record(kx::info_pif, "PIF"), ".pif", "yyyy" "yn" "yyyy" "nyyy" "yyynn", "UNSIGNED", "SIGNED", "SIGNED");
    expect(record(kx::info_digital_micrograph, "DI"), ".???", "ynyn" "ny" "yyyy" "ynny" "nnnyy", "BOTH", "BOTH",
           "BOTH");
    // The shape group nynn marks a format with volumes but no single images; RAWIV and X-PLOR
    // share it.
    expect(record(kx::info_situs, "SI"), ".sit", "nynn" "yn" "yyyy" "nnnn" "nynyy", "BOTH", "BOTH", "BOTH");
    // A sign can be filled for a type the format lacks: SMV has pack and long_ off, yet their
    // signs are UNSIGNED and SIGNED. The flag, not the sign, tells whether the type is available.
    expect(record(kx::info_smv, "SMV"), ".???", "ynnn" "nn" "nynn" "nnnn" "nnnyy", "UNSIGNED", "UNSIGNED", "SIGNED");
    expect(record(kx::info_rawiv, "RAWIV"), ".???", "nynn" "nn" "nyny" "nnnn" "nnnnn", "UNSIGNED", "UNSIGNED",
           "UNSIGNED");
    expect(record(kx::info_tia, "TIA"), ".ser", "ynyn" "yn" "nynn" "nnnn" "ynnnn", "BOTH", "BOTH", "BOTH");
    expect(record(kx::info_xplor, "X"), ".???", "nynn" "ny" "nnny" "nnnn" "nnynn", "BOTH", "BOTH", "BOTH");
    expect(record(kx::info_suprim, "SU"), ".spm", "yynn" "ny" "yyyy" "nnny" "yyynn", "UNSIGNED", "SIGNED", "SIGNED");
    expect(record(kx::info_shf, "SHF"), ".shf", "ynnn" "ny" "yyyy" "ynny" "nnnnn", "UNSIGNED", "SIGNED", "SIGNED");
    // Here the signs of the missing types are blank, and the single blank in the row is padded to
    // 8 before comparing.
    expect(record(kx::info_fei_raw, "FEI"), ".raw", "ynnn" "nn" "nnyn" "nnnn" "nnnnn", " ", " ", "SIGNED");
    expect(record(kx::info_jpeg, "J"), ".jpg", "ynnn" "ny" "ynnn" "nnnn" "nnnnn", "UNSIGNED", " ", " ");
    expect(record(kx::info_ps, "PO"), ".ps", "ynyn" "ny" "ynnn" "nnnn" "nnnnn", "UNSIGNED", " ", " ");
    expect(record(kx::info_medipix, "ME"), ".txt", "ynnn" "yn" "nynn" "nnnn" "nnnnn", " ", "SIGNED", " ");
    // The one row with all shapes, number types and complex types switched on.
    expect(record(kx::info_format, "FO"), ".???", "yyyy" "nn" "yyyy" "yyyy" "nnnnn", "BOTH", "BOTH", "BOTH");
    // SPIDER offers real data alone, so all three integer signs are blank.
    expect(record(kx::info_spider, "SP"), ".???", "yyyy" "yn" "nnny" "nnnn" "ynnny", " ", " ", " ");
    expect(record(kx::info_pgm, "PG"), ".???", "ynnn" "ny" "yynn" "nnnn" "nnynn", "UNSIGNED", "UNSIGNED", " ");
    // Plain TIFF has 2D images, single or multiple, and reverse_z on, matching the rule checked
    // above for the name TIFF.
    expect(record(kx::info_tiff, "T"), ".???", "ynyn" "ny" "yynn" "nnnn" "nnnnn", "BOTH", "BOTH", "BOTH");
}

}  // namespace
