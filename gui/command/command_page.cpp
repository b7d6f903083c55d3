/*
 * Finds a command in a list, runs its program in GUI mode to learn its questions, and shows these
 * as rows of FLTK widgets. A chosen command goes to runProgramModeGUI, whose runPass starts the
 * program, reads the print-out and builds the rows with their records. An answer is written to the
 * command's defaults file and asks for another pass, which rebuilds the rows from the new
 * print-out. The page owns the records in passRecords_ and the callbacks and timeouts hold bare
 * pointers to them, so both must be taken off when records are released. Passes do not overlap:
 * passRunning_ holds back a request made meanwhile, and passAgain_ remembers it.
 */
#include "command/command_page.h"

#include "command/command_help.h"
#include "command/conversion_window.h"
#include "shell/defaults_file.h"
#include "shell/dialogs.h"
#include "shell/environment.h"
#include "shell/globals.h"
#include "shell/job_ids.h"
#include "shell/main_window.h"
#include "shell/navigation.h"
#include "shell/output_panel.h"
#include "shell/pages.h"
#include "shell/runner.h"
#include "shell/widgets.h"
#include "shell/utilities.h"
#include "shell/file_checks.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Float_Input.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Radio_Round_Button.H>
#include <FL/Fl_Scrollbar.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Toggle_Button.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_Wizard.H>
#include <FL/fl_draw.H>

#if __has_include("shell/terminal.h")
#include "shell/terminal.h"
// Lets specialCommand choose at compile time between opening the terminal window and an alert, so
// that a build without the header still compiles.
#define KX_HAVE_TERMINAL 1
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

// Is 0 from the moment runPass starts to read a print-out until its rows are built and its files
// removed, and 1 otherwise. storeAnswer uses it to tell that a pass is still further up the stack.
volatile unsigned char KorvexKorvexCompletionFlag = 1;

namespace {

const char* const kTitleTip =
    "Select an KORVEX command from the list below.\n\n"
    "If you know the name of the wanted command you can also type it (or an abbreviation of it) into the "
    "text field below. Please do not type too fast: every key looks the command up.\n\n"
    "Once the command is found press Enter/Return to start it.";
const char* const kTitleTipAgain =
    "Select an KORVEX command from the list below.\n\n"
    "If you know the name of the wanted command please write it (or an abbreviation of it) into the text "
    "field below, and please do not type too fast: every key looks the command up. Once the command is "
    "found press Enter/Return to start it.";
const char* const kFieldTip =
    "If you know the name of the wanted command you can write the command into this text field. An "
    "abbreviation is expanded while you type.\n\nPlease do not type too fast.";
const char* const kHelpTip = "Click here to get help for the input you have to specify here.";

// True for anything stat can reach, a directory included; an empty name and a dangling symbolic
// link count as absent.
bool fileExists(const std::string& name) {
    struct stat st {};
    return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

// A pass hands in names of files that may not have been made, so a missing file is passed over
// quietly.
void removeIfExists(const std::string& name) {
    if (fileExists(name)) ::unlink(name.c_str());
}

// Returns the button, so that the constructor can create and wire it in one expression. FLTK keeps
// the pointer to the tip, so the text must outlive the button; the callers give string literals.
Fl_Button* flatButton(Fl_Button* b, const char* tip, Fl_Callback* cb, void* data) {
    b->tooltip(tip);
    b->callback(cb, data);
    return b;
}

void redrawMain() {
    if (iWindow) iWindow->redraw();
}

// A viewer toggle of the bottom bar opens its page through its callback; without one bound the
// viewer is not part of this build.
void openViewer(Fl_Button* toggle, const char* name) {
    if (!toggle || toggle->callback() == Fl_Widget::default_callback) {
        dialogs().alert(std::string("The ") + name + " viewer is not available in this build.");
        return;
    }
    // do_callback does not press the button, so the value is set first for a callback that reads
    // it to tell opening from closing, as korvexButton_cb does.
    toggle->value(1);
    toggle->do_callback();
}

// Every widget below `group` calls back nothing (its rows are about to be deleted); a scroll's
// own scroll bars stay as they are.
void disarmRows(Fl_Group* group) {
    auto* scroll = dynamic_cast<Fl_Scroll*>(group);
    for (int i = 0; i < group->children(); ++i) {
        Fl_Widget* w = group->child(i);
        // FLTK keeps the two bars among the children and scrolls through their callbacks. The
        // scroll itself outlives its rows, so with emptied callbacks its bars would no longer move
        // the rows of the next pass.
        if (scroll != nullptr && (w == &scroll->scrollbar || w == &scroll->hscrollbar)) continue;
        w->callback([](Fl_Widget*, void*) {}, nullptr);
        if (Fl_Group* g = w->as_group()) disarmRows(g);
    }
}

// Whether every text field of a row shows what the row was built with.
bool rowUnchanged(const questionStruct& row) {
    // A row without noted texts counts as changed, so in doubt its answer is stored rather than
    // dropped.
    if (row.fields.empty() || row.fields.size() != row.shownTexts.size()) return false;
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
        const char* now = row.fields[i]->value();
        if (row.shownTexts[i] != (now ? now : "")) return false;
    }
    return true;
}

// The page that a row's record belongs to, while the record is still one of its pass's.
bool recordAlive(questionStruct* row) {
    // The record is looked up by its address among its owner's records, so one that the page no
    // longer lists is turned away. The owner is read from the record itself before that, which is
    // why releasing records also has to remove their timeouts and disarm their rows.
    if (!row || !row->owner) return false;
    for (const auto& r : row->owner->passRecords())
        if (r.get() == row) return true;
    return false;
}

}  // namespace

// ---- widget classes ----

int KorvexKorvexInput::handle(int event) {
    if (event == FL_KEYBOARD) {
        const int key = Fl::event_key();
        if (key == FL_Up || key == FL_Down || key == FL_Page_Up || key == FL_Page_Down) {
            // The callback runs while the current event is still FL_KEYBOARD, so command_cb2 can
            // read the key from FLTK and take it for a move through the list.
            do_callback();
            // The field handles the key without calling back a second time, and keeps it: handed on,
            // it would move the focus to the next widget and the next key would miss the list.
            const Fl_When saved = when();
            when(FL_WHEN_NEVER);
            Fl_Input::handle(event);
            when(saved);
            return 1;
        }
    }
    return Fl_Input::handle(event);
}

int KorvexKorvexReadfil::handle(int event) {
    // The callback comes before the field handles the event. On a key press file_cb2 therefore
    // still sees the text from before the key, and on FL_UNFOCUS it sees the finished text, which
    // is the moment at which it stores the answer.
    do_callback();
    return Fl_Input::handle(event);
}

// The rows come in the order in which they were added. After loadCommands_cb, row i of the list is
// therefore the button pair of commands[i].
std::vector<Fl_Widget*> KorvexKorvexHScrollResize::rows() const {
    std::vector<Fl_Widget*> list;
    for (int i = 0; i < children(); ++i) {
        Fl_Widget* c = child(i);
        if (c == &scrollbar || c == &hscrollbar) continue;
        list.push_back(c);
    }
    return list;
}

// The width asked for is ignored in favour of the parent's, so the area fills its group whatever
// FLTK's proportional resizing works out. Each row gets what is left beside the margins and a
// visible bar: a width of 400 with a bar of 16 gives rows of 374.
void KorvexKorvexHScrollResize::resize(int x, int y, int, int h) {
    const int width = parent() ? parent()->w() : w();
    Fl_Scroll::resize(x, y, width, h);
    const int rowWidth = w() - 10 - (scrollbar.visible() ? scrollbar.w() : 0);
    for (Fl_Widget* c : rows()) c->resize(c->x(), c->y(), rowWidth, 25);
}

// ---- the page ----

