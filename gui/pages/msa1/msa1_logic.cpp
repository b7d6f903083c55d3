/*
 * Computes what the first MSA page shows and starts, from plain values: mask presets, a full set
 * of reset values, the re-run menu, the runs behind a picked item and the output rows. The
 * functions keep no state; the page reads its widgets into structs, calls them and writes the
 * results back. The text tables are indexed by step or tab number, so their order is part of the
 * rules.
 */
#include "pages/msa1/msa1_logic.h"

#include <algorithm>
#include <cmath>

bool presetMsaMask(const MsaInput& in, MsaMask& m) {
    if (!in.usable()) return false;
    const double lines = static_cast<double>(in.lines);
    const double pixels = static_cast<double>(in.pixels);
    const double side = std::min(lines, pixels);
    const double particle = std::clamp(static_cast<double>(in.particle), 0.0, side);

    msaPresetLimits(in, m);
    // The radius gets a margin of a tenth around the particle: a particle of 100 gives 55, and
    // without a particle it is half the smaller side. On a side of 104 the limit below lowers the
    // 55 to 52.
    const double radius = particle != 0 ? msaRound(particle / 2 * 1.1) : msaRound(side * 0.5);
    // within the drawing's own limit on images with fewer lines than pixels
    m.radius.value = std::min(radius, msaRound(0.5 * side));
    updateMsaMask(m, MaskField::radius, false);

    msaPresetRectangle(m, lines, pixels, particle != 0 ? 1.1 * particle : 0);
    // within the drawing's limits: a rectangle larger than the image would preset again
    m.width.value = std::min(m.width.value, pixels);
    m.height.value = std::min(m.height.value, lines);
    updateMsaMask(m, MaskField::bottomY, false);
    return true;
}

Msa1Reset msa1Reset(const MsaInput& in, bool centred, const BrenvikStruct& msa, const TolvaneStruct& tolvane) {
    Msa1Reset r;
    r.input = in.usable();
    r.centred = centred;
    const std::int64_t lines = r.input ? in.lines : 50;
    const std::int64_t pixels = r.input ? in.pixels : 50;
    const std::int64_t particle = r.input ? in.particle : 50;
    const std::int64_t images = r.input ? in.images() : 0;
    const std::int64_t side = std::min(lines, pixels);
    const auto W = static_cast<std::int64_t>(msaRound(0.8 * static_cast<double>(side)));
    const double low = msaRound(0.2 * static_cast<double>(side));
    const double high = msaRound(0.8 * static_cast<double>(side));
    const std::int64_t perClass = msaMinPerClass(msa);

    const std::int64_t nEigen = r.input ? std::max<std::int64_t>(2, std::min<std::int64_t>(msa.N_EIGEN_MSA, images)) : 2;
    // At least 2 classes, but not more than there are images: 1000 images at 50 per class give 20,
    // 60 images give 2, and a single image gives 1.
    const std::int64_t nClasses = r.input ? std::min(std::max<std::int64_t>(images / perClass, 2), images) : 2;
    const double minMembers = std::max(1.0, std::trunc(static_cast<double>(tolvane.NUMCLS) / static_cast<double>(perClass)));
    // A text that begins with N switches this off, while the quality option below is off only for
    // exactly NO.
    r.tooFew = tolvane.tooFewMembersOption.rfind('N', 0) != 0;
    r.badQuality = tolvane.tooBadQualityOption != "NO";

    r.automask = msa.MSA_SUM_AUTOMASK != "NO";
    r.automaskThreshold = msa.THRESHOLD_AUTOMASK;
    r.innerRadius = msa.HERM_RING_MASK1;
    r.outerRadius = msa.HERM_RING_MASK2;

    r.width = r.height = static_cast<double>(W);
    if (centred) {
        r.centreX = r.centreY = std::trunc(static_cast<double>(side) * 0.5) + 1;
        // The first source that applies wins: the particle with its margin, then RAD_CIRC_MASK
        // above 1 as a length in pixels, otherwise as a fraction of the side. A fraction of 0.45
        // on a side of 200 gives 90.
        if (particle > 1) r.radius = msaRound(static_cast<double>(particle) * 0.5 * 1.1);
        else if (msa.RAD_CIRC_MASK > 1) r.radius = msaRound(msa.RAD_CIRC_MASK);
        else r.radius = msaRound(static_cast<double>(side) * msa.RAD_CIRC_MASK);
        // Whole-number halves throughout: with 101 pixels and a W of 81 the centre is 51 and the
        // corners are 11 and 91.
        r.topX = static_cast<double>((pixels / 2 + 1) - W / 2);
        r.bottomX = static_cast<double>((pixels / 2 + 1) + W / 2);
        r.topY = static_cast<double>((lines / 2 + 1) - W / 2);
        r.bottomY = static_cast<double>((lines / 2 + 1) + W / 2);
    } else {
        r.topX = r.topY = low;
        r.bottomX = r.bottomY = high;
    }

    r.distance = msa.DISTANCE == "MODULATION" ? 0 : msa.DISTANCE == "EUCLIDIAN" ? 1 : -1;
    const std::int64_t e = r.input ? std::min(nEigen, images) : nEigen;
    r.eigen = static_cast<double>(e);
    r.eigenMax = r.input ? static_cast<double>(images) : -1;
    r.iterations = msa.N_ITER_MSA;
    r.classification = msa.CLASSIFICATION_OPTION == "HAC" ? 0 : msa.CLASSIFICATION_OPTION == "HYBRID" ? 1 : -1;
    r.classEigen = static_cast<double>(e);
    r.classEigenMax = r.input ? static_cast<double>(e) : -1;
    std::int64_t c = std::max<std::int64_t>(nClasses, 2);
    if (r.input) c = std::min(c, images);
    r.classes = static_cast<double>(c);
    r.classesMax = r.input ? static_cast<double>(images) : -1;
    r.fraction = msa.WORST_IGNORE;

    r.removeOn = r.tooFew || r.badQuality;
    // The minimum must not exceed the average class size, or ordinary classes would count as too
    // small: 100 images in 20 classes cap it at 5.
    r.minimal = r.input && c > 0 ? std::min(minMembers, static_cast<double>(images / c)) : minMembers;
    r.sigma = std::trunc(tolvane.SELECT_USE_SIGMA);
    r.refine = msa.ALIGN_AND_REFINE_FIRST_MSA != "NO";
    r.refineIterations = msa.N_ITER_REFINE_FIRST_MSA;
    r.bandpass = msa.FILTER_CLASSUMS != "NO";
    r.low = msa.BANDPASS1;
    r.high = msa.BANDPASS3;
    return r;
}

