// Stopping programs and the Exit button.
#pragma once

#include <sys/types.h>

class Fl_Widget;

void korvexKillChildProcesses(pid_t pid);
void korvexKillProcess(bool print);
void korvexKillMasterProcess(bool print);
void exitButton_cb(Fl_Widget* widget, void* data);