KorvexKorvexCommand::KorvexKorvexCommand(int x, int y, int w, int h, const char* label, bool embeddedPage,
                                         int slotOffset, Fl_Window* host)
    : Fl_Group(x, y, w, h, label), hostWindow(host), outputSlotOffset(slotOffset), embedded(embeddedPage) {
    // An FLTK group opens itself when it is made, so each widget created below joins the group
    // opened last, up to that group's end(). The left half holds the list and the questions on top
    // of each other with one of them hidden, and the right half holds the result tabs.
    const int N = FL_NORMAL_SIZE;
    const int W2 = w / 2;
    fscPlotGroups = new fscPlotGroupsRecord;
    const bool modeTitleHidden = fx2fxMode || fscMode || cameraCorrectionMode;
    // A page in its own window or in camera mode offers just Run and Close; the buttons for
    // choosing and accumulating commands are hidden there.
    const bool special = embedded || cameraCorrectionMode;

    leftGroup = new Fl_Group(x, y, W2, h);
    titleBox = new Fl_Box(x + 5, y + 10, W2 - 10, 30, "Select an KORVEX command");
    titleBox->labelsize(N + 2);
    titleBox->align(FL_ALIGN_INSIDE);
    titleBox->tooltip(kTitleTip);
    if (modeTitleHidden) titleBox->hide();

    commandListGroup = new Fl_Group(x + 5, y + 40, W2 - 10, h - 45);
    commandInput = new KorvexKorvexInput(x + 5, y + 40, W2 - 35, 25);
    commandInput->callback(command_cb, this);
    commandInput->when(FL_WHEN_CHANGED);
    commandInput->tooltip(kFieldTip);
    clearButton = new Fl_Button(x + W2 - 30, y + 40, 25, 25, "X");
    clearButton->box(FL_ROUND_UP_BOX);
    clearButton->align(FL_ALIGN_INSIDE);
    clearButton->tooltip("Delete the current text in the command box.");
    clearButton->callback(delCommand_cb, this);
    clearButton->deactivate();
    commandScroll = new KorvexKorvexHScrollResize(x + 5, y + 75, W2 - 10, h - 80);
    commandScroll->box(FL_UP_BOX);
    commandScroll->type(Fl_Scroll::VERTICAL);
    commandScroll->scrollbar.type(FL_VERT_NICE_SLIDER);
    commandScroll->scrollbar.linesize(25);
    // The list starts empty, because its rows need a run of opslist. loadCommands_cb fills it
    // later and then removes the loading box made next.
    commandScroll->end();
    loadingBox = new Fl_Box(x + W2 / 2 - 100, y + h / 2 - 50, 200, 100, "Am loading KORVEX commands.\n\nPlease wait...");
    loadingBox->labelcolor(FL_RED);
    loadingBox->align(FL_ALIGN_INSIDE);
    loadingBox->labelsize(N + 10);
    commandListGroup->end();

    // Without the title the questions move 35 pixels up and gain that height: y + 5 with h - 10
    // instead of y + 40 with h - 45. The lower edge is y + h - 5 either way, so the buttons below
    // keep their place.
    const int d = modeTitleHidden ? 35 : 0;
    questionGroup = new Fl_Group(x + 5, y + 40 - d, W2 - 10, h - 45 + d);
    questionScroll = new KorvexKorvexHScrollResize(x + 5, y + 40 - d, W2 - 10, h - 110 + d);
    questionScroll->box(FL_UP_BOX);
    questionScroll->type(Fl_Scroll::VERTICAL);
    questionScroll->scrollbar.type(FL_VERT_NICE_SLIDER);
    questionScroll->end();
    // A hidden box of no size whose user_data carries the record that Run is to use. It is null
    // while there is nothing to run, and preparedRun reads it back.
    runRequestHolder = new Fl_Box(x, y, 0, 0);
    runRequestHolder->hide();
    const int row1 = y + h - 60, row2 = y + h - 30;
    runButton = flatButton(new Fl_Button(special ? x + W2 / 2 - 75 : x + 3 * W2 / 4 - 75, row1, 150, 25, "Run command"),
                           "Run the command using the specified parameters.", runCommand_cb, this);
    runButton->deactivate();
    newCommandButton = flatButton(new Fl_Button(x + W2 / 4 - 75, row1, 150, 25, "New command"),
                                  "Quit the current command and go for a new command.", newCommand_cb, this);
    suggestedButton = flatButton(new Fl_Button(x + W2 / 2 - 75, row1, 150, 25, "Suggested command"),
                                 "This is a new command suggested to be used after the current command has finished.",
                                 suggestedCommand_cb, this);
    suggestedButton->deactivate();
    accumulateButton = new Fl_Toggle_Button(x + W2 / 4 - 75, row2, 150, 25, "Mode Accumulate");
    flatButton(accumulateButton,
               "When pressed the commands are not executed but accumulated with all given answers for later "
               "processing.",
               modeAccumulate_cb, this);
    createScriptButton = flatButton(new Fl_Button(x + W2 / 2 - 75, row2, 150, 25, "Create script"),
                                    "The accumulated commands are stored in a script/batch file which can be edited "
                                    "and/or executed in a terminal/command window.",
                                    createScript_cb, this);
    createScriptButton->deactivate();
    runScriptButton = flatButton(new Fl_Button(x + 3 * W2 / 4 - 75, row2, 150, 25, "Run acc. commands"),
                                 "Run the accumulated commands one after the other using the given answers.",
                                 runScript_cb, this);
    runScriptButton->deactivate();
    // This callback gets the host window as its data, not the page. The main window's page has
    // none, and closeWindow_cb then does nothing.
    closeButton = flatButton(new Fl_Button(x + W2 / 2 - 75, row2, 150, 25, "Close window"), "Close this window.",
                             closeWindow_cb, hostWindow);
    // The two sets of buttons share places: in a special page Run sits where "Suggested command"
    // would be, and Close where "Create script" would be. One set must therefore stay hidden.
    if (special) {
        newCommandButton->hide();
        suggestedButton->hide();
        accumulateButton->hide();
        createScriptButton->hide();
        runScriptButton->hide();
    } else {
        closeButton->hide();
    }
    questionGroup->end();
    questionGroup->hide();
    leftGroup->end();

    rightGroup = new Fl_Group(x + W2, y, W2, h);
    // A hidden parent for tabs that have nothing to show. Fl_Tabs draws a tab for each of its
    // children, so a tab is taken away by moving it here and brought back by offerTab, without
    // being deleted or built again.
    tabStore = new Fl_Group(x + W2, y, W2, h);
    tabStore->end();
    tabStore->hide();
    resultTabs = new Fl_Tabs(x + W2, y, W2, h);
    resultTabs->box(FL_DOWN_BOX);
    resultTabs->selection_color(FL_WHITE);
    int cx = 0, cy = 0, cw = 0, ch = 0;
    // The tab height of 0 asks FLTK for its default, worked out from the label font. The five tabs
    // below are all built to this one area, so they cover each other exactly.
    resultTabs->client_area(cx, cy, cw, ch, 0);
    // The group is returned while still open, so that what is created next falls into it; each use
    // needs its own end().
    const auto tab = [&](const char* label, const char* tip) {
        auto* g = new Fl_Group(cx, cy, cw, ch, label);
        g->labelfont(FL_HELVETICA_BOLD);
        g->labelsize(N);
        g->tooltip(tip);
        return g;
    };
    printoutTab = tab("KORVEX printout", "The printout of the KORVEX program is shown here.");
    auto* panel = new KorvexOutput(cx, cy, cw, ch);
    panel->display()->textsize(N + 2);
    printoutTab->end();
    displayTab = tab("KORVEX display", "The images stored in the chosen file are shown here.");
    displayTab->end();
    helpTab = tab("KORVEX help", "Help related to chosen question is shown here.");
    helpOutput = new KorvexOutput(cx, cy, cw, ch);
    helpOutput->setLogFileName("_helpFile.txt");
    helpTab->end();
    fscHalfBitTab = tab("FSC 1/2 Bit", "Fourier Shell Correlation - 1/2 Bit");
    fscHalfBitTab->end();
    fscSigmaTab = tab("FSC Sigma", "Fourier Shell Correlation - Sigma");
    fscSigmaTab->end();
    resultTabs->end();
    resultTabs->callback(tabs_cb, this);
    // Adding a widget to a group takes it out of its former parent, so a new page starts with the
    // print-out as its one tab.
    for (Fl_Group* t : {displayTab, helpTab, fscHalfBitTab, fscSigmaTab}) tabStore->add(t);
    resultTabs->value(printoutTab);
    rightGroup->end();
    end();

    // The print-out panel is entered in the shared table at the page's offset plus 30, so offset 0
    // takes slot 30. An offset that falls outside the table leaves the panel unregistered.
    const int slot = outputSlotOffset + 30;
    if (slot >= 0 && slot < kSlotCount) outputDisplay[slot] = panel;
}

KorvexKorvexCommand::~KorvexKorvexCommand() {
    releasePassRecords();   // pending repeats go with their records
    // Timeouts carry a bare pointer to the page, so the four that may be waiting for it have to go
    // before its memory does.
    Fl::remove_timeout(passAgain_cb, this);
    Fl::remove_timeout(runAfterPass_cb, this);
    Fl::remove_timeout(loadCommands, this);
    Fl::remove_timeout(runSingleCommand, this);
    const int slot = outputSlotOffset + 30;
    // The table entry and the global pointer are cleared only while they still refer to this page,
    // since another page may have taken them over.
    if (slot >= 0 && slot < kSlotCount && outputDisplay[slot] == printout()) outputDisplay[slot] = nullptr;
    if (korvexKorvexCommand == this) korvexKorvexCommand = nullptr;
    delete fscPlotGroups;
}

void KorvexKorvexCommand::retire() {
    // With the flag set, runProgramModeGUI returns at once, and the timeouts that could ask for a
    // pass are removed. Rows and records stay for the destructor, and a pass already under way
    // runs to its end.
    retired_ = true;
    for (const auto& r : passRecords_) Fl::remove_timeout(reRunProgramModeGUI, r.get());
    Fl::remove_timeout(passAgain_cb, this);
    Fl::remove_timeout(runAfterPass_cb, this);
    Fl::remove_timeout(loadCommands, this);
    Fl::remove_timeout(runSingleCommand, this);
}

KorvexOutput* KorvexKorvexCommand::printout() const {
    // The panel is found through its tab instead of being kept in a member, so callers must be
    // ready for null.
    return printoutTab && printoutTab->children() > 0 ? dynamic_cast<KorvexOutput*>(printoutTab->child(0)) : nullptr;
}

int KorvexKorvexCommand::handle(int event) {
    // visible_r is true only while the field and all its parents are shown, so a page that shows
    // its questions keeps the focus where it is.
    if (event == FL_SHOW && commandInput && commandInput->visible_r()) commandInput->take_focus();
    redrawMain();
    return Fl_Group::handle(event);
}

void KorvexKorvexCommand::offerTab(Fl_Group* t) {
    // Adding a tab that is already there would move it to the end of the row, hence the test.
    if (t->parent() != resultTabs) resultTabs->add(t);
}

void KorvexKorvexCommand::resetViews() {
    // The rows' records may be gone already, and deleting a field that has the focus hands it to
    // the next row, whose field calls back on focus: the rows call back nothing from here on.
    disarmRows(questionScroll);
    questionScroll->clear();
    // buildQuestionRow places rows relative to the corner of the scroll area, which is right only
    // at scroll position 0.
    questionScroll->scroll_to(0, 0);
    displayTab->clear();
    displayTab->label("KORVEX display");
    for (Fl_Group* t : {displayTab, helpTab, fscHalfBitTab, fscSigmaTab}) tabStore->add(t);
    resultTabs->value(printoutTab);
}

void KorvexKorvexCommand::newCommand_cb(Fl_Widget* button, void* data) {
    auto* page = static_cast<KorvexKorvexCommand*>(data);
    if (auto* b = dynamic_cast<Fl_Button*>(button)) b->value(0);
    page->runButton->deactivate();
    page->showProgramInfo = true;
    Fl::flush();
    // Both lists point to widgets that resetViews deletes, so they are emptied first. The records
    // themselves stay until the next pass or the destructor releases them, which is why typedTexts
    // checks that a field is still on the page.
    page->answerWidgets.clear();
    page->displays.clear();
    if (KorvexOutput* p = page->printout()) p->clear();
    page->resetViews();
    page->questionGroup->hide();
    page->commandListGroup->show();
    page->titleBox->label("Select an KORVEX command");
    page->titleBox->tooltip(kTitleTipAgain);
    page->commandInput->value("");
    korvexKorvexCommandString.clear();
    page->commandInput->take_focus();
    page->redraw();
}

