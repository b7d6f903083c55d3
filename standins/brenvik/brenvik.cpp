// brenvik (stand-in): centring, multivariate statistical analysis (MSA) and classification of a
// particle stack, in the modes of the get-references page.
//
// Questions: the "zuno" head, the MSA number (taken as it comes), the mode, then:
//   MOD_CENTER            the input ("name" or "name,first,last" for a range of locations); the
//                         centring method with its values; the box block; the short parallel block.
//   MOD_MSA_AND_CLASSIFY  "FRESH_MSA"; the input; whether to centre (YES: the method with its values
//                         and the box block); the MSA block; the classification block; the long
//                         parallel block.
//   CLASSIFY_IT_ALL       the input; "NO"; the classification block; the long parallel block.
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
#include <numeric>
#include <string>
#include <vector>

#include "dialogue/uib_state.h"
#include "kelvarn/particle_files.h"
#include "kit/standin.h"

namespace {

using Image = std::vector<double>;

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
    } else if (mode == "CLASSIFY_IT_ALL") {
        r.ask("INPUT_FILE", "Particle stack [NONE]");
        if (yes(r, "CENTRE", "Centre the particles [NO]") && !questionPass()) r.fail("A re-classification does not centre");
        classificationBlock(r);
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

void writeStack(standin::Run& r, const std::string& name, std::int64_t lines, std::int64_t pixels,
                const std::vector<Image>& images) {
    standin::OutputPair out(r, name, lines, pixels);
    for (const Image& im : images) out.write(im);
    out.close();
}

// The class averages of the stack by its coordinates on eigenimage 2 (1 when there is none).
void classify(standin::Run& r, const std::vector<Image>& stack, const std::vector<Image>& eigen,
              std::int64_t lines, std::int64_t pixels) {
    const auto images = static_cast<std::int64_t>(stack.size());
    const std::int64_t classes = wholeAnswer(r, "N_CLASSES");
    if (classes < 1 || classes > images)
        r.fail("The number of classes " + std::to_string(classes) + " does not fit " + std::to_string(images) + " images");
    const double worst = standin::realAnswer(r, "WORST_IGNORE");
    if (!(worst >= 0 && worst < 1)) r.fail("The fraction of worst members must lie from 0 to below 1");
    const Image& axis = eigen.size() > 1 ? eigen[1] : eigen[0];
    std::vector<std::int64_t> order(static_cast<std::size_t>(images));
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> coordinate(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) coordinate[k] = dot(stack[k], axis);
    std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
        return coordinate[static_cast<std::size_t>(a)] < coordinate[static_cast<std::size_t>(b)];
    });
    const std::string name = r.prefix() + "_classums_all";
    standin::OutputPair out(r, name, lines, pixels);
    for (std::int64_t c = 0; c < classes; ++c) {
        const std::int64_t from = c * images / classes, to = (c + 1) * images / classes;
        std::vector<const Image*> members;
        for (std::int64_t k = from; k < to; ++k) members.push_back(&stack[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])]);
        auto average = [&](const std::vector<const Image*>& m) {
            Image a(stack.front().size(), 0.0);
            for (const Image* im : m)
                for (std::size_t k = 0; k < a.size(); ++k) a[k] += (*im)[k] / static_cast<double>(m.size());
            return a;
        };
        auto distance = [](const Image& a, const Image& b) {
            double s = 0;
            for (std::size_t k = 0; k < a.size(); ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
            return std::sqrt(s / static_cast<double>(a.size()));
        };
        Image avg = average(members);
        const auto drop = static_cast<std::size_t>(std::floor(worst * static_cast<double>(members.size())));
        if (drop > 0 && drop < members.size()) {
            std::stable_sort(members.begin(), members.end(),
                             [&](const Image* a, const Image* b) { return distance(*a, avg) < distance(*b, avg); });
            members.resize(members.size() - drop);
            avg = average(members);
        }
        double spread = 0;
        for (const Image* im : members) spread += distance(*im, avg) / static_cast<double>(members.size());
        out.setRealWord(114, static_cast<double>(to - from));
        out.setRealWord(115, -spread);
        out.write(avg);
    }
    out.close();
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
    classify(r, stack, eigen, lines, pixels);
    if (centring) r.key("0283_PICK_MODULATION_PARTICLES_CENTRED", r.prefix() + "_centred");
    if (mode == "MOD_MSA_AND_CLASSIFY") {
        r.key("0340_LAST_EIGENIMAGES", r.prefix() + "_eigenimages");
        r.key("0330_LAST_NUMBER_MSA", r.answer("NUMBER_MSA"));
    }
    r.key("0350_LAST_CLASSUMS_ALL", r.prefix() + "_classums_all");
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
