// The correlation-picking page's rules as plain data, without widgets: the trammelon defaults, the
// automatic values from the micrograph's header, which runs may start, the answers typed into
// trammelon (resize, filter, search) and lorvane (rescaling of the peaks), the keys each run makes
// stale, and the restore of stored values into the widgets' ranges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pages/extraction/extraction_logic.h"
#include "shell/auto_values.h"

constexpr int kCorrelationPage = 12;
extern const char* const kCorrelationMenuLabel;   // "Pick Particles: Correlation Search"

// The defaults of trammelon ("trammelon.auto"), typed; read by the reference page too.
struct TrammelonStruct {
    std::string PREFIX_APPENDIX;
    std::string OUT_COARSE_APPENDIX;
    std::string OUT_LOWPASS_APPENDIX;
    std::string OUT_CCF_SUFFIX;
    std::string OUT_CCF_APPENDIX;
    std::string PLT_PEAKS_SUFFIX;
    std::string PLT_PEAKS_APPENDIX;
    std::string PLT_PEAKS_SELECTED_SUFFIX;
    std::string PLT_PEAKS_SELECTED_APPENDIX;
    std::string PLT_PEAKS_UNCOARSE_SUFFIX;
    std::string PLT_PEAKS_UNCOARSE_APPENDIX;
    std::string PLT_PEAKS_EXTRACT_SUFFIX;
    std::string PLT_PEAKS_EXTRACT_APPENDIX;
    std::string OUT_SUBFILE_SUFFIX;
    std::string OUT_EXTRACT_SUFFIX;
    std::string CENTER_IMAGES = "NO";
    std::string SYMMETRIZE_IMAGES = "YES";
    std::int32_t COARSE_SIZE = 1024;
    std::string FITLER_IMAGES = "YES";   // so spelled in the file
    double LP_HALFWIDTH = 0.3;
    std::string PICK_OPT = "CCF";
    std::int32_t N_ANGLES_PER_REF = 37;
    std::int32_t N_PARTICLES_WANTED = 50;

    bool operator==(const TrammelonStruct&) const = default;
};
TrammelonStruct trammelonStructOf(const AutoValuesRecord& record);
// The typed view of trammelonAutoValues (built-in values before the file is loaded).
const TrammelonStruct& trammelonValues();

// The page's names for the extraction and polishing rules it shares with the modulation page.
const PickingColumn& correlationColumn();

// The run prefix of every run of the page: iPrefix + PREFIX_APPENDIX.
std::string correlationRunPrefix(const std::string& iPrefix, const TrammelonStruct& t);

// ---- automatic values ----

// The words of the micrograph's first header record the page uses.
struct CorrelationHeader {
    std::int32_t ifol = 0, ixlp = 0, iylp = 0, pupsize = 0, pickEdgeX = 0;
};

// The automatic resize: the summing parameter and whether resizing is on. The smaller side over
// COARSE_SIZE (integer division); 2 or more turns resizing on with that factor, otherwise the
// factor is 2 and resizing off. A COARSE_SIZE of 0 or less turns resizing off as well.
struct AutomaticResize {
    int summing = 2;
    bool resize = false;
    bool operator==(const AutomaticResize&) const = default;
};
AutomaticResize automaticResize(const CorrelationHeader& h, const TrammelonStruct& t);

// The pick parameters and location limits from the header.
struct PickParameters {
    std::int64_t peakDistance = 0, edgeDistance = 0, expected = 0, box = 0;
    std::int32_t orientations = 2;
    int micrographs = 1;   // IFOL + 1: the maximum of the test location
    // The range spinners' maxima (a single micrograph: both 1, and their values 1 too).
    int rangeFirstMax = 1, rangeLastMax = 1;
    bool singleMicrograph = false;
    bool operator==(const PickParameters&) const = default;
};
PickParameters pickParametersFromHeader(const CorrelationHeader& h, const TrammelonStruct& t);

// ---- which runs may start ----

