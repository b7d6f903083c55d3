/*
 * Saves the refinement settings as an ordered list of page keys and restores them from it. One
 * table drives both directions: the dump walks it to write each field, and the load walks it in
 * the same order, counting ordinals, so the two agree on the layout. Each table entry also carries
 * bits for the load types that restore it. A page reset puts the automatic values in first and
 * then lets a load overwrite them, so whatever the load does not reach keeps its automatic value.
 */
#include "pages/refine3d/refine_state.h"

#include <vector>

const char* const kRefineStateTitle = "3D Reconstruction: Refinement using Anchor Set(s)";

namespace {

// The kind decides the cast of the untyped field pointer: text is a std::string, flag a bool, and
// both whole and real are doubles. A whole number differs from a real one only in how it is
// written and read.
enum class Kind { text, flag, whole, real };

// Which load types restore an entry.
constexpr unsigned kAll = 1u << 0, kMulti = 1u << 1, kSingle = 1u << 2, kFirst = 1u << 3, kEvery = 1u << 4;

struct Entry {
    std::string name;
    Kind kind;
    // A mask of the bits above; an entry is restored when it shares the bit that typeBit gives for
    // the load.
    unsigned types;
    std::function<void*(RefineSettings&)> field;   // a std::string*, bool* or double*
    bool checked = true;                           // an empty value ends the load
};

template <typename T>
std::function<void*(RefineSettings&)> at(T RefineSettings::*m) {
    // The return type drops the member's type, so nothing checks it against the entry's kind. A
    // kind that does not match the member would make the later static_cast read or write the wrong
    // type.
    return [m](RefineSettings& s) -> void* { return &(s.*m); };
}
template <typename T>
std::function<void*(RefineSettings&)> at(RefineGroup RefineSettings::*g, T RefineGroup::*m) {
    // Two steps, first the group and then the member, so one member pointer serves both the
    // multiple and the single group.
    return [g, m](RefineSettings& s) -> void* { return &((s.*g).*m); };
}

const std::vector<Entry>& entries() {
    static const std::vector<Entry> t = [] {
        std::vector<Entry> v;
        // M is 1 + 2 + 8 = 11 and S is 1 + 4 + 8 = 13. A single-group load has bit 4, so 13 & 4
        // lets an S entry through while 11 & 4 is 0 and an M entry is passed over.
        const unsigned M = kAll | kMulti | kFirst, S = kAll | kSingle | kFirst;
        v.push_back({"input", Kind::text, kAll, at(&RefineSettings::input)});
        v.push_back({"input3D", Kind::text, kAll, at(&RefineSettings::input3D)});
        v.push_back({"mpiParallelisation", Kind::flag, kAll | kFirst, at(&RefineSettings::mpi)});
        v.push_back({"mpiNodes", Kind::whole, kAll | kFirst, at(&RefineSettings::nodes)});
        // The two radios have no field because both stand for the one bool `single`; the dump and
        // the load handle them by name.
        v.push_back({"refineModeButton_1", Kind::flag, kAll, nullptr, false});
        v.push_back({"refineModeButton_2", Kind::flag, kAll, nullptr, false});
        v.push_back({"number3DVolumesSpinner", Kind::whole, kAll, at(&RefineSettings::volumeNumber)});
        const auto single = &RefineSettings::singleGroup, multi = &RefineSettings::multiple;
        v.push_back({"number3DIterationsSingleSpinner", Kind::whole, S, at(single, &RefineGroup::iterations)});
        v.push_back({"number3DFirstIterationSingleSpinner", Kind::whole, S, at(single, &RefineGroup::firstIteration)});
        v.push_back({"number3DIterationsMultipleSpinner", Kind::whole, M, at(multi, &RefineGroup::iterations)});
        v.push_back({"number3DFirstIterationMultipleSpinner", Kind::whole, M, at(multi, &RefineGroup::firstIteration)});
        const auto group = [&v](const char* p, RefineGroup RefineSettings::*g, unsigned types, bool multiple) {
            const auto add = [&](const char* suffix, Kind k, auto member) {
                v.push_back({std::string(p) + suffix, k, types, at(g, member)});
            };
            // The two groups list shared rows in a different order: anchor sets and angular
            // increment lead in the single group but follow the align button in the multiple one.
            // An entry's place here is its ordinal, so moving one shifts all those after it.
            if (multiple) {
                add("3DRefineRestrictEulerAnglesButton", Kind::flag, &RefineGroup::restrict);
                add("3DRefineAlpha", Kind::real, &RefineGroup::alpha);
                add("3DRefineAlphaPlusMinus", Kind::real, &RefineGroup::alphaPlusMinus);
                add("3DRefineBeta", Kind::real, &RefineGroup::beta);
                add("3DRefineBetaPlusMinus", Kind::real, &RefineGroup::betaPlusMinus);
                add("3DRefineMinimalNumberOf3Ds", Kind::whole, &RefineGroup::minimalNumberOf3Ds);
                add("MinFractionOfImagesPer3D", Kind::real, &RefineGroup::minFractionPer3D);
            } else {
                add("3DRefineAnchorSetSpinner", Kind::whole, &RefineGroup::anchorSets);
                add("3DRefineAngularIncrementValue", Kind::real, &RefineGroup::angularIncrement);
                add("3DRefineRestrictEulerAnglesButton", Kind::flag, &RefineGroup::restrict);
                add("3DRefineAlpha", Kind::real, &RefineGroup::alpha);
                add("3DRefineAlphaPlusMinus", Kind::real, &RefineGroup::alphaPlusMinus);
                add("3DRefineBeta", Kind::real, &RefineGroup::beta);
                add("3DRefineBetaPlusMinus", Kind::real, &RefineGroup::betaPlusMinus);
            }
            add("3DRefineHammingWindowValue", Kind::real, &RefineGroup::hamming);
            add("3DRefineObjectSizeValue", Kind::real, &RefineGroup::objectSize);
            add("3DFilterHFCutButton", Kind::flag, &RefineGroup::lowPass);
            add("3DFilterHFCut", Kind::real, &RefineGroup::lowPassCut);
            add("3DRefineBandpassValue1", Kind::real, &RefineGroup::bandLow);
            add("3DRefineBandpassValue2", Kind::real, &RefineGroup::bandHigh);
            add("3DRefineLowpassParameterValue", Kind::real, &RefineGroup::maskParameter);
            add("3DRefineThresholdValue", Kind::real, &RefineGroup::maskThreshold);
            add("3DRefineAlignToReprojectionsButton", Kind::flag, &RefineGroup::align);
            if (multiple) {
                add("3DRefineAnchorSetSpinner", Kind::whole, &RefineGroup::anchorSets);
                add("3DRefineAngularIncrementValue", Kind::real, &RefineGroup::angularIncrement);
            }
            add("3DRefineExcludeClassAveragesButton", Kind::flag, &RefineGroup::exclude);
            add("3DRefineArErrorButton", Kind::flag, &RefineGroup::arError);
            add("3DRefineThreeDErrorButton", Kind::flag, &RefineGroup::threeDError);
            add("3DRefinePercentageValue", Kind::real, &RefineGroup::percentage);
            if (multiple) {
                add("3DStartupIterationsFinal3DButton", Kind::flag, &RefineGroup::withinEach);
                add("3DStartupIterationsFinal3D", Kind::whole, &RefineGroup::withinEachIterations);
            }
        };
        group("multiple", multi, M, true);
        group("single", single, S, false);
        // Carries all five bits, so it is restored by every load type that gets this far.
        v.push_back({"surfaceViewsThresholdValue", Kind::real, kAll | kMulti | kSingle | kFirst | kEvery,
                     at(&RefineSettings::surfaceThreshold)});
        return v;
    }();
    return t;
}

unsigned typeBit(int type) {
    switch (type) {
    case kRefineLoadAll: return kAll;
    case kRefineLoadMultiple: return kMulti;
    case kRefineLoadSingle: return kSingle;
    case kRefineLoadFirstShow: return kFirst;
    default: return kEvery;
    }
}

// The rules a click on a restored button runs.
void afterButton(RefineSettings& s, const std::string& name) {
    // Flags outside the groups land on the single group here, which does no harm since their names
    // match neither test below.
    RefineGroup& g = name.rfind("multiple", 0) == 0 ? s.multiple : s.singleGroup;
    if (name.find("ExcludeClassAveragesButton") != std::string::npos) exclusionBoxClicked(g);
    else if (name.find("ErrorButton") != std::string::npos) errorBoxClicked(g);
}

}  // namespace

