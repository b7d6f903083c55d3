// Number questions: reading an answer, splitting a question, prompts and echoes, and the
// defaults a batch-mode question takes from the question text.
#include "dialogue/uib_number.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "dialogue/uib_state.h"
#include "dialogue/uiblib.h"
#include "dialogue/zuno_lib.h"

namespace {

namespace fs = std::filesystem;

// Tests how a number question is split, shown and answered, first through the separate helpers and
// then through whole input_ir calls in batch mode. The dialogue code works on blank-padded
// buffers, so fixed pads each input to its width and trimmed takes the padding off before a
// comparison. UibOutput resets shared dialogue globals and captures what is printed. BatchQuestion
// also moves to a fresh directory and points standard input at a file there, so that ask can run a
// complete question. Refusals that end the program run in a child process.
std::string trimmed(const std::string& s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// The replaced range and the inserted piece are both min(n, s.size()) long, so the result keeps
// exactly n characters: shorter text is padded with blanks, longer text is cut.
std::string fixed(const std::string& s, std::size_t n = 512) {
    std::string t(n, ' ');
    t.replace(0, std::min(n, s.size()), s.substr(0, n));
    return t;
}

// ---- reading an answer ----------------------------------------------------------------------

TEST(UibAnswerFields, CommasCountFieldsUpToAMissingDefault) {
    struct Case {
        std::string answer, rest;
        std::int64_t fields;
    };
    // A blank field or _no_default_ after the first field ends the count, and the answer is cut
    // there: "3,4,_no_default_,9" keeps "3,4" and gives 2. The first field counts even when it is
    // empty, so ",4" gives 2 and "" gives 1. Blanks do not separate fields here, so "1 2 3" is one
    // field.
    const std::vector<Case> cases = {
        {"3", "3", 1},
        {"3,", "3", 1},
        {"3,4", "3,4", 2},
        {"3,,", "3", 1},
        {"3, ,", "3", 1},
        {"3,_no_default_", "3", 1},
        {"3,4,_no_default_,9", "3,4", 2},
        {",4", ",4", 2},
        {"1 2 3", "1 2 3", 1},
        {"_no_default_", "_no_default_", 1},
        {"", "", 1},
    };
    for (const Case& c : cases) {
        // The call shortens the answer in place, so it gets a copy, and the text left over is
        // checked along with the count.
        std::string a = fixed(c.answer);
        EXPECT_EQ(kx::uib_answer_fields(a), c.fields) << c.answer;
        EXPECT_EQ(trimmed(a), c.rest) << c.answer;
    }
}

TEST(UibReadValues, FreeFormItems) {
    struct Case {
        std::string text;
        bool integers;
        std::int64_t n;
        std::int64_t ierr, got;
        std::array<double, 3> values;
    };
    // An item left empty between commas leaves its slot at 0, so " 7 , , 9" gives 7, 0, 9. A
    // repeat count covers several slots: "2*6" gives 6 twice, and "2*,8" passes over two slots and
    // stores 8 in the third. Reading stops after n items, so the 4 in "1,2,3,4" is ignored.
    // Integers refuse a point or an exponent, while reals also take a "d" exponent: "2d-1" is 0.2.
    const std::vector<Case> cases = {
        {"1,2,3", true, 3, 0, 3, {1, 2, 3}},
        {"1 2  3", true, 3, 0, 3, {1, 2, 3}},
        {" 7 , , 9", true, 3, 0, 3, {7, 0, 9}},
        {",5", true, 2, 0, 2, {0, 5, 0}},
        {"4", true, 3, 0, 1, {4, 0, 0}},     // ends early: accepted
        {"4/ x", true, 3, 0, 1, {4, 0, 0}},  // "/" ends the input
        {"2*6", true, 3, 0, 2, {6, 6, 0}},
        {"2*,8", true, 3, 0, 3, {0, 0, 8}},
        {"-12 +3", true, 2, 0, 2, {-12, 3, 0}},
        {"2.5", true, 1, 1, 0, {0, 0, 0}},
        {"2.", true, 1, 1, 0, {0, 0, 0}},
        {"1e3", true, 1, 1, 0, {0, 0, 0}},
        {"99999999999999999999", true, 1, 1, 0, {0, 0, 0}},
        {"x", true, 1, 1, 0, {0, 0, 0}},
        {"0*5", true, 1, 1, 0, {0, 0, 0}},
        {"2", false, 1, 0, 1, {2, 0, 0}},
        {"-.5,1.5e2,2d-1", false, 3, 0, 3, {-0.5, 150, 0.2}},
        {"1.", false, 1, 0, 1, {1, 0, 0}},
        {"1.0e", false, 1, 1, 0, {0, 0, 0}},
        {"1e999", false, 1, 1, 0, {0, 0, 0}},
        {"_no_default_", false, 1, 1, 0, {0, 0, 0}},
        {"$echo", false, 1, 1, 0, {0, 0, 0}},
        {"*", false, 1, 1, 0, {0, 0, 0}},
        {"1,2,3,4", false, 3, 0, 3, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        std::array<double, 3> v{0, 0, 0};
        std::int64_t got = -1, ierr = -1;
        kx::uib_read_values(c.text, c.integers, c.n, v, got, ierr);
        EXPECT_EQ(ierr, c.ierr) << c.text;
        // After an error only ierr is checked; the count and the zeros in those rows are not
        // compared.
        if (c.ierr != 0) continue;
        EXPECT_EQ(got, c.got) << c.text;
        for (std::size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(v[k], c.values[k]) << c.text << " value " << k;
    }
    // NaN is unequal to everything, itself included, so this input cannot go through the
    // comparison loop above.
    std::array<double, 3> v{0, 0, 0};
    std::int64_t got = 0, ierr = 0;
    kx::uib_read_values("nan inf", false, 2, v, got, ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_TRUE(std::isnan(v[0]));
    EXPECT_TRUE(std::isinf(v[1]));
}

// ---- splitting a question -------------------------------------------------------------------

TEST(UibSplitQuestion, TextAndProgramDefault) {
    struct Case {
        std::string question;
        bool from_file;
        std::string text, program_default;
    };
    // With from_file false the last bracket holds the default, and a "?" inside it drops what
    // stands before: "[a?b?  7 ]" gives "7". With from_file true no default is returned and the
    // bracket becomes blanks of the same width, so "images [10] each" keeps six blanks between the
    // words. Leading blanks of the question go, but those left by a bracket at the start stay.
    const std::vector<Case> cases = {
        {"Number of images [10]", false, "Number of images", "10"},
        {"Radius [?]", false, "Radius", ""},
        {"Radius [a?b?  7 ]", false, "Radius", "7"},
        {"Size [pixels] [ 64]", false, "Size [pixels]", "64"},
        {"Open [12", false, "Open", ""},
        {"Plain question", false, "Plain question", ""},
        {"  Number of images [10] each", true, "Number of images      each", ""},
        {"[10] first", true, "     first", ""},
        {"No brackets", true, "No brackets", ""},
    };
    for (const Case& c : cases) {
        std::string text(512, ' '), def(512, ' ');
        kx::uib_split_question(fixed(c.question), c.from_file, true, text, def);
        EXPECT_EQ(trimmed(text), c.text) << c.question;
        EXPECT_EQ(trimmed(def), c.program_default) << c.question;
        EXPECT_EQ(text.size(), 512u);
    }
    // Other questions keep a "?" inside the brackets.
    std::string text(512, ' '), def(512, ' ');
    kx::uib_split_question(fixed("Continue [?]"), false, false, text, def);
    EXPECT_EQ(trimmed(def), "?");
}

// ---- prompts and echoes ---------------------------------------------------------------------

class UibOutput : public ::testing::Test {
protected:
    // These globals outlive a test, so both go back to their starting values and the output does
    // not depend on the test that ran before.
    void SetUp() override {
        kx::uib1 = kx::Uib1{};
        kx::uib6 = kx::Uib6{};
    }
    static std::string captured(const std::function<void()>& f) {
        testing::internal::CaptureStdout();
        f();
        // Flushed before the capture ends, as text still waiting in a buffer would be missing from
        // the result.
        kx::flush_all_units();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(UibOutput, ShortPromptIsPaddedToFiftyCharacters) {
    std::string last(596, ' '), editor_prompt(80, ' ');
    const std::string out = captured([&] {
        kx::uib_write_prompt(fixed("Number of images [10]", 596), fixed("Number of images"), fixed("10"), last,
                             editor_prompt);
    });
    // The last prompt line is not printed but handed back in last, so a short question prints
    // nothing.
    EXPECT_EQ(out, "");
    // The question has 21 characters, so 29 blanks bring it to 50 before the " :".
    EXPECT_EQ(trimmed(last), std::string("Number of images [10]").append(29, ' ') + " :");
    EXPECT_EQ(trimmed(editor_prompt), "Number of images [10]");
}

TEST_F(UibOutput, LongPromptShowsTheDefaultInLinesOfFifty) {
    const std::string q(60, 'q');
    const std::string def(70, '7');
    std::string last(596, ' '), editor_prompt(80, ' ');
    const std::string out = captured([&] {
        kx::uib_write_prompt(fixed(q + " [" + def + "]", 596), fixed(q), fixed(def), last, editor_prompt);
    });
    const std::string bracket = "[" + def + "]";  // 72 characters: 50 on a line, 22 with the prompt
    // The question is printed on one line although it has 60 characters; only the bracket is cut
    // at 50.
    EXPECT_EQ(out, q + "\n" + bracket.substr(0, 50) + "\n");
    EXPECT_EQ(trimmed(last), bracket.substr(50) + std::string(28, ' ') + " :");
    EXPECT_EQ(trimmed(editor_prompt), bracket.substr(50));

    // Without a default the last line is blank before the " : ".
    const std::string out2 =
        captured([&] { kx::uib_write_prompt(fixed(q, 596), fixed(q), fixed(""), last, editor_prompt); });
    EXPECT_EQ(out2, q + "\n");
    // last still held the tail of the first bracket, so this also checks that old text is cleared.
    EXPECT_EQ(trimmed(last), std::string(50, ' ') + " :");
}

TEST_F(UibOutput, AnswerFileEcho) {
    // These 30 characters are cut to 25 behind a question that fits on one line, but printed whole
    // behind the last line of a longer one.
    const std::string long_answer = "123456789012345678901234567890";
    EXPECT_EQ(captured([&] { kx::uib_echo_file_answer(fixed("Radius"), fixed(long_answer)); }),
              std::string("Radius").append(44, ' ') + " : " + long_answer.substr(0, 25) + "\n");
    // Makes three lines: two full ones of 50 characters, then "cc" without its leading blanks,
    // padded to 50.
    const std::string q = std::string(50, 'a') + std::string(50, 'b') + "  cc";
    EXPECT_EQ(captured([&] { kx::uib_echo_file_answer(fixed(q), fixed(long_answer)); }),
              std::string(50, 'a') + "\n" + std::string(50, 'b') + "\ncc" + std::string(48, ' ') + " : " +
                  long_answer + "\n");
}

TEST(UibHelpFileLine, CodeAndHelpFile) {
    ::setenv("KORVEX_ROOT", KX_INSTALL_ROOT, 1);
    std::string source = fixed("/x/prog.d/numtest.f", 80);
    EXPECT_EQ(kx::uib_help_file_line(fixed("RADIUS", 80), source), "RADIUS:/x/prog.d/numtest.hlp");
    EXPECT_EQ(trimmed(source), "/x/prog.d/numtest.hlp");
    EXPECT_EQ(source.size(), 80u);
    // source was rewritten by the first call and already ends in .hlp, which must come through
    // unchanged. An empty code puts "::" before the path.
    EXPECT_EQ(kx::uib_help_file_line(fixed("", 80), source), "::/x/prog.d/numtest.hlp");
    // With no extension to replace, .hlp is appended.
    std::string bare = fixed("/x/numtest", 80);
    EXPECT_EQ(kx::uib_help_file_line(fixed("A,2", 80), bare), "A,2:/x/numtest.hlp");
}

// Each code keeps the source of its own last question; a question asked on the terminal clears it.
TEST(UibAnswerSource, SilentAnswersAreNotedPerCode) {
    kx::uib_note_answer_source(fixed("SRC_A", 80), true);
    kx::uib_note_answer_source("SRC_B", false);
    EXPECT_TRUE(kx::uib_answer_was_silent("SRC_A"));
    EXPECT_TRUE(kx::uib_answer_was_silent(fixed("SRC_A", 80)));
    EXPECT_FALSE(kx::uib_answer_was_silent("SRC_B"));
    // "SRC" was not noted itself but begins both noted codes, so matching by prefix would be
    // caught here.
    EXPECT_FALSE(kx::uib_answer_was_silent("SRC"));
    kx::uib_note_answer_source("SRC_A", false);
    EXPECT_FALSE(kx::uib_answer_was_silent("SRC_A"));
}

// ---- batch questions answered from standard input ----------------------------------------------

// Runs input_ir in batch mode with `input` on standard input, in a fresh working directory.
class BatchQuestion : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        // mkdtemp replaces the X's in place, so the template has to be a writable array.
        char tmpl[] = "/tmp/kx_uibnum_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::current_path(dir_);
        kx::uib1 = kx::Uib1{};
        kx::uib4 = kx::Uib4{};
        // Set after the reset above, which would clear it again.
        kx::uib4.batch = true;
        kx::uib6 = kx::Uib6{};
        kx::uib7 = kx::Uib7{};
        kx::mpi_module = kx::MpiModule{};
        kx::default_answers_module = kx::DefaultAnswersModule{};
        kx::zuno_reset();
    }
    void TearDown() override {
        // Takes standard input off the file in dir_ before that directory is removed; later reads
        // meet end of file.
        std::freopen("/dev/null", "r", stdin);
        kx::uib4 = kx::Uib4{};
        kx::default_answers_module = kx::DefaultAnswersModule{};
        kx::zuno_reset();
        // Leaves dir_ before it is deleted, so the process does not stay in a directory that is
        // gone.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }

    // What one question leaves behind. The question text is kept too because input_ir can change
    // it: "Radius [?]" comes back as "Radius".
    struct Asked {
        std::string question, out;
        std::array<double, 3> values{};
        std::array<std::string, 3> defaults;
        std::int64_t used = 0;
    };

    // Writes input to a file, reopens standard input on it, runs input_ir once and returns what it
    // hands back. The default input is a bare newline, an empty answer. Reopening for each
    // question drops whatever an earlier one left unread.
    Asked ask(const std::string& question, std::int64_t count, const std::string& type,
              const std::string& input = "\n") {
        {
            // The inner block closes the stream, so the text is in the file before freopen opens
            // it for reading.
            std::ofstream f(dir_ / "stdin.txt");
            f << input;
        }
        EXPECT_NE(std::freopen((dir_ / "stdin.txt").c_str(), "r", stdin), nullptr);
        Asked a;
        std::string q = fixed(question);
        std::string d1(512, ' '), d2(512, ' '), d3(512, ' ');
        std::string source = fixed("numtest.f", 80);
        // Starts true, so input_ir has to clear it for the check below to pass.
        bool redo = true;
        testing::internal::CaptureStdout();
        kx::input_ir(q, a.values[0], a.values[1], a.values[2], d1, d2, d3, count, a.used, source,
                     fixed("CODE", 80), type, redo);
        kx::flush_all_units();
        a.out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(redo);
        a.question = trimmed(q);
        a.defaults = {trimmed(d1), trimmed(d2), trimmed(d3)};
        return a;
    }

    fs::path old_, dir_;
};

TEST_F(BatchQuestion, ProgramDefaultIsReadAsThreeTwoOrOneValues) {
    const std::string nd = "_no_default_";
    struct Case {
        std::string question;
        std::int64_t count;
        std::string type;
        std::string shown;
        std::array<std::string, 3> defaults;
        std::array<double, 3> values;
    };
    // Parts of the default are reported even beyond the count, but only count values are taken:
    // "Size [64 32]" with count 1 reports 64 and 32 and returns 64 alone. A pair of reals leaves
    // the third part blank instead of _no_default_. Text behind a readable number is ignored, so
    // "[3 abc]" gives 3. When nothing fits the type, as with 2.5 for an integer, the bracket is
    // dropped from the question, and the negative count lets the empty answer pass.
    const std::vector<Case> cases = {
        {"Number of images [10]", 1, "I", "Number of images [10]", {"10", nd, nd}, {10, 0, 0}},
        {"Corner [1,2,3]", 3, "I", "Corner [1,2,3]", {"1", "2", "3"}, {1, 2, 3}},
        {"Size [64 32]", 1, "I", "Size [64 32]", {"64", "32", nd}, {64, 0, 0}},
        {"Pixel [1.5]", 1, "R", "Pixel [1.5]", {"1.5", nd, nd}, {1.5, 0, 0}},
        {"Shift [1,2.5]", 2, "R", "Shift [1,2.5]", {"1.0", "2.5", ""}, {1, 2.5, 0}},
        {"Weight [3 abc]", 1, "R", "Weight [3 abc]", {"3.0", nd, nd}, {3, 0, 0}},
        {"Radius [?]", -1, "I", "Radius", {nd, nd, nd}, {0, 0, 0}},
        {"Radius [abc]", -1, "I", "Radius", {nd, nd, nd}, {0, 0, 0}},
        {"Half [2.5]", -1, "I", "Half", {nd, nd, nd}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Asked a = ask(c.question, c.count, c.type);
        EXPECT_EQ(a.question, c.shown) << c.question;
        EXPECT_EQ(a.defaults, c.defaults) << c.question;
        for (std::size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(a.values[k], c.values[k]) << c.question;
    }
}

TEST_F(BatchQuestion, DefaultWithTooFewValuesIsShownButNotTaken) {
    // The bracket stays in the question, yet an empty answer has no default to take.
    EXPECT_EXIT(ask("Corner [10]", 3, "I"), ::testing::ExitedWithCode(1), "");
    const Asked a = ask("Corner [10]", 3, "I", "4,5,6\n");
    EXPECT_EQ(a.question, "Corner [10]");
    EXPECT_EQ(a.defaults[0], "10");
    EXPECT_EQ(a.values, (std::array<double, 3>{4, 5, 6}));
    EXPECT_EQ(a.used, 3);
    // The question's 11 characters and 39 blanks fill the 50 columns, and the answer read from
    // standard input is echoed behind them.
    EXPECT_NE(a.out.find("Corner [10]" + std::string(39, ' ') + " :  4,5,6\n"), std::string::npos) << a.out;
}

TEST_F(BatchQuestion, RefusalsEndWithExitCodeOne) {
    // Each input fails for two integers: an empty answer, end of input, one value too few, a
    // fraction, missing defaults, or text that is no number.
    for (const char* input : {"\n", "", "1\n", "2.5,1\n", "_no_default_,_no_default_\n", "*,1\n", "$x,1\n"}) {
        EXPECT_EXIT(ask("Two [?]", 2, "I", input), ::testing::ExitedWithCode(1), "") << input;
    }
    // A negative count allows the empty answer and a missing default.
    for (const char* input : {"\n", "_no_default_\n", ""}) {
        const Asked a = ask("Two [?]", -2, "I", input);
        EXPECT_EQ(a.values, (std::array<double, 3>{0, 0, 0})) << input;
        // used is 3 although the count is -2 and no value was given, so here it does not tell how
        // many were typed.
        EXPECT_EQ(a.used, 3) << input;
    }
}

TEST_F(BatchQuestion, SilentQuestionShowsAndReadsNothing) {
    // 99 waits on standard input, so a result of 7 shows that the value came from the bracket.
    Asked a = ask("RBF hidden [7]", 1, "I", "99\n");
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.values[0], 7);
    a = ask("RBF hidden", 1, "I", "99\n");
    EXPECT_EQ(a.out, "");
    // Without a bracket the result is 0, neither the waiting 99 nor a refusal, even though the
    // count is positive.
    EXPECT_EQ(a.values[0], 0);
    // A refused default cannot be asked again: the run ends.
    EXPECT_EXIT(ask("RBF hidden [3,x]", 1, "I"), ::testing::ExitedWithCode(1), "");
}

TEST_F(BatchQuestion, SlashReturnsZerosAndMarksTheQuestion) {
    // The slash overrides the default as well: the value is 0 and not 10.
    const Asked a = ask("Number [10]", 1, "I", "/\n");
    EXPECT_EQ(a.values, (std::array<double, 3>{0, 0, 0}));
    // Asserted because index 50 is read below; without the mark the trimmed question would have
    // only 11 characters.
    ASSERT_GE(a.question.size(), 51u);
    EXPECT_EQ(a.question.substr(0, 11), "Number [10]");
    EXPECT_EQ(a.question[50], '/');
}

}  // namespace
