// TIFF family, the parts that need no TIFF file: the stored sample of the writer, the read-error
// handler, and the FABOSA sample-data reader with its tag search.
#include "formats/em_tiff_lib.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "formats/em_tiff_clib.h"

#include <tiffio.h>

namespace {

namespace fs = std::filesystem;

TEST(TiffSample, SaturatesAtTheRangeOfTheSampleType) {
    struct Case {
        double v;
        std::int64_t bits;
        bool is_signed;
        std::uint32_t stored;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The fraction is cut toward zero, then the value is limited to the range of the type, and NaN
    // becomes 0. Negative results are given as the bit pattern of the sample's width: -5 in 8 bits
    // is 0xFB, -2.9 becomes -2 and thus 0xFFFE in 16 bits, and -300 stops at -128, which is 0x80.
    const Case cases[] = {
        {0.9, 8, false, 0},        {128.7, 8, false, 128},    {300.0, 8, false, 255},
        {-5.0, 8, false, 0},       {nan, 8, false, 0},        {-5.0, 8, true, 0xFB},
        {200.0, 8, true, 127},     {-300.0, 8, true, 0x80},   {70000.0, 16, false, 65535},
        {-1.0, 16, false, 0},      {-1.0, 16, true, 0xFFFF},  {-40000.0, 16, true, 0x8000},
        {40000.0, 16, true, 32767}, {-2.9, 16, true, 0xFFFE}, {1e300, 16, false, 65535},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kx::tiff_detail::tiff_sample(c.v, c.bits, c.is_signed), c.stored)
            << c.v << " bits " << c.bits << " signed " << c.is_signed;
    }
    // The line conversion of the writer stores what the sample rule gives, value by value, in
    // every sample type (a line longer than a vector, with a remainder).
    std::vector<double> line;
    for (const Case& c : cases) line.push_back(c.v);
    for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), -0.0, 127.5,
                     -128.9, 255.99, 32767.5, -32768.5, 65535.7, -0.5})
        line.push_back(v);
    // With the bytes exchanged (a file of the other byte order), two-byte samples come out reversed
    // and bytes as they are.
    for (const std::int64_t bits : {8, 16}) {
        for (const bool is_signed : {false, true}) {
            for (const bool swap : {false, true}) {
                // The buffer has room for two bytes per value in both widths and is filled with a
                // marker. With 8-bit samples the second half must keep it, so a conversion that
                // writes past the line's end is noticed.
                std::vector<unsigned char> out(line.size() * 2, 0xAA);
                kx::tiff_detail::tiff_samples(line.data(), line.size(), bits, is_signed, out.data(), swap);
                for (std::size_t i = 0; i < line.size(); ++i) {
                    std::uint32_t got = out[i];
                    if (bits == 16) {
                        std::uint16_t v16 = 0;
                        // The two bytes are copied out because the byte buffer promises no
                        // alignment for 16-bit access. With swapping on, they are turned back
                        // before the comparison.
                        std::memcpy(&v16, out.data() + 2 * i, 2);
                        got = swap ? __builtin_bswap16(v16) : v16;
                    }
                    EXPECT_EQ(got, kx::tiff_detail::tiff_sample(line[i], bits, is_signed))
                        << line[i] << " bits " << bits << " signed " << is_signed << " swap " << swap;
                }
                if (bits == 8) {
                    EXPECT_EQ(out[line.size()], 0xAA);  // nothing past the line's bytes
                }
            }
        }
    }
}

