// Point groups of the project page: the items of its choice, the code of a chosen item and the
// item a stored code selects. A code is the group's international symbol read as a number
// ("No symmetry" 1, as C1, C_n n, D_n 10n + 2 for odd n and 100n + 22 for even n, T 23, O 432,
// I 532). 0 is no point group: every reader of the headers takes it for a value not given.
#pragma once

#include <string>
#include <vector>

constexpr int kNFoldLeast = 1;     // the n-fold field's range
constexpr int kNFoldMost = 1000;

// The choice's items in menu order as menu paths ("No symmetry", ..., "Cyclic/C1", ...,
// "Dihedral/DN", "Intl/1", ..., "Intl/N"); dividers follow "No symmetry", "Tetrahedral" and the
// last item of each submenu.
const std::vector<std::string>& pointgroupMenuPaths();
bool pointgroupDividerAfter(const std::string& path);

// The code of a chosen item's label ("CN", "DN" and "N" take the n-fold value); -1 for no item.
int pointgroupCode(const std::string& label, int nfold);

// What a stored code selects: the item's menu path and label, the n-fold value to set (0: leave
// the field as it is) and whether the code names a group the choice can show. A code no item has
// selects "DN" or "CN" with its n; 0 (no group), a negative code and an n outside the n-fold
// field's range select nothing (an empty path and label) and count as not given.
struct PointGroupSelection {
    std::string path;
    std::string label;
    int nfold = 0;
    bool given = true;
};
PointGroupSelection pointgroupSelection(int code);
