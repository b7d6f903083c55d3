// The reading and writing doors of the front end's files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <regex>

#include "logic_utilities_support.h"
#include "shell/file_door.h"

using namespace gl_test;

namespace {

class FileDoor : public ScratchTest {};

// What a working directory may hold in a file's place, and what the door says of each.
struct PlacedCase {
    const char* what;
    // Puts the case's entry at the given path, or leaves the path empty for the case "nothing".
    std::function<void(const std::string&)> make;
    FileFault fault;
};

// A directory is iterated in no fixed order, so the names are sorted before they are compared.
// Comparing the whole list also reveals a temporary file that stayed behind.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(FileDoor, ReadsOnlyRegularFilesWithinBounds) {
    const PlacedCase cases[] = {
        {"a regular file", [](const std::string& p) { spit(p, "one\ntwo"); }, FileFault::none},
        {"nothing", [](const std::string&) {}, FileFault::missing},
        {"a link to nothing", [](const std::string& p) { fs::create_symlink("nowhere", p); }, FileFault::missing},
        {"a named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, FileFault::notRegular},
        {"a directory", [](const std::string& p) { fs::create_directory(p); }, FileFault::notRegular},
        {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, FileFault::notRegular},
        {"a link to /dev/urandom", [](const std::string& p) { fs::create_symlink("/dev/urandom", p); },
         FileFault::notRegular},
        {"a sparse file of 6 GiB",
         [](const std::string& p) {
             // ftruncate sets the length without writing data, so the file claims 6 GiB while
             // taking hardly any disk space. The off_t operand matters: 6 << 30 does not fit a
             // 32-bit int.
             const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0644);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, off_t{6} << 30), 0);
             ::close(fd);
         },
         FileFault::tooLarge},
        {"a line beyond the line bound",
         [](const std::string& p) { spit(p, "short\n" + std::string(kTextLineLimit + 1, 'x') + "\n"); },
         FileFault::tooLarge},
    };
    for (const PlacedCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = (dir / "picks.txt").string();
        std::error_code ec;
        // The cases share one name, so what the previous case made must go first. For a link this
        // removes the link itself, not /dev/zero behind it.
        fs::remove_all(name, ec);
        c.make(name);
        std::vector<std::string> lines;
        EXPECT_EQ(readFileLines(name, lines), c.fault);
        if (c.fault == FileFault::none) {
            EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
        } else {
            // A failed read hands over no partial result: in the last case "short" is within the
            // bound, yet it is not returned either.
            EXPECT_TRUE(lines.empty());
        }
        // Opening and reading judge different things. A file that is too large still opens, and
        // only reading it whole reports tooLarge; a missing or non-regular one is refused at the
        // open.
        const InputFile in(name);
        EXPECT_EQ(in.isOpen(), c.fault == FileFault::none || c.fault == FileFault::tooLarge);
    }
    // The bound is the caller's: a header's first records of a large file are read.
    spit(dir / "big.hed", std::string(4096, 'h'));
    std::string head;
    // With 4096 bytes in the file and a bound of 1024, readFileText refuses, while readFileHead
    // succeeds with the first 1024. A bound of 8192 exceeds the file, so the head is all 4096
    // bytes.
    EXPECT_EQ(readFileText((dir / "big.hed").string(), head, 1024), FileFault::tooLarge);
    EXPECT_EQ(readFileHead((dir / "big.hed").string(), head, 1024), FileFault::none);
    EXPECT_EQ(head.size(), 1024u);
    EXPECT_EQ(readFileHead((dir / "big.hed").string(), head, 8192), FileFault::none);
    EXPECT_EQ(head.size(), 4096u);
}

