/*
 * Holds the values of the multi-reference alignment page, turns them into project file entries and
 * reads them back. A default state first derives its visibility and activity flags; afterwards a
 * radio choice made through a select method sets one flag of its set and rederives what depends on
 * it. pageKeys() fixes the order of the stored entries, and load() finds them again by position,
 * so the two must change together. load() assigns fields as it goes and stops at the first
 * required entry that is absent, keeping what it has already read and remembering the position.
 * reset() takes its values from the quorrin defaults instead.
 */
#include "pages/mra/mra_state.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <vector>

// These words are stored as the run name and looked up again as replay keys by mraPageLoad(), so
// changing one orphans projects already saved with it. Any other stored word that begins with
// "MRA-RUN" is replayed there as the plain alignment.
const char* const kMraRunGenerate = "generateReferences";
const char* const kMraRunExtract = "extractClassAverages";
const char* const kMraRunAlign = "MRA-RUN";
const char* const kMraRunAlignVolume = "MRA-RUN-GetFrom3DVolume";
const char* const kMraRunAlignClass = "MRA-RUN-SelectClassAverages";

namespace {

constexpr const char* kTitle = "Multi-Reference Alignment";
// Smallest gap kept between the two angular limits, and also the amount by which their span stays
// below a full turn: 360 - 0.1 = 359.9.
constexpr double kAngleStep = 0.1;

// Ordinals of the entries.
enum : int {
    // Each ordinal is the position of an entry as pageKeys() writes it, counted from 0. Inserting
    // an entry in one place but not the other shifts all later reads onto the wrong key.
    // mraPageLoad() also relies on oSource being 1: a load that stopped at 0 or 1 has not restored
    // the source.
    oTitle = 0, oSource, oVolume, oClass, oParticles, oOriginal, oReferences, oMpi, oNodes, oNumber,
    oRandom, oAsym, oTomo, oRefs, oThreshold, oMin, oMax, oSeed, oMirror, oAll, oOwn, oRotTrans,
    oRotFirst, oTransFirst, oTransOnly, oRotOnly, oBrute, oIterations, oCCF, oMCF, oShiftAll,
    oRotAll, oShiftSingle, oRotSingle, oInner, oOuter, oFilter, oLP, oLPCut, oBP, oBPLow, oBPHigh,
    oHP, oHPCut, oHPDrop, oRun
};

// The first button on of a set becomes the only one on; true when one was.
bool settle(std::initializer_list<bool*> set) {
    // With stored flags 0, 1, 1 the second stays on and the third is cleared. With no flag on,
    // nothing changes and the result is false, so the caller leaves the dependent flags as they
    // are.
    bool found = false;
    for (bool* b : set) {
        if (found) *b = false;
        else if (*b) found = true;
    }
    return found;
}

// Switches on the button at index `on` and clears the others. An index outside the set, including
// a negative mode cast to size_t by the callers, matches no button and clears them all.
void only(std::initializer_list<bool*> set, std::size_t on) {
    std::size_t i = 0;
    for (bool* b : set) *b = i++ == on;
}

}  // namespace

// The words are what the project file stores for the source, and mraSourceOfWord() compares
// against them, so both directions share this one table. MraSource::none gives an empty word.
const char* mraSourceWord(MraSource s) {
    switch (s) {
    case MraSource::volume: return "get3DVolumeFromFile";
    case MraSource::classAverages: return "selectFromClassAverages";
    case MraSource::file: return "getFromFile";
    case MraSource::none: break;
    }
    return "";
}

std::optional<MraSource> mraSourceOfWord(const std::string& word) {
    // MraSource::none is left out of the candidates, so an empty or unknown word yields no source
    // and a full load stops at that entry instead of clearing the choice.
    for (MraSource s : {MraSource::volume, MraSource::classAverages, MraSource::file})
        if (word == mraSourceWord(s)) return s;
    return std::nullopt;
}

// With no source chosen the generation group is used, the same as for a volume.
MraGroup mraGroupOf(MraSource s) {
    if (s == MraSource::classAverages) return MraGroup::selection;
    if (s == MraSource::file) return MraGroup::alignment;
    return MraGroup::generation;
}

