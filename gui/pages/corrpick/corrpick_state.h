// The correlation-picking page's state in the project file: the 23 keys of the left and middle
// panes (000 to 022), their restore by group and the replay of the stored run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pages/common/page_keys.h"

// The values of the left and middle panes as the widgets hold them.
struct CorrelationPageValues {
    std::string inputMicrograph, inputReferences;
    bool mpiParallelisation = false;
    double mpiNodes = 3;
    bool resize = true;
    double summing = 2;
    bool filter = true;
    double cutOff = 0.8;
    int rotSymm = 1;          // 1 rotationally symmetric, 2 not
    double orientations = 2;
    double objectParameters[4] = {0, 0, 0, 0};
    int findMode = 1;         // 1 test location, 2 range, 3 all micrographs
    double locParticles_1 = 1, locParticles_21 = 1, locParticles_22 = 2;
};

// The dump, the run's name last (022).
PageKeyWriter correlationPageKeys(const CorrelationPageValues& v, const std::string& runButtonName);

// The restore groups: 0 the full load (with the replay), 1 the resize group, 2 the filter group,
// 3 the find-particles group, 4 all groups without inputs and without replay.
enum class CorrelationWidget {
    inputMicrograph, inputReferences, mpiParallelisation, mpiNodes, resize, summing, filter, cutOff, rotSymm,
    orientations, objectParameters_1, objectParameters_2, objectParameters_3, objectParameters_4, findParticles,
    locParticles_1, locParticles_21, locParticles_22
};

// How a restore reaches the widgets. Values come clamped into the widgets' ranges.
struct CorrelationRestorePort {
    std::function<void(CorrelationWidget, const std::string&)> text;   // an input field, then its callback
    std::function<void(CorrelationWidget, bool)> flag;                 // a check or the parallel choice, then its callback
    std::function<void(CorrelationWidget, int index, bool on)> radioValue;   // without callback
    std::function<void(CorrelationWidget, int index)> radio;           // the one set alone, its callback fired
    std::function<void(CorrelationWidget, double)> value;
};

struct CorrelationRestore {
    bool ok = false;
    int failedAt = -1;
    std::string run;   // group 0: the stored run's name
};
CorrelationRestore restoreCorrelationPage(const std::string& projectFile, int group,
                                          const CorrelationRestorePort& port);

// The calls of a replay, in order; each runs only when the one before succeeded. An unknown
// name gives no step (and the load fails).
enum class CorrelationReplayStep { runAll, resize, filter, findParticles, loadExtract, loadRemove };
std::vector<CorrelationReplayStep> correlationReplay(const std::string& run, bool resizeOn, bool filterOn);