void KorvexKorvexCommand::delCommand_cb(Fl_Widget* button, void* data) {
    auto* page = static_cast<KorvexKorvexCommand*>(data);
    page->commandInput->value("");
    korvexKorvexCommandString.clear();
    // Setting the value from code does not call back, so the callback is made by hand. command_cb2
    // then meets an empty text, scrolls the list to its top and goes back to calling on changes
    // alone.
    page->commandInput->do_callback();
    if (button) button->deactivate();
}

// FLTK calls this when the user picks a tab but not when code sets the value, so getCommandHelp
// and help_cb call it themselves after switching, to move the bold label to the shown tab.
void KorvexKorvexCommand::tabs_cb(Fl_Widget*, void* data) {
    auto* page = static_cast<KorvexKorvexCommand*>(data);
    Fl_Widget* shown = page->resultTabs->value();
    for (Fl_Group* t : {page->printoutTab, page->displayTab, page->helpTab, page->fscHalfBitTab, page->fscSigmaTab})
        t->labelfont(t == shown ? FL_HELVETICA_BOLD : FL_HELVETICA);
    page->resultTabs->redraw();
}

void KorvexKorvexCommand::closeWindow_cb(Fl_Widget*, void* host) {
    // The conversion window closes through its own close routine.
    if (host) closeConversionWindow(static_cast<Fl_Window*>(host));
}

// Has the signature of a text buffer's modify callback. It counts on the display tab holding the
// editor as its first child and the save button as its second, and any other content makes it
// return; saving is offered only while the text is not empty.
void KorvexKorvexCommand::textEditor_cb(int, int, int, int, const char*, void* data) {
    auto* page = static_cast<KorvexKorvexCommand*>(data);
    if (!page || page->displayTab->children() < 2) return;
    auto* editor = dynamic_cast<Fl_Text_Display*>(page->displayTab->child(0));
    Fl_Widget* save = page->displayTab->child(1);
    if (!editor || !editor->buffer()) return;
    if (editor->buffer()->length() > 0) save->activate();
    else save->deactivate();
}

// ---- the command list and look-up ----

std::vector<std::string> KorvexKorvexCommand::rowNames() const {
    std::vector<std::string> names;
    for (Fl_Widget* row : commandScroll->rows()) {
        auto* g = row->as_group();
        const char* label = g && g->children() > 0 ? g->child(0)->label() : nullptr;
        // A row without a label still adds an empty name, so that positions in this list stay
        // equal to row numbers.
        names.emplace_back(label ? label : "");
    }
    return names;
}

// Measures how far the first row lies above the top edge: with the area at y 75 and the first row
// at y 25 the offset is 50. An empty list counts as offset 0.
int KorvexKorvexCommand::listOffset() const {
    const std::vector<Fl_Widget*> rows = commandScroll->rows();
    return rows.empty() ? 0 : commandScroll->y() - rows.front()->y();
}

void KorvexKorvexCommand::scrollListTo(int offset) {
    // scroll_to expects FLTK's own position, so the distance still to go is added to it: at
    // position 50 and offset 50, a wanted offset of 125 gives 50 - 50 + 125 = 125.
    commandScroll->scroll_to(commandScroll->xposition(), commandScroll->yposition() - listOffset() + offset);
    commandScroll->redraw();
}

void KorvexKorvexCommand::loadCommands(void* page) {
    if (page) static_cast<KorvexKorvexCommand*>(page)->loadCommands_cb();
}

void KorvexKorvexCommand::loadCommands_cb() {
    // The run gets a log file of its own, and the list is read from that print-out instead of the
    // visible panel.
    const RunLogFile log(iCWD, ".myCommands", ".cmds");
    std::vector<std::string> parts = {"misc", "opslist"};
    std::vector<std::string> answers = {"*"};
    korvexExecute(parts, answers, {}, false, 0, log.name(), 0, true, true, false, log.descriptor());
    commands = readCommandList(log.text());
    // The box is there for the first load only; a later load finds null and skips this.
    if (loadingBox) {
        if (loadingBox->parent()) loadingBox->parent()->remove(loadingBox);
        delete loadingBox;
        loadingBox = nullptr;
    }
    commandScroll->clear();
    commandScroll->scroll_to(0, 0);
    // The current group is global in FLTK. It is put back below, so that widgets made elsewhere
    // afterwards do not land in the command list.
    Fl_Group* saved = Fl_Group::current();
    commandScroll->begin();
    const int sx = commandScroll->x(), sy = commandScroll->y(), sw = commandScroll->w();
    const int sb = commandScroll->scrollbar.w();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const int Y = sy + 25 * static_cast<int>(i);
        auto* row = new Fl_Group(sx + 5, Y, sw - sb - 10, 25);
        auto* b = new Fl_Button(sx + 5, Y, sw - sb - 40, 25);
        // Label and tip are copied because the rows may outlive the entries: loadCommand replaces
        // the list of commands without touching the rows.
        b->copy_label(commands[i][0].c_str());
        b->callback(menu_cb, this);
        b->copy_tooltip(("Click to run the command " + commands[i][0]).c_str());
        auto* h = new Fl_Button(sx + sw - sb - 35, Y, 25, 25, "?");
        h->callback(menu_help_cb, this);
        h->copy_tooltip(("Click to get help for the command " + commands[i][0]).c_str());
        row->end();
    }
    commandScroll->end();
    Fl_Group::current(saved);
    commandScroll->redraw();
    redrawMain();
}

void KorvexKorvexCommand::command_cb(Fl_Widget* field, void* page) {
    static_cast<KorvexKorvexCommand*>(page)->command_cb2(field, page);
}

void KorvexKorvexCommand::setWhen(bool enterToo) {
    // With Enter included, the field also calls back when Enter is pressed on unchanged text. This
    // is what starts a name that an arrow key or a look-up wrote into the field, as writing it
    // from code does not count as typing.
    commandInput->when(enterToo ? (FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED | FL_WHEN_ENTER_KEY) : FL_WHEN_CHANGED);
}

std::string KorvexKorvexCommand::runLookup(const std::string& text) {
    const RunLogFile log(iCWD, ".myCommand", ".cmd");
    std::vector<std::string> parts = {"misc", "opsearch"};
    std::vector<std::string> answers = {"*"};
    // The print-out is read straight after this call, so the look-up relies on korvexExecute
    // coming back when opsearch has finished.
    korvexExecute(parts, answers, {text}, false, 0, log.name(), 0, false, true, false, log.descriptor());
    return log.text();
}

// One callback serves typing, the moving keys and Enter, told apart by FLTK's current event. The
// order of the branches matters: the keys that need no look-up return first, then deletions and an
// empty text, and what is left starts the opsearch program.
void KorvexKorvexCommand::command_cb2(Fl_Widget*, void*) {
    const std::vector<std::string> names = rowNames();
    // Until the list is loaded there are no rows, and typing has no effect.
    if (names.empty()) return;
    const std::string text = commandInput->value();
    const int key = Fl::event_key();
    const bool keyEvent = Fl::event() == FL_KEYBOARD;
    const int rowHeight = 25;
    const auto moveTo = [&](const ListMove& m) {
        if (!m.scroll) return;
        scrollListTo(m.offset);
        if (m.target >= 0) {
            selectedName = names[static_cast<std::size_t>(m.target)];
            commandInput->value(selectedName.c_str());
            // From here on Enter must call back although the user typed nothing, so that it can
            // start the row just chosen.
            setWhen(true);
            clearButton->activate();
        }
        redrawMain();
    };
    if (keyEvent && (key == FL_Up || key == FL_Down || key == FL_Page_Up || key == FL_Page_Down)) {
        const ListKey k = key == FL_Up ? ListKey::Up
                          : key == FL_Down ? ListKey::Down
                          : key == FL_Page_Up ? ListKey::PageUp
                                              : ListKey::PageDown;
        // The frame of the box hides part of the area, so it is taken off before moveInList works
        // out the last offset.
        const int innerHeight = commandScroll->h() - Fl::box_dh(commandScroll->box());
        moveTo(moveInList(k, listOffset(), rowHeight, names, text, selectedName, innerHeight));
        return;
    }
    if (keyEvent && (key == FL_Enter || key == FL_KP_Enter)) {
        if (KorvexOutput* p = printout()) p->clear();
        const int index = chooseByText(commands, text);
        // Without a matching entry the page stays on the list, with the print-out already emptied.
        if (index < 0) return;
        describe(commands[static_cast<std::size_t>(index)]);
        commandListGroup->hide();
        questionGroup->show();
        runProgramModeGUI(index, true);
        commandInput->value("");
        setWhen(false);
        scrollListTo(0);
        return;
    }
    // The shortened text is not looked up: a unique match would put the letters just deleted
    // straight back into the field.
    if (keyEvent && (key == FL_BackSpace || key == FL_Delete) && !text.empty()) return;
    if (text.empty()) {
        scrollListTo(0);
        setWhen(false);
        return;
    }
    clearButton->activate();
    // A look-up is a program run like any other. While one is running the typed text just stays in
    // the field, and the next key tries again.
    if (korvexProgramRunning()) return;
    const LookupOutcome o = readLookup(runLookup(text), text);
    switch (o.kind) {
    case LookupOutcome::Scroll: {
        // When no row begins with the key the list stays where it is.
        const int row = firstRowWithPrefix(names, o.scrollKey);
        if (row >= 0) scrollListTo(row * rowHeight);
        break;
    }
    case LookupOutcome::Unknown:
        // Typing past a found name is taken back: with "PLOT" found and "PLOTX" unknown, the field
        // returns to "PLOT". Text that no longer begins with the found name is left as typed. With
        // no name found yet the prefix is empty, and the field is cleared.
        if (text.compare(0, selectedName.size(), selectedName) == 0) {
            commandInput->value(selectedName.c_str());
            setWhen(true);
        }
        break;
    case LookupOutcome::Fill:
        selectedName = o.name;
        commandInput->value(o.name.c_str());
        // A unique match from the look-up also goes into the shared command string, whereas a row
        // reached with the arrow keys sets selectedName alone.
        korvexKorvexCommandString = o.name;
        setWhen(true);
        break;
    case LookupOutcome::Nothing:
        break;
    }
    redrawMain();
}

