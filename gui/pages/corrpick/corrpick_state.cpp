/*
 * Turns the pane values into an ordered list of page keys and plays such a list back into the
 * widgets. The restore builds its reader from the same list that is written, so both sides agree
 * on names and positions. It walks the keys in order, hands values to the page through the port,
 * and stops at the first required key it cannot use. What was handed over before a stop stays
 * applied. A stored run name then becomes the list of steps that brings its results back.
 */
#include "pages/corrpick/corrpick_state.h"

#include <algorithm>
#include <cmath>

#include "pages/corrpick/corrpick_logic.h"

// The order of these calls is the numbering that the restore relies on: radios() takes one key per
// button, so the symmetry choice fills 9 and 10, orientations is 11 and the find mode fills 16 to
// 18. A key added or moved here shifts the numbers after it, and restoreCorrelationPage must
// follow.
PageKeyWriter correlationPageKeys(const CorrelationPageValues& v, const std::string& runButtonName) {
    PageKeyWriter w(kCorrelationPage);
    w.text("title", kCorrelationMenuLabel);
    w.text("inputMicrograph", v.inputMicrograph);
    w.text("inputReferences", v.inputReferences);
    w.flag("mpiParallelisation", v.mpiParallelisation);
    w.whole("mpiNodes", v.mpiNodes);
    w.flag("resizeMicrographsButton", v.resize);
    w.whole("resizeMicrographsSummingParameterValue", v.summing);
    w.flag("filterMicrographsButton", v.filter);
    w.real("filterMicrographsCutOffValue", v.cutOff);
    w.radios("rotSymmReferencesButton_", 2, v.rotSymm);
    w.whole("rotSymmReferencesSpinner", v.orientations);
    for (int i = 0; i < 4; ++i) w.whole("objectParameters_" + std::to_string(i + 1), v.objectParameters[i]);
    w.radios("findParticlesButton_", 3, v.findMode);
    w.whole("locParticles_1", v.locParticles_1);
    w.whole("locParticles_21", v.locParticles_21);
    w.whole("locParticles_22", v.locParticles_22);
    w.runName(runButtonName);
    return w;
}

namespace {

bool inGroup(int group, std::initializer_list<int> groups) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

}  // namespace

CorrelationRestore restoreCorrelationPage(const std::string& projectFile, int group,
                                          const CorrelationRestorePort& port) {
    using W = CorrelationWidget;
    CorrelationRestore r;
    // Default values and an empty run name will do here, since the reader needs the list for its
    // key names and order.
    PageKeyReader keys(projectFile, correlationPageKeys(CorrelationPageValues{}, "").entries());
    const auto fail = [&](int ordinal) {
        r.failedAt = ordinal;
        return r;
    };
    // An unreadable number gives nullopt, which the callers turn into a stop, while a readable one
    // goes through restoredWhole with the widget's bounds.
    const auto whole = [&](int ordinal, double lo, double hi) -> std::optional<double> {
        const auto v = keys.whole(ordinal);
        if (!v) return std::nullopt;
        return restoredWhole(*v, lo, hi);
    };
    if (group != 0 && !keys.present(0)) return fail(0);
    if (!keys.present(1)) return fail(1);
    // The inputs must be present for every group, but they are handed over in the full load alone,
    // so a group's reset leaves the user's files as they are.
    if (group == 0) port.text(W::inputMicrograph, keys.text(1));
    if (!keys.present(2)) return fail(2);
    if (group == 0) port.text(W::inputReferences, keys.text(2));
    if (!keys.present(3)) return fail(3);
    const bool all = inGroup(group, {0, 4});
    if (all) port.flag(W::mpiParallelisation, keys.flag(3));
    const auto nodes = whole(4, 3, 9999);
    if (!nodes) return fail(4);
    if (all) port.value(W::mpiNodes, *nodes);

    const bool resizeGroup = inGroup(group, {0, 1, 4});
    if (!keys.present(5)) return fail(5);
    if (resizeGroup) port.flag(W::resize, keys.flag(5));
    const auto summing = whole(6, 2, 100);
    if (!summing) return fail(6);
    if (resizeGroup) port.value(W::summing, *summing);
    const bool filterGroup = inGroup(group, {0, 2, 4});
    if (!keys.present(7)) return fail(7);
    if (filterGroup) port.flag(W::filter, keys.flag(7));
    const auto cut = keys.real(8);
    if (!cut) return fail(8);
    if (filterGroup) port.value(W::cutOff, clampedCutOff(*cut));

    const bool find = inGroup(group, {0, 3, 4});
    if (find) {
        // Both buttons are first set without a callback, then the stored one is set with it.
        // Button 1 wins if both keys are on; with neither on, no callback fires.
        port.radioValue(W::rotSymm, 1, keys.flag(9));
        port.radioValue(W::rotSymm, 2, keys.flag(10));
        if (keys.flag(9)) port.radio(W::rotSymm, 1);
        else if (keys.flag(10)) port.radio(W::rotSymm, 2);
    }
    const auto orientations = whole(11, 2, 10000);
    if (!orientations) return fail(11);
    if (find) port.value(W::orientations, *orientations);
    constexpr W objects[] = {W::objectParameters_1, W::objectParameters_2, W::objectParameters_3,
                             W::objectParameters_4};
    for (int i = 0; i < 4; ++i) {
        const auto v = whole(12 + i, 0, 2147483647);
        if (!v) return fail(12 + i);
        if (find) port.value(objects[i], *v);
    }
    for (int i = 0; i < 3; ++i) port.radioValue(W::findParticles, i + 1, keys.flag(16 + i));
    const auto l1 = whole(19, 1, 2147483647);
    if (!l1) return fail(19);
    port.value(W::locParticles_1, *l1);
    // The bounds sit one below those of the range's end, so even the largest start leaves room for
    // an end above it.
    const auto l21 = whole(20, 1, 2147483646);
    if (!l21) return fail(20);
    port.value(W::locParticles_21, *l21);
    const auto l22 = whole(21, 2, 2147483647);
    if (!l22) return fail(21);
    port.value(W::locParticles_22, *l22);
    for (int i = 0; i < 3; ++i)
        if (keys.flag(16 + i)) {
            port.radio(W::findParticles, i + 1);
            break;
        }
    if (group == 0) {
        if (!keys.present(22)) return fail(22);
        r.run = keys.text(22);
    }
    r.ok = true;
    return r;
}

// A step is put in front when the later one needs its files: "findParticles" with resizing on and
// filtering off gives resize, then findParticles. The two result-pane runs start from runAll
// instead.
std::vector<CorrelationReplayStep> correlationReplay(const std::string& run, bool resizeOn, bool filterOn) {
    using S = CorrelationReplayStep;
    if (run == "runAll") return {S::runAll};
    if (run == "resizeMicrographs") return {S::resize};
    if (run == "filterMicrographs") {
        if (resizeOn) return {S::resize, S::filter};
        return {S::filter};
    }
    if (run == "findParticles") {
        std::vector<S> steps;
        if (resizeOn) steps.push_back(S::resize);
        if (filterOn) steps.push_back(S::filter);
        steps.push_back(S::findParticles);
        return steps;
    }
    if (run == "extractParticles") return {S::runAll, S::loadExtract};
    if (run == "removeParticles") return {S::runAll, S::loadExtract, S::loadRemove};
    return {};
}
