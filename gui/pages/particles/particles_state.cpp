/*
 * Holds the page's values, settles them against each other and moves them to and from the project
 * file. A new input's header arrives through inputRead, which runs resetAll: the defaults go in
 * first, then part loads lay the stored entries over them. A full load starts from the other end:
 * it hands the stored input name to the view, then overwrites what the resulting reset left. The
 * ranges form a chain in which the image count bounds the preparation range and that bounds the
 * centring range, so the preparation boxes have to be settled first. pageKeys and load share one
 * numbering of the entries and must change together.
 */
#include "pages/particles/particles_state.h"

#include "pages/common/prep_pages.h"
#include "shell/globals.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kNoInput = 2147483647.0;
const char* const kOneImage = "This KORVEX file has only one location and can not be used here.\n";

}  // namespace

// The maximum is tested last, so it wins should the range be empty. Truncating the minimum lets a
// whole value sit just under a fractional limit: with min 2.7 a value of 2 stays 2.
void ParticlesSpin::clamp() {
    const double low = std::trunc(min);
    if (value < low) value = low;
    if (value > max) value = max;
}

// A single image has ifol 0 and gives 1. Without a usable input the result is so large that the
// ranges built from it are in effect open at the top.
std::int64_t ParticlesInput::count() const { return usable() ? ifol + 1 : static_cast<std::int64_t>(kNoInput); }

ParticlesLoad particlesLoadOf(const char* selector) {
    // strcmp must not be given a null pointer, so this test has to stay first.
    if (selector == nullptr) return ParticlesLoad::full;
    if (std::strcmp(selector, "all") == 0) return ParticlesLoad::all;
    if (std::strcmp(selector, "nas") == 0) return ParticlesLoad::nas;
    if (std::strcmp(selector, "pretreat") == 0) return ParticlesLoad::pretreat;
    if (std::strcmp(selector, "centre") == 0) return ParticlesLoad::centre;
    return ParticlesLoad::none;
}

bool particlesProjectSet() { return !projectFile.empty(); }

// Only a reference to the view is kept, so the view must outlive this state. The defaults reach
// the page's fields at a reset, not here.
ParticlesState::ParticlesState(ParticlesView& view, SoventraStruct defaults)
    : view_(view), defaults_(std::move(defaults)) {}

// ---- the widgets' rules ----

void ParticlesState::setMode(bool nas) {
    // Both flags are set before the callback, because circleRadius picks the radius of the mask
    // circle by nasButton.
    nasButton = nas;
    pretreatButton = !nas;
    pretreatOrNAS();
}

void ParticlesState::pretreatOrNAS() {
    view_.modeChanged();
    view_.drawCircle();
    view_.updateOutputFileNames();
    centerRunActive = false;
}

void ParticlesState::bandPassToggled() {
    bandPassGroupActive = pretreatBandPassFilter;
    centerRunActive = false;
}

void ParticlesState::normVarianceToggled() {
    sigmaGroupActive = pretreatNormVariance;
    centerRunActive = false;
}

void ParticlesState::centerParticlesToggled() {
    optionsActive = centerParticles;
    // The boxes are brought in line with the test buttons only when centring goes on; switching it
    // off leaves their active flags as they are.
    if (centerParticles) centerTestButtonChanged();
    view_.updateOutputFileNames();
}

void ParticlesState::centerTestButtonChanged() {
    // centerTestButton1 alone decides, so it must have its new value before this is called;
    // centerTestButton2 is not looked at.
    centerTestBox1.active = centerTestButton1;
    centerTestBox2.active = centerTestButton1;
}

void ParticlesState::setCentringOption(CentringOption o) {
    // Clearing all four first leaves exactly one option on afterwards.
    for (bool& b : option) b = false;
    option[static_cast<int>(o)] = true;
}

// The box just changed keeps its value and pushes the other one: 8 in the first with 5 in the
// second gives 8 and 8. centerTestBox2Changed does the same in the other direction.
void ParticlesState::centerTestBox1Changed() {
    if (centerTestBox1.value > centerTestBox2.value) centerTestBox2.value = centerTestBox1.value;
}

void ParticlesState::centerTestBox2Changed() {
    if (centerTestBox1.value > centerTestBox2.value) centerTestBox1.value = centerTestBox2.value;
}

void ParticlesState::parallelChanged(bool yes) {
    mpi = yes;
    mpiNodes.active = yes;
}

