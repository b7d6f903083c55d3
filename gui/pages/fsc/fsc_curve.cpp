/*
 * Reads Fourier shell correlation curves from a PLT file, finds where they cross their thresholds
 * and words the outcome for the user. countFscSections checks that a file holds both kinds of plot
 * in equal number, and readFscSection picks one plot by its number. The pair of curves goes to
 * fscCrossings, and its result to fscHalfBitText or fscSigmaText, which take a resolution of -1 as
 * "no crossing". The functions share constant texts but no changing state, and each read opens the
 * file anew.
 */
#include "pages/fsc/fsc_curve.h"

#include "shell/file_door.h"
#include "shell/utilities.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Lines longer than this are cut there (the rest of the line is passed over): no PLT line of
// volcmp comes near it, and a corrupt file never makes the reader hold a huge line.
constexpr std::size_t kFscLineLimit = 4096;

// A PLT file read whole through the reading door, handed out line by line.
struct FscFile {
    std::string text;
    // Offset of the next unread character.
    std::size_t at = 0;
};

// Reads the file; the alert names it and, but for a missing one, the reason.
bool openFscFile(const std::string& path, FscFile& f, const char* head, std::string& alert) {
    const FileFault fault = readFileText(path, f.text);
    if (fault == FileFault::none) return true;
    alert = head + (fault == FileFault::missing ? path : fileFaultMessage(path, fault));
    return false;
}

// The next line without its line end; false at the end of the file.
bool fscNextLine(FscFile& f, std::string& line) {
    line.clear();
    if (f.at >= f.text.size()) return false;
    std::size_t end = f.text.find('\n', f.at);
    // A last line without a line end still counts. Afterwards `at` stands one past the size, which
    // the test above takes for the end: in "a\nb" it goes 0, 2, 4.
    if (end == std::string::npos) end = f.text.size();
    line.assign(f.text, f.at, std::min(end - f.at, kFscLineLimit));
    // Moves on from the true line end and not from the cut, so the rest of an overlong line is not
    // handed out as a line of its own.
    f.at = end + 1;
    return true;
}

bool fscBlank(char c) { return c == ' ' || c == '\t'; }

bool fscBegins(const std::string& text, const char* head) { return text.compare(0, std::strlen(head), head) == 0; }

// The text "text" begins with a number that strtod reads whole up to `end`.
bool fscWholeNumber(const std::string& text) {
    // strtod skips leading blanks, so they are refused here to keep the match exact.
    if (text.empty() || fscBlank(text[0])) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // The number must fill the whole text. isfinite turns away "inf" and "nan", which strtod reads
    // as numbers.
    return end == text.c_str() + text.size() && std::isfinite(v);
}

std::string fscFormatted(double value) { return ToString<double>(value); }

}  // namespace

const char* const kFscHalfBitTitle = "Fourier Shell Correlation - \u00bd Bit";
const char* const kFscSigmaTitle = "Fourier Shell Correlation - Sigma";
const char* const kFscHalfBitCounterTooltip =
    "Use the arrows to get the next or previous Fourier Shell Correlation - 1/2 Bit curves.";
const char* const kFscSigmaCounterTooltip =
    "Use the arrows to get the next or previous Fourier Shell Correlation - Sigma curves.";
const char* const kFscSaveTooltip = "Save the plot window as JPEG file.";

