// The TIFF family: header mapping and flavours.
#include "formats/em_tiff_lib.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "formats/em_family_detail.h"
#include "formats/em_tiff_clib.h"
#include "imagefile/idat_lib.h"

namespace kx {

namespace {

// Unit number handed to the write calls of this module, so headings, warnings and errors all
// appear on the same output unit.
constexpr std::int64_t kOut = 6;

using family_detail::clear_keeping_answers;

std::string num(std::int64_t v) { return std::to_string(v); }

// Keeps the length of the text: it is blanked first, then overwritten from the left, and a value
// that is too long is cut. A text of size 6 given "PACK" becomes "PACK" and two blanks. An empty
// text stays empty, so the caller has to size it beforehand.
void set_text(std::string& text, std::string_view value) {
    const std::size_t n = text.size();
    text.assign(n, ' ');
    text.replace(0, std::min(n, value.size()), value.substr(0, std::min(n, value.size())));
}

// The part of a field beyond the end of the text is dropped silently; the text never grows here.
// The first position must be at least 1, since first - 1 is computed unsigned. Positions 10 with
// count 8 fill the indexes 9 to 16.
void put_at(std::string& text, std::size_t first, std::size_t count, std::string_view value) {
    // positions first .. first + count - 1, counted from 1; blank-padded
    for (std::size_t i = 0; i < count && first - 1 + i < text.size(); ++i) {
        text[first - 1 + i] = i < value.size() ? value[i] : ' ';
    }
}

// The first free-form number of the text; false when it holds none.
bool free_number(std::string_view text, double& value) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
    if (i >= text.size()) return false;
    // strtod needs a terminated string, while the view may be a slice of a longer one, hence the
    // copy. Reading stops at the first character that does not belong to the number, so "12.5 cm"
    // gives 12.5. The result parameter is left unchanged when no number is found.
    const std::string part(text.substr(i));
    char* end = nullptr;
    const double v = std::strtod(part.c_str(), &end);
    if (end == part.c_str()) return false;
    value = v;
    return true;
}

std::string lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

std::string trimmed(const std::string& s) { return s.substr(0, static_cast<std::size_t>(len_ch(s))); }

}  // namespace

