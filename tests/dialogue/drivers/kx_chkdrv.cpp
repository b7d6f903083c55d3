// Test driver for the answer checks, the device questions and the point-group question: a small
// dialogue program ("chkdrv:chktest", stored defaults "_chktest.dff") that runs the steps named
// in KX_CHKDRV (comma-separated, in order) between startuib and enduib, then prints one marker
// line with what each step got:
//   CHKDRV: MIN=v/changed MAX=... EXIST=name/error ... DEV=name/number/ierr PG=group/ierr
//
// Steps (question code, question):
//   min     MINV    "Minimum value [0]"      uib_check_min_int  bound 1, replacement 5
//   max     MAXV    "Maximum value [20]"     uib_check_max_int  bound 10, replacement 8
//   minr    MINR    "Real minimum [0.5]"     uib_check_min_real bound 1.5, replacement 2.5
//   maxr    MAXR    "Real maximum [3.5]"     uib_check_max_real bound 2.5, replacement 2
//   minmax  MMV     "Value in range [12]"    uib_check_minmax_int 1 to 10
//   pair    PAIR    "Two values [0,0]"       uib_check_min_int on the first of two values, bound 1
//   even    EVENV   "Even value [3]"         uib_check_even
//   odd     ODDV    "Odd value [4]"          uib_check_odd
//   exist   INFILE  "File to read"           uib_check_exist, kind KX_CHKDRV_KIND (default 10)
//   same    INFILE, OUTFILE "Input file", "Output file"   uib_check_same on OUTFILE
//   findev  findev(KX_CHKDRV_DEVFILE)
//   disp    find_disp(KX_CHKDRV_KEY, default DISP)
//   pg      uib_ask_point_group(6, KX_CHKDRV_PGQ (default blank), ...)
// Each check asks its question again while the check says so. The question codes named in
// KX_CHKDRV_SILENT (comma-separated) are asked silently: "RBF " before the question.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_checks.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_questions.h"
#include "dialogue/uib_run.h"

namespace {

std::string env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : fallback;
}

std::string text(const std::string& s, std::size_t n) {
    std::string t(n, ' ');
    t.replace(0, std::min(n, s.size()), s.substr(0, n));
    return t;
}

std::string trim(const std::string& s) {
    const std::size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

std::string source(512, ' ');

// The question as asked: silent for a code of KX_CHKDRV_SILENT.
std::string asked(const std::string& code, const std::string& question) {
    std::stringstream codes(env("KX_CHKDRV_SILENT", ""));
    std::string c;
    while (std::getline(codes, c, ',')) {
        if (c == code) return text("RBF " + question, 512);
    }
    return text(question, 512);
}

std::int64_t ask_int(const std::string& code, const std::string& question, std::int64_t* second = nullptr) {
    std::string q = asked(code, question);
    std::int64_t a = 0, b = 0, c = 0;
    kx::input_i(q, a, b, c, second != nullptr ? 2 : 1, source, code);
    if (second != nullptr) *second = b;
    return a;
}

double ask_real(const std::string& code, const std::string& question) {
    std::string q = asked(code, question);
    double a = 0, b = 0, c = 0;
    kx::input_r(q, a, b, c, 1, source, code);
    return a;
}

std::string ask_text(const std::string& code, const std::string& question) {
    std::string q = asked(code, question);
    std::string answer(200, ' ');
    kx::input_char(q, answer, source, code);
    return answer;
}

using IntCheck = void (*)(std::int64_t&, const std::int64_t&, const std::string&, const std::int64_t&,
                          const std::int64_t&, std::int64_t&, bool&);
using RealCheck = void (*)(double&, const std::int64_t&, const std::string&, const double&, const double&,
                           std::int64_t&, bool&);

std::string int_step(const std::string& code, const std::string& q, IntCheck check, std::int64_t bound,
                     std::int64_t repl) {
    std::int64_t v = 0, changed = 0;
    bool again = true;
    while (again) {
        v = ask_int(code, q);
        check(v, 1, code, bound, repl, changed, again);
    }
    return std::to_string(v) + "/" + std::to_string(changed);
}

std::string real_step(const std::string& code, const std::string& q, RealCheck check, double bound, double repl) {
    double v = 0;
    std::int64_t changed = 0;
    bool again = true;
    while (again) {
        v = ask_real(code, q);
        check(v, 1, code, bound, repl, changed, again);
    }
    return number(v) + "/" + std::to_string(changed);
}

}  // namespace

