#include "pages/msa/msa_run.h"

#include "pages/common/brenvik_struct.h"
#include "pages/common/kept_results.h"
#include "pages/common/marker_file.h"
#include "pages/common/msa_final.h"
#include "pages/msa/velquist_struct.h"
#include "store/project_file.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/file_checks.h"
#include "viewers/image_header.h"

#include <memory>

namespace {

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
        // What the page keeps for its tabs, shown or not, is checked before the replay shows any.
        keptResultsWhole(projectFile, page, msarun::resultKeys());
    }
    ~Replay() { replayPage = saved_; }
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;
    int saved_;
};

void call(const std::function<void()>& f) {
    if (f) f();
}

// What every step of a run speaks to: the page and the shell.
struct Run {
    const MsaPagePort& port;
    const RunServices& services;

    void alert(const std::string& message) const {
        if (replayPage == port.page && toldRewritten) return;
        if (services.alert) services.alert(message);
    }
    void popup(const std::string& message) const {
        if (services.popup) services.popup(message);
    }
    void redraw() const { call(port.redraw); }
    MsaRunSettings settings() const { return port.settings ? port.settings() : MsaRunSettings{}; }
    std::string number() const { return port.msaNumber ? port.msaNumber() : std::string(); }
    std::string output(MsaOutput o) const { return port.output ? port.output(o) : std::string(); }
    void setOutput(MsaOutput o, const std::string& name) const {
        if (port.setOutput) port.setOutput(o, name);
    }
    void clearTab(MsaTab t) const {
        if (port.clearTab) port.clearTab(t);
    }
    void selectTab(MsaTab t) const {
        if (port.selectTab) port.selectTab(t);
    }
    void setMarkable(MsaTab t) const {
        if (port.setMarkable) port.setMarkable(t);
    }
    void beforeFinal(MsaTab t) const {
        if (port.beforeFinal) port.beforeFinal(t);
    }
    void setSelectionActive(bool on) const {
        if (port.setSelectionActive) port.setSelectionActive(on);
    }

