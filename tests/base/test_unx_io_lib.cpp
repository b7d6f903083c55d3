// Numbered text units: unit numbers, opening, record input and output, direct access,
// existence tests and the whole-file operations.
#include "base/unx_io_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "../common/capture.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

using kx::testing_common::printed;

// Reads the bytes as they are, so line ends are compared too. A file that cannot be opened gives
// an empty text, the same as an empty file.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Each test works in a fresh directory, with an installation root that holds only a
// logical-name file (the existence tests resolve logical names).
class Units : public testing::Test {
protected:
    // The directory is named after the process and the test and becomes the working directory, so
    // the relative names in the tests stay inside it. The logical-name file is written before
    // KORVEX_ROOT points to its directory.
    void SetUp() override {
        old_cwd_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("kx_units_" + std::to_string(getpid()) + "_" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "root");
        spit(dir_ / "root" / "lognames_unx.drv", "kx:  $KORVEX_ROOT/\n");
        const char* old = std::getenv("KORVEX_ROOT");
        had_root_ = old != nullptr;
        if (had_root_) old_root_ = old;
        setenv("KORVEX_ROOT", (dir_ / "root").c_str(), 1);
        fs::current_path(dir_);
    }
    // Units 5 and 6 stay open, as they are the standard input and output. The others may still be
    // open when a test ends and are closed before their files go, and the process leaves the
    // directory before it is deleted.
    void TearDown() override {
        for (std::int64_t u = 1; u <= 100; ++u) {
            if (u != 5 && u != 6) close_unit(u);
        }
        fs::current_path(old_cwd_);
        if (had_root_) {
            setenv("KORVEX_ROOT", old_root_.c_str(), 1);
        } else {
            unsetenv("KORVEX_ROOT");
        }
        fs::remove_all(dir_);
    }

    // Opens a text file for reading and writing; the unit it got.
    std::int64_t open_rw(const std::string& name, const std::string& status = "UNKNOWN",
                         std::int64_t unit = 20) {
        // unit is a copy of the preferred number that open_text may change, so a test has to go on
        // with the returned number.
        std::int64_t ierr = -1;
        open_text(unit, name, status, false, false, ierr);
        EXPECT_EQ(ierr, 0) << name;
        return unit;
    }

    fs::path dir_;
    fs::path old_cwd_;
    std::string old_root_;
    bool had_root_ = false;
};

// ---- unit numbers ------------------------------------------------------------------------------

TEST_F(Units, LunFreeStartsAtPreferredOrTenAndSkipsOpenUnits) {
    std::int64_t in = 0, out = 0;
    getiolun(in, out);
    EXPECT_EQ(in, 5);
    EXPECT_EQ(out, 6);

    struct Case {
        std::int64_t preferred, expected;
    };
    // The preferred numbers 0, -3, 100 and 150 are not taken and start the search at 10, while 37
    // and 99 are kept. Number 5 is in range but open, as is 6, so the search goes on to 7.
    for (const Case c : {Case{0, 10}, Case{150, 10}, Case{-3, 10}, Case{100, 10}, Case{37, 37},
                         Case{99, 99}, Case{5, 7}}) {
        std::int64_t u = c.preferred;
        lun_free(u);
        EXPECT_EQ(u, c.expected) << "preferred " << c.preferred;
    }
    for (std::int64_t want : {37, 38, 39}) {
        EXPECT_EQ(open_rw("f" + std::to_string(want), "UNKNOWN", want), want);
    }
    std::int64_t u = 37;
    // 37, 38 and 39 were opened just above, so the search stops at 40.
    lun_free(u);
    EXPECT_EQ(u, 40);
}

TEST_F(Units, LunFreeWithEveryUnitBusyIsFatal) {
    const auto fill_all = [] {
        // This runs in the child process of EXPECT_EXIT, so neither the exit nor the opened units
        // reach the test itself. Units 5 and 6 are passed over because they are open already.
        for (std::int64_t u = 1; u <= 100; ++u) {
            std::int64_t unit = u;
            std::int64_t ierr = 0;
            if (u != 5 && u != 6) open_text(unit, "busy" + std::to_string(u), "UNKNOWN", false, false, ierr);
        }
        std::int64_t unit = 10;
        lun_free(unit);
    };
    EXPECT_EXIT(fill_all(), testing::ExitedWithCode(1), "");
}

// ---- opening -----------------------------------------------------------------------------------

