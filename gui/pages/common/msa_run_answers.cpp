/*
 * Turns the settings read from a page into a flat list of text answers. The block functions append
 * to the list the caller passes, while removal and filter build a list of their own and close it
 * with "*". Only its position tells what an answer belongs to, so the order of the appends, and
 * which answers a choice leaves out, are part of the result.
 */
#include "pages/common/msa_run_answers.h"

#include "shell/utilities.h"

namespace msaanswers {

namespace {

void add(Answers& a, std::initializer_list<std::string> more) { a.insert(a.end(), more.begin(), more.end()); }

const char* yesNo(bool on) { return on ? "YES" : "NO"; }

}  // namespace

std::string number(double value) { return ToString<double>(value); }

std::string pair(double first, double second) {
    const std::string a = ToString<double>(first);   // a copy: the text of ToString is reused
    return a + "," + ToString<double>(second);
}

void distance(Answers& a, const MsaRunSettings& s) {
    if (s.modulation) a.push_back("MODULATION");
    if (s.euclidian) a.push_back("EUCLIDIAN");
}

// The hermitian ring wins over the circle and rectangle settings, which are then ignored, and it
// adds no keyword, just the two radii as one answer.
void mask(Answers& a, const MsaRunSettings& s) {
    if (s.hermitian) {
        a.push_back(pair(s.innerRadius, s.outerRadius));
    } else if (s.circular) {
        a.push_back("CIRCULAR_MASK");
        if (s.centred) {
            a.push_back("YES");
        } else {
            add(a, {"NO", pair(s.centreY, s.centreX)});   // the line first
        }
        a.push_back(number(s.radius));
    } else if (s.centred) {
        add(a, {"RECTANGULAR_MASK", "YES", pair(s.height, s.width)});   // the height first
    } else {
        add(a, {"RECTANGULAR_MASK", "NO", pair(s.topX, s.topY), pair(s.bottomX, s.bottomY)});
    }
}

void classification(Answers& a, const MsaRunSettings& s, long kmeansCount, const BrenvikStruct& msa, double worst) {
    if (s.hac) add(a, {"HAC", number(msa.IGNORE)});
    else a.push_back("HYBRID");
    add(a, {number(s.classEigen), "YES", number(s.classes)});
    // These two answers depend on kmeans alone, not on the branch taken for hac.
    if (s.kmeans) add(a, {std::to_string(kmeansCount), "0"});
    add(a, {msa.DOWN_WEIGHT_SMALL_CLASSES, number(worst)});
    if (s.automask)
        add(a, {"YES", number(msa.LF_CUT_OFF_AUTOMASK), number(msa.HF_CUT_OFF_AUTOMASK),
                number(msa.LOW_PASS_PARAMETER_AUTOMASK), number(s.automaskThreshold)});
    else a.push_back("NO");
    a.push_back(msa.MSA_SUM_STATISTICS);
}

void bandpass(Answers& a, const MsaRunSettings& s, bool on) {
    if (on) add(a, {"YES", number(s.low), number(s.high)});
    else a.push_back("NO");
}

void parallel(Answers& a, const MsaRunSettings& s) {
    if (!s.leftShown || !s.parallel) {
        a.push_back("NO");
        return;
    }
    add(a, {"YES", number(s.nodes)});
    // An empty scratch name falls back to NO_LOCAL_FILES, so that no blank answer is typed.
    if (s.localFile && !s.localName.empty()) add(a, {"SPECIFY_LOCAL_FILES", s.localName});
    else a.push_back("NO_LOCAL_FILES");
}

// A criterion switched off drops its number as well. With tooFew on at 5, badQuality off and
// sigmaCheck on at 2, the class averages are followed by YES, 5, NO, YES, four NO, 2 and "*".
Answers removal(const MsaRunSettings& s, const std::string& msaNumber, const std::string& classAverages) {
    Answers a{"CLASS_AVERAGES", msaNumber, classAverages};
    if (s.tooFew) add(a, {"YES", number(s.minimal)});
    else a.push_back("NO");
    add(a, {yesNo(s.badQuality), yesNo(s.sigmaCheck), "NO", "NO", "NO", "NO"});
    if (s.sigmaCheck) a.push_back(number(s.sigma));
    a.push_back("*");
    return a;
}

// The cuts are added whatever s.bandpass holds, so the caller decides whether this run is wanted.
Answers filter(const MsaRunSettings& s, const std::string& classAverages) {
    Answers a{"0", "FILTER", classAverages, number(s.low), number(s.high)};
    parallel(a, s);
    a.push_back("*");
    return a;
}

}  // namespace msaanswers
