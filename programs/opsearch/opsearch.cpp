// opsearch: expands a command abbreviation, its first program argument, into the command's full
// name, directory, program and arguments, from the installed command dictionary.
#include <string>

#include "base/system_clib.h"
#include "opsearch/opsearch_lib.h"

int main() {
    std::string path(8192, ' ');
    std::string abbreviation(kx::kAbbreviationLength, ' ');
    std::string second(kx::kAbbreviationLength, ' ');  // read and ignored
    std::int64_t ierr = 0;
    kx::get_args_of_current_korvex_program(path, abbreviation, second, ierr);
    kx::opsearch(abbreviation);
    kx::stop_process(0);
}
