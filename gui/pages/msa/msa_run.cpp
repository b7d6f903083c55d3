#include "pages/msa/msa_run.h"

#include "pages/common/brenvik_struct.h"
#include "pages/common/header_store.h"
#include "pages/common/kept_results.h"
#include "pages/common/marker_file.h"
#include "pages/common/msa_final.h"
#include "pages/common/pane_parts.h"
#include "pages/msa/msa_answers.h"
#include "pages/msa/msa_page.h"
#include "project/project_file.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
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
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Value_Input.H>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

constexpr int kRefinement = 18;

struct Panes {
    MsaFilePane* l = nullptr;
    MsaParameterPane* m = nullptr;
    MsaGalleryPane* r = nullptr;
    int page = 0;
    bool ref = false;
    bool all() const { return l && m && r; }
};

Panes panes(int page) {
    if (page == kRefinement)
        return {msaAndClassificationLeftBox, msaAndClassificationMiddleBox, msaAndClassificationRightBox, page, true};
    return {msaAndClassification2LeftBox, msaAndClassification2MiddleBox, msaAndClassification2RightBox, page, false};
}

bool on(const Fl_Button* b) { return b && b->value() == 1; }

// The gallery a tab holds as its child (its user data may name one that has gone).
KorvexGallery* childGallery(Fl_Group* tab) {
    return tab && tab->children() > 0 ? dynamic_cast<KorvexGallery*>(tab->child(0)) : nullptr;
}

void redrawWindow() {
    if (iWindow) iWindow->redraw();
}

// While a Load replays the stored runs of a page, the results are that page's own kept copies of
// the keys (every MSA page writes the same keys); one whose pair was rewritten since is told once
// and ends the replay without the alerts that would follow it.
int replayPage = 0;
bool toldRewritten = false;

struct Replay {
    Replay(int page, bool on) : saved_(replayPage) {
        if (!on) return;
        if (replayPage != page) toldRewritten = false;
        replayPage = page;
    }
    ~Replay() { replayPage = saved_; }
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;
    int saved_;
};

void alert(int page, const std::string& message) {
    if (replayPage == page && toldRewritten) return;
    if (msaRunServices(page).alert) msaRunServices(page).alert(message);
}

// The keys of a page's results, kept after every good run for its Load.
const std::vector<std::string>& resultKeys() {
    static const std::vector<std::string> keys = {"0320_LAST_PARTICLES_MOVED", "0340_LAST_EIGENIMAGES",
                                                  "0350_LAST_CLASSUMS_ALL",    "0360_LAST_CLASSUMS_ALIGNED",
                                                  "0370_LAST_CLASSUMS_GOOD",   "0375_LAST_CLASSUMS_FILT"};
    return keys;
}

void popup(int page, const std::string& message) {
    if (msaRunServices(page).popup) msaRunServices(page).popup(message);
}

std::string numberOf(const Panes& p) { return msaanswers::number(p.m->msaClassificationNumberBox->spinner()->value()); }

// The pair a project key names, when it exists.
std::string existingPair(const char* key) {
    if (replayPage != 0) {
        const KeptResult kept = keptResult(projectFile, replayPage, key);
        if (kept.state == KeptResult::same) return kept.name;
        if (kept.state == KeptResult::rewritten) {
            alert(replayPage, kept.message);
            toldRewritten = true;
            return {};
        }
    }
    const std::string value = readProjectFile(projectFile, key);
    return korvexFileExists(value) ? value : std::string();
}

// The page dump of a good run, with the page's copies of the result keys.
bool dumpAndKeep(int page, const char* run) {
    if (!msaDump(page, run)) return false;
    if (keepResults(projectFile, page, resultKeys())) return true;
    alert(page, "Cannot update project file " + projectFile);
    return false;
}

// The gallery of `name` in `tab` (emptied first); null, after `message` with the name, when the
// pair does not exist.
KorvexGallery* resultGallery(const Panes& p, Fl_Group* tab, const std::string& name, const char* title,
                             const std::string& message) {
    emptyTab(tab);
    if (!korvexFileExists(name)) {
        if (!message.empty()) alert(p.page, message + name);
        return nullptr;
    }
    // The eigenimages are drawn each in its own range: with the mean image's, the others are flat.
    const TabContrast contrast = tab == p.r->eigenimagesTab ? TabContrast::eachImage : TabContrast::global;
    KorvexGallery* g = tabGallery(p.r->galleryTabs, tab, name, title, false, contrast);
    if (g) g->zoomWindowEnabled = true;
    return g;
}

// A tab put among the shown ones directly in front of the final tab.
void beforeFinal(const Panes& p, Fl_Group* tab) { p.r->galleryTabs->insert(*tab, p.r->extractedClassAveragesTab); }

void stopWatcher(int page) {
    if (MsaGalleryPane* r = panes(page).r) r->watchDog.stop();
}

void armWatcher(int page) {
    MsaGalleryPane* r = panes(page).r;
    if (!r) return;
    KorvexWatchDog& dog = r->watchDog;
    dog.stop();
    dog.key = "0340_LAST_EIGENIMAGES";
    dog.watchModified = true;
    dog.modified = page == kRefinement ? KorvexMSAandClassificationWatchDog_cb : KorvexMSAandClassification2WatchDog_cb;
    dog.callOnFirstLook = true;
    dog.firstCall = 1;
    dog.active = true;
    dog.start();
}

