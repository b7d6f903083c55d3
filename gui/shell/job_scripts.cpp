#include "shell/job_scripts.h"

#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/file_door.h"
#include "shell/globals.h"
#include "shell/job_ids.h"
#include "shell/job_status.h"
#include "shell/output_panel.h"
#include "shell/shell_quote.h"
#include "shell/utilities.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Menu_Item.H>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <set>

const char* const kJobResultCheck = "case $? in 0) ;; *) error_handler ;; esac\n";

namespace {

RunMode plainMode = RunMode::Interactive;

// An open job: the page and the run mode it was opened for. Its programs run with the window's
// events turning, so the page shown and the run mode picked may change before its trailer.
struct OpenJob {
    int page = 0;
    RunMode mode = RunMode::Spawn;
};
std::map<int, OpenJob> openScripts;

const char* const kTooltipText =
    "Interactive: the programs run at once and their print-out is shown in the page.\n"
    "Spawn: the programs are written into a job script that runs as a background process;\n"
    "the page shows the job's status and 'Load' shows its results once it has finished.\n"
    "Script: the programs are written into a job script that is saved under a name of your\n"
    "choice, to be run outside TAKU (for example on a cluster).\n\n"
    "The currently active option is: ";

std::string& tooltipFor(RunMode mode) {
    static std::string texts[3] = {std::string(kTooltipText) + "INTERACTIVE",
                                   std::string(kTooltipText) + "SPAWN", std::string(kTooltipText) + "SCRIPT"};
    return texts[static_cast<int>(mode)];
}

void showMode(RunMode mode) {
    if (!jobButton) return;
    switch (mode) {
        case RunMode::Spawn:
            jobButton->label("Spawn");
            jobButton->labelcolor(FL_RED);
            break;
        case RunMode::Script:
            jobButton->label("Script");
            jobButton->labelcolor(FL_RED);
            break;
        default:
            jobButton->label("Interactive");
            jobButton->labelcolor(FL_BLACK);
            break;
    }
    jobButton->tooltip(tooltipFor(mode).c_str());
    jobButton->redraw();
}

std::string twoDigits(int page) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", page);
    return text;
}

std::string statusDirectory(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

std::string workDirectory() { return iCWD; }

void panelAppend(int slot, const std::string& text) {
    if (slot >= 0 && slot < kSlotCount && outputDisplay[slot]) outputDisplay[slot]->append(text);
}

void jobFileAlert(const std::string& file, const std::string& reason) {
    dialogs().alert("\n**ERROR, The KORVEX job file " + file + " could not be written:\n" + reason +
                    "\nThe job has not been created.\n");
}

}  // namespace

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool appendToFile(const std::string& path, const std::string& text, std::string& reason) {
    return appendFileText(path, text, &reason);
}

RunMode currentRunMode() {
    if (!jobButton || jobButton->size() < 4) return plainMode;
    const Fl_Menu_Item* items = jobButton->menu();
    if (items[0].value()) return RunMode::Interactive;
    if (items[1].value()) return RunMode::Spawn;
    return RunMode::Script;
}

void setRunMode(RunMode mode) {
    plainMode = mode;
    if (jobButton && jobButton->size() >= 4) {
        for (int i = 0; i < 3; ++i) {
            const int flags = jobButton->mode(i) & ~FL_MENU_VALUE;
            jobButton->mode(i, flags | (i == static_cast<int>(mode) ? FL_MENU_VALUE : 0));
        }
    }
    showMode(mode);
}

void jobButton_cb(Fl_Widget* widget, void*) {
    auto* menu = dynamic_cast<Fl_Menu_Button*>(widget);
    const int item = menu ? menu->value() : -1;
    switch (item) {
        case 1:
            plainMode = RunMode::Spawn;
            showMode(RunMode::Spawn);
            break;
        case 2:
            plainMode = RunMode::Script;
            showMode(RunMode::Script);
            break;
        case 3:
            resetJobEntries();
            break;
        default:
            plainMode = RunMode::Interactive;
            showMode(RunMode::Interactive);
            break;
    }
}

std::string jobStatusKey(int page) { return "PAGE_" + twoDigits(page) + "_777_jobStatus"; }
std::string jobOutputKey(int page) { return "PAGE_" + twoDigits(page) + "_778_jobOutput"; }

