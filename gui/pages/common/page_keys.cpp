#include "pages/common/page_keys.h"

#include "pages/common/page_load.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/utilities.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Nothing but blanks (a carriage return among them) from `p` to the end of the text.
bool onlyBlanksFrom(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
    return *p == '\0';
}

}  // namespace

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
    // The whole text must be the number (a real form, as "4.1943e+06", keeps its leading digits):
    // a stray letter makes the value damaged, not the number before it.
    if (!onlyBlanksFrom(end)) {
        char* realEnd = nullptr;
        const double real = std::strtod(text, &realEnd);
        if (realEnd == text || !std::isfinite(real) || !onlyBlanksFrom(realEnd)) return std::nullopt;
    }
    restoredNumber(static_cast<double>(v));   // a widget given it is kept in its range
    return v;
}

std::string pageKeyReal(double value) { return ToString(value); }

std::optional<double> pageKeyReadReal(const std::string& value) {
    const char* text = value.c_str();
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || errno == ERANGE || !std::isfinite(v) || !onlyBlanksFrom(end)) return std::nullopt;
    restoredNumber(v);   // a widget given it is kept in its range
    return v;
}

bool writePageKeys(const std::string& projectFile, const PageKeyEntries& entries) {
    return writeProjectFileEntries(projectFile, entries, "PAGE_");
}

// ---- the writer ----

PageKeyWriter::PageKeyWriter(int page, int firstOrdinal) : page_(page), ordinal_(firstOrdinal) {}

void PageKeyWriter::block(int firstOrdinal) { ordinal_ = firstOrdinal; }

void PageKeyWriter::add(const std::string& name, const std::string& value) {
    entries_.emplace_back(pageKey(page_, ordinal_++, name), value);
}

void PageKeyWriter::text(const std::string& name, const std::string& value) {
    if (unstorable_.empty() && !pageKeyTextStorable(value)) unstorable_ = name;
    add(name, value);
}

void PageKeyWriter::flag(const std::string& name, bool on) { add(name, pageKeyFlag(on)); }

void PageKeyWriter::radios(const std::string& name, int count, int on) {
    for (int i = 1; i <= count; ++i) add(name + std::to_string(i), pageKeyFlag(on == i));
}

void PageKeyWriter::whole(const std::string& name, double value) { add(name, pageKeyWhole(value)); }

void PageKeyWriter::real(const std::string& name, double value) { add(name, pageKeyReal(value)); }

void PageKeyWriter::runName(const std::string& run) { text("runButtonName", run); }

bool pageKeyTextStorable(const std::string& value) {
    // A control byte (line ends among them) could not be typed back to a program by the runner.
    if (value.find('!') != std::string::npos) return false;
    if (std::any_of(value.begin(), value.end(), [](char c) { return isControlByte(static_cast<unsigned char>(c)); }))
        return false;
    return value.empty() || (value.front() != ' ' && value.back() != ' ');
}

bool storePageKeys(const std::string& projectFile, const PageKeyWriter& keys) {
    if (!keys.unstorable().empty()) {
        dialogs().alert("\n**ERROR: The value of the field " + keys.unstorable() +
                        " cannot be stored in the project file:\nit holds \"!\" or a control character (a line end, a "
                        "tab, an escape), or begins or ends with a blank.\nNothing of the page was stored.\n\n");
        return false;
    }
    if (!writePageKeys(projectFile, keys.entries())) {
        dialogs().alert("\n**ERROR: Cannot update project file " + projectFile + "\n\n");
        return false;
    }
    return true;
}

// ---- the reader ----

namespace {

// The ordinal of a page key, at characters 8 to 10; -1 when the key has none.
int keyOrdinal(const std::string& key) {
    if (key.size() < 12) return -1;
    int v = 0;
    for (std::size_t i = 8; i < 11; ++i) {
        if (key[i] < '0' || key[i] > '9') return -1;
        v = v * 10 + (key[i] - '0');
    }
    return v;
}

const std::string kNoValue;

}  // namespace

PageKeyReader::PageKeyReader(const std::string& projectFile, const PageKeyEntries& layout) {
    restoreStarts();   // the numbers the widgets hold before the restore gives them any
    std::vector<std::string> keys;
    std::vector<int> ordinals;
    int top = -1;
    for (const auto& entry : layout) {
        const int ordinal = keyOrdinal(entry.first);
        if (ordinal < 0) continue;
        keys.push_back(entry.first);
        ordinals.push_back(ordinal);
        top = std::max(top, ordinal);
    }
    std::vector<std::string> values;
    fileRead_ = readProjectFileValues(projectFile, keys, values);
    values_.assign(static_cast<std::size_t>(top + 1), std::string());
    keys_.assign(static_cast<std::size_t>(top + 1), std::string());
    for (std::size_t i = 0; i < keys.size(); ++i) keys_[static_cast<std::size_t>(ordinals[i])] = keys[i];
    for (std::size_t i = 0; i < keys.size(); ++i) values_[static_cast<std::size_t>(ordinals[i])] = std::move(values[i]);
}

PageKeyReader::PageKeyReader(const PageKeyEntries& layout, const std::function<std::string(const std::string&)>& read) {
    restoreStarts();
    fileRead_ = true;
    for (const auto& entry : layout) {
        const int ordinal = keyOrdinal(entry.first);
        if (ordinal < 0) continue;
        if (ordinal >= static_cast<int>(values_.size())) {
            values_.resize(static_cast<std::size_t>(ordinal + 1));
            keys_.resize(static_cast<std::size_t>(ordinal + 1));
        }
        values_[static_cast<std::size_t>(ordinal)] = read(entry.first);
        keys_[static_cast<std::size_t>(ordinal)] = entry.first;
    }
}

const std::string& PageKeyReader::text(int ordinal) const {
    if (ordinal < 0 || ordinal >= static_cast<int>(values_.size())) return kNoValue;
    return values_[static_cast<std::size_t>(ordinal)];
}

bool PageKeyReader::flag(int ordinal) const { return pageKeyFlagOn(text(ordinal)); }

int PageKeyReader::radio(int firstOrdinal, int count) const {
    int on = 0;
    for (int i = 0; i < count; ++i)
        if (flag(firstOrdinal + i)) on = i + 1;
    return on;
}

bool PageKeyReader::fail(int ordinal) {
    if (failedAt_ < 0) failedAt_ = ordinal;
    return false;
}

bool PageKeyReader::require(int ordinal) { return present(ordinal) || fail(ordinal); }

std::optional<long long> PageKeyReader::whole(int ordinal) {
    const auto v = pageKeyReadWhole(text(ordinal));
    if (!v) damaged(ordinal);
    return v;
}

std::optional<double> PageKeyReader::real(int ordinal) {
    const auto v = pageKeyReadReal(text(ordinal));
    if (!v) damaged(ordinal);
    return v;
}

void PageKeyReader::damaged(int ordinal) {
    // A value that is there but is no number is named by the load; a missing one only stops it.
    if (failedAt_ < 0 && present(ordinal) && ordinal < static_cast<int>(keys_.size()))
        noteDamagedEntry(keys_[static_cast<std::size_t>(ordinal)], text(ordinal));
    fail(ordinal);
}

// ---- the result keys of a step ----

ProjectKeys::ProjectKeys(const std::string& projectFile, const std::vector<std::string>& keys) : keys_(keys) {
    fileRead_ = readProjectFileValues(projectFile, keys_, values_);
}

const std::string& ProjectKeys::operator[](const std::string& key) const {
    for (std::size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return values_[i];
    return kNoValue;
}