// Single-precision densities with a linear map give the samples of the mapped values in doubles:
// the same operations in the same order, in every sample type, over a line longer than a vector.
TEST(TiffSample, MappedSinglesGiveTheSamplesOfTheMappedDoubles) {
    const float inf = std::numeric_limits<float>::infinity();
    // The line starts with the difficult singles: both zeros, values too small for the normal
    // range, the largest ones, infinities and NaN. The 37 generated values then spread from -70 to
    // below 74.7, the range of the first three maps.
    std::vector<float> line = {0.0F, -0.0F, 1e-40F, -1e-40F, 3.4e38F, -3.4e38F, inf, -inf,
                               std::numeric_limits<float>::quiet_NaN(), 0.5F, 1.0F, 1.5F, -7.25F, 123.456F};
    for (int i = 0; i < 37; ++i) line.push_back(static_cast<float>(i * 977 % 1013) / 7.0F - 70.0F);
    // The fields are minimum, span, delta and lowest. With the first map, -70 gives 0, 2.35 gives
    // 72.35 / 144.7 * 65535 = 32767.5 and 74.7 gives 65535. The last map has a tiny span, so
    // ordinary values are thrown far outside the range and have to saturate.
    const kx::LinearDensityMap maps[] = {
        {-70.0, 144.7, 65535.0, 0.0}, {-70.0, 144.7, 65535.0, -32768.0}, {-70.0, 144.7, 255.0, -128.0},
        {1.0, 3.0, 65535.0, 0.0},     {-3.4e38, 6.8e38, 65535.0, -32768.0}, {0.0, 1e-300, 255.0, 0.0},
    };
    for (const kx::LinearDensityMap& m : maps) {
        std::vector<double> mapped;
        // The order of subtraction, division, multiplication and addition is part of the rule.
        // Multiplying by a prepared delta / span would round differently and could change a sample
        // by one.
        for (const float f : line) mapped.push_back((static_cast<double>(f) - m.minimum) / m.span * m.delta + m.lowest);
        for (const std::int64_t bits : {8, 16}) {
            for (const bool is_signed : {false, true}) {
                for (const bool swap : {false, true}) {
                    std::vector<unsigned char> want(line.size() * 2, 0xAA);
                    std::vector<unsigned char> got(line.size() * 2, 0xAA);
                    kx::tiff_detail::tiff_samples(mapped.data(), mapped.size(), bits, is_signed, want.data(), swap);
                    kx::tiff_detail::tiff_samples(line.data(), line.size(), m, bits, is_signed, got.data(), swap);
                    // The whole buffers are compared, so the marker bytes behind the samples have
                    // to agree too.
                    EXPECT_EQ(got, want) << "map from " << m.minimum << " over " << m.span << " bits " << bits
                                         << " signed " << is_signed << " swap " << swap;
                }
            }
        }
    }
}

// The handler takes a va_list, as the TIFF library passes it. This wrapper builds one from
// ordinary arguments.
void call_handler(const char* module, const char* format, ...) {
    va_list args;
    va_start(args, format);
    kx::c_tiff_read_error_handler(module, format, args);
    va_end(args);
}

TEST(TiffReadErrorHandler, ReportsAndMarksTheFailureWithoutEndingTheProgram) {
    // The failure mark is shared state that stays set until it is reset. It is cleared before each
    // message so that the check shows the effect of that message alone.
    kx::tiff_detail::reset_library_error();
    testing::internal::CaptureStdout();
    call_handler("TIFFFillStrip", "Read error on strip %u", 7U);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "TIFFFillStrip: Read error on strip 7.\n");
    EXPECT_TRUE(kx::tiff_detail::library_error_seen());
    kx::tiff_detail::reset_library_error();
    testing::internal::CaptureStdout();
    call_handler("DumpModeDecode", "Not enough data for scanline %d", 3);
    // This message brings an extra notice about the data, which the first one does not: there the
    // output had to match exactly.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Problems while reading TIFF data"), std::string::npos);
    EXPECT_TRUE(kx::tiff_detail::library_error_seen());
}

// Does nothing. It serves as a recognizable handler whose address can be compared after the open.
void quiet_handler(const char*, const char*, va_list) {}

TEST(TiffOpen, RestoresTheLibraryHandlersAlsoWhenTheOpenFails) {
    const fs::path bad = fs::temp_directory_path() / ("kx_tiff_bad_" + std::to_string(::getpid()) + ".tif");
    std::ofstream(bad) << "not a TIFF";
    const TIFFErrorHandler old_error = TIFFSetErrorHandler(quiet_handler);
    const TIFFErrorHandler old_warning = TIFFSetWarningHandler(quiet_handler);
    std::int64_t ierr = 0;
    testing::internal::CaptureStderr();
    // The name is passed with trailing blanks, and the message must show it without them.
    kx::open_tiff_file(0, bad.string() + "   ", ierr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ierr, 1);
    EXPECT_NE(err.find(" **ERROR: Cannot open " + bad.string() + "\n"), std::string::npos);
    // Setting a handler returns the one in force before. The call therefore checks that
    // quiet_handler was put back after the failed open, and at the same time restores the handler
    // the program had before the test.
    EXPECT_EQ(TIFFSetErrorHandler(old_error), &quiet_handler);
    EXPECT_EQ(TIFFSetWarningHandler(old_warning), &quiet_handler);
    // nothing is left open: a read of the header fails cleanly
    std::int64_t lines = 0, pixels = 0, code = 0, sign = 0, pages = 0;
    kx::TiffTvipsArea tvips;
    testing::internal::CaptureStdout();
    kx::read_tiff_head(lines, pixels, code, tvips, sign, pages, ierr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ierr, 1);
    fs::remove(bad);
}

