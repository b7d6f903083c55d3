// The movie-alignment page's state in the project file: the page keys 000 to 035 written after a
// good run, the selective loads of the section buttons and of the parallel check, the full Load
// with the runs it replays, and the particle-size keys 100 to 103.
#pragma once

#include "pages/common/page_keys.h"
#include "pages/movie/movie_logic.h"

#include <string>
#include <vector>

extern const char* const kMovieAlignmentTitle;   // "Movie Alignment"

// The dump, ordinals 000 to 035, the run's name last.
PageKeyWriter movieAlignmentPageKeys(const MovieAlignmentSettings& s, int page, const std::string& runButtonName);

// The groups a load restores: 1 the alignment, 2 the summing, 3 both, 4 the parallel choice; any
// other value the full load (every group, then the stored run's name).
enum class MovieKeyGroup { input, parallel, alignment, summing };
bool movieSelectionRestores(int selection, MovieKeyGroup group);

struct MovieLoad {
    bool ok = false;
    int failedAt = -1;   // the ordinal that stopped the load (-1: none)
    std::string run;     // the full load's stored run name
};
// Reads the keys of the selection into `s` in ordinal order. A selective load ends at once without
// a title; an empty value of a key whose group is restored ends the load, and so do the keys
// "resizeButton", "filterReferenceButton" and "sumMovieSumsCheck" whatever the selection (the
// values read before keep theirs). Spinners take the whole part of their leading digits, the frame
// fields too; a radio set takes its first button stored on (none on: the set is left as it was).
MovieLoad readMovieAlignmentPageEntries(const std::string& projectFile, int page, int selection,
                                        MovieAlignmentSettings& s);

// The runs a full load replays for a stored run name, each as the press that made it.
struct ReplayPress {
    MovieRun run;
    bool fromReturnButton = false;   // the page's bottom button (the run name "runAll")
    bool operator==(const ReplayPress&) const = default;
};
enum class ReplaySizes { none, whenChecked, always };
struct MovieReplay {
    bool ok = false;   // false: the name gives no replay
    std::vector<ReplayPress> presses;
    ReplaySizes sizes = ReplaySizes::none;   // then the particle-size keys are loaded
};
MovieReplay movieReplayOf(const std::string& run, bool alignmentOn, bool summingOn);

// The particle-size keys: 100 "set particle size", 101 the check, 102 the lower and 103 the upper
// size, and "runButtonName" under `runOrdinal` (the page's existing run-name key; 0 when none).
PageKeyWriter particleSizePageKeys(const MovieAlignmentSettings& s, int page, int runOrdinal, const std::string& run);

// Reads keys 101 to 103 into `s` (the sizes as the whole part of their leading digits); false at
// the first empty or malformed one.
bool readParticleSizeEntries(const std::string& projectFile, int page, MovieAlignmentSettings& s);