namespace {

// The two half-bit tooltips differ just in their sentence on the 0.143 criterion. The common parts
// are macros because only string literals can be joined by writing them side by side.
#define KX_FSC_HALF_BIT_HEAD                                                                                        \
    "The overall resolution achieved in the 3D volume is given by the intersection of the FSC curve (red) and the " \
    "1/2 Bit curve (blue). The 1/2 Bit information curve indicates expresses where you have already collected a "   \
    "sufficient amount of data in the final 3D reconstruction to allow a direct structural interpretation at that " \
    "resolution level. The 1/2 Bit curve is calibrated to approximately yield resolution values comparable to "     \
    "resolution values in use in X-ray crystallography (FOM).\n\nNote:\n"
#define KX_FSC_TAIL                                                                                                \
    "\n\nNote:\nUndersampling remains one of the worst sins one can commit in this field. You should never "       \
    "claim any resolution level beyond 2/3rd of the Nyquist frequency.\n\nNote:\nThe FSC is a measure to compare " \
    "the similarity of two 3D data-sets. If it is used to estimate the resolution of a 3D reconstruction you have " \
    "to make sure that the two 3D sub-volumes do not contain artificial similarities."

const char* const kHalfBitTooltipCommand =
    KX_FSC_HALF_BIT_HEAD "The horizontal blue line correlates to the 0.143 criterion." KX_FSC_TAIL;
const char* const kHalfBitTooltipPages =
    KX_FSC_HALF_BIT_HEAD "The horizontal blue line correlates to the 0.143 criterion (not suggested to use)." KX_FSC_TAIL;

#undef KX_FSC_HALF_BIT_HEAD
#undef KX_FSC_TAIL

}  // namespace

const char* const kFscSigmaTooltip =
    "The Fourier shell correlation curve is shown in red, the 3 Sigma curve in blue. The 3-sigma criterion "
    "indicates at which spatial frequency we are systematically gaining information significantly above the "
    "random noise level. Where you have to continue collecting information by adding more data of the same "
    "quality to the dataset we would certainly improve the dataset up to - and maybe even somewhat beyond - this "
    "point.\n\nNote:\nUndersampling remains one of the worst sins one can commit in this field. You should never "
    "interpret intersections beyond 2/3rd of the Nyquist frequency.\n\nNote:\nThe FSC is a measure to compare the "
    "similarity of two 3D data-sets. If it is used to estimate the resolution of a 3D reconstruction you have to "
    "make sure that the two 3D sub-volumes do not contain artificial similarities.";

const char* fscHalfBitTooltip(FscWording wording) {
    return wording == FscWording::CommandPage ? kHalfBitTooltipCommand : kHalfBitTooltipPages;
}

// "FSC - 3 Sigma" leaves "3 Sigma" after the six characters of the head, and "3" is a whole
// number, so it is a Sigma title; "FSC - x Sigma" is none. Text after " Sigma" is not looked at.
FscTitleKind fscTitleKind(const std::string& line) {
    if (fscBegins(line, "FSC - 1/2 Bit")) return FscTitleKind::HalfBit;
    if (!fscBegins(line, "FSC - ")) return FscTitleKind::NoTitle;
    const std::string rest = line.substr(6);
    const std::size_t at = rest.find(" Sigma");
    if (at == std::string::npos || !fscWholeNumber(rest.substr(0, at))) return FscTitleKind::NoTitle;
    return FscTitleKind::Sigma;
}

// The plots are numbered with the two kinds taking turns. False with an alert means that the file
// could not be read; false without one means a number below 1 or a file that ends right after the
// title. A plot that is not there gives true with empty curves. On false the caller's curves are
// left as they were.
bool readFscSection(const std::string& path, int curveNumber, FscCurvePair& curves, std::string& alert) {
    alert.clear();
    FscFile f;
    if (!openFscFile(path, f, "Error opening plot file: ", alert)) return false;
    if (curveNumber <= 0) return false;
    const FscTitleKind wanted = curveNumber % 2 == 1 ? FscTitleKind::HalfBit : FscTitleKind::Sigma;
    // Number 1 is the first half-bit plot, 2 the first Sigma plot and 5 the third half-bit plot,
    // as (5 + 1) / 2 = 3.
    const int count = (curveNumber + 1) / 2;
    std::string line;
    int seen = 0;
    while (seen < count) {
        if (!fscNextLine(f, line)) {
            curves = FscCurvePair{};
            return true;
        }
        if (fscTitleKind(line) == wanted) ++seen;
    }
    // Two lines stand between the title and the data and are passed over unread.
    for (int skip = 0; skip < 2; ++skip)
        if (!fscNextLine(f, line)) return false;
    curves = FscCurvePair{};
    // A row holds the value, the frequency and the curve's number, so "0.98 0.05 1" adds the point
    // x = 0.05, y = 0.98 to the FSC curve. The next line that begins with "FSC", or a row with
    // fewer than three columns, ends the plot.
    while (fscNextLine(f, line)) {
        trim(line);
        if (fscBegins(line, "FSC")) break;
        std::size_t blank = 0;
        while (blank < line.size() && !fscBlank(line[blank])) ++blank;
        if (blank == line.size()) break;
        const double value = std::strtod(line.substr(0, blank).c_str(), nullptr);
        std::string rest = line.substr(blank);
        ltrim(rest);
        std::size_t second = 0;
        while (second < rest.size() && !fscBlank(rest[second])) ++second;
        if (second == rest.size()) break;
        const double frequency = std::strtod(rest.substr(0, second).c_str(), nullptr);
        std::string number = rest.substr(second);
        trim(number);
        const long curve = std::strtol(number.c_str(), nullptr, 10);
        // Curve 1 is the correlation itself; rows with another number go to the criterion.
        if (curve == 1) {
            curves.fscX.push_back(frequency);
            curves.fscY.push_back(value);
        } else {
            curves.criterionX.push_back(frequency);
            curves.criterionY.push_back(value);
        }
    }
    return true;
}

