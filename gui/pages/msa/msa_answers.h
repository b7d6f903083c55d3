// The runs of the MSA and classification pages (the refinement page and the page of aligned
// particle images) as plain data: the answers typed into velquist, brenvik and tolvane after the
// work-flow head ("GUI_MODE", the prefix, the project file), the hybrid start count and the name
// of the final class averages.
#pragma once

#include "pages/common/brenvik_struct.h"
#include "pages/common/msa_run_answers.h"
#include "pages/msa/velquist_struct.h"

#include <string>
#include <vector>

struct continueButtonStruct;

// What velquist reads of the refinement page besides the common settings.
struct MsaVelquistInputs {
    std::string number;           // the MSA number as typed
    std::string particles;        // the prepared particles
    std::string volume;           // the last 3D volume
    std::string classAverages;    // the class averages aligned to its re-projections
    std::string original;         // the non-moved particles
    double shift = 0, angle = 0;  // the largest shift and rotation
};

// velquist's answers after the head, ending with "*". An empty volume or class-average name is
// typed as an empty line, which velquist refuses.
std::vector<std::string> msaVelquistAnswers(const MsaRunSettings& s, const MsaVelquistInputs& in,
                                            const VelquistStruct& velquist, const BrenvikStruct& msa);

// The hybrid start count: twice the classes (truncated); on the refinement page (`lower`) at most
// the images of the input less one.
long msaKMeansCount(double classes, long images, bool lower);

// brenvik's answers after the head, ending with "*": the MSA number, then the fresh MSA of
// `particles` ("MSA_AND_CLASSIFY_IT_ALL") or the re-classification ("CLASSIFY_IT_ALL", with
// `hermitianName` while hermitian images are on), the classification, "NO" (no alignment), the
// band-pass of the class averages (off while removal is on: the removal filters later) and the
// parallel mode.
std::vector<std::string> msaBrenvikAnswers(const MsaRunSettings& s, const std::string& number, bool reclassify,
                                           const std::string& particles, const std::string& hermitianName,
                                           long kmeansCount, const BrenvikStruct& msa);

// The final class averages: the prefix, OUT_ROOT_CLSSUM_SUFFIX, "_", the MSA number and
// OUT_CLS_EXTRACT_APPENDIX.
// What the page's runs type after the project prefix: the name part of the page's own files,
// after its MSA number.
std::string msaRunAppendix(const std::string& number);

std::string msaFinalName(const std::string& prefix, const std::string& number, const BrenvikStruct& msa);

// The choices of "How to continue?": the refinement page's (the anchor-set refinement first), or
// the aligned-particles page's (the random start-up first without a last 3D volume, the anchor-set
// refinement with one; the start-up takes `finalClassAverages` under its key).
std::vector<continueButtonStruct> msaContinueChoices(int page, bool last3DPresent, const std::string& finalClassAverages);
