// serentil (stand-in): alignment and summing of the frames of micrograph movies for the
// movie-alignment page.
//
// Questions, each asked only where the answers before it need it: the "zuno" head ("GUI_MODE", the
// file-name prefix, the project file), then
//   MOVIES            the movie file: a name, or "name,first,last" for the frames first to last
//                     (image locations counted from 1; whole movies);
//   ALIGN             YES/NO;
//   NORMALISATION     "ZERO_FLOAT", "NORM_VARIANCE" or "NO_NORMALISATION";
//   after ALIGN YES:  RESIZE (a whole number, 0: none), MAX_SHIFT, FILTER ("BANDPASS", then LF_CUT
//                     and HF_CUT; or "NO_FILTER"), ITERATIONS, OVER_CORRECTION, DELTA_THRESHOLD,
//                     ALIGN_SPECTRA (YES/NO; after YES the filter switch ALIGN_SPECTRA_FILTER, any
//                     word as typed, and only after exactly "YES" ALIGN_SPECTRA_BAND1 to 3);
//   SUM               YES/NO; after YES SUM_FRAMES ("0" for every frame, or "first,last" within
//                     each movie), then SUM_SPECTRA as ALIGN_SPECTRA above (SUM_SPECTRA_FILTER,
//                     SUM_SPECTRA_BAND1 to 3);
//   after ALIGN YES:  PARALLEL (YES/NO; after YES the number of NODES);
// and the closing "*". A run answers YES to ALIGN, to SUM or to both.
//
// Output, named "<prefix>_..." (every file before any key):
//   alignment  the frames asked for, normalised as chosen and each aligned to the first frame of
//              its movie by cross-correlation (the library's translational alignment, shifts up to
//              MAX_SHIFT pixels) and moved cyclically by the shift found, which the print-out shows
//              for every frame; from image 1 on, NUMFRAME kept: "<prefix>_movie_aligned" under "0080_MICROGRAPH_MOVIE_ALIGNED"; with spectra
//              one power spectrum per movie, of the sum of its input frames
//              "<prefix>_movie_input_pspectrum" (0102) and of its aligned frames
//              "<prefix>_movie_aligned_pspectrum" (0103).
//   summing    one image per movie, the sum of the frames chosen of the movie file (the aligned
//              frames when the same run aligned them), NUMFRAME 1: "<prefix>_movie_sums" under
//              "0100_MICROGRAPH_MOVIE_SUMS"; with spectra the power spectrum of each sum
//              "<prefix>_movie_sums_pspectrum" (0104).
// Each output takes PUPSIZE and PLOWSIZE from its input. The spectra are |F|^2 of the library's
// centred transform. A missing or unreadable movie file, a range outside the file or of parts of
// movies, NUMFRAME below 2, frames first above last or outside a movie, a word or number that is
// not understood and an output that would overwrite the input end the run with "**ERROR" and exit
// status 1, nothing written.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fft/arraylib.h"
#include "fft/fft_lib.h"
#include "fft/fft_lib_spectra.h"
#include "inc2d/alignlib_translational.h"
#include "inc2d/dadadulib_geometry.h"
#include "kit/standin.h"

namespace {

constexpr std::int64_t kWordNumframe = 74, kWordPupsize = 75, kWordPlowsize = 76;
const char* const kAlignedKey = "0080_MICROGRAPH_MOVIE_ALIGNED";
const char* const kSumsKey = "0100_MICROGRAPH_MOVIE_SUMS";
const char* const kInputSpectraKey = "0102_MICROGRAPH_MOVIE_INPUT_PSPECTRUM";
const char* const kAlignedSpectraKey = "0103_MICROGRAPH_MOVIE_ALIGNED_PSPECTRUM";
const char* const kSumSpectraKey = "0104_MICROGRAPH_MOVIE_SUMS_PSPECTRUM";
constexpr double kNormVariance = 10.0;

std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// A whole decimal number and nothing else.
std::optional<std::int64_t> whole(const std::string& text) {
  const std::string t = trimmed(text);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno != 0 || end == t.c_str() || *end != '\0') return std::nullopt;
  return v;
}

