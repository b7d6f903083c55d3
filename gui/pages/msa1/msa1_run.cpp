#include "pages/msa1/msa1_run.h"

#include "pages/common/brenvik_struct.h"
#include "pages/common/header_store.h"
#include "pages/common/kept_results.h"
#include "pages/common/marker_file.h"
#include "pages/common/msa_final.h"
#include "pages/common/page_keys.h"
#include "pages/common/pane_parts.h"
#include "pages/common/prep_pages.h"
#include "pages/common/run_cycle.h"
#include "pages/msa1/msa1_page.h"
#include "project/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/job_status.h"
#include "shell/main_window.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"
#include "viewers/image_header.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

constexpr int kPage = 14;

using Left = KorvexFirstMSAandClassificationLeft;
using Middle = KorvexFirstMSAandClassificationMiddle;
using Right = KorvexFirstMSAandClassificationRight;

using msa1::leftPane;
using msa1::middlePane;
using msa1::panes;
using msa1::rightPane;

void redrawWindow() {
    if (iWindow) iWindow->redraw();
}

bool on(const Fl_Button* b) { return b && b->value() == 1; }

const RunServices& services() { return firstMSAandClassificationServices(); }

// While a Load replays the stored runs, the results are the page's own kept copies of the keys
// (the later MSA pages write the same keys); one whose pair was rewritten since is told once and
// ends the replay without the alerts that would follow it.
int replaying = 0;
bool toldRewritten = false;

struct Replay {
    explicit Replay(bool on) : on_(on) {
        if (on_ && replaying++ == 0) toldRewritten = false;
    }
    ~Replay() {
        if (on_) --replaying;
    }
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;
    bool on_;
};

void alert(const std::string& message) {
    if (replaying > 0 && toldRewritten) return;
    if (services().alert) services().alert(message);
}

// The keys of the page's results, kept after every good run for its Load.
const std::vector<std::string>& resultKeys() {
    static const std::vector<std::string> keys = {"0320_LAST_PARTICLES_MOVED", "0340_LAST_EIGENIMAGES",
                                                  "0350_LAST_CLASSUMS_ALL",    "0360_LAST_CLASSUMS_ALIGNED",
                                                  "0370_LAST_CLASSUMS_GOOD",   "0375_LAST_CLASSUMS_FILT"};
    return keys;
}

bool dumpAndKeep(const char* run) {
    if (!firstMSAandClassificationDump(run)) return false;
    if (keepResults(projectFile, kPage, resultKeys())) return true;
    alert("Cannot update project file");
    return false;
}

void popup(const std::string& message) {
    if (services().popup) services().popup(message);
}

void setOutput(KorvexOutFile* field, const std::string& name) { field->text(name); }

KorvexGallery* firstChildGallery(Fl_Group* tab) {
    return tab && tab->children() > 0 ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
}

// A result tab: emptied, then the gallery of `file` over it (global statistics, but the eigenimages
// each in its own range; the title), the tab back among the shown ones in the fixed order. Null,
// after the message with the name, when the pair does not exist.
KorvexGallery* showTab(Fl_Group* tab, const std::string& file, const char* title, const std::string& message) {
    Right* r = rightPane();
    firstMSAandClassificationClearTab(tab);
    if (!korvexFileExists(file)) {
        alert(message + file);
        return nullptr;
    }
    Fl_Group* current = Fl_Group::current();
    tab->begin();
    auto* g = new KorvexGallery(tab->x(), tab->y(), tab->w(), tab->h(), nullptr, file.c_str(), nullptr, 0.0, 0.0,
                                nullptr, 0, 0, 0, false, false, false, 0, false, false, false, false, false, false, 4.0);
    // The eigenimages keep the gallery's Local Min/Max: with the mean image's range the others,
    // unit vectors of small values, are drawn flat.
    if (tab != r->msaEigenimagesTab) g->setGlobal(false);
    g->title = title;
    tab->end();
    Fl_Group::current(current);
    r->galleryTabs->add(tab);
    r->sortTabs(r->galleryTabs);
    return g;
}

void selectTab(Fl_Group* tab) {
    Right* r = rightPane();
    if (tab->parent() == r->galleryTabs) r->galleryTabs->value(tab);
}

void tabsChanged() {
    Right* r = rightPane();
    Right::galleryTabs_cb(r->galleryTabs, r);
    redrawWindow();
}

// The names of the project-file key and of the pair it names, when that pair exists.
std::string existingPair(const char* key) {
    if (replaying > 0) {
        const KeptResult kept = keptResult(projectFile, kPage, key);
        if (kept.state == KeptResult::same) return kept.name;
        if (kept.state == KeptResult::rewritten) {
            alert(kept.message);
            toldRewritten = true;
            return {};
        }
    }
    const std::string value = readProjectFile(projectFile, key);
    return korvexFileExists(value) ? value : std::string();
}

void setResetBits() {
    for (int page : {kPage + 1, kPage + 2})
        if (page < static_cast<int>(resetInputFileName.size())) resetInputFileName.set(static_cast<std::size_t>(page));
}


