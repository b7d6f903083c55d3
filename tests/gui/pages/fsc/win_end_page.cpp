// The End page's middle pane in a window with the closing page's right pane: pellwick run for each
// picture (800 x 600 shown as 397 x 297 in a 400 x 400 group), the papers panel taking the
// picture's place and given back, a missing picture shown as nothing, a failed run, and page 0.
#include "../../shell/win_fixture.h"
#include "../common/page_workdir.h"

#include "pages/fsc/end_page.h"
#include "shell/globals.h"
#include "shell/output_panel.h"
#include "project/papers.h"
#include "shell/pages.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Shared_Image.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Wizard.H>

#include <jpeglib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <signal.h>

#include "viewers/foreign_pictures.h"

namespace {

namespace fs = std::filesystem;
using namespace wintest;

class EndPageTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        fl_register_images();
        char stem[] = "/tmp/kx_end_page_XXXXXX";
        base = ::mkdtemp(stem);
        old = fs::current_path();
        fs::current_path(base);
        iCWD = base + "/";
        ::setenv("KORVEX_ROOT", std::getenv("KX_TEST_ROOT") ? std::getenv("KX_TEST_ROOT") : KX_INSTALL_ROOT, 1);
        ::setenv("FLTK_HOME", base.c_str(), 1);
        // The panes on the wizard's current page, as korvex_gui holds them: while a program runs,
        // the runner's event filter keeps presses on the page from any widget but its stopper.
        window = new Fl_Double_Window(1000, 600, "end page");
        wizard = new Fl_Wizard(0, 0, 1000, 600);
        for (int n = 0; n < 25; ++n) (new Fl_Group(0, 0, 1000, 600))->end();
        auto* page = new Fl_Group(0, 0, 1000, 600);
        middle = static_cast<KorvexFinalMiddle*>(makeFinalMiddle(435, 55, 320, 240));
        panel = new KorvexOutput(15, 300, 400, 280);
        right = new Fl_Group(500, 100, 404, 404);
        right->box(FL_DOWN_BOX);
        display = new Fl_Group(502, 102, 400, 400);
        display->end();
        right->end();
        page->end();
        wizard->end();
        wizard->value(page);
        window->end();
        iWizard = wizard;
        theEndMiddleBox = middle;
        theEndRightBox = right;
        outputDisplay[25] = panel;
        WizardChild = 25;
        window->show();
        settle();
        std::vector<unsigned char> rgb(800 * 600 * 3, 200);
        ASSERT_EQ(write_jpeg((base + "/frustration.jpg").c_str(), rgb.data(), 800, 600), 1);
    }
    void TearDown() override {
        theEndMiddleBox = theEndRightBox = nullptr;
        outputDisplay[25] = nullptr;
        WizardChild = 0;
        iWizard = nullptr;
        delete window;
        settle();
        ::unsetenv("FLTK_HOME");
        fs::current_path(old);
        fs::remove_all(base);
        iCWD.clear();
        DialogTest::TearDown();
    }
    KorvexFinalImageBox* picture() const {
        for (int i = 0; i < display->children(); ++i)
            if (auto* b = dynamic_cast<KorvexFinalImageBox*>(display->child(i))) return b;
        return nullptr;
    }
    std::string transcript() const {
        std::ifstream in(base + "/.standin_pellwick.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string base;
    fs::path old;
    Fl_Double_Window* window = nullptr;
    Fl_Wizard* wizard = nullptr;
    KorvexFinalMiddle* middle = nullptr;
    KorvexOutput* panel = nullptr;
    Fl_Group* right = nullptr;
    Fl_Group* display = nullptr;
};

TEST_F(EndPageTest, KillShowsThePictureScaledWithItsQuotation) {
    clickThroughWindow(middle->killButton);
    EXPECT_NE(transcript().find("OPTION: KILL\n"), std::string::npos) << transcript();
    EXPECT_NE(transcript().find("@EXIT: 0"), std::string::npos);
    KorvexFinalImageBox* box = picture();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->image(), nullptr);
    EXPECT_EQ(box->image()->w(), 397);
    EXPECT_EQ(box->image()->h(), 297);
    ASSERT_NE(display->tooltip(), nullptr);
    EXPECT_NE(std::string(display->tooltip()).find("so you may as well do what you want."), std::string::npos);
    EXPECT_TRUE(dialogs_.alerts.empty());

    // no smile.jpg: pellwick runs, nothing is shown, nothing is said
    clickThroughWindow(middle->smileButton);
    EXPECT_NE(transcript().find("OPTION: SMILE\n"), std::string::npos);
    EXPECT_EQ(picture(), nullptr);
    EXPECT_TRUE(dialogs_.alerts.empty());
}