long long mraLeadingInteger(const std::string& text) {
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE must be
    // wiped before the call.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // No digits were consumed: "abc" and an empty text count as 0, while "12abc" gives 12.
    if (end == text.c_str()) return 0;
    // Clamps to the int range although the result is a long long: "99999999999" becomes INT_MAX,
    // and a number too large even for strtoll ends at the same value.
    if (v > INT_MAX || (errno == ERANGE && v > 0)) return INT_MAX;
    if (v < INT_MIN || (errno == ERANGE && v < 0)) return INT_MIN;
    return v;
}

// Derives the shown and active flags from the members' initial radio choices, so that the two
// agree before any widget or load touches the state.
MraState::MraState() {
    projectionChanged();
    filterChanged();
    alignmentChanged();
}

// The word for the alignment mode, with "*" when no mode is on. Whether rotation or translation
// goes first is a separate choice and does not show here.
std::string MraState::alignMode() const {
    if (alignRotTrans) return "BOTH";
    if (alignTransOnly) return "TRANSLATIONAL";
    if (alignRotOnly) return "ROTATIONAL";
    if (alignBruteForce) return "BRUTE_FORCE";
    return "*";
}

// The name under which an alignment is stored tells where its references came from, which lets a
// later Load ask the matching chooser. A volume wins if both origins are set.
std::string MraState::alignmentRunName() const {
    if (fromVolume) return kMraRunAlignVolume;
    if (fromClassAverages) return kMraRunAlignClass;
    return kMraRunAlign;
}

void MraState::selectProjection(int mode) {
    only({&modeRandom, &modeAsymTriangle, &modeTomography}, static_cast<std::size_t>(mode));
    projectionChanged();
}

// Must run after each change of the three mode flags, since nothing else here updates these
// groups. With no mode on they keep their last state; tomography leaves mirrorBelowSeed alone
// because the mirror option is hidden then.
void MraState::projectionChanged() {
    if (modeRandom) {
        angularGroupShown = false;
        seedGroupShown = true;
        mirrorShown = true;
        mirrorBelowSeed = true;
    } else if (modeAsymTriangle) {
        angularGroupShown = false;
        seedGroupShown = false;
        mirrorShown = true;
        mirrorBelowSeed = false;
    } else if (modeTomography) {
        angularGroupShown = true;
        seedGroupShown = false;
        mirrorShown = false;
    }
}

void MraState::selectAlignment(int mode) {
    only({&alignRotTrans, &alignTransOnly, &alignRotOnly, &alignBruteForce}, static_cast<std::size_t>(mode));
    alignmentChanged();
}

// The order of rotation and translation matters just when both are aligned together, the iteration
// count just for brute force, and the radii wherever rotation is searched.
void MraState::alignmentChanged() {
    if (alignRotTrans) {
        orderActive = true, iterationsActive = false, radiusActive = true;
    } else if (alignTransOnly) {
        orderActive = false, iterationsActive = false, radiusActive = false;
    } else if (alignRotOnly) {
        orderActive = false, iterationsActive = false, radiusActive = true;
    } else if (alignBruteForce) {
        orderActive = false, iterationsActive = true, radiusActive = true;
    }
}

void MraState::selectFilter(int filter) {
    only({&filterLP, &filterBP, &filterHP}, static_cast<std::size_t>(filter));
    filterChanged();
}

// Activates the cut-off cells of the chosen filter alone. The values in the other cells are kept,
// so switching back shows them again.
void MraState::filterChanged() {
    if (filterLP) lpCellsActive = true, bpCellsActive = false, hpCellsActive = false;
    else if (filterBP) lpCellsActive = false, bpCellsActive = true, hpCellsActive = false;
    else if (filterHP) lpCellsActive = false, bpCellsActive = false, hpCellsActive = true;
}

void MraState::filterToggled() { filterGroupActive = filterReferences; }

// `min` tells which limit was just edited. A limit that meets or crosses the other is pulled back
// itself: with a maximum of 60, a minimum of 70 becomes 59.9. A span of 360 or more moves the
// other limit: a minimum of -200 with a maximum of 180 turns the maximum into 159.9.
void MraState::angularLimitChanged(bool min) {
    if (min) {
        if (angularLimitMin >= angularLimitMax) angularLimitMin = angularLimitMax - kAngleStep;
        else if (angularLimitMax - angularLimitMin >= 360) angularLimitMax = angularLimitMin + 360 - kAngleStep;
    } else {
        if (angularLimitMin >= angularLimitMax) angularLimitMax = angularLimitMin + kAngleStep;
        else if (angularLimitMax - angularLimitMin >= 360) angularLimitMin = angularLimitMax - 360 + kAngleStep;
    }
}

