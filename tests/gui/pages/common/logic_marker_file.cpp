// The marker file of a copy ("<source>.plt"): written whole through a new file renamed over its
// name and removed by its own name, so that a link planted at that name never carries a write or a
// removal to the file it points to.
#include "../../shell/logic_utilities_support.h"
#include "../common/placed_files.h"
#include "pages/common/marker_file.h"

#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace gl_test;

namespace {

bool isLink(const fs::path& p) { return fs::is_symlink(fs::symlink_status(p)); }

// The names in the folder (no temporary file left behind).
std::vector<std::string> namesIn(const fs::path& d) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(MarkerFile, TheNameIsTheSourcesWithPlt) {
    EXPECT_EQ(markerFileName("run_cls"), "run_cls.plt");
    EXPECT_EQ(markerFileName("dir.v2/cls.hed"), "dir.v2/cls.hed.plt");
}

TEST_F(ScratchTest, AMarkerFileReplacesALinkOrAnOldFileAndLeavesTheirTargetsAsTheyWere) {
    fs::create_directories(dir / "work");
    fs::create_directories(dir / "outside");
    const fs::path target = dir / "outside" / "precious";
    spit(target, "keep me\n");
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> plant;
    };
    const std::vector<Case> cases = {
        {"nothing there", [](const fs::path&) {}},
        {"an older marker", [](const fs::path& m) { spit(m, "9\n8\n7\n6\n"); }},
        {"a link to a file outside", [&](const fs::path& m) { fs::create_symlink(target, m); }},
        {"a link to a missing file", [&](const fs::path& m) { fs::create_symlink(dir / "outside" / "new", m); }},
        {"a hard link to a file outside", [&](const fs::path& m) { fs::create_hard_link(target, m); }},
    };
    ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path marker = dir / "work" / "cls.plt";
        c.plant(marker);
        ASSERT_TRUE(writeMarkerFile(marker.string(), "1\n3\n"));
        EXPECT_FALSE(isLink(marker));
        EXPECT_EQ(slurp(marker), "1\n3\n");
        struct stat st {};
        ASSERT_EQ(::lstat(marker.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        EXPECT_EQ(slurp(target), "keep me\n");
        EXPECT_FALSE(fs::exists(dir / "outside" / "new"));
        EXPECT_EQ(namesIn(dir / "work"), std::vector<std::string>{"cls.plt"});
        fs::remove(marker);
    }
}

TEST_F(ScratchTest, AMarkerThatCannotBeWrittenLeavesNothingBehind) {
    // A folder at the name, and a folder that is not there.
    fs::create_directories(dir / "cls.plt");
    EXPECT_FALSE(writeMarkerFile((dir / "cls.plt").string(), "1\n"));
    EXPECT_TRUE(fs::is_directory(dir / "cls.plt"));
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"cls.plt"});
    EXPECT_FALSE(writeMarkerFile((dir / "missing" / "cls.plt").string(), "1\n"));
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"cls.plt"});
}

TEST_F(ScratchTest, TheRemovalTakesTheLinkAndNeverWhatItPointsTo) {
    const fs::path target = dir / "precious";
    spit(target, "keep me\n");
    fs::create_symlink(target, dir / "cls.plt");
    removeMarkerFile((dir / "cls.plt").string());
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "cls.plt")));
    EXPECT_EQ(slurp(target), "keep me\n");
    spit(dir / "cls.plt", "1\n");
    removeMarkerFile((dir / "cls.plt").string());
    EXPECT_FALSE(fs::exists(dir / "cls.plt"));
    removeMarkerFile((dir / "cls.plt").string());   // nothing there: nothing happens
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"precious"});
}

// What stands at a marker's name is read only when it is a regular file within the bounds of a
// list of marks; the read never blocks and never grows without bound.
TEST_F(ScratchTest, AMarkerIsReadOnlyFromARegularFileWithinBounds) {
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_exec);
    const std::map<placed::Kind, FileFault> faults = {
        {placed::Kind::fifo, FileFault::notRegular},   {placed::Kind::devZero, FileFault::notRegular},
        {placed::Kind::directory, FileFault::notRegular}, {placed::Kind::sparse, FileFault::tooLarge},
        {placed::Kind::longLine, FileFault::tooLarge}, {placed::Kind::unreadable, FileFault::notReadable},
    };
    for (const placed::Placed& p : placed::kAll) {
        SCOPED_TRACE(p.what);
        placed::place("cls.plt", p.kind);
        EXPECT_EQ(placed::watched(10, [&] {
                      if (p.kind == placed::Kind::unreadable && !placed::asNobody()) return 9;
                      std::string text = "kept";
                      return readMarkerFile("cls.plt", text) == faults.at(p.kind) && text.empty() ? 0 : 1;
                  }),
                  0);
    }
    std::string text;
    spit(dir / "cls.plt", "3\n7\n");
    EXPECT_EQ(readMarkerFile("cls.plt", text), FileFault::none);
    EXPECT_EQ(text, "3\n7\n");
    EXPECT_EQ(readMarkerFile("gone.plt", text), FileFault::missing);
    EXPECT_EQ(markerReadAlert(std::string(1000, 'c') + ".plt", FileFault::notRegular),
              "Error reading marker plt file:\n" + std::string(200, 'c') + "...: not a regular file");
}
