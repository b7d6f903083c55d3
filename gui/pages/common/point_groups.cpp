/*
 * Converts between the labels of the point group menu and integer codes. pointgroupCode works out
 * the code from the label's text; pointgroupSelection goes back by finding the label of a code and
 * then its path in the list pointgroupMenuPaths keeps. The way back can end on another item: "No
 * symmetry" gives 1, which selects "C1", and "Cubic" gives 432, which selects "Octahedral".
 */
#include "pages/common/point_groups.h"

#include <cstdlib>

#include "shell/utilities.h"

namespace {

std::vector<std::string> buildPaths() {
    std::vector<std::string> p = {"No symmetry", "Octahedral", "Cubic", "Icosahedral", "Tetrahedral"};
    for (int n = 1; n <= 22; ++n) p.push_back("Cyclic/C" + std::to_string(n));
    p.push_back("Cyclic/CN");
    for (int n = 2; n <= 9; ++n) p.push_back("Dihedral/D" + std::to_string(n));
    p.push_back("Dihedral/DN");
    for (int n = 1; n <= 22; ++n) p.push_back("Intl/" + std::to_string(n));
    for (const char* s : {"222", "23", "32", "422", "52", "622", "72", "822", "92", "532", "N"}) p.push_back(std::string("Intl/") + s);
    return p;
}

std::string labelOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The leading decimal number of a text (0 when it has none), as atoi reads it.
int leadingNumber(const std::string& text) { return std::atoi(text.c_str()); }

// n = 3 gives 32, n = 4 gives 422.
int dihedralCode(int n) { return n % 2 != 0 ? 10 * n + 2 : 100 * n + 22; }

// The label a listed code shows; empty when no item has the code.
std::string listedLabel(int code) {
    if (code >= 1 && code <= 22) return "C" + std::to_string(code);
    if (code == 23) return "Tetrahedral";
    if (code == 532) return "Icosahedral";
    if (code == 432) return "Octahedral";  // never "Cubic"
    for (int n = 2; n <= 9; ++n)
        if (code == dihedralCode(n)) return "D" + std::to_string(n);
    return {};
}

// No two paths end in the same label, so the first match is the only one.
PointGroupSelection select(const std::string& label, int nfold, bool given) {
    for (const std::string& path : pointgroupMenuPaths())
        if (labelOf(path) == label) return {path, label, nfold, given};
    return {"", "", 0, false};
}

}  // namespace

const std::vector<std::string>& pointgroupMenuPaths() {
    static const std::vector<std::string> paths = buildPaths();
    return paths;
}

bool pointgroupDividerAfter(const std::string& path) {
    return path == "No symmetry" || path == "Tetrahedral" || path == "Cyclic/CN" || path == "Dihedral/DN" || path == "Intl/N";
}

int pointgroupCode(const std::string& chosen, int nfold) {
    if (chosen.empty()) return -1;
    std::string label = chosen;
    // The n-fold items become plain labels first: "DN" with 12 is read as "D12" and gives 1222.
    if (label == "CN") label = std::string("C") + ToString(nfold);
    else if (label == "DN") label = std::string("D") + ToString(nfold);
    else if (label == "N") label = ToString(nfold);
    // Whole names are tested before first letters: "Cubic" begins with C and would otherwise read
    // as 0.
    if (label == "No symmetry") return 1;
    if (label == "Octahedral" || label == "Cubic") return 432;
    if (label == "Icosahedral") return 532;
    if (label == "Tetrahedral") return 23;
    if (label[0] == 'C') return leadingNumber(label.substr(1));
    if (label[0] == 'D') return dihedralCode(leadingNumber(label.substr(1)));
    return leadingNumber(label);
}

PointGroupSelection pointgroupSelection(int code) {
    const std::string listed = listedLabel(code);
    if (!listed.empty()) return select(listed, 0, true);
    // A code of a group that has no item of its own: the n-fold items, when n fits their field.
    int n = 0;
    bool dihedral = false;
    // 112 gives 11 here, odd, so it is D11; 1222 gives 122, even, and then 12 in the next test, so
    // it is D12; 42 fails both and is C42. A code that fits both kinds is taken as dihedral: 132
    // is D13, not C132.
    if (code > 2 && (code - 2) % 10 == 0 && ((code - 2) / 10) % 2 != 0) {
        n = (code - 2) / 10;
        dihedral = true;
    } else if (code > 22 && (code - 22) % 100 == 0 && ((code - 22) / 100) % 2 == 0) {
        n = (code - 22) / 100;
        dihedral = true;
    } else {
        n = code;
    }
    // 0 and negative codes arrive here as n = code and are turned away; so is 10012, with n =
    // 1001.
    if (n < kNFoldLeast || n > kNFoldMost) return {"", "", 0, false};
    return select(dihedral ? "DN" : "CN", n, true);
}
