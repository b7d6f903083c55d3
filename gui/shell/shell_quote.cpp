#include "shell/shell_quote.h"

#include <algorithm>

std::string shellQuote(std::string_view word) {
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
    };
    if (!word.empty() && std::all_of(word.begin(), word.end(), plain)) return std::string(word);
    // Runs of ordinary characters stand in single quotes; a single quote, "$" and "`" stand
    // outside them ("'", \$, \`), so that no quoted text looks like an expansion to a reader or
    // a linter of the script.
    std::string out, run;
    const auto flush = [&] {
        if (!run.empty()) out += "'" + run + "'";
        run.clear();
    };
    for (const char c : word) {
        if (c == '\'') {
            flush();
            out += "\"'\"";
        } else if (c == '$' || c == '`') {
            flush();
            out += '\\';
            out += c;
        } else {
            run += c;
        }
    }
    flush();
    return out.empty() ? "''" : out;
}
