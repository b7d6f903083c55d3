// korvexExecute: the one way the front end runs a suite program, on a new pseudo-terminal with its
// answers typed, its print-out shown in the page's panel, until it ends. The FLTK binding over the
// runner's core (shell/runner_core.h).
#pragma once

#include <string>
#include <vector>

class Fl_Window;

bool korvexExecute(std::vector<std::string>& command, std::vector<std::string>& answers,
                   const std::vector<std::string>& arguments, bool show, int pageOffset,
                   const std::string& logFile, int jobId, bool ignoreErrors, bool clearLists,
                   bool fullPath);

// The event filter installed while a program runs.
int dispatch_handler(int event, Fl_Window* window);

// True while a program runs (the filter is installed).
bool korvexProgramRunning();
