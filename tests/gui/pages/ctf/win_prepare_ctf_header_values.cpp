// The windows that complete missing microscope values: their sizes, titles and focused rows, the
// store into every record through Store, Cancel with its answers, and the window manager's close.
#include "../../shell/win_fixture.h"
#include "../../shell/win_label_fit.h"
#include "../../viewers/pair_fixture.h"

#include "pages/ctf/required_header_windows.h"
#include "store/project_file.h"
#include "shell/globals.h"
#include "viewers/file_fields.h"
#include "shell/widgets.h"

#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Value_Input.H>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using pair_fixture::PairSpec;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

float storedReal(const std::string& bytes, std::size_t at) {
    float v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// A number typed over a field of a window as a user types it, the field left with Tab.
void typeValue(Fl_Window* win, Fl_Value_Input* field, const std::string& text) {
    ASSERT_TRUE(typeOver(win, &field->input, text));
    pressKey(win, FL_Tab);
    settle();
    EXPECT_EQ(field->value(), std::stod(text));
}

// Timeouts that drive the CTF-correction window while its check waits.
void storeAngle(void* step) {
    auto* win = correctCTFRequiredValuesWindow;
    if (win == nullptr || !win->shown()) return Fl::repeat_timeout(0.05, storeAngle, step);
    EXPECT_EQ(win->h(), 470);
    EXPECT_STREQ(win->tooltip(), "Specify missing header values");
    EXPECT_TRUE(win->defocusAngleGroup->visible());
    EXPECT_EQ(Fl::focus(), &win->defocusAngleInput->input);
    typeValue(win, win->defocusAngleInput, "30");
    clickThroughWindow(win->storeButton);
    *static_cast<int*>(step) = 1;
}

void dismissCancel(void*) {
    auto* win = correctCTFRequiredValuesWindow;
    if (win == nullptr || !win->shown()) return Fl::repeat_timeout(0.05, dismissCancel, nullptr);
    EXPECT_EQ(win->h(), 395);
    clickThroughWindow(win->cancelButton);
}

class RequiredValuesWindows : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        old = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "kx_ctf_values_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::current_path(dir);
        page = new Fl_Double_Window(600, 200, "page");
        field = new KorvexInpFile(10, 10, 500, false, false, false);
        page->end();
        page->show();
        settle();
    }
    void TearDown() override {
        for (Fl_Window* w : {static_cast<Fl_Window*>(prepareCTFRequiredValuesWindow),
                             static_cast<Fl_Window*>(correctCTFRequiredValuesWindow)})
            if (w != nullptr) delete w;
        delete page;
        settle();
        fs::current_path(old);
        fs::remove_all(dir);
        DialogTest::TearDown();
    }
    // Micrographs of `count` records whose record 1 has the voltage and defocus given.
    void micrographs(const char* base, int count, float voltage, float defocus1 = 0, float defocus2 = 0) {
        PairSpec s;
        s.count = count;
        s.words = {{101, pair_fixture::realBits(voltage)}, {102, pair_fixture::realBits(2.7f)},
                   {103, pair_fixture::realBits(3.4f)},  {123, pair_fixture::realBits(1.1f)},
                   {124, pair_fixture::realBits(100.f)}, {25, pair_fixture::realBits(defocus1)},
                   {26, pair_fixture::realBits(defocus2)}};
        pair_fixture::writePair(base, s);
    }
    fs::path old, dir;
    Fl_Double_Window* page = nullptr;
    KorvexInpFile* field = nullptr;
};

}  // namespace

