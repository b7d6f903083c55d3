// The display's arithmetic: counters and movie sums, the fit zoom, data pixels at a forced size,
// markers, picks and their file, box sizes and the contrast choices.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "viewers/display_logic.h"
#include "viewers/gallery_layout.h"
#include "viewers/image_header.h"
#include "pair_fixture.h"

namespace {

std::string tempDir() {
    char tmpl[] = "/tmp/kx_display_XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "/tmp";
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(GuiDisplayLogic, CounterRangesAndLargeSteps) {
    const struct {
        int first, last, count, min, max, large;
    } cases[] = {
        {0, 0, 99, 1, 99, 10},   {0, 0, 100, 1, 100, 10}, {0, 0, 250, 1, 250, 25},
        {-3, 5, 100, 1, 5, 10},  {101, 0, 250, 101, 250, 15}, {0, 0, 1, 1, 1, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const DisplayCounter d = displayCounter(c.first, c.last, c.count);
        EXPECT_EQ(d.minimum, c.min);
        EXPECT_EQ(d.maximum, c.max);
        EXPECT_EQ(d.value, c.min);
        EXPECT_EQ(d.largeStep, c.large);
    }
    // 48 frames of 8 per movie: six sums, large step 0; sum 3 starts at frame 17.
    const DisplayCounter m = movieSumCounter(48, 8, 9);
    EXPECT_EQ(m.maximum, 6);
    EXPECT_EQ(m.largeStep, 0);
    EXPECT_EQ(m.value, 6);
    EXPECT_EQ(movieSumCounter(800, 8, 1).largeStep, 10);
    EXPECT_EQ(movieSumCounter(5, 8, 1).maximum, 1);
    EXPECT_EQ(displayFileLocation(3, 0, 8), 17);
    EXPECT_EQ(displayFileLocation(105, 100, 1), 5);
    EXPECT_EQ(displayFileLocation(7, -4, 1), 7);  // a negative offset is not taken
    EXPECT_EQ(movieSumMessage(8), "Showing micrograph movie sum(s) (8 frames per movie)");
}

TEST(GuiDisplayLogic, FitZoomAndTip) {
    // 800 x 622 with controls: view 792 x 594.
    EXPECT_DOUBLE_EQ(fitZoom(792, 594, 4096, 4096), 588.0 / 4096);
    EXPECT_EQ(fitZoom(792, 594, 786, 588), 0.0);
    EXPECT_DOUBLE_EQ(fitZoom(792, 594, 1000, 100), 786.0 / 1000);
    EXPECT_EQ(fitZoom(792, 594, 0, 0), 0.0);
    EXPECT_EQ(zoomTipText(1.0, 1.0), "100.0 %");
    EXPECT_EQ(zoomTipText(0.05, 1.0), "5.0 %");
    EXPECT_EQ(zoomedSize(4096, 588.0 / 4096), 588);
}

TEST(GuiDisplayLogic, DataPixelsAtAForcedSize) {
    imFile f;
    f.width = 200;
    f.height = 100;
    DataPixel p = dataPixelAt(50, 30, 0.5, f);
    EXPECT_EQ(p.column, 100);
    EXPECT_EQ(p.row, 60);
    // Shown at 200 x 100, stored at 800 x 400: four data pixels per shown pixel.
    f.resized = true;
    f.dataWidth = 800;
    f.dataHeight = 400;
    p = dataPixelAt(50, 30, 0.5, f);
    EXPECT_EQ(p.column, 400);
    EXPECT_EQ(p.row, 240);
    EXPECT_DOUBLE_EQ(dataLength(10, 0.5, f), 80.0);
    EXPECT_EQ(pixelTipText({4, 9}, 1.5), "X:5 Y:10 Value:1.500000");
}

TEST(GuiDisplayLogic, MarkerLinesAndBoxes) {
    double row = 0, column = 0;
    int location = 0;
    const struct {
        const char* line;
        MarkerLine kind;
        int location;
    } cases[] = {
        {"  12.5   7 3 trailing", MarkerLine::Marker, 3},
        {"1 2 3x", MarkerLine::Marker, 3},
        {"", MarkerLine::Skip, 0},
        {"1 2", MarkerLine::Skip, 0},
        {"   17   ", MarkerLine::Skip, 0},
        {"1 2 0", MarkerLine::End, 0},
        {"1 2 -4", MarkerLine::End, 0},
        {"1 2 x", MarkerLine::End, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(parseMarkerLine(c.line, row, column, location), c.kind);
        if (c.kind == MarkerLine::Marker) {
            EXPECT_EQ(location, c.location);
        }
    }
    parseMarkerLine("-0.5 10.5 1", row, column, location);
    MarkerBox b = markerBox(100, 50, row, column, 20);
    EXPECT_EQ(b.x, 101);
    EXPECT_EQ(b.y, 39);
    EXPECT_EQ(b.size, 20);
    b = markerBox(0, 0, 30, 30, 21);
    EXPECT_EQ(b.x, 20);

    const std::string dir = tempDir();
    const std::string plt = dir + "/markers.plt";
    writeText(plt, "10 10 1\n20 20 1\n\n5 5\n30 40 2\n0 0 0\n50 50 2\n");
    std::vector<MarkerBox> boxes;
    ASSERT_TRUE(readMarkers(plt, 2, 0, 0, 20, boxes));
    ASSERT_EQ(boxes.size(), 1u);  // the list ends at location 0
    EXPECT_EQ(boxes[0].x, 30);
    EXPECT_EQ(boxes[0].y, 20);
    boxes.clear();
    ASSERT_TRUE(readMarkers(plt, 1, 0, 0, 20, boxes));
    EXPECT_EQ(boxes.size(), 2u);  // the empty and the two-field line are skipped
    EXPECT_FALSE(readMarkers(dir + "/none.plt", 1, 0, 0, 20, boxes));
    // a file read before is read again once it changed: rewritten, replaced or gone
    writeText(plt, "10 10 1\n20 20 1\n70 80 2\n");
    boxes.clear();
    ASSERT_TRUE(readMarkers(plt, 2, 0, 0, 20, boxes));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].x, 70);
    writeText(plt + ".new", "11 12 2\n");
    std::rename((plt + ".new").c_str(), plt.c_str());
    boxes.clear();
    ASSERT_TRUE(readMarkers(plt, 2, 0, 0, 20, boxes));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].x, 2);
    boxes.clear();
    EXPECT_TRUE(readMarkers(plt, 1, 0, 0, 20, boxes));
    EXPECT_TRUE(boxes.empty());
    std::remove(plt.c_str());
    EXPECT_FALSE(readMarkers(plt, 2, 0, 0, 20, boxes));

