// The gallery's arithmetic: tile sizes, pages, counters, labels and the marked locations.
#include <gtest/gtest.h>

#include <algorithm>

#include "viewers/gallery_layout.h"

TEST(GuiGalleryLayout, TilesFitTheArea) {
    const struct {
        int iw, ih, aw, ah;
        double zoom;
        int tw, th, shown, columns, rows;
    } cases[] = {
        {100, 50, 500, 300, 1.0, 102, 52, 100, 4, 5},
        {100, 50, 500, 300, 0.5, 51, 26, 50, 9, 11},
        {50, 400, 500, 300, 1.0, 39, 300, 37, 12, 1},     // taller than the area: the height decides
        {1000, 1000, 500, 300, 1.0, 300, 300, 298, 1, 1},  // larger than the area
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.iw * 1000 + c.ih);
        const TileGeometry g = galleryTiles(c.iw, c.ih, c.aw, c.ah, c.zoom);
        EXPECT_EQ(g.tileWidth, c.tw);
        EXPECT_EQ(g.tileHeight, c.th);
        EXPECT_EQ(g.shownWidth, c.shown);
        EXPECT_DOUBLE_EQ(g.displayScale, static_cast<double>(c.shown) / c.iw);
        EXPECT_EQ(g.columns, c.columns);
        EXPECT_EQ(g.rows, c.rows);
    }
    EXPECT_EQ(galleryTiles(0, 10, 100, 100, 1.0).columns, 0);
}

TEST(GuiGalleryLayout, PagesAndCounters) {
    const struct {
        int a, count, offset, first, last, perPage;
        int shownFirst, shownLast, step;
    } pages[] = {
        {1, 150, 0, 0, 0, 20, 1, 20, 21},     // one larger on the first page
        {21, 150, 0, 0, 0, 20, 21, 40, 20},
        {141, 150, 0, 0, 0, 20, 141, 150, 10},
        {0, 150, 0, 0, 0, 20, 1, 20, 21},     // location 0 starts at 1
        {1, 100, 0, 0, 5, 20, 1, 5, 6},       // lastLocation 5
        {1, 1, 0, 0, 0, 20, 1, 1, 2},
        {1, 192, -128, 0, 64, 20, 1, 20, 21}, // a volume's sections, shown from 1
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.a * 1000 + p.count);
        const GalleryPage g = galleryPage(p.a, p.count, p.offset, p.first, p.last, p.perPage);
        EXPECT_EQ(g.first, p.shownFirst);
        EXPECT_EQ(g.last, p.shownLast);
        EXPECT_EQ(g.pageStep, p.step);
    }
    const CounterSetup c150 = galleryCounter(0, 0, 150);
    EXPECT_EQ(c150.minimum, 1);
    EXPECT_EQ(c150.maximum, 150);
    EXPECT_EQ(c150.largeStep, 15);
    EXPECT_EQ(galleryCounter(0, 5, 100).maximum, 5);
    EXPECT_EQ(galleryCounter(0, 0, 50).largeStep, 10);
    EXPECT_EQ(galleryCounter(0, 0, 7).largeStep, 7);
    const CounterSetup limited = galleryCounter(5, 10, 100);   // reaches the last location
    EXPECT_EQ(limited.minimum, 5);
    EXPECT_EQ(limited.maximum, 10);

    // The zoom window runs over the shown locations.
    const CounterSetup z = zoomCounter(3, 192, -128, 0, 64);
    EXPECT_EQ(z.minimum, 1);
    EXPECT_EQ(z.maximum, 64);
    EXPECT_EQ(z.value, 3);
    EXPECT_EQ(z.largeStep, 32);
    EXPECT_EQ(zoomCounter(1, 150, 0, 0, 0).largeStep, 10);
    EXPECT_EQ(zoomCounter(1, 5000, 0, 0, 0).largeStep, 100);
}

