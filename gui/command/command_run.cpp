// The run of a prepared command: at once, or recorded into the accumulate script; the script's
// end, run or save; the "Mode Accumulate" toggle and the two script buttons.
#include "command/command_run.h"

#include "command/accumulate_script.h"
#include "command/command_page.h"
#include "command/fsc_services.h"
#include "command/result_views.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "shell/runner.h"
#include "shell/utilities.h"
#include "shell/file_checks.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Toggle_Button.H>

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <sstream>

namespace {

bool isFx2fx(const std::string& directory, const std::string& program) {
    return directory == "fx2fx" && program == "fx2fx";
}

bool isCameraWord(const std::string& word) { return word == "GUI_CAMERA_IMPORT" || word == "GUI_CAMERA_EXPORT"; }

PassModes currentModes(const KorvexKorvexCommand& page) {
    PassModes m;
    m.fscFX2FXMode = fscFX2FXMode;
    m.fx2fxMode = fx2fxMode;
    m.cameraCorrectionMode = cameraCorrectionMode;
    m.embedded = page.embedded;
    m.requestModeWord = singleCommand.modeWord;
    return m;
}

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> list;
    for (std::string w; in >> w;) list.push_back(w);
    return list;
}

AccumulateState stateOf(const KorvexKorvexCommand& page) {
    if (page.accumulateJobId == 0) return AccumulateState::Off;
    return page.runScriptButton->active() ? AccumulateState::Recorded : AccumulateState::Open;
}

void showAccumulateState(KorvexKorvexCommand& page, AccumulateState state) {
    const AccumulateLook look = accumulateLook(state);
    page.accumulateButton->value(look.toggleDown ? 1 : 0);
    page.accumulateButton->labelcolor(static_cast<Fl_Color>(look.labelColour));
    page.runButton->label(look.runLabel);
    for (Fl_Button* b : {page.runScriptButton, page.createScriptButton}) {
        if (look.scriptButtonsActive) b->activate();
        else b->deactivate();
    }
    page.redraw();
}

// The pass of the prepared run once more (the program's questions follow the accumulate mode).
void repeatPass(KorvexKorvexCommand& page) {
    if (questionStruct* r = page.preparedRun()) {
        const int index = r->commandIndex;
        const bool first = r->firstPass;
        page.runProgramModeGUI(index, first);
    }
}

void appendToPanel(KorvexKorvexCommand& page, const std::string& text) {
    if (KorvexOutput* p = page.printout()) p->append(text);
}

void selectPrintout(KorvexKorvexCommand& page) {
    page.resultTabs->value(page.printoutTab);
    KorvexKorvexCommand::tabs_cb(page.resultTabs, &page);
}

}  // namespace

// ---- plain rules ----

std::string runModeWord(const std::string& directory, const std::string& program, const PassModes& modes) {
    if (!isFx2fx(directory, program)) return {};
    if (modes.fscFX2FXMode) return modes.requestModeWord;
    if (modes.embedded && modes.cameraCorrectionMode && isCameraWord(modes.requestModeWord))
        return modes.requestModeWord;
    return {};
}

std::vector<std::string> runArguments(const std::vector<std::string>& entry, const PassModes& modes) {
    std::vector<std::string> args = entryArguments(entry);
    if (entry.size() >= 3) {
        const std::string word = runModeWord(entry[1], entry[2], modes);
        if (!word.empty()) args.push_back(word);
    }
    return args;
}

bool offersSuggestion(const std::string& dffText) {
    std::istringstream in(dffText);
    for (std::string line; std::getline(in, line);) {
        trim(line);
        if (line.rfind("CMD:", 0) != 0) continue;
        if (words(line).size() >= 2) return true;
    }
    return false;
}

std::string fscPlotFileOf(const std::string& name) {
    const bool pltName = name.size() >= 4 && name.compare(name.size() - 4, 4, ".plt") == 0;
    if (name.empty() || !(pltName || plotExists(name))) return {};
    const std::string plot = cutExtension(name) + ".plt";
    return plotExists(plot) ? plot : std::string();
}

std::string recordedCommandText(const std::string& commandName) {
    return "\n\nCommand " + commandName + " added to accumulate file\n";
}

// ---- the run ----

