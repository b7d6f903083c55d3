// The typed defaults records of tolvane, brenvik and ostenmar: built-in values for absent keys, the
// line rule's edge cases, and the files the installation ships.
#include <gtest/gtest.h>

#include <string>

#include "pages/common/brenvik_struct.h"
#include "pages/common/ostenmar_struct.h"
#include "pages/common/tolvane_struct.h"
#include "pages/common/typed_defaults.h"

namespace {

// Checks how "KEY: value" text becomes typed values and then the fields of the tolvane, brenvik
// and ostenmar records. Small texts go through defaultsRecordOfText to pin the line rule, while
// shippedRecord reads the defaults files of the source tree. Both give an AutoValuesRecord, which
// the ...StructOf functions turn into a struct, with a built-in value wherever a key is absent. A
// change to a shipped file or to a built-in value therefore has to be matched by the expectations
// here.
std::string shipped(const char* file) { return std::string(KX_SOURCE_DIR) + "/root/zuno/" + file; }

// The record is filled by hand from a path in the source tree, so the result does not hang on
// where KORVEX_ROOT points.
AutoValuesRecord shippedRecord(const char* file) {
    AutoValuesRecord r;
    r.entries = readAutoValuesFile(shipped(file), "KORVEX");
    r.loaded = true;
    return r;
}

}  // namespace

TEST(TypedDefaults, NumbersAndTexts) {
    // A value ends at its first "!" and loses its outer blanks only: F becomes "inner  blanks"
    // with both inner blanks kept. The fallback serves absent keys alone; a key present with an
    // empty or unreadable number gives 0.
    const AutoValuesRecord r = defaultsRecordOfText(
        "A: 2.5e1 ! c\nB: x\nC: \nD: -7.9\nE: 99999999999\nF:  inner  blanks  ! one ! two\n");
    EXPECT_EQ(defaultsReal(r, "A", 1), 25.0);
    EXPECT_EQ(defaultsReal(r, "B", 1), 0.0);           // not a number
    EXPECT_EQ(defaultsReal(r, "C", 1), 0.0);           // present, empty
    EXPECT_EQ(defaultsReal(r, "missing", 1.5), 1.5);
    // The fraction is cut towards zero: -7.9 gives -7, where rounding down would give -8.
    EXPECT_EQ(defaultsWhole(r, "D", 3), -7);
    EXPECT_EQ(defaultsWhole(r, "E", 3), 2147483647);   // saturated
    EXPECT_EQ(defaultsWhole(r, "B", 3), 0);
    EXPECT_EQ(defaultsText(r, "C", "x"), "");
    EXPECT_EQ(defaultsText(r, "F", "x"), "inner  blanks");
    EXPECT_EQ(defaultsText(r, "missing", "x"), "x");
}

TEST(TolvaneStruct, EmptyFileKeepsTheBuiltInValues) {
    const TolvaneStruct t = tolvaneStructOf(defaultsRecordOfText(""));
    EXPECT_EQ(t.OUTPUT_APPENDIX, "");
    EXPECT_EQ(t.USE_SIGMA_P, "YES");
    EXPECT_EQ(t.USE_DENSMINMAX_P, "NO");
    EXPECT_EQ(t.USE_CCC, "YES");
    EXPECT_EQ(t.SELECT_USE_SIGMA, 1.5);
    EXPECT_EQ(t.NUMCLS, 25);
    EXPECT_TRUE(t.tooFewMembersOption.empty());
    EXPECT_TRUE(t.tooBadQualityOption.empty());
}

TEST(TolvaneStruct, LineRuleEdgeCases) {
    const TolvaneStruct t = tolvaneStructOf(defaultsRecordOfText(
        "USE_SIGMA_P: yes\n"
        "SELECT_USE_SIGMA: 2.5 ! more than the default\n"
        "NUMCLS: 40\n"
        "USE_DENSMINMAX_P : YES\n"     // a blank before ":" names another key
        "!USE_CCC: NO\n"               // a comment line
        "OUTPUT_APPENDIX: _sel\r\n"));
    EXPECT_EQ(t.USE_SIGMA_P, "yes");
    // The text is kept as typed and the check compares case: "yes" leaves it off, "YES" turns it
    // on.
    EXPECT_FALSE(tolvaneCheckOn(t.USE_SIGMA_P));
    EXPECT_EQ(t.SELECT_USE_SIGMA, 2.5);
    EXPECT_EQ(t.NUMCLS, 40);
    EXPECT_EQ(t.USE_DENSMINMAX_P, "NO");
    EXPECT_EQ(t.USE_CCC, "YES");
    EXPECT_TRUE(tolvaneCheckOn(t.USE_CCC));
    EXPECT_EQ(t.OUTPUT_APPENDIX, "_sel");
}

