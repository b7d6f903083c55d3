// SITUS family: the line copies between a volume and a line buffer, the free-form number fields
// and the shortest real texts the writer uses.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "formats/em_situs_lib.h"

namespace {

namespace sd = kx::situs_detail;

TEST(SitusLines, CopyOneLineEachWay) {
    std::vector<double> volume(2 * 3 * 4);
    // Each element equals its index, so a copied value tells where it came from.
    std::iota(volume.begin(), volume.end(), 0.0);
    std::vector<double> line(4, -1.0);
    std::int64_t ierr = 9;
    // section 2, line 3 of sections of 3 lines, 4 values a line: elements 20..23
    kx::get_situs_line(line, volume, 2, 3, 3, 4, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(line, (std::vector<double>{20, 21, 22, 23}));
    const std::vector<double> back = {-1, -2, -3, -4};
    kx::put_situs_line(back, volume, 1, 2, 3, 4, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(volume[3], 3.0);
    EXPECT_EQ(volume[4], -1.0);
    EXPECT_EQ(volume[7], -4.0);
    EXPECT_EQ(volume[8], 8.0);
}

TEST(SitusLines, RangesOutsideTheArraysAreRefused) {
    std::vector<double> volume(24, 0.0);
    std::vector<double> line(4, 0.0);
    std::int64_t ierr = 0;
    for (const auto& [section, number, lines, per_line] :
         std::vector<std::array<std::int64_t, 4>>{{3, 1, 3, 4}, {2, 4, 3, 4}, {0, 1, 3, 4}, {1, 0, 3, 4},
                                                  {1, 1, 3, 5}, {std::numeric_limits<std::int64_t>::max(), 2, 3, 4}}) {
        kx::get_situs_line(line, volume, section, number, lines, per_line, ierr);
        EXPECT_EQ(ierr, 1) << section << " " << number << " " << per_line;
        kx::put_situs_line(line, volume, section, number, lines, per_line, ierr);
        EXPECT_EQ(ierr, 1);
    }
}

TEST(SitusFields, FortranNumberForms) {
    std::vector<double> v;
    ASSERT_TRUE(sd::parse_reals("  1, 2.5\t-.5 1. +3E2 1.5d-1 7D0 ,", v));
    // Blanks, tabs and commas separate numbers, and the final comma adds no value.
    EXPECT_EQ(v, (std::vector<double>{1, 2.5, -0.5, 1, 300, 0.15, 7}));
    // One bad field refuses the whole line, as in "1 x".
    for (const char* bad : {"1 x", "1e", "0x10", "nan", "inf", "1.2.3", "--1", ".", "1e999"}) {
        EXPECT_FALSE(sd::parse_reals(bad, v)) << bad;
    }
    // A blank line is valid and gives an empty list, without values from earlier calls.
    ASSERT_TRUE(sd::parse_reals("   ", v));
    EXPECT_TRUE(v.empty());
}

TEST(SitusFields, ShortestTextsReadBackExactly) {
    EXPECT_EQ(sd::real_text(2.0), "2.0");
    EXPECT_EQ(sd::real_text(-64.0), "-64.0");
    // The float is written with the digits a float needs; taken as a double it would read
    // 0.10000000149011612.
    EXPECT_EQ(sd::real_text(0.1f), "0.1");
    EXPECT_EQ(sd::real_text(1e-30f), "1e-30");
    for (const double d : {-12.345678901234, 1e-7, 3.3, 1.0 / 3.0}) {
        std::vector<double> v;
        ASSERT_TRUE(sd::parse_reals(sd::real_text(d), v));
        // Compared exactly, since the shortest text must give back the same double.
        EXPECT_EQ(v.at(0), d);
    }
}

}  // namespace
