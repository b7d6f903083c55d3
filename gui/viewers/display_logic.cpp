/*
 * Works out the numbers and text behind the display (counter ranges, zooms, pixel positions,
 * marker boxes, pick lists, box sizes, contrast limits) and touches no widgets. Screen positions
 * are turned into 0-based data pixels by dividing by the zoom and applying the forced-size
 * factors; picks and pixel values use that form, and shownPick goes the other way for drawing.
 * Marker and pick files share one line format, row, column and location, and are split by the same
 * field helpers. Picks are read whole, changed in memory by clicks, then merged back into the
 * current text of the file. The one state kept between calls is the small store of parsed marker
 * files in readMarkers.
 */
#include "viewers/display_logic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "store/project_lock.h"
#include "shell/file_door.h"
#include "shell/utilities.h"
#include "viewers/gallery_layout.h"
#include "shell/header_access.h"
#include "viewers/image_data.h"
#include "viewers/image_header.h"

// ---- location counter ----

DisplayCounter displayCounter(int firstLocation, int lastLocation, int imageCount) {
    DisplayCounter c;
    c.minimum = firstLocation < 1 ? 1 : firstLocation;
    // A last location below 1 means "to the end": 0 and 0 with 250 images give 1 to 250. A last
    // location past the image count is not cut here. With no images the next line still leaves the
    // range 1 to 1, so the counter has a valid value.
    c.maximum = lastLocation < 1 ? imageCount : lastLocation;
    if (c.maximum < c.minimum) c.maximum = c.minimum;
    c.value = c.minimum;
    const int n = c.maximum - c.minimum + 1;
    // Up to 99 locations the large step is 10, above that a tenth of the range: 250 locations step
    // by 25.
    c.largeStep = n <= 99 ? 10 : n / 10;
    return c;
}

DisplayCounter movieSumCounter(int imageCount, int framesPerMovie, int value) {
    DisplayCounter c;
    const int frames = framesPerMovie < 1 ? 1 : framesPerMovie;
    // Whole movies count, left-over frames do not: 100 images at 7 frames give 14 sums and the
    // last 2 images belong to none. At least one sum remains, which also keeps the bounds of the
    // clamp below in order.
    const int sums = std::max(1, imageCount / frames);
    c.minimum = 1;
    c.maximum = sums;
    c.largeStep = sums / 10;
    c.value = std::clamp(value, 1, sums);
    return c;
}

int displayFileLocation(int counterValue, int locationOffset, int framesPerMovie) {
    // The counter may run from an offset, which is taken off first; a negative offset is ignored.
    // Each sum then starts at its movie's first frame: counter 12, offset 10 and 7 frames give sum
    // 2, so location (2 - 1) * 7 + 1 = 8.
    const int sum = counterValue - (locationOffset > 0 ? locationOffset : 0);
    return framesPerMovie > 1 ? (sum - 1) * framesPerMovie + 1 : sum;
}

std::string movieSumMessage(int framesPerMovie) {
    return "Showing micrograph movie sum(s) (" + std::to_string(framesPerMovie) + " frames per movie)";
}

// ---- zoom ----

double fitZoom(int viewWidth, int viewHeight, int imageWidth, int imageHeight) {
    // Zero is no zoom but the answer "nothing to shrink": the picture has no size, or fits as it
    // is. Otherwise the tighter side decides, after 6 pixels are kept free each way: a 1200 x 1000
    // picture in a 606 x 406 view gives min(0.5, 0.4) = 0.4.
    if (imageWidth < 1 || imageHeight < 1) return 0;
    const int w = viewWidth - 6;
    const int h = viewHeight - 6;
    if (imageWidth <= w && imageHeight <= h) return 0;
    return std::min(static_cast<double>(w) / imageWidth, static_cast<double>(h) / imageHeight);
}

// Cuts the fraction off, so the result is never larger than the exact size: 333 at 0.5 gives 166.
int zoomedSize(int size, double zoom) { return static_cast<int>(size * zoom); }

