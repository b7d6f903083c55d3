// The command page's result views and file rows as plain functions: the view a button opens, the
// suggested command lines, the browse filters, the proposed names, the file-of-filenames text,
// writing the editor's text, and the temporary curve file of one-line images.
#include "../shell/logic_utilities_support.h"
#include "../viewers/pair_fixture.h"

#include "command/file_rows.h"
#include "command/result_views.h"
#include "viewers/image_data.h"
#include "viewers/image_header.h"


#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

using namespace gl_test;

using CommandResultFiles = ScratchTest;

TEST(CommandResultViews, TheViewChosenByExtensionAndButton) {
    const struct {
        const char* name;
        const char* button;
        ResultView view;
    } cases[] = {
        {"notes.txt", "Display", ResultView::Editor}, {"notes.txt", "Edit", ResultView::Editor},
        {"a.cls", "Display", ResultView::Editor},     {"a.lis", "Display", ResultView::Editor},
        {"a.par", "Display", ResultView::Editor},     {"a.dat", "Edit", ResultView::Editor},
        {"curve.plt", "Display", ResultView::Plot},   {"curve.img", "Plot", ResultView::Plot},
        {"curve.PLT", "Display", ResultView::Image},  {"notes.TXT", "Display", ResultView::Image},
        {"pair", "Display", ResultView::Image},       {"old.txt/pair", "Display", ResultView::Image},
        {"dir.plt/pair.hed", "Display", ResultView::Image}, {"", "Display", ResultView::Image},
    };
    for (const auto& c : cases) EXPECT_EQ(chooseResultView(c.name, c.button), c.view) << c.name << " " << c.button;
    EXPECT_EQ(lastExtension("a.b/c"), "");
    EXPECT_EQ(lastExtension("a.b/c.d.e"), ".e");
    EXPECT_EQ(curvesCounterLabel(24), "Curves per plot (total of 24 curves in the file)");
}

TEST(CommandResultViews, SuggestedCommandLines) {
    EXPECT_EQ(suggestedCommandWords("CMD:\nCMD: NOSUCH\n  CMD:   fx   extra \nCMD: LAST\n"),
              (std::vector<std::string>{"NOSUCH", "fx", "LAST"}));
    EXPECT_EQ(suggestedCommandWords("IMP: x\n XCMD: A\ncmd: B\nCMD:A\n"), std::vector<std::string>{});
    EXPECT_EQ(suggestedCommandWords(""), std::vector<std::string>{});
    EXPECT_EQ(suggestedCommandWords("CMD: \t \r\nCMD:\tWORD\r\n"), (std::vector<std::string>{"WORD"}));
}

TEST(CommandFileRows, BrowseFilters) {
    const struct {
        const char* code;
        const char* label;
        const char* pattern;
        bool strip;
    } cases[] = {
        {"!KX!", "KORVEX Image Files", "*.{hed,img}", true},
        {"!KXPLT!", "KORVEX Files", "*.{hed,img,plt}", true},
        {"hed", "KORVEX Header Files", "*.{hed}", true},
        {".hed", "KORVEX Header Files", "*.{hed}", true},
        {"img", "KORVEX Density Files", "*.{img}", true},
        {".img", "KORVEX Density Files", "*.{img}", true},
        {"!ALL!", "All Files", "*", false},
        {"!.??" "?!", "All Files", "*", false},
        {".??" "?", "All Files", "*", false},
        {"??" "?", "All Files", "*", false},
        {"! !", "All Files", "*", false},
        {"!NOEXT!", "All Files", "*", true},
        {"!NO!", "All Files", "*", true},
        {"plt", "KORVEX Files", "*.{plt}", false},
        {".dat", "KORVEX Files", "*.{dat}", false},
        {"par", "KORVEX Files", "*.{par}", false},
        {".lis", "KORVEX Files", "*.{lis}", false},
        {"!FOF!", "File-of-filenames", "*", false},
        {"!EDIT!", "All Files", "*", false},
        {"!kx!", "KORVEX Files", "*.{!kx!}", false},   // codes compare case-sensitively
        {"", "KORVEX Files", "*.{}", false},
        {".xyz", "KORVEX Files", "*.{xyz}", false},
    };
    for (const auto& c : cases) {
        const BrowseFilter f = browseFilter(c.code);
        EXPECT_EQ(f.label, c.label) << c.code;
        EXPECT_EQ(f.pattern, c.pattern) << c.code;
        EXPECT_EQ(f.stripExtension, c.strip) << c.code;
    }
}

TEST(CommandFileRows, ProposedNamesAndFileOfFilenamesText) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::time_t when = 1709280180;   // 2024-03-01 08:03 UTC
    EXPECT_EQ(createdFileDefaultName(when), "file_202403010803.txt");
    EXPECT_EQ(fileOfFilenamesDefaultName(when), "file-of-filenames_202403010803.txt");
    setFileRowClock([] { return static_cast<std::time_t>(86400); });
    EXPECT_EQ(fileRowNow(), 86400);
    setFileRowClock(nullptr);

    const struct {
        std::vector<std::string> names;
        const char* text;
    } cases[] = {
        {{"one"}, "one"},
        {{"a", "", "c"}, "a\nc"},
        {{"", "b", "c"}, "\nb\nc"},
        {{"a", "/data/b.hed", "c"}, "a\n/data/b.hed\nc"},
        {{"a", "b"}, "a\nb"},
    };
    for (const auto& c : cases) EXPECT_EQ(fileOfFilenamesText(c.names), c.text);
}

