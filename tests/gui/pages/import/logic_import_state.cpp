// The import page's conversion defaults, its page keys in the project file and its press and
// run, without a display.
#include "../../shell/logic_utilities_support.h"
#include "../common/open_counter.h"
#include "../common/placed_files.h"
#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "pages/common/run_cycle.h"
#include "pages/import/import_defaults.h"
#include "pages/import/import_run.h"
#include "pages/import/import_state.h"
#include "store/project_file.h"
#include "shell/auto_values.h"
#include "shell/file_door.h"
#include "shell/globals.h"

#include <climits>
#include <map>

using namespace gl_test;

// Points KORVEX_ROOT at the scratch directory, so that loadFX2FXAutoValues reads the
// zuno/fx2fx.auto a test has written there. The values go into the global fx2fxAutoValues, which
// the name functions read afterwards. It is emptied at the end so that the suffixes of one test do
// not show up in the next.
class ImportDefaults : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        // The base SetUp has to come first, because dir is its work and the directory zuno is made
        // inside it.
        fs::create_directory(dir / "zuno");
        root.emplace("KORVEX_ROOT", dir.string());
    }
    void TearDown() override {
        // The environment variable is given back before the base class takes the scratch directory
        // down, so it does not outlast the directory it names.
        root.reset();
        fx2fxAutoValues = AutoValuesRecord{};
        ScratchTest::TearDown();
    }
    // Turns the end of the front end into a number: the status carried by ExitCalled, or -1 when
    // the loader simply returns. A test can so tell "loaded" (-1) from "ended with status 1"
    // without the test program itself ending.
    int load() {
        try {
            loadFX2FXAutoValues();
        } catch (const ExitCalled& e) {
            return e.status;
        }
        return -1;
    }
    // Optional because the path it needs exists only once SetUp has run, and because TearDown must
    // be able to end it at a chosen moment.
    std::optional<ScopedEnv> root;
};

// Of several lines with the same key the last one counts, so _first gives way to _mic. A value
// stops before its "!" comment, without the blank in front of it: "_mic_files ! list" gives
// _mic_files, and with the prefix p the list is p_mic_files.txt.
TEST_F(ImportDefaults, TheFileGivesTheNames) {
    spit(dir / "zuno" / "fx2fx.auto", "! conversion\noutput_suffix: _low\nOUTPUT_SUFFIX: _first\nOUTPUT_SUFFIX: _mic\n"
                                      "OUTPUT_FILE_OF_FILENAMES_SUFFIX: _mic_files ! list\nOTHER: x\n");
    EXPECT_EQ(load(), -1);
    EXPECT_EQ(importOutputName("p"), "p_mic");
    EXPECT_EQ(importFileOfFilenamesName("p"), "p_mic_files.txt");
    // Neither key: the bare prefix, and the prefix with ".txt".
    spit(dir / "zuno" / "fx2fx.auto", "! nothing\n");
    // This second load also shows that a load starts from an empty record: were the earlier
    // entries kept, the name would still be p_mic.
    EXPECT_EQ(load(), -1);
    EXPECT_EQ(importOutputName("p"), "p");
    EXPECT_EQ(importFileOfFilenamesName("p"), "p.txt");
    // A line of the key alone names the part by itself.
    spit(dir / "zuno" / "fx2fx.auto", "OUTPUT_SUFFIX\n");
    EXPECT_EQ(load(), -1);
    EXPECT_EQ(importOutputName("p"), "pOUTPUT_SUFFIX");
    EXPECT_TRUE(dialog.alerts.empty());
}

// Two ways to fail, each with its own text and both ending in status 1. With no file the check for
// its existence speaks; with a directory of that name the check passes and the opening fails.
TEST_F(ImportDefaults, MissingOrUnreadableFileEndsTheFrontEndWithStatus1) {
    const std::string path = (dir / "zuno" / "fx2fx.auto").string();
    EXPECT_EQ(load(), 1);
    EXPECT_EQ(dialog.alerts, std::vector<std::string>{"**ERROR: ZUNO parameter file not found: " + path + "\n"});
    fs::create_directory(path);  // exists, cannot be read as a file
    // The alerts pile up over the calls and the whole list is compared, so the first one has to
    // go.
    dialog.alerts.clear();
    EXPECT_EQ(load(), 1);
    EXPECT_EQ(dialog.alerts, std::vector<std::string>{"Error opening file: " + path});
}

