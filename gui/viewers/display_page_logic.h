// The Display viewer page's rules as plain functions: the hand-off of a curve file to the Plot
// viewer and the answers typed into the profile program (the limit sliders' rules are the
// histogram's, viewers/grey_histogram.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct imFile;

// The project key through which a one-line file is handed to the Plot viewer, and its value: the
// name up to its last "." (the whole name without one) followed by ".img".
extern const char* const kPlotFileNameKey;
std::string curveHandOffName(const std::string& name);

// Whether a header record read for the input field describes curves: words present and IXLP
// (word 13 of record 1) is 1.
bool isCurveHeader(const imFile& file);

// One end of the profile line as the profile program takes it: the tile's pixel offset (from 0)
// counted from 1 and kept within 1 to `bound`.
int profileCoordinate(int offset, int bound);

// The answers of the profile program for the drawn line `line` (location, x1, y1, x2, y2 as the
// gallery's tiles report them) on the pair `input` of `lines` lines of `pixels` pixels: the pair with
// ",location", the profile file, the start and the end point as "row,column", and "*". Rows are
// bounded by `lines` (IXLP), columns by `pixels` (IYLP).
std::vector<std::string> profileAnswers(const std::string& input, const std::int32_t line[5], const std::string& plt,
                                        int lines, int pixels);
