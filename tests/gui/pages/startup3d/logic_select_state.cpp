// The selection page's 21 page keys: the dump in one rewrite of the project file, the loads by type
// and the entries each type requires.
#include "../../shell/logic_utilities_support.h"
#include "pages/startup3d/select_state.h"
#include "store/project_file.h"

using namespace gl_test;

namespace {

SelectSettings sample() {
    SelectSettings s;
    s.input = "cls_final";
    s.selfSearch = true;
    s.betaStayAway = 12.3456789;
    s.angularIncrement = 2;
    s.sort = false;
    s.criterion = {true, false, true};
    s.keep = {0.7, 5, 0.25};
    s.option = ExtractOption::random;
    s.rangeMin = 3;
    s.rangeMax = 30;
    s.seed = 2147483647;
    s.howMany = 14;
    return s;
}

class SelectState : public ScratchTest {
protected:
    void dump(const SelectSettings& s, const std::string& run) {
        ASSERT_TRUE(storePageKeys("proj", selectPageKeys(s, 15, run)));
    }
    // The project file without the line of one key.
    void drop(const std::string& key) {
        std::string kept;
        std::istringstream in(slurp("proj"));
        for (std::string line; std::getline(in, line);)
            if (line.rfind(key + ":", 0) != 0) kept += line + "\n";
        spit("proj", kept);
    }
};

}  // namespace

