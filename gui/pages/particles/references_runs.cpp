/*
 * Carries out the page's runs: the centring, the MSA with its classification, the removal, these
 * in one go, and the extraction of marked references. They reach the widgets through
 * ReferencesPagePort. Each run fills a PageRunSteps with its program and its hooks and hands it to
 * runPageCycle. In the runs that make results, store drops the page's kept copies, show finds the
 * pairs with resultPair, and a real run then keeps copies of them anew. The MSA and run-all shows
 * start the removal as a nested run. A Load replays a stored run through the same functions with
 * loadOnly set.
 */
#include "pages/particles/references_runs.h"

#include "pages/common/kept_results.h"
#include "pages/common/marker_file.h"
#include "pages/common/ostenmar_struct.h"
#include "pages/common/prep_pages.h"
#include "pages/particles/references_keys.h"
#include "pages/particles/references_logic.h"
#include "store/project_file.h"
#include "shell/dialogs.h"
#include "shell/file_door.h"
#include "shell/globals.h"
#include "shell/file_checks.h"
#include "viewers/image_header.h"

#include <filesystem>
#include <memory>

namespace {

constexpr int kPage = 10;
// Keys of the project file. The first four are where resultPair looks when the page's own copy
// does not serve. The two reference keys are written by a real extraction, and
// referencesLoadExtracted reads the name back from kReferenceKey.
const char* const kCentredKey = "0283_PICK_MODULATION_PARTICLES_CENTRED";
const char* const kEigenKey = "0340_LAST_EIGENIMAGES";
const char* const kAllKey = "0350_LAST_CLASSUMS_ALL";
const char* const kGoodKey = "0370_LAST_CLASSUMS_GOOD";
const char* const kReferenceKey = "0250_PICK_REFERENCE";
const char* const kReferenceTypeKey = "0270_PICK_REFERENCE_TYPE";

const char* const kCentredMissing = "Error opening output file with centred particles";
const char* const kEigenMissing = "Error opening output file with MSA eigenimages";
const char* const kAllMissing = "Error opening output file with 'all' class averages";
const char* const kGoodMissing = "Error opening output file with 'good' class averages";
const char* const kNoGallery = "INTERNAL ERROR: Gallery not accessible.\n";

using Tab = ReferencesTab;
using Out = ReferencesOutput;
using Button = ReferencesButton;

void alert(const std::string& message) { dialogs().alert(message); }

// The result keys of the page's runs. Later pages write the eigenimage and class-average keys for
// their own runs (the MSA pages after the 3D), so the page keeps its own copy of each, naming the
// pair it showed with the pair's stamp; its Load shows those copies, and its later runs take the
// eigenimages and class averages of its own last MSA from them.

// True while the page's Load replays its stored run.
bool replaying = false;

// Sets replaying for the length of a scope and puts the earlier value back on every way out, early
// returns included. Saving the value instead of clearing it keeps the flag on when guards are
// nested. Copies are forbidden because the destructor of a copy would put the old value back while
// the first guard is still in use.
struct Replaying {
    Replaying() : saved_(replaying) { replaying = true; }
    ~Replaying() { replaying = saved_; }
    Replaying(const Replaying&) = delete;
    Replaying& operator=(const Replaying&) = delete;
    bool saved_;
};

// A run's results shown: the page's copy of each key, naming the pair shown, with its stamp.
bool keepShown(const std::vector<std::pair<std::string, std::string>>& shown) {
    // The callers come here only with loadOnly off, so a Load leaves the stamps as the real run
    // wrote them. A failure makes the show report failure although the results are already in the
    // fields.
    if (keepShownResults(projectFile, kPage, shown)) return true;
    alert("Cannot update project file " + projectFile);
    return false;
}

// The page's entries of a run of brenvik or tolvane; the page's copies of the keys it makes go (a
// job makes its results later, and a Load then takes the keys as the job left them; the show of a
// run done at once keeps them anew).
bool storeRun(const ReferencesPagePort& port, const char* run, const std::vector<std::string>& makes) {
    // The entries are stored first: if that fails, the copies still belong to the earlier run and
    // stay.
    if (!port.dump(run)) return false;
    dropKeptResults(projectFile, kPage, makes);
    return true;
}

// The pair of a result key: the page's own copy while its pair is as the page showed it, else the
// key's value; false, after the alert, when it names no existing pair. A Load refuses a copy whose
// pair was rewritten since.
bool resultPair(const char* key, const char* missing, std::string& name) {
    // Three cases as examples: a pair still as stamped gives the page's copy and true. A pair
    // rewritten since gives the key's value in an ordinary run, but an alert and false in a Load.
    // A pair that exists but yields no stamp gives, in a Load, its own name and true, so that the
    // show goes on to it.
    const KeptResult kept = keptResult(projectFile, kPage, key);
    // A pair whose header no longer reads is the page's own, damaged: the viewers name it.
    const bool unreadable = replaying && kept.state == KeptResult::rewritten && korvexFileExists(kept.name) &&
                            keptPairStamp(kept.name).empty();
    if (kept.state == KeptResult::same || unreadable) {
        name = kept.name;
        // one that cannot be opened at all (a directory, a device link) is named here too: the
        // viewer of a tab not shown never opens it
        if (unreadable) nameUnreadableHeader(kept.name, true);
        return true;
    }
    // Ends the look-up in a Load. The alert tells a pair that exists but has changed from one that
    // is gone. name is set although the result is false, so a caller must go by the result and not
    // by the name.
    if (replaying && kept.state == KeptResult::rewritten) {
        name = kept.name;
        alert(korvexFileExists(kept.name) ? kept.message
                                          : std::string(missing) + "\n" + shownValue(korvexPairProblem(kept.name)));
        return false;
    }
    // Reached when there is no copy to go by, or outside a Load when the copy's pair was
    // rewritten. name takes the key's value even when no such pair exists.
    name = readProjectFile(projectFile, key);
    if (korvexFileExists(name)) return true;
    alert(missing);
    return false;
}

// A work-flow program of the page: its list as typed, from the work-flow head on.
ProgramStep program(const std::string& run, const char* name, std::function<Answers()> answers) {
    // The answers come as a function and not as a list, so they are worked out when build runs and
    // take the settings of that moment. name is held as a bare pointer, so it must be a literal,
    // as in the calls below, or outlive the step.
    ProgramStep p;
    p.run = run;
    p.head = false;
    p.build = [name, answers = std::move(answers)](ProgramLists& lists) {
        lists.command = {"zuno", name};
        lists.answers = answers();
        return std::string();
    };
    return p;
}

// The cycle's steps of a run of the page, with the page's input check (none for the removal).
PageRunSteps pageSteps(const ReferencesPagePort& port, ProgramStep step, const RunServices& services,
                       bool inputCheck) {
    // The caller adds its own hooks afterwards. With inputCheck on, a check may already be in
    // place, so a run with a check of its own has to wrap it, as referencesExtract does; the
    // removal passes false and sets its own. The port is captured by value, so the steps do not
    // depend on the caller's reference.
    PageRunSteps steps;
    steps.page = kPage;
    steps.programs = {std::move(step)};
    steps.refused = [](const std::string& message) { alert(message); };
    if (inputCheck) applyPrepPage(*prepPage(kPage), steps, [port] { return port.settings().input; }, services);
    return steps;
}

void emptyFields(const ReferencesPagePort& port, std::initializer_list<Out> fields) {
    for (Out f : fields) port.setOutput(f, "");
}

void applyButtons(const ReferencesPagePort& port, ReferencesRun run, bool removalAsked) {
    // Keep leaves a button in the state it has, so only the buttons that this run has a say over
    // are touched.
    const RunButtonsAfter after = referencesButtonsAfter(run, removalAsked);
    const auto apply = [&port](Button b, ButtonChange c) {
        if (c != ButtonChange::Keep) port.setRunActive(b, c == ButtonChange::On);
    };
    apply(Button::msa, after.msa);
    apply(Button::classify, after.classify);
    apply(Button::remove, after.remove);
}

// The fresh start of the centring and of the run-all: the print-out, every output name, every
// result tab but the input's, the selection panel off.
void freshStart(const ReferencesPagePort& port) {
    // The run buttons are left alone here; applyButtons sets them once the results are being
    // shown.
    port.clearPrintOut();
    emptyFields(port, {Out::centredParticles, Out::centredReferences, Out::classReferences, Out::eigenimages,
                       Out::goodClassAverages});
    for (Tab t : {Tab::centred, Tab::eigenimages, Tab::classAverages, Tab::selected}) port.clearTab(t);
    port.extractImages(false);
    port.redraw();
}

// The class averages after an MSA run: the removal first when asked for (its failure stops the
// run), then the good or all class averages into their field.
bool showClassAverages(const ReferencesPagePort& port, bool loadOnly, const RunServices& services) {
    // The removal runs as a full cycle inside the show of the MSA run, with the same loadOnly. It
    // has to come first because it makes the pair that is looked up under kGoodKey next. Without a
    // removal the goodClassAverages field holds the pair of all class averages, whatever its name
    // says.
    const bool removal = port.settings().removal;
    if (removal && !referencesRemoval(port, port.button(Button::remove), loadOnly, services)) return false;
    std::string name;
    if (removal) {
        if (!resultPair(kGoodKey, kGoodMissing, name)) return false;
    } else if (!resultPair(kAllKey, kAllMissing, name)) {
        return false;
    }
    port.setOutput(Out::goodClassAverages, name);
    return true;
}

// The results of the MSA and the classification run.
bool showMsaResults(const ReferencesPagePort& port, bool loadOnly, bool classifyRun, const RunServices& services) {
    std::string eigen;
    if (!resultPair(kEigenKey, kEigenMissing, eigen)) return false;
    port.setOutput(Out::eigenimages, eigen);
    // The classify button goes on as soon as the eigenimages are found and before the class
    // averages are looked up, so a classification can be started even when those are missing.
    if (!classifyRun) port.setRunActive(Button::classify, true);
    if (!showClassAverages(port, loadOnly, services)) return false;
    // Both galleries are built before either result is tested, so one unreadable pair does not
    // keep the other off the screen. The panel and the tab are set in any case, and only the
    // synchronising waits for both to be good.
    const bool e = port.showGallery(Tab::eigenimages, eigen, ReferencesGallery{0, 0, 0, false, false, "Eigenimages"});
    const bool a = port.showGallery(Tab::classAverages, port.output(Out::goodClassAverages),
                                    ReferencesGallery{0, 0, 0, true, true, "Class averages"});
    port.extractImages(true);
    port.chooseSource(true);
    // Without centring the run has no centred particles to extract from, so that source is
    // switched off once the class averages have been chosen.
    if (!port.settings().centre) port.sourceOff(false);
    port.selectTab(Tab::classAverages);
    port.redraw();
    if (!e || !a) return false;
    port.syncGalleries();
    return true;
}

bool showCentring(const ReferencesPagePort& port) {
    std::string centred;
    if (!resultPair(kCentredKey, kCentredMissing, centred)) return false;
    port.setOutput(Out::centredParticles, centred);
    const ReferencesSettings s = port.settings();
    int first = 0, last = 0, offset = 0;
    // Without a test, range and offset stay 0. A test of images 21 to 40 gives first 21, last 40
    // and offset 20 for the centred gallery, while the input gallery takes the same range with
    // offset 0. A first below 1 gives offset 0 instead of a negative one.
    if (s.test) {
        first = static_cast<int>(s.testFirst);
        last = static_cast<int>(s.testLast);
        offset = first < 1 ? 0 : first - 1;
    }
    // The input tab is emptied before the file is checked, so a missing input does not leave an
    // older gallery on show. freshStart does not touch this tab.
    port.clearTab(Tab::input);
    if (!korvexFileExists(s.input)) {
        alert("Error opening input particles file: " + s.input);
        return false;
    }
    port.showGallery(Tab::input, s.input, ReferencesGallery{first, last, 0, true, false, "Input particles"});
    // Only the centred gallery decides the result of the run; what showGallery returned for the
    // input is not used.
    const bool read =
        port.showGallery(Tab::centred, centred, ReferencesGallery{first, last, offset, true, true, "Centred particles"});
    // Linking needs both galleries, so it comes after the two calls that build them.
    port.linkCentring();
    applyButtons(port, ReferencesRun::Centring, false);
    // With no MSA set, the centred particles are the source at hand: the extraction panel opens on
    // them and the class averages are switched off. With an MSA set, the panel is left as it was.
    if (!s.msa) {
        port.extractImages(true);
        port.chooseSource(false);
        port.sourceOff(true);
    }
    port.selectTab(Tab::centred);
    port.redraw();
    // An unreadable pair still leaves its tab selected, but the page is not marked as having its
    // centred particles loaded.
    if (!read) return false;
    port.centredLoaded();
    return true;
}

// The reference file of a source.
std::string referenceName(const ReferencesPagePort& port, bool classAverages) {
    // The name depends on the prefix and the source alone, so a second extraction from the same
    // source under the same prefix gets the same file name, and so does the marker file named
    // after it.
    const OstenmarStruct& o = ostenmarValues();
    return port.settings().prefix + (classAverages ? o.OUT_CLS_REF_SUFFIX : o.OUT_CENT_REF_SUFFIX);
}

// The marker file written anew; false, after the alert, when it cannot be written whole.
bool writeMarker(const std::string& name, const std::string& text) {
    if (writeMarkerFile(name, text)) return true;
    alert("Error opening file: " + name);
    return false;
}

}  // namespace

