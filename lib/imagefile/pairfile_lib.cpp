// Image pairs as closed files: copying, renaming and deleting pairs, deleting by pattern, and the
// header print-outs.
#include "imagefile/pairfile_lib.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/fortran_format.h"
#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/utility_lib.h"

namespace kx {

namespace {

constexpr std::int64_t kTerm = 6;
constexpr std::size_t kNameRoom = 512;  // room of a file name

// ---- Texts ----------------------------------------------------------------------------------------

std::string_view trim_right(std::string_view s) {
    return s.substr(0, static_cast<std::size_t>(len_ch(s)));
}

// Left-justified and trimmed, cut to `room` characters first.
std::string clean_name(const std::string& name, std::size_t room = kNameRoom) {
    std::string_view s(name);
    if (s.size() > room) s = s.substr(0, room);
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
    return std::string(trim_right(s));
}

std::string int_text(std::int64_t value) {
    std::string text(24, ' ');
    std::int64_t length = 0, ierr = 0;
    integer_to_text(value, text, length, ierr);
    return text.substr(0, static_cast<std::size_t>(length));
}

std::string real_text(double value) {
    std::string text(32, ' ');
    std::int64_t length = 0, ierr = 0;
    real_to_text(value, text, length, ierr);
    return ierr == 0 ? text.substr(0, static_cast<std::size_t>(length)) : std::string();
}

// A message: an empty line, then each line in free form.
void report(std::initializer_list<std::string> lines) {
    write_empty(kTerm);
    for (const std::string& line : lines) write_free(kTerm, line);
}

std::string tagged(std::string_view text, std::string_view routine) {
    return std::string(text) + "(" + std::string(routine) + ")";
}

// The member of `name` with extension `ext`; false when it cannot be formed.
bool member_name(const std::string& name, std::string_view ext, std::string& member) {
    std::string out(kNameRoom, ' ');
    std::int64_t ierr = 0;
    defext(name, out, ext, ierr);
    if (ierr != 0) return false;
    member = std::string(trim_right(out));
    return !member.empty();
}

bool member_exists(const std::string& member) {
    bool exists = false;
    filexist(member, exists, 10);
    return exists;
}

// Whether anything (a file, a directory, a dangling link) stands at the path right now.
bool path_present(const std::string& path) {
    std::error_code ec;
    const auto st = std::filesystem::symlink_status(path, ec);
    return !ec && std::filesystem::exists(st);
}

struct MemberKind {
    std::string_view ext;
    std::string_view what;    // "header", "image", "PLT"
};
constexpr MemberKind kHed{"hed", "header"};
constexpr MemberKind kImg{"img", "image"};
constexpr MemberKind kPlt{"plt", "PLT"};

// ---- Copying --------------------------------------------------------------------------------------

void copy_members(const std::string& from_in, const std::string& to_in, std::span<const MemberKind> kinds,
                  std::string_view routine, std::int64_t& ierr) {
    ierr = 1;
    const std::string from = clean_name(from_in);
    const std::string to = clean_name(to_in);
    if (from.empty()) {
        report({tagged("**ERROR: No file to copy specified ", routine)});
        return;
    }
    if (to.empty()) {
        report({tagged("**ERROR: No output file name specified ", routine)});
        return;
    }

    // Targets this call brought into being; removed again when a later copy fails.
    std::vector<std::string> created;
    auto undo = [&created]() {
        for (const std::string& file : created) {
            std::int64_t status = 0;
            del_file_using_os(file, false, status);
        }
    };

    bool copied = false;
    for (const MemberKind& kind : kinds) {
        std::string source, target;
        if (!member_name(from, kind.ext, source) || !member_name(to, kind.ext, target)) {
            report({tagged("**ERROR: Cannot append " + std::string(kind.what) + " extension ", routine)});
            undo();
            return;
        }
        if (!member_exists(source)) continue;
        const bool target_was_there = path_present(target);
        std::int64_t err = 0;
        copy_file(source, target, err);
        if (!target_was_there && path_present(target)) created.push_back(target);
        if (err != 0) {
            report({tagged("**ERROR: Cannot copy " + std::string(kind.what) + " file ", routine),
                    "         File = " + source});
            undo();
            return;
        }
        copied = true;
    }
    if (!copied) {
        report({tagged("**ERROR: Files to copy not found ", routine), "         File = " + from});
        return;
    }
    ierr = 0;
}

// ---- Deleting -------------------------------------------------------------------------------------

// Deletes one member when it exists. False after a failure (reported).
bool delete_member(const std::string& name, const MemberKind& kind, std::string_view routine,
                   bool with_file_line) {
    std::string member;
    if (!member_name(name, kind.ext, member)) {
        report({tagged("**ERROR: Cannot append " + std::string(kind.what) + " extension ", routine)});
        return false;
    }
    if (!member_exists(member)) return true;
    std::int64_t status = 0;
    del_file_using_os(member, false, status);
    if (status == 0 && !path_present(member)) return true;
    if (with_file_line) {
        report({tagged("**ERROR: Cannot delete " + std::string(kind.what) + " file ", routine),
                "         File = " + member});
    } else {
        report({tagged("**ERROR: Cannot delete " + std::string(kind.what) + " file ", routine)});
    }
    return false;
}

// ---- Renaming -------------------------------------------------------------------------------------

enum class RenameStep { kDone, kMissing, kFailed };

// Renames one member of `old_name` to that of `new_name` when it exists.
RenameStep rename_member(const std::string& old_name, const std::string& new_name, const MemberKind& kind,
                         std::string_view routine) {
    const std::string what(kind.what);
    std::string old_member, new_member;
    if (!member_name(old_name, kind.ext, old_member)) {
        report({tagged("**ERROR: Cannot append " + what + " extension ", routine)});
        return RenameStep::kFailed;
    }
    if (!member_exists(old_member)) return RenameStep::kMissing;
    if (!member_name(new_name, kind.ext, new_member)) {
        report({"**ERROR: Cannot append " + what + " extension to new file",
                "         (" + std::string(routine) + ")"});
        return RenameStep::kFailed;
    }
    std::int64_t err = 0;
    rename_file(old_member, new_member, err);
    if (err == 0) return RenameStep::kDone;
    if (kind.ext == "plt") {
        report({tagged("**ERROR: Cannot rename PLT file ", routine), "         File = " + old_member});
    } else {
        report({tagged("**ERROR: Cannot rename " + what + " file ", routine),
                "         Old file = " + old_member, "         New file = " + new_member});
    }
    return RenameStep::kFailed;
}

// ---- Patterns -------------------------------------------------------------------------------------

bool matches(std::string_view file, std::string_view prefix, std::string_view ext) {
    if (file.substr(0, prefix.size()) != prefix) return false;
    if (ext.empty()) return true;
    const std::size_t tail = ext.size() + 1;  // "." + ext
    if (file.size() < prefix.size() + tail) return false;
    const std::string_view end = file.substr(file.size() - tail);
    return end.front() == '.' && end.substr(1) == ext;
}

}  // namespace

void copy_image_file(const std::string& from, const std::string& to, std::int64_t& ierr) {
    const MemberKind kinds[] = {kHed, kImg};
    copy_members(from, to, kinds, "COPY_IMAGE_FILE", ierr);
}

void copy_image_and_plt_file(const std::string& from, const std::string& to, std::int64_t& ierr) {
    const MemberKind kinds[] = {kHed, kImg, kPlt};
    copy_members(from, to, kinds, "COPY_IMAGE_AND_PLT_FILE", ierr);
}

void delete_image_files(const std::string& name, std::int64_t& ierr) {
    ierr = 0;
    const std::string base = clean_name(name);
    if (base.empty()) return;
    constexpr std::string_view routine = "DELETE_IMAGE_FILES";
    if (!delete_member(base, kHed, routine, true) || !delete_member(base, kImg, routine, true)) ierr = 1;
}

void delete_image_and_plt(const std::string& name, std::int64_t& ierr) {
    ierr = 0;
    const std::string base = clean_name(name);
    if (base.empty()) return;
    delete_image_files(base, ierr);
    if (ierr != 0) return;
    if (!delete_member(base, kPlt, "DELETE_IMAGE_AND_PLT", false)) ierr = 1;
}

void rename_image_files(const std::string& old_name, const std::string& new_name, std::int64_t& ierr) {
    constexpr std::string_view routine = "RENAME_IMAGE_FILES";
    ierr = 1;
    const std::string from = clean_name(old_name);
    const std::string to = clean_name(new_name);
    if (from.empty()) {
        report({tagged("**ERROR: No input file name given ", routine)});
        return;
    }
    if (to.empty()) {
        report({tagged("**ERROR: Cannot rename file. No new name given ", routine),
                "         File to rename = " + from});
        return;
    }
    if (rename_member(from, to, kHed, routine) == RenameStep::kFailed) return;
    if (rename_member(from, to, kImg, routine) == RenameStep::kFailed) return;
    ierr = 0;
}

void rename_image_and_plt(const std::string& old_name, const std::string& new_name, std::int64_t& ierr) {
    constexpr std::string_view routine = "RENAME_IMAGE_AND_PLT";
    ierr = 1;
    const std::string from = clean_name(old_name);
    const std::string to = clean_name(new_name);
    if (from.empty()) {
        report({tagged("**ERROR: No input file name given ", routine)});
        return;
    }
    if (to.empty()) {
        report({"**ERROR: Cannot rename file. No new name given", "         (" + std::string(routine) + ")",
                "         File to rename = " + from});
        return;
    }
    rename_image_files(from, to, ierr);
    if (ierr != 0) {
        ierr = 1;
        return;
    }
    ierr = rename_member(from, to, kPlt, routine) == RenameStep::kFailed ? 1 : 0;
}

void del_files_all(const std::string& root_in, const std::string& ext_in) {
    const std::string root = clean_name(root_in, 80);
    std::string ext = clean_name(ext_in, 80);
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);

