// Fills a group that was built earlier (a tab, a display area) with new widgets:
//
//   GroupFill fill(tab);      // tab is the current group: new widgets land in it
//   new KorvexDisplay(...);
//   fill.end();               // the current group is again what it was before
//
// A group's own end() makes its parent the current group, not the one that was current before
// begin(): a window or widget made later (a dialog opened from a callback) would become a child of
// the page, and once the page's tabs are rebuilt, of a deleted group. The destructor gives the
// current group back too, so an early return cannot leave the group open.
#pragma once

#include <FL/Fl_Group.H>

class GroupFill {
public:
    explicit GroupFill(Fl_Group* group) : group_(group), saved_(Fl_Group::current()) {
        if (group_) group_->begin();
    }
    ~GroupFill() { end(); }
    GroupFill(const GroupFill&) = delete;
    GroupFill& operator=(const GroupFill&) = delete;

    void end() {
        if (done_) return;
        done_ = true;
        if (group_) group_->end();
        Fl_Group::current(saved_);
    }

private:
    Fl_Group* group_;
    Fl_Group* saved_;
    bool done_ = false;
};
