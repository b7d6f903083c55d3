// The shared widgets in a shown window: the pop-up on its timer, clicked through and closed by a
// page switch, the value input's range and
// previous value, the toolkit's file chooser with names in the working directory, the read-only
// text editor.
#include "win_fixture.h"

#include "shell/globals.h"
#include "shell/navigation.h"
#include "shell/widgets.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Spinner.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Value_Input.H>
#include <FL/Fl_Wizard.H>

#include <filesystem>
#include <functional>
#include <new>
#include <vector>
#include <fstream>

using namespace wintest;

namespace {

PopupWindow* shownPopup() {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (auto* popup = dynamic_cast<PopupWindow*>(w)) return popup;
    return nullptr;
}

TEST(PopupWindowTest, DefaultLayerShowsTheMessageAndHidesItOnItsTimer) {
    setDialogLayer(nullptr);
    dialogs().popup("Nothing selected.", 0.05);
    PopupWindow* popup = shownPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_STREQ(popup->box()->label(), "Nothing selected.");
    EXPECT_EQ(popup->border(), 0);
    int tw = 0, th = 0;
    fl_font(popup->box()->labelfont(), popup->box()->labelsize());
    fl_measure("Nothing selected.", tw, th, 0);
    EXPECT_EQ(popup->w(), tw + 10);
    EXPECT_EQ(popup->h(), th + 10);
    EXPECT_TRUE(waitFor([] { return shownPopup() == nullptr; }, 5.0));
}

// A message shown over a field takes no click: the press goes on to the field (which then takes
// what is typed) or to a button under it (which is pressed), and the message goes.
TEST(PopupWindowTest, APressOnTheMessageGoesToWhatItCovers) {
    Fl_Double_Window window(100, 100, 300, 120, "covered");
    Fl_Input field(10, 10, 200, 25);
    int pressed = 0;
    Fl_Button button(10, 60, 200, 25, "button");
    button.callback([](Fl_Widget*, void* count) { ++*static_cast<int*>(count); }, &pressed);
    window.end();
    window.show();
    ASSERT_TRUE(waitDrawn(&window));
    setDialogLayer(nullptr);
    for (Fl_Widget* covered : {static_cast<Fl_Widget*>(&field), static_cast<Fl_Widget*>(&button)}) {
        SCOPED_TRACE(covered->label() ? covered->label() : "field");
        dialogs().popup("\nThe values are stored in the headers of mic.\n\n", 30);
        PopupWindow* popup = shownPopup();
        ASSERT_NE(popup, nullptr);
        popup->position(window.x_root() + covered->x() + 5, window.y_root() + covered->y() + 5);
        settle();
        Fl::focus(nullptr);
        clickAt(popup, 10, 5);
        ASSERT_TRUE(waitFor([] { return shownPopup() == nullptr; }, 2.0));
        if (covered == &field) {
            ASSERT_EQ(Fl::focus(), &field);
            typeText(&window, "abc");
            EXPECT_STREQ(field.value(), "abc");
        } else {
            EXPECT_EQ(pressed, 1);
        }
        EXPECT_EQ(Fl::pushed(), nullptr);
    }
}

// A page switch takes the messages of the page left with it; one the page shown raises stays.
TEST(PopupWindowTest, APageSwitchClosesTheMessagesShown) {
    Fl_Double_Window window(100, 100, 300, 120, "wizard");
    Fl_Wizard wizard(0, 0, 300, 120);
    for (int n = 0; n < 3; ++n) {
        auto* page = new Fl_Group(0, 0, 300, 120);
        new Fl_Box(10, 10, 50, 25, "page");
        page->end();
    }
    wizard.end();
    window.end();
    window.show();
    iWizard = &wizard;
    WizardChild = 0;
    setDialogLayer(nullptr);
    dialogs().popup("\nProject \"ribo\" created.\n\n", 30);
    ASSERT_NE(shownPopup(), nullptr);
    EXPECT_EQ(WizardCtrl(1), 1);
    settle();
    EXPECT_EQ(shownPopup(), nullptr);
    EXPECT_EQ(wizard.value(), wizard.child(1));
    iWizard = nullptr;
    WizardChild = 0;
}

class ValueInputTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        window_ = new Fl_Double_Window(100, 100, 300, 120, "value");
        input_ = new KorvexValueInput(10, 10, 100, 25);
        input_->range(1, 100);
        input_->step(1);
        input_->value(42);
        other_ = new Fl_Button(10, 60, 100, 25, "other");
        window_->end();
        window_->show();
        settle();
    }
    void TearDown() override {
        delete window_;
        DialogTest::TearDown();
    }
    void focusInput() {
        Fl::focus(nullptr);
        input_->take_focus();
        settle();
        input_->input.position(0, input_->input.size());   // all selected: typing replaces it
    }
    Fl_Double_Window* window_ = nullptr;
    KorvexValueInput* input_ = nullptr;
    Fl_Button* other_ = nullptr;
};

