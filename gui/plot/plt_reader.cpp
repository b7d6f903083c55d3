#include "plot/plt_reader.h"

#include "plot/huge_pages.h"
#include "shell/file_door.h"
#include "shell/utilities.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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

namespace {

bool spaceChar(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A visible ASCII character, which is no blank in any locale.
bool visibleAscii(char c) { return c > ' ' && c < 127; }

std::string_view stripped(std::string_view s) {
    if (s.empty() || (visibleAscii(s.front()) && visibleAscii(s.back()))) return s;
    std::size_t b = 0, e = s.size();
    while (b < e && spaceChar(s[b])) ++b;
    while (e > b && spaceChar(s[e - 1])) --e;
    return s.substr(b, e - b);
}

void addText(imPlot& data, const std::string& text) {
    switch (data.nextTextSlot) {
        case 0: data.titles.push_back(text); break;
        case 1: data.verticalTexts.push_back(text); break;
        default: data.horizontalTexts.push_back(text); break;
    }
    data.nextTextSlot = data.nextTextSlot >= 2 || data.nextTextSlot < 0 ? 0 : data.nextTextSlot + 1;
}

// A plain decimal token ("-12.5", "0.001", "4.2e-05") whose value one multiplication or division
// of exact doubles gives correctly rounded, as strtod gives it: at most 2^53 in its digits, a
// power of ten of at most 22 either way; zero so written is zero. False for anything else,
// which is left to the general reading.
bool plainDecimal(const char* p, const char* const end, double& value) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const auto isDigit = [](char c) { return static_cast<unsigned>(c - '0') < 10; };
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    // Up to 19 digits, leading zeros included, cannot overflow 64 bits.
    std::uint64_t digits = 0;
    const char* const first = p;
    for (; p < end && isDigit(*p); ++p) digits = digits * 10 + static_cast<unsigned>(*p - '0');
    std::ptrdiff_t count = p - first;
    int scale = 0;
    if (p < end && *p == '.') {
        const char* const fraction = ++p;
        for (; p < end && isDigit(*p); ++p) digits = digits * 10 + static_cast<unsigned>(*p - '0');
        scale = -static_cast<int>(p - fraction);
        count += p - fraction;
    }
    if (count == 0 || count > 19) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool down = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+')) ++p;
        const char* const exponentStart = p;
        int exponent = 0;
        for (; p < end && isDigit(*p) && p - exponentStart < 4; ++p) exponent = exponent * 10 + (*p - '0');
        if (p == exponentStart) return false;
        scale += down ? -exponent : exponent;
    }
    if (p != end) return false;
    if (digits == 0) {
        value = negative ? -0.0 : 0.0;
        return true;
    }
    if (digits > (std::uint64_t{1} << 53) || scale < -22 || scale > 22) return false;
    const double magnitude = scale >= 0 ? static_cast<double>(digits) * kPowers[scale]
                                        : static_cast<double>(digits) / kPowers[-scale];
    value = negative ? -magnitude : magnitude;
    return true;
}

// One number token read as strtod reads it, when pltNumberToken takes it. The common token (no
// leading "+", well inside a float's normal range) is read in place; any other goes the general
// way, so that the same tokens are taken and give the same values.
bool numberToken(std::string_view token, double& value) {
    if (token.empty()) return false;
    if (plainDecimal(token.data(), token.data() + token.size(), value)) return true;
    if (token[0] != '+') {
        const char* const end = token.data() + token.size();
        double d = 0;
        const auto [ptr, ec] = std::from_chars(token.data(), end, d, std::chars_format::general);
        const double a = std::fabs(d);
        // "inf" and "nan" fail the range test and are refused below, as are the digits-only
        // underflows and overflows of a float.
        if (ec == std::errc() && ptr == end && a >= 1e-37 && a <= 1e38) {
            value = d;
            return true;
        }
    }
    const std::string copy(token);
    if (!pltNumberToken(copy)) return false;
    value = std::strtod(copy.c_str(), nullptr);
    return true;
}

