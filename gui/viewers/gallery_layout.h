// The arithmetic of the gallery: tile sizes and how many fit, which locations a page shows, the
// location counters, the header labels of a tile and the list of marked locations.
#pragma once

#include <functional>
#include <string>
#include <vector>

int roundHalfAway(double value);

struct TileGeometry {
    int tileWidth = 0;      // with the 1-pixel frame on each side
    int tileHeight = 0;
    int shownWidth = 0;     // width of the picture in a tile
    double displayScale = 1;  // shownWidth / image width
    int columns = 0;
    int rows = 0;
};
// Tiles of images of imageWidth x imageHeight in an inner area of areaWidth x areaHeight at a zoom.
TileGeometry galleryTiles(int imageWidth, int imageHeight, int areaWidth, int areaHeight, double zoom);

// The most tiles a gallery page holds, however small the images and the zoom.
inline constexpr int kGalleryTileLimit = 10000;
// The tiles of a page of this geometry: columns x rows, at most kGalleryTileLimit.
int tilesPerPage(const TileGeometry& g);
// The message of a gallery whose geometry would give a page more tiles than the bound.
std::string tileLimitMessage(const TileGeometry& g);

struct GalleryPage {
    int first = 0;
    int last = 0;
    int pageStep = 1;
};
// The locations shown from a for perPage tiles (firstLocation, lastLocation: 0 or less is no limit).
GalleryPage galleryPage(int a, int imageCount, int locationOffset, int firstLocation, int lastLocation, int perPage);

struct CounterSetup {
    int minimum = 1;
    int maximum = 1;
    int value = 1;
    int largeStep = 1;
};
// The gallery's location counter.
CounterSetup galleryCounter(int firstLocation, int lastLocation, int imageCount);
// The zoom window's counter: it runs over the shown locations of the gallery (the image read is the
// shown location minus the offset).
CounterSetup zoomCounter(int shownLocation, int imageCount, int locationOffset, int firstLocation, int lastLocation);

// Label size of the tile texts at a zoom: the normal size scaled, at least 2.
int tileLabelSize(int normalSize, double zoom);

// The texts along the foot of a tile: the location number at the left, the angles in the middle and
// the 3D membership at the right, at the largest size from `size` down (to 6) at which they lie
// side by side within the tile's frame; when they do not, the angles go into a row of their own
// above the foot row. The number's row is at most a third of the tile's height: on a tile too small
// for the number at the smallest size it is left out (`number` false), as it would hide the image,
// and the header texts lie in the foot row alone. A header text that does not fit even so is left
// out (the membership first). Places are from the tile's left edge; `measure` gives a text's width
// and line height at a size (`number` for the location number, in its own font).
struct TextSize {
    int width = 0;
    int height = 0;
};
struct TileFoot {
    int size = 0;
    int height = 20;        // of the row, at the tile's foot inside its frame
    int numberWidth = 40;   // the number's box at 1
    bool angles = false;
    int angleX = 0, angleWidth = 0;
    int angleUp = 0;        // how far above the foot row the angles' row lies
    bool member = false;
    int memberX = 0, memberWidth = 0;
    bool number = true;     // the location number drawn
};
TileFoot tileFoot(int tileWidth, int tileHeight, int size, const std::string& number, const std::string& angles,
                  const std::string& member, const std::function<TextSize(const std::string&, int, bool)>& measure);

// The texts of one tile's foot.
struct FootTexts {
    std::string number, angles, member;
};
// The one size of the foot texts of a gallery page, from `size` down: the largest at which every
// tile's texts are laid by tileFoot at that size (a tile that shows no text does not count).
int galleryFootSize(int tileWidth, int tileHeight, int size, const std::vector<FootTexts>& tiles,
                    const std::function<TextSize(const std::string&, int, bool)>& measure);

// "alpha,beta,gamma" or one angle (words 65 to 67 rounded half away from zero); "" when no angle is asked for.
std::string angleLabel(float alpha, float beta, float gamma, bool euler, bool showAlpha, bool showBeta, bool showGamma);

// A click on a tile: an unmarked location is appended, a marked one loses its first occurrence.
// Returns whether the location is marked afterwards.
bool toggleMark(std::vector<int>& marked, int location);
bool sortMarked(const int& a, const int& b);

// The zoom slider's tip: the slider value in per cent, or with fullScale below 1 the share of the
// full resolution and a hint.
std::string zoomTipText(double value, double fullScale);

// The gallery's control bar of width W: the location part (its label and counter) at the left, the
// contrast part (the menu between the two limit fields) in the middle, the zoom part (slider and
// label) at the right. The parts take a third, the rest and a quarter of the width, unless the
// texts, measured in the current font, need more: the counter's four arrows, each 15 % of its
// width, are at least as wide as a line of text is high (16 at least), and the menu holds its label beside its glyph.
struct GalleryBar {
    int height = 20;
    int locationWidth = 0;   // from the bar's left edge
    int labelWidth = 0;      // of "Location", inside the location part
    int contrastX = 0;       // from the bar's left edge
    int contrastWidth = 0;
    int menuWidth = 70;
    int zoomWidth = 0;       // at the bar's right edge
};
GalleryBar galleryBar(int W, int textHeight, int locationTextWidth, int menuTextWidth, int menuTextSize);
