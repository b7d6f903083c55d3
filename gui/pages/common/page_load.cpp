#include "pages/common/page_load.h"

#include "pages/common/page_keys.h"
#include "pages/common/run_cycle.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/file_door.h"
#include "shell/globals.h"
#include "shell/job_status.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/press_guard.h"
#include "shell/widgets.h"
#include "shell/file_checks.h"
#include "viewers/image_header.h"

#include <FL/Fl.H>
#include <FL/Fl_Wizard.H>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <FL/Fl_Button.H>

namespace {

// The damaged entries the restore under way met, as "key: value" lines.
std::vector<std::string>& damagedEntries() {
    static std::vector<std::string> lines;
    return lines;
}

// One alert for the damage a load met; true when there was any.
bool nameDamage(const std::vector<std::string>& lines) {
    if (lines.empty()) return false;
    std::string message = "\n**ERROR: Load: the project file holds a damaged entry of this page:\n";
    for (const std::string& line : lines) message += "\n" + line;
    message += "\n\nThe page's results were not loaded.\n\n";
    dialogs().alert(message);
    return true;
}

// Why the project file cannot give a load anything ("" when it can): gone, no regular file, not
// readable, too large or empty, as "<name>: <reason>".
std::string projectFileFault(const std::string& name) {
    const InputFile file(name);
    if (!file.isOpen()) return fileFaultMessage(name, file.fault());
    if (file.size() > static_cast<std::int64_t>(kTextFileLimit)) return fileFaultMessage(name, FileFault::tooLarge);
    if (file.size() == 0) return shownValue(name) + ": empty";
    return unreadableProjectFile(name);
}

// Names each pair that an entry of page `page` names (its inputs and outputs as its fields show
// them) whose data file holds fewer images than its header promises, whose header cannot be
// opened, or of which one file is gone: the page's show reads some of them only as far as their
// headers, not at all on a tab not shown, or not again when a field's name did not change.
void checkEntryPairs(int page) {
    if (projectFile.empty() || page <= 0) return;
    std::vector<std::string> lines;
    if (readFileLines(projectFile, lines) != FileFault::none) return;
    const std::string own = pageKey(page, 0, "").substr(0, 8);   // "PAGE_07_"
    std::set<std::string> checked;
    for (const std::string& line : lines) {
        if (line.compare(0, own.size(), own) != 0) continue;
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 2);
        value = value.substr(0, value.find(','));
        while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
        if (value.empty() || !checked.insert(value).second) continue;
        if (!korvexFileExists(value)) nameHalfPair(value);
        else if (!nameUnreadableHeader(value, true)) pairHoldsItsImages(value);
    }
}

// The lines of page `page` that hold NUL bytes (a file damaged on a disk or in a copy), each as
// its key without them: such a key names no entry, and the restore misses it without a word.
std::vector<std::string> entriesWithNulBytes(int page) {
    std::vector<std::string> found;
    std::vector<std::string> lines;
    if (projectFile.empty() || page <= 0 || readFileLines(projectFile, lines) != FileFault::none) return found;
    const std::string own = pageKey(page, 0, "").substr(0, 8);   // "PAGE_07_"
    for (std::string& line : lines) {
        if (line.find('\0') == std::string::npos) continue;
        std::erase(line, '\0');
        if (line.compare(0, own.size(), own) == 0)
            found.push_back(shownValue(line.substr(0, line.find(':'))) + ": (NUL bytes in its line)");
    }
    return found;
}

}  // namespace

void noteDamagedEntry(const std::string& key, const std::string& value) {
    damagedEntries().push_back(key + ": " + value);
}

bool loadPage(const PageLoad& load) {
    // A project file emptied, removed or put out of reach since the page was shown: one alert
    // naming it and why, before any widget changes.
    if (!projectFile.empty()) {
        const std::string fault = projectFileFault(projectFile);
        if (!fault.empty()) {
            dialogs().alert("\n**ERROR: Load: the project file cannot be read:\n\n" + fault +
                            "\n\nThe page's results were not loaded.\n\n");
            return false;
        }
    }
    // A result pair whose data file holds less than its header promises is named by the viewer
    // that opens it: the results are then not all shown.
    forgetNamedPairs();
    const std::int64_t named = pairShortfallsNamed();
    std::string run;
    damagedEntries().clear();
    // What the restore and the replay alert of is told once, when the load ends; anything but a
    // warning is something the page could not show, and the load reports the failure.
    GatheredAlerts gathered;
    restoreStarts();
    const bool restored = load.restore && load.restore(run);
    std::vector<std::string> damage;
    damage.swap(damagedEntries());
    // A stored run name that none of the page's runs has (a line cut short, a hand edit); an
    // empty one is a run that was aborted, not damage.
    const auto replay = load.replay.find(run);
    if (restored && !run.empty() && replay == load.replay.end())
        damage.push_back("runButtonName: " + run + " (none of this page's runs)");
    // The replay reads the widgets as a user could have set them; the numbers put into their
    // ranges are told with the rest.
    gathered.countFailures(false);
    clampRestoredValues();
    gathered.countFailures(true);
    bool shown = false;
    if (!nameDamage(damage) && restored && replay != load.replay.end() && replay->second)
        shown = replay->second();
    if (shown) checkEntryPairs(load.page);
    shown = shown && pairShortfallsNamed() == named;
    // Numbers the replay read from the page keys (a run's own restore) are told with the rest.
    // A load that fails without a word over entries of the page with NUL bytes names them.
    if (!shown && !gathered.failed() && damage.empty()) nameDamage(entriesWithNulBytes(load.page));
    const bool failed = gathered.failed();
    gathered.countFailures(false);
    clampRestoredValues();
    gathered.show();
    return shown && !failed;
}

