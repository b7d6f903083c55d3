/*
 * Holds the rules of the page as functions on plain values, without any widget. A button and the
 * two option switches give a mode, and the mode with the settings gives the list of answers for
 * the program. The other functions keep the counters within the limits of the input file and of
 * each other, and put the defaults back. Eigenfiltering and classification exclude each other;
 * where both flags are tested for one choice, eigenfiltering comes first. The counters are changed
 * in place, so the caller has to bring its display up to date afterwards.
 */
#include "pages/ctf/prepare_ctf_logic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "shell/utilities.h"

const char* const kPrepareCTFTitle = "Prepare CTF Correction";

namespace {

// One table serves both directions, from mode to word and back, so a new mode needs a single row
// here for its word to be written and recognised.
constexpr std::pair<PrepareCTFMode, const char*> kWords[] = {
    {PrepareCTFMode::createAmplitudes, "CREATE_AMPL"},
    {PrepareCTFMode::doItAll, "DO_IT_ALL"},
    {PrepareCTFMode::msaAndEigen, "MSA_AND_EIGEN"},
    {PrepareCTFMode::eigenfilterAmplitudes, "EIGENFILTER_AMPLITUDES"},
    {PrepareCTFMode::msaAndClassify, "MSA_AND_CLASSIFY"},
    {PrepareCTFMode::classifyAmplitudes, "CLASSIFY_AMPLITUDES"},
};

std::string real(double v) { return ToString<double>(v); }

// Counters are held as doubles but answered as whole numbers, cut towards zero: 7.9 gives 7. The
// clamp comes before the cast because casting a double outside the int range is undefined; 3e9
// becomes 2147483647, and NaN becomes 0.
std::string counter(double v) {
    const double t = std::trunc(v);
    const double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    return ToString<int>(static_cast<int>(std::isnan(t) ? 0 : std::clamp(t, lo, hi)));
}

std::string joined(const std::string& a, const std::string& b) { return a + "," + b; }

// std::clamp requires that the lower bound is not above the upper one. A maximum below the minimum
// is therefore raised to it: with minimum 1 and maximum 0 the value becomes 1.
void clampValue(PrepareCTFCounter& c) { c.value = std::clamp(c.value, c.minimum, std::max(c.minimum, c.maximum)); }

}  // namespace

const char* prepareCTFModeWord(PrepareCTFMode mode) {
    for (const auto& [m, w] : kWords)
        if (m == mode) return w;
    return "";
}

std::optional<PrepareCTFMode> prepareCTFModeOfWord(const std::string& word) {
    for (const auto& [m, w] : kWords)
        if (word == w) return m;
    return std::nullopt;
}

// With neither option on, "run all" shrinks to creating the amplitudes, while the two MSA buttons
// have nothing to run and give no mode.
std::optional<PrepareCTFMode> prepareCTFModeOfButton(PrepareCTFButton button, bool eigenfilterOn, bool classifyOn) {
    switch (button) {
        case PrepareCTFButton::createAmplitudes: return PrepareCTFMode::createAmplitudes;
        case PrepareCTFButton::runAll:
            return eigenfilterOn || classifyOn ? PrepareCTFMode::doItAll : PrepareCTFMode::createAmplitudes;
        case PrepareCTFButton::msaRun:
            if (eigenfilterOn) return PrepareCTFMode::msaAndEigen;
            if (classifyOn) return PrepareCTFMode::msaAndClassify;
            return std::nullopt;
        case PrepareCTFButton::msaOnly:
            if (eigenfilterOn) return PrepareCTFMode::eigenfilterAmplitudes;
            if (classifyOn) return PrepareCTFMode::classifyAmplitudes;
            return std::nullopt;
    }
    return std::nullopt;
}