// The end of a good classification, refinement, removal or band-pass: the later pages take their
// input again, the earlier final class averages are no longer handed over (not after the band-pass,
// nor when Load shows a stored run again: the hand-over it stored stays),
// and the page is held until the final ones are chosen.
bool holdForFinalChoice(bool dropKeys) {
    setResetBits();
    if (dropKeys) msaDropHandOver(projectFile);
    KorvexFirstMSAandClassificationEnableWarning();
    return true;
}

// The class averages a run takes; false after the source's alert when its key names no pair.
bool sourcePair(const Msa1Source& source, std::string& name) {
    name = existingPair(source.key);
    if (!name.empty()) return true;
    alert(source.message);
    return false;
}

Fl_Group* tabByIndex(int index) {
    Right* r = rightPane();
    return index >= 0 && index < static_cast<int>(r->galleryTabList.size()) ? r->galleryTabList[static_cast<std::size_t>(index)]
                                                                            : nullptr;
}

// The images following the first of the input's first header record; false, after the alert, when
// the field holds none.
bool imagesFollowing(long& ifol) {
    Left* l = leftPane();
    const imFile* h = inputFieldHeader(*l->inputFile);
    if (!h) {
        alert("Error reading KORVEX header file: " + l->inputFile->text());
        return false;
    }
    ifol = headerInt(*h, 1, 2);
    return true;
}

// The page's own press steps: the prefix, the failure rule of the page, and the press.
bool press(PageRunSteps& steps, Fl_Widget* button, bool loadOnly) {
    steps.page = kPage;
    steps.resetPage = kPage + 1;
    if (!steps.refused) steps.refused = [](const std::string& message) { alert(message); };
    applyPrepPage(*prepPage(kPage), steps, [] { return leftPane()->inputFile->text(); }, services());
    // A run that ended without results leaves nothing to choose the final class averages from: the
    // page is no longer held.
    steps.emptied = [] {
        if (!rightPane()->selectGroup->active()) KorvexFirstMSAandClassificationDisableWarning();
    };
    // The page's files carry its own name part, so that no later MSA page's run replaces them.
    for (ProgramStep& program : steps.programs) program.prefixAppendix = msa1RunAppendix();
    const Replay replay(loadOnly);
    return runPageCycle(steps, buttonPort(button), loadOnly, services());
}

ProgramStep program(const char* run, const char* directory, const char* name,
                    std::function<std::vector<std::string>()> answers) {
    ProgramStep p;
    p.run = run;
    p.build = [directory, name, answers = std::move(answers)](ProgramLists& lists) {
        lists.command = {directory, name};
        lists.answers = answers();
        return std::string();
    };
    return p;
}

// ---- the watcher ----

void stopWatcher() { KorvexFirstMSAandClassificationWatchDog_stop(); }

}  // namespace

void firstMSAandClassificationArmWatcher() {
    Right* r = rightPane();
    if (!r) return;
    KorvexWatchDog& dog = r->watchDog;
    dog.stop();
    dog.key = "0340_LAST_EIGENIMAGES";
    dog.watchModified = true;
    dog.modified = KorvexFirstMSAandClassificationWatchDog_cb;
    dog.callOnFirstLook = true;
    dog.firstCall = 1;
    dog.active = true;
    dog.start();
}

Msa1Settings firstMSAandClassificationSettings() {
    Msa1Settings s;
    Left* l = leftPane();
    Middle* m = middlePane();
    if (!l || !m) return s;
    s.input = l->inputFile->text();
    s.original = l->inputOriginalFile->text();
    s.hermitian = on(m->hermitianImagesButton);
    s.innerRadius = m->msaInnerRadius->value();
    s.outerRadius = m->msaOuterRadius->value();
    s.circular = on(m->msaCircularButton);
    s.centred = on(m->msaCentreMaskButton);
    s.centreX = m->msaCircularCenterX->value();
    s.centreY = m->msaCircularCenterY->value();
    s.radius = m->msaCircularRadius->value();
    s.width = m->msaRectangleWidth->value();
    s.height = m->msaRectangleHeight->value();
    s.topX = m->msaRectangleTopX->value();
    s.topY = m->msaRectangleTopY->value();
    s.bottomX = m->msaRectangleBottomX->value();
    s.bottomY = m->msaRectangleBottomY->value();
    s.modulation = m->msaModulationButton->value() != 0;
    s.euclidian = m->msaEuclidianButton->value() != 0;
    s.eigen = m->msaEigenimagesBox->spinner()->value();
    s.iterations = m->msaIterationsBox->spinner()->value();
    s.hac = m->classificationHACButton->value() != 0;
    s.kmeans = m->classificationKmeansButton->value() != 0;
    s.classEigen = m->classificationEigenimagesBox->spinner()->value();
    s.classes = m->classificationClassesBox->spinner()->value();
    s.fraction = m->classAveragesFractionBox->value();
    s.automask = on(m->automaskButton);
    s.automaskThreshold = m->automaskThreshold->value();
    s.align = on(m->alignClassAveragesButton);
    s.refine = s.align && on(m->refineCheckButton);
    s.refineIterations = m->refineIterationsBox->spinner()->value();
    s.remove = on(m->finallyRemoveClassAveragesButton);
    s.tooFew = on(m->finallyRemoveClassAveragesButton1);
    s.minimal = m->finallyRemoveClassAveragesButton1Box->spinner()->value();
    s.badQuality = on(m->finallyRemoveClassAveragesButton2);
    s.sigmaCheck = on(m->finallyRemoveClassAveragesButton3);
    s.sigma = m->finallyRemoveClassAveragesButton3Box->value();
    s.bandpass = on(m->bandpassFilterClassAveragesButton);
    s.low = m->bandpassFilterClassAveragesLow->value();
    s.high = m->bandpassFilterClassAveragesHigh->value();
    s.leftShown = l->visible() != 0;
    s.parallel = on(l->mpiParallelisation);
    s.nodes = l->mpiNodes->spinner()->value();
    s.localFile = on(l->mpiUseLocalFile);
    s.localName = l->mpiLocalFileName->text();
    return s;
}

