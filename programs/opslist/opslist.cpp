// opslist: lists the interactive commands of the installed command dictionary, one line a
// command, with the dictionary's names that have no definition.
#include "base/system_clib.h"
#include "opslist/opslist_lib.h"

int main() {
    kx::opslist();
    kx::stop_process(0);
}
