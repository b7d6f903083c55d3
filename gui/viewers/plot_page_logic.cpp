/*
 * Holds the lookup tables behind the Plot page's menus and turns menu picks, page data and file
 * names into the lists and numbers used for drawing. A picked item goes through radioIndexOf to a
 * radio count, through curveRadioIndex from the curves listed in the menu to a numbering over
 * curves from 0, and then to applyStylePick or applyColourPick, which edit the list they are
 * given. The per-curve lists are read modulo their length, so a short list still gives each curve
 * an entry. The three shared globals carry the current choices between pages.
 */
#include "viewers/plot_page_logic.h"

#include <FL/Enumerations.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/filename.H>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "plot/plt_reader.h"
#include "shell/utilities.h"
#include "shell/header_access.h"
#include "viewers/image_header.h"

const char* const korvexPlotStylesMenu[kPlotStyleCount] = {"No point",      "Round",   "Square", "Up triangle",
                                                           "Down triangle", "Diamond", "Simple", "Points"};
// Paired by index with the menu names above, so both must keep the same order. The last entry
// shows why the index cannot stand in for the value: "Points" is index 7 but value 127.
const int korvexPlotStylesValues[kPlotStyleCount] = {0, 1, 2, 3, 4, 5, 6, 127};

const char* const korvexPlotColorsMenu[kPlotColourCount] = {
    "Red",       "Black",      "Green",     "Blue",         "Cyan",       "Magenta", "Yellow",
    "Dark Red",  "Dark Green", "Dark Blue", "Dark Cyan", "Dark Magenta", "Dark Yellow"};
const unsigned korvexPlotColorsValues[kPlotColourCount] = {88, 56, 63, 216, 223, 248, 95, 72, 60, 136, 140, 152, 76};
// Ties the literal numbers to FLTK's own names, so a mismatch stops the build instead of drawing
// wrong colours.
static_assert(FL_RED == 88 && FL_BLACK == 56 && FL_GREEN == 63 && FL_BLUE == 216 && FL_CYAN == 223 &&
              FL_MAGENTA == 248 && FL_YELLOW == 95 && FL_DARK_RED == 72 && FL_DARK_GREEN == 60 &&
              FL_DARK_BLUE == 136 && FL_DARK_CYAN == 140 && FL_DARK_MAGENTA == 152 && FL_DARK_YELLOW == 76);

const char* const korvexPlotGridsMenu[kPlotGridCount] = {"Label grid", "Major grid", "Minor grid"};
// The three masks share no bit, so they can be ORed together and still be told apart.
const unsigned korvexPlotGridsValues[kPlotGridCount] = {0xF00, 0xF0, 0xF};

std::vector<int> korvexPlotStylesVector;
std::vector<unsigned> korvexPlotColorsVector;
unsigned korvexPlotGridsOption = 0;

const char* const kPlotFileKey = "PAGE_00_004_plotFileName";

void fillPlotColoursIfEmpty() {
    if (korvexPlotColorsVector.empty())
        korvexPlotColorsVector.assign(std::begin(korvexPlotColorsValues), std::end(korvexPlotColorsValues));
}

std::vector<unsigned> curveColours(int curves) {
    std::vector<unsigned> out;
    // The table repeats after 13 curves: curve 13 takes entry 0, the same red as curve 0.
    for (int i = 0; i < curves; ++i) out.push_back(korvexPlotColorsValues[i % kPlotColourCount]);
    return out;
}

std::vector<int> curveStyles(int curves) {
    // A negative count would become a huge size after the cast, so it is raised to 0 first.
    return std::vector<int>(static_cast<std::size_t>(std::max(curves, 0)), korvexPlotStylesValues[kPlotDefaultStyleIndex]);
}

CurveTables pageCurveTables(int largestCurve) {
    // The argument is an index, not a count, hence the + 1; -1 gives two empty lists.
    return CurveTables{curveStyles(largestCurve + 1), curveColours(largestCurve + 1)};
}

bool curveLooksDiffer(const std::vector<unsigned>& coloursA, const std::vector<int>& stylesA,
                      const std::vector<unsigned>& coloursB, const std::vector<int>& stylesB, int curves) {
    // The empty case comes first because the modulo would otherwise divide by zero.
    const auto colour = [](const std::vector<unsigned>& v, int c) {
        return v.empty() ? static_cast<unsigned>(FL_BLACK) : v[static_cast<std::size_t>(c) % v.size()];
    };
    const auto style = [](const std::vector<int>& v, int c) {
        return v.empty() ? korvexPlotStylesValues[kPlotDefaultStyleIndex] : v[static_cast<std::size_t>(c) % v.size()];
    };
    // Compares what each curve would get, not the vectors: {88} and {88, 88} look the same.
    for (int c = 0; c < curves; ++c)
        if (colour(coloursA, c) != colour(coloursB, c) || style(stylesA, c) != style(stylesB, c)) return true;
    return false;
}

