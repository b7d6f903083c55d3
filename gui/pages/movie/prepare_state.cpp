/*
 * Writes the page's values as a numbered list of entries and reads them back by number. The two
 * functions are tied by the order of the entries alone, since the restore asks for ordinals and
 * not for key names. Each button's rule runs before the entries after it are read, so the stored
 * numbers have the last word over what a rule may set. A restore that stops leaves the values
 * partly replaced, and the caller learns the place from the result.
 */
#include "pages/movie/prepare_state.h"

const char* const kPrepareRunName = "prepareMicrographs";

namespace {

const char* const kPrepareTitle = "Prepare Micrographs";

bool prepTestRunOn(const PrepareValues& v, PrepareTestRun which) { return v.testRun == which; }

}  // namespace

PageKeyWriter preparePageKeys(const PrepareValues& v, int page, const std::string& runName) {
    // The order of these calls gives the ordinals: the title is 0, the input 1, mpiParallelisation
    // 2, and so on to the run's name as 24. A line added or moved here shifts the entries after
    // it, and the numbers in restorePrepareValues must shift with it.
    PageKeyWriter w(page);
    w.text("title", kPrepareTitle);
    w.text("InputMicrograph", v.input);
    w.flag("mpiParallelisation", v.mpiParallel);
    w.real("mpiNodes", v.mpiNodes);
    w.flag("resizeCoarsenMicrographButton", v.resizeFirst);
    w.whole("resizeCoarsenMicrographSumBox", v.resizeFirstFactor);
    w.flag("prepareMicrographButton", v.filter);
    w.real("lfCutOffBox", v.lfCut);
    w.real("remainingLFBox", v.remainingLF);
    w.real("hfCutOffBox", v.hfCut);
    w.real("sigmaNewValue", v.sigmaNew);
    w.flag("removeOutliersButton", v.outliers);
    w.real("removeOutliersSigmaBox", v.outlierSigma);
    w.flag("invertDensitiesButton", v.invert);
    w.flag("createPatchesButton", v.patches);
    w.real("createPatchesSizeBox", v.patchSize.value);
    w.flag("resizeCoarsenPreparedMicrographButton", v.resizeFinal);
    w.whole("resizeCoarsenPreparedMicrographSumBox", v.resizeFinalFactor);
    w.flag("testRunButton_1", prepTestRunOn(v, PrepareTestRun::single));
    w.whole("testRunButton_1_Spinner_1", v.testSingle.value);
    w.flag("testRunButton_2", prepTestRunOn(v, PrepareTestRun::range));
    w.whole("testRunButton_2_Spinner_1", v.rangeFirst.value);
    w.whole("testRunButton_2_Spinner_2", v.rangeLast.value);
    w.flag("testRunButton_3", prepTestRunOn(v, PrepareTestRun::all));
    w.runName(runName);
    return w;
}

PrepareRestore restorePrepareValues(PageKeyReader& keys, PrepareValues& v, const std::optional<PrepareRecord>& input,
                                    const PrepareAuto& a) {
    PrepareRestore r;
    // With entry 8 missing, for example, failedAt is 8 and ok stays false, while lfCut from entry
    // 7 is already in `v`.
    const auto stop = [&](int ordinal) {
        r.failedAt = ordinal;
        return r;
    };
    // A button entry: present, "1" on, its rule at once.
    const auto button = [&](int ordinal, bool& member) {
        if (!keys.require(ordinal)) return false;
        member = keys.flag(ordinal);
        return true;
    };
    // The member is written after a good read, so a failed entry leaves the value it had.
    const auto wholeInto = [&](int ordinal, double& member) {
        const auto n = keys.whole(ordinal);
        if (!n) return false;
        member = static_cast<double>(*n);
        return true;
    };
    const auto realInto = [&](int ordinal, double& member) {
        const auto x = keys.real(ordinal);
        if (!x) return false;
        member = *x;
        return true;
    };

    if (!button(2, v.mpiParallel)) return stop(2);
    prepareMpiToggled(v);
    if (!wholeInto(3, v.mpiNodes)) return stop(3);
    if (!button(4, v.resizeFirst)) return stop(4);
    // The pop-up's text is collected for the caller, so the restore goes on to entry 5 without
    // waiting for an answer.
    if (std::string popup = prepareResizeFirstToggled(v, input, a); !popup.empty()) r.popups.push_back(popup);
    if (!wholeInto(5, v.resizeFirstFactor)) return stop(5);
    if (!button(6, v.filter)) return stop(6);
    prepareFilterToggled(v);
    if (!realInto(7, v.lfCut)) return stop(7);
    if (!realInto(8, v.remainingLF)) return stop(8);
    if (!realInto(9, v.hfCut)) return stop(9);
    if (!realInto(10, v.sigmaNew)) return stop(10);
    if (!button(11, v.outliers)) return stop(11);
    prepareOutliersToggled(v);
    if (!realInto(12, v.outlierSigma)) return stop(12);
    if (!button(13, v.invert)) return stop(13);
    if (!button(14, v.patches)) return stop(14);
    preparePatchesToggled(v, input);
    if (!wholeInto(15, v.patchSize.value)) return stop(15);
    if (!button(16, v.resizeFinal)) return stop(16);
    prepareResizeFinalToggled(v);
    if (!wholeInto(17, v.resizeFinalFactor)) return stop(17);
    // The test run: the spinners are required, the radio entries are not.
    if (!wholeInto(19, v.testSingle.value)) return stop(19);
    if (!wholeInto(21, v.rangeFirst.value)) return stop(21);
    if (!wholeInto(22, v.rangeLast.value)) return stop(22);
    // Cleared first, because `v` may arrive with a choice of its own. With entries 18 and 23 both
    // "1" the later test wins and gives `all`.
    v.testRun = PrepareTestRun::none;
    if (keys.flag(18)) v.testRun = PrepareTestRun::single;
    if (keys.flag(20)) v.testRun = PrepareTestRun::range;
    if (keys.flag(23)) v.testRun = PrepareTestRun::all;
    r.ok = true;
    return r;
}
