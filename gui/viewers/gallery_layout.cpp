#include "viewers/gallery_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

int roundHalfAway(double value) { return static_cast<int>(std::lround(value)); }

TileGeometry galleryTiles(int imageWidth, int imageHeight, int areaWidth, int areaHeight, double zoom) {
    TileGeometry g;
    if (imageWidth < 1 || imageHeight < 1 || areaWidth < 1 || areaHeight < 1) return g;
    const double K = imageWidth + 2.0;
    const double J = imageHeight + 2.0;
    double b = std::min(K, static_cast<double>(areaWidth));
    const int t = roundHalfAway(b / K * J);
    int tPrime = t;
    if (areaHeight < t + 2) {
        tPrime = static_cast<int>(std::min(J, static_cast<double>(areaHeight)));
        b = roundHalfAway(tPrime / J * K);
    }
    g.tileWidth = std::max(3, roundHalfAway(b * zoom));
    g.tileHeight = std::max(3, roundHalfAway(tPrime * zoom));
    g.shownWidth = std::max(1, roundHalfAway((b - 2) * zoom));
    g.displayScale = static_cast<double>(g.shownWidth) / imageWidth;
    g.columns = areaWidth / g.tileWidth;
    g.rows = areaHeight / g.tileHeight;
    return g;
}

int tilesPerPage(const TileGeometry& g) {
    const long long all = static_cast<long long>(g.columns) * g.rows;
    return static_cast<int>(std::min<long long>(all, kGalleryTileLimit));
}

std::string tileLimitMessage(const TileGeometry& g) {
    return "A gallery page shows at most " + std::to_string(kGalleryTileLimit) + " images; at this zoom it would hold " +
           std::to_string(static_cast<long long>(g.columns) * g.rows) + ". Raise the zoom for larger images.";
}

GalleryPage galleryPage(int a, int imageCount, int locationOffset, int firstLocation, int lastLocation, int perPage) {
    GalleryPage p;
    p.first = std::max(a, 1);
    const long long end = static_cast<long long>(p.first) + std::max(perPage, 1) - 1;
    p.last = static_cast<int>(std::min<long long>(static_cast<long long>(imageCount) + locationOffset, end));
    if (firstLocation > 0) p.first = std::max(p.first, firstLocation);
    if (lastLocation > 0) p.last = std::min(p.last, lastLocation);
    p.pageStep = std::max(1, p.last - p.first + (p.first == 1 ? 2 : 1));
    return p;
}

CounterSetup galleryCounter(int firstLocation, int lastLocation, int imageCount) {
    CounterSetup c;
    const int f = firstLocation < 1 ? 1 : firstLocation;
    const int n = (lastLocation > 0 ? lastLocation : imageCount) - f + 1;
    c.minimum = f;
    c.maximum = std::max(f, f + n - 1);   // the last location
    c.value = f;
    c.largeStep = std::max(1, n <= 99 ? std::min(n, 10) : n / 10);
    return c;
}

CounterSetup zoomCounter(int shownLocation, int imageCount, int locationOffset, int firstLocation, int lastLocation) {
    CounterSetup c;
    c.minimum = std::max(1, firstLocation);
    c.maximum = imageCount + locationOffset;
    if (lastLocation > 0) c.maximum = std::min(c.maximum, lastLocation);
    c.maximum = std::max(c.maximum, c.minimum);
    c.value = std::clamp(shownLocation, c.minimum, c.maximum);
    const int n = c.maximum - c.minimum + 1;
    if (n < 100) {
        c.largeStep = std::max(1, n / 2);
    } else {
        int digits = 0;
        for (int m = n; m > 0; m /= 10) ++digits;
        c.largeStep = 1;
        for (int i = 0; i < digits - 2; ++i) c.largeStep *= 10;
    }
    return c;
}

int tileLabelSize(int normalSize, double zoom) { return std::max(2, roundHalfAway(normalSize * zoom)); }

