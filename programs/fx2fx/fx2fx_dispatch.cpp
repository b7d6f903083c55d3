// The dispatchers of the conversion run.
#include "fx2fx/fx2fx_dispatch.h"

#include <algorithm>

#include "base/io_clib.h"
#include "formats/em_bh_stem_lib.h"
#include "formats/em_clib.h"
#include "formats/em_dm_lib.h"
#include "formats/em_em_lib.h"
#include "formats/em_fei_lib.h"
#include "formats/em_formatted_lib.h"
#include "formats/em_jpeg_clib.h"
#include "formats/em_korvex_lib.h"
#include "formats/em_kontron_lib.h"
#include "formats/em_mdpp_lib.h"
#include "formats/em_medipix_lib.h"
#include "formats/em_mrc_lib.h"
#include "formats/em_pgm_clib.h"
#include "formats/em_pif_lib.h"
#include "formats/em_protomo_lib.h"
#include "formats/em_ps_lib.h"
#include "formats/em_rawiv_lib.h"
#include "formats/em_shf_lib.h"
#include "formats/em_situs_lib.h"
#include "formats/em_smv_clib.h"
#include "formats/em_spider_lib.h"
#include "formats/em_suprim_lib.h"
#include "formats/em_tia_lib.h"
#include "formats/em_tiff_clib.h"
#include "formats/em_tiff_lib.h"
#include "formats/em_xplor_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_text.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagelib.h"