// "_korvex.dff" is read as any file of the working directory: a FIFO or a device link in its place
// gives nothing at once.
TEST_F(CommandResultFiles, TheSuggestionDefaultsAreReadWithoutWaiting) {
    spit("_korvex.dff", "CMD: opslist x\n");
    EXPECT_EQ(suggestionDefaultsText(), "CMD: opslist x\n");
    fs::remove("_korvex.dff");
    EXPECT_EQ(suggestionDefaultsText(), "");
    ASSERT_EQ(::mkfifo("_korvex.dff", 0644), 0);
    EXPECT_EQ(suggestionDefaultsText(), "");
    fs::remove("_korvex.dff");
    fs::create_symlink("/dev/zero", "_korvex.dff");
    EXPECT_EQ(suggestionDefaultsText(), "");
}

TEST_F(CommandResultFiles, WritingTheEditorsText) {
    std::string reason;
    ASSERT_EQ(writeTextFile("out.txt", "no line end", reason), TextWrite::Ok);
    EXPECT_EQ(slurp(dir / "out.txt"), "no line end");
    ASSERT_EQ(writeTextFile("out.txt", "", reason), TextWrite::Ok);
    EXPECT_EQ(slurp(dir / "out.txt"), "");
    EXPECT_EQ(writeTextFile("missing/out.txt", "x", reason), TextWrite::OpenFailed);
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(writeTextFileOrAlert("missing/out.txt", "x"));
    ASSERT_EQ(dialog.alerts.size(), 1u);
    EXPECT_EQ(dialog.alerts[0], "Error opening file missing/out.txt for writing");
    // A text the file system cannot take (beyond the size the system allows the writer) is
    // reported, not passed off as saved; the file keeps its old text and no other file stays.
    spit("kept.txt", "old");
    EXPECT_EQ(inChild([&] {
                  std::signal(SIGXFSZ, SIG_IGN);
                  const rlimit small{4, 4};
                  if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 2;
                  std::string why;
                  if (writeTextFile("kept.txt", "more than four", why) != TextWrite::WriteFailed || why != "File too large")
                      return 1;
                  return !writeTextFileOrAlert("kept.txt", "more than four") &&
                                 dialog.alerts.back() == "Error writing file kept.txt: File too large"
                             ? 0
                             : 1;
              }),
              0);
    EXPECT_EQ(slurp("kept.txt"), "old");
    // A link planted under the name is replaced, the file it names left as it was.
    fs::create_directory("elsewhere");
    spit("elsewhere/notes.txt", "keep");
    fs::create_symlink(dir / "elsewhere" / "notes.txt", "linked.txt");
    ASSERT_EQ(writeTextFile("linked.txt", "new", reason), TextWrite::Ok) << reason;
    EXPECT_FALSE(fs::is_symlink("linked.txt"));
    EXPECT_EQ(slurp("linked.txt"), "new");
    EXPECT_EQ(slurp("elsewhere/notes.txt"), "keep");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"elsewhere", "kept.txt", "linked.txt", "out.txt"}));
}

namespace {
std::vector<std::string> temporaryFiles(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n.rfind(".temporary", 0) == 0 || n.rfind("temporary", 0) == 0) names.push_back(n);
    }
    return names;
}
}  // namespace

// One-line images whose data end early, or whose line does not fit the data file, give no curve
// file and leave no temporary file behind.
TEST_F(CommandResultFiles, CurvesOfDamagedPairsLeaveNoTemporaryFile) {
    using namespace pair_fixture;
    PairSpec s;
    s.type = "REAL";
    s.width = 16;
    s.height = 1;
    s.count = 4;
    writePair("short", s);
    fs::resize_file(dir / "short.img", 16 * 4 * 2 + 8);   // two and a bit images of four
    {
        ReadHeader r("short", 0);
        ASSERT_TRUE(r.file->valid);
        EXPECT_EQ(transformOneDimensionKorvexFileToPlt("short", r, 2), "");
        EXPECT_EQ(temporaryFiles(dir), std::vector<std::string>{});
    }
    s.width = 1 << 30;   // a line of 4 GiB over a data file of 8 bytes: no buffer of that size
    s.count = 1;
    spitBytes("wide.hed", headerBytes(s));
    spitBytes("wide.img", std::string(8, '\0'));
    {
        ReadHeader r("wide", 0);
        ASSERT_TRUE(r.file->valid);
        EXPECT_EQ(transformOneDimensionKorvexFileToPlt("wide", r, 1), "");
        EXPECT_EQ(temporaryFiles(dir), std::vector<std::string>{});
    }
    // A sound file still gives its curve file.
    s.width = 3;
    s.count = 2;
    writePair("good", s, {1, 2, 3, 4, 5, 6});
    ReadHeader r("good", 0);
    const std::string plt = transformOneDimensionKorvexFileToPlt("good", r, 2);
    ASSERT_FALSE(plt.empty());
    EXPECT_EQ(slurp(plt), "Plot title\nVertical axis\nHorizontal axis\n1 0 1\n2 1 1\n3 2 1\n4 0 2\n5 1 2\n6 2 2\n");
}

// The curves area owns its request and header: emptying the tab frees them (the sanitizer build finds
// a leak or a use after free here).
TEST_F(CommandResultFiles, TheCurvesAreaOwnsItsRequestAndHeader) {
    using namespace pair_fixture;
    PairSpec s;
    s.height = 1;
    s.count = 3;
    writePair("lines", s);
    Fl_Group tab(0, 0, 400, 300);
    auto* area = new KorvexCurvesArea(10, 10, 380, 200, std::make_unique<ReadHeader>("lines", 0));
    area->end();
    ASSERT_NE(area->request()->header, nullptr);
    EXPECT_EQ(area->request()->plotArea, area);
    EXPECT_EQ(area->request()->header->file->imageCount, 3);
    tab.end();
    EXPECT_EQ(tab.children(), 1);
    tab.clear();
    EXPECT_EQ(tab.children(), 0);
}