TileFoot tileFoot(int tileWidth, int tileHeight, int size, const std::string& number, const std::string& angles,
                  const std::string& member, const std::function<TextSize(const std::string&, int, bool)>& measure) {
    // Inside the 1-pixel frame; a caption box draws its text 3 pixels in from its left edge, a
    // centred one 2 pixels in from either side of a box 4 wider than the text.
    const int right = tileWidth - 1;
    // The number takes a row of at most a third of the tile (the 20 pixels of a tile of 62 and
    // more): a number that needs more would hide the image. A tile too small for it even at the
    // smallest size shows none, and its header texts alone.
    const int numberRow = std::max(1, std::min(20, (tileHeight - 2) / 3));
    const int smallest = std::min(size, 6);
    const TextSize least = measure(number, smallest, true);
    const bool withNumber = least.height <= numberRow && 1 + 3 + least.width <= right;
    // The texts at a size, the angles in the foot row or in a row of their own above it; false
    // when they do not lie apart within the tile.
    const auto lay = [&](int at, bool above, bool withAngles, bool withMember, TileFoot& f) {
        f = TileFoot{};
        f.size = at;
        f.number = withNumber;
        const TextSize n = withNumber ? measure(number, at, true) : TextSize{};
        const TextSize a = withAngles ? measure(angles, at, false) : TextSize{};
        const TextSize m = withMember ? measure(member, at, false) : TextSize{};
        const int text = std::max({n.height, a.height, m.height});
        const int row = withNumber ? numberRow : std::max(1, std::min(20, tileHeight - 2));
        f.height = above ? std::max(1, std::min(text, withNumber ? numberRow : (tileHeight - 2) / 2)) : row;
        bool fits = text <= f.height;
        const int numberEnd = withNumber ? 1 + 3 + n.width : 1;
        f.numberWidth = std::min(40, std::max(1, right - 1));
        fits = fits && numberEnd <= right;
        int limit = right;
        if (withMember) {
            f.member = true;
            f.memberWidth = m.width + 4;
            f.memberX = tileWidth - 1 - 5 - f.memberWidth;
            fits = fits && f.memberX >= numberEnd;
            limit = f.memberX;
        }
        if (withAngles) {
            f.angles = true;
            f.angleWidth = a.width + 4;
            if (above) {
                f.angleUp = f.height;
                f.angleX = std::max(-1, tileWidth / 2 - f.angleWidth / 2);
                fits = fits && f.angleX + f.angleWidth <= right + 2;
            } else {
                f.angleX = std::max(tileWidth / 2 - f.angleWidth / 2, numberEnd);
                fits = fits && f.angleX + f.angleWidth <= limit;
            }
        }
        return fits;
    };
    TileFoot foot;
    // A tile too small for a header text even at the smallest size leaves it out (the membership
    // first).
    bool withAngles = !angles.empty(), withMember = !member.empty();
    for (;;) {
        for (int at = size; at >= smallest; --at)
            if (lay(at, false, withAngles, withMember, foot)) return foot;
        if (withAngles)
            for (int at = size; at >= smallest; --at)
                if (lay(at, true, withAngles, withMember, foot)) return foot;
        if (withMember) withMember = false;
        else if (withAngles) withAngles = false;
        else break;
    }
    lay(smallest, false, false, false, foot);   // the number alone, or nothing
    return foot;
}

int galleryFootSize(int tileWidth, int tileHeight, int size, const std::vector<FootTexts>& tiles,
                    const std::function<TextSize(const std::string&, int, bool)>& measure) {
    // The smallest size a tile needs; laid at that size a tile may need a smaller one still (its
    // angles beside the number at one size, above it at another): again until none does.
    int at = size;
    for (int pass = 0; pass < 8; ++pass) {
        int least = at;
        for (const FootTexts& t : tiles) {
            const TileFoot f = tileFoot(tileWidth, tileHeight, at, t.number, t.angles, t.member, measure);
            if (f.number || f.angles || f.member) least = std::min(least, f.size);
        }
        if (least == at) break;
        at = least;
    }
    return at;
}

std::string angleLabel(float alpha, float beta, float gamma, bool euler, bool showAlpha, bool showBeta, bool showGamma) {
    const auto r = [](float v) {
        const double d = std::isfinite(v) ? std::clamp(static_cast<double>(v), -2147483647.0, 2147483647.0) : 0.0;
        return std::to_string(std::lround(d));
    };
    if (euler) return r(alpha) + "," + r(beta) + "," + r(gamma);
    if (showAlpha) return r(alpha);
    if (showBeta) return r(beta);
    if (showGamma) return r(gamma);
    return "";
}

bool toggleMark(std::vector<int>& marked, int location) {
    const auto it = std::find(marked.begin(), marked.end(), location);
    if (it != marked.end()) {
        marked.erase(it);
        return false;
    }
    marked.push_back(location);
    return true;
}

bool sortMarked(const int& a, const int& b) { return a < b; }

std::string zoomTipText(double value, double fullScale) {
    char text[128];
    if (fullScale < 1.0) {
        std::snprintf(text, sizeof text, "%.1f %% (%s)", static_cast<double>(static_cast<float>(value)) * 100.0 * fullScale,
                      "Double-click image for full resolution");
    } else {
        std::snprintf(text, sizeof text, "%.1f %%", static_cast<double>(static_cast<float>(value)) * 100.0);
    }
    return text;
}

GalleryBar galleryBar(int W, int textHeight, int locationTextWidth, int menuTextWidth, int menuTextSize) {
    GalleryBar b;
    b.height = std::max(20, textHeight + 2);
    b.labelWidth = locationTextWidth + 6;   // the toolkit keeps 3 pixels either side of a label
    // each arrow as wide as a line of text is high
    const int arrow = std::max(16, textHeight);
    const int counter = (arrow * 100 + 14) / 15;
    b.locationWidth = std::min(std::max(W / 3, b.labelWidth + counter), std::max(W, 0));
    b.contrastX = b.locationWidth;
    b.contrastWidth = std::max(0, 2 * W / 3 - W / 4 - (b.locationWidth - W / 3));
    // a bar too narrow for all gives the zoom part what is left
    b.zoomWidth = std::max(0, std::min(W / 4, W - b.contrastX - b.contrastWidth));
    // the menu's glyph is (label size - 3) rounded down to even wide, beside the frame and a margin
    const int glyph = std::max(0, (menuTextSize - 3) & -2);
    b.menuWidth = std::max(70, menuTextWidth + glyph + 14);
    return b;
}