TEST(TolvaneStruct, ShippedFile) {
    const TolvaneStruct t = tolvaneStructOf(shippedRecord("tolvane.auto"));
    EXPECT_EQ(t.OUTPUT_APPENDIX, "_good");
    EXPECT_EQ(t.USE_SIGMA_P, "YES");
    EXPECT_EQ(t.USE_DENSMINMAX_P, "NO");
    EXPECT_EQ(t.USE_CCC, "YES");
    EXPECT_EQ(t.SELECT_USE_SIGMA, 1.5);
    EXPECT_EQ(t.NUMCLS, 25);
}

// The name parts the picking and reference pages build their files from.
TEST(OstenmarStruct, ShippedFile) {
    const OstenmarStruct o = ostenmarStructOf(shippedRecord("ostenmar.auto"));
    EXPECT_EQ(o.PREFIX_APPENDIX, "_mod");
    EXPECT_EQ(o.PLT_PEAKS_SUFFIX, "_peaks");
    EXPECT_EQ(o.OUT_CENT_REF_SUFFIX, "_centref");
    EXPECT_EQ(o.OUT_CLS_REF_SUFFIX, "_clsref");
    EXPECT_EQ(o.N_PARTICLES_WANTED, 50);
}

TEST(BrenvikStruct, LineRuleEdgeCases) {
    const BrenvikStruct b = brenvikStructOf(defaultsRecordOfText(
        "N_EIGEN_MSA:   42   ! forty-two\n"
        "N_ITER_MSA : 7\n"                       // a blank before ":": no key
        "OUT_ROOT_CLSSUM_SUFFIX:\n"
        "CLASSIFICATION_OPTION: KMEANS ! first ! second\n"
        "DISTANCE:  EUCLIDEAN  DISTANCE \n"
        "THRESHOLD_AUTOMASK: high\n"
        "centringFilterValue1: 3\n"));           // the centring values have no key
    EXPECT_EQ(b.N_EIGEN_MSA, 42);
    // "N_ITER_MSA " with its blank is not the key looked up, so the built-in 50 stands and the 7
    // is ignored.
    EXPECT_EQ(b.N_ITER_MSA, 50);
    EXPECT_EQ(b.OUT_ROOT_CLSSUM_SUFFIX, "");
    EXPECT_EQ(b.CLASSIFICATION_OPTION, "KMEANS");
    EXPECT_EQ(b.DISTANCE, "EUCLIDEAN  DISTANCE");
    EXPECT_EQ(b.THRESHOLD_AUTOMASK, 0.0);
    EXPECT_EQ(b.centringFilterValue1, 0.8);
    EXPECT_EQ(b.centringFilterValue2, 0.05);
}

TEST(BrenvikStruct, ShippedFileHoldsEveryKeyWithItsFallback) {
    // Adding or removing a key means changing this count as well as the shipped file.
    EXPECT_EQ(brenvikKeys().size(), 58u);
    const AutoValuesRecord r = shippedRecord("brenvik.auto");
    // Presence is checked first because an absent key would quietly take its built-in value and
    // still pass the comparison below.
    for (const std::string& k : brenvikKeys()) EXPECT_TRUE(r.has(k)) << k;
    const BrenvikStruct fromFile = brenvikStructOf(r);
    const BrenvikStruct builtIn;
    // The ten name parts are "_" and the key's part between "OUT_" and "_SUFFIX" / "_APPENDIX".
    EXPECT_EQ(fromFile.OUT_CENTER_SUFFIX, "_center");
    EXPECT_EQ(fromFile.OUT_ROOT_CLSSUM_SUFFIX, "_root_clssum");
    EXPECT_EQ(fromFile.OUT_CLS_EXTRACT_APPENDIX, "_cls_extract");
    EXPECT_EQ(fromFile.OUT_CLS_MOVE_APPENDIX, "_cls_move");
    // Every other field as built in.
    AutoValuesRecord numbers = r;
    // The name parts differ from their built-in values, so their keys are taken out of the copy
    // and fall back. What remains from the file must then equal a default-made struct. The loop
    // runs over the key list, not the entries, so erasing does not disturb it.
    for (const std::string& k : brenvikKeys())
        if (k.rfind("OUT_", 0) == 0) numbers.entries.erase(k);
    EXPECT_TRUE(brenvikStructOf(numbers) == builtIn);
}