bool referencesCentring(const ReferencesPagePort& port, const RunButtonPort& button, bool loadOnly,
                        const RunServices& services) {
    PageRunSteps steps = pageSteps(
        port,
        program("centerParticlesRun", "brenvik",
                [port] { return referencesCentringAnswers(port.settings(), brenvikValues()); }),
        services, true);
    steps.clear = [port] { freshStart(port); };
    steps.store = [port] { return storeRun(port, "centerParticlesRun", {kCentredKey}); };
    // showCentring fills the centredParticles field, so the copy is taken from that field
    // afterwards, and not at all when the show failed.
    steps.show = [port, loadOnly] {
        return showCentring(port) && (loadOnly || keepShown({{kCentredKey, port.output(Out::centredParticles)}}));
    };
    return runPageCycle(steps, button, loadOnly, services);
}

bool referencesMsa(const ReferencesPagePort& port, bool classifyRun, const RunButtonPort& button, bool loadOnly,
                   const RunServices& services) {
    // The name goes into the project file and is what a Load replays later, so it has to stay in
    // step with what referencesReplay takes.
    const char* run = classifyRun ? "msaClassificationRunRemoveClassify" : "msaClassificationRunAll";
    PageRunSteps steps = pageSteps(port,
                                   program(run, "brenvik",
                                           [port, classifyRun] {
                                               return classifyRun ? referencesClassifyAnswers(port.settings())
                                                                  : referencesMsaAnswers(port.settings());
                                           }),
                                   services, true);
    // The centred tab goes only when centring is off; with it on, the centred particles can still
    // serve as a source. Their field is not emptied in either case.
    steps.clear = [port] {
        emptyFields(port, {Out::eigenimages, Out::goodClassAverages, Out::classReferences});
        if (!port.settings().centre) port.clearTab(Tab::centred);
        for (Tab t : {Tab::eigenimages, Tab::classAverages, Tab::selected}) port.clearTab(t);
        port.extractImages(false);
        port.redraw();
    };
    // the classification works on the last MSA: its eigenimages stay the page's own
    steps.store = [port, run, classifyRun] {
        // A classification drops only the copies of the two class-average keys, so resultPair
        // still finds the eigenimages this page showed, even if another page has written kEigenKey
        // since.
        return classifyRun ? storeRun(port, run, {kAllKey, kGoodKey}) : storeRun(port, run, {kEigenKey, kAllKey, kGoodKey});
    };
    steps.show = [port, loadOnly, classifyRun, services] {
        // The goodClassAverages field holds the good or the full set, depending on the removal, so
        // the copy has to go under the matching key; otherwise a Load would show one set as the
        // other.
        return showMsaResults(port, loadOnly, classifyRun, services) &&
               (loadOnly || keepShown({{kEigenKey, port.output(Out::eigenimages)},
                                       {port.settings().removal ? kGoodKey : kAllKey,
                                        port.output(Out::goodClassAverages)}}));
    };
    return runPageCycle(steps, button, loadOnly, services);
}

