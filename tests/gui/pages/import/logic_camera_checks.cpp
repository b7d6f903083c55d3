// The camera-correction page's input checks: the pop-ups ("enter" against "enter a valid"), the
// presses of the statistics and run buttons (single image, 499 images asking and 500 not), the
// size checks before a correction, and the presets from the project file.
#include "pages/import/camera_checks.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Takes an image count but stores it less one, so pair(500) carries 499 and pair(1) carries 0; the
// limits tested below depend on that offset. The leading true marks the pair as existing, and the
// 16 by 16 default keeps two pairs equal in size unless a test asks otherwise.
CameraPairInfo pair(long long images, long long lines = 16, long long pixels = 16) {
    return {true, images - 1, lines, pixels};
}

// Each text is followed by a flag for whether its pair exists. The checks go micrograph, average,
// sigma and stop at the first failure; an empty result means that nothing blocks the run.
TEST(CameraPageChecks, PopupsOfMissingInputs) {
    EXPECT_EQ(cameraRunPopup("", true, "av", true, "sg", true), "\nPlease browse for micrograph file to be processed.\n\n");
    // Average and sigma are both missing here, yet only the average is reported, which pins the
    // order of the two checks.
    EXPECT_EQ(cameraRunPopup("mics", true, "", false, "", false), "\nPlease enter the input camera average file.\n\n");
    // A typed name without an existing pair changes the wording to "a valid"; an empty field gets
    // the plain "enter the".
    EXPECT_EQ(cameraRunPopup("mics", true, "nosuch", false, "", false),
              "\nPlease enter a valid input camera average file.\n\n");
    // the sigma message follows the sigma field's own text
    EXPECT_EQ(cameraRunPopup("mics", true, "av", true, "", false), "\nPlease enter the input camera sigma file.\n\n");
    // The average passes on its flag alone although its text is empty, so the text only selects
    // the wording. The sigma's "x" then gives "a valid".
    EXPECT_EQ(cameraRunPopup("mics", true, "", true, "x", false), "\nPlease enter a valid input camera sigma file.\n\n");
    EXPECT_EQ(cameraRunPopup("mics", true, "av", true, "sg", true), "");
    // The second argument says whether the camera files are needed; false skips both checks even
    // though neither file is there.
    EXPECT_EQ(cameraRunPopup("mics", false, "", false, "", false), "");   // measuring needs neither
    EXPECT_EQ(gainRunPopup("mics", "", false), "\nPlease enter the input gain reference file.\n\n");
    EXPECT_EQ(gainRunPopup("mics", "gain", false), "\nPlease enter a valid input gain reference file.\n\n");
    EXPECT_EQ(gainRunPopup("mics", "gain", true), "");
    // The micrograph is tested here too, with a valid gain reference that cannot be the cause of
    // the message.
    EXPECT_EQ(gainRunPopup("", "gain", true), "\nPlease browse for micrograph file to be processed.\n\n");
}

