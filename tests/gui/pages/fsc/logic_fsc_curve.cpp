// The FSC curve plot's logic: which lines open sections, the reader of one section, the crossings
// and the resolution texts of both wordings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pages/fsc/fsc_curve.h"

namespace {

// Checks the FSC plot logic in three separate stages: reading PLT text, finding the crossings, and
// wording the result. The reader tests use this fixture, whose write() puts a body into a scratch
// folder and returns the path to hand to readFscSection or countFscSections. The bodies come from
// section(), which lays out one complete section, or from short literal text where the layout
// itself is under test. The crossing tests need no file, since pair() builds curves in memory, and
// the text tests start from finished crossings made by crossingsAt(). A failure therefore points
// to one stage and not to the one before it.
class FscCurve : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "kx_fsc_XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the writable string and not the path. The
        // folder is taken over into dir_ after the call has succeeded, because TearDown removes
        // whatever dir_ names.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string write(const std::string& body, const char* name = "out.plt") {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before the path goes to a reader. A second call with the default name replaces the
        // earlier body, which lets a table of cases reuse one file.
        std::ofstream(path, std::ios::binary) << body;
        return path;
    }
    std::filesystem::path dir_;
};

// A section as volcmp writes it: title, two axis lines, the FSC as curve 1, the threshold as 2.
std::string section(const std::string& title, const std::vector<double>& x, const std::vector<double>& fsc,
                    const std::vector<double>& criterion) {
    // The title is followed by two axis lines before the first number; a section that stops short
    // of them is refused, as SectionEndsAndRefusals shows. Both value vectors are indexed by the
    // length of x and must be at least as long.
    std::string s = title + "\nFSC\n1 / Resolution [1/A]\n";
    char line[128];
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The value stands before its abscissa: an FSC of 0.5 at 0.1 becomes the row "0.5 0.1 1".
        // Six significant digits are enough for the short decimals used here to read back as the
        // same doubles, so the tests can compare whole vectors exactly.
        std::snprintf(line, sizeof line, " %12.6g  %12.6g %12d\n", fsc[i], x[i], 1);
        s += line;
    }
    // The threshold rows repeat the same abscissae under curve number 2. No empty line is put
    // between or after the blocks, because an empty line would end the section for the reader.
    for (std::size_t i = 0; i < x.size(); ++i) {
        std::snprintf(line, sizeof line, " %12.6g  %12.6g %12d\n", criterion[i], x[i], 2);
        s += line;
    }
    return s;
}

// Gives both curves the same abscissae. The copy into fscX has to come before x is moved into
// criterionX, or the FSC would be left without its abscissae.
FscCurvePair pair(std::vector<double> x, std::vector<double> fsc, std::vector<double> criterion) {
    FscCurvePair p;
    p.fscX = x;
    p.fscY = std::move(fsc);
    p.criterionX = std::move(x);
    p.criterionY = std::move(criterion);
    return p;
}

// The match starts at the first character and minds upper and lower case, and whatever follows the
// title, such as the "(loc ...)" part, does not matter. The Sigma title needs a number in digits,
// whole or decimal, while the Bit title is accepted for 1/2 alone.
TEST(FscTitles, OnlyTheSectionTitlesOfVolcmpOpenSections) {
    const struct {
        const char* line;
        FscTitleKind kind;
    } cases[] = {
        {"FSC - 1/2 Bit (loc #1 vs. #2)", FscTitleKind::HalfBit},
        {"FSC - 1/2 Bit", FscTitleKind::HalfBit},
        {"FSC - 3 Sigma (loc #1)", FscTitleKind::Sigma},
        {"FSC - 2.5 Sigma (loc#s 1)", FscTitleKind::Sigma},   // the threshold volcmp was given
        {"FSC - 10 Sigma", FscTitleKind::Sigma},
        {"FSC - Sigma", FscTitleKind::NoTitle},
        {"FSC - three Sigma", FscTitleKind::NoTitle},
        {"FSC - 3 sigma", FscTitleKind::NoTitle},
        {"FSC - 1 Bit (loc #1)", FscTitleKind::NoTitle},
        {" FSC - 3 Sigma", FscTitleKind::NoTitle},
        {"Fourier Shell Correlation - 1/2 Bit", FscTitleKind::NoTitle},
        {"FSC", FscTitleKind::NoTitle},
    };
    for (const auto& c : cases) EXPECT_EQ(fscTitleKind(c.line), c.kind) << c.line;
}