TEST_F(SelectState, TheDumpWritesTwentyOneKeysOnceAfterTheOtherLines) {
    spit("proj", "0380_LAST_CLASSUMS_FINAL: cls_final\nPAGE_15_020_runButtonName: old\nZZZ: last\n");
    dump(sample(), "sortExtractClassAverages");
    dump(sample(), "sortExtractClassAverages");   // a second run rewrites the same keys
    std::vector<std::string> lines;
    std::istringstream in(slurp("proj"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[0], "0380_LAST_CLASSUMS_FINAL: cls_final");
    EXPECT_EQ(lines[1], "ZZZ: last");
    EXPECT_EQ(lines[2], "PAGE_15_000_title: 3D Reconstruction: Select Class Averages");
    EXPECT_EQ(lines[3], "PAGE_15_001_outputExtraction: cls_final");
    EXPECT_EQ(lines[5], "PAGE_15_003_selfSearchBetaStayAway: 12.3457");   // six significant digits
    EXPECT_EQ(lines[16], "PAGE_15_014_extractRangeMin: 3");
    EXPECT_EQ(lines[19], "PAGE_15_017_extractRandomSeed: 2147483647");
    EXPECT_EQ(lines[22], "PAGE_15_020_runButtonName: sortExtractClassAverages");
    // The input's text is stored whether its pair is there or not.
    SelectSettings s = sample();
    s.input = "not_there";
    dump(s, "selfSearch");
    EXPECT_EQ(readProjectFile("proj", "PAGE_15_001_outputExtraction"), "not_there");
}

TEST_F(SelectState, EachTypeRestoresItsGroups) {
    dump(sample(), "selectClassAverages");
    const struct {
        int type;
        bool input, selfSearch, sorting, selection;
    } types[] = {{0, true, true, true, true}, {1, false, true, false, false}, {2, false, false, true, false},
                 {3, false, false, false, true}, {4, false, true, true, true}, {7, false, false, false, false}};
    const SelectSettings want = sample();
    for (const auto& t : types) {
        SelectSettings s;
        const SelectSettings fresh;
        const SelectLoad load = readSelectPageKeys("proj", 15, t.type, s);
        ASSERT_TRUE(load.ok) << t.type;
        EXPECT_EQ(load.run, t.type == 0 ? "selectClassAverages" : "") << t.type;
        EXPECT_EQ(s.input, t.input ? want.input : fresh.input) << t.type;
        EXPECT_EQ(s.selfSearch, t.selfSearch ? want.selfSearch : fresh.selfSearch) << t.type;
        EXPECT_DOUBLE_EQ(s.betaStayAway, t.selfSearch ? 12.3457 : fresh.betaStayAway) << t.type;
        EXPECT_EQ(s.sort, t.sorting ? want.sort : fresh.sort) << t.type;
        EXPECT_EQ(s.criterion, t.sorting ? want.criterion : fresh.criterion) << t.type;
        EXPECT_EQ(s.keep, t.sorting ? want.keep : fresh.keep) << t.type;
        EXPECT_EQ(s.option, t.selection ? want.option : fresh.option) << t.type;
        EXPECT_EQ(s.seed, t.selection ? want.seed : fresh.seed) << t.type;
        EXPECT_EQ(s.howMany, t.selection ? want.howMany : fresh.howMany) << t.type;
    }
}

TEST_F(SelectState, RequiredEntriesEndTheLoad) {
    // key dropped, load type -> where the load stops (-1: it passes).
    const struct {
        const char* key;
        int type;
        int stopsAt;
    } cases[] = {
        {"PAGE_15_000_title", 0, -1},   {"PAGE_15_000_title", 1, 0},
        {"PAGE_15_001_outputExtraction", 0, 1}, {"PAGE_15_001_outputExtraction", 4, -1},
        {"PAGE_15_005_sortExtractClassAveragesButton", 1, 5},   // tested in every type
        {"PAGE_15_008_sortExtractClassAveragesButton2", 3, 8},
        {"PAGE_15_003_selfSearchBetaStayAway", 2, -1},         // only when restored
        {"PAGE_15_003_selfSearchBetaStayAway", 1, 3},
        {"PAGE_15_017_extractRandomSeed", 3, 17},
        {"PAGE_15_012_useAllButton", 4, -1},                    // radios are not tested
        {"PAGE_15_020_runButtonName", 4, -1},
        {"PAGE_15_020_runButtonName", 0, 20},
    };
    for (const auto& c : cases) {
        spit("proj", "");
        dump(sample(), "selfSearch");
        drop(c.key);
        SelectSettings s;
        const SelectLoad load = readSelectPageKeys("proj", 15, c.type, s);
        EXPECT_EQ(load.ok, c.stopsAt < 0) << c.key << " " << c.type;
        EXPECT_EQ(load.failedAt, c.stopsAt) << c.key << " " << c.type;
    }
    // Nothing stored: a group load stops at the title, a full load at the input.
    spit("proj", "");
    SelectSettings s;
    EXPECT_EQ(readSelectPageKeys("proj", 15, 2, s).failedAt, 0);
    EXPECT_EQ(readSelectPageKeys("proj", 15, 0, s).failedAt, 1);
}

TEST_F(SelectState, RadiosFollowTheSelectionRule) {
    spit("proj", "");
    dump(sample(), "selectClassAverages");
    // Two radios set: the later one of the four is the one on.
    writeProjectFile("proj", "PAGE_15_012_useAllButton", "1");
    writeProjectFile("proj", "PAGE_15_016_extractRandomButton", "1");
    writeProjectFile("proj", "PAGE_15_007_sortExtractClassAveragesValue1", "much");
    writeProjectFile("proj", "PAGE_15_017_extractRandomSeed", "2.14748e+09");   // an older real form
    SelectSettings s;
    s.option = ExtractOption::interactive;
    ASSERT_TRUE(readSelectPageKeys("proj", 15, 3, s).ok);
    EXPECT_EQ(s.option, ExtractOption::random);
    EXPECT_EQ(s.seed, 2147480000);
    // None set: none on.
    for (const char* k : {"PAGE_15_012_useAllButton", "PAGE_15_016_extractRandomButton"}) writeProjectFile("proj", k, "0");
    ASSERT_TRUE(readSelectPageKeys("proj", 15, 3, s).ok);
    EXPECT_EQ(s.option, ExtractOption::none);
    ASSERT_TRUE(readSelectPageKeys("proj", 15, 2, s).ok);
    EXPECT_EQ(s.keep[0], 0);   // text that is no number gives 0
}
