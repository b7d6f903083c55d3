// The wizard's FSC page's logic, without a display: ostrevan's defaults, the page's values as
// plain data, its page keys (dump and load), the answers of its two runs, the check and store of
// missing header values, and the choices of how to continue.
#pragma once

#include "pages/common/page_keys.h"

#include <functional>
#include <string>
#include <vector>

struct AutoValuesRecord;
struct continueButtonStruct;

constexpr int kFscWizardPage = 22;
constexpr int kWordSymmetryCode = 60;   // the point group's code, byte 236 of a header record
constexpr int kWordPixelSize = 123;     // PIXSIZE, byte 488

// ostrevan's defaults as the pages read them, with the fallbacks where the file has no entry.
struct OstrevanDefaults {
    std::string threedSuffix, threedAppendix, fscAppendix, reproAppendix, errorAppendix;
    double hammingWindow = -99999;
    double requiredMinNumberIn3D = 15;
    double fillDegree = 0.66;
};
OstrevanDefaults ostrevanDefaults(const AutoValuesRecord& record);

// The curve file an FSC-only run of `subVolumes` writes: "<prefix>_<its base name>" and the FSC
// appendix, with ".plt".
std::string wizardFscOnlyPltName(const std::string& prefix, const std::string& subVolumes,
                                 const std::string& fscAppendix);

// The page's values.
struct WizardFscValues {
    std::string classAverages, subVolumes;
    bool createFromClassAverages = true;   // else "Get from file"
    bool parallel = false;
    int nodes = 10;
    int number = 1;                        // number of this 3D
    double hammingWindow = 0;
    double reconstructionFill = 0.66;
    double fscOnlyFill = 0.66;
};
// Clamps every value into its field's range (nodes from 2, number 1 to 1000, Hamming window 0 to
// 1000, filling degrees 0.0001 to 1).
void clampWizardFscValues(WizardFscValues& v);

// "Automatic" and "Default" and the first show: nodes 3, "No", then the defaults of the way in
// force, clamped.
void resetWizardFscValues(WizardFscValues& v, const OstrevanDefaults& defaults);

// The page dump after a good run: the twelve keys, "run3DReconstructionAndFSC" or "runFSCOnly".
PageKeyWriter wizardFscKeys(const WizardFscValues& v, const std::string& runWord);
extern const char* const kFscRunReconstruction;   // "run3DReconstructionAndFSC"
extern const char* const kFscRunFscOnly;          // "runFSCOnly"

// Load: the stored values into `v` (file names only when not `valuesOnly`). False when a required
// key is empty, the stored way's input file is not there (`exists`) or, not values only, the run
// word is none of the two; `runWord` then holds the run to replay.
bool loadWizardFscValues(const std::string& projectFile, bool valuesOnly,
                         const std::function<bool(const std::string&)>& exists, WizardFscValues& v,
                         std::string& runWord);

// The answers of a run after the work-flow head, the closing "*" last: the number of this 3D, the
// operation, the input, the input's symmetry code, the Hamming window and the filling degree (or
// the FSC-only filling degree), "YES" and the nodes or "NO".
std::vector<std::string> wizardFscAnswers(const WizardFscValues& v, bool reconstruction, long long symmetryCode);

// The check before a run: what the input's header says of the values ostrevan needs.
struct MissingValuesCheck {
    bool checked = false;        // the input has a header to check (else the run goes on)
    std::string headerFile;      // its ".hed"
    bool missing = false;        // the pixel size or the symmetry code is 0: the window opens
};
// The name's header file is the name up to its last "." followed by ".hed"; only names without an
// extension or ending ".hed" or ".img" are checked, and only when that header exists.
MissingValuesCheck checkMissingValues(const std::string& inputName, double pixelSize, long long symmetryCode,
                                      const std::function<bool(const std::string&)>& fileExists);

// The store of the window: the pixel size and the code of the point-group label into every record
// of the header file, all or nothing. False with the alert text in `message`: "Please fill in all
// required values" (pixel size 0 or no point group), or the header store's own.
bool storeMissingValues(const std::string& headerFile, double pixelSize, const std::string& pointGroupLabel, int n,
                        std::string& message);

// The four ways to continue after a run; `nextPage` is the page Next was heading for and
// `nextLabel` its menu label.
std::vector<continueButtonStruct> wizardFscContinueChoices(int nextPage, const std::string& nextLabel);
