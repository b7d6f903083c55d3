// Geometry of volume files (see 3d_excorelib_geometry.h).
#include "excore/3d_excorelib_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <span>
#include <utility>
#include <vector>

#include <sys/mman.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <cstdint>
#include <type_traits>

#include "base/huge_page_allocator.h"
#include "base/io_clib.h"
#include "base/pltlib.h"
#include "base/settings_lib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "excore/3d_bufflib.h"
#include "excore/excore_detail.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/pairfile_lib.h"
#include "inc2d/dadadulib.h"
#include "inc2d/dadadulib_arith.h"
#include "inc2d/dadadulib_geometry.h"
#include "inc2d/interpol_trilinear.h"
#include "inc3d/inc3d_io_lib.h"

namespace kx {

namespace {

using excore_detail::is_comp;
using excore_detail::num;
using excore_detail::set_text;
using excore_detail::tr;

constexpr std::int64_t kTerminal = 6, kReadonly = 99;

void say(std::initializer_list<std::string> lines) { excore_detail::say(kTerminal, lines); }

// Closes what is open and removes an output this call created.
struct Outputs {
    std::vector<std::int64_t*> nums;
    std::vector<Idat*> heads;
    std::string created;
    void open(std::int64_t& n, Idat& h) { nums.push_back(&n), heads.push_back(&h); }
    void abandon() {
        for (std::size_t i = 0; i < nums.size(); ++i)
            if (*nums[i] != 0) closeim(*nums[i], *heads[i]);
        if (!created.empty()) {
            std::int64_t e = 0;
            delete_image_files(created, e);
        }
    }
};

bool exists(std::string_view file) {
    bool e = false;
    filexist(tr(file), e, 2);
    return e;
}

// Sets a plane cache up over the open pair in c: buffer of n values, IZLP pointer entries.
void size_cache(PlaneCache& c, std::vector<double>& buf, std::vector<std::int64_t>& zp,
                std::vector<std::int64_t>& bp, std::int64_t n, std::int64_t iz, bool write) {
    buf.assign(static_cast<std::size_t>(n), 0.0);
    zp.assign(static_cast<std::size_t>(iz), 0);
    bp.assign(static_cast<std::size_t>(iz), 0);
    c.big_3d_buff = buf, c.i_z_pointer = zp, c.i_buf_pointer = bp;
    c.max_buff_size = n;
    c.write_buffer = write;
}

// Zeroed memory for the large buffers, mapped directly and in huge pages where the system grants
// them: touching it for the first time costs a fraction of what small pages cost, and the
// scattered reads of the sampling rarely miss the address translation cache.
class BigBuffer {
public:
    BigBuffer() = default;
    BigBuffer(const BigBuffer&) = delete;
    BigBuffer& operator=(const BigBuffer&) = delete;
    ~BigBuffer() { release(); }
    // False when the memory cannot be had.
    bool allocate(std::int64_t values) {
        release();
        constexpr std::size_t huge = std::size_t{2} << 20;
        if (values < 1 || static_cast<std::uint64_t>(values) > (std::uint64_t{1} << 58)) return false;
        const std::size_t bytes = static_cast<std::size_t>(values) * sizeof(double);
        const std::size_t length = bytes > huge ? bytes + huge : bytes;
        void* const m = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return false;
        map_ = m, length_ = length;
        auto start = reinterpret_cast<std::uintptr_t>(m);
        if (bytes > huge) {
            start = (start + huge - 1) & ~(static_cast<std::uintptr_t>(huge) - 1);
            prefer_huge_pages(reinterpret_cast<void*>(start), bytes & ~(huge - 1));
        }
        values_ = std::span<double>(reinterpret_cast<double*>(start), static_cast<std::size_t>(values));
        return true;
    }
    std::span<double> values() const { return values_; }
    // The memory as values of another type, as many as its bytes hold.
    template <class T>
    T* as() const {
        return reinterpret_cast<T*>(values_.data());
    }

private:
    void release() {
        if (map_ != nullptr) ::munmap(map_, length_);
        map_ = nullptr, length_ = 0, values_ = {};
    }
    void* map_ = nullptr;
    std::size_t length_ = 0;
    std::span<double> values_;
};

// The sections of an open input of single-precision values in the byte order of the processor,
// read as they are stored into blocks of floats: each value is the one the ordinary read gives as
// a double, and that read has nothing to say about them. The type and the number format of a
// section come from its header's words as they are stored (neither is ever converted); a section
// that cannot be read so is left to the ordinary read.
class SingleSections {
public:
    SingleSections(const PlaneCache& in, std::int64_t ix, std::int64_t iy)
        : num_(in.num), unit_(in.idat.idat(kNumhead)), blocks_(std::max<std::int64_t>(in.idat.idat(kNblocks), 1)),
          ix_(ix), iy_(iy) {}
    // True when every section of volumes first..last holds such values.
    bool all(std::int64_t first, std::int64_t last, std::int64_t iz) const {
        for (std::int64_t loc = (first - 1) * iz + 1; loc <= last * iz; ++loc)
            if (!local(loc)) return false;
        return true;
    }
    // Section loc, of volumes all() found to hold such values, into `values` (ix·iy floats);
    // false when it is left to the ordinary read.
    bool read(std::int64_t loc, float* values) {
        std::int64_t at = 0, ierr = 0;
        if (!data_byte_position(loc, ix_, iy_, "REAL", at)) return false;
        read_imfile_at(num_, at, ix_ * iy_ * 4, values, ierr);
        return ierr == 0;
    }

private:
    static constexpr std::int64_t kNblocks = 4, kNumhead = 97;
    // Whether section loc holds single-precision values in the byte order of the processor.
    bool local(std::int64_t loc) const {
        std::int64_t at = 0, ierr = 0;
        if (unit_ == 0 || !header_byte_position(loc, blocks_, at)) return false;
        std::array<char, 4> type{};
        std::int32_t realtype = 0;
        read_imfile_at(unit_, at + (kIdatSlotType - 1) * 4, 4, type.data(), ierr);
        if (ierr == 0) read_imfile_at(unit_, at + kRealtypeByteOffset, 4, &realtype, ierr);
        return ierr == 0 && std::string_view(type.data(), 4) == "REAL" && realtype == kRealTypeLittleEndian;
    }
    std::int64_t num_, unit_, blocks_, ix_, iy_;
};

// ---- The rotation's sampling -------------------------------------------------------------------

// The lower corner and the fraction of a sampling coordinate on one axis, as the trilinear
// sampler of the in-core routines forms them: the coordinate held within +-1e15 (NaN far below),
// the corner trunc(c) above 0 and trunc(c - 1) otherwise, the fraction c minus the corner. Within
// +-1e15 the conversion to an integer truncates exactly as std::trunc does.
struct Corner {
    std::int64_t i0;
    double f;
};

inline Corner corner_of(double c) {
    if (std::isnan(c)) {
        c = -1e15;
    } else if (c > 1e15) {
        c = 1e15;
    } else if (c < -1e15) {
        c = -1e15;
    }
    const std::int64_t i0 = static_cast<std::int64_t>(c > 0.0 ? c : c - 1.0);
    return {i0, c - static_cast<double>(i0)};
}

// The trilinear combination of the eight corners, term by term as the sampler forms it.
inline double blend(double v000, double v100, double v010, double v001, double v110, double v101, double v011,
                    double v111, double fx, double fy, double fz) {
    return v000 + (v100 - v000) * fx + (v010 - v000) * fy + (v001 - v000) * fz +
           (v110 - v100 - v010 + v000) * fx * fy + (v101 - v100 - v001 + v000) * fx * fz +
           (v011 - v010 - v001 + v000) * fy * fz +
           (v111 - v110 - v101 - v011 + v100 + v010 + v001 - v000) * fx * fy * fz;
}

// The integers t of lo..hi for which a + b·t may lie in from..to: the exact range widened by a
// step on either side, since every candidate is tested exactly afterwards. Empty (first above
// second) when there is none; everything when the figures are not finite.
std::pair<std::int64_t, std::int64_t> candidates(double a, double b, double from, double to, std::int64_t lo,
                                                 std::int64_t hi) {
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(from) || !std::isfinite(to)) return {lo, hi};
    from -= 1e-6, to += 1e-6;
    if (b == 0.0) return a >= from && a <= to ? std::pair{lo, hi} : std::pair{lo, lo - 1};
    double t1 = (from - a) / b, t2 = (to - a) / b;
    if (t1 > t2) std::swap(t1, t2);
    // Held to a little beyond lo..hi, the bounds convert to integers exactly.
    const double below = static_cast<double>(lo) - 2.0, above = static_cast<double>(hi) + 2.0;
    t1 = std::min(std::max(t1, below), above), t2 = std::min(std::max(t2, below), above);
    std::int64_t i1 = static_cast<std::int64_t>(t1), i2 = static_cast<std::int64_t>(t2);
    if (static_cast<double>(i1) > t1) --i1;  // the floor
    if (static_cast<double>(i2) < t2) ++i2;  // the ceiling
    return {std::max(lo, i1 - 1), std::min(hi, i2 + 1)};
}

// One output line along y of the rotation, with the input sections resident for one pass. The
// sections hold elements of type T: float where every input value is a single-precision one
// (each widens to the same double), double otherwise. The output sections hold elements of type
// D: float where the output stores single-precision values (each value rounded as the write
// rounds it, and widened again to the same float on the way out), double otherwise.
template <class T, class D = double>
struct Line {
    double m11, m12, m13, m21, m22, m23, m31, m32, m33;  // the matrix
    double c0, c1, c2;                                   // the centre
    std::int64_t nx, ny, nz;                             // input sizes
    const T* const* planes;                              // input section z is planes[z - plo]
    std::int64_t plo;
    std::int64_t g0, g1;  // the lower corners along z this pass computes
    double p0, p2;        // x - c0 and z - c2 of the line
    D* dst;               // dst[y] is output voxel y of the line
};

template <class T, class D>
inline double fetch(const Line<T, D>& l, std::int64_t x, std::int64_t y, std::int64_t z) {
    if (x < 1 || x > l.nx || y < 1 || y > l.ny || z < 1 || z > l.nz) return 0.0;
    return l.planes[z - l.plo][(x - 1) * l.ny + y - 1];
}

// Output voxel y of the line, when its lower corner along z is one of this pass.
template <class T, class D>
[[gnu::always_inline]] inline void voxel_of(const Line<T, D>& l, std::int64_t y) {
    const double p1 = static_cast<double>(y) - l.c1;
    const double sz = l.m31 * l.p0 + l.m32 * p1 + l.m33 * l.p2 + l.c2;
    const Corner cz = corner_of(sz);
    if (cz.i0 < l.g0 || cz.i0 > l.g1) return;
    const double sx = l.m11 * l.p0 + l.m12 * p1 + l.m13 * l.p2 + l.c0;
    const double sy = l.m21 * l.p0 + l.m22 * p1 + l.m23 * l.p2 + l.c1;
    const Corner cx = corner_of(sx), cy = corner_of(sy);
    double v = 0.0;
    if (cx.f == 0.0 && cy.f == 0.0 && cz.f == 0.0 && sx > 0.0 && sy > 0.0 && sz > 0.0) {
        // A whole position reads its voxel alone.
        v = fetch(l, cx.i0, cy.i0, cz.i0);
    } else if (cx.i0 >= 1 && cx.i0 < l.nx && cy.i0 >= 1 && cy.i0 < l.ny && cz.i0 >= 1 && cz.i0 < l.nz) {
        const std::int64_t line = l.ny, e = (cx.i0 - 1) * line + cy.i0 - 1;
        const T* const lo = l.planes[cz.i0 - l.plo] + e;
        const T* const hi = l.planes[cz.i0 + 1 - l.plo] + e;
        v = blend(lo[0], lo[line], lo[1], hi[0], lo[line + 1], hi[line], hi[1], hi[line + 1], cx.f, cy.f, cz.f);
    } else {
        const std::int64_t i = cx.i0, j = cy.i0, k = cz.i0;
        v = blend(fetch(l, i, j, k), fetch(l, i + 1, j, k), fetch(l, i, j + 1, k), fetch(l, i, j, k + 1),
                  fetch(l, i + 1, j + 1, k), fetch(l, i + 1, j, k + 1), fetch(l, i, j + 1, k + 1),
                  fetch(l, i + 1, j + 1, k + 1), cx.f, cy.f, cz.f);
    }
    l.dst[y] = static_cast<D>(v);
}

template <class T, class D>
void line_of(const Line<T, D>& l, std::int64_t ya, std::int64_t yb) {
    for (std::int64_t y = ya; y <= yb; ++y) voxel_of(l, y);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same line four voxels at a time where the processor has AVX2: every operation is the
// scalar one in each lane (no fused multiply-add), so the values are the same to the bit. A group
// of four takes together the voxels of this pass that interpolate between eight voxels inside
// the volume; the other voxels of this pass go voxel by voxel, but for those that read nothing
// of the volume (their eight corners outside it along x or y): they are zero, as the output
// starts.
//
// For a voxel inside the volume every coordinate is positive, and there the lower corner of the
// scalar path is the coordinate truncated (its bounds on the coordinate change nothing inside);
// a coordinate that is not positive, or NaN, fails the tests on the truncated value as it fails
// them on the scalar corner. A lower corner along z of this pass is likewise that of a positive
// height, so the truncated height decides which voxels belong to the pass. A coordinate whose
// truncated value is -1 or less, or beyond the size plus one, has both its corners outside.
#define KX_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline
KX_AVX2 __m256d add4(__m256d u, __m256d v) { return _mm256_add_pd(u, v); }
KX_AVX2 __m256d sub4(__m256d u, __m256d v) { return _mm256_sub_pd(u, v); }
KX_AVX2 __m256d mul4(__m256d u, __m256d v) { return _mm256_mul_pd(u, v); }
KX_AVX2 __m256d and4(__m256d u, __m256d v) { return _mm256_and_pd(u, v); }
KX_AVX2 __m256d within4(__m256d v, __m256d from, __m256d to) {
    return and4(_mm256_cmp_pd(v, from, _CMP_GE_OQ), _mm256_cmp_pd(v, to, _CMP_LE_OQ));
}
KX_AVX2 __m256d trunc4(__m256d c) { return _mm256_round_pd(c, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
// The first and the second values of the pairs at p[0] ... p[3], each in the order of the pairs.
KX_AVX2 void pairs4(const double* const p[4], std::int64_t at, __m256d& first, __m256d& second) {
    const __m256d t0 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p[0] + at)), _mm_loadu_pd(p[2] + at), 1);
    const __m256d t1 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p[1] + at)), _mm_loadu_pd(p[3] + at), 1);
    first = _mm256_unpacklo_pd(t0, t1), second = _mm256_unpackhi_pd(t0, t1);
}
KX_AVX2 __m128i pair_bits(const float* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
KX_AVX2 void pairs4(const float* const p[4], std::int64_t at, __m256d& first, __m256d& second) {
    const __m256d t0 = _mm256_cvtps_pd(_mm_castsi128_ps(_mm_unpacklo_epi64(pair_bits(p[0] + at), pair_bits(p[2] + at))));
    const __m256d t1 = _mm256_cvtps_pd(_mm_castsi128_ps(_mm_unpacklo_epi64(pair_bits(p[1] + at), pair_bits(p[3] + at))));
    first = _mm256_unpacklo_pd(t0, t1), second = _mm256_unpackhi_pd(t0, t1);
}
#undef KX_AVX2

// Whether line_of_avx2 may take the lines of a volume: every offset within a section fits 32 bits.
bool narrow(std::int64_t nx, std::int64_t ny, std::int64_t nz) {
    return std::max({nx, ny, nz}) < (std::int64_t{1} << 30) && nx * ny < (std::int64_t{1} << 31);
}

template <class T, class D>
[[gnu::target("avx2")]] void line_of_avx2(const Line<T, D>& l, std::int64_t ya, std::int64_t yb) {
    const __m256d m12 = _mm256_set1_pd(l.m12), m22 = _mm256_set1_pd(l.m22), m32 = _mm256_set1_pd(l.m32);
    const __m256d q0 = _mm256_set1_pd(l.m11 * l.p0), q1 = _mm256_set1_pd(l.m21 * l.p0),
                  q2 = _mm256_set1_pd(l.m31 * l.p0);
    const __m256d r0 = _mm256_set1_pd(l.m13 * l.p2), r1 = _mm256_set1_pd(l.m23 * l.p2),
                  r2 = _mm256_set1_pd(l.m33 * l.p2);
    const __m256d c0 = _mm256_set1_pd(l.c0), c1 = _mm256_set1_pd(l.c1), c2 = _mm256_set1_pd(l.c2);
    const __m256d step = _mm256_set_pd(3.0, 2.0, 1.0, 0.0);
    const __m256d one = _mm256_set1_pd(1.0), zero = _mm256_setzero_pd();
    const __m256d x_to = _mm256_set1_pd(static_cast<double>(l.nx - 1)),
                  y_to = _mm256_set1_pd(static_cast<double>(l.ny - 1));
    const __m256d minus_one = _mm256_set1_pd(-1.0), x_beyond = _mm256_set1_pd(static_cast<double>(l.nx + 1)),
                  y_beyond = _mm256_set1_pd(static_cast<double>(l.ny + 1));
    const __m256d g_from = _mm256_set1_pd(static_cast<double>(l.g0)), g_to = _mm256_set1_pd(static_cast<double>(l.g1));
    const __m256d z_from = _mm256_set1_pd(static_cast<double>(std::max<std::int64_t>(l.g0, 1))),
                  z_to = _mm256_set1_pd(static_cast<double>(std::min(l.g1, l.nz - 1)));
    // A corner is element (x - 1)·ny + y - 1 of section z - plo of the window, every step exact.
    const __m256d z_base = _mm256_set1_pd(static_cast<double>(l.plo)), line_v = _mm256_set1_pd(static_cast<double>(l.ny));
    const std::int64_t line = l.ny;
    const __m256d last = _mm256_set1_pd(static_cast<double>(yb));
    for (std::int64_t y = ya; y <= yb; y += 4) {
        const __m256d yv = add4(_mm256_set1_pd(static_cast<double>(y)), step);
        const __m256d p1 = sub4(yv, c1);
        const __m256d sz = add4(add4(add4(q2, mul4(m32, p1)), r2), c2);
        const __m256d iz = trunc4(sz);
        // The voxels of the group (not beyond yb) whose lower corner along z is one of this pass.
        const __m256d ours = and4(and4(_mm256_cmp_pd(sz, zero, _CMP_GT_OQ), within4(iz, g_from, g_to)),
                                  _mm256_cmp_pd(yv, last, _CMP_LE_OQ));
        const int in_pass = _mm256_movemask_pd(ours);
        if (in_pass == 0) continue;
        const __m256d sx = add4(add4(add4(q0, mul4(m12, p1)), r0), c0);
        const __m256d sy = add4(add4(add4(q1, mul4(m22, p1)), r1), c1);
        const __m256d ix = trunc4(sx), iy = trunc4(sy);
        const __m256d fx = sub4(sx, ix), fy = sub4(sy, iy), fz = sub4(sz, iz);
        const __m256d inside = and4(and4(within4(ix, one, x_to), within4(iy, one, y_to)), within4(iz, z_from, z_to));
        // Inside, the fractions are not negative: all three are zero when their bits are.
        const __m256d whole = _mm256_cmp_pd(_mm256_or_pd(_mm256_or_pd(fx, fy), fz), zero, _CMP_EQ_OQ);
        const __m256d taken = and4(_mm256_andnot_pd(whole, inside), ours);
        const int mask = _mm256_movemask_pd(taken);
        // Of the others those whose eight corners all lie outside the volume keep the zero they
        // hold: each of the sampler's terms is a zero.
        int rest = in_pass & ~mask;
        if (rest != 0) {
            const __m256d away = _mm256_or_pd(
                _mm256_or_pd(_mm256_cmp_pd(ix, minus_one, _CMP_LE_OQ), _mm256_cmp_pd(ix, x_beyond, _CMP_GE_OQ)),
                _mm256_or_pd(_mm256_cmp_pd(iy, minus_one, _CMP_LE_OQ), _mm256_cmp_pd(iy, y_beyond, _CMP_GE_OQ)));
            rest &= ~_mm256_movemask_pd(away);
        }
        if (mask == 0) {
            for (int k = 0; k < 4; ++k)
                if ((rest >> k) & 1) voxel_of(l, y + k);
            continue;
        }
        // A voxel not taken reads the start of the first two sections, which the window holds
        // when any voxel is taken.
        const __m256d offset = and4(add4(mul4(sub4(ix, one), line_v), sub4(iy, one)), taken);
        alignas(16) std::int32_t e[4], j[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(e), _mm256_cvttpd_epi32(offset));
        _mm_store_si128(reinterpret_cast<__m128i*>(j), _mm256_cvttpd_epi32(and4(sub4(iz, z_base), taken)));
        const T* const lo[4] = {l.planes[j[0]] + e[0], l.planes[j[1]] + e[1], l.planes[j[2]] + e[2], l.planes[j[3]] + e[3]};
        const T* const hi[4] = {l.planes[j[0] + 1] + e[0], l.planes[j[1] + 1] + e[1], l.planes[j[2] + 1] + e[2],
                                l.planes[j[3] + 1] + e[3]};
        // Per voxel the pairs along y of the four lines around it.
        __m256d v000, v010, v100, v110, v001, v011, v101, v111;
        pairs4(lo, 0, v000, v010), pairs4(lo, line, v100, v110), pairs4(hi, 0, v001, v011), pairs4(hi, line, v101, v111);
        __m256d v = add4(v000, mul4(sub4(v100, v000), fx));
        v = add4(v, mul4(sub4(v010, v000), fy));
        v = add4(v, mul4(sub4(v001, v000), fz));
        v = add4(v, mul4(mul4(add4(sub4(sub4(v110, v100), v010), v000), fx), fy));
        v = add4(v, mul4(mul4(add4(sub4(sub4(v101, v100), v001), v000), fx), fz));
        v = add4(v, mul4(mul4(add4(sub4(sub4(v011, v010), v001), v000), fy), fz));
        const __m256d w = sub4(add4(add4(add4(sub4(sub4(sub4(v111, v110), v101), v011), v100), v010), v001), v000);
        v = add4(v, mul4(mul4(mul4(w, fx), fy), fz));
        if constexpr (std::is_same_v<D, float>) {
            // Rounded to single precision in the rounding of the scalar conversion (to nearest).
            const __m128 f = _mm256_cvtpd_ps(v);
            if (mask == 0xF) {
                _mm_storeu_ps(l.dst + y, f);
                continue;
            }
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, f);
            for (int k = 0; k < 4; ++k)
                if ((mask >> k) & 1) l.dst[y + k] = lanes[k];
        } else {
            if (mask == 0xF) {
                _mm256_storeu_pd(l.dst + y, v);
                continue;
            }
            _mm256_maskstore_pd(l.dst + y, _mm256_castpd_si256(taken), v);
        }
        for (int k = 0; k < 4; ++k)
            if ((rest >> k) & 1) voxel_of(l, y + k);
    }
}
#endif