// The TIFF input must already be open. The status is 1 from the start and becomes 0 only at the
// end, so an early return reports a failure; on both failure paths the type, the unsigned flag,
// the text and the header buffer are still as the caller passed them.
void get_header_tiff(const std::string& name, const std::string& file, std::string& type, bool& is_unsigned,
                     FormatHeaderBuffer& imp, std::string& text, const bool& print, std::int64_t& ierr) {
    (void)name;
    ierr = 1;
    std::int64_t lines = 0;
    std::int64_t pixels = 0;
    std::int64_t code = 0;
    std::int64_t is_signed = 0;
    std::int64_t pages = 0;
    std::int64_t err = 0;
    TiffTvipsArea tvips;
    read_tiff_head(lines, pixels, code, tvips, is_signed, pages, err);
    if (err != 0) {
        write_empty(kOut);
        write_free(kOut, "**ERROR: Cannot read TIFF header (GET_HEADER_TIFF)");
        return;
    }
    std::string t;
    // Colour maps to "REAL" even for 8-bit samples, because the weighted sum of three channels is
    // in general not an integer: a red of 10 alone gives 0.299 * 10 = 2.99.
    switch (code) {
        case kTiffGrey8: t = "PACK"; break;
        case kTiffColour8: t = "REAL"; break;
        case kTiffGrey16: t = "INTG"; break;
        case kTiffColour16: t = "REAL"; break;
        case kTiffGrey32: t = "LONG"; break;
        case kTiffGreyFloat: t = "REAL"; break;
        default:
            write_empty(kOut);
            write_free(kOut, "**ERROR: Unknown format found in input TIFF file: " + num(code) + " (GET_HEADER_TIFF)");
            return;
    }
    set_text(type, t);
    // Float samples carry their sign; integer samples are unsigned unless the file says signed.
    is_unsigned = is_signed == 0 && code != kTiffGreyFloat;

    // With a count of 0 the header read fills neither the comment nor the values, so whatever uses
    // them below depends on this flag.
    const bool is_tvips = tvips.count > 0;
    set_text(text, " ");
    std::string comment;
    double alpha = 0.0;
    double beta = 0.0;
    double gamma = 0.0;
    double voltage = 0.0;
    double sphaber = 0.0;
    double focdist = 0.0;
    double pixsize = 0.0;
    if (is_tvips) {
        // The whole fixed-size array is taken, as the comment need not end with a null character.
        // Nulls become blanks, so that the blank-padded text handling applies and characters after
        // a null are kept.
        comment.assign(tvips.comment.begin(), tvips.comment.end());
        for (char& c : comment) {
            if (c == '\0') c = ' ';
        }
        set_text(text, comment);
        // The indexes count from 0. The stored integers are scaled: 150000 in v[10] gives 15.0,
        // and 1200 in v[0] gives 120.0. The two values passed through trunc lose their fraction
        // after the division, so 27000 becomes 2.0, not 2.7.
        const auto& v = tvips.values;
        alpha = -90.0;
        beta = static_cast<double>(v[10]) / 1.0e4;
        gamma = 90.0;
        voltage = static_cast<double>(v[0]) / 10.0;
        sphaber = std::trunc(static_cast<double>(v[1]) / 1.0e4);
        focdist = std::trunc(static_cast<double>(v[5]) / 1.0e4);
        pixsize = static_cast<double>(v[23]);
    }

    // Has to come before the put calls below; clearing later would wipe what they store.
    clear_keeping_answers(imp);
    put_idat_img_size_3d(imp.head, lines, pixels, 1);
    // Three images in the file give IFOL 2 and I4LP 3, a single image gives 0 and 1.
    put_into_idat(imp.head, "IFOL", 0.0, pages - 1);
    put_into_idat(imp.head, "I4LP", 0.0, pages);
    if (is_tvips) {
        put_idat_euler_ar(imp.head, alpha, beta, gamma);
        put_idat_defocus(imp.head, 0.0, 0.0, 0.0);
        put_idat_em(imp.head, voltage, focdist, sphaber, 0.0, pixsize);
    }

    if (print) {
        write_empty(kOut);
        write_free(kOut, "Header info from TIFF file");
        write_free(kOut, "--------------------------");
        write_empty(kOut);
        if (is_tvips) write_free(kOut, "TIFF file created by        : TVIPS");
        write_free(kOut, "TIFF input image file       : " + trimmed(file));
        write_free(kOut, "Number of pixels per line   : " + num(pixels));
        write_free(kOut, "Number of lines per image   : " + num(lines));
        static const char* const kinds[] = {"byte (PACK)", "coloured byte (PACK)", "short (INTG)",
                                            "coloured short (INTG)"};
        // Keeps the index within the four entries of the table; for the codes 5 and 6 no format
        // line is printed.
        if (code >= 1 && code <= 4) {
            write_free(kOut, std::string("TIFF data format            : ") + kinds[code - 1]);
        }
        if (is_tvips && len_ch(comment) > 0) {
            const std::string c = trimmed(comment);
            // The label takes 30 characters, so a comment of up to 49 fits beside it in 79
            // columns; a longer one gets a line of its own.
            if (len_ch(comment) <= 49) {
                write_free(kOut, "TVIPS header text           : " + c);
            } else {
                write_free(kOut, "TVIPS header text           : ");
                write_free(kOut, c);
            }
        }
    }
    ierr = 0;
}

// The TIFF output must already be open. Sizes come from the header buffer and the sample type from
// the arguments; the status stays 1 unless write_tiff_head succeeds.
void put_header_tiff(const FormatHeaderBuffer& imp, const std::string& type, const bool& is_unsigned,
                     std::int64_t& ierr) {
    ierr = 1;
    // Only the first four characters count, so a blank-padded type matches as well. A shorter text
    // matches no name and ends in the unknown-format branch.
    const std::string t = type.substr(0, std::min<std::size_t>(4, type.size()));
    std::int64_t bits = 0;
    if (t == "PACK") {
        bits = 8;
    } else if (t == "INTG") {
        // These names are known but have no output sample type here. They include "REAL" and
        // "LONG", which the import can deliver, so such an image must be given another type before
        // it is exported.
        bits = 16;
    } else if (t == "COMP" || t == "DBLE" || t == "LONG" || t == "LRGE" || t == "REAL") {
        write_empty(kOut);
        write_free(kOut, "**ERROR: Export image format not allowed: " + t + " (PUT_HEADER_TIFF)");
        return;
    } else {
        write_empty(kOut);
        write_free(kOut, "**ERROR: Unknown export image format found: " + trimmed(type) + " (PUT_HEADER_TIFF)");
        return;
    }
    std::int64_t ixlp = 0;
    std::int64_t iylp = 0;
    // Lines come first and pixels per line second, the order write_tiff_head expects; exchanging
    // them would transpose the image size.
    get_idat_img_size_2d(imp.head, ixlp, iylp);
    const std::int64_t is_signed = is_unsigned ? 0 : 1;
    std::int64_t err = 0;
    write_tiff_head(ixlp, iylp, bits, is_signed, err);
    if (err != 0) {
        write_empty(kOut);
        write_free(kOut, "**ERROR: Cannot write to TIFF header (PUT_HEADER_TIFF)");
        return;
    }
    ierr = 0;
}

