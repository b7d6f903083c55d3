// The format variant choosers: which member of a family of file layouts a format keyword means.
#include <cmath>
#include <vector>

#include "base/utility_lib.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_text.h"
#include "dialogue/uiblib.h"
#include "em_uib_lib.h"
#include "fx2fx_dialogue.h"

namespace kx {

using namespace fx2fx_detail;
using uib_text::fixed;
using uib_text::put_text;
using uib_text::trimmed;

namespace {

// Settles which concrete file layout a broad keyword such as FEI, MRC or RAW means and writes the
// exact name into the caller's string. The variant questions are tables of these rows: choose asks
// until a row is hit or the dialogue gives up, and choose_name stores that row's result. Without
// an answer the string stays as it was, so callers must cope with the bare keyword. check_import
// and check_export route on the prefixes of the names produced here. The TIFF import choosers also
// set the colour weights.
struct Variant {
    std::string_view option;  // as offered
    std::string_view words;   // what the answer may name ("/"-separated)
    std::string_view result;  // the name it produces
};

// One chooser: asked until the answer names a variant (its index) or the layer does not ask again
// (-1).
// `by_letter`, when given, places an answer that names no variant by its first letter (the
// index, or -1 when that letter names none either).
std::int64_t choose(std::string_view question, std::string_view code, std::string_view default_option,
                    const std::vector<Variant>& variants,
                    std::int64_t (*by_letter)(const std::string& choice) = nullptr) {
    std::string source = fx2fx_help_source();
    std::vector<std::string_view> options, words;
    for (const Variant& v : variants) {
        options.push_back(v.option);
        // Empty words mean that the option text itself is matched. Both lists are filled in step
        // with variants, so the index from match_option is also the row number.
        words.push_back(v.words.empty() ? v.option : v.words);
    }
    for (;;) {
        std::string choice = fx2fx_ask_option(question, options, default_option, code, source);
        std::int64_t hit = match_option(choice, words);
        if (hit < 0 && by_letter) hit = by_letter(choice);
        if (hit >= 0) return hit;
        // again stays false unless fx2fx_option_error asks for another try. The -1 means that
        // nothing was chosen and must not be used as an index.
        bool again = false;
        fx2fx_option_error(choice, std::string(code), std::string(default_option), again);
        if (!again) return -1;
    }
}

void choose_name(std::string& name, std::string_view question, std::string_view code,
                 std::string_view default_option, const std::vector<Variant>& variants) {
    const std::int64_t hit = choose(question, code, default_option, variants);
    if (hit >= 0) put_text(name, variants[static_cast<std::size_t>(hit)].result);
}

}  // namespace

void ask_which_fei(std::string& name) {
    choose_name(name, "Which FEI format", "WHICH_FEI", "FEI_EPU",
                {{"FEI_EPU", "FEI_EPU/EPU", "MRC_FEI"},
                 {"MRC_2000/2014", "", "MRC_2000"},
                 {"UNKNOWN_MRC", "", "MRC_UNKNOWN"},
                 {"RAW_IMAGE", "", "FEI_RAW"}});
}

// Only the default depends on the caller; the variants and their results are the same for both.
void ask_which_mrc(std::string& name, const bool& called_by_fsc) {
    choose_name(name, "Which MRC format", "MRC_VERSION_IN", called_by_fsc ? "UNKNOWN" : "MRC_2000/2014",
                {{"MRC_2000/2014", "", "MRC_2000"},
                 {"OLD_MRC", "", "MRC_OLD"},
                 {"FEI_EPU", "FEI_EPU/EPU", "MRC_FEI"},
                 {"IMOD_MRC", "", "MRC_IMOD"},
                 {"UNKNOWN", "", "MRC_UNKNOWN"}});
}

// RAWIV is offered only in 3D, as check_import refuses it for 2D input.
void ask_which_raw(const bool& mode_is_3d, std::string& name) {
    if (mode_is_3d) {
        choose_name(name, "Which RAW format", "WHICH_RAW", "RAW_IMAGE",
                    {{"RAW_IMAGE/DATA_ONLY", "", "RAW_IMAGE"},
                     {"RAWIV/VOLUMETRIC", "", "RAWIV"},
                     {"FEI_RAW_IMAGE", "", "FEI_RAW_IMAGE"}});
    } else {
        choose_name(name, "Which RAW format", "WHICH_RAW", "RAW_IMAGE",
                    {{"RAW_IMAGE/DATA_ONLY", "", "RAW_IMAGE"}, {"FEI_RAW_IMAGE", "", "FEI_RAW_IMAGE"}});
    }
}

void ask_tvips_type(const std::string& direction, std::string& name) {
    const bool import = fx2fx_begins(uib_text::stripped(direction), "I");
    choose_name(name, "TVIPS data format", import ? "TVIPS_FORMAT_IN,1" : "TVIPS_FORMAT_IN,2", "EM",
                {{"EM", "", "EM_TVIPS"}, {"TIFF", "", "TIFF_TVIPS"}});
}

void ask_which_dm(const std::string& file_import, std::string& name, const bool& import_many_files,
                  std::int64_t& error) {
    error = 0;
    const std::string_view file = trimmed(file_import);
    // Searching from the right finds the last extension: "stack.v2.dm3" gives "dm3". The
    // comparison below is exact, so "DM3" in capitals gets the warning and then the question.
    const std::size_t dot = file.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string_view ext = file.substr(dot + 1);
        if (ext == "dmg" || ext == "dm3" || ext == "dm4") {
            put_text(name, ext == "dmg" ? "DM2" : ext == "dm3" ? "DM3" : "DM4");
            return;
        }
        fx2fx_box({"**WARNING: The input file has no typical Digital", "           Micrograph extension (dmg/dm3/dm4)"},
                  "WARNING");
    } else if (!import_many_files) {
        fx2fx_box({"**WARNING: The input file has no extension. Usual Digital",
                   "           Micrograph extensions are dmg, dm3, or dm4."},
                  "WARNING");
    }
    choose_name(name, "Digital Micrograph input format", "DM_FORMAT_IMPORT", "DM4",
                {{"DM2/DMG", "", "DM2"}, {"DM3", "", "DM3"}, {"DM4", "", "DM4"}});
}

