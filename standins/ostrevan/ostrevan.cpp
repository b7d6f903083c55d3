// ostrevan (stand-in): two 3D sub-volumes from class averages and their Fourier shell correlation,
// for the wizard's FSC page.
//
// Questions: the "zuno" head ("GUI_MODE", the file-name prefix, the project file), then
//   NUMBER_OF_3D          the number of this 3D (1 to 1000), part of every output name;
//   FSC_OPERATION         "3D_SUBVOLUMES_AND_FSC" or "FSC_ONLY";
//   INPUT_FILE            the class averages, or the file of two sub-volumes;
//   SYMMETRY_CODE         the point group as a decimal number (1 no symmetry; 0 is not specified);
//   HAMMING_WINDOW        (3D_SUBVOLUMES_AND_FSC only) 0 to 1000;
//   FILL_DEGREE           above 0, at most 1;
//   MPI_PARALLEL          "YES" or "NO"; after "YES" MPI_NODES, 2 or more;
// and the closing "*".
//
// Names: base = prefix + THREED_SUFFIX + number (ostrevan.auto), e.g. "run_3d2".
//   3D_SUBVOLUMES_AND_FSC   the two sub-volumes, one volume of the class averages' size (lines x
//                           pixels x lines) each, base + THREED_APPENDIX, under
//                           "0540_FSC_3D_VOLUME_FILE": the mean of the class averages swept along z
//                           inside a sphere, each with seeded noise of its own that grows with the
//                           Fourier shell (their FSC falls through 0.143 at about a fifth of the box); the
//                           re-projection of each class average (its half's sub-volume summed along
//                           z), base + REPRO_APPENDIX, under "0550_FSC_3D_REPRO_FILE"; the PLT file
//                           below under "0560_FSC_PLT_FILE". Both pairs keep the input's pixel size
//                           and symmetry code.
//   FSC_ONLY                the PLT file of the input's two volumes under "0560_FSC_PLT_FILE".
// The PLT file, base + FSC_APPENDIX + ".plt", is laid out as volcmp writes it: a 1/2-bit section
// "FSC - 1/2 Bit (loc #1 vs. #2)" and a sigma section "FSC - 3 Sigma (loc #1 vs. #2)", each with
// the lines "FSC" and "1 / Resolution [1/A]", the FSC as curve 1 and the threshold as curve 2, at
// the abscissae (s - 1) / (n * voxel size) of the shells s (the voxel size of the input's header,
// 1 when it holds none). The curves are the library's FSC and threshold curves (sigma factor 3,
// the filling degree, the symmetry's number of operations).
//
// Refused with "**ERROR" and exit status 1: an answer out of its range, fewer than two class
// averages, complex input, a sub-volumes file that does not hold exactly two volumes, a volume
// side below 4 or above 256, and an output that would overwrite the input. Every file is written
// before any key.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/pltlib.h"
#include "inc3d/3d_dadadulib_fsc.h"
#include "inc3d/inc3d_fft_lib.h"
#include "kit/standin.h"

