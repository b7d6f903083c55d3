/*
 * Holds the rules of the CTF correction page without touching a widget: the answer lists for the
 * programs, the choice of input files, the limits on frames and test locations, and the page's
 * stored form. Settings go out through correctCTFAnswers to a run and through correctCTFPageKeys
 * to the project file. correctCTFRestore brings them back by position, handing each value to a
 * port callback, and correctCTFReplayOf turns the stored run name into the action to replay. The
 * order of the entries in pageBody is therefore shared by writer and reader and has to change in
 * both together.
 */
#include "pages/ctf/correct_ctf_logic.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "pages/common/run_cycle.h"
#include "pages/common/typed_defaults.h"

const char* const kCorrectCTFTitle = "CTF Correction";

CorrectCTFStruct correctCTFStructOf(const AutoValuesRecord& r) {
    CorrectCTFStruct c;
    // Each helper passes the field's present value along as the fallback, so a key the record
    // lacks leaves the struct's built-in default in place.
    const auto text = [&](const char* key, std::string& f) { f = defaultsText(r, key, f); };
    const auto real = [&](const char* key, double& f) { f = defaultsReal(r, key, f); };
    const auto whole = [&](const char* key, std::int32_t& f) { f = defaultsWhole(r, key, f); };
    text("OUT_HALF_HALF_SUFFIX", c.OUT_HALF_HALF_SUFFIX);
    text("OUT_PLT_DEFOCUS_SUFFIX", c.OUT_PLT_DEFOCUS_SUFFIX);
    text("OUT_FLIP_SUFFIX", c.OUT_FLIP_SUFFIX);
    text("OUT_EXTRACT_SUFFIX", c.OUT_EXTRACT_SUFFIX);
    whole("MOVIE_SUM_FIRST", c.MOVIE_SUM_FIRST);
    whole("MOVIE_SUM_LAST_SUBTRACT", c.MOVIE_SUM_LAST_SUBTRACT);
    real("COS2X_LOW_FREQ_HIGH_PASS_HALF", c.COS2X_LOW_FREQ_HIGH_PASS_HALF);
    real("CORRELATION_RADIUS1", c.CORRELATION_RADIUS1);
    real("CORRELATION_RADIUS2", c.CORRELATION_RADIUS2);
    real("DEFOCUS_RANGE1", c.DEFOCUS_RANGE1);
    real("DEFOCUS_RANGE2", c.DEFOCUS_RANGE2);
    real("DEFOCUS_STEP_SIZE", c.DEFOCUS_STEP_SIZE);
    real("ASTIGMATISM_MAX_IN_ANGSTROM", c.ASTIGMATISM_MAX_IN_ANGSTROM);
    real("GENERIC_ENVELOPE_HALFWIDTH", c.GENERIC_ENVELOPE_HALFWIDTH);
    text("CREATE_FLIP_CHECK_IMAGE", c.CREATE_FLIP_CHECK_IMAGE);
    real("DISP_CHECK_MIN", c.DISP_CHECK_MIN);
    real("DISP_CHECK_MAX", c.DISP_CHECK_MAX);
    return c;
}

const CorrectCTFStruct& correctCTFValues() {
    return loadedDefaults<CorrectCTFStruct, correctCTFStructOf>(correctCTFAutoValues);
}

// Only the beginning of the word is compared, so the words of correctCTFModeWord, which end in a
// newline, are recognised as well as bare ones. Anything else, an empty word included, gives no
// mode.
std::optional<CorrectCTFMode> correctCTFModeOfWord(const std::string& word) {
    if (word.compare(0, 8, "FIND_CTF") == 0) return CorrectCTFMode::findCTF;
    if (word.compare(0, 8, "CTF_FLIP") == 0) return CorrectCTFMode::ctfFlip;
    if (word.compare(0, 9, "DO_IT_ALL") == 0) return CorrectCTFMode::doItAll;
    return std::nullopt;
}

const char* correctCTFModeWord(CorrectCTFMode mode) {
    switch (mode) {
        case CorrectCTFMode::findCTF: return "FIND_CTF\n";
        case CorrectCTFMode::ctfFlip: return "CTF_FLIP\n";
        case CorrectCTFMode::doItAll: break;
    }
    return "DO_IT_ALL\n";
}