// Reads the fx2fx.auto of the source tree with the line parser autoValuesLine and fills the global
// record by hand, so neither KORVEX_ROOT nor the loader takes part. If the file cannot be opened
// the loop has no lines, the count stays 0 and the test fails.
TEST(ImportRootFile, TheInstalledDefaults) {
    fx2fxAutoValues = AutoValuesRecord{};
    std::ifstream in(std::string(KX_SOURCE_DIR) + "/root/zuno/fx2fx.auto");
    std::string line;
    int comments = 0;
    while (std::getline(in, line)) {
        std::string key, value;
        autoValuesLine(line, key, value);
        if (key == "OUTPUT_SUFFIX" || key == "OUTPUT_FILE_OF_FILENAMES_SUFFIX") {
            fx2fxAutoValues.entries[key] = value;
            // Counts the key lines that carry a "!" comment. Together with the exact suffixes
            // below this shows that the comments are there and are cut from the values.
            if (line.find('!') != std::string::npos) ++comments;
        }
    }
    EXPECT_EQ(importOutputSuffix(), "_mic");
    EXPECT_EQ(importFileOfFilenamesSuffix(), "_mic_files");
    EXPECT_EQ(comments, 2);
    fx2fxAutoValues = AutoValuesRecord{};
}

// ---- the page keys ----

class ImportState : public ScratchTest {
protected:
    // Builds a project file that already holds two result keys, a record of settings with a value
    // in many fields, and the list file. The list has to be on disk because a load takes the input
    // names from that file, while the page keys hold its name.
    void SetUp() override {
        ScratchTest::SetUp();
        // Used as a relative name by the page functions and as dir / project by the test, which
        // works because the scratch directory is the current one.
        project = ".korvex_project_abcdefghij";
        spit(dir / project, "0000_SINGLE_PARTICLES_ANALYIS:\n0020_MICROGRAPH_IMPORT: p_mic\n");
        s.format = "Offset";
        s.inputText = "a.raw\nb.raw\nc.raw";
        s.multipleFiles = true;
        s.outputName = "p_mic";
        s.fileOfFilenames = "p_mic_files.txt";
        s.numberOfImages = 3;
        s.imageLength = 4194304;
        // The largest 32-bit signed int, which has to pass through the text of the project file
        // without loss.
        s.imageWidth = 2147483647;
        s.offset = 1024;
        // For such a choice the number becomes part of the key and the value is 1: dataFormat 6 is
        // written as PAGE_01_024_dataFormat_6: 1, and cpuType 9 as PAGE_01_035_cpuType_9: 1.
        s.dataFormat = 6;
        s.cpuType = 9;
        s.typeConflict = 3;
        s.dmVersion = 1;
        s.movieFrames = true;
        s.framesPerMovie = 12;
        s.flipImages = true;
        // The file ends with a line end and inputText does not, so a load has to drop one line end
        // to give the same text back.
        spit(dir / "p_mic_files.txt", s.inputText + "\n");
    }
    std::string project;
    ImportSettings s;
};

// The 40 lines are the two result lines from SetUp, which stay first and unchanged, and the 38
// page keys numbered 000 to 037. The run name has the highest number and so stands last.
TEST_F(ImportState, DumpWritesTheThirtyEightKeysSortedAfterTheResultKeys) {
    ASSERT_TRUE(writePageKeys(project, importPageEntries(s, 1, kImportRunName)));
    std::vector<std::string> lines;
    std::istringstream in(slurp(dir / project));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // An assertion that ends the test, since the indexes and begin() + 2 below need those lines to
    // be there.
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines[0], "0000_SINGLE_PARTICLES_ANALYIS:");
    EXPECT_EQ(lines[1], "0020_MICROGRAPH_IMPORT: p_mic");
    const std::vector<std::string> some = {
        "PAGE_01_000_title: Import Micrographs", "PAGE_01_001_fileOfFilenames: p_mic_files.txt",
        "PAGE_01_002_fileFormat: Offset", "PAGE_01_003_multipleFiles: 1",
        "PAGE_01_006_inCaseOfTypeConflictsButton_3: 1", "PAGE_01_009_movieFramesButton_2: 1",
        "PAGE_01_010_movieFramesSpinner: 12", "PAGE_01_015_imageLength: 4194304",
        "PAGE_01_016_imageWidth: 2147483647", "PAGE_01_024_dataFormat_6: 1", "PAGE_01_026_flipImages: 1",
        "PAGE_01_035_cpuType_9: 1", "PAGE_01_036_offset: 1024", "PAGE_01_037_runButtonName: importMicrograph"};
    for (const std::string& l : some) EXPECT_NE(std::find(lines.begin(), lines.end(), l), lines.end()) << l;
    EXPECT_TRUE(std::is_sorted(lines.begin() + 2, lines.end()));
    EXPECT_EQ(lines.back(), "PAGE_01_037_runButtonName: importMicrograph");
}

