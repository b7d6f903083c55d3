// The pages' header store: every file checked before the first write, every record of every file
// changed, and a store that fails part-way leaves every file as it was.
#include <bit>
#include <cstring>

#include "../../shell/logic_utilities_support.h"
#include "../../viewers/pair_fixture.h"
#include "pages/common/header_store.h"
#include "permission_override.h"

using namespace gl_test;
using pair_fixture::PairSpec;

namespace {

// Whether two files' bytes are equal, told by the first byte that differs (not by the bytes).
::testing::AssertionResult sameBytes(const std::string& got, const std::string& want) {
    // Equal contents return at once; the scan below runs only for a mismatch, so the failure text
    // stays short even for c.hed's 1.5 MB.
    if (got == want) return ::testing::AssertionSuccess();
    // When one string is the beginning of the other, the scan stops at the shorter length: "abc"
    // against "abcd" reports byte 3.
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return ::testing::AssertionFailure() << got.size() << " bytes against " << want.size() << ", first difference at byte " << at;
}

// The word at byte offset `at`, in the host's order on a little-endian machine. There is no bounds
// check, so `at + 4` must not exceed the size of `bytes`.
std::uint32_t storedWord(const std::string& bytes, std::size_t at, bool big) {
    std::uint32_t w = 0;
    // Copied rather than read through a cast pointer, because a string's bytes need not be aligned
    // for a 32-bit word.
    std::memcpy(&w, bytes.data() + at, 4);
    return big ? reverseBytes32(w) : w;
}

// The position here is the file index that the store passes to its callback and that `before`,
// `counts`, `blocks` and `big` use, so the order must stay the same in all of them.
const char* const kNames[] = {"a.hed", "b.hed", "c.hed", "d.hed", "e.hed"};

class GuiHeaderStore : public ScratchTest {
protected:
    // Five header files of different layouts; c.hed, the third, holds more records than one piece
    // of a rewrite.
    void makeFive() {
        // Record count, 1024-byte blocks per record, and number format. The first test repeats
        // these values in its own arrays, so a change here must be made there too.
        const struct {
            int count, blocks;
            std::uint32_t realType;
        } layouts[] = {{3, 1, kRealTypeLittle}, {4, 2, kRealTypeBig}, {1500, 1, kRealTypeLittle}, {2, 1, 0}, {5, 1, kRealTypeBig}};
        // Some tests call this once per case and may have replaced before[2]; without the clear,
        // the new contents would be appended behind the stale five.
        before.clear();
        for (std::size_t i = 0; i < 5; ++i) {
            PairSpec s;
            s.count = layouts[i].count;
            s.blocks = layouts[i].blocks;
            s.realType = layouts[i].realType;
            // Word numbers count from 1, so word 75 is w[74] at byte 296. `sizes` overwrites words
            // 75, 76 and 101; word 200 is left alone and shows whether neighbouring words survive.
            s.words = {{75, 33}, {76, 11}, {101, pair_fixture::realBits(1.5f)}, {200, pair_fixture::textWord("hist")}};
            std::string bytes = pair_fixture::headerBytes(s);
            for (std::size_t at = 1024; at < bytes.size(); at += 1024)  // distinct bytes in the added blocks
                if ((at / 1024) % static_cast<std::size_t>(s.blocks) != 0) std::memset(bytes.data() + at, 0x5a, 1024);
            spit(kNames[i], bytes);
            before.push_back(bytes);
        }
    }
    std::vector<std::string> names() const { return {std::begin(kNames), std::end(kNames)}; }
    void expectAllAsBefore(const std::string& what) {
        for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(sameBytes(slurp(kNames[i]), before[i])) << what << ": " << kNames[i];
    }
    std::vector<std::string> before;
};

// Particle sizes by file and record, so that a wrong record or file shows.
void sizes(std::size_t file, std::int64_t record, HeaderAccess::RecordWords& w) {
    // Files count from 0 and records from 1, so record 10 of c.hed gets 1000 * 3 + 10 = 3010.
    w[74] = static_cast<std::uint32_t>(1000 * (file + 1) + record);
    w[75] = 7;
    // A real is handed over as its bit pattern; the store puts it into the file's byte order like
    // any other word.
    w[100] = std::bit_cast<std::uint32_t>(300000.0f);
}

}  // namespace