void KorvexKorvexCommand::runCommand_cb(Fl_Widget* w, void* data) {
    if (data) static_cast<KorvexKorvexCommand*>(data)->runCommand_cb2(w, data);
}

void KorvexKorvexCommand::runCommand_cb2(Fl_Widget*, void*) {
    // The run is under way until this returns: the conversion window around the page waits with
    // its close (a second press meanwhile meets the runner's own refusal).
    const PressScope press(runPress_);
    if (retired_) return;
    // The press took the focus from a field just typed into: its value goes into a question pass
    // first, and the run follows that pass with the value shown.
    if (passRunning_ || repeatPending()) {
        runAfterPass_ = true;
        return;
    }
    // The alert names every question still without its answer; the first empty field takes the focus.
    Fl_Input* firstEmpty = nullptr;
    std::vector<std::string> empty;
    for (Fl_Widget* w : answerWidgets) {
        auto* field = dynamic_cast<Fl_Input*>(w);
        if (!field || (field->value() && *field->value())) continue;
        if (!firstEmpty) firstEmpty = field;
        const auto named = answerQuestions_.find(field);
        const std::string question = named != answerQuestions_.end() ? named->second : std::string();
        if (!question.empty() && std::find(empty.begin(), empty.end(), question) == empty.end())
            empty.push_back(question);
    }
    if (firstEmpty) {
        std::string text = "Please fill all required fields.\n";
        if (!empty.empty()) {
            text += "\nStill without an answer:\n";
            for (const std::string& q : empty) text += "    " + q + "\n";
        }
        dialogs().alert(text);
        firstEmpty->take_focus();
        return;
    }
    questionStruct* run = preparedRun();
    if (!run || run->commandIndex < 0 || run->commandIndex >= static_cast<int>(commands.size())) return;
    selectPrintout(*this);
    // The run keeps the event loop turning: a pass started meanwhile replaces the prepared run,
    // so everything the steps after the run need is taken now.
    const CommandEntry entry = commands[static_cast<std::size_t>(run->commandIndex)];
    std::vector<std::string> parts = run->commandParts;
    std::vector<std::string> answers = run->answers;
    const bool fx2fx = parts.size() == 2 && isFx2fx(parts[0], parts[1]);

    if (accumulateButton->value() == 1 && accumulateJobId != 0) {
        const std::vector<std::string> args = entryArguments(entry);
        const int id = accumulateJobId;
        if (!korvexExecute(parts, answers, args, false, outputSlotOffset + 4, "", id, false, false, false)) return;
        // A recorded program that fails stops the script there.
        std::string reason;
        if (!appendAccumulateRecordCheck(iCWD, id, reason)) {
            dialogs().alert("\n**ERROR, The accumulate file " + accumulateScriptPath(iCWD, id) +
                            " could not be written:\n" + reason + "\n");
            return;
        }
        appendToPanel(*this, recordedCommandText(entry.empty() ? "" : entry[0]));
        showAccumulateState(*this, AccumulateState::Recorded);
        answerWidgets.clear();
        displays.clear();
        return;
    }

    // The conversion window asks before it replaces what exists, as the import page does.
    if (embedded && fx2fx && !outputsMayBeReplaced()) return;
    std::vector<std::string> args = entryArguments(entry);
    if (parts.size() == 2) {
        const std::string word = runModeWord(parts[0], parts[1], currentModes(*this));
        if (!word.empty()) args.push_back(word);
    }
    if (!korvexExecute(parts, answers, args, true, outputSlotOffset + 4, "", 0, false, false, false)) return;

    for (displayStruct* d : displays) {
        if (!d->displayButton) continue;
        if (korvexFileExists(d->fileName)) d->displayButton->activate();
        else d->displayButton->deactivate();
    }
    answerWidgets.clear();
    displays.clear();

    if (offersSuggestion(suggestionDefaultsText()) && !fx2fxMode && !fscMode && !cameraCorrectionMode) suggestedButton->activate();

    if (fscFX2FXMode && fx2fx) {
        for (korvexOutputFile* o : outputFiles) {
            if (o->fileKind != "FX2FX_OUTPUT_VOLUME") continue;
            trim(o->fileName);
            if (korvexFileExists(o->fileName)) singleCommand.resultName = o->fileName;
        }
    }
    if (fscMode) {
        // The list is the pass's: a copy, as the plots may show dialogs.
        std::vector<std::string> plots;
        for (korvexOutputFile* o : outputFiles) {
            if (o->fileKind != "FSC_OUTPUT_PLT") continue;
            trim(o->fileName);
            const std::string plot = fscPlotFileOf(o->fileName);
            if (!plot.empty()) plots.push_back(plot);
        }
        for (const std::string& plot : plots) {
            fscPlot(plot);
            for (Fl_Group* t : {fscHalfBitTab, fscSigmaTab})
                if (t->parent() != resultTabs) resultTabs->add(t);
            resultTabs->value(fscHalfBitTab);
            tabs_cb(resultTabs, this);
        }
    }
    redraw();
}

