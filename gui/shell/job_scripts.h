// Job scripts and the run modes Interactive, Spawn and Script.
#pragma once

class Fl_Widget;

int korvexJobHeader(int jobId);
bool korvexJobTrailer(int jobId);
void jobButton_cb(Fl_Widget* widget, void* data);