// The rotation of one volume: output voxel p takes the trilinear value of the input at
// M·(p - c) + c, formed exactly as matvecmul and backtrilin form it.
struct Rotation {
    rot_matrix m{};
    vec3 c{};
    std::int64_t nx = 0, ny = 0, nz = 0;  // input sizes
    std::int64_t ox = 0, oy = 0;          // output section sizes

    double at(int i, int j) const { return mat_at(m, i, j); }
    // The source height of a voxel as a linear function a + bx·x + by·y + bz·z (not rounded as
    // the voxel's own, which is why only candidates come from it).
    double height(double x, double y, double z) const {
        return at(3, 1) * (x - c[0]) + at(3, 2) * (y - c[1]) + at(3, 3) * (z - c[2]) + c[2];
    }
    // The lowest and highest lower corner along z of the output sections za..zb, widened by one
    // and held to 0..nz (the corners that reach a plane of the volume).
    std::pair<std::int64_t, std::int64_t> corners_z(std::int64_t za, std::int64_t zb) const {
        double lo = 0.0, hi = 0.0;
        bool first = true;
        for (const double x : {1.0, static_cast<double>(ox)})
            for (const double y : {1.0, static_cast<double>(oy)})
                for (const double z : {static_cast<double>(za), static_cast<double>(zb)}) {
                    const double h = height(x, y, z);
                    lo = first ? h : std::min(lo, h), hi = first ? h : std::max(hi, h);
                    first = false;
                }
        if (!std::isfinite(lo) || !std::isfinite(hi)) return {0, nz};
        lo = std::max(std::floor(lo) - 1.0, 0.0), hi = std::min(std::floor(hi) + 1.0, static_cast<double>(nz));
        return {static_cast<std::int64_t>(lo), static_cast<std::int64_t>(hi)};
    }

