// The image file pair on disk and the transfer of image data: layout, number formats, element
// conversion and the chunked transfers between the files and the caller's arrays.
#include "imagefile/imagedata_lib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/cpu_clones.h"
#include "base/io_clib.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "imagefile/imagelib.h"

// Moves image elements and header blocks between files and arrays of doubles, singles or 64-bit
// integers, in chunks. A read turns VAX singles into the local format first, then reverses and
// converts each element in one pass; a write runs these steps in the opposite order. The
// per-location routines derive count and start from the header's sizes and hand over to the typed
// transfers, while the in-place converters work on a caller's buffer and touch no file. A failed
// transfer sets num to 0; the number-format routines and dispatchers set ierr to 1. The assertion
// matters because byte reversal is tied to big-endian files alone.
static_assert(std::endian::native == std::endian::little, "the local number format is little-endian IEEE");

namespace kx {

namespace {

constexpr std::int64_t kOut = 6;

using i8 = std::int8_t;
using u8 = std::uint8_t;
using i16 = std::int16_t;
using u16 = std::uint16_t;
using i32 = std::int32_t;
using u32 = std::uint32_t;
using i64 = std::int64_t;
using u64 = std::uint64_t;

// The 24 blanks leave room for any 64-bit value, since the longest, -9223372036854775808, takes 20
// characters. If integer_to_text still reports an error, std::to_string supplies the digits, so a
// message does not lose its number.
std::string num_text(std::int64_t value) {
    std::string text(24, ' ');
    std::int64_t length = 0;
    std::int64_t ierr = 0;
    integer_to_text(value, text, length, ierr);
    if (ierr != 0) return std::to_string(value);
    return text.substr(0, static_cast<std::size_t>(length));
}

// The parts joined into one text.
std::string cat(std::initializer_list<std::string_view> parts) {
    // The sizes are added up first so that the text is allocated once. The characters are copied,
    // so temporaries such as num_text results in the caller's braces need to live only until cat
    // returns.
    std::size_t size = 0;
    for (std::string_view part : parts) size += part.size();
    std::string text;
    text.reserve(size);
    for (std::string_view part : parts) text.append(part);
    return text;
}

// Returns a view into the caller's characters, so it must not outlive them. Only blanks at the end
// are dropped; leading blanks stay, and an all-blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// One message: an empty line, then each line in free form.
void report(std::initializer_list<std::string_view> lines) {
    write_empty(kOut);
    for (std::string_view line : lines) write_free(kOut, line);
}

// True when the product fits into 64 bits. After a false result `out` holds the wrapped product
// and must not be used. The factors are passed by value, so a call may name one variable as factor
// and result, as mul_ok(n, 2, n) does.
bool mul_ok(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_mul_overflow(a, b, &out); }
bool add_ok(std::int64_t a, std::int64_t b, std::int64_t& out) { return !__builtin_add_overflow(a, b, &out); }

// ---- Values ---------------------------------------------------------------------------------------

#define KX_INLINE inline __attribute__((always_inline))
// The chunk conversions are built for AVX2 as well (KX_CLONES): byte reversal and the wider
// conversions vectorise only there.

template <typename T>
constexpr bool kFloating = std::is_floating_point_v<T>;

// Double to single precision: rounded to nearest; finite values beyond the single range are held
// at its largest magnitude, infinities and NaN stay as they are.
KX_INLINE float narrow_to_float(double x) {
    // Both limits are applied by selection rather than by early return, which keeps the
    // surrounding block loops easy to vectorise. For example 1e39 is held at about 3.4028235e38. A
    // NaN fails both comparisons and so passes through `held` unchanged.
    constexpr double kMax = std::numeric_limits<float>::max();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    double held = x > kMax ? kMax : x;
    held = held < -kMax ? -kMax : held;
    // An infinity has been pulled down to the largest finite value by the two selections above, so
    // the original x is picked again here.
    return static_cast<float>(std::fabs(x) == kInf ? x : held);
}

// A floating-point value as an integer of type Dst: truncated toward zero, held at Dst's range,
// NaN 0.
template <typename Dst>
KX_INLINE Dst float_to_integer(double x) {
    // The value is limited before the cast, because casting a double that does not fit the integer
    // type is undefined. All these targets fit into a 32-bit signed integer, which serves as the
    // common intermediate. For an unsigned byte 300.7 gives 255 and -3.9 gives 0; for a signed
    // byte -3.9 gives -3. NaN slips through both limits, since its comparisons are false, and is
    // turned into 0 by the t == t test.
    if constexpr (sizeof(Dst) < 4 || std::is_same_v<Dst, std::int32_t>) {
        constexpr double kLo = static_cast<double>(std::numeric_limits<Dst>::min());
        constexpr double kHi = static_cast<double>(std::numeric_limits<Dst>::max());
        double t = x < kLo ? kLo : x;
        t = t > kHi ? kHi : t;
        t = t == t ? t : 0.0;
        return static_cast<Dst>(static_cast<std::int32_t>(t));
    } else if constexpr (std::is_same_v<Dst, std::uint32_t>) {
        // The intermediate is 64 bits wide here, because values such as 3000000000 are valid for
        // the unsigned target but exceed a signed 32-bit integer.
        double t = x < 0.0 ? 0.0 : x;
        t = t > 4294967295.0 ? 4294967295.0 : t;
        t = t == t ? t : 0.0;
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(t));
    } else if constexpr (std::is_same_v<Dst, std::int64_t>) {
        // The largest 64-bit integer, 2^63 - 1, has no exact double and would round up to 2^63.
        // The upper test therefore uses >= 2^63, which keeps 2^63 itself away from the cast. The
        // lower test is a strict <, since -2^63 is exactly the smallest integer and casts
        // correctly.
        constexpr double kTwo63 = 9223372036854775808.0;
        if (!(x == x)) return 0;
        if (x >= kTwo63) return std::numeric_limits<std::int64_t>::max();
        if (x < -kTwo63) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(x);
    } else {
        static_assert(std::is_same_v<Dst, std::uint64_t>);
        constexpr double kTwo64 = 18446744073709551616.0;
        if (!(x > 0.0)) return 0;  // NaN, zero and negative values
        // The test is >= 2^64 for the same reason as in the signed case: the largest target value
        // rounds up to 2^64 as a double, so 2^64 itself must already be held.
        if (x >= kTwo64) return std::numeric_limits<std::uint64_t>::max();
        return static_cast<std::uint64_t>(x);
    }
}

// One value from type Src to type Dst by the rules of the element conversion.
template <typename Src, typename Dst>
KX_INLINE Dst convert_value(Src x) {
    // Equal types return the value untouched, without limits or rounding. The remaining cases are
    // picked at compile time by whether the target, the source or neither is floating point, so no
    // type test is left inside the loops.
    if constexpr (std::is_same_v<Src, Dst>) {
        return x;
    } else if constexpr (kFloating<Dst>) {
        if constexpr (std::is_same_v<Dst, float> && std::is_same_v<Src, double>) {
            return narrow_to_float(x);
        } else if constexpr (std::is_same_v<Dst, float> && sizeof(Src) == 8) {
            // Going through double rounds twice, which can differ from a direct conversion. The
            // integer 2^60 + 2^36 + 1 first loses its last 1 in the double, then lies exactly
            // halfway between two singles and becomes 2^60; a direct conversion would give 2^60 +
            // 2^37. Replacing this by a single cast would change such results.
            return static_cast<float>(static_cast<double>(x));  // 64-bit integers through double
        } else {
            return static_cast<Dst>(x);
        }
    } else if constexpr (kFloating<Src>) {
        // Widening a single to double is exact, so one version of float_to_integer serves both
        // floating-point sources.
        return float_to_integer<Dst>(static_cast<double>(x));
    } else {
        constexpr auto kLo = std::numeric_limits<Dst>::min();
        constexpr auto kHi = std::numeric_limits<Dst>::max();
        // When the whole source range fits the target, for example an unsigned byte into a 16-bit
        // integer, the limits are dropped at compile time and a plain cast remains.
        if constexpr (std::in_range<Dst>(std::numeric_limits<Src>::min()) &&
                      std::in_range<Dst>(std::numeric_limits<Src>::max())) {
            return static_cast<Dst>(x);
        } else {
            // std::cmp_less and std::cmp_greater compare by mathematical value whatever the signs
            // of the two types; a plain < could turn a negative source into a large unsigned
            // number. For an unsigned byte -5 gives 0 and 300 gives 255; for a signed byte 200
            // gives 127.
            if (std::cmp_less(x, kLo)) return kLo;
            if (std::cmp_greater(x, kHi)) return kHi;
            return static_cast<Dst>(x);
        }
    }
}

// Maps an element size to the unsigned integer of that size, which carries the raw bits while
// their bytes are reversed. The general template has no definition, so an element of another size
// than 1, 2, 4 or 8 bytes fails to compile.
template <std::size_t N>
struct BitsOf;
template <>
struct BitsOf<1> { using type = std::uint8_t; };
template <>
struct BitsOf<2> { using type = std::uint16_t; };
template <>
struct BitsOf<4> { using type = std::uint32_t; };
template <>
struct BitsOf<8> { using type = std::uint64_t; };
template <typename T>
using Bits = typename BitsOf<sizeof(T)>::type;

// In the 16-bit case the operands are promoted to int, so the cast back is what drops the surplus
// high bits: 0x1234 gives 0x123400 | 0x12 = 0x123412, cut to 0x3412.
template <typename U>
KX_INLINE U byte_reversed(U v) {
    if constexpr (sizeof(U) == 1) return v;
    else if constexpr (sizeof(U) == 2) return static_cast<U>(static_cast<std::uint16_t>(v << 8 | v >> 8));
    else if constexpr (sizeof(U) == 4) return __builtin_bswap32(v);
    else return __builtin_bswap64(v);
}

// The element of type T at p (any alignment), its bytes reversed first with Swap.
template <typename T, bool Swap>
KX_INLINE T load_element(const std::byte* p) {
    Bits<T> bits;
    std::memcpy(&bits, p, sizeof bits);
    // The reversal works on the integer bits before they are taken as a T, so a floating-point
    // value with its bytes still in the wrong order is never formed.
    if constexpr (Swap) bits = byte_reversed(bits);
    return std::bit_cast<T>(bits);
}

// The mirror of load_element: the value is in its final type on entry, its bits are taken as an
// integer and reversed last. The copy by memcpy lets p have any alignment.
template <typename T, bool Swap>
KX_INLINE void store_element(std::byte* p, T value) {
    Bits<T> bits = std::bit_cast<Bits<T>>(value);
    if constexpr (Swap) bits = byte_reversed(bits);
    std::memcpy(p, &bits, sizeof bits);
}

// ---- Kernels --------------------------------------------------------------------------------------
// The inner loops run over blocks of a fixed length, so that the compiler vectorises them at every
// optimisation level; the rest of a run is done element by element.

constexpr std::size_t kBlock = 64;

// Converts n file elements into out. For n = 150 two blocks of 64 run first and the last 22 values
// follow singly. Because of __restrict the two areas must not overlap; a conversion within one
// array goes through convert_in_place instead.
template <typename Src, typename Dst, bool Swap>
KX_INLINE void decode_run(const std::byte* __restrict in, Dst* __restrict out, std::size_t n) {
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        const std::byte* p = in + i * sizeof(Src);
        Dst* q = out + i;
        for (std::size_t k = 0; k < kBlock; ++k)
            q[k] = convert_value<Src, Dst>(load_element<Src, Swap>(p + k * sizeof(Src)));
    }
    for (; i < n; ++i) out[i] = convert_value<Src, Dst>(load_element<Src, Swap>(in + i * sizeof(Src)));
}