// Odd curve numbers lead to half-bit sections and even ones to sigma sections, two for each
// location: curve 3 is the half-bit section of loc #2, with the FSC {0.8, 0.1}. A number past the
// last section is no error but gives true and empty curves.
TEST_F(FscCurve, CurveNumbersSelectTheirSectionsAndCurves) {
    const std::string path = write(section("FSC - 1/2 Bit (loc #1)", {0, 0.1}, {1, 0.5}, {0.9, 0.4}) +
                                   section("FSC - 2.5 Sigma (loc #1)", {0, 0.1}, {1, 0.5}, {0, 0.3}) +
                                   section("FSC - 1/2 Bit (loc #2)", {0, 0.2}, {0.8, 0.1}, {0.7, 0.2}) +
                                   section("FSC - 2.5 Sigma (loc #2)", {0, 0.2}, {0.8, 0.1}, {0, 0.6}));
    const struct {
        int curve;
        std::vector<double> fscX, fscY, criterionY;
    } cases[] = {
        {1, {0, 0.1}, {1, 0.5}, {0.9, 0.4}},
        {2, {0, 0.1}, {1, 0.5}, {0, 0.3}},
        {3, {0, 0.2}, {0.8, 0.1}, {0.7, 0.2}},
        {4, {0, 0.2}, {0.8, 0.1}, {0, 0.6}},
        {5, {}, {}, {}},   // no third comparison: read, and empty
        {6, {}, {}, {}},
    };
    for (const auto& c : cases) {
        // A fresh pair for each case, so that the empty curves expected for 5 and 6 cannot be
        // confused with points left from the case before.
        FscCurvePair p;
        std::string alert;
        ASSERT_TRUE(readFscSection(path, c.curve, p, alert)) << c.curve;
        EXPECT_EQ(p.fscX, c.fscX) << c.curve;
        EXPECT_EQ(p.fscY, c.fscY) << c.curve;
        EXPECT_EQ(p.criterionY, c.criterionY) << c.curve;
        // The table has no column for the threshold's abscissae because section() writes the same
        // x for both curves.
        EXPECT_EQ(p.criterionX, c.fscX) << c.curve;
        EXPECT_EQ(alert, "");
    }
}

TEST_F(FscCurve, SectionEndsAndRefusals) {
    // The head holds one valid FSC point, so each expected count is 1 plus the rows accepted from
    // the tail. Most tails put a good row after the line that ends the section; a reader that
    // skipped the bad line and went on would count 2.
    const std::string head = "FSC - 1/2 Bit\nFSC\nx\n 0.9 0.0 1\n";
    const struct {
        const char* tail;
        std::size_t points;
    } ends[] = {
        {"", 1},
        {" 0.8 0.1 1\n", 2},
        {"FSC - 3 Sigma\n 0.8 0.1 1\n", 1},   // the next title
        {"\n 0.8 0.1 1\n", 1},                // an empty line
        {"0.8\n 0.7 0.1 1\n", 1},             // a line without a blank
        {"0.8 0.1\n 0.7 0.1 1\n", 1},         // a line without its curve number
        {"\t0.8\t0.1   1  \r\n", 2},          // tabs, trailing blanks, a carriage return
    };
    for (const auto& e : ends) {
        FscCurvePair p;
        std::string alert;
        ASSERT_TRUE(readFscSection(write(head + e.tail), 1, p, alert)) << e.tail;
        EXPECT_EQ(p.fscY.size(), e.points) << e.tail;
    }
    FscCurvePair p;
    std::string alert;
    // Two kinds of refusal are kept apart: a section cut short returns false and leaves the alert
    // empty, while a file that cannot be opened also gives a text for the user. The caller has to
    // check the return value, not just the alert.
    EXPECT_FALSE(readFscSection(write("FSC - 1/2 Bit\nFSC\n"), 1, p, alert));   // the axis lines cut short
    EXPECT_EQ(alert, "");
    // The file is good here and the number is not: curves count from 1, so 0 is refused, unlike a
    // number that is too high.
    EXPECT_FALSE(readFscSection(write(head), 0, p, alert));
    const std::string missing = (dir_ / "missing.plt").string();
    EXPECT_FALSE(readFscSection(missing, 1, p, alert));
    EXPECT_EQ(alert, "Error opening plot file: " + missing);
}

