// Fortran-style edit descriptors, list-directed output and the format-string interpreter.
//
// The digits come from std::to_chars, which rounds the exact binary value correctly (ties to
// even) and does not depend on the locale; the layout rules around them follow gfortran.
#include "base/fortran_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace kx {
namespace {

// Largest text one fformat_items call produces, and the most steps it takes.
constexpr std::size_t kMaxOutput = std::size_t{1} << 22;
// Bounds the work of nested repeats even when they write nothing, which the output limit alone
// would not catch.
constexpr std::int64_t kMaxSteps = std::int64_t{1} << 22;
// Parser and runner both recurse once per group level, so this also bounds their stack use.
constexpr int kMaxDepth = 32;

// Scratch space for a digit conversion: on the stack for the usual sizes.
class Scratch {
public:
    // Provides n bytes, uninitialised when they fit in small_. Up to 448 bytes stay on the stack;
    // a larger request moves to the string.
    explicit Scratch(std::size_t n) : n_(n) {
        if (n > sizeof(small_)) {
            big_.resize(n);
            p_ = big_.data();
        } else {
            p_ = small_;
        }
    }
    // p_ may point into the object's own small_, so a copied object would point into the old one.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    char* begin() { return p_; }
    char* end() { return p_ + n_; }

private:
    char small_[448];
    std::string big_;
    char* p_;
    std::size_t n_;
};

// Zero passes here; the callers decide whether it means minimal width or no output.
bool width_ok(std::int64_t w) { return w >= 0 && w <= kFormatMaxWidth; }
bool count_ok(std::int64_t n) { return n >= 0 && n <= kFormatMaxWidth; }

// Overflow marker of a field. A width out of range writes nothing, which also keeps a negative
// value from becoming a huge size.
void put_stars(std::string& out, std::int64_t w) {
    if (width_ok(w)) out.append(static_cast<std::size_t>(w), '*');
}

// body right-justified in w (w = 0: as it stands), or w asterisks when it does not fit.
void put_right(std::string& out, std::string_view body, std::int64_t w) {
    if (w == 0) {
        out.append(body);
    } else if (static_cast<std::int64_t>(body.size()) > w) {
        put_stars(out, w);
    } else {
        out.append(static_cast<std::size_t>(w) - body.size(), ' ');
        out.append(body);
    }
}

// Inf and NaN as far as the width allows (w = 0: the short forms).
void put_infnan(std::string& out, double x, std::int64_t w) {
    // The long forms need 8 characters, or 9 with the sign. A positive width too small even for
    // the short form ends in asterisks: -Inf in width 3 gives ***.
    std::string_view body;
    if (std::isnan(x))
        body = "NaN";
    else if (std::signbit(x))
        body = w >= 9 ? "-Infinity" : "-Inf";
    else
        body = w >= 8 ? "Infinity" : "Inf";
    put_right(out, body, w);
}

// a (finite, >= 0) rounded to n >= 1 significant digits: the digits d1..dn (no point) and the
// exponent X with a ~ 0.d1..dn * 10**X. Zero gives n zeros and X = 0.
int round_sig(double a, std::int64_t n, Scratch& s, std::string_view& digits) {
    char* p = s.begin();
    // Handled apart so that zero gets X = 0; the general path would return 1.
    if (a == 0.0) {
        std::memset(p, '0', static_cast<std::size_t>(n));
        digits = std::string_view(p, static_cast<std::size_t>(n));
        return 0;
    }
    // Scientific form with n - 1 decimals has exactly n significant digits. For 12345.678 and n =
    // 5 the text is 1.2346e+04, giving digits 12346 and X = 5.
    auto r = std::to_chars(p, s.end(), a, std::chars_format::scientific, static_cast<int>(n - 1));
    const char* e = static_cast<const char*>(std::memchr(p, 'e', static_cast<std::size_t>(r.ptr - p)));
    int exp10 = 0;
    // std::from_chars does not accept a leading plus sign, so it is skipped; a minus sign is left
    // for it to read.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exp10);
    // Closes the gap left by the point. With n = 1 to_chars writes no point, so there is nothing
    // to move.
    if (n > 1) std::memmove(p + 1, p + 2, static_cast<std::size_t>(n - 1));
    // The view points into the caller's Scratch, which must outlive the digits.
    digits = std::string_view(p, static_cast<std::size_t>(n));
    return exp10 + 1;
}

// The F form of a finite x in width w (0: minimal). Returns false, writing nothing, when the
// value does not fit.
bool put_fixed(std::string& out, double x, std::int64_t w, std::int64_t d) {
    // signbit also sees the sign of -0.0, and the minus stays when the value rounds to zero:
    // -0.001 with two decimals becomes -0.00.
    const bool neg = std::signbit(x);
    const double a = std::fabs(x);
    // The largest double has 309 digits before the point, so 320 leaves room for them and the
    // point beside the d decimals.
    Scratch s(static_cast<std::size_t>(d) + 320);
    auto r = std::to_chars(s.begin(), s.end(), a, std::chars_format::fixed, static_cast<int>(d));
    std::string_view text(s.begin(), static_cast<std::size_t>(r.ptr - s.begin()));
    // With d = 0 to_chars writes no point; find then returns npos and the whole text is the
    // integer part.
    const std::string_view ipart = text.substr(0, text.find('.'));
    const std::string_view fpart = d > 0 ? text.substr(ipart.size() + 1) : std::string_view();
    const bool zero_int = ipart == "0";
    // Sign, integer digits, point and decimals. The point is counted, and later written, even when
    // d = 0.
    const std::int64_t full = (neg ? 1 : 0) + static_cast<std::int64_t>(ipart.size()) + 1 + d;
    bool drop_zero = false;
    if (w == 0) {
        drop_zero = zero_int && d > 0;
    } else if (full > w) {
        // The zero before the point may go when that alone makes the value fit: 0.25 with w = 3
        // and d = 2 becomes .25. With d = 0 it must stay, or no digit would be left.
        if (!(zero_int && d > 0 && full - 1 <= w)) return false;
        drop_zero = true;
    }
    if (w > 0) out.append(static_cast<std::size_t>(w - (full - (drop_zero ? 1 : 0))), ' ');
    if (neg) out += '-';
    if (!drop_zero) out.append(ipart);
    out += '.';
    out.append(fpart);
    return true;
}

// The E (sci = false: 0.ddd) or ES (sci = true: d.ddd) form of a finite x in width w > 0 with d
// decimals and exponent width e (< 0: absent).
void put_exp(std::string& out, double x, std::int64_t w, std::int64_t d, std::int64_t e, char letter,
             bool sci) {
    const bool neg = std::signbit(x);
    const double a = std::fabs(x);
    // ES spends one more digit in front of the point, so it needs d + 1; E shows just the d
    // decimals.
    const std::int64_t nsig = sci ? d + 1 : d;
    Scratch s(static_cast<std::size_t>(nsig) + 16);
    std::string_view digits;
    const int big_x = round_sig(a, nsig, s, digits);
    // round_sig counts from 0.ddd, so the ES exponent is one lower. Zero keeps exponent 0 in both
    // forms.
    const int xe = sci && a != 0.0 ? big_x - 1 : big_x;

    char xd[8];
    const int xabs = xe < 0 ? -xe : xe;
    const auto xr = std::to_chars(xd, xd + sizeof(xd), xabs);
    const std::int64_t xn = xr.ptr - xd;
    bool with_letter = true;
    std::int64_t zeros = 0;
    // A given exponent width is filled with leading zeros, and an exponent with more digits turns
    // the field into asterisks. Width 0 writes as many digits as the exponent has.
    if (e > 0) {
        if (xn > e) return put_stars(out, w);
        zeros = e - xn;
    } else if (e == 0) {
        zeros = 0;
    } else if (xabs <= 99) {
        zeros = 2 - xn;
    } else if (xabs <= 999) {
        // Without a given width the exponent part stays four characters long: E+05 up to 99, and
        // +123 without the letter from 100 to 999.
        with_letter = false;
        zeros = 3 - xn;
    } else {
        return put_stars(out, w);
    }
    const std::int64_t exp_len = (with_letter ? 1 : 0) + 1 + zeros + xn;
    const std::int64_t mant_len = 2 + d;  // "0.ddd" or "d.ddd"
    // For 12345.678 with w = 12 and d = 4, the mantissa 0.1235 takes 6 characters and E+05 takes
    // 4, so two blanks go in front.
    const std::int64_t full = (neg ? 1 : 0) + mant_len + exp_len;
    bool drop_zero = false;
    if (full > w) {
        // Only the E form has a spare leading zero to give up; in ES the first digit carries the
        // value.
        if (sci || full - 1 > w) return put_stars(out, w);
        drop_zero = true;
    }
    out.append(static_cast<std::size_t>(w - (full - (drop_zero ? 1 : 0))), ' ');
    if (neg) out += '-';
    if (sci) {
        out += digits[0];
        out += '.';
        out.append(digits.substr(1));
    } else {
        if (!drop_zero) out += '0';
        out += '.';
        out.append(digits);
    }
    if (with_letter) out += letter;
    out += xe < 0 ? '-' : '+';
    out.append(static_cast<std::size_t>(zeros), '0');
    out.append(xd, static_cast<std::size_t>(xn));
}

// The integer v in width w with at least m digits (m < 0: no minimum; w = 0: as long as needed).
// For -42 with w = 6 and m = 4 the length is sign 1 + zeros 2 + digits 2 = 5, so one blank
// precedes -0042.
void put_i(std::string& out, std::int64_t v, std::int64_t w, std::int64_t m) {
    if (!width_ok(w) || m > kFormatMaxWidth) return put_stars(out, w);
    const bool neg = v < 0;
    // Negated as unsigned, because the smallest 64-bit integer has no positive counterpart in the
    // signed type.
    const std::uint64_t mag = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    char buf[24];
    std::int64_t n = std::to_chars(buf, buf + sizeof(buf), mag).ptr - buf;
    if (m == 0 && v == 0) n = 0;  // Iw.0 writes no digit for zero
    const std::int64_t zeros = m > n ? m - n : 0;
    const std::int64_t len = (neg ? 1 : 0) + zeros + n;
    if (w == 0) {
        // Zero under I0.0 has no digits at all, so a single blank stands for it.
        if (len == 0) out += ' ';
    } else if (len > w) {
        return put_stars(out, w);
    } else {
        out.append(static_cast<std::size_t>(w - len), ' ');
    }
    if (neg) out += '-';
    out.append(static_cast<std::size_t>(zeros), '0');
    out.append(buf, static_cast<std::size_t>(n));
}

// Checks the arguments before put_fixed uses them for sizes. A bad width writes nothing, since
// there is no field to fill; a bad d or a value that does not fit fills the field with asterisks.
void put_f(std::string& out, double x, std::int64_t w, std::int64_t d) {
    if (!width_ok(w)) return;
    if (!count_ok(d)) return put_stars(out, w);
    if (!std::isfinite(x)) return put_infnan(out, x, w);
    if (!put_fixed(out, x, w, d)) put_stars(out, w);
}

void put_e(std::string& out, double x, std::int64_t w, std::int64_t d, std::int64_t e, char letter,
           bool sci) {
    if (!width_ok(w) || w == 0) return;
    // E with d = 0 would have no significant digit and round_sig needs at least one; ES still has
    // the digit before the point.
    if (!count_ok(d) || (d == 0 && !sci) || e > kFormatMaxWidth) return put_stars(out, w);
    if (!std::isfinite(x)) return put_infnan(out, x, w);
    put_exp(out, x, w, d, e, letter, sci);
}

// 10**k in T, built by repeated multiplication (and one division for k < 0) the way the
// thresholds of G editing are computed by gfortran.
template <class T>
T power_of_ten(std::int64_t k) {
    T r = 1;
    // Stops once r reaches the type's maximum or infinity, so a large k costs few steps. For
    // negative k, an infinite r gives 0.
    for (std::int64_t i = 0; i < (k >= 0 ? k : -k) && r < std::numeric_limits<T>::max(); ++i) r *= 10;
    return k >= 0 ? r : T(1) / r;
}

// How Gw.d edits m = |x| (finite): the number p of digits before the point of the F form (whose
// decimals are then d - p), or -1 for the E form. The bounds 10**(p-1) * (1 - 0.5 * 10**(-d))
// are computed and compared in the value's own precision T, so that a value at a bound goes the
// way gfortran sends it.
template <class T>
std::int64_t g_digits(T m, std::int64_t d) {
    // Zero is treated as having one digit before the point, so it takes the F form with d - 1
    // decimals.
    if (m == 0) return 1;
    // The factor lowers each power of ten to the point where rounding would reach it. With d = 3
    // it is 0.9995, so values from about 99.95 count as three-digit ones because they print as
    // 100.
    const T scale = T(1) - T(0.5) / power_of_ten<T>(d);
    const T low = static_cast<T>(0.1 * static_cast<double>(scale));
    // The second test sends values that would round up to 10**d to the E form. With d = 3, 999.4
    // is 0.6 below 1000 and stays in F; 999.6 is 0.4 below and goes to E.
    if (m < low || T(0.5) >= power_of_ten<T>(d) - m) return -1;
    // The logarithm is a first guess, which the two loops below correct against the scaled bounds.
    // For 99.96 and d = 3 the guess is 2; since 99.96 is at least 99.95, p becomes 3.
    std::int64_t p = static_cast<std::int64_t>(std::floor(std::log10(static_cast<double>(m)))) + 1;
    p = std::clamp<std::int64_t>(p, 0, d);
    while (p > 0 && m < power_of_ten<T>(p - 1) * scale) --p;
    while (p < d && m >= power_of_ten<T>(p) * scale) ++p;
    return p;
}

// The F form in w-n followed by n blanks, or the E form, as g_digits decides.
template <class T>
void put_g_real(std::string& out, T value, std::int64_t w, std::int64_t d, std::int64_t e) {
    if (!width_ok(w) || w == 0) return;
    if (!count_ok(d) || d == 0 || e > kFormatMaxWidth) return put_stars(out, w);
    const double x = value;
    if (!std::isfinite(x)) return put_infnan(out, x, w);
    // The blanks stand where the exponent part would be, so both forms keep their mantissas
    // aligned: four characters by default, else letter, sign and e digits.
    const std::int64_t n = e < 0 ? 4 : e + 2;
    // The absolute value is taken in T, so a float is compared with float bounds, not with double
    // ones.
    const std::int64_t p = g_digits<T>(std::fabs(value), d);
    if (p >= 0) {
        // w - n must be positive, because put_fixed takes 0 as minimal width. For 3.14159 with w =
        // 12 and d = 4, p is 1: 3.142 is set in width 8, then four blanks follow.
        if (w - n <= 0 || !put_fixed(out, x, w - n, d - p)) return put_stars(out, w);
        out.append(static_cast<std::size_t>(n), ' ');
    } else {
        put_exp(out, x, w, d, e, 'E', false);
    }
}

void put_l(std::string& out, bool v, std::int64_t w) {
    if (!width_ok(w) || w == 0) return;
    out.append(static_cast<std::size_t>(w - 1), ' ');
    out += v ? 'T' : 'F';
}

// Text in width w, counted in bytes (w < 0: as it stands). Longer text keeps its first w bytes and
// shorter text is right-justified: abcdef in 3 gives abc, ab in 5 gets three blanks in front.
void put_a(std::string& out, std::string_view text, std::int64_t w) {
    if (w < 0) {
        out.append(text);
    } else if (width_ok(w)) {
        const std::size_t uw = static_cast<std::size_t>(w);
        if (text.size() >= uw) {
            out.append(text.substr(0, uw));
        } else {
            out.append(uw - text.size(), ' ');
            out.append(text);
        }
    }
}

// A list-directed real: d significant digits in width w, exponent width e.
void put_ld_real(std::string& out, double x, std::int64_t w, std::int64_t d, std::int64_t e) {
    if (!std::isfinite(x)) {
        std::string_view body = std::isnan(x) ? "NaN" : std::signbit(x) ? "-Infinity" : "Infinity";
        return put_right(out, body, w);
    }
    // Room kept for letter, sign and e digits, left blank in the F form so that both forms fill
    // the same width.
    const std::int64_t n = e + 2;
    const double a = std::fabs(x);
    // Stays 1 for zero, which then prints with d - 1 decimals through the F branch.
    std::int64_t big_x = 1;
    if (a != 0.0) {
        Scratch s(static_cast<std::size_t>(d) + 16);
        std::string_view digits;
        big_x = round_sig(a, d, s, digits);
    }
    if (big_x >= 0 && big_x <= d) {
        // The result needs no check for the two layouts in use. The longest case is a negative
        // value below 1: sign, zero, point and d decimals make 12 for d = 9 and 20 for d = 17,
        // exactly w - n.
        put_fixed(out, x, w - n, d - big_x);
        out.append(static_cast<std::size_t>(n), ' ');
    } else {
        // d - 1 decimals plus the digit before the point again make d significant digits.
        put_exp(out, x, w, d - 1, e, 'E', true);
    }
}

// Width 11 holds a sign and the ten digits of a 32-bit integer, width 20 a sign and nineteen
// digits. A value outside the 32-bit range gets the wide field even when it is not marked kind 8.
void put_ld_integer(std::string& out, std::int64_t v, bool kind8) {
    const bool fits4 = v >= INT32_MIN && v <= INT32_MAX;
    put_i(out, v, kind8 || !fits4 ? 20 : 11, -1);
}

void put_ld_item(std::string& out, const fitem& it) {
    switch (it.kind()) {
        case fitem::type::integer: return put_ld_integer(out, it.integer(), it.kind8());
        case fitem::type::real4: return put_ld_real(out, it.real(), 16, 9, 2);
        case fitem::type::real8: return put_ld_real(out, it.real(), 25, 17, 3);
        case fitem::type::logical: out += it.logical() ? 'T' : 'F'; return;
        case fitem::type::character: out.append(it.text()); return;
    }
}

// ---- The format interpreter -----------------------------------------------------------------------

enum class op : unsigned char { data, literal, blanks, slash, colon, group };

// One parsed element of a format. The parser fills it and the runner reads it without changing it,
// so a node can be run again on each repeat or reversion. In w, d and e, -1 means not given.
struct node {
    op kind = op::data;
    char letter = 0;  // I F E D G L A, and S for ES
    std::int64_t repeat = 1;
    std::int64_t w = -1, d = -1, e = -1;  // I: d holds m; X: w holds the count
    std::size_t pos = 0;                  // where it starts in the format, from 0
    std::string text;                     // a literal
    std::vector<node> children;           // a group
};

// Recursive-descent parser from the format text to a tree of nodes. The methods share the cursor
// i_ and return false on failure, leaving i_ near the fault for where(). It keeps a view, so the
// format text must outlive it.
class format_parser {
public:
    explicit format_parser(std::string_view f) : f_(f) {}

