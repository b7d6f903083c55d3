/*
 * Turns a button press into a filled PageRunSteps and passes it to runPageCycle. The steps are
 * lambdas that share the function's local variables by reference. The check step fills in file
 * names that the answers read later, so the answers must be built after the check, and the cycle
 * must be done with the steps before the function returns. What is shown afterwards comes from the
 * project file, not from the widgets, so a fresh run and a load-only replay share one path.
 */
#include "pages/ctf/correct_ctf_run.h"

#include "pages/common/marker_file.h"
#include "pages/common/page_keys.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/file_checks.h"

namespace {

const char* const kHalfHalfMissing = "Error opening half-half images file created in CTF correction: ";
const char* const kFlippedMissing = "Error opening CTF corrected (phase flipped) micrographs file: ";

// Without a popup service the message is dropped, and the caller still refuses the run.
void popup(const RunServices& services, const char* text) {
    if (services.popup) services.popup(text);
}

// The answers arrive as a function, not a list, because the step is put together before the check
// has run. They are collected when the build function is called.
ProgramStep varnickStep(const char* run, std::function<std::vector<std::string>()> answers) {
    ProgramStep varnick;
    varnick.run = run;
    varnick.head = false;   // the head follows varnick's first questions
    varnick.build = [answers = std::move(answers)](ProgramLists& lists) {
        lists.command = {"zuno", "varnick"};
        lists.answers = answers();
        return std::string();
    };
    return varnick;
}

}  // namespace

bool correctCTFRun(const CorrectCTFPagePort& port, CorrectCTFMode mode, bool loadOnly, const RunServices& services) {
    // One snapshot of the widgets serves the whole run, so the checks, the answers and the stored
    // keys agree with each other.
    const CorrectCTFSettings s = port.settings();
    const bool test = mode == CorrectCTFMode::findCTF && s.testRun;
    // Filled by the check for a flip of movie frames; in the other cases it reaches the answers
    // empty.
    std::string movieSums;
    PageRunSteps steps;
    steps.page = kCorrectCTFPage;
    steps.check = [&] {
        // This comes before the first check, so a refused run also leaves "Correct only" and the
        // selection inactive.
        port.correctInactive();
        if (!korvexFileExists(s.inputAmplitude)) {
            popup(services, "\nThe input amplitude file does not exist.\n\n");
            return false;
        }
        if (!korvexFileExists(s.inputMicrograph)) {
            popup(services, "\nThe input micrograph file does not exist.\n\n");
            return false;
        }
        // Only the flip on its own looks up the movie sums, and only from two frames per movie
        // upwards.
        if (mode == CorrectCTFMode::ctfFlip && s.numMovieFrames > 1) {
            movieSums = readProjectFile(projectFile, "0100_MICROGRAPH_MOVIE_SUMS");
            if (!korvexFileExists(movieSums)) {
                dialogs().alert("Error opening micrograph movie sums file: " + movieSums);
                return false;
            }
        }
        // A flip does no search and needs no classification file, so file option 1 is tested for
        // the other modes alone.
        if (mode != CorrectCTFMode::ctfFlip && s.fileOption == 1 &&
            (s.inputCLS.empty() || !correctCTFClassificationExists(s.inputCLS))) {
            popup(services, "\nThe input classification file does not exist.\n\n");
            return false;
        }
        return port.headerValues(correctCTFModeWord(mode));
    };
    steps.clear = [&] {
        // "Correct only" passes false twice, so the gallery of the search before it stays. The
        // print-out is emptied only for "Run all" with at most one frame.
        port.clear(mode == CorrectCTFMode::doItAll && s.numMovieFrames <= 1, mode != CorrectCTFMode::ctfFlip);
    };
    steps.programs = {varnickStep(correctCTFRunName(mode), [&] {
        return correctCTFAnswers(mode, s, correctCTFValues(), iPrefix, movieSums);
    })};
    steps.refused = [](const std::string& error) { dialogs().alert(error); };
    steps.store = [&] {
        // The page's keys go first; if they can't be stored, the result entries aren't written and
        // the stored hook isn't called.
        if (!storePageKeys(projectFile, correctCTFPageKeys(s, correctCTFRunName(mode)))) return false;
        if (!writeProjectFileEntries(projectFile, correctCTFResultEntries(s), "")) {
            dialogs().alert("\n**ERROR: Cannot update project file " + projectFile + "\n\n");
            return false;
        }
        if (port.stored) port.stored();
        return true;
    };
    steps.failed = [&](const std::string&) { port.correctInactive(); };
    steps.show = [&] {
        // A test run of the search doesn't make "Correct only" active.
        if (!test) port.correctActive();
        port.clearResults();
        // Read here and not at the start, so that it holds the names as they stand after the run.
        const ProjectKeys keys(projectFile, {kCorrectCTFHalfHalfKey, kCorrectCTFFlipAllKey});
        // An output named in its field; a pair that is missing is said and ends the show.
        const auto output = [&](const std::string& name, const auto& field, const char* missing) {
            // The field is set before the file is looked for, so the missing name also stands on
            // the page.
            field(name);
            if (korvexFileExists(name)) return true;
            dialogs().alert(missing + name);
            port.correctInactive();
            return false;
        };
        const std::string& halfHalf = keys[kCorrectCTFHalfHalfKey];
        if (!output(halfHalf, port.halfHalf, kHalfHalfMissing)) return false;
        // A search alone yields no flipped micrographs, so it is not asked for their file.
        if (mode != CorrectCTFMode::findCTF && !output(keys[kCorrectCTFFlipAllKey], port.flipped, kFlippedMissing))
            return false;
        return port.show(halfHalf, mode != CorrectCTFMode::findCTF);
    };
    return runPageCycle(steps, port.button, loadOnly, services);
}

