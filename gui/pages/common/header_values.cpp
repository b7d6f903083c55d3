/*
 * Moves the microscope values between a page and the header records of its input images.
 * presetProjectValues reads the first record, fills gaps from presetFallbacks and lists the filled
 * fields in a message; storeProjectValues validates the page's values and writes them into every
 * record through HeaderStore. Voltage is in kilovolts in ProjectValues and in volts in the header,
 * so both directions convert it. Both also record the input name in the project file, and drop the
 * pending store request once nothing is left to ask.
 */
#include "pages/common/header_values.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "pages/common/header_store.h"
#include "store/project_file.h"
#include "store/project_lock.h"
#include "shell/auto_values.h"
#include "shell/dialogs.h"
#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/utilities.h"
#include "shell/file_checks.h"
#include "shell/header_access.h"

namespace {

// A whole number cut from a field's value, kept within 32 bits.
std::int32_t wholeNumber(double v) {
    // The limits are tested before the cast because converting a double outside the 32-bit range
    // is undefined. Fractions are cut towards zero: 12.9 gives 12 and -12.9 gives -12.
    if (!std::isfinite(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}

// Accepts a text only when the whole of it is one finite number: "300" passes, while "300 kV",
// "300 " and "" do not. On failure out is left as it was.
bool decimal(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod sets errno only on a range error and never clears it, so an old ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// A microscope value as the header keeps it: finite and positive, as a single-precision real too.
bool storable(double value) {
    // The single-precision test matters for tiny values: 1e-60 is above 0 as a double but becomes
    // 0 as a float, which is what the header would hold.
    return std::isfinite(value) && value > 0 && std::isfinite(static_cast<float>(value)) &&
           static_cast<float>(value) > 0;
}

void recordProjectInput(const std::string& inputName) {
    // Without an open project there is nowhere to record the name, and the callers go on
    // regardless.
    if (projectFile.empty()) return;
    writeProjectFile(projectFile, "0030_MICROGRAPH_INPUT", inputName);
    sortProjectFile(projectFile, "");
}

void disarmStoreRequest() {
    wizardCtrlConfirm = false;
    wizardCtrlFunction = nullptr;
}

}  // namespace

// Returns true only when every record was written. Apart from a missing input, which is refused
// silently, each refusal shows one alert, so the user meets the first problem only.
bool storeProjectValues(const std::string& inputName, const ProjectValues& v) {
    if (inputName.empty() || !korvexFileExists(inputName)) return false;
    // The file first: it must take every record whole before the fields are looked at.
    HeaderStore store;
    if (!store.check({headerFileOf(inputName)})) {
        dialogs().alert(store.error());
        return false;
    }

    // A value is one the header words can hold: finite and positive, also as a single-precision
    // real (0, a negative, NaN or infinity is no value).
    if (!storable(v.voltage * 1000.0)) return dialogs().alert("Please specify the acceleration voltage"), false;
    if (!storable(v.sphericalAberration)) return dialogs().alert("Please specify the spherical aberration"), false;
    if (!storable(v.focalDistance)) return dialogs().alert("Please specify the focal distance"), false;
    if (!storable(v.objectiveAperture)) return dialogs().alert("Please specify the objective aperture"), false;
    if (!storable(v.pixelSize)) return dialogs().alert("Please specify the pixel size"), false;
    // 0 is no point group to every reader of the headers ("No symmetry" is 1).
    if (v.pointGroup <= 0) return dialogs().alert("Please select the point-group"), false;
    // The sizes are cut to whole numbers before the test, as they will be when stored, so 0.7
    // counts as not given. With more than one movie frame they may stay 0.
    if (v.movieFrames <= 1 && (wholeNumber(v.lowerSize) == 0 || wholeNumber(v.upperSize) == 0))
        return dialogs().alert("Please select the lower and upper particle size"), false;

    // The same values go into every record, so the file and record numbers are ignored. Word
    // numbers count from 1 and the array from 0, hence the - 1; reals are stored as the bit
    // pattern of a float, whole numbers as their 32 bits.
    const auto values = [&](std::size_t, std::int64_t, HeaderAccess::RecordWords& w) {
        w[kWordPgroup - 1] = static_cast<std::uint32_t>(v.pointGroup);
        w[kWordNumframe - 1] = static_cast<std::uint32_t>(v.movieFrames);
        w[kWordPupsize - 1] = static_cast<std::uint32_t>(wholeNumber(v.upperSize));
        w[kWordPlowsize - 1] = static_cast<std::uint32_t>(wholeNumber(v.lowerSize));
        w[kWordVoltage - 1] = std::bit_cast<std::uint32_t>(static_cast<float>(v.voltage * 1000.0));
        w[kWordSphaber - 1] = std::bit_cast<std::uint32_t>(static_cast<float>(v.sphericalAberration));
        w[kWordFocdist - 1] = std::bit_cast<std::uint32_t>(static_cast<float>(v.focalDistance));
        w[kWordAperture - 1] = std::bit_cast<std::uint32_t>(static_cast<float>(v.objectiveAperture));
        w[kWordPixsize - 1] = std::bit_cast<std::uint32_t>(static_cast<float>(v.pixelSize));
    };
    // A write that fails part-way leaves the file as it was.
    if (!store.write(values)) {
        dialogs().alert(store.error());
        return false;
    }
    // Reached only after a full write; on every earlier return the store request stays as it was
    // and the project file is not touched.
    disarmStoreRequest();
    recordProjectInput(inputName);
    return true;
}

// Values offered where a header has none: first those of projectAutoValues, then overridden key by
// key from "_project.dff" in the working directory. An unreadable file leaves the first set.
ProjectValues presetFallbacks() {
    ProjectValues f;
    f.voltage = projectAutoValues.voltage;
    f.sphericalAberration = projectAutoValues.sphericalAberration;
    f.focalDistance = projectAutoValues.focalDistance;
    f.objectiveAperture = projectAutoValues.objectiveAperture;
    // Pixel size and point group have no general default and stay 0 unless the file names them.
    f.pixelSize = 0;
    f.pointGroup = 0;
    std::vector<std::string> lines;
    if (readTextLines("_project.dff", lines) != LinesRead::ok) return f;
    std::string key, value;
    for (const std::string& line : lines) {  // the line rule of the ".auto" files; a later line wins
        autoValuesLine(line, key, value);
        double d = 0;
        // A line whose value is not a number is skipped whole, so it cannot wipe out a value set
        // before it.
        if (!decimal(value, d)) continue;
        if (key == "VOLTAGE") f.voltage = d;
        else if (key == "SPHERICAL_ABERRATION") f.sphericalAberration = d;
        else if (key == "FOCAL_DISTANCE") f.focalDistance = d;
        else if (key == "OBJECTIVE_APERTURE") f.objectiveAperture = d;
        else if (key == "PIXEL_SIZE") f.pixelSize = d;
        else if (key == "POINT_GROUP") f.pointGroup = wholeNumber(d);
    }
    return f;
}

// Expects each label to end in a line break, as presetProjectValues appends them.
std::string suggestedValuesMessage(const std::string& suggested) {
    if (suggested.empty()) return {};
    // A single label has its first line break at the very end: "Pixel Size\n" has it at 10 with a
    // size of 11. "Focal Distance\nPixel Size\n" has it at 14 with a size of 26, so the plural
    // text is used.
    const bool one = suggested.find('\n') == suggested.size() - 1;
    if (one)
        return "The value in the following field is not specified in the input headers.\n"
               "The printed value is only SUGGESTED.\n\n" +
               suggested + "\nCHECK THIS VALUE CAREFULLY AND MAKE SURE THE VALUE IS CORRECT.\n";
    return "The values in the following fields are not specified in the input headers.\n"
           "The printed values are only SUGGESTED.\n\n" +
           suggested + "\nCHECK THESE VALUES CAREFULLY AND MAKE SURE THEY ARE CORRECT.\n";
}

// Gives nullopt only when the input is missing. An unreadable first record still yields a result,
// with headerRead false and the fallbacks as values.
std::optional<PresetValues> presetProjectValues(const std::string& inputName,
                                                const std::function<void(const PresetValues&)>& show) {
    if (inputName.empty() || !korvexFileExists(inputName)) return std::nullopt;
    const ProjectValues fallback = presetFallbacks();
    PresetValues p;
    HeaderAccess::RecordWords w{};
    {
        // The inner block ends the header object's life before the project file is written and any
        // dialog opens.
        HeaderAccess header(headerFileOf(inputName));
        p.headerRead = header.readRecord(1, w);
    }
    if (!p.headerRead) w.fill(0);  // every value from the fallbacks
    const auto word = [&](int n) { return static_cast<std::int32_t>(w[n - 1]); };
    const auto real = [&](int n) { return static_cast<double>(std::bit_cast<float>(w[n - 1])); };

    if (word(kWordNumframe) > 1) p.movieFrames = word(kWordNumframe);
    p.values.movieFrames = p.movieFrames;
    p.values.upperSize = word(kWordPupsize);
    p.values.lowerSize = word(kWordPlowsize);
    // A header value that is no value (0, negative, NaN, infinite: a damaged record) is missing.
    const auto take = [&](double header, double fallbackValue, const char* label, double& out) {
        if (storable(header)) {
            out = header;
        } else {
            // The fallback is used unchecked, so a field can be listed as suggested and still be
            // 0, as the pixel size is when "_project.dff" gives none.
            out = fallbackValue;
            p.suggested += label;
        }
    };
    const double voltage = real(kWordVoltage);
    // Volts become kilovolts here, 300000 giving 300, while the fallback is already in kilovolts.
    // An unusable voltage is passed on as 0, which take treats as missing.
    take(storable(voltage) ? voltage / 1000.0 : 0.0, fallback.voltage, "Acceleration Voltage\n", p.values.voltage);
    take(real(kWordSphaber), fallback.sphericalAberration, "Spherical Aberration\n", p.values.sphericalAberration);
    take(real(kWordFocdist), fallback.focalDistance, "Focal Distance\n", p.values.focalDistance);
    take(real(kWordAperture), fallback.objectiveAperture, "Objective Aperture\n", p.values.objectiveAperture);
    take(real(kWordPixsize), fallback.pixelSize, "Pixel Size\n", p.values.pixelSize);
    const int code = word(kWordPgroup);
    if (code != 0) p.pointGroupItem = pointgroupSelection(code);
    // A code that pointgroupSelection does not recognize is handled like a missing one, and the
    // field is then listed as suggested.
    if (code == 0 || !p.pointGroupItem.given) {
        p.pointGroupItem = pointgroupSelection(fallback.pointGroup);
        p.suggested += "Point Group\n";
    }
    // The code is derived again from the chosen item, so the value always matches the selection on
    // show, whether it came from the header or the fallback.
    p.values.pointGroup = pointgroupCode(p.pointGroupItem.label, p.pointGroupItem.nfold);

    recordProjectInput(inputName);
    p.complete = p.suggested.empty();
    // The page is filled before the alert below, so the suggested values are already in their
    // fields when the user is told to check them. An empty function is allowed.
    if (show) show(p);
    if (p.complete) {
        // Nothing is missing, so no store has to be confirmed; with suggestions the request is
        // left as it was.
        disarmStoreRequest();
    } else {
        dialogs().alert(suggestedValuesMessage(p.suggested));
    }
    return p;
}
