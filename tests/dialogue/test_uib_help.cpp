// Help texts: finding the block of a code, printing it, pausing, and the failure messages.
#include "dialogue/uib_help.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/unx_io_lib.h"
#include "dialogue/uib_state.h"

namespace {

namespace fs = std::filesystem;

void spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::string trimmed(const std::string& s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// A fresh working directory, interactive, outside GUI wrapper mode; the installation root is
// the source tree's root/ (its help files are installed as they are).
class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        old_ = fs::current_path();
        char tmpl[] = "/tmp/kx_help_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::current_path(dir_);
        ::setenv("KORVEX_PID", "helpgtest", 1);
        const char* root = std::getenv("KORVEX_ROOT");
        saved_root_ = root == nullptr ? std::optional<std::string>() : std::string(root);
        ::setenv("KORVEX_ROOT", KX_SOURCE_DIR "/root", 1);
        ::unsetenv("KORVEX_BATCH");
        kx::uib3 = kx::Uib3{};
        kx::uib4 = kx::Uib4{};
        kx::uib4.interactive = true;
    }
    void TearDown() override {
        restore_stdin();
        kx::uib3 = kx::Uib3{};
        kx::uib4 = kx::Uib4{};
        if (saved_root_) {
            ::setenv("KORVEX_ROOT", saved_root_->c_str(), 1);
        } else {
            ::unsetenv("KORVEX_ROOT");
        }
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // The help print-out of `code` from `source`, with `input` as the terminal input.
    std::string help(const std::string& source, const std::string& code, const std::string& input = "") {
        feed_stdin(input);
        std::string s = source, c = code;
        s.resize(std::max<std::size_t>(s.size(), 200), ' ');
        c.resize(80, ' ');
        kx::flush_all_units();
        ::testing::internal::CaptureStdout();
        kx::help_in_source_code(s, c);
        kx::flush_all_units();
        std::string out = ::testing::internal::GetCapturedStdout();
        restore_stdin();
        return out;
    }
    void feed_stdin(const std::string& input) {
        spit(dir_ / "stdin.txt", input);
        saved_stdin_ = ::dup(0);
        const int fd = ::open((dir_ / "stdin.txt").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ::dup2(fd, 0);
        ::close(fd);
        std::clearerr(stdin);
    }
    void restore_stdin() {
        if (saved_stdin_ < 0) return;
        ::dup2(saved_stdin_, 0);
        ::close(saved_stdin_);
        saved_stdin_ = -1;
        std::clearerr(stdin);
    }
    fs::path old_, dir_;
    int saved_stdin_ = -1;
    std::optional<std::string> saved_root_;
};

const std::string kPause = "\n**To continue give ENTER, or give a \"*\" to stop    : \n";

}  // namespace

TEST_F(HelpTest, TheBlockOfTheCodeIsPrinted) {
    spit("prog.f",
         "      PROGRAM PROG\n"
         "C-OTHER\n"
         "C not this one\n"
         "C-END\n"
         "C-RADIUS\n"
         "C Radius of the mask.\n"
         "C  In pixels.\n"
         "C-END\n"
         "C after the block\n");
    const std::string expected = " \n  Radius of the mask.\n   In pixels.\n\n";
    EXPECT_EQ(help("prog.f", "RADIUS"), expected);
    EXPECT_EQ(help("prog.f", "RADIUS,2"), expected);
}

TEST_F(HelpTest, HeaderCodesTitlesAndLines) {
    spit("prog.hlp",
         "C-RADIUS--more text\n"
         "C body\n"
         "C END\n"
         "C-SHIFT-HELP the shift\n"
         "C\tx *\n"
         "C\n"
         "C-END\n"
         "C_MASK Mask title\n"
         "C one\n"
         "      CONTINUE\n"
         "C not printed\n"
         "c-HIDDEN\n"
         "C never shown\n"
         "C-END\n"
         "C-NOTITLE\n"
         "C last\n");
    struct Case {
        std::string code, out;
    };
    const std::vector<Case> cases = {
        // The code ends before "--"; the rest is a title, set off by an empty line.
        {"RADIUS", "\n          more text\n  body\n\n"},
        // "-HELP" belongs to the code; tabs expand to column 8, a trailing "*" goes; the block
        // ends after an empty line without a further one.
        {"SHIFT-HELP", "\n" + std::string(13, ' ') + "the shift\n        x\n \n"},
        // "_" after the "C"; the block ends without that line at a line not beginning with "C".
        {"MASK", "\n" + std::string(7, ' ') + "Mask title\n  one\n"},
        // A small "c" header gives no help at all.
        {"HIDDEN", ""},
        // The end of the file ends the block.
        {"NOTITLE", " \n  last\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(help("prog", c.code), c.out) << c.code;
}

TEST_F(HelpTest, TheHelpFileIsUsedWhenTheSourceIsMissing) {
    fs::create_directory("dir.d");
    spit("dir.d/prog.hlp", "C-A\nC from the help file\nC-END\n");
    EXPECT_EQ(help(dir_.string() + "/dir.d/prog.f", "A"), " \n  from the help file\n\n");
    // A dot in a directory name is no extension.
    EXPECT_EQ(help("dir.d/prog", "A"), " \n  from the help file\n\n");

    struct Case {
        std::string source, help;
    };
    const std::vector<Case> names = {
        {"prog.f", "prog.hlp"},
        {"prog", "prog.hlp"},
        {"/x/y.z.f", "/x/y.z.hlp"},
        {"/x/a.b/prog", "/x/a.b/prog.hlp"},
        {"  /x/p.for  ", "/x/p.hlp"},
    };
    for (const Case& c : names) {
        std::string out(200, '#');
        kx::help_file_name(c.source, out);
        EXPECT_EQ(out.size(), 200u);
        EXPECT_EQ(trimmed(out), c.help) << c.source;
    }
}

TEST_F(HelpTest, FailuresAreReportedInMessageBoxes) {
    spit("prog.hlp", "C-A\nC a\nC-END\n");
    const std::string sorry = "\n **SORRY: There is no help available\n\n";
    EXPECT_EQ(help("prog.f", ""), sorry);
    EXPECT_EQ(help("prog.f", ",2"), sorry);
    EXPECT_EQ(help("p", "A"), sorry);
    EXPECT_EQ(help("missing.f", "A"),
              "\n**ERROR: Cannot find source/help file\n"
              "         Help file = missing.hlp\n"
              "         Source    = missing.f\n\n");
    EXPECT_EQ(help("prog.f", "B"),
              "\n **ERROR: Search code not found\n"
              "          Code = B\n"
              "          Help file = prog.f\n\n");
    EXPECT_EQ(help("prog.f", "HLP-KORVEX"), "");
    EXPECT_EQ(help("prog.f", "HLP-STANDALONE"), "");
}

TEST_F(HelpTest, LongBlocksPause) {
    std::string text = "C-LONG\n";
    std::vector<std::string> printed = {" \n"};  // the header line
    for (int i = 1; i < 1200; ++i) {
        text += "C line " + std::to_string(i) + "\n";
        printed.push_back("  line " + std::to_string(i) + "\n");
    }
    text += "C-END\n";
    spit("long.hlp", text);
    const auto join = [&](std::size_t from, std::size_t to) {
        std::string out;
        for (std::size_t i = from; i < to; ++i) out += printed[i];
        return out;
    };

    // Two pauses: after the 500th and the 1000th printed line.
    EXPECT_EQ(help("long", "LONG", "\n\n"),
              join(0, 500) + kPause + join(500, 1000) + kPause + join(1000, 1200) + "\n");

    // "q" at the first pause ends the help; "?" explains and asks again.
    const std::string first = join(0, 500);
    EXPECT_EQ(help("long", "LONG", "q\n"), first + kPause);
    EXPECT_EQ(help("long", "LONG", "?\n*\n"),
              first + kPause +
                  "     Please give CR/RETURN/ENTER to continue with help\n"
                  "     or give a \"*\" to stop help\n" + kPause);
    // No one left at the terminal: the help ends at the pause.
    EXPECT_EQ(help("long", "LONG", ""), first + kPause);
}

TEST_F(HelpTest, TheLibraryHelpSourcesHoldTheirCodes) {
    EXPECT_EQ(help("lib:uiblib.f", "ICREMENT"),
              " \n"
              "  Increment wanted\n"
              " \n"
              "  Give the step between the numbers taken from the range, a whole number\n"
              "  of at least 1. With the range 1-10 and the increment 3 the numbers\n"
              "  1, 4, 7 and 10 are used; going down, 10-1 with 3 gives 10, 7, 4 and 1.\n"
              "\n");
    EXPECT_EQ(help("util:korvexlb.f", "PBSL"),
              " \n"
              "  PBS logfile name\n"
              " \n"
              "  The name of the file that receives the printed output of the job. The\n"
              "  name is taken up to its first \".\" and given the extension \".log\".\n"
              "  The answer \"default\" leaves the name to the batch queue.\n"
              "\n");
    const std::vector<std::string> library = {"DEVICE1", "DEVICE2", "ODDEVEN", "ICREMENT",
                                              "POINTGROUP_SYMMETRY", "C_NFOLD", "D_NFOLD", "N_SYMM"};
    const std::vector<std::string> batch = {"PBSY", "NODES", "PPN", "PBSW", "PBSC", "PBSL"};
    for (const std::string& code : library) {
        const std::string out = help("lib:uiblib.f", code);
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << code;
        EXPECT_GT(out.size(), 100u) << code;
    }
    for (const std::string& code : batch) {
        const std::string out = help("util:korvexlb.f", code);
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << code;
        EXPECT_GT(out.size(), 100u) << code;
    }
}
