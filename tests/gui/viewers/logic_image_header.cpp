// The header accessor, the two header readers and the remaining file checks.
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>

#include "../shell/logic_utilities_support.h"
#include "pair_fixture.h"
#include "shell/file_checks.h"
#include "shell/header_access.h"
#include "viewers/image_header.h"

using namespace gl_test;
using namespace pair_fixture;

namespace {

using GuiImageHeader = ScratchTest;

// Returns the four bytes as they lie in the file, with no change of order, so a test can tell what
// was stored from what HeaderAccess makes of it. A failed open makes pread return -1, which fails
// the expectation and leaves the result 0.
std::uint32_t rawWordAt(const std::string& path, long offset) {
    std::uint32_t w = 0;
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_EQ(::pread(fd, &w, 4, offset), 4);
    ::close(fd);
    return w;
}

}  // namespace

TEST_F(GuiImageHeader, AccessorReadsEveryRecordInItsOwnOrder) {
    for (const std::uint32_t realType : {kRealTypeLittle, kRealTypeBig, 0u, 0x12345678u}) {
        SCOPED_TRACE(realType);
        PairSpec s;
        s.count = 3;
        s.blocks = 2;
        s.realType = realType;
        // Each pair is a word number counted from 1 and its value. The four bytes of 0x01020304
        // all differ, so a missing or needless swap changes the number.
        s.words = {{22, realBits(7.5f)}, {30, textWord("Tit ")}, {200, textWord("hist")}, {51, 0x01020304u}};
        writePair("p", s);
        HeaderAccess h("p.hed");
        ASSERT_TRUE(h.isOpen());
        EXPECT_EQ(h.blocks(), 2);
        EXPECT_EQ(h.recordCount(), 3);
        for (int k = 1; k <= 3; ++k) {
            // Word 1 differs from record to record, so this also checks the step between records:
            // with two blocks, record 3 starts at byte 4096.
            EXPECT_EQ(h.intWord(k, 1), k);
            EXPECT_EQ(h.intWord(k, 13), 3);
            EXPECT_EQ(h.intWord(k, 14), 4);
            EXPECT_EQ(h.intWord(k, 51), 0x01020304);
            EXPECT_EQ(h.realWord(k, 22), 7.5f);
            // Text has to come out the same whichever REALTYPE the record carries, unlike the
            // numbers, which depend on the byte order.
            EXPECT_EQ(h.textWord(k, 15), "REAL");
            EXPECT_EQ(h.textWord(k, 30), "Tit ");
            EXPECT_EQ(h.textWord(k, 200), "hist");
            EXPECT_EQ(h.word(k, kRealTypeWord), realType);
        }
        EXPECT_EQ(h.word(4, 1), std::nullopt);   // past the last record
        // Records count from 1, so 0 is refused rather than taken as the first.
        EXPECT_EQ(h.word(0, 1), std::nullopt);
        EXPECT_EQ(h.word(1, 257), std::nullopt);  // the additional blocks are no header words
    }
}

// The orders of a run of records in one read: each record's own REALTYPE, none for a record that
// is not wholly in the file, as order(k) gives them one by one.
TEST_F(GuiImageHeader, OrdersOfARunOfRecordsFollowEachRecord) {
    PairSpec s;
    s.count = 4;
    s.blocks = 2;
    writePair("m", s);
    const std::pair<int, std::uint32_t> types[] = {{2, kRealTypeBig}, {3, kRealTypeVax}, {4, 0x12345678u}};
    const int fd = ::open("m.hed", O_WRONLY);
    // Two blocks make a record 2048 bytes long, and word n lies (n - 1) * 4 bytes into it. Writing
    // past the accessor gives records of one file different REALTYPEs.
    for (const auto& [k, type] : types) ASSERT_EQ(::pwrite(fd, &type, 4, (k - 1) * 2048 + (kRealTypeWord - 1) * 4), 4);
    // The four records fill 8192 bytes, so this lengthens the file to 9192. The 1000 added bytes
    // are fewer than the 1024 of a header, so record 5 has begun but cannot be read.
    ASSERT_EQ(::ftruncate(fd, 4 * 2048 + 1000), 0);  // a fifth record cut short
    ::close(fd);
    HeaderAccess h("m.hed");
    // Record 1 keeps the fixture's REALTYPE and record 4 has an unknown one; both count as host
    // order. Big-endian is the reversed order only on a little-endian host, which this list takes
    // for granted.
    const std::vector<std::optional<WordOrder>> want = {WordOrder::Host, WordOrder::Reversed, WordOrder::Vax,
                                                        WordOrder::Host, std::nullopt, std::nullopt};
    EXPECT_EQ(h.orders(1, 6), want);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(h.order(k), want[static_cast<std::size_t>(k - 1)]) << k;
    // The arguments are the first record and how many follow from it, so this covers records 2 and
    // 3.
    EXPECT_EQ(h.orders(2, 2), std::vector<std::optional<WordOrder>>(want.begin() + 1, want.begin() + 3));
    EXPECT_EQ(h.orders(5, 3), std::vector<std::optional<WordOrder>>(3));
    // A run that starts below record 1 yields no order at all, not even for record 1, which does
    // exist. The result still has the requested length.
    EXPECT_EQ(h.orders(0, 2), std::vector<std::optional<WordOrder>>(2));
    EXPECT_TRUE(h.orders(1, 0).empty());
}

