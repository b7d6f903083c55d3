// The prepare-CTF page's rules as plain data, without widgets: its run modes and their words, the
// answers typed into pellanor, the counters' limits from the input's header and their callbacks,
// the number of classes, the reset to the defaults, the layout of the two MSA options, the result
// option handed to the CTF-correction page, and the replay of a stored run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pages/ctf/prepare_ctf_defaults.h"

constexpr int kPrepareCTFPage = 6;
extern const char* const kPrepareCTFTitle;   // "Prepare CTF Correction"

// The six run modes; each word is typed into pellanor and stored as the page's run name.
enum class PrepareCTFMode { createAmplitudes, doItAll, msaAndEigen, eigenfilterAmplitudes, msaAndClassify, classifyAmplitudes };
const char* prepareCTFModeWord(PrepareCTFMode mode);
std::optional<PrepareCTFMode> prepareCTFModeOfWord(const std::string& word);

// The run buttons of the middle pane.
enum class PrepareCTFButton { createAmplitudes, msaRun, msaOnly, runAll };

// The mode a press of a button starts, by the MSA option that is on: "Run All" creates the
// amplitudes alone while no option is on; the MSA buttons run nothing while none is on.
std::optional<PrepareCTFMode> prepareCTFModeOfButton(PrepareCTFButton button, bool eigenfilterOn, bool classifyOn);

// The replay of a stored run name: the mode replayed and the button it is replayed on; none for a
// name the page never stores.
struct PrepareCTFReplay {
    PrepareCTFMode mode;
    PrepareCTFButton button;
};
std::optional<PrepareCTFReplay> prepareCTFReplayOf(const std::string& stored);

// A counter: its range and value (values put by the program need not lie in the range).
struct PrepareCTFCounter {
    double minimum = 0, maximum = 0, value = 0;
};

struct PrepareCTFCounters {
    PrepareCTFCounter eigenImageNumber{2, 999, 10};
    PrepareCTFCounter iterationNumber{1, 999, 50};
    PrepareCTFCounter firstEigenImage{1, 999, 1};
    PrepareCTFCounter lastEigenImage{2, 1000, 5};
    PrepareCTFCounter nEigenImages{2, 999, 5};
    PrepareCTFCounter nClasses{1, 1000, 2};
};

// The page's values as the widgets hold them.
struct PrepareCTFSettings {
    std::string input;                 // the micrographs
    std::int64_t framesPerMovie = 0;   // header word 74 of the input's first record (0: none read)
    bool leftPaneVisible = true;
    bool mpiParallelisation = false;
    double mpiNodes = 10;
    bool mpiUseLocalFile = false;
    std::string mpiLocalFileName;
    bool filterMicrograph = true;
    double lfCutOffMicrograph = 0.2, remainingLFMicrograph = 0, hfCutOffMicrograph = 0.99;
    double lfCutOffAmplitudes = 0.03, remainingLFAmplitudes = 0, hfCutOffAmplitudes = 0.7;
    bool coarsenAmplitudes = false;
    double coaAmplSum = 2;
    bool msaEigenfilter = false, msaClassify = false;
    double msaRingMaskInner = 0.45, msaRingMaskOuter = 0.9;
    PrepareCTFCounters counters;
    std::string amplitudesFile;        // the text of the amplitude images' output field
};

// The settings a constructed page starts from: the defaults' values copied into the fields.
PrepareCTFSettings prepareCTFInitialSettings(const PrepareCTFStruct& d);

// pellanor's answers after the work-flow head, the last one "*". `eigenimages` is the name the
// eigenfilter-only guard read.
std::vector<std::string> prepareCTFAnswers(PrepareCTFMode mode, const PrepareCTFSettings& s, const PrepareCTFStruct& d,
                                           const std::string& eigenimages = {});

// "0210_CTF_CORRECT_INPUT_OPTION" after the results of a run are shown: the word of the result the
// CTF-correction page takes ("Run all" by the option that is on); empty when there is none.
std::string prepareCTFInputOption(PrepareCTFMode mode, bool eigenfilterOn, bool classifyOn);

// The follow-up buttons after the results of a run are shown.
struct PrepareCTFFollowUps {
    bool msaRunActive = false, msaOnlyActive = false;
};
PrepareCTFFollowUps prepareCTFFollowUps(PrepareCTFMode mode);

// The counters' limits from the input: `images` the number of images, `frames` the frames per
// movie. False (MSA options inactive, counters unchanged) below three images; otherwise the
// counters are limited to the number of micrographs t = images / max(frames, 1): the maxima of the
// number of eigenimages, the last eigenimage, the eigenimages used and the classes t, of the first
// eigenimage t - 1, the first four values clamped into their ranges (the classes stay).
bool prepareCTFInputLimits(PrepareCTFCounters& c, std::int64_t images, std::int64_t frames);

// The counters' callbacks.
void prepareCTFEigenImageNumberChanged(PrepareCTFCounters& c);
void prepareCTFFirstEigenImageChanged(PrepareCTFCounters& c);
void prepareCTFLastEigenImageChanged(PrepareCTFCounters& c);
void prepareCTFNEigenImagesChanged(PrepareCTFCounters& c);

// The number of classes of the reset from the input's image count n: 1 without a header; for n of
// 0 or less or 1 the classify option goes off (with its alert while the MSA options are active);
// n up to 10 gives n; above, n / N_MIN_PER_CLASS (20 when that is 0 or less), at least 1 and not
// above n.
struct PrepareCTFClassCount {
    double classes = 1;
    bool classifyOff = false;
    std::string alert;
};
PrepareCTFClassCount prepareCTFClassCount(bool haveHeader, std::int64_t images, std::int32_t nMinPerClass,
                                          bool msaOptionsActive);

// What the reset knows of the input.
struct PrepareCTFInputInfo {
    bool haveHeader = false;
    std::int64_t images = 0;   // header word 2 + 1 of the first record
    bool msaOptionsActive = false;
    std::int64_t frames = 0;   // header word 74 of the first record
};

// The reset to the defaults of one part (1 the filter section, 2 the MSA section, 3 both with the
// parallel fields and the choice of MSA option). The alert of the class count, if any, comes back.
// With an input of three images or more, the defaults of the eigenimage counts keep to the input's
// limits (prepareCTFInputLimits), so that no run asks for more eigenimages than there are
// micrographs; the number of classes is put in as the rule gives it.
std::string prepareCTFResetFromDefaults(int part, PrepareCTFSettings& s, const PrepareCTFStruct& d,
                                        std::int32_t nMinPerClass, const PrepareCTFInputInfo& input);

// Switching an MSA option: the other one goes off when this one comes on.
void prepareCTFSwitchEigenfilter(PrepareCTFSettings& s, bool on);
void prepareCTFSwitchClassify(PrepareCTFSettings& s, bool on);

// What the two options show.
struct PrepareCTFOptionLayout {
    bool msaGroup = false, eigenfilterGroup = false, classificationGroup = false;
    bool mpiScratchGroup = false, eigenimagesFile = false, eigenfilteredFile = false, classAveragesFile = false;
    std::string msaRunTooltip, msaOnlyLabel, msaOnlyTooltip, runAllLabel, runAllTooltip;
    // The radii the markers and rings are drawn at (0 while no option is on).
    bool ringsAtZero = true;
};
PrepareCTFOptionLayout prepareCTFOptionLayout(bool eigenfilterOn, bool classifyOn);