void KorvexFirstMSAandClassificationWatchDog_cb(const std::string&, int) {
    Right* r = rightPane();
    if (!r || projectFile.empty()) return;
    const std::string name = readProjectFile(projectFile, "0340_LAST_EIGENIMAGES");
    if (!korvexFileExists(name)) return;
    {
        ReadHeader h(name, 1);   // a half-written header waits for the next change
        if (!h.file || !h.file->valid || headerInt(*h.file, 1, 13) <= 0 || headerInt(*h.file, 1, 14) <= 0) return;
    }
    KorvexGallery* g = showTab(r->msaEigenimagesTab, name, "MSA eigenimages", "");
    if (!g) return;
    r->galleryTabs->value(r->msaEigenimagesTab);
    tabsChanged();
}

// ================================ the MSA and classification run ================================

bool KorvexFirstMSAandClassificationRunAll(Fl_Widget* button, bool loadOnly) {
    if (!panes() || !button) return false;
    Left* l = leftPane();
    Middle* m = middlePane();
    Right* r = rightPane();
    const bool reclassify = button == m->msaClassificationReRunMenuButton;
    auto hermitianName = std::make_shared<std::string>();
    auto ifol = std::make_shared<long>(0);

    PageRunSteps steps;
    steps.check = [=] {
        const Msa1Settings s = firstMSAandClassificationSettings();
        if (reclassify && s.hermitian) {
            *hermitianName = readProjectFile(projectFile, "0335_LAST_HERMITIAN");
            if (!korvexFileExists(*hermitianName)) {
                alert("\nCannot find hermitian images.\n\n");
                return false;
            }
        }
        if (s.align && !korvexFileExists(s.original)) {
            popup("\nPlease browse for input original particles file.\n\n");
            return false;
        }
        return !s.kmeans || imagesFollowing(*ifol);
    };
    steps.clear = [=] {
        r->selectGroup->deactivate();
        if (KorvexOutput* o = outputDisplay[kPage]) o->clear();
        if (!reclassify) setOutput(l->msaEigenimagesFile, "");
        for (KorvexOutFile* f : {l->allClassAveragesFile, l->alignedClassAveragesFile, l->movedParticlesFile,
                                 l->classAveragesAfterRemoveFile, l->finalClassAveragesFile})
            setOutput(f, "");
        if (!reclassify) firstMSAandClassificationClearTab(r->msaEigenimagesTab);
        for (Fl_Group* t : {r->allClassAveragesTab, r->alignedClassAveragesTab, r->classAveragesAfterRemoveTab,
                            r->filteredClassAveragesTab, r->movedParticlesTab})
            firstMSAandClassificationClearTab(t);
        firstMSAandClassificationToggleAllGalleries(false);
        redrawWindow();
    };
    ProgramStep brenvik = program("runAll", "zuno", "brenvik", [=] {
        return msa1MainAnswers(firstMSAandClassificationSettings(), reclassify, *hermitianName, *ifol, brenvikValues());
    });
    // A re-classification projects on the last eigenimages: their key stays, and they do not change.
    brenvik.before = [reclassify](const PressState&) {
        if (currentRunMode() == RunMode::Interactive && !reclassify) {
            reduceProjectFile(projectFile, "0340_LAST_EIGENIMAGES");
            firstMSAandClassificationArmWatcher();
        }
        return true;
    };
    brenvik.after = [](const PressState&) {
        stopWatcher();
        return AfterRun::next;
    };
    steps.programs = {brenvik};
    steps.store = [] { return dumpAndKeep("runAll"); };
    steps.abort = stopWatcher;
    steps.failed = [](const std::string&) { stopWatcher(); };
    steps.show = [=] {
        const Msa1Settings s = firstMSAandClassificationSettings();
        struct Result {
            const char* key;
            bool wanted;
            const char* message;
            KorvexOutFile* field;
        };
        const Result results[] = {
            {"0340_LAST_EIGENIMAGES", true, "Last eigenimages file not found.", l->msaEigenimagesFile},
            {"0350_LAST_CLASSUMS_ALL", true, "Last classums file not found.", l->allClassAveragesFile},
            {"0360_LAST_CLASSUMS_ALIGNED", s.align, "Last aligned class averages file not found.", l->alignedClassAveragesFile},
            {"0320_LAST_PARTICLES_MOVED", s.align, "Last moved particles file not found.", l->movedParticlesFile},
        };
        for (const Result& res : results) {
            if (!res.wanted) continue;
            const std::string name = existingPair(res.key);
            if (name.empty()) {
                alert(res.message);
                return false;
            }
            setOutput(res.field, name);
        }
        bool read = true;
        const auto gallery = [&](Fl_Group* tab, KorvexOutFile* field, const char* title, const char* message) {
            KorvexGallery* g = showTab(tab, field->text(), title, message);
            if (g) read = read && g->valid;
            return g != nullptr;
        };
        if (!gallery(r->msaEigenimagesTab, l->msaEigenimagesFile, "MSA eigenimages", "Error opening MSA eigenimages file: "))
            return false;
        if (!gallery(r->allClassAveragesTab, l->allClassAveragesFile, "Class averages",
                     "Error opening all class averages file: "))
            return false;
        r->setMarkable(r->allClassAveragesTab);
        selectTab(r->allClassAveragesTab);
        if (s.align) {
            if (!gallery(r->alignedClassAveragesTab, l->alignedClassAveragesFile, "Aligned class averages",
                         "Error opening aligned class averages file: "))
                return false;
            if (!gallery(r->movedParticlesTab, l->movedParticlesFile, "Moved particle images",
                         "Error opening moved particle images file: "))
                return false;
            r->setMarkable(r->alignedClassAveragesTab);
            selectTab(r->movedParticlesTab);
        }
        r->selectGroup->activate();
        tabsChanged();
        if (!read) return false;
        if (s.remove) {
            if (!KorvexFirstMSAandClassificationTolvane(button, loadOnly)) return false;
            const std::string good = existingPair("0370_LAST_CLASSUMS_GOOD");
            if (good.empty()) {
                alert("Last class averages after remove file not found.");
                return false;
            }
            setOutput(l->classAveragesAfterRemoveFile, good);
            if (s.bandpass) {
                // The filtered class averages of this run, not a pair left by an earlier one.
                if (!KorvexFirstMSAandClassificationBandpassFilter(button, loadOnly)) return false;
                if (existingPair("0375_LAST_CLASSUMS_FILT").empty()) {
                    alert("Last classums after band-pass filter file not found.");
                    return false;
                }
            }
        }
        m->alignmentDone = true;
        m->msaClassificationDone = true;
        firstMSAandClassificationUpdateRunButtons(true, true, true, true);
        return holdForFinalChoice(!loadOnly);
    };
    return press(steps, button, loadOnly);
}

