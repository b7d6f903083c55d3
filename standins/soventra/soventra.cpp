// soventra (stand-in): pretreatment, NAS filtering and centring of particle images for the
// prepare-particles page.
//
// Questions after the "zuno" head, each asked only where the answers before it need it:
//   INPUT_FILE        the particles, "name" or "name,first,last" (a range of file locations)
//   NAS_FILTER        YES: the NAS filter, then NAS_LF_CUT, NAS_REM_LF (only for a low-frequency
//                     cut above 0), NAS_HF_CUT and MASK ("radius,drop off");
//                     NO: the pretreatment, then BANDPASS (YES: BANDPASS_LF_CUT, BANDPASS_REM_LF
//                     only for a cut above 0, BANDPASS_HF_CUT), NORMALISE (YES: SIGMA), MASK_IMAGES
//                     only when neither of the two is on, and MASK unless nothing is to be done
//   CENTER_IMAGES     YES: MODE_CENTRING (TOTAL_SUM: MAXSHIFT_CENTRING, FILTER_CENTRING, with
//                     LOWPASS LOWPASS_CENTRING, N_ITER_CENTRING; SELF: MAXSHIFT_CENTRING,
//                     N_ITER_CENTRING; ROTATE_SELF; MASS: THRESHOLD_CENTRING)
//   MPI               YES: MPI_NODES
// and the closing "*".
//
// Output, for the locations of the range (all without one), from file location 1 on:
//   prepared   each image band-pass filtered, normalised to the sigma, masked with the soft circle
//              (pretreatment, each step where it is asked for), or NAS-filtered, band-passed and
//              masked; "<prefix><OUT_PREPARE_SUFFIX><OUT_PREPARE_APPENDIX>" under
//              "0295_PARTICLES_ORIGINAL". A run that prepares nothing (the page's centring run)
//              leaves the prepared particles as they are.
//   centred    the prepared images (the input images when nothing is prepared) shifted to put
//              their centre of mass on the image centre, the mode word in the print-out;
//              "<prefix><OUT_CENT_SUFFIX><OUT_CENT_APPENDIX>" under "0300_LAST_PARTICLES_CENTRED".
// Both keep the particle size (header word 75) of the input. Every file is written before any key. A missing input, a range outside the file, a mask radius
// of 0, an answer it does not understand, complex images, an output that would overwrite the input
// and a run with nothing to do end it with "**ERROR" and exit status 1.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kit/standin.h"
#include "kit/particle_images.h"

