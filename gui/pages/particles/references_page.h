// The get-references page (page 10): its three panes, their callbacks and the page's runs. The
// automatic values, the output-field layout, the test range, the marker file and the answer lists
// are the plain rules of references_logic.h, references_answers.h and references_keys.h; the
// widgets show them, and the runs (references_runs.h) go through the common run cycle on the port
// the page fills (references_port.cpp).
#pragma once

#include <FL/Fl_Group.H>

#include <string>

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Round_Button;
class Fl_Spinner;
class Fl_Tabs;
class Fl_Widget;
class KorvexGallery;
class KorvexInpFile;
class KorvexOutFile;
class KorvexSpinner;
class KorvexValueInput;
struct PageLoad;

class KorvexPickParticlesPretreatLeft : public Fl_Group {
public:
    KorvexPickParticlesPretreatLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPickParticlesPretreatLeft() override;
    int handle(int event) override;
    // The output fields keep to their rows when the pane is resized with the window.
    void resize(int x, int y, int w, int h) override;

    Fl_Box* notification = nullptr;
    KorvexInpFile* input = nullptr;
    Fl_Button* inputFileButton = nullptr;
    KorvexOutFile* centredParticlesField = nullptr;
    KorvexOutFile* centredReferencesField = nullptr;
    KorvexOutFile* eigenimagesField = nullptr;
    KorvexOutFile* goodClassAveragesField = nullptr;
    KorvexOutFile* classReferencesField = nullptr;
    KorvexSpinner* mpiNodes = nullptr;
    Fl_Round_Button* mpiParallelisation = nullptr;
    Fl_Round_Button* parallelNo = nullptr;
    Fl_Group* scratchGroup = nullptr;
    KorvexOutFile* mpiLocalFileName = nullptr;
    Fl_Round_Button* mpiUseLocalFile = nullptr;
    Fl_Round_Button* scratchNo = nullptr;
    // The output fields' rows (1 to 4) as last laid out, by field in the order above (0: not laid
    // out); each row lies where it was built, in proportion to the pane's size now.
    int fieldSlot[5] = {};
    void placeOutputFields();

    static void specialFunction_cb(Fl_Widget*, void* pane);
    static void inputFileButton_cb(Fl_Widget*, void* field);
    static void parallelRadioButton_cb(Fl_Widget*, void* pane);
    static void localNameButton_cb(Fl_Widget*, void* pane);

private:
    int builtW_ = 1, builtH_ = 1;   // the pane's size as built
};

class KorvexPickParticlesPretreatMiddle : public Fl_Group {
public:
    KorvexPickParticlesPretreatMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPickParticlesPretreatMiddle() override;
    int handle(int event) override;

    Fl_Check_Button* centerParticlesButton = nullptr;
    Fl_Group* centringOptionsGroup = nullptr;
    Fl_Round_Button* centerParticlesSelfRotateButton = nullptr;
    Fl_Round_Button* centerParticlesSelfButton = nullptr;
    Fl_Round_Button* centerParticlesTotalSumButton = nullptr;
    Fl_Round_Button* centerParticlesMassCenterButton = nullptr;
    Fl_Check_Button* centerParticlesReduceButton = nullptr;
    Fl_Group* reduceGroup = nullptr;
    KorvexValueInput* centerParticlesReduceBox = nullptr;
    Fl_Round_Button* centerParticlesTestButton1 = nullptr;
    KorvexSpinner* centerParticlesTestBox1 = nullptr;
    KorvexSpinner* centerParticlesTestBox2 = nullptr;
    Fl_Round_Button* centerParticlesTestButton2 = nullptr;
    Fl_Button* centringAutomatic = nullptr;
    Fl_Button* centringDefault = nullptr;
    Fl_Button* centerParticlesRunButton = nullptr;