TEST_F(GuiHeaderStore, EveryRecordOfEveryFileInItsOwnOrderAndNothingElse) {
    makeFive();
    HeaderStore store;
    ASSERT_TRUE(store.check(names())) << store.error();
    const std::int64_t counts[] = {3, 4, 1500, 2, 5};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(store.records(i), counts[i]);
    std::size_t calls = 0;
    ASSERT_TRUE(store.write([&](std::size_t f, std::int64_t k, HeaderAccess::RecordWords& w) {
        // Must run before `sizes` replaces the word. In the big-endian files an unswapped 33 would
        // arrive as 0x21000000.
        EXPECT_EQ(w[74], 33u) << "a record's words come in the host's order";
        ++calls;
        sizes(f, k, w);
    })) << store.error();
    EXPECT_EQ(calls, 3u + 4 + 1500 + 2 + 5);
    const int blocks[] = {1, 2, 1, 1, 1};
    // d.hed has number format 0 and its words are expected in little-endian order.
    const bool big[] = {false, true, false, false, true};
    for (std::size_t i = 0; i < 5; ++i) {
        const std::string after = slurp(kNames[i]);
        // Stops the test on a changed length, since the offsets below are computed from the old
        // layout.
        ASSERT_EQ(after.size(), before[i].size());
        std::string expected = before[i];
        for (std::int64_t k = 1; k <= counts[i]; ++k) {
            // A record starts after all blocks of the earlier ones: record 3 of b.hed is at 2 * 2
            // * 1024 = 4096.
            const std::size_t at = static_cast<std::size_t>(k - 1) * blocks[i] * 1024;
            EXPECT_EQ(storedWord(after, at + 296, big[i]), 1000 * (i + 1) + k);
            EXPECT_EQ(storedWord(after, at + 300, big[i]), 7u);
            EXPECT_EQ(std::bit_cast<float>(storedWord(after, at + 400, big[i])), 300000.0f);
            // The three changed words, already checked above, are taken over from the new file, so
            // the final comparison sees only the bytes that had to stay.
            for (int b : {296, 300, 400}) std::memcpy(expected.data() + at + b, after.data() + at + b, 4);
        }
        EXPECT_TRUE(sameBytes(after, expected)) << kNames[i] << ": a byte outside the changed words changed";
    }
    EXPECT_FALSE(store.write(sizes)) << "one write per check";
}

TEST_F(GuiHeaderStore, AReadOnlyThirdFileOfFiveLeavesAllFiveAsTheyWere) {
    makeFive();
    ASSERT_EQ(::chmod("c.hed", 0444), 0);
    // A privileged process may open a file for writing whatever its mode bits say, so this object
    // has to live until the last store attempt.
    WithoutPermissionOverride readOnlyForUs;
    std::size_t calls = 0;
    HeaderStore store;
    EXPECT_FALSE(store.check(names()));
    EXPECT_EQ(store.error(), "Error opening file: c.hed");
    // After a failed check the write is refused before any callback, even for a.hed and b.hed,
    // which come before the read-only file.
    EXPECT_FALSE(store.write([&](std::size_t, std::int64_t, HeaderAccess::RecordWords&) { ++calls; }));
    EXPECT_EQ(calls, 0u);
    expectAllAsBefore("read-only third file");
    // The one-call form alerts the same message.
    EXPECT_FALSE(storeHeaderWords(names(), sizes));
    // Exactly one alert also shows that the HeaderStore above kept its error to itself; only the
    // one-call form raises a dialog.
    EXPECT_EQ(dialog.alerts, std::vector<std::string>{"Error opening file: c.hed"});
    expectAllAsBefore("read-only third file, one call");
}

TEST_F(GuiHeaderStore, AWriteThatFailsPartWayPutsBackWhatItChanged) {
    // The third file is cut short by someone else after the check: before the store reached it
    // (nothing of it changed yet), or while its first piece of records is being changed (that
    // piece is written, the second cannot be read).
    const struct {
        const char* what;
        std::size_t file;
        std::int64_t record;
    } cases[] = {{"cut while the second file is written", 1, 2}, {"cut within the third file", 2, 10}};
    for (const auto& c : cases) {
        makeFive();
        // 1200 records lie between the first piece of 1024 and the full 1500: the first piece can
        // still be read, changed and put back, while the second comes up short.
        const std::string kept = before[2].substr(0, 1200 * 1024);
        std::vector<std::size_t> changed(5, 0);
        HeaderStore store;
        ASSERT_TRUE(store.check(names())) << c.what;
        EXPECT_FALSE(store.write([&](std::size_t f, std::int64_t k, HeaderAccess::RecordWords& w) {
            // The cut is made from inside the callback, which places it at a known point between
            // the check and the failing read.
            if (f == c.file && k == c.record) fs::resize_file("c.hed", kept.size());
            ++changed[f];
            sizes(f, k, w);
        })) << c.what;
        EXPECT_EQ(store.error(), "Error reading from file: c.hed") << c.what;
        EXPECT_EQ(changed[0], 3u) << c.what;
        EXPECT_EQ(changed[1], 4u) << c.what;
        // In the first case the shortened file is noticed before any of its records is handed out;
        // in the second the whole first piece has been.
        EXPECT_EQ(changed[2], c.file == 2 ? 1024u : 0u) << c.what;
        EXPECT_EQ(changed[3] + changed[4], 0u) << c.what;
        for (std::size_t i : {0, 1, 3, 4}) EXPECT_TRUE(sameBytes(slurp(kNames[i]), before[i])) << c.what << ": " << kNames[i];
        // The undo restores the changed piece but must not grow the file back to its length at the
        // check.
        EXPECT_TRUE(sameBytes(slurp("c.hed"), kept)) << c.what;
    }
}

