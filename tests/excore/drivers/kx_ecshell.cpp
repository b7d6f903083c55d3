// Test driver: one fatal refusal of an out-of-core routine, run under the command shell's
// program name so that errline returns to the routine.
//   korvex CASE
// Works in the current directory on the pairs "in" (REAL, 4 x 4, 5 locations), "comp" (COMP),
// "small" (2 x 2), "short" (a data file shorter than its header says) and "bad" (no header).
// Prints " CASE refused with the error flag set; descriptors as before" when the routine
// returned with its error flag set and the process holds the descriptors it held before the
// call, else the counts; ends with status 0.
#include <dirent.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "excore/excorelib.h"
#include "excore/excorelib_arith.h"
#include "fft/fft_lib_excore.h"
#include "imagefile/idat_lib.h"

namespace {

std::int64_t open_descriptors() {
    std::int64_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(d))
            if (e->d_name[0] != '.') ++n;
        closedir(d);
    }
    return n;
}

// The copy of file_in's locations first..last to file_out from first_out; true when refused.
bool copy(const std::string& in, std::int64_t first, std::int64_t last, const std::string& out,
          std::int64_t first_out) {
    kx::Idat hi, ho;
    std::int64_t lo = 0, ierr = 0;
    std::string h1(228, ' '), t1(4, ' '), s1(8, ' '), n1(80, ' '), h2(228, ' '), t2(4, ' '), s2(8, ' '), n2(80, ' ');
    kx::ec_copyim(6, false, -1, in, {}, hi, first, last, h1, t1, s1, n1, out, ho, first_out, lo, h2, t2, s2, n2,
                  "COPY", ierr);
    return ierr != 0;
}

bool twoimag(const std::string& a, const std::string& b, const std::string& out, std::int64_t first_out,
             const std::string& mode) {
    kx::EcFile f1, f2, f3;
    f1.file = a, f2.file = b, f3.file = out;
    f1.first = 1, f1.last = 5, f3.first = first_out, f3.type = "REAL";
    std::string label(40, ' ');
    bool ierr = false;
    kx::ec_twoimag(6, 0, -1, f1, f2, f3, label, mode, std::vector<double>{1, 1}, ierr, false);
    return ierr;
}

bool arithm(const std::string& in, const std::string& out, std::int64_t first_out, const std::string& mode) {
    kx::EcFile a, b;
    a.file = in, b.file = out;
    a.first = 1, a.last = 5, b.first = first_out;
    std::string label(80, ' ');
    bool sq = false, print = false;
    std::int64_t ierr = 0;
    kx::ec_arithm(6, false, -1, a, b, label, mode, std::vector<double>{2}, false, sq, ierr, print);
    return ierr != 0;
}

bool crosscor_overlap() {
    kx::Idat h;
    std::int64_t f = 1, l = 5, fr = 1, lr = 1, fo = 3, lo = 0, ierr = 0;
    std::string hs(228, ' '), t(4, ' '), s(8, ' '), n(80, ' '), to(4, ' '), entry(40, ' ');
    std::vector<double> buffer(64), big(4096);
    kx::ec_crosscor(6, "in", buffer, h, f, l, hs, t, s, n, "in", fr, lr, to, "in", fo, lo, "sr", "sp", true, big, 4096,
                    entry, "CCF", false, ierr);
    return ierr != 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    const std::int64_t before = open_descriptors();
    bool refused = false;
    if (what == "copy-overlap") refused = copy("in", 1, 5, "in", 3);
    else if (what == "copy-missing") refused = copy("missing", 1, 1, "o", 1);
    else if (what == "copy-unreadable") refused = copy("in", 1, 2, "bad", 1);
    else if (what == "twoimag-overlap") refused = twoimag("in", "in", "in", 2, "ADD");
    else if (what == "twoimag-size") refused = twoimag("in", "small", "o", 1, "ADD");
    else if (what == "twoimag-compmerge") refused = twoimag("in", "comp", "o", 1, "COMPMERGE");
    else if (what == "twoimag-read") refused = twoimag("in", "short", "o", 1, "ADD");
    else if (what == "arithm-overlap") refused = arithm("in", "in", 2, "ADD");
    else if (what == "arithm-invert") refused = arithm("comp", "o", 1, "INVERT");
    else if (what == "arithm-unreadable") refused = arithm("in", "bad", 1, "ADD");
    else if (what == "crosscor-overlap") refused = crosscor_overlap();
    const std::int64_t after = open_descriptors();
    if (refused && after == before)
        kx::write_line(6, " " + what + " refused with the error flag set; descriptors as before");
    else
        kx::write_line(6, " " + what + ": refused " + std::to_string(refused) + ", descriptors before " +
                              std::to_string(before) + ", after " + std::to_string(after));
    kx::stop_process(0);
}