std::string batchBannerAndDirectory(const std::string& workingDirectory) {
    std::string s;
    for (const char* text : {"! ", "! ", "! ================= ", "! KORVEX BATCH FILE ", "! ================= ", "! "})
        s += std::string("echo \"") + text + "\"\n";
    s += "#\n";
    s += "# KORVEX environment\n";
    s += "#\n";
    s += "export KORVEX_BATCH=1\n";
    s += "#\n";
    s += "# Working directory\n";
    s += "#\n";
    s += "cd " + shellQuote(workingDirectory.empty() ? "." : workingDirectory) + " || exit 1\n";
    return s;
}

std::string jobScriptHead(const std::string& workingDirectory, const std::string& projectFile,
                          const std::string& out, int page) {
    const std::string key = jobStatusKey(page);
    const std::string pf = shellQuote(projectFile);
    std::string s;
    s += "#!/bin/sh\n";
    s += "#\n";
    s += "# KORVEX BATCH FILE - DO NOT EDIT\n";
    s += "#\n";
    s += "# Redirect output\n";
    s += "#\n";
    s += "exec > " + shellQuote(out) + " 2>&1\n";
    s += "#\n";
    s += batchBannerAndDirectory(workingDirectory);
    s += "#\n";
    s += "# Update job status\n";
    s += "#\n";
    // One update of the project file: under the lock of its directory (the lock the front end and
    // the programs hold, taken on a descriptor of the directory), the key's own line replaced, the
    // file sorted byte by byte, written to a new file that is moved over it. The new file is made
    // exclusively under a name of mktemp's (never a name someone could have planted) and checked
    // before each write to be still the regular file it made, not a link. It takes the mode of
    // the project file, or the one the mask gives a new file. The paths stand quoted in the text;
    // only the key and the value come in as arguments.
    s += "kx_job_status()\n";
    s += "{\n";
    s += "   (\n";
    s += "      flock 9 || exit 1\n";
    s += "      t=$(mktemp -- " + pf + "\".kxtmpXXXXXX\") || exit 1\n";
    s += "      kx_own() { [ -f \"$t\" ] && [ ! -h \"$t\" ] && [ -O \"$t\" ]; }\n";
    s += "      if kx_own && [ ! -s \"$t\" ]; then\n";
    s += "         if [ -f " + pf + " ]; then\n";
    s += "            chmod --reference=" + pf + " \"$t\"\n";
    s += "         else\n";
    s += "            chmod \"$(printf '%o' \"$(( 0666 & ~$(umask) ))\")\" \"$t\"\n";
    s += "         fi &&\n";
    s += "            kx_own &&\n";
    s += "            { if [ -f " + pf + " ]; then sed -e \"/^$1:/d\" -e \"/^$1\\$/d\" " + pf +
         "; fi && printf '%s\\n' \"$1: $2\"; } > \"$t\" &&\n";
    s += "            kx_own && LC_ALL=C sort -o \"$t\" \"$t\" &&\n";
    s += "            mv -f \"$t\" " + pf + " && exit 0\n";
    s += "      fi\n";
    s += "      rm -f \"$t\"\n";
    s += "      exit 1\n";
    s += "   ) 9< " + shellQuote(statusDirectory(projectFile)) + "\n";
    s += "}\n";
    s += "kx_job_status " + key + " running\n";
    s += "#\n";
    s += "# KORVEX error handler\n";
    s += "#\n";
    s += "error_handler()\n";
    s += "{\n";
    s += "   kx_job_status " + key + " failure\n";
    s += "   exit 1\n";
    s += "}\n";
    // The signals 1 2 3 6 10 11 14 15, by name.
    s += "trap error_handler HUP INT QUIT ABRT USR1 SEGV ALRM TERM\n";
    s += "#\n";
    s += "#\n";
    s += "# Store KORVEX job output file name\n";
    s += "#\n";
    s += "kx_job_status " + jobOutputKey(page) + " " + shellQuote(out) + "\n";
    s += "#\n";
    s += "# KORVEX program(s)\n";
    s += "#\n";
    return s;
}

std::string jobScriptTail(const std::string& script, int page, bool spawn) {
    std::string s;
    s += "#\n";
    s += "# Update job status\n";
    s += "#\n";
    s += "kx_job_status " + jobStatusKey(page) + " completed\n";
    if (spawn) {
        s += "#\n";
        s += "# Remove script\n";
        s += "#\n";
        s += "rm -f " + shellQuote(script) + "\n";
    }
    s += "#\n";
    s += "# Exit\n";
    s += "#\n";
    s += "exit 0\n";
    return s;
}

