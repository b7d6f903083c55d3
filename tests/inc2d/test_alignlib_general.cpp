// General alignment of an image file: a small stack of shifted particles written in a scratch
// directory, aligned twice, with the printed shifts, the half-set sums, the saved reference, the
// centroid reference and the refusals.
#include "inc2d/alignlib_general.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "align_fixtures.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagelib.h"
#include "inc2d/dadadulib.h"
#include "inc3d/3d_dadadulib_arithm.h"
#include "inc3d/inc3d_io_lib.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using namespace align_test;

// Aligns stacks of 40 x 40 particles with known shifts through inc2dt_align_general and checks the
// files and text it leaves behind. Each test first writes its input with write_stack, then calls
// align, which returns the error code together with the captured text. Results come back through
// read_image, locations and bytes, and printed_shifts turns the printed lines into numbers. File
// names are the only link between these steps, so a stack must be written under the same name that
// align is given later.
constexpr I kN = 40;
constexpr double kRadius = 15, kEdge = 2;

struct Shift {
    double x, y;
};

// Locations count from 1, so shifts[i] is stored at location i + 1. A failed ASSERT leaves this
// helper but not the calling test, which then goes on with a shorter stack.
void write_stack(const std::string& file, const std::vector<Shift>& shifts) {
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        I num = 0;
        const Vec image = particle(kN, kN, 0, shifts[i].x, shifts[i].y);
        // num is set back to 0 for each image, so the check below passes only if this call stored
        // a nonzero value.
        inc2d_open_save2d_close(num, file, "", "REAL", Idat{}, static_cast<I>(i + 1), kN, kN, image,
                                "part " + std::to_string(i + 1), "made for the test", "TEST");
        ASSERT_NE(num, 0);
    }
}

// The strings and dens get their full size before the call. nx and ny are returned but not
// compared, so the file named must hold kN x kN images.
Vec read_image(const std::string& file, I loc) {
    I num = 0, nx = 0, ny = 0;
    std::string type(4, ' '), name(80, ' '), history(228, ' ');
    Idat idat;
    Vec dens(kN * kN);
    inc2d_open_grab2d_close(num, file, "", type, idat, loc, nx, ny, dens, name, history);
    EXPECT_NE(num, 0) << file << "," << loc;
    return dens;
}

I locations(const std::string& file) {
    I kind = 0, ix = 0, iy = 0, iz = 0, i4 = 0, i5 = 0, n2d = 0;
    std::string type(4, ' ');
    get_korvex_file_basics(file, kind, ix, iy, iz, i4, i5, type, n2d);
    return n2d;
}

struct Outcome {
    // Starts at a value that no test expects, so a call that leaves ierr untouched fails the
    // checks for 0 and for 1.
    I ierr = -1;
    std::string printed;
};

// Holds the arguments the tests do not vary. gtest allows one stdout capture at a time, so the
// text is fetched before returning and calls can follow one another.
Outcome align(const std::string& in, const std::string& out, const std::string& ref, I bf = 0, bool centroid = false,
          bool half_sets = false, bool print = false) {
    Outcome r;
    testing::internal::CaptureStdout();
    inc2dt_align_general(in, out, ref, kRadius, kEdge, 2, 0, 0, bf, 6, -180, 180, 3, centroid, half_sets, print,
                         r.ierr);
    r.printed = testing::internal::GetCapturedStdout();
    return r;
}

std::vector<Shift> printed_shifts(const std::string& printed) {
    std::vector<Shift> found;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(":  Shifts in X and Y:");
        if (at == std::string::npos) continue;
        // The 21 characters here are the line's prefix, 12 blanks plus the 9 of "** Loc # ".
        EXPECT_EQ(line.substr(0, 21), std::string(12, ' ') + "** Loc # ") << line;
        Shift s{};
        // This 21 is the length of the searched label, equal to the prefix length by coincidence.
        // If the label changes, this offset must change with it. A line that fails to parse is
        // still added, so the count of shifts stays equal to the count of lines.
        EXPECT_EQ(std::sscanf(line.c_str() + at + 21, "%lf %lf", &s.x, &s.y), 2) << line;
        found.push_back(s);
    }
    return found;
}

// Runs over the length of a, so b must be at least as long.
double max_diff(const Vec& a, const Vec& b) {
    double worst = 0;
    for (std::size_t k = 0; k < a.size(); ++k) worst = std::max(worst, std::abs(a[k] - b[k]));
    return worst;
}

std::string bytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AlignGeneral : public testing::Test {
protected:
    TempRoot root_{"aligngeneral"};
    // The first particle is unshifted. As it serves as the first reference, the expected
    // correction of every other image is simply its own shift negated.
    const std::vector<Shift> shifts_{{0, 0}, {1, -2}, {-1.5, 0.5}, {2, 1}, {-0.5, -1.25}};
};

