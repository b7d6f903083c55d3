// Formatted text images: the format-string layouts, the field readers and the line writers.
#include "formats/em_formatted_lib.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "base/fortran_format.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"

namespace kx {

namespace formatted_detail {

namespace {

constexpr std::int64_t kMaxNumber = kFormatMaxWidth;  // largest width or repeat count taken
constexpr int kMaxDepth = 16;                          // nesting of groups

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
// The cast to unsigned char is needed because std::toupper is undefined for negative arguments,
// which characters above 127 become where plain char is signed.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::string_view used_part(std::string_view text) {
    return text.substr(0, static_cast<std::size_t>(len_ch(text)));
}

// The layout text without blanks, in capitals.
std::string compact(std::string_view form) {
    std::string out;
    out.reserve(form.size());
    for (char c : form) {
        if (!is_blank(c)) out.push_back(upper(c));
    }
    return out;
}

// Recursive descent over the layout text: parse_list collects the items of one group and
// parse_item builds one LayoutNode, going back into parse_list at a parenthesis. The text must
// have passed through compact first, since the letters are matched as capitals and a blank would
// end in the default branch and be refused. After a false result the group may be partly filled
// and is not usable.
class Parser {
public:
    explicit Parser(std::string text) : s_(std::move(text)) {}

    // With closing set, the list has to end at a ')'; without it, the list has to end with the
    // text. So "2(I4" and "I4)" both fail. Commas are merely passed over, which makes "I4F8.3" and
    // "I4,,F8.3" parse the same as "I4,F8.3".
    bool parse_list(LayoutNode& group, int depth, bool closing) {
        // The outermost list has depth 0, so sixteen nested groups pass and a seventeenth is
        // refused. The limit also bounds the recursion of expanded, has_data and
        // LayoutReader::run, which walk the finished tree.
        if (depth > kMaxDepth) return false;
        while (true) {
            if (i_ >= s_.size()) return !closing;
            const char c = s_[i_];
            if (c == ')') {
                if (!closing) return false;
                ++i_;
                return true;
            }
            if (c == ',') {
                ++i_;
                continue;
            }
            if (!parse_item(group, depth)) return false;
        }
    }

private:
    bool number(std::int64_t& value) {
        if (i_ >= s_.size() || !is_digit(s_[i_])) return false;
        value = 0;
        while (i_ < s_.size() && is_digit(s_[i_])) {
            value = value * 10 + (s_[i_] - '0');
            // Tested after each digit, so a long run of digits is refused as soon as it passes the
            // limit, before the sum can grow further.
            if (value > kMaxNumber) return false;
            ++i_;
        }
        return true;
    }
    bool accept(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // w.d, with an optional Ee when exponent is set.
    bool width_digits(LayoutNode& node, bool exponent) {
        if (!number(node.width) || node.width < 1) return false;
        if (!accept('.') || !number(node.digits)) return false;
        if (exponent && accept('E')) {
            // The exponent width is checked but not kept: a real field is read with an exponent of
            // any length, and writing hands the format text itself to fformat_items, not this
            // tree.
            std::int64_t e = 0;
            if (!number(e) || e < 1) return false;
        }
        return true;
    }

    bool parse_item(LayoutNode& group, int depth) {
        // -1 marks that no number was written, which differs from a written 1: a colon refuses any
        // count, so "1:" fails, while the other items fall back to 1. The access to s_[i_] below
        // relies on parse_list having checked that text is left.
        std::int64_t repeat = -1;
        if (is_digit(s_[i_])) {
            if (!number(repeat) || repeat < 1) return false;
        }
        if (i_ >= s_.size()) return false;
        const char c = s_[i_++];
        LayoutNode node;
        node.repeat = repeat < 0 ? 1 : repeat;
        switch (c) {
            case '(':
                node.kind = LayoutNode::Kind::kGroup;
                if (!parse_list(node, depth + 1, true)) return false;
                break;
            case 'X':
                node.kind = LayoutNode::Kind::kSkip;
                // The number before X is a distance and not a repetition: "3X" becomes a single
                // skip of width 3, which run makes in one step and expanded counts as one item.
                node.width = node.repeat;
                node.repeat = 1;
                break;
            case '/':
                node.kind = LayoutNode::Kind::kSlash;
                break;
            case ':':
                if (repeat >= 0) return false;
                node.kind = LayoutNode::Kind::kColon;
                break;
            case 'I':
                node.kind = LayoutNode::Kind::kData;
                node.letter = 'I';
                if (!number(node.width) || node.width < 1) return false;
                if (accept('.') && !number(node.digits)) return false;
                break;
            case 'F':
            case 'D':
                node.kind = LayoutNode::Kind::kData;
                node.letter = c;
                if (!width_digits(node, false)) return false;
                break;
            case 'E':
                node.kind = LayoutNode::Kind::kData;
                // For ES the S is consumed here, before the width is read. Any other letter after
                // E, as in "EN12.3", makes the width fail and so the layout.
                node.letter = accept('S') ? 'S' : 'E';
                if (!width_digits(node, true)) return false;
                break;
            case 'G':
                node.kind = LayoutNode::Kind::kData;
                node.letter = 'G';
                if (!width_digits(node, true)) return false;
                break;
            default:
                return false;
        }
        group.items.push_back(std::move(node));
        return true;
    }

    std::string s_;
    std::size_t i_ = 0;
};

// Items one pass through the node takes, repeats expanded, held at kMaxExpanded + 1.
constexpr std::int64_t kMaxExpanded = 1000000;
// A group counts the sum of its items times its repeat: "2(3X,10F8.4)" gives 2 * (1 + 10) = 22.
// The sum is clamped at each item and the product checked for overflow, so nested large repeats
// end at the cap instead of wrapping round to a small, acceptable number.
std::int64_t expanded(const LayoutNode& node) {
    std::int64_t one = 1;
    if (node.kind == LayoutNode::Kind::kGroup) {
        one = 0;
        for (const LayoutNode& item : node.items) one = std::min(kMaxExpanded + 1, one + expanded(item));
    }
    std::int64_t all = 0;
    if (__builtin_mul_overflow(one, node.repeat, &all) || all > kMaxExpanded) return kMaxExpanded + 1;
    return all;
}

bool has_data(const LayoutNode& node) {
    if (node.kind == LayoutNode::Kind::kData) return true;
    // Only groups hold items, so for a skip, slash or colon the list is empty and any_of gives
    // false.
    return std::any_of(node.items.begin(), node.items.end(), has_data);
}

// The state of one read under a layout.
class LayoutReader {
public:
    // The source is held by reference and the output as a bare pointer: both must outlive the
    // reader, and out needs room for n values. A reader serves one read, as the value count and
    // the position in the line carry on through groups and are not reset.
    LayoutReader(const RecordSource& next, bool integer, double* out, std::int64_t n)
        : next_(next), integer_(integer), out_(out), n_(n) {}

