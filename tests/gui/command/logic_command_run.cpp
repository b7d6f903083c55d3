// The run's rules as plain functions: the program arguments and mode words, the suggestion left in
// "_korvex.dff", the PLT file of an FSC output, and the conversion window's size.
#include "command/command_run.h"
#include "command/conversion_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

PassModes modes(const char* flags, const char* word) {
    PassModes m;
    const std::string f = flags;
    m.fscFX2FXMode = f.find('f') != std::string::npos;
    m.fx2fxMode = f.find('x') != std::string::npos;
    m.cameraCorrectionMode = f.find('c') != std::string::npos;
    m.embedded = f.find('e') != std::string::npos;
    m.requestModeWord = word;
    return m;
}

}  // namespace

TEST(CommandRun, ProgramArgumentsOfTheRealRun) {
    struct Case {
        const char* name;
        std::vector<std::string> entry;
        const char* flags;
        const char* word;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"three words", {"A", "test", "rec"}, "", "", {}},
        {"four words", {"A", "test", "rec", "F1"}, "", "", {"F1"}},
        {"five words", {"A", "test", "rec", "F1", "O1"}, "", "", {"F1", "O1"}},
        // The conversion window of the FSC pages gives fx2fx the request's word, nothing else.
        {"fsc fx2fx", {"FX2FX", "fx2fx", "fx2fx"}, "fxe", "GUI_FSC", {"GUI_FSC"}},
        {"fsc fx2fx sequence", {"FX2FX", "fx2fx", "fx2fx"}, "fxe", "GUI_FSC_SEQ", {"GUI_FSC_SEQ"}},
        {"fsc volcmp", {"VOLCMP", "threed", "volcmp"}, "fe", "GUI_FSC", {}},
        {"plain conversion window", {"FX2FX", "fx2fx", "fx2fx"}, "xe", "", {}},
        // The camera page's conversion window gives fx2fx its camera word; its main page none.
        {"camera import", {"FX2FX", "fx2fx", "fx2fx"}, "xce", "GUI_CAMERA_IMPORT", {"GUI_CAMERA_IMPORT"}},
        {"camera export", {"FX2FX", "fx2fx", "fx2fx"}, "xce", "GUI_CAMERA_EXPORT", {"GUI_CAMERA_EXPORT"}},
        {"camera main page", {"FX2FX", "fx2fx", "fx2fx"}, "c", "GUI_CAMERA_IMPORT", {}},
        {"camera other word", {"FX2FX", "fx2fx", "fx2fx"}, "xce", "GUI_FSC", {}},
        {"camera other program", {"X", "test", "rec"}, "xce", "GUI_CAMERA_IMPORT", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runArguments(c.entry, modes(c.flags, c.word)), c.expected);
    }
}

TEST(CommandRun, TheSuggestionInTheDefaultsOfTheCommandShell) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", false},
        {"CMD:\n", false},
        {"  CMD:   \nOTHER: x\n", false},
        {"CMD:\nCMD: FX2FX\n", true},   // a line without a word is passed over
        {"  CMD:  fx  \n", true},
        {"XCMD: FX2FX\n", false},
        {"cmd: FX2FX\n", false},
        {"CMD:FX2FX\n", false},         // one word
        {"CMD: A B\n", true},
    };
    for (const auto& [text, offered] : cases) EXPECT_EQ(offersSuggestion(text), offered) << text;
    EXPECT_EQ(recordedCommandText("FX2FX"), "\n\nCommand FX2FX added to accumulate file\n");
}

TEST(CommandRun, ThePltFileOfAnFscOutput) {
    char stem[] = "/tmp/kx_logic_run_XXXXXX";
    const std::string dir = ::mkdtemp(stem);
    std::ofstream(dir + "/fsc.plt") << "x\n";
    std::ofstream(dir + "/only.csv") << "x\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir + "/fsc.plt", dir + "/fsc.plt"},
        {dir + "/fsc", dir + "/fsc.plt"},       // names a plot
        {dir + "/fsc.csv", dir + "/fsc.plt"},   // names a plot through its base
        {dir + "/none.plt", ""},
        {dir + "/only.csv", ""},
        {dir + "/fsc.PLT", dir + "/fsc.plt"},
        {"", ""},
    };
    for (const auto& [name, plot] : cases) EXPECT_EQ(fscPlotFileOf(name), plot) << name;
    fs::remove_all(dir);
}

TEST(CommandRun, TheConversionWindowsSize) {
    struct Case {
        int workW, workH, mainW, mainH, w, h;
    };
    const std::vector<Case> cases = {
        {1000, 700, 1540, 900, 950, 665},
        {3000, 2000, 300, 300, 400, 400},
        {3000, 2000, 1540, 900, 1540, 900},
        {401, 401, 1540, 900, 380, 380},   // a work area below 400 wins
        {1001, 701, 1540, 900, 950, 665},  // floor
    };
    for (const Case& c : cases) {
        const ConversionWindowSize s = conversionWindowSize(c.workW, c.workH, c.mainW, c.mainH);
        EXPECT_EQ(s.w, c.w) << c.workW;
        EXPECT_EQ(s.h, c.h) << c.workH;
    }
}
