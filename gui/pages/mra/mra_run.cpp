#include "pages/mra/mra_run.h"

#include <cstdio>
#include <memory>

#include "pages/common/kept_results.h"
#include "pages/common/marker_file.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/file_checks.h"

const char* const kMraAlignedKey = "0310_LAST_PARTICLES_ALIGNED";
const char* const kMraMovedKey = "0320_LAST_PARTICLES_MOVED";
const char* const kMraOptionKey = "0400_MRA_REF_OPTION";
const char* const kMraReferencesKey = "0410_LAST_REFERENCES";

namespace {

// The result keys the page shows that other runs write too (the MSA pages write the moved
// particles): the page keeps its own copy of each once its alignment is shown, and its Load takes
// those.
const std::vector<std::string> kMraKeptKeys = {kMraAlignedKey, kMraMovedKey, kMraReferencesKey};

// While the page's Load runs.
bool mraLoading = false;
struct MraLoading {
    bool was = mraLoading;
    MraLoading() { mraLoading = true; }
    ~MraLoading() { mraLoading = was; }
    MraLoading(const MraLoading&) = delete;
    MraLoading& operator=(const MraLoading&) = delete;
};

// The pair of a result key: during a Load the page's own copy (whether or not its pair was
// rewritten since), else the key's value.
std::string mraResultPair(const char* key) {
    if (mraLoading) {
        const KeptResult kept = keptResult(projectFile, MraState::kPage, key);
        if (kept.state != KeptResult::none) return kept.name;
    }
    return readProjectFile(projectFile, key);
}

void call(const std::function<void()>& f) {
    if (f) f();
}

bool pairExists(const MraRunPort& port, const std::string& name) {
    return port.exists ? port.exists(name) : korvexFileExists(name);
}

// A refused check: the pop-up, the focus to its field.
bool refuse(const MraRunPort& port, const RunServices& services, const MraRefusal& r) {
    if (services.popup) services.popup(r.message);
    if (port.focus && r.focus != MraFocus::none) port.focus(r.focus);
    return false;
}

// The page dump. Without a reference source there is nothing the page could be restored to: the
// entries of an earlier run stay.
bool store(const MraRunPort& port, const std::string& run) {
    const MraState& s = *port.state;
    if (s.source == MraSource::none) return true;
    if (!storePageKeys(projectFile, s.pageKeys(run))) return false;
    // a new run: the copies of the last alignment's results go (a recorded job's results come later)
    dropKeptResults(projectFile, MraState::kPage, kMraKeptKeys);
    call(port.stored);
    return true;
}

void select(const MraRunPort& port, MraSource source) {
    port.state->source = source;
    if (port.selectSource) port.selectSource(source);
    call(port.refresh);
}

// The alignment's results: the aligned particles into the output field, the moved ones present.
bool alignmentResults(const MraRunPort& port) {
    // a Load tells of a pair of the page's own that another run wrote since, and shows nothing
    if (mraLoading)
        for (const std::string& key : kMraKeptKeys) {
            const KeptResult kept = keptResult(projectFile, MraState::kPage, key);
            if (kept.state == KeptResult::rewritten) {
                dialogs().alert(kept.message);
                return false;
            }
        }
    const std::string aligned = mraResultPair(kMraAlignedKey);
    if (!pairExists(port, aligned)) {
        dialogs().alert("Error opening aligned particles file: " + aligned);
        return false;
    }
    port.state->alignedParticlesOutput = aligned;
    call(port.refresh);
    const std::string moved = mraResultPair(kMraMovedKey);
    if (!pairExists(port, moved)) {
        dialogs().alert("Error opening moved particles file: " + moved);
        return false;
    }
    return true;
}

// The marks the page kept of the class averages `source`; false, with the alert naming the file
// and the reason, when they cannot be read.
bool readMarks(const std::string& source, std::vector<int>& marks) {
    std::string file, text;
    if (const FileFault fault = readKeptMarks(source, MraState::kPage, file, text); fault != FileFault::none) {
        dialogs().alert(fault == FileFault::missing ? "The marker plt file does not exist:\n" + shownValue(file)
                                                    : markerReadAlert(file, fault));
        return false;
    }
    marks = mraPltMarks(text);
    return true;
}

}  // namespace

bool mraPresetReferences(MraState& s, const std::function<bool(const std::string&)>& exists) {
    const std::string refs = mraResultPair(kMraReferencesKey);
    if (refs.empty() || !(exists ? exists(refs) : korvexFileExists(refs))) return false;
    s.referencesFile = refs;
    return true;
}

