/*
 * Carries out the page's runs through a port of callbacks, without touching a widget itself. The
 * public functions wrap the port and the services in a short-lived Runs, whose methods fill a
 * PageRunSteps with checks, clearing, programs, storing and showing, and pass it to runPageCycle.
 * What the check finds reaches the later steps through shared pointers, and results are found by
 * project-file keys. The show of the main run or of the refinement can start the removal as a
 * nested press, and the main run can add the band-pass. The final class averages come from
 * extracting the marked ones or copying all, and showFinal presents both. A Load takes the same
 * path with a replay counter raised, which turns the key lookups to the page's kept copies.
 */
#include "pages/msa1/msa1_run.h"

#include "pages/common/brenvik_struct.h"
#include "pages/common/kept_results.h"
#include "pages/common/marker_file.h"
#include "pages/common/msa_final.h"
#include "pages/common/prep_pages.h"
#include "store/project_file.h"
#include "shell/globals.h"
#include "shell/job_scripts.h"
#include "shell/file_checks.h"
#include "viewers/image_header.h"

#include <memory>

namespace {

constexpr int kPage = 14;

// While a Load replays the stored runs, the results are the page's own kept copies of the keys
// (the later MSA pages write the same keys); one whose pair was rewritten since is told once and
// ends the replay without the alerts that would follow it.
int replaying = 0;
// Once set, Runs::alert stays silent for the rest of the replay.
bool toldRewritten = false;

// Presses nest: a replayed main run may show the removal, which opens a Replay of its own. Only
// the outermost one, taking the counter from 0 to 1, clears the flag, so a message given in an
// inner run is not followed by others from the outer one. With `on` false the object does nothing.
struct Replay {
    explicit Replay(bool on) : on_(on) {
        if (on_ && replaying++ == 0) toldRewritten = false;
    }
    ~Replay() {
        if (on_) --replaying;
    }
    // A copy would lower the counter a second time when it is destroyed.
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;
    bool on_;
};

// A step the port leaves unset is skipped, so a caller can supply just the part of the port it
// needs.
void call(const std::function<void()>& f) {
    if (f) f();
}

// The two 3D pages after the page take their input again after a good show.
const std::vector<int>& resetBits() {
    // With page 14 these are pages 15 and 16. The list is static because a reference to it is
    // returned.
    static const std::vector<int> bits = {kPage + 1, kPage + 2};
    return bits;
}

// One call of the page's runs: the port and the shell's services, with the page's steps on them.
struct Runs {
    // Both are references, and the steps built below capture `this`, while the public functions
    // create Runs as a temporary or a local. The steps must therefore not be used after
    // runPageCycle has returned.
    const Msa1PagePort& port;
    const RunServices& services;

    // Reads the page anew on each call, so two calls within one run can differ if a widget was
    // changed in between. Steps that need one consistent picture keep the result in a local.
    Msa1Settings settings() const { return port.settings ? port.settings() : Msa1Settings{}; }
    std::string output(Msa1Output o) const { return port.output ? port.output(o) : std::string(); }
    void setOutput(Msa1Output o, const std::string& name) const {
        if (port.setOutput) port.setOutput(o, name);
    }
    void clearTab(Msa1ResultTab t) const {
        if (port.clearTab) port.clearTab(t);
    }
    void selectTab(Msa1ResultTab t) const {
        if (port.selectTab) port.selectTab(t);
    }
    void setMarkable(Msa1ResultTab t) const {
        if (port.setMarkable) port.setMarkable(t);
    }
    void setSelectionActive(bool on) const {
        if (port.setSelectionActive) port.setSelectionActive(on);
    }
    void runsDone(bool alignment, bool classification) const {
        if (port.runsDone) port.runsDone(alignment, classification);
    }

    void alert(const std::string& message) const {
        if (replaying > 0 && toldRewritten) return;
        if (services.alert) services.alert(message);
    }
    void popup(const std::string& message) const {
        if (services.popup) services.popup(message);
    }

