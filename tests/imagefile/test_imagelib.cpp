// Image pairs: units and open actions, opening, header transfers, header-block re-laying,
// closing, the sizes of closed pairs and the output status. Each test works in a fresh
// directory under a small installation root made here.
#include "imagefile/imagelib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../common/capture.h"
#include "base/io_clib.h"
#include "base/unx_io_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"

namespace {

namespace fs = std::filesystem;
using kx::Idat;

// These are 1-based word positions in a header, so word w sits at byte (w - 1) * 4 of the header's
// block. NBLOCKS, word 4, is therefore found at byte 12 and IXLP, word 13, at byte 48. The tests
// use the same constants for headers in memory and for patching files on disk.
constexpr std::int64_t kIfol = 2, kNblocks = 4, kIxlp = 13, kIylp = 14, kIzlp = 61, kI4lp = 62,
                       kNum = 96, kNumhead = 97, kReadonly = 99;

using kx::testing_common::printed;

// Matches a whole line, not a fragment. Each printed line starts with one blank of its own, which
// is added here, so any further indentation has to be part of the expected text. The newline put
// before the output lets its very first line match too.
bool has_line(const std::string& out, const std::string& line) {
    return ("\n" + out).find("\n " + line + "\n") != std::string::npos;
}

// Gives an empty string when the file cannot be opened, so a missing file shows up as a failed
// comparison or size check, not as an exception.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the file or replaces its whole content. To change a few bytes of an existing header the
// tests use an fstream opened for in and out instead, which does not truncate.
void spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A 32-bit little-endian word of a file.
std::int32_t word_at(const std::string& bytes, std::size_t offset) {
    // The caller must make sure that offset + 4 lies within the bytes, as nothing is checked here.
    // The copy through memcpy works at any alignment and takes the bytes in the order of the
    // machine.
    std::int32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
}

// A unit counts as free only when both records agree: the table of units and the descriptor
// lookup. Checking both catches a close that clears one and forgets the other.
bool no_unit_open() {
    for (std::int64_t u = 1; u <= 100; ++u) {
        if (kx::korvex_files_module.of[static_cast<std::size_t>(u)] != 0) return false;
        if (kx::lun_descriptor(u) != kx::kUnitNotOpen) return false;
    }
    return true;
}

// Fixture that gives each test its own working directory and installation root, so tests can use
// bare pair names such as "a". Its helpers write and reopen pairs and keep the resulting header
// and buffer length for the test to check.
class Pairs : public testing::Test {
protected:
    void SetUp() override {
        old_cwd_ = fs::current_path();
        // Process id and test name together keep test processes that run at the same time out of
        // each other's directories.
        base_ = fs::temp_directory_path() / ("kx_pairs_" + std::to_string(getpid()) + "_" +
                                             testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base_);
        fs::create_directories(base_ / "work");
        // The stamp in this file name is the 20261216 that CreationStampKeptOnlyWithOld expects in
        // written headers, so the two must change together.
        make_root(base_ / "root", "version_20261216");
        setenv("KORVEX_ROOT", (base_ / "root").c_str(), 1);
        setenv("KORVEX_PID", "pairgtest", 1);
        fs::current_path(base_ / "work");
    }
    // The order matters: units still open after a failed or deliberately unfinished test are
    // closed first, then the process leaves the directory before it is removed. Otherwise the next
    // SetUp would ask for a current directory that no longer exists.
    void TearDown() override {
        kx::close_imfiles();
        fs::current_path(old_cwd_);
        fs::remove_all(base_);
    }
    // Builds the least an installation root needs here. The version stamp is read from the name of
    // the version file, so callers pass the name.
    static void make_root(const fs::path& root, const std::string& version) {
        fs::create_directories(root);
        spit(root / "lognames_unx.drv", "kx:       $KORVEX_ROOT/\n");
        fs::copy_file(fs::path(KX_SOURCE_DIR) / "root" / "korvex.dim", root / "korvex.dim");
        spit(root / version, "");
    }

    // Opens a new pair, writes `count` locations from `first` with data value loc + i / 100,
    // and (when close) closes it. Returns the data unit (0 on failure).
    std::int64_t write_pair(const std::string& base, const std::string& type, std::int64_t ix, std::int64_t iy,
                            std::int64_t count, std::int64_t izlp = 1, const std::string& status = "NEW",
                            std::int64_t first = 1, std::int64_t nblocks = 1, bool close = true) {
        Idat idat;
        idat.idat(kIxlp) = ix;
        idat.idat(kIylp) = iy;
        idat.idat(kIzlp) = izlp;
        idat.idat(kNblocks) = nblocks;
        // A copy, because openim takes the type as a modifiable argument while the caller's string
        // is const and is needed again for the headers.
        std::string t = type;
        std::int64_t num = 0, lbuf = 0;
        kx::openim(num, base, idat, lbuf, status, t);
        if (num == 0) return 0;
        kx::put_into_idat_type(idat, type);
        // On return from openim, lbuf is the number of values in one section, so the buffer is
        // sized only after a successful open.
        std::vector<double> data(static_cast<std::size_t>(lbuf));
        for (std::int64_t loc = first; loc < first + count; ++loc) {
            // The values identify both section and position: with loc = 3, the element at i = 25
            // is 3.25.
            for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<double>(loc) + static_cast<double>(i) / 100;
            kx::write_imag(num, loc, idat, data);
            kx::write_head(num, loc, idat, type, "image " + std::to_string(loc), "", "NEW", "");
            if (num == 0) return 0;
        }
        // Kept before closing so that a test which leaves the pair open still gets the current
        // header.
        last_ = idat;
        if (close) kx::closeim(num, idat);
        // Taken again because closing updates the counts in idat, such as IFOL and I4LP, which
        // several tests read from last_. If closing failed, num is 0 by now and so is the result.
        last_ = idat;
        return num;
    }