TEST(GuiGalleryLayout, LabelsAndMarks) {
    EXPECT_EQ(angleLabel(10.5f, -20.5f, 359.4f, true, false, false, false), "11,-21,359");
    EXPECT_EQ(angleLabel(10.5f, -20.5f, 359.4f, false, false, true, true), "-21");
    EXPECT_EQ(angleLabel(1e30f, 0, 0, false, true, false, false), "2147483647");
    EXPECT_EQ(angleLabel(1, 2, 3, false, false, false, false), "");
    EXPECT_EQ(tileLabelSize(14, 0.5), 7);
    EXPECT_EQ(tileLabelSize(14, 0.1), 2);
    EXPECT_EQ(zoomTipText(0.5, 1.0), "50.0 %");
    EXPECT_EQ(zoomTipText(1.0, 0.25), "25.0 % (Double-click image for full resolution)");

    std::vector<int> marked;
    for (int loc : {7, 3, 5, 3}) toggleMark(marked, loc);
    EXPECT_EQ(marked, (std::vector<int>{7, 5}));
    std::vector<int> sorted = marked;
    std::sort(sorted.begin(), sorted.end(), sortMarked);
    EXPECT_EQ(sorted, (std::vector<int>{5, 7}));
}

TEST(GuiGalleryLayout, ControlBarMakesRoomForItsTexts) {
    // a wide gallery keeps the thirds and the quarter
    GalleryBar wide = galleryBar(921, 16, 57, 40, 12);
    EXPECT_EQ(wide.height, 20);
    EXPECT_EQ(wide.locationWidth, 307);
    EXPECT_EQ(wide.labelWidth, 63);
    EXPECT_EQ(wide.contrastX, 307);
    EXPECT_EQ(wide.contrastWidth, 2 * 921 / 3 - 921 / 4);
    EXPECT_EQ(wide.zoomWidth, 230);
    EXPECT_EQ(wide.menuWidth, 70);
    const struct {
        int W, textHeight, locationText, menuText, menuSize;
    } cases[] = {{466, 16, 57, 50, 12}, {466, 21, 73, 66, 16}, {300, 21, 73, 66, 16}, {921, 21, 73, 66, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.W);
        const GalleryBar b = galleryBar(c.W, c.textHeight, c.locationText, c.menuText, c.menuSize);
        EXPECT_GE(b.height, c.textHeight);
        // the counter's arrows, 15 % of it each, as wide as a line of text is high
        EXPECT_GE((b.locationWidth - b.labelWidth) * 15 / 100, std::max(16, c.textHeight));
        EXPECT_GE(b.labelWidth, c.locationText);
        EXPECT_GE(b.menuWidth, c.menuText + ((c.menuSize - 3) & -2) + 6);
        // the contrast part ends where the zoom part begins, or before
        EXPECT_EQ(b.contrastX, b.locationWidth);
        EXPECT_LE(b.contrastX + b.contrastWidth, c.W - b.zoomWidth);
    }
    // a bar too narrow for the texts: the location part takes it all, nothing is negative
    const GalleryBar tiny = galleryBar(200, 21, 73, 66, 16);
    EXPECT_EQ(tiny.locationWidth, 200);
    EXPECT_EQ(tiny.contrastWidth, 0);
    EXPECT_EQ(tiny.zoomWidth, 0);
}