// The two records are compared by dumping both, which covers each value the dump writes. The input
// names are compared separately, as they come back by way of the list file.
TEST_F(ImportState, LoadGivesBackWhatWasDumped) {
    ASSERT_TRUE(writePageKeys(project, importPageEntries(s, 1, kImportRunName)));
    ImportSettings back;
    const ImportLoad r = readImportPageEntries(project, 1, back);
    EXPECT_TRUE(r.ok) << r.failedAt;
    EXPECT_EQ(back.inputText, s.inputText);  // no line end after the last name
    EXPECT_EQ(importPageEntries(back, 1, kImportRunName), importPageEntries(s, 1, kImportRunName));
}

// Each case damages one thing in a good dump. The expected failedAt is the number inside the key,
// so PAGE_01_036_offset fails at 36 and a bad list file at 1, the number of fileOfFilenames. An
// entry that is absent or empty fails without an alert; a damaged one, or a bad list file, is
// named in exactly one alert.
TEST_F(ImportState, LoadFailures) {
    const struct {
        const char* what;
        std::function<void()> change;
        int failedAt;
        const char* named = nullptr;   // the damaged entry the load's alert names (null: no alert)
    } cases[] = {
        {"no list file", [&] { fs::remove(dir / "p_mic_files.txt"); }, 1, "p_mic_files.txt: missing"},
        {"list file unreadable", [&] { fs::remove(dir / "p_mic_files.txt"); fs::create_directory(dir / "p_mic_files.txt"); }, 1,
         "p_mic_files.txt: not a regular file"},
        {"a name longer than a path",
         [&] { spit(dir / "p_mic_files.txt", "m.jpg\n" + std::string(10 << 20, 'm') + "\nn.jpg\n"); }, 1,
         "Line 2 of the file of input names p_mic_files.txt is longer than a file name can be"},
        {"no frames entry", [&] { reduceProjectFile(project, "PAGE_01_010_movieFramesSpinner"); }, 10},
        {"frames not a number", [&] { writeProjectFile(project, "PAGE_01_010_movieFramesSpinner", "many"); }, 10,
         "PAGE_01_010_movieFramesSpinner: many"},
        {"offset with a stray letter", [&] { writeProjectFile(project, "PAGE_01_036_offset", "1024x"); }, 36,
         "PAGE_01_036_offset: 1024x"},
        {"no offset", [&] { reduceProjectFile(project, "PAGE_01_036_offset"); }, 36},
        {"another run name", [&] { writeProjectFile(project, "PAGE_01_037_runButtonName", "other"); }, 37,
         "PAGE_01_037_runButtonName: other"},
        {"run name cut short", [&] { writeProjectFile(project, "PAGE_01_037_runButtonName", "importMi"); }, 37,
         "PAGE_01_037_runButtonName: importMi"},
        {"aborted", [&] { reduceProjectFile(project, "PAGE_01_037_runButtonName"); }, 37},
        {"formatted without format string",
         [&] { writeProjectFile(project, "PAGE_01_002_fileFormat", "Formatted");
               // An empty format string stops the load for the format "Formatted", while the TIFF
               // load at the end of this test accepts it.
               writeProjectFile(project, "PAGE_01_018_formatString", ""); }, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Keys and list are written anew for each case, so that a case meets its own damage and
        // not that of the one before.
        ASSERT_TRUE(writePageKeys(project, importPageEntries(s, 1, kImportRunName)));
        spit(dir / "p_mic_files.txt", s.inputText);
        c.change();
        // Declared outside the callback so that failedAt can be looked at after loadPage has
        // returned; loadPage itself reports no more than success or failure.
        ImportLoad r;
        PageLoad load;
        load.page = 1;
        // The load runs through loadPage as on the page: the callback restores the settings, names
        // the run and passes on whether the entries could be read.
        load.restore = [&](std::string& run) {
            ImportSettings back;
            r = readImportPageEntries(project, 1, back);
            run = kImportRunName;
            return r.ok;
        };
        dialog.alerts.clear();
        EXPECT_FALSE(loadPage(load));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failedAt, c.failedAt);
        if (c.named) {
            ASSERT_EQ(dialog.alerts.size(), 1u);
            EXPECT_NE(dialog.alerts[0].find(c.named), std::string::npos) << shownValue(dialog.alerts[0], 400);
            // The text has to stay short even for the case whose list holds a name of 10 << 20,
            // that is 10485760, bytes.
            EXPECT_LT(dialog.alerts[0].size(), 600u);
        } else {
            // The streamed alerts[0] is evaluated only when the expectation fails, and then the
            // list has an element.
            EXPECT_TRUE(dialog.alerts.empty()) << dialog.alerts[0];
        }
        std::error_code ec;
        // One case leaves a directory at this name, which the next spit could not write to as a
        // file; remove_all takes either kind.
        fs::remove_all(dir / "p_mic_files.txt", ec);
    }
    // Without the flip entry the load goes on and clears the button; an empty format string loads
    // for TIFF.
    s.format = "TIFF";
    s.formatString = "";
    ASSERT_TRUE(writePageKeys(project, importPageEntries(s, 1, kImportRunName)));
    spit(dir / "p_mic_files.txt", s.inputText);
    reduceProjectFile(project, "PAGE_01_026_flipImages");
    ImportSettings back;
    // Set to true beforehand, so that false afterwards can only come from the load and not from a
    // default.
    back.flipImages = true;
    EXPECT_TRUE(readImportPageEntries(project, 1, back).ok);
    EXPECT_FALSE(back.flipImages);
}

