// The conversion run of fx2fx, after the dialogue.
#include "fx2fx/fx2fx_convert.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <new>
#include <optional>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>

#include "base/huge_page_allocator.h"
#include "base/io_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uib_text.h"
#include "dialogue/uiblib.h"
#include "dialogue/zuno_project_lib.h"
#include "formats/em_bh_stem_lib.h"
#include "formats/em_dm_lib.h"
#include "formats/em_formatted_lib.h"
#include "formats/em_jpeg_clib.h"
#include "formats/em_medipix_lib.h"
#include "formats/em_mrc_lib.h"
#include "formats/em_pgm_clib.h"
#include "formats/em_ps_lib.h"
#include "formats/em_situs_lib.h"
#include "formats/em_xplor_lib.h"
#include "formats/em_tiff_clib.h"
#include "fx2fx/fx2fx_dispatch.h"
#include "fx2fx/fx2fx_header.h"
#include "fx2fx/fx2fx_types.h"
#include "imagefile/idat_lib.h"
#include "imagefile/imagedata_lib.h"
#include "imagefile/imagelib.h"
#include "imagefile/imageio_old_lib.h"
#include "imagefile/pairfile_lib.h"
#include "inc2d/dadadulib.h"
#include "inc3d/3d_dadadulib.h"
#include "inc3d/3d_threedlib.h"
#include "inc3d/inc3d_io_lib.h"

namespace kx {

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kMaxImageSize = 65536;

using uib_text::fixed;
using uib_text::is_blank;
using uib_text::upper;
std::string trimmed(std::string_view text) { return std::string(uib_text::trimmed(text)); }
std::string num(std::int64_t v) { return std::to_string(v); }

void say(const std::string& line) { write_free(6, line); }
void gap() { write_empty(6); }
void file_line(const std::string& file) { say("         File = " + trimmed(file)); }

// ---- History log ---------------------------------------------------------------------------------

struct HistoryLog {
    std::string file;
    std::int64_t unit = 0;
    std::int64_t lines = 0;
};
HistoryLog history;

void history_open(const std::string& date, const std::string& time) {
    // date dd-mm-yyyy, time hh:mm:ss
    const std::string ymd = date.substr(6, 4) + date.substr(3, 2) + date.substr(0, 2);
    const std::string hms = time.substr(0, 2) + time.substr(3, 2) + time.substr(6, 2);
    history.file = "fx2fx_" + ymd + "_" + hms + ".log";
    history.lines = 0;
    std::int64_t unit = 61;
    std::int64_t ierr = 0;
    // A log of that name is another run's (started in the same second here): it is neither
    // overwritten nor, at the end, deleted; this run then logs as when its log cannot be opened.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(history.file, ec))) {
        ierr = 1;
    } else {
        open_text(unit, history.file, "UNKNOWN", false, true, ierr);
    }
    history.unit = ierr == 0 ? unit : 0;
    const std::vector<std::string> title = {
        "", "FX2FX HISTORY", "-------------", "", "Date: " + date.substr(0, 2) + "." + date.substr(3, 2) + "." + date.substr(6, 4),
        "Time: " + time.substr(0, 8), "", "Files correctly used before error exit:", ""};
    for (const std::string& line : title) {
        if (history.unit != 0) {
            std::int64_t ios = 0;
            write_line(history.unit, line, ios);
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
}

void history_line(const std::string& file, const char* what) {
    if (history.unit == 0) return;
    std::int64_t ios = 0;
    write_line(history.unit, trimmed(file) + what, ios);
    if (ios != 0) {
        history.unit = 0;
        return;
    }
    ++history.lines;
}

void history_delete() {
    if (history.unit == 0) return;
    std::int64_t ierr = 0;
    close_unit(history.unit, true, ierr);
    history.unit = 0;
}

// ---- The export file left open by an error ---------------------------------------------------------

struct OpenExport {
    bool open = false;
    std::int64_t unit = 0;
    std::string format;
    std::string file;
    bool created = false;        // this run made the file (or pair)
    bool extended = false;       // a suite pair this run extends
    std::int64_t old_locations = 0;
    std::uintmax_t old_header_bytes = 0;   // the extended pair's file lengths before this run
    std::uintmax_t old_data_bytes = 0;
    Idat* head = nullptr;
    // An export that replaces files already there is written under temporary names: each pair is
    // (temporary, file it replaces once the export is complete). Empty when written in place.
    std::vector<std::pair<std::string, std::string>> replaced;
};
OpenExport pending_export;

// The export files this run made and completed (one file per image or volume, or the files of
// the objects before the open one): a run that fails removes them with the open one, since a
// part of the output is no result. Files that were there before the run are never among them.
std::vector<std::string> completed_exports;

bool text_export(std::string_view name) {
    return format_is(name, "FORMAT") || format_is(name, "PGM_P2") || format_is(name, "SITUS") ||
           format_is(name, "X-PLOR") || format_is(name, "POSTSCRIPT");
}

void remove_quietly(const fs::path& p) {
    std::error_code ec;
    fs::remove(p, ec);
}

// Cuts a file back to `bytes` when it has grown beyond them; never makes it longer.
void shorten_quietly(const fs::path& p, std::uintmax_t bytes) {
    std::error_code ec;
    const std::uintmax_t now = fs::file_size(p, ec);
    if (!ec && now > bytes) fs::resize_file(p, bytes, ec);
}

// Closes the export file an error left open; removes it when this run created it, and gives a pair
// this run extended back its old number of locations.
void close_abandoned_export() {
    if (!pending_export.open) return;
    pending_export.open = false;
    const std::string file = trimmed(pending_export.file);
    if (format_is(pending_export.format, "KORVEX")) {
        Idat scratch;
        Idat& head = pending_export.head != nullptr ? *pending_export.head : scratch;
        if (pending_export.extended) {
            std::int64_t ierr = 0;
            update_number_of_2d_images(pending_export.unit, head, pending_export.old_locations, ierr);
        }
        closeim(pending_export.unit, head);
        if (pending_export.created) {
            remove_quietly(file + std::string(kPairHeaderExtension));
            remove_quietly(file + std::string(kPairDataExtension));
        } else if (pending_export.extended) {
            // The locations this run appended go too, so the pair is again what it was.
            shorten_quietly(file + std::string(kPairHeaderExtension), pending_export.old_header_bytes);
            shorten_quietly(file + std::string(kPairDataExtension), pending_export.old_data_bytes);
        }
        return;
    }
    if (text_export(pending_export.format)) {
        std::int64_t ierr = 0;
        close_unit(pending_export.unit, false, ierr);
    } else if (!format_is(pending_export.format, "TIF") && !format_is(pending_export.format, "JPEG") &&
               pending_export.unit != 0) {
        // a failed write has already closed the file and cleared its unit
        close_imfile(pending_export.unit);
    }
    if (pending_export.created) remove_quietly(file);
}

// The export left by an error: closed and removed or restored as above, and the temporaries of
// an export that was to replace existing files removed, so that those files stay as they were.
void abandon_export() {
    close_abandoned_export();
    for (const std::string& file : completed_exports) remove_quietly(file);
    completed_exports.clear();
    for (const auto& member : pending_export.replaced) remove_quietly(member.first);
    pending_export.replaced.clear();
}

// ---- Replacing an existing export file -----------------------------------------------------------
//
// An export that would overwrite a file already there is written under a temporary name in the
// same directory and renamed over that file only once it is complete (for a pair both the header
// and the data file), so a run that fails leaves the old file as it was. Where no safe temporary
// can be made (the file is not a plain writable file, the directory takes no new file, the
// name would be too long), the export is written in place as before.

// The temporary of `dir`: "fx2fx-tmp-<process>-<n>" with each extension, each made exclusively so
// that no other file is taken over. Empty when none could be made.
std::string reserve_temporary(const fs::path& dir, const std::vector<std::string_view>& extensions) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path base = dir / ("fx2fx-tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::vector<std::string> made;
        bool ok = true;
        bool taken = false;  // a file of that name is there: the next number is tried
        for (std::string_view ext : extensions) {
            const std::string name = base.string() + std::string(ext);
            if (static_cast<std::int64_t>(name.size()) > kImfileNameCodes) {
                ok = false;
                break;
            }
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                taken = errno == EEXIST;
                ok = false;
                break;
            }
            ::close(fd);
            made.push_back(name);
        }
        if (ok) return base.string();
        for (const std::string& name : made) remove_quietly(name);
        if (!taken) return {};
    }
    return {};
}

// True when a name stands for a plain, writable file; `real` is then that file.
// Symbolic links are followed, so the link stays and the file it names is replaced.
bool replaceable(const std::string& name, fs::path& real) {
    std::error_code ec;
    real = fs::canonical(name, ec);
    if (ec || !fs::is_regular_file(real, ec) || ec) return false;
    return ::access(real.c_str(), W_OK) == 0;
}

// A member file of a suite pair as the pair layer names it (logical names resolved, the extension
// set); empty when the name takes no extension.
std::string pair_member(const std::string& base, std::string_view ext) {
    std::string resolved(std::max<std::size_t>(8192, 2 * base.size()), ' ');
    lognames(base, resolved);
    lefttext(resolved);
    const std::string file = trimmed(resolved);
    if (file.empty()) return {};
    std::string named(file.size() + 8, ' ');
    std::int64_t ierr = 0;
    name_add_extension(file, named, ext, true, ierr);
    return ierr == 0 ? trimmed(named) : std::string();
}

// Plans the replacement of the existing export `file` (a suite pair when `pair`): on success
// `open_name` is the temporary name to write under and `members` the temporaries with the files
// they replace. False when the export is new or must be written in place.
bool plan_replacement(bool pair, const std::string& file, std::string& open_name,
                      std::vector<std::pair<std::string, std::string>>& members) {
    std::error_code ec;
    if (!pair) {
        fs::path real;
        if (!fs::exists(file, ec) || !replaceable(file, real)) return false;
        const std::string temp = reserve_temporary(real.parent_path(), {""});
        if (temp.empty()) return false;
        fs::permissions(temp, fs::status(real, ec).permissions(), ec);
        open_name = temp;
        members = {{temp, real.string()}};
        return true;
    }
    const std::string header = pair_member(file, kPairHeaderExtension);
    const std::string data = pair_member(file, kPairDataExtension);
    if (header.empty() || data.empty()) return false;
    struct Member {
        std::string_view ext;
        fs::path target;
        bool exists = false;
    };
    Member m[2] = {{kPairDataExtension, data}, {kPairHeaderExtension, header}};
    bool any = false;
    for (Member& x : m) {
        x.exists = fs::exists(x.target, ec);
        if (!x.exists) {
            x.target = fs::absolute(x.target, ec);
            if (ec) return false;
            continue;
        }
        fs::path real;
        if (!replaceable(x.target.string(), real)) return false;
        x.target = real;
        any = true;
    }
    if (!any) return false;
    const fs::path dir = m[1].exists ? m[1].target.parent_path() : m[0].target.parent_path();
    if (fs::weakly_canonical(m[0].target.parent_path(), ec) != fs::weakly_canonical(m[1].target.parent_path(), ec))
        return false;
    const std::string temp = reserve_temporary(dir, {kPairDataExtension, kPairHeaderExtension});
    if (temp.empty()) return false;
    members.clear();
    for (const Member& x : m) {
        const std::string t = temp + std::string(x.ext);
        if (x.exists) fs::permissions(t, fs::status(x.target, ec).permissions(), ec);
        members.emplace_back(t, x.target.string());
    }
    // The pair layer must name the temporaries as they were made.
    if (pair_member(temp, kPairHeaderExtension) != temp + std::string(kPairHeaderExtension) ||
        pair_member(temp, kPairDataExtension) != temp + std::string(kPairDataExtension)) {
        for (const auto& member : members) remove_quietly(member.first);
        members.clear();
        return false;
    }
    open_name = temp;
    return true;
}

