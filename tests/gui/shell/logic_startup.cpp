// The start-up's decisions without a window: mode options and page mask, the mode's names, the
// system's name, the font size, the fitting to the screen and the saved window size.
#include "shell/globals.h"
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Each row gives the options without the program name, and parseModeOptions returns a fresh
// ModeSettings, so rows cannot affect each other. Flags accumulate while the mask is overwritten:
// "-camera" then "-c" keeps the camera flag, clears taku and ends with mask 1 instead of
// 0x200000b. "-f" and "-FSC" match but "-fs" does not, so a mere prefix is not enough and
// unmatched options leave the defaults.
TEST(ModeOptions, TableOfOptions) {
    struct Case {
        std::vector<std::string> options;
        bool taku, command, fx2fx, camera, fsc;
        std::uint64_t mask;
    } cases[] = {
        {{}, true, false, false, false, false, 0xff7fffffULL},
        {{"-cn"}, true, false, false, true, false, 0x200000b},
        {{"-camera"}, true, false, false, true, false, 0x200000b},
        {{"-m"}, true, false, false, false, false, 0x200001f},
        {{"-movie"}, true, false, false, false, false, 0x200001f},
        {{"-c"}, false, true, false, false, false, 1},
        {{"-command"}, false, true, false, false, false, 1},
        {{"-e"}, false, false, true, false, false, 1},
        {{"-emx"}, false, false, true, false, false, 1},
        {{"-f"}, true, false, false, false, true, 0x800001},
        {{"-FSC"}, true, false, false, false, true, 0x800001},
        {{"-fs"}, true, false, false, false, false, 0xff7fffffULL},    // matches nothing
        {{"-x", "junk"}, true, false, false, false, false, 0xff7fffffULL},
        {{"-camera", "-c"}, false, true, false, true, false, 1},       // flags add up, the last mask wins
        {{"-c", "-f"}, false, true, false, false, true, 0x800001},     // takuMode stays cleared
    };
    for (const Case& c : cases) {
        const ModeSettings m = parseModeOptions(c.options);
        // The joined options label a failing row; the label is empty for the row without options.
        std::string name;
        for (const auto& o : c.options) name += o + " ";
        EXPECT_EQ(m.taku, c.taku) << name;
        EXPECT_EQ(m.command, c.command) << name;
        EXPECT_EQ(m.fx2fx, c.fx2fx) << name;
        // The fx2fx column is checked against two fields, as the fsc column is below: one option
        // has to set both members of its pair.
        EXPECT_EQ(m.singleFX2FX, c.fx2fx) << name;
        EXPECT_EQ(m.cameraCorrection, c.camera) << name;
        EXPECT_EQ(m.fsc, c.fsc) << name;
        EXPECT_EQ(m.fscFX2FX, c.fsc) << name;
        EXPECT_EQ(m.mask, c.mask) << name;
    }
}

// All rows write the same globals in one process, so applyModeOptions must also undo the previous
// row. After "-camera", the "-movie" row expects the default name again, which fails if the camera
// flag survives.
TEST(ModeOptions, AppliedToTheGlobalsWithTheModeNames) {
    struct Case {
        // A null option stands for a start without arguments.
        const char* option;
        const char* name;
        const char* xclass;
        const char* icon;
    } cases[] = {
        {nullptr, "KORVEX Single Particles", "TAKU", "KorvexGUI.jpg"},
        {"-camera", "cameraCorrection", "cameraCorrection", "KorvexGUI.jpg"},
        {"-movie", "KORVEX Single Particles", "TAKU", "KorvexGUI.jpg"},
        {"-fsc", "tamsel", "tamsel", "tamsel.jpg"},
        {"-emx", "guiFX2FX", "guiFX2FX", "guiFX2FX.jpg"},
        {"-command", "guiKORVEX", "guiKORVEX", "guiKORVEX.jpg"},
    };
    for (const Case& c : cases) {
        char program[] = "/opt/korvex/gui/korvex_gui";
        // argv needs writable char pointers, so the literal is copied into this zeroed buffer.
        char option[32] = {};
        char* argv[] = {program, option, nullptr};
        if (c.option) std::snprintf(option, sizeof option, "%s", c.option);
        // With a null option argv[1] still points to an empty string; the count of 1 is what keeps
        // it from being read as an option.
        applyModeOptions(c.option ? 2 : 1, argv);
        EXPECT_EQ(modeName(), c.name);
        EXPECT_EQ(modeXClass(), c.xclass);
        EXPECT_EQ(modeIconFile(), c.icon);
        EXPECT_EQ(execName, program);
        // Checked against the global and not a column of the table: the single command has to be
        // active exactly when fx2fx mode is on.
        EXPECT_EQ(singleCommand.active, fx2fxMode);
        EXPECT_EQ(singleCommand.command, fx2fxMode ? "FX2FX" : "");
    }
    char program[] = "korvex_gui";
    char* argv[] = {program, nullptr};
    // The globals outlive this test, so a last call without options puts the default mode back for
    // tests that run later in the process.
    applyModeOptions(1, argv);
}

