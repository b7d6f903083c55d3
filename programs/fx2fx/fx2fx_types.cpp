// Export element types of a conversion: ranges, the per-object type choice, its notes and the
// scaling of densities into an integer range.
#include "fx2fx/fx2fx_types.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "base/cpu_clones.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"

namespace kx {

namespace {

// Chooses the element type in which an object is exported and maps its densities into that type's
// range. fx2fx_check_image_type boils the caller's conflict flags down to one preference, picks an
// outcome, hands back the type, flags, limits or shift, and prints a note found in the tables
// here. fx2fx_density_map works out a linear map that fx2fx_apply_density_map then applies, and
// fx2fx_scale_image_densities does both in one call. The choice and the scaling both take their
// ranges from get_type_scale_values. Cutting to the limits and adding the shift are left to the
// caller. The print flags are passed by reference and cleared after printing, so a note does not
// repeat for each object.
struct NoteCase {
    // Written the way key_of builds it: "s" or "u" before the type, as in "uINTG", but plain
    // "REAL" without a sign.
    std::string_view import;
    char preference;
    std::string_view result;
    // Must match the wording that the switch in fx2fx_check_image_type puts into kind_text. With a
    // spelling that differs, the lookup finds no row and the note is silently not printed.
    std::string_view kind;
    // Line numbers counted from 1, the first being the first entry of kNoteLines. The list merely
    // points to its numbers, which live as long as the namespace-scope table; a NoteCase built in
    // a function must not outlive it.
    std::initializer_list<int> lines;
};

// The note lines, L1 first.
constexpr std::array<std::string_view, 90> kNoteLines = {
    "**NOTE: Input format is signed PACK/byte.",
    "        Signed PACK values can range from -128 to 127",
    "        Usually PACK values are unsigned and can range from 0 to 255",
    "        There is no other export format available to avoid",
    "        a possible conflict.",
    "        So negative densities will be set to 0",
    "        Negative densities will be set to 0",
    "        Output format is unsigned LONG.",
    "        To avoid possible conflicts 128 will be added to all densities",
    "        To avoid possible conflicts image densities will be scaled",
    "        to 0 - 65535 (unsigned INTG/short)",
    "        Output format is unsigned INTG/short.",
    "        To avoid possible conflicts densities will be scaled to 0 - 255",
    "        Usually PACK values are unsigned can range from 0 to 255",
    "        To avoid possible conflicts output format will be changed to REAL",
    "        To avoid possible conflicts output format will be changed to LONG",
    "        To avoid possible conflicts output format will be changed to INTG",
    "**NOTE: Output format is signed PACK/byte.",
    "        So too large densities will be set to 127",
    "        To avoid possible conflicts densities will be scaled to -128 to 127",
    "        Too large densities will be set to 127",
    "        To avoid possible conflicts 128 will be subtracted from all densities",
    "        So negative densities are set to 0",
    "**NOTE: Output format is unsigned LONG",
    "        Usually INTG values are signed and can range from -32768 to 32767",
    "        to 0 - 2**32-1 (unsigned LONG)",
    "        To avoid possible conflicts 32768 will be added to all densities",
    "**NOTE: Output format is unsigned INTG/short.",
    "**NOTE: Output format is unsigned INTG/short",
    "**NOTE: Input format is INTG/short.",
    "        Output format is signed PACK/byte",
    "        The range of the input INTG values is larger than",
    "        the range of the output PACK values.",
    "        So the densities are scaled to -128 - 127 (signed PACK/byte)",
    "        Output format is signed PACK/byte.",
    "        the range of the output PACK values",
    "        to -128 - 127 (signed PACK/byte)",
    "        The range of the input INTG values is larger",
    "        than the range of the output PACK values",
    "        Too small densities will be set to -128",
    "        The conflict cannot be avoided by shifting densities.",
    "        So the densities must be scaled to -128 - 127 (signed PACK/byte)",
    "        Output format is PACK/byte.",
    "        So the densities are scaled to 0 - 255 (PACK/byte)",
    "        to 0 - 255 (PACK/byte)",
    "        So the densities must be scaled to 0 - 255 (PACK/byte)",
    "**NOTE: Input format is unsigned INTG/short.",
    "        to -2**31 - 2**31-1 (LONG)",
    "        So too large densities are set to 32767",
    "        to -32768 - 32767 (INTG/short)",
    "        Too large densities will be set to 32767",
    "        To avoid possible conflicts 32768 will be subtracted from all densities",
    "**NOTE: Input format is unsigned INTG/short",
    "**NOTE: Output format is unsigned LONG.",
    "        Usually LONG values are signed and can range from -2**31 to 2**31-1",
    "        Unsigned LONG values can range from 0 to 2**32-1",
    "        To avoid possible conflicts 2**31 will be added to all densities",
    "**NOTE: Input format is LONG.",
    "        Output format is INTG/short.",
    "        The range of the input LONG values is larger than",
    "        the range of the output INTG values.",
    "        So the densities are scaled to -32768 - 32767 (INTG/short)",
    "        the range of the output INTG values",
    "**NOTE: Input format is LONG",
    "        The range of the input LONG valuesis larger than",
    "        Too small densities will be set to -32768",
    "        A possible conflict cannot be avoided by shifting densities.",
    "         So the densities are scaled to 0 - 255 (PACK/byte)",
    "**NOTE: Input format is unsigned LONG.",
    "        So too large densities are set to 2**31-1",
    "        to -2**31 to 2**31-1 (LONG)",
    "        Too large densities will be set to 2**31-1",
    "        To avoid possible conflicts 2**31 will be subtracted from all densities",
    "**NOTE: Input format is unsigned LONG",
    "**NOTE: Input format is REAL/float.",
    "        Output format is LONG",
    "        The range of the input REAL values is larger than",
    "        the range of the output LONG values.",
    "        So the densities are scaled to -2**31 - 2**31-1 (LONG))",
    "        Output format is LONG.",
    "        the range of the output LONG values",
    "        Too small densities will be set to -2**31",
    "**NOTE: Input format is REAL.",
    "        So the densities are scaled to -2**31 - 2**31-1 (LONG)",
    "        So the densities are scaled to 0 - 2**32-1 (unsigned LONG)",
    "        Too large densities will be set to 2**32-1",
    "**NOTE: Input format is REAL/float",
    "        to -32768 to 32767 (INTG/short)",
    "        There is no other export format available to avoid the",
    "        The range of the input REAL values  is larger than",
};
// The note of each case: treated import type with its sign (s/u; REAL without), preference
// ('C' change, 'S' scale, 'T' threshold, 'H' shift), chosen type and sign, kind, note lines.
const NoteCase kNoteCases[] = {
    {"sPACK", 'C', "uPACK", "threshold (forced)", {1, 2, 3, 4, 5, 6}},
    {"sPACK", 'C', "sINTG", "changed", {1, 2, 3, 17}},
    {"sPACK", 'C', "uINTG", "threshold (forced)", {1, 2, 3, 4, 5, 6}},
    {"sPACK", 'C', "sLONG", "changed", {1, 2, 3, 16}},
    {"sPACK", 'C', "uLONG", "threshold (forced)", {1, 2, 3, 4, 5, 6}},
    {"sPACK", 'C', "REAL", "changed", {1, 2, 3, 15}},
    {"sPACK", 'S', "uPACK", "scaled", {1, 2, 3, 13}},
    {"sPACK", 'S', "uINTG", "scaled", {1, 2, 3, 10, 11}},
    {"sPACK", 'S', "uLONG", "scaled", {1, 2, 3}},
    {"sPACK", 'T', "uPACK", "threshold", {1, 2, 14, 7}},
    {"sPACK", 'T', "uINTG", "threshold", {1, 2, 3, 7}},
    {"sPACK", 'T', "uLONG", "threshold", {1, 2, 3, 7}},
    {"sPACK", 'H', "uPACK", "shifted", {1, 2, 3, 9}},
    {"sPACK", 'H', "uINTG", "shifted", {1, 12, 2, 9}},
    {"sPACK", 'H', "uLONG", "shifted", {1, 8, 2, 9}},
    {"uPACK", 'C', "sPACK", "threshold (forced)", {18, 2, 3, 4, 5, 19}},
    {"uPACK", 'C', "uINTG", "changed", {18, 2, 3, 17}},
    {"uPACK", 'C', "uLONG", "changed", {18, 2, 3, 16}},
    {"uPACK", 'C', "REAL", "changed", {18, 2, 3, 15}},
    {"uPACK", 'S', "sPACK", "scaled", {18, 2, 3, 20}},
    {"uPACK", 'T', "sPACK", "threshold", {18, 2, 14, 21}},
    {"uPACK", 'H', "sPACK", "shifted", {18, 2, 3, 22}},
    {"sINTG", 'C', "sPACK", "scaled (forced)", {30, 31, 32, 33, 4, 5, 34}},
    {"sINTG", 'C', "uPACK", "scaled (forced)", {30, 43, 32, 33, 4, 5, 44}},
    {"sINTG", 'C', "uINTG", "threshold (forced)", {28, 4, 5, 23}},
    {"sINTG", 'C', "sLONG", "changed", {28, 16}},
    {"sINTG", 'C', "uLONG", "threshold (forced)", {4, 5, 23}},
    {"sINTG", 'C', "REAL", "changed", {29, 15}},
    {"sINTG", 'S', "sPACK", "scaled", {30, 35, 32, 36, 10, 37}},
    {"sINTG", 'S', "uPACK", "scaled", {30, 43, 32, 36, 10, 45}},
    {"sINTG", 'S', "uINTG", "scaled", {28, 25, 10, 11}},
    {"sINTG", 'S', "uLONG", "scaled", {24, 25, 10, 26}},
    {"sINTG", 'T', "sPACK", "threshold", {30, 31, 38, 39, 21, 40}},
    {"sINTG", 'T', "uPACK", "threshold", {30, 43, 38, 39, 7}},
    {"sINTG", 'T', "uINTG", "threshold", {28, 25, 7}},
    {"sINTG", 'T', "uLONG", "threshold", {8, 25, 7}},
    {"sINTG", 'H', "sPACK", "scaled (forced)", {30, 35, 32, 36, 41, 42}},
    {"sINTG", 'H', "uPACK", "scaled (forced)", {30, 43, 32, 36, 41, 46}},
    {"sINTG", 'H', "uINTG", "shifted", {28, 27}},
    {"sINTG", 'H', "uLONG", "shifted", {8, 27}},
    {"uINTG", 'C', "sPACK", "scaled (forced)", {47, 31, 32, 33, 4, 5, 34}},
    {"uINTG", 'C', "uPACK", "scaled (forced)", {47, 43, 32, 33, 4, 5, 44}},
    {"uINTG", 'C', "sINTG", "threshold (forced)", {47, 4, 5, 49}},
    {"uINTG", 'C', "sLONG", "threshold (forced)", {}},
    {"uINTG", 'C', "uLONG", "changed", {47, 16}},
    {"uINTG", 'C', "REAL", "changed", {53, 15}},
    {"uINTG", 'S', "sPACK", "scaled", {47, 35, 32, 36, 10, 37}},
    {"uINTG", 'S', "uPACK", "scaled", {47, 43, 32, 36, 10, 45}},
    {"uINTG", 'S', "sINTG", "scaled", {47, 25, 10, 50}},
    {"uINTG", 'S', "sLONG", "scaled", {47, 25, 10, 48}},
    {"uINTG", 'T', "sPACK", "threshold", {47, 31, 38, 39, 21, 40}},
    {"uINTG", 'T', "uPACK", "threshold", {47, 43, 38, 39, 7}},
    {"uINTG", 'T', "sINTG", "threshold", {47, 25, 51}},
    {"uINTG", 'H', "sPACK", "scaled (forced)", {47, 35, 32, 36, 41, 42}},
    {"uINTG", 'H', "uPACK", "scaled (forced)", {47, 43, 32, 36, 41, 46}},
    {"uINTG", 'H', "sINTG", "shifted", {47, 52}},
    {"sLONG", 'C', "sPACK", "scaled (forced)", {58, 35, 60, 33, 4, 5, 34}},
    {"sLONG", 'C', "uPACK", "scaled (forced)", {58, 43, 60, 33, 4, 5, 68}},
    {"sLONG", 'C', "sINTG", "scaled (forced)", {58, 59, 60, 61, 4, 5, 62}},
    {"sLONG", 'C', "uINTG", "scaled (forced)", {58, 12, 60, 61, 4, 5}},
    {"sLONG", 'C', "uLONG", "threshold (forced)", {54, 55, 4, 5, 23}},
    {"sLONG", 'C', "REAL", "changed", {54, 56, 55, 15}},
    {"sLONG", 'S', "sPACK", "scaled", {58, 35, 60, 36, 10, 37}},
    {"sLONG", 'S', "uPACK", "scaled", {58, 43, 60, 36, 10, 45}},
    {"sLONG", 'S', "sINTG", "scaled", {58, 59, 60, 63, 10, 50}},
    {"sLONG", 'S', "uINTG", "scaled", {58, 12, 60, 63}},
    {"sLONG", 'S', "uLONG", "scaled", {54, 56, 55, 10, 26}},
    {"sLONG", 'T', "sPACK", "threshold", {58, 35, 60, 36, 21, 40}},
    {"sLONG", 'T', "uPACK", "threshold", {58, 43, 60, 36, 7}},
    {"sLONG", 'T', "sINTG", "threshold", {64, 59, 65, 63, 51, 66}},
    {"sLONG", 'T', "uINTG", "threshold", {64, 12, 65, 63, 7}},
    {"sLONG", 'T', "uLONG", "threshold", {54, 56, 55, 7}},
    {"sLONG", 'H', "sPACK", "scaled (forced)", {58, 35, 60, 33, 67, 34}},
    {"sLONG", 'H', "uPACK", "scaled (forced)", {58, 43, 60, 33, 67, 44}},
    {"sLONG", 'H', "sINTG", "scaled (forced)", {58, 59, 60, 63, 67, 62}},
    {"sLONG", 'H', "uINTG", "scaled (forced)", {58, 12, 60, 63, 67}},
    {"sLONG", 'H', "uLONG", "shifted", {54, 56, 55, 57}},
    {"uLONG", 'C', "sPACK", "scaled (forced)", {69, 35, 60, 33, 4, 5, 34}},
    {"uLONG", 'C', "uPACK", "scaled (forced)", {69, 43, 60, 33, 4, 5, 68}},
    {"uLONG", 'C', "sINTG", "scaled (forced)", {69, 59, 60, 61, 4, 5, 62}},
    {"uLONG", 'C', "uINTG", "scaled (forced)", {69, 12, 60, 61, 4, 5}},
    {"uLONG", 'C', "sLONG", "threshold (forced)", {69, 56, 55, 4, 5, 70}},
    {"uLONG", 'C', "REAL", "changed", {69, 56, 55, 15}},
    {"uLONG", 'S', "sPACK", "scaled", {69, 35, 60, 36, 10, 37}},
    {"uLONG", 'S', "uPACK", "scaled", {69, 43, 60, 36, 10, 45}},
    {"uLONG", 'S', "sINTG", "scaled", {69, 59, 60, 63, 10, 50}},
    {"uLONG", 'S', "uINTG", "scaled", {69, 12, 60, 63}},
    {"uLONG", 'S', "sLONG", "scaled", {69, 56, 55, 10, 71}},
    {"uLONG", 'T', "sPACK", "threshold", {69, 35, 60, 36, 21, 40}},
    {"uLONG", 'T', "uPACK", "threshold", {69, 43, 60, 36, 7}},
    {"uLONG", 'T', "sINTG", "threshold", {74, 59, 65, 63, 51, 66}},
    {"uLONG", 'T', "uINTG", "threshold", {74, 12, 65, 63, 7}},
    {"uLONG", 'T', "sLONG", "threshold", {69, 56, 55, 72}},
    {"uLONG", 'H', "sPACK", "scaled (forced)", {69, 35, 60, 33, 67, 34}},
    {"uLONG", 'H', "uPACK", "scaled (forced)", {69, 43, 60, 33, 67, 44}},
    {"uLONG", 'H', "sINTG", "scaled (forced)", {74, 59, 60, 63, 67, 62}},
    {"uLONG", 'H', "uINTG", "scaled (forced)", {74, 12, 60, 63, 67}},
    {"uLONG", 'H', "sLONG", "shifted", {69, 56, 55, 73}},
    {"REAL", 'C', "sPACK", "scaled (forced)", {75, 35, 77, 33, 89, 5, 34}},
    {"REAL", 'C', "uPACK", "scaled (forced)", {75, 43, 77, 33, 89, 5, 44}},
    {"REAL", 'C', "sINTG", "scaled (forced)", {87, 59, 77, 61, 4, 5, 62}},
    {"REAL", 'C', "uINTG", "scaled (forced)", {87, 12, 77, 61, 4, 5}},
    {"REAL", 'C', "sLONG", "scaled (forced)", {75, 76, 77, 78, 4, 5, 79}},
    {"REAL", 'C', "uLONG", "scaled (forced)", {75, 8, 77, 78, 4, 5, 85}},
    {"REAL", 'S', "sPACK", "scaled", {75, 35, 90, 36, 10, 37}},
    {"REAL", 'S', "uPACK", "scaled", {75, 43, 90, 36, 10, 45}},
    {"REAL", 'S', "sINTG", "scaled", {75, 59, 77, 63, 10, 88}},
    {"REAL", 'S', "uINTG", "scaled", {75, 12, 77, 63}},
    {"REAL", 'S', "sLONG", "scaled", {75, 80, 77, 81, 10, 71}},
    {"REAL", 'S', "uLONG", "scaled", {75, 8, 77, 81, 10, 26}},
    // A NO to scaling keeps the values: only those outside the type's range are cut to it.
    {"REAL", 'T', "sPACK", "threshold", {75, 35, 77, 36, 21, 40}},
    {"REAL", 'T', "uPACK", "threshold", {75, 43, 77, 36, 7}},
    {"REAL", 'T', "sINTG", "threshold", {75, 59, 77, 63, 51, 66}},
    {"REAL", 'T', "uINTG", "threshold", {75, 12, 77, 63, 7}},
    {"REAL", 'T', "sLONG", "threshold", {75, 80, 77, 81, 72, 82}},
    {"REAL", 'T', "uLONG", "threshold", {75, 8, 77, 81, 86, 7}},
    {"REAL", 'H', "sPACK", "scaled (forced)", {83, 35, 67, 34}},
    {"REAL", 'H', "uPACK", "scaled (forced)", {83, 43, 67, 44}},
    {"REAL", 'H', "sINTG", "scaled (forced)", {83, 59, 41, 62}},
    {"REAL", 'H', "uINTG", "scaled (forced)", {83, 12, 41}},
    {"REAL", 'H', "sLONG", "scaled (forced)", {83, 80, 77, 81, 41, 84}},
    {"REAL", 'H', "uLONG", "scaled (forced)", {83, 8, 77, 81, 41, 85}},
};

// The element types the choice works with.
enum class Kind { kNone, kChanged, kScaled, kForcedScaling, kThresholded, kForcedThreshold, kShifted, kError };

// Types are compared by their first four characters, so "COMPLEX" counts as "COMP". A shorter text
// is returned as it is and then equals none of the four-letter names.
std::string_view four(std::string_view text) { return text.substr(0, std::min<std::size_t>(4, text.size())); }

// A text shorter than the prefix gives false, so an empty text matches no nonempty prefix.
bool starts(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Sign of an allowed export type by its sign word: the import's sign for "BOTH", unsigned exactly
// for "UNSIGNED", signed otherwise.
bool resolved_unsigned(std::string_view word, bool import_unsigned) {
    // "UNSIGNED" is exactly eight characters long, so the word is padded or cut to eight before
    // the comparison, and trailing blanks do no harm. A blank word gives signed.
    std::string w(word);
    w.resize(8, ' ');
    if (starts(w, "BOTH")) return import_unsigned;
    return w == "UNSIGNED";
}

// Half the number of values of an integer type, which is the distance between its signed and
// unsigned ranges. For PACK, -128 + 128 = 0 and 127 + 128 = 255. Any name other than PACK or INTG
// gets the value for LONG, so REAL must not be passed.
double half_of(std::string_view type) {
    if (type == "PACK") return 128.0;
    if (type == "INTG") return 32768.0;
    return 2147483648.0;
}

// Builds the lookup key for the note table, for instance "uPACK" for unsigned PACK. The sign is
// dropped for REAL, because its rows are written without one.
std::string key_of(std::string_view type, bool is_unsigned) {
    if (type == "REAL") return "REAL";
    return std::string(is_unsigned ? "u" : "s") + std::string(type);
}

}  // namespace

// ---- Ranges ------------------------------------------------------------------------------------

void get_type_scale_values(std::string_view type, const bool& is_unsigned, double& minimum, double& maximum,
                           double& width) {
    const std::string_view t = four(type);
    // The three results start at zero and stay so for REAL, COMP and unknown names. A caller must
    // not take those zeros as limits, as that would cut each density to 0.
    minimum = 0.0;
    maximum = 0.0;
    width = 0.0;
    if (t == "PACK") {
        minimum = is_unsigned ? 0.0 : -128.0;
        // The width is highest minus lowest, one less than the number of values. Signed PACK thus
        // ends at -128 + 255 = 127 and unsigned PACK at 0 + 255 = 255.
        width = 255.0;
    } else if (t == "INTG") {
        minimum = is_unsigned ? 0.0 : -32768.0;
        width = 65535.0;
    } else if (t == "LONG") {
        minimum = is_unsigned ? 0.0 : -2147483648.0;
        // 2**32-1 is exact in a double, so the LONG limits carry no rounding error.
        width = 4294967295.0;
    } else if (t == "REAL" || t == "COMP") {
        // Real and complex types have no fixed range to scale into; this is not an error and
        // prints nothing.
        return;
    } else {
        // An unknown type is reported on unit 6 only. The function has no error code, so the
        // caller sees nothing but the three zeros.
        std::string shown(t);
        shown.resize(4, ' ');
        write_empty(6);
        write_free(6, "**ERROR: Image type/format not recognized: " + shown + " (GET_TYPE_SCALE_VALUES)");
        return;
    }
    maximum = minimum + width;
}

// ---- Scaling -----------------------------------------------------------------------------------

namespace {
// d = (d - minimum) / span * delta + lowest for n densities; built for AVX2 as well (KX_CLONES).
KX_CLONES void scale_linearly(double* d, std::size_t n, double minimum, double span, double delta, double lowest) {
    // Maps [minimum, minimum + span] onto [lowest, lowest + delta]. With densities 0 to 10 and
    // signed PACK (lowest -128, delta 255), 0 becomes -128, 10 becomes 127 and 5 becomes -0.5: the
    // result is not rounded here. span must not be zero, which fx2fx_density_map ensures by
    // refusing equal limits.
    for (std::size_t i = 0; i < n; ++i) d[i] = (d[i] - minimum) / span * delta + lowest;
}

// Prints the scaling note once and then clears print_note, so the caller has to keep that flag
// between objects. `volume` affects the wording only when the scaling was requested.
void scaling_note(const bool& volume, std::string_view t, const bool& unsigned_export, const bool& requested,
                  bool& print_note) {
    if (!print_note) return;
    std::string type_full;
    // The less usual sign is spelled out. PACK is normally unsigned, so its signed form is named,
    // while for the other types the unsigned form is.
    if (t == "PACK") {
        type_full = unsigned_export ? "PACK" : "signed PACK";
    } else {
        type_full = unsigned_export ? "unsigned " + std::string(t) : std::string(t);
    }
    write_empty(6);
    if (requested) {
        write_free(6, std::string(volume ? "**NOTE: As requested input volume(s) " : "**NOTE: As requested input image(s) ") +
                          "are scaled");
        write_free(6, "        to the output format " + type_full);
    } else {
        write_free(6, "**NOTE: To avoid possible format conflicts images are");
        write_free(6, "        scaled to the output format " + type_full);
    }
    print_note = false;
}
}  // namespace

// Applies a map for which fx2fx_density_map returned true. The map is not changed, so an object
// can be scaled piece by piece and its parts still share one scale.
void fx2fx_apply_density_map(std::span<double> densities, const LinearDensityMap& map) {
    scale_linearly(densities.data(), densities.size(), map.minimum, map.span, map.delta, map.lowest);
}

// Works out the map without touching any density. False means that there is nothing to map and
// that `map` was left unchanged, so the result has to be tested before the map is applied. maximum
// and minimum should cover the whole object, as values beyond them land outside the type's range.
bool fx2fx_density_map(const bool& volume, std::string_view type_export, const bool& unsigned_export,
                       const double& maximum, const double& minimum, const bool& requested, bool& print_note,
                       LinearDensityMap& map) {
    const std::string_view t = four(type_export);
    // Equal limits would make span zero and the scaling a division by zero, so an object of one
    // constant value is left to the caller.
    if (t == "REAL" || t == "COMP" || maximum == minimum) return false;
    double xmax_type = 0.0;
    // The type's lowest value and width go straight into the map. Its highest value is not needed,
    // because it follows as lowest plus delta.
    get_type_scale_values(t, unsigned_export, map.lowest, xmax_type, map.delta);
    map.minimum = minimum;
    map.span = maximum - minimum;
    scaling_note(volume, t, unsigned_export, requested, print_note);
    return true;
}

// Scales the first `count` densities in place to the export type. REAL and COMP are left as they
// are, and no path sets ierr to anything but 0.
void fx2fx_scale_image_densities(const bool& volume, std::string_view type_export, const bool& unsigned_export,
                                 std::span<double> densities, const std::int64_t& count, const double& maximum,
                                 const double& minimum, const bool& requested, bool& print_note,
                                 std::int64_t& ierr) {
    ierr = 0;
    const std::string_view t = four(type_export);
    if (t == "REAL" || t == "COMP") return;
    // A negative count becomes 0 and one beyond the buffer becomes the buffer's size, so the loops
    // stay inside `densities`.
    const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, static_cast<std::int64_t>(densities.size())));
    LinearDensityMap map;
    // REAL and COMP have already returned above, so false can only mean here that maximum equals
    // minimum.
    if (fx2fx_density_map(volume, type_export, unsigned_export, maximum, minimum, requested, print_note, map)) {
        fx2fx_apply_density_map(densities.first(n), map);
        return;
    }
    double xmin_type = 0.0;
    double xmax_type = 0.0;
    double xdelta_type = 0.0;
    get_type_scale_values(t, unsigned_export, xmin_type, xmax_type, xdelta_type);
    scaling_note(volume, t, unsigned_export, requested, print_note);
    for (std::size_t i = 0; i < n; ++i) {
        // A constant object cannot be spread over a range, so its value is kept if it fits and
        // otherwise moved to the nearer end. For unsigned PACK, a constant 300 becomes 255, -5
        // becomes 0 and 42 stays 42.
        if (minimum <= xmin_type) {
            densities[i] = xmin_type;
        } else if (maximum >= xmax_type) {
            densities[i] = xmax_type;
        }
    }
}

