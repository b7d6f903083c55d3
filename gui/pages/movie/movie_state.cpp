#include "pages/movie/movie_state.h"

#include <functional>

const char* const kMovieAlignmentTitle = "Movie Alignment";

namespace {

const char* const kSizesSubtitle = "set particle size";

// How a key is kept and restored.
enum class Kind { text, flag, whole, real, frame };
// Whether an empty stored value ends the load: when its group is restored, always, or never.
enum class Stops { group, always, no };

struct KeyRow {
    const char* name;
    Kind kind;
    MovieKeyGroup group;
    Stops stops;
};

using G = MovieKeyGroup;

// Ordinals 001 to 034.
const KeyRow kRows[] = {
    {"inputMicrograph", Kind::text, G::input, Stops::group},
    {"mpiParallelisation", Kind::flag, G::parallel, Stops::group},
    {"mpiNodes", Kind::whole, G::parallel, Stops::group},
    {"movieAlignmentButton", Kind::flag, G::alignment, Stops::group},
    {"resizeButton", Kind::flag, G::alignment, Stops::always},
    {"summingParameterBox", Kind::whole, G::alignment, Stops::group},
    {"normalizationOptionsButton", Kind::flag, G::alignment, Stops::group},
    {"zeroFloatOnlyButton", Kind::flag, G::alignment, Stops::no},
    {"zeroFloatAndNormVarianceButton", Kind::flag, G::alignment, Stops::no},
    {"filterReferenceButton", Kind::flag, G::alignment, Stops::always},
    {"lfCutOffMicrographBox", Kind::real, G::alignment, Stops::group},
    {"hfCutOffMicrographBox", Kind::real, G::alignment, Stops::group},
    {"maxShiftBox", Kind::real, G::alignment, Stops::group},
    {"numberIterationsBox", Kind::real, G::alignment, Stops::group},
    {"overCorrectionFactorBox", Kind::real, G::alignment, Stops::group},
    {"pSpectraMovieAlignmentButton", Kind::flag, G::alignment, Stops::group},
    {"testRunAlignmentButton_1", Kind::flag, G::alignment, Stops::no},
    {"testRunAlignmentButton_1_Spinner_1", Kind::whole, G::alignment, Stops::group},
    {"testRunAlignmentButton_2", Kind::flag, G::alignment, Stops::no},
    {"testRunAlignmentButton_2_Spinner_1", Kind::whole, G::alignment, Stops::group},
    {"testRunAlignmentButton_2_Spinner_2", Kind::whole, G::alignment, Stops::group},
    {"testRunAlignmentButton_3", Kind::flag, G::alignment, Stops::no},
    {"sumMovieSumsCheck", Kind::flag, G::summing, Stops::always},
    {"sumMovieSumsButton_1", Kind::flag, G::summing, Stops::no},
    {"sumMovieSumsButton_2", Kind::flag, G::summing, Stops::no},
    {"sumMovieSumsFirst", Kind::frame, G::summing, Stops::group},
    {"sumMovieSumsLast", Kind::frame, G::summing, Stops::group},
    {"powerSpectraMovieSumsButton", Kind::flag, G::alignment, Stops::group},
    {"testRunSumMovieButton_1", Kind::flag, G::alignment, Stops::no},
    {"testRunSumMovieButton_1_Spinner_1", Kind::whole, G::alignment, Stops::group},
    {"testRunSumMovieButton_2", Kind::flag, G::alignment, Stops::no},
    {"testRunSumMovieButton_2_Spinner_1", Kind::whole, G::alignment, Stops::group},
    {"testRunSumMovieButton_2_Spinner_2", Kind::whole, G::alignment, Stops::group},
    {"testRunSumMovieButton_3", Kind::flag, G::alignment, Stops::no},
};
constexpr int kRunOrdinal = 35;

// The values of the table's rows as the settings hold them, row by row (ordinal - 1).
struct Binding {
    std::function<std::string(const MovieAlignmentSettings&)> text;
    std::function<bool(const MovieAlignmentSettings&)> flag;
    std::function<double(const MovieAlignmentSettings&)> number;
};

bool radioOn(TestRun t, TestRun button) { return t == button; }

// The writer's value of ordinal n.
void writeRow(PageKeyWriter& w, int n, const MovieAlignmentSettings& s) {
    const KeyRow& r = kRows[n - 1];
    const auto flag = [&](bool on) { w.flag(r.name, on); };
    const auto whole = [&](double v) { w.whole(r.name, v); };
    const auto real = [&](double v) { w.real(r.name, v); };
    switch (n) {
    case 1: w.text(r.name, s.inputMicrograph); break;
    case 2: flag(s.mpiParallelisation); break;
    case 3: whole(s.mpiNodes); break;
    case 4: flag(s.movieAlignment); break;
    case 5: flag(s.resize); break;
    case 6: whole(s.resizeFactor); break;
    case 7: flag(s.normalization); break;
    case 8: flag(s.zeroFloatOnly); break;
    case 9: flag(!s.zeroFloatOnly); break;
    case 10: flag(s.filterReference); break;
    case 11: real(s.lfCut); break;
    case 12: real(s.hfCut); break;
    case 13: real(s.maxShift); break;
    case 14: real(s.numberIterations); break;
    case 15: real(s.overCorrection); break;
    case 16: flag(s.pSpectra); break;
    case 17: flag(radioOn(s.alignmentTestRun, TestRun::single)); break;
    case 18: whole(s.alignmentMovie); break;
    case 19: flag(radioOn(s.alignmentTestRun, TestRun::range)); break;
    case 20: whole(s.alignmentFirstMovie); break;
    case 21: whole(s.alignmentLastMovie); break;
    case 22: flag(radioOn(s.alignmentTestRun, TestRun::all)); break;
    case 23: flag(s.sumMovieSums); break;
    case 24: flag(s.sumAllFrames); break;
    case 25: flag(!s.sumAllFrames); break;
    case 26: real(s.sumFirstFrame); break;
    case 27: real(s.sumLastFrame); break;
    case 28: flag(s.powerSpectraSums); break;
    case 29: flag(radioOn(s.sumTestRun, TestRun::single)); break;
    case 30: whole(s.sumMovie); break;
    case 31: flag(radioOn(s.sumTestRun, TestRun::range)); break;
    case 32: whole(s.sumFirstMovie); break;
    case 33: whole(s.sumLastMovie); break;
    case 34: flag(radioOn(s.sumTestRun, TestRun::all)); break;
    default: break;
    }
}

// The first button of a radio set stored on, counted from 1; 0 when none is.
int firstOn(const PageKeyReader& keys, std::initializer_list<int> ordinals) {
    int k = 1;
    for (int o : ordinals) {
        if (keys.flag(o)) return k;
        ++k;
    }
    return 0;
}

void setTestRun(TestRun& t, int on) {
    if (on != 0) t = static_cast<TestRun>(on);
}

}  // namespace