TEST(OperatingSystem, NameFromTheNameLine) {
    // The process id keeps test processes running at the same time off each other's file.
    const std::string path = std::filesystem::temp_directory_path() / ("kx_os_" + std::to_string(getpid()));
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"PRETTY_NAME=\"CentOS Linux 7\"\nNAME=\"CentOS Linux\"\nID=centos\n", "CentOS"},
        {"NAME=\"Debian GNU/Linux\"\n", "Debian"},
        {"NAME=\"Ubuntu\"\nNAME=\"CentOS\"\n", "Ubuntu"},
        {"NAME=\"Arch Linux\"\nNAME=\"CentOS\"\n", "Unknown"},   // reading stops at the first NAME=
        {"NAME=Fedora\n", "Unknown"},                              // the name is read after a quote
        {"NAME=\"Fedora Linux\"", "Fedora"},
        {"ID=debian\n", "Unknown"},
        {"", "Unknown"},
    };
    for (const Case& c : cases) {
        // The temporary stream truncates the previous row's text and closes at the end of the
        // statement, so the text is on disk before it is read.
        std::ofstream(path) << c.text;
        EXPECT_EQ(readOperatingSystemName(path), c.name) << c.text;
    }
    std::filesystem::remove(path);
    // A file that cannot be opened gives the same answer as an empty one.
    EXPECT_EQ(readOperatingSystemName(path), "Unknown");
}

// A setting counts if it starts with a positive number that fits, so "14px" gives 14, while "0",
// "-4", "big" and "99999999999" fall back to the screen. The fallback is 10 only when both sides
// are small: 800x480 gives 10, but 800x600 and 1024x480 give 12.
TEST(FontSize, SettingOrScreen) {
    struct Case {
        const char* setting;
        int w, h;
        int size;
        bool fromSetting;
    } cases[] = {
        {"", 1920, 1080, 12, false},     {"", 800, 480, 10, false},       {"", 800, 600, 12, false},
        {"", 1024, 480, 12, false},      {"16", 1920, 1080, 16, true},    {"16", 800, 480, 16, true},
        {"0", 800, 480, 10, false},      {"big", 1920, 1080, 12, false},  {"-4", 1920, 1080, 12, false},
        {"99999999999", 1920, 1080, 12, false},                           {"14px", 1920, 1080, 14, true},
    };
    for (const Case& c : cases) {
        // Starts as true so that the rows expecting false prove the function writes it.
        bool fromSetting = true;
        EXPECT_EQ(startupFontSize(c.setting, c.w, c.h, fromSetting), c.size) << c.setting << " " << c.w;
        EXPECT_EQ(fromSetting, c.fromSetting) << c.setting;
    }
}

TEST(WindowFit, LastFittingRowDecides) {
    struct Case {
        // W and H are the screen, w and h the window expected for it.
        int W, H, w, h;
    } cases[] = {
        {1920, 1080, 1540, 900}, {1600, 900, 1368, 800}, {1600, 1200, 1540, 900}, {1366, 768, 1260, 740},
        {1024, 768, 1000, 585}, {1024, 600, 1000, 585}, {800, 480, 768, 450},
        // Where the table leaves a window larger than the screen, the largest listed size that
        // fits, else the smallest cut to the screen.
        {1280, 1024, 1260, 740}, {1440, 900, 1368, 800}, {1300, 700, 1000, 585}, {800, 600, 768, 450},
        {640, 480, 640, 450},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        // For 640x480 even the smallest size, 768x450, is too wide: the width is cut to 640 and
        // the height stays 450.
        fitToScreen(c.W, c.H, w, h);
        EXPECT_EQ(w, c.w) << c.W << "x" << c.H;
        EXPECT_EQ(h, c.h) << c.W << "x" << c.H;
    }
}

// Both numbers must be positive and X must come before Y. Blanks or tabs may surround them, and
// text after the height is ignored, as in "X=900 Y=600 Z=1".
TEST(WindowFit, SavedSizeNeedsWidthThenHeight) {
    struct Case {
        const char* setting;
        bool taken;
        int w, h;
    } cases[] = {
        {"X=1200 Y=700", true, 1200, 700}, {"  X=1200\tY=700  ", true, 1200, 700}, {"X=1200 Y=0", false, 0, 0},
        {"X=1200", false, 0, 0},           {"Y=700 X=1200", false, 0, 0},          {"", false, 0, 0},
        {"X=abc Y=700", false, 0, 0},      {"X=-5 Y=700", false, 0, 0},            {"X=900 Y=600 Z=1", true, 900, 600},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        EXPECT_EQ(savedWindowSize(c.setting, w, h), c.taken) << c.setting;
        // The sizes are compared only for accepted settings; the zeros in the refused rows are not
        // checked.
        if (c.taken) {
            EXPECT_EQ(w, c.w) << c.setting;
            EXPECT_EQ(h, c.h) << c.setting;
        }
    }
}

}  // namespace