// ---- Progress ----------------------------------------------------------------------------------

void fx2fx_print_progress(const std::int64_t& time_unit, std::string_view format_name, std::string_view file_name,
                          const std::int64_t& counter, const std::int64_t& total, const std::int64_t& image,
                          const std::int64_t& first, const std::int64_t& last, const std::int64_t& colour_plane) {
    // A single object gets no progress line.
    if (total < 2) return;
    std::int64_t step = 1;
    marktime_percentage_show_it(total, step);
    // Lines appear only at multiples of the step: with a step of 10, at counters 10, 20 and so on.
    // A step of 0 skips the test, which also avoids a remainder by zero.
    if (step > 0 && counter % step != 0) return;
    std::string name(file_name);
    // Drops the trailing blanks of the fixed-length file name, so that the length tests below see
    // just its used part.
    name.resize(static_cast<std::size_t>(len_ch(name)));
    std::string line;
    if (first == last) {
        // Long names keep their end, where the file name proper stands. From 43 characters on,
        // "..." and the last 39 are shown, giving 12 + 3 + 39 = 54 characters, the same as an
        // uncut name of 42.
        line = name.size() >= 43 ? "Converting: ..." + name.substr(name.size() - 39) : "Converting: " + name;
    } else {
        std::string suffix;
        std::string fmt(format_name);
        fmt.resize(std::max<std::size_t>(fmt.size(), 8), ' ');
        // For TIFF_RGB the colour plane is shown in place of the image number, with 0, 1 and 2 as
        // red, green and blue; any other plane adds nothing.
        if (fmt.substr(0, 8) == "TIFF_RGB") {
            if (colour_plane == 0) suffix = " - red";
            if (colour_plane == 1) suffix = " - green";
            if (colour_plane == 2) suffix = " - blue";
        } else {
            suffix = "," + std::to_string(image);
        }
        // The same limit as above, now for name and suffix together: 43 characters or more are
        // shortened. With the suffix ",1250" the last 34 characters of the name remain, and 15 +
        // 34 + 5 is again 54.
        if (name.size() + suffix.size() + 37 >= 80) {
            // The sizes are unsigned, so a suffix of 39 characters or more would make the
            // difference wrap round to a huge number; keep is set to 0 instead.
            const std::size_t keep = suffix.size() < 39 ? 39 - suffix.size() : 0;
            line = "Converting: ..." + name.substr(name.size() - std::min(keep, name.size())) + suffix;
        } else {
            line = "Converting: " + name + suffix;
        }
    }
    // Padded to a fixed 80 characters, so the line has the same length whatever the name.
    line.resize(80, ' ');
    marktime(time_unit, line);
}