namespace {

constexpr std::int64_t kMinSide = 4, kMaxSide = 256;
constexpr std::int64_t kWordPixelSize = 123, kWordSections = 61;
constexpr double kSigmaFactor = 3.0;

std::string pairName(const std::string& answer) {
  for (const std::string ext : {".hed", ".img"})
    if (answer.size() > ext.size() && answer.compare(answer.size() - ext.size(), ext.size(), ext) == 0)
      return answer.substr(0, answer.size() - ext.size());
  return answer;
}

bool wholeReal(const std::string& text, double& v) {
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  v = std::strtod(s, &end);
  return end != s && *end == '\0' && errno == 0 && std::isfinite(v);
}

bool wholeInteger(const std::string& text, long long& v) {
  const char* s = text.c_str();
  char* end = nullptr;
  errno = 0;
  v = std::strtoll(s, &end, 10);
  return end != s && *end == '\0' && errno == 0;
}

double realAnswer(standin::Run& run, const std::string& code, double lo, double hi, bool loOpen) {
  double v = 0;
  const std::string a = run.answer(code);
  if (!wholeReal(a, v) || v > hi || (loOpen ? v <= lo : v < lo))
  {
    char range[96];
    std::snprintf(range, sizeof range, loOpen ? "above %g, at most %g" : "from %g to %g", lo, hi);
    run.fail("The answer to " + code + " must be a number " + range + ": \"" + a + "\"");
  }
  return v;
}

long long integerAnswer(standin::Run& run, const std::string& code, long long lo, long long hi) {
  long long v = 0;
  const std::string a = run.answer(code);
  if (!wholeInteger(a, v) || v < lo || v > hi)
    run.fail("The answer to " + code + " must be a whole number from " + std::to_string(lo) + " to " +
             std::to_string(hi) + ": \"" + a + "\"");
  return v;
}

// The number of operations of the point group of a symmetry code (the international notation read
// as a decimal number): 532 (I) 60, 432 (O) 24, 23 (T) 12, 10k + 2 with k odd from 3 (Dk) and
// 100k + 22 with k even (Dk) 2k, any other code k (Ck) k.
double symmetryOperations(long long code) {
  if (code == 532) return 60;
  if (code == 432) return 24;
  if (code == 23) return 12;
  if (code % 100 == 22 && code >= 222 && (code / 100) % 2 == 0) return 2.0 * static_cast<double>(code / 100);
  if (code % 10 == 2 && code >= 32 && (code / 10) % 2 == 1) return 2.0 * static_cast<double>(code / 10);
  return static_cast<double>(code);
}

struct Volume {
  std::int64_t nx = 0, ny = 0, nz = 0;
  std::vector<double> data;   // y fastest, then x, then z
};

// A deterministic seed from a name.
std::uint32_t seedOf(const std::string& name) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

void writeVolumes(standin::Run& run, const std::string& name, const Volume& a, const Volume& b) {
  standin::OutputPair out(run, name, a.nx, a.ny, a.nz, 2);
  const std::size_t section = static_cast<std::size_t>(a.nx * a.ny);
  for (const Volume* v : {&a, &b})
    for (std::int64_t z = 0; z < v->nz; ++z) {
      const auto first = v->data.begin() + static_cast<std::ptrdiff_t>(section * static_cast<std::size_t>(z));
      out.write(std::vector<double>(first, first + static_cast<std::ptrdiff_t>(section)));
    }
  out.close();
}

// The shell of each voxel of a centred transform: nint(|k|), k its frequency (index - n/2).
std::vector<std::size_t> shellsOf(const Volume& v, std::size_t& count) {
  std::vector<std::size_t> shell(v.data.size());
  count = 0;
  for (std::int64_t z = 0; z < v.nz; ++z)
    for (std::int64_t x = 0; x < v.nx; ++x)
      for (std::int64_t y = 0; y < v.ny; ++y) {
        const double kz = static_cast<double>(z - v.nz / 2), kx = static_cast<double>(x - v.nx / 2),
                     ky = static_cast<double>(y - v.ny / 2);
        const auto s = static_cast<std::size_t>(std::lround(std::sqrt(kx * kx + ky * ky + kz * kz)));
        shell[static_cast<std::size_t>(y + v.ny * (x + v.nx * z))] = s;
        count = std::max(count, s + 1);
      }
  return shell;
}

// The two sub-volumes, one from the odd and one from the even class averages. The stand-in does
// no reconstruction: the map is all class averages' mean swept along z inside a sphere, and each
// half is that map with noise of its own. In every Fourier shell s the noise has (s / (n / 8))^4
// times the map's power, so the halves agree at low resolution and part with the shell: their FSC
// (1 / (1 + that ratio)) falls through 0.5 at an eighth of the box and through 0.143 at about a
// fifth (a resolution of about five pixels).
void subVolumes(standin::Run& run, standin::InputPair& in, const std::string& name, Volume& odd, Volume& even) {
  const std::int64_t nx = in.lines(), ny = in.pixels(), nz = in.lines();
  const std::size_t section = static_cast<std::size_t>(nx * ny);
  std::vector<double> mean(section, 0.0);
  for (std::int64_t loc = 1; loc <= in.images(); ++loc) {
    const std::vector<double> image = in.image(loc);
    for (std::size_t i = 0; i < section; ++i) mean[i] += std::isfinite(image[i]) ? image[i] : 0.0;
  }
  for (double& v : mean) v /= static_cast<double>(in.images());
  const double cx = static_cast<double>(nx / 2), cy = static_cast<double>(ny / 2), cz = static_cast<double>(nz / 2);
  const double radius = static_cast<double>(std::min({nx, ny, nz})) / 2.0 - 1.0;
  Volume map{nx, ny, nz, std::vector<double>(section * static_cast<std::size_t>(nz), 0.0)};
  for (std::int64_t z = 0; z < nz; ++z)
    for (std::int64_t x = 0; x < nx; ++x)
      for (std::int64_t y = 0; y < ny; ++y) {
        const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz);
        const std::size_t i = static_cast<std::size_t>(y + ny * x);
        if (r2 <= radius * radius) map.data[i + section * static_cast<std::size_t>(z)] = mean[i];
      }
  const std::size_t n = map.data.size();
  std::vector<double> ftMap(2 * n);
  std::int64_t ierr = 0;
  kx::inc3d_fft3d_forward(map.data, ftMap, nx, ny, nz, ierr);
  if (ierr != 0) run.fail("The Fourier transform of the sub-volumes failed");
  std::size_t shells = 0;
  const std::vector<std::size_t> shell = shellsOf(map, shells);
  auto powers = [&](const std::vector<double>& ft) {
    std::vector<double> p(shells, 0.0);
    for (std::size_t i = 0; i < n; ++i) p[shell[i]] += ft[2 * i] * ft[2 * i] + ft[2 * i + 1] * ft[2 * i + 1];
    return p;
  };
  const std::vector<double> mapPower = powers(ftMap);
  const double parting = static_cast<double>(std::min({nx, ny, nz})) / 8.0;
  std::mt19937 noise(seedOf(name));
  std::normal_distribution<double> normal(0.0, 1.0);
  Volume* out[2] = {&odd, &even};
  for (Volume* v : out) {
    std::vector<double> white(n), ft(2 * n);
    for (double& w : white) w = normal(noise);
    kx::inc3d_fft3d_forward(white, ft, nx, ny, nz, ierr);
    if (ierr != 0) run.fail("The Fourier transform of the sub-volumes failed");
    const std::vector<double> whitePower = powers(ft);
    std::vector<double> gain(shells, 0.0);
    for (std::size_t s = 0; s < shells; ++s) {
      const double ratio = std::pow(static_cast<double>(s) / parting, 4.0);
      if (whitePower[s] > 0) gain[s] = std::sqrt(ratio * mapPower[s] / whitePower[s]);
    }
    for (std::size_t i = 0; i < 2 * n; ++i) ft[i] = ftMap[i] + gain[shell[i / 2]] * ft[i];
    *v = Volume{nx, ny, nz, std::vector<double>(n)};
    kx::inc3d_fft3d_reverse(ft, v->data, nx, ny, nz, ierr);
    if (ierr != 0) run.fail("The Fourier transform of the sub-volumes failed");
  }
}