const std::array<const char*, 4> kMsa1ReRunItems = {"Classification", "Alignment of class averages",
                                                    "Removing bad class averages",
                                                    "Band-pass filtering (good) class averages"};
const char* const kMsa1ReRunLabel = "Re-run starting with ...";

ReRunMenu msa1ReRunMenu(const std::array<bool, 4>& allowed, const ReRunSwitches& s, int mark) {
    ReRunMenu m;
    m.mark = mark;
    if (!s.done) return m;
    m.item = allowed;
    if (!s.align) m.item[1] = false;
    if (!s.remove) m.item[2] = false;
    if (!s.bandpass) m.item[3] = false;
    // Both later steps need valid alignment results, whatever their own switches say.
    if (!s.alignmentDone) m.item[2] = m.item[3] = false;
    m.active = std::any_of(m.item.begin(), m.item.end(), [](bool b) { return b; });
    // Only an inactive item that holds the mark matters: mark 3 with item 3 inactive falls back to
    // 0. Item 0 is not tested, so the mark can rest there even when that item is inactive.
    for (int i = 1; i < 4; ++i)
        if (!m.item[static_cast<std::size_t>(i)] && m.mark == i) {
            m.mark = 0;
            break;
        }
    return m;
}

// The text must equal a table entry exactly, since the entries double as identifiers. The filter
// is appended to a refinement or removal because its images come from what those steps produce.
std::vector<Msa1Run> msa1ReRunRuns(const std::string& item, bool bandpassOn) {
    if (item == kMsa1ReRunItems[0]) return {Msa1Run::runAll};
    if (item == kMsa1ReRunItems[1]) return bandpassOn ? std::vector{Msa1Run::refine, Msa1Run::bandpass}
                                                       : std::vector{Msa1Run::refine};
    if (item == kMsa1ReRunItems[2]) return bandpassOn ? std::vector{Msa1Run::removal, Msa1Run::bandpass}
                                                       : std::vector{Msa1Run::removal};
    if (item == kMsa1ReRunItems[3]) return {Msa1Run::bandpass};
    return {};
}

bool msa1RunInOrder(const std::vector<Msa1Run>& runs, const std::function<bool(Msa1Run)>& run) {
    for (Msa1Run r : runs)
        if (!run(r)) return false;
    return true;
}

const std::array<Msa1Tab, 8> kMsa1Tabs = {{
    {"Input particles", "Input", "The input particle images are shown here."},
    {"Moved particles", "Moved", "The moved input particle images are shown here."},
    {"MSA eigenimages", "MSA", "The MSA eigenimages are shown here."},
    {"All class averages", "All classes", "All class averages are shown here."},
    {"Aligned class averages", "Aligned", "The aligned class averages are shown here."},
    {"Class averages after remove", "Best classes", "The class averages after remove are shown here."},
    {"Filtered class averages", "Filtered classes", "The band-pass filtered class averages are shown here."},
    {"Final class averages", "Final", "The extracted final class averages are shown here."},
}};

std::array<int, 6> msa1OutputRows(const std::array<bool, 6>& inUse) {
    std::array<int, 6> rows{};
    int n = 0;
    // The counter advances only for fields in use, so in use, not in use, in use gives 0, -1 and
    // 29.
    for (std::size_t i = 0; i < inUse.size(); ++i) rows[i] = inUse[i] ? 29 * n++ : -1;
    return rows;
}

const char* const kMsa1Warning =
    "**ERROR:\nFlow chart not completed.\nPlease use one of the 'Further polishing' options before moving to the "
    "next page.\n\n";