bool referencesRunAll(const ReferencesPagePort& port, const RunButtonPort& button, bool loadOnly,
                      const RunServices& services) {
    const ReferencesSettings s = port.settings();
    // The empty input is caught before a step is chosen and the run-all button is switched off.
    // popup may be unset, and the run is refused either way.
    if (s.input.empty()) {
        if (services.popup) services.popup(prepPage(kPage)->emptyInputMessage);
        return false;
    }
    // A test, or a step left out: one single run does the work, on its own button.
    if (s.test || !s.centre || !s.msa) {
        // The single run gets its own button to work on, so the run-all button is switched off and
        // on here. No return may come between the two calls, or it would stay off.
        port.setRunActive(Button::runAll, false);
        bool ok;
        // The centring setting alone decides: a test with both steps on runs only the centring,
        // and with centring off the MSA runs, test or not.
        if (s.centre) {
            port.focus(Button::centring);
            ok = referencesCentring(port, port.button(Button::centring), loadOnly, services);
        } else {
            port.focus(Button::msa);
            ok = referencesMsa(port, false, port.button(Button::msa), loadOnly, services);
        }
        port.setRunActive(Button::runAll, true);
        return ok;
    }
    PageRunSteps steps = pageSteps(
        port, program("runAll", "brenvik", [port] { return referencesRunAllAnswers(port.settings(), brenvikValues()); }),
        services, true);
    steps.clear = [port] { freshStart(port); };
    // This run makes the four results at once, so the copies of all four go, the eigenimages
    // included.
    steps.store = [port] { return storeRun(port, "runAll", {kCentredKey, kEigenKey, kAllKey, kGoodKey}); };
    steps.show = [port, loadOnly, services] {
        // The removal makes the good averages that are looked up below, so it comes first. Its
        // nested cycle touches the same fields, tabs and panel, which are therefore set here after
        // it.
        const bool removal = port.settings().removal;
        if (removal && !referencesRemoval(port, port.button(Button::remove), loadOnly, services)) return false;
        std::string centred, eigen, averages;
        if (!resultPair(kCentredKey, kCentredMissing, centred)) return false;
        port.setOutput(Out::centredParticles, centred);
        if (!resultPair(kEigenKey, kEigenMissing, eigen)) return false;
        port.setOutput(Out::eigenimages, eigen);
        // Just one of the two look-ups runs, so there is no alert about missing good averages when
        // no removal was asked for.
        if (removal ? !resultPair(kGoodKey, kGoodMissing, averages) : !resultPair(kAllKey, kAllMissing, averages))
            return false;
        port.setOutput(Out::goodClassAverages, averages);
        struct Shown {
            Tab tab;
            std::string file;
            ReferencesGallery spec;
        };
        const Shown shown[3] = {
            {Tab::centred, port.output(Out::centredParticles), ReferencesGallery{0, 0, 0, true, true, "Centred particles"}},
            {Tab::eigenimages, port.output(Out::eigenimages), ReferencesGallery{0, 0, 0, false, false, "Eigenimages"}},
            {Tab::classAverages, port.output(Out::goodClassAverages),
             ReferencesGallery{0, 0, 0, true, true, "Class averages"}}};
        bool read = true;
        // A missing file ends the show at once, while an unreadable one only clears read.
        // showGallery stands in front of read in the &&, so the galleries after a failure are
        // still built: with the first unreadable, the other two appear and the result is false.
        for (const Shown& sh : shown) {
            if (!korvexFileExists(sh.file)) {
                alert("Error opening file: " + sh.file);
                return false;
            }
            read = port.showGallery(sh.tab, sh.file, sh.spec) && read;
        }
        applyButtons(port, ReferencesRun::RunAll, removal);
        port.extractImages(true);
        port.chooseSource(true);
        port.selectTab(Tab::classAverages);
        port.redraw();
        if (!read) return false;
        port.syncGalleries();
        // With a removal the averages go under kGoodKey here; the copy under kAllKey is kept by
        // the show of the nested removal.
        return loadOnly || keepShown({{kCentredKey, port.output(Out::centredParticles)},
                                      {kEigenKey, port.output(Out::eigenimages)},
                                      {removal ? kGoodKey : kAllKey, port.output(Out::goodClassAverages)}});
    };
    return runPageCycle(steps, button, loadOnly, services);
}