// Each class average's re-projection: its half's sub-volume summed along z.
void reprojections(standin::Run& run, standin::InputPair& in, const std::string& name, const Volume& odd,
                   const Volume& even) {
  const std::size_t section = static_cast<std::size_t>(odd.nx * odd.ny);
  std::vector<double> projection[2];
  const Volume* halves[2] = {&odd, &even};
  for (int h = 0; h < 2; ++h) {
    projection[h].assign(section, 0.0);
    for (std::int64_t z = 0; z < halves[h]->nz; ++z)
      for (std::size_t i = 0; i < section; ++i)
        projection[h][i] += halves[h]->data[i + section * static_cast<std::size_t>(z)];
  }
  standin::OutputPair out(run, name, odd.nx, odd.ny);
  for (std::int64_t loc = 1; loc <= in.images(); ++loc) out.write(projection[loc % 2 == 1 ? 0 : 1]);
  out.close();
}

// The two volumes of a sub-volumes file.
void readVolumes(standin::Run& run, standin::InputPair& in, Volume& a, Volume& b) {
  const auto sections = static_cast<std::int64_t>(in.word(kWordSections));
  if (sections < 1 || in.images() != 2 * sections)
    run.fail("The file " + in.name() + " must hold two 3D sub-volumes; it holds " + std::to_string(in.images()) +
             " sections of " + std::to_string(sections) + " a volume");
  Volume* out[2] = {&a, &b};
  for (int h = 0; h < 2; ++h) {
    Volume& v = *out[h];
    v.nx = in.lines();
    v.ny = in.pixels();
    v.nz = sections;
    v.data.clear();
    v.data.reserve(static_cast<std::size_t>(v.nx * v.ny * v.nz));
    for (std::int64_t z = 1; z <= sections; ++z) {
      const std::vector<double> image = in.image(h * sections + z);
      for (double x : image) v.data.push_back(std::isfinite(x) ? x : 0.0);
    }
  }
}

