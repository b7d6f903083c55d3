// Test driver: one FSC plot's logic on a PLT file, without a display. Prints, one field a line:
// "read 0|1", "alert TEXT" when the reader gave one, "fsc N" and "criterion N" (point counts),
// "range XMIN XMAX", "crossing FREQUENCY VALUE", "f0143 F", "resolutions CRITERION R0143",
// "never 0|1" (%.17g), then per wording ("command", "pages") "text WORDING MARKER TEXT" with each
// new line written as "\n".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pages/fsc/fsc_curve.h"

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kx_fscplot file curve-number\n");
        return 2;
    }
    const int curve = std::atoi(argv[2]);
    FscCurvePair curves;
    std::string alert;
    const bool read = readFscSection(argv[1], curve, curves, alert);
    std::printf("read %d\n", read ? 1 : 0);
    if (!alert.empty()) std::printf("alert %s\n", alert.c_str());
    std::printf("fsc %zu\ncriterion %zu\n", curves.fscX.size(), curves.criterionX.size());
    const FscCrossings c = fscCrossings(curves);
    std::printf("range %.17g %.17g\n", c.xMin, c.xMax);
    std::printf("crossing %.17g %.17g\n", c.crossingFrequency, c.crossingValue);
    std::printf("f0143 %.17g\n", c.frequency0143);
    std::printf("resolutions %.17g %.17g\n", c.criterionResolution, c.resolution0143);
    std::printf("never %d\n", c.neverBelow ? 1 : 0);
    for (const auto& [name, wording] : {std::pair{"command", FscWording::CommandPage}, std::pair{"pages", FscWording::FscPages}}) {
        const FscText t = curve % 2 == 1 ? fscHalfBitText(c, wording) : fscSigmaText(c, wording);
        std::printf("text %s %d %s\n", name, t.twoThirdsNyquistMarker ? 1 : 0, escaped(t.text).c_str());
    }
    return 0;
}