PageKeyWriter refinePageKeys(const RefineSettings& s, const std::string& runName) {
    PageKeyWriter w(kRefinePage);
    w.text("title", kRefineStateTitle);
    RefineSettings values = s;   // the table reaches the fields through a modifiable record
    for (const Entry& e : entries()) {
        if (!e.field) {
            // Exactly one of the two radios is written as on, whatever the settings.
            w.flag(e.name, e.name == "refineModeButton_2" ? s.single : !s.single);
            continue;
        }
        void* p = e.field(values);
        switch (e.kind) {
        case Kind::text: w.text(e.name, *static_cast<std::string*>(p)); break;
        case Kind::flag: w.flag(e.name, *static_cast<bool*>(p)); break;
        case Kind::whole: w.whole(e.name, *static_cast<double*>(p)); break;
        case Kind::real: w.real(e.name, *static_cast<double*>(p)); break;
        }
    }
    w.runName(runName);
    return w;
}

PageKeyEntries refinePageEntries(const RefineSettings& s, const std::string& runName) {
    return refinePageKeys(s, runName).entries();
}

RefineLoadResult loadRefineEntries(RefineSettings& s, int type,
                                   const std::function<std::string(const std::string&)>& read) {
    PageKeyReader reader(refinePageEntries(RefineSettings{}, ""), read);
    return loadRefineEntries(s, type, reader);
}

