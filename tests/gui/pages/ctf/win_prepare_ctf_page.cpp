// The prepare-CTF page in a window: the counters' limits from the input, runs through the pellanor
// stand-in with their answers, keys and result views (the sum with its rings, the profile with its
// markers, the galleries), Load replaying a run without pellanor, and the refusals of bad input.
#include "prepare_ctf_fixture.h"
#include "../common/shell_wizard.h"

namespace {

namespace fs = std::filesystem;
using namespace wintest;
using pair_fixture::PairSpec;
using ctftest::PrepareCTFPage;

}  // namespace

TEST_F(PrepareCTFPage, InputLimitsTheCountersAndPresetsTheClasses) {
    micrographs("two", 2);
    left->input->text("two");
    EXPECT_FALSE(middle->msaOptionsGroup->active());
    micrographs("movie", 40, 300000, 4);
    left->input->text("movie");
    EXPECT_TRUE(middle->msaOptionsGroup->active());
    for (Fl_Spinner* s : {middle->eigenImageNumberBox, middle->lastEigenImageBox, middle->nEigenImagesBox, middle->nClassesBox})
        EXPECT_EQ(s->maximum(), 10);
    EXPECT_EQ(middle->firstEigenImageBox->maximum(), 9);
    // The shipped defaults: classification on, 40 images / 20 per class.
    EXPECT_TRUE(middle->msaClassifyButton->value());
    EXPECT_FALSE(middle->msaEigenfilterButton->value());
    EXPECT_EQ(middle->nClassesBox->value(), 2);
    EXPECT_STREQ(middle->msaOnlyButton->label(), "Classify only");
    EXPECT_STREQ(middle->runAllButton->label(), "Run all");
    EXPECT_TRUE(middle->classificationGroup->visible());
    EXPECT_FALSE(middle->eigenfilterGroup->visible());
    // Switching the only option off: "Run" creates the amplitudes.
    classifyOff();
    EXPECT_STREQ(middle->runAllButton->label(), "Run");
    EXPECT_FALSE(middle->msaGroup->visible());
}

