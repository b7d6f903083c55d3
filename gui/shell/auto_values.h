// The defaults of the work-flow programs: one ".auto" file per program in the installation
// root's "zuno" directory, read once at start-up of the guided modes into one record per program.
//
// The line rule (shell/auto_line.h, shared with the stand-ins), one for every file and every row:
//   - a line ends at a line feed (the last line also without one); a carriage return just before
//     the line feed belongs to the line end;
//   - the key is the text before the first ":" exactly as written (not trimmed, case counts); a
//     line without ":" is a key of its own, the whole line;
//   - the value is the text after that ":" up to the first "!" of the line (a comment), or to the
//     line's end when the line has no "!" or its first "!" stands before the ":"; for a line
//     without ":" it is the text before the first "!";
//   - white space (blank, tab, line feed, vertical tab, form feed, carriage return) is cut from
//     both ends of the value, never from the key;
//   - a repeated key keeps the value of its last line; an empty key (an empty line, a line that
//     begins with ":") is no entry. Comment lines and keys with a blank before the ":" are entries
//     under keys no loader asks for.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "shell/auto_line.h"

// The entries of one ".auto" file; the pages read their keys from it.
struct AutoValuesRecord {
    std::map<std::string, std::string> entries;
    bool loaded = false;
    // The value of `key`, or the empty text when the file has none.
    std::string value(const std::string& key) const;
    bool has(const std::string& key) const { return entries.count(key) != 0; }
};

// The project page's microscope values (built-in values until project.auto is read).
struct ProjectAutoValues {
    double voltage = 300.0;              // acceleration voltage, kV
    double sphericalAberration = 2.7;    // mm
    double focalDistance = 3.4;          // mm
    int objectiveAperture = 120;         // µm
};

extern AutoValuesRecord fx2fxAutoValues;
extern ProjectAutoValues projectAutoValues;
extern AutoValuesRecord cameraCorrectionAutoValues;
extern AutoValuesRecord movieAlignmentAutoValues;
extern AutoValuesRecord micrographAutoValues;
extern AutoValuesRecord prepareCTFAutoValues;
extern AutoValuesRecord correctCTFAutoValues;
extern AutoValuesRecord interactiveAutoValues;
extern AutoValuesRecord modulationAutoValues;
extern AutoValuesRecord mraAutoValues;
extern AutoValuesRecord msaAutoValues;
extern AutoValuesRecord tolvaneAutoValues;
extern AutoValuesRecord trammelonAutoValues;
extern AutoValuesRecord aldrevinAutoValues;
extern AutoValuesRecord soventraAutoValues;
extern AutoValuesRecord darmeskAutoValues;
extern AutoValuesRecord velquistAutoValues;
extern AutoValuesRecord ostrevanAutoValues;

// The loaders, each for its file <root>/zuno/<name>.auto. A missing file alerts
// "**ERROR: ZUNO parameter file not found: <path>\n" (or "KORVEX", as the program's page words it),
// an unreadable one "Error opening file: <path>"; the front end then ends with status 1.
void loadFX2FXAutoValues();
void loadProjectAutoValues();
void loadCameraCorrectionAutoValues();
void loadMovieAlignmentAutoValues();
void loadMicrographAutoValues();
void loadPrepareCTFAutoValues();
void loadCTFCorrectionAutoValues();
void loadInteractiveAutoValues();
void loadModulationAutoValues();
void loadMRAAutoValues();
void loadMSAAutoValues();
void loadTolvaneAutoValues();
void loadTrammelonAutoValues();
void loadAldrevinAutoValues();
void loadSoventraAutoValues();
void loadDarmeskAutoValues();
void loadVelquistAutoValues();
void loadOstrevanAutoValues();

// All eighteen loaders in their order (start-up of the guided modes, before the main window).
void loadAutoValues();

// One row of the loaders' table.
struct AutoValuesLoader {
    const char* loader;  // the loader's name
    const char* file;    // the ".auto" file in <root>/zuno
    const char* word;    // "ZUNO" or "KORVEX" in the message of a missing file
    void (*load)();
};
const std::vector<AutoValuesLoader>& autoValuesLoaders();

// One line (without its line feed) split by the rule above: autoValuesLine of shell/auto_line.h.

// The one ".auto" reader: the entries of `path` by the rule above. Missing or unreadable file:
// the loader's alert, then korvexExit(1).
std::map<std::string, std::string> readAutoValuesFile(const std::string& path, const char* word);
