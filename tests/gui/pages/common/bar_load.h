// The bottom bar's Load button in a page's test window: a button of the window's own, above the
// left pane, made the bar's Load and bound to the page's Load as the page binds it on its show.
// The bar's earlier button is the bar's again when this goes.
#pragma once

#include "pages/common/page_load.h"
#include "shell/globals.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>

namespace pagetest {

class BarLoad {
public:
    BarLoad(Fl_Group* window, const PageLoad& load) : earlier_(loadButton) {
        window->begin();
        button_ = new Fl_Button(15, 20, 60, 25, "Load");
        window->end();
        loadButton = button_;
        bindPageLoad(load);
    }
    ~BarLoad() { loadButton = earlier_; }
    BarLoad(const BarLoad&) = delete;
    BarLoad& operator=(const BarLoad&) = delete;

    Fl_Button* button() const { return button_; }

private:
    Fl_Button* earlier_;
    Fl_Button* button_ = nullptr;
};

}  // namespace pagetest