// Restores parameters, not the job: the source, the file names and the alignment number are
// untouched. An option word in the defaults that matches no case leaves the present choice
// standing.
void MraState::reset(const QuorrinStruct& q) {
    mpiNodes = 3;
    mpi = false;
    threshold = q.THRESHOLD_VALUE;
    numberOfReferences = q.N_REFERENCES;
    useMirrorViews = q.CREATE_MIRROR_REFERENCES == "YES";
    if (q.EULER_ANGLES_OPTION == "RANDOM") selectProjection(0);
    else if (q.EULER_ANGLES_OPTION == "ASYMMETRIC_TRIANGLE") selectProjection(1);
    else if (q.EULER_ANGLES_OPTION == "TOMOGRAPHY") selectProjection(2);
    angularLimitMin = q.TOMO_ANGULAR_START;
    angularLimitChanged(true);
    angularLimitMax = q.TOMO_ANGULAR_STOP;
    // The alignment parameters below are reset for the alignment group alone; in the other groups
    // they keep what they hold.
    if (group() != MraGroup::alignment) return;

    only({&alignAll, &alignOwn}, 0);
    // Four letters are enough to tell the modes apart, so "TRANSLATIONAL" is recognised by "TRAN".
    // A shorter word is compared whole.
    const std::string mode = q.MODE_ALIGNMENT.substr(0, 4);
    if (mode == "BOTH") selectAlignment(0);
    else if (mode == "TRAN") selectAlignment(1);
    else if (mode == "ROTA") selectAlignment(2);
    else if (mode == "BRUT") selectAlignment(3);
    // The partners of the three choices the defaults name: the other order, MCF, no filter.
    if (q.MODE_ROT_TRANS == "ROTATION_FIRST") only({&alignRotFirst, &alignTransFirst}, 0);
    else if (q.MODE_ROT_TRANS == "TRANSLATION_FIRST") only({&alignRotFirst, &alignTransFirst}, 1);
    alignIterations = q.MAX_ITERATION_ALIGN;
    if (q.MODE_CORRELATION == "CCF") only({&ccf, &mcf}, 0);
    else if (q.MODE_CORRELATION == "MCF") only({&ccf, &mcf}, 1);
    const std::string& f = q.FILTER_REFERENCE;
    // rfind with position 0 tests for a prefix. A word starting with "NO" switches filtering off,
    // and then none of the selectFilter() calls below matches, so the last chosen filter stays
    // selected while all cut-offs are still refreshed.
    filterReferences = f.rfind("NO", 0) != 0;
    filterToggled();
    if (f.rfind("LOW", 0) == 0) selectFilter(0);
    lpHFCutOff = q.HF_CUTOFF_LP;
    if (f.rfind("BAND", 0) == 0) selectFilter(1);
    bpLFCutOff = q.LF_CUTOFF_BP;
    bpHFCutOff = q.HF_CUTOFF_BP;
    if (f.rfind("CUT", 0) == 0) selectFilter(2);
    hpHFCutOff = q.HF_CUTOFF;
    hpDropOff = q.HF_DROPOFF;
    innerRadius = q.RADIUS_INNER;
    outerRadius = q.RADIUS_OUTER;
    maxShiftOverall = q.SHIFT_MAX_ALL;
    maxShiftSingle = q.SHIFT_MAX_ALIGN;
    maxRotOverall = q.ROTATE_MAX_ALL;
    maxRotSingle = q.ROTATE_MAX_ALIGN;
}

