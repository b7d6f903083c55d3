// fx2fx: converts images, stacks, volumes and series of volumes between the suite's image format
// and the formats of other electron-microscopy software.
//
//   fx2fx.e [MODE]            MODE: a mode word of the front end (GUI_FX2FX, FX2FX_GUI, GUI_KORVEX,
//                             KORVEX_GUI, GUI_FSC, FSC_GUI, GUI_FSC_SEQ, FSC_GUI_SEQ, TAKU,
//                             GUI_CAMERA_IMPORT, GUI_CAMERA_EXPORT); the answer-file forms
//                             ("ZUNO_INP file") are the dialogue layer's.
//
// This file is the program start and the whole dialogue that fixes one conversion; everything it
// decides is kept in the run state (fx2fx_run.h) for the conversion run.
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_questions.h"
#include "dialogue/uib_run.h"
#include "dialogue/uib_text.h"
#include "dialogue/uiblib.h"
#include "em_lib.h"
#include "em_uib_lib.h"
#include "formats/em_jpeg_clib.h"
#include "formats/em_rgb_check.h"
#include "formats/em_tiff_clib.h"
#include "fx2fx_start.h"
#include "fx2fx_run.h"
#include "imagefile/idat_lib.h"

namespace kx {
namespace {

using uib_text::fixed;
using uib_text::put_text;
using uib_text::stripped;
using uib_text::trimmed;
using uib_text::upper;

// Runs the question-and-answer part of a conversion and leaves each decision in the Fx2fxRun
// passed in, which is the state shared by the steps. fx2fx_dialogue drives it in a fixed order:
// mode word, 2D or 3D, import format, import files, export format, export files, then orientation,
// type conflicts and header text. Later steps read flags settled by earlier ones, so the order of
// calls matters. The called_by and mode flags pick the option lists and replace questions by
// forced answers. A refused answer is either asked again in a loop or ends the program through
// fx2fx_error_exit.
constexpr std::string_view kShortName = "FX2FX";
constexpr std::string_view kQuestion2d3d = "Convert 2D image(s) or a single 3D volume";
constexpr std::string_view kQuestionImport = "Data format of the input to be converted";
constexpr std::string_view kQuestionExport = "Export to which data format";

// The error exit of the dialogue: the message lines have been written; no history log exists yet.
[[noreturn]] void fx2fx_error_exit() {
    errline("FX2FX");
    stop_process(1);  // errline returns only inside the command shell
}

// Turns the front end's mode word into flags. A word that matches none of the branches changes
// nothing, so the run goes on as a plain dialogue. The word must already be in capitals, which
// fx2fx_dialogue sees to.
void mode_from_word(Fx2fxRun& r, const std::string& word) {
    auto is = [&](std::string_view w) { return fx2fx_begins(word, w); };
    if (is("FX2FX_GUI") || is("GUI_FX2FX") || is("KORVEX_GUI") || is("GUI_KORVEX")) {
        r.gui_wrapper = r.fx2fx_gui_mode = true;
    } else if (is("GUI_FSC_SEQ") || is("FSC_GUI_SEQ")) {
        // The SEQ words are tested before GUI_FSC and FSC_GUI because those are their beginnings.
        // With the branches swapped, a match on the beginning would take GUI_FSC_SEQ as a
        // single-volume run and mode_is_3d_mult would stay false.
        r.gui_wrapper = r.called_by_fsc = r.mode_is_3d = r.mode_is_3d_mult = true;
    } else if (is("GUI_FSC") || is("FSC_GUI")) {
        r.gui_wrapper = r.called_by_fsc = r.mode_is_3d = true;
    } else if (is("TAKU")) {
        r.gui_wrapper = r.taku_mode = true;
    } else if (is("GUI_CAMERA_IMPORT")) {
        r.gui_wrapper = r.called_by_camera_import = true;
        // Import and export by the camera page exclude each other: the first forces KORVEX as the
        // output format, the second forces it as the input format.
        r.called_by_camera_export = false;
    } else if (is("GUI_CAMERA_EXPORT")) {
        r.gui_wrapper = r.called_by_camera_export = true;
        r.called_by_camera_import = false;
    }
}

void banner() {
    static constexpr std::string_view kLines[] = {
        "   We hope that we did not miss any important 3DEM format",
        "   If so, please let us know and send us the details of  ",
        "   that format. Also, please keep us informed about any  ",
        "   bugs you encounter or about any problems experienced. ",
        "   Please remember, the fx2fx program is a standard      ",
        "   KORVEX program and thus the most thoroughly tested    ",
        "   options are from any external format to KORVEX or     ",
        "   from KORVEX to any external format.                   ",
    };
    // The lines are numbered 1 to 10: a blank line, the eight texts as 2 to 9, and a closing blank
    // line. The literal 10 in the calls is that same count, so a text added to kLines needs it
    // raised too.
    std::int64_t i = 1;
    uib_write_itout(" ", i++, 10, "COMMENT");
    for (std::string_view l : kLines) uib_write_itout(" " + std::string(l), i++, 10, "COMMENT");
    uib_write_itout(" ", i, 10, "COMMENT");
}

// Tells the user about a missing library without stopping the run; the formats that need it stay
// in the option lists. The three texts carry the numbers 2 to 4 of 5, the blank lines around them
// standing for 1 and 5.
void library_warning(std::string_view library) {
    const std::string lib(library);
    uib_write_bline();
    uib_write_itout("   **WARNING:   FX2FX is installed incorrectly", 2, 5, "COMMENT");
    uib_write_itout("                The " + lib + " libraries are missing", 3, 5, "COMMENT");
    uib_write_itout("                Calling any " + lib + " option will crash FX2FX", 4, 5, "COMMENT");
    uib_write_bline();
}

// The option lists of the format questions.
using Options = std::span<const std::string_view>;
// Formats offered when a series of volumes is imported for the FSC pages. Compared with the
// single-volume list below it lacks JPEG, KONTRON, PGM, RAWIV and SHF. KORVEX is in neither list,
// which is why import_default answers MRC for these runs.
constexpr std::string_view kImportFscSeriesList[] = {"CCP4", "DATA_ONLY", "EM",  "FORMATTED", "MDPP",   "MRC",    "OFFSET", "PIF",
                                      "PROTOMO", "RAW_IMAGE", "SITUS", "SPIDER", "SUPRIM", "TIFF", "TVIPS", "VOLUMETRIC"};
constexpr Options kImportFscSeries = kImportFscSeriesList;
// Formats that hold only 2D images are offered to the single-volume FSC import only where a
// stack of sections can be read as one volume; BROOKHAVEN_STEM, DIGITAL_MICROGRAPH and MEDIPIX
// are refused in any 3D mode, so they are not offered.
constexpr std::string_view kImportFscList[] = {"CCP4", "DATA_ONLY", "EM",        "FORMATTED", "JPEG",   "KONTRON", "MDPP",
                                "MRC",  "OFFSET",    "PIF",       "PGM",       "PROTOMO", "RAW_IMAGE", "RAWIV",
                                "SHF",  "SITUS",     "SPIDER",    "SUPRIM",    "TIFF",   "TVIPS",   "VOLUMETRIC"};
constexpr Options kImportFsc = kImportFscList;
// The 2D import list without KORVEX and SMV. The output of a camera import is forced to KORVEX, so
// the input has to be an outside format.
constexpr std::string_view kImportCameraList[] = {"BROOKHAVEN_STEM", "CCP4", "DATA_ONLY", "DIGITAL_MICROGRAPH", "EM", "FEI", "FABOSA",
                                   "FORMATTED", "JPEG", "KONTRON", "MDPP", "MEDIPIX", "MRC", "OFFSET", "PIF", "PGM",
                                   "PROTOMO", "RAW_IMAGE", "SHF", "SPIDER", "SUPRIM", "TIA/EMI/SER", "TIFF", "TVIPS"};
constexpr Options kImportCamera = kImportCameraList;
// Differs from the 2D list by offering RAWIV, SITUS and VOLUMETRIC and by leaving out
// BROOKHAVEN_STEM, DIGITAL_MICROGRAPH, FEI, MEDIPIX, SMV and TIA/EMI/SER. A format added to one
// list has to be considered for the other lists as well.
constexpr std::string_view kImport3dList[] = {"CCP4", "DATA_ONLY", "EM", "FABOSA", "FORMATTED", "KORVEX", "JPEG", "KONTRON",
                               "MDPP", "MRC", "OFFSET", "PIF", "PGM", "PROTOMO", "RAW_IMAGE", "RAWIV", "SHF",
                               "SITUS", "SPIDER", "SUPRIM", "TIFF", "TVIPS", "VOLUMETRIC"};
constexpr Options kImport3d = kImport3dList;
constexpr std::string_view kImport2dList[] = {"BROOKHAVEN_STEM", "CCP4", "DATA_ONLY", "DIGITAL_MICROGRAPH", "EM", "FEI", "FABOSA",
                               "FORMATTED", "KORVEX", "JPEG", "KONTRON", "MDPP", "MEDIPIX", "MRC", "OFFSET", "PIF",
                               "PGM", "PROTOMO", "RAW_IMAGE", "SHF", "SMV", "SPIDER", "SUPRIM", "TIA/EMI/SER", "TIFF",
                               "TVIPS"};
constexpr Options kImport2d = kImport2dList;
// The 2D export list without KORVEX, because the input of a camera export is already fixed to
// KORVEX.
constexpr std::string_view kExportCameraList[] = {"CCP4", "DATA_ONLY", "EM", "FORMATTED", "FEI_RAW_IMAGE", "JPEG_GREYSCALE",
                                   "KONTRON", "MDPP", "MRC", "OFFSET", "PIF", "PGM", "POSTSCRIPT", "PROTOMO",
                                   "RAW_IMAGE", "SHF", "SMV", "SPIDER", "SUPRIM", "TIFF", "TVIPS"};
constexpr Options kExportCamera = kExportCameraList;
// Offers RAWIV, SITUS, VOLUMETRIC and X-PLOR, which the 2D export list lacks, and leaves out SMV,
// which that list has.
constexpr std::string_view kExport3dList[] = {"CCP4", "DATA_ONLY", "EM", "FORMATTED", "FEI_RAW_IMAGE", "KORVEX", "JPEG_GREYSCALE",
                               "KONTRON", "MDPP", "MRC", "OFFSET", "PIF", "PGM", "POSTSCRIPT", "PROTOMO", "RAW_IMAGE",
                               "RAWIV", "SHF", "SITUS", "SPIDER", "SUPRIM", "TIFF", "TVIPS", "VOLUMETRIC", "X-PLOR"};
constexpr Options kExport3d = kExport3dList;
constexpr std::string_view kExport2dList[] = {"CCP4", "DATA_ONLY", "EM", "FORMATTED", "FEI_RAW_IMAGE", "KORVEX", "JPEG_GREYSCALE",
                               "KONTRON", "MDPP", "MRC", "OFFSET", "PIF", "PGM", "POSTSCRIPT", "PROTOMO", "RAW_IMAGE",
                               "SHF", "SMV", "SPIDER", "SUPRIM", "TIFF", "TVIPS"};
constexpr Options kExport2d = kExport2dList;

// Step 1: 2D or 3D.
void ask_2d_or_3d(Fx2fxRun& r) {
    if (r.called_by_fsc) {
        fx2fx_forced_answer(kQuestion2d3d, "3D", "INP_2D_OR_3D");
        // A refused import may have switched the mode; the FSC pages import volumes only.
        r.mode_is_3d = true;
        r.mode_is_2d = false;
        return;
    }
    // Both camera directions work on images, so the answer is recorded as 2D without asking, and
    // both mode flags are written.
    if (r.called_by_camera_import || r.called_by_camera_export) {
        fx2fx_forced_answer(kQuestion2d3d, "2D", "INP_2D_OR_3D");
        r.mode_is_2d = true;
        r.mode_is_3d = false;
        return;
    }
    for (;;) {
        std::string choice = fx2fx_ask_option(kQuestion2d3d, {"2D", "3D"}, "2D", "INP_2D_OR_3D", r.sourcefile);
        const std::string a(stripped(choice));
        // The first character after stripping decides, so "3D", "3d" and "3" are equal. Any other
        // text, or an empty one, goes to fx2fx_option_error, which says through `again` whether
        // the question is put once more.
        if (!a.empty() && (a[0] == '2' || a[0] == '3')) {
            r.mode_is_2d = a[0] == '2';
            r.mode_is_3d = a[0] == '3';
            return;
        }
        bool again = false;
        fx2fx_option_error(choice, "INP_2D_OR_3D", "2D", again);
        if (!again) return;
    }
}

// Default for the import question, and also the value stored again after a refused format. It has
// to be an entry of the list that ask_import_format picks, hence MRC where KORVEX is not offered.
std::string import_default(const Fx2fxRun& r) {
    return r.called_by_fsc || r.called_by_camera_import ? "MRC" : "KORVEX";
}

// Step 2: the import format.
void ask_import_format(Fx2fxRun& r) {
    // No question is asked here, but the name must still be stored: the export default and
    // orientation() read name_import later.
    if (r.called_by_camera_export) {
        put_text(r.name_import, "KORVEX");
        fx2fx_forced_answer(kQuestionImport, "KORVEX", "FORMAT_INP");
        return;
    }
    if (r.called_by_fsc) {
        std::string stored(kUibQuestionLength, ' ');
        df_get("FORMAT_INP", stored);
        // The stored default may be KORVEX from an ordinary run, which the FSC lists do not
        // contain. It is replaced by MRC before the question is put, so that the user is not
        // offered a default outside the list.
        if (fx2fx_begins(stripped(stored), "KORVEX")) {
            df_set("FORMAT_INP", "MRC");
            df_dump();
        }
    }
    // The FSC test has to come first, because those runs also have mode_is_3d set and would
    // otherwise get the general 3D list, which contains KORVEX.
    const Options& options = r.called_by_fsc ? (r.mode_is_3d_mult ? kImportFscSeries : kImportFsc)
                             : r.called_by_camera_import ? kImportCamera
                             : r.mode_is_3d              ? kImport3d
                                                         : kImport2d;
    std::string choice = fx2fx_ask_option(kQuestionImport, options,
                                          import_default(r), "FORMAT_INP", r.sourcefile);
    // Stored in capitals and without surrounding blanks, because later steps compare the name with
    // capital beginnings such as "RAW_I" or "FORMAT".
    put_text(r.name_import, upper(stripped(choice)));
}

// Step 8: the export format, with its checks; asked until accepted.
void ask_export_format(Fx2fxRun& r) {
    const bool forced = r.called_by_fsc || r.called_by_camera_import;
    // The default leads from the suite's format to an outside one or back: with KORVEX as input it
    // is MRC, with TIFF as input it is KORVEX.
    const std::string def = r.called_by_camera_export || fx2fx_begins(r.name_import, "KORVEX") ? "MRC" : "KORVEX";
    for (;;) {
        std::string choice(kFx2fxOptionLength, ' ');
        if (forced) {
            put_text(choice, "KORVEX");
            fx2fx_forced_answer(kQuestionExport, "KORVEX", "FORMAT_OUT");
        } else {
            const Options& options = r.called_by_camera_export ? kExportCamera : r.mode_is_3d ? kExport3d : kExport2d;
            choice = fx2fx_ask_option(kQuestionExport, options,
                                      def, "FORMAT_OUT", r.sourcefile);
        }
        // Blanked on each pass, so that nothing of a longer refused name stays behind a shorter
        // new one.
        r.name_export.assign(kExportNameLength, ' ');
        put_text(r.name_export, upper(stripped(choice)));

        bool again = false;
        // The colour check runs before check_export and has its own way back to the question: when
        // it sets `again`, the general check is skipped for this answer.
        check_rgb_export(r.name_export, r.imexport_2d_mult, "FORMAT_OUT", again);
        fx2fx_end_if_from_answer_file(again, "FORMAT_OUT");
        if (again) continue;

        std::int64_t ierr = 0;
        check_export(r, ierr);
        if (ierr == 0) return;
        // A forced answer cannot be given again.
        if (forced) fx2fx_error_exit();
        again = false;
        // Code 2 is reported without naming an option. Any other nonzero code counts as a wrong
        // option and is reported with the refused name and the default.
        if (ierr == 2) {
            fx2fx_error(again, "FORMAT_OUT");
        } else {
            fx2fx_option_error(r.name_export, "FORMAT_OUT", def, again);
        }
        if (!again) return;
    }
}

// Decides whether images are mirrored and sections reversed. A step is needed where the two
// formats disagree: if both sides are upside down, flip stays false and the data is copied as it
// lies. Section order matters only for volumes, so reverse also needs imexport_3d.
void orientation(Fx2fxRun& r) {
    r.flip = r.imp_upside_down != r.exp_upside_down;
    r.reverse = r.imexport_3d && r.imp_reverse_z != r.exp_reverse_z;
    // Formatted text is taken as it stands: both conversions are dropped and the user is not
    // asked.
    if (fx2fx_begins(r.name_import, "FORMAT")) {
        r.flip = r.reverse = r.reverse_wanted = false;
        return;
    }
    // For these two inputs the import flags alone decide. The export format's orientation is not
    // consulted, and the function returns before the question about the standard conversion.
    if (fx2fx_begins(r.name_import, "RAW_I") || fx2fx_begins(r.name_import, "OFFSET")) {
        r.flip = r.imp_upside_down;
        r.reverse = r.imp_reverse_z;
        return;
    }
    if (!r.flip && !r.reverse) return;
    // The FSC pages do not put the question, so YES is stored as its answer and flip and reverse
    // keep the values worked out above.
    if (r.called_by_fsc) {
        df_set("REVERSE_WANTED", "YES");
        df_dump();
        r.reverse_wanted = true;
        return;
    }
    r.reverse_wanted = fx2fx_ask_yes_no("Use the standard fx2fx coordinate conversion [YES]", "REVERSE_WANTED", r.sourcefile);
    // One answer covers both directions: NO drops the mirroring and the section reversal together.
    if (!r.reverse_wanted) r.flip = r.reverse = false;
}

void type_conflicts(Fx2fxRun& r) {
    const std::string type(trimmed(r.type_import));
    // yesyes becomes true when the export format has no type wide enough for the input. REAL needs
    // a real or complex type, LONG accepts the long types as well, and INTG also the short ones.
    // For example, INTG input to a format that has only PACK gives true, while PACK input gives
    // false with any format.
    if (type == "REAL") {
        r.yesyes = !(r.exp_real || r.exp_comp);
    } else if (type == "LONG") {
        r.yesyes = !(r.exp_real || r.exp_comp || r.exp_long || r.exp_lcomp);
    } else if (type == "INTG") {
        r.yesyes = !(r.exp_real || r.exp_comp || r.exp_long || r.exp_lcomp || r.exp_intg || r.exp_icomp);
    } else {
        r.yesyes = type != "PACK";
    }
    // With a type that is too narrow, the choice is between scaling and cutting. Changing the data
    // format would not help, as no wide enough type is offered, and shifting is switched off.
    if (r.yesyes) {
        r.scale_dens_user = fx2fx_ask_yes_no("Scale densities to output format [YES]", "ASK_SCALE_DENS", r.sourcefile);
        // NO keeps the values as they are: only those outside the export type's range are cut to it.
        r.if_conflict_scale_dens = r.scale_dens_user;
        r.if_conflict_thresh_dens = !r.scale_dens_user;
        r.if_conflict_shift_dens = false;
        return;
    }
    r.scale_dens_user = false;
    if (r.called_by_fsc) {
        df_set("KEEP_TYPE", "CHANGE_DATA_FORMAT");
        df_dump();
        // Three false flags stand for CHANGE_DATA_FORMAT; there is no separate flag for it.
        // fx2fx_check_image_type reads flags of these names the same way and then takes preference
        // 'C'.
        r.if_conflict_scale_dens = r.if_conflict_shift_dens = r.if_conflict_thresh_dens = false;
        return;
    }
    for (;;) {
        std::string choice = fx2fx_ask_option("In case of data type conflicts, which preference",
                                              {"THRESHOLD_DENSITIES", "CHANGE_DATA_FORMAT", "SHIFT_DENSITIES",
                                               "SCALE_DENSITIES"},
                                              "THRESHOLD_DENSITIES", "KEEP_TYPE", r.sourcefile);
        const std::string a = upper(stripped(choice));
        auto starts = [&](std::string_view p) { return a.substr(0, p.size()) == p; };
        // "C" and "T" are unique, but SCALE_DENSITIES and SHIFT_DENSITIES share their first
        // letter, so two letters are needed there: "SH" is accepted, a bare "S" is refused. An
        // answer starting with C leaves the three flags false.
        if (starts("C") || starts("SC") || starts("SH") || starts("T")) {
            r.if_conflict_scale_dens = starts("SC");
            r.if_conflict_shift_dens = starts("SH");
            r.if_conflict_thresh_dens = starts("T");
            return;
        }
        bool again = false;
        fx2fx_option_error(choice, "KEEP_TYPE", "THRESHOLD_DENSITIES", again);
        if (!again) return;
    }
}

}  // namespace

void fx2fx_dialogue(Fx2fxRun& r) {
    // The run state and the format module's state are both cleared first, so nothing from an
    // earlier conversion in the same process carries over.
    r = Fx2fxRun{};
    fx2fx_module_formats = Fx2fxModuleFormats{};

    // The presence of a file named fx2fx.dbg switches the debug output on.
    filexist("fx2fx.dbg", r.debug_mode, 10);
    float_type(r.icurrent_cpu);

    std::string path(kProgramPathLength, ' '), arg1(80, ' '), arg2(80, ' ');
    std::int64_t ierr = 0;
    get_args_of_current_korvex_program(path, arg1, arg2, ierr);
    std::int64_t length = 0;
    left_text(arg1, length);
    capital(arg1, length);
    // The mode word must be known before the banner and the first question, as it suppresses the
    // former and can answer the latter. A failed or empty argument leaves the flags false.
    if (ierr == 0 && length > 0) mode_from_word(r, arg1);

    const std::string title = std::string(kShortName) + " (vs. 21-Aug-2019)";
    startuib(title, r.accumulate, r.itin, r.itout, "fx2fx:fx2fx", r.sourcefile, r.interactive);

    korvex_or_stand_alone_program(r.korvex_is_running);
    if (!r.gui_wrapper && !r.korvex_is_running) banner();
    bool available = true;
    jpeg_available(available);
    if (!available) library_warning("JPEG");
    available = true;
    tiff_available(available);
    if (!available) library_warning("TIFF");

    // Steps 1 to 3: 2D or 3D, the import format and its check.
    bool ask_mode = true;
    for (;;) {
        if (ask_mode) ask_2d_or_3d(r);
        ask_mode = false;
        ask_import_format(r);
        check_import(r, ierr);
        if (ierr == 0) break;
        bool again = false;
        if (ierr == 3) {
            // The check has switched the mode: offer the fitting one next time.
            df_set("INP_2D_OR_3D", r.mode_is_3d ? "3D" : "2D");
            df_dump();
            fx2fx_error(again, "FORMAT_INP");
            if (again) {
                // The mode stored here is the one check_import has switched to, so the repeated 2D
                // or 3D question starts from the value that fits the input.
                df_set("FORMAT_INP", import_default(r));
                df_set("INP_2D_OR_3D", r.mode_is_3d ? "3D" : "2D");
                df_dump();
                ask_mode = true;
                continue;
            }
        } else if (ierr == 2) {
            fx2fx_error(again, "FORMAT_INP");
            if (again) {
                df_set("FORMAT_INP", import_default(r));
                df_dump();
                continue;
            }
        } else {
            fx2fx_option_error(r.name_import, "FORMAT_INP", import_default(r), again);
            if (again) continue;
        }
        break;
    }

    // Step 4: movie mode.
    r.mode_movie = r.n_frame_per_movie >= 2;
    if (!r.mode_movie) r.n_frame_per_movie = 0;

    // Steps 5 and 6: the import files and the format's further questions.
    std::int64_t error = 0;
    ask_import_files(r, error);
    if (error != 0) fx2fx_error_exit();
    ask_imp_add(r, error);
    if (error != 0) fx2fx_error_exit();

    // Step 7.
    std::int64_t slot = 0;
    find_idat_index("IZLP", slot);
    // The value lies in the import header, so it is read after ask_imp_add. Without an IZLP slot
    // it becomes 0, which stands for "none given".
    r.izlp_user = slot > 0 ? r.import_head.iword(slot) : 0;
    if (r.debug_mode) {
        std::int64_t i4lp = 0, ifol = 0;
        find_idat_index("I4LP", i4lp);
        find_idat_index("IFOL", ifol);
        uib_write_bline();
        write_line(r.itout, "**debug: done ASK_IMP_ADD       imn1    =" + std::to_string(0));
        write_line(r.itout, "                          user i4,ifol =" + std::to_string(r.import_head.iword(i4lp)) +
                                " " + std::to_string(r.import_head.iword(ifol)));
        r.debug_mode = false;
    }

    // Steps 8 to 11: the export format, files and additions.
    ask_export_format(r);
    // Raw image output needs the offset questions, and they are asked before those about the
    // export files.
    if (fx2fx_begins(r.name_export, "RAW_I")) {
        ask_offset_export(r, error);
        if (error != 0) fx2fx_error_exit();
    }
    ask_export_files(r, error);
    if (error != 0) fx2fx_error_exit();
    uib_write_bline();
    if (!r.called_by_fsc) {
        ask_exp_add(r, error);
        if (error != 0) fx2fx_error_exit();
    }

    // Steps 12 to 16.
    r.pixel_size_by_user = r.import_head.rword(kCarriedPixelSize);
    // Both calls depend on what the import and export steps above have settled: the orientation
    // flags of the two sides, the import type and the set of export types.
    orientation(r);
    type_conflicts(r);
    r.set_text_head = r.exp_text_avail;
    // The FSC pages and TAKU do not get the general header questions. FSC takes set_text_head_file
    // as the source of the text, while TAKU leaves all three sources off and asks for two file
    // names instead.
    if (r.called_by_fsc) {
        r.set_text_head_file = true;
        r.set_text_head_fx2fx = r.get_text_head_from_list = false;
    } else if (r.taku_mode) {
        r.set_text_head_file = r.set_text_head_fx2fx = r.get_text_head_from_list = false;
        std::string q = fixed("Project file name", kUibQuestionLength);
        input_char(q, r.filename_project, r.sourcefile, "FILENAME_PROJECT");
        q = fixed("Name of the micrograph file of file names", kUibQuestionLength);
        input_char(q, r.filename_list_import_files, r.sourcefile, "MICROGRAPH_FILE_OF_FILENAMES");
    } else {
        ask_export_header_values(r);
    }

    // Step 17.
    enduib();

}

}  // namespace kx