    // The directory searched and the prefix of the names in it.
    const std::size_t slash = root.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : root.substr(0, slash + 1);
    const std::string prefix = slash == std::string::npos ? root : root.substr(slash + 1);
    if (prefix.empty()) return;  // no blank prefix: it would match every file of the directory

    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> doomed;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        std::error_code st_ec;
        const fs::file_status st = it->symlink_status(st_ec);
        if (st_ec || fs::is_directory(st)) continue;
        if (matches(file, prefix, ext)) doomed.push_back((slash == std::string::npos ? "" : dir) + file);
    }
    for (const std::string& file : doomed) {
        std::int64_t status = 0;
        del_file_using_os(file, false, status);
    }
}

// ---- Print-outs -----------------------------------------------------------------------------------

namespace {

std::string_view month_name(std::int64_t month) {
    static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (month < 1 || month > 12) return "xxx";
    return kMonths[month - 1];
}

// Every ":" (beyond the first position) keeps one blank after it; then the first ", " loses its
// blank and every ",  " one of its two.
std::string squeeze(std::string text) {
    for (std::size_t p; (p = text.find(":  ", 1)) != std::string::npos;) text.erase(p + 1, 1);
    if (const std::size_t p = text.find(", ", 1); p != std::string::npos) {
        text.erase(p + 1, 1);
        for (std::size_t q; (q = text.find(",  ")) != std::string::npos;) text.erase(q + 1, 1);
    }
    return text;
}

}  // namespace

