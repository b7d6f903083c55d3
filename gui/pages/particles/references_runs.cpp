// The runs of the get-references page on the run cycle: the centring, the MSA and classification,
// the re-classification and the run-all through brenvik, the removal of bad class averages through
// tolvane, the copy of the marked references through plintor; the page's entries and its Load.
#include "pages/common/kept_results.h"
#include "pages/common/marker_file.h"
#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/prep_pages.h"
#include "pages/common/run_cycle.h"
#include "pages/particles/references_answers.h"
#include "pages/particles/references_keys.h"
#include "pages/particles/references_page.h"
#include "pages/particles/references_widgets.h"
#include "pages/common/ostenmar_struct.h"
#include "project/project_file.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "shell/widgets.h"
#include "viewers/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Counter.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace references_widgets;

using Left = KorvexPickParticlesPretreatLeft;
using Middle = KorvexPickParticlesPretreatMiddle;
using Right = KorvexPickParticlesPretreatRight;

namespace {

constexpr int kPage = 10;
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

Left* L() { return pickParticlesPretreatLeftBox; }
Middle* M() { return pickParticlesPretreatMiddleBox; }
Right* R() { return pickParticlesPretreatRightBox; }

void alert(const std::string& message) { dialogs().alert(message); }

std::string runPrefix() { return iPrefix + prepPrefixAppendix(*prepPage(kPage)); }

// The result keys of the page's runs. Later pages write the eigenimage and class-average keys for
// their own runs (the MSA pages after the 3D), so the page keeps its own copy of each, naming the
// pair it showed with the pair's stamp; its Load shows those copies, and its later runs take the
// eigenimages and class averages of its own last MSA from them.

// True while the page's Load replays its stored run.
bool replaying = false;

struct Replaying {
    Replaying() : saved_(replaying) { replaying = true; }
    ~Replaying() { replaying = saved_; }
    Replaying(const Replaying&) = delete;
    Replaying& operator=(const Replaying&) = delete;
    bool saved_;
};

// A run's results shown: the page's copy of each key, naming the pair shown, with its stamp.
bool keepShown(const std::vector<std::pair<std::string, std::string>>& shown) {
    if (keepShownResults(projectFile, kPage, shown)) return true;
    alert("Cannot update project file " + projectFile);
    return false;
}

// The page's entries of a run of brenvik or tolvane; the page's copies of the keys it makes go (a
// job makes its results later, and a Load then takes the keys as the job left them; the show of a
// run done at once keeps them anew).
bool storeRun(const char* run, const std::vector<std::string>& makes) {
    if (!M()->dumpToProjectFile(run)) return false;
    dropKeptResults(projectFile, kPage, makes);
    return true;
}

// The pair of a result key: the page's own copy while its pair is as the page showed it, else the
// key's value; false, after the alert, when it names no existing pair. A Load refuses a copy whose
// pair was rewritten since.
bool resultPair(const char* key, const char* missing, std::string& name) {
    const KeptResult kept = keptResult(projectFile, kPage, key);
    // A pair whose header no longer reads is the page's own, damaged: the viewers name it.
    const bool unreadable = replaying && kept.state == KeptResult::rewritten && korvexFileExists(kept.name) &&
                            keptPairStamp(kept.name).empty();
    if (kept.state == KeptResult::same || unreadable) {
        name = kept.name;
        return true;
    }
    if (replaying && kept.state == KeptResult::rewritten) {
        name = kept.name;
        alert(korvexFileExists(kept.name) ? kept.message : std::string(missing));
        return false;
    }
    name = readProjectFile(projectFile, key);
    if (korvexFileExists(name)) return true;
    alert(missing);
    return false;
}

void clearPrintOut() {
    if (outputDisplay[kPage]) outputDisplay[kPage]->buffer()->text("");
}

ReferencesSettings settings() {
    ReferencesSettings s;
    Left* l = L();
    Middle* m = M();
    s.input = l->input->text();
    s.centred = l->centredParticlesField->text();
    s.prefix = runPrefix();
    s.centre = m->centerParticlesButton->value() != 0;
    s.method = m->centerParticlesTotalSumButton->value()     ? CentringMethod::TotalSum
               : m->centerParticlesSelfButton->value()       ? CentringMethod::Self
               : m->centerParticlesSelfRotateButton->value() ? CentringMethod::SelfRotate
               : m->centerParticlesMassCenterButton->value() ? CentringMethod::MassCenter
                                                             : CentringMethod::Unset;
    s.reduce = m->centerParticlesReduceButton->value() != 0;
    s.box = m->centerParticlesReduceBox->value();
    s.test = m->centerParticlesTestButton1->value() != 0;
    s.testAll = m->centerParticlesTestButton2->value() != 0;
    s.testFirst = m->centerParticlesTestBox1->spinner()->value();
    s.testLast = m->centerParticlesTestBox2->spinner()->value();
    s.parallel = l->mpiParallelisation->value() != 0;
    s.nodes = l->mpiNodes->spinner()->value();
    s.useLocalFile = l->mpiUseLocalFile->value() != 0;
    s.localFileName = l->mpiLocalFileName->text();
    s.msa = m->msaClassificationButton->value() != 0;
    s.removal = m->msaClassificationRemoveClassAveragesButton->value() != 0;
    s.eigenimages = m->msaClassificationMSANumberBox->value();
    s.iterations = m->msaClassificationMSAIterationBox->value();
    s.classes = m->msaClassificationClassificationNumberBox->value();
    s.worst = m->msaClassificationClassAveragesNumberBox->value();
    s.removeMembers = m->msaClassificationRemoveClassAveragesMembersButton->value() != 0;
    s.minMembers = m->msaClassificationRemoveClassAveragesMembersButtonNumberBox->value();
    s.removeQuality = m->msaClassificationRemoveClassAveragesQualityButton->value() != 0;
    s.removeSigma = m->msaClassificationRemoveClassAveragesSigmaButton->value() != 0;
    s.sigma = m->msaClassificationRemoveClassAveragesSigmaBox->value();
    return s;
}

// A work-flow program of the page: its list as typed, from the work-flow head on.
ProgramStep program(const std::string& run, const char* name, std::function<Answers()> answers) {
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
PageRunSteps pageSteps(ProgramStep step, const RunServices& services, bool inputCheck) {
    PageRunSteps steps;
    steps.page = kPage;
    steps.programs = {std::move(step)};
    steps.refused = [](const std::string& message) { alert(message); };
    if (inputCheck) applyPrepPage(*prepPage(kPage), steps, [] { return L()->input->text(); }, services);
    return steps;
}

void emptyFields(std::initializer_list<KorvexOutFile*> fields) {
    for (KorvexOutFile* f : fields) f->text("");
}

void applyButtons(ReferencesRun run, bool removalAsked) {
    Middle* m = M();
    const RunButtonsAfter after = referencesButtonsAfter(run, removalAsked);
    const auto apply = [](Fl_Widget* w, ButtonChange c) {
        if (c == ButtonChange::On) w->activate();
        else if (c == ButtonChange::Off) w->deactivate();
    };
    apply(m->msaRunButton, after.msa);
    apply(m->classifyRunButton, after.classify);
    apply(m->removeRunButton, after.remove);
}

// The fresh start of the centring and of the run-all: the print-out, every output name, every
// result tab but the input's, the selection panel off.
void freshStart() {
    Left* l = L();
    Right* r = R();
    clearPrintOut();
    emptyFields({l->centredParticlesField, l->centredReferencesField, l->classReferencesField, l->eigenimagesField,
                 l->goodClassAveragesField});
    for (Fl_Group* t : {r->centredTab, r->eigenTab, r->classTab, r->selectedTab}) clearTab(t);
    r->extractImages(false);
    redrawWindow();
}

bool removalAsked() { return M()->msaClassificationRemoveClassAveragesButton->value() != 0; }

// The class averages after an MSA run: the removal first when asked for (its failure stops the
// run), then the good or all class averages into their field.
bool showClassAverages(bool loadOnly) {
    Middle* m = M();
    std::string name;
    if (removalAsked()) {
        if (!KorvexPickParticlesPretreatRunRemoveOnly(m->removeRunButton, loadOnly)) return false;
    }
    if (removalAsked()) {
        if (!resultPair(kGoodKey, kGoodMissing, name)) return false;
    } else if (!resultPair(kAllKey, kAllMissing, name)) {
        return false;
    }
    L()->goodClassAveragesField->text(name);
    return true;
}

// The results of the MSA and the classification run.
bool showMsaResults(bool loadOnly, bool classifyRun) {
    Left* l = L();
    Middle* m = M();
    Right* r = R();
    std::string eigen;
    if (!resultPair(kEigenKey, kEigenMissing, eigen)) return false;
    l->eigenimagesField->text(eigen);
    if (!classifyRun) m->classifyRunButton->activate();
    if (!showClassAverages(loadOnly)) return false;
    KorvexGallery* e = buildGallery(r->eigenTab, eigen, GallerySpec{0, 0, 0, false, false, "Eigenimages"});
    KorvexGallery* a = buildGallery(r->classTab, l->goodClassAveragesField->text(),
                                    GallerySpec{0, 0, 0, true, true, "Class averages"});
    r->extractImages(true);
    chooseSource(true);
    if (!m->centerParticlesButton->value()) r->selectButton_2->deactivate();
    r->tabs->value(r->classTab);
    redrawWindow();
    if (!e->valid || !a->valid) return false;
    KorvexPickParticlesPretreatSyncGalleries();
    return true;
}

bool showCentring() {
    Left* l = L();
    Middle* m = M();
    Right* r = R();
    std::string centred;
    if (!resultPair(kCentredKey, kCentredMissing, centred)) return false;
    l->centredParticlesField->text(centred);
    int first = 0, last = 0, offset = 0;
    if (m->centerParticlesTestButton1->value()) {
        first = static_cast<int>(m->centerParticlesTestBox1->spinner()->value());
        last = static_cast<int>(m->centerParticlesTestBox2->spinner()->value());
        offset = first < 1 ? 0 : first - 1;
    }
    clearTab(r->inputTab);
    const std::string input = l->input->text();
    if (!korvexFileExists(input)) {
        alert("Error opening input particles file: " + input);
        return false;
    }
    KorvexGallery* in = buildGallery(r->inputTab, input, GallerySpec{first, last, 0, true, false, "Input particles"});
    KorvexGallery* ce =
        buildGallery(r->centredTab, centred, GallerySpec{first, last, offset, true, true, "Centred particles"});
    in->linkedGalleries.clear();
    ce->linkedGalleries.clear();
    in->syncControls(ce);
    ce->syncControls(in);
    applyButtons(ReferencesRun::Centring, false);
    if (!m->msaClassificationButton->value()) {
        r->extractImages(true);
        chooseSource(false);
        r->selectButton_1->deactivate();
    }
    r->tabs->value(r->centredTab);
    redrawWindow();
    if (!ce->valid) return false;
    m->centredParticlesLoaded = true;
    return true;
}

// A button set from its entry, its callback run while it is shown.
void setButton(Fl_Button* b, bool on, bool callback = true) {
    b->value(on ? 1 : 0);
    if (callback && b->visible()) b->do_callback();
}

// A radio group settled after its last entry: each button given its value, then each one on, in
// order, made the only one and its callback run.
void settleRadios(std::initializer_list<std::pair<Fl_Round_Button*, bool>> group) {
    for (const auto& [b, on] : group) b->value(on ? 1 : 0);
    for (const auto& [b, on] : group)
        if (on) {
            b->setonly();
            b->do_callback();
        }
}

// The widgets from the page's entries (the parts of the selector); the stored run name on a full
// load.
bool restoreEntries(int part, std::string* run) {
    if (part < 0 || part > 3 || !panes()) return false;
    Left* l = L();
    Middle* m = M();
    const ReferencesSelection sel = referencesSelection(part);
    PageKeyReader r(projectFile, referencesEntries());
    if (part != 0 && !r.present(0)) return false;
    const std::string input = r.text(1);
    if (input.empty() || !korvexFileExists(input)) return false;
    if (sel.input) l->input->text(input);

    if (!r.require(2)) return false;
    if (sel.left) {
        Fl_Round_Button* b = r.flag(2) ? l->mpiParallelisation : l->parallelNo;
        b->setonly();
        b->do_callback();
    }
    const auto nodes = r.whole(3);
    if (!nodes) return false;
    if (sel.left) l->mpiNodes->spinner()->value(static_cast<double>(*nodes));
    if (!r.require(4)) return false;
    if (sel.left) {
        Fl_Round_Button* b = r.flag(4) ? l->mpiUseLocalFile : l->scratchNo;
        b->setonly();
        b->do_callback();
        if (l->mpiUseLocalFile->value() && !r.require(5)) return false;
        l->mpiLocalFileName->text(r.text(5));
    }

    if (!r.require(6)) return false;
    if (sel.centring) setButton(m->centerParticlesButton, r.flag(6));
    if (sel.centring)
        settleRadios({{m->centerParticlesSelfRotateButton, r.flag(7)},
                      {m->centerParticlesSelfButton, r.flag(8)},
                      {m->centerParticlesTotalSumButton, r.flag(9)},
                      {m->centerParticlesMassCenterButton, r.flag(10)}});
    if (!r.require(11)) return false;
    if (sel.centring) setButton(m->centerParticlesReduceButton, r.flag(11));
    const auto box = r.real(12);
    if (!box) return false;
    if (sel.centring) m->centerParticlesReduceBox->value(*box);
    if (sel.centring)
        settleRadios({{m->centerParticlesTestButton1, r.flag(13)}, {m->centerParticlesTestButton2, r.flag(14)}});
    const auto first = r.whole(15);
    if (!first) return false;
    if (sel.centring) m->centerParticlesTestBox1->spinner()->value(static_cast<double>(*first));
    const auto last = r.whole(16);
    if (!last) return false;
    if (sel.centring) m->centerParticlesTestBox2->spinner()->value(static_cast<double>(*last));

    if (!r.require(17)) return false;
    if (sel.msa) setButton(m->msaClassificationButton, r.flag(17));
    KorvexValueInput* numbers[4] = {m->msaClassificationMSANumberBox, m->msaClassificationMSAIterationBox,
                                    m->msaClassificationClassificationNumberBox,
                                    m->msaClassificationClassAveragesNumberBox};
    for (int k = 0; k < 4; ++k) {
        const auto v = r.real(18 + k);
        if (!v) return false;
        if (sel.msa) numbers[k]->value(*v);
    }
    for (auto [ordinal, button] : {std::pair<int, Fl_Button*>{22, m->msaClassificationRemoveClassAveragesButton},
                                   {23, m->msaClassificationRemoveClassAveragesMembersButton}}) {
        if (!r.require(ordinal)) return false;
        if (sel.msa) setButton(button, r.flag(ordinal));
    }
    const auto members = r.real(24);
    if (!members) return false;
    if (sel.msa) m->msaClassificationRemoveClassAveragesMembersButtonNumberBox->value(*members);
    for (auto [ordinal, button] : {std::pair<int, Fl_Button*>{25, m->msaClassificationRemoveClassAveragesQualityButton},
                                   {26, m->msaClassificationRemoveClassAveragesSigmaButton}}) {
        if (!r.require(ordinal)) return false;
        if (sel.msa) setButton(button, r.flag(ordinal));
    }
    const auto sigma = r.real(27);
    if (!sigma) return false;
    if (sel.msa) m->msaClassificationRemoveClassAveragesSigmaBox->value(*sigma);
    redrawWindow();
    if (part != 0) return true;
    if (!r.require(28)) return false;
    if (run) *run = r.text(28);
    return true;
}

// The stored run name of the last full load (the load passes extraction names on by their prefix).
std::string& storedRun() {
    static std::string run;
    return run;
}

bool replay(const std::string& run) {
    const Replaying guard;
    Middle* m = M();
    bool ok = false;
    for (ReferencesReplay step : referencesReplay(run)) {
        switch (step) {
        case ReferencesReplay::RunAll: ok = KorvexPickParticlesPretreatRunAll(m->runAllButton, true); break;
        case ReferencesReplay::CentringIfCentred:
            if (!m->centerParticlesButton->value()) continue;
            ok = KorvexPickParticlesPretreatCenterImagesRun(m->centerParticlesRunButton, true);
            break;
        case ReferencesReplay::Centring:
            ok = KorvexPickParticlesPretreatCenterImagesRun(m->centerParticlesRunButton, true);
            break;
        case ReferencesReplay::Msa: ok = KorvexPickParticlesPretreatRunMSAandClassification(m->msaRunButton, true); break;
        case ReferencesReplay::Classification:
            ok = KorvexPickParticlesPretreatRunClassification(m->classifyRunButton, true);
            break;
        case ReferencesReplay::Removal: ok = KorvexPickParticlesPretreatRunRemoveOnly(m->removeRunButton, true); break;
        case ReferencesReplay::LoadExtracted: ok = KorvexPickParticlesPretreatLoadExtractedParticles(run); break;
        }
        if (!ok) return false;
    }
    return ok;
}

// The reference file of a source.
std::string referenceName(bool classAverages) {
    const OstenmarStruct& o = ostenmarValues();
    return runPrefix() + (classAverages ? o.OUT_CLS_REF_SUFFIX : o.OUT_CENT_REF_SUFFIX);
}

// The marker file written anew; false, after the alert, when it cannot be written whole.
bool writeMarker(const std::string& name, const std::string& text) {
    if (writeMarkerFile(name, text)) return true;
    alert("Error opening file: " + name);
    return false;
}

}  // namespace

// ================================ the runs ================================

bool KorvexPickParticlesPretreatCenterImagesRun(Fl_Widget* button, bool loadOnly) {
    if (!panes()) return false;
    const RunServices services = shellRunServices();
    PageRunSteps steps = pageSteps(
        program("centerParticlesRun", "brenvik", [] { return referencesCentringAnswers(settings(), brenvikValues()); }),
        services, true);
    steps.clear = freshStart;
    steps.store = [] { return storeRun("centerParticlesRun", {kCentredKey}); };
    steps.show = [loadOnly] {
        return showCentring() &&
               (loadOnly || keepShown({{kCentredKey, L()->centredParticlesField->text()}}));
    };
    return runPageCycle(steps, buttonPort(button), loadOnly, services);
}

namespace {

bool msaRun(Fl_Widget* button, bool loadOnly, bool classifyRun) {
    if (!panes()) return false;
    const RunServices services = shellRunServices();
    const char* run = classifyRun ? "msaClassificationRunRemoveClassify" : "msaClassificationRunAll";
    PageRunSteps steps = pageSteps(program(run, "brenvik",
                                           [classifyRun] {
                                               return classifyRun ? referencesClassifyAnswers(settings())
                                                                  : referencesMsaAnswers(settings());
                                           }),
                                   services, true);
    steps.clear = [] {
        Left* l = L();
        Right* r = R();
        emptyFields({l->eigenimagesField, l->goodClassAveragesField, l->classReferencesField});
        if (!M()->centerParticlesButton->value()) clearTab(r->centredTab);
        for (Fl_Group* t : {r->eigenTab, r->classTab, r->selectedTab}) clearTab(t);
        r->extractImages(false);
        redrawWindow();
    };
    // the classification works on the last MSA: its eigenimages stay the page's own
    steps.store = [run, classifyRun] {
        return classifyRun ? storeRun(run, {kAllKey, kGoodKey}) : storeRun(run, {kEigenKey, kAllKey, kGoodKey});
    };
    steps.show = [loadOnly, classifyRun] {
        return showMsaResults(loadOnly, classifyRun) &&
               (loadOnly || keepShown({{kEigenKey, L()->eigenimagesField->text()},
                                       {removalAsked() ? kGoodKey : kAllKey, L()->goodClassAveragesField->text()}}));
    };
    return runPageCycle(steps, buttonPort(button), loadOnly, services);
}

}  // namespace

bool KorvexPickParticlesPretreatRunMSAandClassification(Fl_Widget* button, bool loadOnly) {
    return msaRun(button, loadOnly, false);
}

bool KorvexPickParticlesPretreatRunClassification(Fl_Widget* button, bool loadOnly) {
    return msaRun(button, loadOnly, true);
}

bool KorvexPickParticlesPretreatRunAll(Fl_Widget* button, bool loadOnly) {
    if (!panes()) return false;
    Middle* m = M();
    const RunServices services = shellRunServices();
    if (L()->input->text().empty()) {
        if (services.popup) services.popup(prepPage(kPage)->emptyInputMessage);
        return false;
    }
    // A test, or a step left out: one single run does the work, on its own button.
    if (m->centerParticlesTestButton1->value() || !m->centerParticlesButton->value() ||
        !m->msaClassificationButton->value()) {
        m->runAllButton->deactivate();
        bool ok;
        if (m->centerParticlesButton->value()) {
            m->centerParticlesRunButton->take_focus();
            ok = KorvexPickParticlesPretreatCenterImagesRun(m->centerParticlesRunButton, loadOnly);
        } else {
            m->msaRunButton->take_focus();
            ok = KorvexPickParticlesPretreatRunMSAandClassification(m->msaRunButton, loadOnly);
        }
        if (pickParticlesPretreatMiddleBox) pickParticlesPretreatMiddleBox->runAllButton->activate();
        return ok;
    }
    PageRunSteps steps = pageSteps(
        program("runAll", "brenvik", [] { return referencesRunAllAnswers(settings(), brenvikValues()); }), services,
        true);
    steps.clear = freshStart;
    steps.store = [] { return storeRun("runAll", {kCentredKey, kEigenKey, kAllKey, kGoodKey}); };
    steps.show = [loadOnly] {
        Left* l = L();
        Middle* m = M();
        Right* r = R();
        if (removalAsked() && !KorvexPickParticlesPretreatRunRemoveOnly(m->removeRunButton, loadOnly)) return false;
        std::string centred, eigen, averages;
        if (!resultPair(kCentredKey, kCentredMissing, centred)) return false;
        l->centredParticlesField->text(centred);
        if (!resultPair(kEigenKey, kEigenMissing, eigen)) return false;
        l->eigenimagesField->text(eigen);
        if (removalAsked() ? !resultPair(kGoodKey, kGoodMissing, averages) : !resultPair(kAllKey, kAllMissing, averages))
            return false;
        l->goodClassAveragesField->text(averages);
        struct Shown {
            Fl_Group* tab;
            std::string file;
            GallerySpec spec;
        };
        const Shown shown[3] = {{r->centredTab, l->centredParticlesField->text(),
                                 GallerySpec{0, 0, 0, true, true, "Centred particles"}},
                                {r->eigenTab, l->eigenimagesField->text(), GallerySpec{0, 0, 0, false, false, "Eigenimages"}},
                                {r->classTab, l->goodClassAveragesField->text(),
                                 GallerySpec{0, 0, 0, true, true, "Class averages"}}};
        bool read = true;
        for (const Shown& s : shown) {
            if (!korvexFileExists(s.file)) {
                alert("Error opening file: " + s.file);
                return false;
            }
            read = buildGallery(s.tab, s.file, s.spec)->valid && read;
        }
        applyButtons(ReferencesRun::RunAll, removalAsked());
        r->extractImages(true);
        chooseSource(true);
        r->tabs->value(r->classTab);
        redrawWindow();
        if (!read) return false;
        KorvexPickParticlesPretreatSyncGalleries();
        return loadOnly || keepShown({{kCentredKey, l->centredParticlesField->text()},
                                      {kEigenKey, l->eigenimagesField->text()},
                                      {removalAsked() ? kGoodKey : kAllKey, l->goodClassAveragesField->text()}});
    };
    return runPageCycle(steps, buttonPort(button), loadOnly, services);
}

bool KorvexPickParticlesPretreatRunRemoveOnly(Fl_Widget* button, bool loadOnly) {
    if (!panes()) return false;
    const RunServices services = shellRunServices();
    // The class averages to clean, read when the answers are built.
    auto all = std::make_shared<std::string>();
    PageRunSteps steps = pageSteps(program("msaClassificationRunRemove", "tolvane",
                                           [all] { return referencesRemovalAnswers(settings(), *all); }),
                                   services, false);
    steps.check = [all] { return resultPair(kAllKey, kAllMissing, *all); };
    steps.clear = [] {
        Left* l = L();
        Right* r = R();
        l->classReferencesField->text("");
        if (!M()->centerParticlesButton->value()) clearTab(r->centredTab);
        clearTab(r->selectedTab);
        r->extractImages(false);
        redrawWindow();
    };
    steps.store = [] { return storeRun("msaClassificationRunRemove", {kGoodKey}); };
    steps.show = [loadOnly, all] {
        Left* l = L();
        Middle* m = M();
        Right* r = R();
        applyButtons(ReferencesRun::Removal, true);
        std::string eigen, good;
        if (!resultPair(kEigenKey, kEigenMissing, eigen)) return false;
        l->eigenimagesField->text(eigen);
        if (!resultPair(kGoodKey, kGoodMissing, good)) return false;
        l->goodClassAveragesField->text(good);
        r->extractImages(true);
        chooseSource(true);
        if (!m->centerParticlesButton->value()) r->selectButton_2->deactivate();
        r->tabs->value(r->classTab);
        redrawWindow();
        return loadOnly || keepShown({{kAllKey, *all}, {kEigenKey, eigen}, {kGoodKey, good}});
    };
    return runPageCycle(steps, buttonPort(button), loadOnly, services);
}

bool KorvexPickParticlesPretreatExtractParticlesRun(Fl_Widget* button, bool loadOnly) {
    if (!panes()) return false;
    const RunServices services = shellRunServices();
    const bool classAverages = R()->selectButton_1->value() != 0;
    const std::string reference = referenceName(classAverages);
    const std::string marker = markerFileName(reference);
    const std::string run = classAverages ? "extractParticlesFromClassAverages" : "extractParticlesFromCentredParticles";
    ProgramStep plintor;
    plintor.run = run;
    plintor.head = false;
    plintor.recorded = false;
    plintor.build = [classAverages, reference, marker](ProgramLists& lists) {
        Left* l = L();
        lists.command = {"dadadu", "plintor"};
        const std::string source =
            classAverages ? l->goodClassAveragesField->text() : l->centredParticlesField->text();
        lists.answers = referencesExtractAnswers(textAnswer(source), reference, marker);
        return std::string();
    };
    PageRunSteps steps = pageSteps(plintor, services, true);
    // The marks of the source gallery, as file locations, into the marker file.
    const std::function<bool()> inputCheck = steps.check;
    steps.check = [inputCheck, loadOnly, classAverages, marker] {
        if (inputCheck && !inputCheck()) return false;
        if (loadOnly) return true;
        Right* r = R();
        auto* g = static_cast<KorvexGallery*>((classAverages ? r->classTab : r->centredTab)->user_data());
        if (!g) {
            alert(kNoGallery);
            return false;
        }
        std::string shown;
        if (galleryFileChanged(classAverages ? r->classTab : r->centredTab, shown)) {
            alert("The images shown were rewritten since they were displayed:\n" + shown +
                  "\nPlease display them again (Load) and mark the references anew.\n");
            return false;
        }
        if (g->markedLocations.empty()) {
            alert("No particles selected for extraction.\n");
            return false;
        }
        std::string text;
        if (!referencesMarkerText(g->markedLocations, g->locationOffset, text)) {
            alert("No particles selected for extraction.\n");
            return false;
        }
        return writeMarker(marker, text);
    };
    steps.abort = [marker] { removeMarkerFile(marker); };
    steps.store = [run] { return M()->dumpToProjectFile(run.c_str()); };
    steps.show = [loadOnly, classAverages, reference] {
        Left* l = L();
        Right* r = R();
        emptyFields({l->centredReferencesField, l->classReferencesField});
        clearTab(r->selectedTab);
        redrawWindow();
        KorvexOutFile* field = classAverages ? l->classReferencesField : l->centredReferencesField;
        field->text(reference);
        if (!loadOnly) {
            writeProjectFile(projectFile, kReferenceTypeKey,
                             classAverages ? "MODULATION_CLASSUMS" : "MODULATION_CENTRED_IMAGES");
            writeProjectFile(projectFile, kReferenceKey, field->text());
            sortProjectFile(projectFile, "");
        }
        const std::string name = field->text();
        if (!korvexFileExists(name)) {
            alert("Error opening file: " + name);
            return false;
        }
        KorvexGallery* g = buildGallery(r->selectedTab, name, GallerySpec{0, 0, 0, true, false, "Selected references"});
        r->tabs->value(r->selectedTab);
        redrawWindow();
        if (!g->valid) return false;
        KorvexPickParticlesPretreatSyncGalleries();
        return true;
    };
    return runPageCycle(steps, buttonPort(button), loadOnly, services);
}

bool KorvexPickParticlesPretreatLoadExtractedParticles(const std::string& runName) {
    if (!panes()) return false;
    Left* l = L();
    Right* r = R();
    bool classAverages;
    if (runName == "extractParticlesFromClassAverages") classAverages = true;
    else if (runName == "extractParticlesFromCentredParticles") classAverages = false;
    else return false;
    chooseSource(classAverages);
    KorvexOutFile* field = classAverages ? l->classReferencesField : l->centredReferencesField;
    field->text(readProjectFile(projectFile, kReferenceKey));
    auto* g = static_cast<KorvexGallery*>((classAverages ? r->classTab : r->centredTab)->user_data());
    if (!g) {
        alert(kNoGallery);
        return false;
    }
    const std::string name = field->text();
    const std::string marker = markerFileName(name);
    std::error_code ec;
    if (name.empty() || !std::filesystem::exists(marker, ec)) {
        alert("The marker plt file does not exist:\n" + name);
        return false;
    }
    std::ifstream in(marker, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        alert("Error reading marker plt file:\n" + marker);
        return false;
    }
    g->markedLocations = referencesMarksOf(text.str(), g->locationOffset);
    while (!g->ready) Fl::wait(0.01);
    g->location(g->location());
    return KorvexPickParticlesPretreatExtractParticlesRun(nullptr, true);
}

// ================================ entries and Load ================================

bool Middle::dumpToProjectFile(const char* runButtonName) {
    if (!panes()) return false;
    if (!storePageKeys(projectFile, referencesPageKeys(settings(), runButtonName ? runButtonName : ""))) return false;
    if (loadButton) loadButton->activate();
    return true;
}

bool Middle::loadFromProjectFile(int part) {
    if (part == 0) return loadPage(pickParticlesPretreatLoad());
    return restoreEntries(part, nullptr);
}

const PageLoad& pickParticlesPretreatLoad() {
    static const PageLoad load = [] {
        PageLoad own;
        own.page = kPage;
        own.restore = [](std::string& run) {
            if (!restoreEntries(0, &run)) return false;
            storedRun() = run;
            return true;
        };
        const PrepPage& page = *prepPage(kPage);
        for (const std::string& name : page.runNames) own.replay[name] = [name] { return replay(name); };
        own.replay[page.runNamePrefix] = [] { return replay(storedRun()); };
        return prepPageLoad(page, own, nullptr);
    }();
    return load;
}
