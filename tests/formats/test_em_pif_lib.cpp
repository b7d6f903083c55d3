// PIF headers: the real scale factor text read as a free-form number and written as the general
// numeric form of 1.0, and the rounding of header values to 4-byte integers.
#include "formats/em_pif_lib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

namespace pd = kx::pif_detail;

struct ScaleCase {
    std::string text;
    bool ok;
    double value;
};

TEST(PifScaleFactor, FreeFormNumbers) {
    // The number ends at a blank, a comma or a zero byte, and what follows is ignored: "-7 8" is
    // -7. A letter directly after the digits is an error. An empty field, NaN and an overflowing
    // number are refused. The text with zero bytes is built with its length, since a plain C
    // string would stop at the first one.
    const ScaleCase cases[] = {
        {"   1.0000000    ", true, 1.0},
        {"0.5", true, 0.5},
        {"  2.5E-01,junk", true, 0.25},
        {"1.0D2", true, 100.0},
        {std::string("3\0\0\0", 4), true, 3.0},
        {"-7 8", true, -7.0},
        {"", false, 0.0},
        {"abc", false, 0.0},
        {"1.0x", false, 0.0},
        {"nan", false, 0.0},
        {"1e999", false, 0.0},
    };
    for (const ScaleCase& c : cases) {
        std::string field = c.text;
        // parse_scale_factor gets a bare pointer, so the full 16 characters of the field must
        // exist behind it.
        field.resize(16, ' ');
        double value = -99.0;
        EXPECT_EQ(pd::parse_scale_factor(field.data(), value), c.ok) << "[" << c.text << "]";
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << "[" << c.text << "]";
        } else {
            // A refused text leaves the caller's value alone.
            EXPECT_EQ(value, -99.0);
        }
    }
}

TEST(PifScaleFactor, WrittenTextReadsBackAsOne) {
    const std::string text = pd::scale_factor_text();
    ASSERT_EQ(text.size(), 16U);
    EXPECT_EQ(text.substr(0, 12), "   1.0000000");
    EXPECT_EQ(text.substr(12), "    ");
    double value = 0.0;
    ASSERT_TRUE(pd::parse_scale_factor(text.data(), value));
    EXPECT_EQ(value, 1.0);
}

TEST(PifRounding, NearestHeldAtTheIntegerRange) {
    EXPECT_EQ(pd::rounded(2.5), 3);
    EXPECT_EQ(pd::rounded(-2.5), -3);
    EXPECT_EQ(pd::rounded(10.49), 10);
    EXPECT_EQ(pd::rounded(-0.4), 0);
    EXPECT_EQ(pd::rounded(89.999), 90);
    // Values beyond 32 bits are held at 2147483647 or its negative counterpart, infinity included,
    // and NaN becomes 0.
    EXPECT_EQ(pd::rounded(1e12), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(pd::rounded(-1e12), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(pd::rounded(std::nan("")), 0);
    EXPECT_EQ(pd::rounded(std::numeric_limits<double>::infinity()), std::numeric_limits<std::int32_t>::max());
}

}  // namespace