// The curve number of a token: its leading integer part as strtol reads it, when the token is a
// number and that part fits 32 bits.
bool curveToken(std::string_view token, int& curve) {
    const std::size_t sign = !token.empty() && token[0] == '-' ? 1 : 0;
    const std::size_t digits = token.size() - sign;
    if (digits >= 1 && digits <= 9 &&
        std::all_of(token.begin() + static_cast<std::ptrdiff_t>(sign), token.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
        std::from_chars(token.data(), token.data() + token.size(), curve);
        return true;
    }
    const std::string copy(token);
    if (!pltNumberToken(copy)) return false;
    errno = 0;
    const long value = std::strtol(copy.c_str(), nullptr, 10);
    // A curve number outside the 32-bit range is no curve of ours: the line is text.
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return false;
    curve = static_cast<int>(value);
    return true;
}

struct DataLine {
    double ordinate = 0, abscissa = 0;
    int curve = 0;
};

// A data line holds exactly three numbers separated by spaces (runs of blanks after the first);
// anything else is a text line. The line comes stripped.
bool parseDataLine(std::string_view line, DataLine& out) {
    const std::size_t s1 = line.find(' ');
    if (s1 == std::string_view::npos) return false;
    const std::string_view first = line.substr(0, s1);
    std::string_view rest = line.substr(s1 + 1);
    const std::size_t from = rest.find_first_not_of(" \t\n\v\f\r");
    rest.remove_prefix(from == std::string_view::npos ? rest.size() : from);
    const std::size_t s2 = rest.find(' ');
    if (s2 == std::string_view::npos) return false;
    const std::string_view second = rest.substr(0, s2);
    const std::string_view third = stripped(rest.substr(s2 + 1));
    return numberToken(first, out.ordinate) && numberToken(second, out.abscissa) && curveToken(third, out.curve);
}

// The lines of a file as getline gives them, read in large blocks and handed out in place, within
// kPltFileLimit bytes and kPltLineLimit a line.
class LineSource {
public:
    // `size`: the file's size; a small file gets a small block.
    LineSource(InputFile& in, std::int64_t size)
        : in_(in), buffer_(size > 0 ? static_cast<std::size_t>(std::min<std::int64_t>(size + 1, 1 << 20)) : 1 << 16) {}
    // What ended the lines before the file's end ("too large", "not readable"), none otherwise.
    FileFault fault() const { return fault_; }
    // Lines a byte in the first block read (0 before it or for an empty stream).
    double lineDensity() const { return density_; }
    // The next line without its line end; false after the last one.
    bool next(std::string_view& line) {
        for (;;) {
            const char* const at = buffer_.data() + begin_;
            if (const void* nl = std::memchr(at, '\n', end_ - begin_)) {
                const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(nl) - at);
                line = std::string_view(at, length);
                begin_ += length + 1;
                return true;
            }
            if (eof_) {
                if (begin_ == end_) return false;
                line = std::string_view(at, end_ - begin_);
                begin_ = end_;
                return true;
            }
            // The unfinished line moves to the front; a line longer than the block widens it, up
            // to the longest line taken.
            std::memmove(buffer_.data(), at, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            if (end_ == buffer_.size()) {
                if (end_ > kPltLineLimit) return stop(FileFault::tooLarge);
                buffer_.resize(std::min(buffer_.size() * 2, kPltLineLimit + 1));
            }
            const std::size_t wanted = buffer_.size() - end_;
            const std::int64_t got = in_.readSome(buffer_.data() + end_, wanted, offset_);
            if (got < 0) return stop(FileFault::notReadable);
            offset_ += got;
            // The file may have grown since it was opened.
            if (offset_ > kPltFileLimit) return stop(FileFault::tooLarge);
            end_ += static_cast<std::size_t>(got);
            if (static_cast<std::size_t>(got) < wanted) eof_ = true;
            if (!counted_ && end_ > 0) {
                counted_ = true;
                const std::size_t lines = static_cast<std::size_t>(std::count(buffer_.data(), buffer_.data() + end_, '\n'));
                density_ = static_cast<double>(lines) / static_cast<double>(end_);
            }
        }
    }

private:
    bool stop(FileFault fault) {
        fault_ = fault;
        begin_ = end_ = 0;
        eof_ = true;
        return false;
    }
    InputFile& in_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    std::int64_t offset_ = 0;
    FileFault fault_ = FileFault::none;
    bool eof_ = false;
    bool counted_ = false;
    double density_ = 0;
};

}  // namespace