// ---- pointer positions ----

namespace {

// Data pixels per shown pixel at zoom 1, across and down.
void forcedFactors(const imFile& file, double& across, double& down) {
    // Both factors stay 1 unless the picture is shown at a forced size and all four sizes are
    // positive, so callers can divide by them. Data 4096 wide shown at a forced width of 1024
    // gives 4 across.
    across = down = 1.0;
    if (file.resized && file.width > 0 && file.height > 0 && file.dataWidth > 0 && file.dataHeight > 0) {
        across = static_cast<double>(file.dataWidth) / file.width;
        down = static_cast<double>(file.dataHeight) / file.height;
    }
}

// The result looks into the caller's text and lives no longer than it does; a line of blanks gives
// an empty view.
std::string_view trimmed(std::string_view s) {
    const char* ws = " \t\r\n\f\v";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    const std::size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Splits a trimmed line into the text before its first blank and the trimmed rest; false when the
// line has no blank.
bool splitField(std::string_view line, std::string_view& field, std::string_view& rest) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return false;
    field = line.substr(0, blank);
    rest = trimmed(line.substr(blank + 1));
    return true;
}

// The three fields of a marker or pick line; false when there are fewer. The fields look into
// `raw`: no copy is made (pick files are read and rewritten whole at every change of micrograph).
bool threeFields(std::string_view raw, std::string_view& a, std::string_view& b, std::string_view& c) {
    const std::string_view line = trimmed(raw);
    std::string_view rest;
    if (!splitField(line, a, rest)) return false;
    // The third field takes all that is left of the line. Text after the location does no harm,
    // because strtol stops at the first character that is no digit: "12 34 5 note" still gives
    // location 5.
    if (!splitField(rest, b, c)) return false;
    return !c.empty();
}

// strtod and strtol of a field, through a small buffer for the terminating zero.
template <class Convert>
auto fieldNumber(std::string_view field, Convert convert) {
    // A view has no terminating zero, and strtod would read on into the next field or past the
    // buffer. Fields of up to 63 characters are copied to the stack; longer ones take the slower
    // string below.
    char small[64];
    if (field.size() < sizeof small) {
        std::memcpy(small, field.data(), field.size());
        small[field.size()] = '\0';
        return convert(small);
    }
    const std::string copy(field);
    return convert(copy.c_str());
}
double fieldReal(std::string_view f) {
    return fieldNumber(f, [](const char* t) { return std::strtod(t, nullptr); });
}
// Text that is no number gives 0. That matters to the callers: a location of 0 ends a marker file
// and makes a pick line unusable.
long fieldLong(std::string_view f) {
    return fieldNumber(f, [](const char* t) { return std::strtol(t, nullptr, 10); });
}

PickLine parsePick(std::string_view line) {
    PickLine p;
    std::string_view a, b, c;
    // `parsed` tells only that three fields were there, not that they were numbers or in range;
    // usablePick checks the ranges. The row comes first in the file, although pick lists are kept
    // as x (column) and y (row).
    if (!threeFields(line, a, b, c)) return p;
    p.parsed = true;
    p.row = fieldReal(a);
    p.column = fieldReal(b);
    p.location = fieldLong(c);
    return p;
}

// Calls `f` with every line of `data` without its line feed (a last line without one too).
template <class F>
void forEachLine(const std::string& data, F f) {
    // The views passed to `f` point into `data`, so `f` must neither keep them nor change the
    // string. Empty lines are passed on, and a final line feed does not produce an extra empty
    // line.
    const std::string_view all(data);
    std::size_t start = 0;
    while (start < all.size()) {
        const std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) {
            f(all.substr(start));
            break;
        }
        f(all.substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

DataPixel dataPixelAt(int shownX, int shownY, double zoom, const imFile& file) {
    double across, down;
    forcedFactors(file, across, down);
    // A zoom that is not set yet (0 or less) counts as 1 rather than dividing by zero. Shown x 150
    // at zoom 0.5 with a factor of 4 across is data column 1200.
    const double z = zoom > 0 ? zoom : 1.0;
    DataPixel p;
    p.column = static_cast<int>(shownX / z * across);
    p.row = static_cast<int>(shownY / z * down);
    return p;
}

double dataLength(double shownLength, double zoom, const imFile& file) {
    double across, down;
    forcedFactors(file, across, down);
    (void)down;
    const double z = zoom > 0 ? zoom : 1.0;
    // 100 shown pixels at zoom 0.5 with a factor of 2 across are 400 data pixels.
    return shownLength / z * across;
}

std::string pixelTipText(const DataPixel& at, double value) {
    char text[160];
    // X is the row and Y the column here, both counted from 1, unlike the 0-based DataPixel and
    // unlike the pick lists, where x is the column.
    std::snprintf(text, sizeof text, "X:%d Y:%d Value:%f", at.row + 1, at.column + 1, value);
    return text;
}

bool readPixelValue(const imFile& file, int location, const DataPixel& at, double& value) {
    value = 0;
    // At a forced size, width and height are those of the shown picture; the file is laid out by
    // the data sizes, and the position must be checked and indexed with these.
    const std::int64_t w = file.resized ? file.dataWidth : file.width;
    const std::int64_t h = file.resized ? file.dataHeight : file.height;
    if (location < 1 || at.row < 0 || at.column < 0 || at.row >= h || at.column >= w) return false;
    const ElementKind kind = elementKind(file.type);
    // One pixel must be one plain number; any other element kind has no single value to show.
    if (kind != ElementKind::Pack && kind != ElementKind::Intg && kind != ElementKind::Long && kind != ElementKind::Real)
        return false;
    const int size = elementSize(file.type);
    bool reversed = false;
    {
        HeaderAccess header(file.headerFileName);
        bool vax = false;
        // The byte order is asked for the wanted location, not once for the file. If the header
        // cannot be opened, the bytes are taken in their stored order. A location in VAX form is
        // refused, since the decoding below is told only whether to reverse.
        if (header.isOpen()) reversed = locationReversed(header, location, vax);
        if (vax) return false;
    }
    // Images lie one after another, row by row. With 100 x 50 images, location 2, row 3, column 4
    // is element 100 * (50 * 1 + 3) + 4 = 5304. The 64-bit sizes keep the product from overflowing
    // in large stacks.
    const std::int64_t index = w * (h * (location - 1) + at.row) + at.column;
    InputFile data(file.imageFileName);
    unsigned char bytes[8] = {};
    if (!data.isOpen() || !data.readAt(bytes, static_cast<std::size_t>(size), index * size)) return false;
    if (kind == ElementKind::Real) {
        float f = 0;
        decodeReals(bytes, 1, kind, reversed, &f);
        value = f;
    } else {
        std::int32_t i = 0;
        decodeIntegers(bytes, 1, kind, reversed, &i);
        value = i;
    }
    return true;
}

// ---- coordinate markers ----

MarkerLine parseMarkerLine(const std::string& line, double& row, double& column, int& location) {
    std::string_view a, b, c;
    // Skip passes over one line, such as a title or a blank one, while End (a location below 1)
    // stops the whole file. Row and column are already set when End is returned, so use them for
    // Marker only.
    if (!threeFields(line, a, b, c)) return MarkerLine::Skip;
    row = fieldReal(a);
    column = fieldReal(b);
    const long l = fieldLong(c);
    if (l < 1) return MarkerLine::End;
    // A location beyond the int range is pinned to the largest int instead of wrapping round to
    // one that may exist.
    location = l > 2147483647L ? 2147483647 : static_cast<int>(l);
    return MarkerLine::Marker;
}

MarkerBox markerBox(int groupX, int groupY, double row, double column, int size) {
    MarkerBox b;
    // The point is the centre, so half the size is taken off to get the corner: group at 10, 10,
    // row 50.6, column 100.4 and size 20 give x = 10 + 100 - 10 = 100 and y = 10 + 51 - 10 = 51.
    b.x = groupX + roundHalfAway(column) - size / 2;
    b.y = groupY + roundHalfAway(row) - size / 2;
    b.size = size;
    return b;
}

MarkerSettings markerPassSettings(const MarkerSettings& a, bool squareArgument, bool crossArgument,
                                  const MarkerSettings& r) {
    MarkerSettings s;
    // Field by field, a value in `a` wins, then one in `r`, then the default if there is one.
    // Empty or 0 means "not given", so `a` cannot set a field back to 0 while `r` holds something
    // else.
    s.file = !a.file.empty() ? a.file : r.file;
    s.location = a.location != 0 ? a.location : (r.location != 0 ? r.location : 1);
    s.size = a.size != 0 ? a.size : (r.size != 0 ? r.size : 20);
    s.colour = a.colour != 0 ? a.colour : (r.colour != 0 ? r.colour : 88u);
    // Square and cross are different: both sides must want them, so either can switch them off but
    // neither can switch them on alone. The flags inside `a` are not looked at.
    s.square = squareArgument && r.square;
    s.radius = a.radius != 0 ? a.radius : r.radius;
    s.cross = crossArgument && r.cross;
    s.offset = a.offset != 0 ? a.offset : r.offset;
    return s;
}

namespace {

// A coordinate file parsed once: its markers by location, in the file's order. Linked displays read
// the same file at every location change; the file is read again only when it changed on disk.
struct MarkerIndex {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    std::unordered_map<int, std::vector<std::pair<double, double>>> byLocation;
};

bool sameFile(const MarkerIndex& m, const std::string& path, const struct stat& st) {
    // A file replaced under the same name shows by its inode, one edited in place by its size or
    // its modification time, compared to the nanosecond.
    return m.path == path && m.device == st.st_dev && m.inode == st.st_ino && m.size == st.st_size &&
           m.modified.tv_sec == st.st_mtim.tv_sec && m.modified.tv_nsec == st.st_mtim.tv_nsec;
}

constexpr std::size_t kMarkerFilesKept = 4;

}  // namespace

bool readMarkers(const std::string& path, int wanted, int groupX, int groupY, int size, std::vector<MarkerBox>& out,
                 FileFault* fault) {
    // Shared by every caller and not locked here, so two calls must not run at once. A hit does
    // not move an entry forward; the order is that of reading, not of use.
    static std::deque<MarkerIndex> kept;   // the last files read, newest first
    FileFault ignored = FileFault::none;
    FileFault& failed = fault != nullptr ? *fault : ignored;
    failed = FileFault::none;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        failed = errno == ENOENT || errno == ENOTDIR ? FileFault::missing : FileFault::notReadable;
        return false;
    }
    auto found = std::find_if(kept.begin(), kept.end(), [&](const MarkerIndex& m) { return sameFile(m, path, st); });
    if (found == kept.end()) {
        // Through the reading door: a FIFO or a device under the name is never waited on or read
        // without end, and the file is read within the text files' bounds.
        std::vector<std::string> lines;
        if ((failed = readFileLines(path, lines)) != FileFault::none) return false;
        MarkerIndex index;
        index.path = path;
        // The identity comes from the stat made before the reading. If the file changes in
        // between, the next call finds no match and reads it again; a stat made afterwards could
        // tie old markers to the new file.
        index.device = st.st_dev;
        index.inode = st.st_ino;
        index.size = st.st_size;
        index.modified = st.st_mtim;
        for (const std::string& line : lines) {
            double row = 0, column = 0;
            int location = 0;
            const MarkerLine kind = parseMarkerLine(line, row, column, location);
            if (kind == MarkerLine::End) break;
            if (kind == MarkerLine::Marker) index.byLocation[location].emplace_back(row, column);
        }
        // An older reading of the same path can no longer match and would only take up a place.
        kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const MarkerIndex& m) { return m.path == path; }),
                   kept.end());
        kept.push_front(std::move(index));
        if (kept.size() > kMarkerFilesKept) kept.pop_back();
        // Erasing and pushing invalidate the deque's iterators, so `found` must be set again.
        found = kept.begin();
    }
    const auto at = found->byLocation.find(wanted);
    // A location without markers is a success with nothing added. Boxes are appended to `out`,
    // which is not cleared, so the caller must empty it between locations.
    if (at == found->byLocation.end()) return true;
    for (const auto& [row, column] : at->second) out.push_back(markerBox(groupX, groupY, row, column, size));
    return true;
}

