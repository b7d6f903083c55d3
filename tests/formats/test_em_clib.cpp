// Byte-order probes of the foreign formats: each probe on small files holding just the bytes it
// looks at, the rewind to offset 0, short files, and the value swaps.
#include "formats/em_clib.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/io_clib.h"
#include "base/system_clib.h"

namespace {

namespace fs = std::filesystem;

// These three stand for the byte orders a probe can report; a plain 0 in the tables below means
// the probe ran without error but recognised none of them.
constexpr std::int64_t kVax = kx::kRealTypeVax;
constexpr std::int64_t kLittle = kx::kRealTypeLittleEndian;
constexpr std::int64_t kBig = kx::kRealTypeBigEndian;
// All tests in this file share this one unit, so a file opened on it has to be closed before the
// next is opened there.
constexpr std::int64_t kUnit = 15;

using Probe = std::function<void(const std::int64_t&, std::int64_t&, std::int64_t&)>;

// Gives a test its own directory and at most one open file. The usual path is open_with, which
// writes probe.dat and opens it on kUnit, then run or a direct probe call, then close_imfile.
// Table tests repeat that path in a loop, overwriting the same probe.dat.
class ProbeFile : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // Process id plus test name keeps test processes running side by side out of each other's
        // directories.
        dir = fs::temp_directory_path() / ("kx_probe_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::int64_t unit = kUnit;
        // Tests that close their own file, or never open one, arrive here with the unit not open.
        // The check leaves those alone and still closes after a test that ended early; closing
        // comes before the directory is deleted.
        if (kx::lun_descriptor(kUnit) != kx::kUnitNotOpen) kx::close_imfile(unit);
        fs::remove_all(dir);
    }
    // Writes the bytes (a file of `size` zero bytes with `bytes` at `offset`) and opens it.
    void open_with(std::size_t size, std::size_t offset, const std::vector<unsigned char>& bytes) {
        // The bytes must fit: offset + bytes.size() may not exceed size, as memcpy does not check.
        // The SPIDER cases fill the file exactly, 1024 + 20 bytes. All places not covered by the
        // given bytes read as zero.
        std::vector<unsigned char> data(size, 0);
        std::memcpy(data.data() + offset, bytes.data(), bytes.size());
        const fs::path p = dir / "probe.dat";
        // The stream is a temporary, destroyed at the end of this statement, so the data is
        // flushed and the file closed before open_imfile looks at it.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                   static_cast<std::streamsize>(data.size()));
        std::int64_t ierr = 0;
        kx::open_imfile(kUnit, p.string(), 0, ierr);
        // A failed ASSERT leaves just this helper, not the calling test, which carries on with the
        // failure recorded.
        ASSERT_EQ(ierr, 0);
    }
    // Runs a probe; checks the status and that the file is back at offset 0.
    std::int64_t run(const Probe& probe, std::int64_t expected_status = 0) {
        // The -5 start value shows whether the probe wrote its results: a code still at -5 was
        // left alone, whereas 0 is a real answer.
        std::int64_t code = -5;
        std::int64_t status = -5;
        probe(kUnit, code, status);
        EXPECT_EQ(status, expected_status);
        // The rewind is checked after success alone; for a failed probe no file position is
        // promised here.
        if (expected_status == 0) {
            std::int64_t offset = -1;
            std::int64_t ierr = 0;
            kx::get_file_position(kUnit, offset, ierr);
            EXPECT_EQ(offset, 0);
        }
        return code;
    }
};

// Copies the float as the host stores it, so the result is little-endian on a little-endian host.
// There 1.0F gives 00 00 80 3F, and f32_be reverses that to 3F 80 00 00.
std::vector<unsigned char> f32_le(float v) {
    std::vector<unsigned char> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}
std::vector<unsigned char> f32_be(float v) {
    auto b = f32_le(v);
    std::reverse(b.begin(), b.end());
    return b;
}

struct ByteCase {
    const char* what;
    Probe probe;
    std::size_t offset;
    std::vector<unsigned char> bytes;
    std::int64_t code;
};

