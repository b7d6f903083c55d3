// The CTF-correction page's rules as plain data, without widgets: the defaults of varnick typed,
// the run modes and their names, the answers typed into varnick (the search, the phase flip and
// the copy of the good micrographs), the movie-frame range, the three kinds of amplitude input with
// the result keys they fall back on, the test-run and parallel rules, the marker file of the
// selection, the page keys with their restore, and the result keys a run writes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pages/common/page_keys.h"
#include "shell/auto_values.h"

constexpr int kCorrectCTFPage = 7;
extern const char* const kCorrectCTFTitle;   // "CTF Correction"

// ---- The defaults of varnick ----

struct CorrectCTFStruct {
    std::string OUT_HALF_HALF_SUFFIX, OUT_PLT_DEFOCUS_SUFFIX, OUT_FLIP_SUFFIX, OUT_EXTRACT_SUFFIX;
    std::int32_t MOVIE_SUM_FIRST = 0, MOVIE_SUM_LAST_SUBTRACT = 0;
    double COS2X_LOW_FREQ_HIGH_PASS_HALF = 0.03;
    double CORRELATION_RADIUS1 = 0, CORRELATION_RADIUS2 = 0;
    double DEFOCUS_RANGE1 = 0, DEFOCUS_RANGE2 = 0, DEFOCUS_STEP_SIZE = 0;
    double ASTIGMATISM_MAX_IN_ANGSTROM = 0, GENERIC_ENVELOPE_HALFWIDTH = 0;
    std::string CREATE_FLIP_CHECK_IMAGE = "NO";
    double DISP_CHECK_MIN = 0, DISP_CHECK_MAX = 0;

    bool operator==(const CorrectCTFStruct&) const = default;
};

// The typed view of a record's rows.
CorrectCTFStruct correctCTFStructOf(const AutoValuesRecord& record);
// The typed view of correctCTFAutoValues, built at the first call after the file was loaded.
const CorrectCTFStruct& correctCTFValues();

// ---- Modes ----

enum class CorrectCTFMode { findCTF, ctfFlip, doItAll };
// The mode of a mode word, compared on its first 8 characters (9 for "DO_IT_ALL"), so that a line
// end after it does not matter; none for another word.
std::optional<CorrectCTFMode> correctCTFModeOfWord(const std::string& word);
// The words the buttons pass ("FIND_CTF\n", "CTF_FLIP\n", "DO_IT_ALL\n").
const char* correctCTFModeWord(CorrectCTFMode mode);
// The run name stored after a run: "findCTF", "correctCTF", "runAll".
const char* correctCTFRunName(CorrectCTFMode mode);

// ---- The page's values ----

struct CorrectCTFSettings {
    std::string inputAmplitude, inputMicrograph, inputCLS;
    bool mpiGroupActive = true, mpiParallelisation = false;
    double mpiNodes = 10;
    std::int32_t numMovieFrames = 1;
    int fileOption = 0;                 // 1 class averages, 2 eigenfiltered, 3 prepared; 0 none
    double cos2x = 0.03, innerRadius = 0, outerRadius = 0, startRadius = 0, endRadius = 0, stepSize = 0,
           astigmatism = 0, envelope = 0;
    double sumFirst = 1, sumLast = 1;
    bool testRun = false;
    double testLocation1 = 1, testLocation2 = 1;
    bool selectBad = true, selectGood = false;
};

// varnick's answers of a run, the work-flow head (workFlowHead of `prefix`) after the mode and the
// two kinds, the last one "*". `movieSums` is the file "0100_MICROGRAPH_MOVIE_SUMS" names (phase
// flip of movies).
std::vector<std::string> correctCTFAnswers(CorrectCTFMode mode, const CorrectCTFSettings& s,
                                           const CorrectCTFStruct& d, const std::string& prefix,
                                           const std::string& movieSums = {});

// The copy of the good micrographs: the work-flow head after "EXCLUSIVE_COPY", then "USE_ALL"
// (useAll), else "EXTRACT" with the good ones marked or "EXCLUDE", then the marker file.
std::vector<std::string> correctCTFCopyAnswers(bool useAll, bool selectGood, const std::string& flipped,
                                               const std::string& markerFile, const std::string& prefix);

// The result keys of a good executed run, in order: the option's word (none without an option), the
// two inputs, and with option 1 the classification file.
PageKeyEntries correctCTFResultEntries(const CorrectCTFSettings& s);

// ---- The movie frames ----

struct CorrectCTFFrameRange {
    double first = 1, last = 1, maximum = 1;
    bool active = false;
};
// The range of summed frames for F frames a movie with the defaults' first frame and the frames
// left off at the end; F of 1 or less gives 1 to 1 with maximum 1, inactive.
CorrectCTFFrameRange correctCTFFrameRange(std::int64_t frames, std::int32_t first, std::int32_t subtract);

// ---- The three kinds of amplitude input ----