bool countFscSections(const std::string& path, FscSectionCounts& counts, std::string& alert) {
    counts = FscSectionCounts{};
    alert.clear();
    FscFile f;
    if (!openFscFile(path, f, "Error opening FSC PLT file: ", alert)) return false;
    std::string line;
    while (fscNextLine(f, line)) {
        const FscTitleKind kind = fscTitleKind(line);
        if (kind == FscTitleKind::HalfBit) ++counts.halfBit;
        if (kind == FscTitleKind::Sigma) ++counts.sigma;
    }
    // One missing kind is enough for this alert, even when the other kind is there.
    if (counts.halfBit == 0 || counts.sigma == 0) {
        alert = "No usable plots found in FSC PLT file: " + path;
        return false;
    }
    // With equal counts each number from 1 to twice the count finds a title in readFscSection;
    // with unequal ones the numbers of the rarer kind would run out first.
    if (counts.halfBit != counts.sigma) {
        alert = "Inconsistent number of plots in FSC PLT file: " + path;
        return false;
    }
    return true;
}

namespace {

// Where the straight lines through two points of each curve meet; false when they do not (parallel
// lines, or a line without extent).
bool fscLinesMeet(double fx0, double fy0, double fx1, double fy1, double cx0, double cy0, double cx1, double cy1,
               double& x, double& y) {
    // Equal frequencies would make the slope a division by zero.
    if (fx0 == fx1 || cx0 == cx1) return false;
    const double a = (fy0 - fy1) / (fx0 - fx1);
    const double b = (cy0 - cy1) / (cx0 - cx1);
    if (a == b) return false;
    // Solves fy0 + a (x - fx0) = cy0 + b (x - cx0) for x. An FSC line from (0.1, 0.8) to (0.2,
    // 0.4) has a = -4; with a flat criterion at 0.5, b = 0 and x = -0.7 / -4 = 0.175, y = 0.5. The
    // lines are endless here: it is the caller's test for a change of side that puts the point
    // between the two samples when both curves share their frequencies.
    x = (cy0 - b * cx0 - fy0 + a * fx0) / (a - b);
    y = fy0 + a * (x - fx0);
    return std::isfinite(x) && std::isfinite(y);
}

}  // namespace

