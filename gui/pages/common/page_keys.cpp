#include "pages/common/page_keys.h"

#include "project/project_file.h"
#include "shell/utilities.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

std::string pageKey(int page, int ordinal, const std::string& name) {
    char head[64];
    std::snprintf(head, sizeof head, "%s_%02d_%03d_%s", "PAGE", page, ordinal, "");
    return head + name;
}

std::string pageKeyFlag(bool on) { return on ? "1" : "0"; }

bool pageKeyFlagOn(const std::string& value) { return value == "1"; }

std::string pageKeyWhole(double value) {
    if (std::isnan(value)) return "0";
    const double t = std::trunc(value);
    long long v;
    if (t >= 9.2e18) v = std::numeric_limits<long long>::max();
    else if (t <= -9.2e18) v = std::numeric_limits<long long>::min();
    else v = static_cast<long long>(t);
    return std::to_string(v);
}

std::optional<long long> pageKeyReadWhole(const std::string& value) {
    const char* text = value.c_str();
    while (*text == ' ' || *text == '\t') ++text;
    const char* digits = text + ((*text == '-' || *text == '+') ? 1 : 0);
    if (*digits < '0' || *digits > '9') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (errno == ERANGE) return std::nullopt;
    return v;
}

std::string pageKeyReal(double value) { return ToString(value); }

std::optional<double> pageKeyReadReal(const std::string& value) {
    const char* text = value.c_str();
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

bool writePageKeys(const std::string& projectFile, const PageKeyEntries& entries) {
    return writeProjectFileEntries(projectFile, entries, "PAGE_");
}