// The "only" modes are replayed as their full MSA run: a stored CLASSIFY_AMPLITUDES comes back as
// msaAndClassify on the msaRun button. An unknown word gives no replay.
std::optional<PrepareCTFReplay> prepareCTFReplayOf(const std::string& stored) {
    const auto mode = prepareCTFModeOfWord(stored);
    if (!mode) return std::nullopt;
    switch (*mode) {
        case PrepareCTFMode::createAmplitudes: return PrepareCTFReplay{*mode, PrepareCTFButton::createAmplitudes};
        case PrepareCTFMode::doItAll: return PrepareCTFReplay{*mode, PrepareCTFButton::runAll};
        case PrepareCTFMode::msaAndEigen:
        case PrepareCTFMode::eigenfilterAmplitudes:
            return PrepareCTFReplay{PrepareCTFMode::msaAndEigen, PrepareCTFButton::msaRun};
        case PrepareCTFMode::msaAndClassify:
        case PrepareCTFMode::classifyAmplitudes:
            return PrepareCTFReplay{PrepareCTFMode::msaAndClassify, PrepareCTFButton::msaRun};
    }
    return std::nullopt;
}

namespace {

// The band-pass limits of micrographs and amplitudes as the defaults give them.
void setBandPassDefaults(PrepareCTFSettings& s, const PrepareCTFStruct& d) {
    s.lfCutOffMicrograph = d.IMG_BP1;
    s.remainingLFMicrograph = d.IMG_BP2;
    s.hfCutOffMicrograph = d.IMG_BP3;
    s.lfCutOffAmplitudes = d.AMP_BP1;
    s.remainingLFAmplitudes = d.AMP_BP2;
    s.hfCutOffAmplitudes = d.AMP_BP3;
}

}  // namespace

// Sets values only. The counters' limits, the number of classes and the on/off switches keep what
// PrepareCTFSettings starts with; the switches follow the defaults in prepareCTFResetFromDefaults.
PrepareCTFSettings prepareCTFInitialSettings(const PrepareCTFStruct& d) {
    PrepareCTFSettings s;
    setBandPassDefaults(s, d);
    s.coaAmplSum = d.AMP_COARSE_PARAMETER;
    s.msaRingMaskInner = d.RAD_RING_MASK1;
    s.msaRingMaskOuter = d.RAD_RING_MASK2;
    s.counters.eigenImageNumber.value = d.N_EIGEN_MSA;
    s.counters.iterationNumber.value = d.N_MSA_ITER_WANTED;
    s.counters.firstEigenImage.value = d.EIGENVECTOR_RANGE1;
    s.counters.lastEigenImage.value = d.EIGENVECTOR_RANGE2;
    s.counters.nEigenImages.value = d.N_EIGEN_CLASSIFY;
    return s;
}

