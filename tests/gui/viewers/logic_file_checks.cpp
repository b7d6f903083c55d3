// Existence checks of image pairs.
#include "../shell/logic_utilities_support.h"
#include "viewers/file_checks.h"

using namespace gl_test;

using GuiFileChecks = ScratchTest;

TEST_F(GuiFileChecks, PairsAreNamedByTheirBase) {
    fs::create_directories("old.data");
    for (const char* f : {"pair.hed", "pair.img", "onlyhed.hed", "onlyimg.img", "old.data/mics.hed", "old.data/mics.img",
                          "old.hed", "old.img", "x.y.hed", "x.y.img"}) {
        spit(f, "x");
    }
    const struct {
        const char* name;
        bool pair, header, image;
    } cases[] = {
        {"pair", true, true, true},
        {"pair.hed", true, true, false},  // the extension rule: ".hed" names no data file
        {"pair.img", true, false, true},
        {"pair.HED", true, false, false},
        {"pair.mrc", true, false, false},
        {"onlyhed", false, true, false},
        {"onlyimg.img", false, false, true},
        // The "." of a directory begins no extension: old.data/mics, not "old".
        {"old.data/mics", true, true, true},
        {"old.data/nothing", false, false, false},
        {"x.y.z", true, false, false},
        {"", false, false, false},
        {"missing", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(korvexFileExists(c.name), c.pair);
        EXPECT_EQ(headerExists(c.name), c.header);
        EXPECT_EQ(imageExists(c.name), c.image);
    }
}
