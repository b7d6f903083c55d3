// The multi-reference alignment page as plain data: the values of its file and parameter panes,
// the rules that tie them together (which group the reference source shows, the projection mode,
// the alignment mode, the reference filter, the tomographic angle pair), the resets of its
// "Automatic" and "Default" buttons, and its page entries in the project file. The widgets files
// only show this state and call these rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pages/common/page_keys.h"
#include "pages/mra/quorrin_struct.h"

// Where the references come from (the file pane's "Choice of references").
enum class MraSource { none, volume, classAverages, file };

// The stored word of a source ("get3DVolumeFromFile", "selectFromClassAverages", "getFromFile";
// empty for none) and back (nothing for any other word).
const char* mraSourceWord(MraSource s);
std::optional<MraSource> mraSourceOfWord(const std::string& word);

// The group of the parameter pane a source shows.
enum class MraGroup { generation, selection, alignment };
MraGroup mraGroupOf(MraSource s);

// The run words the page stores as "runButtonName".
extern const char* const kMraRunGenerate;    // "generateReferences"
extern const char* const kMraRunExtract;     // "extractClassAverages"
extern const char* const kMraRunAlign;       // "MRA-RUN"
extern const char* const kMraRunAlignVolume; // "MRA-RUN-GetFrom3DVolume"
extern const char* const kMraRunAlignClass;  // "MRA-RUN-SelectClassAverages"

struct MraState {
    static constexpr int kPage = 19;

    // ---- file pane ----
    MraSource source = MraSource::classAverages;
    std::string threeDVolumeFile, classAveragesFile, particlesFile, originalParticlesFile, referencesFile;
    std::string alignedParticlesOutput;
    bool mpi = false;                 // "Yes" of the parallel mode ("No" otherwise)
    double mpiNodes = 10;             // 2 to 100

    // ---- parameter pane ----
    std::string alignmentNumber;
    bool numberTyped = false;         // the user typed the number since the last alignment run
    bool modeRandom = false, modeAsymTriangle = true, modeTomography = false;
    double numberOfReferences = 1;    // 1 to 100
    double threshold = 0;
    double angularLimitMin = 1, angularLimitMax = 1;   // -360 to 360, step 0.1
    double randomSeed = 1;            // 1 to 2147483647 (a typed 0 is kept)
    bool useMirrorViews = true;
    bool alignAll = true, alignOwn = false;
    bool alignRotTrans = true, alignRotFirst = true, alignTransFirst = false;
    bool alignTransOnly = false, alignRotOnly = false, alignBruteForce = false;
    double alignIterations = 1;       // 1 to 2147483647
    bool ccf = true, mcf = false;
    double maxShiftOverall = 0.2, maxRotOverall = 180, maxShiftSingle = 0.05, maxRotSingle = 180;
    double innerRadius = 0, outerRadius = 0.7;
    bool filterReferences = true;
    bool filterLP = true, filterBP = false, filterHP = false;
    double lpHFCutOff = 0.7, bpLFCutOff = 0.7, bpHFCutOff = 0.7, hpHFCutOff = 0.7, hpDropOff = 0.1;

    // ---- what the widgets show (follows the rules below) ----
    bool angularGroupShown = false, seedGroupShown = false, mirrorShown = true;
    bool mirrorBelowSeed = false;     // the check button's row: below the seed row, or the angle row
    bool orderActive = true, iterationsActive = false, radiusActive = true;
    bool filterGroupActive = true;
    bool lpCellsActive = true, bpCellsActive = false, hpCellsActive = false;

    // ---- the page's answer flags of the last reference run ----
    bool fromVolume = false, fromClassAverages = false;

    MraState();

    MraGroup group() const { return mraGroupOf(source); }
    // The word of the alignment mode: "BOTH", "TRANSLATIONAL", "ROTATIONAL", "BRUTE_FORCE"; "*"
    // when no mode is set.
    std::string alignMode() const;
    // The run word of an alignment, from the answer flags.
    std::string alignmentRunName() const;

    // ---- the rules: each makes its button the only one of its set, then follows ----
    void selectProjection(int mode);   // 0 Random, 1 Asymmetric triangle, 2 Tomography
    void projectionChanged();          // the shown widgets follow the projection mode
    void selectAlignment(int mode);    // 0 both, 1 translational, 2 rotational, 3 brute force
    void alignmentChanged();
    void selectFilter(int filter);     // 0 low-pass, 1 band-pass, 2 cut-off
    void filterChanged();
    void filterToggled();              // "Filter references" on or off
    // The tomographic pair after a change of Min (min true) or Max: the field edited wins, min
    // stays below max and the span below 360 degrees; the step is 0.1.
    void angularLimitChanged(bool min);

    // ---- resets ----
    // "Automatic": the generation values and the parallel mode, and the alignment values while
    // the alignment group is shown.
    void reset(const QuorrinStruct& q);

    // ---- page entries ----
    // The 46 entries, the run's word last.
    PageKeyWriter pageKeys(const std::string& runButtonName) const;
    // The load: the entries in their order; false at the first required entry that is empty or
    // a word that names nothing (the values set before it stay). A full load gives the stored run
    // word in `run` and the stored alignment number in `number`; a values-only load leaves the
    // source and the file names alone.
    bool load(const std::string& projectFile, bool valuesOnly, std::string* run = nullptr,
              long long* number = nullptr);
    int loadStoppedAt() const { return stoppedAt_; }

private:
    int stoppedAt_ = -1;
};

// The leading decimal integer of a text (blanks, a sign, digits); 0 when there is none,
// saturated at the 32-bit range: how the page reads its alignment number.
long long mraLeadingInteger(const std::string& text);