PageKeyWriter movieAlignmentPageKeys(const MovieAlignmentSettings& s, int page, const std::string& runButtonName) {
    PageKeyWriter w(page);
    w.text("title", kMovieAlignmentTitle);
    for (int n = 1; n <= 34; ++n) writeRow(w, n, s);
    w.runName(runButtonName);
    return w;
}

bool movieSelectionRestores(int selection, MovieKeyGroup group) {
    switch (selection) {
    case 1: return group == G::alignment;
    case 2: return group == G::summing;
    case 3: return group == G::alignment || group == G::summing;
    case 4: return group == G::parallel;
    default: return true;
    }
}

MovieLoad readMovieAlignmentPageEntries(const std::string& projectFile, int page, int selection,
                                        MovieAlignmentSettings& s) {
    MovieLoad r;
    PageKeyReader keys(projectFile, movieAlignmentPageKeys(s, page, "").entries());
    const bool selective = selection >= 1 && selection <= 4;
    if (selective && !keys.present(0)) {
        r.failedAt = 0;
        return r;
    }
    for (int n = 1; n <= 34; ++n) {
        const KeyRow& row = kRows[n - 1];
        const bool restored = movieSelectionRestores(selection, row.group);
        const bool empty = !keys.present(n);
        if (empty && (row.stops == Stops::always || (row.stops == Stops::group && restored))) {
            r.failedAt = n;
            return r;
        }
        if (!restored) continue;
        std::optional<double> number;
        if (row.kind == Kind::whole || row.kind == Kind::frame) {
            const auto v = keys.whole(n);
            if (!v) {
                r.failedAt = n;
                return r;
            }
            number = static_cast<double>(*v);
        } else if (row.kind == Kind::real) {
            number = keys.real(n);
            if (!number) {
                r.failedAt = n;
                return r;
            }
        }
        const bool on = keys.flag(n);
        switch (n) {
        case 1: s.inputMicrograph = keys.text(n); break;
        case 2: s.mpiParallelisation = on; break;
        case 3: s.mpiNodes = *number; break;
        case 4: s.movieAlignment = on; break;
        case 5: s.resize = on; break;
        case 6: s.resizeFactor = *number; break;
        case 7: s.normalization = on; break;
        case 9:
            // The set of 008 and 009: the first one stored on.
            if (keys.flag(8) || keys.flag(9)) s.zeroFloatOnly = keys.flag(8);
            break;
        case 10: s.filterReference = on; break;
        case 11: s.lfCut = *number; break;
        case 12: s.hfCut = *number; break;
        case 13: s.maxShift = *number; break;
        case 14: s.numberIterations = *number; break;
        case 15: s.overCorrection = *number; break;
        case 16: s.pSpectra = on; break;
        case 18: s.alignmentMovie = *number; break;
        case 20: s.alignmentFirstMovie = *number; break;
        case 21: s.alignmentLastMovie = *number; break;
        case 22: setTestRun(s.alignmentTestRun, firstOn(keys, {17, 19, 22})); break;
        case 23: s.sumMovieSums = on; break;
        case 25:
            if (keys.flag(24) || keys.flag(25)) s.sumAllFrames = keys.flag(24);
            break;
        case 26: s.sumFirstFrame = *number; break;
        case 27: s.sumLastFrame = *number; break;
        case 28: s.powerSpectraSums = on; break;
        case 30: s.sumMovie = *number; break;
        case 32: s.sumFirstMovie = *number; break;
        case 33: s.sumLastMovie = *number; break;
        case 34: setTestRun(s.sumTestRun, firstOn(keys, {29, 31, 34})); break;
        default: break;
        }
    }
    if (selective) {
        r.ok = true;
        return r;
    }
    if (!keys.present(kRunOrdinal)) {
        r.failedAt = kRunOrdinal;
        return r;
    }
    r.run = keys.text(kRunOrdinal);
    r.ok = true;
    return r;
}

