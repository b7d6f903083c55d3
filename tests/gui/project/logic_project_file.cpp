// The front end's operations on the project file.
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fcntl.h>

#include "../shell/logic_utilities_support.h"
#include "store/project_file.h"
#include "store/project_lock.h"
#include "shell/globals.h"

using namespace gl_test;

namespace {

const std::string kFile = ".korvex_project_XXXXtest01";
const std::string kLong = std::string("0050_LONG: ") + std::string(600, 'q');

// A file as a user might leave it after editing by hand.
const std::vector<std::string> kHandEdited = {
    "0000_SINGLE_PARTICLES_ANALYIS:",
    "! edited by hand",
    "0010_A: plain",
    "0011_B:   padded   ",
    "0012_C: value ! with a comment",
    "!0013_D: behind a bang: x!y",
    "0014_E: dos line\r",
    "0015_F:",
    "0016_G: a:b",
    "0017_H\t: tab in the key",
    kLong,
    "",
    "PAGE_02_001_x: 1",
    "0010_A: a second line of the key",
    "no colon at all",
};

class GuiProjectFile : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        WizardChild = 2;
        iPrefix = "rib3";
    }
    void TearDown() override {
        WizardChild = 0;
        iPrefix.clear();
        ScratchTest::TearDown();
    }
    static std::string text(const std::vector<std::string>& lines) { return joinLines(lines); }
    void put(const std::vector<std::string>& lines) { spit(kFile, text(lines)); }
    std::string now() const { return slurp(kFile); }
};

}  // namespace

