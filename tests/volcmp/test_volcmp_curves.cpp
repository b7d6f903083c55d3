// Curve outputs: the CSV block and the PLT plots byte for byte, read back with the PLT reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/pltlib.h"
#include "base/unx_io_lib.h"
#include "volcmp/volcmp_curves.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// The four arrays differ at nearly every point, so a writer that picks the wrong threshold array
// gives different output. The values have few digits and come back unchanged from the text files.
const std::vector<double> kCurve{1.0, 0.5, 0.125};
const std::vector<double> kHalf{0.75, 0.25, 0.2};
const std::vector<double> kOne{0.9, 0.4, 0.3};
const std::vector<double> kSigma{1.0, 0.375, 0.0};

// A file that cannot be opened reads as an empty string, so a caller that expects an empty result
// also accepts a file that was never created.
std::string slurp(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class VolcmpCurves : public testing::Test {
protected:
    void SetUp() override {
        // The process number in the name keeps test processes that run at the same time out of
        // each other's files.
        dir_ = fs::temp_directory_path() / ("volcmp_curves_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ::setenv("KORVEX_ROOT", dir_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(VolcmpCurves, CsvBlocks) {
    // The half flag picks the fourth column, half-bit or one-bit, but only for the correlation
    // modes; FCI and DPR rows end after the curve value even with the flag on. Rings count from 1
    // and the resolution from 0: ring 2 has 0.25 * (2 - 1) = 0.25, then curve 0.5, half-bit 0.25
    // and sigma 0.375.
    struct Case {
        const char* mode;
        bool half;
        const char* expect;
    } cases[] = {
        {"FSC", true,
         "\"Ring in Fourier Space\";\"1 / Resolution [1/A]\";\"Fourier Shell Correlation\";Half-bit;Sigma\n"
         "1;0.0;1.0;0.75;1.0\n2;0.25;0.5;0.25;0.375\n3;0.5;0.125;0.2;0.0\n"},
        {"FRC", false,
         "\"Ring in Fourier Space\";\"1 / Resolution [1/A]\";\"Fourier Ring Correlation\";One-bit;Sigma\n"
         "1;0.0;1.0;0.9;1.0\n2;0.25;0.5;0.4;0.375\n3;0.5;0.125;0.3;0.0\n"},
        {"FCI", true,
         "\"Ring in Fourier Space\";\"1 / Resolution [1/A]\";\"Fourier Cross Information\";\n"
         "1;0.0;1.0;\n2;0.25;0.5;\n3;0.5;0.125;\n"},
        {"DPR", true,
         "\"Ring in Fourier Space\";\"1 / Resolution [1/A]\";\"Differential Phase Residual\";\n"
         "1;0.0;1.0;\n2;0.25;0.5;\n3;0.5;0.125;\n"},
    };
    for (const Case& c : cases) {
        const fs::path p = dir_ / "c.csv";
        std::int64_t unit = 40, ierr = 0;
        open_text(unit, p.string(), "UNKNOWN", false, false, ierr);
        ASSERT_EQ(ierr, 0);
        std::string mode(c.mode);
        // The mode arrives here as a blank-padded field of 80 characters, so the writer has to
        // recognise the word in spite of the blanks.
        mode.resize(80, ' ');
        store_curve_in_csv(unit, mode, c.half, kHalf, kOne, kSigma, kCurve, 3, 0.25);
        // The writer takes the unit by reference and sets it to 0 when it refuses, so a unit that
        // is still nonzero means the block was written.
        ASSERT_NE(unit, 0);
        // The file is closed first so that buffered lines are on disk before it is read back.
        close_unit(unit);
        EXPECT_EQ(slurp(p), c.expect) << c.mode;
    }
}

TEST_F(VolcmpCurves, PltTitles) {
    struct Case {
        const char* mode;
        bool half;
        double sigma;
        // The two locations shape the title. Different nonzero numbers give "loc #2 vs. #1", equal
        // ones "loc#s 4", an image alone "loc #5" and a reference alone "ref loc #7". With both 0
        // the criterion is spelled out in full and no location is added.
        std::int64_t img, ref;
        std::vector<std::string> titles;
    } cases[] = {
        {"FSC", true, 3.0, 2, 1, {"FSC - 1/2 Bit (loc #2 vs. #1)", "FSC - 3 Sigma (loc #2 vs. #1)"}},
        {"FSC/TOP", false, 2.5, 4, 4, {"FSC - 1 Bit (loc#s 4)", "FSC - 2.5 Sigma (loc#s 4)"}},
        {"FSC", true, 3.0, 0, 0,
         {"Fourier Shell Correlation - 1/2 Bit", "Fourier Shell Correlation - 3 Sigma"}},
        {"FRC", true, 3.0, 5, 0, {"FRC - 1/2 Bit (loc #5)", "FRC - 3 Sigma (loc #5)"}},
        {"DPR", true, 3.0, 0, 0, {"Differential Phase Residual - Bad criterion"}},
        {"FSPR", true, 3.0, 0, 7, {"FSPR(ref loc #7)"}},
    };
    for (const Case& c : cases) {
        const fs::path p = dir_ / "c.plt";
        // Each case starts without a file, so points left by the previous case cannot be read back
        // as its own.
        fs::remove(p);
        std::int64_t unit = 83;
        plt_open(unit, p.string(), "UNKNOWN");
        ASSERT_NE(unit, 0);
        store_curve_in_plt(unit, c.mode, c.half, kHalf, kOne, kSigma, kCurve, c.sigma, 3, 0.25, c.img, c.ref);
        ASSERT_NE(unit, 0);
        ASSERT_TRUE(plt_close(unit));
        // Read back: every text line, then the curve numbers of the points.
        std::int64_t in = 84;
        plt_open(in, p.string(), "READONLY");
        ASSERT_NE(in, 0);
        std::vector<std::string> texts;
        std::vector<double> v, h, curve;
        // The reader sets the unit to 0 at the end of the file, which ends the loop. A count of 0
        // marks a text line; any other count marks a point with its value, its resolution and its
        // curve number.
        while (in != 0) {
            double x1, x2, x3, x4, x5;
            std::int64_t n = -1;
            // The text buffer is refilled with blanks on each pass, because the trimming below
            // would otherwise keep the tail of a longer earlier line.
            std::string text(80, ' ');
            plt_trcoos(in, x1, x2, x3, x4, x5, n, text);
            if (in == 0) break;
            if (n == 0) {
                texts.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
            } else {
                v.push_back(x1);
                h.push_back(x2);
                curve.push_back(x3);
            }
        }
        // Two titles mean two plots, each with the curve and one threshold; a single title means
        // the curve alone.
        const bool thresholds = c.titles.size() == 2;
        std::vector<std::string> expect_texts;
        for (const auto& t : c.titles) {
            expect_texts.push_back(t);
            // The axis label drops the direction suffix, so FSC/TOP is labelled FSC. Each plot
            // therefore opens with three text lines: title, label and resolution.
            expect_texts.push_back(c.mode == std::string("FSC/TOP") ? "FSC" : c.mode);
            expect_texts.push_back("1 / Resolution [1/A]");
        }
        EXPECT_EQ(texts, expect_texts) << c.mode;
        // Two plots of two curves with three points each make 12 points. Indices 0 to 2 are the
        // curve, 3 to 5 the bit threshold as curve 2, and 9 to 11 the sigma threshold of the
        // second plot.
        ASSERT_EQ(v.size(), thresholds ? 12u : 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_DOUBLE_EQ(v[k], kCurve[k]);
            EXPECT_DOUBLE_EQ(h[k], 0.25 * static_cast<double>(k));
            EXPECT_EQ(curve[k], 1.0);
            if (!thresholds) continue;
            EXPECT_DOUBLE_EQ(v[3 + k], c.half ? kHalf[k] : kOne[k]);
            EXPECT_EQ(curve[3 + k], 2.0);
            EXPECT_DOUBLE_EQ(v[9 + k], kSigma[k]);
        }
    }
    // The layout of the file itself: the title lines from column 1, then the point lines.
    const fs::path p = dir_ / "b.plt";
    std::int64_t unit = 83;
    plt_open(unit, p.string(), "UNKNOWN");
    store_curve_in_plt(unit, "FCI", true, kHalf, kOne, kSigma, kCurve, 3.0, 3, 0.25, 0, 0);
    ASSERT_TRUE(plt_close(unit));
    EXPECT_EQ(slurp(p),
              "Fourier Cross Information\nFCI\n1 / Resolution [1/A]\n"
              "  1.00000       0.00000                1\n"
              " 0.500000      0.250000                1\n"
              " 0.125000      0.500000                1\n");
}

TEST_F(VolcmpCurves, PrintedTitles) {
    // With a name of 70 characters the title no longer mentions the files and falls back to the
    // criterion spelled out in full.
    const std::string longname(70, 'a');
    struct Case {
        std::string file1;
        const char* mode;
        bool half;
        std::vector<std::string> titles;
    } cases[] = {
        {"  half1", "FSC", true, {" FSC twixt half1,2 and half2,1", " Threshold (1/2 Bit)", " Threshold (Sigma)"}},
        {longname, "FSC", false, {" Fourier Shell Correlation", " Threshold (1 Bit)", " Threshold (Sigma)"}},
        {"half1", "FSPR", true, {" FSPR twixt half1,2 and half2,1"}},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        print_resolution_curve(6, c.file1, 2, "half2", 1, c.mode, c.half, kHalf, kOne, kSigma, kCurve, 3);
        const std::string out = testing::internal::GetCapturedStdout();
        std::size_t at = 0;
        for (const auto& t : c.titles) {
            // A title counts only after an empty line and on a line of its own. Moving the start
            // of the search past each hit also checks the order of the plots.
            const std::size_t p = out.find("\n\n" + t + "\n", at);
            ASSERT_NE(p, std::string::npos) << t << "\n" << out;
            at = p + 1;
        }
        std::size_t plots = 0;
        // This counts each known title start, so a plot too many fails as well. The offset 3 skips
        // the two line ends and the leading blank; FSPR must give exactly one plot because it has
        // no thresholds.
        for (std::size_t q = out.find("\n\n "); q != std::string::npos; q = out.find("\n\n ", q + 1))
            if (out.compare(q + 3, 5, "FSC t") == 0 || out.compare(q + 3, 5, "FSPR ") == 0 ||
                out.compare(q + 3, 5, "Fouri") == 0 || out.compare(q + 3, 5, "Thres") == 0)
                ++plots;
        EXPECT_EQ(plots, c.titles.size());
    }
}

// Words a writer does not know are refused with a message: nothing is written and a file
// writer's unit becomes 0. "R" words are known to the file writers, other words to the PLT writer.
TEST_F(VolcmpCurves, UnknownModeWordsAreRefused) {
    // Each flag says whether that writer accepts the word. ANISO is refused by all three, RPS only
    // by the printer, and XYZ passes only the PLT writer.
    struct Case {
        const char* mode;
        bool printed, csv, plt;
    } cases[] = {
        {"ANISO", false, false, false},
        {"RPS", false, true, true},
        {"XYZ", false, false, true},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        print_resolution_curve(6, "a", 1, "b", 2, c.mode, true, kHalf, kOne, kSigma, kCurve, 3);
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.printed) {
            EXPECT_EQ(out.find("**ERROR"), std::string::npos) << c.mode << out;
        } else {
            // The whole output is compared, so a refused word may print the message and no part of
            // a curve.
            EXPECT_EQ(out, std::string("\n **ERROR: Unknown curve mode ") + c.mode + " (PRINT_RESOLUTION_CURVE)\n")
                << c.mode;
        }

        const fs::path csv = dir_ / "u.csv";
        fs::remove(csv);
        std::int64_t unit = 40, ierr = 0;
        open_text(unit, csv.string(), "UNKNOWN", false, false, ierr);
        ASSERT_EQ(ierr, 0);
        // A refusal sets the unit to 0, so the number is kept aside; without it the open file
        // could no longer be closed.
        const std::int64_t opened = unit;
        testing::internal::CaptureStdout();
        store_curve_in_csv(unit, c.mode, true, kHalf, kOne, kSigma, kCurve, 3, 0.25);
        const std::string said = testing::internal::GetCapturedStdout();
        close_unit(opened);
        EXPECT_EQ(unit != 0, c.csv) << c.mode;
        // An accepted word must leave text in the file and a refused one must leave it empty, with
        // not even a heading line.
        EXPECT_EQ(slurp(csv).empty(), !c.csv) << c.mode;
        EXPECT_EQ(said.find("(STORE_CURVE_IN_CSV)") != std::string::npos, !c.csv) << said;

        const fs::path plt = dir_ / "u.plt";
        fs::remove(plt);
        unit = 83;
        plt_open(unit, plt.string(), "UNKNOWN");
        ASSERT_NE(unit, 0);
        // The unit is kept here for the same reason as with the CSV file: closing needs the number
        // even after a refusal.
        const std::int64_t plt_unit = unit;
        testing::internal::CaptureStdout();
        store_curve_in_plt(unit, c.mode, true, kHalf, kOne, kSigma, kCurve, 3.0, 3, 0.25, 0, 0);
        const std::string plt_said = testing::internal::GetCapturedStdout();
        plt_close(plt_unit);
        EXPECT_EQ(unit != 0, c.plt) << c.mode;
        EXPECT_EQ(slurp(plt).empty(), !c.plt) << c.mode;
        EXPECT_EQ(plt_said.find("(STORE_CURVE_IN_PLT)") != std::string::npos, !c.plt) << plt_said;
    }
}

}  // namespace
}  // namespace kx