// Writes each entry whatever the source or the visible groups, so the layout never depends on the
// state. load() needs this: it calls the method on a default state just to get the list of keys.
PageKeyWriter MraState::pageKeys(const std::string& runButtonName) const {
    PageKeyWriter w(kPage);
    w.text("title", kTitle);
    w.text("choiceOfReferences", mraSourceWord(source));
    w.text("threeDVolumeFile", threeDVolumeFile);
    w.text("classAveragesFile", classAveragesFile);
    w.text("particlesFile", particlesFile);
    w.text("originalParticlesFile", originalParticlesFile);
    w.text("referencesFile", referencesFile);
    w.flag("mpiParallelisation", mpi);
    w.whole("mpiNodes", mpiNodes);
    w.text("alignmentNumber", alignmentNumber);
    w.flag("modeOfProjectionRandom", modeRandom);
    w.flag("modeOfProjectionAsymTriangle", modeAsymTriangle);
    w.flag("modeOfProjectionTomography", modeTomography);
    w.whole("numberOfReferences", numberOfReferences);
    w.real("threshold", threshold);
    w.real("angularLimitMin", angularLimitMin);
    w.real("angularLimitMax", angularLimitMax);
    w.whole("randomSeed", randomSeed);
    w.flag("useMirrorViews", useMirrorViews);
    w.flag("fourDOptionAlignAll", alignAll);
    w.flag("fourDOptionAlignOwn", alignOwn);
    w.flag("alignRotTrans", alignRotTrans);
    w.flag("alignRotFirst", alignRotFirst);
    w.flag("alignTransFirst", alignTransFirst);
    w.flag("alignTransOnly", alignTransOnly);
    w.flag("alignRotOnly", alignRotOnly);
    w.flag("alignBruteForce", alignBruteForce);
    w.whole("alignIterations", alignIterations);
    w.flag("CCFunction", ccf);
    w.flag("MCFunction", mcf);
    w.real("alignmentParametersMaxShiftOverall", maxShiftOverall);
    w.real("alignmentParametersMaxRotOverall", maxRotOverall);
    w.real("alignmentParametersMaxShiftSingle", maxShiftSingle);
    w.real("alignmentParametersMaxRotSingle", maxRotSingle);
    w.real("alignmentParametersInnerRadius", innerRadius);
    w.real("alignmentParametersOuterRadius", outerRadius);
    w.flag("filterReferencesButton", filterReferences);
    w.flag("filterReferencesLPFilter", filterLP);
    w.real("filterReferencesLPFilter_HFCutOff", lpHFCutOff);
    w.flag("filterReferencesBPFilter", filterBP);
    w.real("filterReferencesBPFilter_LFCutOff", bpLFCutOff);
    w.real("filterReferencesBPFilter_HFCutOff", bpHFCutOff);
    w.flag("filterReferencesHPFilter", filterHP);
    w.real("filterReferencesHPFilter_HFCutOff", hpHFCutOff);
    w.real("filterReferencesHPFilter_DropOff", hpDropOff);
    // The run name has to come last, where oRun expects it.
    w.runName(runButtonName);
    return w;
}

