/*
 * Turns the text entries of the auto-values record into a typed DarmeskStruct. KX_DARMESK_FIELDS
 * is expanded twice with different X_ macros, once to look up and convert each field under its own
 * name and once to count the fields, so both follow one list.
 */
#include "pages/volumes/darmesk_defaults.h"

#include "shell/auto_values.h"

#include <climits>
#include <cstdlib>

namespace {

double realOf(const std::string& value) { return std::strtod(value.c_str(), nullptr); }

// A value beyond 32 bits is clamped, so "3000000000" gives 2147483647; text that starts with no
// number gives 0.
std::int32_t wholeOf(const std::string& value) {
    const long v = std::strtol(value.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

}  // namespace

DarmeskStruct darmeskStructOf(const AutoValuesRecord& entries) {
    DarmeskStruct d;
    const auto& e = entries.entries;
    const auto take = [&](const char* key, auto& field, auto convert) {
        const auto it = e.find(key);
        // A key that the record lacks leaves the field as DarmeskStruct sets it.
        if (it != e.end()) field = convert(it->second);
    };
    const auto text = [](const std::string& v) { return v; };
#define X_TEXT(n) take(#n, d.n, text);
#define X_WORD(n, f) take(#n, d.n, text);
#define X_REAL(n, f) take(#n, d.n, realOf);
#define X_INT(n, f) take(#n, d.n, wholeOf);
    KX_DARMESK_FIELDS
#undef X_TEXT
#undef X_WORD
#undef X_REAL
#undef X_INT
    return d;
}

DarmeskStruct darmeskDefaults() { return darmeskStructOf(darmeskAutoValues); }

int darmeskKeyCount() {
    int n = 0;
#define X_TEXT(n_) ++n;
#define X_WORD(n_, f) ++n;
#define X_REAL(n_, f) ++n;
#define X_INT(n_, f) ++n;
    KX_DARMESK_FIELDS
#undef X_TEXT
#undef X_WORD
#undef X_REAL
#undef X_INT
    return n;
}