    // Opens an existing pair; the first header comes back in `idat`.
    std::int64_t open_old(const std::string& base, Idat& idat, bool readonly = false, std::int64_t lbuf_in = 0) {
        // Starts from a blank header so that nothing from an earlier open can pass for a value
        // read from the file.
        idat = Idat{};
        idat.idat(kReadonly) = readonly ? 1 : 0;
        std::string type(4, ' ');
        std::int64_t num = 0, lbuf = lbuf_in;
        kx::openim(num, base, idat, lbuf, "OLD", type);
        // Stored even when the open fails. An lbuf_in of 0 asks for the full section length, -1
        // for the length of one line, and a positive value states the size of the caller's buffer.
        lbuf_ = lbuf;
        return num;
    }

    fs::path base_, old_cwd_;
    // Header of the last pair that write_pair wrote to the end; an early failure leaves the
    // previous one in place.
    Idat last_;
    std::int64_t lbuf_ = 0;
};

// ---- units and open actions ---------------------------------------------------------------------

TEST_F(Pairs, UnitsComeInPairsAndAreReused) {
    Idat idat;
    idat.idat(kIxlp) = 4;
    idat.idat(kIylp) = 4;
    std::string type = "REAL";
    std::int64_t num = 0, lbuf = 0;
    kx::openim(num, "a", idat, lbuf, "NEW", type);
    // The header file gets the first free unit, 1, and the data file the next, 2. The data unit is
    // the number callers use for the pair, while the header unit is found in the NUMHEAD slot.
    EXPECT_EQ(num, 2);
    EXPECT_EQ(idat.idat(kNumhead), 1);
    EXPECT_EQ(idat.idat(kNum), 2);
    EXPECT_EQ(kx::korvex_files_module.of[1], 1);
    EXPECT_EQ(kx::korvex_files_module.of[2], 2);
    std::vector<double> data(16, 1.0);
    kx::write_imag(num, 1, idat, data);
    kx::write_head(num, 1, idat, type, "a", "", "NEW", "");
    kx::closeim(num, idat);
    EXPECT_TRUE(no_unit_open());
    idat = Idat{};
    // The same numbers come back after closing, which shows that both units were really released.
    EXPECT_EQ(open_old("a", idat), 2);
    EXPECT_EQ(idat.idat(kNumhead), 1);
}

// Opens 51 new pairs; the 51st finds no free unit.
void open_fifty_one() {
    // The death test matches its pattern against standard error only, so standard output is sent
    // there too.
    dup2(2, 1);
    for (int i = 0; i < 51; ++i) {
        Idat idat;
        idat.idat(kIxlp) = 2;
        idat.idat(kIylp) = 2;
        std::string type = "REAL";
        std::int64_t num = 0, lbuf = 0;
        kx::openim(num, "p" + std::to_string(i), idat, lbuf, "NEW", type);
        // Pair i must get data unit 2 * (i + 1), so the 50th pair takes unit 100, the last one.
        // Exit codes 9 and 8 differ from the expected 1, so a wrong unit number or a 51st pair
        // that opens cannot pass as the proper ending.
        if (num != 2 * (i + 1)) std::_Exit(9);
    }
    std::_Exit(8);
}

TEST_F(Pairs, TheFiftyFirstPairEndsTheProgram) {
    // The function runs in a child process, so the units it uses up do not affect this one.
    EXPECT_EXIT(open_fifty_one(), testing::ExitedWithCode(1), "No free file number available \\(NCHANNEL\\)");
}

TEST_F(Pairs, OpenActionsByStatus) {
    spit("there.hed", "x");
    struct Case {
        std::string status, file;
        std::int64_t readonly;
        std::int64_t action, ierr, readonly_out;
        std::string status_out, message;
    };
    // Read together, the rows give the actions: 0 opens read only, 1 makes a new pair, 2 opens for
    // reading and writing, 4 appends, and -1 refuses with ierr = 1. UNKNOWN on an existing file,
    // and APPEND on a missing one, become NEW and drop the read-only flag, since a new pair has to
    // be written.
    const std::vector<Case> cases = {
        {"NEW", "none.hed", 0, 1, 0, 0, "NEW", ""},
        {"NEW", "none.hed", 1, -1, 1, 1, "NEW",
         "**ERROR: Open file with status = NEW and read only does not make sense (GET_IOPEN_ACTION)"},
        {"UNKNOWN", "there.hed", 1, 1, 0, 0, "NEW", ""},
        {"OLD", "there.hed", 1, 0, 0, 1, "OLD", ""},
        {"OLD", "there.hed", 0, 2, 0, 0, "OLD", ""},
        {"OLD", "none.hed", 0, -1, 1, 0, "OLD",
         "**ERROR: File status = OLD but file does not exit (GET_IOPEN_ACTION)"},
        {"APPEND", "there.hed", 0, 4, 0, 0, "APPEND", ""},
        {"APPEND", "none.hed", 1, 1, 0, 0, "NEW", ""},
        {"", "there.hed", 0, -1, 1, 0, "", "**ERROR: No file status specified (GET_IOPEN_ACTION)"},
        {"old", "there.hed", 0, -1, 1, 0, "old", "**ERROR: Unknown file status (GET_IOPEN_ACTION)"},
    };
    for (const Case& c : cases) {
        std::string status = c.status;
        // Status words are blank-filled to eight characters, the form in which the function
        // compares and returns them.
        status.resize(8, ' ');
        // Both results start at 99, a value no case expects, so an output the function forgets to
        // set is noticed.
        std::int64_t readonly = c.readonly, action = 99, ierr = 99;
        const std::string out = printed([&] { kx::get_iopen_action(c.file, status, readonly, action, ierr); });
        SCOPED_TRACE(c.status + " " + c.file);
        EXPECT_EQ(action, c.action);
        EXPECT_EQ(ierr, c.ierr);
        EXPECT_EQ(readonly, c.readonly_out);
        EXPECT_EQ(status.substr(0, c.status_out.size()), c.status_out);
        if (c.message.empty()) {
            EXPECT_EQ(out, "");
        } else {
            EXPECT_TRUE(has_line(out, c.message)) << out;
            // Error messages begin with an empty line.
            EXPECT_EQ(out.substr(0, 1), "\n");
        }
    }
}

// ---- opening ------------------------------------------------------------------------------------

TEST_F(Pairs, NewPairSizesFromTheCallersHeader) {
    struct Case {
        std::int64_t ix, iy, ifol, i4lp;
        std::int64_t want_ix, want_iy, want_i4lp, want_ifol;
    };
    // The rows show how missing values are filled in. A size given only in Y moves to X, so 0 by
    // 64 becomes 64 by 1. With IZLP = 1, I4LP and IFOL + 1 both count the sections: IFOL 9 gives
    // I4LP 10, and I4LP 3 with IFOL -1 gives IFOL 2. When neither is known, 0 and -1 stay as they
    // are.
    for (const Case& c : std::vector<Case>{{64, 0, 0, 0, 64, 1, 1, 0},
                                           {0, 64, 0, 0, 64, 1, 1, 0},
                                           {8, 4, 9, 0, 8, 4, 10, 9},
                                           {8, 4, -1, 3, 8, 4, 3, 2},
                                           {8, 4, -1, 0, 8, 4, 0, -1}}) {
        Idat idat;
        idat.idat(kIxlp) = c.ix;
        idat.idat(kIylp) = c.iy;
        idat.idat(kIfol) = c.ifol;
        idat.idat(kI4lp) = c.i4lp;
        std::string type = "REAL";
        std::int64_t num = 0, lbuf = 0;
        kx::openim(num, "n", idat, lbuf, "NEW", type);
        ASSERT_NE(num, 0);
        EXPECT_EQ(idat.idat(kIxlp), c.want_ix);
        EXPECT_EQ(idat.idat(kIylp), c.want_iy);
        EXPECT_EQ(idat.idat(kI4lp), c.want_i4lp);
        EXPECT_EQ(idat.idat(kIfol), c.want_ifol);
        EXPECT_EQ(idat.idat(kIzlp), 1);
        EXPECT_EQ(idat.idat(kNblocks), 1);
        // For type REAL the buffer holds one value per point, so 8 by 4 gives 32.
        EXPECT_EQ(lbuf, c.want_ix * c.want_iy);
        std::int64_t h = idat.idat(kNumhead);
        // The units are closed one by one without closeim, which would report an error here
        // because no first header has been written. Freeing both lets the next round open the same
        // pair again.
        kx::close_imfile(h);
        kx::close_imfile(num);
    }
    // A header without X or Y sizes must be refused before any file is made.
    Idat idat;
    std::string type = "REAL";
    std::int64_t num = 0, lbuf = 0;
    const std::string out = printed([&] { kx::openim(num, "none", idat, lbuf, "NEW", type); });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: No dimensions defined for the new image (OPENHEAD)")) << out;
    EXPECT_TRUE(has_line(out, "**ERROR: OPENIM did not terminate correctly"));
    EXPECT_FALSE(fs::exists("none.hed"));  // a refused new pair leaves no file behind
    EXPECT_TRUE(no_unit_open());
}

TEST_F(Pairs, BufferLengthsOfAnOldComplexPair) {
    ASSERT_NE(write_pair("c", "COMP", 64, 64, 1), 0);
    Idat idat;
    EXPECT_NE(open_old("c", idat, true, 0), 0);
    // A complex point takes two values, so a section is 64 * 64 * 2 = 8192 and a single line,
    // asked for below with -1, is 64 * 2 = 128.
    EXPECT_EQ(lbuf_, 8192);
    kx::close_imfiles();
    EXPECT_NE(open_old("c", idat, true, -1), 0);
    EXPECT_EQ(lbuf_, 128);
    EXPECT_EQ(idat.idat(98), -1);
    kx::close_imfiles();
    // The given size is checked against the full section: 100 is less than 8192, so the open fails
    // and both units are freed again.
    std::string out = printed([&] { EXPECT_EQ(open_old("c", idat, true, 100), 0); });
    EXPECT_TRUE(has_line(out, "**ERROR: Too small buffer size given (OPENHEAD)")) << out;
    EXPECT_TRUE(has_line(out, "         Buffer size sent : 100"));
    EXPECT_TRUE(has_line(out, "         Buffer needed    : 8192"));
    EXPECT_TRUE(no_unit_open());
}

TEST_F(Pairs, StatusWordsAndExistence) {
    ASSERT_NE(write_pair("s", "REAL", 4, 4, 1), 0);
    Idat idat;
    std::string type(4, ' ');
    std::int64_t num = 0, lbuf = 0;
    // Status words are case-sensitive, so lower-case "old" is unknown even though the pair exists.
    std::string out = printed([&] { kx::openim(num, "s", idat, lbuf, "old", type); });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: Unknown file status (GET_IOPEN_ACTION)")) << out;
    EXPECT_TRUE(has_line(out, "**ERROR: Incorrect file status (OPENHEAD)"));

    kx::openim(num, "s", idat, lbuf, " OLD", type);  // left-justified by openim
    EXPECT_EQ(num, 2);
    EXPECT_EQ(type, "REAL");
    kx::closeim(num, idat);

    // Called directly, openhead does not strip the leading blank, so the same word that openim
    // accepts is refused here. Callers that bypass openim must left-justify the status themselves.
    std::string status = " OLD    ";
    out = printed([&] { kx::openhead(num, "s", idat, lbuf, status, type); });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: Unknown file status (GET_IOPEN_ACTION)"));

    out = printed([&] { kx::openim(num, "missing", idat, lbuf, "OLD", type); });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: File status = OLD but file does not exit (GET_IOPEN_ACTION)")) << out;
    EXPECT_TRUE(no_unit_open());
}

TEST_F(Pairs, UnknownOpensAnExistingPairAsNew) {
    ASSERT_NE(write_pair("u", "REAL", 4, 4, 3), 0);
    const std::string hed = slurp("u.hed");
    Idat idat;
    std::string type = "INTG";
    std::int64_t num = 0, lbuf = 0;
    // Refused before anything is truncated: no sizes for the new pair.
    printed([&] { kx::openim(num, "u", idat, lbuf, "UNKNOWN", type); });
    EXPECT_EQ(num, 0);
    EXPECT_EQ(slurp("u.hed"), hed);
    idat.idat(kIxlp) = 2;
    idat.idat(kIylp) = 2;
    idat.idat(kReadonly) = 1;  // a pair opened as new is writable
    kx::openim(num, "u", idat, lbuf, "UNKNOWN", type);
    ASSERT_EQ(num, 2);
    EXPECT_EQ(idat.idat(kReadonly), 0);
    // Opening as new empties both files of the existing pair at once, before anything is written
    // to them.
    EXPECT_EQ(fs::file_size("u.hed"), 0u);
    EXPECT_EQ(fs::file_size("u.img"), 0u);
    EXPECT_EQ(idat.idat(kIxlp), 2);
    EXPECT_EQ(type, "INTG");
    // Nothing written: closing has no first header to finish, and still frees both units.
    const std::string out = printed([&] { kx::closeim(num, idat); });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: Cannot read first header info (CLOSEHEAD)")) << out;
    EXPECT_TRUE(no_unit_open());
}

TEST_F(Pairs, RepeatedFailuresLeaveNoUnitOpen) {
    ASSERT_NE(write_pair("good", "REAL", 4, 4, 2), 0);
    fs::copy_file("good.hed", "noimg.hed");              // a header without its data file
    fs::copy_file("good.hed", "short.hed");
    spit("short.img", "abc");                            // data shorter than a section
    fs::copy_file("good.hed", "absurd.hed");
    fs::copy_file("good.img", "absurd.img");
    {
        // Opened for in and out so that the rest of the header stays. IXLP and IYLP are
        // neighbouring words, so two writes in a row from byte 48 replace both.
        std::fstream f("absurd.hed", std::ios::in | std::ios::out | std::ios::binary);
        const std::int32_t huge = 2147483647;
        f.seekp((kIxlp - 1) * 4);
        f.write(reinterpret_cast<const char*>(&huge), 4);
        f.write(reinterpret_cast<const char*>(&huge), 4);
    }
    const std::string before = slurp("absurd.hed");
    const std::vector<std::string> bad = {"noimg", "short", "absurd", "missing"};
    printed([&] {
        // Sixty rounds are more than the 50 pairs that can be open, so failures that each kept a
        // pair open would run out of units before the loop ends.
        for (int i = 0; i < 60; ++i) {
            Idat idat;
            EXPECT_EQ(open_old(bad[static_cast<std::size_t>(i) % bad.size()], idat), 0) << i;
            if (i % 7 == 0) {  // a buffer too small, through an otherwise good pair
                // A section of this pair needs 4 * 4 = 16 values, so a buffer of 3 is refused
                // after the header has already been read.
                EXPECT_EQ(open_old("good", idat, false, 3), 0);
            }
        }
    });
    // A new pair whose data file cannot be made: the header file it created goes again.
    fs::create_directory("dir.img");
    // The directory takes the name of the data file, so the open fails at the second file, after
    // the header file exists.
    printed([&] { EXPECT_EQ(write_pair("dir", "REAL", 2, 2, 1), 0); });
    EXPECT_FALSE(fs::exists("dir.hed"));
    EXPECT_TRUE(no_unit_open());
    EXPECT_EQ(slurp("absurd.hed"), before);
    // Opening with OLD must not create the data file it fails to find.
    EXPECT_FALSE(fs::exists("noimg.img"));
    Idat idat;
    // After all the failures the good pair still opens on the first units, and IFOL is 1 for its
    // two sections.
    EXPECT_EQ(open_old("good", idat), 2);
    EXPECT_EQ(idat.idat(kIfol), 1);
}

// ---- headers ------------------------------------------------------------------------------------

TEST_F(Pairs, HistoryCollectsProgramTexts) {
    Idat idat;
    idat.idat(kIxlp) = 2;
    idat.idat(kIylp) = 2;
    std::string type = "REAL";
    std::int64_t num = 0, lbuf = 0;
    kx::openim(num, "h", idat, lbuf, "NEW", type);
    ASSERT_EQ(num, 2);
    std::vector<double> data(4, 0.0);
    kx::write_imag(num, 1, idat, data);
    kx::write_head(num, 1, idat, type, "h", "  T", "NEW", "");
    std::string t(4, ' '), name(80, ' '), history(228, ' ');
    kx::read_head(num, 1, idat, t, name, history);
    // Leading blanks of the program text are dropped and a semicolon is added; the blank after it
    // is the fill of the field. Passing the history back in below appends the next text directly,
    // giving "T;U;".
    EXPECT_EQ(history.substr(0, 3), "T; ");
    kx::write_head(num, 1, idat, type, "h", "U", "NEW", history);
    kx::read_head(num, 1, idat, t, name, history);
    EXPECT_EQ(history.substr(0, 5), "T;U; ");

    const std::string old(220, 'a');
    const std::string text = "0123456789abcdefghij";
    // Sized to overflow the 228-character history: 220 old characters plus 20 of text and a
    // semicolon make 241, so the oldest 13 must go. Those 13 are marked with x to show that the
    // cut is made at the front.
    std::string old_full = std::string(13, 'x') + old.substr(13);
    kx::write_head(num, 1, idat, type, "h", text, "NEW", old_full);
    kx::read_head(num, 1, idat, t, name, history);
    EXPECT_EQ(history, old_full.substr(13) + text + ";");
    EXPECT_EQ(history.size(), 228u);
    kx::closeim(num, idat);
}

TEST_F(Pairs, LocationThreeIntoAnEmptyHeaderFile) {
    Idat idat;
    idat.idat(kIxlp) = 2;
    idat.idat(kIylp) = 2;
    std::string type = "REAL";
    std::int64_t num = 0, lbuf = 0;
    kx::openim(num, "e", idat, lbuf, "NEW", type);
    // Writing location 3 first leaves a gap. The file grows to three blocks of 1024 bytes,
    // location 1 receives a copy renumbered to 1 so that the pair has a readable first header, and
    // location 2 stays zero.
    kx::write_head(num, 3, idat, type, "three", "", "NEW", "");
    ASSERT_EQ(num, 2);
    const std::string bytes = slurp("e.hed");
    ASSERT_EQ(bytes.size(), 3072u);
    EXPECT_EQ(word_at(bytes, 0), 1);         // the copy as location 1
    // Location 3 starts at (3 - 1) * 1024 = 2048.
    EXPECT_EQ(word_at(bytes, 2048), 3);
    EXPECT_EQ(word_at(bytes, 2048 + 12), 1);  // NBLOCKS
    EXPECT_EQ(bytes.substr(1024, 1024), std::string(1024, '\0'));
    // The image name begins at byte 116 of a header, which is word 30.
    EXPECT_EQ(bytes.substr(2048 + 116, 5), "three");
    kx::close_imfiles();
}

TEST_F(Pairs, LaterLocationsTakeTheSizesOfTheFirst) {
    ASSERT_NE(write_pair("l", "REAL", 6, 5, 3, 3), 0);
    Idat idat;
    ASSERT_EQ(open_old("l", idat), 2);
    // Location 2's header on disk says something else about the sizes.
    std::int64_t h = idat.idat(kNumhead);
    Idat other;
    // The position is a 1-based word number in the file. One header block is 256 words, so
    // location 2 begins at word 257.
    kx::read_integer_header_from_file(h, other, 257, false);
    other.idat(kIxlp) = 99;
    other.idat(kI4lp) = 42;
    kx::write_integer_header_to_file(h, other, 0, 257);
    ASSERT_EQ(h, 1);
    std::string t(4, ' '), name(80, ' '), history(228, ' ');
    std::int64_t num = 2;
    // Sizes come from the header in hand, which is that of location 1, so the 99 and 42 on disk
    // are ignored. Location number, units and name still belong to location 2 or to the open pair.
    kx::read_head(num, 2, idat, t, name, history);
    EXPECT_EQ(num, 2);
    EXPECT_EQ(idat.idat(kIxlp), 6);
    EXPECT_EQ(idat.idat(kIylp), 5);
    EXPECT_EQ(idat.idat(kIzlp), 3);
    EXPECT_EQ(idat.idat(kI4lp), 0);
    EXPECT_EQ(idat.idat(1), 2);
    EXPECT_EQ(idat.idat(kNumhead), 1);
    EXPECT_EQ(idat.idat(kNum), 2);
    EXPECT_EQ(name.substr(0, 7), "image 2");
    kx::closeim(num, idat);
    EXPECT_EQ(num, 2);
}

TEST_F(Pairs, HeaderOfAnUnknownTypeFailsToRead) {
    ASSERT_NE(write_pair("t", "REAL", 2, 2, 1), 0);
    {
        std::fstream f("t.hed", std::ios::in | std::ios::out | std::ios::binary);
        // The type is word 15 of the header, four characters from byte 56.
        f.seekp((15 - 1) * 4);
        f.write("ABCD", 4);
    }
    Idat idat;
    std::string out = printed([&] { EXPECT_EQ(open_old("t", idat, true), 0); });
    EXPECT_TRUE(has_line(out, "**ERROR: Unknown image format/type: ABCD")) << out;
    EXPECT_TRUE(has_line(out, "         Please check if the header is corrupt."));
    EXPECT_TRUE(no_unit_open());
}

TEST_F(Pairs, CreationStampKeptOnlyWithOld) {
    Idat idat;
    idat.idat(kIxlp) = 2;
    idat.idat(kIylp) = 2;
    std::string type = "REAL";
    std::int64_t num = 0, lbuf = 0;
    kx::openim(num, "d", idat, lbuf, "NEW", type);
    // Words 5 to 10 hold the creation date and time. Recognisable values, 1005 to 1010, show
    // whether write_head kept or replaced them.
    for (std::int64_t k = 5; k <= 10; ++k) idat.idat(k) = 1000 + k;
    kx::write_head(num, 1, idat, type, "d", "", "OLD", "");
    std::string bytes = slurp("d.hed");
    for (std::int64_t k = 5; k <= 10; ++k) EXPECT_EQ(word_at(bytes, static_cast<std::size_t>(k - 1) * 4), 1000 + k);
    // The version stamp and the number format are set by write_head even when the creation stamp
    // is kept.
    EXPECT_EQ(word_at(bytes, 67 * 4), 20261216);  // IMAVERS
    EXPECT_EQ(word_at(bytes, 68 * 4), kx::kLocalRealType);
    kx::write_head(num, 1, idat, type, "d", "", "NEW", "");
    bytes = slurp("d.hed");
    EXPECT_GE(word_at(bytes, 6 * 4), 2024);       // NYEAR of today
    // The new stamp must also reach the caller's header, not just the file.
    EXPECT_EQ(idat.idat(7), word_at(bytes, 6 * 4));
    EXPECT_EQ(idat.idat(5), word_at(bytes, 4 * 4));
    kx::close_imfiles();
}

TEST_F(Pairs, OldHeadersTakeTheirAnglesFromTheAnalysisSlots) {
    ASSERT_NE(write_pair("o", "REAL", 2, 2, 1), 0);
    {
        std::int64_t unit = 1;
        std::int64_t ierr = 0;
        kx::open_imfile(unit, "o.hed", 2, ierr);
        Idat h;
        kx::read_integer_header_from_file(unit, h, 1, false);
        // A zero in the version word marks the header as an old one, which makes opening take the
        // three angles from slots 130 to 132 into 65 to 67. With the stamp that write_pair stored,
        // the copy would not be tried.
        h.idat(68) = 0;
        h.set_dat(130, 10);
        h.set_dat(131, 20);
        h.set_dat(132, 30);
        kx::write_integer_header_to_file(unit, h, 0, 1);
        // Unit 1 has to be free again, because the open below expects the pair on units 1 and 2.
        kx::close_imfile(unit);
    }
    Idat idat;
    ASSERT_EQ(open_old("o", idat, true), 2);
    EXPECT_EQ(idat.dat(65), 10);
    EXPECT_EQ(idat.dat(66), 20);
    EXPECT_EQ(idat.dat(67), 30);
}

TEST_F(Pairs, VersionStampFromTheVersionFile) {
    struct Case {
        std::string file;
        std::int64_t want;
    };
    // Six digits are read as a date with a two-digit year, so 261216 becomes 20261216; eight
    // digits are taken as they are. Seven digits, or a letter among them, give -1.
    for (const Case& c : std::vector<Case>{{"version_261216", 20261216},
                                           {"version_20261216", 20261216},
                                           {"version_2026121", -1},
                                           {"version_2026a216", -1}}) {
        const fs::path root = base_ / ("root_" + c.file);
        make_root(root, c.file);
        // The root changes in every round, so the stamp must be looked up on each call and not
        // remembered from the first. The next SetUp sets the variable again.
        setenv("KORVEX_ROOT", root.c_str(), 1);
        std::int64_t v = 0;
        kx::get_korvex_version(v);
        EXPECT_EQ(v, c.want) << c.file;
    }
}

TEST_F(Pairs, HeaderBlocksGrowAndShrink) {
    ASSERT_NE(write_pair("b", "REAL", 3, 3, 3), 0);
    const std::string one = slurp("b.hed");
    Idat idat;
    ASSERT_EQ(open_old("b", idat), 2);
    std::int64_t unit = idat.idat(kNumhead);
    // Growing moves every header: with two blocks location m starts at (m - 1) * 2048, its NBLOCKS
    // reads 2 and its second block is filled with zeros.
    kx::change_n_header_blocks(unit, idat, 2, 0);
    ASSERT_EQ(unit, 1);
    EXPECT_EQ(idat.idat(kNblocks), 2);
    std::int64_t num = 2;
    kx::closeim(num, idat);
    std::string two = slurp("b.hed");
    ASSERT_EQ(two.size(), 3u * 2048);
    for (int m = 0; m < 3; ++m) {
        EXPECT_EQ(word_at(two, static_cast<std::size_t>(m) * 2048), m + 1);
        EXPECT_EQ(word_at(two, static_cast<std::size_t>(m) * 2048 + 12), 2);
        EXPECT_EQ(two.substr(static_cast<std::size_t>(m) * 2048 + 1024, 1024), std::string(1024, '\0'));
    }
    ASSERT_EQ(open_old("b", idat), 2);
    unit = idat.idat(kNumhead);
    kx::change_n_header_blocks(unit, idat, 1, 0);
    num = 2;
    kx::closeim(num, idat);
    EXPECT_EQ(slurp("b.hed"), one);  // the one-block layout with every header intact, no tail
}

// ---- closing ------------------------------------------------------------------------------------

TEST_F(Pairs, SectionsThatDoNotFillVolumesBecomeAStack) {
    // Ten sections do not divide into volumes of 4, so closing turns the pair into a stack of ten
    // single sections: IZLP 1, I4LP 10, IFOL 9. This is reported but is not a failure, so
    // write_pair still returns the unit.
    std::string out = printed([&] { ASSERT_NE(write_pair("v", "REAL", 2, 2, 10, 4), 0); });
    EXPECT_TRUE(has_line(out, "**ERROR: Number 2D sections and Z dimension do not fit (CLOSEHEAD)")) << out;
    EXPECT_TRUE(has_line(out, "         Number of 2D sections = 10"));
    EXPECT_TRUE(has_line(out, "         Z-dimension           = 4"));
    EXPECT_EQ(last_.idat(kIfol), 9);
    EXPECT_EQ(last_.idat(kIzlp), 1);
    EXPECT_EQ(last_.idat(kI4lp), 10);
}

TEST_F(Pairs, AppendingToAStackCountsTheNewLocations) {
    ASSERT_NE(write_pair("st", "REAL", 2, 2, 5), 0);
    EXPECT_EQ(last_.idat(kIfol), 4);
    EXPECT_EQ(last_.idat(kI4lp), 5);
    // Continues at location 6 after five sections, so closing has to count 7 in all and not just
    // the 2 written in this session.
    ASSERT_NE(write_pair("st", "REAL", 2, 2, 2, 1, "APPEND", 6), 0);
    EXPECT_EQ(last_.idat(kIfol), 6);
    EXPECT_EQ(last_.idat(kI4lp), 7);
    EXPECT_EQ(fs::file_size("st.hed"), 7u * 1024);
    // Values are stored as 4-byte reals although the buffer holds doubles: 2 * 2 * 4 = 16 bytes
    // for each section.
    EXPECT_EQ(fs::file_size("st.img"), 7u * 16);
}

TEST_F(Pairs, ALastLocationOfOtherSizesIsReportedAndBothUnitsClosed) {
    ASSERT_NE(write_pair("x", "REAL", 4, 4, 2), 0);
    const std::string before = slurp("x.hed");
    Idat idat;
    ASSERT_EQ(open_old("x", idat), 2);
    idat.idat(kIxlp) = 8;
    // Location number 3 makes the header in hand the last image of the pair. Its X of 8 disagrees
    // with the 4 in the first header, so closing must refuse to update the counts.
    idat.idat(1) = 3;
    std::int64_t num = 2;
    const std::string out = printed([&] { kx::closeim(num, idat); });
    EXPECT_EQ(num, 0);
    EXPECT_TRUE(has_line(out, "**ERROR: Dimensions of last and otherimages are different (CLOSEHEAD)")) << out;
    EXPECT_TRUE(has_line(out, "         X,Y of last image   =8,4"));
    EXPECT_TRUE(has_line(out, "         X,Y of other images =4,4"));
    EXPECT_EQ(slurp("x.hed"), before);
    EXPECT_TRUE(no_unit_open());
}

TEST_F(Pairs, ClosingAReadOnlyPairWritesNothing) {
    ASSERT_NE(write_pair("r", "REAL", 4, 4, 2), 0);
    // Counts that closing would repair if the pair were open for writing.
    {
        std::fstream f("r.hed", std::ios::in | std::ios::out | std::ios::binary);
        const std::int32_t zero = 0;
        f.seekp((kIfol - 1) * 4);
        f.write(reinterpret_cast<const char*>(&zero), 4);
    }
    const std::string before = slurp("r.hed");
    Idat idat;
    ASSERT_EQ(open_old("r", idat, true), 2);
    // With location 2 as the last one, a writable close would set IFOL back to 1; the zero in the
    // file must survive.
    idat.idat(1) = 2;
    std::int64_t num = 2;
    kx::closeim(num, idat);
    EXPECT_EQ(num, 2);
    EXPECT_EQ(slurp("r.hed"), before);
    EXPECT_TRUE(no_unit_open());
}

TEST_F(Pairs, NumberOfLocationsSetDirectly) {
    // The pair stays open, since the update works on an open header unit; TearDown closes it.
    ASSERT_NE(write_pair("n", "REAL", 2, 2, 8, 4, "NEW", 1, 1, false), 0);
    Idat idat = last_;
    std::int64_t ierr = 0;
    // Six sections do not fill volumes of 4, so the call fails. Eight do: they give I4LP = 8 / 4 =
    // 2 and IFOL = 7.
    std::string out = printed([&] { kx::update_number_of_2d_images(2, idat, 6, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_TRUE(has_line(out, "         do not match (UPDATE_NUMBER_OF_2D_IMAGES)")) << out;
    kx::update_number_of_2d_images(2, idat, 8, ierr);
    EXPECT_EQ(ierr, 0);
    // Read while the pair is still open, so the update has to be in the file when the call
    // returns.
    const std::string bytes = slurp("n.hed");
    EXPECT_EQ(word_at(bytes, (kIfol - 1) * 4), 7);
    EXPECT_EQ(word_at(bytes, (kI4lp - 1) * 4), 2);
    // The flag in the caller's header decides, even though the files themselves were opened for
    // writing.
    idat.idat(kReadonly) = 1;
    out = printed([&] { kx::update_number_of_2d_images(2, idat, 8, ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_TRUE(has_line(out, "**ERROR: File is opened read only. Cannot update number"));
}

TEST_F(Pairs, CloseFileStatus) {
    struct Case {
        std::string status;
        bool kept, message;
    };
    // Only DELETE in capitals removes the file. An unknown word is reported and treated as KEEP,
    // with ierr still 0, so callers cannot tell from ierr that the status was wrong.
    for (const Case& c : std::vector<Case>{{"DELETE", false, false}, {"KEEP", true, false}, {"", true, false},
                                           {"delete", true, true}}) {
        spit("t.txt", "line\n");
        std::int64_t unit = 40, ierr = 9;
        kx::open_text(unit, "t.txt", "OLD", false, false, ierr);
        ASSERT_EQ(ierr, 0);
        const std::string out = printed([&] { kx::close_file(unit, c.status, ierr); });
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(fs::exists("t.txt"), c.kept) << c.status;
        EXPECT_EQ(has_line(out, "**ERROR: Unknown status mode = delete set to KEEP (CLOSE_FILE)"), c.message);
    }
}

// ---- pairs that are not open and output status ---------------------------------------------------

TEST_F(Pairs, SizesOfClosedPairs) {
    ASSERT_NE(write_pair("z", "INTG", 3, 2, 4, 2), 0);
    std::int64_t kind = -1, size = -1, ierr = -1;
    kx::get_size_of_closed_file("z", kind, size, ierr);
    EXPECT_EQ(kind, 2);
    // The size is that of the header file in 4-byte words: four headers of 1024 bytes give 4 *
    // 256.
    EXPECT_EQ(size, 4 * 256);
    // The kind tells which files exist: 0 none, 1 header only, 2 header and data, 3 header, data
    // and plot. Without the data file the plot file no longer counts, so the kind drops to 1
    // below.
    spit("z.plt", "");
    kx::get_size_of_closed_file("z.img", kind, size, ierr);
    EXPECT_EQ(kind, 3);
    fs::remove("z.img");
    kx::get_size_of_closed_file("z", kind, size, ierr);
    EXPECT_EQ(kind, 1);
    size = 77;
    kx::get_size_of_closed_file("nothing", kind, size, ierr);
    EXPECT_EQ(kind, 0);
    // When nothing is found the size is left untouched, so callers must look at the kind first.
    EXPECT_EQ(size, 77);
    EXPECT_EQ(ierr, 0);

    std::int64_t ix = 0, iy = 0, iz = 0, i4 = 0, i5 = 0, n2d = 0;
    std::string type(4, ' ');
    // This works from the header alone, as the data file was removed above. The 4 sections are
    // IZLP 2 times I4LP 2.
    kx::get_korvex_file_basics("z", kind, ix, iy, iz, i4, i5, type, n2d);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(ix, 3);
    EXPECT_EQ(iy, 2);
    EXPECT_EQ(iz, 2);
    EXPECT_EQ(i4, 2);
    EXPECT_EQ(i5, 1);
    EXPECT_EQ(n2d, 4);
    EXPECT_EQ(type, "INTG");

    Idat idat;
    // A location past the end is brought back to the last one, so 9 becomes 4. The unit slots come
    // back as zero because the file is closed again before the call returns.
    std::int64_t loc = 9;
    std::string history(228, ' '), name(80, ' ');
    kx::get_korvex_file_info(6, loc, "z", idat, history, type, name, false, ix, iy, n2d, kind, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(loc, 4);
    EXPECT_EQ(name.substr(0, 8), "image 4 ");
    EXPECT_EQ(idat.idat(kNum), 0);
    EXPECT_EQ(idat.idat(kNumhead), 0);
    EXPECT_TRUE(no_unit_open());
}

TEST_F(Pairs, OutputStatus) {
    struct Case {
        std::int64_t first;
        std::string in, out;
    };
    // The status depends on the first location: 0 means a new file, anything past 1 means adding
    // to an existing one. At location 1, UNKNOWN and NEW stay as they are, while APPEND becomes
    // OLD.
    for (const Case& c : std::vector<Case>{{0, "OLD", "NEW"}, {1, "UNKNOWN", "UNKNOWN"}, {1, "NEW", "NEW"},
                                           {1, "APPEND", "OLD"}, {2, "NEW", "OLD"}}) {
        std::string status = c.in;
        status.resize(8, ' ');
        kx::get_output_status(c.first, status);
        // The extra blank makes sure the word was replaced completely, with no letters left from a
        // longer one such as UNKNOWN.
        EXPECT_EQ(status.substr(0, c.out.size() + 1), c.out + " ") << c.first << " " << c.in;
    }
    std::int64_t first = 3, last = 7;
    std::string status(8, ' ');
    kx::get_output_status_locations("none", first, last, status);
    // Without an existing file the output has to begin at location 1, so 3 to 7 moves to 1 to 5
    // and keeps its five locations.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 5);
    EXPECT_EQ(status.substr(0, 4), "NEW ");
    ASSERT_NE(write_pair("exists", "REAL", 2, 2, 2), 0);
    first = 3;
    last = 1;
    kx::get_output_status_locations("exists", first, last, status);
    EXPECT_EQ(first, 3);
    // For an existing file the first location stays, and a last location below it is raised to it,
    // which leaves a single image.
    EXPECT_EQ(last, 3);
    EXPECT_EQ(status.substr(0, 4), "OLD ");
}

}  // namespace

TEST(EaTryAlloc, SizesTheBufferOrReportsWithoutEnding) {
    std::vector<double> buffer{7.0};
    EXPECT_TRUE(kx::ea_try_alloc(buffer, 3));
    // The old content does not survive: the buffer has exactly the requested length and is filled
    // with zeros. The refusals below come back as false, so callers must test the result.
    EXPECT_EQ(buffer, (std::vector<double>{0.0, 0.0, 0.0}));
    EXPECT_FALSE(kx::ea_try_alloc(buffer, -1));
    EXPECT_FALSE(kx::ea_try_alloc(buffer, INT64_MAX / 4));  // the byte count overflows
    EXPECT_FALSE(kx::ea_try_alloc(buffer, std::int64_t{1} << 60));  // more than memory and swap
}
