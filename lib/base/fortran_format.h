// Fortran-style edit descriptors and list-directed output.
//
// Every print-out of the library renders its numbers here, so that the records are byte for byte
// what the Fortran programs of the field write (gfortran's layout): Iw[.m], Fw.d, Ew.d[Ee], Dw.d,
// ESw.d[Ee], Gw.d[Ee], Lw, A[w], nX, list-directed items and records, and a small interpreter for
// format strings such as "(1X,A,I6,F10.3)".
//
// Rounding is correct rounding of the exact binary value (ties to even), as gfortran does by default.
// A field that cannot hold its value is w asterisks; Inf and NaN appear as "Infinity", "Inf" and
// "NaN" as far as the width allows; a negative zero keeps its sign.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace kx {

// Largest width, digit count or repeat count the formatter accepts.
inline constexpr std::int64_t kFormatMaxWidth = 10000;

// ---- Edit descriptors ------------------------------------------------------------------------------
// Each returns the field of exactly w characters, or the minimal field for w = 0 where the
// descriptor allows it (I0, F0.d). Optional parameters are absent when negative. Invalid
// parameters (a digit count or exponent width out of range, Ew.0, Dw.0, Gw.0) give w asterisks;
// a width out of range, or a zero width for E, ES, D, G, L or A, gives an empty text.

// Iw, Iw.m: right-justified, at least m digits (Iw.0 of zero is all blanks).
std::string fmt_i(const std::int64_t& value, const std::int64_t& w, const std::int64_t& m = -1);
// Fw.d: fixed point with d decimals; the zero before the point goes first when space is short.
std::string fmt_f(const double& value, const std::int64_t& w, const std::int64_t& d);
// Ew.d, Ew.dEe: 0.ddddE+xx; without Ee an exponent beyond 99 is written as +xxx without the letter.
std::string fmt_e(const double& value, const std::int64_t& w, const std::int64_t& d,
                  const std::int64_t& e = -1);
// Dw.d: as Ew.d with the letter D.
std::string fmt_d(const double& value, const std::int64_t& w, const std::int64_t& d);
// ESw.d, ESw.dEe: scientific, one nonzero digit before the point.
std::string fmt_es(const double& value, const std::int64_t& w, const std::int64_t& d,
                   const std::int64_t& e = -1);
// Gw.d, Gw.dEe for a real: the F form followed by 4 (Ee: e+2) blanks where the magnitude rounded
// to d digits is in [0.1, 10**d) or zero, otherwise the E form. (Like gfortran, the bounds are
// computed in the value's precision, so a value just below a rounding tie may take the wider form.)
std::string fmt_g(const double& value, const std::int64_t& w, const std::int64_t& d,
                  const std::int64_t& e = -1);
// Gw.d for a REAL value: the choice between the F and E forms is made in single precision.
std::string fmt_g(const float& value, const std::int64_t& w, const std::int64_t& d,
                  const std::int64_t& e = -1);
// Lw: w-1 blanks and T or F.
std::string fmt_l(const bool& value, const std::int64_t& w);
// A (w < 0): the text as it stands; Aw: its first w characters, or right-justified in w.
std::string fmt_a(std::string_view text, const std::int64_t& w = -1);
// nX: n blanks.
std::string fmt_x(const std::int64_t& n);

// ---- List-directed output ----------------------------------------------------------------------------
// The item fields exactly as gfortran's WRITE(*,*) writes them, without the separating blank.

// An integer: width 11 for a default (kind 4) integer, 20 for kind 8; a value outside the 32-bit
// range always takes the kind-8 width.
std::string ld_integer(const std::int64_t& value, const std::int64_t& kind = 4);
// A DOUBLE PRECISION value: 25 characters (17 significant digits, F form followed by 5 blanks for
// magnitudes in [0.1, 1e17), otherwise 1.dddE+xxx); Inf and NaN right-justified without the blanks.
std::string ld_real(const double& value);
// A REAL value: 16 characters (9 significant digits, F form and 4 blanks in [0.1, 1e9), else E+xx).
std::string ld_real(const float& value);
// A logical: "T" or "F".
std::string ld_logical(const bool& value);

