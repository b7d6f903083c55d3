// The program's start: the mode's main window built from the ground, the viewers, the command
// page and the pages, the ground's and the viewers' ports connected to the rooms above them, and
// the event loop.
#pragma once

// Builds the mode's main window as the program does and shows it (everything but the event loop).
void startKorvexGUI(int argc, char** argv);
// The program: startKorvexGUI, then the event loop; returns the loop's result.
int korvexGuiMain(int argc, char** argv);
// Deletes the main window and forgets its widgets, so that another mode's window can be built in
// the same process.
void tearDownMainWindow();
