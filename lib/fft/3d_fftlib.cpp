// Out-of-core transforms of image files, and the factorisation of the transposition buffer.
#include "fft/3d_fftlib.h"

#include <algorithm>
#include <string>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"

namespace kx {

namespace {

// Routine-level state of the factorisation: the worker's scratch list, the buffer of the
// current try and the terminal units.
struct FactorState {
  std::int64_t iscratch[kMaxTransposeFactors] = {};
  std::int64_t max2buff = 0;
  std::int64_t itin = 5, itout = 6;
};

FactorState state;

// v right-aligned in a field of w characters; a wider number is written in full.
std::string field(std::int64_t v, std::size_t w) {
  std::string s = std::to_string(v);
  if (s.size() < w) s.insert(0, w - s.size(), ' ');
  return s;
}

// The largest divisor of d (d >= 2) that is at most limit and at least 2, or 0 when there is none.
// Trial division up to sqrt(d), so that a large prime count costs little.
std::int64_t largest_divisor_up_to(std::int64_t d, std::int64_t limit) {
  if (limit >= d) return d;
  std::int64_t best = 0;
  for (std::int64_t i = 1; i <= d / i; ++i) {
    if (d % i != 0) continue;
    const std::int64_t j = d / i;
    if (j <= limit) return std::max(best, j);  // j falls with i: the first such j is the largest
    if (i <= limit && i >= 2) best = std::max(best, i);
  }
  return best;
}

enum class Kind { volume, image };

// The worker for either kind. Returns false only when a volume's record size was refused (the
// count is then left alone). `quiet` keeps the failure message back.
bool factor_records(Kind kind, const std::int64_t& maxbuff, const std::int64_t& nrec, const std::int64_t& seclen,
                    std::span<std::int64_t, kMaxTransposeFactors> factors, std::int64_t& nfactors,
                    const std::int64_t& lblock, bool quiet) {
  std::fill(factors.begin(), factors.end(), 0);
  getiolun(state.itin, state.itout);
  if (kind == Kind::volume && (lblock == 0 || seclen == 0)) {
    write_empty(state.itout);
    write_free(state.itout, lblock == 0 ? "**ERROR: LBLOCK is zero (FACTOR_3D)"
                                        : "**ERROR: Length of image line is zero (FACTOR_3D)");
    errline("FACTOR_3D");
    return false;
  }
  if (kind == Kind::image && (lblock == 0 || seclen == 0)) {
    nfactors = 0;
    return true;
  }
  // Records that fit in the buffer; a record size or buffer of 0 or less holds none. Divided
  // one size at a time so that no product can overflow.
  const std::int64_t fit = (lblock <= 0 || seclen <= 0 || maxbuff <= 0) ? 0 : maxbuff / seclen / lblock;
  if (nrec <= fit) {
    nfactors = 1;
    factors[0] = nrec;
    return true;
  }
  if (nrec <= 1) {
    nfactors = 0;
    return true;
  }
  std::int64_t count = 0;
  std::int64_t rest = nrec, largest = fit;
  while (rest > 1) {
    largest = largest >= 2 ? largest_divisor_up_to(rest, largest) : 0;
    // No factor of 2 or more fits, or the list is full (more than 20 passes would be needed).
    if (largest < 2 || count == kMaxTransposeFactors) {
      if (!quiet) {
        if (kind == Kind::volume) {
          write_empty(state.itout);
          write_free(state.itout, "**ERROR: No factorization possible with this buffer (FACTOR_3D)");
        } else {
          write_free(state.itout, "**No factorization possible with this buffer");
        }
      }
      nfactors = -count;
      return true;
    }
    factors[static_cast<std::size_t>(count++)] = largest;
    rest /= largest;
  }
  nfactors = count;
  return true;
}

void print_try(std::int64_t attempt, std::int64_t count) {
  std::string line = "Try number :" + field(attempt, 2) + ".  Factorized with " + field(count, 2) + " factors :";
  for (std::int64_t i = 0; i < count; ++i) line += field(state.iscratch[i], 5);
  write_free(state.itout, line);
}

// The chooser for either kind.
void choose_factors(Kind kind, const std::int64_t& maxbuff, const std::int64_t& nrec, const std::int64_t& seclen,
                    std::span<std::int64_t, kMaxTransposeFactors> factors, std::int64_t& nfactors,
                    std::int64_t& multiple, const std::int64_t& lblock, const bool& print) {
  std::fill(factors.begin(), factors.end(), 0);
  getiolun(state.itin, state.itout);
  if (kind == Kind::image && print) {
    write_empty(state.itout);
    write_free(state.itout, "NOW Factorizing in OPTFACT:");
  }
  const std::span<std::int64_t, kMaxTransposeFactors> scratch(state.iscratch);
  // Try 1, with the whole buffer. The worker's own failure message belongs to this try only; the
  // smaller buffers of the later tries are probes whose failure ends the search quietly.
  const auto worker = [&](std::int64_t& count, bool quiet) {
    count = 0;
    factor_records(kind, state.max2buff, nrec, seclen, scratch, count, lblock,
                   kind == Kind::volume ? quiet : !print);
  };
  state.max2buff = maxbuff;
  std::int64_t count = 0;
  worker(count, false);
  if (count == 1) {
    factors[0] = state.iscratch[0];
    nfactors = 1;
    multiple = 1;
    if (print) {
      if (kind == Kind::volume) {
        write_line(state.itout, ld_line("3D buffer needed        :", nrec * seclen * lblock));
        write_free(state.itout, "3D volume fits in core");
      } else {
        write_free(state.itout, "Image fits in CORE!");
        write_free(state.itout, "Buffer size Needed    :" + field(nrec * seclen * lblock, 9));
        write_free(state.itout, "Number of lines (CORE):" + field(factors[0], 9));
      }
    }
    return;
  }
  if (count <= 0) {
    write_free(state.itout, std::string(kind == Kind::volume ? "Number of sections :" : "Number of lines :") +
                                field(nrec, 5) + " by " + field(seclen, 5) +
                                (kind == Kind::volume ? " cannot be factorized with buffer size: "
                                                      : " cannot be factorized with buffersize: ") +
                                field(maxbuff, 8));
    nfactors = count;
    multiple = 0;
    if (kind == Kind::volume) errline("OPT_3D_FACTOR");
    return;
  }

  std::int64_t best = count;
  const auto accept = [&](std::int64_t attempt) {
    std::copy(scratch.begin(), scratch.end(), factors.begin());
    best = count;
    if (print) print_try(attempt, count);
  };
  accept(1);
  multiple = 100;
  for (std::int64_t attempt = 2; attempt <= 100; ++attempt) {
    state.max2buff = maxbuff / attempt;
    worker(count, true);
    if (count <= 0 || count > best) {
      multiple = attempt - 1;
      break;
    }
    if (count == best) accept(attempt);
  }
  nfactors = best;
}

}  // namespace

void factor_3d(const std::int64_t& maxbuff, const std::int64_t& nsec, const std::int64_t& seclen,
               std::span<std::int64_t, kMaxTransposeFactors> factors, std::int64_t& nfactors,
               const std::int64_t& lblock) {
  factor_records(Kind::volume, maxbuff, nsec, seclen, factors, nfactors, lblock, false);
}

void opt_3d_factor(const std::int64_t& maxbuff, const std::int64_t& nsec, const std::int64_t& seclen,
                   std::span<std::int64_t, kMaxTransposeFactors> factors, std::int64_t& nfactors,
                   std::int64_t& multiple, const std::int64_t& lblock, const bool& print) {
  choose_factors(Kind::volume, maxbuff, nsec, seclen, factors, nfactors, multiple, lblock, print);
}

void factor(const std::int64_t& maxbuff, const std::int64_t& nlines, const std::int64_t& linelength,
            std::span<std::int64_t, kMaxTransposeFactors> factors, std::int64_t& nfactors,
            const std::int64_t& lblock, const bool& print) {
  factor_records(Kind::image, maxbuff, nlines, linelength, factors, nfactors, lblock, !print);
}

void optfactor(const std::int64_t& maxbuff, const std::int64_t& nlines, const std::int64_t& linelength,
               std::span<std::int64_t, kMaxTransposeFactors> factors, std::int64_t& nfactors,
               std::int64_t& multiple, const std::int64_t& lblock, const bool& print) {
  choose_factors(Kind::image, maxbuff, nlines, linelength, factors, nfactors, multiple, lblock, print);
}

}  // namespace kx
