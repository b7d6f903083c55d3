// Test driver for the number questions: a small dialogue program that asks its questions between
// startuib and enduib and then prints the values it got in one marker line.
//
//   kx_numdrv [ZUNO_INP file | ZUNO_INPOUT file | other arguments]
//
// The program is "numdrv:numtest" (stored defaults "_numtest.dff", help texts from
// "numdrv:numtest.f" or "numdrv:numtest.hlp"). Its questions, in order (code, kind, count):
//   NIMAGES  integer  1  "Number of images [10]"
//   PIXEL    real     1  "Pixel size [1.5]"
//   CORNER   integer  3  "Box corner [1,2,3]"
//   SHIFT    real     3  "Shift in x, y and z"            (no default)
//   ITER     integer  1  "Iterations"                     (no default)
//   SILENT   integer  1  "RBF offset [4]"                 (silent)
//   WEIGHT   real    -1  "Optional weight [?]"            (an empty answer allowed)
// KX_NUMDRV_ASK (a comma-separated list of codes) asks only those.
// After enduib the marker line reads
//   NUMDRV: NIMAGES=10 PIXEL=1.5 CORNER=1,2,3 SHIFT=x,y,z ITER=n SILENT=4 WEIGHT=0
// with the codes asked, each value printed with up to 10 significant digits.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_number.h"
#include "dialogue/uib_run.h"

namespace {

struct Question {
    const char* code;
    bool integer;
    std::int64_t count;
    const char* text;
};

constexpr Question kQuestions[] = {
    {"NIMAGES", true, 1, "Number of images [10]"},
    {"PIXEL", false, 1, "Pixel size [1.5]"},
    {"CORNER", true, 3, "Box corner [1,2,3]"},
    {"SHIFT", false, 3, "Shift in x, y and z"},
    {"ITER", true, 1, "Iterations"},
    {"SILENT", true, 1, "RBF offset [4]"},
    {"WEIGHT", false, -1, "Optional weight [?]"},
};

bool asked(const std::string& code) {
    const char* list = std::getenv("KX_NUMDRV_ASK");
    if (list == nullptr) return true;
    const std::string wanted = "," + std::string(list) + ",";
    return wanted.find("," + code + ",") != std::string::npos;
}

std::string number(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

}  // namespace

int main() {
    bool accumulate = false, interactive = false;
    std::int64_t itin = 5, itout = 6;
    std::string source(512, ' ');
    kx::startuib("Number test", accumulate, itin, itout, "numdrv:numtest", source, interactive);

    std::string marker = "NUMDRV:";
    for (const Question& q : kQuestions) {
        if (!asked(q.code)) continue;
        std::string question(512, ' ');
        question.replace(0, std::string(q.text).size(), q.text);
        const std::string code = q.code;
        std::string values;
        if (q.integer) {
            std::int64_t a = 0, b = 0, c = 0;
            kx::input_i(question, a, b, c, q.count, source, code);
            values = std::to_string(a);
            if (q.count == 3 || q.count == -3) values += "," + std::to_string(b) + "," + std::to_string(c);
        } else {
            double a = 0, b = 0, c = 0;
            kx::input_r(question, a, b, c, q.count, source, code);
            values = number(a);
            if (q.count == 3 || q.count == -3) values += "," + number(b) + "," + number(c);
        }
        marker += " " + code + "=" + values;
    }
    kx::enduib();
    kx::write_line(6, marker);
    kx::stop_process(0);
}
