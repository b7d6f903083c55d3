// An include upwards from the ground: the ground's own header, then a page's. With the ground's
// include tree the compiler must stop at the page's header ("No such file"); with the assembly's,
// which sees every layer, the same file compiles.
#include "shell/globals.h"
#include "pages/fsc/end_page.h"

int main() { return 0; }
