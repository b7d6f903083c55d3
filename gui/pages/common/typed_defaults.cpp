/*
 * Reads single typed values out of a defaults record, where only a missing key brings the built-in
 * value, and builds such a record from text in memory.
 */
#include "pages/common/typed_defaults.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>

std::string defaultsText(const AutoValuesRecord& record, const std::string& key, const std::string& builtIn) {
    return record.has(key) ? record.value(key) : builtIn;
}

double defaultsReal(const AutoValuesRecord& record, const std::string& key, double builtIn) {
    if (!record.has(key)) return builtIn;
    const std::string text = record.value(key);
    return std::strtod(text.c_str(), nullptr);
}

std::int32_t defaultsWhole(const AutoValuesRecord& record, const std::string& key, std::int32_t builtIn) {
    if (!record.has(key)) return builtIn;
    const std::string text = record.value(key);
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    constexpr long long lo = std::numeric_limits<std::int32_t>::min();
    constexpr long long hi = std::numeric_limits<std::int32_t>::max();
    // The text "3000000000" fits the 64-bit read and is cut to 2147483647 here; a plain cast would
    // give another number.
    return static_cast<std::int32_t>(v < lo ? lo : v > hi ? hi : v);
}

AutoValuesRecord defaultsRecordOfText(const std::string& text) {
    AutoValuesRecord record;
    std::istringstream in(text);
    std::string line, key, value;
    while (std::getline(in, line)) {
        autoValuesLine(line, key, value);
        // A key that appears twice keeps its last value.
        if (!key.empty()) record.entries[key] = value;
    }
    // Set even for an empty text: the record then counts as loaded, and each field read from it
    // falls back on its own.
    record.loaded = true;
    return record;
}
