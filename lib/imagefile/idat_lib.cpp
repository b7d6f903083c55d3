// The image header: slot table, look-ups, disk-word conversion, field access and take-over.
#include "imagefile/idat_lib.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"

namespace kx {

namespace {

// Gives access to a fixed 256-slot image header by slot number, counted from 1, or by label. One
// compile-time table holds each slot's label, type and take-over flag, and the type decides how a
// slot is read, written and converted to a 32-bit disk word. Field getters, setters and most
// copies go through find_idat_index; an unknown label is reported on the output unit and its slot
// access is dropped. Problems are printed, not returned as a status. put_idat_number_of_objects
// reads the sizes from the header, so they must be stored before it is called.
static_assert(std::endian::native == std::endian::little, "the header layout assumes a little-endian host");

constexpr std::int64_t kOut = 6;  // terminal output unit

// ---- The slot table ---------------------------------------------------------------------------

struct SlotRow {
    // Both ends are inclusive and count from 1: {30, 49} covers 20 slots, or 80 characters at four
    // per slot.
    std::int64_t first;
    std::int64_t last;
    std::string_view label;
    IdatType type;
    // Handed out through idat_slot_taken_over only; the takeover routines below copy by label or
    // number and do not consult it.
    bool taken_over;
};

constexpr IdatType I = IdatType::INTG;
constexpr IdatType R = IdatType::REAL;
constexpr IdatType C = IdatType::CHAR;

// Every slot of the header, in order; a run shares one label.
constexpr SlotRow kRows[] = {
    {1, 1, "IMN", I, false},          {2, 2, "IFOL", I, false},
    {3, 3, "IERROR", I, false},       {4, 4, "NBLOCKS", I, false},
    {5, 5, "NMONTH", I, false},       {6, 6, "NDAY", I, false},
    {7, 7, "NYEAR", I, false},        {8, 8, "NHOUR", I, false},
    {9, 9, "NMINUTE", I, false},      {10, 10, "NSEC", I, false},
    {11, 11, "FREE", I, false},       {12, 12, "IZOLD", I, true},
    {13, 13, "IXLP", I, false},       {14, 14, "IYLP", I, false},
    {15, 15, "TYPE", C, false},       {16, 16, "IXOLD", I, true},
    {17, 17, "IYOLD", I, true},       {18, 18, "AVDENS", R, false},
    {19, 19, "SIGMA", R, false},      {20, 20, "USER1", R, true},
    {21, 21, "USER2", R, true},       {22, 22, "DENSMAX", R, false},
    {23, 23, "DENSMIN", R, false},    {24, 24, "COMPLEX", I, true},
    {25, 25, "DEFOCUS1", R, true},    {26, 26, "DEFOCUS2", R, true},
    {27, 27, "DEFANGLE", R, true},    {28, 28, "SINOSTRT", R, true},
    {29, 29, "SINOEND", R, true},     {30, 49, "TITLE", C, false},
    {50, 50, "CCC3D", R, true},       {51, 51, "REF3D", I, true},
    {52, 52, "MIDENT", I, true},      {53, 53, "EZSHIFT", R, true},
    {54, 54, "EALPHA", R, true},      {55, 55, "EBETA", R, true},
    {56, 56, "EGAMMA", R, true},      {57, 57, "REF3DOLD", I, true},
    {58, 58, "ACTIVE", I, true},      {59, 59, "NALISUM", I, true},
    {60, 60, "PGROUP", I, true},      {61, 61, "IZLP", I, false},
    {62, 62, "I4LP", I, false},       {63, 63, "I5LP", I, false},
    {64, 64, "I6LP", I, false},       {65, 65, "ALPHA", R, true},
    {66, 66, "BETA", R, true},        {67, 67, "GAMMA", R, true},
    {68, 68, "IMAVERS", I, false},    {69, 69, "REALTYPE", I, false},
    {70, 70, "LOCMICRO", I, true},    {71, 71, "IXMICRO", I, true},
    {72, 72, "IYMICRO", I, true},     {73, 73, "LOCORIG", I, true},
    {74, 74, "NUMFRAME", I, true},    {75, 75, "PUPSIZE", I, true},
    {76, 76, "PLOWSIZE", I, true},    {77, 77, "PICKEDGX", I, true},
    {78, 78, "PICKEDGY", I, true},    {79, 93, "FREE", I, true},
    {94, 94, "READIM", I, false},     {95, 95, "WRITIM", I, false},
    {96, 96, "NUM", I, false},        {97, 97, "NUMHEAD", I, false},
    {98, 98, "LBUF", I, false},       {99, 99, "READONLY", I, false},
    {100, 100, "ANGLE", R, true},     {101, 101, "VOLTAGE", R, true},
    {102, 102, "SPHABER", R, true},   {103, 103, "FOCDIST", R, true},
    {104, 104, "CCC", R, true},       {105, 105, "ERRAR", R, true},
    {106, 106, "ERR3D", R, true},     {107, 107, "REF", I, true},
    {108, 108, "CLASSNO", R, true},   {109, 109, "LOCOLD", R, true},
    {110, 110, "REPQUAL", R, true},   {111, 111, "ZSHIFT", R, true},
    {112, 112, "XSHIFT", R, true},    {113, 113, "YSHIFT", R, true},
    {114, 114, "NUMCLS", R, true},    {115, 115, "OVQUAL", R, true},
    {116, 116, "EANGLE", R, true},    {117, 117, "EXSHIFT", R, true},
    {118, 118, "EYSHIFT", R, true},   {119, 119, "CMTOTVAR", R, true},
    {120, 120, "INFORMAT", R, true},  {121, 121, "NUMEIGEN", I, true},
    {122, 122, "NIACTIVE", I, true},  {123, 123, "PIXSIZE", R, true},
    {124, 124, "APERTURE", R, true},  {125, 125, "CTFQUAL", R, true},
    {126, 126, "ALPHA2", R, true},    {127, 127, "BETA2", R, true},
    {128, 128, "GAMMA2", R, true},    {129, 129, "NMETRIC", R, true},
    {130, 130, "ACTMSA", R, true},    {131, 199, "COOSMSA", R, true},
    {200, 256, "HISTORY", C, false},
};

// One entry per slot after the runs are expanded, so the type of slot k is a single array access
// at k - 1 instead of a search through the rows.
struct SlotInfo {
    std::string_view label;
    IdatType type = IdatType::INTG;
    bool taken_over = false;
};

// Expands the rows and checks that they cover slots 1 to kIdatSlots without gap or overlap. Naming
// a slot inside a run therefore means splitting the run: to name slot 80, the row 79 to 93 becomes
// 79, 80 and 81 to 93.
constexpr std::array<SlotInfo, kIdatSlots> make_slot_table() {
    std::array<SlotInfo, kIdatSlots> table{};
    std::int64_t next = 1;
    for (const SlotRow& row : kRows) {
        // A throw reached during constant evaluation is a compile error, so a misplaced row stops
        // the build. After {30, 49} next is 50, and a row starting at 49 or 51 fails here.
        if (row.first != next || row.last < row.first || row.last > kIdatSlots) throw "slot table out of order";
        for (std::int64_t k = row.first; k <= row.last; ++k)
            table[static_cast<std::size_t>(k - 1)] = SlotInfo{row.label, row.type, row.taken_over};
        next = row.last + 1;
    }
    // Catches rows missing at the end: after 200 to 256, next is 257.
    if (next != kIdatSlots + 1) throw "slot table incomplete";
    return table;
}

// Being constexpr is what forces the checks above to run during the build.
constexpr std::array<SlotInfo, kIdatSlots> kSlots = make_slot_table();

// Counts slots, not rows: TYPE adds 1, TITLE 20 and HISTORY 57, which makes the 78 for CHAR.
constexpr std::int64_t count_type(IdatType t) {
    std::int64_t n = 0;
    for (const SlotInfo& s : kSlots) n += (s.type == t) ? 1 : 0;
    return n;
}
// The three totals add up to 256. Changing a slot's type on purpose means adjusting two of them;
// an accidental change fails here before it can alter how disk words are read.
static_assert(count_type(IdatType::INTG) == 62);
static_assert(count_type(IdatType::REAL) == 116);
static_assert(count_type(IdatType::CHAR) == 78);

// Labels accepted by the look-up: the table's labels (first slot of a run) except NMINUTE, FREE
// and COOSMSA, plus the aliases.
struct LabelEntry {
    std::string_view label;
    std::int64_t index;
};

// Must apply the same exclusions as make_label_table, because the result sizes that array.
// Counting fewer would make the fill run past the end; counting more would leave blank entries
// with index 0.
constexpr std::size_t count_accepted() {
    std::size_t n = 0;
    for (const SlotRow& row : kRows)
        if (row.label != "NMINUTE" && row.label != "FREE" && row.label != "COOSMSA") ++n;
    return n;
}

// An alias can be a second name, as MNUMBER is for slot 52, or reach a slot whose own label is
// refused: RSIZE is slot 11 (FREE) and EIGVAL is slot 150, inside the COOSMSA run.
constexpr LabelEntry kAliases[] = {
    {"ADDHEAD", 4}, {"NMINUT", 9},  {"RSIZE", 11},  {"WAVEMAX", 28}, {"WAVESTEP", 29},
    {"NAME", 30},   {"MNUMBER", 52}, {"FABOSA", 105}, {"RESOL", 123}, {"EIGVAL", 150},
};

constexpr std::size_t kAccepted = count_accepted() + std::size(kAliases);

// Aliases follow the rows and lookup takes the first match, so an alias spelled like an accepted
// row label would have no effect.
constexpr std::array<LabelEntry, kAccepted> make_label_table() {
    std::array<LabelEntry, kAccepted> table{};
    std::size_t n = 0;
    for (const SlotRow& row : kRows)
        if (row.label != "NMINUTE" && row.label != "FREE" && row.label != "COOSMSA")
            table[n++] = LabelEntry{row.label, row.first};
    for (const LabelEntry& a : kAliases) table[n++] = a;
    return table;
}

constexpr std::array<LabelEntry, kAccepted> kLabels = make_label_table();

// The comparison is exact, including case and trailing blanks, which is why find_idat_index first
// cuts the label to the length given by len_ch. 0 is free to mean "not found" because slots start
// at 1.
constexpr std::int64_t lookup(std::string_view label) {
    for (const LabelEntry& e : kLabels)
        if (e.label == label) return e.index;
    return 0;
}
static_assert(lookup("NMINUT") == 9 && lookup("NMINUTE") == 0 && lookup("EIGVAL") == 150);
static_assert(lookup("TITLE") == 30 && lookup("HISTORY") == 200 && lookup("COOSMSA") == 0);

std::string_view type_word(IdatType t) {
    switch (t) {
        case IdatType::INTG: return "INTG";
        case IdatType::REAL: return "REAL";
        case IdatType::CHAR: return "CHAR";
    }
    // Reached only for a value outside the three cases; four blanks keep the width of the other
    // words.
    return "    ";
}

// ---- Small helpers ----------------------------------------------------------------------------

// Copies src into dst keeping dst's size: cut, or padded with blanks.
void assign_fixed(std::string& dst, std::string_view src) {
    // With a dst of 4 characters, "IMN" becomes "IMN " and "DEFOCUS1" becomes "DEFO". An empty src
    // blanks dst, which is how the look-ups clear their results.
    const std::size_t n = std::min(dst.size(), src.size());
    std::copy_n(src.begin(), n, dst.begin());
    std::fill(dst.begin() + static_cast<std::ptrdiff_t>(n), dst.end(), ' ');
}

std::string num_text(std::int64_t value) {
    // A 64-bit integer takes at most 20 characters with its sign, so 24 is enough.
    std::string text(24, ' ');
    std::int64_t length = 0;
    std::int64_t ierr = 0;
    integer_to_text(value, text, length, ierr);
    // Keeps the number visible in the message even when the conversion reports an error.
    if (ierr != 0) return std::to_string(value);
    return text.substr(0, static_cast<std::size_t>(length));
}

// Rounds half away from zero to a 64-bit integer, saturating; NaN gives 0.
std::int64_t nint(double value) {
    // NaN would pass both range tests below, and casting it to an integer is undefined.
    if (std::isnan(value)) return 0;
    const double r = std::round(value);
    // The limits 2^63 and -2^63 are exact as doubles. 2^63 itself does not fit in the result, so
    // this test includes equality; -2^63 does fit, so the next one does not.
    if (r >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (r < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// Clamps instead of dropping the high bits: 3000000000 becomes 2147483647, not -1294967296.
std::int32_t saturate32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

float to_single(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    // Infinities and NaN skip the clamp and survive the cast. Finite values need it because
    // converting a double beyond the float range is undefined: 1e39 becomes the largest float,
    // about 3.4e38.
    if (std::isfinite(value)) {
        // Values just above the largest single round down to it; everything beyond saturates.
        if (value > kMax) return std::numeric_limits<float>::max();
        if (value < -kMax) return -std::numeric_limits<float>::max();
    }
    return static_cast<float>(value);
}

// Follows the message of find_idat_index, which has already named the unknown label. The callers
// pass four blanks because no slot type is known at that point.
void format_error(std::string_view type) {
    write_empty(kOut);
    write_free(kOut, "**ERROR: No correct header format found");
    std::string line = "         Strange format found = \"";
    line.append(type);
    line.push_back('"');
    write_free(kOut, line);
}

// Slot number and type of a label; index 0 when the label is unknown (already reported).
std::int64_t slot_of(std::string_view label) {
    std::int64_t index = 0;
    find_idat_index(label, index);
    return index;
}

// Returns current when the label is unknown, because get_from_idat then leaves r alone. The
// getters below pass their output variable in for this reason: a failed look-up keeps the caller's
// value.
double get_real(const Idat& h, std::string_view label, double current) {
    double r = current;
    std::int64_t i = 0;
    get_from_idat(h, label, r, i);
    return r;
}

// A REAL slot comes back rounded, so a stored 2.5 gives 3; an unknown label gives current.
std::int64_t get_int(const Idat& h, std::string_view label, std::int64_t current) {
    double r = 0.0;
    std::int64_t i = current;
    get_from_idat(h, label, r, i);
    return i;
}

// Sends 0 as the integer, so the label must belong to a REAL slot. With an INTG label the slot
// would become 0 whatever value is.
void put_real(Idat& h, std::string_view label, double value) { put_into_idat(h, label, value, 0); }

// An integer argument: stored as it is in an INTG slot, as a real in a REAL slot.
void put_int(Idat& h, std::string_view label, std::int64_t value) {
    // Supplies both forms and lets put_into_idat choose, so callers need not know that CLASSNO,
    // NUMCLS and LOCOLD are REAL slots. The double is exact for whole numbers up to 2^53.
    put_into_idat(h, label, static_cast<double>(value), value);
}

void copy_slot(const Idat& from, Idat& to, std::string_view label) { takeover_single_idat(from, to, label); }

// Each label is looked up on its own: an unknown one is reported and skipped while the others are
// still copied.
void copy_slots(const Idat& from, Idat& to, std::initializer_list<std::string_view> labels) {
    for (std::string_view label : labels) copy_slot(from, to, label);
}

// Message block of the count routines: an empty line, then free-form lines.
void block(std::initializer_list<std::string> lines) {
    write_empty(kOut);
    for (const std::string& line : lines) write_free(kOut, line);
}

// kE heads messages about a value read from the header, kV about a single value refused for
// writing, and kW about values that contradict each other.
const std::string kE = "**ERROR: Incorrect header value found";
const std::string kV = "**ERROR: Incorrect value to write into header";
const std::string kW = "**ERROR: Incorrect values to write into header";

// The divisor must not be 0, for which fmod gives NaN and the result is false; the callers rule
// that out first. A value of 0 counts as a multiple.
bool multiple_of(double value, double divisor) { return std::fmod(value, divisor) == 0.0; }

}  // namespace

// ---- The slot table ---------------------------------------------------------------------------

IdatType idat_slot_type(std::int64_t k) {
    // An out-of-range number reads as INTG, so the result does not tell whether k was valid.
    if (k < 1 || k > kIdatSlots) return IdatType::INTG;
    return kSlots[static_cast<std::size_t>(k - 1)].type;
}

bool idat_slot_taken_over(std::int64_t k) {
    if (k < 1 || k > kIdatSlots) return false;
    return kSlots[static_cast<std::size_t>(k - 1)].taken_over;
}

// The view points at a string literal and stays valid for the whole run. Labels do not always lead
// back to their slot: 11 and 79 to 93 all give FREE, which the look-up refuses.
std::string_view idat_slot_label(std::int64_t k) {
    if (k < 1 || k > kIdatSlots) return {};
    return kSlots[static_cast<std::size_t>(k - 1)].label;
}

// ---- Look-ups ---------------------------------------------------------------------------------

void find_idat_type_label(const std::int64_t& index, std::string& type, std::string& label) {
    // Index 0 differs from other bad numbers only in its message; both results are blanked, not
    // left as they were.
    if (index < 1 || index > kIdatSlots) {
        write_empty(kOut);
        if (index == 0)
            write_free(kOut, "**ERROR: Header index number must be > 0 (FIND_IDAT_TYPE_LABEL)");
        else
            write_free(kOut, "**ERROR: Header index number= " + num_text(index) +
                                 " not found (FIND_IDAT_TYPE_LABEL)");
        assign_fixed(type, "");
        assign_fixed(label, "");
        return;
    }
    const SlotInfo& s = kSlots[static_cast<std::size_t>(index - 1)];
    // The strings keep the size the caller gave them. They need 4 characters for the type and 8
    // for the longest labels to come back uncut.
    assign_fixed(type, type_word(s.type));
    assign_fixed(label, s.label);
}

void find_idat_type(const std::int64_t& index, std::string& type) {
    std::string label(8, ' ');
    find_idat_type_label(index, type, label);
}

void get_type_of_idat(const std::int64_t& index, std::string& type) { find_idat_type(index, type); }

// Overwrites index in every case, with 0 for an unknown label, and prints the message itself, so
// callers only test for 0.
void find_idat_index(std::string_view label, std::int64_t& index) {
    const std::string_view used = label.substr(0, static_cast<std::size_t>(len_ch(label)));
    index = lookup(used);
    if (index != 0) return;
    write_empty(kOut);
    std::string line = "**ERROR: Label = \"";
    line.append(used);
    line.append("\" not found (FIND_IDAT_INDEX)");
    write_free(kOut, line);
    write_empty(kOut);
}

void find_idat_label(const std::int64_t& index, std::string& label) {
    std::string type(4, ' ');
    find_idat_type_label(index, type, label);
}

// ---- Slots and disk words ---------------------------------------------------------------------

void head8_to_head4(const Idat& slots, HeadWords& words) {
    // Slot k goes to words[k - 1]. Narrowing can round or clamp, so a header converted to words
    // and back need not equal the one in memory.
    for (std::int64_t k = 1; k <= kIdatSlots; ++k) {
        const std::int64_t v = slots.idat(k);
        std::uint32_t w = 0;
        switch (idat_slot_type(k)) {
            case IdatType::INTG: w = std::bit_cast<std::uint32_t>(saturate32(v)); break;
            // Text sits in the low 32 bits and passes through bit for bit; clamping it like an
            // integer could change characters.
            case IdatType::CHAR: w = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) & 0xffffffffu); break;
            // The slot holds a double as its bit pattern. As a float, whole numbers are exact up
            // to 16777216, which is the limit for counts kept in REAL slots such as CLASSNO.
            case IdatType::REAL: w = std::bit_cast<std::uint32_t>(to_single(std::bit_cast<double>(v))); break;
        }
        words[static_cast<std::size_t>(k - 1)] = w;
    }
}

// Widening is exact for both floats and integers, so ordinary values converted straight back by
// head8_to_head4 give the same words.
void head4_to_head8(const HeadWords& words, Idat& slots) {
    for (std::int64_t k = 1; k <= kIdatSlots; ++k) {
        const std::uint32_t w = words[static_cast<std::size_t>(k - 1)];
        // INTG and CHAR share the other branch: sign extension turns the word 0xffffffff into -1
        // for an integer and leaves the low 32 bits, where text sits, unchanged.
        if (idat_slot_type(k) == IdatType::REAL)
            slots.set_dat(k, static_cast<double>(std::bit_cast<float>(w)));
        else
            slots.idat(k) = static_cast<std::int64_t>(std::bit_cast<std::int32_t>(w));
    }
}

// Acts only when the IMAVERS slot is 0, and then replaces ALPHA, BETA and GAMMA by slots 130 to
// 132. All six slots are REAL, so copying the raw 64 bits keeps the doubles exact. The version
// stays 0, so a second call copies again and overwrites angles set in between.
void idat_old_header_angles(Idat& idat) {
    if (idat.idat(kIdatSlotImavers) != 0) return;
    idat.idat(65) = idat.idat(130);
    idat.idat(66) = idat.idat(131);
    idat.idat(67) = idat.idat(132);
}

// ---- Texts in CHAR runs -----------------------------------------------------------------------

void idat_get_text(const Idat& idat, const std::int64_t& first, const std::int64_t& nchar,
                   std::string& text) {
    // Bad arguments give a blank text without a message.
    if (first < 1 || first > kIdatSlots || nchar <= 0) {
        assign_fixed(text, "");
        return;
    }
    // Rounds up to whole slots of four characters and stops at the end of the header. first 30 and
    // nchar 80 give slots 30 to 49; first 255 and nchar 20 ask for 5 slots but only 2 remain, so n
    // drops to 8.
    const std::int64_t nslots = std::min((nchar + 3) / 4, kIdatSlots - first + 1);
    const std::int64_t n = std::min(nchar, 4 * nslots);
    std::string work(static_cast<std::size_t>(4 * nslots), ' ');
    intchar(work, idat.slots(first, nslots), n);
    // The size of the caller's string, not nchar, fixes the final length; a shorter result is
    // followed by blanks.
    assign_fixed(text, std::string_view(work).substr(0, static_cast<std::size_t>(n)));
}

void idat_put_text(Idat& idat, const std::int64_t& first, const std::int64_t& nchar,
                   std::string_view text) {
    // Bad arguments are ignored silently. The slot types are not checked either, so first must lie
    // in a CHAR run, or character codes replace numbers.
    if (first < 1 || first > kIdatSlots || nchar <= 0) return;
    const std::int64_t nslots = std::min((nchar + 3) / 4, kIdatSlots - first + 1);
    const std::int64_t n = std::min(nchar, 4 * nslots);
    // Characters up to n from the text, blanks beyond its end; the rest of a last word is blank.
    std::string work(static_cast<std::size_t>(4 * nslots), ' ');
    // With nchar 6 and the text "ABC", two slots are written, holding ABC and five blanks.
    const std::size_t m = std::min(static_cast<std::size_t>(n), text.size());
    std::copy_n(text.begin(), m, work.begin());
    // Writes whole slots and not just n characters, so nothing of the old text survives in the
    // last one.
    charint(work, idat.slots(first, nslots), 4 * nslots);
}

// ---- Single fields by label -------------------------------------------------------------------

void get_from_idat(const Idat& header, std::string_view label, double& rvalue, std::int64_t& ivalue) {
    const std::int64_t index = slot_of(label);
    // rvalue and ivalue stay untouched here; get_real and get_int rely on that for their fallback.
    if (index == 0) {
        format_error("    ");
        return;
    }
    switch (idat_slot_type(index)) {
        case IdatType::INTG:
            ivalue = header.idat(index);
            rvalue = static_cast<double>(ivalue);
            break;
        case IdatType::REAL:
            rvalue = header.dat(index);
            ivalue = nint(rvalue);
            break;
        case IdatType::CHAR:
            // No conversion for text: the results are the raw slot in its integer and its real
            // view, and neither is a meaningful number.
            ivalue = header.idat(index);
            rvalue = header.dat(index);
            break;
    }
}

void put_into_idat(Idat& header, std::string_view label, const double& rvalue, const std::int64_t& ivalue) {
    const std::int64_t index = slot_of(label);
    if (index == 0) {
        format_error("    ");
        return;
    }
    // Only the value matching the slot type is used, so a caller that does not know the type has
    // to pass both.
    switch (idat_slot_type(index)) {
        case IdatType::INTG: header.idat(index) = ivalue; break;
        case IdatType::REAL: header.set_dat(index, rvalue); break;
        // Text is left alone without a message; idat_put_text is the way to change a CHAR slot.
        case IdatType::CHAR: break;
    }
}

void get_from_idat_type(const Idat& idat, std::string& type) { idat_get_text(idat, kIdatSlotType, 4, type); }

// Needs the text routine because put_into_idat ignores CHAR slots. A shorter type is padded to
// four characters, a longer one cut.
void put_into_idat_type(Idat& idat, std::string_view type) { idat_put_text(idat, kIdatSlotType, 4, type); }

void get_idat_img_size_2d(const Idat& idat, std::int64_t& ixlp, std::int64_t& iylp) {
    ixlp = get_int(idat, "IXLP", ixlp);
    iylp = get_int(idat, "IYLP", iylp);
}

// Builds on the 2D getter, as the 4D and full versions build on this one, so IXLP and IYLP are
// read in one place.
void get_idat_img_size_3d(const Idat& idat, std::int64_t& ixlp, std::int64_t& iylp, std::int64_t& izlp) {
    get_idat_img_size_2d(idat, ixlp, iylp);
    izlp = get_int(idat, "IZLP", izlp);
}

void get_idat_img_size_4d(const Idat& idat, std::int64_t& ixlp, std::int64_t& iylp, std::int64_t& izlp,
                          std::int64_t& i4lp) {
    get_idat_img_size_3d(idat, ixlp, iylp, izlp);
    i4lp = get_int(idat, "I4LP", i4lp);
}

void get_idat_img_size(const Idat& idat, std::int64_t& ixlp, std::int64_t& iylp, std::int64_t& izlp,
                       std::int64_t& i4lp, std::int64_t& i5lp, std::int64_t& i6lp) {
    get_idat_img_size_4d(idat, ixlp, iylp, izlp, i4lp);
    i5lp = get_int(idat, "I5LP", i5lp);
    i6lp = get_int(idat, "I6LP", i6lp);
}

// Sizes are stored unchecked. put_idat_number_of_objects reads them back and refuses X, Y or Z
// below 1.
void put_idat_img_size_2d(Idat& idat, const std::int64_t& ixlp, const std::int64_t& iylp) {
    put_int(idat, "IXLP", ixlp);
    put_int(idat, "IYLP", iylp);
}

void put_idat_img_size_3d(Idat& idat, const std::int64_t& ixlp, const std::int64_t& iylp,
                          const std::int64_t& izlp) {
    put_idat_img_size_2d(idat, ixlp, iylp);
    put_int(idat, "IZLP", izlp);
}

void put_idat_img_size_4d(Idat& idat, const std::int64_t& ixlp, const std::int64_t& iylp,
                          const std::int64_t& izlp, const std::int64_t& i4lp) {
    put_idat_img_size_3d(idat, ixlp, iylp, izlp);
    put_int(idat, "I4LP", i4lp);
}

// IFOL and NUMFRAME are not adjusted, so I4LP may disagree with the image count until
// put_idat_number_of_objects writes it again.
void put_idat_img_size(Idat& idat, const std::int64_t& ixlp, const std::int64_t& iylp,
                       const std::int64_t& izlp, const std::int64_t& i4lp, const std::int64_t& i5lp,
                       const std::int64_t& i6lp) {
    put_idat_img_size_4d(idat, ixlp, iylp, izlp, i4lp);
    put_int(idat, "I5LP", i5lp);
    put_int(idat, "I6LP", i6lp);
}

void get_idat_version(const Idat& idat, std::int64_t& version) { version = get_int(idat, "IMAVERS", version); }

// ---- Field groups -----------------------------------------------------------------------------

void get_idat_ali(const Idat& h, std::int64_t& ref, double& ccc, double& angle, double& xshift,
                  double& yshift) {
    ref = get_int(h, "REF", ref);
    ccc = get_real(h, "CCC", ccc);
    angle = get_real(h, "ANGLE", angle);
    xshift = get_real(h, "XSHIFT", xshift);
    yshift = get_real(h, "YSHIFT", yshift);
}

// REF is an INTG slot and the other four are REAL, hence the two kinds of put.
void put_idat_ali(Idat& h, const std::int64_t& ref, const double& ccc, const double& angle,
                  const double& xshift, const double& yshift) {
    put_int(h, "REF", ref);
    put_real(h, "CCC", ccc);
    put_real(h, "ANGLE", angle);
    put_real(h, "XSHIFT", xshift);
    put_real(h, "YSHIFT", yshift);
}

void get_idat_angrec(const Idat& h, double& alpha, double& beta, double& gamma, double& errar,
                     std::int64_t& ref3d) {
    get_idat_euler_ar(h, alpha, beta, gamma);
    errar = get_real(h, "ERRAR", errar);
    ref3d = get_int(h, "REF3D", ref3d);
}

// put_idat_mra also writes REF3D, so the later of the two calls decides its value.
void put_idat_angrec(Idat& h, const double& alpha, const double& beta, const double& gamma,
                     const double& errar, const std::int64_t& ref3d) {
    put_idat_euler_ar(h, alpha, beta, gamma);
    put_real(h, "ERRAR", errar);
    put_int(h, "REF3D", ref3d);
}

void get_idat_euler_ar(const Idat& h, double& alpha, double& beta, double& gamma) {
    alpha = get_real(h, "ALPHA", alpha);
    beta = get_real(h, "BETA", beta);
    gamma = get_real(h, "GAMMA", gamma);
}

void put_idat_euler_ar(Idat& h, const double& alpha, const double& beta, const double& gamma) {
    put_real(h, "ALPHA", alpha);
    put_real(h, "BETA", beta);
    put_real(h, "GAMMA", gamma);
}

void get_idat_euler_pm(const Idat& h, double& alpha2, double& beta2, double& gamma2) {
    alpha2 = get_real(h, "ALPHA2", alpha2);
    beta2 = get_real(h, "BETA2", beta2);
    gamma2 = get_real(h, "GAMMA2", gamma2);
}

// These are slots 126 to 128, apart from ALPHA, BETA and GAMMA at 65 to 67, so one header can hold
// both sets of angles.
void put_idat_euler_pm(Idat& h, const double& alpha2, const double& beta2, const double& gamma2) {
    put_real(h, "ALPHA2", alpha2);
    put_real(h, "BETA2", beta2);
    put_real(h, "GAMMA2", gamma2);
}

// Both slots are REAL though the values are whole numbers. They are rounded to the nearest, so
// 6.9999 gives 7 and not 6.
void get_idat_cls(const Idat& h, std::int64_t& classno, std::int64_t& numcls) {
    classno = get_int(h, "CLASSNO", classno);
    numcls = get_int(h, "NUMCLS", numcls);
}

void put_idat_cls(Idat& h, const std::int64_t& classno, const std::int64_t& numcls) {
    put_int(h, "CLASSNO", classno);
    put_int(h, "NUMCLS", numcls);
}

// LOCOLD is a REAL slot and comes back rounded; IXOLD, IYOLD and IZOLD are INTG and come back as
// stored.
void get_idat_cut(const Idat& h, std::int64_t& locold, std::int64_t& ixold, std::int64_t& iyold,
                  std::int64_t& izold) {
    locold = get_int(h, "LOCOLD", locold);
    ixold = get_int(h, "IXOLD", ixold);
    iyold = get_int(h, "IYOLD", iyold);
    izold = get_int(h, "IZOLD", izold);
}

void put_idat_cut(Idat& h, const std::int64_t& locold, const std::int64_t& ixold,
                  const std::int64_t& iyold, const std::int64_t& izold) {
    put_int(h, "LOCOLD", locold);
    put_int(h, "IXOLD", ixold);
    put_int(h, "IYOLD", iyold);
    put_int(h, "IZOLD", izold);
}

void get_idat_defocus(const Idat& h, double& defocus1, double& defocus2, double& defangle) {
    defocus1 = get_real(h, "DEFOCUS1", defocus1);
    defocus2 = get_real(h, "DEFOCUS2", defocus2);
    defangle = get_real(h, "DEFANGLE", defangle);
}

void put_idat_defocus(Idat& h, const double& defocus1, const double& defocus2, const double& defangle) {
    put_real(h, "DEFOCUS1", defocus1);
    put_real(h, "DEFOCUS2", defocus2);
    put_real(h, "DEFANGLE", defangle);
}

void get_idat_em(const Idat& h, double& voltage, double& focdist, double& sphaber, double& aperture,
                 double& pixsize) {
    voltage = get_real(h, "VOLTAGE", voltage);
    focdist = get_real(h, "FOCDIST", focdist);
    sphaber = get_real(h, "SPHABER", sphaber);
    aperture = get_real(h, "APERTURE", aperture);
    pixsize = get_real(h, "PIXSIZE", pixsize);
}

// Five arguments of the same type: swapping two still compiles, and the order here differs from
// the label list in takeover_em.
void put_idat_em(Idat& h, const double& voltage, const double& focdist, const double& sphaber,
                 const double& aperture, const double& pixsize) {
    put_real(h, "VOLTAGE", voltage);
    put_real(h, "FOCDIST", focdist);
    put_real(h, "SPHABER", sphaber);
    put_real(h, "APERTURE", aperture);
    put_real(h, "PIXSIZE", pixsize);
}

void get_idat_defocus_em(const Idat& h, double& defocus1, double& defocus2, double& defangle,
                         double& voltage, double& focdist, double& sphaber, double& aperture,
                         double& pixsize) {
    get_idat_defocus(h, defocus1, defocus2, defangle);
    get_idat_em(h, voltage, focdist, sphaber, aperture, pixsize);
}

void put_idat_defocus_em(Idat& h, const double& defocus1, const double& defocus2,
                         const double& defangle, const double& voltage, const double& focdist,
                         const double& sphaber, const double& aperture, const double& pixsize) {
    put_idat_defocus(h, defocus1, defocus2, defangle);
    put_idat_em(h, voltage, focdist, sphaber, aperture, pixsize);
}

void get_idat_move(const Idat& h, double& angle, double& xshift, double& yshift) {
    angle = get_real(h, "ANGLE", angle);
    xshift = get_real(h, "XSHIFT", xshift);
    yshift = get_real(h, "YSHIFT", yshift);
}

// Writes three of the five fields of put_idat_ali and leaves REF and CCC as they were.
void put_idat_move(Idat& h, const double& angle, const double& xshift, const double& yshift) {
    put_real(h, "ANGLE", angle);
    put_real(h, "XSHIFT", xshift);
    put_real(h, "YSHIFT", yshift);
}

void get_idat_equ_move(const Idat& h, double& eangle, double& exshift, double& eyshift) {
    eangle = get_real(h, "EANGLE", eangle);
    exshift = get_real(h, "EXSHIFT", exshift);
    eyshift = get_real(h, "EYSHIFT", eyshift);
}

void put_idat_equ_move(Idat& h, const double& eangle, const double& exshift, const double& eyshift) {
    put_real(h, "EANGLE", eangle);
    put_real(h, "EXSHIFT", exshift);
    put_real(h, "EYSHIFT", eyshift);
}

void get_idat_mra(const Idat& h, std::int64_t& ref, double& ccc, double& angle, double& xshift,
                  double& yshift, double& eangle, double& exshift, double& eyshift,
                  std::int64_t& ref3d, double& alpha2, double& beta2, double& gamma2) {
    get_idat_ali(h, ref, ccc, angle, xshift, yshift);
    get_idat_equ_move(h, eangle, exshift, eyshift);
    ref3d = get_int(h, "REF3D", ref3d);
    get_idat_euler_pm(h, alpha2, beta2, gamma2);
}

void put_idat_mra(Idat& h, const std::int64_t& ref, const double& ccc, const double& angle,
                  const double& xshift, const double& yshift, const double& eangle,
                  const double& exshift, const double& eyshift, const std::int64_t& ref3d,
                  const double& alpha2, const double& beta2, const double& gamma2) {
    // The angles go to ALPHA2, BETA2 and GAMMA2 through put_idat_euler_pm; ALPHA, BETA and GAMMA
    // keep their values.
    put_idat_ali(h, ref, ccc, angle, xshift, yshift);
    put_idat_equ_move(h, eangle, exshift, eyshift);
    put_int(h, "REF3D", ref3d);
    put_idat_euler_pm(h, alpha2, beta2, gamma2);
}

void get_idat_statistics(const Idat& h, double& avdens, double& sigma, double& densmin,
                         double& densmax) {
    avdens = get_real(h, "AVDENS", avdens);
    sigma = get_real(h, "SIGMA", sigma);
    densmin = get_real(h, "DENSMIN", densmin);
    densmax = get_real(h, "DENSMAX", densmax);
}

// The parameters put the minimum first, while the header has DENSMAX in slot 22 and DENSMIN in 23.
// Access by label keeps the two orders independent.
void put_idat_statistics(Idat& h, const double& avdens, const double& sigma, const double& densmin,
                         const double& densmax) {
    put_real(h, "AVDENS", avdens);
    put_real(h, "SIGMA", sigma);
    put_real(h, "DENSMIN", densmin);
    put_real(h, "DENSMAX", densmax);
}

// ---- Counts of images, volumes and frames -----------------------------------------------------

void get_idat_number_of_objects(const Idat& idat, std::int64_t& nimages, std::int64_t& nstacks,
                                std::int64_t& nframes, std::int64_t& nvolumes) {
    const std::int64_t ifol = get_int(idat, "IFOL", 0);
    // A count that cannot be formed is as wrong as one below 1.
    if (ifol == std::numeric_limits<std::int64_t>::max()) return block({kE, "         IFOL = " + num_text(ifol)});
    // IFOL is one less than the number of images, so 99 means 100. The output is set before the
    // test: an IFOL of -1 leaves nimages at 0.
    nimages = ifol + 1;
    if (nimages < 1) return block({kE, "         IFOL = " + num_text(ifol)});

    std::int64_t ixlp = 0, iylp = 0, izlp = 0, i4lp = 0;
    get_idat_img_size_4d(idat, ixlp, iylp, izlp, i4lp);
    if (ixlp < 1) return block({kE, "         X dimension = " + num_text(ixlp)});
    if (iylp < 1) return block({kE, "         Y dimension = " + num_text(iylp)});
    if (izlp < 0) return block({kE, "         Z dimension = " + num_text(izlp)});
    // A Z of 0 counts as one section, so such a header takes the 2D path below.
    if (izlp == 0) izlp = 1;
    if (i4lp < 0) return block({kE, "         Number of objects (I4LP) = " + num_text(i4lp)});

    // For volumes each section is an image: IFOL 191 and IZLP 64 give 192 images and 3 volumes.
    // nstacks and nframes keep their incoming values on this path.
    if (izlp > 1) {
        if (nimages % izlp != 0) {
            return block({"**ERROR: Inconsistent header values found",
                          "         Number of all 2D sections = " + num_text(nimages),
                          "         Z dimension (IZLP)        = " + num_text(izlp)});
        }
        // The count derived from IFOL and IZLP wins. A different I4LP only draws a warning, and
        // the header is not corrected.
        const std::int64_t q = nimages / izlp;
        if (q != i4lp) {
            block({"**WARNING: Inconsistent headers value found",
                   "           Number of all 2D sections = " + num_text(nimages),
                   "           Z dimension (IZLP)        = " + num_text(izlp),
                   "           Number of objects (I4LP)  = " + num_text(i4lp),
                   "           Correct I4LP value        = " + num_text(q)});
            write_empty(kOut);
        }
        nvolumes = q;
        return;
    }

    const std::int64_t numframe = get_int(idat, "NUMFRAME", 0);
    nframes = numframe;
    if (numframe < 0) return block({kE, "         Number of movie frames = " + num_text(numframe)});

    // Without volumes I4LP has to equal the image count; a mismatch is again only a warning.
    if (i4lp != nimages) {
        block({"**WARNING: Inconsistent header values found",
               "           Number of all images     = " + num_text(nimages),
               "           I4LP (number of objects) = " + num_text(i4lp),
               "           Correct I4LP value       = " + num_text(nimages)});
        write_empty(kOut);
    }
    nvolumes = nimages;

    if (numframe > 0) {
        // 120 images with 40 frames give 3 stacks. With a remainder, or with NUMFRAME 0, nstacks
        // keeps its incoming value.
        if (nimages % numframe == 0) {
            nstacks = nimages / numframe;
        } else {
            block({"**WARNING: Inconsistent header values found",
                   "           Number of all images     = " + num_text(nimages),
                   "           Number of frames         = " + num_text(numframe),
                   "           Am using no frames"});
            write_empty(kOut);
        }
    }
}

void put_idat_number_of_objects(Idat& idat, std::int64_t& nimages, const std::int64_t& nstacks,
                                const std::int64_t& nvolumes) {
    // Every test comes before the first put_int, so a refused call leaves both the header and
    // nimages unchanged.
    std::int64_t ixlp = 0, iylp = 0, izlp = 0;
    get_idat_img_size_3d(idat, ixlp, iylp, izlp);
    if (ixlp < 1) return block({kV, "         X dimension = " + num_text(ixlp)});
    if (iylp < 1) return block({kV, "         Y dimension = " + num_text(iylp)});
    // Stricter than get_idat_number_of_objects, which accepts a Z of 0 as 1.
    if (izlp < 1) return block({kV, "         Z dimension = " + num_text(izlp)});
    if (nimages < 0) return block({kV, "         Number of images = " + num_text(nimages)});
    if (nvolumes < 0) return block({kV, "         Number of volumes = " + num_text(nvolumes)});

    // No volumes means 2D images. 120 images in 3 stacks store IFOL 119, IZLP 1, I4LP 120 and
    // NUMFRAME 40.
    if (nvolumes == 0) {
        if (izlp >= 2) return block({kW, "         2D images specified but Z dimension = " + num_text(izlp)});
        if (nimages < 1) return block({kV, "         Number of 2D images = " + num_text(nimages)});
        if (nstacks < 0) return block({kV, "         Number of 2D movies/stacks = " + num_text(nstacks)});
        // Stays 0 when nstacks is 0 or does not divide nimages; in the second case a message is
        // printed and the images are still stored.
        std::int64_t frames = 0;
        if (nstacks != 0) {
            if (multiple_of(static_cast<double>(nimages), static_cast<double>(nstacks))) {
                frames = nimages / nstacks;
            } else {
                block({kW, "         Number of 2D images = " + num_text(nimages),
                       "         Number of 2D movies/stacks = " + num_text(nstacks),
                       "          Am using no stacks/movies"});
            }
        }
        put_int(idat, "IFOL", nimages - 1);
        put_int(idat, "IZLP", 1);
        put_int(idat, "I4LP", nimages);
        put_int(idat, "NUMFRAME", frames);
        return;
    }

    if (izlp < 2) return block({kW, "         3D volume specified but Z dimension = " + num_text(izlp)});
    if (!multiple_of(static_cast<double>(nimages), static_cast<double>(nvolumes))) {
        return block({kW, "         Number of all 2D sections = " + num_text(nimages),
                      "         Number of 3D volumes      = " + num_text(nvolumes)});
    }
    // A working copy, so that nimages changes only once all tests have passed.
    std::int64_t n = nimages;
    // An image count of 0 asks for it to be derived: Z 64 and 3 volumes give 192. It passes the
    // test above because 0 is a multiple of any volume count.
    if (n == 0) {
        // The builtin returns true when the product does not fit in 64 bits, so a wrapped count
        // never reaches the header.
        if (__builtin_mul_overflow(izlp, nvolumes, &n)) {
            return block({kW, "         Number of 3D volumes      = " + num_text(nvolumes),
                          "         Z dimension               = " + num_text(izlp)});
        }
    } else {
        if (!multiple_of(static_cast<double>(n), static_cast<double>(izlp))) {
            return block({kW, "         Number of all 2D sections = " + num_text(n),
                          "         Z dimension               = " + num_text(izlp)});
        }
        // Both divisions can be exact and the counts still disagree: 192 sections with Z 64 are 3
        // volumes, so a request for 4 passes the two tests above and is refused here.
        if (n / izlp != nvolumes) {
            return block({kW, "         Number of all 2D sections = " + num_text(n),
                          "         Number of 3D volumes      = " + num_text(nvolumes),
                          "         Z dimension               = " + num_text(izlp)});
        }
    }
    nimages = n;
    put_int(idat, "IFOL", n - 1);
    put_int(idat, "I4LP", nvolumes);
    // Clears a frame count left from 2D use. IZLP needs no write, as it was read from this header
    // and is at least 2.
    put_int(idat, "NUMFRAME", 0);
}

// ---- Take-over --------------------------------------------------------------------------------

void takeover_single(std::string_view label, const Idat& from, Idat& to) { takeover_single_idat(from, to, label); }

// Copies the raw 64 bits, which suits every slot type because both headers share one table. Only a
// single slot moves: TITLE copies slot 30, not the other 19 of its run.
void takeover_single_idat(const Idat& from, Idat& to, std::string_view label) {
    const std::int64_t index = slot_of(label);
    if (index != 0) to.idat(index) = from.idat(index);
}

void takeover_euler(const Idat& from, Idat& to) { copy_slots(from, to, {"ALPHA", "BETA", "GAMMA"}); }

// Also carries LOCOLD, which get_idat_angrec and put_idat_angrec do not handle.
void takeover_angrec(const Idat& from, Idat& to) {
    takeover_euler(from, to);
    copy_slots(from, to, {"ERRAR", "REF3D", "LOCOLD"});
}

void takeover_3d_angrec(const Idat& from, Idat& to) {
    takeover_angrec(from, to);
    copy_slot(from, to, "ERR3D");
}

void takeover_pm_euler(const Idat& from, Idat& to) { copy_slots(from, to, {"ALPHA2", "BETA2", "GAMMA2"}); }

void takeover_proj_matching(const Idat& from, Idat& to) {
    copy_slots(from, to, {"CCC", "REF", "REF3D"});
    takeover_pm_euler(from, to);
}

void takeover_3d_proj_matching(const Idat& from, Idat& to) {
    takeover_proj_matching(from, to);
    copy_slot(from, to, "ERR3D");
}

void takeover_move(const Idat& from, Idat& to) { copy_slots(from, to, {"ANGLE", "XSHIFT", "YSHIFT"}); }

void takeover_equi_move(const Idat& from, Idat& to) { copy_slots(from, to, {"EANGLE", "EXSHIFT", "EYSHIFT"}); }

// REF3D in the target stays as it was; a caller that wants all the fields of get_idat_mra has to
// copy it separately.
void takeover_align(const Idat& from, Idat& to) {
    takeover_move(from, to);
    takeover_equi_move(from, to);
    copy_slots(from, to, {"CCC", "REF", "ALPHA2", "BETA2", "GAMMA2", "NALISUM"});
}

void takeover_defocus(const Idat& from, Idat& to) { copy_slots(from, to, {"DEFOCUS1", "DEFOCUS2", "DEFANGLE"}); }

void takeover_em(const Idat& from, Idat& to) {
    copy_slots(from, to, {"VOLTAGE", "SPHABER", "FOCDIST", "APERTURE", "PIXSIZE"});
}

void takeover_defocus_em(const Idat& from, Idat& to) {
    takeover_defocus(from, to);
    takeover_em(from, to);
}

void takeover_msa(const Idat& from, Idat& to) {
    copy_slots(from, to, {"REPQUAL", "CLASSNO", "NUMCLS", "OVQUAL", "CMTOTVAR", "INFORMAT", "NUMEIGEN",
                          "NMETRIC", "ACTMSA"});
    // The look-up refuses COOSMSA, and a label would move only one slot, so the run is copied by
    // number. These bounds must follow its table row.
    for (std::int64_t k = 131; k <= 199; ++k) to.idat(k) = from.idat(k);
}

// These three slots, like the four in takeover_statistics, are not flagged as taken over in the
// table, so a copy driven by the flag would miss them.
void takeover_size_3d(const Idat& from, Idat& to) { copy_slots(from, to, {"IXLP", "IYLP", "IZLP"}); }

void takeover_statistics(const Idat& from, Idat& to) {
    copy_slots(from, to, {"AVDENS", "SIGMA", "DENSMIN", "DENSMAX"});
}

void takeover_basics(const Idat& from, std::string_view name_from, std::string_view history_from,
                     Idat& to, std::string& name_to, std::string& history_to) {
    copy_slots(from, to, {"COMPLEX", "PGROUP", "MIDENT"});
    // REALTYPE is not copied from the source header. It is filled from float_type only while it is
    // 0, so a value already in the target stays.
    if (to.idat(kIdatSlotRealtype) == 0) {
        std::int64_t format = 0;
        float_type(format);
        to.idat(kIdatSlotRealtype) = format;
    }
    // Both texts keep the size they have on entry, so the caller must size them first; an empty
    // string would stay empty.
    assign_fixed(name_to, name_from);
    assign_fixed(history_to, history_from);
}

// ---- Other routines ---------------------------------------------------------------------------

void compare_all_idat(const Idat& idat1, const Idat& idat2, std::array<bool, kIdatSlots>& select) {
    // select is both the request and the answer: entry k stands for slot k + 1, only entries that
    // are true on entry are compared, and they stay true if the slots are equal.
    for (std::size_t k = 0; k < select.size(); ++k)
        if (select[k]) select[k] = idat1.slot[k] == idat2.slot[k];
}

// Packs the values in place into the first count bytes of the same memory and clips them: unsigned
// turns -5 into 0 and 300 into 255, signed turns -200 into -128.
void int2_to_byte(std::span<std::int16_t> array, const std::int64_t& count, const bool& is_unsigned) {
    if (count <= 0) return;
    // The cast to unsigned relies on the test above, since a negative count would turn into a huge
    // one.
    if (static_cast<std::uint64_t>(count) > array.size()) {
        write_empty(kOut);
        write_free(kOut, "**ERROR: More values than the array holds (INT2_TO_BYTE)");
        write_free(kOut, "         Count = " + num_text(count));
        return;
    }
    // Access through unsigned char may alias any object, so reading values and writing bytes in
    // the same memory is well defined.
    auto* bytes = reinterpret_cast<unsigned char*>(array.data());
    const std::size_t n = static_cast<std::size_t>(count);
    for (std::size_t j = 0; j < n; ++j) {
        // Byte j lies in value j / 2, which has already been read.
        const std::int16_t v = array[j];
        const int clipped = is_unsigned ? std::clamp<int>(v, 0, 255) : std::clamp<int>(v, -128, 127);
        // Keeps the two's complement byte: -1 becomes 0xff, which byte_to_int2 turns back into -1
        // when is_unsigned is false.
        const unsigned char b = static_cast<unsigned char>(clipped & 0xff);
        bytes[j] = b;
    }
    // Clears the other half of the last value: 3 values fill bytes 0 to 2 and byte 3 becomes 0.
    // That byte exists because n values span 2n bytes.
    if (n % 2 != 0) bytes[n] = 0;
}

// Expands in place the bytes packed at the front of the array. is_unsigned has to match the
// packing: the byte 0xff gives 255 or -1.
void byte_to_int2(std::span<std::int16_t> array, const std::int64_t& count, const bool& is_unsigned) {
    if (count <= 0) return;
    if (static_cast<std::uint64_t>(count) > array.size()) {
        write_empty(kOut);
        write_free(kOut, "**ERROR: More values than the array holds (BYTE_TO_INT2)");
        write_free(kOut, "         Count = " + num_text(count));
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(array.data());
    // Has to run from the last value down: going upwards, writing value 0 would overwrite byte 1
    // before it is read for value 1. Testing before the decrement ends the loop at 0 although the
    // index is unsigned.
    for (std::size_t j = static_cast<std::size_t>(count); j-- > 0;) {
        // Value j covers bytes 2j and 2j + 1; every byte still to be read lies below j.
        const unsigned char b = bytes[j];
        array[j] = static_cast<std::int16_t>(is_unsigned ? static_cast<int>(b) : static_cast<int>(static_cast<signed char>(b)));
    }
}

}  // namespace kx