// Same block scheme as decode_run, but each value is converted to the file's type before it is
// reversed, since the byte order belongs to the type that lies in the file. Here too the two areas
// must not overlap.
template <typename Src, typename Dst, bool Swap>
KX_INLINE void encode_run(const Src* __restrict in, std::byte* __restrict out, std::size_t n) {
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        const Src* p = in + i;
        std::byte* q = out + i * sizeof(Dst);
        for (std::size_t k = 0; k < kBlock; ++k)
            store_element<Dst, Swap>(q + k * sizeof(Dst), convert_value<Src, Dst>(p[k]));
    }
    for (; i < n; ++i) store_element<Dst, Swap>(out + i * sizeof(Dst), convert_value<Src, Dst>(in[i]));
}

template <typename Src, typename Dst>
KX_INLINE void decode_as(const std::byte* in, Dst* out, std::size_t n, bool swap) {
    // The run-time flag selects one of two compiled loops, so it is tested once a run and not once
    // an element. Single-byte elements have no byte order and take the loop without reversal.
    if (swap && sizeof(Src) > 1) decode_run<Src, Dst, true>(in, out, n);
    else decode_run<Src, Dst, false>(in, out, n);
}

template <typename Src, typename Dst>
KX_INLINE void encode_as(const Src* in, std::byte* out, std::size_t n, bool swap) {
    if (swap && sizeof(Dst) > 1) encode_run<Src, Dst, true>(in, out, n);
    else encode_run<Src, Dst, false>(in, out, n);
}

// File elements (signed type S, unsigned type U) of one element type.
template <typename S, typename U, typename Dst>
KX_INLINE void decode_integer(const std::byte* in, Dst* out, std::size_t n, bool is_unsigned, bool swap) {
    // The flag decides how the same file bits are read: the byte 0xC8 is 200 as U and -56 as S.
    if (is_unsigned) decode_as<U, Dst>(in, out, n, swap);
    else decode_as<S, Dst>(in, out, n, swap);
}

template <typename S, typename U, typename Src>
KX_INLINE void encode_integer(const Src* in, std::byte* out, std::size_t n, bool is_unsigned, bool swap) {
    // On the way to the file the flag decides the range at which values are held: for single bytes
    // 200 stays 200 as U but becomes 127 as S, and -5 becomes 0 as U but stays -5 as S.
    if (is_unsigned) encode_as<Src, U>(in, out, n, swap);
    else encode_as<Src, S>(in, out, n, swap);
}

// ---- In-place element conversion ------------------------------------------------------------------

bool room_ok(std::span<std::byte> data, std::int64_t count, std::size_t width) {
    // A negative count is refused before the cast, which would turn it into a huge unsigned
    // number. Dividing the size by the width avoids a product that could overflow; 10 bytes with
    // width 4 have room for 2 values. A count of 0 passes.
    return count >= 0 && static_cast<std::uint64_t>(count) <= data.size() / width;
}

void report_count(std::string_view routine, std::int64_t count) {
    report({cat({"**ERROR: More values than the array holds (", routine, ")"}),
            cat({"         Count = ", num_text(count)})});
}

// count values of type Src at the start of data become count values of type Dst there, through
// two small buffers: narrowing runs forward, widening backward, so every value is read before its
// bytes are overwritten.
template <typename Src, typename Dst>
void convert_in_place(std::span<std::byte> data, std::int64_t count, std::string_view routine) {
    // The array must hold the values in both their old and their new form, so the wider type
    // decides. Turning 100 bytes into doubles needs 800 bytes of data, although the source fills
    // only 100. On a bad count the data stay as they were, and the message is the only sign of it.
    if (!room_ok(data, count, std::max(sizeof(Src), sizeof(Dst)))) {
        report_count(routine, count);
        return;
    }
    constexpr std::size_t kStep = 1024;
    std::array<Src, kStep> in{};
    std::array<Dst, kStep> out{};
    std::byte* base = data.data();
    const auto n = static_cast<std::size_t>(count);
    // Converts elements first to first + m - 1. The whole block is copied out before anything is
    // written back, so overlap of source and result within one block does no harm; only the order
    // of the blocks matters.
    auto step = [&](std::size_t first, std::size_t m) {
        std::memcpy(in.data(), base + first * sizeof(Src), m * sizeof(Src));
        for (std::size_t k = 0; k < m; ++k) out[k] = convert_value<Src, Dst>(in[k]);
        std::memcpy(base + first * sizeof(Dst), out.data(), m * sizeof(Dst));
    };
    // With a result no wider than the source, a block ends at byte (first + m) * sizeof(Dst),
    // which is never past byte (first + m) * sizeof(Src), where the values not yet read begin.
    // Running forward is therefore right, also for equal sizes.
    if constexpr (sizeof(Dst) <= sizeof(Src)) {
        for (std::size_t first = 0; first < n; first += kStep) step(first, std::min(kStep, n - first));
    } else {
        // A widened block reaches past its own source, so the last values go first. For 1500
        // values from 2 to 8 bytes, the first step takes elements 476 to 1499 and writes bytes
        // 3808 to 11999, while the unread source lies in bytes 0 to 951. The second step takes the
        // remaining 476. Running forward would overwrite values before they are read.
        for (std::size_t end = n; end > 0;) {
            const std::size_t m = std::min(kStep, end);
            end -= m;
            step(end, m);
        }
    }
}

template <typename S, typename U, typename Dst>
void convert_integer_source(std::span<std::byte> data, std::int64_t count, bool is_unsigned,
                            std::string_view routine) {
    // Here the flag describes the values already in the array; the result type is fixed.
    if (is_unsigned) convert_in_place<U, Dst>(data, count, routine);
    else convert_in_place<S, Dst>(data, count, routine);
}

template <typename Src, typename S, typename U>
void convert_integer_target(std::span<std::byte> data, std::int64_t count, bool is_unsigned,
                            std::string_view routine) {
    // Here the flag describes the result: it selects the range at which values are held, while the
    // source type is fixed.
    if (is_unsigned) convert_in_place<Src, U>(data, count, routine);
    else convert_in_place<Src, S>(data, count, routine);
}

// ---- Number formats -------------------------------------------------------------------------------

// The formats of a conversion, or false with ierr 1 after the message; `active` false when
// nothing is to be done.
bool conversion_formats(std::int64_t from, std::int64_t to_given, std::string_view routine,
                        std::int64_t& to, bool& active, std::int64_t& ierr) {
    ierr = 0;
    active = false;
    // A target below 1 stands for the local format; callers go on with the resolved `to`, not with
    // the argument they were given.
    to = to_given < 1 ? kLocalRealType : to_given;
    // A source format of 0 or equal formats mean there is nothing to convert. This counts as
    // success with `active` left false, and it is decided before the formats are checked against
    // the known ones.
    if (from == 0 || from == to) return true;
    for (std::int64_t format : {from, to}) {
        if (!is_known_realtype(format)) {
            report({cat({"**ERROR: Unknown floating point type (", routine, ")"}),
                    cat({"         Floating point type = ", num_text(format)})});
            ierr = 1;
            return false;
        }
    }
    active = true;
    return true;
}

template <typename U>
KX_INLINE void reverse_run(std::byte* data, std::size_t n) {
    // Each element is loaded completely before it is stored to the same place, so the work can be
    // done in the array itself. The blocks have the same fixed length as in decode_run.
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        std::byte* p = data + i * sizeof(U);
        for (std::size_t k = 0; k < kBlock; ++k)
            store_element<U, true>(p + k * sizeof(U), load_element<U, false>(p + k * sizeof(U)));
    }
    for (; i < n; ++i) store_element<U, true>(data + i * sizeof(U), load_element<U, false>(data + i * sizeof(U)));
}