// The foot row of a tile: the texts lie side by side within the tile at the largest size that lets
// them, in a row of at most a third of the tile, else the angles in a row of their own above the
// number; a header text that cannot fit at the smallest size is left out; a tile too small for its
// number in a third of its height shows none, and its header texts alone.
TEST(GuiGalleryLayout, TileFootKeepsItsTextsApartWithinTheTile) {
    // each character 0.6 of the size wide, a line 1.25 of it high
    const auto measure = [](const std::string& t, int size, bool) {
        return TextSize{static_cast<int>(t.size() * size * 6 / 10), size * 5 / 4};
    };
    const struct {
        int tile;
        const char* number;
        const char* angles;
        const char* member;
        int size;          // expected
        bool numberShown, angleShown, memberShown, above;
    } cases[] = {
        {120, "7", "12,90,4", "2", 14, true, true, true, false},      // room for all at the normal size
        {62, "12", "", "", 14, true, false, false, false},            // the normal size in a tile of 62
        {60, "123", "37", "", 14, true, true, false, false},          // a beta angle beside a three-digit number
        {60, "123", "37,0,53", "", 8, true, true, false, false},      // smaller until the angles fit beside it
        {40, "123", "37,0,53", "", 9, true, true, false, true},       // the angles above the number
        {40, "7", "", "", 10, true, false, false, false},             // no higher than a third of the tile
        {30, "123", "37,0,53", "1", 6, true, true, true, true},       // all at the smallest size, the angles above
        {24, "123", "37,0,53", "", 6, true, false, false, false},     // no room for the angles: the number alone
        {20, "123", "37,0,53", "1", 6, false, false, false, false},   // a tile too small even for its number
        {18, "1", "90", "", 10, false, true, false, false},         // no number, its beta angle alone in the foot row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tile) + " " + c.number + " " + c.angles);
        const TileFoot f = tileFoot(c.tile, c.tile, 14, c.number, c.angles, c.member, measure);
        EXPECT_EQ(f.number, c.numberShown);
        EXPECT_EQ(f.angles, c.angleShown);
        EXPECT_EQ(f.member, c.memberShown);
        if (!f.number && !f.angles && !f.member) continue;
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(f.angleUp > 0, c.above);
        EXPECT_LE(f.height + f.angleUp, c.tile - 2);
        int numberEnd = 1;
        if (f.number) {
            EXPECT_LE(measure(c.number, f.size, true).height, f.height);
            EXPECT_LE(f.height, std::max(1, (c.tile - 2) / 3));
            numberEnd = 1 + 3 + measure(c.number, f.size, true).width;
            EXPECT_LE(numberEnd, c.tile - 1);
            EXPECT_LE(1 + f.numberWidth, c.tile - 1);
        }
        if (f.angles) {   // the text 2 in from either side of its box
            EXPECT_GE(f.angleX + 2, f.angleUp > 0 ? 1 : numberEnd + 2);
            EXPECT_LE(f.angleX + f.angleWidth - 2, f.member && f.angleUp == 0 ? f.memberX : c.tile - 1);
        }
        if (f.member) {
            EXPECT_GE(f.memberX + 2, numberEnd + 2);
            EXPECT_LE(f.memberX + f.memberWidth, c.tile - 1);
        }
    }
}

// One gallery page, one size of its tiles' texts: the size the tile that needs the smallest gets.
TEST(GuiGalleryLayout, AGalleryPageLaysEveryTileAtOneSize) {
    const auto measure = [](const std::string& t, int size, bool) {
        return TextSize{static_cast<int>(t.size() * size * 6 / 10), size * 5 / 4};
    };
    const auto texts = [](std::vector<const char*> numbers, const char* angles = "") {
        std::vector<FootTexts> out;
        for (const char* n : numbers) out.push_back({n, angles, ""});
        return out;
    };
    // tiles 16 wide: "9" holds the normal size, "10" and "11" only 9
    EXPECT_EQ(galleryFootSize(16, 62, 14, texts({"9"}), measure), 14);
    EXPECT_EQ(galleryFootSize(16, 62, 14, texts({"8", "9", "10", "11"}), measure), 9);
    for (const FootTexts& t : texts({"8", "9", "10", "11"}))
        EXPECT_EQ(tileFoot(16, 62, 9, t.number, t.angles, t.member, measure).size, 9);
    // the angles of one tile lower the page's size for all
    std::vector<FootTexts> mixed = texts({"1", "2"});
    mixed[1].angles = "37,0,53";
    const int size = galleryFootSize(60, 60, 14, mixed, measure);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(tileFoot(60, 60, size, "1", "", "", measure).size, 10);
    // tiles too small for any number: the size asked for, no number drawn
    EXPECT_EQ(galleryFootSize(18, 18, 14, texts({"1", "2"}), measure), 14);
    EXPECT_FALSE(tileFoot(18, 18, 14, "1", "", "", measure).number);
}