// Puts a completed export in place of the files it replaces: each temporary is synced to disk and
// renamed over its file, the data file of a pair before its header. False when that failed.
bool commit_replacement() {
    auto& members = pending_export.replaced;
    for (const auto& member : members) {
        const int fd = ::open(member.first.c_str(), O_RDONLY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!synced) return false;
    }
    while (!members.empty()) {
        if (std::rename(members.front().first.c_str(), members.front().second.c_str()) != 0) return false;
        members.erase(members.begin());
    }
    return true;
}

}  // namespace

[[noreturn]] void fx2fx_conversion_error_exit() {
    // The TIFF and JPEG files open in their libraries are let go first; the export is then removed.
    c_abandon_tiff_files_();
    c_abandon_jpeg_files_();
    abandon_export();
    if (history.unit != 0) {
        if (history.lines == 0) {
            history_delete();
        } else {
            std::int64_t ierr = 0;
            close_unit(history.unit, false, ierr);
            history.unit = 0;
            if (ierr == 0) {
                gap();
                say("**NOTE:  Information on converted files are stored");
                say("         in file : " + history.file);
                gap();
            }
        }
    }
    errline("FX2FX");
    stop_process(1);
}

namespace {

[[noreturn]] void fail() { fx2fx_conversion_error_exit(); }

// ---- An end asked for by a signal -----------------------------------------------------------------
//
// SIGTERM (the front end's Abort), SIGHUP and SIGINT during the conversion only note the signal;
// the conversion stops at the next file or section it starts and ends as a failed run does: the
// outputs it made are removed, a pair it extended is cut back, a file it was to replace stays as it
// was, and the log says that the run was aborted.

volatile std::sig_atomic_t end_signal = 0;

extern "C" void note_end_signal(int signal) { end_signal = signal; }

void arm_end_signals() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = note_end_signal;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}

void stop_if_asked() {
    const int signal = end_signal;
    if (signal == 0) return;
    gap();
    say("**ERROR: The conversion was aborted (signal " + num(signal) + ").");
    say("         The files it wrote are removed.");
    history_line("Conversion aborted (signal " + num(signal) + ")", "");
    fail();
}

// ---- The conversion ----------------------------------------------------------------------------

struct Conversion {
    Fx2fxRun& r;
    FormatHeaderBuffer& imp;
    FormatHeaderBuffer& exp;

    std::string date = std::string(10, ' ');
    std::string time = std::string(10, ' ');

    // Export options the dialogue left in carried words that every foreign reader clears; they are
    // put back before each export header.
    double spider_cpu = 0.0;
    std::array<double, 6> xplor_cell{};
    double pixel_size = 0.0;
    double pixel_size_use = 0.0;

    // List files.
    std::vector<std::string> import_list;
    std::int64_t num_defocus = 0, num_em = 0, num_mident = 0, num_text_head = 0;

    // Passes.
    std::int64_t passes = 1;
    bool check_loop = false;
    std::int64_t first_index = 1, last_index = 1;
    std::int64_t files_found = 0, images_read = 0, objects_written = 0, sections_written = 0;
    std::int64_t export_name_counter = 0;
    std::int64_t icolor_imp = 0, icolor_exp = 0;
    std::int64_t movie_frame = 0;
    bool missing_in_check = false;
    bool warned_missing = false;

    // The Digital Micrograph flavour chosen in the dialogue: each file of a list starts from it,
    // so a name without a typical extension never inherits the flavour of the file before it.
    std::string dm_flavour_chosen;

    // Current input file.
    std::int64_t num1 = 0;
    std::int64_t ipos_imn1 = 0, ipos_read = 0;
    std::string text_head = std::string(kFormatTextLength, ' ');
    std::int64_t ll_local_head = 0, ll_local_head_sum = 0;
    std::int64_t ixlp1 = 0, iylp1 = 0, izlp1 = 0, i4lp1 = 0;
    std::int64_t ix_old = 0, iy_old = 0, iz_old = 0;
    bool have_old_sizes = false;
    bool printout_import = true;
    // The import buffer's counts as the dialogue left them. Writing an export puts the run's totals
    // into these slots, and a file whose header gives no count of its own (raw data, PGM) would
    // take them over: every file starts from these, as the first one did.
    std::int64_t start_izlp = 0, start_i4lp = 0, start_ifol = 0;
    std::string name1 = std::string(80, ' ');
    std::string history1 = std::string(228, ' ');

    // Totals.
    std::int64_t n_file_in_import_set = 0;
    std::int64_t n_object_import_all = 0;
    std::int64_t izlp_imexport = 0, i4lp_imexport = 0, ifol_imexport = 0;

    // Densities and their treatment.
    std::vector<double, HugePageAllocator<double>> dens1;  // a whole export object, on huge pages
    // An object of REAL values that needs no treatment stays as it was read, in single precision:
    // the doubles a read gives are their exact images, so dens1 is filled from them only once a
    // step needs doubles.
    std::vector<float, HugePageAllocator<float, true>> singles1;
    bool held_as_singles = false;
    // The scaling into the export type of an object held in single precision for a grey TIFF (set
    // only while it is held so): the writer applies it as it makes the samples, and a step that
    // takes the object in doubles first.
    std::optional<LinearDensityMap> singles_map;
    std::int64_t buffer_count = 0;  // values of an object, settled by the first file
    std::int64_t is1 = 1;
    std::int64_t imn1 = 0;
    std::int64_t iread_factor = 0;
    double real_scale_factor = 1.0;
    bool conflict_none = false;
    double thresh_min = 0.0, thresh_max = 0.0, shift_value = 0.0;
    bool printout_type = true, printout_scale = true;
    bool shift_note = true, thresh_note = true;
    std::string type_export = std::string(4, ' ');
    bool unsigned_export = false;
    double dens_min = 0, dens_max = 0, dens_avg = 0, dens_sig = 0;
    bool first_object_of_run = true;

    // Export file.
    std::int64_t num2 = 0;
    bool export_open = false;
    std::int64_t ixlp2 = 0, iylp2 = 0, izlp2 = 0;
    std::string status2 = std::string(8, ' ');
    std::int64_t i_object_in_export_file = 0;
    std::int64_t export_files = 0;
    std::int64_t isection = 0, ipage = 0;
    bool packed = false;  // the prepared object is packed into bytes (PostScript)
    std::int64_t last_location_2d = 0;  // the highest location of a suite pair written so far
    std::string name2 = std::string(80, ' ');
    std::string history2 = std::string(228, ' ');
    std::string progdat = std::string(52, ' ');

    Conversion(Fx2fxRun& run) : r(run), imp(run.import_head), exp(run.export_head) {}

    bool volume_export() const { return r.imexport_3d || r.imexport_3d_mult; }
    bool import_3d_format() const { return r.imp_format_3d || r.imp_format_3d_mult; }
    std::int64_t colours() const { return r.exp_colour_2d ? 3 : 1; }
    bool import_is(std::string_view lit) const { return format_is(r.name_import, lit); }
    bool export_is(std::string_view lit) const { return format_is(r.name_export, lit); }

    std::int64_t islot(std::string_view label) const {
        double rv = 0;
        std::int64_t iv = 0;
        get_from_idat(imp.head, label, rv, iv);
        return iv;
    }
    void set_islot(std::string_view label, std::int64_t v) { put_into_idat(imp.head, label, static_cast<double>(v), v); }

    void restore_export_options() {
        imp.set_rword(kCarriedSpiderCpu, spider_cpu);
        for (std::int64_t k = 0; k < 6; ++k) imp.set_rword(kCarriedXplorCell + k, xplor_cell[static_cast<std::size_t>(k)]);
        imp.set_rword(kCarriedPixelSize, pixel_size);
        imp.set_rword(kCarriedPixelSizeUse, pixel_size_use);
    }

    // ---- Start ------------------------------------------------------------------------------

    void open_list(bool wanted, const std::string& name, std::int64_t& unit, const char* message) {
        if (!wanted) return;
        unit = 41;
        std::int64_t ierr = 0;
        open_text(unit, trimmed(name), "OLD", true, true, ierr);
        if (ierr != 0) {
            unit = 0;
            gap();
            say(message);
            file_line(name);
            fail();
        }
    }

    void start() {
        spider_cpu = imp.rword(kCarriedSpiderCpu);
        for (std::int64_t k = 0; k < 6; ++k) xplor_cell[static_cast<std::size_t>(k)] = imp.rword(kCarriedXplorCell + k);
        pixel_size = imp.rword(kCarriedPixelSize);
        pixel_size_use = imp.rword(kCarriedPixelSizeUse);
        start_izlp = islot("IZLP");
        start_i4lp = islot("I4LP");
        start_ifol = islot("IFOL");

        kxdate(date);
        kxtime(time);
        history_open(date, time);

        if (r.get_import_files_from_list) {
            std::int64_t unit = 40;
            std::int64_t ierr = 0;
            open_text(unit, trimmed(r.filename_list_import_files), "OLD", true, true, ierr);
            if (ierr != 0) {
                gap();
                say("**ERROR: Cannot open text file with file names");
                file_line(r.filename_list_import_files);
                fail();
            }
            for (;;) {
                std::string line(512, ' ');
                std::int64_t ios = 0;
                read_line(unit, line, ios);
                if (ios < 0) break;
                if (ios > 0) {
                    gap();
                    say("**ERROR: Cannot open text file with file names");
                    say("         File name = " + trimmed(r.filename_list_import_files));
                    gap();
                    fail();
                }
                if (is_blank(line)) continue;
                lefttext(line);
                import_list.push_back(line);
            }
            close_unit(unit, false, ierr);
        }
        open_list(r.get_defocus_from_list, r.filename_list_defocus, num_defocus,
                  "**ERROR: Cannot open text file with defocus values");
        open_list(r.get_em_from_list, r.filename_list_em, num_em, "**ERROR: Cannot open text file with EM values");
        open_list(r.get_mident_from_list, r.filename_list_mident, num_mident,
                  "**ERROR: Cannot open text file with MIDENT numbers");
        open_list(r.get_text_head_from_list, r.filename_list_text_head, num_text_head,
                  "**ERROR: Cannot open text file with header text");

        if (r.get_import_files_from_list) {
            first_index = 1;
            last_index = static_cast<std::int64_t>(import_list.size());
        } else if (r.import_many_files) {
            first_index = r.import_name_number_first;
            last_index = r.import_name_number_last;
        }
        passes = r.import_many_files ? 2 : 1;
        check_loop = passes == 2;
        printout_import = true;
        if (check_loop) {
            marktime(r.itout, "Am checking if input files are available");
            write_empty(r.itout);
        }
    }

