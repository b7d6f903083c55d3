/*
 * Holds the page's decisions without touching a widget: it maps stored words to a source, keeps
 * the pretreatment switches consistent, and turns a set of values into program answers, step tabs
 * or page keys. The values travel in one plain struct that the callers read from the widgets and
 * write back. The key list made for storing also defines the positions that the restore reads by
 * number, so the two must change together.
 */
#include "pages/corrpick/refprep_logic.h"

#include <algorithm>
#include <cmath>

#include "viewers/display_logic.h"

namespace {

// rfind with position 0 tests the start of the string and nothing further on. An empty word
// matches any string, so a caller must rule it out first.
bool beginsWith(const std::string& s, const char* word) { return s.rfind(word, 0) == 0; }

}  // namespace

std::string referenceTypeWord(RefSource s) {
    switch (s) {
    case RefSource::Particles: return "MODULATION_CENTRED_IMAGES";
    case RefSource::ClassAverages: return "MODULATION_CLASSUMS";
    case RefSource::OtherFile: return "OTHER_IMAGE_FILE";
    default: return {};
    }
}

// Text after the word is accepted. No word is the beginning of another, so the order of the loop
// does not affect the result, and Unset is never returned.
RefSource sourceOfType(const std::string& type) {
    for (RefSource s : {RefSource::Particles, RefSource::ClassAverages, RefSource::OtherFile})
        if (beginsWith(type, referenceTypeWord(s).c_str())) return s;
    return RefSource::Micrograph;
}

std::string presetReference(RefSource s, const std::string& type, const std::string& name, bool exists) {
    const std::string word = referenceTypeWord(s);
    // Micrograph and Unset have an empty word, which beginsWith would match against any type; the
    // first test stops that.
    if (word.empty() || !beginsWith(type, word.c_str()) || name.empty() || !exists) return {};
    return name;
}

const std::vector<const char*>& micrographPresetKeys() {
    static const std::vector<const char*> keys = {"0276_PICK_MICROGRAPH_FINAL", "0232_PICK_MODULATION_MICROGRAPH",
                                                  "0221_MICROGRAPH_FLIP_FINAL", "0220_MICROGRAPH_FLIP_ALL",
                                                  "0212_CTF_CORRECT_INPUT_MICROGRAPH", "0110_MICROGRAPH_PREPARED"};
    return keys;
}

ShowChoice showEventChoice(bool resetBit, const std::string& recordedReference, const std::string& input,
                           const std::string& recordedType) {
    // An empty recorded reference does not count as a mismatch, so an input named before anything
    // was recorded is kept. With "a.img" recorded and "b.img" in the field, the input is emptied
    // and the recorded type picks the source.
    ShowChoice c;
    c.emptyInput = resetBit || input.empty() || (!recordedReference.empty() && input != recordedReference);
    if (c.emptyInput) c.select = sourceOfType(recordedType);
    return c;
}

bool alignMirrorsOffered(const PretreatValues& v) { return v.mirrors && v.align; }

void alignMirrorsChanged(PretreatValues& v) {
    if (!alignMirrorsOffered(v)) v.alignMirrors = false;
}

// Acts only when both switches are on, so turning mirrors off does not bring symmetrisation back.
// The mirror alignment is checked last because it depends on the mirrors' new state.
void mirrorsChanged(PretreatValues& v) {
    if (v.mirrors && v.rotSymm) v.rotSymm = false;
    alignMirrorsChanged(v);
}

void rotSymmChanged(PretreatValues& v) {
    if (v.rotSymm && v.mirrors) v.mirrors = false;
    alignMirrorsChanged(v);
}

bool mpiActive(const PretreatValues& v) { return v.centre; }

PretreatValues resetPretreatValues(const PretreatValues& current, const AldrevinStruct& a) {
    PretreatValues v = current;
    v.mpiNodes = 3;
    v.mpiParallel = false;
    v.radius = a.RAD_CIRC;
    v.dropOff = a.EDGE_CIRC;
    // For these switches any word other than "NO" counts as on, the empty one included.
    v.centre = a.CENTER_REFERENCES_PICK != "NO";
    if (a.MODE_CENTRING_PICK == "TOTSUM") v.centring = Centring::TotalSum;
    else if (a.MODE_CENTRING_PICK == "SELF") v.centring = Centring::Self;
    else if (a.MODE_CENTRING_PICK == "ROTATE_SELF") v.centring = Centring::SelfRotate;
    else if (a.MODE_CENTRING_PICK == "MASS") v.centring = Centring::Mass;
    v.normalise = a.NORMVAR_REFERENCES_PICK != "NO";
    v.mirrors = a.CREATE_MIRRORS_PICK != "NO";
    mirrorsChanged(v);
    v.align = a.ALIGN_REFERENCES_PICK != "NO";
    alignMirrorsChanged(v);
    v.alignMirrors = false;
    if (a.ALIGN_MIRRORS != "NO" && v.align) v.alignMirrors = true;
    alignMirrorsChanged(v);
    // Symmetrisation is set last and therefore wins: if the defaults ask for both mirrors and
    // symmetrisation, rotSymmChanged clears mirrors again and with it alignMirrors.
    v.rotSymm = a.AVERAGE_ROTATIONAL_PICK != "NO";
    rotSymmChanged(v);
    return v;
}

