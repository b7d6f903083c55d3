// The contrast menu of the display and gallery widgets: its item positions and the choice it holds.
#pragma once

#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Menu_Item.H>

namespace contrast_menu {

constexpr int kLocalMinMax = 0;
constexpr int kGlobalMinMax = 3;
constexpr int kInteractive = 6;
constexpr int kInverse = 7;   // the toggle after the radio items

inline Fl_Menu_Item* menuItem(Fl_Menu_Button* menu, int index) {
    return const_cast<Fl_Menu_Item*>(&menu->menu()[index]);
}

// Chooses the radio item `index`. The radio items open the menu, so the toolkit's setonly(), which
// walks back from the item to the start of its group, would step before the menu's first item and
// clear a flag in memory that is not the menu's (a corrupted heap): the group is cleared here within
// the menu's own items instead.
inline void selectItem(Fl_Menu_Button* menu, int index) {
    const int items = menu->size() - 1;   // size() counts the closing empty item
    for (int i = 0; i < items && i < kInverse; ++i) {
        Fl_Menu_Item* item = menuItem(menu, i);
        if (item->text != nullptr && item->radio()) item->clear();
    }
    menuItem(menu, index)->set();
    menu->value(index);
}

// The chosen radio item, or -1.
inline int selectedContrast(Fl_Menu_Button* menu) {
    for (int i = 0; i < kInverse; ++i) {
        if (menuItem(menu, i)->value() != 0) return i;
    }
    return -1;
}

}  // namespace contrast_menu
