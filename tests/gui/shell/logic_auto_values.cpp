// The defaults files of the work-flow programs, read at start-up.
#include "logic_utilities_support.h"
#include "shell/auto_values.h"

using namespace gl_test;

namespace {

// Fixture that points KORVEX_ROOT at the scratch directory, so the loaders read their files from
// its zuno subdirectory. The records they fill are globals that outlive a test. TearDown puts back
// only projectAutoValues; a test that fills another record must see to that itself.
class GuiAutoValues : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        fs::create_directory(dir / "zuno");
        root.emplace("KORVEX_ROOT", dir.string());
    }
    void TearDown() override {
        // The override ends before the base class tears down, so KORVEX_ROOT does not go on naming
        // this test's scratch directory.
        root.reset();
        projectAutoValues = ProjectAutoValues{};
        ScratchTest::TearDown();
    }
    // Gives each loader in the table a file that is present and readable but sets nothing: its one
    // line has no colon, so it becomes the key "! defaults" with an empty value. Tests then
    // overwrite or remove just the file they are about.
    void installAll() {
        for (const AutoValuesLoader& l : autoValuesLoaders()) spit(dir / "zuno" / l.file, "! defaults\n");
    }
    // Optional because the value depends on the scratch directory, which is there only once the
    // base SetUp has run, and because TearDown has to end it early.
    std::optional<ScopedEnv> root;
};

// Runs `load` and returns the status korvexExit was called with, or -1 when it returned.
template <class F>
int exitStatusOf(F load) {
    // Only ExitCalled is turned into a status; another exception passes through and fails the
    // test.
    try {
        load();
    } catch (const ExitCalled& e) {
        return e.status;
    }
    return -1;
}

}  // namespace

TEST_F(GuiAutoValues, TheTableHoldsTheEighteenLoadersInOrder) {
    const std::vector<std::string> files = {"fx2fx.auto",   "project.auto",  "halvorn.auto",  "serentil.auto",
                                            "dovrance.auto", "pellanor.auto", "varnick.auto",  "pirellon.auto",
                                            "ostenmar.auto", "quorrin.auto",  "brenvik.auto",  "tolvane.auto",
                                            "trammelon.auto", "aldrevin.auto", "soventra.auto", "darmesk.auto",
                                            "velquist.auto", "ostrevan.auto"};
    std::vector<std::string> got;
    for (const AutoValuesLoader& l : autoValuesLoaders()) got.push_back(l.file);
    EXPECT_EQ(got, files);
    installAll();
    EXPECT_EQ(exitStatusOf(loadAutoValues), -1);
    // The first and the last record of the table stand for a run that went through to its end.
    EXPECT_TRUE(fx2fxAutoValues.loaded);
    EXPECT_TRUE(ostrevanAutoValues.loaded);
    EXPECT_TRUE(dialog.alerts.empty());
}

