// The re-run menu button: a press on its "Abort" label runs its callback, the Abort press, and
// takes neither the press nor its release, so that the menu does not open.
#include "pages/common/rerun_menu.h"

#include <FL/Fl_Group.H>

#include <gtest/gtest.h>

namespace {

TEST(ReRunMenu, APressOnAbortRunsTheCallbackAndOpensNothing) {
    Fl_Group::current(nullptr);
    ReRunMenuButton menu(0, 0, 100, 20, "Abort");
    int presses = 0;
    menu.callback([](Fl_Widget*, void* count) { ++*static_cast<int*>(count); }, &presses);
    menu.add("Classification");
    EXPECT_EQ(menu.handle(FL_PUSH), 0);
    EXPECT_EQ(menu.handle(FL_RELEASE), 0);
    EXPECT_EQ(presses, 1) << "the release is no second press";
    // a label that only begins with "Abort" is the cycle's too
    menu.label("Abort run");
    EXPECT_EQ(menu.handle(FL_PUSH), 0);
    EXPECT_EQ(presses, 2);
    // what is not a press goes to the menu button as it is
    menu.label("Re-run starting with ...");
    EXPECT_EQ(menu.handle(FL_RELEASE), Fl_Menu_Button(0, 0, 1, 1).handle(FL_RELEASE));
    EXPECT_EQ(presses, 2);
}

}  // namespace