TEST_F(RequiredValuesWindows, PrepareWindowStoresEveryRecordAndLetsTheNextRunGo) {
    micrographs("mics", 5, 0);
    field->text("mics");
    const std::string before = slurp("mics.hed");
    EXPECT_FALSE(KorvexPrepareCTFCorrectionInputFileCheckRequiredHeaderValues(field));
    auto* win = prepareCTFRequiredValuesWindow;
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(waitDrawn(win));
    EXPECT_EQ(win->w(), 400);
    EXPECT_EQ(win->h(), 410);
    EXPECT_STREQ(win->label(), "Add missing header values");
    EXPECT_STREQ(win->tooltip(), "Specify missing header values.");
    EXPECT_TRUE(win->modal());
    EXPECT_EQ(Fl::focus(), &win->voltageInput->input);
    EXPECT_EQ(win->sphericalAberrationInput->value(), 2.7f);
    EXPECT_TRUE(cutLabels(win, win->w(), win->h()).empty());

    // Store with the voltage still 0: refused, the window stays.
    clickThroughWindow(win->storeButton);
    ASSERT_EQ(dialogs_.alerts.size(), 1u);
    EXPECT_EQ(dialogs_.alerts[0], "Please fill all required values");
    EXPECT_EQ(slurp("mics.hed"), before);
    typeValue(win, win->voltageInput, "300");
    Fl_Widget_Tracker tracker(win);
    clickThroughWindow(win->storeButton);
    ASSERT_TRUE(waitFor([&] { return tracker.deleted(); }));
    const std::string after = slurp("mics.hed");
    std::string expected = before;
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(storedReal(after, (k - 1) * 1024 + 400), 300000.0f) << k;
        std::memcpy(expected.data() + (k - 1) * 1024 + 400, after.data() + (k - 1) * 1024 + 400, 4);
    }
    EXPECT_TRUE(after == expected);
    // The field read the new record: the next press runs.
    EXPECT_TRUE(KorvexPrepareCTFCorrectionInputFileCheckRequiredHeaderValues(field));
}

// Enter in a value field presses "Store header values" (the window's Return button): a typo still
// in the field is refused by name and nothing is stored, the window stays open; a good value typed
// and stored with Enter at once is the one written.
TEST_F(RequiredValuesWindows, EnterInAFieldStoresNoTypo) {
    micrographs("mics", 3, 0);
    field->text("mics");
    const std::string before = slurp("mics.hed");
    EXPECT_FALSE(KorvexPrepareCTFCorrectionInputFileCheckRequiredHeaderValues(field));
    auto* win = prepareCTFRequiredValuesWindow;
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(waitDrawn(win));
    ASSERT_TRUE(typeOver(win, &win->voltageInput->input, "300"));
    pressKey(win, FL_Tab);
    settle();
    Fl_Widget_Tracker tracker(win);
    ASSERT_TRUE(typeOver(win, &win->sphericalAberrationInput->input, "2,9"));
    pressKey(win, FL_Enter);
    settle();
    ASSERT_FALSE(tracker.deleted()) << "the typo was stored";
    ASSERT_EQ(dialogs_.alerts.size(), 1u) << dialogs_.alerts.back();
    EXPECT_EQ(dialogs_.alerts[0].rfind("Spherical aberration (mm): \"2,9\" is not", 0), 0u) << dialogs_.alerts[0];
    EXPECT_TRUE(win->shown());
    EXPECT_TRUE(slurp("mics.hed") == before);
    ASSERT_TRUE(typeOver(win, &win->sphericalAberrationInput->input, "2.9"));
    pressKey(win, FL_Enter);
    ASSERT_TRUE(waitFor([&] { return tracker.deleted(); }));
    EXPECT_EQ(dialogs_.alerts.size(), 1u) << dialogs_.alerts.back();
    const std::string after = slurp("mics.hed");
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(storedReal(after, (k - 1) * 1024 + 400), 300000.0f) << k;
        EXPECT_EQ(storedReal(after, (k - 1) * 1024 + 404), 2.9f) << k;
    }
}

