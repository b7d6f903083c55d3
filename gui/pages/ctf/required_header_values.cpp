/*
 * Decides whether a header lacks microscope or defocus values, supplies the rules for the window
 * that asks for them, and writes the answers back. Values travel from a record structure into
 * window fields, where the voltage changes from volts to kilovolts, and storing reverses that. A
 * value of exactly 0 stands for missing throughout, and the defocus tests apply to the fields only
 * when these carry the defocus rows.
 */
#include "pages/ctf/required_header_values.h"

#include <bit>

#include "pages/common/header_store.h"
#include "shell/utilities.h"

KorvexCTFCorrectionRequiredHeaderValues korvexCTFCorrectionRequiredHeaderValues;
KorvexPrepareCTFCorrectionRequiredHeaderValues korvexPrepareCTFCorrectionRequiredHeaderValues;

// The order is the row numbering that requiredValuesFocusRow returns. The escaped bytes are the
// UTF-8 forms of the angstrom and micro signs.
const char* const kRequiredRowLabels[kRequiredRowCount] = {
    "Voltage (kV)", "Spherical aberration (mm)", "Focal distance (mm)", "Pixel size (\xC3\x85)",
    "Aperture (\xC2\xB5m)", "Defocus 1 (\xC3\x85)", "Defocus 2 (\xC3\x85)", "Defocus angle (degree)"};

std::string requiredValuesHeaderFile(const std::string& text) {
    if (text.empty()) return {};
    const std::size_t slash = text.rfind('/');
    const std::size_t dot = text.rfind('.');
    // A dot counts only after the last slash: "run.2/stack" has no extension and gives
    // "run.2/stack.hed", while "run/stack.img" gives "run/stack.hed". The comparison below is
    // case-sensitive, so ".IMG" yields an empty name.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    if (!hasExtension) return text + ".hed";
    const std::string ext = text.substr(dot);
    if (ext != ".hed" && ext != ".img") return {};
    return text.substr(0, dot) + ".hed";
}

bool requiredDefocusNeeded(double defocus1, double defocus2, double defocusAngle) {
    return defocus1 == 0 || (defocus2 > 0 && defocusAngle == 0);
}

namespace {

// The microscope's five values as the window shows them (the voltage in kV).
template <typename Values>
RequiredValuesFields microscopeFieldsOf(const Values& v) {
    // Works for both record structures because they name these five members alike. The defocus
    // fields stay 0 and withDefocus false until the caller sets them. A stored 200000 becomes 200.
    RequiredValuesFields f;
    f.voltage = static_cast<double>(v.voltage) / 1000.0;
    f.sphericalAberration = v.sphericalAberration;
    f.focalDistance = v.focalDistance;
    f.pixelSize = v.pixelSize;
    f.aperture = v.aperture;
    return f;
}

}  // namespace

RequiredValuesFields requiredValuesFieldsOf(const KorvexCTFCorrectionRequiredHeaderValues& v, bool withDefocus) {
    RequiredValuesFields f = microscopeFieldsOf(v);
    f.defocus1 = v.defocus1;
    f.defocus2 = v.defocus2;
    f.defocusAngle = v.defocusAngle;
    f.withDefocus = withDefocus;
    return f;
}

RequiredValuesFields requiredValuesFieldsOf(const KorvexPrepareCTFCorrectionRequiredHeaderValues& v) {
    return microscopeFieldsOf(v);
}

bool requiredValuesFilled(const RequiredValuesFields& f) {
    if (f.voltage == 0 || f.sphericalAberration == 0 || f.focalDistance == 0 || f.pixelSize == 0 || f.aperture == 0)
        return false;
    if (!f.withDefocus) return true;
    // With defocus 1 at 20000, a defocus 2 of 21000 and angle 0 is not filled, but a defocus 2 of
    // 0 is, whatever the angle.
    return f.defocus1 != 0 && !(f.defocus2 > 0 && f.defocusAngle == 0);
}

int requiredValuesFocusRow(const RequiredValuesFields& f) {
    int row = -1;
    const double values[] = {f.voltage, f.sphericalAberration, f.focalDistance, f.pixelSize, f.aperture};
    // Counting down lets the topmost zero overwrite the lower ones: with voltage and aperture both
    // 0 the result is row 0.
    for (int i = 4; i >= 0; --i)
        if (values[i] == 0) row = i;
    if (f.withDefocus) {
        // These rules replace a microscope row already found, so voltage 0 together with defocus 1
        // at 0 gives row 5.
        if (f.defocus1 == 0) row = 5;
        if (f.defocus2 > 0 && f.defocusAngle == 0) row = 7;
    }
    return row;
}

int requiredValuesWindowHeight(bool prepareMember, bool withDefocus) {
    // The prepare page has no defocus rows, so withDefocus is ignored for it.
    if (prepareMember) return 360 + kRequiredHeaderExtra;
    return (withDefocus ? 420 : 345) + kRequiredHeaderExtra;
}

void requiredValuesWindowPlace(int& x, int& y, int w, int h, int ax, int ay, int aw, int ah) {
    placeRequiredWindow(x, y, w, h, ax, ay, aw, ah);
}

std::string requiredValuesCancelQuestion(bool prepareMember) {
    return std::string("Do you really want to cancel?\n\n") +
           (prepareMember ? "Click \"YES\" to cancel and enter a new input file.\n"
                          : "Click \"YES\" to cancel and enter a new amplitude file.\n") +
           "Click \"NO\" and continue entering the required values to be stored.\n";
}

bool storeRequiredHeaderValues(const std::string& path, const RequiredValuesFields& f, std::string& error) {
    HeaderStore store;
    // The check comes before the write, so a refused file is left untouched and its reason is
    // passed on.
    if (!store.check({path})) {
        error = store.error();
        return false;
    }
    // Header words are raw 32-bit patterns, so the value is narrowed to float and its bits are
    // copied; 1.0 is stored as 0x3F800000, not as the integer 1.
    const auto bits = [](double v) { return std::bit_cast<std::uint32_t>(static_cast<float>(v)); };
    const bool ok = store.write([&](std::size_t, std::int64_t k, HeaderAccess::RecordWords& w) {
        // The word constants count from 1 and the array from 0, hence the -1. The window's
        // kilovolts go back to volts here: 300 becomes 300000.
        w[kWordVoltage - 1] = bits(f.voltage * 1000.0);
        w[kWordSphaber - 1] = bits(f.sphericalAberration);
        w[kWordFocdist - 1] = bits(f.focalDistance);
        w[kWordAperture - 1] = bits(f.aperture);
        w[kWordPixsize - 1] = bits(f.pixelSize);
        // Records count from 1. The record's own defocus 1 decides for all three words, so they
        // are replaced or kept as a group: a third record holding 18000 keeps its defocus 2 and
        // angle too.
        if (f.withDefocus && (k == 1 || std::bit_cast<float>(w[kWordDefocus1 - 1]) == 0.0f)) {
            w[kWordDefocus1 - 1] = bits(f.defocus1);
            w[kWordDefocus2 - 1] = bits(f.defocus2);
            w[kWordDefocusAngle - 1] = bits(f.defocusAngle);
        }
    });
    if (!ok) error = store.error();
    return ok;
}
