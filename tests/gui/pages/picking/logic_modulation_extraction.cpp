// The extraction, selection, histogram and polishing rules of the picking pages: their answers,
// the extraction options, the polishing spinners, the good stack's count and the final
// coordinates.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../shell/logic_utilities_support.h"
#include "../common/placed_files.h"
#include "pages/picking/modulation_logic.h"
#include "shell/file_door.h"

using namespace gl_test;

namespace {

using V = std::vector<std::string>;

// Lines first to last of a file as sed prints them.
std::string sedLines(const std::string& file, int first, int last) {
    const std::string command = "sed -n '" + std::to_string(first) + "," + std::to_string(last) + "p' " + file;
    std::FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    for (int c; p != nullptr && (c = std::fgetc(p)) != EOF;) out += static_cast<char>(c);
    if (p != nullptr) ::pclose(p);
    return out;
}

}  // namespace

TEST(PickingAnswers, CutSelectHistogramPolish) {
    const PickingColumn& c = modulationColumn();
    EXPECT_EQ(cutAnswers(c, "mics", "p_peaks.plt", 80.9),
              (V{"CUT_IMAGES", "MODULATION_PICKING", "mics", "p_peaks.plt", "80,80", "*"}));
    ExtractionOptions only;
    only.peakHeight = true;
    only.sigma = only.minMax = false;
    EXPECT_EQ(selectionAnswers(c, "p_all", only, "p_mod_peaks"),
              (V{"PARTICLES_MODULATION", "p_all", "YES", "NO", "NO", "NO", "NO", "NO", "YES", "p_mod_peaks", "*"}));
    ExtractionOptions sigma;
    sigma.peakHeight = false;
    sigma.sigma = true;
    sigma.sigmaFactor = 1.5;
    EXPECT_EQ(selectionAnswers(c, "p_all", sigma, "g"),
              (V{"PARTICLES_MODULATION", "p_all", "NO", "YES", "NO", "NO", "NO", "NO", "1.5", "YES", "g", "*"}));
    EXPECT_EQ(histogramAnswers("p_all"), (V{"HISTOGRAM", "ALL_IMAGES", "CCC", "36", "76", "NO", "p_all", "*"}));
    EXPECT_EQ(polishingAnswers(c, "p_good", std::pair<double, double>{3, 10.8}),
              (V{"EXTRACT_IMAGES", "MODULATION_PICKING", "p_good", "RANGE_OF_IMAGES", "3,10", "*"}));
    EXPECT_EQ(polishingAnswers(c, "p_good", std::nullopt),
              (V{"EXTRACT_IMAGES", "MODULATION_PICKING", "p_good", "USE_ALL", "*"}));
}

TEST(PickingExtractionOptions, GroupsAndTheLastCheck) {
    ExtractionOptions o;
    o.peakHeight = true;
    o.sigma = o.minMax = false;
    EXPECT_FALSE(extractionGroups(o).ignoreIfGroup);
    EXPECT_TRUE(switchExtractionCheck(o, 3, true));
    EXPECT_TRUE(extractionGroups(o).ignoreIfGroup);
    o.useAll = true;
    EXPECT_FALSE(extractionGroups(o).ignoreGroup);

    // The last check on cannot be cleared.
    ExtractionOptions last;
    last.peakHeight = last.minMax = false;
    last.sigma = true;
    EXPECT_FALSE(switchExtractionCheck(last, 2, false));
    EXPECT_TRUE(last.sigma);
    EXPECT_TRUE(switchExtractionCheck(last, 1, true));
    EXPECT_TRUE(switchExtractionCheck(last, 2, false));
    EXPECT_FALSE(last.sigma);
}

TEST(PickingPolishingSpinners, PresetsByGoodStack) {
    PolishingSpinners one;
    one.first.value = 4;
    polishingPresets(one, 0);   // a single image keeps everything
    EXPECT_EQ(one.first, (PickSpinner{1, 100, 4}));
    EXPECT_EQ(one.last, (PickSpinner{2, 100, 2}));
    PolishingSpinners many;
    polishingPresets(many, 119);
    EXPECT_EQ(many.first, (PickSpinner{1, 119, 1}));
    EXPECT_EQ(many.last, (PickSpinner{2, 120, 120}));
}

class PickingFiles : public ScratchTest {};

TEST_F(PickingFiles, StackCountFromTheHeader) {
    std::string record(1024, '\0');
    const std::int32_t ifol = 119;
    std::memcpy(&record[4], &ifol, 4);
    spit(dir / "good.hed", record);
    const StackCount good = stackFollowing("good.hed");
    EXPECT_TRUE(good.ok);
    EXPECT_EQ(good.following, 119);
    spit(dir / "short.hed", std::string(1000, '\0'));
    EXPECT_EQ(stackFollowing("short.hed").error, "Too small file: short.hed");
    EXPECT_EQ(stackFollowing("none.hed").error, "Error opening file: none.hed");
}

