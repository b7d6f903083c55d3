// The projects of a working directory as the start page lists, creates, renames and removes them,
// and the rules of the file-name prefix.
#include "store/project_list.h"
#include "store/project_lock.h"

#include "shell/environment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class ProjectListTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kx_projects_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_ = frontEnv();
    }
    void TearDown() override {
        frontEnv() = saved_;
        fs::remove_all(dir_);
    }
    void file(const std::string& name, const std::string& content) {
        std::ofstream(dir_ / name, std::ios::binary) << content;
    }
    std::string read(const std::string& name) {
        std::ifstream in(name[0] == '/' ? fs::path(name) : dir_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string d() const { return dir_.string(); }
    fs::path dir_;
    FrontEnv saved_;
};

TEST_F(ProjectListTest, ListingSortsByNameAndSkipsWhatIsNoProject) {
    file(".korvex_project_XXXX000002", std::string(kProjectNameKey) + "ribosome\n" + kProjectPrefixKey + "rs\n");
    file(".korvex_project_XXXX000010", std::string(kProjectNameKey) + "beta\r\n" + kProjectPrefixKey + "b\r\n");
    file(".korvex_project_XXXX000001", std::string(kProjectNameKey) + "ribo\n");
    file(".korvex_project_XXXX000003", std::string(kProjectPrefixKey) + "alone\n");
    file(".korvex_project_XXXX000004", "0000_SINGLE_PARTICLES_ANALYIS:\n");   // neither line: no project
    file(".korvex_projectX", std::string(kProjectNameKey) + "other\n");        // not a project file
    fs::create_directory(dir_ / ".korvex_project_dir");
    ASSERT_EQ(::mkfifo((dir_ / ".korvex_project_XXXX000005").c_str(), 0600), 0);   // cannot be read

    const ProjectListing l = readProjectEntries(d());
    ASSERT_EQ(l.entries.size(), 4U);
    EXPECT_EQ(l.entries[0].name, "");          // a prefix alone
    EXPECT_EQ(l.entries[0].prefix, "alone");
    EXPECT_EQ(l.entries[1].name, "beta");      // carriage returns dropped
    EXPECT_EQ(l.entries[1].prefix, "b");
    EXPECT_EQ(l.entries[2].name, "ribo");      // before the longer name it begins
    EXPECT_EQ(l.entries[2].prefix, "");
    EXPECT_EQ(l.entries[3].name, "ribosome");
    EXPECT_EQ(l.entries[3].file, ".korvex_project_XXXX000002");
    EXPECT_EQ(l.unreadable, std::vector<std::string>{".korvex_project_XXXX000005"});

    // The listing order is numeric: 2 before 10; the name line compares as the listing reads it.
    const std::vector<std::string> files = projectFilesOf(d());
    EXPECT_EQ(files.front(), ".korvex_project_XXXX000001");
    EXPECT_EQ(projectFileWithName(d(), "beta"), ".korvex_project_XXXX000010");
    bool unreadable = false;
    EXPECT_EQ(projectFileWithName(d(), "ribosome", &unreadable), ".korvex_project_XXXX000002");
    EXPECT_EQ(projectFileWithName(d(), "ribos"), "");
    EXPECT_EQ(projectFileWithName(d(), "nothing", &unreadable), "");
    EXPECT_TRUE(unreadable);
}

// A rewrite's temporary beside a project file (one under way, or left by a rewrite cut off) is no
// project of its own, and a file removed between the folder's listing and its read (another
// session's removal; here a link to nothing) is gone, not unreadable: neither is listed or said.
TEST_F(ProjectListTest, ListingPassesOverRewritesAndFilesRemovedMeanwhile) {
    const std::string head = std::string(kProjectNameKey) + "ribosome\n" + kProjectPrefixKey + "rs\n";
    file(".korvex_project_XXXX000002", head);
    file(std::string(kProjectRewriteStem) + "_a1B2c3", head);
    fs::create_symlink(dir_ / "nowhere", dir_ / ".korvex_project_XXXX000007");

    const ProjectListing l = readProjectEntries(d());
    ASSERT_EQ(l.entries.size(), 1U);
    EXPECT_EQ(l.entries[0].file, ".korvex_project_XXXX000002");
    EXPECT_TRUE(l.unreadable.empty()) << l.unreadable.front();
    EXPECT_EQ(projectFilesOf(d()), (std::vector<std::string>{".korvex_project_XXXX000002", ".korvex_project_XXXX000007"}));
    bool unreadable = true;
    EXPECT_EQ(projectFileWithName(d(), "nothing", &unreadable), "");
    EXPECT_FALSE(unreadable);
    // A rename rewrites the project itself and leaves no temporary behind.
    ASSERT_TRUE(fs::remove(dir_ / (std::string(kProjectRewriteStem) + "_a1B2c3")));
    ASSERT_TRUE(updateProjectFileLine(d() + "/.korvex_project_XXXX000002", kProjectNameKey, "ribo"));
    EXPECT_EQ(readProjectEntries(d()).entries.at(0).name, "ribo");
    EXPECT_EQ(projectFilesOf(d()).size(), 2U);
}

TEST_F(ProjectListTest, CreatingIsExclusiveWithTheThreeFirstLines) {
    const std::string created = createProjectFile(d(), "ribo", "r1");
    ASSERT_FALSE(created.empty());
    EXPECT_EQ(fs::path(created).parent_path(), dir_);
    EXPECT_EQ(fs::path(created).filename().string().rfind(".korvex_project_XXXX", 0), 0U);
    EXPECT_EQ(read(created),
              "0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: ribo\nPAGE_00_002_prefixName: r1\n");
    // A name that is taken is never overwritten.
    frontEnv().temporaryStem = "fixed1";
    file(".korvex_project_XXXXfixed1", "someone else's\n");
    EXPECT_EQ(createProjectFile(d(), "beta", "b"), "");
    EXPECT_EQ(read(".korvex_project_XXXXfixed1"), "someone else's\n");
    fs::remove(dir_ / ".korvex_project_XXXXfixed1");
    EXPECT_EQ(createProjectFile(d(), "beta", "b"), d() + "/.korvex_project_XXXXfixed1");
}

TEST_F(ProjectListTest, NamesAndPrefixesWithLineEndsOrControlCharactersMakeNoLines) {
    const std::pair<const char*, const char*> refused[] = {
        {"demo\n9000_DELETE: victim.hed", "p"}, {"demo", "p\n9000_DELETE: victim.hed"},
        {"demo\r", "p"}, {"de\tmo", "p"}, {"demo", "p\x7f"}, {"demo\x1b[2J", "p"},
    };
    for (auto [name, prefix] : refused) {
        EXPECT_FALSE(projectTextAllowed(name) && projectTextAllowed(prefix)) << name << prefix;
        EXPECT_EQ(createProjectFile(d(), name, prefix), "") << name << prefix;
    }
    EXPECT_TRUE(projectFilesOf(d()).empty());
    EXPECT_TRUE(projectTextAllowed("ribosome 80S (caf\xc3\xa9)"));
    file(".korvex_project_XXXX000001", "0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: ribo\n");
    const std::string f = d() + "/.korvex_project_XXXX000001";
    for (const char* value : {"two\nlines", "cr\r", "tab\t", "del\x7f"})
        EXPECT_FALSE(updateProjectFileLine(f, kProjectNameKey, value)) << value;
    EXPECT_EQ(read(f), "0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: ribo\n");
}

TEST_F(ProjectListTest, RenamingRewritesTheSameFileInPlace) {
    file(".korvex_project_XXXX000001",
         "0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: ribo\nPAGE_00_002_prefixName: r1\n"
         "PAGE_03_777_jobStatus: running\n0100_X: y\n");
    const std::string f = d() + "/.korvex_project_XXXX000001";
    ASSERT_TRUE(updateProjectFileLine(f, kProjectNameKey, "ribosome"));
    ASSERT_TRUE(updateProjectFileLine(f, "PAGE_00_003_extra: ", "e"));
    EXPECT_EQ(read(f),
              "0000_SINGLE_PARTICLES_ANALYIS:\nPAGE_00_001_projectName: ribosome\nPAGE_00_002_prefixName: r1\n"
              "PAGE_03_777_jobStatus: running\n0100_X: y\nPAGE_00_003_extra: e\n");
    EXPECT_EQ(projectFilesOf(d()).size(), 1U);   // no second file, no stray temporary
    EXPECT_FALSE(updateProjectFileLine(d() + "/missing", kProjectNameKey, "x"));
}

TEST_F(ProjectListTest, PendingJobsAreThoseCreatedOrRunning) {
    const std::pair<const char*, bool> cases[] = {
        {"PAGE_05_777_jobStatus: created\n", true},
        {"PAGE_12_777_jobStatus: running\r\n", true},
        {"PAGE_05_777_jobStatus: completed\n", false},
        {"PAGE_05_777_jobStatus: failure\n", false},
        {"PAGE_05_778_jobOutput: running\n", false},
        {"0100_NOTE: PAGE_05_777_jobStatus: running\n", false},
        {"", false},
    };
    for (auto [text, pending] : cases) {
        file(".korvex_project_XXXXjob", std::string("PAGE_00_001_projectName: p\n") + text);
        EXPECT_EQ(projectHasPendingJob(d() + "/.korvex_project_XXXXjob"), pending) << text;
    }
    EXPECT_FALSE(projectHasPendingJob(d() + "/none"));
}

TEST_F(ProjectListTest, PrefixLosesEveryForbiddenCharacter) {
    const std::pair<const char*, const char*> cases[] = {
        {"a/b.c", "abc"}, {"my/run", "myrun"}, {"x\\y:z?w\"<>|*", "xyzw"}, {"run.1", "run1"}, {"plain_1-2", "plain_1-2"},
        // "!" starts a comment when a page reads a key back, "$" makes every answer holding the
        // name a refused one; line ends and other control characters would become lines of
        // their own in the project file.
        {"a!b", "ab"}, {"$p", "p"}, {"x\ny\r\tz\x7f", "xyz"}, {"demo\n9000_DELETE: victim", "demo9000_DELETE victim"},
    };
    for (auto [typed, kept] : cases) {
        EXPECT_EQ(filteredPrefix(typed), kept) << typed;
        EXPECT_EQ(prefixAllowed(typed), std::string(typed) == kept) << typed;
    }
    EXPECT_EQ(prefixCharactersMessage(),
              "Since the prefix is used to build file names\nthe following characters are not allowed:\n\n"
              "\\ / < > | \" : ? * . ! $\n\nnor line ends or other control characters.");
}

}  // namespace
