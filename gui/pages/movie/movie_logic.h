// The movie-alignment page's values and runs as plain data, without widgets: the defaults of
// serentil.auto typed, the page's values as its widgets hold them, the answers typed into serentil,
// the ranges of image locations of a test run, the result tabs with their labels, and what a run
// clears and shows.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct AutoValuesRecord;

// The defaults the page takes from serentil.auto, each with its value until the file sets it.
struct MovieAlignmentStruct {
    int coarseSize = 0;                  // COARSE_SIZE
    double lfCut = 0;                    // LF_CUT
    double hfCutBp = 0;                  // HF_CUT_BP
    double shiftMaxAlign = 0;            // SHIFT_MAX_ALIGN
    double maxIterationRefLoop = 0;      // MAX_ITERATION_REF_LOOP (read as a whole number)
    double overCorrect = 0;              // OVER_CORRECT
    double deltaThreshold = 0;           // DELTA_THRESHOLD
    int movieSumFirst = 0;               // MOVIE_SUM_FIRST
    int movieSumLastSubtract = 0;        // MOVIE_SUM_LAST_SUBTRACT
    std::string doSpectrum = "YES";      // DO_SPECTRUM
    std::string doFilterSpectrum = "YES";  // DO_FILTER_SPECTRUM
    double bandpass1Spectrum = 0.02;     // BANDPASS1_SPECTRUM
    double bandpass2Spectrum = 0.02;     // BANDPASS2_SPECTRUM
    double bandpass3Spectrum = 0.7;      // BANDPASS3_SPECTRUM
    double displayMinSpectrum = -0.05;   // DISPLAY_MIN_SPECTRUM
    double displayMaxSpectrum = 0.1;     // DISPLAY_MAX_SPECTRUM
};

// The record from the entries of serentil.auto: whole-number fields by their leading decimal digits,
// reals by their leading number (0 when a value does not begin with one), texts as they stand; an
// absent key keeps the field's first value.
MovieAlignmentStruct movieAlignmentStructOf(const AutoValuesRecord& entries);
// The record of the front end's movieAlignmentAutoValues.
MovieAlignmentStruct movieAlignmentDefaults();

// The test-run choice of a section: one movie, a range of movies, or all of them.
enum class TestRun { single = 1, range = 2, all = 3 };

// The page's values as its widgets hold them.
struct MovieAlignmentSettings {
    // left pane
    std::string inputMicrograph;
    std::string alignedMoviesOutFile, inputPSpectraOutFile, alignedPSpectraOutFile, movieSumsOutFile,
        movieSumsPSpectraOutFile;
    bool leftPaneShown = true;
    bool mpiParallelisation = false;
    double mpiNodes = 3;
    // alignment section
    bool movieAlignment = true;
    bool resize = false;
    double resizeFactor = 2;             // summingParameterBox
    bool normalization = false;
    bool zeroFloatOnly = true;           // else "Norm Variance"
    bool filterReference = true;
    double lfCut = 0, hfCut = 0, maxShift = 0, numberIterations = 0, overCorrection = 0;
    bool pSpectra = true;
    TestRun alignmentTestRun = TestRun::single;
    double alignmentMovie = 1, alignmentFirstMovie = 1, alignmentLastMovie = 2;
    // summing section
    bool sumMovieSums = false;
    bool sumAllFrames = true;            // "All", else "Use frames"
    double sumFirstFrame = 1, sumLastFrame = 1;
    bool powerSpectraSums = true;
    TestRun sumTestRun = TestRun::single;
    double sumMovie = 1, sumFirstMovie = 1, sumLastMovie = 2;
    // particle sizes
    bool setParticleSize = true;
    double lowerSize = 0, upperSize = 0;
};

// The two runs of the page.
enum class MovieRun { alignment, summing };

// Which image locations a test run processes, counted from 1: kind 0 none (the whole file), 1 one
// movie, 2 a range of movies.
struct RunLocations {
    int kind = 0;
    int first = 0;
    int last = 0;
    bool operator==(const RunLocations&) const = default;
};

