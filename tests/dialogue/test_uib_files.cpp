// Reading file-name answers and number sequences (the parts of the questions that need no
// dialogue; the questions themselves are tested as a program in test_uib_files.py).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dialogue/uib_files.h"

namespace {

using kx::UibSequenceParse;

// Table-driven checks of two routines that report through output arguments. uib_split_file_answer
// takes a blank-padded answer and fills a name, two numbers, a marker and an error code;
// uib_parse_sequence fills an array sized by the caller and a result holding the count, flags and
// message lines. The sequence tests go through parse() to make the call and got() to view the
// values counted as read. Outputs start at values the routines are expected to replace, so one
// left unset shows up as a mismatch.
std::string text(const std::string& s, std::size_t length = 512) {
    std::string t(length, ' ');
    // An answer longer than `length` is not cut: replace() makes the string grow.
    t.replace(0, s.size(), s);
    return t;
}

std::string trimmed(const std::string& s) {
    const std::size_t end = s.find_last_not_of(' ');
    // An empty or all-blank string gives npos; the ",5" case, whose name is empty, depends on this
    // branch.
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// Expected results for one answer. ierr is 1 when the first number cannot be read and 2 when the
// second cannot; in the latter case the first number is kept, as "a.hed,2,y" gives 2, 0.
struct FileCase {
    const char* answer;
    const char* name;
    std::int64_t first, last;
    bool marker;
    std::int64_t ierr;
};

TEST(UibFiles, SplitsFileAnswers) {
    // The marker is recognised by the first letter of a field, in either case, and may stand in
    // place of a number: "a.hed,d" leaves both numbers 0.
    const FileCase cases[] = {
        {"a.hed,3,7", "a.hed", 3, 7, false, 0},
        {"a.hed,3", "a.hed", 3, 0, false, 0},
        {"kx:a.hed", "kx:a.hed", 0, 0, false, 0},
        {"a.hed,d", "a.hed", 0, 0, true, 0},
        {"a.hed,2,D", "a.hed", 2, 0, true, 0},
        {"a.hed,2,5,d", "a.hed", 2, 5, true, 0},
        {"a.hed,2,5,Dx", "a.hed", 2, 5, true, 0},
        {"a.hed,2,5,x,D", "a.hed", 2, 5, false, 0},   // a fourth comma ends the fields
        {"a.hed,, 4", "a.hed", 0, 4, false, 0},
        {"a.hed,-2,+3", "a.hed", -2, 3, false, 0},
        {"a.hed,3 9,7", "a.hed", 3, 7, false, 0},     // a blank ends the number
        {"a.hed,x", "a.hed", 0, 0, false, 1},
        {"a.hed,2.5", "a.hed", 0, 0, false, 1},
        {"a.hed,99999999999999999999", "a.hed", 0, 0, false, 1},
        {"a.hed,2,y", "a.hed", 2, 0, false, 2},
        {",5", "", 5, 0, false, 0},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.answer);
        // The name keeps its 512 characters and must be blank-filled after the text, since a
        // leftover '?' would survive trimmed().
        std::string name(512, '?');
        std::int64_t first = -9, last = -9, ierr = -9;
        bool marker = true;
        kx::uib_split_file_answer(text(c.answer), name, first, last, marker, ierr);
        EXPECT_EQ(name.size(), 512u);
        EXPECT_EQ(trimmed(name), c.name);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
        EXPECT_EQ(marker, c.marker);
        EXPECT_EQ(ierr, c.ierr);
    }
}

UibSequenceParse parse(const std::string& answer, std::int64_t max_count, std::vector<std::int64_t>& values,
                       std::int64_t increment = 1) {
    // The result is new on each call, but `values` belongs to the caller and still holds what the
    // previous call left there.
    UibSequenceParse r;
    kx::uib_parse_sequence(answer, max_count, increment, values, r);
    return r;
}

std::vector<std::int64_t> got(const UibSequenceParse& r, const std::vector<std::int64_t>& values) {
    // Needs r.count between 0 and values.size(). As `values` is a reference, got(parse(..., v), v)
    // reads the filled array whichever argument is evaluated first.
    return {values.begin(), values.begin() + r.count};
}

TEST(UibFiles, ReadsSequencesWithIncrements) {
    std::vector<std::int64_t> v(20, -1);
    EXPECT_EQ(got(parse("1-10", 20, v, 3), v), (std::vector<std::int64_t>{1, 4, 7, 10}));
    EXPECT_EQ(got(parse("10-1", 20, v, 4), v), (std::vector<std::int64_t>{10, 6, 2}));
    // The comma form is a range too: from 2 by 3 come 2, 5 and 8, and 11 would pass 9.
    EXPECT_EQ(got(parse("2,9", 20, v, 3), v), (std::vector<std::int64_t>{2, 5, 8}));
    EXPECT_EQ(v[3], 0);  // the rest of the array is cleared
    // A range is cut by the values it gives, not by its span: 1-10 by 3 gives 4 values.
    UibSequenceParse r = parse("1-10", 4, v, 3);
    EXPECT_FALSE(r.too_many);
    EXPECT_EQ(got(r, v), (std::vector<std::int64_t>{1, 4, 7, 10}));
    // (10 - 1) / 3 + 1 = 4 values do not fit in 3 places: the first three are kept, while the
    // warning names the full 4.
    r = parse("1-10", 3, v, 3);
    EXPECT_TRUE(r.too_many);
    EXPECT_EQ(got(r, v), (std::vector<std::int64_t>{1, 4, 7}));
    EXPECT_EQ(r.lines, (std::vector<std::string>{"**WARNING: Too many values specified = 4",
                                                 "           Maximal # of values is    = 3"}));
}

TEST(UibFiles, SequenceRangesAtTheLimitsOfTheIntegers) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    std::vector<std::int64_t> v(3, -1);
    // The last value is the largest integer, so stepping once more after storing it would
    // overflow.
    UibSequenceParse r = parse("9223372036854775805-9223372036854775807", 3, v);
    EXPECT_EQ(got(r, v), (std::vector<std::int64_t>{kMax - 2, kMax - 1, kMax}));
    // The first minus is a sign, the second separates the ends and the third is again a sign.
    r = parse("-9223372036854775808--9223372036854775806", 3, v);
    EXPECT_EQ(got(r, v), (std::vector<std::int64_t>{kMin, kMin + 1, kMin + 2}));
    // The whole range of the integers: cut to the room, the count named saturated.
    r = parse("-9223372036854775808-9223372036854775807", 3, v);
    EXPECT_TRUE(r.too_many);
    EXPECT_EQ(got(r, v), (std::vector<std::int64_t>{kMin, kMin + 1, kMin + 2}));
    EXPECT_EQ(r.lines[0], "**WARNING: Too many values specified = 9223372036854775807");
    // The ends are 7 apart, so a step of 5 gives 7 / 5 + 1 = 2 values.
    r = parse("9223372036854775807-9223372036854775800", 3, v, 5);
    EXPECT_EQ(got(r, v), (std::vector<std::int64_t>{kMax, kMax - 5}));
    r = parse("9223372036854775808", 3, v);
    EXPECT_TRUE(r.error);
}