// A file is usable when it has as many half-bit as sigma sections and at least one of each. A kind
// that is absent is reported before a mere difference: counts of 1 and 0 give "No usable plots",
// counts of 2 and 1 give "Inconsistent number".
TEST_F(FscCurve, SectionCountsOfAWholeFile) {
    const std::string one = section("FSC - 1/2 Bit (loc #1)", {0, 0.1}, {1, 0.5}, {0.9, 0.4});
    const std::string sigma = section("FSC - 3 Sigma (loc #1)", {0, 0.1}, {1, 0.5}, {0, 0.3});
    const struct {
        std::string body;
        bool ok;
        const char* alert;
        int halfBit, sigma;
    } cases[] = {
        {one + sigma + one + sigma, true, "", 2, 2},
        {one + sigma, true, "", 1, 1},
        {one + one + sigma, false, "Inconsistent number of plots in FSC PLT file: ", 2, 1},
        {one, false, "No usable plots found in FSC PLT file: ", 1, 0},
        {"", false, "No usable plots found in FSC PLT file: ", 0, 0},
        // a 1-bit run of volcmp has no usable plots
        {section("FSC - 1 Bit (loc #1)", {0, 0.1}, {1, 0.5}, {0.9, 0.4}) + sigma, false,
         "No usable plots found in FSC PLT file: ", 0, 1},
    };
    for (const auto& c : cases) {
        const std::string path = write(c.body);
        FscSectionCounts counts;
        std::string alert;
        EXPECT_EQ(countFscSections(path, counts, alert), c.ok);
        EXPECT_EQ(alert, c.ok ? std::string() : c.alert + path);
        // The counts are compared for refused files too, so they must be filled in even when the
        // function returns false.
        EXPECT_EQ(counts.halfBit, c.halfBit);
        EXPECT_EQ(counts.sigma, c.sigma);
    }
    FscSectionCounts counts;
    std::string alert;
    const std::string missing = (dir_ / "none.plt").string();
    EXPECT_FALSE(countFscSections(missing, counts, alert));
    EXPECT_EQ(alert, "Error opening FSC PLT file: " + missing);
}

TEST(FscCrossingsTest, CrossingRules) {
    const std::vector<double> x = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
    // Uneven abscissae with three points below 0.1, the first tenth of the range from 0 to 1. This
    // lets the FSC fall below the threshold and rise again before the search for a crossing
    // starts.
    const std::vector<double> early = {0, 0.04, 0.08, 0.3, 0.5, 0.7, 1.0};
    // In "first tenth skipped" the crossing that counts lies between 0.3 and 0.5, where the FSC
    // falls from 0.8 to 0.3: (0.8 - 0.45) / 0.5 is 0.7 of the step, so 0.3 + 0.7 * 0.2 = 0.44. In
    // "zero left criterion" no crossing is found, yet neverBelow is false, since the FSC does lie
    // under the threshold from 0.6 on.
    const struct {
        const char* what;
        std::vector<double> x, fsc, criterion;
        double frequency, value;
        bool neverBelow;
    } cases[] = {
        // a straight FSC against 0.55: they meet at 0.45
        {"simple", x, {1, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0}, std::vector<double>(11, 0.55), 0.45, 0.55,
         false},
        // below and back above within the first tenth: both changes are passed over
        {"first tenth skipped", early, {1, 0.2, 0.9, 0.8, 0.3, 0.2, 0.1}, std::vector<double>(7, 0.45), 0.44, 0.45,
         false},
        // the threshold is zero up to 0.5: the change of order against the zero is no crossing
        {"zero left criterion", x, {1, 0.9, 0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1, 0},
         {0, 0, 0, 0, 0, 0, 0.9, 0.9, 0.9, 0.9, 0.9}, -1, -1, false},
        // the FSC stays above: no crossing, the never-below flag stays
        {"never below", x, std::vector<double>(11, 1), std::vector<double>(11, 0.5), -1, -1, true},
        // below only within the skipped tenth
        {"below in the skipped tenth", early, {0.1, 0.1, 0.9, 0.9, 0.9, 0.9, 0.9}, std::vector<double>(7, 0.5), -1,
         -1, true},
    };
    for (const auto& c : cases) {
        const FscCrossings k = fscCrossings(pair(c.x, c.fsc, c.criterion));
        EXPECT_NEAR(k.crossingFrequency, c.frequency, 1e-9) << c.what;
        EXPECT_NEAR(k.crossingValue, c.value, 1e-9) << c.what;
        EXPECT_EQ(k.neverBelow, c.neverBelow) << c.what;
        // A frequency of -1 means that no crossing was found, and the resolution must then be
        // exactly -1 as well. A crossing that was found gives the reciprocal, about 2.22 for 0.45.
        if (c.frequency > 0)
            EXPECT_NEAR(k.criterionResolution, 1 / c.frequency, 1e-9) << c.what;
        else
            EXPECT_EQ(k.criterionResolution, -1) << c.what;
    }
}