TEST_F(Units, OpenFileReportsEachRefusalOnUnitSix) {
    spit("exists.txt", "x\n");
    fs::create_directory("adir");
    struct Case {
        std::string name, status, access;
        std::int64_t recl;
        std::string message;  // empty: the open succeeds
    };
    // The first two rows must not create a.txt, or NEW in the third would be refused. A status in
    // small letters is unknown, while leading blanks do no harm. Direct access needs a record
    // length above 0; sequential access goes with 0.
    const Case cases[] = {
        {"a.txt", "new", "SEQUENTIAL", 0, " **ERROR: Unknown status mode = new in OPEN_FILE\n"},
        {"a.txt", "old", "", 0, " **ERROR: Unknown status mode = old in OPEN_FILE\n"},
        {"a.txt", "NEW", "", 0, ""},
        {"b.txt", "Nothing", "", 0, ""},  // judged by its first letter: NEW
        {"exists.txt", "Nothing", "", 0, " **ERROR: Cannot open exists.txt in OPEN_FILE\n"},
        {"exists.txt", "NEW", "", 0, " **ERROR: Cannot open exists.txt in OPEN_FILE\n"},
        {"missing.txt", "OLD", "", 0, " **ERROR: Cannot open missing.txt in OPEN_FILE\n"},
        {"exists.txt", "  OLD", "  S", 0, ""},
        {"c.txt", "", "", 0, ""},  // blank status: UNKNOWN
        {"d.txt", "SCRATCH", "", 0, ""},
        {"e.txt", "UNKNOWN", "direct", 8, " **ERROR: Unknown access mode = direct in OPEN_FILE\n"},
        {"e.txt", "UNKNOWN", "D", 0, " **ERROR: Incorrect record size = 0 (OPEN_FILE)\n"},
        {"e.txt", "UNKNOWN", "DIRECT", -4, " **ERROR: Incorrect record size = -4 (OPEN_FILE)\n"},
        {"   ", "UNKNOWN", "", 0, " **ERROR: No file name specified in OPEN_FILE\n"},
        {"adir", "OLD", "", 0, " **ERROR: Cannot open adir in OPEN_FILE\n"},
        {"nodir/x.txt", "UNKNOWN", "", 0, " **ERROR: Cannot open nodir/x.txt in OPEN_FILE\n"},
    };
    for (const Case& c : cases) {
        // Each case asks for unit 30 again, which is free because a successful case closes its
        // unit.
        std::int64_t unit = 30, ierr = -1;
        const std::string out = printed([&] {
            open_file(unit, c.name, c.status, c.access, c.recl, 0, false, ierr);
        });
        const std::string where = c.name + " / " + c.status + " / " + c.access;
        if (c.message.empty()) {
            EXPECT_EQ(ierr, 0) << where;
            EXPECT_EQ(out, "") << where;
            EXPECT_TRUE(unit_is_open(unit)) << where;
            close_unit(unit);
        } else {
            EXPECT_EQ(ierr, 1) << where;
            EXPECT_EQ(out, "\n" + c.message) << where;
            EXPECT_FALSE(unit_is_open(unit)) << where;
        }
    }
    EXPECT_FALSE(fs::exists("d.txt"));  // a scratch file has no name
}

TEST_F(Units, StatusDecidesWhatHappensToAnExistingFile) {
    spit("keep.txt", "one\ntwo\n");
    spit("wipe.txt", "one\ntwo\n");
    std::int64_t u = open_rw("keep.txt", "UNKNOWN");
    close_unit(u);
    EXPECT_EQ(slurp("keep.txt"), "one\ntwo\n");  // opening alone changes nothing
    u = open_rw("wipe.txt", "REPLACE");
    close_unit(u);
    EXPECT_EQ(slurp("wipe.txt"), "");
}

TEST_F(Units, ReadOnlyUnitRefusesWritesAndLeavesTheFileAlone) {
    spit("in.txt", "alpha\n");
    std::int64_t unit = 20, ierr = -1;
    open_text(unit, "in.txt", "OLD", true, false, ierr);
    ASSERT_EQ(ierr, 0);
    std::int64_t ios = -5;
    // The refused write must not move the position: the read that follows still gets the first
    // record.
    write_line(unit, "beta", ios);
    EXPECT_EQ(ios, 1);
    std::string line(10, '?');
    read_line(unit, line, ios);
    EXPECT_EQ(ios, 0);
    EXPECT_EQ(line, "alpha     ");
    close_unit(unit);
    EXPECT_EQ(slurp("in.txt"), "alpha\n");
}

