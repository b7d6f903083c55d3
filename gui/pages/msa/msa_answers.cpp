/*
 * Builds the ordered answer lists for velquist and brenvik, along with the names and follow-up
 * choices that go with a run. Both lists are positional: each answer meets the question at its
 * place, so an entry added, dropped or moved shifts all that follow. Steps shared with other runs
 * are appended by the msaanswers helpers, which extend the same vector in call order. The hybrid
 * start count is worked out apart from the answers and handed to msaBrenvikAnswers as kmeansCount.
 */
#include "pages/msa/msa_answers.h"

#include "shell/continue_window.h"

#include <algorithm>

namespace {

using msaanswers::Answers;
using msaanswers::number;

void add(Answers& a, std::initializer_list<std::string> more) { a.insert(a.end(), more.begin(), more.end()); }

// The runner types no empty answer: an empty line is typed as its line feed alone.
std::string lineOf(const std::string& text) { return text.empty() ? "\n" : text; }

}  // namespace

// Only the volume and the class averages go through lineOf; the number and the two particle names
// are passed on as they are.
std::vector<std::string> msaVelquistAnswers(const MsaRunSettings& s, const MsaVelquistInputs& in,
                                            const VelquistStruct& velquist, const BrenvikStruct& msa) {
    // One text serves both ends of the rotation range: an angle written as 10 gives "-10,10". The
    // minus sign is put on as text, so the angle has to be non-negative.
    const std::string angle = number(in.angle);
    Answers a{in.number, in.particles, lineOf(in.volume), lineOf(in.classAverages), "NO",
              number(velquist.THRESHOLD_VALUE), number(in.shift), "-" + angle + "," + angle,
              msaanswers::pair(msa.RADIUS_INNER, msa.RADIUS_OUTER), std::to_string(velquist.N_ITER_ALIGN_REP), "YES",
              in.original};
    msaanswers::parallel(a, s);
    a.push_back("*");
    return a;
}

// Doubling comes before truncation, so 2.5 classes give 5, not 4. With 60 classes and 100 images
// the result is 120, or 99 when `lower` is set.
long msaKMeansCount(double classes, long images, bool lower) {
    const long twice = static_cast<long>(classes * 2);
    return lower ? std::min(twice, images - 1) : twice;
}

std::vector<std::string> msaBrenvikAnswers(const MsaRunSettings& s, const std::string& number, bool reclassify,
                                           const std::string& particles, const std::string& hermitianName,
                                           long kmeansCount, const BrenvikStruct& msa) {
    // The MSA number leads both branches. The re-classification skips the distance, the
    // eigenvector and iteration counts and the mask, which only a fresh MSA is asked for.
    Answers a{number};
    if (reclassify) {
        add(a, {"CLASSIFY_IT_ALL", particles});
        if (s.hermitian) add(a, {"YES", hermitianName});
        else a.push_back("NO");
    } else {
        add(a, {"MSA_AND_CLASSIFY_IT_ALL", "FRESH_MSA", particles, "NO", s.hermitian ? "YES" : "NO"});
        msaanswers::distance(a, s);
        // The qualified name is needed because the parameter `number` hides the formatting
        // function of the same name.
        add(a, {msaanswers::number(s.eigen), msaanswers::number(s.iterations), "YES"});
        msaanswers::mask(a, s);
    }
    msaanswers::classification(a, s, kmeansCount, msa, s.fraction);
    a.push_back("NO");
    // The helper is called either way and gets false when removal is on, even if the band-pass is
    // switched on.
    msaanswers::bandpass(a, s, s.bandpass && !s.remove);
    msaanswers::parallel(a, s);
    a.push_back("*");
    return a;
}

std::string msaRunAppendix(const std::string& number) { return "_msa" + number; }

std::string msaFinalName(const std::string& prefix, const std::string& number, const BrenvikStruct& msa) {
    return prefix + msa.OUT_ROOT_CLSSUM_SUFFIX + "_" + number + msa.OUT_CLS_EXTRACT_APPENDIX;
}

// Page 18 gets the refinement list and any other page number the list of the aligned particles.
// The refinement list uses neither last3DPresent nor finalClassAverages.
std::vector<continueButtonStruct> msaContinueChoices(int page, bool last3DPresent, const std::string& finalClassAverages) {
    const char* referencesTip = "Use the created class averages as references for a new (and better) correlation search "
                                "particle picking)";
    std::vector<continueButtonStruct> c(4);
    if (page == 18) {
        c[0] = {"3D Reconstruction Refinement using Anchor Set(s)",
                "Goto the 3D Reconstruction Refinement using Anchor Set(s) page", 17, true, "", "",
                {"KorvexMSAandClassificationRefinement", "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION", "0490_LAST_3D"}};
        c[1] = {"Pick Particles - Prepare Correlation References", referencesTip, 11, false, "", "",
                {"choiceOfReferencesOtherFile", "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION"}};
        c[2] = {"Multi-Reference Alignment (not suggested)",
                "Go to the Multi-Reference Alignment page\nThis option is not suggested.", 19, false, "", "",
                {"selectFromClassAveragesButton", "0380_LAST_CLASSUMS_FINAL"}};
        c[3] = {"Cancel (stay on this page)", "Stay on the MSA and Classification page", 18, false, "", "", {}};
        return c;
    }
    // This flag and the one of the next choice are opposites, so exactly one choice of this list
    // carries true.
    c[0] = {"3D Reconstruction - Random Start-Up", "Use the created class averages to random start up a 3D reconstruction.",
            16, !last3DPresent, "0430_CLASSUMS_FOR_NEXT_3D_STARTUP", finalClassAverages,
            {"KorvexMSAandClassificationOfAlignedParticleImages", "0430_CLASSUMS_FOR_NEXT_3D_STARTUP"}};
    c[1] = {"3D Reconstruction - Anchor Set Refinement",
            "Use the created class averages to refine the last 3D reconstruction (anchor set refinement)", 17,
            last3DPresent, "", "",
            {"KorvexMSAandClassificationOfAlignedParticleImages", "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION", "0490_LAST_3D"}};
    c[2] = {"Pick Particles - Prepare Correlation References", referencesTip, 11, false, "", "",
            {"choiceOfReferencesOtherFile", "0440_CLASSUMS_FOR_NEXT_3D_RECONSTRUCTION"}};
    c[3] = {"Stay on this page", "Stay on the current 'MSA and Classification of Aligned Particles' page.", 20, false, "", "", {}};
    return c;
}