// One line end at the very end is dropped and blank lines inside are kept: "a\n\nb\n" gives
// "a\n\nb". The blank name is left for the press to refuse. An empty file is a valid empty list
// and returns true; a file that is absent returns false.
TEST_F(ImportState, InputListFile) {
    std::string text;
    const struct {
        const char* content;
        const char* list;
    } cases[] = {{"a\nb\nc\n", "a\nb\nc"}, {"a\nb\nc", "a\nb\nc"}, {"a\n\nb\n", "a\n\nb"}, {"", ""}, {"\n", ""}};
    for (const auto& c : cases) {
        spit(dir / "l.txt", c.content);
        ASSERT_TRUE(readInputListFile("l.txt", text));
        EXPECT_EQ(text, c.list);
    }
    EXPECT_FALSE(readInputListFile("absent.txt", text));
}

// The file of input names is outside input: whatever stands at its name, the read ends at once,
// takes nothing and says in one short text which file it is and what is wrong with it.
TEST_F(ImportState, AListFileThatCannotBeTakenIsNamedWithItsReason) {
    // Others get search permission on the directory and nothing else: enough to reach l.txt by its
    // name, so that in the unreadable case the refusal comes from the file and not from the
    // directory.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::others_exec);
    // Every kind in placed::kAll needs an entry here, because the lookup with at() throws for a
    // kind it does not find.
    const std::map<placed::Kind, std::string> reasons = {
        {placed::Kind::fifo, "l.txt: not a regular file"},
        {placed::Kind::devZero, "l.txt: not a regular file"},
        {placed::Kind::directory, "l.txt: not a regular file"},
        {placed::Kind::sparse, "l.txt: too large"},
        {placed::Kind::longLine, "Line 2 of the file of input names l.txt is longer than a file name can be:\nmmm"},
        {placed::Kind::unreadable, "l.txt: not readable"},
    };
    for (const placed::Placed& p : placed::kAll) {
        SCOPED_TRACE(p.what);
        placed::place("l.txt", p.kind, "a.mrc\n");
        const std::string reason = reasons.at(p.kind);
        // The number returned tells which check failed: 1 the file was taken, 2 the caller's text
        // was changed, 3 the reason is wrong or too long, 9 the change of user did not work. 0 is
        // success.
        EXPECT_EQ(placed::watched(10, [&] {
                      // The superuser reads a file whatever its permission bits say, so this case
                      // has to change to another user first.
                      if (p.kind == placed::Kind::unreadable && !placed::asNobody()) return 9;
                      // A marker value: a refused read must leave the caller's text as it was.
                      std::string text = "kept", why;
                      if (readInputListFile("l.txt", text, &why)) return 1;
                      if (text != "kept") return 2;
                      return why.find(reason) != std::string::npos && why.size() < 600 ? 0 : 3;
                  }),
                  0);
    }
    // A name as long as a path may be is read.
    spit(dir / "l.txt", "a.mrc\n" + std::string(PATH_MAX - 1, 'n') + "\n");
    std::string text, why;
    EXPECT_TRUE(readInputListFile("l.txt", text, &why)) << why;
    EXPECT_EQ(text.size(), 6u + PATH_MAX - 1);
}