// The line is split at its first colon, and the value is cut at the first "!" after that colon and
// then trimmed. Blanks in the key are kept. So "OUTPUT_SUFFIX: a:b ! c" gives the value "a:b",
// while in "A!B: c ! d" the "!" comes before the colon and the value stays "c ! d".
TEST(GuiAutoValuesLine, OneRuleForEveryLine) {
    const struct {
        const char* line;
        const char* key;
        const char* value;
    } cases[] = {
        {"OUTPUT_SUFFIX:   _mic   ! a comment", "OUTPUT_SUFFIX", "_mic"},
        {"OUTPUT_SUFFIX:_mic!note", "OUTPUT_SUFFIX", "_mic"},
        {"OUTPUT_SUFFIX:", "OUTPUT_SUFFIX", ""},
        {"OUTPUT_SUFFIX: ! only a comment", "OUTPUT_SUFFIX", ""},
        {"OUTPUT_SUFFIX : _mic", "OUTPUT_SUFFIX ", "_mic"},  // the blank belongs to the key
        {" OUTPUT_SUFFIX: _mic", " OUTPUT_SUFFIX", "_mic"},
        {"BANDPASS3: 0.5 ! x: y", "BANDPASS3", "0.5"},         // a second ":" in the comment
        {"OUTPUT_SUFFIX: a:b ! c", "OUTPUT_SUFFIX", "a:b"},
        {"N_EIGEN_MSA:   42   ! one ! two", "N_EIGEN_MSA", "42"},
        {"MODE_CENTRING: \tROTATE SELF \v\f", "MODE_CENTRING", "ROTATE SELF"},
        {"OUTPUT_SUFFIX: \t_m\r", "OUTPUT_SUFFIX", "_m"},
        // A line without ":" is a key of its own, its value the line up to the first "!".
        {"OUTPUT_SUFFIX", "OUTPUT_SUFFIX", "OUTPUT_SUFFIX"},
        {"OUTPUT_SUFFIX\r", "OUTPUT_SUFFIX", "OUTPUT_SUFFIX"},  // a carriage return before the line feed
        {"NAS ! on", "NAS ! on", "NAS"},
        {"! only a comment", "! only a comment", ""},
        // A "!" before the ":" is part of the key, and the value runs to the line's end.
        {"!KEY: commented: x", "!KEY", "commented: x"},
        {"A!B: c ! d", "A!B", "c ! d"},
        {":x", "", "x"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Filled beforehand so that the rows expecting an empty key or value prove that the
        // function overwrites both strings.
        std::string key = "old", value = "old";
        autoValuesLine(c.line, key, value);
        EXPECT_EQ(key, c.key) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

TEST_F(GuiAutoValues, EntriesFollowTheDefaultsFileRule) {
    installAll();
    // MODE comes twice and the later "b" wins. The blank line and ":empty key" both give an empty
    // key, and neither is stored. The last line counts although no line feed ends it.
    spit(dir / "zuno" / "halvorn.auto",
         "! camera correction\nGAIN:  gain.mrc  ! the gain reference\nGAIN : with a blank\nDARK:\nMODE: a\n"
         "MODE: b\r\nno colon here\n!KEY: commented: x\n\n:empty key\nLAST: no line feed");
    loadCameraCorrectionAutoValues();
    const std::map<std::string, std::string> expected = {
        {"! camera correction", ""}, {"GAIN", "gain.mrc"}, {"GAIN ", "with a blank"}, {"DARK", ""}, {"MODE", "b"},
        {"no colon here", "no colon here"}, {"!KEY", "commented: x"}, {"LAST", "no line feed"}};
    EXPECT_EQ(cameraCorrectionAutoValues.entries, expected);
    EXPECT_EQ(cameraCorrectionAutoValues.value("MODE"), "b");
    // A key that is not in the file reads as an empty string, not as an error.
    EXPECT_EQ(cameraCorrectionAutoValues.value("MISSING"), "");
    // Line ends of carriage return and line feed give what line feeds give, also for a key alone.
    const std::string lf = "OBJ_SIZE: 0.7\nOBJ_SIZE: 0.9 ! last\nFULL_OUT_FORWARD\n  KEYWORD:  two  words \n";
    spit(dir / "zuno" / "darmesk.auto", lf);
    loadDarmeskAutoValues();
    // A copy, taken before the second load fills the same record again; a reference would compare
    // the record with itself.
    const auto withLineFeeds = darmeskAutoValues.entries;
    EXPECT_EQ(darmeskAutoValues.value("OBJ_SIZE"), "0.9");
    EXPECT_EQ(darmeskAutoValues.value("FULL_OUT_FORWARD"), "FULL_OUT_FORWARD");
    EXPECT_EQ(darmeskAutoValues.value("  KEYWORD"), "two  words");
    std::string crlf;
    for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    spit(dir / "zuno" / "darmesk.auto", crlf);
    loadDarmeskAutoValues();
    EXPECT_EQ(darmeskAutoValues.entries, withLineFeeds);
    // The import page's record is read by the same rule.
    spit(dir / "zuno" / "fx2fx.auto", "OUTPUT_SUFFIX\r\nOUTPUT_FILE_OF_FILENAMES_SUFFIX: _files ! list\n");
    loadFX2FXAutoValues();
    EXPECT_EQ(fx2fxAutoValues.value("OUTPUT_SUFFIX"), "OUTPUT_SUFFIX");
    EXPECT_EQ(fx2fxAutoValues.value("OUTPUT_FILE_OF_FILENAMES_SUFFIX"), "_files");
    // TearDown does not reset these two records, so they are emptied here for the tests that
    // follow.
    fx2fxAutoValues = AutoValuesRecord{};
    darmeskAutoValues = AutoValuesRecord{};
}

TEST_F(GuiAutoValues, ProjectValues) {
    installAll();
    spit(dir / "zuno" / "project.auto", "! microscope\nVOLTAGE: 200 ! kV\nSPHERICAL_ABERRATION: 0.01\n"
                                        "FOCAL_DISTANCE : 9\nOBJECTIVE_APERTURE: 70.9\nOTHER: 5\n");
    loadProjectAutoValues();
    EXPECT_DOUBLE_EQ(projectAutoValues.voltage, 200);
    EXPECT_DOUBLE_EQ(projectAutoValues.sphericalAberration, 0.01);
    EXPECT_DOUBLE_EQ(projectAutoValues.focalDistance, 3.4);  // the blank makes it another key
    // "70.9" is cut to the whole number 70, not rounded to 71.
    EXPECT_EQ(projectAutoValues.objectiveAperture, 70);
    // A value that is no number keeps the built-in value.
    spit(dir / "zuno" / "project.auto", "VOLTAGE: high\nOBJECTIVE_APERTURE: \n");
    loadProjectAutoValues();
    // The load before this one left 200 here, so 300 shows that each load starts from the built-in
    // values and not from what the record held.
    EXPECT_DOUBLE_EQ(projectAutoValues.voltage, 300);
    EXPECT_EQ(projectAutoValues.objectiveAperture, 120);

    // The installed file holds the built-in values.
    ScopedEnv installed("KORVEX_ROOT", KX_SOURCE_DIR "/root");
    // The previous load already left 300, 2.7, 3.4 and 120 in the record; zeroing it makes the
    // checks below depend on this load.
    projectAutoValues = ProjectAutoValues{.voltage = 0, .sphericalAberration = 0, .focalDistance = 0, .objectiveAperture = 0};
    loadProjectAutoValues();
    EXPECT_DOUBLE_EQ(projectAutoValues.voltage, 300);
    EXPECT_DOUBLE_EQ(projectAutoValues.sphericalAberration, 2.7);
    EXPECT_DOUBLE_EQ(projectAutoValues.focalDistance, 3.4);
    EXPECT_EQ(projectAutoValues.objectiveAperture, 120);
    EXPECT_EQ(exitStatusOf(loadAutoValues), -1) << "an installed defaults file is missing";
}

TEST_F(GuiAutoValues, AMissingOrUnreadableFileEndsTheFrontEndWithStatusOne) {
    for (const AutoValuesLoader& l : autoValuesLoaders()) {
        SCOPED_TRACE(l.file);
        // Run in every round, because the round before ends with its own file removed. Only the
        // file under test is then missing, and the single alert expected must name it.
        installAll();
        const fs::path path = dir / "zuno" / l.file;
        fs::remove(path);
        dialog.alerts.clear();
        EXPECT_EQ(exitStatusOf(loadAutoValues), 1);
        EXPECT_EQ(dialog.alerts, std::vector<std::string>{std::string("**ERROR: ") + l.word +
                                                          " parameter file not found: " + path.string() + "\n"});
        // A directory of that name passes the check for existence but cannot be read, which leads
        // to the second message. That one carries neither the loader's word nor a line feed.
        fs::create_directory(path);  // there, but no file to read
        dialog.alerts.clear();
        EXPECT_EQ(exitStatusOf(l.load), 1);
        EXPECT_EQ(dialog.alerts, std::vector<std::string>{"Error opening file: " + path.string()});
        // Removes the directory, or the next round's installAll could not write a file at this
        // path.
        fs::remove(path);
    }
    // Destroyed at the end of the test body, before TearDown resets root, so the nested overrides
    // end in reverse order.
    ScopedEnv unset("KORVEX_ROOT", std::nullopt);
    dialog.alerts.clear();
    EXPECT_EQ(exitStatusOf(loadAutoValues), 1);
    // One alert, not eighteen: loading stops at the first loader that finds the variable unset.
    EXPECT_EQ(dialog.alerts, std::vector<std::string>{"**ERROR: KORVEX_ROOT environment variable undefined. Aborting."});
}

TEST(GuiAutoValuesWords, EachLoaderWordsItsMessageAsItsPageDoes) {
    // Only the exceptions are listed. A loader whose file is not in this map, including one newly
    // added to the table, is expected to say KORVEX in its "parameter file not found" message.
    const std::map<std::string, std::string> zuno = {
        {"fx2fx.auto", "ZUNO"},     {"project.auto", "ZUNO"},  {"halvorn.auto", "ZUNO"},   {"serentil.auto", "ZUNO"},
        {"dovrance.auto", "ZUNO"},  {"tolvane.auto", "ZUNO"},  {"trammelon.auto", "ZUNO"}};
    for (const AutoValuesLoader& l : autoValuesLoaders()) {
        const auto it = zuno.find(l.file);
        EXPECT_STREQ(l.word, it == zuno.end() ? "KORVEX" : "ZUNO") << l.file;
    }
}