    bool parse(std::vector<node>& top) {
        if (peek() != '(') return fail("the format does not begin with '('");
        ++i_;
        if (!parse_list(top, 1)) return false;
        // Blanks after the closing parenthesis are skipped by peek and do not count as text.
        if (peek() != '\0') return fail("text after the closing ')'");
        return true;
    }
    const std::string& reason() const { return reason_; }
    std::size_t where() const { return i_; }

private:
    // The next character that is not a blank ('\0' at the end).
    char peek() {
        while (i_ < f_.size() && (f_[i_] == ' ' || f_[i_] == '\t')) ++i_;
        return i_ < f_.size() ? f_[i_] : '\0';
    }
    // Folds ASCII letters by hand, free of the locale. Like peek it steps over blanks but does not
    // consume the character.
    char peek_upper() {
        const char c = peek();
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    // Keeps the first reason and returns false, so a caller can report and leave in one statement.
    bool fail(const char* why) {
        if (reason_.empty()) reason_ = why;
        return false;
    }

    // A number (blanks inside are ignored) if one follows; -1 if none.
    bool number(std::int64_t& v) {
        // A missing number is no failure: the method returns true with v = -1, and false is left
        // for a number beyond the limit.
        v = -1;
        if (!is_digit(peek())) return true;
        v = 0;
        while (is_digit(peek())) {
            v = v * 10 + (f_[i_] - '0');
            // Checked after each digit, so a long run of digits fails before v can overflow.
            if (v > kFormatMaxWidth) return fail("number too large");
            ++i_;
        }
        return true;
    }
    bool required(std::int64_t& v, const char* why) {
        if (!number(v)) return false;
        return v >= 0 || fail(why);
    }
    // ".n" if a point follows; -1 if none.
    bool point_number(std::int64_t& v, const char* why) {
        v = -1;
        if (peek() != '.') return true;
        ++i_;
        return required(v, why);
    }

    // Reads items up to and including the closing parenthesis; the opening one has already been
    // consumed by the caller. Commas between items may be left out, as in (I4/I4), but two in a
    // row, a leading one or a trailing one are refused.
    bool parse_list(std::vector<node>& list, int depth) {
        if (depth > kMaxDepth) return fail("groups nested too deeply");
        bool after_comma = false;
        for (;;) {
            const char c = peek();
            if (c == '\0') return fail("missing ')'");
            if (c == ')') {
                if (list.empty()) return fail("empty group");
                if (after_comma) return fail("',' before ')'");
                ++i_;
                return true;
            }
            if (c == ',') {
                if (list.empty() || after_comma) return fail("empty item before ','");
                ++i_;
                after_comma = true;
                continue;
            }
            after_comma = false;
            if (!parse_item(list, depth)) return false;
        }
    }

    bool parse_item(std::vector<node>& list, int depth) {
        node n;
        n.pos = i_;
        std::int64_t r = -1;
        if (!number(r)) return false;
        const char c = peek_upper();
        // An explicit 0 is refused, while -1 means no count was written and becomes a repeat of 1.
        if (r == 0) return fail("count 0");
        n.repeat = r > 0 ? r : 1;
        switch (c) {
            case '(':
                ++i_;
                n.kind = op::group;
                if (!parse_list(n.children, depth + 1)) return false;
                break;
            case '\'':
            case '"':
                if (r >= 0) return fail("repeat count before a literal");
                n.kind = op::literal;
                if (!literal(c, n.text)) return false;
                break;
            case '/':
                ++i_;
                n.kind = op::slash;
                break;
            case ':':
                if (r >= 0) return fail("repeat count before ':'");
                ++i_;
                n.kind = op::colon;
                break;
            case 'X':
                ++i_;
                n.kind = op::blanks;
                // The number before X is a width, not a repeat: 5X becomes one node five blanks
                // wide and costs one step when run.
                n.w = r > 0 ? r : 1;
                n.repeat = 1;
                break;
            case 'I':
            case 'F':
            case 'E':
            case 'D':
            case 'G':
            case 'L':
            case 'A':
                ++i_;
                n.kind = op::data;
                n.letter = c;
                if (!data_descriptor(n)) return false;
                break;
            case 'P':
                return fail("scale factors (P) are not supported");
            case '\0':
                return fail("missing ')'");
            default:
                return fail("unknown edit descriptor");
        }
        list.push_back(std::move(n));
        return true;
    }

    // Reads the quoted text directly from f_, not through peek, so blanks inside it survive. A
    // doubled quote stands for one: 'don''t' gives don't.
    bool literal(char quote, std::string& text) {
        ++i_;
        for (;;) {
            if (i_ >= f_.size()) return fail("unterminated literal");
            const char c = f_[i_++];
            if (c == quote) {
                if (i_ < f_.size() && f_[i_] == quote) {
                    text += quote;
                    ++i_;
                    continue;
                }
                return true;
            }
            text += c;
        }
    }

    // Reads width, decimals and exponent width after the letter, and turns E followed by S into
    // the letter S. Blanks between the parts are skipped, so F 8 . 3 reads as F8.3.
    bool data_descriptor(node& n) {
        if (n.letter == 'E' && peek_upper() == 'S') {
            ++i_;
            n.letter = 'S';
        } else if (n.letter == 'E' && (peek_upper() == 'N' || peek_upper() == 'X')) {
            return fail("unsupported edit descriptor");
        }
        switch (n.letter) {
            case 'I':
                // The optional digit count m goes into d, where put_data passes it on to put_i.
                if (!required(n.w, "width required") || !point_number(n.d, "digit count required"))
                    return false;
                break;
            case 'F':
                if (!required(n.w, "width required")) return false;
                if (peek() != '.') return fail("'.' and decimals required");
                if (!point_number(n.d, "decimals required")) return false;
                break;
            case 'E':
            case 'S':
            case 'D':
            case 'G':
                if (!required(n.w, "width required")) return false;
                if (n.w == 0) return fail("zero width");
                // G may come without decimals, which leaves d at -1. That is enough for integers,
                // logicals and text; put_data refuses it for a real.
                if (n.letter != 'G' && peek() != '.') return fail("'.' and decimals required");
                if (!point_number(n.d, "decimals required")) return false;
                if (n.letter == 'E' && n.d == 0) return fail("E needs at least one decimal");
                if (n.letter == 'D' && n.d == 0) return fail("D needs at least one decimal");
                // An E straight after the decimals is taken as the exponent width, as in E12.4E3,
                // so a following E descriptor needs a comma before it.
                if (n.letter != 'D' && n.d >= 0 && peek_upper() == 'E') {
                    ++i_;
                    if (!required(n.e, "exponent width required")) return false;
                }
                break;
            case 'L':
                if (!required(n.w, "width required")) return false;
                if (n.w == 0) return fail("zero width");
                break;
            case 'A':
                // The width of A is optional; -1 makes put_a write the text in full.
                if (!number(n.w)) return false;
                if (n.w == 0) return fail("zero width");
                break;
        }
        return true;
    }

    std::string_view f_;
    std::size_t i_ = 0;
    std::string reason_;
};

const char* type_name(fitem::type t) {
    switch (t) {
        case fitem::type::integer: return "INTEGER";
        case fitem::type::real4:
        case fitem::type::real8: return "REAL";
        case fitem::type::logical: return "LOGICAL";
        case fitem::type::character: return "CHARACTER";
    }
    return "?";
}

// Walks the node tree and writes the items into `out`, one item per data descriptor. next_ is the
// next unwritten item and moves forward only, across repeats, groups and reversions alike. The
// object holds a reference to the output and a view of the items, so both must outlive it.
class format_runner {
public:
    format_runner(std::span<const fitem> items, std::string& out) : items_(items), out_(out) {}