bool referencesRemoval(const ReferencesPagePort& port, const RunButtonPort& button, bool loadOnly,
                       const RunServices& services) {
    // The class averages to clean, read when the answers are built.
    auto all = std::make_shared<std::string>();
    // The string is shared through the pointer: check writes it, and the answers and the show read
    // it from their own copies of the pointer. A plain string captured by value would stay empty
    // in those two.
    PageRunSteps steps = pageSteps(port,
                                   program("msaClassificationRunRemove", "tolvane",
                                           [port, all] { return referencesRemovalAnswers(port.settings(), *all); }),
                                   services, false);
    // Has to run before the answers are built and before the show, as both use *all. It also stops
    // the removal when there are no class averages to work on. The input particles are not
    // checked, as pageSteps was called with false.
    steps.check = [all] { return resultPair(kAllKey, kAllMissing, *all); };
    // The tabs of the eigenimages and class averages stay as they are. The class references go,
    // since they were picked from averages that this run is about to replace.
    steps.clear = [port] {
        port.setOutput(Out::classReferences, "");
        if (!port.settings().centre) port.clearTab(Tab::centred);
        port.clearTab(Tab::selected);
        port.extractImages(false);
        port.redraw();
    };
    // Only the good averages are made anew, so the page's copy of the full set, which check has
    // just looked up, is not dropped.
    steps.store = [port] { return storeRun(port, "msaClassificationRunRemove", {kGoodKey}); };
    steps.show = [port, loadOnly, all] {
        // The buttons are set before the look-ups, so they change even when a pair is missing. No
        // gallery is built in this show; the MSA and run-all shows that nest the removal build
        // theirs after it returns.
        applyButtons(port, ReferencesRun::Removal, true);
        std::string eigen, good;
        if (!resultPair(kEigenKey, kEigenMissing, eigen)) return false;
        port.setOutput(Out::eigenimages, eigen);
        if (!resultPair(kGoodKey, kGoodMissing, good)) return false;
        port.setOutput(Out::goodClassAverages, good);
        port.extractImages(true);
        port.chooseSource(true);
        if (!port.settings().centre) port.sourceOff(false);
        port.selectTab(Tab::classAverages);
        port.redraw();
        // The full set and the eigenimages are kept along with the good averages, so a later
        // removal or Load finds the pairs that this run worked with.
        return loadOnly || keepShown({{kAllKey, *all}, {kEigenKey, eigen}, {kGoodKey, good}});
    };
    return runPageCycle(steps, button, loadOnly, services);
}