TEST_F(ValueInputTest, TheTextStaysAsTypedAndIsCheckedWhenCommitted) {
    // A range that a first digit cannot meet (as the acceleration voltage's 50 to 1000 kV):
    // typing 200 goes through 2 and 20, and neither may be clamped on the way.
    input_->range(50, 1000);
    std::vector<double> passed;
    input_->secondCallback([](Fl_Widget* w, void* data) {
        static_cast<std::vector<double>*>(data)->push_back(static_cast<KorvexValueInput*>(w)->value());
    }, &passed);
    input_->measuring(true);
    const struct {
        const char* how;
        std::function<void()> type;
        const char* shown;
        double value;
    } cases[] = {
        {"select all, type, Tab", [this] { typeText(window_, "200"); pressKey(window_, FL_Tab); }, "200", 200},
        {"erase, type, Enter", [this] {
             for (int i = 0; i < 4; ++i) pressKey(window_, FL_BackSpace);
             typeText(window_, "80");
             pressKey(window_, FL_Enter);
         }, "80", 80},
        {"select all, type, click elsewhere", [this] {
             typeText(window_, "750");
             other_->take_focus();
         }, "750", 750},
        {"above the range, Tab", [this] { typeText(window_, "5000"); pressKey(window_, FL_Tab); }, "1000", 1000},
        {"below the range, Enter", [this] { typeText(window_, "7"); pressKey(window_, FL_Enter); }, "50", 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        input_->value(42 + 100);
        focusInput();
        EXPECT_EQ(theActiveKorvexValueInputWidget, input_);
        passed.clear();
        c.type();
        settle();
        EXPECT_STREQ(input_->input.value(), c.shown);
        EXPECT_EQ(input_->value(), c.value);
        // Nothing outside the range was passed on, and the committed value was.
        for (double v : passed) EXPECT_TRUE(v >= 50 && v <= 1000) << v;
        ASSERT_FALSE(passed.empty());
        EXPECT_EQ(passed.back(), c.value);
    }
    // While typing, before the commit, the text is the user's.
    input_->value(142);
    focusInput();
    typeText(window_, "20");
    settle();
    EXPECT_STREQ(input_->input.value(), "20");
    other_->take_focus();
    settle();
    EXPECT_STREQ(input_->input.value(), "50");
    EXPECT_EQ(theActiveKorvexValueInputWidget, nullptr);
    EXPECT_TRUE(dialogs_.alerts.empty());
}

TEST_F(ValueInputTest, ATypoInADecimalFieldIsNamedInPlainWords) {
    // A field of decimals that takes no negative number (a pixel size): the refusal says what it
    // takes, as the whole-number fields do.
    auto* pixel = new KorvexValueInput(150, 10, 100, 25, "Pixel size");
    pixel->range(0, 100);
    pixel->step(0.01);
    pixel->value(1.3);
    window_->add(pixel);
    settle();
    for (const char* typo : {"1,3", "1..3"}) {
        SCOPED_TRACE(typo);
        dialogs_.alerts.clear();
        clickThroughWindow(pixel);
        ASSERT_EQ(Fl::focus(), &pixel->input);
        pressKey(window_, FL_End);
        for (int i = pixel->input.size(); i > 0; --i) pressKey(window_, FL_BackSpace);
        typeText(window_, typo);
        pressKey(window_, FL_Tab);
        settle();
        ASSERT_EQ(dialogs_.alerts.size(), 1u);
        EXPECT_EQ(dialogs_.alerts[0].substr(0, dialogs_.alerts[0].find('\n')),
                  std::string("Pixel size: \"") + typo + "\" is not a number of 0 or more.");
        EXPECT_EQ(pixel->value(), 1.3);
    }
}

// The alert names the field, as the typo alerts do.
TEST_F(ValueInputTest, AnEmptiedFieldGetsItsPreviousValueBack) {
    input_->label("Mask radius");
    focusInput();
    pressKey(window_, FL_BackSpace);
    settle();
    ASSERT_STREQ(input_->input.value(), "");
    other_->take_focus();
    settle();
    ASSERT_EQ(dialogs_.alerts.size(), 1U);
    EXPECT_EQ(dialogs_.alerts[0], "Mask radius: Field must not be empty.\nPrevious value will be restored.");
    EXPECT_TRUE(waitFor([this] { return std::string(input_->input.value()) == "42"; }, 2.0));
    EXPECT_EQ(input_->value(), 42);
    EXPECT_TRUE(input_->contains(Fl::focus()));
}

TEST_F(ValueInputTest, AKeptValueInputTakesWhatIsTypedAndGetsItsValueBackWhenErased) {
    auto* kept = new KeptValueInput(150, 10, 100, 25);
    window_->add(kept);
    auto* label = new Fl_Box(120, 10, 30, 25, "Size");
    window_->add(label);
    kept->bounds(1, 100);
    kept->value(42);
    std::vector<double> calls;
    kept->callback([](Fl_Widget* w, void* data) {
        static_cast<std::vector<double>*>(data)->push_back(static_cast<KeptValueInput*>(w)->value());
    }, &calls);
    // Beyond the bounds it stays as typed: the page's bounds decide, not the field.
    ASSERT_TRUE(typeOver(window_, &kept->input, "500"));
    pressKey(window_, FL_Tab);
    settle();
    EXPECT_EQ(kept->value(), 500);
    EXPECT_TRUE(dialogs_.alerts.empty());
    // Erased: the value before the erasing (a plain value input passes on 0); left empty, that
    // value shown again with the alert.
    calls.clear();
    ASSERT_TRUE(typeOver(window_, &kept->input, ""));
    EXPECT_EQ(calls, (std::vector<double>{50, 5, 500}));
    EXPECT_EQ(kept->value(), 500);
    click(other_);
    settle();
    EXPECT_EQ(kept->value(), 500);
    EXPECT_STREQ(kept->input.value(), "500");
    EXPECT_EQ(dialogs_.alerts, std::vector<std::string>{"Size: Field must not be empty.\nPrevious value will be restored."});
}

// What a number field does with a typo, as a user types it and leaves the field: the text is taken
// only when the whole of it is one number of the field's kind; any other text is refused with an
// alert naming the field and what it holds, and the field keeps its last good value.
TEST(NumberTexts, ATypoIsRefusedByNameAndTheLastGoodValueStays) {
    RecordingDialogs dialogs;
    setDialogLayer(&dialogs);
    auto* window = new Fl_Double_Window(100, 100, 420, 160, "typos");
    new Fl_Box(10, 10, 120, 25, "Pixel size");
    auto* real = new KorvexValueInput(140, 10, 100, 25);
    real->range(0, 100000);
    real->step(0.01);
    new Fl_Box(10, 45, 120, 25, "Box size");
    auto* whole = new KorvexValueInput(140, 45, 100, 25);
    whole->range(1, 100000);
    whole->step(1);
    new Fl_Box(10, 80, 120, 25, "Mask radius");
    auto* kept = new KeptValueInput(140, 80, 100, 25);
    kept->bounds(0, 1000);
    kept->step(0.01);
    auto* other = new Fl_Button(300, 10, 100, 25, "other");
    window->end();
    window->show();
    settle();
    const struct {
        Fl_Value_Input* field;
        const char* name;
        const char* typed;
        double taken;   // the value afterwards (the good one kept when refused)
        bool refused;
    } cases[] = {
        {real, "Pixel size", "1..5", 1.5, true},    {real, "Pixel size", "2,5", 1.5, true},
        {real, "Pixel size", "1.5.", 1.5, true},    {real, "Pixel size", "1e", 1.5, true},
        {real, "Pixel size", "--3", 1.5, true},     {real, "Pixel size", " 1 5", 1.5, true},
        {real, "Pixel size", "0x10", 1.5, true},    {real, "Pixel size", "-0", 1.5, true},
        {real, "Pixel size", "1.5e-1", 0.15, false}, {real, "Pixel size", "2.", 2, false},
        {whole, "Box size", "0x10", 64, true},      {whole, "Box size", "6.5", 64, true},
        {whole, "Box size", "1e2", 64, true},       {whole, "Box size", "96", 96, false},
        {kept, "Mask radius", "2,5", 1.5, true},    {kept, "Mask radius", "1..5", 1.5, true},
        {kept, "Mask radius", "7.25", 7.25, false},
    };
    for (const auto& c : cases) {
        for (bool enter : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + " \"" + c.typed + (enter ? "\" Enter" : "\" Tab"));
            c.field->value(c.field == whole ? 64 : 1.5);
            if (auto* k = dynamic_cast<KorvexValueInput*>(c.field)) k->previousValue(c.field->value());
            dialogs.alerts.clear();
            ASSERT_TRUE(typeOver(window, &c.field->input, c.typed));
            if (enter) {
                pressKey(window, FL_Enter);
                settle();
                click(other);
            } else {
                pressKey(window, FL_Tab);
            }
            settle();
            EXPECT_DOUBLE_EQ(c.field->value(), c.taken);
            if (c.refused) {
                ASSERT_EQ(dialogs.alerts.size(), 1u);
                EXPECT_EQ(dialogs.alerts[0].rfind(std::string(c.name) + ": \"" + c.typed + "\" is not", 0), 0u)
                    << dialogs.alerts[0];
                char shown[64] = {};
                c.field->format(shown);
                EXPECT_STREQ(c.field->input.value(), shown);
            } else {
                EXPECT_TRUE(dialogs.alerts.empty()) << dialogs.alerts.front();
            }
        }
    }
    // A labelled spinner of whole numbers, as the pages build theirs.
    Fl_Group::current(window);
    auto* row = new KorvexSpinner(10, 120, 300, 25, "Minimal number of 3Ds", 70);
    row->end();
    Fl_Group::current(nullptr);
    Fl_Spinner* spinner = row->spinner();
    spinner->type(FL_INT_INPUT);
    spinner->range(1, 1000);
    spinner->step(1);
    window->redraw();
    settle();
    auto* text = static_cast<Fl_Input*>(spinner->child(0));
    for (const char* typed : {"2,5", "1.5", "0x10", " 1 5", "12"}) {
        SCOPED_TRACE(std::string("spinner \"") + typed + "\"");
        spinner->value(5);
        dialogs.alerts.clear();
        ASSERT_TRUE(typeOver(window, text, typed));
        pressKey(window, FL_Tab);
        settle();
        const bool good = std::string(typed) == "12";
        EXPECT_EQ(spinner->value(), good ? 12 : 5);
        EXPECT_STREQ(text->value(), good ? "12" : "5");
        if (good) {
            EXPECT_TRUE(dialogs.alerts.empty());
        } else {
            ASSERT_EQ(dialogs.alerts.size(), 1u);
            EXPECT_EQ(dialogs.alerts[0].rfind(std::string("Minimal number of 3Ds: \"") + typed + "\" is not", 0), 0u)
                << dialogs.alerts[0];
        }
    }
    delete window;
    setDialogLayer(nullptr);
}