std::optional<double> real(const std::string& text) {
  const std::string t = trimmed(text);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  if (errno != 0 || end == t.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

double number(standin::Run& run, const std::string& code) {
  const auto v = real(run.answer(code));
  if (!v) run.fail("Not a number for " + code + ": \"" + run.answer(code) + "\"");
  return *v;
}

bool yes(standin::Run& run, const std::string& code) {
  const std::string a = run.answer(code);
  if (a != "YES" && a != "NO") run.fail("Please answer YES or NO to " + code + ": \"" + a + "\"");
  return a == "YES";
}

// The movie file of an answer "name" or "name,first,last" (first and last whole numbers).
struct MovieAnswer {
  std::string name;
  bool range = false;
  std::int64_t first = 0, last = 0;
};

MovieAnswer movieAnswer(const std::string& answer) {
  MovieAnswer m{answer};
  const std::size_t c2 = answer.rfind(',');
  if (c2 == std::string::npos || c2 == 0) return m;
  const std::size_t c1 = answer.rfind(',', c2 - 1);
  if (c1 == std::string::npos) return m;
  const auto first = whole(answer.substr(c1 + 1, c2 - c1 - 1));
  const auto last = whole(answer.substr(c2 + 1));
  if (!first || !last) return m;
  return {answer.substr(0, c1), true, *first, *last};
}

// The name of a pair without a final ".hed" or ".img".
std::string pairName(const std::string& name) {
  for (const std::string e : {".hed", ".img"})
    if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
      return name.substr(0, name.size() - e.size());
  return name;
}

// What every output keeps of its frames' headers: the particle sizes and the microscope values.
std::vector<std::int64_t> carriedWords() {
  std::vector<std::int64_t> words = standin::kMicroscopeWords;
  words.insert(words.end(), {kWordPupsize, kWordPlowsize});
  return words;
}

// The movies of one input: its frames first to last, `frames` to a movie.
struct Movies {
  std::int64_t first = 1, last = 0, frames = 0;
  std::int64_t count() const { return (last - first + 1) / frames; }
};

Movies moviesOf(standin::Run& run, standin::InputPair& in, const MovieAnswer& m) {
  if (in.type().rfind("COMP", 0) == 0) run.fail("The movie file " + in.name() + " holds complex images");
  Movies mv;
  mv.frames = static_cast<std::int64_t>(in.word(kWordNumframe));
  if (mv.frames < 2)
    run.fail("The file " + in.name() + " holds no movies (" + std::to_string(mv.frames) + " frames per movie)");
  mv.first = m.range ? m.first : 1;
  mv.last = m.range ? m.last : in.images();
  if (mv.first < 1 || mv.last > in.images() || mv.first > mv.last)
    run.fail("The frames " + std::to_string(mv.first) + " to " + std::to_string(mv.last) + " lie outside the " +
             std::to_string(in.images()) + " images of " + in.name());
  if ((mv.first - 1) % mv.frames != 0 || mv.last % mv.frames != 0)
    run.fail("The frames " + std::to_string(mv.first) + " to " + std::to_string(mv.last) + " of " + in.name() +
             " are not whole movies of " + std::to_string(mv.frames) + " frames");
  return mv;
}

// The frames of each movie to sum, from 1: "0" every frame, else "first,last".
void sumFrames(standin::Run& run, std::int64_t frames, std::int64_t& first, std::int64_t& last) {
  const std::string a = run.answer("SUM_FRAMES");
  if (trimmed(a) == "0") {
    first = 1;
    last = frames;
    return;
  }
  const std::size_t comma = a.find(',');
  const auto f = comma == std::string::npos ? std::nullopt : whole(a.substr(0, comma));
  const auto l = comma == std::string::npos ? std::nullopt : whole(a.substr(comma + 1));
  if (!f || !l) run.fail("The frames to sum \"" + a + "\" are not given as 0 or first,last");
  if (*f > *l) run.fail("The first frame to sum " + std::to_string(*f) + " lies above the last " + std::to_string(*l));
  if (*f < 1 || *l > frames)
    run.fail("The frames to sum " + std::to_string(*f) + " to " + std::to_string(*l) + " lie outside the " +
             std::to_string(frames) + " frames of a movie");
  first = *f;
  last = *l;
}

// The spectra answers: YES/NO, the filter word, the three band-pass values after exactly "YES".
bool spectra(standin::Run& run, const std::string& code) {
  if (!yes(run, code)) return false;
  if (run.answer(code + "_FILTER") == "YES")
    for (const char* n : {"_BAND1", "_BAND2", "_BAND3"}) number(run, code + n);
  return true;
}

void normalise(std::vector<double>& data, const std::string& how) {
  if (how == "NO_NORMALISATION" || data.empty()) return;
  const standin::Stats s = standin::statsOf(data);
  const double scale = how == "NORM_VARIANCE" && s.sigma > 0 ? std::sqrt(kNormVariance) / s.sigma : 1.0;
  for (double& v : data) v = (v - s.average) * scale;
}

// The centred forward transform of a movie's first frame, the reference of its alignment.
std::vector<double> referenceOf(standin::Run& run, const std::vector<double>& first, std::int64_t lines,
                                std::int64_t pixels) {
  std::vector<double> ft(2 * first.size());
  kx::real_to_complex(first, ft, static_cast<std::int64_t>(first.size()));
  std::int64_t nx = lines, ny = pixels, ierr = 0;
  kx::inc2d_fft2d(ft, nx, ny, true, true, false, ierr);
  if (ierr != 0) run.fail("Cannot transform the reference frame");
  return ft;
}

// A frame aligned to its movie's reference by cross-correlation (the library's translational
// alignment) and moved cyclically by the shift found: (along the lines, along the pixels).
std::pair<double, double> alignFrame(standin::Run& run, std::vector<double>& frame, const std::vector<double>& refFt,
                                     std::int64_t lines, std::int64_t pixels, double maxShift) {
  const std::size_t n = frame.size();
  std::vector<double> work(2 * n), spectrum(static_cast<std::size_t>(std::max(lines, pixels)) + 1), counts(spectrum.size());
  double peak = 0, xshift = 0, yshift = 0, limit = maxShift;
  std::string text;
  std::int64_t ierr = 0;
  kx::find_xyshift(frame, lines, pixels, 1, work, refFt, peak, xshift, yshift, limit, false, false, false,
                   std::min(lines, pixels) / 2, spectrum, counts, false, false, 0.0, 0.0, false, false, false, text, ierr);
  if (ierr != 0) run.fail("The alignment of a frame failed");
  std::vector<double> out(n);
  kx::inc2d_shift_cyclical(frame, out, pixels, lines, xshift, yshift, true);
  frame.swap(out);
  return {xshift, yshift};
}

std::vector<double> power(standin::Run& run, std::vector<double> sum, std::int64_t lines, std::int64_t pixels) {
  std::int64_t ierr = 0;
  kx::inc2d_power(std::span<double>(sum), lines, pixels, ierr);
  if (ierr != 0) run.fail("Cannot compute the power spectrum");
  return sum;
}

void add(std::vector<double>& sum, const std::vector<double>& frame) {
  for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += frame[i];
}

void notTheInput(standin::Run& run, const std::string& output, const std::string& input) {
  if (pairName(input) == output) run.fail("The output " + output + " would overwrite the input " + input);
}

void work(standin::Run& run) {
  const bool align = yes(run, "ALIGN");
  const std::string norm = run.answer("NORMALISATION");
  if (norm != "ZERO_FLOAT" && norm != "NORM_VARIANCE" && norm != "NO_NORMALISATION")
    run.fail("Unknown normalisation \"" + norm + "\"");
  bool alignSpectra = false;
  double maxShift = 0;
  if (align) {
    const auto resize = whole(run.answer("RESIZE"));
    if (!resize || *resize < 0) run.fail("The resize factor \"" + run.answer("RESIZE") + "\" is not a whole number");
    maxShift = number(run, "MAX_SHIFT");
    const std::string filter = run.answer("FILTER");
    if (filter == "BANDPASS") {
      number(run, "LF_CUT");
      number(run, "HF_CUT");
    } else if (filter != "NO_FILTER") {
      run.fail("Unknown reference filter \"" + filter + "\"");
    }
    number(run, "ITERATIONS");
    number(run, "OVER_CORRECTION");
    number(run, "DELTA_THRESHOLD");
    alignSpectra = spectra(run, "ALIGN_SPECTRA");
    if (yes(run, "PARALLEL") && number(run, "NODES") < 1) run.fail("The number of nodes must be at least 1");
  }
  const bool sum = yes(run, "SUM");
  const bool sumSpectra = sum && spectra(run, "SUM_SPECTRA");
  if (!align && !sum) run.fail("Neither alignment nor summing asked for");

  const std::string answer = run.answer("MOVIES");
  const MovieAnswer m = movieAnswer(answer);
  const std::string p = run.prefix();
  const std::string alignedName = p + "_movie_aligned", inSpName = p + "_movie_input_pspectrum",
                    alSpName = p + "_movie_aligned_pspectrum", sumsName = p + "_movie_sums",
                    sumSpName = p + "_movie_sums_pspectrum";
  std::vector<std::pair<const char*, std::string>> keys;

  std::string sumInput = m.name;
  MovieAnswer sumMovies = m;
  if (align) {
    standin::InputPair in(run, m.name);
    const Movies mv = moviesOf(run, in, m);
    for (const std::string& out : {alignedName, inSpName, alSpName}) notTheInput(run, out, m.name);
    const std::int64_t lines = in.lines(), pixels = in.pixels();
    {
      standin::OutputPair aligned(run, alignedName, lines, pixels);
      std::optional<standin::OutputPair> inSp, alSp;
      if (alignSpectra) {
        inSp.emplace(run, inSpName, lines, pixels);
        alSp.emplace(run, alSpName, lines, pixels);
      }
      aligned.setWord(kWordNumframe, mv.frames);
      std::vector<double> inSum, alSum, refFt;
      for (std::int64_t loc = mv.first; loc <= mv.last; ++loc) {
        const std::int64_t k = (loc - mv.first) % mv.frames;
        std::vector<double> frame = in.image(loc);
        normalise(frame, norm);
        // Every frame of a movie is aligned to its first one.
        std::vector<double> moved = frame;
        std::pair<double, double> shift{0.0, 0.0};
        if (k == 0) refFt = referenceOf(run, frame, lines, pixels);
        else shift = alignFrame(run, moved, refFt, lines, pixels, maxShift);
        std::printf(" Movie %lld frame %lld shift %10.3f %10.3f\n", static_cast<long long>((loc - mv.first) / mv.frames + 1),
                    static_cast<long long>(k + 1), shift.first, shift.second);
        aligned.write(moved);
        if (!alignSpectra) continue;
        if (k == 0) {
          inSum.assign(frame.size(), 0.0);
          alSum.assign(frame.size(), 0.0);
        }
        add(inSum, frame);
        add(alSum, moved);
        if (k == mv.frames - 1) {
          inSp->write(power(run, inSum, lines, pixels));
          alSp->write(power(run, alSum, lines, pixels));
        }
      }
      aligned.close();
      if (alignSpectra) {
        inSp->close();
        alSp->close();
      }
    }
    // Each aligned frame keeps its frame's values, each spectrum those of its movie's first frame.
    const auto frameOf = [&mv](std::int64_t k) { return mv.first + k - 1; };
    const auto movieOf = [&mv](std::int64_t k) { return mv.first + (k - 1) * mv.frames; };
    run.copyHeaderWords(in, alignedName, carriedWords(), frameOf);
    keys.push_back({kAlignedKey, alignedName});
    if (alignSpectra) {
      run.copyHeaderWords(in, inSpName, carriedWords(), movieOf);
      run.copyHeaderWords(in, alSpName, carriedWords(), movieOf);
      keys.push_back({kInputSpectraKey, inSpName});
      keys.push_back({kAlignedSpectraKey, alSpName});
    }
    std::printf(" %lld movies of %lld frames aligned into %s\n", static_cast<long long>(mv.count()),
                static_cast<long long>(mv.frames), alignedName.c_str());
    std::fflush(stdout);
    // Summing in the same run takes the aligned frames, all of them.
    sumInput = alignedName;
    sumMovies = MovieAnswer{alignedName};
  }
  if (sum) {
    standin::InputPair in(run, sumInput);
    const Movies mv = moviesOf(run, in, sumMovies);
    std::int64_t first = 0, last = 0;
    sumFrames(run, mv.frames, first, last);
    for (const std::string& out : {sumsName, sumSpName}) notTheInput(run, out, sumInput);
    const std::int64_t lines = in.lines(), pixels = in.pixels();
    {
      standin::OutputPair sums(run, sumsName, lines, pixels);
      std::optional<standin::OutputPair> sp;
      if (sumSpectra) sp.emplace(run, sumSpName, lines, pixels);
      sums.setWord(kWordNumframe, 1);
      for (std::int64_t movie = 0; movie < mv.count(); ++movie) {
        std::vector<double> total(static_cast<std::size_t>(lines * pixels), 0.0);
        for (std::int64_t f = first; f <= last; ++f) add(total, in.image(mv.first + movie * mv.frames + f - 1));
        sums.write(total);
        if (sumSpectra) sp->write(power(run, total, lines, pixels));
      }
      sums.close();
      if (sumSpectra) sp->close();
    }
    const auto movieOf = [&mv](std::int64_t k) { return mv.first + (k - 1) * mv.frames; };
    run.copyHeaderWords(in, sumsName, carriedWords(), movieOf);
    keys.push_back({kSumsKey, sumsName});
    if (sumSpectra) {
      run.copyHeaderWords(in, sumSpName, carriedWords(), movieOf);
      keys.push_back({kSumSpectraKey, sumSpName});
    }
    std::printf(" %lld movie sums of frames %lld to %lld written into %s\n", static_cast<long long>(mv.count()),
                static_cast<long long>(first), static_cast<long long>(last), sumsName.c_str());
    std::fflush(stdout);
  }
  for (const auto& [key, value] : keys) run.key(key, value);
}

}  // namespace

int main(int argc, char** argv) {
  using standin::answered;
  standin::StandinProgram p;
  p.progname = "zuno:serentil";
  p.title = "SERENTIL (stand-in)";
  const auto aligning = answered("ALIGN", "YES");
  const auto summing = answered("SUM", "YES");
  const auto both = [](standin::Condition a, standin::Condition b) {
    return [a, b](const standin::Run& r) { return a(r) && b(r); };
  };
  // The spectra questions of one step: the switch, the filter word, the band-pass values.
  const auto spectraQuestions = [&](const std::string& code, const standin::Condition& step,
                                    std::vector<standin::Question>& qs) {
    const auto on = both(step, answered(code, "YES"));
    qs.push_back({code, "Power spectra to check the results (YES/NO) [YES]", step});
    qs.push_back({code + "_FILTER", "Band-pass filter the power spectra [YES]", on});
    const auto filtered = both(on, answered(code + "_FILTER", "YES"));
    qs.push_back({code + "_BAND1", "Band-pass filter: low-frequency cut [0.02]", filtered});
    qs.push_back({code + "_BAND2", "Band-pass filter: width of the low-frequency cut [0.02]", filtered});
    qs.push_back({code + "_BAND3", "Band-pass filter: high-frequency cut [0.7]", filtered});
  };
  std::vector<standin::Question>& q = p.questions;
  q.push_back({"MOVIES", "Movie file (name, or name,first,last) [?]"});
  q.push_back({"ALIGN", "Align the movie frames (YES/NO) [YES]"});
  q.push_back({"NORMALISATION", "Normalisation (ZERO_FLOAT, NORM_VARIANCE, NO_NORMALISATION) [?]"});
  q.push_back({"RESIZE", "Resize factor for the alignment (0: none) [0]", aligning});
  q.push_back({"MAX_SHIFT", "Maximal shift [40]", aligning});
  q.push_back({"FILTER", "Filter of the references (BANDPASS, NO_FILTER) [BANDPASS]", aligning});
  q.push_back({"LF_CUT", "Low-frequency cut [0.05]", both(aligning, answered("FILTER", "BANDPASS"))});
  q.push_back({"HF_CUT", "High-frequency cut [0.4]", both(aligning, answered("FILTER", "BANDPASS"))});
  q.push_back({"ITERATIONS", "Number of iterations [5]", aligning});
  q.push_back({"OVER_CORRECTION", "Over-correction factor [0.3]", aligning});
  q.push_back({"DELTA_THRESHOLD", "Delta threshold [0.1]", aligning});
  spectraQuestions("ALIGN_SPECTRA", aligning, q);
  q.push_back({"SUM", "Sum the movie frames (YES/NO) [NO]"});
  q.push_back({"SUM_FRAMES", "Frames to sum (0: all, or first,last) [0]", summing});
  spectraQuestions("SUM_SPECTRA", summing, q);
  q.push_back({"PARALLEL", "Run in parallel mode (YES/NO) [NO]", aligning});
  q.push_back({"NODES", "Number of nodes [3]", both(aligning, answered("PARALLEL", "YES"))});
  p.outputs = work;
  return standin::runStandin(p, argc, argv);
}