TEST_F(ProbeFile, EachProbeReadsItsPlaceAndRule) {
    // A row fills just the bytes its probe decides on, and the rest of the file is zero. That
    // matters for the last two rows: with no stamp at 204, mrc_old_cpu answers from the word at
    // 64. Bytes 0 0 0 1 read little-endian make 16777216 and give kBig, while 1 0 0 0 make 1 and
    // give code 0.
    const std::vector<ByteCase> cases = {
        {"EM 1 VAX", kx::em_cpu, 0, {1}, kVax},
        {"EM 6 little", kx::em_cpu, 0, {6}, kLittle},
        {"EM 0 big", kx::em_cpu, 0, {0}, kBig},
        {"EM 7 big", kx::em_cpu, 0, {7}, kBig},
        {"EM 9 none", kx::em_cpu, 0, {9}, 0},
        {"DM nonzero little", kx::dm34_cpu, 8, {0, 0, 0, 3}, kLittle},
        {"DM zero big", kx::dm34_cpu, 8, {0, 0, 0, 0}, kBig},
        {"PIF nonzero big", kx::pif_cpu, 28, {1, 0, 0, 0}, kBig},
        {"PIF zero little", kx::pif_cpu, 28, {0, 0, 0, 0}, kLittle},
        {"PROTOMO big", kx::protomo_cpu, 0, {'I', '3', 'P', 0}, kBig},
        {"PROTOMO little", kx::protomo_cpu, 0, {'3', 'I', 0, 'P'}, kLittle},
        {"PROTOMO none", kx::protomo_cpu, 0, {'I', '3', 'P', 'X'}, 0},
        {"MDPP VAX", kx::mdpp_cpu, 86, {'1', '0', '0', ' '}, kVax},
        {"MDPP little", kx::mdpp_cpu, 86, {'2', '1', '0', ' '}, kLittle},
        {"MDPP big", kx::mdpp_cpu, 86, {'2', '2', '1', ' '}, kBig},
        {"MDPP none", kx::mdpp_cpu, 86, {'2', '2', '2', ' '}, 0},
        {"SUPRIM 3 VAX", kx::suprim_cpu, 11, {3, 1}, kVax},
        {"SUPRIM 0 0 little", kx::suprim_cpu, 11, {0, 0}, kLittle},
        {"SUPRIM 4 overrides 3", kx::suprim_cpu, 11, {3, 4}, kBig},
        {"SUPRIM none", kx::suprim_cpu, 11, {7, 8}, 0},
        {"MRC2000 68 65 little", kx::mrc_2000_cpu, 212, {68, 65}, kLittle},
        {"MRC2000 68 68 little", kx::mrc_2000_cpu, 212, {68, 68}, kLittle},
        {"MRC2000 17 17 big", kx::mrc_2000_cpu, 212, {17, 17}, kBig},
        {"MRC2000 68 33 VAX", kx::mrc_2000_cpu, 212, {68, 33}, kVax},
        {"MRC2000 0 0 none", kx::mrc_2000_cpu, 212, {0, 0}, 0},
        {"CCP4 as MRC2000", kx::ccp4_cpu, 212, {17, 17}, kBig},
        {"MRC old 16 16 big", kx::mrc_old_cpu, 204, {16, 16}, kBig},
        {"MRC old 32 64 VAX", kx::mrc_old_cpu, 204, {32, 64}, kVax},
        {"MRC old 64 64 little", kx::mrc_old_cpu, 204, {64, 64}, kLittle},
        {"MRC old no stamp, word 1", kx::mrc_old_cpu, 64, {1, 0, 0, 0}, 0},
        {"MRC old no stamp, word big", kx::mrc_old_cpu, 64, {0, 0, 0, 1}, kBig},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 256 bytes reach past the furthest bytes in the table, the two at 212, so no row fails
        // for want of data.
        open_with(256, c.offset, c.bytes);
        EXPECT_EQ(run(c.probe), c.code);
        std::int64_t unit = kUnit;
        kx::close_imfile(unit);
    }
}

