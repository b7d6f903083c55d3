// volcmp's dialogue: reads the program arguments, opens the dialogue and asks, in their fixed
// order, the questions that decide the curve family, the comparison scheme, the files and the
// values of the threshold curves.
#include "volcmp/volcmp_dialogue.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_checks.h"
#include "dialogue/uib_files.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_questions.h"
#include "dialogue/uib_run.h"
#include "dialogue/uib_text.h"
#include "dialogue/uiblib.h"

namespace kx {
namespace {

using uib_text::fixed;
using uib_text::put_text;
using uib_text::trimmed;

// Width of every option, default and answer text handed to the option routines; shorter texts are
// padded with blanks to it.
constexpr std::size_t kOptionLength = 80;
// Number of slots in the option list; the unused ones stay blank. ask_option fills the slots
// without checking this bound, so no question may offer more than twelve options.
constexpr std::size_t kOptionCount = 12;

// The comparison is case-sensitive, and a text shorter than the head never matches, because substr
// merely clips it.
bool begins(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// Callers use this as the end of the run and have no code for a return from it.
[[noreturn]] void volcmp_fatal() {
    errline(kVolcmpShortName);
    stop_process(1);  // errline returns only inside the command shell
}

// One option question; the answer as the option routine returns it, trimmed.
std::string ask_option(std::string_view question, std::initializer_list<std::string_view> options,
                       std::string_view default_option, const std::string& code, std::string& source) {
    std::vector<std::string> list(kOptionCount, std::string(kOptionLength, ' '));
    std::size_t i = 0;
    for (std::string_view o : options) put_text(list[i++], o);
    // The question is copied into a padded string of its own, since the literal behind the view
    // cannot be handed over as a std::string.
    std::string q = fixed(question, kUibQuestionLength);
    std::string choice(kOptionLength, ' ');
    inputop(q, list, fixed(default_option, kOptionLength), choice, source, code);
    std::int64_t n = 0;
    left_text(choice, n);
    return std::string(trimmed(choice));
}

// The option error of a refused answer; returns when the question is to be asked again.
void option_refused(const std::string& choice, const std::string& code, std::string_view default_option) {
    std::string a = fixed(choice, kOptionLength);
    bool redo = false;
    uib_option_error(a, code, fixed(default_option, kOptionLength), redo);
    // Coming back from here therefore means exactly one thing to the callers: go round the loop
    // and ask again.
    if (!redo) volcmp_fatal();
}

bool ask_yes_no(std::string_view question, const std::string& code, std::string& source) {
    std::string q = fixed(question, kUibQuestionLength);
    bool yes = false;
    answer(q, yes, 0, source, code);
    return yes;
}

// The input routine has places for three numbers; one is requested, and the other two variables
// only fill the argument list.
double ask_real(std::string_view question, const std::string& code, std::string& source) {
    std::string q = fixed(question, kUibQuestionLength);
    double v1 = 0, v2 = 0, v3 = 0;
    input_r(q, v1, v2, v3, 1, source, code);
    return v1;
}

// A file question: name and location range; kind 2 asks again until the image pair exists.
void ask_file(std::string_view question, const std::string& code, std::string_view extension,
              std::string_view hint, std::int64_t kind, std::string& name, std::int64_t& first,
              std::int64_t& last, std::string& source) {
    // With kind 0 the loop runs once, as for the curve file, which need not exist yet. Otherwise
    // it repeats for as long as the existence check asks for another answer.
    for (;;) {
        std::string q = fixed(question, kUibQuestionLength);
        // The buffer takes its length from the current name, so the name setting must already have
        // its full fixed length when this is called.
        std::string answer_name(name.size(), ' ');
        bool default_flag = false;
        // The range is cleared on each round, so locations typed with a refused file name do not
        // survive into the next answer.
        first = 0;
        last = 0;
        read_file_all(q, answer_name, fixed(extension, 10), first, last, default_flag, source, code,
                      fixed(hint, 80));
        put_text(name, trimmed(answer_name));
        if (kind == 0) return;
        std::int64_t missing = 0;
        bool again = false;
        uib_check_exist(name, code, kind, missing, again);
        if (!again) return;
    }
}

void ask_image_file(std::string_view question, const std::string& code, std::string& name, std::int64_t& first,
                    std::int64_t& last, std::string& source) {
    ask_file(question, code, "!KX!", "IMPORT_ALL", 2, name, first, last, source);
}

// Chooses the question by THREED_OPERATION and leaves the decoding to volcmp_apply_mode_answer.
// That function changes no setting when it refuses an answer, so asking again starts from the same
// state.
void ask_mode(VolcmpSettings& s, std::string& source) {
    for (;;) {
        std::string code, choice;
        std::string_view def;
        if (s.THREED_OPERATION) {
            code = "MODE";
            def = "FSC/FOURIER-SHELL-CORRELATION";
            choice = ask_option("Mode of operation",
                                {"FSC/FOURIER-SHELL-CORRELATION", "FCI/FOURIER-CROSS-INFORMATION",
                                 "FSPR/FOURIER-SHELL-PHASE-RESIDUAL", "DPR/DIFFERENTIAL-PHASE-RESIDUAL",
                                 "III/INFORMATION-IN-IMAGES"},
                                def, code, source);
        } else {
            code = "MOD2D";
            def = "FOURIER-RING-CORRELATION";
            choice = ask_option("Mode of operation",
                                {"FRC/FOURIER-RING-CORRELATION", "FCI/FOURIER-CROSS-INFORMATION",
                                 "FRPR/FOURIER-RING-PHASE-RESIDUAL", "DPR/DIFFERENTIAL-PHASE-RESIDUAL",
                                 "III/INFORMATION-IN-IMAGES"},
                                def, code, source);
        }
        bool anisotropic = false, fsc = false;
        if (!volcmp_apply_mode_answer(s, choice, anisotropic, fsc)) {
            option_refused(choice, code, def);
            continue;
        }
        // THREED_OPERATION is tested as well because an FSC answer leaves it as it was, so fsc can
        // also be true in a 2D run.
        if (fsc && s.THREED_OPERATION &&
            ask_yes_no("Additional \"anisotropic\" FSC curves wanted [NO]", "ANISOTROPIC_FSC", source)) {
            anisotropic = true;
        }
        // Two ways lead here: an answer beginning "ANI", and a yes to the question above. The
        // first has set no criterion and no curve family, so both are set here; without MODE_FSC,
        // ask_plt would take the DPR branch.
        if (anisotropic) {
            // The criterion reads "FSC/TOP" for either view; the two LOOK_AT flags tell the views
            // apart. As it still begins with "FSC", prefix tests treat it like a plain FSC.
            put_text(s.MODE_CRITERION, "FSC/TOP");
            s.MODE_FSC = s.USE_HALF_BIT_CRITERION = s.TEST_FOR_ANISOTROPIC_RESOLUTION = true;
            s.BETA_LOW_THRESHOLD = 60.0;
            s.LOOK_AT_TOPVIEWS_ANISOTROPIC_FSC = true;
            s.LOOK_AT_SIDEVIEWS_ANISOTROPIC_FSC = false;
            for (;;) {
                const std::string view =
                    ask_option("Look at which view", {"TOP_VIEWS", "SIDE_VIEWS"}, "TOP_VIEWS", "LOOK_AT_TOPVIEWS",
                               source);
                if (begins(view, "T") || begins(view, "S")) {
                    // The second flag is derived from the first, so exactly one view is selected
                    // once the loop ends.
                    s.LOOK_AT_TOPVIEWS_ANISOTROPIC_FSC = begins(view, "T");
                    s.LOOK_AT_SIDEVIEWS_ANISOTROPIC_FSC = !s.LOOK_AT_TOPVIEWS_ANISOTROPIC_FSC;
                    break;
                }
                option_refused(view, "LOOK_AT_TOPVIEWS", "TOP_VIEWS");
            }
        }
        return;
    }
}

// MODE_III decides which set of answers is offered and how they are decoded, so ask_mode must have
// run before this.
void ask_reference(VolcmpSettings& s, std::string& source) {
    for (;;) {
        std::string choice, code;
        std::string_view def;
        if (s.MODE_III) {
            code = "III_REF_OPT";
            def = "CENTROID_IS_REFERENCE";
            choice = ask_option("Mode of reference",
                                {"FIRST_IS_REFERENCE", "CENTROID_IS_REFERENCE", "SUM_HALF_DATASETS"}, def, code,
                                source);
        } else {
            code = "REF_OPT";
            def = "ONE_REFERENCE";
            choice = ask_option("Mode of operation",
                                {"ONE_REFERENCE", "PARALLEL_COMPARISON", "SEQUENTIAL_COMPARISON",
                                 "PAIRS_SEQUENTIAL_COMPARISON", "NO_NORMALIZATION_PARALLEL"},
                                def, code, source);
        }
        if (volcmp_apply_reference_answer(s, choice)) return;
        option_refused(choice, code, def);
    }
}

// Which files are asked for depends on the flags left by ask_mode and ask_reference. Every path
// fills FILENAME1 and its range; only the parallel and one-reference schemes also fill the second
// file.
void ask_files(VolcmpSettings& s, std::string& source) {
    const bool d3 = s.THREED_OPERATION;
    std::int64_t f = 0, l = 0;
    if (s.MODE_III) {
        ask_image_file("Input 2D input images stack", "INPUT_FILE_III", s.FILENAME1, s.I3D_FIRST1, s.I3D_LAST1,
                       source);
        std::string q = fixed("Dimension of sub-images [512,512]", kUibQuestionLength);
        std::int64_t v3 = 0;
        input_i(q, s.IXLP2, s.IYLP2, v3, 2, source, "SUB_IMAGES_SIZES");
        // The question covers two dimensions only, so the third is merely kept from falling below
        // 1.
        s.IZLP2 = std::max<std::int64_t>(1, s.IZLP2);
        q = fixed("Sub-image central position (0,0: centre)", kUibQuestionLength);
        input_i(q, s.IX_COORD, s.IY_COORD, v3, 2, source, "SUB_IMAGES_COORDINATES");
        // The curve family of an III run is settled here, after the mode answer has preset FCI. An
        // FRC answer replaces the criterion but leaves MODE_FCI set, so both family flags are then
        // true and the order of the tests in ask_plt decides.
        for (;;) {
            const std::string m =
                ask_option("Mode of INFORMATION-IN-IMAGES operation", {"FRC", "FCI"}, "FCI", "III_MODE", source);
            if (begins(m, "FRC")) {
                put_text(s.MODE_CRITERION, "FSC");
                s.MODE_FSC = s.USE_HALF_BIT_CRITERION = true;
                return;
            }
            if (begins(m, "FCI")) {
                put_text(s.MODE_CRITERION, "FCI");
                s.MODE_FCI = true;
                return;
            }
            option_refused(m, "III_MODE", "FCI");
        }
    }
    // This also covers NO_NORMALIZATION_PARALLEL, since that answer sets COMPARE_PARALLEL too.
    if (s.COMPARE_PARALLEL) {
        ask_image_file(d3 ? "Input file #1, 3D loc#s [my_3d1]" : "Input file #1, image loc#s [my_img1]",
                       d3 ? "INP_PARA_FILE_1_3D" : "INP_PARA_FILE_1_2D", s.FILENAME1, s.I3D_FIRST1, s.I3D_LAST1,
                       source);
        const std::string code2 = d3 ? "INP_PARA_FILE_2_3D" : "INP_PARA_FILE_2_2D";
        // Only the second file is asked again when the check on equal files objects; the first one
        // and its range stand.
        for (;;) {
            ask_image_file(d3 ? "Input file #2, NO loc#s [my_3d2]" : "Input file #2, NO loc#s [my_img2]", code2,
                           s.FILENAME2, s.I3D_FIRST2, s.I3D_LAST2, source);
            std::int64_t same = 0;
            bool again = false;
            uib_check_same(s.FILENAME1, "3D input file #1", s.FILENAME2, "3D input file #2", code2, same, again);
            if (!again) break;
        }
        // Two zeros mean that no locations were given, so the second file takes the range of the
        // first: with 1 to 5 there, location 1 to 5 is used here as well. If either bound is set,
        // the answer is kept unchanged.
        if (s.I3D_FIRST2 == 0 && s.I3D_LAST2 == 0) {
            s.I3D_FIRST2 = s.I3D_FIRST1;
            s.I3D_LAST2 = s.I3D_LAST1;
        }
    } else if (s.COMPARE_ONE_REFERENCE) {
        ask_image_file(d3 ? "Input file, 3D loc#s [my_3d]" : "Input file, image loc#s [my_img]",
                       d3 ? "INPUT_FILE_ONE_3D" : "INPUT_FILE_ONE_2D", s.FILENAME1, s.I3D_FIRST1, s.I3D_LAST1,
                       source);
        // The reference is a single location: the end of a typed range goes into l and is dropped,
        // so 4 to 7 becomes 4 to 4.
        ask_image_file(d3 ? "Reference file, ONE 3D loc [my_3d,1]" : "Reference file, ONE image loc [my_img,1]",
                       d3 ? "REF_FILE_ONE_3D" : "REF_FILE_ONE_2D", s.FILENAME2, s.I3D_FIRST2, l, source);
        s.I3D_LAST2 = s.I3D_FIRST2;
    } else {
        // The sequential and the pairs scheme both end here, as they work within one file.
        ask_image_file(d3 ? "Input file, 3D loc#s [my_3d]" : "Input file, image loc#s [my_img]",
                       d3 ? "INPUT_FILE_SEQUENTIAL_3D" : "INPUT_FILE_SEQUENTIAL_2D", s.FILENAME1, s.I3D_FIRST1,
                       s.I3D_LAST1, source);
    }
    (void)f;
}

// The tests go from FSC to FCI to phase residual, and whatever is left counts as DPR. FSC has to
// come first, because an III run with FRC curves has MODE_FCI set too.
void ask_plt(VolcmpSettings& s, std::string& source) {
    const bool d3 = s.THREED_OPERATION;
    std::string_view q, code;
    if (s.MODE_FSC) {
        q = d3 ? "Output FSC (PLT) filename [my_fsc]" : "Output FRC (PLT) filename [my_frc]";
        code = d3 ? "PLT_OUT_FSC" : "PLT_OUT_FRC";
    } else if (s.MODE_FCI) {
        q = "Output (PLT) filename [my_fci]";
        code = "PLT_OUT_FCI";
    } else if (s.MODE_PHASE_RESIDUAL) {
        q = d3 ? "Output FSPR (PLT) filename [my_fspr]" : "Output FRPR (PLT) filename [my_frpr]";
        code = d3 ? "PLT_OUT_FSPR" : "PLT_OUT_FRPR";
    } else {
        q = "Output (PLT) filename [my_dpr]";
        code = "PLT_OUT_DPR";
    }
    std::int64_t first = 0, last = 0;  // locations given with the curve file are ignored
    ask_file(q, std::string(code), ".plt", "FSC_OUTPUT_PLT", 0, s.PLTNAME, first, last, source);
}

}  // namespace

// The GUI words are looked for in a left-shifted, capitalised copy, while the 2D words are
// compared with the arguments exactly as passed.
void volcmp_mode_from_arguments(VolcmpSettings& s, std::string_view arg1, std::string_view arg2) {
    std::string up(arg1);
    std::int64_t n = 0;
    left_text(up, n);
    capital(up, n);
    // These defaults are set first, so missing or unknown arguments give a 3D run without the GUI
    // flag.
    s.GUI_RUN = false;
    s.THREED_OPERATION = true;
    if (n > 0 && (begins(up, "GUI_FSC") || begins(up, "FSC_GUI"))) {
        // A GUI run returns at once and stays 3D, whatever the second argument says.
        s.GUI_RUN = true;
        return;
    }
    // Both words of a pair must match: "2D_3D" followed by anything other than "2D_IMAGE..."
    // leaves the run 3D.
    if ((begins(arg1, "2D_3D") && begins(arg2, "2D_IMAGE")) || (begins(arg1, "MOD2D") && begins(arg2, "FRC"))) {
        s.THREED_OPERATION = false;
    }
}

// An answer is known by its first three letters or by a longer stretch of its full name. The full
// names share "FOU", so "FOURIER-RING-CORRELATION", the 2D default, passes every three-letter test
// and is caught by "FOURIER-RING-C". The flags only ever get set here, never cleared, so the
// function expects settings without an earlier mode.
bool volcmp_apply_mode_answer(VolcmpSettings& s, std::string_view a, bool& anisotropic, bool& fsc) {
    anisotropic = fsc = false;
    const std::string_view t = a.substr(0, 3);
    if (s.THREED_OPERATION && t == "ANI") {
        // Only this flag is raised; the caller has to set the criterion and the curve family. In a
        // 2D run the same answer matches no branch and is refused.
        anisotropic = true;
    } else if (t == "FCI" || begins(a, "FOURIER-C")) {
        put_text(s.MODE_CRITERION, "FCI");
        s.MODE_FCI = true;
    } else if (t == "FRC" || begins(a, "FOURIER-RING-C")) {
        put_text(s.MODE_CRITERION, "FRC");
        s.MODE_FSC = s.USE_HALF_BIT_CRITERION = true;
        // A ring criterion turns the run into a 2D one even if it began as 3D, so all later
        // questions use their 2D wording and codes.
        s.THREED_OPERATION = false;
    } else if (t == "FRP" || begins(a, "FOURIER-RING-P")) {
        put_text(s.MODE_CRITERION, "FRPR");
        s.MODE_PHASE_RESIDUAL = true;
        s.THREED_OPERATION = false;
    } else if (t == "FSC" || begins(a, "FOURIER-SHELL-C")) {
        put_text(s.MODE_CRITERION, "FSC");
        s.MODE_FSC = s.USE_HALF_BIT_CRITERION = true;
        // Raised for shell correlation alone, which is what limits the anisotropic question to
        // that mode.
        fsc = true;
    } else if (t == "FSP" || begins(a, "FOURIER-SHELL-P")) {
        put_text(s.MODE_CRITERION, "FSPR");
        s.MODE_PHASE_RESIDUAL = true;
    } else if (t == "DIF" || t == "DPR") {
        put_text(s.MODE_CRITERION, "DPR");
        s.MODE_DPR = true;
    } else if (t == "III" || t == "INF") {
        // III starts out with FCI curves; ask_files may still replace the criterion.
        put_text(s.MODE_CRITERION, "FCI");
        s.MODE_III = s.MODE_FCI = true;
    } else {
        // Leaving here skips PLT_OUTPUT as well, so a refused answer has no effect on the
        // settings.
        return false;
    }
    s.PLT_OUTPUT = true;
    return true;
}

bool volcmp_apply_reference_answer(VolcmpSettings& s, std::string_view a) {
    if (s.MODE_III) {
        if (begins(a, "F")) {
            // This is the one answer that clears the other flags, so it also overrides a centroid
            // preset.
            s.FIRST_IS_REFERENCE = true;
            s.CENTROID_IS_REFERENCE = s.SUM_HALF_DATASETS = false;
        } else if (begins(a, "C")) {
            // SUM_HALF_DATASETS and FIRST_IS_REFERENCE keep the values they had before.
            s.CENTROID_IS_REFERENCE = true;
        } else if (begins(a, "S")) {
            // Summing half datasets implies the centroid reference, so both flags go together.
            s.CENTROID_IS_REFERENCE = s.SUM_HALF_DATASETS = true;
        } else {
            return false;
        }
        return true;
    }
    // One letter is enough for N, O and S, but the two P answers differ only from the third letter
    // on: "PAI" means pairs and "PAR" parallel, while "P" or "PA" is refused.
    if (begins(a, "N")) {
        s.COMPARE_PARALLEL = s.NO_NORMALIZATION = true;
    } else if (begins(a, "O")) {
        s.COMPARE_ONE_REFERENCE = true;
    } else if (begins(a, "PAI")) {
        s.COMPARE_PAIRS = true;
    } else if (begins(a, "PAR")) {
        s.COMPARE_PARALLEL = true;
    } else if (begins(a, "S")) {
        s.COMPARE_SEQUENTIAL = true;
    } else {
        return false;
    }
    return true;
}

// The order of the questions is fixed by their dependencies: the mode decides the reference
// question, both decide the files, and the curve family decides the name of the PLT file and
// whether thresholds are asked for. All questions lie between startuib and enduib and hand on the
// same source string.
void volcmp_dialogue(VolcmpSettings& s) {
    std::string path(kProgramPathLength, ' '), arg1(80, ' '), arg2(80, ' ');
    std::int64_t ierr = 0;
    get_args_of_current_korvex_program(path, arg1, arg2, ierr);
    if (ierr == 0) {
        volcmp_mode_from_arguments(s, trimmed(arg1), trimmed(arg2));
    } else {
        // When the arguments cannot be obtained, the run gets the same state as with no recognised
        // argument.
        s.GUI_RUN = false;
        s.THREED_OPERATION = true;
    }

    const std::string title = std::string(kVolcmpShortName) + " (vs. 28-Aug-2019)";
    std::string source(80, ' ');
    startuib(title, s.ACCUMULATE, s.ITIN, s.ITOUT, "threed:volcmp", source, s.INTERACTIVE);

    ask_mode(s, source);
    ask_reference(s, source);
    // The weighting is asked before ask_files, so an III run gets this question even if it then
    // chooses FRC curves.
    if (s.MODE_III || s.MODE_FCI) {
        s.RADIALLY_WEIGH_FCI_CURVE =
            ask_yes_no("Weigh the FCI curve with the radius [YES]", "RADIALLY_WEIGH_FCI_CURVE", source);
    }
    ask_files(s, source);
    ask_plt(s, source);
    s.CSV_OUTPUT = ask_yes_no("Create additional CSV output file [NO]", "USE_CSV", source);

    // Sigma threshold, point group and filling degree are asked for FSC and FRC runs only; an III
    // run skips them even with FRC curves.
    if (s.MODE_FSC && !s.MODE_III) {
        const std::string code = s.THREED_OPERATION ? "SIGMA_THRESHOLD_3D" : "SIGMA_THRESHOLD_2D";
        for (;;) {
            s.SIGMA_THRESHOLD = ask_real(s.THREED_OPERATION ? "Threshold for FSC curve (sigma) [3.]"
                                                            : "Threshold for FRC curve (sigma) [3.]",
                                         code, source);
            std::int64_t changed = 0;
            bool again = false;
            uib_check_minmax_real(s.SIGMA_THRESHOLD, 1, code, 1.0, 4.0, changed, again);
            if (!again) break;
        }
        // The limits handed to the check start at 1.0, so an answer such as 1.5 can come through;
        // it is raised to 2.0 with a warning, while 2.0 itself stays.
        if (s.SIGMA_THRESHOLD < 2.0) {
            uib_write_itout("**WARNING: Threshold value < 2 set to 2", 1, 1, "WARNING");
            s.SIGMA_THRESHOLD = 2.0;
        }
        // Ring correlation gets C1 without a question, because the point group is asked for 3D
        // volumes.
        if (begins(s.MODE_CRITERION, "FRC")) {
            put_text(s.POINTGROUP, "C1");
        } else {
            std::int64_t perr = 0;
            uib_ask_point_group(s.ITOUT, "Point-group symmetry of the 3D volumes", s.POINTGROUP, perr);
            if (perr != 0) volcmp_fatal();
        }
        s.FILL_DEGREE = ask_real("Filling degree [.66]", "FILL_DEGREE", source);
        // A value above 1 is taken as a percentage, so 66 becomes 0.66. Exactly 1 stays a full
        // degree, and 1.5 would become 0.015.
        if (s.FILL_DEGREE > 1.0) s.FILL_DEGREE /= 100.0;
    }
    // A zero is stored as it is; the question describes it as a request to read the size from the
    // header, and nothing is looked up here.
    s.ANGSTROM_PER_VOXEL = s.THREED_OPERATION
                               ? ask_real("Voxel size in Angstroms (0:read header) [1]", "ANGSTROM_PER_VOXEL", source)
                               : ask_real("Pixel size in Angstroms (0:read header) [1]", "ANGSTROM_PER_PIXEL", source);
    s.FULL_OUT = ask_yes_no("Graphics output also in terminal window [NO]", "FULL_OUT", source);
    enduib();
}

}  // namespace kx
