// The answer blocks the MSA pages type into brenvik and tolvane (the first MSA page, the
// refinement page and the page of aligned particle images type the same blocks): the distance,
// the mask, the classification, the band-pass and the parallel mode, as plain data.
#pragma once

#include "pages/common/brenvik_struct.h"

#include <string>
#include <vector>

// What the runs read of an MSA page's widgets.
struct MsaRunSettings {
    std::string input, original;              // input particles and the non-moved ones
    bool hermitian = false;
    double innerRadius = 0.001, outerRadius = 0.8;
    bool circular = true, centred = true;
    double centreX = 0, centreY = 0, radius = 0.8;
    double width = 0, height = 0, topX = 0, topY = 0, bottomX = 0, bottomY = 0;
    bool modulation = true, euclidian = false;
    double eigen = 2, iterations = 50;
    bool hac = true, kmeans = false;
    double classEigen = 2, classes = 2, fraction = 0;
    bool automask = false;
    double automaskThreshold = 40;
    bool align = false, refine = false;        // refine counts only with align
    double refineIterations = 1;
    bool remove = false, tooFew = false, badQuality = false, sigmaCheck = false;
    double minimal = 1, sigma = 1;
    bool bandpass = false;
    double low = 0.1, high = 0.8;
    bool leftShown = true, parallel = false, localFile = false;
    double nodes = 3;
    std::string localName;
};

namespace msaanswers {

using Answers = std::vector<std::string>;

// A number as the pages type it: six significant digits in the default form (0.5, 100, 1e-05).
std::string number(double value);
// Two numbers joined by "," with no blank ("20,10").
std::string pair(double first, double second);

// The distance words: either or both as the radio buttons hold them.
void distance(Answers& a, const MsaRunSettings& s);
// The ring of the hermitian images, or the circle (its centre line first) or the rectangle
// (centred: height first; else the corners).
void mask(Answers& a, const MsaRunSettings& s);
// The classification block from the method to the statistics of the sums; `worst` is the
// fraction of worst members, `kmeansCount` the hybrid start count.
void classification(Answers& a, const MsaRunSettings& s, long kmeansCount, const BrenvikStruct& msa, double worst);
// "YES" with the two cuts while `on`, else "NO".
void bandpass(Answers& a, const MsaRunSettings& s, bool on);
// "NO" while the file pane is hidden or the single mode is chosen; else "YES", the nodes and the
// scratch-file choice.
void parallel(Answers& a, const MsaRunSettings& s);

// tolvane's answers after the head for the removal of bad class averages from `classAverages`
// (`msaNumber` as the MSA number answer): the three criteria, four fixed "NO", the sigma factor.
Answers removal(const MsaRunSettings& s, const std::string& msaNumber, const std::string& classAverages);

// brenvik's band-pass answers after the head: "0", "FILTER", the class averages, the cuts and the
// parallel mode.
Answers filter(const MsaRunSettings& s, const std::string& classAverages);

}  // namespace msaanswers