    // kStop is the successful early end, when all values are there and the layout asks for more;
    // kFail leaves its reason in end_. Both pass straight up through nested groups.
    enum class Step { kGo, kStop, kFail };

    bool new_record() {
        pos_ = 0;
        const int status = next_(record_);
        // Status 2 is still a good line. It is only remembered here, and becomes an error in take
        // if a field needs characters beyond that line's end.
        cut_ = status == 2;
        if (status == 0 || status == 2) return true;
        end_ = status < 0 ? ReadEnd::kEndOfFile : ReadEnd::kError;
        return false;
    }

    Step run(const LayoutNode& node) {
        switch (node.kind) {
            case LayoutNode::Kind::kGroup:
                for (std::int64_t r = 0; r < node.repeat; ++r) {
                    for (const LayoutNode& item : node.items) {
                        const Step s = run(item);
                        if (s != Step::kGo) return s;
                    }
                }
                return Step::kGo;
            case LayoutNode::Kind::kData:
                for (std::int64_t r = 0; r < node.repeat; ++r) {
                    // Tested before the field and not after the last value, so skips and slashes
                    // that follow the last value are still carried out. A trailing "/" therefore
                    // takes one more line and fails if there is none.
                    if (k_ == n_) return Step::kStop;
                    if (!field(node)) {
                        end_ = cut_short_ ? ReadEnd::kCut : ReadEnd::kError;
                        return Step::kFail;
                    }
                    ++k_;
                }
                return Step::kGo;
            case LayoutNode::Kind::kSkip:
                // The position may lie beyond the line's end, where take then gives blank fields.
                // Holding it at half the range keeps repeated skips from wrapping back into the
                // line.
                pos_ = std::min<std::size_t>(pos_ + static_cast<std::size_t>(node.width),
                                             std::numeric_limits<std::size_t>::max() / 2);
                return Step::kGo;
            case LayoutNode::Kind::kSlash:
                for (std::int64_t r = 0; r < node.repeat; ++r) {
                    if (!new_record()) return Step::kFail;
                }
                return Step::kGo;
            case LayoutNode::Kind::kColon:
                // A colon ends the read before the items behind it once all values are in: with
                // "I4,:,/" and one value wanted, the slash is not reached and no second line is
                // taken.
                return k_ == n_ ? Step::kStop : Step::kGo;
        }
        return Step::kGo;
    }

