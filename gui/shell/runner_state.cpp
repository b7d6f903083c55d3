#include "shell/runner.h"

namespace {
bool programRunning = false;
Fl_Widget* handedAbortWidget = nullptr;
}

bool korvexProgramRunning() { return programRunning; }
void setKorvexProgramRunning(bool running) { programRunning = running; }

RunAbortWidget::RunAbortWidget(Fl_Widget* widget) : saved_(handedAbortWidget) { handedAbortWidget = widget; }
RunAbortWidget::~RunAbortWidget() { handedAbortWidget = saved_; }
Fl_Widget* runAbortWidget() { return handedAbortWidget; }