// A run pressed with the pointer at the screen's lower right corner: the window opens whole on
// the screen, names the file, fills in the values the project's micrographs hold, and once they
// are stored the run the user pressed goes on.
TEST_F(RequiredValuesWindows, TheWindowNamesTheFileTakesTheProjectsValuesAndTheRunGoesOn) {
    micrographs("import", 2, 300000);                 // the project page stored its values here
    micrographs("prepared", 3, 0);                    // a later page's output without the voltage
    std::ofstream(".korvex_project_t") << "0030_MICROGRAPH_INPUT: import\n";
    const std::string savedProject = projectFile;
    projectFile = ".korvex_project_t";
    field->text("prepared");
    int pressed = 0;
    auto* run = new Fl_Button(10, 60, 80, 25, "Run");   // the page's run button, the page owns it
    page->add(run);
    run->callback([](Fl_Widget*, void* n) { ++*static_cast<int*>(n); }, &pressed);
    Fl::e_x_root = screenWidth() - 3;
    Fl::e_y_root = screenHeight() - 3;
    EXPECT_FALSE(KorvexPrepareCTFCorrectionInputFileCheckRequiredHeaderValues(field, run));
    auto* win = prepareCTFRequiredValuesWindow;
    ASSERT_NE(win, nullptr);
    ASSERT_TRUE(waitDrawn(win));
    EXPECT_GE(win->x(), 0);
    EXPECT_GE(win->y(), 0);
    EXPECT_LE(win->x() + win->w(), screenWidth());
    EXPECT_LE(win->y() + win->h(), screenHeight());
    const std::string heading = win->child(0)->label();
    EXPECT_NE(heading.find("prepared.hed"), std::string::npos) << heading;
    EXPECT_NE(heading.find("found in the project (import)"), std::string::npos) << heading;
    EXPECT_EQ(win->voltageInput->value(), 300);       // from the project's micrographs
    EXPECT_FLOAT_EQ(static_cast<float>(win->pixelSizeInput->value()), 1.1f);
    EXPECT_TRUE(cutLabels(win, win->w(), win->h()).empty());
    Fl_Widget_Tracker tracker(win);
    click(win->storeButton);
    ASSERT_TRUE(waitFor([&] { return tracker.deleted() && pressed == 1; }));
    EXPECT_EQ(storedReal(slurp("prepared.hed"), 2 * 1024 + 400), 300000.0f);
    EXPECT_TRUE(KorvexPrepareCTFCorrectionInputFileCheckRequiredHeaderValues(field));
    // Cancel presses nothing.
    micrographs("prepared2", 1, 0);
    field->text("prepared2");
    EXPECT_FALSE(KorvexPrepareCTFCorrectionInputFileCheckRequiredHeaderValues(field, run));
    win = prepareCTFRequiredValuesWindow;
    ASSERT_NE(win, nullptr);
    dialogs_.answers = {1};
    Fl_Widget_Tracker second(win);
    click(win->cancelButton);
    ASSERT_TRUE(waitFor([&] { return second.deleted(); }));
    settle();
    EXPECT_EQ(pressed, 1);
    projectFile = savedProject;
}

TEST_F(RequiredValuesWindows, WhichInputsAreChecked) {
    micrographs("mics", 2, 0);
    for (const char* text : {"mics.mrc", "", "absent"}) {
        field->text(text);
        EXPECT_TRUE(KorvexPrepareCTFCorrectionInputFileCheckRequiredHeaderValues(field)) << text;
        EXPECT_EQ(prepareCTFRequiredValuesWindow, nullptr) << text;
    }
    field->text("mics.img");   // no longer passes unchecked
    EXPECT_FALSE(KorvexPrepareCTFCorrectionInputFileCheckRequiredHeaderValues(field));
    EXPECT_NE(prepareCTFRequiredValuesWindow, nullptr);
}

