// The random start-up page's entries in the project file: the dump of every widget after a run and
// the load of all of them (with the replay of the stored run) or of one group.
#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/startup3d/startup_page.h"
#include "store/project_file.h"
#include "shell/globals.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/image_header.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Valuator.H>

namespace {

const char* const kStateTitle = "3D Reconstruction: Random Start-Up";

// `flag` and `radio` are stored alike as on or off. They part on a load: a flag may fire its
// callback at once, a radio is only set and its pair settled later.
enum class Kind { field, flag, radio, whole, real };

// One entry: its widget, how it is stored, the load types that restore it (bit per type 0, 1, 2,
// 4; `always` restored on every type) and whether an empty value ends the load.
struct Entry {
    std::string name;
    Fl_Widget* widget;
    Kind kind;
    unsigned types;
    bool required = true;
    bool always = false;
};

constexpr unsigned kFull = 1u << 0, kMultiple = 1u << 1, kSingle = 1u << 2, kBoth = 1u << 4;

// Fl_Spinner is a group and not an Fl_Valuator, and KorvexSpinner wraps another spinner, so both
// are tried by dynamic_cast first. The last cast is unchecked: the widget of any other whole or
// real entry has to be an Fl_Valuator.
double numberOf(const Entry& e) {
    if (auto* s = dynamic_cast<KorvexSpinner*>(e.widget)) return s->spinner()->value();
    if (auto* s = dynamic_cast<Fl_Spinner*>(e.widget)) return s->value();
    return static_cast<Fl_Valuator*>(e.widget)->value();
}

// Tries the widget kinds in the order of numberOf. FLTK's value() runs no callback, so a number
// set here triggers nothing on the page.
void setNumber(const Entry& e, double v) {
    if (auto* s = dynamic_cast<KorvexSpinner*>(e.widget)) s->spinner()->value(v);
    else if (auto* s = dynamic_cast<Fl_Spinner*>(e.widget)) s->value(v);
    else static_cast<Fl_Valuator*>(e.widget)->value(v);
}

// Appends the entries of one mode. An entry's place in the table is its ordinal in the project
// file, so one added or moved here shifts all that follow. The multiple mode has NumberOf3Ds in
// addition, 27 entries against 26, so the two blocks do not run parallel after that point.
void groupEntries(std::vector<Entry>& t, const StartupGroupWidgets& g, const std::string& prefix, unsigned types,
                  bool multiple) {
    const auto add = [&](const char* suffix, Fl_Widget* w, Kind k, bool always = false) {
        // An entry is restored by its own group's load, by a full one and by the load of both
        // groups: for the multiple mode 2 | 1 | 16 = 19. Radios are not required, so an empty one
        // does not end a load.
        t.push_back({prefix + suffix, w, k, types | kFull | kBoth, k != Kind::radio, always});
    };
    add("PrepareClassAveragesButton", g.prepareClassAveragesButton, Kind::flag);
    add("PrepareClassAveragesLFFilter", g.lowCut, Kind::real);
    add("PrepareClassAveragesHFFilter", g.highCut, Kind::real);
    add("RestrictEulerAnglesButton", g.restrictEulerAnglesButton, Kind::flag);
    add("First3DOnly", g.first3DOnly, Kind::radio);
    add("All3DVolumes", g.all3DVolumes, Kind::radio);
    add("Alpha", g.alpha, Kind::real);
    add("AlphaPlusMinus", g.alphaPlusMinus, Kind::real);
    add("Beta", g.beta, Kind::real);
    add("BetaPlusMinus", g.betaPlusMinus, Kind::real);
    add("AngularIncrementValue", g.angularIncrement, Kind::real);
    add("BetaStayAwayValue", g.betaStayAway, Kind::real);
    add("RefinementIterationsSpinner", g.startupIterations, Kind::whole);
    if (multiple) add("NumberOf3Ds", g.numberOf3Ds, Kind::whole);
    add("HammingWindowValue", g.hamming, Kind::real);
    add("ObjectSizeValue", g.objectSize, Kind::real);
    add("FilterHFCutButton", g.filterHFCutButton, Kind::flag);
    // This key can't go through `add`, which puts the prefix first: with the prefix it would start
    // "multiple3DStartup", but it reads "multiple3DFilterStartupHFCut".
    t.push_back({std::string(multiple ? "multiple" : "single") + "3DFilterStartupHFCut", g.filterHFCut, Kind::real,
                 types | kFull | kBoth});
    add("ThreeDAutoMaskingButton", g.autoMaskingButton, Kind::flag);
    add("LowpassParameterValue", g.lowpassParameter, Kind::real);
    add("ThresholdValue", g.threshold, Kind::real);
    add("RefinementOptionsButton", g.refinementOptionsButton, Kind::flag);
    add("IterationsSpinner", g.iterations, Kind::whole);
    add("AnchorSetSpinner", g.anchorSets, Kind::whole);
    // With `always` the value is set on each load type, but its callback runs only when the type
    // also covers this group.
    add("IgnoreERRAR", g.ignoreErrar, Kind::flag, true);
    add("IgnoreERR3D", g.ignoreErr3d, Kind::flag);
    add("AlignToReprojectionsButton", g.alignToReprojections, Kind::flag);
}

// The 62 entries from 000 in order (000 the title, 061 the run name are not widgets).
std::vector<Entry> entries(Korvex3DReconstructionStartUpMiddle* m) {
    // The ordinals are 0 to 6 for the title, inputs, parallel run and mode, 7 to 33 for the
    // multiple mode, 34 to 59 for the single one, 60 for the threshold and 61 for the run's name.
    // The load reads the mode from 5 and 6 by number and takes the last entry as the run's name,
    // so a new order here has to be followed there.
    auto* l = threeDReconstructionStartUpLeftBox;
    std::vector<Entry> t;
    t.push_back({"title", nullptr, Kind::field, 0});
    t.push_back({"inputMultiple3D", l->inputMultiple3D, Kind::field, kFull});
    t.push_back({"inputSingle3D", l->inputSingle3D, Kind::field, kFull});
    t.push_back({"mpiParallelisation", l->mpiParallelisation, Kind::flag, kFull | kBoth});
    t.push_back({"mpiNodes", l->mpiNodes, Kind::whole, kFull | kBoth});
    t.push_back({"startupModeMultiple3DButton", m->startupModeMultiple3DButton, Kind::radio, kFull, false});
    t.push_back({"startupModeSingle3DButton", m->startupModeSingle3DButton, Kind::radio, kFull, false});
    groupEntries(t, m->multiple3DStartup, "multiple3DStartup", kMultiple, true);
    groupEntries(t, m->single3DStartup, "single3DStartup", kSingle, false);
    t.push_back({"surfaceViewsThresholdValue", m->surfaceViewsThresholdValue, Kind::real, 0, true, true});
    t.push_back({"runButtonName", nullptr, Kind::field, kFull});
    return t;
}

// Load type n becomes bit n, so type 2 gives 1u << 2 = 4. An unknown type such as 3 gives 0, which
// matches no entry: such a load sets the `always` entries alone.
unsigned typeBit(int type) {
    switch (type) {
    case 0: return kFull;
    case 1: return kMultiple;
    case 2: return kSingle;
    case 4: return kBoth;
    default: return 0;
    }
}

// Setting a value in FLTK runs no callback, so the load calls it by hand with the widget's own
// user data, as a click would.
void fire(Fl_Widget* w) { w->do_callback(w, w->user_data()); }

// Two radios of one group as read: the first set one becomes the only one, with its callback.
void settleRadios(Fl_Button* a, Fl_Button* b) {
    // With neither radio set nothing changes and no callback runs; with both set, `a` wins.
    for (Fl_Button* r : {a, b})
        if (r->value()) {
            r->setonly();
            fire(r);
            return;
        }
}

// The page's dump in the writer's order: the title, the widgets, the run's name; its entries are
// the layout a load reads.
PageKeyWriter startupPageKeys(Korvex3DReconstructionStartUpMiddle* m, const char* runButtonName) {
    PageKeyWriter keys(kStartupPage);
    for (const Entry& e : entries(m)) {
        if (!e.widget) {
            if (e.name == "title") keys.text(e.name, kStateTitle);
            else keys.runName(runButtonName ? runButtonName : "");
            continue;
        }
        switch (e.kind) {
        case Kind::field: {
            // A name whose file is gone is stored empty. If it is the input of the stored mode, a
            // later full load ends there.
            const std::string name = static_cast<KorvexInpFile*>(e.widget)->text();
            keys.text(e.name, korvexFileExists(name) ? name : "");
            break;
        }
        case Kind::flag:
        case Kind::radio: keys.flag(e.name, static_cast<Fl_Button*>(e.widget)->value() != 0); break;
        case Kind::whole: keys.whole(e.name, numberOf(e)); break;
        case Kind::real: keys.real(e.name, numberOf(e)); break;
        }
    }
    return keys;
}

}  // namespace

