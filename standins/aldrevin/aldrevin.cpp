// aldrevin (stand-in): the pretreatment of the references of correlation picking.
//
// Questions: the request "CORRELATION_PICK", then the "zuno" head, then
//   INPUT_FILE      the references
//   MASK            the soft circular mask "radius,drop off" (fractions below 1, else pixels)
//   CENTER          YES: MODE_CENTRING (TOTAL_SUM: MAXSHIFT_CENTRING, FILTER_CENTRING with
//                   LOWPASS_CENTRING after "LOWPASS", N_ITER_CENTRING; SELF: MAXSHIFT_CENTRING,
//                   N_ITER_CENTRING; ROTATE_SELF; MASS: THRESHOLD_CENTRING)
//   NORMALISE       YES: SIGMA_NEW
//   MIRRORS         YES or NO
//   ALIGN           MIRROR_AND_REFERENCES, REFERENCES or YES (then MODE_ROT_TRANS, THRESHOLD_ALIGN
//                   unless the centring is MASS, SHIFT_MAX_ALIGN unless it is SELF or TOTAL_SUM,
//                   ROTATION_RANGE "-a,a", RADII "inner,outer", MAX_ITERATION_ALIGN), or
//                   NO_ALIGNMENT
//   ROTATIONAL      YES or NO, only without mirrors
//   MPI             YES: MPI_NODES
// and the closing "*".
//
// Output, one library stack a step asked for, each made from the one before (names: the prefix and
// the OUT_REF_* parts of aldrevin.auto):
//   masked        the references masked (always), the start of every other step;
//   centred       masked and shifted to put the centre of mass on the centre, then masked again,
//                 under "0255_PICK_REFERENCE_CENTRED";
//   normalised    average 0 and sigma SIGMA_NEW (no key of its own);
//   mirrored      the images followed by their mirror images (the lines reversed), under
//                 "0257_PICK_REFERENCE_MIRROR";
//   aligned       each image rotated, within the angle range, to its best correlation with the first
//                 image inside the radii, under "0258_PICK_REFERENCE_ALIGNED";
//   symmetrised   each image replaced by its rotational average, under
//                 "0259_PICK_REFERENCE_ROTSYMM";
// and "0260_PICK_REFERENCE_PREPARED" names the last of them (the masked references when no step
// was asked for). Every file is written before any key. A missing input, complex images, a mask
// radius of 0 and an answer it does not understand end the run with "**ERROR" and exit status 1.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/particle_images.h"
#include "kit/standin.h"

