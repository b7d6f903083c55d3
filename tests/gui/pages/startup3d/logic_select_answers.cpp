// The selection page's darmesk answers and its marks files.
#include "../../shell/logic_utilities_support.h"
#include "../common/placed_files.h"
#include "pages/startup3d/select_answers.h"

#include <sys/stat.h>

using namespace gl_test;
using Answers = std::vector<std::string>;

TEST(SelectAnswers, SelfSearchAsksTheSymmetryOnlyAboveOne) {
    SelectSettings s;
    s.input = "cls";
    s.angularIncrement = 2;
    s.betaStayAway = 12.5;
    for (const int group : {0, 1}) EXPECT_EQ(selfSearchAnswers(s, group), (Answers{"AR_SELF_SEARCH", "cls", "2", "*"}));
    EXPECT_EQ(selfSearchAnswers(s, 5), (Answers{"AR_SELF_SEARCH", "cls", "5", "2", "12.5", "*"}));
    EXPECT_EQ(selfSearchAnswers(s, 532)[2], "532");
}

TEST(SelectAnswers, SortGivesEachValueAfterYes) {
    SelectSettings s;
    s.input = "cls";
    s.criterion = {false, true, false};
    s.keep = {0.8, 0.9, 0.1234567};
    EXPECT_EQ(sortAnswers(s), (Answers{"START_SORT", "cls", "NO", "YES", "0.9", "NO", "*"}));
    s.criterion = {true, true, true};
    EXPECT_EQ(sortAnswers(s), (Answers{"START_SORT", "cls", "YES", "0.8", "YES", "0.9", "YES", "0.123457", "*"}));
}

TEST(SelectAnswers, ExtractionByOption) {
    SelectSettings s;
    s.input = "cls";
    s.sort = false;
    s.rangeMin = 1;
    s.rangeMax = 50;
    s.seed = 2147483647;
    s.howMany = 12;
    const struct {
        ExtractOption option;
        Answers tail;
    } cases[] = {
        {ExtractOption::all, {"USE_ALL"}},
        {ExtractOption::range, {"RANGE", "1,50"}},
        {ExtractOption::random, {"RANDOM", "2147483647", "12"}},   // the seed whole, never 2.14748e+09
        {ExtractOption::interactive, {"PLT_FILE", "cls.plt"}},
        {ExtractOption::none, {}},
    };
    for (const auto& c : cases) {
        s.option = c.option;
        Answers want = {"START_EXTRACT", "cls"};
        want.insert(want.end(), c.tail.begin(), c.tail.end());
        want.emplace_back("*");
        EXPECT_EQ(extractAnswers(s, "sorted", "cls.plt"), want);
    }
    s.sort = true;   // while sorting the sorted class averages are the input
    EXPECT_EQ(extractAnswers(s, "run_sorted", "m")[1], "run_sorted");
}

TEST(SelectAnswers, MarksFileNames) {
    SelectSettings s;
    s.input = "cls";
    EXPECT_EQ(galleryMarksFile(s, "_2d_start_sort"), "cls_2d_start_sort.plt");
    EXPECT_EQ(extractionMarksFile(s, "run_sorted"), "run_sorted.plt");
    s.sort = false;
    EXPECT_EQ(galleryMarksFile(s, "_2d_start_sort"), "cls.plt");
    EXPECT_EQ(extractionMarksFile(s, "run_sorted"), "cls.plt");
}

class SelectMarks : public ScratchTest {};

TEST_F(SelectMarks, WrittenAscendingAndReadBack) {
    ASSERT_TRUE(writeMarksFile("m.plt", {7, 3, 12}));
    EXPECT_EQ(slurp("m.plt"), "3\n7\n12\n");
    EXPECT_EQ(readMarksFile("m.plt"), (std::vector<int>{3, 7, 12}));
    spit("odd.plt", "5\nx\n\n0\n-2\n9\r\n");
    EXPECT_EQ(readMarksFile("odd.plt"), (std::vector<int>{5, 9}));
    EXPECT_FALSE(readMarksFile("none.plt").has_value());
    // A directory that cannot be written keeps the old list and says so.
    fs::create_directory("ro");
    spit("ro/m.plt", "1\n");
    ::chmod("ro", 0555);
    if (::access("ro", W_OK) != 0) {
        EXPECT_FALSE(writeMarksFile("ro/m.plt", {2}));
        EXPECT_EQ(slurp("ro/m.plt"), "1\n");
    }
    ::chmod("ro", 0755);
    EXPECT_FALSE(writeMarksFile("", {1}));
    EXPECT_EQ(marksFileRefusal("ro/m.plt"), "Error opening file: ro/m.plt");
}

// The marks file is written through a name no one can plant (the temporary a fresh file of the
// shared marker writer) and read only from a regular file within bounds: a named pipe, a device
// link or a file of gigabytes at its name restore no marks and never stop the page.
TEST_F(SelectMarks, NeitherWrittenThroughAPlantedNameNorReadWithoutBound) {
    spit("precious", "keep me\n");
    fs::create_symlink(dir / "precious", "m.plt.tmp" + std::to_string(::getpid()));
    ASSERT_TRUE(writeMarksFile("m.plt", {4, 2}));
    EXPECT_EQ(slurp("precious"), "keep me\n");
    EXPECT_FALSE(fs::is_symlink("m.plt"));
    EXPECT_EQ(slurp("m.plt"), "2\n4\n");
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_exec);
    for (const placed::Placed& p : placed::kAll) {
        SCOPED_TRACE(p.what);
        placed::place("m.plt", p.kind);
        EXPECT_EQ(placed::watched(10, [&] {
                      if (p.kind == placed::Kind::unreadable && !placed::asNobody()) return 9;
                      return readMarksFile("m.plt").has_value() ? 1 : 0;
                  }),
                  0);
    }
}