    // Computes the voxels of output sections za..zb (out[z - za] the values of section z) whose
    // lower corner along z lies in g0..g1; the input sections plo.. they read are planes[z - plo].
    template <class T, class D>
    void sample(std::int64_t za, std::int64_t zb, const std::vector<D*>& out, std::int64_t g0, std::int64_t g1,
                std::int64_t plo, const std::vector<const T*>& planes) const {
#if defined(__x86_64__) && defined(__GNUC__)
        static const bool wide = __builtin_cpu_supports("avx2");
#endif
        Line<T, D> l{};
        l.m11 = at(1, 1), l.m12 = at(1, 2), l.m13 = at(1, 3), l.m21 = at(2, 1), l.m22 = at(2, 2), l.m23 = at(2, 3),
        l.m31 = at(3, 1), l.m32 = at(3, 2), l.m33 = at(3, 3);
        l.c0 = c[0], l.c1 = c[1], l.c2 = c[2];
        l.nx = nx, l.ny = ny, l.nz = nz;
        l.planes = planes.data(), l.plo = plo, l.g0 = g0, l.g1 = g1;
#if defined(__x86_64__) && defined(__GNUC__)
        const bool vector = wide && narrow(nx, ny, nz);
#endif
        // A voxel whose lower corner is g lies at a height of g ... g + 1.
        const double from = static_cast<double>(g0), to = static_cast<double>(g1) + 1.0;
        // Tile by tile of a few lines along x and a stretch along y, through all sections of the
        // slab: the input a tile reads stays in the processor's caches while the tile is done.
        constexpr std::int64_t tile_x = 16, tile_y = 64;
        const double a0 = height(0.0, 0.0, 0.0);
        for (std::int64_t x0 = 1; x0 <= ox; x0 += tile_x) {
            for (std::int64_t y0 = 1; y0 <= oy; y0 += tile_y) {
                const std::int64_t y1 = std::min(oy, y0 + tile_y - 1);
                const double y_low = std::min(l.m32 * static_cast<double>(y0), l.m32 * static_cast<double>(y1)),
                             y_high = std::max(l.m32 * static_cast<double>(y0), l.m32 * static_cast<double>(y1));
                for (std::int64_t x = x0; x <= std::min(ox, x0 + tile_x - 1); ++x) {
                    l.p0 = static_cast<double>(x) - c[0];
                    const double ax = a0 + l.m31 * static_cast<double>(x);
                    const auto [z0, z1] = candidates(ax, l.m33, from - y_high, to - y_low, za, zb);
                    for (std::int64_t z = z0; z <= z1; ++z) {
                        l.p2 = static_cast<double>(z) - c[2];
                        const auto [ya, yb] = candidates(ax + l.m33 * static_cast<double>(z), l.m32, from, to, y0, y1);
                        l.dst = out[static_cast<std::size_t>(z - za)] + (x - 1) * oy - 1;
#if defined(__x86_64__) && defined(__GNUC__)
                        if (vector) {
                            line_of_avx2(l, ya, yb);
                            continue;
                        }
#endif
                        line_of(l, ya, yb);
                    }
                }
            }
        }
    }
};

}  // namespace

