// The darmesk defaults as the 3D pages see them: the typed record over the front end's entries of
// darmesk.auto.
#include "../../shell/logic_utilities_support.h"
#include "pages/volumes/darmesk_defaults.h"
#include "shell/auto_values.h"

#include <algorithm>

using namespace gl_test;

namespace {

class DarmeskDefaults : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        fs::create_directory(dir / "zuno");
        root.emplace("KORVEX_ROOT", dir.string());
    }
    void TearDown() override {
        darmeskAutoValues = AutoValuesRecord{};
        root.reset();
        ScratchTest::TearDown();
    }
    // The record of a darmesk.auto of this text, read by the front end's loader.
    DarmeskStruct load(const std::string& text) {
        spit(dir / "zuno" / "darmesk.auto", text);
        loadDarmeskAutoValues();
        return darmeskDefaults();
    }
    std::optional<ScopedEnv> root;
};

}  // namespace

TEST_F(DarmeskDefaults, AFileWithoutKeysKeepsEveryFallback) {
    const DarmeskStruct d = load("! nothing set\n\nUNKNOWN_KEY: 5\n");
    EXPECT_EQ(darmeskKeyCount(), 117);
    EXPECT_EQ(d.N_ANCHOR_SET, 15);
    EXPECT_EQ(d.SIZE_SURFACE_VIEWS, 256);
    EXPECT_DOUBLE_EQ(d.THRESHOLD_VALUE, -99999);
    EXPECT_EQ(d.RESTRICTED_ANGLES_OPTION, "ONLY_RESTRICT_IN_FIRST_STARTUP");
    EXPECT_EQ(d.STARTUP_EXTRACT_OPTION, "USE_RANGE");
    EXPECT_EQ(d.START_SORT_SIGMA, "YES");
    EXPECT_DOUBLE_EQ(d.N_START_SORT_NUMBER, 0.9);
    EXPECT_DOUBLE_EQ(d.STARTUP_EXTRACT_RANGE_MAX, 50);
    EXPECT_EQ(d.STARTUP_EXTRACT_HOWMANY, 50);
    EXPECT_DOUBLE_EQ(d.HAMMING_WIND, 0.75);
    EXPECT_EQ(d.OUT_2D_START_SORT_APPENDIX, "");
    EXPECT_EQ(d.OUT_3D_FILTERED_SUFFIX, "");
}

TEST_F(DarmeskDefaults, LinesFollowTheBaseReadersRule) {
    const struct {
        const char* text;
        double hamming;
    } hamming[] = {
        {"HAMMING_WIND:0.6 ! narrower\n", 0.6},
        {"HAMMING_WIND:   0.6   ! narrower\n", 0.6},
        {"HAMMING_WIND : 0.6 ! a blank before the colon makes another key\n", 0.75},
        {"  HAMMING_WIND: 0.6\n", 0.75},
        {"hamming_wind: 0.6\n", 0.75},
        {"HAMMING_WIND: 0.6\r\n", 0.6},
        {"HAMMING_WIND\n", 0.0},   // a line without ":" is its own key, its value the line
        {"HAMMING_WIND: ! only a comment\n", 0.0},
    };
    for (const auto& c : hamming) EXPECT_DOUBLE_EQ(load(c.text).HAMMING_WIND, c.hamming) << c.text;

    const DarmeskStruct d = load("N_ANCHOR_SET: 12.7\nN_ITER_3D_SINGLE: many\nOBJ_SIZE: 0.7\nOBJ_SIZE: 0.9\n"
                                 "THRESHOLD_AUTOMASK: 1e1x\nSIZE_SURFACE_VIEWS: 99999999999\n"
                                 "FULL_OUT_ANGREC:  Anchor Set Output  ! inner blanks and case kept\n"
                                 "OUT_2D_START_SORT_APPENDIX: _sorted\n" +
                                 ("OUT_3D_SUFFIX: " + std::string(5000, 'x') + "\n"));
    EXPECT_EQ(d.N_ANCHOR_SET, 12);
    EXPECT_EQ(d.N_ITER_3D_SINGLE, 0);
    EXPECT_DOUBLE_EQ(d.OBJ_SIZE, 0.9);
    EXPECT_DOUBLE_EQ(d.THRESHOLD_AUTOMASK, 10);
    EXPECT_EQ(d.SIZE_SURFACE_VIEWS, INT32_MAX);   // saturated, never wrapped
    EXPECT_EQ(d.FULL_OUT_ANGREC, "Anchor Set Output");
    EXPECT_EQ(d.OUT_2D_START_SORT_APPENDIX, "_sorted");
    EXPECT_EQ(d.OUT_3D_SUFFIX.size(), 5000u);   // name parts are kept whole

    // Line feeds and carriage returns with line feeds give the same record.
    const std::string lf = "OBJ_SIZE: 0.5\nSTARTUP_EXTRACT_OPTION: USE_ALL\nN_3D_MULTIPLE: 7";
    std::string crlf;
    for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    const DarmeskStruct a = load(lf), b = load(crlf);
    EXPECT_DOUBLE_EQ(a.OBJ_SIZE, b.OBJ_SIZE);
    EXPECT_EQ(a.STARTUP_EXTRACT_OPTION, b.STARTUP_EXTRACT_OPTION);
    EXPECT_EQ(b.N_3D_MULTIPLE, 7);
}

TEST_F(DarmeskDefaults, AMissingFileAlertsWithItsPathAndEndsWithStatusOne) {
    int status = -1;
    try {
        loadDarmeskAutoValues();
    } catch (const ExitCalled& e) {
        status = e.status;
    }
    EXPECT_EQ(status, 1);
    ASSERT_EQ(dialog.alerts.size(), 1u);
    EXPECT_NE(dialog.alerts[0].find("KORVEX parameter file not found: " + (dir / "zuno" / "darmesk.auto").string()),
              std::string::npos);
}

TEST(DarmeskDefaultsInstalled, TheInstalledFileSetsEveryKeyToItsFallback) {
    AutoValuesRecord installed;
    installed.entries = readAutoValuesFile(std::string(KX_SOURCE_DIR) + "/root/zuno/darmesk.auto", "KORVEX");
    // Comment lines are entries under keys of their own, which no field asks for.
    EXPECT_EQ(std::count_if(installed.entries.begin(), installed.entries.end(),
                            [](const auto& e) { return e.first.front() != '!'; }),
              117);
    const DarmeskStruct d = darmeskStructOf(installed), fallback;
    EXPECT_EQ(d.OUT_3D_RAND_FILTERED_SUFFIX, "_3d_rand_filtered_");
    EXPECT_EQ(d.OUT_2D_START_SORT_APPENDIX, "_2d_start_sort");
    EXPECT_EQ(d.OUT_3D_FILTERED_SUFFIX, "_3d_filtered_");
#define X_TEXT(n) EXPECT_EQ(d.n.front(), '_') << #n;
#define X_WORD(n, f) EXPECT_EQ(d.n, fallback.n) << #n;
#define X_REAL(n, f) EXPECT_DOUBLE_EQ(d.n, fallback.n) << #n;
#define X_INT(n, f) EXPECT_EQ(d.n, fallback.n) << #n;
    KX_DARMESK_FIELDS
#undef X_TEXT
#undef X_WORD
#undef X_REAL
#undef X_INT
}