// n values of 2, 4 or 8 bytes, each with its bytes reversed in place.
KX_CLONES void reverse_values_2(std::byte* data, std::size_t n) { reverse_run<std::uint16_t>(data, n); }
KX_CLONES void reverse_values_4(std::byte* data, std::size_t n) { reverse_run<std::uint32_t>(data, n); }
KX_CLONES void reverse_values_8(std::byte* data, std::size_t n) { reverse_run<std::uint64_t>(data, n); }

// Picks the compiled routine by element size. Every U that is not 2 or 4 bytes wide falls to the
// 8-byte routine, so U must be a 2-, 4- or 8-byte type.
template <typename U>
void reverse_values(std::byte* data, std::size_t n) {
    if constexpr (sizeof(U) == 2) reverse_values_2(data, n);
    else if constexpr (sizeof(U) == 4) reverse_values_4(data, n);
    else reverse_values_8(data, n);
}

using GroupConverter = void (*)(void*);

// n single-precision values through a converter of 8-byte groups (two values each).
void convert_float_groups(std::byte* data, std::size_t n, GroupConverter convert) {
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) convert(data + 4 * i);
    // With an odd n one value is left over. It is converted in a group of its own, filled up with
    // zeros, because handing its address to the converter would also change the 4 bytes after the
    // data. For n = 5 the groups start at bytes 0 and 8, and the value at byte 16 takes this path;
    // only its 4 bytes are copied back.
    if (i < n) {
        std::array<std::byte, 8> group{};
        std::memcpy(group.data(), data + 4 * i, 4);
        convert(group.data());
        std::memcpy(data + 4 * i, group.data(), 4);
    }
}

// The converter of single-precision values between two different known formats.
GroupConverter float_converter(std::int64_t from, std::int64_t to) {
    // The two formats must be known and different, which the callers check first. The chain does
    // not test this: each return names only the case it looks for and takes the other format for
    // granted, so equal formats would still yield a converter.
    if (from == kRealTypeVax) return to == kRealTypeBigEndian ? fvax_to_fsun_ : fvax_to_fdec_;
    if (to == kRealTypeVax) return from == kRealTypeBigEndian ? fsun_to_fvax_ : fdec_to_fvax_;
    return from == kRealTypeBigEndian ? fsun_to_fdec_ : fdec_to_fsun_;
}

// Integers: reversed exactly when one side is big-endian (VAX integers are little-endian).
bool integers_reversed(std::int64_t from, std::int64_t to) {
    return (from == kRealTypeBigEndian) != (to == kRealTypeBigEndian);
}

template <typename U>
void conv_integers(std::int64_t from, std::int64_t to_given, std::span<std::byte> data, std::int64_t count,
                   std::int64_t& ierr, std::string_view routine) {
    std::int64_t to = 0;
    bool active = false;
    if (!conversion_formats(from, to_given, routine, to, active, ierr)) return;
    // The count is checked even when no conversion is needed, so a count beyond the array gives
    // ierr 1 whatever the formats are.
    if (!room_ok(data, count, sizeof(U))) {
        report_count(routine, count);
        ierr = 1;
        return;
    }
    // VAX to little-endian is an active conversion that changes no integer, so being active is not
    // enough to reverse. Big-endian to either of the others, and back, does reverse.
    if (active && integers_reversed(from, to)) reverse_values<U>(data.data(), static_cast<std::size_t>(count));
}

// Only gives the message. Callers add their own failure signal: ierr 1 in conv_fp_type_real8, num
// 0 in the transfers.
void refuse_vax_double() {
    report({"**ERROR: VAX double precision data cannot be converted (CONV_FP_TYPE_REAL8)"});
}

// ---- Transfers ------------------------------------------------------------------------------------

void warn_unknown_data_format() {
    report({"**WARNING: Incorrect floating point type",
            cat({"           Trying to use local floating point type = ", num_text(kLocalRealType)}),
            "           but KORVEX commands can crash or may go wrong",
            "           (READ_DATA_FROM_FILE)"});
    write_empty(kOut);
}

// Only warns and does not end the read: the caller then takes the header as being in the local
// format and goes on.
void warn_unknown_header_format(std::int64_t found) {
    report({"**WARNING: Incorrect floating point type found. The",
            "           file was probably not created by KORVEX.",
            cat({"           Floating point type found in file       = ", num_text(found)}),
            cat({"           Trying to use local floating point type = ", num_text(kLocalRealType)}),
            "           but KORVEX commands can crash or may go wrong",
            "           (READ_DATA_FROM_FILE)"});
    write_empty(kOut);
}

}  // namespace

namespace imagedata_detail {

// The kernel copies into and out of a page-aligned buffer several times faster than into one a
// few bytes past a page start, which is where a vector's storage lands.
std::byte* chunk_buffer(const std::string& name, const std::string& routine) {
    struct Aligned {
        std::byte* data = nullptr;
        ~Aligned() {
            // Storage from the aligned form of operator new[] must be given back through the form
            // with the same alignment. The destructor runs when the thread ends, which is what
            // releases the buffer.
            if (data != nullptr) ::operator delete[](data, std::align_val_t{kChunkAlignment});
        }
    };
    // Each thread gets one buffer, made at its first call and shared by all its reads and writes.
    // The contents therefore last only until the next transfer on the same thread, and the pointer
    // must not be handed to another thread that outlives this one.
    thread_local Aligned buffer;
    if (buffer.data == nullptr) {
        buffer.data = static_cast<std::byte*>(
            ::operator new[](static_cast<std::size_t>(kChunkBytes), std::align_val_t{kChunkAlignment}, std::nothrow));
        // The nothrow form reports a failed allocation as a null pointer instead of an exception,
        // so that ea_buf can deal with it. The size passed to it is counted in 8-byte units; name
        // and routine are used for nothing else.
        if (buffer.data == nullptr) ea_buf(kChunkBytes / 8, name, routine);
        std::memset(buffer.data, 0, static_cast<std::size_t>(kChunkBytes));
    }
    return buffer.data;
}

}  // namespace imagedata_detail

namespace {

bool is_single_precision(ElementType type) { return type == ElementType::kReal || type == ElementType::kComp; }

// Checks the count of a transfer against its array; false after the message.
bool transfer_count_ok(std::int64_t n, std::size_t room, ElementType type, std::string_view routine) {
    const std::string who = cat({"(", routine, ")"});
    // This test comes first because the next one casts n to an unsigned type, where a negative
    // value would look like a huge count.
    if (n < 1) {
        report({cat({"**ERROR: Incorrect number of values ", who}), cat({"         Number of values = ", num_text(n)})});
        return false;
    }
    if (static_cast<std::uint64_t>(n) > room) {
        report({cat({"**ERROR: Data array too small ", who}),
                cat({"         Values requested = ", num_text(n)}),
                cat({"         Array size       = ", num_text(static_cast<std::int64_t>(room))})});
        return false;
    }
    // The header loops of the transfers run n / kHeaderBlockWords times and would silently drop an
    // incomplete block: 300 words would move only the first 256.
    if (type == ElementType::kHead && n % kHeaderBlockWords != 0) {
        report({cat({"**ERROR: Header words come in blocks of 256 ", who}),
                cat({"         Number of words = ", num_text(n)})});
        return false;
    }
    return true;
}

// Section count and start element of location loc; false on sizes below 1 or overflow.
bool location_extent(const std::int64_t& loc, const Idat& idat, std::string_view type, std::int64_t& count,
                     std::int64_t& start) {
    // Works in elements, not pixels. For a 64 by 64 COMP image at location 3 the count is 64 * 64
    // * 2 = 8192 and the start (3 - 1) * 8192 + 1 = 16385. This assumes that all sections of the
    // file have the same size and type as this one.
    const std::int64_t ixlp = idat.idat(13);
    const std::int64_t iylp = idat.idat(14);
    count = 0;
    start = 0;
    if (ixlp < 1 || iylp < 1) return false;
    std::int64_t n = 0;
    if (!mul_ok(ixlp, iylp, n)) return false;
    // Only COMP is treated specially. An unknown type is counted like a one-element pixel and not
    // refused, so that refusal is left to the callers: read_data_as makes it for reads,
    // write_imag_as before it calls here.
    if (element_type_of(type) == ElementType::kComp && !mul_ok(n, 2, n)) return false;
    if (!data_element_position(loc, n, start)) return false;
    count = n;
    return true;
}

void report_unknown_write_type(std::string_view type) {
    report({cat({"**ERROR: Unknown image format/TYPE (WRITE_DATA_TO_FILE) : ", trimmed(type)}),
            "         Please check if the header is corrupt"});
}

void report_location_size(const Idat& idat, std::string_view routine) {
    report({cat({"**ERROR: Incorrect image size (", routine, ")"}),
            cat({"         IXLP = ", num_text(idat.idat(13))}),
            cat({"         IYLP = ", num_text(idat.idat(14))})});
}

}  // namespace

// ---- Layout ---------------------------------------------------------------------------------------

ElementType element_type_of(std::string_view type) {
    // The comparison is case-sensitive, so "real" is unknown, while "REAL  " with blanks at its
    // end is accepted.
    const std::string_view t = trimmed(type);
    if (t == "PACK") return ElementType::kPack;
    if (t == "INTG") return ElementType::kIntg;
    if (t == "LONG") return ElementType::kLong;
    if (t == "REAL") return ElementType::kReal;
    if (t == "COMP") return ElementType::kComp;
    if (t == "DBLE") return ElementType::kDble;
    if (t == "LRGE") return ElementType::kLrge;
    if (t == "HEAD") return ElementType::kHead;
    return ElementType::kUnknown;
}

