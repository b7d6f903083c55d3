/*
 * Turns the page's settings and the serentil.auto defaults into the data of one run, without
 * touching a widget. The path of a run starts at runLocationsOf, whose range goes through
 * movieInputAnswer into the first answer of alignmentAnswers or summingAnswers, and the same range
 * later gives resultDisplaysOf its location counter. runClearingOf and resultDisplaysOf are the
 * two ends of a run, what goes away before it and what appears after it. The tab functions all
 * read one table indexed by MovieTab. Results depend on the arguments alone, except in
 * movieAlignmentDefaults, which reads the global movieAlignmentAutoValues.
 */
#include "pages/movie/movie_logic.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "shell/auto_values.h"
#include "shell/utilities.h"

// These texts go into the stored page values, from which a load replays the run, so a changed text
// no longer equals the one in projects stored earlier.
const char* const kMovieAlignmentRunName = "movieAlignment";
const char* const kSumMovieFramesRunName = "sumMovieFrames";
const char* const kRunAllRunName = "runAll";
const char* const kSetParticleSizeRunName = "setParticleSize";

const char* const kInputDisplayTooltip =
    "The selected input micrograph is shown here.\n\nYou can toggle between the 'Input micrograph' and the "
    "'Movie aligned micrograph' image to see the differences and to check the alignment.\n\nUse 'Location' to "
    "display another micrograph.";
const char* const kNotMoviesMessage =
    "The input file does not contain movie frames.\nThus, this page is inactive.\nClick the NEXT button below to "
    "proceed\nor browse another input file.";
const char* const kEmptyInputMessage = "\nPlease browse for files to be movie aligned.\n\n";