// ---- picks ----

bool addOrRemovePick(PickList& picks, int pressX, int pressY, double zoom, int boxSize, const imFile& file) {
    // The pressed pixel itself, 0-based as the drawing, the cutting programs and every other
    // coordinates file take it.
    const DataPixel at = dataPixelAt(pressX, pressY, zoom, file);
    const int x = at.column, y = at.row;
    // A press removes the first pick whose box holds it, edges included; otherwise it adds one.
    // With a box of 100, a press up to 50 data pixels away both across and down removes the pick.
    // The result is true for an added pick, false for a removed one.
    const double half = boxSize / 2.0;
    for (std::size_t i = 0; i < picks.x.size(); ++i) {
        if (std::abs(x - picks.x[i]) <= half && std::abs(y - picks.y[i]) <= half) {
            picks.x.erase(picks.x.begin() + static_cast<std::ptrdiff_t>(i));
            // x and y are parallel lists: the same index must go from both, or all later picks
            // would pair wrong coordinates.
            picks.y.erase(picks.y.begin() + static_cast<std::ptrdiff_t>(i));
            return false;
        }
    }
    picks.x.push_back(x);
    picks.y.push_back(y);
    return true;
}

ShownPick shownPick(int pickX, int pickY, int boxSize, double zoom, const imFile& file) {
    double across, down;
    forcedFactors(file, across, down);
    const double z = zoom > 0 ? zoom : 1.0;
    ShownPick s;
    // The reverse of dataPixelAt: with a factor of 4 and zoom 0.5, data x 1200 is shown at 150 and
    // a box of 200 is 25 wide. x and y are the pick point itself, not the corner of its box.
    s.x = static_cast<int>(pickX / across * z);
    s.y = static_cast<int>(pickY / down * z);
    s.width = static_cast<int>(boxSize / across * z);
    s.height = static_cast<int>(boxSize / down * z);
    return s;
}