// A press by a key while the cursor is still in a number field (Alt and a label's letter, Enter for
// a Return button) checks the field first, as leaving it would: a typo is refused with its alert
// and the button does nothing; a good value is the one the button's callback reads.
TEST(NumberTexts, AShortcutPressedInAFieldChecksItBeforeTheButtonActs) {
    RecordingDialogs dialogs;
    setDialogLayer(&dialogs);
    auto* window = new Fl_Double_Window(100, 100, 420, 200, "shortcuts");
    new Fl_Box(10, 10, 120, 25, "Pixel size");
    auto* real = new KorvexValueInput(140, 10, 100, 25);
    real->range(0, 100000);
    real->step(0.01);
    new Fl_Box(10, 45, 120, 25, "Mask radius");
    auto* kept = new KeptValueInput(140, 45, 100, 25);
    kept->bounds(0, 1000);
    kept->step(0.01);
    auto* row = new KorvexSpinner(10, 80, 240, 25, "Number of nodes", 70);
    row->end();
    Fl_Spinner* spinner = row->spinner();
    spinner->type(FL_INT_INPUT);
    spinner->range(2, 100);
    spinner->step(1);
    struct Press {
        std::vector<double> seen;   // the values the button's callback read, in field order
    } press;
    const auto read = [](Fl_Widget* b, void* data) {
        auto* p = static_cast<Press*>(data);
        Fl_Window* w = b->window();
        p->seen = {static_cast<Fl_Value_Input*>(w->child(1))->value(), static_cast<Fl_Value_Input*>(w->child(3))->value(),
                   static_cast<KorvexSpinner*>(w->child(4))->spinner()->value()};
    };
    auto* run = new Fl_Button(300, 10, 100, 25, "&Run");
    run->callback(read, &press);
    auto* store = new Fl_Return_Button(300, 45, 100, 25, "Store");
    store->callback(read, &press);
    window->end();
    window->show();
    settle();
    Fl_Input_* texts[] = {&real->input, &kept->input, static_cast<Fl_Input_*>(spinner->child(0))};
    const char* const names[] = {"Pixel size", "Mask radius", "Number of nodes"};
    const char* const typos[] = {"1..5", "2,5", "1e"};
    const char* const goods[] = {"2.5", "7.25", "12"};
    const double taken[] = {2.5, 7.25, 12};
    for (int f = 0; f < 3; ++f) {
        for (bool enter : {false, true}) {
            SCOPED_TRACE(std::string(names[f]) + (enter ? ", Enter" : ", Alt+R"));
            real->value(1.5);
            real->previousValue(1.5);
            kept->value(1.5);
            spinner->value(5);
            const auto shortcut = [&] {
                if (enter) pressKey(window, FL_Enter);
                else pressWith(window, FL_ALT, 'r', "r");
                settle();
            };
            // The typo: refused by name, the button does nothing, the field keeps its value.
            dialogs.alerts.clear();
            press.seen.clear();
            ASSERT_TRUE(typeOver(window, texts[f], typos[f]));
            shortcut();
            ASSERT_EQ(dialogs.alerts.size(), 1u);
            EXPECT_EQ(dialogs.alerts[0].rfind(std::string(names[f]) + ": \"" + typos[f] + "\" is not", 0), 0u)
                << dialogs.alerts[0];
            EXPECT_TRUE(press.seen.empty()) << "the button acted on a refused typo";
            char shown[64] = "5";
            if (f == 0) real->format(shown);
            if (f == 1) kept->format(shown);
            EXPECT_STREQ(texts[f]->value(), shown);
            // A good value typed and pressed at once is the one the button reads.
            dialogs.alerts.clear();
            ASSERT_TRUE(typeOver(window, texts[f], goods[f]));
            shortcut();
            EXPECT_TRUE(dialogs.alerts.empty()) << dialogs.alerts.front();
            if (enter && f == 2) {
                // A spinner's Enter is its own: it takes the text, and no button acts.
                EXPECT_TRUE(press.seen.empty());
                EXPECT_EQ(spinner->value(), taken[f]);
                continue;
            }
            ASSERT_EQ(press.seen.size(), 3u);
            EXPECT_DOUBLE_EQ(press.seen[static_cast<std::size_t>(f)], taken[f]);
        }
    }
    delete window;
    setDialogLayer(nullptr);
}

class FileChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        setDialogLayer(nullptr);
        useStandardFileBrowser = true;
        dir_ = std::filesystem::canonical(std::filesystem::temp_directory_path()) /
               ("kx_chooser_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_ / "sub.d");
        for (const char* name : {"ribo.hed", "ribo.img", "sub.d/file"}) std::ofstream(dir_ / name) << "x";
        iCWD = dir_.string() + "/";
    }
    void TearDown() override {
        iCWD.clear();
        std::filesystem::remove_all(dir_);
    }
    // Answers the chooser once it is shown: the given name, then closes it as the OK button does.
    static void answerWith(const std::string& path) {
        answer() = path;
        Fl::add_timeout(0.01, answerTimer);
    }
    static std::string& answer() {
        static std::string text;
        return text;
    }
    static void answerTimer(void*) {
        Fl_File_Chooser* chooser = shownFileChooser();
        if (!chooser) return Fl::repeat_timeout(0.01, answerTimer);
        chooser->value(answer().c_str());
        chooser->hide();
    }
    std::filesystem::path dir_;
};

TEST_F(FileChooserTest, ANameInTheWorkingDirectoryComesBackBare) {
    const struct {
        std::string chosen;
        bool cut;
        std::string expected;
    } cases[] = {
        {dir_.string() + "/ribo.hed", false, "ribo.hed"},
        {dir_.string() + "/ribo.hed", true, "ribo"},
        {dir_.string() + "/sub.d/file", true, dir_.string() + "/sub.d/file"},
    };
    for (const auto& c : cases) {
        answerWith(c.chosen);
        KorvexFileBrowser chooser(dir_.string(), "Pick", "Image files", "", "*.{hed,img}", 0, c.cut, false, "");
        EXPECT_EQ(chooser.count, 1) << c.chosen;
        EXPECT_EQ(chooser.name, c.expected) << c.chosen;
        EXPECT_EQ(chooser.filter, "Image files (*.{hed,img})\tKORVEX files (*.{hed,img})");
    }
}