void matvecmul(const rot_matrix& m, const vec3& v, vec3& out) {
    const vec3 in = v;
    for (int i = 1; i <= 3; ++i) out[static_cast<std::size_t>(i - 1)] = mat_at(m, i, 1) * in[0] + mat_at(m, i, 2) * in[1] + mat_at(m, i, 3) * in[2];
}

void ec_rotate3d(std::string_view in, std::int64_t& first, std::int64_t& last, std::string_view out,
                 std::int64_t& first_out, std::int64_t& last_out, const vec3& euler, vec3& centre,
                 const bool& inverse, const bool& print, std::int64_t& ierr) {
    ierr = 1;
    rot_matrix m{};
    vec3 dir{};
    rotmatrix(euler[0], euler[1], euler[2], m, dir);
    if (inverse) inverserot_1(m);

    PlaneCache c1, c2;
    Outputs files;
    files.open(c1.num, c1.idat);
    files.open(c2.num, c2.idat);
    auto fail = [&](std::initializer_list<std::string> lines) {
        say(lines);
        files.abandon();
        ierr = 1;
    };
    c1.idat.idat(kReadonly) = 1;
    std::int64_t lb = 0;
    set_text(c1.status, "OLD");
    openim(c1.num, in, c1.idat, lb, "OLD", c1.type);
    if (c1.num == 0) return fail({"**ERROR: Cannot open 3D volume input file", "         File = " + tr(in)});
    std::int64_t f2 = 0, l2 = 0, all2d = 0, ix = 0, iy = 0, iz = 0, i4 = 0, i5 = 0;
    bool comp = false;
    checkup_3d(c1.idat, c1.type, first, last, f2, l2, all2d, ix, iy, iz, i4, i5, comp);
    if (iz <= 1) {
        say({"**ERROR: File contains no 3D volume",
             "         X,Y,Z = " + num(ix) + " " + num(iy) + " " + num(iz), "         File  = " + tr(in)});
        write_empty(kTerminal);
        return fail({});
    }
    if (comp || is_comp(c1.type)) return fail({"**ERROR: Complex data in input file are not supported"});
    if (centre[0] == 0.0 && centre[1] == 0.0 && centre[2] == 0.0)
        centre = {ix * 0.5 + 1.0, iy * 0.5 + 1.0, iz * 0.5 + 1.0};
    if (print) datpr(c1.idat), histpr(c1.idat);

    const bool existed = exists(out);
    std::int64_t ox = ix, oy = iy, oz = iz, o4 = std::max<std::int64_t>(1, last - first + 1), o5 = 1;
    put_idat_img_size_4d(c2.idat, ix, iy, iz, o4);
    std::int64_t lb2 = 0;
    c2.type = c1.type;
    set_text(c2.status, "UNKNOWN");
    openim(c2.num, out, c2.idat, lb2, "UNKNOWN", c2.type);
    if (c2.num == 0) return fail({"**ERROR: Cannot open 3D volume output file", "         File = " + tr(out)});
    if (!existed) files.created = tr(out);
    // "UNKNOWN" always creates the pair anew: its volumes start at 1, or those before the first
    // would never be written.
    first_out = 1;
    bool comp2 = false;
    std::int64_t fo2 = 0, lo2 = 0, e = 0;
    checkout_3d(c2.idat, c2.type, comp2, first, last, first_out, last_out, f2, l2, fo2, lo2, ox, oy, oz, o4, o5, e);
    if (e != 0) return fail({"**ERROR: CHECKOUT_3D not terminated successfully"});

    std::int64_t b = 0;
    get_max_buffer(b);
    const std::int64_t big = std::max({ix, iy, iz}), big2 = std::max({ox, oy, oz});
    const std::int64_t v1 = big * big * big, v2 = big2 * big2 * big2;
    const std::int64_t p1 = std::max(ix, iy) * std::max(ix, iy), p2 = std::max(ox, oy) * std::max(ox, oy);
    std::int64_t n1 = 0, n2 = 0;
    if (b >= 2 * v1) {
        n1 = v1, n2 = v2;
    } else if (b < 2 * p1) {
        return fail({"**ERROR: Cannot allocate big 3D buffer", "         Minimum needed : " + num(2 * p1),
                     "         Available      : " + num(b)});
    } else {
        n1 = std::max(b / 2, p1), n2 = std::max(b / 2, p2);
    }
    // More than the whole volume is never used.
    n1 = std::min(n1, std::max(ix * iy * iz, p1)), n2 = std::min(n2, std::max(ox * oy * oz, p2));
    // The buffer holds a window of input sections and a slab of output sections. Every slab is
    // computed from one sweep through the input sections it reaches, and only then written: the
    // input is read once per slab, the output once. The slab takes what the window leaves, the
    // window a few sections (at least the two a voxel interpolates between), or the whole input
    // when it fits.
    // Input sections of single-precision values are held as floats, in half the room, and so are
    // the output sections of an output of single-precision values (every value is written as the
    // float it rounds to).
    SingleSections singles(c1, ix, iy);
    const bool single = singles.all(first, last, iz);
    const bool single_out = std::string_view(c2.type).substr(0, 4) == "REAL";
    const std::int64_t plane = ix * iy, held = (n1 + n2) / plane;
    const auto room = [&](std::int64_t w) { return single ? (w + 1) / 2 : w; };  // in sections of doubles
    const auto room_out = [&](std::int64_t s) { return single_out ? (s + 1) / 2 : s; };
    std::int64_t window = 0, slab = 0;
    if (n1 >= iz * plane && n2 >= oz * plane) {
        window = iz, slab = oz;
    } else {
        window = std::min(iz, std::max<std::int64_t>(2, std::min<std::int64_t>(16, held / 8)));
        slab = std::min(oz, held - window);
        window = std::min(iz, held - slab);
        // Floats leave the slab the room they save, where the sizing in doubles is one.
        if ((single || single_out) && window >= 2 && slab >= 1) {
            const std::int64_t left = held - room(window);
            slab = std::min(oz, single_out ? 2 * left : left);
            window = std::min(iz, single ? 2 * (held - room_out(slab)) : held - room_out(slab));
        }
    }
    // The sections per cache of the old sizing, for the message below.
    const std::int64_t sections = std::min({n1 / plane, n2 / (ox * oy), iz, oz});
    BigBuffer ring, buf2, slab_floats;
    // A slab of floats is computed there and passes through the cache one section at a time.
    const std::int64_t n_out = single_out ? ox * oy : std::max<std::int64_t>(slab, 1) * ox * oy;
    if ((window >= 2 && slab >= 1 && !ring.allocate(room(window) * plane)) || !buf2.allocate(n_out) ||
        (single_out && !slab_floats.allocate(room_out(std::max<std::int64_t>(slab, 1)) * ox * oy)))
        return fail({"**ERROR: Cannot allocate big 3D buffer", "         Minimum needed : " + num(2 * p1),
                     "         Available      : " + num(b)});
    std::vector<double> section;
    std::vector<std::int64_t> zp2(static_cast<std::size_t>(oz), 0), bp2(static_cast<std::size_t>(oz), 0);
    c2.big_3d_buff = buf2.values(), c2.i_z_pointer = zp2, c2.i_buf_pointer = bp2;
    c2.max_buff_size = n_out;
    c2.write_buffer = true;
    ea_alloc(section, ox * oy, "DENS2", "EC_ROTATE3D");
    std::vector<double*> outs;
    std::vector<float*> outs_single;
    bool fresh_slab = true;
    Rotation rot;
    rot.m = m, rot.c = centre, rot.nx = ix, rot.ny = iy, rot.nz = iz, rot.ox = ox, rot.oy = oy;

    // Input section z is kept in slot (z - 1) mod window of the ring; held_z[slot] names it.
    std::vector<std::int64_t> held_z(static_cast<std::size_t>(std::max<std::int64_t>(window, 0)), 0);
    // The slabs of output volume lout from input volume lin, the ring holding sections as values
    // of type T. False after a failure (reported).
    const auto slabs = [&](auto* ring_values, std::int64_t lin, std::int64_t lout, const Idat& from,
                           const std::string& from_name, const std::string& from_history) {
        using T = std::remove_pointer_t<decltype(ring_values)>;
        std::vector<const T*> planes;
        std::fill(held_z.begin(), held_z.end(), 0);
        for (std::int64_t za = 1; za <= oz; za += slab) {
            const std::int64_t zb = std::min(oz, za + slab - 1);
            // The slab's sections become resident in the output cache, slot after slot. Every
            // section of the volume was just written as zeros, so only the last is read back (for
            // the header it leaves in hand, as reading each would); the others are zeroed in place.
            // A slab of floats is zeroed whole, and the last section read into the cache's one
            // slot for its header.
            outs.clear(), outs_single.clear();
            if (single_out) {
                // The memory starts as zeros.
                float* const slab_values = slab_floats.as<float>();
                if (!fresh_slab) std::fill_n(slab_values, (zb - za + 1) * ox * oy, 0.0f);
                fresh_slab = false;
                for (std::int64_t z = za; z <= zb; ++z) outs_single.push_back(slab_values + (z - za) * ox * oy);
                std::int64_t st = 0;
                get_plane_buf(lout, c2, zb, st);
                if (st != 0 || c2.i_z_pointer[static_cast<std::size_t>(zb - 1)] < 1)
                    return fail({"**ERROR: PUT_VOXEL_BUF not terminated successfully"}), false;
                c2.i_z_pointer[static_cast<std::size_t>(zb - 1)] = 0, c2.num_current_sections = 0;
                // The header the sections are flushed with (the sampling leaves it alone).
                takeover(from, from_name, from_history, c2.idat, c2.name, c2.history);
                excore_detail::clear_statistics(c2.idat);
            }
            // Sections of a slab of floats are written as soon as every pass that reaches them is
            // done, in the order of the slab, so that the disk takes them while the rest is
            // computed; next is the first not yet written.
            std::int64_t next = za;
            const auto flush = [&](std::int64_t done_to) {
                for (; next <= zb && rot.corners_z(next, next).second <= done_to; ++next) {
                    const float* const values = outs_single[static_cast<std::size_t>(next - za)];
                    std::copy_n(values, ox * oy, c2.big_3d_buff.begin());
                    c2.i_buf_pointer[0] = next, c2.i_z_pointer[static_cast<std::size_t>(next - 1)] = 1;
                    c2.num_current_sections = 1;
                    exit_3d_buffer(lout, c2, e);
                    c2.i_z_pointer[static_cast<std::size_t>(next - 1)] = 0;
                    if (e != 0) return fail({"**ERROR: EXIT_3D_BUFFER not terminated successfully"}), false;
                }
                return true;
            };
            for (std::int64_t z = za; z <= zb && !single_out; ++z) {
                std::int64_t st = 0;
                if (z < zb && c2.num_current_sections < c2.max_sections) {
                    const std::int64_t slot = ++c2.num_current_sections, start = (slot - 1) * ox * oy;
                    c2.i_buf_pointer[static_cast<std::size_t>(slot - 1)] = z;
                    c2.i_z_pointer[static_cast<std::size_t>(z - 1)] = start + 1;
                    std::fill_n(c2.big_3d_buff.begin() + start, ox * oy, 0.0);
                } else {
                    get_plane_buf(lout, c2, z, st);
                }
                const std::int64_t at = c2.i_z_pointer[static_cast<std::size_t>(z - 1)];
                if (st != 0 || at < 1) return fail({"**ERROR: PUT_VOXEL_BUF not terminated successfully"}), false;
                outs.push_back(c2.big_3d_buff.data() + (at - 1));
            }
            // The lower corners along z the slab reaches, a window of sections at a time; the
            // last section of a window is the first of the next.
            const auto [g_lo, g_hi] = rot.corners_z(za, zb);
            for (std::int64_t g0 = g_lo; g0 <= g_hi;) {
                std::int64_t g1 = g0 == 0 ? window - 1 : g0 + window - 2;
                if (g1 + 1 >= iz) g1 = iz;
                g1 = std::min(g1, g_hi);
                const std::int64_t plo = std::max<std::int64_t>(g0, 1), phi = std::min(g1 + 1, iz);
                planes.clear();
                for (std::int64_t z = plo; z <= phi; ++z) {
                    const std::size_t slot = static_cast<std::size_t>((z - 1) % window);
                    T* const values = ring_values + slot * static_cast<std::size_t>(plane);
                    if (held_z[slot] != z) {
                        held_z[slot] = 0;
                        const std::int64_t loc = (lin - 1) * iz + z;
                        if constexpr (std::is_same_v<T, double>) {
                            getplane(c1.num, c1.idat, loc, std::span<double>(values, static_cast<std::size_t>(plane)),
                                     c1.type, c1.name, c1.history);
                        } else if (!singles.read(loc, values)) {
                            getplane(c1.num, c1.idat, loc, section, c1.type, c1.name, c1.history);
                            std::copy(section.begin(), section.end(), values);
                        }
                        if (c1.num == 0) return fail({"**ERROR: BACKTRILIN not terminated successfully"}), false;
                        held_z[slot] = z;
                    }
                    planes.push_back(values);
                }
                if (single_out) {
                    rot.sample(za, zb, outs_single, g0, g1, plo, planes);
                    if (!flush(g1)) return false;
                } else {
                    rot.sample(za, zb, outs, g0, g1, plo, planes);
                }
                g0 = g1 + 1;
            }
            if (single_out) {
                // The rest, section after section through the one slot, in the order the slots
                // of a whole slab are flushed.
                if (!flush(std::numeric_limits<std::int64_t>::max())) return false;
            } else {
                // The header the sections are flushed with: reading the slab's sections through
                // the cache has replaced it, so the inherited fields go in now.
                takeover(from, from_name, from_history, c2.idat, c2.name, c2.history);
                excore_detail::clear_statistics(c2.idat);
                exit_3d_buffer(lout, c2, e);
                if (e != 0) return fail({"**ERROR: EXIT_3D_BUFFER not terminated successfully"}), false;
            }
            for (std::int64_t z = za; z <= zb; ++z) c2.i_z_pointer[static_cast<std::size_t>(z - 1)] = 0;
        }
        return true;
    };

    for (std::int64_t l = first; l <= last; ++l) {
        std::int64_t lin = l, lout = l + (first_out - first);
        c2.izlp = oz;
        init_3d_buffer(lout, c2, section);
        if (c2.num == 0) return fail({"**ERROR: Cannot open 3D volume output file", "         File = " + tr(out)});
        if (c2.mode_3d_buff != 1)
            return fail({"**ERROR: Cannot allocate big 3D buffer", "         Minimum needed : " + num(2 * p1),
                         "         Available      : " + num(b)});
        set_text(c2.progdat, "ROTATE3D");
        if (window < 2 || slab < 1)
            return fail({"**ERROR: Too small buffer available. At least", "         three sections needed in core.",
                         "         Max. sections in buffer possible = " + num(sections)});
        // The output inherits the fields of the volume's last section.
        Idat from = c1.idat;
        std::string from_type(4, ' '), from_name(80, ' '), from_history(228, ' ');
        read_head(c1.num, (lin - 1) * iz + iz, from, from_type, from_name, from_history);
        if (c1.num == 0) return fail({"**ERROR: BACKTRILIN not terminated successfully"});
        const bool done = single ? slabs(ring.as<float>(), lin, lout, from, from_name, from_history)
                                 : slabs(ring.as<double>(), lin, lout, from, from_name, from_history);
        if (!done) return;
    }
    closeim(c1.num, c1.idat);
    if (print) datpr(c2.idat), histpr(c2.idat);
    closeim(c2.num, c2.idat);
    ierr = 0;
}

