// The movie-alignment runs as plain functions: the page hands in its values and its few widget
// operations (the run button's label, the clearing, the result display, the page dump), the run
// does the rest through the pages' run cycle.
#pragma once

#include "pages/common/run_cycle.h"
#include "pages/movie/movie_logic.h"

#include <functional>
#include <optional>
#include <string>

extern const char* const kMovieInternalError;   // a run whose section is switched off

struct MoviePagePort {
    std::function<MovieAlignmentSettings()> settings;   // the page's values as they stand
    MovieAlignmentStruct defaults;
    // The frames per movie of the header the input field holds; none without a header record.
    std::function<std::optional<int>()> inputFrames;
    // The frames per movie of a pair's header read afresh; none when it has no record.
    std::function<std::optional<int>(const std::string& name)> framesOf;
    std::function<bool(const std::string& name)> fileExists;   // both files of the pair
    std::function<void(const RunClearing&)> clear;             // print-out, output fields and tabs
    // Shows the run's results (the alignment's locations for the aligned display); false when a
    // result could not be shown.
    std::function<bool(MovieRun run, const RunLocations& alignment)> show;
    // The page dump with the run's name; false when it could not be written.
    std::function<bool(const std::string& runName)> store;
    RunButtonPort button;
};

// The locations of the alignment's test run for the input as it stands.
RunLocations alignmentLocations(const MoviePagePort& port, const MovieAlignmentSettings& s);

// One run: the checks (an empty input, a section switched off), the answers, serentil, the page
// dump under the run's name ("runAll" for the page's bottom button), the results; with `loadOnly`
// the stored results are shown and nothing is started or written.
bool movieAlignmentRun(const MoviePagePort& port, MovieRun run, bool fromReturnButton, bool loadOnly,
                       const RunServices& services);

// The page's bottom button: the alignment when it is on, then, unless it failed, the summing when
// that is on. In the job modes (`recordedJob`) the alignment's job stands alone: the summing takes
// the aligned frames that job will make, so it is run from the page once they exist.
bool movieReturnPress(const MoviePagePort& port, bool recordedJob, const RunServices& services);
