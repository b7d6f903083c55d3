// The camera-correction page's keys in the project file: the dump of page 3 read back through the
// base's reader, the stops of a load, and the replay a stored run name selects.
#include "../../shell/logic_utilities_support.h"
#include "pages/common/page_keys.h"
#include "pages/import/camera_state.h"

using namespace gl_test;

namespace {

// The tests reach one project file in two ways: the page's functions take its path from project(),
// while slurp and spit work on the same file directly to prepare, edit or inspect its text.
class CameraPageKeys : public ScratchTest {
protected:
    std::string project() const { return (dir / "proj").string(); }
    void store(const CameraPageState& s, const std::string& run) {
        // A failed ASSERT in a helper leaves only the helper. The calling test is marked as failed
        // but carries on with whatever the file then holds.
        ASSERT_TRUE(writePageKeys(project(), cameraPageKeys(s, 3, run).entries()));
    }
    // Replaces the value of one stored key, as a hand edit does.
    void edit(const std::string& key, const std::string& value) {
        std::string text = slurp(dir / "proj"), out;
        std::istringstream in(text);
        // The search is anchored at position 0 and includes the colon, so a key matches neither
        // inside a value nor as the start of a longer key. An empty value leaves "key: ", and a
        // key that is not in the file changes nothing and raises no failure.
        for (std::string line; std::getline(in, line);)
            out += (line.rfind(key + ":", 0) == 0 ? key + ": " + value : line) + "\n";
        spit(dir / "proj", out);
    }
};

// A state in measure mode with the outlier window on. The two method buttons and
// measureAndCorrectButton keep their defaults, which the dump test expects to see as 1, 0 and 0.
CameraPageState measured() {
    CameraPageState s;
    s.measureButton = true;
    s.correctButton = false;
    s.inputMicrograph = "mics";
    s.inputCameraAverage = "run_camera_average";
    s.inputCameraSigma = "";
    s.runCameraCorrection = true;
    s.useAllMicrographs = false;
    s.ignoreOutliers = true;
    s.minimumSigma = 0.35;
    s.maximumSigma = 4.125;
    s.inputGainReference = "gain";
    return s;
}

TEST_F(CameraPageKeys, SixteenKeysWrittenAndReadBack) {
    // The file begins with entries that belong to no page, so the test can show further down that
    // storing page 3 keeps them.
    spit(dir / "proj", "0000_SINGLE_PARTICLES_ANALYIS\n0030_MICROGRAPH_INPUT: mics\n");
    store(measured(), "CAMERA_CORRECTION_MODE_MEASURE_ONLY");
    const std::vector<std::string> want = {
        "PAGE_03_000_title: Camera Correction",
        "PAGE_03_001_cameraNormalization: 1",
        "PAGE_03_002_gainCorrection: 0",
        "PAGE_03_003_measureAndCorrect1Button: 1",
        "PAGE_03_004_measureAndCorrect2Button: 0",
        "PAGE_03_005_measureAndCorrect3Button: 0",
        "PAGE_03_006_inputMicrograph: mics",
        "PAGE_03_007_inputCameraAverage: run_camera_average",
        "PAGE_03_008_inputCameraSigma: ",
        "PAGE_03_009_RunCameraCorrection: 1",
        "PAGE_03_010_findCameraStatistics1Button: 0",
        "PAGE_03_011_findCameraStatistics2Button: 1",
        "PAGE_03_012_findCameraStatisticsMinSigma: 0.35",
        "PAGE_03_013_findCameraStatisticsMaxSigma: 4.125",
        "PAGE_03_014_inputGainReference: gain",
        "PAGE_03_015_runButtonName: CAMERA_CORRECTION_MODE_MEASURE_ONLY",
    };
    std::vector<std::string> lines;
    std::istringstream in(slurp(dir / "proj"));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("PAGE_03_", 0) == 0) lines.push_back(line);
    // Comparing the whole vector fixes the number and order of the page's keys as well as their
    // text. An empty field still has its line, ending in the blank after the colon.
    EXPECT_EQ(lines, want);
    EXPECT_NE(slurp(dir / "proj").find("0030_MICROGRAPH_INPUT: mics\n"), std::string::npos);

    CameraPageState back;
    const CameraLoad r = readCameraPageEntries(project(), 3, back);
    ASSERT_TRUE(r.ok) << r.failedAt;
    EXPECT_EQ(r.run, "CAMERA_CORRECTION_MODE_MEASURE_ONLY");
    EXPECT_TRUE(back.cameraNormalization && !back.gainCorrection);
    EXPECT_TRUE(back.measureButton && !back.correctButton && !back.measureAndCorrectButton);
    EXPECT_EQ(back.inputMicrograph, "mics");
    EXPECT_EQ(back.inputCameraAverage, "run_camera_average");
    // The empty sigma file does not stop this load because the page is in measure mode; in correct
    // mode the same value stops it at 8, as LoadStops shows.
    EXPECT_EQ(back.inputCameraSigma, "");
    EXPECT_TRUE(back.runCameraCorrection);
    EXPECT_TRUE(!back.useAllMicrographs && back.ignoreOutliers);
    EXPECT_DOUBLE_EQ(back.minimumSigma, 0.35);
    EXPECT_DOUBLE_EQ(back.maximumSigma, 4.125);
    EXPECT_EQ(back.inputGainReference, "gain");
}