TEST_F(RequiredValuesWindows, CancelAnswersAndTheWindowManagersClose) {
    micrographs("mics", 2, 0);
    field->text("mics.hed");
    const std::string before = slurp("mics.hed");
    ASSERT_FALSE(KorvexPrepareCTFCorrectionInputFileCheckRequiredHeaderValues(field));
    auto* win = prepareCTFRequiredValuesWindow;
    ASSERT_TRUE(waitDrawn(win));
    // "No" keeps everything; a close request with the voltage missing is refused.
    dialogs_.answers = {2};
    clickThroughWindow(win->cancelButton);
    EXPECT_EQ(dialogs_.questions.at(0).message,
              "Do you really want to cancel?\n\nClick \"YES\" to cancel and enter a new input file.\n"
              "Click \"NO\" and continue entering the required values to be stored.\n");
    EXPECT_EQ(prepareCTFRequiredValuesWindow, win);
    ASSERT_TRUE(sendDeleteWindow(win));
    ASSERT_TRUE(waitFor([&] { return dialogs_.alerts.size() == 1; }));
    EXPECT_EQ(dialogs_.alerts[0],
              "Please fill all required values.\nThen use the \"Store header values\" button to close this window.");
    EXPECT_TRUE(win->shown());
    // All filled: the close request closes without writing.
    typeValue(win, win->voltageInput, "200");
    Fl_Widget_Tracker tracker(win);
    ASSERT_TRUE(sendDeleteWindow(win));
    ASSERT_TRUE(waitFor([&] { return tracker.deleted(); }));
    EXPECT_EQ(slurp("mics.hed"), before);
    EXPECT_EQ(field->text(), "mics.hed");
    // "Yes" empties the field.
    ASSERT_FALSE(KorvexPrepareCTFCorrectionInputFileCheckRequiredHeaderValues(field));
    win = prepareCTFRequiredValuesWindow;
    Fl_Widget_Tracker second(win);
    dialogs_.answers = {1};
    clickThroughWindow(win->cancelButton);
    ASSERT_TRUE(waitFor([&] { return second.deleted(); }));
    EXPECT_EQ(field->text(), "");
}

TEST_F(RequiredValuesWindows, RefusedHeaderStaysAndTheWindowOpen) {
    // A VAX record 1: the store is refused with the file's name, nothing changes.
    PairSpec s;
    s.count = 2;
    s.realType = kRealTypeVax;
    pair_fixture::writePair("vax", s);
    field->text("vax");
    korvexPrepareCTFCorrectionRequiredHeaderValues = {"vax.hed", 0, 2.7f, 3.4f, 1.1f, 100};
    auto* win = new KorvexPrepareCTFCorrectionRequiredHeaderValuesWindow(400, 360, "Add missing header values", field);
    prepareCTFRequiredValuesWindow = win;
    ASSERT_TRUE(waitDrawn(win));
    const std::string before = slurp("vax.hed");
    typeValue(win, win->voltageInput, "300");
    const std::size_t alerts = dialogs_.alerts.size();
    clickThroughWindow(win->storeButton);
    ASSERT_EQ(dialogs_.alerts.size(), alerts + 1);
    EXPECT_EQ(dialogs_.alerts.back(), "Cannot store values in a file of this number format: vax.hed");
    EXPECT_EQ(slurp("vax.hed"), before);
    EXPECT_TRUE(win->shown());
}

TEST_F(RequiredValuesWindows, CorrectionWindowWithDefocusWaitsForItsClose) {
    micrographs("amp", 3, 300000, 12000, 11000);   // the angle is missing for phase flipping
    field->text("amp");
    EXPECT_TRUE(KorvexCorrectCTFAmplitudeFileCheckRequiredHeaderValues("FIND_CTF", field));
    // The wait runs the event loop: the window is driven from a timeout while the check waits.
    int step = 0;
    Fl::add_timeout(0.05, storeAngle, &step);
    EXPECT_TRUE(KorvexCorrectCTFAmplitudeFileCheckRequiredHeaderValues("CTF_FLIP", field));
    EXPECT_EQ(step, 1);
    const std::string after = slurp("amp.hed");
    EXPECT_EQ(storedReal(after, 104), 30.0f);
    EXPECT_EQ(storedReal(after, 96), 12000.0f);
    // A dismissed cancel closes the window; the record still lacks the values: false.
    micrographs("amp2", 2, 0);
    field->text("amp2");
    Fl::add_timeout(0.05, dismissCancel, nullptr);
    dialogs_.answers = {0};
    EXPECT_FALSE(KorvexCorrectCTFAmplitudeFileCheckRequiredHeaderValues("FIND_CTF", field));
    EXPECT_EQ(field->text(), "amp2");
}
