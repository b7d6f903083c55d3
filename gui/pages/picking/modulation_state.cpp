/*
 * Lists the page's keys in one fixed order and puts them back into the widgets by position.
 * modulationPageKeys is the single definition of that order; restoreModulationPage builds the same
 * list to know what to read, then addresses it by ordinal and sets the widgets through the port as
 * it goes. Adding or moving a key therefore shifts the ordinals written out in the restore.
 */
#include "pages/picking/modulation_state.h"

#include <algorithm>

PageKeyWriter modulationPageKeys(const ModulationSettings& s, const std::string& runButtonName) {
    PageKeyWriter w(kModulationPage);
    w.text("title", kModulationMenuLabel);
    w.text("input", s.input);
    w.flag("mpiParallelisation", s.mpiParallelisation);
    w.whole("mpiNodes", s.mpiNodes);
    // A radio group takes one key per button: these are 4 to 6, so the sizes start at 7; the
    // location radios take 15 to 17.
    w.radios("pickingModeButton_", 3, s.pickingMode);
    w.real("lowerSizeValue", s.lowerSize);
    w.real("upperSizeValue", s.upperSize);
    w.real("boxSizeValue", s.boxSize);
    w.whole("PLowSize", s.PLowSize);
    w.whole("PUpSize", s.PUpSize);
    w.whole("PickEdgeX", s.PickEdgeX);
    w.whole("PickEdgeY", s.PickEdgeY);
    w.whole("expectedParticles", s.expectedParticles);
    w.radios("findParticlesButton_", 3, s.findMode);
    w.whole("locParticles_1", s.locParticles_1.value);
    w.whole("locParticles_21", s.locParticles_21.value);
    w.whole("locParticles_22", s.locParticles_22.value);
    w.runName(runButtonName);
    return w;
}

ModulationRestore restoreModulationPage(const std::string& projectFile, bool parametersOnly,
                                        const ModulationRestorePort& port) {
    using W = ModulationWidget;
    ModulationRestore r;
    PageKeyReader keys(projectFile, modulationPageKeys(ModulationSettings{}, "").entries());
    // Nothing is rolled back: widgets set before the failing key keep their restored values.
    const auto fail = [&](int ordinal) {
        r.failedAt = ordinal;
        return r;
    };
    if (!parametersOnly && !keys.present(0)) return fail(0);
    if (!keys.present(1)) return fail(1);
    if (!parametersOnly) port.input(keys.text(1));
    if (!keys.present(2)) return fail(2);
    port.radio(W::mpiParallelisation, keys.flag(2) ? 1 : 0);
    const auto nodes = keys.whole(3);
    if (!nodes) return fail(3);
    port.value(W::mpiNodes, static_cast<double>(*nodes));

    // The picking mode: the other two radios leave the page.
    for (int i = 0; i < 3; ++i) port.radioValue(W::pickingMode, i + 1, keys.flag(4 + i));
    // The first flag set wins, 4 before 5 before 6. With 5 or 6 the restore ends here as a
    // success, the numbers unread and `run` empty; with none set it goes on without firing a
    // picking callback.
    if (keys.flag(4)) {
        port.radio(W::pickingMode, 1);
    } else if (keys.flag(5) || keys.flag(6)) {
        port.radio(W::pickingMode, keys.flag(5) ? 2 : 3);
        r.ok = true;
        r.leftPage = true;
        return r;
    }

    constexpr W numbers[] = {W::lowerSize, W::upperSize, W::boxSize, W::PLowSize,
                             W::PUpSize,   W::PickEdgeX, W::PickEdgeY, W::expectedParticles};
    // `numbers` must keep the dump's order, since entry i is read from key 7 + i: i = 3 sets
    // PLowSize from key 10.
    for (int i = 0; i < 8; ++i) {
        const auto v = keys.whole(7 + i);
        if (!v) return fail(7 + i);
        port.value(numbers[i], static_cast<double>(std::clamp<long long>(*v, -2147483648LL, 2147483647LL)));
    }
    for (int i = 0; i < 3; ++i) port.radioValue(W::findParticles, i + 1, keys.flag(15 + i));
    constexpr W spinners[] = {W::locParticles_1, W::locParticles_21, W::locParticles_22};
    for (int i = 0; i < 3; ++i) {
        const auto v = keys.whole(18 + i);
        if (!v) return fail(18 + i);
        port.value(spinners[i], static_cast<double>(std::clamp<long long>(*v, -2147483648LL, 2147483647LL)));
    }
    // Fired after the spinners are filled, so a callback finds the restored numbers in them.
    for (int i = 0; i < 3; ++i)
        if (keys.flag(15 + i)) port.radio(W::findParticles, i + 1);
    if (!parametersOnly) {
        if (!keys.present(21)) return fail(21);
        r.run = keys.text(21);
    }
    r.ok = true;
    return r;
}