// These names are stored with the page and read back by correctCTFReplayOf, so a renamed run would
// no longer be replayed from existing project files.
const char* correctCTFRunName(CorrectCTFMode mode) {
    switch (mode) {
        case CorrectCTFMode::findCTF: return "findCTF";
        case CorrectCTFMode::ctfFlip: return "correctCTF";
        case CorrectCTFMode::doItAll: break;
    }
    return "runAll";
}

namespace {

std::string num(double v) { return pageKeyReal(v); }

}  // namespace

// Builds the answers in the order the program asks for them, so each push depends on the ones
// before it. A plain findCTF on option 2 without movies gives the mode, AMPLITUDES,
// INDIVIDUAL_MICROGRAPHS, the workflow head, the amplitudes file, the cos2x value, the micrograph,
// five search lines, the MPI answer and the closing "*". A test run overrides the mode, the file
// option and the movie setting.
std::vector<std::string> correctCTFAnswers(CorrectCTFMode mode, const CorrectCTFSettings& s, const CorrectCTFStruct& d,
                                           const std::string& prefix, const std::string& movieSums) {
    const bool test = s.testRun;
    const bool option1 = s.fileOption == 1;
    const bool movies = s.numMovieFrames > 1;
    std::vector<std::string> a;
    a.push_back(test ? "TEST_FIND_CTF" : correctCTFModeWord(mode));
    // A flip takes no amplitudes, so this question is left out for it. A test run answers
    // AMPLITUDES even when class averages are chosen.
    if (test || mode != CorrectCTFMode::ctfFlip) a.push_back(!test && option1 ? "CLASS_AVERAGES" : "AMPLITUDES");
    a.push_back(!test && mode != CorrectCTFMode::ctfFlip && movies ? "MICROGRAPH_MOVIE_FRAMES" : "INDIVIDUAL_MICROGRAPHS");
    const std::vector<std::string> head = workFlowHead(prefix);
    a.insert(a.end(), head.begin(), head.end());
    // The five search lines are the same for a test and a full search; the two pairs of radii each
    // go on one line, joined by a comma.
    const auto search = [&] {
        a.push_back(num(s.innerRadius) + "," + num(s.outerRadius));
        a.push_back(num(s.startRadius) + "," + num(s.endRadius));
        a.push_back(num(s.stepSize));
        a.push_back(num(s.astigmatism));
        a.push_back(num(s.envelope));
    };
    if (test) {
        // The file and both locations share one line: "amp.img" with locations 3 and 8 becomes
        // "amp.img,3,8".
        a.push_back(s.inputAmplitude + "," + pageKeyWhole(s.testLocation1) + "," + pageKeyWhole(s.testLocation2));
        search();
    } else if (mode == CorrectCTFMode::ctfFlip) {
        // With movies the flip works on the movie sums passed in by the caller, not on the
        // micrograph of the input field.
        a.push_back(movies ? movieSums : s.inputMicrograph);
        a.push_back(d.CREATE_FLIP_CHECK_IMAGE);
    } else {
        a.push_back(s.inputAmplitude);
        if (option1) a.push_back(s.inputCLS);
        a.push_back(num(s.cos2x));
        a.push_back(s.inputMicrograph);
        search();
        // The frame range is asked for only with more than one movie frame; an extra line here
        // would shift every answer after it.
        if (movies) a.push_back(num(s.sumFirst) + "," + num(s.sumLast));
        if (mode == CorrectCTFMode::doItAll) a.push_back(d.CREATE_FLIP_CHECK_IMAGE);
    }
    // A ticked MPI button counts only while its group is active, and the number of nodes follows
    // only after YES.
    if (s.mpiGroupActive && s.mpiParallelisation) {
        a.push_back("YES");
        a.push_back(num(s.mpiNodes));
    } else {
        a.push_back("NO");
    }
    a.push_back("*");
    return a;
}

std::vector<std::string> correctCTFCopyAnswers(bool useAll, bool selectGood, const std::string& flipped,
                                               const std::string& markerFile, const std::string& prefix) {
    std::vector<std::string> a{"EXCLUSIVE_COPY"};
    const std::vector<std::string> head = workFlowHead(prefix);
    a.insert(a.end(), head.begin(), head.end());
    a.push_back(flipped);
    // With useAll neither the marker file nor selectGood has any effect. Otherwise one marker list
    // serves both ways: its entries are the ones to keep or the ones to drop.
    if (useAll) {
        a.push_back("USE_ALL");
    } else {
        a.push_back(selectGood ? "EXTRACT" : "EXCLUDE");
        a.push_back(markerFile);
    }
    a.push_back("*");
    return a;
}

