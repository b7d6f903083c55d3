// The movie-alignment page's header values: the particle sizes stored into the headers of the
// input, aligned and summed files all or nothing, the frame-count and size checks, and the Next
// hand-over's removal of the movie result keys.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cstring>

#include "../../shell/logic_utilities_support.h"
#include "../../viewers/pair_fixture.h"
#include "pages/movie/movie_sizes.h"
#include "../common/permission_override.h"
#include "store/project_file.h"

using namespace gl_test;
using pair_fixture::PairSpec;

namespace {

using permission_test::WithoutPermissionOverride;

// Copies the four bytes because the offset into the string need not be aligned for a direct read.
// There is no bounds check: the caller must make sure that at + 4 lies within the string.
std::uint32_t wordAt(const std::string& bytes, std::size_t at, bool big) {
    std::uint32_t w = 0;
    std::memcpy(&w, bytes.data() + at, 4);
    return big ? reverseBytes32(w) : w;
}

class MovieSizes : public ScratchTest {
protected:
    // A pair `name` of `count` images with NBLOCKS `blocks`, sizes 0, distinct bytes in the added
    // blocks; returns the header bytes.
    std::string pair(const std::string& name, int count, int blocks = 1, std::uint32_t realType = kRealTypeLittle,
                     int frames = 10) {
        PairSpec s;
        s.count = count;
        s.blocks = blocks;
        s.realType = realType;
        s.words = {{74, static_cast<std::uint32_t>(frames)}, {77, 1234}};
        std::string bytes = pair_fixture::headerBytes(s);
        // Walks the 1024-byte blocks after the first and fills those that do not start a record.
        // With two blocks per record, blocks 1, 3 and 5 are filled and 0, 2 and 4 stay headers;
        // with one block nothing is filled. A store that used the wrong record distance would then
        // hit the pattern.
        for (std::size_t at = 1024; at < bytes.size(); at += 1024)
            if ((at / 1024) % static_cast<std::size_t>(blocks) != 0) std::memset(bytes.data() + at, 0x5a, 1024);
        spit(name + ".hed", bytes);
        // Four bytes per pixel for every image, so the data file matches the count in the header.
        // inputHeaderOf refuses a header that claims more images than the data file holds.
        spit(name + ".img", std::string(static_cast<std::size_t>(count) * s.width * s.height * 4, '\0'));
        return bytes;
    }
    // Expects `got` to be `before` with the sizes of every record changed and nothing else.
    void expectSizes(const std::string& name, const std::string& before, int count, int blocks, bool big,
                     std::uint32_t upper, std::uint32_t lower) {
        const std::string got = slurp(name + ".hed");
        // A fatal check leaves only this helper, not the calling test. It has to come first
        // because the offsets below assume that both strings have the same length.
        ASSERT_EQ(got.size(), before.size()) << name;
        std::string want = before;
        for (int k = 0; k < count; ++k) {
            const std::size_t r = static_cast<std::size_t>(k) * static_cast<std::size_t>(blocks) * 1024;
            EXPECT_EQ(wordAt(got, r + 296, big), upper) << name << " record " << k + 1;
            EXPECT_EQ(wordAt(got, r + 300, big), lower) << name << " record " << k + 1;
            // Takes over the eight size bytes already checked, so the final comparison covers
            // every other byte of the file, added blocks included.
            std::memcpy(want.data() + r + 296, got.data() + r + 296, 8);
        }
        EXPECT_TRUE(got == want) << name << ": a byte outside the size words changed";
    }
};

TEST_F(MovieSizes, StoreChangesTheSizeWordsOfEveryRecordOfAllThreeFiles) {
    const std::string in = pair("movies", 6);                       // IFOL 5: six records
    const std::string aligned = pair("aligned", 3, 2);              // NBLOCKS 2: records 2048 apart
    const std::string sums = pair("sums", 2, 1, kRealTypeBig);      // big-endian: byte-reversed
    std::string error;
    // The sizes go in as lower, upper, and 30.9 is cut to 30. expectSizes takes them the other way
    // round, upper first, as they lie in the record. Names work with or without the extension.
    ASSERT_TRUE(storeParticleSizes({"movies", "aligned.img", "sums"}, 30.9, 45, error)) << error;
    expectSizes("movies", in, 6, 1, false, 45, 30);
    expectSizes("aligned", aligned, 3, 2, false, 45, 30);
    expectSizes("sums", sums, 2, 1, true, 45, 30);
    // the six records of the input: bytes 296 and 300 up to 5416 and 5420
    const std::string got = slurp("movies.hed");
    // The sixth record starts at 5 * 1024 = 5120, and 5120 + 296 = 5416.
    EXPECT_EQ(wordAt(got, 5416, false), 45u);
    EXPECT_EQ(wordAt(got, 5420, false), 30u);
}

TEST_F(MovieSizes, LowerAboveUpperStoresTheLowerTwice) {
    const std::string in = pair("movies", 2);
    double lower = 30, upper = 20;
    // Changes its arguments in place: the upper size 20 is raised to the lower one, 30. The empty
    // names in the store call below are skipped.
    settleSizes(lower, upper);
    std::string error;
    ASSERT_TRUE(storeParticleSizes({"movies", "", ""}, lower, upper, error)) << error;
    expectSizes("movies", in, 2, 1, false, 30, 30);
}

TEST_F(MovieSizes, APairWithoutHeaderIsSkipped) {
    const std::string in = pair("movies", 2);
    const std::string sums = pair("sums", 1);
    EXPECT_EQ(particleSizeHeaderFiles({"movies", "nowhere", "sums"}), (std::vector<std::string>{"movies.hed", "sums.hed"}));
    std::string error;
    ASSERT_TRUE(storeParticleSizes({"movies", "nowhere", "sums"}, 20, 40, error)) << error;
    expectSizes("sums", sums, 1, 1, false, 40, 20);
}

// The file that is spoiled is the second, after a good first one. Writing each file as soon as it
// was checked would already have changed "movies" when "aligned" is refused.
TEST_F(MovieSizes, RefusalsLeaveAllThreeFilesUnchanged) {
    struct Case {
        const char* what;
        // A std::function rather than a function pointer, because the VAX case captures the
        // fixture to call pair().
        std::function<void()> spoil;   // spoils the second file
        const char* message;
    };
    const Case cases[] = {
        {"zero size", [] {}, "cannot be zero"},
        {"short", [] { spit("aligned.hed", std::string(700, '\0')); }, "Too small file: aligned.hed"},
        {"records missing",
         [] {
             std::string b = slurp("aligned.hed");
             // Three records need 3072 bytes; cutting to 2048 leaves two whole ones, fewer than
             // the header announces.
             b.resize(2048);
             spit("aligned.hed", b);
         },
         "Too small file: aligned.hed"},
        {"VAX", [this] { pair("aligned", 3, 1, kRealTypeVax); }, "number format: aligned.hed"},
        {"read-only", [] { ::chmod("aligned.hed", 0444); }, "Error opening file: aligned.hed"},
    };
    // A process allowed to override file permissions could open a 0444 file for writing, and the
    // read-only case would not be refused. The object must live through the whole loop.
    WithoutPermissionOverride noOverride;
    for (const Case& c : cases) {
        pair("movies", 4);
        pair("aligned", 3);
        pair("sums", 1);
        c.spoil();
        // Taken after the spoiling, so the comparison is with the spoiled file and not with the
        // one pair() wrote.
        const std::string before[] = {slurp("movies.hed"), slurp("aligned.hed"), slurp("sums.hed")};
        std::string error;
        const bool zero = std::string(c.what) == "zero size";
        EXPECT_FALSE(storeParticleSizes({"movies", "aligned", "sums"}, zero ? 0 : 20, 40, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(slurp("movies.hed") == before[0]) << c.what;
        EXPECT_TRUE(slurp("aligned.hed") == before[1]) << c.what;
        EXPECT_TRUE(slurp("sums.hed") == before[2]) << c.what;
        ::chmod("aligned.hed", 0644);
    }
}

TEST_F(MovieSizes, HeaderChecks) {
    pair("movies", 10, 1, kRealTypeLittle, 4);
    const auto h = inputHeaderOf("movies.img");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->images, 10);
    EXPECT_EQ(h->frames, 4);
    EXPECT_EQ(h->lines, 3);
    EXPECT_EQ(h->pixels, 4);
    const FrameCheck c = frameCheckOf(*h);
    EXPECT_TRUE(c.movies);
    // Only whole movies count: 10 images of 4 frames give 2, and the 2 images left over are
    // ignored.
    EXPECT_DOUBLE_EQ(c.spinners.movie.maximum, 2);
    for (int frames : {0, 1}) EXPECT_FALSE(frameCheckOf(InputHeader{64, 64, 10, frames, 0, 0}).movies) << frames;
    EXPECT_FALSE(inputHeaderOf("nowhere"));
    // an image count no int holds (IFOL 2^31 - 1), and one more than the data file holds: refused
    for (const std::uint32_t ifol : {0x7fffffffu, 10u}) {
        std::string hed = slurp("movies.hed");
        // The image count is this word plus one, so 0x7fffffff would mean 2^31 images, and 10
        // means 11 where the data file holds 10.
        std::memcpy(hed.data() + 4, &ifol, 4);
        spit("movies.hed", hed);
        EXPECT_FALSE(inputHeaderOf("movies")) << ifol;
    }
    spit("short.hed", std::string(100, '\0'));
    EXPECT_FALSE(inputHeaderOf("short"));
    // sizes known only when both are set
    EXPECT_FALSE(headerSizesOf(InputHeader{64, 64, 10, 4, 40, 0}));
    const auto sizes = headerSizesOf(InputHeader{64, 64, 10, 4, 40, 25});
    ASSERT_TRUE(sizes);
    EXPECT_DOUBLE_EQ(sizes->lower, 25);
    EXPECT_DOUBLE_EQ(sizes->upper, 40);
}

TEST_F(MovieSizes, HandOverRemovesTheMovieResultKeys) {
    const std::string pf = (dir / "proj").string();
    // The aligned key occurs twice, so removing just the first match of each key would leave a
    // line behind. The input key must survive.
    spit("proj",
         "0030_MICROGRAPH_INPUT: movies\n0070_MICROGRAPH_MOVIE_NORM: n\n0080_MICROGRAPH_MOVIE_ALIGNED: a\n"
         "0090_MICROGRAPH_MOVIE_PRETREATED: p\n0100_MICROGRAPH_MOVIE_SUMS: s\n0080_MICROGRAPH_MOVIE_ALIGNED: b\n");
    std::string error;
    ASSERT_TRUE(removeMovieResultKeys(pf, error)) << error;
    EXPECT_EQ(slurp("proj"), "0030_MICROGRAPH_INPUT: movies\n");
    EXPECT_TRUE(removeMovieResultKeys("", error));
    // a project file that cannot be written: the alert names it
    WithoutPermissionOverride noOverride;
    spit("proj", "0080_MICROGRAPH_MOVIE_ALIGNED: a\n");
    ::chmod(dir.c_str(), 0555);
    // The file itself stays writable and only its directory is locked, yet the update must fail.
    // The result is kept in a variable so that the directory mode is restored before anything is
    // checked.
    const bool removed = removeMovieResultKeys(pf, error);
    ::chmod(dir.c_str(), 0755);
    EXPECT_FALSE(removed);
    EXPECT_NE(error.find("Cannot update project file " + pf), std::string::npos) << error;
    EXPECT_EQ(slurp("proj"), "0080_MICROGRAPH_MOVIE_ALIGNED: a\n");
}

}  // namespace
