// The runs of the first MSA page (page 14) as plain data: the answers it types into brenvik,
// tolvane and plintor, which class averages each run works on, the marker file of an extraction,
// the copy of "Use all" and the keys that hand the final class averages to the 3D pages.
#pragma once

#include "pages/common/brenvik_struct.h"
#include "pages/common/msa_final.h"
#include "pages/common/msa_run_answers.h"

#include <string>
#include <vector>

// What the runs read of the page's widgets.
using Msa1Settings = MsaRunSettings;

// A number as the page types it: six significant digits in the default form (0.5, 100, 1e-05).
std::string msa1Number(double value);
// Two numbers joined by "," with no blank ("20,10").
std::string msa1Pair(double first, double second);

// The K-means start count: twice the classes (truncated), at most the images following the first
// (IFOL of the input's first header record).
long msa1KMeansCount(double classes, long imagesFollowing);

// The main run's answers after the work-flow head: "0", then the full run ("MSA_AND_CLASSIFY") or
// the re-classification ("CLASSIFY_IT_ALL", with `hermitianName` from "0335_LAST_HERMITIAN"), the
// classification, the alignment, the parallel block and "*". `imagesFollowing` is read only for
// the hybrid classification.
std::vector<std::string> msa1MainAnswers(const Msa1Settings& s, bool reclassify, const std::string& hermitianName,
                                         long imagesFollowing, const BrenvikStruct& msa);

// The refinement's answers after the head: the images to move (`moved`, the last moved images, or
// the input when that names no pair), the non-moved ones, the aligned class averages and the MSA,
// classification, refinement and parallel answers.
std::vector<std::string> msa1RefineAnswers(const Msa1Settings& s, const std::string& moved, const std::string& aligned,
                                           long imagesFollowing, const BrenvikStruct& msa);

// tolvane's answers after the head for the removal of bad class averages from `classAverages`.
std::vector<std::string> msa1RemovalAnswers(const Msa1Settings& s, const std::string& classAverages);
// brenvik's answers after the head for the band-pass filter of `classAverages`.
std::vector<std::string> msa1BandpassAnswers(const Msa1Settings& s, const std::string& classAverages);
// The class averages a run takes: their key, the tab whose gallery holds the marks (index in the
// fixed tab order) and the message when the key names no pair.
struct Msa1Source {
    const char* key;
    int tab;
    const char* message;
};
Msa1Source msa1RemovalSource(bool align);
Msa1Source msa1BandpassSource(bool remove, bool align);
// The current class averages of the final choice.
Msa1Source msa1FinalSource(bool bandpass, bool remove, bool align);

// What the page's runs type after the project prefix: the name part of the page's own files.
std::string msa1RunAppendix();

// The final name: the prefix with OUT_ROOT_CLSSUM_SUFFIX and OUT_CLS_EXTRACT_APPENDIX.
std::string msa1FinalName(const std::string& prefix, const BrenvikStruct& msa);

