#include "pages/msa/msa_answers.h"

#include <algorithm>

namespace {

using msaanswers::Answers;
using msaanswers::number;

void add(Answers& a, std::initializer_list<std::string> more) { a.insert(a.end(), more.begin(), more.end()); }

// The runner types no empty answer: an empty line is typed as its line feed alone.
std::string lineOf(const std::string& text) { return text.empty() ? "\n" : text; }

}  // namespace

std::vector<std::string> msaVelquistAnswers(const MsaRunSettings& s, const MsaVelquistInputs& in,
                                            const VelquistStruct& velquist, const BrenvikStruct& msa) {
    const std::string angle = number(in.angle);
    Answers a{in.number, in.particles, lineOf(in.volume), lineOf(in.classAverages), "NO",
              number(velquist.THRESHOLD_VALUE), number(in.shift), "-" + angle + "," + angle,
              msaanswers::pair(msa.RADIUS_INNER, msa.RADIUS_OUTER), std::to_string(velquist.N_ITER_ALIGN_REP), "YES",
              in.original};
    msaanswers::parallel(a, s);
    a.push_back("*");
    return a;
}

long msaKMeansCount(double classes, long images, bool lower) {
    const long twice = static_cast<long>(classes * 2);
    return lower ? std::min(twice, images - 1) : twice;
}

std::vector<std::string> msaBrenvikAnswers(const MsaRunSettings& s, const std::string& number, bool reclassify,
                                           const std::string& particles, const std::string& hermitianName,
                                           long kmeansCount, const BrenvikStruct& msa) {
    Answers a{number};
    if (reclassify) {
        add(a, {"CLASSIFY_IT_ALL", particles});
        if (s.hermitian) add(a, {"YES", hermitianName});
        else a.push_back("NO");
    } else {
        add(a, {"MSA_AND_CLASSIFY_IT_ALL", "FRESH_MSA", particles, "NO", s.hermitian ? "YES" : "NO"});
        msaanswers::distance(a, s);
        add(a, {msaanswers::number(s.eigen), msaanswers::number(s.iterations), "YES"});
        msaanswers::mask(a, s);
    }
    msaanswers::classification(a, s, kmeansCount, msa, s.fraction);
    a.push_back("NO");
    msaanswers::bandpass(a, s, s.bandpass && !s.remove);
    msaanswers::parallel(a, s);
    a.push_back("*");
    return a;
}

std::string msaFinalName(const std::string& prefix, const std::string& number, const BrenvikStruct& msa) {
    return prefix + msa.OUT_ROOT_CLSSUM_SUFFIX + "_" + number + msa.OUT_CLS_EXTRACT_APPENDIX;
}
