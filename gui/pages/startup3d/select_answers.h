// The selection page's three darmesk runs as answer lists (after the work-flow head, which the run
// cycle puts first), their run names, and the marks files that carry marked class averages to
// darmesk: location numbers counted from 1, one a line, ascending.
#pragma once

#include "pages/startup3d/select_logic.h"
#include "pages/volumes/volume_logic.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

extern const char* const kRunSelfSearch;      // "selfSearch"
extern const char* const kRunSort;            // "sortExtractClassAverages"
extern const char* const kRunExtract;         // "selectClassAverages"

// "AR_SELF_SEARCH", the input, the point group and the beta stay-away only for a group above 1,
// the angular increment between them.
std::vector<std::string> selfSearchAnswers(const SelectSettings& s, std::int32_t pointGroup);
// "START_SORT", the input, each criterion's YES or NO and its value only after YES.
std::vector<std::string> sortAnswers(const SelectSettings& s);
// "START_EXTRACT", the sorted class averages (while sorting) or the input, then the option's
// answers (none while no radio is set); `marksFile` for "Extract interactively".
std::vector<std::string> extractAnswers(const SelectSettings& s, const std::string& sorted, const std::string& marksFile);

// The marks file of the class-average gallery: the input, OUT_2D_START_SORT_APPENDIX while
// sorting, ".plt".
std::string galleryMarksFile(const SelectSettings& s, const std::string& sortAppendix);
// The marks file of an extraction: the sorted class averages (while sorting) or the input, ".plt".
std::string extractionMarksFile(const SelectSettings& s, const std::string& sorted);

// Writes the locations in ascending order (each once), replacing the file whole; false when it
// cannot be written (the file is then as it was).
bool writeMarksFile(const std::string& name, std::vector<int> locations);
// The locations of a marks file in its order (lines without a location are passed over); none
// when the file cannot be read.
std::optional<std::vector<int>> readMarksFile(const std::string& name);

// The alert of a marks file that cannot be written: "Error opening file: <name>".
std::string marksFileRefusal(const std::string& name);
