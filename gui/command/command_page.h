// The command page: the suite's command list, a chosen command's questions as input rows (from
// the program's question records), its stored defaults and its help. It stands in the main window
// behind the "&Command" toggle and inside every conversion window.
#pragma once

#include "command/command_list.h"
#include "command/question_records.h"
#include "shell/press_guard.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Scroll.H>

#include <map>
#include <memory>
#include <string>
#include <vector>

class Fl_Box;
class Fl_Button;
class Fl_Tabs;
class Fl_Text_Buffer;
class Fl_Toggle_Button;
class Fl_Widget;
class Fl_Window;
class KorvexOutput;
class KorvexKorvexCommand;

// The command field: Up, Down, Page Up and Page Down reach its callback before the field takes
// them.
class KorvexKorvexInput : public Fl_Input {
public:
    using Fl_Input::Fl_Input;
    int handle(int event) override;
};

// The file-name field of file rows: its callback sees every event first.
class KorvexKorvexReadfil : public Fl_Input {
public:
    using Fl_Input::Fl_Input;
    int handle(int event) override;
};

// A scroll whose rows follow its width: every row gets the scroll's width less 10 (and less the
// vertical scrollbar when it shows) and the height 25.
class KorvexKorvexHScrollResize : public Fl_Scroll {
public:
    using Fl_Scroll::Fl_Scroll;
    void resize(int x, int y, int w, int h) override;
    // The rows: the children but the two scrollbars.
    std::vector<Fl_Widget*> rows() const;
};

// The record of a question row or of the prepared run; the page owns it.
struct questionStruct {
    KorvexKorvexCommand* owner = nullptr;
    bool firstPass = false;
    int commandIndex = 0;
    std::string code;
    std::string value;
    std::vector<std::string> commandParts;
    std::vector<std::string> answers;
    std::string filterCode;
    KorvexKorvexReadfil* fileInput = nullptr;
    std::vector<Fl_Input*> inputs;
    int valueCount = 0;
    Fl_Text_Buffer* helpText = nullptr;
    Fl_Button* actionButton = nullptr;
    int firstLocation = 0;
    int lastLocation = 0;
    // The row's text fields, the texts they showed when built and the row's name among the rows
    // (its question and kind): what the user typed is carried to the same field of the next rows.
    std::string rowKey;
    std::vector<Fl_Input*> fields;
    std::vector<std::string> shownTexts;
};

// Set to 0 while a pass reads its print-out, 1 otherwise.
extern volatile unsigned char KorvexKorvexCompletionFlag;

class KorvexKorvexCommand : public Fl_Group {
public:
    struct displayStruct {
        std::string fileName;
        Fl_Button* displayButton = nullptr;
    };
    struct korvexOutputFile {
        std::string fileKind;
        std::string fileName;
    };
    struct fscPlotGroupsRecord {
        std::vector<Fl_Group*> halfBit;
        std::vector<Fl_Group*> sigma;
    };

    KorvexKorvexCommand(int x, int y, int w, int h, const char* label, bool embedded, int outputSlotOffset,
                        Fl_Window* hostWindow);
    ~KorvexKorvexCommand() override;
    int handle(int event) override;

    // ---- widgets and state ----
    Fl_Group* leftGroup = nullptr;
    Fl_Box* titleBox = nullptr;
    Fl_Group* commandListGroup = nullptr;
    KorvexKorvexInput* commandInput = nullptr;
    KorvexKorvexHScrollResize* commandScroll = nullptr;
    Fl_Button* clearButton = nullptr;
    std::string selectedName;
    Fl_Box* loadingBox = nullptr;
    Fl_Group* questionGroup = nullptr;
    KorvexKorvexHScrollResize* questionScroll = nullptr;
    Fl_Box* runRequestHolder = nullptr;
    Fl_Button* runButton = nullptr;
    Fl_Button* newCommandButton = nullptr;
    Fl_Button* suggestedButton = nullptr;
    Fl_Toggle_Button* accumulateButton = nullptr;
    Fl_Button* createScriptButton = nullptr;
    Fl_Button* runScriptButton = nullptr;
    Fl_Button* closeButton = nullptr;
    Fl_Window* hostWindow = nullptr;
    int accumulateJobId = 0;
    bool showProgramInfo = true;
    std::vector<Fl_Widget*> answerWidgets;
    std::vector<displayStruct*> displays;
    std::vector<CommandEntry> commands;
    std::vector<korvexOutputFile*> outputFiles;
    int outputSlotOffset = 0;
    Fl_Group* rightGroup = nullptr;
    Fl_Group* tabStore = nullptr;
    Fl_Tabs* resultTabs = nullptr;
    Fl_Group* printoutTab = nullptr;
    Fl_Group* displayTab = nullptr;
    Fl_Group* helpTab = nullptr;
    KorvexOutput* helpOutput = nullptr;
    Fl_Group* fscHalfBitTab = nullptr;
    Fl_Group* fscSigmaTab = nullptr;
    bool presetPending = true;
    fscPlotGroupsRecord* fscPlotGroups = nullptr;
    bool embedded = false;

