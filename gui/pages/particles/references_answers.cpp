/*
 * Turns the page's settings into the ordered lists of answers typed into the programs. Each public
 * function starts a list and appends the fixed answers and shared blocks its run needs; the blocks
 * write to the end of the list they are given and keep no state. An answer is recognised by its
 * place alone, so one left out, added or moved shifts the meaning of those after it.
 */
#include "pages/particles/references_answers.h"

#include "pages/common/run_cycle.h"
#include "shell/utilities.h"

namespace {

std::string real(double v) { return ToString<double>(v); }
// The cast cuts the fraction off, so a value of 64.7 is typed as 64.
std::string whole(double v) { return ToString<int>(static_cast<int>(v)); }

// The work-flow head, then the modes.
Answers head(const ReferencesSettings& s, std::initializer_list<const char*> modes) {
    Answers a = workFlowHead(s.prefix);
    a.insert(a.end(), modes.begin(), modes.end());
    return a;
}

void methodBlock(Answers& a, const ReferencesSettings& s, const BrenvikStruct& msa) {
    // Without centring nothing is appended, and the same holds for CentringMethod::Unset, so the
    // next block's answers follow directly.
    if (!s.centre) return;
    switch (s.method) {
    case CentringMethod::TotalSum:
        a.push_back("TOTAL_SUM");
        a.push_back(real(msa.MAXSHIFT_CENTRING));
        // Both 0 and 1 stand for no filter, and then no low-pass value is typed. The pair of
        // filter values below goes out in either case, as one answer joined by a comma.
        if (msa.LOWPASS_CENTRING == 1.0 || msa.LOWPASS_CENTRING == 0.0) {
            a.push_back("NO_FILTER");
        } else {
            a.push_back("LOWPASS");
            a.push_back(real(msa.LOWPASS_CENTRING));
        }
        a.push_back(real(msa.centringFilterValue1) + "," + real(msa.centringFilterValue2));
        a.push_back(ToString<int>(msa.N_ITER_CENTRING));
        break;
    case CentringMethod::Self:
        a.push_back("SELF");
        a.push_back(real(msa.MAXSHIFT_CENTRING));
        a.push_back(ToString<int>(msa.N_ITER_CENTRING));
        break;
    case CentringMethod::SelfRotate:
        a.push_back("ROTATE_SELF");
        break;
    case CentringMethod::MassCenter:
        a.push_back("MASS");
        a.push_back(real(msa.THRESHOLD_CENTRING));
        break;
    case CentringMethod::Unset:
        break;
    }
}

void boxBlock(Answers& a, const ReferencesSettings& s) {
    // The box size is typed only after "YES"; after "NO" the next block begins at once.
    if (s.reduce) {
        a.push_back("YES");
        a.push_back(whole(s.box));
    } else {
        a.push_back("NO");
    }
}

// A run that is not parallel takes a lone "NO" in both forms. The short form, used for centring,
// ends after the node count, while the long form adds the choice of local files.
void parallelBlock(Answers& a, const ReferencesSettings& s, bool longForm) {
    if (!s.parallel) {
        a.push_back("NO");
        return;
    }
    a.push_back("YES");
    a.push_back(real(s.nodes));
    if (!longForm) return;
    if (s.useLocalFile) {
        a.push_back("SPECIFY");
        a.push_back(textAnswer(s.localFileName));
    } else {
        a.push_back("LOCAL_DEFAULT_FILES");
    }
}

// The classification and what follows it, up to the closing "*".
void classifyTail(Answers& a, const ReferencesSettings& s) {
    // The closing "*" is added by this function, so a list that ends with it, directly or through
    // msaBlock, must not add another.
    a.insert(a.end(), {"HAC", "0", whole(s.eigenimages), "YES", whole(s.classes), "YES", real(s.worst), "NO",
                       "VARIANCE", "NO", "NO"});
    parallelBlock(a, s, true);
    a.push_back("*");
}

void msaBlock(Answers& a, const ReferencesSettings& s) {
    // With the settings' initial values the third and fourth answers are "2" and "50", the
    // eigenimages and then the iterations.
    a.insert(a.end(), {"NO", "MODULATION", whole(s.eigenimages), whole(s.iterations), "YES", "TOTAL_SUM", "CIRCULAR",
                       "0.8"});
    classifyTail(a, s);
}

// With centring on, the runs after it read the centred particles instead of the input. An empty
// name becomes a bare line end, so the answer keeps its place in the list.
std::string particleFile(const ReferencesSettings& s) { return textAnswer(s.centre ? s.centred : s.input); }

}  // namespace

std::string textAnswer(const std::string& text) { return text.empty() ? std::string("\n") : text; }

Answers referencesCentringAnswers(const ReferencesSettings& s, const BrenvikStruct& msa) {
    Answers a = head(s, {"0", "MOD_CENTER"});
    // A test puts the file name and both ends of the range into one answer, separated by commas.
    a.push_back(s.test ? s.input + "," + real(s.testFirst) + "," + real(s.testLast) : s.input);
    methodBlock(a, s, msa);
    boxBlock(a, s);
    parallelBlock(a, s, false);
    a.push_back("*");
    return a;
}

Answers referencesMsaAnswers(const ReferencesSettings& s) {
    Answers a = head(s, {"0", "MOD_MSA_AND_CLASSIFY"});
    a.push_back("FRESH_MSA");
    a.push_back(particleFile(s));
    a.push_back("NO");
    msaBlock(a, s);
    return a;
}

Answers referencesClassifyAnswers(const ReferencesSettings& s) {
    Answers a = head(s, {"0", "CLASSIFY_IT_ALL"});
    a.push_back(particleFile(s));
    a.push_back("NO");
    classifyTail(a, s);
    return a;
}

Answers referencesRunAllAnswers(const ReferencesSettings& s, const BrenvikStruct& msa) {
    Answers a = head(s, {"0", "MOD_MSA_AND_CLASSIFY"});
    a.push_back("FRESH_MSA");
    // The input itself is given, not particleFile, because the centring is part of this same run
    // and its answers follow below.
    a.push_back(s.input);
    a.push_back("YES");
    methodBlock(a, s, msa);
    boxBlock(a, s);
    msaBlock(a, s);
    return a;
}

Answers referencesRemovalAnswers(const ReferencesSettings& s, const std::string& allClassAverages) {
    Answers a = head(s, {"CLASS_AVERAGES", "0"});
    a.push_back(allClassAverages);
    if (s.removeMembers) {
        a.push_back("YES");
        a.push_back(real(s.minMembers));
    } else {
        a.push_back("NO");
    }
    a.push_back(s.removeQuality ? "YES" : "NO");
    a.push_back(s.removeSigma ? "YES" : "NO");
    a.insert(a.end(), {"NO", "NO", "NO", "NO"});
    // The sigma value comes after the four fixed "NO" answers, not right after its own "YES" as
    // the member minimum does. With removeSigma off it is left out and "*" follows them directly.
    if (s.removeSigma) a.push_back(real(s.sigma));
    a.push_back("*");
    return a;
}

// This list has no work-flow head, so it needs no settings.
Answers referencesExtractAnswers(const std::string& source, const std::string& reference, const std::string& markerFile) {
    return {"2D_IMAGES", "EXTRACT", source, reference, "PLT_FILE", markerFile, "*"};
}
