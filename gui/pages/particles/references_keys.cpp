/*
 * Turns the page's settings into an ordered list of keys and values, and works out what a load
 * takes back from them. The layout is drawn from the same writer function as the dump, so the two
 * cannot drift apart. A part selector and a stored run name are mapped separately, to the parts
 * applied and to the runs replayed.
 */
#include "pages/particles/references_keys.h"

const char* const kReferencesTitle = "Pick Particles: Get References from Modulation Search";

PageKeyWriter referencesPageKeys(const ReferencesSettings& s, const std::string& runButtonName) {
    using M = CentringMethod;
    PageKeyWriter w(10);
    // An entry's ordinal is its place in this sequence: the title is 000 and the run name, written
    // last, 028. Moving or inserting a line renumbers those after it.
    w.text("title", kReferencesTitle);
    w.text("input", s.input);
    w.flag("mpiParallelisation", s.parallel);
    w.whole("mpiNodes", s.nodes);
    w.flag("mpiUseLocalFile", s.useLocalFile);
    w.text("mpiLocalFileName", s.localFileName);
    w.flag("centerParticlesButton", s.centre);
    // One enum value is spread over four flags, so at most one is set: Self gives 0, 1, 0, 0.
    w.flag("centerParticlesSelfRotateButton", s.method == M::SelfRotate);
    w.flag("centerParticlesSelfButton", s.method == M::Self);
    w.flag("centerParticlesTotalSumButton", s.method == M::TotalSum);
    w.flag("centerParticlesMassCenterButton", s.method == M::MassCenter);
    w.flag("centerParticlesReduceButton", s.reduce);
    w.real("centerParticlesReduceBox", s.box);
    w.flag("centerParticlesTestButton1", s.test);
    w.flag("centerParticlesTestButton2", s.testAll);
    w.whole("centerParticlesTestBox1", s.testFirst);
    w.whole("centerParticlesTestBox2", s.testLast);
    w.flag("msaClassificationButton", s.msa);
    w.real("msaClassificationMSANumberBox", s.eigenimages);
    w.real("msaClassificationMSAIterationBox", s.iterations);
    w.real("msaClassificationClassificationNumberBox", s.classes);
    w.real("msaClassificationClassAveragesNumberBox", s.worst);
    w.flag("msaClassificationRemoveClassAveragesButton", s.removal);
    w.flag("msaClassificationRemoveClassAveragesMembersButton", s.removeMembers);
    w.whole("msaClassificationRemoveClassAveragesMembersButtonNumberBox", s.minMembers);
    w.flag("msaClassificationRemoveClassAveragesQualityButton", s.removeQuality);
    w.flag("msaClassificationRemoveClassAveragesSigmaButton", s.removeSigma);
    w.real("msaClassificationRemoveClassAveragesSigmaBox", s.sigma);
    w.runName(runButtonName);
    return w;
}

const PageKeyEntries& referencesEntries() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const PageKeyEntries layout = referencesPageKeys(ReferencesSettings{}, "").entries();
    return layout;
}

ReferencesSelection referencesSelection(int selector) {
    ReferencesSelection s;
    switch (selector) {
    // Selector 0 takes the whole page, while 3 leaves out the input and the run name.
    case 0: s.left = s.centring = s.msa = s.input = s.runName = true; break;
    case 1: s.centring = true; break;
    case 2: s.msa = true; break;
    case 3: s.left = s.centring = s.msa = true; break;
    default: break;
    }
    return s;
}

std::vector<ReferencesReplay> referencesReplay(const std::string& runName) {
    using R = ReferencesReplay;
    if (runName == "runAll") return {R::RunAll};
    if (runName == "msaClassificationRunAll") return {R::RunAll, R::CentringIfCentred, R::Msa};
    if (runName == "msaClassificationRunRemoveClassify") return {R::RunAll, R::CentringIfCentred, R::Classification};
    if (runName == "msaClassificationRunRemove") return {R::RunAll, R::CentringIfCentred, R::Msa, R::Removal};
    if (runName == "centerParticlesRun") return {R::Centring};
    // A prefix test: a name that goes on after these 16 characters matches too.
    if (runName.compare(0, 16, "extractParticles") == 0 && runName.size() >= 16) return {R::RunAll, R::LoadExtracted};
    return {};
}