// ================================ the alignment and refinement ================================

bool KorvexFirstMSAandClassificationRefine(Fl_Widget* button, bool loadOnly) {
    if (!panes() || !button) return false;
    Left* l = leftPane();
    Middle* m = middlePane();
    Right* r = rightPane();
    auto aligned = std::make_shared<std::string>();
    auto ifol = std::make_shared<long>(0);

    PageRunSteps steps;
    steps.check = [=] {
        const Msa1Settings s = firstMSAandClassificationSettings();
        if (!korvexFileExists(s.input)) {
            popup("\nPlease browse for the input file with prepared particle images.\n\n");
            return false;
        }
        if (!korvexFileExists(s.original)) {
            popup("\nPlease browse for the input file with original (non-moved) particle images.\n\n");
            return false;
        }
        *aligned = existingPair("0360_LAST_CLASSUMS_ALIGNED");
        if (aligned->empty()) {
            alert("Last aligned class averages file not found.");
            return false;
        }
        return !s.kmeans || imagesFollowing(*ifol);
    };
    steps.clear = [=] {
        r->selectGroup->deactivate();
        for (Fl_Group* t : {r->alignedClassAveragesTab, r->classAveragesAfterRemoveTab, r->filteredClassAveragesTab,
                            r->movedParticlesTab})
            firstMSAandClassificationClearTab(t);
        firstMSAandClassificationToggleAllGalleries(false);
        redrawWindow();
    };
    steps.programs = {program("refineOnly", "zuno", "brenvik", [=] {
        return msa1RefineAnswers(firstMSAandClassificationSettings(), existingPair("0320_LAST_PARTICLES_MOVED"), *aligned,
                                 *ifol, brenvikValues());
    })};
    steps.store = [] { return dumpAndKeep("refineOnly"); };
    steps.show = [=] {
        bool read = true;
        const struct {
            KorvexOutFile* field;
            Fl_Group* tab;
            const char* title;
            const char* message;
        } rows[] = {
            {l->msaEigenimagesFile, r->msaEigenimagesTab, "MSA eigenimages", "Error opening MSA eigenimages file: "},
            {l->allClassAveragesFile, r->allClassAveragesTab, "All class averages", "Error opening all class averages file: "},
            {l->alignedClassAveragesFile, r->alignedClassAveragesTab, "Aligned class averages",
             "Error opening aligned class averages file: "},
            {l->movedParticlesFile, r->movedParticlesTab, "Moved particle images", "Error opening moved particle images file: "},
        };
        for (const auto& row : rows) {
            KorvexGallery* g = showTab(row.tab, row.field->text(), row.title, row.message);
            if (!g) return false;
            read = read && g->valid;
        }
        r->setMarkable(r->alignedClassAveragesTab);
        selectTab(r->movedParticlesTab);
        // A failed removal ends the refinement before its finish.
        if (on(m->finallyRemoveClassAveragesButton) && !KorvexFirstMSAandClassificationTolvane(button, loadOnly))
            return false;
        Middle::finallyRemoveClassAveragesButton_cb(m->finallyRemoveClassAveragesButton, m);
        r->selectGroup->activate();
        tabsChanged();
        if (!read) return false;
        m->alignmentDone = true;
        firstMSAandClassificationUpdateRunButtons(true, true, true, true);
        return holdForFinalChoice(!loadOnly);
    };
    return press(steps, button, loadOnly);
}