MovieReplay movieReplayOf(const std::string& run, bool alignmentOn, bool summingOn) {
    MovieReplay r;
    const ReplayPress align{MovieRun::alignment, false}, sum{MovieRun::summing, false};
    if (run == kRunAllRunName) {
        if (alignmentOn) r.presses.push_back({MovieRun::alignment, true});
        if (summingOn) r.presses.push_back({MovieRun::summing, true});
        r.sizes = ReplaySizes::whenChecked;
    } else if (run == kMovieAlignmentRunName) {
        r.presses = {align};
        r.sizes = ReplaySizes::whenChecked;
    } else if (run == kSumMovieFramesRunName) {
        if (alignmentOn) r.presses.push_back(align);
        r.presses.push_back(sum);
        r.sizes = ReplaySizes::whenChecked;
    } else if (run == kSetParticleSizeRunName) {
        if (alignmentOn && summingOn) {
            r.presses = {{MovieRun::alignment, true}, {MovieRun::summing, true}};
        } else if (alignmentOn) {
            r.presses = {align};
        } else if (summingOn) {
            r.presses = {sum};
        } else {
            return r;
        }
        r.sizes = ReplaySizes::always;
    } else {
        return r;
    }
    r.ok = true;
    return r;
}

PageKeyWriter particleSizePageKeys(const MovieAlignmentSettings& s, int page, int runOrdinal, const std::string& run) {
    PageKeyWriter w(page, 100);
    w.text("subtitle", kSizesSubtitle);
    w.flag("setParticleSizeCheck", s.setParticleSize);
    w.real("setParticleSizeLower", s.lowerSize);
    w.real("setParticleSizeUpper", s.upperSize);
    w.block(runOrdinal);
    w.runName(run);
    return w;
}

bool readParticleSizeEntries(const std::string& projectFile, int page, MovieAlignmentSettings& s) {
    PageKeyReader keys(projectFile, particleSizePageKeys(s, page, 0, "").entries());
    const int check = 101, lower = 102, upper = 103;
    if (!keys.present(check)) return false;
    s.setParticleSize = keys.flag(check);
    const auto lo = keys.whole(lower);
    if (!lo) return false;
    s.lowerSize = static_cast<double>(*lo);
    const auto up = keys.whole(upper);
    if (!up) return false;
    s.upperSize = static_cast<double>(*up);
    return true;
}