// HEAD is a valid element type for a transfer but not for image pixels, so it is excluded here
// along with unknown texts.
bool is_image_element_type(std::string_view type) {
    const ElementType t = element_type_of(type);
    return t != ElementType::kHead && t != ElementType::kUnknown;
}

// For COMP this is the size of one of the two parts, so a pixel takes element_size *
// elements_per_pixel = 4 * 2 = 8 bytes. An unknown type gives 0, which callers must catch before
// dividing by it or looping on it.
std::int64_t element_size(ElementType type) {
    switch (type) {
        case ElementType::kPack: return 1;
        case ElementType::kIntg: return 2;
        case ElementType::kLong:
        case ElementType::kReal:
        case ElementType::kComp:
        case ElementType::kHead: return 4;
        case ElementType::kDble:
        case ElementType::kLrge: return 8;
        case ElementType::kUnknown: break;
    }
    return 0;
}

std::int64_t elements_per_pixel(ElementType type) { return type == ElementType::kComp ? 2 : 1; }

bool is_known_realtype(std::int64_t realtype) {
    return realtype == kRealTypeVax || realtype == kRealTypeLittleEndian || realtype == kRealTypeBigEndian;
}

std::string_view realtype_name(std::int64_t realtype) {
    if (realtype == kRealTypeVax) return "VAX";
    if (realtype == kRealTypeLittleEndian) return "DEC/RISC";
    if (realtype == kRealTypeBigEndian) return "SUN/Stardent";
    return "";
}

// The count is in elements: 100 by 50 gives 5000, or 10000 for COMP. The product is formed in a
// local variable, so that after an overflow count is still 0 and not a wrapped number.
bool section_element_count(const std::int64_t& ixlp, const std::int64_t& iylp, std::string_view type,
                           std::int64_t& count) {
    count = 0;
    if (!is_image_element_type(type) || ixlp < 1 || iylp < 1) return false;
    std::int64_t n = 0;
    if (!mul_ok(ixlp, iylp, n) || !mul_ok(n, elements_per_pixel(element_type_of(type)), n)) return false;
    count = n;
    return true;
}

// Positions start at 1, so location 3 with 4096 units a section begins at (3 - 1) * 4096 + 1 =
// 8193. The unit is whatever count is given in; the same formula serves elements, words and bytes.
// As position is cleared before loc and count are read, it must not be the same variable as either
// of them.
bool data_element_position(const std::int64_t& loc, const std::int64_t& count, std::int64_t& position) {
    position = 0;
    std::int64_t p = 0;
    if (loc < 1 || count < 1 || !mul_ok(loc - 1, count, p) || !add_ok(p, 1, p)) return false;
    position = p;
    return true;
}

// The section size is turned into bytes before the position is formed, because positions count
// from 1 and cannot simply be multiplied. A 64 by 64 INTG section has 8192 bytes, so location 3
// starts at byte 16385.
bool data_byte_position(const std::int64_t& loc, const std::int64_t& ixlp, const std::int64_t& iylp,
                        std::string_view type, std::int64_t& position) {
    position = 0;
    std::int64_t count = 0, bytes = 0, p = 0;
    if (!section_element_count(ixlp, iylp, type, count)) return false;
    if (!mul_ok(count, element_size(element_type_of(type)), bytes)) return false;
    if (!data_element_position(loc, bytes, p)) return false;
    position = p;
    return true;
}

// A block count below 1 is taken as one block per location. With two blocks of 256 words each,
// location 3 starts at word (3 - 1) * 512 + 1 = 1025.
bool header_word_position(const std::int64_t& loc, const std::int64_t& nblocks, std::int64_t& position) {
    position = 0;
    std::int64_t words = 0, p = 0;
    if (!mul_ok(std::max<std::int64_t>(nblocks, 1), kHeaderBlockWords, words)) return false;
    if (!data_element_position(loc, words, p)) return false;
    position = p;
    return true;
}

bool header_byte_position(const std::int64_t& loc, const std::int64_t& nblocks, std::int64_t& position) {
    position = 0;
    std::int64_t bytes = 0, p = 0;
    if (!mul_ok(std::max<std::int64_t>(nblocks, 1), kHeaderBlockBytes, bytes)) return false;
    if (!data_element_position(loc, bytes, p)) return false;
    position = p;
    return true;
}

// ---- Number formats -------------------------------------------------------------------------------

void conv_fp_type_int2(const std::int64_t& from, const std::int64_t& to, std::span<std::byte> data,
                       const std::int64_t& count, std::int64_t& ierr) {
    // Reversing bytes does not depend on the sign, so one unsigned type per width serves signed
    // and unsigned values alike. The count is in values, not bytes.
    conv_integers<std::uint16_t>(from, to, data, count, ierr, "CONV_FP_TYPE_INT2");
}

void conv_fp_type_int4(const std::int64_t& from, const std::int64_t& to, std::span<std::byte> data,
                       const std::int64_t& count, std::int64_t& ierr) {
    conv_integers<std::uint32_t>(from, to, data, count, ierr, "CONV_FP_TYPE_INT4");
}

void conv_fp_type_int8(const std::int64_t& from, const std::int64_t& to, std::span<std::byte> data,
                       const std::int64_t& count, std::int64_t& ierr) {
    conv_integers<std::uint64_t>(from, to, data, count, ierr, "CONV_FP_TYPE_INT8");
}

void conv_fp_type_real4(const std::int64_t& from, const std::int64_t& to_given, std::span<std::byte> data,
                        const std::int64_t& count, std::int64_t& ierr) {
    constexpr std::string_view kWho = "CONV_FP_TYPE_REAL4";
    std::int64_t to = 0;
    bool active = false;
    if (!conversion_formats(from, to_given, kWho, to, active, ierr)) return;
    if (!room_ok(data, count, 4)) {
        report_count(kWho, count);
        ierr = 1;
        return;
    }
    if (!active) return;
    const auto n = static_cast<std::size_t>(count);
    // Big- and little-endian IEEE singles differ only in their byte order, so a reversal is
    // enough. A VAX single differs in its format as well and goes through the group converters.
    // Since `active` implies two known, different formats, the precondition of float_converter
    // holds.
    if (from != kRealTypeVax && to != kRealTypeVax) reverse_values<std::uint32_t>(data.data(), n);
    else convert_float_groups(data.data(), n, float_converter(from, to));
}

void conv_fp_type_real8(const std::int64_t& from, const std::int64_t& to_given, std::span<std::byte> data,
                        const std::int64_t& count, std::int64_t& ierr) {
    constexpr std::string_view kWho = "CONV_FP_TYPE_REAL8";
    std::int64_t to = 0;
    bool active = false;
    if (!conversion_formats(from, to_given, kWho, to, active, ierr)) return;
    if (!room_ok(data, count, 8)) {
        report_count(kWho, count);
        ierr = 1;
        return;
    }
    if (!active) return;
    // There is no VAX converter for doubles, so the data are left unchanged and ierr is 1.
    // Integers and singles have no such limit.
    if (from == kRealTypeVax || to == kRealTypeVax) {
        refuse_vax_double();
        ierr = 1;
        return;
    }
    reverse_values<std::uint64_t>(data.data(), static_cast<std::size_t>(count));
}

void conv_fp_type_imag(const std::int64_t& from, const std::int64_t& to, std::string_view type,
                       std::span<std::byte> data, const std::int64_t& count, std::int64_t& ierr) {
    ierr = 0;
    switch (element_type_of(type)) {
        // Single bytes look the same in every format, so nothing is done; count and formats are
        // not checked either.
        case ElementType::kPack: return;
        case ElementType::kIntg: conv_fp_type_int2(from, to, data, count, ierr); return;
        case ElementType::kLong: conv_fp_type_int4(from, to, data, count, ierr); return;
        case ElementType::kLrge: conv_fp_type_int8(from, to, data, count, ierr); return;
        case ElementType::kReal: conv_fp_type_real4(from, to, data, count, ierr); return;
        case ElementType::kComp: {
            std::int64_t values = 0;
            // For COMP the count is in complex values, so 100 means 200 singles. When doubling
            // overflows, -1 is passed on, which conv_fp_type_real4 refuses as a bad count once a
            // conversion is asked for.
            if (!mul_ok(count, 2, values)) values = -1;
            conv_fp_type_real4(from, to, data, values, ierr);
            return;
        }
        case ElementType::kDble: conv_fp_type_real8(from, to, data, count, ierr); return;
        // HEAD is refused because a header mixes integers, reals and text; conv_fp_type_head
        // converts it slot by slot.
        case ElementType::kHead:
        case ElementType::kUnknown: break;
    }
    report({"**ERROR: Incorrect KORVEX format (CONV_FP_TYPE_IMAG)",
            cat({"         Format = ", trimmed(type)})});
    ierr = 1;
}