    Fl_Group* msaBlock = nullptr;
    Fl_Check_Button* msaClassificationButton = nullptr;
    Fl_Group* msaParameterGroup = nullptr;
    KorvexValueInput* msaClassificationMSANumberBox = nullptr;
    KorvexValueInput* msaClassificationMSAIterationBox = nullptr;
    KorvexValueInput* msaClassificationClassificationNumberBox = nullptr;
    KorvexValueInput* msaClassificationClassAveragesNumberBox = nullptr;
    Fl_Check_Button* msaClassificationRemoveClassAveragesButton = nullptr;
    Fl_Group* removalCriteriaGroup = nullptr;
    Fl_Check_Button* msaClassificationRemoveClassAveragesMembersButton = nullptr;
    Fl_Group* membersRow = nullptr;
    Fl_Spinner* msaClassificationRemoveClassAveragesMembersButtonNumberBox = nullptr;
    Fl_Check_Button* msaClassificationRemoveClassAveragesQualityButton = nullptr;
    Fl_Check_Button* msaClassificationRemoveClassAveragesSigmaButton = nullptr;
    Fl_Group* sigmaRow = nullptr;
    KorvexValueInput* msaClassificationRemoveClassAveragesSigmaBox = nullptr;
    Fl_Button* msaAutomatic = nullptr;
    Fl_Button* msaDefault = nullptr;
    Fl_Button* msaRunButton = nullptr;        // "MSA Classify\n&& Remove"
    Fl_Button* classifyRunButton = nullptr;   // "Classify &&\nRemove"
    Fl_Button* removeRunButton = nullptr;     // "Remove\nonly"
    Fl_Button* runAllButton = nullptr;

    bool centredParticlesLoaded = false;

    static void widget_cb(Fl_Widget* w, void* pane);
    static void loadFromProjectFile_cb(Fl_Widget*, void* pane);
    // The page's entries under the run name; false when they could not be stored.
    bool dumpToProjectFile(const char* runButtonName);
    // The entries read back: 0 a full load (with the stored run replayed), 1 the centring block,
    // 2 the MSA block, 3 the parallel settings and both blocks; any other value applies nothing.
    bool loadFromProjectFile(int part);
};

class KorvexPickParticlesPretreatRight : public Fl_Group {
public:
    KorvexPickParticlesPretreatRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexPickParticlesPretreatRight() override;
    int handle(int event) override;

    Fl_Tabs* tabs = nullptr;
    Fl_Group* inputTab = nullptr;
    Fl_Group* centredTab = nullptr;
    Fl_Group* eigenTab = nullptr;
    Fl_Group* classTab = nullptr;
    Fl_Group* selectedTab = nullptr;
    Fl_Group* selectionPanel = nullptr;
    Fl_Round_Button* selectButton_1 = nullptr;   // "Class averages"
    Fl_Round_Button* selectButton_2 = nullptr;   // "Centred particles"
    Fl_Button* selectButton = nullptr;           // "Extract selected references"

    static void galleryTabs_cb(Fl_Widget* tabs, void* pane);
    static void selectButton_1_cb(Fl_Widget*, void* pane);
    static void selectButton_2_cb(Fl_Widget*, void* pane);
    static void selectButton_cb(Fl_Widget* button, void*);
    // The selection panel and its children on, or the panel off.
    void extractImages(bool on);
    // The gallery a tab holds (its first child), null when none.
    static KorvexGallery* gallery(Fl_Group* tab);
};

extern KorvexPickParticlesPretreatLeft* pickParticlesPretreatLeftBox;
extern KorvexPickParticlesPretreatMiddle* pickParticlesPretreatMiddleBox;
extern KorvexPickParticlesPretreatRight* pickParticlesPretreatRightBox;

Fl_Group* makePickParticlesPretreatLeft(int x, int y, int w, int h);
Fl_Group* makePickParticlesPretreatMiddle(int x, int y, int w, int h);
Fl_Group* makePickParticlesPretreatRight(int x, int y, int w, int h);

void repositionPickParticlesPretreatOutputFields();
void pickParticlesPretreatClearOutputFileNames();
bool pickParticlesPretreatClearRightGroups(void* = nullptr);
void resetPickParticlesPretreatValues(bool fromProject, bool centring, bool msa);
bool pickParticlesPretreatDisplayInputParticles(void* = nullptr);
void KorvexPickParticlesActivateExtractSelectedReferences(bool on);
void KorvexPickParticlesPretreatSyncGalleries();

// The runs: the pressed button and load-only (no program, the results of the last run shown).
bool KorvexPickParticlesPretreatCenterImagesRun(Fl_Widget* button, bool loadOnly);
bool KorvexPickParticlesPretreatRunMSAandClassification(Fl_Widget* button, bool loadOnly);
bool KorvexPickParticlesPretreatRunClassification(Fl_Widget* button, bool loadOnly);
bool KorvexPickParticlesPretreatRunAll(Fl_Widget* button, bool loadOnly);
bool KorvexPickParticlesPretreatRunRemoveOnly(Fl_Widget* button, bool loadOnly);
bool KorvexPickParticlesPretreatExtractParticlesRun(Fl_Widget* button, bool loadOnly);
bool KorvexPickParticlesPretreatLoadExtractedParticles(const std::string& runName);

// The page's Load, as its Middle pane binds it to the Load button when the page is shown.
const PageLoad& pickParticlesPretreatLoad();
