// The header of each object fx2fx writes in the suite's own format.
#include "fx2fx/fx2fx_header.h"

#include <cmath>

#include "base/pltlib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_text.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imageio_old_lib.h"

namespace kx {

namespace {

// The text without leading blanks, cut at its last non-blank character.
std::string trimmed(std::string_view text) { return std::string(uib_text::stripped(text)); }

// Keeps the caller's length: pads with blanks or cuts.
using uib_text::put_text;

// A text of n characters or fewer comes back whole; without that test the unsigned subtraction
// would wrap and substr would throw.
std::string last_chars(const std::string& text, std::size_t n) {
    return text.size() <= n ? text : text.substr(text.size() - n);
}

void location_line(const std::int64_t& imn_2) {
    write_free(6, "           Current output location number = " + std::to_string(imn_2));
}

// The next numeric line of a list: true with the values; false after the warnings when the list
// ended (the value is then switched off) or the line held no number.
bool next_numbers(std::int64_t& unit, double (&x)[5], std::int64_t& n, const std::string& what,
                  const std::string& plural, const std::int64_t& imn_2, bool& set, bool& from_list) {
    // The caller reuses n for several lists, so a count left from the previous list must not pass
    // for a result of this one.
    n = 0;
    plt_xrcoos(unit, x[0], x[1], x[2], x[3], x[4], n);
    // A unit of 0 after the read marks the end of the list. Both flags are references to the
    // caller's variables, so later images skip this value and the warning is not repeated.
    if (unit == 0) {
        write_empty(6);
        write_free(6, "**WARNING: Cannot read (new) " + what + " from input list file");
        write_free(6, "           No " + what + " will be written to headers any more");
        location_line(imn_2);
        set = false;
        from_list = false;
        return false;
    }
    // The flags stay set here: this image goes without the value, and the next call reads on in
    // the list.
    if (n < 1) {
        write_empty(6);
        write_free(6, "**WARNING: No (new) " + plural + " found in input list file");
        location_line(imn_2);
        return false;
    }
    return true;
}

}  // namespace

// Fills exp.head, name2, progdat and history2 for output location imn_2. The input header is taken
// over first and single items are then written on top, so that order matters. Each active list is
// read once per call, which ties its lines to the order of the calls. Only a read error in the
// header text list gives ierr 1; lists that end or lack numbers just cause warnings.
void set_export_korvex_header(
    const std::int64_t& imn_2, const std::string& file_import, const std::string& name_import,
    const bool& set_text_head_file, const bool& set_text_head_fx2fx, const bool& get_text_head_from_list,
    const std::string& filename_list_text_head, std::int64_t& num_imp_text_head, std::string& text_head_user,
    const std::int64_t& n_frame_per_movie, bool& set_defocus, bool& get_defocus_from_list,
    std::int64_t& num_imp_defocus, double& defocus1, double& defocus2, double& defangle, bool& set_em,
    bool& get_em_from_list, std::int64_t& num_imp_em, const double& voltage, const double& focal_distance,
    const double& sph_aberration, const double& obj_aperture, bool& set_mident, bool& get_mident_from_list,
    std::int64_t& num_imp_mident, std::int64_t& mnumber, const FormatHeaderBuffer& imp, FormatHeaderBuffer& exp,
    const std::string& name1, std::string& name2, std::string& progdat, const std::string& history1,
    std::string& history2, std::int64_t& ierr) {
    ierr = 0;
    takeover(imp.head, name1, history1, exp.head, name2, history2);
    takeover_statistics(imp.head, exp.head);
    // Must follow takeover, which is also handed history2; the text ends up blank at its full
    // length.
    put_text(history2, "");

    const bool fabosa = name_import.substr(0, std::min<std::size_t>(11, name_import.size())) == "TIFF_FABOSA";
    if (fabosa) {
        const std::string a = trimmed(text_head_user.substr(0, std::min<std::size_t>(8, text_head_user.size())));
        // substr throws when its start lies beyond the end, hence the length test before reading
        // from position 80.
        const std::string b = text_head_user.size() > 80
                                  ? trimmed(text_head_user.substr(80, std::min<std::size_t>(20, text_head_user.size() - 80)))
                                  : std::string();
        if (a.empty() && b.empty()) {
            put_text(progdat, "FX2FX");
        } else {
            // If one part is blank the other fills both places: "ab" with a blank second part
            // gives FX2FX(ab/ab).
            const std::string left = a.empty() ? b : a;
            const std::string right = b.empty() ? a : b;
            put_text(progdat, "FX2FX(" + left + "/" + right + ")");
        }
    } else {
        put_text(progdat, "FX2FX");
    }

    const std::string file(file_import.substr(0, static_cast<std::size_t>(len_ch(file_import))));
    std::string image_name;
    if (fabosa) {
        image_name = text_head_user.substr(0, std::min<std::size_t>(80, static_cast<std::size_t>(len_ch(text_head_user))));
    } else if (set_text_head_file) {
        // The name is held to 80 characters by keeping its end: a path of 100 becomes "..." plus
        // its last 77.
        image_name = file.size() <= 80 ? file : "..." + last_chars(file, 77);
    } else if (set_text_head_fx2fx) {
        // The suffix takes 8 characters, so it is added up to a length of 72. Names of 73 to 80
        // characters stay as they are, and longer ones lose their beginning.
        image_name = file.size() <= 72 ? file + " (fx2fx)" : file.size() <= 80 ? file : "..." + last_chars(file, 77);
    } else if (get_text_head_from_list) {
        std::string line(800, ' ');
        std::int64_t ios = 0;
        read_line(num_imp_text_head, line, ios);
        if (ios > 0) {
            write_empty(6);
            write_free(6, "**ERROR: Cannot read header text/names from input text file");
            write_free(6, "         (SET_EXPORT_KORVEX_HEADER)");
            write_free(6, "         File = " + filename_list_text_head.substr(0, static_cast<std::size_t>(len_ch(filename_list_text_head))));
            write_empty(6);
            ierr = 1;
            return;
        }
        // At the end of the list image_name stays empty, so name2 is blanked below, and the run
        // goes on with ierr 0.
        if (ios < 0) {
            write_empty(6);
            write_free(6, "**WARNING: No (new) header text found in input list file");
            location_line(imn_2);
        } else {
            // The line also replaces the caller's text_head_user, cut or padded to that string's
            // existing length.
            put_text(text_head_user, line);
            image_name = text_head_user.substr(0, std::min<std::size_t>(80, text_head_user.size()));
        }
    } else {
        image_name = text_head_user.substr(0, std::min<std::size_t>(80, text_head_user.size()));
    }
    put_text(name2, image_name);

    put_into_idat(exp.head, "IMN", static_cast<double>(imn_2), imn_2);
    if (n_frame_per_movie > 1) {
        put_into_idat(exp.head, "NUMFRAME", static_cast<double>(n_frame_per_movie), n_frame_per_movie);
    }

    // Shared by the three lists below, so an entry is used only when n shows that the current line
    // supplied it.
    double x[5] = {0, 0, 0, 0, 0};
    std::int64_t n = 0;
    if (set_defocus) {
        if (get_defocus_from_list) {
            if (next_numbers(num_imp_defocus, x, n, "defocus values", "defocus values", imn_2, set_defocus,
                             get_defocus_from_list)) {
                defocus1 = x[0];
                // The second value and the angle count only as a set: a line with one or two
                // numbers gives defocus1 alone, with the others set to 0.
                defocus2 = n >= 3 ? x[1] : 0.0;
                defangle = n >= 3 ? x[2] : 0.0;
                put_idat_defocus(exp.head, defocus1, defocus2, defangle);
            }
        } else {
            put_idat_defocus(exp.head, defocus1, defocus2, defangle);
        }
    }
    if (set_em) {
        if (get_em_from_list) {
            if (next_numbers(num_imp_em, x, n, "EM values", "EM values", imn_2, set_em, get_em_from_list)) {
                // List voltages are multiplied by 1000, so 300 is stored as 300000, while the
                // voltage argument further down is stored unchanged.
                put_into_idat(exp.head, "VOLTAGE", x[0] * 1000.0, 0);
                // These two items need three numbers on the line; with two, only the voltage is
                // written.
                if (n >= 3) {
                    put_into_idat(exp.head, "FOCDIST", x[1], 0);
                    put_into_idat(exp.head, "SPHABER", x[2], 0);
                }
                if (n >= 4) put_into_idat(exp.head, "APERTURE", x[3], 0);
            }
        } else {
            put_into_idat(exp.head, "VOLTAGE", voltage, 0);
            put_into_idat(exp.head, "FOCDIST", focal_distance, 0);
            put_into_idat(exp.head, "SPHABER", sph_aberration, 0);
            put_into_idat(exp.head, "APERTURE", obj_aperture, 0);
        }
    }
    if (set_mident) {
        if (get_mident_from_list) {
            if (next_numbers(num_imp_mident, x, n, "micrograph ID", "micrograph ID", imn_2, set_mident,
                             get_mident_from_list)) {
                // The list delivers doubles, so the ID is rounded to the nearest integer (12.6
                // gives 13) and handed back to the caller through mnumber.
                mnumber = static_cast<std::int64_t>(std::round(x[0]));
                put_into_idat(exp.head, "MNUMBER", static_cast<double>(mnumber), mnumber);
            }
        } else {
            put_into_idat(exp.head, "MNUMBER", static_cast<double>(mnumber), mnumber);
        }
    }
    ierr = 0;
}

}  // namespace kx