    MarkerSettings remembered;
    remembered.file = plt;
    MarkerSettings s = markerPassSettings({}, true, true, remembered);
    EXPECT_EQ(s.file, plt);
    EXPECT_EQ(s.location, 1);
    EXPECT_EQ(s.size, 20);
    EXPECT_EQ(s.colour, 88u);
    remembered.offset = 10;
    remembered.square = true;
    MarkerSettings args;
    args.location = 12;
    s = markerPassSettings(args, true, false, remembered);
    EXPECT_EQ(s.location - s.offset, 2);
    EXPECT_TRUE(s.square);
    EXPECT_FALSE(s.cross);
    std::filesystem::remove_all(dir);
}

TEST(GuiDisplayLogic, PicksAddAndRemove) {
    PickList p;
    const imFile plain;
    EXPECT_TRUE(addOrRemovePick(p, 99, 49, 1.0, 64, plain));
    EXPECT_FALSE(addOrRemovePick(p, 99, 49, 1.0, 64, plain));  // the same place removes it
    EXPECT_TRUE(p.x.empty());
    // zoom 0.5, box 64: the square is drawn 32 image pixels either side, and a press inside it
    // removes the pick.
    EXPECT_TRUE(addOrRemovePick(p, 99, 99, 0.5, 64, plain));  // (198, 198)
    EXPECT_EQ(p.x[0], 198);
    EXPECT_TRUE(addOrRemovePick(p, 116, 99, 0.5, 64, plain));  // (232, 198): 34 away, kept
    EXPECT_FALSE(addOrRemovePick(p, 113, 113, 0.5, 64, plain));  // (226, 226): inside the first's square
    ASSERT_EQ(p.x.size(), 1u);
    EXPECT_EQ(p.x[0], 232);
}