void checkSides(standin::Run& run, const std::string& name, std::int64_t nx, std::int64_t ny, std::int64_t nz) {
  for (std::int64_t n : {nx, ny, nz})
    if (n < kMinSide || n > kMaxSide)
      run.fail("The volumes of " + name + " (" + std::to_string(nx) + " x " + std::to_string(ny) + " x " +
               std::to_string(nz) + ") must have sides from " + std::to_string(kMinSide) + " to " +
               std::to_string(kMaxSide));
}

// The FSC of the two volumes with its thresholds, written as volcmp lays out its PLT file.
void fscPlot(standin::Run& run, const Volume& a, const Volume& b, double voxel, double fill, double operations,
             const std::string& name) {
  const std::size_t n = a.data.size();
  std::vector<double> ft1(2 * n), ft2(2 * n);
  std::int64_t ierr = 0;
  kx::inc3d_fft3d_forward(a.data, ft1, a.nx, a.ny, a.nz, ierr);
  if (ierr == 0) kx::inc3d_fft3d_forward(b.data, ft2, b.nx, b.ny, b.nz, ierr);
  if (ierr != 0) run.fail("The Fourier transform of the sub-volumes failed");
  const std::size_t shells = static_cast<std::size_t>(std::min({a.nx, a.ny, a.nz}) / 2);
  std::vector<std::int64_t> nvox(shells);
  std::vector<double> p1(shells), p2(shells), fsc(shells), info(shells), sigma(shells), half(shells), one(shells);
  std::int64_t nring = 0;
  double integral = 0;
  const bool debug = false;
  kx::inc3d_find_fsc_twixt_3dfts(ft1, ft2, a.nx, a.ny, a.nz, nring, nvox, p1, p2, fsc, info, integral, debug);
  if (nring < 2) run.fail("No Fourier shells to correlate");
  const bool threed = true;
  kx::inc3d_find_fsc_threshold_curves(nring, nvox, fill, operations, kSigmaFactor, sigma, half, one, threed);
  std::vector<double> x(static_cast<std::size_t>(nring));
  for (std::int64_t s = 1; s <= nring; ++s)
    x[static_cast<std::size_t>(s - 1)] = static_cast<double>(s - 1) / (static_cast<double>(a.nx) * voxel);

  std::int64_t unit = 0;
  kx::plt_open(unit, name, "UNKNOWN");
  if (unit == 0) run.fail("Cannot open the PLT file " + name + ".plt");
  auto section = [&](const std::string& title, const std::vector<double>& threshold) {
    std::int64_t curve = 1;
    if (!kx::plt_wplot(unit, title, "FSC", "1 / Resolution [1/A]", fsc, x, nring, curve)) return false;
    curve = 2;
    return kx::plt_wplot(unit, "", "", "", threshold, x, nring, curve);
  };
  const bool ok = section("FSC - 1/2 Bit (loc #1 vs. #2)", half) && section("FSC - 3 Sigma (loc #1 vs. #2)", sigma);
  if (!kx::plt_close(unit) || !ok) {
    std::remove((name + ".plt").c_str());
    run.fail("Cannot write the PLT file " + name + ".plt");
  }
  run.log("@PLT: " + name + ".plt");
  std::printf(" Fourier shell correlation of %lld shells written to %s.plt\n", static_cast<long long>(nring),
              name.c_str());
}

