// The pixel-size comparison before a run on two inputs, and the stand-alone FSC page's use of it:
// sizes that differ, in the headers or against a typed voxel size, refuse the run; headers that
// agree give their size; a header without a size leaves everything unchecked.
#include "pages/common/pixel_sizes.h"
#include "pages/fsc/standalone_logic.h"

#include <gtest/gtest.h>

namespace {

TEST(PixelSizes, DifferingSizesAreNamedAgreeingOnesPass) {
    EXPECT_EQ(pixelSizesDiffer("the class averages file", 1.2f, "the 3D volumes", 2.0f),
              "The pixel sizes of the class averages file (1.200000) and the 3D volumes (2.000000) are different.");
    EXPECT_EQ(pixelSizesDiffer("a", 1.2f, "b", 1.2), "");   // a typed 1.2 is the header's 1.2
    struct Case {
        std::vector<std::pair<std::string, float>> inputs;
        double voxel;
        std::string refusal;
        float agreed;
    };
    const Case cases[] = {
        {{{"a", 1.2f}, {"b", 2.0f}}, 0, "The pixel sizes of the input file a (1.200000) and the input file b (2.000000) are different.", 0},
        {{{"a", 1.2f}, {"b", 1.2f}}, 0, "", 1.2f},
        {{{"a", 1.2f}, {"b", 1.2f}}, 1.2, "", 1.2f},
        {{{"a", 1.2f}, {"b", 1.2f}}, 2.0, "The pixel sizes of the input files (1.200000) and the voxel size (2.000000) are different.", 0},
        {{{"a", 1.2f}}, 1.5, "The pixel sizes of the input file a (1.200000) and the voxel size (1.500000) are different.", 0},
        {{{"a", 0.0f}, {"b", 2.0f}}, 1.5, "", 0},   // a header without a size: the typed size stands
        {{}, 1.5, "", 0},
    };
    for (const Case& c : cases) {
        const StandalonePixelSizes s = standalonePixelSizes(c.inputs, c.voxel);
        EXPECT_EQ(s.refusal, c.refusal) << c.inputs.size() << " " << c.voxel;
        EXPECT_EQ(s.agreed, c.agreed) << c.inputs.size() << " " << c.voxel;
    }
}

}  // namespace
