// The project page's values in the micrograph headers: the preset of the page's fields from the
// first header record of the input file (with the defaults of project.auto and "_project.dff" as
// fallbacks) and the store of the fields into every header record of the file. The page's widgets
// hand their values in and take the preset's values out; these functions hold the rules.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "pages/common/point_groups.h"

// Header words of the values (counted from 1).
constexpr int kWordIfol = 2;
constexpr int kWordPgroup = 60;
constexpr int kWordNumframe = 74;
constexpr int kWordPupsize = 75;
constexpr int kWordPlowsize = 76;
constexpr int kWordVoltage = 101;
constexpr int kWordSphaber = 102;
constexpr int kWordFocdist = 103;
constexpr int kWordPixsize = 123;
constexpr int kWordAperture = 124;

// The fields of the page as the store reads them.
struct ProjectValues {
    double voltage = 0;              // kV
    double sphericalAberration = 0;  // mm
    double focalDistance = 0;        // mm
    double objectiveAperture = 0;    // µm
    double pixelSize = 0;            // Å
    int pointGroup = -1;             // the choice's code, -1 when nothing is chosen (0 is no group)
    int movieFrames = 0;             // frames per movie, 0 for single images
    double lowerSize = 0;            // pixels
    double upperSize = 0;
};

// Checks the header file, then the values, and writes them into every header record of
// `inputName`'s pair through the pages' header store, then writes "0030_MICROGRAPH_INPUT" into the
// project file, sorts it and disarms the store request. False (with an alert, except for an empty
// name or a missing pair) when nothing was stored: a write that fails part-way leaves the file as
// it was.
bool storeProjectValues(const std::string& inputName, const ProjectValues& values);

// What the preset gives the page's fields.
struct PresetValues {
    ProjectValues values;            // voltage in kV; pointGroup the code behind `pointGroupItem`
    PointGroupSelection pointGroupItem;
    int movieFrames = 0;             // NUMFRAME when above 1 (select "contains movie frames"), else 0
    bool headerRead = false;         // the first header record was read
    std::string suggested;           // the fields filled from the fallbacks, one per line
    bool complete = false;           // every value came from the header
};

// The fallbacks: project.auto's values, then "_project.dff" of the working directory.
ProjectValues presetFallbacks();

// The preset for `inputName`: none when the name is empty or its pair missing. Otherwise writes
// "0030_MICROGRAPH_INPUT" into the project file and sorts it; when every value came from the
// header disarms the store request, else alerts the suggested fields (the page arms the request).
// `show`, when given, puts the values on the page before any message, so that the user reads the
// suggested values behind it.
std::optional<PresetValues> presetProjectValues(const std::string& inputName,
                                                const std::function<void(const PresetValues&)>& show = {});

// The alert of the suggested fields ("" when there are none).
std::string suggestedValuesMessage(const std::string& suggested);
