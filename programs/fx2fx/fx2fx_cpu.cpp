// The byte-order determination of foreign import files.
#include <functional>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"
#include "formats/em_clib.h"
#include "formats/em_dm_lib.h"
#include "formats/em_mrc_lib.h"
#include "formats/em_smv_clib.h"
#include "fx2fx/em_uib_lib.h"
#include "fx2fx/fx2fx_dispatch.h"

namespace kx {

namespace {

// Only these three codes count as a determined byte order; any other value left in import_cpu
// sends get_import_cpu to its fallback at the end.
bool valid_code(std::int64_t code) {
    return code == kRealTypeVax || code == kRealTypeLittleEndian || code == kRealTypeBigEndian;
}

void error_lines(std::string_view first, std::string_view second = {}) {
    write_empty(6);
    write_free(6, std::string(first));
    if (!second.empty()) write_free(6, std::string(second));
}

}  // namespace

void get_import_cpu(std::int64_t& unit, std::string& name_import, std::int64_t& import_cpu, const bool& first_call,
                    const bool& check_loop, const bool& interactive, const bool& gui_wrapper, std::int64_t& ierr) {
    // Holds the code the caller passed in, saved on every call but the first, so that a later file
    // can fall back on the byte order of the one before.
    static std::int64_t previous = 0;
    ierr = 0;
    std::int64_t host = 0;
    float_type(host);
    // A reference, not a copy: when the guess below rewrites name_import, all later tests on n see
    // the new variant name.
    const std::string& n = name_import;

    // The MRC variant from the file itself.
    const bool guess = format_is(n, "MRC_FEI") || format_is(n, "MRC_UNKNOWN");
    // format_is compares beginnings, so this also takes names such as MRC_IMOD_OLD. guess was
    // computed before the name could change and therefore still tells afterwards which of the two
    // routines ran.
    if (guess || format_is(n, "MRC_IMOD")) {
        std::int64_t status = 0;
        if (guess) {
            mrc_guess(unit, name_import, first_call, status);
        } else {
            imod_guess(unit, name_import, status);
        }
        if (status != 0) {
            error_lines(guess ? "**ERROR: Input file is not a standard MRC, FEI or IMOD MRC file (GET_IMPORT_CPU)"
                              : "**ERROR: Input file is not a standard IMOD MRC file (GET_IMPORT_CPU)");
            ierr = 1;
            return;
        }
        // Has to be refused here: the name also begins with MRC_IMOD, so further down it would be
        // probed like an ordinary MRC 2000 file.
        if (format_is(n, "MRC_IMOD_BINARY")) {
            error_lines("**ERROR: Input file is a IMOD binary file which cannot be converted", "         (GET_IMPORT_CPU)");
            ierr = 1;
            return;
        }
        if (format_is(n, "MRC_UNKNOWN")) {
            error_lines(guess ? "**ERROR: Cannot guess the type of the MRC file(GET_IMPORT_CPU)"
                              : "**ERROR: Cannot guess the type of the IMOD file(GET_IMPORT_CPU)");
            ierr = 1;
            return;
        }
    }
    // Must come before the probes, because they write their result into the same import_cpu.
    if (!first_call) previous = import_cpu;

    using Probe = std::function<void(std::int64_t&, std::int64_t&)>;  // code, status
    // Runs one probe directly on import_cpu. A failure writes the message and sets ierr but cannot
    // leave the outer function, which is why ierr is tested again after the chain of formats.
    auto probe_with = [&](const Probe& probe, std::string_view message) {
        std::int64_t status = 0;
        probe(import_cpu, status);
        if (status != 0) {
            error_lines(message);
            ierr = 1;
        }
    };
    // Adapts a routine taking unit, code and status to the two-argument Probe. The pointer p is
    // captured by value because it is a parameter of this lambda and is gone when the probe runs;
    // unit outlives the probe and is captured by reference.
    auto plain = [&](void (*p)(const std::int64_t&, std::int64_t&, std::int64_t&)) {
        return [&unit, p](std::int64_t& code, std::int64_t& status) { p(unit, code, status); };
    };
    // The first matching beginning wins. A format without a branch here keeps the import_cpu it
    // came with, and the validity test after the chain decides whether that value is usable.
    if (format_is(n, "CCP4")) {
        probe_with(plain(ccp4_cpu), "**ERROR: Cannot get CCP4 machine stamp (GET_IMPORT_CPU)");
    } else if (format_is(n, "MRC_IMOD_OLD") || format_is(n, "MRC_OLD")) {
        // Tested before MRC_IMOD, which is the beginning of MRC_IMOD_OLD and would otherwise take
        // the old files to the wrong probe.
        probe_with(plain(mrc_old_cpu), "**ERROR: Cannot find out OLD-MRC CPU tpye (GET_IMPORT_CPU)");
    } else if (format_is(n, "MRC_2000") || format_is(n, "MRC_IMOD")) {
        probe_with(plain(mrc_2000_cpu), "**ERROR: Cannot get MRC 2000 machine stamp (GET_IMPORT_CPU)");
    } else if (format_is(n, "MRC_FEI")) {
        probe_with(plain(mrc_fei_cpu), "**ERROR: Cannot get FEI-MRC machine stamp (GET_IMPORT_CPU)");
    } else if (format_is(n, "DM2")) {
        // The byte order follows from the format alone, so nothing is read from the file.
        import_cpu = kRealTypeBigEndian;
    } else if (format_is(n, "DM3") || format_is(n, "DM4")) {
        // The version at offset 0 decides where the byte-order word lies (offset 8 or 12).
        probe_with(plain(dm34_version_cpu), "**ERROR: Cannot get Digital Micrograph machine stamp (GET_IMPORT_CPU)");
    } else if (format_is(n, "EM")) {
        probe_with(plain(em_cpu), "**ERROR: Cannot get EM machine stamp (GET_IMPORT_CPU)");
    } else if (format_is(n, "FEI_R")) {
        import_cpu = kRealTypeLittleEndian;
    } else if (format_is(n, "FORMAT") || format_is(n, "JPEG") || format_is(n, "KONTRON")) {
        import_cpu = host;
    } else if (format_is(n, "MD")) {
        probe_with(plain(mdpp_cpu), "**ERROR: Cannot get MDPP machine stamp (GET_IMPORT_CPU)");
    } else if (format_is(n, "ME")) {
        import_cpu = host;
    } else if (format_is(n, "PGM")) {
        import_cpu = kRealTypeBigEndian;
    } else if (format_is(n, "PIF")) {
        probe_with(plain(pif_cpu), "**ERROR: Cannot get PIF machine stamp (GET_IMPORT_CPU)");
    } else if (format_is(n, "PRO")) {
        probe_with(plain(protomo_cpu), "**ERROR: Cannot get PROTOMO machine stamp (GET_IMPORT_CPU)");
    } else if (format_is(n, "V") || format_is(n, "RAWIV") || format_is(n, "SH")) {
        import_cpu = kRealTypeBigEndian;
    } else if (format_is(n, "SITUS")) {
        import_cpu = host;
    } else if (format_is(n, "SM")) {
        probe_with(plain(smv_cpu), "**ERROR: Cannot get SMV machine stamp (GET_IMPORT_CPU)");
    } else if (format_is(n, "SP")) {
        // spider_cpu also takes a byte offset and so does not fit plain; 0 is the start of the
        // file, while get_local_import_header passes the offset of a single image.
        probe_with([&unit](std::int64_t& code, std::int64_t& status) { spider_cpu(unit, 0, code, status); },
                   "**ERROR: Cannot get SPIDER machine stamp (GET_IMPORT_CPU)");
    } else if (format_is(n, "SU")) {
        probe_with(plain(suprim_cpu), "**ERROR: Cannot get SUPRIM machine stamp (GET_IMPORT_CPU)");
    } else if (format_is(n, "TIA")) {
        import_cpu = kRealTypeLittleEndian;
    }
    // A failed probe ends here, so a read error never turns into a question or a guessed byte
    // order.
    if (ierr != 0) return;
    if (valid_code(import_cpu)) return;

    // check_loop only silences the texts; the code is chosen in the same way with or without it.
    if (!check_loop) {
        write_empty(6);
        write_free(6, "**WARNING: Cannot find any header information about the");
        write_free(6, "           type of the workstation, which has created");
        write_free(6, "           the input image(s)");
    }
    // The user is asked for the first file only. Later files of an interactive run take the saved
    // code, and a batch run or one under the GUI wrapper takes the code of this machine.
    if (interactive && !gui_wrapper) {
        if (first_call) {
            ask_import_cpu(import_cpu);
        } else {
            if (!check_loop) write_free(6, "           Am trying to use the previous CPU type");
            import_cpu = previous;
        }
    } else {
        if (!check_loop) write_free(6, "           Am trying to use the current CPU type");
        import_cpu = host;
    }
}

}  // namespace kx
