// The contrast menu's choice: the radio items open the menu, so choosing one must keep to the
// menu's own items. The menu here stands in an array behind a chosen radio item of its own: a
// choice that walked back past the menu's first item would clear it.
#include <gtest/gtest.h>

#include <FL/Fl_Menu_Button.H>

#include "viewers/contrast_menu.h"

TEST(ContrastMenu, ChoosingAnItemKeepsToTheMenusItems) {
    Fl_Menu_Item items[] = {
        {"before the menu", 0, nullptr, nullptr, FL_MENU_RADIO | FL_MENU_VALUE, 0, 0, 0, 0},
        {"Local Min Max", 0, nullptr, nullptr, FL_MENU_RADIO | FL_MENU_VALUE, 0, 0, 0, 0},
        {"Local 3*Sigma", 0, nullptr, nullptr, FL_MENU_RADIO, 0, 0, 0, 0},
        {"Local 4*Sigma", 0, nullptr, nullptr, FL_MENU_RADIO, 0, 0, 0, 0},
        {"Global Min Max", 0, nullptr, nullptr, FL_MENU_RADIO, 0, 0, 0, 0},
        {"Global 3*Sigma", 0, nullptr, nullptr, FL_MENU_RADIO, 0, 0, 0, 0},
        {"Global 4*Sigma", 0, nullptr, nullptr, FL_MENU_RADIO, 0, 0, 0, 0},
        {"Interactive", 0, nullptr, nullptr, FL_MENU_RADIO | FL_MENU_DIVIDER, 0, 0, 0, 0},
        {"Inverse", 0, nullptr, nullptr, FL_MENU_TOGGLE | FL_MENU_VALUE, 0, 0, 0, 0},
        {nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0},
    };
    Fl_Menu_Button menu(0, 0, 70, 20, "Contrast");
    menu.menu(items + 1);
    for (const int chosen : {contrast_menu::kGlobalMinMax, contrast_menu::kInteractive, 0, 1}) {
        contrast_menu::selectItem(&menu, chosen);
        EXPECT_EQ(contrast_menu::selectedContrast(&menu), chosen);
        EXPECT_EQ(menu.value(), chosen);
        for (int i = 0; i < contrast_menu::kInverse; ++i) EXPECT_EQ(menu.menu()[i].value() != 0, i == chosen) << i;
        EXPECT_NE(menu.menu()[contrast_menu::kInverse].value(), 0);   // the toggle after them is left alone
        EXPECT_NE(items[0].value(), 0) << "the choice reached before the menu";
    }
}