// The locations of a section's test-run choice with `frames` frames per movie; kind 0 when the
// file has no header record (no frame count) or the choice is every movie.
RunLocations runLocationsOf(TestRun choice, double movie, double firstMovie, double lastMovie,
                            std::optional<int> frames);
// The locations the alignment's input display shows for its test-run choice: first and last as
// the run's, both 0 for every movie; with no frame count F is 0 (a test run then shows 1 to 0,
// the whole file).
RunLocations refreshLocationsOf(TestRun choice, double movie, double firstMovie, double lastMovie,
                                std::optional<int> frames);

// The input answer: the name, or name,first,last for a test run of a file that exists.
std::string movieInputAnswer(const std::string& name, const RunLocations& locations);

// serentil's answers after the work-flow head, the last one "*". `input` is the input answer.
std::vector<std::string> alignmentAnswers(const MovieAlignmentSettings& s, const MovieAlignmentStruct& d,
                                          const std::string& input);
std::vector<std::string> summingAnswers(const MovieAlignmentSettings& s, const MovieAlignmentStruct& d,
                                        const std::string& input);

// The run names stored with the page.
extern const char* const kMovieAlignmentRunName;   // "movieAlignment"
extern const char* const kSumMovieFramesRunName;   // "sumMovieFrames"
extern const char* const kRunAllRunName;           // "runAll"
extern const char* const kSetParticleSizeRunName;  // "setParticleSize"
// The name a run stores: "runAll" for the page's bottom button, otherwise the run's own.
std::string movieRunName(MovieRun run, bool fromReturnButton);

// ---- the result tabs ----

// The tabs in their member order.
enum class MovieTab { inputMicrograph, inputPSpectra, alignedMicrograph, alignedPSpectra, movieSums, movieSumsPSpectra };
// The tab order of the pane: "Input Micr.", "Aligned Micr.", "Movie Sums", "Input P-S", "Aligned P-S",
// "Movie Sums P-S".
const std::vector<MovieTab>& movieTabOrder();
const char* movieTabBuiltLabel(MovieTab tab);   // the label at construction
const char* movieTabShortLabel(MovieTab tab);   // while another tab is selected
const char* movieTabLongLabel(MovieTab tab);    // while selected
const char* movieTabTooltip(MovieTab tab);
bool movieTabBoldAtStart(MovieTab tab);
// The offered tabs in tab order.
std::vector<MovieTab> inTabOrder(const std::vector<MovieTab>& tabs);

// The left pane's output fields.
enum class MovieOutput { alignedMovies, inputPSpectra, alignedPSpectra, movieSums, movieSumsPSpectra };

// What a run clears before it starts: the print-out panel, the output fields and their tabs.
struct RunClearing {
    bool emptyPrintOut = false;
    std::vector<MovieOutput> fields;
    std::vector<MovieTab> tabs;
};
RunClearing runClearingOf(MovieRun run, bool movieAlignmentOn);

// One result display of a run: the result key, its field and tab, the display's grey limits and
// location counter, its tooltip.
struct ResultDisplay {
    const char* key;
    MovieOutput field;
    MovieTab tab;
    double minGrey = 0, maxGrey = 0;
    int firstLocation = 0, lastLocation = 0, locationOffset = 0;
    const char* tooltip;
    bool followZoom = true;
};
// The displays a run shows, in the order it builds them.
std::vector<ResultDisplay> resultDisplaysOf(MovieRun run, const MovieAlignmentSettings& s, const MovieAlignmentStruct& d,
                                            const RunLocations& alignment);
// The partner pairs among the tabs whose displays exist (the input display always does): the input
// and the aligned frames, the input and the aligned spectra.
std::vector<std::pair<MovieTab, MovieTab>> coupledTabsOf(const std::vector<MovieTab>& shown);
// The tab a run selects.
MovieTab selectedTabOf(MovieRun run);

extern const char* const kInputDisplayTooltip;
extern const char* const kNotMoviesMessage;
extern const char* const kEmptyInputMessage;
