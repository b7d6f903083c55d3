// The result pane of the picking pages (the modulation and the correlation picking): the
// micrograph views, the extracted and final particles, the extraction and polishing groups, and the
// pieces of the pages' runs that show their results there. The page hands in its column of names
// (PickingColumn) and its layout and runs (PickingPaneStyle).
#pragma once

#include <FL/Fl_Group.H>

#include <functional>
#include <string>
#include <vector>

#include "pages/extraction/extraction_logic.h"

class Fl_Button;
class Fl_Check_Button;
class Fl_Round_Button;
class Fl_Spinner;
class Fl_Tabs;
class Fl_Widget;
class KorvexDisplay;
class KorvexGallery;
class KorvexOutFile;
class KorvexValueInput;

// How a picking page lays out and drives its result pane (the defaults are page 8's): the
// micrograph views before the two particle tabs, whether every tab but the first starts held back
// in a hidden group, a few places and texts, and the runs of its buttons.
class KorvexPickParticlesRight;
struct PickingPaneStyle {
    std::vector<std::string> viewTabs{"Input micrograph", "Modulation image"};
    bool holdBack = false;
    std::string minMaxLabel = "too extreme min/max difference of densities";
    int minMaxHeight = 22;            // the min/max check; the "Ignore if" group follows it
    int extractLeft = 100;            // "Extract Particles" from the pane's left edge
    int buttonsUp = 50;               // the buttons' top above the pane's bottom
    std::string polishHint = "Use the display tab 'Extracted particles and the'\nhistogram in the terminal printout to check";
    int spinnerInset = 110;           // the polishing spinners from the group's right edge
    int useAllLeft = 20, useAllWidth = 150;
    // The runs of "Extract Particles", "Remove Particles" and "Use all", and the first show's
    // reset (empty: nothing).
    std::function<void(Fl_Widget* button)> extract, remove;
    std::function<void()> firstShow;
    KorvexPickParticlesRight** global = nullptr;   // the page's pointer to the pane, cleared with it
};

// The result pane of a picking page.
class KorvexPickParticlesRight : public Fl_Group {
public:
    KorvexPickParticlesRight(int x, int y, int w, int h, const char* label, const PickingColumn& column,
                             const PickingPaneStyle& style);
    ~KorvexPickParticlesRight() override;
    int handle(int event) override;

    static void displayTabs_cb(Fl_Widget* tabs, void* right);
    static void extractParticlesRadioButton_cb(Fl_Widget* button, void* right);
    static void extractParticles_cb(Fl_Widget* button, void* right);
    static void extractParticlesButton_cb(Fl_Widget* button, void*);
    static void removeParticlesButton_cb(Fl_Widget* button, void*);
    static void useAllParticlesButton_cb(Fl_Widget* button, void*);

    // The first child of a non-empty tab (a gallery) made markable; false for an empty tab.
    bool setMarkable(Fl_Group* tab);
    bool dumpExtractParticlesValuesToProjectFile(const char* runName);
    bool loadExtractParticlesValuesFromProjectFile();
    ExtractionOptions extractionOptions() const;
    // The first child of a tab as a display (null when the tab holds none).
    static KorvexDisplay* displayOf(Fl_Group* tab);
    // Moves a tab between the tabs (at `position`, at the end when fewer are shown) and the hidden
    // holder group; nothing when it already is where asked. A tab taken out while selected leaves
    // the first tab selected.
    void showTab(Fl_Group* tab, bool show, int position);
    bool tabShown(const Fl_Group* tab) const;

    // The pieces of the picking pages' runs.
    // A display of `name` over the tabs' client area (less `shorter` pixels of height) in `tab`,
    // emptied first; null when the pair is missing.
    KorvexDisplay* displayIn(Fl_Group* tab, const std::string& name, int first, int last, int offset, const char* tip,
                             int shorter = 0);
    // A gallery of a stack in `tab`, emptied first (the caller shows its first location).
    KorvexGallery* galleryIn(Fl_Group* tab, const std::string& name);
    // The red boxes of side `box` (and circles of `radius`) on the peaks of a PLT file: kept as the
    // display's marker settings for its later locations, then drawn.
    static void boxPeaks(KorvexDisplay* d, const std::string& peaks, int location, int box, bool cross,
                         double radius = 0);
    // The column's all-particles stack into `field`; false (alerted) when it is missing.
    bool takeAllParticles(KorvexOutFile* field);
    // The polishing spinners preset from the good stack's image count; false (alerted when the
    // header says why) when it cannot be read.
    bool presetPolishing(const std::string& goodStack);
    // The polishing block and the run's name at its ordinal, after the page's own dump.
    bool storePolishing(double first, double last);
    // "Remove Particles": lines first to last of the kept particles' coordinates into those of the
    // final stack (`fin`), then its key; false (alerted) when they cannot be.
    bool finalCoordinates(const std::string& finalStack, double first, double last, std::string& fin);
    // Load: the extraction options and the polishing spinners (steps of the page's Load, whose one
    // banner reports the whole load).
    bool loadExtraction();
    bool loadPolishing();

    PickingColumn column;
    PickingPaneStyle style;
    Fl_Group* holder = nullptr;               // the tabs not shown (hidden)
    Fl_Tabs* tabs = nullptr;
    std::vector<Fl_Group*> viewTabs;          // the micrograph views, "Input micrograph" first
    Fl_Group* inputMicrographTab = nullptr;
    Fl_Group* modulationImageTab = nullptr;   // the second view
    Fl_Group* extractedParticlesTab = nullptr;
    Fl_Group* finalParticlesTab = nullptr;
    Fl_Group* extractGroup = nullptr;
    Fl_Round_Button* extractParticlesButton_1 = nullptr;
    Fl_Round_Button* extractParticlesButton_2 = nullptr;
    Fl_Group* ignoreGroup = nullptr;
    Fl_Check_Button* extractParticlesOption_1 = nullptr;
    Fl_Check_Button* extractParticlesOption_2 = nullptr;
    Fl_Check_Button* extractParticlesOption_3 = nullptr;
    Fl_Group* ignoreIfGroup = nullptr;
    KorvexValueInput* extractParticlesSigma = nullptr;
    Fl_Button* extractParticlesButton = nullptr;
    Fl_Group* polishGroup = nullptr;
    Fl_Spinner* furtherPolishingFirstImages = nullptr;
    Fl_Spinner* furtherPolishingLastImages = nullptr;
    Fl_Button* useAllButton = nullptr;
    Fl_Button* removeParticlesButton = nullptr;
    bool firstShow = true;
};