void conv_fp_type_head(HeadWords& words, const std::int64_t& from, const std::int64_t& to_given,
                       const bool& print) {
    const std::int64_t to = to_given < 1 ? kLocalRealType : to_given;
    // Returns without a message when nothing is to be done and also when a format is unknown, so a
    // caller who needs to tell these cases apart must check the formats beforehand.
    if (from == 0 || from == to || !is_known_realtype(from) || !is_known_realtype(to)) return;
    if (print) {
        struct Note {
            std::int64_t from, to;
            std::string_view format, conversion;
        };
        // The rows cover all six ordered pairs of the three formats, so a conversion that gets
        // this far matches one row and gives one message.
        static constexpr Note kNotes[] = {
            {kRealTypeVax, kRealTypeLittleEndian, "VAX", "VAX to DEC/Risc"},
            {kRealTypeVax, kRealTypeBigEndian, "VAX", "VAX to Sun/Stardent"},
            {kRealTypeLittleEndian, kRealTypeVax, "DEC/RISC", "DEC/Risc to VAX"},
            {kRealTypeLittleEndian, kRealTypeBigEndian, "DEC/RISC", "DEC/Risc to Sun/Stardent"},
            {kRealTypeBigEndian, kRealTypeVax, "SUN/Stardent", "Sun/Stardent to VAX"},
            {kRealTypeBigEndian, kRealTypeLittleEndian, "SUN/Stardent", "Sun/Stardent to DEC/RISC"},
        };
        for (const Note& note : kNotes) {
            if (note.from != from || note.to != to) continue;
            report({cat({"**WARNING: Images have ", note.format, " format"}),
                    cat({"           Am using ", note.conversion, " conversion"})});
        }
    }
    const bool swap_integers = integers_reversed(from, to);
    const bool ieee_only = from != kRealTypeVax && to != kRealTypeVax;
    const GroupConverter convert = float_converter(from, to);
    for (std::int64_t k = 1; k <= kIdatSlots; ++k) {
        // The REALTYPE word must be readable before the format is known, so it stays out of the
        // conversion. After a read it still names the format of the file although the other slots
        // are now local, and read_imag relies on this to interpret the image data.
        if (k == kIdatSlotRealtype) continue;
        std::uint32_t& word = words[static_cast<std::size_t>(k - 1)];
        switch (idat_slot_type(k)) {
            case IdatType::INTG:
                if (swap_integers) word = __builtin_bswap32(word);
                break;
            case IdatType::REAL:
                if (ieee_only) {
                    word = __builtin_bswap32(word);
                } else {
                    // The converter works on two singles at once, so the one word is put into a
                    // zero-filled group; otherwise the conversion would spill into the next header
                    // slot. The second half is thrown away.
                    std::array<std::byte, 8> group{};
                    std::memcpy(group.data(), &word, 4);
                    convert(group.data());
                    std::memcpy(&word, group.data(), 4);
                }
                break;
            // Text is a sequence of single bytes whose order is the same in each format; reversing
            // the word would turn ABCD into DCBA.
            case IdatType::CHAR: break;
        }
    }
}

// ---- Element converters ---------------------------------------------------------------------------


#define KX_CONVERTER(name) \
    void name(std::span<std::byte> data, const std::int64_t& count, const bool& is_unsigned)

// In this family the values in the array are replaced by their converted form. The converters
// report a bad count but return no error flag, which is why dispatch checks the count itself
// first. The flag applies to the narrower integer result here; the 64-bit source is signed in any
// case.
KX_CONVERTER(int8_to_byte) { convert_integer_target<i64, i8, u8>(data, count, is_unsigned, "INT8_TO_BYTE"); }
KX_CONVERTER(int8_to_int2) { convert_integer_target<i64, i16, u16>(data, count, is_unsigned, "INT8_TO_INT2"); }
KX_CONVERTER(int8_to_int4) { convert_integer_target<i64, i32, u32>(data, count, is_unsigned, "INT8_TO_INT4"); }
// With an integer source and a floating-point result the flag changes its meaning: it tells how
// the source is read, not how the result is held.
KX_CONVERTER(int8_to_real4) { convert_integer_source<i64, u64, float>(data, count, is_unsigned, "INT8_TO_REAL4"); }
KX_CONVERTER(int8_to_real8) { convert_integer_source<i64, u64, double>(data, count, is_unsigned, "INT8_TO_REAL8"); }
KX_CONVERTER(int4_to_byte) { convert_integer_target<i32, i8, u8>(data, count, is_unsigned, "INT4_TO_BYTE"); }
KX_CONVERTER(int4_to_int2) { convert_integer_target<i32, i16, u16>(data, count, is_unsigned, "INT4_TO_INT2"); }
KX_CONVERTER(int4_to_int8) { convert_integer_source<i32, u32, i64>(data, count, is_unsigned, "INT4_TO_INT8"); }
KX_CONVERTER(int4_to_real4) { convert_integer_source<i32, u32, float>(data, count, is_unsigned, "INT4_TO_REAL4"); }
KX_CONVERTER(int4_to_real8) { convert_integer_source<i32, u32, double>(data, count, is_unsigned, "INT4_TO_REAL8"); }
KX_CONVERTER(real8_to_byte) { convert_integer_target<double, i8, u8>(data, count, is_unsigned, "REAL8_TO_BYTE"); }
KX_CONVERTER(real8_to_int2) { convert_integer_target<double, i16, u16>(data, count, is_unsigned, "REAL8_TO_INT2"); }
KX_CONVERTER(real8_to_int4) { convert_integer_target<double, i32, u32>(data, count, is_unsigned, "REAL8_TO_INT4"); }
KX_CONVERTER(real8_to_int8) { convert_integer_target<double, i64, u64>(data, count, is_unsigned, "REAL8_TO_INT8"); }
// Both sides are floating point, so the flag has no effect. It stays in the parameter list so that
// the function fits the Converter pointer of the dispatch tables.
KX_CONVERTER(real8_to_real4) { (void)is_unsigned; convert_in_place<double, float>(data, count, "REAL8_TO_REAL4"); }
KX_CONVERTER(real4_to_byte) { convert_integer_target<float, i8, u8>(data, count, is_unsigned, "REAL4_TO_BYTE"); }
KX_CONVERTER(real4_to_int2) { convert_integer_target<float, i16, u16>(data, count, is_unsigned, "REAL4_TO_INT2"); }
KX_CONVERTER(real4_to_int4) { convert_integer_target<float, i32, u32>(data, count, is_unsigned, "REAL4_TO_INT4"); }
KX_CONVERTER(real4_to_int8) { convert_integer_target<float, i64, u64>(data, count, is_unsigned, "REAL4_TO_INT8"); }
KX_CONVERTER(real4_to_real8) { (void)is_unsigned; convert_in_place<float, double>(data, count, "REAL4_TO_REAL8"); }
KX_CONVERTER(byte_to_real4) { convert_integer_source<i8, u8, float>(data, count, is_unsigned, "BYTE_TO_REAL4"); }
KX_CONVERTER(byte_to_real8) { convert_integer_source<i8, u8, double>(data, count, is_unsigned, "BYTE_TO_REAL8"); }
KX_CONVERTER(byte_to_int4) { convert_integer_source<i8, u8, i32>(data, count, is_unsigned, "BYTE_TO_INT4"); }
KX_CONVERTER(byte_to_int8) { convert_integer_source<i8, u8, i64>(data, count, is_unsigned, "BYTE_TO_INT8"); }
KX_CONVERTER(int2_to_real4) { convert_integer_source<i16, u16, float>(data, count, is_unsigned, "INT2_TO_REAL4"); }
KX_CONVERTER(int2_to_real8) { convert_integer_source<i16, u16, double>(data, count, is_unsigned, "INT2_TO_REAL8"); }
KX_CONVERTER(int2_to_int4) { convert_integer_source<i16, u16, i32>(data, count, is_unsigned, "INT2_TO_INT4"); }
KX_CONVERTER(int2_to_int8) { convert_integer_source<i16, u16, i64>(data, count, is_unsigned, "INT2_TO_INT8"); }

#undef KX_CONVERTER
#undef KX_INLINE

namespace {

using Converter = void (*)(std::span<std::byte>, const std::int64_t&, const bool&);

// One dispatcher's converters by element type (PACK, INTG, LONG, REAL and COMP, DBLE, LRGE);
// nullptr where none is needed. `working` is the size of the memory side; `unsigned_file` marks
// the converters whose narrower integer side is the file's element, the only ones to which the
// unsigned flag applies.
struct DispatchRow {
    // The column order is shared with the switch and with kFileSize in dispatch, and with the
    // flags below. All of them must change together, or a type would be treated by another type's
    // converter.
    std::array<Converter, 6> convert;
    std::size_t working;
    std::array<bool, 6> unsigned_file;
};

void dispatch(const DispatchRow& row, std::string_view routine, std::span<std::byte> data,
              const std::int64_t& count, std::string_view type, const bool& is_unsigned, std::int64_t& ierr) {
    ierr = 0;
    // The value 6 is one past the last column and means no column was found; HEAD and unknown
    // types keep it and end in the error below.
    std::size_t column = 6;
    switch (element_type_of(type)) {
        case ElementType::kPack: column = 0; break;
        case ElementType::kIntg: column = 1; break;
        case ElementType::kLong: column = 2; break;
        case ElementType::kReal:
        // COMP shares the column of REAL and its count is not doubled, so it must include both
        // parts: 100 complex values are passed as 200. conv_fp_type_imag counts complex values
        // instead.
        case ElementType::kComp: column = 3; break;
        case ElementType::kDble: column = 4; break;
        case ElementType::kLrge: column = 5; break;
        case ElementType::kHead:
        case ElementType::kUnknown: break;
    }
    if (column == 6) {
        report({cat({"**ERROR: Incorrect KORVEX format (", routine, ")"}),
                cat({"         Format = ", trimmed(type)})});
        ierr = 1;
        return;
    }
    constexpr std::array<std::size_t, 6> kFileSize = {1, 2, 4, 4, 8, 8};
    // The larger of the memory and file element sizes decides, so 1000 PACK values for doubles
    // need 8000 bytes. This is checked also where no converter is needed, so that a bad count sets
    // ierr for every type.
    if (!room_ok(data, count, std::max(row.working, kFileSize[column]))) {
        report_count(routine, count);
        ierr = 1;
        return;
    }
    const Converter convert = row.convert[column];
    // The mask keeps the flag away from the caller's side, which is always signed or floating
    // point. Without it, turning the REAL value 1e19 into 64-bit integers with the flag set would
    // store an unsigned number that the caller sees as negative; with it the value is held at the
    // largest signed integer.
    if (convert != nullptr) convert(data, count, is_unsigned && row.unsigned_file[column]);
}

}  // namespace