// Works on samples in file order and takes the first crossing of each threshold. neverBelow is
// only cleared here, never set, so it relies on the value a fresh FscCrossings starts with.
FscCrossings fscCrossings(const FscCurvePair& curves) {
    FscCrossings c;
    const auto& fx = curves.fscX;
    const auto& fy = curves.fscY;
    const auto& cx = curves.criterionX;
    const auto& cy = curves.criterionY;
    // No curve: axes 0 to 1, nothing crosses, and nothing says the data reach the last shell.
    if (fx.empty()) {
        c.neverBelow = false;
        return c;
    }
    // Until a finite frequency has been seen the limits hold no data, so the first one sets both
    // of them.
    bool any = false;
    for (double x : fx) {
        if (!std::isfinite(x)) continue;
        if (!any || x < c.xMin) c.xMin = x;
        if (!any || x > c.xMax) c.xMax = x;
        any = true;
    }
    // Without one finite frequency the curve is treated like an empty one.
    if (!any) {
        c.xMin = 0;
        c.xMax = 1;
        c.neverBelow = false;
        return c;
    }
    // Frequencies from 0 to 0.5 give a span of 0.5, an axis from -0.01 to 0.51 and a two-thirds
    // limit of about 0.333. The span stands in for the Nyquist frequency, which fits a curve that
    // runs from 0 up to it.
    c.span = std::fabs(c.xMax - c.xMin);
    c.axisXMin = c.xMin - 0.02 * c.span;
    c.axisXMax = c.xMax + 0.02 * c.span;
    c.twoThirdsNyquist = 2.0 / 3.0 * c.span;

    // The curves are compared index by index, so the points that one has beyond the other are left
    // out.
    const std::size_t pairs = std::min(fx.size(), cx.size());
    // Pairs that end in the first tenth of the range are passed over, so a crossing near the
    // origin is not taken for the resolution. For 0 to 0.5 the search starts with the pair that
    // reaches 0.05.
    const double skipBelow = fx.front() + 0.1 * (fx.back() - fx.front());
    for (std::size_t j = 0; j + 1 < pairs; ++j) {
        if (fx[j + 1] < skipBelow) continue;
        // Stands before the tests that skip a pair, so a criterion value of 0 at the pair's start
        // does not hide a curve that then falls below.
        if (fy[j + 1] < cy[j + 1]) c.neverBelow = false;
        if (cy[j] == 0) continue;
        // A change of side counts in both directions, upwards as well as downwards.
        const bool change = (fy[j] > cy[j] && fy[j + 1] < cy[j + 1]) || (fy[j] < cy[j] && fy[j + 1] > cy[j + 1]);
        if (!change) continue;
        double x, y;
        // Lines that do not meet in a finite point leave the search going with the next pair.
        if (!fscLinesMeet(fx[j], fy[j], fx[j + 1], fy[j + 1], cx[j], cy[j], cx[j + 1], cy[j + 1], x, y)) continue;
        c.crossingFrequency = x;
        c.crossingValue = y;
        // The resolution is the inverse of the frequency, 0.25 giving 4. A frequency of 0 or less
        // sets no resolution, which also avoids the division by zero.
        if (x > 0) c.criterionResolution = 1.0 / x;
        break;
    }
    // The fixed threshold needs no criterion curve, so this search covers the whole FSC curve, the
    // first tenth included.
    for (std::size_t j = 0; j + 1 < fx.size(); ++j) {
        const double a = fy[j] - 0.143, b = fy[j + 1] - 0.143;
        if (!((a < 0 && b > 0) || (a > 0 && b < 0))) continue;
        // Linear interpolation between the two samples: from (0.2, 0.243) to (0.3, 0.043) x = 0.2
        // + (-0.1)(0.1) / (-0.2) = 0.25, a resolution of 4. The values lie on different sides of
        // 0.143, so the divisor is not zero.
        const double x = fx[j] + (0.143 - fy[j]) * (fx[j + 1] - fx[j]) / (fy[j + 1] - fy[j]);
        c.frequency0143 = x;
        if (x > 0) c.resolution0143 = 1.0 / x;
        break;
    }
    return c;
}

