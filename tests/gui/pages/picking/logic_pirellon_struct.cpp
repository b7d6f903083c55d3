// The interactive-picking page's typed defaults: the shipped file and the page's file names.
#include <gtest/gtest.h>

#include <string>

#include "pages/common/typed_defaults.h"
#include "pages/picking/pirellon_struct.h"

TEST(PirellonStruct, ShippedFileAndThePageFiles) {
    AutoValuesRecord shipped;
    shipped.entries = readAutoValuesFile(std::string(KX_SOURCE_DIR) + "/root/zuno/pirellon.auto", "KORVEX");
    shipped.loaded = true;
    for (const char* key : {"PREFIX_APPENDIX", "PLT_PEAKS_SUFFIX", "PLT_PEAKS_APPENDIX", "OUT_SUBFILE_SUFFIX",
                            "OUT_SUBFILE_APPENDIX", "OUT_EXTRACT_SUFFIX", "OUT_EXTRACT_APPENDIX",
                            "PLT_PEAKS_EXTRACT_SUFFIX", "OUT_CENT_REF_SUFFIX", "OUT_CLS_REF_SUFFIX"})
        EXPECT_TRUE(shipped.has(key)) << key;
    const PirellonStruct p = pirellonStructOf(shipped);
    EXPECT_EQ(p.PREFIX_APPENDIX, "_int");
    EXPECT_EQ(p.PLT_PEAKS_SUFFIX, "_picks");
    EXPECT_EQ(p.OUT_SUBFILE_APPENDIX, "_marked");
    EXPECT_EQ(p.OUT_CLS_REF_SUFFIX, "");
    EXPECT_EQ(interactiveRunPrefix("dir/run", p), "dir/run_int");
    EXPECT_EQ(interactivePicksFile("dir/run", p), "dir/run_int_picks.plt");
    EXPECT_EQ(interactiveMarkedListFile("dir/run", p), "dir/run_int_marked.plt");
    // No built-in values: an empty record leaves every field empty; a later line of a key wins.
    EXPECT_TRUE(pirellonStructOf(AutoValuesRecord{}) == PirellonStruct{});
    const PirellonStruct twice = pirellonStructOf(defaultsRecordOfText("PREFIX_APPENDIX: _a\nPREFIX_APPENDIX: _b ! later\n"));
    EXPECT_EQ(twice.PREFIX_APPENDIX, "_b");
}