    // ---- File names ---------------------------------------------------------------------------

    std::string import_file_name(std::int64_t index) const {
        if (r.get_import_files_from_list) return fixed(import_list.at(static_cast<std::size_t>(index - 1)), 512);
        if (!r.import_many_files) return r.file_import;
        std::string number = num(index);
        if (r.import_lch_number > 0) {
            const std::int64_t digits =
                std::max<std::int64_t>(r.import_lch_number, static_cast<std::int64_t>(1 + std::log10(static_cast<double>(std::max<std::int64_t>(last_index, 1)))));
            if (static_cast<std::int64_t>(number.size()) < digits) number.insert(0, static_cast<std::size_t>(digits) - number.size(), '0');
        }
        std::string name = upper(trimmed(r.import_name_root)) == "NONE" ? number : trimmed(r.import_name_root) + number;
        if (!is_blank(r.import_name_ext) && !import_is("KORVEX")) {
            std::string ext = r.import_name_ext;
            lefttext(ext);
            ext = trimmed(ext);
            name += ext.front() == '.' ? ext : "." + ext;
        }
        return fixed(name, 512);
    }

    // A single export file that is the same file as the import would be overwritten while read.
    void refuse_same_file(const std::string& file_import) const {
        if (r.exp_to_many_files) return;
        auto paths = [](const std::string& file, bool pair) {
            std::vector<fs::path> p;
            if (pair) {
                p.emplace_back(trimmed(file) + std::string(kPairHeaderExtension));
                p.emplace_back(trimmed(file) + std::string(kPairDataExtension));
            } else {
                p.emplace_back(trimmed(file));
            }
            return p;
        };
        for (const fs::path& a : paths(file_import, import_is("KORVEX"))) {
            for (const fs::path& b : paths(r.file_export, export_is("KORVEX"))) {
                std::error_code ec;
                if (fs::exists(b, ec) && fs::equivalent(a, b, ec)) {
                    gap();
                    say("**ERROR: The export file is the input file itself");
                    file_line(file_import);
                    fail();
                }
            }
        }
    }

    // ---- Passes -------------------------------------------------------------------------------

    void reset_counters() {
        files_found = 0;
        images_read = 0;
        objects_written = 0;
        sections_written = 0;
        export_name_counter = r.i_export_name_number_first - 1;
        icolor_imp = 0;
        icolor_exp = 0;
        movie_frame = r.mode_movie ? 1 : 0;
        have_old_sizes = false;
        warned_missing = false;
    }

    void run() {
        arm_end_signals();
        start();
        for (std::int64_t pass = 1; pass <= passes; ++pass) {
            reset_counters();
            std::int64_t index = first_index;
            while (index <= last_index) {
                const bool restart = one_file(index, pass);
                if (restart) {
                    first_index = index + 1;
                    reset_counters();
                    warned_missing = true;  // the empty line before the first warning is written
                    index = first_index;
                    continue;
                }
                ++index;
            }
            end_of_pass();
            if (check_loop) {
                check_summary();
                check_loop = false;
            }
        }
        normal_end();
    }

    // Returns true when the pass must start again at the next index (the first file was missing).
    bool one_file(std::int64_t index, std::int64_t pass) {
        stop_if_asked();
        r.file_import = import_file_name(index);
        if (r.get_import_files_from_list && import_is("DM")) {
            if (dm_flavour_chosen.empty()) dm_flavour_chosen = r.name_import;
            std::string name = dm_flavour_chosen;
            std::int64_t ierr = 0;
            which_digital_micrograph_import(r.file_import, name, !check_loop, ierr);
            if (ierr != 0) fail();
            r.name_import = name;
        }
        bool exists = false;
        filexist(trimmed(r.file_import), exists, import_is("KORVEX") ? 2 : 10);
        if (!exists) {
            if (pass == 1) {
                if (!warned_missing) gap();
                warned_missing = true;
                say("**WARNING: Cannot find " + trimmed(r.file_import));
            }
            if (!r.import_many_files) fail();
            if (check_loop) missing_in_check = true;
            if (index == first_index && index < last_index) return true;
            history_line(r.file_import, " - converted");
            return false;
        }
        ++files_found;
        if (check_loop) images_read = files_found;
        refuse_same_file(r.file_import);
        ixlp1 = iylp1 = izlp1 = i4lp1 = 0;
        set_islot("IZLP", start_izlp);
        set_islot("I4LP", start_i4lp);
        set_islot("IFOL", start_ifol);
        std::int64_t ierr = 0;
        open_import_file(num1, r.name_import, r.file_import, r.type_import, r.icurrent_cpu, r.ftp_from_unix, ipos_imn1,
                         ipos_read, imp, ierr);
        if (ierr != 0) fail();

        if (import_is("KORVEX")) {
            check_suite_import();
        } else if (import_is("TIF")) {
            if (format_is(r.name_import, "TIFF_RGB")) icolor_imp = 0;
        } else {
            determine_byte_order();
        }
        if (!import_3d_format()) {
            set_islot("IZLP", 1);
        } else if (r.izlp_user == 0) {
            set_islot("IZLP", 2);
        }
        const bool several = last_index > first_index;
        printout_import = !(import_is("KORVEX") || check_loop || (several && index != first_index && index != last_index));
        if (printout_import) gap();

        const std::int64_t header_image = fx2fx_module_formats.imfirst1 > 0 ? fx2fx_module_formats.imfirst1 : 1;
        std::int64_t ll_global = r.ll_global_head;
        get_import_header(num1, r.name_import, r.file_import, header_image, imp, r.type_import, r.unsigned_import,
                          text_head, r.import_cpu, ll_global, ll_local_head, printout_import, ierr);
        if (ierr != 0) {
            gap();
            say("**ERROR: Cannot get input header information");
            file_line(r.file_import);
            fail();
        }
        if (!import_is("OF") && !import_is("RAW_I") && !import_is("FO")) r.ll_global_head = ll_global;
        if (printout_import) gap();
        history_line(r.file_import, " - header read");

        check_type();
        get_idat_img_size_4d(imp.head, ixlp1, iylp1, izlp1, i4lp1);
        check_modes();
        check_sizes(index);
        object_range();
        totals();
        if (r.exp_colour_2d && !check_loop) colour_count();
        movie_frames();

        if (!check_loop) convert_objects(index);
        close_import(num1, r.name_import, imp, ierr);
        if (ierr != 0) {
            // The close is the last read of some formats (the rest of a JPEG stream): a failure
            // there means the image read is not what the file holds, and the export goes.
            gap();
            say("**ERROR: Cannot close input file");
            file_line(r.file_import);
            fail();
        }
        if (!check_loop && !r.import_many_files && !r.exp_to_many_files) close_single_export();
        history_line(r.file_import, " - converted");
        return false;
    }

    void check_suite_import() {
        bool is_complex = false;
        if (r.imexport_3d || r.imexport_3d_mult) {
            std::int64_t f3 = fx2fx_module_formats.imfirst1, l3 = fx2fx_module_formats.imlast1;
            std::int64_t f2 = 0, l2 = 0, all = 0, nx = 0, ny = 0, nz = 0, n4 = 0, n5 = 0;
            checkup_3d(imp.head, r.type_import, f3, l3, f2, l2, all, nx, ny, nz, n4, n5, is_complex);
            if (nz != 1) {
                fx2fx_module_formats.imfirst1 = f3;
                fx2fx_module_formats.imlast1 = l3;
            }
            if (n4 == 1 || f3 == l3) {
                r.imp_format_3d = r.imexport_3d = true;
                r.imp_format_3d_mult = r.imexport_3d_mult = false;
            }
        } else {
            std::int64_t f = fx2fx_module_formats.imfirst1, l = fx2fx_module_formats.imlast1;
            checkup(f, l, imp.head, r.type_import, is_complex);
            std::int64_t nx = 0, ny = 0, nz = 0, n4 = 0;
            get_idat_img_size_4d(imp.head, nx, ny, nz, n4);
            if (islot("IFOL") + 1 == 1 || f == l) {
                r.imp_format_2d = r.imexport_2d = true;
                r.imexport_2d_mult = false;
            }
        }
        if (is_complex) {
            gap();
            say("**ERROR: Complex input images cannot be converted");
            file_line(r.file_import);
            fail();
        }
    }

    void determine_byte_order() {
        std::int64_t ierr = 0;
        get_import_cpu(num1, r.name_import, r.import_cpu, r.first_byte_order_call, check_loop, r.interactive,
                       r.gui_wrapper, ierr);
        if (ierr != 0) {
            gap();
            say("**ERROR: Cannot get import CPU");
            file_line(r.file_import);
            fail();
        }
        r.first_byte_order_call = false;
    }

    void check_type() {
        const std::string t = fixed(r.type_import, 4);
        if (t == "LRGE" || t == "DBLE") {
            gap();
            say("**ERROR: Input image format/type not (yet) supported");
            say("         Type = " + t);
            file_line(r.file_import);
            fail();
        }
        if (t == "COMP") {
            gap();
            say("**ERROR: Complex input images cannot be converted");
            file_line(r.file_import);
            fail();
        }
        if (t != "PACK" && t != "INTG" && t != "LONG" && t != "REAL") {
            gap();
            say("**ERROR: Unknown input image format/type");
            say("         Type = " + t);
            file_line(r.file_import);
            fail();
        }
    }

    void check_modes() {
        if (r.mode_is_3d && izlp1 > 1 && r.imp_format_2d && r.import_many_files) {
            gap();
            say("**ERROR: A set of 2D image files was specified");
            say("         but the input file contains 3D volume(s).");
            say("         Use option SET_OF_SINGLE_VOLUME_FILES");
            file_line(r.file_import);
            fail();
        }
        if (r.mode_is_3d && izlp1 <= 1 && !r.import_many_files) {
            gap();
            say("**ERROR: 3D input was specified but input file contains");
            say("         2D image(s). Please use option 2D");
            file_line(r.file_import);
            fail();
        }
        if (r.mode_is_2d && izlp1 > 1) {
            gap();
            say("**ERROR: 2D input was specified but input file contains");
            say("         3D volume(s). Please use option 3D");
            file_line(r.file_import);
            fail();
        }
    }

