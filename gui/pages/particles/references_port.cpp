// The get-references page's side of its runs: the port the runs speak to, filled from the panes;
// the run buttons' calls; the page's entries and its Load.
#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/common/pane_parts.h"
#include "pages/common/prep_pages.h"
#include "pages/particles/references_keys.h"
#include "pages/particles/references_page.h"
#include "pages/particles/references_runs.h"
#include "pages/particles/references_widgets.h"
#include "store/project_file.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "shell/press_guard.h"
#include "shell/widgets.h"
#include "shell/file_checks.h"
#include "viewers/file_fields.h"
#include "viewers/gallery.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Tabs.H>

using namespace references_widgets;

using Left = KorvexPickParticlesPretreatLeft;
using Middle = KorvexPickParticlesPretreatMiddle;
using Right = KorvexPickParticlesPretreatRight;

namespace {

// The page's number, which picks its PrepPage, its print-out in outputDisplay and the page of its
// PageLoad. references_runs.cpp defines its own kPage with the same value, and the two must change
// together, or the runs and the Load would work on the entries of different pages.
constexpr int kPage = 10;

// The three accessors read the pane globals anew at each call, so the port below can be built once
// and still reach the panes of the moment. They test nothing themselves; callers go through
// panes() first.
Left* L() { return pickParticlesPretreatLeftBox; }
Middle* M() { return pickParticlesPretreatMiddleBox; }
Right* R() { return pickParticlesPretreatRightBox; }

// Reads the panes as they stand at the moment of the call. The runs call it again through the port
// at each stage instead of passing one copy along, so a value changed between two calls shows up
// in the later one.
ReferencesSettings settings() {
    ReferencesSettings s;
    Left* l = L();
    Middle* m = M();
    s.input = l->input->text();
    s.centred = l->centredParticlesField->text();
    // The prefix is the start of the reference file's name; referenceName in references_runs.cpp
    // puts the suffix of the source behind it.
    s.prefix = iPrefix + prepPrefixAppendix(*prepPage(kPage));
    s.centre = m->centerParticlesButton->value() != 0;
    // The first button found on decides, in the order written. With none on the method is Unset,
    // which keeps a missing choice apart from a real one.
    s.method = m->centerParticlesTotalSumButton->value()     ? CentringMethod::TotalSum
               : m->centerParticlesSelfButton->value()       ? CentringMethod::Self
               : m->centerParticlesSelfRotateButton->value() ? CentringMethod::SelfRotate
               : m->centerParticlesMassCenterButton->value() ? CentringMethod::MassCenter
                                                             : CentringMethod::Unset;
    s.reduce = m->centerParticlesReduceButton->value() != 0;
    s.box = m->centerParticlesReduceBox->value();
    s.test = m->centerParticlesTestButton1->value() != 0;
    s.testAll = m->centerParticlesTestButton2->value() != 0;
    // showCentring casts these two bounds to int before it uses them as the range of images to
    // show.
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

// The switch has no default, so a compiler can warn when a new enumerator lacks its case; the
// return after it serves a value outside the enumeration. tab and runButton below are built the
// same way, and a new enumerator without its case would silently act on the fallback widget.
KorvexOutFile* field(ReferencesOutput o) {
    Left* l = L();
    switch (o) {
    case ReferencesOutput::centredParticles: return l->centredParticlesField;
    case ReferencesOutput::centredReferences: return l->centredReferencesField;
    case ReferencesOutput::classReferences: return l->classReferencesField;
    case ReferencesOutput::eigenimages: return l->eigenimagesField;
    case ReferencesOutput::goodClassAverages: return l->goodClassAveragesField;
    }
    return l->centredParticlesField;
}

Fl_Group* tab(ReferencesTab t) {
    Right* r = R();
    switch (t) {
    case ReferencesTab::input: return r->inputTab;
    case ReferencesTab::centred: return r->centredTab;
    case ReferencesTab::eigenimages: return r->eigenTab;
    case ReferencesTab::classAverages: return r->classTab;
    case ReferencesTab::selected: return r->selectedTab;
    }
    return r->inputTab;
}

Fl_Button* runButton(ReferencesButton b) {
    Middle* m = M();
    switch (b) {
    case ReferencesButton::centring: return m->centerParticlesRunButton;
    case ReferencesButton::msa: return m->msaRunButton;
    case ReferencesButton::classify: return m->classifyRunButton;
    case ReferencesButton::remove: return m->removeRunButton;
    case ReferencesButton::runAll: return m->runAllButton;
    }
    return m->runAllButton;
}

// The markable gallery of a source's tab.
KorvexGallery* markGallery(bool classAverages) {
    // The gallery hangs on its tab as user_data and the cast is unchecked, so nothing but a
    // KorvexGallery may be stored there for these two tabs. The pointer can be null, and marks and
    // restoreMarks test for it.
    return static_cast<KorvexGallery*>((classAverages ? R()->classTab : R()->centredTab)->user_data());
}

// Built at the first call and shared from then on. The port's lambdas capture no widget but look
// it up when called, which is why the run functions below test panes() before they hand the port
// out.
const ReferencesPagePort& pagePort() {
    static const ReferencesPagePort port = [] {
        ReferencesPagePort p;
        p.settings = settings;
        p.output = [](ReferencesOutput o) { return std::string(field(o)->text()); };
        p.setOutput = [](ReferencesOutput o, const std::string& text) { field(o)->text(text); };
        p.clearTab = [](ReferencesTab t) { clearTab(tab(t)); };
        p.showGallery = [](ReferencesTab t, const std::string& pair, const ReferencesGallery& g) {
            // GallerySpec is filled by position, so this list must follow the order of its fields.
            // The gallery's valid flag is the result, and the runs take false as a pair that could
            // not be shown.
            return buildGallery(tab(t), pair, GallerySpec{g.first, g.last, g.offset, g.global, g.marking, g.title})
                ->valid;
        };
        p.linkCentring = [] {
            KorvexGallery* in = Right::gallery(R()->inputTab);
            KorvexGallery* ce = Right::gallery(R()->centredTab);
            if (!in || !ce) return;
            // Both link lists are emptied before the two galleries are joined, so a link left from
            // an earlier show is not carried over. With either gallery missing, nothing is linked.
            in->linkedGalleries.clear();
            ce->linkedGalleries.clear();
            in->syncControls(ce);
            ce->syncControls(in);
        };
        p.selectTab = [](ReferencesTab t) {
            // Setting the value of an Fl_Tabs from code does not run its callback, so the bold
            // label has to be moved by a call of its own after the switch.
            R()->tabs->value(tab(t));
            boldShownTab(R()->tabs);
        };
        p.extractImages = [](bool on) { R()->extractImages(on); };
        p.chooseSource = chooseSource;
        p.classAveragesChosen = [] { return R()->selectButton_1->value() != 0; };
        p.sourceOff = [](bool classAverages) {
            (classAverages ? R()->selectButton_1 : R()->selectButton_2)->deactivate();
        };
        p.setRunActive = [](ReferencesButton b, bool on) { setActive(runButton(b), on); };
        p.button = [](ReferencesButton b) { return buttonPort(runButton(b)); };
        p.focus = [](ReferencesButton b) { runButton(b)->take_focus(); };
        p.syncGalleries = KorvexPickParticlesPretreatSyncGalleries;
        p.centredLoaded = [] { M()->centredParticlesLoaded = true; };
        p.marks = [](bool classAverages) -> std::optional<ReferencesMarks> {
            KorvexGallery* g = markGallery(classAverages);
            // No gallery gives nullopt, while a gallery with nothing marked gives an empty list;
            // referencesExtract answers the two with different alerts.
            if (!g) return std::nullopt;
            return ReferencesMarks{g->markedLocations, g->locationOffset};
        };
        p.shownRewritten = [](bool classAverages, std::string& shown) {
            return galleryFileChanged(classAverages ? R()->classTab : R()->centredTab, shown);
        };
        p.restoreMarks = [](bool classAverages, const std::string& markerText) {
            KorvexGallery* g = markGallery(classAverages);
            if (!g) return false;
            // The marks go in before the wait, so they are in place once the gallery is ready. The
            // gallery's offset goes along because the marker file holds file locations.
            g->markedLocations = referencesMarksOf(markerText, g->locationOffset);
            // A gallery still being built is waited for, with the window's events turning: one
            // deleted meanwhile (the tab shown anew) or never ready (no window, a pair that
            // could not be shown) is no gallery to mark.
            Fl_Widget_Tracker alive(g);
            // alive.exists() must stay in front of g->valid, as the && then keeps a deleted
            // gallery from being read. An end of the wait other than done counts as failure, and
            // referencesLoadExtracted then stops before it shows the extraction.
            if (turnEventsUntil([g] { return g->ready; }, [&] { return alive.exists() && g->valid; }, 10, 0.01) !=
                WaitEnd::done)
                return false;
            // Sets the gallery to the location it already has, so that it goes through that step
            // again now that it is ready and holds the new marks.
            g->location(g->location());
            return true;
        };
        p.dump = [](const std::string& run) { return M()->dumpToProjectFile(run.c_str()); };
        p.clearPrintOut = [] {
            // The page may have no print-out display, in which case there is nothing to empty.
            if (outputDisplay[kPage]) outputDisplay[kPage]->buffer()->text("");
        };
        p.redraw = redrawWindow;
        return p;
    }();
    return port;
}

// A button set from its entry, its callback run while it is shown.
void setButton(Fl_Button* b, bool on, bool callback = true) {
    // FLTK runs no callback when value() is set from code, so it is called here to let whatever
    // depends on the button follow. visible() looks at the button's own flag and not at its
    // parents, so a button on a pane that is itself hidden still gets its callback.
    b->value(on ? 1 : 0);
    if (callback && b->visible()) b->do_callback();
}

// A radio group settled after its last entry: each button given its value, then each one on, in
// order, made the only one and its callback run.
void settleRadios(std::initializer_list<std::pair<Fl_Round_Button*, bool>> group) {
    // With more than one entry on, the last one wins: for Self and MassCenter both stored as on,
    // Self is made the only one and its callback runs, then MassCenter takes over and its callback
    // runs last. With none on, the first pass leaves the group off and no callback runs, which
    // settings() reads as Unset for the centring methods.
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
    // Part 0 is the full load, 1 to 3 are partial ones, and sel tells which widgets are set. Apart
    // from entry 5, the required entries are checked whether or not their widgets are selected, so
    // a partial load also fails on a missing entry of another part. Widgets are set as the reading
    // goes on: a failure halfway returns false with the earlier ones already changed.
    if (part < 0 || part > 3 || !panes()) return false;
    Left* l = L();
    Middle* m = M();
    const ReferencesSelection sel = referencesSelection(part);
    PageKeyReader r(projectFile, referencesEntries());
    // A partial load wants entry 0 to be there; the full load does not test it at this point.
    if (part != 0 && !r.present(0)) return false;
    const std::string input = r.text(1);
    // The stored input must name an existing pair for a partial load too, even when the input
    // field itself is left alone.
    if (input.empty() || !korvexFileExists(input)) return false;
    if (sel.input) l->input->text(input);

    if (!r.require(2)) return false;
    if (sel.left) {
        // The flag picks one button of the pair. The callback is run by hand because setonly
        // changes the values without calling it.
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
        // Entry 5, the local file name, must be present only when the local file option has just
        // come out on; otherwise the field takes whatever the reader gives for it.
        if (l->mpiUseLocalFile->value() && !r.require(5)) return false;
        l->mpiLocalFileName->text(r.text(5));
    }

    if (!r.require(6)) return false;
    if (sel.centring) setButton(m->centerParticlesButton, r.flag(6));
    // Entries 7 to 10 are read without require, so a missing one does not stop the load at this
    // point. settleRadios applies them in the order written here, which is not the order in which
    // settings() tests the buttons.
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
    // The boxes stand in the order of their entries from 18 on: k = 0 reads entry 18 into the
    // eigenimages box, and k = 3 reads entry 21 into the box that settings() takes as worst.
    KorvexValueInput* numbers[4] = {m->msaClassificationMSANumberBox, m->msaClassificationMSAIterationBox,
                                    m->msaClassificationClassificationNumberBox,
                                    m->msaClassificationClassAveragesNumberBox};
    for (int k = 0; k < 4; ++k) {
        const auto v = r.real(18 + k);
        if (!v) return false;
        if (sel.msa) numbers[k]->value(*v);
    }
    // These buttons are set, callbacks included, before entry 24 goes into its number box, so a
    // callback that touched the box could not overwrite the stored number.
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
    // Entry 28, the run name, matters to the full load alone, which replays that run.
    if (part != 0) return true;
    if (!r.require(28)) return false;
    if (run) *run = r.text(28);
    return true;
}

// The stored run name of the last full load (the load passes extraction names on by their prefix).
std::string& storedRun() {
    // Empty until a full load has restored its entries; pickParticlesPretreatLoad writes it in
    // restore and reads it in the replay under the prefix.
    static std::string run;
    return run;
}

}  // namespace

// ================================ the runs ================================

bool KorvexPickParticlesPretreatCenterImagesRun(Fl_Widget* button, bool loadOnly) {
    // panes() comes first in each of these calls, and the && keeps the port from being used when
    // it fails. loadOnly goes through to the run, which then shows stored results without keeping
    // new copies of them.
    return panes() && referencesCentring(pagePort(), buttonPort(button), loadOnly, shellRunServices());
}

bool KorvexPickParticlesPretreatRunMSAandClassification(Fl_Widget* button, bool loadOnly) {
    // false asks for the MSA together with its classification; the next function passes true for
    // the classification on the last MSA.
    return panes() && referencesMsa(pagePort(), false, buttonPort(button), loadOnly, shellRunServices());
}

bool KorvexPickParticlesPretreatRunClassification(Fl_Widget* button, bool loadOnly) {
    return panes() && referencesMsa(pagePort(), true, buttonPort(button), loadOnly, shellRunServices());
}

bool KorvexPickParticlesPretreatRunAll(Fl_Widget* button, bool loadOnly) {
    return panes() && referencesRunAll(pagePort(), buttonPort(button), loadOnly, shellRunServices());
}

bool KorvexPickParticlesPretreatRunRemoveOnly(Fl_Widget* button, bool loadOnly) {
    return panes() && referencesRemoval(pagePort(), buttonPort(button), loadOnly, shellRunServices());
}

bool KorvexPickParticlesPretreatExtractParticlesRun(Fl_Widget* button, bool loadOnly) {
    return panes() && referencesExtract(pagePort(), buttonPort(button), loadOnly, shellRunServices());
}

bool KorvexPickParticlesPretreatLoadExtractedParticles(const std::string& runName) {
    // No button is passed, because the call comes with a stored run name and not from a press.
    return panes() && referencesLoadExtracted(pagePort(), runName, shellRunServices());
}

// ================================ entries and Load ================================

bool Middle::dumpToProjectFile(const char* runButtonName) {
    if (!panes()) return false;
    // A null run name is stored as an empty one. The load button is switched on only after the
    // keys were stored, so a failed store leaves it as it was.
    if (!storePageKeys(projectFile, referencesPageKeys(settings(), runButtonName ? runButtonName : ""))) return false;
    if (loadButton) loadButton->activate();
    return true;
}

bool Middle::loadFromProjectFile(int part) {
    // The full load goes through loadPage with the restore and replay functions set up below; a
    // partial one puts its widgets back and replays no run.
    if (part == 0) return loadPage(pickParticlesPretreatLoad());
    return restoreEntries(part, nullptr);
}

const PageLoad& pickParticlesPretreatLoad() {
    static const PageLoad load = [] {
        PageLoad own;
        own.page = kPage;
        own.restore = [](std::string& run) {
            // The name is passed on only when the whole restore succeeded, so a failed load leaves
            // the earlier one in storedRun.
            if (!restoreEntries(0, &run)) return false;
            storedRun() = run;
            return true;
        };
        const auto replay = [](const std::string& run) {
            return panes() && referencesReplayRun(pagePort(), run, shellRunServices());
        };
        const PrepPage& page = *prepPage(kPage);
        // Each closure holds its own copy of the run name, as it is called long after the loop has
        // ended.
        for (const std::string& name : page.runNames) own.replay[name] = [name, replay] { return replay(name); };
        // An extraction is looked up by its prefix, but referencesLoadExtracted compares the full
        // name to find the source, so the full name is taken from storedRun, which restore has
        // filled by then.
        own.replay[page.runNamePrefix] = [replay] { return replay(storedRun()); };
        return prepPageLoad(page, own, nullptr);
    }();
    return load;
}