    std::int64_t done() const { return k_; }
    std::int64_t wanted() const { return n_; }
    ReadEnd end() const { return end_; }

private:
    // The next field of w characters (blank beyond the line's end; a comma ends it early).
    std::string_view take(std::int64_t width) {
        std::string_view rest;
        if (pos_ < record_.size()) rest = std::string_view(record_).substr(pos_);
        const std::size_t w = static_cast<std::size_t>(width);
        rest = rest.substr(0, std::min(w, rest.size()));
        // The comma is looked for only within the field's width and is consumed with it. On the
        // line "12,345" a width of 5 sees "12,34", returns "12" and leaves the position at the 3.
        // Returning here also skips the cut test below, so a field closed by a comma counts as
        // whole even on a last line without a line end.
        const std::size_t comma = rest.find(',');
        if (comma != std::string_view::npos) {
            pos_ += comma + 1;
            return rest.substr(0, comma);
        }
        // Blanks stand for the rest of a short line, but not where the file ends inside the line.
        if (cut_ && pos_ + w > record_.size()) cut_short_ = true;
        pos_ += w;
        return rest;
    }

    bool field(const LayoutNode& node) {
        const std::string_view text = take(node.width);
        if (cut_short_) return false;
        if (integer_) {
            if (node.letter != 'I' && node.letter != 'G') return false;
            std::int64_t v = 0;
            if (!parse_integer_field(text, v)) return false;
            out_[k_] = static_cast<double>(v);
            return true;
        }
        if (node.letter == 'I') return false;
        double v = 0.0;
        if (!parse_real_field(text, node.digits, v)) return false;
        out_[k_] = v;
        return true;
    }

