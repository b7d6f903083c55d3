// Answer files: look-up by code, the answer output file, write failures and taking answers back.
#include "dialogue/zuno_lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "dialogue/uib_state.h"
#include "dialogue/uiblib.h"

namespace {

namespace fs = std::filesystem;

void spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string trimmed(const std::string& s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// Each test runs in a fresh working directory, interactive, outside GUI wrapper mode, with no
// answer file open.
class ZunoTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        char tmpl[] = "/tmp/kx_zuno_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::current_path(dir_);
        ::setenv("KORVEX_PID", "zunogtest", 1);
        ::unsetenv("KORVEX_BATCH");
        kx::uib3 = kx::Uib3{};
        kx::uib4 = kx::Uib4{};
        kx::uib4.interactive = true;
        kx::uib7 = kx::Uib7{};
        kx::default_answers_module = kx::DefaultAnswersModule{};
        kx::zuno_reset();
    }
    void TearDown() override {
        if (kx::uib7.lun_zuno_in != 0) kx::close_unit(kx::uib7.lun_zuno_in);
        if (kx::uib7.lun_zuno_out != 0) kx::close_unit(kx::uib7.lun_zuno_out);
        kx::uib7 = kx::Uib7{};
        kx::uib3 = kx::Uib3{};
        kx::uib4 = kx::Uib4{};
        kx::default_answers_module = kx::DefaultAnswersModule{};
        kx::zuno_reset();
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // Opens `name` as the answer file being read.
    void open_input(const std::string& name) {
        std::int64_t unit = 71, ierr = 0;
        kx::open_text(unit, name, "OLD", true, true, ierr);
        ASSERT_EQ(ierr, 0);
        kx::uib7.lun_zuno_in = unit;
    }
    void open_input_text(const std::string& text) {
        spit("answers.zuno", text);
        open_input("answers.zuno");
    }
    // Opens `name` as the answer file being written.
    void open_output(const std::string& name) {
        std::int64_t unit = 72, ierr = 0;
        kx::open_text(unit, name, "UNKNOWN", false, true, ierr);
        ASSERT_EQ(ierr, 0);
        kx::uib7.lun_zuno_out = unit;
    }
    std::string get(const std::string& code, std::size_t room = 512) {
        std::string answer(room, '#');
        kx::zuno_get(code, answer);
        EXPECT_EQ(answer.size(), room);
        return trimmed(answer);
    }
    template <class F>
    std::string captured(F f) {
        kx::flush_all_units();
        ::testing::internal::CaptureStdout();
        f();
        kx::flush_all_units();
        return ::testing::internal::GetCapturedStdout();
    }
    std::int64_t status() {
        std::int64_t ierr = -1;
        kx::zuno_put_status(ierr);
        return ierr;
    }
    // Closes the output file and returns its content.
    std::string finished(const std::string& name) {
        std::int64_t ierr = -1;
        kx::zuno_close_output(ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(kx::uib7.lun_zuno_out, 0);
        return slurp(name);
    }
    fs::path old_, dir_;
};

}  // namespace

TEST_F(ZunoTest, AnswersAreFoundByTheirWholeCode) {
    open_input_text(
        "BOXSIZE: 64 ! the box\n"
        "   ITER   :   5   \n"
        "ITERATIONS: 9\n"
        "A:B: x\n"
        "NAME:   some text with blanks   \n"
        "EMPTY: !only a comment\n"
        "DUP: first\n"
        "DUP: second\n"
        "lower: l\n"
        "ITER,2: comma line\n");
    struct Case {
        std::string code, answer;
    };
    const std::vector<Case> cases = {
        {"BOXSIZE", "64"},
        {"  BOXSIZE   ", "64"},  // the asked code is left-justified
        {"ITER", "5"},           // not ITERATIONS, and blanks around code and answer go
        {"ITE", ""},             // a beginning of a code is no match
        {"ITERATIONS", "9"},
        {"ITER,2", "5"},         // the part from the last comma is ignored
        {"ITER,2,3", "comma line"},
        {"A", "B: x"},           // the code is the text before the first ":"
        {"A:B", ""},
        {"NAME", "some text with blanks"},
        {"EMPTY", ""},           // an answer beginning with "!" is blank
        {"DUP", "first"},        // the first line wins, every time
        {"DUP", "first"},
        {"LOWER", ""},           // codes are compared case-sensitively
        {"", ""},
        {",2", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(get(c.code), c.answer) << "code '" << c.code << "'";
    EXPECT_EQ(get("NAME", 4), "some");  // cut to the caller's text
}

TEST_F(ZunoTest, TheAnswersEndAtTheFirstBlankCommentOrColonlessLine) {
    struct Case {
        std::string file, found, lost;
    };
    const std::vector<Case> cases = {
        {"A: 1\n\nB: 2\n", "A", "B"},
        {"A: 1\n  \t \nB: 2\n", "A", "B"},
        {"A: 1\n   ! a comment\nB: 2\n", "A", "B"},
        {"A: 1\nno colon here\nB: 2\n", "A", "B"},
        {"! a first comment\nA: 1\n", "", "A"},
    };
    for (const Case& c : cases) {
        open_input_text(c.file);
        if (!c.found.empty()) {
            EXPECT_EQ(get(c.found), "1") << c.file;
        }
        EXPECT_EQ(get(c.lost), "") << c.file;
        kx::close_unit(kx::uib7.lun_zuno_in);
        kx::uib7.lun_zuno_in = 0;
    }
    // Without an answer file nothing is found, and the answer is blanked.
    EXPECT_EQ(get("A"), "");
}

TEST_F(ZunoTest, LookUpLeavesTheAnswerFileAsItWas) {
    const std::string text = "A: 1\nB: 2 ! two\n\nC: 3\n";
    open_input_text(text);
    EXPECT_EQ(get("B"), "2");
    EXPECT_EQ(get("C"), "");
    EXPECT_EQ(get("A"), "1");
    EXPECT_EQ(slurp("answers.zuno"), text);
}

TEST_F(ZunoTest, WrittenLinesAndWhatIsNotWritten) {
    open_output("out.tmp");
    kx::zuno_put("ITER,2", "5");
    kx::zuno_put("  CODE  ", "  a b  ");
    kx::zuno_put("BLANK", "   ");
    kx::zuno_put("   ", "value");
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(finished("out.tmp"), "ITER,2: 5\nCODE: a b\n");
    kx::zuno_put("LATE", "1");  // no output file any more
    EXPECT_EQ(slurp("out.tmp"), "ITER,2: 5\nCODE: a b\n");
}

TEST_F(ZunoTest, LongCodesAndAnswersSurviveWriteAndReRead) {
    const std::string code = "LONG_" + std::string(120, 'C');
    std::string answer;
    for (int i = 0; i < 80; ++i) answer += "word" + std::to_string(i) + " ";
    answer = trimmed(answer);  // about 550 characters
    ASSERT_GT(answer.size(), 512u);
    open_output("out.tmp");
    kx::zuno_put(code, answer);
    kx::zuno_put("SHORT", "1");
    EXPECT_EQ(finished("out.tmp"), code + ": " + answer + "\nSHORT: 1\n");

    open_input("out.tmp");
    EXPECT_EQ(get(code, 1024), answer);
    EXPECT_EQ(get("SHORT"), "1");
}

TEST_F(ZunoTest, AFailedWriteIsReportedAndStopsTheRecording) {
    open_output("/dev/full");
    const std::string out = captured([] { kx::zuno_put("A", "1"); });
    EXPECT_EQ(out,
              " \n"
              "**WARNING: Cannot write ZUNO output file (ZUNO_PUT)\n"
              "           File = /dev/full\n");
    EXPECT_EQ(status(), 1);
    EXPECT_EQ(kx::uib7.lun_zuno_out, 0);
    EXPECT_TRUE(fs::exists("/dev/full"));  // only a regular output file is removed
    EXPECT_EQ(captured([] { kx::zuno_put("B", "2"); }), "");
    std::int64_t ierr = 0;
    kx::zuno_close_output(ierr);
    EXPECT_EQ(ierr, 1);
}

TEST_F(ZunoTest, LinesThatCannotBeReadBackFailTheOutputFile) {
    const std::vector<std::string> answers = {
        std::string(kx::kZunoLineLength, 'x'),  // longer than the reader takes
        "first\nINJECTED: 1",                   // would become two answer lines
    };
    for (const std::string& answer : answers) {
        kx::zuno_reset();
        open_output("out.tmp");
        kx::zuno_put("GOOD", "1");
        captured([&] { kx::zuno_put("BAD", answer); });
        EXPECT_EQ(status(), 1);
        EXPECT_EQ(kx::uib7.lun_zuno_out, 0);
        EXPECT_FALSE(fs::exists("out.tmp"));  // the incomplete copy is gone
    }
}

TEST_F(ZunoTest, TakeBackRemovesTheRefusedAnswer) {
    open_output("out.tmp");
    std::string answer(80, ' ');
    kx::zuno_get("A", answer);
    kx::zuno_put("A", "1");
    kx::zuno_get("B", answer);
    kx::zuno_put("B", "bad");
    kx::zuno_take_back("B");
    kx::zuno_take_back("B");          // twice is the same as once
    kx::zuno_take_back("NEVER_ASKED");  // nothing
    EXPECT_EQ(slurp("out.tmp"), "A: 1\n");
    kx::zuno_put("B", "2");  // asked again within the same question

    // A question asked inside the refused one (the option question of a sequence) goes too.
    kx::zuno_get("SEQ", answer);
    kx::zuno_put("SEQ", "1-10");
    kx::zuno_get("ODDEVEN", answer);
    kx::zuno_put("ODDEVEN", "EVE");
    kx::zuno_put("ODDEVEN", "EVEN");
    kx::zuno_take_back("SEQ");

    // The same code asked again: only its latest answer is taken back.
    kx::zuno_get("ITER", answer);
    kx::zuno_put("ITER", "1");
    kx::zuno_get("ITER", answer);
    kx::zuno_put("ITER", "x");
    kx::zuno_take_back("ITER");

    EXPECT_EQ(status(), 0);
    EXPECT_EQ(finished("out.tmp"), "A: 1\nB: 2\nITER: 1\n");
}

TEST_F(ZunoTest, RefusedAnswersAreTakenBackByTheRefusal) {
    open_output("out.tmp");
    std::string answer(80, ' ');
    kx::zuno_get("N", answer);
    kx::zuno_put("N", "0");
    bool redo = false;
    captured([&] { kx::uib_error(redo, "N"); });
    EXPECT_TRUE(redo);
    kx::zuno_put("N", "5");

    kx::zuno_get("OPTION", answer);
    kx::zuno_put("OPTION", "XYZ");
    std::string choice = "XYZ";
    captured([&] { kx::uib_option_error(choice, "OPTION", "ALPHA", redo); });
    EXPECT_TRUE(redo);
    kx::zuno_put("OPTION", "ALPHA");
    EXPECT_EQ(finished("out.tmp"), "N: 5\nOPTION: ALPHA\n");
}