namespace {

const char* const kSpectrumTooltip =
    "The P-spectrum of the selected input micrograph movie is shown here.\n\nUse 'Location' to display the spectra "
    "of another micrograph.";
// Shared by the aligned frames and the movie sums displays, so a new wording shows on both.
const char* const kAlignedTooltip =
    "The movie aligned selected micrograph is shown here.\n\nYou can toggle between the 'Input micrograph' and the "
    "'Movie aligned micrograph' image to see the differences and to check the alignment.\n\nUse 'Location' to "
    "display another micrograph.";
const char* const kSumSpectrumTooltip =
    "The Power-spectrum of the selected input micrograph movie is shown here.\n\nUse 'Location' to display the "
    "spectra of another micrograph.";

// The leading decimal whole number of a value (0 when there is none), saturated to an int.
int leadingWhole(const std::string& value) {
    errno = 0;
    const long v = std::strtol(value.c_str(), nullptr, 10);
    // strtol stops at the first character that is no digit, so "12.9" gives 12 and "abc" gives 0.
    // Where long is wider than int, the clamp keeps a huge number at the int limit instead of
    // letting the cast change it.
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// Text that strtod reads as infinity or NaN, or a number too large for a double, becomes 0 like
// text without a number, so the fields filled from here are finite.
double leadingReal(const std::string& value) {
    const double v = std::strtod(value.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// A location computed in real arithmetic, cut toward zero and kept within an int.
int locationOf(double v) {
    // NaN is the one value that differs from itself. It has to leave here, because clamp would
    // pass it on and its conversion to int is undefined.
    if (!(v == v)) return 0;
    // The clamp comes before the cast because converting a double outside the int range is
    // undefined. Both int limits are exact as doubles.
    return static_cast<int>(std::clamp(std::trunc(v), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

std::string num(double v) { return ToString(v); }

// Appends the answers for wanted power spectra: five when the filter is on, two when it is not.
// Only the exact text "YES" adds the three band limits; another text is still sent as the filter
// answer, but with no limits after it. For unwanted spectra the callers push a single "NO"
// themselves.
void spectraAnswers(std::vector<std::string>& a, const MovieAlignmentStruct& d) {
    a.push_back("YES");
    a.push_back(d.doFilterSpectrum);
    if (d.doFilterSpectrum == "YES") {
        a.push_back(num(d.bandpass1Spectrum));
        a.push_back(num(d.bandpass2Spectrum));
        a.push_back(num(d.bandpass3Spectrum));
    }
}

}  // namespace

// Each helper writes its field only when the key is present, so the struct's initial values serve
// as the fallback. A key that is present with an unreadable number does overwrite: without
// BANDPASS3_SPECTRUM the field stays 0.7, with the value "abc" it becomes 0.
MovieAlignmentStruct movieAlignmentStructOf(const AutoValuesRecord& r) {
    MovieAlignmentStruct d;
    const auto whole = [&](const char* key, int& field) {
        if (r.has(key)) field = leadingWhole(r.value(key));
    };
    const auto real = [&](const char* key, double& field) {
        if (r.has(key)) field = leadingReal(r.value(key));
    };
    const auto text = [&](const char* key, std::string& field) {
        if (r.has(key)) field = r.value(key);
    };
    whole("COARSE_SIZE", d.coarseSize);
    real("LF_CUT", d.lfCut);
    real("HF_CUT_BP", d.hfCutBp);
    real("SHIFT_MAX_ALIGN", d.shiftMaxAlign);
    // Written out because the field is a double, which the int reference of the whole helper
    // cannot bind to. The value is still read as a whole number.
    if (r.has("MAX_ITERATION_REF_LOOP")) d.maxIterationRefLoop = leadingWhole(r.value("MAX_ITERATION_REF_LOOP"));
    real("OVER_CORRECT", d.overCorrect);
    real("DELTA_THRESHOLD", d.deltaThreshold);
    whole("MOVIE_SUM_FIRST", d.movieSumFirst);
    whole("MOVIE_SUM_LAST_SUBTRACT", d.movieSumLastSubtract);
    text("DO_SPECTRUM", d.doSpectrum);
    text("DO_FILTER_SPECTRUM", d.doFilterSpectrum);
    real("BANDPASS1_SPECTRUM", d.bandpass1Spectrum);
    real("BANDPASS2_SPECTRUM", d.bandpass2Spectrum);
    real("BANDPASS3_SPECTRUM", d.bandpass3Spectrum);
    real("DISPLAY_MIN_SPECTRUM", d.displayMinSpectrum);
    real("DISPLAY_MAX_SPECTRUM", d.displayMaxSpectrum);
    return d;
}

// Converts the global record anew on each call, so a later change of that record shows in the next
// call but not in a struct already returned.
MovieAlignmentStruct movieAlignmentDefaults() { return movieAlignmentStructOf(movieAlignmentAutoValues); }

// Movie m with F frames covers the locations (m-1)*F+1 to m*F. With 7 frames, movie 3 gives 15 to
// 21, and the range of movies 2 to 4 gives 8 to 28. The movie numbers are doubles, and only the
// finished location is cut to a whole number. A missing frame count gives kind 0, whereas a count
// of 0 gives a test run from 1 to 0.
RunLocations runLocationsOf(TestRun choice, double movie, double firstMovie, double lastMovie, std::optional<int> frames) {
    if (!frames || choice == TestRun::all) return {};
    const double f = *frames;
    if (choice == TestRun::single) return {1, locationOf((movie - 1) * f + 1), locationOf(movie * f)};
    return {2, locationOf((firstMovie - 1) * f + 1), locationOf(lastMovie * f)};
}

RunLocations refreshLocationsOf(TestRun choice, double movie, double firstMovie, double lastMovie,
                                std::optional<int> frames) {
    // Replacing a missing count by 0 keeps the kind at 1 or 2 for a test run, where runLocationsOf
    // would return kind 0. Movie 3 then gives (3-1)*0+1 = 1 and 3*0 = 0.
    return runLocationsOf(choice, movie, firstMovie, lastMovie, frames ? frames : std::optional<int>(0));
}

// Only the kind decides whether a range is added, not the numbers. Kind 1 with 15 and 21 turns
// "a.mrc" into "a.mrc,15,21".
std::string movieInputAnswer(const std::string& name, const RunLocations& l) {
    if (l.kind == 0) return name;
    return name + "," + std::to_string(l.first) + "," + std::to_string(l.last);
}

// The answers carry no names, so their order is their only meaning, and an answer added or left
// out shifts all that follow. The filter, spectra and parallel choices therefore push their extra
// values only right after the answer that calls for them.
std::vector<std::string> alignmentAnswers(const MovieAlignmentSettings& s, const MovieAlignmentStruct& d,
                                          const std::string& input) {
    std::vector<std::string> a = {input, "YES"};
    a.push_back(!s.normalization ? "NO_NORMALISATION" : s.zeroFloatOnly ? "ZERO_FLOAT" : "NORM_VARIANCE");
    // The factor is cut to a whole number, so 2.9 is sent as 2; "0" stands for no resizing.
    a.push_back(s.resize ? std::string(ToString(locationOf(s.resizeFactor))) : std::string("0"));
    a.push_back(num(s.maxShift));
    if (s.filterReference) {
        a.push_back("BANDPASS");
        a.push_back(num(s.lfCut));
        a.push_back(num(s.hfCut));
    } else {
        a.push_back("NO_FILTER");
    }
    a.push_back(num(s.numberIterations));
    a.push_back(num(s.overCorrection));
    // The threshold comes from the defaults, as the page settings hold no value for it.
    a.push_back(num(d.deltaThreshold));
    if (s.pSpectra) {
        spectraAnswers(a, d);
    } else {
        a.push_back("NO");
    }
    a.push_back("NO");
    // While the left pane is not shown its parallel choice does not count, and the run is answered
    // as a single-processor one whatever mpiParallelisation holds.
    if (s.leftPaneShown && s.mpiParallelisation) {
        a.push_back("YES");
        a.push_back(num(s.mpiNodes));
    } else {
        a.push_back("NO");
    }
    a.push_back("*");
    return a;
}

// The second answer is "NO" where the alignment has "YES", and the fourth is the other way round.
// The parallel choice and the node count have no part in this list.
std::vector<std::string> summingAnswers(const MovieAlignmentSettings& s, const MovieAlignmentStruct& d,
                                        const std::string& input) {
    std::vector<std::string> a = {input, "NO", "NO_NORMALISATION", "YES"};
    // First and last frame share one answer joined by a comma, so the number of answers is the
    // same as for all frames, which is "0".
    a.push_back(s.sumAllFrames ? std::string("0") : num(s.sumFirstFrame) + "," + num(s.sumLastFrame));
    // The power spectra of the frames summed, as ticked: of the input movies, or of the aligned
    // frames when the alignment ran first.
    if (s.powerSpectraSums) {
        spectraAnswers(a, d);
    } else {
        a.push_back("NO");
    }
    a.push_back("*");
    return a;
}

// The bottom button takes precedence over the kind of run, so an alignment and a summing started
// from it store the same name.
std::string movieRunName(MovieRun run, bool fromReturnButton) {
    if (fromReturnButton) return kRunAllRunName;
    return run == MovieRun::alignment ? kMovieAlignmentRunName : kSumMovieFramesRunName;
}

// ---- tabs ----

namespace {

struct TabRow {
    MovieTab tab;
    const char* built;
    const char* shortLabel;
    const char* longLabel;
    const char* tooltip;
    bool bold;
};

// The rows must stand in the order of the MovieTab enumerators, because row() uses the
// enumerator's value as the index. A new enumerator needs its row at the same position, or labels
// and tooltips go to the wrong tabs. The built and the short label are separate since they can
// differ, as "Aligned Micr." and "Aligned Mic." do.
const TabRow kTabs[] = {
    {MovieTab::inputMicrograph, "Input Micr.", "Input Micr.", "Input Micrograph",
     "The input micrographs/movie frames are shown here.\n\nUse 'Location' to display another micrographs/movie frame.",
     true},
    {MovieTab::inputPSpectra, "Input P-S", "Input P-S", "Input Micrograph P-spectra",
     "The P-spectra of the input micrographs/movie frames are shown here.\n\nComparing the P-spectra of the input and "
     "the aligned micrographs/movie frames can show if the movie alignment was performed successfully.",
     true},
    {MovieTab::alignedMicrograph, "Aligned Micr.", "Aligned Mic.", "Aligned Micrograph",
     "The aligned micrographs/movie frames are shown here.\n\nInspect the differences between the input and the "
     "aligned micrograph to check if the movie alignment was done correctly.\n\nUse 'Location' to display another "
     "micrograph/movie frame.",
     false},
    {MovieTab::alignedPSpectra, "Aligned P-S", "Aligned P-S", "Aligned Micrograph P-spectra",
     "The P-spectra of the aligned micrographs/movie frames are shown here.\n\nComparing the P-spectra of the input "
     "and the aligned micrographs/movie frames can show if the movie alignment was performed successfully.",
     false},
    {MovieTab::movieSums, "Movie Sums", "Movie Sums", "Movie Sums",
     "The movie sums are shown here.\n\nUse 'Location' to display another movie sum.", false},
    {MovieTab::movieSumsPSpectra, "Movie Sums P-S", "Movie Sums P-S", "Movie Sums P-spectra",
     "The P-spectra of the micrographs/movie frames used to create the movie sum(s) are shown here.\n\nWhen playing "
     "around with the number of movie frames to be summed these P-spectra can show if the movie frames chosen is "
     "correct or not.",
     false},
};

const TabRow& row(MovieTab tab) { return kTabs[static_cast<int>(tab)]; }

}  // namespace

// This order is not that of the enumerators: the three image tabs come first, then their three
// spectra. inTabOrder walks this list, so a tab left out here would drop out of its results too.
const std::vector<MovieTab>& movieTabOrder() {
    static const std::vector<MovieTab> order = {MovieTab::inputMicrograph, MovieTab::alignedMicrograph,
                                                MovieTab::movieSums,       MovieTab::inputPSpectra,
                                                MovieTab::alignedPSpectra, MovieTab::movieSumsPSpectra};
    return order;
}

const char* movieTabBuiltLabel(MovieTab tab) { return row(tab).built; }
const char* movieTabShortLabel(MovieTab tab) { return row(tab).shortLabel; }
const char* movieTabLongLabel(MovieTab tab) { return row(tab).longLabel; }
const char* movieTabTooltip(MovieTab tab) { return row(tab).tooltip; }
bool movieTabBoldAtStart(MovieTab tab) { return row(tab).bold; }

// Walks the fixed order and looks each tab up in the argument, so duplicates collapse into one.
// Aligned spectra, movie sums and movie sums again come back as movie sums, aligned spectra.
std::vector<MovieTab> inTabOrder(const std::vector<MovieTab>& tabs) {
    std::vector<MovieTab> out;
    for (MovieTab t : movieTabOrder())
        if (std::find(tabs.begin(), tabs.end(), t) != tabs.end()) out.push_back(t);
    return out;
}

// An alignment clears all five outputs. A summing run with the alignment section on clears only
// the two sums outputs, since the other three hold the alignment's results; with the section off
// those three go as well. Fields and tabs are filled in step, so the same index names an output
// and its tab. The input micrograph's tab is in neither case cleared.
RunClearing runClearingOf(MovieRun run, bool movieAlignmentOn) {
    RunClearing c;
    c.emptyPrintOut = run == MovieRun::alignment;
    if (run == MovieRun::alignment || !movieAlignmentOn) {
        c.fields = {MovieOutput::inputPSpectra, MovieOutput::alignedMovies, MovieOutput::alignedPSpectra};
        c.tabs = {MovieTab::inputPSpectra, MovieTab::alignedMicrograph, MovieTab::alignedPSpectra};
    }
    c.fields.push_back(MovieOutput::movieSums);
    c.fields.push_back(MovieOutput::movieSumsPSpectra);
    c.tabs.push_back(MovieTab::movieSums);
    c.tabs.push_back(MovieTab::movieSumsPSpectra);
    return c;
}

// The entries are filled by position, so the member order of ResultDisplay matters here. The
// frames or sums are listed in every case, the spectra only when ticked. The alignment range is
// used by the alignment branch alone.
std::vector<ResultDisplay> resultDisplaysOf(MovieRun run, const MovieAlignmentSettings& s, const MovieAlignmentStruct& d,
                                            const RunLocations& alignment) {
    std::vector<ResultDisplay> out;
    const double lo = d.displayMinSpectrum, hi = d.displayMaxSpectrum;
    if (run == MovieRun::alignment) {
        if (s.pSpectra)
            out.push_back({"0102_MICROGRAPH_MOVIE_INPUT_PSPECTRUM", MovieOutput::inputPSpectra, MovieTab::inputPSpectra,
                           lo, hi, 0, 0, 0, kSpectrumTooltip});
        // A test run's aligned file holds its frames from image 1 on, the counter the input's
        // locations; after a full run the counter is the file's own (no offset).
        const int offset = alignment.kind == 0 ? 0 : alignment.first - 1;
        // With locations 15 to 21 the offset is 14, so image 1 of the aligned file counts as 15
        // and image 7 as 21.
        out.push_back({"0080_MICROGRAPH_MOVIE_ALIGNED", MovieOutput::alignedMovies, MovieTab::alignedMicrograph, 0, 0,
                       alignment.first, alignment.last, offset, kAlignedTooltip});
        if (s.pSpectra)
            out.push_back({"0103_MICROGRAPH_MOVIE_ALIGNED_PSPECTRUM", MovieOutput::alignedPSpectra,
                           MovieTab::alignedPSpectra, lo, hi, 0, 0, 0, kSpectrumTooltip});
    } else {
        out.push_back({"0100_MICROGRAPH_MOVIE_SUMS", MovieOutput::movieSums, MovieTab::movieSums, 0, 0, 0, 0, 0,
                       kAlignedTooltip});
        if (s.powerSpectraSums) {
            ResultDisplay r{"0104_MICROGRAPH_MOVIE_SUMS_PSPECTRUM", MovieOutput::movieSumsPSpectra,
                            MovieTab::movieSumsPSpectra, lo, hi, 0, 0, 0, kSumSpectrumTooltip};
            // This is the one display that departs from the default followZoom of true, hence the
            // named variable instead of a direct push.
            r.followZoom = false;
            out.push_back(r);
        }
    }
    return out;
}

// The input micrograph counts as shown even when the list lacks it, so the first pair depends on
// the aligned frames alone. The spectra pair needs both tabs in the list: aligned frames and
// aligned spectra without the input spectra give just the first pair. The sums tabs are never
// paired.
std::vector<std::pair<MovieTab, MovieTab>> coupledTabsOf(const std::vector<MovieTab>& shown) {
    const auto has = [&](MovieTab t) {
        return t == MovieTab::inputMicrograph || std::find(shown.begin(), shown.end(), t) != shown.end();
    };
    std::vector<std::pair<MovieTab, MovieTab>> out;
    if (has(MovieTab::alignedMicrograph)) out.push_back({MovieTab::inputMicrograph, MovieTab::alignedMicrograph});
    if (has(MovieTab::inputPSpectra) && has(MovieTab::alignedPSpectra))
        out.push_back({MovieTab::inputPSpectra, MovieTab::alignedPSpectra});
    return out;
}

// Both tabs belong to displays that resultDisplaysOf lists unconditionally, so the selection does
// not depend on the spectra choices.
MovieTab selectedTabOf(MovieRun run) {
    return run == MovieRun::alignment ? MovieTab::alignedMicrograph : MovieTab::movieSums;
}
