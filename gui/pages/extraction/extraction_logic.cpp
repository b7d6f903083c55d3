/*
 * Builds the answer lists for the picking programs, keeps the rules of the extraction options and
 * spinners, and copies ranges of coordinate lines. The answer functions only assemble strings, in
 * the order they are to be given. writeFinalCoordinates derives both file names, refuses identical
 * files and leaves the rest to copyCoordinateRange, which replaces the target only after the whole
 * range was written. The two copy functions return an error text, empty on success.
 */
#include "pages/extraction/extraction_logic.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "pages/common/page_keys.h"
#include "shell/file_door.h"
#include "shell/header_access.h"

const char* const kLastCheckWarning = "**WARNING: At least one of the remove options must be chosen.\n";

namespace {

std::string whole(double v) { return pageKeyWhole(v); }

}  // namespace

std::vector<std::string> cutAnswers(const PickingColumn& c, const std::string& input, const std::string& peaks, double box) {
    // The truncated box serves for both sides: 64.7 gives "64,64".
    const std::string b = whole(box);
    return {"CUT_IMAGES", c.picking, input, peaks, b + "," + b, "*"};
}

std::vector<std::string> selectionAnswers(const PickingColumn& c, const std::string& allStack, const ExtractionOptions& o,
                                          const std::string& coordinates) {
    const auto yn = [](bool on) { return std::string(on ? "YES" : "NO"); };
    std::vector<std::string> a = {c.selection, allStack, yn(o.peakHeight), yn(o.sigma), "NO", "NO", "NO", yn(o.minMax)};
    // The factor is an answer only when a check that uses it is on, so the list has 12 entries
    // with it and 11 without. The default options give YES, YES, NO, NO, NO, NO and then the
    // factor.
    if (o.sigma || o.minMax) a.push_back(pageKeyReal(o.sigmaFactor));
    a.push_back("YES");
    a.push_back(coordinates);
    a.push_back("*");
    return a;
}

std::vector<std::string> histogramAnswers(const std::string& stack) {
    return {"HISTOGRAM", "ALL_IMAGES", "CCC", "36", "76", "NO", stack, "*"};
}

std::vector<std::string> polishingAnswers(const PickingColumn& c, const std::string& goodStack,
                                          const std::optional<std::pair<double, double>>& range) {
    std::vector<std::string> a = {"EXTRACT_IMAGES", c.picking, goodStack, range ? "RANGE_OF_IMAGES" : "USE_ALL"};
    // The range line exists only after "RANGE_OF_IMAGES"; "USE_ALL" goes straight to the closing
    // "*".
    if (range) a.push_back(whole(range->first) + "," + whole(range->second));
    a.push_back("*");
    return a;
}

ExtractionGroups extractionGroups(const ExtractionOptions& o) {
    return {!o.useAll, o.sigma || o.minMax};
}

bool switchExtractionCheck(ExtractionOptions& o, int check, bool on) {
    // Any check number other than 1 or 2 means the min/max check.
    bool* b = check == 1 ? &o.peakHeight : check == 2 ? &o.sigma : &o.minMax;
    *b = on;
    // Only switching off can get here: with sigma as the sole check on, turning it off leaves all
    // three off, so it is put back and the caller is told.
    if (!o.peakHeight && !o.sigma && !o.minMax) {
        *b = true;
        return false;
    }
    return true;
}

// With 99 following images the stack holds 100: the first spinner becomes 1 with a maximum of 99,
// the last one 100 with a maximum of 100. The minimums are not touched.
void polishingPresets(PolishingSpinners& p, std::int64_t following) {
    if (following == 0) return;
    const double f = static_cast<double>(following);
    p.first.value = 1;
    p.first.maximum = f;
    p.last.value = f + 1;
    p.last.maximum = f + 1;
}

StackCount stackFollowing(const std::string& headerPath) {
    StackCount c;
    HeaderAccess h(headerPath);
    if (!h.isOpen()) {
        c.error = "Error opening file: " + headerPath;
        return c;
    }
    if (h.fileSize() < 1024) {
        c.error = "Too small file: " + headerPath;
        return c;
    }
    const auto ifol = h.intWord(1, 2);
    if (!ifol) return c;
    c.ok = true;
    c.following = *ifol;
    return c;
}