// The answers go out in the order in which they are pushed, and a choice decides which ones follow
// it, so a missing or extra entry would shift the rest. With every step off, the lines after the
// mask are NO, NO, NO, NO_ALIGNMENT, NO, NO and "*".
std::vector<std::string> pretreatAnswers(const std::vector<std::string>& head, const std::string& input,
                                         const PretreatValues& v, const AldrevinStruct& a) {
    std::vector<std::string> r = {"CORRELATION_PICK"};
    r.insert(r.end(), head.begin(), head.end());
    r.push_back(input);
    r.push_back(pageKeyReal(v.radius) + "," + pageKeyReal(v.dropOff));
    if (v.centre) {
        r.push_back("YES");
        switch (v.centring) {
        case Centring::TotalSum:
            r.push_back("TOTAL_SUM");
            r.push_back(pageKeyReal(a.MAXSHIFT_CENTRING));
            // A low-pass value of 0 or 1 stands for no filter, and then no cut-off is sent after
            // the word.
            if (a.LOWPASS_CENTRING == 0 || a.LOWPASS_CENTRING == 1) {
                r.push_back("NO_FILTER");
            } else {
                r.push_back("LOWPASS");
                r.push_back(pageKeyReal(a.LOWPASS_CENTRING));
            }
            r.push_back(std::to_string(a.N_ITER_CENTRING));
            break;
        case Centring::Self:
            r.push_back("SELF");
            r.push_back(pageKeyReal(a.MAXSHIFT_CENTRING));
            r.push_back(std::to_string(a.N_ITER_CENTRING));
            break;
        case Centring::SelfRotate: r.push_back("ROTATE_SELF"); break;
        case Centring::Mass:
            r.push_back("MASS");
            r.push_back(pageKeyReal(a.THRESHOLD_CENTRING_PICK));
            break;
        }
    } else {
        r.push_back("NO");
    }
    if (v.normalise) {
        r.push_back("YES");
        r.push_back(pageKeyReal(a.SIGMA_NEW));
    } else {
        r.push_back("NO");
    }
    r.push_back(v.mirrors ? "YES" : "NO");
    if (v.align) {
        // With mirrors the answer says what to align; without them it is a plain YES.
        r.push_back(v.mirrors ? (v.alignMirrors ? "MIRROR_AND_REFERENCES" : "REFERENCES") : "YES");
        r.push_back("ROTATION_FIRST");
        // Mass centring has already sent a threshold, and Self and TotalSum have already sent a
        // maximum shift, so the matching alignment answer is left out in those cases. With
        // centring off both are sent.
        if (!(v.centre && v.centring == Centring::Mass)) r.push_back(pageKeyReal(a.THRESHOLD_ALIGN));
        if (!(v.centre && (v.centring == Centring::Self || v.centring == Centring::TotalSum)))
            r.push_back(pageKeyReal(a.SHIFT_MAX_ALIGN));
        r.push_back("-" + pageKeyReal(a.ROTATE_MAX_ALIGN) + "," + pageKeyReal(a.ROTATE_MAX_ALIGN));
        r.push_back(pageKeyReal(a.RADIUS_INNER) + "," + pageKeyReal(a.RADIUS_OUTER));
        r.push_back(std::to_string(a.MAX_ITERATION_ALIGN));
    } else {
        r.push_back("NO_ALIGNMENT");
    }
    // Mirrors and symmetrisation exclude each other, so the symmetrisation answer is sent only
    // without mirrors.
    if (!v.mirrors) r.push_back(v.rotSymm ? "YES" : "NO");
    if (mpiActive(v) && v.mpiParallel) {
        r.push_back("YES");
        r.push_back(pageKeyReal(v.mpiNodes));
    } else {
        r.push_back("NO");
    }
    r.push_back("*");
    return r;
}

std::vector<std::string> referenceCutAnswers(const std::string& input, double box) {
    // The fraction is cut off, not rounded: a box of 200.7 gives "200,200".
    const std::string w = pageKeyWhole(std::trunc(box));
    return {"CUT_IMAGES", "REFERENCE_PICKING", input, input + ".plt", w + "," + w, "*"};
}

StepTabs stepTabs(const PretreatValues& v) {
    StepTabs t;
    t.centred = v.centre;
    t.mirrored = v.mirrors;
    t.aligned = v.align;
    t.symmetrised = v.rotSymm;
    // The tests run from the first step to the last, so the last step that is on ends up in
    // finalStep. Normalisation has no tab of its own: centring with normalisation alone leaves
    // finalStep at 0 and sets finalTab. Either a step is marked or finalTab is set, never both.
    if (t.centred && !v.normalise && !v.mirrors && !v.align && !v.rotSymm) t.finalStep = 1;
    if (t.mirrored && !v.align && !v.rotSymm) t.finalStep = 2;
    if (t.aligned && !v.rotSymm) t.finalStep = 3;
    if (t.symmetrised) t.finalStep = 4;
    t.finalTab = !v.mirrors && !v.align && !v.rotSymm && (!v.centre || v.normalise);
    return t;
}

