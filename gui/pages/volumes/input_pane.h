// The left pane the two darmesk pages (random start-up and anchor-set refinement) build on: the
// page's own input and output rows, and below them the common "Parallel run" rows (the Yes / No
// radios and the nodes row active with "Yes").
#pragma once

#include <FL/Fl_Group.H>

class Fl_Round_Button;
class Fl_Spinner;
class Fl_Widget;

class DarmeskInputPane : public Fl_Group {
public:
    DarmeskInputPane(int x, int y, int w, int h, const char* label) : Fl_Group(x, y, w, h, label) {}

    Fl_Group* mpiGroup = nullptr;
    Fl_Group* mpiNodesGroup = nullptr;
    Fl_Spinner* mpiNodes = nullptr;
    Fl_Round_Button* mpiParallelisation = nullptr;
    Fl_Round_Button* mpiSingleProcessorButton = nullptr;

    // A radio of the pair pressed: the nodes row follows it.
    static void parallelRadioButton_cb(Fl_Widget* w, void* pane);

protected:
    // The parallel rows from `y` down, 10 nodes to start with.
    void buildParallelRows(int x, int y, int w);
};
