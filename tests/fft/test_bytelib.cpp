// Pixel, line and window access by element type: bits, bytes, 16-bit integers, doubles and
// complex values, with the edges of lines, windows and arrays.
#include "fft/bytelib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace kx {
namespace {

using I64 = std::int64_t;

// One interface over the byte, 16-bit and double families, values as 64-bit integers.
template <class E, auto RP, auto WP, auto RL, auto WL, auto RW, auto WW, auto Z, bool ReadCorrects>
struct Family {
    using Elem = E;
    // Tells the shared test what a line read does with a buffer position below 1: true where it
    // writes back 1, false where it leaves the position alone and drops what falls before slot 1.
    static constexpr bool read_corrects = ReadCorrects;
    static I64 rpixel(const std::vector<E>& im, I64 nx, I64 ny, I64 ix, I64 iy) {
        // The double reader fills a double, and the cast back drops any fraction, so the shared
        // test keeps to whole numbers.
        if constexpr (std::is_same_v<E, double>) {
            double v = 0;
            RP(im, nx, ny, v, ix, iy);
            return static_cast<I64>(v);
        } else {
            I64 v = 0;
            RP(im, nx, ny, v, ix, iy);
            return v;
        }
    }
    static void wpixel(std::vector<E>& im, I64 nx, I64 ny, I64 v, I64 ix, I64 iy) {
        if constexpr (std::is_same_v<E, double>) {
            WP(im, nx, ny, static_cast<double>(v), ix, iy);
        } else {
            WP(im, nx, ny, v, ix, iy);
        }
    }
    // The position stays a reference through the wrapper so that a correction made by the line
    // read reaches the test.
    static void rline(const std::vector<E>& im, I64 nx, I64 ny, std::vector<E>& buf, I64 ix, I64 iy, I64& pos, I64 len) {
        RL(im, nx, ny, buf, ix, iy, pos, len);
    }
    static void wline(std::vector<E>& im, I64 nx, I64 ny, const std::vector<E>& buf, I64 ix, I64 iy, I64& pos, I64 len) {
        WL(im, nx, ny, buf, ix, iy, pos, len);
    }
    static void rwindow(const std::vector<E>& im, I64 nx, I64 ny, std::vector<E>& buf, I64 a, I64 b, I64 c, I64 d) {
        RW(im, nx, ny, buf, a, b, c, d);
    }
    static void wwindow(std::vector<E>& im, I64 nx, I64 ny, const std::vector<E>& buf, I64 a, I64 b, I64 c, I64 d) {
        WW(im, nx, ny, buf, a, b, c, d);
    }
    static void zero(std::vector<E>& im, I64 first, I64 last) { Z(im, first, last); }
};

using Rea = Family<double, rea_rpixel, rea_wpixel, rea_rline, rea_wline, rea_rwindow, rea_wwindow, rea_zero, true>;
using Int = Family<std::int16_t, int_rpixel, int_wpixel, int_rline, int_wline, int_rwindow, int_wwindow, int_zero, false>;
using Byt = Family<std::uint8_t, byt_rpixel, byt_wpixel, byt_rline, byt_wline, byt_rwindow, byt_wwindow, byt_zero, true>;

template <class F>
class ElementFamily : public ::testing::Test {};
using Families = ::testing::Types<Rea, Int, Byt>;
struct FamilyName {
    template <class F>
    static std::string GetName(int) {
        // A family that is neither Rea nor Int ends at the last return, so a new one needs its own
        // branch or its tests are listed as byt.
        if constexpr (std::is_same_v<F, Rea>) return "rea";
        if constexpr (std::is_same_v<F, Int>) return "int";
        return "byt";
    }
};
TYPED_TEST_SUITE(ElementFamily, Families, FamilyName);

// A 4 x 5 image whose element number a holds a.
template <class F>
std::vector<typename F::Elem> numbered() {
    std::vector<typename F::Elem> im(20);
    for (int a = 1; a <= 20; ++a) im[a - 1] = static_cast<typename F::Elem>(a);
    return im;
}

TYPED_TEST(ElementFamily, PixelsLinesWindowsAndZero) {
    using F = TypeParam;
    using E = typename F::Elem;
    const I64 nx = 4, ny = 5;
    auto im = numbered<F>();
    // Elements are numbered from 1 along the lines, a = (ix - 1) * ny + iy, so pixel (3,2) is
    // element 2 * 5 + 2 = 12.
    EXPECT_EQ(F::rpixel(im, nx, ny, 3, 2), 12);
    F::wpixel(im, nx, ny, -7, 2, 5);
    EXPECT_EQ(F::rpixel(im, nx, ny, 2, 5), -7);
    // Element 10 gets its own number back, because the later expectations again count on element a
    // holding a.
    F::wpixel(im, nx, ny, 10, 2, 5);

    // A line runs on in element-number order into the next image line.
    std::vector<E> buf(8, E{});
    // Positions count buffer slots from 1. Pixel (1,4) is element 4, so elements 4 ... 7 go to
    // slots 3 ... 6, which are indices 2 ... 5.
    I64 pos = 3;
    F::rline(im, nx, ny, buf, 1, 4, pos, 4);
    EXPECT_EQ(buf, (std::vector<E>{0, 0, 4, 5, 6, 7, 0, 0}));
    EXPECT_EQ(pos, 3);
    // Position 0: corrected to 1 (written back) or, where not corrected, that slot is skipped.
    buf.assign(8, E{});
    pos = 0;
    F::rline(im, nx, ny, buf, 2, 1, pos, 3);
    // The read starts at element 6. Corrected, 6, 7, 8 fill slots 1 ... 3; uncorrected they belong
    // to slots 0 ... 2, so 6 is lost and 7, 8 land in slots 1 and 2.
    if (F::read_corrects) {
        EXPECT_EQ(pos, 1);
        EXPECT_EQ(buf, (std::vector<E>{6, 7, 8, 0, 0, 0, 0, 0}));
    } else {
        EXPECT_EQ(pos, 0);
        EXPECT_EQ(buf, (std::vector<E>{7, 8, 0, 0, 0, 0, 0, 0}));
    }
    pos = -4;
    std::vector<E> line = {51, 52};
    auto w = im;
    // Unlike the read, the line write corrects its position in all three families: -4 comes back
    // as 1, and both values go to elements 19 and 20, the last of the image.
    F::wline(w, nx, ny, line, 4, 4, pos, 2);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(F::rpixel(w, nx, ny, 4, 4), 51);
    EXPECT_EQ(F::rpixel(w, nx, ny, 4, 5), 52);

    // Window of lines 2 ... 3, elements 2 ... 4: (2,2), (2,3), (2,4), (3,2), (3,3), (3,4).
    std::vector<E> win(6, E{});
    // The bounds are given as first line, first element, last line, last element, all inclusive.
    F::rwindow(im, nx, ny, win, 2, 2, 3, 4);
    EXPECT_EQ(win, (std::vector<E>{7, 8, 9, 12, 13, 14}));
    std::vector<E> blank(20, E{});
    F::wwindow(blank, nx, ny, win, 2, 2, 3, 4);
    for (I64 ix = 1; ix <= nx; ++ix)
        for (I64 iy = 1; iy <= ny; ++iy) {
            const bool in = ix >= 2 && ix <= 3 && iy >= 2 && iy <= 4;
            EXPECT_EQ(F::rpixel(blank, nx, ny, ix, iy), in ? (ix - 1) * ny + iy : 0) << ix << "," << iy;
        }

    // A window reaching beyond the image array reads 0 there and writes nothing beyond it;
    // a buffer shorter than the window takes what fits.
    std::vector<E> out(6, E{99});
    F::rwindow(im, nx, ny, out, 4, 4, 6, 5);
    EXPECT_EQ(out, (std::vector<E>{19, 20, 0, 0, 0, 0}));
    auto w2 = im;
    F::wwindow(w2, nx, ny, std::vector<E>{61, 62, 63, 64, 65, 66}, 4, 4, 6, 5);
    EXPECT_EQ(F::rpixel(w2, nx, ny, 4, 4), 61);
    EXPECT_EQ(F::rpixel(w2, nx, ny, 4, 5), 62);
    // 61 and 62 replaced elements 19 and 20; the other 18 must be unchanged, which shows that 63
    // ... 66 were dropped and not stored elsewhere.
    EXPECT_EQ(std::vector<E>(w2.begin(), w2.begin() + 18), std::vector<E>(im.begin(), im.begin() + 18));
    std::vector<E> small(3, E{});
    F::rwindow(im, nx, ny, small, 1, 1, 4, 5);
    EXPECT_EQ(small, (std::vector<E>{1, 2, 3}));
    // Pixels outside the array read 0 and are not written; an empty window does nothing.
    EXPECT_EQ(F::rpixel(im, nx, ny, 0, 1), 0);
    // Pixel (5,1) would be element 21, the first one past the 20 stored.
    EXPECT_EQ(F::rpixel(im, nx, ny, 5, 1), 0);
    auto w3 = im;
    F::wpixel(w3, nx, ny, 5, 5, 1);
    F::wpixel(w3, nx, ny, 5, 1, 0);
    // The first line, 3, comes after the last, 2, so this window is empty.
    F::wwindow(w3, nx, ny, win, 3, 1, 2, 4);
    EXPECT_EQ(w3, im);

    // The range is inclusive and cut to the array: 18 ... 30 clears elements 18 ... 20, and -3 ...
    // 2 clears 1 and 2.
    F::zero(im, 18, 30);
    F::zero(im, -3, 2);
    EXPECT_EQ(im, (std::vector<E>{0, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 0, 0, 0}));
}

TEST(ElementWidths, SignExtensionAndTruncation) {
    std::vector<std::uint8_t> b(4);
    I64 v = 0;
    b[0] = 200;
    // Bytes are read as signed numbers, so 200 comes back as 200 - 256 = -56.
    byt_rpixel(b, 2, 2, v, 1, 1);
    EXPECT_EQ(v, -56);
    // A write keeps the low 8 bits: 300 - 256 = 44, and -1 is stored as 255, which reads as -1
    // again.
    for (auto [in, stored, back] : {std::tuple{I64{300}, 44, I64{44}}, {I64{-1}, 255, I64{-1}}, {I64{127}, 127, I64{127}}}) {
        byt_wpixel(b, 2, 2, in, 2, 1);
        EXPECT_EQ(b[2], stored);
        byt_rpixel(b, 2, 2, v, 2, 1);
        EXPECT_EQ(v, back);
    }
    std::vector<std::int16_t> s(4);
    // The same with 16 bits: 70000 - 65536 = 4464, and -32769 + 65536 = 32767.
    for (auto [in, back] : {std::pair{I64{70000}, I64{4464}}, {I64{-32769}, I64{32767}}, {I64{-5}, I64{-5}}}) {
        int_wpixel(s, 2, 2, in, 1, 2);
        int_rpixel(s, 2, 2, v, 1, 2);
        EXPECT_EQ(v, back) << in;
    }
}

TEST(ElementAccess, ComplexPairsMoveTogether) {
    const I64 nx = 3, ny = 4;
    std::vector<double> im(2 * nx * ny);
    for (std::size_t k = 0; k < im.size(); k += 2) {
        // Complex element a occupies doubles 2a - 2 and 2a - 1 and holds (a, -a), so a swapped or
        // split pair shows in the sign.
        im[k] = static_cast<double>(k / 2 + 1);
        im[k + 1] = -static_cast<double>(k / 2 + 1);
    }
    double re = 0, imag = 0;
    com_rpixel(im, nx, ny, re, imag, 2, 3);
    EXPECT_EQ(re, 7);
    EXPECT_EQ(imag, -7);
    auto w = im;
    com_wpixel(w, nx, ny, 0.5, 1.5, 3, 4);
    EXPECT_EQ(w[22], 0.5);
    EXPECT_EQ(w[23], 1.5);

    std::vector<double> win(8, 9.0);
    com_rwindow(im, nx, ny, win, 2, 3, 3, 4);
    EXPECT_EQ(win, (std::vector<double>{7, -7, 8, -8, 11, -11, 12, -12}));
    std::vector<double> blank(2 * nx * ny, 0.0);
    com_wwindow(blank, nx, ny, win, 2, 3, 3, 4);
    EXPECT_EQ(blank[12], 7);
    EXPECT_EQ(blank[23], -12);
    // Each pair written is (a, -a) and cancels, so the sum stays 0 unless half a pair is lost or
    // misplaced.
    EXPECT_EQ(std::accumulate(blank.begin(), blank.end(), 0.0), 0);

    // The line read does not correct its position; the line write does.
    std::vector<double> buf(4, 9.0);
    I64 pos = 0;
    com_rline(im, nx, ny, buf, 1, 1, pos, 2);
    EXPECT_EQ(pos, 0);
    // Element 1 was meant for slot 0 and is dropped; element 2 goes to slot 1, and the second slot
    // keeps its 9s.
    EXPECT_EQ(buf, (std::vector<double>{2, -2, 9, 9}));
    com_wline(w, nx, ny, buf, 1, 1, pos, 1);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(w[0], 2);
    EXPECT_EQ(w[1], -2);

    // The range counts complex elements, so 2 ... 3 clears doubles 2 ... 5 and leaves the pairs on
    // either side.
    com_zero(w, 2, 3);
    EXPECT_EQ((std::vector<double>(w.begin(), w.begin() + 8)), (std::vector<double>{2, -2, 0, 0, 0, 0, 4, -4}));
}

TEST(ElementAccess, BitsPackedSixteenToAWord) {
    const I64 ny = 16;
    std::vector<std::uint16_t> im(4, 0);
    bit_wpixel(im, 4, ny, 1, 1, 17);  // element 17: bit 0 of word 2
    EXPECT_EQ(im[1], 1);
    I64 v = -1;
    bit_rpixel(im, 4, ny, v, 1, 17);
    EXPECT_EQ(v, 1);
    bit_rpixel(im, 4, ny, v, 1, 16);
    EXPECT_EQ(v, 0);
    bit_wpixel(im, 4, ny, -3, 2, 16);  // element 32: bit 15 of word 2
    EXPECT_EQ(im[1], 0x8001);
    bit_wpixel(im, 4, ny, 0, 1, 17);
    EXPECT_EQ(im[1], 0x8000);

    // A 5 x 7 image with element a set when a % 3 == 0; a window as one continuous bit stream.
    const I64 nx = 5, n7 = 7;
    std::vector<std::uint16_t> b(3, 0);
    for (I64 a = 1; a <= 35; ++a)
        if (a % 3 == 0) bit_wpixel(b, nx, n7, 1, (a - 1) / n7 + 1, (a - 1) % n7 + 1);
    // Starting from set bits shows both that clear pixels are written as 0 and that the word
    // behind the 12 window bits is left alone.
    std::vector<std::uint16_t> win(2, 0xFFFF);
    bit_rwindow(b, nx, n7, win, 2, 3, 4, 6);  // 3 lines of 4 bits
    I64 k = 0;
    for (I64 ix = 2; ix <= 4; ++ix)
        for (I64 iy = 3; iy <= 6; ++iy, ++k) {
            const I64 a = (ix - 1) * n7 + iy;
            // Bit 0 is pixel (2,3), element 10, and is clear; bit 2 is element 12 and is set. The
            // lines follow one another without padding.
            EXPECT_EQ((win[0] >> k) & 1, a % 3 == 0 ? 1 : 0) << ix << "," << iy;
        }
    EXPECT_EQ(win[1], 0xFFFF);
    std::vector<std::uint16_t> back(3, 0);
    bit_wwindow(back, nx, n7, win, 2, 3, 4, 6);
    for (I64 ix = 1; ix <= nx; ++ix)
        for (I64 iy = 1; iy <= n7; ++iy) {
            I64 got = 0, want = 0;
            bit_rpixel(back, nx, n7, got, ix, iy);
            bit_rpixel(b, nx, n7, want, ix, iy);
            EXPECT_EQ(got, ix >= 2 && ix <= 4 && iy >= 3 && iy <= 6 ? want : 0) << ix << "," << iy;
        }

    // Lines: the buffer position counts bits; 0 becomes 1.
    std::vector<std::uint16_t> lb(2, 0);
    I64 pos = 0;
    bit_rline(b, nx, n7, lb, 1, 1, pos, 6);  // elements 1 ... 6: bits 3 and 6 set
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(lb[0], 0b100100);
    pos = 15;
    bit_rline(b, nx, n7, lb, 1, 1, pos, 6);  // stream positions 15 ... 20: bits 16 and 19
    EXPECT_EQ(lb[0], 0b100100);
    // Elements 1 and 2, both clear, take the last two bits of the first word; elements 3 ... 6 go
    // on in bits 0 ... 3 of the second.
    EXPECT_EQ(lb[1], 0b1001);
    std::vector<std::uint16_t> z(3, 0xFFFF);
    // Elements 10 ... 16 are bits 9 ... 15 of the first word, and 17 ... 20 are bits 0 ... 3 of
    // the second.
    bit_zero(z, 10, 20);
    EXPECT_EQ(z[0], 0x01FF);
    EXPECT_EQ(z[1], 0xFFF0);
}

TEST(ElementAccess, BitPrimitives) {
    std::uint16_t w = 15;
    bit_clear(w, 3);
    EXPECT_EQ(w, 7);
    w = 15;
    bit_set(w, 4);
    EXPECT_EQ(w, 31);
    bit_flip(w, 9);
    bit_flip(w, 9);
    EXPECT_EQ(w, 31);
    bit_flip(w, 0);
    EXPECT_EQ(w, 30);
    // Bit numbers run from 0 to 15. Outside that range a read returns -1 and the three changing
    // calls leave the word as it is.
    for (I64 k : {-1, 16, 99}) {
        EXPECT_EQ(ibit_read(w, k), -1);
        bit_set(w, k);
        bit_clear(w, k);
        bit_flip(w, k);
        EXPECT_EQ(w, 30);
    }
    EXPECT_EQ(ibit_read(w, 0), 0);
    EXPECT_EQ(ibit_read(w, 4), 1);
    w = 0x8000;
    EXPECT_EQ(ibit_read(w, 15), 1);
}

TEST(ElementAccess, InterpolatedDoubles) {
    const I64 nx = 3, ny = 4;
    std::vector<double> im = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    double v = -1;
    rea_ripixel(im, nx, ny, v, 1.5, 1.5);
    EXPECT_DOUBLE_EQ(v, (1 + 2 + 5 + 6) / 4.0);
    rea_ripixel(im, nx, ny, v, 2.25, 3.5);
    EXPECT_DOUBLE_EQ(v, 0.75 * 7.5 + 0.25 * 11.5);
    // The interpolation needs a neighbour on the next line and at the next position, so x = nx and
    // y = ny give 0 just as coordinates below 1 do.
    for (auto [x, y] : {std::pair{3.0, 1.5}, {1.5, 4.0}, {0.5, 1.5}, {-0.5, 2.0}}) {
        v = -1;
        rea_ripixel(im, nx, ny, v, x, y);
        EXPECT_EQ(v, 0) << x << "," << y;
    }
    std::vector<double> z(12, 0.0);
    rea_wipixel(z, nx, ny, 4, 1.5, 1.5);
    EXPECT_EQ(z, (std::vector<double>{1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}));
    rea_wipixel(z, nx, ny, 4, 3.0, 1.5);
    EXPECT_DOUBLE_EQ(std::accumulate(z.begin(), z.end(), 0.0), 4);
    // nx and ny larger than the array: nothing beyond it is read or written.
    rea_ripixel(std::span<const double>(im).first(10), nx, ny, v, 2.5, 3.5);
    // This point needs elements 7, 8, 11 and 12, but the span ends at 10; the result is 0, not a
    // partial average.
    EXPECT_EQ(v, 0);
}

TEST(ElementAccess, ByteTablesAndSums) {
    std::vector<std::int16_t> table(255);
    for (int k = 1; k <= 255; ++k) table[k - 1] = static_cast<std::int16_t>(1000 + k);  // low byte (232 + k) mod 256
    std::vector<std::uint8_t> in = {1, 2, 255, 0, 24};
    std::vector<std::uint8_t> out(5, 7);
    byt_luttrans(in, 1, 5, out, table);
    // Byte k takes the low byte of entry k, counted from 1: 255 gives 1255 - 1024 = 231 and 24
    // gives 1024, low byte 0. Byte 0 has no entry.
    EXPECT_EQ(out, (std::vector<std::uint8_t>{233, 234, 231, 0, 0}));
    // In place, with a short table: bytes without an entry stay as they are.
    byt_luttrans(in, 5, 1, in, std::span<const std::int16_t>(table).first(2));
    EXPECT_EQ(in, (std::vector<std::uint8_t>{233, 234, 255, 0, 24}));

    std::vector<std::uint8_t> bytes = {200, 1, 0, 255};
    std::vector<std::int16_t> sums = {10, 32767, -5, 0};
    byt_sumi2(bytes, 2, 2, sums, "+");
    // Here the bytes count as unsigned, so 200 adds 200 and not -56. Sums wrap at 16 bits: 32767 +
    // 1 becomes -32768, and the subtraction below wraps back.
    EXPECT_EQ(sums, (std::vector<std::int16_t>{210, -32768, -5, 255}));
    byt_sumi2(bytes, 2, 2, sums, "-");
    EXPECT_EQ(sums, (std::vector<std::int16_t>{10, 32767, -5, 0}));
    byt_sumi2(bytes, 2, 2, sums, "-");
    EXPECT_EQ(sums[0], -190);
}

}  // namespace
}  // namespace kx
