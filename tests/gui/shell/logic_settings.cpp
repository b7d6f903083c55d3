// The front end's settings file.
#include <sys/stat.h>

#include "logic_utilities_support.h"
#include "shell/settings.h"

using namespace gl_test;

namespace {

class GuiSettings : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        home.emplace("HOME", dir.string());
    }
    void TearDown() override {
        home.reset();
        ScratchTest::TearDown();
    }
    fs::path file() const { return dir / ".korvex_gui_settings"; }
    std::optional<ScopedEnv> home;
};

}  // namespace

TEST_F(GuiSettings, Reading) {
    spit(file(), "FONTSIZE:14\nPAPERS_DIR: /papers\nPAPER: a.pdf\nFONTSIZE: 16\nCWD: /data/run 1  \nSTARTPAGE: \n");
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        {"FONTSIZE: ", "16"},  // "FONTSIZE:14" has no blank and is not found
        {"FONTSIZE", ""},      // the key must end in ": "
        {"FONTSIZE:", ""},
        {"PAPER: ", "a.pdf"},  // not the PAPERS_DIR line
        {"PAPERS_DIR: ", "/papers"},
        {"CWD: ", "/data/run 1  "},  // trailing blanks kept
        {"STARTPAGE: ", ""},
        {"MISSING: ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(readValueFromGuiSettings(c.key), c.value) << c.key;
    fs::remove(file());
    EXPECT_EQ(readValueFromGuiSettings("FONTSIZE: "), "");
}

TEST_F(GuiSettings, WritingReplacesInPlaceAndKeepsTheRest) {
    writeValuesToGuiSettings("FONTSIZE", "14");  // the first write makes the file
    EXPECT_EQ(slurp(file()), "FONTSIZE: 14\n");
    writeValuesToGuiSettings("WINDOWSIZE", "X=1200 Y=800");
    EXPECT_EQ(slurp(file()), "FONTSIZE: 14\nWINDOWSIZE: X=1200 Y=800\n");
    writeValuesToGuiSettings("FONTSIZE:", "18");
    EXPECT_EQ(slurp(file()), "FONTSIZE: 18\nWINDOWSIZE: X=1200 Y=800\n");

    // A hand-written line without the blank is replaced (key and colon compared); odd lines stay.
    spit(file(), "# my notes\nFONTSIZE:14\r\nPAPERS_DIR: /p\nPAPER: old.pdf\n\nFONTSIZE: 20\n");
    ::chmod(file().c_str(), 0600);
    writeValuesToGuiSettings("FONTSIZE", "12");
    writeValuesToGuiSettings("PAPER", "new.pdf");
    writeValuesToGuiSettings("CWD", "/data/x");
    EXPECT_EQ(slurp(file()), "# my notes\nFONTSIZE: 12\nPAPERS_DIR: /p\nPAPER: new.pdf\n\nFONTSIZE: 20\nCWD: /data/x\n");
    struct stat st {};
    ::stat(file().c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A line feed in a value would make up settings lines: nothing is stored.
    const std::string before = slurp(file());
    writeValuesToGuiSettings("CWD", "/data/a\nFONTSIZE: 99");
    EXPECT_EQ(slurp(file()), before);
    for (const auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path(), file()) << "left behind";
}