std::vector<int> curvesOnPage(const imPlot& data, int page) {
    std::vector<int> curves;
    // The two arrays are read in step, so the shorter one sets the limit.
    const std::size_t count = std::min(data.plotNumbers.size(), data.curveNumbers.size());
    for (std::size_t i = 0; i < count; ++i)
        if (data.plotNumbers[i] == page && data.curveNumbers[i] >= 0) curves.push_back(data.curveNumbers[i]);
    // std::unique removes adjacent repeats, so the sort has to come first.
    std::sort(curves.begin(), curves.end());
    curves.erase(std::unique(curves.begin(), curves.end()), curves.end());
    return curves;
}

int radioIndexOf(const Fl_Menu_Item* items, int size, const Fl_Menu_Item* picked) {
    if (items == nullptr || picked == nullptr) return -1;
    int b = 0;
    for (int i = 0; i < size; ++i) {
        const Fl_Menu_Item& item = items[i];
        if (!item.radio()) continue;
        // Matches by address, so `picked` must point into this very array; an equal copy elsewhere
        // gives -1.
        if (&item == picked) return b;
        ++b;
    }
    return -1;
}

CurveMenuPick curveMenuPick(int radioIndex, int itemsPerCurve) {
    // The result here equals that of radio 0 (curve 0, entry 0), so callers that must tell them
    // apart test the sign themselves.
    if (radioIndex < 0 || itemsPerCurve < 1) return {};
    // With 8 entries per curve, radio 17 is curve 2, entry 1.
    return {radioIndex / itemsPerCurve, radioIndex % itemsPerCurve};
}

bool applyStylePick(std::vector<int>& styles, int radioIndex) {
    if (radioIndex < 0) return false;
    const CurveMenuPick pick = curveMenuPick(radioIndex, kPlotStyleCount);
    if (styles.size() <= static_cast<std::size_t>(pick.curve))
        styles.resize(static_cast<std::size_t>(pick.curve) + 1, korvexPlotStylesValues[kPlotDefaultStyleIndex]);
    styles[static_cast<std::size_t>(pick.curve)] = korvexPlotStylesValues[pick.entry];
    return true;
}

bool applyColourPick(std::vector<unsigned>& colours, int radioIndex) {
    if (radioIndex < 0) return false;
    const CurveMenuPick pick = curveMenuPick(radioIndex, kPlotColourCount);
    // The size is read anew on each pass, so a new entry gets the colour of its own index. From
    // length 2, a pick for curve 4 appends 63, 216 and 223, and the last is then overwritten.
    while (colours.size() <= static_cast<std::size_t>(pick.curve))
        colours.push_back(korvexPlotColorsValues[colours.size() % kPlotColourCount]);
    colours[static_cast<std::size_t>(pick.curve)] = korvexPlotColorsValues[pick.entry];
    return true;
}

unsigned gridOptionOf(const std::vector<std::string>& checkedEntries) {
    unsigned bits = 0;
    for (const std::string& entry : checkedEntries)
        for (int i = 0; i < kPlotGridCount; ++i)
            if (entry == korvexPlotGridsMenu[i]) bits |= korvexPlotGridsValues[i];
    return bits;
}

std::vector<std::string> curveMenuLabels(const std::vector<int>& curves) {
    std::vector<std::string> labels;
    labels.reserve(curves.size());
    for (int c : curves) labels.push_back("Curve " + std::to_string(c + 1));
    return labels;
}

int curveRadioIndex(const std::vector<int>& curves, int radioIndex, int itemsPerCurve) {
    if (radioIndex < 0 || itemsPerCurve < 1) return -1;
    const CurveMenuPick pick = curveMenuPick(radioIndex, itemsPerCurve);
    if (pick.curve >= static_cast<int>(curves.size())) return -1;
    // For curves {0, 3} and 8 entries each, radio 9 is the second listed curve, entry 1, which
    // becomes 3 * 8 + 1 = 25.
    return curves[static_cast<std::size_t>(pick.curve)] * itemsPerCurve + pick.entry;
}

PlotInputKind plotInputKindOf(const std::string& name) {
    std::string ext = fl_filename_ext(name.c_str());
    // std::tolower is undefined for negative values other than EOF, so the character goes through
    // unsigned char.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".plt") return PlotInputKind::Plt;
    if (ext == ".hed" || ext == ".img") return PlotInputKind::Image;
    return PlotInputKind::Unknown;
}

int clampCurvesPerPlot(double value, int images) {
    if (images < 1) return 1;
    if (!(value >= 1)) return 1;   // NaN too
    // Tested before the cast, so a value too large for int never reaches it. Fractions are cut:
    // 2.9 gives 2.
    if (value >= images) return images;
    return static_cast<int>(value);
}

std::string curvesInfoText(int images) {
    return "There are a total of " + std::to_string(images) + " curves in the file";
}

std::optional<int> linesPerImage(const GetHeader* fieldHeader, const std::string& name) {
    const std::string headerPath = cutExtension(name) + ".hed";
    // The header in memory counts when it holds words and its name equals the path text exactly;
    // otherwise the file is opened.
    if (fieldHeader != nullptr && fieldHeader->file.headerWords && fieldHeader->file.headerFileName == headerPath)
        return headerInt(fieldHeader->file, 1, 13);
    HeaderAccess access(headerPath);
    if (!access.isOpen()) return std::nullopt;
    const std::optional<std::int32_t> lines = access.intWord(1, 13);
    if (!lines) return std::nullopt;
    return *lines;
}
