/*
 * Has pane_rows build the parallel rows, keeps the widgets in the pane's fields and hands the same
 * ones to parallelChosen when a radio is pressed.
 */
#include "pages/volumes/input_pane.h"

#include "pages/volumes/pane_rows.h"

using namespace pane_rows;

void DarmeskInputPane::buildParallelRows(int x, int y, int w) {
    // The pane goes along as callback data, which parallelRadioButton_cb casts back.
    const ParallelRows rows = parallelRows(x, y, w, 10, parallelRadioButton_cb, this);
    mpiGroup = rows.group;
    mpiNodesGroup = rows.nodesGroup;
    mpiNodes = rows.nodes;
    mpiParallelisation = rows.yes;
    mpiSingleProcessorButton = rows.no;
}

void DarmeskInputPane::parallelRadioButton_cb(Fl_Widget* w, void* pane) {
    auto* l = static_cast<DarmeskInputPane*>(pane);
    parallelChosen({l->mpiGroup, l->mpiNodesGroup, l->mpiNodes, l->mpiParallelisation, l->mpiSingleProcessorButton}, w);
}
