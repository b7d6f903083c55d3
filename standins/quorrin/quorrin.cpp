// quorrin (stand-in): references by forward projection of a 3D volume, and the multi-reference
// alignment of particle images to references.
//
// Questions, after the "zuno" head: the alignment number and the mode, then by mode
//   ONLY_FORWARD    the volume, the mode of projection (RANDOM, ASYMMETRIC_TRIANGLE, TOMOGRAPHY or
//                   empty), the density threshold, the point group (asymmetric triangle only), the
//                   number of references, the mirror views and the random seed (random and
//                   triangle) or the tomographic range "min,max" (tomography), whether to project
//                   every volume, the parallel mode and its node count;
//   REFERENCE_FILE  the references, the filter word and its values (none when filtering is on
//                   without a filter: the reference option then follows at once), the reference
//                   option, the alignment mode, the order (BOTH) or the iterations (BRUTE_FORCE),
//                   the correlation function, the particles and their originals, the two shift
//                   limits (not ROTATIONAL), the two rotation ranges, the sampling (its value with
//                   INTERACTIVE), the radii and the iterations (BOTH) (BOTH and ROTATIONAL), a
//                   further option, the parallel mode and its node count.
//
// ONLY_FORWARD writes, for every volume of the file, the asked number of projections: the volume
// (densities up to the threshold set to 0) rotated by the direction's Euler angles and summed
// along z. Directions: random over the sphere (the upper half without mirror views), within the
// asymmetric triangle of the point group (the code counts the fold of the main axis, 1 or less no
// symmetry; without mirror views only the upper half), or on the tomographic circle (alpha 0,
// beta 90, gamma over the range). The angles go to words 65 to 67, the volume's number to word 51.
// The references are "<prefix><OUT_MRAREF_SUFFIX>_<number>", under "0410_LAST_REFERENCES".
//
// REFERENCE_FILE moves each original particle by the translational alignment of its particle to
// the reference it correlates best with (only those of its own REF3D with OWN_REF3D_REFERENCES,
// all when it has none), no shift in the ROTATIONAL mode; the reference's REF3D goes to word 51.
// The moved particles are "<prefix><OUT_MRA_SUFFIX>_<number>" (the particles moved), the aligned
// ones "<prefix><OUT_MRA_SUFFIX>_aligned_<number>" (the originals moved), under
// "0320_LAST_PARTICLES_MOVED" and "0310_LAST_PARTICLES_ALIGNED", the number under
// "0390_LAST_NUMBER_ALIGN". The filter answers are taken and checked, not applied.
//
// Refusals ("**ERROR", exit 1, nothing written): an unknown mode or word, a number that is no
// number, a missing input, a volume file that is no volume, fewer than one reference, particles,
// originals and references of different sizes, an output that would overwrite an input.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fft/arraylib.h"
#include "fft/fft_lib.h"
#include "inc2d/alignlib_translational.h"
#include "inc2d/dadadulib_geometry.h"
#include "inc3d/3d_geometry.h"
#include "inc3d/ang_lib.h"
#include "kit/standin.h"