bool referencesExtract(const ReferencesPagePort& port, const RunButtonPort& button, bool loadOnly,
                       const RunServices& services) {
    // Source, reference and marker are settled once at the start, so a choice changed while the
    // run is under way cannot join the marks of one source to the file name of the other.
    const bool classAverages = port.classAveragesChosen();
    const std::string reference = referenceName(port, classAverages);
    const std::string marker = markerFileName(reference);
    // referencesLoadExtracted compares the stored run with these two names to find the source, so
    // they have to change in both places.
    const std::string run = classAverages ? "extractParticlesFromClassAverages" : "extractParticlesFromCentredParticles";
    ProgramStep plintor;
    plintor.run = run;
    plintor.head = false;
    plintor.recorded = false;
    plintor.build = [port, classAverages, reference, marker](ProgramLists& lists) {
        lists.command = {"dadadu", "plintor"};
        // The field is read when the program is built and not at the press; for class averages it
        // holds the good or the full set, whichever was shown last.
        const std::string source = port.output(classAverages ? Out::goodClassAverages : Out::centredParticles);
        lists.answers = referencesExtractAnswers(textAnswer(source), reference, marker);
        return std::string();
    };
    PageRunSteps steps = pageSteps(port, plintor, services, true);
    // The marks of the source gallery, as file locations, into the marker file.
    const std::function<bool()> inputCheck = steps.check;
    // The order counts. A Load ends after the input check, because its marks come from the marker
    // file, which must not be written again. A real run needs a gallery, then images that are
    // unchanged, since marks on rewritten ones could point at other pictures, then a selection.
    // The marker is written last, so these refusals come before the file is touched.
    steps.check = [port, inputCheck, loadOnly, classAverages, marker] {
        if (inputCheck && !inputCheck()) return false;
        if (loadOnly) return true;
        const std::optional<ReferencesMarks> marks = port.marks(classAverages);
        if (!marks) {
            alert(kNoGallery);
            return false;
        }
        std::string shown;
        if (port.shownRewritten(classAverages, shown)) {
            alert("The images shown were rewritten since they were displayed:\n" + shown +
                  "\nPlease display them again (Load) and mark the references anew.\n");
            return false;
        }
        std::string text;
        if (marks->locations.empty() || !referencesMarkerText(marks->locations, marks->offset, text)) {
            alert("No particles selected for extraction.\n");
            return false;
        }
        return writeMarker(marker, text);
    };
    // check writes the marker before the program runs, so breaking off has to take it away again;
    // otherwise a marker could stay behind that belongs to no finished extraction.
    steps.abort = [marker] { removeMarkerFile(marker); };
    // dump is called directly and not through storeRun, as the extraction makes none of the
    // results the page keeps copies of.
    steps.store = [port, run] { return port.dump(run); };
    steps.show = [port, loadOnly, classAverages, reference] {
        // Both reference fields are emptied, so that afterwards only the one of the source in use
        // is filled.
        emptyFields(port, {Out::centredReferences, Out::classReferences});
        port.clearTab(Tab::selected);
        port.redraw();
        const Out field = classAverages ? Out::classReferences : Out::centredReferences;
        port.setOutput(field, reference);
        // A Load leaves these keys alone, so showing an old extraction does not change the
        // project's reference. Type and name are written together, as the type tells which source
        // the name came from.
        if (!loadOnly) {
            writeProjectFile(projectFile, kReferenceTypeKey,
                             classAverages ? "MODULATION_CLASSUMS" : "MODULATION_CENTRED_IMAGES");
            writeProjectFile(projectFile, kReferenceKey, port.output(field));
            sortProjectFile(projectFile, "");
        }
        const std::string name = port.output(field);
        if (!korvexFileExists(name)) {
            alert("Error opening file: " + name);
            return false;
        }
        const bool read =
            port.showGallery(Tab::selected, name, ReferencesGallery{0, 0, 0, true, false, "Selected references"});
        port.selectTab(Tab::selected);
        port.redraw();
        if (!read) return false;
        port.syncGalleries();
        return true;
    };
    return runPageCycle(steps, button, loadOnly, services);
}

