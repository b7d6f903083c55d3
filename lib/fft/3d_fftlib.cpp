// Out-of-core transforms of image files, and the factorisation of the transposition buffer.
#include "fft/3d_fftlib.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/cpu_clones.h"
#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "excore/excorelib.h"
#include "fft/fft_lib.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"
#include "inc2d/dadadulib.h"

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

// ---- The out-of-core 3D transform ---------------------------------------------------------------

namespace kx {

namespace {

constexpr std::int64_t kSlotIxlp = 13, kSlotIylp = 14, kSlotIzlp = 61, kSlotIfol = 2, kSlotComplex = 24;

// The side of the square tiles of the transposes, in complex elements: 8 rows of a tile stay in
// the first-level cache together even when the row length is a multiple of 4 KiB.
constexpr std::int64_t kTransposeTile = 8;

// The conversions between the passes, built for AVX2 as well (they round alike in both builds).
KX_CLONES void to_floats(const double* from, std::int64_t n, float* to) {
    for (std::int64_t i = 0; i < n; ++i) to[i] = static_cast<float>(from[i]);
}
KX_CLONES void to_doubles(const float* from, std::int64_t n, double* to) {
    for (std::int64_t i = 0; i < n; ++i) to[i] = static_cast<double>(from[i]);
}
// Every value as a single-precision value holds it.
KX_CLONES void single_precision(std::span<double> values) {
    for (double& v : values) v = static_cast<double>(static_cast<float>(v));
}

std::string trim3(std::string_view s) { return std::string(s.substr(0, static_cast<std::size_t>(len_ch(s)))); }

void say3(std::initializer_list<std::string> lines) {
    write_empty(6);
    for (const std::string& l : lines) write_free(6, l);
}

void put3(std::string& s, std::string_view text) {
    const std::size_t n = s.size();
    s.assign(text.substr(0, std::min(n, text.size())));
    s.resize(n, ' ');
}

// One group of one pass over the sections.
bool subfft3dshuf(std::int64_t& num, Idat& idat, std::int64_t first, std::int64_t step, std::int64_t nx,
                  std::int64_t nz, std::span<double> buffer, std::span<double> big, std::int64_t f, bool first_pass, bool last_pass,
                  std::string& status, std::string& type, std::string& name, std::string& history, bool forward,
                  std::vector<double>& work) {
    // The section count comes from the caller: a stack's headers say IZLP 1.
    const std::int64_t ny = idat.idat(kSlotIylp);
    const std::int64_t lblock = 2 * ny;
    for (std::int64_t g = 1; g <= f; ++g) {
        getplane(num, idat, first + (g - 1) * step, buffer, type, name, history);
        if (num == 0) {
            say3({"**ERROR: Cannot read section from disk (SUBFFT3DSHUF)"});
            return false;
        }
        if (first_pass) {
            std::int64_t x = nx, y = ny, err = 0;
            inc2d_fft2d(buffer, x, y, forward, true, false, err);
            if (err != 0) {
                say3({"**ERROR: Cannot calculate 2D FT (SUBFFT3DSHUF)"});
                return false;
            }
            if (!forward) inc_square_transpo_complex(buffer, nx, ny);
        }
        for (std::int64_t r = 1; r <= nx; ++r)
            std::copy_n(buffer.begin() + (r - 1) * lblock, lblock, big.begin() + ((r - 1) * f + (g - 1)) * lblock);
    }
    for (std::int64_t g = 1; g <= f; ++g) {
        std::copy_n(big.begin() + (g - 1) * nx * lblock, nx * lblock, buffer.begin());
        if (last_pass && nz == ny) {
            work.resize(static_cast<std::size_t>(nx * lblock));
            inc_transpo_complex(buffer, work, nz, ny);
            std::int64_t err = 0;
            inc2d_fft1d(buffer, ny, nz, forward, !forward, err);
            if (err != 0) {
                say3({"**ERROR: Cannot calculate 1D FT (SUBFFT3DSHUF)"});
                return false;
            }
            if (!forward) inc_transpo_complex(buffer, work, ny, nz);
        }
        dumplane(num, idat, -(first + (g - 1) * step), "", status, history, buffer.first(static_cast<std::size_t>(nx * lblock)),
                 type, name);
        if (num == 0) {
            say3({"**ERROR: Cannot dump Fourier transform (SUBFFT3DSHUF)"});
            return false;
        }
    }
    return true;
}

// A scratch file of single-precision values in the directory of a pair: nameless where the file
// system allows it (else removed as soon as it is open), never synchronised, gone once closed.
class ScratchFile {
public:
    ScratchFile(std::string_view beside, bool wanted) {
        if (!wanted) return;
        std::filesystem::path dir = std::filesystem::path(std::string(beside)).parent_path();
        if (dir.empty()) dir = ".";
#ifdef O_TMPFILE
        fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
        if (fd_ < 0) {
            std::string name = (dir / ".kx_fft3d_XXXXXX").string();
            fd_ = ::mkstemp(name.data());
            if (fd_ >= 0) ::unlink(name.c_str());
        }
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool is_open() const { return fd_ >= 0; }
    // count values from value `at` on; false when not all of them could be moved.
    bool write(const float* p, std::int64_t count, std::int64_t at) {
        const char* c = reinterpret_cast<const char*>(p);
        std::size_t left = bytes(count);
        for (off_t pos = offset(at); left > 0;) {
            const ssize_t n = ::pwrite(fd_, c, left, pos);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            c += n, pos += n, left -= static_cast<std::size_t>(n);
        }
        return true;
    }
    bool read(float* p, std::int64_t count, std::int64_t at) {
        char* c = reinterpret_cast<char*>(p);
        std::size_t left = bytes(count);
        for (off_t pos = offset(at); left > 0;) {
            const ssize_t n = ::pread(fd_, c, left, pos);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            c += n, pos += n, left -= static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    static std::size_t bytes(std::int64_t count) { return static_cast<std::size_t>(count) * sizeof(float); }
    static off_t offset(std::int64_t at) { return static_cast<off_t>(at) * static_cast<off_t>(sizeof(float)); }
    int fd_ = -1;
};

// The transpose of `rows` rows of `cols` complex elements, row j at src + 2 * j * stride, into
// dst (cols rows of `rows`), tile by tile.
// Tiles of 16 x 16 go through a small buffer that the cache holds, so that neither side's rows,
// 4 KiB apart in the usual sizes, compete for the same cache sets while a tile is moved; the
// rows and columns beyond the last whole tile go tile by tile of kTransposeTile.
template <typename T>
void transpose_from(const T* src, std::int64_t stride, std::int64_t rows, std::int64_t cols, double* dst) {
    constexpr std::int64_t kBig = 16;
    alignas(64) double tile[kBig][2 * kBig];
    const std::int64_t whole_rows = rows - rows % kBig, whole_cols = cols - cols % kBig;
    for (std::int64_t j0 = 0; j0 < whole_rows; j0 += kBig)
        for (std::int64_t k0 = 0; k0 < whole_cols; k0 += kBig) {
            for (std::int64_t j = 0; j < kBig; ++j) {
                const T* from = src + 2 * ((j0 + j) * stride + k0);
                for (std::int64_t k = 0; k < kBig; ++k) {
                    tile[k][2 * j] = static_cast<double>(from[2 * k]);
                    tile[k][2 * j + 1] = static_cast<double>(from[2 * k + 1]);
                }
            }
            for (std::int64_t k = 0; k < kBig; ++k) std::copy_n(tile[k], 2 * kBig, dst + 2 * ((k0 + k) * rows + j0));
        }
    // The rest: rows j0 .. j1 - 1, columns k0 .. k1 - 1.
    auto part = [&](std::int64_t r0, std::int64_t r1, std::int64_t c0, std::int64_t c1) {
        for (std::int64_t j0 = r0; j0 < r1; j0 += kTransposeTile)
            for (std::int64_t k0 = c0; k0 < c1; k0 += kTransposeTile) {
                const std::int64_t j1 = std::min(r1, j0 + kTransposeTile), k1 = std::min(c1, k0 + kTransposeTile);
                for (std::int64_t j = j0; j < j1; ++j)
                    for (std::int64_t k = k0; k < k1; ++k) {
                        dst[2 * (k * rows + j)] = static_cast<double>(src[2 * (j * stride + k)]);
                        dst[2 * (k * rows + j) + 1] = static_cast<double>(src[2 * (j * stride + k) + 1]);
                    }
            }
    };
    part(0, whole_rows, whole_cols, cols);
    part(whole_rows, rows, 0, cols);
}

// The real parts of the transpose of `rows` rows of `cols` complex elements, each as a single-
// precision value holds it: dst[k * rows + j] from element k of row j.
void real_parts_transposed(const double* src, std::int64_t rows, std::int64_t cols, double* dst) {
    for (std::int64_t j0 = 0; j0 < rows; j0 += kTransposeTile)
        for (std::int64_t k0 = 0; k0 < cols; k0 += kTransposeTile) {
            const std::int64_t j1 = std::min(rows, j0 + kTransposeTile), k1 = std::min(cols, k0 + kTransposeTile);
            for (std::int64_t j = j0; j < j1; ++j)
                for (std::int64_t k = k0; k < k1; ++k)
                    dst[k * rows + j] = static_cast<double>(static_cast<float>(src[2 * (j * cols + k)]));
        }
}

// The history as write_head leaves it with `entry` appended: trimmed, the entry and ";", the
// oldest characters dropped beyond 228; a blank entry keeps it as it is.
// The lines of a plane the scratch file keeps of a spectrum that is the transform of real values
// along the plane's lines (even n): lines 0 to n/2, since line i > n/2 is the complex conjugate
// of line n - i (its elements in the order the symmetry gives); n for every other plane.
std::int64_t kept_lines(std::int64_t n, bool conjugate_symmetric) {
    return conjugate_symmetric && n % 2 == 0 ? n / 2 + 1 : n;
}

// The sections of a cube of edge n in the order the forward transform makes them (from 0): in
// turn, unless the scratch file keeps only lines 0 to n/2 (kept below n); then 0, 1, n - 1, 2,
// n - 2, ..., n/2 - 1, n/2 + 1 and n/2, each section past the middle beside the one whose kept
// line it is made from, and the kept lines they take never falling.
std::vector<std::int64_t> section_order(std::int64_t n, std::int64_t kept) {
    std::vector<std::int64_t> order;
    order.reserve(static_cast<std::size_t>(n));
    if (kept >= n) {
        for (std::int64_t i = 0; i < n; ++i) order.push_back(i);
        return order;
    }
    order.push_back(0);
    for (std::int64_t i = 1; i < n / 2; ++i) order.push_back(i), order.push_back(n - i);
    order.push_back(n / 2);
    return order;
}

// Line n - i of a transform of real values in both axes of a plane, from line i of it (n complex
// elements, as floats): each element the conjugate of the one opposite it through the centre.
void mirrored_line_as_doubles(const float* from, std::int64_t n, double* to) {
    for (std::int64_t e = 0; e < n; ++e) {
        const std::int64_t m = e == 0 ? 0 : n - e;
        to[2 * e] = static_cast<double>(from[2 * m]);
        to[2 * e + 1] = -static_cast<double>(from[2 * m + 1]);
    }
}

// Lines kept..n-1 of a plane of n lines of n complex floats whose lines are transforms of real
// values along the plane's other axis, from the kept lines: line i the conjugate of line n - i.
void conjugate_lines(float* plane, std::int64_t n, std::int64_t kept) {
    for (std::int64_t i = kept; i < n; ++i) {
        const float* from = plane + (n - i) * 2 * n;
        float* to = plane + i * 2 * n;
        for (std::int64_t e = 0; e < n; ++e) {
            to[2 * e] = from[2 * e];
            to[2 * e + 1] = -from[2 * e + 1];
        }
    }
}

std::string with_entry(std::string_view history, std::string_view entry) {
    const std::string e = trim3(entry);
    if (e.empty()) return std::string(history);
    std::string h = trim3(history) + e + ";";
    constexpr std::size_t kRoom = 228;
    if (h.size() > kRoom) h = h.substr(h.size() - kRoom);
    h.resize(std::max(history.size(), h.size()), ' ');
    return h;
}

}  // namespace

void inc_transpo_complex(std::span<double> a, std::span<double> work, const std::int64_t& nrows,
                         const std::int64_t& ncols) {
    // Tile by tile, so that both the rows read and the rows written stay in the cache.
    const double* src = a.data();
    double* dst = work.data();
    for (std::int64_t j0 = 0; j0 < nrows; j0 += kTransposeTile)
        for (std::int64_t k0 = 0; k0 < ncols; k0 += kTransposeTile) {
            const std::int64_t j1 = std::min(nrows, j0 + kTransposeTile), k1 = std::min(ncols, k0 + kTransposeTile);
            for (std::int64_t j = j0; j < j1; ++j)
                for (std::int64_t k = k0; k < k1; ++k) {
                    dst[2 * (k * nrows + j)] = src[2 * (j * ncols + k)];
                    dst[2 * (k * nrows + j) + 1] = src[2 * (j * ncols + k) + 1];
                }
        }
    std::copy_n(work.begin(), 2 * nrows * ncols, a.begin());
}

void inc_square_transpo_complex(std::span<double> a, const std::int64_t& nrows, const std::int64_t& ncols) {
    if (nrows != ncols) {
        say3({"**ERROR: Sections of the 3D volume are not square (INC_SQUARE_TRANSPO_COMPLEX)"});
        errline("INC_SQUARE_TRANSPO_COMPLEX");
        return;
    }
    // Tile pairs across the diagonal, swapped element by element.
    double* d = a.data();
    const std::int64_t n = nrows;
    for (std::int64_t j0 = 0; j0 < n; j0 += kTransposeTile)
        for (std::int64_t k0 = j0; k0 < n; k0 += kTransposeTile) {
            const std::int64_t j1 = std::min(n, j0 + kTransposeTile), k1 = std::min(n, k0 + kTransposeTile);
            for (std::int64_t j = j0; j < j1; ++j)
                for (std::int64_t k = std::max(k0, j + 1); k < k1; ++k) {
                    std::swap(d[2 * (j * n + k)], d[2 * (k * n + j)]);
                    std::swap(d[2 * (j * n + k) + 1], d[2 * (k * n + j) + 1]);
                }
        }
}

void ec_basic_fft3d(const std::int64_t& unit, std::string_view file, std::span<double> buffer, const bool&, Idat& idat,
                    std::int64_t& first, std::int64_t& last, std::string& history, std::string& type,
                    std::string& status, std::string& name, std::span<double> big, const std::int64_t& lbig,
                    const bool& forward, const bool& reverse, std::string_view history_entry,
                    const std::int64_t& ll_dens, const bool& print, std::int64_t& ierr) {
    ierr = 1;
    idat = Idat{};
    if (forward == reverse) {
        say3({"**ERROR: FT option (forw/reverse) not specified"});
        return;
    }
    std::int64_t num = 0, lbuf = ll_dens;
    std::string t(4, ' ');
    put3(status, "OLD");
    openim(num, file, idat, lbuf, "OLD", t);
    if (num == 0) {
        say3({"**ERROR: Cannot open file to Fourier transform (EC_BASIC_FFT3D)", "         FILE = " + trim3(file)});
        return;
    }
    std::int64_t nx = 0, ny = 0, nz = 0;
    get_idat_img_size_3d(idat, nx, ny, nz);
    bool complex = false;
    checkup(first, last, idat, t, complex);
    put3(type, trim3(t));
    auto give_up = [&](std::initializer_list<std::string> lines) {
        say3(lines);
        idat.idat(99) = 1;
        closeim(num, idat);
    };
    if (trim3(t) != "COMP") {
        give_up({"**ERROR: The input file is not complex (EC_BASIC_FFT3D)"});
        return;
    }
    if (nz <= 1) {
        if (last - first + 1 < 2) {
            give_up({"**ERROR: Input only contains one 2D image", "         Please use command FOURIER-TRANSFORM-IMAGE"});
            return;
        }
        if (print) {
            say3({"**WARNING: Input file only contains a series of 2D images", "           Output file will be a 3D volume"});
            write_empty(6);
        }
        nz = last - first + 1;
        idat.idat(kSlotIzlp) = nz;
    }
    if (nx != ny || ny != nz || first != 1) {
        give_up({"**ERROR: Only cubic volumes from location 1 can be transformed (EC_BASIC_FFT3D)",
                 "         Sizes = " + std::to_string(nx) + " x " + std::to_string(ny) + " x " + std::to_string(nz)});
        return;
    }
    if (ll_dens < 2 * nx * ny || static_cast<std::int64_t>(buffer.size()) < 2 * nx * ny) {
        give_up({"**ERROR: Insufficient memory reserved for image",
                 "         Memory needed (IXLP1*IYLP1*2): " + std::to_string(2 * nx * ny),
                 "         Memory reserved (LL_DENS)    : " + std::to_string(ll_dens)});
        return;
    }
    if (print) {
        write_empty(unit);
        write_free(unit, "3D buffer size available:" + std::to_string(lbig));
    }
    std::array<std::int64_t, kMaxTransposeFactors> factors{};
    std::int64_t nfactors = 0, multiple = 0;
    opt_3d_factor(lbig, nz, nx, factors, nfactors, multiple, 2 * ny, print);
    if (nfactors < 1 || static_cast<std::int64_t>(big.size()) < factors[0] * nx * 2 * ny) {
        give_up({"**ERROR: Cannot transpose 3D volume (EC_BASIC_FFT3D)"});
        return;
    }
    std::vector<double> work;  // the transposes of the last pass
    std::int64_t before = 1;
    for (std::int64_t i = 1; i <= nfactors; ++i) {
        const std::int64_t fi = factors[static_cast<std::size_t>(i - 1)];
        const std::int64_t c = nz / before, step = c / fi;
        for (std::int64_t j = 1; j <= before; ++j)
            for (std::int64_t s = 1; s <= step; ++s)
                if (!subfft3dshuf(num, idat, (j - 1) * c + s, step, nx, nz, buffer, big, fi, i == 1, i == nfactors, status,
                                  type, name, history, forward, work)) {
                    say3({"**ERROR: Incorrect inner shuffle loop (FFT3DSHUFFLE)"});
                    say3({"**ERROR: Cannot transpose 3D volume (EC_BASIC_FFT3D)"});
                    if (num != 0) closeim(num, idat);
                    return;
                }
        before *= fi;
    }
    first = 1;
    last = nx;
    const std::string entry = std::string_view(history_entry).starts_with("NONE")
                                  ? std::string()
                                  : std::string(forward ? "FFT3D/FORWARD" : "FFT3D/REVERSE");
    for (std::int64_t m = 1; m <= nx; ++m) {
        std::string ht(228, ' '), nt(80, ' '), tt(4, ' ');
        read_head(num, m, idat, tt, nt, ht);
        if (num == 0) break;
        idat.idat(kSlotIxlp) = ny;
        idat.idat(kSlotIylp) = nz;
        idat.idat(kSlotIzlp) = nx;
        idat.idat(kSlotIfol) = nx - m;
        write_head(num, m, idat, "COMP", nt, entry, "OLD", ht);
        if (num == 0) {
            say3({"**ERROR: Cannot dump header (EC_BASIC_FFT3D)", "         File = " + trim3(file) + "," + std::to_string(m)});
            return;
        }
    }
    if (num == 0) return;
    idat.idat(1) = nx;
    idat.idat(kSlotIfol) = nx - 1;
    closeim(num, idat);
    ierr = num == 0 ? 1 : 0;
}

void ec_fft3d(const std::int64_t& unit, std::string_view file_in, std::span<double> buffer, const bool& info_flag,
              Idat& idat_in, std::int64_t& first_in, std::int64_t& last_in, std::string& history_in,
              std::string& type_in, std::string& status_in, std::string& name_in, std::string_view file_out,
              std::string& history_out, std::string& name_out, Idat& idat_out, std::int64_t& first_out,
              std::int64_t& last_out, const std::int64_t& lbuf, std::string& type_out, std::string& status_out,
              std::string& label, std::string_view scratch, std::span<double> big, const std::int64_t& lbig,
              const bool& forward, const bool& reverse, std::string& history_entry, std::span<double> params,
              const std::int64_t& ll_dens, bool& print, std::int64_t& ierr) {
    ierr = 1;
    put3(type_in, "");
    put3(type_out, "");
    put3(status_out, "UNKNOWN");
    idat_in = Idat{};
    idat_out = Idat{};
    const bool none = std::string_view(history_entry).starts_with("NONE");
    std::int64_t loc1 = 1, ix = 0, iy = 0, n2d = 0, kind = 0, qerr = 0;
    get_korvex_file_info(unit, loc1, file_in, idat_in, history_in, type_in, name_in, info_flag, ix, iy, n2d, kind, qerr);
    if (qerr != 0 || kind < 2 || n2d < 1) {
        say3({"**ERROR: Cannot open input file (EC_FFT3D)", "         File = " + trim3(file_in)});
        return;
    }
    bool complex = false;
    checkup(first_in, last_in, idat_in, type_in, complex);
    std::int64_t nz = idat_in.idat(kSlotIzlp);
    if (nz <= 1) {
        if (last_in - first_in + 1 < 2) {
            say3({"**ERROR: Input only contains one 2D image"});
            return;
        }
        nz = last_in - first_in + 1;
        idat_in.idat(kSlotIzlp) = nz;
    }
    if (ll_dens < 2 * ix * iy) {
        say3({"**ERROR: Insufficient memory reserved for image",
              "         Memory needed (IXLP1*IYLP1*2): " + std::to_string(2 * ix * iy),
              "         Memory reserved (LL_DENS)    : " + std::to_string(ll_dens)});
        return;
    }
    if (ll_dens < 2 * nz * std::max(ix, iy)) {
        say3({"**ERROR: Insufficient memory reserved for image",
              "         Memory needed (IZLP1*IMAX*2): " + std::to_string(2 * nz * std::max(ix, iy)),
              "         Memory reserved (LL_DENS)   : " + std::to_string(ll_dens)});
        return;
    }
    const bool same = trim3(file_in) == trim3(file_out);
    // What the transform cannot do is refused before anything is copied or converted.
    if (forward == reverse) {
        say3({"**ERROR: FT option (forw/reverse) not specified"});
        return;
    }
    if (ix != iy || iy != nz || first_in != 1 || last_in - first_in + 1 != nz || (!same && first_out > 1)) {
        say3({"**ERROR: Only cubic volumes from location 1 can be transformed (EC_FFT3D)",
              "         Sizes = " + std::to_string(ix) + " x " + std::to_string(iy) + " x " + std::to_string(nz) +
                  ", locations " + std::to_string(first_in) + " ... " + std::to_string(last_in) +
                  (same ? std::string() : ", first output location " + std::to_string(first_out))});
        return;
    }
    const std::string in_type = trim3(type_in);
    const bool complex_slot = idat_in.idat(kSlotComplex) != 0;
    std::string work;
    std::int64_t cerr = 0;
    if (same) {
        if (in_type != "COMP") {
            say3({"**ERROR: Wrong input TYPE (EC_FFT3D)", "         Input and output file are the same",
                  "         The input type MUST be COMP but is: " + in_type});
            return;
        }
        work = trim3(file_in);
    } else if (complex_slot) {
        std::string st(8, ' '), tout = "COMP";
        ec_copyim(unit, info_flag, lbuf, file_in, buffer, idat_in, first_in, last_in, history_in, type_in, status_in,
                  name_in, file_out, idat_out, first_out, last_out, history_out, tout, st, name_out, "", cerr);
        if (cerr != 0) return;
        work = trim3(file_out);
    } else if (in_type == "PACK" || in_type == "INTG" || in_type == "REAL" || len_ch(scratch) == 0) {
        std::string mode(24, ' '), tout = "COMP", st(8, ' ');
        bool noscale = false;
        ec_convert(unit, lbuf, label, info_flag, file_in, buffer, idat_in, first_in, last_in, history_in, type_in,
                   status_in, name_in, file_out, {}, idat_out, first_out, last_out, history_out, tout, st, name_out,
                   mode, params, noscale, false, cerr);
        if (cerr != 0) return;
        work = trim3(file_out);
    } else {
        work = trim3(scratch);
        if (work != trim3(file_in)) {
            std::string st(8, ' '), tout = "COMP";
            ec_copyim(unit, info_flag, lbuf, file_in, buffer, idat_in, first_in, last_in, history_in, type_in,
                      status_in, name_in, work, idat_out, first_out, last_out, history_out, tout, st, name_out, "",
                      cerr);
            if (cerr != 0) return;
        }
    }
    if (none) put3(history_entry, "NONE");
    Idat h;
    std::int64_t f = 1, l = nz;
    std::string hs(228, ' '), t(4, ' '), s(8, ' '), n(80, ' ');
    ec_basic_fft3d(unit, work, buffer, info_flag, h, f, l, hs, t, s, n, big, lbig, forward, reverse, history_entry,
                   ll_dens, print, cerr);
    if (cerr != 0) return;
    put3(type_out, "COMP");
    if (forward && work != trim3(file_out)) {
        // A transform made in the scratch pair is brought into the output.
        Idat a, b;
        std::int64_t fo = 1, lo = 0, f2 = f, l2 = l;
        std::string h1(228, ' '), t1(4, ' '), s1(8, ' '), n1(80, ' '), h2(228, ' '), n2(80, ' '), st(8, ' '),
            tout = "COMP";
        ec_copyim(unit, info_flag, lbuf, work, buffer, a, f2, l2, h1, t1, s1, n1, file_out, b, fo, lo, h2, tout, st,
                  n2, "", cerr);
        if (cerr != 0) return;
    }
    if (reverse) {
        // The result into the output; a work pair that is the output goes through a pair beside it.
        const bool onto_itself = work == trim3(file_out);
        const std::string target = onto_itself ? work + "_kx_fft3d" : trim3(file_out);
        Idat a, b;
        std::int64_t fo = 1, lo = 0, f2 = f, l2 = l;
        std::string h1(228, ' '), t1(4, ' '), s1(8, ' '), n1(80, ' '), h2(228, ' '), n2(80, ' '), st(8, ' ');
        if (complex_slot) {
            std::string tout = "COMP";
            ec_copyim(unit, info_flag, lbuf, work, buffer, a, f2, l2, h1, t1, s1, n1, target, b, fo, lo, h2, tout, st,
                      n2, "", cerr);
        } else {
            std::string mode = "REAL" + std::string(20, ' '), tout = "REAL", lab(40, ' ');
            bool noscale = false;
            print = false;
            ec_convert(unit, lbuf, lab, info_flag, work, buffer, a, f2, l2, h1, t1, s1, n1, target, {}, b, fo, lo, h2,
                       tout, st, n2, mode, params, noscale, false, cerr);
            put3(type_out, "REAL");
        }
        if (cerr != 0) return;
        if (onto_itself) {
            std::int64_t derr = 0;
            delete_image_files(work, derr);
            if (derr == 0) rename_image_files(target, work, derr);
            if (derr != 0) {
                say3({"**ERROR: Cannot replace the output file (EC_FFT3D)", "         File = " + work});
                return;
            }
        }
    }
    ierr = 0;
}

}  // namespace kx

namespace kx {
namespace {

// The planes of 2*n*n values the big buffer (lbig of its values usable) takes at once, at most n;
// 0 for an empty volume.
std::int64_t planes_in_block(std::int64_t n, std::int64_t plane, std::int64_t lbig, std::span<const double> big) {
    return n > 0 ? std::min(n, std::min(lbig, static_cast<std::int64_t>(big.size())) / plane) : 0;
}

// Starts location m of the output and writes the n lines of its section from data: false after
// the failing step's message through the caller's fail.
template <typename Fail>
bool write_output_section(std::int64_t& num_out, Idat& hout, std::int64_t m, const std::string& to,
                          std::string& name_out, std::string& history_out, std::span<const double> data,
                          std::int64_t n, const std::string& out, Fail& fail) {
    std::string t2 = to;
    rdatim(num_out, hout, m, true, false, t2, name_out, history_out);
    if (num_out == 0) {
        fail({"**ERROR: Cannot initialise output header " + out + "," + std::to_string(m)});
        return false;
    }
    for (std::int64_t line = 1; line <= n; ++line) {
        writim(num_out, data, line, hout, false, false);
        if (num_out == 0) {
            fail({"**ERROR: Cannot dump output image " + out + "," + std::to_string(m)});
            return false;
        }
    }
    return true;
}

// The end of a failed way back: the message after an empty line, the transform file (num_in)
// and the output closed, and the output removed unless it was there before.
void abandon_real_output(std::initializer_list<std::string> lines, std::int64_t& num_in, Idat& hin,
                         std::int64_t& num_out, Idat& hout, bool existed, const std::string& out) {
    write_empty(6);
    for (const std::string& l : lines) write_free(6, l);
    if (num_in != 0) closeim(num_in, hin);
    num_in = 0;
    if (num_out != 0) closeim(num_out, hout);
    num_out = 0;
    if (!existed) {
        std::int64_t d = 0;
        delete_image_files(out, d);
    }
}

// Opens the cube of n^3 `out` of the element type `to` as the conversion into it opens it and
// checks its section size; false after the message through the caller's fail.
template <typename Fail>
bool open_cube_output(const std::string& out, std::int64_t n, std::int64_t& num_out, Idat& hout, std::string& to,
                      bool& existed, Fail& fail) {
    put_idat_img_size_3d(hout, n, n, n);
    std::int64_t lo = 0;
    filexist(out, existed, 2);
    openim(num_out, out, hout, lo, "UNKNOWN", to);
    if (num_out == 0) {
        fail({"**ERROR: Cannot open output file " + out});
        return false;
    }
    if (hout.idat(kSlotIxlp) != n || hout.idat(kSlotIylp) != n) {
        fail({"**ERROR: Output image size differs from the input (EC_FFT3D)",
              "         Input  = " + std::to_string(n) + " x " + std::to_string(n),
              "         Output = " + std::to_string(hout.idat(kSlotIxlp)) + " x " +
                  std::to_string(hout.idat(kSlotIylp)) + " " + out});
        return false;
    }
    return true;
}

// open_cube_output of a REAL cube, the result of a reverse transform, from location 1 on.
template <typename Fail>
bool open_real_output(const std::string& out, std::int64_t n, std::int64_t& num_out, Idat& hout, std::string& to,
                      bool& existed, Fail& fail) {
    to = "REAL";
    if (!open_cube_output(out, n, num_out, hout, to, existed, fail)) return false;
    std::int64_t f = 1, l = n, fo = 1, lo = 0;
    checkout(f, l, fo, lo);
    return true;
}

// The last pass of the reverse transform: plane by plane (from the buffer, or from the scratch
// file where each plane holds line x of every transformed section), the transforms of the third
// axis and the real parts into the output, each location with the header of the transform file's
// (num_in) that the conversion of the result gives it; a plane of the scratch file holds its first
// `kept` lines (conjugate_lines gives the others). false after the message through fail.
template <typename Fail>
bool third_axis_to_real(std::int64_t& num_in, const Idat& hin, std::string_view file_in, std::int64_t& num_out,
                        Idat& hout, const std::string& out, std::string& to, std::int64_t n, std::span<double> section,
                        bool in_core, std::span<const double> big, std::span<double> real, std::vector<float>& staging,
                        ScratchFile& scratch, std::int64_t kept, std::string_view history_entry, Fail& fail) {
    const std::string entry = std::string_view(history_entry).starts_with("NONE") ? std::string() : "FFT3D/REVERSE";
    std::string name_out(80, ' '), history_out(228, ' ');
    for (std::int64_t m = 1; m <= n; ++m) {
        // The header the reverse transform leaves at this location, as the conversion reads it.
        Idat h = hin;
        std::string th(4, ' '), nh(80, ' '), hh(228, ' ');
        read_head(num_in, m, h, th, nh, hh);
        if (num_in == 0) {
            fail({"**ERROR: Cannot read input header " + trim3(file_in) + "," + std::to_string(m)});
            return false;
        }
        h.idat(kSlotIxlp) = n;
        h.idat(kSlotIylp) = n;
        h.idat(kSlotIzlp) = n;
        h.idat(kSlotIfol) = n - m;
        hh = with_entry(hh, entry);

        // The plane (line x of every transformed section), its columns made lines.
        if (in_core) {
            transpose_from(big.data() + (m - 1) * 2 * n, n * n, n, n, section.data());
        } else {
            if (!scratch.read(staging.data(), kept * 2 * n, (m - 1) * kept * 2 * n)) {
                fail({"**ERROR: Cannot read section from disk (EC_FFT3D)"});
                return false;
            }
            conjugate_lines(staging.data(), n, kept);
            transpose_from(staging.data(), n, n, n, section.data());
        }
        std::int64_t err = 0;
        inc2d_fft1d(section, n, n, false, true, err);
        if (err != 0) {
            fail({"**ERROR: Cannot calculate 1D FT (EC_FFT3D)"});
            return false;
        }
        // The real parts as the transform file would hold them, back in the order of the plane.
        real_parts_transposed(section.data(), n, n, real.data());

        if (!write_output_section(num_out, hout, m, to, name_out, history_out, real, n, out, fail)) return false;
        takeover(h, nh, hh, hout, name_out, history_out);
        put_into_idat_type(hout, to);
        wdatim(num_out, hout, m, "CONVERT/REAL_PART", "UNKNOWN", history_out, real, false, false, to, name_out);
        if (num_out == 0) {
            fail({"**ERROR: Cannot dump output header " + out + "," + std::to_string(m)});
            return false;
        }
    }
    return true;
}

// The way back into the REAL cube `out` from its last pass on (third_axis_to_real), the
// transform file open on num_in for its headers; both closed at the end, and a failed output
// removed unless it was there before. Returns ierr: 0, or 1 after the message.
std::int64_t real_result(std::int64_t& num_in, Idat& hin, std::string_view file_in, const std::string& out,
                         std::int64_t n, std::span<double> section, bool in_core, std::span<const double> big,
                         std::span<double> real, std::vector<float>& staging, ScratchFile& scratch, std::int64_t kept,
                         std::string_view history_entry) {
    Idat hout;
    std::int64_t num_out = 0;
    std::string to = "REAL";
    bool existed = false;
    auto fail = [&](std::initializer_list<std::string> lines) {
        abandon_real_output(lines, num_in, hin, num_out, hout, existed, out);
    };
    if (!open_real_output(out, n, num_out, hout, to, existed, fail)) return 1;
    if (!third_axis_to_real(num_in, hin, file_in, num_out, hout, out, to, n, section, in_core, big, real, staging,
                            scratch, kept, history_entry, fail))
        return 1;
    if (num_in != 0) closeim(num_in, hin);
    num_in = 0;
    closeim(num_out, hout);
    return num_out == 0 ? 1 : 0;
}

// The first pass of the forward transform of a real cube: the section transforms, plane by plane
// into the buffer or the scratch file, the values spread to complex ones as the complex copy of
// the input holds them; the scratch file keeps the first `kept` lines of each plane. false after
// the message through fail.
template <typename Fail>
bool section_transforms_of_real(std::int64_t& num_in, Idat& hin, const std::string& in, std::int64_t n,
                                std::span<double> section, bool in_core, std::span<double> big,
                                std::vector<float>& staging, ScratchFile& scratch, std::int64_t kept, Fail& fail) {
    const std::int64_t plane = 2 * n * n;
    std::string t(4, ' '), ht(228, ' '), nt(80, ' ');
    for (std::int64_t z = 1; z <= n; ++z) {
        getplane(num_in, hin, z, section.first(static_cast<std::size_t>(n * n)), t, nt, ht);
        if (num_in == 0) {
            fail({"**ERROR: Cannot read input image " + in + "," + std::to_string(z)});
            return false;
        }
        // From the last value, so that none is overwritten before it is read.
        for (std::int64_t i = n * n - 1; i >= 0; --i) {
            const double v = static_cast<double>(static_cast<float>(section[static_cast<std::size_t>(i)]));
            section[static_cast<std::size_t>(2 * i + 1)] = 0.0;
            section[static_cast<std::size_t>(2 * i)] = v;
        }
        std::int64_t x = n, y = n, err = 0;
        inc2d_fft2d(section, x, y, true, true, false, err);
        if (err != 0) {
            fail({"**ERROR: Cannot calculate 2D FT (EC_FFT3D)"});
            return false;
        }
        if (in_core) {
            std::copy_n(section.begin(), plane, big.begin() + (z - 1) * plane);
            continue;
        }
        to_floats(section.data(), kept * 2 * n, staging.data());
        if (!scratch.write(staging.data(), kept * 2 * n, (z - 1) * kept * 2 * n)) {
            fail({"**ERROR: Cannot dump Fourier transform (EC_FFT3D)"});
            return false;
        }
    }
    return true;
}

}  // namespace

bool ec_fft3d_reverse_to_real(const std::int64_t& unit, std::string_view file_in, std::span<double> buffer,
                              const bool& info_flag, std::string_view file_out, std::span<double> big,
                              const std::int64_t& lbig, std::string_view history_entry,
                              const std::int64_t& ll_dens, bool& print, std::int64_t& ierr) {
    // What the transform file is, and whether this way applies; nothing is written before.
    Idat info;
    std::string hi(228, ' '), ti(4, ' '), ni(80, ' ');
    std::int64_t loc1 = 1, n = 0, iy = 0, n2d = 0, kind = 0, qerr = 0;
    get_korvex_file_info(unit, loc1, file_in, info, hi, ti, ni, info_flag, n, iy, n2d, kind, qerr);
    const std::int64_t plane = 2 * n * n;
    const std::int64_t block = planes_in_block(n, plane, lbig, big);
    if (qerr != 0 || kind < 2 || trim3(ti) != "COMP" || info.idat(kSlotComplex) != 0 || n < 2 || iy != n ||
        info.idat(kSlotIzlp) != n || n2d < n || block < 1 || ll_dens < plane ||
        static_cast<std::int64_t>(buffer.size()) < plane || trim3(file_in) == trim3(file_out))
        return false;
    // A volume that fits the buffer stays there between the passes, unrounded, as in the one
    // pass of the transform; a larger one goes through the scratch file.
    const bool in_core = block >= n;
    ScratchFile scratch(in_core ? std::string_view() : trim3(file_out), !in_core);
    if (!in_core && !scratch.is_open()) return false;
    // The lines of a block on their way to the scratch file and a plane back from it, or the real
    // parts of a plane when the volume stays in the buffer (else they go into the free buffer).
    std::vector<float> staging;
    std::vector<double> own_real;
    if (!ea_try_alloc(staging, in_core ? 0 : std::max(block * 2 * n, plane)) ||
        !ea_try_alloc(own_real, in_core ? n * n : 0))
        return false;

    ierr = 1;
    if (print) {
        write_empty(unit);
        write_free(unit, "3D buffer size available:" + std::to_string(lbig));
    }
    print = false;
    std::int64_t num_in = 0, lb = ll_dens;
    Idat hin;
    hin.idat(99) = 1;
    std::string t(4, ' ');
    openim(num_in, file_in, hin, lb, "OLD", t);
    if (num_in == 0) {
        say3({"**ERROR: Cannot open file to Fourier transform (EC_FFT3D)", "         FILE = " + trim3(file_in)});
        return true;
    }
    auto close_in = [&] {
        if (num_in != 0) closeim(num_in, hin);
        num_in = 0;
    };
    const std::span<double> section = buffer.first(static_cast<std::size_t>(plane));

    // Pass 1: the section transforms (with the exchange of lines and elements), block by block;
    // each plane of the scratch file gets the block's lines of that plane in one piece.
    std::string ht(228, ' '), nt(80, ' ');
    for (std::int64_t k0 = 0; k0 < n; k0 += block) {
        const std::int64_t b = std::min(block, n - k0);
        for (std::int64_t j = 0; j < b; ++j) {
            getplane(num_in, hin, k0 + j + 1, section, t, nt, ht);
            if (num_in == 0) {
                say3({"**ERROR: Cannot read section from disk (EC_FFT3D)"});
                close_in();
                return true;
            }
            std::int64_t x = n, y = n, err = 0;
            inc2d_fft2d(section, x, y, false, true, false, err);
            if (err != 0) {
                say3({"**ERROR: Cannot calculate 2D FT (EC_FFT3D)"});
                close_in();
                return true;
            }
            // Lines and elements exchanged on the way into the block.
            transpose_from(section.data(), n, n, n, big.data() + j * plane);
        }
        for (std::int64_t z = 0; z < n && !in_core; ++z) {
            for (std::int64_t j = 0; j < b; ++j) {
                const double* row = big.data() + j * plane + z * 2 * n;
                float* to = staging.data() + j * 2 * n;
                to_floats(row, 2 * n, to);
            }
            if (!scratch.write(staging.data(), b * 2 * n, (z * n + k0) * 2 * n)) {
                say3({"**ERROR: Cannot dump Fourier transform (EC_FFT3D)"});
                close_in();
                return true;
            }
        }
    }

    // Pass 2: plane by plane, the transforms of the third axis and the real parts into the output.
    const std::span<double> real = in_core ? std::span<double>(own_real) : big.first(static_cast<std::size_t>(n * n));
    ierr = real_result(num_in, hin, file_in, trim3(file_out), n, section, in_core, big, real, staging, scratch, n,
                       history_entry);
    return true;
}

}  // namespace kx

namespace kx {

namespace {

// The header of a filtered section of the transform file: as the transform leaves it (written
// already for the first section, whose header the arithmetic's print-out shows), then its
// statistics cleared and the filter's history entry appended, as the arithmetic in place writes
// it. false when a header cannot be read or written.
bool filter_header(std::int64_t& num, Idat& hout, std::int64_t m, const std::string& entry,
                   const std::string& history_out, const Fft3dFilter& filter, const std::string& to,
                   const std::string& name_out, std::span<const double> section) {
    Idat h = hout;
    std::string t = to, name = name_out, history = with_entry(with_entry(history_out, "CONVERT/COMP"), entry);
    if (m == 1) {
        rdatim(num, h, m, false, false, t, name, history);
        if (num == 0) return false;
        datpr(h);
        histpr(h);
    }
    put_idat_statistics(h, 0.0, 0.0, 0.0, 0.0);
    wdatim(num, h, m, filter.label, m == 1 ? "OLD" : "UNKNOWN", history, section, false, false, t, name);
    hout.idat(96) = h.idat(96);
    return num != 0;
}

}  // namespace

namespace {

// The forward transform of a real cube into file_out; with a filter the filter way: each section
// filtered as the transform file holds it, and its reverse section transform back into the
// scratch file, then the last pass of the reverse transform into filter->file_out.
bool forward_from_real(const std::int64_t& unit, std::string_view file_in, std::span<double> buffer,
                       const bool& info_flag, std::int64_t& first_in, std::int64_t& last_in, std::string_view file_out,
                       std::int64_t& first_out, std::int64_t& last_out, std::span<double> big,
                       const std::int64_t& lbig, std::string_view history_entry, const std::int64_t& ll_dens,
                       const bool& print, std::int64_t& ierr, Fft3dFilter* filter) {
    // What the input is, and whether this way applies; nothing is written before.
    Idat info;
    std::string hi(228, ' '), ti(4, ' '), ni(80, ' ');
    std::int64_t loc1 = 1, n = 0, iy = 0, n2d = 0, kind = 0, qerr = 0;
    get_korvex_file_info(unit, loc1, file_in, info, hi, ti, ni, info_flag, n, iy, n2d, kind, qerr);
    const std::string type_in = trim3(ti);
    const std::int64_t plane = 2 * n * n;
    const std::int64_t block = planes_in_block(n, plane, lbig, big);
    const bool real_type = type_in == "REAL" || type_in == "INTG" || type_in == "PACK" || type_in == "LONG";
    std::int64_t f_in = first_in, l_in = last_in;
    bool complex = false;
    if (qerr == 0 && kind >= 2) checkup(f_in, l_in, info, ti, complex);
    if (qerr != 0 || kind < 2 || !real_type || complex || info.idat(kSlotComplex) != 0 || n < 2 || iy != n ||
        info.idat(kSlotIzlp) != n || n2d != n || f_in != 1 || l_in != n || first_out > 1 || block < 1 || ll_dens < plane ||
        static_cast<std::int64_t>(buffer.size()) < plane || trim3(file_in) == trim3(file_out))
        return false;
    // A volume that fits the buffer stays there between the passes, unrounded, as in the one
    // pass of the transform; a larger one goes through the scratch file. The filter way takes
    // the scratch file alone, with the three files apart.
    const bool in_core = block >= n;
    if (filter != nullptr && (in_core || trim3(filter->file_out) == trim3(file_in) ||
                              trim3(filter->file_out) == trim3(file_out)))
        return false;
    ScratchFile scratch(in_core ? std::string_view() : trim3(file_out), !in_core);
    if (!in_core && !scratch.is_open()) return false;
    // The filter way's way back has a scratch file of its own: the first one keeps the lines a
    // later block takes from the opposite side until the end of the pass.
    ScratchFile back_scratch(trim3(file_out), filter != nullptr);
    if (filter != nullptr && !back_scratch.is_open()) return false;
    // A plane on its way to the scratch file and the lines of a block back from it.
    std::vector<float> staging;
    if (!ea_try_alloc(staging, in_core ? 0 : std::max(block * 2 * n, plane))) return false;

    ierr = 1;
    first_in = f_in, last_in = l_in;
    const std::string in = trim3(file_in), out = trim3(file_out);
    std::int64_t num_in = 0, lb = ll_dens;
    Idat hin;
    hin.idat(99) = 1;
    std::string t(4, ' ');
    openim(num_in, in, hin, lb, "OLD", t);
    if (num_in == 0) {
        say3({"**ERROR: Cannot open input file " + in});
        return true;
    }
    std::int64_t num_out = 0;
    Idat hout;
    bool existed = false;
    auto fail = [&](std::initializer_list<std::string> lines) {
        say3(lines);
        if (num_in != 0) closeim(num_in, hin);
        if (num_out != 0) closeim(num_out, hout);
        num_in = num_out = 0;
        if (!existed) {
            std::int64_t d = 0;
            delete_image_files(out, d);
        }
    };

    // The output pair, opened as the conversion into it opens it.
    std::string to = "COMP";
    if (!open_cube_output(out, n, num_out, hout, to, existed, fail)) return true;
    {
        std::int64_t f = 1, l = n;
        checkout(f, l, first_out, last_out);
    }
    if (print) {
        write_empty(unit);
        write_free(unit, "3D buffer size available:" + std::to_string(lbig));
    }

    // Pass 1: the section transforms, plane by plane into the scratch file (or the buffer).
    const std::span<double> section = buffer.first(static_cast<std::size_t>(plane));
    // The section transforms of real planes: the scratch file keeps half of each plane's lines.
    // With a filter that treats the opposite frequencies alike, the filtered sections are the
    // transforms of real volumes again along the section axis, and the way back keeps half of the
    // sections in the scratch file.
    const std::int64_t kept = kept_lines(n, true);
    const std::int64_t kept_back = kept_lines(n, filter != nullptr && filter->symmetric);
    if (!section_transforms_of_real(num_in, hin, in, n, section, in_core, big, staging, scratch, kept, fail))
        return true;

    // Pass 2: a block of output sections at a time, line x of every plane for section x, the
    // transforms of the third axis, and the sections with their headers.
    if (filter != nullptr) filter->step(2);
    const std::string entry = std::string_view(history_entry).starts_with("NONE") ? std::string() : "FFT3D/FORWARD";
    std::string name_out(80, ' '), history_out(228, ' ');
    // The order of the sections: with half of each plane kept, a section past the middle comes
    // right after the one opposite it, so that a kept line is read once for both.
    const std::vector<std::int64_t> order = section_order(n, in_core ? n : kept);
    const auto source_line = [n, kept](std::int64_t i) { return i < kept ? i : n - i; };
    // A block of an even number of sections ends with a pair when the first block is one short.
    const bool pairs = !in_core && kept < n && block > 1 && block % 2 == 0;
    for (std::int64_t x0 = 0, b = 0; x0 < n; x0 += b) {
        b = std::min(x0 == 0 && pairs ? block - 1 : block, n - x0);
        const std::int64_t* block_sections = order.data() + x0;
        if (!in_core) {
            // The kept lines the block takes (in order of the sections, so one run of lines), the
            // block's sections from them: as they are, or those opposite them turned about.
            const std::int64_t low = source_line(block_sections[0]);
            const std::int64_t lines = source_line(block_sections[b - 1]) - low + 1;
            for (std::int64_t z = 0; z < n; ++z) {
                if (!scratch.read(staging.data(), lines * 2 * n, (z * kept + low) * 2 * n)) {
                    fail({"**ERROR: Cannot read section from disk (EC_FFT3D)"});
                    return true;
                }
                for (std::int64_t j = 0; j < b; ++j) {
                    const std::int64_t i = block_sections[j];
                    const float* from = staging.data() + (source_line(i) - low) * 2 * n;
                    double* to = big.data() + j * plane + z * 2 * n;
                    if (i < kept)
                        to_doubles(from, 2 * n, to);
                    else
                        mirrored_line_as_doubles(from, n, to);
                }
            }
        }
        for (std::int64_t j = 0; j < b; ++j) {
            const std::int64_t m = block_sections[j] + 1;
            // Line m of every plane, the columns made lines.
            if (in_core)
                transpose_from(big.data() + (m - 1) * 2 * n, n * n, n, n, section.data());
            else
                transpose_from(big.data() + j * plane, n, n, n, section.data());
            std::int64_t err = 0;
            inc2d_fft1d(section, n, n, true, false, err);
            if (err != 0) {
                fail({"**ERROR: Cannot calculate 1D FT (EC_FFT3D)"});
                return true;
            }
            // The header of the input's location m, as the conversion and the transform leave it.
            Idat h = hin;
            std::string th(4, ' '), nh(80, ' '), hh(228, ' ');
            read_head(num_in, m, h, th, nh, hh);
            if (num_in == 0) {
                fail({"**ERROR: Cannot read input header " + in + "," + std::to_string(m)});
                return true;
            }
            // The filter works on the values the transform file holds.
            if (filter != nullptr) {
                single_precision(section);
                filter->section(m, section);
            }
            if (!write_output_section(num_out, hout, m, to, name_out, history_out, section, n, out, fail)) return true;
            takeover(h, nh, hh, hout, name_out, history_out);
            put_into_idat_type(hout, to);
            hout.idat(kSlotIfol) = n - m;
            if (filter == nullptr || m == 1)
                wdatim(num_out, hout, m, entry, "UNKNOWN", with_entry(history_out, "CONVERT/COMP"), section, false,
                       false, to, name_out);
            if (filter != nullptr && num_out != 0 && !filter_header(num_out, hout, m, entry, history_out, *filter, to,
                                                                    name_out, section))
                num_out = 0;
            if (num_out == 0) {
                fail({"**ERROR: Cannot dump Fourier transform (EC_FFT3D)"});
                return true;
            }
            if (filter == nullptr || m > kept_back) continue;
            // The reverse section transform of the filtered section, its lines and elements
            // exchanged on the way back into the block.
            single_precision(section);
            std::int64_t x = n, y = n;
            inc2d_fft2d(section, x, y, false, true, false, err);
            if (err != 0) {
                filter->failed_step = 3;
                fail({"**ERROR: Cannot calculate 2D FT (EC_FFT3D)"});
                return true;
            }
            transpose_from(section.data(), n, n, n, big.data() + j * plane);
        }
        // The block's sections the way back keeps, as lines of every plane of its scratch file:
        // in runs of lines that follow each other there.
        std::vector<std::pair<std::int64_t, std::int64_t>> back;  // line, place in the block
        for (std::int64_t j = 0; j < b && filter != nullptr; ++j)
            if (block_sections[j] < kept_back) back.emplace_back(block_sections[j], j);
        std::sort(back.begin(), back.end());
        for (std::size_t r0 = 0, r1 = 0; r0 < back.size(); r0 = r1) {
            for (r1 = r0 + 1; r1 < back.size() && back[r1].first == back[r1 - 1].first + 1;) ++r1;
            const auto run = static_cast<std::int64_t>(r1 - r0);
            for (std::int64_t z = 0; z < n; ++z) {
                for (std::int64_t k = 0; k < run; ++k) {
                    const double* row = big.data() + back[r0 + static_cast<std::size_t>(k)].second * plane + z * 2 * n;
                    to_floats(row, 2 * n, staging.data() + k * 2 * n);
                }
                if (!back_scratch.write(staging.data(), run * 2 * n, (z * kept_back + back[r0].first) * 2 * n)) {
                    filter->failed_step = 3;
                    fail({"**ERROR: Cannot dump Fourier transform (EC_FFT3D)"});
                    return true;
                }
            }
        }
    }
    closeim(num_in, hin);
    hout.idat(1) = n;
    hout.idat(kSlotIfol) = n - 1;
    closeim(num_out, hout);
    ierr = num_out == 0 ? 1 : 0;
    if (filter == nullptr || ierr != 0) return true;

    // Pass 3: the transform file for its headers, and the last pass of the reverse transform.
    filter->step(3);
    filter->failed_step = 3;
    ierr = 1;
    Idat hft;
    hft.idat(99) = 1;
    std::int64_t num_ft = 0, lft = ll_dens;
    std::string tft(4, ' ');
    openim(num_ft, out, hft, lft, "OLD", tft);
    if (num_ft == 0) {
        say3({"**ERROR: Cannot open file to Fourier transform (EC_FFT3D)", "         FILE = " + out});
        return true;
    }
    ierr = real_result(num_ft, hft, out, trim3(filter->file_out), n, section, false, big,
                       big.first(static_cast<std::size_t>(n * n)), staging, back_scratch, kept_back,
                       filter->reverse_entry);
    return true;
}

}  // namespace

bool ec_fft3d_forward_from_real(const std::int64_t& unit, std::string_view file_in, std::span<double> buffer,
                                const bool& info_flag, std::int64_t& first_in, std::int64_t& last_in,
                                std::string_view file_out, std::int64_t& first_out,
                                std::int64_t& last_out, std::span<double> big, const std::int64_t& lbig,
                                std::string_view history_entry, const std::int64_t& ll_dens, const bool& print,
                                std::int64_t& ierr) {
    return forward_from_real(unit, file_in, buffer, info_flag, first_in, last_in, file_out, first_out, last_out, big,
                             lbig, history_entry, ll_dens, print, ierr, nullptr);
}

bool ec_fft3d_filter_real(const std::int64_t& unit, std::string_view file_in, std::span<double> buffer,
                          const bool& info_flag, std::int64_t& first_in, std::int64_t& last_in, std::string_view ft_file,
                          std::int64_t& first_out, std::int64_t& last_out, std::span<double> big,
                          const std::int64_t& lbig, std::string_view history_entry, const std::int64_t& ll_dens,
                          Fft3dFilter& filter, std::int64_t& ierr) {
    filter.failed_step = 1;
    return forward_from_real(unit, file_in, buffer, info_flag, first_in, last_in, ft_file, first_out, last_out, big,
                             lbig, history_entry, ll_dens, false, ierr, &filter);
}

}  // namespace kx