    // A reference, not a copy of the function object.
    const RecordSource& next_;
    bool integer_;
    double* out_;
    std::int64_t n_;
    std::int64_t k_ = 0;
    std::string record_;
    std::size_t pos_ = 0;
    bool cut_ = false;        // the record is the file's last and has no line end
    bool cut_short_ = false;  // a field reached beyond such a record
    ReadEnd end_ = ReadEnd::kDone;
};

bool equal_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace

void layout_of(std::string_view form, LayoutKind& kind, std::int64_t& repeat) {
    std::string text(used_part(form));
    const std::size_t first = text.find_first_not_of(" \t");
    text = first == std::string::npos ? std::string() : text.substr(first);
    for (char& c : text) c = upper(c);
    repeat = 0;
    // This must come before the search for letters, since "FREE" holds both F and E and would be
    // taken for a real layout.
    if (text.size() >= 2 && text[0] == 'F' && text[1] == 'R') {
        kind = LayoutKind::kFree;
        return;
    }
    std::size_t letter = text.find('I');
    if (letter != std::string::npos) {
        kind = LayoutKind::kInteger;
    } else {
        letter = text.find('F');
        if (letter == std::string::npos) letter = text.find('G');
        if (letter == std::string::npos) letter = text.find('E');
        if (letter == std::string::npos) {
            kind = LayoutKind::kUnknown;
            return;
        }
        kind = LayoutKind::kReal;
    }
    // Walks back from the letter, first over blanks and then over digits. In "3X,10 F8.4" the
    // letter is the F, the blank before it is passed over, and the digits "10" give a repeat of
    // 10; the 3 of the skip plays no part.
    std::size_t end = letter;
    while (end > 0 && is_blank(text[end - 1])) --end;
    std::size_t begin = end;
    while (begin > 0 && is_digit(text[begin - 1])) --begin;
    if (begin == end) {
        repeat = 1;
        return;
    }
    std::int64_t value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        value = value * 10 + (text[i] - '0');
        // Leaves repeat at 0, which the callers refuse together with a written 0 through their
        // test for repeat < 1.
        if (value > kMaxNumber) return;
    }
    repeat = value;
}

bool LineLayout::parse(std::string_view form) {
    root_ = LayoutNode{};
    reversion_ = 0;
    Parser parser(compact(used_part(form)));
    // A line layout of more items than any line holds is a mistyped one: refused, so that a
    // read or write under it ends in reasonable time.
    if (!parser.parse_list(root_, 0, false) || !has_data(root_) || expanded(root_) > kMaxExpanded) return false;
    // The last group wins: for "I4,(F8.3),2X,(E12.5)" the index ends at 3. Only top-level items
    // are looked at, and without a group it stays 0, so the whole layout is used again.
    for (std::size_t i = 0; i < root_.items.size(); ++i) {
        if (root_.items[i].kind == LayoutNode::Kind::kGroup) reversion_ = i;
    }
    // The part taken up again on a new line must consume values, or a read would never end.
    bool data_after = false;
    for (std::size_t i = reversion_; i < root_.items.size(); ++i) data_after = data_after || has_data(root_.items[i]);
    return data_after;
}

ReadEnd read_values(const LineLayout& layout, const RecordSource& next, bool integer, double* out,
                    std::int64_t n) {
    LayoutReader reader(next, integer, out, n);
    if (!reader.new_record()) return reader.end();
    const std::vector<LayoutNode>& items = layout.root().items;
    std::size_t start = 0;
    while (true) {
        // Kept to notice a pass that stored nothing, which would otherwise take line after line
        // without getting nearer to n.
        const std::int64_t before = reader.done();
        for (std::size_t i = start; i < items.size(); ++i) {
            const LayoutReader::Step s = reader.run(items[i]);
            if (s == LayoutReader::Step::kStop) return ReadEnd::kDone;
            if (s == LayoutReader::Step::kFail) return reader.end();
        }
        // This test comes before new_record, so a read whose last value ends the layout does not
        // swallow the next line, which belongs to the next read.
        if (reader.done() == reader.wanted()) return ReadEnd::kDone;
        if (reader.done() == before) return ReadEnd::kError;
        if (!reader.new_record()) return reader.end();
        // Only the first line uses the layout from its start. With "2X,(3I4)" and 7 values, the
        // first line skips two characters and gives 3 values; the second and third start at the
        // group, without the skip, and give 3 and 1.
        start = layout.reversion();
    }
}

ReadEnd read_free_value(const RecordSource& next, double& out) {
    std::string line;
    while (true) {
        const int status = next(line);
        if (status != 0 && status != 2) return status < 0 ? ReadEnd::kEndOfFile : ReadEnd::kError;
        std::size_t i = 0;
        while (i < line.size() && (is_blank(line[i]) || line[i] == '\r')) ++i;
        if (i < line.size()) {
            line.erase(0, i);
            break;
        }
    }
    if (line[0] == ',' || line[0] == '/') return ReadEnd::kDone;  // a null value
    std::size_t end = 0;
    while (end < line.size() && !is_blank(line[end]) && line[end] != ',' && line[end] != '/' &&
           line[end] != '\r') {
        ++end;
    }
    std::string_view token = std::string_view(line).substr(0, end);
    // A count before a star is checked but not applied, since one value is wanted: "3*5.0" gives
    // 5.0 once. A zero or missing count is an error, and "3*" with nothing behind it is a null
    // value that leaves out as it was.
    const std::size_t star = token.find('*');
    if (star != std::string_view::npos) {
        const std::string_view count = token.substr(0, star);
        if (count.empty() || !std::all_of(count.begin(), count.end(), is_digit) ||
            std::all_of(count.begin(), count.end(), [](char c) { return c == '0'; })) {
            return ReadEnd::kError;
        }
        token = token.substr(star + 1);
        if (token.empty()) return ReadEnd::kDone;
    }
    double v = 0.0;
    if (!parse_real_field(token, 0, v)) return ReadEnd::kError;
    out = v;
    return ReadEnd::kDone;
}

bool parse_integer_field(std::string_view field, std::int64_t& value) {
    std::string t;
    for (char c : field) {
        if (!is_blank(c)) t.push_back(c);
    }
    value = 0;
    // An all-blank field is 0, but a sign on its own is refused below.
    if (t.empty()) return true;
    std::size_t i = 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        ++i;
    }
    if (i >= t.size()) return false;
    // Accumulated as a negative number, so that the most negative value fits.
    std::int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (!is_digit(t[i])) return false;
        // Each digit is subtracted: "-12" goes 0, -1, -12. Both steps are checked, so a number
        // beyond 64 bits fails instead of wrapping.
        if (__builtin_mul_overflow(v, 10, &v) || __builtin_sub_overflow(v, t[i] - '0', &v)) return false;
    }
    if (!negative) {
        // The most negative value has no positive counterpart, so an unsigned 9223372036854775808
        // has to be refused before the negation.
        if (v == std::numeric_limits<std::int64_t>::min()) return false;
        v = -v;
    }
    value = v;
    return true;
}

