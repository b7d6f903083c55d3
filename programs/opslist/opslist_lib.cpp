// The listing of opslist.
#include "opslist/opslist_lib.h"

#include <string>
#include <string_view>

#include "base/unx_io_lib.h"
#include "opsearch/opsearch_lib.h"

namespace kx {

namespace {

// The line of an index entry without a definition number, empty when that entry is left out:
// the "MODE-" entries other than MODE-HELP and MODE-PROT, and "REGENERATE...".
std::string name_line(const std::string& record, const std::string& name) {
    const std::string_view rec = record;
    auto columns = [&](std::size_t from, std::size_t to) {  // columns from..to, counted from 1
        return from - 1 < rec.size() ? rec.substr(from - 1, to - from + 1) : std::string_view();
    };
    if (columns(2, 6) == "MODE-" && columns(2, 10) != "MODE-HELP" && columns(2, 10) != "MODE-PROT") return {};
    if (columns(2, 11) == "REGENERATE") return {};
    return " " + name + " none none none";
}

}  // namespace

void opslist() {
    CommandDictionary dict;
    open_command_dictionary(dict);
    std::string line;
    for (std::int64_t r = 2; r <= dict.entries + 1; ++r) {
        const CommandIndexEntry e = read_command_index_entry(dict, r);
        if (e.kind == CommandIndexEntry::Kind::single_word) {
            line = name_line(e.record, e.name);
        } else if (e.kind != CommandIndexEntry::Kind::interactive || !command_result_line(dict, e.name, line)) {
            continue;
        }
        if (!line.empty()) write_line(6, line);
    }
    close_command_dictionary(dict);
}

}  // namespace kx