// With valuesOnly the title, source, file names and run name are not taken over, which suits a
// reset that brings back the last parameters without changing the inputs. Returns false at the
// first missing required entry; nothing is rolled back.
bool MraState::load(const std::string& projectFile, bool valuesOnly, std::string* run, long long* number) {
    // Cleared first, so a stop in an earlier load is not reported for this one; -1 after the call
    // means the load was complete.
    stoppedAt_ = -1;
    PageKeyReader r(projectFile, MraState().pageKeys("").entries());
    const auto stop = [this](int ordinal) {
        stoppedAt_ = ordinal;
        return false;
    };
    const auto required = [&](int ordinal) { return r.present(ordinal); };
    // Only the presence of the entry is tested. Text that is not a number gives 0 and does not
    // stop the load.
    const auto real = [&](int ordinal, double& field) {
        if (!required(ordinal)) return false;
        field = std::strtod(r.text(ordinal).c_str(), nullptr);
        return true;
    };
    // Reads a whole number into a double field, dropping a fraction: "12.7" gives 12.
    const auto whole = [&](int ordinal, double& field) {
        if (!required(ordinal)) return false;
        field = static_cast<double>(std::strtoll(r.text(ordinal).c_str(), nullptr, 10));
        return true;
    };

    if (!valuesOnly && !required(oTitle)) return stop(oTitle);
    if (!required(oSource)) return stop(oSource);
    if (!valuesOnly) {
        const std::optional<MraSource> s = mraSourceOfWord(r.text(oSource));
        if (!s) return stop(oSource);
        source = *s;
    }
    struct FileEntry {
        int ordinal;
        std::string* field;
        MraSource neededBy;
    };
    for (const FileEntry& f : {FileEntry{oVolume, &threeDVolumeFile, MraSource::volume},
                               FileEntry{oClass, &classAveragesFile, MraSource::classAverages},
                               FileEntry{oParticles, &particlesFile, MraSource::file},
                               FileEntry{oOriginal, &originalParticlesFile, MraSource::file},
                               FileEntry{oReferences, &referencesFile, MraSource::file}}) {
        // A file entry is required just when the source in force uses it: a project with
        // "getFromFile" needs the particles, original particles and references, but not the
        // volume. With valuesOnly the source is the one the page already has, as the stored one
        // was not taken.
        if (source == f.neededBy && !required(f.ordinal)) return stop(f.ordinal);
        if (!valuesOnly) *f.field = r.text(f.ordinal);
    }
    if (!required(oMpi)) return stop(oMpi);
    mpi = r.flag(oMpi);
    if (!whole(oNodes, mpiNodes)) return stop(oNodes);
    if (!required(oNumber)) return stop(oNumber);
    const long long n = mraLeadingInteger(r.text(oNumber));
    // The field is rewritten from the parsed number, so "7x" becomes "7" and a text without digits
    // becomes "0".
    alignmentNumber = std::to_string(n);
    // Handed out separately because selecting a source during the replay may propose a new number;
    // mraPageLoad() puts this one back once the replay has succeeded.
    if (number) *number = n;

    modeRandom = r.flag(oRandom), modeAsymTriangle = r.flag(oAsym), modeTomography = r.flag(oTomo);
    // Damaged or hand-edited entries may have several modes on; the first in page order wins
    // before the groups are derived from it.
    if (settle({&modeRandom, &modeAsymTriangle, &modeTomography})) projectionChanged();
    if (!whole(oRefs, numberOfReferences)) return stop(oRefs);
    if (!real(oThreshold, threshold)) return stop(oThreshold);
    if (!real(oMin, angularLimitMin)) return stop(oMin);
    if (!real(oMax, angularLimitMax)) return stop(oMax);
    if (!real(oSeed, randomSeed)) return stop(oSeed);
    if (!required(oMirror)) return stop(oMirror);
    useMirrorViews = r.flag(oMirror);
    alignAll = r.flag(oAll), alignOwn = r.flag(oOwn);
    settle({&alignAll, &alignOwn});
    alignRotTrans = r.flag(oRotTrans), alignRotFirst = r.flag(oRotFirst), alignTransFirst = r.flag(oTransFirst);
    // The order pair is settled apart from the four modes, since it refines alignRotTrans and does
    // not compete with it.
    settle({&alignRotFirst, &alignTransFirst});
    alignTransOnly = r.flag(oTransOnly), alignRotOnly = r.flag(oRotOnly), alignBruteForce = r.flag(oBrute);
    if (settle({&alignRotTrans, &alignTransOnly, &alignRotOnly, &alignBruteForce})) alignmentChanged();
    if (!whole(oIterations, alignIterations)) return stop(oIterations);
    ccf = r.flag(oCCF), mcf = r.flag(oMCF);
    settle({&ccf, &mcf});
    // Same order as the stored entries, so the position reported is that of the first one missing.
    for (auto [ordinal, field] : {std::pair{oShiftAll, &maxShiftOverall}, std::pair{oRotAll, &maxRotOverall},
                                  std::pair{oShiftSingle, &maxShiftSingle}, std::pair{oRotSingle, &maxRotSingle},
                                  std::pair{oInner, &innerRadius}, std::pair{oOuter, &outerRadius}})
        if (!real(ordinal, *field)) return stop(ordinal);
    if (!required(oFilter)) return stop(oFilter);
    filterReferences = r.flag(oFilter);
    filterToggled();
    filterLP = r.flag(oLP);
    if (!real(oLPCut, lpHFCutOff)) return stop(oLPCut);
    filterBP = r.flag(oBP);
    if (!real(oBPLow, bpLFCutOff)) return stop(oBPLow);
    if (!real(oBPHigh, bpHFCutOff)) return stop(oBPHigh);
    filterHP = r.flag(oHP);
    if (!real(oHPCut, hpHFCutOff)) return stop(oHPCut);
    if (!real(oHPDrop, hpDropOff)) return stop(oHPDrop);
    // The three filter flags lie between their own cut-offs in the key order, so they can be
    // settled only after the last of them has been read.
    if (settle({&filterLP, &filterBP, &filterHP})) filterChanged();
    if (valuesOnly) return true;
    if (!required(oRun)) return stop(oRun);
    // Filled in at the very end, so the caller's run name is unchanged when the load stops early.
    if (run) *run = r.text(oRun);
    return true;
}