TEST(UibFiles, SequenceNeverWritesBeyondTheArray) {
    // A maximum larger than the array the caller passes uses the array's size.
    std::vector<std::int64_t> v(4, -1);
    UibSequenceParse r = parse("1-100", 1000, v);
    EXPECT_EQ(r.count, 4);
    EXPECT_TRUE(r.too_many);
    // With no room nothing is stored, yet the value is still counted in the warning.
    r = parse("5", 0, v);
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(r.too_many);
    EXPECT_EQ(r.lines[0], "**WARNING: Too many values specified = 1");
    std::vector<std::int64_t> none;
    r = parse("1-3", 5, none);
    EXPECT_EQ(r.count, 0);
}

TEST(UibFiles, SequenceErrors) {
    struct Case {
        const char* answer;
        std::vector<std::string> lines;
    };
    // A bad part between semicolons may be quoted alone ("--3"), but a comma pair mixed with
    // semicolons quotes the whole answer. An unreadable single value has its own message when it
    // is the last one.
    const Case cases[] = {
        {"1,5-7", {"**ERROR: Incorrect syntax to specify values = \"1,5-7\""}},
        {"1;--3", {"**ERROR: Incorrect syntax to specify values = \"--3\""}},
        {"2;1,5", {"**ERROR: Incorrect syntax to specify values = \"2;1,5\""}},
        {"x", {"**ERROR: Cannot read (last) single value in sequence", "         Last number = x"}},
        {"4;y;5", {"**ERROR: Cannot read (next) single value in sequence = \"y\""}},
        {"q-3", {"**ERROR: Cannot read range specifying values = \"q\""}},
        {"1-", {"**ERROR: Sequence specified incorrectly"}},
        {"1-2-3", {"**ERROR: Sequence specified incorrectly"}},
        {"a,3", {"**ERROR: Cannot read old style sequence = \"a\""}},
        {"3,,4", {"**ERROR: Cannot read old style sequence = \"\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        std::vector<std::int64_t> v(10, -1);
        const UibSequenceParse r = parse(c.answer, 10, v);
        EXPECT_TRUE(r.error);
        EXPECT_EQ(r.lines, c.lines);
    }
}

}  // namespace
