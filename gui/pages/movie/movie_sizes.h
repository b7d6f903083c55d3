// The movie-alignment page's header values: the frame count and particle sizes read from record 1
// of the input, the checks that decide whether the page applies and whether Next may pass, the
// store of the particle sizes into the headers of the input, aligned and summed files, and the
// Next hand-over's removal of the movie result keys.
#pragma once

#include "pages/movie/movie_rules.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

extern const char* const kSizesZeroError;        // a store with a size of 0
extern const char* const kSizesMissingWarning;   // the size check turned off without sizes
extern const char* const kSizesNotStoredWarning; // Next refused after a run until the sizes are stored
extern const char* const kSumSwitchWarning;      // summing switched with no size in the input's header

// Record 1 of the header of an image name (its ".hed"); none when the file holds no readable record,
// or when its image count (IFOL + 1, taken in 64 bits) is more than the data file `imageFile` holds.
std::optional<InputHeader> inputHeaderOf(const std::string& imageName);
// Record 1's words (word(n) gives word n) as an input header, under the same rule.
std::optional<InputHeader> inputHeaderOfWords(const std::function<std::int32_t(int)>& word, const std::string& imageFile);

// The frame-count check: movies of at least 2 frames make the page active with the alignment's
// test-run spinners for them; otherwise the page is inactive and Next hands over.
struct FrameCheck {
    bool movies = false;
    AlignmentSpinners spinners;
};
FrameCheck frameCheckOf(const InputHeader& h);

// The sizes a header gives the form: both non-zero, or none (a size still to be set).
struct HeaderSizes {
    double lower = 0, upper = 0;
};
std::optional<HeaderSizes> headerSizesOf(const InputHeader& h);

// The lower size above the upper: the upper takes the lower's value.
void settleSizes(double lower, double& upper);

// The header files the store writes: the ".hed" of each non-empty name that exists, in order
// (the input, the aligned movies, the movie sums); a name without one is left out.
std::vector<std::string> particleSizeHeaderFiles(const std::vector<std::string>& names);
// The sizes, cut toward zero, into PUPSIZE (upper) and PLOWSIZE (lower) of every record of every
// file, all or nothing; false with the message (kSizesZeroError for a size of 0, else the header
// store's) and no file changed.
bool storeParticleSizes(const std::vector<std::string>& names, double lower, double upper, std::string& error);

// The movie result keys a Next hand-over removes: 0070, 0080, 0090 and 0100.
const std::vector<std::string>& movieResultKeys();
// Removes them from the project file (nothing to do without one); false with the alert's text when
// the file cannot be written.
bool removeMovieResultKeys(const std::string& projectFile, std::string& error);
