// The Plot viewer page's tables and rules without a display: the menu indexing of the style and
// colour menus (b div 8, b div 13), the lists the page fills, the grid bits, the input kinds, the
// curves-per-plot counter and where the lines-per-image word comes from.
#include <gtest/gtest.h>

#include <FL/Enumerations.H>
#include <FL/Fl_Menu_Item.H>

#include <filesystem>

#include "pair_fixture.h"
#include "plot/plt_reader.h"
#include "viewers/image_header.h"
#include "viewers/plot_page_logic.h"

namespace {

TEST(PlotPageTables, StyleColourAndGridTables) {
    const int styles[] = {0, 1, 2, 3, 4, 5, 6, 127};
    for (int i = 0; i < kPlotStyleCount; ++i) EXPECT_EQ(korvexPlotStylesValues[i], styles[i]) << i;
    EXPECT_STREQ(korvexPlotStylesMenu[0], "No point");
    EXPECT_STREQ(korvexPlotStylesMenu[6], "Simple");
    EXPECT_STREQ(korvexPlotStylesMenu[7], "Points");
    const unsigned colours[] = {FL_RED,       FL_BLACK,      FL_GREEN,      FL_BLUE,         FL_CYAN,
                                FL_MAGENTA,   FL_YELLOW,     FL_DARK_RED,   FL_DARK_GREEN,   FL_DARK_BLUE,
                                FL_DARK_CYAN, FL_DARK_MAGENTA, FL_DARK_YELLOW};
    for (int i = 0; i < kPlotColourCount; ++i) EXPECT_EQ(korvexPlotColorsValues[i], colours[i]) << i;
    EXPECT_STREQ(korvexPlotColorsMenu[3], "Blue");
    EXPECT_STREQ(korvexPlotColorsMenu[12], "Dark Yellow");
    EXPECT_EQ(korvexPlotGridsValues[0], 0xF00u);
    EXPECT_EQ(korvexPlotGridsValues[1], 0xF0u);
    EXPECT_EQ(korvexPlotGridsValues[2], 0xFu);
    EXPECT_STREQ(kPlotFileKey, "PAGE_00_004_plotFileName");
}

TEST(PlotPageTables, ColoursFilledOnlyWhenEmpty) {
    korvexPlotColorsVector.clear();
    fillPlotColoursIfEmpty();
    ASSERT_EQ(korvexPlotColorsVector.size(), 13u);
    EXPECT_EQ(korvexPlotColorsVector[12], static_cast<unsigned>(FL_DARK_YELLOW));
    korvexPlotColorsVector = {FL_BLUE};
    fillPlotColoursIfEmpty();
    EXPECT_EQ(korvexPlotColorsVector, std::vector<unsigned>{FL_BLUE});
    korvexPlotColorsVector.clear();
}

TEST(PlotPageTables, MenuPicksAsTable) {
    struct Row {
        int b, items, curve, entry;
    };
    const Row rows[] = {{0, 8, 0, 0}, {7, 8, 0, 7}, {8, 8, 1, 0}, {21, 8, 2, 5},
                        {0, 13, 0, 0}, {12, 13, 0, 12}, {16, 13, 1, 3}, {38, 13, 2, 12}};
    for (const Row& r : rows) {
        const CurveMenuPick p = curveMenuPick(r.b, r.items);
        EXPECT_EQ(p.curve, r.curve) << r.b << "/" << r.items;
        EXPECT_EQ(p.entry, r.entry) << r.b << "/" << r.items;
    }
}

TEST(PlotPageTables, PicksSetTheirCurveAndGrowShortLists) {
    std::vector<int> styles(3, 6);
    EXPECT_TRUE(applyStylePick(styles, 8 + 7));   // curve 2: "Points"
    EXPECT_EQ(styles, (std::vector<int>{6, 127, 6}));
    EXPECT_TRUE(applyStylePick(styles, 4 * 8 + 1));   // curve 5 of a list of 3
    EXPECT_EQ(styles, (std::vector<int>{6, 127, 6, 6, 1}));
    EXPECT_FALSE(applyStylePick(styles, -1));

    std::vector<unsigned> colours = curveColours(2);
    EXPECT_TRUE(applyColourPick(colours, 13 + 3));   // curve 2: "Blue"
    EXPECT_EQ(colours, (std::vector<unsigned>{FL_RED, FL_BLUE}));
    EXPECT_TRUE(applyColourPick(colours, 3 * 13));   // curve 4 "Red": curve 3 gets its default
    EXPECT_EQ(colours, (std::vector<unsigned>{FL_RED, FL_BLUE, FL_GREEN, FL_RED}));
}

TEST(PlotPageTables, RadioItemsCountedInMenuOrder) {
    // Two curve submenus of three radio items each, and a toggle that does not count.
    Fl_Menu_Item items[] = {
        {"Curve 1", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
        {"a", 0, nullptr, nullptr, FL_MENU_RADIO, 0, 0, 0, 0},
        {"b", 0, nullptr, nullptr, FL_MENU_RADIO, 0, 0, 0, 0},
        {"c", 0, nullptr, nullptr, FL_MENU_RADIO, 0, 0, 0, 0},
        {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
        {"Curve 2", 0, nullptr, nullptr, FL_SUBMENU, 0, 0, 0, 0},
        {"t", 0, nullptr, nullptr, FL_MENU_TOGGLE, 0, 0, 0, 0},
        {"a", 0, nullptr, nullptr, FL_MENU_RADIO, 0, 0, 0, 0},
        {"b", 0, nullptr, nullptr, FL_MENU_RADIO, 0, 0, 0, 0},
        {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
        {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    };
    const int size = 11;
    EXPECT_EQ(radioIndexOf(items, size, &items[1]), 0);
    EXPECT_EQ(radioIndexOf(items, size, &items[3]), 2);
    EXPECT_EQ(radioIndexOf(items, size, &items[8]), 4);
    EXPECT_EQ(radioIndexOf(items, size, &items[6]), -1);   // the toggle
    EXPECT_EQ(radioIndexOf(items, size, &items[0]), -1);   // a submenu title
    EXPECT_EQ(radioIndexOf(items, size, nullptr), -1);
}

TEST(PlotPageTables, ListsOfAShownFileAndOfTheCounter) {
    const CurveTables one = pageCurveTables(2);
    EXPECT_EQ(one.styles, (std::vector<int>{6, 6, 6}));
    EXPECT_EQ(one.colours, (std::vector<unsigned>{FL_RED, FL_BLACK, FL_GREEN}));
    // One entry per curve, whatever the pages: entry c mod length is curve c's on every page.
    EXPECT_EQ(pageCurveTables(1).colours, (std::vector<unsigned>{FL_RED, FL_BLACK}));
    EXPECT_EQ(pageCurveTables(0).styles.size(), 1u);
    EXPECT_TRUE(pageCurveTables(-1).colours.empty());   // a page without points
    EXPECT_EQ(pageCurveTables(kPltCurveLimit - 1).colours.size(), static_cast<std::size_t>(kPltCurveLimit));

    EXPECT_EQ(curveColours(14).back(), static_cast<unsigned>(FL_RED));   // 13 mod 13
    EXPECT_TRUE(curveColours(0).empty());
    EXPECT_TRUE(curveStyles(-2).empty());
    EXPECT_EQ(curveStyles(6), std::vector<int>(6, 6));

    // Only the curves that have points: one point of curve 3000 gives one submenu.
    EXPECT_EQ(curveMenuLabels({0, 1, 2999}), (std::vector<std::string>{"Curve 1", "Curve 2", "Curve 3000"}));
    EXPECT_TRUE(curveMenuLabels({}).empty());
}

TEST(PlotPageTables, MenusListTheCurvesThatHavePoints) {
    imPlot data;
    data.curveNumbers = {2999, 4, 4, -1, 7, 2999, 1};
    data.plotNumbers = {0, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(curvesOnPage(data, 0), (std::vector<int>{1, 4, 2999}));
    EXPECT_EQ(curvesOnPage(data, 1), (std::vector<int>{7}));
    EXPECT_TRUE(curvesOnPage(data, 2).empty());
    // A pick in such a menu: radio count b is entry b mod k of the (b div k)-th listed curve,
    // which the tables index by its own number.
    const std::vector<int> listed{1, 4, 2999};
    EXPECT_EQ(curveRadioIndex(listed, 0, 8), 8);
    EXPECT_EQ(curveRadioIndex(listed, 2 * 8 + 7, 8), 2999 * 8 + 7);
    EXPECT_EQ(curveRadioIndex(listed, 3 * 8, 8), -1);
    EXPECT_EQ(curveRadioIndex(listed, -1, 8), -1);
    std::vector<int> styles;
    EXPECT_TRUE(applyStylePick(styles, curveRadioIndex(listed, 2 * 8 + 7, 8)));
    EXPECT_EQ(styles.size(), 3000u);
    EXPECT_EQ(styles[2999], 127);
}

TEST(PlotPageTables, CurveLooksCompareTheEntriesEachCurveTakes) {
    const std::vector<unsigned> thirteen = curveColours(13);
    const std::vector<int> none;
    // The 13 colours and no styles against the tables of a two-curve file: the same look.
    EXPECT_FALSE(curveLooksDiffer(thirteen, none, curveColours(2), curveStyles(2), 2));
    // A blue first curve left from the file before.
    EXPECT_TRUE(curveLooksDiffer({FL_BLUE, FL_BLACK}, {6, 6}, curveColours(2), curveStyles(2), 2));
    // A third curve: 2 mod 2 takes the first entry of the short list, red, where 13 colours give green.
    EXPECT_TRUE(curveLooksDiffer(thirteen, none, curveColours(2), curveStyles(2), 3));
    EXPECT_TRUE(curveLooksDiffer(thirteen, {1}, thirteen, none, 1));
    EXPECT_TRUE(curveLooksDiffer({}, {}, thirteen, none, 1));   // an empty list draws black
}

TEST(PlotPageTables, GridBitsOfTheCheckedEntries) {
    EXPECT_EQ(gridOptionOf({}), 0u);
    EXPECT_EQ(gridOptionOf({"Label grid"}), 0xF00u);
    EXPECT_EQ(gridOptionOf({"Minor grid", "Major grid"}), 0xFFu);
    EXPECT_EQ(gridOptionOf({"Label grid", "Major grid", "Minor grid", "Other"}), 0xFFFu);
    EXPECT_EQ(gridOptionOf({"label grid"}), 0u);
}

TEST(PlotPageTables, InputKindsAndCounter) {
    const std::pair<const char*, PlotInputKind> rows[] = {
        {"a.plt", PlotInputKind::Plt},     {"a.PLT", PlotInputKind::Plt},       {"b.hed", PlotInputKind::Image},
        {"b.IMG", PlotInputKind::Image},   {"c", PlotInputKind::Unknown},       {"c.txt", PlotInputKind::Unknown},
        {"d.plt/c", PlotInputKind::Unknown}, {"dir/x.img", PlotInputKind::Image}};
    for (const auto& [name, kind] : rows) EXPECT_EQ(plotInputKindOf(name), kind) << name;

    EXPECT_EQ(clampCurvesPerPlot(0, 24), 1);
    EXPECT_EQ(clampCurvesPerPlot(6, 24), 6);
    EXPECT_EQ(clampCurvesPerPlot(30, 24), 24);
    EXPECT_EQ(clampCurvesPerPlot(5, 0), 1);
    EXPECT_EQ(curvesInfoText(24), "There are a total of 24 curves in the file");
}

TEST(PlotPageTables, LinesPerImageFromTheFieldOrTheFile) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kx_plotpage_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    pair_fixture::PairSpec curves;
    curves.width = 16;
    curves.height = 1;
    curves.count = 3;
    pair_fixture::writePair((dir / "curves").string(), curves);
    pair_fixture::PairSpec images = curves;
    images.height = 2;
    images.realType = kRealTypeBig;
    pair_fixture::writePair((dir / "images").string(), images);

    // Without a field header the word is read from the file, in the file's byte order.
    EXPECT_EQ(linesPerImage(nullptr, (dir / "curves").string()), 1);
    EXPECT_EQ(linesPerImage(nullptr, (dir / "images.img").string()), 2);
    EXPECT_FALSE(linesPerImage(nullptr, (dir / "missing").string()).has_value());
    // A field header of another pair is not taken for this one.
    GetHeader other((dir / "images").string().c_str(), 1);
    EXPECT_EQ(linesPerImage(&other, (dir / "curves").string()), 1);
    EXPECT_EQ(linesPerImage(&other, (dir / "images").string()), 2);
    std::filesystem::remove_all(dir);
}

}  // namespace