struct CorrectCTFFileOption {
    const char* word;                     // in "0210_CTF_CORRECT_INPUT_OPTION"
    const char* amplitudeLabel;
    std::vector<const char*> amplitudeKeys;
    const char* micrographKey;
    bool classification;
};
// Option 1, 2 or 3.
const CorrectCTFFileOption& correctCTFFileOption(int option);

// The classification file test of a value: its text up to its last "." (the whole text without
// one) followed by ".cls" exists.
bool correctCTFClassificationExists(const std::string& value);

// What an option puts into the three inputs, from the project's keys (`read`) and the files there
// (`exists`: an image pair; `clsExists`: the classification test); `current` are the texts the
// fields keep (the classification text stays for options 2 and 3).
struct CorrectCTFOptionInputs {
    std::string amplitude, micrograph, cls;
};
CorrectCTFOptionInputs correctCTFOptionInputs(int option, const std::function<std::string(const std::string&)>& read,
                                              const std::function<bool(const std::string&)>& exists,
                                              const std::function<bool(const std::string&)>& clsExists,
                                              const std::string& currentCls);

// Every project key correctCTFOptionInputs may read for an option, so that one read serves it.
std::vector<std::string> correctCTFOptionKeys(int option);

// The option the page's show selects from "0210_CTF_CORRECT_INPUT_OPTION" and, when that is empty,
// "0180_AMPLITUDES_MSA_OPTION"; 0 for none.
int correctCTFShowOption(const std::string& inputOption, const std::string& msaOption);

// ---- Test run and parallel mode ----

// "Test run on class" with option 1, "Test run on movie" for movies, else "Test run on loc#".
const char* correctCTFTestRunLabel(bool option1, std::int32_t numMovieFrames);

// Whether the parallel choice is offered: not for a test of one location, nor for a micrograph
// file of one image (or without a header record).
bool correctCTFParallelOffered(bool testOn, double location1, double location2, bool micrographExists,
                               bool micrographHeader, std::int64_t micrographIfol);

// The location spinners: the first is never above the second.
void correctCTFTestLocationChanged(double& location1, double location2);
// The frame spinners: the last is never below the first.
void correctCTFSumFramesChanged(double first, double& last);
// The envelope follows the outer radius.
inline double correctCTFEnvelopeOfOuterRadius(double outer) { return 0.8 * outer; }

// ---- The selection ----

// The marker file of the marks: one line a location, ascending, "%10.d\n".
std::string correctCTFMarkerText(std::vector<int> marks);
// The locations of a marker file's text, in file order (a line without a number counts as 0).
std::vector<int> correctCTFReadMarkers(const std::string& text);

// ---- The page keys ----

// The dump, ordinals 000 to 023, the run's name last.
PageKeyWriter correctCTFPageKeys(const CorrectCTFSettings& s, const std::string& runButtonName);
// The dump of a selection: the page's 24 keys, then 100 "subtitle", 101 and 102 the two radios;
// the run's name once, at 023.
PageKeyWriter correctCTFSelectionKeys(const CorrectCTFSettings& s, const std::string& runButtonName);

// What a restore sets, in key order.
struct CorrectCTFRestorePort {
    std::function<void(const std::string& amplitude, const std::string& micrograph)> inputs;
    std::function<void(const std::string&)> cls;
    std::function<void(bool parallel)> mpi;              // the radio set and its callback run
    std::function<void(double)> mpiNodes;
    std::function<void(std::int32_t)> numMovieFrames;
    std::function<void(bool b1, bool b2, bool b3)> fileOptions;   // the radios, then each set option applied
    // The eight numeric fields in key order (010 to 017), without callbacks.
    std::function<void(int index, double value)> value;
    std::function<void(double first, double last)> sumFrames;
    std::function<void(bool on)> testRun;                // the button set and, when shown, its callback run
    std::function<void(double, double)> testLocations;
};

struct CorrectCTFRestore {
    bool ok = false;
    int failedAt = -1;
    std::string run;
};

// The restore: everything (both false), the values only (`valuesOnly`: no title needed, no input
// fields, no radios, no spinners of the frames; "0185_AMPLITUDES_MSA_INNER_RADIUS" and
// "0186_AMPLITUDES_MSA_OUTER_RADIUS" in place of the radii when set) or the parallel choice alone
// (`mpiOnly` with `valuesOnly`).
CorrectCTFRestore correctCTFRestore(const std::string& projectFile, bool valuesOnly, bool mpiOnly,
                                    const CorrectCTFRestorePort& port);

// The radios of a stored selection (101, 102): "1" sets a radio.
struct CorrectCTFSelectionRadios {
    bool bad = false, good = false;
};
CorrectCTFSelectionRadios correctCTFStoredSelection(const std::string& projectFile);

// The replays the Load knows, by stored run name.
enum class CorrectCTFReplay { findCTF, runAll, extract, useAll };
std::optional<CorrectCTFReplay> correctCTFReplayOf(const std::string& run);