// ================================ removal and band-pass ================================

bool KorvexFirstMSAandClassificationTolvane(Fl_Widget* button, bool loadOnly) {
    if (!panes() || !button) return false;
    Left* l = leftPane();
    Right* r = rightPane();
    auto input = std::make_shared<std::string>();

    PageRunSteps steps;
    steps.check = [=] { return sourcePair(msa1RemovalSource(firstMSAandClassificationSettings().align), *input); };
    steps.clear = [=] {
        r->selectGroup->deactivate();   // its show makes it active again
        setOutput(l->classAveragesAfterRemoveFile, "");
        setOutput(l->finalClassAveragesFile, "");
        for (Fl_Group* t : {r->classAveragesAfterRemoveTab, r->filteredClassAveragesTab, r->movedParticlesTab})
            firstMSAandClassificationClearTab(t);
    };
    steps.programs = {program("removeOnly", "zuno", "tolvane",
                              [=] { return msa1RemovalAnswers(firstMSAandClassificationSettings(), *input); })};
    steps.store = [] { return dumpAndKeep("removeOnly"); };
    steps.show = [=] {
        const std::string good = existingPair("0370_LAST_CLASSUMS_GOOD");
        if (good.empty()) {
            alert("Good class averages after tolvane file not found.");
            return false;
        }
        setOutput(l->classAveragesAfterRemoveFile, good);
        KorvexGallery* g = showTab(r->classAveragesAfterRemoveTab, l->classAveragesAfterRemoveFile->text(),
                                   "Class averages after remove", "Error opening the class averages after remove file: ");
        if (!g) return false;
        r->setMarkable(r->classAveragesAfterRemoveTab);
        selectTab(r->classAveragesAfterRemoveTab);
        r->selectGroup->activate();
        tabsChanged();
        return g->valid && holdForFinalChoice(!loadOnly);
    };
    return press(steps, button, loadOnly);
}

bool KorvexFirstMSAandClassificationBandpassFilter(Fl_Widget* button, bool loadOnly) {
    if (!panes() || !button) return false;
    Right* r = rightPane();
    auto input = std::make_shared<std::string>();

    PageRunSteps steps;
    steps.check = [=] {
        const Msa1Settings s = firstMSAandClassificationSettings();
        return sourcePair(msa1BandpassSource(s.remove, s.align), *input);
    };
    steps.clear = [=] {
        firstMSAandClassificationClearTab(r->filteredClassAveragesTab);
        firstMSAandClassificationClearTab(r->movedParticlesTab);
        redrawWindow();
    };
    steps.programs = {program("bandpassFilter", "zuno", "brenvik",
                              [=] { return msa1BandpassAnswers(firstMSAandClassificationSettings(), *input); })};
    steps.store = [] { return dumpAndKeep("bandpassFilter"); };
    steps.show = [=] {
        const std::string filtered = existingPair("0375_LAST_CLASSUMS_FILT");
        if (filtered.empty()) {
            alert("Last classums after band-pass filter file not found.");
            return false;
        }
        KorvexGallery* g = showTab(r->filteredClassAveragesTab, filtered, "Class averages after band-pass filter",
                                   "Error opening file: ");
        if (!g) return false;
        r->setMarkable(r->filteredClassAveragesTab);
        selectTab(r->filteredClassAveragesTab);
        tabsChanged();
        r->selectGroup->activate();
        firstMSAandClassificationUpdateRunButtons(true, true, true, true);
        redrawWindow();
        return g->valid && holdForFinalChoice(false);
    };
    return press(steps, button, loadOnly);
}

// ================================ the final class averages ================================

namespace {

// The current class averages and the gallery holding their marks; false after the alert.
bool currentClassAverages(std::string& name, KorvexGallery*& marks) {
    const Msa1Settings s = firstMSAandClassificationSettings();
    const Msa1Source src = msa1FinalSource(s.bandpass, s.remove, s.align);
    if (!sourcePair(src, name)) return false;
    Fl_Group* tab = tabByIndex(src.tab);
    marks = tab ? static_cast<KorvexGallery*>(tab->user_data()) : nullptr;
    if (marks && firstChildGallery(tab) != marks) marks = nullptr;   // the tab was emptied since
    return true;
}

// The final tab: the gallery of the final name, markable the one after the removal, the warning
// off and the 3D pages told when its header was read.
bool showFinal(const char* title, const char* message) {
    Left* l = leftPane();
    Right* r = rightPane();
    KorvexGallery* g = showTab(r->finalClassAveragesTab, l->finalClassAveragesFile->text(), title, message);
    if (!g) return false;
    r->setMarkable(r->classAveragesAfterRemoveTab);
    selectTab(r->finalClassAveragesTab);
    tabsChanged();
    if (!g->valid) return false;
    setResetBits();
    KorvexFirstMSAandClassificationDisableWarning();
    return true;
}

bool handOver(const std::string& finalName) {
    if (msaHandOver(projectFile, finalName)) return true;
    alert("Cannot update project file");
    return false;
}

}  // namespace