    // ---- the page ----
    static void newCommand_cb(Fl_Widget* button, void* page);
    static void delCommand_cb(Fl_Widget* button, void* page);
    static void tabs_cb(Fl_Widget* tabs, void* page);
    static void closeWindow_cb(Fl_Widget*, void* hostWindow);
    static void textEditor_cb(int pos, int inserted, int deleted, int restyled, const char* deletedText, void* page);
    KorvexOutput* printout() const;

    // ---- the command list and look-up ----
    static void loadCommands(void* page);
    void loadCommands_cb();
    static void command_cb(Fl_Widget* field, void* page);
    void command_cb2(Fl_Widget* field, void* page);
    static void menu_cb(Fl_Widget* button, void* page);
    static void menu_help_cb(Fl_Widget* button, void* page);
    void loadCommand(const char* name);
    static std::string returnFullCommand(const std::string& abbreviation);
    // The list's scroll offset: how far its first row lies above its top (0 at the top), and a
    // scroll to an offset.
    int listOffset() const;
    void scrollListTo(int offset);
    // The names of the list's rows, in order.
    std::vector<std::string> rowNames() const;

    // ---- the question-record pass ----
    void runProgramModeGUI(int commandIndex, bool firstPass);
    static void reRunProgramModeGUI(void* data);
    static void redo_cb(Fl_Widget*, void* data);
    // The records of the current pass (rows and prepared run).
    const std::vector<std::unique_ptr<questionStruct>>& passRecords() const { return passRecords_; }
    questionStruct* preparedRun() const;
    // Replaces the rows and records of the page by those of a reading (what a pass does with its
    // print-out, without the program and the messages).
    void rebuildRows(const PassReading& reading, int commandIndex);
    // Whether a repeat of the pass is scheduled.
    bool repeatPending() const;
    // Whether a pass or a run of the page is under way further up the stack (its program, its
    // messages and choosers let the window's events in): the page must not go meanwhile.
    bool pressUnderWay() const { return passRunning_ || runPress_.held(); }
    // The page is going (its window closes, deleted once the event is done): no pass or run
    // starts on it any more, whatever timer was set for one.
    void retire();

    // ---- rows and stored defaults ----
    static void value_cb(Fl_Widget* field, void* row);
    static void valueGroup_cb(Fl_Widget* field, void* row);
    static void answer_cb(Fl_Widget* radioButton, void* row);
    static void optionMenu_cb(Fl_Widget* menuButton, void* row);
    static void file_cb(Fl_Widget* field, void* row);
    void file_cb2(Fl_Widget* field, void* row);
    static void first_cb(Fl_Widget* field, void* row);
    static void last_cb(Fl_Widget* field, void* row);
    static void import_cb(Fl_Widget* button, void* row);

    // ---- help ----
    void getCommandHelp(const CommandEntry& entry);
    static void help_cb(Fl_Widget* button, void* rowRecord);

    // ---- result views and the suggested command (result_views.cpp) ----
    void display_cb2(Fl_Widget* button, void* row);
    void data_cb2(Fl_Widget* button, void* row);
    static void curvesCounter_cb(Fl_Widget* counter, void* request);
    void suggestedCommand_cb2(Fl_Widget* button, void* page);

    // ---- file rows: browse, create and save (file_rows.cpp) ----
    void browse_cb2(Fl_Widget* button, void* row);
    static void saveFile_cb(Fl_Widget* button, void* row);
    static void saveFOF_cb(Fl_Widget* button, void* row);
    void saveFOF_cb2(Fl_Widget* button, void* row);
    static void saveChanges_cb(Fl_Widget* button, void* row);
    void saveChanges_cb2(Fl_Widget* button, void* row);

