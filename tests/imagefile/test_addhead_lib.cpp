// Additional header blocks: the directory's bounds, refused ranges and writes, the take-over's
// trivial cases, and the single raw files of the same group. (The layouts written are checked
// against the independent pair reader in test_pairfiles.py.)
#include "imagefile/addhead_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/io_clib.h"
#include "base/unx_io_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"

namespace {

namespace fs = std::filesystem;

using kx::testing_common::printed;

// Reads the whole file as raw bytes, so zero bytes and line ends survive; a file that cannot be
// opened gives an empty string, since the iterator is at its end at once.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives a test a fresh scratch directory as its working directory, so relative names such as "p"
// and "raw.hed" land there, and holds the helpers that build and open header files.
class AddHead : public ::testing::Test {
protected:
    void SetUp() override {
        // A root already set in the environment wins; set_root_ records that the value came from
        // here, so TearDown removes no setting it did not make.
        if (std::getenv("KORVEX_ROOT") == nullptr) {
            setenv("KORVEX_ROOT", KX_SOURCE_DIR "/root", 1);
            set_root_ = true;
        }
        old_ = fs::current_path();
        // Process id and test name keep the directories of test processes running side by side
        // apart, and a leftover of the same name is cleared so that "NEW" files start in an empty
        // directory.
        dir_ = fs::temp_directory_path() / ("kx_addhead_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override {
        kx::close_imfiles();
        // The working directory moves back before the scratch directory goes; otherwise the next
        // SetUp would ask for a current path that no longer exists.
        fs::current_path(old_);
        fs::remove_all(dir_);
        if (set_root_) unsetenv("KORVEX_ROOT");
    }

    // A raw header file of `words` REAL words (the first `values` given, the rest 0), open
    // read-write; returns its unit.
    std::int64_t raw_header_file(std::int64_t words, const std::vector<double>& values) {
        std::int64_t unit = 0;
        kx::open_data_file(unit, "raw.hed", "NEW", false);
        EXPECT_NE(unit, 0);
        std::vector<double> all(static_cast<std::size_t>(words), 0.0);
        // The copy has no bound check: `values` may hold at most `words` entries.
        std::copy(values.begin(), values.end(), all.begin());
        std::int64_t num = unit, realtype = kx::kLocalRealType;
        kx::write_real_data_to_file(num, all, words, "REAL", false, realtype, 1);
        EXPECT_EQ(num, unit);
        return unit;
    }

    // A new pair "p" of `locs` 2 x 2 REAL locations with `nblocks` blocks each, closed again.
    void make_pair(std::int64_t locs, std::int64_t nblocks) {
        kx::Idat idat;
        idat.idat(13) = 2;
        idat.idat(14) = 2;
        // Slot 2 holds the number of locations less one: 2 locations store 1.
        idat.idat(2) = locs - 1;
        idat.idat(4) = nblocks;
        std::int64_t num = 0, lbuf = 0;
        std::string type = "REAL";
        kx::openim(num, "p", idat, lbuf, "NEW", type);
        ASSERT_NE(num, 0);
        const std::vector<double> data = {1, 2, 3, 4};
        for (std::int64_t loc = 1; loc <= locs; ++loc) {
            kx::write_head(num, loc, idat, "REAL", "pair", " ", "NEW", std::string(228, ' '));
            kx::write_imag(num, loc, idat, data);
        }
        kx::closeim(num, idat);
        ASSERT_NE(num, 0);
    }

    // Opens "p" and reads the header of location loc.
    std::int64_t open_pair(bool readonly, std::int64_t loc, kx::Idat& idat) {
        // The header is emptied first so that nothing from an earlier open carries over, and slot
        // 99 is set before openim because that call has to see the read-only wish. The result is 0
        // when the open fails, which callers test before going on.
        idat = kx::Idat{};
        idat.idat(99) = readonly ? 1 : 0;
        std::int64_t num = 0, lbuf = 0;
        std::string type(4, ' '), name(80, ' '), history(228, ' ');
        kx::openim(num, "p", idat, lbuf, "OLD", type);
        if (num != 0) kx::read_head(num, loc, idat, type, name, history);
        return num;
    }

    fs::path old_, dir_;
    bool set_root_ = false;
};

// Fills by hand the few header slots these tests need, so a test can claim a block count that the
// file on `unit` does not hold.
kx::Idat header_on(std::int64_t unit, std::int64_t nblocks) {
    kx::Idat h;
    h.idat(97) = unit;  // NUMHEAD
    h.idat(4) = nblocks;
    h.idat(kx::kIdatSlotRealtype) = kx::kLocalRealType;
    return h;
}

TEST_F(AddHead, BlocksMustLieInsideTheHeaderFile) {
    // Two locations of 2 blocks; location 1 holds a directory with one entry.
    const std::int64_t unit = raw_header_file(2 * 512, {});
    std::vector<double> dir = {1, 70, 2, 65, 6};
    std::int64_t num = unit, realtype = kx::kLocalRealType;
    // Word 257 is the first word of block 2 of location 1, right after the 256 words of its header
    // block, so the directory starts there.
    kx::write_real_data_to_file(num, dir, 5, "REAL", false, realtype, 257);

    struct Case {
        std::int64_t nblocks, loc;
        bool exists;
        std::string message;
    };
    const std::string none = "\n **WARNING: No additional header block(s) specified (GET_ADD_HEAD_INFO_BLOCK)\n";
    const std::string absent = "\n **WARNING: No additional header block(s) available (GET_ADD_HEAD_INFO_BLOCK)\n";
    // With 2 blocks a location takes 512 words, so location 3 would need words 1025 to 1536 of a
    // 1024-word file; 1000 blocks need 256000 words. In the overflow case one location is just
    // under 2^63 words and location 2 ends near 2^64, so a wrapped product must not pass as
    // inside. One block is the header itself and leaves nothing additional.
    const Case cases[] = {
        {2, 1, true, ""},
        {2, 2, false, "\n **ERROR: No data in additional header blocks stored\n"},
        {2, 3, false, absent},
        {2, 0, false, absent},
        {3, 1, true, ""},         // 768 words fit the file
        {1000, 1, false, absent},
        {std::numeric_limits<std::int64_t>::max() / 256, 2, false, absent},  // beyond 64 bits
        {1, 1, false, none},
        {0, 1, false, none},
    };
    for (const Case& c : cases) {
        kx::Idat h = header_on(unit, c.nblocks);
        kx::AddHeadDirectory words{};
        words.fill(-1);
        // exists starts as the opposite of the expected result, so a call that leaves it alone
        // fails here; n must stay 2 even where an error is printed.
        bool exists = !c.exists;
        std::int64_t n = 2;
        EXPECT_EQ(printed([&] { kx::get_add_head_info_block(n, h, c.loc, words, exists, true); }), c.message)
            << c.nblocks << " " << c.loc;
        EXPECT_EQ(exists, c.exists);
        EXPECT_EQ(n, 2);
        if (c.exists) {
            EXPECT_EQ(words[3], 65);
        }
        // Not printing: the same results, silently.
        EXPECT_EQ(printed([&] { kx::get_add_head_info_block(n, h, c.loc, words, exists, false); }), "");
        EXPECT_EQ(exists, c.exists);
    }
}

TEST_F(AddHead, ReadRangesAreHeldToTheArea) {
    const std::int64_t unit = raw_header_file(512, {});
    const kx::Idat h = header_on(unit, 2);
    std::vector<double> data(300, 7.0);
    struct Case {
        std::int64_t start, end;
        std::size_t room;
        bool ok;
    };
    // Two blocks leave one additional block, so valid ranges lie in 1 to 256. Refused are a start
    // of 0, an end before the start, an end of 257, and a caller's span of 255 for 256 values.
    const Case cases[] = {{65, 70, 300, true}, {1, 256, 300, true}, {0, 5, 300, false},
                          {10, 9, 300, false}, {200, 257, 300, false}, {1, 256, 255, false}};
    for (const Case& c : cases) {
        std::int64_t num = 2;
        const std::string out = printed([&] {
            kx::read_data_from_add_head(num, h, 1, std::span<double>(data).first(c.room), c.start, c.end);
        });
        EXPECT_EQ(num, c.ok ? 2 : 0) << c.start << " " << c.end;
        EXPECT_EQ(out, c.ok ? "" : "\n **ERROR: Cannot read add. header data (READ_DATA_FROM_ADD_HEAD)\n");
    }
    EXPECT_EQ(data[0], 0.0);  // read from the file
}

TEST_F(AddHead, WritingIntoAReadOnlyPairFailsAndChangesNothing) {
    make_pair(2, 2);
    kx::Idat idat;
    std::int64_t num = open_pair(false, 2, idat);
    ASSERT_NE(num, 0);
    const std::vector<double> msa = {1.5, 2.5, 3.5};
    kx::write_msa_to_add_head(num, idat, 2, msa, 3);
    ASSERT_NE(num, 0);
    kx::closeim(num, idat);
    const std::string before = contents("p.hed");

    num = open_pair(true, 2, idat);
    ASSERT_NE(num, 0);
    // A refused write sets num to 0, so the unit is kept here; without it the pair could be
    // neither read back nor closed.
    const std::int64_t handle = num;
    const std::string out = printed([&] { kx::write_msa_to_add_head(num, idat, 2, msa, 3); });
    EXPECT_EQ(num, 0);
    // The inner write and the MSA routine around it both report, so the output is searched for
    // each text instead of being compared whole.
    EXPECT_NE(out.find("\n **ERROR: Cannot write add. header information (WRITE_DATA_TO_ADD_HEAD)\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("\n **ERROR: Cannot store MSA data in add. header loc # 2\n          (WRITE_MSA_TO_ADD_HEAD)\n"),
              std::string::npos);
    num = handle;
    std::vector<double> back(10, -1.0);
    std::int64_t count = 0;
    kx::read_msa_from_add_head(num, idat, 2, back, count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::vector<double>(back.begin(), back.begin() + 3), msa);
    kx::closeim(num, idat);
    EXPECT_EQ(contents("p.hed"), before);
}

TEST_F(AddHead, WritesThatCannotBeDone) {
    make_pair(1, 1);
    kx::Idat idat;
    std::int64_t num = open_pair(false, 1, idat);
    ASSERT_NE(num, 0);
    const std::int64_t handle = num;
    // Four values: asking for 5 is refused and zeroes the unit, while a zero in either number
    // after the data leaves the unit as it was.
    const std::vector<double> data(4, 1.0);
    // More words than the caller's array holds.
    std::string out = printed([&] { kx::write_data_to_add_head(num, idat, 1, data, 5, 2, false); });
    EXPECT_EQ(num, 0);
    EXPECT_EQ(out, "\n **ERROR: Cannot write additional header (WRITE_DATA_TO_ADD_HEAD)\n");
    // Nothing to store: warnings only when asked for, the unit kept.
    num = handle;
    EXPECT_EQ(printed([&] { kx::write_data_to_add_head(num, idat, 1, data, 0, 2, false); }), "");
    EXPECT_EQ(printed([&] { kx::write_data_to_add_head(num, idat, 1, data, 4, 0, false); }), "");
    EXPECT_EQ(num, handle);
    EXPECT_EQ(idat.idat(4), 1);
    kx::closeim(num, idat);
    // One block of 256 words at 4 bytes each: the header file has not grown.
    EXPECT_EQ(fs::file_size("p.hed"), 1024u);
}

TEST_F(AddHead, TakeoverWithNothingToCopy) {
    kx::Idat in, out;
    // This test opens no file on units 2 and 4, so both take-overs have to settle ierr from their
    // arguments; the -1 shows that they set it.
    std::int64_t num_in = 2, num_out = 4, ierr = -1;
    // The same unit on both sides.
    kx::takeover_add_head(num_in, in, 1, num_in, out, 1, ierr);
    EXPECT_EQ(ierr, 0);
    // An input without blocks; a count below 1 becomes 1 on both sides.
    in.idat(4) = 0;
    out.idat(4) = 5;
    kx::takeover_add_head_msa(num_in, in, 1, num_out, out, 1, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(in.idat(4), 1);
    EXPECT_EQ(out.idat(4), 1);
    EXPECT_EQ(num_in, 2);
    EXPECT_EQ(num_out, 4);
}

TEST_F(AddHead, DataFilesOpenTransferAndClose) {
    std::int64_t unit = -1;
    const std::string out = printed([&] { kx::open_data_file(unit, "absent.dat", "OLD", true); });
    EXPECT_NE(out.find("\n **ERROR: Status check failed (OPEN_DATA_FILE)\n"), std::string::npos) << out;
    EXPECT_EQ(unit, 0);

    // Leading blanks are not part of the name: the file is read back below as "raw.dat".
    kx::open_data_file(unit, "  raw.dat", "NEW", false);
    ASSERT_GT(unit, 0);
    EXPECT_EQ(kx::korvex_files_module.of[static_cast<std::size_t>(unit)], unit);
    // A second file takes the next unit: the first counts as taken.
    std::int64_t second = 0;
    kx::open_data_file(second, "other.dat", "UNKNOWN", false);
    // Unit numbers step by two here. The `of` entry of a unit holds its own number while the file
    // is open and 0 once it is closed.
    EXPECT_EQ(second, unit + 2);
    kx::close_data_file(second);

    const std::vector<std::int64_t> values = {1, -2, 70000};
    std::int64_t num = unit, realtype = kx::kRealTypeBigEndian;
    kx::write_integer_data_to_file(num, values, 3, "LONG", false, realtype, 1);
    ASSERT_EQ(num, unit);
    std::vector<std::int64_t> back(3, 0);
    realtype = kx::kRealTypeBigEndian;
    kx::read_integer_data_from_file(num, back, 3, "LONG", false, realtype, 1, false);
    EXPECT_EQ(back, values);
    const std::int64_t taken = unit;
    kx::close_data_file(unit);
    EXPECT_EQ(kx::korvex_files_module.of[static_cast<std::size_t>(taken)], 0);
    const std::string raw = contents("raw.dat");
    ASSERT_EQ(raw.size(), 12u);
    // The length 4 is needed: without it the literal would end at its first zero byte and give an
    // empty string.
    EXPECT_EQ(raw.substr(0, 4), std::string("\0\0\0\1", 4));  // big-endian words

    // Reading back from a byte position, read-only.
    kx::open_data_file(unit, "raw.dat", "OLD", true);
    ASSERT_GT(unit, 0);
    num = unit;
    realtype = kx::kRealTypeBigEndian;
    std::vector<std::int64_t> one(1, 0);
    // Byte 9 starts the third 4-byte word, (9 - 1) / 4 = 2 words in, hence 70000.
    kx::read_integer_data_from_file(num, one, 1, "LONG", false, realtype, 9, true);
    EXPECT_EQ(one[0], 70000);
    kx::close_data_file(unit);
}

}  // namespace