TEST_F(FileChooserTest, ASaveChooserProposesTheName) {
    static std::string proposed;
    Fl::add_timeout(0.01, [](void*) {
        Fl_File_Chooser* chooser = shownFileChooser();
        ASSERT_NE(chooser, nullptr);
        proposed = chooser->value() ? chooser->value() : "";
        chooser->value("");   // cleared: nothing chosen
        chooser->hide();
    });
    KorvexFileBrowser chooser(dir_.string(), "Save", "Log files", "", "*.log", 4, false, false, "page.log");
    EXPECT_EQ(chooser.count, 0);
    EXPECT_TRUE(chooser.name.empty());
    EXPECT_EQ(std::filesystem::path(proposed).filename(), "page.log");
}

TEST(TextEditorTest, ReadOnlyTakesNoTyping) {
    Fl_Double_Window window(100, 100, 300, 200, "editor");
    TextEditor editor(10, 10, 280, 180);
    Fl_Text_Buffer buffer;
    editor.buffer(&buffer);
    window.end();
    window.show();
    editor.take_focus();
    settle();
    editor.readOnly(true);
    EXPECT_EQ(editor.color(), 49U);
    typeText(&window, "ab");
    EXPECT_EQ(buffer.length(), 0);
    editor.readOnly(false);
    EXPECT_EQ(editor.color(), 7U);
    typeText(&window, "ab");
    EXPECT_EQ(buffer.length(), 2);
    editor.buffer(nullptr);
}

}  // namespace

