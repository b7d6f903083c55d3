// MRC family: the variant names, the recogniser's tests on small files holding just the bytes they
// look at, label counts, and the sign shift of Brookhaven STEM densities.
#include "formats/em_mrc_lib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/io_clib.h"
#include "formats/em_bh_stem_lib.h"

namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kGuessUnit = 15;

TEST(MrcFamVariantName, EveryCodeHasItsName) {
    // Codes 1 to 7 have names; 0 and the neighbours outside that range, 8 and -1, fall back to the
    // unknown name.
    const std::vector<std::pair<std::int64_t, std::string>> table = {
        {1, "MRC_2000"}, {2, "MRC_OLD"},      {3, "MRC_FEI_2000"},    {4, "MRC_FEI_OLD"},
        {5, "MRC_IMOD"}, {6, "MRC_IMOD_OLD"}, {7, "MRC_IMOD_BINARY"}, {0, "MRC_UNKNOWN"},
        {8, "MRC_UNKNOWN"}, {-1, "MRC_UNKNOWN"}};
    for (const auto& [code, name] : table) EXPECT_EQ(kx::mrc_variant_name(code), name) << code;
}

TEST(MrcFamLabelCount, SmallestNumberOfLabelsCappedAtTen) {
    // A label holds 80 characters and a started one counts in full, so 81 characters need 2.
    // Leading blanks are not counted: 5 blanks and 160 letters need 2 labels, not 3. 1000
    // characters would need 13 and are held at 10.
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {std::string(800, ' '), 0}, {"x", 1}, {"   x", 1}, {std::string(80, 'a'), 1},
        {std::string(81, 'a'), 2},  {std::string(160, 'a'), 2}, {std::string(161, 'a'), 3},
        {std::string(5, ' ') + std::string(160, 'a'), 2}, {std::string(1000, 'a'), 10}};
    for (const auto& [text, n] : cases) EXPECT_EQ(kx::mrc_label_count(text), n) << text.size();
}