TEST_F(GuiImageHeader, PatchesAreWrittenInTheRecordsOrder) {
    for (const std::uint32_t realType : {kRealTypeLittle, kRealTypeBig}) {
        PairSpec s;
        s.count = 2;
        s.blocks = 3;
        s.realType = realType;
        writePair("p", s);
        {
            // The inner block ends the writing accessor before the file is read again, so the
            // checks below see what reached the file and not values held by the writer.
            HeaderAccess h("p.hed", true);
            ASSERT_TRUE(h.patchInt(2, 74, 12));
            ASSERT_TRUE(h.patchReal(2, 123, 1.25f));
        }
        // With three blocks record 2 starts at byte 3072, and word 74 lies 292 bytes further on,
        // at 3364.
        const std::uint32_t raw = rawWordAt("p.hed", 3 * 1024 + 73 * 4);
        EXPECT_EQ(raw, realType == kRealTypeBig ? reverseBytes32(12) : 12u);
        HeaderAccess h("p.hed");
        EXPECT_EQ(h.intWord(2, 74), 12);
        EXPECT_EQ(h.realWord(2, 123), 1.25f);
        // The same word of record 1 is still 0: a patch touches just the record it names.
        EXPECT_EQ(h.intWord(1, 74), 0);
    }
    // Without the second argument the file is open for reading only, and a patch reports failure.
    HeaderAccess readOnly("p.hed");
    EXPECT_FALSE(readOnly.patchInt(1, 74, 1));
}

TEST_F(GuiImageHeader, AccessorRefusesVaxAndBoundsTheBlocks) {
    PairSpec vax;
    vax.realType = kRealTypeVax;
    writePair("vax", vax);
    // Opened for writing, so that the refused patch below is due to the VAX format and not to a
    // read-only file.
    HeaderAccess v("vax.hed", true);
    EXPECT_EQ(v.word(1, 13), std::nullopt);
    EXPECT_EQ(v.error(), "KORVEX number format VAX currently not supported");
    EXPECT_FALSE(v.patchInt(1, 13, 5));

    // NBLOCKS 0 counts as 1; a huge NBLOCKS leaves only record 1 within the file.
    for (const std::uint32_t blocks : {0u, 0x7fffffffu}) {
        PairSpec s;
        s.count = 2;
        writePair("b", s);
        {
            HeaderAccess w("b.hed", true);
            // Patched in after the pair is written, so the file keeps its two 1024-byte records
            // while its block count says otherwise.
            ASSERT_TRUE(w.patchWord(1, kBlocksWord, blocks));
        }
        HeaderAccess h("b.hed");
        EXPECT_EQ(h.blocks(), blocks == 0 ? 1 : 0x7fffffff);
        // With 0 taken as 1 the step is 1024 bytes and both records count. With 0x7fffffff the
        // step is about 2 terabytes, a product that does not fit 32 bits, and record 2 would start
        // far past the end.
        EXPECT_EQ(h.recordCount(), blocks == 0 ? 2 : 1);
        EXPECT_EQ(h.intWord(2, 1).has_value(), blocks == 0);
    }
    HeaderAccess missing("nothing.hed");
    EXPECT_FALSE(missing.isOpen());
}