TEST_F(PrepareCTFPage, RunAllThenLoadReplaysWithoutPellanor) {
    micrographs("mics", 6);
    left->input->text("mics");
    ASSERT_TRUE(middle->msaClassifyButton->value());
    press(middle->runAllButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_STREQ(middle->runAllButton->label(), "Run all");
    auto runs = pagetest::standinAnswers("pellanor", true);
    ASSERT_EQ(runs.size(), 1u);
    const std::vector<std::string> head = {"GUI_MODE: GUI_MODE", "FILE_PREFIX: p", "PROJECT_FILE: .korvex_project_ctf",
                                           "INPUT_KIND: INDIVIDUAL_MICROGRAPHS", "MODE: DO_IT_ALL",
                                           "MSA_OPTION: CLASS_AVERAGES_OF_AMPLITUDES"};
    ASSERT_GE(runs[0].size(), head.size());
    EXPECT_EQ(std::vector<std::string>(runs[0].begin(), runs[0].begin() + 6), head);
    EXPECT_EQ(runs[0].back(), "PARALLEL: NO");

    // The page keys in order, the radii and the option for the next page.
    const std::vector<std::string> page = pagetest::pageLines(projectFile, 6);
    ASSERT_EQ(page.size(), 26u);
    for (std::size_t i = 1; i < page.size(); ++i) EXPECT_LT(page[i - 1], page[i]);
    EXPECT_EQ(page.back(), "PAGE_06_025_runButtonName: DO_IT_ALL");
    EXPECT_EQ(readProjectFile(projectFile, "0185_AMPLITUDES_MSA_INNER_RADIUS"), "0.45");
    EXPECT_EQ(readProjectFile(projectFile, "0186_AMPLITUDES_MSA_OUTER_RADIUS"), "0.9");
    EXPECT_EQ(readProjectFile(projectFile, "0210_CTF_CORRECT_INPUT_OPTION"), "AMPLITUDE_CLASS_AVERAGES");
    EXPECT_TRUE(resetInputFileName.test(7));

    // The views: the sum with red rings (a square display), the profile with red markers, the
    // eigenimages and the class averages.
    ASSERT_NE(right->sumDisplay, nullptr);
    ASSERT_TRUE(waitFor([&] { return !right->sumDisplay->loadPending(); }));
    ASSERT_TRUE(waitDrawn(window));
    EXPECT_TRUE(ringSeen(0.45)) << "the inner ring drawn over the sum";
    EXPECT_TRUE(ringSeen(0.9)) << "the outer ring drawn over the sum";
    EXPECT_FALSE(ringSeen(0.65)) << "no red between the rings";
    EXPECT_NE(right->innerMarker, nullptr);
    EXPECT_NE(right->outerMarker, nullptr);
    EXPECT_EQ(left->classAveragesFile->text(), "p_class_averages");
    EXPECT_EQ(left->eigenimagesFile->text(), "p_eigenimages");
    EXPECT_TRUE(middle->msaRunButton->active());
    EXPECT_TRUE(middle->msaOnlyButton->active());
    if (const char* shots = std::getenv("KX_SHOTS")) {   // for looking at, not compared
        ASSERT_TRUE(waitDrawn(window));
        writeWindowPicture(window, std::string(shots) + "/prepare_ctf_results.ppm");
    }
    // A ring radius change redraws the rings at once.
    ASSERT_TRUE(typeOver(window, &middle->msaRingMaskInnerBox->input, "0.3"));
    pressKey(window, FL_Tab);
    ASSERT_EQ(middle->msaRingMaskInnerBox->value(), 0.3);
    EXPECT_TRUE(ringSeen(0.3)) << "the inner ring drawn at its new radius";
    EXPECT_FALSE(ringSeen(0.6)) << "and nothing red left between the rings";
    EXPECT_FALSE(middle->msaOnlyButton->active());

    // Load through the bar's button: the run is replayed without pellanor.
    Fl_Button* barLoad = loadButton;
    loadButton = load;
    bindPageLoad(prepareCTFPageLoad());
    writeProjectFile(projectFile, "0210_CTF_CORRECT_INPUT_OPTION", "PREPARED_AMPLITUDES");
    ASSERT_TRUE(typeOver(window, &middle->msaRingMaskOuterBox->input, "0.7"));
    pressKey(window, FL_Tab);
    ASSERT_EQ(middle->msaRingMaskOuterBox->value(), 0.7);
    dialogs_.alerts.clear();
    press(load);
    EXPECT_NE(printOut().find("Successfully loaded previous results."), std::string::npos);
    // the run's own remaining low frequency (0, the default) comes back as it was, not put into a
    // range that leaves out the default
    for (const std::string& a : dialogs_.alerts) EXPECT_EQ(a.find("Remaining low frequency"), std::string::npos) << a;
    EXPECT_EQ(middle->remainingLFMicrograph->value(), 0);
    EXPECT_EQ(middle->msaRingMaskOuterBox->value(), 0.9);
    EXPECT_EQ(pagetest::standinAnswers("pellanor", true).size(), 1u);
    EXPECT_EQ(readProjectFile(projectFile, "0210_CTF_CORRECT_INPUT_OPTION"), "AMPLITUDE_CLASS_AVERAGES");
    loadButton = barLoad;
}

// The page built anew over the project, as korvex_gui started again shows it: the MSA options the
// run stored, with their fields and the big button that goes with them.
TEST_F(PrepareCTFPage, AfterARestartThePageShowsTheStoredOptions) {
    micrographs("mics", 6);
    left->input->text("mics");
    ASSERT_TRUE(middle->msaClassifyButton->value());
    press(middle->runAllButton);
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    ASSERT_EQ(pagetest::pageLines(projectFile, 6).size(), 26u);
    const std::string label = middle->runAllButton->label();
    const int eigenfilter = middle->msaEigenfilterButton->value();
    delete window;
    settle();
    // The page shown as the wizard's current page, as korvex_gui shows it.
    pagetest::ShellWizard wizard;
    iWizard->value(iWizard->child(6));
    buildWindow();
    EXPECT_EQ(middle->msaClassifyButton->value(), 1) << "the stored option shown off";
    EXPECT_EQ(middle->msaEigenfilterButton->value(), eigenfilter);
    EXPECT_EQ(middle->runAllButton->label(), label);
    EXPECT_TRUE(middle->msaRingMaskInnerBox->visible_r()) << "the MSA fields are gone";
}

TEST_F(PrepareCTFPage, CreateAmplitudesKeysAndAFailedRun) {
    micrographs("mics", 4);
    left->input->text("mics");
    classifyOff();
    press(middle->runAllButton);   // "Run": the amplitudes only
    ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_06_025_runButtonName"), "CREATE_AMPL");
    EXPECT_EQ(readProjectFile(projectFile, "0210_CTF_CORRECT_INPUT_OPTION"), "PREPARED_AMPLITUDES");
    EXPECT_TRUE(middle->msaRunButton->active());
    EXPECT_FALSE(middle->msaOnlyButton->active());
    EXPECT_EQ(right->innerMarker, nullptr) << "markers come only while an MSA option is on";
    EXPECT_EQ(right->innerRing, nullptr);
    EXPECT_EQ(left->amplitudesFile->text(), "p_amplitudes");
    ASSERT_EQ(right->middleBand->children(), 2);   // title and gallery
    EXPECT_NE(dynamic_cast<KorvexGallery*>(right->middleBand->child(1)), nullptr);
    // pellanor fails, with its error line or with a failing exit status alone: the label comes
    // back, no page key is written.
    for (const char* control : {"ERROR: broken\n", "EXIT: 2\n"}) {
        std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n";
        std::ofstream(".standin_pellanor.ctl") << control;
        press(middle->createAmplitudesButton);
        EXPECT_STREQ(middle->createAmplitudesButton->label(), "Run") << control;
        EXPECT_TRUE(pagetest::pageLines(projectFile, 6).empty()) << control;
        if (std::string(control).rfind("ERROR", 0) == 0) {
            EXPECT_NE(printOut().find("**ERROR: broken"), std::string::npos);
        }
    }
}

namespace {

// While pellanor waits: another run button, then the input emptied and Abort pressed.
struct AbortWhileWaiting {
    KorvexPrepareCTFCorrectionLeft* left = nullptr;
    KorvexPrepareCTFCorrectionMiddle* middle = nullptr;
    bool otherPressChanged = false;
    bool pressed = false;
    static void tick(void* data) {
        auto* a = static_cast<AbortWhileWaiting*>(data);
        Fl_Button* run = a->middle->createAmplitudesButton;
        // forked is not yet started: pellanor's run must be in its transcript
        if (childPID[6] == 0 || std::string(run->label()) != "Abort" || pagetest::standinRunCount("pellanor") == 0) {
            Fl::repeat_timeout(0.05, tick, data);
            return;
        }
        const std::string before = a->middle->runAllButton->label();
        clickThroughWindow(a->middle->runAllButton);
        a->otherPressChanged = before != a->middle->runAllButton->label() || childPID[6] == 0;
        a->left->input->text("");
        a->pressed = true;
        clickThroughWindow(run);
    }
};

}  // namespace

TEST_F(PrepareCTFPage, AbortWhileItWaitsWithTheInputEmptied) {
    micrographs("mics", 4);
    left->input->text("mics");
    classifyOff();
    std::ofstream(".standin_pellanor.ctl") << "WAIT: 60\n";
    AbortWhileWaiting abort{left, middle};
    Fl::add_timeout(0.05, AbortWhileWaiting::tick, &abort);
    press(middle->createAmplitudesButton);
    Fl::remove_timeout(AbortWhileWaiting::tick, &abort);
    ASSERT_TRUE(abort.pressed);
    EXPECT_FALSE(abort.otherPressChanged) << "another run button changes nothing while pellanor runs";
    EXPECT_EQ(childPID[6], 0);
    EXPECT_STREQ(middle->createAmplitudesButton->label(), "Run");
    EXPECT_TRUE(pagetest::pageLines(projectFile, 6).empty());
    EXPECT_TRUE(dialogs_.popups.empty()) << "the emptied input is not checked by the Abort press";
    const auto runs = pagetest::standinAnswers("pellanor", true);
    ASSERT_EQ(runs.size(), 1u);
}

TEST_F(PrepareCTFPage, LargeAmplitudeGalleriesAskBeforeTheirStatistics) {
    bool warned = false;
    readStatsImageHook = [&](ReadStats& stats) { warned = warned || stats.warningWindow != nullptr; };
    for (const auto& [count, question] : {std::pair{4096, false}, std::pair{4097, true}}) {
        warned = false;
        PairSpec s;
        s.width = s.height = 4;
        s.count = count;
        std::vector<double> v;
        for (int i = 0; i < 16 * count; ++i) v.push_back(i % 23);
        pair_fixture::writePair("amps", s, v);
        writeProjectFile(projectFile, "0165_MICROGRAPH_AMPLITUDES_PREPARED", "amps");
        ASSERT_TRUE(KorvexPrepareCTFCorrectionDisplayAmplitudes());
        ASSERT_EQ(right->middleBand->children(), 2);
        auto* gallery = dynamic_cast<KorvexGallery*>(right->middleBand->child(1));
        ASSERT_NE(gallery, nullptr);
        // The user's choice of the global contrast, picked from the gallery's menu.
        ASSERT_TRUE(pickMenuItem(gallery->contrastMenu, "Global Min/Max"));
        ASSERT_TRUE(waitFor([&] { return gallery->statistics != nullptr && !gallery->statisticsBusy; }, 30.0));
        EXPECT_EQ(warned, question) << count << " images";
    }
    readStatsImageHook = nullptr;
}

TEST_F(PrepareCTFPage, RefusalsBeforeAnyRun) {
    // No input: the pop-up, nothing runs.
    press(middle->runAllButton);
    ASSERT_EQ(dialogs_.popups.size(), 1u);
    EXPECT_EQ(dialogs_.popups[0].first, "\nPlease browse for files to be prepared.\n\n");
    // Missing microscope values: the window, nothing runs.
    micrographs("novolt", 4, 0);
    left->input->text("novolt");
    press(middle->createAmplitudesButton);
    EXPECT_TRUE(pagetest::standinAnswers("pellanor", true).empty());
    ASSERT_NE(prepareCTFRequiredValuesWindow, nullptr);
    delete prepareCTFRequiredValuesWindow;
    prepareCTFRequiredValuesWindow = nullptr;
    // A result key that names no pair: the view's alert.
    micrographs("mics", 4);
    left->input->text("mics");
    std::ofstream(".standin_pellanor.ctl") << "KEY: 0159_MICROGRAPH_AMPLITUDES_SUM nothing\n";
    press(middle->createAmplitudesButton);
    EXPECT_NE(std::find(dialogs_.alerts.begin(), dialogs_.alerts.end(),
                        "**ERROR, Micrograph amplitudes sum file does not exist\nnothing"),
              dialogs_.alerts.end());
}

// The whole-number counters take a whole number only: a typo typed with keys and left with Tab is
// refused by the field's name and the counter keeps its value; a good one is taken.
TEST_F(PrepareCTFPage, TheCountersRefuseATypoByName) {
    micrographs("movie", 40, 300000, 4);
    left->input->text("movie");
    click(left->mpiParallelisation);
    click(middle->coarsenAmplitudesButton);
    settle();
    const std::pair<Fl_Spinner*, const char*> counters[] = {
        {left->mpiNodes, "Number of nodes"},
        {middle->coaAmplSumBox, "Summing parameter"},
        {middle->eigenImageNumberBox, "Number of eigenimages"},
        {middle->iterationNumberBox, "Number of iterations"},
    };
    for (const auto& [counter, name] : counters) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(counter->visible_r() && counter->active_r());
        const double kept = counter->value();
        for (const char* typo : {"1..5", "2,5", "1e", "--3", " 1 5", "0x10", "2.5"}) {
            SCOPED_TRACE(typo);
            dialogs_.alerts.clear();
            ASSERT_TRUE(typeIntoSpinner(window, counter, typo));
            EXPECT_EQ(counter->value(), kept);
            ASSERT_EQ(dialogs_.alerts.size(), 1u);
            EXPECT_EQ(dialogs_.alerts[0].rfind(std::string(name) + ": \"" + typo + "\" is not a whole number", 0), 0u)
                << dialogs_.alerts[0];
        }
        const double good = counter->value() + 1 <= counter->maximum() ? counter->value() + 1 : counter->value() - 1;
        dialogs_.alerts.clear();
        ASSERT_TRUE(typeIntoSpinner(window, counter, std::to_string(static_cast<int>(good))));
        EXPECT_EQ(counter->value(), good);
        EXPECT_TRUE(dialogs_.alerts.empty());
    }
}