bool jobScriptOpen(int jobId) { return openScripts.count(jobId) != 0; }

bool anyJobScriptOpen() { return !openScripts.empty(); }

bool korvexJobDiscard(int jobId, std::string& kept) {
    openScripts.erase(jobId);
    kept.clear();
    const std::string dir = workDirectory();
    for (const char* ending : {".b", ".add"}) {
        const std::string name = jobFileName(dir, jobId, ending);
        if (::unlink(name.c_str()) != 0 && errno != ENOENT) {
            if (!kept.empty()) kept += "\n";
            kept += name + " (" + std::strerror(errno) + ")";
        }
    }
    return kept.empty();
}

bool appendJobResultCheck(int jobId, std::string& failure) {
    if (!jobScriptOpen(jobId)) return false;
    const std::string script = jobFileName(workDirectory(), jobId, ".b");
    std::string reason;
    if (appendToFile(script, kJobResultCheck, reason)) return true;
    failure = script + ": " + reason;
    return false;
}

namespace {

// The ".add" and ".b" files of a job: made exclusively under an id of our own choosing (drawn
// again while any of its files exists), or new files renamed over those of an id the caller
// gives, which names files the caller means to rewrite; never written through a name.
struct JobFiles {
    int addFd = -1;
    int scriptFd = -1;
    std::unique_ptr<ReplacingFile> add, script;
    int addDescriptor() const { return add ? add->descriptor() : addFd; }
    int scriptDescriptor() const { return script ? script->descriptor() : scriptFd; }
    // Closes (and for an id given, renames) both; false with the failed file and the reason.
    bool finish(const std::string& dir, int id, std::string& failedFile, std::string& reason) {
        bool ok = true;
        const auto failed = [&](const std::string& file, const std::string& why) {
            if (ok) {
                failedFile = file;
                reason = why;
            }
            ok = false;
        };
        // The script first: when it fails, the ".add" file of an id given stays as it was.
        if (script) {
            if (!script->commit()) failed(jobFileName(dir, id, ".b"), script->error());
        } else if (scriptFd >= 0 && ::close(scriptFd) != 0) {
            failed(jobFileName(dir, id, ".b"), std::strerror(errno));
        }
        scriptFd = -1;
        if (add) {
            if (!ok) add.reset();
            else if (!add->commit()) failed(jobFileName(dir, id, ".add"), add->error());
        } else if (addFd >= 0 && ::close(addFd) != 0) {
            failed(jobFileName(dir, id, ".add"), std::strerror(errno));
        }
        addFd = -1;
        return ok;
    }
    ~JobFiles() {
        if (addFd >= 0) ::close(addFd);
        if (scriptFd >= 0) ::close(scriptFd);
    }
};

}  // namespace