PageKeyEntries correctCTFResultEntries(const CorrectCTFSettings& s) {
    PageKeyEntries e;
    // The range test is needed because correctCTFFileOption clamps its argument: without it,
    // option 0 would be stored as the class averages' word.
    if (s.fileOption >= 1 && s.fileOption <= 3)
        e.emplace_back("0210_CTF_CORRECT_INPUT_OPTION", correctCTFFileOption(s.fileOption).word);
    e.emplace_back("0211_CTF_CORRECT_INPUT_AMPLITUDES", s.inputAmplitude);
    e.emplace_back("0212_CTF_CORRECT_INPUT_MICROGRAPH", s.inputMicrograph);
    if (s.fileOption == 1) e.emplace_back("0213_CTF_CORRECT_INPUT_CLS", s.inputCLS);
    return e;
}

// Works out the default range of frames to sum. 20 frames with first 3 and subtract 2 give 3 to
// 18, active, with maximum 20. One frame or fewer returns the struct's defaults untouched.
CorrectCTFFrameRange correctCTFFrameRange(std::int64_t frames, std::int32_t first, std::int32_t subtract) {
    CorrectCTFFrameRange r;
    if (frames <= 1) return r;
    const double f = static_cast<double>(frames);
    double last = std::min(f - static_cast<double>(subtract), f);
    double start = std::min(static_cast<double>(first), f);
    // A start at or past the end is moved to one before it: 3 frames with first 3 and subtract 1
    // give last 2 and start 1.
    if (start >= last) start = last - 1;
    if (start < 0) start = 0;
    r.maximum = f;
    // A start below 1 leaves the range inactive and first and last at their defaults, though the
    // maximum is already set. 2 frames with subtract 1 end here, since last is 1 and start becomes
    // 0.
    if (start >= 1) {
        r.first = start;
        r.last = last;
        r.active = true;
    }
    return r;
}

// The amplitude keys are listed by preference, and the first one naming a usable file wins.
// Numbers outside 1 to 3 are clamped, so 0 gives the class averages and 7 the prepared amplitudes.
const CorrectCTFFileOption& correctCTFFileOption(int option) {
    static const CorrectCTFFileOption options[3] = {
        {"AMPLITUDE_CLASS_AVERAGES", "Input amplitudes file (class averages)", {"0200_MICROGRAPH_AMPLITUDES_CLASSUMS"},
         "0201_MICROGRAPH_CTF_CLASSUMS", true},
        {"EIGENFILT_AMPLITUDES", "Input amplitudes file (eigenfiltered)", {"0190_MICROGRAPH_AMPLITUDES_EIGENFILT"},
         "0191_MICROGRAPH_CTF_EIGENFILT", false},
        {"PREPARED_AMPLITUDES", "Input amplitudes file",
         {"0165_MICROGRAPH_AMPLITUDES_PREPARED", "0150_MICROGRAPH_MOVIE_AMPLITUDES_FILTERED",
          "0140_MICROGRAPH_MOVIE_AMPLITUDES", "0130_MICROGRAPH_AMPLITUDES_FILTERED", "0120_MICROGRAPH_AMPLITUDES"},
         "0166_MICROGRAPH_CTF_PREPARED", false}};
    return options[std::clamp(option, 1, 3) - 1];
}

// The ending after the last dot is replaced by .cls, so "run/classes.dat" looks for
// "run/classes.cls"; a name without a dot gets .cls appended.
bool correctCTFClassificationExists(const std::string& value) {
    const std::size_t dot = value.rfind('.');
    const std::string name = (dot == std::string::npos ? value : value.substr(0, dot)) + ".cls";
    struct stat st {};
    return stat(name.c_str(), &st) == 0;
}

