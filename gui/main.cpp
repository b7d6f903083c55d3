// korvex_gui: the front end of the suite.
#include "app/startup.h"

int main(int argc, char** argv) { return korvexGuiMain(argc, argv); }
