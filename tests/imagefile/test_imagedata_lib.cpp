// The image file pair on disk and the transfer of image data: layout positions, element
// conversion, number formats, header conversion and the chunked transfers through the
// large-file layer.
#include "imagefile/imagedata_lib.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "../common/capture.h"
#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"

namespace {

namespace fs = std::filesystem;
using kx::ElementType;

// The big-endian code is four bytes of 4 and the little-endian one, 33686018, is four bytes of 2.
// Such a word reads the same in either byte order, so the number format of a header can be found
// before anything is swapped.
constexpr std::int64_t kVax = kx::kRealTypeVax;
constexpr std::int64_t kLittle = kx::kRealTypeLittleEndian;
constexpr std::int64_t kBig = kx::kRealTypeBigEndian;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using kx::testing_common::printed;

// The values are ints so that bytes such as 0xFF can be listed without a cast on each; only the
// low eight bits of a value are kept.
std::vector<std::byte> bytes_of(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (int v : values) out.push_back(static_cast<std::byte>(v));
    return out;
}

// Gives the values as they lie in the memory of the machine running the test. Where the result
// stands for local or little-endian file data, the tests therefore rely on a little-endian host.
template <typename T>
std::vector<std::byte> raw(const std::vector<T>& values) {
    std::vector<std::byte> out(values.size() * sizeof(T));
    // The copy is skipped for an empty vector, whose data() may be null; memcpy must not be given
    // a null pointer even for zero bytes.
    if (!out.empty()) std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// The index counts values of type T, not bytes: index 1 of a double is byte 8. Nothing checks the
// range, so the caller has to ask for a value that lies wholly inside the data. Copying with
// memcpy allows T to be read from a byte buffer without regard to type or alignment.
template <typename T>
T value_at(const std::vector<std::byte>& data, std::size_t index) {
    T v;
    std::memcpy(&v, data.data() + index * sizeof(T), sizeof v);
    return v;
}

// ---- Layout ---------------------------------------------------------------------------------------

TEST(PairLayout, ElementTypesAndSizes) {
    struct Case {
        const char* word;
        ElementType type;
        std::int64_t size;
    };
    // Trailing blanks are accepted, as in "REAL    ", but a leading blank, lower case or a fifth
    // letter makes the word unknown, and an unknown type has size 0. COMP has size 4 because its
    // element is one of the two floats of a pixel, not the whole pixel.
    const Case cases[] = {
        {"PACK", ElementType::kPack, 1}, {"INTG", ElementType::kIntg, 2},    {"LONG", ElementType::kLong, 4},
        {"REAL", ElementType::kReal, 4}, {"COMP", ElementType::kComp, 4},    {"DBLE", ElementType::kDble, 8},
        {"LRGE", ElementType::kLrge, 8}, {"HEAD", ElementType::kHead, 4},    {"REAL    ", ElementType::kReal, 4},
        {"real", ElementType::kUnknown, 0}, {" REAL", ElementType::kUnknown, 0}, {"", ElementType::kUnknown, 0},
        {"REALX", ElementType::kUnknown, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kx::element_type_of(c.word), c.type) << '"' << c.word << '"';
        EXPECT_EQ(kx::element_size(c.type), c.size) << c.word;
    }
    // HEAD has an element size of 4 but is not image data, so a size above 0 is not enough to tell
    // the two apart.
    EXPECT_TRUE(kx::is_image_element_type("LRGE"));
    EXPECT_FALSE(kx::is_image_element_type("HEAD"));
    EXPECT_EQ(kx::realtype_name(kBig), "SUN/Stardent");
    EXPECT_EQ(kx::realtype_name(0), "");
}

// Locations and positions count from 1, so the first byte of a location is its position minus 1.
// Each function returns whether a position exists and gives the number through its last argument.
TEST(PairLayout, PositionsOfLocations) {
    std::int64_t count = 0, position = 0;
    // A COMP section of 4 x 4 pixels is 32 elements, 128 bytes; location 3 starts at byte 256.
    ASSERT_TRUE(kx::section_element_count(4, 4, "COMP", count));
    EXPECT_EQ(count, 32);
    ASSERT_TRUE(kx::data_byte_position(3, 4, 4, "COMP", position));
    EXPECT_EQ(position - 1, 256);
    // Two locations of 16 elements come before location 3, so it starts at element 2 * 16 + 1 =
    // 33.
    ASSERT_TRUE(kx::data_element_position(3, 16, position));
    EXPECT_EQ(position, 33);
    // With NBLOCKS 3 the header of location 2 starts at byte 3072 (word 769); NBLOCKS 0 counts as 1.
    ASSERT_TRUE(kx::header_byte_position(2, 3, position));
    EXPECT_EQ(position - 1, 3072);
    // The word position is the same place counted in 4-byte words: 3072 / 4 + 1 = 769.
    ASSERT_TRUE(kx::header_word_position(2, 3, position));
    EXPECT_EQ(position, 769);
    // Location 5 has four headers of one 1024-byte block before it, which gives 4 * 1024 = 4096.
    ASSERT_TRUE(kx::header_byte_position(5, 0, position));
    EXPECT_EQ(position - 1, 4096);
    // Sizes and locations that do not make a position.
    EXPECT_FALSE(kx::section_element_count(0, 4, "REAL", count));
    EXPECT_FALSE(kx::section_element_count(4, 4, "HEAD", count));
    // The product of the sides is 2 to the power 80, beyond 64 bits. It has to be refused, since a
    // wrapped product could pass for a valid small size.
    EXPECT_FALSE(kx::section_element_count(std::int64_t{1} << 40, std::int64_t{1} << 40, "REAL", count));
    EXPECT_FALSE(kx::data_element_position(0, 16, position));
    // The section alone has 2 to the power 40 pixels and fits; only multiplying by the location
    // and the 8 bytes of a double overflows, so the last step needs its own check.
    EXPECT_FALSE(kx::data_byte_position(std::int64_t{1} << 40, 1 << 20, 1 << 20, "DBLE", position));
    // The position held 4097 from the last successful call, so 0 shows that a refusal clears the
    // result instead of leaving an old position that a caller might seek to.
    EXPECT_EQ(position, 0);
}

// ---- Element converters ---------------------------------------------------------------------------

using Converter = void (*)(std::span<std::byte>, const std::int64_t&, const bool&);

// One value through a converter in an 8-byte slot; the result read back as Out.
template <typename In, typename Out>
Out convert_one(Converter convert, In value, bool is_unsigned) {
    // The slot has 8 bytes whatever the two types are, because the converters work in place and
    // the widest element has to fit. The input is put at the front, and the result is read from
    // the front as well.
    std::vector<std::byte> slot(8);
    std::memcpy(slot.data(), &value, sizeof value);
    convert(slot, 1, is_unsigned);
    return value_at<Out>(slot, 0);
}

// Every narrowing from a floating-point value: truncated toward zero, saturated, NaN 0.
TEST(ElementConverters, FloatingPointToIntegersTruncateAndSaturate) {
    // The width selects the type the result is read back as, and must match the converter: a wrong
    // width would read too few bytes or bytes the converter did not write.
    struct Case {
        Converter convert;
        int width;
        bool is_unsigned;
        double in;
        std::int64_t want;
    };
    // Truncation comes before the range matters at the edges: 255.5 becomes 255 and -1.9 becomes
    // -1, not -2. Beyond the range the nearest limit is taken, so for INTG 40000 gives 32767 when
    // signed but stays 40000 when unsigned, and 70000 gives 65535.
    const Case cases[] = {
        // PACK as stored for image data: 0, 127, 255, 255
        {kx::real8_to_byte, 1, true, -3.7, 0},      {kx::real8_to_byte, 1, true, 127.9, 127},
        {kx::real8_to_byte, 1, true, 300.0, 255},   {kx::real8_to_byte, 1, true, 255.5, 255},
        {kx::real8_to_byte, 1, false, -200.0, -128}, {kx::real8_to_byte, 1, false, 1e30, 127},
        {kx::real8_to_byte, 1, true, kNaN, 0},
        // INTG: 40000 no longer wraps to -25536
        {kx::real8_to_int2, 2, false, 40000.0, 32767},  {kx::real8_to_int2, 2, false, -1.9, -1},
        {kx::real8_to_int2, 2, false, -40000.0, -32768}, {kx::real8_to_int2, 2, false, kNaN, 0},
        {kx::real8_to_int2, 2, false, -kInf, -32768},   {kx::real8_to_int2, 2, true, 40000.0, 40000},
        {kx::real8_to_int2, 2, true, 70000.0, 65535},   {kx::real8_to_int2, 2, true, -5.0, 0},
        // LONG: out of range no longer gives -2147483648 whatever the sign
        {kx::real8_to_int4, 4, false, 3e10, 2147483647}, {kx::real8_to_int4, 4, false, -3e10, -2147483648LL},
        {kx::real8_to_int4, 4, false, kNaN, 0},          {kx::real8_to_int4, 4, false, -7.99, -7},
        {kx::real8_to_int4, 4, true, 3e9, 3000000000LL}, {kx::real8_to_int4, 4, true, 5e9, 4294967295LL},
        // LRGE
        {kx::real8_to_int8, 8, false, 5e12, 5000000000000LL},
        {kx::real8_to_int8, 8, false, 1e19, std::numeric_limits<std::int64_t>::max()},
        {kx::real8_to_int8, 8, false, -1e19, std::numeric_limits<std::int64_t>::min()},
        {kx::real8_to_int8, 8, false, kNaN, 0}, {kx::real8_to_int8, 8, true, -3.0, 0},
    };
    for (const Case& c : cases) {
        std::int64_t got = 0;
        const bool u = c.is_unsigned;
        // The signedness of the type read back has to follow the flag. The stored byte 0xFF is 255
        // as an unsigned value and -1 as a signed one, and only the widening to 64 bits makes that
        // difference visible to the comparison.
        if (c.width == 1) got = u ? std::int64_t{convert_one<double, std::uint8_t>(c.convert, c.in, u)}
                                  : std::int64_t{convert_one<double, std::int8_t>(c.convert, c.in, u)};
        if (c.width == 2) got = u ? std::int64_t{convert_one<double, std::uint16_t>(c.convert, c.in, u)}
                                  : std::int64_t{convert_one<double, std::int16_t>(c.convert, c.in, u)};
        if (c.width == 4) got = u ? std::int64_t{convert_one<double, std::uint32_t>(c.convert, c.in, u)}
                                  : std::int64_t{convert_one<double, std::int32_t>(c.convert, c.in, u)};
        // The unsigned 64-bit result is compared as a signed number, so a wanted value in this
        // table has to stay below 2 to the power 63. The one unsigned case of this width wants 0.
        if (c.width == 8) got = u ? static_cast<std::int64_t>(convert_one<double, std::uint64_t>(c.convert, c.in, u))
                                  : convert_one<double, std::int64_t>(c.convert, c.in, u);
        EXPECT_EQ(got, c.want) << "width " << c.width << " unsigned " << c.is_unsigned << " value " << c.in;
    }
    // The single-precision sources follow the same rules.
    EXPECT_EQ((convert_one<float, std::int16_t>(kx::real4_to_int2, 40000.0f, false)), 32767);
    // The lowest 32-bit integer is written as a difference because the literal 2147483648 does not
    // fit an int and would give the expression a wider type.
    EXPECT_EQ((convert_one<float, std::int32_t>(kx::real4_to_int4, -3e10f, false)), -2147483647 - 1);
    EXPECT_EQ((convert_one<float, std::uint8_t>(kx::real4_to_byte, 255.5f, true)), 255);
    EXPECT_EQ((convert_one<float, std::int64_t>(kx::real4_to_int8, std::nanf(""), false)), 0);
}

// The flag changes the limits when narrowing and the extension when widening. Narrowing -1 to
// unsigned 16 bits gives 0 and not 65535, while widening the bits 0xFFFF gives -1 or, with the
// flag, 65535.
TEST(ElementConverters, IntegerNarrowingSaturatesAndWideningExtends) {
    EXPECT_EQ((convert_one<std::int64_t, std::int16_t>(kx::int8_to_int2, 40000, false)), 32767);
    EXPECT_EQ((convert_one<std::int64_t, std::uint16_t>(kx::int8_to_int2, -1, true)), 0);
    // The low 32 bits of 2 to the power 40 are all zero, so a plain cast would give 0; the wanted
    // value is the upper limit.
    EXPECT_EQ((convert_one<std::int64_t, std::int32_t>(kx::int8_to_int4, std::int64_t{1} << 40, false)), 2147483647);
    EXPECT_EQ((convert_one<std::int64_t, std::uint32_t>(kx::int8_to_int4, std::int64_t{1} << 40, true)), 4294967295u);
    EXPECT_EQ((convert_one<std::int64_t, std::int8_t>(kx::int8_to_byte, -1000, false)), -128);
    // 256 is the first value past the unsigned byte range. Keeping only its low byte would turn
    // the brightest pixel into 0.
    EXPECT_EQ((convert_one<std::int32_t, std::uint8_t>(kx::int4_to_byte, 256, true)), 255);
    EXPECT_EQ((convert_one<std::int32_t, std::int16_t>(kx::int4_to_int2, -70000, false)), -32768);

    // 16-bit 0xFFFF and 0x8000, 32-bit 0x80000000 and bytes 0x80: signed, or unsigned with the flag.
    EXPECT_EQ((convert_one<std::uint16_t, double>(kx::int2_to_real8, 0xFFFF, false)), -1.0);
    EXPECT_EQ((convert_one<std::uint16_t, double>(kx::int2_to_real8, 0xFFFF, true)), 65535.0);
    EXPECT_EQ((convert_one<std::uint16_t, std::int64_t>(kx::int2_to_int8, 0x8000, true)), 32768);
    EXPECT_EQ((convert_one<std::uint16_t, float>(kx::int2_to_real4, 0x8000, false)), -32768.0f);
    EXPECT_EQ((convert_one<std::uint32_t, double>(kx::int4_to_real8, 0x80000000u, true)), 2147483648.0);
    EXPECT_EQ((convert_one<std::uint32_t, std::int64_t>(kx::int4_to_int8, 0x80000000u, false)), -2147483648LL);
    EXPECT_EQ((convert_one<std::uint8_t, double>(kx::byte_to_real8, 0x80, true)), 128.0);
    EXPECT_EQ((convert_one<std::uint8_t, std::int32_t>(kx::byte_to_int4, 0x80, false)), -128);
    // A double has 53 bits of precision, so the largest unsigned 64-bit value, 2 to the power 64
    // minus 1, is rounded up to 2 to the power 64.
    EXPECT_EQ((convert_one<std::uint64_t, double>(kx::int8_to_real8, ~std::uint64_t{0}, true)), 18446744073709551616.0);
    // Near 2 to the power 40 neighbouring floats are 131072 apart, so the added 1 is lost in the
    // rounding and 1099511627776 remains.
    EXPECT_EQ((convert_one<std::int64_t, float>(kx::int8_to_real4, (std::int64_t{1} << 40) + 1, false)), 1099511627776.0f);
}

TEST(ElementConverters, DoubleToSinglePrecision) {
    const float kMax = std::numeric_limits<float>::max();
    // A finite value too large for a float is held at the largest finite float, about 3.4e38, and
    // keeps its sign. A true infinity stays infinite and a NaN stays a NaN, so the two kinds of
    // special value are not mistaken for large data.
    EXPECT_EQ((convert_one<double, float>(kx::real8_to_real4, 1e39, false)), kMax);
    EXPECT_EQ((convert_one<double, float>(kx::real8_to_real4, -1e39, false)), -kMax);
    EXPECT_EQ((convert_one<double, float>(kx::real8_to_real4, kInf, false)), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(convert_one<double, float>(kx::real8_to_real4, kNaN, false)));
    EXPECT_EQ((convert_one<double, float>(kx::real8_to_real4, 0.1, false)), 0.1f);
    // Widening is exact, so the result is the float nearest 0.1 and not the double nearest 0.1,
    // which is a different number.
    EXPECT_EQ((convert_one<float, double>(kx::real4_to_real8, 0.1f, false)), static_cast<double>(0.1f));
}

// Long arrays in place: widening runs backward and narrowing forward, over many steps.
TEST(ElementConverters, InPlaceOverLongArrays) {
    // The odd count leaves a remainder for a converter that handles several values per step, so
    // the odd values at the end are tested too.
    constexpr std::size_t kN = 5003;
    std::vector<std::int16_t> shorts(kN);
    // The values climb by 37 from -32768 and start again near the bottom after the top: index 1771
    // gives 32759 and index 1772 gives -32740. Neighbours differ, so a value moved by one place is
    // noticed.
    for (std::size_t i = 0; i < kN; ++i) shorts[i] = static_cast<std::int16_t>(i * 37 % 65536 - 32768);
    // The buffer is sized for the doubles, and the 16-bit values fill just its first quarter. The
    // callers of the in-place converters have to provide this room before widening.
    std::vector<std::byte> data(kN * 8);
    std::memcpy(data.data(), shorts.data(), kN * 2);
    // The first double covers bytes 0 to 7, where the first four 16-bit values lie. Going forward
    // would destroy values 1 to 3 before they are read, so widening has to start from the last
    // value.
    kx::int2_to_real8(data, static_cast<std::int64_t>(kN), false);
    for (std::size_t i = 0; i < kN; ++i) ASSERT_EQ(value_at<double>(data, i), shorts[i]) << i;
    // Narrowing value i reads from byte 8 * i and writes at byte 2 * i, which is not ahead of the
    // reading place. Here the forward direction is the one that preserves the input.
    kx::real8_to_int2(data, static_cast<std::int64_t>(kN), false);
    for (std::size_t i = 0; i < kN; ++i) ASSERT_EQ(value_at<std::int16_t>(data, i), shorts[i]) << i;
}

// The check concerns the wider side of the conversion. The 16 bytes hold eight 16-bit values but
// only two doubles, so three values fit as input and not as output, which would need 24 bytes.
TEST(ElementConverters, CountBeyondTheArrayIsRefused) {
    std::vector<std::byte> data = raw(std::vector<std::int16_t>{1, 2, 3, 4, 5, 6, 7, 8});
    const std::vector<std::byte> before = data;
    const std::string out = printed([&] { kx::int2_to_real8(data, 3, false); });
    EXPECT_EQ(out, "\n **ERROR: More values than the array holds (INT2_TO_REAL8)\n          Count = 3\n");
    EXPECT_EQ(data, before);
    // A negative count is refused too and leaves the bytes alone, just like one that is too large.
    printed([&] { kx::real8_to_int2(data, -1, false); });
    EXPECT_EQ(data, before);
}

// ---- Dispatchers ----------------------------------------------------------------------------------

TEST(Dispatchers, PickTheConverterOfTheFileType) {
    // Starting at -1 makes sure that the 0 checked below was set by a call and is not the starting
    // value.
    std::int64_t ierr = -1;
    struct Case {
        const char* type;
        std::vector<std::byte> file;
        bool is_unsigned;
        double want;
    };
    // Each entry holds one element as the file has it, in the local byte order. The flag matters
    // for the integers: the byte 0xFF is 255 or -1, and the bytes 00 80 form 0x8000, which is
    // 32768 when unsigned.
    const Case cases[] = {
        {"PACK", bytes_of({0xFF}), true, 255.0},
        {"PACK", bytes_of({0xFF}), false, -1.0},
        {"INTG", bytes_of({0x00, 0x80}), true, 32768.0},
        {"LONG", bytes_of({0xFE, 0xFF, 0xFF, 0xFF}), false, -2.0},
        {"REAL", raw(std::vector<float>{2.5f}), false, 2.5},
        {"COMP", raw(std::vector<float>{-0.5f}), false, -0.5},
        {"DBLE", raw(std::vector<double>{1.0 / 3.0}), false, 1.0 / 3.0},
        {"LRGE", raw(std::vector<std::int64_t>{-5000000000LL}), false, -5e9},
    };
    for (const Case& c : cases) {
        std::vector<std::byte> data(8);
        // The element goes to the front of the 8-byte buffer, which leaves the room that the
        // conversion to a double in place needs.
        std::memcpy(data.data(), c.file.data(), c.file.size());
        kx::korvex_rdata_to_real8(data, 1, c.type, c.is_unsigned, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(value_at<double>(data, 0), c.want) << c.type;
    }
    // The unsigned flag belongs to the file's integers, not to the memory side.
    std::vector<std::byte> data = raw(std::vector<float>{-5.5f, 0.0f});
    // The second float is there for its bytes: two floats make the 8 bytes that the one 64-bit
    // result takes up. The negative result -5 shows that the flag is not applied to a REAL file
    // type.
    kx::korvex_idata_to_int8(data, 1, "REAL", true, ierr);
    EXPECT_EQ(value_at<std::int64_t>(data, 0), -5);
    data = raw(std::vector<std::int64_t>{-3});
    // The integer in memory is signed whatever the flag says. Reading -3 as unsigned would store
    // about 1.8e19 in the file.
    kx::int8_to_korvex_idata(data, 1, "REAL", true, ierr);
    EXPECT_EQ(value_at<float>(data, 0), -3.0f);
    data = raw(std::vector<double>{70000.0});
    // Here the file side is an integer, so the flag does count, and 70000 is held at 65535 instead
    // of 32767.
    kx::real8_to_korvex_rdata(data, 1, "INTG", true, ierr);
    EXPECT_EQ(value_at<std::uint16_t>(data, 0), 65535);
}

TEST(Dispatchers, UnknownTypeOrCountIsReported) {
    std::vector<std::byte> data = raw(std::vector<double>{1.5, 2.5});
    const std::vector<std::byte> before = data;
    std::int64_t ierr = 0;
    std::string out = printed([&] { kx::korvex_rdata_to_real8(data, 2, "XYZW", false, ierr); });
    EXPECT_EQ(out, "\n **ERROR: Incorrect KORVEX format (KORVEX_RDATA_TO_REAL8)\n          Format = XYZW\n");
    EXPECT_EQ(ierr, 1);
    // HEAD is a known element type, but a header mixes integers, reals and text, so the converters
    // of plain data turn it down like an unknown word.
    out = printed([&] { kx::real8_to_korvex_rdata(data, 2, "HEAD", false, ierr); });
    EXPECT_NE(out.find("(REAL8_TO_KORVEX_RDATA)"), std::string::npos);
    EXPECT_EQ(ierr, 1);
    // Three doubles need 24 bytes and the array has 16, so this is an error of the count and not
    // of the type.
    printed([&] { kx::real8_to_korvex_rdata(data, 3, "INTG", false, ierr); });
    EXPECT_EQ(ierr, 1);
    // The three refused calls have left the doubles as they were, which means type and count are
    // checked before the first value is converted.
    EXPECT_EQ(data, before);
}

// ---- Number formats -------------------------------------------------------------------------------

TEST(NumberFormats, IntegersBetweenFormats) {
    std::int64_t ierr = -1;
    // LONG 1 of a big-endian file reads as 1; the same bytes taken as little-endian are 16777216.
    std::vector<std::byte> data = bytes_of({0, 0, 0, 1});
    kx::conv_fp_type_imag(kBig, kLittle, "LONG", data, 1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(value_at<std::int32_t>(data, 0), 1);
    data = bytes_of({0, 0, 0, 1});
    // VAX integers have the same byte order as little-endian ones, so nothing is swapped and the
    // last byte, 1, counts 16777216.
    kx::conv_fp_type_imag(kVax, kLittle, "LONG", data, 1, ierr);
    EXPECT_EQ(value_at<std::int32_t>(data, 0), 16777216);
    // INTG and LRGE; "to" below 1 means the local format; from 0 converts nothing.
    data = bytes_of({0x12, 0x34, 0xAB, 0xCD});
    // Bytes are swapped within each 16-bit value and the values stay in order: 12 34 becomes 34
    // 12, and AB CD becomes CD AB.
    kx::conv_fp_type_int2(kBig, 0, data, 2, ierr);
    EXPECT_EQ(data, bytes_of({0x34, 0x12, 0xCD, 0xAB}));
    kx::conv_fp_type_int2(0, kBig, data, 2, ierr);
    EXPECT_EQ(data, bytes_of({0x34, 0x12, 0xCD, 0xAB}));
    data = bytes_of({1, 2, 3, 4, 5, 6, 7, 8});
    kx::conv_fp_type_imag(kLittle, kBig, "LRGE", data, 1, ierr);
    EXPECT_EQ(data, bytes_of({8, 7, 6, 5, 4, 3, 2, 1}));
    // Integers going from big-endian to VAX are reversed as well, since for integers VAX and
    // little-endian are the same.
    kx::conv_fp_type_imag(kBig, kVax, "LRGE", data, 1, ierr);
    EXPECT_EQ(data, bytes_of({1, 2, 3, 4, 5, 6, 7, 8}));
    // PACK has no byte order.
    data = bytes_of({1, 2});
    kx::conv_fp_type_imag(kBig, kLittle, "PACK", data, 2, ierr);
    EXPECT_EQ(data, bytes_of({1, 2}));
}

TEST(NumberFormats, SinglePrecisionBetweenFormats) {
    std::int64_t ierr = -1;
    // 1.0, 2.0, -0.5 as big-endian IEEE and as VAX F-floats (an odd count exercises the last value).
    const std::vector<std::byte> big = bytes_of({0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0xBF, 0, 0, 0});
    // A VAX F-float stores its upper 16 bits first, each half in little-endian order, and its
    // exponent field is 2 higher than in IEEE. The upper half of 1.0 is 0x3F80 in IEEE; adding 2
    // to the exponent gives 0x4080, stored as 80 40. In the same way 0xBF00 of -0.5 becomes
    // 0xC000, stored as 00 C0.
    const std::vector<std::byte> vax = bytes_of({0x80, 0x40, 0, 0, 0x00, 0x41, 0, 0, 0x00, 0xC0, 0, 0});
    const std::vector<std::byte> local = raw(std::vector<float>{1.0f, 2.0f, -0.5f});
    std::vector<std::byte> data = big;
    kx::conv_fp_type_real4(kBig, kLittle, data, 3, ierr);
    EXPECT_EQ(data, local);
    data = vax;
    kx::conv_fp_type_real4(kVax, kLittle, data, 3, ierr);
    EXPECT_EQ(data, local);
    // From here each conversion starts from the result of the one before, so the data goes from
    // local to VAX, to big-endian and back to VAX without a detour through fresh input.
    kx::conv_fp_type_real4(kLittle, kVax, data, 3, ierr);
    EXPECT_EQ(data, vax);
    kx::conv_fp_type_real4(kVax, kBig, data, 3, ierr);
    EXPECT_EQ(data, big);
    kx::conv_fp_type_real4(kBig, kVax, data, 3, ierr);
    EXPECT_EQ(data, vax);
    EXPECT_EQ(ierr, 0);
    // COMP counts pixels: two values each.
    data = big;
    data.resize(16);
    // A count of 1 therefore converts the first 8 bytes. This differs from the dispatchers and the
    // transfers, where the count for COMP is in single floats.
    kx::conv_fp_type_imag(kBig, kLittle, "COMP", data, 1, ierr);
    EXPECT_EQ(value_at<float>(data, 0), 1.0f);
    EXPECT_EQ(value_at<float>(data, 1), 2.0f);
    EXPECT_EQ(value_at<float>(data, 3), 0.0f);  // untouched
}

TEST(NumberFormats, DoublePrecisionIsReversedAndVaxRefused) {
    std::int64_t ierr = -1;
    // The sixteen bytes are 1.0 and minus pi in big-endian order. All 8 bytes of a value are
    // reversed as one unit; swapping only inside the two halves would leave the halves in the
    // wrong places.
    std::vector<std::byte> data = bytes_of({0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0xC0, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18});
    kx::conv_fp_type_imag(kBig, kLittle, "DBLE", data, 2, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(value_at<double>(data, 0), 1.0);
    EXPECT_EQ(value_at<double>(data, 1), -3.141592653589793);
    const std::vector<std::byte> before = data;
    // The refusal comes before any byte is changed, so the caller still has the data as it was in
    // the file.
    const std::string out = printed([&] { kx::conv_fp_type_real8(kVax, kLittle, data, 2, ierr); });
    EXPECT_EQ(out, "\n **ERROR: VAX double precision data cannot be converted (CONV_FP_TYPE_REAL8)\n");
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(data, before);
}

TEST(NumberFormats, UnknownFormatOrTypeIsRefused) {
    std::vector<std::byte> data = bytes_of({1, 2, 3, 4});
    std::int64_t ierr = 0;
    // The type word is resolved first and the number format afterwards, in the routine for 4-byte
    // integers, which is why the message carries that routine's name.
    std::string out = printed([&] { kx::conv_fp_type_imag(12345, kLittle, "LONG", data, 1, ierr); });
    EXPECT_EQ(out, "\n **ERROR: Unknown floating point type (CONV_FP_TYPE_INT4)\n          Floating point type = 12345\n");
    EXPECT_EQ(ierr, 1);
    out = printed([&] { kx::conv_fp_type_imag(kBig, kLittle, "WXYZ", data, 1, ierr); });
    EXPECT_EQ(out, "\n **ERROR: Incorrect KORVEX format (CONV_FP_TYPE_IMAG)\n          Format = WXYZ\n");
    EXPECT_EQ(ierr, 1);
    // Two REAL values need 8 bytes and only 4 are there. The check at the end shows that none of
    // the refused calls has swapped the part that would fit.
    printed([&] { kx::conv_fp_type_imag(kBig, kLittle, "REAL", data, 2, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(data, bytes_of({1, 2, 3, 4}));
}

// ---- Header conversion ----------------------------------------------------------------------------

// A header's disk words: IXLP 100, TITLE "SAMPLE", AVDENS 2.5, REALTYPE big-endian, all big-endian.
kx::HeadWords big_endian_header() {
    kx::HeadWords words{};
    // Slots count from 1 as in the header's own numbering, hence the minus 1. The bytes are copied
    // in the order given, so the word holds what a plain read from disk would leave in memory, not
    // the value itself.
    auto put = [&](std::int64_t slot, std::initializer_list<int> b) {
        std::vector<std::byte> v = bytes_of(b);
        std::memcpy(&words[static_cast<std::size_t>(slot - 1)], v.data(), 4);
    };
    put(13, {0, 0, 0, 100});
    put(30, {'S', 'A', 'M', 'P'});
    // The two blanks fill the word up. Text keeps its byte order in the three number formats, so
    // these letters are already in their final order.
    put(31, {'L', 'E', ' ', ' '});
    // The word is 0x40200000: the exponent stands for 2 and the fraction for 1.25, which makes
    // 2.5.
    put(18, {0x40, 0x20, 0, 0});
    put(69, {0x04, 0x04, 0x04, 0x04});
    // The value is -2. A negative number is needed to show that the sign survives both the swap
    // and the widening to the 64-bit slots.
    put(2, {0xFF, 0xFF, 0xFF, 0xFE});
    return words;
}

TEST(HeaderConversion, BigEndianHeaderReadsWithOneNote) {
    kx::HeadWords words = big_endian_header();
    // Integers, reals and text in the header are treated in different ways, yet the conversion
    // prints one note for the whole header. The note names the format the data comes from and the
    // conversion being used.
    const std::string out = printed([&] { kx::conv_fp_type_head(words, kBig, kLittle, true); });
    EXPECT_EQ(out, "\n **WARNING: Images have SUN/Stardent format\n"
                   "            Am using Sun/Stardent to DEC/RISC conversion\n");
    kx::Idat h;
    // The widening reads the words as local values, so it has to come after the conversion. The
    // other way round, slot 13 would hold the swapped number instead of 100.
    kx::head4_to_head8(words, h);
    EXPECT_EQ(h.idat(13), 100);
    EXPECT_EQ(h.idat(2), -2);
    EXPECT_EQ(h.dat(18), 2.5);
    EXPECT_EQ(h.idat(69), kBig);
    // The string is given its length beforehand, and the eight characters come from the two words
    // starting at slot 30. The result keeps the trailing blanks instead of being cut after the
    // last letter.
    std::string title(8, ' ');
    kx::idat_get_text(h, 30, 8, title);
    EXPECT_EQ(title, "SAMPLE  ");
    // Back to big-endian gives the same words; without print nothing is shown.
    const std::string quiet = printed([&] { kx::conv_fp_type_head(words, kLittle, kBig, false); });
    EXPECT_EQ(quiet, "");
    // Comparing with a freshly built header checks all words, so slots the test does not name have
    // to survive both directions as well.
    EXPECT_EQ(words, big_endian_header());
}

TEST(HeaderConversion, NotesOfTheSixDirections) {
    struct Case {
        std::int64_t from, to;
        const char* note;
    };
    const Case cases[] = {
        {kVax, kLittle, "Images have VAX format\n            Am using VAX to DEC/Risc conversion"},
        {kVax, kBig, "Images have VAX format\n            Am using VAX to Sun/Stardent conversion"},
        {kLittle, kVax, "Images have DEC/RISC format\n            Am using DEC/Risc to VAX conversion"},
        {kLittle, kBig, "Images have DEC/RISC format\n            Am using DEC/Risc to Sun/Stardent conversion"},
        {kBig, kVax, "Images have SUN/Stardent format\n            Am using Sun/Stardent to VAX conversion"},
        {kBig, kLittle, "Images have SUN/Stardent format\n            Am using Sun/Stardent to DEC/RISC conversion"},
    };
    for (const Case& c : cases) {
        // The note depends on the two formats and not on the contents, so a header of zeros is
        // enough here.
        kx::HeadWords words{};
        const std::string out = printed([&] { kx::conv_fp_type_head(words, c.from, c.to, true); });
        EXPECT_EQ(out, std::string("\n **WARNING: ") + c.note + "\n");
    }
    // Nothing for the same format, from 0, or a format that is not one of the three.
    for (std::int64_t from : {kLittle, std::int64_t{0}, std::int64_t{99}}) {
        // A header with real contents is used, because a needless swap of zeros would leave no
        // trace. The target 0 means the local format, so for the little-endian start both sides
        // are equal and nothing has to be done.
        kx::HeadWords words = big_endian_header();
        EXPECT_EQ(printed([&] { kx::conv_fp_type_head(words, from, 0, true); }), "");
        EXPECT_EQ(words, big_endian_header());
    }
}

TEST(HeaderConversion, VaxHeaderKeepsIntegersAndConvertsReals) {
    kx::Idat h;
    h.idat(13) = 4096;
    // Slot 18 is a real and is set through set_dat. Going through idat would store an integer,
    // which the conversion would then take for the bits of a float.
    h.set_dat(18, 1.0);
    h.idat(69) = kVax;
    kx::HeadWords words{};
    kx::head8_to_head4(h, words);
    // Going to VAX rewrites the real word into the F-float layout, while integers need no change.
    // Slot 13 can thus be compared as the plain number 4096.
    kx::conv_fp_type_head(words, kLittle, kVax, false);
    std::vector<std::byte> real(4);
    std::memcpy(real.data(), &words[17], 4);
    EXPECT_EQ(real, bytes_of({0x80, 0x40, 0, 0}));
    EXPECT_EQ(words[12], 4096u);
    EXPECT_EQ(words[68], static_cast<std::uint32_t>(kVax));
    // The way back has to restore the full header, including slot 69: the conversion leaves the
    // format code as it is and does not set it to the target format.
    kx::conv_fp_type_head(words, kVax, kLittle, false);
    kx::Idat back;
    kx::head4_to_head8(words, back);
    EXPECT_EQ(back, h);
}

// ---- Transfers ------------------------------------------------------------------------------------

class Transfers : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the six X characters, so the pattern has to be a
        // modifiable string. Each test gets its own directory, and equal file names in different
        // tests do not meet.
        std::string pattern = (fs::temp_directory_path() / "kx_imagedata_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // A failed ASSERT leaves a test before its own close, so open files are closed here, ahead
        // of the removal of the directory. What this prints is dropped.
        printed([] { kx::close_imfiles(); });
        std::error_code ec;
        // The form with an error code does not throw, so a directory that cannot be removed does
        // not fail the test.
        fs::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Opens name on unit 2 (action 1 new, 0 read-only, 2 read-write) and returns the unit.
    std::int64_t open(const std::string& name, std::int64_t action) {
        std::int64_t ierr = 0;
        // The unit number is returned even when opening fails; the expectation then marks the test
        // as failed while it goes on.
        printed([&] { kx::open_imfile(kUnit, path(name), action, ierr); });
        EXPECT_EQ(ierr, 0);
        return kUnit;
    }
    void close() {
        // Closing goes by the fixed unit and not by the test's own number, because a failed
        // transfer has set that to 0. Tests can therefore close after a failure in the same way as
        // after a success.
        std::int64_t unit = kUnit;
        kx::close_imfile(unit);
    }
    // Reads the file past the tested library, so what the library wrote is judged independently. A
    // file that does not exist gives an empty result, the same as an empty file, and the file
    // should be closed first so that the written bytes are on disk.
    std::vector<std::byte> file(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::byte> out(s.size());
        if (!s.empty()) std::memcpy(out.data(), s.data(), s.size());
        return out;
    }
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the test opens it. An existing file is replaced.
    void put_file(const std::string& name, const std::vector<std::byte>& bytes) const {
        std::ofstream(path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    static constexpr std::int64_t kUnit = 2;
    fs::path dir_;
};

// Every element type in every number format: what is written reads back, and the bytes of the
// value 1 are those of the format (the full oracle comparison is the program test with numpy).
TEST_F(Transfers, EveryTypeAndFormatRoundTrips) {
    const char* types[] = {"PACK", "INTG", "LONG", "REAL", "COMP", "DBLE", "LRGE"};
    // The values fit a signed byte and are whole numbers, so the seven types can hold them exactly
    // and a round trip can be compared for equality. The first has to stay 1, as the byte check
    // below relies on it.
    const std::vector<double> values = {1.0, -2.0, 100.0, 0.0, -128.0, 127.0};
    for (const char* type : types) {
        for (std::int64_t format : {kLittle, kBig, kVax}) {
            SCOPED_TRACE(std::string(type) + " " + std::to_string(format));
            const bool vax_double = format == kVax && std::string(type) == "DBLE";
            std::int64_t num = open("t.img", 1);
            // The number format is passed by reference and may be written back by a transfer, so
            // it is set afresh before each call.
            std::int64_t realtype = format;
            const std::string out = printed(
                [&] { kx::write_real_data_to_file(num, values, 6, type, false, realtype, 1); });
            close();
            // The conversion fails before anything is written: the unit comes back as 0 and the
            // new file stays empty. There is nothing to read back, so the loop goes on with the
            // next format.
            if (vax_double) {
                EXPECT_EQ(num, 0);
                EXPECT_NE(out.find("VAX double precision data cannot be converted"), std::string::npos);
                EXPECT_TRUE(file("t.img").empty());
                continue;
            }
            ASSERT_EQ(num, kUnit) << out;
            const std::int64_t size = kx::element_size(kx::element_type_of(type));
            const std::vector<std::byte> bytes = file("t.img");
            // For COMP the count is in floats and not in pixels, so six elements take 24 bytes as
            // for REAL.
            ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), 6 * size);
            // The first element holds 1: its bytes in the file's order.
            std::vector<std::byte> one(bytes.begin(), bytes.begin() + size);
            const std::string t = type;
            std::vector<std::byte> want(static_cast<std::size_t>(size), std::byte{0});
            // The wanted bytes are set up in little-endian order first. VAX reals have a layout of
            // their own and need separate bytes, while VAX integers share the little-endian ones.
            if (t == "REAL" || t == "COMP") want = format == kVax ? bytes_of({0x80, 0x40, 0, 0}) : bytes_of({0, 0, 0x80, 0x3F});
            else if (t == "DBLE") want = bytes_of({0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
            else want[0] = std::byte{1};
            // Reversing the whole element gives the big-endian form for integers and reals of any
            // width; one byte of PACK stays as it is.
            if (format == kBig) std::reverse(want.begin(), want.end());
            EXPECT_EQ(one, want);

            num = open("t.img", 0);
            // The filler -7 is not among the values, so an element the read left out would be
            // noticed.
            std::vector<double> back(6, -7.0);
            realtype = format;
            // The last argument, false, says that the start is an element number; with true it is
            // a byte position.
            kx::read_real_data_from_file(num, back, 6, type, false, realtype, 1, false);
            close();
            EXPECT_EQ(num, kUnit);
            EXPECT_EQ(back, values);
        }
    }
}

TEST_F(Transfers, ChunksFollowEachOtherAtConsecutivePositions) {
    const std::int64_t per_chunk = kx::imagedata_detail::chunk_elements(ElementType::kReal);
    // Two full chunks and a short third one are needed, so that the position has to be carried on
    // twice and the last chunk has a size of its own.
    const std::int64_t n = 2 * per_chunk + 123;
    std::vector<double> values(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i) - 1000.5;
    std::int64_t num = open("c.img", 1), realtype = kBig;
    // Starting at element 3 leaves 2 * 4 = 8 bytes in front, which is why the file is two elements
    // longer than the data.
    kx::write_real_data_to_file(num, values, n, "REAL", false, realtype, 3);  // from element 3
    close();
    ASSERT_EQ(num, kUnit);
    const std::vector<std::byte> bytes = file("c.img");
    ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), (n + 2) * 4);
    // The indices are the first element, both sides of the first chunk boundary, the start of the
    // third chunk and the last element. A chunk written at a wrong position would show up at one
    // of them.
    for (std::int64_t i : {std::int64_t{0}, per_chunk - 1, per_chunk, 2 * per_chunk, n - 1}) {
        std::uint32_t word = value_at<std::uint32_t>(bytes, static_cast<std::size_t>(i + 2));
        // The file is big-endian, so the word is swapped by hand before its bits are taken as a
        // float. This keeps the check apart from the library's own conversion.
        EXPECT_EQ(std::bit_cast<float>(__builtin_bswap32(word)), static_cast<float>(values[static_cast<std::size_t>(i)])) << i;
    }
    num = open("c.img", 0);
    std::vector<double> back(values.size());
    kx::read_real_data_from_file(num, back, n, "REAL", false, realtype, 9, true);  // byte 9 = element 3
    close();
    EXPECT_EQ(num, kUnit);
    EXPECT_EQ(back, values);
}

// REAL data in single precision, in every number format and over chunk boundaries: the file bytes
// are those the double-precision write gives, the pieces handed to the observer are those bytes,
// the values read are those the double-precision read gives.
TEST_F(Transfers, SinglePrecisionTransfersMatchTheDoublePrecisionOnes) {
    // One full chunk and seven more values make the single-precision path cross a chunk boundary.
    const std::int64_t n = kx::imagedata_detail::chunk_elements(ElementType::kReal) + 7;
    std::vector<float> values(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = (static_cast<float>(i) - 500.25f) * 1e-3f;
    // A negative zero and the smallest subnormal are values whose bits are easily lost on the way,
    // for example by arithmetic that flushes small numbers to zero.
    values[1] = -0.0f;
    values[2] = std::numeric_limits<float>::denorm_min();
    for (std::int64_t format : {kLittle, kBig, kVax}) {
        SCOPED_TRACE(format);
        // The two values are changed for good, so the VAX format has to stay last in the list;
        // otherwise the IEEE formats would be tested without the special values.
        if (format == kVax) values[1] = values[2] = 0.0f;  // VAX F-floats have no -0 and no subnormals
        const std::vector<double> widened(values.begin(), values.end());
        std::int64_t num = open("d.img", 1), realtype = format;
        kx::write_real_data_to_file(num, widened, n, "REAL", false, realtype, 1);
        close();
        ASSERT_EQ(num, kUnit);
        std::vector<std::byte> seen;
        // The observer is given bytes already in the file's number format and a count of values,
        // not of bytes, hence the factor 4. Pieces arrive in file order, so joining them has to
        // give the file.
        const kx::WrittenData written = [&](const std::byte* piece, std::int64_t count) {
            seen.insert(seen.end(), piece, piece + count * 4);
        };
        num = open("f.img", 1);
        realtype = format;
        kx::write_real_data_to_file(num, std::span<const float>(values), n, realtype, 1, &written);
        close();
        ASSERT_EQ(num, kUnit);
        EXPECT_EQ(file("f.img"), file("d.img"));
        EXPECT_EQ(seen, file("d.img"));

        std::vector<double> wide(values.size());
        std::vector<float> single(values.size());
        num = open("f.img", 0);
        realtype = format;
        // Both reads use the same open file and name start 1, so the second begins at the first
        // element again and not where the first one ended.
        kx::read_real_data_from_file(num, wide, n, "REAL", false, realtype, 1, false);
        kx::read_real_data_from_file(num, std::span<float>(single), n, realtype, 1, false);
        close();
        ASSERT_EQ(num, kUnit);
        // The bytes are compared because == takes -0.0 and 0.0 as equal and would miss a lost
        // sign.
        EXPECT_EQ(std::memcmp(single.data(), values.data(), values.size() * 4), 0);
        EXPECT_EQ(std::vector<double>(single.begin(), single.end()), wide);
    }
}

// The staging buffer lies on a page boundary, in every thread, and is the one the reads go
// through: after a read it holds the file bytes of the read's last chunk.
TEST_F(Transfers, ReadsAreStagedThroughAPageAlignedBuffer) {
    const auto aligned = [](const std::byte* p) {
        return reinterpret_cast<std::uintptr_t>(p) % kx::imagedata_detail::kChunkAlignment == 0;
    };
    std::byte* chunk = kx::imagedata_detail::chunk_buffer("RDATA_TEMP", "TEST");
    EXPECT_TRUE(aligned(chunk));
    std::byte* other = nullptr;
    // The thread is joined before the pointer is used, so the write to it is complete. Afterwards
    // only the address is examined; the memory behind it may have gone with its thread.
    std::thread([&] { other = kx::imagedata_detail::chunk_buffer("RDATA_TEMP", "TEST"); }).join();
    EXPECT_TRUE(aligned(other));
    // Different addresses show that threads do not share the staging buffer, so transfers in two
    // threads cannot overwrite each other's chunk.
    EXPECT_NE(other, chunk);

    // The five extra values form the last chunk, which then occupies just the first 20 bytes of
    // the buffer.
    const std::int64_t n = kx::imagedata_detail::chunk_elements(ElementType::kReal) + 5;
    std::vector<double> values(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.25 * static_cast<double>(i);
    std::int64_t num = open("a.img", 1), realtype = kLittle;
    kx::write_real_data_to_file(num, values, n, "REAL", false, realtype, 1);
    close();
    // The write above may have left the same bytes in the buffer. Clearing its start makes sure
    // that what is found there later came from the read.
    std::fill(chunk, chunk + 64, std::byte{0});
    num = open("a.img", 0);
    std::vector<double> back(values.size());
    kx::read_real_data_from_file(num, back, n, "REAL", false, realtype, 1, false);
    close();
    ASSERT_EQ(num, kUnit);
    EXPECT_EQ(back, values);
    EXPECT_EQ(kx::imagedata_detail::chunk_buffer("RDATA_TEMP", "TEST"), chunk);
    const std::vector<std::byte> bytes = file("a.img");
    // The last chunk starts at element n - 5 of the file. File and memory are both little-endian
    // here, so the staged bytes can be compared directly with the file.
    EXPECT_EQ(std::memcmp(chunk, bytes.data() + (n - 5) * 4, 5 * 4), 0);
}

TEST_F(Transfers, StartZeroWritesAtTheCurrentPosition) {
    std::int64_t num = open("s.img", 1), realtype = 0;
    kx::write_real_data_to_file(num, std::vector<double>{1, 2, 3}, 3, "INTG", false, realtype, 1);
    EXPECT_EQ(realtype, kLittle);  // 0 means the local format, written back
    // The first call wrote three 2-byte values and left the position at byte 6; start 0 goes on
    // from there, so the file ends up with five values in a row. It depends on no other transfer
    // moving the position between the two calls.
    kx::write_real_data_to_file(num, std::vector<double>{4, 5}, 2, "INTG", false, realtype, 0);
    close();
    EXPECT_EQ(num, kUnit);
    EXPECT_EQ(file("s.img"), raw(std::vector<std::int16_t>{1, 2, 3, 4, 5}));
}

TEST_F(Transfers, ReadMeetingTheEndFailsAndClearsTheValues) {
    put_file("e.img", raw(std::vector<float>(10, 1.5f)));
    struct Case {
        std::int64_t count, start;
    };
    // The file has ten values. The first request begins inside and runs two values past the end,
    // the second begins exactly at the end, and the third begins far behind it.
    for (const Case& c : {Case{12, 1}, Case{4, 11}, Case{1, 100}}) {
        std::int64_t num = open("e.img", 0), realtype = kLittle;
        std::vector<double> values(12, 7.0);
        const std::string out = printed(
            [&] { kx::read_real_data_from_file(num, values, c.count, "REAL", false, realtype, c.start, false); });
        close();
        EXPECT_EQ(num, 0);
        EXPECT_NE(out.find("\n **ERROR: Cannot read data (READ_DATA_FROM_FILE)\n"), std::string::npos) << out;
        // Even the ten values that could have been read are cleared, so a caller that overlooks
        // the failure gets zeros and not a mixture of file data and old contents.
        for (std::int64_t i = 0; i < c.count; ++i) EXPECT_EQ(values[static_cast<std::size_t>(i)], 0.0);
        // Clearing stops at the number of values requested. Index 11 belongs to the request for 12
        // values only; in the other cases it keeps the 7.
        EXPECT_EQ(values[11], c.count == 12 ? 0.0 : 7.0);
    }
    EXPECT_EQ(file("e.img").size(), 40u);  // reading never changes the file
}

TEST_F(Transfers, UnknownDataFormatIsWarnedAndTakenAsLocal) {
    put_file("u.img", raw(std::vector<std::int32_t>{1, -1}));
    std::int64_t num = open("u.img", 0), realtype = 0;
    std::vector<double> values(2);
    // When reading, a number format of 0 is reported before the local one is assumed, because the
    // file may have another. The write takes 0 without a warning, since there the format is the
    // caller's choice. In both cases the format used is written back.
    const std::string out = printed([&] { kx::read_real_data_from_file(num, values, 2, "LONG", false, realtype, 1, false); });
    EXPECT_EQ(out, "\n **WARNING: Incorrect floating point type\n"
                   "            Trying to use local floating point type = 33686018\n"
                   "            but KORVEX commands can crash or may go wrong\n"
                   "            (READ_DATA_FROM_FILE)\n\n");
    EXPECT_EQ(num, kUnit);
    EXPECT_EQ(realtype, kLittle);
    EXPECT_EQ(values, (std::vector<double>{1.0, -1.0}));
}

TEST_F(Transfers, UnsignedIntegersAreZeroExtended) {
    put_file("z.img", bytes_of({0xFF, 0xFF, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFE}));
    struct Case {
        const char* type;
        std::int64_t format;
        bool is_unsigned;
        std::vector<double> want;
    };
    // The same eight bytes are read in different ways. As little-endian INTG the last pair FF FE
    // is 0xFEFF, which is -257 or 65279; as big-endian LONG the first four bytes are 0xFFFF0080,
    // which is -65408 or 4294901888.
    const Case cases[] = {
        {"INTG", kLittle, false, {-1, -32768, -1, -257}},
        {"INTG", kLittle, true, {65535, 32768, 65535, 65279}},
        {"LONG", kBig, true, {4294901888.0, 4294967294.0}},
        {"LONG", kBig, false, {-65408.0, -2.0}},
        {"PACK", kLittle, true, {255, 255, 0, 128}},
    };
    for (const Case& c : cases) {
        std::int64_t num = open("z.img", 0), realtype = c.format;
        std::vector<double> values(c.want.size());
        kx::read_real_data_from_file(num, values, static_cast<std::int64_t>(values.size()), c.type, c.is_unsigned,
                                     realtype, 1, false);
        close();
        EXPECT_EQ(num, kUnit);
        EXPECT_EQ(values, c.want) << c.type << " unsigned " << c.is_unsigned;
    }
    // Integer mode: unsigned 16-bit in, and 64-bit integers written saturated at the unsigned range.
    std::int64_t num = open("z.img", 0), realtype = kLittle;
    std::vector<std::int64_t> ints(2);
    // An empty array of reals with count 0 selects the integers as the side to transfer; at most
    // one of the two sides has a count.
    kx::read_data_from_file(num, {}, 0, ints, 2, "INTG", true, realtype, 1, false);
    close();
    EXPECT_EQ(ints, (std::vector<std::int64_t>{65535, 32768}));
    num = open("w.img", 1);
    // Unsigned INTG runs from 0 to 65535, so -5 is stored as 0 and 70000 as 65535, while 123 is
    // unchanged.
    kx::write_data_to_file(num, {}, 0, std::vector<std::int64_t>{-5, 70000, 123}, 3, "INTG", true, realtype, 1);
    close();
    EXPECT_EQ(file("w.img"), raw(std::vector<std::uint16_t>{0, 65535, 123}));
}

TEST_F(Transfers, VaxDoublePrecisionIsRefused) {
    put_file("v.img", raw(std::vector<double>{1.0, 2.0}));
    std::int64_t num = open("v.img", 0), realtype = kVax;
    std::vector<double> values(2, 7.0);
    // The bytes can be read, but the conversion refuses them. The outcome for the caller is the
    // same as for a failed read: the unit becomes 0 and the values are cleared.
    std::string out = printed([&] { kx::read_real_data_from_file(num, values, 2, "DBLE", false, realtype, 1, false); });
    close();
    EXPECT_EQ(num, 0);
    EXPECT_EQ(out, "\n **ERROR: VAX double precision data cannot be converted (CONV_FP_TYPE_REAL8)\n");
    EXPECT_EQ(values, (std::vector<double>{0.0, 0.0}));
}

TEST_F(Transfers, RequestsThatCannotBeServed) {
    std::int64_t num = open("r.img", 1), realtype = kLittle;
    std::vector<double> values(4, 1.0);
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // The calls work on the shared num, values and realtype by reference. The values array holds
    // four elements, so the request for five has to be stopped by comparing the count with the
    // array's size.
    const Case cases[] = {
        {[&] { kx::read_real_data_from_file(num, values, 0, "REAL", false, realtype, 1, false); },
         "\n **ERROR: No data format/type specified (READ_DATA_FROM_FILE)\n"},
        {[&] { kx::write_real_data_to_file(num, values, 0, "REAL", false, realtype, 1); },
         "\n **ERROR: No data to dump specified (WRITE_DATA_TO_FILE)\n"},
        {[&] { kx::read_real_data_from_file(num, values, 4, "ABCD", false, realtype, 1, false); },
         "\n **ERROR: Unknown image format/type: ABCD\n"
         "          Trying to use REAL format but KORVEX\n"
         "          commands can crash or may go wrong.\n"
         "          Please check if the header is corrupt.\n"
         "          (READ_DATA_FROM_FILE)\n"},
        {[&] { kx::write_real_data_to_file(num, values, 4, "ABCD", false, realtype, 1); },
         "\n **ERROR: Unknown image format/TYPE (WRITE_DATA_TO_FILE) : ABCD\n"
         "          Please check if the header is corrupt\n"},
        {[&] { kx::read_real_data_from_file(num, values, 5, "REAL", false, realtype, 1, false); },
         "\n **ERROR: Data array too small (READ_DATA_FROM_FILE)\n"
         "          Values requested = 5\n"
         "          Array size       = 4\n"},
        {[&] { kx::write_real_data_to_file(num, values, -2, "REAL", false, realtype, 1); },
         "\n **ERROR: Incorrect number of values (WRITE_DATA_TO_FILE)\n"
         "          Number of values = -2\n"},
        {[&] {
             // The array is large enough for 300 words, so it is the count itself that is refused:
             // a header block has 256 words, and 300 is no multiple of that.
             std::vector<std::int64_t> ints(300);
             kx::read_data_from_file(num, {}, 0, ints, 300, "HEAD", false, realtype, 1, false);
         },
         "\n **ERROR: Header words come in blocks of 256 (READ_DATA_FROM_FILE)\n"
         "          Number of words = 300\n"},
    };
    for (const Case& c : cases) {
        // Each refused call sets the unit to 0, so it has to be restored or the next case would
        // fail for lack of a file number.
        num = kUnit;
        EXPECT_EQ(printed(c.call), c.message);
        EXPECT_EQ(num, 0);
    }
    close();
    // The file was opened as new and is still empty, which shows that the refused writes were
    // stopped before any output.
    EXPECT_TRUE(file("r.img").empty());
}

TEST_F(Transfers, HeadersThroughTheTransfer) {
    kx::Idat h;
    h.idat(1) = 1;
    h.idat(13) = 100;
    h.set_dat(18, 2.5);
    h.idat(69) = kBig;
    kx::idat_put_text(h, 30, 8, "SAMPLE");
    std::int64_t num = open("h.hed", 1), realtype = kBig;
    // A header goes through the integer side with 256 values. It is kept in local form in memory
    // and converted to big-endian on the way out, which is the direction the note names.
    std::string out = printed([&] { kx::write_data_to_file(num, {}, 0, h.slot, 256, "HEAD", false, realtype, 1); });
    close();
    EXPECT_EQ(out, "\n **WARNING: Images have DEC/RISC format\n"
                   "            Am using DEC/Risc to Sun/Stardent conversion\n");
    const std::vector<std::byte> bytes = file("h.hed");
    ASSERT_EQ(bytes.size(), 1024u);
    // Slot 13 starts at byte (13 - 1) * 4 = 48, slot 69 at byte 272 and slot 30 at byte 116. The
    // number is stored in big-endian order, while the text is in reading order.
    EXPECT_EQ(std::vector<std::byte>(bytes.begin() + 48, bytes.begin() + 52), bytes_of({0, 0, 0, 100}));
    EXPECT_EQ(std::vector<std::byte>(bytes.begin() + 272, bytes.begin() + 276), bytes_of({4, 4, 4, 4}));
    EXPECT_EQ(std::vector<std::byte>(bytes.begin() + 116, bytes.begin() + 120), bytes_of({'S', 'A', 'M', 'P'}));

    num = open("h.hed", 0);
    // No format is given, so the read has to find it in word 69 of the header itself; it then
    // converts the words and hands the format back through realtype.
    realtype = 0;
    kx::Idat back;
    out = printed([&] { kx::read_data_from_file(num, {}, 0, back.slot, 256, "HEAD", false, realtype, 1, false); });
    close();
    EXPECT_EQ(num, kUnit);
    EXPECT_EQ(realtype, kBig);
    EXPECT_EQ(back, h);
    EXPECT_EQ(out, "\n **WARNING: Images have SUN/Stardent format\n"
                   "            Am using Sun/Stardent to DEC/RISC conversion\n");

    // A header whose number-format word is 0: warned about and used as it stands.
    h.idat(69) = 0;
    num = open("h.hed", 1);
    // Writing in the local format leaves the words unconverted, so the file has a 0 in word 69 and
    // gives no hint of its number format.
    realtype = kLittle;
    printed([&] { kx::write_data_to_file(num, {}, 0, h.slot, 256, "HEAD", false, realtype, 1); });
    close();
    num = open("h.hed", 0);
    out = printed([&] { kx::read_data_from_file(num, {}, 0, back.slot, 256, "HEAD", false, realtype, 1, false); });
    close();
    EXPECT_EQ(out, "\n **WARNING: Incorrect floating point type found. The\n"
                   "            file was probably not created by KORVEX.\n"
                   "            Floating point type found in file       = 0\n"
                   "            Trying to use local floating point type = 33686018\n"
                   "            but KORVEX commands can crash or may go wrong\n"
                   "            (READ_DATA_FROM_FILE)\n\n");
    EXPECT_EQ(realtype, kLittle);
    // The header comes back with the 0 still in slot 69. The local format is reported through
    // realtype and not entered into the header, so a caller that needs it there has to store it.
    EXPECT_EQ(back, h);
}

// ---- One location ---------------------------------------------------------------------------------

kx::Idat section_header(std::int64_t ixlp, std::int64_t iylp, const char* type, std::int64_t realtype) {
    // Sets only what a transfer of one location needs: the two sides of the section, the element
    // type and the number format. The other slots keep the initial values of a new header.
    kx::Idat h;
    h.idat(13) = ixlp;
    h.idat(14) = iylp;
    kx::put_into_idat_type(h, type);
    h.idat(69) = realtype;
    return h;
}

TEST_F(Transfers, LocationsAreWrittenAndReadAtTheirPlace) {
    struct Case {
        const char* type;
        std::vector<double> written, stored;
    };
    // Real values are stored as the file's type can hold them. PACK is unsigned here, so -3.7
    // becomes 0 and 255.5 becomes 255, whereas INTG and LONG are signed and go down to -32768 and
    // -2147483648.
    const Case cases[] = {
        {"PACK", {-3.7, 127.9, 300, 255.5}, {0, 127, 255, 255}},
        {"INTG", {40000, -1.9, -40000, 7}, {32767, -1, -32768, 7}},
        {"LONG", {3e10, -3e10, kNaN, -7.5}, {2147483647, -2147483648.0, 0, -7}},
        {"LRGE", {5e12, -1, 0, 1}, {5e12, -1, 0, 1}},
    };
    for (const Case& c : cases) {
        kx::Idat h = section_header(2, 2, c.type, 0);
        std::int64_t num = open("l.img", 1);
        // Location 1 is filled with nines so that a write meant for location 3 but placed at the
        // start would be read back wrongly or change the file's length.
        kx::write_imag(num, 1, h, std::vector<double>(4, 9.0));
        kx::write_imag(num, 3, h, c.written);  // location 2 stays a gap of zeros
        close();
        EXPECT_EQ(num, kUnit);
        // Writing updates the header it is given: slot 1 gets the location just written, and the
        // number format 0 in slot 69 is replaced by the local one.
        EXPECT_EQ(h.idat(1), 3);
        EXPECT_EQ(h.idat(69), kLittle);
        const std::int64_t size = kx::element_size(kx::element_type_of(c.type));
        // A section of 2 x 2 has four elements, and writing location 3 makes the file three
        // sections long although location 2 was not written.
        EXPECT_EQ(static_cast<std::int64_t>(file("l.img").size()), 12 * size);
        num = open("l.img", 0);
        std::vector<double> back(4);
        kx::read_imag(num, 3, c.type, h, back);
        close();
        EXPECT_EQ(num, kUnit);
        EXPECT_EQ(back, c.stored) << c.type;
    }
    // A COMP section of 2 x 3 pixels reads 12 values.
    kx::Idat h = section_header(2, 3, "COMP", kBig);
    std::vector<double> values(12);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.25 * static_cast<double>(i);
    std::int64_t num = open("c.img", 1);
    // The section takes 2 * 3 * 2 floats of 4 bytes, which is 48 bytes, so location 2 starts at
    // byte 48 and the file ends at byte 96.
    kx::write_imag(num, 2, h, values);
    close();
    EXPECT_EQ(file("c.img").size(), 2u * 48u);
    num = open("c.img", 0);
    std::vector<double> back(12, -1.0);
    kx::read_imag(num, 2, "COMP", h, back);
    close();
    EXPECT_EQ(back, values);
}

TEST_F(Transfers, LocationFailuresAreReported) {
    kx::Idat h = section_header(4, 4, "REAL", kLittle);
    std::vector<double> values(16, 1.0);
    std::int64_t num = open("f.img", 1);
    kx::write_imag(num, 1, h, values);
    close();

    struct Case {
        std::function<void(std::int64_t&)> call;
        const char* message;
    };
    // An error is reported by each layer it passes, from the innermost outward. The file holds one
    // section of 64 bytes, so reading location 2 fails at position 64 in the file layer, then in
    // the transfer, then in the reading of the location, and three messages appear.
    const Case cases[] = {
        {[&](std::int64_t& n) { kx::read_imag(n, 0, "REAL", h, values); },
         "\n **ERROR: No location specified (READ_IMAG)\n"},
        {[&](std::int64_t& n) { kx::write_imag(n, 0, h, values); },
         "\n **ERROR: No location specified (WRITE_IMAG)\n"},
        {[&](std::int64_t& n) {
             // The unit is cleared inside the call, after the file has been opened, to stand for a
             // caller without an open file.
             n = 0;
             kx::write_imag(n, 1, h, values);
         },
         "\n **ERROR: No file number (NUM) available (WRITE_IMAG)\n"},
        {[&](std::int64_t& n) { kx::read_imag(n, 2, "REAL", h, values); },
         "\n **ERROR: Reading beyond end of file (c_read_imfile_at)\n"
         "          File position = 64 \n"
         "\n **ERROR: Cannot read data (READ_DATA_FROM_FILE)\n"
         "\n **ERROR: Cannot read image data of loc # 2 (READ_IMAG)\n"},
        {[&](std::int64_t& n) {
             kx::Idat bad = section_header(0, 4, "REAL", kLittle);
             kx::read_imag(n, 1, "REAL", bad, values);
         },
         "\n **ERROR: Incorrect image size (READ_IMAG)\n"
         "          IXLP = 0\n"
         "          IYLP = 4\n"
         "\n **ERROR: Cannot read image data of loc # 1 (READ_IMAG)\n"},
    };
    for (const Case& c : cases) {
        // The file is opened anew for each case because a failure sets the unit to 0. It is opened
        // read-only, so its single section stays the same for the cases that follow.
        std::int64_t n = open("f.img", 0);
        EXPECT_EQ(printed([&] { c.call(n); }), c.message);
        EXPECT_EQ(n, 0);
        close();
    }
    EXPECT_EQ(values, std::vector<double>(16, 0.0));  // the failed read of location 2 cleared them
}

}  // namespace