namespace kx {

namespace {

std::string trimmed(std::string_view text) { return std::string(uib_text::trimmed(text)); }

// Continuation line of the messages below; the name is trimmed so that trailing blanks of a padded
// name do not show.
void file_line(const std::string& file) { write_free(6, "         File = " + trimmed(file)); }

// Shared by open_import_file and close_import, so that a file opened as text is also closed as a
// text unit. A new text format has to be added here for both to agree.
bool is_text_import(std::string_view name) {
    return format_is(name, "SITUS") || format_is(name, "FORMAT") || format_is(name, "MEDIPIX");
}

}  // namespace

// True when name begins with literal, so "MRC" matches "MRC_FEI" and "MRC_2000" alike. Callers
// that test several literals in turn must therefore put the longer one first where one begins
// another, as with KORVEX and KO.
bool format_is(std::string_view name, std::string_view literal) {
    if (name.size() >= literal.size()) return name.substr(0, literal.size()) == literal;
    // A shorter name is blank-padded: it matches only when the literal's rest is blank.
    if (literal.substr(0, name.size()) != name) return false;
    // For example the name "EM" matches the literal "EM  ", whose rest is blank, but not "EMX"; an
    // empty name matches only a blank or empty literal.
    return std::all_of(literal.begin() + static_cast<std::ptrdiff_t>(name.size()), literal.end(),
                       [](char c) { return c == ' '; });
}

// ---- Import ------------------------------------------------------------------------------------

void open_import_file(std::int64_t& unit, const std::string& name_import, const std::string& file_import,
                      std::string& type_import, const std::int64_t& /*current_cpu*/, const bool& /*transfer*/,
                      std::int64_t& ipos_imn1, std::int64_t& ipos_read, FormatHeaderBuffer& imp, std::int64_t& ierr) {
    ierr = 0;
    // 15 is the number handed to lun_free; the KORVEX, text and raw branches then open on whatever
    // unit holds, while JPEG and TIFF replace it below.
    unit = 15;
    lun_free(unit);
    if (format_is(name_import, "KORVEX")) {
        // The read-only flag has to stand in the header before openim receives it, since the
        // header is how the request reaches that call.
        put_into_idat(imp.head, "READONLY", 1.0, 1);
        std::int64_t lbuf = 0;
        openim(unit, trimmed(file_import), imp.head, lbuf, "OLD", type_import);
        // openim has no status argument; a unit of 0 after the call means that the open failed.
        if (unit == 0) {
            write_empty(6);
            write_free(6, "**ERROR: Cannot open KORVEX input file");
            file_line(file_import);
            ierr = 1;
        }
        return;
    }
    if (format_is(name_import, "JPEG") || format_is(name_import, "TIF")) {
        // For these two libraries unit carries the direction instead of a unit number: 0 for
        // reading here, 1 for writing in open_export_file. The close calls use the same two
        // values.
        unit = 0;
        const bool jpeg = format_is(name_import, "JPEG");
        if (jpeg) {
            open_jpeg_file(unit, file_import, ierr);
        } else {
            open_tiff_file(unit, file_import, ierr);
        }
        if (ierr != 0) {
            write_empty(6);
            write_free(6, jpeg ? "**ERROR: Cannot open JPEG import file" : "**ERROR: Cannot open TIFF import file");
            file_line(file_import);
            // Whatever status the library gave, callers see just 0 or 1.
            ierr = 1;
        }
        return;
    }
    // Must precede the general text test, because is_text_import is also true for FORMAT and would
    // open the file with open_text.
    if (format_is(name_import, "FORMAT")) {
        open_format_import(unit, file_import, ierr);
        if (ierr != 0) ierr = 1;
        return;
    }
    if (is_text_import(name_import)) {
        // Read-only, and never created: reading must not make or change a file.
        open_text(unit, trimmed(file_import), "OLD", true, false, ierr);
        if (ierr != 0) ierr = 1;
        return;
    }
    // The third argument is 0 for an import file and 1 for an export file, see open_export_file.
    open_imfile(unit, trimmed(file_import), 0, ierr);
    if (ierr != 0) {
        write_empty(6);
        write_free(6, "**ERROR: Cannot open import file");
        file_line(file_import);
        ierr = 1;
        return;
    }
    // Reached only by raw files that were opened successfully; every other format has returned
    // above and leaves both positions as they were.
    ipos_imn1 = 0;
    ipos_read = 0;
}

void get_import_header(std::int64_t& unit, std::string& name_import, const std::string& file_import,
                       const std::int64_t& imn1, FormatHeaderBuffer& imp, std::string& type_import,
                       bool& unsigned_import, std::string& text_head, std::int64_t& import_cpu,
                       std::int64_t& ll_global_head, std::int64_t& ll_local_head, const bool& printout_import,
                       std::int64_t& ierr) {
    // Blanks the text but keeps its length: a text of 80 characters stays 80 characters long, so
    // the header readers get the size the caller chose.
    text_head.assign(text_head.size(), ' ');
    // Of the readers below only the one for PIF is given this length; for all other formats it
    // leaves this function as 0.
    ll_local_head = 0;
    ierr = 0;
    // Again a reference, so the readers that are given n work on the caller's own name and not on
    // a copy.
    std::string& n = name_import;
    const bool& pr = printout_import;
    std::int64_t st = 0;
    // The tests use the shortest beginning that tells the formats apart. The order matters where
    // one literal begins another, and each reader reports into st, which is reduced to 0 or 1 at
    // the end.
    if (format_is(n, "B")) {
        get_header_bh_stem(unit, file_import, type_import, unsigned_import, imp, text_head, ll_global_head, pr, st);
    } else if (format_is(n, "DM2")) {
        get_header_dm2(unit, file_import, type_import, unsigned_import, import_cpu, imp, ll_global_head, pr, st);
    } else if (format_is(n, "DM3") || format_is(n, "DM4")) {
        get_header_dm34(unit, file_import, type_import, unsigned_import, import_cpu, imp, ll_global_head, pr, st);
    } else if (format_is(n, "EM")) {
        get_header_em(unit, file_import, type_import, unsigned_import, import_cpu, imp, text_head, ll_global_head, pr, st);
    } else if (format_is(n, "FEI_R")) {
        get_header_fei_raw(unit, file_import, type_import, unsigned_import, import_cpu, imp, text_head, ll_global_head,
                           pr, st);
    } else if (format_is(n, "FO")) {
        // Formatted text has no header to read: the call succeeds with a blank text and leaves the
        // type and the header buffer untouched.
        return;
    } else if (format_is(n, "KORVEX")) {
        // Image numbers count from 1, so an imn1 of 0 or below reads the header of image 1, while
        // 5 reads that of image 5.
        const std::int64_t location = imn1 > 0 ? imn1 : 1;
        get_header_korvex(unit, file_import, location, type_import, unsigned_import, import_cpu, imp, text_head, st);
    } else if (format_is(n, "J")) {
        get_header_jpeg(file_import, type_import, unsigned_import, imp, text_head, pr, st);
    } else if (format_is(n, "KO")) {
        // KO also begins KORVEX, so this test is only right after the KORVEX branch above.
        get_header_kontron(unit, file_import, type_import, unsigned_import, import_cpu, imp, text_head, ll_global_head, pr,
                           st);
    } else if (format_is(n, "MD")) {
        get_header_mdpp(unit, file_import, type_import, unsigned_import, import_cpu, imp, text_head, ll_global_head, pr, st);
    } else if (format_is(n, "ME")) {
        get_header_medipix(unit, file_import, type_import, unsigned_import, imp, text_head, pr, st);
    } else if (format_is(n, "CC") || format_is(n, "MRC")) {
        // One reader serves CCP4 and all MRC variants; it is given the full name n to tell them
        // apart.
        get_header_mrc(unit, n, file_import, type_import, unsigned_import, import_cpu, imp, text_head, ll_global_head, pr, st);
    } else if (format_is(n, "OF") || format_is(n, "RAW_I")) {
        return;  // raw data have no header: the text stays blank
    } else if (format_is(n, "PG")) {
        get_header_pgm(unit, n, file_import, type_import, unsigned_import, imp, ll_global_head, pr, st);
    } else if (format_is(n, "PIF")) {
        // The length of the header before each image is fetched here as well;
        // get_local_import_header needs it to find the images after the first.
        get_header_pif(unit, file_import, type_import, unsigned_import, import_cpu, imp, text_head, ll_global_head,
                       ll_local_head, pr, st);
    } else if (format_is(n, "PRO")) {
        get_header_protomo(unit, file_import, type_import, unsigned_import, import_cpu, imp, ll_global_head, pr, st);
    } else if (format_is(n, "V") || format_is(n, "RAWIV")) {
        get_header_rawiv(unit, file_import, type_import, unsigned_import, import_cpu, imp, ll_global_head, pr, st);
    } else if (format_is(n, "SH")) {
        get_header_shf(unit, file_import, type_import, unsigned_import, import_cpu, imp, text_head, ll_global_head, pr, st);
    } else if (format_is(n, "SM")) {
        get_header_smv(unit, file_import, type_import, unsigned_import, import_cpu, imp, text_head, ll_global_head, pr, st);
    } else if (format_is(n, "SITUS")) {
        get_header_situs(unit, file_import, type_import, unsigned_import, imp, text_head, pr, st);
        // The text that came with the header is dropped, so a SITUS import always hands on a blank
        // text.
        text_head.assign(text_head.size(), ' ');
    } else if (format_is(n, "SP")) {
        get_header_spider(unit, file_import, type_import, unsigned_import, import_cpu, imp, text_head, ll_global_head, pr,
                          st);
    } else if (format_is(n, "SU")) {
        get_header_suprim(unit, file_import, type_import, unsigned_import, import_cpu, imp, text_head, ll_global_head, pr,
                          st);
    } else if (format_is(n, "TIA")) {
        get_header_tia(unit, file_import, type_import, unsigned_import, import_cpu, imp, text_head, pr, st);
    } else if (format_is(n, "TIF")) {
        get_header_tiff(n, file_import, type_import, unsigned_import, imp, text_head, pr, st);
    } else {
        write_empty(6);
        write_free(6, "**ERROR: Unknown import image format: " + trimmed(n));
        write_free(6, "         (GET_IMPORT_HEADER)");
        st = 1;
    }
    ierr = st != 0 ? 1 : 0;
}

void get_local_import_header(std::int64_t& unit, const std::string& name_import, const std::string& file_import,
                             const std::int64_t& imn1, const std::int64_t& ixlp1, const std::int64_t& iylp1,
                             const std::int64_t& iread_factor, double& real_scale_factor, std::string& type_import,
                             bool& unsigned_import, std::int64_t& import_cpu, FormatHeaderBuffer& imp,
                             std::string& text_head, const std::int64_t& ll_global_head, std::int64_t& ll_local_head,
                             std::int64_t& ll_local_head_sum, std::int64_t& ipos_imn1, std::int64_t& ierr) {
    // Only PIF, SPIDER and TIA files have headers of single images here. For any other format the
    // call succeeds without changing anything but ierr.
    ierr = 0;
    std::int64_t st = 0;
    if (format_is(name_import, "PIF")) {
        // Position, counted from 1, of the local header of image imn1. It assumes equal blocks of
        // header and data: with 4 by 3 pixels, a factor of 2, a local header of 10 and a global
        // header of 100, image 3 lies at 2 * (24 + 10) + 100 + 1 = 169.
        const std::int64_t position = (imn1 - 1) * (iread_factor * ixlp1 * iylp1 + ll_local_head) + ll_global_head + 1;
        const std::int64_t no_count = 0;
        const bool quiet = false;
        // Set again from the file's factor for every image, so that a value belonging to the image
        // before is not passed on.
        real_scale_factor = pif_file_scale_factor();
        get_local_header_pif(unit, file_import, position, real_scale_factor, no_count, type_import, unsigned_import,
                             import_cpu, imp, text_head, ll_local_head, quiet, st);
        // All local headers have the same length, so the sum is a plain product and includes the
        // current image: 3 images with 10 each give 30. It does not depend on the order in which
        // images are read.
        if (st == 0) ll_local_head_sum = imn1 * ll_local_head;
    } else if (format_is(name_import, "SPIDER")) {
        // Zero means a file without headers of its own for the images, so there is nothing to read
        // and ierr stays 0.
        if (fx2fx_module_formats.imp_istack == 0) return;
        // Only a warning: the local header is still read below, as for an ordinary stack.
        if (fx2fx_module_formats.imp_istack < 0) {
            write_empty(6);
            write_free(6, "**WARNING: Indexed stack files are not supported");
            write_free(6, "            Inactive images will also be converted and stored");
            write_empty(6);
        }
        // The sum is built up from call to call, so the images must be asked for in order from 1;
        // the first one clears what an earlier file left behind.
        if (imn1 == 1) ll_local_head_sum = 0;
        // Uses the lengths of the headers met so far instead of one fixed length. With 4 by 3
        // pixels, a factor of 4, a global header of 1000 and 200 for the first two local headers,
        // image 3 starts at 2 * 48 + 1000 + 200 + 1 = 1297.
        const std::int64_t position = (imn1 - 1) * iread_factor * ixlp1 * iylp1 + ll_global_head + ll_local_head_sum + 1;
        std::int64_t code = 0;
        std::int64_t probe_status = 0;
        // position counts from 1 but spider_cpu takes an offset from 0, hence the minus 1.
        spider_cpu(unit, position - 1, code, probe_status);
        // Without a finding for this image the byte order of the whole file is used.
        if (code == 0) code = import_cpu;
        get_local_header_spider(unit, position, code, imp, text_head, ll_local_head, st);
        // Added only after the header was read, since position above must cover the headers of the
        // earlier images only.
        if (st == 0) ll_local_head_sum += ll_local_head;
    } else if (format_is(name_import, "TIA")) {
        get_local_header_tia(unit, import_cpu, type_import, unsigned_import, imp, imn1, ipos_imn1, st);
    } else {
        return;
    }
    if (st != 0) {
        write_empty(6);
        write_free(6, "**ERROR: GET_LOCAL_IMPORT_HEADER not terminated successfully");
        unit = 0;
        ierr = 1;
    }
}

void close_import(std::int64_t& unit, const std::string& name_import, FormatHeaderBuffer& imp, std::int64_t& ierr) {
    // The branches have to mirror open_import_file: each file is closed by the counterpart of the
    // routine that opened it.
    ierr = 0;
    if (is_text_import(name_import)) {
        close_unit(unit, false, ierr);
        if (ierr != 0) ierr = 1;
        return;
    }
    if (format_is(name_import, "KORVEX")) {
        closeim(unit, imp.head);
        if (unit == 0) ierr = 1;
        return;
    }
    if (format_is(name_import, "JPEG") || format_is(name_import, "TIF")) {
        // 0 selects the reading side, matching the 0 passed as unit when the file was opened. The
        // unit argument itself plays no part in closing these files.
        std::int64_t direction = 0;
        if (format_is(name_import, "JPEG")) {
            close_jpeg_file(direction, ierr);
        } else {
            close_tiff_file(direction, ierr);
        }
        if (ierr != 0) ierr = 1;
        return;
    }
    // Every other import, PGM files of each kind included, is a raw file.
    close_imfile(unit);
    if (unit == 0) ierr = 1;
}

// ---- Export ------------------------------------------------------------------------------------

void open_export_file(std::int64_t& unit, const std::string& name_export, const std::string& file_export,
                      FormatHeaderBuffer& exp, const std::int64_t& ixlp2, const std::int64_t& iylp2,
                      const std::int64_t& izlp2, const std::int64_t& imfirst2, const std::string& /*type_export*/,
                      std::string& status, std::int64_t& ierr, const std::string& open_name) {
    ierr = 0;
    // The file may be opened under another name than the final one. The messages below still show
    // file_export, the name the user knows, even when open_name was the one that failed.
    const std::string& opened = len_ch(open_name) == 0 ? file_export : open_name;
    // Keeps the status at 8 characters, as in "OLD" followed by five blanks; it is trimmed again
    // before it goes to openim.
    auto set_status = [&](std::string_view s) {
        status.assign(s);
        status.resize(8, ' ');
    };
    if (format_is(name_export, "KORVEX")) {
        // Starts from an empty header so that nothing from an earlier export file is carried over;
        // the size is put in afterwards and must be there before openim.
        exp.head = Idat{};
        // Writing from image 1 may create the file, whereas a higher first image, say 5, adds to a
        // file that must already exist.
        set_status(imfirst2 <= 1 ? "UNKNOWN" : "OLD");
        std::int64_t lbuf = 0;
        put_idat_img_size_3d(exp.head, ixlp2, iylp2, izlp2);
        std::string type(4, ' ');
        // Starting from 0 means that an openim that assigns no unit is seen as a failure by the
        // test below.
        unit = 0;
        openim(unit, trimmed(opened), exp.head, lbuf, trimmed(status), type);
        if (unit == 0) {
            write_empty(6);
            write_free(6, "**ERROR: Cannot open KORVEX output file (OPEN_EXPORT_FILE)");
            file_line(file_export);
            ierr = 1;
        }
        return;
    }
    // All other formats use this status whatever the first image number is.
    set_status("UNKNOWN");
    // TIFF and JPEG files take no unit number, because unit is set to the direction for them
    // further down.
    if (!format_is(name_export, "TIF") && !format_is(name_export, "JPEG")) {
        unit = 19;
        lun_free(unit);
    }
    // Of the PGM kinds only P2 is written as text; the others fall through to the raw open at the
    // end. close_export has to sort the formats in the same way.
    if (format_is(name_export, "POSTSCRIPT") || format_is(name_export, "PGM_P2") || format_is(name_export, "SITUS") ||
        format_is(name_export, "X-PLOR") || format_is(name_export, "FORMAT")) {
        open_text(unit, trimmed(opened), "UNKNOWN", false, false, ierr);
        if (ierr != 0) {
            write_empty(6);
            write_free(6, "**ERROR: Cannot open output file (OPEN_EXPORT_FILE)");
            file_line(file_export);
            ierr = 1;
        }
        return;
    }
    if (format_is(name_export, "JPEG") || format_is(name_export, "TIF")) {
        // 1 asks the library to open for writing; the import side passes 0.
        unit = 1;
        const bool jpeg = format_is(name_export, "JPEG");
        if (jpeg) {
            open_jpeg_file(unit, opened, ierr);
        } else {
            open_tiff_file(unit, opened, ierr);
        }
        if (ierr != 0) {
            write_empty(6);
            write_free(6, jpeg ? "**ERROR: Cannot open JPEG output file (OPEN_EXPORT_FILE)"
                               : "**ERROR: Cannot open TIFF output file (OPEN_EXPORT_FILE)");
            file_line(file_export);
            ierr = 1;
        }
        return;
    }
    open_imfile(unit, trimmed(opened), 1, ierr);
    if (ierr != 0) {
        write_empty(6);
        write_free(6, "**ERROR: Cannot open output file (OPEN_EXPORT_FILE)");
        file_line(file_export);
        ierr = 1;
    }
}

void put_export_header(std::int64_t& unit, const std::string& name_export, const std::string& file_import,
                       FormatHeaderBuffer& imp, FormatHeaderBuffer& exp, std::string& text_head,
                       const std::string& type_export, const bool& unsigned_export, std::int64_t& ierr) {
    ierr = 0;
    // Copies of the two constant arguments: the writers for MRC, PGM and TIFF are given these, so
    // the caller's name and sign flag stay as they are.
    std::string n = name_export;
    bool is_unsigned = unsigned_export;
    std::int64_t st = 0;
    if (format_is(n, "B")) {
        put_header_bh_stem(unit, st);
    } else if (format_is(n, "DA") || format_is(n, "RAW_I") || format_is(n, "FO")) {
        return;  // raw data and formatted text have no header
    } else if (format_is(n, "DM")) {
        write_empty(6);
        write_free(6, "**ERROR: Export to Digital Micrograph not possible");
        // Goes on to the common end instead of returning, so the refusal reaches the caller as
        // ierr 1.
        st = 1;
    } else if (format_is(n, "EM")) {
        put_header_em(unit, imp, exp, text_head, type_export, st);
    } else if (format_is(n, "FEI_R")) {
        put_header_fei_raw(unit, imp, exp, st);
    } else if (format_is(n, "J")) {
        put_header_jpeg(imp, st);
    } else if (format_is(n, "KO")) {
        put_header_kontron(unit, imp, exp, text_head, type_export, st);
    } else if (format_is(n, "MD")) {
        put_header_mdpp(unit, imp, exp, text_head, type_export, st);
    } else if (format_is(n, "CC") || format_is(n, "MRC")) {
        put_header_mrc(unit, n, imp, exp, text_head, type_export, is_unsigned, st);
    } else if (format_is(n, "PG")) {
        put_header_pgm(unit, n, file_import, imp, st);
    } else if (format_is(n, "PIF")) {
        put_header_pif(unit, imp, exp, type_export, st);
    } else if (format_is(n, "PO")) {
        put_header_ps(unit, imp, st);
    } else if (format_is(n, "PRO")) {
        put_header_protomo(unit, imp, exp, type_export, st);
    } else if (format_is(n, "SH")) {
        put_header_shf(unit, imp, exp, type_export, st);
    } else if (format_is(n, "SM")) {
        put_header_smv(unit, imp, st);
    } else if (format_is(n, "SI")) {
        put_header_situs(unit, imp, st);
    } else if (format_is(n, "SP")) {
        put_header_spider(unit, imp, exp, text_head, st);
    } else if (format_is(n, "SU")) {
        put_header_suprim(unit, imp, exp, text_head, type_export, st);
    } else if (format_is(n, "TIF")) {
        put_header_tiff(imp, type_export, is_unsigned, st);
    } else if (format_is(n, "X")) {
        put_header_xplor(unit, file_import, imp, st);
    } else {
        write_empty(6);
        write_free(6, "**ERROR: Unknown export image format: " + trimmed(n));
        write_free(6, "         (PUT_EXPORT_HEADER)");
        st = 1;
    }
    // Every branch that reaches this point reports through st, so callers can rely on 0 or 1
    // whatever a writer returned.
    ierr = st != 0 ? 1 : 0;
}

void put_local_export_header(std::int64_t& unit, const std::string& name_export, FormatHeaderBuffer& imp,
                             FormatHeaderBuffer& exp, std::string& text_head, std::int64_t& page_counter,
                             std::int64_t& section_counter, const std::string& type_export,
                             std::int64_t& ierr) {
    // Called for single images or sections: PIF, PostScript, X-PLOR and SPIDER stacks write
    // something here, and any other format succeeds with nothing written.
    ierr = 0;
    std::int64_t st = 0;
    if (format_is(name_export, "PIF")) {
        put_local_header_pif(unit, imp, exp, text_head, type_export, st);
    } else if (format_is(name_export, "POST")) {
        // The page counter, like the section counter for X-PLOR, belongs to the caller and so can
        // last from one call to the next.
        put_local_header_ps(unit, page_counter, st);
    } else if (format_is(name_export, "X-PLOR")) {
        put_local_header_xplor(unit, section_counter, st);
    } else if (format_is(name_export, "SPIDER")) {
        // A SPIDER export that is not a stack has only its file header, so no header is written
        // before the image.
        if (fx2fx_module_formats.exp_istack == 0) return;
        put_local_header_spider(unit, imp, exp, text_head, st);
    } else {
        return;
    }
    if (st != 0) {
        write_empty(6);
        write_free(6, "**ERROR: PUT_LOCAL_EXPORT_HEADER not terminated successfully");
        ierr = 1;
    }
}

void put_footer_export_header(std::int64_t& unit, const std::string& name_export, FormatHeaderBuffer& exp,
                              const double& average, const double& sigma, std::int64_t& ierr) {
    // Formats without a footer return with ierr 0, which lets close_export call this for any raw
    // export without asking first.
    ierr = 0;
    std::int64_t st = 0;
    if (format_is(name_export, "DM2")) {
        put_footer_dm2(unit, exp, st);
    } else if (format_is(name_export, "MRC") || format_is(name_export, "CC")) {
        // The statistics of the whole file, once all its objects are written.
        put_footer_mrc(unit, st);
    } else if (format_is(name_export, "POST")) {
        put_footer_header_ps(unit, st);
    } else if (format_is(name_export, "X-PLOR")) {
        // average and sigma are used for X-PLOR alone; the other footers ignore the values passed
        // in.
        put_footer_header_xplor(unit, average, sigma, st);
    } else {
        return;
    }
    if (st != 0) {
        write_empty(6);
        write_free(6, "**ERROR: PUT_FOOTER_EXPORT_HEADER not terminated successfully");
        ierr = 1;
    }
}

void close_export(std::int64_t& unit, const std::string& name_export, const std::string& file_export,
                  FormatHeaderBuffer& exp, const double& average, const double& sigma,
                  const std::int64_t& ifol_imexport, const std::int64_t& i4lp_imexport, std::int64_t& icolor_exp,
                  std::int64_t& ierr) {
    // Ends with 0 for success, 1 for an error or 2 for a warning; both 1 and 2 also set unit to 0.
    ierr = 0;
    bool warned = false;
    bool failed = false;
    const std::string& n = name_export;
    // Writes the footer and tells whether it succeeded. It has to run while the unit is still
    // open, so the branches below call it first and close only when it returns true.
    auto footer_then = [&]() {
        std::int64_t st = 0;
        put_footer_export_header(unit, n, exp, average, sigma, st);
        if (st != 0) {
            write_empty(6);
            write_free(6, "**ERROR: Cannot put footer (CLOSE_EXPORT)");
            failed = true;
        }
        return st == 0;
    };
    // A text unit that cannot be closed has lost the last lines it held.
    auto close_text = [&]() {
        std::int64_t st = 0;
        close_unit(unit, false, st);
        if (st != 0) {
            write_empty(6);
            write_free(6, "**ERROR: Cannot close export file (CLOSE_EXPORT)");
            file_line(file_export);
            failed = true;
        }
    };
    // These are the formats that open_export_file opens as text, apart from X-PLOR, which needs
    // its footer before the close.
    if (format_is(n, "FORMAT") || format_is(n, "PGM_P2") || format_is(n, "SITUS") || format_is(n, "POSTSCRIPT")) {
        close_text();
    } else if (format_is(n, "X-PLOR")) {
        if (footer_then()) close_text();
    } else if (format_is(n, "KORVEX")) {
        // Both entries must be in the header before closeim, which is given the header along with
        // the unit. Each value is passed as a real and as a whole number.
        put_into_idat(exp.head, "I4LP", static_cast<double>(i4lp_imexport), i4lp_imexport);
        // ifol_imexport counts from 0 here and the header entry from 1: a value of 4 is stored as
        // 5.
        put_into_idat(exp.head, "IMN", static_cast<double>(ifol_imexport + 1), ifol_imexport + 1);
        closeim(unit, exp.head);
        // As with openim, a unit of 0 after the call is the sign of failure; here it counts as a
        // warning and not as an error.
        if (unit == 0) {
            write_empty(6);
            write_free(6, "**WARNING: Cannot close KORVEX file (CLOSE_EXPORT)");
            warned = true;
        }
    } else if (format_is(n, "JPEG") || format_is(n, "TIF")) {
        // An RGB file takes exactly three images, one for each colour, and icolor_exp is the
        // number that arrived. With 5 the file is kept and only a message is written; with 2 the
        // colours are incomplete and the export fails.
        if (format_is(n, "TIFF_RGB")) {
            if (icolor_exp > 3) {
                write_empty(6);
                write_free(6, "**WARNING: Too many RGB input images: " + std::to_string(icolor_exp));
                write_free(6, "           Only the first three images were used");
                write_free(6, "           File = " + trimmed(file_export));
            } else if (icolor_exp < 3) {
                write_empty(6);
                write_free(6, "**ERROR: Too few RGB input images: " + std::to_string(icolor_exp));
                write_free(6, "         Output RGB TIFF is incorrect");
                write_free(6, "         File = " + trimmed(file_export));
                std::int64_t direction = 1;
                std::int64_t st = 0;
                // The file is closed although its content is incomplete, so that the library does
                // not keep it open. The status is not needed, as the error is already reported.
                close_tiff_file(direction, st);
                unit = 0;
                ierr = 1;
                return;
            }
            // The count starts again from 0 for the next RGB file.
            icolor_exp = 0;
        }
        std::int64_t st = 0;
        // 1 selects the writing side, matching the value used when the export file was opened.
        std::int64_t direction = 1;
        const bool jpeg = format_is(n, "JPEG");
        if (jpeg) {
            close_jpeg_file(direction, st);
        } else {
            close_tiff_file(direction, st);
        }
        if (st != 0) {
            write_empty(6);
            write_free(6, jpeg ? "**WARNING: Cannot close JPEG file (CLOSE_EXPORT)" : "**WARNING: Cannot close TIFF file (CLOSE_EXPORT)");
            warned = true;
        }
    } else {
        // All remaining formats are raw files. Those with a footer, such as DM2 and MRC, get it
        // written first; for the others the footer call does nothing and returns true.
        if (footer_then()) {
            close_imfile(unit);
            if (unit == 0) {
                write_empty(6);
                write_free(6, "**WARNING: Cannot close export file (CLOSE_EXPORT)");
                warned = true;
            }
        }
    }
    // An error takes precedence over a warning. The result is set only here, so that the helpers
    // above need only raise a flag; the incomplete RGB file is the one case that returns earlier.
    if (failed) {
        unit = 0;
        ierr = 1;
    } else if (warned) {
        unit = 0;
        ierr = 2;
    }
}

}  // namespace kx