// Three micrographs typed in (three single ones, or three movies of four frames) and Run all
// pressed with the page's defaults, for each MSA option: pellanor is asked for no more eigenimages
// than there are micrographs (the input's limit holds for the defaults too), and Load of that run
// shows the counts it used without an alert (twelve frames make one class, which is used as the
// rule gives it).
TEST_F(PrepareCTFPage, TheDefaultCountsKeepToTheMicrographsAndLoadShowsTheRunsOwn) {
    micrographs("three", 3);
    micrographs("movies", 12, 300000, 4);
    Fl_Button* barLoad = loadButton;
    loadButton = load;
    struct Case {
        const char* input;
        bool eigenfilter;
        const char* classes;
    };
    for (const Case& c : {Case{"three", false, "3"}, Case{"three", true, ""}, Case{"movies", false, "1"}}) {
        SCOPED_TRACE(std::string(c.input) + (c.eigenfilter ? " eigenfilter" : " classify"));
        std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n";   // the defaults, not an earlier run's
        ASSERT_TRUE(typeOver(window, left->input->input, c.input));
        pressKey(window, FL_Tab);
        settle();
        ASSERT_TRUE(middle->msaOptionsGroup->active());
        if (c.eigenfilter && !middle->msaEigenfilterButton->value()) press(middle->msaEigenfilterButton);
        if (!c.eigenfilter && !middle->msaClassifyButton->value()) press(middle->msaClassifyButton);
        ASSERT_EQ(middle->msaEigenfilterButton->value() != 0, c.eigenfilter);
        dialogs_.alerts.clear();
        press(middle->runAllButton);
        ASSERT_TRUE(dialogs_.alerts.empty()) << dialogs_.alerts[0];
        const auto runs = pagetest::standinAnswers("pellanor", true);
        ASSERT_FALSE(runs.empty());
        std::map<std::string, std::string> typed;
        for (const std::string& line : runs.back()) typed[line.substr(0, line.find(':'))] = line.substr(line.find(':') + 2);
        ASSERT_TRUE(typed.count("N_EIGEN")) << testing::PrintToString(runs.back());
        EXPECT_LE(std::stoi(typed["N_EIGEN"]), 3);
        if (c.eigenfilter) {
            ASSERT_TRUE(typed.count("EIGEN_RANGE"));
            const std::string range = typed["EIGEN_RANGE"];
            EXPECT_LE(std::stoi(range.substr(range.find(',') + 1)), std::stoi(typed["N_EIGEN"])) << range;
        } else {
            ASSERT_TRUE(typed.count("N_EIGEN_CLASSIFY"));
            EXPECT_LE(std::stoi(typed["N_EIGEN_CLASSIFY"]), std::stoi(typed["N_EIGEN"]));
            EXPECT_EQ(typed["N_CLASSES"], c.classes);
        }
        const double used = middle->eigenImageNumberBox->value(), classes = middle->nClassesBox->value();
        EXPECT_EQ(std::to_string(static_cast<int>(used)), typed["N_EIGEN"]);
        bindPageLoad(prepareCTFPageLoad());
        panel->buffer()->text("");
        dialogs_.alerts.clear();
        press(load);
        EXPECT_NE(printOut().find("Successfully loaded previous results."), std::string::npos) << printOut();
        for (const std::string& a : dialogs_.alerts) EXPECT_EQ(a.find("is now"), std::string::npos) << a;
        EXPECT_EQ(middle->eigenImageNumberBox->value(), used);
        EXPECT_EQ(middle->nClassesBox->value(), classes);
    }
    loadButton = barLoad;
}