// ---- the import press and run, with the runner replaced ----

class ImportPress : public ScratchTest {
protected:
    // Sets the globals the press depends on and replaces page and runner by lambdas on this
    // fixture. The prefix p and the two suffixes give p_mic and p_mic_files.txt, the names the
    // tests look for.
    void SetUp() override {
        ScratchTest::SetUp();
        WizardChild = 1;
        iPrefix = "p";
        projectFile = ".korvex_project_abcdefghij";
        spit(dir / projectFile, "0000_SINGLE_PARTICLES_ANALYIS:\n");
        fx2fxAutoValues.entries = {{"OUTPUT_SUFFIX", "_mic"}, {"OUTPUT_FILE_OF_FILENAMES_SUFFIX", "_mic_files"}};
        // The press checks that the input files exist, so the names used by the tests are put in
        // place; their content does not matter here.
        for (const char* f : {"a.dm3", "b.dm3", "c.dm4", "m.jpg"}) spit(dir / f, "x");
        s.outputName = "p_mic";
        // Returns a copy of s. What the press works out reaches the settings through the two
        // setters below, which is how a test can see that it was handed back to the page.
        port.settings = [this] { return s; };
        port.selectDmVersion = [this](int v) { s.dmVersion = v; };
        port.fileOfFilenames = [this](const std::string& n) { s.fileOfFilenames = n; };
        port.show = [this](const std::string& o) { shown.push_back(o); return true; };
        port.button = {[this] { return label; }, [this](const std::string& l) { label = l; }};
        services.jobHeader = [](int) { return 0; };
        services.programRunning = [](int) { return false; };
        dialog.choiceAnswer = 1;   // "Yes": an output that is there may be replaced
        // Popups go into the same list as the dialog's alerts, marked with POPUP, so that one
        // comparison covers text, number and kind of message.
        services.popup = [this](const std::string& m) { dialog.alerts.push_back("POPUP" + m); };
        // Takes the place of the program run. It notes the list file as it stands at the moment of
        // the start and the answers handed over, so empty answers mean that nothing was started.
        services.execute = [this](ProgramLists& l, int) {
            listAtStart = slurp(dir / "p_mic_files.txt");
            answers = l.answers;
            // The output pair is written even when executeResult is false. A later press in the
            // same test therefore finds an output and asks whether to replace it, which
            // choiceAnswer 1 lets pass.
            spit(dir / "p_mic.hed", std::string(1024, '\0'));
            spit(dir / "p_mic.img", "");
            return executeResult;
        };
    }
    // These globals would otherwise carry over into tests of other fixtures in the same program.
    void TearDown() override {
        WizardChild = 0;
        iPrefix.clear();
        projectFile.clear();
        resetInputFileName.reset();
        fx2fxAutoValues = AutoValuesRecord{};
        ScratchTest::TearDown();
    }
    bool press() { return importMicrographPress(port, services, ImportClassifiers{}); }

    ImportSettings s;
    ImportPagePort port;
    RunServices services;
    // Stands for the text on the page's button. The tests compare it after a press to see that the
    // button has its first text again, after a refusal as well as after a run.
    std::string label = "Import Micrograph(s)";
    std::string listAtStart;
    std::vector<std::string> answers, shown;
    bool executeResult = true;
};

// For a single image the program is answered with the name of the image itself, and the list file
// with that one name is written all the same. A good run then stores the page keys, shows the
// output and sets bit 2 of resetInputFileName.
TEST_F(ImportPress, TheListFileIsWrittenJustBeforeFx2fxStarts) {
    s.format = "JPEG";
    s.inputText = "m.jpg";
    EXPECT_TRUE(press());
    EXPECT_EQ(listAtStart, "m.jpg");  // byte for byte, no line end added
    EXPECT_EQ(answers, (std::vector<std::string>{"2D", "JPEG", "SINGLE_IMAGE_FILE", "m.jpg", "KORVEX", "p_mic", "0",
                                                 "CHANGE_DATA_FORMAT", projectFile, "p_mic_files.txt", "*"}));
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_01_037_runButtonName"), "importMicrograph");
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_01_001_fileOfFilenames"), "p_mic_files.txt");
    EXPECT_EQ(shown, std::vector<std::string>{"p_mic"});
    EXPECT_TRUE(resetInputFileName.test(2));
    EXPECT_EQ(label, "Import Micrograph(s)");
}