// The answers have no names, only their order, so a line added, dropped or moved here shifts all
// that follow. Each condition must match the one under which the program asks. A classifying "run
// all" on single micrographs starts with INDIVIDUAL_MICROGRAPHS, DO_IT_ALL,
// CLASS_AVERAGES_OF_AMPLITUDES and then the input name.
std::vector<std::string> prepareCTFAnswers(PrepareCTFMode mode, const PrepareCTFSettings& s, const PrepareCTFStruct& d,
                                           const std::string& eigenimages) {
    using M = PrepareCTFMode;
    const bool creates = mode == M::createAmplitudes || mode == M::doItAll;
    const bool msa = mode == M::doItAll || mode == M::msaAndEigen || mode == M::msaAndClassify;
    const bool movies = s.framesPerMovie >= 2;
    const PrepareCTFCounters& c = s.counters;
    std::vector<std::string> a;
    a.push_back(movies ? "MICROGRAPH_MOVIE_FRAMES" : "INDIVIDUAL_MICROGRAPHS");
    a.push_back(prepareCTFModeWord(mode));
    // Only DO_IT_ALL leaves the option open; the words of the other MSA modes name it already.
    if (mode == M::doItAll && s.msaEigenfilter) a.push_back("EIGENFILTER_AMPLITUDES");
    if (mode == M::doItAll && s.msaClassify) a.push_back("CLASS_AVERAGES_OF_AMPLITUDES");
    if (creates) {
        if (movies) a.push_back("SUMMED_AMPLITUDES_OF_FRAMES");
        a.push_back(s.input);
        if (s.filterMicrograph) {
            a.push_back("YES");
            a.push_back(real(s.lfCutOffMicrograph));
            a.push_back(real(s.remainingLFMicrograph));
            a.push_back(real(s.hfCutOffMicrograph));
        } else {
            a.push_back("NO");
        }
        a.push_back(joined(real(d.RADIUS_MASK), real(d.EDGE_MASK)));
        a.push_back(real(d.SIGMA_NEW));
        a.push_back(real(s.lfCutOffAmplitudes));
        a.push_back(real(s.hfCutOffAmplitudes));
        if (s.coarsenAmplitudes) {
            a.push_back("YES");
            a.push_back(counter(s.coaAmplSum));
        } else {
            a.push_back("NO");
        }
    }
    if (mode == M::msaAndEigen || mode == M::msaAndClassify || mode == M::classifyAmplitudes ||
        mode == M::eigenfilterAmplitudes)
        a.push_back(s.amplitudesFile);
    // Filtering alone is left out here because it gives the input further down, after the
    // eigenimages.
    if (mode == M::msaAndEigen || mode == M::msaAndClassify || mode == M::classifyAmplitudes) a.push_back(s.input);
    const auto range = [&] {
        a.push_back(joined(counter(c.firstEigenImage.value), counter(c.lastEigenImage.value)));
        // The weight of the first eigenvector is answered only if the range includes it: 1 to 5
        // gives "1,5" and then the weight, 2 to 5 gives "2,5" alone.
        if (c.firstEigenImage.value < 2) a.push_back(real(d.WEIGHT_OF_EIGENVECTOR_ONE));
    };
    const auto classes = [&] {
        a.push_back(counter(c.nEigenImages.value));
        a.push_back(counter(c.nClasses.value));
    };
    if (msa) {
        a.push_back(joined(real(s.msaRingMaskInner), real(s.msaRingMaskOuter)));
        a.push_back(counter(c.iterationNumber.value));
        a.push_back(counter(c.eigenImageNumber.value));
        // In the MSA runs the flags and not the mode decide which answers follow, so the settings
        // must agree with the mode: msaAndEigen with msaEigenfilter off would leave out the range.
        if (s.msaEigenfilter) range();
        if (s.msaClassify) classes();
    }
    if (mode == M::eigenfilterAmplitudes) {
        a.push_back(eigenimages);
        a.push_back(s.input);
        range();
    }
    if (mode == M::classifyAmplitudes) classes();
    // Filtering only and classifying only get no answer about parallel work. For the rest, a
    // hidden left pane counts as "NO", whatever its switch says.
    if (creates || msa) {
        if (s.leftPaneVisible && s.mpiParallelisation) {
            a.push_back("YES");
            a.push_back(counter(s.mpiNodes));
            if (s.mpiUseLocalFile) {
                a.push_back("SPECIFY");
                a.push_back(s.mpiLocalFileName);
            } else {
                a.push_back("LOCAL_DEFAULT_FILES");
            }
        } else {
            a.push_back("NO");
        }
    }
    a.push_back("*");
    return a;
}

// Only doItAll looks at the two flags; for the other modes the mode settles the kind of result.
std::string prepareCTFInputOption(PrepareCTFMode mode, bool eigenfilterOn, bool classifyOn) {
    switch (mode) {
        case PrepareCTFMode::createAmplitudes: return "PREPARED_AMPLITUDES";
        case PrepareCTFMode::msaAndEigen:
        case PrepareCTFMode::eigenfilterAmplitudes: return "EIGENFILT_AMPLITUDES";
        case PrepareCTFMode::msaAndClassify:
        case PrepareCTFMode::classifyAmplitudes: return "AMPLITUDE_CLASS_AVERAGES";
        case PrepareCTFMode::doItAll:
            // The result of the option that ran, as the MSA modes write it, so that the next page
            // never takes an older run's kind.
            if (eigenfilterOn) return "EIGENFILT_AMPLITUDES";
            if (classifyOn) return "AMPLITUDE_CLASS_AVERAGES";
            return {};
    }
    return {};
}

PrepareCTFFollowUps prepareCTFFollowUps(PrepareCTFMode mode) {
    if (mode == PrepareCTFMode::createAmplitudes) return {true, false};
    return {true, true};
}