TEST(FscCrossingsTest, LinesOfTheirOwnAbscissaeMeet) {
    // FSC from (0.5, 0.8) to (0.6, 0.2), threshold from (0.5, 0.4) to (0.6, 0.5): 0.8 - 6t = 0.4 + t
    FscCurvePair p;
    p.fscX = {0, 0.5, 0.6};
    p.fscY = {1, 0.8, 0.2};
    p.criterionX = {0, 0.5, 0.6};
    p.criterionY = {0.3, 0.4, 0.5};
    const FscCrossings k = fscCrossings(p);
    // Here t is a distance in frequency from 0.5, not a fraction of the step: the lines change by
    // -6 and +1 per unit, so 7t = 0.4 and t is about 0.0571. They meet near frequency 0.5571 at
    // the value 0.4571.
    const double t = 0.4 / 7;
    EXPECT_NEAR(k.crossingFrequency, 0.5 + t, 1e-12);
    EXPECT_NEAR(k.crossingValue, 0.8 - 6 * t, 1e-12);
}

TEST(FscCrossingsTest, FixedThresholdRangesAndEmptyCurves) {
    // 0.143 is crossed in the first tenth: it counts (no skip)
    FscCurvePair p = pair({0.1, 0.2, 0.3, 1.1}, {1, 0.1, 0.05, 0}, {0.5, 0.5, 0.5, 0.5});
    FscCrossings k = fscCrossings(p);
    // The FSC falls from 1 to 0.1 between 0.1 and 0.2, so 0.143 is reached after 0.857 / 0.9 of
    // the step, at about 0.1952, which is a resolution of about 5.12.
    EXPECT_NEAR(k.frequency0143, 0.1 + 0.1 * (1 - 0.143) / 0.9, 1e-12);
    EXPECT_NEAR(k.resolution0143, 1 / k.frequency0143, 1e-12);
    EXPECT_DOUBLE_EQ(k.xMin, 0.1);
    EXPECT_DOUBLE_EQ(k.xMax, 1.1);
    EXPECT_DOUBLE_EQ(k.span, 1.0);
    EXPECT_DOUBLE_EQ(k.axisXMin, 0.1 - 0.02);
    EXPECT_DOUBLE_EQ(k.axisXMax, 1.1 + 0.02);
    EXPECT_DOUBLE_EQ(k.twoThirdsNyquist, 2.0 / 3.0);   // of the span, from 0
    EXPECT_DOUBLE_EQ(k.yMin, -0.122);
    EXPECT_DOUBLE_EQ(k.yMax, 1.022);
    // a value exactly 0.143 is on neither side
    k = fscCrossings(pair({0, 0.5, 1}, {0.143, 0.143, 0.1}, {0.5, 0.5, 0.5}));
    // Both ends of a step must lie strictly on opposite sides, so going from 0.143 down to 0.1
    // does not count. The tolerance of 0 asks for exactly -1.
    EXPECT_NEAR(k.frequency0143, -1, 0);

    // Curves without points must still give an axis that can be drawn, from 0 to 1. The texts
    // below also show that empty curves do not count as never falling below the threshold, which
    // would give the undersampling advice instead.
    k = fscCrossings(FscCurvePair{});
    EXPECT_EQ(k.axisXMin, 0);
    EXPECT_EQ(k.axisXMax, 1);
    EXPECT_EQ(k.crossingFrequency, -1);
    EXPECT_EQ(k.frequency0143, -1);
    EXPECT_EQ(fscHalfBitText(k, FscWording::FscPages).text, "No resolution found");
    EXPECT_EQ(fscSigmaText(k, FscWording::FscPages).text, "Not enough information collected");
}

// Builds crossings without any curve. A frequency that is not positive leaves the members at their
// initial values, which stand for "not found". With a span of 0.5 the two-thirds mark lies at 1/3,
// so 0.2, 0.25 and 0.3 are within it and 0.4 and 0.5 beyond.
FscCrossings crossingsAt(double criterion, double fixed, bool neverBelow = false) {
    FscCrossings c;
    c.span = 0.5;
    c.twoThirdsNyquist = 1.0 / 3.0;
    c.neverBelow = neverBelow;
    if (criterion > 0) {
        c.crossingFrequency = criterion;
        c.criterionResolution = 1 / criterion;
    }
    if (fixed > 0) {
        c.frequency0143 = fixed;
        c.resolution0143 = 1 / fixed;
    }
    return c;
}

