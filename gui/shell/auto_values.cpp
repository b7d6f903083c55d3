/*
 * Fills the global records of defaults from the files in the root's "zuno" directory.
 * loadAutoValues runs the table's loaders in turn; a plain loader passes its file name to loadRow,
 * which finds the table row and has readAutoValuesFile fill the record named there. The project
 * loader has a row too, but converts its entries to numbers itself. A file that cannot be read
 * leads to an alert and korvexExit.
 */
#include "shell/auto_values.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "store/project_lock.h"
#include "shell/dialogs.h"
#include "shell/utilities.h"

AutoValuesRecord fx2fxAutoValues;
ProjectAutoValues projectAutoValues;
AutoValuesRecord cameraCorrectionAutoValues;
AutoValuesRecord movieAlignmentAutoValues;
AutoValuesRecord micrographAutoValues;
AutoValuesRecord prepareCTFAutoValues;
AutoValuesRecord correctCTFAutoValues;
AutoValuesRecord interactiveAutoValues;
AutoValuesRecord modulationAutoValues;
AutoValuesRecord mraAutoValues;
AutoValuesRecord msaAutoValues;
AutoValuesRecord tolvaneAutoValues;
AutoValuesRecord trammelonAutoValues;
AutoValuesRecord aldrevinAutoValues;
AutoValuesRecord soventraAutoValues;
AutoValuesRecord darmeskAutoValues;
AutoValuesRecord velquistAutoValues;
AutoValuesRecord ostrevanAutoValues;

// An absent key and a key with an empty value both give the empty text; has() tells them apart.
std::string AutoValuesRecord::value(const std::string& key) const {
    const auto it = entries.find(key);
    return it == entries.end() ? std::string() : it->second;
}

namespace {

std::string autoPath(const char* file) { return returnKorvexRootPath() + "/zuno/" + file; }

}  // namespace

std::map<std::string, std::string> readAutoValuesFile(const std::string& path, const char* word) {
    struct stat st {};
    // Testing with stat first gives a missing file its own message; word appears only in that one.
    if (::stat(path.c_str(), &st) != 0) {
        dialogs().alert(std::string("**ERROR: ") + word + " parameter file not found: " + path + "\n");
        korvexExit(1);
    }
    std::vector<std::string> lines;
    if (readTextLines(path, lines) != LinesRead::ok) {
        dialogs().alert("Error opening file: " + path);
        korvexExit(1);
    }
    std::map<std::string, std::string> entries;
    std::string key, value;
    for (const std::string& line : lines) {
        autoValuesLine(line, key, value);
        if (!key.empty()) entries[key] = value;
    }
    return entries;
}

namespace {

void loadRecord(AutoValuesRecord& record, const char* file, const char* word) {
    // The assignment replaces the whole map, so a second load keeps no keys of the first; loaded
    // is set only once the read has returned.
    record.entries = readAutoValuesFile(autoPath(file), word);
    record.loaded = true;
}

// A decimal number taking the whole value; the old value stays when it is none.
void takeNumber(const std::map<std::string, std::string>& entries, const char* key, double& out) {
    const auto it = entries.find(key);
    if (it == entries.end() || it->second.empty()) return;
    const char* text = it->second.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    const double v = std::strtod(text, &end);
    // Text after the number refuses the whole value: "300 kV" stops at the blank and leaves out
    // unchanged. The isfinite test is needed because strtod accepts "inf" and "nan".
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return;
    out = v;
}

}  // namespace

void loadProjectAutoValues() {
    // Starting from the built-in values means a key that is absent or no number falls back to
    // them, not to an earlier load.
    projectAutoValues = ProjectAutoValues{};
    const auto entries = readAutoValuesFile(autoPath("project.auto"), "ZUNO");
    takeNumber(entries, "VOLTAGE", projectAutoValues.voltage);
    takeNumber(entries, "SPHERICAL_ABERRATION", projectAutoValues.sphericalAberration);
    takeNumber(entries, "FOCAL_DISTANCE", projectAutoValues.focalDistance);
    double aperture = projectAutoValues.objectiveAperture;
    takeNumber(entries, "OBJECTIVE_APERTURE", aperture);
    // Converting a double outside int's range is undefined, so the range is tested before the
    // cast. 120.9 becomes 120; 3000000000 keeps the built-in aperture.
    if (aperture > -2147483648.0 && aperture < 2147483648.0) {
        projectAutoValues.objectiveAperture = static_cast<int>(aperture);  // a decimal part is dropped
    }
}

namespace {

// The table's rows in their loading order; the project page's typed record is read by its own loader.
struct Row {
    AutoValuesLoader loader;
    AutoValuesRecord* record;
};

// Declared ahead because the table behind findRow holds the addresses of the loaders, and those
// call loadRow.
const Row* findRow(const char* file);

// The file must match a table row exactly and that row must have a record, since neither pointer
// is tested; "project.auto", whose row has a null record, must not come here.
void loadRow(const char* file) {
    const Row* row = findRow(file);
    loadRecord(*row->record, row->loader.file, row->loader.word);
}

}  // namespace