    // The pair a project key names, when it exists.
    std::string existingPair(const char* key) const {
        if (replayPage != 0) {
            const KeptResult kept = keptResult(projectFile, replayPage, key);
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

    // The page dump of a good run, with the page's copies of the result keys.
    bool dumpAndKeep(const char* run) const {
        if (!port.dump || !port.dump(run)) return false;
        if (keepResults(projectFile, port.page, msarun::resultKeys())) return true;
        alert("Cannot update project file " + projectFile);
        return false;
    }

    // The gallery of `name` in the emptied tab; false, after `message` with the name, when the pair
    // does not exist; `valid` tells whether the gallery read the pair's header.
    bool resultGallery(MsaTab tab, const std::string& name, const std::string& title, const std::string& message,
                       bool& valid) const {
        clearTab(tab);
        valid = false;
        if (!korvexFileExists(name)) {
            if (!message.empty()) alert(message + name);
            return false;
        }
        valid = port.showGallery && port.showGallery(tab, name, title);
        return true;
    }

    // The output fields from the result keys: each field the pair its key names when that exists.
    void updateOutputNames() const {
        const struct {
            MsaOutput field;
            const char* key;
        } rows[] = {
            {MsaOutput::moved, "0320_LAST_PARTICLES_MOVED"},
            {MsaOutput::eigenimages, "0340_LAST_EIGENIMAGES"},
            {MsaOutput::all, "0350_LAST_CLASSUMS_ALL"},
            {MsaOutput::afterRemove, "0370_LAST_CLASSUMS_GOOD"},
        };
        for (const auto& row : rows) setOutput(row.field, existingPair(row.key));
    }

    // No run of this page's number replaces the files another MSA page keeps as its results;
    // false after the alert.
    bool numberFree() const {
        const std::string refusal = msaNumberRefusal(projectFile, port.page, number(), iPrefix + msaRunAppendix(number()));
        if (refusal.empty()) return true;
        alert(refusal);
        return false;
    }

    // The page's press: a failed press of the refinement page removes its run name, so that the
    // page can no longer be loaded (not after the band-pass); its parameters stay. A press that
    // ended without results on the aligned-particles page no longer holds the page.
    bool press(PageRunSteps& steps, const RunButtonPort& button, bool loadOnly, bool forgetOnFailure) const {
        steps.page = port.page;
        if (!steps.refused) steps.refused = [this](const std::string& message) { alert(message); };
        if (forgetOnFailure && port.refinement) steps.failureEntries = {"runButtonName"};
        if (!port.refinement)
            steps.emptied = [&p = port] {
                if (p.selectionActive && p.selectionActive()) return;
                call(p.releasePage);
            };
        // The page's files carry its MSA number, so that no other MSA page's run replaces them.
        for (ProgramStep& program : steps.programs) program.prefixAppendix = msaRunAppendix(number());
        if (!loadOnly)
            steps.check = [this, own = std::move(steps.check)] { return numberFree() && (!own || own()); };
        const Replay replay(port.page, loadOnly);
        return runPageCycle(steps, button, loadOnly, services);
    }
};

ProgramStep program(const char* run, const char* name, std::function<std::string(ProgramLists&)> answers) {
    ProgramStep s;
    s.run = run;
    s.build = [name, answers = std::move(answers)](ProgramLists& lists) {
        lists.command = {"zuno", name};
        return answers(lists);
    };
    return s;
}

// The current class averages: the filtered ones while their gallery is shown with the band-pass
// on, else the good ones with the removal on, else all; the tab whose gallery holds the marks.
struct FinalSource {
    std::string name;
    MsaTab tab = MsaTab::all;
};

struct SourceKey {
    const char* key;
    const char* message;
    MsaTab tab;
};

SourceKey finalSourceKey(const MsaPagePort& port) {
    const MsaRunSettings s = port.settings ? port.settings() : MsaRunSettings{};
    if (s.bandpass && port.holdsGallery && port.holdsGallery(MsaTab::filtered))
        return {"0375_LAST_CLASSUMS_FILT", "Last classums after band-pass filter file not found.", MsaTab::filtered};
    if (s.remove)
        return {"0370_LAST_CLASSUMS_GOOD", "Last good class averages after tolvane file not found.", MsaTab::afterRemove};
    return {"0350_LAST_CLASSUMS_ALL", "Class averages file not found.", MsaTab::all};
}

bool finalSource(const Run& run, FinalSource& src) {
    const SourceKey k = finalSourceKey(run.port);
    src.tab = k.tab;
    src.name = run.existingPair(k.key);
    if (!src.name.empty()) return true;
    run.alert(k.message);
    return false;
}

// The marks of the source tab's gallery; none, after the alert, when it has gone since.
std::optional<std::vector<int>> marksOf(const Run& run, const FinalSource& src) {
    std::optional<std::vector<int>> marks = run.port.marks ? run.port.marks(src.tab) : std::nullopt;
    if (!marks) run.alert("INTERNAL ERROR: Gallery not accessible.\n");
    return marks;
}

// The final tab on the final pair, the source gallery kept markable; false after `message`.
bool showFinal(const Run& run, const FinalSource& src, const std::string& finalName, const char* title,
               const char* message, bool& valid) {
    run.setOutput(MsaOutput::final, finalName);
    if (!run.resultGallery(MsaTab::final, finalName, title, message, valid)) return false;
    run.setMarkable(src.tab);
    run.selectTab(MsaTab::final);
    run.redraw();
    return true;
}

bool handOver(const Run& run, const std::string& finalName) {
    if (msaHandOver(projectFile, finalName)) return true;
    run.alert("Cannot update project file " + projectFile);
    return false;
}

}  // namespace

namespace msarun {

const std::vector<std::string>& resultKeys() {
    return msaResultKeys();
}

void showLiveEigenimages(const MsaPagePort& port) {
    if (projectFile.empty()) return;
    const std::string name = readProjectFile(projectFile, "0340_LAST_EIGENIMAGES");
    if (!korvexFileExists(name)) return;
    {
        ReadHeader h(name, 1);   // a half-written header waits for the next rewrite
        if (!h.file || !h.file->valid || headerInt(*h.file, 1, 13) <= 0 || headerInt(*h.file, 1, 14) <= 0) return;
    }
    const RunServices none;
    const Run run{port, none};
    bool valid = false;
    if (!run.resultGallery(MsaTab::eigenimages, name, "MSA eigenimages", "", valid)) return;
    run.selectTab(MsaTab::eigenimages);
    run.redraw();
}

// ================================ Run all ================================

bool runAll(const MsaPagePort& port, bool reclassify, const RunButtonPort& button, bool loadOnly,
            const RunServices& services) {
    const Run run{port, services};
    const bool ref = port.refinement;
    const bool velquist = ref && !reclassify;
    auto hermitianName = std::make_shared<std::string>();
    auto kmeans = std::make_shared<long>(0);

    PageRunSteps steps;
    steps.check = [=, &run] {
        const MsaRunSettings s = run.settings();
        if (ref) {
            if (s.input.empty()) {
                run.popup("\nPlease browse for the input file with prepared particle images.\n\n");
                return false;
            }
            if (s.original.empty()) {
                run.popup("\nPlease browse for the input file with original (non-moved) particle images.\n\n");
                return false;
            }
        } else if (s.input.empty()) {
            run.popup("\nPlease browse for the input file with aligned particle images.\n\n");
            return false;
        }
        if (reclassify && s.hermitian) {
            *hermitianName = readProjectFile(projectFile, "0335_LAST_HERMITIAN");
            if (!korvexFileExists(*hermitianName)) {
                run.alert("Error opening file containing the hermitian images: " + *hermitianName);
                return false;
            }
        }
        // In a job brenvik would take the moved particles of an earlier run (or none).
        if (velquist && !loadOnly && currentRunMode() != RunMode::Interactive) {
            run.alert("The refinement needs velquist's moved particles before brenvik can start.\n"
                      "Please run it in the Interactive mode.");
            return false;
        }
        if (s.kmeans) {
            if (!ref) {
                *kmeans = msaKMeansCount(s.classes, 0, false);
            } else {
                const std::optional<long> following = run.port.imagesFollowing ? run.port.imagesFollowing() : std::nullopt;
                if (!following) {
                    run.alert("Error reading KORVEX header file: " + s.input);
                    return false;
                }
                *kmeans = msaKMeansCount(s.classes, *following + 1, true);
            }
        }
        return true;
    };
    steps.clear = [ref, &run] {
        call(run.port.clearPrintOut);
        for (MsaOutput f : {MsaOutput::eigenimages, MsaOutput::all, MsaOutput::moved, MsaOutput::final}) run.setOutput(f, "");
        for (MsaTab t : {MsaTab::moved, MsaTab::eigenimages, MsaTab::all, MsaTab::afterRemove, MsaTab::filtered, MsaTab::final})
            if (ref || t != MsaTab::moved) run.clearTab(t);
        if (run.port.hideTab) run.port.hideTab(MsaTab::afterRemove);
        run.setSelectionActive(false);
        run.redraw();
    };
    if (velquist) {
        steps.programs.push_back(program("msaANDclassify", "velquist", [&run](ProgramLists& lists) {
            const MsaRunSettings s = run.settings();
            const MsaVelquistInputs in = run.port.velquistInputs ? run.port.velquistInputs() : MsaVelquistInputs{};
            lists.answers = msaVelquistAnswers(s, in, velquistValues(), brenvikValues());
            return std::string();
        }));
    }
    ProgramStep brenvik = program(reclassify ? "removeClassify" : "msaANDclassify", "brenvik", [=, &run](ProgramLists& lists) {
        const MsaRunSettings s = run.settings();
        std::string particles = s.input;
        if (velquist) {
            particles = readProjectFile(projectFile, "0320_LAST_PARTICLES_MOVED");
            if (!korvexFileExists(particles)) return std::string("Moved particles file does not exist.");
            run.setOutput(MsaOutput::moved, particles);
        }
        lists.answers = msaBrenvikAnswers(s, run.number(), reclassify, particles, *hermitianName, *kmeans, brenvikValues());
        return std::string();
    });
    // A re-classification projects on the last eigenimages: their key stays, and they do not change.
    brenvik.before = [reclassify, &run](const PressState& state) {
        if (state.jobId == 0 && !reclassify) {
            reduceProjectFile(projectFile, "0340_LAST_EIGENIMAGES");
            call(run.port.armWatcher);
        }
        return true;
    };
    brenvik.after = [&run](const PressState&) {
        call(run.port.stopWatcher);
        return AfterRun::next;
    };
    steps.programs.push_back(brenvik);
    steps.store = [reclassify, ref, &run] { return run.dumpAndKeep(reclassify && ref ? "removeClassify" : "msaANDclassify"); };
    steps.abort = [&run] { call(run.port.stopWatcher); };
    steps.failed = [&run](const std::string&) { call(run.port.stopWatcher); };
    steps.show = [=, &run, &button] {
        run.updateOutputNames();
        bool read = true;
        const auto gallery = [&](MsaTab tab, MsaOutput field, const char* title, const char* message) {
            bool valid = false;
            const bool shown = run.resultGallery(tab, run.output(field), title, message, valid);
            if (shown) read = read && valid;
            return shown;
        };
        if (ref && !gallery(MsaTab::moved, MsaOutput::moved, "Moved particles", "Error opening moved particles file: "))
            return false;
        if (!gallery(MsaTab::eigenimages, MsaOutput::eigenimages, "MSA eigenimages", "Error opening MSA eigenimages file: "))
            return false;
        if (!gallery(MsaTab::all, MsaOutput::all, "All class averages", "Error opening all class averages file: "))
            return false;
        run.setMarkable(MsaTab::all);
        run.selectTab(MsaTab::all);
        // A failed removal fails the run: its tab would show an older pair.
        if (run.settings().remove && !removal(run.port, button, loadOnly, run.services)) return false;
        call(run.port.removalSwitched);
        run.setSelectionActive(true);
        // the final class averages of an earlier classification are no longer handed over
        if (!loadOnly) msaDropHandOver(projectFile);
        call(ref ? run.port.handOff : run.port.holdPage);
        run.redraw();
        return read;
    };
    return run.press(steps, button, loadOnly, true);
}

// ================================ removal ================================

bool removal(const MsaPagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services) {
    const Run run{port, services};
    auto input = std::make_shared<std::string>();
    PageRunSteps steps;
    steps.check = [=, &run] {
        if (run.port.refinement && run.settings().input.empty()) {
            run.popup("\nPlease browse for micrograph file to be processed.\n\n");
            return false;
        }
        // tolvane would be typed an empty name and fail on it
        *input = run.existingPair("0350_LAST_CLASSUMS_ALL");
        if (!input->empty()) return true;
        run.alert("Class averages file not found.");
        return false;
    };
    steps.clear = [&run] {
        run.setOutput(MsaOutput::final, "");
        run.clearTab(MsaTab::afterRemove);
        run.clearTab(MsaTab::final);
        run.redraw();
    };
    ProgramStep tolvane = program("removeOnly", "tolvane", [=, &run](ProgramLists& lists) {
        lists.answers = msaanswers::removal(run.settings(), run.number(), *input);
        return std::string();
    });
    tolvane.recorded = !port.refinement;   // the refinement page runs it at once
    steps.programs = {tolvane};
    steps.store = [&run] { return run.dumpAndKeep("removeOnly"); };
    steps.show = [loadOnly, &run] {
        run.beforeFinal(MsaTab::afterRemove);
        run.updateOutputNames();
        bool valid = false;
        if (!run.resultGallery(MsaTab::afterRemove, run.output(MsaOutput::afterRemove), "Class averages after remove",
                               "Error opening class averages after remove file: ", valid))
            return false;
        run.setMarkable(MsaTab::afterRemove);
        run.selectTab(MsaTab::afterRemove);
        run.setSelectionActive(true);
        if (!loadOnly) msaDropHandOver(projectFile);
        run.redraw();
        return valid;
    };
    return run.press(steps, button, loadOnly, true);
}

// ================================ band-pass ================================

bool bandpass(const MsaPagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services) {
    const Run run{port, services};
    if (!run.settings().bandpass) return true;
    auto input = std::make_shared<std::string>();
    PageRunSteps steps;
    steps.check = [=, &run] {
        const bool remove = run.settings().remove;
        *input = run.existingPair(remove ? "0370_LAST_CLASSUMS_GOOD" : "0360_LAST_CLASSUMS_ALIGNED");
        if (!input->empty()) return true;
        run.alert(remove ? "Good class averages after tolvane file not found." : "Last aligned class averages file not found.");
        return false;
    };
    steps.clear = [&run] {
        run.clearTab(MsaTab::filtered);
        run.clearTab(MsaTab::final);
        run.redraw();
    };
    steps.programs = {program("bandpassFilter", "brenvik", [=, &run](ProgramLists& lists) {
        lists.answers = msaanswers::filter(run.settings(), *input);
        return std::string();
    })};
    steps.store = [&run] { return run.dumpAndKeep("bandpassFilter"); };
    steps.show = [&run] {
        const std::string filtered = run.existingPair("0375_LAST_CLASSUMS_FILT");
        if (filtered.empty()) {
            run.alert("Last classums after band-pass filter file not found.");
            return false;
        }
        bool valid = false;
        const bool shown = run.resultGallery(MsaTab::filtered, filtered, "Class averages after band-pass filter", "", valid);
        run.beforeFinal(MsaTab::filtered);
        run.setMarkable(MsaTab::filtered);
        run.selectTab(MsaTab::filtered);
        run.setSelectionActive(true);
        call(run.port.bandpassDone);
        run.redraw();
        return shown && valid;
    };
    return run.press(steps, button, loadOnly, false);
}

// ================================ the re-run menu ================================

bool reRun(const MsaPagePort& port, int item, const RunButtonPort& button, const RunServices& services) {
    // The band-pass follows a step run now, not one recorded into a job (its results are not there yet).
    const bool interactive = currentRunMode() == RunMode::Interactive;
    switch (item) {
    case 0:
        return runAll(port, true, button, false, services) && (!interactive || bandpass(port, button, false, services));
    case 1:
        return removal(port, button, false, services) && (!interactive || bandpass(port, button, false, services));
    case 2: return bandpass(port, button, false, services);
    default: return false;
    }
}

// ================================ the final class averages ================================

bool extract(const MsaPagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services) {
    const Run run{port, services};
    auto src = std::make_shared<FinalSource>();
    auto marker = std::make_shared<std::string>();
    auto text = std::make_shared<std::string>();
    std::shared_ptr<RunMarkerFile> runMarker;   // the run's marker, gone with the press
    const std::string finalName = msaFinalName(iPrefix, run.number(), brenvikValues());

    PageRunSteps steps;
    steps.check = [=, &run, &runMarker] {
        if (!finalSource(run, *src)) return false;
        const std::optional<std::vector<int>> marks = marksOf(run, *src);
        if (!marks) return false;
        if (loadOnly) return true;
        *marker = markerFileName(src->name);
        if (marks->empty()) {
            run.alert("No particles selected for extraction.\n");
            return false;
        }
        // plintor would copy the images of an older list
        *text = msaMarkerText(*marks);
        runMarker = std::make_shared<RunMarkerFile>(*marker);
        if (!runMarker->write(*text)) {
            run.alert("Error opening file: " + *marker);
            return false;
        }
        return true;
    };
    steps.clear = [&run] {
        run.setOutput(MsaOutput::final, "");
        run.clearTab(MsaTab::final);
        run.redraw();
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
    steps.abort = [&run] {
        const std::string source = run.port.refinement ? run.existingPair(finalSourceKey(run.port).key) : std::string();
        if (!source.empty()) removeMarkerFile(markerFileName(source));
    };
    steps.store = [=, &run] {
        if (!run.port.dump || !run.port.dump("extractParticles")) return false;
        // the marks of the page's Load, under its own name
        const std::string kept = keptMarkerFileName(src->name, run.port.page);
        if (!writeMarkerFile(kept, *text)) run.alert("Error writing to file: " + kept);
        return true;
    };
    steps.show = [=, &run] {
        // no keys for a final pair that is not there
        if (!korvexFileExists(finalName)) {
            run.alert("Error opening file: " + finalName);
            return false;
        }
        if (!handOver(run, finalName)) return false;
        bool valid = false;
        const bool shown = showFinal(run, *src, finalName, "Extracted final class averages", "Error opening file: ", valid);
        if (shown && !run.port.refinement) call(run.port.handOff);
        return shown && valid;
    };
    return run.press(steps, button, loadOnly, true);
}

bool useAll(const MsaPagePort& port, bool loadOnly, const RunServices& services) {
    const Run run{port, services};
    const Replay replay(port.page, loadOnly);
    FinalSource src;
    if (!loadOnly && !run.numberFree()) return false;
    if (!finalSource(run, src)) return false;
    const std::string finalName = msaFinalName(iPrefix, run.number(), brenvikValues());
    run.setOutput(MsaOutput::final, "");
    run.clearTab(MsaTab::final);
    if (!loadOnly) {
        std::string error;
        if (!msaCopyPair(src.name, finalName, error)) {
            run.alert(error);
            return false;
        }
        if (port.printOut) port.printOut(msaUseAllText(true, false, src.name, finalName));
        if (!port.dump || !port.dump("useAllParticles") || !handOver(run, finalName)) return false;
    }
    bool valid = false;
    const bool shown = showFinal(run, src, finalName, "Selected references", "Error opening selected references file: ", valid);
    if (shown && (!port.refinement || valid)) call(port.handOff);
    return shown && valid;
}

bool loadExtracted(const MsaPagePort& port, const RunServices& services) {
    const Run run{port, services};
    const Replay replay(port.page, true);
    FinalSource src;
    if (!finalSource(run, src)) return false;
    if (!marksOf(run, src)) return false;
    std::string marker, text;
    if (const FileFault fault = readKeptMarks(src.name, port.page, marker, text); fault != FileFault::none) {
        run.alert(fault == FileFault::missing ? "The marker plt file does not exist:\n" + shownValue(marker)
                                              : markerReadAlert(marker, fault));
        return false;
    }
    if (port.restoreMarks) port.restoreMarks(src.tab, msaMarkerLocations(text));
    return extract(port, RunButtonPort{}, true, services);
}

}  // namespace msarun
