// Test driver for the yes/no, text, pause and option questions: a small dialogue program that asks
// its questions between startuib and enduib and then prints what it got, one marker line each.
//
//   kx_qdrv [ZUNO_INP file | ZUNO_INPOUT file | CODE CHOICE]
//
// The program is "qdrv:qtest" (stored defaults "_qtest.dff", help texts from "qdrv:qtest.f" or
// "qdrv:qtest.hlp"). The questions come from KX_QDRV (one question a line, fields split by "|"):
//   Y|code|question|rule            answer (yes/no) with the empty-answer rule
//   C|code|question                 input_char
//   K|code|question                 input_char_capital
//   R|code|question                 input_char, asked again while the answer is blank
//   O|code|question|A,B,C|default   inputop with the options A, B and C
//   P|code|prompt                   input_cr
//   I                               input
//   L|line                          repl_lognames
// After enduib each question prints "QDRV: code=[value]" (yes/no: T or F; option questions also
// " left=[...]", the options as the call left them; input_cr: the key code; input and
// repl_lognames under the codes INPUT and LINE).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/system_lib.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_questions.h"
#include "dialogue/uib_run.h"

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

std::string fixed(const std::string& text, std::size_t length) {
    std::string t(length, ' ');
    t.replace(0, std::min(length, text.size()), text.substr(0, length));
    return t;
}

std::string trim(const std::string& text) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string field(const std::vector<std::string>& parts, std::size_t i) { return i < parts.size() ? parts[i] : ""; }

}  // namespace

int main() {
    bool accumulate = false, interactive = false;
    std::int64_t itin = 5, itout = 6;
    std::string source(512, ' ');
    kx::startuib("Question test", accumulate, itin, itout, "qdrv:qtest", source, interactive);

    const char* spec = std::getenv("KX_QDRV");
    std::vector<std::string> markers;
    for (const std::string& line : split(spec == nullptr ? "" : spec, '\n')) {
        if (line.empty()) continue;
        const std::vector<std::string> parts = split(line, '|');
        const std::string kind = parts[0];
        const std::string code = field(parts, 1);
        std::string question = fixed(field(parts, 2), 512);
        if (kind == "Y") {
            bool yes = false;
            const std::int64_t rule = std::atoll(field(parts, 3).c_str());
            kx::answer(question, yes, rule, source, code);
            markers.push_back(code + "=[" + (yes ? "T" : "F") + "]");
        } else if (kind == "C" || kind == "K") {
            std::string answer(80, ' ');
            if (kind == "C") {
                kx::input_char(question, answer, source, code);
            } else {
                kx::input_char_capital(question, answer, source, code);
            }
            markers.push_back(code + "=[" + trim(answer) + "]");
        } else if (kind == "R") {
            // A caller that asks again until it gets a non-blank answer.
            std::string answer(80, ' ');
            std::string asked = question;
            for (int i = 0; i < 1000 && trim(answer).empty(); ++i) {
                question = asked;
                kx::input_char(question, answer, source, code);
            }
            markers.push_back(code + "=[" + trim(answer) + "]");
        } else if (kind == "O") {
            const std::vector<std::string> given = split(field(parts, 3), ',');
            std::vector<std::string> options(std::max<std::size_t>(30, given.size() + 1), std::string(16, ' '));
            for (std::size_t i = 0; i < given.size() && i < options.size(); ++i) options[i] = fixed(given[i], 16);
            std::string choice(40, ' ');
            kx::inputop(question, options, fixed(field(parts, 4), 16), choice, source, code);
            std::string left;
            for (std::size_t i = 0; i < given.size(); ++i) left += (i ? "," : "") + trim(options[i]);
            markers.push_back(code + "=[" + trim(choice) + "] left=[" + left + "]");
        } else if (kind == "P") {
            std::int64_t key = -1;
            kx::input_cr(question, key, source, code);
            markers.push_back(code + "=[" + std::to_string(key) + "]");
        } else if (kind == "I") {
            std::int64_t value = -1;
            kx::input(value);
            markers.push_back("INPUT=[" + std::to_string(value) + "]");
        } else if (kind == "L") {
            std::string out(2000, ' ');
            kx::repl_lognames(fixed(code, 2000), out);
            markers.push_back("LINE=[" + trim(out) + "]");
        }
    }
    kx::enduib();
    kx::write_empty(6);
    for (const std::string& m : markers) kx::write_line(6, "QDRV: " + m);
    kx::stop_process(0);
}
