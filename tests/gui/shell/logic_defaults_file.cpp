// Stored-defaults files the front end sets before it runs a program.
#include "logic_utilities_support.h"
#include "shell/defaults_file.h"

using namespace gl_test;

using GuiDefaultsFile = ScratchTest;

// A write drops the lines whose key matches exactly and adds the new one at the end, so repeated
// keys shrink to one line.
TEST_F(GuiDefaultsFile, WritingSetsOneLinePerKeyAtTheEnd) {
    ASSERT_TRUE(writeDefaultFile("_fx2fx.dff", "A", "1"));
    EXPECT_EQ(slurp("_fx2fx.dff"), "A: 1\n");
    // Only "A: old" and "A: again" count as key A here. "AB" merely starts with it, and "A " has a
    // blank before the colon.
    spit("_fx2fx.dff", "AB: keep\nA: old\nA : blank in the key\n! comment\nA: again\nno colon\n");
    ASSERT_TRUE(writeDefaultFile("_fx2fx.dff", "A", "new"));
    EXPECT_EQ(slurp("_fx2fx.dff"), "AB: keep\nA : blank in the key\n! comment\nno colon\nA: new\n");
    ASSERT_TRUE(writeDefaultFile("_fx2fx.dff", "AB", "2"));
    EXPECT_EQ(slurp("_fx2fx.dff"), "A : blank in the key\n! comment\nno colon\nA: new\nAB: 2\n");

    // Long values survive whole, their own and those of other keys.
    const std::string v540(540, 'v');
    spit("_long.dff", "LONG: " + v540 + "\nB: b\n");
    ASSERT_TRUE(writeDefaultFile("_long.dff", "B", std::string(540, 'w')));
    EXPECT_EQ(slurp("_long.dff"), "LONG: " + v540 + "\nB: " + std::string(540, 'w') + "\n");
    EXPECT_EQ(readDefaultFile("_long.dff", "LONG"), v540);
    // The names this test writes start with an underscore, so another first letter betrays a
    // leftover of the write.
    for (const auto& e : fs::directory_iterator(dir)) {
        EXPECT_EQ(e.path().filename().string()[0], '_') << "left behind: " << e.path();
    }
}

TEST_F(GuiDefaultsFile, RefusedWritesLeaveTheFile) {
    spit("_p.dff", "A: 1\n");
    const struct {
        // Refused in turn: an empty value, key or file name, a colon in the key, a line break in
        // the value, a missing folder.
        const char* file;
        const char* key;
        const char* value;
    } refused[] = {{"_p.dff", "A", ""},       {"_p.dff", "", "1"},        {"", "A", "1"},
                   {"_p.dff", "A:B", "1"},    {"_p.dff", "A", "1\nB: 2"}, {"missing/_p.dff", "A", "1"}};
    for (const auto& r : refused) EXPECT_FALSE(writeDefaultFile(r.file, r.key, r.value)) << r.key << "|" << r.value;
    EXPECT_EQ(slurp("_p.dff"), "A: 1\n");
}

TEST_F(GuiDefaultsFile, Reading) {
    // Blanks around key and value go, "!" ends the value, the first colon separates (B gives
    // "x:y"), and the first of two A lines wins.
    spit("_p.dff", " A :  12 ! the comment\nB:x:y\nC: \nA: second\n");
    const struct {
        const char* key;
        const char* value;
    } cases[] = {{"A", "12"}, {"B", "x:y"}, {"C", ""}, {"D", ""}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(readDefaultFile("_p.dff", c.key), c.value) << c.key;
    EXPECT_EQ(readDefaultFile("missing.dff", "A"), "");
    EXPECT_EQ(readDefaultFile("", "A"), "");
}