TEST(MrcFamStemShift, SixteenBitPatternShifted) {
    // Unsigned 0, 32768 and 65535 read as signed INTG values are 0, -32768 and -1.
    std::vector<double> v = {0.0, -32768.0, -1.0, 32767.0, 1.0, 7.0};
    std::int64_t ierr = 5;
    // The count of 5 covers a part of the six elements, so the final 7.0 must stay. Values below
    // zero gain 32768 and the others lose 32768: -1, which stands for 65535, becomes 32767, and 1
    // becomes -32767. The order of the unsigned densities is kept.
    kx::shift_bh_stem_densities(v, 5, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(v, (std::vector<double>{-32768.0, 0.0, 32767.0, -1.0, -32767.0, 7.0}));
    // A count larger than the array is refused, and the element is not shifted.
    kx::shift_bh_stem_densities(v, 7, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(v[5], 7.0);
}

class MrcFamGuess : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("kx_mrcguess_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The file is closed before its directory is removed.
        close();
        fs::remove_all(dir);
    }
    void close() {
        std::int64_t unit = kGuessUnit;
        // Closing is skipped when the unit is not open, so close() can be called repeatedly, as
        // open_with and TearDown do.
        if (kx::lun_descriptor(kGuessUnit) != kx::kUnitNotOpen) kx::close_imfile(unit);
    }
    // A file of `size` zero bytes with the given pieces, opened on the unit.
    void open_with(std::size_t size, const std::vector<std::pair<std::size_t, std::string>>& pieces) {
        // One unit and one file name serve every call, so the previous file must be closed before
        // it is rewritten.
        close();
        std::vector<char> data(size, 0);
        // The copy is not checked against the size: offset plus length of a piece must fit in the
        // file.
        for (const auto& [offset, bytes] : pieces) std::memcpy(data.data() + offset, bytes.data(), bytes.size());
        const fs::path p = dir / "guess.mrc";
        // The temporary stream closes at the end of the statement, so the bytes are written before
        // open_imfile.
        std::ofstream(p, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
        std::int64_t ierr = 0;
        kx::open_imfile(kGuessUnit, p.string(), 0, ierr);
        ASSERT_EQ(ierr, 0);
    }
    std::int64_t guess() {
        std::int64_t code = -1, ierr = -1;
        kx::c_mrc_guess_(kGuessUnit, code, 0, ierr);
        EXPECT_EQ(ierr, 0);
        std::int64_t offset = -1, e = 0;
        kx::get_file_position(kGuessUnit, offset, e);
        // The recogniser must put the file position back to the start, so that it can be called
        // again, or a header read can follow, on the same open unit.
        EXPECT_EQ(offset, 0);
        return code;
    }
};

std::string le32(std::int32_t v) {
    std::string s(4, '\0');
    // Copies the bytes in the host's order, which is little-endian on a little-endian host.
    std::memcpy(s.data(), &v, 4);
    return s;
}

TEST_F(MrcFamGuess, VersionWordsOfMrc2014) {
    // The word at byte 108 decides here, as no "MAP " mark is present: 20140 and 20149 give code
    // 1, while 20139 and 20150, just outside, give 2 like a zero word.
    for (const auto& [version, code] : std::vector<std::pair<std::int32_t, std::int64_t>>{
             {20140, 1}, {20149, 1}, {20150, 2}, {20139, 2}, {0, 2}}) {
        open_with(1024, {{108, le32(version)}});
        EXPECT_EQ(guess(), code) << version;
    }
}

TEST_F(MrcFamGuess, ImodMarksFromBothRecognisers) {
    // "IMOD" at byte 152 marks the family, and "MAP " at byte 208 separates the newer variant from
    // the old one. Both recognisers must agree on this.
    open_with(1024, {{152, "IMOD"}, {208, "MAP "}});
    EXPECT_EQ(guess(), kx::kMrcVariantImod);
    std::int64_t code = 0, ierr = 0;
    kx::c_imod_guess_(kGuessUnit, code, ierr);
    EXPECT_EQ(code, kx::kMrcVariantImod);
    open_with(1024, {{152, "IMOD"}});
    EXPECT_EQ(guess(), kx::kMrcVariantImodOld);
    kx::c_imod_guess_(kGuessUnit, code, ierr);
    EXPECT_EQ(code, kx::kMrcVariantImodOld);
    // "IMOD" at the start without "IEOF" at the end is no binary file: the other tests go on.
    open_with(1024, {{0, "IMOD"}, {208, "MAP "}});
    EXPECT_EQ(guess(), kx::kMrcVariant2000);
    // Byte 1020 begins the last four bytes of a file of 1024.
    open_with(1024, {{0, "IMOD"}, {1020, "IEOF"}});
    EXPECT_EQ(guess(), kx::kMrcVariantImodBinary);
}

TEST_F(MrcFamGuess, FeiCompanyLabel) {
    open_with(1024, {{224, "Fei Company"}});
    EXPECT_EQ(guess(), kx::kMrcVariantFei);
    // The comparison minds upper and lower case, so a small "c" leaves an ordinary old file.
    open_with(1024, {{224, "Fei company"}});
    EXPECT_EQ(guess(), kx::kMrcVariantOld);
}

TEST_F(MrcFamGuess, FeiPatternInTheOtherByteOrder) {
    // Big-endian: 100 columns read as more than 10000 in the host's order; 3 sections, count 32.
    auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    open_with(132096, {{0, be32(100)}, {8, be32(3)}, {128, std::string{'\0', char(32)}}});
    EXPECT_EQ(guess(), kx::kMrcVariantFei);
    // 1024 sections or more: the count alone decides.
    open_with(132096, {{8, le32(5000)}, {128, std::string{char(32), '\0'}}, {208, "MAP "}});
    EXPECT_EQ(guess(), kx::kMrcVariantFei);
    // The same file with a count of 0 is no longer FEI, and the "MAP " mark decides.
    open_with(132096, {{8, le32(5000)}, {208, "MAP "}});
    EXPECT_EQ(guess(), kx::kMrcVariant2000);
    // A count other than 0 and 32 is no pattern.
    open_with(132096, {{8, le32(3)}, {128, std::string{char(7), '\0'}}});
    EXPECT_EQ(guess(), kx::kMrcVariantOld);
}

TEST_F(MrcFamGuess, ReadFailureLeavesTheNameAndReportsIt) {
    close();
    std::string name = "MRC_UNKNOWN" + std::string(19, ' ');
    std::int64_t ierr = 0;
    // The failure comes from the closed unit, and the name must keep both its text and its length.
    kx::mrc_guess(kGuessUnit, name, false, ierr);  // the unit is not open
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(name, "MRC_UNKNOWN" + std::string(19, ' '));
    kx::imod_guess(kGuessUnit, name, ierr);
    EXPECT_EQ(ierr, 1);
}

TEST_F(MrcFamGuess, WrapperKeepsTheNameLength) {
    open_with(1024, {{208, "MAP "}});
    // 11 characters and 19 blanks make 30; the result below is 8 and 22, again 30.
    std::string name = "MRC_UNKNOWN" + std::string(19, ' ');
    std::int64_t ierr = 1;
    testing::internal::CaptureStdout();
    kx::mrc_guess(kGuessUnit, name, true, ierr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(name, "MRC_2000" + std::string(22, ' '));
    EXPECT_EQ(out, "\n Auto-detected a MRC 2000 file\n");
    testing::internal::CaptureStdout();
    // The flag controls the message alone; the second call works on the same open unit because the
    // position is back at the start.
    kx::mrc_guess(kGuessUnit, name, false, ierr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
