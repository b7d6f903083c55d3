// brenvik (stand-in): centring, multivariate statistical analysis (MSA) and classification of a
// particle stack, in the modes of the get-references page.
//
// Questions: the "zuno" head, the MSA number (taken as it comes), the mode, then:
//   MOD_CENTER            the input ("name" or "name,first,last" for a range of locations); the
//                         centring method with its values; the box block; the short parallel block.
//   MOD_MSA_AND_CLASSIFY  "FRESH_MSA"; the input; whether to centre (YES: the method with its values
//                         and the box block); the MSA block; the classification block; the long
//                         parallel block.
//   CLASSIFY_IT_ALL       the re-classification, as the first MSA page types it (below).
// The centring method: "TOTAL_SUM" (largest shift, "NO_FILTER" or "LOWPASS" and its value, the two
// filter values "a,b", iterations), "SELF" (largest shift, iterations), "ROTATE_SELF", "MASS" (the
// density threshold). Where the input is centred without a method (centring off), the method's
// place holds the box answer itself. The box block: "YES" and the box size, or "NO". The parallel
// block: "NO", or "YES" and the nodes; the long form then "SPECIFY" and the scratch file name (an
// empty line: "DEFAULT") or "LOCAL_DEFAULT_FILES". An empty line for the input is "NONE", which
// names no pair.
//
// Outputs, named after the prefix (pairs without extension in the keys):
//   "<prefix>_centred"       each image of the range (file locations from 1) moved so that its
//                            centre of mass (MASS) or its centre of 180-degree symmetry (the other
//                            methods) lies at the centre, cut to the box; "0283_PICK_MODULATION_
//                            PARTICLES_CENTRED";
//   "<prefix>_eigenimages"   the mean and the leading difference images of the stack by power
//                            iteration, N images; "0340_LAST_EIGENIMAGES";
//   "<prefix>_classums_all"  the class averages: the images in equal runs of their coordinate on
//                            the first difference image, the fraction of worst members of each class
//                            left out, with the member count (NUMCLS) and a quality (OVQUAL, less
//                            the members' mean distance from their average); "0350_LAST_CLASSUMS_ALL";
//   "0330_LAST_NUMBER_MSA"   the MSA number, after an MSA.
// A re-classification projects the stack on the eigenimages of "0340_LAST_EIGENIMAGES". Every file
// is written before any key. A missing or unreadable input, a range or box that does not fit, more
// classes or eigenimages than images and answers that are not what the mode asks end the run with
// "**ERROR" and exit status 1.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <tuple>
#include <string>
#include <vector>

#include "dialogue/uib_state.h"
#include "fft/fft_lib.h"
#include "kelvarn/particle_files.h"
#include "kit/standin.h"