// ---- sequential records ------------------------------------------------------------------------

TEST_F(Units, ReadLineKeepsTheCallersLength) {
    // Four records: a short one, one longer than the string, an empty one and one without a line
    // end. What does not fit into the string is lost, and the next read starts at the next record.
    spit("t.txt", "short\n" + std::string(30, 'x') + "\r\n\nlast without end");
    const std::int64_t u = open_rw("t.txt", "OLD");
    std::string line(10, '?');
    std::int64_t ios = 9;
    read_line(u, line, ios);
    EXPECT_EQ(ios, 0);
    EXPECT_EQ(line, "short     ");
    read_line(u, line, ios);
    EXPECT_EQ(line, std::string(10, 'x'));
    std::string full;
    read_line_full(u, full, ios);
    EXPECT_EQ(ios, 0);
    EXPECT_EQ(full, "");
    read_line_full(u, full, ios);
    EXPECT_EQ(full, "last without end");
    read_line(u, line, ios);
    // -1 means the end of the file; 1, as for the closed unit 77 and the output unit 6 below,
    // means an error.
    EXPECT_EQ(ios, -1);
    EXPECT_EQ(line, std::string(10, 'x'));  // untouched at the end of the file
    std::int64_t bad = 0;
    read_line(77, line, bad);  // not open
    EXPECT_EQ(bad, 1);
    read_line(6, line, bad);
    EXPECT_EQ(bad, 1);
}

TEST_F(Units, WriteFormsAndNewpage) {
    const std::int64_t u = open_rw("w.txt", "NEW");
    write_line(u, "col1");
    write_free(u, "free");
    write_empty(u);
    // write_text leaves the line open, so a and b join, and the write_line with an empty text ends
    // that line. newpage then writes a line of its own that holds a form feed.
    write_text(u, "a");
    write_text(u, "b");
    write_line(u, "");
    newpage(u);
    close_unit(u);
    EXPECT_EQ(slurp("w.txt"), "col1\n free\n\nab\n\f\n");
    std::int64_t ios = 0;
    write_line(u, "closed", ios);
    EXPECT_EQ(ios, 1);
}

TEST_F(Units, WriteAfterReadingMakesTheRecordTheLastOne) {
    spit("f.txt", "l1\nl2\nl3\n");
    const std::int64_t u = open_rw("f.txt", "OLD");
    std::string line(8, ' ');
    std::int64_t ios = 0;
    read_line(u, line, ios);
    // A write ends a sequential file at the current position: after reading l1, the records l2 and
    // l3 are dropped.
    write_line(u, "X");
    close_unit(u);
    EXPECT_EQ(slurp("f.txt"), "l1\nX\n");
}

TEST_F(Units, BackspaceTakesBackTheLastLine) {
    spit("f.txt", "l1\n\nl3\n");
    std::int64_t u = open_rw("f.txt", "OLD");
    std::string line(4, ' ');
    std::int64_t ios = 0;
    backspace(u);  // before the first record: nothing
    read_line(u, line, ios);
    read_line(u, line, ios);
    read_line(u, line, ios);
    EXPECT_EQ(line, "l3  ");
    backspace(u);
    read_line(u, line, ios);
    EXPECT_EQ(line, "l3  ");
    // Two steps back from behind l3 lead to the start of the empty record. The next read returns
    // that one, the second returns l3, and the third meets the end of the file.
    backspace(u);
    backspace(u);  // over the empty record
    read_line(u, line, ios);
    EXPECT_EQ(line, "    ");
    read_line(u, line, ios);
    read_line(u, line, ios);
    EXPECT_EQ(ios, -1);
    backspace(u);  // before the end-of-file mark: a write appends
    write_line(u, "l4");
    close_unit(u);
    EXPECT_EQ(slurp("f.txt"), "l1\n\nl3\nl4\n");

    // After writing, the next write replaces the record taken back.
    u = open_rw("g.txt", "NEW");
    write_line(u, "answer 1");
    write_line(u, "answer 2");
    backspace(u);
    write_line(u, "answer 2 again");
    close_unit(u);
    EXPECT_EQ(slurp("g.txt"), "answer 1\nanswer 2 again\n");
}

