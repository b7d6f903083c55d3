#include "pages/movie/movie_run.h"

#include "shell/dialogs.h"
#include "shell/globals.h"

const char* const kMovieInternalError = "Internal error in korvexMovieAlignmentRunMovieAlignment";

namespace {

// The input answer of a run and its test run.
std::string inputAnswer(const MoviePagePort& port, const MovieAlignmentSettings& s, MovieRun run) {
    if (run == MovieRun::alignment) {
        const std::string& name = s.inputMicrograph;
        if (!port.fileExists || !port.fileExists(name)) return name;
        return movieInputAnswer(name, alignmentLocations(port, s));
    }
    const std::string& name = s.movieAlignment ? s.alignedMoviesOutFile : s.inputMicrograph;
    if (!port.fileExists || !port.fileExists(name)) return name;
    const std::optional<int> frames = port.framesOf ? port.framesOf(name) : std::nullopt;
    if (!frames) {
        if (s.movieAlignment) dialogs().alert("Error reading KORVEX header file: " + name);
        return name;
    }
    return movieInputAnswer(name, runLocationsOf(s.sumTestRun, s.sumMovie, s.sumFirstMovie, s.sumLastMovie, frames));
}

}  // namespace

RunLocations alignmentLocations(const MoviePagePort& port, const MovieAlignmentSettings& s) {
    if (!port.fileExists || !port.fileExists(s.inputMicrograph)) return {};
    return runLocationsOf(s.alignmentTestRun, s.alignmentMovie, s.alignmentFirstMovie, s.alignmentLastMovie,
                          port.inputFrames ? port.inputFrames() : std::nullopt);
}

bool movieAlignmentRun(const MoviePagePort& port, MovieRun run, bool fromReturnButton, bool loadOnly,
                       const RunServices& services) {
    // The panes cannot change while serentil runs: one look serves the whole run.
    const MovieAlignmentSettings s = port.settings ? port.settings() : MovieAlignmentSettings{};
    const RunLocations alignment = alignmentLocations(port, s);
    const std::string runName = movieRunName(run, fromReturnButton);
    PageRunSteps steps;
    steps.page = WizardChild;
    steps.check = [&] {
        if (s.inputMicrograph.empty()) {
            if (services.popup) services.popup(kEmptyInputMessage);
            return false;
        }
        if ((run == MovieRun::alignment && !s.movieAlignment) || (run == MovieRun::summing && !s.sumMovieSums)) {
            dialogs().alert(kMovieInternalError);
            return false;
        }
        return true;
    };
    steps.clear = [&] {
        if (port.clear) port.clear(runClearingOf(run, s.movieAlignment));
    };
    ProgramStep serentil;
    serentil.run = runName;
    serentil.build = [&](ProgramLists& lists) {
        lists.command = {"zuno", "serentil"};
        const std::string input = inputAnswer(port, s, run);
        lists.answers = run == MovieRun::alignment ? alignmentAnswers(s, port.defaults, input)
                                                   : summingAnswers(s, port.defaults, input);
        return std::string();
    };
    steps.programs = {serentil};
    steps.store = [&] { return port.store ? port.store(runName) : true; };
    steps.show = [&] { return port.show ? port.show(run, alignment) : true; };
    steps.resetPage = WizardChild + 1;
    return runPageCycle(steps, port.button, loadOnly, services);
}

bool movieReturnPress(const MoviePagePort& port, bool recordedJob, const RunServices& services) {
    const MovieAlignmentSettings s = port.settings ? port.settings() : MovieAlignmentSettings{};
    bool ok = true;
    if (s.movieAlignment) {
        if (!movieAlignmentRun(port, MovieRun::alignment, true, false, services)) return false;
        if (recordedJob) return true;
    }
    if (s.sumMovieSums) ok = movieAlignmentRun(port, MovieRun::summing, true, false, services);
    return ok;
}