    void dimension_lines(const char* file_label) const {
        say("         X dimension = " + num(ixlp1));
        say("         Y dimension = " + num(iylp1));
        say("         Z dimension = " + num(izlp1));
        say(std::string(file_label) + trimmed(r.file_import));
    }

    // An image header further in the file must describe an image like the first one: the buffer,
    // the export and the byte positions of the images behind it are made for that one.
    void check_local_header() {
        std::int64_t ix = 0, iy = 0, iz = 0;
        get_idat_img_size_3d(imp.head, ix, iy, iz);
        auto out_of_range = [](std::int64_t v) { return v < 1 || v > kMaxImageSize; };
        if (out_of_range(ix) || out_of_range(iy) || out_of_range(iz)) {
            gap();
            say("**ERROR: Funny image size found in local header");
            say("         Maybe an unintended byte swap? (ftp?)");
            say("         X dimension = " + num(ix));
            say("         Y dimension = " + num(iy));
            say("         Z dimension = " + num(iz));
            file_line(r.file_import);
            fail();
        }
        const std::string t = fixed(r.type_import, 4);
        const std::int64_t element = t == "PACK" ? 1 : t == "INTG" ? 2 : 4;
        if (ix != ixlp1 || iy != iylp1 || iz != izlp1 || (iread_factor != 0 && element != iread_factor)) {
            gap();
            say("**ERROR: Image header of loc # " + num(imn1) + " does not fit the first image");
            say("         First image   = " + num(ixlp1) + "," + num(iylp1) + "," + num(izlp1));
            say("         This image    = " + num(ix) + "," + num(iy) + "," + num(iz) + "  Type = " + t);
            file_line(r.file_import);
            fail();
        }
    }

    void check_sizes(std::int64_t index) {
        auto out_of_range = [](std::int64_t v) { return v < 0 || v > kMaxImageSize; };
        if (out_of_range(ixlp1) || out_of_range(iylp1) || out_of_range(izlp1)) {
            gap();
            say("**ERROR: Funny image size found in import header");
            say("         Maybe an unintended byte swap? (ftp?)");
            dimension_lines("         File        = ");
            fail();
        }
        if (ixlp1 == 0 || iylp1 == 0 || izlp1 == 0) {
            gap();
            say("**ERROR: Wrong image dimensions in import header");
            dimension_lines("         File        = ");
            fail();
        }
        if (have_old_sizes && (ixlp1 != ix_old || iylp1 != iy_old || izlp1 != iz_old)) {
            gap();
            say("**ERROR: Input images do not have the same size");
            say("         Previous dimensions = " + num(ix_old) + "," + num(iy_old) + "," + num(iz_old));
            say("         Current dimensions  = " + num(ixlp1) + "," + num(iylp1) + "," + num(izlp1));
            gap();
            say("         Current input file will not be imported");
            file_line(r.file_import);
            if (index != last_index) gap();
            fail();
        }
        if (format_is(r.name_export, "TIFF_RGB") && izlp1 > 1) {
            gap();
            say("**ERROR: Cannot convert a 3D volume to RGB TIFF");
            file_line(r.file_import);
            fail();
        }
        ix_old = ixlp1;
        iy_old = iylp1;
        iz_old = izlp1;
        have_old_sizes = true;
    }

    void object_range() {
        auto& m = fx2fx_module_formats;
        if (r.import_many_files) m.imfirst1 = m.imlast1 = 0;
        if (islot("I4LP") <= 0) set_islot("I4LP", 1);
        const std::int64_t i4lp = islot("I4LP");
        if (format_is(r.name_import, "TIFF_RGB")) {
            m.imfirst1 = 1;
            m.imlast1 = 3;
        } else {
            if (m.imfirst1 == 0 && m.imlast1 == 0) {
                m.imfirst1 = 1;
                m.imlast1 = i4lp;
            }
            if (m.imfirst1 < 1) m.imfirst1 = 1;
            m.imfirst1 = std::min(m.imfirst1, i4lp);
            m.imlast1 = std::clamp(m.imlast1, m.imfirst1, i4lp);
        }
        i4lp1 = m.imlast1 - m.imfirst1 + 1;
        set_islot("I4LP", i4lp1);
    }

    void totals() {
        if (!r.import_many_files) {
            izlp_imexport = izlp1;
            i4lp_imexport = i4lp1;
            ifol_imexport = i4lp1 * izlp1 - 1;
            n_object_import_all = i4lp1;
            if (izlp1 > 1) {
                r.imexport_2d = r.imexport_2d_mult = false;
                r.imexport_3d = i4lp1 == 1;
                r.imexport_3d_mult = i4lp1 != 1;
            } else {
                r.imexport_3d = r.imexport_3d_mult = false;
                r.imexport_2d = i4lp1 == 1;
                r.imexport_2d_mult = i4lp1 != 1;
            }
        } else if (check_loop) {
            n_object_import_all = files_found * i4lp1;
        }
    }

