/*
 * Translates the page's settings to numbered project keys and back. The dump defines the
 * numbering, and both restores build the same dump from default settings to tell the reader which
 * keys to look for, so writer and reader share one list. The restores then address keys by bare
 * ordinal and push the values into the widgets through the port. The section restore walks the
 * keys in ascending order and stops at the first required one it cannot use.
 */
#include "pages/ctf/prepare_ctf_state.h"

#include <algorithm>

// The order of these calls is the file format: title is 0, input 1, msaEigenfilterButton 15 and
// the run name 25. Inserting or moving a line shifts the later ordinals, which breaks stored
// projects and the numbers used in the restores below.
PageKeyWriter prepareCTFPageKeys(const PrepareCTFSettings& s, const std::string& runButtonName) {
    const PrepareCTFCounters& c = s.counters;
    PageKeyWriter w(kPrepareCTFPage);
    w.text("title", kPrepareCTFTitle);
    w.text("input", s.input);
    w.flag("mpiParallelisation", s.mpiParallelisation);
    w.whole("mpiNodes", s.mpiNodes);
    w.flag("mpiUseLocalFile", s.mpiUseLocalFile);
    w.text("mpiLocalFileName", s.mpiLocalFileName);
    w.flag("filterMicrographButton", s.filterMicrograph);
    w.real("lfCutOffMicrograph", s.lfCutOffMicrograph);
    w.real("remainingLFMicrograph", s.remainingLFMicrograph);
    w.real("hfCutOffMicrograph", s.hfCutOffMicrograph);
    w.real("lfCutOffAmplitudes", s.lfCutOffAmplitudes);
    w.real("remainingLFAmplitudes", s.remainingLFAmplitudes);
    w.real("hfCutOffAmplitudes", s.hfCutOffAmplitudes);
    w.flag("coarsenAmplitudesButton", s.coarsenAmplitudes);
    w.whole("coaAmplSumBox", s.coaAmplSum);
    w.flag("msaEigenfilterButton", s.msaEigenfilter);
    w.flag("msaClassifyButton", s.msaClassify);
    w.real("msaRingMaskInnerBox", s.msaRingMaskInner);
    w.real("msaRingMaskOuterBox", s.msaRingMaskOuter);
    // Only the value of a counter is stored.
    w.whole("eigenImageNumberBox", c.eigenImageNumber.value);
    w.whole("iterationNumberBox", c.iterationNumber.value);
    w.whole("firstEigenImageBox", c.firstEigenImage.value);
    w.whole("lastEigenImageBox", c.lastEigenImage.value);
    w.whole("nEigenImagesBox", c.nEigenImages.value);
    w.whole("nClassesBox", c.nClasses.value);
    w.runName(runButtonName);
    return w;
}

// The same two radii also go into the page dump as ordinals 17 and 18; these entries repeat them
// under result keys.
PageKeyEntries prepareCTFRadiusEntries(const PrepareCTFSettings& s) {
    return {{"0185_AMPLITUDES_MSA_INNER_RADIUS", pageKeyReal(s.msaRingMaskInner)},
            {"0186_AMPLITUDES_MSA_OUTER_RADIUS", pageKeyReal(s.msaRingMaskOuter)}};
}

bool restorePrepareCTFOptions(const std::string& projectFile, const PrepareCTFRestorePort& port) {
    using W = PrepareCTFWidget;
    PageKeyReader keys(projectFile, prepareCTFPageKeys(PrepareCTFSettings{}, "").entries());
    // All three keys are tested before a widget is touched, so the options change together or not
    // at all.
    if (!keys.present(0) || !keys.present(15) || !keys.present(16)) return false;
    port.button(W::msaEigenfilterButton, keys.flag(15), true);
    port.button(W::msaClassifyButton, keys.flag(16), true);
    return true;
}

