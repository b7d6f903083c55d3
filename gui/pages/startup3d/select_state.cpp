/*
 * Writes the selection page's settings as a fixed sequence of page keys and restores them by
 * group. The reader takes its key list from selectPageKeys and addresses entries by the ordinals
 * below, so the writer's call order and the enum must change together. Reading stops at the first
 * missing required entry and reports its ordinal in SelectLoad.
 */
#include "pages/startup3d/select_state.h"

namespace {

// Ordinals of the entries.
enum : int {
    // Each ordinal is the position of an entry in selectPageKeys, from 0 to 20. An entry added to
    // only one of the two lists shifts the rest, and values would land in the wrong fields.
    oTitle = 0, oInput, oSelfSearch, oBeta, oIncrement, oSort, oCrit1, oKeep1, oCrit2, oKeep2, oCrit3, oKeep3,
    oUseAll, oRange, oRangeMin, oRangeMax, oRandom, oSeed, oHowMany, oInteractive, oRunName
};

}  // namespace

PageKeyWriter selectPageKeys(const SelectSettings& s, int page, const std::string& runButtonName) {
    PageKeyWriter w(page);
    w.text("title", kSelectPageTitle);
    w.text("outputExtraction", s.input);
    w.flag("angularReconstitutionSelfSearch", s.selfSearch);
    w.real("selfSearchBetaStayAway", s.betaStayAway);
    w.real("selfSearchAngularIncrement", s.angularIncrement);
    w.flag("sortExtractClassAveragesButton", s.sort);
    for (std::size_t i = 0; i < 3; ++i) {
        // Keys count from 1 while the arrays count from 0: i = 1 writes the pair ending in 2.
        const std::string n = std::to_string(i + 1);
        w.flag("sortExtractClassAveragesButton" + n, s.criterion[i]);
        w.real("sortExtractClassAveragesValue" + n, s.keep[i]);
    }
    // The single option is spread over four flags; with ExtractOption::none all four are written
    // as off.
    w.flag("useAllButton", s.option == ExtractOption::all);
    w.flag("extractRangeButton", s.option == ExtractOption::range);
    w.real("extractRangeMin", s.rangeMin);
    w.real("extractRangeMax", s.rangeMax);
    w.flag("extractRandomButton", s.option == ExtractOption::random);
    w.whole("extractRandomSeed", clampSeed(s.seed));
    w.real("extractRandomNumberImages", s.howMany);
    w.flag("extractInteractivelyButton", s.option == ExtractOption::interactive);
    w.runName(runButtonName);
    return w;
}

// A type outside 0 to 4 restores no settings, yet the entries required in every load are still
// checked. Type 2 restores only the sorting group; type 4 restores all three groups but not the
// input.
SelectLoad readSelectPageKeys(const std::string& projectFile, int page, int type, SelectSettings& s) {
    SelectLoad load;
    const bool everything = type == kLoadEverything;
    load.input = everything;
    load.selfSearch = everything || type == 1 || type == 4;
    load.sorting = everything || type == 2 || type == 4;
    load.selection = everything || type == 3 || type == 4;

    PageKeyReader r(projectFile, selectPageKeys(SelectSettings{}, page, "").entries());
    // Leaves ok false, while the group flags set above stay as they were. A caller must look at ok
    // before relying on them.
    const auto stop = [&](int ordinal) {
        load.failedAt = ordinal;
        return load;
    };
    // A value required in every load, or only when its group is restored.
    const auto needed = [&](int ordinal, bool always, bool restored) { return (always || restored) && !r.present(ordinal); };
    const auto real = [&](int ordinal, double& field) {
        if (const auto v = pageKeyReadReal(r.text(ordinal))) field = *v;
        else field = 0;   // text that is no number gives 0
    };

    // The title is required only by the partial loads; a full load goes on without it.
    if (needed(oTitle, !everything, false)) return stop(oTitle);
    if (needed(oInput, false, load.input)) return stop(oInput);
    if (load.input) s.input = r.text(oInput);

    // Required even when the self search group is not restored, as are the sort switch and the
    // three criterion switches below.
    if (needed(oSelfSearch, true, false)) return stop(oSelfSearch);
    if (load.selfSearch) s.selfSearch = r.flag(oSelfSearch);
    for (const auto& [ordinal, field] : {std::pair{oBeta, &s.betaStayAway}, std::pair{oIncrement, &s.angularIncrement}}) {
        if (needed(ordinal, false, load.selfSearch)) return stop(ordinal);
        if (load.selfSearch) real(ordinal, *field);
    }

    if (needed(oSort, true, false)) return stop(oSort);
    if (load.sorting) s.sort = r.flag(oSort);
    for (std::size_t i = 0; i < 3; ++i) {
        // Switch and value alternate, hence the step of 2: for i = 2, crit is 6 + 4 = 10 and keep
        // is 11.
        const int crit = oCrit1 + 2 * static_cast<int>(i), keep = crit + 1;
        if (needed(crit, true, false)) return stop(crit);
        if (load.sorting) s.criterion[i] = r.flag(crit);
        if (needed(keep, false, load.sorting)) return stop(keep);
        if (load.sorting) real(keep, s.keep[i]);
    }

    // All four values are required with this group, whichever radio is on.
    for (const auto& [ordinal, field] : {std::pair{oRangeMin, &s.rangeMin}, std::pair{oRangeMax, &s.rangeMax},
                                         std::pair{oSeed, &s.seed}, std::pair{oHowMany, &s.howMany}}) {
        if (needed(ordinal, false, load.selection)) return stop(ordinal);
        if (load.selection) real(ordinal, *field);
    }
    if (load.selection) {
        s.seed = clampSeed(s.seed);
        // Each radio that is set becomes the only one, in this order: the last one set wins.
        s.option = ExtractOption::none;
        // The radio flags are not tested for presence, so a missing one does not end the load.
        const std::pair<int, ExtractOption> radios[] = {{oUseAll, ExtractOption::all},
                                                        {oRange, ExtractOption::range},
                                                        {oRandom, ExtractOption::random},
                                                        {oInteractive, ExtractOption::interactive}};
        for (const auto& [ordinal, option] : radios)
            if (r.flag(ordinal)) s.option = option;
    }

    if (everything) {
        // Checked last, so a missing run name fails the load after the settings in s have already
        // been replaced.
        if (!r.present(oRunName)) return stop(oRunName);
        load.run = r.text(oRunName);
    }
    load.ok = true;
    return load;
}
