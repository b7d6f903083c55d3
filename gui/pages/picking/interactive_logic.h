// The interactive-picking page's rules as plain data: the answers of its two kelvarn runs, its page
// keys and their restore, and the hand-off rules. The panes (interactive_page.h) only show them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pages/common/page_keys.h"

inline constexpr int kInteractivePage = 9;
inline constexpr const char* kInteractiveTitle = "Pick Particles: Interactive Search";

// The run names stored in "runButtonName".
inline constexpr const char* kCutRun = "extractParticlesRun";
inline constexpr const char* kExtractGoodRun = "extractFinalParticlesRun";
inline constexpr const char* kUseAllRun = "useAllFinalParticlesRun";

// The result keys kelvarn writes.
inline constexpr const char* kInteractiveAllKey = "0289_PICK_INTERACTIVE_PARTICLES_ALL";
inline constexpr const char* kInteractiveFinalKey = "0290_PICK_INTERACTIVE_PARTICLES_FINAL";
// The micrograph file the picks of the coordinates file were made on.
inline constexpr const char* kInteractivePicksMicrographKey = "0288_PICK_INTERACTIVE_PICKS_MICROGRAPH";
// The micrograph the modulation page's choice of interactive picking recorded.
inline constexpr const char* kInteractiveMicrographKey = "0231_PICK_INTERACTIVE_MICROGRAPH";

// The refusal shown while the final extraction is still to do.
inline constexpr const char* kFlowChartNotCompleted =
    "**ERROR:\nFlow chart not completed.\nPlease use either the 'Extract good' or 'Use all' option before moving "
    "to the next page.\n\n";

// The cut after the work-flow head: the micrograph, the coordinates file, the box twice, the closing "*".
std::vector<std::string> interactiveCutAnswers(const std::string& micrograph, const std::string& picksFile, double box);

// The final extraction after the head: all images, or the marked ones left out ("Mark bad
// particles") or kept.
enum class FinalChoice { ExtractGood, UseAll };
std::vector<std::string> interactiveFinalAnswers(const std::string& cutStack, FinalChoice choice, bool markBad,
                                                 const std::string& markedListFile);
std::string finalRunName(FinalChoice choice);

// The page's widgets as stored.
struct InteractiveSettings {
    std::string input;
    double boxSize = 200;
    bool markBad = true;
    bool markGood = false;
    bool operator==(const InteractiveSettings&) const = default;
};
PageKeyWriter interactivePageKeys(const InteractiveSettings& s, const std::string& runButtonName);

// What a restore found: the values (the box snapped to the table), the warning when the stored box
// was not a table size, and with `replay` the stored run.
struct InteractiveRestore {
    bool ok = false;
    int failedAt = -1;
    InteractiveSettings settings;
    std::optional<std::string> boxWarning;
    std::string run;
};
// The restore in the page's order: the title (required unless replaying), the input (required; put
// into the field only when replaying), the box, the two radio buttons, with `replay` the run.
InteractiveRestore restoreInteractivePage(const std::string& projectFile, bool replay);

// The coordinates file as a cut of `locations` micrographs takes it: the picks of later locations
// left out (counted), every other line as it was.
struct PicksWithin {
    std::string text;
    int leftOut = 0;
};
PicksWithin picksWithin(const std::string& text, long long locations);
// Where the picks of `owner` go when the coordinates file starts empty for another micrograph file:
// the coordinates file's name with the owner's base name, numbered past names that `exists`.
std::string setAsidePicksFile(const std::string& picksFile, const std::string& owner,
                              const std::function<bool(const std::string&)>& exists);
