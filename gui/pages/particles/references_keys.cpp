#include "pages/particles/references_keys.h"

#include "pages/common/page_keys.h"

const char* const kReferencesTitle = "Pick Particles: Get References from Modulation Search";

const std::vector<ReferencesEntry>& referencesEntries() {
    using P = ReferencesPart;
    static const std::vector<ReferencesEntry> entries = {
        {0, "title", P::NoPart, false},
        {1, "input", P::Input, true},
        {2, "mpiParallelisation", P::Left, true},
        {3, "mpiNodes", P::Left, true},
        {4, "mpiUseLocalFile", P::Left, true},
        {5, "mpiLocalFileName", P::Left, false},  // required while mpiUseLocalFile is on
        {6, "centerParticlesButton", P::Centring, true},
        {7, "centerParticlesSelfRotateButton", P::Centring, false},
        {8, "centerParticlesSelfButton", P::Centring, false},
        {9, "centerParticlesTotalSumButton", P::Centring, false},
        {10, "centerParticlesMassCenterButton", P::Centring, false},
        {11, "centerParticlesReduceButton", P::Centring, true},
        {12, "centerParticlesReduceBox", P::Centring, true},
        {13, "centerParticlesTestButton1", P::Centring, false},
        {14, "centerParticlesTestButton2", P::Centring, false},
        {15, "centerParticlesTestBox1", P::Centring, true},
        {16, "centerParticlesTestBox2", P::Centring, true},
        {17, "msaClassificationButton", P::Msa, true},
        {18, "msaClassificationMSANumberBox", P::Msa, true},
        {19, "msaClassificationMSAIterationBox", P::Msa, true},
        {20, "msaClassificationClassificationNumberBox", P::Msa, true},
        {21, "msaClassificationClassAveragesNumberBox", P::Msa, true},
        {22, "msaClassificationRemoveClassAveragesButton", P::Msa, true},
        {23, "msaClassificationRemoveClassAveragesMembersButton", P::Msa, true},
        {24, "msaClassificationRemoveClassAveragesMembersButtonNumberBox", P::Msa, true},
        {25, "msaClassificationRemoveClassAveragesQualityButton", P::Msa, true},
        {26, "msaClassificationRemoveClassAveragesSigmaButton", P::Msa, true},
        {27, "msaClassificationRemoveClassAveragesSigmaBox", P::Msa, true},
        {28, "runButtonName", P::RunName, true},
    };
    return entries;
}

std::string referencesEntryKey(const ReferencesEntry& e) { return pageKey(10, e.ordinal, e.name); }

bool ReferencesSelection::applies(ReferencesPart p) const {
    switch (p) {
    case ReferencesPart::NoPart: return false;
    case ReferencesPart::Input: return input;
    case ReferencesPart::Left: return left;
    case ReferencesPart::Centring: return centring;
    case ReferencesPart::Msa: return msa;
    case ReferencesPart::RunName: return runName;
    }
    return false;
}

ReferencesSelection referencesSelection(int selector) {
    ReferencesSelection s;
    switch (selector) {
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
    if (runName.compare(0, 16, "extractParticles") == 0 && runName.size() >= 16) return {R::RunAll, R::LoadExtracted};
    return {};
}
