// The runs of the get-references page on the run cycle: the centring, the MSA and classification,
// the re-classification and the run-all through brenvik, the removal of bad class averages through
// tolvane, the copy of the marked references through plintor, and the replays of a Load. The page
// hands in its values as they stand and the few widget operations the runs need
// (ReferencesPagePort); the runs do the answers, the order of the programs, the result keys and the
// plan of what is shown.
#pragma once

#include "pages/common/run_cycle.h"
#include "pages/particles/references_answers.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The page's result tabs.
enum class ReferencesTab { input, centred, eigenimages, classAverages, selected };

// The page's output fields.
enum class ReferencesOutput { centredParticles, centredReferences, classReferences, eigenimages, goodClassAverages };

// The page's run buttons.
enum class ReferencesButton { centring, msa, classify, remove, runAll };

// A tab's gallery: its locations (0 and 0: all) and numbering offset, the global contrast, the
// marking mode and its title.
struct ReferencesGallery {
    int first = 0, last = 0, offset = 0;
    bool global = true;
    bool marking = false;
    const char* title = "";
};

// The marks of a source's markable gallery: file locations and the gallery's numbering offset.
struct ReferencesMarks {
    std::vector<int> locations;
    int offset = 0;
};

struct ReferencesPagePort {
    std::function<ReferencesSettings()> settings;   // the panes' values now
    std::function<std::string(ReferencesOutput)> output;
    std::function<void(ReferencesOutput, const std::string&)> setOutput;
    std::function<void(ReferencesTab)> clearTab;
    // The gallery of a pair over the emptied tab; true when the gallery read the pair's header.
    std::function<bool(ReferencesTab, const std::string& pair, const ReferencesGallery&)> showGallery;
    // The input and centred galleries step together (each other's only link).
    std::function<void()> linkCentring;
    std::function<void(ReferencesTab)> selectTab;
    std::function<void(bool on)> extractImages;        // the selection panel on, or off
    std::function<void(bool classAverages)> chooseSource;   // its radio set, its callback run
    std::function<bool()> classAveragesChosen;
    std::function<void(bool classAverages)> sourceOff;  // that source's radio inactive
    std::function<void(ReferencesButton, bool on)> setRunActive;
    std::function<RunButtonPort(ReferencesButton)> button;
    std::function<void(ReferencesButton)> focus;
    std::function<void()> syncGalleries;
    std::function<void()> centredLoaded;   // the centred particles are shown
    // The marks of the source's markable gallery; none when the tab holds no such gallery.
    std::function<std::optional<ReferencesMarks>(bool classAverages)> marks;
    // Whether the images the source's gallery shows were rewritten since it read them (`shown` names them).
    std::function<bool(bool classAverages, std::string& shown)> shownRewritten;
    // The marks put back on the source's gallery from a marker file's text, once it is drawn;
    // false when the tab holds no markable gallery.
    std::function<bool(bool classAverages, const std::string& markerText)> restoreMarks;
    std::function<bool(const std::string& run)> dump;   // the page's entries with the run name
    std::function<void()> clearPrintOut;
    std::function<void()> redraw;
};

// The runs; `loadOnly`: no program, the results of the last run shown.
bool referencesCentring(const ReferencesPagePort& port, const RunButtonPort& button, bool loadOnly,
                        const RunServices& services);
// The MSA and classification, or the re-classification on the last MSA.
bool referencesMsa(const ReferencesPagePort& port, bool classifyRun, const RunButtonPort& button, bool loadOnly,
                   const RunServices& services);
bool referencesRunAll(const ReferencesPagePort& port, const RunButtonPort& button, bool loadOnly,
                      const RunServices& services);
bool referencesRemoval(const ReferencesPagePort& port, const RunButtonPort& button, bool loadOnly,
                       const RunServices& services);
bool referencesExtract(const ReferencesPagePort& port, const RunButtonPort& button, bool loadOnly,
                       const RunServices& services);
// The marks of the extraction `runName` read back from its marker file, then its replay.
bool referencesLoadExtracted(const ReferencesPagePort& port, const std::string& runName, const RunServices& services);
// The runs a Load replays for the stored run name, load-only; false at the first that fails.
bool referencesReplayRun(const ReferencesPagePort& port, const std::string& runName, const RunServices& services);
