// The page keys: how a wizard page keeps the values of its widgets in the project file. One rule
// for every page: a button is "1" or "0", a whole number is written in full (also above a million)
// and read back exactly, a real in the default text form, a text as it is.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// "PAGE_" + page (two digits) + "_" + ordinal (three digits) + "_" + widget name.
std::string pageKey(int page, int ordinal, const std::string& name);

// A radio or check button: "1" when on, "0" otherwise; reading, only "1" is on.
std::string pageKeyFlag(bool on);
bool pageKeyFlagOn(const std::string& value);

// A whole-number field (spinners of whole numbers): the value truncated toward zero and written in
// decimal without exponent; values beyond the range of a 64-bit integer are saturated.
std::string pageKeyWhole(double value);
// The decimal whole number at the beginning of the value (after blanks, with an optional sign);
// nothing when the value does not begin with a digit or the number does not fit 64 bits.
std::optional<long long> pageKeyReadWhole(const std::string& value);

// A real field: the number's default text form (six significant digits); reading takes the real
// number at the beginning of the value, nothing when there is none.
std::string pageKeyReal(double value);
std::optional<double> pageKeyReadReal(const std::string& value);

// The entries of a page dump, in ordinal order.
using PageKeyEntries = std::vector<std::pair<std::string, std::string>>;

// Writes the entries into the project file in one locked rewrite, the page entries sorted after
// the other lines. False, with the file unchanged, when the file cannot be written.
bool writePageKeys(const std::string& projectFile, const PageKeyEntries& entries);
