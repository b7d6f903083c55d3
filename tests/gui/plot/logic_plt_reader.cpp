// The PLT curve reader on the edge cases of its reading rules: which lines are data, the end
// marker, curve numbers, pages started by runs of text lines and the order of the page texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "plot/plt_reader.h"

namespace {

class PltReader : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kx_plt_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const std::string& body) {
        const std::string path = (dir_ / "curve.plt").string();
        std::ofstream(path, std::ios::binary) << body;
        return path;
    }
    std::filesystem::path dir_;
};

const std::string header = "Title\nVertical\nHorizontal\n";

TEST_F(PltReader, WhichLinesAreData) {
    struct Case { const char* line; bool data; double y, x; int curve; };
    const Case cases[] = {
        {"1.5 2.0 1", true, 1.5, 2.0, 0},
        {"  1.5    2.0   1  \r", true, 1.5, 2.0, 0},   // runs of spaces, trailing carriage return
        {"1.5 2.0", false, 0, 0, 0},
        {"1.5 2.0 1 7 8", false, 0, 0, 0},             // four or five numbers: text
        {"1.5\t2.0\t1", false, 0, 0, 0},               // tabs are no separators
        {"1.5\t2.0 1", false, 0, 0, 0},
        {"-3e2 +4.25 2.0", true, -300, 4.25, 1},       // a curve written as a float
        {"1.5x 2.0 1", false, 0, 0, 0},
        {"inf 2 1", false, 0, 0, 0},
        {"1e60 2 1", false, 0, 0, 0},                  // outside a float
        {"1 2 99999999999", false, 0, 0, 0},           // outside a 32-bit curve number
        {"0.1 0.2 3", true, 0.1f, 0.2f, 2},            // kept at single precision
    };
    for (const Case& c : cases) {
        imPlot data;
        std::string message;
        const int n = readPltFile(write(header + c.line + "\n"), 0, data, message);
        EXPECT_EQ(message, "");
        if (c.data) {
            ASSERT_EQ(data.xValues.size(), 1u) << c.line;
            EXPECT_EQ(data.yValues[0], c.y) << c.line;
            EXPECT_EQ(data.xValues[0], c.x) << c.line;
            EXPECT_EQ(data.curveNumbers[0], c.curve) << c.line;
            EXPECT_EQ(n, c.curve + 1);
        } else {
            EXPECT_TRUE(data.xValues.empty()) << c.line;
            EXPECT_EQ(n, 0) << c.line;
            ASSERT_EQ(data.titles.size(), 2u) << c.line;   // the line took the next text slot
        }
    }
}

TEST_F(PltReader, EndMarkerCurvesAndPages) {
    imPlot data;
    std::string message;
    // Curves 1 and 3 only; an empty line and a block of three texts start pages; "0 0 0" ends it.
    const std::string body = "1 2 3 numbers as title\nV\nH\n"
                             "1 0 1\n2 1 3\n\n3 2 1\nT2\nV2\nH2\n4 3 1\n0 0 0\n9 9 9\n";
    EXPECT_EQ(readPltFile(write(body), 0, data, message), 3);
    EXPECT_EQ(data.yValues, (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(data.curveNumbers, (std::vector<int32_t>{0, 2, 0, 0}));
    EXPECT_EQ(data.plotNumbers, (std::vector<int32_t>{0, 0, 1, 2}));
    // Slot order title, vertical, horizontal; the empty line took the second title's slot.
    EXPECT_EQ(data.titles, (std::vector<std::string>{"1 2 3 numbers as title", "", "H2"}));
    EXPECT_EQ(data.verticalTexts, (std::vector<std::string>{"V", "T2"}));
    EXPECT_EQ(data.horizontalTexts, (std::vector<std::string>{"H", "V2"}));
    EXPECT_EQ(data.nextTextSlot, 1);

    imPlot first;
    EXPECT_EQ(readPltFile(write(header + "0 0 0\n1 2 1\n"), 0, first, message), 0);
    EXPECT_TRUE(first.xValues.empty());
}

TEST_F(PltReader, SelectorKeepsOneCurve) {
    const std::string body = header + "1 0 1\n2 1 2\n3 2 2\n";
    struct Case { int selector; int result; std::size_t points; };
    const Case cases[] = {{0, 2, 3}, {2, 2, 2}, {1, 1, 1}, {5, 0, 0}, {-1, 0, 3}};
    for (const Case& c : cases) {
        imPlot data;
        std::string message;
        EXPECT_EQ(readPltFile(write(body), c.selector, data, message), c.result) << c.selector;
        EXPECT_EQ(data.xValues.size(), c.points) << c.selector;
    }
}

TEST_F(PltReader, MissingAndShortFiles) {
    imPlot data;
    std::string message;
    EXPECT_EQ(readPltFile((dir_ / "absent.img").string(), 0, data, message), 0);
    EXPECT_EQ(message, "Error opening plot file: " + (dir_ / "absent.plt").string());
    const std::string path = write("one\ntwo\n");
    EXPECT_EQ(readPltFile(path, 0, data, message), 0);
    EXPECT_EQ(message, "Short plot file: " + path);
    // The extension is replaced, and the file is left as it was.
    imPlot other;
    const std::string body = header + "1 2 1\n";
    write(body);
    EXPECT_EQ(readPltFile((dir_ / "curve.hed").string(), 0, other, message), 1);
    std::ifstream in(dir_ / "curve.plt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), body);
    EXPECT_EQ(pltMinimum({}), 0);
    EXPECT_EQ(pltMaximum({3, -1, 2}), 3);
}

}  // namespace