// Gathers the digits without their point and counts the decimals, then lets strtod convert an
// integer with a decimal exponent. "1.5E3" becomes digits "15", fraction 1 and exponent 3, so
// "15e2" or 1500. As the text given to strtod holds no point, the result does not depend on the
// decimal sign of the locale.
bool parse_real_field(std::string_view field, std::int64_t d, double& value) {
    std::string t;
    for (char c : field) {
        if (!is_blank(c)) t.push_back(c);
    }
    value = 0.0;
    if (t.empty()) return true;
    std::size_t i = 0;
    bool negative = false;
    if (t[0] == '+' || t[0] == '-') {
        negative = t[0] == '-';
        ++i;
    }
    const std::string_view rest = std::string_view(t).substr(i);
    if (equal_nocase(rest, "INF") || equal_nocase(rest, "INFINITY")) {
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    if (rest.size() >= 3 && equal_nocase(rest.substr(0, 3), "NAN") &&
        (rest.size() == 3 || (rest[3] == '(' && rest.back() == ')'))) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    std::string digits;
    std::int64_t fraction = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (is_digit(c)) {
            // Leading zeros are dropped but still count as decimals: "0.05" leaves "5" with
            // fraction 2, so "5e-2".
            if (!(digits.empty() && c == '0')) digits.push_back(c);
            if (point) ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // The field's own characters are searched because digits is empty for "0.0" as well as for a
    // lone "."; the first is a valid zero, the second is refused.
    const bool any_digit = std::any_of(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(i), is_digit);
    if (!any_digit) return false;
    std::int64_t exponent = 0;
    if (i < t.size()) {
        const char c = upper(t[i]);
        // The exponent letter may be missing if a sign stands in its place: "1.5+3" is read as
        // 1500.
        if (c == 'E' || c == 'D' || c == 'Q') ++i;
        else if (c != '+' && c != '-') return false;
        bool exp_negative = false;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            exp_negative = t[i] == '-';
            ++i;
        }
        if (i >= t.size()) return false;
        for (; i < t.size(); ++i) {
            if (!is_digit(t[i])) return false;
            // Further digits are still checked but no longer added once the exponent is this
            // large, so it cannot overflow.
            if (exponent < 100000) exponent = exponent * 10 + (t[i] - '0');
        }
        if (exp_negative) exponent = -exponent;
    }
    // Without a point the last d digits are decimals: "12345" with d = 2 becomes "12345e-2", or
    // 123.45. A written point overrides d.
    if (!point) fraction = std::min<std::int64_t>(d, 100000);
    if (digits.empty()) {
        // Keeps the sign of a negative zero.
        value = negative ? -0.0 : 0.0;
        return true;
    }
    const std::string text = digits + "e" + std::to_string(exponent - fraction);
    double v = std::strtod(text.c_str(), nullptr);
    value = negative ? -v : v;
    return true;
}

std::int64_t nearest_integer(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::round(value);
    // As a double this constant is 2^63, one above the largest 64-bit integer. Values from there
    // on must be caught before the cast, which would be undefined for them.
    if (r >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

}  // namespace formatted_detail

namespace {

using namespace formatted_detail;

constexpr std::int64_t kOut = 6;
constexpr std::int64_t kFirstImportUnit = 15;
constexpr std::size_t kPgmLine = 256;

std::string trimmed(const std::string& text) {
    std::string t = text.substr(0, static_cast<std::size_t>(len_ch(text)));
    const std::size_t first = t.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : t.substr(first);
}

void say(std::initializer_list<std::string> lines) {
    write_empty(kOut);
    for (const std::string& line : lines) write_free(kOut, line);
}

// Reports and sets the status but does not leave the caller, so each use has to be followed by a
// return.
void fail(std::int64_t& unit, std::int64_t& ierr, std::initializer_list<std::string> lines) {
    say(lines);
    unit = 0;
    ierr = 1;
}

}  // namespace

void open_format_import(std::int64_t& unit, const std::string& file, std::int64_t& ierr) {
    unit = kFirstImportUnit;
    open_text(unit, file, "OLD", true, false, ierr);
    if (ierr != 0) unit = 0;
}

void read_format_data(std::int64_t& unit, const std::string& form, std::span<double> dens,
                      const std::int64_t& count, std::int64_t& ierr) {
    const std::string shown = trimmed(form);
    // The negative case is tested first, as a negative count turned into an unsigned size would be
    // huge. The check must also precede fill_n, which writes count values.
    if (count < 0 || static_cast<std::size_t>(count) > dens.size()) {
        fail(unit, ierr, {"**ERROR: Density array too small for the values wanted (READ_FORMAT_DATA)",
                          "         Number of pixels = " + std::to_string(count)});
        return;
    }
    // Matters for free form beyond a clean start: a null value leaves its element untouched and so
    // reads as 0.
    std::fill_n(dens.begin(), count, 0.0);
    const std::int64_t file_unit = unit;
    const RecordSource next = [file_unit](std::string& line) {
        std::int64_t ios = 0;
        read_line_full(file_unit, line, ios);
        if (ios != 0) return ios < 0 ? -1 : 1;
        // A line read up to the end of the file had no line end.
        std::FILE* stream = unit_stream(file_unit);
        // The end-of-file flag must be asked for right after the line is read, before another
        // access to the stream changes it.
        return stream != nullptr && std::feof(stream) != 0 ? 2 : 0;
    };

    LayoutKind kind = LayoutKind::kUnknown;
    std::int64_t repeat = 0;
    layout_of(form, kind, repeat);
    if (kind == LayoutKind::kFree) {
        for (std::int64_t i = 0; i < count; ++i) {
            const ReadEnd end = read_free_value(next, dens[static_cast<std::size_t>(i)]);
            if (end == ReadEnd::kDone) continue;
            fail(unit, ierr,
                 {end == ReadEnd::kEndOfFile ? "**ERROR: Format and number of values found do not fit (READ_FORMAT_DATA)"
                                             : "**ERROR: Cannot read data from formatted file(READ_FORMAT_DATA)",
                  "         Form       = * (free)", "         Last value = " + std::to_string(i + 1)});
            return;
        }
        ierr = 0;
        return;
    }

    LineLayout layout;
    if (kind == LayoutKind::kUnknown || repeat < 1 || !layout.parse(shown)) {
        fail(unit, ierr, {"**ERROR: Input format not recognized:  (READ_FORMAT_DATA)", "         Form = " + shown});
        return;
    }
    // Reading goes by full lines: 100 values under "30I4" leave 10 over and are refused before any
    // line is taken.
    if (count % repeat != 0) {
        fail(unit, ierr,
             {"**ERROR: Format given and image dimensions do not fit (READ_FORMAT_DATA)",
              "         Form             = " + shown, "         Number of pixels = " + std::to_string(count)});
        return;
    }
    const bool integer = kind == LayoutKind::kInteger;
    // Each pass is a read of its own and starts on a new line, so whatever stands on a line behind
    // the values used is passed over.
    for (std::int64_t i = 0; i < count; i += repeat) {
        const ReadEnd end = read_values(layout, next, integer, dens.data() + i, repeat);
        if (end == ReadEnd::kDone) continue;
        const std::string behind = std::to_string(i + repeat + 1);
        if (end == ReadEnd::kEndOfFile) {
            fail(unit, ierr,
                 {"**ERROR: Format and number of values found do not fit (READ_FORMAT_DATA)",
                  "         Form              = " + shown, "         No more available = " + behind});
        } else if (end == ReadEnd::kCut) {
            fail(unit, ierr,
                 {"**ERROR: Formatted file is truncated inside its last line (READ_FORMAT_DATA)",
                  "         Form              = " + shown, "         Values expected   = " + std::to_string(count)});
        } else {
            fail(unit, ierr,
                 {"**ERROR: Cannot read data from formatted file(READ_FORMAT_DATA)",
                  "         Form              = " + shown, "         Last value = " + behind});
        }
        return;
    }
    ierr = 0;
}

void write_format_data(std::int64_t& unit, const std::string& export_name, std::span<const double> dens,
                       const std::int64_t& count, const std::string& form, std::int64_t& ierr) {
    const std::string shown = trimmed(form);
    if (count < 0 || static_cast<std::size_t>(count) > dens.size()) {
        fail(unit, ierr, {"**ERROR: Fewer densities than values wanted (WRITE_FORMAT_DATA)",
                          "         Number of pixels = " + std::to_string(count)});
        return;
    }
    const auto cannot_dump = [&] {
        fail(unit, ierr, {"**ERROR: Cannot dump formatted data (WRITE_FORMAT_DATA)", "         Format = " + shown});
    };

    LayoutKind kind = LayoutKind::kUnknown;
    std::int64_t repeat = 0;
    layout_of(form, kind, repeat);
    if (kind == LayoutKind::kFree) {
        for (std::int64_t i = 0; i < count; ++i) {
            std::int64_t ios = 0;
            write_line(unit, ld_line(dens[static_cast<std::size_t>(i)]), ios);
            if (ios != 0) {
                cannot_dump();
                return;
            }
        }
        ierr = 0;
        return;
    }

    LineLayout layout;
    // For writing, the parsed tree only serves as a check; the lines are made from the format
    // text.
    if (kind == LayoutKind::kUnknown || repeat < 1 || !layout.parse(shown)) {
        fail(unit, ierr, {"**ERROR: Output format not recognized:  (WRITE_FORMAT_DATA)", "         Form = " + shown});
        return;
    }
    const bool integer = kind == LayoutKind::kInteger;
    const bool pgm = integer && len_ch(export_name) >= 3 && export_name.compare(0, 3, "PGM") == 0;
    const std::string format = "(" + shown + ")";
    std::vector<fitem> items;
    std::string out;
    for (std::int64_t i = 0; i < count; i += repeat) {
        // The last line may be shorter: 100 values under "30I4" give three lines of 30 and one of
        // 10.
        const std::int64_t m = std::min(repeat, count - i);
        items.clear();
        for (std::int64_t j = 0; j < m; ++j) {
            const double v = dens[static_cast<std::size_t>(i + j)];
            if (integer) items.emplace_back(nearest_integer(v));
            else items.emplace_back(v);
        }
        std::int64_t err = 0;
        fformat_items(format, items, out, err);
        if (pgm) {
            // Tested before the blanks are removed, so the limit applies to the line at its full
            // layout width. A layout that yields several lines, through "/" for example, is
            // refused here.
            if (err != 0 || out.size() > kPgmLine || out.find('\n') != std::string::npos) {
                fail(unit, ierr, {"**ERROR: Cannot write PGM line (WRITE_FORMAT_DATA)", "         Format = " + shown});
                return;
            }
            const std::size_t first = out.find_first_not_of(' ');
            out = first == std::string::npos ? std::string() : out.substr(first);
            // If only blanks are left, find_last_not_of gives npos, and adding 1 wraps it to 0, so
            // the whole text is erased.
            out.erase(out.find_last_not_of(' ') + 1);
        }
        if (err != 0) {
            cannot_dump();
            return;
        }
        std::size_t start = 0;
        // One formatted block can hold several lines parted by '\n', each written on its own. The
        // loop runs at least once, so an empty result still gives an empty line.
        while (true) {
            const std::size_t end = out.find('\n', start);
            std::int64_t ios = 0;
            write_line(unit, std::string_view(out).substr(start, end == std::string::npos ? std::string::npos : end - start), ios);
            if (ios != 0) {
                cannot_dump();
                return;
            }
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    ierr = 0;
}

}  // namespace kx