#include "shell/continue_window.h"
#include "shell/main_window.h"
#include "shell/page_menu.h"

TEST(PlainKeys, ALabelLetterTakesAltWithItInEveryWindowOfOurs) {
    // Stray typing with no field focused must not act as the bottom bar's "&Exit", "&Display", …
    const std::vector<std::pair<const char*, std::function<Fl_Double_Window*()>>> windows = {
        {"main window", [] { return new mainWindowClass(300, 120, "main"); }},
        {"page menu", [] { return new menuWindowClass(300, 120, "menu"); }},
        {"how to continue", [] { return new continueWindowClass(300, 120, "continue"); }},
    };
    for (const auto& [what, make] : windows) {
        SCOPED_TRACE(what);
        Fl_Double_Window* window = make();
        window->begin();
        int pressed = 0;
        auto* exit = new Fl_Button(10, 10, 100, 25, "&Exit");
        exit->callback([](Fl_Widget*, void* n) { ++*static_cast<int*>(n); }, &pressed);
        window->end();
        window->show();
        settle();
        Fl::focus(nullptr);
        for (const char* key : {"e", "E", " "}) pressKey(window, key[0], key);
        settle();
        EXPECT_EQ(pressed, 0);
        Fl::e_state = FL_ALT;
        pressKey(window, 'e', "e");
        Fl::e_state = 0;
        settle();
        EXPECT_EQ(pressed, 1);
        delete window;
        settle();
    }
}

