// The answers the get-references page types into brenvik (centring, MSA and classification, the
// re-classification, the run-all), tolvane (the removal of bad class averages) and plintor (the
// copy of the chosen references), each list as the runner types it, ending with "*": the
// work-flow programs' lists begin with their head (workFlowHead of the page's prefix).
#pragma once

#include <string>
#include <vector>

#include "pages/common/brenvik_struct.h"

enum class CentringMethod { TotalSum, Self, SelfRotate, MassCenter, Unset };

// What the runs read of the page's widgets.
struct ReferencesSettings {
    std::string input;          // the Left pane's input file
    std::string centred;        // the "Centred particles" field
    std::string prefix;         // iPrefix + PREFIX_APPENDIX
    bool centre = true;
    CentringMethod method = CentringMethod::SelfRotate;
    bool reduce = false;
    double box = 0;
    bool test = false;          // a test on a range of locations
    bool testAll = false;       // all locations
    double testFirst = 1, testLast = 2;
    bool msa = true;            // "MSA classification"
    bool removal = true;        // the removal of bad class averages
    bool parallel = false;
    double nodes = 3;
    bool useLocalFile = false;
    std::string localFileName;
    double eigenimages = 2, iterations = 50, classes = 2, worst = 0;
    bool removeMembers = true;
    double minMembers = 2;
    bool removeQuality = true;
    bool removeSigma = false;
    double sigma = 1.5;
};

using Answers = std::vector<std::string>;

// An empty text answer: the runner refuses an empty line, so an empty text goes as a bare line end.
std::string textAnswer(const std::string& text);

Answers referencesCentringAnswers(const ReferencesSettings& s, const BrenvikStruct& msa);
Answers referencesMsaAnswers(const ReferencesSettings& s);
Answers referencesClassifyAnswers(const ReferencesSettings& s);
Answers referencesRunAllAnswers(const ReferencesSettings& s, const BrenvikStruct& msa);
// The removal, from the class averages of "0350_LAST_CLASSUMS_ALL".
Answers referencesRemovalAnswers(const ReferencesSettings& s, const std::string& allClassAverages);
// The copy of the marked images of `source` into `reference` by the marker file `markerFile`.
Answers referencesExtractAnswers(const std::string& source, const std::string& reference, const std::string& markerFile);