// ---- Notes -------------------------------------------------------------------------------------

std::vector<std::string> fx2fx_type_note(std::string_view import_type, bool import_unsigned, char preference,
                                         std::string_view result_type, bool result_unsigned, std::string_view kind) {
    // Import and result type are turned into keys, and the table is then searched for a row in
    // which both keys, the preference and the kind agree.
    const std::string imp = key_of(import_type, import_unsigned);
    const std::string res = key_of(result_type, result_unsigned);
    for (const NoteCase& c : kNoteCases) {
        if (c.import == imp && c.preference == preference && c.result == res && c.kind == kind) {
            std::vector<std::string> lines;
            // The numbers in the table count from 1, hence the minus 1. A number beyond the last
            // note line makes at() throw instead of reading past the array.
            for (int l : c.lines) lines.emplace_back(kNoteLines.at(static_cast<std::size_t>(l - 1)));
            return lines;
        }
    }
    // An empty result means that there is nothing to print. Outcomes without a conflict have no
    // row, and a row with an empty line list gives the same result.
    return {};
}

// ---- The type choice ---------------------------------------------------------------------------

void fx2fx_check_image_type(std::string_view type_import, const bool& unsigned_import, std::string& type_export,
                            bool& unsigned_export, const bool& exp_pack, const bool& exp_intg, const bool& exp_long,
                            std::string_view exp_pack_sign, std::string_view exp_intg_sign,
                            std::string_view exp_long_sign, const bool& exp_real, bool& conflict_none,
                            bool& if_conflict_scale_dens, bool& if_conflict_thresh_dens, double& thresh_value_min,
                            double& thresh_value_max, bool& if_conflict_shift_dens, double& shift_value,
                            const double& real_scale_factor, std::int64_t& iread_factor, bool& print_type,
                            std::int64_t& ierr) {
    ierr = 0;
    // Cut or padded to exactly four characters, so the comparisons below also work for longer or
    // blank-padded type names.
    std::string imported(four(type_import));
    imported.resize(4, ' ');
    const bool known = imported == "PACK" || imported == "INTG" || imported == "LONG" || imported == "REAL";
    std::string treated = imported;
    // A factor other than 0 or 1 turns whole numbers into fractions, so the data is then judged as
    // REAL whatever the file holds; 0 counts as "no factor". INTG input with a factor of 0.5
    // therefore follows the REAL branch and gets the REAL notes.
    if (known && real_scale_factor != 0.0 && real_scale_factor != 1.0) treated = "REAL";
    // Follows the treated type, not the one in the file: INTG gives 2, but INTG with a scale
    // factor gives 4. For COMP and unknown types it keeps the caller's value.
    if (treated == "PACK") iread_factor = 1;
    if (treated == "INTG") iread_factor = 2;
    if (treated == "LONG" || treated == "REAL") iread_factor = 4;

    // Complex input is not among the known types but gets its own message. Both error returns come
    // before any type, flag or limit is written.
    if (treated == "COMP") {
        write_empty(6);
        write_free(6, "**ERROR: No complex import image type/format allowed");
        ierr = 1;
        return;
    }
    if (!known) {
        write_empty(6);
        write_free(6, "**ERROR: Import image type/format not recognized: " + imported + " (FX2FX_CHECK_IMAGE_TYPE)");
        ierr = 1;
        return;
    }

    // One integer type the export format may offer, with its sign already settled for this import.
    // A sign word "BOTH" takes the import's sign, so such a type cannot be in sign conflict.
    struct Allowed {
        std::string_view type;
        bool allowed;
        bool is_unsigned;
    };
    const Allowed pack{"PACK", exp_pack, resolved_unsigned(exp_pack_sign, unsigned_import)};
    const Allowed intg{"INTG", exp_intg, resolved_unsigned(exp_intg_sign, unsigned_import)};
    const Allowed lng{"LONG", exp_long, resolved_unsigned(exp_long_sign, unsigned_import)};
    // True when the type is offered with the import's own sign. Holding the values without
    // conflict also needs a type at least as wide, which the branches below take care of.
    auto keeps = [&](const Allowed& x) { return x.allowed && x.is_unsigned == unsigned_import; };

    // If more than one flag is set, scaling goes before threshold and threshold before shift. No
    // flag at all means that the data format may be changed.
    const char preference = if_conflict_scale_dens ? 'S' : if_conflict_thresh_dens ? 'T' : if_conflict_shift_dens ? 'H' : 'C';
    // Starts as an error, so a branch that finds no usable type needs no code of its own: it
    // leaves kind alone and the test after the branches reports it.
    Kind kind = Kind::kError;
    std::string_view t_type;  // the type the outcome names
    bool t_unsigned = false;  // and its sign
    double shift = 0.0;
    auto choose = [&](const Allowed& x, Kind k) {
        t_type = x.type;
        t_unsigned = x.is_unsigned;
        kind = k;
    };
    // Carries out an explicit preference on a type. It must not be called with 'C', which would
    // end up in the shift branch, so the callers test the preference first.
    auto by_preference = [&](const Allowed& x) {
        if (preference == 'S') {
            choose(x, Kind::kScaled);
        } else if (preference == 'T') {
            choose(x, Kind::kThresholded);
        } else {
            choose(x, Kind::kShifted);
            // Signed data moves up to an unsigned type and unsigned data moves down to a signed
            // one. Signed PACK to unsigned PACK adds 128, so -128..127 becomes 0..255; the other
            // way round 128 is subtracted.
            shift = unsigned_import ? -half_of(x.type) : half_of(x.type);
        }
    };
    // Switches to another type but keeps the import's sign, so an integer type passed here must
    // have been tested with keeps() first.
    auto changed_to = [&](std::string_view type) {
        t_type = type;
        t_unsigned = unsigned_import;
        kind = Kind::kChanged;
    };
    // REAL is taken as able to hold any input, so it counts as no conflict and no note is printed.
    auto real_no_conflict = [&]() {
        t_type = "REAL";
        t_unsigned = unsigned_import;
        kind = Kind::kNone;
    };

    if (treated == "PACK") {
        // The narrowest offered type comes first, as PACK values fit into each of them and a wider
        // one would only enlarge the file.
        const Allowed* t = pack.allowed ? &pack : intg.allowed ? &intg : lng.allowed ? &lng : nullptr;
        if (t == nullptr) {
            // Without an integer type REAL is the last choice; if that is not offered either, kind
            // stays kError.
            if (exp_real) real_no_conflict();
        } else if ((t == &pack && keeps(pack)) || (t != &pack && (keeps(*t) || unsigned_import))) {
            // No conflict for PACK with the same sign, or for a wider type that has the same sign
            // or receives unsigned data. Unsigned 0..255 fits into signed INTG, for example, but
            // signed PACK does not fit into unsigned INTG because of its negative values.
            choose(*t, Kind::kNone);
        } else if (preference != 'C') {
            by_preference(*t);
        } else if (t == &pack && keeps(intg)) {
            // PACK is offered with the wrong sign and the user accepts another type, so the next
            // wider one with the import's sign is tried: INTG, then LONG, then REAL.
            changed_to("INTG");
        } else if (t == &pack && keeps(lng)) {
            changed_to("LONG");
        } else if (t == &pack && exp_real) {
            changed_to("REAL");
        } else {
            // Changing was preferred but no better type exists, so values are cut instead. Signed
            // PACK to a format with only unsigned INTG loses its negative values to 0.
            choose(*t, Kind::kForcedThreshold);
        }
    } else if (treated == "INTG") {
        if (keeps(intg)) {
            choose(intg, Kind::kNone);
        } else if (intg.allowed) {
            if (preference != 'C') {
                // INTG is offered with the other sign. An explicit preference stays with INTG, and
                // only 'C' moves on to LONG or REAL.
                by_preference(intg);
            } else if (keeps(lng)) {
                changed_to("LONG");
            } else if (exp_real) {
                changed_to("REAL");
            } else {
                // Neither LONG with the right sign nor REAL is offered, so INTG is kept and cut:
                // signed input loses its negative values, unsigned input those above 32767.
                choose(intg, Kind::kForcedThreshold);
            }
        } else if (lng.allowed) {
            if (keeps(lng)) {
                // Reached only when INTG is not offered at all; LONG with the same sign holds each
                // INTG value unchanged.
                choose(lng, Kind::kNone);
            } else if (preference == 'S') {
                choose(lng, Kind::kScaled);
            } else if (preference == 'T' || preference == 'H') {
                if (unsigned_import) {
                    choose(lng, Kind::kNone);  // signed LONG holds every unsigned INTG value
                } else {
                    by_preference(lng);
                    // The shift must follow the range of the input, not that of LONG: -32768 +
                    // 32768 = 0 is enough to make signed INTG values fit unsigned LONG.
                    if (kind == Kind::kShifted) shift = half_of("INTG");
                }
            } else {
                // Signed input loses its negative values here. Unsigned INTG going to signed LONG
                // also arrives here under 'C', but 0..65535 lies within the limits, so nothing is
                // cut, and its row in the note table is empty.
                choose(lng, Kind::kForcedThreshold);
            }
        } else if (exp_real) {
            // REAL is taken before PACK, since it holds the full INTG range while PACK would need
            // scaling or cutting.
            real_no_conflict();
        } else if (pack.allowed) {
            // A range 65535 wide cannot be moved into one 255 wide by adding a constant, so both
            // 'H' and 'C' end in forced scaling.
            choose(pack, preference == 'S' ? Kind::kScaled : preference == 'T' ? Kind::kThresholded : Kind::kForcedScaling);
        }
    } else if (treated == "LONG") {
        if (keeps(lng)) {
            choose(lng, Kind::kNone);
        } else if (lng.allowed) {
            if (preference != 'C') {
                // LONG is offered with the other sign. Under 'C' only REAL is left to change to,
                // and without it the values are cut to the range of the offered LONG.
                by_preference(lng);
            } else if (exp_real) {
                changed_to("REAL");
            } else {
                choose(lng, Kind::kForcedThreshold);
            }
        } else if (exp_real) {
            real_no_conflict();
        } else if (intg.allowed || pack.allowed) {
            // Only narrower types remain, and INTG is preferred to PACK because it keeps more
            // steps. As above, shifting cannot help, so 'H' and 'C' become forced scaling.
            choose(intg.allowed ? intg : pack,
                   preference == 'S' ? Kind::kScaled : preference == 'T' ? Kind::kThresholded : Kind::kForcedScaling);
        }
    } else {  // REAL
        if (exp_real) {
            real_no_conflict();
        } else {
            // The widest type is taken first, the reverse of the PACK branch, because real values
            // lose least when they are spread over the largest range.
            const Allowed* t = lng.allowed ? &lng : intg.allowed ? &intg : pack.allowed ? &pack : nullptr;
            if (t != nullptr) {
                // 'C' finds no type to change to and 'H' cannot make an open range fit, so both
                // keep forced scaling; 'S' and 'T' are followed as given.
                Kind k = Kind::kForcedScaling;
                if (preference == 'S') k = Kind::kScaled;
                if (preference == 'T') k = Kind::kThresholded;
                choose(*t, k);
            }
        }
    }

    // Reached when the export format offers no type that the branch could use. type_export and the
    // conflict flags still hold the caller's values.
    if (kind == Kind::kError) {
        write_empty(6);
        write_free(6, "**ERROR: No correct export image type/format available (FX2FX_CHECK_IMAGE_TYPE)");
        ierr = 1;
        return;
    }

    type_export = std::string(t_type);
    type_export.resize(std::max<std::size_t>(type_export.size(), 4), ' ');
    unsigned_export = t_unsigned;
    std::string_view kind_text;
    switch (kind) {
        case Kind::kNone:
            // The conflict flags are cleared so that the caller neither scales, cuts nor shifts.
            // They are also the input preference, so a caller passing the same variables for the
            // next object would then be read as 'C'; the user's choice has to be kept elsewhere
            // and set again.
            conflict_none = true;
            if_conflict_scale_dens = false;
            if_conflict_thresh_dens = false;
            if_conflict_shift_dens = false;
            return;
        case Kind::kChanged:
            // Reached only with preference 'C', where the three conflict flags are already false,
            // so they need no change.
            kind_text = "changed";
            break;
        case Kind::kScaled:
            // The scaling flag was already set, since this outcome comes from preference 'S'. The
            // map itself is worked out later from the object's own minimum and maximum.
            kind_text = "scaled";
            break;
        case Kind::kForcedScaling:
            kind_text = "scaled (forced)";
            // The preference was 'C' or 'H', so the flags are rewritten to make the caller scale
            // in spite of it. As with the cleared flags above, this overwrites the user's choice.
            if_conflict_scale_dens = true;
            if_conflict_thresh_dens = false;
            if_conflict_shift_dens = false;
            break;
        case Kind::kThresholded:
        case Kind::kForcedThreshold: {
            kind_text = kind == Kind::kThresholded ? "threshold" : "threshold (forced)";
            double width = 0.0;
            // The limits are the full range of the chosen type, for example 0 to 65535 for
            // unsigned INTG. They are written in the two threshold outcomes and otherwise keep the
            // caller's values.
            get_type_scale_values(t_type, t_unsigned, thresh_value_min, thresh_value_max, width);
            if (kind == Kind::kForcedThreshold) {
                // This outcome comes from preference 'C', where no flag was set, so the threshold
                // flag must be switched on for the cutting to take place.
                conflict_none = false;
                if_conflict_scale_dens = false;
                if_conflict_thresh_dens = true;
                if_conflict_shift_dens = false;
            }
            break;
        }
        case Kind::kShifted:
            kind_text = "shifted";
            // shift_value is written in this case alone, so it has meaning only when shifting is
            // the outcome.
            shift_value = shift;
            break;
        // kError has already returned above; the case is there so that the switch names each Kind.
        case Kind::kError:
            break;
    }
    if (print_type) {
        // Looked up with the preference as it came in, not with the flags rewritten above, and
        // with the treated type, so scaled integer input is described as REAL.
        const std::vector<std::string> note =
            fx2fx_type_note(treated, unsigned_import, preference, t_type, t_unsigned, kind_text);
        // print_type is cleared only after something was printed. An object without a note leaves
        // it on, so the first one that does have a note still gets it.
        if (!note.empty()) {
            write_empty(6);
            for (const std::string& l : note) write_free(6, l);
            write_empty(6);
            print_type = false;
        }
    }
}

}  // namespace kx
