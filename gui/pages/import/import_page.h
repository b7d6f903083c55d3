// Wizard page 1, "Import Micrographs": the left pane (format, input list, output name), the middle
// pane (the options of the chosen format and the run button) and the right pane (the result).
#pragma once

#include "pages/import/import_answers.h"

#include <FL/Fl_Group.H>

#include <string>

class Fl_Box;
class Fl_Button;
class Fl_Check_Button;
class Fl_Input;
class KorvexOutFile;
class Fl_Menu_Button;
class Fl_Round_Button;
class Fl_Spinner;
class Fl_Text_Buffer;
class Fl_Widget;
class TextEditor;

class KorvexImportMicrographLeft : public Fl_Group {
public:
    KorvexImportMicrographLeft(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexImportMicrographLeft() override;
    int handle(int event) override;

    Fl_Menu_Button* fileFormat = nullptr;
    Fl_Button* inputFileChooser = nullptr;
    Fl_Button* inputFileOfFilenamesButton = nullptr;
    TextEditor* inputEditor = nullptr;
    Fl_Text_Buffer* inputBuffer = nullptr;
    KorvexOutFile* outputFile = nullptr;   // the output name, set by the page only
    bool multipleFiles = false;

    static void fileFormat_cb(Fl_Widget* w, void* data);
    static void inputEditor_cb(int pos, int inserted, int deleted, int restyled, const char* deletedText, void* data);
    static void inputFileChooser_cb(Fl_Widget* w, void* data);
    static void inputFileOfFilenamesButton_cb(Fl_Widget* w, void* data);
    void inputFileChooser_cb2(Fl_Widget* w, void* data);
    void inputFileOfFilenamesButton_cb2(Fl_Widget* w, void* data);

    // The format label shown by the menu button.
    std::string formatLabel() const;
    // Chooses the menu entry with this label as the user does; false when the menu has none.
    bool chooseFormat(const std::string& label);
};

class KorvexImportMicrographMiddle : public Fl_Group {
public:
    KorvexImportMicrographMiddle(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexImportMicrographMiddle() override;
    int handle(int event) override;

    std::string fileOfFilenames;
    Fl_Group* hiddenWidgetsGroup = nullptr;
    Fl_Group* widgetsGroup = nullptr;
    Fl_Group* numberOfImagesGroup = nullptr;
    Fl_Spinner* numberOfImages = nullptr;
    Fl_Group* imageLengthGroup = nullptr;
    Fl_Spinner* imageLength = nullptr;
    Fl_Group* imageWidthGroup = nullptr;
    Fl_Spinner* imageWidth = nullptr;
    Fl_Group* imageHeightGroup = nullptr;
    Fl_Spinner* imageHeight = nullptr;
    Fl_Group* formatStringGroup = nullptr;
    Fl_Input* formatString = nullptr;
    Fl_Group* dataFormatGroup = nullptr;
    Fl_Round_Button* dataFormat[7] = {};
    Fl_Group* flipImagesGroup = nullptr;
    Fl_Check_Button* flipImages = nullptr;
    Fl_Group* cpuTypeGroup = nullptr;
    Fl_Round_Button* cpuType[9] = {};
    Fl_Group* offsetGroup = nullptr;
    Fl_Spinner* offset = nullptr;
    Fl_Group* inCaseOfTypeConflictsGroup = nullptr;
    Fl_Round_Button* inCaseOfTypeConflictsButton[4] = {};
    Fl_Group* movieFramesGroup = nullptr;
    Fl_Round_Button* movieFramesButton[2] = {};
    Fl_Spinner* movieFramesSpinner = nullptr;
    Fl_Group* digitalMicrographGroup = nullptr;
    Fl_Round_Button* digitalMicrographButton[3] = {};
    Fl_Group* feiGroup = nullptr;
    Fl_Round_Button* feiDataFormatButton[4] = {};
    Fl_Group* tvipsGroup = nullptr;
    Fl_Round_Button* tvipsDataFormatButton[2] = {};
    Fl_Button* returnButton = nullptr;

    static void returnButton_cb(Fl_Widget* w, void* data);
    void returnButton_cb2(Fl_Widget* w, void* data);
    static void movieFramesButton_cb(Fl_Widget* w, void* data);
    // Sets the version's button (1 DM2 or DMG, 2 DM3, 3 DM4) as the only one and the only active one.
    void digitalMicrographSelection(int version);

    void dumpToProjectFile(const char* runButtonName);
    // The widgets from the page keys, in the page's order; the stored run's name.
    bool restoreFromProjectFile(std::string& run);
    // The Load button's press: the restore, then the stored run replayed in load-only mode.
    bool loadFromProjectFile();
};

class KorvexImportMicrographRight : public Fl_Group {
public:
    KorvexImportMicrographRight(int x, int y, int w, int h, const char* label = nullptr);
    ~KorvexImportMicrographRight() override;
    Fl_Group* resultGroup = nullptr;
};

extern KorvexImportMicrographLeft* importMicrographLeftBox;
extern KorvexImportMicrographMiddle* importMicrographMiddleBox;
extern KorvexImportMicrographRight* importMicrographRightBox;

// The page's Load (bound to the Load button when the page shows).
struct PageLoad;
const PageLoad& importPageLoad();

// The pane makers of the page table.
Fl_Group* makeImportMicrographLeft(int x, int y, int w, int h);
Fl_Group* makeImportMicrographMiddle(int x, int y, int w, int h);
Fl_Group* makeImportMicrographRight(int x, int y, int w, int h);

// The page's values as its widgets hold them (the defaults while no page is built).
ImportSettings importPageSettings();
// Lays out the middle pane for the chosen format.
void KorvexImportMicrographShowWidgetsGroup(bool multipleFiles);
void KorvexImportMicrographActivateRunButton(bool on);
bool KorvexImportMicrographRun(Fl_Widget* runButton, bool loadOnly);

// The layout of the middle pane for a format: the option groups stacked, their heights, the
// container's height and whether the stack is fitted into the option area.
struct ImportLayout {
    std::vector<std::pair<std::string, int>> groups;   // group name, height
    int containerHeight = 0;
    bool fit = false;
};
ImportLayout importLayoutFor(const std::string& format);