// One value of an output list. Texts are referred to, not copied: an fitem lives only as long as
// the text it was made from (the items of one call).
class fitem {
public:
    enum class type : unsigned char { integer, real4, real8, logical, character };

    // The library's integers are 64-bit (INTEGER*8): an 8-byte integer takes the INTEGER*8 width,
    // a narrower one the default width.
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    fitem(T v) : type_(type::integer), i_(saturate(v)), kind8_(sizeof(T) >= 8) {}
    fitem(bool v) : type_(type::logical), l_(v) {}
    fitem(char) = delete;  // a single character is passed as a text
    fitem(float v) : type_(type::real4), r_(v) {}
    fitem(double v) : type_(type::real8), r_(v) {}
    fitem(long double v) : type_(type::real8), r_(static_cast<double>(v)) {}
    fitem(std::string_view s) : type_(type::character), s_(s) {}
    fitem(const std::string& s) : type_(type::character), s_(s) {}
    fitem(const char* s) : type_(type::character), s_(s ? std::string_view(s) : std::string_view()) {}

    // An integer written with the INTEGER*8 layout in list-directed output.
    static fitem integer8(std::int64_t v) {
        fitem f(v);
        f.kind8_ = true;
        return f;
    }

    type kind() const { return type_; }
    std::int64_t integer() const { return i_; }
    double real() const { return r_; }
    bool logical() const { return l_; }
    std::string_view text() const { return s_; }
    bool kind8() const { return kind8_; }

private:
    template <class T>
    static std::int64_t saturate(T v) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            if (v > static_cast<T>(INT64_MAX)) return INT64_MAX;
        }
        return static_cast<std::int64_t>(v);
    }

    type type_;
    std::int64_t i_ = 0;
    double r_ = 0.0;
    bool l_ = false;
    bool kind8_ = false;
    std::string_view s_;
};

// The list-directed field of one item (a text as it stands).
std::string ld_item(const fitem& item);

// One list-directed record: a blank, then the items, each after a separating blank except a text
// that follows a text. No items give an empty record.
std::string ld_record(std::span<const fitem> items);
// The same for the values given, e.g. ld_line("Number of points = ", n).
template <class... Args>
std::string ld_line(const Args&... args) {
    const fitem items[sizeof...(Args) + 1] = {fitem(args)..., fitem(std::string_view())};
    return ld_record(std::span<const fitem>(items, sizeof...(Args)));
}

// ---- Format strings -----------------------------------------------------------------------------------
// fformat_items renders the items under a format such as "(1X,A,I6,2(F10.3,:,','),/,'end')".
// Supported: Iw[.m], Fw.d, Ew.d[Ee], ESw.d[Ee], Dw.d, Gw.d[Ee] (Gw for integers, logicals and
// texts), Lw, A[w], nX, '/', ':', quoted literals ('it''s', "x") and parenthesised groups, each
// data descriptor, group and '/' with an optional repeat count. Blanks outside literals are
// ignored, and so are missing commas. Output ends at the first data descriptor (or ':') met
// without items; when items remain at the end of the format a new record begins at the last
// top-level group (or the whole format). Blanks from nX at the end of a record are not written.
// Records are separated by '\n' (no newline after the last one).
// ierr = 0 on success; ierr = 1 for a malformed format, an item of the wrong type for its
// descriptor or a result too large, and then out is a one-line message in the library's layout.
void fformat_items(std::string_view format, std::span<const fitem> items, std::string& out,
                   std::int64_t& ierr);

// The records of the items under the format, or the one-line error message.
template <class... Args>
std::string fformat(std::string_view format, const Args&... args) {
    const fitem items[sizeof...(Args) + 1] = {fitem(args)..., fitem(std::string_view())};
    std::string out;
    std::int64_t ierr = 0;
    fformat_items(format, std::span<const fitem>(items, sizeof...(Args)), out, ierr);
    return out;
}

}  // namespace kx