TEST_F(AlignGeneral, ShiftsEveryImageOntoTheFirstAndPrintsTheShifts) {
    write_stack("parts", shifts_);
    const std::string hed = bytes("parts.hed"), img = bytes("parts.img");
    const Outcome quiet = align("parts", "ali", "avg");
    ASSERT_EQ(quiet.ierr, 0) << quiet.printed;
    EXPECT_EQ(quiet.printed, "");
    // Comparing whole files, header and pixels, shows that the input stack was not rewritten.
    EXPECT_EQ(bytes("parts.hed"), hed);
    EXPECT_EQ(bytes("parts.img"), img);
    EXPECT_EQ(locations("ali"), 5);

    // Repeats the run onto the same output names, now with printing on, so existing outputs must
    // be accepted.
    const Outcome loud = align("parts", "ali", "avg", 0, false, false, true);
    ASSERT_EQ(loud.ierr, 0);
    const std::vector<Shift> found = printed_shifts(loud.printed);
    ASSERT_EQ(found.size(), shifts_.size()) << loud.printed;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The printed shift is the move that brings the image back: the particle at (1, -2) should
        // print about (-1, 2).
        EXPECT_NEAR(found[i].x, -shifts_[i].x, 0.15) << "loc " << i + 1;
        EXPECT_NEAR(found[i].y, -shifts_[i].y, 0.15) << "loc " << i + 1;
    }

    // The aligned images are the masked centred particle; the reference is their average.
    Vec centred = particle(kN, kN), mean(kN * kN, 0.0);
    // Masks in place with the radius and edge that align passes, since the stored images are
    // compared after masking.
    inc3d_soft_mask(centred, centred, kN, kN, 1, kRadius, kEdge);
    for (I loc = 1; loc <= 5; ++loc) {
        const Vec a = read_image("ali", loc);
        EXPECT_LT(max_diff(a, centred), 0.15) << loc;
        for (I k = 0; k < kN * kN; ++k) mean[k] += a[k] / 5;
    }
    // Much tighter than the 0.15 above, because both sides come from the same aligned images and
    // interpolation errors cancel.
    EXPECT_LT(max_diff(read_image("avg", 1), mean), 1e-5);
}

TEST_F(AlignGeneral, HalfSetSumsReplaceTheFirstTwoImages) {
    write_stack("parts", shifts_);
    ASSERT_EQ(align("parts", "ali", "avg").ierr, 0);
    // The same input without the flag, run just before, supplies the single aligned images from
    // which the sums are built.
    ASSERT_EQ(align("parts", "halves", "avg2", 0, false, true).ierr, 0);
    std::vector<Vec> ali;
    for (I loc = 1; loc <= 5; ++loc) ali.push_back(read_image("ali", loc));
    Vec first(kN * kN, 0.0), second(kN * kN, 0.0);
    for (I k = 0; k < kN * kN; ++k) {
        // With five images the halves are 1 to 2 and 3 to 5, so the odd image belongs to the
        // second sum. These are sums, not averages.
        first[k] = ali[0][k] + ali[1][k];
        second[k] = ali[2][k] + ali[3][k] + ali[4][k];
    }
    EXPECT_LT(max_diff(read_image("halves", 1), first), 1e-5);
    EXPECT_LT(max_diff(read_image("halves", 2), second), 1e-5);
    // Only locations 1 and 2 are replaced. Image 3 enters the second sum and also stays in its own
    // place, bit for bit.
    for (I loc = 3; loc <= 5; ++loc) EXPECT_EQ(read_image("halves", loc), ali[loc - 1]);
}

TEST_F(AlignGeneral, CentroidReferenceAndBruteForceOfOne) {
    write_stack("four", {{1, 1}, {0, 0}, {-2, 1}, {1, -1}});
    // The middle image (location 2) is the first reference: its own shift stays near zero.
    const Outcome r = align("four", "ali", "avg", 0, true, false, true);
    ASSERT_EQ(r.ierr, 0);
    const std::vector<Shift> found = printed_shifts(r.printed);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_NEAR(found[1].x, 0, 0.15);
    EXPECT_NEAR(found[1].y, 0, 0.15);
    // Tells the two choices of reference apart: measured against location 1, this shift would be
    // near 0 and not -1.
    EXPECT_NEAR(found[0].x, -1, 0.15);

    // Brute-force rotations 0 and 1 are both the translational alignment.
    ASSERT_EQ(align("four", "bf0", "avg0", 0).ierr, 0);
    ASSERT_EQ(align("four", "bf1", "avg1", 1).ierr, 0);
    for (I loc = 1; loc <= 4; ++loc) EXPECT_EQ(read_image("bf0", loc), read_image("bf1", loc));

    // A single image with the centroid flag is its own reference.
    write_stack("one", {{0.5, 0}});
    // A stack of one is the edge case for choosing a middle image, as there is no location below
    // 1.
    EXPECT_EQ(align("one", "ali1", "avg1", 0, true).ierr, 0);
}

TEST_F(AlignGeneral, RefusalsLeaveNoOutputs) {
    write_stack("parts", shifts_);
    const Vec volume(kN * kN * 3, 1.0);
    inc3d_save3d("vol", volume, kN, kN, 3, "REAL");
    struct Case {
        const char* in;
        const char* out;
        const char* message;
    };
    // Each row has its own output name, and the reference name is derived from it, so one case
    // cannot leave a file that upsets the next. The last row uses the input as output.
    const Case cases[] = {
        {"vol", "o1", "**ERROR: 3D alignment not yet implemented (INC2DT_ALIGN_GENERAL)"},
        {"missing", "o2", "**ERROR: Cannot get file info (INC2DT_ALIGN_GENERAL)\n          File = missing"},
        {"parts", "parts", "**ERROR: Input, output and reference files must differ (INC2DT_ALIGN_GENERAL)"},
    };
    for (const Case& c : cases) {
        const Outcome r = align(c.in, c.out, "ref_" + std::string(c.out));
        EXPECT_EQ(r.ierr, 1) << c.in;
        EXPECT_NE(r.printed.find(c.message), std::string::npos) << r.printed;
        EXPECT_FALSE(fs::exists("ref_" + std::string(c.out) + ".hed")) << c.in;
    }
    EXPECT_FALSE(fs::exists("o1.hed"));
    EXPECT_FALSE(fs::exists("o2.hed"));
    // In the third case the output name exists already as the input, so the refusal is checked by
    // the stack still holding its five images.
    EXPECT_EQ(locations("parts"), 5);
}

}  // namespace
}  // namespace kx