void KorvexKorvexCommand::describe(const CommandEntry& entry) {
    KorvexOutput* p = printout();
    if (!p) return;
    static const char* const labels[5] = {"Command......: ", "Directory....: ", "Program......: ", "Flag.........: ",
                                          "Option.......: "};
    p->append("\n");
    // An entry may have as few as two words, so both limits are needed; words after the fifth are
    // not shown.
    for (std::size_t j = 0; j < 5 && j < entry.size(); ++j) p->append(std::string(labels[j]) + entry[j] + "\n");
    redrawMain();
}

void KorvexKorvexCommand::menu_cb(Fl_Widget* button, void* data) {
    auto* page = static_cast<KorvexKorvexCommand*>(data);
    // A click empties the print-out only while an accumulate job id is set, in contrast to Enter,
    // which empties it each time.
    if (page->accumulateJobId != 0)
        if (KorvexOutput* p = page->printout()) p->clear();
    const std::string name = button && button->label() ? button->label() : "";
    // The row is identified by its label, so the button needs no index of its own; of two entries
    // with the same name the first one runs.
    for (std::size_t i = 0; i < page->commands.size(); ++i) {
        if (page->commands[i][0] != name) continue;
        page->describe(page->commands[i]);
        page->commandListGroup->hide();
        page->questionGroup->show();
        page->runProgramModeGUI(static_cast<int>(i), true);
        // The loop must not go on after the pass. The pass lets events in while its program runs,
        // and the list may have been replaced by then.
        return;
    }
}

void KorvexKorvexCommand::menu_help_cb(Fl_Widget* button, void* data) {
    auto* page = static_cast<KorvexKorvexCommand*>(data);
    // The "?" button carries no name; the command is the label of the first child of the same row.
    Fl_Group* row = button ? button->parent() : nullptr;
    if (!row || row->children() < 1 || !row->child(0)->label()) return;
    const std::string name = row->child(0)->label();
    // The loop runs over a copy, because getCommandHelp may put up an alert, and events handled
    // under it could change the list.
    for (const CommandEntry& e : std::vector<CommandEntry>(page->commands))
        if (!e.empty() && e[0] == name) page->getCommandHelp(e);
}

void runSingleCommand(void* data) {
    auto* page = static_cast<KorvexKorvexCommand*>(data);
    if (!page) return;
    // The page serves this one command, so going back to a list is not offered. Index 0 below is
    // the single entry that loadCommand left.
    page->newCommandButton->deactivate();
    page->commandListGroup->hide();
    page->questionGroup->show();
    page->runProgramModeGUI(0, true);
}

void KorvexKorvexCommand::loadCommand(const char* name) {
    const std::string wanted = name ? name : "";
    const SingleLookup s = readSingleLookup(runLookup(wanted));
    if (s.refused) {
        // Several matches are refused in the same way as an unknown name, because a start without
        // the list needs exactly one command.
        dialogs().alert("Unknown command " + wanted);
        return;
    }
    if (!s.found) return;
    // The list now holds just this entry. The timeout lets the caller return and the window be
    // drawn before runSingleCommand starts the pass.
    commands.clear();
    commands.push_back(s.entry);
    selectedName = s.entry[0];
    Fl::add_timeout(0.1, runSingleCommand, this);
}

std::string KorvexKorvexCommand::returnFullCommand(const std::string& abbreviation) {
    const RunLogFile log(iCWD, ".myCommand", ".cmd");
    std::vector<std::string> parts = {"misc", "opsearch"};
    std::vector<std::string> answers = {"*"};
    korvexExecute(parts, answers, {abbreviation}, false, 0, log.name(), 0, false, true, false, log.descriptor());
    // Here the last usable line gives the name, and an empty text means that nothing was found.
    return readFullName(log.text());
}

// ---- the question-record pass ----

questionStruct* KorvexKorvexCommand::newRecord(int commandIndex) {
    // Each record is allocated by itself, so its address stays the same while the list grows.
    // Callbacks, timeouts and the run request depend on that.
    passRecords_.push_back(std::make_unique<questionStruct>());
    questionStruct* r = passRecords_.back().get();
    r->owner = this;
    r->commandIndex = commandIndex;
    return r;
}

void KorvexKorvexCommand::releasePassRecords() {
    // The timeouts go first, since each carries the bare address of a record that is freed below.
    for (const auto& r : passRecords_) Fl::remove_timeout(reRunProgramModeGUI, r.get());
    // The run request is one of these records too, so the box must not keep its address.
    runRequestHolder->user_data(nullptr);
    // The help buffers go with their records (the rows that showed them are already gone).
    for (const auto& r : passRecords_) delete r->helpText;
    passRecords_.clear();
    answerQuestions_.clear();
    // displays and outputFiles hold plain pointers into the two owned lists, so all four have to
    // be emptied together.
    ownedDisplays_.clear();
    ownedOutputFiles_.clear();
    displays.clear();
    outputFiles.clear();
}

bool KorvexKorvexCommand::repeatPending() const {
    // A repeat can wait in three ways: as the flag while a pass runs, as the page's own timeout,
    // or as a timeout on one of the records. The cast only fits the pointer to FLTK's signature
    // and changes nothing in the page.
    if (passAgain_ || Fl::has_timeout(passAgain_cb, const_cast<KorvexKorvexCommand*>(this))) return true;
    for (const auto& r : passRecords_)
        if (Fl::has_timeout(reRunProgramModeGUI, r.get())) return true;
    return false;
}

questionStruct* KorvexKorvexCommand::preparedRun() const {
    return static_cast<questionStruct*>(runRequestHolder->user_data());
}

// Commands with a viewer or a terminal of their own are recognised by the start of their name and
// opened from here; true tells runPass to start no program for them.
bool KorvexKorvexCommand::specialCommand(const CommandEntry& entry) {
    const std::string& name = entry[0];
    // A search that must start at position 0 can match only at the beginning, so "REPLOT" is not
    // taken for "PLOT".
    const auto begins = [&](const char* p) { return name.rfind(p, 0) == 0; };
    enum { NoSpecial, Display, Movie, Plot, Terminal } what = NoSpecial;
    if (begins("DISPLAY") || begins("VIEW")) what = Display;
    else if (begins("MOVIE-OF-IMAGES")) what = Movie;
    else if (begins("PLOT")) what = Plot;
    else if (begins("FIND-OBJECTS") || begins("MORFOMETRIC-CALCULATIONS") || begins("TRANSFER-FUNCTION-1D") ||
             begins("PLAY-WITH-FOURIER-TRANSFORMS"))
        what = Terminal;
    if (what == NoSpecial) return false;
    newCommandButton->value(1);
    // The caller has already switched to the questions, but none will come, so the page goes back
    // to its list as if New command had been pressed.
    newCommand_cb(newCommandButton, this);
    switch (what) {
    case Display: openViewer(dispButton, "Display"); break;
    case Movie: openViewer(movieButton, "Movie"); break;
    case Plot: openViewer(plotButton, "Plot"); break;
    case Terminal: {
#ifdef KX_HAVE_TERMINAL
        new KorvexTerminalEmulator(820, 520, "KORVEX Terminal", entry.size() > 1 ? entry[1] : "",
                                   entry.size() > 2 ? entry[2] : "");
#else
        dialogs().alert("The KORVEX terminal window is not available in this build.");
#endif
        break;
    }
    case NoSpecial: break;
    }
    return true;
}

void KorvexKorvexCommand::runProgramModeGUI(int commandIndex, bool firstPass) {
    if (retired_) return;
    // One pass at a time: the program of a pass keeps the event loop turning, and a pass asked for
    // meanwhile (an answer stored while the user goes on typing) follows the one that runs.
    if (passRunning_) {
        // The latest request wins: a second one during the same pass overwrites the index and the
        // first-pass mark of the earlier one.
        passAgain_ = true;
        passAgainIndex_ = commandIndex;
        passAgainFirst_ = firstPass;
        return;
    }
    passRunning_ = true;
    runPass(commandIndex, firstPass);
    passRunning_ = false;
    if (passAgain_) {
        // The next pass starts from the event loop instead of from here, so that the stack unwinds
        // in between. One timeout is enough, because it reads the latest request from the members
        // when it fires.
        if (!Fl::has_timeout(passAgain_cb, this)) Fl::add_timeout(0.001, passAgain_cb, this);
        return;
    }
    // A Run pressed meanwhile follows now, unless another pass is still to come or this one
    // left nothing to run (its failure was told).
    if (runAfterPass_ && !repeatPending()) {
        runAfterPass_ = false;
        // Checked again now, because the pass may have ended without a run request or with Run
        // dimmed, in which case the press is dropped.
        if (preparedRun() && runButton->active()) Fl::add_timeout(0.0, runAfterPass_cb, this);
    }
}

void KorvexKorvexCommand::passAgain_cb(void* data) {
    auto* page = static_cast<KorvexKorvexCommand*>(data);
    if (!page->passAgain_) return;
    // Cleared before the pass starts, so that a request made during it counts as a new one.
    page->passAgain_ = false;
    page->runProgramModeGUI(page->passAgainIndex_, page->passAgainFirst_);
}