TEST(CameraPageChecks, PressesOfTheButtons) {
    // One input and image count feeds both buttons. Mode matters to the run button only: with 1
    // image "correct" goes on to checkCorrection while both measuring modes stop at the alert, and
    // with 499 images only the run button asks.
    const struct {
        const char* name;
        std::string input;
        long long images;
        CameraMode mode;
        CameraPress statistics, run;
    } cases[] = {
        {"no input", "", 600, CameraMode::measure, CameraPress::alertNoInput, CameraPress::alertNoInput},
        {"one image, measure", "m", 1, CameraMode::measure, CameraPress::alertSingleImage,
         CameraPress::alertSingleImage},
        {"one image, measure and correct", "m", 1, CameraMode::measureAndCorrect, CameraPress::alertSingleImage,
         CameraPress::alertSingleImage},
        {"one image, correct", "m", 1, CameraMode::correct, CameraPress::alertSingleImage,
         CameraPress::checkCorrection},
        {"two images", "m", 2, CameraMode::measure, CameraPress::run, CameraPress::askSmallStack},
        {"499 images", "m", 499, CameraMode::measureAndCorrect, CameraPress::run, CameraPress::askSmallStack},
        {"500 images", "m", 500, CameraMode::measure, CameraPress::run, CameraPress::run},
        {"500 images, correct", "m", 500, CameraMode::correct, CameraPress::run, CameraPress::checkCorrection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(statisticsPress(c.input, pair(c.images)), c.statistics);
        EXPECT_EQ(cameraRunPress(c.input, pair(c.images), c.mode), c.run);
    }
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the question may change without breaking it.
    EXPECT_EQ(std::string(kCameraSmallStackQuestion).rfind("The number of locations in the input micrograph file is "
                                                           "less than 500.\nDo you",
                                                           0),
              0u);
}

TEST(CameraPageChecks, SizesBeforeACorrection) {
    // Value-initialised, so its exists flag is false: it stands for a pair that is not there.
    const CameraPairInfo none{};
    // The pair named other differs in its lines, 8 against 16, while in and same differ only in
    // image count, 10 against 1, which must not count as a size mismatch.
    const CameraPairInfo in = pair(10), one = pair(1), same = pair(1), other = pair(1, 8, 16);
    // measureModes has three values: -1 when the prefix or the input is missing, 0 for a single
    // input image, 1 for several.
    struct Case {
        const char* name;
        bool prefix;
        CameraPairInfo input, average, sigma;
        bool ok;
        const char* alert;
        bool emptyAverage, emptySigma;
        int measureModes;
    };
    // A mismatch empties the field concerned. When both mismatch, both fields are emptied but the
    // average's alert is the one reported. A missing average or sigma is not a mismatch and
    // passes.
    const Case cases[] = {
        {"no prefix", false, in, same, same, false, "", false, false, -1},
        {"input missing", true, none, other, other, true, "", false, false, -1},
        {"all of one size", true, in, same, same, true, "", false, false, 1},
        {"single input image", true, one, same, same, true, "", false, false, 0},
        {"average of another size", true, in, other, same, false, kCameraAverageSizeAlert, true, false, 1},
        {"both of another size: one alert", true, in, other, other, false, kCameraAverageSizeAlert, true, true, 1},
        {"sigma of another size", true, in, same, other, false, kCameraSigmaSizeAlert, false, true, 1},
        {"average missing, sigma of another size", true, in, none, other, false, kCameraSigmaSizeAlert, false, true, 1},
        {"neither exists", true, in, none, none, true, "", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CameraCorrectionChecks r = cameraCorrectionChecks(c.prefix, true, c.input, c.average, c.sigma);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.alert, c.alert);
        EXPECT_EQ(r.emptyAverage, c.emptyAverage);
        EXPECT_EQ(r.emptySigma, c.emptySigma);
        EXPECT_EQ(r.measureModes, c.measureModes);
    }
    // Everything else is in order here, so the false second argument alone must refuse the
    // correction.
    EXPECT_FALSE(cameraCorrectionChecks(true, false, in, same, same).ok);
}

TEST(CameraPageChecks, PresetsOnlyIntoEmptyFieldsAndForExistingPairs) {
    const std::map<std::string, std::string> keys = {{"0030_MICROGRAPH_INPUT", "mics"},
                                                     {"0050_MICROGRAPH_CAMERA_AVDENS", "run_camera_average"},
                                                     {"0060_MICROGRAPH_CAMERA_SIGMA", "gone_sigma"}};
    // An unknown key reads as an empty string, the same as a key without a value.
    const auto read = [&](const std::string& k) {
        const auto it = keys.find(k);
        return it == keys.end() ? std::string() : it->second;
    };
    // Knows two pairs only, so the sigma key's "gone_sigma" names something that does not exist.
    const auto exists = [](const std::string& name) { return name == "mics" || name == "run_camera_average"; };
    CameraInputFields f;
    std::vector<std::string> touched;
    presetCameraInputs(f, read, exists, &touched);
    EXPECT_EQ(f.micrograph, "mics");
    EXPECT_EQ(f.average, "run_camera_average");
    EXPECT_EQ(f.sigma, "");   // the named pair is gone
    // Three entries although only two fields were filled: a key is recorded when its field was
    // empty, even if the pair it names is rejected.
    EXPECT_EQ(touched.size(), 3u);

    // Only the average is empty, so only its key may be recorded and the two typed names must
    // survive.
    CameraInputFields typed{"mine", "", "my_sigma"};
    touched.clear();
    presetCameraInputs(typed, read, exists, &touched);
    EXPECT_EQ(typed.micrograph, "mine");
    EXPECT_EQ(typed.average, "run_camera_average");
    EXPECT_EQ(typed.sigma, "my_sigma");
    EXPECT_EQ(touched, std::vector<std::string>{"0050_MICROGRAPH_CAMERA_AVDENS"});

    // The camera-correction front end falls back on the import's result.
    const auto readImport = [](const std::string& key) {
        // Every other key answers "gone", which exists() rejects, so the micrograph can be filled
        // from the import key alone.
        return key == "0020_MICROGRAPH_IMPORT" ? std::string("mics") : std::string("gone");
    };
    // Without the fallback the field stays empty; with it, "mics" is taken. The null pointer in
    // the call shows that the list of touched keys is optional.
    for (const bool fallback : {false, true}) {
        CameraInputFields empty;
        presetCameraInputs(empty, readImport, exists, nullptr, fallback);
        EXPECT_EQ(empty.micrograph, fallback ? "mics" : "");
    }
}

}  // namespace