void outputs(standin::Run& run) {
  const long long number = integerAnswer(run, "NUMBER_OF_3D", 1, 1000);
  const std::string operation = run.answer("FSC_OPERATION");
  const bool reconstruct = operation == "3D_SUBVOLUMES_AND_FSC";
  if (!reconstruct && operation != "FSC_ONLY") run.fail("Unknown operation \"" + operation + "\"");
  const long long symmetry = integerAnswer(run, "SYMMETRY_CODE", 1, 1000000);
  if (reconstruct) realAnswer(run, "HAMMING_WINDOW", 0, 1000, false);
  const double fill = realAnswer(run, "FILL_DEGREE", 0, 1, true);
  const std::string parallel = run.answer("MPI_PARALLEL");
  if (parallel != "YES" && parallel != "NO") run.fail("Please answer YES or NO: \"" + parallel + "\"");
  if (parallel == "YES") integerAnswer(run, "MPI_NODES", 2, 100000);

  const standin::AutoValues& defaults = run.autoValues();
  const std::string base = run.prefix() + defaults.text("THREED_SUFFIX", "_3d") + std::to_string(number);
  const std::string volumes = base + defaults.text("THREED_APPENDIX", "_sub3d");
  const std::string repro = base + defaults.text("REPRO_APPENDIX", "_repro");
  const std::string input = pairName(run.answer("INPUT_FILE"));
  // The FSC of given sub-volumes is named after them (in the working directory), so that it never
  // replaces the curve a reconstruction of the same number keeps.
  const std::string plt = (reconstruct ? base : run.prefix() + "_" + input.substr(input.rfind('/') + 1)) +
                          defaults.text("FSC_APPENDIX", "_fsc");
  for (const std::string& out : reconstruct ? std::vector<std::string>{volumes, repro, plt} : std::vector<std::string>{plt})
    if (out == input) run.fail("The output " + out + " would overwrite the input " + input);

  standin::InputPair in(run, input);
  if (in.type().rfind("COMP", 0) == 0) run.fail("The input " + in.name() + " holds complex images");
  double voxel = in.word(kWordPixelSize);
  if (!(voxel > 0) || !std::isfinite(voxel)) voxel = 1.0;
  Volume a, b;
  if (reconstruct) {
    if (in.images() < 2) run.fail("At least two class averages are needed; " + in.name() + " holds " + std::to_string(in.images()));
    const std::int64_t wanted = defaults.integer("REQUIRED_MIN_NUMBER_IN_3D", 15);
    if (in.images() < wanted)
      std::printf("\n **WARNING: %lld class averages, fewer than the %lld a reconstruction should have\n",
                  static_cast<long long>(in.images()), static_cast<long long>(wanted));
    checkSides(run, in.name(), in.lines(), in.pixels(), in.lines());
    subVolumes(run, in, volumes, a, b);
    writeVolumes(run, volumes, a, b);
    reprojections(run, in, repro, a, b);
    run.copyHeaderWords(in, volumes, standin::kMicroscopeWords, [](std::int64_t) { return 1; });
    run.copyHeaderWords(in, repro, standin::kMicroscopeWords);
  } else {
    checkSides(run, in.name(), in.lines(), in.pixels(), static_cast<std::int64_t>(in.word(kWordSections)));
    readVolumes(run, in, a, b);
  }
  fscPlot(run, a, b, voxel, fill, symmetryOperations(symmetry), plt);
  if (reconstruct) {
    run.key("0540_FSC_3D_VOLUME_FILE", volumes);
    run.key("0550_FSC_3D_REPRO_FILE", repro);
  }
  run.key("0560_FSC_PLT_FILE", plt + ".plt");
}

}  // namespace

int main(int argc, char** argv) {
  standin::StandinProgram p;
  p.progname = "zuno:ostrevan";
  p.title = "OSTREVAN (stand-in)";
  const standin::Condition reconstruct = standin::answered("FSC_OPERATION", "3D_SUBVOLUMES_AND_FSC");
  p.questions = {{"NUMBER_OF_3D", "Number of this 3D [1]"},
                 {"FSC_OPERATION", "Operation (3D_SUBVOLUMES_AND_FSC or FSC_ONLY) [?]"},
                 {"INPUT_FILE", "Input file [?]"},
                 {"SYMMETRY_CODE", "Point-group symmetry code [?]"},
                 {"HAMMING_WINDOW", "Hamming window [0.8]", reconstruct},
                 {"FILL_DEGREE", "Filling degree [0.66]"},
                 {"MPI_PARALLEL", "Run in MPI parallel mode [NO]"},
                 {"MPI_NODES", "Number of nodes [?]", standin::answered("MPI_PARALLEL", "YES")}};
  p.outputs = outputs;
  return standin::runStandin(p, argc, argv);
}
