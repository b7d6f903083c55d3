// The start of the front end: the mode options and page mask, the mode's names and pictures, the
// font size and the fitting of the main window to the screen (the building of the main window is
// the program's assembly, app/startup.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the mode options set.
struct ModeSettings {
    bool taku = true;
    bool command = false;
    bool fx2fx = false;
    bool cameraCorrection = false;
    bool fsc = false;
    bool fscFX2FX = false;
    bool singleFX2FX = false;   // a pending conversion ("FX2FX")
    std::uint64_t mask = 0xff7fffffULL;
};

// Reads the options in their order (each lower-cased); options that match none are ignored.
ModeSettings parseModeOptions(const std::vector<std::string>& options);
// Sets the mode flags, the page mask, `singleCommand` and `execName` from the command line.
void applyModeOptions(int argc, char** argv);

// The mode's name (title, About button), X window class and window icon file.
std::string modeName();
std::string modeXClass();
std::string modeIconFile();

// The system's name from an os-release file: "Ubuntu", "Debian", "CentOS", "Fedora" or "Unknown".
std::string readOperatingSystemName(const std::string& osReleasePath);
// The base font size: the setting's value when it is a number from 1 to 100 (then `fromSetting`),
// else 12, or 10 on a work area of at most 800 x 480.
int startupFontSize(const std::string& setting, int screenW, int screenH, bool& fromSetting);
// The main window's size fitted to a work area of W x H (1540 x 900 when nothing applies).
void fitToScreen(int screenW, int screenH, int& w, int& h);
// The saved window size "X=<width> Y=<height>": true with both numbers above 0.
bool savedWindowSize(const std::string& setting, int& w, int& h);

// Whether the text begins with the head.
bool startsWith(const std::string& text, const std::string& head);