    // `stop` is a normal end, reached when the items have run out; `fail` has its cause in
    // reason_.
    enum class flow { go, stop, fail };

    bool run(const std::vector<node>& top) {
        // Reversion starts at the last group of the outermost level, else at the beginning.
        std::size_t revert = 0;
        // Looks only at the outermost level; the last hit wins. With (A,(I4,F6.2)) and five items,
        // the text and the first pair share a line and the second pair gets a line of its own.
        for (std::size_t k = 0; k < top.size(); ++k)
            if (top[k].kind == op::group) revert = k;
        flow f = run_list(top, 0);
        while (f == flow::go && next_ < items_.size()) {
            // A pass that used no item would repeat forever. As the mark starts at 0, this also
            // catches a first pass without a data descriptor, such as (2X) with one item.
            if (next_ == used_at_restart_) {
                reason_ = "no edit descriptor for item " + std::to_string(next_ + 1);
                return false;
            }
            used_at_restart_ = next_;
            // Each reversion begins a new line.
            new_record();
            f = run_list(top, revert);
        }
        return f != flow::fail;
    }
    const std::string& reason() const { return reason_; }

private:
    // Hands `stop` and `fail` straight back, so they end the enclosing groups as well.
    flow run_list(const std::vector<node>& list, std::size_t from) {
        for (std::size_t k = from; k < list.size(); ++k) {
            const flow f = run_node(list[k]);
            if (f != flow::go) return f;
        }
        return flow::go;
    }

