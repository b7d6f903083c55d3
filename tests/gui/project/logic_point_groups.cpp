// Point-group codes of the project page's choice, both ways.
#include <gtest/gtest.h>

#include "pages/common/point_groups.h"

namespace {

// One label as the menu shows it, the n-fold number beside it and the code expected from both;
// rows whose label already fixes the group carry 1.
struct CodeRow {
    const char* label;
    int nfold;
    int code;
};

// The way back: a code, and the menu path and n-fold number it should select.
struct SelectRow {
    int code;
    const char* path;
    int nfold;  // 0: the n-fold field stays as it is
    // False for a code that selects no item; the path is then empty and nfold 0.
    bool given;
};

}  // namespace

// Cyclic codes are n itself. Dihedral ones append 2 to an odd n and 22 to an even one: DN with 11
// gives 112, with 6 gives 622. An empty label gives -1.
TEST(GuiPointGroups, ChosenItemsGiveTheirCodes) {
    const CodeRow rows[] = {
        {"", 1, -1},          {"No symmetry", 1, 1}, {"Octahedral", 1, 432}, {"Cubic", 1, 432},
        {"Icosahedral", 1, 532}, {"Tetrahedral", 1, 23}, {"C1", 1, 1},      {"C22", 1, 22},
        {"CN", 5, 5},         {"DN", 5, 52},         {"DN", 6, 622},       {"D2", 1, 222},
        {"D3", 1, 32},        {"D9", 1, 92},         {"22", 1, 22},        {"222", 1, 222},
        {"532", 1, 532},      {"N", 7, 7},           {"DN", 11, 112},      {"CN", 1000, 1000},
    };
    for (const CodeRow& r : rows) EXPECT_EQ(pointgroupCode(r.label, r.nfold), r.code) << r.label << " n=" << r.nfold;
}

// Codes with an item of their own select it and leave nfold 0; others fall to CN or DN with n
// filled in. 1022 loses its 22 and gives n = 10, while 100222 would need 1002, above the accepted
// 1000.
TEST(GuiPointGroups, CodesSelectTheirItems) {
    const SelectRow rows[] = {
        {0, "", 0, false},               {1, "Cyclic/C1", 0, true},        {432, "Octahedral", 0, true},     {532, "Icosahedral", 0, true},
        {23, "Tetrahedral", 0, true},    {222, "Dihedral/D2", 0, true},    {92, "Dihedral/D9", 0, true},
        {5, "Cyclic/C5", 0, true},       {22, "Cyclic/C22", 0, true},      // "Intl"/"22" shares C22's code
        {24, "Cyclic/CN", 24, true},     {30, "Cyclic/CN", 30, true},      {40, "Cyclic/CN", 40, true},
        {112, "Dihedral/DN", 11, true},  {1022, "Dihedral/DN", 10, true},  {1000, "Cyclic/CN", 1000, true},
        {1001, "", 0, false},            {-3, "", 0, false},               {100022, "Dihedral/DN", 1000, true},
        {100222, "", 0, false},   // "": nothing chosen
    };
    for (const SelectRow& r : rows) {
        const PointGroupSelection s = pointgroupSelection(r.code);
        EXPECT_EQ(s.path, r.path) << r.code;
        EXPECT_EQ(s.nfold, r.nfold) << r.code;
        EXPECT_EQ(s.given, r.given) << r.code;
    }
}

TEST(GuiPointGroups, EveryItemsCodeSelectsAnItemOfTheSameCode) {
    const auto& paths = pointgroupMenuPaths();
    ASSERT_EQ(paths.size(), 5u + 23u + 9u + 33u);
    for (const std::string& path : paths) {
        const std::string label = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        // Odd and even values, since dihedral codes differ between them.
        for (int n : {1, 2, 7, 12, 999}) {
            const int code = pointgroupCode(label, n);
            const PointGroupSelection s = pointgroupSelection(code);
            EXPECT_TRUE(s.given) << path << " n=" << n;
            // Codes are compared, not paths, because items can share one: CN with 7 comes back as
            // C7. Where nfold is 0, n stands in for the untouched field.
            EXPECT_EQ(pointgroupCode(s.label, s.nfold != 0 ? s.nfold : n), code) << path << " n=" << n;
        }
    }
}
