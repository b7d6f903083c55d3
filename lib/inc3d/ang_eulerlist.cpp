// Orientation lists in PLT curve files.
#include "inc3d/ang_eulerlist.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "base/fortran_format.h"
#include "base/pltlib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"
#include "base/utility_lib.h"
#include "dialogue/uiblib.h"
#include "fft/velorin_lib.h"
#include "inc2d/vectorlib.h"
#include "inc3d/ang_lib.h"

namespace kx {

namespace {

// Reads, writes, prints and transforms lists of Euler triples that sit flat in a caller's buffer,
// three doubles to an orientation. Listing, copying, rotating and mirroring are built on
// plt_get_eulers, and the last three hand the triples on to plt_dump_eulers. The reading is
// finished and its unit closed before the writing opens the same unit number. Routines that return
// ierr set it to 1 on entry and clear it in their last statement, so an early return reports
// failure.
constexpr std::int64_t kEulerUnit = 91;

// The length from len_ch is held at 0 or above, because a negative value cast to size_t would
// become a huge count.
std::string trimmed(std::string_view s) {
    return std::string(s.substr(0, static_cast<std::size_t>(std::max<std::int64_t>(len_ch(s), 0))));
}

std::size_t at(std::int64_t k) { return static_cast<std::size_t>(k); }

void file_error(std::string_view line, std::string_view name) {
    write_empty(6);
    write_free(6, line);
    write_free(6, "         File = " + trimmed(name));
}

// The caller must have made sure that list holds 3n values. Index i = 1 prints elements 3, 4 and 5
// under the number 2.
void list_lines(std::span<const double> list, std::int64_t n) {
    for (std::int64_t i = 0; i < n; ++i) {
        std::string line = " " + fmt_i(i + 1, 4) + ":>";
        for (std::int64_t k = 0; k < 3; ++k) line += fmt_f(list[at(3 * i + k)], 12, 2) + "    ";
        write_line(6, line);
    }
}

}  // namespace

void plt_get_eulers(std::string& name, std::span<double> list, std::int64_t& n, const std::int64_t& max,
                    const bool& print, std::int64_t& ierr) {
    ierr = 1;
    n = 0;  // a failure leaves no orientations, whatever the caller preset
    // A negative max counts as 0: the file is then opened and closed without a read, and the call
    // succeeds with n = 0.
    const std::int64_t nmax = std::max<std::int64_t>(max, 0);
    // The buffer is checked against the full nmax before the file is touched, so the read loop
    // needs no bound check of its own.
    if (!vector_count_fits(nmax, 3, list.size(), "orientations", "PLT_GET_EULERS")) return;
    std::int64_t jerr = 0;
    // The same string is input and output, so the extension lands in the caller's name and shows
    // up in the caller's later messages.
    defext(name, name, "plt", jerr);
    if (jerr != 0) {
        write_empty(6);
        uib_write_itout("**ERROR: Cannot append PLT extension (PLT_GET_EULERS)", 1, 1, "ERROR");
        return;
    }
    // The resolved name serves the existence test and its message, while plt_open gets the name as
    // given.
    const std::string given = trimmed(name);
    std::string resolved(8192, ' ');
    lognames(given, resolved);
    resolved = trimmed(resolved);
    bool exists = false;
    filexist(resolved, exists, 10);
    if (!exists) {
        write_empty(6);
        uib_write_itout("**No (old Euler) file found: " + resolved, 1, 1, "ERROR");
        return;
    }
    // A variable is needed because the calls below change it: 0 after plt_open means a failed
    // opening, 0 after plt_xrcoos means that no further orientation was read.
    std::int64_t unit = kEulerUnit;
    plt_open(unit, given, "OLD");
    if (unit == 0) {
        file_error("**ERROR: PLT file to store Euler angles (PLT_GET_EULERS)", given);
        return;
    }
    std::int64_t count = 0;
    while (count < nmax) {
        double x1 = 0.0, x2 = 0.0, x3 = 0.0, x4 = 0.0, x5 = 0.0;
        std::int64_t got = 0;
        plt_xrcoos(unit, x1, x2, x3, x4, x5, got);
        // Tested before the values are stored, so the read that ends the data adds no orientation.
        // When the loop stops at nmax instead, unit is still non-zero and the file is closed
        // below.
        if (unit == 0) break;
        list[at(3 * count)] = x1;
        list[at(3 * count + 1)] = x2;
        list[at(3 * count + 2)] = x3;
        ++count;
    }
    if (unit != 0) plt_close(unit);
    n = count;
    if (print) {
        write_empty(6);
        write_line(6, ld_line("Euler angles from file: ", given, "  # found:", count));
        write_empty(6);
        list_lines(list, count);
        write_empty(6);
    }
    ierr = 0;
}

void plt_dump_eulers(std::string_view name, std::span<const double> list, const std::int64_t& n,
                     const std::int64_t& /*max*/, const bool& print, std::int64_t& ierr) {
    ierr = 1;
    const std::int64_t count = std::max<std::int64_t>(n, 0);
    if (!vector_count_fits(count, 3, list.size(), "orientations", "PLT_DUMP_EULERS")) return;
    const std::string given = trimmed(name);
    std::int64_t unit = kEulerUnit;
    plt_open(unit, given, "UNKNOWN");
    if (unit == 0) {
        file_error("**ERROR: PLT file to store Euler angles (PLT_DUMP_EULERS)", given);
        return;
    }
    std::int64_t jerr = 0;
    bool ok = true;
    for (std::int64_t i = 0; i < count && ok; ++i) {
        // The triple fills the first three coordinates, the two zeros stand in for the others, and
        // the final 3 is the number of values on the line. The first failed write ends the loop
        // through ok.
        ok = plt_xwcoos(unit, list[at(3 * i)], list[at(3 * i + 1)], list[at(3 * i + 2)], 0.0, 0.0, 3);
    }
    // An existing file is replaced, also by an empty list.
    if (ok && count == 0) {
        // With no orientation the loop has written nothing, so the old contents have to be cut off
        // explicitly.
        std::FILE* fp = unit_stream(unit);
        ok = fp != nullptr && ::ftruncate(::fileno(fp), 0) == 0;
    }
    if (!ok) {
        // The result of this closing is ignored, as ierr is already 1.
        close_unit(unit, true, jerr);
        return;
    }
    // A failed closing counts as a failed write, so ierr stays 1 and no list is printed.
    if (!plt_close(unit)) return;
    if (print) {
        write_empty(6);
        write_line(6, ld_line("Euler angles written to file: ", given, "   #:", count));
        write_empty(6);
        list_lines(list, count);
        write_empty(6);
    }
    ierr = 0;
}

void plt_list_eulers(std::string& name, std::span<double> list, const std::int64_t& max) {
    std::int64_t n = 0, ierr = 0;
    plt_get_eulers(name, list, n, max, true, ierr);
    if (ierr != 0) file_error("**ERROR: Cannot read input Euler angles (PLT_LIST_EULERS)", name);
}

void plt_copy_eulers(std::string& name_in, std::string_view name_out, std::span<double> list,
                     const std::int64_t& max) {
    std::int64_t n = 0, ierr = 0;
    plt_get_eulers(name_in, list, n, max, true, ierr);
    if (ierr != 0) {
        file_error("**ERROR: Cannot read Euler angles to be copied (PLT_COPY_EULERS)", name_in);
        return;
    }
    // The n just read is the count written, not max, so unused buffer space does not reach the
    // file.
    plt_dump_eulers(name_out, list, n, max, true, ierr);
    if (ierr != 0) file_error("**ERROR: Cannot dump copied Euler angles (PLT_COPY_EULERS)", name_out);
}

void plt_rotate_eulers(std::string& name_in, std::string_view name_out, const double& alpha1, const double& beta1,
                       const double& gamma1, const double& alpha2, const double& beta2, const double& gamma2,
                       const std::int64_t& max, std::span<double> list_in, std::span<double> list_out,
                       std::int64_t& ierr) {
    ierr = 1;
    rot_matrix r1_inv{}, r2{}, t{};
    vec3 dir{};
    // t = R2 · R1⁻¹, so t · R1 gives R2 back. With orientation 1 = (0, 0, 10) and orientation 2 =
    // (0, 0, 40), t is a turn of 30 degrees about z and an input (0, 0, 5) becomes (0, 0, 35). dir
    // is only a scratch output here.
    rotmatrix(alpha2, beta2, gamma2, r2, dir);
    invrotmatrix(alpha1, beta1, gamma1, r1_inv, dir);
    mulrotmat(r2, r1_inv, t);

    std::int64_t n = 0, jerr = 0;
    plt_get_eulers(name_in, list_in, n, max, false, jerr);
    if (jerr != 0) {
        file_error("**ERROR: Cannot read Euler angle input file (PLT_ROTATE_EULERS)", name_in);
        return;
    }
    if (n < 1) {
        file_error("**ERROR: No entries in Euler angle input file (PLT_ROTATE_EULERS)", name_in);
        return;
    }
    // list_in was checked against max by the reader; list_out has to hold just the n orientations
    // really read.
    if (!vector_count_fits(n, 3, list_out.size(), "orientations", "PLT_ROTATE_EULERS")) return;
    for (std::int64_t i = 0; i < n; ++i) {
        rot_eulers(std::span<const double, 3>(list_in.subspan(at(3 * i), 3)),
                   std::span<double, 3>(list_out.subspan(at(3 * i), 3)), t);
    }
    plt_dump_eulers(name_out, list_out, n, max, false, jerr);
    if (jerr != 0) {
        file_error("**ERROR: Cannot dump rotated Euler angles (PLT_ROTATE_EULERS)", name_out);
        return;
    }
    ierr = 0;
}

void plt_mirror_eulers(std::string& name_in, std::string_view name_out, std::span<double> list,
                       const std::int64_t& max, std::int64_t& ierr) {
    ierr = 1;
    std::int64_t n = 0, jerr = 0;
    plt_get_eulers(name_in, list, n, max, false, jerr);
    if (jerr != 0) {
        file_error("**ERROR: Cannot read input Euler angles (PLT_MIRROR_EULERS)", name_in);
        return;
    }
    if (n < 1) {
        file_error("**ERROR: No entries in Eulers input file (PLT_MIRROR_EULERS)", name_in);
        return;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        // The reference changes the caller's list in place, so afterwards it holds the mirrored
        // angles. An alpha of 30 goes to 210 and is folded to -150; beta and gamma stay.
        double& alpha = list[at(3 * i)];
        alpha += 180.0;
        niceangle(alpha, -180.0, 180.0);
    }
    plt_dump_eulers(name_out, list, n, max, false, jerr);
    if (jerr != 0) {
        file_error("**ERROR: Cannot dump mirrored Euler angles (PLT_MIRROR_EULERS)", name_out);
        return;
    }
    ierr = 0;
}

}  // namespace kx
