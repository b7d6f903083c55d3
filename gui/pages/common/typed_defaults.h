// Typed reads of a defaults record (shell/auto_values.h): the pages' records of one program's
// ".auto" file, each field taken from its key. A key the file lacks keeps the field's built-in
// value; a key that is there gives its value, also an empty one: a text as it stands, a real as the
// leading decimal number of the value (strtod; no number gives 0), a whole number as the leading
// base-10 integer (strtol; no number gives 0), saturated at the 32-bit range.
#pragma once

#include <cstdint>
#include <string>

#include "shell/auto_values.h"

std::string defaultsText(const AutoValuesRecord& record, const std::string& key, const std::string& builtIn);
double defaultsReal(const AutoValuesRecord& record, const std::string& key, double builtIn);
std::int32_t defaultsWhole(const AutoValuesRecord& record, const std::string& key, std::int32_t builtIn);

// A record made of the text of a ".auto" file, line by line with the shell's line rule (tests and
// the typed records' own checks).
AutoValuesRecord defaultsRecordOfText(const std::string& text);

// A page's typed defaults: the built-in values until `record` is loaded, then the values `make`
// reads from it (once, at the first call after the load).
template <class Values, Values (*make)(const AutoValuesRecord&)>
const Values& loadedDefaults(const AutoValuesRecord& record) {
    static const Values builtIn;
    if (!record.loaded) return builtIn;
    static const Values typed = make(record);
    return typed;
}