bool Korvex3DReconstructionStartUpMiddle::dumpToProjectFile(const char* runButtonName) {
    // A failed store returns before the Load button is touched.
    if (!storePageKeys(projectFile, startupPageKeys(this, runButtonName))) return false;
    if (loadButton) loadButton->activate();
    return true;
}

// Walks the table in ordinal order and sets each widget whose entry carries the bit of `type`. An
// early false leaves the widgets set up to then with their new values. `run` is filled by a full
// load alone.
bool Korvex3DReconstructionStartUpMiddle::restoreFromProjectFile(int type, std::string& run) {
    const std::vector<Entry> table = entries(this);
    // The writer runs here just for its layout: reader and dump take their keys from the same
    // table, so the ordinals agree. The empty run name is not stored.
    PageKeyReader read(projectFile, startupPageKeys(this, "").entries());
    const unsigned bit = typeBit(type);
    auto* l = threeDReconstructionStartUpLeftBox;
    // A full load needs the input of the stored run's mode; the other mode's may be empty.
    const bool storedSingle = read.flag(6) && !read.flag(5);
    // The stored flags decide, since the page's own radios may still show the other mode at this
    // point.
    const Fl_Widget* optionalInput = storedSingle ? static_cast<Fl_Widget*>(l->inputMultiple3D) : l->inputSingle3D;
    // Stops one short of the end: the last entry is the run's name, read after the loop.
    for (std::size_t i = 0; i + 1 < table.size(); ++i) {
        const Entry& e = table[i];
        const int ordinal = static_cast<int>(i);
        const std::string value = read.text(ordinal);
        const bool title = e.widget == nullptr;
        // The title ends a partial load, the inputs a full one; the others end every load.
        const bool ends = title ? type != 0
                                : (e.kind == Kind::field ? type == 0 && e.widget != optionalInput : e.required);
        // This test comes before the one on types, so an empty required value ends the load even
        // where this type would not set the entry. A type 1 load, for one, returns false at an
        // empty Alpha of the single mode.
        if (value.empty() && ends) return false;
        if (title) continue;
        const bool restored = (e.types & bit) != 0;
        if (!restored && !e.always) continue;
        switch (e.kind) {
        case Kind::field: static_cast<KorvexInpFile*>(e.widget)->text(value); break;
        case Kind::flag:
            static_cast<Fl_Button*>(e.widget)->value(read.flag(ordinal) ? 1 : 0);
            // The parallel flag fires one of its two radios in either case, so that the nodes row
            // follows. Other flags fire only if the type covers them and their own visible() is
            // set, which says nothing about their parents.
            if (e.widget == l->mpiParallelisation) {
                fire(read.flag(ordinal) ? l->mpiParallelisation : l->mpiSingleProcessorButton);
            } else if (restored && e.widget->visible()) {
                fire(e.widget);
            }
            break;
        // No callback yet: the pair can be settled only once both radios are read.
        case Kind::radio: static_cast<Fl_Button*>(e.widget)->value(read.flag(ordinal) ? 1 : 0); break;
        case Kind::whole:
            // Text that does not read as a number leaves the widget's value as it was.
            if (const auto v = pageKeyReadWhole(value)) setNumber(e, static_cast<double>(*v));
            break;
        case Kind::real:
            if (const auto v = pageKeyReadReal(value)) setNumber(e, *v);
            break;
        }
        if (!restored) continue;
        // This radio is the second of its pair in the table, so both hold their stored values by
        // now; the same goes for the all3DVolumes radios below.
        if (e.widget == startupModeSingle3DButton) {
            // The mode's callback resets the page; the stored parallel run is then set again.
            const bool mpi = l->mpiParallelisation->value() != 0;
            const double nodes = l->mpiNodes->value();
            settleRadios(startupModeMultiple3DButton, startupModeSingle3DButton);
            l->mpiNodes->value(nodes);
            fire(mpi ? l->mpiParallelisation : l->mpiSingleProcessorButton);
        } else if (e.widget == multiple3DStartup.all3DVolumes) {
            settleRadios(multiple3DStartup.first3DOnly, multiple3DStartup.all3DVolumes);
        } else if (e.widget == single3DStartup.all3DVolumes) {
            settleRadios(single3DStartup.first3DOnly, single3DStartup.all3DVolumes);
        }
    }
    if (type == 0) run = read.text(static_cast<int>(table.size()) - 1);
    return true;
}