std::string pickFileName(const std::string& pickName, const std::string& imageName) {
    return cutExtension(pickName.empty() ? imageName : pickName) + ".plt";
}

PickLine parsePickLine(const std::string& line) { return parsePick(line); }

std::string formatPickLine(int row, int column, int location) {
    char text[64];
    // Three fields of ten and two blanks make 32 characters, the width writePickFile reserves for,
    // with its line feed. A longer number widens its field, but the blanks still part the three,
    // so the line reads back.
    std::snprintf(text, sizeof text, "%10d %10d %10d", row, column, location);
    return text;
}

// A pick the view can hold: a line of three fields at a location of 1 or more whose row and column
// round to integers the picks (and the "%10d" lines) can store. Other lines are no picks of the
// view's: they are never shown and a rewrite keeps them as they were.
bool usablePick(const PickLine& p) {
    constexpr double kLimit = 2147483647.0;
    // strtod accepts "nan" and "inf", so both are refused before the range check. Rounding comes
    // before the comparison because the rounded value is what must fit an int.
    return p.parsed && p.location >= 1 && std::isfinite(p.row) && std::isfinite(p.column) &&
           std::fabs(std::round(p.row)) <= kLimit && std::fabs(std::round(p.column)) <= kLimit;
}

bool readPickFile(const std::string& path, int location, PickList& picks, bool& anyPick, FileFault* fault) {
    picks.x.clear();
    picks.y.clear();
    anyPick = false;
    std::string data;
    const FileFault read = readFileText(path, data);
    if (fault != nullptr) *fault = read;
    if (read != FileFault::none) return false;
    forEachLine(data, [&](std::string_view line) {
        const PickLine p = parsePick(line);
        if (!usablePick(p)) return;
        // Set by a pick at any location, so the caller can tell a file with picks elsewhere from
        // one without any. Unlike a marker file, a location below 1 does not end the reading.
        anyPick = true;
        if (p.location == location) {
            picks.x.push_back(roundHalfAway(p.column));
            picks.y.push_back(roundHalfAway(p.row));
        }
    });
    return true;
}