int readPltFile(const std::string& file, int selector, imPlot& data, std::string& message) {
    message.clear();
    const std::string name = cutExtension(file) + ".plt";
    // Through the reading door: a FIFO, a directory or a device under the name is refused at
    // once, as is a file beyond the reader's bound.
    InputFile in(name);
    const FileFault opened = in.isOpen() && in.size() > kPltFileLimit ? FileFault::tooLarge : in.fault();
    if (opened != FileFault::none) {
        message = "Error opening plot file: " + (opened == FileFault::missing ? name : fileFaultMessage(name, opened));
        return 0;
    }
    const std::int64_t size = in.size();
    LineSource lines(in, size);
    const auto unread = [&] {
        message = "Error reading plot file: " + fileFaultMessage(name, lines.fault());
        data.xValues = {};
        data.yValues = {};
        data.plotNumbers = {};
        data.curveNumbers = {};
        return 0;
    };
    std::string_view line;
    for (int i = 0; i < 3; ++i) {
        if (!lines.next(line)) {
            if (lines.fault() != FileFault::none) return unread();
            message = "Short plot file: " + name;
            return 0;
        }
        std::string text(line);
        rtrim(text);
        ltrim(text);
        addText(data, text);
    }
    data.xValues.clear();
    data.yValues.clear();
    data.plotNumbers.clear();
    data.curveNumbers.clear();
    // Room for the points the file's size and its first lines promise, so that millions of
    // points are not moved again and again as the lists grow; what is left over goes at the end.
    if (size > 0) {
        const double expected = lines.lineDensity() * static_cast<double>(size) * 1.02 + 16;
        // No data line is shorter than six bytes ("1 2 3" and its line end).
        const double most = static_cast<double>(size) / 6 + 1;
        const std::size_t room = static_cast<std::size_t>(std::min(expected, most));
        data.xValues.reserve(room);
        data.yValues.reserve(room);
        data.plotNumbers.reserve(room);
        data.curveNumbers.reserve(room);
        plotPreferHugePages(data.xValues);
        plotPreferHugePages(data.yValues);
        plotPreferHugePages(data.plotNumbers);
        plotPreferHugePages(data.curveNumbers);
    }
    bool textSeen = false;
    int page = 0;
    int result = 0;
    bool selectedSeen = false;
    std::int64_t lineNumber = 3;
    while (lines.next(line)) {
        ++lineNumber;
        line = stripped(line);
        DataLine point;
        if (!parseDataLine(line, point)) {
            addText(data, std::string(line));
            textSeen = true;
            continue;
        }
        const float fx = static_cast<float>(point.abscissa), fy = static_cast<float>(point.ordinate);
        if (fx == 0.0f && fy == 0.0f && point.curve == 0) break;
        if (point.curve > kPltCurveLimit) {
            message = "Curve number above " + std::to_string(kPltCurveLimit) + " in line " +
                      std::to_string(lineNumber) + " of plot file " + name + ": " + std::string(line);
            data.xValues = {};
            data.yValues = {};
            data.plotNumbers = {};
            data.curveNumbers = {};
            return 0;
        }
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
    if (lines.fault() != FileFault::none) return unread();
    if (selector > 0 && selectedSeen) result = selector;
    if (data.xValues.capacity() > data.xValues.size() + data.xValues.size() / 4 + 1024) {
        data.xValues.shrink_to_fit();
        data.yValues.shrink_to_fit();
        data.plotNumbers.shrink_to_fit();
        data.curveNumbers.shrink_to_fit();
    }
    return result;
}

double pltMinimum(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

double pltMaximum(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}
