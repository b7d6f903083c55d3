// Wizard page 22, "Fourier Shell Correlation": ostrevan builds two sub-volumes from the class
// averages of the last reconstruction and compares them, or compares the two sub-volumes of a file;
// the results are the class averages, their re-projections and the FSC curves. And the window that
// asks for the header values ostrevan needs. The logic is wizard_logic.h.
#pragma once

#include "pages/fsc/fsc_plot.h"
#include "pages/fsc/standalone_page.h"
#include "pages/fsc/wizard_logic.h"

#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>

#include <string>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Menu_Button;
class Fl_Round_Button;
class Fl_Spinner;
class Fl_Tabs;
class Fl_Value_Input;
class KorvexGallery;
class KorvexInpFile;
class KorvexOutFile;
class KorvexValueInput;

class KorvexVolcmpCorrelationLeft : public Fl_Group {
public:
    KorvexVolcmpCorrelationLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexVolcmpCorrelationLeft() override;
    int handle(int event) override;
    // The PLT row keeps to its row when the pane is resized with the window.
    void resize(int x, int y, int w, int h) override;

    static void specialFunctionClassAverages_cb(Fl_Widget* hook, void* field);
    static void specialFunction3D_cb(Fl_Widget* hook, void* field);
    static void inputFileBrowseButton_cb(Fl_Widget* button, void* field);
    static void parallelRadioButton_cb(Fl_Widget* button, void* left);

    Fl_Box* classAveragesHook = nullptr;
    Fl_Group* classAveragesGroup = nullptr;
    KorvexInpFile* classAverages = nullptr;
    Fl_Box* subVolumesHook = nullptr;
    Fl_Group* subVolumesGroup = nullptr;
    KorvexInpFile* subVolumes = nullptr;
    // The PLT row in row 1 (the sub-volumes from a file) or 3 (made), each where it was built in
    // proportion to the pane's size now.
    void placePltRow(int row);
    Fl_Group* volumesOutputGroup = nullptr;
    KorvexOutFile* volumesOutput = nullptr;
    Fl_Group* reproOutputGroup = nullptr;
    KorvexOutFile* reproOutput = nullptr;
    Fl_Group* pltOutputGroup = nullptr;
    KorvexOutFile* pltOutput = nullptr;
    Fl_Group* parallelGroup = nullptr;
    Fl_Round_Button* parallelYes = nullptr;
    Fl_Round_Button* parallelNo = nullptr;
    Fl_Group* nodesGroup = nullptr;
    Fl_Spinner* nodes = nullptr;

private:
    int builtW_ = 1, builtH_ = 1;   // the pane's size as built
    int pltRow_ = 3;
};

class KorvexVolcmpCorrelationMiddle : public Fl_Group {
public:
    KorvexVolcmpCorrelationMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexVolcmpCorrelationMiddle() override;
    int handle(int event) override;

    static void FSC3DSubvolumesButton_cb(Fl_Widget* button, void* middle);
    static void FSC3DReconstructionAndFSCNumberOf3D_cb(Fl_Widget* field, void* middle);
    static void FSCResetButton_cb(Fl_Widget* button, void* middle);
    static void FSCRunButton_cb(Fl_Widget* button, void* middle);
    static void loadFromProjectFile_cb(Fl_Widget* button, void* middle);

    // Writes the page keys after a good run and activates Load; false, after the alert, when a text
    // cannot be kept or the project file cannot be written (the run then fails).
    bool dumpToProjectFile(const std::string& runWord);

    Fl_Round_Button* fromClassAverages = nullptr;
    Fl_Round_Button* fromFile = nullptr;
    Fl_Group* reconstructionGroup = nullptr;
    KorvexValueInput* numberOf3D = nullptr;
    KorvexValueInput* hammingWindow = nullptr;
    KorvexValueInput* reconstructionFill = nullptr;
    Fl_Button* reconstructionAutomatic = nullptr;
    Fl_Button* reconstructionDefault = nullptr;
    Fl_Button* reconstructionRun = nullptr;
    Fl_Group* fscOnlyGroup = nullptr;
    KorvexValueInput* fscOnlyFill = nullptr;
    Fl_Button* fscOnlyAutomatic = nullptr;
    Fl_Button* fscOnlyDefault = nullptr;
    Fl_Button* fscOnlyRun = nullptr;
    bool firstShow = true;
};