namespace {

using Image = std::vector<double>;

// The modes of the MSA pages (below the modes of the get-references page).
struct PageMode {
    const char* word;
    void (*dialogue)(standin::Run&);
    void (*outputs)(standin::Run&);
};
const PageMode* msaPageMode(const std::string& mode);

// ---- the dialogue ----

// A question pass of the command page only records the questions: its empty answers take the
// first choice of each question and are not refused.
bool questionPass() { return kx::uib4.gui_wrapper; }

bool yes(standin::Run& r, const std::string& code, const std::string& text) {
    const std::string a = r.ask(code, text);
    if (a != "YES" && a != "NO" && !questionPass()) r.fail("The answer to " + code + " must be YES or NO, not \"" + a + "\"");
    return a == "YES";
}

void boxAnswer(standin::Run& r, const std::string& reduce) {
    if (reduce != "YES" && reduce != "NO" && !questionPass()) r.fail("The answer to REDUCE_BOX must be YES or NO, not \"" + reduce + "\"");
    if (reduce == "YES") r.ask("BOX_SIZE", "New box size [?]");
}

void centringBlock(standin::Run& r) {
    const std::string m = r.ask("CENTRING_METHOD", "Centring method [ROTATE_SELF]");
    if (m == "YES" || m == "NO") {  // no method: the box answer
        boxAnswer(r, m);
        return;
    }
    if (m == "TOTAL_SUM") {
        r.ask("MAX_SHIFT", "Largest shift [0.2]");
        const std::string f = r.ask("FILTER", "Filter [LOWPASS]");
        if (f == "LOWPASS") r.ask("LOWPASS", "Low-pass value [0.2]");
        else if (f != "NO_FILTER" && !questionPass()) r.fail("Unknown filter \"" + f + "\"");
        r.ask("FILTER_VALUES", "Filter values [0.8,0.05]");
        r.ask("N_ITER_CENTRING", "Iterations [5]");
    } else if (m == "SELF") {
        r.ask("MAX_SHIFT", "Largest shift [0.2]");
        r.ask("N_ITER_CENTRING", "Iterations [5]");
    } else if (m == "MASS") {
        r.ask("THRESHOLD", "Density threshold [0]");
    } else if (m != "ROTATE_SELF" && !questionPass()) {
        r.fail("Unknown centring method \"" + m + "\"");
    }
    boxAnswer(r, r.ask("REDUCE_BOX", "Reduce the box size [NO]"));
}

void parallelBlock(standin::Run& r, bool longForm) {
    if (!yes(r, "PARALLEL", "Run in parallel mode [NO]")) return;
    r.ask("NODES", "Number of nodes [3]");
    if (!longForm) return;
    const std::string s = r.ask("SCRATCH", "Scratch files [LOCAL_DEFAULT_FILES]");
    if (s == "SPECIFY") r.ask("SCRATCH_FILE", "Scratch file name [DEFAULT]");
    else if (s != "LOCAL_DEFAULT_FILES" && !questionPass()) r.fail("Unknown scratch choice \"" + s + "\"");
}

void classificationBlock(standin::Run& r) {
    r.ask("CLASSIFICATION", "Classification method [HAC]");
    r.ask("EIGEN_FROM", "First eigenimage left out [0]");
    r.ask("EIGEN_TO", "Last eigenimage used [?]");
    r.ask("CLASSIFY", "Classify [YES]");
    r.ask("N_CLASSES", "Number of classes [?]");
    r.ask("CLASS_AVERAGES", "Class averages [YES]");
    r.ask("WORST_IGNORE", "Fraction of worst members to ignore [0]");
    r.ask("DOWN_WEIGHT", "Down-weight small classes [NO]");
    r.ask("SUM_STATISTICS", "Statistics of the sums [VARIANCE]");
    r.ask("SUM_AUTOMASK", "Automatic mask of the sums [NO]");
    r.ask("ALIGN_CLASSUMS", "Align the class averages [NO]");
    parallelBlock(r, true);
}

void msaBlock(standin::Run& r) {
    r.ask("OLD_MASK", "Use an existing mask [NO]");
    r.ask("DISTANCE", "Distance [MODULATION]");
    r.ask("N_EIGEN", "Number of eigenimages [?]");
    r.ask("N_ITER", "Number of iterations [50]");
    r.ask("MASK", "Mask the images [YES]");
    r.ask("MASK_SOURCE", "Mask from [TOTAL_SUM]");
    r.ask("MASK_SHAPE", "Mask shape [CIRCULAR]");
    r.ask("MASK_RADIUS", "Mask radius [0.8]");
    classificationBlock(r);
}

void dialogue(standin::Run& r) {
    r.ask("NUMBER_MSA", "Number of the MSA [0]");
    const std::string mode = r.ask("MODE", "Mode [?]");
    if (const PageMode* m = msaPageMode(mode)) {
        m->dialogue(r);
        return;
    }
    if (mode == "MOD_CENTER" || (questionPass() && mode != "MOD_MSA_AND_CLASSIFY" && mode != "CLASSIFY_IT_ALL")) {
        r.ask("INPUT_FILE", "Particle stack [NONE]");
        centringBlock(r);
        parallelBlock(r, false);
    } else if (mode == "MOD_MSA_AND_CLASSIFY") {
        const std::string kind = r.ask("MSA_KIND", "MSA [FRESH_MSA]");
        if (kind != "FRESH_MSA" && !questionPass()) r.fail("Unknown MSA kind \"" + kind + "\"");
        r.ask("INPUT_FILE", "Particle stack [NONE]");
        if (yes(r, "CENTRE", "Centre the particles [NO]")) centringBlock(r);
        msaBlock(r);
    } else {
        r.fail("Unknown mode \"" + mode + "\"");
    }
}

// ---- the numbers ----

std::int64_t wholeAnswer(standin::Run& r, const std::string& code) {
    const double v = standin::realAnswer(r, code);
    if (v != std::floor(v) || std::fabs(v) > 1e9) r.fail("The answer to " + code + " is not a whole number");
    return static_cast<std::int64_t>(v);
}

// The image moved by (dy, dx) with wrap-around.
Image shifted(const Image& in, std::int64_t ny, std::int64_t nx, std::int64_t dy, std::int64_t dx) {
    Image out(in.size());
    for (std::int64_t y = 0; y < ny; ++y)
        for (std::int64_t x = 0; x < nx; ++x) {
            const std::int64_t sy = ((y - dy) % ny + ny) % ny, sx = ((x - dx) % nx + nx) % nx;
            out[static_cast<std::size_t>(y * nx + x)] = in[static_cast<std::size_t>(sy * nx + sx)];
        }
    return out;
}

// The shift that brings the centre of mass (densities above the threshold) to the centre.
void massShift(const Image& im, std::int64_t ny, std::int64_t nx, double threshold, std::int64_t& dy, std::int64_t& dx) {
    double w = 0, sy = 0, sx = 0;
    for (std::int64_t y = 0; y < ny; ++y)
        for (std::int64_t x = 0; x < nx; ++x) {
            const double v = im[static_cast<std::size_t>(y * nx + x)] - threshold;
            if (!(v > 0)) continue;
            w += v;
            sy += v * static_cast<double>(y);
            sx += v * static_cast<double>(x);
        }
    dy = dx = 0;
    if (w > 0) {
        dy = ny / 2 - std::llround(sy / w);
        dx = nx / 2 - std::llround(sx / w);
    }
}

// The shift to the centre of 180-degree symmetry: the best overlap of the image and its rotated
// copy lies at twice the particle's offset from the centre; the search covers a quarter each way.
void rotateSelfShift(const Image& im, std::int64_t ny, std::int64_t nx, std::int64_t& dy, std::int64_t& dx) {
    const std::int64_t ry = std::max<std::int64_t>(1, ny / 4), rx = std::max<std::int64_t>(1, nx / 4);
    double best = -1e300;
    std::int64_t by = 0, bx = 0;
    for (std::int64_t ty = -ry; ty <= ry; ++ty)
        for (std::int64_t tx = -rx; tx <= rx; ++tx) {
            // sum over p of im(p) * im(c - p) with c = 2 * centre + t: the rotation about centre + t/2.
            double s = 0;
            const std::int64_t cy = 2 * (ny / 2) + ty, cx = 2 * (nx / 2) + tx;
            for (std::int64_t y = 0; y < ny; ++y) {
                const std::int64_t y2 = cy - y;
                if (y2 < 0 || y2 >= ny) continue;
                for (std::int64_t x = 0; x < nx; ++x) {
                    const std::int64_t x2 = cx - x;
                    if (x2 < 0 || x2 >= nx) continue;
                    s += im[static_cast<std::size_t>(y * nx + x)] * im[static_cast<std::size_t>(y2 * nx + x2)];
                }
            }
            if (s > best) {
                best = s;
                by = ty;
                bx = tx;
            }
        }
    dy = -by / 2;
    dx = -bx / 2;
}

Image cut(const Image& im, std::int64_t ny, std::int64_t nx, std::int64_t box) {
    Image out(static_cast<std::size_t>(box * box));
    const std::int64_t oy = ny / 2 - box / 2, ox = nx / 2 - box / 2;
    for (std::int64_t y = 0; y < box; ++y)
        for (std::int64_t x = 0; x < box; ++x)
            out[static_cast<std::size_t>(y * box + x)] = im[static_cast<std::size_t>((y + oy) * nx + x + ox)];
    return out;
}

double dot(const Image& a, const Image& b) { return std::inner_product(a.begin(), a.end(), b.begin(), 0.0); }

// Mean and n - 1 leading difference images of the stack (power iteration with deflation).
std::vector<Image> eigenimages(const std::vector<Image>& stack, std::int64_t n, std::int64_t iterations) {
    const std::size_t size = stack.front().size();
    Image mean(size, 0.0);
    for (const Image& im : stack)
        for (std::size_t k = 0; k < size; ++k) mean[k] += im[k] / static_cast<double>(stack.size());
    std::vector<Image> diff;
    for (const Image& im : stack) {
        Image d(size);
        for (std::size_t k = 0; k < size; ++k) d[k] = im[k] - mean[k];
        diff.push_back(std::move(d));
    }
    std::vector<Image> out{mean};
    for (std::int64_t e = 1; e < n; ++e) {
        Image v = diff[static_cast<std::size_t>(e - 1) % diff.size()];
        for (std::int64_t it = 0; it < std::max<std::int64_t>(1, iterations); ++it) {
            for (std::size_t p = 1; p < out.size(); ++p) {
                const double c = dot(v, out[p]);
                for (std::size_t k = 0; k < size; ++k) v[k] -= c * out[p][k];
            }
            Image w(size, 0.0);
            for (const Image& d : diff) {
                const double c = dot(d, v);
                for (std::size_t k = 0; k < size; ++k) w[k] += c * d[k];
            }
            const double norm = std::sqrt(dot(w, w));
            if (!(norm > 0)) break;
            for (std::size_t k = 0; k < size; ++k) v[k] = w[k] / norm;
        }
        const double norm = std::sqrt(dot(v, v));
        if (norm > 0)
            for (double& x : v) x /= norm;
        out.push_back(std::move(v));
    }
    return out;
}

std::vector<Image> readStack(standin::InputPair& in, std::int64_t first, std::int64_t last) {
    std::vector<Image> stack;
    for (std::int64_t l = first; l <= last; ++l) stack.push_back(in.image(l));
    return stack;
}

// The images every output of the run comes from (the particles, or the class averages of the
// filter), and the location of its first image there: each output image keeps the microscope
// values of the input's image of its number (a data set's microscope values are one).
struct Source {
    std::string name;
    std::int64_t first = 1;
};
Source runSource;

void carryWords(standin::Run& r, const std::string& name) {
    if (runSource.name.empty()) return;
    standin::InputPair in(r, runSource.name);
    const std::int64_t first = runSource.first;
    r.copyHeaderWords(in, name, standin::kMicroscopeWords, [first](std::int64_t k) { return first + k - 1; });
}

void writeStack(standin::Run& r, const std::string& name, std::int64_t lines, std::int64_t pixels,
                const std::vector<Image>& images) {
    {
        standin::OutputPair out(r, name, lines, pixels);
        for (const Image& im : images) out.write(im);
        out.close();
    }
    carryWords(r, name);
}

// Classes of the stack in equal runs of the coordinate on the first difference image (the mean when
// there is none), the worst members left out of each average; member counts and qualities in the
// header words. `member` gives each image's class.
struct Classes {
    std::vector<Image> averages;
    std::vector<double> counts, quality;
    std::vector<std::size_t> member;
};

Classes classify(standin::Run& r, const std::vector<Image>& stack, const std::vector<Image>& eigen) {
    const auto images = static_cast<std::int64_t>(stack.size());
    const std::int64_t classes = wholeAnswer(r, "N_CLASSES");
    if (classes < 1 || classes > images)
        r.fail("The number of classes " + std::to_string(classes) + " does not fit " + std::to_string(images) + " images");
    const double worst = standin::realAnswer(r, "WORST_IGNORE");
    if (!(worst >= 0 && worst < 1)) r.fail("The fraction of worst members must lie from 0 to below 1");
    const Image& axis = eigen.size() > 1 ? eigen[1] : eigen[0];
    std::vector<std::size_t> order(stack.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> coordinate(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) coordinate[k] = dot(stack[k], axis);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return coordinate[a] < coordinate[b]; });
    Classes out;
    out.member.assign(stack.size(), 0);
    const auto average = [&](const std::vector<std::size_t>& m) {
        Image a(stack.front().size(), 0.0);
        for (std::size_t i : m)
            for (std::size_t k = 0; k < a.size(); ++k) a[k] += stack[i][k] / static_cast<double>(m.size());
        return a;
    };
    const auto distanceTo = [](const Image& a, const Image& b) {
        double s = 0;
        for (std::size_t k = 0; k < a.size(); ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
        return std::sqrt(s / static_cast<double>(a.size()));
    };
    for (std::int64_t c = 0; c < classes; ++c) {
        std::vector<std::size_t> members;
        for (std::int64_t k = c * images / classes; k < (c + 1) * images / classes; ++k) {
            members.push_back(order[static_cast<std::size_t>(k)]);
            out.member[order[static_cast<std::size_t>(k)]] = static_cast<std::size_t>(c);
        }
        const double count = static_cast<double>(members.size());
        Image avg = average(members);
        const auto drop = static_cast<std::size_t>(std::floor(worst * count));
        if (drop > 0 && drop < members.size()) {
            std::stable_sort(members.begin(), members.end(),
                             [&](std::size_t a, std::size_t b) { return distanceTo(stack[a], avg) < distanceTo(stack[b], avg); });
            members.resize(members.size() - drop);
            avg = average(members);
        }
        double spread = 0;
        for (std::size_t i : members) spread += distanceTo(stack[i], avg) / static_cast<double>(members.size());
        out.averages.push_back(std::move(avg));
        out.counts.push_back(count);
        out.quality.push_back(-spread);
    }
    return out;
}

void writeClasses(standin::Run& r, const std::string& name, std::int64_t lines, std::int64_t pixels, const Classes& c,
                  const std::vector<Image>& images) {
    standin::OutputPair out(r, name, lines, pixels);
    for (std::size_t k = 0; k < images.size(); ++k) {
        out.setRealWord(114, c.counts[k]);
        out.setRealWord(115, c.quality[k]);
        out.write(images[k]);
    }
    out.close();
    carryWords(r, name);
}

// The input answer of the centring: the name and the range of locations, all when none is given.
void inputRange(standin::Run& r, std::string& name, std::int64_t& first, std::int64_t& last) {
    name = r.answer("INPUT_FILE");
    first = last = 0;
    const std::size_t c2 = name.rfind(',');
    if (c2 == std::string::npos) return;
    const std::size_t c1 = name.rfind(',', c2 == 0 ? 0 : c2 - 1);
    if (c1 == std::string::npos || c1 >= c2) return;
    double a = 0, b = 0;
    if (!standin::answerNumber(name.substr(c1 + 1, c2 - c1 - 1), a) || !standin::answerNumber(name.substr(c2 + 1), b))
        return;
    if (a != std::floor(a) || b != std::floor(b) || std::fabs(a) > 1e12 || std::fabs(b) > 1e12)
        r.fail("The range of " + name + " is not two whole numbers");
    name = name.substr(0, c1);
    first = static_cast<std::int64_t>(a);
    last = static_cast<std::int64_t>(b);
}

// Centres the images of the input (or its range) and writes them; returns the centred stack.
std::vector<Image> centre(standin::Run& r, std::int64_t& lines, std::int64_t& pixels) {
    std::string name;
    std::int64_t first = 0, last = 0;
    inputRange(r, name, first, last);
    standin::InputPair in(r, picking::pairName(name));
    if (first == 0 && last == 0) {
        first = 1;
        last = in.images();
    }
    if (first < 1 || last > in.images() || first > last)
        r.fail("The range " + std::to_string(first) + " to " + std::to_string(last) + " lies outside " + name +
               " (1 to " + std::to_string(in.images()) + ")");
    const std::int64_t ny = in.lines(), nx = in.pixels();
    std::int64_t box = 0;
    if (r.asked("BOX_SIZE")) {
        box = wholeAnswer(r, "BOX_SIZE");
        if (box < 1 || box > ny || box > nx) r.fail("The box size " + std::to_string(box) + " does not fit the images");
    }
    const std::string method = r.answer("CENTRING_METHOD");
    const double threshold = r.asked("THRESHOLD") ? standin::realAnswer(r, "THRESHOLD") : 0.0;
    std::vector<Image> out;
    for (Image& im : readStack(in, first, last)) {
        std::int64_t dy = 0, dx = 0;
        if (method == "MASS") massShift(im, ny, nx, threshold, dy, dx);
        else if (method != "YES" && method != "NO") rotateSelfShift(im, ny, nx, dy, dx);
        Image moved = shifted(im, ny, nx, dy, dx);
        out.push_back(box > 0 ? cut(moved, ny, nx, box) : std::move(moved));
    }
    lines = box > 0 ? box : ny;
    pixels = box > 0 ? box : nx;
    const std::string centred = r.prefix() + "_centred";
    if (centred == picking::pairName(name)) r.fail("The output " + centred + " would overwrite the input");
    writeStack(r, centred, lines, pixels, out);
    return out;
}

void eigenCheck(standin::Run& r, std::int64_t n, std::int64_t images) {
    if (n < 1 || n > images)
        r.fail("The number of eigenimages " + std::to_string(n) + " does not fit " + std::to_string(images) + " images");
}

void outputs(standin::Run& r) {
    const std::string mode = r.answer("MODE");
    runSource = {};
    if (r.asked("INPUT_FILE")) {
        std::int64_t last = 0;
        inputRange(r, runSource.name, runSource.first, last);
        runSource.name = picking::pairName(runSource.name);
        runSource.first = std::max<std::int64_t>(1, runSource.first);
    } else if (r.asked("CLASSUMS_FILE")) {
        runSource.name = picking::pairName(r.answer("CLASSUMS_FILE"));
    }
    if (const PageMode* m = msaPageMode(mode)) {
        m->outputs(r);
        return;
    }
    std::int64_t lines = 0, pixels = 0;
    if (mode == "MOD_CENTER") {
        centre(r, lines, pixels);
        r.key("0283_PICK_MODULATION_PARTICLES_CENTRED", r.prefix() + "_centred");
        return;
    }
    const bool centring = r.answer("CENTRE") == "YES";
    std::vector<Image> stack;
    if (centring) {
        stack = centre(r, lines, pixels);
    } else {
        standin::InputPair in(r, picking::pairName(r.answer("INPUT_FILE")));
        stack = readStack(in, 1, in.images());
        lines = in.lines();
        pixels = in.pixels();
    }
    std::vector<Image> eigen;
    if (mode == "MOD_MSA_AND_CLASSIFY") {
        const std::int64_t n = wholeAnswer(r, "N_EIGEN");
        eigenCheck(r, n, static_cast<std::int64_t>(stack.size()));
        if (standin::realAnswer(r, "N_CLASSES") > static_cast<double>(stack.size()))
            r.fail("More classes than images");
        eigen = eigenimages(stack, n, wholeAnswer(r, "N_ITER"));
        writeStack(r, r.prefix() + "_eigenimages", lines, pixels, eigen);
    } else {
        const std::string last = picking::projectValue(r.projectFile(), "0340_LAST_EIGENIMAGES");
        if (last.empty()) r.fail("No eigenimages of an earlier MSA in " + r.projectFile());
        standin::InputPair in(r, last);
        if (in.lines() != lines || in.pixels() != pixels) r.fail("The eigenimages " + last + " do not fit the stack");
        eigen = readStack(in, 1, in.images());
    }
    const Classes classes = classify(r, stack, eigen);
    writeClasses(r, r.prefix() + "_classums_all", lines, pixels, classes, classes.averages);
    if (centring) r.key("0283_PICK_MODULATION_PARTICLES_CENTRED", r.prefix() + "_centred");
    if (mode == "MOD_MSA_AND_CLASSIFY") {
        r.key("0340_LAST_EIGENIMAGES", r.prefix() + "_eigenimages");
        r.key("0330_LAST_NUMBER_MSA", r.answer("NUMBER_MSA"));
    }
    r.key("0350_LAST_CLASSUMS_ALL", r.prefix() + "_classums_all");
}

// ---- the modes of the first MSA page ----
//
//   MSA_AND_CLASSIFY      "FRESH_MSA"; the input; "NO" (no earlier mask); hermitian images (YES or
//                         NO); the distance ("MODULATION" or "EUCLIDIAN"); the number of eigenimages;
//                         the MSA iterations; "YES" (masked); the mask block; the classification
//                         block; the alignment block; the parallel block.
//   CLASSIFY_IT_ALL       the input; hermitian images ("YES" and their pair, or "NO"); the
//                         classification block; the alignment block; the parallel block. The
//                         get-references page's re-classification ("NO", HAC, its fixed answers and
//                         its parallel words) is a list of this form.
//   ALIGN_MSA_REFINEMENT  the images to move (the moved ones of the last alignment, else the input);
//                         the non-moved images; the aligned class averages; hermitian images; the
//                         distance; eigenimages; iterations; "YES"; the mask block; the
//                         classification block; the number of refinements; the parallel block.
//   FILTER                the class averages; the low and the high cut of the band-pass; the
//                         parallel block.
//   MSA_AND_CLASSIFY_IT_ALL  the full run of the refinement page and the page of aligned particle
//                         images: the questions of MSA_AND_CLASSIFY (their alignment "NO");
//                         the class averages are then also turned and shifted onto the first
//                         ("<prefix>_classums_aligned", "0360_LAST_CLASSUMS_ALIGNED").
// The mask block: with hermitian images the ring "inner,outer" (fractions of the highest
// frequency); else "CIRCULAR_MASK", centred (YES) or "NO" with the centre "y,x", and the radius
// (pixels above 1, else a fraction of half the smaller side); or "RECTANGULAR_MASK", centred (YES)
// with the size "height,width", or "NO" with the corners "line,pixel" and "line,pixel" (from 1).
// The classification block: "HAC" and the eigenimages left out, or "HYBRID"; the eigenimages
// used; "YES"; the number of classes; for HYBRID the K-means start count and "0"; down-weighting
// (YES or NO); the fraction of worst members left out; the automatic mask of the sums ("YES" and
// its four values, or "NO"); the statistics of the sums. The alignment block: "NO" and the
// band-pass block; or "YES", the non-moved images, then "YES" with the number of refinements, the
// band-pass block and (in a re-classification) the MSA answers from the hermitian choice on, or
// "NO" and the band-pass block. The band-pass block: "YES", the low and the high cut, or "NO".
// The parallel block: "NO", or "YES", the nodes and "SPECIFY_LOCAL_FILES" with the scratch file
// or "NO_LOCAL_FILES" (the get-references page's "SPECIFY" and "LOCAL_DEFAULT_FILES" too).
//
// Outputs, named after the prefix: "<prefix>_hermitian" (the hermitian images of the input: the
// real part of the transform's non-negative frequencies in the upper half, the imaginary part in
// the lower half; "0335_LAST_HERMITIAN", after a full run with hermitian images);
// "<prefix>_eigenimages" of the masked stack ("0340_LAST_EIGENIMAGES", rewritten each round) and
// the MSA number under "0330_LAST_NUMBER_MSA" after every MSA; "<prefix>_classums_all"
// ("0350_LAST_CLASSUMS_ALL"); with alignment "<prefix>_classums_aligned", each class average
// turned and shifted onto the first ("0360_LAST_CLASSUMS_ALIGNED"), and "<prefix>_particles_moved",
// each non-moved image turned and shifted as its class ("0320_LAST_PARTICLES_MOVED"); a
// refinement moves every non-moved image onto its nearest aligned class average, analyses and
// classifies the moved images again and aligns the new class averages, as often as asked. The
// band-pass block filters the class averages it ends with (the aligned ones, else all) in place;
// FILTER writes "<prefix>_classums_filt" ("0375_LAST_CLASSUMS_FILT"). A missing input or
// non-moved pair, more classes or eigenimages than images, non-moved images that do not match the
// input and a mask outside the image end the run with "**ERROR" and exit status 1.

namespace msa {

void bandpassBlock(standin::Run& r) {
    if (!yes(r, "BANDPASS", "Band-pass filter the class averages [NO]")) return;
    r.ask("BANDPASS_LOW", "Low cut [0.1]");
    r.ask("BANDPASS_HIGH", "High cut [0.8]");
}

void parallelBlock(standin::Run& r) {
    if (!yes(r, "PARALLEL", "Run in parallel mode [NO]")) return;
    r.ask("NODES", "Number of nodes [3]");
    const std::string s = r.ask("SCRATCH", "Scratch files [NO_LOCAL_FILES]");
    if (s == "SPECIFY_LOCAL_FILES" || s == "SPECIFY") r.ask("SCRATCH_FILE", "Scratch file name [DEFAULT]");
    else if (s != "NO_LOCAL_FILES" && s != "LOCAL_DEFAULT_FILES" && !questionPass()) r.fail("Unknown scratch choice \"" + s + "\"");
}

void maskBlock(standin::Run& r) {
    if (r.answer("HERMITIAN") == "YES") {
        r.ask("RING_MASK", "Inner and outer radius of the ring mask [0.001,0.8]");
        return;
    }
    const std::string shape = r.ask("MASK_SHAPE", "Mask shape [CIRCULAR_MASK]");
    const bool centred = yes(r, "MASK_CENTRED", "Centred mask [YES]");
    if (shape == "CIRCULAR_MASK") {
        if (!centred) r.ask("MASK_CENTRE", "Centre of the mask, line and pixel [?]");
        r.ask("MASK_RADIUS", "Radius of the mask [0.8]");
    } else if (shape == "RECTANGULAR_MASK") {
        if (centred) {
            r.ask("MASK_SIZE", "Height and width of the mask [?]");
        } else {
            r.ask("MASK_TOP", "Top corner, line and pixel [?]");
            r.ask("MASK_BOTTOM", "Bottom corner, line and pixel [?]");
        }
    } else if (!questionPass()) {
        r.fail("Unknown mask shape \"" + shape + "\"");
    }
}

void distance(standin::Run& r) {
    const std::string d = r.ask("DISTANCE", "Distance [MODULATION]");
    if (d != "MODULATION" && d != "EUCLIDIAN" && !questionPass()) r.fail("Unknown distance \"" + d + "\"");
}

// From the hermitian choice to the mask.
void msaAnswers(standin::Run& r, bool eigenAsked) {
    yes(r, "HERMITIAN", "Use hermitian images [NO]");
    distance(r);
    if (eigenAsked) r.ask("N_EIGEN", "Number of eigenimages [?]");
    r.ask("N_ITER", "Number of iterations [50]");
    yes(r, "MASK", "Mask the images [YES]");
    maskBlock(r);
}

void classificationBlock(standin::Run& r) {
    const std::string c = r.ask("CLASSIFICATION", "Classification method [HAC]");
    if (c == "HAC") r.ask("IGNORE", "Eigenimages left out [0]");
    else if (c != "HYBRID" && !questionPass()) r.fail("Unknown classification \"" + c + "\"");
    r.ask("EIGEN_TO", "Eigenimages used [?]");
    yes(r, "CLASSIFY", "Classify [YES]");
    r.ask("N_CLASSES", "Number of classes [?]");
    if (c == "HYBRID") {
        r.ask("KMEANS_CLASSES", "K-means start classes [?]");
        r.ask("KMEANS_SEED", "K-means seed [0]");
    }
    r.ask("DOWN_WEIGHT", "Down-weight small classes [YES]");
    r.ask("WORST_IGNORE", "Fraction of worst members to ignore [0]");
    if (yes(r, "SUM_AUTOMASK", "Automatic mask of the sums [YES]")) {
        r.ask("AUTOMASK_LF", "Low-frequency cut of the mask [0.05]");
        r.ask("AUTOMASK_HF", "High-frequency cut of the mask [0.25]");
        r.ask("AUTOMASK_LOWPASS", "Low-pass of the mask [0.05]");
        r.ask("AUTOMASK_THRESHOLD", "Threshold of the mask [40]");
    }
    r.ask("SUM_STATISTICS", "Statistics of the sums [VARIANCE]");
}

void alignmentBlock(standin::Run& r, bool reclassify) {
    if (!yes(r, "ALIGN_CLASSUMS", "Align the class averages [YES]")) {
        bandpassBlock(r);
        return;
    }
    r.ask("ORIGINAL_FILE", "Non-moved particle stack [?]");
    if (yes(r, "REFINE", "Refine the classification [YES]")) {
        r.ask("N_REFINE", "Number of refinements [1]");
        bandpassBlock(r);
        if (reclassify) msaAnswers(r, false);
    } else {
        bandpassBlock(r);
    }
}

void fullDialogue(standin::Run& r) {
    const std::string kind = r.ask("MSA_KIND", "MSA [FRESH_MSA]");
    if (kind != "FRESH_MSA" && !questionPass()) r.fail("Unknown MSA kind \"" + kind + "\"");
    r.ask("INPUT_FILE", "Particle stack [NONE]");
    yes(r, "OLD_MASK", "Use an existing mask [NO]");
    msaAnswers(r, true);
    classificationBlock(r);
    alignmentBlock(r, false);
    parallelBlock(r);
}

void reclassifyDialogue(standin::Run& r) {
    r.ask("INPUT_FILE", "Particle stack [NONE]");
    if (yes(r, "HERMITIAN", "Use hermitian images [NO]")) r.ask("HERMITIAN_FILE", "Hermitian images [?]");
    classificationBlock(r);
    alignmentBlock(r, true);
    parallelBlock(r);
}

void refineDialogue(standin::Run& r) {
    r.ask("INPUT_FILE", "Particle stack to move [NONE]");
    r.ask("ORIGINAL_FILE", "Non-moved particle stack [?]");
    r.ask("CLASSUMS_FILE", "Aligned class averages [?]");
    msaAnswers(r, true);
    classificationBlock(r);
    r.ask("N_REFINE", "Number of refinements [1]");
    parallelBlock(r);
}

void filterDialogue(standin::Run& r) {
    r.ask("CLASSUMS_FILE", "Class averages [?]");
    r.ask("BANDPASS_LOW", "Low cut [0.1]");
    r.ask("BANDPASS_HIGH", "High cut [0.8]");
    parallelBlock(r);
}

// ---- the numbers of the page's modes ----

struct Stack {
    std::int64_t lines = 0, pixels = 0;
    std::vector<Image> images;
};

Stack readAll(standin::Run& r, const std::string& answer) {
    standin::InputPair in(r, picking::pairName(answer));
    Stack s{in.lines(), in.pixels(), readStack(in, 1, in.images())};
    return s;
}

// The transform of an image with the zero frequency in its centre (interleaved complex values).
Image transform(standin::Run& r, const Image& im, std::int64_t lines, std::int64_t pixels) {
    Image c(static_cast<std::size_t>(2 * lines * pixels), 0.0);
    for (std::size_t k = 0; k < im.size(); ++k) c[2 * k] = im[k];
    std::int64_t x = pixels, y = lines, ierr = 0;
    kx::inc2d_fft2d(c, x, y, true, true, false, ierr);
    if (ierr != 0) r.fail("The transform of an image failed");
    return c;
}

Image backward(standin::Run& r, Image& c, std::int64_t lines, std::int64_t pixels) {
    std::int64_t x = pixels, y = lines, ierr = 0;
    kx::inc2d_fft2d(c, x, y, false, true, false, ierr);
    if (ierr != 0) r.fail("The transform of an image failed");
    Image out(static_cast<std::size_t>(lines * pixels));
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = c[2 * k];
    return out;
}

double frequency(std::int64_t k, std::int64_t n) { return n > 1 ? static_cast<double>(k - n / 2) / (static_cast<double>(n) / 2.0) : 0.0; }

// Gaussian band-pass: frequencies below `low` and above `high` (fractions of the highest) fade.
Image bandpass(standin::Run& r, const Image& im, std::int64_t lines, std::int64_t pixels, double low, double high) {
    Image c = transform(r, im, lines, pixels);
    for (std::int64_t i = 0; i < lines; ++i)
        for (std::int64_t j = 0; j < pixels; ++j) {
            const double fy = frequency(i, lines), fx = frequency(j, pixels);
            const double f2 = fy * fy + fx * fx;
            double g = high > 0 ? std::exp(-f2 / (high * high)) : 0.0;
            if (low > 0) g *= 1.0 - std::exp(-f2 / (low * low));
            c[static_cast<std::size_t>(2 * (i * pixels + j))] *= g;
            c[static_cast<std::size_t>(2 * (i * pixels + j) + 1)] *= g;
        }
    return backward(r, c, lines, pixels);
}

Image hermitian(standin::Run& r, const Image& im, std::int64_t lines, std::int64_t pixels) {
    const Image c = transform(r, im, lines, pixels);
    const std::int64_t h = lines / 2;
    Image out(im.size(), 0.0);
    for (std::int64_t i = 0; i < lines; ++i)
        for (std::int64_t j = 0; j < pixels; ++j) {
            const bool upper = i < h;
            const std::int64_t source = upper ? h + i : i;
            out[static_cast<std::size_t>(i * pixels + j)] = c[static_cast<std::size_t>(2 * (source * pixels + j) + (upper ? 0 : 1))];
        }
    return out;
}

double fractionAnswer(standin::Run& r, const std::string& code) {
    const double v = standin::realAnswer(r, code);
    if (!(v >= 0 && v <= 1)) r.fail("The answer to " + code + " must lie from 0 to 1");
    return v;
}

// The mask of the answers as 0 and 1 per pixel.
Image maskOf(standin::Run& r, std::int64_t lines, std::int64_t pixels) {
    Image m(static_cast<std::size_t>(lines * pixels), 0.0);
    const auto set = [&](const std::function<bool(double, double)>& inside) {
        for (std::int64_t i = 0; i < lines; ++i)
            for (std::int64_t j = 0; j < pixels; ++j)
                if (inside(static_cast<double>(i + 1), static_cast<double>(j + 1))) m[static_cast<std::size_t>(i * pixels + j)] = 1.0;
    };
    const auto outside = [&](double line, double pixel) {
        return line < 1 || pixel < 1 || line > static_cast<double>(lines) || pixel > static_cast<double>(pixels);
    };
    if (r.answer("HERMITIAN") == "YES") {
        const auto [inner, outer] = standin::pairAnswer(r, "RING_MASK");
        if (!(inner >= 0 && outer <= 1 && inner < outer)) r.fail("The ring mask must lie within 0 and 1, inner below outer");
        const std::int64_t h = lines / 2;
        set([&](double line, double pixel) {
            const auto i = static_cast<std::int64_t>(line) - 1;
            const double fy = static_cast<double>(i < h ? i : i - h) / std::max(1.0, static_cast<double>(h));
            const double fx = frequency(static_cast<std::int64_t>(pixel) - 1, pixels);
            const double f = std::sqrt(fy * fy + fx * fx);
            return f >= inner && f <= outer;
        });
        return m;
    }
    const bool centred = r.answer("MASK_CENTRED") == "YES";
    if (r.answer("MASK_SHAPE") == "CIRCULAR_MASK") {
        double cy = static_cast<double>(lines / 2 + 1), cx = static_cast<double>(pixels / 2 + 1);
        if (!centred) std::tie(cy, cx) = standin::pairAnswer(r, "MASK_CENTRE");
        if (outside(cy, cx)) r.fail("The centre of the mask lies outside the image");
        double radius = standin::realAnswer(r, "MASK_RADIUS");
        if (!(radius > 0)) r.fail("The radius of the mask must be above 0");
        if (radius <= 1) radius *= 0.5 * static_cast<double>(std::min(lines, pixels));
        set([&](double line, double pixel) { return (line - cy) * (line - cy) + (pixel - cx) * (pixel - cx) <= radius * radius; });
        return m;
    }
    double top = 0, left = 0, bottom = 0, right = 0;
    if (centred) {
        const auto [h, w] = standin::pairAnswer(r, "MASK_SIZE");
        if (!(h >= 1 && w >= 1 && h <= static_cast<double>(lines) && w <= static_cast<double>(pixels)))
            r.fail("The mask of " + r.answer("MASK_SIZE") + " does not fit the image");
        top = static_cast<double>(lines / 2 + 1) - h / 2;
        bottom = top + h - 1;
        left = static_cast<double>(pixels / 2 + 1) - w / 2;
        right = left + w - 1;
    } else {
        std::tie(top, left) = standin::pairAnswer(r, "MASK_TOP");
        std::tie(bottom, right) = standin::pairAnswer(r, "MASK_BOTTOM");
        if (outside(top, left) || outside(bottom, right)) r.fail("A corner of the mask lies outside the image");
        if (top > bottom) std::swap(top, bottom);
        if (left > right) std::swap(left, right);
    }
    set([&](double line, double pixel) { return line >= top && line <= bottom && pixel >= left && pixel <= right; });
    return m;
}

std::vector<Image> masked(const std::vector<Image>& stack, const Image& mask) {
    std::vector<Image> out = stack;
    for (Image& im : out)
        for (std::size_t k = 0; k < im.size(); ++k) im[k] *= mask[k];
    return out;
}

// A turn by `degrees` about the image centre (bilinear, zero outside) and a shift by whole pixels.
struct Motion {
    double degrees = 0;
    std::int64_t dy = 0, dx = 0;
};

Image moved(const Image& im, std::int64_t lines, std::int64_t pixels, const Motion& m) {
    const double a = m.degrees * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
    const double cy = static_cast<double>(lines / 2), cx = static_cast<double>(pixels / 2);
    Image turned(im.size(), 0.0);
    for (std::int64_t y = 0; y < lines; ++y)
        for (std::int64_t x = 0; x < pixels; ++x) {
            const double ry = static_cast<double>(y) - cy, rx = static_cast<double>(x) - cx;
            const double sy = c * ry + s * rx + cy, sx = -s * ry + c * rx + cx;
            const auto y0 = static_cast<std::int64_t>(std::floor(sy)), x0 = static_cast<std::int64_t>(std::floor(sx));
            const double fy = sy - static_cast<double>(y0), fx = sx - static_cast<double>(x0);
            double v = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const std::int64_t yy = y0 + dy, xx = x0 + dx;
                    if (yy < 0 || xx < 0 || yy >= lines || xx >= pixels) continue;
                    v += (dy ? fy : 1 - fy) * (dx ? fx : 1 - fx) * im[static_cast<std::size_t>(yy * pixels + xx)];
                }
            turned[static_cast<std::size_t>(y * pixels + x)] = v;
        }
    return shifted(turned, lines, pixels, m.dy, m.dx);
}

// The turn (10-degree steps) and shift (a few pixels) that bring the image closest to the reference.
Motion bestMotion(const Image& im, const Image& reference, std::int64_t lines, std::int64_t pixels) {
    const std::int64_t reach = std::max<std::int64_t>(1, std::min<std::int64_t>(3, std::min(lines, pixels) / 8));
    Motion best;
    double score = -1e300;
    for (int step = 0; step < 36; ++step) {
        Motion m;
        m.degrees = 10.0 * step;
        const Image turned = moved(im, lines, pixels, m);
        for (std::int64_t dy = -reach; dy <= reach; ++dy)
            for (std::int64_t dx = -reach; dx <= reach; ++dx) {
                const double s = dot(shifted(turned, lines, pixels, dy, dx), reference);
                if (s > score) {
                    score = s;
                    best = {m.degrees, dy, dx};
                }
            }
    }
    return best;
}

std::vector<Motion> alignToFirst(const std::vector<Image>& averages, std::int64_t lines, std::int64_t pixels) {
    std::vector<Motion> motions(averages.size());
    for (std::size_t k = 1; k < averages.size(); ++k) motions[k] = bestMotion(averages[k], averages[0], lines, pixels);
    return motions;
}

void checkOriginal(standin::Run& r, const Stack& original, const Stack& stack) {
    if (original.images.size() != stack.images.size() || original.lines != stack.lines || original.pixels != stack.pixels)
        r.fail("The non-moved images " + r.answer("ORIGINAL_FILE") + " do not match the input");
}

std::string name(standin::Run& r, const char* what) { return r.prefix() + what; }

void maybeBandpass(standin::Run& r, std::vector<Image>& averages, std::int64_t lines, std::int64_t pixels) {
    if (r.answer("BANDPASS") != "YES") return;
    const double low = fractionAnswer(r, "BANDPASS_LOW"), high = fractionAnswer(r, "BANDPASS_HIGH");
    for (Image& im : averages) im = bandpass(r, im, lines, pixels, low, high);
}

// The MSA of the stack under the answers' mask; the eigenimages written and keyed.
std::vector<Image> analyse(standin::Run& r, const std::vector<Image>& stack, std::int64_t lines, std::int64_t pixels,
                           std::int64_t n) {
    eigenCheck(r, n, static_cast<std::int64_t>(stack.size()));
    const Image mask = maskOf(r, lines, pixels);
    std::vector<Image> eigen = eigenimages(masked(stack, mask), n, wholeAnswer(r, "N_ITER"));
    writeStack(r, name(r, "_eigenimages"), lines, pixels, eigen);
    return eigen;
}

struct Result {
    Classes classes;
    std::vector<Image> aligned;
    std::vector<Image> movedImages;
    std::vector<Image> eigen;
};

// Each round moves every non-moved image onto its nearest aligned class average, analyses the
// moved images again (when asked), classifies them and aligns the new class averages.
void refine(standin::Run& r, Result& res, const Stack& original, std::int64_t lines, std::int64_t pixels,
            std::int64_t rounds, bool reanalyse) {
    for (std::int64_t round = 0; round < rounds; ++round) {
        res.movedImages.clear();
        for (const Image& im : original.images) {
            std::size_t nearest = 0;
            double best = -1e300;
            for (std::size_t k = 0; k < res.aligned.size(); ++k)
                if (const double s = dot(im, res.aligned[k]); s > best) {
                    best = s;
                    nearest = k;
                }
            res.movedImages.push_back(moved(im, lines, pixels, bestMotion(im, res.aligned[nearest], lines, pixels)));
        }
        if (reanalyse) {
            const std::int64_t n = r.asked("N_EIGEN") ? wholeAnswer(r, "N_EIGEN") : static_cast<std::int64_t>(res.eigen.size());
            res.eigen = analyse(r, res.movedImages, lines, pixels, n);
        }
        res.classes = classify(r, res.movedImages, res.eigen);
        const std::vector<Motion> again = alignToFirst(res.classes.averages, lines, pixels);
        res.aligned.clear();
        for (std::size_t k = 0; k < again.size(); ++k) res.aligned.push_back(moved(res.classes.averages[k], lines, pixels, again[k]));
    }
}

// Classifies; with alignment turns the class averages onto the first and the non-moved images
// likewise, then refines as often as asked.
void classifyAndAlign(standin::Run& r, Result& res, const std::vector<Image>& stack, const Stack& original,
                      std::int64_t lines, std::int64_t pixels, std::int64_t refinements, bool reanalyse) {
    res.classes = classify(r, stack, res.eigen);
    if (r.answer("ALIGN_CLASSUMS") != "YES" && r.answer("MODE") != "ALIGN_MSA_REFINEMENT") return;
    const std::vector<Motion> motions = alignToFirst(res.classes.averages, lines, pixels);
    res.aligned.clear();
    for (std::size_t k = 0; k < motions.size(); ++k) res.aligned.push_back(moved(res.classes.averages[k], lines, pixels, motions[k]));
    res.movedImages.clear();
    for (std::size_t i = 0; i < original.images.size(); ++i)
        res.movedImages.push_back(moved(original.images[i], lines, pixels, motions[res.classes.member[i]]));
    refine(r, res, original, lines, pixels, refinements, reanalyse);
}

void writeResult(standin::Run& r, Result& res, std::int64_t lines, std::int64_t pixels, bool analysed) {
    const bool aligned = !res.aligned.empty();
    std::vector<Image> all = res.classes.averages;
    if (aligned) maybeBandpass(r, res.aligned, lines, pixels);
    else maybeBandpass(r, all, lines, pixels);
    writeClasses(r, name(r, "_classums_all"), lines, pixels, res.classes, all);
    if (aligned) {
        writeClasses(r, name(r, "_classums_aligned"), lines, pixels, res.classes, res.aligned);
        writeStack(r, name(r, "_particles_moved"), lines, pixels, res.movedImages);
    }
    if (analysed) {
        r.key("0340_LAST_EIGENIMAGES", name(r, "_eigenimages"));
        r.key("0330_LAST_NUMBER_MSA", r.answer("NUMBER_MSA"));
    }
    r.key("0350_LAST_CLASSUMS_ALL", name(r, "_classums_all"));
    if (aligned) {
        r.key("0360_LAST_CLASSUMS_ALIGNED", name(r, "_classums_aligned"));
        r.key("0320_LAST_PARTICLES_MOVED", name(r, "_particles_moved"));
    }
}

std::int64_t refinements(standin::Run& r) {
    if (!r.asked("N_REFINE")) return 0;
    const std::int64_t n = wholeAnswer(r, "N_REFINE");
    if (n < 0) r.fail("The number of refinements must not be negative");
    return n;
}

Stack originalOf(standin::Run& r, const Stack& stack) {
    if (r.answer("ALIGN_CLASSUMS") != "YES" && r.answer("MODE") != "ALIGN_MSA_REFINEMENT") return {};
    Stack original = readAll(r, r.answer("ORIGINAL_FILE"));
    checkOriginal(r, original, stack);
    return original;
}

void fullOutputs(standin::Run& r) {
    Stack input = readAll(r, r.answer("INPUT_FILE"));
    const bool herm = r.answer("HERMITIAN") == "YES";
    Stack stack = input;
    if (herm) {
        for (Image& im : stack.images) im = hermitian(r, im, stack.lines, stack.pixels);
        if (name(r, "_hermitian") == picking::pairName(r.answer("INPUT_FILE"))) r.fail("The hermitian images would overwrite the input");
    }
    if (standin::realAnswer(r, "N_CLASSES") > static_cast<double>(stack.images.size())) r.fail("More classes than images");
    const Stack original = originalOf(r, input);
    Result res;
    if (herm) writeStack(r, name(r, "_hermitian"), stack.lines, stack.pixels, stack.images);
    res.eigen = analyse(r, stack.images, stack.lines, stack.pixels, wholeAnswer(r, "N_EIGEN"));
    r.key("0340_LAST_EIGENIMAGES", name(r, "_eigenimages"));   // shown while the classification runs
    classifyAndAlign(r, res, stack.images, original, stack.lines, stack.pixels, refinements(r), true);
    writeResult(r, res, stack.lines, stack.pixels, true);
    if (herm) r.key("0335_LAST_HERMITIAN", name(r, "_hermitian"));
}

// The full run of the later MSA pages: the first MSA page's run without alignment, the class
// averages then turned and shifted onto the first as their aligned copies.
void refinementPageOutputs(standin::Run& r) {
    fullOutputs(r);
    const Stack all = readAll(r, name(r, "_classums_all"));
    const std::vector<Motion> motions = alignToFirst(all.images, all.lines, all.pixels);
    std::vector<Image> aligned;
    for (std::size_t k = 0; k < motions.size(); ++k) aligned.push_back(moved(all.images[k], all.lines, all.pixels, motions[k]));
    writeStack(r, name(r, "_classums_aligned"), all.lines, all.pixels, aligned);
    r.key("0360_LAST_CLASSUMS_ALIGNED", name(r, "_classums_aligned"));
}

std::vector<Image> lastEigenimages(standin::Run& r, std::int64_t lines, std::int64_t pixels) {
    const std::string last = picking::projectValue(r.projectFile(), "0340_LAST_EIGENIMAGES");
    if (last.empty()) r.fail("No eigenimages of an earlier MSA in " + r.projectFile());
    standin::InputPair in(r, last);
    if (in.lines() != lines || in.pixels() != pixels) r.fail("The eigenimages " + last + " do not fit the stack");
    return readStack(in, 1, in.images());
}

void reclassifyOutputs(standin::Run& r) {
    const Stack input = readAll(r, r.answer("INPUT_FILE"));
    const Stack stack = r.answer("HERMITIAN") == "YES" ? readAll(r, r.answer("HERMITIAN_FILE")) : input;
    if (stack.images.size() != input.images.size()) r.fail("The hermitian images do not match the input");
    const Stack original = originalOf(r, input);
    Result res;
    res.eigen = lastEigenimages(r, stack.lines, stack.pixels);
    const std::int64_t n = refinements(r);
    classifyAndAlign(r, res, stack.images, original, stack.lines, stack.pixels, n, n > 0);
    writeResult(r, res, stack.lines, stack.pixels, n > 0);
}

void refineOutputs(standin::Run& r) {
    const Stack stack = readAll(r, r.answer("INPUT_FILE"));
    const Stack original = originalOf(r, stack);
    const Stack aligned = readAll(r, r.answer("CLASSUMS_FILE"));
    if (aligned.lines != stack.lines || aligned.pixels != stack.pixels) r.fail("The class averages do not fit the stack");
    if (aligned.images.empty()) r.fail("No class averages in " + r.answer("CLASSUMS_FILE"));
    // the class averages aligned again, then the rounds of refinement from the non-moved images
    Result res;
    const std::vector<Motion> motions = alignToFirst(aligned.images, aligned.lines, aligned.pixels);
    for (std::size_t k = 0; k < motions.size(); ++k) res.aligned.push_back(moved(aligned.images[k], stack.lines, stack.pixels, motions[k]));
    refine(r, res, original, stack.lines, stack.pixels, std::max<std::int64_t>(1, refinements(r)), true);
    writeResult(r, res, stack.lines, stack.pixels, true);
}

void filterOutputs(standin::Run& r) {
    const Stack s = readAll(r, r.answer("CLASSUMS_FILE"));
    const double low = fractionAnswer(r, "BANDPASS_LOW"), high = fractionAnswer(r, "BANDPASS_HIGH");
    if (name(r, "_classums_filt") == picking::pairName(r.answer("CLASSUMS_FILE"))) r.fail("The output would overwrite the input");
    std::vector<Image> out;
    for (const Image& im : s.images) out.push_back(bandpass(r, im, s.lines, s.pixels, low, high));
    writeStack(r, name(r, "_classums_filt"), s.lines, s.pixels, out);
    r.key("0375_LAST_CLASSUMS_FILT", name(r, "_classums_filt"));
}

}  // namespace msa

const PageMode* msaPageMode(const std::string& mode) {
    static const PageMode modes[] = {
        {"MSA_AND_CLASSIFY", msa::fullDialogue, msa::fullOutputs},
        {"MSA_AND_CLASSIFY_IT_ALL", msa::fullDialogue, msa::refinementPageOutputs},
        {"CLASSIFY_IT_ALL", msa::reclassifyDialogue, msa::reclassifyOutputs},
        {"ALIGN_MSA_REFINEMENT", msa::refineDialogue, msa::refineOutputs},
        {"FILTER", msa::filterDialogue, msa::filterOutputs},
    };
    for (const PageMode& m : modes)
        if (mode == m.word) return &m;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    standin::StandinProgram p;
    p.progname = "zuno:brenvik";
    p.title = "BRENVIK (stand-in)";
    p.dialogue = dialogue;
    p.outputs = outputs;
    return standin::runStandin(p, argc, argv);
}
