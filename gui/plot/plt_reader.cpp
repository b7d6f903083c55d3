#include "plot/plt_reader.h"

#include "shell/utilities.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

bool pltNumberToken(const std::string& token) {
    if (token.empty() || std::isspace(static_cast<unsigned char>(token[0]))) return false;
    // A stream reads digits, signs, a point and an exponent only (no "inf", "nan" or hex floats).
    for (char c : token) {
        if (std::strchr("0123456789+-.eE", c) == nullptr || c == '\0') return false;
    }
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(token.c_str(), &end);
    (void)v;
    if (end != token.c_str() + token.size()) return false;
    return errno != ERANGE;
}

static void stripBoth(std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    s = s.substr(b, e - b);
}

static void addText(imPlot& data, const std::string& text) {
    switch (data.nextTextSlot) {
        case 0: data.titles.push_back(text); break;
        case 1: data.verticalTexts.push_back(text); break;
        default: data.horizontalTexts.push_back(text); break;
    }
    data.nextTextSlot = data.nextTextSlot >= 2 || data.nextTextSlot < 0 ? 0 : data.nextTextSlot + 1;
}

namespace {
struct DataLine {
    double ordinate = 0, abscissa = 0;
    int curve = 0;
};

// A data line holds exactly three numbers separated by spaces; anything else is a text line.
bool parseDataLine(const std::string& line, DataLine& out) {
    const std::size_t s1 = line.find(' ');
    if (s1 == std::string::npos) return false;
    const std::string first = line.substr(0, s1);
    if (!pltNumberToken(first)) return false;
    std::string rest = line.substr(s1 + 1);
    rest.erase(0, rest.find_first_not_of(" \t\n\v\f\r") == std::string::npos ? rest.size()
                                                                              : rest.find_first_not_of(" \t\n\v\f\r"));
    const std::size_t s2 = rest.find(' ');
    if (s2 == std::string::npos) return false;
    const std::string second = rest.substr(0, s2);
    if (!pltNumberToken(second)) return false;
    std::string third = rest.substr(s2 + 1);
    stripBoth(third);
    if (!pltNumberToken(third)) return false;
    errno = 0;
    const long curve = std::strtol(third.c_str(), nullptr, 10);
    // A curve number outside the 32-bit range is no curve of ours: the line is text.
    if (errno == ERANGE || curve > INT_MAX || curve < INT_MIN) return false;
    out.ordinate = std::strtod(first.c_str(), nullptr);
    out.abscissa = std::strtod(second.c_str(), nullptr);
    out.curve = static_cast<int>(curve);
    return true;
}
}  // namespace

int readPltFile(const std::string& file, int selector, imPlot& data, std::string& message) {
    message.clear();
    const std::string name = cutExtension(file) + ".plt";
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        message = "Error opening plot file: " + name;
        return 0;
    }
    std::string line;
    for (int i = 0; i < 3; ++i) {
        if (!std::getline(in, line)) {
            message = "Short plot file: " + name;
            return 0;
        }
        rtrim(line);
        ltrim(line);
        addText(data, line);
    }
    data.xValues.clear();
    data.yValues.clear();
    data.plotNumbers.clear();
    data.curveNumbers.clear();
    bool textSeen = false;
    int page = 0;
    int result = 0;
    bool selectedSeen = false;
    while (std::getline(in, line)) {
        stripBoth(line);
        DataLine point;
        if (!parseDataLine(line, point)) {
            addText(data, line);
            textSeen = true;
            continue;
        }
        const float fx = static_cast<float>(point.abscissa), fy = static_cast<float>(point.ordinate);
        if (fx == 0.0f && fy == 0.0f && point.curve == 0) break;
        if (!(point.curve == selector || selector < 1)) continue;
        if (selector == 0) result = std::max(result, point.curve);
        if (selector > 0) selectedSeen = true;
        if (textSeen) {
            ++page;
            textSeen = false;
        }
        data.xValues.push_back(fx);
        data.yValues.push_back(fy);
        data.curveNumbers.push_back(point.curve - 1);
        data.plotNumbers.push_back(page);
    }
    if (selector > 0 && selectedSeen) result = selector;
    return result;
}

double pltMinimum(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

double pltMaximum(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}
