// The command page's file choosers let the window's events in while the user looks for a file: a
// question pass asked for just before (a field left by the click on Browse) runs meanwhile and
// builds the rows anew, the row of the pressed Browse with them. The chosen name still becomes the
// question's answer, and nothing reads the row that went. Built in the sanitizer build too.
#include "win_run_fixture.h"

#include <functional>

namespace {

using namespace runpage;

// A chooser that, as the toolkit's own, turns the window's events until the user has chosen.
class LookingChooser : public RunDialogs {
public:
    std::function<bool()> chosenWhen;   // the user picks once this holds (or after 10 seconds)
    std::vector<std::string> picked;
    std::vector<std::string> chooseFiles(const FileChooserRequest& request) override {
        choosers.push_back(request);
        waitFor(chosenWhen, 10);
        return picked;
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
