// tolvane (stand-in): selection of images by their header values.
//
// Questions: the "zuno" head, the mode, then the questions of that mode, then the closing "*".
// Modes, each one table row below (later modes go beside them):
//   PARTICLES_MODULATION, PARTICLES_CORRELATION   the particle stack; the checks "too small peak
//       height", "too extreme sigma of densities", "too extreme average", "too extreme maximum",
//       "too extreme minimum", "too extreme min/max difference of densities" (YES or NO each); the
//       sigma factor N (only when one of the last five is YES); whether coordinates are written (YES
//       or NO); the name of the kept coordinates.
//
// The particle modes keep the images whose checked values lie within mean +- N sigma of the stack
// (the peak height only from below; N from tolvane.auto's SELECT_USE_SIGMA while not asked) and
// write, named after the prefix (pairs without extension in the keys):
//   "<prefix>_particles_good", the kept images with their peak values, under
//       "0281_PICK_MODULATION_PARTICLES_GOOD" ("0286_PICK_CORRELATION_PARTICLES_GOOD") and
//       "0294_LAST_PARTICLES_PICKED";
//   the kept images' lines of the search's coordinates file ("0243_PICK_MODULATION_PEAKS" or
//       "0247_PICK_CORRELATION_PEAKS" of the project file: line n belongs to location n), under the
//       coordinates name with ".plt" unless it has it, named by "0244_PICK_MODULATION_PEAKS_GOOD"
//       ("0248_PICK_CORRELATION_PEAKS_GOOD").
//   CLASS_AVERAGES   the MSA number (taken as it comes); the class averages; "too few members"
//       (YES or NO) and, after YES, the least number of members; "too bad overall quality",
//       then the density checks "too extreme sigma of densities", average, maximum, minimum and
//       min/max difference (YES or NO each); the sigma factor N (only when a density check is YES).
//
// The class-average mode keeps the class averages with at least the least number of members
// (header word NUMCLS), without a quality (OVQUAL) more than one sigma below the classes' mean,
// and with the checked densities within mean +- N sigma of the classes; it writes
// "<prefix>_classums_good", with each kept class's NUMCLS and OVQUAL, under
// "0370_LAST_CLASSUMS_GOOD".
// Every file is written before any key. "**ERROR: No images left" when no image would stay; a
// missing or unreadable pair, a coordinates file with fewer lines than the stack has images, a
// sigma factor that is not a positive number and an output that would overwrite an input end the
// run with "**ERROR" and exit status 1.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kelvarn/particle_files.h"
#include "kit/standin.h"

namespace {

const std::vector<std::string> kParticleModes = {"PARTICLES_MODULATION", "PARTICLES_CORRELATION"};

bool particleMode(const standin::Run& r) {
  const std::string m = r.answer("MODE");
  return m == kParticleModes[0] || m == kParticleModes[1];
}

// The checks of the particle modes: the question, the header value of an image, whether only too
// small values count.
struct Check {
  const char* code;
  std::function<double(standin::InputPair&, std::int64_t)> value;
  bool fromBelow;
};

const std::vector<Check>& particleChecks() {
  using standin::InputPair;
  static const std::vector<Check> checks = {
      {"USE_CCC", [](InputPair& in, std::int64_t l) { return in.word(picking::kPeakWord, l) / picking::kPeakScale; }, true},
      {"USE_SIGMA", [](InputPair& in, std::int64_t l) { return in.word(standin::kWordSigma, l); }, false},
      {"USE_AVERAGE", [](InputPair& in, std::int64_t l) { return in.word(standin::kWordAverage, l); }, false},
      {"USE_MAXIMUM", [](InputPair& in, std::int64_t l) { return in.word(standin::kWordMax, l); }, false},
      {"USE_MINIMUM", [](InputPair& in, std::int64_t l) { return in.word(standin::kWordMin, l); }, false},
      {"USE_DENSMINMAX",
       [](InputPair& in, std::int64_t l) { return in.word(standin::kWordMax, l) - in.word(standin::kWordMin, l); }, false},
  };
  return checks;
}

bool classMode(const standin::Run& r) { return r.answer("MODE") == "CLASS_AVERAGES"; }

bool sigmaAsked(const standin::Run& r) {
  if (!particleMode(r) && !classMode(r)) return false;
  for (std::size_t i = 1; i < particleChecks().size(); ++i)
    if (r.answer(particleChecks()[i].code) == "YES") return true;
  return false;
}

double sigmaFactor(standin::Run& r) {
  double n = r.autoValues().real("SELECT_USE_SIGMA", 1.5);
  if (r.asked("SIGMA_FACTOR")) {
    const std::string text = r.answer("SIGMA_FACTOR");
    char* end = nullptr;
    n = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !(n > 0) || !std::isfinite(n))
      r.fail("The sigma factor must be a positive number: \"" + text + "\"");
  }
  return n;
}

