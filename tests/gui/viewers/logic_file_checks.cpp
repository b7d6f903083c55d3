// Existence checks of image pairs.
#include "../shell/logic_utilities_support.h"
#include "shell/file_checks.h"

using namespace gl_test;

using GuiFileChecks = ScratchTest;

// Each name is put to three checks. korvexFileExists cuts the last extension, whatever it is, and
// wants both files of the base, so "x.y.z" finds x.y.hed and x.y.img. headerExists and imageExists
// take only their own extension or none, case included: "pair.HED" has a pair but counts as
// neither header nor image.
TEST_F(GuiFileChecks, PairsAreNamedByTheirBase) {
    fs::create_directories("old.data");
    // old.hed and old.img are decoys: cutting "old.data/nothing" at the directory's dot would
    // leave "old" and report a pair.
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

TEST_F(GuiFileChecks, WhyANameShowsNoPair) {
    fs::create_directories("d.x");
    for (const char* f : {"pair.hed", "pair.img", "onlyhed.hed", "onlyimg.img", "map.MRC", "notes.txt", "d.x/m.hed"})
        spit(f, "x");
    // map.MRC is on disk and map.mrc is not, so these cases need a file system that tells case
    // apart. A foreign file that exists is reported as such, a missing one as a missing pair.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"pair", ""},
        {"pair.img", ""},
        {"nothing", "KORVEX image file does not exist (nothing.hed, nothing.img)"},
        {"onlyhed.hed", "KORVEX image density file does not exist (onlyhed.img)"},
        {"onlyimg", "KORVEX header file does not exist (onlyimg.hed)"},
        {"map.MRC", "Not a KORVEX image file: map.MRC (convert it with FX2FX)"},
        {"map.mrc", "KORVEX image file does not exist (map.hed, map.img)"},   // no such file
        {"notes.txt", "Not a KORVEX image file: notes.txt"},
        {"d.x/m", "KORVEX image density file does not exist (d.x/m.img)"},
    };
    for (const auto& [name, why] : cases) EXPECT_EQ(korvexPairProblem(name), why) << name;
    // from a position on: the name without its directory
    EXPECT_EQ(korvexPairProblem("d.x/m", 4), "KORVEX image density file does not exist (m.img)");
    // Position 4 cuts "d.x/" from the message, not from the lookup: m.hed lies only in d.x, yet
    // m.img alone was reported missing above.
    EXPECT_EQ(korvexPairProblem("d.x/map.mrc", 4), "KORVEX image file does not exist (map.hed, map.img)");

    // None of these files exists here: the name alone decides, by its last extension.
    for (const char* name : {"a.mrc", "a.MRCS", "b.map", "c.em", "d.dm4", "e.spi", "dir.x/f.ser", "g.st"})
        EXPECT_TRUE(foreignImageName(name)) << name;
    for (const char* name : {"a", "a.hed", "a.img", "a.tif", "a.plt", "mrc", "dir.mrc/a", "a.mrc.txt"})
        EXPECT_FALSE(foreignImageName(name)) << name;
}