TEST_F(GuiHeaderStore, TheCheckRefusesAFileItCouldNotWriteWhole) {
    const struct {
        const char* what;
        // An empty string stands for a file that does not exist, not for an empty one.
        std::function<std::string()> header;
        std::string message;
    } cases[] = {
        {"no such file", [] { return std::string(); }, "Error opening file: c.hed"},
        {"1023 bytes", [] { return pair_fixture::headerBytes(PairSpec{}).substr(0, 1023); }, "Too small file: c.hed"},
        {"IFOL 1000 in 3 records", [] { PairSpec s; s.count = 3; s.words = {{2, 1000}}; return pair_fixture::headerBytes(s); },
         "Too small file: c.hed"},
        {"IFOL 2 with two blocks in 5 blocks", [] { PairSpec s; s.count = 3; s.blocks = 2; return pair_fixture::headerBytes(s).substr(0, 5 * 1024); },
         "Too small file: c.hed"},
        {"VAX", [] { PairSpec s; s.count = 3; s.realType = kRealTypeVax; return pair_fixture::headerBytes(s); },
         "Cannot store values in a file of this number format: c.hed"},
        {"a VAX record far after the first", [] {
             PairSpec s; s.count = 1100; std::string b = pair_fixture::headerBytes(s);
             // Word 69 of record 1100, at byte 1099 * 1024 + 272. It lies beyond the first 1024
             // records, so a check of only the first record or piece would miss it.
             std::memcpy(b.data() + 1099 * 1024 + 68 * 4, &kRealTypeVax, 4); return b; },
         "Cannot store values in a file of this number format: c.hed"},
    };
    for (const auto& c : cases) {
        makeFive();
        // The damaged header becomes the expected content, since a refused store must leave that
        // file untouched as well.
        before[2] = c.header();
        if (before[2].empty()) fs::remove("c.hed");
        else spit("c.hed", before[2]);
        HeaderStore store;
        EXPECT_FALSE(store.check(names())) << c.what;
        EXPECT_EQ(store.error(), c.message) << c.what;
        EXPECT_FALSE(store.write(sizes)) << c.what;
        for (std::size_t i : {0, 1, 3, 4}) EXPECT_TRUE(sameBytes(slurp(kNames[i]), before[i])) << c.what << ": " << kNames[i];
        if (!before[2].empty()) {
            EXPECT_TRUE(sameBytes(slurp("c.hed"), before[2])) << c.what;
        }
    }
    // IFOL below 0 names no record: nothing to change, and that is no failure.
    PairSpec s;
    // Word 2 holds the number of records after this one, so -1 gives -1 + 1 = 0 records.
    s.words = {{2, static_cast<std::uint32_t>(-1)}};
    spit("n.hed", pair_fixture::headerBytes(s));
    const std::string none = slurp("n.hed");
    HeaderStore store;
    ASSERT_TRUE(store.check({"n.hed"}));
    EXPECT_EQ(store.records(0), 0);
    // The write succeeds without a single callback; one call would fail the test.
    EXPECT_TRUE(store.write([](std::size_t, std::int64_t, HeaderAccess::RecordWords&) { ADD_FAILURE(); }));
    EXPECT_EQ(slurp("n.hed"), none);
}

TEST(GuiHeaderStoreNames, TheHeaderFileOfAnImageName) {
    // Only a final .img is replaced and a final .hed is kept; other dots, in a folder or inside
    // the name, do not count as an extension.
    for (const auto& [name, header] : std::vector<std::pair<std::string, std::string>>{
             {"mic.img", "mic.hed"}, {"mic", "mic.hed"}, {"mic.hed", "mic.hed"}, {"a.b/mic", "a.b/mic.hed"}, {"x.y.img", "x.y.hed"}})
        EXPECT_EQ(headerFileOf(name), header) << name;
}