bool KorvexFirstMSAandClassificationExtractParticlesRun(Fl_Widget* button, bool loadOnly) {
    if (!panes()) return false;
    Left* l = leftPane();
    Right* r = rightPane();
    auto source = std::make_shared<std::string>();
    auto marks = std::make_shared<std::vector<int>>();
    const std::string finalName = msa1FinalName(iPrefix, brenvikValues());

    PageRunSteps steps;
    steps.check = [=] {
        KorvexGallery* g = nullptr;
        if (!currentClassAverages(*source, g)) return false;
        if (!g) {
            alert("INTERNAL ERROR: Gallery not accessible.\n");
            return false;
        }
        *marks = g->markedLocations;
        if (!loadOnly && marks->empty()) {
            alert("No particles selected for extraction.\n");
            return false;
        }
        return true;
    };
    steps.clear = [=] {
        if (loadOnly) return;
        setOutput(l->finalClassAveragesFile, "");
        firstMSAandClassificationClearTab(r->finalClassAveragesTab);
        firstMSAandClassificationToggleSelectedClassAveragesGallery(false);
        redrawWindow();
    };
    ProgramStep plintor = program("extractParticles", "dadadu", "plintor", [=] {
        return msaExtractAnswers(*source, finalName, markerFileName(*source));
    });
    plintor.head = false;
    plintor.recorded = false;   // runs at once in every run mode
    plintor.before = [=](const PressState&) {
        const std::string marker = markerFileName(*source);
        if (!writeMarkerFile(marker, msaMarkerText(*marks))) {
            alert("Error opening file: " + marker);
            return false;
        }
        return true;
    };
    steps.programs = {plintor};
    steps.abort = [=] { removeMarkerFile(markerFileName(*source)); };
    steps.store = [] { return firstMSAandClassificationDump("extractParticles"); };
    steps.show = [=] {
        setOutput(l->finalClassAveragesFile, finalName);
        if (!handOver(finalName)) return false;
        return showFinal("Extracted references", "Error opening extracted references file: ");
    };
    steps.resetPage = -1;
    steps.page = kPage;
    steps.refused = [](const std::string& message) { alert(message); };
    // No input check of its own: the class averages are its input.
    const PrepPage& page = *prepPage(kPage);
    applyPrepPage(page, steps, [=] { return std::string("class averages"); }, services());
    const Replay replay(loadOnly);
    return runPageCycle(steps, buttonPort(button), loadOnly, services());
}

bool KorvexFirstMSAandClassificationUseAllParticlesRun(bool loadOnly) {
    if (!panes()) return false;
    Left* l = leftPane();
    Middle* m = middlePane();
    Right* r = rightPane();
    const Replay replay(loadOnly);
    setOutput(l->finalClassAveragesFile, "");
    firstMSAandClassificationClearTab(r->finalClassAveragesTab);
    std::string source;
    KorvexGallery* unused = nullptr;
    if (!currentClassAverages(source, unused)) return false;
    const std::string finalName = msa1FinalName(iPrefix, brenvikValues());
    if (!loadOnly) {
        std::string error;
        if (!msaCopyPair(source, finalName, error)) {
            alert(error);
            return false;
        }
        if (KorvexOutput* o = outputDisplay[kPage])
            o->append(msaUseAllText(on(m->finallyRemoveClassAveragesButton), on(m->alignClassAveragesButton), source,
                                     finalName));
        if (!firstMSAandClassificationDump("useAllParticles") || !handOver(finalName)) return false;
    }
    setOutput(l->finalClassAveragesFile, finalName);
    return showFinal("Selected references", "Error opening selected references file: ");
}