// The fitting keeps the sizes it lowered by the widget's address: a field deleted while lowered
// must not lend its built size to a new field made at the same address (each is made here in one
// buffer, as the allocator often does of its own).
TEST(LabelFitting, AFieldMadeWhereALoweredOneWasDeletedKeepsItsOwnSize) {
    Fl_Double_Window window(300, 100, "fitting");
    alignas(Fl_Value_Input) unsigned char storage[sizeof(Fl_Value_Input)];
    window.begin();
    auto* first = new (storage) Fl_Value_Input(10, 10, 40, 25);
    window.end();
    first->textsize(18);
    first->value(12345.678);
    window.show();
    ASSERT_TRUE(waitDrawn(&window));
    fitLabelsToBoxes(&window);
    const int lowered = first->textsize();
    ASSERT_LT(lowered, 18);
    first->~Fl_Value_Input();   // gone while lowered, its size never given back

    window.begin();
    auto* second = new (storage) Fl_Value_Input(10, 10, 200, 25);
    window.end();
    second->textsize(lowered);  // built at the size the first was lowered to
    second->value(1.5);
    refitLabelsToBoxes(&window);
    EXPECT_EQ(second->textsize(), lowered);
    second->~Fl_Value_Input();
}

// A label on the right of a field keeps within the frame of its pane when the field lies in plain
// groups in front of that frame (a pane's frame is a box of its own, not the pane's box).
TEST(LabelFitting, ARightLabelKeepsToTheFrameBehindItsGroups) {
    Fl_Double_Window window(600, 100, "fitting");
    auto* pane = new Fl_Group(0, 0, 300, 100);
    auto* frame = new Fl_Box(0, 0, 300, 100);
    frame->box(FL_DOWN_BOX);
    auto* block = new Fl_Group(5, 10, 290, 40);
    auto* field = new Fl_Input(5, 10, 150, 25, "Class averages after remove");
    field->align(FL_ALIGN_RIGHT);
    field->labelsize(18);
    block->end();
    pane->end();
    window.end();
    window.show();
    ASSERT_TRUE(waitDrawn(&window));
    fl_font(field->labelfont(), 18);
    ASSERT_GT(field->x() + field->w() + 3 + fl_width(field->label()), frame->x() + frame->w());
    fitLabelsToBoxes(&window);
    fl_font(field->labelfont(), field->labelsize());
    EXPECT_LT(field->labelsize(), 18);
    EXPECT_LE(field->x() + field->w() + 3 + fl_width(field->label()), frame->x() + frame->w() - Fl::box_dx(frame->box()));
}