void ask_dm_type_export(std::string& name, std::string& extension) {
    // kExt runs parallel to variants: hit 0 gives DM2 with dmg, hit 2 gives DM4 with dm4. A row
    // added or moved in one needs the same change in the other.
    static constexpr std::string_view kExt[] = {"dmg", "dm3", "dm4"};
    const std::vector<Variant> variants = {{"DMG/DM2", "", "DM2"}, {"DM3", "", "DM3"}, {"DM4", "", "DM4"}};
    const std::int64_t hit = choose("Digital Micrograph data format wanted", "DM_FORMAT_EXPORT", "DM4", variants);
    if (hit < 0) return;
    put_text(name, variants[static_cast<std::size_t>(hit)].result);
    put_text(extension, kExt[hit]);
}

void ask_tiff_type_import(std::string& name, std::array<double, 3>& rgb_weighting) {
    // The colour is decided by the answer's first letter, so "GREYSCALE_IMAGE" (the word of the
    // grey-scale conversion) is taken as well as the option itself.
    const auto by_letter = [](const std::string& choice) -> std::int64_t {
        const std::string a = choice_word(choice);
        if (a.empty()) return -1;
        return a[0] == 'C' ? 0 : a[0] == 'G' ? 1 : a[0] == 'U' ? 2 : -1;
    };
    // The result fields are empty because only the row number is used, so the row order must agree
    // with the numbers in by_letter and in the branches below. No answer leaves name and weights
    // unchanged.
    const std::int64_t hit = choose("Colour of the TIFF image", "TIFF_FORMAT_IN", "GREY_SCALE_IMAGE",
                                    {{"COLOUR_IMAGE", "", ""}, {"GREY_SCALE_IMAGE", "", ""}, {"UNKNOWN", "", ""}},
                                    by_letter);
    if (hit == 0) {
        put_text(name, "TIFF_RGB");
    } else if (hit == 1) {
        put_text(name, "TIFF");
        rgb_weighting = {0.0, 0.0, 0.0};
    } else if (hit == 2) {
        put_text(name, "TIFF");
        rgb_weighting = kStandardRgbWeights;
    }
}

