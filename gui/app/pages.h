// The page table: the panes of each wizard page and the constructors that build them, and the
// building of the wizard with its pages and of the viewer and command pages into the main window.
#pragma once

#include "shell/globals.h"

#include <FL/Fl_Group.H>

#include <array>

// One pane of a page: its place and the constructor that builds it. A page's own issue puts its
// pane class in `make`; until then the pane is a group with a down box.
using PaneMaker = Fl_Group* (*)(int x, int y, int w, int h);
struct PaneRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool present() const { return w > 0 && h > 0; }
};
struct PaneSpec {
    PaneRect rect;
    PaneMaker make = nullptr;   // null: a group with a down box
    bool innerGroup = false;    // the pane holds an inner group of its own geometry, down box
};
struct PageSpec {
    PaneSpec left, middle, right;
    PaneRect output;                 // the print-out panel; absent for the start and project pages
    bool rightAfterOutput = false;   // the right pane is built after the print-out panel
};

// The page table, by page number. Page 0 (the start page) is built by its own routine.
const std::array<PageSpec, kWizardPages>& pageTable();
// Builds the wizard with its 26 children and the Display, Movie, Plot and command pages into the
// current group (the main window).
void buildPages();