PageKeyWriter refPrepPageKeys(const RefPrepSettings& s, const std::string& runButtonName) {
    const PretreatValues& v = s.values;
    PageKeyWriter w(kRefPrepPage);
    w.text("title", kRefPrepTitle);
    w.flag("choiceOfReferencesParticles", s.source == RefSource::Particles);
    w.flag("choiceOfReferencesClassAverages", s.source == RefSource::ClassAverages);
    w.flag("choiceOfReferencesOtherFile", s.source == RefSource::OtherFile);
    w.flag("choiceOfReferencesMicrograph", s.source == RefSource::Micrograph);
    w.text("input", s.input);
    w.flag("mpiParallelisation", v.mpiParallel);
    w.real("mpiNodes", v.mpiNodes);
    w.real("maskReferenceRadius", v.radius);
    w.real("maskReferenceDropoff", v.dropOff);
    w.flag("centerReferencesButton", v.centre);
    w.flag("centerReferencesSelfRotateButton", v.centring == Centring::SelfRotate);
    w.flag("centerReferencesSelfButton", v.centring == Centring::Self);
    w.flag("centerReferencesTotalSumButton", v.centring == Centring::TotalSum);
    w.flag("centerReferencesMassCenterButton", v.centring == Centring::Mass);
    w.flag("normalizeReferencesButton", v.normalise);
    w.flag("createMirrorReferencesButton", v.mirrors);
    w.flag("alignReferencesButton", v.align);
    w.flag("alignMirrorsButton", v.alignMirrors);
    w.flag("rotSymmReferencesButton", v.rotSymm);
    w.real("boxSizeBox", s.boxSize);
    w.runName(runButtonName);
    return w;
}

RefPrepRestore restoreRefPrepPage(const std::string& projectFile, RestoreMode mode) {
    RefPrepRestore r;
    PageKeyReader keys(projectFile, refPrepPageKeys({}, "").entries());
    const bool full = mode == RestoreMode::Full;
    const bool values = full || mode == RestoreMode::Pretreat;
    // While strict holds, the pretreatment keys must be present and the box size may be missing. A
    // micrograph source found below turns this round.
    bool strict = mode != RestoreMode::BoxSize;
    // The parts read so far stay in the result, so the page can still apply them.
    const auto stop = [&](int ordinal) {
        keys.fail(ordinal);
        r.failedAt = keys.failedAt();
        return r;
    };
    if (!full && !keys.present(0)) return stop(0);
    if (full) {
        RefSource source = RefSource::Unset;
        const RefSource order[] = {RefSource::Particles, RefSource::ClassAverages, RefSource::OtherFile,
                                   RefSource::Micrograph};
        for (int k = 0; k < 4; ++k)
            if (keys.flag(1 + k)) source = order[k];
        r.source = source;
        if (source == RefSource::Micrograph) strict = false;
    }
    if (!keys.present(5)) return stop(5);
    if (full) r.input = keys.text(5);
    if (!keys.present(6)) return stop(6);
    if (values) r.mpiParallel = keys.flag(6);
    if (!keys.present(7)) return stop(7);
    // The value is clamped as a long long before the cast, so a huge stored number cannot overflow
    // the int. Unreadable text counts as 0.
    if (values) r.mpiNodes = static_cast<int>(std::clamp<long long>(pageKeyReadWhole(keys.text(7)).value_or(0), -1000000, 1000000));
    if (values) {
        for (int k : {8, 9}) {
            if (strict && !keys.present(k)) return stop(k);
            (k == 8 ? r.radius : r.dropOff) = pageKeyReadReal(keys.text(k)).value_or(0);
        }
        if (strict && !keys.present(10)) return stop(10);
        r.centre = keys.flag(10);
        // This order must match keys 11 to 14 as refPrepPageKeys writes them.
        const Centring modes[] = {Centring::SelfRotate, Centring::Self, Centring::TotalSum, Centring::Mass};
        for (int k = 0; k < 4; ++k)
            if (keys.flag(11 + k)) r.centring = modes[k];
        for (int k = 15; k <= 19; ++k) {
            if (strict && !keys.present(k)) return stop(k);
            r.buttons.push_back(keys.flag(k));
        }
    }
    if (mode == RestoreMode::Pretreat) {
        r.ok = true;
        return r;
    }
    if (!strict && !keys.present(20)) return stop(20);
    const long long stored = std::clamp<long long>(pageKeyReadWhole(keys.text(20)).value_or(0), -1000000000LL, 1000000000LL);
    const int snapped = closestBoxSize(static_cast<int>(stored));
    r.boxSize = snapped;
    // The warning compares the snapped size with the stored one, so it is raised only when
    // snapping changed the number.
    r.boxWarning = snapped != stored;
    if (full) {
        if (!keys.present(21)) return stop(21);
        r.run = keys.text(21);
    }
    r.ok = true;
    return r;
}
