// The prepare-CTF page's state in the project file: the 26 page keys of page 6, written after a
// good run, and their restore by section (0 everything, then the replay of the stored run; 1 the
// filter section; 2 the MSA section; 3 the parallel fields and both sections).
#pragma once

#include <functional>
#include <string>

#include "pages/common/page_keys.h"
#include "pages/ctf/prepare_ctf_logic.h"

// The dump, ordinals 000 to 025, the run's name last.
PageKeyWriter prepareCTFPageKeys(const PrepareCTFSettings& s, const std::string& runButtonName);

// The result keys a good executed run writes besides the page: the ring radii of the run.
PageKeyEntries prepareCTFRadiusEntries(const PrepareCTFSettings& s);

// The widgets a restore sets.
enum class PrepareCTFWidget {
    mpiParallelisation, mpiNodes, mpiUseLocalFile, filterMicrographButton, lfCutOffMicrograph,
    remainingLFMicrograph, hfCutOffMicrograph, lfCutOffAmplitudes, hfCutOffAmplitudes, coarsenAmplitudesButton,
    coaAmplSumBox, msaEigenfilterButton, msaClassifyButton, msaRingMaskInnerBox, msaRingMaskOuterBox,
    eigenImageNumberBox, iterationNumberBox, firstEigenImageBox, lastEigenImageBox, nEigenImagesBox, nClassesBox
};

// How a restore reaches the widgets, in the order of the keys.
struct PrepareCTFRestorePort {
    // The input field's text, then its callback (which restores section 3 itself).
    std::function<void(const std::string&)> input;
    // A button set on or off, its callback fired when `fire` is set.
    std::function<void(PrepareCTFWidget, bool on, bool fire)> button;
    // A value field or counter set directly.
    std::function<void(PrepareCTFWidget, double)> value;
    // The scratch file's name, then the field's callback.
    std::function<void(const std::string&)> localFileName;
};

struct PrepareCTFRestore {
    bool ok = false;
    int failedAt = -1;     // the ordinal that stopped it (-1: none)
    std::string run;       // section 0: the stored run name
};

// Restores section `part` from the project file, in one read of it; the widgets restored before a
// missing required key keep their values.
PrepareCTFRestore restorePrepareCTFSection(const std::string& projectFile, int part, const PrepareCTFRestorePort& port);
// The two MSA options as the project stores them (a page the project holds a run of); false,
// leaving them as they are, when it holds no run of the page or not both options.
bool restorePrepareCTFOptions(const std::string& projectFile, const PrepareCTFRestorePort& port);