void ec_translate3d(std::string_view in, std::string_view out, const double& dx, const double& dy,
                    const double& dz, const bool& print, std::int64_t& ierr) {
    ierr = 1;
    PlaneCache c;
    Idat h2;
    std::int64_t num2 = 0;
    Outputs files;
    files.open(c.num, c.idat);
    files.open(num2, h2);
    auto fail = [&](std::initializer_list<std::string> lines) {
        if (lines.size() > 0) say(lines);
        files.abandon();
        ierr = 1;
    };
    c.idat.idat(kReadonly) = 1;
    std::int64_t lb = 0;
    set_text(c.status, "OLD");
    openim(c.num, in, c.idat, lb, "OLD", c.type);
    if (c.num == 0) return fail({});
    bool comp = false;
    std::int64_t f = 1, l = 1;
    checkup(f, l, c.idat, c.type, comp);
    if (comp || is_comp(c.type)) return fail({"**ERROR: Complex data are not supported (EC_TRANSLATE3D)"});
    std::int64_t ix = 0, iy = 0, iz = 0, i4 = 0;
    get_idat_img_size_4d(c.idat, ix, iy, iz, i4);
    iz = std::max<std::int64_t>(iz, 1);
    if (print) datpr(c.idat), histpr(c.idat);

    const bool existed = exists(out);
    std::string t2 = c.type;
    put_idat_img_size_4d(h2, ix, iy, iz, 1);
    std::int64_t lb2 = 0;
    openim(num2, out, h2, lb2, "UNKNOWN", t2);
    if (num2 == 0) return fail({});
    if (!existed) files.created = tr(out);

    std::int64_t b = 0;
    get_max_buffer(b);
    const std::int64_t big = std::max({ix, iy, iz}), v = big * big * big, p = std::max(ix, iy) * std::max(ix, iy);
    std::int64_t n = 0;
    if (b >= v) {
        n = v;
    } else if (b < p) {
        return fail({"**ERROR: Cannot allocate big 3D buffer", "         Minimum needed : " + num(p),
                     "         Available      : " + num(b)});
    } else {
        n = b;
        say({"**WARNING: Cannot load 3D volume in core", "           Calculations can take some time"});
        write_empty(kTerminal);
    }
    n = std::min(n, std::max(ix * iy * iz, p));
    std::vector<double> buf, section;
    std::vector<std::int64_t> zp, bp;
    size_cache(c, buf, zp, bp, n, iz, false);
    ea_alloc(section, ix * iy, "DENS2", "EC_TRANSLATE3D");
    std::int64_t loc = 1;
    c.izlp = iz;
    init_3d_buffer(loc, c, section);
    if (c.mode_3d_buff != 1)
        return fail({"**ERROR: Cannot allocate big 3D buffer", "         Minimum needed : " + num(p),
                     "         Available      : " + num(b)});
    const Idat head_in = c.idat;
    const std::string name_in = c.name, hist_in = c.history;
    std::string name2(80, ' '), hist2(228, ' ');
    for (std::int64_t z = 1; z <= iz; ++z) {
        for (std::int64_t x = 1; x <= ix; ++x)
            for (std::int64_t y = 1; y <= iy; ++y) {
                double val = 0.0;
                std::int64_t st = 0;
                backtrilin(val, loc, x - dx, y - dy, z - dz, c, st);
                if (st != 0) return fail({});
                section[static_cast<std::size_t>((x - 1) * iy + y - 1)] = val;
            }
        takeover(head_in, name_in, hist_in, h2, name2, hist2);
        excore_detail::clear_statistics(h2);
        set_text(name2, tr(out));
        put_into_idat(h2, "IMN", static_cast<double>(z), z);
        put_into_idat(h2, "IFOL", static_cast<double>(iz - z), iz - z);
        dumplane(num2, h2, z, "THREED-TRANSLATE", "UNKNOWN", hist2, section, t2, name2);
        if (num2 == 0) return fail({});
    }
    if (print) datpr(head_in), histpr(head_in);
    closeim(c.num, c.idat);
    closeim(num2, h2);
    ierr = 0;
}

