#include "pages/import/import_run.h"

#include "pages/common/page_keys.h"
#include "pages/import/import_defaults.h"
#include "pages/import/import_state.h"
#include "shell/dialogs.h"
#include "shell/file_door.h"
#include "shell/globals.h"
#include "shell/file_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

bool fileExists(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0;
}

// The file of input names as it was before a run wrote its own.
struct KeptList {
    bool taken = false;    // the run wrote the file: a failure gives back what stood there
    bool existed = false;
    std::string bytes;
};

KeptList keepList(const std::string& name) {
    KeptList k;
    if (name.empty()) return k;
    k.taken = true;
    std::string bytes;
    const FileFault fault = readFileText(name, bytes, kInputNamesLimit);
    if (fault != FileFault::none) {
        // No file to give back, or one that cannot be taken (not a regular file, beyond the
        // bound of a list, not readable): that is left as the run leaves it.
        k.taken = fault == FileFault::missing && !fileExists(name);
        return k;
    }
    k.existed = true;
    k.bytes = std::move(bytes);
    return k;
}

// The list written as a new file at its name: a link or anything else planted there is replaced,
// never written through.
bool writeList(const std::string& name, const std::string& text) {
    return writeFileText(name, text, nullptr, LinkAtTarget::replace, ".korvex_input_names");
}

// Puts the kept file back (or removes the run's when there was none); false when that failed.
bool restoreList(const std::string& name, const KeptList& k) {
    if (!k.taken) return true;
    if (k.existed) return writeList(name, k.bytes);
    return ::unlink(name.c_str()) == 0 || errno == ENOENT;
}

// The page's values for a run: a line end after the last input name (a file of names read into
// the list ends with one) is no further, empty name.
ImportSettings runSettings(const ImportPagePort& port) {
    ImportSettings s = port.settings();
    if (s.inputText.size() > 1 && s.inputText.back() == '\n') s.inputText.pop_back();
    return s;
}

}  // namespace

std::string importReplaceQuestion(const std::string& output) {
    return "\nThe output file " + output + " exists already.\nImporting replaces it, and with it the values "
           "stored in its header records.\n\nReplace it?\n";
}

bool importMicrographPress(const ImportPagePort& port, const RunServices& services, const ImportClassifiers& c) {
    if (iPrefix.empty()) {
        dialogs().alert("\n**ERROR: No project prefix is set.\nPlease choose or create a project first.\n\n");
        return false;
    }
    if (port.fileOfFilenames) port.fileOfFilenames(importFileOfFilenamesName(iPrefix));
    const ImportSettings s = runSettings(port);
    if (s.format == "Digital Micrograph" && s.multipleFiles && !s.inputText.empty()) {
        const DmPreset preset = dmPresetOfList(s.inputText, true);
        if (preset.different) {
            dialogs().alert(kDifferentDmFormats);
            return false;
        }
        // Names whose extension gives no version keep the version the user chose.
        if (preset.version != 0 && port.selectDmVersion) port.selectDmVersion(preset.version);
    }
    return importMicrographRun(port, false, services, c);
}

bool importMicrographRun(const ImportPagePort& port, bool loadOnly, const RunServices& services,
                         const ImportClassifiers& c) {
    // The panes cannot change while the run waits for fx2fx: one look serves the whole run.
    const ImportSettings s = runSettings(port);
    PageRunSteps steps;
    steps.page = WizardChild;
    steps.check = [&] {
        const std::string refusal = importCheckRefusal(s, fileExists);
        if (!refusal.empty()) {
            if (services.popup) services.popup(refusal);
            return false;
        }
        // An import replaces its output pair, and with it the values the project page stored in
        // its header records: only when the user says so.
        if (!loadOnly && korvexFileExists(s.outputName))
            return dialogs().choice(importReplaceQuestion(s.outputName), "No", "Yes", nullptr) == 1;
        return true;
    };
    steps.clear = [&] {
        if (port.clear) port.clear();
    };
    steps.refused = [&](const std::string& error) { dialogs().alert(importBuilderAlert(s, error)); };
    ProgramStep fx2fx;
    fx2fx.run = kImportRunName;
    fx2fx.head = false;   // fx2fx asks the project questions at the end of its own
    fx2fx.build = [&](ProgramLists& lists) {
        lists.command = {"fx2fx", "fx2fx"};
        lists.arguments = {"TAKU"};
        return importAnswers(s, c, projectFile, lists.answers);
    };
    // The list the last good import left, given back when this one fails: it belongs to the output
    // pair that is still there (fx2fx replaces the pair only when it succeeds).
    KeptList kept;
    fx2fx.before = [&](const PressState&) {
        // The list of this run replaces that of the last one only now that the run starts.
        kept = keepList(s.fileOfFilenames);
        if (s.fileOfFilenames.empty() ||
            !writeList(s.fileOfFilenames, s.inputText)) {
            kept = KeptList{};
            dialogs().alert("\n**ERROR: The file of input names cannot be written:\n" + s.fileOfFilenames + "\n\n");
            return false;
        }
        return true;
    };
    steps.programs = {fx2fx};
    steps.failed = [&](const std::string& run) {
        if (run == kImportRunName && !restoreList(s.fileOfFilenames, kept))
            dialogs().alert("\n**WARNING: The file of input names of the last import cannot be put back:\n" +
                            s.fileOfFilenames + "\n\n");
    };
    steps.store = [&] {
        if (!storePageKeys(projectFile, importPageKeys(s, WizardChild, kImportRunName))) return false;
        if (port.stored) port.stored();
        return true;
    };
    steps.show = [&] {
        if (!korvexFileExists(s.outputName)) {
            dialogs().alert("Error opening file: " + s.outputName);
            return false;
        }
        return port.show ? port.show(s.outputName) : true;
    };
    steps.resetPage = WizardChild + 1;
    return runPageCycle(steps, port.button, loadOnly, services);
}
