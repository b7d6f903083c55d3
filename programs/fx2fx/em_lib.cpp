// The import and export format checks.
#include "em_lib.h"

#include <string>
#include <string_view>

#include "base/utility_lib.h"
#include "dialogue/uib_text.h"
#include "dialogue/uiblib.h"
#include "em_uib_lib.h"
#include "formats/em_format_lib.h"

namespace kx {

using uib_text::put_text;
using uib_text::trimmed;

namespace {

// Turns a format keyword into an exact format name and records in the shared Fx2fxRun what that
// format can hold. In both checks some refusals by mode come first, then a chooser may rewrite the
// name in the run, and a chain of prefix tests picks the info_ routine that fills a local
// FormatCapability. take_import or take_export then copies that record into the run before the
// arrangement question. The export check reads name_import and imexport_2d_mult, so the import
// must be settled before it runs.
bool begins(std::string_view name, std::string_view prefix) { return fx2fx_begins(name, prefix); }

// A name of at most three characters that begins "RAW" over its own length ("R", "RA", "RAW").
bool short_raw(const std::string& name) {
    // The lower bound matters: with n = 0 both substrings are empty and would compare equal, so an
    // empty name would count as raw. "RA" gives n = 2 and matches, "RX" fails on its second
    // letter, "RAW_IMAGE" is too long.
    const std::int64_t n = len_ch(name);
    return n >= 1 && n <= 3 && std::string_view("RAW").substr(0, static_cast<std::size_t>(n)) ==
                                   std::string_view(name).substr(0, static_cast<std::size_t>(n));
}

void error_box2(std::string_view a, std::string_view b) { fx2fx_box({a, b}, "ERROR"); }

void switch_mode(Fx2fxRun& r, bool to_3d) {
    r.mode_is_3d = to_3d;
    r.mode_is_2d = !to_3d;
}

// The number-type flags of cap are not copied here; check_import reads them from its local record
// at the end to set type_import.
void take_import(Fx2fxRun& r, const FormatCapability& cap) {
    r.imp_ext_def = cap.extension;
    r.imp_upside_down = cap.upside_down;
    r.imp_reverse_z = cap.reverse_z;
    r.imp_text_avail = cap.text_avail;
    r.stat_avail = cap.stat_avail;
    r.pixsize_avail = cap.pixsize_avail;
}

// Copies the number types and their sign flags too, which take_import leaves out. check_export
// calls it after its last refusal, so a refused format leaves the earlier export fields in place.
void take_export(Fx2fxRun& r, const FormatCapability& cap) {
    r.exp_ext_def = cap.extension;
    r.exp_pack = cap.pack;
    r.exp_intg = cap.intg;
    r.exp_long = cap.long_;
    r.exp_real = cap.real;
    r.exp_pcomp = cap.pcomp;
    r.exp_icomp = cap.icomp;
    r.exp_lcomp = cap.lcomp;
    r.exp_comp = cap.comp;
    r.exp_pack_sign = cap.pack_sign;
    r.exp_intg_sign = cap.intg_sign;
    r.exp_long_sign = cap.long_sign;
    r.exp_upside_down = cap.upside_down;
    r.exp_reverse_z = cap.reverse_z;
    r.exp_text_avail = cap.text_avail;
    r.stat_header = cap.stat_header;
    r.pixsize_header = cap.pixsize_header;
}

// Prints only; the caller sets ierr 2 and returns. The joined string is a temporary that lives
// until error_box2 has returned, long enough for the view made from it.
void series_refusal(std::string_view text) {
    error_box2("**ERROR: Input are multiple 3D volumes.", std::string("         Cannot hold multiple 3D volumes ") + std::string(text));
}

constexpr std::string_view kUse2d = "         3D volume(s) but 2D image(s). Use option 2D.";

}  // namespace

// name refers to name_import itself, so a chooser's answer is what the later prefix tests see and
// what stays in the run. A refusal in the format chain returns before take_import: the old
// extension and orientation remain, though name and mode may have changed.
void check_import(Fx2fxRun& r, std::int64_t& ierr) {
    ierr = 0;
    r.import_many_files = false;
    bool ask_multiplicity = true;
    bool rgb = false;
    std::string& name = r.name_import;

    // For a format the mode rules out: prints the box, switches to the mode given by to_3d and
    // sets ierr 3. It does not leave check_import by itself, so each use needs a return.
    auto refuse3 = [&](std::initializer_list<std::string_view> lines, bool to_3d) {
        fx2fx_box(lines, "ERROR");
        switch_mode(r, to_3d);
        ierr = 3;
    };

    if ((r.called_by_camera_import || r.called_by_camera_export) && r.mode_is_3d) {
        refuse3({"**ERROR: Input files must contain 2D image(s) not 3D volume(s)", "         Please use FX2FX option 2D."},
                false);
        return;
    }

    if (begins(name, "FEI")) {
        if (!r.mode_is_2d) {
            refuse3({"**ERROR: FEI files do not contain 3D volume(s) but", "         2D image(s). Use option 2D."}, false);
            return;
        }
        ask_which_fei(name);
    } else if (begins(name, "TV")) {
        ask_tvips_type("IMPORT", name);
    } else if (short_raw(name)) {
        // In 3D the three answers part ways below: RAW_IMAGE meets the RAW_I test and info_offset,
        // RAWIV the RAWI test and info_rawiv, FEI_RAW_IMAGE the FEI_R test, which refuses it and
        // switches to 2D. A plain "RAW" left without an answer matches no branch and ends with
        // ierr 2.
        ask_which_raw(r.mode_is_3d, name);
        if (r.mode_is_2d && begins(name, "RAWIV")) {
            refuse3({"**ERROR: RAWIV/VOLUMETRIC files do not contain 2D image(s)",
                     "         but 3D volume(s). Use FX2FX option 3D."},
                    true);
            return;
        }
    }

    const bool three_d = r.mode_is_3d || r.mode_is_3d_mult;
    const bool series = r.mode_is_3d_mult;
    FormatCapability cap;

    // The first matching prefix wins, so a longer prefix must stand before a shorter one it
    // contains: EMI before EM, KOR before KO. With KO first, "KORVEX" would be taken for KONTRON.
    // Single letters such as B, H, J and V claim every name with that initial that has not matched
    // earlier, so a new format sharing one needs its test above.
    if (begins(name, "B")) {
        if (three_d) return refuse3({"**ERROR: BROOKHAVEN STEM files do not contain", kUse2d}, false);
        info_bh_stem(name, cap);
    } else if (begins(name, "DI")) {
        if (three_d) return refuse3({"**ERROR: DIGITAL MICROGRAPH files do not contain", kUse2d}, false);
        info_digital_micrograph(name, cap);
    } else if (begins(name, "EMI") || begins(name, "SER") || begins(name, "TIA")) {
        if (three_d)
            return refuse3({"**ERROR: TIA/EMIPSEC/SER files do not contain 3D volume(s)",
                            "         but 2D image(s). Use option 2D."},
                           false);
        info_tia(name, cap);
    } else if (begins(name, "EM")) {
        info_em(name, cap);
    } else if (begins(name, "FEI_R")) {
        if (three_d)
            return refuse3({"**ERROR: FEI raw image files do not contain 3D volume(s)",
                            "         but 2D image(s). Use option 2D."},
                           false);
        info_fei_raw(name, cap);
    } else if (begins(name, "FO")) {
        info_format(name, cap);
    } else if (begins(name, "GI")) {
        fx2fx_box({" **SORRY: Option GIF is no more part of this command", "          Convert your GIF file into TIFF or JPEG",
                   "          format and use the related option."},
                  "ERROR");
        ierr = 1;
        return;
    } else if (begins(name, "H")) {
        fx2fx_box({"**SORRY: Option HEADER_ONLY to create an KORVEX header",
                   "         file is no more part of this command. Please", "         use KORVEX command CREATE-HEADER"},
                  "ERROR");
        korvex_return("CREATE-HEADER");
    } else if (begins(name, "KOR")) {
        // These two callers do not take KORVEX input; they get the message and code of an unknown
        // format.
        if (r.called_by_fsc || r.called_by_camera_import) {
            error_box2("**ERROR: Input data type not recognised (CHECK_IMPORT)",
                       "         Data type = " + std::string(trimmed(name)));
            ierr = 2;
            return;
        }
        info_korvex(name, cap);
    } else if (begins(name, "J")) {
        // A series of volumes gives ierr 2, not 3: the mode stays and only the format has to
        // change. A single volume passes this test.
        if (series) {
            series_refusal("with JPEG files.");
            ierr = 2;
            return;
        }
        fx2fx_box({" **WARNING: JPEG is a very restricted image format with",
                   "            a small number of grey values and even worse:", "            the data can be compressed.",
                   "            DD NOT USE the output file for any image analysis"},
                  "ERROR");
        info_jpeg(name, cap);
    } else if (begins(name, "KO")) {
        if (series) {
            series_refusal("with KONTRON files");
            ierr = 2;
            return;
        }
        info_kontron(name, cap);
    } else if (begins(name, "MD")) {
        info_mdpp(name, cap);
    } else if (begins(name, "ME")) {
        if (three_d) return refuse3({"**ERROR: MEDIPIX raw image files do not contain", kUse2d}, false);
        info_medipix(name, cap);
    } else if (begins(name, "CC") || begins(name, "MR")) {
        // MRC_FEI and MRC_UNKNOWN can already be answers from ask_which_fei, so they are not asked
        // about again.
        if (!begins(name, "MRC_FEI") && !begins(name, "MRC_UNKNOWN")) {
            if (begins(name, "MR")) {
                ask_which_mrc(name, r.called_by_fsc);
            } else {
                put_text(name, "CCP4");
            }
        }
        // Tested after the chooser because ask_which_mrc can itself turn a plain MRC name into
        // MRC_FEI in 3D mode, which the FEI test further up could not see.
        if (r.mode_is_3d && (begins(name, "FEI") || begins(name, "MRC_FEI")))
            return refuse3({"**ERROR: FEI files do not contain 3D volume(s) but", "         2D image(s). Use option 2D."},
                           false);
        info_mrc(name, cap);
    } else if (begins(name, "OF") || begins(name, "DA") || begins(name, "RAW_I")) {
        // The run's orientation goes into the record first because take_import copies it back: a
        // value that info_offset leaves alone stays what it was instead of falling to the default
        // of a fresh record.
        cap.upside_down = r.imp_upside_down;
        cap.reverse_z = r.imp_reverse_z;
        info_offset(name, cap);
    } else if (begins(name, "PG")) {
        if (series) {
            series_refusal("with PGM files.");
            ierr = 2;
            return;
        }
        info_pgm(name, cap);
    } else if (begins(name, "PIF")) {
        info_pif(name, cap);
    } else if (begins(name, "PRO")) {
        info_protomo(name, cap);
    } else if (begins(name, "SH")) {
        if (series) {
            fx2fx_box({"**ERROR: Input are multiple 3D volumes."}, "ERROR");
            ierr = 2;
            return;
        }
        info_shf(name, cap);
    } else if (begins(name, "SI")) {
        if (r.mode_is_2d)
            return refuse3({"**ERROR: SITUS files do not contain 2D image(s)",
                            "         but 3D volume(s). Use FX2FX option 3D."},
                           true);
        info_situs(name, cap);
    } else if (begins(name, "SM")) {
        if (three_d) return refuse3({"**ERROR: SMV image files do not contain", kUse2d}, false);
        info_smv(name, cap);
    } else if (begins(name, "SP")) {
        info_spider(name, cap);
    } else if (begins(name, "SU")) {
        info_suprim(name, cap);
    } else if (begins(name, "TIF") || begins(name, "FA")) {
        if (r.called_by_camera_import || r.called_by_camera_export) {
            put_text(name, "TIFF");
            r.rgb_weighting = {0.0, 0.0, 0.0};
        } else if (begins(name, "FA")) {
            put_text(name, "TIFF_FABOSA");
            r.rgb_weighting = {0.0, 0.0, 0.0};
            ask_multiplicity = false;
        } else {
            ask_tiff_type_import(name, r.rgb_weighting);
        }
        info_tiff(name, cap);
        if (begins(name, "TIFF_RGB")) {
            // rgb remembers that the input was coloured, since ask_tiff_rgb_weighting_import may
            // rename TIFF_RGB to TIFF below. The multiple mark is set after info_tiff, which fills
            // the same record.
            rgb = true;
            cap.format_2d_mult = true;
        }
    } else if (begins(name, "V") || begins(name, "RAWI")) {
        if (r.mode_is_2d)
            return refuse3({"**ERROR: RAWIV/VOLUMETRIC files do not contain",
                            "         2D image(s) but 3D volume(s). Use option 3D."},
                           true);
        info_rawiv(name, cap);
    } else {
        error_box2("**ERROR: Input data type not recognised (CHECK_IMPORT)",
                   "         Data type = " + std::string(trimmed(name)));
        ierr = 2;
        return;
    }
    take_import(r, cap);

    // Settles the weights of a TIFF name: unless it begins TIFF_RGB, they become the standard ones
    // here, replacing what was set above.
    if (begins(name, "TIF")) ask_tiff_rgb_weighting_import(r.mode_is_3d, name, r.rgb_weighting);

    if (ask_multiplicity) {
        std::int64_t error = 0;
        ask_import_multiple(r, cap, error);
        if (error != 0) {
            ierr = 1;
            return;
        }
    } else if (r.mode_is_2d) {
        // Of the single and multiple flags exactly one is true in each set: with
        // cap.format_2d_mult false, imp_format_2d and imexport_2d are true and the other six flags
        // false.
        r.imp_format_3d = r.imp_format_3d_mult = r.imexport_3d = r.imexport_3d_mult = false;
        r.imp_format_2d_mult = r.imexport_2d_mult = cap.format_2d_mult;
        r.imp_format_2d = r.imexport_2d = !cap.format_2d_mult;
    } else if (r.mode_is_3d) {
        r.imp_format_2d = r.imp_format_2d_mult = r.imexport_2d = r.imexport_2d_mult = false;
        r.imp_format_3d_mult = r.imexport_3d_mult = cap.format_3d_mult;
        r.imp_format_3d = r.imexport_3d = !cap.format_3d_mult;
    } else {
        error_box2("**ERROR: Strange error (CHECK_IMPORT)", "         Input is neither 2D nor 3D");
        ierr = 1;
        return;
    }

    // Colour input and CCP4 files are not asked about frames. Each case without the question gets
    // 0, so a count from an earlier import cannot linger in the run.
    if (r.mode_is_2d && r.imexport_2d_mult && !rgb && !begins(name, "CCP4")) {
        ask_frames_per_movie(name, r.n_frame_per_movie);
    } else {
        r.n_frame_per_movie = 0;
    }

    // The widest type wins, and a complex flag counts like its real counterpart: a format with
    // pack and real gives REAL, one with pack and intg gives INTG. With no flag set, type_import
    // keeps its value.
    if (cap.real || cap.comp) {
        put_text(r.type_import, "REAL");
    } else if (cap.long_ || cap.lcomp) {
        put_text(r.type_import, "LONG");
    } else if (cap.intg || cap.icomp) {
        put_text(r.type_import, "INTG");
    } else if (cap.pack || cap.pcomp) {
        put_text(r.type_import, "PACK");
    }
}

// Unlike on import, a refusal here leaves the mode alone: even a format that needs the other mode
// gives ierr 2, so another format must be chosen rather than another mode.
void check_export(Fx2fxRun& r, std::int64_t& ierr) {
    ierr = 0;
    std::string& name = r.name_export;
    auto refuse = [&](std::initializer_list<std::string_view> lines, std::string_view kind) {
        fx2fx_box(lines, kind);
        ierr = 2;
    };

    if (begins(name, "SI") && r.mode_is_2d) {
        return refuse({"**ERROR: SITUS files cannot store 2D image(s)", "but only 3D volume(s)"}, "COMMENT");
    }
    if ((begins(name, "V") || begins(name, "RAWIV")) && r.mode_is_2d) {
        return refuse({"**ERROR: RAWIV/VOLUMETRIC files cannot store 2D image(s)", "but only 3D volume(s)"}, "COMMENT");
    }
    if (begins(name, "RGB") && r.mode_is_3d) {
        return refuse({"**ERROR: RGB_TIFF files files cannot store 3D volume(s)", "but only 2D image(s)"}, "COMMENT");
    }
    // RAWIV files and files with a byte offset are read, never written: say so here rather than
    // after the whole dialogue.
    if (begins(name, "V") || begins(name, "RAWIV")) {
        return refuse({"**ERROR: Export to RAWIV/VOLUMETRIC files is not possible", "         (CHECK_EXPORT)"}, "ERROR");
    }
    if (begins(name, "OF")) {
        return refuse({"**ERROR: Export to raw files with a byte offset (OFFSET) is not possible",
                       "         Use RAW_IMAGE or DATA_ONLY (CHECK_EXPORT)"},
                      "ERROR");
    }

    if (begins(name, "TV")) {
        ask_tvips_type("EXPORT", name);
    } else if (r.mode_is_3d && short_raw(name)) {
        ask_which_raw(r.mode_is_3d, name);
    }

    FormatCapability cap;
    // First match wins here too, with KOR again before KO, but the names differ from the import
    // chain: PO and X appear only here, and DI, which can be read, is refused.
    if (begins(name, "B")) {
        info_bh_stem(name, cap);
    } else if (begins(name, "DA") || begins(name, "RAW_I")) {
        cap.upside_down = r.exp_upside_down;
        cap.reverse_z = r.exp_reverse_z;
        info_offset(name, cap);
    } else if (begins(name, "DI")) {
        return refuse({" **ERROR: Export to Digital Micrograph is not supported"}, "ERROR");
    } else if (begins(name, "EM")) {
        info_em(name, cap);
    } else if (begins(name, "FEI")) {
        info_fei_raw(name, cap);
    } else if (begins(name, "FO")) {
        info_format(name, cap);
    } else if (begins(name, "GI")) {
        return refuse({" **SORRY: Option GIF is no more part of this command", " ",
                       "          Related image formats are JPEG or TIFF"},
                      "ERROR");
    } else if (begins(name, "H")) {
        fx2fx_box({"**SORRY: Option HEADERONLY to create an KORVEX header",
                   "         file is no more part of this command. Please", "         use KORVEX command CREATE-HEADER"},
                  "WARNING");
        korvex_return("CREATE-HEADER");
    } else if (begins(name, "KOR")) {
        info_korvex(name, cap);
    } else if (begins(name, "J")) {
        // Depends on the import name that check_import left in the run.
        if (begins(r.name_import, "JPEG")) {
            return refuse({" **SORRY: Converting JPEG to JPEG is not supported"}, "ERROR");
        }
        info_jpeg(name, cap);
    } else if (begins(name, "KO")) {
        info_kontron(name, cap);
    } else if (begins(name, "MD")) {
        info_mdpp(name, cap);
    } else if (begins(name, "CC")) {
        put_text(name, "CCP4");
        info_mrc(name, cap);
    } else if (begins(name, "MR")) {
        put_text(name, "MRC");
        info_mrc(name, cap);
    } else if (begins(name, "PG")) {
        info_pgm(name, cap);
        // Two blanks stand for no answer: ask_pgm_magic_number leaves magic unchanged when nothing
        // is chosen, neither comparison holds, and the format name stays as it was.
        std::string magic(2, ' ');
        ask_pgm_magic_number(magic);
        if (magic == "P5") {
            put_text(name, "PGM_P5");
        } else if (magic == "P2") {
            put_text(name, "PGM_P2");
        }
    } else if (begins(name, "PIF")) {
        info_pif(name, cap);
    } else if (begins(name, "PO")) {
        info_ps(name, cap);
    } else if (begins(name, "PRO")) {
        info_protomo(name, cap);
    } else if (begins(name, "SI") && !r.mode_is_2d) {
        info_situs(name, cap);
    } else if (begins(name, "SM")) {
        info_smv(name, cap);
    } else if (begins(name, "SH")) {
        info_shf(name, cap);
    } else if (begins(name, "SP")) {
        info_spider(name, cap);
    } else if (begins(name, "SU")) {
        info_suprim(name, cap);
    } else if (begins(name, "TIF")) {
        if (r.imexport_2d_mult) {
            ask_tiff_type_export(r.mode_is_3d, name);
        } else {
            put_text(name, "TIFF");
        }
        info_tiff(name, cap);
    } else if (begins(name, "FA") || (begins(name, "RGB") && !r.mode_is_3d)) {
        info_tiff(name, cap);
    } else if ((begins(name, "V") || begins(name, "RAWIV")) && !r.mode_is_2d) {
        info_rawiv(name, cap);
    } else if (begins(name, "X")) {
        info_xplor(name, cap);
    } else {
        return refuse({" **ERROR: Incorrect output data format  (CHECK_EXPORT)",
                       "          Data type = " + std::string(trimmed(name))},
                      "ERROR");
    }
    // The record is stored before the arrangement question, so when that question fails and ierr
    // becomes 1, the new export capabilities are already in the run.
    take_export(r, cap);
    if (begins(name, "TIFF_RGB")) r.exp_colour_2d = true;

    std::int64_t error = 0;
    ask_export_multiple(r, cap, error);
    ierr = error != 0 ? 1 : 0;
}

}  // namespace kx