    bool dumpAndKeep(const char* run) const {
        // The keys are kept only after the page's entries are stored. A failed dump ends the step
        // here without a message from this method.
        if (!port.dump || !port.dump(run)) return false;
        if (keepResults(projectFile, kPage, msa1ResultKeys())) return true;
        alert("Cannot update project file");
        return false;
    }

    // A result tab: emptied, then the gallery of `file` over it. Not shown (false), after the
    // message with the name, when the pair does not exist; `read` tells whether its header was read.
    bool showTab(Msa1ResultTab tab, const std::string& file, const char* title, const std::string& message,
                 bool* read = nullptr) const {
        // Emptied before the file is looked for, so that a missing pair leaves an empty tab and
        // not the gallery of an earlier run.
        clearTab(tab);
        if (!korvexFileExists(file)) {
            alert(message + file);
            return false;
        }
        // A header that cannot be read is not a failure of this method. Callers stop at once on a
        // missing file, but with an unread header most of them finish the page's display first and
        // only then report failure.
        const bool valid = port.showGallery && port.showGallery(tab, file, title);
        if (read) *read = valid;
        return true;
    }

    // The name of the pair the project-file key names, when that pair exists.
    std::string existingPair(const char* key) const {
        // During a replay the kept copy decides: an unchanged pair gives its kept name, a
        // rewritten one gives an empty name after the message. Any other state falls through to
        // the project file's own key, as in a normal run.
        if (replaying > 0) {
            const KeptResult kept = keptResult(projectFile, kPage, key);
            if (kept.state == KeptResult::same) return kept.name;
            if (kept.state == KeptResult::rewritten) {
                alert(kept.message);
                // Set after the alert, because alert() is silent once the flag is on and would
                // swallow this very message.
                toldRewritten = true;
                return {};
            }
        }
        // A key that names a pair no longer on disk gives an empty name, so callers have one test
        // for both cases.
        const std::string value = readProjectFile(projectFile, key);
        return korvexFileExists(value) ? value : std::string();
    }

    // The end of a good classification, refinement, removal or band-pass: the earlier final class
    // averages are no longer handed over (not after the band-pass, nor when Load shows a stored run
    // again: the hand-over it stored stays), and the page is held until the final ones are chosen.
    bool holdForFinalChoice(bool dropKeys) const {
        // Returns true in all cases so that a show step can end with it directly.
        if (dropKeys) msaDropHandOver(projectFile);
        call(port.holdPage);
        return true;
    }

    // The class averages a run takes; false after the source's alert when its key names no pair.
    bool sourcePair(const Msa1Source& source, std::string& name) const {
        // `name` is overwritten on failure as well and is then empty.
        name = existingPair(source.key);
        if (!name.empty()) return true;
        alert(source.message);
        return false;
    }

    // The images following the first of the input's first header record; false, after the alert,
    // when the field holds none.
    bool imagesFollowing(long& ifol) const {
        const std::optional<long> n = port.imagesFollowing ? port.imagesFollowing() : std::nullopt;
        if (!n) {
            alert("Error reading KORVEX header file: " + settings().input);
            return false;
        }
        // Written only on success, so the caller's value is untouched after the alert.
        ifol = *n;
        return true;
    }

    // The page's own press steps: the prefix, the failure rule of the page, and the press.
    bool press(PageRunSteps& steps, const RunButtonPort& button, bool loadOnly) const {
        steps.page = kPage;
        steps.resetPages = resetBits();
        // A handler the caller has already set is kept.
        if (!steps.refused) steps.refused = [this](const std::string& message) { alert(message); };
        applyPrepPage(*prepPage(kPage), steps, [this] { return settings().input; }, services);
        // A run that ended without results leaves nothing to choose the final class averages
        // from: the page is no longer held.
        steps.emptied = [this] {
            // If class averages can still be chosen from, the page stays held. Without a
            // selectionActive in the port the page is released.
            if (!port.selectionActive || !port.selectionActive()) call(port.releasePage);
        };
        // The page's files carry its own name part, so that no later MSA page's run replaces them.
        for (ProgramStep& program : steps.programs) program.prefixAppendix = msa1RunAppendix();
        // Has to live until runPageCycle returns: the check and show steps look their pairs up
        // while the cycle runs and must find the counter raised.
        const Replay replay(loadOnly);
        return runPageCycle(steps, button, loadOnly, services);
    }