namespace {

using standin::answered;
using standin::Run;

constexpr std::int64_t kWordParticleSize = 75;   // PUPSIZE

bool yes(const Run& r, const std::string& code) { return r.answer(code) == "YES"; }

// The answer of code as a number above 0.
bool above0(const Run& r, const std::string& code) {
  const auto v = particles::parseReal(r.answer(code));
  return v && *v > 0;
}

void yesNo(Run& run, const std::string& code) {
  if (!run.asked(code)) return;
  const std::string a = run.answer(code);
  if (a != "YES" && a != "NO") run.fail("Please answer YES or NO to " + code + ": \"" + a + "\"");
}

double real(Run& run, const std::string& code, double lo, double hi) {
  const auto v = particles::parseReal(run.answer(code));
  if (!v || *v < lo || *v > hi)
    run.fail("The value of " + code + " must be a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
             ": \"" + run.answer(code) + "\"");
  return *v;
}

std::int64_t whole(Run& run, const std::string& code, std::int64_t lo, std::int64_t hi) {
  const auto v = particles::parseWhole(run.answer(code));
  if (!v || *v < lo || *v > hi)
    run.fail("The value of " + code + " must be a whole number from " + std::to_string(lo) + " to " +
             std::to_string(hi) + ": \"" + run.answer(code) + "\"");
  return *v;
}

particles::BandPass bandPassOf(Run& run, const std::string& lf, const std::string& rem, const std::string& hf) {
  particles::BandPass b;
  b.low = real(run, lf, 0, 1e30);
  b.remaining = run.asked(rem) ? real(run, rem, 0, 1) : 0.0;
  b.high = real(run, hf, 0, 1e30);
  return b;
}

std::string pairName(const std::string& answer) {
  for (const std::string e : {".hed", ".img"})
    if (answer.size() > e.size() && answer.compare(answer.size() - e.size(), e.size(), e) == 0)
      return answer.substr(0, answer.size() - e.size());
  return answer;
}

void work(Run& run) {
  for (const char* code : {"NAS_FILTER", "BANDPASS", "NORMALISE", "MASK_IMAGES", "CENTER_IMAGES", "MPI"})
    yesNo(run, code);
  const bool nas = yes(run, "NAS_FILTER");
  const bool band = !nas && yes(run, "BANDPASS"), norm = !nas && yes(run, "NORMALISE");
  const bool masked = run.asked("MASK");
  const bool prepare = nas || band || norm || masked;
  const bool centring = yes(run, "CENTER_IMAGES");

  particles::BandPass bp;
  if (nas) bp = bandPassOf(run, "NAS_LF_CUT", "NAS_REM_LF", "NAS_HF_CUT");
  if (band) bp = bandPassOf(run, "BANDPASS_LF_CUT", "BANDPASS_REM_LF", "BANDPASS_HF_CUT");
  const double sigma = norm ? real(run, "SIGMA", 0, 1e30) : 0.0;
  double radius = 0, dropOff = 0;
  if (masked) {
    if (!particles::parsePair(run.answer("MASK"), radius, dropOff))
      run.fail("The mask \"" + run.answer("MASK") + "\" is not given as radius,drop off");
    if (radius <= 0) run.fail("The mask radius must be above 0: \"" + run.answer("MASK") + "\"");
    if (dropOff < 0) run.fail("The mask drop off must not be negative: \"" + run.answer("MASK") + "\"");
  }
  std::string mode;
  if (centring) {
    mode = run.answer("MODE_CENTRING");
    if (mode != "TOTAL_SUM" && mode != "SELF" && mode != "ROTATE_SELF" && mode != "MASS")
      run.fail("Unknown centring mode \"" + mode + "\"");
    if (run.asked("MAXSHIFT_CENTRING")) real(run, "MAXSHIFT_CENTRING", 0, 1e30);
    if (run.asked("FILTER_CENTRING") && run.answer("FILTER_CENTRING") != "NO_FILTER" &&
        run.answer("FILTER_CENTRING") != "LOWPASS")
      run.fail("Unknown centring filter \"" + run.answer("FILTER_CENTRING") + "\"");
    if (run.asked("LOWPASS_CENTRING")) real(run, "LOWPASS_CENTRING", 0, 1);
    if (run.asked("N_ITER_CENTRING")) whole(run, "N_ITER_CENTRING", 0, 1000000);
    if (run.asked("THRESHOLD_CENTRING")) real(run, "THRESHOLD_CENTRING", -1e30, 1e30);
  }
  const std::int64_t nodes = yes(run, "MPI") ? whole(run, "MPI_NODES", 1, 100000) : 0;
  if (!prepare && !centring) run.fail("Nothing to do: neither a preparation nor a centring is asked for");

  particles::InputAnswer input;
  std::string error;
  if (!particles::parseInput(run.answer("INPUT_FILE"), input, error)) run.fail(error);
  standin::InputPair in(run, input.name);
  if (in.type().rfind("COMP", 0) == 0) run.fail("The particles " + in.name() + " are complex images");
  const std::int64_t first = input.first.value_or(1), last = input.last.value_or(in.images());
  if (first < 1 || last > in.images() || first > last)
    run.fail("The range " + std::to_string(first) + " to " + std::to_string(last) + " lies outside the file " +
             in.name() + " (" + std::to_string(in.images()) + " images)");

  const auto& defaults = run.autoValues();
  const std::string prepared = run.prefix() + defaults.text("OUT_PREPARE_SUFFIX") + defaults.text("OUT_PREPARE_APPENDIX");
  const std::string centred = run.prefix() + defaults.text("OUT_CENT_SUFFIX") + defaults.text("OUT_CENT_APPENDIX");
  const std::string source = pairName(input.name);
  if (prepare && (prepared == source || prepared.empty()))
    run.fail("The prepared particles " + prepared + " would overwrite the input " + input.name);
  if (centring && (centred == source || (centred == prepared && prepare) || centred.empty()))
    run.fail("The centred particles " + centred + " would overwrite another file of the run");

  const std::int64_t nx = in.lines(), ny = in.pixels();
  std::printf(" Particles %s, locations %lld to %lld of %lld\n", in.name().c_str(), static_cast<long long>(first),
              static_cast<long long>(last), static_cast<long long>(in.images()));
  if (nodes > 0) std::printf(" Parallel mode asked for with %lld nodes; this run uses one process\n", static_cast<long long>(nodes));
  if (prepare)
    std::printf(" Preparation: %s%s%s%s\n", nas ? "NAS filter, " : "", band ? "band-pass filter, " : "",
                norm ? "normalisation, " : "", masked ? "mask" : "no mask");
  if (centring) std::printf(" Centring: %s\n", mode.c_str());
  std::unique_ptr<standin::OutputPair> out, cent;
  if (prepare) out = std::make_unique<standin::OutputPair>(run, prepared, nx, ny);
  if (centring) cent = std::make_unique<standin::OutputPair>(run, centred, nx, ny);
  for (std::int64_t loc = first; loc <= last; ++loc) {
    std::vector<double> image = in.image(loc);
    if (nas && !particles::nasFilter(image, nx, ny, bp, error)) run.fail(error + " at location " + std::to_string(loc));
    if (band && !particles::bandPass(image, nx, ny, bp, error)) run.fail(error + " at location " + std::to_string(loc));
    if (norm) particles::normalise(image, sigma);
    if (masked) particles::mask(image, nx, ny, radius, dropOff);
    if (out) out->write(image);
    if (cent) {
      double dx = 0, dy = 0;
      particles::centre(image, nx, ny, dx, dy);
      std::printf(" %8lld  shift %10.3f %10.3f\n", static_cast<long long>(loc), dx, dy);
      cent->write(image);
    }
  }
  std::fflush(stdout);
  if (out) out->close();
  if (cent) cent->close();
  // The particle size the picking pages wrote and the microscope values go on with the particles.
  std::vector<std::int64_t> words = standin::kMicroscopeWords;
  words.push_back(kWordParticleSize);
  const auto sourceOf = [first](std::int64_t k) { return first + k - 1; };
  if (prepare) run.copyHeaderWords(in, prepared, words, sourceOf);
  if (centring) run.copyHeaderWords(in, centred, words, sourceOf);
  if (prepare) run.key("0295_PARTICLES_ORIGINAL", prepared);
  if (centring) run.key("0300_LAST_PARTICLES_CENTRED", centred);
}

}  // namespace