int korvexJobHeader(int jobId) {
    if (currentRunMode() == RunMode::Interactive) return jobId;
    if (jobId < 0) return -1;
    const std::string dir = workDirectory();

    int id = jobId;
    JobFiles files;
    std::string failedFile, reason;
    bool made = false;
    for (int attempt = 0; attempt < 100 && !made; ++attempt) {
        if (jobId == 0) id = allocateJobId(dir);
        if (id < 0) {
            failedFile = jobFileName(dir, 0, ".b");
            reason = "no free job id";
            break;
        }
        const std::string add = jobFileName(dir, id, ".add"), script = jobFileName(dir, id, ".b");
        if (jobId != 0) {
            files.add = std::make_unique<ReplacingFile>(add);
            files.script = std::make_unique<ReplacingFile>(script);
            if (!files.add->isOpen() || !files.script->isOpen()) {
                failedFile = files.add->isOpen() ? script : add;
                reason = files.add->isOpen() ? files.script->error() : files.add->error();
                break;
            }
            made = true;
            break;
        }
        files.addFd = createFileExclusively(add, 0660);
        if (files.addFd < 0) {
            if (errno == EEXIST) continue;
            failedFile = add;
            reason = std::strerror(errno);
            break;
        }
        files.scriptFd = createFileExclusively(script, 0770);
        if (files.scriptFd < 0) {
            const int e = errno;
            ::close(files.addFd);
            files.addFd = -1;
            ::unlink(add.c_str());
            if (e == EEXIST) continue;
            failedFile = script;
            reason = std::strerror(e);
            break;
        }
        made = true;
    }
    if (!made) {
        if (failedFile.empty()) {
            failedFile = jobFileName(dir, id, ".b");
            reason = "no free job id";
        }
        jobFileAlert(failedFile, reason);
        setRunMode(RunMode::Interactive);
        return -1;
    }

    const std::string script = jobFileName(dir, id, ".b");
    const OpenJob job{WizardChild, currentRunMode()};
    const std::string head = jobScriptHead(dir, projectFile, jobFileName(dir, id, ".out"), job.page);
    bool ok = true;
    if (!(writeAll(files.scriptDescriptor(), head) && ::fchmod(files.scriptDescriptor(), 0770) == 0)) {
        ok = false;
        failedFile = script;
        reason = std::strerror(errno ? errno : EIO);
    }
    if (ok && files.add && ::fchmod(files.addDescriptor(), 0660) != 0) {
        ok = false;
        failedFile = jobFileName(dir, id, ".add");
        reason = std::strerror(errno);
    }
    if (ok) {
        ok = files.finish(dir, id, failedFile, reason);
    } else {
        // Nothing is renamed into place; the descriptors are closed.
        files.add.reset();
        files.script.reset();
        std::string closedFile, closeReason;
        files.finish(dir, id, closedFile, closeReason);
    }
    if (!ok) {
        if (jobId == 0) {
            ::unlink(script.c_str());
            ::unlink(jobFileName(dir, id, ".add").c_str());
        }
        jobFileAlert(failedFile, reason);
        setRunMode(RunMode::Interactive);
        return -1;
    }
    openScripts[id] = job;
    return id;
}