bool referencesLoadExtracted(const ReferencesPagePort& port, const std::string& runName, const RunServices& services) {
    bool classAverages;
    // A name other than these two is refused, since the source cannot be told from it.
    if (runName == "extractParticlesFromClassAverages") classAverages = true;
    else if (runName == "extractParticlesFromCentredParticles") classAverages = false;
    else return false;
    // The source is chosen first because referencesExtract, called at the end, reads it back
    // through classAveragesChosen.
    port.chooseSource(classAverages);
    const Out field = classAverages ? Out::classReferences : Out::centredReferences;
    port.setOutput(field, readProjectFile(projectFile, kReferenceKey));
    // The gallery to be marked must already be up, as this function builds none; the marks
    // themselves are not used here.
    if (!port.marks(classAverages)) {
        alert(kNoGallery);
        return false;
    }
    const std::string name = port.output(field);
    const std::string marker = markerFileName(name);
    std::error_code ec;
    // The error_code form reports a failed look-up as a missing file instead of throwing. An empty
    // name is caught first, and the alert then ends without a file name.
    if (name.empty() || !std::filesystem::exists(marker, ec)) {
        alert("The marker plt file does not exist:\n" + (name.empty() ? name : shownValue(marker)));
        return false;
    }
    std::string text;
    if (const FileFault fault = readMarkerFile(marker, text); fault != FileFault::none) {
        alert(markerReadAlert(marker, fault));
        return false;
    }
    if (!port.restoreMarks(classAverages, text)) return false;
    // An empty port stands in for the button, as none was pressed. loadOnly keeps the marker file
    // just read from being written again and the reference keys from changing.
    return referencesExtract(port, RunButtonPort{}, true, services);
}

