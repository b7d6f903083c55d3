/*
 * Fires the callback on the push itself while the label begins with "Abort".
 */
#include "pages/common/rerun_menu.h"

#include "pages/common/run_cycle.h"

int ReRunMenuButton::handle(int event) {
    const bool abort = abortLabel(label() ? label() : "");
    if (event == FL_PUSH && abort) {
        do_callback(this, user_data());
        return 0;
    }
    // Swallowed, so the base class does not act on it.
    if (event == FL_RELEASE && abort) return 0;
    return Fl_Menu_Button::handle(event);
}
