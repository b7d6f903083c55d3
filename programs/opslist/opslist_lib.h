// The listing of opslist: every interactive command of the installed command dictionary in the
// result-line layout of opsearch, and the dictionary's names without a definition as lines of
// the name and three times "none", in dictionary order.
#pragma once

namespace kx {

// Prints the listing.
void opslist();

}  // namespace kx
