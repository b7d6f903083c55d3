// Filling a group that was built earlier: new widgets land in it, and afterwards the current group
// is what it was before, also when the filling ends by leaving the scope.
#include "shell/group_fill.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>

#include <gtest/gtest.h>

namespace {

TEST(GroupFillTest, NewWidgetsLandInTheGroupAndTheCurrentGroupComesBack) {
    Fl_Group::current(nullptr);
    Fl_Group outer(0, 0, 100, 100);
    auto* tab = new Fl_Group(0, 0, 50, 50);
    tab->end();
    outer.end();
    ASSERT_EQ(Fl_Group::current(), nullptr);

    // the group's own end() would leave its parent current
    tab->begin();
    tab->end();
    EXPECT_EQ(Fl_Group::current(), &outer);
    Fl_Group::current(nullptr);

    {
        GroupFill fill(tab);
        auto* box = new Fl_Box(0, 0, 10, 10);
        EXPECT_EQ(box->parent(), tab);
        fill.end();
        EXPECT_EQ(Fl_Group::current(), nullptr);
        fill.end();   // a second end changes nothing
        EXPECT_EQ(Fl_Group::current(), nullptr);
    }
    {
        Fl_Group::current(&outer);   // filled while another group is being built
        {
            GroupFill fill(tab);
            new Fl_Box(0, 0, 10, 10);
        }   // left without end(): the destructor gives the current group back
        EXPECT_EQ(Fl_Group::current(), &outer);
        Fl_Group::current(nullptr);
    }
    EXPECT_EQ(tab->children(), 2);
    GroupFill none(nullptr);   // no group: nothing to fill, nothing changed
    EXPECT_EQ(Fl_Group::current(), nullptr);
}

}  // namespace