void korvex_rdata_to_real8(std::span<std::byte> data, const std::int64_t& count, std::string_view type,
                           const bool& is_unsigned, std::int64_t& ierr) {
    static constexpr DispatchRow kRow{{byte_to_real8, int2_to_real8, int4_to_real8, real4_to_real8, nullptr, int8_to_real8},
                                      8, {true, true, true, false, false, true}};
    dispatch(kRow, "KORVEX_RDATA_TO_REAL8", data, count, type, is_unsigned, ierr);
}

void korvex_rdata_to_real4(std::span<std::byte> data, const std::int64_t& count, std::string_view type,
                           const bool& is_unsigned, std::int64_t& ierr) {
    static constexpr DispatchRow kRow{{byte_to_real4, int2_to_real4, int4_to_real4, nullptr, real8_to_real4, int8_to_real4},
                                      4, {true, true, true, false, false, true}};
    dispatch(kRow, "KORVEX_RDATA_TO_REAL4", data, count, type, is_unsigned, ierr);
}

void korvex_idata_to_int8(std::span<std::byte> data, const std::int64_t& count, std::string_view type,
                          const bool& is_unsigned, std::int64_t& ierr) {
    // LRGE needs no converter, so its bits are taken as they are and the flag does not matter. In
    // the REAL and DBLE columns it is false, because the result is the caller's signed integer.
    static constexpr DispatchRow kRow{{byte_to_int8, int2_to_int8, int4_to_int8, real4_to_int8, real8_to_int8, nullptr},
                                      8, {true, true, true, false, false, false}};
    dispatch(kRow, "KORVEX_IDATA_TO_INT8", data, count, type, is_unsigned, ierr);
}

void korvex_idata_to_int4(std::span<std::byte> data, const std::int64_t& count, std::string_view type,
                          const bool& is_unsigned, std::int64_t& ierr) {
    // LRGE is wider than the memory side, so its values are held at the signed 32-bit range:
    // 5000000000 becomes 2147483647. LONG is left as it is, so an unsigned file value above
    // 2147483647 appears as negative.
    static constexpr DispatchRow kRow{{byte_to_int4, int2_to_int4, nullptr, real4_to_int4, real8_to_int4, int8_to_int4},
                                      4, {true, true, false, false, false, false}};
    dispatch(kRow, "KORVEX_IDATA_TO_INT4", data, count, type, is_unsigned, ierr);
}

void real8_to_korvex_rdata(std::span<std::byte> data, const std::int64_t& count, std::string_view type,
                           const bool& is_unsigned, std::int64_t& ierr) {
    // On the way to the file the flag selects the unsigned range for each integer column, LRGE
    // included. The array must have room for 8 bytes a value, though the result may end up in only
    // its first part.
    static constexpr DispatchRow kRow{{real8_to_byte, real8_to_int2, real8_to_int4, real8_to_real4, nullptr, real8_to_int8},
                                      8, {true, true, true, false, false, true}};
    dispatch(kRow, "REAL8_TO_KORVEX_RDATA", data, count, type, is_unsigned, ierr);
}

void real4_to_korvex_rdata(std::span<std::byte> data, const std::int64_t& count, std::string_view type,
                           const bool& is_unsigned, std::int64_t& ierr) {
    // DBLE and LRGE values are wider than the singles they come from, so the array needs 8 bytes a
    // value here although the memory element has only 4.
    static constexpr DispatchRow kRow{{real4_to_byte, real4_to_int2, real4_to_int4, nullptr, real4_to_real8, real4_to_int8},
                                      4, {true, true, true, false, false, true}};
    dispatch(kRow, "REAL4_TO_KORVEX_RDATA", data, count, type, is_unsigned, ierr);
}

void int8_to_korvex_idata(std::span<std::byte> data, const std::int64_t& count, std::string_view type,
                          const bool& is_unsigned, std::int64_t& ierr) {
    static constexpr DispatchRow kRow{{int8_to_byte, int8_to_int2, int8_to_int4, int8_to_real4, int8_to_real8, nullptr},
                                      8, {true, true, true, false, false, false}};
    dispatch(kRow, "INT8_TO_KORVEX_IDATA", data, count, type, is_unsigned, ierr);
}

void int4_to_korvex_idata(std::span<std::byte> data, const std::int64_t& count, std::string_view type,
                          const bool& is_unsigned, std::int64_t& ierr) {
    // For LRGE the flag is masked, because int4_to_int8 applies it to its source, which is the
    // caller's signed memory. A -1 thus reaches the file as -1 and not as 4294967295. The same
    // holds for the REAL and DBLE columns.
    static constexpr DispatchRow kRow{{int4_to_byte, int4_to_int2, nullptr, int4_to_real4, int4_to_real8, int4_to_int8},
                                      4, {true, true, false, false, false, false}};
    dispatch(kRow, "INT4_TO_KORVEX_IDATA", data, count, type, is_unsigned, ierr);
}

// ---- Chunk conversion of the transfers ------------------------------------------------------------

namespace imagedata_detail {

// Gives 0 for an unknown type. A transfer loop would not advance with that, so the transfers
// refuse such types before they ask for the chunk size.
std::int64_t chunk_elements(ElementType type) {
    const std::int64_t size = element_size(type);
    return size > 0 ? kChunkBytes / size : 0;
}

// The count is in elements, both parts of a COMP pixel included, and a negative count is taken as
// 0. VAX singles must already have been turned into the local format, with swap false. HEAD and
// unknown types leave the output untouched.
KX_CLONES void decode_to_real8(const std::byte* file, double* out, std::int64_t n, ElementType type, bool is_unsigned,
                     bool swap) {
    const auto m = static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
    switch (type) {
        case ElementType::kPack: decode_integer<i8, u8>(file, out, m, is_unsigned, swap); break;
        case ElementType::kIntg: decode_integer<i16, u16>(file, out, m, is_unsigned, swap); break;
        case ElementType::kLong: decode_integer<i32, u32>(file, out, m, is_unsigned, swap); break;
        case ElementType::kReal:
        case ElementType::kComp: decode_as<float>(file, out, m, swap); break;
        case ElementType::kDble: decode_as<double>(file, out, m, swap); break;
        case ElementType::kLrge: decode_integer<i64, u64>(file, out, m, is_unsigned, swap); break;
        case ElementType::kHead:
        case ElementType::kUnknown: break;
    }
}

// Floating-point file values are truncated toward zero, so 2.9 gives 2 and -2.9 gives -2; values
// beyond the range are held at it and NaN gives 0. The unsigned flag has no effect on LRGE, whose
// bits are kept.
KX_CLONES void decode_to_int8(const std::byte* file, std::int64_t* out, std::int64_t n, ElementType type, bool is_unsigned,
                    bool swap) {
    const auto m = static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
    switch (type) {
        case ElementType::kPack: decode_integer<i8, u8>(file, out, m, is_unsigned, swap); break;
        case ElementType::kIntg: decode_integer<i16, u16>(file, out, m, is_unsigned, swap); break;
        case ElementType::kLong: decode_integer<i32, u32>(file, out, m, is_unsigned, swap); break;
        case ElementType::kReal:
        case ElementType::kComp: decode_as<float>(file, out, m, swap); break;
        case ElementType::kDble: decode_as<double>(file, out, m, swap); break;
        case ElementType::kLrge: decode_as<i64>(file, out, m, swap); break;  // taken as it is
        case ElementType::kHead:
        case ElementType::kUnknown: break;
    }
}

// Values are truncated, not rounded, when the file holds integers: 99.9 is stored as 99. Beyond
// the range they are held, so 70000 goes into INTG as 65535 with the unsigned flag and as 32767
// without. A VAX file needs a further conversion of the singles afterwards.
KX_CLONES void encode_from_real8(const double* in, std::byte* file, std::int64_t n, ElementType type, bool is_unsigned,
                       bool swap) {
    const auto m = static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
    switch (type) {
        case ElementType::kPack: encode_integer<i8, u8>(in, file, m, is_unsigned, swap); break;
        case ElementType::kIntg: encode_integer<i16, u16>(in, file, m, is_unsigned, swap); break;
        case ElementType::kLong: encode_integer<i32, u32>(in, file, m, is_unsigned, swap); break;
        case ElementType::kReal:
        case ElementType::kComp: encode_as<double, float>(in, file, m, swap); break;
        case ElementType::kDble: encode_as<double, double>(in, file, m, swap); break;
        case ElementType::kLrge: encode_integer<i64, u64>(in, file, m, is_unsigned, swap); break;
        case ElementType::kHead:
        case ElementType::kUnknown: break;
    }
}

// Integers too large for the file's type are held at its range: 5000000000 becomes 4294967295 in
// an unsigned LONG and 2147483647 in a signed one. In the REAL case they pass through double, with
// the double rounding described at convert_value.
KX_CLONES void encode_from_int8(const std::int64_t* in, std::byte* file, std::int64_t n, ElementType type, bool is_unsigned,
                      bool swap) {
    const auto m = static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
    switch (type) {
        case ElementType::kPack: encode_integer<i8, u8>(in, file, m, is_unsigned, swap); break;
        case ElementType::kIntg: encode_integer<i16, u16>(in, file, m, is_unsigned, swap); break;
        case ElementType::kLong: encode_integer<i32, u32>(in, file, m, is_unsigned, swap); break;
        case ElementType::kReal:
        case ElementType::kComp: encode_as<i64, float>(in, file, m, swap); break;
        case ElementType::kDble: encode_as<i64, double>(in, file, m, swap); break;
        case ElementType::kLrge: encode_as<i64, i64>(in, file, m, swap); break;  // taken as it is
        case ElementType::kHead:
        case ElementType::kUnknown: break;
    }
}

}  // namespace imagedata_detail