// Clears keep[k] for the values outside mean - n sigma (and mean + n sigma unless fromBelow).
void dropOutliers(const std::vector<double>& v, double n, bool fromBelow, std::vector<bool>& keep) {
  const standin::Stats s = standin::statsOf(v);
  for (std::size_t k = 0; k < v.size(); ++k) {
    const double d = v[k] - s.average;
    if (d < -n * s.sigma || (!fromBelow && d > n * s.sigma)) keep[k] = false;
  }
}

// The checks answered YES, from check `first` on, applied to every image; none left ends the run.
void applyChecks(standin::Run& r, standin::InputPair& in, std::size_t first, double n, std::vector<bool>& keep) {
  const std::int64_t count = in.images();
  for (std::size_t i = first; i < particleChecks().size(); ++i) {
    const Check& c = particleChecks()[i];
    if (r.answer(c.code) != "YES") continue;
    std::vector<double> v(static_cast<std::size_t>(count));
    for (std::int64_t l = 1; l <= count; ++l) v[static_cast<std::size_t>(l - 1)] = c.value(in, l);
    dropOutliers(v, n, c.fromBelow, keep);
  }
  for (bool k : keep)
    if (k) return;
  r.fail("No images left");
}

// The microscope values of each kept image into its place in `out`.
void carryWords(standin::Run& r, standin::InputPair& in, const std::string& out, const std::vector<bool>& keep) {
  std::vector<std::int64_t> kept;
  for (std::size_t k = 0; k < keep.size(); ++k)
    if (keep[k]) kept.push_back(static_cast<std::int64_t>(k) + 1);
  r.copyHeaderWords(in, out, standin::kMicroscopeWords,
                    [&kept](std::int64_t k) { return kept[static_cast<std::size_t>(k - 1)]; });
}

void particles(standin::Run& r) {
  const bool corr = r.answer("MODE") == "PARTICLES_CORRELATION";
  const std::string name = picking::pairName(r.answer("INPUT_FILE"));
  standin::InputPair in(r, name);
  for (const Check& c : particleChecks()) picking::yesNo(r, c.code);
  picking::yesNo(r, "WRITE_COORDINATES");
  const double n = sigmaFactor(r);

  const std::int64_t count = in.images();
  std::vector<bool> keep(static_cast<std::size_t>(count), true);
  applyChecks(r, in, 0, n, keep);

  const std::string good = r.prefix() + "_particles_good";
  if (good == name) r.fail("The output " + good + " would overwrite the stack");
  const std::string searchKey = corr ? "0247_PICK_CORRELATION_PEAKS" : "0243_PICK_MODULATION_PEAKS";
  std::vector<picking::Peak> lines;
  const bool coordinates = r.answer("WRITE_COORDINATES") == "YES";
  const std::string keptPeaks = picking::pltName(r.answer("COORDINATES_FILE"));
  if (coordinates) {
    const std::string search = picking::pltName(picking::projectValue(r.projectFile(), searchKey));
    if (search == keptPeaks) r.fail("The kept coordinates " + keptPeaks + " would overwrite the search's");
    const std::vector<picking::Peak> all = picking::readPeaks(r, search);
    if (static_cast<std::int64_t>(all.size()) < count)
      r.fail("The coordinates file " + search + " has fewer lines than " + name + " has images");
    for (std::int64_t l = 0; l < count; ++l)
      if (keep[static_cast<std::size_t>(l)]) lines.push_back(all[static_cast<std::size_t>(l)]);
  }
  {
    standin::OutputPair out(r, good, in.lines(), in.pixels());
    for (std::int64_t l = 1; l <= count; ++l) {
      if (!keep[static_cast<std::size_t>(l - 1)]) continue;
      out.setWord(picking::kPeakWord, static_cast<std::int64_t>(in.word(picking::kPeakWord, l)));
      out.write(in.image(l));
    }
    out.close();
  }
  carryWords(r, in, good, keep);
  if (coordinates) picking::writePeaks(r, keptPeaks, lines);
  r.key(corr ? "0286_PICK_CORRELATION_PARTICLES_GOOD" : "0281_PICK_MODULATION_PARTICLES_GOOD", good);
  if (coordinates) r.key(corr ? "0248_PICK_CORRELATION_PEAKS_GOOD" : "0244_PICK_MODULATION_PEAKS_GOOD", keptPeaks);
  r.key("0294_LAST_PARTICLES_PICKED", good);
}

