// The parsed content of one PLT curve file and its reader: data lines of ordinate, abscissa and
// curve number; every run of text lines starts a new plot page and fills the page texts in the
// order title, vertical-axis text, horizontal-axis text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct imPlot {
    std::vector<double> xValues;          // second number of each accepted data line (single precision)
    std::vector<double> yValues;          // first number
    std::vector<int32_t> plotNumbers;     // plot page of each point, from 0
    std::vector<int32_t> curveNumbers;    // curve of each point, from 0
    std::vector<double> extraValues1;     // not filled by the reader
    std::vector<double> extraValues2;
    std::vector<std::string> titles;
    std::vector<std::string> horizontalTexts;
    std::vector<std::string> verticalTexts;
    int32_t nextTextSlot = 0;             // 0 titles, 1 verticalTexts, 2 horizontalTexts
};

// The largest curve number a PLT file may hold: the plots keep per-curve tables and menus.
inline constexpr int kPltCurveLimit = 100000;

// The largest PLT file the reader takes (some ten million points), and its longest line.
inline constexpr std::int64_t kPltFileLimit = std::int64_t{256} << 20;
inline constexpr std::size_t kPltLineLimit = std::size_t{16} << 20;

// True when the token reads completely as one float: no leading white space, nothing left over, in
// the range of a float.
bool pltNumberToken(const std::string& token);

// Reads the PLT file `name` (its extension replaced by ".plt") into `data`. Returns the highest
// curve number of the file with selector 0 (or below), with a selector above 0 that curve number
// when it has points; 0 on failure or when no point was accepted. `message` receives the alert
// for a file that cannot be opened (with the reason, but for a missing one: something that is no
// regular file, one the user may not read, one beyond kPltFileLimit), cannot be read whole (a line
// beyond kPltLineLimit, a failed read), holds fewer than three lines, or names a curve above
// kPltCurveLimit (then no point is kept) ("" otherwise).
int readPltFile(const std::string& name, int selector, imPlot& data, std::string& message);

// Smallest and largest entry of a list; 0 for an empty list.
double pltMinimum(const std::vector<double>& values);
double pltMaximum(const std::vector<double>& values);