class KorvexVolcmpCorrelationRight : public Fl_Group {
public:
    KorvexVolcmpCorrelationRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexVolcmpCorrelationRight() override;

    static void galleryTabs_cb(Fl_Widget* tabs, void* right);
    static void wizardBox_cb(Fl_Widget* box, void* targetPage);

    Fl_Tabs* classAverageTabs = nullptr;
    Fl_Group* classAverageTab = nullptr;
    Fl_Tabs* subVolumeTabs = nullptr;
    Fl_Group* subVolumeTab = nullptr;
    Fl_Tabs* resultTabs = nullptr;
    Fl_Group* resultClassAverages = nullptr;
    Fl_Group* resultReprojections = nullptr;
    Fl_Group* halfBitTab = nullptr;
    Fl_Group* sigmaTab = nullptr;
    Fl_Group* parking = nullptr;
    Fl_Box* handOver = nullptr;
};

// The window that asks for a missing pixel size and point group and writes them into every header
// record of the input file.
class KorvexVolcmpCorrelationRequiredHeaderValuesWindow : public Fl_Double_Window {
public:
    KorvexVolcmpCorrelationRequiredHeaderValuesWindow(int w, int h, const char* title, KorvexInpFile* field,
                                                      const std::string& headerFile, double pixelSize);
    ~KorvexVolcmpCorrelationRequiredHeaderValuesWindow() override;
    int handle(int event) override;

    static void pointgroupSymmetryMenuButton_cb(Fl_Widget* menu, void* window);
    static void store_cb(Fl_Widget* button, void* window);
    static void atCloseHandler(Fl_Widget* window, void*);

    KorvexInpFile* field = nullptr;
    std::string headerFile;
    Fl_Value_Input* pixelSize = nullptr;
    Fl_Menu_Button* pointGroup = nullptr;
    Fl_Group* nGroup = nullptr;
    KorvexValueInput* n = nullptr;
    Fl_Button* cancelButton = nullptr;
    Fl_Button* storeButton = nullptr;
};

// The open window of missing values (null when none is open).
extern KorvexVolcmpCorrelationRequiredHeaderValuesWindow* requiredHeaderValuesWindow;

extern KorvexVolcmpCorrelationLeft* volcmpCorrelationLeftBox;
extern KorvexVolcmpCorrelationMiddle* volcmpCorrelationMiddleBox;
extern KorvexVolcmpCorrelationRight* volcmpCorrelationRightBox;
extern std::vector<Fl_Group*> FSCHalfBitPlots;
extern std::vector<Fl_Group*> FSCSigmaPlots;
extern FSCGalleryStruct FSC3DVolumeGallery;

// 1 when the run may go on; 0 when the window for the missing values was opened.
int KorvexFSCFileCheckRequiredHeaderValues(KorvexInpFile* field);

WizardFscValues wizardFscPageValues();
void showWizardFscValues(const WizardFscValues& v);
bool FSCRun(Fl_Widget* runButton, bool loadOnly);
int resetVolcmpValues(bool withStoredValues);
void presetKorvexVolcmpCorrelationOutputFileNames();
void showKorvexVolcmpCorrelationGalleries(int which);
void KorvexVolcmpCorrelationAddHandlerToWizard();
void displayKorvexVolcmpCorrelationInputClassAveragesFile();
void displayKorvexVolcmpCorrelationInput3DFile();
void FSC3DVolume_cb(Fl_Widget* counter, void*);
void FSCVolumeCounter_cb(Fl_Widget* counter, void* otherCounter);

Fl_Group* makeVolcmpCorrelationLeft(int x, int y, int w, int h);
Fl_Group* makeVolcmpCorrelationMiddle(int x, int y, int w, int h);
Fl_Group* makeVolcmpCorrelationRight(int x, int y, int w, int h);