TEST_F(GuiImageHeader, ReadersDecodeRecordOne) {
    for (const std::uint32_t realType : {kRealTypeLittle, kRealTypeBig}) {
        PairSpec s;
        s.type = "INTG";
        s.width = 7;
        s.height = 5;
        s.count = 6;
        s.sections = 3;
        s.blocks = 2;
        s.realType = realType;
        s.words = {{22, realBits(9.5f)}, {23, realBits(-2.0f)}, {123, realBits(1.5f)}};
        writePair("stack", s);
        GetHeader g("stack.xyz", 1);  // any extension names the pair
        ReadHeader r("stack.hed", 1);
        ASSERT_NE(r.file, nullptr);
        // GetHeader holds its file as a member and ReadHeader through a pointer; taking addresses
        // lets one set of checks cover both.
        for (const imFile* f : {&g.file, r.file}) {
            EXPECT_TRUE(f->valid);
            EXPECT_EQ(f->imageCount, 6);
            EXPECT_EQ(f->width, 7);
            EXPECT_EQ(f->height, 5);
            EXPECT_EQ(f->sections, 3);
            EXPECT_EQ(f->objects, 2);
            EXPECT_STREQ(f->type, "INTG");
            // 7 by 5 pixels of two bytes each, the size of an INTG pixel.
            EXPECT_EQ(f->bytesPerImage, 70);
            EXPECT_EQ(f->densMax, 9.5);
            EXPECT_EQ(f->densMin, -2.0);
            EXPECT_EQ(f->pixelSize, 1.5);
            EXPECT_EQ(f->headerFileName, "stack.hed");
            EXPECT_EQ(f->imageFileName, "stack.img");
            EXPECT_EQ(f->headerBlocks, 2);
            // Record 1 only: the other records are read where they are shown, through the accessor.
            EXPECT_EQ(f->headerWordCount, 256);
            EXPECT_EQ(headerInt(*f, 1, 1), 1);
            EXPECT_EQ(headerInt(*f, 4, 1), 0);
        }
    }
    EXPECT_TRUE(dialog.alerts.empty());
}

// A checked file field and a display read record 1 of a header of a gigabyte, not the gigabyte.
TEST_F(GuiImageHeader, ReadersReadRecordOneOfAHugeHeader) {
    PairSpec s;
    s.count = 1;
    writePair("huge", s);
    std::filesystem::resize_file("huge.hed", std::uintmax_t{1} << 30);   // sparse: no disk is used
    GetHeader g("huge.img", 1);
    ReadHeader r("huge", 1);
    for (const imFile* f : {&g.file, r.file}) {
        EXPECT_TRUE(f->valid);
        // 256 words are the 1024 bytes of one record; reading the whole file would give 268435456.
        EXPECT_EQ(f->headerWordCount, 256);
        EXPECT_EQ(f->width, s.width);
    }
    EXPECT_TRUE(dialog.alerts.empty());
}

