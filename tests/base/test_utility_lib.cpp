// Text, number-to-text, file-name and packing routines.
#include "base/utility_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "../common/capture.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_state.h"

namespace kx {
namespace {

using namespace std::string_literals;

using kx::testing_common::printed;

// resize also cuts a text longer than size, so the expected text always has exactly the length of
// the buffer it is compared with.
std::string padded(std::string s, std::size_t size) {
    s.resize(size, ' ');
    return s;
}

// A list-directed line "<text> n <m" with INTEGER*8 fields, as gfortran writes it.
std::string sizes_line(const std::string& text, std::int64_t n, std::int64_t m) {
    // Right-justifies in 20 places: 6 becomes 19 blanks and "6". The longest 64-bit value, the
    // minimum, takes 20 characters with its sign, so the subtraction cannot wrap below zero.
    auto field = [](std::int64_t v) {
        std::string d = std::to_string(v);
        return std::string(20 - d.size(), ' ') + d;
    };
    // The line starts with one blank of its own, so callers pass their text with one blank less
    // than the neighbouring message lines show.
    return " " + text + " " + field(n) + " " + " <" + " " + field(m) + "\n";
}

// ---- Trimming, shifting, case --------------------------------------------------------------------

TEST(UtilityText, LenChCountsOnlyNonBlankCodes) {
    struct Case {
        std::string text;
        std::int64_t expected;
    };
    // The result is the position of the last non-blank code, so leading blanks and inner NULs
    // count: " a\t" gives 2. TAB, NUL and code 31 are blank at the end. The s suffix matters:
    // without it the literal would stop at its first NUL.
    const Case cases[] = {
        {"", 0},
        {"    ", 0},
        {"\t\0\t\0\x1f"s, 0},
        {"abc  ", 3},
        {" a\t", 2},
        {"ab\xC8", 3},  // code 200 is not blank
        {"a\0b\0"s, 3},
    };
    for (const auto& c : cases) EXPECT_EQ(len_ch(c.text), c.expected) << c.text;

    // The second argument limits the scan: the first 5 characters are "abc  ", which gives 3.
    // Zero, a negative limit or one beyond the text means the whole text, which gives 8.
    EXPECT_EQ(lchar("abc  def", 5), 3);
    EXPECT_EQ(lchar("abc  def", 0), 8);
    EXPECT_EQ(lchar("abc  def", -2), 8);
    EXPECT_EQ(lchar("abc  def", 9), 8);
}

TEST(UtilityText, LeftRightAndNoblanks) {
    struct Case {
        std::string in, out;
        std::int64_t length;
    };
    // Leading codes up to 32 are dropped and blanks fill the end. In the third case TAB, NUL and a
    // blank go, "ab c" moves to the front with length 4, and the text stays 8 long.
    const Case left_cases[] = {
        {"   abc", "abc   ", 3},
        {"abc   ", "abc   ", 3},
        {"\t\0 ab c "s, "ab c    ", 4},
        {"      ", "      ", 0},
        {"\t\t", "\t\t", 0},  // all blank: unchanged
        {"", "", 0},
    };
    for (const auto& c : left_cases) {
        std::string t = c.in;
        std::int64_t length = -1;
        left_text(t, length);
        EXPECT_EQ(t, c.out);
        EXPECT_EQ(length, c.length);
        // lefttext must give the same text as left_text, only without the length, so it starts
        // again from the untouched input.
        t = c.in;
        lefttext(t);
        EXPECT_EQ(t, c.out);
    }

    // The length field is not compared here; the zeros only fill the struct.
    const Case right_cases[] = {
        {"ab   ", "   ab", 0},
        {" a b ", "  a b", 0},
        {"  ab", "  ab", 0},
        {"     ", "     ", 0},
        {"", "", 0},
    };
    for (const auto& c : right_cases) {
        std::string t = c.in;
        righttext(t);
        EXPECT_EQ(t, c.out);
    }

    // Only code 32 is removed; a TAB stays.
    std::string t = " a b\tc d  ";
    // The five blanks removed reappear at the end, so the text keeps its 10 places.
    noblanks(t);
    EXPECT_EQ(t, "ab\tcd     ");
}

TEST(UtilityText, NotabsColumns) {
    struct Case {
        std::string in;
        std::size_t room;
        std::string out;
        std::int64_t length;
    };
    // A TAB fills up to the next multiple of 8, except that in column 8 it runs on to 16. In
    // "ab\t\tc" the first TAB fills columns 3 to 8 and the second 9 to 16, so "c" lands in 17 and
    // the length is 17.
    const Case cases[] = {
        {"\tx", 20, std::string(8, ' ') + "x", 9},
        {"123456\tx", 20, "123456  x", 9},                          // column 7: up to 8
        {"1234567\tx", 20, "1234567" + std::string(9, ' ') + "x", 17},  // column 8: up to 16
        {"12345678\tx", 20, "12345678" + std::string(8, ' ') + "x", 17},
        {"ab\t\tc", 20, "ab" + std::string(14, ' ') + "c", 17},
        {"\tabc", 5, "     ", 5},          // stops when out is full
        {"abcdefgh", 5, "abcde", 5},
        {"ab\t  ", 20, "ab", 2},           // trailing TABs and blanks are not copied
        {"   ", 10, " ", 1},               // all blank, first code 32: kept
        {"\x14\t"s, 10, "\x14", 1},       // first code 20
        {"\t\t", 10, "", 0},               // all blank, first code 9
        {"", 10, "", 0},
        {"   ", 0, "", 0},
    };
    for (const auto& c : cases) {
        std::string out(c.room, '#');
        std::int64_t length = -1;
        notabs(c.in, out, length);
        // Comparing with the padded text also checks that everything after the reported length was
        // blanked and no '#' is left.
        EXPECT_EQ(out, padded(c.out, c.room)) << c.in;
        EXPECT_EQ(length, c.length) << c.in;
    }
}

TEST(UtilityText, CaseChangesOnlyAsciiLetters) {
    // The literal is split because a hex escape takes every hex digit that follows; "\xC4ABC"
    // would be read as one oversized code.
    std::string t = "abc-xyz\xE4\xC4""ABC";
    // The second argument counts characters from the front, so only "abc" changes. A count past
    // the end, such as the 100 below, covers the whole text, and zero or a negative count changes
    // nothing.
    capital(t, 3);
    EXPECT_EQ(t, "ABC-xyz\xE4\xC4""ABC");
    uppercase(t, 100);
    EXPECT_EQ(t, "ABC-XYZ\xE4\xC4""ABC");
    lowercase(t, 0);
    EXPECT_EQ(t, "ABC-XYZ\xE4\xC4""ABC");
    lowercase(t, -1);
    EXPECT_EQ(t, "ABC-XYZ\xE4\xC4""ABC");
    lowercase(t, static_cast<std::int64_t>(t.size()));
    EXPECT_EQ(t, "abc-xyz\xE4\xC4""abc");
}

// ---- Search and edit ------------------------------------------------------------------------------

TEST(UtilityText, IndexBack) {
    struct Case {
        std::string text, sub;
        std::int64_t expected;
    };
    // Positions start at 1 and 0 means not found, which includes an empty text or search text.
    // Matches may overlap, so "aa" is last found in "aaa" at 2. Trailing blanks of the search text
    // count: "c " must match both characters.
    const Case cases[] = {
        {"a/b/c", "/", 4}, {"aaa", "aa", 2}, {"abc", "d", 0}, {"ab", "abc", 0},
        {"", "a", 0},      {"abc", "", 0},   {"a b c", "b ", 3}, {"abc ", "c ", 3},
        {"abc", "abc", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index_back(c.text, c.sub), c.expected) << c.text << " / " << c.sub;
}

TEST(UtilityText, ReplString) {
    struct Case {
        std::string text, old_text, new_text, expected;
    };
    // Trailing blanks of the old and new texts are dropped before use: "-- " finds both "--" in
    // "a--b--c", and "xyz  " inserts only "xyz". The result keeps the text's length, padded or cut
    // as needed.
    const Case cases[] = {
        {"a.b.c     ", ".", "/", "a/b/c     "},
        {"a--b--c   ", "-- ", "", "abc       "},
        {"ab        ", "b", "xyz  ", "axyz      "},
        {"ab", "b", "xyz", "ax"},             // cut at the text's length
        {"a.b", "  ", "x", "a.b"},            // blank old text: nothing
        {"abc", "x", "y", "abc"},
        // The search restarts at the beginning: text joined by a replacement is searched again.
        {"aabb      ", "ab", "", "          "},
        // A replacement holding the searched text: each occurrence is replaced once.
        {"x.y.z     ", ".", "..", "x..y..z   "},
        {"aaa       ", "a", "aa", "aaaaaa    "},
        {"ab ab     ", "ab", "xabx", "xabx xabx "},
        {"aaaa", "a", "aa", "aaaa"},
        {"ab", "ab", "ab", "ab"},
    };
    for (const auto& c : cases) {
        std::string t = c.text;
        // The scratch text is supplied by the caller and is as long as the text being edited.
        std::string work(c.text.size(), ' ');
        repl_string(t, c.old_text, c.new_text, work);
        EXPECT_EQ(t, c.expected) << c.text << " " << c.old_text << " -> " << c.new_text;
    }
}

TEST(UtilityText, EncloseAndDirectoryNames) {
    std::string t = "abc   ";
    // The signs lose their trailing blanks and the closing one goes right behind the last
    // non-blank character, so "[  " and "]" around "abc" give "[abc]". Blank signs change nothing.
    enclose_string_by_signs(t, "[  ", "]");
    EXPECT_EQ(t, "[abc] ");
    t = "abc ";
    enclose_string_by_signs(t, "   ", "");
    EXPECT_EQ(t, "abc ");
    t = "abcd";
    // A full text has no room to grow: the opening sign shifts "abcd" right, and "d" and the
    // closing sign fall off the end.
    enclose_string_by_signs(t, "<", ">");
    EXPECT_EQ(t, "<abc");

    struct Case {
        std::string path, name;
        std::int64_t first, last;
    };
    // first and last are positions from 1 and leave out trailing blanks. The last "/" of
    // "/a/b.c/run.hed" is at 7, so the name covers 8 to 14. An empty name is marked by last being
    // first - 1: "/a/b/" gives 6 and 5, and an empty path gives 1 and 0.
    const Case cases[] = {
        {"/a/b.c/run.hed  ", "run.hed", 8, 14},
        {"run  ", "run", 1, 3},
        {"/a/b/", "", 6, 5},
        {"", "", 1, 0},
    };
    for (const auto& c : cases) {
        std::string name(10, '#');
        remove_directory_name(c.path, name);
        EXPECT_EQ(name, padded(c.name, 10)) << c.path;
        std::int64_t first = -1, last = -1;
        remove_directory_name_index(c.path, first, last);
        EXPECT_EQ(first, c.first) << c.path;
        EXPECT_EQ(last, c.last) << c.path;
    }
    // Input and output may be one text; the places freed by the directory become blanks.
    std::string same = "/x/y/z.img ";
    remove_directory_name(same, same);
    EXPECT_EQ(same, "z.img      ");
}

// ---- Numbers to text ---------------------------------------------------------------------------

TEST(UtilityNumbers, IntegerToText) {
    struct Case {
        std::int64_t value;
        std::size_t room;
        std::string text;  // empty: does not fit
    };
    // The sign needs a place too: -123 fits in 4 and fails in 3. The maximum has 19 digits, so 18
    // places are too few, while the minimum fills 20 exactly.
    const Case cases[] = {
        {0, 1, "0"},
        {42, 10, "42"},
        {-123, 4, "-123"},
        {-123, 3, ""},
        {std::numeric_limits<std::int64_t>::min(), 20, "-9223372036854775808"},
        {std::numeric_limits<std::int64_t>::max(), 18, ""},
        {5, 0, ""},
    };
    for (const auto& c : cases) {
        std::string text(c.room, '#');
        // Values the routine does not return show whether it wrote to length and ierr at all.
        std::int64_t length = -7, ierr = -7;
        integer_to_text(c.value, text, length, ierr);
        if (c.text.empty()) {
            EXPECT_EQ(ierr, 1) << c.value;
            // On failure the text is blanked but length keeps its old value, so a caller must test
            // ierr before using it.
            EXPECT_EQ(length, -7);
            EXPECT_EQ(text, std::string(c.room, ' '));
        } else {
            EXPECT_EQ(ierr, 0) << c.value;
            EXPECT_EQ(text, padded(c.text, c.room));
            EXPECT_EQ(length, static_cast<std::int64_t>(c.text.size()));
        }
    }
}

TEST(UtilityNumbers, RealToText) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        std::string real, real8;
    };
    // The two routines differ for zero and for tiny values: real_to_text turns -1.0e-20 into
    // "0.0", real8_to_text keeps the exponent form. Plain notation is still used at 3.0e-7 and
    // 9999999.5; 1.0e-8 and 1.0e7 already get an exponent. That form is 9 characters wide, so a
    // minus sign costs a mantissa digit: "1.50E+015" but "-1.5E+015".
    const Case cases[] = {
        {1.5, "1.5", "1.5"},
        {2.0, "2.0", "2.0"},
        {-0.25, "-0.25", "-0.25"},
        {100.0, "100.0", "100.0"},
        {1.2345678, "1.2345678", "1.2345678"},
        {3.0e-7, "0.0000003", "0.0000003"},
        {9999999.5, "9999999.5", "9999999.5"},
        {-1234567.0, "***************", "***************"},
        {0.0, "0.0", "0.00E+000"},
        {-1.0e-20, "0.0", "-1.0E-020"},
        {1.999e15, "1.99E+015", "1.99E+015"},  // the mantissa is cut to fit
        {-2.5e-20, "0.0", "-2.5E-020"},
        {1.0e-8, "1.00E-008", "1.00E-008"},
        {1.0e7, "1.00E+007", "1.00E+007"},
        {1.5e15, "1.50E+015", "1.50E+015"},
        {-1.5e15, "-1.5E+015", "-1.5E+015"},
        {1.0e300, "1.00E+300", "1.00E+300"},
        {inf, "Infinity", "Infinity"},
        {-inf, "-Infinity", "-Infinity"},
        {std::nan(""), "NaN", "NaN"},
    };
    for (const auto& c : cases) {
        for (int eight = 0; eight < 2; ++eight) {
            std::string text(21, '#');
            std::int64_t length = -1, ierr = -1;
            if (eight)
                real8_to_text(c.value, text, length, ierr);
            else
                real_to_text(c.value, text, length, ierr);
            const std::string& want = eight ? c.real8 : c.real;
            EXPECT_EQ(ierr, 0);
            EXPECT_EQ(text, padded(want, 21)) << c.value << (eight ? " (real8)" : "");
            EXPECT_EQ(length, static_cast<std::int64_t>(want.size()));
        }
    }