// A whole-number text field: a typo left with Tab, ended with Enter or followed by a shortcut is
// refused by the field's name, the text it held comes back and nothing acts on it; a good number
// (or an empty text, which the page checks itself) is taken and passed on once.
TEST(NumberTexts, AWholeNumberTextFieldRefusesATypoByName) {
    RecordingDialogs dialogs;
    setDialogLayer(&dialogs);
    auto* window = new Fl_Double_Window(100, 100, 420, 100, "whole numbers");
    new Fl_Box(10, 10, 120, 25, "Alignment number");
    auto* field = new CheckedIntInput(140, 10, 100, 25);
    field->when(FL_WHEN_RELEASE | FL_WHEN_ENTER_KEY);
    std::vector<std::string> passed;
    field->callback([](Fl_Widget* w, void* seen) { static_cast<std::vector<std::string>*>(seen)->push_back(static_cast<Fl_Input*>(w)->value()); },
                    &passed);
    int pressed = 0;
    auto* run = new Fl_Button(300, 10, 100, 25, "&Run");
    run->callback([](Fl_Widget*, void* count) { ++*static_cast<int*>(count); }, &pressed);
    window->end();
    window->show();
    settle();
    const auto leave = [&](int how) {
        if (how == 0) pressKey(window, FL_Tab);
        else if (how == 1) pressKey(window, FL_Enter);
        else pressWith(window, FL_ALT, 'r', "r");
        settle();
    };
    for (int how : {0, 1, 2}) {
        for (const char* typo : {"1..5", "2,5", "1e", "-3", "--3", " 1 5", "0x10", "2.5"}) {
            SCOPED_TRACE(std::string(typo) + " " + std::to_string(how));
            field->value("7");
            dialogs.alerts.clear();
            passed.clear();
            pressed = 0;
            ASSERT_TRUE(typeOver(window, field, typo));
            leave(how);
            EXPECT_STREQ(field->value(), "7");
            ASSERT_EQ(dialogs.alerts.size(), 1u);
            EXPECT_EQ(dialogs.alerts[0], std::string("Alignment number: \"") + typo +
                                             "\" is not a whole number of 0 or more.\nThe field keeps its value 7.");
            EXPECT_TRUE(passed.empty());
            EXPECT_EQ(pressed, 0);
            if (how == 2) click(run);   // the field left by the mouse: its text is the kept one
        }
    }
    // Good texts: taken as typed and passed on once; a shortcut then acts on them.
    for (const char* good : {"12", "+4", ""}) {
        SCOPED_TRACE(good);
        dialogs.alerts.clear();
        passed.clear();
        pressed = 0;
        ASSERT_TRUE(typeOver(window, field, good));
        leave(2);
        EXPECT_STREQ(field->value(), good);
        EXPECT_TRUE(dialogs.alerts.empty()) << dialogs.alerts.front();
        EXPECT_EQ(pressed, 1);
        click(run);
        settle();
        EXPECT_EQ(passed, std::vector<std::string>{good});
    }
    // A run that reads its fields checks the one still being typed into first: the text it held
    // when the editing began comes back (a "3" typed on the way was never taken).
    ASSERT_TRUE(typeOver(window, field, "3"));
    ASSERT_TRUE(typeOver(window, field, "3,5"));
    dialogs.alerts.clear();
    runPendingFieldChecks();
    EXPECT_STREQ(field->value(), "");
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0], "Alignment number: \"3,5\" is not a whole number of 0 or more.\nThe field is left empty.");
    delete window;
    setDialogLayer(nullptr);
}
