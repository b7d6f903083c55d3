// The runs of the multi-reference alignment page on the run cycle: the generation of references
// from a 3D volume and the alignment (quorrin), the extraction of marked class averages (plintor,
// always at once), the page's Load with its two choosers, and the small steps the file and
// parameter panes share (the references from the project, the proposed number). The page hands
// in its state and the few widget operations the runs need.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pages/common/page_load.h"
#include "pages/common/run_cycle.h"
#include "pages/mra/mra_answers.h"

enum class MraButton { generate, extract, align };

// The result keys the page reads and writes.
extern const char* const kMraAlignedKey;      // "0310_LAST_PARTICLES_ALIGNED"
extern const char* const kMraMovedKey;        // "0320_LAST_PARTICLES_MOVED"
extern const char* const kMraOptionKey;       // "0400_MRA_REF_OPTION"
extern const char* const kMraReferencesKey;   // "0410_LAST_REFERENCES"

// The load choosers: which one, and the answer (0 or 1; -1: closed without a choice).
enum class MraChooser { generation, selection };

struct MraRunPort {
    MraState* state = nullptr;
    QuorrinStruct defaults;
    std::function<RunButtonPort(MraButton)> button;
    std::function<void()> clearPrintOut;
    std::function<void()> refresh;                          // the widgets follow the state
    std::function<void(MraFocus)> focus;
    // The source made the only one set, with its callback (the file pane's groups, the
    // galleries, the parameter pane's group, the proposed number).
    std::function<void(MraSource)> selectSource;
    // The point group of the volume's header record as its input field read it (none: no record).
    std::function<std::optional<long long>()> volumePointGroup;
    // The marks of the class averages' gallery in marking order (none: no gallery) and their
    // restore (false: no gallery).
    std::function<std::optional<std::vector<int>>()> marks;
    std::function<bool(const std::vector<int>&)> restoreMarks;
    std::function<bool()> showAligned;                      // the "Aligned particles" tab
    std::function<void()> installHandOff;                   // Next opens the page's chooser
    std::function<void()> stored;                           // after the page dump (the Load button)
    std::function<int(MraChooser)> chooser;
    std::function<bool(const std::string&)> exists;         // korvexFileExists by default
};

bool mraRun(const MraRunPort& port, MraButton b, bool loadOnly, const RunServices& services);

// The page's full load for the Load button: the entries restored, then the stored run replayed.
PageLoad mraPageLoad(const MraRunPort& port, const RunServices& services);

// "Automatic" (false) and "Default" (true): the defaults, then with a project file the values of
// the last run.
void mraReset(const MraRunPort& port, bool restoreUserValues);

// The references field from "0410_LAST_REFERENCES" when it names an existing pair; true when set.
bool mraPresetReferences(MraState& s, const std::function<bool(const std::string&)>& exists);
// The number proposed from the project's numbers into the field (nothing when none is above 0);
// true when set.
bool mraProposeNumber(MraState& s);