RefineLoadResult loadRefineEntries(RefineSettings& s, int type, PageKeyReader& read) {
    RefineLoadResult r;
    const unsigned bit = typeBit(type);
    // The layout is the writer's: the title, the table's entries in order, the run's name.
    if (type != kRefineLoadAll && !read.present(0)) return r;
    // Ordinal 0 is the title, the 56 table entries take 1 to 56, and the run's name is left at 57.
    int ordinal = 1;
    bool multipleSet = false, singleSet = false;
    for (const Entry& e : entries()) {
        const std::string& value = read.text(ordinal++);
        // Checked before the type filter, so an empty entry of a group that is not being loaded
        // also ends the load. With a single-group load, an empty "multiple3DRefineAlpha" stops it
        // after the single iteration rows are restored but before the single group's parameters.
        if (value.empty() && e.checked) return r;
        if (!(e.types & bit)) continue;
        if (!e.field) {
            (e.name == "refineModeButton_1" ? multipleSet : singleSet) = pageKeyFlagOn(value);
            if (e.name == "refineModeButton_2") {
                // Judged by the second radio alone. If both radios are on, single wins; if neither
                // is, the mode stays as it was.
                r.modeStored = !value.empty();
                if (multipleSet) s.single = false;
                if (singleSet) s.single = true;
            }
            continue;
        }
        void* p = e.field(s);
        switch (e.kind) {
        case Kind::text: *static_cast<std::string*>(p) = value; break;
        case Kind::flag:
            *static_cast<bool*>(p) = pageKeyFlagOn(value);
            // Runs while later flags still hold their old values. A change the rule makes to one
            // of those is overwritten when its own entry is restored.
            afterButton(s, e.name);
            break;
        // Text that yields no number becomes 0 and does not stop the load; only an empty value
        // does.
        case Kind::whole: *static_cast<double*>(p) = double(pageKeyReadWhole(value).value_or(0)); break;
        case Kind::real: *static_cast<double*>(p) = pageKeyReadReal(value).value_or(0); break;
        }
    }
    if (type == kRefineLoadAll) r.runName = read.text(ordinal);
    // A full load without a stored run's name counts as incomplete, although every field has been
    // restored by then.
    r.complete = type != kRefineLoadAll || !r.runName.empty();
    return r;
}

RefineReplay refineReplayOf(const std::string& runName) {
    if (runName == "threeDRunAllButton") return RefineReplay::run;
    if (runName == "surfaceViewsRun") return RefineReplay::runAndSurface;
    if (runName == "maskAndSurfaceViewsRun") return RefineReplay::runAndMask;
    if (runName == "filterMaskAndSurfaceViewsRun") return RefineReplay::runAndFilter;
    return RefineReplay::none;
}

bool resetRefinePage(RefineSettings& s, const DarmeskStruct& d, int type, bool fromProjectFile,
                     const std::function<std::string(const char*)>& readKey,
                     const std::function<std::string(const std::string&)>& readPageKey) {
    // Kept in a local because the load below may overwrite both first iterations.
    const double n = double(firstFreeIteration(readKey));
    s.multiple.firstIteration = s.singleGroup.firstIteration = n;
    // Must precede the load, or the automatic values would replace the restored ones.
    resetRefineValues(s, d, type == kRefineLoadFirstShow);
    if (fromProjectFile && !loadRefineEntries(s, type, readPageKey).complete) return false;
    // With n = 5 and a stored first iteration of 3, the page shows 5; with n = 1 the stored 3
    // stays.
    if (n >= 2) s.multiple.firstIteration = s.singleGroup.firstIteration = n;
    return true;
}
