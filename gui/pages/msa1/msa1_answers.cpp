/*
 * Builds the ordered answer lists typed into the programs and picks, from the page's switches,
 * which class averages a step works on. An answer carries no label, only its place in the list, so
 * an optional block is either given whole or replaced by its NO. The shared blocks come from
 * msaanswers; the functions here decide which of them are added and in what sequence, and keep no
 * state of their own.
 */
#include "pages/msa1/msa1_answers.h"

#include "store/project_file.h"
#include "shell/utilities.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>

namespace {

using Answers = std::vector<std::string>;

void add(Answers& a, std::initializer_list<std::string> more) { a.insert(a.end(), more.begin(), more.end()); }

const char* yesNo(bool on) { return on ? "YES" : "NO"; }

using msaanswers::bandpass;
using msaanswers::distance;
using msaanswers::mask;
using msaanswers::parallel;

// The share of worst members is a parameter because the two callers differ: the main run passes
// the page's fraction, the refinement passes WORST_IGNORE from the defaults.
void classification(Answers& a, const Msa1Settings& s, long imagesFollowing, const BrenvikStruct& msa, double worst) {
    msaanswers::classification(a, s, msa1KMeansCount(s.classes, imagesFollowing), msa, worst);
}

void bandpassAnswers(Answers& a, const Msa1Settings& s, bool on) { bandpass(a, s, on); }

}  // namespace

std::string msa1Number(double value) { return msaanswers::number(value); }

std::string msa1Pair(double first, double second) { return msaanswers::pair(first, second); }

long msa1KMeansCount(double classes, long imagesFollowing) {
    // The cut comes after the doubling, so 10.5 classes give 21 and not 20. With only 15 images
    // following, the result is 15.
    const long twice = static_cast<long>(classes * 2);
    return std::min(twice, imagesFollowing);
}

std::vector<std::string> msa1MainAnswers(const Msa1Settings& s, bool reclassify, const std::string& hermitianName,
                                         long imagesFollowing, const BrenvikStruct& msa) {
    Answers a{"0"};
    if (reclassify) {
        add(a, {"CLASSIFY_IT_ALL", s.input});
        if (s.hermitian) add(a, {"YES", hermitianName});
        else a.push_back("NO");
    } else {
        add(a, {"MSA_AND_CLASSIFY", "FRESH_MSA", s.input, "NO", yesNo(s.hermitian)});
        distance(a, s);
        add(a, {msa1Number(s.eigen), msa1Number(s.iterations), "YES"});
        mask(a, s);
    }
    classification(a, s, imagesFollowing, msa, s.fraction);
    // Refinement needs at least one iteration: with 0 iterations an aligned run takes the plain
    // alignment branch below, which answers NO to it.
    const bool refine = s.align && s.refine && s.refineIterations > 0;
    if (refine) {
        add(a, {"YES", s.original, "YES", msa1Number(s.refineIterations)});
        // With removal on, the filter is answered as off here, because msa1BandpassSource then
        // takes the filter's images from the removal's output.
        bandpassAnswers(a, s, s.bandpass && !s.remove);
        // A fresh run gave distance, iterations and mask before the classification. A
        // re-classification has not given them yet and does so here, where the refinement needs
        // them.
        if (reclassify) {
            a.push_back(yesNo(s.hermitian));
            distance(a, s);
            add(a, {msa1Number(s.iterations), "YES"});
            mask(a, s);
        }
    } else if (s.align) {
        add(a, {"YES", s.original, "NO"});
        bandpassAnswers(a, s, s.bandpass);
    } else {
        a.push_back("NO");
        bandpassAnswers(a, s, s.bandpass && !s.remove);
    }
    parallel(a, s);
    a.push_back("*");
    return a;
}

std::vector<std::string> msa1RefineAnswers(const Msa1Settings& s, const std::string& moved, const std::string& aligned,
                                           long imagesFollowing, const BrenvikStruct& msa) {
    Answers a{"0", "ALIGN_MSA_REFINEMENT", moved.empty() ? s.input : moved, s.original, aligned, yesNo(s.hermitian)};
    distance(a, s);
    add(a, {msa1Number(s.eigen), msa1Number(s.iterations), "YES"});
    mask(a, s);
    classification(a, s, imagesFollowing, msa, msa.WORST_IGNORE);
    a.push_back(msa1Number(s.refineIterations));
    parallel(a, s);
    a.push_back("*");
    return a;
}

std::vector<std::string> msa1RemovalAnswers(const Msa1Settings& s, const std::string& classAverages) {
    return msaanswers::removal(s, "0", classAverages);
}

std::vector<std::string> msa1BandpassAnswers(const Msa1Settings& s, const std::string& classAverages) {
    return msaanswers::filter(s, classAverages);
}

// The tabs in their fixed order: input, moved, eigenimages, all, aligned, after remove, filtered, final.
Msa1Source msa1RemovalSource(bool align) {
    if (align) return {"0360_LAST_CLASSUMS_ALIGNED", 4, "Last aligned class averages file not found."};
    return {"0350_LAST_CLASSUMS_ALL", 3, "Last classums file (all) not found."};
}

// The latest step switched on decides the source: removal comes before alignment, and
// msa1FinalSource puts the filter before both. With remove and align both on this gives
// 0370_LAST_CLASSUMS_GOOD and tab 5.
Msa1Source msa1BandpassSource(bool remove, bool align) {
    if (remove) return {"0370_LAST_CLASSUMS_GOOD", 5, "Good class averages after tolvane file not found."};
    return msa1RemovalSource(align);
}

Msa1Source msa1FinalSource(bool bandpass, bool remove, bool align) {
    if (bandpass) return {"0375_LAST_CLASSUMS_FILT", 6, "Last classums after band-pass filter file not found."};
    if (remove) return {"0370_LAST_CLASSUMS_GOOD", 5, "Last good class averages after tolvane file not found."};
    if (align) return {"0360_LAST_CLASSUMS_ALIGNED", 4, "Last aligned class averages file not found."};
    return {"0350_LAST_CLASSUMS_ALL", 3, "Class averages file not found."};
}

std::string msa1RunAppendix() { return "_first_msa"; }

std::string msa1FinalName(const std::string& prefix, const BrenvikStruct& msa) {
    return prefix + msa.OUT_ROOT_CLSSUM_SUFFIX + msa.OUT_CLS_EXTRACT_APPENDIX;
}
