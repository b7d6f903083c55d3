#include "shell/runner.h"

namespace {
bool programRunning = false;
}

bool korvexProgramRunning() { return programRunning; }
void setKorvexProgramRunning(bool running) { programRunning = running; }