bool mraProposeNumber(MraState& s) {
    if (projectFile.empty()) return false;
    // A positive number the user typed since the last alignment stays as typed.
    if (s.numberTyped && mraLeadingInteger(s.alignmentNumber) > 0) return false;
    const long long n = mraProposedNumber(readProjectFile(projectFile, "0330_LAST_NUMBER_MSA"),
                                          readProjectFile(projectFile, "0450_LAST_NUMBER_3D"),
                                          readProjectFile(projectFile, "0390_LAST_NUMBER_ALIGN"));
    if (n <= 0) return false;
    s.alignmentNumber = std::to_string(n);
    return true;
}

bool mraRun(const MraRunPort& port, MraButton b, bool loadOnly, const RunServices& services) {
    MraState& s = *port.state;
    const auto exists = [&port](const std::string& n) { return pairExists(port, n); };
    PageRunSteps steps;
    steps.page = MraState::kPage;
    // A good show: the pages after the next take their input again too.
    steps.resetPage = MraState::kPage + 1;
    steps.resetPages = {MraState::kPage + 2};
    steps.refused = [](const std::string& message) { dialogs().alert(message); };
    ProgramStep program;
    // Names fixed at the press, whatever the widgets do while the program runs.
    const std::string prefix = iPrefix;
    const std::string references = mraReferencesName(prefix, port.defaults, s.alignmentNumber);
    const std::string plt = mraPltFile(s.classAveragesFile);
    const std::string keptPlt = keptMarkerFileName(s.classAveragesFile, MraState::kPage);
    std::unique_ptr<RunMarkerFile> runMarker;   // plintor's marker, gone with the press
    std::string marksText;

    if (b == MraButton::generate) {
        steps.check = [&] {
            const MraRefusal r = mraCheckGeneration(s, exists);
            return r.refused() ? refuse(port, services, r) : true;
        };
        steps.clear = [&] { call(port.clearPrintOut); };
        program.run = kMraRunGenerate;
        program.build = [&](ProgramLists& lists) {
            lists.command = {"zuno", "quorrin"};
            std::string refusal;
            const std::optional<long long> group = port.volumePointGroup ? port.volumePointGroup() : std::nullopt;
            lists.answers = mraGenerationAnswers(s, group, &refusal);
            return refusal;
        };
        steps.store = [&] { return store(port, kMraRunGenerate); };
        steps.show = [&] {
            s.fromVolume = true;
            s.fromClassAverages = false;
            if (!loadOnly) {
                select(port, MraSource::file);
                writeProjectFile(projectFile, kMraOptionKey, "3D_VOLUME");
                sortProjectFile(projectFile, "");
            }
            return true;
        };
    } else if (b == MraButton::extract) {
        steps.check = [&] {
            const MraRefusal r = mraCheckExtraction(s, !prefix.empty(), exists);
            if (r.refused()) return refuse(port, services, r);
            if (loadOnly) return true;
            const std::optional<std::vector<int>> marks = port.marks ? port.marks() : std::nullopt;
            if (!marks) {
                dialogs().alert("INTERNAL ERROR: Gallery not accessible.\n");
                return false;
            }
            if (marks->empty()) {
                dialogs().alert("No particles selected for extraction.\n");
                return false;
            }
            // plintor must not copy an older list: a marker file that cannot be written stops here.
            marksText = mraPltText(*marks);
            runMarker = std::make_unique<RunMarkerFile>(plt);
            if (!runMarker->write(marksText)) {
                dialogs().alert("Error opening file: " + plt);
                return false;
            }
            return true;
        };
        program.run = kMraRunExtract;
        program.head = false;
        program.recorded = false;
        program.build = [&](ProgramLists& lists) {
            lists.command = {"dadadu", "plintor"};
            lists.answers = {"2D_IMAGES", "EXTRACT", s.classAveragesFile, references, "PLT_FILE", plt, "*"};
            return std::string();
        };
        program.after = [&](const PressState&) {
            // plintor said it succeeded: the page does not record references that are not there.
            if (!exists(references)) {
                dialogs().alert("Error opening references file: " + references);
                return AfterRun::fail;
            }
            s.referencesFile = references;
            // the marks of the page's Load, under its own name
            if (!writeMarkerFile(keptPlt, marksText)) dialogs().alert("Error writing to file: " + keptPlt);
            call(port.refresh);
            if (port.focus) port.focus(MraFocus::references);
            return AfterRun::next;
        };
        steps.abort = [plt] { removeMarkerFile(plt); };
        steps.store = [&] { return store(port, kMraRunExtract); };
        // A replay only gives the marks back.
        if (loadOnly) {
            steps.resetPage = -1;
            steps.resetPages.clear();
        }
        steps.show = [&] {
            if (loadOnly) {
                std::vector<int> marks;
                if (!readMarks(s.classAveragesFile, marks) || marks.empty()) return false;
                return port.restoreMarks ? port.restoreMarks(marks) : false;
            }
            writeProjectFile(projectFile, kMraOptionKey, "CLASS_AVERAGES");
            writeProjectFile(projectFile, kMraReferencesKey, s.referencesFile);
            sortProjectFile(projectFile, "");
            s.fromVolume = false;
            s.fromClassAverages = true;
            select(port, MraSource::file);
            return true;
        };
    } else {
        steps.check = [&] {
            const MraRefusal r = mraCheckAlignment(s, exists);
            return r.refused() ? refuse(port, services, r) : true;
        };
        steps.clear = [&] { call(port.clearPrintOut); };
        program.run = s.alignmentRunName();
        program.build = [&](ProgramLists& lists) {
            lists.command = {"zuno", "quorrin"};
            lists.answers = mraAlignmentAnswers(s, port.defaults);
            return std::string();
        };
        // The results are tested before the page is stored, so that a Load never replays a run
        // whose results are gone; a recorded job has none yet.
        program.after = [&](const PressState& press) {
            if (press.jobId != 0) return AfterRun::next;
            return alignmentResults(port) ? AfterRun::next : AfterRun::fail;
        };
        steps.store = [&] {
            if (!store(port, s.alignmentRunName())) return false;
            s.numberTyped = false;
            return true;
        };
        steps.show = [&] {
            if (loadOnly && !alignmentResults(port)) return false;
            if (!port.showAligned || !port.showAligned()) return false;
            if (!loadOnly &&
                !keepShownResults(projectFile, MraState::kPage,
                                  {{kMraAlignedKey, s.alignedParticlesOutput},
                                   {kMraMovedKey, readProjectFile(projectFile, kMraMovedKey)},
                                   {kMraReferencesKey, s.referencesFile}})) {
                dialogs().alert("Cannot update project file " + projectFile);
                return false;
            }
            call(port.installHandOff);
            return true;
        };
    }
    steps.programs = {program};
    const RunButtonPort button = port.button ? port.button(b) : RunButtonPort{};
    return runPageCycle(steps, button, loadOnly, services);
}