// ---- the accumulate script ----

bool KorvexKorvexCommand::cmdJobTrailer(int id, bool runNow) {
    const std::string script = accumulateScriptPath(iCWD, id);
    std::string reason;
    if (id <= 0 || !appendAccumulateTrailer(iCWD, id, reason)) {
        dialogs().alert("\n**ERROR, The accumulate file " + script + " could not be written:\n" +
                        (id <= 0 ? std::string("no script is open") : reason) + "\n");
        return false;
    }
    if (runNow) {
        selectPrintout(*this);
        std::vector<std::string> parts = {script};
        std::vector<std::string> answers;
        const bool ok = korvexExecute(parts, answers, {}, true, outputSlotOffset + 4, "", 0, false, false, true);
        if (ok) ::unlink(script.c_str());
        return ok;
    }
    const std::string saved = chooseAndSaveAccumulateScript(script, frontEnv().now());
    for (const std::string& piece : accumulateScriptInstructions(saved)) appendToPanel(*this, piece);
    return true;
}

void KorvexKorvexCommand::modeAccumulate_cb(Fl_Widget*, void* data) {
    auto* page = static_cast<KorvexKorvexCommand*>(data);
    if (!page) return;
    if (page->accumulateButton->value()) {
        if (page->accumulateJobId != 0) return;   // a page's scripts never overlap
        const int id = cmdJobHeader(iCWD);        // a failure has been alerted
        if (id == 0) {
            showAccumulateState(*page, AccumulateState::Off);
            return;
        }
        page->accumulateJobId = id;
        showAccumulateState(*page, AccumulateState::Open);
        repeatPass(*page);
        return;
    }
    const AccumulateState state = stateOf(*page);
    if (state == AccumulateState::Off) {
        showAccumulateState(*page, AccumulateState::Off);
        return;
    }
    AccumulateEvent event = AccumulateEvent::Release;
    if (accumulateReleaseAsks(state))
        event = accumulateReleaseEvent(dialogs().choice(kAccumulateReleaseQuestion, kAccumulateReleaseButtons[0],
                                                        kAccumulateReleaseButtons[1], kAccumulateReleaseButtons[2]));
    if (nextAccumulateState(state, event) == state) {   // "Continue in mode accumulate"
        showAccumulateState(*page, state);
        return;
    }
    if (event == AccumulateEvent::ReleaseRemove) ::unlink(accumulateScriptPath(iCWD, page->accumulateJobId).c_str());
    if (event == AccumulateEvent::ReleaseStore) {
        createScript_cb(page->createScriptButton, page);
        repeatPass(*page);
        return;
    }
    showAccumulateState(*page, AccumulateState::Off);
    page->accumulateJobId = 0;
    repeatPass(*page);
}

void KorvexKorvexCommand::runScript_cb(Fl_Widget*, void* data) {
    auto* page = static_cast<KorvexKorvexCommand*>(data);
    if (!page || page->accumulateJobId == 0) return;
    const int id = page->accumulateJobId;
    showAccumulateState(*page, AccumulateState::Off);
    page->cmdJobTrailer(id, true);
    // The repeated pass is no longer part of the script: it gets a tag of its own.
    page->accumulateJobId = 0;
    repeatPass(*page);
}

void KorvexKorvexCommand::createScript_cb(Fl_Widget*, void* data) {
    auto* page = static_cast<KorvexKorvexCommand*>(data);
    if (!page || page->accumulateJobId == 0) return;
    const int id = page->accumulateJobId;
    showAccumulateState(*page, AccumulateState::Off);
    page->cmdJobTrailer(id, false);
    page->accumulateJobId = 0;
}
