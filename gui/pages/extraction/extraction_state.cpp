/*
 * Writes and restores the two key blocks with one layout: each restore hands the writer's own
 * entries to PageKeyReader, so store and load agree on what a number holds. The numbers follow the
 * order of the writer calls, so a call added or moved shifts the literals 101 to 106, 201 and 202
 * in the restores. Widgets are reached through the callbacks passed in.
 */
#include "pages/extraction/extraction_state.h"

PageKeyWriter extractionPageKeys(int page, const ExtractionOptions& o, int runOrdinal) {
    PageKeyWriter w(page, 100);
    w.text("subtitle", "extract particles");
    w.flag("extractParticlesButton_1", o.useAll);
    w.flag("extractParticlesButton_2", !o.useAll);
    w.flag("extractParticlesOption_1", o.peakHeight);
    w.flag("extractParticlesOption_2", o.sigma);
    w.flag("extractParticlesOption_3", o.minMax);
    w.real("extractParticlesSigma", o.sigmaFactor);
    w.block(runOrdinal);
    w.runName("extractParticles");
    return w;
}

PageKeyWriter polishingPageKeys(int page, double first, double last, int runOrdinal) {
    PageKeyWriter w(page, 200);
    w.text("subtitle", "further polishing");
    w.real("furtherPolishingFirstImages", first);
    w.real("furtherPolishingLastImages", last);
    w.block(runOrdinal);
    w.runName("removeParticles");
    return w;
}

bool restoreExtractionBlock(const std::string& projectFile, int page, const ExtractionRestorePort& port) {
    PageKeyReader keys(projectFile, extractionPageKeys(page, ExtractionOptions{}, 0).entries());
    port.radioValue(1, keys.flag(101));
    port.radioValue(2, keys.flag(102));
    // With both flags set radio 1 wins; with neither, both radios are left off and radioOnly is
    // not called.
    if (keys.flag(101)) port.radioOnly(1);
    else if (keys.flag(102)) port.radioOnly(2);
    for (int i = 0; i < 3; ++i) {
        // Key 103 + i belongs to check i + 1, so 104 restores check 2, the sigma criterion.
        if (!keys.present(103 + i)) return false;
        port.check(i + 1, keys.flag(103 + i));
    }
    const auto sigma = keys.real(106);
    if (!sigma) return false;
    port.sigma(*sigma);
    return true;
}

bool restorePolishingBlock(const std::string& projectFile, int page, const std::function<void(int, double)>& spinner) {
    PageKeyReader keys(projectFile, polishingPageKeys(page, 0, 0, 0).entries());
    const auto first = keys.whole(201);
    if (!first) return false;
    spinner(1, static_cast<double>(*first));
    const auto last = keys.whole(202);
    if (!last) return false;
    spinner(2, static_cast<double>(*last));
    return true;
}
