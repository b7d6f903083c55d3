// What the prepare-particles page types into soventra and how it shows the results: the answers of
// each run button, the choice of steps of "Run All", the conversion of the centring test range to
// the prepared file's locations, and the location ranges of the three galleries.
#pragma once

#include "pages/particles/particles_state.h"

#include <cstdint>
#include <string>
#include <vector>

// The page's run buttons.
enum class ParticlesButton { nas, pretreat, centre, runAll };

// The run name each button stores ("nasRun", "pretreatRun", "centerParticlesRun", "runAll").
const char* particlesRunName(ParticlesButton b);
// The button of a stored run name that a load replays first; false for a name of no run.
bool particlesButtonOf(const std::string& run, ParticlesButton& b);

// Whether the button's run centres (the centring or "Run All" with "Centre particles" on).
bool particlesRunCentres(const ParticlesState& s, ParticlesButton b);

// The centring run's range in the prepared file's locations (first, last), from the centring test
// boxes and the preparation test range that the prepared file holds from its location 1 on.
void particlesCentringRange(const ParticlesState& s, std::int64_t& first, std::int64_t& last);

// soventra's answers after the work-flow head, closed by "*". `prepared` is the value of
// "0295_PARTICLES_ORIGINAL" (the centring run's input). `leftShown` false types "NO" for the
// parallel mode.
std::vector<std::string> soventraAnswers(const ParticlesState& s, ParticlesButton b, const std::string& prepared,
                                         bool leftShown = true);

// The steps of "Run All": the single runs it makes in order, or {runAll} for one whole run (whose
// centring then runs for all particles); a centring step keeps the print-out of the step before it.
std::vector<ParticlesButton> particlesRunAllSteps(const ParticlesState& s);

// A gallery's locations: first, last and the offset (a shown location L is file location L − offset).
struct ParticlesRange {
    std::int64_t first = 0, last = 0, offset = 0;
    bool operator==(const ParticlesRange&) const = default;
};
struct ParticlesGalleries {
    ParticlesRange input, prepared, centred;
    bool withCentred = false;   // the centred gallery is built (and its tab selected)
};
// The galleries of a run's results for an input of n images.
ParticlesGalleries particlesGalleries(const ParticlesState& s, ParticlesButton b, std::int64_t n);