int main() {
    bool accumulate = false, interactive = false;
    std::int64_t itin = 5, itout = 6;
    kx::startuib("Check test", accumulate, itin, itout, "chkdrv:chktest", source, interactive);

    std::string marker = "CHKDRV:";
    std::stringstream steps(env("KX_CHKDRV", ""));
    std::string step;
    while (std::getline(steps, step, ',')) {
        std::string got;
        if (step == "min") {
            got = "MIN=" + int_step("MINV", "Minimum value [0]", kx::uib_check_min_int, 1, 5);
        } else if (step == "max") {
            got = "MAX=" + int_step("MAXV", "Maximum value [20]", kx::uib_check_max_int, 10, 8);
        } else if (step == "minr") {
            got = "MINR=" + real_step("MINR", "Real minimum [0.5]", kx::uib_check_min_real, 1.5, 2.5);
        } else if (step == "maxr") {
            got = "MAXR=" + real_step("MAXR", "Real maximum [3.5]", kx::uib_check_max_real, 2.5, 2.0);
        } else if (step == "minmax") {
            std::int64_t v = 0, changed = 0;
            bool again = true;
            while (again) {
                v = ask_int("MMV", "Value in range [12]");
                kx::uib_check_minmax_int(v, 1, "MMV", 1, 10, changed, again);
            }
            got = "MINMAX=" + std::to_string(v) + "/" + std::to_string(changed);
        } else if (step == "pair") {
            std::int64_t v = 0, w = 0, changed = 0;
            bool again = true;
            while (again) {
                v = ask_int("PAIR", "Two values [0,0]", &w);
                kx::uib_check_min_int(v, 2, "PAIR", 1, 1, changed, again);
            }
            got = "PAIR=" + std::to_string(v) + "," + std::to_string(w) + "/" + std::to_string(changed);
        } else if (step == "even" || step == "odd") {
            const bool even = step == "even";
            const std::string code = even ? "EVENV" : "ODDV";
            std::int64_t v = 0, changed = 0;
            bool again = true;
            while (again) {
                v = ask_int(code, even ? "Even value [3]" : "Odd value [4]");
                if (even) {
                    kx::uib_check_even(v, 0, code, changed, again);
                } else {
                    kx::uib_check_odd(v, 0, code, changed, again);
                }
            }
            got = (even ? "EVEN=" : "ODD=") + std::to_string(v) + "/" + std::to_string(changed);
        } else if (step == "exist") {
            const std::int64_t kind = std::atoll(env("KX_CHKDRV_KIND", "10").c_str());
            std::string name;
            std::int64_t error = 0;
            bool again = true;
            while (again) {
                name = ask_text("INFILE", "File to read");
                kx::uib_check_exist(name, "INFILE", kind, error, again);
            }
            got = "EXIST=" + trim(name) + "/" + std::to_string(error);
        } else if (step == "same") {
            const std::string in = ask_text("INFILE", "Input file");
            std::string out;
            std::int64_t same = 0;
            bool again = true;
            while (again) {
                out = ask_text("OUTFILE", "Output file");
                kx::uib_check_same(in, "Input file", out, "Output file", "OUTFILE", same, again);
            }
            got = "SAME=" + trim(in) + "," + trim(out) + "/" + std::to_string(same);
        } else if (step == "findev") {
            std::string name(80, ' ');
            std::int64_t num = -1, ierr = -1;
            kx::findev(env("KX_CHKDRV_DEVFILE", "devices.drv"), name, num, ierr);
            got = "DEV=" + trim(name) + "/" + std::to_string(num) + "/" + std::to_string(ierr);
        } else if (step == "disp") {
            std::string key = text(env("KX_CHKDRV_KEY", "DISP"), 20);
            std::string name(80, ' ');
            std::int64_t num = -1, ierr = -1;
            kx::find_disp(key, name, num, ierr);
            got = "DISP=" + trim(name) + "/" + std::to_string(num) + "/" + std::to_string(ierr) + "/" + trim(key);
        } else if (step == "pg") {
            std::string group(12, ' ');
            std::int64_t ierr = -1;
            kx::uib_ask_point_group(6, text(env("KX_CHKDRV_PGQ", ""), 80), group, ierr);
            got = "PG=" + trim(group) + "/" + std::to_string(ierr);
        } else {
            got = "UNKNOWN=" + step;
        }
        marker += " " + got;
    }
    kx::enduib();
    kx::write_line(6, marker);
    kx::stop_process(0);
}