bool spawnJobScript(const std::string& script, std::string& reason) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    const pid_t first = ::fork();
    if (first < 0) {
        reason = std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (first == 0) {
        // The first child starts a new session and leaves; the script runs in its child, which no
        // terminal's hang-up reaches.
        ::close(report[0]);
        ::setsid();
        ::signal(SIGHUP, SIG_IGN);
        const pid_t second = ::fork();
        if (second < 0) {
            const int e = errno;
            [[maybe_unused]] ssize_t n = ::write(report[1], &e, sizeof e);
            ::_exit(1);
        }
        if (second > 0) ::_exit(0);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        if (report[1] > 3) ::close_range(3, static_cast<unsigned>(report[1]) - 1, 0);
        ::close_range(static_cast<unsigned>(report[1]) + 1, ~0U, 0);
        const std::string& shell = frontEnv().jobShell;
        char* direct[] = {const_cast<char*>(script.c_str()), nullptr};
        char* throughShell[] = {const_cast<char*>(shell.c_str()), const_cast<char*>(script.c_str()), nullptr};
        char** argv = shell.empty() ? direct : throughShell;
        ::execv(argv[0], argv);
        const int e = errno;
        [[maybe_unused]] ssize_t n = ::write(report[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    int e = 0;
    ssize_t n;
    while ((n = ::read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof e)) {
        reason = std::strerror(e);
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        reason = "the background process could not be started";
        return false;
    }
    return true;
}

bool moveJobScript(const std::string& script, const std::string& target, std::string& reason) {
    if (::rename(script.c_str(), target.c_str()) == 0) return true;
    if (errno != EXDEV) {
        reason = std::strerror(errno);
        return false;
    }
    // Another file system: a copy written as a new file beside the target and renamed over it,
    // then the original removed.
    InputFile in(script);
    if (!in.isOpen()) {
        reason = fileFaultText(in.fault());
        return false;
    }
    ReplacingFile out(target);
    if (!out.isOpen()) {
        reason = out.error();
        return false;
    }
    char buffer[65536];
    for (std::int64_t at = 0;;) {
        const std::int64_t n = in.readSome(buffer, sizeof buffer, at);
        if (n < 0) {
            reason = fileFaultText(FileFault::notReadable);
            return false;
        }
        if (n == 0) break;
        if (!out.write(buffer, static_cast<std::size_t>(n))) {
            reason = out.error();
            return false;
        }
        at += n;
    }
    if (::fchmod(out.descriptor(), 0770) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!out.commit()) {
        reason = out.error();
        return false;
    }
    ::unlink(script.c_str());
    return true;
}

std::vector<std::string> scriptSavedReport(const std::string& script) {
    const std::string logName = cutExtension(script) + ".log";
    // "./" makes a bare name a command; a name with a directory part runs as it stands.
    const std::string shown = script.find('/') == std::string::npos ? "./" + script : script;
    const std::string rule(75, '=');
    return {"\n\n\n", rule + "\n", "SCRIPT FILE CREATED\n", rule + "\n", "\n", "Script/batch file created: " + script,
            "\n", "\n", "To use the script/batch file open a Terminal Window\n", "\n", "Run the script giving the command\n",
            "   " + shown, "\n", "\n", "To run the script as a background process you can give\n",
            "   " + shown + " >& " + logName, "\n\n"};
}

bool korvexJobTrailer(int jobId) {
    if (jobId < 0) return false;
    // An open job is finished for the page and in the mode it was opened for, whatever the user
    // switched to while its programs ran.
    const auto job = openScripts.find(jobId);
    const RunMode mode = job != openScripts.end() ? job->second.mode : currentRunMode();
    if (mode == RunMode::Interactive) return jobId != 0;
    const bool spawn = mode == RunMode::Spawn;
    setRunMode(RunMode::Interactive);

    const int page = job != openScripts.end() ? job->second.page : WizardChild;
    const std::string status = readProjectFile(projectFile, jobStatusKey(page));
    if (status == "created" || status == "running") {
        dialogs().alert("\nAn KORVEX job is currently running.\nPlease wait until the job has finished.\n");
        return false;
    }
    const std::string dir = workDirectory();
    std::string script = jobFileName(dir, jobId, ".b");
    openScripts.erase(jobId);

    std::string reason;
    if (!appendToFile(script, jobScriptTail(script, page, spawn), reason)) {
        std::string kept;
        korvexJobDiscard(jobId, kept);
        jobFileAlert(script, reason);
        return false;
    }
    // The status locks the page against a second run while the job is pending: without it the
    // job does not start and no script is offered.
    if (!writeProjectFile(projectFile, jobStatusKey(page), "created")) {
        std::string kept;
        korvexJobDiscard(jobId, kept);
        dialogs().alert("\n**ERROR, The job status could not be written to the project file\n" + projectFile +
                        "\nThe job has not been created.\n");
        return false;
    }
    sortProjectFile(projectFile, "PAGE_");

    if (spawn) {
        if (!spawnJobScript(script, reason)) {
            panelAppend(page, "\n* * * * *   J O B   F A I L E D   * * * * *\n");
            erodeProjectFile(projectFile, page);
            ::unlink(script.c_str());
            return false;
        }
        panelAppend(page, "\n* * * * *   J O B   S P A W N E D   * * * * *\n");
        panelAppend(page, "\nAfter successful completion of the background job\n");
        panelAppend(page, "use the 'Load' button to visualize the results.\n");
    } else {
        const std::time_t now = frontEnv().now();
        std::tm local {};
        ::localtime_r(&now, &local);
        char name[64];
        std::snprintf(name, sizeof name, "script_%04d%02d%02d%02d%02d.b", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min);
        std::string proposed = name;
        for (char& c : proposed)
            if (c == ' ') c = '_';
        FileChooserRequest request;
        request.directory = ".";
        request.title = "KORVEX File Chooser";
        request.proposedName = proposed;
        request.type = 4;
        const std::vector<std::string> chosen = dialogs().chooseFiles(request);
        if (!chosen.empty() && !chosen.front().empty()) {
            const std::string& target = chosen.front();
            struct stat st {};
            bool go = true;
            if (::lstat(target.c_str(), &st) == 0)
                go = dialogs().choice("\nThe file " + target + " already exists.\nDo you want to overwrite it?\n",
                                      "Overwrite", "Cancel", nullptr) == 0;
            if (go) {
                if (moveJobScript(script, target, reason))
                    script = target;
                else
                    dialogs().alert("\n**ERROR, The KORVEX script could not be saved as " + target + ":\n" +
                                    reason + "\nIt is kept as " + script + "\n");
            }
        }
        for (const std::string& piece : scriptSavedReport(script)) panelAppend(page, piece);
    }
    if (loadButton) loadButton->deactivate();
    restartJobTracker();
    return true;
}
