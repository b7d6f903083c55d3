// Test driver for the programs' access to the project file: one operation a run.
//
//   kx_projdrv read   FILE CODE [ROOM]   prints "VALUE=[value]" (trailing blanks cut)
//   kx_projdrv write  FILE CODE VALUE
//   kx_projdrv delete FILE CODE
//   kx_projdrv after  FILE CODE
//   kx_projdrv count  FILE               prints "N=n"
//
// Every run ends with the line "IERR=n" and exit status 0; a wrong command line gives status 2.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "dialogue/zuno_project_lib.h"

namespace {

std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: kx_projdrv read|write|delete|after|count FILE [CODE [VALUE|ROOM]]\n", stderr);
        return 2;
    }
    const std::string op = argv[1];
    const std::string file = argv[2];
    const std::string code = argc > 3 ? argv[3] : "";
    std::int64_t ierr = -1;
    if (op == "read" && argc >= 4) {
        const std::size_t room = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 600;
        std::string value(room, ' ');
        kx::gui_project_file_read(file, code, value, ierr);
        kx::write_line(6, "VALUE=[" + trimmed(value) + "]");
    } else if (op == "write" && argc >= 5) {
        kx::gui_project_file_write(file, code, argv[4], ierr);
    } else if (op == "delete" && argc >= 4) {
        kx::gui_project_file_delete_line(file, code, ierr);
    } else if (op == "after" && argc >= 4) {
        kx::gui_project_file_delete_lines_after(file, code, ierr);
    } else if (op == "count") {
        std::int64_t n = -1;
        kx::gui_n_line_in_file(file, n, ierr);
        kx::write_line(6, "N=" + std::to_string(static_cast<long long>(n)));
    } else {
        std::fputs("kx_projdrv: unknown operation or missing argument\n", stderr);
        return 2;
    }
    kx::write_line(6, "IERR=" + std::to_string(static_cast<long long>(ierr)));
    kx::stop_process(0);
}