// One pass makes the tag files, runs the program, reads its print-out into rows and, when the
// reading has ended, prepares the run request. An error on the way to the print-out goes through
// releaseRows and failPass, so the page is left without rows, with Run dimmed and without the
// pass's files.
void KorvexKorvexCommand::runPass(int commandIndex, bool firstPass) {
    clearButton->deactivate();
    if (commandIndex < 0 || commandIndex >= static_cast<int>(commands.size())) return;
    // A copy, since the program lets events in while it runs and the list may be replaced
    // meanwhile.
    const CommandEntry entry = commands[static_cast<std::size_t>(commandIndex)];
    // Name, directory and program are all needed to start, while the list also accepts entries of
    // two words.
    if (entry.size() < 3) return;
    if (specialCommand(entry)) return;

    // The answers stored so far are in the defaults this pass reads: the repeats they asked for
    // are this pass. A pass's rows and records stay while its program runs, so that the user may
    // go on typing into them (an answer stored meanwhile asks for the next pass); they go when its
    // print-out is read.
    for (const auto& r : passRecords_) Fl::remove_timeout(reRunProgramModeGUI, r.get());
    // The three steps belong together with no event handled in between: for a moment the rows
    // still carry callbacks to freed records, until resetViews disarms and deletes them.
    const auto releaseRows = [this] {
        answerWidgets.clear();
        releasePassRecords();
        resetViews();
    };
    titleBox->copy_label(entry[0].c_str());
    std::vector<std::string> parts = {entry[1], entry[2]};
    std::vector<std::string> arguments = entryArguments(entry);
    const RunLogFile printOut(iCWD, ".myOutput", ".gui");
    const std::string& log = printOut.name();

    const auto failPass = [&](const std::vector<std::string>& created) {
        runButton->value(0);
        runButton->deactivate();
        Fl::flush();
        redrawMain();
        // Removes what the pass left behind. For a failed tag file the list holds just the files
        // made so far, so a file that was there before the pass is not touched.
        for (const std::string& f : created) removeIfExists(f);
        KorvexKorvexCompletionFlag = 1;
    };

    // The tag files are made exclusively, so that no two passes share them; in accumulate mode the
    // id is the script's, and a GUI-mode file already there belongs to someone else.
    const int id = accumulateJobId > 0 ? accumulateJobId : allocateJobId(iCWD);
    const std::string firstFile = jobFileName(iCWD, id, ".1st");
    const std::string guiFile = jobFileName(iCWD, id, ".gui");
    const std::string mpiFile = jobFileName(iCWD, id, ".mpi");
    std::vector<std::string> created;
    const auto makeTag = [&](const std::string& path) {
        const int fd = id > 0 ? createJobFile(path, 0644) : -1;
        if (fd < 0) {
            // The reason is turned into text first, because the calls below can overwrite errno.
            const std::string why = id > 0 ? std::strerror(errno) : "no free job id";
            releaseRows();
            failPass(created);
            dialogs().alert("**ERROR, The KORVEX tag file " + path + "\ncannot be created: " + why +
                            "\nThe command's questions cannot be shown.");
            return false;
        }
        ::close(fd);
        // Noted only after it was made, so that a later failure removes this file but not one of
        // the same name that belongs to someone else.
        created.push_back(path);
        return true;
    };
    // The .1st file marks a first pass alone; repeats of a question that is not marked as one run
    // with the .gui file only.
    if (firstPass && !makeTag(firstFile)) return;
    if (!makeTag(guiFile)) return;

    PassModes modes;
    modes.fscFX2FXMode = fscFX2FXMode;
    modes.fx2fxMode = fx2fxMode;
    modes.cameraCorrectionMode = cameraCorrectionMode;
    modes.embedded = embedded;
    modes.requestModeWord = singleCommand.modeWord;
    const ModeWordDecision mode = passModeWord(entry[1], entry[2], modes);
    // The mode word goes behind the arguments that came with the command's own entry.
    if (mode.append) arguments.push_back(mode.word);
    if (mode.clearPreset) presetPending = false;

    // A pass refused because a program runs leaves that program's filter in place.
    const bool otherRunning = korvexProgramRunning();
    std::vector<std::string> noAnswers;
    const bool ok =
        korvexExecute(parts, noAnswers, arguments, false, outputSlotOffset + 4, log, id, true, false, false,
                      printOut.descriptor());
    if (!otherRunning) Fl::event_dispatch(nullptr);
    if (!ok) {
        releaseRows();
        // Here all four names are handed in, because the program has been asked to run and may
        // have left any of them; those that are missing are skipped.
        failPass({firstFile, guiFile, mpiFile, log});
        return;
    }

    // What the user typed meanwhile goes into the new rows where the program left the field as
    // it was.
    const std::vector<TypedText> typed = typedTexts();
    // The typed texts had to be taken before this, as it frees the records and deletes the fields
    // from which they are read.
    releaseRows();
    KorvexKorvexCompletionFlag = 0;
    const PassReading reading = readQuestionRecords(printOut.text(), presetPending, showProgramInfo);
    // Both marks go into the reading and come back from it, so what one print-out used up is not
    // applied again by the next pass.
    presetPending = reading.presetPending;
    showProgramInfo = reading.showProgramInfo;
    for (const RecordMessage& m : reading.messages) {
        if (m.kind == MessageKind::Comment) {
            dialogs().message("KORVEX INFO", m.text, true);
        } else if (m.kind == MessageKind::Error) {
            // Run is dimmed and drawn before the message appears, so that it cannot be pressed
            // while the dialog lets events in.
            runButton->value(0);
            runButton->deactivate();
            Fl::flush();
            dialogs().message("KORVEX ERROR", m.text, true);
        } else {
            dialogs().message("KORVEX WARNING", m.text, false);
        }
    }
    buildRows(reading, commandIndex);
    // This must follow buildRows, which notes the program's own texts as the shown ones. Text put
    // back now differs from them, so leaving the field still counts as a change and stores it.
    restoreTypedTexts(typed);
    if (reading.redo) {
        runButton->deactivate();
        // The program asked to be run again. This record exists to carry the command index and the
        // first-pass mark to the timeout, and it is freed with the others when the next print-out
        // is read.
        questionStruct* again = newRecord(commandIndex);
        again->firstPass = true;
        redo_cb(nullptr, again);
    }
    if (reading.ended) {
        // The earlier request was freed with the old rows, so each finished reading makes its own,
        // with the program to start and the answers to give it. The record belongs to
        // passRecords_, and the hidden box just points to it.
        questionStruct* run = newRecord(commandIndex);
        run->firstPass = false;
        run->commandParts = {entry[1], entry[2]};
        run->answers = reading.answers;
        runRequestHolder->user_data(run);
        runButton->activate();
    } else if (reading.runButton == RunButtonState::Off) {
        // Without an end and without an Off the button keeps the state it had.
        runButton->deactivate();
    }
    // The files go after each pass. In accumulate mode the next pass uses the same id, and making
    // its tag files exclusively would fail on those left here.
    for (const std::string& f : {firstFile, guiFile, mpiFile, log}) removeIfExists(f);
    KorvexKorvexCompletionFlag = 1;
    if (reading.ended) presetConversionNames(commandIndex);
    if (parent()) parent()->redraw();
    redraw();
}

// Fills in the file names of a camera import or export over several passes: a call stores one
// answer at most and asks for the pass that shows it. conversionPreset_ holds the stage reached; 2
// ends the work and is also set for another command, another mode word or a failed write.
void KorvexKorvexCommand::presetConversionNames(int commandIndex) {
    if (conversionPreset_ >= 2) return;
    const CommandEntry& entry = commands[static_cast<std::size_t>(commandIndex)];
    const std::string& word = singleCommand.modeWord;
    if (!embedded || !cameraCorrectionMode || entry.size() < 3 || entry[1] != "fx2fx" || entry[2] != "fx2fx" ||
        (word != "GUI_CAMERA_IMPORT" && word != "GUI_CAMERA_EXPORT")) {
        conversionPreset_ = 2;
        return;
    }
    // The two lists run side by side: rows[i] is the record behind files[i], so the question
    // number that comes back serves for both.
    std::vector<FileQuestion> files;
    std::vector<questionStruct*> rows;
    questionStruct* formatOut = nullptr;
    std::string outputCode;
    for (const auto& r : passRecords_) {
        if (r->code == "FORMAT_OUT") formatOut = r.get();
        if (r->fileInput) {
            files.push_back({r->code, r->value});
            rows.push_back(r.get());
            // Only the first output question counts for the export preset.
            if (outputCode.empty() && outputQuestion(r->code)) outputCode = r->code;
        }
    }
    ConversionNames names = cameraConversionNames(word, singleCommand.inputFile);
    if (word == "GUI_CAMERA_EXPORT") {
        const ExportPreset exportPreset = cameraExportPreset(formatOut ? formatOut->value : "", outputCode, names.output);
        // An export format left at the suite's own by an earlier import: the export's default
        // format is stored first, and the pass shows its questions.
        if (formatOut && !exportPreset.format.empty() && !exportFormatPreset_) {
            // Set before the write, so that the format is not stored again on each following pass,
            // even if the program goes on showing another one.
            exportFormatPreset_ = true;
            if (!writeDefaultFile(defaultsFileOf(entry), formatOut->code, exportPreset.format)) {
                conversionPreset_ = 2;
                return;
            }
            Fl::add_timeout(0.001, reRunProgramModeGUI, formatOut);
            return;
        }
        names.output = exportPreset.output;
    }
    const ConversionPresetStep step = conversionPresetStep(files, names, conversionPreset_);
    conversionPreset_ = step.nextStage;
    // A negative number means that no name has to be stored now, so no further pass is asked for.
    if (step.question < 0) return;
    questionStruct* row = rows[static_cast<std::size_t>(step.question)];
    if (!writeDefaultFile(defaultsFileOf(entry), row->code, step.value)) {
        conversionPreset_ = 2;
        return;
    }
    Fl::add_timeout(0.001, reRunProgramModeGUI, row);
}

bool KorvexKorvexCommand::outputsMayBeReplaced() const {
    std::vector<std::string> existing;
    for (const auto& r : passRecords_) {
        if (!r->fileInput || !outputQuestion(r->code)) continue;
        // One name in the field can stand for several files on disk, so each of them is tested.
        // The name is the one the last pass showed.
        for (const std::string& f : outputFilesOf(r->value, r->filterCode))
            if (fileExists(f)) existing.push_back(f);
    }
    // With nothing to overwrite the answer is yes without a question.
    if (existing.empty()) return true;
    std::string list;
    for (const std::string& f : existing) list += "   " + f + "\n";
    return dialogs().choice("\nThe output of this conversion exists already:\n" + list +
                                "Converting replaces it.\n\nReplace it?\n",
                            "No", "Yes", nullptr) == 1;
}

void KorvexKorvexCommand::reRunProgramModeGUI(void* data) {
    auto* row = static_cast<questionStruct*>(data);
    if (!recordAlive(row)) return;
    // Index and mark are passed by value, which matters because the pass frees this very record
    // when it replaces the rows.
    row->owner->runProgramModeGUI(row->commandIndex, row->firstPass);
}

void KorvexKorvexCommand::runAfterPass_cb(void* data) {
    auto* page = static_cast<KorvexKorvexCommand*>(data);
    page->runCommand_cb2(page->runButton, page);
}

// The delay makes the pass start from the event loop, after the code that asked for it has
// returned. The data must be a record, since reRunProgramModeGUI looks it up among its owner's
// records.
void KorvexKorvexCommand::redo_cb(Fl_Widget*, void* data) { Fl::add_timeout(0.001, reRunProgramModeGUI, data); }

// ---- rows built from the records ----

