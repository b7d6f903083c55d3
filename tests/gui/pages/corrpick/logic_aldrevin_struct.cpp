// aldrevin's typed defaults: the fallbacks, the conversions of the line rule and the shipped file.
#include <gtest/gtest.h>

#include <string>

#include "pages/common/typed_defaults.h"
#include "pages/corrpick/aldrevin_struct.h"

TEST(AldrevinStruct, FallbacksConversionsAndTheShippedFile) {
    const AldrevinStruct builtIn;
    EXPECT_TRUE(aldrevinStructOf(AutoValuesRecord{}) == builtIn);
    const AldrevinStruct a = aldrevinStructOf(defaultsRecordOfText(
        "RAD_CIRC: 0.6 ! radius\nN_ITER_CENTRING: 7.9\nSIGMA_NEW: many\nMODE_CENTRING_PICK: mass\nLOWPASS_CENTRING:\n"));
    EXPECT_EQ(a.RAD_CIRC, 0.6);
    EXPECT_EQ(a.N_ITER_CENTRING, 7);
    EXPECT_EQ(a.SIGMA_NEW, 0);                    // no number
    EXPECT_EQ(a.MODE_CENTRING_PICK, "mass");      // words as written
    EXPECT_EQ(a.LOWPASS_CENTRING, 0);             // an empty value is there: no fallback
    EXPECT_EQ(a.EDGE_CIRC, 0.05);

    AutoValuesRecord shipped;
    shipped.entries = readAutoValuesFile(std::string(KX_SOURCE_DIR) + "/root/zuno/aldrevin.auto", "KORVEX");
    shipped.loaded = true;
    // Every value the file ships is the built-in fallback (a key it lacked would keep its fallback
    // too: the count of the record's keys tells), and only the output names are its own.
    int known = 0;
    for (const auto& entry : shipped.entries)
        if (entry.first.find_first_of(" !\"") == std::string::npos) ++known;
    EXPECT_EQ(known, 43);
    AldrevinStruct s = aldrevinStructOf(shipped);
    EXPECT_EQ(s.OUT_REF_FINAL_SUFFIX, "_ref_final");
    for (std::string* name : {&s.OUT_REF_PICKED_SUFFIX, &s.OUT_REF_MASK_SUFFIX, &s.OUT_REF_MASK_APPENDIX,
                              &s.OUT_REF_CENT_SUFFIX, &s.OUT_REF_CENT_APPENDIX, &s.OUT_REF_NORM_SUFFIX,
                              &s.OUT_REF_NORM_APPENDIX, &s.OUT_REF_MIRROR_SUFFIX, &s.OUT_REF_MIRROR_APPENDIX,
                              &s.OUT_REF_ALI_SUFFIX, &s.OUT_REF_ALI_APPENDIX, &s.OUT_REF_SYMM_SUFFIX,
                              &s.OUT_REF_SYMM_APPENDIX, &s.OUT_REF_FINAL_SUFFIX}) {
        EXPECT_FALSE(name->empty());
        name->clear();
    }
    EXPECT_TRUE(s == builtIn);
}
