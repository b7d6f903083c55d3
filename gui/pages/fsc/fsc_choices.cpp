/*
 * Translates point groups between the menu's labels, the names volcmp stores, volcmp's answers and
 * the symmetry codes. The menu and the stored names are two lists, each built on first use, that
 * are matched by position alone: an item added to one needs an entry at the same place in the
 * other. Answers and codes are worked out from the label and n without the lists.
 */
#include "pages/fsc/fsc_choices.h"

#include <cerrno>
#include <cstdlib>

const std::vector<PointGroupItem>& pointGroupMenu() {
    static const std::vector<PointGroupItem> menu = [] {
        std::vector<PointGroupItem> m;
        auto item = [&](const std::string& text, bool divider = false) { m.push_back({text, false, divider}); };
        auto title = [&](const std::string& text, bool divider = false) { m.push_back({text, true, divider}); };
        auto end = [&] { m.push_back({"", false, false}); };
        item("No symmetry", true);
        item("Octahedral");
        item("Cubic");
        item("Icosahedral");
        item("Tetrahedral", true);
        title("Cyclic", true);
        for (int k = 1; k <= 22; ++k) item("C" + std::to_string(k));
        item("CN");
        end();
        title("Dihedral", true);
        for (int k = 2; k <= 9; ++k) item("D" + std::to_string(k));
        item("DN");
        end();
        title("Intl");
        for (int k = 1; k <= 22; ++k) item(std::to_string(k));
        for (const char* t : {"222", "23", "32", "422", "52", "622", "72", "822", "92", "532", "N"}) item(t);
        end();
        // The end before this one closes "Intl", this one the menu itself.
        end();
        return m;
    }();
    return menu;
}

namespace {

// The names volcmp stores, position for position against the menu's items.
const std::vector<std::string>& storedNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n = {"No symmetry", "O", "C", "I", "T", "Cyclic"};
        for (int k = 1; k <= 22; ++k) n.push_back("C" + std::to_string(k));
        n.push_back("CN");
        // The first of the two stands against the end of the "Cyclic" submenu (position 29), the
        // second against the "Dihedral" title (position 30). "Intl" is doubled for the same
        // reason; without the doubles the later names would slip against the menu.
        n.push_back("Dihedral");
        n.push_back("Dihedral");
        for (int k = 2; k <= 9; ++k) n.push_back("D" + std::to_string(k));
        n.push_back("DN");
        n.push_back("Intl");
        n.push_back("Intl");
        for (int k = 1; k <= 22; ++k) n.push_back(std::to_string(k));
        for (const char* t : {"222", "23", "32", "422", "52", "622", "72", "822", "92", "532", "N"}) n.push_back(t);
        return n;
    }();
    return names;
}

// A whole positive decimal number, the whole text; 0 otherwise.
long long fscPositiveNumber(const std::string& text) {
    // strtoll would accept leading blanks and a sign, so the first character must be a digit: "+5"
    // and " 5" give 0.
    if (text.empty() || text[0] < '0' || text[0] > '9') return 0;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an older error would otherwise be
    // taken for one of this number.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < 0) return 0;
    return v;
}

// D3 gives 32, D4 gives 422 and D10 gives 1022.
long long dihedralCode(long long k) { return k % 2 == 1 ? 10 * k + 2 : 100 * k + 22; }

}  // namespace

std::string pointGroupLabelOfStored(const std::string& stored) {
    const auto& names = storedNames();
    const auto& menu = pointGroupMenu();
    for (std::size_t i = 0; i < names.size() && i < menu.size(); ++i)
        if (names[i] == stored && !menu[i].text.empty()) return menu[i].text;
    return "Select";
}

bool pointGroupNeedsN(const std::string& label) { return label == "CN" || label == "DN" || label == "N"; }

// n is written out as given, so its range is the caller's to keep; "DN" with n = 7 gives "D7".
std::string pointGroupAnswer(const std::string& label, int n) {
    if (label == "N") return std::to_string(n);
    if (label == "CN") return "C" + std::to_string(n);
    if (label == "DN") return "D" + std::to_string(n);
    if (label == "Cubic") return "Octahedral";
    if (label == "No symmetry") return "1";
    return label;
}

long long symmetryCodeOfLabel(const std::string& label, int n) {
    if (label == "No symmetry") return 1;
    if (label == "N" || label == "CN") return n > 0 ? n : 0;
    if (label == "DN") return n > 0 ? dihedralCode(n) : 0;
    if (label == "Octahedral" || label == "Cubic") return 432;
    if (label == "Icosahedral") return 532;
    if (label == "Tetrahedral") return 23;
    // "CN", "DN" and "Cubic" are answered above, so a number is expected after the letter here.
    // The title "Cyclic" gives 0, as "yclic" is no number.
    if (label.size() > 1 && label[0] == 'C') return fscPositiveNumber(label.substr(1));
    if (label.size() > 1 && label[0] == 'D') {
        const long long k = fscPositiveNumber(label.substr(1));
        return k > 0 ? dihedralCode(k) : 0;
    }
    // Reads the "Intl" items, "222" as 222; words such as "Select" or "Intl" give 0.
    return fscPositiveNumber(label);
}