void KorvexKorvexCommand::rebuildRows(const PassReading& reading, int commandIndex) {
    // Replaces the rows from a reading at hand without starting the program, with the same order
    // of release as in a pass.
    answerWidgets.clear();
    releasePassRecords();
    resetViews();
    buildRows(reading, commandIndex);
}

void KorvexKorvexCommand::buildRows(const PassReading& reading, int commandIndex) {
    // The running height below the top of the area: buildQuestionRow places a record there and
    // moves it on, by 25 for a plain question and by 50 for a file question with its two lines.
    int rowY = 0;
    for (const QuestionRecord& r : reading.rows) buildQuestionRow(r, commandIndex, rowY);
    fitLabelsToBoxes(questionScroll);
    noteShownTexts();
    questionScroll->redraw();
}

void KorvexKorvexCommand::noteShownTexts() {
    std::map<std::string, int> seen;
    for (const auto& r : passRecords_) {
        if (r->fields.empty()) continue;
        // Numbers rows that ask the same question: two text rows "Size" end in 0 and 1. Typed text
        // can then find its own row after a rebuild. The count is kept under the key as it was
        // before the number is added.
        r->rowKey += "\n" + std::to_string(seen[r->rowKey]++);
        r->shownTexts.clear();
        for (Fl_Input* f : r->fields) r->shownTexts.emplace_back(f->value() ? f->value() : "");
    }
}

std::vector<KorvexKorvexCommand::TypedText> KorvexKorvexCommand::typedTexts() const {
    // Only fields still on the page are read (a new command meanwhile has deleted the rows).
    std::set<const Fl_Widget*> live;
    // Fields sit at different depths, a file field for instance in a group within a group, so the
    // tree is walked with a stack down to the innermost widgets.
    std::vector<const Fl_Group*> groups = {questionScroll};
    while (!groups.empty()) {
        const Fl_Group* g = groups.back();
        groups.pop_back();
        for (int i = 0; i < g->children(); ++i) {
            const Fl_Widget* w = g->child(i);
            live.insert(w);
            if (const Fl_Group* inner = const_cast<Fl_Widget*>(w)->as_group()) groups.push_back(inner);
        }
    }
    std::vector<TypedText> typed;
    for (const auto& r : passRecords_) {
        for (std::size_t i = 0; i < r->fields.size() && i < r->shownTexts.size(); ++i) {
            Fl_Input* f = r->fields[i];
            // The field is compared by its address alone, so one that was deleted is skipped
            // without being read.
            if (!live.count(f)) continue;
            const std::string text = f->value() ? f->value() : "";
            const bool focused = Fl::focus() == f;
            // A field with the focus is kept even when its text is unchanged, so that focus and
            // cursor can be put back.
            if (text == r->shownTexts[i] && !focused) continue;
            typed.push_back({r->rowKey, i, r->fields.size(), r->shownTexts[i], text, focused, f->position()});
        }
    }
    return typed;
}

void KorvexKorvexCommand::restoreTypedTexts(const std::vector<TypedText>& typed) {
    for (const TypedText& t : typed) {
        for (const auto& r : passRecords_) {
            // The same number of fields is required as well as the same key, which also makes the
            // stored field index valid for this row.
            if (r->rowKey != t.rowKey || r->fields.size() != t.fieldCount) continue;
            Fl_Input* f = r->fields[t.field];
            // Typed text goes back only where the program shows what it showed before. With "12"
            // typed over "10", a new row that says "10" gets "12" again, while one that now says
            // "20" keeps the program's value.
            if (t.text != t.shown && t.shown == (f->value() ? f->value() : "")) {
                f->value(t.text.c_str());
                f->set_changed();   // leaving the field stores it, as typed
            }
            if (t.focused && f->visible_r() && f->active_r()) {
                // The focus goes back without a focus event: the field's callback sees no leave.
                Fl::focus(f);
                f->position(std::min(t.position, f->size()));
                f->redraw();
            }
            break;
        }
    }
}

