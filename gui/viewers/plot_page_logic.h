// The curve tables of the Plot viewer page and the lists every plot of the front end shares with
// it: point styles, colours and grid bits per curve, the menu indexing of the page's style and
// colour menus, and the curves-per-plot rules. Plain data and functions, usable without a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

class GetHeader;
struct Fl_Menu_Item;
struct imPlot;

inline constexpr int kPlotStyleCount = 8;
inline constexpr int kPlotColourCount = 13;
inline constexpr int kPlotGridCount = 3;

// Menu names and values, in menu order.
extern const char* const korvexPlotStylesMenu[kPlotStyleCount];   // "No point" ... "Points"
extern const int korvexPlotStylesValues[kPlotStyleCount];         // 0 ... 6, 127
extern const char* const korvexPlotColorsMenu[kPlotColourCount];  // "Red" ... "Dark Yellow"
extern const unsigned korvexPlotColorsValues[kPlotColourCount];   // FLTK colour indices
extern const char* const korvexPlotGridsMenu[kPlotGridCount];     // "Label grid", "Major grid", "Minor grid"
extern const unsigned korvexPlotGridsValues[kPlotGridCount];      // 0xF00, 0xF0, 0xF

// The style checked in a curve's style menu ("Simple") and the colour checked in its colour menu
// ("Red").
inline constexpr int kPlotDefaultStyleIndex = 6;
inline constexpr int kPlotDefaultColourIndex = 0;

// The shared lists: point style and colour per curve (entry c mod length is curve c's), and the
// grid bits of both axes. Empty and 0 at start; the Plot viewer page fills them, the other plots
// of the front end pass them on.
extern std::vector<int> korvexPlotStylesVector;
extern std::vector<unsigned> korvexPlotColorsVector;
extern unsigned korvexPlotGridsOption;

// The project-file key naming the file the Plot viewer page showed last; other pages hand a file
// to the page through it.
extern const char* const kPlotFileKey;   // "PAGE_00_004_plotFileName"

// Fills `korvexPlotColorsVector` with the 13 colour values in table order when it is empty.
void fillPlotColoursIfEmpty();

// Colour value (i mod 13) for i = 0 .. curves - 1, and `curves` times style 6 (empty below 1).
std::vector<unsigned> curveColours(int curves);
std::vector<int> curveStyles(int curves);

// The lists of a freshly shown PLT file: entries for curves 0 .. largestCurve, colour (i mod 13)
// and style 6. One entry per curve serves every page: curve c takes entry c mod length on each.
struct CurveTables {
    std::vector<int> styles;
    std::vector<unsigned> colours;
};
CurveTables pageCurveTables(int largestCurve);

// Whether two pairs of colour and style lists give any of curves 0 .. curves - 1 another colour or
// style (entry c mod length; an empty list draws every curve black, style 6).
bool curveLooksDiffer(const std::vector<unsigned>& coloursA, const std::vector<int>& stylesA,
                      const std::vector<unsigned>& coloursB, const std::vector<int>& stylesB, int curves);

// The curve indices (from 0, none below 0) that have points on plot page `page` (from 0), in
// increasing order, each once.
std::vector<int> curvesOnPage(const imPlot& data, int page);

// The radio item picked in a style or colour menu, counted over the menu's radio items in order
// (from 0); -1 when the picked item is not a radio item of the menu.
int radioIndexOf(const Fl_Menu_Item* items, int size, const Fl_Menu_Item* picked);

// A radio count b of a menu with `itemsPerCurve` entries per curve: the curve (b div k) and the
// entry within the curve (b mod k).
struct CurveMenuPick {
    int curve = 0;
    int entry = 0;
};
CurveMenuPick curveMenuPick(int radioIndex, int itemsPerCurve);

// Sets the style (colour) of the curve that radio count b of the style (colour) menu belongs to.
// A list shorter than that curve is first extended with the defaults (style 6, colour (i mod 13)).
// A negative count changes nothing; returns whether the list changed.
bool applyStylePick(std::vector<int>& styles, int radioIndex);
bool applyColourPick(std::vector<unsigned>& colours, int radioIndex);

// The OR of the grid bits of the checked entries whose text is one of the three grid names.
unsigned gridOptionOf(const std::vector<std::string>& checkedEntries);

// The submenu titles of the style and colour menus for the listed curves (indices from 0):
// "Curve <index + 1>".
std::vector<std::string> curveMenuLabels(const std::vector<int>& curves);

// Radio count b of a menu that lists `curves` (indices from 0), `itemsPerCurve` entries each, as
// the radio count of a menu of every curve from 0, which the picks take; -1 outside the menu.
int curveRadioIndex(const std::vector<int>& curves, int radioIndex, int itemsPerCurve);

// What a file name's extension (lower case) says of the input: a PLT file (".plt"), an image pair
// (".hed", ".img"), or nothing (any other extension or none).
enum class PlotInputKind { Unknown, Plt, Image };
PlotInputKind plotInputKindOf(const std::string& name);

// The curves-per-plot counter: its value clamped into 1 .. images, and the line beside it.
int clampCurvesPerPlot(double value, int images);
std::string curvesInfoText(int images);

// Lines per image (word 13 of record 1) of the pair named by `name`: from the field's header when
// it was read for this pair, else read from the header file; none when neither has the record.
std::optional<int> linesPerImage(const GetHeader* fieldHeader, const std::string& name);