namespace {

// Brings z into 1..n periodically.
std::int64_t wrap(std::int64_t z, std::int64_t n) { return ((z - 1) % n + n) % n + 1; }

}  // namespace

void ec_blowup3d(std::string_view in, std::int64_t& first, std::int64_t& last, std::string_view out,
                 std::int64_t& first_out, std::int64_t& last_out, EcResample3d& op, const bool& print,
                 std::int64_t& ierr) {
    ierr = 0;
    std::int64_t num1 = 0, num2 = 0;
    Idat h1, h2;
    Outputs files;
    files.open(num1, h1);
    files.open(num2, h2);
    auto fail = [&](std::initializer_list<std::string> lines) {
        if (lines.size() > 0) say(lines);
        files.abandon();
        ierr = 1;
    };
    h1.idat(kReadonly) = 1;
    std::int64_t lb = 0;
    std::string t1(4, ' '), name1(80, ' '), hist1(228, ' ');
    openim(num1, in, h1, lb, "OLD", t1);
    if (num1 == 0) return fail({"**ERROR: Cannot open input file (EC_BLOWUP3D)", "         File = " + tr(in)});
    std::int64_t f2 = 0, l2 = 0, all2d = 0, ix1 = 0, iy1 = 0, iz1 = 0, i4 = 0, i5 = 0;
    bool comp = false;
    checkup_3d(h1, t1, first, last, f2, l2, all2d, ix1, iy1, iz1, i4, i5, comp);
    if (iz1 <= 1) {
        say({"**ERROR: File contains no 3D volume (EC_BLOWUP3D)",
             "         X,Y,Z = " + num(ix1) + " " + num(iy1) + " " + num(iz1), "         File  = " + tr(in)});
        write_empty(kTerminal);
        return fail({});
    }
    if (comp || is_comp(t1)) return fail({"**ERROR: Complex data are not supported (EC_BLOWUP3D)"});

    enum class Mode { blowup, zoom, shift } mode{};
    const std::string word = tr(op.mode);
    std::string text;
    if (word.starts_with("ZOOM")) {
        mode = Mode::zoom, text = "Zooming";
    } else if (word.starts_with("SHIFT")) {
        mode = Mode::shift, text = "Shifting";
    } else if (word.starts_with("BLOWUP")) {
        mode = Mode::blowup, text = "Blowing up";
    } else {
        return fail({"**ERROR: Unknown resampling mode (EC_BLOWUP3D)", "         Mode = " + word});
    }
    const std::string mode_word = mode == Mode::zoom ? "ZOOM" : mode == Mode::shift ? "SHIFT" : "BLOWUP";
    for (std::size_t i = 0; i < 3; ++i)
        if (!std::isfinite(op.p[i]) || (mode == Mode::zoom && op.p[i] <= 0.0))
            return fail({"**ERROR: Invalid " + mode_word + " parameters (EC_BLOWUP3D)",
                         "         Values = " + std::to_string(op.p[0]) + " " + std::to_string(op.p[1]) + " " +
                             std::to_string(op.p[2])});
    std::int64_t ix2 = ix1, iy2 = iy1, iz2 = iz1;
    if (mode == Mode::blowup) {
        const std::int64_t bound = std::int64_t{1} << 31;
        for (std::size_t i = 0; i < 3; ++i)
            if (std::round(op.p[i]) < 1 || std::round(op.p[i]) > bound)
                return fail({"**ERROR: Invalid BLOWUP parameters (EC_BLOWUP3D)",
                             "         New X,Y,Z = " + std::to_string(op.p[0]) + " " + std::to_string(op.p[1]) + " " +
                                 std::to_string(op.p[2])});
        ix2 = std::llround(op.p[0]), iy2 = std::llround(op.p[1]), iz2 = std::llround(op.p[2]);
    }
    const double zc1 = static_cast<double>(iz1 / 2 + 1), zc2 = static_cast<double>(iz2 / 2 + 1);
    const double sz = double(iz1) / double(iz2);
    const bool cyclic = op.p[3] >= 1.0;

    std::vector<double> d1, d2, a, b;
    if (!ea_try_alloc(d1, ix1 * iy1)) return fail({"**ERROR: Cannot allocate input image array (EC_BLOWUP3D)"});

    const bool existed = exists(out);
    put_idat_img_size_4d(h2, ix2, iy2, iz2, std::max<std::int64_t>(1, last - first + 1));
    std::string t2 = "REAL";
    std::int64_t lb2 = 0;
    openim(num2, out, h2, lb2, "UNKNOWN", t2);
    if (num2 == 0) return fail({"**ERROR: Cannot open output file (EC_BLOWUP3D)", "         File = " + tr(out)});
    if (!existed) files.created = tr(out);
    // Created anew, as above.
    first_out = 1;
    bool comp2 = false;
    std::int64_t fo2 = 0, lo2 = 0, ox = ix2, oy = iy2, oz = iz2, o4 = 1, o5 = 1, e = 0;
    checkout_3d(h2, t2, comp2, first, last, first_out, last_out, f2, l2, fo2, lo2, ox, oy, oz, o4, o5, e);
    if (e != 0) return fail({"**ERROR: Cannot check output file (EC_BLOWUP3D)", "         File = " + tr(out)});
    if (!ea_try_alloc(d2, ix2 * iy2)) return fail({"**ERROR: Cannot allocate output image array (EC_BLOWUP3D)"});
    if (!ea_try_alloc(a, ix2 * iy2)) return fail({"**ERROR: Cannot allocate SCRATCH_1 array (EC_BLOWUP3D)"});
    if (!ea_try_alloc(b, ix2 * iy2)) return fail({"**ERROR: Cannot allocate SCRATCH_2 array (EC_BLOWUP3D)"});
    op.ixlp = ix2, op.iylp = iy2, op.izlp = iz2;

    // Input section z of volume l resampled in x and y into dst.
    auto resample = [&](std::int64_t l, std::int64_t z, std::vector<double>& dst) {
        const std::int64_t loc = (l - 1) * iz1 + z;
        getplane(num1, h1, loc, d1, t1, name1, hist1);
        if (num1 == 0) {
            say({"**ERROR: Cannot read input section (EC_BLOWUP3D)", "         Section = " + tr(in) + "," + num(loc)});
            return false;
        }
        std::int64_t err = 0;
        // A section stores IXLP lines of IYLP pixels: the pixel index runs fastest.
        switch (mode) {
            case Mode::blowup: inc2d_blow_up(d1, iy1, ix1, dst, iy2, ix2); break;
            case Mode::zoom: inc2d_zoom(d1, dst, ix1, iy1, op.p[0], op.p[1], err); break;
            case Mode::shift: inc2d_shift_cyclical(d1, dst, iy1, ix1, op.p[0], op.p[1], cyclic); break;
        }
        return err == 0;
    };

    std::int64_t lout = first_out;
    for (std::int64_t l = first; l <= last; ++l) {
        if (print && l == first) datpr(h1), histpr(h1);
        std::fill(d1.begin(), d1.end(), 0.0), std::fill(a.begin(), a.end(), 0.0), std::fill(b.begin(), b.end(), 0.0);
        std::int64_t a_from = 0, b_from = 0;
        lout = l + (first_out - first);
        for (std::int64_t k = 1; k <= iz2; ++k) {
            std::fill(d2.begin(), d2.end(), 0.0);
            const double z = mode == Mode::blowup ? (k - zc2) * sz + zc1
                             : mode == Mode::zoom ? (k - zc2) / op.p[2] + zc1
                                                  : k - op.p[2];
            // The lower section of the bracket: the floor, so that the weight lies in 0 ... 1 also below 1.
            std::int64_t z0 = static_cast<std::int64_t>(std::floor(z)), z1 = z0 + 1;
            const double w = z - static_cast<double>(z0);
            // A height of exactly the last section needs no upper neighbour.
            const bool outside = z0 < 1 || z0 > iz1 || (z0 == iz1 && w != 0.0);
            if (z0 < 1 || z0 > iz1 || z1 > iz1) z0 = wrap(z0, iz1), z1 = wrap(z1, iz1);
            const bool compute = !outside || mode == Mode::blowup || (mode == Mode::shift && cyclic);
            if (compute) {
                if (a_from != z0) {
                    if (b_from == z0) {
                        a = b;
                    } else if (!resample(l, z0, a)) {
                        return fail(num1 == 0 ? std::initializer_list<std::string>{}
                                              : std::initializer_list<std::string>{"**ERROR: Zoom operation failed (EC_BLOWUP3D)"});
                    }
                    a_from = z0;
                }
                if (b_from != z1) {
                    if (!resample(l, z1, b))
                        return fail(num1 == 0 ? std::initializer_list<std::string>{}
                                              : std::initializer_list<std::string>{"**ERROR: Cannot zoom section (EC_BLOWUP3D)"});
                    b_from = z1;
                }
                inc2d_between(a, b, ix2, iy2, d2, w);
            }
            std::string name2(80, ' '), hist2(228, ' ');
            takeover(h1, name1, hist1, h2, name2, hist2);
            op.label = k == 1 ? "BLOWUP3D/" + mode_word : std::string();
            put_idat_statistics(h2, 0.0, 0.0, 0.0, 0.0);
            const double rx = double(ix2) / double(ix1), ry = double(iy2) / double(iy1), rz = double(iz2) / double(iz1);
            double pix = 0.0;
            std::int64_t ipix = 0;
            get_from_idat(h1, "PIXSIZE", pix, ipix);
            put_into_idat(h2, "PIXSIZE", rx == ry && rz == rx ? pix / rx : 0.0, 0);
            put_idat_img_size_4d(h2, ix2, iy2, iz2, 0);
            const std::int64_t loc = (lout - 1) * iz2 + k;
            put_into_idat(h2, "IMN", static_cast<double>(loc), loc);
            std::string label(52, ' ');
            set_text(label, op.label);
            dumplane(num2, h2, loc, label, "UNKNOWN", hist2, d2, t2, name2);
            if (num2 == 0)
                return fail({"**ERROR: Cannot dump output section (EC_BLOWUP3D)",
                             "         Section = " + tr(out) + "," + num(loc)});
        }
        marktime_percentage(op.progress_unit, text, l - first + 1, last - first + 1);
    }
    if (print) datpr(h1), histpr(h1);
    closeim(num1, h1);
    closeim(num2, h2);
}

