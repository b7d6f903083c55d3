// Labels longer than their boxes, kept whole when part of the window is drawn again.
//
// A plain label box (no frame, its text inside and at the left) may hold a text that runs on past
// its right edge over the free background of its pane. When only a part of the window is drawn
// again (a tooltip or a menu window that covered it closes), the toolkit draws the widgets that
// meet that part: the pane's frame paints its background over the run-on text, while the label
// box, lying outside that part, is left out, and the text is cut where the window was covered.
#pragma once

class Fl_Group;

// To be called from a group's draw() after the group has drawn itself: when the group was drawn
// whole (not only a child of it), the labels of the shown plain boxes under it whose box lies
// outside the part being drawn but whose text reaches into it are drawn again there.
void drawLabelOverruns(Fl_Group* group, bool drawnWhole);