// These loaders name only their file; record and message word come from its row.
// loadCTFCorrectionAutoValues, for example, passes "varnick.auto" and so fills
// correctCTFAutoValues with the word "KORVEX".
void loadFX2FXAutoValues() { loadRow("fx2fx.auto"); }
void loadCameraCorrectionAutoValues() { loadRow("halvorn.auto"); }
void loadMovieAlignmentAutoValues() { loadRow("serentil.auto"); }
void loadMicrographAutoValues() { loadRow("dovrance.auto"); }
void loadPrepareCTFAutoValues() { loadRow("pellanor.auto"); }
void loadCTFCorrectionAutoValues() { loadRow("varnick.auto"); }
void loadInteractiveAutoValues() { loadRow("pirellon.auto"); }
void loadModulationAutoValues() { loadRow("ostenmar.auto"); }
void loadMRAAutoValues() { loadRow("quorrin.auto"); }
void loadMSAAutoValues() { loadRow("brenvik.auto"); }
void loadTolvaneAutoValues() { loadRow("tolvane.auto"); }
void loadTrammelonAutoValues() { loadRow("trammelon.auto"); }
void loadAldrevinAutoValues() { loadRow("aldrevin.auto"); }
void loadSoventraAutoValues() { loadRow("soventra.auto"); }
void loadDarmeskAutoValues() { loadRow("darmesk.auto"); }
void loadVelquistAutoValues() { loadRow("velquist.auto"); }
void loadOstrevanAutoValues() { loadRow("ostrevan.auto"); }

namespace {

const std::vector<Row>& rows() {
    // Built on the first call and shared afterwards. The row order is the loading order, so it
    // also decides which of several missing files is reported first.
    static const std::vector<Row> table = {
        {{"loadFX2FXAutoValues", "fx2fx.auto", "ZUNO", loadFX2FXAutoValues}, &fx2fxAutoValues},
        {{"loadProjectAutoValues", "project.auto", "ZUNO", loadProjectAutoValues}, nullptr},
        {{"loadCameraCorrectionAutoValues", "halvorn.auto", "ZUNO", loadCameraCorrectionAutoValues}, &cameraCorrectionAutoValues},
        {{"loadMovieAlignmentAutoValues", "serentil.auto", "ZUNO", loadMovieAlignmentAutoValues}, &movieAlignmentAutoValues},
        {{"loadMicrographAutoValues", "dovrance.auto", "ZUNO", loadMicrographAutoValues}, &micrographAutoValues},
        {{"loadPrepareCTFAutoValues", "pellanor.auto", "KORVEX", loadPrepareCTFAutoValues}, &prepareCTFAutoValues},
        {{"loadCTFCorrectionAutoValues", "varnick.auto", "KORVEX", loadCTFCorrectionAutoValues}, &correctCTFAutoValues},
        {{"loadInteractiveAutoValues", "pirellon.auto", "KORVEX", loadInteractiveAutoValues}, &interactiveAutoValues},
        {{"loadModulationAutoValues", "ostenmar.auto", "KORVEX", loadModulationAutoValues}, &modulationAutoValues},
        {{"loadMRAAutoValues", "quorrin.auto", "KORVEX", loadMRAAutoValues}, &mraAutoValues},
        {{"loadMSAAutoValues", "brenvik.auto", "KORVEX", loadMSAAutoValues}, &msaAutoValues},
        {{"loadTolvaneAutoValues", "tolvane.auto", "ZUNO", loadTolvaneAutoValues}, &tolvaneAutoValues},
        {{"loadTrammelonAutoValues", "trammelon.auto", "ZUNO", loadTrammelonAutoValues}, &trammelonAutoValues},
        {{"loadAldrevinAutoValues", "aldrevin.auto", "KORVEX", loadAldrevinAutoValues}, &aldrevinAutoValues},
        {{"loadSoventraAutoValues", "soventra.auto", "KORVEX", loadSoventraAutoValues}, &soventraAutoValues},
        {{"loadDarmeskAutoValues", "darmesk.auto", "KORVEX", loadDarmeskAutoValues}, &darmeskAutoValues},
        {{"loadVelquistAutoValues", "velquist.auto", "KORVEX", loadVelquistAutoValues}, &velquistAutoValues},
        {{"loadOstrevanAutoValues", "ostrevan.auto", "KORVEX", loadOstrevanAutoValues}, &ostrevanAutoValues},
    };
    return table;
}

const Row* findRow(const char* file) {
    for (const Row& r : rows()) {
        // The string_view makes this a comparison of characters; two plain char pointers would
        // compare addresses.
        if (std::string_view(r.loader.file) == file) return &r;
    }
    return nullptr;
}

}  // namespace

const std::vector<AutoValuesLoader>& autoValuesLoaders() {
    // Copies just the loader half of each row, once, so callers see the order and names but not
    // the record pointers.
    static const std::vector<AutoValuesLoader> table = [] {
        std::vector<AutoValuesLoader> t;
        for (const Row& r : rows()) t.push_back(r.loader);
        return t;
    }();
    return table;
}

void loadAutoValues() {
    for (const AutoValuesLoader& l : autoValuesLoaders()) l.load();
}
