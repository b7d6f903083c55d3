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

inline void selectItem(Fl_Menu_Button* menu, int index) {
    menuItem(menu, index)->setonly();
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
