// The page keys: their typed forms, the writer that numbers a page's entries and refuses texts a
// load could not give back, and the reader that reads the project file once per load.
#include "../../shell/logic_utilities_support.h"
#include "open_counter.h"
#include "pages/common/page_keys.h"
#include "pages/common/page_load.h"
#include "store/project_file.h"
#include "shell/globals.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace gl_test;

TEST(PageKeys, KeysFlagsAndNumbers) {
    EXPECT_EQ(pageKey(1, 0, "title"), "PAGE_01_000_title");
    EXPECT_EQ(pageKey(12, 37, "runButtonName"), "PAGE_12_037_runButtonName");
    EXPECT_EQ(pageKeyFlag(true), "1");
    EXPECT_EQ(pageKeyFlag(false), "0");
    for (const char* off : {"0", "", "true", "1 ", "01"}) EXPECT_FALSE(pageKeyFlagOn(off)) << off;
    EXPECT_TRUE(pageKeyFlagOn("1"));
    // Whole numbers are written in full and come back exactly, also above a million.
    for (double v : {0.0, 1.0, 4096.0, 999999.0, 1000000.0, 4194304.0, 2147483647.0, -5.0}) {
        const std::string text = pageKeyWhole(v);
        EXPECT_EQ(text.find_first_of(".e"), std::string::npos) << text;
        EXPECT_EQ(pageKeyReadWhole(text), static_cast<long long>(v)) << text;
    }
    EXPECT_EQ(pageKeyWhole(4095.9), "4095");
    EXPECT_EQ(pageKeyWhole(-2.5), "-2");
    // Reading takes the leading digits; older dumps in exponent form keep their leading digits.
    EXPECT_EQ(pageKeyReadWhole("10"), 10);
    EXPECT_EQ(pageKeyReadWhole(" 12 "), 12);
    EXPECT_EQ(pageKeyReadWhole("4.1943e+06"), 4);
    EXPECT_EQ(pageKeyReadWhole("abc"), std::nullopt);
    EXPECT_EQ(pageKeyReadWhole(""), std::nullopt);
    EXPECT_EQ(pageKeyReadWhole("99999999999999999999"), std::nullopt);
    EXPECT_EQ(pageKeyReal(7.5), "7.5");
    EXPECT_EQ(pageKeyReadReal(" 1.25 "), 1.25);
    EXPECT_EQ(pageKeyReadReal("x"), std::nullopt);
    // A number followed by anything else is a damaged value, not its leading digits.
    for (const char* damaged : {" 12abc", "1.25x", "0,33x", "3 4", "7-", "1e"}) {
        EXPECT_EQ(pageKeyReadWhole(damaged), std::nullopt) << damaged;
        EXPECT_EQ(pageKeyReadReal(damaged), std::nullopt) << damaged;
    }
}


namespace {

class PageKeysFile : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        spit(dir / project, kOther);
    }
    std::vector<std::string> lines() {
        std::vector<std::string> l;
        std::istringstream in(slurp(dir / project));
        for (std::string x; std::getline(in, x);) l.push_back(x);
        return l;
    }
    // A page of every typed form, with a block at 100 as pages 4, 7 and 8 keep.
    static PageKeyWriter everyForm(const std::string& text = "p_mic.hed") {
        PageKeyWriter w(7);
        w.text("title", "Modulation Picking");
        w.text("inputFile", text);
        w.flag("invertButton", true);
        w.flag("hiddenButton", false);
        w.radios("methodButton_", 3, 2);
        w.whole("boxSize", 4194304.9);
        w.real("pixelSize", 1.375);
        w.block(100);
        w.whole("threshold", -12);
        w.real("lowPass", 1e-5);
        w.runName("ostenmarRun");
        return w;
    }
    const std::string project = ".korvex_project_abcdefghij";
    static constexpr const char* kOther = "0000_SINGLE_PARTICLES_ANALYIS:\n0110_MICROGRAPH_PREPARED: p_prep\n";
};

}  // namespace

