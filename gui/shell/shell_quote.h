// The one shell-quoting rule of the front end, for every line it writes into a shell script: a word
// made only of letters, digits and "@%+=:,./_-" stands as it is; any other word (the empty one too)
// is put in single quotes, a single quote inside it written as '"'"'.
#pragma once

#include <string>
#include <string_view>

std::string shellQuote(std::string_view word);
