// The runs of the prepare-particles page on the run cycle: one press of a Run button (or a
// load-only replay) types soventra's answers, stores the page's entries and shows the input, the
// prepared and the centred particles in the Right pane's tabs. The page hands in its state and the
// few widget operations the run needs.
#pragma once

#include "pages/common/page_load.h"
#include "pages/common/run_cycle.h"
#include "pages/particles/particles_answers.h"

#include <functional>
#include <string>

// The Right pane's tabs.
enum class ParticlesTab { input, prepared, centred };

struct ParticlesRunPort {
    ParticlesState* state = nullptr;
    std::function<RunButtonPort(ParticlesButton)> button;   // the pressed button's label
    std::function<void()> clearPrintOut;
    std::function<void()> clearOutputs;                     // both output fields empty
    std::function<void(ParticlesTab)> clearTab;
    std::function<void()> refresh;                          // the widgets follow the state
    std::function<void(ParticlesTab, const std::string&)> setOutput;   // an output field's name
    // Builds the tab's gallery of `file` (locations and offset as the range says); true when it
    // could read the file's header.
    std::function<bool(ParticlesTab, const std::string& file, const ParticlesRange&)> showGallery;
    std::function<void(bool withCentred)> couple;           // the galleries follow one another
    std::function<void(ParticlesTab)> selectTab;
    std::function<void()> stored;                           // after the page dump (the Load button)
    bool leftShown = true;
};

// The result keys the page reads, and those a run without centring removes.
extern const char* const kParticlesPreparedKey;   // "0295_PARTICLES_ORIGINAL"
extern const char* const kParticlesCentredKey;    // "0300_LAST_PARTICLES_CENTRED"
extern const char* const kParticlesAlignedKey;    // "0310_LAST_PARTICLES_ALIGNED"
extern const char* const kParticlesMovedKey;      // "0320_LAST_PARTICLES_MOVED"

// One press of a Run button: the run of that button.
bool particlesRun(const ParticlesRunPort& port, ParticlesButton b, bool loadOnly, bool clearPrintOut,
                  const RunServices& services);
// The press of "Run All": its steps in order (particlesRunAllSteps), a centring step keeping the
// print-out of the preparation before it.
bool particlesRunAllPress(const ParticlesRunPort& port, const RunServices& services);
// The load-only replay of a stored run name (a centring replays its preparation first); false for a
// name of no run.
bool particlesReplay(const ParticlesRunPort& port, const std::string& run, const RunServices& services);

// The page's full load for the Load button: the entries restored, then the stored run replayed.
PageLoad particlesPageLoad(const ParticlesRunPort& port, const RunServices& services);