TEST_F(PageKeysFile, TheWriterNumbersTheEntriesAndTheReaderGivesThemBack) {
    const PageKeyWriter w = everyForm();
    const PageKeyEntries expected = {
        {"PAGE_07_000_title", "Modulation Picking"}, {"PAGE_07_001_inputFile", "p_mic.hed"},
        {"PAGE_07_002_invertButton", "1"},           {"PAGE_07_003_hiddenButton", "0"},
        {"PAGE_07_004_methodButton_1", "0"},         {"PAGE_07_005_methodButton_2", "1"},
        {"PAGE_07_006_methodButton_3", "0"},         {"PAGE_07_007_boxSize", "4194304"},
        {"PAGE_07_008_pixelSize", "1.375"},          {"PAGE_07_100_threshold", "-12"},
        {"PAGE_07_101_lowPass", "1e-05"},            {"PAGE_07_102_runButtonName", "ostenmarRun"}};
    EXPECT_EQ(w.entries(), expected);
    EXPECT_EQ(w.nextOrdinal(), 103);
    EXPECT_TRUE(w.unstorable().empty());
    ASSERT_TRUE(storePageKeys(project, w));
    EXPECT_EQ(lines().front(), "0000_SINGLE_PARTICLES_ANALYIS:");
    EXPECT_EQ(lines().back(), "PAGE_07_102_runButtonName: ostenmarRun");

    PageKeyReader r(project, w.entries());
    EXPECT_TRUE(r.fileRead());
    EXPECT_EQ(r.text(0), "Modulation Picking");
    EXPECT_EQ(r.text(1), "p_mic.hed");
    EXPECT_TRUE(r.flag(2));
    EXPECT_FALSE(r.flag(3));
    EXPECT_EQ(r.radio(4, 3), 2);
    EXPECT_EQ(r.whole(7), 4194304);
    EXPECT_EQ(r.real(8), 1.375);
    EXPECT_EQ(r.whole(100), -12);
    EXPECT_EQ(r.real(101), 1e-5);
    EXPECT_EQ(r.text(102), "ostenmarRun");
    EXPECT_EQ(r.text(50), "");   // an ordinal the page does not write
    EXPECT_EQ(r.failedAt(), -1);
}

// Entries kept elsewhere than in the project file read as the file's do: by the layout's ordinals,
// only the layout's keys asked for, an absent key empty.
TEST_F(PageKeysFile, TheReaderTakesEntriesFromAReadFunction) {
    const PageKeyWriter w = everyForm();
    std::map<std::string, std::string> kept(w.entries().begin(), w.entries().end());
    kept.erase("PAGE_07_008_pixelSize");
    kept["PAGE_07_050_other"] = "never read";
    std::vector<std::string> asked;
    PageKeyReader r(w.entries(), [&](const std::string& key) {
        asked.push_back(key);
        const auto it = kept.find(key);
        return it == kept.end() ? std::string() : it->second;
    });
    EXPECT_TRUE(r.fileRead());
    EXPECT_EQ(asked.size(), w.entries().size());
    EXPECT_EQ(r.text(0), "Modulation Picking");
    EXPECT_EQ(r.radio(4, 3), 2);
    EXPECT_EQ(r.whole(7), 4194304);
    EXPECT_EQ(r.text(50), "");
    EXPECT_EQ(r.text(102), "ostenmarRun");
    EXPECT_FALSE(r.real(8));
    EXPECT_EQ(r.failedAt(), 8);
}

TEST_F(PageKeysFile, TextsALoadCouldNotGiveBackAreRefusedAndNothingIsWritten) {
    // A stored page of the same ordinals stays as it was.
    ASSERT_TRUE(storePageKeys(project, everyForm()));
    const std::string before = slurp(dir / project);
    // Besides "!", line ends and outer blanks, every byte the runner would refuse to type: a text
    // stored with one could not be given back to a program.
    for (const char* text : {"a!b", " x", "x ", "a\nb", "a\rb", "\tx", "a\x01" "b", "a\x1b[2Jb", "a\tb", "a\x7f" "b"}) {
        SCOPED_TRACE(text);
        dialog.alerts.clear();
        const PageKeyWriter w = everyForm(text);
        EXPECT_EQ(w.unstorable(), "inputFile");
        EXPECT_FALSE(storePageKeys(project, w));
        ASSERT_EQ(dialog.alerts.size(), 1u);
        EXPECT_NE(dialog.alerts[0].find("inputFile"), std::string::npos) << dialog.alerts[0];
        EXPECT_EQ(slurp(dir / project), before);
    }
    for (const char* text : {"", "a b", "a:b", "$x", "/data/run 1/m.hed", "caf\xc3\xa9.mrc", "\xce\xb1\xce\xb2.hed"})
        EXPECT_TRUE(pageKeyTextStorable(text)) << text;
}