TEST(FscTexts, HalfBitAndSigmaTextsOfBothWordings) {
    using W = FscWording;
    // The half-bit text looks at both crossings and the sigma text at the threshold's alone: with
    // 0.25 and 0.4 the first sets its marker, because 0.4 is beyond 1/3, and the second does not.
    // Likewise a crossing of 0.143 alone still leaves the sigma text at "Not enough information
    // collected".
    const struct {
        FscCrossings c;
        W wording;
        const char* halfBit;
        const char* sigma;
        bool halfBitMarker, sigmaMarker;
    } cases[] = {
        {crossingsAt(0.25, 0.2), W::FscPages,
         "Resolution\n\n4 \u212b (\u00bd Bit criterion)\n\n5 \u212b (0.143 criterion - not suggested)",
         "Enough information collected until\n\n4 \u212b", false, false},
        {crossingsAt(0.25, 0.2), W::CommandPage, "Resolution\n\n4 \u212b (\u00bd Bit criterion)\n\n5 \u212b (0.143 criterion)",
         "Enough information collected until\n\n4 \u212b", false, false},
        {crossingsAt(0.4, 0.5), W::FscPages,
         "\nCross points\n\n2.5 A (1/2 Bit criterion) > 2/3 Nyquist frequency\n\n2 \u212b (0.143 criterion) > 2/3 Nyquist "
         "frequency\n\nData is undersampled.\nRedo the analysis with a smaller pixel size",
         "\nCross point\n\n2.5 \u212b > 2/3 Nyquist frequency\n\nData is probably undersampled.\nIn such a case redo the "
         "analysis with a smaller pixel size.",
         true, true},
        {crossingsAt(0.25, 0.4), W::CommandPage,
         "\nCross points\n\n4 \u212b (\u00bd Bit criterion)\n\n2.5 \u212b (0.143 criterion) > 2/3 Nyquist frequency\n\nData "
         "is undersampled. Redo the analysis with a smaller pixel size",
         "Enough information collected until\n\n4 \u212b", true, false},
        {crossingsAt(-1, 0.3), W::FscPages, "Resolution\n\n3.33333 \u212b (0.143 criterion - not suggested)",
         "Not enough information collected", false, false},
        {crossingsAt(-1, -1, true), W::CommandPage, "Data is undersampled. Redo the analysis with a smaller pixel size",
         "Data is probably undersampled. In such a case redo the analysis with a smaller pixel size.", false, false},
        {crossingsAt(-1, -1, false), W::CommandPage, "No resolution found", "Not enough information collected", false,
         false},
        // a curve that never falls below its threshold: the FSC pages give the same advice, in their layout
        {crossingsAt(-1, -1, true), W::FscPages, "Data is undersampled.\nRedo the analysis with a smaller pixel size",
         "Data is probably undersampled.\nIn such a case redo the analysis with a smaller pixel size.", false, false},
    };
    for (const auto& c : cases) {
        const FscText h = fscHalfBitText(c.c, c.wording), s = fscSigmaText(c.c, c.wording);
        EXPECT_EQ(h.text, c.halfBit);
        EXPECT_EQ(s.text, c.sigma);
        EXPECT_EQ(h.twoThirdsNyquistMarker, c.halfBitMarker) << c.halfBit;
        EXPECT_EQ(s.twoThirdsNyquistMarker, c.sigmaMarker) << c.sigma;
    }
}

TEST(FscTexts, ProposedNameAndTooltips) {
    EXPECT_EQ(fscProposedJpegName("run1"), "run1_fsc.jpg");
    // An empty name must not leave a leading underscore.
    EXPECT_EQ(fscProposedJpegName(""), "fsc.jpg");
    const std::string command = fscHalfBitTooltip(FscWording::CommandPage);
    const std::string pages = fscHalfBitTooltip(FscWording::FscPages);
    EXPECT_NE(command.find("Note:\nThe horizontal blue line correlates to the 0.143 criterion.\n\nNote:"), std::string::npos);
    EXPECT_NE(pages.find("0.143 criterion (not suggested to use).\n\nNote:\nUndersampling"), std::string::npos);
    EXPECT_NE(pages.find("indicates expresses where"), std::string::npos);
}

}  // namespace