void watched(int page) {
    const Panes p = panes(page);
    if (!p.r || projectFile.empty()) return;
    const std::string name = readProjectFile(projectFile, "0340_LAST_EIGENIMAGES");
    if (!korvexFileExists(name)) return;
    {
        ReadHeader h(name, 1);   // a half-written header waits for the next rewrite
        if (!h.file || !h.file->valid || headerInt(*h.file, 1, 13) <= 0 || headerInt(*h.file, 1, 14) <= 0) return;
    }
    if (!resultGallery(p, p.r->eigenimagesTab, name, "MSA eigenimages", "")) return;
    showTab(p.r->galleryTabs, p.r->eigenimagesTab);
    redrawWindow();
}

ProgramStep program(const char* run, const char* name, std::function<std::string(ProgramLists&)> answers) {
    ProgramStep s;
    s.run = run;
    s.build = [name, answers = std::move(answers)](ProgramLists& lists) {
        lists.command = {"zuno", name};
        return answers(lists);
    };
    return s;
}

// The output fields from the result keys: each field the pair its key names when that exists.
void updateOutputNames(const Panes& p) {
    const struct {
        KorvexOutFile* field;
        const char* key;
    } rows[] = {
        {p.l->outputMovedParticles, "0320_LAST_PARTICLES_MOVED"},
        {p.l->outputMSAEigenimages, "0340_LAST_EIGENIMAGES"},
        {p.l->outputAllClassAverages, "0350_LAST_CLASSUMS_ALL"},
        {p.l->outputClassAveragesAfterRemove, "0370_LAST_CLASSUMS_GOOD"},
    };
    for (const auto& row : rows)
        if (row.field) row.field->text(existingPair(row.key));
}

// The page's press: a failed press of the refinement page removes its run name, so that the page
// can no longer be loaded (not after the band-pass); its parameters stay. A press that ended
// without results on the aligned-particles page no longer holds the page.
bool press(const Panes& p, PageRunSteps& steps, Fl_Widget* button, bool loadOnly, bool forgetOnFailure) {
    steps.page = p.page;
    if (!steps.refused) steps.refused = [page = p.page](const std::string& message) { alert(page, message); };
    if (forgetOnFailure && p.ref) steps.failureEntries = {"runButtonName"};
    if (!p.ref)
        steps.emptied = [r = p.r] {
            if (r->selectGroup->active()) return;
            wizardCtrlCancel = false;
            wizardCtrlInfo.clear();
        };
    // The page's files carry its MSA number, so that no other MSA page's run replaces them.
    for (ProgramStep& program : steps.programs) program.prefixAppendix = msaRunAppendix(numberOf(p));
    const Replay replay(p.page, loadOnly);
    return runPageCycle(steps, buttonPort(button), loadOnly, msaRunServices(p.page));
}

}  // namespace

RunServices& msaRunServices(int page) {
    static RunServices refinementServices = shellRunServices();
    static RunServices alignedServices = shellRunServices();
    return page == kRefinement ? refinementServices : alignedServices;
}