TEST_F(PageKeysFile, TheReaderNamesTheFirstOrdinalThatIsMissingOrMalformed) {
    const PageKeyWriter w = everyForm();
    const struct {
        const char* what;
        std::function<void()> edit;
        int failedAt;
    } cases[] = {
        {"a key missing", [&] { reduceProjectFile(project, "PAGE_07_007_boxSize"); }, 7},
        {"abc for a whole number", [&] { writeProjectFile(project, "PAGE_07_100_threshold", "abc"); }, 100},
        {"a real that is not one", [&] { writeProjectFile(project, "PAGE_07_008_pixelSize", "wide"); }, 8},
        {"a real with a comma and a letter", [&] { writeProjectFile(project, "PAGE_07_008_pixelSize", "0,33x"); }, 8},
        {"a whole number with a stray letter", [&] { writeProjectFile(project, "PAGE_07_007_boxSize", "12x"); }, 7},
        {"two faults: the first one read", [&] {
             writeProjectFile(project, "PAGE_07_101_lowPass", "");
             reduceProjectFile(project, "PAGE_07_007_boxSize");
         }, 7},
        {"a key of another page's ordinal", [&] {
             reduceProjectFile(project, "PAGE_07_100_threshold");
             writeProjectFile(project, "PAGE_08_100_threshold", "5");
         }, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        spit(dir / project, kOther);
        ASSERT_TRUE(storePageKeys(project, w));
        c.edit();
        PageKeyReader r(project, w.entries());
        r.whole(7);
        r.real(8);
        r.whole(100);
        r.real(101);
        EXPECT_EQ(r.failedAt(), c.failedAt);
    }
    // An unreadable file reads as empty values.
    PageKeyReader none("absent_project", w.entries());
    EXPECT_FALSE(none.fileRead());
    EXPECT_FALSE(none.require(1));
    EXPECT_EQ(none.failedAt(), 1);
}

TEST_F(PageKeysFile, ALoadReadsTheProjectFileOnce) {
    const PageKeyWriter w = everyForm();
    ASSERT_TRUE(storePageKeys(project, w));
    OpenCounter counter(project);
    ASSERT_TRUE(counter.watching());
    PageKeyReader r(project, w.entries());
    for (int ordinal = 0; ordinal < 110; ++ordinal) (void)r.text(ordinal);
    r.whole(7);
    EXPECT_EQ(counter.opens(), 1);
}

TEST_F(PageKeysFile, TheResultKeysOfAStepInOneRead) {
    spit(dir / project, std::string(kOther) + "0243_PICK_MODULATION_PEAKS: p_peaks\n0110_MICROGRAPH_PREPARED: second\n"
                                              "0242_PICK_MODULATION_IMAGE:\n");
    OpenCounter counter(project);
    ASSERT_TRUE(counter.watching());
    const ProjectKeys keys(project, {"0110_MICROGRAPH_PREPARED", "0243_PICK_MODULATION_PEAKS",
                                     "0242_PICK_MODULATION_IMAGE", "0999_ABSENT", "0110_MICROGRAPH_PREPARED"});
    EXPECT_EQ(counter.opens(), 1);
    EXPECT_TRUE(keys.fileRead());
    // each value as the single read gives it: the first line of a key
    for (const char* key : {"0110_MICROGRAPH_PREPARED", "0243_PICK_MODULATION_PEAKS", "0242_PICK_MODULATION_IMAGE",
                            "0999_ABSENT", "0000_SINGLE_PARTICLES_ANALYIS"})
        EXPECT_EQ(keys[key], key == std::string("0000_SINGLE_PARTICLES_ANALYIS") ? "" : readProjectFile(project, key))
            << key;
    EXPECT_EQ(keys["0110_MICROGRAPH_PREPARED"], "p_prep");
    EXPECT_EQ(keys["0243_PICK_MODULATION_PEAKS"], "p_peaks");
    // no file, or none named: every value empty
    const ProjectKeys none("absent_project", {"0110_MICROGRAPH_PREPARED"});
    EXPECT_FALSE(none.fileRead());
    EXPECT_EQ(none["0110_MICROGRAPH_PREPARED"], "");
    EXPECT_FALSE(ProjectKeys("", {"0110_MICROGRAPH_PREPARED"}).fileRead());
}

// ---- Load ----

#include "pages/common/page_load.h"

TEST_F(PageKeysFile, ALoadRestoresThenReplaysTheStoredRun) {
    std::vector<std::string> calls;
    PageLoad load;
    load.page = 7;
    std::string stored = "ostenmarRun";
    bool restores = true;
    load.restore = [&](std::string& run) {
        calls.push_back("restore");
        run = stored;
        return restores;
    };
    load.replay["ostenmarRun"] = [&] { calls.push_back("replay ostenmarRun"); return true; };
    load.replay["kelvarnRun"] = [&] { calls.push_back("replay kelvarnRun"); return false; };
    const struct {
        const char* run;
        bool restores;
        bool result;
        std::vector<std::string> calls;
    } cases[] = {
        {"ostenmarRun", true, true, {"restore", "replay ostenmarRun"}},
        {"kelvarnRun", true, false, {"restore", "replay kelvarnRun"}},
        {"unknownRun", true, false, {"restore"}},
        {"ostenmarRun", false, false, {"restore"}},
    };
    for (const auto& c : cases) {
        calls.clear();
        stored = c.run;
        restores = c.restores;
        EXPECT_EQ(loadPage(load), c.result) << c.run;
        EXPECT_EQ(calls, c.calls) << c.run;
    }
    EXPECT_EQ(pageLoadBanner(true), loadProjectFileSuccess());
    EXPECT_EQ(pageLoadBanner(false), loadProjectFileFailure());
}

// What a load's restore and replay alert of is told in one alert when the load ends; anything but
// a warning fails the load, even where the replay itself reports its results shown.
TEST_F(PageKeysFile, ALoadTellsItsAlertsAsOneAndFailsOnAnyButAWarning) {
    std::vector<std::string> restoreAlerts, replayAlerts;
    bool replayed = true;
    PageLoad load;
    load.page = 7;
    load.restore = [&](std::string& run) {
        for (const std::string& a : restoreAlerts) dialogs().alert(a);
        run = "ostenmarRun";
        return true;
    };
    load.replay["ostenmarRun"] = [&] {
        for (const std::string& a : replayAlerts) dialogs().alert(a);
        return replayed;
    };
    const struct {
        std::vector<std::string> restore, replay;
        bool replayed, result;
        const char* alert;   // the one alert; null: none
    } cases[] = {
        {{}, {}, true, true, nullptr},
        {{}, {"Error opening PLT file: p_sigma.plt"}, true, false, "Error opening PLT file: p_sigma.plt"},
        {{"Too small file: p_mic.hed"}, {"Too small file: p_mic.hed", "Error reading KORVEX header file: p_mic"}, true,
         false, "\nToo small file: p_mic.hed\n\nError reading KORVEX header file: p_mic\n\n"},
        {{}, {"\n**WARNING: The particle size is not set yet.\n"}, true, true,
         "\n**WARNING: The particle size is not set yet.\n"},
        {{}, {"WARNING\n\nThe box size differs."}, false, false, "WARNING\n\nThe box size differs."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alert ? c.alert : "no alert");
        restoreAlerts = c.restore;
        replayAlerts = c.replay;
        replayed = c.replayed;
        dialog.alerts.clear();
        EXPECT_EQ(loadPage(load), c.result);
        if (!c.alert) {
            EXPECT_TRUE(dialog.alerts.empty()) << dialog.alerts[0];
            continue;
        }
        ASSERT_EQ(dialog.alerts.size(), 1u) << testing::PrintToString(dialog.alerts);
        EXPECT_EQ(dialog.alerts[0], c.alert);
    }
}

// A load over a damaged entry (a number that is not one, a run name that is none of the page's)
// names it in one alert and fails; a run name that is gone (an aborted run) fails without one.
TEST_F(PageKeysFile, ALoadNamesADamagedEntryInOneAlert) {
    const PageKeyWriter w = everyForm();
    PageLoad load;
    load.page = 7;
    load.restore = [&](std::string& run) {
        PageKeyReader r(project, w.entries());
        const auto size = r.whole(7);
        const auto pixel = r.real(8);
        if (!size || !pixel) return false;
        run = r.text(102);
        return !run.empty();
    };
    load.replay["ostenmarRun"] = [] { return true; };
    const struct {
        const char* key;
        const char* value;
        const char* named;   // in the alert; null: no alert
        bool result;
    } cases[] = {
        {"PAGE_07_008_pixelSize", "1.5", nullptr, true},
        {"PAGE_07_008_pixelSize", "0,33x", "PAGE_07_008_pixelSize: 0,33x", false},
        {"PAGE_07_007_boxSize", "12x", "PAGE_07_007_boxSize: 12x", false},
        {"PAGE_07_102_runButtonName", "ostenm", "ostenm", false},
        {"PAGE_07_102_runButtonName", "", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        spit(dir / project, kOther);
        ASSERT_TRUE(storePageKeys(project, w));
        writeProjectFile(project, c.key, c.value);
        const std::string before = slurp(dir / project);
        dialog.alerts.clear();
        EXPECT_EQ(loadPage(load), c.result);
        EXPECT_EQ(slurp(dir / project), before);
        if (!c.named) {
            EXPECT_TRUE(dialog.alerts.empty()) << dialog.alerts[0];
            continue;
        }
        ASSERT_EQ(dialog.alerts.size(), 1u);
        EXPECT_EQ(dialog.alerts[0].rfind("\n**ERROR: ", 0), 0u) << dialog.alerts[0];
        EXPECT_NE(dialog.alerts[0].find(c.named), std::string::npos) << dialog.alerts[0];
    }
}


// A page's reset bit is taken back when read; the preset takes the first key that names a pair.
TEST(PageShow, TheResetBitIsTakenBackAndThePresetTakesTheFirstExistingPair) {
    resetInputFileName.reset();
    resetInputFileName.set(13);
    EXPECT_TRUE(takeInputReset(13));
    EXPECT_FALSE(takeInputReset(13));
    EXPECT_FALSE(takeInputReset(-1));
    EXPECT_FALSE(takeInputReset(1000));

    const auto old = std::filesystem::current_path();
    std::string dir = "/tmp/kx_page_show_XXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    std::filesystem::current_path(dir);
    projectFile.clear();
    EXPECT_EQ(firstExistingPair({"0300_A"}), "");   // no project file
    projectFile = "proj";
    std::ofstream(projectFile) << "0000_SINGLE_PARTICLES_ANALYIS:\n0300_A: gone\n0295_B: half\n0290_C: pair\n0280_D: pair2\n";
    std::ofstream("half.hed") << "x";   // a header without its image file is no pair
    for (const char* n : {"pair.hed", "pair.img", "pair2.hed", "pair2.img"}) std::ofstream(n) << "x";
    EXPECT_EQ(firstExistingPair({"0300_A", "0295_B", "0290_C", "0280_D"}), "pair");
    EXPECT_EQ(firstExistingPair({"0300_A", "0295_B"}), "");
    EXPECT_EQ(firstExistingPair({"0999_NONE", "0280_D"}), "pair2");
    {
        OpenCounter counter(projectFile);
        ASSERT_TRUE(counter.watching());
        EXPECT_EQ(firstExistingPair({"0300_A", "0295_B", "0290_C", "0280_D"}), "pair");
        EXPECT_EQ(counter.opens(), 1) << "the keys are read in one pass";
    }
    projectFile.clear();
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}