bool KorvexFirstMSAandClassificationLoadExtractedParticles(void*) {
    if (!panes()) return false;
    const Replay replay(true);
    std::string source;
    KorvexGallery* g = nullptr;
    if (!currentClassAverages(source, g)) return false;
    if (!g) {
        alert("INTERNAL ERROR: Gallery not accessible.\n");
        return false;
    }
    const std::string marker = markerFileName(source);
    std::ifstream in(marker);
    if (!in) {
        alert("The marker plt file does not exist:\n" + marker);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    g->markedLocations = msaMarkerLocations(text.str());
    // the images shown again from the first one shown, so that the marks are drawn
    const bool counter = g->locationCounter && g->locationCounter->visible();
    if (!counter) {
        g->loadImages(1, g);
    } else {
        g->locationCounter->value(g->locationCounter->value());
        g->locationCounter->do_callback();
    }
    return KorvexFirstMSAandClassificationExtractParticlesRun(nullptr, true);
}

// ================================ the page's entries ================================

namespace {

// The entries of ordinals 007 to 044: a button ("1" or "0"), a whole number, a real number, of a
// button (0), a spinner (1) or a value field (2).
enum class Kind { flag, whole, real };
struct Layout {
    const char* name;
    Kind kind;
    int what;
};

// Ordinals 007 to 044.
const Layout kMiddle[] = {
    {"hermitianImagesButton", Kind::flag, 0},
    {"msaInnerRadius", Kind::real, 2},
    {"msaOuterRadius", Kind::real, 2},
    {"msaCentreMaskButton", Kind::flag, 0},
    {"msaCircularButton", Kind::flag, 0},
    {"msaCircularCenterX", Kind::whole, 2},
    {"msaCircularCenterY", Kind::whole, 2},
    {"msaCircularRadius", Kind::real, 2},
    {"msaRectangleButton", Kind::flag, 0},
    {"msaRectangleWidth", Kind::whole, 2},
    {"msaRectangleHeight", Kind::whole, 2},
    {"msaRectangleTopX", Kind::whole, 2},
    {"msaRectangleBottomX", Kind::whole, 2},
    {"msaRectangleTopY", Kind::whole, 2},
    {"msaRectangleBottomY", Kind::whole, 2},
    {"msaModulationButton", Kind::flag, 0},
    {"msaEuclidianButton", Kind::flag, 0},
    {"msaEigenimagesBox", Kind::whole, 1},
    {"msaIterationsBox", Kind::whole, 1},
    {"classificationHACButton", Kind::flag, 0},
    {"classificationKmeansButton", Kind::flag, 0},
    {"classificationEigenimagesBox", Kind::whole, 1},
    {"classificationClassesBox", Kind::whole, 1},
    {"classAveragesFractionBox", Kind::real, 2},
    {"automaskButton", Kind::flag, 0},
    {"automaskThreshold", Kind::real, 2},
    {"finallyRemoveClassAveragesButton", Kind::flag, 0},
    {"finallyRemoveClassAveragesButton1", Kind::flag, 0},
    {"finallyRemoveClassAveragesButton1Box", Kind::whole, 1},
    {"finallyRemoveClassAveragesButton2", Kind::flag, 0},
    {"finallyRemoveClassAveragesButton3", Kind::flag, 0},
    {"finallyRemoveClassAveragesButton3Box", Kind::real, 2},
    {"bandpassFilterClassAveragesButton", Kind::flag, 0},
    {"bandpassFilterClassAveragesLow", Kind::real, 2},
    {"bandpassFilterClassAveragesHigh", Kind::real, 2},
    {"alignClassAveragesButton", Kind::flag, 0},
    {"refineCheckButton", Kind::flag, 0},
    {"refineIterationsBox", Kind::whole, 1},
};
constexpr int kFirstMiddle = 7;

// The widget of a row of kMiddle.
Fl_Widget* widgetOf(Middle* m, int row) {
    Fl_Widget* const widgets[] = {
        m->hermitianImagesButton, m->msaInnerRadius, m->msaOuterRadius, m->msaCentreMaskButton, m->msaCircularButton,
        m->msaCircularCenterX, m->msaCircularCenterY, m->msaCircularRadius, m->msaRectangleButton, m->msaRectangleWidth,
        m->msaRectangleHeight, m->msaRectangleTopX, m->msaRectangleBottomX, m->msaRectangleTopY, m->msaRectangleBottomY,
        m->msaModulationButton, m->msaEuclidianButton, m->msaEigenimagesBox, m->msaIterationsBox,
        m->classificationHACButton, m->classificationKmeansButton, m->classificationEigenimagesBox,
        m->classificationClassesBox, m->classAveragesFractionBox, m->automaskButton, m->automaskThreshold,
        m->finallyRemoveClassAveragesButton, m->finallyRemoveClassAveragesButton1,
        m->finallyRemoveClassAveragesButton1Box, m->finallyRemoveClassAveragesButton2,
        m->finallyRemoveClassAveragesButton3, m->finallyRemoveClassAveragesButton3Box,
        m->bandpassFilterClassAveragesButton, m->bandpassFilterClassAveragesLow, m->bandpassFilterClassAveragesHigh,
        m->alignClassAveragesButton, m->refineCheckButton, m->refineIterationsBox,
    };
    static_assert(sizeof(widgets) / sizeof(widgets[0]) == sizeof(kMiddle) / sizeof(kMiddle[0]));
    return widgets[row];
}

double numberOf(Fl_Widget* w, int what) {
    if (what == 1) return static_cast<KorvexSpinner*>(w)->spinner()->value();
    return static_cast<Fl_Valuator*>(w)->value();
}

PageKeyWriter entries(const std::string& runName) {
    Left* l = leftPane();
    Middle* m = middlePane();
    PageKeyWriter w(kPage);
    w.text("title", prepPage(kPage)->title);
    w.text("inputFile", l->inputFile->text());
    w.text("inputOriginalFile", l->inputOriginalFile->text());
    w.flag("mpiParallelisation", on(l->mpiParallelisation));
    w.whole("mpiNodes", l->mpiNodes->spinner()->value());
    w.flag("mpiUseLocalFile", on(l->mpiUseLocalFile));
    w.text("mpiLocalFileName", l->mpiLocalFileName->text());
    for (int row = 0; row < static_cast<int>(sizeof(kMiddle) / sizeof(kMiddle[0])); ++row) {
        const Layout& e = kMiddle[row];
        Fl_Widget* widget = widgetOf(m, row);
        switch (e.kind) {
        case Kind::flag: w.flag(e.name, on(static_cast<Fl_Button*>(widget))); break;
        case Kind::whole: w.whole(e.name, numberOf(widget, e.what)); break;
        case Kind::real: w.real(e.name, numberOf(widget, e.what)); break;
        }
    }
    w.runName(runName);
    return w;
}

void runCallback(Fl_Widget* w) {
    if (w->visible()) w->do_callback(w, w->user_data());
}

}  // namespace

bool firstMSAandClassificationDump(const std::string& runName) {
    if (!panes()) return false;
    if (!storePageKeys(projectFile, entries(runName))) return false;
    if (loadButton) loadButton->activate();
    return true;
}

bool firstMSAandClassificationLoad(bool parametersOnly, std::string* run) {
    if (!panes()) return false;
    Left* l = leftPane();
    Middle* m = middlePane();
    PageKeyReader keys(projectFile, entries("").entries());
    const auto need = [&](int ordinal) { return keys.require(ordinal); };
    const auto real = [&](int ordinal) { return pageKeyReadReal(keys.text(ordinal)).value_or(0.0); };
    const auto whole = [&](int ordinal) { return static_cast<double>(pageKeyReadWhole(keys.text(ordinal)).value_or(0)); };

    if (!parametersOnly && !need(0)) return false;
    if (!need(1)) return false;
    if (!parametersOnly) {
        // Setting the input runs the page reset with its own load of the parameters; the entries
        // below are then applied again.
        const std::string input = keys.text(1), original = keys.text(2);
        l->inputFile->text(input);
        l->inputOriginalFile->text(original);
    }
    if (!need(3)) return false;
    {
        Fl_Radio_Round_Button* b = keys.flag(3) ? l->mpiParallelisation : l->parallelNo;
        b->setonly();
        b->do_callback(b, static_cast<void*>(l));
    }
    if (!need(4)) return false;
    l->mpiNodes->spinner()->value(whole(4));
    l->mpiNodes->spinner()->redraw();
    if (!need(5)) return false;
    {
        // the scratch choice's callback takes the pressed button as the one that is on
        Fl_Radio_Round_Button* b = keys.flag(5) ? l->mpiUseLocalFile : l->scratchNo;
        b->setonly();
        b->do_callback(b, static_cast<void*>(l));
    }
    if (on(l->mpiUseLocalFile)) {
        if (!need(6)) return false;
        l->mpiLocalFileName->text(keys.text(6));
        l->mpiUseLocalFile->do_callback(l->mpiUseLocalFile, static_cast<void*>(l));
    }

    for (int row = 0; row < static_cast<int>(sizeof(kMiddle) / sizeof(kMiddle[0])); ++row) {
        const int ordinal = kFirstMiddle + row;
        const Layout& e = kMiddle[row];
        Fl_Widget* w = widgetOf(m, row);
        if (e.kind == Kind::flag) {
            auto* b = static_cast<Fl_Button*>(w);
            b->value(keys.flag(ordinal) ? 1 : 0);
            // the shape buttons only take their value; the shape follows the pair of them
            if (b != m->msaCircularButton && b != m->msaRectangleButton) runCallback(b);
            if (b == m->msaRectangleButton) {
                const bool circle = on(m->msaCircularButton), rectangle = on(m->msaRectangleButton);
                if (m->msaCircularButton->visible() && circle && !rectangle) runCallback(m->msaCircularButton);
                if (m->msaRectangleButton->visible() && rectangle && !circle) runCallback(m->msaRectangleButton);
            }
            continue;
        }
        if (!need(ordinal)) return false;
        const double v = e.kind == Kind::whole ? whole(ordinal) : real(ordinal);
        if (e.what == 1) {
            auto* s = static_cast<KorvexSpinner*>(w);
            s->spinner()->value(v);
            s->spinner()->redraw();
        } else {
            static_cast<Fl_Valuator*>(w)->value(v);
        }
    }
    if (parametersOnly) return true;
    if (!checkJobStatus()) return false;
    if (!need(45)) return false;
    if (run) *run = keys.text(45);
    return true;
}

const PageLoad& firstMSAandClassificationPageLoad() {
    static const PageLoad load = [] {
        const auto main = [] {
            Middle* m = middlePane();
            return m && KorvexFirstMSAandClassificationRunAll(m->msaClassificationRunAllButton, true);
        };
        const auto withOutput = [main] {
            if (!main()) return false;
            loadJobOutput();
            return true;
        };
        PageLoad l;
        l.page = kPage;
        l.restore = [](std::string& run) { return firstMSAandClassificationLoad(false, &run); };
        for (const char* name : {"runAll", "refineOnly", "removeOnly"}) l.replay[name] = withOutput;
        l.replay["bandpassFilter"] = [main] {
            Middle* m = middlePane();
            if (!main() || !KorvexFirstMSAandClassificationBandpassFilter(m->msaClassificationReRunMenuButton, true))
                return false;
            loadJobOutput();
            return true;
        };
        l.replay["extractParticles"] = [main] { return main() && KorvexFirstMSAandClassificationLoadExtractedParticles(); };
        l.replay["useAllParticles"] = [main] { return main() && KorvexFirstMSAandClassificationUseAllParticlesRun(true); };
        return prepPageLoad(*prepPage(kPage), l, [] { return loadJobOutput(); });
    }();
    return load;
}