bool prepareCTFInputLimits(PrepareCTFCounters& c, std::int64_t images, std::int64_t frames) {
    // With fewer than three images nothing is changed, and the counters keep their earlier limits.
    if (images < 3) return false;
    // For movies the images are counted per movie: 100 images of 8 frames give 12, by whole-number
    // division. A frame count of 0 is taken as 1, which avoids dividing by zero.
    const std::int64_t t = images / std::max<std::int64_t>(frames, 1);
    const double top = static_cast<double>(t);
    c.eigenImageNumber.maximum = top;
    c.lastEigenImage.maximum = top;
    c.nEigenImages.maximum = top;
    c.nClasses.maximum = top;
    // The first eigenimage may go up to one below the top. With 5 images of 8 frames the top is 0
    // and this maximum -1, a case in which clampValue falls back to the minimum.
    c.firstEigenImage.maximum = top - 1;
    clampValue(c.eigenImageNumber);
    clampValue(c.firstEigenImage);
    clampValue(c.lastEigenImage);
    clampValue(c.nEigenImages);
    return true;
}

// A lower count pulls the dependent values down with it, a higher one only widens their limits.
// Going from 10 to 4 turns a last eigenimage of 5 into 4; going back to 10 leaves it at 4.
void prepareCTFEigenImageNumberChanged(PrepareCTFCounters& c) {
    const double n = c.eigenImageNumber.value;
    for (PrepareCTFCounter* k : {&c.firstEigenImage, &c.lastEigenImage, &c.nEigenImages}) {
        k->maximum = n;
        k->value = std::min(k->value, n);
    }
}

// Keeps the range in order by moving its end: with a last eigenimage of 5, a first one of 7 makes
// both the minimum and the value of the last 7.
void prepareCTFFirstEigenImageChanged(PrepareCTFCounters& c) {
    c.lastEigenImage.minimum = c.firstEigenImage.value;
    c.lastEigenImage.value = std::max(c.lastEigenImage.value, c.firstEigenImage.value);
}

// The end of the range never goes below 2. If the first eigenimage is 6 and the number of
// eigenimages 4, the minimum is 6 and the maximum 4, and clampValue settles on 6.
void prepareCTFLastEigenImageChanged(PrepareCTFCounters& c) {
    c.lastEigenImage.minimum = std::max(c.firstEigenImage.value, 2.0);
    c.lastEigenImage.maximum = std::max(c.eigenImageNumber.value, 2.0);
    clampValue(c.lastEigenImage);
}

void prepareCTFNEigenImagesChanged(PrepareCTFCounters& c) {
    c.nEigenImages.maximum = c.eigenImageNumber.value;
    c.nEigenImages.value = std::min(c.nEigenImages.value, c.eigenImageNumber.value);
}

PrepareCTFClassCount prepareCTFClassCount(bool haveHeader, std::int64_t images, std::int32_t nMinPerClass,
                                          bool msaOptionsActive) {
    PrepareCTFClassCount r;
    // Without a header there is nothing to count, so the result keeps its initial values and
    // carries no alert.
    if (!haveHeader) return r;
    if (images <= 0 || images == 1) {
        r.classifyOff = true;
        // Classification is switched off in either case, but the message is given only while the
        // MSA options are active.
        if (msaOptionsActive)
            r.alert = images <= 0 ? "**ERROR: KORVEX header file does not have any images for MSA classification.\n"
                                  : "**ERROR: MSA classification does not work for a single image.\n";
        return r;
    }
    // From 2 to 10 images the number of classes equals the number of images.
    if (images <= 10) {
        r.classes = static_cast<double>(images);
        return r;
    }
    // Without a positive minimum, 20 images per class are assumed: 500 images give 25 classes. For
    // 15 images the division gives 0, which the clamp raises to 1.
    const std::int64_t perClass = nMinPerClass > 0 ? nMinPerClass : 20;
    r.classes = static_cast<double>(std::clamp<std::int64_t>(images / perClass, 1, images));
    return r;
}

