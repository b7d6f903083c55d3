// Test driver for the logical names.
//   kx_lognames [-n LENGTH] NAME...
// Resolves each NAME into a text of LENGTH characters (default 8192) and prints the result
// between "[" and "]" with its trailing blanks removed, one line each.
#include <cstdlib>
#include <string>

#include "base/system_clib.h"
#include "base/unx_io_lib.h"
#include "base/unx_lib.h"

int main(int argc, char** argv) {
    std::size_t length = 8192;
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "-n") {
        length = static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10));
        first = 3;
    }
    for (int i = first; i < argc; ++i) {
        std::string out(length, ' ');
        kx::lognames(argv[i], out);
        const auto end = out.find_last_not_of(' ');
        kx::write_line(6, "[" + (end == std::string::npos ? std::string() : out.substr(0, end + 1)) + "]");
    }
    kx::stop_process(0);
}