    // The current class averages and the marks of the gallery holding them (none: no markable
    // gallery); false after the alert.
    bool currentClassAverages(std::string& name, std::optional<std::vector<int>>& marks) const {
        const Msa1Settings s = settings();
        // The band-pass, removal and alignment switches pick both the key and the tab. The marks
        // are read from the tab of that same source, so their locations belong to the file that is
        // named.
        const Msa1Source src = msa1FinalSource(s.bandpass, s.remove, s.align);
        if (!sourcePair(src, name)) return false;
        marks = port.marks ? port.marks(static_cast<Msa1ResultTab>(src.tab)) : std::nullopt;
        return true;
    }

    // The final tab: the gallery of the final name, markable the one after the removal, the
    // warning off when its header was read.
    bool showFinal(const char* title, const char* message) const {
        bool read = false;
        if (!showTab(Msa1ResultTab::final, output(Msa1Output::final), title, message, &read)) return false;
        setMarkable(Msa1ResultTab::afterRemove);
        selectTab(Msa1ResultTab::final);
        call(port.tabsChanged);
        // The tab is shown even when the header could not be read, but the page then stays held,
        // as no usable final class averages have been confirmed.
        if (!read) return false;
        call(port.releasePage);
        return true;
    }

    bool handOver(const std::string& finalName) const {
        if (msaHandOver(projectFile, finalName)) return true;
        alert("Cannot update project file");
        return false;
    }

