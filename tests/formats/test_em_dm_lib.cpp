// Digital Micrograph family: the flavour of a list file by its extension, the version 2 writers
// (byte for byte, and read back by the version 2 reader), and the version-aware byte-order probe
// returning the file to offset 0.
#include "formats/em_dm_lib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kDmUnit = 16;

// Blank-fills to the fixed lengths the library calls get here, 30 for a name and 512 for a file. s
// must not be longer than n: the unsigned subtraction would wrap round and the string constructor
// would throw.
std::string padded(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

// One call of the flavour choice with everything it should leave behind. The names are written
// without padding, and an empty printed means that nothing at all may be printed.
struct WhichCase {
    const char* file;
    const char* name_in;
    bool print;
    const char* name_out;
    std::int64_t ierr;
    const char* printed;  // the whole print-out
};

class DmWhich : public ::testing::TestWithParam<WhichCase> {};

TEST_P(DmWhich, FlavourFollowsTheExtension) {
    const WhichCase& c = GetParam();
    std::string name = padded(c.name_in, 30);
    std::int64_t ierr = -1;
    ::testing::internal::CaptureStdout();
    kx::which_digital_micrograph_import(padded(c.file, 512), name, c.print, ierr);
    // Flushing comes before the captured text is fetched, so that output still held by the
    // library's units is part of the comparison.
    kx::flush_all_units();
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Compares all 30 characters, so the routine must keep the length and blank-fill after a new
    // name, not just begin with the right letters.
    EXPECT_EQ(name, padded(c.name_out, 30));
    EXPECT_EQ(ierr, c.ierr);
    EXPECT_EQ(out, c.printed);
}

// Expected when the extension is unknown, a flavour was already given and print is true. With
// print false the same fallback is silent, as the noextension row shows.
const char* const kNoTypical =
    "\n**WARNING: The input file has no (typical) Digital\n"
    "           Micrograph extension (dmg/dm3/dm4)\n";

// The rows separate two kinds of message. Warnings depend on print, but the refusal of a.img is
// printed although print is false. The row dir.v2/b.dm4 checks that a dot in a directory name is
// not taken for the extension, and a.dm3x that the extension must match as a whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, DmWhich,
    ::testing::Values(
        WhichCase{"a.dmg", "DM3", true, "DM2", 0,
                  "\n**WARNING: Different Digital Micrograph formats\n"
                  "           Formats specified               :DM3\n"
                  "           Format related to file extension:DM2\n\n"},
        WhichCase{"a.dmg", "DM3", false, "DM2", 0, ""},
        WhichCase{"dir.v2/b.dm4", "DM4", true, "DM4", 0, ""},
        // only a name beginning "DM" is warned about
        WhichCase{"c.dm3", "DIGITAL_MICROGRAPH", true, "DM3", 0, ""},
        // no typical extension (the comparison is case-sensitive): the flavour it came with
        WhichCase{"a.DM3", "DM4", true, "DM4", 0, kNoTypical},
        WhichCase{"noextension", "DM2", false, "DM2", 0, ""},
        WhichCase{"a.dm3x", "DM3", true, "DM3", 0, kNoTypical},
        // nothing to fall back to: refused, never a name left unset
        WhichCase{"a.img", "DIGITAL_MICROGRAPH", false, "DIGITAL_MICROGRAPH", 1,
                  "\n**ERROR: Cannot tell the Digital Micrograph format of the input file\n"
                  "         File = a.img (WHICH_DIGITAL_MICROGRAPH_IMPORT)\n"}),
    [](const ::testing::TestParamInfo<WhichCase>& info) { return "case" + std::to_string(info.index); });

