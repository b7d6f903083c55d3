// The building of the main window: its top and bottom bars and its pages.
#pragma once

#include <string>

// The bars of the main window, built into `iWindow` in their order (the wizard and its pages are
// built between the bars and the end of the window, see app/pages.h).
void buildMainWindow(const std::string& modeName, const std::string& osName);
