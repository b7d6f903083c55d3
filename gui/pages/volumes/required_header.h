// The values every image header must hold before a 3D run: the pixel (voxel) size (word 123) and
// the point-group code (word 60, the international symbol read as a number, 1 for no symmetry,
// 0 not set). The check reads them from an input field's first header record; when one is
// missing the page opens the window of required header values, which stores both into every
// header record of the file through the pages' header store. These are the window's rules; the
// window only shows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct imFile;

constexpr int kRequiredWordPgroup = 60;
constexpr int kRequiredWordPixsize = 123;

// The values the last check read (one record per page).
struct RequiredHeaderValues {
    float pixelSize = 0;
    std::int32_t pointGroup = 0;
};
extern RequiredHeaderValues korvex3DReconstructionStartUpRequiredHeaderValues;   // random start-up
extern RequiredHeaderValues korvex3DReconstructionRequiredHeaderValues;          // refinement

// The header file the check tests for a field's name: the name without extension or with ".hed"
// gives its stem and ".hed" (never ".hed" twice); any other extension is not tested.
std::optional<std::string> requiredHeaderFile(const std::string& name);

// What the check decides.
enum class RequiredCheck { goOn, openWindow, refused };
// The check of a field's name and its header copy (null: none kept). `values` takes what the
// first record holds. A tested header file whose first record cannot be read is refused with
// "Error reading KORVEX header file: <file>" in `alert`. A pixel size that is not a number counts
// as present.
RequiredCheck checkRequiredHeaderValues(const std::string& name, const imFile* header, RequiredHeaderValues& values,
                                        std::string& alert);

// The point-group menu: "No symmetry", then "Intl/1" ... "Intl/22", "Intl/222", "Intl/23",
// "Intl/32", "Intl/422", "Intl/52", "Intl/622", "Intl/72", "Intl/822", "Intl/92", "Intl/532",
// "Intl/N".
const std::vector<std::string>& requiredPointGroupPaths();
extern const char* const kRequiredSelect;   // "Select": the menu's label while nothing is chosen
// The item a stored code presets ("Intl/<code>"), none for 0 or a code without an item.
std::optional<std::string> requiredPointGroupPreset(std::int32_t code);
// The code of the chosen label: "No symmetry" 1, "N" the n-fold value's leading whole number,
// others the label's own number; none for "Select".
std::optional<std::int32_t> requiredPointGroupCode(const std::string& label, double nfold);

// Both values given: a pixel size not 0 and a chosen group.
bool requiredValuesComplete(double pixelSize, const std::string& label);

// The window's texts.
extern const char* const kRequiredMissingText;     // the text box over the fields
extern const char* const kRequiredFillIn;          // "Please fill in all required values"
extern const char* const kRequiredCloseRefused;    // the close request while a value is missing
extern const char* const kRequiredCancelQuestion;  // "Do you really want to cancel?..."

// Stores the pixel size (as a 32-bit real) and the code into every header record of the field's
// file (the header requiredHeaderFile names; for a name with another extension its stem and
// ".hed"), all or nothing: the file is checked whole first (a VAX file, a word 2 beyond the
// file's records and a file that cannot be opened for writing are refused), a failed write puts
// back what it changed. False with the store's message in `error`.
bool storeRequiredHeaderValues(const std::string& name, float pixelSize, std::int32_t code, std::string& error);

// Where the window goes: its top-left at the event's place, moved inside the work area with room
// for the window manager's frame (kRequiredFrameTop above it for the title bar, 10 pixels on the
// other sides), so that it opens whole on the screen wherever the pointer is.
constexpr int kRequiredFrameTop = 40;
void placeRequiredWindow(int& x, int& y, int w, int h, int areaX, int areaY, int areaW, int areaH);

// The heading extra height of the window for the file it names (see requiredHeaderHeading).
constexpr int kRequiredHeaderExtra = 50;
// The window's heading: the file whose header lacks the values and, when values were taken from
// the project's micrographs, their pair.
std::string requiredHeaderHeading(const std::string& file, const std::string& projectPair);