// Each row is stopped by a different check, and the check has to come before the list is written:
// the old list would otherwise be lost for a run that never took place.
TEST_F(ImportPress, RefusedRunsLeaveTheLastListFileAsItWas) {
    spit(dir / "p_mic_files.txt", "last\nimport");
    const struct {
        const char* what;
        std::string format, input;
        bool multiple;
        std::string alert;
    } cases[] = {
        {"mixed versions", "Digital Micrograph", "a.dm3\nc.dm4", true, kDifferentDmFormats},
        {"blank line", "JPEG", "m.jpg\n\nm.jpg", true, "POPUP\nBlank input file names are not allowed.\n\n"},
        {"missing name", "JPEG", "m.jpg\nn.jpg", true, "POPUP\nInput file does not exist:\nn.jpg\n\n"},
        {"no classification", "MRC", "m.jpg", false,
         "\n* * * * * ERROR * * * * *\n\nInput file: m.jpg\n\nFile format: MRC\n\nError message: \nUnsupported MRC "
         "FILE FORMAT.\n\n\n\n"},
        {"value typed as a command", "JPEG", "m.jpg", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialog.alerts.clear();
        s.format = c.format;
        s.inputText = c.input;
        s.multipleFiles = c.multiple;
        // Set in every round because s is kept from one row to the next; $HOME must not stay
        // behind as the output name.
        s.outputName = std::string(c.what) == "value typed as a command" ? "$HOME" : "p_mic";
        EXPECT_FALSE(press());
        ASSERT_EQ(dialog.alerts.size(), 1u);
        // An empty alert in the table marks the row whose message is compared by its beginning
        // only: rfind with position 0 finds the text at the very start or not at all.
        if (!c.alert.empty()) EXPECT_EQ(dialog.alerts[0], c.alert);
        else EXPECT_EQ(dialog.alerts[0].rfind("POPUP\nThe value\n\n   $HOME", 0), 0u) << dialog.alerts[0];
        EXPECT_EQ(slurp(dir / "p_mic_files.txt"), "last\nimport");
        EXPECT_EQ(label, "Import Micrograph(s)");
        // A key that is not in the project file reads as an empty string, so this shows that no
        // page keys were stored.
        EXPECT_EQ(readProjectFile(projectFile, "PAGE_01_037_runButtonName"), "");
    }
}

// fx2fx fails after a good import: fx2fx was handed the new list, and the list of the good import,
// whose output pair is still there, is given back byte for byte; a first import that fails leaves
// no list behind.
TEST_F(ImportPress, AFailedFx2fxGivesBackTheListOfTheLastGoodImport) {
    s.format = "JPEG";
    s.inputText = "m.jpg";
    // First press: no list was there before, so after the failure none may remain, although the
    // runner did see the new one.
    executeResult = false;
    EXPECT_FALSE(press());
    EXPECT_EQ(listAtStart, "m.jpg");
    EXPECT_FALSE(fs::exists(dir / "p_mic_files.txt"));
    executeResult = true;
    ASSERT_TRUE(press());
    // Third press: the list differs from that of the good import, so the check can tell giving
    // back "m.jpg" from leaving the new two-line list in place.
    s.inputText = "m.jpg\nm.jpg";
    s.multipleFiles = true;
    executeResult = false;
    EXPECT_FALSE(press());
    EXPECT_EQ(listAtStart, "m.jpg\nm.jpg");
    EXPECT_EQ(slurp(dir / "p_mic_files.txt"), "m.jpg");
    // The stored keys still describe the good import, which is why its list has to be there too: a
    // later load reads the names from it.
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_01_037_runButtonName"), "importMicrograph");
}

// Whatever stands at the name of the file of input names when "Import Micrograph(s)" is pressed
// (a named pipe, a device link, a file of gigabytes, a link planted to another file), the press
// ends at once and the import writes its list as a file of its own at that name, never through it.
TEST_F(ImportPress, AnythingAtTheListsNameIsReplacedAndNeverReadWithoutBoundOrWrittenThrough) {
    // The press runs below as a user without special rights, who has to create files here and
    // write the project file.
    fs::permissions(dir, fs::perms::all);
    fs::create_directory(dir / "outside");
    fs::permissions(dir / "outside", fs::perms::all);
    spit(dir / "outside" / "precious", "keep me\n");
    // Writable for everybody on purpose: if its text is unchanged afterwards, that is because the
    // link was not followed and not because permissions stopped the write.
    fs::permissions(dir / "outside" / "precious", fs::perms::all);
    fs::permissions(dir / projectFile, fs::perms::all);
    s.format = "JPEG";
    s.inputText = "m.jpg";
    const struct {
        const char* what;
        std::function<void(const std::string&)> plant;
    } cases[] = {
        {"a named pipe", [](const std::string& n) { placed::place(n, placed::Kind::fifo); }},
        {"a link to /dev/zero", [](const std::string& n) { placed::place(n, placed::Kind::devZero); }},
        {"a sparse file of 6 GiB", [](const std::string& n) { placed::place(n, placed::Kind::sparse); }},
        {"a link to a file outside", [&](const std::string& n) { fs::create_symlink(dir / "outside" / "precious", n); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // The output pair goes as well as the list. If it stayed, the press would ask its replace
        // question, which lands in the alerts, and the check for no alerts would fail.
        for (const char* f : {"p_mic_files.txt", "p_mic.hed", "p_mic.img"}) fs::remove_all(dir / f, ec);
        c.plant("p_mic_files.txt");
        dialog.alerts.clear();
        // As a user who may not pass over permissions: a write through the link can reach no file
        // of the system's.
        EXPECT_EQ(placed::watched(10, [&] {
                      // 9 means the change of user did not work, 1 that the press was refused and
                      // 2 that it succeeded but raised an alert.
                      if (!placed::asNobody()) return 9;
                      if (!press()) return 1;
                      return dialog.alerts.empty() ? 0 : 2;
                  }),
                  0);
        // Both checks are needed: is_regular_file follows links, so a link to the file outside
        // would pass it.
        EXPECT_FALSE(fs::is_symlink(dir / "p_mic_files.txt"));
        EXPECT_TRUE(fs::is_regular_file(dir / "p_mic_files.txt"));
        // Looks at kind and size before reading, so that a pipe or the 6 GiB file still standing
        // there makes the test fail above instead of holding it up here.
        if (fs::is_regular_file(dir / "p_mic_files.txt") && fs::file_size(dir / "p_mic_files.txt") < 100) {
            EXPECT_EQ(slurp(dir / "p_mic_files.txt"), "m.jpg");
        }
        EXPECT_EQ(slurp(dir / "outside" / "precious"), "keep me\n");
    }
}

TEST_F(ImportPress, VersionsOfASetAndTheUsersPick) {
    s.format = "Digital Micrograph";
    s.inputText = "a.dm3\nb.dm3";
    s.multipleFiles = true;
    // Starts at 1 so that the 2 after the press shows that the version was taken from the .dm3
    // endings and set through the port.
    s.dmVersion = 1;
    EXPECT_TRUE(press());
    EXPECT_EQ(s.dmVersion, 2);
    // A single name whose ending names no version keeps the version the user chose.
    spit(dir / "x.DM3", "x");
    s.inputText = "x.DM3";
    s.multipleFiles = false;
    s.dmVersion = 2;
    EXPECT_TRUE(press());
    EXPECT_EQ(answers[5], "DM3");
}

TEST_F(ImportPress, MissingPrefixUnwritableListAndProjectFile) {
    s.format = "JPEG";
    s.inputText = "m.jpg";
    // Without a prefix there is no name for the list or the output, so the press ends with this
    // alert before anything else.
    iPrefix.clear();
    EXPECT_FALSE(press());
    EXPECT_EQ(dialog.alerts, std::vector<std::string>{
                                 "\n**ERROR: No project prefix is set.\nPlease choose or create a project first.\n\n"});
    // The list file cannot be written: no run.
    iPrefix = "sub/p";
    // The prefix sub/p makes the list sub/p_mic_files.txt, and no directory sub exists, so the
    // file cannot be created. The runner must then not be called, as it would have no list to work
    // with.
    dialog.alerts.clear();
    answers.clear();
    EXPECT_FALSE(press());
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(dialog.alerts,
              std::vector<std::string>{"\n**ERROR: The file of input names cannot be written:\nsub/p_mic_files.txt\n\n"});
    // fx2fx fails: nothing stored, no display.
    iPrefix = "p";
    dialog.alerts.clear();
    executeResult = false;
    EXPECT_FALSE(press());
    EXPECT_EQ(readProjectFile(projectFile, "PAGE_01_037_runButtonName"), "");
    EXPECT_TRUE(shown.empty());
    // Load-only shows the stored output without running.
    executeResult = true;
    answers.clear();
    s.fileOfFilenames = "p_mic_files.txt";
    // The second argument asks for load-only. The output pair that the replaced runner wrote in
    // the failed run above is what is there to show.
    EXPECT_TRUE(importMicrographRun(port, true, services, ImportClassifiers{}));
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(shown, std::vector<std::string>{"p_mic"});
}

TEST_F(ImportPress, LoadReadsTheProjectFileOnce) {
    // A stored import: the keys read back and the run replayed load-only, in one read of the file.
    s.format = "JPEG";
    s.inputText = "m.jpg";
    ASSERT_TRUE(press());
    // Made after the press, so that the project file openings of the import itself are not
    // counted.
    OpenCounter counter(projectFile);
    ASSERT_TRUE(counter.watching());
    ImportSettings back;
    ASSERT_TRUE(readImportPageEntries(projectFile, 1, back).ok);
    back.outputName = s.outputName;
    // Hands the restored settings to the run in place of s. The lambda refers to the local back,
    // so it must not be called once the test body has ended.
    port.settings = [&] { return back; };
    EXPECT_TRUE(importMicrographRun(port, true, services, ImportClassifiers{}));
    // Counts over both calls: reading the entries and replaying the run together may open the
    // project file once.
    EXPECT_EQ(counter.opens(), 1);
}

TEST_F(ImportPress, ARunTheRunnerRefusesLeavesTheLastListFile) {
    // Another program running, the page's job pending, fx2fx missing: the runner refuses before
    // anything starts, and the list of the last import stays with the keys that describe it.
    spit(dir / "p_mic_files.txt", "last\nimport");
    s.format = "JPEG";
    s.inputText = "m.jpg";
    // Refuses exactly this command, so the test also holds the press to the command it asks about:
    // with another one the run would start and press() would return true. The question has to come
    // before the list is written.
    services.mayStart = [](const ProgramLists& l) { return l.command != std::vector<std::string>{"fx2fx", "fx2fx"}; };
    answers.clear();
    EXPECT_FALSE(press());
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(slurp(dir / "p_mic_files.txt"), "last\nimport");
    EXPECT_EQ(label, "Import Micrograph(s)");
}

// Differs from the refused blank line in the middle of a list: the line end after n.jpg is dropped
// before the names are checked, and the list the program gets has none either.
TEST_F(ImportPress, ALineEndAfterTheLastNameIsNoFurtherName) {
    // A file of names read into the list ends with a line end: the run takes the names before it.
    spit(dir / "n.jpg", "x");
    s.format = "JPEG";
    s.inputText = "m.jpg\nn.jpg\n";
    s.multipleFiles = true;
    EXPECT_TRUE(press());
    EXPECT_EQ(listAtStart, "m.jpg\nn.jpg");
    EXPECT_TRUE(dialog.alerts.empty());
}

TEST_F(ImportPress, AnOutputThatIsThereIsReplacedOnlyWhenTheUserSaysSo) {
    s.format = "JPEG";
    s.inputText = "m.jpg";
    spit(dir / "p_mic.hed", "old header");
    spit(dir / "p_mic.img", "old data");
    spit(dir / "p_mic_files.txt", "last\nimport");
    // "No": nothing runs, nothing changes.
    dialog.choiceAnswer = 0;
    // The question is asked before the list is written and before the runner is called, so "No"
    // leaves header, list and button as they were.
    EXPECT_FALSE(press());
    EXPECT_EQ(dialog.alerts, std::vector<std::string>{importReplaceQuestion("p_mic")});
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(slurp(dir / "p_mic.hed"), "old header");
    EXPECT_EQ(slurp(dir / "p_mic_files.txt"), "last\nimport");
    EXPECT_EQ(label, "Import Micrograph(s)");
    // "Yes": the import runs.
    dialog.alerts.clear();
    dialog.choiceAnswer = 1;
    EXPECT_TRUE(press());
    // The question is the only alert, so the import that follows a "Yes" adds no message of its
    // own.
    EXPECT_EQ(dialog.alerts, std::vector<std::string>{importReplaceQuestion("p_mic")});
    EXPECT_FALSE(answers.empty());
    // A load shows what is there without a question.
    dialog.alerts.clear();
    EXPECT_TRUE(importMicrographRun(port, true, services, ImportClassifiers{}));
    EXPECT_TRUE(dialog.alerts.empty());
}