// At a forced size the picks are kept in image pixels, drawn where they were made, and removed by
// a press inside the square as drawn.
TEST(GuiDisplayLogic, PicksAtAForcedSizeInImagePixels) {
    imFile f;
    f.resized = true;
    f.width = 1024;      // shown at zoom 1
    f.height = 512;
    f.dataWidth = 4096;  // the image
    f.dataHeight = 2048;
    PickList p;
    EXPECT_TRUE(addOrRemovePick(p, 99, 59, 0.5, 200, f));
    ASSERT_EQ(p.x.size(), 1u);
    EXPECT_EQ(p.x[0], 792);   // 99 / 0.5 x 4: the pressed pixel
    EXPECT_EQ(p.y[0], 472);
    const ShownPick s = shownPick(p.x[0], p.y[0], 200, 0.5, f);
    EXPECT_EQ(s.x, 99);
    EXPECT_EQ(s.y, 59);
    EXPECT_EQ(s.width, 25);   // 200 image pixels at a quarter, halved
    EXPECT_EQ(s.height, 25);
    // Just outside the drawn square: a second pick; just inside: the first goes.
    EXPECT_TRUE(addOrRemovePick(p, s.x + s.width / 2 + 2, s.y, 0.5, 200, f));
    p.x.pop_back();
    p.y.pop_back();
    EXPECT_FALSE(addOrRemovePick(p, s.x + s.width / 2 - 2, s.y - s.height / 2 + 1, 0.5, 200, f));
    EXPECT_TRUE(p.x.empty());
}

