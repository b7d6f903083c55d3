// The re-run menu button of a work-flow page: its chosen entry starts its run once the menu has
// closed, and while that run's program runs it reads "Abort" (the run cycle's label): a press then
// runs its callback at once, the Abort press (reRunMenuPress), instead of opening the menu.
#pragma once

#include <FL/Fl_Menu_Button.H>

class ReRunMenuButton : public Fl_Menu_Button {
public:
    using Fl_Menu_Button::Fl_Menu_Button;
    int handle(int event) override;
};
