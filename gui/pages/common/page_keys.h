// The page keys: how a wizard page keeps the values of its widgets in the project file. One rule
// for every page: a button is "1" or "0", a whole number is written in full (also above a million)
// and read back exactly, a real in the default text form, a text as it is.
#pragma once

#include <functional>
#include <initializer_list>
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
// nothing when the value does not begin with a digit, the number does not fit 64 bits, or the
// value is more than one number (a real form gives its leading digits).
std::optional<long long> pageKeyReadWhole(const std::string& value);

// A real field: the number's default text form (six significant digits); reading takes the real
// number the value is (blanks around it allowed), nothing when there is none or more follows it.
std::string pageKeyReal(double value);
std::optional<double> pageKeyReadReal(const std::string& value);

// The entries of a page dump, in ordinal order.
using PageKeyEntries = std::vector<std::pair<std::string, std::string>>;

// Writes the entries into the project file in one locked rewrite, the page entries sorted after
// the other lines. False, with the file unchanged, when the file cannot be written.
bool writePageKeys(const std::string& projectFile, const PageKeyEntries& entries);

// The writer of a page dump: the page lists its values in order and the writer numbers them, from
// 000 or from a block's first ordinal (pages that keep blocks at 100 and 200), in the typed forms
// above; "runButtonName" comes last.
class PageKeyWriter {
public:
    explicit PageKeyWriter(int page, int firstOrdinal = 0);
    // The next entries from this ordinal on.
    void block(int firstOrdinal);
    void text(const std::string& name, const std::string& value);
    void flag(const std::string& name, bool on);
    // A radio group as one flag per button: name + "1" … name + count, `on` the button that is on
    // (0: none).
    void radios(const std::string& name, int count, int on);
    void whole(const std::string& name, double value);
    void real(const std::string& name, double value);
    void runName(const std::string& run);

    const PageKeyEntries& entries() const { return entries_; }
    int nextOrdinal() const { return ordinal_; }
    // The first text that a load could not give back as it was written ("!" starts a comment,
    // a line end makes another line, blanks at either end are cut on reading) or that the runner
    // could not type back to a program (a control byte): the field's name, empty when every text
    // can be kept.
    const std::string& unstorable() const { return unstorable_; }

private:
    void add(const std::string& name, const std::string& value);
    int page_;
    int ordinal_;
    PageKeyEntries entries_;
    std::string unstorable_;
};

// True when a load gives the text back as it stands and the runner may type it: no "!", no control
// byte (below 0x20, DEL; the runner's own test), no blank at either end. Bytes from 0x80 on (UTF-8
// names) are kept.
bool pageKeyTextStorable(const std::string& value);

// Stores the dump in one locked rewrite (writePageKeys). A dump with a text that cannot be kept
// is refused with an alert naming the field, and nothing of the page is written; a file that
// cannot be written gives the alert "Cannot update project file". False in both cases.
bool storePageKeys(const std::string& projectFile, const PageKeyWriter& keys);

// The reader of a load: one read of the project file, the value of each key of the page's layout
// (the entries its writer makes) by ordinal: the first line of that key, an absent key an empty
// text. The typed reads note the first ordinal that is missing or malformed.
class PageKeyReader {
public:
    PageKeyReader(const std::string& projectFile, const PageKeyEntries& layout);
    // The same from `read`, a key's value (entries kept elsewhere than in a project file).
    PageKeyReader(const PageKeyEntries& layout, const std::function<std::string(const std::string&)>& read);

    // False when the file could not be read (every value is then empty).
    bool fileRead() const { return fileRead_; }
    const std::string& text(int ordinal) const;
    bool present(int ordinal) const { return !text(ordinal).empty(); }
    // Only "1" is on.
    bool flag(int ordinal) const;
    // The button of a radio group that is on, counted from 1 (the last one on wins); 0: none.
    int radio(int firstOrdinal, int count) const;

    // A required value: false, noted, when it is empty.
    bool require(int ordinal);
    // A whole number (its leading digits) or a real; nothing, noted, when missing or malformed. A
    // value that is there but is not a number is also named to the load as damaged.
    std::optional<long long> whole(int ordinal);
    std::optional<double> real(int ordinal);
    // Notes a failure of the page's own at this ordinal; always false.
    bool fail(int ordinal);
    // The first ordinal noted (-1: none).
    int failedAt() const { return failedAt_; }

private:
    void damaged(int ordinal);
    std::vector<std::string> values_;   // by ordinal
    std::vector<std::string> keys_;     // by ordinal
    bool fileRead_ = false;
    int failedAt_ = -1;
};

// The result keys a step needs, read from the project file in one pass: each key's value as
// readProjectFile gives it (the first line of the key); a key that is absent or was not asked for
// gives an empty text, as does every key when the file cannot be read (or no file is named).
class ProjectKeys {
public:
    ProjectKeys(const std::string& projectFile, const std::vector<std::string>& keys);
    ProjectKeys(const std::string& projectFile, std::initializer_list<std::string> keys)
        : ProjectKeys(projectFile, std::vector<std::string>(keys)) {}

    bool fileRead() const { return fileRead_; }
    const std::string& operator[](const std::string& key) const;

private:
    std::vector<std::string> keys_;
    std::vector<std::string> values_;
    bool fileRead_ = false;
};