void ask_tiff_rgb_weighting_import(const bool& mode_is_3d, std::string& name, std::array<double, 3>& rgb_weighting) {
    if (!fx2fx_begins(name, "TIFF_RGB")) {
        rgb_weighting = kStandardRgbWeights;
        return;
    }
    // 3D mode skips the question and goes on as if GREYSCALE_IMAGE had been chosen, including the
    // questions about the weights.
    std::int64_t hit = 0;  // GREYSCALE_IMAGE
    if (!mode_is_3d) {
        hit = choose("Convert each coloured TIFF image into", "TIFF_CONVERT", "GREYSCALE_IMAGE",
                     {{"GREYSCALE_IMAGE", "", ""}, {"THREE_RGB_IMAGES", "", ""}});
    }
    if (hit != 0) return;  // three RGB images, or no answer: name and weights stay
    // Renamed before the weights are asked, so the name is TIFF even when the weight input is
    // given up.
    put_text(name, "TIFF");
    std::string source = fx2fx_help_source();
    if (fx2fx_ask_yes_no("Use standard RGB conversion [YES]", "RGB_WEIGHTING_STANDARD", source)) {
        rgb_weighting = kStandardRgbWeights;
        return;
    }
    for (;;) {
        std::string q = fixed("Weigthing factors for red,green,blue [0,0,0]", kUibQuestionLength);
        // The present weights are the starting values. They are overwritten before the check, so a
        // rejected triple is where the next round starts.
        double red = rgb_weighting[0], green = rgb_weighting[1], blue = rgb_weighting[2];
        input_r(q, red, green, blue, 3, source, "RGB_WEIGHTING_SPECIFY");
        rgb_weighting = {red, green, blue};
        // Three zeros stand for equal weights and must be caught before the sum test, which would
        // reject a sum of 0.
        if (red == 0.0 && green == 0.0 && blue == 0.0) {
            rgb_weighting = {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0};
            return;
        }
        // Typed decimals rarely add up to exactly 1 in binary: 0.1 + 0.2 + 0.7 must pass.
        const double sum = green + blue + red;
        // The tolerance forgives binary rounding, not short decimals: 0.333 three times gives
        // 0.999, which is off by 0.001 and refused.
        if (std::fabs(sum - 1.0) <= 1e-6) return;
        uib_write_itout("Sum of all 3 factors MUST be 1.", 1, 1, "ERROR");
        bool again = false;
        fx2fx_error(again, "RGB_WEIGHTING_SPECIFY");
        if (!again) return;
    }
}

void ask_tiff_type_export(const bool& mode_is_3d, std::string& name) {
    if (mode_is_3d) {
        put_text(name, "TIFF");
        return;
    }
    choose_name(name, "Type of output TIFF image(s) wanted", "TIFF_FORMAT_OUT", "GREY_SCALE_IMAGE",
                {{"COLOUR_IMAGE", "", "RGB_TIFF"}, {"GREY_SCALE_IMAGE", "", "TIFF"}});
}

void ask_pgm_magic_number(std::string& magic) {
    // Here choose_name fills a magic number, not a format name. The words also list the bare
    // digit, 2 or 5. Without an answer the caller's string stays, and check_export relies on that.
    choose_name(magic, "Magic number", "PGMMOD", "P2", {{"P2", "P2/2", "P2"}, {"P5", "P5/5", "P5"}});
}

}  // namespace kx
