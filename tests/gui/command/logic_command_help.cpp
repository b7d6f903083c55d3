// Command help from the command files and question help from the help files.
#include "command/command_help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test its own directory, named by process id and test name, so that tests running side
// by side do not touch each other's files.
class CommandHelp : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kx_cmdhelp_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left; a directory that does
        // not exist is no error here.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string write(const std::string& name, const std::string& text) {
        // Binary mode keeps "\r\n" as written. The temporary stream is closed at the end of this
        // statement, so the file is complete before its path is returned.
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }
    fs::path dir_;
};

TEST_F(CommandHelp, QuestionBlocksCloseAtTheirEnd) {
    // ABCD stands before ABC on purpose: a search by prefix would stop at the wrong block. The
    // last line has no newline, which tests the end of the file.
    const std::string file = write("q.hlp",
                                   "C-ABCD\n"
                                   "C text of ABCD\n"
                                   "C-END\n"
                                   "C-ABC  the title\n"
                                   "C text of ABC\n"
                                   "C\n"
                                   "C second\n"
                                   "C-END\n"
                                   "C-NEXT\n"
                                   "C next text\n"
                                   "C-LAST\n"
                                   "C last one\r\n"
                                   "not a help line\n"
                                   "C-TAIL\n"
                                   "C to the end");
    const std::string pad(80, ' ');
    // The text starts with 80 blanks on the same line as the first help line. The leading C goes,
    // the blank after it stays, a lone C gives an empty line, and the title is not shown.
    EXPECT_EQ(getHelp("ABC:" + file), pad + " text of ABC\n\n second\n");
    EXPECT_EQ(getHelp("ABCD:" + file), pad + " text of ABCD\n");
    // Only the part before the comma is used to find the block, although getLabel below returns
    // the label with its comma text.
    EXPECT_EQ(getHelp("ABC,extra text:" + file), pad + " text of ABC\n\n second\n");
    // A block without its end line runs on while lines begin with "C".
    EXPECT_EQ(getHelp("NEXT:" + file), pad + " next text\n-LAST\n last one\n");
    EXPECT_EQ(getHelp("LAST:" + file), pad + " last one\n");
    EXPECT_EQ(getHelp("TAIL:" + file), pad + " to the end\n");
    // AB begins two labels in the file but equals neither, so nothing is found; a missing file or
    // a missing path gives the same empty text.
    EXPECT_EQ(getHelp("AB:" + file), "");
    EXPECT_EQ(getHelp("ABC:" + (dir_ / "missing.hlp").string()), "");
    EXPECT_EQ(getHelp("ABC"), "");
    EXPECT_EQ(getHelp("ABC:"), "");
    EXPECT_EQ(getLabel("ABC,x:/p/f.hlp"), "ABC,x");
    EXPECT_EQ(getLabel("ABC:/p/f.hlp"), "ABC");
    EXPECT_EQ(getLabel("no colon"), "");
}

TEST_F(CommandHelp, TheInstalledFx2fxBlock) {
    const std::string hlp = std::string(KX_INSTALL_ROOT) + "/fx2fx/fx2fx.hlp";
    if (!fs::exists(hlp)) GTEST_SKIP() << "no installed root";
    const std::string text = getHelp("INP_2D_OR_3D:" + hlp);
    // The whole block is compared, so a change to the installed help text needs the same change
    // here.
    EXPECT_EQ(text, std::string(80, ' ') +
                        " Convert 2D image(s) or a single 3D volume\n"
                        "\n"
                        " 2D converts single images or stacks of images; 3D converts a volume or a\n"
                        " series of volumes. A format that holds only the other kind is refused and\n"
                        " the question is asked again with the fitting mode proposed.\n");
    const auto body = commandHelpBody(std::string(KX_INSTALL_ROOT) + "/fx2fx", "FX2FX");
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(*body,
              "   Converts micrographs, image stacks and volumes between the KORVEX\n"
              "   image format (\".hed\"/\".img\") and the formats of other software:\n"
              "   MRC and its variants, CCP4, EM, SPIDER, TIFF, JPEG, PGM and others.\n");
}

TEST_F(CommandHelp, CommandFilesInNumericOrder) {
    write("b10.icm", "C-CMD-HELP\nC from b10\nC-END\n");
    // Expected from this file: "C  first" and "Cagain" both end up behind three blanks, the
    // carriage return goes, and the line after C-END is left out.
    write("b9.icm", "\nC-CMD-HELP\nC  first\nC\n\nCagain\r\nC-END\nC after\n");
    write("x.Icm", "C-ONLY-HELP\nC mixed case\nC-END\n");
    write("y.ICM", "C-UPPER-HELP\nC upper\n");
    const auto body = commandHelpBody(dir_.string(), "CMD");
    ASSERT_TRUE(body.has_value());
    // Both files hold a CMD block and the first in numeric order wins. A plain sort by characters
    // would put b10 before b9 and return its text.
    EXPECT_EQ(*body, "   first\n   \n   again\n");
    EXPECT_EQ(commandHelpText("CMD", *body), "\n\n   KORVEX HELP - CMD\n\n   first\n   \n   again\n");
    // The ending may be .icm or .ICM; the mixed form .Icm is not read, so its block is not found.
    EXPECT_FALSE(commandHelpBody(dir_.string(), "ONLY").has_value());
    EXPECT_EQ(commandHelpBody(dir_.string(), "UPPER").value_or("-"), "   upper\n");
    EXPECT_FALSE(commandHelpBody((dir_ / "none").string(), "CMD").has_value());
    // A FIFO, a directory or a link to a device among the command files is passed over, never
    // waited on or read without end; so is a help file of that kind.
    ASSERT_EQ(::mkfifo((dir_ / "a1.icm").c_str(), 0644), 0);
    fs::create_directory(dir_ / "a2.icm");
    fs::create_symlink("/dev/zero", dir_ / "a3.icm");
    EXPECT_EQ(commandHelpBody(dir_.string(), "CMD").value_or("-"), "   first\n   \n   again\n");
    for (const char* odd : {"a1.icm", "a2.icm", "a3.icm"}) EXPECT_EQ(getHelp("CMD:" + (dir_ / odd).string()), "") << odd;
    const auto names = numericDirectoryList(dir_.string());
    const auto b9 = std::find(names.begin(), names.end(), "b9.icm");
    const auto b10 = std::find(names.begin(), names.end(), "b10.icm");
    EXPECT_LT(b9, b10);
}

}  // namespace