TEST_F(FileDoor, SaysAFileThatMayNotBeReadIsNotReadable) {
    // Others may pass through the folder, so the refusal below comes from the file's own mode and
    // not from an unreachable path.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    spit(dir / "other.img", "data");
    fs::permissions(dir / "other.img", fs::perms::owner_write);
    const std::string name = (dir / "other.img").string();
    // Mode bits do not stop root, so the read is tried without privileges. The checks are folded
    // into one number, 0 when all of them hold.
    EXPECT_EQ(asUnprivileged([&] {
                  std::string data;
                  InputFile in(name);
                  return readFileText(name, data) == FileFault::notReadable && !in.isOpen() &&
                                 in.fault() == FileFault::notReadable
                             ? 0
                             : 1;
              }),
              0);
}

TEST_F(FileDoor, AlertTextNamesTheFileAndCutsLongValues) {
    EXPECT_EQ(fileFaultMessage("mics.plt", FileFault::notRegular), "mics.plt: not a regular file");
    // A name of 10 MiB must still give a message of at most 220 bytes, the fault's words included.
    const std::string longName(10 << 20, 'n');
    EXPECT_LE(fileFaultMessage(longName, FileFault::missing).size(), 220u);
    // A cut never splits a character.
    const std::string accents = std::string(199, 'a') + "\xc3\xa9\xc3\xa9";
    // The two accented letters take two bytes each, 203 bytes in all. A cut after byte 200 would
    // fall inside the first of them, so the text ends at 199 before the dots.
    EXPECT_EQ(shownValue(accents), std::string(199, 'a') + "...");
}

TEST_F(FileDoor, WritesANewFileAndRenamesItOverTheTarget) {
    // A link planted in the target's place is replaced, the file it named left as it was.
    spit(dir / "outside", "keep");
    fs::create_symlink(dir / "outside", dir / "mics.plt");
    std::string error;
    ASSERT_TRUE(writeFileText((dir / "mics.plt").string(), "1 3\n", &error)) << error;
    // The rename replaces the directory entry, which is the link, so "outside" is never opened for
    // writing.
    EXPECT_FALSE(fs::is_symlink(dir / "mics.plt"));
    EXPECT_EQ(slurp(dir / "mics.plt"), "1 3\n");
    EXPECT_EQ(slurp(dir / "outside"), "keep");

    // Followed on request (the project file behind a link): the link stays.
    fs::create_symlink(dir / "outside", dir / "project");
    // With follow, the new text reaches the file behind the link. The error pointer may be null
    // when the caller does not want the reason.
    ASSERT_TRUE(writeFileText((dir / "project").string(), "new", nullptr, LinkAtTarget::follow));
    EXPECT_TRUE(fs::is_symlink(dir / "project"));
    EXPECT_EQ(slurp(dir / "outside"), "new");

    // A replaced file keeps its mode.
    fs::permissions(dir / "mics.plt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The target is replaced by a new file, so its mode 0640 has to be carried over to that file.
    ASSERT_TRUE(writeFileText((dir / "mics.plt").string(), "2\n"));
    EXPECT_EQ(fs::status(dir / "mics.plt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Uncommitted, nothing changes and no temporary stays.
    {
        // The object leaves its scope without a commit, so its destructor must drop the temporary
        // that already holds "half".
        ReplacingFile out((dir / "mics.plt").string());
        ASSERT_TRUE(out.isOpen());
        EXPECT_TRUE(out.write("half"));
    }
    EXPECT_EQ(slurp(dir / "mics.plt"), "2\n");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"mics.plt", "outside", "project"}));
}

TEST_F(FileDoor, AFolderThatMayNotBeWrittenFailsWithTheReasonAndChangesNothing) {
    // Others may list and enter the folder but not create in it.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                             fs::perms::others_read);
    spit(dir / "marks.plt", "1\n");
    // The file itself is open to everybody, so writing in place would work. The failure shows that
    // the door needs a new file beside the target, and does not fall back to overwriting.
    fs::permissions(dir / "marks.plt", fs::perms::all);
    const std::string name = (dir / "marks.plt").string();
    EXPECT_EQ(asUnprivileged([&] {
                  std::string error;
                  return !writeFileText(name, "2\n", &error) && error == "Permission denied" ? 0 : 1;
              }),
              0);
    EXPECT_EQ(slurp(dir / "marks.plt"), "1\n");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"marks.plt"}));
}