// Chooses the input files in two passes: first those stored by an earlier run, then the keys of
// the option itself for whatever is still empty. A name counts only if its file exists, so a field
// may come back empty. The read and exists functions are passed in, which keeps the project file
// and the disk out of this rule.
CorrectCTFOptionInputs correctCTFOptionInputs(int option, const std::function<std::string(const std::string&)>& read,
                                              const std::function<bool(const std::string&)>& exists,
                                              const std::function<bool(const std::string&)>& clsExists,
                                              const std::string& currentCls) {
    const CorrectCTFFileOption& o = correctCTFFileOption(option);
    CorrectCTFOptionInputs in;
    // Without a classification the present .cls name is kept as it is; with one it starts empty
    // and has to be found again.
    in.cls = o.classification ? std::string() : currentCls;
    const auto pair = [&](const std::string& v) { return !v.empty() && exists(v); };
    const auto cls = [&](const std::string& v) { return !v.empty() && clsExists(v); };
    // The stored inputs belong to the option they were stored with, so they are passed over when
    // another option is being set up.
    if (read("0210_CTF_CORRECT_INPUT_OPTION") == o.word) {
        if (const std::string v = read("0211_CTF_CORRECT_INPUT_AMPLITUDES"); pair(v)) in.amplitude = v;
        if (const std::string v = read("0212_CTF_CORRECT_INPUT_MICROGRAPH"); pair(v)) in.micrograph = v;
        if (o.classification)
            if (const std::string v = read("0213_CTF_CORRECT_INPUT_CLS"); cls(v)) in.cls = v;
    }
    for (const char* key : o.amplitudeKeys) {
        if (!in.amplitude.empty()) break;
        if (const std::string v = read(key); pair(v)) in.amplitude = v;
    }
    if (in.micrograph.empty())
        if (const std::string v = read(o.micrographKey); pair(v)) in.micrograph = v;
    if (o.classification && in.cls.empty()) {
        for (const char* key : {"0345_LAST_MSA_CLASSIFY_ROOTNAME", "0202_MICROGRAPH_AMPLITUDES_CLS_ROOTNAME"}) {
            if (const std::string v = read(key); cls(v)) {
                in.cls = v;
                break;
            }
        }
    }
    return in;
}

// Names all keys correctCTFOptionInputs can ask for with this option, so a caller can fetch them
// together. A key added to the lookup there has to be added here too.
std::vector<std::string> correctCTFOptionKeys(int option) {
    const CorrectCTFFileOption& o = correctCTFFileOption(option);
    std::vector<std::string> keys = {"0210_CTF_CORRECT_INPUT_OPTION", "0211_CTF_CORRECT_INPUT_AMPLITUDES",
                                     "0212_CTF_CORRECT_INPUT_MICROGRAPH"};
    if (o.classification) keys.push_back("0213_CTF_CORRECT_INPUT_CLS");
    keys.insert(keys.end(), o.amplitudeKeys.begin(), o.amplitudeKeys.end());
    keys.push_back(o.micrographKey);
    if (o.classification) keys.insert(keys.end(), {"0345_LAST_MSA_CLASSIFY_ROOTNAME", "0202_MICROGRAPH_AMPLITUDES_CLS_ROOTNAME"});
    return keys;
}

// A stored input option decides alone: an unknown word gives 0, no option, and the MSA choice is
// not consulted. Only without one does the MSA choice pick the option, with an empty choice
// counting as classification.
int correctCTFShowOption(const std::string& inputOption, const std::string& msaOption) {
    if (!inputOption.empty()) {
        for (int o = 1; o <= 3; ++o)
            if (inputOption == correctCTFFileOption(o).word) return o;
        return 0;
    }
    if (msaOption.empty() || msaOption == "MSA_CLASSIFY") return 1;
    if (msaOption == "MSA_EIGENFILTER") return 2;
    if (msaOption == "NONE") return 3;
    return 0;
}

const char* correctCTFTestRunLabel(bool option1, std::int32_t numMovieFrames) {
    if (option1) return "Test run on class";
    if (numMovieFrames > 1) return "Test run on movie";
    return "Test run on loc#";
}

// A test on a single location is not offered parallel running. A micrograph that does not exist is
// no obstacle, but one that exists needs a readable header and a positive micrographIfol.
bool correctCTFParallelOffered(bool testOn, double location1, double location2, bool micrographExists,
                               bool micrographHeader, std::int64_t micrographIfol) {
    if (testOn && location1 == location2) return false;
    if (micrographExists && (!micrographHeader || micrographIfol <= 0)) return false;
    return true;
}

// Keeps location1 from passing location2 by pulling the first one back: 9 and 5 become 5 and 5.
void correctCTFTestLocationChanged(double& location1, double location2) {
    if (location1 > location2) location1 = location2;
}

// Here the other end gives way: with first 7 and last 4, last is raised to 7.
void correctCTFSumFramesChanged(double first, double& last) {
    if (first > last) last = first;
}