// Part 1 resets the filters and the coarsening, part 2 the MSA values of the option now chosen,
// part 3 both of these along with the parallel switch and the choice of option. The returned text
// is the alert of the class count, if there is one.
std::string prepareCTFResetFromDefaults(int part, PrepareCTFSettings& s, const PrepareCTFStruct& d,
                                        std::int32_t nMinPerClass, const PrepareCTFInputInfo& input) {
    if (part == 3) {
        s.mpiNodes = 3;
        s.mpiParallelisation = false;
    }
    if (part == 1 || part == 3) {
        s.filterMicrograph = d.FILTER_IMAGES != "NO";
        setBandPassDefaults(s, d);
        s.coarsenAmplitudes = d.AMP_COARSEN != "NO";
        s.coaAmplSum = d.AMP_COARSE_PARAMETER;
        if (part == 1) return {};
    }
    if (part == 3) {
        // Only the beginning of the text is compared, 14 and 11 characters long, so a longer value
        // such as CLASS_AVERAGES_OF_AMPLITUDES also selects classification. Any other value turns
        // both options off. This has to come before the MSA part below, which reads the two flags.
        if (d.MSA_OPTION.compare(0, 14, "CLASS_AVERAGES") == 0) {
            s.msaEigenfilter = false;
            s.msaClassify = true;
        } else if (d.MSA_OPTION.compare(0, 11, "EIGENFILTER") == 0) {
            s.msaClassify = false;
            s.msaEigenfilter = true;
        } else {
            s.msaEigenfilter = s.msaClassify = false;
        }
    }
    std::string alert;
    if (part == 2 || part == 3) {
        PrepareCTFCounters& c = s.counters;
        if (s.msaEigenfilter || s.msaClassify) {
            s.msaRingMaskInner = d.RAD_RING_MASK1;
            s.msaRingMaskOuter = d.RAD_RING_MASK2;
            c.eigenImageNumber.value = d.N_EIGEN_MSA;
            c.iterationNumber.value = d.N_MSA_ITER_WANTED;
        }
        if (s.msaEigenfilter) {
            c.firstEigenImage.value = d.EIGENVECTOR_RANGE1;
            c.lastEigenImage.value = d.EIGENVECTOR_RANGE2;
        } else if (s.msaClassify) {
            c.nEigenImages.value = d.N_EIGEN_CLASSIFY;
            const PrepareCTFClassCount n =
                prepareCTFClassCount(input.haveHeader, input.images, nMinPerClass, input.msaOptionsActive);
            // A file that can't be classified switches the option off again, even if the defaults
            // have just chosen it.
            if (n.classifyOff) s.msaClassify = false;
            c.nClasses.value = n.classes;
            alert = n.alert;
        }
        // Comes last, so that defaults too large for the input are cut to its limits: 10
        // eigenimages become 6 for a file of 6 single images.
        if (input.haveHeader) prepareCTFInputLimits(c, input.images, input.frames);
    }
    return alert;
}

// Switching on turns the other option off, but switching off doesn't turn the other one on, so
// both may be off.
void prepareCTFSwitchEigenfilter(PrepareCTFSettings& s, bool on) {
    s.msaEigenfilter = on;
    if (on) s.msaClassify = false;
}

void prepareCTFSwitchClassify(PrepareCTFSettings& s, bool on) {
    s.msaClassify = on;
    if (on) s.msaEigenfilter = false;
}

// Starts from the layout's initial values and sets only what the chosen option needs. With neither
// option on, the "run all" button gets its label and tooltip and the rest stays as the struct has
// it.
PrepareCTFOptionLayout prepareCTFOptionLayout(bool eigenfilterOn, bool classifyOn) {
    PrepareCTFOptionLayout l;
    l.runAllTooltip = "Run all calculations currently activated on this page.";
    if (eigenfilterOn) {
        l.eigenfilterGroup = l.eigenfilteredFile = true;
        l.msaRunTooltip = "MSA and MSA eigenfiltering the amplitude images only.";
        l.msaOnlyLabel = "Filter only";
        l.msaOnlyTooltip = "Eigenfiltering the amplitude images only.";
    } else if (classifyOn) {
        l.classificationGroup = l.classAveragesFile = true;
        l.msaRunTooltip = "MSA and classification of the amplitude images only. No other calculations are done.";
        l.msaOnlyLabel = "Classify only";
        l.msaOnlyTooltip = "Classification of the amplitude images only. No other calculations are done.";
    }
    if (eigenfilterOn || classifyOn) {
        l.msaGroup = l.mpiScratchGroup = l.eigenimagesFile = true;
        l.runAllLabel = "Run all";
        l.ringsAtZero = false;
    } else {
        l.runAllLabel = "Run";
    }
    return l;
}
