// Test driver for the file-name, number-sequence and header-index questions: a small dialogue
// program that asks its questions between startuib and enduib and then prints what it got on
// one marker line.
//
//   kx_fdrv [ZUNO_INP file | ZUNO_INPOUT file]
//
// The program is "fdrv:ftest" (stored defaults "_ftest.dff", help texts from "fdrv:ftest.hlp").
// KX_FDRV_ASK (comma-separated) names the questions, asked in that order (default FILE):
//   FILE     read_file_all "Input file [in.hed]"          code FILEIN,  filter "!KX!", kind blank
//   OPTF     read_file_all "Optional file [?]"            code FILEOPT, filter ".plt", kind
//            "FSC_OUTPUT_PLT", an empty answer allowed
//   IMPORT   read_file_all "File to import"               code FILEIMP, filter ".tif", kind "IMPORT_ALL"
//   SILENTF  read_file_all "RBF silent file [s.hed]"      code FILESIL
//   SEQ      input_seq "Locations [1-3]"                  code SEQ, no filter
//   IMN      input_imn "Image numbers"                    code IMN
//   HSINGLE  uib_ask_header_index_single(blank question, n = 1)
//   HMULTI   uib_ask_header_index_multiple(blank question, n = 10)
// Settings: KX_FDRV_QUESTION replaces the question of FILE, KX_FDRV_MAX room of SEQ and IMN (20), KX_FDRV_OPTION 0 turns the odd/even question
// of SEQ off, KX_FDRV_HMAX room of HMULTI (4), KX_FDRV_NUMONLY 1 refuses the text slots.
// After enduib the marker line reads, for the questions asked,
//   FDRV: FILE=name|first|last|D-or-- SEQ=count:v1,v2,... HSINGLE=slot HMULTI=count:s1,s2,...
// with a blank name shown as "<blank>".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "dialogue/uib_files.h"
#include "dialogue/uib_run.h"

namespace {

std::int64_t setting(const char* name, std::int64_t fallback) {
    const char* v = std::getenv(name);
    return v == nullptr || *v == '\0' ? fallback : std::strtoll(v, nullptr, 10);
}

std::vector<std::string> asked() {
    const char* list = std::getenv("KX_FDRV_ASK");
    std::string s = list == nullptr ? "FILE" : list;
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from <= s.size()) {
        const std::size_t comma = s.find(',', from);
        const std::string item = s.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (!item.empty()) out.push_back(item);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out;
}

std::string text(const char* t, std::size_t length = 512) {
    std::string s(length, ' ');
    s.replace(0, std::string(t).size(), t);
    return s;
}

std::string trimmed(const std::string& s) {
    const std::size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

std::string list(std::int64_t count, const std::vector<std::int64_t>& values) {
    std::string s = std::to_string(count) + ":";
    for (std::int64_t i = 0; i < count; ++i) s += (i > 0 ? "," : "") + std::to_string(values[static_cast<std::size_t>(i)]);
    return s;
}

}  // namespace

int main() {
    bool accumulate = false, interactive = false;
    std::int64_t itin = 5, itout = 6;
    std::string source(512, ' ');
    kx::startuib("File test", accumulate, itin, itout, "fdrv:ftest", source, interactive);

    const std::int64_t room = setting("KX_FDRV_MAX", 20);
    const bool option = setting("KX_FDRV_OPTION", 1) != 0;
    const bool numerical = setting("KX_FDRV_NUMONLY", 0) != 0;
    std::string marker = "FDRV:";
    for (const std::string& q : asked()) {
        if (q == "FILE" || q == "OPTF" || q == "IMPORT" || q == "SILENTF") {
            const char* own = std::getenv("KX_FDRV_QUESTION");
            std::string question = text(q == "FILE" && own != nullptr ? own
                                        : q == "FILE"   ? "Input file [in.hed]"
                                        : q == "OPTF"   ? "Optional file [?]"
                                        : q == "IMPORT" ? "File to import"
                                                        : "RBF silent file [s.hed]");
            const std::string code = q == "FILE" ? "FILEIN" : q == "OPTF" ? "FILEOPT" : q == "IMPORT" ? "FILEIMP" : "FILESIL";
            const std::string ext = text(q == "FILE" ? "!KX!" : q == "OPTF" ? ".plt" : q == "IMPORT" ? ".tif" : "!KX!", 10);
            const std::string kind = text(q == "OPTF" ? "FSC_OUTPUT_PLT" : q == "IMPORT" ? "IMPORT_ALL" : "", 80);
            std::string name(512, ' ');
            std::int64_t first = -1, last = -1;
            bool flag = q == "OPTF";
            kx::read_file_all(question, name, ext, first, last, flag, source, text(code.c_str(), 80), kind);
            const std::string n = trimmed(name);
            marker += " " + q + "=" + (n.empty() ? "<blank>" : n) + "|" + std::to_string(first) + "|" +
                      std::to_string(last) + "|" + (flag ? "D" : "-");
        } else if (q == "SEQ" || q == "IMN") {
            std::string question = text(q == "SEQ" ? "Locations [1-3]" : "Image numbers");
            std::vector<std::int64_t> values(static_cast<std::size_t>(room < 1 ? 1 : room), -1);
            std::int64_t count = -1;
            if (q == "SEQ") {
                kx::input_seq(question, room, values, count, option, false, false, source, text("SEQ", 80));
            } else {
                kx::input_imn(question, room, values, count, false, source, text("IMN", 80));
            }
            marker += " " + q + "=" + list(count, values);
        } else if (q == "HSINGLE") {
            std::int64_t slot = -1;
            kx::uib_ask_header_index_single(text(""), numerical, slot, false, 1);
            marker += " HSINGLE=" + std::to_string(slot);
        } else if (q == "HMULTI") {
            const std::int64_t most = setting("KX_FDRV_HMAX", 4);
            std::vector<std::int64_t> slots(static_cast<std::size_t>(most < 1 ? 1 : most), -1);
            std::int64_t count = -1;
            kx::uib_ask_header_index_multiple(text(""), numerical, most, count, slots, false, 10);
            marker += " HMULTI=" + list(count, slots);
        }
    }
    kx::enduib();
    kx::write_line(6, marker);
    kx::stop_process(0);
}