    bool step() {
        if (++steps_ > kMaxSteps) {
            reason_ = "format too complex";
            return false;
        }
        return true;
    }

    bool too_long() {
        if (out_.size() > kMaxOutput) {
            reason_ = "output too long";
            return true;
        }
        return false;
    }

    // Writes the blanks of nX before the next text; false when the result would be too long.
    bool flush_blanks() {
        // Tested on the sum before appending, so a huge blank count is refused without being
        // written.
        if (out_.size() + static_cast<std::size_t>(pending_) > kMaxOutput) {
            reason_ = "output too long";
            return false;
        }
        out_.append(static_cast<std::size_t>(pending_), ' ');
        pending_ = 0;
        return true;
    }

    void new_record() {
        // Blanks still waiting at the end of a record are dropped, so nX never leaves trailing
        // blanks: 7 with (I2,3X) gives two characters.
        pending_ = 0;
        out_ += '\n';
    }

    flow run_node(const node& n) {
        switch (n.kind) {
            case op::literal:
                if (!step() || !flush_blanks()) return flow::fail;
                out_.append(n.text);
                return too_long() ? flow::fail : flow::go;
            case op::blanks:
                if (!step()) return flow::fail;
                // Kept within bounds: blanks never written cost nothing.
                pending_ = std::min<std::int64_t>(pending_ + n.w, static_cast<std::int64_t>(kMaxOutput) + 1);
                return flow::go;
            case op::colon:
                // With items left the colon does nothing; without any, it keeps the text after it
                // from being written.
                return next_ < items_.size() ? flow::go : flow::stop;
            case op::slash:
                for (std::int64_t r = 0; r < n.repeat; ++r) {
                    if (!step()) return flow::fail;
                    new_record();
                }
                return too_long() ? flow::fail : flow::go;
            case op::group:
                for (std::int64_t r = 0; r < n.repeat; ++r) {
                    if (!step()) return flow::fail;
                    const flow f = run_list(n.children, 0);
                    if (f != flow::go) return f;
                }
                return flow::go;
            case op::data:
                for (std::int64_t r = 0; r < n.repeat; ++r) {
                    // Output ends at the first data descriptor without an item, but text before it
                    // has been written: (I2,' and ',I2) with one item still shows the word.
                    if (next_ >= items_.size()) return flow::stop;
                    if (!step() || !flush_blanks()) return flow::fail;
                    if (!put_data(n, items_[next_])) return flow::fail;
                    ++next_;
                    // Checked after each item, so the text can pass the limit by one item at most
                    // before the run fails.
                    if (too_long()) return flow::fail;
                }
                return flow::go;
        }
        return flow::fail;
    }