// ---- Typed transfers ------------------------------------------------------------------------------

namespace {

// Byte-reverses n single-precision values in place.
KX_CLONES void reverse_floats(std::byte* data, std::int64_t n) {
    // The data must start on a 4-byte boundary, which holds for the aligned chunk buffer and for
    // arrays of singles, the two kinds of memory passed in here.
    auto* w = reinterpret_cast<std::uint32_t*>(data);
    for (std::int64_t i = 0; i < n; ++i) w[i] = byte_reversed(w[i]);
}

// The reads into doubles (any type) and into single precision (REAL only, the values as they
// stand in the file, in the host's order).
template <class Real>
void read_data_as(std::int64_t& num, std::span<Real> dens, const std::int64_t& count, std::span<std::int64_t> ints,
                  const std::int64_t& icount, std::string_view type, const bool& is_unsigned, std::int64_t& realtype,
                  const std::int64_t& start, const bool& start_is_byte) {
    constexpr bool kSingle = std::is_same_v<Real, float>;
    constexpr std::string_view kWho = "READ_DATA_FROM_FILE";
    if (count == 0 && icount == 0) {
        report({"**ERROR: No data format/type specified (READ_DATA_FROM_FILE)"});
        num = 0;
        return;
    }
    const ElementType et = element_type_of(type);
    // HEAD goes to the integer array even when count is not 0. For other types a non-zero count
    // selects the floating-point array, and the integers are used only when count is 0; the two
    // are not filled in one call.
    const bool int_mode = et == ElementType::kHead || count == 0;
    const std::int64_t n = int_mode ? icount : count;
    const std::size_t room = int_mode ? ints.size() : dens.size();
    // On any failure from here the values asked for are cleared, so that nothing stale passes on.
    auto fail = [&](std::initializer_list<std::string_view> lines) {
        if (n > 0) {
            // Clearing stops at the smaller of the requested count and the array size, since a
            // failure can occur before the count has been checked against the array.
            const auto m = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(n), room));
            if (int_mode) std::fill_n(ints.data(), m, 0);
            else std::fill_n(dens.data(), m, Real(0));
        }
        if (lines.size() > 0) report(lines);
        num = 0;
    };
    if (et == ElementType::kUnknown) {
        fail({cat({"**ERROR: Unknown image format/type: ", trimmed(type)}),
              "         Trying to use REAL format but KORVEX", "         commands can crash or may go wrong.",
              "         Please check if the header is corrupt.", "         (READ_DATA_FROM_FILE)"});
        return;
    }
    // The version for singles has no decoding step, so it accepts nothing but REAL data meant for
    // the floating-point array.
    if (kSingle && (et != ElementType::kReal || int_mode)) {
        fail({"**ERROR: Cannot read data (READ_DATA_FROM_FILE)"});
        return;
    }
    if (!transfer_count_ok(n, room, et, kWho)) {
        num = 0;
        return;
    }
    const std::int64_t size = element_size(et);
    std::int64_t position = start;
    // Turns an element number into a byte number, both counted from 1: element 8193 of a 2-byte
    // type is byte (8193 - 1) * 2 + 1 = 16385. An overflow gives 0, which the next test refuses
    // together with starts below 1.
    if (!start_is_byte && (!mul_ok(start - 1, size, position) || !add_ok(position, 1, position))) position = 0;
    std::int64_t end = 0;
    // n * size cannot overflow, since n values fit the caller's array and a file element is no
    // wider than an array element. The value of `end` itself is not used; the addition only tests
    // that the last byte still has a 64-bit position.
    if (position < 1 || !add_ok(position, n * size, end)) {
        fail({"**ERROR: Cannot read data (READ_DATA_FROM_FILE)"});
        return;
    }
    std::int64_t ierr = 0;

    if (et == ElementType::kHead) {
        for (std::int64_t h = 0; h < n / kHeaderBlockWords; ++h) {
            HeadWords words{};
            read_imfile_at(num, position + h * kHeaderBlockBytes, kHeaderBlockBytes, words.data(), ierr);
            if (ierr != 0) {
                fail({"**ERROR: Cannot read data (READ_DATA_FROM_FILE)"});
                return;
            }
            // The format is taken from the raw word before conversion. Each block is judged by its
            // own REALTYPE, so one read may cover headers written in different formats.
            std::int64_t format = static_cast<std::int32_t>(words[kIdatSlotRealtype - 1]);
            if (!is_known_realtype(format)) {
                warn_unknown_header_format(format);
                format = kLocalRealType;
            }
            // The caller gets the format of the first block only; those of later blocks are
            // visible in their own REALTYPE slots.
            if (h == 0) realtype = format;
            conv_fp_type_head(words, format, kLocalRealType, true);
            Idat slots;
            head4_to_head8(words, slots);
            std::copy(slots.slot.begin(), slots.slot.end(), ints.begin() + h * kHeaderBlockWords);
        }
        return;
    }

    // Refused before anything is read. An unknown format does not need to be caught here, because
    // it is later replaced by the local one, which is not VAX.
    if (realtype == kRealTypeVax && et == ElementType::kDble) {
        refuse_vax_double();
        fail({});
        return;
    }
    std::byte* chunk = imagedata_detail::chunk_buffer("RDATA_TEMP", std::string(kWho));
    const std::int64_t per_chunk = imagedata_detail::chunk_elements(et);
    for (std::int64_t done = 0; done < n;) {
        const std::int64_t m = std::min(per_chunk, n - done);
        // Single-precision values are read straight into their place.
        if constexpr (kSingle) chunk = reinterpret_cast<std::byte*>(dens.data() + done);
        read_imfile_at(num, position + done * size, m * size, chunk, ierr);
        if (ierr != 0) {
            // All n values are cleared, also those from chunks that had been read without error,
            // so a failed read leaves no partly filled image.
            fail({"**ERROR: Cannot read data (READ_DATA_FROM_FILE)"});
            return;
        }
        // Checked after the first successful read, so the warning comes at most once and not in
        // place of a read error. The replacement reaches the caller, since realtype is a
        // reference, and also governs the chunks that follow.
        if (done == 0 && !is_known_realtype(realtype)) {
            warn_unknown_data_format();
            realtype = kLocalRealType;
        }
        // This must come before decoding, which expects IEEE singles. The result is in local
        // order, and swap is false for VAX, so the bytes are not reversed a second time. VAX
        // integers are little-endian and need no step of their own.
        if (realtype == kRealTypeVax && is_single_precision(et)) {
            convert_float_groups(chunk, static_cast<std::size_t>(m), fvax_to_fdec_);
        }
        const bool swap = realtype == kRealTypeBigEndian;
        if constexpr (kSingle) {
            if (swap) reverse_floats(chunk, m);
        } else if (int_mode) {
            imagedata_detail::decode_to_int8(chunk, ints.data() + done, m, et, is_unsigned, swap);
        } else {
            imagedata_detail::decode_to_real8(chunk, dens.data() + done, m, et, is_unsigned, swap);
        }
        done += m;
    }
}

}  // namespace

void read_data_from_file(std::int64_t& num, std::span<double> dens, const std::int64_t& count,
                         std::span<std::int64_t> ints, const std::int64_t& icount, std::string_view type,
                         const bool& is_unsigned, std::int64_t& realtype, const std::int64_t& start,
                         const bool& start_is_byte) {
    read_data_as(num, dens, count, ints, icount, type, is_unsigned, realtype, start, start_is_byte);
}