// The tag must be sized by the caller, because set_text cuts to that size, and it is unchanged
// when nothing is found. "<Sex>" in mode 1 and "</Sex>" in mode 2 both give "Sex"; any other mode
// finds nothing.
void fabosa_find_tag(const std::string& line, std::string& tag, const std::int64_t& mode, bool& found) {
    found = false;
    std::string mark;
    if (mode == 1) {
        mark = "<";
    } else if (mode == 2) {
        mark = "</";
    } else {
        return;
    }
    std::string l = line;
    lefttext(l);
    const std::size_t m = l.find(mark);
    const std::size_t g = l.find('>');
    // At least one character has to stand between the mark and ">": for "<>" the positions are 0
    // and 1, and 1 < 0 + 1 + 1 rejects it.
    if (m == std::string::npos || g == std::string::npos || g < m + mark.size() + 1) return;
    // The mark "<" also matches the start of "</", so closing tags have to be turned away here.
    if (mode == 1 && m + 1 < l.size() && l[m + 1] == '/') return;
    set_text(tag, l.substr(m + mark.size(), g - m - mark.size()));
    found = true;
}

// Works line by line: an opening tag sets the current key, and the value lines after it are stored
// under that key until the next opening tag. Defaults are set first, so a key that is absent or
// unknown keeps its default.
void fabosa_read_head(std::array<double, kFabosaValues>& values, std::string& text, const std::string& image_file,
                      std::int64_t& ierr) {
    ierr = 0;
    // The numbers count from 1, so these are the indexes 122 to 127. Value 259 is not reset and
    // keeps the caller's content when no appearance is given.
    for (std::size_t k = 123; k <= 128; ++k) values[k - 1] = -1.0;
    // The size must be ensured before the fields are placed, since put_at drops what lies beyond
    // the end; the last field, the reference, reaches position 100.
    if (text.size() < 100) text.resize(100, ' ');
    text.assign(text.size(), ' ');
    put_at(text, 1, 8, "ID ??");
    put_at(text, 10, 8, "type ??");
    put_at(text, 19, 30, "species ??");
    put_at(text, 50, 8, "cdate ??");
    put_at(text, 59, 22, "csite ??");

    const std::string image = trimmed(image_file);
    const std::size_t dot = image.rfind('.');
    // "scan.img" leads to "scan.txt"; a name without a dot gets ".txt" appended.
    const std::string data_file = dot == std::string::npos ? image + ".txt" : image.substr(0, dot + 1) + "txt";
    // Fallback image ID from the data file name: the extension is blanked and the first 8
    // characters are kept, so "abc.txt" gives "abc" padded with blanks.
    auto default_id = [&] {
        std::string id = data_file;
        const std::size_t d = id.rfind('.');
        if (d != std::string::npos) {
            for (std::size_t i = d; i < id.size(); ++i) id[i] = ' ';
        }
        put_at(text, 1, 8, id);
    };

    std::error_code ec;
    // The overload with an error code does not throw; a failing query counts as a missing file,
    // and the status stays 0.
    if (!std::filesystem::exists(data_file, ec)) {
        write_empty(kOut);
        write_free(kOut, "**WARNING: No Sample Data Input file available: " + data_file);
        write_free(kOut, "           No FABOSA information can be stored");
        write_empty(kOut);
        default_id();
        return;
    }
    std::int64_t unit = 20;
    std::int64_t oerr = 0;
    open_text(unit, data_file, "OLD", true, false, oerr);
    if (oerr != 0) {
        write_empty(kOut);
        write_free(kOut, "**WARNING: Cannot open Sample Data Input file: " + data_file);
        write_free(kOut, "           No FABOSA information can be stored");
        write_empty(kOut);
        default_id();
        return;
    }
    std::string current;
    for (;;) {
        std::string line(80, ' ');
        std::int64_t ios = 0;
        read_line(unit, line, ios);
        // A negative status is the normal end of the file, a positive one a read error. After an
        // error the values read so far remain, and the unit is closed before returning.
        if (ios < 0) break;
        if (ios > 0) {
            write_empty(kOut);
            write_free(kOut, "**WARNING: Error in reading Sample Data Input file: " + data_file);
            write_free(kOut, "           No(t all) FABOSA information could be read in");
            write_empty(kOut);
            close_unit(unit);
            ierr = 1;
            return;
        }
        lefttext(line);
        if (len_ch(line) == 0) continue;
        std::string tag(80, ' ');
        bool found = false;
        fabosa_find_tag(line, tag, 2, found);
        if (found) continue;
        fabosa_find_tag(line, tag, 1, found);
        // A tag line is consumed whole, so a value must stand on a line of its own to be read.
        if (found) {
            current = trimmed(tag);
            continue;
        }
        std::string head8 = line.substr(0, 8);
        capital(head8, 8);
        // The comparison includes the blank after the word, so "Unknown" alone or followed by
        // further words is skipped and the default stays, while a longer word beginning the same
        // way is a value.
        if (head8 == "UNKNOWN ") continue;
        const std::string value = trimmed(line);
        // Matches the beginning of the current tag, with case significant. Before the first tag
        // the key is empty and matches nothing, so such lines are ignored.
        auto is = [&](std::string_view key) { return current.compare(0, key.size(), key) == 0; };
        double a = 0.0;
        if (is("Image ID")) {
            put_at(text, 1, 8, value);
        } else if (is("Reference")) {
            put_at(text, 81, 20, value);
        } else if (is("Magnification")) {
            // A ratio is evaluated: "10/4" stores 10 first and then 2.5. Without a usable number
            // after the slash, or with 0 there, the first number stands.
            if (free_number(value, a)) {
                values[122] = a;
                const std::size_t slash = value.find('/');
                double b = 0.0;
                if (slash != std::string::npos && free_number(std::string_view(value).substr(slash + 1), b) && b != 0.0) {
                    values[122] = a / b;
                }
            }
        } else if (is("Appearance")) {
            const std::string v = lower(value);
            if (v.find("dark") != std::string::npos) values[258] = -1.0;
            else if (v.find("bright") != std::string::npos) values[258] = 1.0;
        } else if (is("Sulcus Side")) {
            const std::string v = lower(value);
            if (v.find("up") != std::string::npos) values[123] = 1.0;
            else if (v.find("down") != std::string::npos) values[123] = 2.0;
        } else if (is("Body Side")) {
            const std::string v = lower(value);
            if (v.find("left") != std::string::npos) values[124] = 1.0;
            else if (v.find("right") != std::string::npos) values[124] = 2.0;
        } else if (is("Otolith Type")) {
            put_at(text, 10, 8, value);
        } else if (is("Species")) {
            put_at(text, 19, 30, value);
        } else if (is("Sex")) {
            const std::string v = lower(value);
            // "female" contains "male", so it must be tested first.
            if (v.find("female") != std::string::npos) values[125] = 2.0;
            else if (v.find("male") != std::string::npos) values[125] = 1.0;
        } else if (is("Fish Length")) {
            const std::string v = lower(value);
            // The first unit found wins, so the order matters: "scm" must precede "cm", and "m",
            // contained in all the others, must be last. Factors convert to mm: "32 cm" gives 320,
            // "5 scm" gives 25.
            static const std::pair<const char*, double> units[] = {{"nm", 1.0e-6}, {"um", 1.0e-3}, {"mm", 1.0},
                                                                   {"scm", 5.0},   {"cm", 10.0},   {"dm", 100.0},
                                                                   {"m", 1000.0}};
            bool done = false;
            for (const auto& [u, factor] : units) {
                const std::size_t p = v.find(u);
                if (p != std::string::npos) {
                    if (free_number(std::string_view(v).substr(0, p), a)) values[126] = a * factor;
                    // Set even when no number precedes the unit, so that a text with a unit is
                    // never read again as plain millimetres.
                    done = true;
                    break;
                }
            }
            if (!done && free_number(v, a)) values[126] = a;
        } else if (is("Fish Weight")) {
            const std::string v = lower(value);
            // "kg" is searched before "g", which it contains: "1.2 kg" gives 1200. A number
            // without a unit is taken as grams.
            std::size_t p = v.find("kg");
            if (p != std::string::npos) {
                if (free_number(std::string_view(v).substr(0, p), a)) values[127] = a * 1000.0;
            } else if ((p = v.find('g')) != std::string::npos) {
                if (free_number(std::string_view(v).substr(0, p), a)) values[127] = a;
            } else if (free_number(v, a)) {
                values[127] = a;
            }
        } else if (is("Catch Date")) {
            put_at(text, 50, 8, value);
        } else if (is("Catch Site")) {
            put_at(text, 59, 22, value);
        }
    }
    // The placeholder is still there when no image ID was stored, and the file name then supplies
    // it.
    if (text.compare(0, 5, "ID ??") == 0) default_id();
    close_unit(unit);
}

}  // namespace kx