// Supplies a private directory and opens files on kDmUnit. Tests hand the library a copy of the
// unit number because a failing writer sets its argument to 0; the constant still names the open
// unit for closing.
class DmFile : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("kx_dmfam_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::int64_t unit = kDmUnit;
        // Asks about kDmUnit itself, so a file is closed here even when a refusal has zeroed the
        // test's own copy.
        if (kx::lun_descriptor(kDmUnit) != kx::kUnitNotOpen) kx::close_imfile(unit);
        fs::remove_all(dir);
    }
    std::vector<unsigned char> bytes_of(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        // The braces pick the iterator-range constructor, as stream iterators cannot become byte
        // values. A file being written must be closed first, or its last bytes may not be on disk
        // yet.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Action 1 opens for writing and 0 for reading. As with any ASSERT in a helper, failure
    // returns from here and the test itself continues.
    void open(const fs::path& p, std::int64_t action) {
        std::int64_t ierr = 0;
        kx::open_imfile(kDmUnit, p.string(), action, ierr);
        ASSERT_EQ(ierr, 0);
    }
};

TEST_F(DmFile, Version2HeaderAndFooterReadBack) {
    const fs::path p = dir / "out.dmg";
    open(p, 1);
    kx::FormatHeaderBuffer imp;
    kx::put_idat_img_size_3d(imp.head, 2, 3, 1);  // 2 lines of 3 pixels
    kx::FormatHeaderBuffer work;
    // Dirties the work buffer on purpose; without a nonzero value the check that the writer clears
    // it would prove nothing.
    work.iword(5) = 9;
    std::int64_t unit = kDmUnit;
    std::int64_t ierr = -1;
    kx::put_header_dm2(unit, imp, work, "INTG", ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(work.iword(5), 0);  // the work buffer is cleared
    // Six 2-byte values, high byte first: 1 to 5 and then -1 as FF FF. Two lines of three pixels
    // at 2 bytes make the 12 bytes written next.
    const std::vector<unsigned char> pixels = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0xFF, 0xFF};
    kx::write_imfile(unit, 12, pixels.data(), ierr);
    ASSERT_EQ(ierr, 0);
    // The footer goes last because the three writes simply follow one another in the file: 24
    // bytes of header, 12 of pixels and 6 of closing record, 42 in all.
    kx::put_footer_dm2(unit, work, ierr);
    ASSERT_EQ(ierr, 0);
    kx::close_imfile(unit);

    const std::vector<unsigned char> expect = {
        0, 61, 0, 0, 0, 4, 0, 0, 0, 200,              // version record
        0xFF, 0xFF, 0, 0, 0, 20,                      // image record: 12 pixel bytes + 8
        0, 3, 0, 2, 0, 2, 0, 1,                       // width, height, 2 bytes, INTG
        0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0xFF, 0xFF,     // the pixels
        0, 0, 0, 0, 0, 0};                            // closing record
    EXPECT_EQ(bytes_of(p), expect);

    open(p, 0);
    // Set again, not trusting what the close left in the variable.
    unit = kDmUnit;
    std::string type(4, ' ');
    // Starts as true, the opposite of the expected answer, so the reader has to set it; the blank
    // type above serves the same end.
    bool is_unsigned = true;
    std::int64_t hlen = 0;
    kx::FormatHeaderBuffer head;
    ::testing::internal::CaptureStdout();
    kx::get_header_dm2(unit, padded(p.string(), 512), type, is_unsigned, kx::kRealTypeBigEndian, head, hlen,
                       false, ierr);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(type, "INTG");
    EXPECT_FALSE(is_unsigned);
    // Pixel data starts after 10 bytes of version record, 6 of image record and 8 of size and type
    // fields, hence 24.
    EXPECT_EQ(hlen, 24);
    std::int64_t ixlp = 0, iylp = 0;
    kx::get_idat_img_size_2d(head.head, ixlp, iylp);
    EXPECT_EQ(ixlp, 2);
    EXPECT_EQ(iylp, 3);
}

