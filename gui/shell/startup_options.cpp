#include "shell/startup.h"

#include "shell/globals.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

bool startsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

namespace {

// A decimal integer at the start of the text (as the C library reads it); 0 when there is none.
long decimal(const std::string& text) {
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value > INT_MAX || value < INT_MIN) return 0;
    return value;
}

}  // namespace

ModeSettings parseModeOptions(const std::vector<std::string>& options) {
    ModeSettings m;
    for (std::string option : options) {
        std::transform(option.begin(), option.end(), option.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (option == "-cn" || startsWith(option, "-ca")) {
            m.cameraCorrection = true;
            m.mask = 0x200000b;
        } else if (option == "-m" || startsWith(option, "-mo")) {
            m.mask = 0x200001f;
        } else if (option == "-c" || startsWith(option, "-co")) {
            m.command = true;
            m.taku = false;
            m.mask = 1;
        } else if (option == "-e" || startsWith(option, "-em")) {
            m.fx2fx = true;
            m.singleFX2FX = true;
            m.taku = false;
            m.mask = 1;
        } else if (option == "-f" || startsWith(option, "-fsc")) {
            m.fsc = true;
            m.fscFX2FX = true;
            m.mask = 0x800001;
        }
    }
    return m;
}

void applyModeOptions(int argc, char** argv) {
    std::vector<std::string> options;
    for (int i = 1; i < argc; ++i)
        if (argv[i]) options.emplace_back(argv[i]);
    const ModeSettings m = parseModeOptions(options);
    takuMode = m.taku;
    commandMode = m.command;
    fx2fxMode = m.fx2fx;
    cameraCorrectionMode = m.cameraCorrection;
    fscMode = m.fsc;
    fscFX2FXMode = m.fscFX2FX;
    takuMask = m.mask;
    singleCommand = SingleCommandRecord{};
    if (m.singleFX2FX) {
        singleCommand.active = true;
        singleCommand.command = "FX2FX";
    }
    execName = (argc > 0 && argv[0]) ? argv[0] : "";
}

std::string modeName() {
    if (cameraCorrectionMode) return "cameraCorrection";
    if (fscMode) return "tamsel";
    if (takuMode) return "KORVEX Single Particles";
    if (fx2fxMode) return "guiFX2FX";
    return "guiKORVEX";
}

std::string modeXClass() {
    if (cameraCorrectionMode) return "cameraCorrection";
    if (fscMode) return "tamsel";
    if (takuMode) return "TAKU";
    if (fx2fxMode) return "guiFX2FX";
    return "guiKORVEX";
}

std::string modeIconFile() {
    if (cameraCorrectionMode) return "KorvexGUI.jpg";
    if (fscMode) return "tamsel.jpg";
    if (takuMode) return "KorvexGUI.jpg";
    if (fx2fxMode) return "guiFX2FX.jpg";
    return "guiKORVEX.jpg";
}

std::string readOperatingSystemName(const std::string& osReleasePath) {
    std::ifstream in(osReleasePath);
    if (!in) return "Unknown";
    std::string line;
    while (std::getline(in, line)) {
        if (!startsWith(line, "NAME=")) continue;
        const std::string name = line.size() > 6 ? line.substr(6, 6) : std::string();
        for (const char* known : {"Ubuntu", "Debian", "CentOS", "Fedora"})
            if (name == known) return known;
        break;
    }
    return "Unknown";
}

int startupFontSize(const std::string& setting, int screenW, int screenH, bool& fromSetting) {
    const long value = decimal(setting);
    fromSetting = value >= 1 && value <= 100;
    if (fromSetting) return static_cast<int>(value);
    return (screenW <= 800 && screenH <= 480) ? 10 : 12;
}

void fitToScreen(int W, int H, int& w, int& h) {
    w = 1540;
    h = 900;
    if (W <= 1600 && H <= 900) w = 1368, h = 800;
    if (W <= 1366 && H <= 768) w = 1260, h = 740;
    if (W <= 1024 && H <= 768) w = 1000, h = 585;
    if (W <= 800 && H <= 480) w = 768, h = 450;
    // The table looks at both sides at once, so a narrow tall screen (1280 x 1024) or a small one
    // that is not one of the listed shapes keeps a window wider than itself, its bottom bar out of
    // reach. Then the largest listed size that fits both sides is taken, and on a screen smaller
    // than every listed size the smallest one, cut to the work area.
    if (w <= W && h <= H) return;
    static const int sizes[][2] = {{1368, 800}, {1260, 740}, {1000, 585}, {768, 450}};
    for (const auto& s : sizes) {
        w = s[0], h = s[1];
        if (w <= W && h <= H) return;
    }
    if (W > 0) w = std::min(w, W);
    if (H > 0) h = std::min(h, H);
}

bool savedWindowSize(const std::string& setting, int& w, int& h) {
    std::istringstream words(setting);
    std::string first, second;
    if (!(words >> first >> second)) return false;
    if (!startsWith(first, "X=") || !startsWith(second, "Y=")) return false;
    const long width = decimal(first.substr(2));
    const long height = decimal(second.substr(2));
    if (width <= 0 || height <= 0) return false;
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    return true;
}