TEST_F(FileDoor, CreatesOnlyNewFilesAndAppendsOnlyToRegularOnes) {
    // A name that is there, a link to nothing among them, is never created through.
    spit(dir / "outside", "keep");
    fs::create_symlink(dir / "outside", dir / "acc_1.gui");
    fs::create_symlink(dir / "nowhere", dir / "acc_2.gui");
    for (const char* taken : {"acc_1.gui", "acc_2.gui"}) {
        SCOPED_TRACE(taken);
        // Cleared so that the EEXIST checked below can only come from this call.
        errno = 0;
        EXPECT_EQ(createFileExclusively((dir / taken).string(), 0644), -1);
        EXPECT_EQ(errno, EEXIST);
    }
    // acc_2.gui points here; had the create followed the link, this file would now exist.
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    // The last argument asks for a descriptor that can also be read, which the pread below relies
    // on.
    const int fd = createFileExclusively((dir / "acc_3.gui").string(), 0600, true);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "ab", 2), 2);
    char back[2] = {};
    EXPECT_EQ(::pread(fd, back, 2, 0), 2);
    ::close(fd);
    EXPECT_EQ(fs::status(dir / "acc_3.gui").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    std::string error;
    EXPECT_TRUE(appendFileText((dir / "acc_3.gui").string(), "cd", &error)) << error;
    EXPECT_EQ(slurp(dir / "acc_3.gui"), "abcd");
    // A link, a FIFO (never waited on), a directory or nothing in the file's place: refused.
    ASSERT_EQ(::mkfifo((dir / "acc_4.b").c_str(), 0644), 0);
    fs::create_directory(dir / "acc_5.b");
    // Appending neither follows links nor creates files: acc_1.gui is refused although it leads to
    // a regular file, and acc_6.b stays missing.
    const struct {
        const char* name;
        const char* error;
    } refused[] = {{"acc_1.gui", "not a regular file"},
                   {"acc_4.b", "not a regular file"},
                   {"acc_5.b", "not a regular file"},
                   {"acc_6.b", "No such file or directory"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        // Nobody reads from the FIFO, so an open for writing that blocks would hang the test here.
        EXPECT_FALSE(appendFileText((dir / r.name).string(), "x", &error));
        EXPECT_EQ(error, r.error);
    }
    EXPECT_EQ(slurp(dir / "outside"), "keep");
}

// A file opened to be patched in place: as the reading door takes it, and writable.
TEST_F(FileDoor, OpensOnlyARegularFileForPatching) {
    spit(dir / "p.hed", "words");
    // Starts as a fault so that the none expected below must have been set by the call.
    FileFault fault = FileFault::missing;
    std::int64_t size = 0;
    const int fd = openRegularForPatching((dir / "p.hed").string(), fault, &size);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fault, FileFault::none);
    EXPECT_EQ(size, 5);
    // One byte changes and "ords" stays, so the open has not truncated the file.
    EXPECT_EQ(::pwrite(fd, "W", 1, 0), 1);
    ::close(fd);
    EXPECT_EQ(slurp(dir / "p.hed"), "Words");
    ASSERT_EQ(::mkfifo((dir / "pipe.hed").c_str(), 0644), 0);
    fs::create_directory(dir / "folder.hed");
    fs::create_symlink("/dev/zero", dir / "zero.hed");
    // Unlike appending, a link is judged by what it leads to, here a character device.
    for (const char* name : {"pipe.hed", "folder.hed", "zero.hed"}) {
        EXPECT_EQ(openRegularForPatching((dir / name).string(), fault), -1) << name;
        EXPECT_EQ(fault, FileFault::notRegular) << name;
    }
    EXPECT_EQ(openRegularForPatching((dir / "none.hed").string(), fault), -1);
    EXPECT_EQ(fault, FileFault::missing);
}

