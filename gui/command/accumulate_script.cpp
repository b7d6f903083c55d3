// The command page's accumulate scripts (see accumulate_script.h).
#include "command/accumulate_script.h"

#include "shell/dialogs.h"
#include "shell/job_ids.h"
#include "shell/job_scripts.h"
#include "shell/widgets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

const char* const kAccumulateRecordCheck = "case $? in 0) ;; *) exit 1 ;; esac\n";
const char* const kAccumulateReleaseQuestion = "Accumulated commands script file exist - how to proceed";
const char* const kAccumulateReleaseButtons[3] = {"Continue in mode accumulate", "Remove script", "Store script"};

std::string accumulateScriptHeader(const std::string& workingDirectory) {
    std::string s;
    s += "#!/bin/sh\n";
    s += "#\n";
    s += "# KORVEX BATCH FILE - DO NOT EDIT\n";
    s += "#\n";
    s += batchBannerAndDirectory(workingDirectory);
    return s;
}

std::string accumulateScriptTrailer() { return "#\n# Exit\n#\nexit 0\n"; }

AccumulateState nextAccumulateState(AccumulateState state, AccumulateEvent event) {
    using S = AccumulateState;
    using E = AccumulateEvent;
    switch (event) {
        case E::Press:
            // A new script is started from Off only; the scripts of a page never overlap.
            return state == S::Off ? S::Open : state;
        case E::StartFailed:
            return state == S::Off ? S::Off : state;
        case E::Recorded:
            return state == S::Off ? S::Off : S::Recorded;
        case E::RecordingFailed:
            return state;
        case E::Release:
            // Open goes back to Off; Recorded waits for the answer of the release question.
            return state == S::Recorded ? S::Recorded : S::Off;
        case E::ReleaseContinue:
            return state;
        case E::ReleaseRemove:
        case E::ReleaseStore:
        case E::ReleaseOther:
        case E::RunScript:
        case E::CreateScript:
            return S::Off;
    }
    return state;
}

AccumulateLook accumulateLook(AccumulateState state) {
    switch (state) {
        case AccumulateState::Open:
            return {true, 88, "Accumulate command", false};
        case AccumulateState::Recorded:
            return {true, 88, "Accumulate command", true};
        case AccumulateState::Off:
            break;
    }
    return {false, 56, "Run command", false};
}

bool accumulateReleaseAsks(AccumulateState state) { return state == AccumulateState::Recorded; }

AccumulateEvent accumulateReleaseEvent(int answer) {
    switch (answer) {
        case 0:
            return AccumulateEvent::ReleaseContinue;
        case 1:
            return AccumulateEvent::ReleaseRemove;
        case 2:
            return AccumulateEvent::ReleaseStore;
        default:
            return AccumulateEvent::ReleaseOther;
    }
}

std::string accumulateScriptPath(const std::string& workingDirectory, int id) {
    return jobFileName(workingDirectory, id, ".b");
}

namespace {

void scriptFileAlert(const std::string& file, const std::string& reason) {
    dialogs().alert("\n**ERROR, The accumulate file " + file + " could not be written:\n" + reason +
                    "\nMode accumulate is switched off.\n");
}

}  // namespace

int cmdJobHeader(const std::string& workingDirectory) {
    const std::string& dir = workingDirectory;
    // The allocator gives an id none of whose files exists; the files are still made exclusively,
    // so a run that took the id meanwhile keeps its own, and another id is drawn.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int id = allocateJobId(dir);
        if (id < 0) {
            scriptFileAlert(jobFileName(dir, 0, ".b"), "no free job id");
            return 0;
        }
        const std::string add = jobFileName(dir, id, ".add");
        const std::string script = jobFileName(dir, id, ".b");
        const int addFd = createJobFile(add, 0660);
        if (addFd < 0) {
            if (errno == EEXIST) continue;
            scriptFileAlert(add, std::strerror(errno));
            return 0;
        }
        if (::close(addFd) != 0) {
            const int e = errno;
            ::unlink(add.c_str());
            scriptFileAlert(add, std::strerror(e));
            return 0;
        }
        const int fd = createJobFile(script, 0770);
        if (fd < 0) {
            const int e = errno;
            ::unlink(add.c_str());
            if (e == EEXIST) continue;
            scriptFileAlert(script, std::strerror(e));
            return 0;
        }
        // The mode is set explicitly: the group may run a saved script whatever the umask is.
        errno = 0;
        bool ok = writeAll(fd, accumulateScriptHeader(dir)) && ::fchmod(fd, 0770) == 0;
        std::string reason = ok ? "" : std::strerror(errno ? errno : EIO);
        if (::close(fd) != 0 && ok) {
            ok = false;
            reason = std::strerror(errno);
        }
        if (!ok) {
            ::unlink(script.c_str());
            ::unlink(add.c_str());
            scriptFileAlert(script, reason);
            return 0;
        }
        return id;
    }
    scriptFileAlert(jobFileName(dir, 0, ".b"), "no free job id");
    return 0;
}

bool appendAccumulateRecordCheck(const std::string& workingDirectory, int id, std::string& reason) {
    return appendToFile(accumulateScriptPath(workingDirectory, id), kAccumulateRecordCheck, reason);
}

bool appendAccumulateTrailer(const std::string& workingDirectory, int id, std::string& reason) {
    return appendToFile(accumulateScriptPath(workingDirectory, id), accumulateScriptTrailer(), reason);
}

std::string accumulateScriptDefaultName(std::time_t when) {
    std::tm local {};
    ::localtime_r(&when, &local);
    char text[64];
    std::snprintf(text, sizeof text, "script_%04d%02d%02d.b", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    std::string name = text;
    for (char& c : name)
        if (c == ' ') c = '_';
    return name;
}

std::string saveAccumulateScript(const std::string& script, const std::string& chosen) {
    if (chosen.empty() || chosen == script) return script;
    struct stat st {};
    if (::lstat(chosen.c_str(), &st) == 0 &&
        dialogs().choice("The chosen file already exists", "Overwrite", "Cancel", nullptr) != 0)
        return script;
    std::string reason;
    if (moveJobScript(script, chosen, reason)) return chosen;
    dialogs().alert("\n**ERROR, The script could not be saved as " + chosen + ":\n" + reason + "\nIt is kept as " +
                    script + "\n");
    return script;
}

std::string chooseAndSaveAccumulateScript(const std::string& script, std::time_t when) {
    KorvexFileBrowser chooser(".", "KORVEX File Chooser", "", "", "", 4, false, true,
                              accumulateScriptDefaultName(when));
    if (chooser.count < 1 || chooser.name.empty()) return script;
    return saveAccumulateScript(script, chooser.name);
}

std::vector<std::string> accumulateScriptInstructions(const std::string& script) {
    return scriptSavedReport(script);
}
