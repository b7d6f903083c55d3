// What both FSC pages choose from: the point-group menu with its answers and symmetry codes.
#pragma once

#include <string>
#include <vector>

// The point-group menu as the menu's item array holds it: one entry per item, submenu titles and
// submenu ends included (an end has no text), the final end last.
struct PointGroupItem {
    std::string text;      // empty for a submenu end
    bool submenu = false;  // a submenu title
    bool divider = false;  // a divider follows
};
const std::vector<PointGroupItem>& pointGroupMenu();

// The label a point-group word of volcmp's stored defaults selects: the first of the menu's 75
// stored names that equals the word and stands against an item with a text gives that item's
// text ("O" "Octahedral", "I" "Icosahedral", "C1" "C1", "532" "532"); "Select" when none does.
std::string pointGroupLabelOfStored(const std::string& stored);

// Whether the label asks for the n field ("CN", "DN" and "N").
bool pointGroupNeedsN(const std::string& label);

// volcmp's point-group answer of a menu label: "N" the value of n, "CN" and "DN" "C" and "D"
// followed by it, "Cubic" "Octahedral", "No symmetry" "1", any other label itself ("Select" too).
std::string pointGroupAnswer(const std::string& label, int n);

// The symmetry code of a menu label (the international notation read as a decimal number): "No
// symmetry" 1, "N" n, "CN" n, "DN" the code of Dn, "Octahedral" and "Cubic" 432, "Icosahedral"
// 532, "Tetrahedral" 23, Ck k, Dk 10k + 2 for odd k and 100k + 22 for even k, an item of "Intl"
// its number. 0 for "Select" or a label that names no code.
long long symmetryCodeOfLabel(const std::string& label, int n);