    bool wrong_type(const node& n, const fitem& it, const char* wanted) {
        // Rebuilds the descriptor's name for the message: the internal letter S becomes ES, the
        // others stay one letter long.
        const char name[3] = {n.letter == 'S' ? 'E' : n.letter, n.letter == 'S' ? 'S' : '\0', '\0'};
        reason_ = "item " + std::to_string(next_ + 1) + " is " + type_name(it.kind()) + ", " + name +
                  " needs " + wanted;
        return false;
    }

    // Matches the item's type with the descriptor and passes it to the writer. A wrong type fails
    // the whole run, whereas a value too wide for its field just becomes asterisks.
    bool put_data(const node& n, const fitem& it) {
        const bool is_real = it.kind() == fitem::type::real4 || it.kind() == fitem::type::real8;
        switch (n.letter) {
            case 'I':
                if (it.kind() != fitem::type::integer) return wrong_type(n, it, "INTEGER");
                put_i(out_, it.integer(), n.w, n.d);
                return true;
            case 'F':
                if (!is_real) return wrong_type(n, it, "REAL");
                put_f(out_, it.real(), n.w, n.d);
                return true;
            case 'E':
            case 'D':
            case 'S':
                if (!is_real) return wrong_type(n, it, "REAL");
                put_e(out_, it.real(), n.w, n.d, n.e, n.letter == 'D' ? 'D' : 'E', n.letter == 'S');
                return true;
            case 'G':
                switch (it.kind()) {
                    // For items that are not real, G acts like I, L or A with the same width and
                    // ignores the decimals.
                    case fitem::type::integer: put_i(out_, it.integer(), n.w, -1); return true;
                    case fitem::type::logical: put_l(out_, it.logical(), n.w); return true;
                    case fitem::type::character: put_a(out_, it.text(), n.w); return true;
                    default:
                        if (n.d <= 0) {
                            reason_ = "item " + std::to_string(next_ + 1) +
                                      " is REAL, G needs a width and at least one decimal";
                            return false;
                        }
                        // The item's own precision picks the template, since the bounds between F
                        // and E form depend on it.
                        if (it.kind() == fitem::type::real4)
                            put_g_real<float>(out_, static_cast<float>(it.real()), n.w, n.d, n.e);
                        else
                            put_g_real<double>(out_, it.real(), n.w, n.d, n.e);
                        return true;
                }
            case 'L':
                if (it.kind() != fitem::type::logical) return wrong_type(n, it, "LOGICAL");
                put_l(out_, it.logical(), n.w);
                return true;
            case 'A':
                if (it.kind() != fitem::type::character) return wrong_type(n, it, "CHARACTER");
                put_a(out_, it.text(), n.w);
                return true;
        }
        return false;
    }