std::string pageLoadBanner(bool loaded) { return loaded ? loadProjectFileSuccess() : loadProjectFileFailure(); }

namespace {

void pageLoad_cb(Fl_Widget*, void* data) {
    const auto* load = static_cast<const PageLoad*>(data);
    // A load lets the window's events in (its views load in steps, its alerts wait): Load pressed
    // again meanwhile is not run inside it.
    static PressLatch loading;
    const PressScope press(loading);
    if (!press) return;
    // The page's own program still runs: its results are not there yet, and the restore would
    // change the page under the run.
    if (pageProgramRunning(load->page, shellRunServices())) {
        dialogs().alert(kJobRunningForPage);
        return;
    }
    const bool ok = loadPage(*load);
    if (load->page >= 0 && load->page < kSlotCount && outputDisplay[load->page])
        outputDisplay[load->page]->append(pageLoadBanner(ok));
    if (iWindow) iWindow->redraw();
}

}  // namespace

void bindPageLoad(const PageLoad& load) {
    if (loadButton) loadButton->callback(pageLoad_cb, const_cast<PageLoad*>(&load));
    loadButtonPage = load.page;
}

bool takeInputReset(int page) {
    if (page < 0 || static_cast<std::size_t>(page) >= resetInputFileName.size()) return false;
    const auto bit = static_cast<std::size_t>(page);
    const bool set = resetInputFileName.test(bit);
    resetInputFileName.reset(bit);
    return set;
}

std::string firstExistingPair(std::initializer_list<const char*> keys) {
    if (projectFile.empty()) return {};
    const ProjectKeys values(projectFile, std::vector<std::string>(keys.begin(), keys.end()));
    for (const char* key : keys) {
        const std::string& name = values[key];
        if (!name.empty() && korvexFileExists(name)) return name;
    }
    return {};
}

bool currentPageShown() {
    return WizardChild != 0 && iWizard && WizardChild < iWizard->children() &&
           iWizard->value() == iWizard->child(WizardChild);
}

// ---- the restore's clamp ----

namespace {

struct RestoredPage {
    std::unique_ptr<Fl_Widget_Tracker> page;
    RangedValues before;   // the numbers its widgets held when the restore started
};

struct RestoreInProgress {
    std::vector<RestoredPage> pages;
    std::set<double> numbers;   // read from the page keys since
};

RestoreInProgress& restoreInProgress() {
    static RestoreInProgress r;
    return r;
}

void clampRestored_cb(void*) { clampRestoredValues(); }

}  // namespace

void restoreStarts() {
    Fl_Widget* page = iWizard != nullptr ? iWizard->value() : nullptr;
    if (page == nullptr) return;
    RestoreInProgress& r = restoreInProgress();
    for (const RestoredPage& p : r.pages)
        if (p.page->widget() == page) return;
    r.pages.push_back({std::make_unique<Fl_Widget_Tracker>(page), rangedValues(page)});
    if (!Fl::has_timeout(clampRestored_cb)) Fl::add_timeout(0.0, clampRestored_cb);
}

void restoredNumber(double value) {
    restoreStarts();
    RestoreInProgress& r = restoreInProgress();
    if (!r.pages.empty()) r.numbers.insert(value);
}

void clampRestoredValues() {
    Fl::remove_timeout(clampRestored_cb);
    RestoreInProgress due;
    std::swap(due, restoreInProgress());
    std::vector<std::string> changed;
    for (const RestoredPage& p : due.pages) {
        if (p.page->deleted()) continue;
        const auto restored = [&](const Fl_Widget* w, double v) {
            const auto was = p.before.find(w);
            return (was == p.before.end() || was->second != v) && due.numbers.count(v) != 0;
        };
        const std::vector<std::string> lines = clampIntoRanges(p.page->widget(), restored);
        changed.insert(changed.end(), lines.begin(), lines.end());
    }
    if (changed.empty()) return;
    dialogs().alert(clampedValuesAlert(changed));
    if (iWindow) iWindow->redraw();
}