TEST(FabosaFindTag, OpeningAndClosingTags) {
    struct Case {
        const char* line;
        std::int64_t mode;
        bool found;
        const char* tag;
    };
    // Mode 1 looks for an opening tag and mode 2 for a closing one; another mode such as 3 finds
    // nothing. Leading blanks are allowed, but a tag without a name or without its closing bracket
    // is not a tag.
    const Case cases[] = {
        {"   <Fish Length>", 1, true, "Fish Length"},
        {"</Fish Length>", 2, true, "Fish Length"},
        {"</Fish Length>", 1, false, ""},
        {"<>", 1, false, ""},
        {"no tag here", 1, false, ""},
        {"<Species>", 3, false, ""},
        {"<Species", 1, false, ""},
    };
    for (const Case& c : cases) {
        std::string tag(40, ' ');
        // The result starts as the opposite of what is expected, so a routine that leaves it alone
        // fails in the found and the not-found cases alike.
        bool found = !c.found;
        kx::fabosa_find_tag(c.line, tag, c.mode, found);
        EXPECT_EQ(found, c.found) << c.line;
        if (c.found) {
            // The tag comes back in a field of 40 characters padded with blanks, so the padding is
            // removed before the comparison.
            EXPECT_EQ(tag.substr(0, tag.find_last_not_of(' ') + 1), c.tag) << c.line;
        }
    }
}

class FabosaFile : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kx_fabosa_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(FabosaFile, ReadsTheSampleData) {
    // The sample data are in a text file with the image's name and the extension txt; no oto12.tif
    // is made, as its name is enough. A value stands on the line after its opening tag, and the
    // last one here has no closing tag.
    std::ofstream(dir / "oto12.txt") << "<Image ID>\n  OTO-12\n</Image ID>\n<Fish Length>\n12 cm\n</Fish Length>\n"
                                        "<Fish Weight>\n0.25 kg\n</Fish Weight>\n<Sex>\nunknown\n</Sex>\n"
                                        "<Magnification>\n1/50\n</Magnification>\n<Appearance>\ndark\n</Appearance>\n"
                                        "<Species>\nGadus morhua\n</Species>\n<Body Side>\nright\n";
    std::array<double, kx::kFabosaValues> values{};
    // The text is filled with letters so that the blanks after a short entry, as in the image ID
    // below, are seen to be written by the routine.
    std::string text(100, 'x');
    std::int64_t ierr = -1;
    kx::fabosa_read_head(values, text, (dir / "oto12.tif").string(), ierr);
    EXPECT_EQ(ierr, 0);
    // Element n of the list is values[n - 1]. Lengths are converted to millimetres and weights to
    // grams, so 12 cm gives 120 and 0.25 kg gives 250.
    EXPECT_DOUBLE_EQ(values[126], 120.0);  // element 127: fish length in mm
    EXPECT_DOUBLE_EQ(values[127], 250.0);  // element 128: weight in g
    EXPECT_DOUBLE_EQ(values[125], -1.0);   // sex unknown
    EXPECT_DOUBLE_EQ(values[122], 0.02);   // magnification 1/50
    EXPECT_DOUBLE_EQ(values[258], -1.0);   // dark
    EXPECT_DOUBLE_EQ(values[124], 2.0);    // right
    EXPECT_EQ(text.substr(0, 8), "OTO-12  ");
    EXPECT_EQ(text.substr(18, 12), "Gadus morhua");
    // No type is given in the file, so its field keeps a placeholder with question marks.
    EXPECT_EQ(text.substr(9, 8), "type ?? ");

    // The same buffers are used again, so the new length has to replace the 120 of the first file:
    // 0.5 m gives 500 mm. The file ends right after the value, which must still be taken.
    std::ofstream(dir / "half.txt") << "<Fish Length>\n0.5 m\n";
    kx::fabosa_read_head(values, text, (dir / "half.tif").string(), ierr);
    EXPECT_DOUBLE_EQ(values[126], 500.0);
    // no image ID given: the data file's name without its extension
    EXPECT_EQ(text.substr(0, 8), (dir / "half").string().substr(0, 8));
}

TEST_F(FabosaFile, MissingFileKeepsTheDefaults) {
    std::array<double, kx::kFabosaValues> values{};
    // Element 259 gets a value of its own beforehand, to show that the defaults do not touch it.
    values[258] = 7.0;
    std::string text(100, ' ');
    std::int64_t ierr = -1;
    testing::internal::CaptureStdout();
    kx::fabosa_read_head(values, text, "nofile.tif", ierr);
    const std::string out = testing::internal::GetCapturedStdout();
    // A missing sample file is no error: the code is 0 and a warning names the file looked for.
    EXPECT_EQ(ierr, 0);
    EXPECT_NE(out.find("**WARNING: No Sample Data Input file available: nofile.txt"), std::string::npos);
    // Elements 123 to 128 are set to -1, the mark for an unknown value.
    for (int k = 123; k <= 128; ++k) EXPECT_DOUBLE_EQ(values[k - 1], -1.0);
    EXPECT_DOUBLE_EQ(values[258], 7.0);
    EXPECT_EQ(text.substr(0, 8), "nofile  ");
    EXPECT_EQ(text.substr(49, 8), "cdate ??");
    EXPECT_EQ(text.substr(58, 8), "csite ??");
}

}  // namespace