    std::span<const fitem> items_;
    std::string& out_;
    std::size_t next_ = 0;
    // Value of next_ when the last reversion began; run compares the two to see whether the pass
    // made progress.
    std::size_t used_at_restart_ = 0;
    // Blanks asked for by nX but not yet written; they appear once a literal or an item follows in
    // the same record.
    std::int64_t pending_ = 0;
    std::int64_t steps_ = 0;
    std::string reason_;
};

}  // namespace

std::string fmt_i(const std::int64_t& value, const std::int64_t& w, const std::int64_t& m) {
    std::string out;
    put_i(out, value, w, m);
    return out;
}

std::string fmt_f(const double& value, const std::int64_t& w, const std::int64_t& d) {
    std::string out;
    put_f(out, value, w, d);
    return out;
}

std::string fmt_e(const double& value, const std::int64_t& w, const std::int64_t& d,
                  const std::int64_t& e) {
    std::string out;
    put_e(out, value, w, d, e, 'E', false);
    return out;
}

std::string fmt_d(const double& value, const std::int64_t& w, const std::int64_t& d) {
    std::string out;
    // No exponent width can be given for D, so a three-digit exponent loses the letter: 1D200 with
    // d = 4 reads 0.1000+201.
    put_e(out, value, w, d, -1, 'D', false);
    return out;
}

std::string fmt_es(const double& value, const std::int64_t& w, const std::int64_t& d,
                   const std::int64_t& e) {
    std::string out;
    put_e(out, value, w, d, e, 'E', true);
    return out;
}

std::string fmt_g(const double& value, const std::int64_t& w, const std::int64_t& d,
                  const std::int64_t& e) {
    std::string out;
    put_g_real<double>(out, value, w, d, e);
    return out;
}

// Kept apart from the double overload so that the choice between F and E form is made in single
// precision.
std::string fmt_g(const float& value, const std::int64_t& w, const std::int64_t& d,
                  const std::int64_t& e) {
    std::string out;
    put_g_real<float>(out, value, w, d, e);
    return out;
}

std::string fmt_l(const bool& value, const std::int64_t& w) {
    std::string out;
    put_l(out, value, w);
    return out;
}

std::string fmt_a(std::string_view text, const std::int64_t& w) {
    std::string out;
    put_a(out, text, w);
    return out;
}

std::string fmt_x(const std::int64_t& n) {
    // A count that is zero, negative or above the limit gives an empty string.
    return std::string(n > 0 && n <= kFormatMaxWidth ? static_cast<std::size_t>(n) : 0, ' ');
}

std::string ld_integer(const std::int64_t& value, const std::int64_t& kind) {
    std::string out;
    put_ld_integer(out, value, kind == 8);
    return out;
}

std::string ld_real(const double& value) {
    std::string out;
    put_ld_real(out, value, 25, 17, 3);
    return out;
}

std::string ld_real(const float& value) {
    std::string out;
    // Nine significant digits are enough to tell any two floats apart; the double overload uses 17
    // for the same reason.
    put_ld_real(out, value, 16, 9, 2);
    return out;
}

std::string ld_logical(const bool& value) { return value ? "T" : "F"; }

std::string ld_item(const fitem& item) {
    std::string out;
    put_ld_item(out, item);
    return out;
}

// Starts the line with a blank and puts another between items, except between two neighbouring
// texts, which run together. Without items the result is empty, without even the first blank.
std::string ld_record(std::span<const fitem> items) {
    std::string out;
    if (items.empty()) return out;
    // One blank plus the widest number, 25 characters, per item; long texts may still make the
    // string grow.
    out.reserve(1 + 26 * items.size());
    out += ' ';
    for (std::size_t k = 0; k < items.size(); ++k) {
        const bool text_after_text = k > 0 && items[k].kind() == fitem::type::character &&
                                     items[k - 1].kind() == fitem::type::character;
        if (k > 0 && !text_after_text) out += ' ';
        put_ld_item(out, items[k]);
    }
    return out;
}

void fformat_items(std::string_view format, std::span<const fitem> items, std::string& out,
                   std::int64_t& ierr) {
    // The output is emptied before the format is parsed, so neither `format` nor an item's text
    // may refer to `out`.
    out.clear();
    std::vector<node> top;
    format_parser parser(format);
    if (!parser.parse(top)) {
        // On failure the message replaces the output, and ierr = 1 tells it apart from a result.
        // The position is counted from 1.
        out = "**ERROR: Bad format \"" + std::string(format) + "\" at character " +
              std::to_string(parser.where() + 1) + ": " + parser.reason() + " (FFORMAT)";
        ierr = 1;
        return;
    }
    format_runner runner(items, out);
    if (!runner.run(top)) {
        const std::string why = runner.reason();
        // Overwrites whatever was written before the failure, so a caller never sees half a
        // record.
        out = "**ERROR: Cannot write with format \"" + std::string(format) + "\": " + why + " (FFORMAT)";
        ierr = 1;
        return;
    }
    ierr = 0;
}

}  // namespace kx
