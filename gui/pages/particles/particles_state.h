// The prepare-particles page (page 13) as plain data: the values and states of its Left and Middle
// panes, the rules that tie them together (the mode, the test ranges, the centring range inside the
// preparation range), the resets of its "Automatic" and "Default" buttons, and its page entries in
// the project file. The widgets file only shows this state and calls these operations; what needs a
// widget or a file beyond the project file goes through ParticlesView.
#pragma once

#include "pages/common/page_keys.h"
#include "pages/particles/particles_defaults.h"

#include <cstdint>
#include <string>

// A range spinner: its value, minimum and maximum, and whether it can be used.
struct ParticlesSpin {
    double value = 1, min = 1, max = 2147483647.0;
    bool active = true;
    // A value below the minimum (truncated) takes it, then one above the maximum the maximum.
    void clamp();
};

// What the page knows of its input file: the header record its input field read.
struct ParticlesInput {
    bool exists = false;       // both files of the pair exist
    bool header = false;       // its first header record was read
    std::int64_t ifol = 0;     // images less 1
    std::int64_t lines = 0;    // lines per image
    std::int64_t pixels = 0;   // pixels per line
    // The number of images; 2147483647 when the pair does not exist or its header was not read.
    std::int64_t count() const;
    bool usable() const { return exists && header; }
};

// The centring options, in the order of the page's entries.
enum class CentringOption { selfRotate = 0, self = 1, totalSum = 2, mass = 3 };

// What the page's state asks of its widgets and files.
class ParticlesView {
public:
    virtual ~ParticlesView() = default;
    // The input field got a new name: it reads the pair's header and notifies the page
    // (ParticlesState::inputRead), which resets itself from the defaults and its entries.
    virtual void setInput(const std::string& name) = 0;
    virtual void alert(const std::string& message) = 0;
    // The shown block follows the mode, the centring block below it.
    virtual void modeChanged() {}
    // The mask circle on the input gallery (it follows the mode's radius field).
    virtual void drawCircle() {}
    // The output fields from the result keys, the centred tab and field shown with "Centre particles".
    virtual void updateOutputFileNames() {}
    // The "Input particles" tab emptied.
    virtual void clearInputTab() {}
    virtual bool hasRightPane() const { return true; }
};

// The selectors of a load: the full load, or the parts of the "Default" buttons.
enum class ParticlesLoad { full, all, nas, pretreat, centre, none };
// The selector of a text ("all", "nas", "pretreat", "centre"); null: the full load; any other text
// sets no widget.
ParticlesLoad particlesLoadOf(const char* selector);

class ParticlesState {
public:
    static constexpr int kPage = 13;

    // ---- Left pane ----
    std::string input;
    ParticlesInput inputInfo;
    bool mpi = false;                       // "Yes" of the parallel mode ("No" otherwise)
    ParticlesSpin mpiNodes{10, 2, 100, false};
    bool hiddenButton = true;
    double hiddenCentreX = 0, hiddenCentreY = 0;

    // ---- mode ----
    bool pretreatButton = true, nasButton = false;

    // ---- NAS block ----
    double nasLFCutOff = 1, nasRemLF = 1, nasHFCutOff = 1, nasRadius = 1, nasDropOff = 1;
    bool nasTestButton1 = true, nasTestButton2 = false;
    ParticlesSpin nasTestBox1{1, 1, 2147483647.0}, nasTestBox2{2, 1, 2147483647.0};

    // ---- pretreatment block ----
    bool pretreatBandPassFilter = false;    // with the band-pass group active
    double pretreatLFCutOff = 1, pretreatRemLF = 1, pretreatHFCutOff = 1;
    bool pretreatNormVariance = false;      // with the sigma group active
    double pretreatSigma = 1, pretreatRadius = 1, pretreatDropOff = 1;
    bool pretreatTestButton1 = true, pretreatTestButton2 = false;
    ParticlesSpin pretreatTestBox1{1, 1, 2147483647.0}, pretreatTestBox2{2, 1, 2147483647.0};
    bool bandPassGroupActive = false, sigmaGroupActive = false;

    // ---- centring block ----
    bool centerParticles = false;
    bool optionsActive = true;              // the options, test rows and the block's buttons
    bool option[4] = {true, false, false, false};  // by CentringOption
    bool centerTestButton1 = true, centerTestButton2 = false;
    ParticlesSpin centerTestBox1{1, 1, 2147483647.0}, centerTestBox2{2, 2, 2147483647.0};
    bool centerRunActive = true;

    ParticlesState(ParticlesView& view, SoventraStruct defaults);

    const SoventraStruct& defaults() const { return defaults_; }
    // The number of images of the input (2147483647 without a usable input).
    std::int64_t images() const { return inputInfo.count(); }

    // ---- the widgets' rules ----
    void setMode(bool nas);                 // a mode button pressed (setonly and its callback)
    void pretreatOrNAS();                   // the mode buttons' callback
    void bandPassToggled();
    void normVarianceToggled();
    void centerParticlesToggled();
    void centerTestButtonChanged();
    void setCentringOption(CentringOption o);   // setonly on an option button
    void centerTestBox1Changed();
    void centerTestBox2Changed();
    void parallelChanged(bool yes);
    // The test buttons and range spinners of the NAS (nas true) or the pretreatment block.
    void testButtonChanged(bool nas);
    void testBoxChanged(bool nas, bool firstChanged);
    // The mask circle's centre from the input's header (the image centre counted from 1).
    void setCircleCentre();
    // The radius the mask circle follows: the NAS block's in the NAS mode, else the pretreatment's.
    double circleRadius() const { return nasButton ? nasRadius : pretreatRadius; }

    // ---- resets ("Automatic": false, "Default": true) ----
    void resetNAS(bool fromProject);
    void resetPretreat(bool fromProject);
    void resetCentre(bool fromProject);
    void resetAll(bool fromProject);
    // The input field read the header of a new name: the page reset with the stored values.
    void inputRead(const ParticlesInput& info);

    // ---- page entries ----
    // Entries 000 to 039 with the run's name last.
    PageKeyWriter pageKeys(const std::string& runButtonName) const;
    // The load of the selected parts, in the order of the entries. False at the first required
    // entry that is empty (widgets set before it keep their values); a part load ends with true
    // after the centring entries, the full load gives the stored run's name in `run`.
    bool load(ParticlesLoad selector, std::string* run = nullptr);
    // The ordinal at which the last load stopped (-1: it did not stop).
    int loadStoppedAt() const { return stoppedAt_; }

private:
    ParticlesSpin& testBox(bool nas, bool first) {
        return nas ? (first ? nasTestBox1 : nasTestBox2) : (first ? pretreatTestBox1 : pretreatTestBox2);
    }
    bool partLoad(bool fromProject, ParticlesLoad selector);
    // A block's range spinners bounded by the input's images, its "Test loc. #" on.
    void testOnRange(bool nas);

    ParticlesView& view_;
    SoventraStruct defaults_;
    int stoppedAt_ = -1;
};

// True when the pages' project file is set (a "Default" loads only then).
bool particlesProjectSet();