std::string correctCTFMarkerText(std::vector<int> marks) {
    std::sort(marks.begin(), marks.end());
    std::string text;
    char line[32];
    for (int m : marks) {
        // The empty precision prints a zero as ten blanks, while 12 comes out right-aligned in ten
        // columns. Sorting puts such blank lines at the top.
        std::snprintf(line, sizeof line, "%10.d\n", m);
        text += line;
    }
    return text;
}

std::vector<int> correctCTFReadMarkers(const std::string& text) {
    std::vector<int> marks;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::optional<long long> v = pageKeyReadWhole(line);
        // Every line yields an entry, so entry n still belongs to line n. Lines without a number,
        // and values that are not positive or do not fit an int, become 0.
        marks.push_back(v && *v > 0 && *v <= 2147483647LL ? static_cast<int>(*v) : 0);
    }
    return marks;
}

namespace {

// The order of these calls fixes each entry's position, counted from 0: title 0, MPI flag 4, movie
// frames 6, the eight real values 10 to 17, the frame range 18 and 19, the test locations 21 and
// 22. correctCTFRestore reads by these numbers, so an entry inserted here moves all the later
// ones.
void pageBody(PageKeyWriter& w, const CorrectCTFSettings& s) {
    w.text("title", kCorrectCTFTitle);
    w.text("inputAmplitude", s.inputAmplitude);
    w.text("inputMicrograph", s.inputMicrograph);
    w.text("inputCLS", s.inputCLS);
    w.flag("mpiParallelisation", s.mpiParallelisation);
    w.whole("mpiNodes", s.mpiNodes);
    w.whole("numMovieFrames", s.numMovieFrames);
    w.flag("fileOptionButton_1", s.fileOption == 1);
    w.flag("fileOptionButton_2", s.fileOption == 2);
    w.flag("fileOptionButton_3", s.fileOption == 3);
    w.real("cos2x_low_freq_high_pass_half", s.cos2x);
    w.real("innerRadiusBox", s.innerRadius);
    w.real("outerRadiusBox", s.outerRadius);
    w.real("startRadiusBox", s.startRadius);
    w.real("endRadiusBox", s.endRadius);
    w.real("stepSizeBox", s.stepSize);
    w.real("astigmatismBox", s.astigmatism);
    w.real("genericEnvelopeHalfwidth", s.envelope);
    w.whole("sumMovieFramesCTFFirst", s.sumFirst);
    w.whole("sumMovieFramesCTFLast", s.sumLast);
    w.flag("testRunButton", s.testRun);
    w.whole("testRunLocation_1", s.testLocation1);
    w.whole("testRunLocation_2", s.testLocation2);
}

}  // namespace

PageKeyWriter correctCTFPageKeys(const CorrectCTFSettings& s, const std::string& runButtonName) {
    PageKeyWriter w(kCorrectCTFPage);
    pageBody(w, s);
    // The run name comes after the whole body and so takes position 23.
    w.runName(runButtonName);
    return w;
}

PageKeyWriter correctCTFSelectionKeys(const CorrectCTFSettings& s, const std::string& runButtonName) {
    PageKeyWriter w = correctCTFPageKeys(s, runButtonName);
    // Starting the block at 100 puts the subtitle there and the two flags at 101 and 102, where
    // correctCTFStoredSelection reads them, whatever the length of the page body.
    w.block(100);
    w.text("subtitle", "extract micrographs");
    w.flag("selectBadMicrographsButton", s.selectBad);
    w.flag("selectGoodMicrographsButton", s.selectGood);
    return w;
}