void ParticlesState::testButtonChanged(bool nas) {
    const bool test = nas ? nasTestButton1 : pretreatTestButton1;
    ParticlesSpin& first = testBox(nas, true);
    ParticlesSpin& last = testBox(nas, false);
    if (test) {
        first.active = last.active = true;
        // Passing true makes the first box the leading one, so a reversed pair raises the last
        // value instead of lowering the first.
        testBoxChanged(nas, true);
        return;
    }
    first.active = last.active = false;
    // With the range test off, the centring range is no longer tied to the preparation boxes and
    // opens to all images, 1 to 100 for an input of 100.
    const double n = static_cast<double>(images());
    for (ParticlesSpin* c : {&centerTestBox1, &centerTestBox2}) {
        c->min = 1;
        c->max = n;
    }
    centerTestBox1.clamp();
    centerTestBox2.clamp();
}

void ParticlesState::testBoxChanged(bool nas, bool firstChanged) {
    ParticlesSpin& first = testBox(nas, true);
    ParticlesSpin& last = testBox(nas, false);
    const double n = static_cast<double>(images());
    first.min = last.min = 1;
    first.max = last.max = n;
    // First ≤ last before the centring range is taken from them, so that the centring range is
    // never empty and a clamped centring value lies inside it.
    if (firstChanged && first.value > last.value) last.value = first.value;
    if (!firstChanged && first.value > last.value) first.value = last.value;
    // With 100 images, a first value raised to 20 over a last value of 10 has made both 20, so the
    // centring range is 20 to 20 and both centring boxes clamp to 20. Had the last box been the
    // one changed, all of these would be 10.
    for (ParticlesSpin* c : {&centerTestBox1, &centerTestBox2}) {
        c->min = first.value;
        c->max = last.value;
    }
    centerTestBox1.clamp();
    centerTestBox2.clamp();
}

void ParticlesState::setCircleCentre() {
    // Without a header there is no image size, and the previous centre is kept.
    if (!inputInfo.usable()) return;
    // The division is a whole one: 64 and 65 pixels both give 33.
    hiddenCentreX = static_cast<double>(inputInfo.pixels / 2 + 1);
    hiddenCentreY = static_cast<double>(inputInfo.lines / 2 + 1);
}

// ---- resets ----

bool ParticlesState::partLoad(bool fromProject, ParticlesLoad selector) {
    if (!fromProject || !particlesProjectSet()) return true;
    return load(selector);
}

void ParticlesState::testOnRange(bool nas) {
    const double n = static_cast<double>(images());
    for (ParticlesSpin* s : {&testBox(nas, true), &testBox(nas, false)}) {
        s->min = 1;
        s->max = n;
        // The values are clamped here because testBoxChanged, reached through testButtonChanged
        // below, sets the limits of these boxes but does not clamp them. With 50 images a last
        // value of 200 becomes 50 before the centring range is taken from it.
        s->clamp();
    }
    (nas ? nasTestButton1 : pretreatTestButton1) = true;
    (nas ? nasTestButton2 : pretreatTestButton2) = false;
    // This comes after the flags, since testButtonChanged reads them to choose between the range
    // and all images.
    testButtonChanged(nas);
}

void ParticlesState::resetNAS(bool fromProject) {
    nasLFCutOff = defaults_.nasBandpass1;
    nasRemLF = defaults_.nasBandpass2;
    nasHFCutOff = defaults_.nasBandpass3;
    nasRadius = defaults_.radCirc;
    nasDropOff = defaults_.edgeCirc;
    testOnRange(true);
    // The load comes last so that the stored entries replace the defaults; in the other order the
    // defaults would overwrite them.
    partLoad(fromProject, ParticlesLoad::nas);
}

void ParticlesState::resetPretreat(bool fromProject) {
    // Only the first letter counts, and an empty default reads as off. The toggle call that
    // follows brings the group's active flag in line with the new value.
    pretreatBandPassFilter = !defaults_.bandPass.empty() && defaults_.bandPass[0] == 'Y';
    bandPassToggled();
    pretreatLFCutOff = defaults_.bandpass1;
    pretreatRemLF = defaults_.bandpass2;
    pretreatHFCutOff = defaults_.bandpass3;
    pretreatNormVariance = !defaults_.normalise.empty() && defaults_.normalise[0] == 'Y';
    normVarianceToggled();
    pretreatSigma = defaults_.sigmaNew;
    pretreatRadius = defaults_.radCirc;
    pretreatDropOff = defaults_.edgeCirc;
    testOnRange(false);
    partLoad(fromProject, ParticlesLoad::pretreat);
}