bool writePickFile(const std::string& path, int location, const PickList& picks, std::string& error) {
    std::string old;
    // The reason is the reading door's: a folder or a FIFO at the name sets no errno to tell it.
    if (const FileFault read = readFileText(path, old); read != FileFault::none) {
        // Only a missing file counts as empty. After any other failure the write is refused,
        // because replacing the file with this location's picks alone would lose all the others.
        if (read != FileFault::missing) {
            error = "cannot read " + fileFaultMessage(path, read);
            return false;
        }
        old.clear();
    }
    const std::size_t n = std::min(picks.x.size(), picks.y.size());
    std::vector<bool> kept(n, false);
    std::string out;
    out.reserve(old.size() + 1 + n * 33);
    // Every line in its place as it was, but the picks of this location no longer in the list.
    forEachLine(old, [&](std::string_view line) {
        const PickLine p = parsePick(line);
        if (usablePick(p) && p.location == location) {
            // Compared after rounding, as readPickFile made the picks: a line with column 12.4
            // matches the pick at 12 and keeps its own text, fraction included.
            const int x = roundHalfAway(p.column), y = roundHalfAway(p.row);
            std::size_t i = 0;
            while (i < n && (kept[i] || picks.x[i] != x || picks.y[i] != y)) ++i;
            if (i == n) return;   // removed by a click
            // Each pick answers for one line, so two equal lines stay only if the list holds that
            // pick twice.
            kept[i] = true;
        }
        out += line;
        out += '\n';
    });
    // What no line accounted for is new and goes to the end, in the order of the list.
    for (std::size_t i = 0; i < n; ++i) {
        if (kept[i]) continue;
        out += formatPickLine(picks.y[i], picks.x[i], location);
        out += '\n';
    }
    // Without a change the file is not touched; nor is a missing file created for an empty list.
    if (out == old) return true;
    if (!replaceFileContents(path, out, ".korvex_picks")) {
        error = std::string("cannot write ") + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// ---- box sizes ----

const std::vector<int>& boxSizeTable() {
    // Must stay in ascending order, since closestBoxSize does a binary search in it, and must not
    // be empty.
    static const std::vector<int> factors = {
        4,    6,    8,    10,   12,   16,   18,   20,   24,   30,   32,   36,   40,   48,   50,   54,   60,
        64,   72,   80,   90,   96,   100,  108,  120,  128,  144,  160,  162,  180,  192,  200,  216,  240,
        256,  288,  300,  320,  324,  360,  384,  400,  432,  480,  486,  500,  512,  540,  576,  600,  640,
        648,  720,  768,  800,  864,  900,  960,  972,  1000, 1024, 1080, 1152, 1200, 1280, 1296, 1440, 1458,
        1500, 1536, 1600, 1620, 1728, 1800, 1920, 1944, 2000, 2048, 2160, 2304, 2400, 2500, 2560, 2592, 2700,
        2880, 2916, 3000, 3072, 3200, 3240, 3456, 3600, 3840, 3888, 4000, 4096, 10000};
    return factors;
}

int closestBoxSize(int value) {
    const std::vector<int>& t = boxSizeTable();
    // Finds the first entry not below the value, so an entry itself comes back unchanged. Values
    // outside the table give its first or last entry.
    const auto next = std::lower_bound(t.begin(), t.end(), value);
    if (next == t.begin()) return t.front();
    if (next == t.end()) return t.back();
    const int above = *next;
    const int below = *(next - 1);
    // A tie goes to the smaller size: 7 lies midway between 6 and 8 and gives 6, while 110 gives
    // 108.
    return static_cast<long long>(value) - below <= static_cast<long long>(above) - value ? below : above;
}

int defaultParticleBox(std::int64_t upperParticleSize, std::int64_t lines, bool headerRead) {
    constexpr int kFallback = 200;
    if (!headerRead || upperParticleSize < 1) return closestBoxSize(kFallback);
    // Sizes past the table's end all give its last entry.
    const std::int64_t target = std::min<std::int64_t>(4 * std::min<std::int64_t>(upperParticleSize, 1000000) / 3, 1000000);
    const int size = closestBoxSize(static_cast<int>(target));
    // A box as large as the image's lines or larger is given up for the fallback: size 300 asks
    // for 400, which with 400 lines becomes 200.
    return closestBoxSize(size >= lines ? kFallback : size);
}

std::string boxSizeWarning(int value, const std::string& fieldName) {
    return "\nThe value you have chosen (" + std::to_string(value) + ") for the \"" + fieldName +
           "\"\nhas been superseded by the closest factorizable value (for FFTs).\n\n";
}

// ---- contrast ----

ContrastSettings applyContrastItem(ContrastItem item, const ContrastSettings& current, double givenMinimum,
                                   double givenMaximum, const GlobalLimits* statistics) {
    ContrastSettings s = current;
    s.needsStatistics = false;
    s.fieldsActive = false;
    // Limits of 0 and 0 mean that none were given; one of them differing from 0 is enough for both
    // to be used.
    const bool given = givenMinimum != 0 || givenMaximum != 0;
    switch (item) {
    case ContrastItem::LocalMinMax:
    case ContrastItem::Local3Sigma:
    case ContrastItem::Local4Sigma:
        s.minimum = s.maximum = 0;
        s.sigmaContrast = item != ContrastItem::LocalMinMax;
        s.sigmaFactor = item == ContrastItem::LocalMinMax ? 0.0 : (item == ContrastItem::Local3Sigma ? 3.0 : 4.0);
        break;
    case ContrastItem::GlobalMinMax:
    case ContrastItem::Global3Sigma:
    case ContrastItem::Global4Sigma:
        if (given) {
            s.minimum = givenMinimum;
            s.maximum = givenMaximum;
            break;
        }
        if (statistics == nullptr) {
            // Nothing else of the contrast changes yet: the caller has to gather the statistics
            // and apply the same item again with them.
            s.needsStatistics = true;
            break;
        }
        if (item == ContrastItem::GlobalMinMax) {
            s.minimum = statistics->minimum;
            s.maximum = statistics->maximum;
            s.sigmaContrast = false;
            s.sigmaFactor = 0.0;
        } else if (item == ContrastItem::Global3Sigma) {
            s.minimum = statistics->minus3;
            s.maximum = statistics->plus3;
            s.sigmaContrast = true;
            s.sigmaFactor = 3.0;
        } else {
            s.minimum = statistics->minus4;
            s.maximum = statistics->plus4;
            s.sigmaContrast = true;
            s.sigmaFactor = 4.0;
        }
        break;
    case ContrastItem::Interactive:
        s.sigmaContrast = false;
        s.fieldsActive = true;
        // The fields need a minimum below the maximum to start from, so equal limits are spread by
        // 1 each way: 0 and 0, as the local items leave them, become -1 and 1.
        if (s.minimum == s.maximum) {
            const double v = s.minimum;
            s.minimum = v - 1;
            s.maximum = v + 1;
        }
        break;
    }
    return s;
}

bool acceptLimits(double& minimum, double& maximum, bool minimumChanged, double step) {
    if (minimum < maximum) return true;
    // The limit just changed gives way and the other stays: minimum 5 against maximum 3 with step
    // 1 becomes 2. The step must be positive for the pair to end in order. False tells the caller
    // that a value was corrected and its field needs updating.
    if (minimumChanged)
        minimum = maximum - step;
    else
        maximum = minimum + step;
    return false;
}