void ec_zinterpolate3d(std::string_view in, std::int64_t& first, std::int64_t& last, std::string_view out,
                       std::int64_t& first_out, std::int64_t& last_out, std::int64_t& ixlp, std::int64_t& iylp,
                       std::string_view plt, std::string_view label, std::string_view routine, const bool& print,
                       std::int64_t& ierr) {
    ierr = 0;
    std::int64_t num1 = 0, num2 = 0;
    Idat h1, h2;
    Outputs files;
    files.open(num1, h1);
    files.open(num2, h2);
    auto fail = [&](std::initializer_list<std::string> lines) {
        if (lines.size() > 0) say(lines);
        files.abandon();
        ierr = 1;
    };
    h1.idat(kReadonly) = 1;
    std::int64_t lb = 0;
    std::string t1(4, ' '), name1(80, ' '), hist1(228, ' ');
    openim(num1, in, h1, lb, "OLD", t1);
    if (num1 == 0) return fail({});
    bool comp = false;
    checkup(first, last, h1, t1, comp);
    std::int64_t ix = 0, iy = 0, iz = 0, i4 = 0;
    get_idat_img_size_4d(h1, ix, iy, iz, i4);
    if (iz <= 1) {
        say({"**ERROR: Input file contains no 3D volume.",
             "         X,Y,Z = " + num(ix) + " " + num(iy) + " " + num(iz)});
        write_empty(kTerminal);
        return fail({});
    }
    // Sections of complex data would not fit the real section buffers.
    if (comp || is_comp(t1)) return fail({"**ERROR: Complex data are not supported (EC_ZINTERPOLATE3D)"});
    first = 1, last = iz;

    const bool existed = exists(out);
    std::string t2 = t1;
    put_idat_img_size_4d(h2, ix, iy, iz, 1);
    std::int64_t lb2 = lb;
    openim(num2, out, h2, lb2, "UNKNOWN", t2);
    if (num2 == 0) return fail({});
    if (!existed) files.created = tr(out);
    ixlp = ix, iylp = iy, first_out = 1, last_out = iz;

    const std::string rn = tr(routine);
    std::vector<double> lower, upper, d2, za;
    ea_alloc(lower, ix * iy, "DENS1", rn);
    ea_alloc(upper, ix * iy, "DENS1X", rn);
    ea_alloc(d2, ix * iy, "DENS2", rn);
    ea_alloc(za, iz, "ZA", rn);

    std::int64_t unit = 0;
    plt_open(unit, plt, "READONLY");
    if (unit == 0) return fail({});
    std::int64_t count = 0;
    while (count < iz) {
        double x1 = 0, x2 = 0, x3 = 0, x4 = 0, x5 = 0;
        std::int64_t n = 0;
        plt_xrcoos(unit, x1, x2, x3, x4, x5, n);
        if (unit == 0 || n < 1) break;
        za[static_cast<std::size_t>(count++)] = x1;
    }
    if (unit != 0) plt_close(unit);
    // Two heights at least make the first bracket.
    if (count < 2)
        return fail({"**ERROR: Fewer than two section heights in PLT file (EC_ZINTERPOLATE3D)",
                     "         File = " + tr(plt), "         Heights = " + num(count)});
    // The bracket only moves forward: heights that do not strictly ascend cannot be bracketed.
    for (std::int64_t j = 1; j < count; ++j)
        if (!(za[static_cast<std::size_t>(j)] > za[static_cast<std::size_t>(j - 1)]))
            return fail({"**ERROR: Section heights do not ascend (EC_ZINTERPOLATE3D)", "         File = " + tr(plt),
                         "         Height " + num(j) + " = " + std::to_string(za[static_cast<std::size_t>(j - 1)]) +
                             ", height " + num(j + 1) + " = " + std::to_string(za[static_cast<std::size_t>(j)])});
    last = count;
    auto height = [&](std::int64_t i) { return za[static_cast<std::size_t>(i - 1)]; };

    std::int64_t i = 1;
    double z_lo = height(1), z_hi = height(2);
    const double z_last = height(last);
    getplane(num1, h1, 1, lower, t1, name1, hist1);
    if (num1 == 0) return fail({});
    getplane(num1, h1, 2, upper, t1, name1, hist1);
    if (num1 == 0) return fail({});
    const Idat head_in = h1;
    const std::string hname = name1, hhist = hist1;
    for (std::int64_t k = 1; k <= iz; ++k) {
        const double h = static_cast<double>(k);
        if (print) mark_progress("**Am now working on output image #", k);
        if (k == 1) datpr(head_in), histpr(head_in);
        if (h < z_lo || h > z_last) {
            std::fill(d2.begin(), d2.end(), 0.0);
        } else {
            // The bracket only moves forward, one section read per step, until it holds h.
            while (h > z_hi && i + 1 < last) {
                ++i;
                z_lo = z_hi, z_hi = height(i + 1);
                lower.swap(upper);
                getplane(num1, h1, i + 1, upper, t1, name1, hist1);
                if (num1 == 0) return fail({});
            }
            const double w = z_hi == z_lo ? 0.0 : (h - z_lo) / (z_hi - z_lo);
            for (std::size_t e = 0; e < d2.size(); ++e) d2[e] = (1.0 - w) * lower[e] + w * upper[e];
        }
        std::string name2(80, ' '), hist2(228, ' ');
        takeover(head_in, hname, hhist, h2, name2, hist2);
        set_text(name2, "Input file = " + tr(in).substr(0, 67));
        put_into_idat(h2, "IMN", h, k);
        put_idat_img_size_4d(h2, ix, iy, iz, 1);
        std::string lab(52, ' ');
        set_text(lab, tr(label));
        dumplane(num2, h2, k, lab, "UNKNOWN", hist2, d2, t2, name2);
        if (num2 == 0) return fail({});
        if (k == iz) datpr(h2), histpr(h2);
    }
    closeim(num1, h1);
    closeim(num2, h2);
}

}  // namespace kx