namespace {

using standin::answered;
using standin::Run;

constexpr double kPi = 3.14159265358979323846;

bool yes(const Run& r, const char* code) { return r.answer(code) == "YES"; }
bool centring(const Run& r) { return yes(r, "CENTER"); }
bool centringBy(const Run& r, const char* mode) { return centring(r) && r.answer("MODE_CENTRING") == mode; }
bool aligning(const Run& r) { return r.asked("ALIGN") && r.answer("ALIGN") != "NO_ALIGNMENT"; }

void yesNo(Run& run, const char* code) {
  if (!run.asked(code)) return;
  const std::string a = run.answer(code);
  if (a != "YES" && a != "NO") run.fail(std::string("Please answer YES or NO to ") + code + ": \"" + a + "\"");
}

double real(Run& run, const char* code) {
  const auto v = particles::parseReal(run.answer(code));
  if (!v) run.fail(std::string("The answer to ") + code + " is not a number: \"" + run.answer(code) + "\"");
  return *v;
}

std::pair<double, double> pair(Run& run, const char* code) {
  double a = 0, b = 0;
  if (!particles::parsePair(run.answer(code), a, b))
    run.fail(std::string("The answer to ") + code + " is not given as two numbers a,b: \"" + run.answer(code) + "\"");
  return {a, b};
}

using Stack = std::vector<std::vector<double>>;

// The image rotated by `degrees` about the centre (bilinear; outside the image the average).
std::vector<double> rotated(const std::vector<double>& im, std::int64_t nx, std::int64_t ny, double degrees) {
  const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
  const double cx = static_cast<double>(nx / 2), cy = static_cast<double>(ny / 2);
  const double fill = standin::statsOf(im).average;
  std::vector<double> out(im.size(), fill);
  for (std::int64_t x = 0; x < nx; ++x)
    for (std::int64_t y = 0; y < ny; ++y) {
      const double dx = static_cast<double>(x) - cx, dy = static_cast<double>(y) - cy;
      const double sx = cx + c * dx + s * dy, sy = cy - s * dx + c * dy;
      const auto x0 = static_cast<std::int64_t>(std::floor(sx)), y0 = static_cast<std::int64_t>(std::floor(sy));
      if (x0 < 0 || y0 < 0 || x0 + 1 >= nx || y0 + 1 >= ny) continue;
      const double fx = sx - static_cast<double>(x0), fy = sy - static_cast<double>(y0);
      auto at = [&](std::int64_t i, std::int64_t j) { return im[static_cast<std::size_t>(i * ny + j)]; };
      out[static_cast<std::size_t>(x * ny + y)] = (1 - fx) * (1 - fy) * at(x0, y0) + fx * (1 - fy) * at(x0 + 1, y0) +
                                                  (1 - fx) * fy * at(x0, y0 + 1) + fx * fy * at(x0 + 1, y0 + 1);
    }
  return out;
}

// The correlation of a and b over the ring of radii inner to outer (fractions of the half side).
double ringCorrelation(const std::vector<double>& a, const std::vector<double>& b, std::int64_t nx, std::int64_t ny,
                       double inner, double outer) {
  const double half = static_cast<double>(std::min(nx, ny) / 2);
  const double r0 = inner * half, r1 = outer * half;
  double sum = 0;
  for (std::int64_t x = 0; x < nx; ++x)
    for (std::int64_t y = 0; y < ny; ++y) {
      const double r = std::hypot(static_cast<double>(x - nx / 2), static_cast<double>(y - ny / 2));
      if (r < r0 || r > r1) continue;
      sum += a[static_cast<std::size_t>(x * ny + y)] * b[static_cast<std::size_t>(x * ny + y)];
    }
  return sum;
}

// Every image turned to its best match with the first, in whole degrees within -range to range.
void alignToFirst(Stack& stack, std::int64_t nx, std::int64_t ny, double range, double inner, double outer,
                  std::int64_t iterations) {
  const std::int64_t steps = std::clamp<std::int64_t>(iterations, 1, 50);
  const double span = std::clamp(std::fabs(range), 0.0, 180.0);
  for (std::size_t k = 1; k < stack.size(); ++k) {
    double best = -HUGE_VAL, bestAngle = 0;
    // A coarse search, then finer ones about the best angle, one a requested iteration.
    double step = std::max(1.0, span / 18), from = -span, to = span;
    for (std::int64_t it = 0; it < steps && step >= 0.25; ++it) {
      for (double a = from; a <= to + 1e-9; a += step) {
        const double c = ringCorrelation(stack[0], rotated(stack[k], nx, ny, a), nx, ny, inner, outer);
        if (c > best) best = c, bestAngle = a;
      }
      from = std::max(-span, bestAngle - step);
      to = std::min(span, bestAngle + step);
      step /= 4;
    }
    if (bestAngle != 0) stack[k] = rotated(stack[k], nx, ny, bestAngle);
  }
}

// The rotational average about the centre: each pixel the mean of its ring of whole radius.
void rotationalAverage(std::vector<double>& im, std::int64_t nx, std::int64_t ny) {
  const auto radius = [&](std::int64_t x, std::int64_t y) {
    return static_cast<std::size_t>(std::lround(std::hypot(static_cast<double>(x - nx / 2), static_cast<double>(y - ny / 2))));
  };
  const std::size_t rings = radius(0, 0) + 2;
  std::vector<double> sum(rings + std::max(nx, ny)), count(sum.size());
  for (std::int64_t x = 0; x < nx; ++x)
    for (std::int64_t y = 0; y < ny; ++y) {
      sum[radius(x, y)] += im[static_cast<std::size_t>(x * ny + y)];
      count[radius(x, y)] += 1;
    }
  for (std::int64_t x = 0; x < nx; ++x)
    for (std::int64_t y = 0; y < ny; ++y) im[static_cast<std::size_t>(x * ny + y)] = sum[radius(x, y)] / count[radius(x, y)];
}

// Writes the stack as the pair prefix + the named part of aldrevin.auto, each reference (and its
// mirror, appended after all references) with the microscope values of its input; returns its name.
std::string writeStack(Run& r, standin::InputPair& in, const std::string& input, const char* part, const Stack& stack,
                       std::int64_t nx, std::int64_t ny) {
  const std::string name = r.prefix() + r.autoValues().text(part);
  if (name == input || name == r.prefix())
    r.fail("The output " + name + " would overwrite the input (" + part + " in aldrevin.auto)");
  {
    standin::OutputPair out(r, name, nx, ny);
    for (const std::vector<double>& im : stack) out.write(im);
    out.close();
  }
  const std::int64_t images = in.images();
  r.copyHeaderWords(in, name, standin::kMicroscopeWords, [images](std::int64_t k) { return (k - 1) % images + 1; });
  return name;
}

void work(Run& r) {
  if (r.answer("REQUEST") != "CORRELATION_PICK") r.fail("Unknown request: \"" + r.answer("REQUEST") + "\"");
  for (const char* code : {"CENTER", "NORMALISE", "MIRRORS", "ROTATIONAL", "MPI"}) yesNo(r, code);
  std::string input = r.answer("INPUT_FILE");
  for (const std::string e : {".hed", ".img"})
    if (input.size() > e.size() && input.compare(input.size() - e.size(), e.size(), e) == 0) input.resize(input.size() - e.size());
  standin::InputPair in(r, input);
  if (in.type().rfind("COMP", 0) == 0) r.fail("The references " + input + " are complex images");
  const std::int64_t nx = in.lines(), ny = in.pixels();
  const auto [radius, dropOff] = pair(r, "MASK");
  if (radius <= 0) r.fail("The mask radius must be above 0: \"" + r.answer("MASK") + "\"");

  // The references as read are kept for the centring: the mask sets their surroundings to 0, which
  // is no background where the references stand on a level of their own.
  Stack read, stack;
  for (std::int64_t loc = 1; loc <= in.images(); ++loc) {
    read.push_back(in.image(loc));
    stack.push_back(read.back());
    particles::mask(stack.back(), nx, ny, radius, dropOff);
  }
  std::vector<std::pair<const char*, std::string>> keys;
  std::string last = writeStack(r, in, input, "OUT_REF_MASK_SUFFIX", stack, nx, ny);

  if (centring(r)) {
    const std::string mode = r.answer("MODE_CENTRING");
    if (mode != "TOTAL_SUM" && mode != "SELF" && mode != "ROTATE_SELF" && mode != "MASS")
      r.fail("Please answer TOTAL_SUM, SELF, ROTATE_SELF or MASS: \"" + mode + "\"");
    if (mode == "TOTAL_SUM" || mode == "SELF") real(r, "MAXSHIFT_CENTRING"), real(r, "N_ITER_CENTRING");
    if (mode == "TOTAL_SUM" && r.answer("FILTER_CENTRING") != "NO_FILTER" && r.answer("FILTER_CENTRING") != "LOWPASS")
      r.fail("Please answer NO_FILTER or LOWPASS: \"" + r.answer("FILTER_CENTRING") + "\"");
    if (mode == "MASS") real(r, "THRESHOLD_CENTRING");
    for (std::size_t k = 0; k < stack.size(); ++k) {
      double sx = 0, sy = 0;
      stack[k] = std::move(read[k]);
      particles::centre(stack[k], nx, ny, sx, sy);
      particles::mask(stack[k], nx, ny, radius, dropOff);
    }
    last = writeStack(r, in, input, "OUT_REF_CENT_SUFFIX", stack, nx, ny);
    keys.emplace_back("0255_PICK_REFERENCE_CENTRED", last);
  }
  if (yes(r, "NORMALISE")) {
    const double sigma = real(r, "SIGMA_NEW");
    for (std::vector<double>& im : stack) particles::normalise(im, sigma);
    last = writeStack(r, in, input, "OUT_REF_NORM_SUFFIX", stack, nx, ny);
  }
  if (yes(r, "MIRRORS")) {
    const std::size_t n = stack.size();
    for (std::size_t k = 0; k < n; ++k) {
      std::vector<double> m(stack[k].size());
      for (std::int64_t x = 0; x < nx; ++x)
        std::copy_n(stack[k].begin() + (nx - 1 - x) * ny, ny, m.begin() + x * ny);
      stack.push_back(std::move(m));
    }
    last = writeStack(r, in, input, "OUT_REF_MIRROR_SUFFIX", stack, nx, ny);
    keys.emplace_back("0257_PICK_REFERENCE_MIRROR", last);
  }
  if (aligning(r)) {
    const std::string how = r.answer("ALIGN");
    if (how != "YES" && how != "REFERENCES" && how != "MIRROR_AND_REFERENCES")
      r.fail("Please answer YES, REFERENCES, MIRROR_AND_REFERENCES or NO_ALIGNMENT: \"" + how + "\"");
    if (r.answer("MODE_ROT_TRANS") != "ROTATION_FIRST" && r.answer("MODE_ROT_TRANS") != "TRANSLATION_FIRST")
      r.fail("Please answer ROTATION_FIRST or TRANSLATION_FIRST: \"" + r.answer("MODE_ROT_TRANS") + "\"");
    if (r.asked("THRESHOLD_ALIGN")) real(r, "THRESHOLD_ALIGN");
    if (r.asked("SHIFT_MAX_ALIGN")) real(r, "SHIFT_MAX_ALIGN");
    const auto [low, high] = pair(r, "ROTATION_RANGE");
    const auto [inner, outer] = pair(r, "RADII");
    const auto iterations = particles::parseWhole(r.answer("MAX_ITERATION_ALIGN"));
    if (!iterations || *iterations < 1) r.fail("MAX_ITERATION_ALIGN must be a whole number of 1 or more: \"" + r.answer("MAX_ITERATION_ALIGN") + "\"");
    // Without "MIRROR_AND_REFERENCES" the appended mirror images keep their turn.
    Stack part(stack.begin(), how == "REFERENCES" ? stack.begin() + static_cast<std::ptrdiff_t>(stack.size() / 2) : stack.end());
    alignToFirst(part, nx, ny, std::max(std::fabs(low), std::fabs(high)), inner, outer, *iterations);
    std::copy(part.begin(), part.end(), stack.begin());
    last = writeStack(r, in, input, "OUT_REF_ALI_SUFFIX", stack, nx, ny);
    keys.emplace_back("0258_PICK_REFERENCE_ALIGNED", last);
  }
  if (yes(r, "ROTATIONAL")) {
    for (std::vector<double>& im : stack) rotationalAverage(im, nx, ny);
    last = writeStack(r, in, input, "OUT_REF_SYMM_SUFFIX", stack, nx, ny);
    keys.emplace_back("0259_PICK_REFERENCE_ROTSYMM", last);
  }
  if (yes(r, "MPI")) real(r, "MPI_NODES");
  keys.emplace_back("0260_PICK_REFERENCE_PREPARED", last);
  for (const auto& [key, value] : keys) r.key(key, value);
}

}  // namespace