namespace {

// The writes from doubles (any type) and from single precision (REAL only).
template <class Real>
void write_data_observed(std::int64_t& num, std::span<const Real> dens, const std::int64_t& count,
                         std::span<const std::int64_t> ints, const std::int64_t& icount, std::string_view type,
                         const bool& is_unsigned, std::int64_t& realtype, const std::int64_t& start,
                         const WrittenData* written) {
    constexpr bool kSingle = std::is_same_v<Real, float>;
    constexpr std::string_view kWho = "WRITE_DATA_TO_FILE";
    if (count == 0 && icount == 0) {
        report({"**ERROR: No data to dump specified (WRITE_DATA_TO_FILE)"});
        num = 0;
        return;
    }
    const ElementType et = element_type_of(type);
    if (et == ElementType::kUnknown) {
        report_unknown_write_type(type);
        num = 0;
        return;
    }
    // An unknown format is replaced by the local one without a message. The caller sees the change
    // through the reference and can put it into the header, as write_imag_as does.
    if (!is_known_realtype(realtype)) realtype = kLocalRealType;
    const bool int_mode = et == ElementType::kHead || count == 0;
    if (kSingle && (et != ElementType::kReal || int_mode)) {
        report({"**ERROR: Cannot write data (WRITE_DATA_TO_FILE)"});
        num = 0;
        return;
    }
    const std::int64_t n = int_mode ? icount : count;
    if (!transfer_count_ok(n, int_mode ? ints.size() : dens.size(), et, kWho)) {
        num = 0;
        return;
    }
    if (realtype == kRealTypeVax && et == ElementType::kDble) {
        refuse_vax_double();
        num = 0;
        return;
    }
    const std::int64_t size = element_size(et);
    // A start of 0 means writing on from where the file stands, through write_imfile. Any other
    // start is an element number counted from 1; unlike the read, there is no form with a byte
    // number.
    const bool sequential = start == 0;
    std::int64_t position = 0;
    if (!sequential) {
        std::int64_t end = 0;
        if (start < 1 || !mul_ok(start - 1, size, position) || !add_ok(position, 1, position) ||
            !add_ok(position, n * size, end)) {
            report({"**ERROR: Cannot write data (WRITE_DATA_TO_FILE)"});
            num = 0;
            return;
        }
    }
    std::int64_t ierr = 0;
    // Writes one piece and turns an error into the message and num 0; the caller must then return
    // at once. In sequential mode the offset is ignored, since each write follows the one before.
    // Pieces written earlier stay in the file.
    auto put = [&](std::int64_t offset, std::int64_t bytes, const void* data) {
        if (sequential) write_imfile(num, bytes, data, ierr);
        else write_imfile_at(num, position + offset, bytes, data, ierr);
        if (ierr != 0) {
            report({"**ERROR: Cannot write data (WRITE_DATA_TO_FILE)"});
            num = 0;
            return false;
        }
        return true;
    };

    if (et == ElementType::kHead) {
        for (std::int64_t h = 0; h < n / kHeaderBlockWords; ++h) {
            Idat slots;
            std::copy_n(ints.begin() + h * kHeaderBlockWords, kHeaderBlockWords, slots.slot.begin());
            HeadWords words{};
            head8_to_head4(slots, words);
            // Works on a local copy, so the caller's slots keep their local form. The REALTYPE
            // word is written as the caller set it, not taken from the realtype argument, so slot
            // 69 must already agree with that argument for the header to be readable later.
            conv_fp_type_head(words, kLocalRealType, realtype, true);
            if (!put(h * kHeaderBlockBytes, kHeaderBlockBytes, words.data())) return;
        }
        return;
    }

    std::byte* chunk = imagedata_detail::chunk_buffer(int_mode ? "IDATA_TEMP" : "RDATA_TEMP", std::string(kWho));
    const std::int64_t per_chunk = imagedata_detail::chunk_elements(et);
    const bool swap = realtype == kRealTypeBigEndian;
    for (std::int64_t done = 0; done < n;) {
        const std::int64_t m = std::min(per_chunk, n - done);
        const std::byte* piece = chunk;
        if constexpr (kSingle) {
            // Values in the host's order go to the file from where they are.
            const auto* from = reinterpret_cast<const std::byte*>(dens.data() + done);
            // The caller's values are constant, so a reversal or VAX conversion needs a copy in
            // the chunk. This condition has to cover each case in which the chunk is changed
            // below, or the change would not reach the file.
            if (swap || realtype == kRealTypeVax) {
                std::memcpy(chunk, from, static_cast<std::size_t>(m * size));
                if (swap) reverse_floats(chunk, m);
            } else {
                piece = from;
            }
        } else if (int_mode) {
            imagedata_detail::encode_from_int8(ints.data() + done, chunk, m, et, is_unsigned, swap);
        } else {
            imagedata_detail::encode_from_real8(dens.data() + done, chunk, m, et, is_unsigned, swap);
        }
        // The last step before writing, since the converter starts from IEEE singles in local
        // order, which is what the encoders leave when swap is false.
        if (realtype == kRealTypeVax && is_single_precision(et)) {
            convert_float_groups(chunk, static_cast<std::size_t>(m), fdec_to_fvax_);
        }
        if (!put(done * size, m * size, piece)) return;
        // Called after each successful piece with the bytes as they went to the file and the
        // number of elements, not bytes. The piece may lie in the thread's chunk buffer, so it
        // must be used before returning and before any other transfer on this thread. Header
        // writes return earlier and are not reported.
        if (written != nullptr && *written) (*written)(piece, m);
        done += m;
    }
}

}  // namespace

void write_data_to_file(std::int64_t& num, std::span<const double> dens, const std::int64_t& count,
                        std::span<const std::int64_t> ints, const std::int64_t& icount, std::string_view type,
                        const bool& is_unsigned, std::int64_t& realtype, const std::int64_t& start) {
    write_data_observed(num, dens, count, ints, icount, type, is_unsigned, realtype, start, nullptr);
}

void read_real_data_from_file(std::int64_t& num, std::span<double> dens, const std::int64_t& count,
                              std::string_view type, const bool& is_unsigned, std::int64_t& realtype,
                              const std::int64_t& start, const bool& start_is_byte) {
    // No integer array is passed, so a count of 0 is refused as a read without data. HEAD is
    // refused too: it selects the integer side, where the count is 0.
    read_data_from_file(num, dens, count, {}, 0, type, is_unsigned, realtype, start, start_is_byte);
}

void write_real_data_to_file(std::int64_t& num, std::span<const double> dens, const std::int64_t& count,
                             std::string_view type, const bool& is_unsigned, std::int64_t& realtype,
                             const std::int64_t& start) {
    write_data_to_file(num, dens, count, {}, 0, type, is_unsigned, realtype, start);
}

void write_real_data_to_file(std::int64_t& num, std::span<const double> dens, const std::int64_t& count,
                             std::string_view type, const bool& is_unsigned, std::int64_t& realtype,
                             const std::int64_t& start, const WrittenData& written) {
    // An error in a later chunk can follow calls for earlier ones, so having been called does not
    // mean that the whole write succeeded; num tells that.
    write_data_observed(num, dens, count, {}, 0, type, is_unsigned, realtype, start, &written);
}

void read_real_data_from_file(std::int64_t& num, std::span<float> values, const std::int64_t& count,
                              std::int64_t& realtype, const std::int64_t& start, const bool& start_is_byte) {
    read_data_as(num, values, count, {}, 0, "REAL", false, realtype, start, start_is_byte);
}

void write_real_data_to_file(std::int64_t& num, std::span<const float> values, const std::int64_t& count,
                             std::int64_t& realtype, const std::int64_t& start, const WrittenData* written) {
    write_data_observed(num, values, count, {}, 0, "REAL", false, realtype, start, written);
}

// ---- One location ---------------------------------------------------------------------------------

namespace {

template <class Real>
void read_imag_as(std::int64_t& num, const std::int64_t& loc, std::string_view type, const Idat& idat,
                  std::span<Real> dens) {
    if (loc < 1) {
        report({"**ERROR: No location specified (READ_IMAG)"});
        num = 0;
        return;
    }
    const std::string failed = cat({"**ERROR: Cannot read image data of loc # ", num_text(loc), " (READ_IMAG)"});
    std::int64_t count = 0, start = 0;
    if (!location_extent(loc, idat, type, count, start)) {
        report_location_size(idat, "READ_IMAG");
        report({failed});
        num = 0;
        return;
    }
    // A local copy, because the header is constant here: when the transfer replaces an unknown
    // format, the slot keeps its old value.
    std::int64_t realtype = idat.idat(kIdatSlotRealtype);
    // PACK pixels are read as 0 to 255; INTG, LONG and LRGE as signed. The decision rests on the
    // type argument, not on the TYPE slot of the header, so the caller must pass the type that
    // fits the file.
    const bool is_unsigned = element_type_of(type) == ElementType::kPack;
    read_data_as(num, dens, count, {}, 0, type, is_unsigned, realtype, start, false);
    // Follows the message of the transfer, which gives the cause but does not know the location.
    if (num == 0) report({failed});
}

template <class Real>
void write_imag_as(std::int64_t& num, const std::int64_t& loc, Idat& idat, std::span<const Real> dens) {
    if (num == 0) {
        report({"**ERROR: No file number (NUM) available (WRITE_IMAG)"});
        return;
    }
    if (loc < 1) {
        report({"**ERROR: No location specified (WRITE_IMAG)"});
        num = 0;
        return;
    }
    // The header takes the new location before type and size are checked, so the slot stays
    // changed even when the write then fails.
    idat.idat(1) = loc;
    // The text needs its four characters beforehand, because get_from_idat_type keeps the size of
    // the string it fills; an empty one would come back empty.
    std::string type(4, ' ');
    get_from_idat_type(idat, type);
    const std::string failed = cat({"**ERROR: Cannot write image data of loc # ", num_text(loc), " (WRITE_IMAG)"});
    std::int64_t count = 0, start = 0;
    // Must be tested here, since location_extent lets unknown types and HEAD through; HEAD would
    // otherwise send the transfer to the integer array, which is empty.
    if (!is_image_element_type(type)) {
        report_unknown_write_type(type);
        report({failed});
        num = 0;
        return;
    }
    if (!location_extent(loc, idat, type, count, start)) {
        report_location_size(idat, "WRITE_IMAG");
        report({failed});
        num = 0;
        return;
    }
    std::int64_t realtype = idat.idat(kIdatSlotRealtype);
    const bool is_unsigned = element_type_of(type) == ElementType::kPack;
    write_data_observed(num, dens, count, {}, 0, type, is_unsigned, realtype, start, nullptr);
    // Puts back the format that was really used, which differs from the old slot when that was
    // unknown. A header meant to describe this data should therefore be written after this call.
    idat.idat(kIdatSlotRealtype) = realtype;
    if (num == 0) report({failed});
}

}  // namespace

void read_imag(std::int64_t& num, const std::int64_t& loc, std::string_view type, const Idat& idat,
               std::span<double> dens) {
    read_imag_as(num, loc, type, idat, dens);
}

void read_imag(std::int64_t& num, const std::int64_t& loc, std::string_view type, const Idat& idat,
               std::span<float> values) {
    read_imag_as(num, loc, type, idat, values);
}

void write_imag(std::int64_t& num, const std::int64_t& loc, Idat& idat, std::span<const double> dens) {
    write_imag_as(num, loc, idat, dens);
}

void write_imag(std::int64_t& num, const std::int64_t& loc, Idat& idat, std::span<const float> values) {
    write_imag_as(num, loc, idat, values);
}

}  // namespace kx
