// Logical names, the installation root, the working directory and the driver-file names.
#include "base/unx_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/unx_io_lib.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// Opening the stream truncates an existing file, so a second call replaces the old text. The
// stream closes on return, so the text is on disk before the next lookup reads it.
void spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Cuts trailing blanks only. Leading blanks stay, so a case such as "  nope:file.txt" can prove
// that they are kept. An all-blank text gives npos and becomes empty.
std::string trimmed(const std::string& s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// A fresh working directory "work" and an installation root "root" beside it.
class LogicalNames : public testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = fs::current_path();
        // The process id and the test's name make the path unique, so tests running in parallel
        // processes do not share files.
        base_ = fs::temp_directory_path() / ("kx_lognames_" + std::to_string(getpid()) + "_" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base_);
        fs::create_directories(base_ / "work");
        fs::create_directories(base_ / "root");
        root_ = (base_ / "root").string();
        // The file mixes a comment line, indentation, trailing blanks and "kxx:", which shares its
        // first letters with "kx:". A path under /wrong/ in a result would show that only part of
        // a name was matched.
        spit(base_ / "root" / "lognames_unx.drv",
             "! logical names\n"
             "kx:       $KORVEX_ROOT/\n"
             "   zuno:  $KORVEX_ROOT/zuno/   \n"
             "kxx:      /wrong/\n"
             "mpi:      /usr/bin/\n"
             "ds:       $KORVEX_ROOT/ds/\n");
        // The text is copied into old_root_ before setenv, because setenv may invalidate the
        // pointer getenv returned.
        const char* old = std::getenv("KORVEX_ROOT");
        had_root_ = old != nullptr;
        if (had_root_) old_root_ = old;
        setenv("KORVEX_ROOT", root_.c_str(), 1);
        // "work" holds no lognames.drv at this point, so lookups start from the root file until a
        // test writes a local one.
        fs::current_path(base_ / "work");
    }
    void TearDown() override {
        // Leave the directory before remove_all deletes it; otherwise the process would be left in
        // a working directory that no longer exists.
        fs::current_path(old_cwd_);
        if (had_root_) {
            setenv("KORVEX_ROOT", old_root_.c_str(), 1);
        } else {
            unsetenv("KORVEX_ROOT");
        }
        fs::remove_all(base_);
    }

    // The '#' fill makes places that lognames did not write visible to the caller, and the size
    // check proves that the text keeps its length.
    static std::string resolve(const std::string& name, std::size_t size = 300) {
        std::string out(size, '#');
        lognames(name, out);
        EXPECT_EQ(out.size(), size);
        return out;
    }

    fs::path base_;
    fs::path old_cwd_;
    std::string root_;
    std::string old_root_;
    bool had_root_ = false;
};

TEST_F(LogicalNames, ResolvesFromTheRootFile) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"kx:korvex.dim", root_ + "/korvex.dim"},  // the root's "/" and the line's "/" do not double
        {"zuno:fx2fx.auto", root_ + "/zuno/fx2fx.auto"},
        {"  kx:   korvex.dim  ", root_ + "/korvex.dim"},  // blanks around the prefix do not count
        {"mpi:mpiexec", "/usr/bin/mpiexec"},
        {"c:\\data\\run.hed", "c:\\data\\run.hed"},  // colon and backslash: no logical name
        {":run.hed", ":run.hed"},
        {"run.hed", "run.hed"},
        {"  run.hed", "run.hed"},
        {"KX:korvex.dim", "KX:korvex.dim"},  // case counts
        {"x:korvex.dim", "x:korvex.dim"},    // a line for "kx:" is no line for "x:"
        {"nope:file.txt", "nope:file.txt"},
        {"  nope:file.txt", "  nope:file.txt"},  // unknown: as given, only trimmed
    };
    for (const Case& c : cases) {
        const std::string out = resolve(c.in);
        EXPECT_EQ(trimmed(out), c.out) << c.in;
        EXPECT_EQ(out.find('#'), std::string::npos) << "blank-padded: " << c.in;
    }
}