void datpr(const Idat& idat) {
    write_empty(kTerm);
    std::string title(static_cast<std::size_t>(kIdatTitleChars), ' ');
    idat_get_text(idat, kIdatSlotTitle, kIdatTitleChars, title);
    const std::string name(trim_right(title));
    if (name.size() < 68) {
        write_line(kTerm, "Image name: " + name);
    } else {
        write_line(kTerm, "Image name, parameters [and history]:");
        write_line(kTerm, name);
    }

    std::string type(4, ' ');
    get_from_idat_type(idat, type);
    std::string line = "Size:" + fmt_i(idat.idat(13), 5) + "," + fmt_i(idat.idat(14), 5) + "  Loc:" +
                       fmt_i(idat.idat(1), 8) + "  Type: " + type + "  Cre.Date: " + fmt_i(idat.idat(6), 2, 2) +
                       "-" + std::string(month_name(idat.idat(5))) + "-" + fmt_i(idat.idat(7), 4, 4) +
                       "  Time: " + fmt_i(idat.idat(8), 2, 2) + ":" + fmt_i(idat.idat(9), 2, 2) + ":" +
                       fmt_i(idat.idat(10), 2, 2);
    line.resize(static_cast<std::size_t>(len_ch(line)));
    write_line(kTerm, squeeze(line));
}