void ParticlesState::resetCentre(bool fromProject) {
    // The checks come before any assignment, so an early return leaves the centring block as it
    // was.
    if (iPrefix.empty()) return;
    // A pair without a header record read counts as no input.
    if (view_.hasRightPane() && !inputInfo.usable()) {
        view_.clearInputTab();
        return;
    }
    if (inputInfo.usable() && inputInfo.ifol == 0) {
        view_.alert(kOneImage);
        return;
    }
    // The boxes are chosen by the current mode, so nasButton has to be settled before this runs.
    const ParticlesSpin& first = nasButton ? nasTestBox1 : pretreatTestBox1;
    const ParticlesSpin& last = nasButton ? nasTestBox2 : pretreatTestBox2;
    for (ParticlesSpin* c : {&centerTestBox1, &centerTestBox2}) {
        c->min = std::trunc(first.value);
        c->max = std::trunc(last.value);
    }
    centerTestBox1.clamp();
    centerTestBox2.clamp();
    // A text other than the four below changes nothing, and the option chosen earlier stays on.
    const std::string& mode = defaults_.modeCentring;
    if (mode == "TOTSUM") setCentringOption(CentringOption::totalSum);
    else if (mode == "SELF") setCentringOption(CentringOption::self);
    else if (mode == "ROTATE_SELF") setCentringOption(CentringOption::selfRotate);
    else if (mode == "MASS") setCentringOption(CentringOption::mass);
    partLoad(fromProject, ParticlesLoad::centre);
}

void ParticlesState::resetAll(bool fromProject) {
    mpiNodes.value = 3;
    mpiNodes.active = false;
    mpi = false;
    resetNAS(fromProject);
    resetPretreat(fromProject);
    // The part loads inside the two block resets can change the mode, so the default mode is set
    // after them, and before resetCentre, which picks its range by the mode. In a reset from the
    // project the closing load then lets the stored mode win.
    setMode(!defaults_.nas.empty() && defaults_.nas[0] == 'Y');
    resetCentre(true);
    // Anything but "NO" turns centring on, an empty default included, unlike the tests for 'Y'
    // above.
    centerParticles = defaults_.centerImages != "NO";
    centerParticlesToggled();
    partLoad(fromProject, ParticlesLoad::all);
}

void ParticlesState::inputRead(const ParticlesInput& info) {
    // The header goes in before the reset, because the ranges set there are bounded by images().
    inputInfo = info;
    resetAll(true);
}

// ---- page entries ----

PageKeyWriter ParticlesState::pageKeys(const std::string& runButtonName) const {
    // The position of an entry here is its ordinal in load: the title is 0, the input 1, the run's
    // name 39. An entry added or moved in the middle shifts those after it, and the numbers in
    // load have to follow.
    PageKeyWriter w(kPage);
    const PrepPage* page = prepPage(kPage);
    w.text("title", page ? page->title : "");
    w.text("input", input);
    w.flag("mpiParallelisation", mpi);
    w.whole("mpiNodes", mpiNodes.value);
    w.flag("hiddenButton", hiddenButton);
    w.real("hiddenCentreX", hiddenCentreX);
    w.real("hiddenCentreY", hiddenCentreY);
    w.flag("nasButton", nasButton);
    w.real("nasLFCutOffBox", nasLFCutOff);
    w.real("nasRemLFBox", nasRemLF);
    w.real("nasHFCutOffBox", nasHFCutOff);
    w.real("nasRadiusBox", nasRadius);
    w.real("nasDropOffBox", nasDropOff);
    w.flag("nasTestButton1", nasTestButton1);
    w.flag("nasTestButton2", nasTestButton2);
    w.whole("nasTestBox1", nasTestBox1.value);
    w.whole("nasTestBox2", nasTestBox2.value);
    w.flag("pretreatButton", pretreatButton);
    w.flag("pretreatBandPassFilterButton", pretreatBandPassFilter);
    w.real("pretreatLFCutOffBox", pretreatLFCutOff);
    w.real("pretreatRemLFBox", pretreatRemLF);
    w.real("pretreatHFCutOffBox", pretreatHFCutOff);
    w.flag("pretreatNormVarianceButton", pretreatNormVariance);
    w.real("pretreatSigmaBox", pretreatSigma);
    w.real("pretreatRadiusBox", pretreatRadius);
    w.real("pretreatDropOffBox", pretreatDropOff);
    w.flag("pretreatTestButton1", pretreatTestButton1);
    w.flag("pretreatTestButton2", pretreatTestButton2);
    w.whole("pretreatTestBox1", pretreatTestBox1.value);
    w.whole("pretreatTestBox2", pretreatTestBox2.value);
    w.flag("centerParticlesButton", centerParticles);
    // The four flags stand in the order of CentringOption, so that load can turn ordinal 31 + i
    // back into option i.
    w.flag("centerParticlesSelfRotateButton", option[0]);
    w.flag("centerParticlesSelfButton", option[1]);
    w.flag("centerParticlesTotalSumButton", option[2]);
    w.flag("centerParticlesMassCenterButton", option[3]);
    w.flag("centerParticlesTestButton1", centerTestButton1);
    w.flag("centerParticlesTestButton2", centerTestButton2);
    w.whole("centerParticlesTestBox1", centerTestBox1.value);
    w.whole("centerParticlesTestBox2", centerTestBox2.value);
    w.runName(runButtonName);
    return w;
}

