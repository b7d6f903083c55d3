// The camera-correction page's input checks as plain decisions: the pop-ups of a missing input,
// what a press of the camera run button leads to (an alert, the small-stack question or the run),
// the size checks of the camera statistics images before a correction, and the presetting of
// empty input fields from the project file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pages/import/camera_logic.h"

// An image pair as its input field knows it: whether it exists, IFOL (images − 1), IXLP and IYLP.
struct CameraPairInfo {
    bool exists = false;
    long long ifol = 0, lines = 0, pixels = 0;
    bool unreadable = false;   // a pair whose header could not be read (its reader has alerted)
};

// The number of images below which a measurement asks first.
inline constexpr long long kCameraSmallStack = 500;

extern const char* const kCameraNoInputAlert;        // "No input micrograph file specified"
extern const char* const kCameraSingleImageAlert;    // "**ERROR: Cannot measure camera statistics ..."
extern const char* const kCameraSmallStackQuestion;  // the fl_choice text of a small stack
extern const char* const kCameraCancel;              // "Cancel"
extern const char* const kCameraContinueAnyway;      // "Continue anyway"
extern const char* const kCameraBrowseInputPopup;    // "\nPlease browse for micrograph file to be processed.\n\n"
extern const char* const kCameraAverageSizeAlert;
extern const char* const kCameraSigmaSizeAlert;

// The pop-up of an input that names no existing pair: "\nPlease enter the input <what> file.\n\n"
// for an empty field, "\nPlease enter a valid input <what> file.\n\n" otherwise. `what`: "camera
// average", "camera sigma", "gain reference".
std::string cameraMissingInputPopup(const std::string& what, const std::string& fieldText);

// A press of a statistics button or of the camera run button.
enum class CameraPress { alertNoInput, alertSingleImage, askSmallStack, checkCorrection, run, stop };
// Statistics buttons: an empty input alerts, an unreadable pair stops (its reader has said why), a
// single image alerts, else the run.
CameraPress statisticsPress(const std::string& inputText, const CameraPairInfo& input);
// The run button: an empty input alerts; "Measure" and "Measure and Correct" stop for an
// unreadable pair, alert for a single image and ask below 500 images; "Correct" goes through the
// correction checks.
CameraPress cameraRunPress(const std::string& inputText, const CameraPairInfo& input, CameraMode mode);

// The correction checks before a "Correct" run.
struct CameraCorrectionChecks {
    bool ok = false;
    std::string alert;            // empty: none
    bool emptyAverage = false;    // the field is emptied
    bool emptySigma = false;
    // The mode buttons follow the input: 1 (Measure modes active), 0 (inactive, "Correct" alone
    // selected), -1 (left as they are).
    int measureModes = -1;
};
// False without a prefix or a pane; true when the input does not exist; else the mode buttons
// follow the input, and an average, then a sigma pair that exists with other IXLP or IYLP than
// the input's is refused with its alert and emptied (an average of another size empties a
// mismatched sigma too, without a second alert).
CameraCorrectionChecks cameraCorrectionChecks(bool prefixSet, bool panesBuilt, const CameraPairInfo& input,
                                              const CameraPairInfo& average, const CameraPairInfo& sigma);

// The pop-up that refuses a run before it starts, empty when none: no input micrographs; for
// "Correct" an average, then a sigma that names no pair.
std::string cameraRunPopup(const std::string& inputText, bool correct, const std::string& averageText,
                           bool averageExists, const std::string& sigmaText, bool sigmaExists);
// The same for the gain run: no input micrographs, a gain reference that names no pair.
std::string gainRunPopup(const std::string& inputText, const std::string& gainText, bool gainExists);

// The input fields preset from the project file.
struct CameraInputFields {
    std::string micrograph, average, sigma;
};
// Each empty field, in the order micrographs ("0030_MICROGRAPH_INPUT"), average
// ("0050_MICROGRAPH_CAMERA_AVDENS"), sigma ("0060_MICROGRAPH_CAMERA_SIGMA"), takes the key's value
// when it names an existing pair; a field that holds text stays. With `importFallback` (the
// camera-correction front end, which has no project page to name the micrographs) the micrographs
// field takes the import's result ("0020_MICROGRAPH_IMPORT") when the first key names no pair.
// `touched` receives the first key of each field that was empty (its change callback fires), in
// that order.
void presetCameraInputs(CameraInputFields& fields, const std::function<std::string(const std::string&)>& readKey,
                        const std::function<bool(const std::string&)>& pairExists,
                        std::vector<std::string>* touched = nullptr, bool importFallback = false);

// What a file chosen with a Browse button of the camera-correction mode leads to: a name with the
// extension ".hed" or ".img" (exactly) whose pair exists goes into the field without the extension;
// any other file is imported as it was chosen.
struct CameraBrowseChoice {
    std::string fieldText;    // the field's new text; empty: import
    std::string importFile;   // the file the conversion window imports
};
CameraBrowseChoice cameraBrowseChoice(const std::string& chosen, const std::function<bool(const std::string&)>& pairExists);