TEST_F(PickingFiles, FinalCoordinatesAreWholeLinesFirstToLast) {
    std::string lines, want;
    for (int n = 1; n <= 12; ++n) {
        std::string line = "  " + std::to_string(n * 10) + "  " + std::to_string(n) + "  1";
        if (n == 2) line += std::string(300, ' ');   // a long line is still one line
        line += "\n";
        lines += line;
        if (n >= 3 && n <= 10) want += line;
    }
    spit(dir / "good_peaks.plt", lines);
    std::string fin;
    EXPECT_EQ(writeFinalCoordinates(modulationColumn(), "good_peaks", "final.hed", 3, 10, fin), "");
    EXPECT_EQ(fin, "final.plt");
    EXPECT_EQ(slurp(dir / "final.plt"), want);
    EXPECT_EQ(slurp(dir / "final.plt"), sedLines("good_peaks.plt", 3, 10));
    EXPECT_EQ(slurp(dir / "good_peaks.plt"), lines);
    // Everything with the defaults 1 and N.
    EXPECT_EQ(writeFinalCoordinates(modulationColumn(), "good_peaks.plt", "final", 1, 12, fin), "");
    EXPECT_EQ(slurp(dir / "final.plt"), lines);
}

TEST_F(PickingFiles, FinalCoordinatesRefusals) {
    spit(dir / "p.plt", "1 2 1\n");
    std::string fin;
    EXPECT_EQ(writeFinalCoordinates(modulationColumn(), "p.plt", "p", 1, 1, fin),
              "**ERROR: Identical coordinates file:\n   1) p.plt\n   2) p.plt\n");
    EXPECT_EQ(slurp(dir / "p.plt"), "1 2 1\n");
    fs::create_directory(dir / "sub");
    EXPECT_EQ(writeFinalCoordinates(modulationColumn(), "sub/../p.plt", "./p", 1, 1, fin).rfind("**ERROR: Identical", 0), 0u);
    EXPECT_EQ(writeFinalCoordinates(modulationColumn(), "none.plt", "f", 1, 1, fin),
              "**ERROR: Can not read coordinates PLT file none.plt\n");
    // A final name in a directory that does not exist: nothing is left behind.
    EXPECT_EQ(writeFinalCoordinates(modulationColumn(), "p", "nodir/f", 1, 1, fin),
              "**ERROR: Can not read coordinates PLT file nodir/f.plt\n");
    EXPECT_FALSE(fs::exists(dir / "nodir"));
}

// The good coordinates are outside input: a named pipe, a device link, a file of gigabytes, a
// line of megabytes or a file the user may not read in their place is refused at once, naming the
// file, and no final coordinates file is made.
TEST_F(PickingFiles, FinalCoordinatesAreTakenOnlyFromAFileOfLinesWithinBounds) {
    fs::permissions(dir, fs::perms::all);
    for (const placed::Placed& p : placed::kAll) {
        SCOPED_TRACE(p.what);
        placed::place((dir / "good.plt").string(), p.kind, "  10  1  1\n");
        EXPECT_EQ(placed::watched(10, [&] {
                      if (p.kind == placed::Kind::unreadable && !placed::asNobody()) return 9;
                      // What a copy without bound would write stops at a few MiB.
                      std::signal(SIGXFSZ, SIG_IGN);
                      struct rlimit size {std::size_t{16} << 20, std::size_t{16} << 20};
                      ::setrlimit(RLIMIT_FSIZE, &size);
                      std::string fin;
                      const std::string error = writeFinalCoordinates(modulationColumn(), "good", "final", 1, 5, fin);
                      return error == "**ERROR: Can not read coordinates PLT file good.plt\n" ? 0 : 1;
                  }),
                  0);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != "good.plt") left.push_back(e.path().filename().string());
        EXPECT_TRUE(left.empty()) << left.front();
    }
    // A line as long as a text line may be is still coordinates.
    const std::string longest = "  10  1  1\n" + std::string(kTextLineLimit, ' ') + "\n";
    spit(dir / "good.plt", longest);
    std::string fin;
    EXPECT_EQ(writeFinalCoordinates(modulationColumn(), "good", "final", 1, 5, fin), "");
    EXPECT_EQ(slurp(dir / "final.plt"), longest);
}

TEST(PickingNames, CoordinatesAndPlt) {
    EXPECT_EQ(coordinatesOf("a/b.c/stack.hed"), "a/b.c/stack.plt");
    EXPECT_EQ(coordinatesOf("a/b.c/stack"), "a/b.c/stack.plt");
    EXPECT_EQ(withPlt("p_peaks.plt"), "p_peaks.plt");
    EXPECT_EQ(withPlt("p_peaks"), "p_peaks.plt");
}