PageLoad mraPageLoad(const MraRunPort& port, const RunServices& services) {
    PageLoad load;
    load.page = MraState::kPage;
    auto number = std::make_shared<long long>(0);
    load.restore = [port, number](std::string& run) {
        const MraLoading during;
        MraState& s = *port.state;
        const bool ok = s.load(projectFile, false, &run, number.get());
        s.numberTyped = false;
        // The source was restored: the panes follow it (the source's callback).
        if (s.loadStoppedAt() < 0 || s.loadStoppedAt() > 1) select(port, s.source);
        call(port.refresh);
        // Every other word of an alignment replays the alignment without a chooser.
        if (ok && run.rfind(kMraRunAlign, 0) == 0 && run != kMraRunAlignVolume && run != kMraRunAlignClass)
            run = kMraRunAlign;
        return ok;
    };
    const auto finish = [port, number](bool ok) {
        if (ok) {
            port.state->alignmentNumber = std::to_string(*number);
            call(port.refresh);
        }
        return ok;
    };
    const auto generate = [port, services] {
        const MraLoading during;
        select(port, MraSource::volume);
        return mraRun(port, MraButton::generate, true, services);
    };
    const auto extract = [port, services] {
        const MraLoading during;
        select(port, MraSource::classAverages);
        return mraRun(port, MraButton::extract, true, services);
    };
    load.replay[kMraRunGenerate] = [generate, finish] { return finish(generate()); };
    load.replay[kMraRunExtract] = [extract, finish] { return finish(extract()); };
    for (const char* word : {kMraRunAlign, kMraRunAlignVolume, kMraRunAlignClass}) {
        const std::string run = word;
        load.replay[run] = [port, services, run, generate, extract, finish] {
            const MraLoading during;
            MraState& s = *port.state;
            s.fromVolume = s.fromClassAverages = false;
            if (run != kMraRunAlign) {
                const MraChooser which = run == kMraRunAlignVolume ? MraChooser::generation : MraChooser::selection;
                const int choice = port.chooser ? port.chooser(which) : -1;
                // A chooser closed without a choice replays nothing.
                if (choice < 0) return false;
                if (which == MraChooser::generation) s.fromVolume = choice == 0;
                else s.fromClassAverages = choice == 0;
            }
            if (s.fromVolume) return finish(generate());
            if (s.fromClassAverages) return finish(extract());
            select(port, MraSource::file);
            return finish(mraRun(port, MraButton::align, true, services));
        };
    }
    return load;
}

void mraReset(const MraRunPort& port, bool restoreUserValues) {
    MraState& s = *port.state;
    if (iPrefix.empty()) return;
    s.reset(port.defaults);
    if (restoreUserValues && !projectFile.empty()) s.load(projectFile, true);
    call(port.refresh);
}
