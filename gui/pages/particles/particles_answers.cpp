/*
 * Turns the state of the particles page into the answers typed to a soventra run, the steps of a
 * run-all and the ranges its galleries show. Everything is computed from the passed state and
 * nothing is kept between calls. Locations stay in the numbering of the input until a centring run
 * reads the prepared images, whose own numbering starts at 1. The answers are positional, so an
 * optional one may be left out only in the cases where the conditions here drop it.
 */
#include "pages/particles/particles_answers.h"

#include "pages/common/page_keys.h"
#include "shell/utilities.h"

#include <algorithm>
#include <cmath>

namespace {

std::string real(double v) { return ToString<double>(v); }
std::string whole(std::int64_t v) { return std::to_string(v); }
// Drops the fraction towards zero, so 12.9 gives 12; the value has to fit 64 bits.
std::int64_t trunc64(double v) { return static_cast<std::int64_t>(std::trunc(v)); }
// A whole-number spinner's value as typed.
std::string spin(const ParticlesSpin& b) { return pageKeyWhole(b.value); }

// A test range counts only while its own preparation is switched on; a test button left on under a
// switched-off preparation is ignored.
bool nasTest(const ParticlesState& s) { return s.nasButton && s.nasTestButton1; }
bool pretreatTest(const ParticlesState& s) { return s.pretreatButton && s.pretreatTestButton1; }

}  // namespace

const char* particlesRunName(ParticlesButton b) {
    switch (b) {
    case ParticlesButton::nas: return "nasRun";
    case ParticlesButton::pretreat: return "pretreatRun";
    case ParticlesButton::centre: return "centerParticlesRun";
    case ParticlesButton::runAll: return "runAll";
    }
    return "";
}

// Searches by the names particlesRunName gives, so both directions share one table. On false, b
// keeps its old value.
bool particlesButtonOf(const std::string& run, ParticlesButton& b) {
    for (ParticlesButton x : {ParticlesButton::nas, ParticlesButton::pretreat, ParticlesButton::centre,
                              ParticlesButton::runAll})
        if (run == particlesRunName(x)) {
            b = x;
            return true;
        }
    return false;
}

bool particlesRunCentres(const ParticlesState& s, ParticlesButton b) {
    return (b == ParticlesButton::centre || b == ParticlesButton::runAll) && s.centerParticles;
}

// Shifts the centring test range from input numbering to the position within the prepared images.
// With a preparation test from 101 and centring 121 to 140, first becomes 121 - 101 + 1 = 21 and
// last 21 + 19 = 40.
void particlesCentringRange(const ParticlesState& s, std::int64_t& first, std::int64_t& last) {
    first = trunc64(s.centerTestBox1.value);
    last = trunc64(s.centerTestBox2.value);
    // Taken before the shifts, so that the length of the range survives them.
    const std::int64_t span = last - first;
    if (nasTest(s)) first = trunc64(static_cast<double>(first) - s.nasTestBox1.value + 1);
    if (pretreatTest(s)) first = trunc64(static_cast<double>(first) - s.pretreatTestBox1.value + 1);
    last = first + span;
}