TEST_F(ProbeFile, FeiIsLittleEndianWithoutReading) {
    std::int64_t code = 0;
    // Starts at 7 so that the 0 expected below must have been written by the probe.
    std::int64_t status = 7;
    kx::mrc_fei_cpu(kUnit, code, status);  // unit not even open
    EXPECT_EQ(code, kLittle);
    EXPECT_EQ(status, 0);
}

TEST_F(ProbeFile, SpiderTrialsOnWordsOneAndFive) {
    // Words are four bytes and counted from 1, so word 5 starts at (5 - 1) * 4 = 16 and the header
    // ends at byte 20. Words 2 to 4 stay zero.
    auto header = [](const std::vector<unsigned char>& w1, const std::vector<unsigned char>& w5) {
        std::vector<unsigned char> h(20, 0);
        std::memcpy(h.data(), w1.data(), 4);
        std::memcpy(h.data() + 16, w5.data(), 4);
        return h;
    };
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        std::int64_t code;
    };
    // The last two rows hold readable numbers that are not a plausible header: zeros, and a type
    // of 17. Both expect code 0 with status 0, since not recognising the order is an answer and
    // not a read failure.
    const std::vector<Case> cases = {
        {"little-endian volume, 128 slices, type 3", header(f32_le(128.0F), f32_le(3.0F)), kLittle},
        {"big-endian image", header(f32_be(1.0F), f32_be(1.0F)), kBig},
        {"all zero", std::vector<unsigned char>(20, 0), 0},
        {"type out of range", header(f32_le(1.0F), f32_le(17.0F)), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The leading 1024 bytes are zero. A probe that ignored the offset would meet the all-zero
        // case and return 0 instead of the expected order.
        open_with(1024 + 20, 1024, c.bytes);  // the header of an image further in the file
        std::int64_t code = -1;
        std::int64_t status = -1;
        kx::spider_cpu(kUnit, 1024, code, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(code, c.code);
        std::int64_t unit = kUnit;
        kx::close_imfile(unit);
    }
}

TEST_F(ProbeFile, ShortFileFailsWithStatusOne) {
    // 100 bytes end before offset 212, where mrc_2000_cpu looks, but do include byte 0, which is
    // enough for em_cpu.
    open_with(100, 0, {6});
    EXPECT_EQ(run(kx::mrc_2000_cpu, 1), -5);  // the caller's code stays
    EXPECT_EQ(run(kx::em_cpu), kLittle);     // the unit is still usable after a failed probe
    std::int64_t code = 0;
    std::int64_t status = 0;
    // A header at 90 would need bytes up to 90 + 20 = 110, ten more than the file has.
    kx::spider_cpu(kUnit, 90, code, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(code, 0);
}

TEST(ValueSwaps, ShiftShortAndSwaps) {
    std::vector<std::int16_t> v = {0, static_cast<std::int16_t>(-32768), -1, 5};  // 0, 32768, 65535 unsigned
    std::int64_t status = 1;
    // Moves unsigned 16-bit values into the signed range by subtracting 32768: 0 becomes -32768,
    // 32768 becomes 0 and 65535 becomes 32767. The count of 3 leaves the fourth value at 5.
    kx::shift_short(3, v, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(v, (std::vector<std::int16_t>{-32768, 0, 32767, 5}));
    kx::shift_short(5, v, status);  // more than the values: refused, nothing changed
    EXPECT_EQ(status, 1);
    EXPECT_EQ(v[3], 5);

    std::array<std::byte, 4> b = {std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
    kx::SwapLong(b);
    EXPECT_EQ(b, (std::array<std::byte, 4>{std::byte{4}, std::byte{3}, std::byte{2}, std::byte{1}}));
    std::array<std::byte, 2> s = {std::byte{1}, std::byte{2}};
    kx::SwapShort(s);
    EXPECT_EQ(s, (std::array<std::byte, 2>{std::byte{2}, std::byte{1}}));
    kx::HostType();
    // b still holds 4 3 2 1 from SwapLong, so one more reversal has to bring back 1 2 3 4.
    kx::SwapReal(b);
    EXPECT_EQ(b, (std::array<std::byte, 4>{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}}));
}

}  // namespace