// With a two-thirds limit of 0.333, a half-bit crossing at 0.25 is reported under "Resolution" as
// 4. One at 0.4 is reported as 2.5 under "Cross points", with the marker asked for and the advice
// on the pixel size added. The wording changes line breaks and a remark, not the decisions.
FscText fscHalfBitText(const FscCrossings& c, FscWording wording) {
    FscText t;
    const bool command = wording == FscWording::CommandPage;
    const char* undersampled = command ? "Data is undersampled. Redo the analysis with a smaller pixel size"
                                       : "Data is undersampled.\nRedo the analysis with a smaller pixel size";
    const bool criterion = c.criterionResolution != -1, fixed = c.resolution0143 != -1;
    // A curve that stays above its threshold up to the end has no resolution to give: the data
    // reach the last shell, so the pixel size limits them (on every page the same advice).
    if (!criterion && !fixed) {
        t.text = c.neverBelow ? undersampled : "No resolution found";
        return t;
    }
    // The comparison counts only for a crossing that gave a resolution.
    const bool criterionAbove = criterion && c.crossingFrequency > c.twoThirdsNyquist;
    const bool fixedAbove = fixed && c.frequency0143 > c.twoThirdsNyquist;
    // One crossing beyond the limit is enough to change the heading and ask for the marker, even
    // when the other lies below it.
    if (c.twoThirdsNyquist < c.crossingFrequency || c.twoThirdsNyquist < c.frequency0143) {
        t.text = "\nCross points\n\n";
        t.twoThirdsNyquistMarker = true;
    } else {
        t.text = "Resolution\n\n";
    }
    if (criterion) {
        t.text += fscFormatted(c.criterionResolution);
        t.text += criterionAbove ? " A (1/2 Bit criterion) > 2/3 Nyquist frequency\n\n" : " \u212b (\u00bd Bit criterion)\n\n";
    }
    if (fixed) {
        t.text += fscFormatted(c.resolution0143);
        if (fixedAbove)
            t.text += " \u212b (0.143 criterion) > 2/3 Nyquist frequency\n\n";
        else
            t.text += command ? " \u212b (0.143 criterion)" : " \u212b (0.143 criterion - not suggested)";
    }
    // The advice comes once at the end, also when both crossings lie beyond the limit.
    if (criterionAbove || fixedAbove) t.text += undersampled;
    return t;
}

// Uses the crossing with the criterion curve alone; the 0.143 results play no part here.
FscText fscSigmaText(const FscCrossings& c, FscWording wording) {
    FscText t;
    const bool command = wording == FscWording::CommandPage;
    const char* undersampled =
        command ? "Data is probably undersampled. In such a case redo the analysis with a smaller pixel size."
                : "Data is probably undersampled.\nIn such a case redo the analysis with a smaller pixel size.";
    // Without a crossing, neverBelow tells a curve that stayed at or above the criterion from one
    // that did not: the first gets the advice on the pixel size, the second is told that
    // information is lacking.
    if (c.criterionResolution == -1) {
        t.text = c.neverBelow ? undersampled : "Not enough information collected";
        return t;
    }
    // A crossing exactly at the limit still counts as below it.
    if (c.crossingFrequency > c.twoThirdsNyquist) {
        t.twoThirdsNyquistMarker = true;
        t.text = "\nCross point\n\n";
        t.text += fscFormatted(c.criterionResolution);
        t.text += " \u212b > 2/3 Nyquist frequency\n\n";
        t.text += undersampled;
    } else {
        t.text = "Enough information collected until\n\n";
        t.text += fscFormatted(c.criterionResolution);
        t.text += " \u212b";
    }
    return t;
}

// The prefix "run1" gives "run1_fsc.jpg"; an empty prefix adds no underscore.
std::string fscProposedJpegName(const std::string& prefix) {
    return prefix.empty() ? std::string("fsc.jpg") : prefix + "_fsc.jpg";
}

namespace {

// Changes the first occurrence only. A text without it comes back as it was and nothing reports
// this, so the phrases searched for below must match the tooltip constants to the letter.
std::string fscReplaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

// Works on a copy, so the plain wording does not reach the shared tooltip that fscHalfBitTooltip
// hands out.
std::string fscHalfBitTabTooltip(bool plainWording) {
    std::string t = fscHalfBitTooltip(FscWording::FscPages);
    if (plainWording) t = fscReplaced(t, "indicates expresses where", "indicates where");
    return "The Fourier Shell Correlation and the 1/2 Bit curves are shown here.\n\n" + t;
}

// Adapts the spelling of the criterion to the tab's own first sentence; kFscSigmaTooltip itself
// stays unchanged.
std::string fscSigmaTabTooltip() {
    return "The Fourier Shell Correlation and the 3 Sigma curves are shown here.\n\n" +
           fscReplaced(kFscSigmaTooltip, "The 3-sigma criterion", "The 3 Sigma criterion");
}