MsaRunSettings msaRunSettings(int page) {
    MsaRunSettings s;
    const Panes p = panes(page);
    if (!p.all()) return s;
    MsaFilePane* l = p.l;
    MsaParameterPane* m = p.m;
    s.input = l->particleField()->text();
    if (l->inputOriginal) s.original = l->inputOriginal->text();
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
    s.modulation = on(m->msaModulationButton);
    s.euclidian = on(m->msaEuclidianButton);
    s.eigen = m->msaEigenimagesBox->spinner()->value();
    s.iterations = m->msaIterationsBox->spinner()->value();
    s.hac = on(m->classificationHACButton);
    s.kmeans = on(m->classificationKmeansButton);
    s.classEigen = m->classificationEigenimagesBox->spinner()->value();
    s.classes = m->classificationClassesBox->spinner()->value();
    s.fraction = m->classAveragesFractionBox->value();
    s.automask = on(m->automaskButton);
    s.automaskThreshold = m->automaskThreshold->value();
    s.remove = on(m->classAveragesRemoveButton);
    s.tooFew = on(m->classAveragesRemoveButton1);
    s.minimal = m->classAveragesRemoveButton1Box->spinner()->value();
    s.badQuality = on(m->classAveragesRemoveButton2);
    s.sigmaCheck = on(m->classAveragesRemoveButton3);
    s.sigma = m->classAveragesRemoveButton3Box->value();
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

void KorvexMSAandClassificationWatchDog_cb(const std::string&, int) { watched(kRefinement); }
void KorvexMSAandClassification2WatchDog_cb(const std::string&, int) { watched(20); }

// ================================ Run all ================================

bool msaRunAll(int page, Fl_Widget* button, bool loadOnly) {
    const Panes p = panes(page);
    if (!p.all() || !button) return false;
    const bool reclassify = button == p.m->msaClassificationReRunMenuButton;
    const bool velquist = p.ref && !reclassify;
    auto hermitianName = std::make_shared<std::string>();
    auto kmeans = std::make_shared<long>(0);

    PageRunSteps steps;
    steps.check = [=] {
        const MsaRunSettings s = msaRunSettings(page);
        if (p.ref) {
            if (s.input.empty()) {
                popup(page, "\nPlease browse for the input file with prepared particle images.\n\n");
                return false;
            }
            if (s.original.empty()) {
                popup(page, "\nPlease browse for the input file with original (non-moved) particle images.\n\n");
                return false;
            }
        } else if (s.input.empty()) {
            popup(page, "\nPlease browse for the input file with aligned particle images.\n\n");
            return false;
        }
        if (reclassify && s.hermitian) {
            *hermitianName = readProjectFile(projectFile, "0335_LAST_HERMITIAN");
            if (!korvexFileExists(*hermitianName)) {
                alert(page, "Error opening file containing the hermitian images: " + *hermitianName);
                return false;
            }
        }
        // In a job brenvik would take the moved particles of an earlier run (or none).
        if (velquist && !loadOnly && currentRunMode() != RunMode::Interactive) {
            alert(page, "The refinement needs velquist's moved particles before brenvik can start.\n"
                        "Please run it in the Interactive mode.");
            return false;
        }
        if (s.kmeans) {
            if (!p.ref) {
                *kmeans = msaKMeansCount(s.classes, 0, false);
            } else {
                const imFile* h = inputFieldHeader(*p.l->inputParticles);
                if (!h) {
                    alert(page, "Error reading KORVEX header file: " + s.input);
                    return false;
                }
                *kmeans = msaKMeansCount(s.classes, static_cast<long>(headerInt(*h, 1, 2)) + 1, true);
            }
        }
        return true;
    };
    steps.clear = [=] {
        if (KorvexOutput* o = outputDisplay[page]) o->clear();
        for (KorvexOutFile* f : {p.l->outputMSAEigenimages, p.l->outputAllClassAverages, p.l->outputMovedParticles,
                                 p.l->outputExtractedClassAverages})
            if (f) f->text("");
        for (Fl_Group* t : {p.r->movedParticlesTab, p.r->eigenimagesTab, p.r->allClassAveragesTab,
                            p.r->classAveragesAfterRemoveTab, p.r->filteredClassAveragesTab, p.r->extractedClassAveragesTab})
            if (t && (p.ref || (t != p.r->movedParticlesTab))) emptyTab(t);
        p.r->holderGroup->add(p.r->classAveragesAfterRemoveTab);
        p.r->selectGroup->deactivate();
        redrawWindow();
    };
    if (velquist) {
        steps.programs.push_back(program("msaANDclassify", "velquist", [=](ProgramLists& lists) {
            const MsaRunSettings s = msaRunSettings(page);
            const MsaVelquistInputs in{numberOf(p), s.input, p.l->input3D->text(), p.l->inputClassAverages->text(),
                                       s.original, p.m->alignClassAveragesShiftBox->value(),
                                       p.m->alignClassAveragesAngleBox->value()};
            lists.answers = msaVelquistAnswers(s, in, velquistValues(), brenvikValues());
            return std::string();
        }));
    }
    ProgramStep brenvik = program(reclassify ? "removeClassify" : "msaANDclassify", "brenvik", [=](ProgramLists& lists) {
        const MsaRunSettings s = msaRunSettings(page);
        std::string particles = s.input;
        if (velquist) {
            particles = readProjectFile(projectFile, "0320_LAST_PARTICLES_MOVED");
            if (!korvexFileExists(particles)) return std::string("Moved particles file does not exist.");
            p.l->outputMovedParticles->text(particles);
        }
        lists.answers = msaBrenvikAnswers(s, numberOf(p), reclassify, particles, *hermitianName, *kmeans, brenvikValues());
        return std::string();
    });
    // A re-classification projects on the last eigenimages: their key stays, and they do not change.
    brenvik.before = [page, reclassify](const PressState& state) {
        if (state.jobId == 0 && !reclassify) {
            reduceProjectFile(projectFile, "0340_LAST_EIGENIMAGES");
            armWatcher(page);
        }
        return true;
    };
    brenvik.after = [page](const PressState&) {
        stopWatcher(page);
        return AfterRun::next;
    };
    steps.programs.push_back(brenvik);
    steps.store = [page, reclassify, ref = p.ref] {
        return dumpAndKeep(page, reclassify && ref ? "removeClassify" : "msaANDclassify");
    };
    steps.abort = [page] { stopWatcher(page); };
    steps.failed = [page](const std::string&) { stopWatcher(page); };
    steps.show = [=] {
        updateOutputNames(p);
        bool read = true;
        const auto gallery = [&](Fl_Group* tab, KorvexOutFile* field, const char* title, const char* message) {
            KorvexGallery* g = resultGallery(p, tab, field->text(), title, message);
            if (g) read = read && g->valid;
            return g != nullptr;
        };
        if (p.ref && !gallery(p.r->movedParticlesTab, p.l->outputMovedParticles, "Moved particles",
                              "Error opening moved particles file: "))
            return false;
        if (!gallery(p.r->eigenimagesTab, p.l->outputMSAEigenimages, "MSA eigenimages", "Error opening MSA eigenimages file: "))
            return false;
        if (!gallery(p.r->allClassAveragesTab, p.l->outputAllClassAverages, "All class averages",
                     "Error opening all class averages file: "))
            return false;
        p.r->setMarkable(p.r->allClassAveragesTab);
        showTab(p.r->galleryTabs, p.r->allClassAveragesTab);
        // A failed removal fails the run: its tab would show an older pair.
        if (on(p.m->classAveragesRemoveButton) && !msaRunRemoveOnly(page, button, loadOnly)) return false;
        p.m->classAveragesRemoveButton->do_callback();
        p.r->selectGroup->activate();
        // the final class averages of an earlier classification are no longer handed over
        if (!loadOnly) msaDropHandOver(projectFile);
        if (p.ref) msaAddHandlerToWizard(page);
        else msaDisallowContinueWizard(page);
        redrawWindow();
        return read;
    };
    return press(p, steps, button, loadOnly, true);
}

// ================================ removal ================================

bool msaRunRemoveOnly(int page, Fl_Widget* button, bool loadOnly) {
    const Panes p = panes(page);
    if (!p.all() || !button) return false;
    auto input = std::make_shared<std::string>();
    PageRunSteps steps;
    steps.check = [=] {
        if (p.ref && p.l->inputParticles->text().empty()) {
            popup(page, "\nPlease browse for micrograph file to be processed.\n\n");
            return false;
        }
        // tolvane would be typed an empty name and fail on it
        *input = existingPair("0350_LAST_CLASSUMS_ALL");
        if (!input->empty()) return true;
        alert(page, "Class averages file not found.");
        return false;
    };
    steps.clear = [=] {
        p.l->outputExtractedClassAverages->text("");
        emptyTab(p.r->classAveragesAfterRemoveTab);
        emptyTab(p.r->extractedClassAveragesTab);
        redrawWindow();
    };
    ProgramStep tolvane = program("removeOnly", "tolvane", [=](ProgramLists& lists) {
        lists.answers = msaanswers::removal(msaRunSettings(page), numberOf(p), *input);
        return std::string();
    });
    tolvane.recorded = !p.ref;   // the refinement page runs it at once
    steps.programs = {tolvane};
    steps.store = [page] { return dumpAndKeep(page, "removeOnly"); };
    steps.show = [=] {
        beforeFinal(p, p.r->classAveragesAfterRemoveTab);
        updateOutputNames(p);
        KorvexGallery* g = resultGallery(p, p.r->classAveragesAfterRemoveTab, p.l->outputClassAveragesAfterRemove->text(),
                                         "Class averages after remove", "Error opening class averages after remove file: ");
        if (!g) return false;
        p.r->setMarkable(p.r->classAveragesAfterRemoveTab);
        showTab(p.r->galleryTabs, p.r->classAveragesAfterRemoveTab);
        p.r->selectGroup->activate();
        if (!loadOnly) msaDropHandOver(projectFile);
        redrawWindow();
        return g->valid;
    };
    return press(p, steps, button, loadOnly, true);
}

// ================================ band-pass ================================

bool msaRunBandpass(int page, Fl_Widget* button, bool loadOnly) {
    const Panes p = panes(page);
    if (!p.all() || !button) return false;
    if (!on(p.m->bandpassFilterClassAveragesButton)) return true;
    auto input = std::make_shared<std::string>();
    PageRunSteps steps;
    steps.check = [=] {
        const bool remove = on(p.m->classAveragesRemoveButton);
        *input = existingPair(remove ? "0370_LAST_CLASSUMS_GOOD" : "0360_LAST_CLASSUMS_ALIGNED");
        if (!input->empty()) return true;
        alert(page, remove ? "Good class averages after tolvane file not found." : "Last aligned class averages file not found.");
        return false;
    };
    steps.clear = [=] {
        emptyTab(p.r->filteredClassAveragesTab);
        emptyTab(p.r->extractedClassAveragesTab);
        redrawWindow();
    };
    steps.programs = {program("bandpassFilter", "brenvik", [=](ProgramLists& lists) {
        lists.answers = msaanswers::filter(msaRunSettings(page), *input);
        return std::string();
    })};
    steps.store = [page] { return dumpAndKeep(page, "bandpassFilter"); };
    steps.show = [=] {
        const std::string filtered = existingPair("0375_LAST_CLASSUMS_FILT");
        if (filtered.empty()) {
            alert(page, "Last classums after band-pass filter file not found.");
            return false;
        }
        KorvexGallery* g = resultGallery(p, p.r->filteredClassAveragesTab, filtered, "Class averages after band-pass filter", "");
        beforeFinal(p, p.r->filteredClassAveragesTab);
        p.r->setMarkable(p.r->filteredClassAveragesTab);
        showTab(p.r->galleryTabs, p.r->filteredClassAveragesTab);
        p.r->selectGroup->activate();
        if (p.ref) msaAndClassificationUpdateRunButtons(true, true, true);
        else msaAndClassification2UpdateRunButtons(true, true, true);
        redrawWindow();
        return g != nullptr && g->valid;
    };
    return press(p, steps, button, loadOnly, false);
}

// ================================ the re-run menu ================================

bool msaReRun(int page, Fl_Widget* menu, int item) {
    // The band-pass follows a step run now, not one recorded into a job (its results are not there yet).
    const bool interactive = currentRunMode() == RunMode::Interactive;
    switch (item) {
    case 0: return msaRunAll(page, menu, false) && (!interactive || msaRunBandpass(page, menu, false));
    case 1: return msaRunRemoveOnly(page, menu, false) && (!interactive || msaRunBandpass(page, menu, false));
    case 2: return msaRunBandpass(page, menu, false);
    default: return false;
    }
}

bool msaAbortReRun(int page) {
    const RunServices& services = msaRunServices(page);
    if (!services.programRunning || !services.programRunning(page)) return false;
    stopWatcher(page);
    if (services.abort) services.abort({"runButtonName"});
    return true;
}

// ================================ the final class averages ================================

namespace {

// The current class averages: the filtered ones while their gallery is shown with the band-pass
// on, else the good ones with the removal on, else all; the tab whose gallery holds the marks.
struct FinalSource {
    std::string name;
    Fl_Group* tab = nullptr;
};

struct SourceKey {
    const char* key;
    const char* message;
    Fl_Group* tab;
};

SourceKey finalSourceKey(const Panes& p) {
    if (on(p.m->bandpassFilterClassAveragesButton) && childGallery(p.r->filteredClassAveragesTab))
        return {"0375_LAST_CLASSUMS_FILT", "Last classums after band-pass filter file not found.", p.r->filteredClassAveragesTab};
    if (on(p.m->classAveragesRemoveButton))
        return {"0370_LAST_CLASSUMS_GOOD", "Last good class averages after tolvane file not found.",
                p.r->classAveragesAfterRemoveTab};
    return {"0350_LAST_CLASSUMS_ALL", "Class averages file not found.", p.r->allClassAveragesTab};
}

bool finalSource(const Panes& p, FinalSource& src) {
    const SourceKey k = finalSourceKey(p);
    src.tab = k.tab;
    src.name = existingPair(k.key);
    if (!src.name.empty()) return true;
    alert(p.page, k.message);
    return false;
}

// The gallery registered in the source tab, null when it has gone since.
KorvexGallery* marksOf(const FinalSource& src) {
    auto* g = static_cast<KorvexGallery*>(src.tab->user_data());
    return g && childGallery(src.tab) == g ? g : nullptr;
}

// The final tab on the final pair, the source gallery kept markable; null after `message`.
KorvexGallery* showFinal(const Panes& p, const FinalSource& src, const std::string& finalName, const char* title,
                         const char* message) {
    p.l->outputExtractedClassAverages->text(finalName);
    KorvexGallery* g = resultGallery(p, p.r->extractedClassAveragesTab, finalName, title, message);
    if (!g) return nullptr;
    p.r->setMarkable(src.tab);
    showTab(p.r->galleryTabs, p.r->extractedClassAveragesTab);
    redrawWindow();
    return g;
}

bool handOver(int page, const std::string& finalName) {
    if (msaHandOver(projectFile, finalName)) return true;
    alert(page, "Cannot update project file " + projectFile);
    return false;
}

}  // namespace

bool msaExtractRun(int page, Fl_Widget* button, bool loadOnly) {
    const Panes p = panes(page);
    if (!p.all() || (!button && !loadOnly)) return false;
    auto src = std::make_shared<FinalSource>();
    auto marker = std::make_shared<std::string>();
    const std::string finalName = msaFinalName(iPrefix, numberOf(p), brenvikValues());

    PageRunSteps steps;
    steps.check = [=] {
        if (!finalSource(p, *src)) return false;
        KorvexGallery* g = marksOf(*src);
        if (!g) {
            alert(page, "INTERNAL ERROR: Gallery not accessible.\n");
            return false;
        }
        if (loadOnly) return true;
        *marker = markerFileName(src->name);
        if (g->markedLocations.empty()) {
            alert(page, "No particles selected for extraction.\n");
            return false;
        }
        // plintor would copy the images of an older list
        if (!writeMarkerFile(*marker, msaMarkerText(g->markedLocations))) {
            alert(page, "Error opening file: " + *marker);
            return false;
        }
        return true;
    };
    steps.clear = [=] {
        p.l->outputExtractedClassAverages->text("");
        emptyTab(p.r->extractedClassAveragesTab);
        redrawWindow();
    };
    ProgramStep plintor;
    plintor.run = "extractParticles";
    plintor.head = false;
    plintor.recorded = false;
    plintor.build = [=](ProgramLists& lists) {
        lists.command = {"dadadu", "plintor"};
        lists.answers = msaExtractAnswers(src->name, finalName, *marker);
        return std::string();
    };
    steps.programs = {plintor};
    // The Abort is a press of its own: the marker file is the one of the source the run took.
    steps.abort = [p] {
        const std::string source = p.ref ? existingPair(finalSourceKey(p).key) : std::string();
        if (!source.empty()) removeMarkerFile(markerFileName(source));
    };
    steps.store = [page] { return msaDump(page, "extractParticles"); };
    steps.show = [=] {
        // no keys for a final pair that is not there
        if (!korvexFileExists(finalName)) {
            alert(page, "Error opening file: " + finalName);
            return false;
        }
        if (!handOver(page, finalName)) return false;
        KorvexGallery* g = showFinal(p, *src, finalName, "Extracted final class averages", "Error opening file: ");
        if (g && !p.ref) msaAddHandlerToWizard(page);
        return g && g->valid;
    };
    return press(p, steps, button, loadOnly, true);
}

bool msaUseAllRun(int page, bool loadOnly) {
    const Panes p = panes(page);
    if (!p.all()) return false;
    const Replay replay(page, loadOnly);
    FinalSource src;
    if (!finalSource(p, src)) return false;
    const std::string finalName = msaFinalName(iPrefix, numberOf(p), brenvikValues());
    p.l->outputExtractedClassAverages->text("");
    emptyTab(p.r->extractedClassAveragesTab);
    if (!loadOnly) {
        std::string error;
        if (!msaCopyPair(src.name, finalName, error)) {
            alert(page, error);
            return false;
        }
        if (KorvexOutput* o = outputDisplay[page]) o->append(msaUseAllText(true, false, src.name, finalName));
        if (!msaDump(page, "useAllParticles") || !handOver(page, finalName)) return false;
    }
    KorvexGallery* g = showFinal(p, src, finalName, "Selected references", "Error opening selected references file: ");
    if (g && (!p.ref || g->valid)) msaAddHandlerToWizard(page);
    return g && g->valid;
}

bool msaLoadExtracted(int page) {
    const Panes p = panes(page);
    if (!p.all()) return false;
    const Replay replay(page, true);
    FinalSource src;
    if (!finalSource(p, src)) return false;
    KorvexGallery* g = marksOf(src);
    if (!g) {
        alert(page, "INTERNAL ERROR: Gallery not accessible.\n");
        return false;
    }
    const std::string marker = markerFileName(src.name);
    std::ifstream in(marker);
    if (!in) {
        alert(page, "The marker plt file does not exist:\n" + marker);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    g->markedLocations = msaMarkerLocations(text.str());
    // the tiles drawn again from the location shown, now with the marks
    if (g->locationCounter && g->locationCounter->visible()) {
        g->locationCounter->value(g->locationCounter->value());
        g->locationCounter->do_callback();
    } else {
        g->loadImages(1, g);
    }
    return msaExtractRun(page, nullptr, true);
}

// ================================ the dump ================================

PageKeyWriter msaDumpEntries(int page, const std::string& runName) {
    const Panes p = panes(page);
    PageKeyWriter w(page);
    if (!p.all()) return w;
    MsaFilePane* l = p.l;
    MsaParameterPane* m = p.m;
    w.text("title", p.ref ? "MSA and Classification" : "MSA and Classification of Aligned Particles");
    if (p.ref) {
        w.text("input3D", l->input3D->text());
        w.text("inputClassAverages", l->inputClassAverages->text());
        w.text("inputParticles", l->inputParticles->text());
        w.text("inputOriginal", l->inputOriginal->text());
    } else {
        w.text("inputAlignedParticles", l->inputAlignedParticles->text());
    }
    w.flag("mpiParallelisation", on(l->mpiParallelisation));
    w.whole("mpiNodes", l->mpiNodes->spinner()->value());
    w.flag("mpiUseLocalFile", on(l->mpiUseLocalFile));
    w.text("mpiLocalFileName", l->mpiLocalFileName->text());
    if (p.ref) w.whole("msaClassificationNumberBox", m->msaClassificationNumberBox->spinner()->value());
    w.flag("hermitianImagesButton", on(m->hermitianImagesButton));
    w.real("msaInnerRadius", m->msaInnerRadius->value());
    w.real("msaOuterRadius", m->msaOuterRadius->value());
    w.flag("msaCentreMaskButton", on(m->msaCentreMaskButton));
    w.flag("msaCircularButton", on(m->msaCircularButton));
    w.real("msaCircularCenterX", m->msaCircularCenterX->value());
    w.real("msaCircularCenterY", m->msaCircularCenterY->value());
    w.real("msaCircularRadius", m->msaCircularRadius->value());
    w.flag("msaRectangleButton", on(m->msaRectangleButton));
    w.real("msaRectangleWidth", m->msaRectangleWidth->value());
    w.real("msaRectangleHeight", m->msaRectangleHeight->value());
    w.real("msaRectangleTopX", m->msaRectangleTopX->value());
    w.real("msaRectangleBottomX", m->msaRectangleBottomX->value());
    w.real("msaRectangleTopY", m->msaRectangleTopY->value());
    w.real("msaRectangleBottomY", m->msaRectangleBottomY->value());
    w.flag("msaModulationButton", on(m->msaModulationButton));
    w.flag("msaEuclidianButton", on(m->msaEuclidianButton));
    w.whole("msaEigenimagesBox", m->msaEigenimagesBox->spinner()->value());
    w.whole("msaIterationsBox", m->msaIterationsBox->spinner()->value());
    w.flag("classificationHACButton", on(m->classificationHACButton));
    w.flag("classificationKmeansButton", on(m->classificationKmeansButton));
    w.whole("classificationEigenimagesBox", m->classificationEigenimagesBox->spinner()->value());
    w.whole("classificationClassesBox", m->classificationClassesBox->spinner()->value());
    w.real("classAveragesFractionBox", m->classAveragesFractionBox->value());
    w.flag("automaskButton", on(m->automaskButton));
    w.real("automaskThreshold", m->automaskThreshold->value());
    w.flag("classAveragesRemoveButton", on(m->classAveragesRemoveButton));
    w.flag("classAveragesRemoveButton1", on(m->classAveragesRemoveButton1));
    w.whole("classAveragesRemoveButton1Box", m->classAveragesRemoveButton1Box->spinner()->value());
    w.flag("classAveragesRemoveButton2", on(m->classAveragesRemoveButton2));
    w.flag("classAveragesRemoveButton3", on(m->classAveragesRemoveButton3));
    w.real("classAveragesRemoveButton3Box", m->classAveragesRemoveButton3Box->value());
    if (p.ref) {
        w.real("alignClassAveragesShiftBox", m->alignClassAveragesShiftBox->value());
        w.real("alignClassAveragesAngleBox", m->alignClassAveragesAngleBox->value());
    } else {
        w.whole("msaClassificationNumber", m->msaClassificationNumberBox->spinner()->value());
    }
    w.flag("bandpassFilterClassAveragesButton", on(m->bandpassFilterClassAveragesButton));
    w.real("bandpassFilterClassAveragesLow", m->bandpassFilterClassAveragesLow->value());
    w.real("bandpassFilterClassAveragesHigh", m->bandpassFilterClassAveragesHigh->value());
    w.runName(runName);
    return w;
}

bool msaDump(int page, const std::string& runName) {
    if (!panes(page).all()) return false;
    const PageKeyWriter keys = msaDumpEntries(page, runName);
    if (!keys.unstorable().empty()) return storePageKeys(projectFile, keys);   // its alert names the field
    if (!writePageKeys(projectFile, keys.entries())) {
        alert(page, "Cannot update project file " + projectFile);
        return false;
    }
    if (loadButton) loadButton->activate();
    return true;
}

// ================================ the hand-off ================================

void msaAddHandlerToWizard(int page) {
    const Panes p = panes(page);
    if (!p.r) return;
    wizardCtrlError = false;
    wizardCtrlConfirm = true;
    wizardCtrlQuestion.clear();
    wizardCtrlFunction = p.r->wizardBox;
    if (!p.ref) {   // the aligned-particles page's block ends here
        wizardCtrlCancel = false;
        wizardCtrlInfo.clear();
    }
}

void msaDisallowContinueWizard(int page) {
    if (!panes(page).r) return;
    wizardCtrlError = false;
    wizardCtrlConfirm = false;
    wizardCtrlQuestion.clear();
    wizardCtrlCancel = true;
    wizardCtrlInfo = "**ERROR:\nFlow chart not completed.\nPlease finish all tasks before moving to the next page.\n\n";
    wizardCtrlFunction = nullptr;
}

void msaShowContinueWindow(int page) {
    const std::string last3D = projectFile.empty() ? std::string() : readProjectFile(projectFile, "0490_LAST_3D");
    const std::string finalName = projectFile.empty() ? std::string() : readProjectFile(projectFile, "0380_LAST_CLASSUMS_FINAL");
    int sx = 0, sy = 0, sw = 0, sh = 0;
    Fl::screen_work_area(sx, sy, sw, sh, Fl::event_x_root(), Fl::event_y_root());
    Fl_Group* const saved = Fl_Group::current();
    Fl_Group::current(nullptr);
    auto* window = new continueWindowClass(std::min(400, sw), 300);
    window->build(msaContinueChoices(page, !last3D.empty() && korvexFileExists(last3D), finalName));
    Fl_Group::current(saved);
    window->set_modal();
    window->show();
    if (iWindow) window->position(iWindow->x() + iWindow->w() - window->w() - 50, iWindow->y() + iWindow->h() - window->h() - 50);
}

// ================================ the load ================================

namespace {

// The stored run shown again (load-only): Run all first, then the step the run name stored.
bool replay(const Panes& p, const std::string& run) {
    Fl_Widget* runAll = p.m->msaClassificationRunAllButton;
    Fl_Widget* menu = p.m->msaClassificationReRunMenuButton;
    const bool remove = on(p.m->classAveragesRemoveButton);
    if (run == "msaANDclassify" || run == "removeOnly" || (!p.ref && run == "refine") || (p.ref && run == "removeClassify")) {
        if (!msaRunAll(p.page, run == "removeClassify" ? menu : runAll, true)) return false;
        // a run without the removal has no good class averages to show
        return !remove || msaRunRemoveOnly(p.page, menu, true);
    }
    if (run == "bandpassFilter") return msaRunAll(p.page, runAll, true) && msaRunBandpass(p.page, menu, true);
    // the final choice took the filtered class averages while the band-pass is on: their gallery
    // first, so that the marks and the source are those of the run
    if (run == "extractParticles")
        return msaRunAll(p.page, runAll, true) && msaRunBandpass(p.page, menu, true) && msaLoadExtracted(p.page);
    if (run == "useAllParticles")
        return msaRunAll(p.page, runAll, true) && msaRunBandpass(p.page, menu, true) && msaUseAllRun(p.page, true);
    return true;   // a run of another version: nothing to show
}

}  // namespace

bool msaLoadFromProjectFile(int page, bool valuesOnly) {
    const Panes p = panes(page);
    if (!p.all()) return false;
    MsaFilePane* l = p.l;
    MsaParameterPane* m = p.m;
    const PageKeyWriter layout = msaDumpEntries(page, "");
    PageKeyReader keys(projectFile, layout.entries());
    std::map<std::string, int> ordinal;
    for (std::size_t i = 0; i < layout.entries().size(); ++i) {
        const std::string& key = layout.entries()[i].first;
        ordinal[key.substr(12)] = static_cast<int>(i);   // "PAGE_nn_nnn_" and the widget name
    }
    const auto at = [&](const char* name) { return ordinal.at(name); };
    const auto need = [&](const char* name) { return keys.require(at(name)); };
    const auto whole = [&](const char* name) { return static_cast<double>(pageKeyReadWhole(keys.text(at(name))).value_or(0)); };
    const auto real = [&](const char* name) { return pageKeyReadReal(keys.text(at(name))).value_or(0.0); };
    const auto spinner = [&](const char* name, KorvexSpinner* s) {
        if (!need(name)) return false;
        s->spinner()->value(whole(name));
        s->spinner()->redraw();
        return true;
    };
    const auto field = [&](const char* name, Fl_Value_Input* f, bool integer) {
        if (!need(name)) return false;
        f->value(integer ? whole(name) : real(name));
        return true;
    };
    const auto button = [&](const char* name, Fl_Button* b) {
        b->value(keys.flag(at(name)) ? 1 : 0);
        if (b->active()) b->do_callback();
    };

    if (!valuesOnly && !need("title")) return false;
    std::vector<std::pair<const char*, KorvexInpFile*>> inputs;
    if (p.ref)
        inputs = {{"input3D", l->input3D}, {"inputClassAverages", l->inputClassAverages}, {"inputParticles", l->inputParticles},
                  {"inputOriginal", l->inputOriginal}};
    else
        inputs = {{"inputAlignedParticles", l->inputAlignedParticles}};
    for (const auto& [name, f] : inputs) {
        if (!need(name)) return false;
        if (!valuesOnly) f->text(keys.text(at(name)));
    }
    if (!need("mpiParallelisation")) return false;
    {
        Fl_Radio_Round_Button* b = keys.flag(at("mpiParallelisation")) ? l->mpiParallelisation : l->mpiSingle;
        b->setonly();
        b->do_callback();
    }
    if (!spinner("mpiNodes", l->mpiNodes)) return false;
    if (!need("mpiUseLocalFile")) return false;
    // the chosen button's callback: the "Yes" callback turns "Yes" on whatever was stored
    Fl_Radio_Round_Button* scratch = keys.flag(at("mpiUseLocalFile")) ? l->mpiUseLocalFile : l->mpiNoLocalFile;
    scratch->setonly();
    scratch->do_callback();
    if (on(l->mpiUseLocalFile) && !need("mpiLocalFileName")) return false;
    l->mpiLocalFileName->text(keys.text(at("mpiLocalFileName")));
    scratch->do_callback();

    if (p.ref && !spinner("msaClassificationNumberBox", m->msaClassificationNumberBox)) return false;
    if (!need("hermitianImagesButton")) return false;
    button("hermitianImagesButton", m->hermitianImagesButton);
    if (!field("msaInnerRadius", m->msaInnerRadius, false) || !field("msaOuterRadius", m->msaOuterRadius, false)) return false;
    button("msaCentreMaskButton", m->msaCentreMaskButton);
    m->msaCircularButton->value(keys.flag(at("msaCircularButton")) ? 1 : 0);
    if (!field("msaCircularCenterX", m->msaCircularCenterX, true) || !field("msaCircularCenterY", m->msaCircularCenterY, true) ||
        !field("msaCircularRadius", m->msaCircularRadius, false))
        return false;
    m->msaRectangleButton->value(keys.flag(at("msaRectangleButton")) ? 1 : 0);
    // the shape's fields shown and the mask drawn, once for the shape that alone is on
    if (m->msaCircularButton->active() && on(m->msaCircularButton) && !on(m->msaRectangleButton))
        m->msaCircularButton->do_callback();
    if (m->msaRectangleButton->active() && on(m->msaRectangleButton) && !on(m->msaCircularButton))
        m->msaRectangleButton->do_callback();
    for (const auto& [name, f] : std::initializer_list<std::pair<const char*, Fl_Value_Input*>>{
             {"msaRectangleWidth", m->msaRectangleWidth}, {"msaRectangleHeight", m->msaRectangleHeight},
             {"msaRectangleTopX", m->msaRectangleTopX}, {"msaRectangleBottomX", m->msaRectangleBottomX},
             {"msaRectangleTopY", m->msaRectangleTopY}, {"msaRectangleBottomY", m->msaRectangleBottomY}})
        if (!field(name, f, true)) return false;
    button("msaModulationButton", m->msaModulationButton);
    button("msaEuclidianButton", m->msaEuclidianButton);
    if (!spinner("msaEigenimagesBox", m->msaEigenimagesBox) || !spinner("msaIterationsBox", m->msaIterationsBox)) return false;
    button("classificationHACButton", m->classificationHACButton);
    button("classificationKmeansButton", m->classificationKmeansButton);
    if (!spinner("classificationEigenimagesBox", m->classificationEigenimagesBox) ||
        !spinner("classificationClassesBox", m->classificationClassesBox) ||
        !field("classAveragesFractionBox", m->classAveragesFractionBox, false))
        return false;
    button("automaskButton", m->automaskButton);
    if (!field("automaskThreshold", m->automaskThreshold, false)) return false;
    button("classAveragesRemoveButton", m->classAveragesRemoveButton);
    button("classAveragesRemoveButton1", m->classAveragesRemoveButton1);
    if (!spinner("classAveragesRemoveButton1Box", m->classAveragesRemoveButton1Box)) return false;
    button("classAveragesRemoveButton2", m->classAveragesRemoveButton2);
    button("classAveragesRemoveButton3", m->classAveragesRemoveButton3);
    // the sigma factor is a real (2.5 stays 2.5)
    if (!field("classAveragesRemoveButton3Box", m->classAveragesRemoveButton3Box, false)) return false;
    if (p.ref) {
        if (!field("alignClassAveragesShiftBox", m->alignClassAveragesShiftBox, false) ||
            !field("alignClassAveragesAngleBox", m->alignClassAveragesAngleBox, false))
            return false;
    } else {
        if (!need("msaClassificationNumber")) return false;
        if (!valuesOnly) spinner("msaClassificationNumber", m->msaClassificationNumberBox);
    }
    button("bandpassFilterClassAveragesButton", m->bandpassFilterClassAveragesButton);
    if (!field("bandpassFilterClassAveragesLow", m->bandpassFilterClassAveragesLow, false) ||
        !field("bandpassFilterClassAveragesHigh", m->bandpassFilterClassAveragesHigh, false))
        return false;
    redrawWindow();
    if (valuesOnly) return true;
    const std::string run = keys.text(at("runButtonName"));
    if (run.empty()) return false;
    return replay(p, run);
}
