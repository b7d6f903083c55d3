// korvexExecute: the one way the front end runs a suite program, on a new pseudo-terminal with its
// answers typed, its print-out shown in the page's panel, until it ends. The FLTK binding over the
// runner's core (shell/runner_core.h).
#pragma once

#include <string>
#include <vector>

class Fl_Widget;
class Fl_Window;

// The print-out also goes to a log: the open file `logDescriptor` (written through a copy of the
// descriptor; the caller keeps its own and reads the print-out back through it), else the file
// `logFile` when it is not empty (a new file put in the name's place: whatever stood there, a link
// or a FIFO among them, is replaced, never written through or waited on).
bool korvexExecute(std::vector<std::string>& command, std::vector<std::string>& answers,
                   const std::vector<std::string>& arguments, bool show, int pageOffset,
                   const std::string& logFile, int jobId, bool ignoreErrors, bool clearLists,
                   bool fullPath, int logDescriptor = -1);

// Whether korvexExecute would start the command now: false, with korvexExecute's own alert, when
// the page's job guard refuses, another program runs or the executable is missing. A page that
// must change a file only for a run that starts asks this first.
bool korvexExecuteMayStart(const std::vector<std::string>& command, bool fullPath);

// The lines that open a run's print-out: 75 "=", the date and time, 75 "=".
std::string runBanner();

// The event filter installed while a program runs.
int dispatch_handler(int event, Fl_Window* window);

// The widget whose press stops the programs korvexExecute starts while this lives: the run cycle's
// run button, labelled "Abort" while its program runs. A press on it passes the event filter
// whatever has the focus, until the program has been stopped; a run started without one (not
// through the run cycle, or with a port that has no widget) is stopped through the widget that had
// the focus at its start when that is labelled "Abort".
class RunAbortWidget {
public:
    explicit RunAbortWidget(Fl_Widget* widget);
    ~RunAbortWidget();
    RunAbortWidget(const RunAbortWidget&) = delete;
    RunAbortWidget& operator=(const RunAbortWidget&) = delete;

private:
    Fl_Widget* saved_;
};
// The widget handed over now (null: none).
Fl_Widget* runAbortWidget();

// True while a program runs (the filter is installed).
bool korvexProgramRunning();
void setKorvexProgramRunning(bool running);

// What dispatch_handler knows of one event; dispatchAllowed decides from it alone.
struct DispatchView {
    bool otherWindow = false;          // the event belongs to a window other than the main window
    bool insideRunPanel = false;       // inside the print-out panel of the running slot
    bool insideVisibleViewer = false;  // inside a shown Display, Movie, Plot or command pane
    bool currentPageKnown = true;      // the wizard answered with its current page
    bool insideCurrentPage = false;    // inside the wizard's current page
    bool insideAbortWidget = false;    // inside the widget that stops the running program (RunAbortWidget)
    std::string pushedLabel;           // label of the widget under a pressed mouse button
    bool insideAcceptWidget = false;   // inside one of dispatchHandlerAcceptWidgets
};
bool dispatchAllowed(const DispatchView& view);
DispatchView dispatchView(Fl_Window* window);

// The top-level window that holds the wizard (null when none is built).
Fl_Window* runnerMainWindow();

// The slot of a run: the wizard page for an offset of 0 or less, else offset + 26.
int runnerSlot(int pageOffset);