std::vector<std::string> soventraAnswers(const ParticlesState& s, ParticlesButton b, const std::string& prepared,
                                         bool leftShown) {
    std::vector<std::string> a;
    if (b == ParticlesButton::centre) {
        std::string in = prepared;
        if (s.centerTestButton1) {
            std::int64_t first = 0, last = 0;
            particlesCentringRange(s, first, last);
            in += "," + whole(first) + "," + whole(last);
        }
        a.push_back(in);
        // The same questions the pretreat branch below answers: its opening NO, no band-pass, no
        // variance normalisation, then the extra one that comes only when both are declined.
        a.insert(a.end(), {"NO", "NO", "NO", "NO"});
    } else {
        std::string in = s.input;
        // Locations are typed in full: a default-formatted real would give 1234567 as 1.23457e+06.
        if (nasTest(s)) in += "," + spin(s.nasTestBox1) + "," + spin(s.nasTestBox2);
        else if (pretreatTest(s)) in += "," + spin(s.pretreatTestBox1) + "," + spin(s.pretreatTestBox2);
        a.push_back(in);
        if (s.pretreatButton) {
            a.push_back("NO");
            if (s.pretreatBandPassFilter) {
                a.push_back("YES");
                a.push_back(real(s.pretreatLFCutOff));
                // The remaining low-frequency amplitude is answered only for a cut-off above 0; at
                // 0 the high-frequency cut-off follows directly.
                if (s.pretreatLFCutOff > 0) a.push_back(real(s.pretreatRemLF));
                a.push_back(real(s.pretreatHFCutOff));
            } else {
                a.push_back("NO");
            }
            if (s.pretreatNormVariance) {
                a.push_back("YES");
                a.push_back(real(s.pretreatSigma));
            } else {
                a.push_back("NO");
            }
            // This extra answer exists only when both choices above were NO; sending it otherwise
            // would shift every later answer by one.
            if (!s.pretreatBandPassFilter && !s.pretreatNormVariance) a.push_back("YES");
            // Radius and drop-off form one answer joined by a comma, not two.
            a.push_back(std::string(real(s.pretreatRadius)) + "," + real(s.pretreatDropOff));
        } else if (s.nasButton) {
            a.push_back("YES");
            a.push_back(real(s.nasLFCutOff));
            if (s.nasLFCutOff > 0) a.push_back(real(s.nasRemLF));
            a.push_back(real(s.nasHFCutOff));
            a.push_back(std::string(real(s.nasRadius)) + "," + real(s.nasDropOff));
        }
    }
    if (particlesRunCentres(s, b)) {
        // Shift, filter, iteration and threshold values come from the defaults; the state's
        // options only choose which centring modes are listed, in this fixed order.
        const SoventraStruct& d = s.defaults();
        a.push_back("YES");
        if (s.option[static_cast<int>(CentringOption::totalSum)]) {
            a.insert(a.end(), {"TOTAL_SUM", real(d.maxshiftCentring)});
            // A low-pass of 0 or 1 means no filter, and NO_FILTER then takes no number after it.
            if (d.lowpassCentring == 0 || d.lowpassCentring == 1) a.push_back("NO_FILTER");
            else a.insert(a.end(), {"LOWPASS", real(d.lowpassCentring)});
            a.push_back(std::to_string(d.nIterCentring));
        }
        if (s.option[static_cast<int>(CentringOption::self)])
            a.insert(a.end(), {"SELF", real(d.maxshiftCentring), std::to_string(d.nIterCentring)});
        if (s.option[static_cast<int>(CentringOption::selfRotate)]) a.push_back("ROTATE_SELF");
        if (s.option[static_cast<int>(CentringOption::mass)])
            a.insert(a.end(), {"MASS", real(d.thresholdCentring)});
    } else {
        a.push_back("NO");
    }
    if (!leftShown || !s.mpi) a.push_back("NO");
    else a.insert(a.end(), {"YES", spin(s.mpiNodes)});
    // Closes the list for every button, after the parallel-run answer.
    a.push_back("*");
    return a;
}

// Splits run-all when a test range is active, because the combined answer list carries only the
// preparation's range and never the centring one. A nas test with centring on gives nas, then
// centre; with no active test a single runAll does everything.
std::vector<ParticlesButton> particlesRunAllSteps(const ParticlesState& s) {
    ParticlesButton step;
    if (s.nasButton && s.nasTestButton1) {
        step = ParticlesButton::nas;
    } else if ((s.pretreatButton && s.pretreatTestButton1) || (s.centerParticles && s.centerTestButton1)) {
        step = s.nasButton ? ParticlesButton::nas : ParticlesButton::pretreat;
    } else {
        return {ParticlesButton::runAll};
    }
    if (s.centerParticles) return {step, ParticlesButton::centre};
    return {step};
}

// Ranges are in input locations, and a location minus the offset is its position in the shown
// file. For n = 1000, preparation 101 to 200 and centring 121 to 140, all three show 121 to 140,
// with offsets 0 for the input, 100 for the prepared and 120 for the centred images.
ParticlesGalleries particlesGalleries(const ParticlesState& s, ParticlesButton b, std::int64_t n) {
    ParticlesGalleries g;
    ParticlesRange prep{1, n, 0};
    if (nasTest(s)) prep = {trunc64(s.nasTestBox1.value), trunc64(s.nasTestBox2.value), trunc64(s.nasTestBox1.value) - 1};
    if (pretreatTest(s))
        prep = {trunc64(s.pretreatTestBox1.value), trunc64(s.pretreatTestBox2.value), trunc64(s.pretreatTestBox1.value) - 1};
    // Without a centring test the centred images match the prepared ones one to one, so range and
    // offset carry over.
    ParticlesRange cent = prep;
    if ((b == ParticlesButton::centre || b == ParticlesButton::runAll) && s.centerParticles && s.centerTestButton1)
        cent = {trunc64(s.centerTestBox1.value), trunc64(s.centerTestBox2.value), trunc64(s.centerTestBox1.value) - 1};
    // Overlap of both ranges, held within the input's 1 to n; ranges that do not meet leave first
    // above last.
    g.input = {std::max({prep.first, std::int64_t{1}, cent.first}), std::min({n, prep.last, cent.last}), 0};
    g.prepared = {std::max(prep.first, cent.first), std::min(prep.last, cent.last), prep.offset};
    g.centred = cent;
    g.withCentred = particlesRunCentres(s, b);
    return g;
}
