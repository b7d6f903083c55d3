// Test driver on the front end's library: the store and the preset of the project page's values.
//
//   kx_headervalues store NAME KV CS FOCAL APERTURE PIXEL GROUP FRAMES LOWER UPPER
//   kx_headervalues preset NAME
//
// Alerts are printed as "ALERT=[message]"; the store prints "STORED=0|1", the preset "PRESET=none"
// or its values as KEY=value lines. The project file is "project.kx" in the working directory.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pages/common/header_values.h"
#include "shell/dialogs.h"
#include "shell/globals.h"

namespace {

class PrintingDialogs : public DialogLayer {
public:
    void alert(const std::string& message) override { std::printf("ALERT=[%s]\n", message.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
    PrintingDialogs layer;
    setDialogLayer(&layer);
    projectFile = "project.kx";
    const std::string op = argc > 1 ? argv[1] : "";
    if (op == "store" && argc == 12) {
        ProjectValues v;
        v.voltage = std::atof(argv[3]);
        v.sphericalAberration = std::atof(argv[4]);
        v.focalDistance = std::atof(argv[5]);
        v.objectiveAperture = std::atof(argv[6]);
        v.pixelSize = std::atof(argv[7]);
        v.pointGroup = std::atoi(argv[8]);
        v.movieFrames = std::atoi(argv[9]);
        v.lowerSize = std::atof(argv[10]);
        v.upperSize = std::atof(argv[11]);
        std::printf("STORED=%d\n", storeProjectValues(argv[2], v) ? 1 : 0);
        return 0;
    }
    if (op == "preset" && argc == 3) {
        const auto p = presetProjectValues(argv[2]);
        if (!p) {
            std::printf("PRESET=none\n");
            return 0;
        }
        std::printf("COMPLETE=%d\nFRAMES=%d\nVOLTAGE=%.9g\nSPHABER=%.9g\nFOCDIST=%.9g\nAPERTURE=%.9g\nPIXSIZE=%.9g\n"
                    "GROUP=%d\nITEM=%s\nLOWER=%.9g\nUPPER=%.9g\n",
                    p->complete ? 1 : 0, p->movieFrames, p->values.voltage, p->values.sphericalAberration,
                    p->values.focalDistance, p->values.objectiveAperture, p->values.pixelSize, p->values.pointGroup,
                    p->pointGroupItem.path.c_str(), p->values.lowerSize, p->values.upperSize);
        return 0;
    }
    std::fprintf(stderr, "usage: kx_headervalues store NAME KV CS FOCAL APERTURE PIXEL GROUP FRAMES LOWER UPPER | preset NAME\n");
    return 2;
}