int main(int argc, char** argv) {
  standin::StandinProgram p;
  p.progname = "zuno:aldrevin";
  p.title = "ALDREVIN (stand-in)";
  p.head_after = 1;
  const auto mode = [](const char* m) { return [m](const Run& r) { return centringBy(r, m); }; };
  p.questions = {
      {"REQUEST", "Request [CORRELATION_PICK]"},
      {"INPUT_FILE", "Input references [?]"},
      {"MASK", "Mask radius and drop off [0.8,0.05]"},
      {"CENTER", "Centre the references [NO]"},
      {"MODE_CENTRING", "Centring mode [ROTATE_SELF]", centring},
      {"MAXSHIFT_CENTRING", "Largest shift [0.2]",
       [](const Run& r) { return centringBy(r, "TOTAL_SUM") || centringBy(r, "SELF"); }},
      {"FILTER_CENTRING", "Filter of the total sum [LOWPASS]", mode("TOTAL_SUM")},
      {"LOWPASS_CENTRING", "Low-pass cut-off [0.2]",
       [](const Run& r) { return centringBy(r, "TOTAL_SUM") && r.answer("FILTER_CENTRING") == "LOWPASS"; }},
      {"N_ITER_CENTRING", "Iterations [5]", [](const Run& r) { return centringBy(r, "TOTAL_SUM") || centringBy(r, "SELF"); }},
      {"THRESHOLD_CENTRING", "Threshold [0]", mode("MASS")},
      {"NORMALISE", "Normalise the references [YES]"},
      {"SIGMA_NEW", "New sigma [10]", answered("NORMALISE", "YES")},
      {"MIRRORS", "Append the mirror images [NO]"},
      {"ALIGN", "Align the references [NO_ALIGNMENT]"},
      {"MODE_ROT_TRANS", "Rotation or translation first [ROTATION_FIRST]", aligning},
      {"THRESHOLD_ALIGN", "Threshold [0]", [](const Run& r) { return aligning(r) && !centringBy(r, "MASS"); }},
      {"SHIFT_MAX_ALIGN", "Largest shift [0.1]",
       [](const Run& r) { return aligning(r) && !centringBy(r, "SELF") && !centringBy(r, "TOTAL_SUM"); }},
      {"ROTATION_RANGE", "Rotation range [-180,180]", aligning},
      {"RADII", "Inner and outer radius [0,0.8]", aligning},
      {"MAX_ITERATION_ALIGN", "Iterations [5]", aligning},
      {"ROTATIONAL", "Rotational average [YES]", answered("MIRRORS", "NO")},
      {"MPI", "Run in parallel [NO]"},
      {"MPI_NODES", "Number of nodes [3]", answered("MPI", "YES")},
  };
  p.outputs = work;
  return standin::runStandin(p, argc, argv);
}