std::string coordinatesOf(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    // A dot counts only after the last slash, so "run.1/stack" becomes "run.1/stack.plt" and
    // "run.1/stack.hed" gives the same name.
    const bool ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (ext ? name.substr(0, dot) : name) + ".plt";
}

std::string withPlt(const std::string& name) {
    // The length test comes first because size() - 4 would wrap around for a shorter name.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".plt") == 0) return name;
    return name + ".plt";
}

namespace {

// Replaces the first "%s" by hand, so percent signs in a file name are never read as a format.
std::string worded(const std::string& format, const std::string& name) {
    std::string s = format;
    const std::size_t at = s.find("%s");
    if (at != std::string::npos) s.replace(at, 2, name);
    return s;
}

}  // namespace

std::string copyCoordinateRange(const PickingColumn& c, const std::string& from, const std::string& to,
                                std::int64_t first, std::int64_t last) {
    // The coordinates are outside input: a regular file only, never waited on, read in parts; a
    // line longer than a text line may be is damage, not coordinates.
    InputFile in(from);
    if (!in.isOpen()) return worded(c.coordinatesError, from);
    ReplacingFile out(to, LinkAtTarget::replace, ".korvex_plt");
    if (!out.isOpen()) return worded(c.coordinatesError, to);
    ::fchmod(out.descriptor(), 0644);
    // `n` is the number of the current line. It, the line length and the two flags outlive a
    // buffer, so a line may be split across reads.
    std::int64_t n = 0, offset = 0;
    std::size_t lineLength = 0;
    bool atStart = true, keep = false, ok = true, past = false;
    std::string kept;
    std::vector<char> buffer(std::size_t{1} << 16);
    while (!past) {
        const std::int64_t got = in.readSome(buffer.data(), buffer.size(), offset);
        if (got < 0) return worded(c.coordinatesError, from);
        if (got == 0) break;
        offset += got;
        kept.clear();
        for (std::int64_t i = 0; i < got && !past; ++i) {
            const char ch = buffer[static_cast<std::size_t>(i)];
            // A line is counted at its first byte, not at the newline before it, so a final
            // newline adds no empty line.
            if (atStart) {
                // Past the last line asked for: nothing further is read.
                if (n >= last) {
                    past = true;
                    break;
                }
                ++n;
                keep = n >= first && n <= last;
                atStart = false;
                lineLength = 0;
            }
            // The newline itself is not counted, and skipped lines are held to the limit too.
            if (ch != '\n' && ++lineLength > kTextLineLimit) return worded(c.coordinatesError, from);
            if (keep) kept += ch;
            if (ch == '\n') atStart = true;
        }
        if (!kept.empty() && !out.write(kept)) {
            ok = false;
            break;
        }
    }
    // Synced before the commit, so the content is on disk before it takes the target's place. A
    // file with fewer lines than asked for is no error: what was there is copied.
    if (ok && ::fsync(out.descriptor()) != 0) ok = false;
    if (!ok || !out.commit()) return worded(c.coordinatesError, to);
    return {};
}

std::string writeFinalCoordinates(const PickingColumn& c, const std::string& goodPeaks, const std::string& finalStack,
                                  std::int64_t first, std::int64_t last, std::string& fin) {
    const std::string g = coordinatesOf(goodPeaks);
    fin = coordinatesOf(finalStack);
    struct stat a {}, b {};
    // Equal device and inode numbers catch one file under two names, such as a link. If either
    // stat fails, as for a final file that does not exist yet, only the names are compared.
    const bool same = g == fin || (::stat(g.c_str(), &a) == 0 && ::stat(fin.c_str(), &b) == 0 &&
                                   a.st_dev == b.st_dev && a.st_ino == b.st_ino);
    if (same) return "**ERROR: Identical coordinates file:\n   1) " + g + "\n   2) " + fin + "\n";
    return copyCoordinateRange(c, g, fin, first, last);
}