    void colour_count() {
        const std::int64_t n = n_object_import_all;
        if (n > 3 && n % 3 != 0) {
            gap();
            say("**ERROR: To create a coloured output image one needs");
            say("         three input images representing the red,");
            say("         green and blue part of the output image.");
            say("         But the number of input images found is");
            say("         not a multiple of three");
            gap();
            fail();
        }
        if (n > 3) {
            r.exp_to_many_files = true;
            if (is_blank(r.export_name_root)) {
                // One file was named, but every three images make a file of their own: the files are
                // named by that name with their numbers in front of its extension, from 1.
                const std::string file = trimmed(r.file_export);
                const std::size_t slash = file.find_last_of('/');
                const std::size_t dot = file.find_last_of('.');
                const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) &&
                                     file.size() - dot <= r.export_name_ext.size();
                r.export_name_root = fixed(has_ext ? file.substr(0, dot) : file, r.export_name_root.size());
                if (has_ext) r.export_name_ext = fixed(file.substr(dot), r.export_name_ext.size());
                r.i_export_name_number_first = 1;
                export_name_counter = 0;
            }
        }
        if (n < 3) {
            gap();
            say("**ERROR: The number of input images is less than three.");
            say("         To create a coloured output image one needs");
            say("         three input images representing the red, green");
            say("         and blue part of the output image");
            gap();
            fail();
        }
    }

    void movie_frames() {
        if (!r.mode_movie) return;
        const std::int64_t frames = islot("NUMFRAME");
        if (frames == 0) {
            set_islot("NUMFRAME", r.n_frame_per_movie);
        } else if (frames != r.n_frame_per_movie) {
            gap();
            say("**WARNING: Number of frames specified and value");
            say("           found in input header are different");
            say("           Specified    = " + num(r.n_frame_per_movie));
            say("           Header value = " + num(frames));
            say("           Am using the header value");
            r.n_frame_per_movie = frames;
        }
    }

    void end_of_pass() {
        if (!check_loop && r.import_many_files && !r.exp_to_many_files) close_single_export();
        n_file_in_import_set = files_found;
        if (files_found == 0) {
            gap();
            say("**ERROR: No input file(s) found");
            fail();
        }
        if (n_object_import_all < 1) {
            gap();
            say("**ERROR: No input images found");
            fail();
        }
        if (!check_loop) return;
        const std::int64_t n = n_object_import_all;
        if (!r.imexport_3d && !r.imexport_3d_mult) {
            izlp_imexport = 1;
            i4lp_imexport = n;
        } else if (import_3d_format()) {
            i4lp_imexport = n;
            izlp_imexport = izlp1;
            if (n > 1) r.imexport_3d_mult = true;
        } else if (r.izlp_user == 0) {
            izlp_imexport = n;
            i4lp_imexport = 1;
        } else {
            if (n % r.izlp_user != 0) {
                gap();
                say("**ERROR: Inconsistent import dimensions found");
                say("         Mode specified           : 3D");
                say("         IZLP specified           : " + num(r.izlp_user));
                say("         Number of input sections : " + num(n));
                fail();
            }
            izlp_imexport = r.izlp_user;
            i4lp_imexport = n / r.izlp_user;
            if (i4lp_imexport > 1) r.imexport_3d_mult = true;
        }
        ifol_imexport = izlp_imexport * i4lp_imexport - 1;
    }

    void check_summary() {
        const std::int64_t n = n_object_import_all;
        const std::int64_t f = n_file_in_import_set;
        const std::int64_t out = r.itout;
        auto line = [&](const std::string& s) { write_line(out, s); };
        write_empty(out);
        write_empty(out);
        line("Results after checking input files");
        line("----------------------------------");
        write_empty(out);
        if (r.mode_is_3d && f == 1) {
            say("**ERROR: Not enough 3D volume sections.");
            say("         Only one input file found.");
            fail();
        }
        const std::string dims = "Volume dimensions: " + num(ixlp1) + "," + num(iylp1) + "," + num(izlp_imexport);
        if (missing_in_check) {
            say("**WARNING: Not all of the specified input files are");
            say("           available:");
            gap();
            if (r.mode_is_3d && izlp1 == 1) {
                say("           There are " + num(n) + " sections in only " + num(f) + " input file(s)");
            } else {
                const bool images = izlp_imexport < 2;
                const std::string what = images ? "image" : "volume";
                if (n == 1 && f == 1) {
                    say("           There is 1 " + what + " in only 1 input file");
                } else if (f == 1) {
                    say("           There are " + num(n) + " " + what + "s in only 1 input file");
                } else {
                    say("           There are " + num(n) + " " + what + "s in only " + num(f) + " input file(s)");
                }
                if (!images) say("           " + dims);
            }
        } else if (r.mode_is_3d && izlp1 == 1) {
            line("There is 1 volume with " + num(n) + " sections in " + num(f) + " input files");
            line(dims);
        } else if (izlp_imexport < 2) {
            if (n == 1 && f == 1) {
                line("There is 1 image in 1 input file");
            } else if (f == 1) {
                line("There are " + num(n) + " images in 1 input file");
            } else {
                // The line's text as users and scripts know it, "fil(s" included.
                line("There are " + num(n) + " images in " + num(f) + " input fil(s");
            }
            write_empty(out);
        } else {
            if (n == 1 && f == 1) {
                line("There is 1 volume in 1 input file");
            } else if (f == 1) {
                line("There are " + num(n) + " volumes in 1 input file");
            } else {
                line("There are " + num(n) + " volumes in " + num(f) + " input files");
            }
            line(dims);
        }
        write_empty(out);
    }

    // ---- Reading objects ------------------------------------------------------------------------

    void allocate_buffer() {
        if (buffer_count != 0) return;
        const std::int64_t nz = std::max<std::int64_t>(izlp_imexport, 1);
        const std::int64_t count = ixlp1 * iylp1 * nz * colours();
        // A buffer beyond this machine's memory is refused before it is touched.
        const long double bytes = static_cast<long double>(count) * 8.0L;
        const long double memory = static_cast<long double>(sysconf(_SC_PHYS_PAGES)) * static_cast<long double>(sysconf(_SC_PAGESIZE));
        if (memory > 0 && bytes > memory) ea_buf(count * 8, "DENS1", "FX2FX");
        buffer_count = count;
        if (!singles_possible()) doubles();
    }

    // The object in doubles, taken over from its single-precision values where it is held so.
    std::span<double> doubles() {
        if (dens1.empty()) {
            try {
                dens1.assign(static_cast<std::size_t>(buffer_count), 0.0);
            } catch (const std::bad_alloc&) {
                ea_buf(buffer_count * 8, "DENS1", "FX2FX");
            }
        }
        if (held_as_singles) {
            std::copy(singles1.begin(), singles1.end(), dens1.begin());
            held_as_singles = false;
            if (singles_map) fx2fx_apply_density_map(dens1, *singles_map);
            singles_map.reset();
        }
        return dens1;
    }

    std::span<float> singles() {
        if (singles1.empty()) {
            try {
                singles1.resize(static_cast<std::size_t>(buffer_count));
            } catch (const std::bad_alloc&) {
                ea_buf(buffer_count * 4, "DENS1", "FX2FX");
            }
        }
        return singles1;
    }

    bool generic_export() const {
        return !(export_is("J") || export_is("TIF") || export_is("FORMAT") || export_is("PGM_P1") || export_is("PGM_P2") ||
                 export_is("SITUS") || export_is("X-PLOR") || export_is("POSTSCRIPT"));
    }

    // Objects of one image, read by the pair or the plain readers as REAL values, written as REAL
    // to a pair or by the plain writers, untouched on the way, or scaled into a grey TIFF's samples:
    // these are held in single precision. (A pair's type is that of its first header; a location
    // of another type is read in doubles.)
    bool singles_possible() const {
        if (volume_export() || import_3d_format() || r.exp_colour_2d || r.flip || r.reverse) return false;
        const bool grey_tiff = export_is("TIF") && !export_is("TIFF_RGB") && (r.scale_dens_user || r.if_conflict_scale_dens);
        if (!grey_tiff && (r.scale_dens_user || !r.exp_real || (!export_is("KORVEX") && !generic_export()))) return false;
        if (import_is("SITUS") || import_is("J") || import_is("TIF") || import_is("PGM") || import_is("FORMAT") ||
            import_is("MEDIPIX"))
            return false;
        return fixed(r.type_import, 4) == "REAL";
    }

    // Raw data: the file must hold the objects asked for before a buffer is sized for them.
    void check_raw_length() {
        if (!(import_is("OF") || import_is("RAW_I"))) return;
        std::int64_t size = 0;
        std::int64_t ierr = 0;
        file_size(num1, size, ierr);
        const std::int64_t element = fixed(r.type_import, 4) == "PACK" ? 1 : fixed(r.type_import, 4) == "INTG" ? 2 : 4;
        const long double needed = static_cast<long double>(r.ll_global_head) +
                                   static_cast<long double>(fx2fx_module_formats.imlast1) * static_cast<long double>(ixlp1) *
                                       static_cast<long double>(iylp1) * static_cast<long double>(izlp1) * element;
        if (ierr == 0 && needed <= static_cast<long double>(size)) return;
        gap();
        say("**ERROR: Cannot read " + trimmed(r.name_import) + (volume_export() ? " input volume" : " input image"));
        say("         The file holds " + num(size) + " bytes, the images asked for need " +
            num(static_cast<std::int64_t>(needed)));
        file_line(r.file_import);
        fail();
    }

    void convert_objects(std::int64_t index) {
        real_scale_factor = import_is("PIF") ? imp.rword(kCarriedPifScale) : 1.0;
        check_raw_length();
        allocate_buffer();
        ll_local_head_sum = 0;
        const std::int64_t first = fx2fx_module_formats.imfirst1;
        const std::int64_t last = fx2fx_module_formats.imlast1;
        for (imn1 = first; imn1 <= last; ++imn1) {
            ++images_read;
            if (!import_is("KORVEX")) {
                // The header of the first PIF image came with the file's header; every further
                // image's header is read, so that its data are found behind it.
                const bool skip = (import_is("PIF") && imn1 == 1) || (volume_export() && imn1 != first);
                if (skip) {
                    ll_local_head_sum = ll_local_head;
                } else {
                    std::int64_t ierr = 0;
                    get_local_import_header(num1, r.name_import, r.file_import, imn1, ixlp1, iylp1, iread_factor,
                                            real_scale_factor, r.type_import, r.unsigned_import, r.import_cpu, imp,
                                            text_head, r.ll_global_head, ll_local_head, ll_local_head_sum, ipos_imn1,
                                            ierr);
                    if (ierr != 0) {
                        gap();
                        say("**ERROR: GET_LOCAL_IMPORT_HEADER did not terminate successfully");
                        say("             File = " + trimmed(r.file_import));
                        fail();
                    }
                    if (import_is("PIF")) check_local_header();
                }
            } else {
                std::string type(4, ' ');
                std::string name(80, ' ');
                std::string hist(228, ' ');
                if (volume_export()) {
                    inc3d_read_head(num1, imn1, imp.head, type, name, hist);
                } else {
                    read_head(num1, imn1, imp.head, type, name, hist);
                }
                if (num1 == 0) {
                    gap();
                    say("**ERROR: Cannot read input header loc # " + num(imn1));
                    file_line(r.file_import);
                    fail();
                }
                name1 = name;
                history1 = hist;
                if (imn1 == first && index == first_index) {
                    datpr(imp.head);
                    histpr(imp.head);
                    gap();
                }
            }
            if (import_is("MRC_FEI")) {
                // Each image of an FEI file has its own record: defocus, pixel size, high tension.
                std::int64_t ierr = 0;
                read_mrc_fei_extended_header(num1, r.import_cpu, imn1, imp, false, ierr);
                if (ierr != 0) {
                    gap();
                    say("**ERROR: READ_MRC_FEI_EXTENDED_HEADER did not terminate successfully");
                    file_line(r.file_import);
                    fail();
                }
            }
            if (format_is(r.name_import, "TIFF_RGB")) {
                ++icolor_imp;
                if (icolor_imp > 3) {
                    gap();
                    say("**ERROR: Incorrect output RGB plane = " + num(icolor_imp));
                    file_line(r.file_export);
                    fail();
                }
            }
            if (r.exp_colour_2d) {
                ++icolor_exp;
                if (icolor_exp > 3) {
                    gap();
                    say("**ERROR: Incorrect input RGB plane = " + num(icolor_exp));
                    file_line(r.file_import);
                    fail();
                }
            }
            if (iread_factor == 0) {
                const std::string t = fixed(r.type_import, 4);
                iread_factor = t == "PACK" ? 1 : t == "INTG" ? 2 : 4;
            }
            if (!import_is("TIA")) {
                ipos_imn1 = izlp1 * iread_factor * ixlp1 * iylp1 * (imn1 - 1) + r.ll_global_head + ll_local_head_sum + 1;
            }
            const std::int64_t plane = ixlp1 * iylp1;
            if (volume_export()) {
                is1 = import_3d_format() ? 1 : ((images_read - 1) % std::max<std::int64_t>(izlp_imexport, 1)) * plane + 1;
            } else if (r.exp_colour_2d) {
                is1 = (icolor_exp - 1) * plane + 1;
            } else {
                is1 = 1;
            }
            read_object();
            bool complete = true;
            if (volume_export() && !import_3d_format() && r.import_many_files) {
                complete = images_read % std::max<std::int64_t>(izlp_imexport, 1) == 0;
            } else if (r.exp_colour_2d) {
                complete = icolor_exp == 3;
            }
            if (!complete) continue;
            prepare_object();
            export_object();
            // A colour file still open keeps its plane count for its close, which checks it.
            if (r.exp_colour_2d && !export_open) icolor_exp = 0;
        }
    }

    void read_object() {
        const std::size_t at = static_cast<std::size_t>(is1 - 1);
        const bool as_singles = at == 0 && singles_possible();
        if (at == 0) {
            held_as_singles = false;
            singles_map.reset();
        }
        if (import_is("KORVEX")) {
            std::string type(4, ' ');
            std::string name(80, ' ');
            std::string hist(228, ' ');
            if (volume_export()) {
                inc3d_read_head_and_dens3d(num1, imp.head, imn1, doubles().subspan(at), type, name, hist);
            } else if (as_singles && getplane(num1, imp.head, imn1, singles(), type, name, hist)) {
                held_as_singles = num1 != 0;
            } else {
                getplane(num1, imp.head, imn1, doubles().subspan(at), type, name, hist);
            }
            if (num1 == 0) {
                gap();
                say((volume_export() ? "**ERROR: Cannot read input volume loc # " : "**ERROR: Cannot read input image loc # ") + num(imn1));
                file_line(r.file_import);
                fail();
            }
            name1 = name;
            history1 = hist;
            return;
        }
        const std::int64_t plane = ixlp1 * iylp1;
        std::int64_t ierr = 0;
        bool family = true;
        // The plain readers: an MRC map stored in another axis order is taken in doubles.
        const bool plain_singles = as_singles && !((import_is("MRC") || import_is("CC")) && imp.iword(kCarriedMrcReorder) == 1);
        const std::span<double> buffer = plain_singles ? std::span<double>() : doubles();
        if (import_is("SITUS")) {
            read_situs_data(num1, buffer.first(static_cast<std::size_t>(plane * izlp1)), ixlp1, iylp1, izlp1, ierr);
        } else if (import_is("J")) {
            read_jpeg_data(buffer.subspan(at, static_cast<std::size_t>(plane)), 0, 1, ierr);
        } else if (import_is("TIF")) {
            const std::int64_t rgb_mode = format_is(r.name_import, "TIFF_RGB") ? icolor_imp : 0;
            read_tiff_data(buffer.subspan(at, static_cast<std::size_t>(plane)), imn1, rgb_mode, r.rgb_weighting, ierr);
        } else if (import_is("PGM")) {
            std::int64_t maximum = 0;
            read_pgm_data(num1, r.name_import, buffer.subspan(at, static_cast<std::size_t>(plane)), plane, maximum, ierr);
            dens_max = static_cast<double>(maximum);
        } else if (import_is("FORMAT")) {
            const std::size_t from = import_3d_format() ? 0 : at;
            read_format_data(num1, r.fmt_imp, buffer.subspan(from, static_cast<std::size_t>(plane * izlp1)), plane * izlp1,
                             ierr);
        } else if (import_is("MEDIPIX")) {
            read_medipix_data(num1, buffer.subspan(at, static_cast<std::size_t>(plane)), ixlp1, iylp1, ierr);
        } else {
            family = false;
        }
        // A family reader reports failure by its status: TIFF and JPEG inputs have no unit of
        // their own (their unit is 0 while the file is open), so only the raw reader's handle tells.
        bool failed = false;
        if (family) {
            if (ierr != 0) {
                num1 = 0;
                failed = true;
            }
        } else {
            const std::int64_t count = plane * izlp1;
            if (plain_singles) {
                read_real_data_from_file(num1, singles().first(static_cast<std::size_t>(count)), count, r.import_cpu,
                                         ipos_imn1, true);
                held_as_singles = num1 != 0;
            } else {
                read_real_data_from_file(num1, buffer.subspan(at, static_cast<std::size_t>(count)), count,
                                         fixed(r.type_import, 4), r.unsigned_import, r.import_cpu, ipos_imn1, true);
            }
            failed = num1 == 0;
            if (!failed && !plain_singles && (import_is("MRC") || import_is("CC"))) {
                // A map stored in another axis order comes in as columns x, rows y, sections z.
                std::int64_t ierr_order = 0;
                mrc_standard_order(buffer.subspan(at, static_cast<std::size_t>(count)), imp, ierr_order);
                failed = ierr_order != 0;
            }
        }
        if (failed) {
            gap();
            say("**ERROR: Cannot read " + trimmed(r.name_import) +
                (r.imexport_3d || r.imp_format_3d_mult ? " input volume" : " input image"));
            file_line(r.file_import);
            fail();
        }
    }

    // ---- Preparing an object --------------------------------------------------------------------

    void statistics(std::int64_t nz) {
        double mn = 0, mx = 0, avg = 0, sd = 0;
        if (held_as_singles) inc3d_survey(std::span<const float>(singles1), ixlp1, iylp1, nz, mn, mx, avg, sd);
        else inc3d_survey(doubles(), ixlp1, iylp1, nz, mn, mx, avg, sd);
        put_idat_statistics(imp.head, avg, sd, mn, mx);
        dens_min = mn;
        dens_max = mx;
        dens_avg = avg;
        dens_sig = sd;
    }

    void prepare_object() {
        const std::int64_t nz = std::max<std::int64_t>(izlp_imexport, 1);
        const std::int64_t plane = ixlp1 * iylp1;
        const std::size_t count = static_cast<std::size_t>(plane * nz * colours());
        // Each treatment takes the object in doubles.
        const auto d = [&] { return doubles().first(count); };
        if (import_is("BH_STEM") && fixed(r.type_import, 4) == "INTG") {
            std::int64_t ierr = 0;
            shift_bh_stem_densities(d(), static_cast<std::int64_t>(count), ierr);
            if (ierr != 0) {
                gap();
                say("**ERROR: Cannot shift BH_STEM densities");
                file_line(r.file_import);
            }
        }
        if (real_scale_factor != 0.0 && real_scale_factor != 1.0) {
            for (double& v : d()) v *= real_scale_factor;
        }
        if (fixed(r.name_import, 11) == "TIFF_FABOSA" && imp.rword(kCarriedImportMark) == -1.0) {
            for (double& v : d()) v = 255.0 - v;
        }
        if (r.flip) {
            for (std::int64_t c = 0; c < colours(); ++c) {
                std::span<double> part = d().subspan(static_cast<std::size_t>(c * plane * nz), static_cast<std::size_t>(plane * nz));
                inc3d_restack_x(part, part, ixlp1, iylp1, nz);
            }
        }
        if (r.reverse) {
            const std::span<double> all = d();
            inc3d_restack_z(all, all, ixlp1, iylp1, nz);
        }
        const std::int64_t stat_nz = r.exp_colour_2d ? 3 : nz;
        // TIFF and JPEG files keep no statistics of their densities, and an MRC file's are taken
        // from its data as they are written: for those the densities are surveyed only when their
        // scaling to the export type needs the extremes.
        const bool surveyed = !export_is("TIF") && !export_is("J") && !export_is("MRC") && !export_is("CC");
        if (surveyed) statistics(stat_nz);

        bool pack = r.exp_pack, intg = r.exp_intg, lng = r.exp_long;
        std::string pack_sign = r.exp_pack_sign, intg_sign = r.exp_intg_sign, long_sign = r.exp_long_sign;
        if (export_open) {
            const std::string t = fixed(type_export, 4);
            pack = t == "PACK";
            intg = t == "INTG";
            lng = t == "LONG";
            pack_sign = intg_sign = long_sign = unsigned_export ? "UNSIGNED" : "SIGNED  ";
        } else {
            type_export = "    ";
        }
        if (r.scale_dens_user) printout_type = false;
        // The user's preference stays as given; each object works on its own copy.
        bool scale = r.if_conflict_scale_dens;
        bool thresh = r.if_conflict_thresh_dens;
        bool shift = r.if_conflict_shift_dens;
        conflict_none = false;
        std::int64_t ierr = 0;
        // The type check counts a scaled import (PIF modes 2, 7, 20, 21) as REAL; the byte positions
        // of the following images still step by the element size in the file.
        std::int64_t treated_factor = iread_factor;
        fx2fx_check_image_type(fixed(r.type_import, 4), r.unsigned_import, type_export, unsigned_export, pack, intg, lng,
                               pack_sign, intg_sign, long_sign, r.exp_real && (!export_open || fixed(type_export, 4) == "REAL"),
                               conflict_none, scale, thresh, thresh_min, thresh_max, shift, shift_value,
                               real_scale_factor, treated_factor, printout_type, ierr);
        if (ierr != 0) {
            gap();
            say("FX2FX_CHECK_IMAGE_TYPE did not terminate successfully");
            fail();
        }
        // The statistics are taken again only when the treatment changed a value.
        bool treated = false;
        if (r.scale_dens_user || (!conflict_none && scale)) {
            treated = true;
            if (!surveyed) statistics(stat_nz);
            if (import_is("KORVEX") && printout_scale) gap();
            LinearDensityMap map;
            if (held_as_singles && export_is("TIF") &&
                fx2fx_density_map(r.mode_is_3d, type_export, unsigned_export, dens_max, dens_min, r.scale_dens_user,
                                  printout_scale, map)) {
                singles_map = map;
            } else {
                fx2fx_scale_image_densities(r.mode_is_3d, type_export, unsigned_export, d(), static_cast<std::int64_t>(count),
                                            dens_max, dens_min, r.scale_dens_user, printout_scale, ierr);
            }
            if (ierr != 0) {
                gap();
                say("**ERROR: Cannot scale input densities");
                file_line(r.file_import);
            }
        } else if (!conflict_none) {
            if (shift) {
                if (shift_note) {
                    say("**NOTE: To avoid possible format  conflicts densities are shifted");
                    shift_note = false;
                }
                for (double& v : d()) v += shift_value;
                treated = treated || shift_value != 0.0;
            }
            if (thresh && (thresh_min != 0.0 || thresh_max != 0.0)) {
                bool changed = false;
                for (double& v : d()) {
                    if (v < thresh_min) {
                        v = thresh_min;
                        changed = true;
                    } else if (v > thresh_max) {
                        v = thresh_max;
                        changed = true;
                    }
                }
                if (changed && thresh_note) {
                    say("**NOTE: To avoid possible format conflicts densities have");
                    say("        been thresholded to fit to output format");
                    thresh_note = false;
                }
                treated = treated || changed;
            }
        }
        if (treated && surveyed) statistics(stat_nz);
    }

    // ---- Writing --------------------------------------------------------------------------------

    [[noreturn]] void missing_option(const char* first_line, const char* second_line) {
        auto tf = [](bool b) { return b ? "T" : "F"; };
        gap();
        say(first_line);
        say(std::string(second_line) + tf(r.exp_format_2d) + tf(r.exp_format_2d_mult) + tf(r.exp_format_3d) +
            tf(r.exp_format_3d_mult) + " " + tf(r.exp_to_many_files));
        fail();
    }

    // The sections of the prepared object written as one piece each: 0 means the whole object.
    std::int64_t section_count() {
        const bool volume_format = r.exp_format_3d || r.exp_format_3d_mult;
        const bool image_format = r.exp_format_2d || r.exp_format_2d_mult;
        if (r.imexport_3d_mult) {
            if (r.exp_to_many_files) {
                if (volume_format) return 0;
                if (image_format) return izlp_imexport;
            } else {
                if (r.exp_format_3d_mult) return 0;
                if (r.exp_format_3d) {
                    gap();
                    say("**ERROR: Multiple 3D volumes in the input file cannot ");
                    say("         be stored in a single volume output file.");
                    say("         Convert them into one file each, or into a format for series of volumes");
                    fail();
                }
                if (image_format) return izlp_imexport;
            }
            missing_option("**ERROR: Missing output format option to ", "         store multiple 3D volumes ");
        }
        if (r.imexport_3d) {
            if (volume_format) return 0;
            if (image_format) return izlp_imexport;
            missing_option("**ERROR: Missing output format option to store", "         the input single 3D volume ");
        }
        return 0;
    }

    std::string export_file_name(std::int64_t sections_in_range) {
        ++export_name_counter;
        std::string number = num(export_name_counter);
        if (r.i_export_lch_number > 0 && static_cast<std::int64_t>(number.size()) < r.i_export_lch_number) {
            number.insert(0, static_cast<std::size_t>(r.i_export_lch_number) - number.size(), '0');
        }
        const std::string root = trimmed(r.export_name_root);
        std::string name;
        if (upper(root) == "NONE") {
            name = number;
        } else if (i4lp_imexport == 1 && sections_in_range <= 1) {
            name = root;
            if (!name.empty() && (name.back() == '-' || name.back() == '_')) name.pop_back();
        } else if (format_is(r.name_export, "TIFF_RGB") && n_object_import_all <= 3) {
            name = root;
        } else {
            name = root + number;
        }
        if (!is_blank(r.export_name_ext) && !export_is("KORVEX")) {
            std::string ext = r.export_name_ext;
            lefttext(ext);
            std::string out(512, ' ');
            std::int64_t ierr = 0;
            defext(name, out, trimmed(ext), ierr);
            if (ierr != 0) {
                gap();
                say("**ERROR: Cannot append export extension");
                fail();
            }
            name = trimmed(out);
        }
        return fixed(name, 512);
    }

    void open_export(std::int64_t sections_in_range) {
        if (export_is("KORVEX")) {
            ixlp2 = ixlp1;
            iylp2 = iylp1;
            izlp2 = izlp_imexport;
        }
        const std::string file = trimmed(r.file_export);
        bool existed = false;
        std::error_code ec;
        std::uintmax_t header_bytes = 0, data_bytes = 0;
        bool header_existed = false;
        if (export_is("KORVEX")) {
            header_existed = fs::exists(file + std::string(kPairHeaderExtension), ec);
            existed = header_existed || fs::exists(file + std::string(kPairDataExtension), ec);
            if (header_existed) {
                header_bytes = fs::file_size(file + std::string(kPairHeaderExtension), ec);
                if (ec) header_bytes = 0;
                data_bytes = fs::file_size(file + std::string(kPairDataExtension), ec);
                if (ec) data_bytes = 0;
            }
        } else {
            existed = fs::exists(file, ec);
        }
        // Files this export overwrites are replaced only once the export is complete; a pair
        // written from a later location than the first is opened as it is, to be extended.
        const bool extending = export_is("KORVEX") && header_existed && r.imfirst2 > 1;
        std::string open_name;
        std::vector<std::pair<std::string, std::string>> replaced;
        const bool replacing = !(export_is("KORVEX") && r.imfirst2 > 1) &&
                               plan_replacement(export_is("KORVEX"), file, open_name, replaced);
        pending_export = OpenExport{};
        pending_export.replaced = replaced;
        std::int64_t ierr = 0;
        open_export_file(num2, r.name_export, r.file_export, exp, ixlp2, iylp2, izlp2, r.imfirst2, type_export, status2,
                         ierr, open_name);
        if (ierr != 0) fail();
        export_open = true;
        last_location_2d = 0;
        pending_export.open = true;
        pending_export.unit = num2;
        pending_export.format = r.name_export;
        pending_export.file = r.file_export;
        pending_export.created = !existed && !replacing;
        pending_export.head = &exp.head;
        if (extending) {
            pending_export.extended = true;
            pending_export.created = false;
            pending_export.old_locations = exp.head.idat(2) + 1;  // IFOL + 1 of the first header
            pending_export.old_header_bytes = header_bytes;
            pending_export.old_data_bytes = data_bytes;
        }
        ++export_files;
        if (export_files == 1) {
            r.file_export_first = r.file_export;
        } else {
            r.file_export_last = r.file_export;
        }
        i_object_in_export_file = 0;
        if (export_is("X-PLOR")) isection = 0;
        if (export_is("POSTSCRIPT")) ipage = 0;
        (void)sections_in_range;
    }

    void origin_note() {
        if (import_is("FORMAT")) text_head.assign(text_head.size(), ' ');
        std::string d(10, ' ');
        std::string t(10, ' ');
        kxdate(d);
        kxtime(t);
        const std::string format = trimmed(r.name_import);
        const std::string file = trimmed(r.file_import);
        const std::string stamp = d.substr(0, 8) + " " + t.substr(0, 8);
        const bool fabosa = fixed(r.name_import, 11) == "TIFF_FABOSA";
        if (!is_blank(text_head) || fabosa) {
            if (export_is("PGM") || fabosa) return;
            std::string note = format.size() + file.size() > 175
                                   ? std::string("// Created by KORVEX's fx2fx //")
                                   : "// Created by KORVEX: " + format + " image = " + file + "  " + stamp + " //";
            history2 = fixed(note, 228);
            const std::string joined = trimmed(text_head) + " " + trimmed(history2);
            if (joined.size() <= kFormatTextLength) text_head = fixed(joined, kFormatTextLength);
        } else {
            std::string note = format.size() + file.size() > 753
                                   ? std::string("// Created by KORVEX's fx2fx //")
                                   : "Created by KORVEX: " + format + " image = " + file + "  " + stamp;
            text_head = fixed(note, kFormatTextLength);
        }
    }

    void set_back_sizes() {
        set_islot("IZLP", izlp_imexport);
        set_islot("I4LP", i4lp_imexport);
        set_islot("IFOL", ifol_imexport);
        put_idat_statistics(imp.head, dens_avg, dens_sig, dens_min, dens_max);
    }

    void export_object() {
        packed = false;
        const std::int64_t sections = section_count();
        const std::int64_t s_first = 1;
        const std::int64_t s_last = sections == 0 ? 1 : sections;
        for (std::int64_t s = s_first; s <= s_last; ++s) {
            stop_if_asked();
            ++objects_written;
            ++sections_written;
            if (r.exp_to_many_files && (!r.mode_movie || movie_frame == 1)) r.file_export = export_file_name(s_last - s_first + 1);
            if (!export_open) open_export(s_last - s_first + 1);
            ++i_object_in_export_file;
            origin_note();
            if (export_is("SPIDER")) {
                if (r.exp_to_many_files) {
                    fx2fx_module_formats.exp_istack = 0;
                    set_islot("IFOL", 0);
                } else {
                    // The run's own count decides: a per-image header reader has cleared the import
                    // buffer's IFOL by now.
                    fx2fx_module_formats.exp_istack = (r.imexport_3d || ifol_imexport < 1) ? 0 : 2;
                }
            }
            // The pixel size the user gave replaces the header's only when it is to be used. A PIF
            // header gives its own; its reader takes the given one only where the header's is 0.
            if (pixel_size_use == 1.0 && !import_is("PIF")) {
                put_into_idat(imp.head, "PIXSIZE", std::max(0.0, r.pixel_size_by_user), 0);
            }
            restore_export_options();
            // The location written: in a suite pair its location number, in any other file the
            // place of the image in that file.
            std::int64_t imn_2 = i_object_in_export_file;
            if (export_is("KORVEX")) {
                imn_2 = r.imfirst2 + i_object_in_export_file - 1;
                if (r.imfirst2 < 1) imn_2 = i_object_in_export_file;
                std::int64_t ierr = 0;
                set_export_korvex_header(imn_2, r.file_import, r.name_import, r.set_text_head_file, r.set_text_head_fx2fx,
                                         r.get_text_head_from_list, r.filename_list_text_head, num_text_head,
                                         r.text_head_user, r.n_frame_per_movie, r.set_defocus, r.get_defocus_from_list,
                                         num_defocus, r.defocus1, r.defocus2, r.defangle, r.set_em, r.get_em_from_list,
                                         num_em, r.voltage, r.focal_distance, r.sph_aberration, r.obj_aperture,
                                         r.set_mident, r.get_mident_from_list, num_mident, r.mnumber, imp, exp, name1,
                                         name2, progdat, history1, history2, ierr);
                if (ierr != 0) fail();
            } else {
                if (r.exp_to_many_files && izlp_imexport < 2) {
                    set_islot("IZLP", 1);
                    set_islot("I4LP", r.mode_movie && r.exp_format_2d_mult ? r.n_frame_per_movie : 1);
                    set_islot("IFOL", islot("I4LP") - 1);
                } else if (r.exp_to_many_files && (r.exp_format_3d || r.exp_format_3d_mult) && sections == 0) {
                    set_islot("IZLP", izlp_imexport);
                    set_islot("I4LP", 1);
                    set_islot("IFOL", izlp_imexport - 1);
                } else if (r.exp_to_many_files && r.exp_format_2d_mult) {
                    set_islot("IZLP", 1);
                    set_islot("I4LP", izlp_imexport);
                    set_islot("IFOL", izlp_imexport - 1);
                } else if (r.exp_to_many_files) {
                    set_islot("IZLP", 1);
                    set_islot("I4LP", 1);
                    set_islot("IFOL", 0);
                } else {
                    set_islot("IZLP", sections == 0 ? izlp_imexport : 1);
                    set_islot("I4LP", sections == 0 ? i4lp_imexport : i4lp_imexport * izlp_imexport);
                    set_islot("IFOL", ifol_imexport);
                }
                ixlp2 = ixlp1;
                iylp2 = iylp1;
                izlp2 = islot("IZLP");
                std::int64_t ierr = 0;
                if (i_object_in_export_file == 1) {
                    put_export_header(num2, r.name_export, r.file_import, imp, exp, text_head, type_export, unsigned_export, ierr);
                    if (ierr != 0) {
                        gap();
                        say("**ERROR: Cannot dump output header");
                        file_line(r.file_export);
                        fail();
                    }
                    set_back_sizes();
                }
                // X-PLOR writes its section lines with the data, one before each section.
                if (!export_is("X-PLOR")) {
                    put_local_export_header(num2, r.name_export, imp, exp, text_head, ipage, isection, type_export, ierr);
                    if (ierr != 0) fail();
                }
                if (r.exp_to_many_files) set_back_sizes();
            }
            write_data(s, sections, imn_2);
            if (fixed(r.name_export, 80) == fixed("POSTSCRIPT", 80)) {
                std::int64_t ierr = 0;
                put_footer_export_header(num2, r.name_export, exp, dens_avg, dens_sig, ierr);
                if (ierr != 0) fail();
            }
            if (r.exp_to_many_files && export_open) {
                if (!r.mode_movie || movie_frame == r.n_frame_per_movie) {
                    close_one_export();
                    movie_frame = 1;
                } else {
                    ++movie_frame;
                }
            }
            progress();
            history_line(r.file_import, " - converted");
        }
    }

    void write_data(std::int64_t s, std::int64_t sections, std::int64_t imn_2) {
        const std::int64_t plane = ixlp1 * iylp1;
        is1 = sections == 0 ? 1 : (s - 1) * plane + 1;
        const std::int64_t leng = ixlp2 * iylp2 * izlp2;
        // An object held in single precision goes to a REAL pair location or a plain REAL file as it is.
        const bool as_singles = held_as_singles && fixed(type_export, 4) == "REAL" &&
                                (export_is("KORVEX") ? !(volume_export() && sections == 0) : generic_export());
        // and one scaled into a grey TIFF's samples (a pending map), as the writer makes them.
        const bool tiff_singles = singles_map.has_value();
        const std::span<const float> f = singles1;
        const std::span<const double> d = as_singles || tiff_singles ? std::span<const double>() : doubles();
        if (export_is("KORVEX")) {
            set_islot("IMN", imn_2);
            put_into_idat_type(exp.head, type_export);
            if (volume_export() && sections == 0) {
                inc3d_write_head_and_dens3d(num2, exp.head, imn_2, d, progdat, status2, type_export, name2, history2);
                last_location_2d = std::max(last_location_2d, imn_2 * std::max<std::int64_t>(izlp_imexport, 1));
            } else {
                last_location_2d = std::max(last_location_2d, imn_2);
                const auto at = static_cast<std::size_t>(is1 - 1);
                if (as_singles) {
                    dumplane(num2, exp.head, imn_2, progdat, status2, history2, f.subspan(at, static_cast<std::size_t>(plane)),
                             type_export, name2);
                } else {
                    dumplane(num2, exp.head, imn_2, progdat, status2, history2, d.subspan(at, static_cast<std::size_t>(plane)),
                             type_export, name2);
                }
            }
        } else if (export_is("J") || export_is("TIF") || export_is("FORMAT") || export_is("PGM_P1") ||
                   export_is("PGM_P2")) {
            std::int64_t ierr = 0;
            const std::span<const double> at = d.subspan(static_cast<std::size_t>(is1 - 1));
            if (export_is("J")) {
                write_jpeg_data(at.first(static_cast<std::size_t>(plane)), 1, 0, ierr);
            } else if (tiff_singles) {
                write_tiff_data(f.first(static_cast<std::size_t>(plane)), *singles_map, ierr);
            } else if (export_is("TIF")) {
                write_tiff_data(at.first(static_cast<std::size_t>(plane * (format_is(r.name_export, "TIFF_RGB") ? 3 : 1))),
                                format_is(r.name_export, "TIFF_RGB") ? 1 : 0, ierr);
            } else if (export_is("FORMAT")) {
                write_format_data(num2, r.name_export, d.first(static_cast<std::size_t>(leng)), leng, r.fmt_exp, ierr);
            } else {
                write_data_pgm_ascii(num2, at.first(static_cast<std::size_t>(plane)), ixlp2, iylp2, dens_max, ierr);
            }
            if (ierr != 0) num2 = 0;
        } else if (export_is("SITUS") || export_is("X-PLOR") || export_is("POSTSCRIPT")) {
            std::int64_t ierr = 0;
            if (export_is("SITUS")) {
                write_situs_data(num2, d, ixlp2, iylp2, izlp2, ierr);
            } else if (export_is("X-PLOR")) {
                // One section-number line before the lines of each section, as map readers expect.
                for (std::int64_t z = 0; z < izlp2 && ierr == 0; ++z) {
                    put_local_header_xplor(num2, isection, ierr);
                    if (ierr == 0) {
                        write_data_xplor(num2, d.subspan(static_cast<std::size_t>(z * plane), static_cast<std::size_t>(plane)),
                                         plane, ierr);
                    }
                }
            } else {
                // The object is packed into bytes once; a section then starts at its byte offset.
                if (!packed) {
                    const std::int64_t values = ixlp1 * iylp1 * std::max<std::int64_t>(izlp1, 1) * colours();
                    real8_to_korvex_rdata(std::as_writable_bytes(doubles()), values, "PACK", true, ierr);
                    if (ierr != 0) {
                        gap();
                        say("**ERROR: Packing did not terminate correctly");
                        file_line(r.file_export);
                        fail();
                    }
                    packed = true;
                }
                write_data_ps(num2, std::as_bytes(d).subspan(static_cast<std::size_t>(is1 - 1)), leng, ierr);
            }
            if (ierr != 0) num2 = 0;
        } else {
            if (!export_is("SPIDER")) {
                r.i_export_cpu = (export_is("SHF") || export_is("PGM")) ? kRealTypeBigEndian : r.icurrent_cpu;
            }
            const auto at = static_cast<std::size_t>(is1 - 1), length = static_cast<std::size_t>(leng);
            const std::string type = fixed(type_export, 4);
            std::int64_t offset = -1, e = 0;
            if (export_is("MRC") || export_is("CC")) get_file_position(num2, offset, e);
            WrittenData written;
            if (offset >= 0 && e == 0) {
                // An MRC file's closing statistics are gathered from the data as they go to the file.
                const std::int64_t size = element_size(element_type_of(type));
                written = [&, size](const std::byte* file, std::int64_t count) {
                    mrc_statistics_add(num2, offset, file, count, type, unsigned_export, r.i_export_cpu);
                    offset += count * size;
                };
            }
            // (An empty observer is not called.)
            if (as_singles) write_real_data_to_file(num2, f.subspan(at, length), leng, r.i_export_cpu, 0, &written);
            else write_real_data_to_file(num2, d.subspan(at, length), leng, type, unsigned_export, r.i_export_cpu, 0, written);
        }
        if (num2 == 0) {
            pending_export.unit = 0;
            gap();
            say(volume_export() && sections == 0 ? std::string("**ERROR: Cannot dump output volume")
                                                 : "**ERROR: Cannot dump output image loc # " + num(imn_2));
            file_line(r.file_export);
            fail();
        }
    }

    void progress() {
        std::int64_t current = objects_written;
        std::int64_t total = i4lp_imexport;
        if (r.mode_is_3d && !(r.exp_format_3d || r.exp_format_3d_mult)) {
            current = sections_written;
            total = i4lp_imexport * izlp_imexport;
        } else if (r.exp_colour_2d) {
            total = i4lp_imexport / 3;
        }
        marktime_percentage(r.itout, "Converting", current, std::max<std::int64_t>(total, 1));
    }

    void close_one_export() {
        if (!export_open) return;
        std::int64_t ierr = 0;
        // A suite pair this run extended is closed with the count of all its locations, the old
        // ones before the first location written here included.
        std::int64_t ifol = ifol_imexport;
        std::int64_t i4lp = i4lp_imexport;
        if (export_is("KORVEX") && r.imfirst2 > 1 && last_location_2d > ifol_imexport + 1) {
            ifol = last_location_2d - 1;
            const std::int64_t per_object = volume_export() ? std::max<std::int64_t>(izlp_imexport, 1) : 1;
            i4lp = volume_export() ? last_location_2d / per_object : last_location_2d;
        }
        close_export(num2, r.name_export, r.file_export, exp, dens_avg, dens_sig, ifol, i4lp, icolor_exp, ierr);
        export_open = false;
        pending_export.open = false;
        // A file this run made that could not be closed correctly (its last data, directory or
        // footer may be missing) is a failed export, not a result to check: it goes as any other
        // failed export of this run.
        if (ierr != 0 && pending_export.created) {
            const std::string file = trimmed(r.file_export);
            if (export_is("KORVEX")) {
                remove_quietly(file + std::string(kPairHeaderExtension));
                remove_quietly(file + std::string(kPairDataExtension));
            } else {
                remove_quietly(file);
            }
            if (ierr == 2) {
                gap();
                say("**ERROR: Cannot (correctly) close export file (CLOSE_EXPORT)");
                file_line(r.file_export);
            }
            fail();
        }
        if (ierr == 2) {
            gap();
            say("**WARNING: Cannot (correctly) close export file (CLOSE_EXPORT)");
            say("           Please carefully check the results");
            gap();
            say("           File = " + trimmed(r.file_export));
            gap();
        } else if (ierr != 0) {
            fail();
        }
        // A file that could not be closed correctly does not take the place of an existing one.
        if (ierr == 2 && !pending_export.replaced.empty()) refuse_replacement();
        replace_existing_export();
        if (pending_export.created) {
            const std::string file = trimmed(r.file_export);
            if (export_is("KORVEX")) {
                completed_exports.push_back(file + std::string(kPairHeaderExtension));
                completed_exports.push_back(file + std::string(kPairDataExtension));
            } else {
                completed_exports.push_back(file);
            }
        }
    }

    void close_single_export() { close_one_export(); }

    // A completed export written under a temporary name takes the place of the file it replaces.
    void replace_existing_export() {
        if (pending_export.replaced.empty()) return;
        if (!commit_replacement()) refuse_replacement();
    }

    [[noreturn]] void refuse_replacement() {
        gap();
        say("**ERROR: Cannot replace the existing export file");
        file_line(r.file_export);
        fail();
    }

    // ---- The end --------------------------------------------------------------------------------

    [[noreturn]] void normal_end() {
        // An export still open here (the last movie of a run that ended before its last frame)
        // stays as it is written, in the place of the file it replaces.
        replace_existing_export();
        history_delete();
        for (std::int64_t* unit : {&num_defocus, &num_em, &num_mident, &num_text_head}) {
            if (*unit != 0) {
                std::int64_t ierr = 0;
                close_unit(*unit, false, ierr);
                *unit = 0;
            }
        }
        const std::int64_t out = r.itout;
        auto line = [&](const std::string& s) { write_line(out, s); };
        if (r.called_by_fsc) {
            write_empty(out);
            write_empty(out);
            line("-----------------");
            line(" How to continue ");
            line("-----------------");
            write_empty(out);
            line(r.imexport_3d || r.imexport_3d_mult ? "If wanted you can check the imported 3D volumes by"
                                                     : "If wanted you can check the imported images by");
            line("clicking the \"Display\" button");
            write_empty(out);
            write_empty(out);
            line("If the import is okay, press the \"Close window\" button");
            line("to return to \"Fourier-Shell-Correlation\"");
            write_empty(out);
        } else if (r.taku_mode) {
            const std::string dashes(54, '-');
            write_empty(out);
            write_empty(out);
            line(dashes);
            line(" The results have been stored in the following files: ");
            line(dashes);
            write_empty(out);
            if (r.get_import_files_from_list) {
                line("Imported micrographs                : " + trimmed(r.file_export));
                line("Text file with names of import files: " + trimmed(r.filename_list_import_files));
            } else {
                line("Imported micrographs: " + trimmed(r.file_export));
            }
            bool failed = false;
            const std::pair<const char*, std::string> keys[] = {
                {"0010_MICROGRAPH_FILE_OF_FILENAMES", trimmed(r.filename_list_import_files)},
                {"0020_MICROGRAPH_IMPORT", trimmed(r.file_export)}};
            for (const auto& [key, value] : keys) {
                std::int64_t ierr = 0;
                gui_project_file_write(trimmed(r.filename_project), key, value, ierr);
                if (ierr != 0) {
                    gap();
                    say("**ERROR: Cannot update project file");
                    say("         File = " + trimmed(r.filename_project));
                    failed = true;
                }
            }
            // The work flow needs both keys; the converted files stay as they are.
            if (failed) {
                errline("FX2FX");
                stop_process(1);
            }
        } else {
            const std::string dashes(56, '-');
            write_empty(out);
            write_empty(out);
            line(dashes);
            line(" The results have been stored in the following file(s): ");
            line(dashes);
            write_empty(out);
            if (!is_blank(r.file_export_last)) {
                const bool volumes = r.mode_is_3d;
                line((volumes ? "Converted volumes: " : "Converted images: ") + trimmed(r.file_export_first));
                const std::string pad(volumes ? 19 : 18, ' ');
                if (export_files > 2) line(pad + "...");
                line(pad + trimmed(r.file_export_last));
            } else if (r.mode_is_3d) {
                line((r.imexport_3d_mult ? "Converted volumes: " : "Converted volume: ") + trimmed(r.file_export_first));
            } else {
                line((r.imexport_2d_mult ? "Converted images: " : "Converted image: ") + trimmed(r.file_export_first));
            }
        }
        std::string next = "FX2FX";
        if (r.taku_mode || r.called_by_fsc || r.fx2fx_gui_mode) {
            next = " ";
        } else if (export_is("KORVEX")) {
            next = "DISPLAY";
        }
        korvex_return(next);
    }
};

}  // namespace

[[noreturn]] void fx2fx_conversion_run(Fx2fxRun& run) {
    Conversion conversion(run);
    conversion.run();
    stop_process(0);
}

}  // namespace kx