namespace {

// The opens of gui/ that stay outside the doors, each with its reason: none is a file of a working
// directory read or written by its name.
struct Outside {
    // Path relative to KX_SOURCE_DIR, compared as a whole.
    const char* file;
    // Must stand before any trailing comment on the line, since the search cuts that off.
    const char* text;   // a piece of the line
    const char* reason;
};
// An entry excuses a single line. A second open in the same file needs an entry of its own, even
// when the same text would match.
const Outside kOutsideTheDoors[] = {
    {"gui/store/project_lock.cpp", "O_DIRECTORY", "the lock is taken on the folder itself"},
    {"gui/shell/stopping.cpp", "\"/proc/\"", "a process's state in /proc"},
    {"gui/shell/startup_options.cpp", "osReleasePath", "the system's release file"},
    {"gui/shell/job_scripts.cpp", "\"/dev/null\"", "the null device for a detached job"},
};

}  // namespace

// Every open of a file in gui/ goes through the doors (shell/file_door.cpp), but the few above.
TEST(FileDoorSources, NoFileIsOpenedOutsideTheDoors) {
    // The word boundary and the parenthesis keep longer names out: "::open(" matches, "isOpen("
    // and "openRegularForPatching(" do not.
    const std::regex open(R"((std::(i|o)?fstream\b)|(\bf?open\s*\()|(\bfreopen\s*\()|(\bopenat\s*\()|(\bcreat\s*\())");
    std::vector<bool> used(std::size(kOutsideTheDoors), false);
    std::vector<std::string> outside;
    const fs::path gui = fs::path(KX_SOURCE_DIR) / "gui";
    std::vector<fs::path> sources;
    for (const auto& e : fs::recursive_directory_iterator(gui)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) sources.push_back(e.path());
    }
    std::sort(sources.begin(), sources.end());
    // A wrong folder or a filter that drops the sources would otherwise look like a search that
    // found no stray open.
    ASSERT_GT(sources.size(), 100u);
    for (const fs::path& source : sources) {
        const std::string rel = fs::relative(source, KX_SOURCE_DIR).string();
        // The doors' own opens are the ones the rule allows.
        if (rel == "gui/shell/file_door.cpp") continue;
        std::ifstream in(source);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::size_t code = line.find_first_not_of(" \t");
            // The npos test has to come first, because compare throws when its position lies
            // beyond the line. Blank lines and whole-line comments end here.
            if (code == std::string::npos || line.compare(code, 2, "//") == 0) continue;
            const std::string text = line.substr(0, line.find("//"));
            if (text.find("open") == std::string::npos && text.find("fstream") == std::string::npos) continue;
            if (!std::regex_search(text, open)) continue;
            bool known = false;
            for (std::size_t i = 0; i < std::size(kOutsideTheDoors) && !known; ++i) {
                const Outside& o = kOutsideTheDoors[i];
                // Marking the entry as used keeps it from excusing another line, and setting known
                // ends the loop so that one line uses up one entry.
                if (!used[i] && rel == o.file && text.find(o.text) != std::string::npos) used[i] = known = true;
            }
            // Reported as path, line number and the code without its indentation, so the place can
            // be found from the failure message.
            if (!known) outside.push_back(rel + ":" + std::to_string(number) + ": " + line.substr(code));
        }
    }
    EXPECT_TRUE(outside.empty()) << "opened outside shell/file_door.h:\n"
                                 << ::testing::PrintToString(outside);
    // An entry no line needs any more goes from the table.
    for (std::size_t i = 0; i < used.size(); ++i)
        EXPECT_TRUE(used[i]) << "no longer opened: " << kOutsideTheDoors[i].file << " \"" << kOutsideTheDoors[i].text << "\"";
}
