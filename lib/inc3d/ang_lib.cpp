// Point groups: the Schoenflies normaliser.
#include "inc3d/ang_lib.h"

#include <string_view>

#include "base/unx_io_lib.h"

namespace kx {

namespace {

// The given name as judged: at most kPointGroupNameLength characters, trailing blanks cut.
std::string judged_name(std::string_view name) {
    std::string_view s = name.substr(0, std::min(name.size(), kPointGroupNameLength));
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return std::string(s);
}

// Copies `text` into the fixed-length `out`: blank-padded, cut at its size.
void put_fixed(std::string& out, std::string_view text) {
    const std::size_t n = std::min(out.size(), text.size());
    out.replace(0, n, text.substr(0, n));
    for (std::size_t i = n; i < out.size(); ++i) out[i] = ' ';
}

// The Schoenflies name of `pg`, or empty when no rule accepts it. `unusual` tells which warning
// applies: 'C' or 'D' for a name accepted as it is, 0 otherwise.
std::string normalise(const std::string& pg, char& unusual) {
    unusual = 0;
    for (int n = 1; n <= 22; ++n) {
        const std::string digits = std::to_string(n);
        if (pg == digits || pg == "C" + digits) return "C" + digits;
    }
    if (pg[0] == 'C') {
        unusual = 'C';
        return pg;
    }
    static constexpr std::string_view kDihedral[][2] = {
        {"222", "D2"}, {"32", "D3"}, {"422", "D4"}, {"52", "D5"},   {"622", "D6"},
        {"72", "D7"},  {"822", "D8"}, {"92", "D9"}, {"172", "D17"},
    };
    for (const auto& d : kDihedral) {
        if (pg == d[0] || pg == d[1]) return std::string(d[1]);
    }
    if (pg[0] == 'D') {
        unusual = 'D';
        return pg;
    }
    if (pg == "23" || pg[0] == 'T') return "T";
    if (pg == "432" || pg[0] == 'O') return "O";
    if (pg == "532" || pg[0] == 'I') return "I";
    return {};
}

}  // namespace

void schoenvlies(const std::int64_t& unit, std::string& name, std::string& normalised,
                 const bool& full_output, std::int64_t& ierr) {
    std::string pg = judged_name(name);

    // No symmetry: "N", "NO", "NON" or anything beginning with "NONE".
    const std::size_t k = std::min<std::size_t>(pg.size(), 4);
    if (!pg.empty() && pg.compare(0, k, std::string_view("NONE").substr(0, k)) == 0) {
        put_fixed(name, "C1");
        pg = "C1";
    }

    if (pg.empty()) {
        if (full_output) {
            write_empty(unit);
            write_free(unit, "**ERROR: No POINTGROUP specified");
        }
        ierr = 1;
        return;
    }

    char unusual = 0;
    const std::string result = normalise(pg, unusual);
    if (result.empty()) {
        write_empty(unit);
        write_free(unit, "**ERROR: You specified an incorrect pointgroup: " + pg);
        ierr = 1;
        return;
    }
    if (full_output && unusual == 'C') {
        write_empty(unit);
        write_free(unit, "**WARNING: You specified an unusual cyclical pointgroup: " + pg);
        write_empty(unit);
    } else if (full_output && unusual == 'D') {
        write_empty(unit);
        write_free(unit, "**WARNING: You specified an unusual dihedral pointgroup: " + pg);
    }
    put_fixed(normalised, result);
    ierr = 0;
}

}  // namespace kx