TEST_F(DmFile, Version2WriterRefusals) {
    const fs::path p = dir / "out.dmg";
    kx::FormatHeaderBuffer imp;
    kx::put_idat_img_size_3d(imp.head, 2, 3, 1);
    kx::FormatHeaderBuffer work;
    struct Case {
        const char* type;
        const char* message;
    };
    // Types are four characters wide. XY is passed with two blanks, yet the message shows it
    // trimmed.
    for (const Case& c : {Case{"DBLE", "\n**ERROR: Export image format not allowed: DBLE (PUT_HEADER_DM2)\n"},
                          Case{"LRGE", "\n**ERROR: Export image format not allowed: LRGE (PUT_HEADER_DM2)\n"},
                          Case{"COMP", "\n**ERROR: Complex images cannot be converted  (PUT_HEADER_DM2)\n"},
                          Case{"XY  ", "\n**ERROR: Export image format not recognized: XY (PUT_HEADER_DM2)\n"}}) {
        open(p, 1);
        std::int64_t unit = kDmUnit;
        std::int64_t ierr = 0;
        ::testing::internal::CaptureStdout();
        kx::put_header_dm2(unit, imp, work, c.type, ierr);
        kx::flush_all_units();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.message);
        EXPECT_EQ(ierr, 1);
        EXPECT_EQ(unit, 0);
        // The refusal has set unit to 0, so closing needs a fresh copy of the real number; the
        // next round opens on it again.
        std::int64_t u = kDmUnit;
        kx::close_imfile(u);
    }
    // a size beyond the 2-byte fields of the format
    kx::put_idat_img_size_3d(imp.head, 40000, 3, 1);
    // 40000 would still fit an unsigned 2-byte field, which ends at 65535, so this refusal places
    // the limit lower than that. The file stays open at the end and TearDown closes it.
    open(p, 1);
    std::int64_t unit = kDmUnit;
    std::int64_t ierr = 0;
    ::testing::internal::CaptureStdout();
    kx::put_header_dm2(unit, imp, work, "REAL", ierr);
    kx::flush_all_units();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\n**ERROR: Image size does not fit a DM2 header (PUT_HEADER_DM2)\n");
    EXPECT_EQ(ierr, 1);
}

TEST_F(DmFile, FailedFooterWrite) {
    const fs::path p = dir / "in.dmg";
    // The file must exist before it can be opened for reading; its content plays no part.
    std::ofstream(p) << "x";
    open(p, 0);  // read-only: the write fails
    std::int64_t unit = kDmUnit;
    std::int64_t ierr = 0;
    kx::FormatHeaderBuffer work;
    ::testing::internal::CaptureStdout();
    kx::put_footer_dm2(unit, work, ierr);
    kx::flush_all_units();
    const std::string out = ::testing::internal::GetCapturedStdout();
    // Searches for the message instead of comparing the whole output, so other text printed around
    // it does not matter.
    EXPECT_NE(out.find("**ERROR: Cannot write DM2 footer (PUT_FOOTER_HEADER_DM2)"), std::string::npos) << out;
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(unit, 0);
    std::int64_t u = kDmUnit;
    kx::close_imfile(u);
}

TEST_F(DmFile, VersionProbeReturnsToTheStart) {
    const fs::path p = dir / "v4.dm4";
    // version 4, root length 0x0000000100000000 (its low half 0), byte order 0: big-endian
    const std::vector<unsigned char> v4 = {0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    // The 18 bytes are the version in 0 to 3, an 8-byte root length in 4 to 11, the byte order in
    // 12 to 15 and two further bytes.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(v4.data()), 18);
    open(p, 0);
    std::int64_t ierr = 0;
    // Moves off the start first, so that the offset 0 found at the end is the probe's doing and
    // the probe cannot rely on where the file happened to stand.
    kx::set_file_position(kDmUnit, 7, ierr);
    std::int64_t code = -1;
    std::int64_t status = -1;
    kx::dm34_version_cpu(kDmUnit, code, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(code, kx::kRealTypeBigEndian);
    std::int64_t offset = -1;
    kx::get_file_position(kDmUnit, offset, ierr);
    EXPECT_EQ(offset, 0);
}

}  // namespace
