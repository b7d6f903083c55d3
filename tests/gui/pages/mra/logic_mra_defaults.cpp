// quorrin's defaults as the multi-reference alignment page reads them: the fallbacks of a file
// without the keys, the line rule's edge cases, and the installed defaults file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pages/common/typed_defaults.h"
#include "pages/mra/quorrin_struct.h"

TEST(MraDefaults, FallbacksWithoutKeysAndTextsKeptWhole) {
    const QuorrinStruct q = quorrinStructOf(defaultsRecordOfText("! nothing\n\nOTHER: 3\n"));
    EXPECT_EQ(q, QuorrinStruct{});
    EXPECT_EQ(q.FILTER_REFERENCE, "LOWPASS-FILTER");
    EXPECT_EQ(q.N_REFERENCES, 50);
    EXPECT_DOUBLE_EQ(q.THRESHOLD_VALUE, 0.01);
    EXPECT_TRUE(q.OUT_MRAREF_SUFFIX.empty() && q.OUT_MRA_SUFFIX.empty());

    const std::string longText(5000, 'x');
    const QuorrinStruct t = quorrinStructOf(defaultsRecordOfText(
        "N_REFERENCES: 20 ! twenty\nMAX_ITERATION_ALIGN : 9\nMODE_ALIGNMENT:   ROTATIONAL  \n"
        "THRESHOLD_VALUE:! empty\nOUT_MRA_SUFFIX: " + longText + "\nNSAMPLE_VALUE: many\n"));
    EXPECT_EQ(t.N_REFERENCES, 20);
    EXPECT_EQ(t.MAX_ITERATION_ALIGN, 5);   // the blank belongs to the key
    EXPECT_EQ(t.MODE_ALIGNMENT, "ROTATIONAL");
    EXPECT_DOUBLE_EQ(t.THRESHOLD_VALUE, 0);
    EXPECT_EQ(t.OUT_MRA_SUFFIX, longText);
    EXPECT_EQ(t.NSAMPLE_VALUE, 0);
}

TEST(MraDefaults, InstalledFileHoldsEveryKeyWithItsFallback) {
    std::ifstream in(std::string(KX_SOURCE_DIR) + "/root/zuno/quorrin.auto");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    const AutoValuesRecord r = defaultsRecordOfText(text.str());
    for (const std::string& key : quorrinKeys()) EXPECT_TRUE(r.has(key)) << key;
    EXPECT_EQ(quorrinKeys().size(), 31u);
    std::istringstream lines(text.str());
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line[0] != '!') {
            EXPECT_NE(line.find('!'), std::string::npos) << line;
        }
    }
    QuorrinStruct expected;
    expected.OUT_MRAREF_SUFFIX = "_mraref";
    expected.OUT_MRA_SUFFIX = "_mra";
    EXPECT_EQ(quorrinStructOf(r), expected);
}
