// The PLT curve reader on the edge cases of its reading rules: which lines are data, the end
// marker, curve numbers, pages started by runs of text lines and the order of the page texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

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

// Numbers are read in place where they are plain decimals and the general way otherwise; either
// way a data line's values are those of strtod at single precision, and a token is taken exactly
// when it reads whole as a float. Tokens at the edges of the in-place reading, then random ones.
TEST_F(PltReader, NumbersReadAsStrtodReadsThem) {
    struct Case { const char* token; bool number; };
    const Case cases[] = {
        {"0", true}, {"-0", true}, {"0.000", true}, {"0e9999", true}, {"+1.5", true}, {"-.5", true}, {"5.", true},
        {"1e+5", true}, {"1E-5", true}, {"1e", false}, {"e5", false}, {".", false}, {"-", false}, {"1.5.3", false},
        {"1e-37", true}, {"1e-38", false}, {"1e-50", false}, {"3.4e38", true}, {"3.5e38", false},
        {"9007199254740993", true}, {"1234567890123456789", true}, {"12345678901234567890123", true},
        {"0.1234567890123456789012345", true}, {"123e22", true}, {"123e-22", true}, {"7e23", true}, {"7e-23", true},
        {"0.000000000000000000000000000000001", true}, {"00000000000000000000000012.5", true},
    };
    // One file of lines "TOKEN 2 1" and "2 TOKEN 1"; the points expected are those of the numbers.
    std::string body = header;
    std::vector<double> ys, xs;
    std::vector<std::string> tokens;
    const auto add = [&](const std::string& token, bool number) {
        body += token + " 2 1\n2 " + token + " 1\n";
        if (!number) return;
        const double v = static_cast<float>(std::strtod(token.c_str(), nullptr));
        ys.insert(ys.end(), {v, 2});
        xs.insert(xs.end(), {2, v});
        tokens.insert(tokens.end(), {token, token});
    };
    for (const Case& c : cases) add(c.token, c.number);
    std::mt19937 random(27);
    for (int i = 0; i < 3000; ++i) {
        std::string t = random() % 4 == 0 ? "-" : "";
        for (int d = static_cast<int>(random() % 12); d > 0; --d) t += static_cast<char>('0' + random() % 10);
        t += ".";
        for (int d = 1 + static_cast<int>(random() % 12); d > 0; --d) t += static_cast<char>('0' + random() % 10);
        if (random() % 3 == 0) t += "e" + std::to_string(static_cast<int>(random() % 60) - 30);
        errno = 0;
        std::strtof(t.c_str(), nullptr);
        add(t, errno != ERANGE);
    }
    imPlot data;
    std::string message;
    readPltFile(write(body), 0, data, message);
    ASSERT_EQ(data.yValues.size(), ys.size());
    for (std::size_t i = 0; i < ys.size(); ++i) {
        EXPECT_EQ(data.yValues[i], ys[i]) << tokens[i];
        EXPECT_EQ(data.xValues[i], xs[i]) << tokens[i];
        EXPECT_EQ(std::signbit(data.yValues[i]), std::signbit(ys[i])) << tokens[i];
    }
}

TEST_F(PltReader, CurveNumbersAndLongLines) {
    // The curve is the leading whole part of its token, as strtol reads it.
    struct Case { const char* token; bool data; int curve; };
    const Case cases[] = {{"1", true, 0}, {"007", true, 6}, {"-0", true, -1}, {"+3", true, 2}, {"2.9", true, 1},
                          {"1e3", true, 0}, {".5", true, -1}, {"100000", true, 99999}, {"-7", true, -8},
                          {"2147483648", false, 0}, {"1x", false, 0}};
    for (const Case& c : cases) {
        imPlot data;
        std::string message;
        readPltFile(write(header + "1 2 " + c.token + "\n"), -1, data, message);
        ASSERT_EQ(data.curveNumbers.size(), c.data ? 1u : 0u) << c.token;
        if (c.data) {
            EXPECT_EQ(data.curveNumbers[0], c.curve) << c.token;
        }
    }
    // A text line longer than a read block, lines ending in CR LF, and a last line without a line end.
    const std::string longText(3 << 20, 'x');
    imPlot data;
    std::string message;
    EXPECT_EQ(readPltFile(write(header + "1 0 1\r\n" + longText + "\n2 1 2\r\n3 2 2"), 0, data, message), 2);
    EXPECT_EQ(data.yValues, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(data.plotNumbers, (std::vector<int32_t>{0, 1, 1}));
    ASSERT_EQ(data.titles.size(), 2u);
    EXPECT_EQ(data.titles[1], longText);
    // Room is reserved from the file's first lines; a file of long text lines keeps none to spare.
    EXPECT_LE(data.xValues.capacity(), data.xValues.size() + 1024);
}

// A curve number above the bound fails the whole file, with the line named: no plot is made of
// the file's other points, and no table is sized by the number.
TEST_F(PltReader, CurveNumbersAboveTheBoundAreRefused) {
    for (const char* token : {"100001", "999999999", "2147483647", "100001.5"}) {
        SCOPED_TRACE(token);
        imPlot data;
        std::string message;
        const std::string path = write(header + "1 0 1\n\n  1 1 " + std::string(token) + "  \n2 1 1\n");
        EXPECT_EQ(readPltFile(path, 0, data, message), 0);
        EXPECT_EQ(message, "Curve number above " + std::to_string(kPltCurveLimit) + " in line 6 of plot file " + path +
                               ": 1 1 " + token);
        EXPECT_TRUE(data.xValues.empty() && data.curveNumbers.empty() && data.plotNumbers.empty());
    }
    imPlot data;
    std::string message;
    EXPECT_EQ(readPltFile(write(header + "1 1 " + std::to_string(kPltCurveLimit) + "\n"), 0, data, message),
              kPltCurveLimit);
    EXPECT_EQ(message, "");
}

}  // namespace
