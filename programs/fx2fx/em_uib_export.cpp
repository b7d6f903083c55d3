// The export arrangement, file names and additions, and the export header value questions.
#include <string>

#include "base/utility_lib.h"
#include "dialogue/uib_checks.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_questions.h"
#include "dialogue/uib_text.h"
#include "dialogue/uiblib.h"
#include "formats/em_mrc_lib.h"
#include "em_uib_lib.h"
#include "fx2fx_dialogue.h"

namespace kx {

using namespace fx2fx_detail;
using uib_text::fixed;
using uib_text::put_text;
using uib_text::trimmed;
using uib_text::upper;

namespace {

// Each value names one shape of output that set_output turns into a set of flags. image_files and
// section_files give identical flags; the second is picked where volumes are written out section
// by section.
enum class Output { one_image, image_files, stack, one_volume, volume_files, volume_stack, section_files };

// Exactly one of the four exp_format flags is true afterwards, and exp_to_many_files is added when
// the output is spread over numbered files. For example, volume_files leaves exp_format_3d and
// exp_to_many_files true and the other three false.
void set_output(Fx2fxRun& r, Output o) {
    // All five flags are cleared first, so that nothing from an earlier arrangement survives
    // beside the new one.
    r.exp_format_2d = r.exp_format_2d_mult = r.exp_format_3d = r.exp_format_3d_mult = r.exp_to_many_files = false;
    switch (o) {
        case Output::one_image: r.exp_format_2d = true; break;
        case Output::image_files:
        case Output::section_files: r.exp_format_2d = r.exp_to_many_files = true; break;
        case Output::stack: r.exp_format_2d_mult = true; break;
        case Output::one_volume: r.exp_format_3d = true; break;
        case Output::volume_files: r.exp_format_3d = r.exp_to_many_files = true; break;
        case Output::volume_stack: r.exp_format_3d_mult = true; break;
    }
}

// Ties the option text offered to the user to the arrangement it selects and to its effect on
// mode_movie, so a question can be written as one table.
struct OutputChoice {
    std::string_view option;
    Output outcome;
    int movie;  // -1 leave MODE_MOVIE, 0 clear it, 1 set it
};

// One arrangement question; false when the layer did not ask again after a refusal.
void ask_output(Fx2fxRun& r, std::string_view code, std::string_view question,
                std::initializer_list<OutputChoice> choices, std::string_view default_option, std::string& source) {
    // The names are copied in the order of choices, so the index returned by match_option for
    // names is also the index of the matching entry in choices.
    std::vector<std::string_view> names;
    for (const OutputChoice& c : choices) names.push_back(c.option);
    for (;;) {
        std::string choice = fx2fx_ask_option(question, names, default_option, code, source);
        const std::int64_t hit = match_option(choice, names);
        if (hit >= 0) {
            const OutputChoice& c = *(choices.begin() + hit);
            set_output(r, c.outcome);
            // Only 0 and 1 touch mode_movie; with -1 the value the run already had is kept.
            if (c.movie >= 0) r.mode_movie = c.movie == 1;
            return;
        }
        bool again = false;
        fx2fx_option_error(choice, std::string(code), std::string(default_option), again);
        // Leaving here skips set_output, so the export flags and mode_movie stay as they were
        // before the question, and the caller gets no error.
        if (!again) return;
    }
}

void two_line_error(std::string_view first, std::string_view second) { fx2fx_box({first, second}, "ERROR"); }

void no_export_option(std::int64_t& error) {
    two_line_error("**ERROR: No export format option available", "         (ASK_EXPORT_MULTIPLE)");
    error = 1;
}

}  // namespace

// Sets the export flags of the run from the shape of the input, the export format name and the
// capabilities in cap. The colour question comes first, then single images and volumes, which
// return early, and last stacks and movie frames. Where nothing fits, a message is shown, error
// becomes 1 and the export flags are left alone.
void ask_export_multiple(Fx2fxRun& r, const FormatCapability& cap, std::int64_t& error) {
    std::string source = fx2fx_help_source();
    error = 0;
    const std::string& name = r.name_export;
    const bool korvex = fx2fx_begins(name, "KORVEX");
    const bool old_mrc = fx2fx_begins(name, "MRC_OLD");
    // From here on a format counts as able to hold 2D or 3D data if it takes either one item or
    // several; the separate flags matter only where a stack could be offered.
    const bool any_2d = cap.format_2d || cap.format_2d_mult;
    const bool any_3d = cap.format_3d || cap.format_3d_mult;

    // rgb_single records whether the input makes up one colour image. ask_export_files reads it
    // later to decide between one output file and numbered ones, so it has to be settled here.
    if (fx2fx_begins(name, "TIFF_RGB")) {
        if (r.imexport_2d) {
            r.rgb_single = true;
        } else if (r.imexport_2d_mult) {
            const std::string_view q =
                r.import_many_files ? "What do the input files contain" : "What does the input file contain";
            for (;;) {
                std::string choice = fx2fx_ask_option(q, {"SINGLE_RGB_SET", "STACK_OF_RGB_SETS", "UNKNOWN"},
                                                      "SINGLE_RGB_SET", "SET_EXP_INPUT_RGB_TYPE", source);
                const std::int64_t hit = match_option(choice, {"SINGLE_RGB_SET", "STACK_OF_RGB_SETS", "UNKNOWN"});
                if (hit >= 0) {
                    // Only the first option sets the flag; STACK_OF_RGB_SETS and UNKNOWN both
                    // clear it.
                    r.rgb_single = hit == 0;
                    break;
                }
                bool again = false;
                fx2fx_option_error(choice, "SET_EXP_INPUT_RGB_TYPE", "SINGLE_RGB_SET", again);
                // Giving up on this question keeps the old rgb_single and still goes on to choose
                // the output arrangement.
                if (!again) break;
            }
        } else if (r.imexport_3d || r.imexport_3d_mult) {
            // Volumes are turned away before any export flag has been changed.
            uib_write_bline();
            uib_write_itout("**ERROR: TIFF RGB format cannot hold 3D volume(s)", 1, 1, "ERROR");
            uib_write_bline();
            error = 1;
            return;
        }
    }

    // Takes single images, volumes and sets of volumes outside movie mode, and returns at its end.
    // The code after it therefore sees only 2D stacks and runs in movie mode, whatever the shape
    // of their input.
    if (!r.imexport_2d_mult && !r.mode_movie) {
        if (r.imexport_2d) {
            if (any_2d) {
                // One input image gives one output image even if the format is listed only as
                // holding stacks, because any_2d covers both capabilities.
                set_output(r, Output::one_image);
                r.mode_movie = false;
            } else if (any_3d) {
                two_line_error("**ERROR: Output format can only hold 3D volume(s)",
                               "         but not 2D images (ASK_EXPORT_MULTIPLE)");
                error = 1;
            } else {
                no_export_option(error);
            }
        } else if (r.imexport_3d) {
            r.mode_movie = false;
            if (korvex) {
                // KORVEX and MRC_OLD are tested ahead of cap, so their arrangement is fixed by
                // name, without a question and without looking at the capabilities.
                set_output(r, Output::one_volume);
            } else if (old_mrc) {
                set_output(r, Output::section_files);
            } else if (any_3d) {
                // The user may keep the volume whole or split it into sections; neither option
                // touches mode_movie, which was cleared above.
                ask_output(r, "SET_EXP_3D_FORMAT_3D", "Type of output file",
                           {{"VOLUME_FILE", Output::one_volume, -1},
                            {"IMAGE_SET_WITH_SINGLE_SECTIONS", Output::section_files, -1}},
                           "VOLUME_FILE", source);
            } else if (any_2d) {
                // A format that holds images but no volumes leaves one possibility, so the
                // sections are written as numbered image files without asking.
                set_output(r, Output::section_files);
            } else {
                no_export_option(error);
            }
        } else if (r.imexport_3d_mult) {
            r.mode_movie = false;
            if (korvex) {
                set_output(r, Output::volume_stack);
            } else if (old_mrc) {
                set_output(r, Output::section_files);
            } else if (cap.format_3d_mult) {
                // With stacked volumes possible, all three arrangements are offered and the stack
                // is the default. The next branch, for formats that hold one volume per file,
                // drops the stack and makes the set of volume files the default.
                ask_output(r, "SET_EXP_3D_MULT_FORMAT_3D_MULT", "Type of output file",
                           {{"STACKED_VOLUME_FILE", Output::volume_stack, -1},
                            {"SET_OF_MANY_VOLUME_FILES", Output::volume_files, -1},
                            {"IMAGE_SET_WITH_SINGLE_SECTIONS", Output::section_files, -1}},
                           "STACKED_VOLUME_FILE", source);
            } else if (cap.format_3d) {
                ask_output(r, "SET_EXP_3D_MULT_FORMAT_3D_SINGLE", "Type of output file",
                           {{"SET_OF_MANY_VOLUME_FILES", Output::volume_files, -1},
                            {"IMAGE_SET_WITH_SINGLE_SECTIONS", Output::section_files, -1}},
                           "SET_OF_MANY_VOLUME_FILES", source);
            } else if (any_2d) {
                set_output(r, Output::section_files);
            } else {
                no_export_option(error);
            }
        } else {
            // Reached when none of the import shape flags is set, so there is no basis for
            // choosing an output.
            two_line_error("**ERROR: Strange error (ASK_EXPORT_MULTIPLE)", "         Input is neither 2D nor 3D");
            error = 1;
        }
        return;
    }

    // A stack, or movie frames.
    if (korvex) {
        // mode_movie is not changed here, so movie frames going to KORVEX are stacked with the
        // flag still set.
        set_output(r, Output::stack);
    } else if (old_mrc) {
        set_output(r, Output::image_files);
        r.mode_movie = false;
    } else if (r.mode_movie && (fx2fx_begins(name, "MRC") || fx2fx_begins(name, "TIF"))) {
        // Each answer settles mode_movie as well: only SINGLE_MOVIE_FILE keeps the movie, and it
        // uses the same flags as a set of image files, so mode_movie is what tells the two apart.
        // MRC_OLD also begins with MRC but has been dealt with in the branch before.
        ask_output(r, "SET_EXP_TIFF_MRC_MOVIE", "Type of output file",
                   {{"SINGLE_IMAGE_FILE", Output::one_image, 0},
                    {"STACKED_IMAGE_FILE", Output::stack, 0},
                    {"SINGLE_MOVIE_FILE", Output::image_files, 1}},
                   "SINGLE_MOVIE_FILE", source);
    } else if (cap.format_2d_mult) {
        // Stacking keeps mode_movie as it is, while splitting into many files clears it. Names
        // beginning with TIF, TIFF_RGB included, default to many files; the other formats default
        // to a stack.
        ask_output(r, "SET_EXP_2D_MULT_FORMAT_2D_MULT", "Type of output file",
                   {{"STACKED_IMAGE_FILE", Output::stack, -1}, {"SET_OF_MANY_IMAGE_FILES", Output::image_files, 0}},
                   fx2fx_begins(name, "TIF") ? "SET_OF_MANY_IMAGE_FILES" : "STACKED_IMAGE_FILE", source);
    } else if (cap.format_2d) {
        // The format takes one image per file, so the stack has to be spread over numbered files
        // and can no longer count as a movie.
        set_output(r, Output::image_files);
        r.mode_movie = false;
    } else if (any_3d) {
        two_line_error("**ERROR: Output format can only hold 3D volume(s)",
                       "         but not (multiple) 2D images (ASK_EXPORT_MULTIPLE)");
        error = 1;
    } else {
        no_export_option(error);
    }
}

// ---- Output file names ------------------------------------------------------------------------------

namespace {

// Thrown inside ask_export_files to leave its nested branches; the handler there shows the message
// and sets error. The view does not own its text, so throw it with string literals, as is done
// below.
struct ExportFileFailure {
    std::string_view message;
};

// The numbered output files: root name, first number, digits and extension.
void ask_numbered_files(Fx2fxRun& r, std::string_view stem, std::string_view root_question,
                        std::string_view extension_question, std::string_view extension_code, std::string& source) {
    // The stem is the common start of the question codes: OUT2D_MULT gives OUT2D_MULT_ROOTNAME,
    // OUT2D_MULT_NUMBERS and OUT2D_MULT_LOC_LENGTH. Changing a stem changes all three codes.
    const std::string s(stem);
    // Required by ask_file but not used afterwards; the numbering comes from the separate question
    // for the first number.
    std::int64_t first = 0, last = 0;
    ask_file(root_question, r.export_name_root, "!NO!", first, last, s + "_ROOTNAME", source, 0);
    r.imfirst2 = 1;
    ask_int_min("Give first output (file) number [1]", r.i_export_name_number_first, s + "_NUMBERS", source, 0, 1);
    if (fx2fx_begins(r.name_import, "TV")) {
        // Input formats beginning with TV get a number length of 4 without being asked.
        r.i_export_lch_number = 4;
    } else {
        ask_int_min("Length of string for (file) numbers [0]", r.i_export_lch_number, s + "_LOC_LENGTH", source, 0, 0);
    }
    // KORVEX output leaves here with export_name_ext untouched, since no extension is asked for or
    // filled in.
    if (fx2fx_begins(r.name_export, "KORVEX")) return;
    if (fx2fx_begins(r.exp_ext_def, ".???")) {
        std::string e = ask_text(extension_question, extension_code, source, kUibQuestionLength, false);
        lefttext(e);
        // The answer .NONE, in upper or lower case, is overwritten with blanks so that the word
        // itself does not become the extension.
        if (upper(trimmed(e)) == ".NONE") e.assign(e.size(), ' ');
        put_text(r.export_name_ext, trimmed(e));
    } else {
        r.export_name_ext = r.exp_ext_def;
    }
}

}  // namespace

// Asks for the output name or names that fit the flags left by ask_export_multiple, so that has to
// run first. One file or stack goes to file_export, numbered files go through ask_numbered_files.
// Failures are thrown from the branches and end in one place with a message and error set to 1.
void ask_export_files(Fx2fxRun& r, std::int64_t& error) {
    std::string source = fx2fx_help_source();
    error = 0;
    r.imfirst2 = 1;
    r.imlast2 = 1;
    // This is a reference to the shared module, not a copy: the input range set below stays in
    // force after this function returns.
    auto& m = fx2fx_module_formats;
    const std::string& name = r.name_export;
    const bool korvex = fx2fx_begins(name, "KORVEX");
    const bool open_ext = fx2fx_begins(r.exp_ext_def, ".???");
    const std::string ext_code(trimmed(r.exp_ext_def));
    // Two ways to complete a typed name: rule serves the 2D stack question, add the questions for
    // a single image or volume file. Both take the extension from exp_ext_def, and KORVEX gets an
    // empty function instead of either.
    auto rule = [&](std::string& n) { return append_extension_rule(n, r.exp_ext_def); };
    auto add = [&](std::string& n) { return add_missing_extension(n, r.exp_ext_def); };
    std::int64_t first = 0, last = 0;

    try {
        if (r.mode_is_2d) {
            uib_write_bline();
            const bool rgb = fx2fx_begins(name, "TIFF_RGB");
            // For one colour set with no input range given, the range is filled in: images 1 to 3
            // of a single file, or image 1 of each file when the colours come in separate files.
            // This must precede the tests on the range below, which then see it as given.
            if (rgb && r.rgb_single && m.imfirst1 == 0 && m.imlast1 == 0) {
                m.imfirst1 = 1;
                m.imlast1 = r.import_many_files ? 1 : 3;
            }
            if (r.exp_format_2d_mult) {
                if (!open_ext) {
                    ask_file(korvex ? "Output file, image loc#s [my_img]" : "Output file (NO extension),first#,last# [?]",
                             r.file_export, ext_code, r.imfirst2, r.imlast2, "OUT2D_MULT_NO_EXTENSION", source, 0,
                             korvex ? std::function<bool(std::string&)>() : rule);
                } else {
                    ask_file("Output file, loc#s (WITH ext.),first#,last# [?]", r.file_export, ext_code, r.imfirst2,
                             r.imlast2, "OUT2D_MULT_WITH_EXTENSION", source, 0);
                }
            } else if (r.exp_format_2d) {
                // A range of 0,0 stands for none given.
                const bool given = m.imfirst1 != 0 || m.imlast1 != 0;
                // True from four images upwards: 1 to 4 differs by 3, while the three colours 1 to
                // 3 differ by 2.
                const bool wide = m.imlast1 - m.imfirst1 >= 3;
                if (rgb && wide) {
                    fx2fx_box({"NOTE: You specified that the input file contains more",
                               "      than three images (a red, a green and a blue one)",
                               "      So the output file names will be <rootname><number>."},
                              "INFO");
                }
                // Several inputs normally lead to numbered outputs. The exception is TIFF_RGB with
                // a given range of at most three images: these merge into one picture, so 1 to 3
                // goes to the single file question below, while 1 to 6 is numbered.
                if ((r.imexport_2d_mult || r.import_many_files) && (!rgb || !given || wide)) {
                    ask_numbered_files(r, "OUT2D_MULT", "Output rootname, NO loc#s (NO ext.)",
                                       fx2fx_begins(name, "MRC") ? "Extension of the output file [mrcs]"
                                                                 : "Extension of the output file [?]",
                                       fx2fx_begins(name, "MRC") ? "OUT2D_MULT_MRC_EXTENSION" : "OUT2D_MULT_EXTENSION",
                                       source);
                } else {
                    // Three images that become one colour image are one output image too.
                    if (!r.imexport_2d && !(rgb && r.rgb_single)) throw ExportFileFailure{"**ERROR: Missing 2D image export option"};
                    // The arrangement chosen earlier may have been a set of image files; as only
                    // one file is written here, the flag has to be taken back.
                    r.exp_to_many_files = false;
                    if (!open_ext) {
                        try {
                            ask_file("Output image file (NO ext.) [?]", r.file_export, ext_code, first, last,
                                     "OUT2D_NO_EXTENSION", source, 0, korvex ? std::function<bool(std::string&)>() : add);
                        } catch (const extension_failure&) {
                            // An extension that cannot be added is turned into the common failure
                            // type, so the user sees the same kind of box as for the other
                            // failures.
                            throw ExportFileFailure{"**ERROR: Cannot append extension #3"};
                        }
                    } else {
                        ask_file("Output image file, NO loc#s (WITH exten.) [?]", r.file_export, ext_code, first, last,
                                 "OUT2D_WITH_EXTENSION", source, 0);
                    }
                    // The question asks for a name without locations, so output starts and ends at
                    // image 1.
                    r.imfirst2 = 1;
                    r.imlast2 = 1;
                }
            } else {
                throw ExportFileFailure{"**ERROR: No 2D image export option available"};
            }
        } else if (r.mode_is_3d) {
            uib_write_bline();
            const bool volume_shape = r.exp_format_3d || r.exp_format_3d_mult;
            const bool section_shape = r.exp_format_2d || r.exp_format_2d_mult;
            // called_by_fsc changes only the wording of the question and the file kind handed to
            // ask_file; the name is stored in the same way.
            const std::string_view known_question =
                r.called_by_fsc ? "Output KORVEX 3D = FSC input file (NO ext.)" : "Output 3D file, NO loc#s (NO ext.)";
            const std::string_view file_kind = r.called_by_fsc ? "FX2FX_OUTPUT_VOLUME" : "";
            // Asks for one volume file or one stack of volumes. With an open extension the user
            // types it as part of the name; otherwise the known one is added, except for KORVEX.
            auto volume_file = [&](std::string_view open_question, std::string_view open_code,
                                   std::string_view known_code) {
                if (open_ext) {
                    ask_file(open_question, r.file_export, ext_code, r.imfirst2, r.imlast2, open_code, source, 0);
                } else {
                    try {
                        ask_file(known_question, r.file_export, ext_code, r.imfirst2, r.imlast2, known_code, source, 0,
                                 korvex ? std::function<bool(std::string&)>() : add, file_kind);
                    } catch (const extension_failure&) {
                        throw ExportFileFailure{"**ERROR: Cannot append extension #1"};
                    }
                }
            };
            const std::string_view root_q = "Output rootname, NO loc#s (NO ext.) [?]";
            const std::string_view ext_q = "Extension of the output files [?]";
            if (!r.imexport_3d_mult) {
                if (!r.imexport_3d)
                    throw ExportFileFailure{"**ERROR: No correct 3D import option (neither single nor multiple 3D)"};
                // Volume output is tested before section output. A single volume thus gets one
                // file name, and only section output needs a root name and numbers.
                if (volume_shape) {
                    volume_file("Output 3D file, NO loc#s (WITH extension) [?]", "OUT3D_SINGLE3D_WITH_EXTENSION",
                                "OUT3D_SINGLE3D_NO_EXTENSION");
                } else if (section_shape) {
                    ask_numbered_files(r, "OUT3D_2D", root_q, ext_q, "OUT3D_2D_EXTENSION", source);
                } else {
                    throw ExportFileFailure{"**ERROR: No output option available to store the 3D volume"};
                }
            } else if (r.exp_format_3d_mult) {
                // For a set of volumes the flags decide: exp_format_3d_mult means one file for all
                // of them, while exp_format_3d means one numbered file per volume.
                volume_file("Output 3D file (WITH extension) [?]", "OUT3D_MULT3D_WITH_EXT", "OUT3D_MULT3D_NO_EXT");
            } else if (r.exp_format_3d) {
                ask_numbered_files(r, "OUT3D_MULT3D_3D", root_q, ext_q, "OUT3D_MULT3D_3D_EXTENSION", source);
            } else if (section_shape) {
                ask_numbered_files(r, "OUT3D_MULT3D_2D", root_q, ext_q, "OUT3D_MULT3D_2D_EXTENSION", source);
            } else {
                throw ExportFileFailure{"**ERROR: No output option available to store the 3D volumes"};
            }
        } else {
            throw ExportFileFailure{"**ERROR: Neither 3D or 2D export optiom available"};
        }
    } catch (const ExportFileFailure& f) {
        // Both handlers return at once, so the range check at the end is skipped and file names
        // already entered stay in the run.
        error_line_box(f.message, "ASK_EXPORT_FILES");
        error = 1;
        return;
    } catch (const extension_failure&) {
        // Catches what the inner handlers do not cover, such as an extension failure while asking
        // for the name of a 2D stack.
        error_line_box("**ERROR: Cannot append extension #3", "ASK_EXPORT_FILES");
        error = 1;
        return;
    }
    // Puts the output range in order for the caller: the first location is at least 1 and the last
    // is not before the first. So 0,0 becomes 1,1 and 5,2 becomes 5,5.
    if (r.imfirst2 < 1) r.imfirst2 = 1;
    if (r.imlast2 < r.imfirst2) r.imlast2 = r.imfirst2;
}

// ---- Export additions -------------------------------------------------------------------------------

void ask_exp_add(Fx2fxRun& r, std::int64_t& error) {
    (void)error;  // not changed here
    // The steps below depend on the import and export format names and are independent of each
    // other, except that the header check for MRC comes before the pixel size question and can
    // make it unnecessary.
    const std::string& exp = r.name_export;
    const std::string& imp = r.name_import;
    // An MRC file whose header states one voxel size supplies it as a CCP4 map does; the header
    // of a single import file is looked at here, files of a set or list are not.
    double header_size = 0.0;
    // The header is read last in this chain of conditions, so the file is looked at only if all
    // the other tests have passed. MRC_FEI needs its own exclusion because it also begins with
    // MRC.
    if (r.pixsize_header && !r.pixsize_avail && fx2fx_begins(imp, "MRC") && !fx2fx_begins(imp, "MRC_FEI") &&
        !r.import_many_files && !r.get_import_files_from_list &&
        mrc_header_voxel_size(r.file_import, imp, r.mode_is_3d, header_size)) {
        r.pixsize_avail = true;
    }
    // Asks only if the size is still unknown after the header check. SITUS, MRC_FEI and the route
    // from TIFF_FABOSA to KORVEX are left out by name.
    if (r.pixsize_header && !r.pixsize_avail && !fx2fx_begins(imp, "SITUS") && !fx2fx_begins(imp, "MRC_FEI") &&
        !(fx2fx_begins(exp, "KORVEX") && fx2fx_begins(imp, "TIFF_FABOSA"))) {
        double size = r.import_head.rword(kCarriedPixelSize);
        bool use = false;
        // pixsize_avail is false whenever this point is reached, so the call asks for the size,
        // sets use to true and does not get to the question about conflicts.
        ask_import_pixel_size(r.pixsize_avail, size, r.mode_is_3d, use);
        r.import_head.set_rword(kCarriedPixelSize, size);
        // The carried header holds real words, so the yes or no is stored as 1.0 or 0.0.
        r.import_head.set_rword(kCarriedPixelSizeUse, use ? 1.0 : 0.0);
    }
    if (fx2fx_begins(exp, "FORMAT")) {
        std::int64_t unused = 0;
        ask_format_export(r.fmt_exp, unused);
        // FORMAT output accepts all four data types, and the three integer kinds are marked BOTH
        // for their sign.
        r.exp_pack = r.exp_intg = r.exp_long = r.exp_real = true;
        for (std::string* s : {&r.exp_pack_sign, &r.exp_intg_sign, &r.exp_long_sign}) put_text(*s, "BOTH");
    }
    if (fx2fx_begins(exp, "SPIDER")) {
        ask_export_cpu(r.i_export_cpu);
        r.import_head.set_rword(kCarriedSpiderCpu, static_cast<double>(r.i_export_cpu));
    }
    if (fx2fx_begins(exp, "X-PLOR")) ask_xplor_cell(r.import_head);
}

// Gets the size by repeating the question until the check no longer asks for another try, then
// settles whether the typed value or the header value wins. mode_is_3d changes only the wording
// and the question codes.
void ask_import_pixel_size(const bool& pixsize_avail, double& size, const bool& mode_is_3d, bool& use) {
    std::string source = fx2fx_help_source();
    const std::string_view question = mode_is_3d ? "Voxel size (in Angstrom) [1]" : "Pixel size (in Angstrom) [1]";
    const std::string code = mode_is_3d ? "VOXEL_SIZE" : "PIXEL_SIZE";
    for (;;) {
        ask_real(question, size, code, source);
        std::int64_t changed = 0;
        bool again = false;
        uib_check_min_real(size, 1, code, 0.0, 1.0, changed, again);
        if (!again) break;
    }
    if (!pixsize_avail) {
        // With no size in the header there can be no conflict, so the typed value is used without
        // a second question.
        use = true;
        return;
    }
    const std::string use_code = mode_is_3d ? "USE_THIS_VOXEL_SIZE" : "USE_THIS_PIXEL_SIZE";
    for (;;) {
        std::string choice = fx2fx_ask_option("In case of conflicts, use which pixel size",
                                              {"HEADER_VALUE", "VALUE_SPECIFIED"}, "HEADER_VALUE", use_code, source);
        const std::int64_t hit = match_option(choice, {"HEADER_VALUE", "VALUE_SPECIFIED"});
        if (hit >= 0) {
            // The index follows the option list: 0 is HEADER_VALUE, 1 is VALUE_SPECIFIED.
            use = hit == 1;
            return;
        }
        bool again = false;
        fx2fx_option_error(choice, use_code, "HEADER_VALUE", again);
        // use keeps the value the caller gave it, so callers should initialise it, as ask_exp_add
        // does with false.
        if (!again) return;
    }
}

// Stores the cell as six consecutive words from kCarriedXplorCell: three lengths, then three
// angles. Readers of the header depend on this order.
void ask_xplor_cell(FormatHeaderBuffer& head) {
    std::string source = fx2fx_help_source();
    double a = 50.0, b = 50.0, c = 50.0;
    std::string q = fixed("Cell constants in Angstrom [50,50,50]", kUibQuestionLength);
    input_r(q, a, b, c, 3, source, "CELL_CONST");
    head.set_rword(kCarriedXplorCell, a);
    head.set_rword(kCarriedXplorCell + 1, b);
    head.set_rword(kCarriedXplorCell + 2, c);
    // The same three variables now take the angles, so the lengths must already be in the header
    // at this point.
    a = b = c = 90.0;
    q = fixed("Cell angles in Angstrom [90,90,90]", kUibQuestionLength);
    input_r(q, a, b, c, 3, source, "CELL_ANG");
    head.set_rword(kCarriedXplorCell + 3, a);
    head.set_rword(kCarriedXplorCell + 4, b);
    head.set_rword(kCarriedXplorCell + 5, c);
}

// ---- Export header values ---------------------------------------------------------------------------

namespace {

// An option question asked until it is answered with one of its options (the index) or the layer
// does not ask again (-1).
std::int64_t ask_source_option(std::string_view question, std::string_view code, std::string_view default_option,
                               std::initializer_list<std::string_view> options, std::string& source) {
    for (;;) {
        std::string choice = fx2fx_ask_option(question, options, default_option, code, source);
        const std::int64_t hit = match_option(choice, options);
        // The index counts in the order of the options passed in, and the callers compare it with
        // fixed numbers. Reordering or inserting an option means changing those comparisons too.
        if (hit >= 0) return hit;
        bool again = false;
        fx2fx_option_error(choice, std::string(code), std::string(default_option), again);
        if (!again) return -1;
    }
}

// The text file of values: must exist (asked again otherwise).
void ask_list_file(std::string_view question, std::string_view code, std::string& name, std::string& source) {
    // The list is read as a whole file, so the locations that ask_file returns are dropped.
    std::int64_t first = 0, last = 0;
    ask_file(question, name, "!EDIT!", first, last, code, source, 10);
}

}  // namespace

// First settles where image titles come from, for all export formats, then for KORVEX asks about
// defocus, microscope values and identification numbers. Each group has the same pattern: none, a
// list file if there are several images, or typed values. An abandoned question returns -1,
// matches no branch and leaves that group's settings unchanged.
void ask_export_header_values(Fx2fxRun& r) {
    std::string source = fx2fx_help_source();
    const bool several = r.imexport_2d_mult || r.import_many_files;

    if (r.set_text_head) {
        const std::int64_t hit =
            several ? ask_source_option("How to get the image names/titles", "NAME_OPTION_MULT", "NAME_OF_IMPORT_FILES",
                                        {"NAME_OF_IMPORT_FILES", "FX2FX_NAME_OF_IMPORT_FILES", "FILE_OF_NAMES",
                                         "INTERACTIVE"},
                                        source)
                    : ask_source_option("How to get the image name/title", "NAME_OPTION_SINGLE", "NAME_OF_IMPORT_FILES",
                                        {"NAME_OF_IMPORT_FILES", "FX2FX_NAME_OF_IMPORT_FILES", "INTERACTIVE"}, source);
        // The list for several images has FILE_OF_NAMES in third place, which moves INTERACTIVE
        // from index 2 to 3.
        const std::int64_t interactive = several ? 3 : 2;
        if (hit == 0) {
            // Each branch sets all three flags, so at most one title source is active, also when
            // the questions are gone through again.
            r.set_text_head_file = true, r.set_text_head_fx2fx = false, r.get_text_head_from_list = false;
        } else if (hit == 1) {
            r.set_text_head_fx2fx = true, r.set_text_head_file = false, r.get_text_head_from_list = false;
        } else if (several && hit == 2) {
            r.get_text_head_from_list = true, r.set_text_head_file = false, r.set_text_head_fx2fx = false;
            ask_list_file("Text file with image names (WITH ext.) [my_names.txt]", "NAME_TEXT_FILE",
                          r.filename_list_text_head, source);
        } else if (hit == interactive) {
            // With all three flags off, the typed text in text_head_user is the remaining source
            // of the title.
            r.set_text_head_file = r.set_text_head_fx2fx = r.get_text_head_from_list = false;
            const std::string name = ask_text("Image name", "IMAGE_NAME", source, kFormatTextLength, false);
            r.text_head_user = name;
        }
    }

    // The values that follow are asked for KORVEX output only; for other formats their settings
    // stay as they are.
    if (!fx2fx_begins(r.name_export, "KORVEX")) return;
    uib_write_bline();
    if (!fx2fx_ask_yes_no("Set additional output header values (EM etc.) [YES]", "SET_HEADER_VALUES_WANTED", source))
        return;

    // Defocus.
    {
        const std::int64_t hit =
            several ? ask_source_option("How to get the defocus values", "DEFOCUS_OPTION_MULT", "FILE_OF_DEFOCUS_VALUES",
                                        {"NO_DEFOCUS_VALUES_WANTED", "FILE_OF_DEFOCUS_VALUES", "INTERACTIVE"}, source)
                    : ask_source_option("How to get the defocus values", "DEFOCUS_OPTION_SINGLE", "INTERACTIVE",
                                        {"NO_DEFOCUS_VALUES_WANTED", "INTERACTIVE"}, source);
        if (hit == 0) {
            r.set_defocus = r.get_defocus_from_list = false;
        } else if (several && hit == 1) {
            // Index 1 means the list file only when there are several images. For a single image
            // the list is shorter and 1 is INTERACTIVE, which is why several is tested along with
            // the index.
            r.set_defocus = r.get_defocus_from_list = true;
            ask_list_file("Text file with defocus values (WITH ext.) [my_defocus.txt]", "DEFOCUS_TEXT_FILE",
                          r.filename_list_defocus, source);
        } else if (hit >= 0) {
            // Reached with index 2 for several images or 1 for a single one; the same typed values
            // then serve the whole run.
            r.set_defocus = true, r.get_defocus_from_list = false;
            r.defocus1 = r.defocus2 = r.defangle = 0.0;
            std::string q = fixed("Defocus 1, 2 (Angstrom), defocus angle [9000]", kUibQuestionLength);
            input_r(q, r.defocus1, r.defocus2, r.defangle, 1, source, "DEFOCUS_VALUES");
            // An angle has a meaning only together with a second defocus, so an entry of 9000, 0,
            // 45 is kept as 9000, 0, 0.
            if (r.defocus2 == 0.0) r.defangle = 0.0;
        }
    }

    // Microscope parameters.
    {
        const std::int64_t hit =
            several ? ask_source_option("How to get the EM parameters", "EM_OPTION_MULT", "INTERACTIVE",
                                        {"NO_EM_VALUES_WANTED", "FILE_OF_EM_VALUES", "INTERACTIVE"}, source)
                    : ask_source_option("How to get the EM parameters", "EM_OPTION_SINGLE", "INTERACTIVE",
                                        {"NO_EM_VALUES_WANTED", "INTERACTIVE"}, source);
        if (hit == 0) {
            r.set_em = r.get_em_from_list = false;
        } else if (several && hit == 1) {
            r.set_em = r.get_em_from_list = true;
            ask_list_file("Text file with EM values (WITH ext.) [my_em_values.txt]", "EM_TEXT_FILE", r.filename_list_em,
                          source);
        } else if (hit >= 0) {
            r.set_em = true, r.get_em_from_list = false;
            double kv = 300.0;
            ask_real("Microscope acceleration voltage (kV) [300]", kv, "VOLTAGE", source);
            // The question is in kilovolts but the run keeps volts: 300 becomes 300000.
            r.voltage = kv * 1000.0;
            r.focal_distance = 3.4;
            ask_real("Focal distance of objective in mm [3.4]", r.focal_distance, "FOCAL_DISTANCE", source);
            r.sph_aberration = 2.7;
            ask_real("Spherical aberration (mm) [2.7]", r.sph_aberration, "SPHERICAL_ABERRATION", source);
            // An entry of exactly zero is replaced by a tiny value, so the stored aberration
            // differs from zero.
            if (r.sph_aberration == 0.0) r.sph_aberration = 0.00001;
            r.obj_aperture = 120.0;
            ask_real("Objective aperture (micrometer) [120]", r.obj_aperture, "OBJECTIVE_APERTURE", source);
        }
    }

    // Micrograph identification number.
    {
        const std::int64_t hit =
            several ? ask_source_option("How to get the micrograph identification numbers", "MIDENT_OPTION_MULT",
                                        "FILE_OF_NUMBERS", {"NO_NUMBERS_WANTED", "FILE_OF_NUMBERS", "INTERACTIVE"},
                                        source)
                    : ask_source_option("How to get the micrograph identification number", "MIDENT_OPTION_SINGLE",
                                        "INTERACTIVE", {"NO_NUMBERS_WANTED", "INTERACTIVE"}, source);
        if (hit == 0) {
            // The number is reset as well, so one typed earlier does not linger once numbers are
            // declined.
            r.set_mident = false, r.mnumber = 0, r.get_mident_from_list = false;
        } else if (several && hit == 1) {
            r.set_mident = r.get_mident_from_list = true;
            ask_list_file("Text file with numbers (WITH ext.) [my_numbers.txt]", "MIDENT_TEXT_FILE",
                          r.filename_list_mident, source);
        } else if (hit >= 0) {
            r.set_mident = true, r.get_mident_from_list = false;
            ask_int("Micrograph identification number [0]", r.mnumber, "MNUMBER", source);
        }
    }
}

}  // namespace kx