bool correctCTFCopyRun(const CorrectCTFPagePort& port, bool useAll, bool loadOnly, const RunServices& services) {
    const CorrectCTFSettings s = port.settings();
    const char* const run = useAll ? "useAllMicrographs" : "extractMicrographs";
    // Both are set by the check and read when the answers are built.
    std::string flipped, marker;
    PageRunSteps steps;
    steps.page = kCorrectCTFPage;
    steps.check = [&] {
        const ProjectKeys keys(projectFile, {kCorrectCTFFlipAllKey, kCorrectCTFHalfHalfKey});
        flipped = keys[kCorrectCTFFlipAllKey];
        if (!korvexFileExists(flipped)) {
            dialogs().alert(kFlippedMissing + flipped);
            return false;
        }
        // A replay or "Use all" needs the flipped micrographs but no marks, so the gallery isn't
        // asked.
        if (loadOnly || useAll) return true;
        const std::string& halfHalf = keys[kCorrectCTFHalfHalfKey];
        if (!korvexFileExists(halfHalf)) {
            dialogs().alert(kHalfHalfMissing + halfHalf);
            return false;
        }
        marker = markerFileName(halfHalf);
        // No value means that no gallery is shown, an empty list that nothing is marked; each case
        // has its own message.
        const std::optional<std::vector<int>> marks = port.marks();
        if (!marks) {
            popup(services, "\nGallery not accessible.\n\n");
            return false;
        }
        if (marks->empty()) {
            popup(services, "\nNo images selected for extraction.\n\n");
            return false;
        }
        // The marker file has to be on disk before varnick starts, since the answers only give its
        // name.
        if (!writeMarkerFile(marker, correctCTFMarkerText(*marks))) {
            dialogs().alert("Error writing to file: " + marker);
            return false;
        }
        return true;
    };
    ProgramStep varnick = varnickStep(run, [&] { return correctCTFCopyAnswers(useAll, s.selectGood, flipped, marker, iPrefix); });
    varnick.recorded = false;   // the copy always runs at once
    steps.programs = {varnick};
    steps.refused = [](const std::string& error) { dialogs().alert(error); };
    steps.store = [&] {
        if (!storePageKeys(projectFile, correctCTFSelectionKeys(s, run))) return false;
        if (port.stored) port.stored();
        return true;
    };
    steps.failed = [&](const std::string&) { port.selectionInactive(); };
    steps.show = [&] {
        const ProjectKeys keys(projectFile, {kCorrectCTFFlipAllKey, kCorrectCTFFlipFinalKey});
        // The key is read again, as the name from the check dates from before the run.
        const std::string& again = keys[kCorrectCTFFlipAllKey];
        if (!korvexFileExists(again)) {
            dialogs().alert(kFlippedMissing + again);
            return false;
        }
        port.flipped(again);
        const std::string& final = keys[kCorrectCTFFlipFinalKey];
        if (!korvexFileExists(final)) {
            dialogs().alert("Error opening 'good' micrographs file: " + final);
            return false;
        }
        port.good(final);
        return true;
    };
    return runPageCycle(steps, port.button, loadOnly, services);
}
