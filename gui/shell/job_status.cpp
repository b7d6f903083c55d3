#include "shell/job_status.h"

#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/file_door.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/output_panel.h"
#include "shell/runner.h"
#include "shell/runner_core.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_Wizard.H>

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void setResetItem(bool active) {
    if (!jobButton || jobButton->size() < 5) return;
    const int flags = jobButton->mode(3);
    jobButton->mode(3, active ? (flags & ~FL_MENU_INACTIVE) : (flags | FL_MENU_INACTIVE));
}

void showLight(Fl_Color color, const char* tip) {
    if (!jobActive) return;
    jobActive->labelcolor(color);
    jobActive->tooltip(tip);
    jobActive->show();
    jobActive->redraw();
}

void hideLight() {
    if (jobActive) jobActive->hide();
}

void redrawMain() {
    if (Fl_Window* w = runnerMainWindow()) w->redraw();
}

// The wizard shows the page (without a wizard the current page counts as shown).
bool pageShown(int page) {
    if (page != WizardChild) return false;
    if (!iWizard) return true;
    return page < iWizard->children() && iWizard->value() == iWizard->child(page);
}

bool fileExists(const std::string& file) {
    struct stat st {};
    return !file.empty() && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char* const kFailedJob = "\nThe job started from this page has failed.\nPlease see the output for more details.\n";

}  // namespace

void jobTracker(void* data) {
    const int page = static_cast<int>(reinterpret_cast<std::intptr_t>(data));
    const std::string status = readProjectFile(projectFile, jobStatusKey(page));
    if (status.empty()) return;
    if ((status == "completed" || status == "failure") && page > 0 && pageShown(page)) {
        setResetItem(false);
        if (loadButton) loadButton->activate();
        if (status == "completed")
            showLight(FL_GREEN, "The job script for this page has completed successfully.");
        else
            showLight(FL_YELLOW, "The job script for this page has failed.");
        redrawMain();
        return;
    }
    if (page > 0 && pageShown(page)) {
        setResetItem(true);
        if (status == "created")
            showLight(FL_YELLOW, "A job script has been created for this page.");
        else if (status == "running")
            showLight(FL_RED, "A job script is running for this page.");
        else if (jobActive)
            jobActive->show();
    } else {
        setResetItem(false);
        hideLight();
    }
    redrawMain();
    Fl::add_timeout(frontEnv().timers.trackerEvery, jobTracker, data);
}

void restartJobTracker() {
    Fl::remove_timeout(jobTracker);
    Fl::add_timeout(frontEnv().timers.trackerFirst, jobTracker,
                    reinterpret_cast<void*>(static_cast<std::intptr_t>(WizardChild)));
}

bool checkJobStatus() {
    const std::string status = readProjectFile(projectFile, jobStatusKey(WizardChild));
    if (status == "created") {
        dialogs().alert(
            "\nA job has been created for this page.\nPlease wait for the job to complete.\nThen try to load this page again.\n");
        return false;
    }
    if (status == "running") {
        dialogs().alert(kJobRunningForPage);
        return false;
    }
    if (status == "failure") {
        loadJobOutput();
        dialogs().alert(kFailedJob);
        return false;
    }
    return true;
}

bool loadJobOutput() {
    hideLight();
    const std::string path = readProjectFile(projectFile, jobOutputKey(WizardChild));
    if (path.empty()) return false;
    KorvexOutput* panel = (WizardChild >= 0 && WizardChild < kSlotCount) ? outputDisplay[WizardChild] : nullptr;
    // The print-out is a file of the working directory like any other: a FIFO or a device in its
    // place is never waited on, and no more than the reading bound is shown.
    std::string data;
    FileFault fault = readFileText(path, data);
    const bool cut = fault == FileFault::tooLarge;
    if (cut) fault = readFileHead(path, data, kTextFileLimit);
    if (fault != FileFault::none) {
        if (panel) panel->append("\n" + fileFaultMessage(path, fault) + "\n");
        return false;
    }
    if (panel) panel->clear();
    std::string text;
    for (std::size_t start = 0; start < data.size();) {
        std::size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        std::string line = data.substr(start, end - start);
        start = end + 1;
        cleanPrintOut(line);
        text += line;
        text += '\n';
        // The panel takes the print-out in pieces so that a long file shows as it loads.
        if (text.size() >= (1u << 20)) {
            if (panel) panel->append(text);
            text.clear();
        }
    }
    if (cut) text += "\n" + fileFaultMessage(path, FileFault::tooLarge) + ": only its first 64 MiB are shown\n";
    if (panel && !text.empty()) panel->append(text);
    return true;
}

void resetJobEntries() {
    const int pressed = dialogs().choice(
        "There are two main reasons why TAKU needs to be reset:\n\n"
        "1. an KORVEX script has been created (but not yet executed), or,\n"
        "2. an KORVEX job (background process or submitted script) has crashed.\n"
        "In both cases the TAKU program is blocked from further processing.\n\n"
        "Click \"OK\" to reset the TAKU.\n"
        "Click \"Cancel\" (to execute the script).\n",
        "OK", "Cancel", nullptr);
    if (pressed != 0) return;
    reduceProjectFile(projectFile, jobStatusKey(WizardChild));
    reduceProjectFile(projectFile, jobOutputKey(WizardChild));
    setResetItem(false);
    hideLight();
    if (checkProjectFile(projectFile) && loadButton) loadButton->activate();
}

bool checkProjectFile(const std::string& file) {
    if (!fileExists(file) || WizardChild <= 0) return false;
    hideLight();
    const std::string status = readProjectFile(file, jobStatusKey(WizardChild));
    if (status == "created" || status == "running") {
        restartJobTracker();
        return false;
    }
    if (status == "completed") restartJobTracker();
    if (status == "failure") {
        restartJobTracker();
        dialogs().alert(kFailedJob);
        return false;
    }
    std::vector<std::string> lines;
    if (readFileLines(file, lines) != FileFault::none) return false;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "PAGE_%02d_", WizardChild);
    for (const std::string& line : lines)
        if (line.compare(0, 8, prefix) == 0 && line.find("runButtonName") != std::string::npos) return true;
    return false;
}