    // The room needed does not depend on the value: 21 places pass above, and 20 are refused even
    // though "1.5" takes three.
    std::string small(20, '#');
    std::int64_t length = -5, ierr = 0;
    real_to_text(1.5, small, length, ierr);
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(length, -5);
    EXPECT_EQ(small, std::string(20, ' '));
    // Reset, so that the 1 checked next must come from real8_to_text and not from the call before.
    ierr = 0;
    real8_to_text(1.5, small, length, ierr);
    EXPECT_EQ(ierr, 1);
}

// ---- File-name extensions ------------------------------------------------------------------------

class UtilityExtension : public testing::Test {
protected:
    void SetUp() override {
        old_dir_ = std::filesystem::current_path();
        // The path depends only on the process id, so the tests of this fixture reuse it one after
        // the other; TearDown removes it in between.
        dir_ = std::filesystem::temp_directory_path() /
               ("kx_utility_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        // Both variables must be saved before they are changed just below. The fixed KORVEX_PID
        // gives the tests a known name for the acc_kxutiltest.gui file.
        save("KORVEX_PID", pid_);
        save("KORVEX_BATCH", batch_);
        ::setenv("KORVEX_PID", "kxutiltest", 1);
        ::unsetenv("KORVEX_BATCH");
        // uib4 is shared by the whole program, so its batch flag is put back in TearDown for the
        // tests that follow.
        old_batch_ = uib4.batch;
        uib4.batch = false;
    }
    void TearDown() override {
        uib4.batch = old_batch_;
        restore("KORVEX_PID", pid_);
        restore("KORVEX_BATCH", batch_);
        // The process has to step out of dir_ before it is removed.
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
    }
    using Saved = std::pair<bool, std::string>;
    // The flag tells an unset variable from one set to an empty text, so restore can unset the
    // first and set the second again. The value is copied because later setenv calls may
    // invalidate v.
    static void save(const char* name, Saved& saved) {
        const char* v = std::getenv(name);
        saved = {v != nullptr, v ? v : ""};
    }
    static void restore(const char* name, const Saved& saved) {
        if (saved.first)
            ::setenv(name, saved.second.c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::filesystem::path old_dir_, dir_;
    Saved pid_, batch_;
    bool old_batch_ = false;
};

// Lets one table mix both routines. defext replaces an existing extension, while defext_no_replace
// keeps it and only adds one where none exists.
enum class Fn { defext, no_replace };

void call(Fn fn, const std::string& in, std::string& out, const std::string& ext,
          std::int64_t& ierr) {
    if (fn == Fn::defext)
        defext(in, out, ext, ierr);
    else
        defext_no_replace(in, out, ext, ierr);
}

TEST_F(UtilityExtension, Names) {
    struct Case {
        Fn fn;
        std::string in, ext, out;
    };
    // Only a dot in the name part starts an extension, so the one in "dir.old/run" does not count,
    // and of several dots the last one does. A dot at the very end starts none, hence "a..hed".
    // The extension may come with or without its own dot. "!DEL!" strips the old extension in both
    // routines, and a blank extension or a lone "." copies the name without its outer blanks.
    const Case cases[] = {
        {Fn::defext, "run.hed", "img", "run.img"},
        {Fn::defext, "run.hed", ".img  ", "run.img"},
        {Fn::no_replace, "run.hed", "img", "run.hed"},
        {Fn::no_replace, "run", ".img", "run.img"},
        {Fn::defext, "dir.old/run", "hed", "dir.old/run.hed"},
        {Fn::no_replace, "dir.old/run", "hed", "dir.old/run.hed"},
        {Fn::defext, "/a.b/run.x.hed", ".img", "/a.b/run.x.img"},
        {Fn::defext, "run.hed", "!DEL!", "run"},
        {Fn::no_replace, "run.hed", ".!DEL!", "run"},
        {Fn::defext, "dir.old/run", "!DEL!", "dir.old/run"},
        {Fn::defext, "a.", "hed", "a..hed"},
        {Fn::defext, "   run  ", "hed", "run.hed"},
        {Fn::defext, "run.hed", "", "run.hed"},
        {Fn::defext, "run.hed", ".", "run.hed"},
        {Fn::defext, "  run", "  ", "run"},
    };
    for (const auto& c : cases) {
        std::string out(32, '#');
        std::int64_t ierr = -1;
        // Captures what the call prints; a successful call must print nothing.
        const std::string said = printed([&] { call(c.fn, c.in, out, c.ext, ierr); });
        EXPECT_EQ(ierr, 0) << c.in << " + " << c.ext;
        EXPECT_EQ(out, padded(c.out, 32)) << c.in << " + " << c.ext;
        EXPECT_EQ(said, "");
    }

    // The input and output may be the same text.
    std::string name = padded("/d.x/run.hed", 20);
    std::int64_t ierr = -1;
    defext(name, name, "img", ierr);
    EXPECT_EQ(ierr, 0);
    // The result is padded to the full 20 places even when it overwrites its own input.
    EXPECT_EQ(name, padded("/d.x/run.img", 20));
}

TEST_F(UtilityExtension, OutputTooSmall) {
    const std::string defext_line = "\n **ERROR: Cannot append/replace extension (DEFEXT)\n";
    const std::string no_replace_line =
        "\n **ERROR: Cannot append/replace extension (DEFEXT_NO_REPLACE)\n";
    struct Case {
        Fn fn;
        std::string in, ext;
        std::size_t room;
        std::string message;
    };
    // The second number of a size line is the length needed. With an extension it is the printed
    // File part plus the printed Extension: "run" and ".img" give 3 + 4 = 7, "dir/run." and ".img"
    // give 8 + 4 = 12. Without one it is the name that would be copied: 3 for "run" after "!DEL!",
    // 7 for "run.hed". The calling routine then adds a line with its own name.
    const Case cases[] = {
        {Fn::defext, "run", "img", 6,
         "\n **ERROR: Cannot append file extension (NAME_ADD_EXTENSION)\n"
         "          Output array is too small\n"
         "          File            = run\n"
         "          Extension       = .img\n" +
             sizes_line("         Array available = ", 6, 7) + defext_line},
        {Fn::defext, "dir/run.hed", ".img", 10,
         "\n **ERROR: Cannot append file extension (NAME_ADD_EXTENSION)\n"
         "          Output array is too small\n"
         "          File            = dir/run.\n"
         "          Extension       = .img\n" +
             sizes_line("         Array available = ", 10, 12) + defext_line},
        {Fn::defext, "run.hed", "!DEL!", 2,
         "\n **ERROR: Output filename array too small (NAME_ADD_EXTENSION)\n"
         "          File            = run.hed\n" +
             sizes_line("         Array available = ", 2, 3) + defext_line},
        {Fn::no_replace, "run.hed", "img", 5,
         "\n **ERROR: Cannot copy input to output (NAME_ADD_EXTENSION)\n"
         "          Output array is too small\n"
         "          File            = run.hed\n" +
             sizes_line("         Array available = ", 5, 7) + no_replace_line},
        {Fn::defext, "longname.hed", "", 5,
         "\n **ERROR: Output filename array too small (NAME_ADD_EXTENSION)\n"
         "          File            = longname.hed\n"
         "          Array available = 5 < 12\n" +
             defext_line},
        {Fn::defext, "ab.", "hed", 5,
         "\n **ERROR: Cannot append file extension (NAME_ADD_EXTENSION)\n"
         "          Output array is too small\n"
         "          File            = ab.\n"
         "          Extension       = .hed\n" +
             sizes_line("         Array available = ", 5, 7) + defext_line},
    };
    for (const auto& c : cases) {
        // Each room is smaller than the result needs, and the '#' fill shows that a refused call
        // writes nothing, not even a part of the name.
        std::string out(c.room, '#');
        std::int64_t ierr = -1;
        const std::string said = printed([&] { call(c.fn, c.in, out, c.ext, ierr); });
        EXPECT_EQ(ierr, 1) << c.in;
        EXPECT_EQ(said, c.message) << c.in;
        EXPECT_EQ(out, std::string(c.room, '#')) << c.in;  // untouched
    }
}

TEST_F(UtilityExtension, BlankName) {
    std::string out(10, '#');
    std::int64_t ierr = -1;
    // Two messages are expected: name_add_extension reports the missing name, then defext adds its
    // own line.
    std::string said = printed([&] { defext("   ", out, "img", ierr); });
    EXPECT_EQ(ierr, 1);
    EXPECT_EQ(said,
              "\n **ERROR: No input file name specified (NAME_ADD_EXTENSION)\n"
              "\n **ERROR: Cannot append/replace extension (DEFEXT)\n");

    // In GUI wrapper mode a blank name is no error and the output stays as it was.
    std::ofstream("acc_kxutiltest.gui") << "\n";
    // The temporary stream above is closed at the end of its statement, so the .gui file exists in
    // the working directory before the call. Setting ierr to -1 makes sure that the 0 checked
    // below was written by this call.
    ierr = -1;
    said = printed([&] { name_add_extension("", out, "img", true, ierr); });
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(said, "");
    EXPECT_EQ(out, std::string(10, '#'));
}

// ---- Messages ------------------------------------------------------------------------------------

TEST(UtilityMessages, PrtErrtxt) {
    // Leading blanks are kept, trailing ones are cut, and an empty line goes first. A text of only
    // blanks and TABs prints nothing, not even that line.
    EXPECT_EQ(printed([] { prt_errtxt("  **ERROR: x  "); }), "\n  **ERROR: x\n");
    EXPECT_EQ(printed([] { prt_errtxt("**INFO: done"); }), "\n**INFO: done\n");
    EXPECT_EQ(printed([] { prt_errtxt("   \t "); }), "");
    EXPECT_EQ(printed([] { prt_errtxt(""); }), "");
}

// ---- Packing ---------------------------------------------------------------------------------------

TEST(UtilityPacking, CharintIntcharRoundTrip) {
    std::array<std::int64_t, 3> words{};
    // The 99 marks words that charint must leave alone.
    words.fill(99);
    charint("ABCDEFG", words, 7);
    // Each word takes four characters with the first in the lowest byte: A, B, C, D are 0x41 to
    // 0x44 and give 0x44434241. Seven characters need two words, and the free top byte of the
    // second becomes a blank, 0x20.
    EXPECT_EQ(words[0], 0x44434241);
    EXPECT_EQ(words[1], 0x20474645);  // a blank beyond the text's end
    EXPECT_EQ(words[2], 99);          // only ceil(n/4) words

    std::string text(8, '#');
    intchar(text, words, 7);
    EXPECT_EQ(text, "ABCDEFG ");

    // A high fourth byte makes the word negative (sign extension of 32 bits).
    charint("abc\xFF", words, 4);
    // The expected value goes through 32 bits to get the same sign extension: 0xFF636261 becomes
    // -10263967, not the positive 4284703329.
    EXPECT_EQ(words[0], static_cast<std::int64_t>(static_cast<std::int32_t>(0xFF636261u)));
    EXPECT_LT(words[0], 0);
    std::string back(4, ' ');
    intchar(back, words, 4);
    // The negative word still gives back its four bytes unchanged, code 255 included.
    EXPECT_EQ(back, "abc\xFF");

    // The text is cut at its own length; nothing for n <= 0.
    std::string shortt(3, '#');
    intchar(shortt, words, 4);
    EXPECT_EQ(shortt, "abc");
    words.fill(5);
    charint("WXYZ", words, 0);
    EXPECT_EQ(words[0], 5);
}

TEST(UtilityPacking, IpackIunpk) {
    // Six values go into three words, one byte each. Values outside 0 to 255 are clamped, not
    // wrapped: -5 becomes 0 and 300 becomes 255.
    const std::vector<std::int16_t> values = {-5, 300, 7, 255, 0, 200};
    std::vector<std::int16_t> packed(3, 0);
    ipack(3, packed, values);
    // Looking at the bytes checks the order in memory directly: the first value of each pair comes
    // first.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(packed.data());
    const unsigned char expected[] = {0, 255, 7, 255, 0, 200};
    EXPECT_EQ(std::memcmp(bytes, expected, 6), 0);

    std::vector<std::int16_t> unpacked(6, -1);
    iunpk(3, packed, unpacked);
    // Bytes come back without a sign, so 255 and 200 stay positive, and the clamped values do not
    // return to -5 and 300.
    EXPECT_EQ(unpacked, (std::vector<std::int16_t>{0, 255, 7, 255, 0, 200}));

    // Both work in place: pack into the front of the values, unpack over the same storage.
    std::vector<std::int16_t> buf = values;
    pack(3, buf, buf);
    EXPECT_EQ(std::memcmp(buf.data(), expected, 6), 0);
    // Unpacking over the same storage depends on order: values 0 and 1 fill words 0 and 1, but
    // word 1 still holds the packed 7 and 255. Written from the front without a copy, those two
    // would be lost before they were read.
    unpack(3, buf, buf);
    EXPECT_EQ(buf, (std::vector<std::int16_t>{0, 255, 7, 255, 0, 200}));

    // Counts beyond the storage are bounded by it.
    std::vector<std::int16_t> two(2, 9);
    // Five words are asked for, but the input has one and the output has room for two values. On a
    // little-endian machine the low byte of 0x0102 comes first, which gives 2 and then 1.
    iunpk(5, std::vector<std::int16_t>{0x0102}, two);
    EXPECT_EQ(two, (std::vector<std::int16_t>{2, 1}));
}

}  // namespace
}  // namespace kx