// Reads the stored page in order and hands each value to the port straight away. A missing or
// unreadable required entry stops it with that entry's position in failedAt, and what was already
// handed over stays. valuesOnly leaves out the inputs, the file options, the frame range and the
// run name; mpiOnly ends after the number of nodes.
CorrectCTFRestore correctCTFRestore(const std::string& projectFile, bool valuesOnly, bool mpiOnly,
                                    const CorrectCTFRestorePort& port) {
    CorrectCTFRestore r;
    // The names to read come from the writer filled with default settings, so both sides share one
    // layout.
    PageKeyReader keys(projectFile, correctCTFPageKeys(CorrectCTFSettings{}, "").entries());
    const auto fail = [&](int ordinal) {
        r.failedAt = ordinal;
        return r;
    };
    if (!valuesOnly && !keys.present(0)) return fail(0);
    // The two input entries must be present even with valuesOnly, which does not put them back.
    // The .cls entry at 3 is not required.
    if (!keys.present(1)) return fail(1);
    if (!keys.present(2)) return fail(2);
    if (!valuesOnly) port.inputs(keys.text(1), keys.text(2));
    if (!valuesOnly) port.cls(keys.text(3));
    if (!keys.present(4)) return fail(4);
    port.mpi(keys.flag(4));
    const auto nodes = keys.whole(5);
    if (!nodes) return fail(5);
    // Clamped to the 32-bit range before the conversion: a stored 3000000000 arrives as
    // 2147483647.
    port.mpiNodes(static_cast<double>(std::clamp<long long>(*nodes, -2147483648LL, 2147483647LL)));
    if (mpiOnly) {
        r.ok = true;
        return r;
    }
    const auto frames = keys.whole(6);
    if (!frames) return fail(6);
    const auto movieFrames = static_cast<std::int32_t>(std::clamp<long long>(*frames, -2147483648LL, 2147483647LL));
    port.numMovieFrames(movieFrames);
    if (!valuesOnly) port.fileOptions(keys.flag(7), keys.flag(8), keys.flag(9));
    // All eight values are read before the first is passed on, so a bad one among them leaves all
    // eight fields unchanged.
    double values[8] = {};
    for (int i = 0; i < 8; ++i) {
        const auto v = keys.real(10 + i);
        if (!v) return fail(10 + i);
        values[i] = *v;
    }
    if (valuesOnly) {
        // With valuesOnly the radii of the MSA step take precedence over the stored inner and
        // outer radius, at positions 1 and 2 of the array. An empty key keeps the stored value;
        // text that is no number gives 0.
        const ProjectKeys msa(projectFile, {"0185_AMPLITUDES_MSA_INNER_RADIUS", "0186_AMPLITUDES_MSA_OUTER_RADIUS"});
        const std::string& inner = msa["0185_AMPLITUDES_MSA_INNER_RADIUS"];
        const std::string& outer = msa["0186_AMPLITUDES_MSA_OUTER_RADIUS"];
        if (!inner.empty()) values[1] = pageKeyReadReal(inner).value_or(0.0);
        if (!outer.empty()) values[2] = pageKeyReadReal(outer).value_or(0.0);
    }
    for (int i = 0; i < 8; ++i) port.value(i, values[i]);
    std::optional<long long> first, last;
    // The frame range is required only for movies. With fewer than two frames an unreadable entry
    // is no failure, and the range is simply not passed on.
    if (movieFrames >= 2) {
        first = keys.whole(18);
        if (!first) return fail(18);
        last = keys.whole(19);
        if (!last) return fail(19);
    } else {
        first = pageKeyReadWhole(keys.text(18));
        last = pageKeyReadWhole(keys.text(19));
    }
    if (!valuesOnly && first && last) port.sumFrames(static_cast<double>(*first), static_cast<double>(*last));
    if (!keys.present(20)) return fail(20);
    port.testRun(keys.flag(20));
    const auto l1 = keys.whole(21);
    if (!l1) return fail(21);
    const auto l2 = keys.whole(22);
    if (!l2) return fail(22);
    port.testLocations(static_cast<double>(*l1), static_cast<double>(*l2));
    if (valuesOnly) {
        r.ok = true;
        return r;
    }
    if (!keys.present(23)) return fail(23);
    r.run = keys.text(23);
    r.ok = true;
    return r;
}

CorrectCTFSelectionRadios correctCTFStoredSelection(const std::string& projectFile) {
    PageKeyReader keys(projectFile, correctCTFSelectionKeys(CorrectCTFSettings{}, "").entries());
    return {keys.flag(101), keys.flag(102)};
}

// A stored flip and a stored full run share one replay. The two micrograph selections have names
// of their own that correctCTFRunName does not give. An empty or unknown name means there is
// nothing to replay.
std::optional<CorrectCTFReplay> correctCTFReplayOf(const std::string& run) {
    if (run == "findCTF") return CorrectCTFReplay::findCTF;
    if (run == "correctCTF" || run == "runAll") return CorrectCTFReplay::runAll;
    if (run == "extractMicrographs") return CorrectCTFReplay::extract;
    if (run == "useAllMicrographs") return CorrectCTFReplay::useAll;
    return std::nullopt;
}