TEST(GuiDisplayLogic, PickFile) {
    EXPECT_EQ(pickFileName("", "mic/run.1.img"), "mic/run.1.plt");
    EXPECT_EQ(pickFileName("p_picks.plt", "x.img"), "p_picks.plt");
    EXPECT_EQ(formatPickLine(0, 12, 3), "         0         12          3");

    const std::string dir = tempDir();
    const std::string path = dir + "/picks.plt";
    // Lines that are no picks the view can hold (a location below 1, notes, numbers past 32 bits, NaN)
    // and the picks of other locations are kept byte for byte; so is a real coordinate still picked.
    const std::string old = formatPickLine(1, 2, 1) + "\n" + formatPickLine(3, 4, 3) + "\n\n" + "7 8\n" +
                            formatPickLine(5, 6, 0) + "\n" + "1 1 junk\n" + "# my note 1\n" + "100.7 50.2 3\n" +
                            "1e10 5 3\n" + "nan 7 3\n" + "4 4 -2\r\n" + formatPickLine(9, 10, 5) + "\n";
    writeText(path, old);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    bool any = false;
    PickList back;
    ASSERT_TRUE(readPickFile(path, 3, back, any));
    EXPECT_TRUE(any);
    EXPECT_EQ(back.x, (std::vector<int>{4, 50})) << "only the picks a view can hold are read";
    EXPECT_EQ(back.y, (std::vector<int>{3, 101}));
    std::string error;
    ASSERT_TRUE(writePickFile(path, 3, back, error)) << error;
    EXPECT_EQ(readText(path), old) << "the picks as read write nothing new";
    struct stat same {};
    ASSERT_EQ(stat(path.c_str(), &same), 0);
    EXPECT_EQ(before.st_ino, same.st_ino) << "an unchanged file is not rewritten";

    // (3, 4) removed, (101, 50) kept where it was, two new picks at the end.
    PickList picks;
    picks.x = {50, 20, 0};
    picks.y = {101, 0, 30};
    ASSERT_TRUE(writePickFile(path, 3, picks, error)) << error;
    std::string expected = old;
    expected.erase(expected.find(formatPickLine(3, 4, 3) + "\n"), 33);
    expected += formatPickLine(0, 20, 3) + "\n" + formatPickLine(30, 0, 3) + "\n";
    EXPECT_EQ(readText(path), expected);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);  // replaced by rename

    ASSERT_TRUE(readPickFile(path, 3, back, any));
    EXPECT_EQ(back.x, (std::vector<int>{50, 20, 0}));
    EXPECT_EQ(back.y, (std::vector<int>{101, 0, 30}));  // row 0 survives

    // A micrograph without picks loses its pick lines, nothing else; a missing file is created.
    ASSERT_TRUE(writePickFile(path, 3, PickList{}, error));
    std::string without = expected;
    without.erase(without.find("100.7 50.2 3\n"), 13);
    without.erase(without.size() - 66);
    EXPECT_EQ(readText(path), without);
    EXPECT_FALSE(readPickFile(dir + "/none.plt", 1, back, any));
    ASSERT_TRUE(writePickFile(dir + "/new.plt", 2, picks, error));
    ASSERT_TRUE(readPickFile(dir + "/new.plt", 2, back, any));
    EXPECT_EQ(back.x.size(), 3u);
    // An unwritable directory fails with a reason and leaves nothing behind.
    EXPECT_FALSE(writePickFile(dir + "/no/such/dir/p.plt", 2, picks, error));
    EXPECT_FALSE(error.empty());
    // Something else than a file at the name is left as it is, and the reason says what it is.
    std::filesystem::create_directory(dir + "/folder.plt");
    ASSERT_EQ(::mkfifo((dir + "/pipe.plt").c_str(), 0644), 0);
    for (const char* name : {"folder.plt", "pipe.plt"}) {
        const std::string at = dir + "/" + name;
        errno = EAGAIN;   // what an earlier call may have left
        EXPECT_FALSE(writePickFile(at, 2, picks, error)) << name;
        EXPECT_EQ(error, "cannot read " + at + ": not a regular file");
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/folder.plt"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir + "/pipe.plt"));
    std::filesystem::remove_all(dir);
}

TEST(GuiDisplayLogic, BoxSizes) {
    EXPECT_EQ(boxSizeTable().size(), 98u);
    const struct {
        int typed, snapped;
    } cases[] = {{100, 100}, {105, 108}, {110, 108}, {114, 108}, {5000, 4096}, {20000, 10000}, {2, 4}, {4, 4}, {-7, 4}};
    for (const auto& c : cases) EXPECT_EQ(closestBoxSize(c.typed), c.snapped) << c.typed;
    EXPECT_EQ(boxSizeWarning(105, "Box size"),
              "\nThe value you have chosen (105) for the \"Box size\"\nhas been superseded by the closest "
              "factorizable value (for FFTs).\n\n");
}

TEST(GuiDisplayLogic, DefaultParticleBoxes) {
    const struct {
        std::int64_t particle, lines;
        bool read;
        int box;
    } cases[] = {{150, 4096, true, 200}, {100, 4096, true, 128}, {150, 180, true, 200}, {600, 512, true, 200},
                 {300, 4096, true, 400}, {0, 4096, true, 200},   {-5, 4096, true, 200}, {150, 4096, false, 200},
                 {3, 4096, true, 4},     {4000000000LL, 1000000000LL, true, 10000}};
    for (const auto& c : cases) EXPECT_EQ(defaultParticleBox(c.particle, c.lines, c.read), c.box) << c.particle << " " << c.lines;
}