// A full load goes through loadPage with the restore and the replays; a partial one sets widgets
// and replays nothing.
bool Korvex3DReconstructionStartUpMiddle::loadFromProjectFile(int type) {
    if (type == 0) return loadPage(startupPageLoad());
    std::string run;
    return restoreFromProjectFile(type, run);
}

const PageLoad& startupPageLoad() {
    // Built once, on the first call. The lambdas look up the middle box each time they run, so no
    // pointer to a page is kept.
    static const PageLoad load = [] {
        PageLoad l;
        l.page = kStartupPage;
        l.restore = [](std::string& run) {
            auto* m = threeDReconstructionStartUpMiddleBox;
            return m && m->restoreFromProjectFile(0, run);
        };
        const auto runAll = [] {
            return Korvex3DReconstructionStartUpRunAll(threeDReconstructionStartUpMiddleBox->threeDRunAllButton, true);
        };
        l.replay["threeDRunAllButton"] = runAll;
        for (const Recalculation r : {Recalculation::surfaceViews, Recalculation::maskAndSurfaceViews,
                                      Recalculation::filterMaskAndSurfaceViews})
            l.replay[recalculationRunName(r)] = [runAll, r] {
                // Replays the full run first, and the recalculation only if that succeeded.
                // `runAll` is captured by copy because the local ends with this initializer.
                return runAll() && Korvex3DReconstructionStartUpRecalculate(
                                       r, threeDReconstructionStartUpMiddleBox->threeDReRunMenuButton, true);
            };
        return l;
    }();
    return load;
}