void KorvexKorvexCommand::buildQuestionRow(const QuestionRecord& r, int commandIndex, int& rowY) {
    Fl_Group* saved = Fl_Group::current();
    // With no current group, a new widget belongs to nothing until it is added by hand or made
    // inside a group opened below. Each way out of the method puts the saved group back.
    Fl_Group::current(nullptr);
    const int sx = questionScroll->x(), sy = questionScroll->y(), sw = questionScroll->w();
    const int sb = questionScroll->scrollbar.w();
    // The width of the question and of the answer beside it: an area of 420 with a bar of 16 gives
    // 200 - 16 = 184 for each, in a row of 394.
    const int H = (sw - 20) / 2 - sb;
    const int rowW = sw - 10 - sb;

    if (r.kind == RecordKind::Info) {
        rowY += 10;
        for (const std::string& line : r.infoLines) {
            auto* box = new Fl_Box(sx + 5, sy + rowY, rowW, 25);
            box->box(FL_FLAT_BOX);
            box->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
            box->labelfont(FL_COURIER);
            box->copy_label(line.c_str());
            int mw = 0, mh = 0;
            // fl_measure works with the font set last, so the label's own font has to be chosen
            // first. The zero width handed in means that the line is not wrapped.
            fl_font(box->labelfont(), box->labelsize());
            fl_measure(box->label(), mw, mh);
            box->size(box->w(), mh);
            rowY += mh;
            questionScroll->add(box);
        }
        Fl_Group::current(saved);
        return;
    }
    // Information and mode rows get no record, because nothing in them can be answered.
    if (r.kind == RecordKind::Mode) {
        auto* group = new Fl_Group(sx + 5, sy + rowY + 5, rowW, 25);
        group->end();
        for (const auto& [question, choice] : r.modePairs) {
            auto* q = new Fl_Box(sx + 5, sy + rowY + 5, H, 25);
            q->box(FL_FLAT_BOX);
            q->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
            q->copy_label(question.c_str());
            auto* c = new Fl_Box(q->x() + q->w() + 5, sy + rowY + 5, H, 25);
            c->box(FL_DOWN_BOX);
            c->color(49);
            c->copy_label(choice.c_str());
            group->add(q);
            group->add(c);
            rowY += 25;
        }
        questionScroll->add(group);
        Fl_Group::current(saved);
        return;
    }

    questionStruct* row = newRecord(commandIndex);
    row->value = r.value;
    const auto helpButton = [&](int y) {
        if (!r.helpRead) return;
        auto* b = new Fl_Button(sx + sw - 25 - sb, y, 15, 25, "?");
        b->tooltip(kHelpTip);
        b->callback(help_cb, row);
        row->helpText = new Fl_Text_Buffer(0, 1024);
        row->helpText->text(getHelp(r.helpLine).c_str());
        // The code under which storeAnswer writes the answer comes from the same help line as the
        // help text, so both are set here.
        row->code = getLabel(r.helpLine);
    };
    const int y = sy + rowY + 5;
    const int ax = sx + 5 + H + 5;

    if (r.kind == RecordKind::ReadFile) {
        auto* first = new Fl_Group(sx + 5, y, rowW, 25);
        auto* q = new Fl_Box(sx + 5, y, rowW, 25);
        q->box(FL_FLAT_BOX);
        q->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        q->copy_label(r.question.c_str());
        first->end();
        questionScroll->add(first);

        const int y2 = sy + rowY + 30;
        auto* outer = new Fl_Group(sx + 5, y2, rowW, 25);
        auto* inner = new Fl_Group(sx + 5, y2, sw - 195 - sb, 25);
        auto* field = new KorvexKorvexReadfil(sx + 5, y2, sw - 295 - sb, 25);
        const int R = field->x() + field->w();
        field->tooltip("Please specify the name of the file you are asked for.\n\nUse the '?' button to get help.");
        answerWidgets.push_back(field);
        answerQuestions_[field] = r.question;
        // The range fields reach the file field through the record, because name, first and last
        // are stored together as one answer.
        row->fileInput = field;
        row->rowKey = "file\n" + r.question;
        auto* sep1 = new Fl_Box(R, y2, 5, 25, ",");
        sep1->box(FL_NO_BOX);
        sep1->align(FL_ALIGN_BOTTOM | FL_ALIGN_INSIDE);
        auto* firstField = new Fl_Int_Input(R + 5, y2, 45, 25);
        firstField->callback(first_cb, row);
        firstField->tooltip(
            "Instead of using all images you can specify a range of images here. Please specify the first image "
            "wanted by giving it's location number.");
        auto* sep2 = new Fl_Box(R + 50, y2, 5, 25, ",");
        sep2->box(FL_NO_BOX);
        sep2->align(FL_ALIGN_BOTTOM | FL_ALIGN_INSIDE);
        auto* lastField = new Fl_Int_Input(R + 55, y2, 45, 25);
        lastField->callback(last_cb, row);
        lastField->tooltip(
            "Instead of using all images you can specify a range of images here. Please specify the last image "
            "wanted by giving it's location number.");
        inner->end();
        auto* browse = new Fl_Button(R + 105, y2, 75, 25, "Browse");
        browse->tooltip("Browse for the file which you have to specify here.\n\nUse the '?' button to get help.");
        auto* action = new Fl_Button(R + 185, y2, 75, 25, "Display");
        action->tooltip("Display the images stored in the specified file.");
        // Dimmed until one of the cases below finds something that the button can act on.
        action->deactivate();
        action->callback(display_cb, row);
        row->actionButton = action;
        helpButton(y2);
        outer->end();

        const std::string& n = r.fileName;
        field->value(n.c_str());
        if (r.presetEmptied) action->deactivate();
        row->filterCode = r.filterCode;
        if (r.filterRead) browse->callback(browse_cb, row);

        // Hides the two range fields and their commas. They take 5 + 45 + 5 + 45 = 100 pixels,
        // which the file field gains when it is widened.
        const auto hideRange = [&](bool widen) {
            for (Fl_Widget* w : std::initializer_list<Fl_Widget*>{sep1, firstField, sep2, lastField}) w->hide();
            if (widen) field->size(field->w() + 100, field->h());
        };
        const auto displayOrLater = [&]() {
            if (korvexFileExists(n)) {
                action->activate();
            } else {
                // A file that is not there yet leaves the button dimmed and is entered in displays
                // together with its button. The page owns the entry until the records are
                // released.
                ownedDisplays_.push_back(std::make_unique<displayStruct>(displayStruct{n, action}));
                displays.push_back(ownedDisplays_.back().get());
            }
        };
        const std::string& fc = r.filterCode;
        const auto is = [&](std::initializer_list<const char*> codes) {
            for (const char* c : codes)
                if (fc == c) return true;
            return false;
        };
        if (is({"!ALL!", "!.??" "?!", ".???", "???", "! !", ""})) {
            if (korvexFileExists(n)) {
                action->activate();
            } else {
                const std::size_t dot = n.rfind('.');
                // The last dot counts, so "run.v2.lis" gives ".lis". A name without a dot gives an
                // empty extension and falls to the Display case.
                const std::string ext = dot == std::string::npos ? "" : n.substr(dot);
                if (ext == ".cls" || ext == ".lis" || ext == ".par" || ext == ".txt") {
                    hideRange(true);
                    action->label("Edit");
                    action->tooltip("Edit (or view) the specified file.");
                    action->activate();
                } else {
                    displayOrLater();
                }
            }
        } else if (is({"!EDIT!", "!FOF!"})) {
            // The Create button takes over the 100 pixels of the range fields, so the file field
            // keeps its width here.
            hideRange(false);
            const bool fof = fc == "!FOF!";
            auto* create = new Fl_Button(R + 5, y2, 95, 25, "Create");
            create->tooltip(fof ? "Create a list to be used as content of a file-of-filenames file."
                                : "Create any content for the required file.");
            create->callback(fof ? createFOF_cb : createFile_cb, row);
            inner->add(create);
            action->label("Edit");
            action->tooltip(fof ? "Edit (or view) the file-of-filenames file." : "Edit (or view) the specified file.");
            if (fileExists(n)) action->activate();
            else action->deactivate();
        } else if (is({"plt", ".plt"})) {
            hideRange(true);
            // The curves are looked for under the name with .plt in place of its own extension,
            // which file_cb2 repeats while the user types.
            if (!n.empty() && fileExists(cutExtension(n) + ".plt")) {
                action->label("Plot");
                action->tooltip("Plot the curves stored in the specified file.");
                action->activate();
            }
        } else if (is({"cls", ".cls", "dat", ".dat", "lis", ".lis", "par", ".par"})) {
            hideRange(true);
            if (fileExists(n)) {
                action->callback(data_cb, row);
                action->activate();
            } else {
                action->deactivate();
            }
        } else if (is({"!NOEXT!", "!NO!"})) {
            hideRange(true);
            displayOrLater();
        } else {
            displayOrLater();
        }
        // Asked again after the cases above, since any of them may have activated the button
        // although the preset was emptied.
        if (r.presetEmptied) action->deactivate();
        if (action->active()) offerTab(displayTab);

        firstField->value(r.firstLocation.c_str());
        row->firstLocation = locationValue(r.firstLocation);
        lastField->value(r.lastLocation.c_str());
        row->lastLocation = locationValue(r.lastLocation);
        row->fields = {field, firstField, lastField};

        if (r.fileKind != "KORVEX" && (fscMode || fscFX2FXMode)) {
            if (r.fileKind == "IMPORT") {
                // Makes room for one more button: 75 pixels and a gap of 5 are taken from the
                // inner group and from the file field, which keeps at least 10. The new button
                // then starts behind the narrowed group.
                const int cut = browse->w() + 5;
                inner->resize(inner->x(), inner->y(), inner->w() - cut, inner->h());
                field->size(std::max(10, field->w() - cut), field->h());
                auto* import = new Fl_Button(inner->x() + inner->w() + 5, y2, browse->w(), 25, "Import");
                import->callback(import_cb, row);
                outer->add(import);
                row->filterCode = "!KX!";
            } else if (r.fileKind == "FX2FX_OUTPUT_VOLUME" || r.fileKind == "FSC_OUTPUT_PLT") {
                ownedOutputFiles_.push_back(std::make_unique<korvexOutputFile>(korvexOutputFile{r.fileKind, n}));
                outputFiles.push_back(ownedOutputFiles_.back().get());
            }
        }
        questionScroll->add(outer);
        // For a file question the record keeps the plain file name, without the range. The
        // conversion presets and the question about replacing outputs go by it.
        row->value = n;
        field->callback(file_cb, row);
        field->when(FL_WHEN_NEVER);   // the field calls back for every event itself
        rowY += 50;
        Fl_Group::current(saved);
        return;
    }

    auto* group = new Fl_Group(sx + 5, y, rowW, 25);
    auto* q = new Fl_Box(sx + 5, y, H, 25);
    q->box(FL_FLAT_BOX);
    q->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    q->copy_label(r.question.c_str());
    switch (r.kind) {
    case RecordKind::Answer: {
        // Read when the answer asks for its pass: a changed choice starts the command's questions
        // as a first pass again, with the .1st file.
        row->firstPass = true;
        // Radio buttons switch each other off within their parent group, so each question needs a
        // group of its own for its pair.
        auto* radio = new Fl_Group(ax, y, H, 50);
        auto* yes = new Fl_Radio_Round_Button(ax, y, 75, 25, "Yes");
        auto* no = new Fl_Radio_Round_Button(ax + H / 2 + 5, y, 75, 25, "No");
        for (Fl_Button* b : {static_cast<Fl_Button*>(yes), static_cast<Fl_Button*>(no)}) {
            b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
            b->callback(answer_cb, row);
        }
        yes->tooltip("Click here to answer 'Yes'.\nUse the '?' button to get help.");
        no->tooltip("Click here to answer 'No'.\nUse the '?' button to get help.");
        (r.yes ? static_cast<Fl_Button*>(yes) : static_cast<Fl_Button*>(no))->setonly();
        radio->end();
        break;
    }
    case RecordKind::InputInteger:
    case RecordKind::InputReal: {
        const bool integers = r.kind == RecordKind::InputInteger;
        // Integers repeat the questions as a first pass, decimal numbers as a later one.
        row->firstPass = integers;
        static const char* const intTips[3] = {
            "Please specify the first integer/integral number here.\n\nUse the '?' button to get help.\n\nNote:\nIf "
            "only one value has to be given please only use the first box.",
            "In needed specify the second integer/integral number here.\n\nUse the '?' button to get help.\n\nNote:\n"
            "If only two values have to be given please only use the first and the second box.",
            "If needed please specify the third integer/integral number here.\n\nUse the '?' button to get help."};
        static const char* const realTips[3] = {
            "Please specify the first decimal number here.\n\nUse the '?' button to get help.\nNote:\nIf only one "
            "value has to be given please only use the first box.",
            "In needed specify the second decimal number here.\n\nUse the '?' button to get help.\nNote:\nIf only two "
            "values have to be given please only use the first and the second box.",
            "If needed please specify the third decimal number here.\n\nUse the '?' button to get help."};
        // Three fields and two gaps of 5 fill the answer's width: 184 gives 61 - 3 = 58 for each,
        // and 3 * 58 + 10 = 184.
        const int fw = H / 3 - 3;
        int fx = ax;
        for (int i = 0; i < 3; ++i) {
            Fl_Input* f = integers ? static_cast<Fl_Input*>(new Fl_Int_Input(fx, y, fw, 25))
                                   : static_cast<Fl_Input*>(new Fl_Float_Input(fx, y, fw, 25));
            f->tooltip(integers ? intTips[i] : realTips[i]);
            f->callback(valueGroup_cb, row);
            f->deactivate();
            const std::string& v = r.valueLines[static_cast<std::size_t>(i)];
            if (r.fieldActive[static_cast<std::size_t>(i)]) {
                f->activate();
                // The marker stands for a question without a default; the field stays empty
                // instead of showing it.
                if (v != "_no_default_") f->value(v.c_str());
                if (r.fieldRequired[static_cast<std::size_t>(i)]) {
                    // Only fields that must be filled are listed here, together with the question
                    // they belong to. An optional second or third value may stay empty.
                    answerWidgets.push_back(f);
                    answerQuestions_[f] = r.question;
                }
            }
            // Inactive fields are kept in the list too, so that position i stays the i-th value
            // when valueGroup_cb joins them.
            row->inputs.push_back(f);
            fx += fw + 5;
        }
        row->valueCount = r.valueCount;
        row->rowKey = (integers ? "integers\n" : "reals\n") + r.question;
        row->fields = row->inputs;
        break;
    }
    case RecordKind::InputText:
    case RecordKind::InputTextNoBlank: {
        auto* f = new Fl_Input(ax, y, H, 25);
        f->tooltip("Type the needed answer here.\n\nUse the '?' button to get help.");
        if (r.kind == RecordKind::InputTextNoBlank) {
            answerWidgets.push_back(f);
            answerQuestions_[f] = r.question;
        }
        if (r.current != "_no_default_") f->value(r.current.c_str());
        if (r.currentRead) f->callback(value_cb, row);
        row->rowKey = "text\n" + r.question;
        row->fields = {f};
        break;
    }
    case RecordKind::InputOption: {
        row->firstPass = true;
        auto* menu = new Fl_Menu_Button(ax, y, H, 25);
        menu->color(255);
        menu->down_box(FL_DOWN_BOX);
        menu->tooltip("Use the pull-down menu to specify/change the option.\n\nUse the '?' button to get help.");
        menu->copy_label(r.menuLabel.c_str());
        for (std::size_t i = 0; i < r.options.size(); ++i) {
            const bool on = static_cast<int>(i) == r.selectedOption;
            // add() reads "/" in a name as a submenu and replaces an item of the same name. The
            // option is therefore added under a stand-by name, and replace() at once puts in its
            // real text unchanged.
            const int at = menu->add("Topic", 0, optionMenu_cb, row, FL_MENU_RADIO | (on ? FL_MENU_VALUE : 0));
            menu->replace(at, r.options[i].c_str());
        }
        break;
    }
    default: break;
    }
    helpButton(y);
    group->end();
    questionScroll->add(group);
    rowY += 25;
    Fl_Group::current(saved);
}

// ---- answers stored as defaults ----