void hist2pr(std::span<const std::int64_t> history) {
    std::string text(static_cast<std::size_t>(kIdatHistoryChars), ' ');
    const std::size_t words = std::min<std::size_t>(history.size(), kIdatHistoryChars / 4);
    intchar(text, history.first(words), static_cast<std::int64_t>(words * 4));
    const std::string_view used = trim_right(text);
    if (used.empty()) {
        write_empty(kTerm);
        return;
    }
    for (std::size_t p = 0; p < used.size(); p += 78) write_line(kTerm, used.substr(p, 78));
}

void histpr(const Idat& idat) {
    hist2pr(idat.slots(kIdatSlotHistory, kIdatHistoryChars / 4));
}

void print_header_all(const Idat& idat, const std::string& routine, const bool& show_runtime) {
    write_empty(kTerm);
    write_empty(kTerm);
    write_line(kTerm, "PROGRAM/SUBROUTINE: " + clean_name(routine, routine.size()));
    datpr(idat);
    histpr(idat);
    write_empty(kTerm);
    write_free(kTerm, "  IDAT     Label        Header value");
    write_empty(kTerm);

    for (std::int64_t i = 1; i <= 130; ++i) {
        if (i >= 6 && i <= 10) {
            if (i == 6) write_free(kTerm, "    ..");
            continue;
        }
        if (i >= 30 && i <= 49) {
            if (i == 30) write_free(kTerm, "    ..");
            continue;
        }
        if (i >= 94 && i <= 99 && !show_runtime) {
            if (i == 94) write_free(kTerm, "    ..");
            continue;
        }
        std::string type(4, ' '), label(8, ' ');
        find_idat_type_label(i, type, label);
        std::string value;
        if (trim_right(label) == "TYPE") {
            value.assign(4, ' ');
            get_from_idat_type(idat, value);
        } else if (type == "REAL") {
            value = real_text(idat.dat(i));
        } else {
            value = int_text(idat.idat(i));
        }
        write_line(kTerm, fmt_i(i, 7) + "     " + label + "     " + value);
    }
    write_free(kTerm, "   ...");
    write_empty(kTerm);
}

void ea_dens(const std::int64_t& needed, const std::int64_t& xdim, const std::int64_t& ydim,
             const std::int64_t& factor, const std::string& buffer, const std::string& routine) {
    write_empty(kTerm);
    write_free(kTerm, "**ERROR: Cannot allocate buffer " + clean_name(buffer, buffer.size()));
    write_free(kTerm, "         Buffer needed = " + int_text(needed));
    write_free(kTerm, "         X-dimension   = " + int_text(xdim));
    write_free(kTerm, "         Y-dimension   = " + int_text(ydim));
    if (factor != 1) write_free(kTerm, "         Factor        = " + int_text(factor));
    std::string who(trim_right(routine));
    if (const std::size_t colon = who.rfind(':'); colon != std::string::npos) who.erase(0, colon + 1);
    errline(who);
    // Even inside the command shell a missing density buffer cannot be worked around.
    stop_process(1);
}

}  // namespace kx
