// The one shell-quoting rule of the front end, for every line it writes into a shell script: a word
// made only of letters, digits and "@%+=:,./_-" stands as it is; the empty word is ''; in any other
// word the runs of characters other than a single quote, "$" and "`" stand in single quotes, a
// single quote is written "'" and "$" and "`" as \$ and \` between them ('it'"'"'s', \$'(x)').
#pragma once

#include <string>
#include <string_view>

std::string shellQuote(std::string_view word);