TEST_F(CameraPageKeys, LoadStops) {
    // no page-3 keys: stops at the input micrographs
    spit(dir / "proj", "0000_SINGLE_PARTICLES_ANALYIS\n");
    CameraPageState s;
    // failedAt is the number within the key's name, here 006. The title and the button keys 000 to
    // 005 are missing too, yet they do not stop the load.
    EXPECT_EQ(readCameraPageEntries(project(), 3, s).failedAt, 6);

    struct Case {
        const char* name;
        bool correct;
        std::string key, value;   // the edit ("" key: none)
        std::string run;
        int failedAt;
    };
    const Case cases[] = {
        {"correct without an average", true, "PAGE_03_007_inputCameraAverage", "", "X", 7},
        {"correct without a sigma", true, "PAGE_03_008_inputCameraSigma", "", "X", 8},
        {"measure without an average", false, "PAGE_03_007_inputCameraAverage", "", "X", -1},
        {"no statistics flag", false, "PAGE_03_009_RunCameraCorrection", "", "X", 9},
        {"minimum sigma not a number", false, "PAGE_03_012_findCameraStatisticsMinSigma", "abc", "X", 12},
        {"maximum sigma missing", false, "PAGE_03_013_findCameraStatisticsMaxSigma", "", "X", 13},
        {"correct needs no window", true, "PAGE_03_013_findCameraStatisticsMaxSigma", "", "X", -1},
        {"an empty run name", false, "", "", "", 15},
    };
    // Storing writes all the page's keys anew, so an edit made for one case does not reach the
    // next. The last case needs this: its load can get to 15 only if the maximum sigma emptied
    // just before it is back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraPageState w = measured();
        w.measureButton = !c.correct;
        w.correctButton = c.correct;
        // measured() leaves the sigma file empty, which would stop each correct-mode case at 8.
        // With a name in place, the edit alone decides where the load ends.
        w.inputCameraSigma = "sg";
        store(w, c.run);
        // The last case has no key to edit; its empty run name has already gone into the file
        // through store().
        if (!c.key.empty()) edit(c.key, c.value);
        CameraPageState back;
        const CameraLoad r = readCameraPageEntries(project(), 3, back);
        EXPECT_EQ(r.failedAt, c.failedAt);
        EXPECT_EQ(r.ok, c.failedAt == -1);
        // what came before the stop is restored
        EXPECT_EQ(back.correctButton, c.correct);
        // The stops in the table lie at 7 or later, so key 006 has been read in each case.
        EXPECT_EQ(back.inputMicrograph, "mics");
        // The run name is the last key, so a stop at 15 comes after the gain reference in key 014
        // has been restored.
        if (c.failedAt == 15) {
            EXPECT_EQ(back.inputGainReference, "gain");
        }
    }
}

TEST_F(CameraPageKeys, ButtonsMadeTheOnlyOnesAndTheReplay) {
    spit(dir / "proj", "");
    // The run name is stored independently of the buttons: here it names the gain run while the
    // normalisation method is on.
    store(measured(), "GAIN_CORRECTION");
    edit("PAGE_03_002_gainCorrection", "1");      // both method buttons on by a hand edit
    // measured() has "ignore outliers" on, so this edit switches on both buttons of the second
    // pair too. In both pairs the first button wins and the other is cleared on loading.
    edit("PAGE_03_010_findCameraStatistics1Button", "1");
    CameraPageState back;
    ASSERT_TRUE(readCameraPageEntries(project(), 3, back).ok);
    EXPECT_TRUE(back.cameraNormalization && !back.gainCorrection);
    EXPECT_TRUE(back.useAllMicrographs && !back.ignoreOutliers);

    // The second argument matters for "MicrographStatisticsOnly", where true selects the
    // calculated statistics and false those from the header. A name that matches nothing, such as
    // "something else", is replayed as a camera run.
    EXPECT_EQ(cameraReplayOf("GAIN_CORRECTION", false), CameraReplay::gain);
    EXPECT_EQ(cameraReplayOf("MicrographStatisticsOnly", true), CameraReplay::calculatedStatistics);
    EXPECT_EQ(cameraReplayOf("MicrographStatisticsOnly", false), CameraReplay::headerStatistics);
    for (const char* run : {"CAMERA_CORRECTION_MODE_MEASURE_ONLY", "CAMERA_CORRECTION_MODE_CORRECT_ONLY",
                            "CAMERA_CORRECTION_MODE_MEASURE_AND_CORRECT", "something else"})
        EXPECT_EQ(cameraReplayOf(run, true), CameraReplay::cameraRun) << run;
}

}  // namespace
