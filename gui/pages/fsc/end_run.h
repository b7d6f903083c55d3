// The End page's light-hearted actions as a plain function on the pages' run cycle: pellwick runs
// with the option word and the option's picture is shown with its quotation. The page hands in its
// few widget operations (the fresh start, the picture's show, the redraw after an Abort); the run
// does the order, the answers and the choice of the picture.
#pragma once

#include <functional>
#include <string>

#include "pages/common/run_cycle.h"

struct EndPagePort {
    std::function<void()> clear;   // the print-out and the right pane emptied
    // The picture `picture` shown with `quotation` as its tooltip, the picture shown before let
    // go; an empty name: the picture goes and none is shown.
    std::function<void(const std::string& picture, const std::string& quotation)> show;
    std::function<void()> redraw;   // the window after an Abort press
    // The button pressed: while pellwick runs a press of it is the run's Abort press (null: the
    // runner's focus rule).
    Fl_Widget* stopButton = nullptr;
};

// One press of "Kill frustration" ("KILL") or "Just smile" ("SMILE"): nothing on the start page;
// pellwick at once, without the work-flow head; the option's picture of the installation when it
// is a regular file. The buttons keep their labels: the press is an Abort while the page's program runs.
bool endOptionRun(const std::string& option, const EndPagePort& port, const RunServices& services);