constexpr std::int64_t kWordMembers = 114, kWordQuality = 115;   // NUMCLS, OVQUAL

void classAverages(standin::Run& r) {
  const std::string name = r.answer("CLASSUMS_FILE");
  standin::InputPair in(r, name);
  for (const char* code : {"USE_MEMBERS", "USE_QUALITY"}) picking::yesNo(r, code);
  for (std::size_t i = 1; i < particleChecks().size(); ++i) picking::yesNo(r, particleChecks()[i].code);
  double least = 0;
  if (r.answer("USE_MEMBERS") == "YES") least = standin::realAnswer(r, "MIN_MEMBERS");
  const double n = sigmaFactor(r);

  const std::int64_t count = in.images();
  std::vector<bool> keep(static_cast<std::size_t>(count), true);
  std::vector<double> members(static_cast<std::size_t>(count)), quality(members.size());
  for (std::int64_t l = 1; l <= count; ++l) {
    members[static_cast<std::size_t>(l - 1)] = in.word(kWordMembers, l);
    quality[static_cast<std::size_t>(l - 1)] = in.word(kWordQuality, l);
  }
  if (r.answer("USE_MEMBERS") == "YES")
    for (std::size_t k = 0; k < members.size(); ++k)
      if (members[k] < least) keep[k] = false;
  if (r.answer("USE_QUALITY") == "YES") dropOutliers(quality, 1.0, true, keep);
  applyChecks(r, in, 1, n, keep);

  const std::string good = r.prefix() + "_classums_good";
  if (good == name) r.fail("The output " + good + " would overwrite the class averages");
  {
    standin::OutputPair out(r, good, in.lines(), in.pixels());
    for (std::int64_t l = 1; l <= count; ++l) {
      if (!keep[static_cast<std::size_t>(l - 1)]) continue;
      out.setRealWord(kWordMembers, members[static_cast<std::size_t>(l - 1)]);
      out.setRealWord(kWordQuality, quality[static_cast<std::size_t>(l - 1)]);
      out.write(in.image(l));
    }
    out.close();
  }
  carryWords(r, in, good, keep);
  r.key("0370_LAST_CLASSUMS_GOOD", good);
}

// The modes: their outputs by mode word.
const std::map<std::string, void (*)(standin::Run&)>& modes() {
  static const std::map<std::string, void (*)(standin::Run&)> m = {{kParticleModes[0], particles},
                                                                   {kParticleModes[1], particles},
                                                                   {"CLASS_AVERAGES", classAverages}};
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  standin::StandinProgram p;
  p.progname = "zuno:tolvane";
  p.title = "TOLVANE (stand-in)";
  p.questions = {{"MODE", "Mode [?]"}, {"INPUT_FILE", "Particle stack [?]", particleMode}};
  for (const Check& c : particleChecks())
    p.questions.emplace_back(c.code, std::string("Check ") + c.code + " [NO]", particleMode);
  p.questions.emplace_back("MSA_NUMBER", "Number of the MSA [0]", classMode);
  p.questions.emplace_back("CLASSUMS_FILE", "Class averages [?]", classMode);
  p.questions.emplace_back("USE_MEMBERS", "Check too few members [YES]", classMode);
  p.questions.emplace_back("MIN_MEMBERS", "Least number of members [2]", standin::answered("USE_MEMBERS", "YES"));
  p.questions.emplace_back("USE_QUALITY", "Check too bad overall quality [YES]", classMode);
  for (std::size_t i = 1; i < particleChecks().size(); ++i)
    p.questions.emplace_back(particleChecks()[i].code, std::string("Check ") + particleChecks()[i].code + " [NO]",
                             classMode);
  p.questions.emplace_back("SIGMA_FACTOR", "Times sigma away from the mean value [1.5]", sigmaAsked);
  p.questions.emplace_back("WRITE_COORDINATES", "Write the kept coordinates [YES]", particleMode);
  p.questions.emplace_back("COORDINATES_FILE", "Kept coordinates file [?]", particleMode);
  p.outputs = [](standin::Run& r) {
    const auto m = modes().find(r.answer("MODE"));
    if (m == modes().end()) r.fail("Unknown mode \"" + r.answer("MODE") + "\"");
    m->second(r);
  };
  return standin::runStandin(p, argc, argv);
}
