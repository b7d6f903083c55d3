#include "shell/stopping.h"

#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/output_panel.h"
#include "shell/runner.h"
#include "shell/runner_core.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const char* const kAbortLine = "\n* * * * *   P R O C E S S   A B O R T E D   * * * * *\n";

// The parent id of a process from /proc/<pid>/stat: the fourth field, after the command name in
// parentheses (which may hold blanks and parentheses itself).
pid_t parentOf(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return -1;
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 4 > text.size()) return -1;
    char* end = nullptr;
    const long parent = std::strtol(text.c_str() + close + 4, &end, 10);
    return end == text.c_str() + close + 4 ? -1 : static_cast<pid_t>(parent);
}

bool isNumber(const char* name) {
    if (!*name) return false;
    for (; *name; ++name)
        if (*name < '0' || *name > '9') return false;
    return true;
}

void printAbortLine(int slot) {
    if (slot >= 0 && slot < kSlotCount && outputDisplay[slot]) outputDisplay[slot]->append(kAbortLine);
}

}  // namespace

void korvexKillChildProcesses(pid_t pid) {
    if (pid <= 0) return;
    DIR* proc = ::opendir("/proc");
    if (!proc) return;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(proc)) {
        if (!isNumber(entry->d_name)) continue;
        const pid_t child = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
        if (child <= 1 || child == self) continue;
        if (parentOf(entry->d_name) == pid) ::kill(child, SIGTERM);
    }
    ::closedir(proc);
}

void korvexKillProcess(bool print) {
    const int slot = WizardChild;
    if (slot >= 0 && slot < kSlotCount && childPID[slot] > 0) {
        const pid_t pid = childPID[slot];
        // The program's process group first: it holds the program with the children and
        // grandchildren it keeps there (the ranks of a parallel launcher), so a program that only
        // waits for its children cannot see them end and exit 0 before its own signal arrives.
        // Then the direct children that left the group, then the program itself.
        terminateProcessGroup(pid);
        korvexKillChildProcesses(pid);
        ::kill(pid, SIGTERM);
        childPID[slot] = 0;
    }
    if (print) printAbortLine(slot);
}

void korvexKillMasterProcess(bool print) {
    const int slot = WizardChild;
    if (slot >= 0 && slot < kSlotCount && childPID[slot] > 0) {
        ::kill(childPID[slot], SIGTERM);
        childPID[slot] = 0;
    }
    if (print) printAbortLine(slot);
}

void exitButton_cb(Fl_Widget*, void*) {
    if (!korvexProgramRunning()) {
        // A job still being recorded would be left unrun: the user says whether to leave it.
        if (anyJobScriptOpen() &&
            dialogs().choice("There is still a KORVEX job being recorded that has not been run.\n"
                             "Click 'Cancel' to continue using TAKU\n"
                             "Click 'Exit' to leave the job unrun and exit TAKU",
                             "Exit", "Cancel", nullptr) != 0)
            return;
        korvexExit(0);
    }
    const int pressed = dialogs().choice(
        "There is still an KORVEX program executing.\n"
        "Click 'Cancel' to continue using TAKU\n"
        "Click 'Abort' to abort the running program and exit TAKU",
        "Abort", "Cancel", nullptr);
    if (pressed != 0) return;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (childPID[slot] <= 0) continue;
        korvexKillChildProcesses(childPID[slot]);
        terminateProcessGroup(childPID[slot]);
    }
    korvexExit(0);
}