TEST_F(GuiProjectFile, ReadsHandEditedLines) {
    put(kHandEdited);
    const std::string raw = now();
    const struct {
        const char* key;
        std::string value;
    } cases[] = {
        {"0010_A", "plain"},  // the first of two lines of the key
        {"0011_B", "padded"},
        {"0012_C", "value"},
        {"!0013_D", "behind a bang: x!y"},  // "!" before ":": key with it, value to the end
        {"0013_D", ""},
        {"0014_E", "dos line"},
        {"0015_F", ""},
        {"0016_G", "a:b"},
        {"0017_H", ""},  // the tab belongs to the key
        {"0017_H\t", "tab in the key"},
        {"0050_LONG", std::string(600, 'q')},
        {"PAGE_02_001_x", "1"},
        {"no colon at all", ""},
        {"0010", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(readProjectFile(kFile, c.key), c.value) << c.key;
    EXPECT_EQ(readProjectFile("", "0010_A"), "");
    EXPECT_EQ(readProjectFile("missing", "0010_A"), "");
    EXPECT_EQ(now(), raw);  // reading changes nothing
    spit("nolf", "A: last line without line feed");
    EXPECT_EQ(readProjectFile("nolf", "A"), "last line without line feed");
}

TEST_F(GuiProjectFile, WriteReplacesEveryLineOfTheKeyAndKeepsTheRest) {
    put(kHandEdited);
    ASSERT_TRUE(writeProjectFile(kFile, "0010_A", "new"));
    std::vector<std::string> expected = kHandEdited;
    std::erase_if(expected, [](const std::string& l) { return l.rfind("0010_A:", 0) == 0; });
    expected.push_back("0010_A: new");
    EXPECT_EQ(now(), text(expected));  // CR, comments, the long line and the empty line kept
    EXPECT_EQ(readProjectFile(kFile, "0010_A"), "new");
    ASSERT_TRUE(writeProjectFile(kFile, "0099_EMPTY", ""));
    EXPECT_EQ(now().substr(now().size() - 13), "0099_EMPTY: \n");

    // A missing file is made with the one line, without the file mark.
    ASSERT_TRUE(writeProjectFile("fresh", "PAGE_01_000_title", "Import"));
    EXPECT_EQ(slurp("fresh"), "PAGE_01_000_title: Import\n");
}

TEST_F(GuiProjectFile, ACrLfFileKeepsItsLineEndsForTheLinesAWriteAdds) {
    spit(kFile, "0010_A: a\r\n0020_B: b\r\n");
    ASSERT_TRUE(writeProjectFile(kFile, "0015_C", "c"));
    ASSERT_TRUE(writeProjectFile(kFile, "0020_B", "new"));
    EXPECT_EQ(slurp(kFile), "0010_A: a\r\n0015_C: c\r\n0020_B: new\r\n");
    EXPECT_EQ(readProjectFile(kFile, "0020_B"), "new");
}

TEST_F(GuiProjectFile, WritesThatCannotBeKeptAreRefused) {
    put(kHandEdited);
    const std::string raw = now();
    const struct {
        std::string file, key, value;
    } refused[] = {
        {"", "0010_A", "x"},
        {kFile, "", "x"},
        {kFile, "0010_A:x", "y"},            // would be read as key 0010_A
        {kFile, "0020_B\n9000_DELETE", "x"},  // would make up a deletion request
        {kFile, "0020_B", "x\n9000_DELETE: rib3_all.hed"},
        {"no/such/dir/file", "0010_A", "x"},
    };
    for (const auto& r : refused) EXPECT_FALSE(writeProjectFile(r.file, r.key, r.value)) << r.key << "|" << r.value;
    EXPECT_EQ(now(), raw);
    // A project file that exists but cannot be read is never replaced by a one-line file.
    fs::create_directory("a_directory");
    EXPECT_FALSE(writeProjectFile("a_directory", "0010_A", "x"));
    EXPECT_TRUE(fs::is_directory("a_directory"));
    // Nor does a FIFO in its place hang the front end.
    ASSERT_EQ(::mkfifo("a_fifo", 0600), 0);
    EXPECT_EQ(readProjectFile("a_fifo", "0010_A"), "");
    EXPECT_FALSE(writeProjectFile("a_fifo", "0010_A", "x"));
    EXPECT_TRUE(fs::is_fifo("a_fifo"));
}

TEST_F(GuiProjectFile, AFailedWriteLeavesTheFileAsItWas) {
    std::vector<std::string> big;
    for (int i = 0; i < 1000; ++i) big.push_back("PAGE_03_" + std::to_string(100 + i) + "_w: value " + std::to_string(i));
    put(big);
    const std::string raw = now();
    // The temporary file cannot grow past a few bytes, so the rewrite fails half-way.
    const int status = inChild([] {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim {64, 64};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        const bool a = writeProjectFile(kFile, "0010_A", "x");
        const bool b = sortProjectFile(kFile, "");
        const bool c = reduceProjectFile(kFile, "PAGE_03_100_w");
        return (a || b || c) ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "a failed rewrite was reported as success";
    EXPECT_EQ(now(), raw);
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename(), kFile) << "left behind";
}

TEST_F(GuiProjectFile, RewriteKeepsTheModeAndALink) {
    put({"0000_SINGLE_PARTICLES_ANALYIS:"});
    ::chmod(kFile.c_str(), 0640);
    fs::create_symlink(kFile, "link");
    ASSERT_TRUE(writeProjectFile("link", "0010_A", "x"));
    EXPECT_TRUE(fs::is_symlink("link"));
    EXPECT_EQ(now(), "0000_SINGLE_PARTICLES_ANALYIS:\n0010_A: x\n");
    struct stat st {};
    ::stat(kFile.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(GuiProjectFile, Sorting) {
    // The page dump convention: entries appended, then the page entries sorted; a result entry
    // written meanwhile stays after the older result entries.
    put({"0000_SINGLE_PARTICLES_ANALYIS:", "0010_A: a", "PAGE_01_002_b: 2", "PAGE_00_001_projectName: p",
         "0005_LATE: l", "PAGE_01_000_title: Import", "PAGE_01_\xe9: high byte", "PAGE_01_001_a: 1"});
    ASSERT_TRUE(sortProjectFile(kFile, "PAGE_"));
    EXPECT_EQ(now(), text({"0000_SINGLE_PARTICLES_ANALYIS:", "0010_A: a", "0005_LATE: l", "PAGE_00_001_projectName: p",
                           "PAGE_01_000_title: Import", "PAGE_01_001_a: 1", "PAGE_01_002_b: 2", "PAGE_01_\xe9: high byte"}));
    // With the empty prefix the whole file is sorted; an empty line rises above the file mark.
    put({"0000_SINGLE_PARTICLES_ANALYIS:", "0020_B: b", "", "PAGE_01_000_title: x", "0010_A: a", "9000_DELETE: z"});
    ASSERT_TRUE(sortProjectFile(kFile, ""));
    EXPECT_EQ(now(), text({"", "0000_SINGLE_PARTICLES_ANALYIS:", "0010_A: a", "0020_B: b", "9000_DELETE: z",
                           "PAGE_01_000_title: x"}));
    // Lines of one key keep their order (the first is the one every reader takes), and each keeps
    // its own line end.
    put({"0440_NEXT: first", "0010_A: a", "0440_NEXT: earlier", "0020_B: b\r"});
    ASSERT_TRUE(sortProjectFile(kFile, ""));
    EXPECT_EQ(now(), text({"0010_A: a", "0020_B: b\r", "0440_NEXT: first", "0440_NEXT: earlier"}));
    EXPECT_EQ(readProjectFile(kFile, "0440_NEXT"), "first");
    // A line cut short of its colon has its whole text for its key and keeps its place behind the
    // lines of that key (ordered by whole texts, it once rose before them and the reader took "").
    put({"0440_NEXT: first", "0440_NEXT0: other", "0440_NEXT"});
    ASSERT_TRUE(sortProjectFile(kFile, ""));
    EXPECT_EQ(now(), text({"0440_NEXT: first", "0440_NEXT", "0440_NEXT0: other"}));
    EXPECT_EQ(readProjectFile(kFile, "0440_NEXT"), "first");
    // A sorted file is left alone (same inode: not rewritten).
    const auto inode = [] {
        struct stat st {};
        ::stat(kFile.c_str(), &st);
        return st.st_ino;
    };
    const auto before = inode();
    ASSERT_TRUE(sortProjectFile(kFile, ""));
    EXPECT_EQ(inode(), before);
    EXPECT_FALSE(sortProjectFile("", ""));
    EXPECT_TRUE(sortProjectFile("missing", ""));
    EXPECT_FALSE(fs::exists("missing"));
}

TEST_F(GuiProjectFile, RemovingEntries) {
    const std::vector<std::string> lines = {
        "0000_SINGLE_PARTICLES_ANALYIS:", "0010_A: a",         "0010_AB: ab",         "PAGE_00_001_projectName: p",
        "PAGE_02_000_title: t",           "PAGE_02_005_runButtonName: r", "PAGE_02_105_runButtonName: s",
        "PAGE_02_006_runButtonNameX: x",  "PAGE_12_000_title: u", "PAGE_02_007_other: runButtonName",
    };
    auto without = [&](std::initializer_list<int> gone) {
        std::vector<std::string> out;
        for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
            if (std::find(gone.begin(), gone.end(), i) == gone.end()) out.push_back(lines[i]);
        }
        return text(out);
    };
    put(lines);
    EXPECT_TRUE(reduceProjectFile(kFile, "0010_A"));
    EXPECT_EQ(now(), without({1}));

    put(lines);
    EXPECT_TRUE(erodeProjectFile(kFile, 2));
    EXPECT_EQ(now(), without({4, 5, 6, 7, 9}));
    put(lines);
    EXPECT_FALSE(erodeProjectFile(kFile, 0));  // page 0 is never eroded
    EXPECT_EQ(now(), without({}));

    put(lines);
    WizardChild = 2;
    EXPECT_TRUE(removeEntryFromProjectFile(kFile, "runButtonName"));  // any ordinal, the exact name
    EXPECT_EQ(now(), without({5, 6}));
    WizardChild = 0;
    EXPECT_FALSE(removeEntryFromProjectFile(kFile, "title"));
    WizardChild = 2;
    EXPECT_FALSE(removeEntryFromProjectFile("missing", "title"));
    EXPECT_FALSE(fs::exists("missing"));

    EXPECT_FALSE(reduceProjectFile("", "x"));
    EXPECT_FALSE(reduceProjectFile(kFile, ""));
    EXPECT_TRUE(reduceProjectFile("missing", "x"));
    EXPECT_FALSE(fs::exists("missing"));
    EXPECT_FALSE(erodeProjectFile("", 2));
}

TEST_F(GuiProjectFile, OrdinalOfAnEntry) {
    put({"PAGE_02_003_title: t", "PAGE_04_105_runButtonName: r", "PAGE_04_106_runButtonNameX: x",
         "PAGE_04_107_runButtonName: again"});
    const struct {
        std::string name;
        int page, ordinal;
    } cases[] = {{"runButtonName", 4, 105}, {"runButtonNameX", 4, 106}, {"runButton", 4, 0}, {"title", 2, 3},
                 {"runButtonName", 2, 0}, {"", 4, 0}};
    for (const auto& c : cases) EXPECT_EQ(indexProjectFile(kFile, c.name, c.page), c.ordinal) << c.name << " " << c.page;
    EXPECT_EQ(indexProjectFile("missing", "title", 2), 0);
}

TEST_F(GuiProjectFile, DeletionRequestsTouchOnlyTheProjectsOwnFreeImages) {
    fs::create_directory("sub");
    fs::create_directory("../kx_outside_" + dir.filename().string());
    const std::string outside = "../kx_outside_" + dir.filename().string() + "/rib3_out";
    for (const std::string& base : std::vector<std::string>{"rib3_tmp", "rib3_kept", "other_tmp", "sub/rib3_s", "rib3_noimg", "dir.d/rib3_x",
                                   outside}) {
        fs::create_directories(fs::path(base).parent_path().empty() ? "." : fs::path(base).parent_path());
        spit(base + ".hed", "h");
        if (base != "rib3_noimg") spit(base + ".img", "i");
    }
    put({"0000_SINGLE_PARTICLES_ANALYIS:", "0040_PARTICLES: rib3_kept.hed", "9000_DELETE: rib3_tmp.hed",
         "9000_DELETE: rib3_kept.img",       // another entry still names it
         "9000_DELETE: other_tmp.hed",       // not the project's file name
         "9000_DELETE: " + outside + ".hed",  // outside the working directory
         "9000_DELETE: sub/../sub/rib3_s",    // inside, written roundabout
         "9000_DELETE: rib3_noimg.hed",       // half a pair: nothing deleted
         "9000_DELETE: dir.d/rib3_x",         // the "." of the directory is no extension
         "9000_DELETE: ", "9000_DELETEX: not a request", "PAGE_02_000_title: t"});
    ASSERT_TRUE(clean9000ProjectFile(kFile));
    EXPECT_EQ(now(), text({"0000_SINGLE_PARTICLES_ANALYIS:", "0040_PARTICLES: rib3_kept.hed", "9000_DELETEX: not a request",
                           "PAGE_02_000_title: t"}));
    const struct {
        std::string file;
        bool exists;
    } after[] = {{"rib3_tmp.hed", false}, {"rib3_tmp.img", false}, {"rib3_kept.hed", true}, {"rib3_kept.img", true},
                 {"other_tmp.img", true}, {outside + ".img", true}, {"sub/rib3_s.hed", false}, {"sub/rib3_s.img", false},
                 {"rib3_noimg.hed", true}, {"dir.d/rib3_x.hed", false}};
    for (const auto& a : after) EXPECT_EQ(fs::exists(a.file), a.exists) << a.file;
    fs::remove_all("../kx_outside_" + dir.filename().string());

    // Without a project prefix nothing is deleted; the requests go all the same.
    spit("rib3_tmp.hed", "h");
    spit("rib3_tmp.img", "i");
    put({"9000_DELETE: rib3_tmp"});
    iPrefix.clear();
    ASSERT_TRUE(clean9000ProjectFile(kFile));
    EXPECT_EQ(now(), "");
    EXPECT_TRUE(fs::exists("rib3_tmp.img"));
    WizardChild = 0;
    EXPECT_FALSE(clean9000ProjectFile(kFile));
    WizardChild = 2;
    EXPECT_FALSE(clean9000ProjectFile("missing"));
}

TEST_F(GuiProjectFile, APairIsRemovedOnlyUnderTheRuleAndThePairsLeftAreNamed) {
    for (const char* base : {"rib3_a", "rib3_b", "other"}) {
        spit(std::string(base) + ".hed", "h");
        spit(std::string(base) + ".img", "i");
    }
    put({"6000_LAST_3D: rib3_a", "0460_LAST_3D_STARTUP: rib3_b", "9000_DELETE: other", "9000_DELETE: rib3_b"});
    EXPECT_EQ(removeProjectPair(kFile, "rib3_b", "6000_LAST_3D"), PairRemoval::left);   // 0460 names it
    EXPECT_EQ(removeProjectPair(kFile, "rib3_a", ""), PairRemoval::left);               // 6000 names it
    EXPECT_EQ(removeProjectPair(kFile, "rib3_a", "6000_LAST_3D"), PairRemoval::removed);
    EXPECT_EQ(removeProjectPair(kFile, "rib3_a", "6000_LAST_3D"), PairRemoval::absent);
    EXPECT_EQ(removeProjectPair(kFile, "", "6000_LAST_3D"), PairRemoval::absent);
    std::vector<std::string> left;
    ASSERT_TRUE(clean9000ProjectFile(kFile, &left));
    EXPECT_EQ(left, (std::vector<std::string>{"other", "rib3_b"}));
    EXPECT_TRUE(fs::exists("other.img"));
    EXPECT_TRUE(fs::exists("rib3_b.img"));
}

TEST_F(GuiProjectFile, Banners) {
    const std::string bar(75, '=');
    EXPECT_EQ(loadProjectFileSuccess(), "\n\n" + bar + "\n\nSuccessfully loaded previous results.\n\n" + bar + "\n\n");
    EXPECT_EQ(loadProjectFileFailure(),
              "\n\n" + bar + "\n\nLoading old results failed. Appropriate information is missing.\n\n" + bar + "\n\n");
}

TEST_F(GuiProjectFile, TheLockIsAFlockOnTheDirectory) {
    std::optional<DirectoryLock> held;
    held.emplace(dir.string());
    ASSERT_TRUE(held->locked());
    // Any other open of the directory is excluded, as flock(1) on it would be.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), -1);
    EXPECT_FALSE(DirectoryLock(dir.string(), 0.05).locked());
    held.reset();
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
    EXPECT_TRUE(DirectoryLock(".", 0.05).locked());
    EXPECT_FALSE(DirectoryLock("no_such_dir", 0.05).locked());
    EXPECT_EQ(directoryOfFile("x"), ".");
    EXPECT_EQ(directoryOfFile("/x"), "/");
    EXPECT_EQ(directoryOfFile("a/b/x"), "a/b");
}

TEST_F(GuiProjectFile, AWholeDumpInOneRewriteEqualsOneWriteAfterTheOther) {
    const std::vector<std::pair<std::string, std::string>> dump = {
        {"PAGE_02_000_title", "Import"}, {"PAGE_02_001_a", "1"},  {"0010_A", "result"},
        {"PAGE_02_001_a", "again"},      {"PAGE_02_002_b", ""},   {"PAGE_02_003_runButtonName", "Run"}};
    for (const char* prefix : {"PAGE_", "", static_cast<const char*>(nullptr)}) {
        put(kHandEdited);
        for (const auto& [k, v] : dump) ASSERT_TRUE(writeProjectFile(kFile, k, v));
        if (prefix) {
            ASSERT_TRUE(sortProjectFile(kFile, prefix));
        }
        const std::string oneByOne = now();
        put(kHandEdited);
        ASSERT_TRUE(writeProjectFileEntries(kFile, dump, prefix));
        EXPECT_EQ(now(), oneByOne) << (prefix ? prefix : "no sort");
    }
    const std::string before = now();
    EXPECT_FALSE(writeProjectFileEntries(kFile, {{"PAGE_02_004_c", "fine"}, {"PAGE_02_005_d", "x\ny"}}, "PAGE_"));
    EXPECT_EQ(now(), before);  // nothing of a refused dump is written
    ASSERT_TRUE(writeProjectFileEntries("fresh", {{"PAGE_01_000_title", "t"}}, "PAGE_"));
    EXPECT_EQ(slurp("fresh"), "PAGE_01_000_title: t\n");
}