TEST_F(LogicalNames, LocalFileWinsAndFallsBackToTheRoot) {
    // The relative path lands in "work". "kx:" is in both files and the local line wins, "zuno:"
    // is only in the root file, and "other:" is only in the local one.
    spit("lognames.drv", "! local\nkx: /tmp/test/\nother: /x/\n");
    EXPECT_EQ(trimmed(resolve("kx:korvex.dim")), "/tmp/test/korvex.dim");
    EXPECT_EQ(trimmed(resolve("zuno:a.auto")), root_ + "/zuno/a.auto");
    EXPECT_EQ(trimmed(resolve("other:y")), "/x/y");
    // Nothing is kept between calls: an edit counts at once.
    spit("lognames.drv", "kx: /changed/\n");
    EXPECT_EQ(trimmed(resolve("kx:korvex.dim")), "/changed/korvex.dim");
    // A lookup must leave unit 80 closed.
    EXPECT_FALSE(unit_is_open(80));
}

TEST_F(LogicalNames, SameBufferAndBlankInput) {
    std::string name = "kx:commands.dat";
    // The result replaces the shorter input in the same text, so the text needs spare room before
    // the call.
    name.resize(200, ' ');
    lognames(name, name);
    EXPECT_EQ(trimmed(name), root_ + "/commands.dat");
    EXPECT_EQ(name.size(), 200u);

    std::string out(20, '#');
    lognames("    ", out);
    EXPECT_EQ(out, std::string(20, '#'));  // untouched
}

TEST_F(LogicalNames, RootDirectoryAndDriverFileNames) {
    std::string root(100, '#');
    getrootkx(root);
    EXPECT_EQ(trimmed(root), root_ + "/");
    EXPECT_EQ(root.size(), 100u);

    std::string dir(300, '#');
    defdir(dir);
    EXPECT_EQ(trimmed(dir), fs::current_path().string() + "/");

    std::string name(30, '#');
    get_filename_drv_icm(name);
    // The fixed names fill the text with blanks: 14 characters and 16 blanks here, 16 characters
    // and 14 blanks for the next name.
    EXPECT_EQ(name, "driver_unx.drv                ");
    get_filename_drv_lognames(name);
    EXPECT_EQ(name, "lognames_unx.drv              ");
    std::string drv(300, '#');
    get_filename_drv_korvex(drv);
    EXPECT_EQ(trimmed(drv), root_ + "/korvex_unx.drv");

    std::string path = "/a/b  ";
    getuncpath(path);
    // The path comes back as it was, trailing blanks included.
    EXPECT_EQ(path, "/a/b  ");
}

// The logical-name file the project installs.
TEST(InstalledLogicalNames, RootFileResolvesTheSuitesNames) {
    // KX_TEST_ROOT takes precedence over the root compiled in as KX_INSTALL_ROOT. The skip below
    // comes before the environment or the working directory is changed, so it has nothing to
    // restore.
    const char* env = std::getenv("KX_TEST_ROOT");
    const fs::path root = env != nullptr ? fs::path(env) : fs::path(KX_INSTALL_ROOT);
    if (!fs::exists(root / "lognames_unx.drv")) GTEST_SKIP() << "installation root not installed";
    const fs::path old_cwd = fs::current_path();
    const fs::path work = fs::temp_directory_path() / ("kx_lognames_inst_" + std::to_string(getpid()));
    fs::create_directories(work);
    // A directory of its own keeps a stray lognames.drv in the starting directory from overriding
    // the installed file.
    fs::current_path(work);
    const char* old = std::getenv("KORVEX_ROOT");
    const std::string saved = old != nullptr ? old : "";
    setenv("KORVEX_ROOT", root.c_str(), 1);

    struct Case {
        std::string in, out;
    };
    const std::string r = root.string();
    for (const Case& c : {Case{"kx:korvex.dim", r + "/korvex.dim"}, Case{"zuno:x.auto", r + "/zuno/x.auto"},
                          Case{"fx2fx:fx2fx.e", r + "/fx2fx/fx2fx.e"}, Case{"threed:volcmp.e", r + "/threed/volcmp.e"},
                          Case{"misc:opsearch.e", r + "/misc/opsearch.e"}, Case{"mpi:mpirun", "/usr/bin/mpirun"}}) {
        std::string out(400, ' ');
        lognames(c.in, out);
        EXPECT_EQ(trimmed(out), c.out) << c.in;
    }

    // After setenv, old serves only as a "was set" flag; the value itself comes from the copy in
    // saved.
    if (old != nullptr) {
        setenv("KORVEX_ROOT", saved.c_str(), 1);
    } else {
        unsetenv("KORVEX_ROOT");
    }
    fs::current_path(old_cwd);
    fs::remove_all(work);
}

}  // namespace
}  // namespace kx