// The activity of the resize and filter groups and of the two run buttons they gate.
struct RunAvailability {
    bool resizeOn = true, filterOn = true, micrographsResized = false;
    bool resizeGroupActive = true, filterGroupActive = true;
    bool filterRunActive = false, findActive = false;
    bool operator==(const RunAvailability&) const = default;
};
void resizeCheckChanged(RunAvailability& a);
void filterCheckChanged(RunAvailability& a);
void summingChanged(RunAvailability& a);
void resizeGroupReset(RunAvailability& a);   // after the group's values were reset
void filterGroupReset(RunAvailability& a);
void cutOffChanged(RunAvailability& a);
// After a resize run showed its micrographs (shown: the display could read the file).
void resizeRunShown(RunAvailability& a, bool shown);
void filterRunShown(RunAvailability& a);

// The cut-off field's value clamped into 0 to 1.
double clampedCutOff(double value);
// The cut-off is typed only when it lies strictly between 0 and 1.
bool cutOffTyped(bool filterOn, double cutOff);

// ---- answers ----

// The values of the page the runs read.
struct CorrelationSettings {
    bool resize = true, filter = true;
    double summing = 2;
    double cutOff = 0.8;
    bool mpi = false;          // Left pane shown (and active) and parallel mode on
    double mpiNodes = 3;
    bool rotationallySymmetric = true;
    double orientations = 2;
    double peakDistance = 0, edgeDistance = 0, expected = 50, box = 0;
    int mode = 1, first = 1, last = 1;   // the location choice: 0 all, 1 a test location, 2 a range
};

// The answers typed after the work-flow head, "*" last. "RESIZE":
std::vector<std::string> resizeAnswers(const CorrelationSettings& s, const std::string& micrographs,
                                       const std::string& references);
// "LOWPASS" on the given files (the resized ones when resizing is on).
std::vector<std::string> filterAnswers(const CorrelationSettings& s, const std::string& micrographs,
                                       const std::string& references);
// "CCF_MATCHING" on the final files; runAll: the "Run All" button (trammelon resizes and filters
// itself and the pick parameters go unscaled), otherwise "Find particles".
std::vector<std::string> searchAnswers(const CorrelationSettings& s, bool runAll, const std::string& micrographs,
                                       const std::string& references);
// Whether "Find particles" searches resized micrographs (and lorvane rescales the peaks after it).
inline bool searchRescales(const CorrelationSettings& s, bool runAll) { return !runAll && s.resize; }

// The rescaling of the peaks: the PLT file of a 0277 value (its stem + ".plt"), the output name
// (".plt" appended unless it ends in it) and lorvane's answers.
std::string peaksPltFile(const std::string& peaksValue);
std::string uncoarsePeaksFile(const std::string& prefix, const TrammelonStruct& t);
std::vector<std::string> lorvaneAnswers(const std::string& peaksPlt, const std::string& output, double summing);

// The keys the direct case of the search removes (it writes 0276/0273 itself), and the keys a
// filter run without resizing removes.
const std::vector<std::string>& directSearchRemovedKeys();
const std::vector<std::string>& unresizedFilterRemovedKeys();

// The result keys the inputs are preset from at the page's first look, in the order tried.
const std::vector<std::string>& correlationMicrographPresetKeys();
const std::vector<std::string>& correlationReferencesPresetKeys();

// ---- page state ----

// A stored whole number put back into its widget's range (the summing parameter 2 to 100, the
// orientations 2 to 10000, ...): stored values outside it are clamped.
double restoredWhole(long long stored, double minimum, double maximum);

// ---- the search's result views ----

// What the three linked displays show after a search: the first tab's label and file, the box
// drawn around every peak (in pixels of the shown micrographs), the locations shown, the offset s
// of the correlation view (its file holds the searched micrographs only; the micrograph views,
// resized or filtered too, hold every micrograph and show them at their own numbers), and the
// peaks file.
struct SearchDisplayPlan {
    std::string firstTab;        // "Resized micrograph" or "Input micrograph"
    std::string micrographs;     // the input, or the resized micrographs (0274)
    std::int64_t box = 0;
    int first = 0, last = 0;     // the locations shown
    int start = 0;               // s: the first location - 1 (0 for all micrographs)
    std::string peaks;           // the 0277 value with ".plt" (unless it ends in it)
};
SearchDisplayPlan searchDisplayPlan(const CorrelationSettings& s, const std::string& input,
                                    const std::string& resized, const std::string& peaksValue);
