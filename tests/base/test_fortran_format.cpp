// The formatter's fields and records, compared with what gfortran 12 writes for the same values
// (expected texts produced with gfortran).
#include "base/fortran_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The float constants fill the single-precision list-directed table, where Infinity is
// right-justified in 16 columns; the double constants get 25 columns in the corresponding double
// table.
constexpr float kInfF = std::numeric_limits<float>::infinity();
constexpr float kNaNF = std::numeric_limits<float>::quiet_NaN();

// One Iw.m case. An m of -1 means plain Iw with no minimum digit count, while m = 0 is a real
// setting that turns the value zero into blanks. A w of 0 asks for the narrowest field that holds
// the number.
struct IntCase {
    std::int64_t value, w, m;
    const char* want;
};

// The sign counts towards the width but not towards m: -1 with I5.3 gives " -001", and -7 with
// I3.3 needs four columns, so the field becomes three asterisks. A number that does not fit is
// replaced as a whole, not cut.
TEST(FortranFormat, IntegerFields) {
    // INT64_MIN is the edge case for the digit conversion, because its magnitude does not fit in a
    // signed 64-bit integer and plain negation would overflow. It has 19 digits and a sign, so I20
    // holds it exactly and I19 gives asterisks. Zero with I0.0 still yields one blank, not an
    // empty text.
    const IntCase cases[] = {
        {0, 5, -1, "    0"},
        {-1, 5, -1, "   -1"},
        {12345, 5, -1, "12345"},
        {123456, 5, -1, "*****"},
        {-12345, 5, -1, "*****"},
        {0, 5, 3, "  000"},
        {-1, 5, 3, " -001"},
        {7, 5, 3, "  007"},
        {-7, 3, 3, "***"},
        {0, 5, 0, "     "},
        {7, 5, 0, "    7"},
        {0, 0, 0, " "},
        {-5, 0, 3, "-005"},
        {42, 0, -1, "42"},
        {INT64_MIN, 20, -1, "-9223372036854775808"},
        {INT64_MIN, 19, -1, "*******************"},
        {INT64_MAX, 19, -1, "9223372036854775807"},
        {5, 1, -1, "5"},
        {-5, 1, -1, "*"},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed text identifies the
    // failing row. For a case without a minimum digit count it reads like "I5.-1".
    for (const auto& c : cases)
        EXPECT_EQ(kx::fmt_i(c.value, c.w, c.m), c.want) << "I" << c.w << "." << c.m << " of " << c.value;
}

// One Fw.d case: w is the total width including sign and point, d the digits after the point. With
// w = 0 the field is as narrow as the value allows, and the zero before the point is dropped when
// decimals follow: 0.5 gives ".50" with F0.2 but "0." with F0.0.
struct RealCase {
    double value;
    std::int64_t w, d;
    const char* want;
};

// The width is checked after rounding: 999.96 with F5.1 becomes 1000.0, six characters, and so
// overflows. 0.125 is an exact tie and goes to the even 0.12, but 2.675 is stored slightly below
// its decimal spelling and gives 2.67 without being a tie. A negative value that rounds to zero
// keeps its minus sign, and the largest double must print all 309 digits exactly. Positive
// infinity takes the long form from 8 columns, negative infinity from 9.
TEST(FortranFormat, FixedFields) {
    // Ties round to even on the exact binary value; the zero before the point goes first when
    // the field is short, never when d = 0; Inf and NaN take the forms the width allows.
    const RealCase cases[] = {
        {0.05, 5, 1, "  0.1"},
        {0.5, 5, 1, "  0.5"},
        {-0.5, 5, 1, " -0.5"},
        {-0.04, 5, 1, " -0.0"},
        {-0.0, 5, 1, " -0.0"},
        {0.0, 5, 1, "  0.0"},
        {999.96, 5, 1, "*****"},
        {0.5, 3, 1, "0.5"},
        {-0.5, 3, 1, "-.5"},
        {-0.04, 3, 1, "-.0"},
        {0.5, 3, 0, " 0."},
        {1.5, 3, 0, " 2."},
        {2.5, 3, 0, " 2."},
        {-0.5, 3, 0, "-0."},
        {-0.5, 2, 0, "**"},
        {0.4, 2, 0, "0."},
        {0.4, 1, 0, "*"},
        {0.5, 0, 2, ".50"},
        {0.5, 0, 0, "0."},
        {-0.004, 0, 2, "-.00"},
        {9.5, 0, 0, "10."},
        {123.456, 0, 1, "123.5"},
        {0.125, 6, 2, "  0.12"},
        {0.375, 6, 2, "  0.38"},
        {2.675, 6, 2, "  2.67"},
        {1.005, 6, 2, "  1.00"},
        {0.0005, 8, 3, "   0.001"},
        {0.0015, 8, 3, "   0.002"},
        {-123.456, 7, 2, "-123.46"},
        {1e+300, 8, 3, "********"},
        {1e-300, 8, 3, "   0.000"},
        {5e-324, 5, 1, "  0.0"},
        {1e+22, 30, 2, "    10000000000000000000000.00"},
        {0.1, 25, 22, " 0.1000000000000000055511"},
        {1.7976931348623157e+308, 0, 0, "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368."},
        {kInf, 8, 3, "Infinity"},
        {-kInf, 8, 3, "    -Inf"},
        {kNaN, 8, 3, "     NaN"},
        {kInf, 3, 1, "Inf"},
        {-kInf, 3, 1, "***"},
        {kNaN, 2, 1, "**"},
        {-kInf, 9, 1, "-Infinity"},
        {kInf, 0, 1, "Inf"},
        {-kInf, 0, 1, "-Inf"},
        {-kInf, 4, 1, "-Inf"},
        {kInf, 7, 1, "    Inf"},
    };
    // Widths and decimals are streamed with the value, since the same number appears in several
    // rows with different fields.
    for (const auto& c : cases)
        EXPECT_EQ(kx::fmt_f(c.value, c.w, c.d), c.want) << "F" << c.w << "." << c.d << " of " << c.value;
}

// One exponent-form case. An e of -1 means that the descriptor has no Ee part; rows with the
// letter D keep it at -1 because fmt_d takes no exponent width.
struct ExpCase {
    char letter;  // E, D, or S for ES
    double value;
    std::int64_t w, d, e;
    const char* want;
};

TEST(FortranFormat, ExponentFields) {
    // Exponents beyond 99 without Ee drop the letter; with Ee they must fit in e digits.
    const ExpCase cases[] = {
        {'E', 0.0, 12, 4, -1, "  0.0000E+00"},
        {'E', -0.0, 12, 4, -1, " -0.0000E+00"},
        {'E', 1.0, 12, 4, -1, "  0.1000E+01"},
        {'E', -1.0, 12, 4, -1, " -0.1000E+01"},
        {'E', 12345.5, 12, 4, -1, "  0.1235E+05"},
        {'E', 1e+100, 12, 4, -1, "  0.1000+101"},
        {'E', 1e-100, 12, 4, -1, "  0.1000E-99"},
        {'E', 1e-99, 12, 4, -1, "  0.1000E-98"},
        {'E', 1e+300, 12, 4, 3, " 0.1000E+301"},
        {'E', 1e-100, 12, 4, 3, " 0.1000E-099"},
        {'E', 1e+100, 12, 4, 1, "************"},
        {'E', 1.0, 12, 4, 1, "   0.1000E+1"},
        {'E', 0.0, 9, 4, -1, ".0000E+00"},
        {'E', -0.0, 9, 4, -1, "*********"},
        {'E', -1.0, 10, 4, -1, "-.1000E+01"},
        {'E', 9.9995, 10, 3, -1, " 0.100E+02"},
        {'E', 0.99995, 10, 3, -1, " 0.100E+01"},
        {'E', 5e-324, 10, 3, -1, " 0.494-323"},
        {'E', 1.7976931348623157e+308, 10, 3, -1, " 0.180+309"},
        {'E', kInf, 10, 3, -1, "  Infinity"},
        {'E', -kInf, 10, 3, -1, " -Infinity"},
        {'E', kNaN, 10, 3, -1, "       NaN"},
        {'E', 1.0, 10, 3, 0, "  0.100E+1"},
        {'E', 0.125, 10, 2, -1, "  0.12E+00"},
        {'E', 0.1, 30, 20, -1, "    0.10000000000000000555E+00"},
        {'D', 0.5, 12, 4, -1, "  0.5000D+00"},
        {'D', 1e+200, 12, 4, -1, "  0.1000+201"},
        {'D', -2.5e-07, 11, 4, -1, "-0.2500D-06"},
        {'S', 0.0, 12, 4, -1, "  0.0000E+00"},
        {'S', 12345.5, 12, 4, -1, "  1.2346E+04"},
        {'S', -1.0, 10, 4, -1, "**********"},
        {'S', 0.5, 8, 0, -1, "  5.E-01"},
        {'S', 2.5, 8, 0, -1, "  2.E+00"},
        {'S', 1e+100, 8, 0, -1, "  1.+100"},
        {'S', 1e-100, 12, 4, -1, "  1.0000-100"},
        {'S', 100000.0, 12, 4, 3, " 1.0000E+005"},
        {'S', 9.99995, 11, 4, -1, " 1.0000E+01"},
        {'S', -kInf, 11, 4, -1, "  -Infinity"},
    };
    // The letter selects the function under test. An unknown letter leaves the result empty, which
    // fails the comparison because the expected texts in this table are not empty.
    for (const auto& c : cases) {
        std::string got;
        if (c.letter == 'E') got = kx::fmt_e(c.value, c.w, c.d, c.e);
        if (c.letter == 'D') got = kx::fmt_d(c.value, c.w, c.d);
        if (c.letter == 'S') got = kx::fmt_es(c.value, c.w, c.d, c.e);
        EXPECT_EQ(got, c.want) << c.letter << c.w << "." << c.d << "E" << c.e << " of " << c.value;
    }
}

// One Gw.d or Gw.dEe case, with e = -1 for the form without Ee. Here d counts significant digits,
// not decimals, as long as the value is shown in F form.
struct GCase {
    double value;
    std::int64_t w, d, e;
    const char* want;
};

TEST(FortranFormat, GeneralFields) {
    // F form with trailing blanks in [0.1, 10**d) after rounding, E form outside; values at the
    // bounds (0.95 with G11.1, 9.9995 with G12.4) go to the wider form as in gfortran.
    const GCase cases[] = {
        {0.0, 12, 4, -1, "   0.000    "},
        {-0.0, 12, 4, -1, "  -0.000    "},
        {1.0, 12, 4, -1, "   1.000    "},
        {-1.0, 12, 4, -1, "  -1.000    "},
        {12345.5, 12, 4, -1, "  0.1235E+05"},
        {1e+100, 12, 4, -1, "  0.1000+101"},
        {1e-100, 12, 4, -1, "  0.1000E-99"},
        {0.1, 12, 4, -1, "  0.1000    "},
        {0.09999, 12, 4, -1, "  0.9999E-01"},
        {0.099996, 12, 4, -1, "  0.1000    "},
        {9999.4, 12, 4, -1, "   9999.    "},
        {9999.5, 12, 4, -1, "  0.1000E+05"},
        {1234.5, 12, 4, -1, "   1234.    "},
        {1235.5, 12, 4, -1, "   1236.    "},
        {0.95, 11, 1, -1, "     1.    "},
        {0.99, 8, 2, -1, "0.99    "},
        {9.9995, 12, 4, -1, "   10.00    "},
        {0.1, 10, 4, 3, ".1000     "},
        {0.09999, 10, 4, 3, ".9999E-001"},
        {9999.5, 10, 4, 3, ".1000E+005"},
        {0.1, 6, 4, -1, "******"},
        {9.9995, 10, 3, -1, "  10.0    "},
        {kInf, 10, 3, -1, "  Infinity"},
        {-kInf, 10, 3, -1, " -Infinity"},
        {kNaN, 10, 3, -1, "       NaN"},
        {5e-324, 10, 3, -1, " 0.494-323"},
        {1.7976931348623157e+308, 10, 3, -1, " 0.180+309"},
        {0.0, 12, 1, -1, "      0.    "},
        {1e+16, 25, 17, -1, "   10000000000000000.    "},
        {1e+17, 25, 17, -1, "  0.10000000000000000E+18"},
        {0.1, 25, 17, -1, "  0.10000000000000001    "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kx::fmt_g(c.value, c.w, c.d, c.e), c.want) << "G" << c.w << "." << c.d << "E" << c.e << " of " << c.value;
}

// The value is a float so that the calls select single-precision handling; storing it as double
// would change results at the bounds.
struct GFloatCase {
    float value;
    std::int64_t w, d;
    const char* want;
};

// The bounds between the forms must be compared in the precision of the argument. 0.95f lies
// slightly below the double 0.95, so widening it before the decision makes G15.1 print 0.9 instead
// of 1., as the last check shows.
TEST(FortranFormat, GeneralFieldsOfSingleValuesDecideInSinglePrecision) {
    const GFloatCase cases[] = {
        {0.095f, 15, 1, "        0.1    "},
        {0.95f, 15, 1, "         1.    "},
        {9.95f, 15, 2, "        10.    "},
        {0.9995f, 15, 3, "       1.00    "},
        {99.95f, 15, 3, "       100.    "},
        {0.1f, 15, 7, "  0.1000000    "},
        {1e+09f, 15, 7, "  0.1000000E+10"},
        {123456.7f, 15, 7, "   123456.7    "},
    };
    for (const auto& c : cases) {
        // Both entry points are checked against the same text: the direct field function, and a
        // format string built from the row, such as "(G15.1)". The second shows that an item
        // passed to fformat still counts as single precision.
        EXPECT_EQ(kx::fmt_g(c.value, c.w, c.d), c.want) << "G" << c.w << "." << c.d << " of " << c.value;
        EXPECT_EQ(kx::fformat("(G" + std::to_string(c.w) + "." + std::to_string(c.d) + ")", c.value), c.want);
    }
    // The same bits as DOUBLE PRECISION go the other way at the bound.
    EXPECT_EQ(kx::fmt_g(static_cast<double>(0.95f), 15, 1), "        0.9    ");
}

// Without a width, A takes the length of the text, trailing blanks included. A shorter width keeps
// the leftmost characters, and a longer one pads on the left, so "abc" with A6 is right-justified.
TEST(FortranFormat, LogicalCharacterAndBlankFields) {
    EXPECT_EQ(kx::fmt_l(true, 1), "T");
    EXPECT_EQ(kx::fmt_l(false, 4), "   F");
    EXPECT_EQ(kx::fmt_a("abc"), "abc");
    EXPECT_EQ(kx::fmt_a("abc", 2), "ab");
    EXPECT_EQ(kx::fmt_a("abc", 6), "   abc");
    EXPECT_EQ(kx::fmt_a("abc  "), "abc  ");  // a text keeps its declared length
    EXPECT_EQ(kx::fmt_x(3), "   ");
}

// Two outcomes are kept apart. A usable width with a wrong number of decimals gives a field of
// asterisks of that width, so columns stay aligned. A width that is zero where it is not allowed,
// negative or above kFormatMaxWidth gives an empty text, because there is no field to fill.
TEST(FortranFormat, InvalidParametersGiveAsterisksOrNothing) {
    EXPECT_EQ(kx::fmt_e(1.0, 8, 0), "********");  // Ew.0 has no digit to show
    EXPECT_EQ(kx::fmt_d(1.0, 8, 0), "********");
    EXPECT_EQ(kx::fmt_g(1.0, 8, 0), "********");
    EXPECT_EQ(kx::fmt_f(1.0, 6, -1), "******");
    EXPECT_EQ(kx::fmt_f(1.0, 6, kx::kFormatMaxWidth + 1), "******");
    EXPECT_EQ(kx::fmt_e(1.0, 0, 3), "");
    EXPECT_EQ(kx::fmt_g(1.0, 0, 3), "");
    EXPECT_EQ(kx::fmt_l(true, 0), "");
    EXPECT_EQ(kx::fmt_a("abc", 0), "");
    EXPECT_EQ(kx::fmt_i(1, -3), "");
    EXPECT_EQ(kx::fmt_i(1, kx::kFormatMaxWidth + 1), "");
    EXPECT_EQ(kx::fmt_x(-2), "");
    // The largest accepted sizes work and stay exact.
    const std::string wide = kx::fmt_f(0.1, kx::kFormatMaxWidth, kx::kFormatMaxWidth - 2);
    // This is an ASSERT because the checks below read from the text, and back() on an empty string
    // is undefined. The decimals were chosen as the width minus 2 to leave exactly the room for
    // "0.".
    ASSERT_EQ(wide.size(), static_cast<std::size_t>(kx::kFormatMaxWidth));
    EXPECT_EQ(wide.substr(0, 24), "0.1000000000000000055511");
    // The exact binary value of 0.1 ends after 55 decimals, so the tail of a very wide field
    // consists of zeros rather than leftover digits.
    EXPECT_EQ(wide.back(), '0');
    // Six columns are reserved here: two for "0." and four for the exponent "E+01".
    EXPECT_EQ(kx::fmt_e(1.0, kx::kFormatMaxWidth, kx::kFormatMaxWidth - 6).substr(0, 4), "0.10");
}

struct LdDouble {
    double value;
    const char* want;
};
// Float and double cases have separate types so that ld_real is called with the true argument
// type, which decides the number of digits and the field width.
struct LdFloat {
    float value;
    const char* want;
};
// The value is held in 64 bits, but the expected width depends on its size, not on the type of
// this field.
struct LdInt {
    std::int64_t value;
    const char* want;
};

// Doubles show 17 significant digits in 25 columns, floats 9 digits in 16. Zero and magnitudes
// from 0.1 up to 10**17 for doubles, or 10**9 for floats, use F form with blanks in place of the
// exponent; other finite values use one digit before the point and an exponent. So 1e+16 stays in
// F form and 1e+17 does not, and the float 0.01 prints as 9.99999978E-03 because its nearest
// single value is slightly smaller.
TEST(FortranFormat, ListDirectedItems) {
    const LdDouble doubles[] = {
        {1.0, "  1.0000000000000000     "},
        {0.1, " 0.10000000000000001     "},
        {0.0, "  0.0000000000000000     "},
        {-0.0, " -0.0000000000000000     "},
        {10000000000.0, "  10000000000.000000     "},
        {1e-10, "  1.0000000000000000E-010"},
        {1e+100, "  1.0000000000000000E+100"},
        {1e+300, "  1.0000000000000001E+300"},
        {1e+16, "  10000000000000000.     "},
        {1e+17, "  1.0000000000000000E+017"},
        {9.999999999999998e+16, "  99999999999999984.     "},
        {-1.5, " -1.5000000000000000     "},
        {0.6666666666666666, " 0.66666666666666663     "},
        {12345.678, "  12345.678000000000     "},
        {kInf, "                 Infinity"},
        {-kInf, "                -Infinity"},
        {kNaN, "                      NaN"},
        {1.7976931348623157e+308, "  1.7976931348623157E+308"},
        {5e-324, "  4.9406564584124654E-324"},
        {-5e-06, " -5.0000000000000004E-006"},
    };
    for (const auto& c : doubles) EXPECT_EQ(kx::ld_real(c.value), c.want) << c.value;
    const LdFloat floats[] = {
        {1.0f, "  1.00000000    "},
        {0.1f, " 0.100000001    "},
        {0.0f, "  0.00000000    "},
        {-0.0f, " -0.00000000    "},
        {1e+09f, "  1.00000000E+09"},
        {9.9999994e+08f, "  999999936.    "},
        {1e-10f, "  1.00000001E-10"},
        {0.01f, "  9.99999978E-03"},
        {kInfF, "        Infinity"},
        {kNaNF, "             NaN"},
        {3.4028235e+38f, "  3.40282347E+38"},
        {1e-45f, "  1.40129846E-45"},
        {-1.5f, " -1.50000000    "},
        {1.2345679e+08f, "  123456792.    "},
    };
    for (const auto& c : floats) EXPECT_EQ(kx::ld_real(c.value), c.want) << c.value;
    // A value outside the 32-bit range takes the INTEGER*8 width.
    const LdInt ints[] = {
        {0, "          0"},
        {1, "          1"},
        {-1, "         -1"},
        {2147483647, " 2147483647"},
        {-2147483648, "-2147483648"},
        {2147483648, "          2147483648"},
        {INT64_MIN, "-9223372036854775808"},
    };
    // Without a kind argument the width is 11 within the 32-bit range and 20 outside it. Both
    // limits of that range still take 11 columns: -2147483648 fills them exactly, and 2147483648
    // is the first positive value to take 20.
    for (const auto& c : ints) EXPECT_EQ(kx::ld_integer(c.value), c.want) << c.value;
    // A kind of 8 forces the 20-column field even for a small value, and an item made with
    // integer8 behaves the same way.
    EXPECT_EQ(kx::ld_integer(5, 8), "                   5");
    EXPECT_EQ(kx::ld_item(kx::fitem::integer8(5)), "                   5");
    EXPECT_EQ(kx::ld_logical(true), "T");
    EXPECT_EQ(kx::ld_logical(false), "F");
}

// The separating blank is added to the blanks that belong to a field: the integer 1 takes 11
// columns, so it appears after 11 blanks at the start of a record. Two texts in a row are joined
// directly, but a logical or a number between them brings the separators back.
TEST(FortranFormat, ListDirectedRecords) {
    // A blank opens the record and separates the items, except a text that follows a text.
    EXPECT_EQ(kx::ld_line(1, 2), "           1           2");
    EXPECT_EQ(kx::ld_line("a", "b"), " ab");
    EXPECT_EQ(kx::ld_line("a", 1, "b"), " a           1 b");
    EXPECT_EQ(kx::ld_line(1, "a"), "           1 a");
    EXPECT_EQ(kx::ld_line(true, false, "x"), " T F x");
    EXPECT_EQ(kx::ld_line("x", true), " x T");
    EXPECT_EQ(kx::ld_line(1.0, "x", 2.0f), "   1.0000000000000000      x   2.00000000    ");
    EXPECT_EQ(kx::ld_line(1.0, 2.0), "   1.0000000000000000        2.0000000000000000     ");
    // No items give an empty record, while one empty text still gets the opening blank. The two
    // cases must stay distinct.
    EXPECT_EQ(kx::ld_line(), "");
    EXPECT_EQ(kx::ld_line(""), " ");
    // Trailing blanks of a text item are data and are kept: the two blanks before "d" come from
    // the first item, not from a separator.
    EXPECT_EQ(kx::ld_line(std::string("abc  "), "d"), " abc  d");
    EXPECT_EQ(kx::ld_line("         Number of points = ", std::int32_t{7}),
              "          Number of points =            7");
    // The library's own integers are 64-bit and take the INTEGER*8 width.
    EXPECT_EQ(kx::ld_line("         Number of points = ", std::int64_t{7}),
              "          Number of points =                     7");
    // ld_record takes a prepared list and follows the same spacing rules as ld_line. The plain int
    // takes 11 columns and the integer8 item 20, so both widths can occur in one record.
    const std::vector<kx::fitem> items = {std::string_view("n ="), 3, kx::fitem::integer8(4)};
    EXPECT_EQ(kx::ld_record(items), " n =           3                    4");
}

// The items are consumed in order by the data descriptors of the format; literals, blanks and
// slashes take none. Line breaks in the expected text mark the ends of records.
struct FormatCase {
    const char* format;
    std::vector<kx::fitem> items;
    const char* want;
};

// In the nine-item case "(I2,2(I3,"x"),I1)" the first pass uses four items. Output then goes back
// to the group 2(I3,"x") with its repeat count, not to I2, so the second record takes items 5 to
// 7. The third takes 8 and 9 and stops at I1, which has no item left. Blanks inside a format are
// ignored outside literals, even within numbers: "e 1 0 . 3" reads as E10.3. G also accepts
// integers, logicals and texts, using its width alone.
TEST(FortranFormat, FormatStrings) {
    const FormatCase cases[] = {
        {"(1X,A,I6,F10.3)", {"x", 5, 3.14159}, " x     5     3.142"},
        {"( i 3 , f 6 . 2 , e 1 0 . 3 )", {5, 1.5, 2.5}, "  5  1.50 0.250E+01"},
        {"(G8.2,G8.2,G5.1,G6.0)", {7, true, "abc", 3}, "       7       T  abc     3"},
        {"(G12.4,E12.4)", {0.95f, 1.5f}, "  0.9500      0.1500E+01"},
        {"(5(\"[\",I5.3,\"]\"))", {0, -1, 12345, 7, -7}, "[  000][ -001][12345][  007][ -007]"},
        {"('it''s',1x,'q\"q',I2:'after')", {1}, "it's q\"q 1"},
        {"(\"say \"\"hi\"\"\")", {}, "say \"hi\""},
        // Output ends at the first data descriptor without an item, or at ':'.
        {"(\"a\",I2,\"b\")", {}, "a"},
        {"(\"a\",I2,\"b\")", {1}, "a 1b"},
        {"(3(I2,:,\",\"))", {1, 2}, " 1, 2"},
        {"(3(I2,\",\"))", {1, 2}, " 1, 2,"},
        {"(I3)", {}, ""},
        {"(8(\"[\",F3.1,\"]\"))", {kInf, -kInf, kNaN}, "[Inf][***][NaN]["},
        // Items left at the end of the format: a new record from the last outermost group.
        {"(2I3)", {1, 2, 3, 4, 5}, "  1  2\n  3  4\n  5"},
        {"(I2,2(I3,\"x\"),I1)", {1, 2, 3, 4, 5, 6, 7, 8, 9}, " 1  2x  3x4\n  5x  6x7\n  8x  9x"},
        {"(2(2(I1,\"-\"),\"|\"))", {1, 2, 3, 4, 5}, "1-2-|3-4-|\n5-"},
        {"(I2,3(1X,F5.2))", {1, 1.0, 2.0, 3.0, 4.0}, " 1  1.00  2.00  3.00\n  4.00"},
        {"(2(A,I1))", {"a", 1, "b"}, "a1b"},
        // Slashes end records; blanks of nX are written only before something else.
        {"(A,5X)", {"abc"}, "abc"},
        {"(A,5X,\"|\")", {"abc"}, "abc     |"},
        {"(A,5X/,\"|\")", {"abc"}, "abc\n|"},
        {"(3X,A,2X,I3,4X)", {"a", 5}, "   a    5"},
        {"(A,/)", {"abc"}, "abc\n"},
        {"(//A)", {"abc"}, "\n\nabc"},
        {"(A,2/,A)", {"x", "y"}, "x\n\ny"},
        {"(A,2(/,I2))", {"n", 1, 2}, "n\n 1\n 2"},
        {"(\"ab\",3x)", {}, "ab"},
        {"(\"[\",X,\"]\")", {}, "[ ]"},
        {"(L1,L3,A,A2,A4)", {true, false, "abc", "abc", "abc"}, "T  Fabcab abc"},
        {"(I0,1X,F0.2,1X,ES9.2E3,1X,D10.3)", {-42, 0.5, 1234.5, 0.5}, "-42 .50 1.23E+003  0.500D+00"},
    };
    for (const auto& c : cases) {
        std::string out;
        // Starting from -1 makes the check fail if the call leaves the status unset, since success
        // is reported as 0.
        std::int64_t ierr = -1;
        kx::fformat_items(c.format, c.items, out, ierr);
        // The produced text is part of the message because on an error it holds the explanation.
        EXPECT_EQ(ierr, 0) << c.format << ": " << out;
        EXPECT_EQ(out, c.want) << c.format;
    }
    EXPECT_EQ(kx::fformat("(A,I4,A)", "[", std::int64_t{-12}, "]"), "[ -12]");
}

// The reason is a fragment that must occur in the error text, so the rest of the message is not
// fixed by these rows.
struct BadFormat {
    const char* format;
    std::vector<kx::fitem> items;
    const char* reason;
};

// Item types must match the descriptor exactly: an integer is not converted for F, nor a real for
// I, and items are numbered from 1. Leftover items are an error when the part of the format to be
// repeated has no data descriptor: in "(I2,(3X))" the repetition covers (3X), which could go round
// forever without consuming item 2. The nested 9999 counts test two separate limits. With a
// literal inside, the output grows too long; with blanks alone nothing is written, so the amount
// of work has to be limited instead.
TEST(FortranFormat, BadFormatsAndItemsGiveAClearError) {
    const BadFormat cases[] = {
        {"", {1}, "does not begin with '('"},
        {"I3", {1}, "does not begin with '('"},
        {"(I3", {1}, "missing ')'"},
        {"(I3))", {1}, "text after the closing ')'"},
        {"()", {}, "empty group"},
        {"(I3,)", {1}, "',' before ')'"},
        {"(,I3)", {1}, "empty item"},
        {"(I3,,I3)", {1}, "empty item"},
        {"(Q3)", {1}, "unknown edit descriptor"},
        {"(1P,E10.3)", {1.0}, "scale factors"},
        {"(EN10.3)", {1.0}, "unsupported edit descriptor"},
        {"(I)", {1}, "width required"},
        {"(F10)", {1.0}, "'.' and decimals required"},
        {"(F10.)", {1.0}, "decimals required"},
        {"(E10.0)", {1.0}, "at least one decimal"},
        {"(E0.3)", {1.0}, "zero width"},
        {"(A0)", {"x"}, "zero width"},
        {"(I99999)", {1}, "number too large"},
        {"(0I3)", {1}, "count 0"},
        {"(2'ab')", {}, "repeat count before a literal"},
        {"('abc)", {}, "unterminated literal"},
        {"(((((((((((((((((((((((((((((((((((I1)))))))))))))))))))))))))))))))))))", {1}, "nested too deeply"},
        {"(I3)", {1.5}, "item 1 is REAL, I needs INTEGER"},
        {"(F5.1)", {std::int64_t{2}}, "item 1 is INTEGER, F needs REAL"},
        {"(I2,ES9.2)", {1, "x"}, "item 2 is CHARACTER, ES needs REAL"},
        {"(L2)", {1}, "item 1 is INTEGER, L needs LOGICAL"},
        {"(A)", {true}, "item 1 is LOGICAL, A needs CHARACTER"},
        {"(G10)", {1.5}, "G needs a width and at least one decimal"},
        {"(\"no data\")", {1}, "no edit descriptor for item 1"},
        {"(I2,(3X))", {1, 2}, "no edit descriptor for item 2"},
        {"(9999(9999(9999X,'a')))", {}, "output too long"},
        {"(9999(9999(9999X)))", {}, "format too complex"},
    };
    for (const auto& c : cases) {
        std::string out;
        // The status starts at the success value here, so a call that does not report the error
        // fails the check for 1.
        std::int64_t ierr = 0;
        kx::fformat_items(c.format, c.items, out, ierr);
        EXPECT_EQ(ierr, 1) << c.format;
        // Searching backwards from position 0 can match at the very start only, which makes this a
        // prefix test.
        EXPECT_EQ(out.rfind("**ERROR: ", 0), 0u) << c.format << ": " << out;
        EXPECT_NE(out.find(c.reason), std::string::npos) << c.format << ": " << out;
        EXPECT_NE(out.find("(FFORMAT)"), std::string::npos) << out;
        // The message has to stay on one line, so that it can stand in for a single output record.
        EXPECT_EQ(out.find('\n'), std::string::npos) << out;
    }
    // This form has no status argument, so the error text is returned in place of the output, and
    // the valid I3 before the fault leaves no partial result. Positions count from 1 and include
    // the opening parenthesis: in "(I3,Q)" the Q is character 5.
    EXPECT_EQ(kx::fformat("(I3,Q)", 1), "**ERROR: Bad format \"(I3,Q)\" at character 5: unknown edit descriptor (FFORMAT)");
}

}  // namespace