namespace {

using standin::answered;
using standin::answeredOneOf;
using standin::Run;

constexpr std::int64_t kWordRef3D = 51, kWordAlpha = 65, kWordBeta = 66, kWordGamma = 67;
constexpr std::int64_t kWordSections = 61, kWordVolumes = 62;

bool isOption(const std::string& w) { return w == "ALL_REFERENCES" || w == "OWN_REF3D_REFERENCES"; }

std::int64_t wholeAnswer(Run& r, const std::string& code) {
    const double v = standin::realAnswer(r, code);
    if (v != std::floor(v) || std::fabs(v) > 2147483647.0) r.fail("The answer to " + code + " is not a whole number");
    return static_cast<std::int64_t>(v);
}

struct Direction {
    double alpha, beta, gamma;
};

std::vector<Direction> directions(Run& r, const std::string& mode, std::int64_t n) {
    std::vector<Direction> d;
    if (mode == "TOMOGRAPHY") {
        const auto [lo, hi] = standin::pairAnswer(r, "TOMO_RANGE");
        for (std::int64_t k = 0; k < n; ++k)
            d.push_back({0, 90, n == 1 ? lo : lo + (hi - lo) * static_cast<double>(k) / static_cast<double>(n - 1)});
        return d;
    }
    const std::int64_t seed = wholeAnswer(r, "RANDOM_SEED");
    std::mt19937_64 random(seed == 0 ? std::random_device{}() : static_cast<std::uint64_t>(seed));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const bool mirror = r.answer("MIRROR") == "YES";
    double gammaSpan = 360;
    if (mode == "ASYMMETRIC_TRIANGLE") {
        const std::int64_t fold = wholeAnswer(r, "POINT_GROUP");
        if (fold > 1) gammaSpan = 360.0 / static_cast<double>(fold);
    }
    const double pi = std::acos(-1.0);
    for (std::int64_t k = 0; k < n; ++k) {
        // Uniform over the sphere: cos(beta) uniform.
        const double c = mirror ? 1 - 2 * unit(random) : 1 - unit(random);
        d.push_back({0, std::acos(std::clamp(c, -1.0, 1.0)) * 180 / pi, unit(random) * gammaSpan});
    }
    return d;
}

void forward(Run& r) {
    const std::string mode = r.answer("PROJECTION_MODE");
    if (mode != "RANDOM" && mode != "ASYMMETRIC_TRIANGLE" && mode != "TOMOGRAPHY")
        r.fail(mode.empty() ? std::string("No mode of projection given") : "Unknown mode of projection \"" + mode + "\"");
    const double threshold = standin::realAnswer(r, "THRESHOLD");
    const std::int64_t n = wholeAnswer(r, "N_REFERENCES");
    if (n < 1) r.fail("Fewer than one reference asked for");
    const std::vector<Direction> dirs = directions(r, mode, n);
    if (r.answer("MPI") == "YES") wholeAnswer(r, "MPI_NODES");

    const std::string volumeName = r.answer("VOLUME_FILE");
    standin::InputPair in(r, volumeName);
    const std::int64_t nx = in.lines(), ny = in.pixels();
    const std::int64_t nz = static_cast<std::int64_t>(in.word(kWordSections));
    const std::int64_t volumes = std::max<std::int64_t>(1, static_cast<std::int64_t>(in.word(kWordVolumes)));
    if (nz < 2 || nz * volumes != in.images())
        r.fail(volumeName + " is no volume (" + std::to_string(nz) + " sections, " + std::to_string(in.images()) +
               " images)");
    const std::string output = r.prefix() + r.autoValues().text("OUT_MRAREF_SUFFIX") + "_" + r.answer("ALIGNMENT_NUMBER");
    if (output == volumeName) r.fail("The references " + output + " would overwrite the volume");

    const std::int64_t plane = nx * ny;
    standin::OutputPair out(r, output, nx, ny);
    std::vector<double> volume(static_cast<std::size_t>(plane * nz)), rotated(volume.size());
    for (std::int64_t v = 0; v < volumes; ++v) {
        for (std::int64_t z = 0; z < nz; ++z) {
            std::vector<double> section = in.image(v * nz + z + 1);
            for (double& x : section) x = x > threshold ? x : 0.0;
            std::copy(section.begin(), section.end(), volume.begin() + z * plane);
        }
        out.setWord(kWordRef3D, v + 1);
        for (const Direction& d : dirs) {
            kx::vec3 centre{0, 0, 0};
            std::int64_t ierr = 0;
            kx::inc3d_rotate(volume, nx, ny, nz, rotated, {d.alpha, d.beta, d.gamma}, {0, 0, 0}, centre, false, ierr);
            if (ierr != 0) r.fail("The volume could not be rotated");
            std::vector<double> projection(static_cast<std::size_t>(plane), 0.0);
            for (std::int64_t z = 0; z < nz; ++z)
                for (std::int64_t i = 0; i < plane; ++i) projection[static_cast<std::size_t>(i)] += rotated[static_cast<std::size_t>(z * plane + i)];
            out.setRealWord(kWordAlpha, d.alpha);
            out.setRealWord(kWordBeta, d.beta);
            out.setRealWord(kWordGamma, d.gamma);
            out.write(projection);
        }
    }
    out.close();
    // Every projection of a volume keeps the volume's microscope values.
    r.copyHeaderWords(in, output, standin::kMicroscopeWords, [](std::int64_t) { return std::int64_t{1}; });
    r.key("0410_LAST_REFERENCES", output);
}

struct Reference {
    std::vector<double> ft;
    std::int64_t ref3d;
};

void align(Run& r) {
    const std::string filter = r.answer("FILTER");
    if (filter == "LOWPASS_FILTER") {
        standin::realAnswer(r, "LP_HF_CUTOFF");
    } else if (filter == "BANDPASS_FILTER") {
        standin::realAnswer(r, "BP_LF_CUTOFF");
        standin::realAnswer(r, "BP_HF_CUTOFF");
    } else if (filter == "CUT_OFF_HIGH_FREQUENCY") {
        standin::pairAnswer(r, "HP_CUTOFF_DROPOFF");
    } else if (filter != "NO_FILTER" && !isOption(filter)) {
        r.fail("Unknown filter \"" + filter + "\"");
    }
    const std::string option = isOption(filter) ? filter : r.answer("REFERENCE_OPTION");
    if (!isOption(option)) r.fail("Unknown reference option \"" + option + "\"");
    const std::string mode = r.answer("ALIGN_MODE");
    if (mode != "BOTH" && mode != "TRANSLATIONAL" && mode != "ROTATIONAL" && mode != "BRUTE_FORCE")
        r.fail("Unknown alignment mode \"" + mode + "\"");
    if (mode == "BOTH" && r.answer("ORDER") != "ROTATION_FIRST" && r.answer("ORDER") != "TRANSLATION_FIRST")
        r.fail("Unknown order \"" + r.answer("ORDER") + "\"");
    if (mode == "BRUTE_FORCE" && wholeAnswer(r, "ITERATIONS") < 1) r.fail("Fewer than one iteration asked for");
    if (r.answer("CORRELATION") != "CCF" && r.answer("CORRELATION") != "MCF")
        r.fail("Unknown correlation function \"" + r.answer("CORRELATION") + "\"");
    double maxShift = 0;
    if (mode != "ROTATIONAL") {
        maxShift = standin::realAnswer(r, "SHIFT_MAX_ALL");
        standin::realAnswer(r, "SHIFT_MAX_ALIGN");
    }
    if (mode == "BOTH" || mode == "ROTATIONAL") {
        standin::pairAnswer(r, "ROTATE_RANGE_ALL");
        standin::pairAnswer(r, "ROTATE_RANGE_ALIGN");
        if (r.answer("NSAMPLE") == "INTERACTIVE") wholeAnswer(r, "NSAMPLE_VALUE");
        standin::pairAnswer(r, "RADII");
        if (mode == "BOTH") wholeAnswer(r, "MAX_ITERATIONS");
    }
    if (r.answer("MPI") == "YES") wholeAnswer(r, "MPI_NODES");

    const std::string number = r.answer("ALIGNMENT_NUMBER");
    const std::string refsName = r.answer("REFERENCE_FILE"), partName = r.answer("PARTICLES_FILE");
    const std::string origName = r.answer("ORIGINAL_FILE");
    const std::string stem = r.prefix() + r.autoValues().text("OUT_MRA_SUFFIX") + "_";
    const std::string moved = stem + number, aligned = stem + "aligned_" + number;
    for (const std::string& o : {moved, aligned})
        for (const std::string& i : {refsName, partName, origName})
            if (o == i) r.fail("The output " + o + " would overwrite an input");

    standin::InputPair refs(r, refsName), particles(r, partName), originals(r, origName);
    if (refs.images() < 1) r.fail("Fewer than one reference in " + refsName);
    std::int64_t nx = particles.lines(), ny = particles.pixels();
    if (refs.lines() != nx || refs.pixels() != ny)
        r.fail("The particles " + partName + " and the references " + refsName + " differ in size");
    if (originals.lines() != nx || originals.pixels() != ny || originals.images() != particles.images())
        r.fail("The originals " + origName + " do not match the particles " + partName);

    const std::int64_t plane = nx * ny;
    std::vector<Reference> references;
    for (std::int64_t k = 1; k <= refs.images(); ++k) {
        Reference ref{std::vector<double>(static_cast<std::size_t>(2 * plane)),
                      static_cast<std::int64_t>(refs.word(kWordRef3D, k))};
        kx::real_to_complex(refs.image(k), ref.ft, plane);
        std::int64_t mx = nx, my = ny, err = 0;
        kx::inc2d_fft2d(ref.ft, mx, my, true, true, false, err);
        if (err != 0) r.fail("The transform of reference " + std::to_string(k) + " failed");
        references.push_back(std::move(ref));
    }
    standin::OutputPair outMoved(r, moved, nx, ny), outAligned(r, aligned, nx, ny);
    std::vector<double> work(static_cast<std::size_t>(2 * plane)), spectrum(1), pixels(1), shifted(static_cast<std::size_t>(plane));
    std::string text;
    for (std::int64_t k = 1; k <= particles.images(); ++k) {
        const std::vector<double> image = particles.image(k);
        const std::int64_t own = static_cast<std::int64_t>(particles.word(kWordRef3D, k));
        const bool ownOnly = option == "OWN_REF3D_REFERENCES" &&
                             std::any_of(references.begin(), references.end(), [own](const Reference& f) { return f.ref3d == own; });
        double best = -HUGE_VAL, bestX = 0, bestY = 0;
        std::int64_t bestRef3D = 0;
        for (const Reference& f : references) {
            if (ownOnly && f.ref3d != own) continue;
            double peak = 0, xs = 0, ys = 0, limit = maxShift;
            std::int64_t ierr = 0;
            kx::find_xyshift(image, nx, ny, k, work, f.ft, peak, xs, ys, limit, false, false, false, 0, spectrum, pixels,
                             false, false, 0.0, 0.0, false, false, false, text, ierr);
            if (ierr != 0) r.fail("The alignment of particle " + std::to_string(k) + " failed");
            if (peak > best) best = peak, bestX = xs, bestY = ys, bestRef3D = f.ref3d;
        }
        if (mode == "ROTATIONAL") bestX = bestY = 0;
        outMoved.setWord(kWordRef3D, bestRef3D);
        outAligned.setWord(kWordRef3D, bestRef3D);
        kx::inc2d_move_image(image, shifted, nx, ny, 0.0, bestX, bestY, "BILINEAR");
        outMoved.write(shifted);
        kx::inc2d_move_image(originals.image(k), shifted, nx, ny, 0.0, bestX, bestY, "BILINEAR");
        outAligned.write(shifted);
    }
    outMoved.close();
    outAligned.close();
    // Each moved or aligned particle keeps the microscope values of its particle.
    r.copyHeaderWords(particles, moved, standin::kMicroscopeWords);
    r.copyHeaderWords(originals, aligned, standin::kMicroscopeWords);
    r.key("0310_LAST_PARTICLES_ALIGNED", aligned);
    r.key("0320_LAST_PARTICLES_MOVED", moved);
    r.key("0390_LAST_NUMBER_ALIGN", number);
}

void outputs(Run& r) {
    const std::string mode = r.answer("MODE");
    if (mode == "ONLY_FORWARD") forward(r);
    else if (mode == "REFERENCE_FILE") align(r);
    else r.fail("Unknown mode \"" + mode + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    standin::StandinProgram p;
    p.progname = "zuno:quorrin";
    p.title = "QUORRIN (stand-in)";
    const auto forwardMode = answered("MODE", "ONLY_FORWARD");
    const auto alignMode = answered("MODE", "REFERENCE_FILE");
    const auto both = [alignMode](const char* code, std::vector<std::string> values) {
        return [alignMode, c = std::string(code), values](const Run& r) {
            return alignMode(r) && std::find(values.begin(), values.end(), r.answer(c)) != values.end();
        };
    };
    const auto projection = [forwardMode](std::vector<std::string> values) {
        return [forwardMode, values](const Run& r) {
            return forwardMode(r) && std::find(values.begin(), values.end(), r.answer("PROJECTION_MODE")) != values.end();
        };
    };
    p.questions = {
        {"ALIGNMENT_NUMBER", "Alignment number [?]"},
        {"MODE", "Mode [ONLY_FORWARD]"},
        {"VOLUME_FILE", "Input 3D volume(s) [?]", forwardMode},
        {"PROJECTION_MODE", "Mode of projection (RANDOM, ASYMMETRIC_TRIANGLE, TOMOGRAPHY) []", forwardMode},
        {"THRESHOLD", "Density threshold [0.01]", forwardMode},
        {"POINT_GROUP", "Point group of the volume [?]", projection({"ASYMMETRIC_TRIANGLE"})},
        {"N_REFERENCES", "Number of references [50]", forwardMode},
        {"MIRROR", "Also mirror views [YES]", projection({"RANDOM", "ASYMMETRIC_TRIANGLE"})},
        {"RANDOM_SEED", "Random seed [1]", projection({"RANDOM", "ASYMMETRIC_TRIANGLE"})},
        {"TOMO_RANGE", "Tomographic start and stop angle [-80,80]", projection({"TOMOGRAPHY"})},
        {"ALL_VOLUMES", "Project every volume [YES]", forwardMode},
        {"REFERENCE_FILE", "Input references [?]", alignMode},
        {"FILTER", "Filter of the references [LOWPASS_FILTER]", alignMode},
        {"LP_HF_CUTOFF", "High-frequency cut [0.1]", both("FILTER", {"LOWPASS_FILTER"})},
        {"BP_LF_CUTOFF", "Low-frequency cut [0.1]", both("FILTER", {"BANDPASS_FILTER"})},
        {"BP_HF_CUTOFF", "High-frequency cut [0.1]", both("FILTER", {"BANDPASS_FILTER"})},
        {"HP_CUTOFF_DROPOFF", "Cut-off radius and drop-off [0.7,0.1]", both("FILTER", {"CUT_OFF_HIGH_FREQUENCY"})},
        {"REFERENCE_OPTION", "Reference option [ALL_REFERENCES]",
         [alignMode](const Run& r) { return alignMode(r) && !isOption(r.answer("FILTER")); }},
        {"ALIGN_MODE", "Alignment mode [BOTH]", alignMode},
        {"ORDER", "Rotation or translation first [ROTATION_FIRST]", both("ALIGN_MODE", {"BOTH"})},
        {"ITERATIONS", "Iterations [5]", both("ALIGN_MODE", {"BRUTE_FORCE"})},
        {"CORRELATION", "Correlation function [CCF]", alignMode},
        {"PARTICLES_FILE", "Input (moved) particles [?]", alignMode},
        {"ORIGINAL_FILE", "Input original particles [?]", alignMode},
        {"SHIFT_MAX_ALL", "Largest shift overall [0.2]", both("ALIGN_MODE", {"BOTH", "TRANSLATIONAL", "BRUTE_FORCE"})},
        {"SHIFT_MAX_ALIGN", "Largest shift of an iteration [0.05]", both("ALIGN_MODE", {"BOTH", "TRANSLATIONAL", "BRUTE_FORCE"})},
        {"ROTATE_RANGE_ALL", "Rotation range overall [-180,180]", both("ALIGN_MODE", {"BOTH", "ROTATIONAL"})},
        {"ROTATE_RANGE_ALIGN", "Rotation range of an iteration [-180,180]", both("ALIGN_MODE", {"BOTH", "ROTATIONAL"})},
        {"NSAMPLE", "Angular sampling [MEDIUM]", both("ALIGN_MODE", {"BOTH", "ROTATIONAL"})},
        {"NSAMPLE_VALUE", "Angular sampling value [8]",
         [both](const Run& r) { return both("ALIGN_MODE", {"BOTH", "ROTATIONAL"})(r) && r.answer("NSAMPLE") == "INTERACTIVE"; }},
        {"RADII", "Inner and outer radius [0,0.7]", both("ALIGN_MODE", {"BOTH", "ROTATIONAL"})},
        {"MAX_ITERATIONS", "Alignment iterations [5]", both("ALIGN_MODE", {"BOTH"})},
        {"RESTART", "Continue an earlier alignment [NO]", alignMode},
        {"MPI", "Parallel mode [NO]", answeredOneOf("MODE", {"ONLY_FORWARD", "REFERENCE_FILE"})},
        {"MPI_NODES", "Number of nodes [3]", answered("MPI", "YES")},
    };
    p.outputs = outputs;
    return standin::runStandin(p, argc, argv);
}