namespace {

// A number as a load reads it: a value that does not begin with a number reads as 0.
double realOf(const std::string& v) { return pageKeyReadReal(v).value_or(0.0); }
double wholeOf(const std::string& v) { return static_cast<double>(pageKeyReadWhole(v).value_or(0)); }

}  // namespace

// Required entries are checked even when their part is not selected: a load of the centring part
// stops at an empty entry 8, before it reaches its own block. Only the assignments depend on the
// selection, so ParticlesLoad::none walks the entries without setting a widget.
bool ParticlesState::load(ParticlesLoad selector, std::string* run) {
    stoppedAt_ = -1;
    const bool full = selector == ParticlesLoad::full;
    // Only the full load touches the Left pane. This also ends the recursion: the page reset that
    // setInput starts runs part loads, and those do not call setInput again.
    const bool left = full;
    const bool nasPart = full || selector == ParticlesLoad::all || selector == ParticlesLoad::nas;
    const bool pretreatPart = full || selector == ParticlesLoad::all || selector == ParticlesLoad::pretreat;
    const bool centrePart = full || selector == ParticlesLoad::all || selector == ParticlesLoad::centre;

    // One read of the project file for every entry (a nested load of the page reset reads it again).
    PageKeyReader keys(projectFile, pageKeys("").entries());
    const auto stop = [this](int ordinal) {
        stoppedAt_ = ordinal;
        return false;
    };
    // A required entry: its text, or the load stops.
    bool ok = true;
    const auto need = [&](int ordinal) -> const std::string& {
        // After the first miss ok stays false, so stoppedAt_ keeps the first missing ordinal. A
        // text is returned even then, which is why the callers test ok before using it.
        if (ok && !keys.present(ordinal)) ok = stop(ordinal);
        return keys.text(ordinal);
    };

    // A part load wants the page's title entry first; the full load passes over it and can stop at
    // ordinal 1 at the earliest.
    if (!full && !keys.present(0)) return stop(0);

    // Left: the input first; setting it runs the page reset (with its own part load "all"),
    // and the entries that follow set their widgets again, so the stored values win.
    const std::string storedInput = need(1);
    if (!ok) return false;
    if (left) {
        input = storedInput;
        view_.setInput(storedInput);
    }
    const std::string parallel = need(2);
    if (!ok) return false;
    // Going through parallelChanged keeps the node box's active flag in step with the stored mode.
    if (left) parallelChanged(pageKeyFlagOn(parallel));
    const std::string nodes = need(3);
    if (!ok) return false;
    if (left) mpiNodes.value = wholeOf(nodes);
    const std::string hidden = need(4);
    if (!ok) return false;
    if (left) hiddenButton = pageKeyFlagOn(hidden);
    const std::string cx = need(5);
    if (!ok) return false;
    if (left) hiddenCentreX = realOf(cx);
    const std::string cy = need(6);
    if (!ok) return false;
    if (left) hiddenCentreY = realOf(cy);

    // NAS.
    if (nasPart) nasButton = keys.flag(7);
    // The order must match ordinals 8 to 12: i = 3 reads entry 11 into nasRadius. The two arrays
    // further down follow the same rule from 19 and from 23.
    double* const nasReals[] = {&nasLFCutOff, &nasRemLF, &nasHFCutOff, &nasRadius, &nasDropOff};
    for (int i = 0; i < 5; ++i) {
        const std::string v = need(8 + i);
        if (!ok) return false;
        if (nasPart) *nasReals[i] = realOf(v);
    }
    if (nasPart) {
        nasTestButton1 = keys.flag(13);
        nasTestButton2 = keys.flag(14);
    }
    for (int i = 0; i < 2; ++i) {
        const std::string v = need(15 + i);
        if (!ok) return false;
        if (nasPart) (i == 0 ? nasTestBox1 : nasTestBox2).value = wholeOf(v);
    }

    // Pretreatment.
    if (pretreatPart) pretreatButton = keys.flag(17);
    {
        const std::string v = need(18);
        if (!ok) return false;
        if (pretreatPart) pretreatBandPassFilter = pageKeyFlagOn(v);
    }
    double* const bandReals[] = {&pretreatLFCutOff, &pretreatRemLF, &pretreatHFCutOff};
    for (int i = 0; i < 3; ++i) {
        const std::string v = need(19 + i);
        if (!ok) return false;
        if (pretreatPart) *bandReals[i] = realOf(v);
    }
    {
        const std::string v = need(22);
        if (!ok) return false;
        if (pretreatPart) pretreatNormVariance = pageKeyFlagOn(v);
    }
    double* const maskReals[] = {&pretreatSigma, &pretreatRadius, &pretreatDropOff};
    for (int i = 0; i < 3; ++i) {
        const std::string v = need(23 + i);
        if (!ok) return false;
        if (pretreatPart) *maskReals[i] = realOf(v);
    }
    if (pretreatPart) {
        pretreatTestButton1 = keys.flag(26);
        pretreatTestButton2 = keys.flag(27);
    }
    for (int i = 0; i < 2; ++i) {
        const std::string v = need(28 + i);
        if (!ok) return false;
        if (pretreatPart) (i == 0 ? pretreatTestBox1 : pretreatTestBox2).value = wholeOf(v);
    }

    // Settling the NAS part, then the pretreatment part.
    if (nasPart && nasButton) {
        setMode(true);
        if (nasTestButton1) {
            nasTestButton2 = false;
            // The test boxes already hold their stored values here, so the centring range is
            // derived from those.
            testButtonChanged(true);
        } else if (nasTestButton2) {
            testButtonChanged(true);
        }
    }
    if (pretreatPart && pretreatButton) {
        setMode(false);
        bandPassToggled();
        normVarianceToggled();
        if (pretreatTestButton1) {
            pretreatTestButton2 = false;
            testButtonChanged(false);
        } else if (pretreatTestButton2) {
            testButtonChanged(false);
        }
    }

    // Centring.
    {
        const std::string v = need(30);
        if (!ok) return false;
        if (centrePart) {
            centerParticles = pageKeyFlagOn(v);
            centerParticlesToggled();
        }
    }
    if (centrePart) {
        for (int i = 0; i < 4; ++i) option[i] = keys.flag(31 + i);
        // The first flag that is on wins and clears the others: 0, 1, 1, 0 leaves only
        // CentringOption::self. With none on, all four stay off.
        for (int i = 0; i < 4; ++i)
            if (option[i]) {
                setCentringOption(static_cast<CentringOption>(i));
                break;
            }
        centerTestButton1 = keys.flag(35);
        centerTestButton2 = keys.flag(36);
        if (centerTestButton1) {
            centerTestButton2 = false;
            centerTestButtonChanged();
        } else if (centerTestButton2) {
            centerTestButtonChanged();
        }
    }
    // The stored centring values go in after the settling steps, so they replace whatever the
    // clamps there left in the boxes.
    for (int i = 0; i < 2; ++i) {
        const std::string v = need(37 + i);
        if (!ok) return false;
        if (centrePart) (i == 0 ? centerTestBox1 : centerTestBox2).value = wholeOf(v);
    }
    // Part loads end here; the run's name at ordinal 39 is required by the full load only.
    if (!full) return true;

    const std::string stored = need(39);
    if (!ok) return false;
    if (run) *run = stored;
    return true;
}