bool referencesReplayRun(const ReferencesPagePort& port, const std::string& run, const RunServices& services) {
    // The guard lives to the end of the function, so nested runs such as the removal see the flag
    // as well. Without it, a rewritten pair would be replaced by the key's value instead of being
    // refused.
    const Replaying guard;
    // Starts as false, so a run name that yields no steps, or whose steps are all skipped, counts
    // as a failed replay.
    bool ok = false;
    for (ReferencesReplay step : referencesReplay(run)) {
        switch (step) {
        case ReferencesReplay::RunAll: ok = referencesRunAll(port, port.button(Button::runAll), true, services); break;
        case ReferencesReplay::CentringIfCentred:
            // continue passes over the test of ok below. A skipped centring as the first step
            // would otherwise end the replay, as ok is still false then; this way the next step
            // decides.
            if (!port.settings().centre) continue;
            ok = referencesCentring(port, port.button(Button::centring), true, services);
            break;
        case ReferencesReplay::Centring:
            ok = referencesCentring(port, port.button(Button::centring), true, services);
            break;
        case ReferencesReplay::Msa: ok = referencesMsa(port, false, port.button(Button::msa), true, services); break;
        case ReferencesReplay::Classification:
            ok = referencesMsa(port, true, port.button(Button::classify), true, services);
            break;
        case ReferencesReplay::Removal:
            ok = referencesRemoval(port, port.button(Button::remove), true, services);
            break;
        // Gets the full run name, since the source of the extraction is found from it.
        case ReferencesReplay::LoadExtracted: ok = referencesLoadExtracted(port, run, services); break;
        }
        // The first failure ends the replay, as a later step can need what an earlier one showed:
        // an extraction, for one, needs the gallery it marks.
        if (!ok) return false;
    }
    return ok;
}