    // ---- running the prepared command, the accumulate script ----
    static void runCommand_cb(Fl_Widget*, void* page);
    void runCommand_cb2(Fl_Widget*, void* page);
    // Ends the script of the id and runs it (deleted when it succeeds) or saves it.
    bool cmdJobTrailer(int id, bool runNow);
    // The FSC curves of volcmp's PLT file on the two FSC tabs.
    bool fscPlot(const std::string& path);

    // ---- what other parts of the page build on ----
    static void suggestedCommand_cb(Fl_Widget*, void* page);
    static void modeAccumulate_cb(Fl_Widget*, void* page);
    static void createScript_cb(Fl_Widget*, void* page);
    static void runScript_cb(Fl_Widget*, void* page);
    static void display_cb(Fl_Widget*, void* row);
    static void data_cb(Fl_Widget*, void* row);
    static void browse_cb(Fl_Widget*, void* row);
    static void createFile_cb(Fl_Widget*, void* row);
    static void createFOF_cb(Fl_Widget*, void* row);

private:
    // A Run pressed while a row's question pass is pending or running (the press took the focus
    // from a field just typed into): the run follows once the pass has ended, with its answers.
    bool passRunning_ = false;
    PressLatch runPress_;
    bool retired_ = false;
    bool runAfterPass_ = false;
    static void runAfterPass_cb(void* page);
    // A pass asked for while one runs (an answer stored meanwhile) follows it, one at a time.
    bool passAgain_ = false;
    int passAgainIndex_ = 0;
    bool passAgainFirst_ = false;
    static void passAgain_cb(void* page);
    // Whether `row` is still one of the current pass's records, asked without reading it: a file
    // chooser lets the window's events in, and a pass may replace the rows meanwhile.
    bool ownsRecord(const questionStruct* row) const;
    // A pass of the command after an answer of a row that went meanwhile was stored.
    void passAgainFor(int commandIndex, bool firstPass);
    void runPass(int commandIndex, bool firstPass);
    // What the user typed into the rows that a pass is about to replace, and its return into the
    // new rows (the focus and the cursor with it).
    struct TypedText {
        std::string rowKey;
        std::size_t field = 0;
        std::size_t fieldCount = 0;
        std::string shown;
        std::string text;
        bool focused = false;
        int position = 0;
    };
    std::vector<TypedText> typedTexts() const;
    void restoreTypedTexts(const std::vector<TypedText>& typed);
    void noteShownTexts();
    questionStruct* newRecord(int commandIndex);
    void releasePassRecords();
    void resetViews();
    void storeAnswer(questionStruct* row, const std::string& value, bool alertOnFailure, bool waitForPass);
    void buildRows(const PassReading& reading, int commandIndex);
    void buildQuestionRow(const QuestionRecord& r, int commandIndex, int& rowY);
    void offerTab(Fl_Group* tab);
    void describe(const CommandEntry& entry);
    bool specialCommand(const CommandEntry& entry);
    std::string runLookup(const std::string& text);
    void setWhen(bool enterToo);
    // A camera import or export names its input and output in the first passes (one stored
    // answer a pass, the pass then run again); the stage of conversionPresetStep.
    int conversionPreset_ = 0;
    bool exportFormatPreset_ = false;   // the export format was stored once (never again)
    void presetConversionNames(int commandIndex);
    // Asks before a conversion of the window replaces an existing output; true to run.
    bool outputsMayBeReplaced() const;

    std::vector<std::unique_ptr<questionStruct>> passRecords_;
    std::vector<std::unique_ptr<displayStruct>> ownedDisplays_;
    std::vector<std::unique_ptr<korvexOutputFile>> ownedOutputFiles_;
    std::vector<std::string> rowLabels_;   // labels of the rows' widgets, alive as long as the rows
    // The question of each required answer widget, for the alert that names the empty ones.
    std::map<const Fl_Widget*, std::string> answerQuestions_;
};

// The main window's command page (null when none is built).
KorvexKorvexCommand* mainCommandPage();

// The pane maker of the main window's command page.
Fl_Group* makeKorvexCommandPane(int x, int y, int w, int h);

// Starts the pass of the single command that `loadCommand` placed at index 0 (timer callback).
void runSingleCommand(void* page);

// The bottom bar's "&Command" toggle.
void korvexButton_cb(Fl_Widget* toggle, void*);