PrepareCTFRestore restorePrepareCTFSection(const std::string& projectFile, int part, const PrepareCTFRestorePort& port) {
    using W = PrepareCTFWidget;
    PrepareCTFRestore r;
    PageKeyReader keys(projectFile, prepareCTFPageKeys(PrepareCTFSettings{}, "").entries());
    const auto fail = [&](int ordinal) {
        r.failedAt = ordinal;
        return r;
    };
    // Part 0 switches on all groups, 1 only the filter, 2 only the MSA, and 3 everything but the
    // input, the options and the run name. Keys of a group that is off are mostly still checked:
    // part 2 fails at 7 when lfCutOffMicrograph cannot be read, before any MSA widget is set.
    const bool all = part == 0, mpi = part == 0 || part == 3, filter = part != 2, msa = part != 1;
    if (part != 0 && !keys.present(0)) return fail(0);
    if (!keys.present(1)) return fail(1);
    // The input's callback restores section 3 on its own, so this must come first: the values set
    // below then have the last word.
    if (all) port.input(keys.text(1));

    // The parallel fields.
    if (!keys.present(2)) return fail(2);
    if (mpi) port.button(W::mpiParallelisation, keys.flag(2), true);
    const auto nodes = keys.whole(3);
    if (!nodes) return fail(3);
    if (mpi) port.value(W::mpiNodes, static_cast<double>(*nodes));
    if (!keys.present(4)) return fail(4);
    if (mpi) {
        const bool local = keys.flag(4);
        port.button(W::mpiUseLocalFile, local, true);
        port.localFileName(keys.text(5));
        // The scratch file's name is required only when the local file is switched on.
        if (local && !keys.present(5)) return fail(5);
    }

    // The filter section: a check button restored off leaves its rows as they were.
    const auto check = [&](int ordinal, W w) {
        if (filter && keys.flag(ordinal)) port.button(w, true, true);
        else if (filter) port.button(w, false, false);
    };
    const auto real = [&](int ordinal, W w, bool restored) {
        // The value is read before `restored` is considered, so an unreadable number fails the
        // restore even for a section that is not being set.
        const auto v = keys.real(ordinal);
        if (!v) return false;
        if (restored) port.value(w, *v);
        return true;
    };
    const auto whole = [&](int ordinal, W w, bool restored) {
        const auto v = keys.whole(ordinal);
        if (!v) return false;
        // The stored number may be wider than an int, so it is limited to the 32-bit range:
        // 3000000000 becomes 2147483647.
        if (restored) port.value(w, static_cast<double>(std::clamp<long long>(*v, -2147483648LL, 2147483647LL)));
        return true;
    };
    check(6, W::filterMicrographButton);
    if (!real(7, W::lfCutOffMicrograph, filter)) return fail(7);
    if (!real(8, W::remainingLFMicrograph, filter)) return fail(8);
    if (!real(9, W::hfCutOffMicrograph, filter)) return fail(9);
    if (!real(10, W::lfCutOffAmplitudes, filter)) return fail(10);
    if (!keys.real(11)) return fail(11);   // the hidden field is never restored
    if (!real(12, W::hfCutOffAmplitudes, filter)) return fail(12);
    check(13, W::coarsenAmplitudesButton);
    if (!whole(14, W::coaAmplSumBox, filter)) return fail(14);

    // The options (section 0 only), then the MSA section.
    if (!keys.present(15)) return fail(15);
    if (!keys.present(16)) return fail(16);
    if (all) {
        port.button(W::msaEigenfilterButton, keys.flag(15), true);
        port.button(W::msaClassifyButton, keys.flag(16), true);
    }
    if (!real(17, W::msaRingMaskInnerBox, msa)) return fail(17);
    if (!real(18, W::msaRingMaskOuterBox, msa)) return fail(18);
    // The order must match ordinals 19 to 24 of the dump: index 2, for instance, reads ordinal 21
    // into firstEigenImageBox.
    constexpr W counters[] = {W::eigenImageNumberBox, W::iterationNumberBox, W::firstEigenImageBox,
                              W::lastEigenImageBox, W::nEigenImagesBox, W::nClassesBox};
    for (int i = 0; i < 6; ++i)
        if (!whole(19 + i, counters[i], msa)) return fail(19 + i);
    if (all) {
        if (!keys.present(25)) return fail(25);
        r.run = keys.text(25);
    }
    r.ok = true;
    return r;
}
