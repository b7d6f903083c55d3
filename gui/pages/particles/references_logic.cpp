/*
 * Computes the page's automatic values, output field layout, test range, marker text and button
 * states without touching a widget. Each function works on its arguments alone and hands back
 * plain values for the page code to apply. The reset draws on the class count and load selector
 * rules here, and the two marker functions are inverses for a sorted list of marks above the
 * offset.
 */
#include "pages/particles/references_logic.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "pages/common/msa_mask.h"
#include "viewers/display_logic.h"

const char* const kReferencesOneImageAlert = "This KORVEX file has only one location and can not be used here.\n";
const char* const kReferencesCentringOffAlert =
    "Modulation picked particles are usually not well centred.\nSo you should at least use 'Centre particles'.\n";

// The count is rounded up in steps that grow with its size, then held to the number of images.
// With 20 per class and a small minimum, 5000 images give 250 and so 300; 250 images give 12 and
// so 20.
std::int64_t referencesClasses(std::int64_t images, std::int64_t perClass, std::int64_t minClasses) {
    if (perClass <= 0) perClass = 20;
    std::int64_t c = std::max(images / perClass, minClasses);
    auto up = [](std::int64_t v, std::int64_t step) { return (v + step - 1) / step * step; };
    if (c > 1000) c = up(c, 1000);
    else if (c > 100) c = up(c, 100);
    else if (c > 10) c = up(c, 10);
    return std::min(c, images);
}

int referencesLoadSelector(bool centring, bool msa) {
    if (centring && msa) return 3;
    if (msa) return 2;
    if (centring) return 1;
    return 0;
}

ReferencesReset referencesReset(const ReferencesInput& in, bool fromProject, bool projectNamed, bool centring,
                                bool msa, const BrenvikStruct& brenvik, const TolvaneStruct& tolvane) {
    ReferencesReset r;
    const std::int64_t n = in.images();
    r.parallelReset = centring && msa;
    if (centring && in.usable) {
        // A single image ends the reset before the MSA part, even when that was asked for too.
        if (in.lastIndex == 0) {
            r.oneImage = true;
            return r;
        }
        r.centring = true;
        r.testMax1 = n - 1;
        r.testMax2 = n;
        r.testLast = std::min<std::int64_t>(20, n - 1);
        r.reduce = false;
        r.box = r.boxMax = in.lines;
        if (in.nameLength >= 2 && in.particle > 0) {
            // A third is added to the particle size as margin: 90 asks for a box near 120. The cap
            // keeps the narrowing to int in range.
            const std::int64_t target = 4 * in.particle / 3;
            const int size = closestBoxSize(static_cast<int>(std::min<std::int64_t>(target, 1000000)));
            if (size < in.lines) {
                r.box = size;
                r.reduce = true;
            }
        }
    }
    if (msa) {
        r.worstSet = true;
        r.worst = brenvik.WORST_IGNORE;
        if (in.usable) {
            const std::int64_t perClass = msaMinPerClass(brenvik);
            r.msa = true;
            r.maximum = n;
            r.eigen = std::max<std::int64_t>(2, std::min<std::int64_t>(brenvik.N_EIGEN_MSA, n));
            r.iterations = brenvik.N_ITER_MSA;
            r.classes = referencesClasses(n, perClass, brenvik.N_MIN_CLASSES);
            r.members = std::max<std::int64_t>(2, tolvane.NUMCLS / perClass);
            // Held to the average class size, which may bring it below 2: 100 images in 80 classes
            // give 1.
            if (r.classes > 0) r.members = std::min(r.members, n / r.classes);
        }
        r.sigmaSet = true;
        r.sigma = tolvane.SELECT_USE_SIGMA;
    }
    if (fromProject && projectNamed) r.loadSelector = referencesLoadSelector(centring, msa);
    return r;
}

// Both kinds of final references share slot 4, and the chosen source decides which is shown. A
// field not placed here keeps slot 0 and stays hidden.
ReferencesLayout referencesOutputLayout(bool centre, bool testOn, bool msaOn, bool rightPane, bool centredChosen) {
    ReferencesLayout l;
    auto place = [&](ReferencesField f, int slot, bool shown) { l.fields[static_cast<int>(f)] = {slot, shown}; };
    if (!centre) {
        place(ReferencesField::Eigenimages, 1, true);
        place(ReferencesField::GoodClassAverages, 2, true);
        place(ReferencesField::ClassReferences, 3, true);
    } else if (testOn || !msaOn) {
        place(ReferencesField::CentredParticles, 1, true);
        place(ReferencesField::CentredReferences, 2, true);
    } else {
        place(ReferencesField::CentredParticles, 1, true);
        place(ReferencesField::Eigenimages, 2, true);
        place(ReferencesField::GoodClassAverages, 3, true);
        place(ReferencesField::CentredReferences, 4, rightPane && centredChosen);
        place(ReferencesField::ClassReferences, 4, rightPane && !centredChosen);
    }
    return l;
}

// The end just changed wins and the other gives way: 7 to 5 becomes 7 to 8 here, but 4 to 5 in
// referencesLastChanged.
TestRange referencesFirstChanged(TestRange r) {
    if (r.first >= r.last) r.last = r.first + 1;
    return r;
}

TestRange referencesLastChanged(TestRange r) {
    if (r.first >= r.last) r.first = r.last - 1;
    return r;
}

bool referencesMarkerText(std::vector<int> marks, int offset, std::string& text) {
    std::sort(marks.begin(), marks.end());
    std::string out;
    for (int m : marks) {
        if (m - offset < 1) return false;
        out += std::to_string(m - offset) + "\n";
    }
    text = out;
    return true;
}

std::vector<int> referencesMarksOf(const std::string& text, int offset) {
    std::vector<int> marks;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        char* end = nullptr;
        const long v = std::strtol(line.c_str(), &end, 10);
        // No digits were read, so the line is no number.
        if (end == line.c_str()) continue;
        marks.push_back(static_cast<int>(v) + offset);
    }
    return marks;
}

// New centred particles make older classes stale, so classify and remove go off after a centring
// run.
RunButtonsAfter referencesButtonsAfter(ReferencesRun run, bool removalAsked) {
    using B = ButtonChange;
    switch (run) {
    case ReferencesRun::Centring: return {B::On, B::Off, B::Off};
    case ReferencesRun::Msa: return {B::Keep, B::On, B::Keep};
    case ReferencesRun::Classification: return {};
    case ReferencesRun::RunAll: return {B::On, B::On, removalAsked ? B::On : B::Keep};
    case ReferencesRun::Removal: return {B::On, B::On, B::On};
    }
    return {};
}

RunLabels referencesRunLabels(bool removalAsked) {
    if (removalAsked) return {"MSA Classify\n&& Remove", "Classify &&\nRemove"};
    return {"MSA &&\nClassify", "Classify\nonly"};
}
