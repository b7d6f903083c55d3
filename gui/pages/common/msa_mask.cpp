/*
 * Keeps the circle and rectangle of the MSA mask consistent as plain numbers, without touching a
 * widget. The two preset functions fill different parts of a mask: one the centre and the maxima,
 * the other the rectangle's values. After that updateMsaMask takes one changed field at a time and
 * carries the change on to the corners and their limits. The functions work on the caller's mask
 * and keep no state between calls.
 */
#include "pages/common/msa_mask.h"

#include <cmath>

// 2.5 gives 3 and -2.5 gives -3; adding 0.5 for both signs would turn -2.5 into -2.
double msaRound(double x) { return x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5); }

void Bounded::clamp() {
    if (value < min) value = min;
    if (value > max) value = max;
}

Bounded& MsaMask::field(MaskField f) {
    switch (f) {
    case MaskField::centreX: return centreX;
    case MaskField::centreY: return centreY;
    case MaskField::radius: return radius;
    case MaskField::width: return width;
    case MaskField::height: return height;
    case MaskField::topX: return topX;
    case MaskField::bottomX: return bottomX;
    case MaskField::topY: return topY;
    case MaskField::bottomY: return bottomY;
    }
    return radius;
}

// Both halves are truncated after 1 is added: a side of 100 has its centre at 51 and a value of 40
// reaches 21 either way, so the corners are 30 and 72. A value of 41 gives the same pair.
std::pair<double, double> msaCornersOf(double max, double value) {
    const double a = std::trunc(max * 0.5 + 1);
    const double b = std::trunc(value * 0.5 + 1);
    return {a - b, a + b};
}

bool updateMsaMask(MsaMask& m, MaskField changed, bool keyDown) {
    if (changed == MaskField::width) {
        const auto [top, bottom] = msaCornersOf(m.width.max, m.width.value);
        m.topY.value = top;
        m.bottomY.value = bottom;
    } else if (changed == MaskField::height) {
        const auto [top, bottom] = msaCornersOf(m.height.max, m.height.value);
        m.topX.value = top;
        m.bottomX.value = bottom;
    }
    // The limits come from the corner values just set, so this has to precede the clamp, which may
    // be that of a corner.
    m.topX.max = m.bottomX.value - 1;
    m.bottomX.min = m.topX.value + 1;
    m.topY.max = m.bottomY.value - 1;
    m.bottomY.min = m.topY.value + 1;
    Bounded& f = m.field(changed);
    // A first digit, such as 2 on the way to 25 with a minimum of 10, must survive. The corners
    // and limits above are already changed in m by then.
    if (keyDown && f.value < f.min) return false;
    f.clamp();
    return true;
}

MaskLayout msaMaskLayout(bool hermitian, bool centred, bool circular) {
    MaskLayout l;
    l.ring = hermitian;
    l.mask = !hermitian;
    l.circle = circular;
    l.rectangle = !circular;
    l.size = centred;
    l.corner = !centred;
    l.centreActive = !centred;
    return l;
}

std::int32_t msaMinPerClass(const BrenvikStruct& msa) { return msa.N_MIN_PER_CLASS > 0 ? msa.N_MIN_PER_CLASS : 20; }

void msaPresetLimits(const MsaInput& in, MsaMask& m) {
    const double lines = static_cast<double>(in.lines);
    const double pixels = static_cast<double>(in.pixels);
    // Whole-number division comes before the cast: 100 and 101 pixels both give 51.
    m.centreX.value = static_cast<double>(in.pixels / 2 + 1);
    m.centreX.max = pixels - 1;
    m.centreY.value = static_cast<double>(in.lines / 2 + 1);
    m.centreY.max = lines - 1;
    m.radius.max = static_cast<double>(in.pixels / 2);
    m.width.max = pixels;
    m.height.max = lines;
    m.topX.max = m.bottomX.max = lines;
    m.topY.max = m.bottomY.max = pixels;
}

void msaPresetRectangle(MsaMask& m, double lines, double pixels, double size) {
    // A size of 40 in 100 lines gives the corners 30 and 70.
    if (size != 0) {
        m.width.value = m.height.value = msaRound(size);
        m.topX.value = msaRound(0.5 * lines - 0.5 * size);
        m.bottomX.value = msaRound(0.5 * lines + 0.5 * size);
        m.topY.value = msaRound(0.5 * pixels - 0.5 * size);
        m.bottomY.value = msaRound(0.5 * pixels + 0.5 * size);
    } else {
        m.width.value = m.height.value = msaRound(0.8 * lines);
        m.topX.value = msaRound(0.2 * lines);
        m.bottomX.value = msaRound(0.8 * lines);
        m.topY.value = msaRound(0.2 * pixels);
        m.bottomY.value = msaRound(0.8 * pixels);
    }
}
