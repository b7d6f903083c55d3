/*
 * Turns the page's state into the texts typed to quorrin and decides beforehand whether a run may
 * start. The checks stop at the first refusal, so the message and the focus belong to one field.
 * The answers carry no names, their position alone says what they mean, so a mode that skips a
 * question must leave its answer out altogether. The remaining functions build file names and
 * alignment numbers from strings, and ask about existing files through the function the caller
 * passes.
 */
#include "pages/mra/mra_answers.h"

#include <cstdlib>
#include <sstream>

#include "pages/common/header_store.h"
#include "pages/common/marker_file.h"
#include "pages/common/page_keys.h"
#include "shell/utilities.h"

const char* const kMraNumberRaised =
    "Using your given alignment number means that the output file name \nis the same as the file name of the "
    "input (moved) particles.\nSo the alignment number will be increased by 1.";

namespace {

constexpr const char* kNoNumber = "\nPlease give this alignment a number.\n\n";
constexpr const char* kNumberNotPositive = "\nAlignment number must be greater than ZERO.\n\n";

std::string real(double v) { return ToString<double>(v); }
// The fraction is cut off and not rounded: 12.9 gives "12".
std::string whole(double v) { return std::to_string(static_cast<long long>(v)); }

// An empty field and a number that is not positive get different messages; "0" is refused by the
// second test, "12" passes.
MraRefusal checkNumber(const MraState& s) {
    if (s.alignmentNumber.empty()) return {kNoNumber, MraFocus::number};
    if (mraLeadingInteger(s.alignmentNumber) <= 0) return {kNumberNotPositive, MraFocus::number};
    return {};
}

// The node count is an answer of its own that follows "YES"; after "NO" nothing may stand in its
// place.
void parallel(std::vector<std::string>& a, const MraState& s) {
    if (s.mpi) {
        a.push_back("YES");
        a.push_back(real(s.mpiNodes));
    } else {
        a.push_back("NO");
    }
}

}  // namespace

MraRefusal mraCheckGeneration(const MraState& s, const MraPairExists& exists) {
    if (MraRefusal r = checkNumber(s); r.refused()) return r;
    if (s.threeDVolumeFile.empty() || !exists(s.threeDVolumeFile))
        return {"\nPlease specify the 3D volume file.\n\n", MraFocus::volume};
    return {};
}

MraRefusal mraCheckExtraction(const MraState& s, bool prefixSet, const MraPairExists& exists) {
    // The prefix is tested before the number; its refusal names no field, as there is none on the
    // page to correct it in.
    if (!prefixSet) return {"\nProject prefix not specified.\n\n", MraFocus::none};
    if (MraRefusal r = checkNumber(s); r.refused()) return r;
    if (s.classAveragesFile.empty() || !exists(s.classAveragesFile))
        return {"\nPlease browse for the (moved) class averages file to be processed.\n\n", MraFocus::classAverages};
    return {};
}

MraRefusal mraCheckAlignment(const MraState& s, const MraPairExists& exists) {
    if (MraRefusal r = checkNumber(s); r.refused()) return r;
    const auto missing = [&](const std::string& f) { return f.empty() || !exists(f); };
    if (missing(s.particlesFile))
        return {"\nPlease specify the input (moved) particles file.\n\n", MraFocus::particles};
    if (missing(s.originalParticlesFile))
        return {"\nPlease specify the input original particles file.\n\n", MraFocus::original};
    if (missing(s.referencesFile)) return {"\nPlease specify the input references file.\n\n", MraFocus::references};
    return {};
}

std::vector<std::string> mraGenerationAnswers(const MraState& s, std::optional<long long> pointGroup,
                                              std::string* refusal) {
    std::vector<std::string> a = {s.alignmentNumber, "ONLY_FORWARD", s.threeDVolumeFile};
    // The modes are ranked, so at most one holds even if several flags are set: random goes before
    // the triangle, the triangle before tomography. The later branches rely on this, for the
    // answers they add differ by mode.
    const bool random = s.modeRandom, triangle = !random && s.modeAsymTriangle;
    const bool tomography = !random && !triangle && s.modeTomography;
    // No mode gives an empty answer, typed as a line end of its own.
    a.push_back(random ? "RANDOM" : triangle ? "ASYMMETRIC_TRIANGLE" : tomography ? "TOMOGRAPHY" : "\n");
    a.push_back(real(s.threshold));
    if (triangle) {
        // The point group is needed by the triangle alone. Without it the answers built so far are
        // dropped and the empty list tells the caller not to run.
        if (!pointGroup) {
            if (refusal) *refusal = "Error reading KORVEX header file: " + headerFileOf(s.threeDVolumeFile);
            return {};
        }
        a.push_back(std::to_string(*pointGroup));
    }
    a.push_back(whole(s.numberOfReferences));
    if (random || triangle) {
        a.push_back(s.useMirrorViews ? "YES" : "NO");
        a.push_back(pageKeyWhole(s.randomSeed));
    } else if (tomography) {
        // Both angles form one answer: limits of -60 and 60 are typed as a pair with a comma
        // between them.
        a.push_back(std::string(real(s.angularLimitMin)) + "," + real(s.angularLimitMax));
    }
    a.push_back("YES");
    parallel(a, s);
    a.push_back("*");
    return a;
}