    bool runAll(bool reclassify, const RunButtonPort& button, bool loadOnly) const;
    bool refine(const RunButtonPort& button, bool loadOnly) const;
    bool removal(const RunButtonPort& button, bool loadOnly) const;
    bool bandpass(const RunButtonPort& button, bool loadOnly) const;
    bool extract(const RunButtonPort& button, bool loadOnly) const;
};

// `directory` and `name` are kept as plain pointers until the step is built, so they have to
// outlive it; the callers pass string literals. `answers` is called at the build and not here,
// which lets it use names that the check step has only found by then.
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

// ================================ the MSA and classification run ================================

bool Runs::runAll(bool reclassify, const RunButtonPort& button, bool loadOnly) const {
    // The steps capture by value, so a plain local would give each one its own copy. Through the
    // shared pointers the answers see what the check has filled in.
    auto hermitianName = std::make_shared<std::string>();
    auto ifol = std::make_shared<long>(0);

    PageRunSteps steps;
    steps.check = [=, this] {
        const Msa1Settings s = settings();
        // Only a re-classification needs the hermitian images to be there beforehand, so the full
        // run does not look for them.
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
        // The image count is read for K-means only; for the other method it stays 0.
        return !s.kmeans || imagesFollowing(*ifol);
    };
    steps.clear = [=, this] {
        // No choice of final class averages is possible while the old galleries go away. The show
        // step allows it again.
        setSelectionActive(false);
        call(port.clearPrintOut);
        // A re-classification leaves the field and the tab of the eigenimages as they are, since
        // it works on them; everything derived from the classification is emptied in both cases.
        if (!reclassify) setOutput(Msa1Output::eigenimages, "");
        for (Msa1Output o : {Msa1Output::all, Msa1Output::aligned, Msa1Output::moved, Msa1Output::afterRemove,
                             Msa1Output::final})
            setOutput(o, "");
        if (!reclassify) clearTab(Msa1ResultTab::eigenimages);
        for (Msa1ResultTab t : {Msa1ResultTab::all, Msa1ResultTab::aligned, Msa1ResultTab::afterRemove, Msa1ResultTab::filtered, Msa1ResultTab::moved})
            clearTab(t);
        call(port.hideAllGalleries);
        call(port.redraw);
    };
    ProgramStep brenvik = program("runAll", "zuno", "brenvik", [=, this] {
        return msa1MainAnswers(settings(), reclassify, *hermitianName, *ifol, brenvikValues());
    });
    // A re-classification projects on the last eigenimages: their key stays, and they do not change.
    brenvik.before = [reclassify, this](const PressState&) {
        // The old key is taken out before the watcher starts, so that the live view does not
        // present the last run's eigenimages as this run's. In the other run modes no watcher is
        // armed.
        if (currentRunMode() == RunMode::Interactive && !reclassify) {
            reduceProjectFile(projectFile, "0340_LAST_EIGENIMAGES");
            call(port.armWatcher);
        }
        return true;
    };
    brenvik.after = [this](const PressState&) {
        call(port.stopWatcher);
        return AfterRun::next;
    };
    steps.programs = {brenvik};
    steps.store = [this] { return dumpAndKeep("runAll"); };
    // The watcher has to be stopped on each way out of the run: after the program, on an abort and
    // on a failure.
    steps.abort = [this] { call(port.stopWatcher); };
    steps.failed = [this](const std::string&) { call(port.stopWatcher); };
    steps.show = [=, this] {
        const Msa1Settings s = settings();
        struct Result {
            const char* key;
            bool wanted;
            const char* message;
            Msa1Output field;
        };
        const Result results[] = {
            {"0340_LAST_EIGENIMAGES", true, "Last eigenimages file not found.", Msa1Output::eigenimages},
            {"0350_LAST_CLASSUMS_ALL", true, "Last classums file not found.", Msa1Output::all},
            {"0360_LAST_CLASSUMS_ALIGNED", s.align, "Last aligned class averages file not found.", Msa1Output::aligned},
            {"0320_LAST_PARTICLES_MOVED", s.align, "Last moved particles file not found.", Msa1Output::moved},
        };
        // All names are looked up and put in their fields before the first gallery opens. Without
        // alignment only the first two rows apply; a missing pair ends the show and leaves the
        // fields of the earlier rows filled.
        for (const Result& res : results) {
            if (!res.wanted) continue;
            const std::string name = existingPair(res.key);
            if (name.empty()) {
                alert(res.message);
                return false;
            }
            setOutput(res.field, name);
        }
        // Collects the headers of all galleries. One that cannot be read does not stop the other
        // tabs from being filled; the show fails further down, once the page is consistent.
        bool read = true;
        const auto gallery = [&](Msa1ResultTab tab, Msa1Output field, const char* title, const char* message) {
            bool valid = false;
            if (!showTab(tab, output(field), title, message, &valid)) return false;
            read = read && valid;
            return true;
        };
        if (!gallery(Msa1ResultTab::eigenimages, Msa1Output::eigenimages, "MSA eigenimages",
                     "Error opening MSA eigenimages file: "))
            return false;
        if (!gallery(Msa1ResultTab::all, Msa1Output::all, "Class averages", "Error opening all class averages file: "))
            return false;
        setMarkable(Msa1ResultTab::all);
        selectTab(Msa1ResultTab::all);
        if (s.align) {
            if (!gallery(Msa1ResultTab::aligned, Msa1Output::aligned, "Aligned class averages",
                         "Error opening aligned class averages file: "))
                return false;
            if (!gallery(Msa1ResultTab::moved, Msa1Output::moved, "Moved particle images",
                         "Error opening moved particle images file: "))
                return false;
            // With alignment the aligned class averages can be marked, and the moved images are
            // selected last, so theirs is the tab in front.
            setMarkable(Msa1ResultTab::aligned);
            selectTab(Msa1ResultTab::moved);
        }
        setSelectionActive(true);
        call(port.tabsChanged);
        // Tested before the removal, so no further program is started on results with an
        // unreadable header.
        if (!read) return false;
        if (s.remove) {
            // A complete press of its own with the same button and load flag. It looks its input
            // up by key, so it has to come after the main run's results are in place, and its
            // clear step empties the moved tab that was filled above.
            if (!removal(button, loadOnly)) return false;
            const std::string good = existingPair("0370_LAST_CLASSUMS_GOOD");
            if (good.empty()) {
                alert("Last class averages after remove file not found.");
                return false;
            }
            setOutput(Msa1Output::afterRemove, good);
            // Inside the removal's branch, so the main run goes on to the band-pass only when the
            // removal is switched on as well.
            if (s.bandpass) {
                // The filtered class averages of this run, not a pair left by an earlier one.
                if (!bandpass(button, loadOnly)) return false;
                if (existingPair("0375_LAST_CLASSUMS_FILT").empty()) {
                    alert("Last classums after band-pass filter file not found.");
                    return false;
                }
            }
        }
        runsDone(true, true);
        // A fresh run withdraws the earlier hand-over, because the final class averages chosen
        // before no longer match the new classification.
        return holdForFinalChoice(!loadOnly);
    };
    return press(steps, button, loadOnly);
}

// ================================ the alignment and refinement ================================

bool Runs::refine(const RunButtonPort& button, bool loadOnly) const {
    auto aligned = std::make_shared<std::string>();
    auto ifol = std::make_shared<long>(0);

    PageRunSteps steps;
    steps.check = [=, this] {
        const Msa1Settings s = settings();
        // The refinement goes on from earlier results, so both particle files and the last aligned
        // class averages must exist before anything on the page is cleared.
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
    // Only tabs are emptied. The output fields keep their names because the show step opens its
    // galleries from them and not from the project-file keys.
    steps.clear = [this] {
        setSelectionActive(false);
        for (Msa1ResultTab t : {Msa1ResultTab::aligned, Msa1ResultTab::afterRemove, Msa1ResultTab::filtered, Msa1ResultTab::moved}) clearTab(t);
        call(port.hideAllGalleries);
        call(port.redraw);
    };
    steps.programs = {program("refineOnly", "zuno", "brenvik", [=, this] {
        return msa1RefineAnswers(settings(), existingPair("0320_LAST_PARTICLES_MOVED"), *aligned, *ifol,
                                 brenvikValues());
    })};
    steps.store = [this] { return dumpAndKeep("refineOnly"); };
    steps.show = [=, this] {
        bool read = true;
        const struct {
            Msa1Output field;
            Msa1ResultTab tab;
            const char* title;
            const char* message;
        } rows[] = {
            {Msa1Output::eigenimages, Msa1ResultTab::eigenimages, "MSA eigenimages", "Error opening MSA eigenimages file: "},
            {Msa1Output::all, Msa1ResultTab::all, "All class averages", "Error opening all class averages file: "},
            {Msa1Output::aligned, Msa1ResultTab::aligned, "Aligned class averages",
             "Error opening aligned class averages file: "},
            {Msa1Output::moved, Msa1ResultTab::moved, "Moved particle images", "Error opening moved particle images file: "},
        };
        // A missing file ends the show at once, while an unreadable header is remembered and fails
        // it only after the page has been brought up to date.
        for (const auto& row : rows) {
            bool valid = false;
            if (!showTab(row.tab, output(row.field), row.title, row.message, &valid)) return false;
            read = read && valid;
        }
        setMarkable(Msa1ResultTab::aligned);
        selectTab(Msa1ResultTab::moved);
        // A failed removal ends the refinement before its finish.
        if (settings().remove && !removal(button, loadOnly)) return false;
        call(port.removalSwitched);
        // Set again after the removal, since the clear step of this run switched it off and the
        // removal may not have run.
        setSelectionActive(true);
        call(port.tabsChanged);
        if (!read) return false;
        // Marks the alignment as done and leaves the classification's state alone.
        runsDone(true, false);
        return holdForFinalChoice(!loadOnly);
    };
    return press(steps, button, loadOnly);
}

// ================================ removal and band-pass ================================

bool Runs::removal(const RunButtonPort& button, bool loadOnly) const {
    auto input = std::make_shared<std::string>();

    PageRunSteps steps;
    // The alignment switch, as it stands at the press, decides which class averages are cleaned.
    // The name is held from here on, so the program gets the pair that was checked.
    steps.check = [=, this] { return sourcePair(msa1RemovalSource(settings().align), *input); };
    steps.clear = [this] {
        setSelectionActive(false);   // its show makes it active again
        // The final name goes as well as the removal's own, because final class averages chosen
        // from the earlier set no longer belong to the new one. The filtered tab is emptied for
        // the same reason.
        setOutput(Msa1Output::afterRemove, "");
        setOutput(Msa1Output::final, "");
        for (Msa1ResultTab t : {Msa1ResultTab::afterRemove, Msa1ResultTab::filtered, Msa1ResultTab::moved}) clearTab(t);
    };
    steps.programs = {program("removeOnly", "zuno", "tolvane", [=, this] { return msa1RemovalAnswers(settings(), *input); })};
    steps.store = [this] { return dumpAndKeep("removeOnly"); };
    steps.show = [=, this] {
        const std::string good = existingPair("0370_LAST_CLASSUMS_GOOD");
        if (good.empty()) {
            alert("Good class averages after tolvane file not found.");
            return false;
        }
        setOutput(Msa1Output::afterRemove, good);
        bool read = false;
        if (!showTab(Msa1ResultTab::afterRemove, output(Msa1Output::afterRemove), "Class averages after remove",
                     "Error opening the class averages after remove file: ", &read))
            return false;
        setMarkable(Msa1ResultTab::afterRemove);
        selectTab(Msa1ResultTab::afterRemove);
        setSelectionActive(true);
        call(port.tabsChanged);
        // With an unread header the page is not held from here and the stored hand-over is left as
        // it was.
        return read && holdForFinalChoice(!loadOnly);
    };
    return press(steps, button, loadOnly);
}

bool Runs::bandpass(const RunButtonPort& button, bool loadOnly) const {
    auto input = std::make_shared<std::string>();

    PageRunSteps steps;
    steps.check = [=, this] {
        const Msa1Settings s = settings();
        // Takes the removal's output or an earlier stage, depending on the switches. This is why
        // the clear step below leaves the tab after the removal alone.
        return sourcePair(msa1BandpassSource(s.remove, s.align), *input);
    };
    steps.clear = [this] {
        clearTab(Msa1ResultTab::filtered);
        clearTab(Msa1ResultTab::moved);
        call(port.redraw);
    };
    steps.programs = {program("bandpassFilter", "zuno", "brenvik", [=, this] { return msa1BandpassAnswers(settings(), *input); })};
    steps.store = [this] { return dumpAndKeep("bandpassFilter"); };
    steps.show = [this] {
        const std::string filtered = existingPair("0375_LAST_CLASSUMS_FILT");
        if (filtered.empty()) {
            alert("Last classums after band-pass filter file not found.");
            return false;
        }
        bool read = false;
        if (!showTab(Msa1ResultTab::filtered, filtered, "Class averages after band-pass filter", "Error opening file: ", &read))
            return false;
        setMarkable(Msa1ResultTab::filtered);
        selectTab(Msa1ResultTab::filtered);
        call(port.tabsChanged);
        setSelectionActive(true);
        // Neither run counts as newly done; the call only refreshes the run buttons.
        runsDone(false, false);
        call(port.redraw);
        return read && holdForFinalChoice(false);
    };
    return press(steps, button, loadOnly);
}

// ================================ the final class averages ================================

bool Runs::extract(const RunButtonPort& button, bool loadOnly) const {
    auto source = std::make_shared<std::string>();
    auto marks = std::make_shared<std::vector<int>>();
    // Worked out once, at the press, so that the program's answers, the field, the hand-over and
    // the gallery all use the same name even if the prefix changes meanwhile.
    const std::string finalName = msa1FinalName(iPrefix, brenvikValues());

    PageRunSteps steps;
    steps.check = [=, this] {
        std::optional<std::vector<int>> shown;
        if (!currentClassAverages(*source, shown)) return false;
        if (!shown) {
            alert("INTERNAL ERROR: Gallery not accessible.\n");
            return false;
        }
        *marks = *shown;
        // A live extraction with nothing marked is refused. A replay may pass with no marks, since
        // it runs no program and only shows the stored pair.
        if (!loadOnly && marks->empty()) {
            alert("No particles selected for extraction.\n");
            return false;
        }
        return true;
    };
    steps.clear = [=, this] {
        // A replay leaves the final field and tab alone here; its show step sets both anyway.
        if (loadOnly) return;
        setOutput(Msa1Output::final, "");
        clearTab(Msa1ResultTab::final);
        call(port.hideFinalGallery);
        call(port.redraw);
    };
    // The program is told the marker file by name, built from the source as in the step that
    // writes it, so both must use markerFileName on the same pair.
    ProgramStep plintor = program("extractParticles", "dadadu", "plintor", [=] {
        return msaExtractAnswers(*source, finalName, markerFileName(*source));
    });
    plintor.head = false;
    plintor.recorded = false;   // runs at once in every run mode
    // the run's marker, gone with the press
    auto runMarker = std::make_shared<std::unique_ptr<RunMarkerFile>>();
    // Written just before the program reads it, from the marks the check collected. Returning
    // false when it cannot be written keeps the program from running without its list.
    plintor.before = [=, this](const PressState&) {
        *runMarker = std::make_unique<RunMarkerFile>(markerFileName(*source));
        if (!(*runMarker)->write(msaMarkerText(*marks))) {
            alert("Error opening file: " + (*runMarker)->name());
            return false;
        }
        return true;
    };
    steps.programs = {plintor};
    steps.abort = [=] { removeMarkerFile(markerFileName(*source)); };
    steps.store = [=, this] {
        if (!port.dump || !port.dump("extractParticles")) return false;
        // the marks of the page's Load, under its own name
        const std::string kept = keptMarkerFileName(*source, kPage);
        // A failure here is only reported: the extraction itself is good and stays stored. What is
        // lost is the later Load's means to put the marks back.
        if (!writeMarkerFile(kept, msaMarkerText(*marks))) alert("Error writing to file: " + kept);
        return true;
    };
    steps.show = [=, this] {
        setOutput(Msa1Output::final, finalName);
        // The hand-over is stored before the gallery opens. showFinal can still fail after it, and
        // the page then remains held.
        if (!handOver(finalName)) return false;
        return showFinal("Extracted references", "Error opening extracted references file: ");
    };
    // Set up by hand and not through press(), which would check the page's input file, add the
    // page's name part to the program's prefix and release the page after a run without results.
    steps.resetPages = resetBits();
    steps.page = kPage;
    steps.refused = [this](const std::string& message) { alert(message); };
    // No input check of its own: the class averages are its input.
    const PrepPage& page = *prepPage(kPage);
    applyPrepPage(page, steps, [] { return std::string("class averages"); }, services);
    const Replay replay(loadOnly);
    return runPageCycle(steps, button, loadOnly, services);
}

}  // namespace

const std::vector<std::string>& msa1ResultKeys() { return msaResultKeys(); }

bool msa1RunAll(const Msa1PagePort& port, bool reclassify, const RunButtonPort& button, bool loadOnly,
                const RunServices& services) {
    return Runs{port, services}.runAll(reclassify, button, loadOnly);
}

bool msa1Refine(const Msa1PagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services) {
    return Runs{port, services}.refine(button, loadOnly);
}

bool msa1Removal(const Msa1PagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services) {
    return Runs{port, services}.removal(button, loadOnly);
}

bool msa1Bandpass(const Msa1PagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services) {
    return Runs{port, services}.bandpass(button, loadOnly);
}

bool msa1Extract(const Msa1PagePort& port, const RunButtonPort& button, bool loadOnly, const RunServices& services) {
    return Runs{port, services}.extract(button, loadOnly);
}

bool msa1UseAll(const Msa1PagePort& port, bool loadOnly, const RunServices& services) {
    const Runs runs{port, services};
    // Stays in force until the function returns, so with loadOnly the source lookup below uses the
    // kept results. A normal call leaves the counter alone.
    const Replay replay(loadOnly);
    // Emptied first, so that a failure further down does not leave an earlier final name on the
    // page.
    runs.setOutput(Msa1Output::final, "");
    runs.clearTab(Msa1ResultTab::final);
    std::string source;
    std::optional<std::vector<int>> unused;
    // All images are taken, so the marks are ignored, and a tab without a markable gallery is no
    // obstacle here, unlike in the extraction.
    if (!runs.currentClassAverages(source, unused)) return false;
    const std::string finalName = msa1FinalName(iPrefix, brenvikValues());
    // A replay neither copies nor hands over again; it shows the final pair the stored run made.
    if (!loadOnly) {
        std::string error;
        if (!msaCopyPair(source, finalName, error)) {
            runs.alert(error);
            return false;
        }
        const Msa1Settings s = runs.settings();
        if (port.printOut) port.printOut(msaUseAllText(s.remove, s.align, source, finalName));
        // The order matters: when the dump fails, the hand-over is not written, so it cannot name
        // a pair whose run was not stored.
        if (!port.dump || !port.dump("useAllParticles") || !runs.handOver(finalName)) return false;
    }
    runs.setOutput(Msa1Output::final, finalName);
    if (!runs.showFinal("Selected references", "Error opening selected references file: ")) return false;
    // No run cycle is involved here, so the two following pages are told directly, and only after
    // the final gallery was shown with a readable header.
    setResetBits(resetBits());
    return true;
}

bool msa1LoadExtracted(const Msa1PagePort& port, const RunServices& services) {
    const Runs runs{port, services};
    // Spans the whole function. The extraction below opens a nested one, so a rewritten pair
    // reported here keeps later alerts quiet there too.
    const Replay replay(true);
    std::string source;
    std::optional<std::vector<int>> shown;
    if (!runs.currentClassAverages(source, shown)) return false;
    if (!shown) {
        runs.alert("INTERNAL ERROR: Gallery not accessible.\n");
        return false;
    }
    std::string marker, text;
    // The kept marks are found through the source pair and the page number, the same two values
    // the extraction used to name them when it stored them.
    if (const FileFault fault = readKeptMarks(source, kPage, marker, text); fault != FileFault::none) {
        runs.alert(fault == FileFault::missing ? "The marker plt file does not exist:\n" + shownValue(marker)
                                               : markerReadAlert(marker, fault));
        return false;
    }
    const Msa1Settings s = runs.settings();
    const Msa1Source src = msa1FinalSource(s.bandpass, s.remove, s.align);
    // Has to come before the extraction: its check step reads the marks back from the gallery. The
    // tab is chosen from the same switches as the source above, so the marks return to the file
    // they were made on.
    if (port.restoreMarks) port.restoreMarks(static_cast<Msa1ResultTab>(src.tab), msaMarkerLocations(text));
    // An empty button port is enough, as no button was pressed and the load flag keeps the program
    // from running.
    return runs.extract(RunButtonPort{}, true);
}

void msa1ShowLiveEigenimages(const Msa1PagePort& port) {
    if (projectFile.empty()) return;
    // Reads the project file directly and not through existingPair: the watcher follows a live
    // run, for which the kept copies are of no use.
    const std::string name = readProjectFile(projectFile, "0340_LAST_EIGENIMAGES");
    if (!korvexFileExists(name)) return;
    {
        ReadHeader h(name, 1);   // a half-written header waits for the next change
        // Returns without a message, since an incomplete file is normal while the program is still
        // writing.
        if (!h.file || !h.file->valid || headerInt(*h.file, 1, 13) <= 0 || headerInt(*h.file, 1, 14) <= 0) return;
    }
    // With no services alert() has nothing to call, so a pair that disappears between the test
    // above and the display brings up no message in the middle of the run.
    const RunServices none;
    // The header's validity is not asked for: the tab is selected even if the gallery could not
    // read the file, and the run's own show step opens it again at the end.
    if (!Runs{port, none}.showTab(Msa1ResultTab::eigenimages, name, "MSA eigenimages", "")) return;
    if (port.selectTab) port.selectTab(Msa1ResultTab::eigenimages);
    call(port.tabsChanged);
}