int main(int argc, char** argv) {
  using standin::answeredOneOf;
  standin::StandinProgram p;
  p.progname = "zuno:soventra";
  p.title = "SOVENTRA (stand-in)";
  const auto nas = answered("NAS_FILTER", "YES");
  const auto pretreat = answered("NAS_FILTER", "NO");
  const auto band = [pretreat](const Run& r) { return pretreat(r) && yes(r, "BANDPASS"); };
  const auto norm = [pretreat](const Run& r) { return pretreat(r) && yes(r, "NORMALISE"); };
  const auto neither = [pretreat](const Run& r) { return pretreat(r) && !yes(r, "BANDPASS") && !yes(r, "NORMALISE"); };
  const auto masking = [nas, band, norm](const Run& r) {
    return nas(r) || band(r) || norm(r) || (answered("NAS_FILTER", "NO")(r) && yes(r, "MASK_IMAGES"));
  };
  const auto centring = answered("CENTER_IMAGES", "YES");
  const auto mode = [centring](std::vector<std::string> modes) {
    return [centring, m = answeredOneOf("MODE_CENTRING", std::move(modes))](const Run& r) { return centring(r) && m(r); };
  };
  p.questions = {
      {"INPUT_FILE", "Input particles [,first,last] [?]"},
      {"NAS_FILTER", "Normalise the amplitude spectra (YES/NO) [NO]"},
      {"NAS_LF_CUT", "NAS low-frequency cut-off [0.1]", nas},
      {"NAS_REM_LF", "NAS remaining low frequencies [0]", [nas](const Run& r) { return nas(r) && above0(r, "NAS_LF_CUT"); }},
      {"NAS_HF_CUT", "NAS high-frequency cut-off [0]", nas},
      {"BANDPASS", "Band-pass filter (YES/NO) [YES]", pretreat},
      {"BANDPASS_LF_CUT", "Low-frequency cut-off [0.1]", band},
      {"BANDPASS_REM_LF", "Remaining low frequencies [0]",
       [band](const Run& r) { return band(r) && above0(r, "BANDPASS_LF_CUT"); }},
      {"BANDPASS_HF_CUT", "High-frequency cut-off [0.8]", band},
      {"NORMALISE", "Normalise the densities (YES/NO) [YES]", pretreat},
      {"SIGMA", "New sigma [10]", norm},
      {"MASK_IMAGES", "Mask the images (YES/NO) [YES]", neither},
      {"MASK", "Mask radius, drop off [0.8,0.05]", masking},
      {"CENTER_IMAGES", "Centre the images (YES/NO) [NO]"},
      {"MODE_CENTRING", "Centring mode: TOTAL_SUM, SELF, ROTATE_SELF or MASS [TOTAL_SUM]", centring},
      {"MAXSHIFT_CENTRING", "Maximum shift [0.1]", mode({"TOTAL_SUM", "SELF"})},
      {"FILTER_CENTRING", "Filter of the total sum: NO_FILTER or LOWPASS [LOWPASS]", mode({"TOTAL_SUM"})},
      {"LOWPASS_CENTRING", "Low-pass filter width [0.2]",
       [centring](const Run& r) { return centring(r) && r.answer("MODE_CENTRING") == "TOTAL_SUM" &&
                                         r.answer("FILTER_CENTRING") == "LOWPASS"; }},
      {"N_ITER_CENTRING", "Number of iterations [5]", mode({"TOTAL_SUM", "SELF"})},
      {"THRESHOLD_CENTRING", "Threshold [0]", mode({"MASS"})},
      {"MPI", "Run in parallel mode (YES/NO) [NO]"},
      {"MPI_NODES", "Number of nodes [3]", answered("MPI", "YES")}};
  p.outputs = work;
  return standin::runStandin(p, argc, argv);
}