std::vector<std::string> mraAlignmentAnswers(const MraState& s, const QuorrinStruct& q) {
    std::vector<std::string> a = {s.alignmentNumber, "REFERENCE_FILE", s.referencesFile};
    if (!s.filterReferences) {
        a.push_back("NO_FILTER");
    } else {
        if (s.filterLP) {
            a.push_back("LOWPASS_FILTER");
            a.push_back(real(s.lpHFCutOff));
        }
        if (s.filterBP) {
            a.push_back("BANDPASS_FILTER");
            a.push_back(real(s.bpLFCutOff));
            a.push_back(real(s.bpHFCutOff));
        }
        if (s.filterHP) {
            a.push_back("CUT_OFF_HIGH_FREQUENCY");
            a.push_back(std::string(real(s.hpHFCutOff)) + "," + real(s.hpDropOff));
        }
    }
    a.push_back(s.alignAll ? "ALL_REFERENCES" : "OWN_REF3D_REFERENCES");
    // The mode decides which of the later answers exist. "BOTH" adds the order, both shifts, the
    // rotation limits, the radii and the iteration limit; "ROTATIONAL" leaves out the order, the
    // shifts and that limit; "BRUTE_FORCE" adds its number of iterations and the shifts, but no
    // rotation limits or radii.
    const std::string mode = s.alignMode();
    a.push_back(mode);
    if (mode == "BOTH") a.push_back(s.alignRotFirst ? "ROTATION_FIRST" : "TRANSLATION_FIRST");
    if (mode == "BRUTE_FORCE") a.push_back(whole(s.alignIterations));
    a.push_back(s.ccf ? "CCF" : "MCF");
    a.push_back(s.particlesFile);
    a.push_back(s.originalParticlesFile);
    if (mode != "ROTATIONAL") {
        a.push_back(real(s.maxShiftOverall));
        a.push_back(real(s.maxShiftSingle));
    }
    if (mode == "BOTH" || mode == "ROTATIONAL") {
        // One limit is typed as a symmetric range: 180 becomes the pair from -180 to 180.
        a.push_back(std::string("-") + real(s.maxRotOverall) + "," + real(s.maxRotOverall));
        a.push_back(std::string("-") + real(s.maxRotSingle) + "," + real(s.maxRotSingle));
        a.push_back(q.NSAMPLE_OPTION.empty() ? std::string("\n") : q.NSAMPLE_OPTION);
        if (q.NSAMPLE_OPTION == "INTERACTIVE") a.push_back(std::to_string(q.NSAMPLE_VALUE));
        a.push_back(std::string(real(s.innerRadius)) + "," + real(s.outerRadius));
        if (mode == "BOTH") a.push_back(std::to_string(q.MAX_ITERATION_ALIGN));
    }
    a.push_back("NO");
    parallel(a, s);
    a.push_back("*");
    return a;
}

std::string mraReferencesName(const std::string& prefix, const QuorrinStruct& q, const std::string& number) {
    return prefix + q.OUT_MRAREF_SUFFIX + "_" + number;
}

std::string mraMovedName(const std::string& prefix, const QuorrinStruct& q, const std::string& number) {
    return prefix + q.OUT_MRA_SUFFIX + "_" + number;
}

std::string mraPltFile(const std::string& classAverages) { return markerFileName(classAverages); }

std::string mraPltText(const std::vector<int>& marks) {
    std::string text;
    // Marks 3 and 7 give "3\n7\n". The line end after the last mark adds no extra entry when
    // mraPltMarks reads the text back.
    for (int m : marks) text += std::to_string(m) + "\n";
    return text;
}

std::vector<int> mraPltMarks(const std::string& text) {
    std::vector<int> marks;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) marks.push_back(static_cast<int>(mraLeadingInteger(line)));
    return marks;
}

long long mraProposedNumber(const std::string& lastMSA, const std::string& last3D, const std::string& lastAlign) {
    // Last numbers "3", "" and "5" give 4, nothing and 6, so 6 is proposed.
    long long best = 0;
    for (const std::string* v : {&lastMSA, &last3D, &lastAlign})
        if (!v->empty()) best = std::max(best, mraLeadingInteger(*v) + 1);
    return best;
}

MraNumberCheck mraCheckNumber(const std::string& number, const std::string& prefix, const QuorrinStruct& q,
                              const std::string& particles, const std::string& references,
                              const MraPairExists& exists) {
    MraNumberCheck c;
    c.number = number;
    if (prefix.empty()) return c;
    // The number grows until the names differ; a name that can never differ stops at the
    // integer range.
    while (mraLeadingInteger(c.number) > 0 && mraMovedName(prefix, q, c.number) == particles) {
        // With number "4" and input particles named by the same prefix, suffix and "_4", the
        // output would take the input's name: the number becomes "5" and `raised` 1. The limit
        // keeps n + 1 within the range of a 32-bit integer.
        const long long n = mraLeadingInteger(c.number);
        if (n >= 2147483647) break;
        ++c.raised;
        c.number = std::to_string(n + 1);
    }
    // A number that is not positive goes back as typed, with no references proposed.
    if (mraLeadingInteger(c.number) <= 0) return c;
    if (mraMovedName(prefix, q, c.number) == particles) return c;
    // A name already in the references field is left alone; the proposal is made for the raised
    // number, not for the typed one.
    if (references.empty()) {
        const std::string candidate = mraReferencesName(prefix, q, c.number);
        if (exists(candidate)) c.references = candidate;
    }
    return c;
}