TEST(GuiDisplayLogic, ContrastItems) {
    const GlobalLimits stats{-10, 10, -3, 3, -4, 4};
    ContrastSettings current;
    const struct {
        ContrastItem item;
        double givenMin, givenMax;
        bool withStats;
        double min, max;
        bool sigma;
        double factor;
        bool needs;
    } cases[] = {
        {ContrastItem::LocalMinMax, 0, 0, false, 0, 0, false, 0.0, false},
        {ContrastItem::Local3Sigma, 0, 0, false, 0, 0, true, 3.0, false},
        {ContrastItem::Local4Sigma, 0, 0, false, 0, 0, true, 4.0, false},
        {ContrastItem::GlobalMinMax, 0, 5, false, 0, 5, false, 4.0, false},  // given limits: no statistics
        {ContrastItem::Global3Sigma, 0, 5, false, 0, 5, false, 4.0, false},
        {ContrastItem::Global3Sigma, 0, 0, false, 0, 0, false, 4.0, true},
        {ContrastItem::GlobalMinMax, 0, 0, true, -10, 10, false, 0.0, false},
        {ContrastItem::Global3Sigma, 0, 0, true, -3, 3, true, 3.0, false},
        {ContrastItem::Global4Sigma, 0, 0, true, -4, 4, true, 4.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.item) * 10 + c.withStats);
        const ContrastSettings s = applyContrastItem(c.item, current, c.givenMin, c.givenMax, c.withStats ? &stats : nullptr);
        EXPECT_EQ(s.minimum, c.min);
        EXPECT_EQ(s.maximum, c.max);
        EXPECT_EQ(s.sigmaContrast, c.sigma);
        EXPECT_EQ(s.sigmaFactor, c.factor);
        EXPECT_EQ(s.needsStatistics, c.needs);
        EXPECT_FALSE(s.fieldsActive);
    }
    current.minimum = current.maximum = 7;
    ContrastSettings s = applyContrastItem(ContrastItem::Interactive, current, 0, 0, nullptr);
    EXPECT_EQ(s.minimum, 6);
    EXPECT_EQ(s.maximum, 8);
    EXPECT_TRUE(s.fieldsActive);

    double lo = 9, hi = 8;
    EXPECT_FALSE(acceptLimits(lo, hi, true, 0.001));
    EXPECT_DOUBLE_EQ(lo, 7.999);
    lo = 3;
    EXPECT_TRUE(acceptLimits(lo, hi, true, 0.001));
    lo = 5, hi = 2;
    EXPECT_FALSE(acceptLimits(lo, hi, false, 0.001));
    EXPECT_DOUBLE_EQ(hi, 5.001);
}

TEST(GuiDisplayLogic, PixelValueOfEveryTypeInBothOrders) {
    const std::string dir = tempDir();
    // Two images of 4 x 3; location 2, row 1, column 3 holds -7 (PACK: 250).
    for (const char* type : {"PACK", "INTG", "LONG", "REAL"}) {
        for (std::uint32_t order : {kRealTypeLittle, kRealTypeBig}) {
            SCOPED_TRACE(std::string(type) + (order == kRealTypeBig ? " big" : " little"));
            pair_fixture::PairSpec spec;
            spec.type = type;
            spec.count = 2;
            spec.realType = order;
            std::vector<double> values(24, 1.0);
            values[12 + 1 * 4 + 3] = std::string(type) == "PACK" ? 250 : (std::string(type) == "REAL" ? -7.25 : -7);
            const std::string base = dir + "/p" + type + std::to_string(order);
            pair_fixture::writePair(base, spec, values);
            ReadHeader header(base, 1);
            ASSERT_TRUE(header.file && header.file->valid);
            double v = 0;
            ASSERT_TRUE(readPixelValue(*header.file, 2, {1, 3}, v));
            EXPECT_DOUBLE_EQ(v, values[12 + 1 * 4 + 3]);
            ASSERT_TRUE(readPixelValue(*header.file, 1, {0, 0}, v));
            EXPECT_DOUBLE_EQ(v, 1.0);
            EXPECT_FALSE(readPixelValue(*header.file, 1, {3, 0}, v));  // outside the image
            EXPECT_FALSE(readPixelValue(*header.file, 3, {0, 0}, v));  // beyond the data
            EXPECT_EQ(v, 0.0);
        }
    }
    std::filesystem::remove_all(dir);
}