TEST_F(GuiImageHeader, ReaderDifferencesAndFailures) {
    PairSpec s;
    writePair("ok", s);
    // The two readers disagree on purpose in some rows. GetHeader turns down a pair without its
    // data file, silently, while ReadHeader accepts it; ReadHeader turns down a name ending in
    // .img and a width of 0, which GetHeader accepts.
    const struct Case {
        const char* label;
        std::function<void()> make;
        const char* name;
        bool getValid, readValid;
        std::string alert;   // GetHeader's alert
    } cases[] = {
        {"1023 bytes", [] { spitBytes("short.hed", std::string(1023, '\0')); spitBytes("short.img", "x"); }, "short", false,
         false, "Too small file: short.hed"},
        {"1024 bytes", [] { writePair("one", PairSpec{}); }, "one", true, true, ""},
        {"data file missing", [] { writePair("nodata", PairSpec{}); fs::remove("nodata.img"); }, "nodata", false, true, ""},
        {"name ending in .img", [] { writePair("named", PairSpec{}); }, "named.img", true, false, ""},
        {"lower-case type", [] { PairSpec t; t.type = "real"; writePair("lower", t); }, "lower", false, false,
         "KORVEX type real currently not supported"},
        {"DBLE", [] { PairSpec t; t.type = "DBLE"; writePair("dble", t); }, "dble", false, false,
         "KORVEX type DBLE currently not supported"},
        {"VAX", [] { PairSpec t; t.realType = kRealTypeVax; writePair("vax", t); }, "vax", false, false,
         "KORVEX number format VAX currently not supported"},
        {"width 0", [] { PairSpec t; t.width = 0; writePair("flat", t); }, "flat", true, false, ""},
        {"IFOL -1", [] { PairSpec t; t.words = {{2, 0xffffffffu}}; writePair("empty", t); }, "empty", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.make();
        dialog.alerts.clear();
        GetHeader g(c.name, 1);
        EXPECT_EQ(g.file.valid, c.getValid);
        if (c.alert.empty()) {
            EXPECT_TRUE(dialog.alerts.empty());
        } else {
            ASSERT_EQ(dialog.alerts.size(), 1u);
            EXPECT_EQ(dialog.alerts[0], c.alert);
        }
        // Cleared again so that GetHeader's alert is not counted against ReadHeader, which must
        // stay silent even when it fails.
        dialog.alerts.clear();
        ReadHeader r(c.name, 1);
        // The file object exists after a failed read too; validity is told by its flag, and the
        // header words are present just when that flag is set.
        EXPECT_EQ(r.file->valid, c.readValid);
        EXPECT_EQ(static_cast<bool>(r.file->headerWords), c.readValid);
        EXPECT_TRUE(dialog.alerts.empty());
    }
    // 1030 bytes: record 1 and a piece of another.
    spitBytes("odd.hed", headerBytes(PairSpec{}) + std::string(6, '\1'));
    ReadHeader odd("odd", 1);
    EXPECT_TRUE(odd.file->valid);
    // The six trailing bytes neither spoil record 1 nor add to the word count.
    EXPECT_EQ(odd.file->headerWordCount, 256);
    // IFOL -1 gives no images; sections 0 is raised by ReadHeader only.
    PairSpec zero;
    zero.words = {{2, 0xffffffffu}, {61, 0}, {62, 0}};
    writePair("zero", zero);
    ReadHeader rz("zero", 1);
    GetHeader gz("zero", 1);
    EXPECT_EQ(rz.file->imageCount, 0);
    EXPECT_EQ(rz.file->sections, 1);
    EXPECT_EQ(rz.file->objects, 1);
    // GetHeader passes the zeros on, so a caller that divides by sections or objects can count on
    // a minimum of 1 from ReadHeader but not from here.
    EXPECT_EQ(gz.file.sections, 0);
    EXPECT_EQ(gz.file.objects, 0);
}

TEST_F(GuiImageHeader, ImagesOfTwoGigabytesAndMoreKeepTheirSize) {
    PairSpec s;
    s.type = "COMP";
    s.width = 32768;
    s.height = 16384;
    spitBytes("big.hed", headerBytes(s));
    // An empty data file is enough, because ReadHeader works out the image size from the header
    // alone.
    spitBytes("big.img", "");
    ReadHeader r("big", 1);
    // The product is 4294967296, or 2 to the 32nd, which would become 0 in 32-bit arithmetic.
    EXPECT_EQ(r.file->bytesPerImage, std::int64_t{32768} * 16384 * 8);
    // The true product is near 2 to the 65th, so the result stops at the largest 64-bit value
    // instead of wrapping.
    EXPECT_EQ(imageBytes(0x7fffffff, 0x7fffffff, 8), std::numeric_limits<std::int64_t>::max());
    // Images count from 0 here: images 1 and 2 of 100 bytes end at byte 300, exactly the file's
    // size, and that still fits. Starting at 2 they would end at 400.
    EXPECT_TRUE(imagesWithinFile(1, 2, 100, 300));
    EXPECT_FALSE(imagesWithinFile(2, 2, 100, 300));
    EXPECT_FALSE(imagesWithinFile(-1, 1, 100, 300));
    EXPECT_FALSE(imagesWithinFile(0, 1, std::numeric_limits<std::int64_t>::max(), 300));
    // First plus count would overflow here, and a wrapped negative sum must not pass as a small
    // one.
    EXPECT_FALSE(imagesWithinFile(std::numeric_limits<std::int64_t>::max(), 2, 8, 300));
}

TEST_F(GuiImageHeader, HeaderAndPlotChecksAndRemoval) {
    spitBytes("small.hed", std::string(1023, '\0'));
    spitBytes("full.hed", std::string(1024, '\0'));
    spitBytes("curve.plt", "x");
    EXPECT_FALSE(checkHeader("small"));
    // The name's extension is replaced, so full.hed is the file examined. Its 1024 zero bytes
    // pass, since length is what counts and no data file is asked for.
    EXPECT_TRUE(checkHeader("full.img"));
    EXPECT_FALSE(checkHeader(""));
    EXPECT_TRUE(plotExists("curve.hed"));
    EXPECT_FALSE(plotExists("full"));

    // Only the last path component has an extension: old.data/file names old.data/file.hed.
    fs::create_directories("old.data");
    // The pair old.hed and old.img is bait: cutting the path at its last dot would turn
    // old.data/file into old and remove the wrong pair.
    for (const char* f : {"old.hed", "old.img", "old.data/file.hed", "old.data/file.img", "half.hed"}) spit(f, "x");
    EXPECT_TRUE(removeKorvexFile("old.data/file"));
    EXPECT_FALSE(fs::exists("old.data/file.hed"));
    EXPECT_FALSE(fs::exists("old.data/file.img"));
    EXPECT_TRUE(fs::exists("old.hed"));
    EXPECT_TRUE(fs::exists("old.img"));
    EXPECT_FALSE(removeKorvexFile("half"));   // a pair without its data file stays
    // The header survives the refusal, so a failed removal does not leave the pair half deleted.
    EXPECT_TRUE(fs::exists("half.hed"));
}