TEST_F(EndPageTest, APaperPanelReplacesThePictureAndLeavesForTheNextRun) {
    clickThroughWindow(middle->killButton);
    ASSERT_NE(picture(), nullptr);
    clickThroughWindow(middle->paperButton);
    EXPECT_EQ(picture(), nullptr);
    ASSERT_NE(korvexPaperBox, nullptr);
    EXPECT_EQ(korvexPaperBox->parent(), display);
    clickThroughWindow(middle->killButton);
    EXPECT_NE(korvexPaperBox->parent(), display);   // taken out, not deleted
    EXPECT_NE(picture(), nullptr);
    delete korvexPaperBox;
}

// An empty Papers folder: the pane says where no paper was found instead of staying grey.
TEST_F(EndPageTest, WithoutPapersThePaneSaysWhereNoneWasFound) {
    fs::create_directory(base + "/Papers");
    click(middle->paperButton);
    settle();
    std::string shown;
    for (int i = 0; i < display->children(); ++i)
        if (display->child(i)->visible() && display->child(i)->label() != nullptr) shown += display->child(i)->label();
    EXPECT_EQ(shown.rfind("No papers found in\n" + base + "/Papers", 0), 0u) << shown;
    delete korvexPaperBox;
}

TEST_F(EndPageTest, AFailedRunShowsNothingAndPageZeroDoesNothing) {
    std::ofstream(base + "/.standin_pellwick.ctl") << "ERROR: no smile today\n";
    clickThroughWindow(middle->killButton);
    EXPECT_EQ(picture(), nullptr);
    std::ofstream(base + "/.standin_pellwick.ctl", std::ios::trunc) << "";
    WizardChild = 0;
    outputDisplay[0] = panel;
    const std::string before = transcript();
    clickThroughWindow(middle->killButton);
    EXPECT_EQ(transcript(), before);
    EXPECT_EQ(picture(), nullptr);
    outputDisplay[0] = nullptr;
}

// While pellwick runs, a second press of the button that started it aborts the run: pellwick and
// the process it started end, the print-out says so, and nothing is shown.
TEST_F(EndPageTest, ASecondPressAbortsTheRunAndItsChildren) {
    std::ofstream(base + "/.standin_pellwick.ctl") << "WAIT: 20\nCHILD: 30\n";
    struct Press {
        KorvexFinalMiddle* middle = nullptr;
        bool pressed = false;
        static void again(void* data) {
            auto* p = static_cast<Press*>(data);
            // forked is not yet started: wait for pellwick's run in its transcript
            if (childPID[25] == 0 || pagetest::standinRunCount("pellwick") == 0) {
                Fl::repeat_timeout(0.05, again, data);
                return;
            }
            clickThroughWindow(p->middle->killButton);
            p->pressed = true;
        }
    } press;
    press.middle = middle;
    Fl::add_timeout(0.05, Press::again, &press);
    const auto start = std::chrono::steady_clock::now();
    clickThroughWindow(middle->killButton);
    Fl::remove_timeout(Press::again, &press);
    EXPECT_TRUE(press.pressed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << "pellwick ran to its end";
    EXPECT_EQ(childPID[25], 0);
    char* text = panel->buffer()->text();
    EXPECT_NE(std::string(text).find("P R O C E S S   A B O R T E D"), std::string::npos) << text;
    std::free(text);
    EXPECT_EQ(picture(), nullptr);
    EXPECT_EQ(pagetest::standinRunCount("pellwick"), 1);
    for (const auto& run : pagetest::standinRuns("pellwick"))
        for (const std::string& pid : run.eventValues("CHILD"))
            EXPECT_TRUE(waitFor([&] { return ::kill(std::stoi(pid), 0) != 0; }, 10)) << "child " << pid << " left";
}

}  // namespace
