// Random numbers, sorting, list comparison, interleave, flips and cyclic rotations.
#include "fft/arraylib.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <new>
#include <numeric>
#include <random>
#include <unordered_set>
#include <unistd.h>
#include <vector>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "imagefile/imagelib.h"

namespace kx {

namespace {

// ---- the one uniform generator ----------------------------------------------------------------

std::mt19937_64& generator() {
    static std::mt19937_64 g;  // the default state until a seeding routine runs
    return g;
}

double draw() {
    // 53 random bits: a double in [0, 1).
    return static_cast<double>(generator()() >> 11) * 0x1.0p-53;
}

void seed_generator(const std::vector<std::uint64_t>& words) {
    // One word seeds the twister directly; more words would go through a seed sequence.
    if (words.size() == 1) {
        generator().seed(words[0]);
    } else {
        std::seed_seq seq(words.begin(), words.end());
        generator().seed(seq);
    }
    (void)draw();
}

// The count of a routine, limited to the size of the array it works on.
std::int64_t fit(const std::int64_t& n, std::size_t size) {
    if (n <= 0) return 0;
    return std::min<std::int64_t>(n, static_cast<std::int64_t>(size));
}

// nx * ny, 0 when either is 0 or less or the product overflows.
std::int64_t area(const std::int64_t& nx, const std::int64_t& ny) {
    if (nx <= 0 || ny <= 0) return 0;
    std::int64_t n = 0;
    if (__builtin_mul_overflow(nx, ny, &n)) return 0;
    return n;
}

// The heap sort of all the in-place sorts, on a(1 ... n): `less(x, y)` is true when x must come
// before y. A child replaces the held element only when strictly before it, so equal keys end up
// where these steps put them; a companion array, when given, follows every move of its key.
template <class T, class Less>
void heap_sort_values(std::span<T> a, std::int64_t n, Less less, std::span<double> companion = {}) {
    n = fit(n, a.size());
    const bool with_companion = !companion.empty();
    if (with_companion) n = std::min<std::int64_t>(n, static_cast<std::int64_t>(companion.size()));
    if (n < 2) return;
    auto A = [&](std::int64_t k) -> T& { return a[static_cast<std::size_t>(k - 1)]; };
    auto C = [&](std::int64_t k) -> double& { return companion[static_cast<std::size_t>(k - 1)]; };
    std::int64_t l = n / 2 + 1;
    std::int64_t r = n;
    T held{};
    double held_c = 0.0;
    for (;;) {
        if (l > 1) {
            --l;
            held = A(l);
            if (with_companion) held_c = C(l);
        } else {
            held = A(r);
            A(r) = A(1);
            if (with_companion) {
                held_c = C(r);
                C(r) = C(1);
            }
            --r;
            if (r == 1) {
                A(1) = held;
                if (with_companion) C(1) = held_c;
                return;
            }
        }
        std::int64_t i = l;
        std::int64_t j = 2 * l;
        while (j <= r) {
            if (j < r && less(A(j), A(j + 1))) ++j;
            if (less(held, A(j))) {
                A(i) = A(j);
                if (with_companion) C(i) = C(j);
                i = j;
                j = 2 * j;
            } else {
                j = r + 1;
            }
        }
        A(i) = held;
        if (with_companion) C(i) = held_c;
    }
}

// Byte-wise comparison of two texts, the shorter one padded with blanks.
int compare_padded(std::string_view x, std::string_view y) {
    const std::size_t n = std::max(x.size(), y.size());
    for (std::size_t k = 0; k < n; ++k) {
        const unsigned char cx = k < x.size() ? static_cast<unsigned char>(x[k]) : ' ';
        const unsigned char cy = k < y.size() ? static_cast<unsigned char>(y[k]) : ' ';
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    return 0;
}

// Assigns the text to an entry, keeping the entry's length (blank padded or cut).
void assign_kept(std::string& entry, std::string_view text) {
    const std::size_t len = entry.size();
    entry.assign(text.substr(0, std::min(len, text.size())));
    entry.resize(len, ' ');
}

}  // namespace

// ---- random numbers ---------------------------------------------------------------------------

void random_get_number(double& value) { value = draw(); }

void random_set_fixed_seed(const std::int64_t& seed) {
    std::vector<std::uint64_t> iseed_local;
    try {
        iseed_local.resize(static_cast<std::size_t>(kRandomSeedWords));
    } catch (const std::bad_alloc&) {
        ea_buf(kRandomSeedWords, "ISEED_LOCAL", "RANDOM_SET_FIXED_SEED");
    }
    for (std::int64_t i = 0; i < kRandomSeedWords; ++i) {
        // seed + i with wrap-around in unsigned arithmetic (no signed overflow).
        iseed_local[static_cast<std::size_t>(i)] =
            static_cast<std::uint64_t>(seed) + static_cast<std::uint64_t>(i);
    }
    seed_generator(iseed_local);
}

void random_set_random_seed() {
    // Calendar time (with its sub-second part), processor time used so far, the process id and
    // the system's entropy source: two runs, even in the same second, get different sequences.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    const auto cpu = static_cast<std::uint64_t>(std::clock());
    std::uint64_t entropy = 0;
    try {
        std::random_device rd;
        entropy = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    } catch (...) {
        entropy = 0;
    }
    const auto pid = static_cast<std::uint64_t>(::getpid());
    std::uint64_t word = nanos + cpu * 0x9E3779B97F4A7C15ull;
    word ^= entropy + (pid << 17);
    seed_generator(std::vector<std::uint64_t>(static_cast<std::size_t>(kRandomSeedWords), word));
}

void random_set_random_seed(const std::int64_t& /*value*/) { random_set_random_seed(); }

void random_get_integer(std::int64_t& value, const std::int64_t& n) {
    const double x = draw() * static_cast<double>(n) + 1.0;
    // trunc toward zero, kept inside the 64-bit range.
    if (!(x < 9.2233720368547758e18)) {
        value = std::numeric_limits<std::int64_t>::max();
    } else if (!(x > -9.2233720368547758e18)) {
        value = std::numeric_limits<std::int64_t>::min();
    } else {
        value = static_cast<std::int64_t>(x);
    }
}

void random_get_gauss(double& value, const double& sigma) {
    constexpr double tiny = 2.2250738585072014e-308;
    constexpr std::int64_t max_draws = 16384;
    double u1 = draw();
    std::int64_t draws = 1;
    while (u1 < tiny) {
        ++draws;
        if (draws >= max_draws) {
            write_empty(6);
            write_line(6, ld_line("**ERROR: Random number still too small after ", draws, " loops"));
            errline("RANDOM_GET_GAUSS");
            value = 0.0;  // only inside the command shell does errline return
            return;
        }
        u1 = draw();
    }
    const double u2 = draw();
    value = std::cos(6.283185307179586 * u2) * std::sqrt(-2.0 * std::log(u1)) * sigma;
}

void inc1d_random_get_number(std::span<double> buffer, const std::int64_t& n, const double& lower,
                             const double& upper) {
    const std::int64_t m = fit(n, buffer.size());
    for (std::int64_t i = 0; i < m; ++i) buffer[static_cast<std::size_t>(i)] = lower + draw() * (upper - lower);
}

void inc2d_random_get_number(std::span<double> buffer, const std::int64_t& nx,
                             const std::int64_t& ny, const double& lower, const double& upper) {
    inc1d_random_get_number(buffer, area(nx, ny), lower, upper);
}

void inc1d_random_get_gauss(std::span<double> buffer, const std::int64_t& n, const double& mean,
                            const double& sigma) {
    const std::int64_t m = fit(n, buffer.size());
    for (std::int64_t i = 0; i < m; ++i) {
        double g = 0.0;
        random_get_gauss(g, sigma);
        buffer[static_cast<std::size_t>(i)] = mean + g;
    }
}

void inc2d_random_get_gauss(std::span<double> buffer, const std::int64_t& nx,
                            const std::int64_t& ny, const double& mean, const double& sigma) {
    inc1d_random_get_gauss(buffer, area(nx, ny), mean, sigma);
}

void inc2d_random_get_poisson(std::span<double> buffer, const std::int64_t& nx,
                              const std::int64_t& ny, const double& mean) {
    const std::int64_t n = fit(area(nx, ny), buffer.size());
    if (n <= 0) return;
    std::fill_n(buffer.begin(), n, 0.0);
    // Number of unit events: mean * N rounded to the nearest integer, halves away from zero.
    const double expected = std::round(mean * static_cast<double>(n));
    if (!(expected >= 1.0)) return;  // also NaN
    const std::int64_t events = expected < 9.2233720368547758e18
                                    ? static_cast<std::int64_t>(expected)
                                    : std::numeric_limits<std::int64_t>::max();
    const double dn = static_cast<double>(n);
    for (std::int64_t e = 0; e < events; ++e) {
        auto k = static_cast<std::int64_t>(draw() * dn + 1.0);
        k = std::clamp<std::int64_t>(k, 1, n);
        buffer[static_cast<std::size_t>(k - 1)] += 1.0;
    }
}

void inc1d_random_get_poisson(std::span<double> buffer, const std::int64_t& n, const double& mean) {
    inc2d_random_get_poisson(buffer, 1, n, mean);
}

void element_new_in_array(std::span<const std::int64_t> list, const std::int64_t& count,
                          const std::int64_t& value, bool& is_new) {
    const std::int64_t m = fit(count, list.size());
    is_new = true;
    for (std::int64_t i = 0; i < m; ++i) {
        if (list[static_cast<std::size_t>(i)] == value) {
            is_new = false;
            return;
        }
    }
}

void random_selection(std::span<std::int64_t> list, const std::int64_t& n, std::int64_t& m,
                      const bool& in_drawing_order) {
    // m := |m|, at most n and at most what the list holds.
    std::int64_t want = m == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max()
                                                                       : (m < 0 ? -m : m);
    want = std::min(want, n);
    want = std::min<std::int64_t>(want, static_cast<std::int64_t>(list.size()));
    if (want < 0) want = 0;
    m = want;
    std::fill_n(list.begin(), want, 0);
    if (want == 0 || n <= 0) return;

    // Draws t = trunc(u * n + 1), accepted when in 1 ... n and not yet drawn. Membership is kept
    // in a hash set, which decides exactly as a search of the accepted numbers would; it never
    // holds more numbers than the list has room for.
    auto accept_draws = [&](std::vector<std::int64_t>& into, std::int64_t count) {
        ea_alloc(into, count, "SELECTION", "RANDOM_SELECTION");
        std::unordered_set<std::int64_t> taken;
        taken.reserve(static_cast<std::size_t>(count));
        std::int64_t n_found = 0;
        const double dn = static_cast<double>(n);
        while (n_found < count) {
            const double x = draw() * dn + 1.0;
            if (!(x >= 1.0) || !(x < dn + 1.0)) continue;
            const auto t = static_cast<std::int64_t>(x);
            if (t < 1 || t > n || !taken.insert(t).second) continue;
            into[static_cast<std::size_t>(n_found++)] = t;
        }
    };

    std::vector<std::int64_t> drawn;
    if (in_drawing_order) {
        accept_draws(drawn, want);
        std::copy(drawn.begin(), drawn.end(), list.begin());
        return;
    }
    if (want == n) {
        for (std::int64_t k = 1; k <= n; ++k) list[static_cast<std::size_t>(k - 1)] = k;
        return;
    }
    if (want <= n / 2) {
        accept_draws(drawn, want);
        sortiup(drawn, want);
        std::copy(drawn.begin(), drawn.end(), list.begin());
        return;
    }
    // More than half: draw the numbers left out and list the others in ascending order.
    accept_draws(drawn, n - want);
    sortiup(drawn, n - want);
    std::int64_t out = 0;
    std::size_t skip = 0;
    for (std::int64_t k = 1; k <= n && out < want; ++k) {
        if (skip < drawn.size() && drawn[skip] == k) {
            ++skip;
            continue;
        }
        list[static_cast<std::size_t>(out++)] = k;
    }
}

void vr_noiseadd(std::span<const double> a, std::span<double> b, const std::int64_t& n,
                 const double& sigma) {
    const std::int64_t m = std::min(fit(n, a.size()), fit(n, b.size()));
    for (std::int64_t i = 0; i < m; ++i) {
        double g = 0.0;
        random_get_gauss(g, sigma);
        b[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i)] + g;
    }
}

// ---- sorting ----------------------------------------------------------------------------------

void sortup(std::span<double> values, const std::int64_t& n) {
    heap_sort_values(values, n, [](double x, double y) { return x < y; });
}

void sortdown(std::span<double> values, const std::int64_t& n) {
    heap_sort_values(values, n, [](double x, double y) { return x > y; });
}

void sortiup(std::span<std::int64_t> values, const std::int64_t& n) {
    heap_sort_values(values, n, [](std::int64_t x, std::int64_t y) { return x < y; });
}

void sortrack(std::span<double> keys, std::span<double> companions, const std::int64_t& n,
              const std::int64_t& option) {
    if (companions.empty()) return;  // no companion array: nothing can be moved with the keys
    if (option < 0) {
        heap_sort_values(keys, n, [](double x, double y) { return x > y; }, companions);
    } else {
        heap_sort_values(keys, n, [](double x, double y) { return x < y; }, companions);
    }
}

void sortchar(std::span<std::string> strings, const std::int64_t& count, const std::int64_t& n,
              std::string& work) {
    const auto wlen = static_cast<std::int64_t>(work.size());
    const std::int64_t used = (count >= 1 && count <= wlen) ? count : wlen;
    const std::int64_t m = fit(n, strings.size());
    bool zero = used <= 0;
    for (std::int64_t k = 0; k < m && !zero; ++k) zero = strings[static_cast<std::size_t>(k)].empty();
    if (zero) {
        write_empty(6);
        write_free(6, "**ERROR: Zero length characters in SORTCHAR");
        return;
    }
    if (m < 2) return;
    const auto L = static_cast<std::size_t>(used);
    auto A = [&](std::int64_t k) -> std::string& { return strings[static_cast<std::size_t>(k - 1)]; };
    // The held element lives in work(1:L); entries are moved through it.
    auto hold = [&](std::int64_t k) {
        const std::string& s = A(k);
        for (std::size_t c = 0; c < L; ++c) work[c] = c < s.size() ? s[c] : ' ';
    };
    const std::string_view held(work.data(), L);
    auto before = [](std::string_view x, std::string_view y) { return compare_padded(x, y) < 0; };
    std::int64_t l = m / 2 + 1;
    std::int64_t r = m;
    for (;;) {
        if (l > 1) {
            --l;
            hold(l);
        } else {
            hold(r);
            assign_kept(A(r), A(1));
            --r;
            if (r == 1) {
                assign_kept(A(1), held);
                return;
            }
        }
        std::int64_t i = l;
        std::int64_t j = 2 * l;
        while (j <= r) {
            if (j < r && before(A(j), A(j + 1))) ++j;
            if (before(held, A(j))) {
                assign_kept(A(i), A(j));
                i = j;
                j = 2 * j;
            } else {
                j = r + 1;
            }
        }
        assign_kept(A(i), held);
    }
}

void sortpoint(std::span<const double> values, std::span<std::int64_t> pointer,
               const std::int64_t& n, const std::int64_t& option) {
    if (pointer.empty()) return;
    const std::int64_t m = std::min(fit(n, pointer.size()), fit(n, values.size()));
    if (m <= 1) {
        pointer[0] = 1;
        return;
    }
    for (std::int64_t k = 1; k <= m; ++k) pointer[static_cast<std::size_t>(k - 1)] = k;
    auto V = [&](std::int64_t p) { return values[static_cast<std::size_t>(p - 1)]; };
    // Element p before q: smaller value, or equal values and the lower position (the whole
    // order reversed for descending).
    if (option < 0) {
        heap_sort_values(pointer.first(static_cast<std::size_t>(m)), m, [&](std::int64_t p, std::int64_t q) {
            return V(p) > V(q) || (V(p) == V(q) && p > q);
        });
    } else {
        heap_sort_values(pointer.first(static_cast<std::size_t>(m)), m, [&](std::int64_t p, std::int64_t q) {
            return V(p) < V(q) || (V(p) == V(q) && p < q);
        });
    }
}

void sort_point_point(std::span<const double> values, std::span<double> work,
                      std::span<std::int64_t> pointer, std::span<const std::int64_t> preselection,
                      const std::int64_t& n, const std::int64_t& option) {
    const std::int64_t m = std::min(fit(n, work.size()), fit(n, preselection.size()));
    for (std::int64_t k = 0; k < m; ++k) {
        const std::int64_t p = preselection[static_cast<std::size_t>(k)];
        work[static_cast<std::size_t>(k)] =
            (p >= 1 && p <= static_cast<std::int64_t>(values.size())) ? values[static_cast<std::size_t>(p - 1)] : 0.0;
    }
    sortpoint(work, pointer, m, option);
}

void sort_impose(std::span<const std::int64_t> pointer, std::span<double> array,
                 const std::int64_t& n, std::span<double> scratch) {
    const std::int64_t m = std::min({fit(n, pointer.size()), fit(n, array.size()), fit(n, scratch.size())});
    for (std::int64_t k = 0; k < m; ++k) {
        const std::int64_t p = pointer[static_cast<std::size_t>(k)];
        scratch[static_cast<std::size_t>(k)] =
            (p >= 1 && p <= m) ? array[static_cast<std::size_t>(p - 1)] : array[static_cast<std::size_t>(k)];
    }
    std::copy_n(scratch.begin(), m, array.begin());
}

void sort_two_index(std::span<double> key1, const std::int64_t& option1, std::span<double> key2,
                    const std::int64_t& option2, std::span<double> third,
                    std::span<std::int64_t> pointer, std::span<double> scratch,
                    const std::int64_t& n) {
    sortpoint(key2, pointer, n, option2);
    sort_impose(pointer, key1, n, scratch);
    sort_impose(pointer, key2, n, scratch);
    sort_impose(pointer, third, n, scratch);
    sortpoint(key1, pointer, n, option1);
    sort_impose(pointer, key1, n, scratch);
    sort_impose(pointer, key2, n, scratch);
    sort_impose(pointer, third, n, scratch);
}

void sort_euler(std::span<double> a1, std::span<double> a2, std::span<double> a3,
                std::span<double> a4, std::span<double> a5, std::span<std::int64_t> pointer,
                std::span<double> scratch, const std::int64_t& n) {
    const std::int64_t ioption = 1;
    const std::span<double> keys[4] = {a1, a4, a2, a3};
    for (const auto& key : keys) {
        sortpoint(key, pointer, n, ioption);
        sort_impose(pointer, a1, n, scratch);
        sort_impose(pointer, a2, n, scratch);
        sort_impose(pointer, a3, n, scratch);
        sort_impose(pointer, a4, n, scratch);
        sort_impose(pointer, a5, n, scratch);
    }
}

// ---- list comparison --------------------------------------------------------------------------

void compare_array(std::span<std::int64_t> list1, std::span<std::int64_t> list2,
                   const std::int64_t& n1, const std::int64_t& n2,
                   std::span<std::int64_t> only_in_first, std::span<std::int64_t> only_in_second,
                   std::span<std::int64_t> common, std::int64_t& n_only_first,
                   std::int64_t& n_only_second, std::int64_t& n_common) {
    const std::int64_t m1 = fit(n1, list1.size());
    const std::int64_t m2 = fit(n2, list2.size());
    sortiup(list1, m1);
    sortiup(list2, m2);
    n_only_first = 0;
    n_only_second = 0;
    n_common = 0;
    auto push = [](std::span<std::int64_t> out, std::int64_t& count, std::int64_t v) {
        if (count < static_cast<std::int64_t>(out.size())) out[static_cast<std::size_t>(count++)] = v;
    };
    std::int64_t i = 0;
    std::int64_t j = 0;
    while (i < m1 && j < m2) {
        const std::int64_t a = list1[static_cast<std::size_t>(i)];
        const std::int64_t b = list2[static_cast<std::size_t>(j)];
        if (a == b) {
            push(common, n_common, a);
            ++i;
            ++j;
        } else if (a < b) {
            push(only_in_first, n_only_first, a);
            ++i;
        } else {
            push(only_in_second, n_only_second, b);
            ++j;
        }
    }
    for (; i < m1; ++i) push(only_in_first, n_only_first, list1[static_cast<std::size_t>(i)]);
    for (; j < m2; ++j) push(only_in_second, n_only_second, list2[static_cast<std::size_t>(j)]);
}


// ---- interleave, flips and cyclic rotations -----------------------------------------------------

namespace {

// The decomposition of a rotation of n values by s (0 < s < n) into gcd(n, s) cycles.
struct CycleDecomposition {
    std::int64_t n = 0;
    std::int64_t shift = 0;
    std::int64_t cycles = 0;
    std::int64_t length = 0;
};

void decompose(CycleDecomposition& kept, std::int64_t n, std::int64_t shift) {
    if (kept.n == n && kept.shift == shift && kept.cycles > 0) return;
    kept.n = n;
    kept.shift = shift;
    kept.cycles = std::gcd(n, shift);
    kept.length = n / kept.cycles;
}

// The shift brought into 0 ... n: a negative one by adding n, one above n by subtracting n (in
// one step, as often as the repeated additions would).
std::int64_t normalised_shift(std::int64_t shift, std::int64_t n) {
    if (shift < 0) {
        shift %= n;
        if (shift < 0) shift += n;
    } else if (shift > n) {
        shift = (shift - 1) % n + 1;
    }
    return shift;
}

// Rotation of a(1 ... n) by 0 < shift < n along the cycles of `d`: each cycle carries one value
// and stores it `shift` places before its old position until the cycle closes.
template <class T>
void rotate_by_cycles(T* a, std::int64_t n, std::int64_t shift, const CycleDecomposition& d) {
    for (std::int64_t start = 0; start < d.cycles; ++start) {
        T carried = a[start];
        std::int64_t pos = start;
        for (std::int64_t k = 0; k < d.length; ++k) {
            std::int64_t next = pos - shift;
            if (next < 0) next += n;
            T there = a[next];
            a[next] = carried;
            carried = there;
            pos = next;
        }
    }
}

template <class T>
void kept_rotation(std::span<T> values, const std::int64_t& n_in, std::int64_t& shift,
                   CycleDecomposition& kept) {
    const std::int64_t n = fit(n_in, values.size());
    if (n <= 0) return;
    const std::int64_t s = normalised_shift(shift, n);
    if (s != shift) shift = s;
    if (s == 0 || s == n) return;
    decompose(kept, n, s);
    rotate_by_cycles(values.data(), n, s, kept);
}

CycleDecomposition& cycli_kept() {
    static CycleDecomposition kept;
    return kept;
}

CycleDecomposition& i_cycli_kept() {
    static CycleDecomposition kept;
    return kept;
}

template <class T>
void reverse_values(std::span<T> values, const std::int64_t& n_in) {
    const std::int64_t n = fit(n_in, values.size());
    if (n > 1) std::reverse(values.begin(), values.begin() + n);
}

}  // namespace

void real_to_complex(std::span<const double> in, std::span<double> out, const std::int64_t& n_in) {
    const std::int64_t n = std::min(fit(n_in, in.size()), fit(n_in, out.size() / 2));
    const double* src = in.data();
    double* dst = out.data();
    // Backwards: element i is written at 2i - 1 and 2i, never below the values still to be read.
    for (std::int64_t i = n - 1; i >= 0; --i) {
        const double v = src[i];
        dst[2 * i + 1] = 0.0;
        dst[2 * i] = v;
    }
}

void complex_to_real(std::span<const double> in, std::span<double> out, const std::int64_t& n_in) {
    const std::int64_t n = std::min(fit(n_in, in.size() / 2), fit(n_in, out.size()));
    const double* src = in.data();
    double* dst = out.data();
    // Forwards: value i is read at 2i - 1 before anything at or beyond it is written.
    for (std::int64_t i = 0; i < n; ++i) dst[i] = src[2 * i];
}

void flipy(std::span<double> values, const std::int64_t& n) { reverse_values(values, n); }

void cflip(std::span<std::int64_t> values, const std::int64_t& n) { reverse_values(values, n); }

void cflip(std::span<double> values, const std::int64_t& n) { reverse_values(values, n); }

void flip(std::span<double> values, const std::int64_t& n_in) {
    const std::int64_t n = fit(n_in, values.size());
    if (n > 2) std::reverse(values.begin() + 1, values.begin() + n);
}

void flip2(std::span<double> values, const std::int64_t& n) {
    if (n % 2 == 0) {
        flip(values, n);
    } else {
        flipy(values, n);
    }
}

void c2flip(std::span<double> values, const std::int64_t& n_in) {
    const std::int64_t n = fit(n_in, values.size() / 2);
    if (n < 2) return;
    // Elements first ... last (0-based) reversed: 1 ... n - 1 for an even n, all for an odd n.
    std::int64_t lo = n % 2 == 0 ? 1 : 0;
    std::int64_t hi = n - 1;
    double* a = values.data();
    for (; lo < hi; ++lo, --hi) {
        std::swap(a[2 * lo], a[2 * hi]);
        std::swap(a[2 * lo + 1], a[2 * hi + 1]);
    }
}

void cycli(std::span<double> values, const std::int64_t& n, std::int64_t& shift) {
    kept_rotation(values, n, shift, cycli_kept());
}

void i_cycli(std::span<std::int64_t> values, const std::int64_t& n, std::int64_t& shift) {
    kept_rotation(values, n, shift, i_cycli_kept());
}

void i_cycli(std::span<double> values, const std::int64_t& n, std::int64_t& shift) {
    kept_rotation(values, n, shift, i_cycli_kept());
}

void rotat(std::span<std::int16_t> values, const std::int64_t& n_in, std::int64_t& shift) {
    const std::int64_t n = fit(n_in, values.size());
    if (n <= 0) return;
    if (shift < 0) {
        shift += n;
        if (shift < 0) return;
    }
    // A shift above n would reach beyond the array: it rotates by the same amount modulo n.
    const std::int64_t s = shift > n ? (shift - 1) % n + 1 : shift;
    if (s == 0 || s == n) return;
    CycleDecomposition d;
    decompose(d, n, s);
    rotate_by_cycles(values.data(), n, s, d);
}

}  // namespace kx
