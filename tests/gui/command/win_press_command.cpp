// The command page's file choosers and message windows let the window's events in while the user
// looks or reads: a question pass asked for just before (a field left by the click on Browse) runs
// meanwhile and builds the rows anew, the row of the pressed Browse with them; the conversion
// window closed by the window manager while its pass waits goes only once the pass is done, not
// under the message its print-out brought. Built in the sanitizer build too.
#include "win_run_fixture.h"

#include <FL/x.H>

#include <functional>

namespace {

using namespace runpage;

// A chooser and a message window that, as the toolkit's own, turn the window's events until the
// user has chosen or read.
class LookingChooser : public RunDialogs {
public:
    std::function<bool()> chosenWhen;   // the user picks once this holds (or after 10 seconds)
    std::vector<std::string> picked;
    std::function<bool()> readWhen = [] { return true; };   // the user closes a message then
    double reading = 0;   // (or after this many seconds)
    std::vector<std::string> chooseFiles(const FileChooserRequest& request) override {
        choosers.push_back(request);
        waitFor(chosenWhen, 10);
        return picked;
    }
    void message(const std::string& title, const std::string& text, bool courier) override {
        RunDialogs::message(title, text, courier);
        waitFor(readWhen, reading);
    }
};

Fl_Widget* labelled(Fl_Group* group, const char* label) {
    for (int i = 0; group && i < group->children(); ++i) {
        Fl_Widget* w = group->child(i);
        if (w->label() && std::string(w->label()) == label) return w;
        if (Fl_Widget* inner = labelled(w->as_group(), label)) return inner;
    }
    return nullptr;
}

}  // namespace

TEST_F(RunPageTest, ABrowseWhoseRowIsBuiltAnewMeanwhileStoresTheChosenName) {
    ASSERT_TRUE(pass());
    questionStruct *file = nullptr, *text = nullptr;
    for (const auto& r : page_->passRecords()) {
        if (r->fileInput) file = r.get();
        else if (!r->fields.empty()) text = r.get();
    }
    ASSERT_TRUE(file && text);
    Fl_Widget* browse = labelled(file->fileInput->parent()->parent(), "Browse");
    ASSERT_NE(browse, nullptr);
    auto* title = dynamic_cast<Fl_Input*>(text->fields.front());
    ASSERT_NE(title, nullptr);
    const std::size_t passesBefore = transcript().size();

    LookingChooser chooser;
    chooser.picked = {work_ + "/picked.hed"};
    // (the new rows' records may take the old ones' addresses: the pass is seen in its transcript)
    chooser.chosenWhen = [&] { return transcript().size() > passesBefore && !page_->repeatPending() && page_->preparedRun(); };
    setDialogLayer(&chooser);
    // A new title typed, then Browse clicked: the title's field is left, its pass asked for.
    ASSERT_TRUE(typeOver(window_, title, "changed"));
    clickThroughWindow(browse);
    setDialogLayer(&dialogs_);
    ASSERT_EQ(chooser.choosers.size(), 1u);
    EXPECT_GT(transcript().size(), passesBefore);   // the pass ran while the chooser was open
    // The chosen name is the question's stored answer, and a pass shows it.
    EXPECT_NE(slurp("_rec.dff").find("OUT: picked\n"), std::string::npos) << slurp("_rec.dff");
    EXPECT_NE(slurp("_rec.dff").find("TEXT: changed\n"), std::string::npos) << slurp("_rec.dff");
    ASSERT_TRUE(waitFor([&] { return !page_->repeatPending() && page_->preparedRun(); }, 60));
    EXPECT_TRUE(chooser.alerts.empty() && dialogs_.alerts.empty());
}

TEST_F(RunPageTest, TheConversionWindowClosedWhileItsPassWaitsGoesOnceThePassIsDone) {
    // The pass program: held until "go" once "hold" is there; its records bring a warning.
    program("fx2fx", "fx2fx",
            "if [ -f \"$KORVEX_ROOT/hold\" ]; then : > \"$KORVEX_ROOT/started\";"
            " while [ ! -f \"$KORVEX_ROOT/go\" ]; do sleep 0.05; done; fi\n"
            "cat \"$KORVEX_ROOT/records.txt\"\n");
    write("search_FX2FX", " FX2FX fx2fx fx2fx\n");
    write("records.txt", " WARNING:\n 1\n the input looks odd\n" + records("outA", "hello"));
    LookingChooser looking;
    setDialogLayer(&looking);
    KorvexConvertViaFX2FX* win = openConversionWindow("F-S-C import via FX2FX");
    ASSERT_TRUE(waitFor([&] { return win->page->preparedRun() != nullptr && !win->page->repeatPending(); }, 60));
    ASSERT_TRUE(waitFor([&] { return win->visible() && fl_xid(win) != 0; }));
    settle();
    // The next pass is held; the window manager closes the window while it waits, and the user
    // reads its warning for a while.
    write("hold", "");
    looking.messages.clear();
    looking.reading = 0.5;
    Fl_Widget_Tracker windowThere(win);
    looking.readWhen = [&] { return windowThere.deleted(); };   // (or the second the user reads)
    questionStruct* text = nullptr;
    for (const auto& r : win->page->passRecords())
        if (!r->fileInput && !r->fields.empty()) text = r.get();
    ASSERT_NE(text, nullptr);
    auto* title = dynamic_cast<Fl_Input*>(text->fields.front());
    ASSERT_TRUE(title && typeOver(win, title, "changed"));
    // The pass runs inside the event loop's turn that starts it: the close and the end of the
    // program come from timers inside its wait.
    struct WhileHeld {
        std::string root;
        KorvexConvertViaFX2FX* win;
        bool sent = false, keptWhileRunning = false;
        static void look(void* data) {
            auto* h = static_cast<WhileHeld*>(data);
            if (!fs::exists(h->root + "/started")) {
                Fl::repeat_timeout(0.02, look, data);
                return;
            }
            h->sent = sendDeleteWindow(h->win);
            Fl::add_timeout(0.3, release, data);
        }
        static void release(void* data) {
            auto* h = static_cast<WhileHeld*>(data);
            h->keptWhileRunning = korvexConvertViaFX2FX == h->win;
            std::ofstream(h->root + "/go") << "";
        }
    } held{root_, win};
    Fl::add_timeout(0.02, WhileHeld::look, &held);
    pressKey(win, FL_Tab);   // leaving the field asks for the pass
    EXPECT_TRUE(waitFor([&] { return korvexConvertViaFX2FX == nullptr; }, 20));
    Fl::remove_timeout(WhileHeld::look, &held);
    Fl::remove_timeout(WhileHeld::release, &held);
    EXPECT_TRUE(held.sent);
    EXPECT_TRUE(held.keptWhileRunning);   // kept while its program ran
    settle();
    EXPECT_EQ(looking.messages, std::vector<std::string>{"KORVEX WARNING"});
    EXPECT_EQ(KorvexKorvexConvertViaFX2FXCompletionFlag, 1);
    setDialogLayer(&dialogs_);
}