TEST_F(Units, ToeofAppends) {
    spit("a.txt", "x\ny\n");
    spit("b.txt", "x\ny");  // the last line has no line end
    for (const char* name : {"a.txt", "b.txt"}) {
        const std::int64_t u = open_rw(name, "OLD");
        // toeof goes behind the last record; in b.txt the last line is still open and has to be
        // ended before the new record, so that z does not join y.
        toeof(u);
        write_line(u, "z");
        close_unit(u);
        EXPECT_EQ(slurp(name), "x\ny\nz\n") << name;
    }
    // Reading the unfinished last line and writing next starts a new record too.
    spit("c.txt", "x\ny");
    const std::int64_t u = open_rw("c.txt", "OLD");
    std::string line(4, ' ');
    std::int64_t ios = 0;
    read_line(u, line, ios);
    // This read stops at the end of the file without having seen a line end, so one must be
    // supplied before the next record.
    read_line(u, line, ios);
    write_line(u, "z");
    close_unit(u);
    EXPECT_EQ(slurp("c.txt"), "x\ny\nz\n");
}

TEST_F(Units, CloseWithDeleteRemovesTheFile) {
    const std::int64_t u = open_rw("gone.txt", "NEW");
    write_line(u, "data");
    std::int64_t ierr = -1;
    close_unit(u, true, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_FALSE(fs::exists("gone.txt"));
    EXPECT_FALSE(unit_is_open(u));
    EXPECT_TRUE(unit_is_open(5));
    EXPECT_TRUE(unit_is_open(6));
}

// ---- direct access -----------------------------------------------------------------------------

TEST_F(Units, DirectRecordsByNumber) {
    std::int64_t unit = 50, ierr = -1;
    open_direct(unit, "d.dat", "NEW", 8, 0, false, ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(record_length(unit), 8);
    std::int64_t ios = -9;
    // Record 3 goes into an empty file first, so the file must grow over two records not yet
    // written: 3 * 8 = 24 bytes. The text is cut to the eight characters "third re".
    write_record(unit, 3, "third record, too long", ios);
    EXPECT_EQ(ios, 0);
    write_record(unit, 1, "one", ios);
    EXPECT_EQ(ios, 0);
    EXPECT_EQ(fs::file_size("d.dat"), 24u);
    // This string is longer than the record and is filled up with blanks; the one of four
    // characters below receives only the start of a record.
    std::string rec(10, '?');
    read_record(unit, 1, rec, ios);
    EXPECT_EQ(ios, 0);
    EXPECT_EQ(rec, "one       ");
    std::string small(4, '?');
    read_record(unit, 3, small, ios);
    EXPECT_EQ(small, "thir");
    // Record 4 lies behind the end and gives -1, while a number below 1 is an error and gives 1.
    read_record(unit, 4, rec, ios);
    EXPECT_EQ(ios, -1);
    for (std::int64_t bad : {0, -1}) {
        read_record(unit, bad, rec, ios);
        EXPECT_EQ(ios, 1);
        write_record(unit, bad, "x", ios);
        EXPECT_EQ(ios, 1);
    }
    close_unit(unit);
    EXPECT_EQ(slurp("d.dat").substr(0, 8), "one     ");

    // A cut-off last record is an error, not a short record; read-only refuses writes.
    spit("cut.dat", std::string(12, 'a'));
    open_direct(unit, "cut.dat", "OLD", 8, 0, true, ierr);
    ASSERT_EQ(ierr, 0);
    // Twelve bytes hold one whole record and half of the second, which gives the error 1 and not
    // the -1 of a record behind the end.
    read_record(unit, 2, rec, ios);
    EXPECT_EQ(ios, 1);
    write_record(unit, 1, "b", ios);
    EXPECT_EQ(ios, 1);
    std::int64_t lios = 0;
    read_line(unit, rec, lios);  // no line reads on a direct unit
    EXPECT_EQ(lios, 1);
    close_unit(unit);
    EXPECT_EQ(slurp("cut.dat"), std::string(12, 'a'));
}

// ---- existence and names -----------------------------------------------------------------------

TEST_F(Units, FilexistByKind) {
    spit("run.hed", "");
    spit("solo.img", "");
    fs::create_directory("dir.old");
    spit("dir.old/run.pdb", "");
    spit("root/lib.hlp", "");
    struct Case {
        std::string name;
        std::int64_t code;
        bool expected;
    };
    // Code 1 is met by run.hed alone, code 2 is not. With these codes an extension in the name is
    // replaced: run.img passes with code 1 although only run.hed exists. Codes 0 and 10 take the
    // name as it stands. The dot in dir.old is no extension, and kx: leads to the root directory.
    const Case before[] = {
        {"run", 1, true},       {"run.img", 1, true},   {"run", 2, false},    {"solo", 2, false},
        {"run", 10, false},     {"run.hed", 10, true},  {"run.hed", 0, true}, {"run.hed", 12, true},
        {"run", 0, false},      {"solo.img", 12, true}, {"dir.old/run", 11, true},
        {"kx:lib.txt", 6, true}, {"kx:lib", 9, false},  {"   ", 10, false},   {"", 1, false},
    };
    for (const Case& c : before) {
        // Preset to the opposite of the expected value, so a call that leaves it alone fails the
        // check.
        bool exists = !c.expected;
        filexist(c.name, exists, c.code);
        EXPECT_EQ(exists, c.expected) << c.name << " code " << c.code;
    }
    spit("run.img", "");
    // With run.img beside run.hed code 2 is met, but code 3 wants run.plt as well, which is only
    // written below.
    const Case after[] = {{"run", 2, true}, {"run.x", 2, true}, {"run", 3, false}};
    for (const Case& c : after) {
        bool exists = !c.expected;
        filexist(c.name, exists, c.code);
        EXPECT_EQ(exists, c.expected) << c.name << " code " << c.code;
    }
    spit("run.plt", "");
    bool exists = false;
    filexist("run", exists, 3);
    EXPECT_TRUE(exists);
    filexist("run", exists, 4);
    EXPECT_TRUE(exists);
}

TEST_F(Units, FileSameIgnoresLeadingAndTrailingBlanksButNotCase) {
    struct Case {
        std::string a, b;
        bool same;
    };
    // These two differ only in character 513 and are still taken as the same name: the comparison
    // covers 512 characters.
    const std::string long_a = std::string(512, 'a') + "x";
    const std::string long_b = std::string(512, 'a') + "y";
    for (const Case& c : {Case{"run.hed", "run.hed   ", true}, Case{"  run.hed", "run.hed", true},
                          Case{"Run.hed", "run.hed", false}, Case{"", "   ", true},
                          Case{long_a, long_b, true}}) {
        bool same = !c.same;
        file_same(c.a, c.b, false, same);
        EXPECT_EQ(same, c.same) << c.a << " | " << c.b;
    }
}

// ---- whole-file operations ---------------------------------------------------------------------

TEST_F(Units, DelFile) {
    std::int64_t ierr = -1;
    // A file that is not there is no error, since the wanted state is met already.
    del_file("missing.txt", ierr);
    EXPECT_EQ(ierr, 0);
    spit("old.txt", "x\n");
    del_file("old.txt  ", ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_FALSE(fs::exists("old.txt"));
    fs::create_directory("adir");
    del_file("adir", ierr);  // cannot be opened as a file: left alone
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(fs::exists("adir"));
}

TEST_F(Units, DelFileUsingOsReportsWhatHappened) {
    spit("a.txt", "x");
    fs::create_directory("adir");
    struct Case {
        std::string name;
        bool only_if_exists;
        std::int64_t status;  // 0 or "non-zero"
    };
    // A missing file gives 0 with either value of the flag; a directory gives a non-zero status
    // both times and stays. The exact value is left open, so only zero or not is compared.
    for (const Case& c : {Case{"a.txt", false, 0}, Case{"missing.txt", false, 0},
                          Case{"missing.txt", true, 0}, Case{"adir", false, 1},
                          Case{"adir", true, 1}}) {
        std::int64_t status = -1;
        del_file_using_os(c.name, c.only_if_exists, status);
        EXPECT_EQ(status != 0, c.status != 0) << c.name;
    }
    EXPECT_FALSE(fs::exists("a.txt"));
    EXPECT_TRUE(fs::exists("adir"));
}

TEST_F(Units, CopyFile) {
    spit("src.txt", "content\n");
    fs::create_directory("into");
    std::int64_t ierr = -1;
    std::string out = printed([&] { copy_file("src.txt   ", "dst.txt ", ierr); });
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(slurp("dst.txt"), "content\n");
    // Longer than the new content, so a copy that did not empty the target first would leave a
    // tail behind.
    spit("dst.txt", "older and longer content\n");
    copy_file("src.txt", "dst.txt", ierr);  // replaces
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(slurp("dst.txt"), "content\n");
    copy_file("src.txt", "into", ierr);  // into a directory, as cp does
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(slurp("into/src.txt"), "content\n");

    struct Case {
        std::string from, to;
    };
    // Each row fails for another reason: no source, no target directory, source and target the
    // same file, a directory as source, and a blank target.
    for (const Case& c : {Case{"missing.txt", "x.txt"}, Case{"src.txt", "nodir/x.txt"},
                          Case{"src.txt", "src.txt"}, Case{"into", "y.txt"}, Case{"src.txt", "  "}}) {
        ierr = -1;
        out = printed([&] { copy_file(c.from, c.to, ierr); });
        EXPECT_EQ(ierr, 1) << c.from << " -> " << c.to;
        // rfind from position 0 succeeds only for a match at the very start; what the message says
        // after the file name is left unchecked.
        EXPECT_EQ(out.rfind("\n **ERROR: Cannot copy file (COPY_FILE)\n          File     = " + c.from + "\n", 0), 0u)
            << out;
    }
    EXPECT_EQ(slurp("src.txt"), "content\n");  // copying onto itself did not empty it
    EXPECT_FALSE(fs::exists("x.txt"));
}

TEST_F(Units, RenameFile) {
    spit("a.txt", "A\n");
    std::int64_t ierr = -1;
    std::string out = printed([&] { rename_file("a.txt", "b.txt", ierr); });
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(out, "");
    EXPECT_FALSE(fs::exists("a.txt"));
    EXPECT_EQ(slurp("b.txt"), "A\n");

    // The refusal leaves b.txt in place, and the steps below go on with it.
    out = printed([&] { rename_file("b.txt", "   ", ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, "\n **ERROR: Cannot rename file (RENAME_FILE)\n          New file name not specified\n"
                   "          File = b.txt\n");
    out = printed([&] { rename_file("gone.txt", "c.txt", ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out, "\n **ERROR: File does not exist (RENAME_FILE)\n          File = gone.txt\n");

    // The target directory does not exist. Only the start of the message is compared, and the
    // source must still be there afterwards.
    out = printed([&] { rename_file("b.txt", "nodir/c.txt", ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(out.rfind("\n **ERROR: Cannot rename file (RENAME_FILE)\n          File = b.txt\n", 0), 0u) << out;
    EXPECT_TRUE(fs::exists("b.txt"));
}

TEST_F(Units, RenameFileAcrossFileSystems) {
    // Usually a file system in memory, apart from the temporary directory. A plain rename cannot
    // move a file between two file systems, so the content has to be copied and the source
    // deleted.
    const fs::path other = "/dev/shm";
    std::error_code ec;
    if (!fs::is_directory(other, ec) || access(other.c_str(), W_OK) != 0) GTEST_SKIP() << "no second file system";
    const fs::path src = other / ("kx_rename_" + std::to_string(getpid()) + ".txt");
    spit(src, "moved\n");
    std::int64_t ierr = -1;
    rename_file(src.string(), (dir_ / "here.txt").string(), ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_FALSE(fs::exists(src));
    EXPECT_EQ(slurp(dir_ / "here.txt"), "moved\n");
    // The source lies outside dir_, so TearDown would not remove it if the rename had failed.
    fs::remove(src, ec);
}

TEST_F(Units, NumberOfLinesCountsNonBlankLines) {
    struct Case {
        std::string content;
        std::int64_t count;
    };
    // A line of blanks and tabs does not count, an unfinished last line does. In the fourth row
    // the x stands at position 301, beyond the 200 characters looked at, so the line passes as
    // blank.
    for (const Case& c : {Case{"one\n\nthree\n", 2}, Case{"one\n   \t\nthree", 2}, Case{"", 0},
                          Case{std::string(300, ' ') + "x\n", 0},  // only the first 200 characters count
                          Case{"a\nb\nc\nd\n", 4}}) {
        spit("n.txt", c.content);
        std::int64_t count = -1, ierr = -1;
        number_of_lines_in_file("n.txt", count, ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(count, c.count) << c.content;
        EXPECT_FALSE(unit_is_open(44));
    }
    std::int64_t count = -1, ierr = -1;
    // A missing file counts as zero lines without an error, and the call must not create it.
    number_of_lines_in_file("missing.txt", count, ierr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ierr, 0);
    EXPECT_FALSE(fs::exists("missing.txt"));
    fs::create_directory("adir");
    // The capture only keeps messages out of the test output; their text is not compared.
    printed([&] { number_of_lines_in_file("adir", count, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace kx
