// Pixel, line and window access to 2D images in memory by element type.
#include "fft/bytelib.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "inc2d/interpol_lib.h"

namespace kx {

namespace {

// Element numbers and positions are kept within +-2^62 so that offsets added to them cannot
// overflow; anything beyond lies outside every array.
constexpr std::int64_t kFar = std::int64_t{1} << 62;

// Addition stays in range only because run lengths are capped at the same limit: the highest sum
// formed in copy_run is 2^62 + (2^62 - 1) = 2^63 - 1, which still fits in 64 bits. Raising kFar
// would break that.
std::int64_t bounded(std::int64_t v) { return std::clamp(v, -kFar, kFar); }

// a = (ix - 1)*ny + iy, bounded.
std::int64_t element(std::int64_t ix, std::int64_t iy, std::int64_t ny) {
    // The line number ix selects a block of ny consecutive elements and iy the place in it: with
    // ny = 100, (3, 5) gives 2*100 + 5 = 205. iy is not checked against ny, so iy = ny + 1 names
    // the first element of the next line.
    std::int64_t t = 0;
    // Overflow in either direction ends at -kFar. Even the longest run of 2^62 elements starting
    // there stops at -1, so it never reaches element 1.
    if (__builtin_sub_overflow(ix, 1, &t) || __builtin_mul_overflow(t, ny, &t) ||
        __builtin_add_overflow(t, iy, &t))
        return -kFar;
    return bounded(t);
}

// ---- element views ------------------------------------------------------------------------------
// Each view numbers its elements from 1 and knows how many there are.

template <class T>
struct Plain {
    // T is const for views that are only read. Members of a class template are compiled only when
    // used, so the const form works although its set could not assign.
    std::span<T> s;
    using Value = std::remove_const_t<T>;
    std::int64_t count() const { return static_cast<std::int64_t>(s.size()); }
    // The index is not checked here or in the other views. Callers either ask holds first or clamp
    // their range to 1 ... count().
    Value get(std::int64_t a) const { return s[static_cast<std::size_t>(a - 1)]; }
    // Const because the view itself does not change, only the memory it refers to. This lets the
    // helpers below take destination views by const reference too.
    void set(std::int64_t a, Value v) const { s[static_cast<std::size_t>(a - 1)] = v; }
    static Value zero() { return Value{}; }
};

// Element a occupies the doubles at 2(a - 1) and 2(a - 1) + 1, so element 3 is s[4] and s[5].
// Positions, lengths and ranges given to this view therefore count pairs, not doubles.
template <class T>
struct Complex {
    std::span<T> s;
    using Value = std::pair<double, double>;
    // The division drops an unpaired last double: 7 doubles give 3 elements, and the seventh is
    // never touched.
    std::int64_t count() const { return static_cast<std::int64_t>(s.size() / 2); }
    Value get(std::int64_t a) const {
        const auto k = static_cast<std::size_t>(2 * (a - 1));
        return {s[k], s[k + 1]};
    }
    void set(std::int64_t a, Value v) const {
        const auto k = static_cast<std::size_t>(2 * (a - 1));
        s[k] = v.first;
        s[k + 1] = v.second;
    }
    static Value zero() { return {0.0, 0.0}; }
};

// Sixteen elements share a word, with the lowest bit first: element 20 is bit 3 of s[1], since 19
// / 16 = 1 and 19 % 16 = 3. The pixel, line, window and zero code work on single bits without
// knowing about words.
template <class T>
struct Bits {
    std::span<T> s;
    using Value = bool;
    std::int64_t count() const { return static_cast<std::int64_t>(s.size()) * 16; }
    Value get(std::int64_t a) const {
        const auto k = static_cast<std::size_t>((a - 1) / 16);
        return ((s[k] >> ((a - 1) % 16)) & 1u) != 0;
    }
    void set(std::int64_t a, Value v) const {
        const auto k = static_cast<std::size_t>((a - 1) / 16);
        const auto bit = static_cast<std::uint16_t>(1u << ((a - 1) % 16));
        // The whole word is read, changed in one bit and written back, so the 15 neighbouring
        // elements keep their values.
        if (v) {
            s[k] = static_cast<std::uint16_t>(s[k] | bit);
        } else {
            // ~bit is computed as an int with its upper bits set; the cast keeps only the 16 bits
            // of the word.
            s[k] = static_cast<std::uint16_t>(s[k] & ~bit);
        }
    }
    static Value zero() { return false; }
};

// Both ends are included. Number 0, negative numbers and the -kFar that element returns on
// overflow all fail the test.
template <class V>
bool holds(const V& v, std::int64_t a) {
    return a >= 1 && a <= v.count();
}

// Copies `length` elements from src numbers s0 ... to dst numbers d0 ...: destination numbers
// outside dst are skipped; a source number outside src writes the zero value when `zero_fill`
// (a read from the image), and is skipped otherwise (a write from a buffer).
template <class Src, class Dst>
void copy_run(const Src& src, std::int64_t s0, const Dst& dst, std::int64_t d0,
              std::int64_t length, bool zero_fill) {
    // The start numbers may come straight from a caller, so they are bounded before any
    // arithmetic; the subtractions and the sums with k below rely on it.
    s0 = bounded(s0);
    d0 = bounded(d0);
    length = std::min(length, kFar);
    // The offsets are cut to those that land inside dst, so the loop needs no destination test.
    // With d0 = -1, length = 5 and 2 elements in dst, lo = 2 and hi = min(5, 4) = 4, and offsets 2
    // and 3 write elements 1 and 2. If lo >= hi nothing is copied.
    const std::int64_t lo = std::max<std::int64_t>(0, 1 - d0);
    const std::int64_t hi = std::min(length, dst.count() - d0 + 1);
    // Elements go one at a time in rising order. If both views cover the same memory and the
    // destination starts a little later, values already copied are read again.
    for (std::int64_t k = lo; k < hi; ++k) {
        const std::int64_t a = s0 + k;
        // The source is tested for each element because a missing one needs different treatment in
        // the two directions, while its destination is already known to exist.
        if (holds(src, a)) {
            dst.set(d0 + k, src.get(a));
        } else if (zero_fill) {
            dst.set(d0 + k, Dst::zero());
        }
    }
}

// The run starts at (ix, iy) and follows the element numbers, so a length that passes the end of
// the line continues into the next one. Past the end of the image the buffer receives zeros.
template <class Img, class Buf>
void read_line(const Img& img, std::int64_t ny, const Buf& buf, std::int64_t ix, std::int64_t iy,
               std::int64_t& position, std::int64_t length, bool correct) {
    // The correction comes before the length test, so the caller's position is changed even when
    // nothing is copied. Without the correction a position below 1 stays and the leading elements
    // are dropped: position -1 with length 5 puts the 3rd to 5th elements of the run into buffer
    // elements 1 to 3.
    if (correct && position <= 0) position = 1;
    if (length <= 0) return;
    copy_run(img, element(ix, iy, ny), buf, position, length, true);
}

// The mirror of read_line, with the image as destination. The position is always corrected here,
// and a buffer that ends early leaves the remaining image elements as they were instead of zeroing
// them.
template <class Img, class Buf>
void write_line(const Img& img, std::int64_t ny, const Buf& buf, std::int64_t ix,
                std::int64_t iy, std::int64_t& position, std::int64_t length) {
    if (position <= 0) position = 1;
    if (length <= 0) return;
    copy_run(buf, position, img, element(ix, iy, ny), length, false);
}

// Lines ix1 ... ix2, elements iy1 ... iy2, packed line after line from buffer position 1.
template <bool Reading, class Img, class Buf>
void window(const Img& img, std::int64_t ny, const Buf& buf, std::int64_t ix1, std::int64_t iy1,
            std::int64_t ix2, std::int64_t iy2) {
    // An inverted range is an empty window, not one with its corners swapped. The test also
    // guarantees a width of at least 1 for the division below.
    if (ix2 < ix1 || iy2 < iy1) return;
    std::int64_t width = 0;
    if (__builtin_sub_overflow(iy2, iy1, &width) || width >= kFar) return;
    width += 1;
    // This keeps the loop short even for an enormous ix2. A buffer of 10 elements and a width of 4
    // give 10 / 4 + 1 = 3 lines, starting at 1, 5 and 9, the last of them cut off by the end of
    // the buffer.
    const std::int64_t lines_max = buf.count() / width + 1;  // later lines start beyond the buffer
    std::int64_t lines = 0;
    if (__builtin_sub_overflow(ix2, ix1, &lines)) lines = kFar;
    lines = std::min(lines + 1, lines_max);
    for (std::int64_t k = 0; k < lines; ++k) {
        // The position depends only on k, so a line that lies partly or wholly outside the image
        // still takes up its full width in the buffer and later lines keep their places.
        const std::int64_t position = 1 + k * width;
        const std::int64_t a = element(ix1 + k, iy1, ny);
        // The choice has to be made at compile time: the source view has const elements, and the
        // branch for the other direction would not compile against it.
        if constexpr (Reading) {
            copy_run(img, a, buf, position, width, true);
        } else {
            copy_run(buf, position, img, a, width, false);
        }
    }
}

// Both ends are included and count elements of the view: for complex data 2 ... 3 clears four
// doubles, and for bits 5 ... 20 clears parts of two words and leaves the other bits alone. After
// clamping, last < first clears nothing.
template <class V>
void zero_range(const V& v, std::int64_t first, std::int64_t last) {
    first = std::max<std::int64_t>(first, 1);
    last = std::min(last, v.count());
    for (std::int64_t a = first; a <= last; ++a) v.set(a, V::zero());
}

// The integer part of a real position, far outside for values that are not numbers.
std::int64_t ifloor(double v) {
    // The comparison is written negated so that a NaN, which fails every comparison, takes the
    // early return. The limit also keeps the value well inside the 64-bit range, where the cast is
    // defined.
    if (!(std::abs(v) < 1e18)) return -kFar;
    // floor rather than the cast alone, because a cast rounds towards zero: -0.5 must give -1, not
    // 0.
    return static_cast<std::int64_t>(std::floor(v));
}

// The four elements of the bilinear pairs around (x, y): the numbers of (i, j) and (i + 1, j),
// when 1 <= i < nx, 1 <= j < ny and all four lie in an image of `count` elements.
bool pairs_at(double x, double y, std::int64_t nx, std::int64_t ny, std::int64_t count,
              std::int64_t& a, std::int64_t& b) {
    const std::int64_t i = ifloor(x);
    const std::int64_t j = ifloor(y);
    if (!(i >= 1 && i < nx && j >= 1 && j < ny)) return false;
    a = element(i, j, ny);
    b = element(i + 1, j, ny);
    // The size is tested as well because the span may hold fewer than nx * ny elements. a + 1 and
    // b + 1 are the neighbours at j + 1.
    return a >= 1 && a + 1 <= count && b >= 1 && b + 1 <= count;
}

}  // namespace

// ---- doubles --------------------------------------------------------------------------------------

void rea_rpixel(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                double& value, const std::int64_t& ix, const std::int64_t& iy) {
    (void)nx;
    const Plain<const double> img{image};
    // Only the element number decides whether the pixel exists. nx plays no part, so a line beyond
    // nx is still read if the span is long enough.
    const std::int64_t a = element(ix, iy, ny);
    value = holds(img, a) ? img.get(a) : 0.0;
}

void rea_wpixel(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                const double& value, const std::int64_t& ix, const std::int64_t& iy) {
    (void)nx;
    const Plain<double> img{image};
    const std::int64_t a = element(ix, iy, ny);
    // A pixel outside the span is ignored, and the caller gets no sign of it.
    if (holds(img, a)) img.set(a, value);
}

void rea_rline(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
               std::span<double> buffer, const std::int64_t& ix, const std::int64_t& iy,
               std::int64_t& position, const std::int64_t& length) {
    (void)nx;
    // The final true lets read_line raise a position below 1 to 1 and hand it back. The byte and
    // bit versions do the same; the complex and 16-bit ones do not.
    read_line(Plain<const double>{image}, ny, Plain<double>{buffer}, ix, iy, position, length, true);
}

void rea_wline(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
               std::span<const double> buffer, const std::int64_t& ix, const std::int64_t& iy,
               std::int64_t& position, const std::int64_t& length) {
    (void)nx;
    write_line(Plain<double>{image}, ny, Plain<const double>{buffer}, ix, iy, position, length);
}

void rea_rwindow(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                 std::span<double> buffer, const std::int64_t& ix1, const std::int64_t& iy1,
                 const std::int64_t& ix2, const std::int64_t& iy2) {
    (void)nx;
    window<true>(Plain<const double>{image}, ny, Plain<double>{buffer}, ix1, iy1, ix2, iy2);
}

void rea_wwindow(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                 std::span<const double> buffer, const std::int64_t& ix1, const std::int64_t& iy1,
                 const std::int64_t& ix2, const std::int64_t& iy2) {
    (void)nx;
    window<false>(Plain<double>{image}, ny, Plain<const double>{buffer}, ix1, iy1, ix2, iy2);
}

void rea_zero(std::span<double> image, const std::int64_t& first, const std::int64_t& last) {
    zero_range(Plain<double>{image}, first, last);
}

void rea_ripixel(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                 double& value, const double& x, const double& y) {
    // Set before the position test, so a point without four neighbours reads as 0.
    value = 0.0;
    std::int64_t a = 0, b = 0;
    if (!pairs_at(x, y, nx, ny, static_cast<std::int64_t>(image.size()), a, b)) return;
    // Each subspan holds the pair at j and j + 1, the first for line i and the second for line i +
    // 1. The full x and y are passed on, not their fractional parts.
    intprreal(image.subspan(static_cast<std::size_t>(a - 1), 2),
              image.subspan(static_cast<std::size_t>(b - 1), 2), x, y, value);
}

void rea_wipixel(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                 const double& value, const double& x, const double& y) {
    std::int64_t a = 0, b = 0;
    // If any of the four neighbours is missing the image stays unchanged; no part of the value is
    // written to those that do exist.
    if (!pairs_at(x, y, nx, ny, static_cast<std::int64_t>(image.size()), a, b)) return;
    intpwreal(image.subspan(static_cast<std::size_t>(a - 1), 2),
              image.subspan(static_cast<std::size_t>(b - 1), 2), x, y, value);
}

// ---- complex --------------------------------------------------------------------------------------

void com_rpixel(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                double& re, double& im, const std::int64_t& ix, const std::int64_t& iy) {
    (void)nx;
    const Complex<const double> img{image};
    const std::int64_t a = element(ix, iy, ny);
    // Outside the image both parts become 0, so the caller never keeps an old re or im.
    const auto v = holds(img, a) ? img.get(a) : Complex<const double>::zero();
    re = v.first;
    im = v.second;
}

void com_wpixel(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                const double& re, const double& im, const std::int64_t& ix, const std::int64_t& iy) {
    (void)nx;
    const Complex<double> img{image};
    const std::int64_t a = element(ix, iy, ny);
    if (holds(img, a)) img.set(a, {re, im});
}

void com_rline(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
               std::span<double> buffer, const std::int64_t& ix, const std::int64_t& iy,
               std::int64_t& position, const std::int64_t& length) {
    (void)nx;
    // With false, a position below 1 is neither corrected nor written back, and the elements
    // falling before the buffer are lost. Position and length count complex elements: position 3
    // starts at buffer[4].
    read_line(Complex<const double>{image}, ny, Complex<double>{buffer}, ix, iy, position, length,
              false);
}

void com_wline(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
               std::span<const double> buffer, const std::int64_t& ix, const std::int64_t& iy,
               std::int64_t& position, const std::int64_t& length) {
    (void)nx;
    // Unlike com_rline, this does correct a position below 1 and returns 1 to the caller.
    write_line(Complex<double>{image}, ny, Complex<const double>{buffer}, ix, iy, position, length);
}

void com_rwindow(std::span<const double> image, const std::int64_t& nx, const std::int64_t& ny,
                 std::span<double> buffer, const std::int64_t& ix1, const std::int64_t& iy1,
                 const std::int64_t& ix2, const std::int64_t& iy2) {
    (void)nx;
    window<true>(Complex<const double>{image}, ny, Complex<double>{buffer}, ix1, iy1, ix2, iy2);
}

void com_wwindow(std::span<double> image, const std::int64_t& nx, const std::int64_t& ny,
                 std::span<const double> buffer, const std::int64_t& ix1, const std::int64_t& iy1,
                 const std::int64_t& ix2, const std::int64_t& iy2) {
    (void)nx;
    window<false>(Complex<double>{image}, ny, Complex<const double>{buffer}, ix1, iy1, ix2, iy2);
}

// first and last count complex elements, so both parts of each are cleared.
void com_zero(std::span<double> image, const std::int64_t& first, const std::int64_t& last) {
    zero_range(Complex<double>{image}, first, last);
}

// ---- 16-bit integers ------------------------------------------------------------------------------

void int_rpixel(std::span<const std::int16_t> image, const std::int64_t& nx,
                const std::int64_t& ny, std::int64_t& value, const std::int64_t& ix,
                const std::int64_t& iy) {
    (void)nx;
    const Plain<const std::int16_t> img{image};
    const std::int64_t a = element(ix, iy, ny);
    // The stored value is widened with its sign, so results lie in -32768 ... 32767.
    value = holds(img, a) ? img.get(a) : 0;
}

void int_wpixel(std::span<std::int16_t> image, const std::int64_t& nx, const std::int64_t& ny,
                const std::int64_t& value, const std::int64_t& ix, const std::int64_t& iy) {
    (void)nx;
    const Plain<std::int16_t> img{image};
    const std::int64_t a = element(ix, iy, ny);
    // A value outside the 16-bit range is not limited but wraps: 40000 is stored as 40000 - 65536
    // = -25536.
    if (holds(img, a)) img.set(a, static_cast<std::int16_t>(value));  // the low 16 bits
}

void int_rline(std::span<const std::int16_t> image, const std::int64_t& nx,
               const std::int64_t& ny, std::span<std::int16_t> buffer, const std::int64_t& ix,
               const std::int64_t& iy, std::int64_t& position, const std::int64_t& length) {
    (void)nx;
    // As in the complex version, a position below 1 is left alone and cuts off the start of the
    // run.
    read_line(Plain<const std::int16_t>{image}, ny, Plain<std::int16_t>{buffer}, ix, iy, position,
              length, false);
}

void int_wline(std::span<std::int16_t> image, const std::int64_t& nx, const std::int64_t& ny,
               std::span<const std::int16_t> buffer, const std::int64_t& ix,
               const std::int64_t& iy, std::int64_t& position, const std::int64_t& length) {
    (void)nx;
    write_line(Plain<std::int16_t>{image}, ny, Plain<const std::int16_t>{buffer}, ix, iy, position,
               length);
}

void int_rwindow(std::span<const std::int16_t> image, const std::int64_t& nx,
                 const std::int64_t& ny, std::span<std::int16_t> buffer, const std::int64_t& ix1,
                 const std::int64_t& iy1, const std::int64_t& ix2, const std::int64_t& iy2) {
    (void)nx;
    window<true>(Plain<const std::int16_t>{image}, ny, Plain<std::int16_t>{buffer}, ix1, iy1, ix2, iy2);
}

void int_wwindow(std::span<std::int16_t> image, const std::int64_t& nx, const std::int64_t& ny,
                 std::span<const std::int16_t> buffer, const std::int64_t& ix1,
                 const std::int64_t& iy1, const std::int64_t& ix2, const std::int64_t& iy2) {
    (void)nx;
    window<false>(Plain<std::int16_t>{image}, ny, Plain<const std::int16_t>{buffer}, ix1, iy1, ix2, iy2);
}

void int_zero(std::span<std::int16_t> image, const std::int64_t& first, const std::int64_t& last) {
    zero_range(Plain<std::int16_t>{image}, first, last);
}

// ---- bytes ----------------------------------------------------------------------------------------

void byt_rpixel(std::span<const std::uint8_t> image, const std::int64_t& nx,
                const std::int64_t& ny, std::int64_t& value, const std::int64_t& ix,
                const std::int64_t& iy) {
    (void)nx;
    const Plain<const std::uint8_t> img{image};
    const std::int64_t a = element(ix, iy, ny);
    // A single byte is read as signed: a stored 200 comes back as 200 - 256 = -56. byt_luttrans
    // and byt_sumi2 below take the same byte as 200.
    value = holds(img, a) ? static_cast<std::int8_t>(img.get(a)) : 0;
}

void byt_wpixel(std::span<std::uint8_t> image, const std::int64_t& nx, const std::int64_t& ny,
                const std::int64_t& value, const std::int64_t& ix, const std::int64_t& iy) {
    (void)nx;
    const Plain<std::uint8_t> img{image};
    const std::int64_t a = element(ix, iy, ny);
    // Both signed and unsigned inputs fit this way: -1 and 255 store the same byte, which
    // byt_rpixel returns as -1. 300 becomes 300 - 256 = 44.
    if (holds(img, a)) img.set(a, static_cast<std::uint8_t>(value));  // the low byte
}

void byt_rline(std::span<const std::uint8_t> image, const std::int64_t& nx,
               const std::int64_t& ny, std::span<std::uint8_t> buffer, const std::int64_t& ix,
               const std::int64_t& iy, std::int64_t& position, const std::int64_t& length) {
    (void)nx;
    // Lines and windows move the raw bytes; the signed reading applies only to byt_rpixel.
    read_line(Plain<const std::uint8_t>{image}, ny, Plain<std::uint8_t>{buffer}, ix, iy, position,
              length, true);
}

void byt_wline(std::span<std::uint8_t> image, const std::int64_t& nx, const std::int64_t& ny,
               std::span<const std::uint8_t> buffer, const std::int64_t& ix,
               const std::int64_t& iy, std::int64_t& position, const std::int64_t& length) {
    (void)nx;
    write_line(Plain<std::uint8_t>{image}, ny, Plain<const std::uint8_t>{buffer}, ix, iy, position,
               length);
}

void byt_rwindow(std::span<const std::uint8_t> image, const std::int64_t& nx,
                 const std::int64_t& ny, std::span<std::uint8_t> buffer, const std::int64_t& ix1,
                 const std::int64_t& iy1, const std::int64_t& ix2, const std::int64_t& iy2) {
    (void)nx;
    window<true>(Plain<const std::uint8_t>{image}, ny, Plain<std::uint8_t>{buffer}, ix1, iy1, ix2, iy2);
}

void byt_wwindow(std::span<std::uint8_t> image, const std::int64_t& nx, const std::int64_t& ny,
                 std::span<const std::uint8_t> buffer, const std::int64_t& ix1,
                 const std::int64_t& iy1, const std::int64_t& ix2, const std::int64_t& iy2) {
    (void)nx;
    window<false>(Plain<std::uint8_t>{image}, ny, Plain<const std::uint8_t>{buffer}, ix1, iy1, ix2, iy2);
}

void byt_zero(std::span<std::uint8_t> image, const std::int64_t& first, const std::int64_t& last) {
    zero_range(Plain<std::uint8_t>{image}, first, last);
}

namespace {

// nx*ny limited to the sizes of the arrays given, 0 for sizes below 1.
std::int64_t elements_of(std::int64_t nx, std::int64_t ny, std::size_t a, std::size_t b) {
    if (nx < 1 || ny < 1) return 0;
    std::int64_t n = 0;
    // An overflowing product only means more elements than any array has; the minimum below then
    // takes the smaller array size.
    if (__builtin_mul_overflow(nx, ny, &n)) n = kFar;
    return std::min({n, static_cast<std::int64_t>(a), static_cast<std::int64_t>(b)});
}

}  // namespace

// Value v is replaced by table[v - 1], so the table starts at value 1. Zero and values beyond the
// table pass through: with 3 entries, 2 becomes table[1] and 4 stays 4. Each element is read
// before its own place is written, so in and out may be the same array.
void byt_luttrans(std::span<const std::uint8_t> in, const std::int64_t& nx,
                  const std::int64_t& ny, std::span<std::uint8_t> out,
                  std::span<const std::int16_t> table) {
    const std::int64_t n = elements_of(nx, ny, in.size(), out.size());
    for (std::int64_t k = 0; k < n; ++k) {
        const std::uint8_t v = in[static_cast<std::size_t>(k)];
        if (v >= 1 && static_cast<std::size_t>(v) <= table.size()) {
            // Only the low byte of the 16-bit entry is kept, so an entry of 256 gives 0.
            out[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(table[v - 1u]);
        } else {
            out[static_cast<std::size_t>(k)] = v;
        }
    }
}

// The image is added to whatever sums already holds, so the caller must clear it before the first
// image. Elements of sums beyond nx * ny or beyond the input stay as they are.
void byt_sumi2(std::span<const std::uint8_t> in, const std::int64_t& nx, const std::int64_t& ny,
               std::span<std::int16_t> sums, std::string_view sign) {
    const std::int64_t n = elements_of(nx, ny, in.size(), sums.size());
    // Only the first character counts. An empty string, or one with a blank before the minus,
    // adds.
    const bool subtract = sign.starts_with("-");
    for (std::int64_t k = 0; k < n; ++k) {
        // Bytes count as 0 ... 255 here. The sum is formed as an int and then narrowed: 32700 +
        // 100 = 32800 is stored as -32736.
        const int v = in[static_cast<std::size_t>(k)];
        std::int16_t& s = sums[static_cast<std::size_t>(k)];
        s = static_cast<std::int16_t>(subtract ? s - v : s + v);  // wraps in 16 bits
    }
}

// ---- bits -----------------------------------------------------------------------------------------

void bit_rpixel(std::span<const std::uint16_t> image, const std::int64_t& nx,
                const std::int64_t& ny, std::int64_t& value, const std::int64_t& ix,
                const std::int64_t& iy) {
    (void)nx;
    const Bits<const std::uint16_t> img{image};
    const std::int64_t a = element(ix, iy, ny);
    // The whole && expression is the condition, so the bit is fetched only after holds has
    // accepted its number. A pixel outside the image gives 0, just like a cleared bit.
    value = holds(img, a) && img.get(a) ? 1 : 0;
}

void bit_wpixel(std::span<std::uint16_t> image, const std::int64_t& nx, const std::int64_t& ny,
                const std::int64_t& value, const std::int64_t& ix, const std::int64_t& iy) {
    (void)nx;
    const Bits<std::uint16_t> img{image};
    const std::int64_t a = element(ix, iy, ny);
    // Any value other than 0 sets the bit, negative ones included.
    if (holds(img, a)) img.set(a, value != 0);
}

void bit_rline(std::span<const std::uint16_t> image, const std::int64_t& nx,
               const std::int64_t& ny, std::span<std::uint16_t> buffer, const std::int64_t& ix,
               const std::int64_t& iy, std::int64_t& position, const std::int64_t& length) {
    (void)nx;
    // Position and length count bits, not words, and need no alignment: position 18 starts at bit
    // 1 of buffer[1].
    read_line(Bits<const std::uint16_t>{image}, ny, Bits<std::uint16_t>{buffer}, ix, iy, position,
              length, true);
}

void bit_wline(std::span<std::uint16_t> image, const std::int64_t& nx, const std::int64_t& ny,
               std::span<const std::uint16_t> buffer, const std::int64_t& ix,
               const std::int64_t& iy, std::int64_t& position, const std::int64_t& length) {
    (void)nx;
    // Bits next to the run in its first and last word keep their values, because each bit is set
    // on its own.
    write_line(Bits<std::uint16_t>{image}, ny, Bits<const std::uint16_t>{buffer}, ix, iy, position,
               length);
}

void bit_rwindow(std::span<const std::uint16_t> image, const std::int64_t& nx,
                 const std::int64_t& ny, std::span<std::uint16_t> buffer,
                 const std::int64_t& ix1, const std::int64_t& iy1, const std::int64_t& ix2,
                 const std::int64_t& iy2) {
    (void)nx;
    // Lines are packed without padding to whole words. With a width of 10 the second line starts
    // at position 11, which is bit 10 of buffer[0].
    window<true>(Bits<const std::uint16_t>{image}, ny, Bits<std::uint16_t>{buffer}, ix1, iy1, ix2, iy2);
}

void bit_wwindow(std::span<std::uint16_t> image, const std::int64_t& nx, const std::int64_t& ny,
                 std::span<const std::uint16_t> buffer, const std::int64_t& ix1,
                 const std::int64_t& iy1, const std::int64_t& ix2, const std::int64_t& iy2) {
    (void)nx;
    window<false>(Bits<std::uint16_t>{image}, ny, Bits<const std::uint16_t>{buffer}, ix1, iy1, ix2, iy2);
}

// The range counts bits from 1 and may begin or end inside a word.
void bit_zero(std::span<std::uint16_t> image, const std::int64_t& first, const std::int64_t& last) {
    zero_range(Bits<std::uint16_t>{image}, first, last);
}

// Here k counts from 0, the lowest bit, unlike the element numbers above, which start at 1. The
// result -1 separates an impossible k from a cleared bit.
std::int64_t ibit_read(const std::uint16_t& word, const std::int64_t& k) {
    if (k < 0 || k > 15) return -1;
    return (word >> k) & 1u;
}

void bit_set(std::uint16_t& word, const std::int64_t& k) {
    // A k outside 0 ... 15 leaves the word unchanged without notice; bit_clear and bit_flip do the
    // same.
    if (k < 0 || k > 15) return;
    word = static_cast<std::uint16_t>(word | (1u << k));
}

void bit_clear(std::uint16_t& word, const std::int64_t& k) {
    if (k < 0 || k > 15) return;
    // The mask has every bit set except k: for k = 3 the word 0x000F becomes 0x0007.
    word = static_cast<std::uint16_t>(word & ~(1u << k));
}

void bit_flip(std::uint16_t& word, const std::int64_t& k) {
    if (k < 0 || k > 15) return;
    // Flipping the same k twice restores the word.
    word = static_cast<std::uint16_t>(word ^ (1u << k));
}

}  // namespace kx