void KorvexKorvexCommand::storeAnswer(questionStruct* row, const std::string& value, bool alertOnFailure,
                                      bool waitForPass) {
    // Writes the answer under the question's code to the command's defaults file, then asks for a
    // pass in one of three ways: through passAgainFor while a print-out is being read and the
    // caller wants to wait, through the flags while a pass runs, and otherwise through a timeout
    // on the record.
    KorvexKorvexCommand* page = row->owner;
    // The list may have become shorter since the row was built, as when loadCommand leaves a
    // single entry.
    if (row->commandIndex < 0 || row->commandIndex >= static_cast<int>(page->commands.size())) return;
    const std::string file = defaultsFileOf(page->commands[static_cast<std::size_t>(row->commandIndex)]);
    if (!writeDefaultFile(file, row->code, value)) {
        if (alertOnFailure) dialogs().alert("Error writing to KORVEX .dff file.\n");
        // Nothing was stored, so a pass would merely show the old answer again.
        return;
    }
    // A pass still reading its print-out is further up this very stack (its messages let the
    // window's events in): waiting for it here would never end. It may replace this row's record,
    // so the pass asked for follows it, one at a time.
    if (waitForPass && KorvexKorvexCompletionFlag != 1) {
        page->passAgainFor(row->commandIndex, row->firstPass);
        return;
    }
    if (page->passRunning_) {
        // The running pass removes the timeouts of its records when it releases them, so a timeout
        // on this row would be lost. The request goes into the page's own members instead.
        page->passAgain_ = true;
        page->passAgainIndex_ = row->commandIndex;
        page->passAgainFirst_ = row->firstPass;
        return;
    }
    // The pass deletes the very widget whose callback is running now, so it may start only after
    // that callback has returned to the event loop.
    Fl::add_timeout(0.001, reRunProgramModeGUI, row);
}

void KorvexKorvexCommand::value_cb(Fl_Widget* field, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    auto* input = dynamic_cast<Fl_Input*>(field);
    // An emptied field is not stored, so the earlier default stays in the file.
    if (!recordAlive(row) || !input || !input->value() || !*input->value()) return;
    row->owner->storeAnswer(row, input->value(), true, false);
}

void KorvexKorvexCommand::valueGroup_cb(Fl_Widget*, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    if (!recordAlive(row) || row->inputs.empty()) return;
    std::vector<std::string> fields;
    // All fields of the row are read whichever one called back, because they are stored as one
    // answer. An empty result stores nothing.
    for (Fl_Input* f : row->inputs) fields.emplace_back(f->value() ? f->value() : "");
    const std::string v = joinedValues(fields, row->valueCount);
    if (v.empty()) return;
    row->owner->storeAnswer(row, v, true, false);
}

void KorvexKorvexCommand::answer_cb(Fl_Widget* button, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    if (!recordAlive(row) || !button->label()) return;
    // The label is the answer: "Yes" is stored as "YES".
    std::string v = button->label();
    for (char& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    row->owner->storeAnswer(row, v, true, false);
}

void KorvexKorvexCommand::optionMenu_cb(Fl_Widget* widget, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    auto* menu = dynamic_cast<Fl_Menu_Button*>(widget);
    if (!recordAlive(row) || !menu || !menu->mvalue() || !menu->mvalue()->label()) return;
    const std::string text = menu->mvalue()->label();
    // A menu button does not take on the text of the chosen item by itself, so the label is set to
    // show the choice until the pass rebuilds the row.
    menu->copy_label(text.c_str());
    row->owner->storeAnswer(row, text, true, true);
}

void KorvexKorvexCommand::file_cb(Fl_Widget* field, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    if (recordAlive(row)) row->owner->file_cb2(field, row);
}

// The file field calls this for each of its events, and the range fields call it when they change,
// so it must be cheap and must not store on each call.
void KorvexKorvexCommand::file_cb2(Fl_Widget* field, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    auto* input = dynamic_cast<Fl_Input*>(field);
    if (!input) return;
    const std::string text = input->value() ? input->value() : "";
    // The button is tested again while typing for editable and plot files alone; for other codes
    // it keeps the state that the row was built with.
    if (row->actionButton) {
        const std::string& fc = row->filterCode;
        if (fc == "!FOF!" || fc == "!EDIT!") {
            if (fileExists(text)) row->actionButton->activate();
            else row->actionButton->deactivate();
        } else if (fc == "plt" || fc == ".plt") {
            if (!text.empty() && fileExists(cutExtension(text) + ".plt")) row->actionButton->activate();
            else row->actionButton->deactivate();
        }
    }
    // Leaving the field stores its answer and asks for a pass, unless the row shows what it was
    // built with: a pass then would only rebuild the rows and empty the views.
    if (Fl::event() == FL_UNFOCUS && !rowUnchanged(*row))
        storeAnswer(row, fileAnswer(text, row->firstLocation, row->lastLocation), false, false);
}

void KorvexKorvexCommand::first_cb(Fl_Widget* field, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    auto* input = dynamic_cast<Fl_Input*>(field);
    if (!recordAlive(row) || !input) return;
    // Both limits go in and both come back, so a change of the first image may also move the last
    // one.
    const auto [first, last] =
        afterFirstChanged(locationValue(input->value() ? input->value() : ""), row->firstLocation, row->lastLocation);
    row->firstLocation = first;
    row->lastLocation = last;
    // Passes on the file field, not the range field, since the answer starts with the file name.
    // It is stored when this call comes from a loss of focus.
    if (row->fileInput) row->owner->file_cb2(row->fileInput, row);
}

void KorvexKorvexCommand::last_cb(Fl_Widget* field, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    auto* input = dynamic_cast<Fl_Input*>(field);
    if (!recordAlive(row) || !input) return;
    const auto [first, last] =
        afterLastChanged(locationValue(input->value() ? input->value() : ""), row->firstLocation, row->lastLocation);
    row->firstLocation = first;
    row->lastLocation = last;
    if (row->fileInput) row->owner->file_cb2(row->fileInput, row);
}

void KorvexKorvexCommand::import_cb(Fl_Widget*, void*) { openConversionWindow("F-S-C import via FX2FX"); }

// ---- help ----

void KorvexKorvexCommand::getCommandHelp(const CommandEntry& entry) {
    if (entry.size() < 2) {
        dialogs().alert("No help available for this KORVEX command");
        return;
    }
    // The command files are looked for below the root path in the directory that the entry names.
    // A missing file and a missing help block both come back as nothing and lead to the same
    // alert.
    const auto body = commandHelpBody(returnKorvexRootPath() + "/" + entry[1], entry[0]);
    if (!body) {
        dialogs().alert("No help available for this KORVEX command");
        return;
    }
    // Setting the text drops the help shown before; the append calls then build on these two line
    // ends.
    helpOutput->buffer()->text("\n\n");
    helpOutput->append("   KORVEX HELP - " + entry[0]);
    helpOutput->append("\n\n");
    helpOutput->append(*body);
    // The tab may still be in the hidden store, and Fl_Tabs can select only its own children, so
    // it is offered first.
    offerTab(helpTab);
    resultTabs->value(helpTab);
    tabs_cb(resultTabs, this);
}

void KorvexKorvexCommand::help_cb(Fl_Widget*, void* data) {
    auto* row = static_cast<questionStruct*>(data);
    if (!recordAlive(row)) return;
    KorvexKorvexCommand* page = row->owner;
    page->helpOutput->buffer()->text(row->helpText && row->helpText->length() > 0 ? row->helpText->text() : "");
    page->offerTab(page->helpTab);
    page->resultTabs->value(page->helpTab);
    tabs_cb(page->resultTabs, page);
}

// ---- the main window's page and its toggle ----

KorvexKorvexCommand* mainCommandPage() { return dynamic_cast<KorvexKorvexCommand*>(korvexKorvexCommand); }

Fl_Group* makeKorvexCommandPane(int x, int y, int w, int h) {
    // Slot offset 0 and no host window make this the main window's page. mainCommandPage finds it
    // through korvexKorvexCommand, which is not set here.
    auto* page = new KorvexKorvexCommand(x, y, w, h, nullptr, false, 0, nullptr);
    page->box(FL_DOWN_BOX);
    return page;
}

void korvexButton_cb(Fl_Widget* widget, void*) {
    auto* toggle = dynamic_cast<Fl_Button*>(widget);
    if (!toggle) return;
    const int N = FL_NORMAL_SIZE;
    // The toggle already has its new state when it calls back, so a value of 1 means that the page
    // is to be opened.
    if (toggle->value()) {
        // A working directory, and in the guided work flow the start page's project name and prefix.
        if (!projectReadyForWork()) {
            // The press is taken back, so that the button shows the page as closed and the next
            // click tries again.
            toggle->value(0);
            return;
        }
        KorvexKorvexCommand* page = mainCommandPage();
        toggle->label("Exit &Command");
        toggle->labelsize(N - 2);
        if (iWizard) iWizard->hide();
        for (Fl_Group* pane : {iDisplay, iMovie, iPlot})
            if (pane) pane->hide();
        const std::pair<Fl_Button*, const char*> toggles[] = {
            {dispButton, "&Display"}, {movieButton, "&Movie"}, {plotButton, "&Plot"}, {shellButton, "&Shell"}};
        // The other pages are hidden without their own callbacks, so their buttons are released
        // and given their opening labels here.
        for (const auto& [b, label] : toggles) {
            if (!b) continue;
            b->value(0);
            b->label(label);
        }
        if (iKorvex) iKorvex->show();
        if (singleCommand.active) {
            toggle->label("&Back");
            toggle->labelcolor(FL_RED);
            toggle->labelsize(N);
        }
        if (singleCommand.active && !singleCommand.command.empty()) {
            // For a single command the list is not loaded at all; the look-up leaves just the one
            // entry.
            if (page) page->loadCommand(singleCommand.command.c_str());
        } else if (page && page->commands.empty()) {
            // The list is loaded while it is still empty, so opening the page again keeps the rows
            // it has. The delay lets the loading text be drawn before opslist runs.
            Fl::add_timeout(0.1, KorvexKorvexCommand::loadCommands, page);
        }
        if (jobGroup) jobGroup->hide();
    } else {
        if (singleCommand.active) {
            toggle->label("&Next");
            toggle->labelcolor(FL_RED);
        } else {
            toggle->label("&Command");
        }
        toggle->labelsize(N);
        if (iWizard) iWizard->show();
        // Closing hides the page but deletes nothing, so its list, rows and answers are there when
        // it is opened again.
        for (Fl_Group* pane : {iDisplay, iMovie, iPlot, iKorvex})
            if (pane) pane->hide();
        if (jobGroup) jobGroup->show();
    }
    redrawMain();
}
